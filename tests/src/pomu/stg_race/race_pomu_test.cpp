// The racing creature: the terrain speeds by ability, stamina and cheering,
// the stamina drain of the two runs, the stumble chance and its sequence, the
// water sections and the splash once a stay, the swim, jump, flight and climb
// transitions, the course kind's hook, the goal cubes, the random lane change,
// the race's queue step and a run along a strip course.
#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <vector>

#include "platform/crt.h"
#include "src/land/c_colli.h"
#include "src/player/move_work.h"
#include "src/pomu/al_behavior.h"
#include "src/pomu/al_ground.h"
#include "src/pomu/al_world.h"
#include "src/pomu/pomu_mode.h"
#include "src/pomu/pomu_standins.h"
#include "src/pomu/stg_race/race_master.h"
#include "src/pomu/stg_race/race_pomu.h"
#include "src/pomu/stg_race/race_record.h"
#include "src/sound/sound.h"
#include "tests/support/pomu_behavior_scene.h"
#include "tests/support/race_contacts.h"

namespace {

using pomutest::Creature;
using pomutest::MakeCreature;

// Stat words of the record.
enum : int { kRacerSwimWord = 0, kRacerFlyWord = 1, kRacerRunWord = 2, kRacerPowerWord = 3, kRacerStaminaWord = 4 };

// A trigger cube: a task whose collision record has one shape of a kind.

// Selections whose course row has the kind (the course table: beginner group
// g is kind g; jewel group g is kind g for g = 4 to 9).
void RacerSelectKind(int32_t kind) {
    RaceMode = kind < 4 ? kRaceModeBeginner : kRaceModeJewel;
    RaceGroup = int8_t(kind);
    RaceCourseIndex = 0;
}

class RacingPomuTest : public ::testing::Test {
protected:
    void SetUp() override {
        ResetGardenStandIns();
        ResetSoundCallRecord();
        AL_CurrentArea = AL_NextArea = kAreaRace;
        ALW_GardenRunning = 1;
        RacerSelectKind(2);  // a course without water
        c = MakeCreature();
        c->work.groundMode = kGroundRaceCourse;
        c->move.gravity = -0.05f;
        c->work.stamina = c->work.staminaTarget = 10000;
        crt::srand(7);
    }
    void TearDown() override {
        for (RacerEntry& e : RacerTable) e = {};
        RaceFinishCount = 0;
        RaceClockRunning = 0;
    }
    uint16_t& stat(int n) { return c->data.statPoints[n]; }
    std::unique_ptr<Creature> c;
};

// ---- Speeds (single precision, the ability word x 3 in the race area) ----

TEST_F(RacingPomuTest, TerrainSpeedsByAbilityStaminaAndCheering) {
    enum Terrain { kRunning, kSwimming, kClimbing };
    struct Case {
        const char* what;
        Terrain terrain;
        int stat;
        uint16_t word;
        int32_t stamina;
        bool cheered;
        float speed;  // by hand: A x 0.0001 x k + base, then x 0.7 or the boost
    };
    const Case cases[] = {
        {"run A 3000", kRunning, kRacerRunWord, 1000, 10000, false, 0.1115f},
        {"run A 3000, no stamina", kRunning, kRacerRunWord, 1000, 0, false, 0.07805f},
        {"run A 3000, cheered", kRunning, kRacerRunWord, 1000, 10000, true, 0.14495f},
        {"run A 3000, cheered without stamina", kRunning, kRacerRunWord, 1000, 0, true, 0.07805f},
        {"run A 0", kRunning, kRacerRunWord, 0, 10000, false, 0.095f},
        {"run A 30000", kRunning, kRacerRunWord, 10000, 10000, false, 0.26f},
        {"swim A 0", kSwimming, kRacerSwimWord, 0, 10000, false, 0.0027f},
        {"swim A 3000, cheered", kSwimming, kRacerSwimWord, 1000, 10000, true, 0.01053f},
        {"climb A 0", kClimbing, kRacerPowerWord, 0, 10000, false, 0.04f},
        {"climb A 3000, no stamina", kClimbing, kRacerPowerWord, 1000, 0, false, 0.049f},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.what);
        c = MakeCreature();
        c->move.gravity = -0.05f;
        stat(k.stat) = k.word;
        c->work.stamina = k.stamina;
        if (k.cheered) c->work.flags |= kRacerFlagCheered;
        switch (k.terrain) {
            case kRunning:
                ALR_RunSpeed(&c->task);
                EXPECT_NEAR(c->move.acceleration.z, k.speed, 1e-6f);
                EXPECT_NEAR(c->move.acceleration.x, 0.0f, 1e-7f);
                EXPECT_NEAR(c->work.motion.speedFactor, k.speed * 16.0f, 1e-5f);
                break;
            case kSwimming:
                c->move.velocity = {0.5f, 0.2f, 0.0f};
                ALR_SwimSpeed(&c->task);
                EXPECT_NEAR(c->move.acceleration.z, k.speed, 1e-6f);
                EXPECT_NEAR(c->move.acceleration.x, -0.03f, 1e-6f);  // - 0.5 x 0.06
                EXPECT_NEAR(c->move.acceleration.y, 0.04f, 1e-6f);   // 0.05 - 0.2 x 0.05
                break;
            case kClimbing:
                c->move.velocity = {1.0f, 0.0f, 2.0f};
                ALR_ClimbSpeed(&c->task);
                EXPECT_NEAR(c->work.object.pos.y, k.speed, 1e-6f);
                EXPECT_NEAR(c->work.object.pos.z, k.speed * 1.1f, 1e-6f);
                EXPECT_NEAR(c->move.velocity.x, 0.95f, 1e-6f);
                EXPECT_NEAR(c->move.velocity.z, 1.9f, 1e-6f);
                EXPECT_NEAR(c->move.acceleration.y, 0.05f, 1e-7f);
                EXPECT_NEAR(c->work.motion.speedFactor, k.speed * 15.0f, 1e-5f);
                break;
        }
    }
}

TEST_F(RacingPomuTest, RunFollowsTheHeading) {
    stat(kRacerRunWord) = 1000;
    c->work.object.ang.y = 0x4000;  // a quarter turn: along +x
    ALR_RunSpeed(&c->task);
    EXPECT_NEAR(c->move.acceleration.x, 0.1115f, 1e-6f);
    EXPECT_NEAR(c->move.acceleration.z, 0.0f, 1e-6f);
}

TEST_F(RacingPomuTest, FlySpeedAndItsSink) {
    struct Case {
        uint16_t word;
        float speed;
        float sink;  // (10,000 - A) x 0.0001 x 0.005 + 0.01
    };
    const Case cases[] = {
        {10000, 0.219f, 0.0f},  // A 30,000: the sink term vanishes
        {0, 0.018f, 0.015f},
        {1000, 0.0381f, 0.0135f},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.word);
        c = MakeCreature();
        c->move.gravity = -0.05f;
        c->work.stamina = 10000;
        stat(kRacerFlyWord) = k.word;
        c->move.velocity = {0.2f, 0.1f, 0.0f};
        ALR_FlySpeed(&c->task);
        EXPECT_NEAR(c->move.acceleration.z, k.speed, 1e-6f);
        EXPECT_NEAR(c->move.acceleration.x, -0.02f, 1e-6f);                   // - 0.2 x 0.1
        EXPECT_NEAR(c->move.acceleration.y, 0.05f - 0.005f - k.sink, 1e-6f);  // - gravity - 0.1 x 0.05 - sink
        EXPECT_FLOAT_EQ(c->work.motion.speedFactor, 1.6f);
    }
}

// ---- Stamina ----

TEST_F(RacingPomuTest, StartStaminaIsTheStaminaWordTimesFifteenPlusTenThousand) {
    const struct {
        uint16_t word;
        int32_t stamina;
    } cases[] = {{0, 10000}, {100, 11500}, {0x40, 10960}, {10000, 160000}};
    for (const auto& k : cases) {
        stat(kRacerStaminaWord) = k.word;
        stat(kRacerRunWord) = 777;  // the run word does not count
        EXPECT_EQ(ALR_StartStamina(&c->data), k.stamina) << k.word;
    }
}

TEST_F(RacingPomuTest, StaminaDrainsTwentyEveryTwelfthRunFrameAndSixthFastFrame) {
    struct Case {
        PomuBehaviorFn run;
        int32_t start;
        int frames;
        int32_t left;
    };
    const Case cases[] = {
        {ALR_BhvRun, 1000, 11, 1000},    {ALR_BhvRun, 1000, 12, 980},    {ALR_BhvRun, 1000, 60, 900},
        {ALR_BhvRunFast, 1000, 5, 1000}, {ALR_BhvRunFast, 1000, 6, 980}, {ALR_BhvRunFast, 1000, 60, 800},
        {ALR_BhvRun, 30, 24, 0},  // never below 0
        {ALR_BhvRunFast, 0, 60, 0},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.frames);
        c = MakeCreature();
        c->work.stamina = k.start;
        stat(kRacerRunWord) = 0;  // A 0: never stumbles
        AL_SetBehavior(&c->task, k.run, -1);
        for (int i = 0; i < k.frames; ++i) ALR_RacerStep(&c->task);
        EXPECT_EQ(c->current(), k.run);
        EXPECT_EQ(c->work.stamina, k.left);
    }
}

// ---- Stumbling ----

TEST_F(RacingPomuTest, StumbleNeedsARunAbilityAbove150AndAnOrdinaryForm) {
    struct Case {
        uint16_t word;
        uint8_t form;
        bool stumbles;
    };
    const Case cases[] = {
        {0, 0, false},   {50, 0, false},    // A 150
        {51, 0, true},                      // A 153: about 1 % every 50 frames
        {1000, 0, true}, {1000, 3, false},  // the special racer never stumbles
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.word);
        c = MakeCreature();
        c->work.stamina = 100000;
        stat(kRacerRunWord) = k.word;
        c->data.displayForm = k.form;
        AL_SetBehavior(&c->task, ALR_BhvRun, -1);
        bool stumbled = false;
        for (int i = 0; i < 50000 && !stumbled; ++i) {
            ALR_RacerStep(&c->task);
            stumbled = c->current() == ALR_BhvStumble;
        }
        EXPECT_EQ(stumbled, k.stumbles);
    }
}

// ---- Water ----

TEST_F(RacingPomuTest, WaterSectionsPerCourseKind) {
    struct Case {
        int32_t kind;
        float progress;
        float height;
    };
    const float none = -100000.0f;
    const Case cases[] = {
        {9, 6.0f, -30.0f},  {9, 5.5f, none},    {9, 8.0f, none},   {9, 28.0f, 37.5f}, {9, 64.0f, -47.0f},
        {9, 40.0f, none},   {0, 21.0f, -47.0f}, {0, 20.0f, none},  {0, 22.5f, none},  {1, 9.0f, -30.0f},
        {2, 9.0f, none},    {3, 21.0f, none},   {6, 6.0f, none},   {4, 7.0f, -30.0f}, {4, 24.9f, -47.0f},
        {5, 26.0f, -30.0f}, {5, 31.5f, -47.0f}, {7, 6.0f, -30.0f}, {8, 5.0f, 37.5f},  {-1, 6.0f, none},
        {10, 6.0f, none},
    };
    for (const Case& k : cases) {
        EXPECT_EQ(ALR_WaterHeightAt(k.kind, k.progress), k.height) << k.kind << " at " << k.progress;
    }
}

TEST_F(RacingPomuTest, EnteringWaterSplashesOnceAStayAndStartsTheSwim) {
    RacerSelectKind(9);
    ASSERT_NE(ALR_GetCourse(), nullptr);
    c->work.courseProgress = 6.0f;  // the section at -30: in water below -31.5
    AL_SetBehavior(&c->task, ALR_BhvRun, -1);
    struct Step {
        float y;
        int32_t next;  // the requested area
        int32_t inWater;
        int splashes;  // so far
    };
    const Step steps[] = {
        {-31.4f, kAreaRace, 0, 0},          // just above
        {-31.6f, kAreaRace, 1, 1},          // enters: the splash
        {-35.0f, kAreaRace, 1, 1},          // stays
        {-31.6f, kAreaRace, 1, 1},          //
        {-20.0f, kAreaRace, 0, 1},          // out
        {-33.0f, kAreaRace, 1, 2},          // in again
        {-20.0f, kAreaRace, 0, 2},          //
        {-33.0f, kAreaRaceEntrance, 1, 2},  // an area change is pending: silent
    };
    for (const Step& s : steps) {
        SCOPED_TRACE(s.y);
        AL_NextArea = s.next;
        c->work.object.pos.y = s.y;
        EXPECT_EQ(ALR_CheckWater(&c->task), s.inWater);
        EXPECT_EQ(c->move.waterHeight, -30.0f);
        EXPECT_EQ(SoundCallCount("PlaySoundEffectAt"), s.splashes);
        EXPECT_EQ((c->queue().status & (kRacerInWater | kRacerUnderSurface)) != 0, s.inWater != 0);
        if (s.inWater != 0) {
            EXPECT_EQ(c->current(), ALR_BhvSwim);
        } else {
            AL_SetBehavior(&c->task, ALR_BhvRun, -1);  // as the swim hands back on land
        }
    }
    c->work.courseProgress = 9.0f;  // past the section
    c->work.object.pos.y = -40.0f;
    EXPECT_EQ(ALR_CheckWater(&c->task), 0);
    EXPECT_EQ(c->move.waterHeight, -100000.0f);
}

TEST_F(RacingPomuTest, SwimmerRisesToTheSurfaceAndClimbsOutOnGround) {
    RacerSelectKind(9);
    c->work.courseProgress = 6.0f;
    c->work.object.pos.y = -31.6f;
    c->move.flags = 0;  // afloat
    AL_SetBehavior(&c->task, ALR_BhvRun, -1);
    ALR_RacerStep(&c->task);  // the water check starts the swim
    ASSERT_EQ(c->current(), ALR_BhvSwim);
    for (int i = 0; i < 3; ++i) ALR_RacerStep(&c->task);
    EXPECT_NEAR(c->work.object.pos.y, -31.4f, 1e-5f);  // up 0.05 a frame, held at the surface - 1.4
    EXPECT_EQ(c->current(), ALR_BhvSwim);
    EXPECT_EQ(c->work.flags & (kPomuFlagCourseCollide | kPomuFlagCourseLand), kPomuFlagCourseLand);
    c->work.object.pos.y = -31.0f;
    c->move.flags = kMoveOnGround;
    ALR_RacerStep(&c->task);
    EXPECT_EQ(c->current(), ALR_BhvRun);
}

// ---- Course events ----

TEST_F(RacingPomuTest, CourseKindZeroNeverConfines) {
    struct Case {
        int32_t kind;
        uint32_t before;
        uint32_t after;
    };
    const uint32_t edges = kPomuFlagCourseCollide, ground = kPomuFlagCourseLand;
    const Case cases[] = {
        {0, edges, ground}, {0, edges | ground, ground},         {0, 0, ground},
        {9, edges, edges},  {1, edges | ground, edges | ground},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.kind);
        RacerSelectKind(k.kind);
        c->work.flags = kPomuFlagBehaviorOn | k.before;
        ALR_CourseEvents(&c->task);
        EXPECT_EQ(c->work.flags & (edges | ground), k.after);
    }
}

TEST_F(RacingPomuTest, GoalCubesSendTheRacerIntoTheGoalRunAndTheStop) {
    struct Case {
        const char* what;
        PomuBehaviorFn running;
        int32_t kind;  // the cube's shape kind
        bool withPartner;
        PomuBehaviorFn after;
        bool finished;
    };
    const Case cases[] = {
        {"goal while running", ALR_BhvRun, 184, true, ALR_BhvGoalRun, true},
        {"goal while stumbling", ALR_BhvStumble, 184, true, ALR_BhvGoalRun, true},
        {"goal while flying", ALR_BhvFly, 184, true, ALR_BhvGoalRun, true},
        {"goal while swimming", ALR_BhvSwim, 184, true, ALR_BhvSwim, false},
        {"goal while climbing", ALR_BhvClimb, 184, true, ALR_BhvClimb, false},
        {"a hit without its task", ALR_BhvRun, 184, false, ALR_BhvRun, false},
        {"another cube", ALR_BhvRun, 185, true, ALR_BhvRun, false},
        {"stop after the goal", ALR_BhvGoalRun, 190, true, ALR_BhvGoalStop, false},
        {"stop cube while running", ALR_BhvRun, 190, true, ALR_BhvRun, false},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.what);
        c = MakeCreature();
        RacerSelectKind(9);
        racetest::Body hits;
        hits.Attach(*c);
        racetest::Thing cube(k.kind);
        racetest::Thing other(k.kind);
        hits.Add(0, &other.task);  // a hit on another own shape does not count
        hits.Add(1, k.withPartner ? &cube.task : nullptr);
        for (RacerEntry& e : RacerTable) e = {8, 1, 8, 0, nullptr};
        RacerTable[0] = {8, 0, 8, 0, &c->task};
        RaceFinishCount = 0;
        RaceClockRunning = 1;
        AL_SetBehavior(&c->task, k.running, -1);
        c->work.flags |= kPomuFlagCourseCollide;
        c->work.flags &= ~kPomuFlagCourseLand;
        ALR_CourseEvents(&c->task);
        EXPECT_EQ(c->current(), k.after);
        EXPECT_EQ(RacerTable[0].finished, k.finished ? 1 : 0);
        const bool moved = k.after != k.running;
        EXPECT_EQ((c->work.flags & kPomuFlagCourseCollide) == 0, moved);
        EXPECT_EQ((c->work.flags & kPomuFlagCourseLand) != 0, moved);
        c->work.object.collision = nullptr;
    }
}

TEST_F(RacingPomuTest, EdgeAndGroundCubesSetTheFlags) {
    struct Case {
        int32_t kind;
        uint32_t before;
        uint32_t after;
    };
    const uint32_t edges = kPomuFlagCourseCollide, ground = kPomuFlagCourseLand;
    const Case cases[] = {
        {191, ground, edges},          {191, 0, edges},          {192, edges, ground},
        {192, edges | ground, ground}, {193, 0, edges | ground}, {193, edges, edges | ground},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.kind);
        RacerSelectKind(9);
        racetest::Body hits;
        hits.Attach(*c);
        racetest::Thing cube(k.kind);
        hits.Add(1, &cube.task);
        AL_SetBehavior(&c->task, ALR_BhvSwim, -1);  // the flags cubes act whatever runs
        c->work.flags = kPomuFlagBehaviorOn | k.before;
        ALR_CourseEvents(&c->task);
        EXPECT_EQ(c->work.flags & (edges | ground), k.after);
        c->work.object.collision = nullptr;
    }
}

// ---- The step ----

TEST_F(RacingPomuTest, RandomLaneChangeEvery200FramesUnlessFixedOrClimbing) {
    struct Case {
        const char* what;
        uint32_t flags;
        PomuBehaviorFn running;
        int32_t frameOffset;
        bool changes;
    };
    const Case cases[] = {
        {"free", 0, ALR_BhvPodiumWin, 0, true},
        {"off the beat", 0, ALR_BhvPodiumWin, 1, false},
        {"lane fixed", kPomuFlagCourseNearLine, ALR_BhvPodiumWin, 0, false},
        {"climbing", 0, ALR_BhvClimb, 0, false},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.what);
        int changes = 0;
        const int trials = 2000;
        for (int t = 0; t < trials; ++t) {
            c = MakeCreature();
            c->work.flags |= k.flags;
            c->work.lane = 0.05f;            // outside what a change can give
            c->work.object.pos.y = 1000.0f;  // far above any wall or ground
            c->move.flags = 0;
            AL_SetBehavior(&c->task, k.running, -1);
            c->work.frameCounter = 200 * t + k.frameOffset;
            ALR_RacerStep(&c->task);
            if (c->work.lane != 0.05f) {
                ++changes;
                EXPECT_GE(c->work.lane, 0.1f);
                EXPECT_LT(c->work.lane, 0.9f);
            }
        }
        if (k.changes) {
            EXPECT_NEAR(double(changes) / trials, 0.3, 0.04);
        } else {
            EXPECT_EQ(changes, 0);
        }
    }
}

TEST_F(RacingPomuTest, QueueLimitsEndBehavioursAndAnEmptyQueueRuns) {
    // A limited podium pose ends after its frames; nothing follows: the run.
    AL_SetBehavior(&c->task, ALR_BhvPodiumWatch, 3);
    ALR_RacerStep(&c->task);
    ALR_RacerStep(&c->task);
    EXPECT_EQ(c->current(), ALR_BhvPodiumWatch);
    ALR_RacerStep(&c->task);
    EXPECT_EQ(c->current(), ALR_BhvRun);
    // A queued behaviour follows a finished one.
    AL_SetBehavior(&c->task, ALR_BhvGoalStop, -1);
    ALR_RacerStep(&c->task);
    EXPECT_EQ(c->current(), ALR_BhvPodiumWin);
    // The step does nothing while the creature is not active.
    c->work.flags &= ~kPomuFlagBehaviorOn;
    AL_SetBehavior(&c->task, ALR_BhvPodiumWatch, 1);
    ALR_RacerStep(&c->task);
    EXPECT_EQ(c->current(), ALR_BhvPodiumWatch);
}

TEST_F(RacingPomuTest, ExecStartsTheWaitAndStepsOnlyWhileTheGardenRuns) {
    struct Case {
        uint8_t running;
        int32_t frames;  // the frame counter after one exec
    };
    const Case cases[] = {{0, 0}, {1, 1}};
    for (const Case& k : cases) {
        SCOPED_TRACE(int(k.running));
        c = MakeCreature();
        c->work.object.pos.y = 1000.0f;
        c->move.flags = 0;
        ALW_GardenRunning = k.running;
        ALR_RacerExec(&c->task);
        EXPECT_EQ(c->work.object.action, 1);
        EXPECT_EQ(c->current(), ALR_BhvWaitStart);
        EXPECT_EQ(c->work.frameCounter, k.frames);
    }
    ALW_GardenRunning = 1;
}

TEST_F(RacingPomuTest, WaitStartGetsUpAfter1200Frames) {
    AL_SetBehavior(&c->task, ALR_BhvWaitStart, -1);
    c->work.frameCounter = 1199;
    ALR_RacerStep(&c->task);
    EXPECT_EQ(c->current(), ALR_BhvWaitStart);
    c->work.frameCounter = 1200;
    ALR_RacerStep(&c->task);
    EXPECT_NE(c->current(), ALR_BhvWaitStart);
}

TEST_F(RacingPomuTest, RunAtASteepWallStartsTheClimbWithoutVelocity) {
    struct Case {
        PomuBehaviorFn run;
        float normalY;
        bool climbs;
    };
    const Case cases[] = {
        {ALR_BhvRun, 0.0f, true},
        {ALR_BhvRun, 0.29f, true},
        {ALR_BhvRun, 0.5f, false},
        {ALR_BhvRunFast, 0.5f, true},  // any wall
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.normalY);
        c = MakeCreature();
        AL_SetBehavior(&c->task, k.run, -1);
        c->move.flags = kMoveTouchWall;
        c->move.facedWall.normal = {0.0f, k.normalY, -1.0f};
        c->move.velocity = {0.3f, 0.1f, 0.4f};
        ALR_RacerStep(&c->task);
        EXPECT_EQ(c->current() == ALR_BhvClimb, k.climbs);
        EXPECT_EQ(c->move.velocity.x == 0.0f && c->move.velocity.z == 0.0f, k.climbs);
    }
}

TEST_F(RacingPomuTest, RunnerFollowsAFlatStripToItsEnd) {
    // A flat strip along +z, 20 wide, cross lines every 10: progress is the
    // distance run / 10, the lane point at 0.5 is the middle (x 0).
    constexpr int kPoints = 12;
    std::vector<AL_RaceEdgePoint> left, right;
    for (int i = 0; i < kPoints; ++i) {
        left.push_back({0, 10.0f, 0.0f, 10.0f * float(i)});
        right.push_back({0, -10.0f, 0.0f, 10.0f * float(i)});
    }
    const AL_RaceCourseEdgeLists saved = AL_RaceCourseEdges;
    AL_RaceCourseEdges.left = left.data();
    AL_RaceCourseEdges.right = right.data();
    AL_RaceCourseEdges.count = kPoints;
    c->move.groundFriction = 0.8f;
    c->work.flags |= kPomuFlagCourseCollide | kPomuFlagCourseSteer;
    c->work.lane = 0.5f;
    c->work.object.pos = {3.0f, 0.0f, 1.0f};
    c->work.object.action = 1;  // past the first frame's wait
    c->work.frameCounter = 1;   // off the lane-change beat
    c->work.flags |= kPomuFlagCourseNearLine;
    stat(kRacerRunWord) = 1000;
    AL_SetBehavior(&c->task, ALR_BhvRun, -1);
    float lastProgress = 0.0f;
    int frames = 0;
    for (; frames < 2000 && c->work.courseProgress < float(kPoints - 2) + 0.5f; ++frames) {
        ALR_RacerExec(&c->task);
        ASSERT_TRUE(c->current() == ALR_BhvRun || c->current() == ALR_BhvStumble) << frames;
        EXPECT_GE(c->work.courseProgress, lastProgress) << frames;
        EXPECT_LE(std::fabs(c->work.object.pos.x), 10.0f) << frames;
        EXPECT_GE(c->work.object.pos.y, -0.5f) << frames;
        lastProgress = c->work.courseProgress;
    }
    EXPECT_LT(frames, 2000);
    // No faster than the ground's terminal speed: with friction f and the run
    // speed a, f a / (1 - f) = 0.8 x 0.1115 / 0.2 = 0.446 a frame over 104 units.
    EXPECT_GE(frames, 233);
    EXPECT_NEAR(c->work.courseProgress, c->work.object.pos.z / 10.0f, 0.01f);
    EXPECT_NEAR(c->work.object.pos.x, 0.0f, 0.5f);  // steered onto the lane point
    EXPECT_LT(c->work.stamina, 10000);              // it ran
    AL_RaceCourseEdges = saved;
}

TEST_F(RacingPomuTest, JumpAndFlightLeaveForTheRunOnGroundAndTheClimbAtAWall) {
    struct Case {
        const char* what;
        PomuBehaviorFn behaviour;
        uint16_t landing;  // the contact flags after the take-off frame
        PomuBehaviorFn after;
    };
    const Case cases[] = {
        {"jump lands", ALR_BhvJump, kMoveOnGround, ALR_BhvRun},
        {"jump meets a wall", ALR_BhvJump, kMoveFacingWall, ALR_BhvClimb},
        {"jump in the air", ALR_BhvJump, 0, ALR_BhvJump},
        {"flight lands", ALR_BhvFly, kMoveOnGround, ALR_BhvRun},
        {"flight meets a wall", ALR_BhvFly, kMoveTouchWall, ALR_BhvClimb},
        {"flight in the air", ALR_BhvFly, 0, ALR_BhvFly},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.what);
        c = MakeCreature();
        c->move.gravity = -0.05f;
        c->work.stamina = 10000;
        c->move.velocity = {0.1f, -0.3f, 0.2f};
        AL_SetBehavior(&c->task, k.behaviour, -1);
        ALR_RacerStep(&c->task);  // the take-off, still standing where it leaves
        EXPECT_EQ(c->current(), k.behaviour);
        if (k.behaviour == ALR_BhvJump) {
            EXPECT_NEAR(c->move.velocity.x, 0.19f, 1e-6f);
            EXPECT_NEAR(c->move.velocity.z, 0.38f, 1e-6f);
            EXPECT_FLOAT_EQ(c->move.velocity.y, 0.38f);
            EXPECT_NEAR(c->move.acceleration.y, 0.0375f, 1e-7f);  // gravity x -0.75
        } else {
            EXPECT_FLOAT_EQ(c->move.velocity.y, 0.2f);
        }
        c->move.flags = k.landing;
        ALR_RacerStep(&c->task);
        EXPECT_EQ(c->current(), k.after);
        if (k.after == ALR_BhvClimb) {
            EXPECT_EQ(c->move.velocity.x, 0.0f);
            EXPECT_EQ(c->move.velocity.y, 0.0f);
            EXPECT_EQ(c->move.velocity.z, 0.0f);
        }
    }
}

TEST_F(RacingPomuTest, StumbleLastsSeventyFramesAndAHundredCountsThenResumesTheRun) {
    struct Case {
        bool cheered;
        int frames;  // from the stumble's first frame to the run again
    };
    // 1 frame to start, 70 frames down, 100 counts (two a frame when
    // cheered), 1 frame for the getting-up motion to end (no motion here).
    const Case cases[] = {{false, 1 + 70 + 100 + 1}, {true, 1 + 70 + 50 + 1}};
    for (const Case& k : cases) {
        SCOPED_TRACE(k.cheered);
        c = MakeCreature();
        c->work.stamina = 10000;
        if (k.cheered) c->work.flags |= kRacerFlagCheered;
        c->move.velocity = {1.0f, 0.0f, 0.0f};
        AL_SetBehavior(&c->task, ALR_BhvRun, -1);
        AL_SetBehavior(&c->task, ALR_BhvStumble, -1);
        int frames = 0;
        while (c->current() == ALR_BhvStumble && frames < 1000) {
            c->move.flags = kMoveOnGround;
            ALR_RacerStep(&c->task);
            ++frames;
            EXPECT_NE(c->move.flags & 0x4, 0) << frames;
            if (frames == 71) {
                EXPECT_EQ(c->work.icon.requestCode, 5);  // downcast
                EXPECT_EQ(c->work.icon.requestDuration, 240);
            }
        }
        EXPECT_EQ(frames, k.frames);
        EXPECT_EQ(c->current(), ALR_BhvRun);
        // Slowed by 0.985 on every stumbling frame on the ground.
        EXPECT_NEAR(c->move.velocity.x, std::pow(0.985, k.frames), 1e-4);
    }
}

TEST_F(RacingPomuTest, ClimbTurnsIntoTheWallThenRisesUntilItsLimit) {
    struct Case {
        uint16_t power;
        int risingFrames;  // frames of the rise before the run
    };
    // The rise is 0.05 + the climb speed a frame: 0.09 at power 0 (2.5 not
    // passed before the 25-frame limit: 26 frames), 0.39 at word 10,000
    // (2.5 / 0.39 = 6.4: the 7th frame).
    const Case cases[] = {{0, 26}, {10000, 7}};
    for (const Case& k : cases) {
        SCOPED_TRACE(k.power);
        c = MakeCreature();
        c->move.gravity = -0.05f;
        c->work.stamina = 10000;
        c->work.flags |= kPomuFlagCourseLand;
        stat(kRacerPowerWord) = k.power;
        c->work.object.ang.y = 0x1000;
        AL_SetBehavior(&c->task, ALR_BhvClimb, -1);
        // Facing a wall whose normal points along -z: the racer turns to +z
        // (angle 0) by at most 256 a frame.
        c->move.facedWall.normal = {0.0f, 0.0f, -1.0f};
        for (int i = 0; i < 20; ++i) {
            c->move.flags = kMoveTouchWall | kMoveFacingWall;
            ALR_RacerStep(&c->task);
            EXPECT_EQ(c->move.flags & (kMoveTouchWall | kMoveFacingWall), 0) << i;
        }
        EXPECT_EQ(c->work.object.ang.y & 0xFFFF, 0);
        EXPECT_EQ(c->work.flags & kPomuFlagCourseCollide, 0u);
        // Four frames without the wall: the rise begins.
        for (int i = 0; i < 4; ++i) {
            c->move.flags = 0;
            ALR_RacerStep(&c->task);
        }
        int frames = 0;
        while (c->current() == ALR_BhvClimb && frames < 100) {
            c->move.flags = 0;
            ALR_RacerStep(&c->task);
            ++frames;
        }
        EXPECT_EQ(frames, k.risingFrames);
        EXPECT_EQ(c->current(), ALR_BhvRun);
        EXPECT_EQ(c->work.flags & (kPomuFlagCourseCollide | kPomuFlagCourseLand), kPomuFlagCourseCollide);
    }
}

TEST_F(RacingPomuTest, GoalRunPushesAlongTheHeadingOnGroundAndThePodiumHolds) {
    c->work.object.ang.y = 0x4000;
    c->work.flags |= kPomuFlagCourseCollide;
    AL_SetBehavior(&c->task, ALR_BhvGoalRun, -1);
    ALR_RacerStep(&c->task);
    EXPECT_NEAR(c->move.acceleration.x, 0.045f, 1e-6f);
    EXPECT_NEAR(c->move.acceleration.z, 0.0f, 1e-6f);
    EXPECT_EQ(c->work.flags & (kPomuFlagCourseCollide | kPomuFlagCourseLand), kPomuFlagCourseLand);
    c->move.acceleration = {};
    c->move.flags = 0;  // in the air: no push
    ALR_RacerStep(&c->task);
    EXPECT_EQ(c->move.acceleration.x, 0.0f);
    for (PomuBehaviorFn pose : {ALR_BhvPodiumWin, ALR_BhvPodiumWatch}) {
        AL_SetBehavior(&c->task, pose, -1);
        for (int i = 0; i < 500; ++i) ALR_RacerStep(&c->task);
        EXPECT_EQ(c->current(), pose);
    }
}

TEST_F(RacingPomuTest, StepChecksTheWaterOnlyBeforeTheResults) {
    // A master whose user work holds the race state.
    TaskUserWork stateWork{};
    Task master{};
    master.userWork = &stateWork;
    RaceMasterTask = &master;
    RacerSelectKind(9);
    struct Case {
        int32_t state;
        bool swims;
    };
    const Case cases[] = {
        {kRaceStateRunning, true}, {kRaceStateFadeOut, true}, {kRaceStateResults, false}, {kRaceStatePodium, false}};
    for (const Case& k : cases) {
        SCOPED_TRACE(k.state);
        ALR_SetRaceState(k.state);
        ASSERT_EQ(ALR_RaceState(), k.state);
        c = MakeCreature();
        c->work.courseProgress = 6.0f;
        c->work.object.pos.y = -40.0f;
        AL_SetBehavior(&c->task, ALR_BhvPodiumWatch, -1);
        ALR_RacerStep(&c->task);
        EXPECT_EQ(c->current() == ALR_BhvSwim, k.swims);
    }
    RaceMasterTask = nullptr;
}

}  // namespace
