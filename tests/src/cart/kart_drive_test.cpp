// A player's kart on a road built in the test: the throttle's approach to the
// top speed, the drift's fresh-press rule, the crash spin, the boost, the wall
// bounce and the race respawn after a fall.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>

#include "src/cart/kart.h"
#include "src/cart/kart_drive.h"
#include "src/cart/kart_mode.h"
#include "src/cart/kart_race.h"
#include "src/kernel/game_flow.h"
#include "support/dynamic_land.h"

namespace {

using dynland::Floor;
using dynland::Quad;
using dynland::WallFacingPlusZ;

constexpr uint32_t kThrottle = 0x4;
constexpr uint32_t kBoostButton = 0x200;

float Horizontal(const VxVector& v) { return std::sqrt(v.x * v.x + v.z * v.z); }

// The road runs along -z (heading 0) from z = 100: x -100..100 at y = 0, in
// quads of 200.
std::vector<Quad> Road(float length) {
    std::vector<Quad> quads;
    for (float z = 100.0f; z > 100.0f - length; z -= 200.0f) quads.push_back(Floor(-100, 100, z - 200, z, 0));
    return quads;
}

class KartDriveTest : public ::testing::Test {
protected:
    void SetUp() override {
        std::memset(&KartMode, 0, sizeof(KartMode));
        KartMode.courseType = 2;
        KartMode.playerCount = 1;
        std::memset(&KartRace, 0, sizeof(KartRace));
        std::memset(&KartPads, 0, sizeof(KartPads));
        savedPath_ = KartCoursePath;
        KartCoursePath = {};
        KartCoursePath.fallHeight = -1000000.0f;
        ClearKartHistories();
        PlayInterruptCode = 0;
    }
    void TearDown() override {
        if (kart_ != nullptr) FreeTask(kart_);
        kart_ = nullptr;
        KartCoursePath = savedPath_;
    }
    // A kind-0 player's kart in slot 0 resting on the road at the origin (its
    // probe sphere of radius 6 touching the floor).
    KartWork* Spawn(int32_t kind = 0, VxVector at = {0, 6, 0}) {
        const KartSpawn spawn = {1, kind, 0, at, {0, 0, 0}};
        kart_ = CreateKart(&spawn);
        return kart_ != nullptr ? KartWorkOf(kart_) : nullptr;
    }
    PadState& Pad() { return KartPads.entries[0][0]; }
    void Input(uint32_t held, int16_t stickX = 0, uint32_t pressed = 0) {
        Pad().held = held;
        Pad().stickX = stickX;
        Pad().pressed = pressed;
    }
    void Step() {
        scene_.Update();
        cartExecuter(kart_);
    }
    ObjectWork* Object() { return kart_->objectWork; }

    dynland::Scene scene_;
    Task* kart_ = nullptr;
    KartCourse savedPath_ = {};
};

TEST_F(KartDriveTest, FullThrottleFromRestTendsToTheTopSpeedNeverAbove) {
    ASSERT_TRUE(scene_.Add(Road(8000)));
    KartWork* w = Spawn();
    ASSERT_NE(w, nullptr);
    EXPECT_EQ(w->state, kKartDrive);
    EXPECT_EQ(w->pad, 0);
    Input(kThrottle);
    // a = 0.07 (10 - v) / 10 a frame: 10 - v shrinks by 0.993 a frame, so
    // after n frames v = 10 (1 - 0.993^n).
    for (int n = 1; n <= 700; ++n) {
        Step();
        const float v = Horizontal(w->velocity);
        const float expected = 10.0f * (1.0f - std::pow(0.993f, float(n)));
        ASSERT_LE(v, 10.0f) << "frame " << n;
        ASSERT_NEAR(v, expected, 0.01f) << "frame " << n;
        ASSERT_NEAR(Object()->pos.y, 6.0f, 1e-2f) << "stays on the road";
    }
    EXPECT_GT(Horizontal(w->velocity), 9.9f);
    EXPECT_EQ(w->ground, 1);
    EXPECT_EQ(w->state, kKartDrive);
    EXPECT_NEAR(Object()->pos.x, 0.0f, 1e-3f) << "heading 0 drives along -z";
    EXPECT_LT(Object()->pos.z, -4000.0f);
}

// Up to speed (above 7), then the throttle let go for a frame and held again,
// steering on held frame `steerFrame` with the stick at `stick`.
struct DriftCase {
    const char* what;
    int steerFrame;
    int16_t stick;
    int frames;  // of build-up
    bool drifts;
};

TEST_F(KartDriveTest, DriftStartsOnlyOnAFreshPressAboveDriftSpeedSteeringHard) {
    const DriftCase cases[] = {
        {"held frame 1", 1, 60, 250, true},
        {"held frame 9", 9, 60, 250, true},
        {"held frame 10", 10, 60, 250, false},
        {"held frame 30", 30, 60, 250, false},
        {"stick -42: half is -21", 5, -42, 250, true},
        {"stick 41: half is 20", 5, 41, 250, false},
        {"below drift speed", 3, 60, 120, false},
    };
    ASSERT_TRUE(scene_.Add(Road(6000)));
    for (const DriftCase& c : cases) {
        SCOPED_TRACE(c.what);
        if (kart_ != nullptr) FreeTask(kart_);
        ClearKartHistories();
        KartWork* w = Spawn();
        ASSERT_NE(w, nullptr);
        Input(kThrottle);
        for (int i = 0; i < c.frames; ++i) Step();
        // 10 (1 - 0.993^250) = 8.27 and 10 (1 - 0.993^120) = 5.70.
        const float before = Horizontal(w->velocity);
        Input(0);
        Step();
        int startedOn = 0;
        for (int held = 1; held <= 30 && startedOn == 0; ++held) {
            Input(kThrottle, held >= c.steerFrame ? c.stick : 0);
            Step();
            if (w->state == kKartDriftEntry) startedOn = held;
        }
        if (c.drifts) {
            EXPECT_GT(before, 7.0f);
            EXPECT_EQ(startedOn, c.steerFrame);
            EXPECT_EQ(w->driftDirection, c.stick / 2);
            EXPECT_EQ(w->throttlePress, 0);
        } else {
            EXPECT_EQ(startedOn, 0);
            EXPECT_EQ(w->state, kKartDrive);
        }
    }
}

TEST_F(KartDriveTest, DriftEntryTurnsTheDrawnKartFiveFramesThenDrifts) {
    ASSERT_TRUE(scene_.Add(Road(6000)));
    KartWork* w = Spawn();
    ASSERT_NE(w, nullptr);
    Input(kThrottle);
    for (int i = 0; i < 250; ++i) Step();
    Input(0);
    Step();
    Input(kThrottle, -60);
    Step();
    ASSERT_EQ(w->state, kKartDriftEntry);
    for (int frame = 1; frame <= 5; ++frame) {
        Step();
        EXPECT_EQ(w->yawOffset, 364 * frame) << "a negative direction turns up";
        EXPECT_NE(w->events & kKartEventDrifting, 0u);
    }
    EXPECT_EQ(w->state, kKartDrift);
}

// A 60-degree slope rising toward -z from z = zr: its normal (0, 0.5, 0.866)
// is no wall, but it takes most of the speed of a kart driving into it.
std::vector<Quad> RoadToSlope(float zr) {
    std::vector<Quad> quads = {Floor(-100, 100, zr, 100, 0)};
    quads.push_back({{100, 0, zr}, {-200, 0, 0}, {0, 173.2f, -100}});
    return quads;
}

TEST_F(KartDriveTest, LosingMoreThan2Point5OfSpeedInAFrameSpins) {
    struct Case {
        const char* what;
        bool drifting;
        int32_t spin;
    };
    // Straight on (yaw offset 0) the spin turns one way; in a drift entry
    // turning the drawn kart up (yaw offset above 0) the other.
    const Case cases[] = {{"driving", false, -1820}, {"drift entry", true, 1820}};
    ASSERT_TRUE(scene_.Add(RoadToSlope(-1500)));
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        if (kart_ != nullptr) FreeTask(kart_);
        ClearKartHistories();
        KartWork* w = Spawn();
        ASSERT_NE(w, nullptr);
        Input(kThrottle);
        int crashFrame = 0;
        float before = 0.0f, after = 0.0f;
        for (int frame = 1; frame <= 600 && crashFrame == 0; ++frame) {
            if (c.drifting && Object()->pos.z < -1400.0f && w->state == kKartDrive) {
                w->state = kKartDriftEntry;
                w->driftDirection = -30;
                w->driftFrames = 0;
            }
            before = Horizontal(w->velocity);
            Step();
            after = Horizontal(w->velocity);
            if (w->state == kKartSpin) crashFrame = frame;
            if (crashFrame == 0) {
                ASSERT_LE(before - 2.5f, after) << "no spin without the loss, frame " << frame;
            }
        }
        ASSERT_NE(crashFrame, 0);
        EXPECT_GT(before - 2.5f, after);
        EXPECT_EQ(w->spinRate, c.spin);
        EXPECT_EQ(w->pushVelocity.x, 0.0f) << "a slope is no wall";
        EXPECT_EQ(w->pushVelocity.z, 0.0f);
        // The rate falls by 18 a frame: 1820 = 18 x 101 + 2, so it passes
        // zero on the 102nd frame of the spin and the kart drives again.
        for (int frame = 1; frame <= 101; ++frame) {
            Step();
            ASSERT_EQ(w->state, kKartSpin) << "spin frame " << frame;
            ASSERT_NE(w->events & kKartEventSpinning, 0u);
        }
        Step();
        EXPECT_EQ(w->state, kKartDrive);
        EXPECT_EQ(w->yawOffset, 0);
    }
}

TEST_F(KartDriveTest, BoostRaisesAccelAndTopSpeedByHalfFor120Frames) {
    ASSERT_TRUE(scene_.Add(Road(4000)));
    KartWork* w = Spawn();
    ASSERT_NE(w, nullptr);
    w->boostCharge = 20;
    // The first frame readies the boost and fires it; it drives unboosted.
    Input(kThrottle, 0, kBoostButton);
    Step();
    EXPECT_EQ(w->boostTimer, 120);
    EXPECT_EQ(w->boostCharge, 0);
    EXPECT_EQ(KartBoostReady[0], 0);
    EXPECT_NEAR(Horizontal(w->velocity), 0.07f, 1e-4f);
    // Boosted: a = 0.105 (15 - v) / 15, so 15 - v shrinks by 0.993 a frame.
    Input(kThrottle);
    for (int n = 1; n <= 120; ++n) {
        Step();
        const float expected = 15.0f - (15.0f - 0.07f) * std::pow(0.993f, float(n));
        ASSERT_NEAR(Horizontal(w->velocity), expected, 0.01f) << "boosted frame " << n;
    }
    EXPECT_EQ(w->boostTimer, 0);
    // Unboosted again: a = 0.07 (10 - v) / 10.
    const float v = Horizontal(w->velocity);
    Step();
    EXPECT_NEAR(Horizontal(w->velocity) - v, 0.07f * (10.0f - v) / 10.0f, 1e-3f);
    // Without the charge the button does nothing.
    Input(kThrottle, 0, kBoostButton);
    Step();
    EXPECT_EQ(w->boostTimer, 0);
}

TEST_F(KartDriveTest, WallRestoresTheFrameStartAndPushesOffAlongItsNormal) {
    // The road ends at a wall across it at z = -600, facing the kart (+z).
    ASSERT_TRUE(scene_.Add(Road(1000)));
    ASSERT_TRUE(scene_.Add({WallFacingPlusZ(-100, 100, 0, 100, -600)}));
    KartWork* w = Spawn();
    ASSERT_NE(w, nullptr);
    Input(kThrottle);
    VxVector start = {};
    int hitFrame = 0;
    for (int frame = 1; frame <= 400 && hitFrame == 0; ++frame) {
        start = Object()->pos;
        Step();
        if (w->pushVelocity.z != 0.0f) hitFrame = frame;
    }
    ASSERT_NE(hitFrame, 0);
    EXPECT_GT(start.z, -600.0f);
    // Push = normal x 3 = (0, 0, 3), added to the restored position, then
    // decayed by 0.9.
    EXPECT_NEAR(Object()->pos.x, start.x, 1e-3f);
    EXPECT_NEAR(Object()->pos.y, start.y, 1e-3f);
    EXPECT_NEAR(Object()->pos.z, start.z + 3.0f, 1e-3f);
    EXPECT_NEAR(w->pushVelocity.z, 2.7f, 1e-4f);
    EXPECT_NEAR(w->pushVelocity.x, 0.0f, 1e-5f);
    EXPECT_EQ(w->velocity.y, 0.0f);
    EXPECT_EQ(w->state, kKartDrive) << "a wall hit bounces, it does not spin";
    EXPECT_EQ(w->voiceCooldown, 179) << "180, counted down once this frame";
}

TEST_F(KartDriveTest, RaceFallReturnsFiveNodesBackOnLane1AboveTheLastGround) {
    ASSERT_TRUE(scene_.Add(Road(600)));
    // 20 nodes along the road's -z, lanes at x -60, -20, 20, 60.
    static KartPathNode nodes[20];
    for (int i = 0; i < 20; ++i)
        for (int lane = 0; lane < 4; ++lane) {
            nodes[i].lane[lane][0] = -60.0f + 40.0f * float(lane);
            nodes[i].lane[lane][1] = -10.0f * float(i);
        }
    KartCoursePath.nodes = nodes;
    KartCoursePath.nodeCount = 20;
    KartCoursePath.fallHeight = -100.0f;
    struct Case {
        const char* what;
        int32_t progress, laps;
        int32_t wantProgress, wantLaps, wantLapBack;
    };
    const Case cases[] = {
        {"five back", 7, 2, 2, 2, 0},
        {"back over the start costs a lap", 3, 2, 18, 1, 2},
        {"exactly to the start", 5, 1, 0, 1, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        if (kart_ != nullptr) FreeTask(kart_);
        KartWork* w = Spawn();
        ASSERT_NE(w, nullptr);
        Input(0);
        Step();
        ASSERT_EQ(w->ground, 1);
        // Off the road and just above the fall height: the next frame falls.
        w->progress = c.progress;
        w->laps = c.laps;
        w->yawOffset = 300;
        w->tilt = {100, 200, 300};
        Object()->pos = {5000, -99.9f, -50};
        w->velocity = {0, 0, 0};
        Step();
        EXPECT_EQ(w->progress, c.wantProgress);
        EXPECT_EQ(w->laps, c.wantLaps);
        EXPECT_EQ(w->lapBack, c.wantLapBack);
        // Lane 1 of the node, 150 above where the kart last stood (6).
        EXPECT_FLOAT_EQ(Object()->pos.x, -20.0f);
        EXPECT_FLOAT_EQ(Object()->pos.z, -10.0f * float(c.wantProgress));
        EXPECT_NEAR(Object()->pos.y, 156.0f, 1e-3f);
        EXPECT_EQ(w->velocity.y, 0.0f);
        EXPECT_EQ(w->yawOffset, 0);
        EXPECT_EQ(w->tilt.x, 0);
        EXPECT_EQ(w->tilt.y, 0);
        EXPECT_EQ(w->tilt.z, 0);
        EXPECT_EQ(w->fallTimer, 0);
    }
}

TEST_F(KartDriveTest, StoryFallPutsThePlayerBackAndAsksForTheRestart) {
    KartMode.courseType = 0;
    KartMode.story = 1;
    KartRace.timeLimit = 3600;  // time left: the story's time-over rule stays out of it
    KartCoursePath.fallHeight = -100.0f;
    KartWork* w = Spawn(0, {0, -99.9f, 0});
    ASSERT_NE(w, nullptr);
    Input(0);
    Step();
    EXPECT_EQ(PlayInterruptCode, 4);
    EXPECT_EQ(w->fallTimer, 1);
    EXPECT_FLOAT_EQ(Object()->pos.y, -99.9f) << "back at the frame start";
    // Frozen until the stage restarts: further falls move nothing back.
    Step();
    EXPECT_LT(Object()->pos.y, -100.0f);
    EXPECT_EQ(w->fallTimer, 1);
}

TEST_F(KartDriveTest, PanelLaunchCarHitAndInvincibility) {
    KartWork* w = Spawn(0, {0, 6, 0});
    ASSERT_NE(w, nullptr);
    w->state = kKartSpin;
    w->yawOffset = 900;
    // Launched along +x: forward (-z) turned by -90 degrees is +x.
    const VxVector launch = {10, 2, 0};
    LaunchKart(kart_, &launch);
    EXPECT_EQ(w->state, kKartDrive);
    EXPECT_EQ(w->yawOffset, 0);
    EXPECT_EQ(w->velocity.x, 10.0f);
    EXPECT_EQ(w->velocity.y, 2.0f);
    EXPECT_EQ(Object()->ang.y, 0xC000);
    // A car at (-20, 0, 10) from the kart pushes it by a tenth of the
    // difference and takes a fifth of its speed.
    const VxVector car = {-20, 6, 10};
    CollideKartWithCar(kart_, &car);
    EXPECT_FLOAT_EQ(w->pushVelocity.x, 2.0f);
    EXPECT_FLOAT_EQ(w->pushVelocity.z, -1.0f);
    EXPECT_FLOAT_EQ(w->velocity.x, 8.0f);
    EXPECT_FLOAT_EQ(w->velocity.y, 1.6f);
    // Invincible for 1260 frames.
    GiveInvincibility(kart_);
    EXPECT_EQ(w->invincible, 1);
    Input(0);
    for (int frame = 1; frame < 1260; ++frame) Step();
    EXPECT_EQ(w->invincible, 1);
    Step();
    EXPECT_EQ(w->invincible, 0);
}

TEST_F(KartDriveTest, KartRecordLifecycle) {
    KartWork* w = Spawn(3, {30, 6, -140});
    ASSERT_NE(w, nullptr);
    EXPECT_EQ(LastCreatedKart, kart_);
    EXPECT_STREQ(kart_->name, "cartExecuter");
    EXPECT_EQ(kart_->display, &DrawKart);
    EXPECT_EQ(kart_->destructor, &FreeKart);
    ASSERT_NE(Object()->collision, nullptr);
    EXPECT_EQ(Object()->collision->collisionClass, 3);
    EXPECT_EQ(Object()->collision->shapes[0].a, 10.0f);
    EXPECT_EQ(Object()->pos.z, -140.0f);
    EXPECT_EQ(w->throttlePress, 10);
    // The destructor frees the record and clears the slot that held it.
    FreeKart(kart_);
    EXPECT_EQ(kart_->userWork, nullptr);
    EXPECT_EQ(LastCreatedKart, nullptr);
    FreeTask(kart_);
    kart_ = nullptr;
    // A rival: state 7 toward the node after its slot, lane 1.
    const KartSpawn rival = {0, 4, 3, {0, 6, 0}, {0, 0x1000, 0}};
    kart_ = CreateKart(&rival);
    ASSERT_NE(kart_, nullptr);
    w = KartWorkOf(kart_);
    EXPECT_EQ(w->state, kKartRival);
    EXPECT_EQ(w->pad, -1);
    EXPECT_EQ(w->targetNode, 4);
    EXPECT_EQ(w->previousNode, 3);
    EXPECT_EQ(w->targetLane, 1);
    EXPECT_EQ(w->heading, 0x1000 - 0x4000);
}

}  // namespace
