// The time switch drawn over the sample tree's models, off-screen: the ball
// lights up on a tick and dims between ticks; the base shows only while
// player 0 is within 400 of the switch.
#include <gtest/gtest.h>

#include <cstdlib>
#include <vector>

#include "src/kernel/main_gc.h"
#include "src/kernel/memory.h"
#include "src/player/player.h"
#include "src/object/set.h"
#include "src/stg34/last_kit_objects.h"
#include "src/stg34/o_time_switch.h"
#include "src/kernel/task.h"
#include "src/kernel/world_freeze.h"
#include "src/sound/sound.h"
#include "tests/support/model_scene.h"
#include "tests/support/sample_scene.h"
#include "tools/fixture/sample_stage34_time.h"

namespace {

class TimeSwitchDrawTest : public sampletest::SampleTreeScene {
protected:
    void SetUp() override {
        SampleTreeScene::SetUp();
        savedFrame_ = GlobalFrameCounter;
        savedPlayer_ = PlayerObjectWorks[0];
        GlobalFrameCounter = 0;                // the ball at its full size
        player_.pos = {0.0f, 0.0f, -1700.0f};  // 300 from the switch
        PlayerObjectWorks[0] = &player_;
    }
    void TearDown() override {
        FreeAllTasks();
        SweepDeferredFree(1);
        PlayerObjectWorks[0] = savedPlayer_;
        GlobalFrameCounter = savedFrame_;
        WorldFreeze = 0;
        SampleTreeScene::TearDown();
    }
    Task* PlaceSwitch() {
        Task* t = CreateTaskWithWorks(kTaskWorkObject, 2, &ObjectTimeSwitch, "CC SWITCH");
        t->objectWork->pos = kAt;
        t->objectWork->scale = {1.0f, 1.0f, 600.0f};
        slot_.flags = kSetSlotKeepLoaded | kSetSlotLoaded | kSetSlotActive;
        slot_.task = t;
        slot_.unloadRangeSquared = 640000.0f;
        t->setEntry = &slot_;
        ExecTaskLevel(2);  // the load
        return t;
    }
    uint32_t At(const std::vector<uint8_t>& frame, const VxVector& p) {
        int px = 0, py = 0;
        ProjectWorldPoint(kEye, kLook, p, &px, &py);
        return Pixel(frame, px, py);
    }
    static int Channel(uint32_t c, int shift) { return int(c >> shift & 0xFF); }
    static bool Lit(uint32_t c) { return Channel(c, 16) > 170 && Channel(c, 8) > 170 && Channel(c, 0) > 150; }
    static bool Dim(uint32_t c) {
        return Channel(c, 16) < 110 && Channel(c, 8) < 110 && Channel(c, 0) > Channel(c, 16) && Channel(c, 0) > 20;
    }
    static bool BaseGrey(uint32_t c) {
        const int r = Channel(c, 16), g = Channel(c, 8), b = Channel(c, 0);
        return r > 70 && r < 200 && std::abs(r - g) < 25 && b >= r - 10 && b < 220;
    }

    static constexpr VxVector kAt = {0.0f, 0.0f, -2000.0f};
    static constexpr VxVector kEye = {0.0f, 6.0f, -1960.0f};
    static constexpr VxVector kLook = {0.0f, 0.0f, -1.0f};
    // The ball's upper half (clear of the rings at its middle) and the
    // base's front edge, facing the camera.
    static constexpr VxVector kBallPoint = {0.0f, kTimeSwitchStickTop + 0.8f, -2000.0f};
    static constexpr VxVector kBasePoint = {2.5f, 0.5f, -2000.0f + fixture::kStage34TimeBaseHalf};
    ObjectWork player_{};
    ObjectWork* savedPlayer_ = nullptr;
    SetObjectSlot slot_{};
    uint32_t savedFrame_ = 0;
};

TEST_F(TimeSwitchDrawTest, BallLightsOnATickAndDimsBetween) {
    Task* sw = PlaceSwitch();
    ASSERT_NE(sw, nullptr);
    // Idle: the flash has decayed to its floor.
    for (int i = 0; i < 12; ++i) ExecTaskLevel(2);
    std::vector<uint8_t> idle = ShootFromTestCamera(kEye, kLook);
    const uint32_t dim = At(idle, kBallPoint);
    EXPECT_TRUE(Dim(dim)) << std::hex << dim;
    // A hit: the count starts with a tick and the ball flashes.
    sw->child->objectWork->flags |= 0x4;
    ExecTaskLevel(2);
    std::vector<uint8_t> tick = ShootFromTestCamera(kEye, kLook);
    const uint32_t lit = At(tick, kBallPoint);
    EXPECT_TRUE(Lit(lit)) << std::hex << lit;
    sampletest::DumpPicturesWhenAsked("KORVALE_TIME_SWITCH_PICTURES", {&idle, &tick});
}

TEST_F(TimeSwitchDrawTest, BaseShowsOnlyWithPlayerZeroNear) {
    ASSERT_NE(PlaceSwitch(), nullptr);
    ExecTaskLevel(2);
    const std::vector<uint8_t> near = ShootFromTestCamera(kEye, kLook);
    const uint32_t shown = At(near, kBasePoint);
    EXPECT_TRUE(BaseGrey(shown)) << std::hex << shown;
    player_.pos = {0.0f, 0.0f, -2000.0f + 401.0f};
    const std::vector<uint8_t> far = ShootFromTestCamera(kEye, kLook);
    const uint32_t hidden = At(far, kBasePoint);
    EXPECT_NE(hidden, shown);
    EXPECT_FALSE(BaseGrey(hidden)) << std::hex << hidden;
    // The ball is drawn either way.
    EXPECT_TRUE(Dim(At(far, kBallPoint)) || Lit(At(far, kBallPoint))) << std::hex << At(far, kBallPoint);
}

// The halo is drawn through its shape motion at T modulo the motion's frame
// count: seen from above, a point between the small square's edge and the
// large one's is lit at the middle frame (30 and 90) and dark at the first
// (0 and 60, the count's wrap).
TEST_F(TimeSwitchDrawTest, TheHaloFollowsItsShapeMotionAtTModuloItsFrames) {
    ASSERT_NE(PlaceSwitch(), nullptr);
    const float top = kTimeSwitchStickTop;
    const VxVector eye = {kAt.x, kAt.y + top + 30.0f, kAt.z + 30.0f};
    const VxVector look = {0.0f, -1.0f, -1.0f};
    const float between = (fixture::kStage34HaloHalfSmall + fixture::kStage34HaloHalfLarge) / 2.0f + 1.0f;
    ASSERT_GT(between, 5.5f);  // clear of the rings round the ball
    const VxVector probe = {kAt.x + between, kAt.y + top, kAt.z};
    struct Case {
        uint32_t T;
        bool lit;
    } const cases[] = {{30, true}, {0, false}, {60, false}, {90, true}};
    std::vector<std::vector<uint8_t>> shots;
    for (const Case& c : cases) {
        GlobalFrameCounter = c.T;
        shots.push_back(ShootFromTestCamera(eye, look));
        int px = 0, py = 0;
        ProjectWorldPoint(eye, look, probe, &px, &py);
        ASSERT_TRUE(px >= 0 && px < 640 && py >= 0 && py < 480);
        const uint32_t p = Pixel(shots.back(), px, py);
        EXPECT_EQ(Lit(p), c.lit) << "T " << c.T << " " << std::hex << p;
    }
    sampletest::DumpPicturesWhenAsked("KORVALE_TIME_SWITCH_HALO", {&shots[0], &shots[1]});
}

// Player 0 beside the ball on +x shoves it to -x: the stick leans after it,
// seen at half its height on the ball's side and not on his.
TEST_F(TimeSwitchDrawTest, StickLeansAfterTheShovedBall) {
    Task* sw = PlaceSwitch();
    ASSERT_NE(sw, nullptr);
    const auto pale = [](uint32_t c) {
        return Channel(c, 16) > 160 && Channel(c, 8) > 160 && Channel(c, 0) > 140 && Channel(c, 16) < 230;
    };
    const VxVector half = {kAt.x, kTimeSwitchStickTop / 2.0f, kAt.z};
    // Upright: the middle of the stick only.
    std::vector<uint8_t> upright = ShootFromTestCamera(kEye, kLook);
    EXPECT_TRUE(pale(At(upright, half))) << std::hex << At(upright, half);
    EXPECT_FALSE(pale(At(upright, {half.x - 1.25f, half.y, half.z})));
    // His body centre 1 to the ball's +x side, level with it: the ball goes
    // to x -2.5 (his reach 3.5), the stick's middle to -1.25.
    player_.pos = {kAt.x + 1.0f, kAt.y + kTimeSwitchStickTop - 7.5f, kAt.z};
    ExecTaskLevel(2);
    std::vector<uint8_t> leaning = ShootFromTestCamera(kEye, kLook);
    EXPECT_TRUE(pale(At(leaning, {half.x - 1.25f, half.y, half.z})))
        << std::hex << At(leaning, {half.x - 1.25f, half.y, half.z});
    EXPECT_FALSE(pale(At(leaning, {half.x + 1.25f, half.y, half.z})));
    sampletest::DumpPicturesWhenAsked("KORVALE_TIME_SWITCH_PICTURES", {&upright, &leaning});
}

// Without the stage's models the switch draws plain shapes: a grey slab for
// the base (only with player 0 within 400), a post for the stick and a block
// for the ball in its flash colour. No data module is loaded here.
class TimeSwitchPlainDrawTest : public modeltest::ModelScene {
protected:
    void SetUp() override {
        ModelScene::SetUp();
        InstallAllocatorTable();
        FreeAllTasks();
        InitSound();
        savedFrame_ = GlobalFrameCounter;
        savedPlayer_ = PlayerObjectWorks[0];
        GlobalFrameCounter = 0;
        player_.pos = {0.0f, -6.0f, 100.0f};
        PlayerObjectWorks[0] = &player_;
    }
    void TearDown() override {
        FreeAllTasks();
        ExitSound();
        PlayerObjectWorks[0] = savedPlayer_;
        GlobalFrameCounter = savedFrame_;
        WorldFreeze = 0;
        SweepDeferredFree(1);
        ModelScene::TearDown();
    }
    static void ProjectWorld(float x, float y, float z, int* px, int* py) {
        const float depth = 5.0f - z;
        Project(x * 5.0f / depth, y * 5.0f / depth, px, py);
    }
    uint32_t Shot(Task* sw, float x, float y, float z) {
        ClearFrame();
        ObjectTimeSwitchDisplay(sw);
        const auto frame = Frame();
        int px = 0, py = 0;
        ProjectWorld(x, y, z, &px, &py);
        return Pixel(frame, px, py);
    }
    ObjectWork player_{};
    ObjectWork* savedPlayer_ = nullptr;
    SetObjectSlot slot_{};
    uint32_t savedFrame_ = 0;
};

TEST_F(TimeSwitchPlainDrawTest, PlainShapesInTheirColours) {
    // The base at (0, -6, -15): the ball's middle at (0, 2.34, -15).
    Task* sw = CreateTaskWithWorks(kTaskWorkObject, 2, &ObjectTimeSwitch, "CC SWITCH");
    ASSERT_NE(sw, nullptr);
    sw->objectWork->pos = {0.0f, -6.0f, -15.0f};
    sw->objectWork->scale = {1.0f, 1.0f, 300.0f};
    slot_.flags = kSetSlotKeepLoaded | kSetSlotLoaded | kSetSlotActive;
    slot_.task = sw;
    slot_.unloadRangeSquared = 640000.0f;
    sw->setEntry = &slot_;
    for (int i = 0; i < 12; ++i) ExecTaskLevel(2);  // the load, then the flash decays
    const float ballY = -6.0f + kTimeSwitchStickTop, ballFront = -15.0f + 2.0f;
    const uint32_t dim = Shot(sw, 0.0f, ballY, ballFront);
    EXPECT_TRUE(modeltest::Near(dim, TimeSwitchBallColour(20), 12)) << std::hex << dim;
    const uint32_t base = Shot(sw, 2.0f, -5.5f, -10.0f);
    EXPECT_TRUE(modeltest::Near(base, 0xFF707078u, 12)) << std::hex << base;
    const uint32_t stick = Shot(sw, 0.0f, -2.0f, -14.6f);
    EXPECT_NE(stick & 0xFFFFFFu, 0u) << std::hex << stick;
    // A hit: the tick's flash.
    sw->child->objectWork->flags |= 0x4;
    ExecTaskLevel(2);
    const uint32_t lit = Shot(sw, 0.0f, ballY, ballFront);
    EXPECT_TRUE(modeltest::Near(lit, TimeSwitchBallColour(255), 12)) << std::hex << lit;
    // Player 0 beyond 400: no base, no stick; the ball stays.
    player_.pos = {0.0f, -6.0f, 390.0f};
    EXPECT_EQ(Shot(sw, 2.0f, -5.5f, -10.0f) & 0xFFFFFFu, 0u);
    EXPECT_EQ(Shot(sw, 0.0f, -2.0f, -14.6f) & 0xFFFFFFu, 0u);
    EXPECT_NE(Shot(sw, 0.0f, ballY, ballFront) & 0xFFFFFFu, 0u);
}

}  // namespace
