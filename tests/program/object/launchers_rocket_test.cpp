// The rocket ride: the heading and the steep launcher from the target, the
// rocket's place in the tube, boarding by the seat alone, the aim, the flight
// at 9 a frame with the rider held at his kind's seat, the release (action 15)
// at the target, the frozen rider's rocket held still, the rider released when
// the rocket is freed early, and the launcher kept loaded while its rocket
// flies.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>

#include "platform/crt.h"
#include "port/vx_angle.h"
#include "src/kernel/memory.h"
#include "src/kernel/sequence.h"
#include "src/kernel/task.h"
#include "src/kernel/world_freeze.h"
#include "src/land/c_colli.h"
#include "src/object/o_rocket.h"
#include "src/object/o_switch.h"
#include "src/object/set.h"
#include "src/player/player.h"
#include "src/player/player_flags.h"
#include "src/player/playerload.h"
#include "src/sound/sound.h"
#include "tests/support/model_scene.h"
#include "tests/support/plain_sound_table.h"

namespace {

int RocketSoundsPlaying(int32_t effect) {
    int n = 0;
    for (const SoundChannel& c : SoundChannels) n += (c.state & kChannelUsed) != 0 && c.effect == effect;
    return n;
}

// The heading and pitch toward a target as the launcher reads them:
// -atan2(dz, dx) and atan2(dy, horizontal distance), 65,536 per turn.
int32_t RocketTestHeading(VxVector d) { return static_cast<int32_t>(-std::atan2(d.z, d.x) * kRadiansToAngleF); }

class RocketRideTest : public ::testing::Test {
protected:
    void SetUp() override {
        InstallAllocatorTable();
        FreeAllTasks();
        SweepDeferredFree(1);
        InitPlayerCommon();
        CollisionResetAll();
        sound_.Start({1}, 64);
        ClearSwitchChannelStates();
        CurrentStage = 5;
        TwoPlayerMode = 0;
        DemoMode = 0;
        StageEnded = 0;
        FreezeByte = 0;
        crt::srand(3);
        slot_ = {};
        slot_.flags = kSetSlotActive | kSetSlotLoaded | kSetSlotKeepLoaded;
        slot_.unloadRangeSquared = kSetUnloadRangeSquared;
    }
    void TearDown() override {
        FreeAllTasks();
        for (int p = 0; p < kPlayerSlotCount; ++p) ReleasePlayerWork(p);
        FreePlayerCommon();
        SweepDeferredFree(1);
        sound_.Stop();
        FreezeByte = 0;
        StageEnded = 0;
        CurrentStage = 0;
        ClearSwitchChannelStates();
    }
    void Player(uint8_t kind) {
        ASSERT_NE(LoadTestCharacter(0, kind, "TestPlayer"), nullptr);
        Away();
    }
    static void Away() { PlayerObjectWorks[0]->pos = {0.0f, 0.0f, 300.0f}; }
    // The player placed with his body's centre at the point.
    static void BodyAt(VxVector at) {
        ObjectWork* p = PlayerObjectWorks[0];
        VxVector centre;
        CollisionShapeCenter(p, &p->collision->shapes[0], &centre);
        p->pos = {at.x - (centre.x - p->pos.x), at.y - (centre.y - p->pos.y), at.z - (centre.z - p->pos.z)};
    }
    Task* Launcher(VxVector target, int32_t angleX = 0, int32_t channel = 0) {
        Task* t = CreateTaskWithWorks(kTaskWorkObject, 2, &ObjectRocketLauncher, "ROCKET");
        t->objectWork->pos = {0.0f, 0.0f, 0.0f};
        t->objectWork->ang = {angleX, 0, channel};
        t->objectWork->scale = target;
        slot_.task = t;
        t->setEntry = &slot_;
        return t;
    }
    static Task* RocketIn(Task* launcher) {
        const RocketWork* w = RocketWorkOf(launcher);
        return w != nullptr ? w->rocket : nullptr;
    }
    void Step(bool touching = false) {
        ExecTaskLevel(2);
        if (touching && PlayerTasks[0] != nullptr) CollisionRegister(PlayerTasks[0]);
        CollisionPass();
        SweepDeferredFree(0);
    }
    // Loads the launcher and lets its rocket rise and unfold.
    void Ready(Task* launcher) {
        for (int i = 0; i < 200; ++i) Step();
        ASSERT_EQ(launcher->objectWork->action, kRocketLauncherRising);
        ASSERT_NE(RocketIn(launcher), nullptr);
    }
    // Boards the waiting rocket from its seat: the steps it took, or -1.
    int Board(Task* launcher) {
        for (int i = 1; i <= 5; ++i) {
            Task* rocket = RocketIn(launcher);
            if (rocket == nullptr) return -1;
            BodyAt(rocket->objectWork->pos);
            Step(true);
            if (rocket->objectWork->action == kRocketBoarded) return i;
        }
        return -1;
    }

    SetObjectSlot slot_{};
    soundtest::PlainSoundTables sound_;
};

TEST_F(RocketRideTest, TheTargetGivesTheHeadingAndASteepLauncherItsRocketThirteenBelowUpright) {
    struct Case {
        VxVector target;
        bool steep;
    } const cases[] = {
        {{895.0f, 8.0f, 0.0f}, false},   {{0.0f, 500.0f, 0.0f}, true},  // straight above: 90 degrees
        {{100.0f, 101.0f, 0.0f}, true},                                 // just above 45 degrees
        {{100.0f, 99.0f, 0.0f}, false},                                 // just below
        {{-60.0f, 20.0f, 80.0f}, false},                                // turned
        {{30.0f, -500.0f, 0.0f}, false},                                // steeply down is not steep
    };
    Player(0);
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.target.x << "," << c.target.y << "," << c.target.z);
        Task* t = Launcher(c.target, 0x0103, 0x0125);
        Step();  // the load
        ObjectWork* o = t->objectWork;
        EXPECT_EQ(o->action, kRocketLauncherIdle);
        EXPECT_EQ(o->ang.y, RocketTestHeading(c.target) & 0xFFFF);
        EXPECT_EQ(o->nextAction, c.steep ? kRocketSteep : 0);
        EXPECT_EQ(o->ang.x, 1);  // bit 0 kept
        EXPECT_EQ(o->ang.z, 5);  // 5 bits
        // Armed (its channel 5 is on): the rocket is made with its sound and
        // takes its place: (-5, -10, 0) turned by the heading, or (-5, -13, 0)
        // and upright when steep.
        SwitchChannelStates[5] = kSwitchChannelOn;
        Step();
        Step();
        EXPECT_EQ(o->action, kRocketLauncherRising);
        EXPECT_EQ(RocketSoundsPlaying(kRocketMadeSound), 1);
        Task* rocket = RocketIn(t);
        ASSERT_NE(rocket, nullptr);
        const ObjectWork* r = rocket->objectWork;
        const float heading = static_cast<float>(o->ang.y) * kAngleToRadiansF;
        EXPECT_NEAR(r->pos.y, c.steep ? -13.0f : -10.0f, 1e-4f);
        EXPECT_NEAR(std::sqrt(r->pos.x * r->pos.x + r->pos.z * r->pos.z), 5.0f, 1e-4f);
        // -5 along the heading's x: (-5 cos h, ., 5 sin h) with the y turn.
        EXPECT_NEAR(r->pos.x, -5.0f * std::cos(heading), 1e-3f);
        EXPECT_EQ(r->ang.z, c.steep ? 0x4000 : 0);
        EXPECT_EQ(r->ang.y, o->ang.y);
        EXPECT_EQ(r->nextAction, kRocketNoRider);
        // The body's centre: y -9.4 when steep.
        EXPECT_EQ(r->collision->shapes[0].centre.y, c.steep ? -9.4f : 9.4f);
        EXPECT_EQ(r->collision->collisionClass, 4);
        FreeAllTasks();
        SweepDeferredFree(1);
        ClearSwitchChannelStates();
        StopAllSoundEffects();
    }
}

TEST_F(RocketRideTest, ItWaitsForItsSwitchWhenAskedAndRisesEightAboveTheLauncher) {
    Player(0);
    Task* t = Launcher({895.0f, 8.0f, 0.0f}, 1, 9);
    for (int i = 0; i < 20; ++i) {
        Step();
        ASSERT_EQ(RocketIn(t), nullptr) << i;
    }
    SwitchChannelStates[9] = kSwitchChannelOn;
    Step();
    Task* rocket = RocketIn(t);
    ASSERT_NE(rocket, nullptr);
    Step();
    // 20 frames of the hatch, then 0.15 a frame from -10 to 8: 120 frames.
    for (int i = 0; i < 19; ++i) Step();
    EXPECT_NEAR(rocket->objectWork->pos.y, -10.0f, 1e-4f);
    for (int i = 0; i < 119; ++i) Step();
    EXPECT_LT(rocket->objectWork->pos.y, 8.0f);
    EXPECT_GT(rocket->objectWork->pos.y, 7.5f);
    Step();
    EXPECT_EQ(rocket->objectWork->pos.y, 8.0f);
    for (int i = 0; i < 40; ++i) Step();
    EXPECT_EQ(rocket->objectWork->pos.y, 8.0f);
    EXPECT_EQ(RocketWorkOf(t)->frame, 7.0f);
}

TEST_F(RocketRideTest, OnlyTheSeatBoardsIt) {
    Player(0);
    Task* t = Launcher({895.0f, 8.0f, 0.0f});
    Ready(t);
    Task* rocket = RocketIn(t);
    // Touching the body (its centre (4.5, 9.4, 0) from the rocket) only.
    const VxVector body = {rocket->objectWork->pos.x + 4.5f, rocket->objectWork->pos.y + 9.4f + 2.0f,
                           rocket->objectWork->pos.z};
    bool touched = false;
    for (int i = 0; i < 5; ++i) {
        BodyAt(body);
        Step(true);
        touched = touched || CollisionWasHit(rocket) != 0;
        ASSERT_EQ(rocket->objectWork->action, kRocketWaiting) << i;
    }
    EXPECT_TRUE(touched);
    EXPECT_EQ(t->objectWork->action, kRocketLauncherRising);
    // The seat.
    ASSERT_GT(Board(t), 0);
    const ObjectWork* r = rocket->objectWork;
    EXPECT_EQ(r->nextAction, 0);  // the rider
    EXPECT_EQ(t->objectWork->action, kRocketLauncherAiming);
    EXPECT_EQ(RocketWorkOf(t)->rides, 1);
    EXPECT_EQ(r->scale.x, 895.0f);  // the launcher's target
    EXPECT_EQ(PlayerObjectWorks[0]->nextAction, 9);
    EXPECT_NE(PlayerObjectWorks[0]->flags & kPlayerFlagActionRequest, 0);
    EXPECT_EQ(PlayerWorks[0]->actionArgument, 76);
    EXPECT_EQ(PlayerObjectWorks[0]->ang.y, r->ang.y);
    // Boarded, the rider sits at (-3, -6, 0) from the rocket.
    Step();
    EXPECT_NEAR(PlayerObjectWorks[0]->pos.x, r->pos.x - 3.0f, 1e-4f);
    EXPECT_NEAR(PlayerObjectWorks[0]->pos.y, r->pos.y - 6.0f, 1e-4f);
}

TEST_F(RocketRideTest, NineHundredFromItsTargetItFliesNineAFrameAndReleasesTheRiderAfterAHundred) {
    struct Case {
        uint8_t kind;
        VxVector seat;
    } const cases[] = {
        {0, {-4.3f, -4.9f, 0.0f}}, {5, {-3.5f, -5.6f, 0.0f}}, {16, {-6.0f, -6.0f, 0.0f}}, {2, {-4.3f, -4.9f, 0.0f}}};
    for (const Case& c : cases) {
        SCOPED_TRACE(int(c.kind));
        Player(c.kind);
        // The rocket rises to (-5, 8, 0): the target 900 ahead of it.
        Task* t = Launcher({895.0f, 8.0f, 0.0f});
        Ready(t);
        Task* rocket = RocketIn(t);
        ASSERT_GT(Board(t), 0);
        Away();
        // On target already: 8 frames of aiming, then 20 of the ramp going down.
        int aim = 0;
        while (rocket->objectWork->action != kRocketFlying && aim < 60) {
            Step();
            ++aim;
        }
        EXPECT_EQ(aim, 27);
        EXPECT_EQ(t->objectWork->action, kRocketLauncherIdle);
        EXPECT_EQ(PlayerWorks[0]->actionArgument, 77);
        // The launcher forgot it and makes a new one.
        EXPECT_NE(RocketIn(t), rocket);
        const ObjectWork* r = rocket->objectWork;
        const float startX = r->pos.x;
        EXPECT_NEAR(startX, -5.0f + 9.0f, 1e-3f);  // the first step came with the launch
        int frames = 1;
        float lastX = startX;
        while (PlayerObjectWorks[0]->nextAction != 15 && frames < 150) {
            Step();
            ++frames;
            if (PlayerObjectWorks[0]->nextAction == 15) break;
            ASSERT_NEAR(r->pos.x - lastX, 9.0f, 1e-3f) << frames;
            lastX = r->pos.x;
            // The rider at his kind's seat.
            ASSERT_NEAR(PlayerObjectWorks[0]->pos.x, r->pos.x + c.seat.x, 1e-3f) << frames;
            ASSERT_NEAR(PlayerObjectWorks[0]->pos.y, r->pos.y + c.seat.y, 1e-3f) << frames;
        }
        EXPECT_GE(frames, 99);
        EXPECT_LE(frames, 101);
        EXPECT_EQ(RocketSoundsPlaying(kRocketThrustSound), 1);
        Step();  // freed; its destructor lets go of the rider once more
        EXPECT_EQ(RocketWorkOf(t)->rides, 0);
        EXPECT_EQ(PlayerObjectWorks[0]->nextAction, 15);
        FreeAllTasks();
        ReleasePlayerWork(0);
        SweepDeferredFree(1);
        StopAllSoundEffects();
    }
}

TEST_F(RocketRideTest, AFrozenRidersRocketStaysPutAndFreeingItReleasesTheRider) {
    Player(0);
    Task* t = Launcher({895.0f, 8.0f, 0.0f});
    Ready(t);
    Task* rocket = RocketIn(t);
    ASSERT_GT(Board(t), 0);
    while (rocket->objectWork->action != kRocketFlying) Step();
    for (int i = 0; i < 5; ++i) Step();
    // The other player's time stop freezes player 0: the rocket holds.
    FreezeByte = 1;
    const VxVector at = rocket->objectWork->pos;
    const uint32_t counted = static_cast<uint32_t>(rocket->spare[0]);
    for (int i = 0; i < 10; ++i) {
        Step();
        ASSERT_EQ(rocket->objectWork->pos.x, at.x) << i;
    }
    EXPECT_EQ(static_cast<uint32_t>(rocket->spare[0]), counted);
    FreezeByte = 0;
    Step();
    EXPECT_NEAR(rocket->objectWork->pos.x, at.x + 9.0f, 1e-3f);
    // Freed early, mid-flight: the rider gets action 15.
    PlayerObjectWorks[0]->nextAction = 0;
    PlayerObjectWorks[0]->flags = static_cast<uint16_t>(PlayerObjectWorks[0]->flags & ~kPlayerFlagActionRequest);
    FreeTask(rocket);
    EXPECT_EQ(PlayerObjectWorks[0]->nextAction, 15);
    EXPECT_NE(PlayerObjectWorks[0]->flags & kPlayerFlagActionRequest, 0);
    EXPECT_EQ(RocketWorkOf(t)->rides, 0);
}

TEST_F(RocketRideTest, ALauncherWhoseRocketFliesIsNeverRangeFreed) {
    Player(0);
    slot_.flags = kSetSlotActive | kSetSlotLoaded;  // unloaded by range
    Task* t = Launcher({895.0f, 8.0f, 0.0f});
    PlayerObjectWorks[0]->pos = {0.0f, 0.0f, 50.0f};
    Ready(t);
    Task* rocket = RocketIn(t);
    ASSERT_GT(Board(t), 0);
    while (rocket->objectWork->action != kRocketFlying) Step();
    // The rider is carried far beyond the range of 410: the launcher stays.
    for (int i = 0; i < 80; ++i) {
        Step();
        ASSERT_NE(t->exec, &FreeTask) << i;
    }
    EXPECT_GT(PlayerObjectWorks[0]->pos.x, 600.0f);
    // Once the ride is over, the far player lets it go.
    for (int i = 0; i < 40; ++i) Step();
    EXPECT_EQ(slot_.flags & kSetSlotLoaded, 0);
}

TEST_F(RocketRideTest, ATargetOutOfRangeBlowsTheRocketUpAtOnceAndReleasesTheRider) {
    Player(0);
    Task* t = Launcher({std::nanf(""), 8.0f, 0.0f});
    Ready(t);
    Task* rocket = RocketIn(t);
    ASSERT_GT(Board(t), 0);
    for (int i = 0; i < 60 && PlayerObjectWorks[0]->nextAction != 15; ++i) Step();
    EXPECT_EQ(PlayerObjectWorks[0]->nextAction, 15);
    EXPECT_TRUE(std::isfinite(PlayerObjectWorks[0]->pos.x));
    Step();
    EXPECT_EQ(RocketWorkOf(t)->rides, 0);
    EXPECT_NE(RocketIn(t), rocket);
}

TEST_F(RocketRideTest, ASteepRocketAimsUpAndFliesUpright) {
    Player(0);
    Task* t = Launcher({0.0f, 500.0f, 0.0f});
    Ready(t);
    Task* rocket = RocketIn(t);
    ASSERT_GT(Board(t), 0);
    int aim = 0;
    while (rocket->objectWork->action != kRocketFlying && aim < 200) {
        Step();
        ++aim;
    }
    ASSERT_EQ(rocket->objectWork->action, kRocketFlying);
    // Straight up from (-5, 8, 0) toward (0, 500, 0): the pitch stays high.
    EXPECT_GT(static_cast<int16_t>(rocket->objectWork->ang.z), 0x3F00);
    const float y = rocket->objectWork->pos.y;
    Step();
    EXPECT_GT(rocket->objectWork->pos.y, y + 8.9f);
    EXPECT_EQ(PlayerObjectWorks[0]->ang.z, 0x4000);  // the rider turned upright too
}

// Seen off-screen: the flying rocket with its rider on it, the rider's box
// (the test character's look: magenta, 2.5 body radii wide each way and 3
// body heights tall over his position) at the seat (-4.3, -4.9, 0) from the
// rocket, the rocket's body in front of him.
class RocketRideDrawTest : public modeltest::ModelScene {
protected:
    void SetUp() override {
        ModelScene::SetUp();
        if (HasFatalFailure()) return;
        InstallAllocatorTable();
        FreeAllTasks();
        SweepDeferredFree(1);
        InitPlayerCommon();
        CollisionResetAll();
        FreezeByte = 0;
        StageEnded = 0;
        crt::srand(9);
    }
    void TearDown() override {
        FreeAllTasks();
        for (int p = 0; p < kPlayerSlotCount; ++p) ReleasePlayerWork(p);
        FreePlayerCommon();
        SweepDeferredFree(1);
        ModelScene::TearDown();
    }
    static void Step(bool touching) {
        ExecTaskLevel(2);
        if (touching && PlayerTasks[0] != nullptr) CollisionRegister(PlayerTasks[0]);
        CollisionPass();
        SweepDeferredFree(0);
    }
    // The pixel of a world point seen from the camera at (0, 0, 5).
    uint32_t At(const std::vector<uint8_t>& frame, VxVector p) const {
        const float depth = 5.0f - p.z;
        int px = 0, py = 0;
        Project(p.x * 5.0f / depth, p.y * 5.0f / depth, &px, &py);
        return Pixel(frame, px, py) | 0xFF000000u;
    }
};

TEST_F(RocketRideDrawTest, TheRiderShowsOnTheFlyingRocket) {
    ASSERT_NE(LoadTestCharacter(0, 0, "TestPlayer"), nullptr);
    PlayerObjectWorks[0]->pos = {0.0f, 0.0f, 300.0f};
    SetObjectSlot slot{};
    slot.flags = kSetSlotActive | kSetSlotLoaded | kSetSlotKeepLoaded;
    slot.unloadRangeSquared = kSetUnloadRangeSquared;
    Task* t = CreateTaskWithWorks(kTaskWorkObject, 2, &ObjectRocketLauncher, "ROCKETK");
    // Flying along +x at y 0, 80 in front of the camera.
    t->objectWork->pos = {-150.0f, -8.0f, -75.0f};
    t->objectWork->scale = {745.0f, 0.0f, -75.0f};
    t->setEntry = &slot;
    slot.task = t;
    for (int i = 0; i < 200; ++i) Step(false);
    Task* rocket = RocketWorkOf(t)->rocket;
    ASSERT_NE(rocket, nullptr);
    for (int i = 0; i < 5 && rocket->objectWork->action != kRocketBoarded; ++i) {
        ObjectWork* p = PlayerObjectWorks[0];
        VxVector centre;
        CollisionShapeCenter(p, &p->collision->shapes[0], &centre);
        const VxVector seat = rocket->objectWork->pos;
        p->pos = {seat.x - (centre.x - p->pos.x), seat.y - (centre.y - p->pos.y), seat.z - (centre.z - p->pos.z)};
        Step(true);
    }
    ASSERT_EQ(rocket->objectWork->action, kRocketBoarded);
    while (rocket->objectWork->pos.x < -2.0f) Step(false);
    ASSERT_EQ(rocket->objectWork->action, kRocketFlying);
    const VxVector r = rocket->objectWork->pos;
    const VxVector rider = PlayerObjectWorks[0]->pos;
    EXPECT_NEAR(rider.x, r.x - 4.3f, 1e-3f);
    EXPECT_NEAR(rider.y, r.y - 4.9f, 1e-3f);
    ClearFrame();
    vxPushMatrix();
    if (rocket->display != nullptr) rocket->display(rocket);
    PlayerTasks[0]->display(PlayerTasks[0]);
    vxPopMatrix();
    const auto frame = Frame();
    const PlayerWork* pw = PlayerWorks[0];
    const float h = pw->physics.bodyHeight * 3.0f;
    // The rider's box at the seat: its middle is magenta, and so is a point
    // just inside its left edge; just outside it, nothing of him.
    const float half = pw->physics.bodyRadius * 2.5f;
    EXPECT_TRUE(modeltest::Near(At(frame, {rider.x, rider.y + h * 0.5f, -75.0f + half}), 0xFFFF00FFu, 8));
    EXPECT_TRUE(modeltest::Near(At(frame, {rider.x - half + 0.5f, rider.y + h * 0.5f, -75.0f + half}), 0xFFFF00FFu, 8));
    EXPECT_FALSE(
        modeltest::Near(At(frame, {rider.x - half - 1.5f, rider.y + h * 0.5f, -75.0f + half}), 0xFFFF00FFu, 40));
    // Nothing of him where the rocket was a few frames ago.
    EXPECT_FALSE(modeltest::Near(At(frame, {rider.x - 30.0f, rider.y + h * 0.5f, -75.0f + half}), 0xFFFF00FFu, 40));
}

}  // namespace
