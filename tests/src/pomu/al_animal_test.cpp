// Small animals: what a new animal holds (registry, save entry, shapes, the
// motion rows and kind 17 resting with its walking motion), the drop from the
// player's hands keeping 0.4 of the horizontal and 0.5 of the upward speed,
// and the hand-over to a creature that makes the animal used.
#include "src/pomu/al_animal.h"

#include <gtest/gtest.h>

#include <cstring>
#include <memory>

#include "platform/crt.h"
#include "src/kernel/task.h"
#include "src/land/c_colli.h"
#include "src/player/move_work.h"
#include "src/player/player.h"
#include "src/player/player_physics.h"
#include "src/pomu/al_garden_save.h"
#include "src/pomu/al_shape.h"
#include "src/pomu/al_util.h"
#include "src/pomu/al_world.h"
#include "src/pomu/pomu_mode.h"
#include "tests/support/low_object.h"
#include "tests/support/object_kernel_hooks.h"
#include "tests/support/pomu_behavior_scene.h"

namespace {

class AnimalTest : public ::testing::Test {
protected:
    void SetUp() override {
        hooks.Install();
        FreeAllTasks();
        ALW_ClearAll();
        crt::srand(3);
        AL_CurrentArea = AL_NextArea = kAreaNeutralGarden;
        AL_GardenSelector = 0;
        std::memset(AL_GardenBuffer(0), 0, kGardenSaveSize);
        for (int32_t category : {kAlwFruit, kAlwSeed, kAlwHat, kAlwAnimal}) AL_ClearItemList(category);
        savedPlayer_ = PlayerObjectWorks[0];
        player_ = ObjectWork{};
        PlayerObjectWorks[0] = &player_;
        holder = pomutest::MakeCreature();
        ALW_Register(kAlwPomu, &holder->task, 0, nullptr);
    }
    void TearDown() override {
        for (auto& row : AL_AnimalMotionOverride)
            for (const void*& m : row) m = nullptr;
        FreeAllTasks();
        SweepDeferredFree(1);
        ALW_ClearAll();
        PlayerObjectWorks[0] = savedPlayer_;
        AL_CurrentArea = AL_NextArea = kAreaNone;
        hooks.Restore();
    }
    static void Step(Task* t, int frames = 1) {
        for (int i = 0; i < frames; ++i) t->exec(t);
    }
    sampletest::ObjectKernelHooks hooks;
    ObjectWork player_{};
    ObjectWork* savedPlayer_ = nullptr;
    std::unique_ptr<pomutest::Creature> holder;
};

TEST_F(AnimalTest, ANewAnimalHoldsItsKindEntryShapesAndMotionRows) {
    lowtest::LowVector<VxMotion> motions(21 * 4);  // the rows refer to them by 32-bit references
    for (int k = 0; k < 21; ++k)
        for (int m = 0; m < 4; ++m) AL_AnimalMotionOverride[k][m] = &motions[size_t(k * 4 + m)];
    struct Row {
        int32_t kind;
        int restMotion;  // the motion of row 0
    };
    const Row rows[] = {{0, 0}, {3, 0}, {16, 0}, {17, 1}, {20, 0}};
    for (const Row& r : rows) {
        SCOPED_TRACE(r.kind);
        GardenItemEntry* entry = AL_GetFreeItemEntry(kAlwAnimal);
        ASSERT_NE(entry, nullptr);
        const VxVector at = {1.0f, 2.0f, 3.0f}, v = {0.1f, 0.2f, 0.3f};
        Task* t = AL_CreateMinimal(r.kind, &at, 0x1200, &v, entry);
        ASSERT_NE(t, nullptr);
        AL_AnimalWork* w = AL_AnimalWorkOf(t);
        ASSERT_NE(w, nullptr);
        EXPECT_STREQ(t->name, "AL_MinimalExecutor");
        EXPECT_EQ(entry->kind, r.kind);
        ALW_Entry* e = ALW_EntryOf(t);
        ASSERT_NE(e, nullptr);
        EXPECT_EQ(e->category, kAlwAnimal);
        EXPECT_EQ(e->kind, r.kind);
        EXPECT_EQ(e->data, entry);
        EXPECT_FLOAT_EQ(ALW_HoldOffsets(e)[0], 1.3f);
        EXPECT_FLOAT_EQ(ALW_HoldOffsets(e)[1], -0.5f);
        EXPECT_EQ(w->object.character, r.kind);
        EXPECT_EQ(w->object.ang.y, 0x1200);
        EXPECT_EQ(w->timeout, 200);
        EXPECT_FLOAT_EQ(GetMoveWork(t)->velocity.z, 0.3f);
        EXPECT_FLOAT_EQ(GetMoveWork(t)->gravity, -0.05f);
        EXPECT_EQ(w->object.flags & kAlHoldable, kAlHoldable);
        const CollisionRecord* c = w->object.collision;
        ASSERT_NE(c, nullptr);
        ASSERT_EQ(c->shapeCount, 3);
        EXPECT_EQ(c->collisionClass, 5);
        EXPECT_EQ(c->shapes[2].kind, 135);
        EXPECT_FLOAT_EQ(c->shapes[0].a, 15.0f);
        EXPECT_FLOAT_EQ(c->shapes[2].a, 4.2f);
        const float ends[4] = {3.0f, 15.0f, 14.0f, 16.0f}, speeds[4] = {0.07f, 0.4f, 0.25f, 0.4f};
        for (int row = 0; row < 4; ++row) {
            EXPECT_FLOAT_EQ(w->motions[row].end, ends[row]);
            EXPECT_FLOAT_EQ(w->motions[row].speed, speeds[row]);
        }
        EXPECT_EQ(w->motions[0].motion.get(), &motions[size_t(r.kind * 4 + r.restMotion)]);
        EXPECT_EQ(w->motions[1].motion.get(), &motions[size_t(r.kind * 4 + 1)]);
        EXPECT_EQ(w->motions[2].motion.get(), &motions[size_t(r.kind * 4 + 2)]);
        FreeTask(t);
    }
    // A kind outside 0-20 (from a save) makes no animal.
    EXPECT_EQ(AL_CreateMinimal(21, nullptr, 0, nullptr, nullptr), nullptr);
    EXPECT_EQ(AL_CreateMinimal(-1, nullptr, 0, nullptr, nullptr), nullptr);
}

TEST_F(AnimalTest, DroppedByThePlayerItKeepsFortyPercentAcrossAndHalfUp) {
    const VxVector at = {0.0f, 5.0f, 0.0f};
    Task* t = AL_CreateMinimal(5, &at, 0, nullptr, nullptr);
    ASSERT_NE(t, nullptr);
    AL_AnimalWork* w = AL_AnimalWorkOf(t);
    w->object.flags |= kAlCarried;
    Step(t);
    EXPECT_EQ(w->object.action, kAnimalCarried);
    Step(t);
    const CollisionRecord* c = w->object.collision;
    EXPECT_NE(c->shapes[0].flags & kShapeDisabled, 0u);
    EXPECT_NE(c->shapes[1].flags & kShapeDisabled, 0u);
    EXPECT_EQ(c->shapes[2].flags & kShapeDisabled, 0u);  // sensed by creatures while carried
    MoveWork* m = GetMoveWork(t);
    m->velocity = {1.0f, 2.0f, -3.0f};
    m->acceleration = {0.5f, 0.5f, 0.5f};
    w->object.flags &= uint16_t(~kAlCarried);
    Step(t);
    EXPECT_EQ(w->object.action, kAnimalRoam);
    EXPECT_EQ(w->object.nextAction, kAnimalStart);
    EXPECT_FLOAT_EQ(m->velocity.x, 0.4f);
    EXPECT_FLOAT_EQ(m->velocity.y, 1.0f);
    EXPECT_FLOAT_EQ(m->velocity.z, -1.2f);
    EXPECT_FLOAT_EQ(m->acceleration.x, 0.0f);
    EXPECT_FLOAT_EQ(m->acceleration.y, 0.0f);
}

// The player lifts what carries the liftable contact kind: an animal keeps it
// while it roams and after it was carried and dropped.
TEST_F(AnimalTest, ARoamingOrDroppedAnimalStaysLiftableByThePlayer) {
    const VxVector at = {0.0f, 5.0f, 0.0f};
    Task* t = AL_CreateMinimal(5, &at, 0, nullptr, nullptr);
    ASSERT_NE(t, nullptr);
    AL_AnimalWork* w = AL_AnimalWorkOf(t);
    PlayerWork hero{};
    hero.characterId = 0;
    Step(t, 5);
    EXPECT_EQ(w->object.action, kAnimalRoam);
    EXPECT_EQ(GetCarryObjectClass(&w->object, &hero, nullptr), 0x200);
    w->object.flags |= kAlCarried;
    Step(t, 3);
    EXPECT_EQ(w->object.action, kAnimalCarried);
    w->object.flags &= uint16_t(~kAlCarried);
    Step(t, 3);
    EXPECT_EQ(w->object.action, kAnimalRoam);
    EXPECT_EQ(GetCarryObjectClass(&w->object, &hero, nullptr), 0x200);
    // Lifted again: it enters the carried state afresh (its shapes swap).
    w->object.flags |= kAlCarried;
    Step(t, 2);
    EXPECT_EQ(w->object.action, kAnimalCarried);
    EXPECT_NE(w->object.collision->shapes[0].flags & kShapeDisabled, 0u);
    EXPECT_EQ(w->object.collision->shapes[2].flags & kShapeDisabled, 0u);
}

TEST_F(AnimalTest, ACreatureThatLetsGoMakesItUsedAndOutOfTheSave) {
    GardenItemEntry* entry = AL_GetFreeItemEntry(kAlwAnimal);
    ASSERT_NE(entry, nullptr);
    const VxVector at = {0.0f, 5.0f, 0.0f};
    Task* t = AL_CreateMinimal(8, &at, 0, nullptr, entry);
    ASSERT_NE(t, nullptr);
    entry->garden = 1;
    AL_AnimalWork* w = AL_AnimalWorkOf(t);
    w->object.flags |= kAlCarried;
    Step(t, 2);
    // Handed over: the creature holds it as the player lets go.
    AL_HoldObject(&holder->task, t);
    w->object.flags &= uint16_t(~kAlCarried);
    Step(t);
    EXPECT_EQ(w->object.action, kAnimalHeld);
    holder->work.object.ang.y = 3000;
    Step(t);
    const CollisionRecord* c = w->object.collision;
    for (int s = 0; s < 3; ++s) EXPECT_NE(c->shapes[s].flags & kShapeDisabled, 0u) << s;
    EXPECT_EQ(w->used, 0);
    EXPECT_EQ(entry->kind, 8);
    ALW_ClearLink(&holder->task);
    Step(t);
    EXPECT_EQ(w->used, 1);
    EXPECT_EQ(entry->kind, -1);
    EXPECT_EQ(ALW_EntryOf(t)->data, nullptr);
    EXPECT_EQ(w->object.flags & kAlHoldable, 0);
    EXPECT_EQ(w->object.action, kAnimalRoam);
    // Back to roaming: shape 0 stays off for a used animal, shape 1 comes back.
    Step(t);
    EXPECT_NE(c->shapes[0].flags & kShapeDisabled, 0u);
    EXPECT_EQ(c->shapes[1].flags & kShapeDisabled, 0u);
}

// The game generator written out: x = x * 214013 + 2531011, draw (x >> 16) &
// 0x7FFF over 32,768.
struct AnimalDraws {
    uint32_t x;
    float next() {
        x = x * 214013u + 2531011u;
        return float((x >> 16) & 0x7FFF) / 32768.0f;
    }
};

TEST_F(AnimalTest, IdleTurnAndWalkFollowTheirTimers) {
    const VxVector at = {0.0f, 5.0f, 0.0f};
    Task* t = AL_CreateMinimal(9, &at, 0, nullptr, nullptr);
    ASSERT_NE(t, nullptr);
    AL_AnimalWork* w = AL_AnimalWorkOf(t);
    for (uint32_t seed : {11u, 12u, 13u, 14u}) {
        SCOPED_TRACE(seed);
        w->object.action = kAnimalRoam;
        w->object.nextAction = kAnimalIdle;
        w->object.spare = 1;
        w->object.ang.y = 1000;
        w->voiceClock = 0;
        crt::srand(seed);
        AnimalDraws draws{seed};
        Step(t);  // the idle timer runs out
        const int32_t turnFrames = 15 + int32_t(draws.next() * 10.0f);
        const uint8_t turn = draws.next() < 0.5f ? kAnimalTurnLeft : kAnimalTurnRight;
        ASSERT_EQ(w->object.nextAction, turn);
        EXPECT_EQ(w->object.spare, turnFrames);
        Step(t, turnFrames);
        EXPECT_EQ(w->object.ang.y, 1000 + (turn == kAnimalTurnLeft ? 546 : -546) * turnFrames);
        EXPECT_EQ(w->object.nextAction, turn);
        Step(t);  // the turn's timer is out: walk
        EXPECT_EQ(w->object.nextAction, kAnimalWalk);
        EXPECT_EQ(w->object.spare, 120 + int32_t(draws.next() * 180.0f));
    }
    // Pushed while idle by more than 0.02: it settles again.
    w->object.nextAction = kAnimalIdle;
    w->object.spare = 50;
    Step(t);
    EXPECT_EQ(w->object.nextAction, kAnimalIdle);
    w->object.pos.x += 0.05f;
    Step(t);
    EXPECT_EQ(w->object.nextAction, kAnimalSettle);
}

TEST_F(AnimalTest, AWalkerInWaterAboveItHopsOut) {
    const VxVector at = {0.0f, 5.0f, 0.0f};
    Task* t = AL_CreateMinimal(1, &at, 0, nullptr, nullptr);
    ASSERT_NE(t, nullptr);
    AL_AnimalWork* w = AL_AnimalWorkOf(t);
    MoveWork* m = GetMoveWork(t);
    // The walk's timer has run out, so no ground step clears the touching-water
    // flag the land set.
    w->object.nextAction = kAnimalWalk;
    w->object.spare = 0;
    m->flags |= 0x4000;
    m->waterHeight = 5.5f;  // the surface half a unit above the animal: not under yet
    AL_MinimalRoam(t);
    EXPECT_EQ(w->object.nextAction, kAnimalHopUp);
    EXPECT_FLOAT_EQ(m->velocity.x, 0.0f);
    EXPECT_FLOAT_EQ(m->velocity.y, 1.0f);
    EXPECT_FLOAT_EQ(m->velocity.z, 0.0f);
    EXPECT_GE(w->object.spare, 30);
    EXPECT_LT(w->object.spare, 60);
}

TEST_F(AnimalTest, TheRestoreMakesRealAnimalsAndDrivesFromTheSavedList) {
    GardenItemEntry* list = AL_ItemList(AL_GetCurrentGarden(), kAlwAnimal);
    list[0] = GardenItemEntry{3, 1, 0, 0, 4.0f, 0.0f, 5.0f};
    list[1] = GardenItemEntry{22, 1, 0, 0, 6.0f, 0.0f, 7.0f};
    list[2] = GardenItemEntry{9, 2, 0, 0, 0.0f, 0.0f, 0.0f};  // another garden's
    AL_RestoreCategoryItems(kAlwAnimal);
    ASSERT_EQ(ALW_Count(kAlwAnimal), 2);
    int animals = 0;
    for (int i = 0; i < ALW_Capacity(kAlwAnimal); ++i) {
        ALW_Entry* e = ALW_EntryAt(kAlwAnimal, i);
        if (e == nullptr || e->task == nullptr) continue;
        if (AL_AnimalWorkOf(e->task) == nullptr) continue;
        ++animals;
        EXPECT_EQ(e->data, &list[0]);
        EXPECT_EQ(e->task->objectWork->character, 3);
        EXPECT_FLOAT_EQ(e->task->objectWork->pos.z, 5.0f);
    }
    EXPECT_EQ(animals, 1);
    EXPECT_EQ(AL_CountAnimals(), 1);
}

}  // namespace
