// The entrance hall: the intro camera's flight frame by frame to its end
// place, where it opens the menu; its skips (a confirm after 60 frames, a
// garden not entered from home, a return from the race); a menu that cannot
// be made yet, asked for again each frame; the elevator's ride, shake and
// wait to the gate; the gate's opening and the race area on its 242nd open
// frame; an entrant below the floor put back on it; the lamps and their one
// manager.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <string>
#include <vector>

#include "platform/crt.h"
#include "platform/win_debug.h"
#include "src/camera/camera.h"
#include "src/kernel/game_flow.h"
#include "src/kernel/memory.h"
#include "src/kernel/sequence.h"
#include "src/kernel/task.h"
#include "src/player/move_work.h"
#include "src/player/player_input.h"
#include "src/pomu/al_behavior.h"
#include "src/pomu/al_creature.h"
#include "src/pomu/al_garden_save.h"
#include "src/pomu/al_world.h"
#include "src/pomu/pomu_mode.h"
#include "src/pomu/pomu_standins.h"
#include "src/pomu/pomu_work.h"
#include "src/pomu/al_walk.h"
#include "src/pomu/stg_entrance/entrance_course.h"
#include "src/pomu/stg_race/race_master.h"
#include "src/pomu/stg_entrance/entrance_menu.h"
#include "src/pomu/stg_entrance/entrance_windows.h"
#include "src/pomu/stg_entrance/entrance_objects.h"
#include "src/pomu/stg_race/race_record.h"
#include "tests/support/object_kernel_hooks.h"

namespace {

std::string g_entObjDebug;
void EntObjCollectDebug(const char* text, void*) { g_entObjDebug += text; }

class EntranceObjectsTest : public ::testing::Test {
protected:
    void SetUp() override {
        hooks_.Install();
        Reset();
        g_entObjDebug.clear();
        win::SetDebugOutputSink(EntObjCollectDebug, nullptr);
    }
    // The hall and the garden as a new visit finds them.
    void Reset() {
        InstallAllocatorTable();
        FreeAllTasks();
        ResetPlayerInput();
        DemoMode = 0;
        GardenEntryKind = 0;
        PlayInterruptCode = 0;
        ResetGardenStandIns();
        ALW_ClearAll();
        std::memset(AL_GardenBuffer(0), 0, kGardenSaveSize);
        std::memset(&AL_RaceRecord, 0, sizeof AL_RaceRecord);
        AL_RaceRecord.raceBlock.entrance[0] = 1;
        AL_CurrentArea = AL_NextArea = AL_PreviousArea = kAreaRaceEntrance;
        EntranceRaceAreaAsked = 0;
        SequenceControllerFlag = 1;
        AL_ClearEntranceIntroCamera();
        // Entrants of an earlier test whose tasks went with FreeAllTasks.
        for (Task*& t : RaceSlotPomuTasks) t = nullptr;
    }
    void TearDown() override {
        win::SetDebugOutputSink(nullptr, nullptr);
        SetAllocationFailureAfter(-1);
        FreeAllTasks();
        ResetPlayerInput();
        AL_CurrentArea = AL_NextArea = AL_PreviousArea = kAreaNone;
        GardenEntryKind = 0;
        PlayInterruptCode = 0;
        AL_ClearEntranceIntroCamera();
        hooks_.Restore();
    }
    // One camera step with the first player's presses.
    static void CameraStep(uint32_t pressed = 0) {
        MenuPressed[0] = pressed;
        AL_EntranceIntroCameraStep();
        MenuPressed[0] = 0;
    }
    sampletest::ObjectKernelHooks hooks_;
};

TEST_F(EntranceObjectsTest, TheCameraFliesInAndOpensTheMenuAtItsEndPlace) {
    // The steps on which each state begins and the place then, worked out in
    // single precision from the flight's rules: up 0.1 a frame above 24
    // (161), forward until z is below -15 (315), easing down until the
    // height speed passes -0.4 (356), then both eased onto (11.5, -33) (394);
    // the pitch turns from 728 to level, then down to 546 (14 a frame at the
    // last).
    struct Point {
        int step;
        int32_t state;
        float y, z;
        int32_t pitch;
    } points[] = {
        {1, 1, 8.0f, 124.0f, 728},
        {2, 1, 8.1f, 124.0f, 724},
        {160, 1, 23.90006f, 124.0f, 92},
        {161, 2, 24.00006f, 124.0f, 88},
        {162, 2, 24.00006f, 123.967f, 86},
        {314, 2, 24.00006f, -14.345009f, 0},
        {315, 3, 24.00006f, -15.345009f, 0},
        {355, 3, 15.00004f, -31.44568f, 400},
        {356, 4, 14.58004f, -31.54372f, 410},
        {365, 4, 12.41695f, -32.21042f, 536},
        {366, 4, 12.29216f, -32.26514f, 546},
        {393, 4, 11.5f, -32.98773f, 546},
        {394, 5, 11.5f, -33.0f, 546},
    };
    size_t next = 0;
    for (int step = 1; step <= 394; ++step) {
        CameraStep();
        if (step == 1) EXPECT_EQ(SequenceControllerFlag, 0);
        if (step < 394) ASSERT_EQ(EntranceMenu, nullptr) << "step " << step;
        if (next < std::size(points) && points[next].step == step) {
            const Point& p = points[next++];
            SCOPED_TRACE(step);
            EXPECT_EQ(EntranceIntroCamera.state, p.state);
            EXPECT_NEAR(EntranceIntroCamera.y, p.y, 2e-4f);
            EXPECT_NEAR(EntranceIntroCamera.z, p.z, 2e-4f);
            EXPECT_EQ(uint16_t(EntranceIntroCamera.pitch), p.pitch);
        }
    }
    EXPECT_EQ(next, std::size(points));
    ASSERT_NE(EntranceMenu, nullptr);
    // Done: further frames keep the place and make no second menu.
    EntranceMenuRecord* menu = EntranceMenu;
    for (int i = 0; i < 5; ++i) CameraStep();
    EXPECT_EQ(EntranceMenu, menu);
    EXPECT_EQ(EntranceIntroCamera.y, 11.5f);
    EXPECT_EQ(EntranceIntroCamera.z, -33.0f);
}

TEST_F(EntranceObjectsTest, TheCameraSkipsToItsEndPlace) {
    struct Case {
        const char* name;
        uint8_t entryKind;
        int32_t previousArea;
        int confirmStep;  // 0 none
        int skipStep;     // the step after which the camera is at its end (state 4)
    } cases[] = {
        {"confirm on the 60th frame is too early", 0, kAreaRaceEntrance, 60, 0},
        {"confirm on the 61st", 0, kAreaRaceEntrance, 61, 61},
        {"from the two-player menu", 1, kAreaRaceEntrance, 0, 1},
        {"back from the race", 0, kAreaRace, 0, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Reset();
        GardenEntryKind = c.entryKind;
        AL_PreviousArea = c.previousArea;
        const int last = c.skipStep != 0 ? c.skipStep : 100;
        for (int step = 1; step <= last; ++step) CameraStep(step == c.confirmStep ? 0x4u : 0u);
        if (c.skipStep == 0) {
            EXPECT_EQ(EntranceIntroCamera.state, 1);
            EXPECT_GT(EntranceIntroCamera.y, 17.0f);
            continue;
        }
        EXPECT_EQ(EntranceIntroCamera.state, 4);
        EXPECT_EQ(EntranceIntroCamera.y, 11.5f);
        EXPECT_EQ(EntranceIntroCamera.z, -33.0f);
        EXPECT_EQ(EntranceMenu, nullptr);
        // The next frame: at rest, the menu is made.
        CameraStep();
        EXPECT_EQ(EntranceIntroCamera.state, 5);
        EXPECT_NE(EntranceMenu, nullptr);
        EXPECT_EQ(EntranceIntroCamera.y, 11.5f);
        EXPECT_EQ(EntranceIntroCamera.z, -33.0f);
    }
}

TEST_F(EntranceObjectsTest, AMenuThatCannotBeMadeIsAskedForAgainEachFrame) {
    AL_PreviousArea = kAreaRace;
    CameraStep();  // straight to the end place
    ASSERT_EQ(EntranceIntroCamera.state, 4);
    SetAllocationFailureAfter(0);
    for (int i = 0; i < 3; ++i) {
        CameraStep();
        EXPECT_EQ(EntranceMenu, nullptr);
        EXPECT_EQ(EntranceIntroCamera.state, 4);
        EXPECT_EQ(EntranceIntroCamera.y, 11.5f);
    }
    SetAllocationFailureAfter(-1);
    size_t said = 0;
    for (size_t at = g_entObjDebug.find("no menu could be made"); at != std::string::npos;
         at = g_entObjDebug.find("no menu could be made", at + 1))
        ++said;
    EXPECT_EQ(said, 1u) << g_entObjDebug;
    CameraStep();
    EXPECT_NE(EntranceMenu, nullptr);
    EXPECT_EQ(EntranceIntroCamera.state, 5);
}

TEST_F(EntranceObjectsTest, TheCameraFunctionWritesTheEyeAndAPitchLookingDown) {
    CameraWorkRecord = CameraWork{};
    AL_EntranceIntroCamera(nullptr, nullptr);
    const CameraWork& w = CameraWorkRecord;
    EXPECT_EQ(w.eye.x, 0.0f);
    EXPECT_EQ(w.eye.y, 8.0f);
    EXPECT_EQ(w.eye.z, 124.0f);
    EXPECT_EQ(w.angleY, 0);
    // Pitch 728 down: the look-at point lies below the eye, toward -z.
    CameraResolveWork(&CameraWorkRecord);
    EXPECT_LT(w.target.y, w.eye.y);
    EXPECT_LT(w.target.z, w.eye.z);
    EXPECT_NEAR(std::atan2(w.eye.y - w.target.y, w.eye.z - w.target.z), 728.0 / 65536.0 * 2.0 * M_PI, 1e-3);
}

TEST_F(EntranceObjectsTest, TheElevatorRidesUpShakesAndOpensTheGateWhichStartsTheRace) {
    Task* elevator = AL_CreateEntranceElevator();
    Task* gate = AL_CreateEntranceGate();
    ASSERT_NE(elevator, nullptr);
    ASSERT_NE(gate, nullptr);
    EXPECT_EQ(EntranceElevatorTask, elevator);
    EXPECT_EQ(EntranceGateTask, gate);
    ObjectWork* e = elevator->objectWork;
    ObjectWork* g = gate->objectWork;
    EntranceElevatorWork* w = EntranceElevatorOf(elevator);
    EXPECT_EQ(e->pos.z, -75.5f);
    EXPECT_EQ(g->pos.z, -101.5f);
    EXPECT_EQ(w->door, 12.0f);
    EXPECT_EQ(w->cage, -20.0f);
    // Without the data's solid the elevator rides carrying no one (said).
    EXPECT_EQ(w->registered, 0);
    EXPECT_NE(g_entObjDebug.find("solid is missing"), std::string::npos) << g_entObjDebug;
    // Waiting until started.
    for (int i = 0; i < 10; ++i) ALO_EntranceElevatorExecutor(elevator);
    EXPECT_EQ(w->cage, -20.0f);
    AL_StartEntranceElevator();
    EXPECT_EQ(e->action, kEntElevatorRising);
    // While the cage rides, one standing in the shaft (within 12 of its
    // middle) rides on its floor; one below the floor outside the shaft is
    // left alone until the doors are open.
    Task fallen{}, rider{};
    ObjectWork fallenWork{}, riderWork{};
    fallenWork.pos = VxVector{13.0f, -5.0f, -80.0f};
    fallen.objectWork = &fallenWork;
    riderWork.pos = VxVector{3.0f, -20.0f, -80.0f};
    rider.objectWork = &riderWork;
    RaceSlotPomuTasks[2] = &fallen;
    RaceSlotPomuTasks[5] = &rider;
    // 20 / 0.06 in single precision: above 0 on the 334th frame; the doors
    // open by 0.12 a frame, 24 on the 100th.
    for (int frame = 1; frame <= 334; ++frame) {
        ALO_EntranceElevatorExecutor(elevator);
        if (frame == 99) EXPECT_LT(w->door, 24.0f);
        if (frame == 100) EXPECT_EQ(w->door, 24.0f);
        if (frame < 334) ASSERT_EQ(e->action, kEntElevatorRising) << frame;
        if (frame == 100) EXPECT_EQ(riderWork.pos.y, w->cage) << "on the cage's floor";
    }
    EXPECT_EQ(e->action, kEntElevatorShaking);
    EXPECT_EQ(w->cage, 0.0f);
    EXPECT_EQ(fallenWork.pos.y, -5.0f);
    EXPECT_EQ(riderWork.pos.y, 0.0f);
    // (The walk-out at the end of the shake is for creatures alone.)
    RaceSlotPomuTasks[2] = nullptr;
    RaceSlotPomuTasks[5] = nullptr;
    // Seven frames of shaking within 0.05, then level and open.
    for (int frame = 1; frame <= 7; ++frame) {
        ALO_EntranceElevatorExecutor(elevator);
        EXPECT_LE(std::fabs(w->cage), 0.05f);
        EXPECT_EQ(e->action, kEntElevatorShaking);
    }
    ALO_EntranceElevatorExecutor(elevator);
    EXPECT_EQ(e->action, kEntElevatorOpen);
    EXPECT_EQ(w->cage, 0.0f);
    RaceSlotPomuTasks[2] = &fallen;
    ALO_EntranceElevatorExecutor(elevator);
    // From now on the floor holds: the creature stands on it again; one just
    // below by 0.05 is left.
    EXPECT_EQ(fallenWork.pos.y, 0.0f);
    fallenWork.pos.y = -0.05f;
    // The gate opens on the 602nd frame of the open elevator.
    for (int frame = 2; frame <= 601; ++frame) ALO_EntranceElevatorExecutor(elevator);
    EXPECT_EQ(g->action, 0);
    EXPECT_EQ(fallenWork.pos.y, -0.05f);
    ALO_EntranceElevatorExecutor(elevator);
    EXPECT_EQ(g->action, 1);
    EXPECT_EQ(e->action, kEntElevatorDone);
    RaceSlotPomuTasks[2] = nullptr;
    // The gate's motion runs 0.1 a frame to 7 (the 71st frame in single
    // precision), then the race area comes on the 242nd open frame.
    for (int frame = 1; frame <= 71; ++frame) {
        ALO_EntranceGateExecutor(gate);
        if (frame < 71) ASSERT_EQ(g->action, 1) << frame;
    }
    EXPECT_EQ(g->action, 2);
    EXPECT_EQ(g->scale.x, 7.0f);
    for (int frame = 1; frame <= 241; ++frame) ALO_EntranceGateExecutor(gate);
    EXPECT_EQ(AL_NextArea, kAreaRaceEntrance);
    EXPECT_EQ(PlayInterruptCode, 0);
    ALO_EntranceGateExecutor(gate);
    EXPECT_EQ(AL_NextArea, kAreaRace);
    EXPECT_EQ(PlayInterruptCode, 4);
    // Freed with the area: the pointers go.
    FreeTask(elevator);
    FreeTask(gate);
    EXPECT_EQ(EntranceElevatorTask, nullptr);
    EXPECT_EQ(EntranceGateTask, nullptr);
}

TEST_F(EntranceObjectsTest, FourLampsShareOneManager) {
    EntranceLampManagerTask = nullptr;
    const float at[4][3] = {{-41, 24, -101.5f}, {-23, 24, -101.5f}, {23, 24, -101.5f}, {41, 24, -101.5f}};
    for (const auto& p : at) ASSERT_NE(AL_CreateEntranceLamp(p[0], p[1], p[2]), nullptr);
    ASSERT_NE(EntranceLampManagerTask, nullptr);
    int managers = 0;
    for (const Task* t = TaskLevelHeads[2]; t != nullptr;) {
        if (t->name != nullptr && std::strcmp(t->name, "ALO_EntranceLampManager") == 0) ++managers;
        t = t->next;
        if (t == TaskLevelHeads[2]) break;
    }
    EXPECT_EQ(managers, 1);
    for (int i = 0; i < 4; ++i) {
        ASSERT_NE(EntranceLampTasks[i], nullptr);
        EXPECT_EQ(EntranceLampTasks[i]->objectWork->pos.x, at[i][0]);
        EXPECT_EQ(EntranceLampTasks[i]->objectWork->pos.z, at[i][2]);
    }
    // A manager that is gone (or could not be made) is made with the next
    // lamp.
    FreeTask(EntranceLampManagerTask);
    EXPECT_EQ(EntranceLampManagerTask, nullptr);
    ASSERT_NE(AL_CreateEntranceLamp(0.0f, 24.0f, -101.5f), nullptr);
    EXPECT_NE(EntranceLampManagerTask, nullptr);
    FreeAllTasks();
    EXPECT_EQ(EntranceLampManagerTask, nullptr);
    EXPECT_EQ(EntranceLampTasks[0], nullptr);
}

}  // namespace

namespace {

class EntranceEntrantsTest : public EntranceObjectsTest {
protected:
    void SetUp() override {
        EntranceObjectsTest::SetUp();
        std::memset(RaceSlotData, 0, sizeof RaceSlotData);
        std::memset(RaceRivalRecords, 0, sizeof RaceRivalRecords);
        player_ = PomuData{};
        player_.kind = 5;
        player_.garden = 1;
        player_.genes.applied = 1;
        crt::srand(4321);
    }
    void TearDown() override {
        FreeAllTasks();
        std::memset(RaceSlotData, 0, sizeof RaceSlotData);
        for (Task*& t : RaceSlotPomuTasks) t = nullptr;
        RaceMode = 0;
        RaceGroup = 0;
        RaceCourseIndex = 0;
        EntranceObjectsTest::TearDown();
    }
    PomuData player_{};
    PomuData others_[4]{};
};

TEST_F(EntranceEntrantsTest, EachSelectionsEntrantsRideUpFromTheElevatorToTheirMarks) {
    struct Case {
        const char* name;
        int8_t mode, group, course;
        bool entrants[8];
    } cases[] = {
        {"beginner: all seven rivals", 0, 0, 0, {1, 1, 1, 1, 1, 1, 1, 1}},
        {"the challenge's box 10: slots 1 and 7 empty", 2, 10, 10, {1, 0, 1, 1, 1, 1, 1, 0}},
        {"dark course 3: slot 4 alone", 3, 11, 3, {1, 0, 0, 0, 1, 0, 0, 0}},
        {"multi-player: the players' slots 2 to 5 only", 5, 0, 0, {0, 0, 1, 1, 1, 1, 0, 0}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        FreeAllTasks();
        std::memset(RaceSlotData, 0, sizeof RaceSlotData);
        RaceMode = c.mode;
        RaceGroup = c.group;
        RaceCourseIndex = c.course;
        if (c.mode == 5) {
            for (int i = 0; i < 4; ++i) {
                others_[i] = player_;
                RaceSlotData[2 + i] = &others_[i];
            }
            // A stale rival in slot 1 from an earlier race is not the
            // multi-player race's.
            RaceRivalRecords[0].data.kind = 7;
        } else {
            RaceSlotData[0] = &player_;
        }
        AL_PrepareRaceEntrants();
        for (int slot = 0; slot < 8; ++slot) {
            SCOPED_TRACE(slot);
            Task* t = RaceSlotPomuTasks[slot];
            ASSERT_EQ(t != nullptr, c.entrants[slot]);
            if (c.mode != 5 && slot > 0) EXPECT_EQ(RaceSlotData[slot] != nullptr, c.entrants[slot]);
            if (t == nullptr) continue;
            EXPECT_EQ(PomuDataOf(t), RaceSlotData[slot]) << "the slot's record itself";
            // Round (0, -16, -75), 1 to 9 out.
            const VxVector& p = t->objectWork->pos;
            EXPECT_EQ(p.y, -16.0f);
            const float r = std::sqrt(p.x * p.x + (p.z + 75.0f) * (p.z + 75.0f));
            EXPECT_GE(r, 1.0f - 1e-4f);
            EXPECT_LT(r, 9.0f + 1e-4f);
            const PomuWork* pw = PomuWorkOf(t);
            EXPECT_NE(pw->flags & 0x2000u, 0u);
            EXPECT_EQ(pw->flags & 0x20u, 0u);
            EXPECT_EQ(AL_CurrentBehavior(t), &AL_BehaviorStand);
            const MoveWork* move = GetMoveWork(t);
            ASSERT_NE(move, nullptr);
            EXPECT_EQ(move->target.x, kEntranceSlotMarks[slot][0]);
            EXPECT_EQ(move->target.z, kEntranceSlotMarks[slot][2]);
        }
    }
    // The walk-out: walk to the mark, turn round, wait.
    AL_SendRacePomuToLanes();
    for (Task* t : RaceSlotPomuTasks) {
        if (t == nullptr) continue;
        EXPECT_EQ(AL_CurrentBehavior(t), &AL_BehaviorWalkToMoveTarget);
        EXPECT_EQ(PomuWorkOf(t)->behavior.count, 3);
    }
}

}  // namespace

namespace {

// The course pages under a manager held still in a state of the test's
// choosing.
class EntranceCoursePageTest : public EntranceObjectsTest {
protected:
    void SetUp() override {
        EntranceObjectsTest::SetUp();
        RaceBlock& b = AL_RaceRecord.raceBlock;
        for (int g = 0; g < 13; ++g) {
            b.entrance[6 + g] = 0xFF;
            b.progress[g] = -1;
        }
        AL_CreateEntranceMenu();
        ASSERT_NE(EntranceMenu, nullptr);
        manager_ = EntranceMenu->managerTask;
        manager_->exec = EmptyFunction;
        manager_->objectWork->action = 16;
        ASSERT_NE(AL_CreateEntranceMessageBar(manager_), nullptr);
        // The bar's own steps stay out of the way.
        EntranceMenu->messageBarTask->exec = EmptyFunction;
    }
    std::vector<Task*> Items() const {
        std::vector<Task*> items;
        Task* first = manager_->child;
        for (Task* t = first; t != nullptr;) {
            if (t->exec == EntranceCourseItemExec || t->exec == FreeTask) items.push_back(t);
            t = t->next;
            if (t == first) break;
        }
        return items;
    }
    Task* Item(EntranceCourseItemKind kind, int32_t row, int32_t column = -1) const {
        for (Task* t : Items()) {
            const EntranceCourseItemWork* w = EntranceCourseItemOf(t);
            if (w->kind == kind && w->row == row && (column < 0 || w->column == column)) return t;
        }
        return nullptr;
    }
    void FreeItems() {
        for (Task* t : Items()) FreeTask(t);
    }
    void Frame() {
        EntranceMenu->busy = 0;
        ExecTaskLevel(2);
    }
    Task* manager_ = nullptr;
};

TEST_F(EntranceCoursePageTest, TheBeginnerListSlidesInExplainsItsRowsAndSlidesOut) {
    AL_RaceRecord.raceBlock.progress[0] = 1;
    AL_CreateEntranceCourseList(manager_, 0);
    EXPECT_EQ(EntranceMenu->courseRows, 4);
    // The bar: message 33, then the first group's 35.
    const EntranceMessageBarWork* bar = EntranceMessageBar();
    ASSERT_NE(bar, nullptr);
    EXPECT_EQ(bar->groupCount, 2);
    EXPECT_EQ(bar->groups[0].first, 33);
    EXPECT_EQ(bar->groups[1].first, 35);
    // Two headers, four group rows and their course boxes, in place.
    ASSERT_EQ(Items().size(), 10u);
    const float headers[2][2] = {{112, 140}, {266, 140}};
    for (int h = 0; h < 2; ++h) {
        const EntranceCourseItemWork* w = EntranceCourseItemOf(Item(kEntCourseHeader, 0, h));
        ASSERT_NE(w, nullptr);
        EXPECT_EQ(w->x, headers[h][0]);
        EXPECT_EQ(w->y, headers[h][1]);
        EXPECT_EQ(w->offset, -480.0f);
    }
    for (int r = 0; r < 4; ++r) {
        const EntranceCourseItemWork* row = EntranceCourseItemOf(Item(kEntCourseGroupRow, r));
        const EntranceCourseItemWork* boxes = EntranceCourseItemOf(Item(kEntCourseBoxes, r));
        ASSERT_NE(row, nullptr);
        ASSERT_NE(boxes, nullptr);
        EXPECT_EQ(row->group, r);
        EXPECT_EQ(row->x, 112.0f);
        EXPECT_EQ(boxes->x, 208.0f);
        EXPECT_EQ(row->y, 168.0f + 40.0f * float(r));
        EXPECT_EQ(row->delay, 45 + 4 * r);
        EXPECT_EQ(boxes->delay, 41 + 4 * r);
        EXPECT_EQ(row->offset, -450.0f);
        EXPECT_EQ(boxes->offset, -480.0f);
    }
    // Row 0: 45 frames waiting, the switch on the 46th, then 37 frames of
    // easing from -450 (x 0.9 + 1) to its place; busy until then.
    Task* row0 = Item(kEntCourseGroupRow, 0);
    for (int frame = 1; frame <= 46 + 37; ++frame) {
        Frame();
        const EntranceCourseItemWork* w = EntranceCourseItemOf(row0);
        if (frame <= 45) ASSERT_EQ(w->state, kEntItemDelay) << frame;
        if (frame > 46 && frame < 46 + 37) ASSERT_EQ(w->state, kEntItemSlideIn) << frame;
        EXPECT_EQ(EntranceMenu->busy, 1) << frame;
    }
    EXPECT_EQ(EntranceCourseItemOf(row0)->state, kEntItemIdle);
    EXPECT_EQ(EntranceCourseItemOf(row0)->offset, 0.0f);
    for (int frame = 0; frame < 60; ++frame) Frame();
    EXPECT_EQ(EntranceMenu->busy, 0) << "all in place";
    // The course-page states: the highlighted row explains itself once
    // (35 + group, then 33).
    manager_->objectWork->action = 18;
    EntranceMenu->row = 2;
    Frame();
    EXPECT_EQ(bar->groups[0].first, 37);
    EXPECT_EQ(bar->groups[1].first, 33);
    EXPECT_EQ(bar->groupCount, 2);
    EntranceMenuRecord* m = EntranceMenu;
    EntranceMessageBarWork* live = EntranceMessageBar();
    live->groupCount = 1;
    Frame();
    EXPECT_EQ(live->groupCount, 1) << "once per highlight";
    // Forward: row r, column c waits 5c + 2r + 5 frames, then slides out for
    // 38 frames ((o - 1) x 1.1 below -380) and goes.
    m->transition = kEntranceRequestForward;
    Task* boxes3 = Item(kEntCourseBoxes, 3);  // column 1, row 3: 16 frames
    for (int frame = 1; frame <= 16; ++frame) {
        Frame();
        ASSERT_EQ(EntranceCourseItemOf(boxes3)->state, kEntItemCloseWait) << frame;
    }
    for (int frame = 1; frame <= 38; ++frame) {
        Frame();
        if (frame < 38) ASSERT_EQ(EntranceCourseItemOf(boxes3)->state, kEntItemSlideOut) << frame;
    }
    EXPECT_EQ(boxes3->exec, FreeTask);
    for (int frame = 0; frame < 80; ++frame) Frame();
    EXPECT_TRUE(Items().empty());
}

TEST_F(EntranceCoursePageTest, TheJewelListTheChallengeGridAndTheMultiList) {
    RaceBlock& b = AL_RaceRecord.raceBlock;
    for (int g = 4; g < 8; ++g) b.progress[g] = 0;
    AL_CreateEntranceCourseList(manager_, 1);
    EXPECT_EQ(EntranceMenu->courseRows, 6);
    EXPECT_EQ(EntranceCourseItemOf(Item(kEntCourseGroupRow, 5))->group, 9);
    EXPECT_EQ(EntranceCourseItemOf(Item(kEntCourseBoxes, 0))->x, 192.0f);
    EXPECT_EQ(EntranceCourseItemOf(Item(kEntCourseHeader, 0, 1))->x, 272.0f);
    EXPECT_EQ(EntranceMessageBar()->groups[1].first, 39);
    FreeItems();
    // Group 10 at progress 7, highest entered 8: twelve boxes, 0-7 won, 8
    // next, 9 on locked, four a row at 68 + 88c, 197 + 72r, each waiting
    // 60 + 4 (r - c).
    b.progress[10] = 7;
    b.entrance[6 + 10] = 6;
    AL_CreateEntranceChallengePage(manager_, 2);
    const std::vector<Task*> items = Items();
    ASSERT_EQ(items.size(), 13u);
    int boxes = 0;
    for (Task* t : items) {
        const EntranceCourseItemWork* w = EntranceCourseItemOf(t);
        if (w->kind == kEntCourseChallengeHeader) {
            EXPECT_EQ(w->x, 200.0f);
            EXPECT_EQ(w->y, 146.0f);
            continue;
        }
        ASSERT_EQ(w->kind, kEntCourseChallengeBox);
        ++boxes;
        const int i = w->group, r = i / 4, c = i % 4;
        EXPECT_EQ(w->x, 68.0f + 88.0f * float(c)) << i;
        EXPECT_EQ(w->y, 197.0f + 72.0f * float(r)) << i;
        EXPECT_EQ(w->delay, 60 + 4 * (r - c)) << i;
        EXPECT_EQ(w->offset, -500.0f);
        EXPECT_EQ(w->boxState, i <= 7 ? 0 : i == 8 ? 1 : 3) << i;
    }
    EXPECT_EQ(boxes, 12);
    FreeItems();
    // The multi-player list: four on the left, the entered jewel groups on
    // the right once the jewel mode was entered; message 32.
    b.entrance[1] = 3;
    b.entrance[6 + 6] = 1;
    AL_CreateEntranceMultiList(manager_);
    EXPECT_EQ(EntranceMenu->leftCount, 4);
    EXPECT_EQ(EntranceMenu->rightCount, 1);
    EXPECT_EQ(EntranceMessageBar()->groups[0].first, 32);
    const EntranceCourseItemWork* right = EntranceCourseItemOf(Item(kEntCourseMultiRow, 0, 1));
    ASSERT_NE(right, nullptr);
    EXPECT_EQ(right->x, 288.0f);
    EXPECT_EQ(right->y, 150.0f);
    EXPECT_EQ(right->group, 6);
    EXPECT_EQ(right->offset, -510.0f);
}

}  // namespace
