// The cave menu's back button and arrow drawn in off-screen frames over the
// sample tree's cave-menu picture (a 4 x 4 grid of cells of one colour each):
// the bar's caps and middle around x, the lit pieces while the cursor is on
// it, the arrow's pieces to its side, and nothing while it waits; a going-out
// menu bar's look by its availability, the cursor and a confirmed choice,
// with its picture and mark. Also the
// window-frame routines over a frame picture of their default layout: the
// 16-unit corners and stretched edges, the border, the scale about the
// centre, the packed colour, and a framed window record's frame and sprites.
#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <vector>

#include "platform/low_memory.h"
#include "port/vx_chunk.h"
#include "port/vx_sprite.h"
#include "port/vx_texlist.h"
#include "src/kernel/task.h"
#include "src/pomu/al_menu_draw.h"
#include "src/pomu/menu/menu_widgets.h"
#include "tests/support/garden_menu_textures.h"
#include "tests/support/low_object.h"
#include "tests/support/screen_scene.h"
#include "tools/fixture/sample_stadium.h"
#include "tests/support/object_kernel_hooks.h"

namespace {

// Square raw textures of `side` texels (their pixels as given) loaded as one
// list, texture t with global index firstGlobal + t; released with it.
class WdgRawTexlist {
public:
    WdgRawTexlist(const std::vector<std::vector<uint32_t>>& pictures, int side, int32_t firstGlobal) {
        for (const std::vector<uint32_t>& p : pictures) pixels_.push_back(lowtest::ToLow(p));
        raws_.resize(pictures.size());
        names_.resize(pictures.size());
        for (size_t t = 0; t < pictures.size(); ++t) {
            raws_[t] = VxRawTexture{pixels_[t].data(), 6, {0, 0}, side, side};
            names_[t] = VxTexName{&raws_[t], kVxTexAttrRaw, {}};
            names_[t].globalIndex = firstGlobal + int32_t(t);
        }
        list_->textures = names_.data();
        list_->count = uint32_t(pictures.size());
        vxLoadTexlist(list_.get());
    }
    ~WdgRawTexlist() { vxReleaseTexlist(list_.get()); }
    VxTexlist* get() { return list_.get(); }

private:
    std::vector<lowtest::LowVector<uint32_t>> pixels_;
    lowtest::LowVector<VxRawTexture> raws_;
    lowtest::LowVector<VxTexName> names_;
    lowtest::LowObject<VxTexlist> list_;
};

// The cave-menu picture as one raw texture of a list.
std::vector<uint32_t> WdgCavePicture() {
    constexpr int side = fixture::kSampleCaveMenuSide, cell = side / 4;
    std::vector<uint32_t> pixels(size_t(side) * side);
    for (int y = 0; y < side; ++y)
        for (int x = 0; x < side; ++x)
            pixels[size_t(y) * side + size_t(x)] = fixture::kSampleCaveMenuCells[(y / cell) * 4 + x / cell];
    return pixels;
}

class WdgCaveTextures {
public:
    WdgCaveTextures() { CaveMenuWidgetTexlist = list_.get(); }
    ~WdgCaveTextures() { CaveMenuWidgetTexlist = nullptr; }

private:
    WdgRawTexlist list_{{WdgCavePicture()}, fixture::kSampleCaveMenuSide, 770};
};

// The going-out picture: two 128 x 128 textures of 4 x 4 cells, cell n of
// texture t in WdgOdeColour(t, n).
uint32_t WdgOdeColour(int texture, int n) {
    return 0xFF000000u | uint32_t(30 + 14 * n) << 16 | uint32_t(texture == 0 ? 40 : 200) << 8 | uint32_t(240 - 12 * n);
}

// The picture of texture t: its 4 x 4 cells of 32 texels.
std::vector<uint32_t> WdgOdePicture(int t) {
    std::vector<uint32_t> pixels(128 * 128);
    for (int y = 0; y < 128; ++y)
        for (int x = 0; x < 128; ++x) pixels[size_t(y) * 128 + size_t(x)] = WdgOdeColour(t, (y / 32) * 4 + x / 32);
    return pixels;
}

class WdgOdekakeTextures {
public:
    WdgOdekakeTextures() { OdekakeMenuWidgetTexlist = list_.get(); }
    ~WdgOdekakeTextures() { OdekakeMenuWidgetTexlist = nullptr; }

private:
    WdgRawTexlist list_{{WdgOdePicture(0), WdgOdePicture(1)}, 128, 772};
};

class MenuWidgetsDraw : public screentest::ScreenScene {
protected:
    void SetUp() override {
        ScreenScene::SetUp();
        hooks_.Install();
        textures_ = std::make_unique<WdgCaveTextures>();
        FreeAllTasks();
        CaveMenuController = &controller_;
    }
    void TearDown() override {
        CaveMenuController = nullptr;
        FreeAllTasks();
        SweepDeferredFree(1);
        textures_.reset();
        hooks_.Restore();
        ScreenScene::TearDown();
    }
    void Frames(int n) {
        for (int i = 0; i < n; ++i) {
            busy_ = 0;
            ExecTaskLevel(3);
        }
    }
    std::vector<uint8_t> Draw(void (*display)(Task*), Task* task) {
        ClearFrame();
        display(task);
        return Frame();
    }
    uint32_t At(const std::vector<uint8_t>& frame, int x, int y) const { return Pixel(frame, x, y) | 0xFF000000u; }
    static Task* TaskOf(const MenuWidgetWork* w) {
        Task* head = TaskLevelHeads[3];
        Task* t = head;
        while (t != nullptr) {
            if (reinterpret_cast<const void*>(t->objectWork) == w) return t;
            t = t->next;
            if (t == head) break;
        }
        return nullptr;
    }
    int32_t busy_ = 0, close_ = 0, cursor_ = 0;
    MenuController controller_{&busy_, &close_, &cursor_, nullptr};
    screentest::SolidTexlist tables_{0xFFFFFFFFu, 9};
    std::unique_ptr<WdgCaveTextures> textures_;
    sampletest::ObjectKernelHooks hooks_;
};

uint32_t Cell(int n) { return fixture::kSampleCaveMenuCells[n]; }

// The frame picture: 256 x 256, the default frame set's 3 x 3 cells of 16
// texels at the top left (row r, column c) in WdgFrameColour(r, c), and one
// more 16 x 16 cell at (64, 0) for a window's sprite: its left half
// WdgSpriteLeft, its right half WdgSpriteRight.
uint32_t WdgFrameColour(int row, int column) {
    return 0xFF000000u | uint32_t(60 + 80 * row) << 16 | uint32_t(60 + 80 * column) << 8 | 0xF0u;
}
constexpr uint32_t kWdgSpriteLeft = 0xFFF0F0F0u, kWdgSpriteRight = 0xFF2040F0u;

std::vector<uint32_t> WdgFramePicture() {
    std::vector<uint32_t> pixels(256 * 256, 0u);
    for (int y = 0; y < 48; ++y)
        for (int x = 0; x < 48; ++x) pixels[size_t(y) * 256 + size_t(x)] = WdgFrameColour(y / 16, x / 16);
    for (int y = 0; y < 16; ++y)
        for (int x = 64; x < 80; ++x) pixels[size_t(y) * 256 + size_t(x)] = x < 72 ? kWdgSpriteLeft : kWdgSpriteRight;
    return pixels;
}

class WdgFrameTextures {
public:
    WdgFrameTextures() {
        // The default table and the sprite's row after it.
        for (int i = 0; i < kWindowFramePieces; ++i) frames_[i] = kWindowFrameDefaultFrames[i];
        frames_[kWindowFramePieces] = {16, 16, 0, 0, 64, 0, 80, 16, 0, kFramedSpriteTinted};
        saved_ = WindowFrameDefault;
        WindowFrameDefault.texlist = list_.get();
        WindowFrameDefault.frames = frames_;
        WindowFrameDefault.frameCount = kWindowFramePieces + 1;
    }
    ~WdgFrameTextures() { WindowFrameDefault = saved_; }

private:
    WdgRawTexlist list_{{WdgFramePicture()}, 256, 771};
    VxSpriteFrame frames_[kWindowFramePieces + 1] = {};
    WindowFrameSheet saved_{};
};

TEST_F(MenuWidgetsDraw, TheBackButtonsBarHasItsCapsAroundXAndLightsUnderTheCursor) {
    MenuWidgetWork* w = BackButtonExecutor(320.0f, 400.0f);
    ASSERT_NE(w, nullptr);
    Task* task = TaskOf(w);
    ASSERT_NE(task, nullptr);
    const std::vector<uint8_t> waiting = Draw(BackButtonDisplay, task);
    EXPECT_EQ(At(waiting, 320, 400), 0xFF000000u) << "nothing while it waits";
    cursor_ = 0;
    Frames(80);
    ASSERT_EQ(w->state, kWidgetIdle);
    // Width 112: the left cap (16) ends at 264, the middle spans 264 to 376,
    // the right cap starts at 376; the label (64 wide) is centred on 320.
    struct Case {
        int32_t cursor;
        int left, middle, right;
    };
    for (const Case c : {Case{0, 0, 1, 2}, Case{2, 4, 5, 6}}) {
        SCOPED_TRACE(c.cursor);
        cursor_ = c.cursor;
        Frames(1);
        const std::vector<uint8_t> frame = Draw(BackButtonDisplay, task);
        EXPECT_TRUE(menutest::Near(At(frame, 256, 400), Cell(c.left))) << std::hex << At(frame, 256, 400);
        EXPECT_TRUE(menutest::Near(At(frame, 270, 400), Cell(c.middle))) << std::hex << At(frame, 270, 400);
        EXPECT_TRUE(menutest::Near(At(frame, 384, 400), Cell(c.right))) << std::hex << At(frame, 384, 400);
        EXPECT_TRUE(menutest::Near(At(frame, 320, 400), Cell(7))) << std::hex << At(frame, 320, 400);
        EXPECT_EQ(At(frame, 244, 400), 0xFF000000u);
        EXPECT_EQ(At(frame, 396, 400), 0xFF000000u);
    }
}

TEST_F(MenuWidgetsDraw, AnArrowDrawsItsHeadBodyAndPointToItsSide) {
    struct Case {
        int32_t direction;
        float side;
    };
    for (const Case c : {Case{0, 1.0f}, Case{1, -1.0f}}) {
        SCOPED_TRACE(c.direction);
        FreeAllTasks();
        MenuWidgetWork* w = CaveArrowExecutor(320.0f, 160.0f, c.direction);
        ASSERT_NE(w, nullptr);
        cursor_ = 5;
        Frames(80);
        ASSERT_EQ(w->state, kWidgetIdle);
        const std::vector<uint8_t> frame = Draw(CaveArrowDisplay, TaskOf(w));
        // Head centred on x, 13 body pieces 16 apart, then the point at 14 x 16.
        const auto x = [&](float dx) { return int(320.0f + c.side * dx); };
        EXPECT_TRUE(menutest::Near(At(frame, 320, 160), Cell(8))) << std::hex << At(frame, 320, 160);
        EXPECT_TRUE(menutest::Near(At(frame, x(16), 160), Cell(9))) << std::hex << At(frame, x(16), 160);
        EXPECT_TRUE(menutest::Near(At(frame, x(208), 160), Cell(9)));
        EXPECT_TRUE(menutest::Near(At(frame, x(224), 160), Cell(10))) << std::hex << At(frame, x(224), 160);
        EXPECT_EQ(At(frame, x(-24), 160), 0xFF000000u) << "nothing on the other side";
        EXPECT_EQ(At(frame, x(240), 160), 0xFF000000u);
        cursor_ = c.direction;
        Frames(1);
        const std::vector<uint8_t> lit = Draw(CaveArrowDisplay, TaskOf(w));
        EXPECT_TRUE(menutest::Near(At(lit, 320, 160), Cell(11))) << std::hex << At(lit, 320, 160);
        EXPECT_TRUE(menutest::Near(At(lit, x(16), 160), Cell(12)));
        EXPECT_TRUE(menutest::Near(At(lit, x(224), 160), Cell(13)));
    }
}

TEST_F(MenuWidgetsDraw, AWindowFrameHasSixteenUnitCornersAndStretchedEdgesAroundItsRectangle) {
    WdgFrameTextures frame;
    // (x0, y0) to (x1, y1) of the frame's outer edge for each setting; the
    // corners are 16 units times the scale.
    struct Case {
        const char* name;
        float border, scale;
        int x0, y0, x1, y1, corner;
    };
    const Case cases[] = {
        {"plain", 0.0f, 1.0f, 100, 100, 300, 200, 16},
        {"border 2", 2.0f, 1.0f, 98, 98, 302, 202, 16},
        // About the centre (200, 150): half sizes 100 x 2 and 50 x 2.
        {"scale 2", 0.0f, 2.0f, 0, 50, 400, 250, 32},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        WindowFrameSheet sheet = WindowFrameDefault;
        sheet.scaleX = sheet.scaleY = c.scale;
        ClearFrame();
        SetSpriteColorPacked(0xFFFFFFFFu);
        DrawWindowFrame(100.0f, 100.0f, 200.0f, 100.0f, -1.0f, c.border, &sheet);
        ClearSpriteColor();
        const std::vector<uint8_t> shot = Frame();
        const int k = c.corner / 2, mx = (c.x0 + c.x1) / 2, my = (c.y0 + c.y1) / 2;
        struct Probe {
            int x, y, row, column;
        };
        const Probe probes[] = {
            {c.x0 + k, c.y0 + k, 0, 0}, {c.x1 - k, c.y0 + k, 0, 2}, {c.x0 + k, c.y1 - k, 2, 0},
            {c.x1 - k, c.y1 - k, 2, 2}, {mx, c.y0 + k, 0, 1},       {mx, c.y1 - k, 2, 1},
            {c.x0 + k, my, 1, 0},       {c.x1 - k, my, 1, 2},
        };
        for (const Probe& p : probes)
            EXPECT_TRUE(menutest::Near(At(shot, p.x, p.y), WdgFrameColour(p.row, p.column)))
                << p.x << "," << p.y << std::hex << " " << At(shot, p.x, p.y);
        EXPECT_EQ(At(shot, mx, my), 0xFF000000u) << "no centre piece";
        EXPECT_EQ(At(shot, c.x1 + 2, my), 0xFF000000u);
        EXPECT_EQ(At(shot, mx, c.y0 - 2), 0xFF000000u);
        EXPECT_EQ(At(shot, mx, c.y1 + 2), 0xFF000000u);
    }
}

TEST_F(MenuWidgetsDraw, AFramedWindowDrawsItsFrameInItsColourAndItsSpriteAtTheCornersMirrored) {
    WdgFrameTextures frame;
    FramedWindowRecord record{};
    record.x = 100.0f;
    record.y = 100.0f;
    record.depth = -1.0f;
    record.frameColour = 0xFF808080u;  // half grey: every channel halved
    record.width = 200.0f;
    record.height = 100.0f;
    record.spriteRow = kWindowFramePieces;
    record.spriteColour = 0xFFFFFFFFu;
    record.spriteScale = 1.0f;
    Task task{};
    task.userWork = reinterpret_cast<TaskUserWork*>(&record);
    struct Case {
        const char* name;
        uint32_t flags;
    };
    const float corners[4][2] = {{120.0f, 120.0f}, {260.0f, 120.0f}, {120.0f, 160.0f}, {260.0f, 160.0f}};
    std::memcpy(record.corners, corners, sizeof corners);
    for (const Case c : {Case{"frame only", 0}, Case{"single sprite", kFramedWindowHasSprite},
                         Case{"tiled", kFramedWindowHasSprite | kFramedWindowTiled}}) {
        SCOPED_TRACE(c.name);
        record.flags = c.flags;
        ClearFrame();
        FramedWindowDisplay(&task);
        const std::vector<uint8_t> shot = Frame();
        EXPECT_TRUE(menutest::Near(At(shot, 200, 108), menutest::Tinted(WdgFrameColour(0, 1), 0xFF808080u)))
            << std::hex << At(shot, 200, 108);
        EXPECT_TRUE(menutest::Near(At(shot, 108, 150), menutest::Tinted(WdgFrameColour(1, 0), 0xFF808080u)));
        if (c.flags == 0) {
            EXPECT_TRUE(menutest::Near(At(shot, 104, 104), menutest::Tinted(WdgFrameColour(0, 0), 0xFF808080u)));
        } else if ((c.flags & kFramedWindowTiled) != 0) {
            // Four unmirrored copies with their top-left corners at the stored places.
            for (const auto& at : corners) {
                const int x = int(at[0]), y = int(at[1]);
                EXPECT_TRUE(menutest::Near(At(shot, x + 3, y + 4), kWdgSpriteLeft)) << x << "," << y;
                EXPECT_TRUE(menutest::Near(At(shot, x + 12, y + 4), kWdgSpriteRight)) << x << "," << y;
            }
            EXPECT_TRUE(menutest::Near(At(shot, 104, 104), menutest::Tinted(WdgFrameColour(0, 0), 0xFF808080u)));
        } else {
            // The sprite's 16 x 16 over each corner: as drawn at the top left,
            // mirrored across at the right (its right half outermost).
            EXPECT_TRUE(menutest::Near(At(shot, 103, 104), kWdgSpriteLeft)) << std::hex << At(shot, 103, 104);
            EXPECT_TRUE(menutest::Near(At(shot, 112, 104), kWdgSpriteRight)) << std::hex << At(shot, 112, 104);
            EXPECT_TRUE(menutest::Near(At(shot, 296, 104), kWdgSpriteLeft)) << std::hex << At(shot, 296, 104);
            EXPECT_TRUE(menutest::Near(At(shot, 288, 104), kWdgSpriteRight)) << std::hex << At(shot, 288, 104);
            EXPECT_TRUE(menutest::Near(At(shot, 103, 196), kWdgSpriteLeft));
            EXPECT_TRUE(menutest::Near(At(shot, 296, 196), kWdgSpriteLeft));
        }
        for (float c2 : VxColorOverride) EXPECT_EQ(c2, 0.0f) << "the colour is cleared afterwards";
    }
}

TEST_F(MenuWidgetsDraw, AMenuBarShowsItsLookByAvailabilityCursorAndChoiceWithItsPictureAndMark) {
    WdgOdekakeTextures textures;
    int32_t busy = 0, close = 0, cursor = 5, subState = 0;
    MenuController controller{&busy, &close, &cursor, &subState};
    OdekakeMenuController = &controller;
    // Width 184 about x 320: left cap 212-228, middle 228-412, right cap
    // 412-428; the picture from x - 44 = 276 to 372 (96 wide, 5 higher), the
    // mark (24 x 24) centred on x - 72 = 248.
    struct Case {
        const char* name;
        int32_t available, cursor, subState;
        int barCells, picture, mark;
    };
    const Case cases[] = {
        {"available", 1, 5, 0, 0, 0, 4},
        {"unavailable", 0, 5, 0, 3, 1, 5},
        {"lit", 1, 0, 0, 6, 0, 4},
        {"chosen", 1, 0, 4, 9, 0, 4},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        FreeAllTasks();
        const int32_t available = c.available;
        cursor = 5;
        subState = 0;
        MenuWidgetWork* w = MainMenuBarExecutor(0, 320.0f, 0, 209.0f, &available);
        ASSERT_NE(w, nullptr);
        for (int i = 0; i < 60; ++i) ExecTaskLevel(3);
        ASSERT_EQ(w->state, kWidgetIdle);
        cursor = c.cursor;
        subState = c.subState;
        ExecTaskLevel(3);
        const std::vector<uint8_t> shot = Draw(MainMenuBarDisplay, TaskOf(w));
        EXPECT_TRUE(menutest::Near(At(shot, 220, 209), WdgOdeColour(0, c.barCells))) << std::hex << At(shot, 220, 209);
        EXPECT_TRUE(menutest::Near(At(shot, 395, 209), WdgOdeColour(0, c.barCells + 1)))
            << std::hex << At(shot, 395, 209);
        EXPECT_TRUE(menutest::Near(At(shot, 420, 209), WdgOdeColour(0, c.barCells + 2)))
            << std::hex << At(shot, 420, 209);
        EXPECT_TRUE(menutest::Near(At(shot, 320, 204), WdgOdeColour(1, c.picture))) << std::hex << At(shot, 320, 204);
        EXPECT_TRUE(menutest::Near(At(shot, 248, 209), WdgOdeColour(1, c.mark))) << std::hex << At(shot, 248, 209);
        EXPECT_EQ(At(shot, 206, 209), 0xFF000000u);
    }
    FreeAllTasks();
    OdekakeMenuController = nullptr;
}

}  // namespace
