// The kindergarten's common texts: the whole message file loaded by language
// with its little-endian offsets, chains of index entries joined one text a
// line, empty texts that add no line, lookups bounded by the file and by the
// index table (a file written with big-endian offsets, a table cut short, a
// text without its 0, entries past the table), the word insertion into a
// template and the measuring text.
#include "src/pomu/stg_kinder/kinder_text.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "port/shell_state.h"
#include "src/kernel/memory.h"
#include "tests/support/resource_tree.h"
#include "tools/fixture/prs_compress.h"
#include "tools/fixture/sample_kinder_text.h"

namespace {

class KinderTextTest : public ::testing::Test {
protected:
    void SetUp() override {
        savedLanguage_ = TextLanguage;
        TextLanguage = 1;
    }
    void TearDown() override {
        KinderFreeMessageSet(0);
        KinderFreeMessageSet(1);
        TextLanguage = savedLanguage_;
        SweepDeferredFree(1);
    }
    // The image as set 0's file with the built-in index table.
    void Use(const std::vector<uint8_t>& image) {
        image_ = image;
        KinderUseMessageImage(0, image_.data(), image_.size());
        KinderSetMessageIndex(0, kKinderMessageIndex, kKinderMessageIndexCount);
    }
    // The joined text of an entry ("<null>" for none).
    static std::string Joined(int32_t entry, int32_t set = 0) {
        char* text = KinderJoinMessageText(entry, set);
        if (text == nullptr) return "<null>";
        std::string out(text);
        FreeTagged(text, kKinderTextSource, 0);
        return out;
    }
    static std::string Message(int32_t entry, int32_t set = 0) {
        const char* text = KinderGetMessage(entry, set);
        return text != nullptr ? std::string(text) : "<null>";
    }
    std::vector<uint8_t> image_;
    int8_t savedLanguage_ = 0;
};

// Entries of the built-in table, their messages and the chains they start,
// worked from the table: a '+' entry continues with the next one.
TEST_F(KinderTextTest, ChainsJoinTheirMessagesOneLineEach) {
    Use(fixture::KinderWholeMessageImage(fixture::SampleKinderWholeTexts('e')));
    struct Case {
        int32_t entry;
        const char* message;
        const char* joined;
    } const cases[] = {
        {0, "E0", "E0"},
        {9, "E9", "E9\nE10"},
        {12, "E12", "E12\nE13\nE14"},
        {22, "E50", "E50"},
        {68, "E189", "E189\nE190\nE191\nE192"},
        {71, "E192", "E192"},
        {81, "E181", "E181\nE182\nE183\nE184"},
        {133, "E239", "E239\nE240"},
        {146, "E282", "E282"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.entry);
        EXPECT_EQ(Message(c.entry), c.message);
        EXPECT_EQ(Joined(c.entry), c.joined);
    }
}

// Empty texts add neither a line nor a separator, wherever they stand in the chain.
TEST_F(KinderTextTest, EmptyTextsAddNoLine) {
    struct Case {
        std::vector<int> empty;  // messages made empty
        const char* joined;      // of entry 68 (messages 189 to 192)
    } const cases[] = {
        {{190}, "E189\nE191\nE192"}, {{189}, "E190\nE191\nE192"}, {{192}, "E189\nE190\nE191"},
        {{190, 191}, "E189\nE192"},  {{189, 190, 191, 192}, ""},
    };
    for (const Case& c : cases) {
        std::vector<std::string> texts = fixture::SampleKinderWholeTexts('e');
        for (int n : c.empty) texts[size_t(n)].clear();
        Use(fixture::KinderWholeMessageImage(texts));
        SCOPED_TRACE(c.joined);
        EXPECT_EQ(Joined(68), c.joined);
    }
    // A chain without any text makes no surface.
    EXPECT_EQ(KinderBuildMessageText(68, 0, nullptr, nullptr), nullptr);
}

// Nothing outside the file is read: every lookup of a faulty image gives no
// text, and the image is read from an exact copy so a read past it is a read
// past its block.
TEST_F(KinderTextTest, LookupsStayInsideTheFile) {
    // The same texts written with big-endian offsets: no offset lies in the file.
    Use(fixture::KinderWholeMessageImageBigEndian(fixture::SampleKinderWholeTexts('e')));
    for (int32_t e = 0; e < kKinderMessageIndexCount; ++e) {
        SCOPED_TRACE(e);
        EXPECT_EQ(Message(e), "<null>");
        EXPECT_EQ(Joined(e), "");
    }
    EXPECT_EQ(KinderBuildMessageText(68, 0, nullptr, nullptr), nullptr);

    // Three offsets and no end marker: the table ends at the first text; the
    // file is cut before the third text, whose offset then lies past its end.
    const std::vector<uint8_t> cut = {12, 0, 0, 0, 14, 0, 0, 0, 16, 0, 0, 0, 'A', 0, 'B', 0};
    const int32_t count = KinderCountMessageOffsets(cut.data(), cut.size());
    EXPECT_EQ(count, 3);
    EXPECT_STREQ(KinderMessageText(cut.data(), cut.size(), count, 1), "B");
    EXPECT_EQ(KinderMessageText(cut.data(), cut.size(), count, 2), nullptr);

    // A last text without its 0 at the end of the file.
    std::vector<uint8_t> open = fixture::KinderWholeMessageImage({"ok", "runs on"});
    open.pop_back();
    const int32_t openCount = KinderCountMessageOffsets(open.data(), open.size());
    ASSERT_EQ(openCount, 2);
    EXPECT_STREQ(KinderMessageText(open.data(), open.size(), openCount, 0), "ok");
    EXPECT_EQ(KinderMessageText(open.data(), open.size(), openCount, 1), nullptr);
    EXPECT_EQ(KinderMessageText(open.data(), open.size(), openCount, -1), nullptr);
    EXPECT_EQ(KinderMessageText(open.data(), open.size(), openCount, 2), nullptr);
}

// Entries outside the index table, messages past the file's count, set 1
// (never filled) and a set without a table give no text; any other set
// number means set 0.
TEST_F(KinderTextTest, EntriesOutsideTheTableOrTheFileGiveNoText) {
    // A file of 100 messages: entry 68's messages lie past it.
    std::vector<std::string> texts = fixture::SampleKinderWholeTexts('e');
    texts.resize(100);
    Use(fixture::KinderWholeMessageImage(texts));
    EXPECT_EQ(KinderMessageCount(0), 100);
    EXPECT_EQ(Message(68), "<null>");
    EXPECT_EQ(Joined(68), "");
    EXPECT_EQ(Message(64), "E97");
    EXPECT_EQ(Message(-1), "<null>");
    EXPECT_EQ(Joined(-1), "<null>");
    EXPECT_EQ(Message(147), "<null>");
    EXPECT_EQ(Message(349), "<null>");  // a lesson byte of 250 names entry 349
    EXPECT_EQ(Message(0, 1), "<null>");
    EXPECT_EQ(Message(0, 7), "E0");
    KinderSetMessageIndex(0, nullptr, 0);
    EXPECT_EQ(Message(0), "<null>");
}

// A table whose links loop ends the text where the loop closes.
TEST_F(KinderTextTest, ALoopingTableEndsItsText) {
    Use(fixture::KinderWholeMessageImage(fixture::SampleKinderWholeTexts('e')));
    const KinderMessageIndex loop[3] = {{1, 1}, {2, 2}, {3, 0}};  // 0 -> 1 -> 2 -> 0
    KinderSetMessageIndex(0, loop, 3);
    EXPECT_EQ(Joined(0), "E1\nE2\nE3");
}

// The file of the text language at the root of the tree; a missing one
// leaves set 0 without texts.
TEST_F(KinderTextTest, TheLanguagesFileIsLoadedFromTheRoot) {
    testtree::ResourceTree tree;
    tree.WriteData("msgPomuKinWhole_f.prs",
                   PrsCompress(fixture::KinderWholeMessageImage(fixture::SampleKinderWholeTexts('f'))));
    TextLanguage = 2;
    KinderLoadWholeMessages();
    KinderSetMessageIndex(0, kKinderMessageIndex, kKinderMessageIndexCount);
    EXPECT_EQ(KinderMessageCount(0), 283);
    EXPECT_EQ(Joined(68), "F189\nF190\nF191\nF192");
    TextLanguage = 3;  // no "_s" file
    KinderLoadWholeMessages();
    KinderSetMessageIndex(0, kKinderMessageIndex, kKinderMessageIndexCount);
    EXPECT_EQ(KinderMessageCount(0), 0);
    EXPECT_EQ(Message(0), "<null>");
    EXPECT_EQ(KinderBuildMessageText(0, 0, nullptr, nullptr), nullptr);
}

TEST(KinderInsertTextTest, TheWordReplacesTheMarkAndTheCharacterAfterIt) {
    struct Case {
        const char* templ;
        const char* word;
        const char* result;
    } const cases[] = {
        {"ab<xcd", "ZZ", "abZZcd"},
        {"<x", "Q", "Q"},
        {"a<b<c", "Z", "aZ<c"},  // only the first mark
        {"abc", "ZZ", "abcZZ"},  // no mark: appended
        {"ab<", "ZZ", "abZZ"},   // a final mark takes only itself
        {"", "Z", "Z"},
        {"a<bc", "", "ac"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.templ);
        char* out = nullptr;
        ASSERT_EQ(KinderInsertText(c.templ, c.word, &out), 1);
        ASSERT_NE(out, nullptr);
        EXPECT_STREQ(out, c.result);
        FreeTagged(out, kKinderTextSource, 0);
    }
    SweepDeferredFree(1);
}

TEST(KinderInsertTextTest, ExhaustedMemoryGivesZeroAndNoText) {
    SetAllocationFailureAfter(0);
    char* out = reinterpret_cast<char*>(1);
    EXPECT_EQ(KinderInsertText("ab<xcd", "ZZ", &out), 0);
    SetAllocationFailureAfter(-1);
    EXPECT_EQ(out, nullptr);
}

// Seven lines of "DUMMY" ten times: 7 x (50 + 1) = 357 characters.
TEST(KinderMeasureTextTest, HoldsSevenLinesOfTenDummies) {
    std::string expected;
    for (int line = 0; line < 7; ++line) {
        for (int i = 0; i < 10; ++i) expected += "DUMMY";
        expected += "\n";
    }
    ASSERT_EQ(expected.size(), 357u);
    EXPECT_EQ(std::string(kKinderMeasureString), expected);
}

}  // namespace
