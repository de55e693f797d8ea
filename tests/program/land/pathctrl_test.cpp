// Stage paths: evaluation of closed and open paths, the segment walks, the
// length sums, the rail task's reach and its hold-off, and the path moves and
// the jump aim of the riding player. Expected points are worked out by hand
// from the small tables below.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>

#include "src/kernel/game_flow.h"
#include "port/vx_angle.h"
#include "src/land/land.h"
#include "src/kernel/memory.h"
#include "src/land/pathctrl.h"
#include "src/player/player.h"
#include "src/player/player_input.h"
#include "src/player/player_path.h"
#include "src/player/player_physics.h"
#include "src/player/playerload.h"
#include "src/figure/vantu/vantu.h"
#include "src/kernel/task.h"

namespace {

PathPoint Pt(float x, float y, float z, float length) { return PathPoint{0, 0, length, {x, y, z}}; }

// A closed square of side 25 (total 100).
const PathPoint kSquare[4] = {Pt(0, 0, 0, 25), Pt(25, 0, 0, 25), Pt(25, 0, 25, 25), Pt(0, 0, 25, 25)};
const PathRecord kClosed = {int16_t(0x8001), 4, 100.0f, kSquare, nullptr};

// An open line along x: 0, 10, 30 with a stored length on the last point.
const PathPoint kLine[3] = {Pt(0, 0, 0, 10), Pt(10, 0, 0, 20), Pt(30, 0, 0, 5)};
const PathRecord kOpen = {1, 3, 30.0f, kLine, nullptr};

// A first segment stored with length 0 (2 units long in space).
const PathPoint kZeroFirst[3] = {Pt(0, 0, 0, 0), Pt(2, 0, 0, 10), Pt(12, 0, 0, 0)};
const PathRecord kZero = {1, 3, 11.0f, kZeroFirst, nullptr};

void ExpectPoint(const VxVector& v, float x, float y, float z) {
    EXPECT_NEAR(v.x, x, 1e-4f);
    EXPECT_NEAR(v.y, y, 1e-4f);
    EXPECT_NEAR(v.z, z, 1e-4f);
}

TEST(PathTables, ClosedPathWrapsTheDistanceAndStoresIt) {
    PathState state{};
    state.distance = 250.0f;
    ASSERT_EQ(CalcPathPosition(&kClosed, &state), 1);
    EXPECT_FLOAT_EQ(state.distance, 50.0f);
    ExpectPoint(state.position, 25.0f, 0.0f, 25.0f);
    // The last segment joins the first point: 90 lies on (0,0,25)-(0,0,0).
    state.distance = 90.0f;
    ASSERT_EQ(CalcPathPosition(&kClosed, &state), 1);
    ExpectPoint(state.position, 0.0f, 0.0f, 10.0f);
    ExpectPoint(state.direction, 0.0f, 0.0f, -1.0f);
}

TEST(PathTables, OpenPathFailsOutsideItsEnds) {
    struct Case {
        float distance;
        int32_t result;
        float x;
    };
    const Case cases[] = {{-0.01f, 0, 0}, {30.01f, 0, 0}, {0.0f, 1, 0.0f}, {30.0f, 1, 30.0f}, {20.0f, 1, 20.0f}};
    for (const Case& c : cases) {
        PathState state{};
        state.distance = c.distance;
        EXPECT_EQ(CalcPathPosition(&kOpen, &state), c.result) << c.distance;
        if (c.result == 1) ExpectPoint(state.position, c.x, 0.0f, 0.0f);
    }
    PathRecord positionsOnly = {0, 3, 30.0f, kLine, nullptr};
    PathState state{};
    EXPECT_EQ(CalcPathPosition(&positionsOnly, &state), 0);
}

TEST(PathTables, ZeroLengthSegmentCountsAsOneOnlyWhenEvaluating) {
    PathState state{};
    state.distance = 0.5f;
    ASSERT_EQ(CalcPathPosition(&kZero, &state), 1);
    ExpectPoint(state.position, 1.0f, 0.0f, 0.0f);  // halfway along the first segment
    state.distance = 1.5f;
    ASSERT_EQ(CalcPathPosition(&kZero, &state), 1);
    ExpectPoint(state.position, 2.5f, 0.0f, 0.0f);  // (1.5 - 1) / 10 along the second
    int32_t index = -1;
    ASSERT_EQ(FindPathSegment(&kZero, 0.5f, &index), 1);
    EXPECT_EQ(index, 1);
    ASSERT_EQ(FindPathSegment(&kOpen, 10.0f, &index), 1);
    EXPECT_EQ(index, 0);
    ASSERT_EQ(FindPathSegment(&kOpen, 10.5f, &index), 1);
    EXPECT_EQ(index, 1);
    EXPECT_EQ(FindPathSegment(&kOpen, 40.0f, &index), 0);
}

TEST(PathTables, LengthToSumsStoredLengths) {
    float length = -1.0f;
    ASSERT_EQ(GetPathLengthTo(&kOpen, 3, &length), 1);
    EXPECT_FLOAT_EQ(length, 35.0f);
    ASSERT_EQ(GetPathLengthTo(&kOpen, 2, &length), 1);
    EXPECT_FLOAT_EQ(length, 30.0f);
    EXPECT_EQ(GetPathLengthTo(&kOpen, 4, &length), 0);
}

TEST(PathTables, FormatOneAnglesAreAveragedBetweenNeighbours) {
    // Static: the record's 32-bit reference points to it.
    static const PathPoint tilted[3] = {
        {0, 0, 10, {0, 0, 0}}, {0x1000, 0, 10, {10, 0, 0}}, {0x2000, 0, 10, {20, 0, 0}}};
    const PathRecord path = {1, 3, 20.0f, tilted, nullptr};
    PathState state{};
    state.distance = 15.0f;  // middle of the second segment
    ASSERT_EQ(CalcPathPosition(&path, &state), 1);
    EXPECT_EQ(state.startAngleX, 0x800);  // halfway between points 0 and 1
    EXPECT_EQ(state.angleX, 0x1000);      // halfway from 0x800 to the average of 1 and 2 (0x1800)
}

TEST(PathTables, NearestPointGivesDistanceAlongThePath) {
    const VxVector p = {20.0f, 3.0f, 4.0f};
    VxVector nearest{};
    float along = -1.0f;
    EXPECT_FLOAT_EQ(FindNearestPointOnPath(&kOpen, &p, &nearest, &along), 5.0f);
    ExpectPoint(nearest, 20.0f, 0.0f, 0.0f);
    EXPECT_FLOAT_EQ(along, 20.0f);
    const VxVector beyond = {40.0f, 0.0f, 0.0f};
    EXPECT_FLOAT_EQ(FindNearestPointOnPath(&kOpen, &beyond, &nearest, &along), 10.0f);
    EXPECT_FLOAT_EQ(along, 30.0f);
}

// ---------------------------------------------------------------------------
// Path tasks with a real player in slot 0.

const PathPoint kRailPoints[2] = {Pt(0, 0, 0, 100), Pt(100, 0, 0, 0)};
const PathRecord kRail = {1, 2, 100.0f, kRailPoints, &RailPathInit};
const PathRecord* const kRailList[] = {&kRail, nullptr};

class PathTaskTest : public ::testing::Test {
protected:
    void SetUp() override {
        InstallAllocatorTable();
        FreeAllTasks();
        SweepDeferredFree(1);
        base_ = GameBlocksHeld();
        InitPlayerCommon();
        ResetGravity();
        CurrentStage = 1;
        std::memset(AnalogInput, 0, sizeof AnalogInput);
        ASSERT_NE(LoadVantu(0), nullptr);
        object_ = PlayerObjectWorks[0];
        work_ = PlayerWorks[0];
    }
    void TearDown() override {
        FreeAllTasks();
        for (int p = 0; p < kPlayerSlotCount; ++p) ReleasePlayerWork(p);
        FreePlayerCommon();
        CurrentStage = 0;
        std::memset(AnalogInput, 0, sizeof AnalogInput);
        SweepDeferredFree(1);
        EXPECT_EQ(GameBlocksHeld(), base_);
    }
    void Step() {
        object_->nextAction = 0;
        object_->flags = uint16_t(object_->flags & ~kPlayerFlagActionRequest);
        ExecTaskLevel(0);
    }
    // Frees the path tasks (level 0), leaving the player.
    static void FreePathTasks() {
        for (;;) {
            Task* found = nullptr;
            Task* head = TaskLevelHeads[0];
            if (head != nullptr) {
                Task* t = head;
                do {
                    if (t->name != nullptr &&
                        (std::strcmp(t->name, "exec") == 0 || std::strcmp(t->name, "ManagePath") == 0))
                        found = t;
                    t = t->next;
                } while (found == nullptr && t != nullptr && t != head);
            }
            if (found == nullptr) return;
            FreeTask(found);
        }
    }
    bool Requested(uint8_t code) const {
        return object_->nextAction == code && (object_->flags & kPlayerFlagActionRequest) != 0;
    }
    size_t base_ = 0;
    ObjectWork* object_ = nullptr;
    PlayerWork* work_ = nullptr;
};

TEST_F(PathTaskTest, RailAttachesWithinFourUnitsInStageOne) {
    for (float height : {4.0f, 4.01f}) {
        FreePathTasks();
        object_->pos = {50.0f, height, 0.0f};
        work_->localSpeed = {0.0f, 0.0f, 0.0f};
        ASSERT_EQ(StartManagePath(kRailList), 1);
        ASSERT_NE(ManagePathTask, nullptr);
        Step();  // first run: set-up only
        EXPECT_FALSE(Requested(kPlayerRequestRailGrind));
        Step();
        if (height == 4.0f) {
            EXPECT_TRUE(Requested(kPlayerRequestRailGrind));
            EXPECT_EQ(work_->path, &kRail);
            EXPECT_FLOAT_EQ(work_->pathDistance, 50.0f);
        } else {
            EXPECT_FALSE(Requested(kPlayerRequestRailGrind)) << height;
        }
    }
}

TEST_F(PathTaskTest, RailHoldsOffTwelveFramesAfterLeaving) {
    object_->pos = {50.0f, 3.0f, 0.0f};
    ASSERT_EQ(StartManagePath(kRailList), 1);
    Step();
    Step();
    ASSERT_TRUE(Requested(kPlayerRequestRailGrind));
    object_->flags = uint16_t(object_->flags | kPlayerFlagAutoRun);  // riding
    Step();
    EXPECT_FALSE(Requested(kPlayerRequestRailGrind));
    object_->flags = uint16_t(object_->flags & ~kPlayerFlagAutoRun);  // left the rail
    Step();
    for (int frame = 1; frame <= 11; ++frame) {
        Step();
        EXPECT_FALSE(Requested(kPlayerRequestRailGrind)) << frame;
    }
    Step();
    EXPECT_TRUE(Requested(kPlayerRequestRailGrind));
}

TEST_F(PathTaskTest, RunOnPathRaisesTheForwardSpeedToFive) {
    object_->pos = {12.0f, 1.0f, 0.0f};
    for (float speed : {0.0f, 7.0f}) {
        work_->localSpeed.x = speed;
        RunPlayerOnPath(0, &kOpen);
        EXPECT_TRUE(Requested(kPlayerRequestRunOnPath));
        EXPECT_FLOAT_EQ(work_->localSpeed.x, speed == 0.0f ? 5.0f : 7.0f);
        EXPECT_FLOAT_EQ(work_->pathDistance, 12.0f);
        EXPECT_EQ(work_->path, &kOpen);
    }
    RunPlayerOnPath(3, &kOpen);  // no such player: nothing
}

TEST_F(PathTaskTest, AutoRunEndsAtOnceWithoutStick) {
    work_->path = const_cast<PathRecord*>(&kOpen);
    object_->pos = {5.0f, 0.0f, 0.0f};
    for (float speed : {0.0f, 9.0f}) {
        work_->localSpeed.x = speed;
        object_->flags = uint16_t(object_->flags | kPlayerFlagAutoRun);
        UpdatePlayerPathAutoRun(object_, PlayerVelocityWorks[0], work_);
        EXPECT_EQ(object_->flags & kPlayerFlagAutoRun, 0);
        EXPECT_FLOAT_EQ(work_->localSpeed.x, speed);
    }
}

TEST_F(PathTaskTest, ClampedMoveHoldsTheRiderShortOfTheEnd) {
    work_->path = const_cast<PathRecord*>(&kOpen);
    work_->pathDistance = 29.5f;
    work_->localSpeed.x = 2.0f;
    EXPECT_EQ(MovePlayerAlongPathClamped(work_, object_, &PlayerVelocityOf(PlayerVelocityWorks[0])->velocity), 1);
    EXPECT_FLOAT_EQ(work_->pathDistance, 30.0f - 0.01f);
    EXPECT_EQ(work_->stickAcceleration, 0.0f);
    EXPECT_NEAR(object_->pos.x, 29.99f, 1e-4f);

    work_->pathDistance = 10.0f;
    EXPECT_EQ(MovePlayerAlongPathClamped(work_, object_, nullptr), 1);
    EXPECT_FLOAT_EQ(work_->pathDistance, 12.0f);
    EXPECT_EQ(work_->stickAcceleration, 1.0f);

    static const PathPoint single[1] = {Pt(3, 4, 5, 0)};  // static: the record refers to it
    const PathRecord one = {1, 1, 1.0f, single, nullptr};
    work_->path = const_cast<PathRecord*>(&one);
    work_->pathDistance = 0.5f;
    EXPECT_EQ(MovePlayerAlongPathClamped(work_, object_, nullptr), 1);
    EXPECT_EQ(work_->pathDistance, 0.0f);
    EXPECT_EQ(work_->stickAcceleration, 0.0f);
    ExpectPoint(object_->pos, 3.0f, 4.0f, 5.0f);
}

TEST_F(PathTaskTest, PathMoveSnapsTheRiderOntoThePath) {
    work_->path = const_cast<PathRecord*>(&kOpen);
    work_->pathDistance = 5.0f;
    work_->localSpeed.x = 3.0f;
    object_->ang = {0, 0, 0};
    object_->pos = {100.0f, 100.0f, 100.0f};
    MovePlayerAlongPath(work_, object_, PlayerVelocityWorks[0]);
    EXPECT_FLOAT_EQ(work_->pathDistance, 8.0f);
    ExpectPoint(object_->pos, 8.0f, 0.0f, 0.0f);
    EXPECT_EQ(object_->flags & (kPlayerFlagAutoRun | kPlayerFlagOnGround), kPlayerFlagAutoRun | kPlayerFlagOnGround);
    // Beyond the end: a plain move by the world velocity.
    work_->pathDistance = 29.0f;
    PlayerVelocityOf(PlayerVelocityWorks[0])->velocity = {0.0f, 1.0f, 0.0f};
    MovePlayerAlongPath(work_, object_, PlayerVelocityWorks[0]);
    ExpectPoint(object_->pos, 8.0f, 1.0f, 0.0f);
    EXPECT_EQ(object_->flags & kPlayerFlagAutoRun, 0);
}

TEST(PathIntegration, StraightIntegrationStopRules) {
    struct Case {
        float speed, accel, expected;
    };
    const Case cases[] = {{0.15f, -0.06f, 0.0f},
                          {0.05f, -0.02f, 0.03f},
                          {-0.15f, 0.06f, 0.0f},
                          {1.0f, 0.5f, 1.5f},
                          {0.05f, -0.06f, 0.0f}};
    for (const Case& c : cases) {
        ObjectWork object{};
        PlayerWork work{};
        PlayerVelocityWork velocity{};
        work.physics = PlayerPhysicsTable[0];
        work.localSpeed = {c.speed, 0.3f, 0.2f};
        work.acceleration = {c.accel, 0.0f, 0.0f};
        IntegratePlayerSpeedStraight(&object, &work, &velocity);
        EXPECT_NEAR(work.localSpeed.x, c.expected, 1e-6f) << c.speed << " " << c.accel;
        EXPECT_EQ(work.localSpeed.y, 0.0f);
        EXPECT_NEAR(PlayerVelocityOf(&velocity)->velocity.x, c.expected, 1e-6f);
    }
}

// ---------------------------------------------------------------------------
// Jump aim: the player 100 up at the origin, facing +x, moving 2 a frame.

class JumpAimTest : public ::testing::Test {
protected:
    void SetUp() override {
        ResetGravity();
        CurrentStage = 10;
        std::memset(AnalogInput, 0, sizeof AnalogInput);
        work_.physics = PlayerPhysicsTable[0];
        work_.targets = targets_;
        object_.pos = {0.0f, 100.0f, 0.0f};
        PlayerVelocityOf(&velocity_)->velocity = {2.0f, 0.0f, 0.0f};
    }
    void TearDown() override {
        CurrentStage = 0;
        std::memset(AnalogInput, 0, sizeof AnalogInput);
    }
    void Add(float x, float y, float z, float radius, float priority) {
        targets_[work_.targetCount++] = PlayerTargetEntry{{x, y, z}, radius, priority, 0.0f, 0, 0};
    }
    int32_t Aim() { return TurnPlayerTowardTarget(&object_, &velocity_, &work_); }
    VxVector Push() { return PlayerVelocityOf(&velocity_)->push; }
    ObjectWork object_{};
    PlayerWork work_{};
    PlayerVelocityWork velocity_{};
    PlayerTargetEntry targets_[kPlayerTargetCount]{};
};

TEST_F(JumpAimTest, AimsAtATargetAheadAndBelow) {
    Add(60.0f, 0.0f, 8.0f, 5.0f, 1.0f);
    ASSERT_EQ(Aim(), 1);
    EXPECT_EQ(targets_[0].angle, int32_t(std::atan2(8.0f, 60.0f) * kRadiansToAngleF));
    EXPECT_FLOAT_EQ(targets_[0].distance, std::sqrt(60.0f * 60.0f + 64.0f));
    const float limit = work_.physics.groundAcceleration;
    EXPECT_LE(std::fabs(Push().x), limit);
    EXPECT_LE(std::fabs(Push().z), limit);
    EXPECT_GT(std::fabs(Push().x) + std::fabs(Push().z), 0.0f);
}

TEST_F(JumpAimTest, CorrectionNeverExceedsTheGroundAcceleration) {
    Add(400.0f, 0.0f, 0.0f, 1.0f, 1.0f);  // far beyond the flight: a large correction
    ASSERT_EQ(Aim(), 1);
    EXPECT_FLOAT_EQ(Push().x, work_.physics.groundAcceleration);
    EXPECT_EQ(Push().z, 0.0f);
}

TEST_F(JumpAimTest, IgnoresTargetsAboveNegativePriorityAndAgainstTheStick) {
    Add(60.0f, 150.0f, 0.0f, 5.0f, 1.0f);  // above the player
    EXPECT_EQ(Aim(), 0);
    work_.targetCount = 0;
    Add(60.0f, 0.0f, 0.0f, 5.0f, -1.0f);  // never aimed at
    EXPECT_EQ(Aim(), 0);
    work_.targetCount = 0;
    Add(60.0f, 0.0f, 0.0f, 5.0f, 1.0f);
    AnalogInput[0] = {6145, 1.0f};  // the stick asks for 6145 away
    EXPECT_EQ(Aim(), 0);
    EXPECT_EQ(object_.ang.y, 0);
    AnalogInput[0] = {6144, 1.0f};
    EXPECT_EQ(Aim(), 1);
    VxVector none = Push();
    EXPECT_NE(none.x, 0.0f);
}

TEST_F(JumpAimTest, OutsideTheConeOnlyATargetBelowThePlayerCounts) {
    Add(0.0f, 0.0f, 60.0f, 5.0f, 1.0f);  // 90 degrees to the side
    EXPECT_EQ(Aim(), 0);
    work_.targetCount = 0;
    Add(0.0f, 0.0f, 3.0f, 5.0f, 1.0f);  // to the side, but the player is over it
    EXPECT_EQ(Aim(), 0);                // chosen, yet outside the cone: no aim
    EXPECT_GT(targets_[0].angleDifference, 6144);
}

}  // namespace
