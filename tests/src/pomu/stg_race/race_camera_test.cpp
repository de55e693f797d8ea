// The race camera: the cell follower (cells fire one a frame in file order as
// the racer's course progress reaches their triggers; chase and parallel modes
// follow the racer, move modes step for their step count; no reader passes the
// last slot), the camera file (bytes 0-7 kept, words 8-95 swapped once; a
// missing, empty or too long file leaves the area cleared), the editor's lists
// (file order, a stable sort by trigger, at most 159 cells stored), and the
// manager: the rows' starting blocks and the cameras' rows and layers, the
// opening's timing and sweep, the podium shot and the multi-player view switch.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <memory>
#include <vector>

#include "platform/crt.h"
#include "src/kernel/memory.h"
#include "src/kernel/task.h"
#include "src/pomu/stg_race/race_camera.h"
#include "src/pomu/stg_race/race_camera_edit.h"
#include "src/pomu/stg_race/race_display.h"
#include "src/pomu/stg_race/race_master.h"
#include "tests/support/object_kernel_hooks.h"
#include "tests/support/pomu_behavior_scene.h"
#include "tests/support/resource_tree.h"
#include "tools/fixture/sample_race_camera.h"

namespace {

using pomutest::Creature;
using pomutest::MakeCreature;

RaceCameraCell RaceCamCell(float trigger, uint8_t targetMode, uint8_t cameraMode) {
    RaceCameraCell c{};
    c.used = 1;
    c.targetMode = targetMode;
    c.cameraMode = cameraMode;
    c.trigger = trigger;
    return c;
}

void RaceCamSet(float* p, float x, float y, float z) {
    p[0] = x;
    p[1] = y;
    p[2] = z;
}

void RaceCamExpectPoint(const VxVector& v, float x, float y, float z, float tolerance = 1e-4f) {
    EXPECT_NEAR(v.x, x, tolerance);
    EXPECT_NEAR(v.y, y, tolerance);
    EXPECT_NEAR(v.z, z, tolerance);
}

class RaceCameraTest : public ::testing::Test {
protected:
    void SetUp() override {
        hooks_.Install();
        Clear();
        racer = MakeCreature();
        racer->work.object.pos = VxVector{10.0f, 2.0f, -4.0f};
        racer->work.courseProgress = 5.0f;
        RacerTable[1].task = &racer->task;
        masterTask.userWork = reinterpret_cast<TaskUserWork*>(&masterState);
        masterState = kRaceStateOpening;
        RaceMasterTask = &masterTask;
    }
    void TearDown() override {
        FreeAllTasks();
        SweepDeferredFree(1);
        ALR_FreeCameraCells();
        RaceMasterTask = nullptr;
        Clear();
        hooks_.Restore();
    }
    static void Clear() {
        std::memset(&RaceCameraData, 0, sizeof RaceCameraData);
        std::memset(RaceCameraRows, 0, sizeof RaceCameraRows);
        std::memset(RacerTable, 0, sizeof RacerTable);
        std::memset(RaceStartSlots, 0, sizeof RaceStartSlots);
        std::memset(CameraBlocks, 0, sizeof CameraBlocks);
        RaceRacerCount = 0;
        RacePlayerCount = 0;
        RaceMode = 0;
        RaceGroup = 0;
        RaceCourseIndex = 0;
        RaceLastCheerSlot = -1;
        CameraCurrent = 0;
    }
    RaceCameraRow& Row() { return RaceCameraRows[1]; }
    void Follow(int frames) {
        for (int i = 0; i < frames; ++i) ALR_CameraFollowCells(1);
    }
    void Frames(int frames) {
        for (int i = 0; i < frames; ++i) ALR_CameraManagerExec(RaceCameraTask);
    }
    sampletest::ObjectKernelHooks hooks_;
    testtree::ResourceTree tree_;  // no camera file unless a test writes one
    std::unique_ptr<Creature> racer;
    Task masterTask{};
    int32_t masterState = 0;
};

// ---- The cell follower ----

TEST_F(RaceCameraTest, PassedCellsFireOnePerFrameInFileOrderThenTheUnusedSlotHolds) {
    RaceCameraData.path[0] = RaceCamCell(1.0f, kRaceCameraFixed, kRaceCameraFixed);
    RaceCamSet(RaceCameraData.path[0].target, 1.0f, 2.0f, 3.0f);
    RaceCamSet(RaceCameraData.path[0].camera, 4.0f, 5.0f, 6.0f);
    RaceCameraData.path[1] = RaceCamCell(4.5f, kRaceCameraFixed, kRaceCameraFixed);
    RaceCamSet(RaceCameraData.path[1].target, -1.0f, -2.0f, -3.0f);
    RaceCamSet(RaceCameraData.path[1].camera, 7.0f, 8.0f, 9.0f);
    RaceCameraData.path[2] = RaceCamCell(6.0f, kRaceCameraFollow, kRaceCameraFollow);  // not reached yet
    Row().cell = -1;
    Row().block.resolveKind = 7;
    Follow(1);
    EXPECT_EQ(Row().cell, 0);
    EXPECT_EQ(Row().block.resolveKind, 0);
    RaceCamExpectPoint(Row().block.target, 1.0f, 2.0f, 3.0f);
    RaceCamExpectPoint(Row().block.eye, 4.0f, 5.0f, 6.0f);
    Follow(1);
    EXPECT_EQ(Row().cell, 1);
    RaceCamExpectPoint(Row().block.target, -1.0f, -2.0f, -3.0f);
    RaceCamExpectPoint(Row().block.eye, 7.0f, 8.0f, 9.0f);
    Follow(5);
    EXPECT_EQ(Row().cell, 1);
    racer->work.courseProgress = 6.0f;
    Follow(1);
    EXPECT_EQ(Row().cell, 2);
    Follow(3);  // slot 3 is unused: nothing more fires
    EXPECT_EQ(Row().cell, 2);
}

TEST_F(RaceCameraTest, ChaseTargetIsTheRacerRaisedByThreeAndParallelKeepsTheOffset) {
    RaceCameraCell& c = RaceCameraData.path[0];
    c = RaceCamCell(0.0f, kRaceCameraFollow, kRaceCameraFollow);
    RaceCamSet(c.vector, 0.0f, 4.0f, 12.0f);
    Row().cell = -1;
    Follow(1);
    RaceCamExpectPoint(Row().block.target, 10.0f, 5.0f, -4.0f);
    RaceCamExpectPoint(Row().block.eye, 10.0f, 9.0f, 8.0f);
    racer->work.object.pos = VxVector{-6.0f, 0.5f, 20.0f};
    Follow(2);
    RaceCamExpectPoint(Row().block.target, -6.0f, 3.5f, 20.0f);
    RaceCamExpectPoint(Row().block.eye, -6.0f, 7.5f, 32.0f);
}

TEST_F(RaceCameraTest, MoveModesStepForTheirStepCountOnly) {
    RaceCameraCell& c = RaceCameraData.path[0];
    c = RaceCamCell(0.0f, kRaceCameraMove, kRaceCameraMove);
    RaceCamSet(c.target, 2.0f, 0.0f, 0.0f);
    RaceCamSet(c.camera, 0.0f, 10.0f, 0.0f);
    RaceCamSet(c.vector, 0.0f, 0.5f, 0.0f);  // the camera's velocity
    c.steps = 0x70002;                       // only the low 16 bits count: 2 steps
    Row().cell = -1;
    // No cell gives the target a velocity; the row's own is stepped.
    RaceCamSet(Row().targetVelocity, 1.0f, 0.0f, 0.0f);
    Row().targetSteps = 3;
    const float targetX[] = {3.0f, 4.0f, 5.0f, 5.0f};
    const float cameraY[] = {10.5f, 11.0f, 11.0f, 11.0f};
    for (int f = 0; f < 4; ++f) {
        SCOPED_TRACE(f);
        Follow(1);
        EXPECT_FLOAT_EQ(Row().block.target.x, targetX[f]);
        EXPECT_FLOAT_EQ(Row().block.eye.y, cameraY[f]);
    }
}

TEST_F(RaceCameraTest, ARowWithoutARacerDoesNothing) {
    RaceCameraData.path[0] = RaceCamCell(0.0f, kRaceCameraFollow, kRaceCameraFixed);
    RacerTable[1].task = nullptr;
    Row().cell = -1;
    Row().block.resolveKind = 7;
    Follow(3);
    EXPECT_EQ(Row().block.resolveKind, 7);
    EXPECT_EQ(Row().cell, -1);
    ALR_CameraFollowCells(kRaceCameraRows);  // past the rows: nothing to read
    ALR_CameraFollowCells(-1);
    EXPECT_EQ(Row().block.resolveKind, 7);
    EXPECT_EQ(Row().cell, -1);
}

// ---- The camera file ----

TEST_F(RaceCameraTest, TheFileKeepsBytesZeroToSevenAndSwapsTheWordsOnce) {
    testtree::ResourceTree tree;
    tree.WriteData("PomuRaceCamBegSwm.bin", fixture::SampleRaceCameraFile());
    const std::vector<RaceCameraCell> want = fixture::SampleRaceCameraCells();
    const std::vector<RaceCameraPositionCell> positions = fixture::SampleRaceCameraPositions();
    for (int read = 0; read < 2; ++read) {  // every read swaps its own bytes once
        SCOPED_TRACE(read);
        ASSERT_TRUE(ALR_ReadCameraFile(0));
        for (size_t i = 0; i < want.size(); ++i) {
            SCOPED_TRACE(i);
            const RaceCameraCell& got = RaceCameraData.path[i];
            EXPECT_EQ(std::memcmp(&got, &want[i], 8), 0);  // bytes 0-7
            EXPECT_EQ(got.trigger, want[i].trigger);
            EXPECT_EQ(std::memcmp(got.target, want[i].target, 12), 0);
            EXPECT_EQ(std::memcmp(got.camera, want[i].camera, 24), 0);
            EXPECT_EQ(got.steps, want[i].steps);
        }
        EXPECT_EQ(RaceCameraData.path[want.size()].used, 0);
        // Cell 1's hand values: the trigger 8, the camera (300, -10, -260), 0x10078 steps.
        EXPECT_EQ(RaceCameraData.path[1].trigger, 8.0f);
        EXPECT_EQ(RaceCameraData.path[1].camera[2], -260.0f);
        EXPECT_EQ(RaceCameraData.path[1].steps, 0x10078);
        // The position cells stand as they are in the file.
        EXPECT_EQ(std::memcmp(&RaceCameraData.position[0], &positions[0], sizeof positions[0]), 0);
        EXPECT_EQ(RaceCameraData.position[2].used, 0);
    }
}

TEST_F(RaceCameraTest, AFileThatCannotBeReadLeavesTheAreaClearedAndNoCellFires) {
    struct Case {
        const char* what;
        bool write;
        std::vector<uint8_t> bytes;
        int32_t kind;
    };
    const Case cases[] = {
        {"missing after an earlier course's file", false, {}, 0},
        {"empty", true, {}, 0},
        {"longer than the area", true, fixture::RaceCameraFileLongerThanTheArea(), 0},
        {"a kind outside the table", false, {}, 10},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        testtree::ResourceTree tree;
        tree.WriteData("PomuRaceCamBegSwm.bin", fixture::SampleRaceCameraFile());
        ASSERT_TRUE(ALR_ReadCameraFile(0));
        ASSERT_EQ(RaceCameraData.path[0].used, 1);
        if (c.write) tree.WriteData("PomuRaceCamBegSwm.bin", c.bytes);
        else tree.Remove("resource/gd_PC/PomuRaceCamBegSwm.bin");
        EXPECT_FALSE(ALR_ReadCameraFile(c.kind));
        const std::vector<uint8_t> zero(sizeof RaceCameraData, 0);
        EXPECT_EQ(std::memcmp(&RaceCameraData, zero.data(), zero.size()), 0);
        Row() = RaceCameraRow{};
        Row().cell = -1;
        racer->work.courseProgress = 100.0f;
        Follow(5);
        EXPECT_EQ(Row().cell, -1);
    }
}

TEST_F(RaceCameraTest, WithAllPathSlotsUsedNothingPastTheLastSlotIsRead) {
    testtree::ResourceTree tree;
    tree.WriteData("PomuRaceCamBegSwm.bin", fixture::RaceCameraFileAllSlotsUsed());
    ASSERT_TRUE(ALR_ReadCameraFile(0));
    Row().cell = -1;
    racer->work.courseProgress = 1000.0f;
    Follow(kRaceCameraPathSlots + 20);
    EXPECT_EQ(Row().cell, kRaceCameraPathSlots - 1);
    // The last slot's camera (159, 1, 2), not the position cells' (-9999, ...).
    RaceCamExpectPoint(Row().block.eye, 159.0f, 1.0f, 2.0f);
}

TEST_F(RaceCameraTest, TheFileNameIsTheCourseKindsName) {
    char name[64];
    ASSERT_TRUE(ALR_CameraFileName(0, name, sizeof name));
    EXPECT_STREQ(name, "PomuRaceCamBegSwm.bin");
    ASSERT_TRUE(ALR_CameraFileName(9, name, sizeof name));
    EXPECT_STREQ(name, "PomuRaceCamJwlLng.bin");
    EXPECT_FALSE(ALR_CameraFileName(10, name, sizeof name));
    EXPECT_FALSE(ALR_CameraFileName(-1, name, sizeof name));
    EXPECT_FALSE(ALR_CameraFileName(0, name, 8));  // the name does not fit
}

// ---- The editor's lists ----

TEST_F(RaceCameraTest, LoadingListsTheCellsInFileOrderAndStoringSortsThemByTrigger) {
    testtree::ResourceTree tree;
    tree.WriteData("PomuRaceCamBegSwm.bin", fixture::SampleRaceCameraFile());
    ALR_LoadCameraData(0);
    ASSERT_EQ(RaceCameraEdit.pathCount, fixture::kSampleRaceCameraCells);
    EXPECT_EQ(RaceCameraEdit.positionCount, 2);
    EXPECT_EQ(RaceCameraEdit.menuState, 2);
    const float fileOrder[] = {0.0f, 8.0f, 15.0f, 22.0f};
    int i = 0;
    for (const RaceCameraPathNode* n = RaceCameraEdit.firstPath; n != nullptr; n = n->next, ++i)
        EXPECT_EQ(n->cell.trigger, fileOrder[i]) << i;
    EXPECT_EQ(RaceCameraEdit.lastPath->prev->cell.trigger, 15.0f);
    // Two more: a trigger between and one equal to an earlier cell's.
    RaceCameraCell between = RaceCamCell(4.0f, kRaceCameraFixed, kRaceCameraFixed);
    RaceCameraCell equal = RaceCamCell(8.0f, kRaceCameraFixed, kRaceCameraMove);
    between.used = 9;  // stored with used flag 1
    ASSERT_NE(ALR_AddPathCell(between), nullptr);
    ASSERT_NE(ALR_AddPathCell(equal), nullptr);
    EXPECT_EQ(RaceCameraEdit.currentPath->cell.cameraMode, kRaceCameraMove);
    ALR_SortAndStoreCells();
    const float sorted[] = {0.0f, 4.0f, 8.0f, 8.0f, 15.0f, 22.0f};
    for (int s = 0; s < 6; ++s) {
        SCOPED_TRACE(s);
        EXPECT_EQ(RaceCameraData.path[s].used, 1);
        EXPECT_EQ(RaceCameraData.path[s].trigger, sorted[s]);
    }
    // Equal triggers keep their order: the file's cell 1 (move camera, 0x10078 steps) first.
    EXPECT_EQ(RaceCameraData.path[2].steps, 0x10078);
    EXPECT_EQ(RaceCameraData.path[3].steps, 0);
    EXPECT_EQ(RaceCameraData.path[6].used, 0);
    // The list itself is in the stored order, linked both ways.
    EXPECT_EQ(RaceCameraEdit.firstPath->cell.trigger, 0.0f);
    EXPECT_EQ(RaceCameraEdit.lastPath->cell.trigger, 22.0f);
    EXPECT_EQ(RaceCameraEdit.lastPath->prev->cell.trigger, 15.0f);
    ALR_FreeCameraCells();
    EXPECT_EQ(RaceCameraEdit.firstPath, nullptr);
    EXPECT_EQ(RaceCameraEdit.pathCount, 0);
}

TEST_F(RaceCameraTest, TheEditorRefusesA160thCellAndStoresAtMost159) {
    for (int i = 0; i < kRaceCameraMaxPathCells; ++i)
        ASSERT_NE(ALR_AddPathCell(RaceCamCell(float(i), kRaceCameraFixed, kRaceCameraFixed)), nullptr) << i;
    EXPECT_EQ(ALR_AddPathCell(RaceCamCell(500.0f, kRaceCameraFixed, kRaceCameraFixed)), nullptr);
    EXPECT_EQ(RaceCameraEdit.pathCount, 159);
    ALR_FreeCameraCells();
    // A file with every slot used lists 160; storing keeps 159 and ends the list.
    testtree::ResourceTree tree;
    tree.WriteData("PomuRaceCamBegSwm.bin", fixture::RaceCameraFileAllSlotsUsed());
    ALR_LoadCameraData(0);
    EXPECT_EQ(RaceCameraEdit.pathCount, 160);
    EXPECT_EQ(RaceCameraEdit.positionCount, 2);  // the two cells after the slots, as position cells
    ALR_SortAndStoreCells();
    EXPECT_EQ(RaceCameraData.path[158].used, 1);
    EXPECT_EQ(RaceCameraData.path[158].trigger, 158.0f);
    EXPECT_EQ(RaceCameraData.path[159].used, 0);
}

// ---- The manager ----

TEST_F(RaceCameraTest, TheManagerStartsTheRowsFromTheirTemplatesOnTheCamerasLayers) {
    ALR_CreateCameraManager(0);
    ASSERT_NE(RaceCameraTask, nullptr);
    Task* first = RaceCameraTask;
    ALR_CreateCameraManager(0);  // once per race
    EXPECT_EQ(RaceCameraTask, first);
    for (int r = 0; r < kRaceCameraRows; ++r) {
        SCOPED_TRACE(r);
        const RaceCameraRow& row = RaceCameraRows[r];
        RaceCamExpectPoint(row.block.eye, 10.0f * float(r), 7.5f, 21.0f);
        if (r == 2) RaceCamExpectPoint(row.block.target, 0.0f, 0.0f, 50.0f);
        else RaceCamExpectPoint(row.block.target, 0.0f, 20.0f, 0.0f);
        EXPECT_EQ(row.block.distance, 5.0f);
        EXPECT_EQ(row.cell, -1);
        EXPECT_EQ(row.index, r);
        EXPECT_EQ(row.function, r == 0 ? static_cast<RaceCameraFunction>(ALR_CameraOpening) : nullptr);
    }
    for (int c = 0; c < kCameraCount; ++c) {
        SCOPED_TRACE(c);
        EXPECT_EQ(RaceCameraShownRow[c], 2 * c);
        const CameraLayer& l = CameraBlocks[c].modes[1];
        EXPECT_EQ(l.number, kCameraModeUser);
        EXPECT_EQ(l.function, &ALR_CameraUserBlock);
        EXPECT_EQ(CameraBlocks[c].top, 1);
    }
    // The layer function gives the current camera's row.
    CameraCurrent = 1;
    CameraWorkRecord = CameraWork{};
    ALR_CameraUserBlock(&CameraBlocks[1], &CameraBlocks[1].modes[1]);
    RaceCamExpectPoint(CameraWorkRecord.eye, 20.0f, 7.5f, 21.0f);
    RaceCamExpectPoint(CameraWorkRecord.target, 0.0f, 0.0f, 50.0f);
    // Without a camera file no cell fires: a following row keeps its template.
    ALR_CameraStartFollow();
    Frames(3);
    EXPECT_EQ(RaceCameraRows[1].cell, -1);
    RaceCamExpectPoint(RaceCameraRows[1].block.eye, 10.0f, 7.5f, 21.0f);
    RaceCamExpectPoint(RaceCameraRows[1].block.target, 0.0f, 20.0f, 0.0f);
    FreeTask(RaceCameraTask);
    EXPECT_EQ(RaceCameraTask, nullptr);
    for (int c = 0; c < kCameraCount; ++c) {
        EXPECT_EQ(CameraBlocks[c].modes[1].number, 0) << c;
        EXPECT_EQ(CameraBlocks[c].top, 0) << c;
    }
}

TEST_F(RaceCameraTest, TheOpeningSweepsTheGridToTheBeatAndHandsOverToTheCountdown) {
    struct Case {
        int8_t group;  // beginner group g: course kind g
        float left[3];
        float look[3];
        float sweep;
        float direction[3];
    };
    // Kind 0 (285, -20, -209) facing half a turn: an offset (x, y, z) is
    // (285 - x, y - 20, -209 - z); kind 2 (465, -35, -690) facing 0.
    const Case cases[] = {
        {0, {297.85f, -16.5f, -224.0f}, {297.85f, -16.5f, -209.0f}, 26.0f, {-1.0f, 0.0f, 0.0f}},
        {2, {439.3f, -31.5f, -675.0f}, {439.3f, -31.5f, -690.0f}, 52.0f, {1.0f, 0.0f, 0.0f}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(int(c.group));
        RaceMode = kRaceModeBeginner;  // beat 62
        RaceGroup = c.group;
        masterState = kRaceStateOpening;
        ALR_CreateCameraManager(c.group);
        ASSERT_NE(RaceCameraTask, nullptr);
        const RaceCameraRow& r0 = RaceCameraRows[0];
        int frame = 0;
        int countdownAt = -1;
        bool sawLeft = false;
        VxVector sweepFrom{}, sweepTo{};
        while (frame < 2000 && countdownAt < 0) {
            Frames(1);
            ++frame;
            if (r0.phase == 2 && !sawLeft) {
                sawLeft = true;
                RaceCamExpectPoint(r0.block.eye, c.left[0], c.left[1], c.left[2], 1e-3f);
                RaceCamExpectPoint(r0.block.target, c.look[0], c.look[1], c.look[2], 1e-3f);
                sweepFrom = r0.block.eye;
            }
            if (masterState == kRaceStateCountdown) {
                countdownAt = frame;
                sweepTo = r0.block.eye;
            }
        }
        EXPECT_TRUE(sawLeft);
        // 1 + 341 + 62 + 436 + 25 frames, within three.
        EXPECT_NEAR(countdownAt, 866, 3);
        EXPECT_NEAR((sweepTo.x - sweepFrom.x) * c.direction[0] + (sweepTo.z - sweepFrom.z) * c.direction[2], c.sweep,
                    0.1f);
        EXPECT_NEAR(sweepTo.y, sweepFrom.y, 1e-4f);
        EXPECT_NE(r0.function, static_cast<RaceCameraFunction>(ALR_CameraFollowCells));
        Frames(1);  // the next frame every row follows its racer
        for (const RaceCameraRow& r : RaceCameraRows)
            EXPECT_EQ(r.function, static_cast<RaceCameraFunction>(ALR_CameraFollowCells));
        FreeTask(RaceCameraTask);
        FreeAllTasks();
        SweepDeferredFree(1);
    }
}

TEST_F(RaceCameraTest, ThePodiumShotReachesItsPlaceByFrame501) {
    RaceCameraRows[0].phase = 3;
    RaceCameraRows[0].timer = 0.7f;
    ALR_CameraPodium();
    const RaceCameraRow& r = RaceCameraRows[0];
    EXPECT_EQ(r.function, static_cast<RaceCameraFunction>(ALR_CameraPodium));
    struct Probe {
        int frame;
        float x, y, z;
        float tolerance;
    };
    // (-170, -12.5, -570) + 0.002 f x (67, -7, 20).
    const Probe probes[] = {{1, -169.866f, -12.514f, -569.96f, 1e-3f},
                            {250, -136.5f, -16.0f, -560.0f, 0.02f},
                            {490, -104.34f, -19.36f, -550.4f, 0.02f},
                            {501, -103.0f, -19.5f, -550.0f, 0.0f},
                            {700, -103.0f, -19.5f, -550.0f, 0.0f}};
    int frame = 0;
    for (const Probe& p : probes) {
        while (frame < p.frame) {
            r.function(0);
            ++frame;
        }
        SCOPED_TRACE(p.frame);
        RaceCamExpectPoint(r.block.eye, p.x, p.y, p.z, p.tolerance);
        RaceCamExpectPoint(r.block.target, -175.0f, -12.5f, -570.0f, 0.0f);
    }
}

TEST_F(RaceCameraTest, InAMultiPlayerRaceACheerShowsItsRowAtTheNext180FrameCheck) {
    std::unique_ptr<Creature> players[4];
    RaceMode = kRaceModeMulti;
    RacePlayerCount = 4;
    RaceRacerCount = 4;
    for (int i = 0; i < 4; ++i) {
        players[i] = MakeCreature();
        RacerTable[2 + i].task = &players[i]->task;
        RaceStartSlots[i] = 2 + i;
    }
    RacerTable[1].task = nullptr;
    masterState = kRaceStateRunning;
    ALR_CreateCameraManager(0);
    ASSERT_NE(RaceCameraTask, nullptr);
    crt::srand(11);
    ALR_CameraStartFollow();
    // The draws by hand: r / 32768 x 4 picks among slots 2 to 5.
    crt::srand(11);
    const int32_t firstPick = 2 + int32_t(float(crt::rand()) / 32768.0f * 4.0f);
    const int32_t secondPick = 2 + int32_t(float(crt::rand()) / 32768.0f * 4.0f);
    EXPECT_EQ(RaceCameraShownRow[0], firstPick);
    crt::srand(11);
    crt::rand();
    RaceCameraShownRow[0] = 3;
    RaceLastCheerSlot = 5;
    Frames(179);
    EXPECT_EQ(RaceCameraShownRow[0], 3);
    Frames(1);  // frame 180: the check
    EXPECT_EQ(RaceCameraShownRow[0], 5);
    EXPECT_EQ(RaceLastCheerSlot, -1);
    // No cheer at the next checks: the view stays; on the 481st frame after
    // the cheer a random player's row.
    Frames(480);
    EXPECT_EQ(RaceCameraShownRow[0], 5);
    Frames(1);
    EXPECT_EQ(RaceCameraShownRow[0], secondPick);
    // From the results on camera 0 shows row 0.
    masterState = kRaceStateResults;
    Frames(1);
    EXPECT_EQ(RaceCameraShownRow[0], 0);
}

}  // namespace
