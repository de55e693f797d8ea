// The iron bars of stages 13 and 14: the throw each bar computes at its load,
// the grab and the swing speed, the launch window (its light and cue), a press
// just before it (a plain drop) and inside it (the throw), the flight along
// the arc under the bar's own camera layer, the landing, and stage 14's one
// bar per player. Expected values are worked out here from the bar's rules in
// double precision, not taken from the bar's code.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <vector>

#include "platform/crt.h"
#include "src/land/c_colli.h"
#include "src/camera/camera.h"
#include "src/kernel/game_flow.h"
#include "src/land/land.h"
#include "src/kernel/memory.h"
#include "src/object/stage_lights.h"
#include "src/player/player.h"
#include "src/player/player_input.h"
#include "src/player/playersub.h"
#include "port/vx_angle.h"
#include "port/vx_motion.h"
#include "src/kernel/sequence.h"
#include "src/object/set.h"
#include "src/sound/sound.h"
#include "src/stg13/iron_bar.h"
#include "src/kernel/task.h"
#include "support/game_dir.h"
#include "tests/support/player_slots.h"
#include "tests/support/low_object.h"

namespace {

// The throw as the bar's rules give it, in double precision.
struct Expected {
    double vx, vy, vz;
    int rise, fall, total;
    int32_t launch, heading;
};
Expected ExpectedThrow(VxVector bar, VxVector land, double g) {
    const double y0 = std::max<double>(bar.y, land.y);
    const double dx = double(land.x) - bar.x, dz = double(land.z) - bar.z;
    const double d = std::hypot(dx, dz);
    const double apex = 0.3 * d + 20.0 + y0;
    const double t1 = std::sqrt(std::fabs(apex - bar.y) * 2.0 / g);
    const double t2 = std::sqrt(std::fabs(apex - land.y) * 2.0 / g);
    Expected e{};
    e.vx = dx / (t1 + t2);
    e.vy = t1 * g;
    e.vz = dz / (t1 + t2);
    e.rise = int(t1);
    e.fall = int(t2);
    e.total = int(t1 + t2);
    e.launch = int32_t(std::atan2(e.vy, e.vx) * kRadiansToAngle);
    e.heading = int32_t(std::atan2(dx, dz) * kRadiansToAngle);
    return e;
}

bool Stg13IronBarInWindow(int32_t launch, int32_t swing, bool backwards) {
    const uint32_t w = uint32_t(launch - swing) & 0xFFFFu;
    return backwards ? (w >= 1 && w <= 0x5554) : (w >= 0x5557 && w <= 0xAAAA);
}

struct ThrowCase {
    const char* name;
    VxVector bar, landing;
    float gravity;
    VxVector grab = {0.0f, -10.0f, 0.0f};  // where the rider touches the bar, from its middle
};

class IronBarTest : public ::testing::Test {
protected:
    void SetUp() override {
        InstallAllocatorTable();
        FreeAllTasks();
        SweepDeferredFree(1);
        baseHeld_ = GameBlocksHeld();
        slots_.Take(true, true);
        for (int p = 0; p < 2; ++p) {
            ControlRecords[p].pressed = 0;
        }
        LandInitBuffers();
        EnterSampleGameDir();
        InitSound();
        SoundEffectTables[0] = &kTable;
        SoundListeners[0] = VxVector{0, 0, 0};
        savedBlock_ = CameraBlocks[0];
        savedCamera_ = CameraStates[0];
        savedCameraCount_ = CameraCountInUse;
        CameraStates[0] = &camera_;
        CameraCountInUse = 1;
        CameraBlocks[0].top = 0;
        for (CameraLayer& l : CameraBlocks[0].modes) l.number = 0, l.function = nullptr;
        ResetStageLightState();
        StageEnded = 0;
        MissionNumber = 0;
        DemoMode = 0;
        crt::srand(47);
    }
    void TearDown() override {
        StopAllSoundEffects();
        SoundEffectTables[0] = nullptr;
        ExitSound();
        FreeAllTasks();
        LandFreeBuffers();
        StageEnded = 0;
        slots_.Restore();
        for (int p = 0; p < 2; ++p) {
            ControlRecords[p].pressed = 0;
        }
        CameraBlocks[0] = savedBlock_;
        CameraStates[0] = savedCamera_;
        CameraCountInUse = savedCameraCount_;
        ResetStageLightState();
        SweepDeferredFree(1);
        EXPECT_EQ(GameBlocksHeld(), baseHeld_);
    }

    Task* MakePlayer(int p, VxVector pos, float gravity) {
        Task* t = CreateTaskWithWorks(kTaskWorkObject | kTaskWorkVelocity, 1, &EmptyFunction, "player");
        if (t == nullptr) return nullptr;
        static const CollisionShape body = {0, kShapeSphere, 0x70, 0, 0, {0, 0, 0}, 5, 0, 0, 0, 0, 0};
        CollisionInit(t, &body, 1, 0);
        t->objectWork->pos = pos;
        PlayerObjectWorks[p] = t->objectWork;
        PlayerVelocityWorks[p] = t->velocityWork;
        playerWorks_[p] = PlayerWork{};
        playerWorks_[p].playerNumber = int8_t(p);
        playerWorks_[p].physics.gravity = gravity;
        PlayerWorks[p] = &playerWorks_[p];
        PlayerTasks[p] = t;
        return t;
    }
    static Task* MakeBar(TaskCallback load, VxVector at, VxVector landing, int16_t angleY = 0) {
        Task* t = CreateTaskWithWorks(kTaskWorkObject, 2, load, "IRONBAR");
        if (t == nullptr) return nullptr;
        t->objectWork->pos = at;
        t->objectWork->scale = landing;
        t->objectWork->ang = {0x13, angleY, 0x02};  // half length 20, grab radius 3 + 2
        load(t);
        return t;
    }
    static void Hit(Task* bar, Task* partner) {
        CollisionRecord* r = bar->objectWork->collision;
        r->hitCount = 1;
        r->hits[0] = {0, 0, 0, partner};
    }
    // One frame of the bar after the collision pass (which starts the hit
    // iterator afresh).
    static void Step(Task* bar) {
        CollisionResetHitIterator();
        bar->exec(bar);
        if (bar->objectWork != nullptr && bar->objectWork->collision != nullptr)
            bar->objectWork->collision->hitCount = 0;
    }
    static int Channels(int effect, uint32_t owner) {
        int n = 0;
        for (const SoundChannel& c : SoundChannels)
            if ((c.state & kChannelUsed) && c.effect == effect && c.owner == owner) ++n;
        return n;
    }

    // A rider grabbing standing 10 below the bar's middle; the grab frame.
    Task* GrabBar(const ThrowCase& c, Task** player) {
        *player = MakePlayer(0, {c.bar.x + c.grab.x, c.bar.y + c.grab.y, c.bar.z + c.grab.z}, c.gravity);
        // Placed as a stage would: heading along its throw.
        const double heading = std::atan2(double(c.landing.x) - c.bar.x, double(c.landing.z) - c.bar.z);
        Task* bar = MakeBar(&ObjectIronBar, c.bar, c.landing, int16_t(int32_t(heading * kRadiansToAngle)));
        Hit(bar, *player);
        Step(bar);
        return bar;
    }
    // The swing frames after the grab until the angle first lies in the
    // window (checked here on the bar's angles); 400 when never.
    int FramesToWindow(const ThrowCase& c) {
        Task* p = nullptr;
        Task* bar = GrabBar(c, &p);
        const IronBarWork* w = IronBarWorkOf(bar);
        const bool back = bar->spare[1] != 0;
        int n = 0;
        while (n < 400 && !Stg13IronBarInWindow(w->launchAngle, w->swingAngle, back)) {
            Step(bar);
            ++n;
        }
        FreeTask(bar);
        FreeTask(p);
        return n;
    }

    static constexpr SeEntry kRows[8] = {{5, 10, 0, 0, 0, 0}, {5, 10, 0, 0, 1, 0}, {5, 10, 0, 0, 2, 0},
                                         {5, 10, 0, 0, 3, 0}, {5, 10, 0, 0, 4, 0}, {5, 10, 0, 0, 5, 0},
                                         {5, 10, 0, 0, 6, 0}, {5, 10, 0, 0, 7, 0}};
    static constexpr SeTable kTable{8, kRows};

    size_t baseHeld_ = 0;
    sampletest::PlayerSlotsAside slots_;
    PlayerWork playerWorks_[2]{};
    CameraState camera_{};
    CameraBlock savedBlock_{};
    CameraState* savedCamera_ = nullptr;
    int32_t savedCameraCount_ = 0;
};

const ThrowCase kThrows[] = {
    {"level, ahead along +x", {1200, 40, -100}, {1480, 40, -100}, 0.08f},
    {"landing higher raises the apex", {0, 0, 0}, {120, 60, 200}, 0.08f},
    {"landing lower, backwards in x", {500, 200, 500}, {300, 50, 350}, 0.11f},
    {"short hop, strong gravity", {-50, 10, 20}, {-50, 0, -150}, 0.3f},
    // Heading 0 (the bar's frame is the world's): above and behind swings
    // forwards; 5 along the bar moves the camera's target by 5 t / T along x.
    {"forwards swing, grabbed off the middle", {0, 100, 0}, {0, 60, 250}, 0.08f, {5.0f, 6.0f, -8.0f}},
};

// ---- The throw each bar computes at its load ----

TEST_F(IronBarTest, TheThrowFollowsTheFormulas) {
    for (const ThrowCase& c : kThrows) {
        SCOPED_TRACE(c.name);
        ASSERT_NE(MakePlayer(0, c.bar, c.gravity), nullptr);
        Task* bar = MakeBar(&ObjectIronBar, c.bar, c.landing);
        ASSERT_NE(bar, nullptr);
        const IronBarWork* w = IronBarWorkOf(bar);
        ASSERT_NE(w, nullptr);
        EXPECT_EQ(bar->exec, &ObjectIronBarExec);
        const Expected e = ExpectedThrow(c.bar, c.landing, c.gravity);
        EXPECT_NEAR(w->velocityX, e.vx, 1e-4 + std::fabs(e.vx) * 1e-5);
        EXPECT_NEAR(w->velocityY, e.vy, 1e-4 + std::fabs(e.vy) * 1e-5);
        EXPECT_NEAR(w->velocityZ, e.vz, 1e-4 + std::fabs(e.vz) * 1e-5);
        EXPECT_EQ(w->riseFrames, e.rise);
        EXPECT_EQ(w->fallFrames, e.fall);
        EXPECT_EQ(w->totalFrames, e.total);
        EXPECT_NEAR(w->launchAngle, e.launch, 2);
        EXPECT_NEAR(w->throwHeading, e.heading, 2);
        // The bar faces its throw: angle Y within a quarter turn of the heading.
        const int16_t off = int16_t(bar->objectWork->ang.y - e.heading);
        EXPECT_LE(std::abs(int(off)), 0x4000);
        EXPECT_EQ(w->cameraLayer, -1);
        FreeTask(bar);
        FreeTask(PlayerTasks[0]);
        PlayerObjectWorks[0] = nullptr;
        PlayerWorks[0] = nullptr;
        PlayerVelocityWorks[0] = nullptr;
        PlayerTasks[0] = nullptr;
    }
}

TEST_F(IronBarTest, ABarTurnedAwayFromItsThrowTurnsHalfATurn) {
    ASSERT_NE(MakePlayer(0, {0, 0, 0}, 0.08f), nullptr);
    // The throw heads along +z (heading 0); the bar is placed facing -z.
    Task* bar = MakeBar(&ObjectIronBar, {0, 0, 0}, {0, 0, 300}, int16_t(0x8000));
    ASSERT_NE(IronBarWorkOf(bar), nullptr);
    EXPECT_EQ(bar->objectWork->ang.y & 0xFFFF, 0);
    // Exactly a quarter turn off stays.
    Task* side = MakeBar(&ObjectIronBar, {0, 0, 0}, {0, 0, 300}, int16_t(0x4000));
    EXPECT_EQ(side->objectWork->ang.y & 0xFFFF, 0x4000);
}

// ---- The grab ----

TEST_F(IronBarTest, TheGrabSwingSpeedFollowsTheRidersSpeed) {
    struct Case {
        float speed;
        double swing;
    } cases[] = {{1.23f, 10.0}, {0.0f, 3.0}, {0.5f, 0.5 / 62.8 * 360.0 + 3.0}, {5.0f, 10.0}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.speed);
        Task* p = MakePlayer(0, {1200, 30, -95}, 0.08f);  // below the bar, towards +z: a forward swing
        ASSERT_NE(p, nullptr);
        PlayerVelocityOf(p->velocityWork)->velocity = {c.speed * 0.6f, 0.0f, c.speed * 0.8f};
        Task* bar = MakeBar(&ObjectIronBar, {1200, 40, -100}, {1200, 40, 200});
        Hit(bar, p);
        Step(bar);
        const IronBarWork* w = IronBarWorkOf(bar);
        EXPECT_EQ(bar->objectWork->action, kIronBarSwinging);
        EXPECT_NEAR(std::fabs(w->swingSpeed), c.swing, 1e-4);
        EXPECT_EQ(p->objectWork->nextAction, kIronBarActionMotion);
        EXPECT_NE(p->objectWork->flags & kPlayerFlagActionRequest, 0);
        EXPECT_EQ(playerWorks_[0].actionArgument, kIronBarMotionSwing);
        EXPECT_EQ(bar->objectWork->character, kIronBarRegrabFrames);
        FreeTask(bar);
        FreeTask(p);
        PlayerObjectWorks[0] = nullptr;
        PlayerWorks[0] = nullptr;
        PlayerVelocityWorks[0] = nullptr;
        PlayerTasks[0] = nullptr;
    }
}

TEST_F(IronBarTest, TheStartAngleChoosesTheSwingDirection) {
    // Offsets from the bar in its own frame (heading 0: local z is world z):
    // above and ahead is at most a quarter turn, so backwards; below and ahead
    // lies past three quarters, so forwards; above and behind lies between a
    // quarter and a half: forwards; below and behind between a half and three
    // quarters: backwards.
    struct Case {
        float y, z;
        bool backwards;
    } cases[] = {{6, 8, true}, {-6, 8, false}, {6, -8, false}, {-6, -8, true}};
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.y << "," << c.z);
        Task* p = MakePlayer(0, {0, 100 + c.y, c.z}, 0.08f);
        Task* bar = MakeBar(&ObjectIronBar, {0, 100, 0}, {0, 100, 300});
        ASSERT_EQ(bar->objectWork->ang.y & 0xFFFF, 0);
        Hit(bar, p);
        Step(bar);
        const IronBarWork* w = IronBarWorkOf(bar);
        EXPECT_EQ(bar->spare[1], c.backwards ? 1u : 0u);
        EXPECT_EQ(w->swingSpeed < 0, c.backwards);
        EXPECT_EQ(playerWorks_[0].actionArgument, c.backwards ? kIronBarMotionSwingBack : kIronBarMotionSwing);
        EXPECT_NEAR(w->swingAngle, std::atan2(double(c.y), double(c.z)) * kRadiansToAngle, 2.0);
        FreeTask(bar);
        FreeTask(p);
        PlayerObjectWorks[0] = nullptr;
        PlayerWorks[0] = nullptr;
        PlayerVelocityWorks[0] = nullptr;
        PlayerTasks[0] = nullptr;
    }
}

// ---- The window, the press and the flight ----

class IronBarFlightTest : public IronBarTest, public ::testing::WithParamInterface<ThrowCase> {
protected:
    Task* Grab(Task** player) { return GrabBar(GetParam(), player); }
    int FramesToWindow() { return IronBarTest::FramesToWindow(GetParam()); }
};

TEST_P(IronBarFlightTest, InTheWindowTheRiderIsLitAndCued) {
    Task* p = nullptr;
    Task* bar = Grab(&p);
    IronBarWork* w = IronBarWorkOf(bar);
    const bool back = bar->spare[1] != 0;
    const uint32_t owner = uint32_t(reinterpret_cast<uintptr_t>(bar->objectWork));
    bool sawWindow = false, sawOutside = false;
    // The bar's axis lies across the throw, horizontal.
    const ThrowCase& c = GetParam();
    double ax = double(c.landing.z) - c.bar.z, az = -(double(c.landing.x) - c.bar.x);
    const double len = std::hypot(ax, az);
    ax /= len;
    az /= len;
    const double along = c.grab.x * ax + c.grab.z * az;
    for (int n = 0; n < 400; ++n) {
        Step(bar);
        ASSERT_EQ(bar->objectWork->action, kIronBarSwinging);
        // The rider's hand stays where he grabbed along the bar, 10 from it.
        const VxVector r = p->objectWork->pos;
        const double dx = double(r.x) - c.bar.x, dy = double(r.y) - c.bar.y, dz = double(r.z) - c.bar.z;
        const double on = dx * ax + dz * az;
        EXPECT_NEAR(std::fabs(on), std::fabs(along), 1e-2) << "frame " << n;
        const double ox = dx - on * ax, oz = dz - on * az;
        EXPECT_NEAR(std::sqrt(ox * ox + dy * dy + oz * oz), 10.0, 1e-2) << "frame " << n;
        const bool in = Stg13IronBarInWindow(w->launchAngle, w->swingAngle, back);
        EXPECT_EQ(StageLightIndexes.player[0], in ? kIronBarLightSlot : 0) << "frame " << n;
        if (in && bar->objectWork->character == 0) {
            EXPECT_EQ(Channels(kIronBarWindowEffect, owner), 1);
        }
        sawWindow |= in;
        sawOutside |= !in;
    }
    EXPECT_TRUE(sawWindow);
    EXPECT_TRUE(sawOutside);
}

TEST_P(IronBarFlightTest, APressOneFrameBeforeTheWindowOnlyDrops) {
    const int n = FramesToWindow();
    ASSERT_GT(n, 1);
    ASSERT_LT(n, 400);
    Task* p = nullptr;
    Task* bar = Grab(&p);
    for (int i = 0; i < n - 2; ++i) Step(bar);
    ControlRecords[0].pressed = 0x4;
    Step(bar);  // this frame's swing ends just outside the window
    ControlRecords[0].pressed = 0;
    EXPECT_EQ(bar->objectWork->action, kIronBarIdle);
    EXPECT_EQ(bar->objectWork->character, kIronBarRegrabFrames);
    EXPECT_EQ(p->objectWork->nextAction, kIronBarActionRelease);
    EXPECT_EQ(playerWorks_[0].actionArgument, 0);
    EXPECT_EQ(IronBarWorkOf(bar)->cameraLayer, -1);
    // No flight follows: the rider is left where he is.
    const VxVector at = p->objectWork->pos;
    for (int i = 0; i < 5; ++i) Step(bar);
    EXPECT_EQ(p->objectWork->pos.x, at.x);
    EXPECT_EQ(p->objectWork->pos.y, at.y);
    EXPECT_EQ(bar->objectWork->action, kIronBarIdle);
}

TEST_P(IronBarFlightTest, APressInTheWindowThrowsAlongTheArcAndLands) {
    const ThrowCase& c = GetParam();
    const int n = FramesToWindow();
    ASSERT_LT(n, 400);
    Task* p = nullptr;
    Task* bar = Grab(&p);
    for (int i = 0; i < n - 1; ++i) Step(bar);
    ControlRecords[0].pressed = 0x4;
    Step(bar);
    ControlRecords[0].pressed = 0;
    ASSERT_EQ(bar->objectWork->action, kIronBarThrown);
    const bool back = bar->spare[1] != 0;
    EXPECT_EQ(playerWorks_[0].actionArgument, back ? kIronBarMotionThrowBack : kIronBarMotionThrow);
    const Expected e = ExpectedThrow(c.bar, c.landing, c.gravity);
    const double g = c.gravity;
    for (int t = 0; t <= e.total; ++t) {
        Step(bar);
        ASSERT_EQ(bar->objectWork->action, kIronBarThrown) << "t " << t;
        // The flight point; the camera's target adds the grab's offset along
        // the bar (only the heading-0 case has one: along x) times t / T.
        const double x = c.bar.x + e.vx * t, y = c.bar.y + e.vy * t - g * t * t / 2.0, z = c.bar.z + e.vz * t;
        const double tol = 2e-3 * (1.0 + t);
        EXPECT_NEAR(IronBarCameraTarget[0].x, x + c.grab.x * double(t) / e.total, tol) << "t " << t;
        EXPECT_NEAR(IronBarCameraTarget[0].y, y, tol) << "t " << t;
        EXPECT_NEAR(IronBarCameraTarget[0].z, z, tol) << "t " << t;
        EXPECT_NEAR(p->objectWork->pos.x, x, tol) << "t " << t;
        EXPECT_NEAR(p->objectWork->pos.z, z, tol) << "t " << t;
        EXPECT_NEAR(IronBarCameraProgress[0], double(t) / e.total, 1e-5);
        EXPECT_EQ(IronBarWorkOf(bar)->cameraLayer, 15);
        EXPECT_EQ(CameraBlocks[0].modes[15].function, &IronBarFlightCamera);
        if (t == e.total / 3) {
            EXPECT_EQ(playerWorks_[0].actionArgument, back ? kIronBarMotionFlightBack : kIronBarMotionFlight);
        }
    }
    EXPECT_EQ(playerWorks_[0].actionArgument, kIronBarMotionFlightEnd);
    // The landing: action 15, the arc's velocity at t, countdown 2.
    const int t = e.total + 1;
    Step(bar);
    EXPECT_EQ(bar->objectWork->action, kIronBarIdle);
    EXPECT_EQ(p->objectWork->nextAction, kIronBarActionRelease);
    EXPECT_NE(p->objectWork->flags & kPlayerFlagActionRequest, 0);
    EXPECT_EQ(playerWorks_[0].actionArgument, 0);
    const VxVector v = PlayerVelocityOf(p->velocityWork)->velocity;
    EXPECT_NEAR(v.x, e.vx, 1e-4 + std::fabs(e.vx) * 1e-5);
    EXPECT_NEAR(v.y, e.vy - g * t, 1e-3);
    EXPECT_NEAR(v.z, e.vz, 1e-4 + std::fabs(e.vz) * 1e-5);
    EXPECT_EQ(playerWorks_[0].noControlTimer, kIronBarLandingCountdown);
    // The camera layer went with the landing.
    EXPECT_EQ(IronBarWorkOf(bar)->cameraLayer, -1);
    EXPECT_EQ(CameraBlocks[0].modes[15].number, 0);
    EXPECT_LT(CameraBlocks[0].top, 15);
}

INSTANTIATE_TEST_SUITE_P(Throws, IronBarFlightTest, ::testing::ValuesIn(kThrows));

TEST_F(IronBarTest, TheRidersMotionFrameFollowsTheSwingAngle) {
    // The rider's current motion row plays a motion of 41 frames.
    constexpr int kSlot = kCharacterMotionCount - 1;
    lowtest::LowObject<VxMotion> motionRecord(VxMotion{nullptr, 41, 0, 0});  // below 4 GiB (32-bit references)
    VxMotion& motion = *motionRecord;
    const CharacterMotionEntry saved = CharacterMotionTable[kSlot];
    CharacterMotionTable[kSlot].motion = &motion;
    const PlayerMotionRow rows[1] = {{int16_t(kSlot), 0, 3, 0, 0.25f, 0.5f}};
    const ThrowCase& c = kThrows[0];
    Task* p = nullptr;
    Task* bar = GrabBar(c, &p);
    playerWorks_[0].motion.rows = rows;
    playerWorks_[0].motion.current = 0;
    const IronBarWork* w = IronBarWorkOf(bar);
    for (int n = 0; n < 60; ++n) {
        Step(bar);
        ASSERT_EQ(bar->objectWork->action, kIronBarSwinging);
        const double expected = double(w->swingAngle & 0xFFFF) / 65535.0 * 40.0;
        EXPECT_NEAR(playerWorks_[0].motion.frame, expected, 1e-3) << "frame " << n;
    }
    FreeTask(bar);
    CharacterMotionTable[kSlot] = saved;
}

TEST_F(IronBarTest, TheWindowIsA16BitDifference) {
    struct Case {
        int32_t launch, swing;
        bool backwards, inside;
        int32_t offset;
    } cases[] = {
        {0x6000, 0x6000 - 0x5557, false, true, 0},
        {0x6000, 0x6000 - 0xAAAA, false, true, 0xAAAA - 0x5557},
        {0x6000, 0x6000 - 0x5556, false, false, -1},
        {0x6000, 0x6000 - 0xAAAB, false, false, 0xAAAB - 0x5557},
        {0x1000, 0x1000 - 1, true, true, 0},
        {0x1000, 0x1000 - 0x5554, true, true, 0x5553},
        {0x1000, 0x1000, true, false, -1},
        {0x1000, 0x1000 - 0x5555, true, false, 0x5554},
        // Wrapped: launch 0x100 and swing 0x30000 + 0xB000 differ by 0x5100 mod 0x10000.
        {0x100, 0x3B000, true, true, 0x50FF},
        {0x100, 0x3B000, false, false, 0x5100 - 0x5557},
        {0x2000, -0x8000, false, true, 0xA000 - 0x5557},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << std::hex << c.launch << " " << c.swing << " " << c.backwards);
        int32_t offset = 12345;
        EXPECT_EQ(IronBarInWindow(c.launch, c.swing, c.backwards, &offset), c.inside);
        EXPECT_EQ(offset, c.offset);
    }
}

TEST_F(IronBarTest, ARefusedCameraLayerIsAskedForAgainEveryFrame) {
    const ThrowCase& c = kThrows[0];
    const int n = FramesToWindow(c);
    ASSERT_LT(n, 400);
    Task* p = nullptr;
    Task* bar = GrabBar(c, &p);
    IronBarWork* w = IronBarWorkOf(bar);
    // A camera whose top is layer 15 has no layer above it to give.
    CameraBlocks[0].top = 15;
    for (int i = 0; i < n - 1; ++i) Step(bar);
    ControlRecords[0].pressed = 0x4;
    Step(bar);
    ControlRecords[0].pressed = 0;
    ASSERT_EQ(bar->objectWork->action, kIronBarThrown);
    for (int i = 0; i < 3; ++i) {
        Step(bar);
        EXPECT_EQ(w->cameraLayer, -1);
        EXPECT_EQ(bar->objectWork->action, kIronBarThrown) << "the throw goes on without its camera";
    }
    CameraBlocks[0].top = 3;
    Step(bar);
    EXPECT_EQ(w->cameraLayer, 15);
    EXPECT_EQ(CameraBlocks[0].modes[15].function, &IronBarFlightCamera);
    EXPECT_EQ(CameraBlocks[0].top, 15);
}

TEST_F(IronBarTest, TheFlightCameraStaysWithinReachAndRises) {
    IronBarCameraTarget[0] = {100, 50, 0};
    CameraBlocks[0].state.eye = {100 + 300, 0, 0};
    IronBarCameraProgress[0] = 0.0f;
    IronBarFlightCamera(&CameraBlocks[0], &CameraBlocks[0].modes[15]);
    EXPECT_NEAR(CameraWorkRecord.eye.x, 150.0f, 1e-3);
    EXPECT_NEAR(CameraWorkRecord.eye.y, 20.0f, 1e-3);  // 30 below at the start
    EXPECT_NEAR(CameraWorkRecord.eye.z, 0.0f, 1e-3);
    EXPECT_EQ(CameraWorkRecord.target.x, 100.0f);
    EXPECT_EQ(CameraWorkRecord.collision, 1);
    IronBarCameraProgress[0] = 1.0f;
    CameraBlocks[0].state.eye = {100, 0, 20};  // within reach: kept
    IronBarFlightCamera(&CameraBlocks[0], &CameraBlocks[0].modes[15]);
    EXPECT_NEAR(CameraWorkRecord.eye.z, 20.0f, 1e-3);
    EXPECT_NEAR(CameraWorkRecord.eye.y, 80.0f, 1e-3);  // 30 above at the end
}

// ---- Stage 14: one bar per player ----

TEST_F(IronBarTest, Stage14MakesOneBarPerPlayerEachForItsOwn) {
    Task* p0 = MakePlayer(0, {0, 90, 0}, 0.08f);
    Task* p1 = MakePlayer(1, {0, 90, 0}, 0.08f);
    Task* bar = MakeBar(&ObjectIronBar14, {0, 100, 0}, {0, 100, 300});
    ASSERT_NE(IronBarWorkOf(bar), nullptr);
    EXPECT_EQ(bar->exec, &ObjectIronBar14Exec);
    Task* clone = bar->child;
    ASSERT_NE(clone, nullptr);
    EXPECT_EQ(clone->next, clone) << "one clone";
    ASSERT_NE(IronBarWorkOf(clone), nullptr);
    EXPECT_EQ(clone->exec, &ObjectIronBar14Exec);
    EXPECT_EQ(clone->objectWork->spare, 1);
    EXPECT_EQ(clone->objectWork->pos.y, 100.0f);
    EXPECT_EQ(clone->objectWork->scale.z, 300.0f);

    // Player 0 touching the clone, player 1 the placed bar: nothing.
    Hit(clone, p0);
    Step(clone);
    EXPECT_EQ(clone->objectWork->action, kIronBarIdle);
    Hit(bar, p1);
    Step(bar);
    EXPECT_EQ(bar->objectWork->action, kIronBarIdle);
    Hit(clone, p1);
    Step(clone);
    EXPECT_EQ(clone->objectWork->action, kIronBarSwinging);
    EXPECT_EQ(IronBarWorkOf(clone)->rider, 1);
    EXPECT_EQ(p1->objectWork->nextAction, kIronBarActionMotion);
    // Player 0 on the placed bar: it grabs.
    Hit(bar, p0);
    Step(bar);
    EXPECT_EQ(bar->objectWork->action, kIronBarSwinging);
    EXPECT_EQ(IronBarWorkOf(bar)->rider, 0);

    // Stage cleared: the bars free themselves and let their riders go.
    StageEnded = 1;
    Step(bar);
    EXPECT_EQ(bar->exec, &FreeTask);
    FreeTask(bar);
    EXPECT_EQ(p0->objectWork->nextAction, kIronBarActionRelease);
    EXPECT_EQ(p1->objectWork->nextAction, kIronBarActionRelease);
}

TEST_F(IronBarTest, Stage14WithOnePlayerMakesNoClone) {
    MakePlayer(0, {0, 90, 0}, 0.08f);
    Task* bar = MakeBar(&ObjectIronBar14, {0, 100, 0}, {0, 100, 300});
    ASSERT_NE(IronBarWorkOf(bar), nullptr);
    EXPECT_EQ(bar->child, nullptr);
}

}  // namespace
