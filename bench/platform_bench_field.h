// The field the platform benchmarks of several stages run in: an empty task
// list, the land's buffers, empty collision lists and enemy groups, one land
// template (a model of radius 50 below 4 GiB, as data records are) standing
// for the stage items given, and a stand-in player 0 (a sphere of radius 5)
// at the origin. `Overrides` is the stage's item override array and
// `Registry` the stage's elevator registry, both emptied before and after.
// A benchmark's field holds it as its last member, so that the tasks are
// freed while the placement slots they point into still stand.
#pragma once
#include <cstddef>
#include <initializer_list>

#include "platform/low_memory.h"
#include "src/kernel/memory.h"
#include "src/kernel/task.h"
#include "src/land/c_colli.h"
#include "src/land/land.h"
#include "src/object/enemy_work.h"
#include "src/player/player.h"

template <auto& Overrides, auto& Registry>
class PlatformBenchField {
public:
    explicit PlatformBenchField(std::initializer_list<size_t> solidItems) {
        InstallAllocatorTable();
        FreeAllTasks();
        SweepDeferredFree(1);
        LandInitBuffers();
        CollisionResetAll();
        for (auto& c : EnemyGroupCounts) c = 0;
        for (Task*& e : Registry) e = nullptr;
        model_ = LowNew<LandCollisionModel>();
        solid_ = LowNew<VxObject>();
        model_->radius = 50.0f;
        solid_->model = model_;
        solid_->scl[0] = solid_->scl[1] = solid_->scl[2] = 1.0f;
        for (const size_t item : solidItems) Overrides[item] = solid_;
        player_ = CreateTaskWithWorks(kTaskWorkObject, 1, &EmptyFunction, "player");
        static const CollisionShape body = {0, kShapeSphere, 0x70, 0, 0, {0, 0, 0}, 5, 0, 0, 0, 0, 0};
        CollisionInit(player_, &body, 1, 0);
        playerWork_ = PlayerWork{};
        PlayerObjectWorks[0] = player_->objectWork;
        PlayerWorks[0] = &playerWork_;
        PlayerTasks[0] = player_;
    }
    ~PlatformBenchField() {
        for (auto& o : Overrides) o = nullptr;
        PlayerObjectWorks[0] = nullptr;
        PlayerWorks[0] = nullptr;
        PlayerTasks[0] = nullptr;
        FreeAllTasks();
        SweepDeferredFree(1);
        for (Task*& e : Registry) e = nullptr;
        CollisionResetAll();
        LandFreeBuffers();
        LowDelete(solid_);
        LowDelete(model_);
    }
    PlatformBenchField(const PlatformBenchField&) = delete;
    PlatformBenchField& operator=(const PlatformBenchField&) = delete;

    Task* Player() const { return player_; }
    PlayerWork& PlayerRecord() { return playerWork_; }

private:
    Task* player_ = nullptr;
    PlayerWork playerWork_{};
    LandCollisionModel* model_ = nullptr;
    VxObject* solid_ = nullptr;
};
