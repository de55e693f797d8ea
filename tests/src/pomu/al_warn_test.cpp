// The warning windows: the users of the warning system, its task on the
// exit-time list and the warning file loaded once and read with native
// offsets; window 0's inset text area and the closed flag; and its messages
// drawn off-screen by the task's display with a font of solid white 20-pixel
// glyphs (spacing 2).
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "port/pad.h"
#include "port/shell_state.h"
#include "src/kernel/memory.h"
#include "src/kernel/task.h"
#include "src/pomu/al_font.h"
#include "src/pomu/al_warn.h"
#include "src/player/player_input.h"
#include "src/pomu/menu/al_warn_window.h"
#include "src/pomu/pomu_mode.h"
#include "tests/support/garden_font_files.h"
#include "tests/support/object_kernel_hooks.h"
#include "tests/support/resource_tree.h"
#include "tests/support/screen_scene.h"
#include "tools/fixture/prs_compress.h"
#include "tools/fixture/sample_garden_text.h"

namespace {

// A warning window's frame covers rows 480 - y - height to 480 - y (its y
// measured upward from the screen's foot) and its text is drawn inside it:
// the windows opened here at y 120 with height 98 show their text this many
// rows below where their y, measured downward, would put it.
constexpr int kWarnTextRows = 480 - 120 - 98 - 120;

bool WarnLit(uint32_t p) { return (p >> 16 & 0xFF) > 200 && (p >> 8 & 0xFF) > 200 && (p & 0xFF) > 200; }
bool WarnDark(uint32_t p) { return (p >> 16 & 0xFF) < 40 && (p >> 8 & 0xFF) < 40 && (p & 0xFF) < 40; }

// Writes the warning file of a language letter into both message folders.
void WarnWriteFile(const testtree::ResourceTree& tree, char letter, const std::vector<std::string>& texts) {
    for (const char* folder : {"Message/", "MessageK/"})
        tree.WriteData(std::string(folder) + "MsgAlWarn_" + letter + ".prs", fixture::GardenMessageFile(texts));
}

bool WarnOnExitList(const Task* task) {
    for (int i = 0; i < AL_ExitTaskCount && i < kExitTaskCapacity; ++i)
        if (AL_ExitTasks[i] == task) return true;
    return false;
}

// The warning texts of the tests: 1 and 2 the yes/no rows, 49 the lobby's
// question, 50 a Shift-JIS pair (0x8140), the rest "-".
std::vector<std::string> WarnTexts(const std::string& question) {
    std::vector<std::string> texts(62, "-");
    texts[1] = "YES";
    texts[2] = "NO";
    texts[49] = question;
    texts[50] = "\x81\x40";
    return texts;
}

class MsgWarnScreen : public screentest::ScreenScene {
protected:
    void SetUp() override {
        ScreenScene::SetUp();
        hooks_.Install();
        InstallAllocatorTable();
        FreeAllTasks();
        AL_ExitTaskCount = 0;
        std::fill(std::begin(AL_ExitTasks), std::end(AL_ExitTasks), nullptr);
        savedLanguage_ = TextLanguage;
        TextLanguage = 1;
        // Made after the scene has read its shaders from its own folder.
        tree_ = std::make_unique<testtree::ResourceTree>();
        gardenfont::WriteSolidFont(*tree_);
        WarnWriteFile(*tree_, 'e', WarnTexts("AAA"));
        WarnWriteFile(*tree_, 'j', WarnTexts("AAA"));
        AL_MsgFontStart();
        AL_MsgFontColors[0] = 0xFFFFFFFFu;
    }
    void TearDown() override {
        while (AL_MsgWarnUsers > 0) AL_MsgWarnRelease();
        AL_MsgFontRelease();
        FreeAllTasks();
        AL_ExitTaskCount = 0;
        TextLanguage = savedLanguage_;
        SweepDeferredFree(1);
        tree_.reset();
        hooks_.Restore();
        ScreenScene::TearDown();
    }
    // One frame of the warning task and its display pass on black.
    std::vector<uint8_t> WarnFrame() {
        ExecTaskLevel(kAL_MsgWarnTaskLevel);
        ClearFrame();
        if (AL_MsgWarnTask != nullptr && AL_MsgWarnTask->display4 != nullptr) AL_MsgWarnTask->display4(AL_MsgWarnTask);
        return Frame();
    }

    std::unique_ptr<testtree::ResourceTree> tree_;
    int8_t savedLanguage_ = 0;
    sampletest::ObjectKernelHooks hooks_;
};

TEST_F(MsgWarnScreen, TheFirstUserStartsTheTaskAndLoadsTheFileOnceTheLastFreesThem) {
    AL_MsgWarnCreate();
    ASSERT_EQ(AL_MsgWarnUsers, 1);
    Task* task = AL_MsgWarnTask;
    ASSERT_NE(task, nullptr);
    EXPECT_STREQ(task->name, "FExec");
    EXPECT_EQ(TaskLevelHeads[2], task);
    EXPECT_TRUE(WarnOnExitList(task));
    ASSERT_NE(AL_MsgWarnFile, nullptr);
    const void* file = AL_MsgWarnFile;
    // A second user neither loads again (the changed file is not read) nor
    // starts a second task.
    WarnWriteFile(*tree_, 'e', WarnTexts("BBB"));
    AL_MsgWarnCreate();
    EXPECT_EQ(AL_MsgWarnUsers, 2);
    EXPECT_EQ(AL_MsgWarnTask, task);
    EXPECT_EQ(AL_MsgWarnFile, file);
    EXPECT_STREQ(AL_MsgWarnMessage(49), "AAA");
    EXPECT_EQ(AL_ExitTaskCount, 1);
    // The first release keeps everything.
    AL_MsgWarnRelease();
    EXPECT_EQ(AL_MsgWarnUsers, 1);
    EXPECT_EQ(AL_MsgWarnFile, file);
    EXPECT_NE(task->exec, &FreeTask);
    // The last one closes the window, frees the file and lets the task go.
    AL_MsgWarnOpen(0.0f, 0.0f, 200.0f, 100.0f);
    AL_MsgWarnRelease();
    EXPECT_EQ(AL_MsgWarnUsers, 0);
    EXPECT_EQ(AL_MsgWarnFile, nullptr);
    EXPECT_EQ(AL_MsgWarnMessage(1), nullptr);
    EXPECT_EQ(AL_MsgWarnTask, nullptr);
    EXPECT_EQ(task->exec, &FreeTask);
    EXPECT_FALSE(WarnOnExitList(task));
    EXPECT_EQ(AL_MsgWarnRecords[0].open, 0);
    EXPECT_EQ(AL_MsgWarnRecords[0].window, nullptr);
    EXPECT_EQ(AL_MsgWarnClosed, 1);
    ExecTaskLevel(2);  // it frees itself
    EXPECT_EQ(TaskLevelHeads[2], nullptr);
    // A release too many changes nothing; a new user starts afresh with the new file.
    AL_MsgWarnRelease();
    EXPECT_EQ(AL_MsgWarnUsers, 0);
    AL_MsgWarnCreate();
    EXPECT_STREQ(AL_MsgWarnMessage(49), "BBB");
}

TEST_F(MsgWarnScreen, TheWarningTextsAreReadWithTheirOffsetsMadeNative) {
    AL_MsgWarnCreate();
    EXPECT_STREQ(AL_MsgWarnMessage(1), "YES");
    EXPECT_STREQ(AL_MsgWarnMessage(2), "NO");
    EXPECT_STREQ(AL_MsgWarnMessage(49), "AAA");
    EXPECT_STREQ(AL_MsgWarnMessage(61), "-");
    EXPECT_EQ(AL_MsgWarnMessage(62), nullptr);  // the end marker
    EXPECT_EQ(AL_MsgWarnMessage(-1), nullptr);
}

// Damaged tables: every text found lies within the file, nothing past it is
// read or written.
TEST_F(MsgWarnScreen, DamagedWarningTablesStayWithinTheFile) {
    struct Case {
        const char* what;
        std::vector<uint8_t> image;
        int32_t within;   // a message found
        int32_t missing;  // a message refused
    };
    const Case cases[] = {
        // No end marker: the whole file counts as the table.
        {"no end marker", {0, 0, 0, 8, 0, 0, 0, 12, 'A', 0, 0, 0, 'B', 'C', 0, 0}, 0, 4},
        // Message 1's offset lies past the end.
        {"offset past the end", {0, 0, 0, 12, 0, 0, 0x10, 0, 0xFF, 0xFF, 0xFF, 0xFF, 'A', 0, 0, 0}, 0, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        tree_->WriteData("MessageK/MsgAlWarn_e.prs", PrsCompress(c.image));
        tree_->WriteData("Message/MsgAlWarn_e.prs", PrsCompress(c.image));
        AL_MsgWarnCreate();
        ASSERT_NE(AL_MsgWarnFile, nullptr);
        const char* begin = static_cast<const char*>(AL_MsgWarnFile);
        const char* end = begin + AL_MsgWarnFileSize;
        for (int32_t n = 0; n < 40; ++n) {
            const char* m = AL_MsgWarnMessage(n);
            if (m == nullptr) continue;
            EXPECT_TRUE(m >= begin && m + std::strlen(m) < end) << n;
        }
        EXPECT_NE(AL_MsgWarnMessage(c.within), nullptr);
        EXPECT_EQ(AL_MsgWarnMessage(c.missing), nullptr);
        AL_MsgWarnRelease();
    }
}

TEST_F(MsgWarnScreen, AMissingFileLeavesTheWindowsWithoutTexts) {
    tree_->Remove("resource/gd_PC/MessageK/MsgAlWarn_e.prs");
    tree_->Remove("resource/gd_PC/Message/MsgAlWarn_e.prs");
    AL_MsgWarnCreate();
    EXPECT_EQ(AL_MsgWarnFile, nullptr);
    AL_MsgWarnOpen(100.0f, 100.0f, 300.0f, 100.0f);
    EXPECT_EQ(AL_MsgWarnPutMessage(49), 0);
    EXPECT_EQ(AL_MsgWarnBusy(), 0);
    ASSERT_NE(AL_MsgWarnTask, nullptr);
}

TEST_F(MsgWarnScreen, OpenInsetsTheTextAreaAndCloseRaisesTheClosedFlag) {
    AL_MsgWarnCreate();
    AL_MsgWarnClosed = 1;
    AL_MsgWarnOpen(120.0f, 120.0f, 400.0f, 98.0f);
    const AL_MsgWarnRecord& r = AL_MsgWarnRecords[0];
    EXPECT_EQ(r.open, 1);
    EXPECT_EQ(AL_MsgWarnClosed, 0);
    EXPECT_FLOAT_EQ(r.x, 120.0f);
    EXPECT_FLOAT_EQ(r.height, 98.0f);
    ASSERT_NE(r.window, nullptr);
    EXPECT_FLOAT_EQ(r.window->x, 136.0f);
    EXPECT_FLOAT_EQ(r.window->y, 136.0f);
    EXPECT_FLOAT_EQ(r.window->width, 368.0f);
    EXPECT_FLOAT_EQ(r.window->height, 58.0f);
    EXPECT_FLOAT_EQ(r.window->depth, -1.0f);
    // A second open while open changes nothing.
    AL_MsgWin* window = r.window;
    AL_MsgWarnOpen(0.0f, 0.0f, 100.0f, 100.0f);
    EXPECT_EQ(r.window, window);
    EXPECT_FLOAT_EQ(r.x, 120.0f);
    // The text's first glyph from (136, 136); nothing left of or above it.
    AL_MsgWarnShow();
    ASSERT_EQ(AL_MsgWarnPutMessage(49), 1);
    std::vector<uint8_t> frame;
    for (int i = 0; i < 3; ++i) frame = WarnFrame();
    EXPECT_TRUE(WarnLit(Pixel(frame, 137, 137 + kWarnTextRows)));
    EXPECT_TRUE(WarnLit(Pixel(frame, 155, 158 + kWarnTextRows)));
    EXPECT_TRUE(WarnDark(Pixel(frame, 134, 140 + kWarnTextRows)));
    EXPECT_TRUE(WarnDark(Pixel(frame, 140, 134 + kWarnTextRows)));
    AL_MsgWarnClose();
    EXPECT_EQ(r.open, 0);
    EXPECT_EQ(r.window, nullptr);
    EXPECT_EQ(AL_MsgWarnClosed, 1);
    EXPECT_TRUE(WarnDark(Pixel(WarnFrame(), 137, 137 + kWarnTextRows)));
    // Opened again: the flag drops, the window is new and empty.
    AL_MsgWarnOpen(120.0f, 120.0f, 400.0f, 98.0f);
    EXPECT_EQ(AL_MsgWarnClosed, 0);
    ASSERT_NE(r.window, nullptr);
    EXPECT_EQ(r.window->lineCount, 0);
    EXPECT_EQ(r.window->itemCount, 0);
}

// The lobby's question in its window (120, 120, 400 x 98): message 49, shown one
// glyph a frame by the task; busy until the last glyph shows.
TEST_F(MsgWarnScreen, PutMessageShowsTheMessagesGlyphsInWindowZero) {
    WarnWriteFile(*tree_, 'e', WarnTexts("A A\nA"));
    AL_MsgWarnCreate();
    AL_MsgWarnOpen(120.0f, 120.0f, 400.0f, 98.0f);
    EXPECT_EQ(AL_MsgWarnBusy(), 0);
    AL_MsgWarnShow();
    EXPECT_EQ(AL_MsgWarnPutMessage(49), 1);
    EXPECT_EQ(AL_MsgWarnBusy(), 1);
    // Glyphs: (0, 0), (30, 0) after a space of 8, (0, 28) on the next line.
    struct Probe {
        int x, y;
        int glyph;  // shown from this glyph count on
    };
    const Probe probes[] = {{146, 148}, {176, 148}, {146, 176}};
    const int glyphIndex[] = {1, 2, 3};
    for (int frameNo = 1; frameNo <= 5; ++frameNo) {
        SCOPED_TRACE(frameNo);
        const std::vector<uint8_t> frame = WarnFrame();
        const int shown = std::min(frameNo - 1, 3);  // the show item, then a glyph a frame
        for (int i = 0; i < 3; ++i)
            EXPECT_EQ(WarnLit(Pixel(frame, probes[i].x, probes[i].y + kWarnTextRows)), glyphIndex[i] <= shown) << i;
        EXPECT_TRUE(WarnDark(Pixel(frame, 163, 148 + kWarnTextRows)));  // the space
        EXPECT_EQ(AL_MsgWarnBusy(), frameNo < 4 ? 1 : 0);
    }
    // Hidden windows are stepped but not drawn.
    AL_MsgWarnRecords[0].shown = 0;
    EXPECT_TRUE(WarnDark(Pixel(WarnFrame(), 146, 148 + kWarnTextRows)));
}

// The sample tree's font (a solid block of its code's colour, its width per
// code) and warning texts: the yes/no rows (1, 2) and the lobby's question (49)
// in the lobby's window. Each glyph stands where spacing 2 and a space of 8
// put it on the one line, in its colour.
TEST_F(MsgWarnScreen, TheYesNoRowsAndTheExitQuestionShowTheirGlyphsWithTheSampleFont) {
    tree_->WriteData(fixture::kGardenKanjiFontFile, fixture::GardenKanjiFontFile());
    tree_->WriteData(fixture::kGardenAsciiFontFile, fixture::GardenAsciiFontFile());
    tree_->WriteData(fixture::kGardenAsciiEFontFile, fixture::GardenAsciiEFontFile());
    AL_MsgFontRelease();  // restarted on the sample font
    AL_MsgFontStart();
    AL_MsgFontColors[0] = 0xFFFFFFFFu;
    for (int8_t language : {int8_t(1), int8_t(2), int8_t(4)}) {
        const char letter = fixture::kGardenLanguageLetters[language];
        const std::vector<std::string> texts = fixture::GardenWarnTexts(language, false);
        WarnWriteFile(*tree_, letter, texts);
        TextLanguage = language;
        AL_MsgWarnCreate();
        for (int number : {fixture::kGardenMsgYes, fixture::kGardenMsgNo, fixture::kGardenMsgExitQuestion}) {
            SCOPED_TRACE(testing::Message() << letter << " " << number);
            AL_MsgWarnOpen(120.0f, 120.0f, 400.0f, 98.0f);
            AL_MsgWarnShow();
            ASSERT_EQ(AL_MsgWarnPutMessage(number), 1);
            std::vector<uint8_t> frame;
            int frames = 0;
            do {
                frame = WarnFrame();
            } while (AL_MsgWarnBusy() != 0 && ++frames < 80);
            ASSERT_EQ(AL_MsgWarnBusy(), 0);
            // The glyphs by hand: codes above 32 each at the pen, a space adding 8.
            int pen = 0, glyphs = 0;
            bool space = false;
            for (unsigned char code : texts[size_t(number)]) {
                if (code == 32) {
                    space = true;
                    continue;
                }
                if (space) pen += 8;
                space = false;
                const int w = fixture::GardenFontGlyphWidth(code);
                const uint32_t want = fixture::GardenFontGlyphArgb(code);
                const int x = 136 + pen + w / 2, y = 136 + 12 + kWarnTextRows;
                EXPECT_TRUE(screentest::NearColor(Pixel(frame, x, y) | 0xFF000000u, want, 6))
                    << code << " at " << x << std::hex << " " << Pixel(frame, x, y) << " " << want;
                pen += w + 2;
                ++glyphs;
            }
            ASSERT_LT(pen, 368);  // one line: the positions above hold
            EXPECT_GT(glyphs, 0);
            EXPECT_TRUE(WarnDark(Pixel(frame, 136 + pen + 1, 148 + kWarnTextRows)));
            EXPECT_TRUE(WarnDark(Pixel(frame, 140, 134 + kWarnTextRows)));
            AL_MsgWarnClose();
        }
        AL_MsgWarnRelease();
    }
}

// Clear and wait go into window 0 behind what is queued: the text stays up
// until the press, then the clear takes it away.
TEST_F(MsgWarnScreen, ClearAndWaitQueueBehindTheText) {
    AL_MsgWarnCreate();
    AL_MsgWarnOpen(120.0f, 120.0f, 400.0f, 98.0f);
    AL_MsgWarnShow();
    AL_MsgWarnPutMessage(49);  // "AAA"
    AL_MsgWarnWaitButton();
    AL_MsgWarnClear();
    std::vector<uint8_t> frame;
    for (int i = 0; i < 10; ++i) frame = WarnFrame();
    EXPECT_TRUE(WarnLit(Pixel(frame, 146, 148 + kWarnTextRows)));
    EXPECT_TRUE(WarnLit(Pixel(frame, 320, 198 + kWarnTextRows)));  // the prompt under the text area
    EXPECT_EQ(AL_MsgWarnBusy(), 1);
    PadStates[0].support = input_bits::kConnected;
    PadStates[0].pressed = 0x4;
    UpdateMenuInput();
    frame = WarnFrame();  // the press ends the wait
    PadStates[0] = PadState{};
    UpdateMenuInput();
    EXPECT_TRUE(WarnLit(Pixel(frame, 146, 148 + kWarnTextRows)));
    frame = WarnFrame();  // the clear
    EXPECT_TRUE(WarnDark(Pixel(frame, 146, 148 + kWarnTextRows)));
    EXPECT_EQ(AL_MsgWarnBusy(), 0);
    EXPECT_EQ(AL_MsgWarnRecords[0].window->lineCount, 0);
}

TEST_F(MsgWarnScreen, JapaneseReadsShiftJisPairsAsOneGlyph) {
    // Message 50 is 0x81 0x40: one kanji glyph in Japanese, two single-byte
    // glyphs (0x81 and '@') otherwise.
    struct Case {
        int8_t language;
        bool second;
    };
    for (const Case c : {Case{0, false}, Case{1, true}}) {
        SCOPED_TRACE(c.language);
        TextLanguage = c.language;
        AL_MsgWarnCreate();
        AL_MsgWarnOpen(120.0f, 120.0f, 400.0f, 98.0f);
        AL_MsgWarnShow();
        ASSERT_EQ(AL_MsgWarnPutMessage(50), 1);
        std::vector<uint8_t> frame;
        for (int i = 0; i < 4; ++i) frame = WarnFrame();
        EXPECT_TRUE(WarnLit(Pixel(frame, 146, 148 + kWarnTextRows)));
        EXPECT_EQ(WarnLit(Pixel(frame, 168, 148 + kWarnTextRows)), c.second);
        AL_MsgWarnRelease();
    }
}

TEST_F(MsgWarnScreen, TheTaskInstallsItsDisplayAndStepsEveryOpenWindow) {
    AL_MsgWarnCreate();
    Task* task = AL_MsgWarnTask;
    ASSERT_NE(task, nullptr);
    EXPECT_EQ(task->display4, nullptr);
    ExecTaskLevel(2);
    EXPECT_EQ(task->display4, &AL_WarnWindowDisplay);
    EXPECT_NE(task->destructor, nullptr);
    // Window 0 by the operations, window 2 opened by hand: both are stepped.
    AL_MsgWarnOpen(0.0f, 0.0f, 300.0f, 100.0f);
    AL_MsgWarnWaitButton();
    AL_MsgWin other;
    AL_MsgWinInit(&other);
    other.depth = -1.0f;
    other.width = 300.0f;
    other.height = 60.0f;
    AL_MsgWinWaitButton(&other);
    AL_MsgWarnRecords[2].open = 1;
    AL_MsgWarnRecords[2].window = &other;
    for (int i = 0; i < 3; ++i) ExecTaskLevel(2);
    EXPECT_EQ(AL_MsgWarnRecords[0].window->counter, 3);
    EXPECT_EQ(other.counter, 3);
    // A closed record is not stepped.
    AL_MsgWarnRecords[2].open = 0;
    ExecTaskLevel(2);
    EXPECT_EQ(other.counter, 3);
    AL_MsgWarnRecords[2].window = nullptr;
    AL_MsgWinRelease(&other);
    // The warning task runs on the exit-time list too.
    AL_RunExitTasks();
    EXPECT_EQ(AL_MsgWarnRecords[0].window->counter, 5);
}

TEST_F(MsgWarnScreen, ATaskFreedByOthersIsForgottenAndLeavesTheExitList) {
    AL_MsgWarnCreate();
    Task* task = AL_MsgWarnTask;
    ASSERT_NE(task, nullptr);
    FreeAllTasks();
    EXPECT_EQ(AL_MsgWarnTask, nullptr);
    EXPECT_FALSE(WarnOnExitList(task));
    AL_MsgWarnRelease();  // nothing left to free but the file
    EXPECT_EQ(AL_MsgWarnFile, nullptr);
}

}  // namespace
