// The egg: what a new egg of each kind holds, the untouched egg's timeline to
// its hatching, the shake count while carried, the short wobble timer after
// the last shake with its personality nudges, the drop from the carry, the
// kindergarten that never changes an egg, the frames before an egg's
// collision is registered, the shell hat and its save entry, and the born
// behaviours.
#include "src/pomu/al_egg.h"

#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "platform/crt.h"
#include "src/kernel/task.h"
#include "src/land/c_colli.h"
#include "src/player/move_work.h"
#include "src/player/player.h"
#include "src/pomu/al_creature.h"
#include "src/pomu/al_garden_save.h"
#include "src/pomu/al_genes.h"
#include "src/pomu/al_items.h"
#include "src/pomu/al_util.h"
#include "src/pomu/al_world.h"
#include "src/pomu/pomu_mode.h"
#include "src/pomu/pomu_work.h"
#include "tests/support/object_kernel_hooks.h"
#include "tests/support/pomu_behavior_scene.h"

namespace {

// The wobble motion is 16 frames long and steps 0.16 a frame: in single
// precision the sums pass 16 on the 101st, 201st and 301st step (worked out
// with float sums apart from the game), so two wobbles take 201 frames and
// three 301. The hatching motion passes 15.0 on its 94th step.
constexpr int kTwoWobbleFrames = 201;
constexpr int kThreeWobbleFrames = 301;
constexpr int kHatchMotionFrames = 94;

class EggTest : public ::testing::Test {
protected:
    void SetUp() override {
        hooks_.Install();
        AL_GardenSelector = 0;
        std::memset(AL_GardenBuffer(0), 0, kGardenSaveSize);
        for (int32_t category : {kAlwFruit, kAlwSeed, kAlwHat, kAlwAnimal}) AL_ClearItemList(category);
        ALW_ClearAll();
        AL_CurrentArea = AL_NextArea = kAreaNeutralGarden;
        player_ = ObjectWork{};
        PlayerObjectWorks[0] = &player_;
        AL_ResetLifeCounts();
        crt::srand(7);
    }
    void TearDown() override {
        FreeAllTasks();
        SweepDeferredFree(1);
        ALW_ClearAll();
        PlayerObjectWorks[0] = nullptr;
        hooks_.Restore();
        AL_CurrentArea = AL_NextArea = kAreaNone;
    }
    static Task* NewEgg(int32_t kind, PomuData* data = nullptr, int32_t copy = 0) {
        const VxVector at = {5.0f, 0.0f, -3.0f};
        return AL_CreateEgg(nullptr, data, copy, &at, kind);
    }
    static uint8_t State(Task* egg) { return egg->objectWork->action; }
    // Steps the egg until it is in the state; the steps taken, or -1.
    static int RunTo(Task* egg, uint8_t state, int limit) {
        for (int i = 1; i <= limit; ++i) {
            egg->exec(egg);
            if (State(egg) == state) return i;
        }
        return -1;
    }
    static std::vector<Task*> Creatures() {
        std::vector<Task*> found;
        for (Task* head : TaskLevelHeads) {
            if (head == nullptr) continue;
            Task* t = head;
            do {
                if (t->exec == POMU) found.push_back(t);
                t = t->next;
            } while (t != nullptr && t != head);
        }
        return found;
    }
    static void Carry(Task* egg, bool on) {
        if (on) egg->objectWork->flags |= kAlCarried;
        else egg->objectWork->flags &= uint16_t(~kAlCarried);
    }
    ObjectWork player_{};
    sampletest::ObjectKernelHooks hooks_;
};

TEST_F(EggTest, ANewEggOfEachKindHoldsItsScalesDelayAndTimers) {
    struct Case {
        int32_t kind;
        float appear, squash;
        int32_t delay;
    } cases[] = {
        {kEggFromSave, 1.0f, 1.0f, 0},
        {kEggLaid, 0.1f, 0.2f, 0},
        {kEggReborn, 1.0f, 1.0f, 900 + 900 + 35},
        {kEggDelivered, 1.0f, 1.0f, 60},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.kind);
        Task* egg = NewEgg(c.kind);
        ASSERT_NE(egg, nullptr);
        const AL_EggRecord* rec = AL_EggRecordOf(egg);
        ASSERT_NE(rec, nullptr);
        EXPECT_EQ(rec->eggKind, c.kind);
        EXPECT_EQ(rec->shakesLeft, 8);
        EXPECT_EQ(rec->appearScale, c.appear);
        EXPECT_EQ(rec->squash, c.squash);
        EXPECT_EQ(rec->registerDelay, c.delay);
        // (100 + r) x 60 frames with r a whole number 0 to 89.
        EXPECT_EQ(rec->hatchTimer % 60, 0);
        EXPECT_GE(rec->hatchTimer, 6000);
        EXPECT_LE(rec->hatchTimer, 11340);
        const PomuWork* work = PomuWorkOf(egg);
        ASSERT_NE(work->data, nullptr);
        EXPECT_EQ(work->data->kind, kPomuKindEgg);
        EXPECT_EQ(work->data->genes.applied, 1);
        EXPECT_EQ(work->data->garden, kAreaNeutralGarden);
        for (uint8_t m : work->data->memory) EXPECT_EQ(m, 0xFF);
        EXPECT_EQ(work->dataOwnership, 1);
        EXPECT_NE(work->flags & kPomuFlagMove, 0u);
        // Collision class 5 with shape 2 off; the egg's movement settings.
        ASSERT_NE(egg->objectWork->collision, nullptr);
        EXPECT_EQ(egg->objectWork->collision->collisionClass, 5);
        EXPECT_EQ(egg->objectWork->collision->shapeCount, 3);
        EXPECT_NE(egg->objectWork->collision->shapes[2].flags & kShapeDisabled, 0u);
        const MoveWork* m = GetMoveWork(egg);
        ASSERT_NE(m, nullptr);
        EXPECT_EQ(m->gravity, -0.07f);
        EXPECT_EQ(m->floorBounce, 0.7f);
        EXPECT_EQ(m->groundFriction, 0.85f);
        EXPECT_EQ(ALW_EntryOf(egg)->task, egg);
    }
    EXPECT_EQ(ALW_Count(kAlwEgg), 4);
}

TEST_F(EggTest, TheRecordIsUsedInPlaceCopiedOrMadeFresh) {
    PomuData given{};
    AL_GeneCreateRandom(&given.genes);
    given.genes.applied = 1;  // already brought to life: kept as it is
    given.garden = 3;
    given.memory[0] = 4;
    Task* inPlace = NewEgg(kEggFromSave, &given, 0);
    Task* copied = NewEgg(kEggFromSave, &given, 2);
    ASSERT_TRUE(inPlace && copied);
    EXPECT_EQ(PomuWorkOf(inPlace)->data, &given);
    EXPECT_EQ(PomuWorkOf(inPlace)->dataOwnership, 0);
    EXPECT_EQ(ALW_EntryOf(inPlace)->data, &given);
    EXPECT_NE(PomuWorkOf(copied)->data, &given);
    EXPECT_EQ(PomuWorkOf(copied)->dataOwnership, 2);
    EXPECT_EQ(ALW_EntryOf(copied)->data, nullptr);
    // In a garden area the garden byte becomes the area's; the memory stays.
    EXPECT_EQ(given.garden, kAreaNeutralGarden);
    EXPECT_EQ(given.memory[0], 4);
    EXPECT_EQ(given.kind, kPomuKindEgg);
    // Given genes replace the record's.
    PomuGenes genes{};
    AL_GeneCreateRandom(&genes);
    genes.colourCode = 0;
    genes.applied = 0;
    PomuData other{};
    Task* withGenes = AL_CreateEgg(&genes, &other, 0, nullptr, kEggDelivered);
    ASSERT_NE(withGenes, nullptr);
    EXPECT_EQ(other.genes.applied, 1);  // brought to life from them
    EXPECT_EQ(0, std::memcmp(other.genes.personality, genes.personality, sizeof genes.personality));
    // The kindergarten's eggs do not integrate movement while resting.
    AL_CurrentArea = AL_NextArea = kAreaKindergarten;
    Task* kg = NewEgg(kEggFromSave);
    ASSERT_NE(kg, nullptr);
    EXPECT_EQ(PomuWorkOf(kg)->flags & kPomuFlagMove, 0u);
    FreeAllTasks();  // before the records on this stack go
}

TEST_F(EggTest, AnUntouchedEggHatchesAfterItsTimerAndTwoOrThreeWobbles) {
    bool seen[2] = {false, false};
    for (uint32_t seed : {1u, 2u, 3u, 4u, 5u, 6u}) {
        SCOPED_TRACE(seed);
        crt::srand(seed);
        FreeAllTasks();
        ALW_ClearAll();
        AL_ClearItemList(kAlwHat);
        AL_ResetLifeCounts();
        Task* egg = NewEgg(kEggFromSave);
        ASSERT_NE(egg, nullptr);
        const int32_t timer = AL_EggRecordOf(egg)->hatchTimer;
        PomuData* data = PomuWorkOf(egg)->data;
        const uint8_t colour = data->colourCode;
        // The timer counts down to -1 and the next frame finds it below 0.
        EXPECT_EQ(RunTo(egg, kEggAboutToHatch, 12000), timer + 2);
        EXPECT_TRUE(Creatures().empty());
        int wobbleFrames = 0;
        while (Creatures().empty() && wobbleFrames < 400) {
            egg->exec(egg);
            ++wobbleFrames;
        }
        ASSERT_TRUE(wobbleFrames == kTwoWobbleFrames || wobbleFrames == kThreeWobbleFrames) << wobbleFrames;
        seen[wobbleFrames == kThreeWobbleFrames ? 1 : 0] = true;
        EXPECT_TRUE(State(egg) == kEggHatchA || State(egg) == kEggHatchB);
        EXPECT_EQ(AL_GardenLifeCounts.hatched, 1);
        // The same record is the child now; the egg is out of the registry.
        ASSERT_EQ(Creatures().size(), 1u);
        EXPECT_EQ(PomuWorkOf(Creatures()[0])->data, data);
        EXPECT_EQ(data->kind, kPomuKindChild);
        EXPECT_EQ(data->birthMark, 0xFF);
        EXPECT_EQ(ALW_Count(kAlwEgg), 0);
        EXPECT_EQ(ALW_Count(kAlwPomu), 1);
        EXPECT_EQ(AL_CurrentBehavior(Creatures()[0]), State(egg) == kEggHatchA ? AL_BehaviorBornA : AL_BehaviorBornB);
        // The shell flies off as a hat of the colour + 16 into the first free entry.
        EXPECT_EQ(RunTo(egg, kEggEmptyShell, 200), kHatchMotionFrames);
        EXPECT_EQ(ALW_Count(kAlwHat), 1);
        EXPECT_EQ(AL_GetCurrentGarden()->hats[0].kind, colour + 16);
        EXPECT_EQ(AL_GetCurrentGarden()->hats[1].kind, -1);
        // An empty shell stays as it is.
        EXPECT_EQ(RunTo(egg, 0xFF, 500), -1);
        EXPECT_EQ(State(egg), kEggEmptyShell);
    }
    // Both counts of wobbles come up among the seeds (2 with a chance of 0.6).
    EXPECT_TRUE(seen[0] && seen[1]);
}

TEST_F(EggTest, WithEveryHatEntryUsedTheShellHatHasNoEntry) {
    GardenRecord* g = AL_GetCurrentGarden();
    for (GardenItemEntry& e : g->hats) e.kind = 3;
    Task* egg = NewEgg(kEggFromSave);
    ASSERT_NE(egg, nullptr);
    AL_EggRecordOf(egg)->hatchTimer = 0;
    ASSERT_NE(RunTo(egg, kEggEmptyShell, 1000), -1);
    EXPECT_EQ(ALW_Count(kAlwHat), 1);
    for (const GardenItemEntry& e : g->hats) EXPECT_EQ(e.kind, 3);
}

TEST_F(EggTest, EachStartAndStopOfAShakeCountsOnce) {
    struct Case {
        const char* what;
        std::vector<float> lengths;  // the acceleration's length, frame by frame
        int32_t left;
    } cases[] = {
        {"one start", {0.3f}, 7},
        {"start and stop", {0.3f, 0.05f}, 6},
        {"in between counts nothing", {0.15f, 0.15f, 0.3f, 0.15f, 0.3f}, 7},
        {"held shaking counts once", {0.3f, 0.3f, 0.3f}, 7},
        {"eight changes", {0.3f, 0.0f, 0.3f, 0.0f, 0.3f, 0.0f, 0.3f, 0.0f}, 0},
        {"never below 0", {0.3f, 0.0f, 0.3f, 0.0f, 0.3f, 0.0f, 0.3f, 0.0f, 0.3f, 0.0f}, 0},
        {"at the edges nothing", {0.2f, 0.1f, 0.2f}, 8},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Task* egg = NewEgg(kEggFromSave);
        ASSERT_NE(egg, nullptr);
        egg->exec(egg);
        Carry(egg, true);
        egg->exec(egg);
        ASSERT_EQ(State(egg), kEggCarried);
        MoveWork* m = GetMoveWork(egg);
        for (float l : c.lengths) {
            m->acceleration = {0.6f * l, 0.0f, 0.8f * l};
            egg->exec(egg);
        }
        EXPECT_EQ(AL_EggRecordOf(egg)->shakesLeft, c.left);
        FreeTask(egg);
    }
}

TEST_F(EggTest, AfterTheLastShakeTheShortWobbleTimerNudgesThePersonality) {
    struct Case {
        uint8_t before[4];  // genes 118 to 121
        uint8_t after[4];   // 118, 119 up (at most 4), 120, 121 down (at least 0)
    } cases[] = {
        {{2, 2, 2, 2}, {3, 3, 1, 1}},
        {{4, 0, 0, 4}, {4, 1, 0, 3}},
    };
    for (const Case& c : cases) {
        for (uint32_t seed : {3u, 11u, 40u}) {
            SCOPED_TRACE(seed);
            crt::srand(seed);
            Task* egg = NewEgg(kEggFromSave);
            ASSERT_NE(egg, nullptr);
            uint8_t* genes = reinterpret_cast<uint8_t*>(&PomuWorkOf(egg)->data->genes);
            std::memcpy(genes + 118, c.before, 4);
            AL_EggRecordOf(egg)->shakesLeft = 0;
            // 60 + 0 to 119 frames: the timer reaches 0, and the next frame goes on.
            const int frames = RunTo(egg, kEggAboutToHatch, 400);
            EXPECT_GE(frames, 61);
            EXPECT_LE(frames, 180);
            EXPECT_EQ(0, std::memcmp(genes + 118, c.after, 4));
            EXPECT_EQ(egg->objectWork->flags & kAlHoldable, 0);  // no longer held by the player
            FreeTask(egg);
        }
    }
    // One shake short: the egg stays at rest.
    Task* egg = NewEgg(kEggFromSave);
    ASSERT_NE(egg, nullptr);
    AL_EggRecordOf(egg)->shakesLeft = 1;
    EXPECT_EQ(RunTo(egg, kEggAboutToHatch, 2000), -1);
    EXPECT_EQ(State(egg), kEggRest);
}

TEST_F(EggTest, ADroppedEggKeepsSeventyPerCentOfItsHorizontalSpeed) {
    Task* egg = NewEgg(kEggFromSave);
    ASSERT_NE(egg, nullptr);
    egg->exec(egg);
    Carry(egg, true);
    egg->exec(egg);
    ASSERT_EQ(State(egg), kEggCarried);
    MoveWork* m = GetMoveWork(egg);
    m->velocity = {1.0f, 0.5f, -2.0f};
    m->acceleration = {0.05f, 0.0f, 0.0f};
    Carry(egg, false);
    egg->exec(egg);
    EXPECT_EQ(State(egg), kEggRolling);
    EXPECT_EQ(m->velocity.x, 0.7f);
    EXPECT_EQ(m->velocity.y, 0.5f);
    EXPECT_EQ(m->velocity.z, -1.4f);
    EXPECT_EQ(m->acceleration.x, 0.0f);
}

TEST_F(EggTest, InTheKindergartenAnEggNeverChangesState) {
    AL_CurrentArea = AL_NextArea = kAreaKindergarten;
    Task* egg = NewEgg(kEggFromSave);
    ASSERT_NE(egg, nullptr);
    AL_EggRecordOf(egg)->hatchTimer = 5;
    AL_EggRecordOf(egg)->shakesLeft = 0;
    Carry(egg, true);
    for (int i = 0; i < 1000; ++i) egg->exec(egg);
    EXPECT_EQ(State(egg), kEggRest);
    EXPECT_EQ(AL_EggRecordOf(egg)->hatchTimer, 5);
    EXPECT_TRUE(Creatures().empty());
}

TEST_F(EggTest, TheCollisionIsRegisteredOnceTheDelayIsOverAndTheEggIsBigEnough) {
    struct Case {
        int32_t kind;
        int first;  // the first frame the egg is registered
    } cases[] = {
        {kEggFromSave, 1},
        {kEggLaid, 12},  // 0.1 + 0.06 a frame passes 0.8 on the 12th
        {kEggDelivered, 61},
        {kEggReborn, 1836},  // the 1,835 frames of the cocoon opening and fading, and 35
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.kind);
        Task* egg = NewEgg(c.kind);
        ASSERT_NE(egg, nullptr);
        int first = -1;
        for (int i = 1; i <= 2000 && first < 0; ++i) {
            // A stale hit left in the record: a registration clears it.
            egg->objectWork->collision->hitCount = 1;
            egg->exec(egg);
            if (egg->objectWork->collision->hitCount == 0) first = i;
        }
        EXPECT_EQ(first, c.first);
        FreeTask(egg);
    }
}

TEST_F(EggTest, TheBornBehavioursEndWithTheMotion) {
    for (PomuBehaviorFn born : {AL_BehaviorBornA, AL_BehaviorBornB}) {
        auto c = pomutest::MakeCreature();
        EXPECT_EQ(born(&c->task), 0);
        EXPECT_EQ(born(&c->task), 0);
        c->work.motion.flags |= 1;  // the motion has ended
        EXPECT_EQ(born(&c->task), 1);
    }
}

}  // namespace
