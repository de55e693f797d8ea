// The garden's message windows, drawn off-screen with a font of solid white
// 20-pixel glyphs (spacing 2, line step 28): one glyph a frame; a text taller
// than the window scrolls 2 a frame unrevealed and drops line 0 once it has
// passed the top; the waits' prompts blink 20 frames on and 20 off, ignore
// other buttons and end on a press with one effect; squeezed and proportional
// no-wrap texts; a clear; and the queues' bounds.
#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <vector>

#include "port/pad.h"
#include "src/kernel/game_flow.h"
#include "src/kernel/memory.h"
#include "src/player/player_input.h"
#include "src/pomu/al_font.h"
#include "src/pomu/al_msgwin.h"
#include "src/sound/sound.h"
#include "tests/support/garden_font_files.h"
#include "tests/support/resource_tree.h"
#include "tests/support/screen_scene.h"

namespace {

bool MsgWinLit(uint32_t p) { return (p >> 16 & 0xFF) > 200 && (p >> 8 & 0xFF) > 200 && (p & 0xFF) > 200; }
bool MsgWinDark(uint32_t p) { return (p >> 16 & 0xFF) < 40 && (p >> 8 & 0xFF) < 40 && (p & 0xFF) < 40; }

// Channels sounding the effect.
int MsgWinEffectChannels(int32_t effect) {
    int n = 0;
    for (const SoundChannel& c : SoundChannels)
        if ((c.state & kChannelUsed) != 0 && c.effect == effect) ++n;
    return n;
}

class MsgWinScreen : public screentest::ScreenScene {
protected:
    void SetUp() override {
        ScreenScene::SetUp();
        InstallAllocatorTable();
        // Made after the scene has read its shaders from its own folder.
        tree_ = std::make_unique<testtree::ResourceTree>();
        gardenfont::WriteSolidFont(*tree_);
        AL_MsgFontStart();
        AL_MsgFontColors[0] = 0xFFFFFFFFu;
        savedPad_ = PadStates[0];
        PadStates[0] = PadState{};
        PadStates[0].support = input_bits::kConnected;
        DemoMode = 0;
        UpdateMenuInput();
    }
    void TearDown() override {
        for (AL_MsgWin* w : windows_) AL_MsgWinRelease(w);
        for (AL_MsgWin* w : windows_) delete w;
        AL_MsgFontRelease();
        PadStates[0] = savedPad_;
        UpdateMenuInput();
        SweepDeferredFree(1);
        tree_.reset();
        ScreenScene::TearDown();
    }
    AL_MsgWin& Window(float x, float y, float w, float h) {
        auto* win = new AL_MsgWin;
        windows_.push_back(win);
        AL_MsgWinInit(win);
        win->depth = -1.0f;
        win->x = x;
        win->y = y;
        win->width = w;
        win->height = h;
        return *win;
    }
    std::vector<uint8_t> Draw(const AL_MsgWin& w) {
        ClearFrame();
        AL_MsgWinDraw(&w);
        return Frame();
    }
    // Player 0's buttons for the next step.
    void Buttons(uint32_t pressed, uint32_t held) {
        PadStates[0].pressed = pressed;
        PadStates[0].held = held;
        UpdateMenuInput();
    }

    std::unique_ptr<testtree::ResourceTree> tree_;
    std::vector<AL_MsgWin*> windows_;
    PadState savedPad_{};
};

// "ABC": glyphs at x 0, 22 and 44 of the window at (100, 100).
TEST_F(MsgWinScreen, ATextShowsOneMoreGlyphEachFrameAndStaysAsALine) {
    AL_MsgWin& w = Window(100.0f, 100.0f, 400.0f, 200.0f);
    EXPECT_EQ(AL_MsgWinUpdate(&w), 0);  // nothing queued
    AL_MsgWinShow(&w);
    ASSERT_NE(AL_MsgWinPutMessage(&w, "ABC", 0), nullptr);
    const int centres[3] = {110, 132, 154};
    // Update 1 takes the show item; each later one reveals one glyph.
    for (int update = 1; update <= 5; ++update) {
        SCOPED_TRACE(update);
        const int32_t more = AL_MsgWinUpdate(&w);
        if (update <= 3) {
            EXPECT_EQ(more, 1);
        }
        const int shownGlyphs = update <= 1 ? 0 : (update - 1 > 3 ? 3 : update - 1);
        const std::vector<uint8_t> frame = Draw(w);
        for (int g = 0; g < 3; ++g) {
            const uint32_t p = Pixel(frame, centres[g], 112);
            if (g < shownGlyphs) EXPECT_TRUE(MsgWinLit(p)) << g << std::hex << " " << p;
            else EXPECT_TRUE(MsgWinDark(p)) << g << std::hex << " " << p;
        }
        // The gaps between the glyphs stay dark.
        EXPECT_TRUE(MsgWinDark(Pixel(frame, 121, 112)));
    }
    EXPECT_EQ(w.itemCount, 0);
    EXPECT_EQ(w.lineCount, 1);
}

TEST_F(MsgWinScreen, ATallerTextScrollsTwoAFrameUnrevealedAndDropsLineZeroOncePast) {
    // 50 high: "A" is line 0 (0 to 24, the next line at 28); "B\nC" needs 80.
    AL_MsgWin& w = Window(100.0f, 100.0f, 400.0f, 50.0f);
    AL_MsgWinShow(&w);
    AL_MsgWinPutMessage(&w, "A", 0);
    AL_MsgWinPutMessage(&w, "B\nC", 0);
    AL_MsgWinUpdate(&w);
    AL_MsgWinUpdate(&w);
    ASSERT_EQ(w.lineCount, 1);
    ASSERT_FLOAT_EQ(w.contentHeight, 28.0f);
    // By hand: B's bottom 28 + 24 = 52 > 50 scrolls once, then B shows; C's
    // bottom 28 + 52 = 80 scrolls to 30; line 0 (bottom 24) goes when the
    // scroll passes 24, at 26; C shows once 80 - 30 fits.
    struct Step {
        int update;
        float scroll;
        int counter, lines;
    };
    const Step steps[] = {{1, 2, 0, 1},   {2, 2, 1, 1},   {3, 4, 1, 1},   {4, 6, 1, 1},   {13, 24, 1, 1},
                          {14, 26, 1, 0}, {15, 28, 1, 0}, {16, 30, 1, 0}, {17, 30, 0, 1}, {18, 30, 0, 1}};
    int update = 0;
    for (const Step& s : steps) {
        while (update < s.update) {
            AL_MsgWinUpdate(&w);
            ++update;
        }
        SCOPED_TRACE(s.update);
        EXPECT_FLOAT_EQ(w.scroll, s.scroll);
        EXPECT_EQ(w.counter, s.counter);
        EXPECT_EQ(w.lineCount, s.lines);
        if (s.update == 3) {
            // A from 100 up to 120 (clipped at the top), B from 124 to 148.
            const std::vector<uint8_t> frame = Draw(w);
            EXPECT_TRUE(MsgWinLit(Pixel(frame, 110, 118)));
            EXPECT_TRUE(MsgWinDark(Pixel(frame, 110, 122)));
            EXPECT_TRUE(MsgWinLit(Pixel(frame, 110, 126)));
            EXPECT_TRUE(MsgWinDark(Pixel(frame, 110, 98)));
        }
        if (s.update == 16) {
            // B from 98 (clipped to 100) to 122; C not shown yet.
            const std::vector<uint8_t> frame = Draw(w);
            EXPECT_TRUE(MsgWinLit(Pixel(frame, 110, 101)));
            EXPECT_TRUE(MsgWinLit(Pixel(frame, 110, 120)));
            EXPECT_TRUE(MsgWinDark(Pixel(frame, 110, 130)));
        }
        if (s.update == 17) {
            // C from 126 to the band's foot at 150.
            const std::vector<uint8_t> frame = Draw(w);
            EXPECT_TRUE(MsgWinLit(Pixel(frame, 110, 130)));
            EXPECT_TRUE(MsgWinLit(Pixel(frame, 110, 148)));
            EXPECT_TRUE(MsgWinDark(Pixel(frame, 110, 152)));
        }
    }
}

// Effects 0x1000 to 0x103F as plain rows, so that the waits' effects sound
// on channels of the sound layer.
SeEntry g_msgWinSoundRows[64];
const SeTable g_msgWinSoundTable{64, g_msgWinSoundRows};

class MsgWinWait : public MsgWinScreen {
protected:
    void SetUp() override {
        MsgWinScreen::SetUp();
        InitSound();
        for (SeEntry& e : g_msgWinSoundRows) e = SeEntry{0, 10, 0, 0, 1, 0};
        savedTable_ = SoundEffectTables[1];
        SoundEffectTables[1] = &g_msgWinSoundTable;
        SoundReady = 1;
        SoundOffFlag = 0;
        SoundPauseFlag = 0;
    }
    void TearDown() override {
        StopAllSoundEffects();
        SoundEffectTables[1] = savedTable_;
        ExitSound();
        MsgWinScreen::TearDown();
    }
    const SeTable* savedTable_ = nullptr;
};

// The prompt under the window's middle: (300, 302) to (300, 310). (297, 309)
// lies in the square but outside the triangle.
TEST_F(MsgWinWait, ThePromptBlinksTwentyOnTwentyOffIgnoresOtherButtonsAndAPressPlaysOnce) {
    struct Case {
        bool square;
        int32_t effect;
    };
    for (const Case c : {Case{false, 0x1007}, Case{true, 0x102A}}) {
        SCOPED_TRACE(c.effect);
        AL_MsgWin& w = Window(100.0f, 100.0f, 400.0f, 200.0f);
        AL_MsgWinShow(&w);
        if (c.square) AL_MsgWinWaitButton2(&w);
        else AL_MsgWinWaitButton(&w);
        AL_MsgWinPutMessage(&w, "A", 0);
        AL_MsgWinUpdate(&w);  // shown
        // Buttons outside jump and action, and the wanted ones only held.
        const uint32_t others[] = {0x1, 0x8, 0x10, 0x20, 0x40, 0x80, 0x100, 0x200, 0x10000, 0x20000};
        for (int m = 1; m <= 85; ++m) {
            Buttons(others[m % 10], 0x406);
            AL_MsgWinUpdate(&w);
            ASSERT_EQ(w.itemCount, 2) << m;
            const bool on = m % 40 < 20;
            const std::vector<uint8_t> frame = Draw(w);
            const uint32_t middle = Pixel(frame, 300, 305);
            EXPECT_EQ(MsgWinLit(middle), on) << m << std::hex << " " << middle;
            if (on) {
                EXPECT_EQ(MsgWinLit(Pixel(frame, 297, 309)), c.square) << m;
            } else {
                EXPECT_TRUE(MsgWinDark(middle)) << m;
            }
            EXPECT_TRUE(MsgWinDark(Pixel(frame, 300, 313))) << m;
        }
        EXPECT_EQ(MsgWinEffectChannels(c.effect), 0);
        // A press of action: the effect once, the wait gone, the text next.
        Buttons(0x400, 0x400);
        AL_MsgWinUpdate(&w);
        EXPECT_EQ(MsgWinEffectChannels(c.effect), 1);
        ASSERT_EQ(w.itemCount, 1);
        EXPECT_EQ(w.items[0].type, uint32_t(kAL_MsgItemText));
        EXPECT_TRUE(MsgWinDark(Pixel(Draw(w), 300, 305)));
        EXPECT_TRUE(MsgWinDark(Pixel(Draw(w), 110, 112)));
        Buttons(0x4, 0x4);
        AL_MsgWinUpdate(&w);
        EXPECT_TRUE(MsgWinLit(Pixel(Draw(w), 110, 112)));
        EXPECT_EQ(MsgWinEffectChannels(c.effect), 1);
        EXPECT_EQ(MsgWinEffectChannels(c.square ? 0x1007 : 0x102A), 0);
        Buttons(0, 0);
        StopAllSoundEffects();
    }
}

TEST_F(MsgWinWait, JumpAlsoEndsAWait) {
    AL_MsgWin& w = Window(100.0f, 100.0f, 400.0f, 200.0f);
    AL_MsgWinWaitButton(&w);
    Buttons(0x4, 0x4);
    EXPECT_EQ(AL_MsgWinUpdate(&w), 0);
    EXPECT_EQ(w.itemCount, 0);
    EXPECT_EQ(MsgWinEffectChannels(0x1007), 1);
    Buttons(0, 0);
}

// "ABCDEFGH" is 8 x 20 + 7 x 2 = 174 wide; the window 100: squeezed by 100 / 174,
// H spans 88.5 to 100 on line 0.
TEST_F(MsgWinScreen, NoWrapSqueezesAWideTextToTheWidthAndBitThreeKeepsItsProportions) {
    struct Case {
        uint32_t options;
        bool hAtRight;  // H lit at (194, 105): the first line reaches the right edge
        bool tall;      // lit at (194, 118): the glyph keeps its 24 rows
    };
    const Case cases[] = {
        {kAL_MsgWinNoWrap, true, true}, {kAL_MsgWinNoWrap | kAL_MsgWinKeepShape, true, false}, {0, false, false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.options);
        AL_MsgWin& w = Window(100.0f, 100.0f, 100.0f, 200.0f);
        AL_MsgWinShow(&w);
        AL_MsgWinPutMessageEx(c.options, &w, "ABCDEFGH", 0, 0.0f, 0.0f, 1.0f, 1.0f);
        for (int i = 0; i < 10; ++i) AL_MsgWinUpdate(&w);
        ASSERT_EQ(w.lineCount, 1);
        const std::vector<uint8_t> frame = Draw(w);
        EXPECT_EQ(MsgWinLit(Pixel(frame, 194, 105)), c.hAtRight);
        EXPECT_EQ(MsgWinLit(Pixel(frame, 194, 118)), c.tall);
        EXPECT_TRUE(MsgWinLit(Pixel(frame, 103, 105)));  // A
        EXPECT_TRUE(MsgWinDark(Pixel(frame, 202, 105)));
        // Wrapped (no option): E starts the second line at y 28.
        EXPECT_EQ(MsgWinLit(Pixel(frame, 105, 135)), c.options == 0);
    }
}

TEST_F(MsgWinScreen, CentredAndRightAlignedTextsSitByTheirWidth) {
    // "AB" is 42 wide in a 200-wide window at x 100: centred from 179, right from 258.
    struct Case {
        uint32_t options;
        int firstLeft;
    };
    for (const Case c : {Case{kAL_MsgWinCentre, 179}, Case{kAL_MsgWinRight, 258}, Case{0, 100}}) {
        SCOPED_TRACE(c.options);
        AL_MsgWin& w = Window(100.0f, 100.0f, 200.0f, 100.0f);
        AL_MsgWinShow(&w);
        AL_MsgWinPutMessageEx(c.options, &w, "AB", 0, 0.0f, 0.0f, 1.0f, 1.0f);
        for (int i = 0; i < 4; ++i) AL_MsgWinUpdate(&w);
        const std::vector<uint8_t> frame = Draw(w);
        EXPECT_TRUE(MsgWinDark(Pixel(frame, c.firstLeft - 2, 110)));
        EXPECT_TRUE(MsgWinLit(Pixel(frame, c.firstLeft + 2, 110)));
        EXPECT_TRUE(MsgWinLit(Pixel(frame, c.firstLeft + 40, 110)));
        EXPECT_TRUE(MsgWinDark(Pixel(frame, c.firstLeft + 44, 110)));
    }
}

TEST_F(MsgWinScreen, AClearFreesEveryLineAndStartsAgainAtTheTopWithScrollZero) {
    AL_MsgWin& w = Window(100.0f, 100.0f, 400.0f, 50.0f);
    AL_MsgWinShow(&w);
    AL_MsgWinPutMessage(&w, "A", 0);
    AL_MsgWinPutMessage(&w, "B\nB", 0);
    for (int i = 0; i < 40; ++i) AL_MsgWinUpdate(&w);
    ASSERT_GT(w.scroll, 0.0f);
    ASSERT_GT(w.lineCount, 0);
    const int32_t cellB = AL_MsgGlyphCacheGet('B');
    ASSERT_GE(cellB, 0);
    ASSERT_GT(AL_MsgGlyphCache[cellB].users, 0);
    ASSERT_TRUE(AL_MsgWinQueue(&w, kAL_MsgItemClear));
    AL_MsgWinUpdate(&w);
    EXPECT_EQ(w.lineCount, 0);
    EXPECT_FLOAT_EQ(w.scroll, 0.0f);
    EXPECT_FLOAT_EQ(w.contentHeight, 0.0f);
    EXPECT_EQ(AL_MsgGlyphCache[cellB].users, 0);
    const std::vector<uint8_t> empty = Draw(w);
    EXPECT_TRUE(MsgWinDark(Pixel(empty, 110, 101)));
    EXPECT_TRUE(MsgWinDark(Pixel(empty, 110, 130)));
    // The next text starts at the window's top.
    AL_MsgWinPutMessage(&w, "C", 0);
    AL_MsgWinUpdate(&w);
    const std::vector<uint8_t> again = Draw(w);
    EXPECT_TRUE(MsgWinDark(Pixel(again, 110, 98)));
    EXPECT_TRUE(MsgWinLit(Pixel(again, 110, 101)));
    EXPECT_TRUE(MsgWinLit(Pixel(again, 110, 122)));
    EXPECT_TRUE(MsgWinDark(Pixel(again, 110, 126)));
}

TEST_F(MsgWinScreen, ANinthLineFreesTheOldest) {
    // Nine one-glyph texts "A" to "I" in a window tall enough for all: lines at y 0, 28, ... 224.
    AL_MsgWin& w = Window(100.0f, 10.0f, 400.0f, 400.0f);
    AL_MsgWinShow(&w);
    const char* texts[9] = {"A", "B", "C", "D", "E", "F", "G", "H", "I"};
    for (const char* t : texts) ASSERT_NE(AL_MsgWinPutMessage(&w, t, 0), nullptr);
    for (int i = 0; i < 10; ++i) AL_MsgWinUpdate(&w);
    EXPECT_EQ(w.itemCount, 0);
    EXPECT_EQ(w.lineCount, 8);
    const int32_t cellA = AL_MsgGlyphCacheGet('A');
    ASSERT_GE(cellA, 0);
    EXPECT_EQ(AL_MsgGlyphCache[cellA].users, 0);  // A's text was freed
    const std::vector<uint8_t> frame = Draw(w);
    EXPECT_TRUE(MsgWinDark(Pixel(frame, 110, 22)));  // where A was
    for (int line = 1; line <= 8; ++line) {
        EXPECT_TRUE(MsgWinLit(Pixel(frame, 110, 10 + 28 * line + 12))) << line;
    }
}

TEST_F(MsgWinScreen, AThirtyThirdItemIsRefused) {
    AL_MsgWin& w = Window(100.0f, 100.0f, 400.0f, 200.0f);
    for (int i = 0; i < 31; ++i) ASSERT_TRUE(AL_MsgWinQueue(&w, kAL_MsgItemShow)) << i;
    ASSERT_NE(AL_MsgWinPutMessage(&w, "A", 0), nullptr);  // the 32nd
    EXPECT_EQ(w.itemCount, 32);
    EXPECT_EQ(AL_MsgWinPutMessage(&w, "B", 0), nullptr);
    EXPECT_EQ(AL_MsgWinPutMessageEx(kAL_MsgWinCentre, &w, "B", 0, 0.0f, 0.0f, 1.0f, 1.0f), nullptr);
    EXPECT_FALSE(AL_MsgWinQueue(&w, kAL_MsgItemHide));
    AL_MsgWinWaitButton(&w);
    AL_MsgWinWaitButton2(&w);
    EXPECT_EQ(w.itemCount, 32);
    // Nothing of the refused text holds a glyph.
    const int32_t cellB = AL_MsgGlyphCacheGet('B');
    ASSERT_GE(cellB, 0);
    EXPECT_EQ(AL_MsgGlyphCache[cellB].users, 0);
    // The queue still runs: 31 shows, then A.
    for (int i = 0; i < 32; ++i) AL_MsgWinUpdate(&w);
    EXPECT_EQ(w.itemCount, 0);
    EXPECT_EQ(w.lineCount, 1);
}

TEST_F(MsgWinScreen, AnEmptyTextEndsAtOnce) {
    for (const char* text : {"", "\n", "  "}) {
        SCOPED_TRACE(testing::PrintToString(text));
        AL_MsgWin& w = Window(100.0f, 100.0f, 400.0f, 200.0f);
        ASSERT_NE(AL_MsgWinPutMessage(&w, text, 0), nullptr);
        AL_MsgWinPutMessage(&w, "A", 0);
        AL_MsgWinUpdate(&w);
        EXPECT_EQ(w.itemCount, 1);
        EXPECT_EQ(w.lineCount, 0);
        EXPECT_FLOAT_EQ(w.contentHeight, 0.0f);
        AL_MsgWinUpdate(&w);
        EXPECT_EQ(w.itemCount, 0);
        EXPECT_EQ(w.lineCount, 1);
    }
}

TEST_F(MsgWinScreen, InitialisationStartsHiddenWithNothingRevealed) {
    auto* w = new AL_MsgWin;
    windows_.push_back(w);
    std::memset(w, 0x5A, sizeof *w);
    AL_MsgWinInit(w);
    EXPECT_EQ(w->counter, 0);
    EXPECT_EQ(w->shown, 0);
    EXPECT_EQ(w->lineCount, 0);
    EXPECT_EQ(w->itemCount, 0);
    EXPECT_FLOAT_EQ(w->scroll, 0.0f);
    EXPECT_FLOAT_EQ(w->contentHeight, 0.0f);
    EXPECT_EQ(w->promptColor, 0xFFFFFFFFu);
    ASSERT_NE(w->lines, nullptr);
    ASSERT_NE(w->items, nullptr);
    w->depth = -1.0f;
    w->x = 100.0f;
    w->y = 100.0f;
    w->width = 400.0f;
    w->height = 200.0f;
    // Hidden until a show item: a text and a wait draw nothing.
    AL_MsgWinPutMessage(w, "A", 0);
    AL_MsgWinWaitButton(w);
    for (int i = 0; i < 3; ++i) AL_MsgWinUpdate(w);
    const std::vector<uint8_t> frame = Draw(*w);
    EXPECT_TRUE(MsgWinDark(Pixel(frame, 110, 112)));
    EXPECT_TRUE(MsgWinDark(Pixel(frame, 300, 305)));
}

}  // namespace
