// The goal ring: the touch in each mission (stage clear with the goal talk
// request, or the goal signal), taken once and also while frozen; the type-0
// ring's rise and removal 60 frames after the touch; the extra-life box and the
// mission goal of angle X 4; and the shrinking ring seen in the pixels.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <string>
#include <vector>

#include "platform/crt.h"
#include "port/vx_chunk.h"
#include "port/vx_object.h"
#include "src/c_colli.h"
#include "src/game_flow.h"
#include "src/land.h"
#include "src/main_gc.h"
#include "src/memory.h"
#include "src/object/o_goal.h"
#include "src/object/object_list.h"
#include "src/object/talk_request.h"
#include "src/particlecore.h"
#include "src/player.h"
#include "src/playerload.h"
#include "src/score.h"
#include "src/sequence.h"
#include "src/stage_clear.h"
#include "src/set.h"
#include "src/task.h"
#include "tests/support/model_scene.h"

namespace {

class GoalRingTest : public ::testing::Test {
protected:
    void SetUp() override {
        InstallAllocatorTable();
        FreeAllTasks();
        SweepDeferredFree(1);
        InitPlayerCommon();
        CurrentStage = 10;
        MissionNumber = 0;
        TwoPlayerMode = 0;
        ResetStageClearState();
        ResultPoseActive = 0;  // a clear of an earlier test may have started the pose
        StageEnded = 0;
        PlayInterruptCode = 0;
        ParticleFreeze = 0;
        MessengerTalkRequests[0] = MessengerTalkRequests[1] = 0;
        ResetGravity();
        ResetStageCounters();
        CollisionResetAll();
        crt::srand(5);
        ASSERT_NE(LoadTestCharacter(0, 0, "VantuExec"), nullptr);
        player_ = PlayerTasks[0];
        PlayerObjectWorks[0]->pos = {0, 0, 0};
        CreateParticleCoreTask();
        ExecTaskLevel(1);
        std::memset(&slot_, 0, sizeof slot_);
        slot_.flags = kSetSlotActive | kSetSlotLoaded;
        slot_.unloadRangeSquared = kSetUnloadRangeSquared;
    }
    void TearDown() override {
        FreeAllTasks();
        for (int p = 0; p < kPlayerSlotCount; ++p) ReleasePlayerWork(p);
        FreePlayerCommon();
        SweepDeferredFree(1);
        CurrentStage = 0;
        MissionNumber = 0;
        StageEnded = 0;
        ResultPoseActive = 0;
        PlayInterruptCode = 0;
        ParticleFreeze = 0;
    }
    Task* PlacedGoal(VxVector at, int32_t angleX) {
        Task* t = CreateTaskWithWorks(kTaskWorkObject, 2, FindObjectLoadFunction("GOALRING"), "GOALRING");
        t->objectWork->pos = at;
        t->objectWork->ang.x = angleX;
        t->setEntry = &slot_;
        return t;
    }
    void Step(bool playerTouches) {
        ExecTaskLevel(2);
        if (playerTouches) CollisionRegister(player_);
        CollisionPass();
        ++GlobalFrameCounter;
    }
    Task* player_ = nullptr;
    SetObjectSlot slot_{};
};

TEST_F(GoalRingTest, InMissionZeroTheTouchClearsTheStageOnceRisesTwelveAndGoesSixtyFramesLater) {
    Task* goal = PlacedGoal({0, 5, 0}, 0);
    ASSERT_NE(FindObjectLoadFunction("GOALRING"), &PlaceholderObjectExec);
    Step(false);  // the load
    ASSERT_EQ(goal->exec, &GoalRingExec);
    ASSERT_NE(goal->objectWork->collision, nullptr);
    EXPECT_EQ(goal->objectWork->collision->shapes[0].a, 25.0f);
    Step(true);  // registered and touched in the pass
    EXPECT_EQ(StageEnded, 0);
    Step(true);  // the touch is taken
    EXPECT_EQ(StageEnded, 1);
    EXPECT_EQ(PlayInterruptCode, 0);
    EXPECT_EQ(MessengerTalkRequests[0], 2);
    EXPECT_EQ(goal->objectWork->nextAction, 1);
    const float y0 = goal->objectWork->pos.y;
    // A second touch does nothing: the clear is not raised again.
    StageEnded = 0;
    MessengerTalkRequests[0] = 0;
    for (int f = 1; f <= 59; ++f) {
        Step(true);
        ASSERT_EQ(goal->exec, &GoalRingExec) << f;
    }
    EXPECT_EQ(StageEnded, 0);
    EXPECT_EQ(MessengerTalkRequests[0], 0);
    Step(true);  // the 60th frame after the touch
    EXPECT_NEAR(goal->objectWork->pos.y - y0, 12.0f, 1e-3f);
    EXPECT_EQ(goal->exec, &FreeTask);
    EXPECT_EQ(slot_.flags & (kSetSlotActive | kSetSlotLoaded), 0);
    EXPECT_EQ(StageEnded, 0);
}

TEST_F(GoalRingTest, ATouchWhileFrozenStillEndsTheStageButTheRingHoldsStill) {
    Task* goal = PlacedGoal({0, 5, 0}, 0);
    Step(false);
    ParticleFreeze = 1;
    const int32_t spin = goal->objectWork->ang.y;
    Step(true);
    Step(true);
    EXPECT_EQ(StageEnded, 1);
    EXPECT_EQ(goal->objectWork->ang.y, spin);
    for (int f = 0; f < 80; ++f) Step(true);
    EXPECT_EQ(goal->objectWork->pos.y, 5.0f);
    EXPECT_EQ(goal->exec, &GoalRingExec);
}

TEST_F(GoalRingTest, InMissionOneTheTouchSignalsTheGoalInsteadOfTheClear) {
    MissionNumber = 1;
    PlacedGoal({0, 5, 0}, 0);
    for (int f = 0; f < 3; ++f) Step(true);
    EXPECT_EQ(PlayInterruptCode, 7);
    EXPECT_EQ(StageEnded, 0);
    EXPECT_EQ(MessengerTalkRequests[0], 0);
}

TEST_F(GoalRingTest, AngleXFourIsAnExtraLifeBoxInMissionOneAndTheSmallMissionGoalInMissionTwo) {
    MissionNumber = 1;
    Task* box = PlacedGoal({3, 4, 5}, 4);
    Step(false);
    ASSERT_NE(box->child, nullptr);
    EXPECT_EQ(box->objectWork->collision, nullptr);  // no touch of its own
    EXPECT_EQ(box->child->objectWork->scale.x, 2.0f);
    EXPECT_EQ(box->child->objectWork->nextAction, 1);
    box->objectWork->pos = {7, 8, 9};
    Step(true);
    EXPECT_EQ(box->child->objectWork->pos.x, 7.0f);
    EXPECT_EQ(box->child->objectWork->pos.z, 9.0f);
    EXPECT_EQ(PlayInterruptCode, 0);
    EXPECT_EQ(StageEnded, 0);
    FreeTask(box);

    // Mission 2: the mission goal's trigger is 8 where the ring's is 25: 18 away
    // the ring is touched, the mission goal is not.
    MissionNumber = 2;
    Task* missionGoal = PlacedGoal({18, 0, 0}, 4);
    Step(false);
    ASSERT_NE(missionGoal->objectWork->collision, nullptr);
    EXPECT_EQ(missionGoal->objectWork->collision->shapes[0].a, 8.0f);
    for (int f = 0; f < 3; ++f) Step(true);
    EXPECT_EQ(StageEnded, 0);
    EXPECT_EQ(missionGoal->objectWork->nextAction, 0);
    FreeTask(missionGoal);
    Task* ring = PlacedGoal({18, 0, 0}, 0);
    for (int f = 0; f < 3; ++f) Step(true);
    EXPECT_EQ(ring->objectWork->nextAction, 1);
    EXPECT_EQ(PlayInterruptCode, 7);  // mission 2, type 0: the goal signal
    // Touching the mission goal itself clears the stage.
    FreeTask(ring);
    PlayInterruptCode = 0;
    Task* near = PlacedGoal({2, 0, 0}, 4);
    for (int f = 0; f < 3; ++f) Step(true);
    EXPECT_EQ(near->objectWork->nextAction, 1);
    EXPECT_EQ(StageEnded, 1);
    EXPECT_EQ(PlayInterruptCode, 0);
}

TEST_F(GoalRingTest, WithATreasureHunterInMissionOneTheGoalWaitsAndStaysStill) {
    MissionNumber = 1;
    PlayerWorks[0]->characterId = 4;
    PlayerObjectWorks[0]->spare = 119;
    Task* goal = PlacedGoal({0, 5, 0}, 0);
    for (int f = 0; f < 5; ++f) Step(true);
    EXPECT_EQ(goal->exec, FindObjectLoadFunction("GOALRING"));  // still waiting
    EXPECT_EQ(goal->objectWork->collision, nullptr);
    PlayerObjectWorks[0]->spare = 120;
    Step(true);
    ASSERT_EQ(goal->exec, &GoalRingExec);
    EXPECT_EQ(GoalType(goal->objectWork), 2);
    for (int f = 0; f < 3; ++f) Step(true);
    EXPECT_EQ(PlayInterruptCode, 7);
    // A still ring neither rises nor goes.
    for (int f = 0; f < 80; ++f) Step(true);
    EXPECT_EQ(goal->objectWork->pos.y, 5.0f);
    EXPECT_EQ(goal->exec, &GoalRingExec);
    // In another mission a hunter's type-0 goal never sets up.
    FreeTask(goal);
    MissionNumber = 0;
    Task* none = PlacedGoal({0, 5, 0}, 0);
    for (int f = 0; f < 3; ++f) Step(true);
    EXPECT_EQ(none->exec, FindObjectLoadFunction("GOALRING"));
    EXPECT_EQ(StageEnded, 0);
}

// Pixels: the ring model (a flat quad of half width 0.4 here) shrinks sideways
// by 1 - frames / 60 after the touch: 0.4, 0.3, 0.2 and 0 at 0, 15, 30 and 60 frames.
class GoalRingDrawTest : public modeltest::ModelScene {
protected:
    void SetUp() override {
        ModelScene::SetUp();
        if (HasFatalFailure()) return;
        InstallAllocatorTable();
        FreeAllTasks();
        SweepDeferredFree(1);
    }
    void TearDown() override {
        GoalRingModel = nullptr;
        FreeAllTasks();
        SweepDeferredFree(1);
        ModelScene::TearDown();
    }
    bool LitAt(const std::vector<uint8_t>& frame, float x) {
        int px, py;
        Project(x, 0.0f, &px, &py);
        return (Pixel(frame, px, py) & 0x00FFFFFFu) != 0;
    }
};

TEST_F(GoalRingDrawTest, TheTouchedRingNarrowsAndIsGoneAtSixtyFrames) {
    modeltest::ColourQuad quad(255, 255, 255);
    GoalRingModel = &quad.model;
    Task* goal = CreateTaskWithWorks(kTaskWorkObject, 2, &GoalRingExec, "GOALRING");
    ObjectWork* w = goal->objectWork;
    struct Case {
        uint8_t touched;
        uint16_t frames;
        bool centre, inner;  // lit at x 0 and x 0.25
    };
    const Case cases[] = {{0, 0, true, true}, {1, 15, true, true}, {1, 30, true, false}, {1, 60, false, false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.frames);
        w->nextAction = c.touched;
        w->spare = c.frames;
        ClearFrame();
        DisplayGoalRing(goal);
        const auto frame = Frame();
        EXPECT_EQ(LitAt(frame, 0.0f), c.centre);
        EXPECT_EQ(LitAt(frame, 0.25f), c.inner);
        EXPECT_FALSE(LitAt(frame, 0.6f));
    }
}

}  // namespace
