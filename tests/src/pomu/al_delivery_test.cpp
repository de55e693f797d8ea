// Item delivery: the two phases' frames (every 17th frame, the newest animal
// first, then the last pending entry first), a kind of 25 or more spending its
// turn, an egg kept pending in a full garden, the launch values drawn from the
// game generator, entries past the live count left alone, and the save
// validation of part slots and pending deliveries.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <vector>

#include "platform/crt.h"
#include "src/kernel/task.h"
#include "src/object/objects.h"
#include "src/player/move_work.h"
#include "src/player/player.h"
#include "src/pomu/al_animal.h"
#include "src/pomu/al_delivery.h"
#include "src/pomu/al_garden_save.h"
#include "src/pomu/al_world.h"
#include "src/pomu/pomu_mode.h"
#include "tests/support/object_kernel_hooks.h"

namespace {

// The game generator written out: x = x * 214013 + 2531011, draw (x >> 16) &
// 0x7FFF over 32,768.
struct AnimalDeliveryDraws {
    uint32_t x;
    float next() {
        x = x * 214013u + 2531011u;
        return float((x >> 16) & 0x7FFF) / 32768.0f;
    }
};

class DeliveryTest : public ::testing::Test {
protected:
    void SetUp() override {
        hooks.Install();
        FreeAllTasks();
        ALW_ClearAll();
        crt::srand(5);
        AL_CurrentArea = AL_NextArea = kAreaNeutralGarden;
        AL_GardenSelector = 0;
        std::memset(AL_GardenBuffer(0), 0, kGardenSaveSize);
        for (int32_t category : {kAlwFruit, kAlwSeed, kAlwHat, kAlwAnimal}) AL_ClearItemList(category);
        AL_GardenState = AL_LiveGardenState{};
        for (GardenPendingItem& p : AL_GardenState.pending) p.category = 0xFF;
        savedRows_[0] = ExtraIconRows[0];
        savedRows_[1] = ExtraIconRows[1];
        savedRows_[2] = ExtraIconRows[2];
        ExtraIconRows[0] = ExtraIconRows[1] = ExtraIconRows[2] = ExtraIconRow{};
        savedPlayer_ = PlayerObjectWorks[0];
        player_ = ObjectWork{};
        player_.pos = {10.0f, 2.0f, -5.0f};
        PlayerObjectWorks[0] = &player_;
    }
    void TearDown() override {
        FreeAllTasks();
        SweepDeferredFree(1);
        ALW_ClearAll();
        for (int i = 0; i < 3; ++i) ExtraIconRows[i] = savedRows_[i];
        PlayerObjectWorks[0] = savedPlayer_;
        AL_GardenState = AL_LiveGardenState{};
        AL_CurrentArea = AL_NextArea = kAreaNone;
        hooks.Restore();
    }
    ExtraIconRow& Side() { return ExtraIconRows[ExtraIconRowOf(0)]; }
    void Collect(std::initializer_list<uint32_t> kinds) {
        ExtraIconRow& row = Side();
        for (uint32_t k : kinds) row.icons[row.count++].kind = k;
    }
    void Pending(std::initializer_list<std::pair<int8_t, int8_t>> items) {
        for (const auto& [category, kind] : items) {
            GardenPendingItem& p = AL_GardenState.pending[AL_GardenState.pendingCount++];
            p.category = uint8_t(category);
            p.kind = uint8_t(kind);
        }
    }
    // Runs the manager a frame at a time (at most `frames`), noting on which
    // frames an item appeared and when the phase changed and the task ended.
    struct Run {
        std::vector<int> animalFrames, fruitFrames, seedFrames;
        int switchFrame = -1, endFrame = -1;
        std::vector<int> animalKinds, fruitKinds;
    };
    Run Deliver(Task* task, int frames) {
        Run run;
        int animals = 0, fruit = 0, seeds = 0;
        for (int f = 1; f <= frames; ++f) {
            const TaskCallback before = task->exec;
            task->exec(task);
            if (before == AL_MinimalCreateManagerExecutor && task->exec == AL_DeliverPendingItems) run.switchFrame = f;
            if (task->exec == FreeTask && run.endFrame < 0) run.endFrame = f;
            if (ALW_Count(kAlwAnimal) > animals) {
                run.animalFrames.push_back(f);
                for (int i = 0; i < ALW_Capacity(kAlwAnimal); ++i)
                    if (ALW_Entry* e = ALW_EntryAt(kAlwAnimal, i); e != nullptr && e->task != nullptr)
                        if (int(run.animalKinds.size()) < ALW_Count(kAlwAnimal) && i >= animals)
                            run.animalKinds.push_back(e->task->objectWork->character);
                animals = ALW_Count(kAlwAnimal);
            }
            if (ALW_Count(kAlwFruit) > fruit) {
                run.fruitFrames.push_back(f);
                for (int i = 0; i < ALW_Capacity(kAlwFruit); ++i)
                    if (ALW_Entry* e = ALW_EntryAt(kAlwFruit, i); e != nullptr && e->task != nullptr && i >= fruit)
                        run.fruitKinds.push_back(e->task->objectWork->ang.x);
                fruit = ALW_Count(kAlwFruit);
            }
            if (ALW_Count(kAlwSeed) > seeds) {
                run.seedFrames.push_back(f);
                seeds = ALW_Count(kAlwSeed);
            }
            if (task->exec == FreeTask) break;
        }
        return run;
    }

    sampletest::ObjectKernelHooks hooks;
    ObjectWork player_{};
    ObjectWork* savedPlayer_ = nullptr;
    ExtraIconRow savedRows_[3]{};
};

TEST_F(DeliveryTest, ThreeAnimalsAndTwoFruitComeOutSeventeenFramesApart) {
    Collect({2, 7, 11});
    Pending({{3, 5}, {3, 9}});
    Task* task = AL_CreateMinimalManager();
    ASSERT_NE(task, nullptr);
    EXPECT_EQ(AL_DeliveryPending(task), 2);
    const Run run = Deliver(task, 200);
    EXPECT_EQ(run.animalFrames, (std::vector<int>{17, 34, 51}));
    EXPECT_EQ(run.animalKinds, (std::vector<int>{11, 7, 2}));  // the newest first
    EXPECT_EQ(run.switchFrame, 68);
    EXPECT_EQ(run.fruitFrames, (std::vector<int>{85, 102}));
    EXPECT_EQ(run.fruitKinds, (std::vector<int>{9, 5}));  // the last entry first
    EXPECT_EQ(run.endFrame, 119);
    EXPECT_EQ(Side().count, 0);
    EXPECT_EQ(Side().hold, 100);
    EXPECT_EQ(AL_GardenState.pendingCount, 0u);
    // Each delivered item took a save entry of its list.
    auto taken = [](int32_t category) {
        int n = 0;
        const GardenItemEntry* list = AL_ItemList(AL_GetCurrentGarden(), category);
        for (int i = 0; i < AL_ItemListEntries(category); ++i) n += list[i].kind >= 0 ? 1 : 0;
        return n;
    };
    EXPECT_EQ(taken(kAlwAnimal), 3);
    EXPECT_EQ(taken(kAlwFruit), 2);
}

TEST_F(DeliveryTest, TurnsByCollectedKindAndPendingCategory) {
    struct Row {
        const char* what;
        uint32_t collected;  // 99: none
        int8_t category, kind;
        int animals, drives, fruit, seeds, hats;
        uint32_t pendingLeft;
    };
    const Row rows[] = {
        {"kind 25 spends its turn", 25, -2, 0, 0, 0, 0, 0, 0, 0},
        {"kind 40 likewise", 40, -2, 0, 0, 0, 0, 0, 0, 0},
        {"a drive", 22, -2, 0, 0, 1, 0, 0, 0, 0},
        {"an animal", 20, -2, 0, 1, 0, 0, 0, 0, 0},
        {"a seed", 99, 7, 3, 0, 0, 0, 1, 0, 0},
        {"a hat", 99, 9, 4, 0, 0, 0, 0, 1, 0},
        {"an unknown category", 99, 5, 1, 0, 0, 0, 0, 0, 0},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.what);
        FreeAllTasks();
        SweepDeferredFree(1);
        ALW_ClearAll();
        Side() = ExtraIconRow{};
        AL_GardenState = AL_LiveGardenState{};
        if (r.collected != 99) Collect({r.collected});
        if (r.category != -2) Pending({{r.category, r.kind}});
        Task* task = AL_CreateMinimalManager();
        ASSERT_NE(task, nullptr);
        const Run run = Deliver(task, 200);
        int drives = 0, animals = 0;
        for (int i = 0; i < ALW_Capacity(kAlwAnimal); ++i)
            if (ALW_Entry* e = ALW_EntryAt(kAlwAnimal, i); e != nullptr && e->task != nullptr)
                (AL_AnimalWorkOf(e->task) != nullptr ? animals : drives) += 1;
        EXPECT_EQ(animals, r.animals);
        EXPECT_EQ(drives, r.drives);
        EXPECT_EQ(ALW_Count(kAlwFruit), r.fruit);
        EXPECT_EQ(ALW_Count(kAlwSeed), r.seeds);
        EXPECT_EQ(ALW_Count(kAlwHat), r.hats);
        EXPECT_EQ(AL_GardenState.pendingCount, r.pendingLeft);
        // One collected entry: its turn on 17, the switch on 34; without one
        // the switch comes on 17.
        EXPECT_EQ(run.switchFrame, r.collected != 99 ? 34 : 17);
    }
}

TEST_F(DeliveryTest, AnEggStaysPendingWhileTheGardenHoldsEightCreatures) {
    GardenRecord* g = AL_GetCurrentGarden();
    for (int i = 0; i < 8; ++i) {
        g->slots[i].data.kind = 5;
        g->slots[i].data.garden = 1;
    }
    Pending({{1, 12}, {3, 2}});
    Task* task = AL_CreateMinimalManager();
    ASSERT_NE(task, nullptr);
    const Run run = Deliver(task, 200);
    // The fruit (the last entry) on 34, the egg's turn on 51 changes nothing.
    EXPECT_EQ(run.fruitFrames, (std::vector<int>{34}));
    EXPECT_EQ(ALW_Count(kAlwEgg), 0);
    EXPECT_EQ(AL_GardenState.pendingCount, 1u);
    EXPECT_EQ(AL_GardenState.pending[0].category, 1);
    EXPECT_EQ(AL_GardenState.pending[0].kind, 12);
    EXPECT_EQ(run.endFrame, 68);
}

TEST_F(DeliveryTest, OnlyEntriesBelowTheLiveCountAreTaken) {
    // The snapshot says five, but only two entries are live when the turns come.
    Pending({{3, 1}, {3, 2}, {3, 3}, {3, 4}, {3, 6}});
    Task* task = AL_CreateMinimalManager();
    ASSERT_NE(task, nullptr);
    AL_GardenState.pendingCount = 2;
    const Run run = Deliver(task, 200);
    EXPECT_EQ(run.fruitKinds, (std::vector<int>{2, 1}));
    EXPECT_EQ(AL_GardenState.pendingCount, 0u);
    EXPECT_EQ(AL_GardenState.pending[2].kind, 3);  // never touched
}

TEST_F(DeliveryTest, LaunchValuesComeFromThreeFreshDraws) {
    const int32_t yaws[] = {0, 0x4000, 12345, -20000};
    AnimalDeliveryDraws draws{77};
    crt::srand(77);
    for (int i = 0; i < 40; ++i) {
        player_.ang.y = yaws[i % 4];
        VxVector at{}, v{};
        ASSERT_TRUE(AL_DeliveryLaunch(&at, &v));
        const float r1 = draws.next(), r2 = draws.next();
        draws.next();
        const float up = 0.96f + (0.5f - r1) * 0.32f;
        const float forward = 0.56f + (0.5f - r2) * 0.4f;
        EXPECT_FLOAT_EQ(at.x, 10.0f);
        EXPECT_FLOAT_EQ(at.y, 6.5f);
        EXPECT_FLOAT_EQ(at.z, -5.0f);
        EXPECT_NEAR(v.y, up, 1e-6f);
        EXPECT_NEAR(std::sqrt(v.x * v.x + v.z * v.z), forward, 1e-5f);
        EXPECT_GE(v.y, 0.80f - 1e-6f);
        EXPECT_LE(v.y, 1.12f + 1e-6f);
        EXPECT_GE(forward, 0.36f - 1e-6f);
        EXPECT_LE(forward, 0.76f + 1e-6f);
    }
}

TEST_F(DeliveryTest, TheValidationEmptiesBadPartSlotsAndUnknownPendingItems) {
    GardenRecord* g = AL_GetCurrentGarden();
    std::memset(g->pending, 0xFF, sizeof g->pending);
    PomuData& d = g->slots[3].data;
    d.kind = 5;
    d.garden = 2;
    const uint8_t parts[8] = {0, 20, 21, 0xFF, 0xFE, 7, 200, 3};
    std::memcpy(d.memory, parts, 8);
    const GardenPendingItem items[5] = {{1, 68}, {3, 24}, {7, 6}, {9, 85}, {4, 1}};
    std::memcpy(g->pending, items, sizeof items);
    g->pendingCount = 5;
    AL_ValidateGardenData(g);
    const uint8_t partsAfter[8] = {0, 20, 0xFF, 0xFF, 0xFF, 7, 0xFF, 3};
    for (int i = 0; i < 8; ++i) EXPECT_EQ(d.memory[i], partsAfter[i]) << "slot " << i;
    const uint8_t categoriesAfter[5] = {1, 0xFF, 7, 0xFF, 0xFF};
    for (int i = 0; i < 5; ++i) EXPECT_EQ(g->pending[i].category, categoriesAfter[i]) << "entry " << i;
}

}  // namespace
