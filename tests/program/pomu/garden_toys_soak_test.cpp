// A long garden run in process, drawing off: the sample tree's garden with
// toys ("garden_toys.bin": eight creatures of the neutral garden, every toy
// bit) loaded through the garden mode into the neutral garden, which builds
// its TV, ball and box; the radio and the rocking horse of the other gardens
// are set down beside them, so every toy runs. From a fixed seed the garden
// runs 30,000 frames (KORVALE_GARDEN_SOAK=N with N above that runs N): on
// every frame each registry category's count equals its occupied entries and
// every occupied entry belongs to a live task; at the end the store seals the
// garden buffer, whose seal checks and whose values need no validation, and a
// second run from the same seed leaves the same bytes.
#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <set>
#include <string>
#include <vector>

#include "platform/crt.h"
#include "src/kernel/task.h"
#include "src/land/c_colli.h"
#include "src/land/landcoll.h"
#include "src/player/player.h"
#include "src/pomu/al_garden_save.h"
#include "src/pomu/al_toy/al_horse.h"
#include "src/pomu/al_toy/al_radicase.h"
#include "src/pomu/al_world.h"
#include "src/pomu/garden_report.h"
#include "src/pomu/pomu_mode.h"
#include "src/pomu/pomu_standins.h"
#include "tests/support/garden_save_file.h"
#include "tests/support/sample_scene.h"
#include "tools/fixture/sample_garden_toys_save.h"

namespace {

constexpr int kToysSoakFrames = 30000;
constexpr unsigned kToysSoakSeed = 123;
constexpr int kToysKinds = 5;  // TV, radio, ball, box, horse
// Where the radio and the horse stand in the neutral garden: on its flat
// floor, clear of the blocks, the pond and the other toys.
constexpr VxVector kToysRadioAt = {-40.0f, 0.0f, -100.0f};
constexpr VxVector kToysHorseAt = {20.0f, 0.0f, -150.0f};

int ToysSoakFrames() {
    const char* soak = std::getenv("KORVALE_GARDEN_SOAK");
    const int n = soak != nullptr ? std::atoi(soak) : 0;
    return n > kToysSoakFrames ? n : kToysSoakFrames;
}

void ToysSoakNoEffect(int32_t) {}
void ToysSoakPlayerExec(Task*) {}

// Every task linked in the level rings.
std::set<const Task*> ToysLiveTasks() {
    std::set<const Task*> live;
    for (Task* head : TaskLevelHeads) {
        if (head == nullptr) continue;
        Task* t = head;
        do {
            live.insert(t);
            t = t->next;
        } while (t != nullptr && t != head);
    }
    return live;
}

// An empty text when the registry agrees with itself and the tasks, else what
// disagrees first.
std::string ToysRegistryFault() {
    const std::set<const Task*> live = ToysLiveTasks();
    for (int32_t c = 0; c < kAlwCategoryCount; ++c) {
        int32_t occupied = 0;
        for (int32_t i = 0; i < ALW_Capacity(c); ++i) {
            const ALW_Entry* e = ALW_EntryAt(c, i);
            if (e == nullptr || e->task == nullptr) continue;
            ++occupied;
            if (live.count(e->task) == 0)
                return "category " + std::to_string(c) + " entry " + std::to_string(i) + " holds a task that is gone";
        }
        if (occupied != ALW_Count(c))
            return "category " + std::to_string(c) + " counts " + std::to_string(ALW_Count(c)) + " of " +
                   std::to_string(occupied) + " occupied entries";
    }
    return {};
}

class GardenToysSoakTest : public sampletest::SampleTreeScene {
protected:
    void SetUp() override {
        SampleTreeScene::SetUp();
        if (HasFatalFailure()) return;
        setenv("KORVALE_GARDEN_AREA", "1", 1);
        AL_EffectPlayer = ToysSoakNoEffect;
    }
    void TearDown() override {
        EndRun();
        unsetenv("KORVALE_GARDEN_AREA");
        SampleTreeScene::TearDown();
    }
    void EndRun() {
        FreeObjectTasks();
        PomuMainDestructor();
        FreeAllTasks();
        SweepDeferredFree(0);
        PlayerTasks[0] = nullptr;
        PlayerObjectWorks[0] = nullptr;
        PlayerWorks[0] = nullptr;
        PlayerVelocityWorks[0] = nullptr;
    }
    static void Frame() {
        for (int32_t level = 0; level <= 5; ++level) ExecTaskLevel(level);
        CollisionPass();
        UpdateLandPolygonCache();
        SweepDeferredFree(0);
    }
    // One run from the seed: the garden entered from the record, the toys
    // counted, `frames` frames each checked, then the store; the current
    // garden buffer after it in *save.
    void Run(int frames, std::vector<uint8_t>* save) {
        EndRun();
        std::memset(GardenSaveData, 0, sizeof GardenSaveData);
        AL_GardenSelector = 0;
        fixture::GardenSaveFixture record = fixture::SampleGardenToysRecord();
        ASSERT_EQ(record.data.size(), sizeof(GardenRecord));
        crt::srand(kToysSoakSeed);
        gardenfile::ResetGardenMode();
        Task* player = CreateTaskWithWorks(kTaskWorkObject | kTaskWorkVelocity, 1, ToysSoakPlayerExec, "player");
        ASSERT_NE(player, nullptr);
        hands_ = PlayerWork{};
        PlayerTasks[0] = player;
        PlayerObjectWorks[0] = player->objectWork;
        PlayerWorks[0] = &hands_;
        PlayerVelocityWorks[0] = player->velocityWork;
        PomuMainConstructor();
        gardenfile::PlaceGardenRecord(record.data.data());
        ASSERT_NE(gardenfile::RunGardenModeToPlay(), nullptr);
        ASSERT_EQ(AL_CurrentArea, kAreaNeutralGarden);
        Frame();  // the area's build
        ASSERT_NE(ALO_CreateRadicase(&kToysRadioAt), nullptr);
        ASSERT_NE(ALO_CreateHorse(&kToysHorseAt), nullptr);
        Frame();  // the horse's first exec finishes its set-up
        AL_ResetDecisionCounts();
        EXPECT_EQ(ALW_Count(kAlwPomu), fixture::kToysCreatures);
        EXPECT_EQ(ALW_Count(kAlwToy), kToysKinds);
        for (int f = 0; f < frames; ++f) {
            Frame();
            const std::string fault = ToysRegistryFault();
            ASSERT_TRUE(fault.empty()) << "frame " << f << ": " << fault;
        }
        EXPECT_EQ(AL_NeutralGardenWatch.steady, AL_NeutralGardenWatch.frames);
        // The creatures decided, at least once each on the whole.
        EXPECT_GE(AL_GardenDecisions.made, uint32_t(fixture::kToysCreatures));
        // The store at the garden's end writes the live state back and seals.
        AL_StoreGardenData();
        GardenRecord* garden = AL_GetCurrentGarden();
        EXPECT_NE(AL_CheckGarden(garden), 0);
        GardenRecord copy;
        std::memcpy(&copy, garden, sizeof copy);
        EXPECT_EQ(AL_ValidateGardenData(&copy), 0);
        const uint8_t* bytes = reinterpret_cast<const uint8_t*>(garden);
        save->assign(bytes, bytes + sizeof(GardenRecord));
        EndRun();
    }
    PlayerWork hands_{};
};

TEST_F(GardenToysSoakTest, EightCreaturesAndEveryToyKeepTheRegistryWholeAndRepeatTheirSave) {
    const int frames = ToysSoakFrames();
    std::vector<uint8_t> first, second;
    ASSERT_NO_FATAL_FAILURE(Run(frames, &first));
    ASSERT_NO_FATAL_FAILURE(Run(frames, &second));
    ASSERT_EQ(first.size(), second.size());
    size_t differ = first.size();
    for (size_t i = 0; i < first.size() && differ == first.size(); ++i)
        if (first[i] != second[i]) differ = i;
    EXPECT_EQ(differ, first.size()) << "the saves differ first at byte " << differ;
    // The garden lived: its creatures are still there, in the neutral garden.
    int creatures = 0;
    for (int s = 0; s < kPomuSlotCount; ++s) {
        const PomuData* d = reinterpret_cast<const PomuData*>(first.data() + kPomuSlotOffset + size_t(s) * 2048);
        if (d->kind != 0 && d->garden == 1) ++creatures;
    }
    EXPECT_GE(creatures, fixture::kToysCreatures);
}

}  // namespace
