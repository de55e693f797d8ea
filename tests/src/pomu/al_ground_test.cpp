// The ground step and the race-course ground on the fixture's strip: where
// the segment search starts, the lift onto each ground triangle with its
// bounce, the steep part counting as a wall, the edges, the creature left
// where it is without course collision, the progress, the end of the course
// and the lane target; the water level by garden; the nearest segment.
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "src/player/move_work.h"
#include "src/pomu/al_ground.h"
#include "src/pomu/pomu_mode.h"
#include "src/pomu/pomu_work.h"
#include "src/pomu/stg_race/race_record.h"
#include "tests/support/pomu_behavior_scene.h"
#include "tools/fixture/sample_race_course.h"

namespace {

using pomutest::Creature;
using pomutest::MakeCreature;

constexpr float kGroundStripLeftX = fixture::kRaceStripLeftX;
constexpr float kGroundStripRightX = fixture::kRaceStripRightX;

class RaceCourseTest : public ::testing::Test {
protected:
    void SetUp() override {
        left_ = fixture::SampleRaceStripEdge(true);
        right_ = fixture::SampleRaceStripEdge(false);
        AL_RaceCourseEdges = {0, left_.data(), right_.data(), int32_t(left_.size())};
        c = MakeCreature();
        c->work.groundMode = kGroundRaceCourse;
        c->work.flags |= kPomuFlagCourseCollide;
        c->move.flags = 0;
        c->move.groundFriction = 0.6f;
    }
    void TearDown() override { AL_RaceCourseEdges = {0, nullptr, nullptr, 0}; }
    void Place(float x, float y, float z, float progress) {
        c->work.object.pos = {x, y, z};
        c->work.courseProgress = progress;
    }
    VxVector& pos() { return c->work.object.pos; }
    // Lists of exactly their points (the sanitizer sees a read past the end).
    std::vector<AL_RaceEdgePoint> left_, right_;
    std::unique_ptr<Creature> c;
};

TEST_F(RaceCourseTest, SegmentSearchStartsOneBackAndProgressIsTheShareBetweenTheLines) {
    struct Case {
        float z, progress;
        float expected;  // k + d0 / (d0 + d1), by hand from the strip's lines
        bool changed;
    } cases[] = {
        {5.0f, 0.0f, 0.5f, false},                                // progress 0: the search begins at segment 0
        {2.5f, 0.0f, 0.25f, false},                               //
        {15.0f, 0.0f, 1.5f, true},                                // ran into segment 1
        {17.5f, 1.2f, 1.75f, false}, {27.5f, 3.4f, 2.75f, true},  // searched from segment 2: one back from 3
        {41.0f, 4.0f, 4.1f, false},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.z);
        Place(0.0f, 100.0f, k.z, k.progress);
        ASSERT_EQ(AL_RaceCourseGround(&c->task), 1);
        EXPECT_NEAR(c->work.courseProgress, k.expected, 1e-5f);
        EXPECT_EQ((c->work.flags & kPomuFlagSegmentChanged) != 0, k.changed);
    }
}

TEST_F(RaceCourseTest, BelowTheSurfaceTheCreatureIsLiftedAndBouncesByItsTriangle) {
    struct Case {
        const char* what;
        float x, y, z;
        float groundY;    // the strip's height there
        float bounce;     // the fall speed's factor
        uint16_t ground;  // the flag the landing leaves
    } cases[] = {
        // Left of the diagonal from L[k] to R[k+1]: the first triangle.
        {"first triangle", 2.0f, -1.0f, 5.0f, 0.0f, -0.5f, kMoveOnGround},
        // Right of it: the second.
        {"second triangle", -2.0f, -1.0f, 5.0f, 0.0f, -0.1f, kMoveOnGround},
        // The slope of segment 2: 5 over 10, normal y 0.894.
        {"slope", 2.0f, 0.0f, 25.0f, 2.5f, -0.5f, kMoveOnGround},
        {"slope, right", -3.0f, 0.0f, 21.0f, 0.5f, -0.1f, kMoveOnGround},
        // The steep part: 20 over 10, normal y 0.447, below 0.6: a wall.
        {"steep part", 4.0f, 10.0f, 35.0f, 15.0f, -0.5f, kMoveTouchWall},
        {"steep part, right", -4.0f, 6.0f, 31.0f, 7.0f, -0.1f, kMoveTouchWall},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.what);
        Place(k.x, k.y, k.z, float(int(k.z / 10.0f)));
        c->move.flags = 0;
        c->move.velocity = {1.0f, -2.0f, 0.5f};
        ASSERT_EQ(AL_RaceCourseGround(&c->task), 1);
        EXPECT_NEAR(pos().y, k.groundY, 1e-4f);
        EXPECT_FLOAT_EQ(c->move.velocity.y, -2.0f * k.bounce);
        // The landing's friction (flag 0x4 clear) on the horizontal speed.
        EXPECT_FLOAT_EQ(c->move.velocity.x, 0.6f);
        EXPECT_FLOAT_EQ(c->move.velocity.z, 0.3f);
        EXPECT_EQ(c->move.flags & (kMoveOnGround | kMoveTouchWall), k.ground);
        EXPECT_FLOAT_EQ(pos().x, k.x);
    }
}

TEST_F(RaceCourseTest, AboveTheSurfaceItKeepsFallingAndTheBounceFlagSkipsTheFriction) {
    Place(1.0f, 0.5f, 5.0f, 0.0f);
    c->move.velocity = {1.0f, -2.0f, 0.5f};
    ASSERT_EQ(AL_RaceCourseGround(&c->task), 1);
    EXPECT_EQ(pos().y, 0.5f);
    EXPECT_EQ(c->move.velocity.y, -2.0f);
    EXPECT_EQ(c->move.flags & kMoveOnGround, 0);

    Place(1.0f, -0.5f, 5.0f, 0.0f);
    c->move.flags = kMoveBounce;
    ASSERT_EQ(AL_RaceCourseGround(&c->task), 1);
    EXPECT_EQ(c->move.velocity.x, 1.0f);  // no friction, and the bounce flag is used up
    EXPECT_FLOAT_EQ(c->move.velocity.y, 1.0f);
    EXPECT_EQ(c->move.flags & kMoveBounce, 0);
    // Rising already: the upward speed stays.
    Place(1.0f, -0.5f, 5.0f, 0.0f);
    c->move.velocity = {0.0f, 0.3f, 0.0f};
    ASSERT_EQ(AL_RaceCourseGround(&c->task), 1);
    EXPECT_FLOAT_EQ(c->move.velocity.y, 0.3f);
}

TEST_F(RaceCourseTest, EdgesPutTheCreatureBackOntoTheirLines) {
    struct Case {
        float x, z, expectedX;
    } cases[] = {
        {7.5f, 5.0f, kGroundStripLeftX}, {-8.0f, 12.0f, kGroundStripRightX}, {4.0f, 5.0f, 4.0f}, {-4.5f, 5.0f, -4.5f}};
    for (const Case& k : cases) {
        SCOPED_TRACE(k.x);
        Place(k.x, 50.0f, k.z, 0.0f);
        ASSERT_EQ(AL_RaceCourseGround(&c->task), 1);
        EXPECT_FLOAT_EQ(pos().x, k.expectedX);
        EXPECT_FLOAT_EQ(pos().z, k.z);
    }
}

TEST_F(RaceCourseTest, WithoutCourseCollisionNothingMovesButTheProgressIsKept) {
    c->work.flags &= ~kPomuFlagCourseCollide;
    Place(-9.0f, -3.0f, 15.0f, 0.0f);
    c->move.velocity = {1.0f, -2.0f, 0.5f};
    ASSERT_EQ(AL_RaceCourseGround(&c->task), 1);
    EXPECT_EQ(pos().x, -9.0f);
    EXPECT_EQ(pos().y, -3.0f);
    EXPECT_EQ(c->move.velocity.y, -2.0f);
    EXPECT_EQ(c->move.flags & (kMoveOnGround | kMoveTouchWall), 0);
    // Distances to the lines z 10 and z 20: 5 and 5.
    EXPECT_FLOAT_EQ(c->work.courseProgress, 1.5f);
}

TEST_F(RaceCourseTest, PastTheLastLineTheStepGivesNothing) {
    struct Case {
        float z, progress;
        int32_t count;
    } cases[] = {
        {55.0f, 4.5f, 6},  // beyond cross line 5, the last
        {80.0f, 0.0f, 6},  // searched through every segment
        {5.0f, 30.0f, 6},  // a progress beyond the course
        {5.0f, 0.0f, 1},   // one point: no segment
        {5.0f, 0.0f, 0},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.z);
        AL_RaceCourseEdges.count = k.count;
        Place(0.0f, -1.0f, k.z, k.progress);
        c->move.velocity = {0.0f, -1.0f, 0.0f};
        EXPECT_EQ(AL_RaceCourseGround(&c->task), 0);
        EXPECT_EQ(pos().y, -1.0f);  // no ground handling that frame
        EXPECT_EQ(c->work.courseProgress, k.progress);
    }
    AL_RaceCourseEdges = {0, nullptr, nullptr, 0};
    EXPECT_EQ(AL_RaceCourseGround(&c->task), 0);
}

TEST_F(RaceCourseTest, LaneTargetLiesTwoLinesAheadOrOneNearTheLine) {
    struct Case {
        float z, progress, lane;
        uint32_t flags;
        VxVector target;  // (1 - w) L[j] + w R[j]
    } cases[] = {
        {5.0f, 0.0f, 0.25f, 0, {2.5f, 0.0f, 20.0f}},                        // j = 2
        {5.0f, 0.0f, 0.25f, kPomuFlagCourseNearLine, {2.5f, 0.0f, 10.0f}},  // j = 1
        {25.0f, 2.0f, 1.0f, 0, {kGroundStripRightX, 25.0f, 40.0f}},         // j = 4
        {45.0f, 4.0f, 0.0f, 0, {kGroundStripLeftX, 25.0f, 50.0f}},          // j = 6 clamped to 5
        {45.0f, 4.0f, 0.5f, kPomuFlagCourseNearLine, {0.0f, 25.0f, 50.0f}},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.z);
        c->work.flags = kPomuFlagCourseSteer | k.flags;
        c->work.lane = k.lane;
        Place(0.0f, 100.0f, k.z, k.progress);
        ASSERT_EQ(AL_RaceCourseGround(&c->task), 1);
        EXPECT_FLOAT_EQ(c->move.target.x, k.target.x);
        EXPECT_FLOAT_EQ(c->move.target.y, k.target.y);
        EXPECT_FLOAT_EQ(c->move.target.z, k.target.z);
    }
    // Without the steering flag the target stays.
    c->work.flags = 0;
    c->move.target = {7.0f, 7.0f, 7.0f};
    Place(0.0f, 100.0f, 5.0f, 0.0f);
    ASSERT_EQ(AL_RaceCourseGround(&c->task), 1);
    EXPECT_EQ(c->move.target.x, 7.0f);
}

TEST_F(RaceCourseTest, NearestSegmentByTheMidpointsOfTheStartLines) {
    struct Case {
        VxVector point;
        int32_t expected;
    } cases[] = {
        {{0.0f, 5.0f, 29.0f}, 3},
        {{0.0f, 0.0f, -40.0f}, 0},
        {{0.0f, 25.0f, 50.0f}, 4},  // line 5 starts no segment
        {{3.0f, 0.0f, 5.0f}, 0},    // halfway between lines 0 and 1: the first keeps it
    };
    for (const Case& k : cases) EXPECT_EQ(AL_RaceNearestSegment(&k.point), k.expected) << k.point.z;
    AL_RaceCourseEdges.count = 1;
    EXPECT_EQ(AL_RaceNearestSegment(&cases[0].point), -1);
}

class GroundStepTest : public ::testing::Test {
protected:
    void SetUp() override {
        c = MakeCreature();
        c->move.probeHeight = 3.0f;
        c->move.footOffset = -3.0f;
    }
    void TearDown() override {
        AL_CurrentArea = AL_NextArea = kAreaNone;
        AL_RaceCourseEdges = {0, nullptr, nullptr, 0};
    }
    std::unique_ptr<Creature> c;
};

TEST_F(GroundStepTest, WaterLevelByGarden) {
    struct Case {
        int32_t area;
        float level;
    } cases[] = {{kAreaNeutralGarden, -2.0f},
                 {kAreaHeroGarden, -1.5f},
                 {kAreaDarkGarden, -1.0f},
                 {kAreaKindergarten, -2000000.0f},  // the land probe's: no water found
                 {kAreaLobby, -2000000.0f}};
    for (const Case& k : cases) {
        SCOPED_TRACE(k.area);
        AL_CurrentArea = k.area;
        c->move.waterHeight = 123.0f;
        AL_GroundStep(&c->task);
        EXPECT_EQ(c->move.waterHeight, k.level);
        c->move.waterHeight = 123.0f;
        AL_ObjectGroundStep(&c->task);
        EXPECT_EQ(c->move.waterHeight, k.level);
    }
}

TEST_F(GroundStepTest, FlagsClearedAndTheRestingCreatureLeftAlone) {
    AL_CurrentArea = kAreaNeutralGarden;
    c->move.flags = 0xFFFF & ~kMoveResting;
    c->move.waterHeight = 9.0f;
    c->work.groundMode = 1;  // no ground handling: only the flags and the level
    c->work.object.pos = {1.0f, 2.0f, 3.0f};
    AL_GroundStep(&c->task);
    EXPECT_EQ(c->move.flags, 0xFFFF & ~kMoveResting & 0xA0FF);
    EXPECT_EQ(c->move.waterHeight, -2.0f);
    EXPECT_EQ(c->work.object.pos.y, 2.0f);

    c->move.flags = kMoveResting | kMoveOnGround | kMoveTouchWall;
    c->move.waterHeight = 9.0f;
    AL_GroundStep(&c->task);
    AL_ObjectGroundStep(&c->task);
    EXPECT_EQ(c->move.flags, kMoveResting | kMoveOnGround | kMoveTouchWall);
    EXPECT_EQ(c->move.waterHeight, 9.0f);

    // The object step also clears the object's ground bit and the word after
    // the MoveWork flags.
    c->move.flags = 0;
    c->work.object.flags = 0x0003;
    c->move.ownerFlags = 0x55;
    AL_ObjectGroundStep(&c->task);
    EXPECT_EQ(c->work.object.flags, 0x0002);
    EXPECT_EQ(c->move.ownerFlags, 0);
}

TEST_F(GroundStepTest, RaceModeRunsTheCourseAndTheLandProbeOnlyWhenAsked) {
    std::vector<AL_RaceEdgePoint> left = fixture::SampleRaceStripEdge(true);
    std::vector<AL_RaceEdgePoint> right = fixture::SampleRaceStripEdge(false);
    AL_RaceCourseEdges = {0, left.data(), right.data(), int32_t(left.size())};
    AL_CurrentArea = kAreaRace;
    c->work.groundMode = kGroundRaceCourse;
    c->work.flags |= kPomuFlagCourseCollide;
    c->work.object.pos = {0.0f, -1.0f, 5.0f};
    c->move.probePoint = {0.0f, 0.0f, 0.0f};
    c->move.flags = 0;
    AL_GroundStep(&c->task);
    EXPECT_EQ(c->work.object.pos.y, 0.0f);  // on the strip
    EXPECT_EQ(c->move.probePoint.y, 0.0f);  // the land was not probed
    EXPECT_FLOAT_EQ(c->work.courseProgress, 0.5f);

    c->work.flags |= kPomuFlagCourseLand;
    c->work.object.pos = {0.0f, 4.0f, 15.0f};
    AL_GroundStep(&c->task);
    EXPECT_EQ(c->move.probePoint.y, 4.0f + 3.0f);  // probed at the body height
    EXPECT_FLOAT_EQ(c->work.courseProgress, 1.5f);
}

}  // namespace
