// Stage message tables: the language and folder search, the look-ups by index,
// the load and free rules, and malformed tables refused or read safely.
#include <gtest/gtest.h>

#include <cstring>
#include <optional>
#include <string>
#include <vector>

#include "port/pad.h"
#include "port/qtx_file.h"
#include "port/shell_state.h"
#include "src/kernel/memory.h"
#include "src/object/stage_messages.h"
#include "support/resource_tree.h"
#include "tools/fixture/byte_writer.h"
#include "tools/fixture/prs_compress.h"
#include "tools/fixture/stage_files_writer.h"

namespace {

using Texts = std::vector<std::optional<std::string>>;

class StageMessagesTest : public ::testing::Test {
protected:
    void SetUp() override {
        InstallAllocatorTable();
        SweepDeferredFree(1);
        baseHeld_ = GameBlocksHeld();
        QTX_ChangeDataDir("..");
        TextLanguage = 1;
        PlayerInputWay[0] = 1;
    }
    void TearDown() override {
        FreeHintBoxMessages();
        FreeStageMessages();
        SweepDeferredFree(1);
        EXPECT_EQ(GameBlocksHeld(), baseHeld_);
        TextLanguage = 1;
        PlayerInputWay[0] = 0;
    }
    void Put(const std::string& name, const Texts& texts) { tree_.WriteData(name, fixture::MessageTableFile(texts)); }
    void PutRaw(const std::string& name, const std::vector<uint8_t>& expanded) {
        tree_.WriteData(name, PrsCompress(expanded));
    }
    testtree::ResourceTree tree_;
    size_t baseHeld_ = 0;
};

TEST_F(StageMessagesTest, StageAndCommonTablesLoadWithTheirCounts) {
    const std::string longText = "abcabcabcabcabcabcabcabc";  // back-references in the compressed file
    Put("Message/mh0030e.prs", {"Hello", std::nullopt, longText, "Hello"});
    Texts common(114, std::nullopt);
    common[50] = "upgrade zero";
    common[113] = "last";
    Put("Message/mhsyse.prs", common);
    EXPECT_EQ(LoadStageMessages("mh0030"), 4 + 114);
    EXPECT_EQ(StageMessageCount, 4);
    EXPECT_EQ(CommonMessageCount, 114);
    ASSERT_NE(GetStageMessage(0), nullptr);
    EXPECT_STREQ(GetStageMessage(0), "Hello");
    EXPECT_EQ(GetStageMessage(1), nullptr);  // empty entry
    EXPECT_EQ(GetStageMessage(2), longText);
    EXPECT_EQ(GetStageMessage(3), GetStageMessage(0));  // shared text
    EXPECT_EQ(GetStageMessage(-1), nullptr);
    EXPECT_EQ(GetStageMessage(4), nullptr);
    EXPECT_STREQ(GetCommonMessage(50), "upgrade zero");
    EXPECT_STREQ(GetCommonMessage(113), "last");
    EXPECT_EQ(GetCommonMessage(114), nullptr);
    // A second load without a free is refused and keeps the first tables.
    const char* first = GetStageMessage(0);
    EXPECT_EQ(LoadStageMessages("mh0030"), -1);
    EXPECT_EQ(GetStageMessage(0), first);
    FreeStageMessages();
    EXPECT_EQ(StageMessageCount, -1);
    EXPECT_EQ(CommonMessageCount, -1);
    EXPECT_EQ(GetStageMessage(0), nullptr);
    FreeStageMessages();  // nothing loaded: nothing happens
}

TEST_F(StageMessagesTest, TheSearchFollowsLanguageAndInputWay) {
    Put("Message/mh0030j.prs", {"folder j"});
    Put("Message/mh0030e.prs", {"folder e"});
    Put("MessageK/mh0030g.prs", {"keyboard g"});
    Put("mh0030j.prs", {"root j"});
    Put("mh0030.prs", {"root plain"});
    struct Case {
        int8_t language;
        int32_t inputWay;
        std::vector<std::string> removed;
        const char* expected;
    };
    const Case cases[] = {
        {1, 1, {}, "folder e"},
        {0, 1, {}, "folder j"},
        {4, 1, {}, "root j"},  // a lone Japanese file in the folder is not taken
        {4, 0, {}, "keyboard g"},
        {9, 1, {}, "folder j"},  // a language outside 0-5 reads "j"
        {-1, 1, {}, "folder j"},
        {2, 1, {"mh0030j.prs"}, "root plain"},
        {2, 1, {"mh0030.prs"}, nullptr},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "language " << int(c.language) << " way " << c.inputWay);
        TextLanguage = c.language;
        PlayerInputWay[0] = c.inputWay;
        for (const std::string& r : c.removed) tree_.Remove("resource/gd_PC/" + r);
        int32_t count = -5;
        MessageTable table = LoadStageMessageFile("mh0030", &count);
        if (c.expected == nullptr) {
            EXPECT_EQ(table, nullptr);
            EXPECT_EQ(count, -5);  // not written on failure
            continue;
        }
        ASSERT_NE(table, nullptr);
        EXPECT_EQ(count, 1);
        EXPECT_STREQ(table[0], c.expected);
        FreeTagged(const_cast<Ref32<const char>*>(table), "test", 0);
    }
}

TEST_F(StageMessagesTest, HintBoxTablesComeFromTheRoot) {
    TextLanguage = 3;
    Put("Message/bh0030s.prs", {"in the folder"});
    EXPECT_EQ(LoadLanguageFile("bh0030"), nullptr);
    EXPECT_EQ(HintBoxMessageCount, -1);
    Put("bh0030s.prs", {"uno", "dos"});
    HintBoxMessageTable = LoadLanguageFile("bh0030");
    ASSERT_NE(HintBoxMessageTable, nullptr);
    EXPECT_EQ(HintBoxMessageCount, 2);
    EXPECT_STREQ(GetHintBoxMessage(1), "dos");
    FreeHintBoxMessages();
    EXPECT_EQ(HintBoxMessageTable, nullptr);
    EXPECT_EQ(HintBoxMessageCount, -1);
    FreeHintBoxMessages();
    EXPECT_EQ(HintBoxMessageCount, -1);
}

TEST_F(StageMessagesTest, MalformedTablesAreRefusedOrReadInsideTheBlock) {
    // The first word is the terminator: a table of no entries.
    PutRaw("Message/mh0031e.prs", {0xFF, 0xFF, 0xFF, 0xFF});
    Put("Message/mhsyse.prs", {"common"});
    EXPECT_EQ(LoadStageMessages("mh0031"), 0 + 1);
    EXPECT_EQ(StageMessageCount, 0);
    EXPECT_EQ(GetStageMessage(0), nullptr);
    FreeStageMessages();

    // No terminator: the load fails, and with it the pair.
    std::vector<uint8_t> noEnd(16, 0);
    fixture::PutBe32(noEnd, 0, 8);
    std::memcpy(noEnd.data() + 8, "abcdefg", 8);
    PutRaw("Message/mh0032e.prs", noEnd);
    int32_t count = -5;
    EXPECT_EQ(LoadStageMessageFile("mh0032", &count), nullptr);
    EXPECT_EQ(LoadStageMessages("mh0032"), -1);
    EXPECT_EQ(CommonMessageCount, -1);  // the common table that loaded is not kept
    EXPECT_EQ(StageMessageCount, -1);

    // An offset past the data and one into the table read as empty entries;
    // a last text without its NUL ends inside the block.
    std::vector<uint8_t> bad = fixture::MessageTableBytes({"ok", "x", "y", "open"});
    fixture::PutBe32(bad, 4, 4000);
    fixture::PutBe32(bad, 8, 4);
    bad.pop_back();  // "open" loses its NUL
    bad.push_back('!');
    PutRaw("Message/mh0033e.prs", bad);
    MessageTable table = LoadStageMessageFile("mh0033", &count);
    ASSERT_NE(table, nullptr);
    EXPECT_EQ(count, 4);
    EXPECT_STREQ(table[0], "ok");
    EXPECT_EQ(table[1], nullptr);
    EXPECT_EQ(table[2], nullptr);
    ASSERT_NE(table[3], nullptr);
    EXPECT_STREQ(table[3], "open");  // "open!" cut at the block's last byte
    FreeTagged(const_cast<Ref32<const char>*>(table), "test", 0);
}

}  // namespace
