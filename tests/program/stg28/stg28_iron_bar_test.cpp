// Stage 28's iron swing bar: the throw worked out at its load (a landing 100
// away level with the bar: apex 50 above it, equal rise and fall), the grab
// (the swing angle picks the direction; the rider's speed the swing speed),
// the release window with its light and sound, a press just outside it (a
// drop), a press inside it (the flight along the arc, ending the frame after
// the counter passes T with the arc's velocity), the cooldown after a
// release, the posts child, and a gravity of 0 (no throw). Expected values
// are worked out here from the bar's rules in double precision.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>

#include "platform/crt.h"
#include "port/vx_angle.h"
#include "src/camera/camera.h"
#include "src/kernel/game_flow.h"
#include "src/kernel/memory.h"
#include "src/kernel/sequence.h"
#include "src/kernel/task.h"
#include "src/land/c_colli.h"
#include "src/land/land.h"
#include "src/object/set.h"
#include "src/object/stage_lights.h"
#include "src/player/player.h"
#include "src/player/player_input.h"
#include "src/player/playersub.h"
#include "src/sound/sound.h"
#include "src/stagecommon/iron_bar_flight.h"
#include "src/stg28/iron_bar28.h"
#include "src/stg28/stg28_data.h"
#include "support/game_dir.h"
#include "tests/support/colour_chunk_square.h"
#include "tests/support/player_slots.h"
#include "tests/support/stage_draw_scene.h"

namespace stg28_iron_bar_test {

using namespace stg28;

// The throw as the bar's rules give it.
struct Expected {
    double vx, vy, vz, t1, t2;
    int rise, fall, total;
    int32_t release;
};
Expected ExpectedThrow(VxVector bar, VxVector land, double g) {
    const double h0 = std::max<double>(bar.y, land.y);
    const double dx = double(land.x) - bar.x, dz = double(land.z) - bar.z;
    const double apex = 0.3 * std::hypot(dx, dz) + 20.0 + h0;
    Expected e{};
    e.t1 = std::sqrt(std::fabs(2.0 * (apex - bar.y) / g));
    e.t2 = std::sqrt(std::fabs(2.0 * (apex - land.y) / g));
    e.vx = dx / (e.t1 + e.t2);
    e.vy = e.t1 * g;
    e.vz = dz / (e.t1 + e.t2);
    e.rise = int(e.t1);
    e.fall = int(e.t2);
    e.total = int(e.t1 + e.t2);
    e.release = int32_t(std::atan2(e.vy, e.vx) * kRadiansToAngle);
    return e;
}

// The release window: d = release - swing as an unsigned 16-bit value,
// 1..21844 for w > 0, 21846 < d <= 43690 for w <= 0.
bool InWindow(int32_t release, int32_t swing, float w) {
    const uint32_t d = uint32_t(release - swing) & 0xFFFFu;
    return w > 0.0f ? (d >= 1 && d <= 21844) : (d > 21846 && d <= 43690);
}

constexpr float kGravity = 0.08f;
const VxVector kBar = {200.0f, 100.0f, -50.0f};
// 100 ahead along +z, level with the bar: the throw heads along angle y 0.
const VxVector kLanding = {200.0f, 100.0f, 50.0f};

class Stg28IronBarTest : public ::testing::Test {
protected:
    void SetUp() override {
        InstallAllocatorTable();
        FreeAllTasks();
        SweepDeferredFree(1);
        baseHeld_ = GameBlocksHeld();
        slots_.Take(true, true);
        for (ControlRecord& c : ControlRecords) c.pressed = 0;
        LandInitBuffers();
        EnterSampleGameDir();
        InitSound();
        SoundEffectTables[0] = &kTable;
        SoundEffectTables[2] = &kTable;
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
        crt::srand(28);
    }
    void TearDown() override {
        StopAllSoundEffects();
        SoundEffectTables[0] = nullptr;
        SoundEffectTables[2] = nullptr;
        ExitSound();
        FreeAllTasks();
        LandFreeBuffers();
        slots_.Restore();
        for (ControlRecord& c : ControlRecords) c.pressed = 0;
        CameraBlocks[0] = savedBlock_;
        CameraStates[0] = savedCamera_;
        CameraCountInUse = savedCameraCount_;
        ResetStageLightState();
        SweepDeferredFree(1);
        EXPECT_EQ(GameBlocksHeld(), baseHeld_);
    }

    Task* MakePlayer(VxVector pos, float gravity) {
        Task* t = CreateTaskWithWorks(kTaskWorkObject | kTaskWorkVelocity, 1, &EmptyFunction, "player");
        if (t == nullptr) return nullptr;
        static const CollisionShape body = {0, kShapeSphere, 0x70, 0, 0, {0, 0, 0}, 5, 0, 0, 0, 0, 0};
        CollisionInit(t, &body, 1, 0);
        t->objectWork->pos = pos;
        PlayerObjectWorks[0] = t->objectWork;
        PlayerVelocityWorks[0] = t->velocityWork;
        playerWork_ = PlayerWork{};
        playerWork_.physics.gravity = gravity;
        PlayerWorks[0] = &playerWork_;
        PlayerTasks[0] = t;
        return t;
    }
    static Task* MakeBar(VxVector at, VxVector landing, int32_t angleY = 0, int32_t angleZ = 0) {
        Task* t = CreateTaskWithWorks(kTaskWorkObject, 2, &LoadIronBar28, "IRONBAR");
        if (t == nullptr) return nullptr;
        t->objectWork->pos = at;
        t->objectWork->scale = landing;
        t->objectWork->ang = {100, angleY, angleZ};
        t->exec(t);
        return t;
    }
    static void Hit(Task* bar, Task* partner) {
        CollisionRecord* r = bar->objectWork->collision;
        r->hitCount = 1;
        r->hits[0] = {0, 0, 0, partner};
    }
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
    // A player standing still 10 from the bar's axis at the swing angle a
    // (the bar's frame is the world's: angle y 0), grabbing it.
    Task* GrabAt(int32_t a, Task** player) {
        const double r = double(a) / kRadiansToAngle;
        *player =
            MakePlayer({kBar.x, float(kBar.y + 10.0 * std::sin(r)), float(kBar.z + 10.0 * std::cos(r))}, kGravity);
        Task* bar = MakeBar(kBar, kLanding);
        Hit(bar, *player);
        Step(bar);
        return bar;
    }
    // Frames of swinging after the grab until the swing first lies in the
    // window (checked here on the bar's angles); 600 when never.
    int FramesToWindow(int32_t a) {
        Task* p = nullptr;
        Task* bar = GrabAt(a, &p);
        const IronBar28Work* w = IronBar28WorkOf(bar);
        int n = 0;
        while (n < 600 && !InWindow(w->releaseAngle, w->swingAngle, w->swingSpeed)) {
            Step(bar);
            ++n;
        }
        FreeTask(bar);
        FreeTask(p);
        SweepDeferredFree(1);
        return n;
    }

    static constexpr SeEntry kRows[16] = {
        {5, 10, 0, 0, 0, 0},  {5, 10, 0, 0, 1, 0},  {5, 10, 0, 0, 2, 0},  {5, 10, 0, 0, 3, 0},
        {5, 10, 0, 0, 4, 0},  {5, 10, 0, 0, 5, 0},  {5, 10, 0, 0, 6, 0},  {5, 10, 0, 0, 7, 0},
        {5, 10, 0, 0, 8, 0},  {5, 10, 0, 0, 9, 0},  {5, 10, 0, 0, 10, 0}, {5, 10, 0, 0, 11, 0},
        {5, 10, 0, 0, 12, 0}, {5, 10, 0, 0, 13, 0}, {5, 10, 0, 0, 14, 0}, {5, 10, 0, 0, 15, 0}};
    static constexpr SeTable kTable{16, kRows};

    size_t baseHeld_ = 0;
    sampletest::PlayerSlotsAside slots_;
    PlayerWork playerWork_{};
    CameraState camera_{};
    CameraBlock savedBlock_{};
    CameraState* savedCamera_ = nullptr;
    int32_t savedCameraCount_ = 0;
};

// ---- The load

TEST_F(Stg28IronBarTest, ALandingLevelAndAHundredAwayPeaksFiftyAboveWithEqualRiseAndFall) {
    ASSERT_NE(MakePlayer({0, 0, 0}, kGravity), nullptr);
    Task* bar = MakeBar(kBar, kLanding);
    const IronBar28Work* w = IronBar28WorkOf(bar);
    ASSERT_NE(w, nullptr);
    EXPECT_EQ(bar->exec, &IronBar28Exec);
    // H = 0.3 x 100 + 20 + h0 = bar + 50: t1 = t2 = sqrt(100 / g).
    const double t = std::sqrt(100.0 / kGravity);
    EXPECT_EQ(w->riseFrames, int(t));
    EXPECT_EQ(w->fallFrames, int(t));
    EXPECT_EQ(w->flightFrames, int(2.0 * t));
    // The apex of the arc: vy^2 / 2g above the bar.
    EXPECT_NEAR(double(w->velocityY) * w->velocityY / (2.0 * kGravity), 50.0, 1e-3);
    EXPECT_NEAR(w->velocityX, 0.0, 1e-6);
    EXPECT_NEAR(w->velocityZ, 100.0 / (2.0 * t), 1e-4);
    const Expected e = ExpectedThrow(kBar, kLanding, kGravity);
    EXPECT_NEAR(w->releaseAngle, e.release, 2);
    EXPECT_EQ(w->cameraLayer, -1);
    // Angle z keeps only its low 4 bits n: the bar's shape is 3 + n thick, 22 long.
    Task* wide = MakeBar(kBar, kLanding, 0, 0x1235);
    EXPECT_EQ(wide->objectWork->ang.z, 5);
    const CollisionShape& s = wide->objectWork->collision->shapes[0];
    EXPECT_FLOAT_EQ(s.a, 8.0f);
    EXPECT_FLOAT_EQ(s.b, 22.0f);
    EXPECT_EQ(s.form, kShapeTiltedCylinder);
    EXPECT_EQ(s.classMask, 0x70);
    EXPECT_EQ(s.flags, 0x800000u);
    EXPECT_EQ(s.angleZ, 0x4000);
}

TEST_F(Stg28IronBarTest, TheBarTurnsHalfATurnWhenItFacesAwayFromTheThrow) {
    ASSERT_NE(MakePlayer({0, 0, 0}, kGravity), nullptr);
    // The throw heads along +z (yaw 0).
    EXPECT_EQ(MakeBar(kBar, kLanding, 0x8000)->objectWork->ang.y & 0xFFFF, 0);
    EXPECT_EQ(MakeBar(kBar, kLanding, 0x4001)->objectWork->ang.y & 0xFFFF, 0xC001);
    EXPECT_EQ(MakeBar(kBar, kLanding, 0x4000)->objectWork->ang.y & 0xFFFF, 0x4000);
}

TEST_F(Stg28IronBarTest, ThePostsChildRegistersTwoShapes) {
    ASSERT_NE(MakePlayer({0, 0, 0}, kGravity), nullptr);
    Task* bar = MakeBar(kBar, kLanding);
    Task* posts = bar->child;
    ASSERT_NE(posts, nullptr);
    EXPECT_EQ(posts->next, posts) << "one child";
    EXPECT_EQ(posts->exec, &IronBar28PostsExec);
    const CollisionRecord* r = posts->objectWork->collision;
    ASSERT_NE(r, nullptr);
    ASSERT_EQ(r->shapeCount, 2);
    EXPECT_FLOAT_EQ(r->shapes[0].centre.x, 37.1f);
    EXPECT_FLOAT_EQ(r->shapes[1].centre.x, -37.1f);
    for (int i = 0; i < 2; ++i) {
        EXPECT_EQ(r->shapes[i].classMask, 0x77);
        EXPECT_FLOAT_EQ(r->shapes[i].a, 10.0f);
        EXPECT_FLOAT_EQ(r->shapes[i].b, 7.2f);
    }
    EXPECT_EQ(posts->objectWork->pos.x, kBar.x);
    EXPECT_EQ(posts->objectWork->pos.z, kBar.z);
}

// ---- The grab

TEST_F(Stg28IronBarTest, TheSwingAngleAtTheGrabPicksTheDirection) {
    struct Case {
        int32_t angle;
        bool backwards;
    } const cases[] = {{0x3000, true}, {0x5000, false}, {0x9000, true}, {0xD000, false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << std::hex << c.angle);
        Task* p = nullptr;
        Task* bar = GrabAt(c.angle, &p);
        const IronBar28Work* w = IronBar28WorkOf(bar);
        EXPECT_EQ(bar->objectWork->action, kBar28Swinging);
        EXPECT_NEAR(double(uint32_t(w->swingAngle) & 0xFFFF), double(c.angle), 2.0);
        // A standing grab swings at 3, negated backwards.
        EXPECT_FLOAT_EQ(w->swingSpeed, c.backwards ? -3.0f : 3.0f);
        EXPECT_EQ(bar->spare[0], c.backwards ? 1u : 0u);
        EXPECT_EQ(p->objectWork->nextAction, 9);
        EXPECT_EQ(playerWork_.actionArgument, c.backwards ? 0xC1 : 0xC0);
        EXPECT_EQ(Channels(kBar28GrabSound, 0), 1);
        StopAllSoundEffects();
        FreeTask(bar);
        FreeTask(p);
        SweepDeferredFree(1);
    }
}

TEST_F(Stg28IronBarTest, APlayerAtFortyAFrameSwingsAtTheCapOfTen) {
    struct Case {
        float speed;
        double swing;
    } const cases[] = {{40.0f, 10.0}, {0.5f, 0.5 / 62.8 * 360.0 + 3.0}, {0.0f, 3.0}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.speed);
        Task* p = MakePlayer({kBar.x, kBar.y - 6.0f, kBar.z + 8.0f}, kGravity);
        PlayerVelocityOf(p->velocityWork)->velocity = {0.0f, c.speed * 0.6f, c.speed * 0.8f};
        Task* bar = MakeBar(kBar, kLanding);
        Hit(bar, p);
        Step(bar);
        EXPECT_NEAR(std::fabs(IronBar28WorkOf(bar)->swingSpeed), c.swing, 1e-4);
        FreeTask(bar);
        FreeTask(p);
        SweepDeferredFree(1);
    }
}

// ---- The window

TEST_F(Stg28IronBarTest, InsideTheWindowThePlayerIsLitByLightFourAndTheSoundPlays) {
    Task* p = nullptr;
    Task* bar = GrabAt(0x5000, &p);
    const IronBar28Work* w = IronBar28WorkOf(bar);
    const uint32_t owner = SoundOwnerKey(bar->objectWork);
    bool sawIn = false, sawOut = false;
    for (int n = 0; n < 400; ++n) {
        Step(bar);
        ASSERT_EQ(bar->objectWork->action, kBar28Swinging);
        // The hand stays 10 below the bar's axis at the grab's offset.
        const VxVector r = p->objectWork->pos;
        EXPECT_NEAR(std::hypot(double(r.y) - kBar.y, double(r.z) - kBar.z), 10.0, 1e-2) << n;
        const bool in = InWindow(w->releaseAngle, w->swingAngle, w->swingSpeed);
        EXPECT_EQ(StageLightIndexes.player[0], in ? 4 : 0) << "frame " << n;
        if (in && bar->objectWork->character == 0) {
            EXPECT_EQ(Channels(kBar28WindowSound, owner), 1) << "frame " << n;
        }
        sawIn |= in;
        sawOut |= !in;
    }
    EXPECT_TRUE(sawIn);
    EXPECT_TRUE(sawOut);
    // The release light in stage light 4: direction (0, 1, 0), diffuse 1,
    // ambient 0.9, colour (1, 0.5, 0.5).
    const StageLight& l = StageLights[4];
    EXPECT_EQ(l.dir[1], 1.0f);
    EXPECT_EQ(l.diffuse, 1.0f);
    EXPECT_FLOAT_EQ(l.ambient, 0.9f);
    EXPECT_EQ(l.rgb[1], 0.5f);
    EXPECT_EQ(l.rgb[2], 0.5f);
}

TEST_F(Stg28IronBarTest, APressJustOutsideTheWindowDropsThePlayer) {
    const int n = FramesToWindow(0x5000);
    ASSERT_GT(n, 1);
    ASSERT_LT(n, 600);
    Task* p = nullptr;
    Task* bar = GrabAt(0x5000, &p);
    for (int i = 0; i < n - 2; ++i) Step(bar);
    ControlRecords[0].pressed = kBar28ReleaseButton;
    Step(bar);  // this frame's swing ends one step short of the window
    ControlRecords[0].pressed = 0;
    ASSERT_FALSE(InWindow(IronBar28WorkOf(bar)->releaseAngle, IronBar28WorkOf(bar)->swingAngle,
                          IronBar28WorkOf(bar)->swingSpeed));
    EXPECT_EQ(bar->objectWork->action, kBar28Idle);
    EXPECT_EQ(p->objectWork->nextAction, 15);
    EXPECT_EQ(playerWork_.actionArgument, 0);
    EXPECT_EQ(bar->objectWork->character, kBar28Cooldown);
    const VxVector at = p->objectWork->pos;
    for (int i = 0; i < 5; ++i) Step(bar);
    EXPECT_EQ(p->objectWork->pos.y, at.y) << "no flight follows";
    EXPECT_EQ(IronBar28WorkOf(bar)->cameraLayer, -1);
}

// ---- The flight

TEST_F(Stg28IronBarTest, ReleasedInTheWindowThePlayerFollowsTheArcAndLandsWithItsVelocity) {
    const int n = FramesToWindow(0x5000);
    ASSERT_LT(n, 600);
    Task* p = nullptr;
    Task* bar = GrabAt(0x5000, &p);
    for (int i = 0; i < n - 1; ++i) Step(bar);
    ControlRecords[0].pressed = kBar28ReleaseButton;
    Step(bar);
    ControlRecords[0].pressed = 0;
    ASSERT_EQ(bar->objectWork->action, kBar28Flying);
    EXPECT_EQ(playerWork_.actionArgument, 0xC3);  // 0xC2 | (1 - flag), forwards
    const Expected e = ExpectedThrow(kBar, kLanding, kGravity);
    const double g = kGravity;
    const double offset = IronBar28WorkOf(bar)->grabOffset;  // along x (angle y 0)
    for (int t = 0; t <= e.total; ++t) {
        const uint8_t phase = bar->objectWork->nextAction;  // the pose takes the phase the frame starts in
        Step(bar);
        ASSERT_EQ(bar->objectWork->action, kBar28Flying) << "t " << t;
        const double r = double(t) / e.total;
        const double x = kBar.x + e.vx * t + offset * r, y = kBar.y + e.vy * t - 0.5 * g * t * t, z = kBar.z + e.vz * t;
        const double tol = 2e-3 * (1.0 + t);
        EXPECT_NEAR(IronBarCameraTarget[0].x, x, tol) << "t " << t;
        EXPECT_NEAR(IronBarCameraTarget[0].y, y, tol) << "t " << t;
        EXPECT_NEAR(IronBarCameraTarget[0].z, z, tol) << "t " << t;
        EXPECT_NEAR(IronBarCameraProgress[0], r, 1e-5);
        // The hand point: 5 from the flight point in the first two thirds, the
        // point itself after.
        const VxVector at = p->objectWork->pos;
        const double d = std::sqrt((at.x - x) * (at.x - x) + (at.y - y) * (at.y - y) + (at.z - z) * (at.z - z));
        if (phase == 2) EXPECT_NEAR(d, 0.0, tol) << "t " << t;
        else EXPECT_NEAR(d, 5.0, tol) << "t " << t;
        // The flight camera's layer: above the top layer, at least 15.
        EXPECT_EQ(IronBar28WorkOf(bar)->cameraLayer, 15);
        EXPECT_EQ(CameraBlocks[0].modes[15].function, &IronBarFlightCamera);
    }
    EXPECT_EQ(playerWork_.actionArgument, 0xC6);
    // The frame after the counter passes T: action 15 and the arc's velocity.
    const int t = e.total + 1;
    Step(bar);
    EXPECT_EQ(bar->objectWork->action, kBar28Idle);
    EXPECT_EQ(p->objectWork->nextAction, 15);
    const VxVector v = PlayerVelocityOf(p->velocityWork)->velocity;
    EXPECT_NEAR(v.x, e.vx, 1e-4);
    EXPECT_NEAR(v.y, e.vy - g * t, 1e-3);
    EXPECT_NEAR(v.z, e.vz, 1e-4);
    EXPECT_EQ(playerWork_.noControlTimer, 2);
    // The camera layer is released with the landing.
    EXPECT_EQ(IronBar28WorkOf(bar)->cameraLayer, -1);
    EXPECT_EQ(CameraBlocks[0].modes[15].number, 0);
    EXPECT_LT(CameraBlocks[0].top, 15);
}

// The arc is the load's: a gravity changed after the load (here in flight)
// leaves every flight point on the arc of the gravity the throw was computed
// with; the landing velocity takes the player's own gravity of that frame.
TEST_F(Stg28IronBarTest, AGravityChangedAfterTheLoadLeavesTheArcAsThrown) {
    const int n = FramesToWindow(0x5000);
    ASSERT_LT(n, 600);
    Task* p = nullptr;
    Task* bar = GrabAt(0x5000, &p);
    for (int i = 0; i < n - 1; ++i) Step(bar);
    ControlRecords[0].pressed = kBar28ReleaseButton;
    Step(bar);
    ControlRecords[0].pressed = 0;
    ASSERT_EQ(bar->objectWork->action, kBar28Flying);
    constexpr float kLater = 0.2f;
    playerWork_.physics.gravity = kLater;
    const Expected e = ExpectedThrow(kBar, kLanding, kGravity);
    const double offset = IronBar28WorkOf(bar)->grabOffset;
    for (int t = 0; t <= e.total; ++t) {
        Step(bar);
        ASSERT_EQ(bar->objectWork->action, kBar28Flying) << "t " << t;
        const double r = double(t) / e.total;
        const double y = kBar.y + e.vy * t - 0.5 * kGravity * t * t;
        const double tol = 2e-3 * (1.0 + t);
        EXPECT_NEAR(IronBarCameraTarget[0].x, kBar.x + e.vx * t + offset * r, tol) << "t " << t;
        EXPECT_NEAR(IronBarCameraTarget[0].y, y, tol) << "t " << t;
        EXPECT_NEAR(IronBarCameraTarget[0].z, kBar.z + e.vz * t, tol) << "t " << t;
    }
    // At T the flight ends level with the bar (the landing point's height),
    // which the later gravity's arc would miss by 0.5 (0.2 - 0.08) T^2.
    EXPECT_NEAR(IronBarCameraTarget[0].y, kLanding.y, 3.0);
    const int t = e.total + 1;
    Step(bar);
    ASSERT_EQ(bar->objectWork->action, kBar28Idle);
    EXPECT_NEAR(PlayerVelocityOf(p->velocityWork)->velocity.y, e.vy - kLater * t, 1e-3);
}

TEST_F(Stg28IronBarTest, NoRegrabForTwentyFramesAfterARelease) {
    for (int idle : {19, 20}) {
        SCOPED_TRACE(idle);
        Task* p = nullptr;
        Task* bar = GrabAt(0x5000, &p);
        ControlRecords[0].pressed = kBar28ReleaseButton;
        Step(bar);
        ControlRecords[0].pressed = 0;
        ASSERT_EQ(bar->objectWork->action, kBar28Idle);
        for (int i = 0; i < idle; ++i) Step(bar);
        Hit(bar, p);
        Step(bar);
        // After 20 frames without a touch the cooldown has run out.
        EXPECT_EQ(bar->objectWork->action, idle >= 20 ? kBar28Swinging : kBar28Idle);
        EXPECT_EQ(bar->objectWork->character, kBar28Cooldown);
        FreeTask(bar);
        FreeTask(p);
        SweepDeferredFree(1);
    }
}

TEST_F(Stg28IronBarTest, FreedInFlightTheBarLetsThePlayerGoAndClearsItsSlot) {
    const int n = FramesToWindow(0x5000);
    ASSERT_LT(n, 600);
    Task* p = nullptr;
    Task* bar = GrabAt(0x5000, &p);
    for (int i = 0; i < n - 1; ++i) Step(bar);
    ControlRecords[0].pressed = kBar28ReleaseButton;
    Step(bar);
    ControlRecords[0].pressed = 0;
    Step(bar);
    ASSERT_EQ(bar->objectWork->action, kBar28Flying);
    ASSERT_EQ(IronBar28WorkOf(bar)->cameraLayer, 15);
    playerWork_.actionArgument = 0x55;
    p->objectWork->nextAction = 0;
    bar->destructor(bar);
    EXPECT_EQ(bar->velocityWork, nullptr);
    EXPECT_EQ(p->objectWork->nextAction, 15);
    EXPECT_EQ(playerWork_.actionArgument, 0);
    EXPECT_EQ(CameraBlocks[0].modes[15].number, 0) << "the flight camera's layer is given back";
    bar->destructor(bar);  // a second call frees nothing
}

// ---- Gravity

TEST_F(Stg28IronBarTest, APlayerWithoutGravityThrowsWithThePhysicsTablesAndNoneGivesNoThrow) {
    // Player 0 without gravity: the physics table's stands in.
    ASSERT_NE(MakePlayer({0, 0, 0}, 0.0f), nullptr);
    const float table = PlayerPhysicsTable[0].gravity;
    ASSERT_GT(table, 0.0f);
    Task* bar = MakeBar(kBar, kLanding);
    const Expected e = ExpectedThrow(kBar, kLanding, table);
    EXPECT_EQ(IronBar28WorkOf(bar)->flightFrames, e.total);
    EXPECT_NEAR(IronBar28WorkOf(bar)->velocityY, e.vy, 1e-4);
    // A gravity not above 0 (or not a number) gives no throw: nothing written.
    for (float g : {0.0f, -0.08f, std::nanf("")}) {
        SCOPED_TRACE(g);
        IronBarThrow t{};
        t.totalFrames = 1234;
        EXPECT_FALSE(ComputeIronBarThrow(kBar, kLanding, g, &t));
        EXPECT_EQ(t.totalFrames, 1234);
    }
}

// ---- The release sector, by pixels

class Stg28IronBarDrawTest : public stagetest::StageDrawScene<Stg28DataOverride> {
protected:
    void SetUp() override {
        StageDrawScene::SetUp();
        if (HasFatalFailure()) return;
        // Base and rod black over the black frame: only the sector shows.
        Stg28DataOverride[int(Stg28Data::IronBarBase)] = &black_.node;
        Stg28DataOverride[int(Stg28Data::IronBarRod)] = &black_.node;
        Stg28DataOverride[int(Stg28Data::IronBarSector)] = &sector_.node;
    }
    // A bar at the origin swinging at the given distance d = release - swing.
    Task* Swinging(uint32_t d, float w) {
        Task* t = CreateTaskWithWorks(kTaskWorkObject, 2, &LoadIronBar28, "IRONBAR");
        slot_ = SetObjectSlot{};
        slot_.flags = kSetSlotLoaded | kSetSlotActive | kSetSlotKeepLoaded;
        slot_.task = t;
        t->setEntry = &slot_;
        t->objectWork->scale = {0.0f, 0.0f, 100.0f};
        // Turned a quarter (the sector's frame is then unturned about y: its
        // square faces the camera); the throw along +z keeps that turn.
        t->objectWork->ang = {100, 0x4000, 0};
        t->exec(t);
        IronBar28Work* work = IronBar28WorkOf(t);
        t->objectWork->action = kBar28Swinging;
        work->swingSpeed = w;
        work->grabOffset = 0.0f;
        work->swingAngle = int32_t(work->releaseAngle - int32_t(d));
        return t;
    }
    uint32_t Centre(Task* t) { return At(Draw(t->display, t), 0.0f, 0.0f); }
    SetObjectSlot slot_{};
    modeltest::ColourChunkSquare black_{0.45f, 0x000000u};
    modeltest::ColourChunkSquare sector_{0.4f, 0xFFFFFFu};
};

uint32_t Red(uint32_t c) { return c >> 16 & 0xFF; }
uint32_t GreenBlue(uint32_t c) { return (c >> 8 & 0xFF) + (c & 0xFF); }

TEST_F(Stg28IronBarDrawTest, TheSectorShowsRedderNearerTheReleaseAndOnlyInItsRange) {
    // w > 0: d from 1 to 21844, closeness 1 - d / 21845.
    Task* t = Swinging(20000, 3.0f);
    const uint32_t far = Centre(t);
    FreeTask(t);
    t = Swinging(100, 3.0f);
    const uint32_t near = Centre(t);
    EXPECT_GT(Red(near), Red(far)) << std::hex << near << " " << far;
    EXPECT_GT(Red(far), 0u);
    EXPECT_LT(GreenBlue(near), 12u) << std::hex << near;
    FreeTask(t);
    // Outside the range: nothing drawn.
    for (uint32_t d : {0u, 21845u, 30000u}) {
        t = Swinging(d, 3.0f);
        EXPECT_EQ(Centre(t), 0u) << d;
        FreeTask(t);
    }
    // w < 0: d from 21847 to 43690, nearest the release at 43690.
    t = Swinging(43600, -3.0f);
    const uint32_t backNear = Centre(t);
    FreeTask(t);
    t = Swinging(22000, -3.0f);
    const uint32_t backFar = Centre(t);
    EXPECT_GT(Red(backNear), Red(backFar)) << std::hex << backNear << " " << backFar;
    FreeTask(t);
    t = Swinging(21846, -3.0f);
    EXPECT_EQ(Centre(t), 0u);
    // Idle: no sector.
    t->objectWork->action = kBar28Idle;
    t->objectWork->character = 0;
    IronBar28WorkOf(t)->swingAngle = IronBar28WorkOf(t)->releaseAngle - 100;
    EXPECT_EQ(Centre(t), 0u);
    FreeTask(t);
}

TEST(Stg28IronBarSectorTest, TheClosenessRunsFromTheWindowsStartToTheRelease) {
    IronBar28Work w{};
    w.releaseAngle = 0x2000;
    struct Case {
        float speed;
        uint32_t d;
        double e;  // -1: not drawn
    } const cases[] = {{3.0f, 1, 1.0 - 1.0 / 21845.0},
                       {3.0f, 21844, 1.0 - 21844.0 / 21845.0},
                       {3.0f, 10922, 1.0 - 10922.0 / 21845.0},
                       {3.0f, 0, -1.0},
                       {3.0f, 21845, -1.0},
                       {-3.0f, 43690, 1.0 - 1.0 / 21845.0},
                       {-3.0f, 21847, 1.0 - 21844.0 / 21845.0},
                       {-3.0f, 21846, -1.0},
                       {-3.0f, 43691, -1.0}};
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.speed << " " << c.d);
        w.swingSpeed = c.speed;
        w.swingAngle = int32_t(w.releaseAngle - int32_t(c.d));
        EXPECT_NEAR(IronBar28SectorCloseness(&w), c.e, 1e-5);
    }
}

}  // namespace stg28_iron_bar_test
