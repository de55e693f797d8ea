// A garden logic step with its objects, beside the same garden without its
// trees and animals (timed in the same run):
//   BM_GardenStepWithTreesAndAnimals  8 creatures, 21 tree plots (7 empty
//                             plots, 7 young and 7 grown trees, the grown ones
//                             swaying under a push every frame), 10 small
//                             animals and 40 fruit on generated land in the
//                             neutral garden, with the registry's control.
//                             step_us is one logic step of the control, the
//                             creatures, trees, animals and fruit (execs and
//                             collision registration, the collision pass
//                             apart); plain_us the same garden's step with
//                             the trees' and animals' execs switched off, so
//                             that they neither step nor register. trees and
//                             animals are the numbers of tasks made.
#include <benchmark/benchmark.h>

#include <cstring>
#include <vector>

#include "bench/side_timer.h"
#include "land_patch.h"
#include "platform/crt.h"
#include "src/kernel/task.h"
#include "src/land/c_colli.h"
#include "src/player/player.h"
#include "src/pomu/al_animal.h"
#include "src/pomu/al_behavior.h"
#include "src/pomu/al_creature.h"
#include "src/pomu/al_garden_save.h"
#include "src/pomu/al_items.h"
#include "src/pomu/al_tree.h"
#include "src/pomu/al_world.h"
#include "src/pomu/pomu_data.h"
#include "src/pomu/pomu_mode.h"
#include "src/pomu/pomu_work.h"

namespace {

constexpr int kObjectsCreatures = 8;
constexpr int kObjectsTrees = 21;
constexpr int kObjectsAnimals = 10;
constexpr int kObjectsFruit = 40;

void ObjectsStep() {
    for (int32_t level = 1; level <= 5; ++level) ExecTaskLevel(level);
}

struct ObjectsSwitch {
    Task* task;
    TaskCallback exec;
};

void ObjectsSetOn(std::vector<ObjectsSwitch>& objects, bool on) {
    for (ObjectsSwitch& o : objects) o.task->exec = on ? o.exec : EmptyFunctionAs<TaskCallback>();
}

void BM_GardenStepWithTreesAndAnimals(benchmark::State& state) {
    benchland::Scene scene(1, 500, 4.0f);  // x 0..40, z -50..50
    scene.Start();
    std::memset(AL_GardenBuffer(0), 0, kGardenSaveSize);
    AL_GardenSelector = 0;
    for (int32_t category : {kAlwFruit, kAlwSeed, kAlwHat, kAlwAnimal}) AL_ClearItemList(category);
    AL_CurrentArea = AL_NextArea = kAreaNeutralGarden;
    crt::srand(7);
    ALW_CreateControl();
    std::vector<PomuData> records(kObjectsCreatures);  // blank: each becomes a child
    int creatures = 0;
    for (int i = 0; i < kObjectsCreatures; ++i) {
        const VxVector at{4.0f + float(i % 4) * 10.0f, 3.0f, -30.0f + float(i / 4) * 40.0f};
        if (Task* t = CreatePomu(&records[i], 0, nullptr, &at, i * 8192)) {
            ++creatures;
            if (PomuData* d = PomuDataOf(t)) d->emotion.drives[(312 - 308) / 2] = 9000;
        }
    }
    for (int i = 0; i < kObjectsFruit; ++i) {
        const VxVector at{1.0f + float(i % 10) * 4.0f, 3.0f, -45.0f + float(i / 10) * 25.0f};
        ALO_CreateFruit(i % kFruitKinds, &at, i * 1638, nullptr, nullptr);
    }
    // The tree records: empty plots, young trees and grown ones with ripe fruit.
    std::vector<GardenTreeRecord> plots(kObjectsTrees);
    std::vector<ObjectsSwitch> objects;
    std::vector<Task*> grown;
    for (int i = 0; i < kObjectsTrees; ++i) {
        const uint8_t stage = uint8_t(i % 3 == 0 ? 0 : i % 3 == 1 ? 2 : 3);
        plots[size_t(i)] = GardenTreeRecord{uint8_t(stage == 0 ? 0 : 1 + i % 7), stage, 50, 80, {90, 60, 30}, 0};
        const VxVector at{2.0f + float(i % 7) * 6.0f, 1.1f, -48.0f + float(i / 7) * 48.0f};
        if (Task* t = ALO_CreateGrowTree(&plots[size_t(i)], &at)) {
            objects.push_back({t, t->exec});
            if (stage == 3) grown.push_back(t);
        }
    }
    const int trees = int(objects.size());
    for (int i = 0; i < kObjectsAnimals; ++i) {
        const VxVector at{3.0f + float(i % 5) * 8.0f, 3.0f, -20.0f + float(i / 5) * 40.0f};
        if (Task* t = AL_CreateMinimal(i * 2 % 21, &at, i * 6553, nullptr, nullptr)) objects.push_back({t, t->exec});
    }
    const int animals = int(objects.size()) - trees;
    if (creatures != kObjectsCreatures || trees != kObjectsTrees || animals != kObjectsAnimals)
        state.SkipWithError("the garden's objects were not all made");
    // Each side runs two steps an iteration: the registry's control does its
    // work by frame parity, so each side sees both parities.
    SideTimer on, off;
    float push = 0.2f;
    for (auto _ : state) {
        for (int i = 0; i < 2; ++i) {
            for (Task* t : grown) PlayerVelocityOf(t->velocityWork)->push = {push, 0.0f, 0.0f};
            push = push > 1.0f ? 0.0f : push + 0.05f;
            const auto t0 = SideTimer::Clock::now();
            ObjectsStep();
            on.Add(t0, SideTimer::Clock::now());
            CollisionPass();
            SweepDeferredFree(0);
        }
        ObjectsSetOn(objects, false);
        for (int i = 0; i < 2; ++i) {
            const auto t1 = SideTimer::Clock::now();
            ObjectsStep();
            off.Add(t1, SideTimer::Clock::now());
            CollisionPass();
            SweepDeferredFree(0);
        }
        ObjectsSetOn(objects, true);
    }
    const double n = 2.0 * static_cast<double>(state.iterations());
    state.counters["step_us"] = on.total * 1e6 / n;
    state.counters["plain_us"] = off.total * 1e6 / n;
    state.counters["step_best_us"] = on.best * 1e6;
    state.counters["plain_best_us"] = off.best * 1e6;
    state.counters["trees"] = trees;
    state.counters["animals"] = animals;
    scene.Stop();
    AL_CurrentArea = AL_NextArea = kAreaNone;
}
BENCHMARK(BM_GardenStepWithTreesAndAnimals)->Unit(benchmark::kMicrosecond);

}  // namespace
