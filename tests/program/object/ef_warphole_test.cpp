// The warp hole: seeding (lengths and countdowns), the field shrinking by
// 0.96 a frame until a point's countdown re-seeds it, creation against the
// range check and short memory, the owner's slot, and the points on screen.
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "platform/crt.h"
#include "port/vx_texlist.h"
#include "src/kernel/memory.h"
#include "src/object/ef_particles.h"
#include "src/object/ef_warphole.h"
#include "src/player/player.h"
#include "src/kernel/task.h"
#include "src/kernel/texture.h"
#include "tests/support/effect_scene.h"

namespace {

float Length(const VxVector& v) { return std::sqrt(v.x * v.x + v.y * v.y + v.z * v.z); }

// The frames from length L to 0.07 R at 0.96 a frame, truncated, 1..65000.
int ExpectedCountdown(float radius, float length) {
    double f = std::log(0.07 * radius / length) / std::log(0.96);
    if (f < 1.0) f = 1.0;
    if (f > 65000.0) f = 65000.0;
    return static_cast<int>(f);
}

// Player 0 set aside for a viewer at the origin, which keeps holes near it.
class ViewerAtOrigin {
public:
    void Take() {
        saved_ = PlayerObjectWorks[0];
        work = ObjectWork{};
        PlayerObjectWorks[0] = &work;
    }
    void Restore() { PlayerObjectWorks[0] = saved_; }

    ObjectWork work{};

private:
    ObjectWork* saved_ = nullptr;
};

class WarpHoleTest : public effecttest::EffectTaskTest {
protected:
    void SetUp() override {
        EffectTaskTest::SetUp();
        viewer_.Take();
        crt::srand(97);
    }
    void TearDown() override {
        FreeEveryTask();
        viewer_.Restore();
        ExpectBlocksReturned();
    }
    ViewerAtOrigin viewer_;
};

TEST_F(WarpHoleTest, SeedingSetsLengthsAndCountdownsByItsFlags) {
    struct Case {
        int32_t flags;
        float low, high;  // of L / R
    };
    const float r = 50.0f;
    for (const Case& c : {Case{0, 0.87f, 1.07f}, Case{2, 0.07f, 1.07f}}) {
        SCOPED_TRACE(c.flags);
        for (int i = 0; i < 200; ++i) {
            VxVector p{};
            uint16_t n = 0;
            SeedWarpHolePoint(&p, &n, r, c.flags);
            const float l = Length(p);
            EXPECT_GE(l, c.low * r - 1e-3f);
            EXPECT_LT(l, c.high * r + 1e-3f);
            EXPECT_NEAR(n, ExpectedCountdown(r, l), 1);
        }
    }
    // Bit 0: the point starts at the inner end, its countdown still the full way.
    bool farCountdown = false;
    for (int i = 0; i < 50; ++i) {
        VxVector p{};
        uint16_t n = 0;
        SeedWarpHolePoint(&p, &n, r, 1);
        EXPECT_NEAR(Length(p), 0.07f * r, 1e-3f);
        EXPECT_GE(n, 56);  // from 0.87 R at least: log(0.07 / 0.94) / log(0.96)
        farCountdown = farCountdown || n >= 64;
    }
    EXPECT_TRUE(farCountdown);
    // From length R (the longest flags-0 seed is 1.07 R) the way takes 65 frames.
    EXPECT_EQ(ExpectedCountdown(1.0f, 1.0f), 65);
    // A zero radius neither divides by zero nor leaves a zero countdown.
    VxVector p{};
    uint16_t n = 0;
    SeedWarpHolePoint(&p, &n, 0.0f, 0);
    EXPECT_EQ(n, 1);
    EXPECT_EQ(Length(p), 0.0f);
}

TEST_F(WarpHoleTest, InModeZeroPointsShrinkByPoint96UntilTheirCountdownReseedsThem) {
    Task* owner = nullptr;
    const VxVector centre{0.0f, 0.0f, 0.0f};
    Task* hole = CreateWarpHole(0, &centre, 40.0f, 2.0f, &owner);
    ASSERT_NE(hole, nullptr);
    EXPECT_EQ(owner, hole);
    WarpHoleRecord* r = WarpHoleOf(hole);
    ASSERT_NE(r, nullptr);
    EXPECT_EQ(r->count, 254);
    EXPECT_EQ(hole->objectWork->action, 0);
    // Follow the point with the longest countdown.
    int k = 0;
    for (int i = 1; i < kWarpHolePoints; ++i)
        if (r->countdowns[i] > r->countdowns[k]) k = i;
    const float l0 = Length(r->points[k]);
    const int c = r->countdowns[k];
    ASSERT_GT(c, 2);
    ExecTaskLevel(3);
    EXPECT_NEAR(Length(r->points[k]), l0 * 0.96f, 1e-3f);
    EXPECT_EQ(r->countdowns[k], c - 1);
    for (int f = 1; f < c; ++f) ExecTaskLevel(3);
    // After c frames: at the inner radius (within one step), countdown 0.
    const float l = Length(r->points[k]);
    EXPECT_EQ(r->countdowns[k], 0);
    EXPECT_GE(l, 0.07f * 40.0f - 1e-2f);
    EXPECT_LT(l, 0.07f * 40.0f / 0.96f + 1e-2f);
    ExecTaskLevel(3);  // re-seeded out at full length
    EXPECT_GE(Length(r->points[k]), 0.87f * 40.0f - 1e-2f);
    EXPECT_GE(r->countdowns[k], 1);
}

TEST_F(WarpHoleTest, InModeOnePointsGrowOutward) {
    const VxVector centre{0.0f, 0.0f, 0.0f};
    Task* hole = CreateWarpHole(0x101, &centre, 40.0f, 2.0f, nullptr);  // the low byte decides
    ASSERT_NE(hole, nullptr);
    EXPECT_EQ(hole->objectWork->action, 1);
    WarpHoleRecord* r = WarpHoleOf(hole);
    ASSERT_NE(r, nullptr);
    for (int i = 0; i < kWarpHolePoints; ++i) EXPECT_NEAR(Length(r->points[i]), 2.8f, 1e-3f);
    int k = 0;
    for (int i = 1; i < kWarpHolePoints; ++i)
        if (r->countdowns[i] > r->countdowns[k]) k = i;
    ExecTaskLevel(3);
    EXPECT_NEAR(Length(r->points[k]), 2.8f * 1.0416667f, 1e-3f);
    Task* none = CreateWarpHole(0x100, &centre, 40.0f, 2.0f, nullptr);
    ASSERT_NE(none, nullptr);
    EXPECT_EQ(none->objectWork->action, 0);
}

TEST_F(WarpHoleTest, AHoleOutOfRangeOrWithoutMemoryIsNullAndLeavesNothing) {
    Task* owner = nullptr;
    const VxVector far{500.0f, 0.0f, 0.0f};  // beyond sqrt(168100) = 410 of the viewer
    EXPECT_EQ(CreateWarpHole(0, &far, 10.0f, 1.0f, &owner), nullptr);
    EXPECT_EQ(owner, nullptr);
    ExecTaskLevel(3);
    EXPECT_EQ(TaskLevelHeads[3], nullptr);
    SweepDeferredFree(1);
    EXPECT_EQ(GameBlocksHeld(), held_);
    const VxVector near{400.0f, 0.0f, 0.0f};
    int allowed = 0;
    for (; allowed < 12; ++allowed) {
        SCOPED_TRACE(allowed);
        SetAllocationFailureAfter(allowed);
        Task* hole = CreateWarpHole(0, &near, 10.0f, 1.0f, &owner);
        SetAllocationFailureAfter(-1);
        if (hole != nullptr) break;
        EXPECT_EQ(owner, nullptr);
        EXPECT_EQ(TaskLevelHeads[3], nullptr);
        SweepDeferredFree(1);
        EXPECT_EQ(GameBlocksHeld(), held_);
    }
    EXPECT_GT(allowed, 3);
    EXPECT_LT(allowed, 12);
    EXPECT_NE(owner, nullptr);
    // The viewer walks away: the hole ends and clears its owner's slot.
    viewer_.work.pos = {-500.0f, 0.0f, 0.0f};
    ExecTaskLevel(3);
    ExecTaskLevel(3);
    EXPECT_EQ(owner, nullptr);
    EXPECT_EQ(TaskLevelHeads[3], nullptr);
}

TEST_F(WarpHoleTest, FreeingClearsTheOwnersSlotOnlyWhileItHoldsThisHole) {
    Task* owner = nullptr;
    const VxVector centre{0.0f, 0.0f, 0.0f};
    Task* hole = CreateWarpHole(0, &centre, 10.0f, 1.0f, &owner);
    ASSERT_NE(hole, nullptr);
    Task* other = CreateTask(3, EmptyFunction, "Other");
    ASSERT_NE(other, nullptr);
    owner = other;  // the owner moved on to something else
    FreeTask(hole);
    EXPECT_EQ(owner, other);
    Task* again = CreateWarpHole(0, &centre, 10.0f, 1.0f, &owner);
    ASSERT_NE(again, nullptr);
    EXPECT_EQ(owner, again);
    FreeTask(again);
    EXPECT_EQ(owner, nullptr);
}

// ---- On screen ----

class WarpHoleDrawTest : public effecttest::EffectDrawScene {
protected:
    void SetUp() override {
        EffectDrawScene::SetUp();
        if (HasFatalFailure()) return;
        viewer_.Take();
        crt::srand(11);
        LoadEffectPack("holetex", {{"sikake_37_32", 0xFF00FFFFu}}, 95000);
    }
    void TearDown() override {
        EffectDrawScene::TearDown();
        viewer_.Restore();
    }
    ViewerAtOrigin viewer_;
};

TEST_F(WarpHoleDrawTest, ThePointsShowWithinTheRadiusAndNothingBeyond) {
    const VxVector centre{0.0f, 0.0f, 0.0f};
    Task* hole = CreateWarpHole(0, &centre, 1.0f, 0.2f, nullptr);
    ASSERT_NE(hole, nullptr);
    ClearFrame();
    DrawWarpHole(hole);
    const auto frame = Frame();
    int cx, cy, ex, ey;
    Project(0.0f, 0.0f, &cx, &cy);
    // Points lie within 1.07 of the centre, their quads reach 0.1 x sqrt(2) more.
    Project(1.25f, 0.0f, &ex, &ey);
    const int reach = ex - cx;
    int inside = 0, outside = 0;
    for (int y = 0; y < 480; ++y)
        for (int x = 0; x < 640; ++x) {
            const uint32_t p = Pixel(frame, x, y);
            if (((p >> 8) & 0xFF) < 60) continue;
            const int dx = x - cx, dy = y - cy;
            if (dx * dx + dy * dy <= reach * reach) ++inside;
            else ++outside;
        }
    EXPECT_GT(inside, 500);
    EXPECT_EQ(outside, 0);
}

}  // namespace
