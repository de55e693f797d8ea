// The block platforms drawn off-screen over the sample tree's data: the
// socket glow adds its intensity to what lies behind it (full at the hold,
// 0.3 early in the rise), a gap below 0.001 draws no glow at a frame where
// the glow would otherwise be at full, and without the first socket only the
// second socket's frame shows. Each picture is compared with the same scene
// drawn without the glow model, or with both sockets.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <list>
#include <vector>

#include "src/land/c_colli.h"
#include "src/land/land.h"
#include "src/land/landcoll.h"
#include "src/kernel/main_gc.h"
#include "src/player/player.h"
#include "src/kernel/memory.h"
#include "src/object/set.h"
#include "src/stg34/o_block.h"
#include "src/stg34/o_step.h"
#include "src/kernel/task.h"
#include "src/kernel/world_freeze.h"
#include "tests/support/sample_scene.h"

namespace {

constexpr VxVector kHome = {0.0f, 100.0f, 0.0f};

class PlatformDrawTest : public sampletest::SampleTreeScene {
protected:
    void SetUp() override {
        SampleTreeScene::SetUp();
        savedFrame_ = GlobalFrameCounter;
        WorldFreeze = 0;
    }
    void TearDown() override {
        BlockLookOverride = nullptr;
        StepLookOverride = nullptr;
        FreeAllTasks();
        SweepDeferredFree(1);
        GlobalFrameCounter = savedFrame_;
        SampleTreeScene::TearDown();
    }
    // A "BLOCK" loaded and run once at clock `frame`.
    Task* Block(int32_t angleZ, float gap, uint32_t frame) {
        GlobalFrameCounter = frame;
        Task* t = CreateTaskWithWorks(kTaskWorkObject | kTaskWorkAux | kTaskWorkUser, 2, &ObjectBlock, "BLOCK");
        if (t == nullptr) return nullptr;
        SetObjectSlot& slot = slots_.emplace_back();
        slot.flags = kSetSlotKeepLoaded | kSetSlotLoaded | kSetSlotActive;
        slot.task = t;
        t->setEntry = &slot;
        t->objectWork->pos = kHome;
        t->objectWork->ang = {(30 << 8) | 15, 0, angleZ};  // C 120, N 180, travel along +x
        t->objectWork->scale = {0.0f, 0.0f, gap};          // k 1
        ObjectBlock(t);
        if (t->exec != &ObjectBlockExec) return nullptr;
        t->exec(t);
        return t;
    }
    std::vector<uint8_t> Shoot(Task* t, const VxVector& eye, const VxVector& look) {
        PlaceTestCamera(eye, look);
        ClearFrame();
        t->display(t);
        return Frame();
    }
    // The same picture drawn without the glow model.
    std::vector<uint8_t> ShootWithoutGlow(Task* t, const VxVector& eye, const VxVector& look) {
        BlockLook look2 = BlockLookNow();
        look2.glow = nullptr;
        BlockLookOverride = &look2;
        std::vector<uint8_t> f = Shoot(t, eye, look);
        BlockLookOverride = nullptr;
        return f;
    }
    static int Channel(uint32_t c, int shift) { return int(c >> shift & 0xFF); }
    // Non-black pixels inside the projection of a world box.
    int LitPixelsIn(const std::vector<uint8_t>& frame, const VxVector& eye, const VxVector& look, VxVector lo,
                    VxVector hi) {
        int x0, y0, x1, y1;
        ProjectWorldPoint(eye, look, lo, &x0, &y0);
        ProjectWorldPoint(eye, look, hi, &x1, &y1);
        int n = 0;
        for (int y = std::max(0, std::min(y0, y1)); y <= std::min(479, std::max(y0, y1)); ++y)
            for (int x = std::max(0, std::min(x0, x1)); x <= std::min(639, std::max(x0, x1)); ++x)
                if ((Pixel(frame, x, y) & 0xFFFFFFu) != 0) ++n;
        return n;
    }
    uint32_t savedFrame_ = 0;
    std::list<SetObjectSlot> slots_;
};

// Gap 100: glow cycle trunc(120 / 100 x 30) = 36 frames, window 3, hold 1:
// from frame 144 (a multiple of 36) the first glow's intensity runs 0, 0.3,
// 0.6, 1 (the hold), 0.9, 0.6, 0.3, 0 over eight frames. The block rests in
// the first socket then (144 to 151 mod 180 lie past the 120-frame
// crossing). The camera stands at the home point looking into the first
// socket along +x: the glow square (half 22) lies in the opening, 50.5 ahead,
// in front of the socket frame (half 17); its rim shows against the black.
TEST_F(PlatformDrawTest, TheSocketGlowRisesHoldsAndFallsInPixels) {
    ASSERT_NE(BlockLookNow().glow, nullptr) << "the sample tree holds the glow model";
    const VxVector look = {150.0f, 0.0f, 0.0f};
    int rim[8] = {}, centreRed[8] = {}, bareRed[8] = {};
    for (uint32_t q = 0; q < 8; ++q) {
        SCOPED_TRACE(q);
        Task* t = Block(0, 100.0f, 144 + q);
        ASSERT_NE(t, nullptr);
        const std::vector<uint8_t> with = Shoot(t, kHome, look);
        const std::vector<uint8_t> without = ShootWithoutGlow(t, kHome, look);
        int px, py, cx, cy;
        ProjectWorldPoint(kHome, look, {kHome.x + 50.5f, kHome.y + 19.5f, kHome.z}, &px, &py);
        ProjectWorldPoint(kHome, look, {kHome.x + 50.5f, kHome.y, kHome.z}, &cx, &cy);
        EXPECT_EQ(Pixel(without, px, py) & 0xFFFFFFu, 0u) << "nothing behind the rim";
        rim[q] = Channel(Pixel(with, px, py), 16);
        // Grey: all three channels alike.
        EXPECT_EQ(Channel(Pixel(with, px, py), 8), rim[q]);
        EXPECT_EQ(Channel(Pixel(with, px, py), 0), rim[q]);
        centreRed[q] = Channel(Pixel(with, cx, cy), 16);
        bareRed[q] = Channel(Pixel(without, cx, cy), 16);
        ASSERT_GT(bareRed[q], 0) << "the socket lies behind the glow";
        FreeTask(t);
        SweepDeferredFree(1);
    }
    // Intensity 0 adds nothing; equal intensities rising and falling draw
    // alike; more intensity is never darker; the hold is full white.
    EXPECT_EQ(rim[0], 0);
    EXPECT_EQ(rim[7], 0);
    EXPECT_GT(rim[1], 20);
    EXPECT_NEAR(rim[1], rim[6], 2);
    EXPECT_NEAR(rim[2], rim[5], 2);
    EXPECT_GT(rim[2], rim[1]);
    EXPECT_GE(rim[4], rim[2]);
    EXPECT_GE(rim[3], rim[4]);
    EXPECT_GE(rim[3], 250);
    // Added over the socket frame: the glow brightens what lies behind it.
    EXPECT_EQ(centreRed[0], bareRed[0]);
    EXPECT_GE(centreRed[3], 250);
    EXPECT_GT(centreRed[1], bareRed[1]);
}

// Gap 0.0005 would give a glow cycle of 7,200,000 frames, window 720,000 and
// hold 216,000: at frame 720,001 the glow would be at full. Below 0.001 no
// glow is drawn: the picture equals the one without the glow model. The
// second socket is left out so that the camera sees the first from outside
// the gap.
TEST_F(PlatformDrawTest, AGapBelowOneThousandthDrawsNoGlow) {
    const VxVector eye = {kHome.x - 150.0f, kHome.y, kHome.z};
    const VxVector look = {150.0f, 0.0f, 0.0f};
    struct Case {
        float gap;
        uint32_t frame;
        bool glows;
    };
    // The control: gap 2 gives cycle trunc(120 / 2 x 30) = 1800, window 180,
    // hold 54: frame 181 is in the hold.
    for (const Case c : {Case{2.0f, 181, true}, Case{0.0005f, 720001, false}, Case{0.0f, 720001, false},
                         Case{-0.0005f, 720001, false}}) {
        SCOPED_TRACE(c.gap);
        Task* t = Block(kBlockNoSecondSocket, c.gap, c.frame);
        ASSERT_NE(t, nullptr);
        const std::vector<uint8_t> with = Shoot(t, eye, look);
        const std::vector<uint8_t> without = ShootWithoutGlow(t, eye, look);
        int differ = 0;
        for (size_t i = 0; i + 3 < with.size(); i += 4)
            differ += std::abs(int(with[i]) - int(without[i])) + std::abs(int(with[i + 1]) - int(without[i + 1])) +
                          std::abs(int(with[i + 2]) - int(without[i + 2])) >
                      24;
        if (c.glows) EXPECT_GT(differ, 300);
        else EXPECT_EQ(differ, 0);
        FreeTask(t);
        SweepDeferredFree(1);
    }
}

// Seen from the side (along -z): the first socket's frame spans x 59 to 93
// beyond the home point, the second's -93 to -59. At frame 60 the block is
// at the home point, between them.
TEST_F(PlatformDrawTest, WithoutTheFirstSocketOnlyTheSecondIsDrawn) {
    const VxVector eye = {kHome.x, kHome.y, kHome.z + 400.0f};
    const VxVector look = {0.0f, 0.0f, -400.0f};
    const VxVector lo0 = {62.0f, kHome.y - 14.0f, 0.0f}, hi0 = {90.0f, kHome.y + 14.0f, 0.0f};
    const VxVector lo1 = {-90.0f, kHome.y - 14.0f, 0.0f}, hi1 = {-62.0f, kHome.y + 14.0f, 0.0f};
    Task* both = Block(0, 100.0f, 60);
    ASSERT_NE(both, nullptr);
    const std::vector<uint8_t> f2 = Shoot(both, eye, look);
    EXPECT_GT(LitPixelsIn(f2, eye, look, lo0, hi0), 300);
    EXPECT_GT(LitPixelsIn(f2, eye, look, lo1, hi1), 300);
    FreeTask(both);
    SweepDeferredFree(1);
    Task* one = Block(kBlockNoFirstSocket, 100.0f, 60);
    ASSERT_NE(one, nullptr);
    const std::vector<uint8_t> f1 = Shoot(one, eye, look);
    EXPECT_EQ(LitPixelsIn(f1, eye, look, lo0, hi0), 0);
    EXPECT_GT(LitPixelsIn(f1, eye, look, lo1, hi1), 300);
}

// A "STEP" standing still (mode 0) at (0, 100, 0): trunc |start| = 100, so
// its bob 3 sin((100 + T) x 512) is +3 at T = 60 and -3 at T = 124. Seen
// from below and in front, the slab's front top edge (z 20, y = 100 + bob +
// 3) is the highest lit point of the middle column. The sample model and the
// plain box drawn without a model have the same size.
TEST_F(PlatformDrawTest, TheStepIsDrawnWithItsBob) {
    const VxVector eye = {0.0f, 60.0f, 150.0f};
    const VxVector look = {0.0f, 0.0f, -150.0f};
    StepLook missing = StepLookNow();
    ASSERT_NE(missing.model[0], nullptr) << "the sample tree holds the step model";
    missing.model[0] = nullptr;
    const StepLook* const overrides[2] = {nullptr, &missing};
    for (const StepLook* lookOverride : overrides) {
        SCOPED_TRACE(lookOverride == nullptr ? "sample model" : "plain box");
        StepLookOverride = lookOverride;
        for (const uint32_t frame : {60u, 124u}) {
            SCOPED_TRACE(frame);
            const float bob = frame == 60 ? 3.0f : -3.0f;
            GlobalFrameCounter = frame;
            Task* t = CreateTaskWithWorks(kTaskWorkObject | kTaskWorkAux, 2, &ObjectStep, "STEP");
            ASSERT_NE(t, nullptr);
            SetObjectSlot& slot = slots_.emplace_back();
            slot.flags = kSetSlotKeepLoaded | kSetSlotLoaded | kSetSlotActive;
            t->setEntry = &slot;
            t->objectWork->pos = {0.0f, 100.0f, 0.0f};
            ObjectStep(t);
            ASSERT_EQ(t->exec, &ObjectStepExec);
            t->exec(t);
            PlaceTestCamera(eye, look);
            ClearFrame();
            t->display(t);
            const std::vector<uint8_t> f = Frame();
            int ex, ey;
            ProjectWorldPoint(eye, look, {0.0f, 100.0f + bob + 3.0f, 20.0f}, &ex, &ey);
            int top = -1;
            for (int y = 0; y < 480 && top < 0; ++y)
                if ((Pixel(f, 320, y) & 0xFFFFFFu) != 0) top = y;
            EXPECT_NEAR(top, ey, 2);
            FreeTask(t);
            SweepDeferredFree(1);
        }
    }
    StepLookOverride = nullptr;
}

// The floor marker (angle z low four bits mod 3 = 1) lies on the floor below
// the home point: here a "STEP" standing still at (0, 60, 0) under a block
// whose home is (0, 100, 0). The step's collision (the sample tree's slab,
// 3 above its node) is active while a player stands near it; its node rides
// its bob. Marker options 4 (4 mod 3 = 1) draw the yellow marker there; 2
// draws none.
TEST_F(PlatformDrawTest, TheFloorMarkerLiesOnTheFloorBelowTheHome) {
    GlobalFrameCounter = 4;
    Task* player = CreateTaskWithWorks(kTaskWorkObject, 1, &EmptyFunction, "player");
    static const CollisionShape body = {0, kShapeSphere, 0x70, 0, 0, {0, 0, 0}, 5, 0, 0, 0, 0, 0};
    CollisionInit(player, &body, 1, 0);
    player->objectWork->pos = {30.0f, 70.0f, 0.0f};
    PlayerObjectWorks[0] = player->objectWork;
    Task* step = CreateTaskWithWorks(kTaskWorkObject | kTaskWorkAux, 2, &ObjectStep, "STEP");
    SetObjectSlot& slot = slots_.emplace_back();
    slot.flags = kSetSlotKeepLoaded | kSetSlotLoaded | kSetSlotActive;
    step->setEntry = &slot;
    step->objectWork->pos = {0.0f, 60.0f, 0.0f};
    ObjectStep(step);
    ASSERT_EQ(step->exec, &ObjectStepExec);
    step->exec(step);  // marks the player near: the collision becomes active
    LandUpdateActiveLists();
    UpdateLandPolygonCache();
    // trunc |start| = 60: bob 3 sin((60 + 4) x 512 units) = 3 sin(180 degrees) = 0.
    const float floor = 60.0f + 3.0f;
    const VxVector eye = {0.0f, 80.0f, 120.0f};
    const VxVector look = {0.0f, -60.0f, -120.0f};
    int mx, my;
    ProjectWorldPoint(eye, look, {0.0f, floor, 0.0f}, &mx, &my);
    for (const int32_t options : {4, 2}) {
        SCOPED_TRACE(options);
        Task* t = Block(options, 100.0f, 4);
        ASSERT_NE(t, nullptr);
        const std::vector<uint8_t> f = Shoot(t, eye, look);
        int yellow = 0;
        for (int dy = -2; dy <= 2; ++dy)
            for (int dx = -2; dx <= 2; ++dx) {
                const uint32_t c = Pixel(f, mx + dx, my + dy);
                yellow += Channel(c, 16) > Channel(c, 0) + 60 && Channel(c, 8) > Channel(c, 0) + 60;
            }
        if (options == 4) {
            EXPECT_EQ(yellow, 25);
            EXPECT_NEAR(BlockFloorHeight(t), floor, 1e-3);
        } else {
            EXPECT_EQ(yellow, 0);
        }
        FreeTask(t);
        SweepDeferredFree(1);
    }
    PlayerObjectWorks[0] = nullptr;
}

}  // namespace
