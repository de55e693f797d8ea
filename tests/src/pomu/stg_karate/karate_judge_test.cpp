// The karate judge and drummers against a flow record of the test's own: the
// judge's cycle through a bout (its motion rows, the sway after the fighters'
// midpoint, the pointing and held poses by the winner, a draw on time at frame
// 10.9 of row 1) and the drummers' beat through the menus, the speed-up, the
// roll and the wait for the next bout.
#include <gtest/gtest.h>

#include <cmath>

#include "port/vx_math.h"
#include "port/vx_motionctl.h"
#include "src/kernel/memory.h"
#include "src/kernel/task.h"
#include "src/pomu/stg_karate/karate_fighter.h"
#include "src/pomu/stg_karate/karate_main.h"
#include "src/pomu/stg_karate/karate_props.h"
#include "tests/support/object_kernel_hooks.h"
#include "src/sound/sound.h"

namespace {

// A fighter of the test's own: a task with an ObjectWork and a fighter record
// (its health and maximum), which the flow's winner reads.
struct KaratePropsFighter {
    Task task{};
    ObjectWork object{};
    KarateFighterWork work{};
    KaratePropsFighter() {
        task.objectWork = &object;
        task.userWork = reinterpret_cast<TaskUserWork*>(&work);
    }
};

class KarateJudgeTest : public ::testing::Test {
protected:
    void SetUp() override {
        hooks_.Install();
        InstallAllocatorTable();
        FreeAllTasks();
        flowTask_.objectWork = &flowObject_;
        flow_ = KarateMainWork{};
        flow_.fighter[0] = &left_.task;
        flow_.fighter[1] = &right_.task;
        for (int i = 0; i < 2; ++i) {
            KaratePropsFighter& f = i == 0 ? left_ : right_;
            f.work.maxHealth = 1000.0f;
            f.work.health = 1000.0f;
            flow_.health[i] = &f.work.health;
        }
        KarateMain = &flow_;
        KarateMainTask = &flowTask_;
        parent_ = CreateTaskWithWorks(kTaskWorkObject, 2, &EmptyFunction, "KarateJudgeTestParent");
        ASSERT_NE(parent_, nullptr);
    }
    void TearDown() override {
        FreeAllTasks();
        StopAllSoundEffects();
        KarateMain = nullptr;
        KarateMainTask = nullptr;
        SweepDeferredFree(1);
        hooks_.Restore();
    }
    // One frame of the flow: the scene request lasts that frame.
    void Frame(Task* task, int32_t flowState, int8_t scene = kKarateSceneNone) {
        flowObject_.action = uint8_t(flowState);
        flow_.sceneRequest = scene;
        task->exec(task);
    }
    void Frames(Task* task, int n, int32_t flowState) {
        for (int i = 0; i < n; ++i) Frame(task, flowState);
    }

    KaratePropsFighter left_, right_;
    Task flowTask_{};
    ObjectWork flowObject_{};
    KarateMainWork flow_{};
    Task* parent_ = nullptr;
    sampletest::ObjectKernelHooks hooks_;
};

TEST_F(KarateJudgeTest, TheJudgeStandsAtPlaceZeroAndWaitsForTheSignThenTheBout) {
    Task* judge = CreateKarateJudge(parent_);
    ASSERT_NE(judge, nullptr);
    EXPECT_EQ(judge->parent, parent_);
    const ObjectWork* o = judge->objectWork;
    EXPECT_FLOAT_EQ(o->pos.x, 0.0f);
    EXPECT_FLOAT_EQ(o->pos.y, 7.5f);
    EXPECT_FLOAT_EQ(o->pos.z, 4.0f);
    EXPECT_EQ(o->ang.y, 0);
    const MotionControl& c = KarateJudgeMotionOf(judge)->control;
    // Ready: a one-frame blend to row 2 (motion B, wrapping 0 to 8 at 0.25);
    // a controller stands still on its first step, so it ends a frame later.
    Frame(judge, kKarateStateIntro);
    EXPECT_EQ(o->action, kKarateJudgeWaitSign);
    EXPECT_EQ(c.next, 2);
    Frame(judge, kKarateStateIntro);
    EXPECT_EQ(c.index, 2) << "the one-frame blend has ended";
    EXPECT_FLOAT_EQ(c.end, 8.0f);
    Frames(judge, 29, kKarateStateIntro);
    EXPECT_EQ(o->action, kKarateJudgeWaitSign);
    // The opponent-number sign: row 0 (motion A held at 0) over its 25 frames.
    Frame(judge, kKarateStateRoundSign);
    EXPECT_EQ(o->action, kKarateJudgeWaitBout);
    EXPECT_NE(c.flags & kMotionCtlBlending, 0);
    EXPECT_EQ(c.next, 0);
    EXPECT_NEAR(c.blendFactor, 1.0f / 25.0f, 1e-6f);
    // The bout: row 1 at once, then 120 frames before it watches on row 2.
    Frame(judge, kKarateStateBout);
    EXPECT_EQ(o->action, kKarateJudgeOpening);
    EXPECT_EQ(c.index, 1);
    EXPECT_EQ(c.flags & kMotionCtlBlending, 0);
    Frames(judge, 119, kKarateStateBout);
    EXPECT_EQ(o->action, kKarateJudgeOpening);
    Frame(judge, kKarateStateBout);
    EXPECT_EQ(o->action, kKarateJudgeFollow);
    EXPECT_EQ(c.next, 2);
}

TEST_F(KarateJudgeTest, DuringTheBoutTheJudgeSwaysTowardTheMidpointHalfAUnitAFrame) {
    Task* judge = CreateKarateJudge(parent_);
    ASSERT_NE(judge, nullptr);
    judge->objectWork->action = kKarateJudgeFollow;
    left_.object.pos = {3.0f, 8.0f, 19.0f};
    right_.object.pos = {9.0f, 8.0f, 19.0f};  // midpoint x 6
    flow_.boutPhase = kKarateBoutRunning;
    // After n frames the smoothed x is min(0.5 n, 6) and the judge stands at
    // it + 2 sin(0x200 n): 0x200 is 1/128 of a turn.
    struct Row {
        int frames;
        float swayX;
    };
    const Row rows[] = {{1, 0.5f}, {4, 2.0f}, {11, 5.5f}, {12, 6.0f}, {32, 6.0f}};
    int done = 0;
    for (const Row& row : rows) {
        SCOPED_TRACE(row.frames);
        Frames(judge, row.frames - done, kKarateStateBout);
        done = row.frames;
        const KarateJudgeWork* w = KarateJudgeWorkOf(judge);
        EXPECT_FLOAT_EQ(w->targetX, 6.0f);
        EXPECT_FLOAT_EQ(w->swayX, row.swayX);
        const float phase = float(row.frames) * 2.0f * 3.14159265f / 128.0f;
        EXPECT_NEAR(judge->objectWork->pos.x, row.swayX + 2.0f * std::sin(phase), 1e-4f);
        EXPECT_EQ(judge->objectWork->action, kKarateJudgeFollow);
    }
    // With the right fighter gone the midpoint stays where it was.
    flow_.fighter[1] = nullptr;
    Frame(judge, kKarateStateBout);
    EXPECT_FLOAT_EQ(KarateJudgeWorkOf(judge)->targetX, 6.0f);
}

TEST_F(KarateJudgeTest, AKnockOutIsPointedAtAndHeldAtTheResult) {
    struct Case {
        bool leftDown;
        int32_t pointRow, heldRow;
    };
    // The left fighter down: the right side won (row 4, motion D; then row 6).
    const Case cases[] = {{false, 3, 5}, {true, 4, 6}};
    for (const Case& k : cases) {
        SCOPED_TRACE(k.leftDown);
        Task* judge = CreateKarateJudge(parent_);
        ASSERT_NE(judge, nullptr);
        judge->objectWork->action = kKarateJudgeFollow;
        left_.object.flags = k.leftDown ? kKarateKnockedOut : 0;
        right_.object.flags = k.leftDown ? 0 : kKarateKnockedOut;
        left_.object.pos = {-4.0f, 8.0f, 19.0f};
        right_.object.pos = {0.0f, 8.0f, 19.0f};
        flow_.boutPhase = kKarateBoutKnockOut;
        Frame(judge, kKarateStateBout);
        const MotionControl& c = KarateJudgeMotionOf(judge)->control;
        EXPECT_EQ(judge->objectWork->action, kKarateJudgePoint);
        EXPECT_EQ(c.next, k.pointRow);
        EXPECT_NE(c.flags & kMotionCtlBlending, 0);
        Frames(judge, 20, kKarateStateBout);
        EXPECT_EQ(judge->objectWork->action, kKarateJudgePoint);
        Frame(judge, kKarateStateResult);
        EXPECT_EQ(judge->objectWork->action, kKarateJudgeDone);
        EXPECT_EQ(c.index, k.heldRow);
        EXPECT_FLOAT_EQ(c.frame, 7.0f);
        EXPECT_FLOAT_EQ(judge->objectWork->pos.x, 0.0f) << "back at place 0";
        EXPECT_FLOAT_EQ(judge->objectWork->pos.z, 4.0f);
        // It waits for the fade, then starts over.
        Frames(judge, 10, kKarateStateResult);
        EXPECT_EQ(judge->objectWork->action, kKarateJudgeDone);
        Frame(judge, kKarateStateNext, kKarateSceneFadedOut);
        EXPECT_EQ(judge->objectWork->action, kKarateJudgeReady);
        FreeTask(judge);
    }
}

// A draw sets row 1 (motion A, 0 to 11 at 0.25) at frame 10.9; the step of
// that same frame carries it past 11, where the row holds.
TEST_F(KarateJudgeTest, OnTimeTheJudgeHoldsTheWinnersPoseOrTheEndOfRowOneOnADraw) {
    struct Case {
        float leftHealth, rightHealth;  // of 1,000
        int32_t row;
        float frame;
    };
    // 42.9 % against 42.1 %: whole parts equal, a draw.
    const Case cases[] = {
        {600.0f, 300.0f, 5, 7.0f}, {300.0f, 600.0f, 6, 7.0f}, {429.0f, 421.0f, 1, 11.0f}, {0.0f, 0.0f, 1, 11.0f}};
    for (const Case& k : cases) {
        SCOPED_TRACE(testing::Message() << k.leftHealth << " " << k.rightHealth);
        Task* judge = CreateKarateJudge(parent_);
        ASSERT_NE(judge, nullptr);
        judge->objectWork->action = kKarateJudgeFollow;
        left_.object.flags = right_.object.flags = 0;
        flow_.boutPhase = kKarateBoutRunning;
        Frame(judge, kKarateStateBout);  // its controller's first step
        left_.work.health = k.leftHealth;
        right_.work.health = k.rightHealth;
        flow_.boutPhase = kKarateBoutTimeUp;
        Frame(judge, kKarateStateBout);
        EXPECT_EQ(judge->objectWork->action, kKarateJudgeDone);
        const MotionControl& c = KarateJudgeMotionOf(judge)->control;
        EXPECT_EQ(c.index, k.row);
        EXPECT_FLOAT_EQ(c.frame, k.frame);
        EXPECT_FLOAT_EQ(judge->objectWork->pos.x, 0.0f);
        FreeTask(judge);
    }
}

TEST_F(KarateJudgeTest, AMissingFighterOnTimeIsADrawForTheJudge) {
    Task* judge = CreateKarateJudge(parent_);
    ASSERT_NE(judge, nullptr);
    judge->objectWork->action = kKarateJudgeFollow;
    flow_.boutPhase = kKarateBoutRunning;
    Frame(judge, kKarateStateBout);  // its controller's first step
    flow_.fighter[1] = nullptr;
    flow_.health[1] = nullptr;
    flow_.boutPhase = kKarateBoutTimeUp;
    Frame(judge, kKarateStateBout);
    const MotionControl& c = KarateJudgeMotionOf(judge)->control;
    EXPECT_EQ(c.index, 1);
    EXPECT_FLOAT_EQ(c.frame, 11.0f);
}

TEST_F(KarateJudgeTest, ACreationThatRunsOutOfMemoryGivesNullAndLeavesNothing) {
    const size_t before = GameBlocksHeld();
    for (int32_t allowed : {0, 1, 2, 3}) {
        SCOPED_TRACE(allowed);
        SetAllocationFailureAfter(allowed);
        Task* judge = CreateKarateJudge(parent_);
        SetAllocationFailureAfter(-1);
        EXPECT_EQ(judge, nullptr);
        ExecChildTasks(parent_);  // a half-made judge frees itself at its step
        EXPECT_EQ(parent_->child, nullptr);
    }
    SweepDeferredFree(1);
    EXPECT_EQ(GameBlocksHeld(), before);
}

// ---- The drummers ----

class KarateDrummerTest : public KarateJudgeTest {
protected:
    void SetUp() override {
        KarateJudgeTest::SetUp();
        if (HasFatalFailure()) return;
        manager_ = CreateKarateDrummerMgr();
        ASSERT_NE(manager_, nullptr);
        Task* t = manager_->child;
        for (int i = 0; i < kKarateDrummers; ++i, t = t->next) drummers_[i] = t;
    }
    void Step(int32_t flowState, int8_t scene = kKarateSceneNone) {
        flowObject_.action = uint8_t(flowState);
        flow_.sceneRequest = scene;
        ExecChildTasks(manager_);
    }
    Task* manager_ = nullptr;
    Task* drummers_[kKarateDrummers] = {};
};

TEST_F(KarateDrummerTest, TheManagerHoldsFourDrummersAtTheirSlots) {
    EXPECT_STREQ(manager_->name, "KarateDrummerMgrExec");
    EXPECT_EQ(manager_->exec, &EmptyFunction);
    ASSERT_NE(manager_->objectWork, nullptr);
    struct Row {
        float x, y, z;
        uint8_t kind;
        int32_t motion;
    };
    const Row rows[kKarateDrummers] = {{-6.4f, 10.4f, 108.4f, 2, 1},
                                       {6.4f, 10.4f, 108.4f, 2, 1},
                                       {4.997f, 14.7822f, 94.5035f, 1, 0},
                                       {-5.0043f, 14.7822f, 94.5035f, 1, 0}};
    for (int i = 0; i < kKarateDrummers; ++i) {
        SCOPED_TRACE(i);
        const ObjectWork* o = drummers_[i]->objectWork;
        EXPECT_EQ(o->kind, i);
        EXPECT_EQ(o->character, rows[i].kind);
        EXPECT_FLOAT_EQ(o->pos.x, rows[i].x);
        EXPECT_FLOAT_EQ(o->pos.y, rows[i].y);
        EXPECT_FLOAT_EQ(o->pos.z, rows[i].z);
        EXPECT_EQ(o->ang.y, 0);
        EXPECT_EQ(KarateDrummerWorkOf(drummers_[i])->motion, rows[i].motion);
        EXPECT_FLOAT_EQ(KarateDrummerWorkOf(drummers_[i])->beatFrame, 0.0f);
        EXPECT_EQ(drummers_[i]->display4, &KarateDrummerDisplay4);
    }
    EXPECT_EQ(drummers_[3]->next, drummers_[0]) << "four and no more";
}

TEST_F(KarateDrummerTest, TheBeatWrapsInTheMenusSpeedsUpOnTheCourseAndRollsToFortyNine) {
    const KarateDrummerWork* two = KarateDrummerWorkOf(drummers_[0]);
    const KarateDrummerWork* one = KarateDrummerWorkOf(drummers_[2]);
    Step(kKarateStateModeMenu);  // ready
    EXPECT_FLOAT_EQ(two->beatSpeed, 0.14f);
    // 0.14 a frame, less 10 once above 10: the float sum of the frames.
    float beat = 0.0f;
    for (int f = 0; f < 200; ++f) {
        Step(kKarateStateModeMenu);
        beat += 0.14f;
        if (beat > 10.0f) beat -= 10.0f;
    }
    EXPECT_FLOAT_EQ(two->beatFrame, beat);
    EXPECT_LE(two->beatFrame, 10.0f);
    EXPECT_EQ(drummers_[0]->objectWork->nextAction, kKarateDrummerMenus);
    // The course is confirmed (that frame's beat still 0.14): 0.3 a frame
    // until 10, then frame 0 and motion A.
    Step(kKarateStateConfirm, kKarateSceneCourseConfirmed);
    EXPECT_EQ(drummers_[0]->objectWork->nextAction, kKarateDrummerSpeedUp);
    EXPECT_FLOAT_EQ(two->beatSpeed, 0.3f);
    beat += 0.14f;
    if (beat > 10.0f) beat -= 10.0f;
    int expected = 0;
    for (float b = beat; b < 10.0f; b += 0.3f) ++expected;
    int frames = 0;
    while (drummers_[0]->objectWork->nextAction == kKarateDrummerSpeedUp && frames < 100) {
        Step(kKarateStateConfirm);
        ++frames;
    }
    EXPECT_EQ(frames, expected) << "from " << beat;
    EXPECT_EQ(drummers_[0]->objectWork->nextAction, kKarateDrummerWaitIntro);
    EXPECT_FLOAT_EQ(two->beatFrame, 0.0f);
    EXPECT_EQ(two->motion, 0);
    EXPECT_EQ(one->motion, 0);
    // It waits for the intro.
    for (int f = 0; f < 30; ++f) Step(kKarateStatePrepare);
    EXPECT_FLOAT_EQ(one->beatFrame, 0.0f);
    Step(kKarateStateIntro);
    EXPECT_EQ(drummers_[2]->objectWork->nextAction, kKarateDrummerRoll);
    // The roll: 0.3 a frame, stopping at 49.
    float roll = 0.0f;
    int rollFrames = 0;
    while (roll < 49.0f) {
        roll += 0.3f;
        ++rollFrames;
    }
    for (int f = 0; f < rollFrames - 1; ++f) Step(kKarateStateIntro);
    EXPECT_EQ(drummers_[2]->objectWork->nextAction, kKarateDrummerRoll);
    Step(kKarateStateIntro);
    EXPECT_EQ(drummers_[2]->objectWork->nextAction, kKarateDrummerRested);
    EXPECT_FLOAT_EQ(one->beatFrame, 49.0f);
    for (int f = 0; f < 30; ++f) Step(kKarateStateBout);
    EXPECT_FLOAT_EQ(one->beatFrame, 49.0f);
    // The fade: back to waiting at frame 0, 0.3 a frame.
    Step(kKarateStateNext, kKarateSceneFadedOut);
    for (Task* d : drummers_) {
        EXPECT_EQ(d->objectWork->nextAction, kKarateDrummerWaitIntro);
        EXPECT_FLOAT_EQ(KarateDrummerWorkOf(d)->beatFrame, 0.0f);
        EXPECT_FLOAT_EQ(KarateDrummerWorkOf(d)->beatSpeed, 0.3f);
    }
}

TEST_F(KarateDrummerTest, AManagerThatCannotBeMadeGivesNull) {
    const size_t before = GameBlocksHeld();
    SetAllocationFailureAfter(0);
    EXPECT_EQ(CreateKarateDrummerMgr(), nullptr);
    SetAllocationFailureAfter(1);  // the task, not its ObjectWork
    EXPECT_EQ(CreateKarateDrummerMgr(), nullptr);
    SetAllocationFailureAfter(-1);
    SweepDeferredFree(1);
    EXPECT_EQ(GameBlocksHeld(), before);
}

}  // namespace
