// The path scheme the path flyers share: the two sets of twelve built-in
// paths, path numbers out of range, test overrides, the lengths to points,
// and the placement's fractions (rounded start point) read into the records.
#include "src/enemy/enemy_path_scheme.h"

#include <gtest/gtest.h>

#include <cmath>

#include "src/kernel/memory.h"
#include "src/kernel/task.h"
#include "src/kernel/world_freeze.h"
#include "src/land/pathctrl.h"
#include "src/object/enemy_work.h"
#include "src/player/player.h"

namespace {

// The length of a path from its points' positions.
double SchemeSummedLength(const PathRecord* path, int n) {
    const auto* p = static_cast<const PathPoint*>(path->points.get());
    double sum = 0.0;
    for (int i = 0; i < n && i + 1 < path->count; ++i) {
        const double dx = p[i + 1].position.x - p[i].position.x, dy = p[i + 1].position.y - p[i].position.y,
                     dz = p[i + 1].position.z - p[i].position.z;
        sum += std::sqrt(dx * dx + dy * dy + dz * dz);
    }
    return sum;
}

TEST(PathSchemePathsTest, TwoSetsOfTwelveDistinctPathsFromTheOriginWithTheirLengths) {
    for (int set : {kPathSetGloom, kPathSetGhost}) {
        for (int n = 0; n < kPathSchemePathCount; ++n) {
            SCOPED_TRACE(set * 100 + n);
            const PathRecord* path = PathSchemeBuiltInPath(set, n);
            ASSERT_NE(path, nullptr);
            EXPECT_EQ(path->kind, 1) << "points with tilt angles";
            ASSERT_GE(path->count, 4);
            const auto* p = static_cast<const PathPoint*>(path->points.get());
            EXPECT_EQ(p[0].position.x, 0.0f);
            EXPECT_EQ(p[0].position.y, 0.0f);
            EXPECT_EQ(p[0].position.z, 0.0f);
            EXPECT_GT(p[1].position.x, 0.0f) << "off along +x";
            for (int i = 0; i + 1 < path->count; ++i)
                EXPECT_NEAR(p[i].length, SchemeSummedLength(path, i + 1) - SchemeSummedLength(path, i), 1e-2) << i;
            EXPECT_NEAR(path->totalLength, SchemeSummedLength(path, path->count), 0.05);
            EXPECT_GT(path->totalLength, 300.0f);
            // The last segment is short: a flyer leaves its path on entering
            // it, so it rides to the end.
            EXPECT_LE(p[path->count - 2].length, 5.0f);
            for (int o = 0; o < n; ++o) EXPECT_NE(path->totalLength, PathSchemeBuiltInPath(set, o)->totalLength) << o;
        }
    }
    for (int n = 0; n < kPathSchemePathCount; ++n)
        EXPECT_NE(PathSchemeBuiltInPath(kPathSetGloom, n), PathSchemeBuiltInPath(kPathSetGhost, n));
    // Path 4 holds tilted points (the flyers ignore its tilt), path 0 none.
    for (int set : {kPathSetGloom, kPathSetGhost}) {
        const PathRecord* four = PathSchemeBuiltInPath(set, kPathSchemeUntiltedPath);
        const auto* p = static_cast<const PathPoint*>(four->points.get());
        bool tilted = false;
        for (int i = 0; i < four->count; ++i) tilted = tilted || p[i].angleX != 0 || p[i].angleY != 0;
        EXPECT_TRUE(tilted) << set;
    }
}

TEST(PathSchemePathsTest, NumbersOutOfRangeGivePathZeroAndOverridesReplaceTheBuiltInPath) {
    for (int n : {-1, 12, 13, 15, 200}) {
        EXPECT_EQ(PathSchemePath(kPathSetGloom, n), PathSchemeBuiltInPath(kPathSetGloom, 0)) << n;
        EXPECT_EQ(PathSchemePath(kPathSetGhost, n), PathSchemeBuiltInPath(kPathSetGhost, 0)) << n;
    }
    EXPECT_EQ(PathSchemeBuiltInPath(7, 3), PathSchemeBuiltInPath(kPathSetGloom, 3)) << "an unknown set: the gloom's";
    static PathPoint points[2] = {{0, 0, 10.0f, {0, 0, 0}}, {0, 0, 0.0f, {10, 0, 0}}};
    static PathRecord own = {1, 2, 10.0f, points, nullptr};
    PathSchemeOverrides[kPathSetGhost][5] = &own;
    EXPECT_EQ(PathSchemePath(kPathSetGhost, 5), &own);
    EXPECT_EQ(PathSchemePath(kPathSetGloom, 5), PathSchemeBuiltInPath(kPathSetGloom, 5));
    PathSchemeOverrides[kPathSetGhost][5] = nullptr;
    EXPECT_EQ(PathSchemePath(kPathSetGhost, 5), PathSchemeBuiltInPath(kPathSetGhost, 5));
}

TEST(PathSchemePathsTest, TheLengthToAPointIsZeroWhenThePointDoesNotExist) {
    static PathPoint points[4] = {
        {0, 0, 10.0f, {0, 0, 0}}, {0, 0, 20.0f, {10, 0, 0}}, {0, 0, 5.0f, {30, 0, 0}}, {0, 0, 0.0f, {35, 0, 0}}};
    static PathRecord path = {1, 4, 35.0f, points, nullptr};
    const float expected[] = {0.0f, 10.0f, 30.0f, 35.0f};
    for (int n = 0; n < 4; ++n) EXPECT_EQ(PathSchemeLengthTo(&path, n), expected[n]) << n;
    EXPECT_EQ(PathSchemeLengthTo(&path, 4), 0.0f);
    EXPECT_EQ(PathSchemeLengthTo(&path, -1), 0.0f);
    EXPECT_EQ(PathSchemeLengthTo(nullptr, 1), 0.0f);
}

class PathSchemePlacementTest : public ::testing::Test {
protected:
    void SetUp() override {
        InstallAllocatorTable();
        FreeAllTasks();
        SweepDeferredFree(1);
    }
    void TearDown() override {
        for (auto& set : PathSchemeOverrides)
            for (auto& p : set) p = nullptr;
        FreeAllTasks();
        SweepDeferredFree(1);
    }
};

TEST_F(PathSchemePlacementTest, TheAnglesAndScaleFractionsFillTheRecordsAndTheStartPointIsRounded) {
    // Points every 10 units: point n lies n x 10 along.
    static PathPoint points[60];
    for (int i = 0; i < 60; ++i) points[i] = {0, 0, i + 1 < 60 ? 10.0f : 0.0f, {10.0f * float(i), 0, 0}};
    static PathRecord path = {1, 60, 590.0f, points, nullptr};
    struct Case {
        int32_t angX, angY;
        VxVector scale;
        uint8_t flags;
        int pathNumber;
        int32_t yaw;
        float range, start, speed;
    };
    const Case cases[] = {
        // 0.036 x 100 = 3.6: point 4 (cut, it would be point 3).
        {0x3125, 0x12AB, {2.25f, 5.036f, 1.5f}, 0x12, 3, 0x1200, 110.0f, 40.0f, 5.0f},
        // Negative fractions count by their size; point 34.
        {0x3FFF, 0xFF00, {-0.5f, -1.34f, -0.75f}, 0xFF, 3, 0xFF00, 210.0f, 340.0f, 7.5f},
        // Path 14 reads as 0 (not overridden: the built-in path 0).
        {0xE010, 0, {0.0f, 0.0f, 0.0f}, 0x01, 0, 0, 10.0f, 0.0f, 0.0f},
        // Point 58 exists, point 60 does not (0.6 rounds to point 60).
        {0x3000, 0, {0.0f, 0.58f, 0.0f}, 0x00, 3, 0, 10.0f, 580.0f, 0.0f},
        {0x3000, 0, {0.0f, 0.598f, 0.0f}, 0x00, 3, 0, 10.0f, 0.0f, 0.0f},
        // Scales that are not finite give fractions of 0.
        {0x3000, 0, {INFINITY, NAN, -INFINITY}, 0x00, 3, 0, 10.0f, 0.0f, 0.0f},
    };
    PathSchemeOverrides[kPathSetGloom][3] = &path;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.angX);
        Task* t = CreateTaskWithWorks(kTaskWorkObject, 2, &FreeTask, "scheme");
        ASSERT_NE(t, nullptr);
        ObjectWork* o = t->objectWork;
        o->ang = {c.angX, c.angY, 0x1234};
        o->pos = {1.0f, 2.0f, 3.0f};
        o->scale = c.scale;
        EnemyWork* e = AllocEnemyWork(t);
        ASSERT_NE(e, nullptr);
        ASSERT_EQ(ReadPathSchemePlacement(t, o, e, kPathSetGloom), 1);
        EXPECT_EQ(o->character, c.flags);
        EXPECT_EQ(e->counter, c.pathNumber);
        ASSERT_NE(PathSchemeWorkOf(t), nullptr);
        EXPECT_EQ(PathSchemeWorkOf(t)->path,
                  c.pathNumber == 3 ? &path : PathSchemeBuiltInPath(kPathSetGloom, c.pathNumber));
        EXPECT_EQ(e->work1, c.yaw);
        EXPECT_EQ(e->float1, c.range);
        EXPECT_EQ(e->float0, c.start);
        EXPECT_FLOAT_EQ(e->float2, c.speed);
        EXPECT_EQ(e->turnStep, 1024);
        EXPECT_EQ(o->ang.x, 0);
        EXPECT_EQ(o->ang.z, 0);
        EXPECT_EQ(o->ang.y, c.angY) << "the facing stays";
        EXPECT_EQ(e->home.y, 2.0f);
        if (std::isfinite(c.scale.x)) EXPECT_EQ(e->homeOffset.x, c.scale.x);
        // A second read finds the slot taken and changes nothing.
        EXPECT_EQ(ReadPathSchemePlacement(t, o, e, kPathSetGloom), 0);
        EnemyDestructor(t);
        FreeTask(t);
        SweepDeferredFree(1);
    }
}

// The ride tests' path (static: the record refers to its points by 32-bit
// references).
PathPoint g_schemeRidePoints[5];
PathRecord g_schemeRidePath;

// A task on a straight, level path along +x (points every 100), triggered
// by hand: on the path at distance 0, speed 2.
class PathSchemeRideTest : public PathSchemePlacementTest {
protected:
    void SetUp() override {
        PathSchemePlacementTest::SetUp();
        for (int i = 0; i < 5; ++i) g_schemeRidePoints[i] = {0, 0, i < 4 ? 100.0f : 0.0f, {100.0f * float(i), 0, 0}};
        g_schemeRidePath = {1, 5, 400.0f, g_schemeRidePoints, nullptr};
        PathSchemeOverrides[kPathSetGhost][2] = &g_schemeRidePath;
        for (int p = 0; p < kPlayerSlotCount; ++p) PlayerObjectWorks[p] = nullptr;
        TimeStopMask = 0;
        task_ = CreateTaskWithWorks(kTaskWorkObject, 2, &FreeTask, "scheme");
        ASSERT_NE(task_, nullptr);
        task_->objectWork->ang = {0x2000, 0, 0};  // path 2
        task_->objectWork->scale = {0.0f, 0.0f, 0.2f};
        ASSERT_NE(AllocEnemyWork(task_), nullptr);
        ASSERT_EQ(ReadPathSchemePlacement(task_, task_->objectWork, GetEnemyWork(task_), kPathSetGhost), 1);
        task_->objectWork->action = kPathSchemeOnPath;
    }
    void TearDown() override {
        for (int p = 0; p < kPlayerSlotCount; ++p) PlayerObjectWorks[p] = nullptr;
        TimeStopMask = 0;
        if (task_ != nullptr) {
            EnemyDestructor(task_);
            FreeTask(task_);
        }
        PathSchemePlacementTest::TearDown();
    }
    Task* task_ = nullptr;
    ObjectWork player_{};
};

TEST_F(PathSchemeRideTest, TheGhostsHeadAlongTheirVelocityTheGloomsFaceTheNearestPlayer) {
    // A player off to the +z side: facing it is 0xC000 (a turn of 0x4000
    // takes +x to -z).
    player_.pos = {0.0f, 0.0f, 500.0f};
    PlayerObjectWorks[0] = &player_;
    PathSchemeStep(task_, kPathFaceVelocity);
    EXPECT_NEAR(GetEnemyWork(task_)->float0, 2.0f, 1e-6f);
    EXPECT_EQ(task_->objectWork->ang.y, 0) << "along +x";
    EnemySavePosition(GetEnemyWork(task_), task_->objectWork);
    player_.pos = {task_->objectWork->pos.x + 2.0f, 0.0f, 500.0f};
    PathSchemeStep(task_, kPathFaceNearestPlayer);
    const int32_t off = int16_t(uint16_t(task_->objectWork->ang.y - 0xC000));
    EXPECT_LE(std::abs(off), 2) << std::hex << task_->objectWork->ang.y;
    // Without a player the glooms look along their velocity too.
    PlayerObjectWorks[0] = nullptr;
    EnemySavePosition(GetEnemyWork(task_), task_->objectWork);
    PathSchemeStep(task_, kPathFaceNearestPlayer);
    EXPECT_EQ(task_->objectWork->ang.y, 0);
}

TEST_F(PathSchemeRideTest, TheDriftLevelsTheTiltBy0x100AFrameAndBobsNothingWhilePaused) {
    ObjectWork* o = task_->objectWork;
    o->action = kPathSchemeFloat;
    o->ang = {0x0250, 0x1234, 0xFF00};
    const float y = o->pos.y;
    PathGloomDrift(task_);
    EXPECT_EQ(o->ang.x, 0x0150);
    EXPECT_EQ(o->ang.z, 0) << "within 0x100: snapped";
    EXPECT_EQ(o->ang.y, 0x1234) << "no player: the facing stays";
    EXPECT_FLOAT_EQ(o->pos.y, y + 0.2f) << "cos 0 x 0.2";
    EXPECT_EQ(GetEnemyWork(task_)->work3, 0x400);
    TimeStopMask = 1;
    PathGloomDrift(task_);
    EXPECT_EQ(o->ang.x, 0x0150);
    EXPECT_EQ(GetEnemyWork(task_)->work3, 0x400);
    TimeStopMask = 0;
    PathGloomDrift(task_);
    PathGloomDrift(task_);
    EXPECT_EQ(o->ang.x, 0);
    // The bob angle wraps as a 32-bit word.
    GetEnemyWork(task_)->work3 = 0x7FFFFE00;
    PathGloomDrift(task_);
    EXPECT_EQ(uint32_t(GetEnemyWork(task_)->work3), 0x80000200u);
}

TEST_F(PathSchemeRideTest, PastTheLastButOneSegmentItFliesOnOrFloatsAndStraightOnKeepsItsVelocity) {
    ObjectWork* o = task_->objectWork;
    EnemyWork* e = GetEnemyWork(task_);
    e->float0 = 298.0f;  // the last segment (300 to 400) is never ridden
    PathSchemeStep(task_, kPathFaceVelocity);
    EXPECT_EQ(o->action, kPathSchemeOnPath);
    EXPECT_NEAR(o->pos.x, 300.0f, 1e-4f);
    EXPECT_NEAR(e->velocity.x, 300.0f, 1e-4f) << "from the previous position (home)";
    EnemySavePosition(e, o);
    e->velocity = {1.5f, 0.25f, -0.5f};
    PathSchemeStep(task_, kPathFaceVelocity);
    EXPECT_EQ(o->action, kPathSchemeStraight);
    EXPECT_NEAR(o->pos.x, 301.5f, 1e-4f) << "moved on in the frame of the change";
    EXPECT_NEAR(o->pos.z, -0.5f, 1e-4f);
    PathSchemeStep(task_, kPathFaceVelocity);
    EXPECT_NEAR(o->pos.x, 303.0f, 1e-4f);
    // With flag bit 0 it floats instead and stays put.
    o->action = kPathSchemeOnPath;
    o->character = kPathSchemeStopAtEnd;
    const VxVector at = o->pos;
    PathSchemeStep(task_, kPathFaceVelocity);
    EXPECT_EQ(o->action, kPathSchemeFloat);
    EXPECT_EQ(o->pos.x, at.x);
    EXPECT_EQ(o->pos.y, at.y);
}

}  // namespace
