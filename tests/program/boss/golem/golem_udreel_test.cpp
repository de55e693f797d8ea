// The golem arenas' pulley handles: the placement's scales put in order, the
// ride from the pit up to the footholds and the throw at its end, the hand
// offsets, the cooldown after letting go, a stage clear releasing the holder,
// the six handles of the ring; and the defeat explosion's growth.
#include <gtest/gtest.h>

#include <cmath>
#include <memory>

#include "src/boss/golem/golem.h"
#include "port/vx_angle.h"
#include "src/boss/golem/golem_udreel.h"
#include "src/land/c_colli.h"
#include "src/land/land.h"
#include "src/kernel/main_gc.h"
#include "src/kernel/memory.h"
#include "src/player/player.h"
#include "src/player/player_input.h"
#include "src/kernel/sequence.h"
#include "src/stagecommon/traffic.h"
#include "src/kernel/task.h"
#include "support/player_slots.h"

namespace {

constexpr double kGolemUdreelPi = 3.14159265358979323846;

class UdreelTest : public ::testing::Test {
protected:
    void SetUp() override {
        InstallAllocatorTable();
        FreeAllTasks();
        SweepDeferredFree(1);
        baseHeld_ = GameBlocksHeld();
        slots_.Take(true, false);
        LandInitBuffers();
        CollisionResetAll();
        savedFrame_ = GlobalFrameCounter;
        GlobalFrameCounter = 1;  // off the ground probe's beat
        savedInput_ = PlayerInputEnabled;
        PlayerInputEnabled = 1;
        StageEnded = 0;
        ObjectFreezeFlag = 0;
        MakePlayer();
    }
    void TearDown() override {
        if (player_ != nullptr) player_->userWork = nullptr;  // the test owns the player record
        FreeAllTasks();
        LandFreeBuffers();
        SweepDeferredFree(1);
        slots_.Restore();
        GlobalFrameCounter = savedFrame_;
        PlayerInputEnabled = savedInput_;
        StageEnded = 0;
        for (Task*& t : GolemUdreelTasks) t = nullptr;
        EXPECT_EQ(GameBlocksHeld(), baseHeld_);
    }

    // Player 0: a level-1 task whose collision record is of class 0.
    void MakePlayer() {
        work_ = std::make_unique<PlayerWork>();
        velocity_ = std::make_unique<PlayerVelocityWork>();
        player_ = CreateTaskWithWorks(kTaskWorkObject, 1, EmptyFunction, "player");
        ASSERT_NE(player_, nullptr);
        player_->objectWork->kind = 1;
        player_->userWork = reinterpret_cast<TaskUserWork*>(work_.get());
        CollisionShape body{};
        body.form = kShapeSphere;
        body.a = 6.0f;
        ASSERT_EQ(CollisionInit(player_, &body, 1, 0), 1);
        PlayerTasks[0] = player_;
        PlayerObjectWorks[0] = player_->objectWork;
        PlayerWorks[0] = work_.get();
        PlayerVelocityWorks[0] = velocity_.get();
    }
    ObjectWork* P() { return player_->objectWork; }
    VxVector Velocity() { return PlayerVelocityOf(velocity_.get())->velocity; }

    Task* Place(VxVector pos, int32_t angleX, int32_t yaw, VxVector scale) {
        Task* t = CreateTaskWithWorks(kTaskWorkObject, 2, ObjectGolemUdreel, "UDREEL");
        if (t == nullptr) return nullptr;
        t->objectWork->pos = pos;
        t->objectWork->ang = {angleX, yaw, 0};
        t->objectWork->scale = scale;
        ExecTaskLevel(2);  // the load
        return t;
    }
    void Step() {
        ExecTaskLevel(2);
        SweepDeferredFree(0);
        ++GlobalFrameCounter;
        if ((GlobalFrameCounter & 15u) == 0) ++GlobalFrameCounter;
    }
    // What the collision pass leaves when player 0 touches the handle.
    static void Touch(Task* pulley) {
        CollisionRecord* r = UdreelWorkOf(pulley)->handle->objectWork->collision;
        r->hits[0] = {0, 0, kCollisionTouched, PlayerTasks[0]};
        r->hits[1] = {0xFF, 0xFF, 0, nullptr};
        r->hitCount = 1;
        CollisionResetHitIterator();
    }
    static bool Held(Task* t) { return (UdreelStatus(t->objectWork) & kUdreelHeld) != 0; }
    // Grabs after the start-up cooldown; true when the handle took player 0.
    bool Grab(Task* t) {
        for (int i = 0; i < 70 && !Held(t); ++i) {
            Touch(t);
            Step();
        }
        return Held(t);
    }

    size_t baseHeld_ = 0;
    sampletest::PlayerSlotsAside slots_;
    uint32_t savedFrame_ = 0;
    uint8_t savedInput_ = 1;
    Task* player_ = nullptr;
    std::unique_ptr<PlayerWork> work_;
    std::unique_ptr<PlayerVelocityWork> velocity_;
};

struct ScaleCase {
    const char* name;
    VxVector scale;
    int32_t angleX;
    float top, bottom;  // 20 x the smaller factor, 20 x (the larger + 1)
    uint8_t action;
    float length;
};

TEST_F(UdreelTest, ScalesArePutInOrderAndTheStartFollowsTheAngleBit) {
    const ScaleCase cases[] = {
        {"in order, bottom", {2.0f, 9.0f, 1.0f}, 1, 40.0f, 200.0f, kUdreelBottomWaiting, 200.0f},
        {"x above y, bottom", {9.0f, 2.0f, 1.0f}, 1, 40.0f, 200.0f, kUdreelBottomWaiting, 200.0f},
        {"x above y, top", {9.0f, 2.0f, 1.0f}, 0x100, 40.0f, 200.0f, kUdreelTopWaiting, 40.0f},
        {"equal, top", {3.0f, 3.0f, 1.0f}, 0, 60.0f, 80.0f, kUdreelTopWaiting, 60.0f},
    };
    for (const ScaleCase& c : cases) {
        SCOPED_TRACE(c.name);
        Task* t = Place({0.0f, 300.0f, 0.0f}, c.angleX, 0, c.scale);
        ASSERT_NE(t, nullptr);
        ASSERT_NE(UdreelWorkOf(t), nullptr);
        EXPECT_FLOAT_EQ(UdreelTopLength(t->objectWork), c.top);
        EXPECT_FLOAT_EQ(UdreelBottomLength(t->objectWork), c.bottom);
        EXPECT_LT(UdreelTopLength(t->objectWork), UdreelBottomLength(t->objectWork));
        EXPECT_EQ(t->objectWork->action, c.action);
        // The handle hangs 3.5 + (L + 8) below the pulley.
        EXPECT_NEAR(UdreelHandlePosition(t).y, 300.0f - 3.5f - (c.length + 8.0f), 1e-3f);
        FreeTask(t);
        SweepDeferredFree(1);
    }
}

TEST_F(UdreelTest, TheRideLiftsThePlayerOutOfThePitAndThrowsItAtTheTop) {
    // One of the ring's handles: bottom length 200, top 0, throw speed 1.0.
    const int32_t yaw = 0x3000;
    Task* t = Place({250.0f, 237.5f, 0.0f}, 1, yaw, {0.0f, 9.0f, 1.0f});
    ASSERT_NE(t, nullptr);
    Step();
    EXPECT_NE(UdreelWorkOf(t)->handle->objectWork->collision->flags & 0x40, 0) << "homing target while waiting";
    P()->pos = {255.0f, 20.0f, 3.0f};
    P()->action = kUdreelHangAction;
    ASSERT_TRUE(Grab(t));
    EXPECT_EQ(P()->nextAction, kUdreelGrabAction);
    EXPECT_EQ(work_->actionArgument, kUdreelGrabArgument);
    Step();
    EXPECT_EQ(PlayerInputEnabled, 0) << "no input on the way up";
    Step();
    EXPECT_EQ(UdreelWorkOf(t)->handle->objectWork->collision->flags & 0x40, 0) << "no target while riding";
    // Up to the top: the player hangs from the handle all the way.
    int frames = 0;
    while ((UdreelStatus(t->objectWork) & kUdreelTopReached) == 0 && frames < 400) {
        Step();
        ++frames;
        const VxVector h = UdreelHandlePosition(t);
        ASSERT_NEAR(P()->pos.y, h.y - 16.3f, 1e-3f);
        ASSERT_NEAR(P()->pos.x, 250.0f, 5.0f);
    }
    ASSERT_LT(frames, 400);
    for (int i = 0; i < 30; ++i) Step();
    EXPECT_GT(P()->pos.y, 200.0f) << "the ride ends up at the footholds";
    // Turned 35% of the way a frame (truncated) toward the pulley's back.
    EXPECT_NEAR(P()->ang.y, (0x8000 - yaw) & 0xffff, 2);
    // Letting go of the handle at the top throws the player: speed 1.0 + 1.1,
    // tipped 0x3400 from the vertical.
    P()->action = 8;
    Step();
    EXPECT_TRUE(UdreelStatus(t->objectWork) & kUdreelThrow);
    Step();
    EXPECT_FALSE(Held(t));
    const VxVector v = Velocity();
    const double s = 2.1;
    EXPECT_NEAR(v.y, s * std::cos(0x3400 * kAngleToRadians), 2e-3);
    EXPECT_NEAR(std::sqrt(double(v.x) * v.x + double(v.z) * v.z), s * std::sin(0x3400 * kAngleToRadians), 2e-3);
    EXPECT_EQ(P()->ang.y, (0x8000 - yaw) & 0xffff);
    EXPECT_EQ(P()->ang.x, 0);
    EXPECT_EQ(P()->ang.z, 0);
    // The empty handle goes back down to wait at the bottom.
    EXPECT_EQ(t->objectWork->action, kUdreelLower);
    for (int i = 0; i < 200 && t->objectWork->action != kUdreelBottomWaiting; ++i) Step();
    EXPECT_EQ(t->objectWork->action, kUdreelBottomWaiting);
    EXPECT_FLOAT_EQ(UdreelWorkOf(t)->length, 200.0f);
}

TEST_F(UdreelTest, AHandleWaitingAtTheTopCarriesThePlayerDownWithInput) {
    Task* t = Place({0.0f, 237.5f, 250.0f}, 1, 0, {0.0f, 9.0f, 0.5f});
    ASSERT_NE(t, nullptr);
    // Sent up empty once, it waits at the top for the next rider.
    t->objectWork->action = kUdreelTopWaiting;
    t->objectWork->ang.x = 0;
    P()->pos = {0.0f, 215.0f, 250.0f};
    P()->action = kUdreelHangAction;
    ASSERT_TRUE(Grab(t));
    PlayerInputEnabled = 0;
    Step();
    EXPECT_EQ(t->objectWork->action, kUdreelLower);
    for (int i = 0; i < 120; ++i) Step();
    EXPECT_EQ(PlayerInputEnabled, 1);
    EXPECT_TRUE(UdreelStatus(t->objectWork) & kUdreelBottomReached);
    EXPECT_LT(P()->pos.y, 60.0f) << "carried down into the pit";
}

// Every ride up runs at the winch's pace, the second as the first: the rope
// shortens by at most 2.5 a frame until the handle reaches the top.
TEST_F(UdreelTest, ASecondRideUpIsAsSteadyAsTheFirst) {
    Task* t = Place({0.0f, 237.5f, 0.0f}, 1, 0, {0.0f, 9.0f, 1.0f});
    ASSERT_NE(t, nullptr);
    for (int ride = 0; ride < 2; ++ride) {
        SCOPED_TRACE(ride);
        ASSERT_EQ(t->objectWork->action, kUdreelBottomWaiting);
        P()->pos = {0.0f, 20.0f, 0.0f};
        P()->action = kUdreelHangAction;
        ASSERT_TRUE(Grab(t));
        int frames = 0;
        float last = UdreelWorkOf(t)->length;
        while ((UdreelStatus(t->objectWork) & kUdreelTopReached) == 0 && frames < 400) {
            Step();
            ++frames;
            const float now = UdreelWorkOf(t)->length;
            ASSERT_LE(last - now, 2.5f + 1e-4f) << "frame " << frames;
            last = now;
        }
        EXPECT_GE(frames, 200 / 2.5) << "200 units at 2.5 a frame at most";
        EXPECT_LT(frames, 400);
        // Off at the top; the empty handle goes back down.
        P()->action = 8;
        for (int i = 0; i < 200 && t->objectWork->action != kUdreelBottomWaiting; ++i) Step();
        PlayerInputEnabled = 1;
    }
}

struct HandCase {
    int8_t character;
    float offset;
};

TEST_F(UdreelTest, TheHolderHangsByItsCharactersHand) {
    const HandCase cases[] = {{0, 16.3f},  {1, 16.3f},  {4, 17.7f},  {5, 15.4f},  {6, 35.0f},
                              {7, 34.8f},  {8, 16.2f},  {12, 16.8f}, {13, 34.5f}, {14, 34.9f},
                              {15, 15.8f}, {16, 17.5f}, {2, 16.5f},  {3, 16.5f},  {9, 16.5f}};
    for (const HandCase& c : cases) {
        SCOPED_TRACE(int(c.character));
        work_->characterId = c.character;
        Task* t = Place({0.0f, 237.5f, 0.0f}, 1, 0, {0.0f, 9.0f, 1.0f});
        ASSERT_NE(t, nullptr);
        P()->pos = {4.0f, 10.0f, 0.0f};
        P()->action = kUdreelHangAction;
        ASSERT_TRUE(Grab(t));
        Step();
        EXPECT_NEAR(P()->pos.y, UdreelHandlePosition(t).y - c.offset, 1e-3f);
        FreeTask(t);
        SweepDeferredFree(1);
        PlayerInputEnabled = 1;
    }
}

TEST_F(UdreelTest, NoGrabWithinSixtyOneFramesOfLettingGo) {
    Task* t = Place({0.0f, 237.5f, 0.0f}, 1, 0, {0.0f, 9.0f, 1.0f});
    ASSERT_NE(t, nullptr);
    // A fresh handle waits out the cooldown too.
    for (int i = 0; i <= 60; ++i) {
        Touch(t);
        Step();
        ASSERT_FALSE(Held(t)) << "frame " << i;
    }
    Touch(t);
    Step();
    ASSERT_TRUE(Held(t));
    // The holder is not hanging, so the rope's rise throws it off.
    P()->action = 8;
    int release = -1;
    for (int i = 0; i < 200 && release < 0; ++i) {
        Step();
        if (!Held(t)) release = i;
    }
    ASSERT_GE(release, 0);
    for (int k = 1; k <= 60; ++k) {
        Touch(t);
        Step();
        ASSERT_FALSE(Held(t)) << k << " frames after letting go";
    }
    Touch(t);
    Step();
    EXPECT_TRUE(Held(t)) << "61 frames after letting go";
}

TEST_F(UdreelTest, AStageClearReleasesTheHolderWithoutAThrow) {
    Task* t = Place({0.0f, 237.5f, 0.0f}, 1, 0, {0.0f, 9.0f, 1.0f});
    ASSERT_NE(t, nullptr);
    P()->pos = {0.0f, 20.0f, 0.0f};
    P()->action = kUdreelHangAction;
    ASSERT_TRUE(Grab(t));
    for (int i = 0; i < 40; ++i) Step();
    ASSERT_EQ(t->objectWork->action, kUdreelRise);
    // The holder lets go in the same frame as the stage is cleared.
    P()->action = 8;
    StageEnded = 1;
    PlayerVelocityOf(velocity_.get())->velocity = {7.0f, 7.0f, 7.0f};
    const VxVector at = P()->pos;
    for (int i = 0; i < 90; ++i) {
        Touch(t);
        Step();
        ASSERT_FALSE(Held(t));
        ASSERT_FALSE(UdreelStatus(t->objectWork) & kUdreelThrow);
    }
    const VxVector v = Velocity();
    EXPECT_EQ(v.x, 7.0f);
    EXPECT_EQ(v.y, 7.0f);
    EXPECT_EQ(v.z, 7.0f);
    EXPECT_EQ(P()->pos.y, at.y) << "no longer carried";
}

TEST_F(UdreelTest, TheStageMakesSixHandlesAroundTheRing) {
    struct VariantCase {
        int variant;
        float height;
    } const cases[] = {{0, 237.5f}, {1, 255.0f}};
    for (const VariantCase& c : cases) {
        SCOPED_TRACE(c.variant);
        CreateStageUdreels(c.variant);
        for (int i = 0; i < 6; ++i) {
            Task* t = GolemUdreelTasks[i];
            ASSERT_NE(t, nullptr);
            const double a = (i * 60.0 + 30.0) * kGolemUdreelPi / 180.0;
            EXPECT_NEAR(t->objectWork->pos.x, 250.0 * std::sin(a), 0.5);
            EXPECT_NEAR(t->objectWork->pos.z, 250.0 * std::cos(a), 0.5);
            EXPECT_EQ(t->objectWork->pos.y, c.height);
            // trunc(i x 10922.667 + 5461.33) in single precision.
            const int32_t units = int32_t(float(i) * 10922.667f + 5461.33f);
            EXPECT_EQ(t->objectWork->ang.y, (units + 0xc000) & 0xffff);
        }
        Step();
        for (Task* t : GolemUdreelTasks) {
            ASSERT_NE(t, nullptr);
            EXPECT_EQ(t->objectWork->action, kUdreelBottomWaiting);
            EXPECT_FLOAT_EQ(UdreelWorkOf(t)->length, 200.0f);
        }
        FreeObjectTasks();
        SweepDeferredFree(1);
        for (Task* t : GolemUdreelTasks) EXPECT_EQ(t, nullptr);
    }
}

// ---- The defeat explosion ----

TEST(GolemExplosionTest, BothBallsGrowByDecayingStepsAndTheTaskEndsAfterItsFrames) {
    InstallAllocatorTable();
    FreeAllTasks();
    SweepDeferredFree(1);
    const size_t held = GameBlocksHeld();
    EXPECT_EQ(CreateGolemExplosion({0, 0, 0}, 5.0f, 40.0f, 0), nullptr) << "no length, no explosion";
    Task* t = CreateGolemExplosion({10.0f, 300.0f, -4.0f}, 5.0f, 40.0f, 120);
    ASSERT_NE(t, nullptr);
    // After n frames: start + (end - start) / frames x (1 - 0.95^n) / 0.05,
    // the inner ball 0.95 of that throughout.
    auto outer = [](int n) { return 5.0 + 35.0 / 120.0 * (1.0 - std::pow(0.95, n)) / 0.05; };
    for (int n = 1; n <= 120; ++n) {
        ExecTaskLevel(1);
        if (n == 120) break;
        GolemExplosionWork* w = GolemExplosionWorkOf(t);
        ASSERT_NE(w, nullptr);
        ASSERT_NEAR(w->outerScale, outer(n), 1e-3 * outer(n)) << n;
        ASSERT_NEAR(w->innerScale, 0.95 * outer(n), 1e-3 * outer(n)) << n;
        ASSERT_EQ(t->exec, &GolemExplosionExec) << n;
    }
    EXPECT_EQ(t->exec, nullptr) << "freed after its 120 frames";
    SweepDeferredFree(1);
    FreeAllTasks();
    SweepDeferredFree(1);
    EXPECT_EQ(GameBlocksHeld(), held);
}

}  // namespace
