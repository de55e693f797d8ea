// Animal parts and the take-in, and headgear wearing: the part slot store, the
// effects of taking in each kind (axes by hand from the kind's group, stats
// from the stat table), drives and kinds 15 to 17 without slots, a take-in
// pulled away early, the offer check and approach, and the wear-or-throw
// choice by contact bit 16 and the headgear byte.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <memory>

#include "platform/crt.h"
#include "src/kernel/task.h"
#include "src/land/c_colli.h"
#include "src/player/move_work.h"
#include "src/player/player.h"
#include "src/pomu/al_animal.h"
#include "src/pomu/al_animal_parts.h"
#include "src/pomu/al_behavior.h"
#include "src/pomu/al_garden_save.h"
#include "src/pomu/al_headgear.h"
#include "src/pomu/al_items.h"
#include "src/pomu/al_shape.h"
#include "src/pomu/al_world.h"
#include "src/pomu/pomu_mode.h"
#include "tests/support/object_kernel_hooks.h"
#include "tests/support/pomu_behavior_scene.h"

namespace {

using pomutest::Creature;
using pomutest::MakeCreature;

// An offered object of our own: shape 2 carries the kind byte the creature
// senses (135 an animal or drive, 147 headgear).
struct AnimalOffered {
    ObjectWork object{};
    MoveWork move{};
    Task task{};
    CollisionShape shapes[3]{};
    CollisionRecord record{};
    AnimalOffered(int32_t category, uint8_t shapeKind, int32_t kind) {
        std::memset(static_cast<void*>(&move), 0, sizeof move);
        std::memset(static_cast<void*>(&task), 0, sizeof task);
        object.character = uint8_t(kind);
        object.ang.x = kind;
        object.pos = {3.0f, 0.0f, 4.0f};
        shapes[2].kind = shapeKind;
        record.shapes = shapes;
        record.shapeCount = 3;
        for (CollisionHit& h : record.hits) h.ownShape = h.partnerShape = 0xFF;
        object.collision = &record;
        task.objectWork = &object;
        task.velocityWork = reinterpret_cast<PlayerVelocityWork*>(&move);
        ALW_Register(category, &task, kind, nullptr);
    }
    ALW_Entry* entry() { return ALW_EntryOf(&task); }
};

// The stat table rows (progress gains of stats 0-7) of the kinds used here.
struct AnimalStatRow {
    int32_t kind;
    int16_t d[8];
};
constexpr AnimalStatRow kAnimalStatRows[] = {
    {0, {36, 12, 8, -24, 0, 20, 20, 0}}, {4, {-8, -8, 40, 8, 0, 20, 20, 0}}, {7, {-8, -16, 20, 36, 0, 20, 20, 0}},
    {10, {0, 48, -20, 4, 0, 20, 20, 0}}, {21, {24, 0, 0, 0, 0, 40, 20, 0}},  {22, {0, 0, 24, 0, 0, 40, 20, 0}},
    {23, {0, 0, 0, 24, 0, 40, 20, 0}},   {24, {0, 24, 0, 0, 0, 40, 20, 0}},
};

class AnimalPartsTest : public ::testing::Test {
protected:
    void SetUp() override {
        hooks.Install();
        FreeAllTasks();
        ALW_ClearAll();
        crt::srand(7);
        AL_CurrentArea = AL_NextArea = kAreaNeutralGarden;
        std::memset(AL_PartModelOverride, 0, sizeof AL_PartModelOverride);
        AL_GardenSelector = 0;
        std::memset(AL_GardenBuffer(0), 0, kGardenSaveSize);
        for (int32_t category : {kAlwFruit, kAlwSeed, kAlwHat, kAlwAnimal}) AL_ClearItemList(category);
        savedPlayer_ = PlayerObjectWorks[0];
        PlayerObjectWorks[0] = nullptr;
        c = MakeCreature();
        std::memset(c->data.memory, 0xFF, sizeof c->data.memory);
        ALW_Register(kAlwPomu, &c->task, 0, nullptr);
        for (CollisionHit& h : record.hits) h.ownShape = h.partnerShape = 0xFF;
        for (int i = 0; i < kShapeNodeCount; ++i) {
            nodes[i] = AL_ShapeNode{};
            c->work.shape.nodes[i] = &nodes[i];
        }
    }
    void TearDown() override {
        while (c->task.child != nullptr) FreeTask(c->task.child);
        std::memset(AL_PartModelOverride, 0, sizeof AL_PartModelOverride);
        FreeAllTasks();
        SweepDeferredFree(1);
        PlayerObjectWorks[0] = savedPlayer_;
        c->work.object.collision = nullptr;
        for (AL_ShapeNode*& n : c->work.shape.nodes) n = nullptr;
        ALW_ClearAll();
        hooks.Restore();
        AL_CurrentArea = AL_NextArea = kAreaNone;
    }
    // A part model for every kind and index of both tables (kinds 15-17 stay without).
    void AllPartModels() {
        for (int f = 0; f < 2; ++f)
            for (int k = 0; k < 21; ++k)
                for (int i = 0; i < kPartModels; ++i) AL_PartModelOverride[f][k][i] = &models[f][i];
    }
    void Touch(AnimalOffered& o) {
        record.flags = kCollisionTouched;
        record.hits[0] = {1, 2, 0, &o.task};
        c->work.object.collision = &record;
    }
    void Untouch() {
        for (CollisionHit& h : record.hits) h.ownShape = h.partnerShape = 0xFF;
        record.flags = 0;
    }

    sampletest::ObjectKernelHooks hooks;
    std::unique_ptr<Creature> c;
    CollisionRecord record{};
    AL_ShapeNode nodes[kShapeNodeCount]{};
    VxObject models[2][kPartModels]{};
    ObjectWork* savedPlayer_ = nullptr;
};

TEST_F(AnimalPartsTest, ASlotStoresItsKindAndSetsItsNodesModelsFromTheFormsTable) {
    AllPartModels();
    struct Row {
        uint8_t creatureKind;
        int32_t slot, kind;
        uint8_t stored;
        int nodeA, nodeB, modelA, modelB;  // node -1: the row has one node
        int form;                          // 0 children, 1 others; -1 none
    };
    const Row rows[] = {
        {kPomuKindChild, 0, 5, 5, 3, 10, 0, 1, 0},      {5, 0, 5, 5, 3, 10, 0, 1, 1},
        {kPomuKindChild, 3, 20, 20, 30, 31, 5, 6, 0},   {kPomuKindChild, 7, 2, 2, 28, -1, 12, -1, 0},
        {kPomuKindChild, 6, 0, 0, 37, 39, 10, 11, 0},   {kPomuKindChild, 0, 21, 0xFF, 3, 10, 0, 1, -1},
        {kPomuKindChild, 0, -1, 0xFF, 3, 10, 0, 1, -1}, {kPomuKindChild, 4, 15, 15, 6, 13, 7, 8, -1},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(testing::Message() << "slot " << r.slot << " kind " << r.kind);
        c->data.kind = r.creatureKind;
        // A model in place first, so that a removal shows.
        nodes[r.nodeA].partModel = &models[0][12];
        if (r.nodeB >= 0) nodes[r.nodeB].partModel = &models[0][12];
        AL_SetPartSlot(&c->task, r.slot, r.kind);
        EXPECT_EQ(c->data.memory[r.slot], r.stored);
        VxObject* a = r.form < 0 ? nullptr : &models[r.form][r.modelA];
        EXPECT_EQ(nodes[r.nodeA].partModel, a);
        if (r.nodeB >= 0) EXPECT_EQ(nodes[r.nodeB].partModel, r.form < 0 ? nullptr : &models[r.form][r.modelB]);
    }
    // Clearing empties every slot and every node.
    AL_ClearPartSlots(&c->task);
    for (uint8_t m : c->data.memory) EXPECT_EQ(m, 0xFF);
    for (const AL_ShapeNode& n : nodes) EXPECT_EQ(n.partModel, nullptr);
}

TEST_F(AnimalPartsTest, ApplyingTheSlotsPutsTheStoredPartsBackAndClearsTheOverrides) {
    AllPartModels();
    c->data.kind = 5;
    const uint8_t stored[8] = {4, 0xFF, 9, 0xFF, 0xFF, 0xFF, 0xFF, 3};
    std::memcpy(c->data.memory, stored, 8);
    VxObject prop{};
    AL_SetNodeOverrideModel(&c->task, &prop, 12);
    EXPECT_EQ(nodes[12].override_.tree, &prop);
    EXPECT_EQ(nodes[12].override_.active, 1);
    AL_ApplyPartSlots(&c->task);
    EXPECT_EQ(nodes[3].partModel, &models[1][0]);
    EXPECT_EQ(nodes[10].partModel, &models[1][1]);
    EXPECT_EQ(nodes[29].partModel, &models[1][4]);
    EXPECT_EQ(nodes[28].partModel, &models[1][12]);
    EXPECT_EQ(nodes[24].partModel, nullptr);
    EXPECT_EQ(nodes[12].override_.tree, nullptr);
    EXPECT_EQ(nodes[12].override_.active, 0);
}

TEST_F(AnimalPartsTest, TakingInMovesTheAxesByKindAndFormAndAddsTheStatRow) {
    struct Row {
        int32_t kind;
        bool child;
        float da, db;  // axis A and B changes
    };
    const Row rows[] = {
        {0, true, 0.0f, -0.1f},     {0, false, 0.0f, -0.05f}, {4, true, -0.1f, 0.0f},
        {7, false, 0.05f, 0.0f},    {10, true, 0.0f, 0.1f},   {21, true, 0.0f, -0.05f},
        {22, false, -0.025f, 0.0f}, {23, true, 0.05f, 0.0f},  {24, false, 0.0f, 0.025f},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(testing::Message() << "kind " << r.kind << (r.child ? " child" : " adult"));
        c->data.kind = r.child ? kPomuKindChild : 5;
        c->data.axisA = 0.2f;
        c->data.axisB = -0.3f;
        c->data.attitude = 10;
        std::memset(c->data.statProgress, 30, sizeof c->data.statProgress);
        std::memset(c->data.statLevel, 0, sizeof c->data.statLevel);
        AL_TakeInEffects(&c->task, nullptr, r.kind);
        EXPECT_FLOAT_EQ(c->data.axisA, 0.2f + r.da);
        EXPECT_FLOAT_EQ(c->data.axisB, -0.3f + r.db);
        EXPECT_EQ(c->data.attitude, 11);
        const AnimalStatRow* row = nullptr;
        for (const AnimalStatRow& s : kAnimalStatRows)
            if (s.kind == r.kind) row = &s;
        ASSERT_NE(row, nullptr);
        for (int i = 0; i < 8; ++i) {
            const int32_t p = 30 + row->d[i];
            EXPECT_EQ(c->data.statProgress[i], p > 99 ? p - 100 : (p < 0 ? 0 : p)) << "stat " << i;
        }
    }
}

TEST_F(AnimalPartsTest, DrivesAndKindsFifteenToSeventeenNeverYieldPartSlots) {
    AllPartModels();
    struct Row {
        int32_t kind;
        uint32_t bitAlways;  // set on every take-in
        bool anyBit;         // an animal sets its own contact bit
    };
    const Row rows[] = {{21, 0, false}, {22, 0, false},       {23, 0, false}, {24, 0, false},
                        {15, 0, true},  {16, 1u << 16, true}, {17, 0, true}};
    for (const Row& r : rows) {
        SCOPED_TRACE(r.kind);
        for (int run = 0; run < 40; ++run) {
            c->data.kind = kPomuKindChild;
            c->data.knowledge = 0;
            std::memset(c->data.memory, 0xFF, sizeof c->data.memory);
            AL_TakeInEffects(&c->task, nullptr, r.kind);
            for (uint8_t m : c->data.memory) EXPECT_EQ(m, 0xFF);
            const uint32_t bits = uint32_t(c->data.knowledge);
            if (!r.anyBit) EXPECT_EQ(bits, 0u);
            EXPECT_EQ(bits & r.bitAlways, r.bitAlways);
            // Only the kind's own bit may be set.
            EXPECT_EQ(bits & ~(1u << r.kind), 0u);
        }
    }
    // An animal with parts fills slots about half the time and always sets its bit.
    int filled = 0;
    for (int run = 0; run < 40; ++run) {
        c->data.knowledge = 0;
        std::memset(c->data.memory, 0xFF, sizeof c->data.memory);
        AL_TakeInEffects(&c->task, nullptr, 0);
        EXPECT_EQ(uint32_t(c->data.knowledge), 1u);
        for (uint8_t m : c->data.memory) {
            EXPECT_TRUE(m == 0 || m == 0xFF);
            filled += m == 0 ? 1 : 0;
        }
    }
    EXPECT_GT(filled, 40 * 8 / 4);
    EXPECT_LT(filled, 40 * 8 * 3 / 4);
}

TEST_F(AnimalPartsTest, AnOfferIsApproachedTakenAndTakenInOnce) {
    AnimalOffered animal(kAlwAnimal, kAnimalShapeCarried, 4);
    Touch(animal);
    c->work.object.pos = {0.0f, 0.0f, 0.0f};
    c->data.attitude = 0;
    EXPECT_EQ(AL_CheckAnimalOffer(&c->task), 1);
    EXPECT_EQ(c->current(), AL_BehaviorApproachAnimal);
    EXPECT_FLOAT_EQ(c->move.target.x, 3.0f);
    EXPECT_FLOAT_EQ(c->move.target.z, 4.0f);
    // While approaching, the check leaves the creature alone.
    EXPECT_EQ(AL_CheckAnimalOffer(&c->task), 0);
    // Facing it: the creature takes it into its hands.
    for (int i = 0; i < 60 && c->current() == AL_BehaviorApproachAnimal; ++i) AL_BehaviorApproachAnimal(&c->task);
    ASSERT_EQ(c->current(), AL_BehaviorTakeInAnimal);
    EXPECT_NE(animal.entry()->linkState & 0x2, 0);
    EXPECT_EQ(AL_BehaviorTakeInAnimal(&c->task), kBehaviorContinue);  // step 0
    EXPECT_EQ(AL_BehaviorTakeInAnimal(&c->task), kBehaviorContinue);  // the motion runs
    EXPECT_EQ(c->data.attitude, 0);
    c->work.motion.flags = kMotionCtlEnded;
    EXPECT_EQ(AL_BehaviorTakeInAnimal(&c->task), kBehaviorContinue);
    EXPECT_EQ(c->data.attitude, 1);
    EXPECT_EQ(uint32_t(c->data.knowledge), 1u << 4);
    // Pushed away: (3, 4) / 5 x 0.4 and 0.85 up; the links are gone.
    EXPECT_FLOAT_EQ(animal.move.velocity.x, 0.24f);
    EXPECT_FLOAT_EQ(animal.move.velocity.y, 0.85f);
    EXPECT_FLOAT_EQ(animal.move.velocity.z, 0.32f);
    EXPECT_EQ(ALW_EntryOf(&c->task)->partner, nullptr);
    EXPECT_EQ(animal.entry()->partner, nullptr);
    c->work.motion.flags = kMotionCtlHeld;
    EXPECT_EQ(AL_BehaviorTakeInAnimal(&c->task), kBehaviorDone);
    EXPECT_EQ(c->data.attitude, 1);
}

TEST_F(AnimalPartsTest, PulledAwayBeforeTheTakingMotionEndsNothingIsApplied) {
    AnimalOffered animal(kAlwAnimal, kAnimalShapeCarried, 9);
    AL_HoldObject(&c->task, &animal.task);
    c->data.attitude = 3;
    c->data.axisB = 0.0f;
    AL_SetBehavior(&c->task, AL_BehaviorTakeInAnimal, -1);
    EXPECT_EQ(AL_BehaviorTakeInAnimal(&c->task), kBehaviorContinue);
    ALW_ClearLink(&c->task);  // the player takes it back
    c->work.motion.flags = kMotionCtlEnded;
    EXPECT_EQ(AL_BehaviorTakeInAnimal(&c->task), kBehaviorDone);
    EXPECT_EQ(c->data.attitude, 3);
    EXPECT_EQ(c->data.knowledge, 0);
    EXPECT_FLOAT_EQ(c->data.axisB, 0.0f);
    for (uint8_t p : c->data.statProgress) EXPECT_EQ(p, 0);
}

TEST_F(AnimalPartsTest, HeadgearIsWornOnlyWithBitSixteenAndNothingOnTheHead) {
    struct Row {
        uint32_t bits;
        uint8_t headgear;
        bool wears;
    };
    const Row rows[] = {{1u << 16, 0, true}, {0, 0, false}, {1u << 15, 0, false}, {1u << 16, 5, false}};
    for (const Row& r : rows) {
        SCOPED_TRACE(testing::Message() << "bits " << r.bits << " headgear " << int(r.headgear));
        AnimalOffered hat(kAlwHat, kItemShapeHeadgear, 20);
        Touch(hat);
        c->data.knowledge = int32_t(r.bits);
        c->data.headgear = r.headgear;
        AL_InitBehavior(&c->task);
        ASSERT_EQ(AL_CheckHeadgearOffer(&c->task), 1);
        ASSERT_EQ(c->current(), AL_BehaviorApproachHeadgear);
        // Facing it already (the target is straight ahead).
        c->work.object.ang.y = 0;
        c->move.target = {0.0f, 0.0f, 10.0f};
        c->work.object.pos = {0.0f, 0.0f, 0.0f};
        for (int i = 0; i < 40 && c->current() == AL_BehaviorApproachHeadgear; ++i)
            AL_BehaviorApproachHeadgear(&c->task);
        ASSERT_EQ(c->current(), AL_BehaviorLookAtHeadgear);
        const PomuBehavior& q = c->queue();
        const PomuBehaviorFn queued = q.slots[(q.index + 1) % kBehaviorSlots];
        EXPECT_EQ(queued, r.wears ? AL_BehaviorWearHeadgear : AL_BehaviorThrowHeadgear);
        Untouch();
        ALW_ClearLink(&c->task);
        ALW_Unregister(&hat.task);
    }
}

TEST_F(AnimalPartsTest, AWornEggShellKeepsItsKindAndLeavesTheSave) {
    GardenItemEntry* entry = AL_GetFreeItemEntry(kAlwHat);
    ASSERT_NE(entry, nullptr);
    const VxVector at = {0.0f, 5.0f, 0.0f};
    Task* hat = ALO_CreateObakeHead(37, &at, 0, nullptr, entry);  // colour code 21's shell
    ASSERT_NE(hat, nullptr);
    entry->garden = 1;
    EXPECT_EQ(entry->kind, 37);
    AL_HoldObject(&c->task, hat);
    c->data.knowledge = int32_t(1u << 16);
    AL_SetBehavior(&c->task, AL_BehaviorWearHeadgear, -1);
    EXPECT_EQ(AL_BehaviorWearHeadgear(&c->task), kBehaviorContinue);
    EXPECT_EQ(AL_BehaviorWearHeadgear(&c->task), kBehaviorContinue);  // the motion runs
    EXPECT_EQ(c->data.headgear, 0);
    c->work.motion.flags = kMotionCtlHeld;
    EXPECT_EQ(AL_BehaviorWearHeadgear(&c->task), kBehaviorContinue);
    EXPECT_EQ(c->data.headgear, 37);
    EXPECT_EQ(entry->kind, -1);
    EXPECT_EQ(ALW_Count(kAlwHat), 0);
    c->work.motion.flags = kMotionCtlHeld;
    EXPECT_EQ(AL_BehaviorWearHeadgear(&c->task), kBehaviorDone);
}

TEST_F(AnimalPartsTest, AThrownHatFliesBehindAndToTheSide) {
    AnimalOffered hat(kAlwHat, kItemShapeHeadgear, 3);
    AL_HoldObject(&c->task, &hat.task);
    c->work.object.ang.y = 0x4000;
    AL_SetBehavior(&c->task, AL_BehaviorThrowHeadgear, -1);
    EXPECT_EQ(AL_BehaviorThrowHeadgear(&c->task), kBehaviorContinue);
    EXPECT_EQ(AL_BehaviorThrowHeadgear(&c->task), kBehaviorContinue);
    c->work.motion.flags = kMotionCtlEnded;
    EXPECT_EQ(AL_BehaviorThrowHeadgear(&c->task), kBehaviorDone);
    // yaw 16,384 + 29,127 = 45,511: 0.3 sin and 0.3 cos of 250.0 degrees.
    const double a = 45511.0 * 2.0 * 3.14159265358979 / 65536.0;
    EXPECT_NEAR(hat.move.velocity.x, 0.3 * std::sin(a), 1e-3);
    EXPECT_FLOAT_EQ(hat.move.velocity.y, 0.7f);
    EXPECT_NEAR(hat.move.velocity.z, 0.3 * std::cos(a), 1e-3);
    EXPECT_EQ(hat.entry()->partner, nullptr);
}

}  // namespace
