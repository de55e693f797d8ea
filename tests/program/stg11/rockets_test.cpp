// Stage 11's rocket launchers and blast shutters, driven frame by frame: a
// launcher waits while its channel has no receiver, arms beside an open
// shutter and rises once a closed one is on its channel (180 frames from
// 9 to 18 above its base); with its rotor struck it turns at most 320 a frame,
// yaw first, ignites over 15 frames once aimed, flies 5.1 a frame and
// explodes through the common explosion spawner at its goal; the shutter it
// reaches counts down distance / 10 plus 0 to 9 frames, breaks (20 points,
// both break sounds) and stays destroyed, the launcher spent, across a
// reload. One trigger closes every open blast shutter; the camera shot of the
// first up-and-down shutter holds the player still for 161 frames and moves
// between its fixed points; the drawing by pixels.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <vector>

#include "platform/crt.h"
#include "port/vx_angle.h"
#include "port/vx_dlist.h"
#include "port/vx_math.h"
#include "port/vx_mesh.h"
#include "port/vx_object.h"
#include "src/camera/camera.h"
#include "src/kernel/main_gc.h"
#include "src/kernel/vx_sortqueue.h"
#include "src/kernel/world_freeze.h"
#include "src/land/c_colli.h"
#include "src/object/crash3d.h"
#include "src/object/ef_tint.h"
#include "src/object/o_container.h"
#include "src/object/o_switch.h"
#include "src/object/set.h"
#include "src/player/player_input.h"
#include "src/player/score.h"
#include "src/sound/sound.h"
#include "src/stg11/rockets.h"
#include "src/stg11/stg11_data.h"
#include "tests/support/effect_scene.h"
#include "tests/support/low_object.h"
#include "tests/support/model_scene.h"
#include "tests/support/plain_sound_table.h"
#include "tests/support/scenery_scene.h"
#include "tests/support/stage_draw_scene.h"

namespace {

// The rocket's aim in 16-bit angles: atan2 times 10430.38 (the two-place
// factor), truncated.
int32_t AimYaw(VxVector d) { return -int32_t(std::atan2(d.z, d.x) * kRadiansToAngle2PlacesF); }
int32_t AimPitch(VxVector d) {
    return int32_t(std::atan2(d.y, std::sqrt(d.x * d.x + d.z * d.z)) * kRadiansToAngle2PlacesF);
}

struct BlastRecord {
    VxVector position;
    float size;
};
std::vector<BlastRecord> gRocketBlasts;
void RecordRocketBlast(const VxVector* position, const VxVector*, float size, float) {
    gRocketBlasts.push_back({*position, size});
}

class RocketsTest : public scenerytest::SceneryScene {
protected:
    void SetUp() override {
        SceneryScene::SetUp();
        if (HasFatalFailure()) return;
        for (auto& o : Stg11DataOverride) o = nullptr;
        ResetSignalReceivers();
        ClearSwitchChannelStates();
        BlastShuttersTriggered = 0;
        ShutterShotOwner = nullptr;
        ResetStageCounters();
        sound_.Start({0, 1}, 64);
        PlayerControlEnabled[0] = PlayerControlEnabled[1] = 1;
        savedFrame_ = GlobalFrameCounter;
        GlobalFrameCounter = 0;
        gRocketBlasts.clear();
        savedHook_ = ExplosionHook;
        ExplosionHook = &RecordRocketBlast;
    }
    void TearDown() override {
        ExplosionHook = savedHook_;
        FreeEverything();
        ResetSignalReceivers();
        ShutterShotOwner = nullptr;
        GlobalFrameCounter = savedFrame_;
        sound_.Stop();
        for (auto& o : Stg11DataOverride) o = nullptr;
        PlayerControlEnabled[0] = PlayerControlEnabled[1] = 1;
        SceneryScene::TearDown();
    }
    // A placement with the saved byte given, loaded by its first exec.
    Task* Loaded(TaskCallback load, VxVector at, VxAngle3 ang = {0, 0, 0}, VxVector scale = {0, 0, 0},
                 uint8_t saved = 0) {
        Task* t = Place(load, at, ang);
        t->objectWork->scale = scale;
        t->setEntry->savedByte = saved;
        t->exec(t);
        return t;
    }
    // A launcher on channel 3 at (-200, 0, 0) aiming at the goal.
    Task* Launcher(VxVector goal, int32_t angX = 0, uint8_t saved = 0, VxVector at = {-200.0f, 0.0f, 0.0f}) {
        return Loaded(&ObjectRMissile, at, {angX, 0, 3}, goal, saved);
    }
    // A blast shutter on channel 3 at (300, 0, 0), its trigger radius 100.
    Task* Shutter(uint8_t saved, TaskCallback load = &ObjectLShelTV, VxVector at = {300.0f, 0.0f, 0.0f}) {
        return Loaded(load, at, {3, 0, 0}, {0, 0, 0}, saved);
    }
    static RocketLauncherWork* W(Task* t) { return LauncherWork(t); }
    static const BlastShutterWork* SW(Task* t) { return reinterpret_cast<const BlastShutterWork*>(t->velocityWork); }
    // Steps until the launcher leaves the state; the frames it took (at most limit).
    int StepsIn(Task* t, uint8_t state, int limit) {
        int n = 0;
        while (t->objectWork->action == state && n < limit) {
            Step();
            ++n;
        }
        return n;
    }
    // The launcher made ready (state 5) beside a closed shutter loaded after
    // it (so that the launcher runs first in a frame).
    Task* ReadyLauncher(VxVector goal, int32_t angX = 0, Task** shutter = nullptr) {
        Task* t = Launcher(goal, angX);
        Task* s = Shutter(kBlastClosed);
        if (shutter != nullptr) *shutter = s;
        Step();
        Step();
        StepsIn(t, kLauncherRising, 400);
        return t;
    }
    // Its rotor struck: the breakable part's hit flag, as the collision pass sets it.
    static void StrikeRotor(Task* launcher) {
        Task* part = launcher->child != nullptr ? launcher->child->child : nullptr;
        ASSERT_NE(part, nullptr);
        part->objectWork->flags |= 0x0004;
    }
    // Whether player 0's collision record met the task on the last pass.
    bool PlayerTouched(const Task* t) const {
        const CollisionRecord* r = player_->objectWork->collision;
        for (const CollisionHit& h : r->hits)
            if (h.partnerShape != 0xFF && h.partner == t) return true;
        return false;
    }
    static int ChannelsOf(int32_t effect) {
        int n = 0;
        for (const SoundChannel& c : SoundChannels)
            if ((c.state & kChannelUsed) != 0 && c.effect == effect) ++n;
        return n;
    }

    soundtest::PlainSoundTables sound_;
    uint32_t savedFrame_ = 0;
    ExplosionHookFn savedHook_ = nullptr;
};

// No receiver on its channel: the launcher stays waiting (2). An open
// shutter on it arms it (3, effect 0x1005 once), where it stays; a closed
// shutter on it starts its rise (4).
TEST_F(RocketsTest, ALauncherArmsOnlyBesideAClosedShutter) {
    Task* t = Launcher({270.0f, 0.0f, 0.0f});
    for (int i = 0; i < 5; ++i) Step();
    EXPECT_EQ(t->objectWork->action, kLauncherWaiting);
    EXPECT_EQ(ChannelsOf(0x1005), 0);
    Task* open = Shutter(kBlastOpen);
    for (int i = 0; i < 5; ++i) Step();
    EXPECT_EQ(open->objectWork->action, kBlastOpen);
    EXPECT_EQ(t->objectWork->action, kLauncherArmed);
    EXPECT_FLOAT_EQ(W(t)->rocket.y, 9.0f);
    EXPECT_EQ(ChannelsOf(0x1005), 1);
    Shutter(kBlastClosed, &ObjectLShelTH, {300.0f, 0.0f, 200.0f});
    Step();
    EXPECT_EQ(t->objectWork->action, kLauncherRising);
}

// A shutter on another channel does not count; a launcher of kind 2 (k mod 3
// = 2) waits while its switch channel is off, and arms once it is on.
TEST_F(RocketsTest, OtherChannelsAndTheSwitchKeepALauncherWaiting) {
    Loaded(&ObjectLShelTV, {300.0f, 0.0f, 0.0f}, {4, 0, 0}, {0, 0, 0}, kBlastClosed);
    Task* t = Launcher({270.0f, 0.0f, 0.0f});
    Step();
    EXPECT_EQ(t->objectWork->action, kLauncherWaiting);
    Shutter(kBlastClosed, &ObjectLShelTV, {300.0f, 0.0f, 100.0f});
    Task* k2 = Launcher({270.0f, 0.0f, 0.0f}, 2, 0, {-200.0f, 0.0f, 100.0f});
    for (int i = 0; i < 3; ++i) Step();
    EXPECT_EQ(k2->objectWork->action, kLauncherWaiting);
    SwitchChannelStates[3] = 1;
    Step();
    EXPECT_EQ(k2->objectWork->action, kLauncherArmed);
}

// The rise: 180 frames from 9 to 18 above the base (below it when hanging).
TEST_F(RocketsTest, ItRisesFor180Frames) {
    for (const auto& [angX, sign] : {std::pair{0, 1.0f}, std::pair{0x10, -1.0f}}) {
        Shutter(kBlastClosed);
        Task* t = Launcher({270.0f, 0.0f, 0.0f}, angX);
        Step();
        Step();
        ASSERT_EQ(t->objectWork->action, kLauncherRising);
        EXPECT_FLOAT_EQ(W(t)->rocket.y, 9.0f * sign);
        EXPECT_EQ(StepsIn(t, kLauncherRising, 400), 180);
        EXPECT_EQ(t->objectWork->action, kLauncherReady);
        EXPECT_NEAR(W(t)->rocket.y, 18.0f * sign, 0.31f);
        // The rotor's target sits on the rocket body.
        ASSERT_NE(t->child, nullptr);
        ASSERT_NE(t->child->child, nullptr);
        const VxVector& at = t->child->child->objectWork->pos;
        EXPECT_NEAR(at.x, -200.0f - 14.7f, 1e-3f);
        EXPECT_NEAR(at.y, 19.7f, 1e-3f);
        EXPECT_NEAR(at.z, 34.6f, 1e-3f);
        ResetWorld();
        ResetSignalReceivers();
    }
}

// Struck, the launcher aims: the yaw turns at most 320 a frame while the
// pitch waits, then the pitch turns; aimed, it ignites by 0.07 a frame and
// leaves for the flight on the 15th.
TEST_F(RocketsTest, StruckItAimsAtMost320AFrameAndIgnitesIn15) {
    const VxVector goal = {-100.0f, 60.0f, -150.0f};
    Task* t = ReadyLauncher(goal);
    ASSERT_EQ(t->objectWork->action, kLauncherReady);
    StrikeRotor(t);
    Step();
    Step();
    ASSERT_EQ(t->objectWork->action, kLauncherAiming);
    int frames = 0, igniting = 0, turning = 0;
    int32_t yaw = W(t)->yaw, pitch = W(t)->pitch;
    float ignition = W(t)->ignition;
    while (t->objectWork->action == kLauncherAiming && frames < 400) {
        // The aim from where the rocket is before the frame (it bobs 0.3).
        const VxVector d = VecSub(goal, W(t)->rocket);
        Step();
        ++frames;
        const int32_t dy = int16_t(uint16_t(W(t)->yaw - yaw)), dp = int16_t(uint16_t(W(t)->pitch - pitch));
        EXPECT_LE(std::abs(dy), 320);
        EXPECT_LE(std::abs(dp), 320);
        EXPECT_FALSE(dy != 0 && dp != 0) << "yaw and pitch turned on one frame";
        if (std::abs(dy) == 320) ++turning;
        yaw = W(t)->yaw;
        pitch = W(t)->pitch;
        if (W(t)->ignition > ignition) {
            // Igniting only while aimed.
            EXPECT_EQ(uint16_t(yaw), uint16_t(AimYaw(d))) << frames;
            EXPECT_EQ(uint16_t(pitch), uint16_t(AimPitch(d))) << frames;
            ++igniting;
        }
        ignition = W(t)->ignition;
    }
    // The yaw had more than 320 to turn: it turned the most on several frames.
    EXPECT_GT(turning, 5);
    EXPECT_EQ(t->objectWork->action, kLauncherFlight);
    EXPECT_EQ(igniting, 15);
    EXPECT_FLOAT_EQ(W(t)->ignition, 1.0f);
}

// The flight: 5.1 a frame toward the goal, the last step onto it; there the
// explosion (size 15) reaches the explosion hook, and the launcher is spent.
TEST_F(RocketsTest, ItFlies5Point1AFrameAndExplodesAtItsGoal) {
    effecttest::StartParticleCore();
    const VxVector goal = {-60.0f, 18.0f, 0.0f};
    Task* t = ReadyLauncher(goal);
    StrikeRotor(t);
    for (int i = 0; i < 400 && t->objectWork->action != kLauncherFlight; ++i) Step();
    ASSERT_EQ(t->objectWork->action, kLauncherFlight);
    VxVector last = W(t)->rocket;
    int steps = 0;
    const uint8_t& strength = t->child->objectWork->collision->shapes[0].strength;
    // Out of flight the body's attack bits are clear (0xE2 without them).
    EXPECT_EQ(strength, 0xE0);
    while (t->objectWork->action == kLauncherFlight && steps < 100) {
        Step();
        ++steps;
        // The body counts its flight frames (the first on the frame of the
        // ignition, as it runs after the launcher); from the 17th it attacks
        // (bit 1 set, bit 0 clear).
        if (t->objectWork->action == kLauncherFlight) EXPECT_EQ(strength & 3, steps + 1 > 16 ? 2 : 0) << steps;
        // It follows the rocket.
        EXPECT_FLOAT_EQ(t->child->objectWork->pos.x, W(t)->rocket.x);
        const float moved = VecDistance(last, W(t)->rocket);
        if (t->objectWork->action == kLauncherFlight) EXPECT_NEAR(moved, 5.1f, 1e-3f);
        else EXPECT_LE(moved, 5.1f);
        last = W(t)->rocket;
    }
    // From (-200, 18, 0) to 140 away: 27 full steps and the last.
    EXPECT_EQ(steps, 28);
    EXPECT_EQ(t->objectWork->action, kLauncherArrived);
    // The struck rotor's flash came first (size 20, at the rotor); the
    // rocket's explosion is the last.
    ASSERT_EQ(gRocketBlasts.size(), 2u);
    EXPECT_FLOAT_EQ(gRocketBlasts[0].size, 20.0f);
    EXPECT_FLOAT_EQ(gRocketBlasts[1].position.x, goal.x);
    EXPECT_FLOAT_EQ(gRocketBlasts[1].position.y, goal.y);
    EXPECT_FLOAT_EQ(gRocketBlasts[1].size, 15.0f);
    Step();
    EXPECT_EQ(t->objectWork->action, kLauncherSpent);
}

// A rocket arriving 30 from a closed shutter: the shutter sees it for one
// frame and breaks after 3 to 12 frames counting that one (30 / 10 plus
// 0..9), scoring 20 with both break sounds. Unloaded and loaded again, the
// shutter stays destroyed (no collision) and the launcher spent.
TEST_F(RocketsTest, AGoal30FromTheShutterBreaksItAfter3To12Frames) {
    std::vector<int> seen;
    for (int seed = 1; seed <= 60; ++seed) {
        crt::srand(uint32_t(seed * 977));
        ResetStageCounters();
        Task* s = nullptr;
        Task* t = ReadyLauncher({270.0f, 0.0f, 0.0f}, 0, &s);
        StrikeRotor(t);
        for (int i = 0; i < 800 && t->objectWork->action != kLauncherArrived; ++i) Step();
        ASSERT_EQ(t->objectWork->action, kLauncherArrived);
        // The launcher ran first: the shutter has seen the rocket this frame.
        int frames = 1;
        while (s->objectWork->action != kBlastDestroyed && frames < 40) {
            Step();
            ++frames;
        }
        EXPECT_EQ(s->objectWork->action, kBlastDestroyed);
        EXPECT_EQ(SW(s)->arrived, nullptr);
        seen.push_back(frames);
        EXPECT_GE(frames, 3);
        EXPECT_LE(frames, 12);
        EXPECT_EQ(LiveCounters.score, 20);
        EXPECT_EQ(ChannelsOf(0x1022), 1);
        EXPECT_EQ(ChannelsOf(0x1011), 1);
        if (seed == 1) {
            SetObjectSlot* ss = s->setEntry;
            SetObjectSlot* ls = t->setEntry;
            FreeTask(s);
            FreeTask(t);
            SweepDeferredFree(1);
            EXPECT_EQ(ss->savedByte, kBlastDestroyed);
            EXPECT_EQ(ls->savedByte, 1);
            Task* s2 = Shutter(ss->savedByte);
            Task* t2 = Launcher({270.0f, 0.0f, 0.0f}, 0, ls->savedByte);
            EXPECT_EQ(s2->objectWork->action, kBlastDestroyed);
            EXPECT_EQ(t2->objectWork->action, kLauncherSpent);
            // Standing in its threshold, the player meets no destroyed shutter.
            player_->objectWork->pos = {300.0f, -3.0f, 0.0f};
            Step();
            EXPECT_FALSE(PlayerTouched(s2));
            Task* closed = Shutter(kBlastClosed, &ObjectLShelTV, {300.0f, 0.0f, 0.0f});
            Step();
            EXPECT_TRUE(PlayerTouched(closed));
            player_->objectWork->pos = {0.0f, 0.0f, 0.0f};
        }
        StopAllSoundEffects();
        ResetWorld();
        ResetSignalReceivers();
    }
    // The random part spreads the countdown over the whole range: both its
    // ends come up among 60 rockets.
    int least = 99, most = 0;
    for (int f : seen) {
        least = std::min(least, f);
        most = std::max(most, f);
    }
    EXPECT_LE(least, 4);
    EXPECT_GE(most, 11);
}

// One shutter triggered by a near player closes every open blast shutter:
// those that run after it on the same frame, those before it on the next;
// loading a blast shutter clears the trigger.
TEST_F(RocketsTest, OneTriggerClosesEveryLoadedBlastShutter) {
    Task* before = Shutter(kBlastOpen, &ObjectLShelTH, {300.0f, 0.0f, 0.0f});
    Task* near = Shutter(kBlastOpen, &ObjectLShelTH, {50.0f, 0.0f, 0.0f});
    Task* after = Shutter(kBlastOpen, &ObjectLShelTH, {-300.0f, 0.0f, 0.0f});
    Step();
    EXPECT_EQ(near->objectWork->action, kBlastFirstStroke);
    EXPECT_EQ(after->objectWork->action, kBlastFirstStroke);
    EXPECT_EQ(before->objectWork->action, kBlastOpen);
    EXPECT_EQ(BlastShuttersTriggered, 1);
    Step();
    EXPECT_EQ(before->objectWork->action, kBlastFirstStroke);
    Shutter(kBlastOpen, &ObjectLShelTH, {0.0f, 0.0f, 300.0f});
    EXPECT_EQ(BlastShuttersTriggered, 0);
    // Its door: triggered on the first frame, 0.05 down on the second.
    EXPECT_NEAR(SW(near)->doorOffset, 50.0f - 0.05f, 1e-4f);
}

// The strokes: to 25 at scale x + 0.05 a frame, waiting there for the Z
// angle's frames, to 0 at scale y + 0.05; closed, its receiver accepts.
TEST_F(RocketsTest, TheDoorClosesInTwoStrokesAndThenAccepts) {
    Task* s = Loaded(&ObjectLShelTV, {50.0f, 0.0f, 0.0f}, {3, 0, 4}, {4.95f, 2.45f, 0.0f});
    bool waiting = false;
    for (const SignalReceiver& r : SignalReceiverTable)
        if (r.variable == &reinterpret_cast<BlastShutterWork*>(s->velocityWork)->arrived)
            waiting = (r.channel & kReceiverWaiting) != 0;
    EXPECT_TRUE(waiting);
    Step();  // triggered
    Step();
    EXPECT_FLOAT_EQ(SW(s)->doorOffset, 45.0f);
    for (int i = 0; i < 4; ++i) Step();
    EXPECT_FLOAT_EQ(SW(s)->doorOffset, 25.0f);
    EXPECT_EQ(s->objectWork->action, kBlastFirstStroke);
    // Five frames at 25 (counting the one that reached it): past the four
    // of the Z angle.
    for (int i = 0; i < 3; ++i) Step();
    EXPECT_EQ(s->objectWork->action, kBlastFirstStroke);
    Step();
    EXPECT_EQ(s->objectWork->action, kBlastSecondStroke);
    for (int i = 0; i < 10 && s->objectWork->action == kBlastSecondStroke; ++i) Step();
    EXPECT_EQ(s->objectWork->action, kBlastClosed);
    for (const SignalReceiver& r : SignalReceiverTable)
        if (r.variable == &reinterpret_cast<BlastShutterWork*>(s->velocityWork)->arrived) EXPECT_EQ(r.channel, 3);
    // The door box follows the door: its centre at 25 + offset.
    Step();
    const CollisionShape& door = s->objectWork->collision->shapes[kShutterDoorShape];
    EXPECT_FLOAT_EQ(door.centre.y, 25.0f + SW(s)->doorOffset);
}

// ---- The camera shot

class ShutterShotTest : public RocketsTest {
protected:
    void SetUp() override {
        RocketsTest::SetUp();
        if (HasFatalFailure()) return;
        StartCamera(1);
    }
    void TearDown() override {
        FreeEverything();
        CameraTask = nullptr;
        FreeCamera();
        RocketsTest::TearDown();
    }
};

// The first up-and-down shutter to trigger holds player 0 still for 161
// frames under its user camera layer, then gives control back; a sideways
// one plays none.
TEST_F(ShutterShotTest, TheShotLasts161FramesAndGivesControlBack) {
    Task* h = Shutter(kBlastOpen, &ObjectLShelTH, {50.0f, 0.0f, 0.0f});
    Step();
    EXPECT_EQ(h->child, nullptr);
    EXPECT_EQ(PlayerControlEnabled[0], 1);
    Task* v = Shutter(kBlastOpen, &ObjectLShelTV, {0.0f, 0.0f, 50.0f});
    const int32_t top = CameraBlocks[0].top;
    Step();
    EXPECT_EQ(ShutterShotOwner, v);
    ASSERT_NE(v->child, nullptr);
    EXPECT_EQ(PlayerControlEnabled[0], 0);
    EXPECT_EQ(CameraBlocks[0].top, top + 1);
    // Counting the trigger's frame, on which the shot began.
    int frames = 1;
    for (;;) {
        Step();
        if (PlayerControlEnabled[0] != 0 || frames > 400) break;
        ++frames;
    }
    EXPECT_EQ(frames, 161);
    EXPECT_EQ(CameraBlocks[0].top, top);
    // A second shutter plays no second shot.
    Task* v2 = Shutter(kBlastOpen, &ObjectLShelTV, {0.0f, 0.0f, -50.0f});
    Step();
    EXPECT_EQ(v2->child, nullptr);
}

// Without a camera layer to take (the camera's top layer is its last), the
// shot ends at once and the player keeps his control.
TEST_F(ShutterShotTest, WithoutACameraLayerThePlayerKeepsControl) {
    CameraBlocks[0].top = kCameraLayerCount - 1;
    Shutter(kBlastOpen, &ObjectLShelTV, {0.0f, 0.0f, 50.0f});
    Step();
    Step();
    EXPECT_EQ(PlayerControlEnabled[0], 1);
}

// The points: look-at from (5985, -1391, -1232) to (5362, -1404, -1232), eye
// from (6305, -1460, -1232) to (6305, -1306, -1232) over 160 frames.
TEST_F(ShutterShotTest, TheShotMovesBetweenItsPoints) {
    struct Case {
        int32_t frames;
        VxVector look, eye;
    };
    const Case cases[] = {
        {0, {5985.0f, -1391.0f, -1232.0f}, {6305.0f, -1460.0f, -1232.0f}},
        {80, {5673.5f, -1397.5f, -1232.0f}, {6305.0f, -1383.0f, -1232.0f}},
        {160, {5362.0f, -1404.0f, -1232.0f}, {6305.0f, -1306.0f, -1232.0f}},
    };
    for (const Case& c : cases) {
        VxVector look, eye;
        ShutterShotPoints(c.frames, &look, &eye);
        EXPECT_NEAR(look.x, c.look.x, 1e-2f);
        EXPECT_NEAR(look.y, c.look.y, 1e-2f);
        EXPECT_NEAR(eye.y, c.eye.y, 1e-2f);
        EXPECT_NEAR(eye.z, c.eye.z, 1e-2f);
    }
}

// ---- Drawing

using RocketsDrawTest = stagetest::StageDrawScene<Stg11DataOverride>;

// The base in its colour; the warning lamp plain while waiting and in the
// blinking grey once rising; the rocket at its own position, not drawn while
// waiting or spent.
TEST_F(RocketsDrawTest, TheLauncherDrawsItsLampAndRocketByState) {
    stagetest::ColourQuadNode base(-1.0f, -0.6f, -0.3f, 0.3f, 255, 0, 0);
    stagetest::ColourQuadNode lamp(-0.5f, -0.1f, -0.3f, 0.3f, 255, 255, 255);
    stagetest::ColourQuadNode rocket(-0.15f, 0.15f, -0.15f, 0.15f, 0, 255, 0);
    stagetest::ColourQuadNode rotor(-0.1f, 0.1f, -0.1f, 0.1f, 0, 0, 255);
    Stg11DataOverride[int(Stg11Data::LauncherBase)] = &base.node;
    Stg11DataOverride[int(Stg11Data::WarningLamp)] = &lamp.node;
    Stg11DataOverride[int(Stg11Data::Rocket)] = &rocket.node;
    Stg11DataOverride[int(Stg11Data::Rotor)] = &rotor.node;
    Task* t = CreateTaskWithWorks(kTaskWorkObject, 2, &EmptyFunction, "RMISSILE");
    lowtest::LowObject<RocketLauncherWork> w;
    t->velocityWork = reinterpret_cast<PlayerVelocityWork*>(w.get());
    w->rocket = {0.6f, 0.0f, 0.0f};
    const uint32_t savedFrame = GlobalFrameCounter;
    GlobalFrameCounter = 20;  // the dark half of the blink: grey 0x80
    t->objectWork->action = kLauncherWaiting;
    auto frame = Draw(&Launcher11Display, t);
    EXPECT_TRUE(modeltest::Near(At(frame, -0.8f, 0.0f), 0xFF0000u, 8)) << std::hex << At(frame, -0.8f, 0.0f);
    EXPECT_TRUE(modeltest::Near(At(frame, -0.3f, 0.0f), 0xFFFFFFu, 8)) << std::hex << At(frame, -0.3f, 0.0f);
    EXPECT_EQ(At(frame, 0.6f, 0.0f), 0u);
    t->objectWork->action = kLauncherRising;
    frame = Draw(&Launcher11Display, t);
    EXPECT_TRUE(modeltest::Near(At(frame, -0.3f, 0.0f), 0x808080u, 8)) << std::hex << At(frame, -0.3f, 0.0f);
    EXPECT_TRUE(modeltest::Near(At(frame, 0.6f, 0.0f), 0x00FF00u, 8)) << std::hex << At(frame, 0.6f, 0.0f);
    t->objectWork->action = kLauncherSpent;
    frame = Draw(&Launcher11Display, t);
    EXPECT_EQ(At(frame, 0.6f, 0.0f), 0u);
    GlobalFrameCounter = savedFrame;
    t->velocityWork = nullptr;
}

// The shutter's door hangs at its offset (up and down: 0.5 up while the
// door offset reads 0.5) and is gone once destroyed.
TEST_F(RocketsDrawTest, TheDoorHangsAtItsOffsetUntilDestroyed) {
    stagetest::ColourQuadNode door(-0.3f, 0.3f, -0.3f, 0.3f, 0, 0, 255);
    Stg11DataOverride[int(Stg11Data::BlastDoorV)] = &door.node;
    Task* t = CreateTaskWithWorks(kTaskWorkObject, 2, &BlastShutterExecV, "LSHELTV");
    lowtest::LowObject<BlastShutterWork> w;
    t->velocityWork = reinterpret_cast<PlayerVelocityWork*>(w.get());
    w->doorOffset = 0.5f;
    t->objectWork->action = kBlastClosed;
    auto frame = Draw(&BlastShutterDisplay, t);
    EXPECT_TRUE(modeltest::Near(At(frame, 0.0f, 0.6f), 0x0000FFu, 8)) << std::hex << At(frame, 0.0f, 0.6f);
    EXPECT_EQ(At(frame, 0.0f, -0.1f), 0u);
    t->objectWork->action = kBlastDestroyed;
    frame = Draw(&BlastShutterDisplay, t);
    EXPECT_EQ(At(frame, 0.0f, 0.6f), 0u);
    t->velocityWork = nullptr;
}

// A closed shutter struck (its hit mark set) breaks its door off as one
// piece of flying debris: the door's own mesh model, drawn by the debris
// manager where the door hung (a mesh given as a chunk model would not draw).
TEST_F(RocketsDrawTest, ABrokenDoorFliesOffAsItsOwnModel) {
    stagetest::ColourQuadNode door(-0.3f, 0.3f, -0.3f, 0.3f, 0, 0, 255);
    Stg11DataOverride[int(Stg11Data::BlastDoorV)] = &door.node;
    Task* t = CreateTaskWithWorks(kTaskWorkObject, 2, &BlastShutterExecV, "LSHELTV");
    lowtest::LowObject<BlastShutterWork> w;
    t->velocityWork = reinterpret_cast<PlayerVelocityWork*>(w.get());
    t->objectWork->action = kBlastClosed;
    // A placement slot kept loaded whatever the range: no player is near.
    SetObjectSlot slot{};
    slot.flags = kSetSlotKeepLoaded;
    t->setEntry = &slot;
    auto debris = [&]() {
        vxClearDisplayListCache();
        ClearFrame();
        if (CrashDebrisManager != nullptr) DrawCrashDebris(CrashDebrisManager);
        return Frame();
    };
    EXPECT_EQ(At(debris(), 0.0f, 0.0f), 0u) << "no debris before the break";
    t->objectWork->nextAction = 1;
    t->exec(t);
    ASSERT_EQ(t->objectWork->action, kBlastDestroyed);
    const auto frame = debris();
    EXPECT_TRUE(modeltest::Near(At(frame, 0.0f, 0.0f), 0x0000FFu, 8)) << std::hex << At(frame, 0.0f, 0.0f);
    EXPECT_EQ(At(frame, 0.6f, 0.0f), 0u);
    t->velocityWork = nullptr;
    t->setEntry = nullptr;
}

}  // namespace
