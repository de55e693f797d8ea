// A creature's sight lists: the range and angle limits, the categories each
// list reads, the nearest find and its ties, the 32-find limit of a list, and
// the player and toy lookups.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstring>
#include <vector>

#include "src/kernel/memory.h"
#include "src/player/player.h"
#include "src/pomu/al_perception.h"
#include "src/pomu/al_world.h"
#include "src/pomu/pomu_work.h"
#include "src/kernel/task.h"

namespace {

alignas(16) uint8_t g_workBlock[kPomuWorkSize];

class PerceptionTest : public ::testing::Test {
protected:
    void SetUp() override {
        InstallAllocatorTable();
        FreeAllTasks();
        ALW_ClearAll();
        PlayerTasks[0] = nullptr;
        std::memset(g_workBlock, 0, sizeof g_workBlock);
        creature = CreateTask(2, EmptyFunction, "creature");
        ASSERT_NE(creature, nullptr);
        creature->objectWork = reinterpret_cast<ObjectWork*>(g_workBlock);
        work = PomuWorkOf(creature);
        ASSERT_EQ(ALW_Register(kAlwPomu, creature, 0, nullptr), 1);
        AL_InitPerception(creature);
    }
    void TearDown() override {
        PlayerTasks[0] = nullptr;
        if (creature != nullptr) creature->objectWork = nullptr;  // the test's own block
        FreeAllTasks();
    }
    // A thing at (x, 0, z), registered in the category (or not when -1).
    Task* Thing(int32_t category, float x, float z) {
        Task* t = CreateTaskWithWorks(kTaskWorkObject, 2, EmptyFunction, "thing");
        EXPECT_NE(t, nullptr);
        t->objectWork->pos = {x, 0.0f, z};
        if (category >= 0) {
            EXPECT_EQ(ALW_Register(category, t, 0, nullptr), 1);
        }
        return t;
    }
    const PomuSightList& List(int n) const { return work->perception.lists[n]; }

    Task* creature = nullptr;
    PomuWork* work = nullptr;
};

void ExpectEmpty(const PomuSightList& list) {
    EXPECT_EQ(list.count, 0);
    EXPECT_EQ(list.seen, 0);
    EXPECT_EQ(list.nearest, -1);
    EXPECT_EQ(list.nearestDistance, 100000.0f);
    for (const PomuSightEntry& e : list.entries) {
        for (int16_t u : e.unused) EXPECT_EQ(u, -1);
        EXPECT_EQ(e.distance, 100000.0f);
        EXPECT_EQ(e.valid, 0);
        EXPECT_EQ(e.entry, nullptr);
    }
}

TEST_F(PerceptionTest, InitSetsTheRangeAndAngleAndEmptiesEveryList) {
    std::memset(&work->perception, 0x5A, sizeof work->perception);
    AL_InitPerception(creature);
    EXPECT_EQ(work->perception.sightRange, 50.0f);
    EXPECT_EQ(work->perception.halfAngle, 10012u);
    for (int i = 0; i < kSightListCount; ++i) {
        SCOPED_TRACE(i);
        ExpectEmpty(List(i));
    }
    // Nothing around: nothing seen.
    EXPECT_EQ(AL_UpdatePerception(creature), 0);
    EXPECT_EQ(AL_SeenPlayer(creature), nullptr);
    EXPECT_EQ(AL_NearestToy(creature), nullptr);
}

TEST_F(PerceptionTest, AThingIsSeenOnlyNearerThanTheRangeAndWithinTheHalfAngle) {
    // The creature stands at the origin; the fruit lies on +z (direction 0),
    // so the angle difference is the creature's own facing.
    struct Row {
        float z;
        int32_t facing;
        bool seen;
    };
    const Row rows[] = {
        {50.0f, 0, false},
        {49.99f, 0, true},
        {10.0f, 10011, true},
        {10.0f, 10012, false},
        {10.0f, -10011, true},
        {10.0f, -10012, false},
        {10.0f, 65536 - 10011, true},
        {10.0f, 32768, false},  // straight behind
        {-10.0f, 0, false},     // behind, seen from the front
    };
    Task* fruit = Thing(kAlwFruit, 0.0f, 0.0f);
    for (const Row& row : rows) {
        SCOPED_TRACE(testing::Message() << row.z << " " << row.facing);
        fruit->objectWork->pos = {0.0f, 0.0f, row.z};
        work->object.ang.y = row.facing;
        EXPECT_EQ(AL_UpdatePerception(creature) != 0, row.seen);
        EXPECT_EQ(List(2).seen, row.seen ? 1 : 0);
        EXPECT_EQ(List(2).count, row.seen ? 1 : 0);
        if (row.seen) {
            EXPECT_FLOAT_EQ(List(2).entries[0].distance, std::fabs(row.z));
            EXPECT_EQ(List(2).entries[0].valid, 1);
            EXPECT_EQ(List(2).entries[0].entry, ALW_EntryOf(fruit));
            EXPECT_EQ(List(2).nearest, 0);
        }
    }
    // A narrower eye misses what the default one sees.
    fruit->objectWork->pos = {0.0f, 0.0f, 10.0f};
    work->object.ang.y = 5000;
    work->perception.halfAngle = 5000;
    EXPECT_EQ(AL_UpdatePerception(creature), 0);
    work->perception.halfAngle = 5001;
    work->perception.sightRange = 10.0f;
    EXPECT_EQ(AL_UpdatePerception(creature), 0);
    work->perception.sightRange = 10.5f;
    EXPECT_NE(AL_UpdatePerception(creature), 0);
}

TEST_F(PerceptionTest, EachListReadsItsCategoriesAndSkipsTheCreatureItself) {
    work->object.pos = {100.0f, 0.0f, 100.0f};
    auto at = [](float dz) { return 100.0f + dz; };
    Task* other = Thing(kAlwPomu, 100.0f, at(5.0f));
    Task* fruit = Thing(kAlwFruit, 100.0f, at(6.0f));
    Task* plot = Thing(kAlwPlot, 100.0f, at(7.0f));
    Task* stored = Thing(kAlwTreeStore, 100.0f, at(8.0f));
    Task* toy = Thing(kAlwToy, 100.0f, at(9.0f));
    Thing(kAlwEgg, 100.0f, at(3.0f));
    Thing(kAlwSeed, 100.0f, at(3.0f));
    Thing(kAlwHat, 100.0f, at(3.0f));
    Thing(kAlwAnimal, 100.0f, at(3.0f));
    Thing(-1, 100.0f, at(2.0f));  // not registered
    // A registered task without a work record is skipped.
    Task* bare = CreateTask(2, EmptyFunction, "bare");
    ASSERT_EQ(ALW_Register(kAlwToy, bare, 0, nullptr), 1);
    std::memset(&work->perception.lists[5], 0x33, sizeof(PomuSightList));

    EXPECT_NE(AL_UpdatePerception(creature), 0);
    struct Row {
        int list;
        std::vector<Task*> tasks;
        float nearest;
    };
    const Row rows[] = {{1, {other}, 5.0f}, {2, {fruit}, 6.0f}, {3, {stored, plot}, 7.0f}, {4, {toy}, 9.0f}};
    for (const Row& row : rows) {
        SCOPED_TRACE(row.list);
        const PomuSightList& list = List(row.list);
        ASSERT_EQ(size_t(list.count), row.tasks.size());
        for (size_t i = 0; i < row.tasks.size(); ++i) EXPECT_EQ(list.entries[i].entry->task, row.tasks[i]);
        EXPECT_FLOAT_EQ(list.nearestDistance, row.nearest);
    }
    ExpectEmpty(List(0));  // no player task
    ExpectEmpty(List(5));
    EXPECT_EQ(AL_SeenPlayer(creature), nullptr);
    EXPECT_EQ(AL_NearestToy(creature), toy);
}

TEST_F(PerceptionTest, TheNearestIsStrictlyNearerAndTiesKeepTheHigherRegistryIndex) {
    // Toys at registry indices 0, 1, 2 (scanned 2, 1, 0).
    struct Row {
        float d[3];
        int32_t nearestIndex;  // registry index of the nearest
    };
    const Row rows[] = {
        {{5.0f, 5.0f, 9.0f}, 1},  // a tie of indices 0 and 1
        {{5.0f, 5.0f, 5.0f}, 2},
        {{4.0f, 6.0f, 5.0f}, 0},
        {{7.0f, 3.0f, 3.5f}, 1},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.nearestIndex);
        ALW_ClearAll();
        ASSERT_EQ(ALW_Register(kAlwPomu, creature, 0, nullptr), 1);
        Task* toys[3];
        // Alternate sides so equal distances are different points.
        for (int i = 0; i < 3; ++i) {
            const float s = (i % 2 == 0) ? 0.6f : -0.6f;
            toys[i] = Thing(kAlwToy, s * row.d[i], 0.8f * row.d[i]);
        }
        AL_UpdatePerception(creature);
        const PomuSightList& list = List(4);
        ASSERT_EQ(list.count, 3);
        EXPECT_EQ(list.entries[0].entry->index, 2);
        EXPECT_EQ(list.entries[2].entry->index, 0);
        ASSERT_GE(list.nearest, 0);
        EXPECT_EQ(list.entries[list.nearest].entry->index, row.nearestIndex);
        EXPECT_EQ(AL_NearestToy(creature), toys[row.nearestIndex]);
    }
}

TEST_F(PerceptionTest, FortyFruitInViewFillTheFruitListWithTheFirstThirtyTwoFound) {
    // Fruit i lies 10 + i / 4 ahead, so the nearest of all (index 0) is found
    // last and dropped; the nearest kept is index 8.
    std::vector<Task*> fruit;
    for (int i = 0; i < 40; ++i) fruit.push_back(Thing(kAlwFruit, 0.0f, 10.0f + 0.25f * float(i)));
    Task* toy = Thing(kAlwToy, 1.0f, 20.0f);
    EXPECT_NE(AL_UpdatePerception(creature), 0);
    const PomuSightList& list = List(2);
    EXPECT_EQ(list.count, 32);
    EXPECT_EQ(list.seen, 1);
    for (int k = 0; k < 32; ++k) EXPECT_EQ(list.entries[k].entry, ALW_EntryOf(fruit[39 - k])) << k;
    EXPECT_EQ(list.nearest, 31);
    EXPECT_FLOAT_EQ(list.nearestDistance, 12.0f);
    // The lists after it are whole.
    EXPECT_EQ(List(3).count, 0);
    ExpectEmpty(List(3));
    ASSERT_EQ(List(4).count, 1);
    EXPECT_EQ(List(4).entries[0].entry->task, toy);
    ExpectEmpty(List(5));
}

TEST_F(PerceptionTest, ThePlayerIsSeenThroughTheSameTest) {
    Task* player = CreateTaskWithWorks(kTaskWorkObject, 1, EmptyFunction, "player");
    ASSERT_NE(player, nullptr);
    PlayerTasks[0] = player;
    struct Row {
        float x, z;
        bool seen;
    };
    const Row rows[] = {{3.0f, 4.0f, true}, {0.0f, -4.0f, false}, {0.0f, 60.0f, false}, {-24.0f, 32.0f, true}};
    for (const Row& row : rows) {
        SCOPED_TRACE(row.x);
        player->objectWork->pos = {row.x, 0.0f, row.z};
        EXPECT_EQ(AL_UpdatePerception(creature) != 0, row.seen);
        EXPECT_EQ(AL_SeenPlayer(creature), row.seen ? player : nullptr);
        EXPECT_EQ(List(0).count, row.seen ? 1 : 0);
        if (row.seen) {
            EXPECT_EQ(List(0).entries[0].entry, nullptr);
            EXPECT_FLOAT_EQ(List(0).nearestDistance, std::sqrt(row.x * row.x + row.z * row.z));
        }
    }
}

}  // namespace
