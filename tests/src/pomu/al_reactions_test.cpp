// The reaction checks before the current behaviour: none while the creature
// evolves or ends its life; the water check first; the held check; and what
// a reaction does to the registry links and the parameter balloon.
#include <gtest/gtest.h>

#include <cstring>

#include "src/kernel/task.h"
#include "src/player/move_work.h"
#include "src/player/player.h"
#include "src/player/player_flags.h"
#include "src/pomu/al_move.h"
#include "src/pomu/al_behavior.h"
#include "src/pomu/al_held.h"
#include "src/pomu/al_param_balloon.h"
#include "src/pomu/al_reactions.h"
#include "src/pomu/al_swim.h"
#include "src/pomu/al_world.h"
#include "src/pomu/pomu_mode.h"
#include "src/pomu/pomu_standins.h"
#include "tests/support/object_kernel_hooks.h"
#include "tests/support/pomu_behavior_scene.h"

namespace {

using pomutest::Creature;
using pomutest::MakeCreature;

class ReactionsTest : public ::testing::Test {
protected:
    void SetUp() override {
        hooks.Install();
        FreeAllTasks();
        ALW_ClearAll();
        ResetGardenStandIns();
        AL_CurrentArea = AL_NextArea = 10;
        std::memset(static_cast<void*>(&playerObject), 0, sizeof playerObject);
        std::memset(static_cast<void*>(&playerTask), 0, sizeof playerTask);
        playerTask.objectWork = &playerObject;
        PlayerTasks[0] = &playerTask;
        PlayerObjectWorks[0] = &playerObject;
        a = MakeCreature();
        b = MakeCreature();
        a->move.gravity = b->move.gravity = -0.055f;
        ALW_Register(kAlwPomu, &a->task, 0, nullptr);
        ALW_Register(kAlwPomu, &b->task, 0, nullptr);
        AL_SetBehavior(&a->task, AL_BehaviorStand, -1);
    }
    void TearDown() override {
        ALW_Unregister(&a->task);
        ALW_Unregister(&b->task);
        ALW_ClearAll();
        PlayerTasks[0] = nullptr;
        PlayerObjectWorks[0] = nullptr;
        FreeAllTasks();
        AL_CurrentArea = AL_NextArea = kAreaNone;
        hooks.Restore();
    }
    void Link() {
        ASSERT_EQ(ALW_LinkBoth(&a->task, &b->task), 1);
        ASSERT_NE(ALW_EntryOf(&a->task)->partner, nullptr);
        ASSERT_NE(ALW_EntryOf(&b->task)->partner, nullptr);
    }
    sampletest::ObjectKernelHooks hooks;
    ObjectWork playerObject;
    Task playerTask;
    std::unique_ptr<Creature> a, b;
};

TEST_F(ReactionsTest, NothingFoundLeavesTheBehaviourAndTheLinks) {
    Link();
    EXPECT_EQ(AL_CheckReactions(&a->task), 0);
    EXPECT_EQ(a->current(), AL_BehaviorStand);
    EXPECT_NE(ALW_EntryOf(&a->task)->partner, nullptr);
}

// Each reaction that fires clears the links on both sides; the water reaction
// closes the creature's balloon, the held one keeps it.
TEST_F(ReactionsTest, AReactionDropsTheLinksAndClosesTheBalloonUnlessHeld) {
    struct Case {
        bool deep;
        bool carried;
        PomuBehaviorFn expected;
        bool balloonKept;
    };
    const Case cases[] = {
        {true, false, AL_BehaviorSwim, false},
        {false, true, AL_BehaviorHeldStart, true},
        // Carried out of deep water: the water check gives way to the held one.
        {true, true, AL_BehaviorHeldStart, true},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(testing::Message() << k.deep << k.carried);
        AL_SetBehavior(&a->task, AL_BehaviorStand, -1);
        a->queue().status = 0;
        a->work.object.pos.y = k.deep ? -10050.0f : 0.0f;  // level -10,000 outside the gardens
        a->work.object.flags = k.carried ? 0x8000 : 0;
        Link();
        AL_OpenParamBalloon(&a->task);
        Task* balloon = AL_ParamBalloonTask;
        ASSERT_NE(balloon, nullptr);
        EXPECT_EQ(AL_CheckReactions(&a->task), 1);
        EXPECT_EQ(a->current(), k.expected);
        const ALW_Entry* ea = ALW_EntryOf(&a->task);
        const ALW_Entry* eb = ALW_EntryOf(&b->task);
        EXPECT_EQ(ea->partner, nullptr);
        EXPECT_EQ(ea->linkState, 0);
        EXPECT_EQ(ea->linkId, -1);
        EXPECT_EQ(eb->partner, nullptr);
        EXPECT_EQ(eb->linkId, -1);
        EXPECT_EQ(AL_ParamBalloonTask == balloon, k.balloonKept);
        if (AL_ParamBalloonTask != nullptr) AL_CloseParamBalloon(nullptr);
    }
}

// While the creature evolves or ends its life no check runs: deep water and
// the player's arms change nothing.
TEST_F(ReactionsTest, NoCheckRunsWhileEvolvingOrAtTheEndOfLife) {
    for (const PomuBehaviorFn fn : {AL_BehaviorEvolve, AL_BehaviorLifeEnd}) {
        AL_SetBehavior(&a->task, fn, -1);
        a->queue().status = 0;
        a->work.object.pos.y = -10050.0f;
        EXPECT_EQ(AL_CheckReactions(&a->task), 0);
        EXPECT_EQ(a->current(), fn);
        EXPECT_EQ(a->queue().status, 0);
        a->work.object.pos.y = 0.0f;
        a->work.object.flags = 0x8000;
        EXPECT_EQ(AL_CheckReactions(&a->task), 0);
        EXPECT_EQ(a->current(), fn);
        a->work.object.flags = 0;
        // Nor does a call from the player right beside it.
        a->data.relations[0].liking = 100;
        playerObject.action = 42;
        playerObject.pos = a->work.object.pos;
        EXPECT_EQ(AL_CheckReactions(&a->task), 0);
        EXPECT_EQ(a->current(), fn);
        playerObject.action = 0;
    }
}

// Still in deep water on later frames the check keeps reporting, but the swim
// it started is not restarted.
TEST_F(ReactionsTest, TheWaterReactionStartsOnceAndTheQueueRunsIt) {
    a->work.object.pos = {50.0f, -10050.0f, 50.0f};
    AL_RunBehavior(&a->task);
    // The swim dispatcher ran in the same frame: swim stat 0 swims poorly.
    EXPECT_EQ(a->current(), AL_BehaviorSwimPoor);
    a->queue().mode = 7;
    EXPECT_EQ(AL_CheckReactions(&a->task), 1);
    EXPECT_EQ(a->current(), AL_BehaviorSwimPoor);
    EXPECT_EQ(a->queue().mode, 7);
}

}  // namespace
