// The race course's objects: the tree's shake delay by the shaker's power
// and its fruit, the fruit's four bites, the tree table (at most eight, a
// freed tree forgotten, picks among placed untaken trees only), the pitfalls
// that act on the puzzle courses only, the answer panels (deaf at first,
// right and wrong answers), the toy that respawns when dropped and the
// falling object's bounce.
#include "src/pomu/stg_race/race_objects.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <memory>
#include <vector>

#include "platform/crt.h"
#include "port/vx_chunk.h"
#include "port/vx_object.h"
#include "src/kernel/memory.h"
#include "src/kernel/stage_data.h"
#include "src/kernel/task.h"
#include "src/land/c_colli.h"
#include "src/player/move_work.h"
#include "src/player/player.h"
#include "src/pomu/al_field.h"
#include "src/pomu/al_garden_save.h"
#include "src/pomu/al_ground.h"
#include "src/pomu/al_shape.h"
#include "src/pomu/al_world.h"
#include "src/pomu/pomu_mode.h"
#include "src/pomu/stg_race/race_master.h"
#include "tests/support/level_tasks.h"
#include "tests/support/low_object.h"
#include "tests/support/object_kernel_hooks.h"
#include "tests/support/pomu_behavior_scene.h"
#include "tests/support/race_contacts.h"
#include "tools/fixture/sample_garden_screen.h"

namespace {

using pomutest::Creature;

constexpr int kRaceObjPowerWord = 3;

// A partner of a hit: a task whose collision record has one shape of a kind.

class RaceObjectsTest : public ::testing::Test {
protected:
    void SetUp() override {
        hooks_.Install();
        FreeAllTasks();
        CollisionResetAll();
        AL_GardenSelector = 0;
        std::memset(AL_GardenBuffer(0), 0, kGardenSaveSize);
        for (int32_t category : {kAlwFruit, kAlwSeed, kAlwHat, kAlwAnimal}) AL_ClearItemList(category);
        ALW_ClearAll();
        AL_CurrentArea = AL_NextArea = kAreaRace;
        player_ = ObjectWork{};
        PlayerObjectWorks[0] = &player_;
        ALR_ClearTreeTable();
        RaceMode = kRaceModeJewel;
        RaceGroup = 8;  // the puzzle course kind 8
        RaceCourseIndex = 0;
        crt::srand(11);
    }
    void TearDown() override {
        FreeAllTasks();
        SweepDeferredFree(1);
        ALW_ClearAll();
        CollisionResetAll();
        for (RacerEntry& e : RacerTable) e = {};
        PlayerObjectWorks[0] = nullptr;
        hooks_.Restore();
        AL_CurrentArea = AL_NextArea = kAreaNone;
        RaceMode = 0;
        RaceGroup = 0;
    }
    // A tree placed by the set file at the position, heading y.
    Task* PlaceTree(VxVector at, int32_t angleY = 0) {
        Task* t = CreateTaskWithWorks(kTaskWorkObject, 2, ALO_RaceTree, "OBJ TREE");
        if (t == nullptr) return nullptr;
        t->objectWork->pos = at;
        t->objectWork->ang.y = angleY;
        t->exec(t);  // the load
        return t;
    }
    // A creature registered in the world with a power word.
    Creature* MakeRacer(uint16_t power) {
        racers_.push_back(pomutest::MakeCreature());
        Creature* c = racers_.back().get();
        c->data.statPoints[kRaceObjPowerWord] = power;
        EXPECT_EQ(ALW_Register(kAlwPomu, &c->task, 0, nullptr), 1);
        return c;
    }
    std::vector<Task*> Fields(int32_t kind) {
        std::vector<Task*> out;
        for (Task* f : stagetest::LiveTasks("AL_FieldExecutor"))
            if (f->objectWork->collision != nullptr && f->objectWork->collision->shapes[0].kind == kind)
                out.push_back(f);
        return out;
    }
    ObjectWork player_{};
    std::vector<std::unique_ptr<Creature>> racers_;
    sampletest::ObjectKernelHooks hooks_;
};

// ---- Tree ----

TEST_F(RaceObjectsTest, AShakenTreeDropsItsFruitAfterThePowerDelay) {
    struct Case {
        uint16_t word;  // power ability word; A = 3 x word in the race area
        int32_t delay;  // (13,000 - A) / 18, by hand
    };
    const Case cases[] = {{0, 722}, {1000, 555}, {3000, 222}, {4333, 0}};
    for (const Case& k : cases) {
        SCOPED_TRACE(k.word);
        ALR_ClearTreeTable();
        Task* tree = PlaceTree({40.0f, 2.0f, -100.0f}, 0x4000);
        ASSERT_NE(tree, nullptr);
        Creature* racer = MakeRacer(k.word);
        racetest::Thing field(kFieldTouch);
        field.task.parent = &racer->task;
        racetest::TouchOnce(tree, &field.task, 0);
        tree->exec(tree);
        // The fruit falls on the delay's frame after the touch (at least one).
        const int32_t frames = k.delay > 1 ? k.delay : 1;
        for (int f = 1; f < frames; ++f) {
            tree->exec(tree);
            ASSERT_EQ(RaceTrees.entries[0].fruit, nullptr) << f;
        }
        EXPECT_TRUE(Fields(kFieldRaceTree).empty());
        tree->exec(tree);
        Task* fruit = RaceTrees.entries[0].fruit;
        ASSERT_NE(fruit, nullptr);
        EXPECT_STREQ(fruit->name, "ALO_RaceFruit");
        // 30 above the tree, thrown along its heading (+x for a quarter turn).
        EXPECT_FLOAT_EQ(fruit->objectWork->pos.y, 32.0f);
        EXPECT_NEAR(GetMoveWork(fruit)->velocity.x, 0.2f, 1e-6f);
        EXPECT_NEAR(GetMoveWork(fruit)->velocity.z, 0.0f, 1e-6f);
        EXPECT_EQ(Fields(kFieldRaceTree).size(), 1u);
        EXPECT_EQ(ALR_RaceFruitBites(fruit), kRaceFruitBites);
        FreeAllTasks();
        SweepDeferredFree(1);
        ALW_ClearAll();
        racers_.clear();
    }
}

TEST_F(RaceObjectsTest, OnlyACreaturesTouchFieldShakesTheTree) {
    Task* tree = PlaceTree({0.0f, 0.0f, 0.0f});
    ASSERT_NE(tree, nullptr);
    Task stranger{};  // a field owner that is no registered creature
    racetest::Thing field(kFieldTouch);
    field.task.parent = &stranger;
    racetest::Thing other(kFieldStartle);  // a creature's field of another kind
    other.task.parent = &MakeRacer(0)->task;
    for (Task* partner : {&field.task, &other.task}) {
        for (int f = 0; f < 800; ++f) {
            racetest::TouchOnce(tree, partner, 0);
            tree->exec(tree);
        }
        EXPECT_EQ(RaceTrees.entries[0].fruit, nullptr);
    }
}

TEST_F(RaceObjectsTest, TheTreeTableListsEightAndForgetsAFreedTree) {
    Task* trees[9] = {};
    for (int i = 0; i < 9; ++i) trees[i] = PlaceTree({float(i) * 10.0f, 0.0f, 0.0f});
    EXPECT_EQ(RaceTrees.count, 8);
    for (int i = 0; i < 8; ++i) EXPECT_EQ(RaceTrees.entries[i].tree, trees[i]);
    // Tree 3 leaves (its range check) and a tree is placed again: the freed
    // entry is reused, nothing is listed twice or left dangling.
    FreeTask(trees[3]);
    EXPECT_EQ(RaceTrees.entries[3].tree, nullptr);
    Task* again = PlaceTree({30.0f, 0.0f, 0.0f});
    EXPECT_EQ(RaceTrees.count, 8);
    EXPECT_EQ(RaceTrees.entries[3].tree, again);
}

TEST_F(RaceObjectsTest, PicksComeFromPlacedUntakenTreesUntilNoneIsLeft) {
    // Three trees of eight places: every pick is one of them, each once.
    Task* trees[3] = {};
    for (int i = 0; i < 3; ++i) trees[i] = PlaceTree({float(i) * 10.0f, 0.0f, 0.0f});
    std::vector<Task*> picked;
    for (int i = 0; i < 3; ++i) {
        Task* t = ALR_PickFreeTree();
        ASSERT_NE(t, nullptr);
        EXPECT_TRUE(t == trees[0] || t == trees[1] || t == trees[2]);
        for (Task* p : picked) EXPECT_NE(p, t);
        picked.push_back(t);
    }
    EXPECT_EQ(ALR_PickFreeTree(), nullptr);
    // A freed untaken tree is never picked either.
    ALR_ClearTreeTable();
    Task* gone = PlaceTree({0.0f, 0.0f, 0.0f});
    FreeTask(gone);
    EXPECT_EQ(ALR_PickFreeTree(), nullptr);
    ALR_ClearTreeTable();
    EXPECT_EQ(ALR_PickFreeTree(), nullptr);
}

TEST_F(RaceObjectsTest, TheTreesFruitIsFoundThroughTheRacersTarget) {
    Task* tree = PlaceTree({0.0f, 0.0f, 0.0f});
    Creature* racer = MakeRacer(4333);
    racetest::Thing field(kFieldTouch);
    field.task.parent = &racer->task;
    racetest::TouchOnce(tree, &field.task, 0);
    tree->exec(tree);
    tree->exec(tree);
    Task* fruit = RaceTrees.entries[0].fruit;
    ASSERT_NE(fruit, nullptr);
    EXPECT_EQ(ALR_GetTreeFruit(&racer->task), nullptr);  // no target yet
    ASSERT_EQ(ALW_SetTarget(&racer->task, tree), 1);
    EXPECT_EQ(ALR_GetTreeFruit(&racer->task), fruit);
    ASSERT_EQ(ALW_SetTarget(&racer->task, fruit), 1);  // a target that is no tree
    EXPECT_EQ(ALR_GetTreeFruit(&racer->task), nullptr);
}

// ---- Fruit ----

TEST_F(RaceObjectsTest, AHeldFruitIsEatenInFourBitesOneEverySixtyTwoFrames) {
    Creature* eater = MakeRacer(0);
    const VxVector at = {0.0f, 10.0f, 0.0f};
    Task* fruit = ALR_CreateRaceFruit(&at, nullptr);
    ASSERT_NE(fruit, nullptr);
    AL_HoldObject(&eater->task, fruit);
    for (int f = 0; f < 40 && fruit->objectWork->action != 4; ++f) fruit->exec(fruit);
    ASSERT_EQ(fruit->objectWork->action, 4);
    for (int bite = 1; bite <= 4; ++bite) {
        for (int f = 1; f < 62; ++f) {
            ALW_SendMessage(&eater->task, 2);
            fruit->exec(fruit);
            ASSERT_EQ(ALR_RaceFruitBites(fruit), 5 - bite) << "bite " << bite << " frame " << f;
        }
        ALW_SendMessage(&eater->task, 2);
        fruit->exec(fruit);
        if (bite < 4) {
            EXPECT_EQ(ALR_RaceFruitBites(fruit), 4 - bite);
            EXPECT_FLOAT_EQ(fruit->objectWork->collision->shapes[1].a, 0.5f * float(4 - bite));
            EXPECT_FLOAT_EQ(ALW_HoldOffsets(ALW_EntryOf(fruit))[0], 0.5f * float(4 - bite));
        }
    }
    EXPECT_EQ(ALW_Count(kAlwFruit), 0);
    EXPECT_EQ(ALW_TakeMessage(&eater->task), 4);  // eaten
}

TEST_F(RaceObjectsTest, AFruitNotBeingEatenKeepsItsBites) {
    Creature* eater = MakeRacer(0);
    const VxVector at = {0.0f, 10.0f, 0.0f};
    Task* fruit = ALR_CreateRaceFruit(&at, nullptr);
    AL_HoldObject(&eater->task, fruit);
    for (int f = 0; f < 40 && fruit->objectWork->action != 4; ++f) fruit->exec(fruit);
    for (int f = 0; f < 500; ++f) fruit->exec(fruit);  // held, no eating word
    EXPECT_EQ(ALR_RaceFruitBites(fruit), 4);
}

// ---- Pitfalls ----

// A racer whose body shape (shape 0 of its record here) has the racers' kind.
struct RaceObjBody {
    CollisionShape shape{};
    CollisionRecord record{};
    explicit RaceObjBody(Creature* c) {
        shape.kind = kRaceKindRacerBody;
        record.shapes = &shape;
        record.shapeCount = 1;
        for (CollisionHit& h : record.hits) h.partnerShape = h.ownShape = 0xFF;
        c->work.object.collision = &record;
    }
};

TEST_F(RaceObjectsTest, PitfallsTakeARacerThreeTimesInFourOnThePuzzleCoursesOnly) {
    struct Case {
        int8_t mode, group;
        bool live;  // course kinds 8 and 9
    };
    const Case cases[] = {{kRaceModeJewel, 8, true}, {kRaceModeJewel, 9, true}, {kRaceModeJewel, 4, false}};
    for (const Case& k : cases) {
        SCOPED_TRACE(int(k.group));
        RaceMode = k.mode;
        RaceGroup = k.group;
        int taken = 0;
        constexpr int kTrials = 40;
        for (int trial = 0; trial < kTrials; ++trial) {
            ALR_CreatePitfalls();
            Task* pit = RacePitfallTasks[trial % kRacePitfalls];
            ASSERT_NE(pit, nullptr);
            Creature* racer = MakeRacer(0);
            RaceObjBody body(racer);
            racer->work.flags = kPomuFlagCourseCollide;
            if (!k.live) {
                // Only drawn: no shape, nothing happens.
                EXPECT_EQ(pit->objectWork->collision, nullptr);
                pit->exec(pit);
                EXPECT_EQ(pit->objectWork->action, kRacePitfallWaiting);
                EXPECT_EQ(racer->work.flags, kPomuFlagCourseCollide);
            } else {
                racetest::TouchOnce(pit, &racer->task, 0);
                // The draw the pitfall makes: the generator's next fraction.
                // (Seeds far apart: the first draws of near seeds are near.)
                const uint32_t seed = uint32_t(1000 * trial + 1);
                crt::srand(seed);
                const bool fallsIn = crt::Rand01() < 0.75f;
                crt::srand(seed);
                pit->exec(pit);
                EXPECT_EQ(pit->objectWork->action, fallsIn ? kRacePitfallTaken : kRacePitfallPassed);
                EXPECT_EQ((racer->work.flags & kPomuFlagCourseCollide) == 0, fallsIn);
                EXPECT_EQ((racer->work.flags & kPomuFlagCourseLand) != 0, fallsIn);
                taken += fallsIn ? 1 : 0;
                // A passed or taken pitfall acts no more.
                const uint32_t flags = racer->work.flags;
                racetest::TouchOnce(pit, &racer->task, 0);
                pit->exec(pit);
                EXPECT_EQ(racer->work.flags, flags);
            }
            racer->work.object.collision = nullptr;
            FreeAllTasks();
            SweepDeferredFree(1);
            ALW_ClearAll();
            racers_.clear();
        }
        if (k.live) {
            // Both outcomes occur, the fall the more often.
            EXPECT_GT(taken, kTrials / 2);
            EXPECT_LT(taken, kTrials);
        }
    }
}

// ---- The puzzle ----

// A texture-swappable panel model in place of the data module's: a node over
// a chunk model whose polygon list has texture chunks, and its four slots.
struct RacePanelSwapModel {
    VxChunkModel model;
    int16_t slots[4];
};
struct RacePanelSwap {
    lowtest::LowVector<uint16_t> words;
    lowtest::LowObject<RacePanelSwapModel> record;
    lowtest::LowObject<VxObject> node;
    RacePanelSwap() {
        words = lowtest::ToLow(fixture::SwapModelFive());
        record->model.plist = reinterpret_cast<int16_t*>(words.data());
        for (int16_t& slot : record->slots) slot = -1;
        node->model = &record->model;
        RaceObjectModelOverride[race_object_data::kPanel] = node.get();
    }
    ~RacePanelSwap() { RaceObjectModelOverride[race_object_data::kPanel] = nullptr; }
    // The texture number every texture chunk of the model now names.
    int32_t Texture() const {
        const std::vector<size_t> at = fixture::SwapModelFiveTextureWords();
        const int32_t first = words[at[0]] & 0x1FFF;
        for (size_t w : at)
            if ((words[w] & 0x1FFF) != first) return -1;
        return first;
    }
};

class RacePuzzleTest : public RaceObjectsTest {
protected:
    // A toy whose item is (or is not) the answer: toys are made until one fits.
    Task* Toy(bool right) {
        for (int n = 0; n < 200; ++n) {
            const VxVector at = {0.0f, 0.0f, 0.0f};
            Task* toy = ALR_CreateKariToy(0, &at, 0, nullptr);
            if (toy == nullptr) return nullptr;
            if ((ALR_KariToyItem(toy) == RaceAnswer) == right) return toy;
            FreeTask(toy);
        }
        return nullptr;
    }
    // Runs the panel's exec `frames` times.
    static void Run(Task* panel, int frames) {
        for (int f = 0; f < frames; ++f) panel->exec(panel);
    }
};

TEST_F(RacePuzzleTest, ThePuzzleHasABoardFourPanelsAndEightToysOfTheAnswerOrNot) {
    int answers = 0;
    for (uint32_t seed = 1; seed <= 20; ++seed) {
        crt::srand(seed);
        ALR_CreatePuzzle();
        EXPECT_EQ(stagetest::CountLiveTasks("ALO_RaceKarimonoQuestionPanelExecutor"), 1);
        EXPECT_EQ(stagetest::CountLiveTasks("ALO_RaceKarimonoAnswerPanelExecutor"), 4);
        EXPECT_EQ(stagetest::CountLiveTasks("ALO_RaceKariToy"), 8);
        ASSERT_GE(RaceAnswer, 0);
        ASSERT_LE(RaceAnswer, 3);
        for (int j = 0; j < kRaceToySlots; ++j) {
            Task* toy = RacePuzzle.toys[j];
            ASSERT_NE(toy, nullptr);
            EXPECT_EQ(ALR_KariToySlot(toy), j);
            const int32_t item = ALR_KariToyItem(toy);
            EXPECT_GE(item, 0);
            EXPECT_LE(item, 3);
            answers += item == RaceAnswer ? 1 : 0;
            // Shelves at x 318 (slots 0-3) and 338 (4-7), 11.5 apart.
            EXPECT_FLOAT_EQ(toy->objectWork->pos.x, j < 4 ? 318.0f : 338.0f);
            EXPECT_FLOAT_EQ(toy->objectWork->pos.z, -152.5f - 11.5f * float(j % 4));
        }
        FreeAllTasks();
        SweepDeferredFree(1);
        ALW_ClearAll();
    }
    // 160 toys, the answer with probability 0.6: well away from a quarter.
    EXPECT_GT(answers, 75);
    EXPECT_LT(answers, 120);
}

TEST_F(RacePuzzleTest, APanelIsDeafForItsFirstEighteenHundredFrames) {
    ALR_CreatePuzzle();
    Task* panel = RacePanelTasks[1];
    ASSERT_NE(panel, nullptr);
    RacePuzzle.delivered[1] = 1;
    Run(panel, 1800);
    EXPECT_EQ(RacePuzzle.delivered[1], 1);
    Run(panel, 2);  // the 1,801st frame opens it, the next takes the delivery
    EXPECT_EQ(RacePuzzle.delivered[1], 0);
}

TEST_F(RacePuzzleTest, TheRightToyOpensTheWayAWrongOneBringsDownAFallingObject) {
    for (bool right : {true, false}) {
        SCOPED_TRACE(right ? "right" : "wrong");
        ALR_CreatePuzzle();
        Task* panel = RacePanelTasks[2];
        ASSERT_NE(panel, nullptr);
        Run(panel, 1801);
        Creature* racer = MakeRacer(0);
        Task* toy = Toy(right);
        ASSERT_NE(toy, nullptr);
        AL_HoldObject(&racer->task, toy);
        RacePuzzle.panels[2].racer = &racer->task;
        RacePuzzle.delivered[2] = 1;
        RacePanelSwap swap;
        Run(panel, 1);  // takes the delivery: the lit texture
        EXPECT_EQ(swap.Texture(), 0);
        Run(panel, 60);  // counts 60 frames
        EXPECT_TRUE(Fields(kFieldRacePanel).empty());
        EXPECT_EQ(stagetest::CountLiveTasks("FallObjectExecutor"), 0);
        Run(panel, 1);  // the judgement
        const VxVector at = ALR_PanelPosition(2);
        EXPECT_EQ(swap.Texture(), right ? 1 : 2);
        if (right) {
            const std::vector<Task*> fields = Fields(kFieldRacePanel);
            ASSERT_EQ(fields.size(), 1u);
            EXPECT_FLOAT_EQ(fields[0]->objectWork->collision->shapes[0].a, 3.0f);
            EXPECT_EQ(stagetest::CountLiveTasks("FallObjectExecutor"), 0);
        } else {
            EXPECT_TRUE(Fields(kFieldRacePanel).empty());
            Task* fall = stagetest::FindTaskOnAnyLevel("FallObjectExecutor");
            ASSERT_NE(fall, nullptr);
            EXPECT_FLOAT_EQ(fall->objectWork->pos.x, at.x);
            EXPECT_FLOAT_EQ(fall->objectWork->pos.y, at.y + 30.0f);
            EXPECT_FLOAT_EQ(fall->objectWork->pos.z, at.z);
        }
        // The panel's count goes on from the delivery (61 at the judgement):
        // at 150 the racer moves on to the second waiting place.
        Run(panel, 88);
        EXPECT_EQ(RacePuzzle.panels[2].racer, &racer->task);
        Run(panel, 1);
        EXPECT_EQ(RacePuzzle.panels[2].racer, nullptr);
        EXPECT_EQ(RacePuzzle.panels[2].second, &racer->task);
        FreeAllTasks();
        SweepDeferredFree(1);
        ALW_ClearAll();
        racers_.clear();
    }
}

TEST_F(RacePuzzleTest, ADroppedToyIsReplacedAtItsSlotsHome) {
    ALR_CreatePuzzle();
    Task* toy = RacePuzzle.toys[6];
    ASSERT_NE(toy, nullptr);
    Creature* racer = MakeRacer(0);
    AL_HoldObject(&racer->task, toy);
    toy->exec(toy);
    EXPECT_EQ(RacePuzzle.toys[6], nullptr);  // taken off the shelf
    ALW_ClearLink(&racer->task);             // let go without a delivery
    toy->exec(toy);
    Task* again = RacePuzzle.toys[6];
    ASSERT_NE(again, nullptr);
    EXPECT_EQ(stagetest::CountLiveTasks("ALO_RaceKariToy"), 8);
    EXPECT_EQ(ALR_KariToySlot(again), 6);
    EXPECT_FLOAT_EQ(again->objectWork->pos.x, 338.0f);
    EXPECT_FLOAT_EQ(again->objectWork->pos.y, 70.05f);
    EXPECT_FLOAT_EQ(again->objectWork->pos.z, -152.5f - 23.0f);
}

TEST_F(RacePuzzleTest, CarryingRacersTakePanelsThenWaitingPlaces) {
    ALR_CreatePuzzle();
    struct Case {
        int32_t result;
        int32_t panel;
    };
    const Case cases[] = {{1, 0}, {1, 1}, {1, 2}, {1, 3}, {0, 0}, {0, 1}, {0, 2}, {0, 3}};
    for (int i = 0; i < kRaceSlots; ++i) {
        SCOPED_TRACE(i);
        Creature* racer = MakeRacer(0);
        RacerTable[i].task = &racer->task;
        EXPECT_EQ(ALR_TakePanelSlot(&racer->task), cases[i].result);
        EXPECT_EQ(ALR_PanelSlotOf(&racer->task), cases[i].panel);
        const VxVector at = ALR_PanelPosition(cases[i].panel);
        EXPECT_FLOAT_EQ(racer->move.target.z, at.z);
        EXPECT_FLOAT_EQ(racer->move.target.x, 278.0f);
    }
    Creature* late = MakeRacer(0);
    EXPECT_EQ(ALR_TakePanelSlot(&late->task), -1);
}

// ---- Falling object ----

TEST_F(RacePuzzleTest, AFallingObjectBouncesOffARacerAndLeavesAfterSixtyFrames) {
    const VxVector at = {0.0f, 100.0f, 0.0f};
    Task* fall = ALR_CreateFallObject(&at);
    ASSERT_NE(fall, nullptr);
    EXPECT_EQ(fall->objectWork->collision->shapes[0].kind, kRaceKindFallObject);
    MoveWork* m = GetMoveWork(fall);
    // Rising, a touch does nothing.
    m->velocity = {0.0f, 1.0f, 0.0f};
    Creature* racer = MakeRacer(0);
    RaceObjBody body(racer);
    racetest::TouchOnce(fall, &racer->task, 0);
    fall->exec(fall);
    EXPECT_EQ(fall->objectWork->action, 0);
    m->velocity = {0.0f, -2.0f, 0.0f};
    racetest::TouchOnce(fall, &racer->task, 0);
    fall->exec(fall);
    EXPECT_EQ(fall->objectWork->action, 1);
    EXPECT_GT(m->velocity.y, 0.0f);
    EXPECT_NEAR(std::sqrt(m->velocity.x * m->velocity.x + m->velocity.z * m->velocity.z), 0.5f, 1e-5f);
    for (int f = 0; f < 60; ++f) fall->exec(fall);
    EXPECT_TRUE(stagetest::TaskLive(fall));
    fall->exec(fall);
    EXPECT_FALSE(stagetest::TaskLive(fall));
    racer->work.object.collision = nullptr;
}

}  // namespace
