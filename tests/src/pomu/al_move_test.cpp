// Wandering and locomotion: the way of moving chosen by the run stat, the
// push and playback speed of each move behaviour, the shared step's arrival,
// walls, slopes and ledges (a hop toward water, a glide by the fly stat), its
// drive period, tripping on the walk's timer, the hop's and the glide's
// flight, and the random destinations on plain ground and water.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "platform/crt.h"
#include "port/qtx_datadll.h"
#include "port/vx_math.h"
#include "src/player/move_work.h"
#include "src/pomu/al_behavior.h"
#include "src/pomu/al_map.h"
#include "src/pomu/al_move.h"
#include "src/pomu/al_swim.h"
#include "src/pomu/al_walk.h"
#include "src/pomu/pomu_mode.h"
#include "src/pomu/pomu_work.h"
#include "tests/support/pomu_behavior_scene.h"
#include "tests/support/resource_tree.h"
#include "tools/fixture/pe_writer.h"
#include "tools/fixture/sample_garden_grids.h"

namespace {

using pomutest::Creature;
using pomutest::MakeCreature;

constexpr int kMoveTestCells = 32 * 40;

// The test's own copy of the 15-bit generator.
struct MoveLcg {
    uint32_t x;
    float Next() {
        x = x * 214013u + 2531011u;
        return float((x >> 16) & 0x7FFFu) / 32768.0f;
    }
};

class MoveTest : public ::testing::Test {
protected:
    void SetUp() override {
        tree_ = std::make_unique<testtree::ResourceTree>();
        savedArea_ = AL_CurrentArea;
        savedNext_ = AL_NextArea;
        AL_CurrentArea = AL_NextArea = kAreaNeutralGarden;
        c = MakeCreature();
        // Standing on flat ground, far from a target straight ahead.
        c->move.surfaces[kMoveFloor].found = 1;
        c->move.surfaces[kMoveFloor].value = 0.0f;
        c->move.surfaces[kMoveFloor].normal = {0.0f, 1.0f, 0.0f};
        c->move.gravity = -0.07f;
        c->move.target = {0.0f, 0.0f, 500.0f};
        c->work.motion.speedFactor = 1.0f;
        c->data.emotion.head[6] = 5;  // the drive clock (298) away from 0
    }
    void TearDown() override {
        AL_CurrentArea = kAreaNone;
        AL_BuildMapPointLists();
        AL_CurrentArea = savedArea_;
        AL_NextArea = savedNext_;
        ReleaseDataModule();
        tree_.reset();
    }
    // The neutral garden's grid in the data module, and its lists built.
    void MoveUseGrid(const std::vector<uint32_t>& codes) {
        fixture::PeDataModuleBuilder b;
        b.AddWords({0});
        b.Export("korvaleGardenGrid1", b.Add(fixture::GardenGridBytes(codes)));
        tree_->Write("resource/gd_PC/DLL/Win32/Data_DLL.dll", b.Build());
        ASSERT_EQ(LoadDataModule(), 1);
        AL_CurrentArea = kAreaNeutralGarden;
        AL_BuildMapPointLists();
    }
    PomuBehaviorFn Slot(int i) const { return c->queue().slots[i]; }

    std::unique_ptr<testtree::ResourceTree> tree_;
    std::unique_ptr<Creature> c;
    int32_t savedArea_ = 0, savedNext_ = 0;
};

TEST_F(MoveTest, TheRunStatChoosesCrawlWalkRunOrRunFast) {
    struct Case {
        int32_t area;
        uint16_t stored;
        PomuBehaviorFn transition, move;
    };
    // Thresholds 150, 2,000 and 4,000 on the stat, which counts three times
    // its stored points outside areas 6, 10 and 11.
    const Case cases[] = {
        {kAreaKindergarten, 149, AL_BehaviorSettle, AL_BehaviorCrawl},
        {kAreaKindergarten, 150, AL_BehaviorStandUp, AL_BehaviorWalk},
        {kAreaKindergarten, 1999, AL_BehaviorStandUp, AL_BehaviorWalk},
        {kAreaKindergarten, 2000, AL_BehaviorStandUp, AL_BehaviorRun},
        {kAreaKindergarten, 3999, AL_BehaviorStandUp, AL_BehaviorRun},
        {kAreaKindergarten, 4000, AL_BehaviorStandUp, AL_BehaviorRunFast},
        {kAreaNeutralGarden, 666, AL_BehaviorStandUp, AL_BehaviorWalk},  // 1,998
        {kAreaNeutralGarden, 667, AL_BehaviorStandUp, AL_BehaviorRun},   // 2,001
        {kAreaNeutralGarden, 50, AL_BehaviorStandUp, AL_BehaviorWalk},   // 150
        {kAreaNeutralGarden, 49, AL_BehaviorSettle, AL_BehaviorCrawl},   // 147
        {kAreaKindergarten, 50, AL_BehaviorSettle, AL_BehaviorCrawl},
        {kAreaKarate, 50, AL_BehaviorSettle, AL_BehaviorCrawl},
        {kAreaDarkGarden, 1334, AL_BehaviorStandUp, AL_BehaviorRunFast},  // 4,002
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(testing::Message() << k.area << " " << k.stored);
        AL_CurrentArea = AL_NextArea = k.area;
        c->data.statPoints[2] = k.stored;
        AL_SetBehavior(&c->task, AL_BehaviorGo, -1);
        EXPECT_EQ(AL_BehaviorGo(&c->task), kBehaviorContinue);
        EXPECT_EQ(c->queue().count, 2);
        EXPECT_EQ(Slot(0), k.transition);
        EXPECT_EQ(Slot(1), k.move);
        EXPECT_EQ(c->queue().index, 0);
    }
}

TEST_F(MoveTest, EachMovePushesAlongItsFacingAndSetsItsPlaybackSpeed) {
    struct Case {
        PomuBehaviorFn behavior;
        float push;         // along the facing
        float speedFactor;  // for a horizontal speed of 0.5
    };
    // Run stat 1,000 stored points, 3,000 in the garden: 0.028 + 0.000007 x 3,000.
    const float run = 0.028f + 0.000007f * 3000.0f;
    const Case cases[] = {
        {AL_BehaviorCrawl, 0.038f, 1.0f},
        {AL_BehaviorWalk, 0.055f, 8.0f},
        {AL_BehaviorRun, run, 7.0f},
        {AL_BehaviorRunFast, run, 7.0f},
    };
    c->data.statPoints[2] = 1000;
    const float s = std::sqrt(0.5f);
    for (const Case& k : cases) {
        for (bool ground : {true, false}) {
            SCOPED_TRACE(testing::Message() << (k.behavior == AL_BehaviorCrawl ? "crawl" : "other") << ground);
            AL_SetBehavior(&c->task, k.behavior, -1);
            c->move.flags = ground ? kMoveOnGround : 0;
            c->work.object.pos = {0.0f, ground ? 0.0f : 1.0f, 0.0f};
            c->move.velocity = {0.3f, 0.0f, 0.4f};
            c->move.acceleration = {};
            c->work.motion.speedFactor = 1.0f;
            c->work.object.ang.y = 0x2000;  // 45 degrees: x and z alike
            crt::srand(12345);              // the walk's first chance does not trip
            EXPECT_EQ(k.behavior(&c->task), 0);
            EXPECT_EQ(c->current(), k.behavior);
            EXPECT_EQ(c->queue().mode, 1);
            EXPECT_NEAR(c->move.acceleration.x, ground ? k.push * s : 0.0f, 1e-5f);
            EXPECT_NEAR(c->move.acceleration.z, ground ? k.push * s : 0.0f, 1e-5f);
            EXPECT_NEAR(c->work.motion.speedFactor, k.speedFactor, 1e-5f);
        }
    }
}

TEST_F(MoveTest, TheStepArrivesWithinSixAcrossTheGround) {
    struct Case {
        float dx, dy, dz;
        int32_t arrived;
    };
    const Case cases[] = {
        {5.9f, 0.0f, 0.0f, 1},  {0.0f, 0.0f, -5.9f, 1}, {4.0f, 0.0f, 4.0f, 1},   // 5.66
        {5.9f, 40.0f, 0.0f, 1},                                                  // height does not count
        {6.0f, 0.0f, 0.0f, 0},  {4.3f, 0.0f, 4.3f, 0},  {0.0f, 0.0f, 30.0f, 0},  // 6.08
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(testing::Message() << k.dx << " " << k.dy << " " << k.dz);
        c->work.object.pos = {10.0f, 0.0f, 10.0f};
        c->move.target = {10.0f + k.dx, k.dy, 10.0f + k.dz};
        EXPECT_EQ(AL_MoveStep(&c->task), k.arrived);
    }
    // A walk whose step arrives finishes: the queue goes on to what follows.
    c->work.object.pos = {0.0f, 0.0f, 0.0f};
    c->move.target = {5.9f, 0.0f, 0.0f};
    AL_SetBehavior(&c->task, AL_BehaviorWalk, -1);
    AL_AddBehavior(&c->task, AL_BehaviorStand);
    crt::srand(12345);  // the walk's first chance does not trip
    AL_RunBehavior(&c->task);
    EXPECT_EQ(c->current(), AL_BehaviorStand);
}

TEST_F(MoveTest, AWallTurnsTheCreatureAwayAndTheStepSteersByAtMost288) {
    c->work.object.pos = {0.0f, 0.0f, 0.0f};
    c->move.target = {100.0f, 0.0f, 0.0f};  // a quarter turn to the right (0x4000)
    c->work.object.ang.y = 0;
    AL_SetBehavior(&c->task, AL_BehaviorWalk, -1);
    EXPECT_EQ(AL_MoveStep(&c->task), 0);
    EXPECT_EQ(c->work.object.ang.y, 288);
    EXPECT_EQ(c->current(), AL_BehaviorWalk);
    c->move.flags |= kMoveFacingWall;
    EXPECT_EQ(AL_MoveStep(&c->task), 0);
    EXPECT_EQ(c->current(), AL_BehaviorTurnAway);
    EXPECT_EQ(c->work.object.ang.y, 576);
}

TEST_F(MoveTest, SlopesAndLedgesHopOrGlide) {
    // Grid: the target's cell (x 0..10, z 100..110) is water.
    std::vector<uint32_t> codes(kMoveTestCells, 1u);
    codes[30 * 32 + 16] = 9;
    ASSERT_NO_FATAL_FAILURE(MoveUseGrid(codes));
    const VxVector water{5.0f, 0.0f, 105.0f}, land{5.0f, 0.0f, 125.0f};
    struct Case {
        bool ground;
        float normalY;
        float above;  // the height over the last ground
        bool toWater;
        uint16_t fly;  // stored points (three times in the garden)
        uint32_t seed;
        PomuBehaviorFn expect;  // null: the walk goes on
        bool draws;             // a chance is drawn
    };
    std::vector<Case> cases = {
        {true, 0.69f, 0.0f, false, 0, 1, AL_BehaviorHopDown, false},  // a steep slope
        {true, 0.7f, 0.0f, false, 0, 1, nullptr, false},
        {false, 1.0f, 2.0f, false, 0, 1, nullptr, false},  // not more than 2.0 above
        {false, 1.0f, 2.01f, false, 0, 1, AL_BehaviorHopDown, false},
        {false, 1.0f, 3.0f, false, 133, 1, AL_BehaviorHopDown, false},  // fly 399
    };
    // Toward water always a hop, whatever the fly stat and the draw; on land
    // a good flyer (fly 402) glides unless u < 0.6.
    int glides = 0, hops = 0;
    for (uint32_t i = 1; i <= 12; ++i) {
        const uint32_t seed = i * 2654435761u;
        cases.push_back({false, 1.0f, 3.0f, true, 4000, seed, AL_BehaviorHopDown, false});
        MoveLcg g{seed};
        const bool hop = g.Next() < 0.6f;
        (hop ? hops : glides) += 1;
        cases.push_back({false, 1.0f, 3.0f, false, 134, seed, hop ? AL_BehaviorHopDown : AL_BehaviorGlide, true});
    }
    ASSERT_GT(glides, 0);
    ASSERT_GT(hops, 0);
    for (const Case& k : cases) {
        SCOPED_TRACE(testing::Message() << k.ground << " " << k.normalY << " " << k.above << " " << k.toWater << " "
                                        << k.fly << " " << k.seed);
        AL_SetBehavior(&c->task, AL_BehaviorWalk, -1);
        c->move.flags = k.ground ? kMoveOnGround : 0;
        c->move.surfaces[kMoveFloor].normal = {0.0f, k.normalY, std::sqrt(1.0f - k.normalY * k.normalY)};
        c->move.surfaces[kMoveFloor].value = 10.0f;
        c->work.object.pos = {5.0f, 10.0f + k.above, 0.0f};
        c->move.target = k.toWater ? water : land;
        c->move.velocity = {0.0f, -0.2f, 0.0f};
        c->data.statPoints[1] = k.fly;
        crt::srand(k.seed);
        EXPECT_EQ(AL_MoveStep(&c->task), 0);
        EXPECT_EQ(crt::RandState() != k.seed, k.draws);
        EXPECT_EQ(c->current(), k.expect != nullptr ? k.expect : AL_BehaviorWalk);
        EXPECT_NEAR(c->move.velocity.y, k.expect != nullptr ? 0.35f : -0.2f, 1e-6f);
    }
}

TEST_F(MoveTest, AWalkerTripsOnlyWhenItsTimerModulo85IsOne) {
    // Each frame whose timer (counted first) is 1 modulo 85 draws u, and
    // u < 0.03 trips. The test follows the same generator.
    const uint32_t seed = 2024;
    crt::srand(seed);
    MoveLcg g{seed};
    std::vector<int> predicted;  // the walk's timer on its trip frames, up to the first
    for (int timer = 1; predicted.empty() && timer < 85 * 1000; timer += 85)
        if (g.Next() < 0.03f) predicted.push_back(timer);
    ASSERT_FALSE(predicted.empty());

    AL_SetBehavior(&c->task, AL_BehaviorWalk, -1);
    std::vector<int> trips;
    for (int frame = 0; frame < 85 * 300 && trips.size() < 5; ++frame) {
        const int timer = c->queue().timer + 1;
        AL_BehaviorWalk(&c->task);
        if (c->current() == AL_BehaviorTrip) {
            trips.push_back(timer);
            AL_SetBehavior(&c->task, AL_BehaviorWalk, -1);  // walk on: the timer starts again
        }
    }
    ASSERT_GE(trips.size(), 2u);
    EXPECT_EQ(trips[0], predicted[0]);
    for (int t : trips) EXPECT_EQ(t % 85, 1) << t;
}

TEST_F(MoveTest, ATripFallsLiesAndGetsUpThenTheWalkGoesOn) {
    AL_SetBehavior(&c->task, AL_BehaviorWalk, -1);
    AL_SetBehavior(&c->task, AL_BehaviorTrip, -1);  // previous: the walk
    c->work.object.ang.y = 0;
    int mode2 = 0, mode3 = 0;
    for (int frame = 1; frame <= 400; ++frame) {
        c->move.acceleration = {};
        AL_BehaviorTrip(&c->task);
        if (frame == 30) EXPECT_NEAR(c->move.acceleration.z, 0.055f, 1e-6f);  // still sliding on
        if (mode2 == 0 && c->queue().mode == 2) mode2 = frame;
        if (mode3 == 0 && c->queue().mode == 3) mode3 = frame;
    }
    // Frame 1 starts it (timer 0); the timer passes 60 on frame 63 and 300
    // on frame 303.
    EXPECT_EQ(mode2, 63);
    EXPECT_EQ(mode3, 303);
    EXPECT_EQ(c->work.icon.requestCode, 5);
    EXPECT_EQ(c->work.icon.requestDuration, 240);
    EXPECT_EQ(c->current(), AL_BehaviorTrip);
    c->work.motion.flags |= kMotionCtlEnded;  // the getting-up motion ends
    AL_BehaviorTrip(&c->task);
    EXPECT_EQ(c->current(), AL_BehaviorWalk);
}

TEST_F(MoveTest, AHopLeapsAndFallsAtFiftyFivePercentThenWanders) {
    c->work.object.ang.y = 0x4000;  // facing +x
    c->move.flags = kMoveOnGround;  // still on the ledge on the first frame
    AL_SetBehavior(&c->task, AL_BehaviorHopDown, -1);
    AL_BehaviorHopDown(&c->task);
    EXPECT_NEAR(c->move.velocity.x, 0.4f, 1e-6f);
    EXPECT_NEAR(c->move.velocity.y, 0.35f, 1e-6f);
    EXPECT_NEAR(c->move.velocity.z, 0.0f, 1e-6f);
    EXPECT_EQ(c->current(), AL_BehaviorHopDown);
    // Gravity plus the hop's lift: 55 percent of gravity.
    EXPECT_NEAR(c->move.gravity + c->move.acceleration.y, 0.55f * -0.07f, 1e-7f);
    c->move.flags = 0;
    AL_BehaviorHopDown(&c->task);
    EXPECT_EQ(c->current(), AL_BehaviorHopDown);
    c->move.flags = kMoveOnGround;  // landed
    AL_BehaviorHopDown(&c->task);
    EXPECT_EQ(c->current(), AL_BehaviorWander);
}

TEST_F(MoveTest, AGlideNeverRisesAbove100AndSinksSlowlyUntilItsTimeRunsOut) {
    const uint32_t seed = 31;
    MoveLcg g{seed};
    const int32_t time = 300 + int32_t(g.Next() * 301.0f);
    crt::srand(seed);
    c->work.object.pos = {0.0f, 99.8f, 0.0f};
    c->move.flags = 0;
    AL_SetBehavior(&c->task, AL_BehaviorGlide, -1);
    bool capped = false;
    for (int frame = 1; frame <= 40; ++frame) {
        AL_BehaviorGlide(&c->task);
        ASSERT_LE(c->work.object.pos.y, 100.0f) << frame;
        capped = capped || c->work.object.pos.y == 100.0f;
        if (frame == 1) EXPECT_EQ(c->queue().timer, time - 1);
        // While the time runs the creature falls at 5 percent of gravity.
        EXPECT_NEAR(c->move.gravity + c->move.acceleration.y, 0.05f * -0.07f, 1e-7f) << frame;
        MoveIntegrate(&c->task);
    }
    EXPECT_TRUE(capped);  // the leap carried it to the ceiling
    c->queue().timer = 0;
    AL_BehaviorGlide(&c->task);
    EXPECT_NEAR(c->move.gravity + c->move.acceleration.y, 0.08f * -0.07f, 1e-7f);
    c->move.flags = kMoveOnGround;
    AL_BehaviorGlide(&c->task);
    EXPECT_EQ(c->current(), AL_BehaviorWander);
}

TEST_F(MoveTest, AMovePeriodSpendsPlayAndTires) {
    struct Case {
        uint16_t play, tired;
        uint16_t wantPlay, wantTired;
    };
    const Case cases[] = {
        {5000, 5000, 4900, 5300},
        {50, 9900, 0, 10000},
        {0, 10000, 0, 10000},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.play);
        c->drive(316) = k.play;
        c->drive(320) = k.tired;
        c->data.emotion.head[6] = 0;  // the drive period just rolled over
        c->data.emotion.head[7] = 0;
        AL_MoveStep(&c->task);
        AL_MoveStep(&c->task);  // once a period
        EXPECT_EQ(c->drive(316), k.wantPlay);
        EXPECT_EQ(c->drive(320), k.wantTired);
    }
    c->drive(316) = 5000;
    c->data.emotion.head[6] = 3;
    AL_MoveStep(&c->task);
    EXPECT_EQ(c->drive(316), 5000);
}

TEST_F(MoveTest, WanderingHeadsForPlainGroundAndSwimmingForWater) {
    std::vector<uint32_t> codes(kMoveTestCells, 0u);
    codes[7 * 32 + 5] = 1;    // (5, 7): x -110..-100, z -130..-120
    codes[25 * 32 + 20] = 9;  // (20, 25): x 40..50, z 50..60
    ASSERT_NO_FATAL_FAILURE(MoveUseGrid(codes));
    c->move.target = {1.0f, 2.0f, 3.0f};
    AL_SetBehavior(&c->task, AL_BehaviorWander, -1);
    EXPECT_EQ(AL_BehaviorWander(&c->task), kBehaviorContinue);
    EXPECT_GE(c->move.target.x, -110.0f);
    EXPECT_LT(c->move.target.x, -100.0f);
    EXPECT_GE(c->move.target.z, -130.0f);
    EXPECT_LT(c->move.target.z, -120.0f);
    EXPECT_EQ(c->move.target.y, 2.0f);
    EXPECT_EQ(Slot(0), AL_BehaviorSettle);  // run stat 0: crawls
    EXPECT_EQ(Slot(1), AL_BehaviorCrawl);

    c->data.statPoints[2] = 100;  // 300: walks
    AL_SetBehavior(&c->task, AL_BehaviorGoSwim, -1);
    EXPECT_EQ(AL_BehaviorGoSwim(&c->task), kBehaviorContinue);
    EXPECT_GE(c->move.target.x, 40.0f);
    EXPECT_LT(c->move.target.x, 50.0f);
    EXPECT_GE(c->move.target.z, 50.0f);
    EXPECT_LT(c->move.target.z, 60.0f);
    EXPECT_EQ(Slot(0), AL_BehaviorStandUp);
    EXPECT_EQ(Slot(1), AL_BehaviorWalk);

    // Without plain ground the target stays where it was.
    AL_CurrentArea = kAreaLobby;
    AL_BuildMapPointLists();
    c->move.target = {1.0f, 2.0f, 3.0f};
    AL_BehaviorWander(&c->task);
    EXPECT_EQ(c->move.target.x, 1.0f);
    EXPECT_EQ(c->move.target.z, 3.0f);
    EXPECT_EQ(Slot(1), AL_BehaviorWalk);
}

}  // namespace
