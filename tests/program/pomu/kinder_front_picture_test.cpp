// The front office's screen pass in pixels: the grid cursor on a cell (x =
// column x 22 + 57, y = row x 22 + 76, 22 units a side) and the name cursor
// bar (x = cursor x 22 + 431 to + 4, y 130 to 156) blink 20 frames on, 20
// off; the side button under the cursor is lit; the message strip darkens
// the whole width from y 368 to 438 at half alpha.
#include <gtest/gtest.h>

#include <cstring>

#include "port/shell_state.h"
#include "port/vx_view.h"
#include "src/kernel/memory.h"
#include "src/kernel/task.h"
#include "src/pomu/stg_kinder/kinder_front.h"
#include "tests/support/screen_scene.h"

namespace {

constexpr uint32_t kGridCursor = 0xFFFF8C1Eu;
constexpr uint32_t kBandOdd = 0xFFC79AD9u;  // the grid background of an odd column in rows 0 to 4
constexpr uint32_t kTiles = 0xFFF4E6F8u;    // the window's background
constexpr uint32_t kButtonLit = 0xFFEE6400u;
constexpr uint32_t kButton = 0xFF7A2A8Cu;

class KinderFoPicture : public screentest::ScreenScene {
protected:
    void SetUp() override {
        ScreenScene::SetUp();
        MakeRoom();
    }
    // A front office room with a zeroed context (made again after a scene
    // restart, which starts the memory afresh).
    void MakeRoom() {
        InstallAllocatorTable();
        TextLanguage = 1;
        room_ = CreateTaskWithWorks(kTaskWorkObject, 2, EmptyFunction, "KinderFoPictureRoom");
        ASSERT_NE(room_, nullptr);
        context_ = static_cast<KinderFoContext*>(CallocTagged(1, sizeof(KinderFoContext), __FILE__, __LINE__));
        ASSERT_NE(context_, nullptr);
        context_->task = room_;
        room_->userWork = reinterpret_cast<TaskUserWork*>(context_);
        room_->destructor = KinderFoDestructor;
    }
    void TearDown() override {
        FreeAllTasks();
        SweepDeferredFree(1);
        ScreenScene::TearDown();
    }
    std::vector<uint8_t> Draw() {
        // The camera stands behind the counter's model, so only the screen
        // pass shows.
        VxView view{0.0f, 0.0f, -50.0f, 0.0f, 0.0f, -1.0f, 0, 10922};
        vxSetView(&view);
        ClearFrame(0xFFFFFFFFu);
        KinderFoDisplay3(room_);
        return Frame();
    }
    uint32_t At(const std::vector<uint8_t>& frame, int x, int y) { return Pixel(frame, x, y) | 0xFF000000u; }
    Task* room_ = nullptr;
    KinderFoContext* context_ = nullptr;
};

TEST_F(KinderFoPicture, TheGridCursorAndTheNameCursorBlinkTwentyFramesOnTwentyOff) {
    // Row 1, column 7 holds the blank (no glyph): the cell is x 211 to 233,
    // y 98 to 120. The name cursor after two characters: x 475 to 479.
    context_->entryActive = 1;
    context_->gridRow = 1;
    context_->gridColumn = 7;
    context_->nameCursor = 2;
    context_->nameLength = 2;
    struct Case {
        int16_t blink;
        uint32_t cell, bar;
    };
    for (const Case c : {Case{0, kGridCursor, 0xFFFFFFFFu}, Case{19, kGridCursor, 0xFFFFFFFFu},
                         Case{20, kBandOdd, kTiles}, Case{39, kBandOdd, kTiles}}) {
        SCOPED_TRACE(c.blink);
        context_->gridBlink = context_->nameBlink = c.blink;
        const std::vector<uint8_t> frame = Draw();
        EXPECT_TRUE(screentest::NearColor(At(frame, 221, 108), c.cell)) << std::hex << At(frame, 221, 108);
        EXPECT_TRUE(screentest::NearColor(At(frame, 212, 99), c.cell)) << std::hex << At(frame, 212, 99);
        EXPECT_TRUE(screentest::NearColor(At(frame, 477, 143), c.bar)) << std::hex << At(frame, 477, 143);
        // Outside the cell and the bar.
        EXPECT_FALSE(screentest::NearColor(At(frame, 236, 108), kGridCursor));
        EXPECT_FALSE(screentest::NearColor(At(frame, 483, 143), 0xFFFFFFFFu));
    }
    // The grid is not drawn while the entry is closed.
    context_->entryActive = 0;
    context_->gridBlink = 0;
    const std::vector<uint8_t> frame = Draw();
    EXPECT_EQ(At(frame, 221, 108), 0xFFFFFFFFu);
}

TEST_F(KinderFoPicture, TheSideButtonUnderTheCursorIsLit) {
    context_->entryActive = 1;
    context_->gridColumn = 16;
    struct Case {
        int16_t buttonRow;
        int16_t column;
        uint32_t left, right, accept, cancel;
    };
    const Case cases[] = {
        {0, 16, kButtonLit, kButton, kButton, kButton},
        {0, 17, kButton, kButtonLit, kButton, kButton},
        {1, 16, kButton, kButton, kButtonLit, kButton},
        {2, 17, kButton, kButton, kButton, kButtonLit},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.buttonRow);
        context_->buttonRow = c.buttonRow;
        context_->gridColumn = c.column;
        const std::vector<uint8_t> frame = Draw();
        EXPECT_TRUE(screentest::NearColor(At(frame, 468, 191), c.left)) << std::hex << At(frame, 468, 191);
        EXPECT_TRUE(screentest::NearColor(At(frame, 552, 191), c.right)) << std::hex << At(frame, 552, 191);
        EXPECT_TRUE(screentest::NearColor(At(frame, 510, 246), c.accept)) << std::hex << At(frame, 510, 246);
        EXPECT_TRUE(screentest::NearColor(At(frame, 510, 306), c.cancel)) << std::hex << At(frame, 510, 306);
    }
}

TEST_F(KinderFoPicture, TheMessageStripDarkensTheWholeWidthAtHalfAlpha) {
    context_->windowShown = 1;
    const std::vector<uint8_t> frame = Draw();
    for (const int x : {1, 320, 638}) {
        SCOPED_TRACE(x);
        EXPECT_TRUE(screentest::NearColor(At(frame, x, 400), 0xFF7F7F7Fu, 4)) << std::hex << At(frame, x, 400);
        EXPECT_EQ(At(frame, x, 366), 0xFFFFFFFFu);
        EXPECT_EQ(At(frame, x, 440), 0xFFFFFFFFu);
    }
    // On a 16:9 screen it reaches both widened edges.
    StartScene(854, 480);
    MakeRoom();
    context_->windowShown = 1;
    const std::vector<uint8_t> wide = Draw();
    for (const int x : {0, 427, 853}) {
        SCOPED_TRACE(x);
        EXPECT_TRUE(screentest::NearColor(At(wide, x, 400), 0xFF7F7F7Fu, 4)) << std::hex << At(wide, x, 400);
        EXPECT_EQ(At(wide, x, 440), 0xFFFFFFFFu);
    }
}

}  // namespace
