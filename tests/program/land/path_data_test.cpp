// Stage paths read from the data module: the sample tree's list evaluates as
// the same paths built in memory, its rail attaches a player, bad records are
// skipped and said once, and a tree without the list runs without paths.
#include <gtest/gtest.h>

#include <cstring>
#include <limits>
#include <string>
#include <vector>

#include "platform/win_debug.h"
#include "port/qtx_datadll.h"
#include "src/kernel/game_flow.h"
#include "src/kernel/memory.h"
#include "src/land/path_data.h"
#include "src/land/pathctrl.h"
#include "src/player/player.h"
#include "src/player/player_input.h"
#include "src/player/player_path.h"
#include "src/player/player_physics.h"
#include "src/player/playerload.h"
#include "src/figure/vantu/vantu.h"
#include "src/kernel/stage_data.h"
#include "src/kernel/task.h"
#include "tests/support/resource_tree.h"
#include "tools/fixture/pe_writer.h"
#include "tools/fixture/sample_walker.h"

namespace {

const char kModule[] = "resource/gd_PC/DLL/Win32/Data_DLL.dll";

void Collect(const char* text, void* context) { static_cast<std::vector<std::string>*>(context)->push_back(text); }

int Lines(const std::vector<std::string>& lines, const std::string& text) {
    int n = 0;
    for (const std::string& l : lines) n += l == text;
    return n;
}

class PathDataTest : public ::testing::Test {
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
        win::SetDebugOutputSink(&Collect, &said_);
    }
    void TearDown() override {
        win::SetDebugOutputSink(nullptr, nullptr);
        FreeAllTasks();
        for (int p = 0; p < kPlayerSlotCount; ++p) ReleasePlayerWork(p);
        FreePlayerCommon();
        CurrentStage = 0;
        SweepDeferredFree(1);
        ReleaseDataModule();
        EXPECT_EQ(GameBlocksHeld(), base_);
    }
    void Load(const fixture::PeDataModuleBuilder& b) {
        tree_.Write(kModule, b.Build());
        ASSERT_EQ(LoadDataModule(), 1);
    }
    size_t base_ = 0;
    std::vector<std::string> said_;
    testtree::ResourceTree tree_;
};

TEST_F(PathDataTest, SamplePathsEvaluateAsTheSamePathsInMemory) {
    fixture::PeDataModuleBuilder b;
    fixture::WriteSampleWalkerPaths(b);
    Load(b);
    const StagePathNames* names = FindStagePathNames(39);
    ASSERT_NE(names, nullptr);
    const PathRecord* const* list =
        TakePathList(QTX_GetDataDllSymbol(names->list), names->controls, kStagePathControlCapacity);
    ASSERT_NE(list, nullptr);
    ASSERT_NE(list[0], nullptr);
    ASSERT_NE(list[1], nullptr);
    ASSERT_NE(list[2], nullptr);
    EXPECT_EQ(list[3], nullptr);

    // The same paths, built here by hand.
    // Static: the records' 32-bit references point to the points.
    static const PathPoint rail[3] = {{0, 0, 100, {0, 0, 0}}, {0, 0, 50, {100, 0, 0}}, {0, 0, 0, {100, 0, 50}}};
    static const PathPointUp loop[4] = {{{0, 1, 0}, 20, {0, 10, 0}},
                                        {{0, 1, 0}, 20, {20, 10, 0}},
                                        {{0, 1, 0}, 20, {20, 10, 20}},
                                        {{0, 1, 0}, 20, {0, 10, 20}}};
    static const VxVector line[2] = {{0, 5, 0}, {0, 5, 10}};
    const PathRecord mine[3] = {
        {1, 3, 150.0f, rail, &RailPathInit}, {int16_t(0x8002), 4, 80.0f, loop, nullptr}, {0, 2, 10.0f, line, nullptr}};
    for (int i = 0; i < 3; ++i) {
        EXPECT_EQ(list[i]->kind, mine[i].kind) << i;
        EXPECT_EQ(list[i]->count, mine[i].count) << i;
        EXPECT_EQ(list[i]->totalLength, mine[i].totalLength) << i;
        EXPECT_EQ(list[i]->control, mine[i].control) << i;  // from the table, not the data
    }
    struct Case {
        int path;
        float distance;
        int ok;
        float x, y, z, stored;
    } const cases[] = {
        {0, 0.0f, 1, 0, 0, 0, 0},        {0, 25.0f, 1, 25, 0, 0, 25},   {0, 120.0f, 1, 100, 0, 20, 120},
        {0, 150.0f, 1, 100, 0, 50, 150}, {0, 150.5f, 0, 0, 0, 0, 0},    {1, 30.0f, 1, 20, 10, 10, 30},
        {1, 245.0f, 1, 5, 10, 0, 5},     {1, -10.0f, 1, 0, 10, 10, 70},
    };
    for (const Case& c : cases) {
        PathState read{}, built{};
        read.distance = built.distance = c.distance;
        const int32_t got = CalcPathPosition(list[c.path], &read);
        EXPECT_EQ(got, CalcPathPosition(&mine[c.path], &built)) << c.path << " " << c.distance;
        EXPECT_EQ(got, c.ok) << c.path << " " << c.distance;
        if (!c.ok) continue;
        EXPECT_NEAR(read.position.x, c.x, 1e-4f) << c.path << " " << c.distance;
        EXPECT_NEAR(read.position.y, c.y, 1e-4f) << c.path << " " << c.distance;
        EXPECT_NEAR(read.position.z, c.z, 1e-4f) << c.path << " " << c.distance;
        EXPECT_NEAR(read.distance, c.stored, 1e-4f);
        EXPECT_EQ(std::memcmp(&read, &built, sizeof read), 0) << c.path << " " << c.distance;
    }
    VxVector p{};
    GetPathPoint(list[2], 1, &p);
    EXPECT_EQ(p.x, 0.0f);
    EXPECT_EQ(p.y, 5.0f);
    EXPECT_EQ(p.z, 10.0f);
    EXPECT_TRUE(said_.empty());
}

// The read rail, started through the stage's call, puts a player 4.0 above its
// middle on it, with the distance along it.
TEST_F(PathDataTest, ReadRailAttachesAPlayer) {
    fixture::PeDataModuleBuilder b;
    fixture::WriteSampleWalkerPaths(b);
    Load(b);
    ASSERT_NE(LoadVantu(0), nullptr);
    ObjectWork* object = PlayerObjectWorks[0];
    PlayerWork* work = PlayerWorks[0];
    object->pos = {50.0f, 4.0f, 0.0f};
    ASSERT_EQ(StartStagePaths(39), 3);
    ASSERT_NE(ManagePathTask, nullptr);
    for (int frame = 0; frame < 2; ++frame) {  // the first run sets up only
        object->nextAction = 0;
        object->flags = uint16_t(object->flags & ~kPlayerFlagActionRequest);
        ExecTaskLevel(0);
    }
    EXPECT_EQ(object->nextAction, kPlayerRequestRailGrind);
    EXPECT_NE(object->flags & kPlayerFlagActionRequest, 0);
    const auto* path = static_cast<const PathRecord*>(work->path);
    ASSERT_NE(path, nullptr);
    EXPECT_EQ(path->count, 3);
    EXPECT_EQ(path->totalLength, fixture::kWalkerRailTotal);
    EXPECT_FLOAT_EQ(work->pathDistance, 50.0f);
}

TEST_F(PathDataTest, BadRecordsAreSkippedAndSaidOnce) {
    fixture::PeDataModuleBuilder b;
    auto bits = [](float f) {
        uint32_t w;
        std::memcpy(&w, &f, sizeof w);
        return w;
    };
    // Two points of format 1: 40 bytes.
    const uint32_t points = b.AddWords({0, bits(10), 0, 0, 0, 0, 0, bits(10), 0, 0});
    struct Bad {
        uint32_t kindCount;
        float total;
        bool pointsInside;
    } const records[] = {
        {1u | (2u << 16), 10.0f, true},                                    // 0 good
        {1u | (2u << 16), 10.0f, false},                                   // 1 points outside the image
        {1u | (3u << 16), 10.0f, true},                                    // 2 good: bytes follow below
        {1u | (100000u << 16), 10.0f, true},                               // 3 more points than bytes
        {1u | (2u << 16), std::numeric_limits<float>::quiet_NaN(), true},  // 4
        {1u | (2u << 16), std::numeric_limits<float>::infinity(), true},   // 5
        {1u | (2u << 16), 0.0f, true},                                     // 6
        {1u | (2u << 16), -5.0f, true},                                    // 7
        {3u | (2u << 16), 10.0f, true},                                    // 8 no such format
        {1u | (1u << 16), 10.0f, true},                                    // 9 one point
        {1u | (0xFFFFu << 16), 10.0f, true},                               // 10 count -1
        {2u | (2u << 16), 10.0f, true},                                    // 11 good: 56 bytes follow
    };
    const int n = int(sizeof records / sizeof records[0]);
    std::vector<uint32_t> at;
    for (const Bad& r : records) {
        const uint32_t rec = b.AddWords({r.kindCount, bits(r.total), r.pointsInside ? 0u : 0x7FFFFFF0u, 0xDEADBEEFu});
        if (r.pointsInside) b.SetPointer(rec + 8, points);
        at.push_back(rec);
    }
    // The list: the points (no record), the records, the end marker.
    const uint32_t list = b.Add(std::vector<uint8_t>(size_t(n + 2) * 4, 0));
    for (int i = 0; i < n; ++i) b.SetPointer(list + 4 * uint32_t(i + 1), at[size_t(i)]);
    b.SetPointer(list, points);
    b.Export("paths", list);
    Load(b);
    // Place 0 reads the points as a record (kind 0, count 0): skipped.
    const PathControl controls[4] = {PathControl::Flow, PathControl::Rail, PathControl::Trigger,
                                     PathControl::RailInverted};
    const PathRecord* const* taken = TakePathList(QTX_GetDataDllSymbol("paths"), controls, 4);
    ASSERT_NE(taken, nullptr);
    ASSERT_NE(taken[0], nullptr);
    ASSERT_NE(taken[1], nullptr);
    ASSERT_NE(taken[2], nullptr);
    EXPECT_EQ(taken[3], nullptr);
    EXPECT_EQ(taken[0]->control, &RailPathInit);          // list place 1
    EXPECT_EQ(taken[1]->control, &RailPathInitInverted);  // list place 3
    EXPECT_EQ(taken[2]->control, nullptr);                // list place 12: past the table
    EXPECT_EQ(taken[1]->count, 3);
    EXPECT_EQ(PathFormat(taken[2]), 2);
    EXPECT_EQ(Lines(said_, "paths: a bad record of the list was skipped\n"), 1);
    TakePathList(QTX_GetDataDllSymbol("paths"), controls, 4);
    EXPECT_EQ(Lines(said_, "paths: a bad record of the list was skipped\n"), 1);
    EXPECT_EQ(TakePathList(nullptr, controls, 4), nullptr);
    int marker = 0;
    EXPECT_EQ(TakePathList(&marker, controls, 4), nullptr);  // not in the module image
}

TEST_F(PathDataTest, TreeWithoutTheListRunsWithoutPathsAndSaysSoOnce) {
    fixture::PeDataModuleBuilder b;
    b.Export("other", b.AddWords({0}));
    Load(b);
    EXPECT_EQ(StartStagePaths(39), 0);
    EXPECT_NE(ManagePathTask, nullptr);  // the manager runs, without paths
    EXPECT_EQ(StartStagePaths(39), 0);
    EXPECT_EQ(Lines(said_, "stage data korvalePaths0039 is not in the data module\n"), 1);
    EXPECT_EQ(StartStagePaths(51), 0);  // a stage without paths
}

}  // namespace
