// Stage 22's tubes with a scripted player 0 on tube 1 (61 points, 8,089.34
// units): the walk along a polyline and past its ends, the ride's speed and
// length, the throw-out at the hatch, the re-arm, the cover broken only by a
// fast attack (score and 36 pieces), the mouth's pull and its closing, the
// ring walk's limit, and the hatch and mouth destructors' slots.
#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <fstream>
#include <memory>
#include <vector>

#include "platform/crt.h"
#include "src/land/c_colli.h"
#include "src/land/land.h"
#include "src/kernel/memory.h"
#include "src/object/crash3d.h"
#include "src/object/objects.h"
#include "src/player/player.h"
#include "src/player/playerload.h"
#include "src/player/score.h"
#include "src/kernel/sequence.h"
#include "src/stg22/tube.h"
#include "src/kernel/task.h"
#include "port/qtx_datadll.h"
#include "src/kernel/stage_data.h"
#include "support/land_scene.h"
#include "tests/support/model_scene.h"
#include "tests/support/stg22_records_scene.h"
#include "tools/fixture/sample_stg22_gravity_tube.h"
#include "tools/fixture/stg22_tube_paths.h"

namespace {

float Dist(const VxVector& a, const VxVector& b) {
    const float x = a.x - b.x, y = a.y - b.y, z = a.z - b.z;
    return std::sqrt(x * x + y * y + z * z);
}

int CountPieces() {
    int n = 0;
    for (CrashDebris* d = CrashDebrisList(); d != nullptr; d = d->next) ++n;
    return n;
}

// A polyline record over owned points.
struct Line {
    lowtest::LowVector<VxVector> points;  // below 4 GiB: the header refers to them in 32 bits
    TubePolyline header{};
    explicit Line(const std::vector<fixture::TubeVec>& p) {
        for (const auto& v : p) points.push_back({v[0], v[1], v[2]});
        header.kind = 0;
        header.count = static_cast<int16_t>(points.size());
        header.length = static_cast<float>(fixture::TubePathLength(p));
        header.points = points.data();
    }
};

TEST(TubePolylineTest, AdvanceCrossesSegmentsAndReportsTheEnds) {
    Line line({{0, 0, 0}, {10, 0, 0}, {10, 20, 0}});
    int32_t seg = 0;
    float f = 0.0f;
    VxVector p{}, dir{};
    EXPECT_EQ(AdvanceAlongPolyline(line.header, &seg, &f, 4.0f, &p, &dir), 0);
    EXPECT_EQ(seg, 0);
    EXPECT_NEAR(f, 0.4f, 1e-6f);
    EXPECT_NEAR(p.x, 4.0f, 1e-5f);
    EXPECT_NEAR(dir.x, 10.0f, 1e-6f);  // the segment's vector, not normalised
    // 6 to the corner and 5 up the second segment.
    EXPECT_EQ(AdvanceAlongPolyline(line.header, &seg, &f, 11.0f, &p, &dir), 0);
    EXPECT_EQ(seg, 1);
    EXPECT_NEAR(f, 0.25f, 1e-6f);
    EXPECT_NEAR(p.x, 10.0f, 1e-5f);
    EXPECT_NEAR(p.y, 5.0f, 1e-5f);
    EXPECT_NEAR(dir.y, 20.0f, 1e-6f);
    // 15 to the end and 7 beyond it, along the last segment's extension.
    EXPECT_EQ(AdvanceAlongPolyline(line.header, &seg, &f, 22.0f, &p, nullptr), 1);
    EXPECT_EQ(seg, 2);
    EXPECT_NEAR(p.x, 10.0f, 1e-4f);
    EXPECT_NEAR(p.y, 27.0f, 1e-4f);
    // Points before the first continue the first segment backwards by 100 a step.
    bool beyond = false;
    VxVector back = PolylinePoint(line.header, -2, &beyond);
    EXPECT_TRUE(beyond);
    EXPECT_NEAR(back.x, -200.0f, 1e-3f);
    beyond = false;
    VxVector inside = PolylinePoint(line.header, 1, &beyond);
    EXPECT_FALSE(beyond);
    EXPECT_FLOAT_EQ(inside.x, 10.0f);
    VxVector ahead = PolylinePoint(line.header, 4, &beyond);
    EXPECT_TRUE(beyond);
    EXPECT_NEAR(ahead.y, 220.0f, 1e-3f);
}

TEST(TubePolylineTest, RepeatedPointIsPassedWithoutDividingByItsZeroLength) {
    Line line({{0, 0, 0}, {5, 0, 0}, {5, 0, 0}, {5, 10, 0}});
    int32_t seg = 0;
    float f = 0.0f;
    VxVector p{};
    EXPECT_EQ(AdvanceAlongPolyline(line.header, &seg, &f, 5.0f, &p, nullptr), 0);
    EXPECT_TRUE(std::isfinite(f));
    EXPECT_EQ(AdvanceAlongPolyline(line.header, &seg, &f, 3.0f, &p, nullptr), 0);
    EXPECT_EQ(seg, 2);
    EXPECT_NEAR(p.x, 5.0f, 1e-5f);
    EXPECT_NEAR(p.y, 3.0f, 1e-5f);
    EXPECT_TRUE(std::isfinite(f));
    // Standing on the repeated point (a ride's first frame moves by 0).
    seg = 1;
    f = 0.0f;
    EXPECT_EQ(AdvanceAlongPolyline(line.header, &seg, &f, 0.0f, &p, nullptr), 0);
    EXPECT_EQ(seg, 1);
    EXPECT_FLOAT_EQ(f, 0.0f);
    EXPECT_NEAR(p.x, 5.0f, 1e-5f);
    EXPECT_NEAR(p.y, 0.0f, 1e-5f);
}

TEST(TubePolylineTest, FixturePathsHaveThePointsLengthsAndEnds) {
    for (const fixture::TubePathSpec& s : fixture::kStg22TubePaths) {
        const auto p = fixture::TubePathPoints(s);
        ASSERT_EQ(static_cast<int>(p.size()), s.count);
        EXPECT_NEAR(fixture::TubePathLength(p), s.length, 0.01);
        EXPECT_EQ(p.front(), s.start);
        EXPECT_EQ(p.back(), s.end);
    }
}

class TubeTest : public ::testing::Test {
protected:
    void SetUp() override {
        InstallAllocatorTable();
        FreeAllTasks();
        SweepDeferredFree(1);
        InitPlayerCommon();
        TwoPlayerMode = 0;
        DemoMode = 0;
        ResetStageCounters();
        CollisionResetAll();
        ResetGravity();
        crt::srand(11);
        for (int i = 0; i < kTubeCount; ++i) Stage22TubeRecords()[i].path = nullptr;
        ASSERT_NE(LoadTestCharacter(0, 0, "P0Exec"), nullptr);
        PlayerObjectWorks[0]->pos = {0, 0, 0};
        line_ = std::make_unique<Line>(fixture::TubePathPoints(fixture::kStg22TubePaths[1]));
        manager_ = CreateTask(2, EmptyFunction, "ObjSetManExec");
        CreateTubeTransports(manager_);
        Stage22TubeRecords()[1].path = &line_->header;
        // The controllers in creation order.
        Task* c = manager_->child;
        for (int i = 0; i < kTubeCount; ++i, c = c->next) controllers_[i] = c;
        Step();  // the controllers' first exec
        Step();  // tube 1 builds its hatch, mouth and rings
        ASSERT_NE(Hatch(), nullptr);
        ASSERT_NE(Mouth(), nullptr);
    }
    void TearDown() override {
        FreeAllTasks();
        for (int p = 0; p < kPlayerSlotCount; ++p) ReleasePlayerWork(p);
        FreePlayerCommon();
        SweepDeferredFree(1);
        for (int i = 0; i < kTubeCount; ++i) Stage22TubeRecords()[i].path = nullptr;
    }
    void Step() {
        ExecTaskLevel(2);
        ExecTaskLevel(3);
        CollisionRegister(PlayerTasks[0]);
        CollisionPass();
        SweepDeferredFree(0);
    }
    Task* Tube1() const { return controllers_[1]; }
    Task* Hatch() const { return Tube1()->child; }
    Task* Mouth() const {
        // The mouth is the hatch's first child.
        return Hatch() != nullptr ? Hatch()->child : nullptr;
    }
    Task* Cover() const { return Mouth() != nullptr ? Mouth()->child : nullptr; }
    VxVector Start() const { return line_->points.front(); }
    VxVector End() const { return line_->points.back(); }
    static bool Requested(uint8_t action) {
        return PlayerObjectWorks[0]->nextAction == action &&
               (PlayerObjectWorks[0]->flags & kPlayerFlagActionRequest) != 0;
    }
    static void ClearRequest() {
        PlayerObjectWorks[0]->nextAction = 0;
        PlayerObjectWorks[0]->flags &= static_cast<uint16_t>(~kPlayerFlagActionRequest);
    }
    // Frames of a ride from the frame the player reaches the start to the
    // throw-out (action 15 requested).
    int Ride() {
        PlayerObjectWorks[0]->pos = Start();
        Step();
        EXPECT_TRUE(Requested(kTubeRideAction));
        EXPECT_EQ(PlayerWorks[0]->actionArgument, kTubeRideArgument);
        EXPECT_EQ(Tube1()->objectWork->action, 1);
        ClearRequest();
        int frames = 0;
        while (!Requested(kTubeThrowAction) && frames < 2000) {
            Step();
            ++frames;
            if (frames == 1) EXPECT_FLOAT_EQ(Tube1()->objectWork->scale.z, 0.1f);  // 0 on the first ride frame
        }
        return frames;
    }
    // Arms the mouth (100 frames shut) with the player away.
    void ArmMouth() {
        PlayerObjectWorks[0]->pos = {0, 0, 0};
        for (int i = 0; i < 101; ++i) Step();
        ASSERT_NE(Cover(), nullptr);
    }
    // Player 0 on the cover in the action, at the speed.
    void HitCover(uint8_t action, float speed) {
        PlayerObjectWorks[0]->pos = Cover()->objectWork->pos;
        PlayerObjectWorks[0]->action = action;
        PlayerVelocityOf(PlayerVelocityWorks[0])->velocity = {speed, 0, 0};
        Step();  // the pass finds the touch
        Step();  // the mouth reads it
    }

    std::unique_ptr<Line> line_;
    Task* manager_ = nullptr;
    Task* controllers_[kTubeCount] = {};
};

TEST_F(TubeTest, RideTakesAboutSixHundredFifteenFramesAndThrowsOutAtTheHatch) {
    const int frames = Ride();
    // 0, 0.1, ... up to 15 a frame over 8,089.34 units: 615 frames.
    EXPECT_GE(frames, 614);
    EXPECT_LE(frames, 616);
    EXPECT_FLOAT_EQ(Tube1()->objectWork->scale.z, 15.0f);
    EXPECT_EQ(PlayerWorks[0]->noControlTimer, 10);
    // The hatch at the end points up (the tube rises there): the frame point
    // (0, 10, 0) lies 10 above the end, the throw is (-0.41, 4.1, 0).
    const VxVector e = End();
    EXPECT_LT(Dist(PlayerObjectWorks[0]->pos, {e.x, e.y + 10.0f, e.z}), 1e-3f);
    const VxVector v = PlayerVelocityOf(PlayerVelocityWorks[0])->velocity;
    EXPECT_NEAR(v.x, -0.41f, 1e-4f);
    EXPECT_NEAR(v.y, 4.1f, 1e-4f);
    EXPECT_NEAR(v.z, 0.0f, 1e-4f);
    EXPECT_EQ(Tube1()->objectWork->action, 0);
    EXPECT_EQ(Hatch()->objectWork->action, 3);  // opening
}

TEST_F(TubeTest, PlayerFollowsThePolylineAtTheGrowingSpeed) {
    PlayerObjectWorks[0]->pos = Start();
    Step();
    // Speed 0 on the first frame, +0.1 a frame: after k ride frames the player
    // has gone 0.1 x k (k - 1) / 2 along the tube.
    float travelled = 0.0f;
    const lowtest::LowVector<VxVector>& pts = line_->points;
    for (int k = 1; k <= 40; ++k) {
        Step();
        travelled += 0.1f * static_cast<float>(k - 1);
    }
    // The first segment is longer than the 78 units gone: the player lies on it.
    const VxVector d = {pts[1].x - pts[0].x, pts[1].y - pts[0].y, pts[1].z - pts[0].z};
    const float len = std::sqrt(d.x * d.x + d.y * d.y + d.z * d.z);
    ASSERT_GT(len, travelled);
    const VxVector expect = {pts[0].x + d.x / len * travelled, pts[0].y + d.y / len * travelled,
                             pts[0].z + d.z / len * travelled};
    EXPECT_LT(Dist(PlayerObjectWorks[0]->pos, expect), 0.05f);
}

TEST_F(TubeTest, TubeReArmsFiftyFramesAfterTheThrow) {
    Ride();
    ClearRequest();
    // 49 frames away, then at the start: the timer is not yet 0 and starts again.
    PlayerObjectWorks[0]->pos = {0, 0, 0};
    for (int i = 0; i < 49; ++i) Step();
    PlayerObjectWorks[0]->pos = Start();
    Step();
    EXPECT_FALSE(Requested(kTubeRideAction));
    EXPECT_EQ(Tube1()->objectWork->action, 0);
    // Staying at the start keeps it from re-arming.
    for (int i = 0; i < 60; ++i) Step();
    EXPECT_EQ(Tube1()->objectWork->action, 0);
    // 50 frames away: the next touch starts a ride.
    PlayerObjectWorks[0]->pos = {0, 0, 0};
    for (int i = 0; i < 50; ++i) Step();
    PlayerObjectWorks[0]->pos = Start();
    Step();
    EXPECT_TRUE(Requested(kTubeRideAction));
    EXPECT_EQ(Tube1()->objectWork->action, 1);
}

TEST_F(TubeTest, CoverBreaksOnlyAboveHalfSpeedInTheAttackAction) {
    ArmMouth();
    struct Case {
        uint8_t action;
        float speed;
    } const misses[] = {{kTubeCoverBreakAction, 0.5f}, {kTubeCoverBreakAction, 0.2f}, {1, 3.0f}};
    for (const Case& c : misses) {
        HitCover(c.action, c.speed);
        EXPECT_EQ(Mouth()->objectWork->action, 0) << int(c.action) << " " << c.speed;
        EXPECT_EQ(LiveCounters.score, 0);
        EXPECT_EQ(CountPieces(), 0);
    }
    HitCover(kTubeCoverBreakAction, 0.51f);
    EXPECT_EQ(Mouth()->objectWork->action, 5);
    EXPECT_EQ(LiveCounters.score, 20);
    EXPECT_EQ(CountPieces(), kTubeCoverPieces);
}

TEST_F(TubeTest, OpenMouthDrawsThePlayerInFromCounterThirtySixAndStartsTheRide) {
    ArmMouth();
    HitCover(kTubeCoverBreakAction, 2.0f);
    ASSERT_EQ(Mouth()->objectWork->action, 5);
    const uint16_t counter = Mouth()->objectWork->spare;
    // Away from the mouth point: no pull until the counter reaches 36.
    PlayerObjectWorks[0]->pos = {Mouth()->objectWork->pos.x + 40.0f, Mouth()->objectWork->pos.y + 15.0f,
                                 Mouth()->objectWork->pos.z};
    const VxVector held = PlayerObjectWorks[0]->pos;
    for (int c = counter + 1; c <= 36; ++c) {
        ClearRequest();
        PlayerObjectWorks[0]->pos = held;
        Step();
        EXPECT_EQ(Mouth()->objectWork->spare, c);
        EXPECT_EQ(Requested(8), c >= 36) << c;
    }
    // The pull: 0.8 toward the mouth point.
    const VxVector push = PlayerVelocityOf(PlayerVelocityWorks[0])->push;
    EXPECT_NEAR(std::sqrt(push.x * push.x + push.y * push.y + push.z * push.z), 0.8f, 1e-4f);
    EXPECT_LT(push.x, 0.0f);
    // Within 5 of the mouth point: the ride starts, the mouth shuts.
    ClearRequest();
    PlayerObjectWorks[0]->pos = {Mouth()->objectWork->pos.x + 4.0f, Mouth()->objectWork->pos.y + 15.0f,
                                 Mouth()->objectWork->pos.z};
    Step();
    EXPECT_EQ(Mouth()->objectWork->action, 0);
    EXPECT_EQ(Tube1()->objectWork->action, 1);
    EXPECT_TRUE(Requested(kTubeRideAction));
}

TEST_F(TubeTest, OpenMouthShutsAfterOneHundredEightyFrames) {
    ArmMouth();
    HitCover(kTubeCoverBreakAction, 2.0f);
    ASSERT_EQ(Mouth()->objectWork->action, 5);
    PlayerObjectWorks[0]->pos = {0, 0, 0};
    int frames = Mouth()->objectWork->spare;
    while (Mouth()->objectWork->action == 5 && frames < 400) {
        Step();
        ++frames;
    }
    EXPECT_EQ(frames, 181);
    // Re-armed 100 frames later: the cover's collision is back.
    for (int i = 0; i < 99; ++i) Step();
    EXPECT_NE(Cover()->objectWork->collision->shapes[0].flags & kShapeDisabled, 0u);
    Step();
    EXPECT_EQ(Cover()->objectWork->collision->shapes[0].flags & kShapeDisabled, 0u);
}

TEST_F(TubeTest, RingsAlongTheTubeAtTheSpacingAndAtMostFiveHundred) {
    int rings = 0;
    for (Task* c = Hatch()->child; c != nullptr; c = c->next) {
        if (c->exec == TubeRingExec) ++rings;
        if (c->next == Hatch()->child) break;
    }
    // 120 apart from just after point 1 over 8,089.34 units.
    const auto& pts = line_->points;
    const float first = Dist(pts[0], pts[1]);
    const int expected = static_cast<int>((line_->header.length - first - 0.01f * Dist(pts[1], pts[2])) / 120.0f);
    EXPECT_NEAR(rings, expected, 1);
    // A tube of 1,000 straight points 10 apart with spacing 1.5: the walk stops at 500.
    std::vector<fixture::TubeVec> longLine;
    for (int i = 0; i < 1000; ++i) longLine.push_back({float(i) * 10.0f, 0.0f, 0.0f});
    Line big(longLine);
    Stage22TubeRecords()[0].path = &big.header;
    Stage22TubeRecords()[0].ringSpacing = 1.5f;
    Step();
    Task* hatch0 = controllers_[0]->child;
    ASSERT_NE(hatch0, nullptr);
    int count = 0;
    for (Task* c = hatch0->child; c != nullptr; c = c->next) {
        if (c->exec == TubeRingExec) ++count;
        if (c->next == hatch0->child) break;
    }
    EXPECT_EQ(count, kTubeMaxRings);
    FreeTask(hatch0);
    Stage22TubeRecords()[0].path = nullptr;
    Stage22TubeRecords()[0].ringSpacing = 80.0f;
}

TEST_F(TubeTest, HatchAndMouthDestructorsClearTheirRecordSlots) {
    Task* hatch = Hatch();
    Task* mouth = Mouth();
    void* hatchRecord = hatch->userWork;
    void* mouthRecord = mouth->userWork;
    ASSERT_NE(hatchRecord, nullptr);
    ASSERT_NE(mouthRecord, nullptr);
    ASSERT_TRUE(IsLiveGameBlock(static_cast<uint8_t*>(hatchRecord) - 4));
    ASSERT_TRUE(IsLiveGameBlock(static_cast<uint8_t*>(mouthRecord) - 4));
    ReleaseTubeMouth(mouth);
    ReleaseTubeHatch(hatch);
    EXPECT_EQ(hatch->userWork, nullptr);
    EXPECT_EQ(mouth->userWork, nullptr);
    EXPECT_FALSE(IsLiveGameBlock(static_cast<uint8_t*>(hatchRecord) - 4));
    EXPECT_FALSE(IsLiveGameBlock(static_cast<uint8_t*>(mouthRecord) - 4));
    // The controller's slots hold values: its destructor clears them.
    Task* tube = Tube1();
    tube->velocityWork = reinterpret_cast<PlayerVelocityWork*>(static_cast<intptr_t>(17));
    ClearTaskWorkSlots(tube);
    EXPECT_EQ(tube->velocityWork, nullptr);
    EXPECT_EQ(tube->userWork, nullptr);
    const size_t before = GameBlocksHeld();
    FreeTask(manager_);
    SweepDeferredFree(1);
    EXPECT_LT(GameBlocksHeld(), before);
}

// The sample tree's records: the three polylines with their counts and
// lengths, the solids, and the cover's two piece models alternating.
class TubeDataTest : public landtest::LandTestBase {
protected:
    void SetUp() override {
        LandTestBase::SetUp();
        CollisionResetAll();
        ResetStageCounters();
        TwoPlayerMode = 0;
        DemoMode = 0;
        crt::srand(3);
        for (int i = 0; i < kTubeCount; ++i) Stage22TubeRecords()[i].path = nullptr;
    }
    void TearDown() override {
        FreeAllTasks();
        for (int p = 0; p < kPlayerSlotCount; ++p) ReleasePlayerWork(p);
        for (int i = 0; i < kTubeCount; ++i) Stage22TubeRecords()[i].path = nullptr;
        LandTestBase::TearDown();
    }
    void Step() {
        ExecTaskLevel(2);
        ExecTaskLevel(3);
        if (PlayerTasks[0] != nullptr) CollisionRegister(PlayerTasks[0]);
        CollisionPass();
        SweepDeferredFree(0);
    }
};

TEST_F(TubeDataTest, SampleRecordsGiveThePolylinesSolidsAndPieceModels) {
    fixture::PeDataModuleBuilder b;
    fixture::WriteSampleStage22GravityTubes(b);
    tree_.Write("resource/gd_PC/DLL/Win32/Data_DLL.dll", b.Build());
    ASSERT_EQ(LoadDataModule(), 1);
    ASSERT_NE(LoadTestCharacter(0, 0, "P0Exec"), nullptr);
    PlayerObjectWorks[0]->pos = {0, 0, 0};
    Task* manager = CreateTask(2, EmptyFunction, "ObjSetManExec");
    CreateTubeTransports(manager);
    for (int i = 0; i < kTubeCount; ++i) {
        const TubePolyline* line = Stage22TubeRecords()[i].path;
        ASSERT_NE(line, nullptr) << i;
        EXPECT_EQ(line->count, fixture::kStg22TubePaths[i].count) << i;
        EXPECT_NEAR(line->length, fixture::kStg22TubePaths[i].length, 0.01f) << i;
        EXPECT_FLOAT_EQ(line->points[0].x, fixture::kStg22TubePaths[i].start[0]) << i;
        EXPECT_FLOAT_EQ(line->points[line->count - 1].y, fixture::kStg22TubePaths[i].end[1]) << i;
    }
    Step();
    Step();
    Task* tube1 = manager->child->next;
    Task* hatch = tube1->child;
    ASSERT_NE(hatch, nullptr);
    Task* mouth = hatch->child;
    ASSERT_NE(mouth, nullptr);
    // The solids came from the data: their nodes carry a model.
    EXPECT_NE(reinterpret_cast<VxObject*>(hatch->userWork)->model, nullptr);
    EXPECT_NE(reinterpret_cast<VxObject*>(mouth->userWork)->model, nullptr);
    // Arm the mouth, break the cover.
    for (int i = 0; i < 101; ++i) Step();
    Task* cover = mouth->child;
    ASSERT_NE(cover, nullptr);
    PlayerObjectWorks[0]->pos = cover->objectWork->pos;
    PlayerObjectWorks[0]->action = kTubeCoverBreakAction;
    PlayerVelocityOf(PlayerVelocityWorks[0])->velocity = {2, 0, 0};
    Step();
    Step();
    ASSERT_EQ(mouth->objectWork->action, 5);
    VxChunkModel* a = FindStageModelNode(Stg22GravityTubeDataName(Stg22GravityTubeData::CoverPiece1))->chunkModel();
    VxChunkModel* c = FindStageModelNode(Stg22GravityTubeDataName(Stg22GravityTubeData::CoverPiece2))->chunkModel();
    // Newest first: k = 5, j = 5 first; the model is the first for even j + k.
    int n = 0;
    for (CrashDebris* d = CrashDebrisList(); d != nullptr; d = d->next, ++n) {
        const int k = 5 - n / 6, j = 5 - n % 6;
        EXPECT_EQ(d->chunk, ((j + k) & 1) == 0 ? a : c) << n;
        EXPECT_EQ(d->flags, 0x12000u);
    }
    EXPECT_EQ(n, kTubeCoverPieces);
}

TEST_F(TubeDataTest, WithoutTheRecordsTheTubesStayIdle) {
    ASSERT_NE(LoadTestCharacter(0, 0, "P0Exec"), nullptr);
    Task* manager = CreateTask(2, EmptyFunction, "ObjSetManExec");
    CreateTubeTransports(manager);
    for (int i = 0; i < 5; ++i) Step();
    int controllers = 0;
    for (Task* t = manager->child; t != nullptr; t = t->next) {
        ++controllers;
        EXPECT_EQ(t->child, nullptr);
        if (t->next == manager->child) break;
    }
    EXPECT_EQ(controllers, kTubeCount);
}

TEST_F(TubeDataTest, PolylineWhosePointsLeaveTheModuleIsRefused) {
    fixture::PeDataModuleBuilder b;
    const uint32_t points = b.AddWords({0, 0, 0, 0x3F800000u, 0, 0});  // two points
    // Kind 0 and 4,000 points claimed, length 1.
    const uint32_t record = b.AddWords({4000u << 16, 0x3F800000u, 0, 0});
    b.SetPointer(record + 8, points);
    b.Export(Stg22GravityTubeDataName(Stg22GravityTubeData::TubePath1), record);
    tree_.Write("resource/gd_PC/DLL/Win32/Data_DLL.dll", b.Build());
    ASSERT_EQ(LoadDataModule(), 1);
    ASSERT_NE(LoadTestCharacter(0, 0, "P0Exec"), nullptr);
    Task* manager = CreateTask(2, EmptyFunction, "ObjSetManExec");
    CreateTubeTransports(manager);
    EXPECT_EQ(Stage22TubeRecords()[1].path, nullptr);
    for (int i = 0; i < 3; ++i) Step();
    EXPECT_EQ(manager->child->next->child, nullptr);
}

// Drawing over the sample records: a ring glows by its glow value.
class TubeDrawTest : public stg22test::Stg22RecordsScene {
protected:
    uint32_t DrawRing(float glow) {
        Task* t = CreateTaskWithWorks(kTaskWorkObject, 2, EmptyFunction, "ring");
        t->objectWork->pos = {0, 0, -20};
        t->objectWork->scale.x = glow;
        ClearFrame();
        TubeRingDisplay(t);
        FreeTask(t);
        const auto frame = Frame();
        int px = 0, py = 0;
        Project(0.0f, 0.0f, &px, &py);
        return Pixel(frame, px, py) & 0x00FFFFFFu;
    }
};

TEST_F(TubeDrawTest, RingIsDrawnAtItsGlow) {
    const uint32_t full = DrawRing(1.0f);
    const uint32_t dim = DrawRing(0.1f);
    const float g = fixture::kStg22SwitchColour[1];
    // The tint multiplies the vertex colours ((c x t) >> 8): glow 0.1 gives
    // alpha 25, so the vertices' alpha 255 becomes 24 and green g x 255 >> 8.
    // The slab's front and back faces both cover the pixel: two layers of
    // alpha a over black give c x (1 - (1 - a)^2).
    const float c = static_cast<float>((static_cast<int>(g) * 255) >> 8);
    const float a = 24.0f / 255.0f;
    EXPECT_NEAR(static_cast<float>((full >> 8) & 0xFF), c, 6.0f) << std::hex << full;
    EXPECT_NEAR(static_cast<float>((dim >> 8) & 0xFF), c * (1.0f - (1.0f - a) * (1.0f - a)), 4.0f) << std::hex << dim;
}

}  // namespace
