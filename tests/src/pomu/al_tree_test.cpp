// Growing trees: what a tree plot becomes from its saved record, the sprout's
// water and its watering, the young tree's growth and thirst, the 382 frames
// from watering a young tree to the grown tree, withering only from stage 3,
// the fruit's ripeness through a store and a restore, the regrowth limits and
// the kind of a fruit shaken down.
#include "src/pomu/al_tree.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <vector>

#include "platform/crt.h"
#include "src/kernel/memory.h"
#include "src/kernel/task.h"
#include "src/land/c_colli.h"
#include "src/player/player.h"
#include "src/pomu/al_garden_save.h"
#include "src/pomu/al_world.h"
#include "src/pomu/pomu_mode.h"
#include "tests/support/object_kernel_hooks.h"

namespace {

constexpr uint8_t kWateringKind = 173;

class TreeTest : public ::testing::Test {
protected:
    void SetUp() override {
        hooks_.Install();
        FreeAllTasks();
        CollisionResetAll();
        AL_GardenSelector = 0;
        std::memset(AL_GardenBuffer(0), 0, kGardenSaveSize);
        for (int32_t category : {kAlwFruit, kAlwSeed, kAlwHat, kAlwAnimal}) AL_ClearItemList(category);
        ALW_ClearAll();
        AL_CurrentArea = AL_NextArea = kAreaNeutralGarden;
        player_ = ObjectWork{};
        PlayerObjectWorks[0] = &player_;
        // The watering field: a partner whose shape 0 has the watering kind.
        fieldShape_ = {};
        fieldShape_.kind = kWateringKind;
        fieldRecord_ = {};
        fieldRecord_.shapes = &fieldShape_;
        fieldRecord_.shapeCount = 1;
        fieldObject_ = {};
        fieldObject_.collision = &fieldRecord_;
        field_ = {};
        field_.objectWork = &fieldObject_;
    }
    void TearDown() override {
        FreeAllTasks();
        SweepDeferredFree(1);
        ALW_ClearAll();
        CollisionResetAll();
        PlayerObjectWorks[0] = nullptr;
        hooks_.Restore();
        AL_CurrentArea = AL_NextArea = kAreaNone;
    }
    Task* Make(GardenTreeRecord* record) {
        const VxVector at = {10.0f, 5.0f, -3.0f};
        return ALO_CreateGrowTree(record, &at);
    }
    static AlTreeWork* W(Task* t) { return AL_TreeWorkOf(t); }
    static void Step(Task* t, int frames = 1) {
        for (int i = 0; i < frames; ++i) t->exec(t);
    }
    // One frame with a watering field on the tree's shape 4.
    void StepWatered(Task* t) {
        CollisionRecord* r = t->objectWork->collision;
        for (CollisionHit& h : r->hits) h.ownShape = h.partnerShape = 0xFF;
        r->hits[0] = {4, 0, 0, &field_};
        t->exec(t);
    }
    // One frame with a push of that length along +x.
    static void StepPushed(Task* t, float length) {
        PlayerVelocityOf(t->velocityWork)->push = {length, 0.0f, 0.0f};
        t->exec(t);
    }
    static bool ShapeOn(Task* t, int n) { return (t->objectWork->collision->shapes[n].flags & kShapeDisabled) == 0; }
    static std::vector<int> ShapesOn(Task* t) {
        std::vector<int> on;
        for (int n = 0; n < kTreeShapes; ++n)
            if (ShapeOn(t, n)) on.push_back(n);
        return on;
    }
    // A plot record: kind, stage, state value, water / 100, fruit bytes, heading bits.
    static GardenTreeRecord Rec(uint8_t kind, uint8_t stage, uint8_t value = 0, uint8_t water = 0, int8_t f0 = 0,
                                int8_t f1 = 0, int8_t f2 = 0, uint8_t heading = 0) {
        return GardenTreeRecord{
            kind, stage, value, water, {uint8_t(f0), uint8_t(f1), uint8_t(f2)}, uint8_t(heading << 4)};
    }

    ObjectWork player_{};
    CollisionShape fieldShape_{};
    CollisionRecord fieldRecord_{};
    ObjectWork fieldObject_{};
    Task field_{};
    sampletest::ObjectKernelHooks hooks_;
};

TEST_F(TreeTest, ARecordGivesItsStateStageAndShapes) {
    struct Case {
        const char* what;
        GardenTreeRecord record;
        uint8_t state, stage, kind;
        int32_t water;
        std::vector<int> shapes;
    } cases[] = {
        {"kind 0 is a plot whatever its stage", Rec(0, 3, 50, 40), kTreePlot, 0, 0, 4000, {3}},
        {"stage 4 reads as a plot", Rec(2, 4, 50, 40), kTreePlot, 0, 0, 4000, {3}},
        {"a sprout", Rec(3, 1, 0, 50), kTreeSprout, 1, 3, 5000, {4}},
        {"a young tree", Rec(3, 2, 40, 70), kTreeYoung, 2, 3, 7000, {6, 8}},
        {"a grown tree", Rec(3, 3, 20, 90), kTreeGrown, 3, 3, 9000, {0, 1, 2, 7}},
        {"kind 8 is the garden's own tree whatever its stage", Rec(8, 0, 0, 10), kTreeGrown, 5, 8, 10000, {0, 1, 2, 7}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        GardenTreeRecord r = c.record;
        Task* t = Make(&r);
        ASSERT_NE(t, nullptr);
        EXPECT_EQ(W(t)->object.action, c.state);
        EXPECT_EQ(W(t)->stage, c.stage);
        EXPECT_EQ(W(t)->kind, c.kind);
        EXPECT_EQ(W(t)->water, c.water);
        EXPECT_EQ(ShapesOn(t), c.shapes);
        FreeTask(t);
    }
    // The plot lies 1.1 below the given point, turned by the heading bits; the
    // registry holds it in category 5 with kind 0 and no data; grown trees are
    // grabbable (contact kind 13), young ones not.
    GardenTreeRecord young = Rec(3, 2, 40, 70, 0, 0, 0, 10);
    GardenTreeRecord grown = Rec(3, 3, 20, 90);
    Task* a = Make(&young);
    Task* b = Make(&grown);
    ASSERT_TRUE(a && b);
    EXPECT_FLOAT_EQ(a->objectWork->pos.y, 5.0f - 1.1f);
    EXPECT_EQ(a->objectWork->ang.y, 10 * 4096);
    EXPECT_FLOAT_EQ(W(a)->growth, 0.4f);
    EXPECT_EQ(W(b)->life, 2000);
    EXPECT_EQ(a->objectWork->kind, 0);
    EXPECT_EQ(b->objectWork->kind, 13);
    EXPECT_EQ(ALW_Count(kAlwPlot), 2);
    ALW_Entry* e = ALW_EntryOf(a);
    ASSERT_NE(e, nullptr);
    EXPECT_EQ(e->category, kAlwPlot);
    EXPECT_EQ(e->kind, 0);
    EXPECT_EQ(e->data, nullptr);
    EXPECT_EQ(ALO_CreateGrowTree(nullptr, nullptr), nullptr);
}

TEST_F(TreeTest, APlantedSproutGains100Every61FramesOrAllAtOnceWhenWatered) {
    struct Case {
        const char* what;
        int wateredAt;  // frame of the sprout to water on (0: never)
        int youngAt;    // frame on which it becomes a young tree
    } cases[] = {{"left alone: the 100th gain", 0, 6100}, {"watered", 37, 37}, {"watered at once", 1, 1}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        GardenTreeRecord r = Rec(0, 0);
        Task* t = Make(&r);
        ASSERT_NE(t, nullptr);
        Step(t, 5);
        EXPECT_EQ(W(t)->object.action, kTreePlot);
        // The planting writes the event word and the seed kind behind it.
        ALW_Entry* e = ALW_EntryOf(t);
        e->message = kTreePlantEvent;
        e->word2 = 4;
        Step(t);
        EXPECT_EQ(W(t)->object.action, kTreeSprout);
        EXPECT_EQ(W(t)->kind, 5);
        EXPECT_EQ(W(t)->stage, 1);
        EXPECT_EQ(W(t)->water, 0);
        EXPECT_EQ(ShapesOn(t), (std::vector<int>{4, 5}));
        int frame = 0;
        int young = -1;
        while (frame < 7000 && young < 0) {
            ++frame;
            if (frame == c.wateredAt) StepWatered(t);
            else Step(t);
            if (frame == 61 && c.wateredAt == 0) EXPECT_EQ(W(t)->water, 100);
            if (frame == 6099 && c.wateredAt == 0) EXPECT_EQ(W(t)->water, 9900);
            if (W(t)->object.action != kTreeSprout) young = frame;
        }
        EXPECT_EQ(young, c.youngAt);
        EXPECT_EQ(W(t)->object.action, kTreeSprouting);
        EXPECT_EQ(W(t)->stage, 2);
        EXPECT_EQ(W(t)->water, 6000);
        EXPECT_FALSE(ShapeOn(t, 4));
        EXPECT_TRUE(ShapeOn(t, 5));  // still thirsty until the young tree is watered
        FreeTask(t);
    }
}

TEST_F(TreeTest, AWateredYoungTreeIsGrown382FramesLaterWithItsKindsLife) {
    struct Case {
        uint8_t kind;
        int32_t life;
    } cases[] = {{1, 15000}, {2, 6000}, {7, 6000}};
    for (const Case& c : cases) {
        SCOPED_TRACE(int(c.kind));
        GardenTreeRecord r = Rec(c.kind, 2, 10, 80);
        Task* t = Make(&r);
        ASSERT_NE(t, nullptr);
        StepWatered(t);
        EXPECT_EQ(W(t)->object.action, kTreeWateredYoung);
        EXPECT_EQ(W(t)->water, 10000);
        for (int frame = 1; frame < 382; ++frame) {
            Step(t);
            ASSERT_NE(W(t)->object.action, kTreeGrown) << "grown early, frame " << frame;
        }
        Step(t);
        EXPECT_EQ(W(t)->object.action, kTreeGrown);
        EXPECT_EQ(W(t)->stage, 3);
        EXPECT_EQ(W(t)->life, c.life);
        EXPECT_FLOAT_EQ(W(t)->growth, 1.0f);
        EXPECT_EQ(ShapesOn(t), (std::vector<int>{0, 1, 2, 7}));
        EXPECT_EQ(t->objectWork->kind, 13);
        // Freshly grown fruit are below 0 (just dropped) and no riper than -0.3.
        for (const AlTreeFruitSlot& f : W(t)->fruit) {
            EXPECT_LE(f.ripeness, 0.0f);
            EXPECT_GE(f.ripeness, -0.3f);
            EXPECT_GE(f.countdown, 11);
            EXPECT_LE(f.countdown, 24);
        }
        FreeTask(t);
    }
}

TEST_F(TreeTest, AYoungTreeDrinksGrowsAndShowsItsThirst) {
    // Water 8,000: 14 lost every 16 frames; growth 0.00005 a frame above 5,000.
    GardenTreeRecord r = Rec(4, 2, 10, 80);
    Task* t = Make(&r);
    ASSERT_NE(t, nullptr);
    Step(t, 15);
    EXPECT_EQ(W(t)->water, 8000);
    Step(t);
    EXPECT_EQ(W(t)->water, 7986);
    Step(t, 144);
    EXPECT_EQ(W(t)->water, 8000 - 10 * 14);
    EXPECT_NEAR(W(t)->growth, 0.1f + 160 * 0.00005f, 1e-5f);
    EXPECT_EQ(ShapesOn(t), (std::vector<int>{6, 8}));
    // Water 5,000: the slower growth; below 6,000 the thirst shapes are on.
    GardenTreeRecord dry = Rec(4, 2, 10, 50);
    Task* d = Make(&dry);
    ASSERT_NE(d, nullptr);
    Step(d, 160);
    EXPECT_EQ(W(d)->water, 5000 - 10 * 14);
    EXPECT_NEAR(W(d)->growth, 0.1f + 160 * 0.00002f, 1e-5f);
    EXPECT_EQ(ShapesOn(d), (std::vector<int>{4, 5, 6, 8}));
    // Watering switches them off again.
    StepWatered(d);
    EXPECT_EQ(ShapesOn(d), (std::vector<int>{6, 8}));
}

TEST_F(TreeTest, LifeZeroWithersOnlyAStageThreeTreeAndTheDeadTreeFreesItsPlot) {
    GardenTreeRecord grown = Rec(2, 3, 0, 100);
    GardenTreeRecord garden = Rec(8, 5, 0, 100);
    Task* g = Make(&grown);
    Task* own = Make(&garden);
    ASSERT_TRUE(g && own);
    Step(g, 110);
    Step(own, 110);
    EXPECT_EQ(W(g)->object.action, kTreeGrown);
    Step(g);
    Step(own, 2000);
    EXPECT_EQ(W(g)->object.action, kTreeWithering);
    EXPECT_EQ(W(g)->stage, 0);
    EXPECT_EQ(W(own)->object.action, kTreeGrown);
    EXPECT_EQ(W(own)->stage, 5);
    int frames = 0;
    while (W(g)->object.action != kTreeDead && frames < 200) Step(g), ++frames;
    EXPECT_EQ(W(g)->object.action, kTreeDead);
    EXPECT_GT(frames, 90);  // 0.01 a frame from 0 to above 1
    Step(g, 18000);
    EXPECT_EQ(W(g)->object.action, kTreeDead);
    Step(g);
    EXPECT_EQ(W(g)->object.action, kTreeFading);
    frames = 0;
    while (W(g)->object.action != kTreePlot && frames < 200) Step(g), ++frames;
    EXPECT_EQ(W(g)->object.action, kTreePlot);
    EXPECT_EQ(W(g)->kind, 0);
    EXPECT_EQ(ShapesOn(g), (std::vector<int>{3}));
    EXPECT_EQ(g->objectWork->kind, 0);
    EXPECT_EQ(g->objectWork->flags & 0x0840, 0);  // no longer grabbable
    // The freed plot stores as an empty plot.
    ALO_StoreGrowTree(g);
    EXPECT_EQ(grown.kind, 0);
    EXPECT_EQ(grown.growth, 0);
}

TEST_F(TreeTest, SavedFruitComesBackHalfRipeAndAGardenTreesUnchanged) {
    struct Case {
        const char* what;
        GardenTreeRecord record;
        int8_t first[3];   // fruit bytes after one store
        int8_t second[3];  // after a restore and a second store
    } cases[] = {
        {"a grown tree halves them", Rec(3, 3, 40, 90, 100, 61, -14), {50, 30, -7}, {25, 15, -3}},
        {"a garden tree keeps them", Rec(8, 5, 0, 100, 60, 79, 99), {60, 79, 99}, {60, 79, 99}},
        {"a garden tree's new values", Rec(8, 5, 0, 100, 53, 59, 1), {53, 59, 1}, {53, 59, 1}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        GardenTreeRecord r = c.record;
        Task* t = Make(&r);
        ASSERT_NE(t, nullptr);
        ALO_StoreGrowTree(t);
        for (int i = 0; i < 3; ++i) EXPECT_EQ(int8_t(r.fruit[i]), c.first[i]) << i;
        FreeTask(t);
        t = Make(&r);
        ASSERT_NE(t, nullptr);
        ALO_StoreGrowTree(t);
        for (int i = 0; i < 3; ++i) EXPECT_EQ(int8_t(r.fruit[i]), c.second[i]) << i;
        EXPECT_EQ(r.kind, c.record.kind);
        FreeTask(t);
    }
    // The other bytes: life / 100 of a grown tree, growth x 100 of a young one,
    // water / 100, the heading bits.
    GardenTreeRecord young = Rec(5, 2, 37, 66, 0, 0, 0, 9);
    Task* y = Make(&young);
    ASSERT_NE(y, nullptr);
    ALO_StoreGrowTree(y);
    EXPECT_EQ(young.growth, 2);
    EXPECT_EQ(young.stateValue, 37);
    EXPECT_EQ(young.treeValue, 66);
    EXPECT_EQ(young.angleAndValue, 9 << 4);
    GardenTreeRecord grown = Rec(5, 3, 45, 66);
    Task* g = Make(&grown);
    ASSERT_NE(g, nullptr);
    ALO_StoreGrowTree(g);
    EXPECT_EQ(grown.stateValue, 45);
    EXPECT_EQ(grown.growth, 3);
}

TEST_F(TreeTest, NothingRegrowsWithTenFruitLiveOrFortyCounted) {
    struct Case {
        const char* what;
        int live, saved;
        bool regrows;
    } cases[] = {
        {"nine live, none saved", 9, 0, true},
        {"ten live", 10, 0, false},
        {"39 saved", 0, 39, true},
        {"40 saved", 0, 40, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        ALW_ClearAll();
        AL_ClearItemList(kAlwFruit);
        std::vector<Task> live(size_t(c.live), Task{});
        for (Task& f : live) ASSERT_EQ(ALW_Register(kAlwFruit, &f, 0, nullptr), 1);
        GardenItemEntry* list = AL_ItemList(AL_GetCurrentGarden(), kAlwFruit);
        for (int i = 0; i < c.saved; ++i) {
            list[i].kind = 3;
            list[i].garden = 1;
        }
        GardenTreeRecord r = Rec(2, 3, 50, 100, -10, -10, -10);
        Task* t = Make(&r);
        ASSERT_NE(t, nullptr);
        Step(t, 100);
        const float expected = c.regrows ? -0.1f + 100 * 0.00005f : -0.1f;
        for (const AlTreeFruitSlot& f : W(t)->fruit) EXPECT_NEAR(f.ripeness, expected, 1e-5f);
        FreeTask(t);
        for (Task& f : live) ALW_Unregister(&f);
    }
}

TEST_F(TreeTest, AShakenDownFruitIsTheTreeKindPlusTwoOrTheGardensOwn) {
    struct Case {
        const char* what;
        uint8_t kind, stage;
        int32_t area;
        int32_t fruitKind;
    } cases[] = {
        {"tree kind 1", 1, 3, 1, 3}, {"tree kind 6", 6, 3, 2, 8}, {"garden 1", 8, 5, 1, 0},
        {"garden 2", 8, 5, 2, 1},    {"garden 3", 8, 5, 3, 2},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        crt::srand(uint32_t(c.kind * 7 + c.area));
        ALW_ClearAll();
        AL_ClearItemList(kAlwFruit);
        AL_CurrentArea = AL_NextArea = c.area;
        // Ripe fruit: 1.0 read from 100 (x 0.01) or from 50 (x 0.02).
        const int8_t ripe = c.stage == 5 ? 50 : 100;
        GardenTreeRecord r = Rec(c.kind, c.stage, 50, 100, ripe, ripe, ripe);
        Task* t = Make(&r);
        ASSERT_NE(t, nullptr);
        // A shake starts above 0.95 and ends below 0.1; each counts the ripe
        // slots down (11 to 24 shakes to the first drop).
        int shakes = 0;
        while (ALW_Count(kAlwFruit) == 0 && shakes < 30) {
            StepPushed(t, 1.0f);
            StepPushed(t, 0.0f);
            ++shakes;
        }
        // Slots whose countdowns agree drop on the same shake.
        const int32_t dropped = ALW_Count(kAlwFruit);
        EXPECT_GE(dropped, 1);
        EXPECT_LE(dropped, 3);
        EXPECT_GE(shakes, 11);
        EXPECT_LE(shakes, 24);
        // The fruit took save entries of their kind.
        EXPECT_EQ(AL_CountSavedItems(kAlwFruit), dropped);
        for (int32_t n = 0; n < dropped; ++n) {
            Task* fruit = ALW_GetTask(kAlwFruit, 0);
            ASSERT_NE(fruit, nullptr);
            EXPECT_EQ(fruit->objectWork->ang.x, c.fruitKind);
            FreeTask(fruit);
        }
        FreeTask(t);
    }
    // Pushes without the end of a shake drop nothing.
    GardenTreeRecord r = Rec(3, 3, 50, 100, 100, 100, 100);
    Task* t = Make(&r);
    ASSERT_NE(t, nullptr);
    for (int i = 0; i < 60; ++i) StepPushed(t, 1.0f);
    EXPECT_EQ(ALW_Count(kAlwFruit), 0);
}

TEST_F(TreeTest, CountsByStageFollowTheLiveTrees) {
    GardenRecord* g = AL_GetCurrentGarden();
    for (int i = 0; i < kGardenTreeCount; ++i) g->trees[i] = Rec(0, 0);
    g->trees[0] = Rec(8, 5);
    g->trees[1] = Rec(8, 5);
    g->trees[3] = Rec(2, 3, 50, 90);
    g->trees[4] = Rec(2, 2, 10, 90);
    g->trees[10] = Rec(4, 1, 0, 10);
    g->trees[11] = Rec(0, 3);  // kind 0: an empty plot
    int32_t counts[kTreeStages];
    AL_CountTreesByStage(counts);
    EXPECT_EQ(std::vector<int32_t>(counts, counts + kTreeStages), (std::vector<int32_t>{16, 1, 1, 1, 0, 2}));
    // A live young tree watered into a grown one counts as grown before any store.
    Task* t = Make(&g->trees[4]);
    ASSERT_NE(t, nullptr);
    StepWatered(t);
    Step(t, 382);
    AL_CountTreesByStage(counts);
    EXPECT_EQ(std::vector<int32_t>(counts, counts + kTreeStages), (std::vector<int32_t>{16, 1, 0, 2, 0, 2}));
}

}  // namespace
