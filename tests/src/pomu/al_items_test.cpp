// The garden items: what a new or restored item holds, the fruit's bites
// splitting its stat deltas by quarters, the last bite's extra effects, the
// gift of a whole fruit from the player's hands, a fruit taken back by the
// player, kinds outside their tables, and a drive taken in.
#include "src/pomu/al_items.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <memory>

#include "src/kernel/task.h"
#include "src/land/c_colli.h"
#include "src/player/move_work.h"
#include "src/player/player.h"
#include "src/pomu/al_garden_save.h"
#include "src/pomu/al_shape.h"
#include "src/pomu/al_util.h"
#include "src/pomu/al_world.h"
#include "src/pomu/pomu_mode.h"
#include "tests/support/object_kernel_hooks.h"
#include "tests/support/pomu_behavior_scene.h"

namespace {

class GardenItemsTest : public ::testing::Test {
protected:
    void SetUp() override {
        hooks_.Install();
        AL_GardenSelector = 0;
        std::memset(AL_GardenBuffer(0), 0, kGardenSaveSize);
        for (int32_t category : {kAlwFruit, kAlwSeed, kAlwHat, kAlwAnimal}) AL_ClearItemList(category);
        ALW_ClearAll();
        AL_CurrentArea = AL_NextArea = kAreaNeutralGarden;
        AL_CarriedItemTask = nullptr;
        player_ = ObjectWork{};
        PlayerObjectWorks[0] = &player_;
        eater_ = pomutest::MakeCreature();
        ASSERT_EQ(ALW_Register(kAlwPomu, &eater_->task, 0, nullptr), 1);
    }
    void TearDown() override {
        FreeAllTasks();
        SweepDeferredFree(1);
        ALW_ClearAll();
        PlayerObjectWorks[0] = nullptr;
        hooks_.Restore();
        AL_CurrentArea = AL_NextArea = kAreaNone;
    }
    // A fruit's save entry of the kind with `bites` left (kind -1: a new entry).
    GardenItemEntry* Entry(int16_t kind, int16_t bites) {
        GardenItemEntry* e = AL_GetFreeItemEntry(kAlwFruit);
        if (e == nullptr) return nullptr;
        e->kind = kind;
        e->garden = 1;
        e->fruitState = bites;
        return e;
    }
    // Runs the item's exec until it reaches the state (at most `frames`).
    static bool RunTo(Task* t, uint8_t state, int frames = 40) {
        for (int i = 0; i < frames && t->objectWork->action != state; ++i) t->exec(t);
        return t->objectWork->action == state;
    }
    // A fruit in the creature's hands (state 4).
    Task* HeldFruit(int32_t kind, GardenItemEntry* entry) {
        const VxVector at = {0.0f, 10.0f, 0.0f};
        Task* fruit = ALO_CreateFruit(kind, &at, 0, nullptr, entry);
        if (fruit == nullptr) return nullptr;
        AL_HoldObject(&eater_->task, fruit);
        return RunTo(fruit, 4) ? fruit : nullptr;
    }
    // One frame of chewing: the eater sends the chewing word, the fruit steps.
    // False once the fruit is gone.
    bool Chew(Task* fruit) {
        ALW_SendMessage(&eater_->task, 2);
        fruit->exec(fruit);
        return ALW_Count(kAlwFruit) == 1;
    }
    ObjectWork player_{};
    std::unique_ptr<pomutest::Creature> eater_;
    sampletest::ObjectKernelHooks hooks_;
};

TEST_F(GardenItemsTest, ANewOrRestoredItemHoldsItsKindBitesRegistryAndShapes) {
    const VxVector at = {1.0f, 2.0f, 3.0f};
    struct Row {
        const char* what;
        int32_t category, registryKind;
        uint8_t shapeKind;
        float holdSize, holdOffset, sphere;
        uint8_t firstState;
    };
    GardenItemEntry* fresh = Entry(-1, 0);
    ASSERT_NE(fresh, nullptr);
    Task* fromNew = ALO_CreateFruit(7, &at, 0, nullptr, fresh);
    GardenItemEntry* bitten = Entry(7, 2);
    ASSERT_NE(bitten, nullptr);
    Task* fromSaved = ALO_CreateFruit(7, &at, 0, nullptr, bitten);
    GardenItemEntry* driveEntry = AL_GetFreeItemEntry(kAlwAnimal);
    ASSERT_NE(driveEntry, nullptr);
    Task* plain = ALO_CreateFruit(7, &at, 0x1234, nullptr, nullptr);
    Task* seed = ALO_CreateSeed(3, &at, nullptr, nullptr);
    Task* hat = ALO_CreateObakeHead(4, &at, 0, nullptr, nullptr);
    Task* drive = ALO_CreateDrive(2, &at, nullptr, driveEntry);
    ASSERT_TRUE(plain && fromNew && fromSaved && seed && hat && drive);
    // Bites: 4 without an entry, 4 written into a new entry, the saved 2.
    EXPECT_EQ(AL_FruitBitesLeft(plain), 4);
    EXPECT_EQ(AL_FruitBitesLeft(fromNew), 4);
    EXPECT_EQ(fresh->fruitState, 4);
    EXPECT_EQ(fresh->kind, 7);
    EXPECT_EQ(AL_FruitBitesLeft(fromSaved), 2);
    EXPECT_EQ(AL_FruitBitesLeft(seed), 0);
    EXPECT_EQ(driveEntry->kind, 23);  // drive kind + 21
    EXPECT_EQ(plain->objectWork->ang.y, 0x1234);
    const struct {
        Task* task;
        Row row;
    } rows[] = {
        {plain, {"fruit", kAlwFruit, 7, 131, 2.0f, 1.0f, 2.0f, 0}},
        {seed, {"seed", kAlwSeed, 0, 133, 0.35f, 0.2f, 0.8f, 0}},
        {hat, {"headgear", kAlwHat, 0, 147, 1.4f, 0.0f, 2.0f, 0}},
        {drive, {"drive", kAlwAnimal, 1, 135, 1.3f, -0.3f, 2.0f, 1}},
    };
    for (const auto& r : rows) {
        SCOPED_TRACE(r.row.what);
        ALW_Entry* e = ALW_EntryOf(r.task);
        ASSERT_NE(e, nullptr);
        EXPECT_EQ(e->category, r.row.category);
        EXPECT_EQ(e->kind, r.row.registryKind);
        EXPECT_FLOAT_EQ(ALW_HoldOffsets(e)[0], r.row.holdSize);
        EXPECT_FLOAT_EQ(ALW_HoldOffsets(e)[1], r.row.holdOffset);
        EXPECT_EQ(r.task->objectWork->action, r.row.firstState);
        EXPECT_EQ(r.task->objectWork->flags & kAlHoldable, kAlHoldable);
        const CollisionRecord* c = r.task->objectWork->collision;
        ASSERT_NE(c, nullptr);
        ASSERT_EQ(c->shapeCount, 3);
        EXPECT_EQ(c->collisionClass, 5);
        EXPECT_EQ(c->shapes[2].kind, r.row.shapeKind);
        EXPECT_FLOAT_EQ(c->shapes[1].a, r.row.sphere);
        // Shape 2 (what a creature near the player senses) is off unless carried.
        EXPECT_NE(c->shapes[2].flags & kShapeDisabled, 0u);
    }
    EXPECT_FLOAT_EQ(drive->objectWork->scale.x, 1.1f);
    EXPECT_FLOAT_EQ(GetMoveWork(drive)->wallRadius, 4.0f);
    EXPECT_FLOAT_EQ(GetMoveWork(drive)->gravity, -0.03f);
    EXPECT_FLOAT_EQ(GetMoveWork(plain)->floorBounce, 0.65f);
}

TEST_F(GardenItemsTest, EachBiteAddsAQuarterOfTheDeltaAndTheLastBiteTheRemainder) {
    struct Row {
        int32_t kind;
        uint8_t start;        // stat 4's progress before
        uint8_t after[4];     // after each bite
        uint8_t child;        // the eater is a child
        float evolutionGain;  // over the four bites
        uint8_t others[8];    // the other stats' progress at the end (from 0)
    };
    // Kind 2: +40 = 10 x 4; kind 1: +99 = 24, 24, 24, 24 + 3; kind 19: -50 =
    // -12 three times, then -12 - 2.
    const Row rows[] = {
        {2, 0, {10, 20, 30, 40}, 1, 4 * 0.005f, {}},
        {1, 0, {24, 48, 72, 99}, 0, 4 * 0.0012f, {}},
        {19, 60, {48, 36, 24, 10}, 1, 4 * 0.005f, {30, 10, 30, 20, 0, 0, 0, 0}},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.kind);
        PomuData& d = eater_->data;
        std::memset(d.statProgress, 0, sizeof d.statProgress);
        d.statProgress[4] = row.start;
        d.kind = uint8_t(row.child ? kPomuKindChild : kPomuKindAdultFirst);
        d.evolution = 0.0f;
        d.life = 100;
        d.lowestLife = 99;
        Task* fruit = HeldFruit(row.kind, nullptr);
        ASSERT_NE(fruit, nullptr);
        for (int bite = 0; bite < 4; ++bite) {
            // A bite once the chew counter was already above 180: the 182nd frame.
            for (int f = 1; f < 182; ++f) ASSERT_TRUE(Chew(fruit)) << f;
            ASSERT_EQ(d.statProgress[4], bite == 0 ? row.start : row.after[bite - 1]);
            const bool alive = Chew(fruit);
            EXPECT_EQ(alive, bite < 3);
            EXPECT_EQ(d.statProgress[4], row.after[bite]);
            if (alive) {
                EXPECT_EQ(AL_FruitBitesLeft(fruit), 3 - bite);
                EXPECT_FLOAT_EQ(fruit->objectWork->collision->shapes[1].a, 0.5f * float(3 - bite));
                EXPECT_FLOAT_EQ(ALW_HoldOffsets(ALW_EntryOf(fruit))[0], 0.5f * float(3 - bite));
            }
        }
        EXPECT_NEAR(d.evolution, row.evolutionGain, 1e-6f);
        // A child gains 5 life a bite and its lowest life 3, never above the life.
        EXPECT_EQ(d.life, row.child ? 120 : 100);
        // Child: lowest 99 -> 100 (capped), 103, 106, 109 while the life goes
        // 105, 110, 115, 120; an adult's lowest life only gains 3 a bite.
        EXPECT_EQ(d.lowestLife, row.child ? 109 : 99 + 12);
        for (int s = 0; s < 8; ++s) {
            if (s == 4) continue;
            EXPECT_EQ(d.statProgress[s], row.others[s]) << s;
        }
        EXPECT_EQ(ALW_TakeMessage(&eater_->task), 4);  // finished
    }
}

TEST_F(GardenItemsTest, TheLastBiteOfSomeKindsHasAnExtraEffectAndEmptiesTheEntry) {
    struct Row {
        int32_t kind;
        float alignment;
        uint16_t drive11;
    };
    const Row rows[] = {{5, 0.15f, 0}, {6, -0.15f, 0}, {10, 0.0f, 10000}, {2, 0.0f, 0}};
    for (const Row& row : rows) {
        SCOPED_TRACE(row.kind);
        eater_->data.alignment = 0.0f;
        eater_->drive(314) = 0;  // drive word 11
        GardenItemEntry* e = Entry(int16_t(row.kind), 1);
        ASSERT_NE(e, nullptr);
        Task* fruit = HeldFruit(row.kind, e);
        ASSERT_NE(fruit, nullptr);
        ASSERT_EQ(AL_FruitBitesLeft(fruit), 1);
        int frames = 0;
        while (Chew(fruit) && frames < 400) ++frames;
        EXPECT_EQ(frames, 181);
        EXPECT_NEAR(eater_->data.alignment, row.alignment, 1e-6f);
        EXPECT_EQ(eater_->drive(314), row.drive11);
        EXPECT_EQ(e->kind, -1);
        EXPECT_EQ(ALW_Count(kAlwFruit), 0);
        EXPECT_EQ(ALW_TakeMessage(&eater_->task), 4);
    }
}

TEST_F(GardenItemsTest, AWholeFruitGivenFromTheHandsRaisesTheAttitudeABittenOneDoesNot) {
    struct Row {
        int16_t bites;
        int16_t attitude;
    };
    for (const Row& row : {Row{4, 1}, Row{3, 0}}) {
        SCOPED_TRACE(row.bites);
        eater_->data.attitude = 0;
        const VxVector at = {0.0f, 10.0f, 0.0f};
        Task* fruit = ALO_CreateFruit(0, &at, 0, nullptr, Entry(0, row.bites));
        ASSERT_NE(fruit, nullptr);
        fruit->objectWork->flags |= kAlCarried;
        ASSERT_TRUE(RunTo(fruit, 3));
        // Carried: only shape 2 is on.
        const CollisionShape* s = fruit->objectWork->collision->shapes;
        EXPECT_EQ(s[2].flags & kShapeDisabled, 0u);
        EXPECT_NE(s[0].flags & kShapeDisabled, 0u);
        // The creature takes it, then the player lets go.
        AL_HoldObject(&eater_->task, fruit);
        fruit->exec(fruit);
        EXPECT_EQ(fruit->objectWork->action, 3);
        fruit->objectWork->flags &= uint16_t(~kAlCarried);
        fruit->exec(fruit);
        EXPECT_EQ(fruit->objectWork->action, 4);
        EXPECT_EQ(eater_->data.attitude, row.attitude);
        FreeTask(fruit);
    }
}

TEST_F(GardenItemsTest, AnEatenCarriedInItemIsForgottenAsTheCarriedTask) {
    // The item re-made in the player's hands, then eaten up: dropping the
    // carried item later must not reach the ended task.
    GardenItemEntry* e = Entry(4, 1);
    ASSERT_NE(e, nullptr);
    Task* fruit = HeldFruit(4, e);
    ASSERT_NE(fruit, nullptr);
    AL_CarriedItemTask = fruit;
    while (Chew(fruit)) {}
    EXPECT_EQ(AL_CarriedItemTask, nullptr);
    AL_DropCarriedItem();
    EXPECT_EQ(ALW_Count(kAlwFruit), 0);
}

TEST_F(GardenItemsTest, AFruitTakenBackByThePlayerTellsTheHolderAndIsCarriedAgain) {
    Task* fruit = HeldFruit(3, nullptr);
    ASSERT_NE(fruit, nullptr);
    fruit->objectWork->flags |= kAlCarried;
    fruit->exec(fruit);
    EXPECT_EQ(fruit->objectWork->action, 3);
    EXPECT_EQ(ALW_TakeMessage(&eater_->task), 6);
    EXPECT_EQ(ALW_GetPartner(fruit), nullptr);
    EXPECT_EQ(ALW_EntryOf(fruit)->linkState, 0);
    // Let go with nobody holding it: free again.
    fruit->objectWork->flags &= uint16_t(~kAlCarried);
    fruit->exec(fruit);
    EXPECT_EQ(fruit->objectWork->action, 2);
}

TEST_F(GardenItemsTest, AKindOutsideTheFruitTableGivesNoStatChange) {
    PomuData& d = eater_->data;
    d.life = 100;
    d.lowestLife = 50;
    for (int32_t kind : {-1, 24, 300}) {
        SCOPED_TRACE(kind);
        std::memset(d.statProgress, 7, sizeof d.statProgress);
        AL_FruitBite(&eater_->task, kind, 1);
        for (uint8_t p : d.statProgress) EXPECT_EQ(p, 7);
        EXPECT_EQ(d.life, 100);
        EXPECT_EQ(d.lowestLife, 50);
    }
    // A saved bite count outside 1 to 4 makes a whole fruit.
    for (int16_t bites : {int16_t(-3), int16_t(9)}) {
        const VxVector at = {0.0f, 0.0f, 0.0f};
        Task* fruit = ALO_CreateFruit(2, &at, 0, nullptr, Entry(2, bites));
        ASSERT_NE(fruit, nullptr);
        EXPECT_EQ(AL_FruitBitesLeft(fruit), 4) << bites;
    }
}

TEST_F(GardenItemsTest, ADriveHeldThenLetGoIsTakenInAndShrinksAway) {
    GardenItemEntry* e = AL_GetFreeItemEntry(kAlwAnimal);
    ASSERT_NE(e, nullptr);
    e->kind = 22;
    e->garden = 1;
    const VxVector at = {0.0f, 5.0f, 0.0f};
    Task* drive = ALO_CreateDrive(1, &at, nullptr, e);
    ASSERT_NE(drive, nullptr);
    // It hovers from creation, spinning 640 a frame.
    const int32_t yaw = drive->objectWork->ang.y;
    drive->exec(drive);
    EXPECT_EQ(drive->objectWork->action, 1);
    EXPECT_EQ(drive->objectWork->ang.y, yaw + 640);
    // Carried, then let go into a creature's hands: held.
    drive->objectWork->flags |= kAlCarried;
    drive->exec(drive);
    EXPECT_EQ(drive->objectWork->action, 2);
    AL_HoldObject(&eater_->task, drive);
    drive->objectWork->flags &= uint16_t(~kAlCarried);
    drive->exec(drive);
    EXPECT_EQ(drive->objectWork->action, 3);
    drive->exec(drive);
    EXPECT_EQ(drive->objectWork->action, 3);
    EXPECT_EQ(e->kind, 22);
    // The hands let go: the entry is forgotten and the drive shrinks by 0.1 a
    // frame from 1.1 until it is below 0.
    ALW_ClearLink(&eater_->task);
    drive->exec(drive);
    EXPECT_EQ(drive->objectWork->action, 4);
    EXPECT_EQ(e->kind, -1);
    EXPECT_EQ(ALW_EntryOf(drive)->data, nullptr);
    for (int i = 0; i < 5; ++i) drive->exec(drive);
    EXPECT_NEAR(drive->objectWork->scale.x, 0.6f, 1e-5f);
    for (int i = 0; i < 4; ++i) drive->exec(drive);
    EXPECT_EQ(ALW_Count(kAlwAnimal), 1);
    for (int i = 0; i < 3; ++i)
        if (ALW_Count(kAlwAnimal) == 1) drive->exec(drive);
    EXPECT_EQ(ALW_Count(kAlwAnimal), 0);
}

}  // namespace
