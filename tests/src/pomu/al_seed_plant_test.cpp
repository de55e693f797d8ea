// Seed planting and watering: who takes an offered seed, planting with and
// without the planting knowledge (the plot's event and the seed's entry), the
// watering gestures with and without the watering knowledge (the drive raise),
// and the poured water reaching the sprout 4 units ahead.
#include "src/pomu/al_seed_plant.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <memory>

#include "platform/crt.h"
#include "port/vx_motionctl.h"
#include "src/kernel/memory.h"
#include "src/kernel/task.h"
#include "src/land/c_colli.h"
#include "src/player/player.h"
#include "src/pomu/al_behavior.h"
#include "src/pomu/al_field.h"
#include "src/pomu/al_garden_save.h"
#include "src/pomu/al_items.h"
#include "src/pomu/al_shape.h"
#include "src/pomu/al_tree.h"
#include "src/pomu/al_world.h"
#include "src/pomu/pomu_mode.h"
#include "tests/support/object_kernel_hooks.h"
#include "tests/support/pomu_behavior_scene.h"

namespace {

using pomutest::Creature;

class SeedPlantTest : public ::testing::Test {
protected:
    void SetUp() override {
        hooks_.Install();
        FreeAllTasks();
        CollisionResetAll();
        crt::srand(7);
        AL_GardenSelector = 0;
        std::memset(AL_GardenBuffer(0), 0, kGardenSaveSize);
        for (int32_t category : {kAlwFruit, kAlwSeed, kAlwHat, kAlwAnimal}) AL_ClearItemList(category);
        ALW_ClearAll();
        AL_CurrentArea = AL_NextArea = kAreaNeutralGarden;
        player_ = ObjectWork{};
        PlayerObjectWorks[0] = &player_;
        c_ = pomutest::MakeCreature();
        c_->data.statPoints[2] = 100;
        ASSERT_EQ(ALW_Register(kAlwPomu, &c_->task, 0, nullptr), 1);
        record_ = {};
        for (CollisionHit& h : record_.hits) h.ownShape = h.partnerShape = 0xFF;
        c_->work.object.collision = &record_;
    }
    void TearDown() override {
        c_->work.object.collision = nullptr;
        ALW_Unregister(&c_->task);
        FreeAllTasks();
        SweepDeferredFree(1);
        ALW_ClearAll();
        CollisionResetAll();
        PlayerObjectWorks[0] = nullptr;
        hooks_.Restore();
        AL_CurrentArea = AL_NextArea = kAreaNone;
    }
    // The creature's shape 1 touches the partner's shape n (only that hit).
    void Touch(Task* partner, uint8_t shape) {
        for (CollisionHit& h : record_.hits) h.ownShape = h.partnerShape = 0xFF;
        record_.flags = kCollisionTouched;
        record_.hits[0] = {1, shape, 0, partner};
    }
    // A seed of the kind with a save entry.
    Task* Seed(int32_t kind, GardenItemEntry** entry) {
        *entry = AL_GetFreeItemEntry(kAlwSeed);
        (*entry)->garden = 1;
        const VxVector at = {0.0f, 0.0f, 2.0f};
        return ALO_CreateSeed(kind, &at, nullptr, *entry);
    }
    // The creature's behaviour function called until it asks for another
    // (at most `frames` calls); the result of the last call.
    int32_t Run(int32_t (*behavior)(Task*), int frames, int* calls = nullptr) {
        int32_t r = kBehaviorContinue;
        int n = 0;
        while (n < frames && r == kBehaviorContinue && c_->current() == behavior) {
            r = behavior(&c_->task);
            ++n;
        }
        if (calls != nullptr) *calls = n;
        return r;
    }

    ObjectWork player_{};
    std::unique_ptr<Creature> c_;
    CollisionRecord record_{};
    sampletest::ObjectKernelHooks hooks_;
};

TEST_F(SeedPlantTest, OnlyAWalkingUnlinkedCreatureTakesAnOfferedSeed) {
    struct Case {
        const char* what;
        uint16_t runPoints;
        int32_t area;
        bool linked, heldByCreature, approaching;
        int32_t expected;
    } cases[] = {
        {"149 run points after tripling", 49, kAreaNeutralGarden, false, false, false, 0},
        {"150 after tripling", 50, kAreaNeutralGarden, false, false, false, 1},
        {"149 in the kindergarten (not tripled)", 149, kAreaKindergarten, false, false, false, 0},
        {"150 in the kindergarten", 150, kAreaKindergarten, false, false, false, 1},
        {"already linked", 100, kAreaNeutralGarden, true, false, false, 0},
        {"held by a creature", 100, kAreaNeutralGarden, false, true, false, 0},
        {"already approaching", 100, kAreaNeutralGarden, false, false, true, 0},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.what);
        AL_CurrentArea = AL_NextArea = k.area;
        c_->data.statPoints[2] = k.runPoints;
        AL_SetBehavior(&c_->task, k.approaching ? AL_BehaviorApproachSeed : AL_BehaviorIdle, -1);
        GardenItemEntry* entry = nullptr;
        Task* seed = Seed(2, &entry);
        ASSERT_NE(seed, nullptr);
        Task other{};
        if (k.linked) {
            ASSERT_EQ(ALW_Register(kAlwFruit, &other, 0, nullptr), 1);
            ALW_LinkOneWay(&c_->task, &other);
        }
        if (k.heldByCreature) ALW_EntryOf(seed)->linkState |= 0x2;
        Touch(seed, 2);
        EXPECT_EQ(AL_CheckSeedOffer(&c_->task), k.expected);
        EXPECT_EQ(c_->current() == AL_BehaviorApproachSeed, k.expected == 1 || k.approaching);
        if (k.expected == 1) {
            EXPECT_FLOAT_EQ(c_->move.target.z, 2.0f);
        }
        ALW_ClearLink(&c_->task);
        if (k.linked) ALW_Unregister(&other);
        FreeTask(seed);
    }
    // Nothing touching: nothing taken.
    AL_CurrentArea = AL_NextArea = kAreaNeutralGarden;
    AL_SetBehavior(&c_->task, AL_BehaviorIdle, -1);
    Touch(nullptr, 2);
    EXPECT_EQ(AL_CheckSeedOffer(&c_->task), 0);
}

TEST_F(SeedPlantTest, PlantingNeedsTheKnowledgeAndThenEmptiesTheSeedsEntry) {
    for (bool knows : {false, true}) {
        SCOPED_TRACE(knows ? "knows planting" : "does not know planting");
        c_->data.toyKnowledge = knows ? kSeedKnowsPlanting : 0;
        GardenTreeRecord plotRecord{};
        const VxVector plotAt = {0.0f, 1.1f, 1.5f};
        Task* plot = ALO_CreateGrowTree(&plotRecord, &plotAt);
        ASSERT_NE(plot, nullptr);
        GardenItemEntry* entry = nullptr;
        Task* seed = Seed(4, &entry);
        ASSERT_NE(seed, nullptr);
        AL_HoldObject(&c_->task, seed);
        ASSERT_NE(ALW_GetPartnerOfCategory(&c_->task, kAlwSeed), nullptr);
        ALW_SetTarget(&c_->task, plot);
        Touch(plot, 3);  // the free plot's kind-172 sphere
        AL_SetBehavior(&c_->task, AL_BehaviorPlantSeed, -1);
        int calls = 0;
        // Steps 0 and 1: 1 + 120 to 240 calls.
        int32_t r = kBehaviorContinue;
        while (r == kBehaviorContinue && c_->queue().mode < 2 && calls < 400) {
            r = AL_BehaviorPlantSeed(&c_->task);
            ++calls;
        }
        EXPECT_GE(calls, 121);
        EXPECT_LE(calls, 242);
        if (!knows) {
            EXPECT_EQ(r, kBehaviorDone);
            EXPECT_EQ(c_->work.icon.requestCode, 5);
            EXPECT_EQ(c_->work.icon.requestDuration, 180);
            EXPECT_NE(ALW_GetPartnerOfCategory(&c_->task, kAlwSeed), nullptr);  // still in its hands
            EXPECT_EQ(entry->kind, 4);
            EXPECT_EQ(ALW_Count(kAlwSeed), 1);
            FreeTask(seed);
            FreeTask(plot);
            continue;
        }
        // Step 2 waits 180 to 300 calls, step 3 until the motion has ended.
        EXPECT_EQ(c_->queue().mode, 2);
        while (c_->queue().mode == 2 && calls < 1000) AL_BehaviorPlantSeed(&c_->task), ++calls;
        EXPECT_EQ(c_->queue().mode, 3);
        AL_BehaviorPlantSeed(&c_->task);
        EXPECT_EQ(ALW_Count(kAlwSeed), 1);  // the motion has not ended
        c_->work.motion.flags = kMotionCtlEnded;
        seed->objectWork->ang.y = 0x3000;  // the plot takes the seed's heading
        AL_BehaviorPlantSeed(&c_->task);
        EXPECT_EQ(c_->queue().mode, 4);
        ALW_Entry* plotEntry = ALW_EntryOf(plot);
        EXPECT_EQ(plotEntry->message, kTreePlantEvent);
        EXPECT_EQ(plotEntry->word2, 4);
        EXPECT_EQ(plot->objectWork->ang.y, 0x3000);
        EXPECT_EQ(entry->kind, -1);
        EXPECT_EQ(ALW_Count(kAlwSeed), 0);
        EXPECT_EQ(ALW_EntryOf(&c_->task)->target, plotEntry);
        // The plot takes the event: a sprout of tree kind 5.
        plot->exec(plot);
        EXPECT_EQ(AL_TreeWorkOf(plot)->object.action, kTreeSprout);
        EXPECT_EQ(AL_TreeWorkOf(plot)->kind, 5);
        // Steps 4 and 5, then the watering.
        c_->work.motion.flags = kMotionCtlHeld;
        calls = 0;
        while (c_->current() == AL_BehaviorPlantSeed && calls < 400) AL_BehaviorPlantSeed(&c_->task), ++calls;
        EXPECT_EQ(c_->current(), AL_BehaviorWater);
        FreeTask(plot);
    }
}

TEST_F(SeedPlantTest, WithoutTheWateringKnowledgeOnlyTheFirstGestureYetTheDriveRises) {
    struct Case {
        bool knows;
        uint16_t drive, raised;
    } cases[] = {{false, 1000, 3000}, {false, 9000, 10000}, {true, 1000, 3000}, {true, 8500, 10000}};
    for (const Case& k : cases) {
        SCOPED_TRACE(k.knows);
        c_->data.toyKnowledge = k.knows ? kSeedKnowsWatering : 0;
        c_->drive(328) = k.drive;
        c_->work.motion.flags = 0;
        AL_SetBehavior(&c_->task, AL_BehaviorWater, -1);
        int calls = 0;
        const int32_t r = Run(AL_BehaviorWater, 2000, &calls);
        if (!k.knows) {
            // Step 0, then 60 to 120 calls of step 1.
            EXPECT_EQ(r, kBehaviorDone);
            EXPECT_GE(calls, 61);
            EXPECT_LE(calls, 121);
            EXPECT_EQ(c_->drive(328), k.raised);
            continue;
        }
        // With the knowledge it waits for the motion's end in step 5.
        EXPECT_EQ(r, kBehaviorContinue);
        EXPECT_EQ(c_->queue().mode, 5);
        EXPECT_EQ(c_->drive(328), k.drive);
        c_->work.motion.flags = kMotionCtlEnded;
        AL_BehaviorWater(&c_->task);
        EXPECT_EQ(c_->drive(328), k.raised);
        EXPECT_EQ(c_->current(), AL_BehaviorPourWater);
    }
}

TEST_F(SeedPlantTest, PouredWaterLandsFourUnitsAheadWhereTheSproutCatchesIt) {
    // A sprout 4 units in front of a creature facing +x (a quarter turn).
    c_->work.object.pos = {10.0f, 0.0f, 20.0f};
    c_->work.object.ang.y = 0x4000;
    GardenTreeRecord sproutRecord{3, 1, 0, 0, {0, 0, 0}, 0};
    const VxVector plotAt = {14.0f, 1.1f, 20.0f};
    Task* sprout = ALO_CreateGrowTree(&sproutRecord, &plotAt);
    ASSERT_NE(sprout, nullptr);
    AL_SetBehavior(&c_->task, AL_BehaviorPourWater, -1);
    c_->work.motion.flags = 0;
    EXPECT_EQ(AL_BehaviorPourWater(&c_->task), kBehaviorContinue);
    EXPECT_EQ(AL_BehaviorPourWater(&c_->task), kBehaviorContinue);  // waits for the motion's hold
    c_->work.motion.flags = kMotionCtlHeld;
    EXPECT_EQ(AL_BehaviorPourWater(&c_->task), kBehaviorContinue);
    EXPECT_EQ(AL_BehaviorPourWater(&c_->task), kBehaviorDone);
    Task* field = nullptr;
    for (Task* t = TaskLevelHeads[2]; t != nullptr;) {
        if (t->exec == AL_FieldExecutor) field = t;
        t = t->next;
        if (t == TaskLevelHeads[2]) break;
    }
    ASSERT_NE(field, nullptr);
    EXPECT_NEAR(field->objectWork->pos.x, 14.0f, 1e-5f);
    EXPECT_NEAR(field->objectWork->pos.z, 20.0f, 1e-5f);
    // A frame of the garden: the objects register, the pass finds the field on
    // the sprout's shape 4, and the sprout drinks its fill at once.
    ExecTaskLevel(2);
    CollisionPass();
    sprout->exec(sprout);
    EXPECT_EQ(AL_TreeWorkOf(sprout)->object.action, kTreeSprouting);
    EXPECT_EQ(AL_TreeWorkOf(sprout)->water, 6000);
}

TEST_F(SeedPlantTest, TheApproachTakesTheSeedOnceFacingItOrGivesUpAfter60Frames) {
    struct Case {
        const char* what;
        bool seedThere;
        int32_t yaw;        // the creature's heading; the seed lies straight ahead (+z)
        int expectedCalls;  // calls until the behaviour changes or ends
    } cases[] = {
        {"facing the seed: taken on the first call", true, 0, 1},
        {"a quarter turn away: 11 turns of 1,536 first", true, 0x4000, 11},
        {"no seed: 60 counted down, the 61st call finds 0", false, 0, 61},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.what);
        GardenItemEntry* entry = nullptr;
        Task* seed = Seed(1, &entry);
        ASSERT_NE(seed, nullptr);
        c_->work.object.ang.y = k.yaw;
        c_->move.target = seed->objectWork->pos;
        if (k.seedThere) Touch(seed, 2);
        else Touch(nullptr, 2);
        AL_SetBehavior(&c_->task, AL_BehaviorApproachSeed, -1);
        int calls = 0;
        const int32_t r = Run(AL_BehaviorApproachSeed, 200, &calls);
        EXPECT_EQ(calls, k.expectedCalls);
        if (k.seedThere) {
            EXPECT_EQ(c_->current(), AL_BehaviorHoldSeed);
            EXPECT_NE(ALW_GetPartnerOfCategory(&c_->task, kAlwSeed), nullptr);
        } else {
            EXPECT_EQ(r, kBehaviorDone);
        }
        ALW_ClearLink(&c_->task);
        FreeTask(seed);
    }
}

TEST_F(SeedPlantTest, TheSeedIsCarried300To420FramesThenAPlotIsSoughtUntilTheHandsAreEmpty) {
    GardenItemEntry* entry = nullptr;
    Task* seed = Seed(1, &entry);
    ASSERT_NE(seed, nullptr);
    AL_HoldObject(&c_->task, seed);
    AL_SetBehavior(&c_->task, AL_BehaviorHoldSeed, -1);
    int calls = 0;
    Run(AL_BehaviorHoldSeed, 1000, &calls);
    EXPECT_GE(calls, 300);
    EXPECT_LE(calls, 421);
    EXPECT_EQ(c_->current(), AL_BehaviorSeekPlot);
    EXPECT_EQ(c_->work.flags & (kPomuFlagHoldLeft | kPomuFlagHoldRight), kPomuFlagHoldLeft);
    EXPECT_EQ(AL_BehaviorSeekPlot(&c_->task), kBehaviorContinue);
    EXPECT_EQ(c_->work.flags & (kPomuFlagHoldLeft | kPomuFlagHoldRight), kPomuFlagHoldLeft | kPomuFlagHoldRight);
    // A free plot touching shape 1 within 20 + 0.001 x (stat 6) is the target.
    GardenTreeRecord plotRecord{};
    const VxVector plotAt = {0.0f, 1.1f, 10.0f};
    Task* plot = ALO_CreateGrowTree(&plotRecord, &plotAt);
    ASSERT_NE(plot, nullptr);
    Touch(plot, 3);
    EXPECT_EQ(AL_BehaviorSeekPlot(&c_->task), kBehaviorContinue);
    EXPECT_EQ(c_->queue().mode, 2);
    EXPECT_EQ(ALW_EntryOf(&c_->task)->target, ALW_EntryOf(plot));
    // Hands emptied: the search ends.
    ALW_ClearLink(&c_->task);
    EXPECT_EQ(AL_BehaviorSeekPlot(&c_->task), kBehaviorDone);
    FreeTask(seed);
}

TEST_F(SeedPlantTest, AThirstyTreeIsWateredFromWithinFourUnits) {
    struct Case {
        float distance;
        bool waters;
    } cases[] = {{3.9f, true}, {4.1f, false}, {20.0f, false}};
    for (const Case& k : cases) {
        SCOPED_TRACE(k.distance);
        GardenTreeRecord r{3, 2, 10, 50, {0, 0, 0}, 0};
        const VxVector at = {0.0f, 1.1f, k.distance};
        Task* tree = ALO_CreateGrowTree(&r, &at);
        ASSERT_NE(tree, nullptr);
        c_->work.object.pos = {0.0f, 0.0f, 0.0f};
        AL_SetBehavior(&c_->task, AL_BehaviorGoWaterTree, -1);
        ALW_SetTarget(&c_->task, tree);
        EXPECT_EQ(AL_BehaviorGoWaterTree(&c_->task), kBehaviorContinue);
        EXPECT_EQ(c_->current() == AL_BehaviorWater, k.waters);
        FreeTask(tree);
    }
    // The walk gives up after 1,800 to 1,920 frames.
    GardenTreeRecord far{3, 2, 10, 50, {0, 0, 0}, 0};
    const VxVector at = {0.0f, 1.1f, 500.0f};
    Task* tree = ALO_CreateGrowTree(&far, &at);
    ASSERT_NE(tree, nullptr);
    c_->move.flags = 0;  // off the ground: it does not move
    AL_SetBehavior(&c_->task, AL_BehaviorGoWaterTree, -1);
    ALW_SetTarget(&c_->task, tree);
    int calls = 0;
    EXPECT_EQ(Run(AL_BehaviorGoWaterTree, 3000, &calls), kBehaviorDone);
    EXPECT_GE(calls, 1800);
    EXPECT_LE(calls, 1920);
}

}  // namespace
