#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

#include "port/qtx_ini.h"
#include "support/resource_tree.h"
#include "tools/fixture/ini_writer.h"

namespace {

std::vector<uint8_t> QtxIniBytes(const std::string& text) { return std::vector<uint8_t>(text.begin(), text.end()); }

using Entries = std::map<std::string, std::string>;

}  // namespace

TEST(Ini, LinesOfAFileBecomeCompositeEntries) {
    struct Case {
        const char* what;
        std::string text;
        Entries entries;
    };
    const Case cases[] = {
        {"plain entry", "[debug]\nin_game_debug = 1\n", {{"debug&in_game_debug", "1"}}},
        {"blanks inside the brackets are trimmed", "[ debug ]\nx=2", {{"debug&x", "2"}}},
        {"an empty header drops lines until the next one",
         "[a]\nk=1\n[]\nk2=2\n[b]\nk3=3\n",
         {{"a&k", "1"}, {"b&k3", "3"}}},
        {"lines before the first header are dropped", "x=1\n[s]\ny=2\n", {{"s&y", "2"}}},
        {"an indented # is not a comment", "[s]\n  # x=1\n", {{"s&# x", "1"}}},
        {"comments at column 0", "[s]\n#x=1\n//y=2\n/z=3\n", {{"s&/z", "3"}}},
        {"nothing after or before the = stores nothing", "[s]\nx=\ny = \t\n=5\n \t=6\n", {}},
        {"value cut at a blank and #", "[s]\nx = 12 # note\n", {{"s&x", "12"}}},
        {"value cut at a blank and //, blanks and tabs before it removed",
         "[s]\nx = a b \t // c # d\n",
         {{"s&x", "a b"}}},
        {"# or // inside a word is kept", "[s]\nx = a#b//c\n", {{"s&x", "a#b//c"}}},
        {"value starting with # is kept whole", "[s]\nx = # v\n", {{"s&x", "# v"}}},
        {"a line without = is ignored", "[s]\njust text\n", {}},
        {"last line without a final break", "[s]\r\nx=1\r\ny=7", {{"s&x", "1"}, {"s&y", "7"}}},
        {"the first = splits key and value", "[s]\na = b = c\n", {{"s&a", "b = c"}}},
        {"a later value replaces an equal key", "[s]\nx=1\n[s]\nx=2\n", {{"s&x", "2"}}},
        {"a header where ] comes first takes the rest of the line", "[s]\n] [ q \nx=1\n", {{"q&x", "1"}}},
        {"a [ right after ] is not a header", "[s]\nk=][\n", {{"s&k", "]["}}},
        {"case is kept", "[DEBUG]\nKey=1\n", {{"DEBUG&Key", "1"}}},
    };
    for (const Case& c : cases) {
        QTXIniFile ini;
        ini.Parse(c.text.data(), c.text.size());
        EXPECT_EQ(ini.Entries(), c.entries) << c.what;
    }
}

TEST(Ini, GetIntReadsNumbersOfOneToFiveCharacters) {
    testtree::ResourceTree tree;
    tree.Write("Config/StageSelectConfig.ini",
               QtxIniBytes("[debug]\nin_game_debug = 1\nsix = 123456\nfive = -1234\nword = abc\n"
                           "mixed = 7x\nlead = x7\nDEBUG = 3\n[DEBUG]\nin_game_debug = 9\n"));
    QTXIniFile ini;
    ASSERT_EQ(ini.Load(".\\Config\\StageSelectConfig.ini"), QTX_INI_OK);
    EXPECT_TRUE(ini.IsLoaded());
    EXPECT_FALSE(ini.IsModified());

    struct Case {
        std::string section;
        std::string key;
        int result;
        int value;  // with default -99
    };
    const Case cases[] = {
        {"debug", "in_game_debug", QTX_INI_OK, 1},
        {"DEBUG", "in_game_debug", QTX_INI_OK, 9},  // names compare exactly
        {"debug", "six", QTX_INI_NOT_A_NUMBER, -99},
        {"debug", "five", QTX_INI_OK, -1234},
        {"debug", "word", QTX_INI_NOT_A_NUMBER, -99},
        {"debug", "mixed", QTX_INI_OK, 7},   // the leading integer
        {"debug", "lead", QTX_INI_OK, -99},  // a digit but no leading integer: default stays
        {"debug", "absent", QTX_INI_NO_ENTRY, -99},
        {"Debug", "in_game_debug", QTX_INI_NO_ENTRY, -99},
        {"", "in_game_debug", QTX_INI_BAD_NAME, -99},
        {"debug", "", QTX_INI_BAD_NAME, -99},
    };
    for (const Case& c : cases) {
        int out = 12345;
        EXPECT_EQ(ini.GetInt(-99, c.key, c.section, &out), c.result) << c.section << "&" << c.key;
        EXPECT_EQ(out, c.value) << c.section << "&" << c.key;
    }
}

TEST(Ini, MissingFileIsNotLoaded) {
    testtree::ResourceTree tree;
    QTXIniFile ini;
    EXPECT_EQ(ini.Load("Config/none.ini"), QTX_INI_FILE_ERROR);
    EXPECT_FALSE(ini.IsLoaded());
    int out = 5;
    EXPECT_EQ(ini.GetInt(0, "in_game_debug", "debug", &out), QTX_INI_NOT_LOADED);
    EXPECT_EQ(out, 0);
    EXPECT_EQ(ini.Load(""), QTX_INI_FILE_ERROR);
}

TEST(Ini, SecondLoadAddsToTheEntries) {
    testtree::ResourceTree tree;
    tree.Write("a.ini", QtxIniBytes("[s]\nx=1\ny=2"));
    tree.Write("b.ini", QtxIniBytes("[s]\ny=3\nz=4\n"));
    tree.Write("empty.ini", {});
    QTXIniFile ini;
    ASSERT_EQ(ini.Load("a.ini"), QTX_INI_OK);
    ASSERT_EQ(ini.Load("b.ini"), QTX_INI_OK);
    ASSERT_EQ(ini.Load("empty.ini"), QTX_INI_OK);
    EXPECT_EQ(ini.Entries(), (Entries{{"s&x", "1"}, {"s&y", "3"}, {"s&z", "4"}}));
    EXPECT_EQ(ini.GetPath(), "empty.ini");
}

TEST(Ini, NumberTestAndNameCheck) {
    struct Case {
        std::string text;
        bool number;
    };
    const Case cases[] = {{"0", true},  {"12345", true}, {"123456", false}, {"", false},      {"abc", false},
                          {"-", false}, {"a1", true},    {"    1", true},   {"     1", false}};
    for (const Case& c : cases) EXPECT_EQ(QTXIniFile::IsNumber(c.text) == QTX_INI_OK, c.number) << "'" << c.text << "'";
    EXPECT_EQ(QTXIniFile::CheckNames("s", "k"), QTX_INI_OK);
    EXPECT_EQ(QTXIniFile::CheckNames("", "k"), QTX_INI_BAD_NAME);
    EXPECT_EQ(QTXIniFile::CheckNames("s", ""), QTX_INI_BAD_NAME);
}

TEST(Ini, TrimAndIntToString) {
    EXPECT_EQ(QTX_Trim(" \t\r\n a b \n\t"), "a b");
    EXPECT_EQ(QTX_Trim(" \t\r\n"), "");
    EXPECT_EQ(QTX_Trim(""), "");
    EXPECT_EQ(QTX_Trim("x"), "x");
    EXPECT_EQ(QTX_IntToString(0), "0");
    EXPECT_EQ(QTX_IntToString(-42), "-42");
    EXPECT_EQ(QTX_IntToString(-2147483647 - 1), "-2147483648");
}

TEST(Ini, FixtureFilesWithEitherLineBreakRead) {
    testtree::ResourceTree tree;
    tree.Write("Config/StageSelectConfig.ini", fixture::StageSelectConfigIni(1));
    for (const char* lineBreak : {"\r\n", "\n", "\r"}) {
        for (bool finalBreak : {true, false}) {
            fixture::IniText text;
            text.SetLineBreak(lineBreak);
            text.SetFinalBreak(finalBreak);
            text.Line("; before any section").Section("debug").Line("# x = 5").Entry("in_game_debug", "3 // on");
            tree.Write("other.ini", text.Bytes());
            QTXIniFile ini;
            ASSERT_EQ(ini.Load("other.ini"), QTX_INI_OK);
            EXPECT_EQ(ini.Entries(), (Entries{{"debug&in_game_debug", "3"}})) << finalBreak;
        }
    }
    QTXIniFile ini;
    ASSERT_EQ(ini.Load(".\\config\\stageselectconfig.ini"), QTX_INI_OK);
    int value = 0;
    EXPECT_EQ(ini.GetInt(0, "in_game_debug", "debug", &value), QTX_INI_OK);
    EXPECT_EQ(value, 1);
}
