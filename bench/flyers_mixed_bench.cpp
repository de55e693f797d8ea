// µs per logic step with 50, 100 and 200 of the flyers, walkers and bombers,
// mixed (E UNI with spikes, E UNI with orbs, E SARU throwing bombs, E 1000
// standing and flying, E BEETON, E BATABATA, E PATH and E SHOUKO in turn),
// over a generated land of 256 one-quad entries with a player near them all.
// Beside each, the reference: as many E DOSK hoverers (variant 0) on the
// same land. One iteration is one
// logic step of every task level (satellites, shots and bombs included),
// the collision lists emptied after it; sounds and the other outside calls
// are real but the sound layer is not started, so they do nothing. "live"
// counts the enemies left at the end (bomb blasts may take some).
#include <benchmark/benchmark.h>

#include <cmath>
#include <cstdint>
#include <memory>
#include <vector>

#include "land_patch.h"
#include "platform/crt.h"
#include "src/enemy/e_1000.h"
#include "src/enemy/e_batabata.h"
#include "src/enemy/e_beeton.h"
#include "src/enemy/e_dosk.h"
#include "src/enemy/e_path.h"
#include "src/enemy/e_saru.h"
#include "src/enemy/e_shouko.h"
#include "src/enemy/e_uni.h"
#include "src/enemy/enemy.h"
#include "src/kernel/main_gc.h"
#include "src/kernel/memory.h"
#include "src/kernel/task.h"
#include "src/land/c_colli.h"
#include "src/land/land.h"
#include "src/land/landcoll.h"
#include "src/object/o_itembox.h"
#include "src/player/player.h"

namespace {

using benchland::Patch;

constexpr float kCell = 20.0f;
constexpr int kEntries = 256;

void Quiet(const char*) {}

// The reference robots' variant: 0, the plain hoverer (a chaser, variant 1,
// ends at a touch).
float DoskVariant() { return 0.0f; }

struct FlyerScene {
    std::vector<std::unique_ptr<Patch>> patches;
    std::vector<LandEntry> entries;
    LandTable table = {};
    ObjectWork player = {};
    int placed = 0;

    void Start() {
        InstallAllocatorTable();
        FreeAllTasks();
        SweepDeferredFree(1);
        CollisionResetAll();
        ClearEnemyGroupCounts();
        InitPlayerCommon();
        BlastAreaHook = nullptr;  // no blast left from an earlier run
        const int side = 16;
        for (int i = 0; i < kEntries; ++i) {
            const float x0 = float(i % side - side / 2) * kCell, z0 = float(i / side - side / 2) * kCell;
            patches.push_back(std::make_unique<Patch>(x0, z0, 1, 1, kCell));
            const LandCollisionModel& m = patches.back()->model;
            entries.push_back({m.centre.x, m.centre.y, m.centre.z, m.radius, &patches.back()->node, 0, 0, kLandSolid});
        }
        table.entryCount = int16_t(entries.size());
        table.visibleCount = 0;
        table.drawDistance = 1000;
        table.entries = entries.data();
        LandInitBuffers();
        InitLandPolygonCache();
        StartLandManager(&table);
        LandViewerReach = 100000.0f;
        LandViewCameras[0].pos = {0, 0, 0};
        UpdateLandPolygonCache();
        EnemyCalls.loadTexlist = [](const char*, VxTexlist*) -> int32_t { return 1; };
        EnemyCalls.releaseTexlist = [](VxTexlist*) -> int32_t { return 0; };
        EnemyCalls.stopOwnerSounds = [](uint32_t) {};
        DoskCalls.soundOnceAt = [](const VxVector*, int32_t, uint32_t, int32_t, int32_t) -> uint8_t { return 0; };
        DoskCalls.createLight = [](Task*, const VxVector*, int32_t) -> Task* { return nullptr; };
        UniCalls.debugLine = &Quiet;
        SaruCalls.debugLine = &Quiet;
        player.pos = {0, 5, 0};
        PlayerObjectWorks[0] = &player;
        crt::srand(0xDEAD0CABu);
    }
    // One placement on a spiral within 120 of the player.
    void Place(TaskCallback load, VxAngle3 angles, float height, VxVector scale, int index, int count) {
        const float a = float(index) * 0.7f, r = 10.0f + 110.0f * float(index) / float(count);
        Task* t = CreateTaskWithWorks(kTaskWorkObject, 2, load, "placed");
        if (t == nullptr) return;
        t->objectWork->pos = {r * std::cos(a), height, r * std::sin(a)};
        t->objectWork->ang = angles;
        t->objectWork->scale = scale;
        ++placed;
    }
    void Mixed(int count) {
        for (int i = 0; i < count; ++i) {
            switch (i % 9) {
                case 0: Place(&EnemyUniExec, {0, 0x00FF, 0}, 0.0f, {0.0f, 0.0f, 20.0f}, i, count); break;
                case 1: Place(&EnemyUniExec, {0, 0x40FF, 0}, 0.0f, {1.0f, 0.0f, 20.0f}, i, count); break;
                case 2: Place(&EnemySaruExec, {0x1000, 0x00FF, 30}, 0.0f, {0.0f, 0.0f, 60.0f}, i, count); break;
                case 3: Place(&EnemyE1000Exec, {0x0002, 0x00FF, 90}, 0.0f, {0.0f, 2.0f, 60.0f}, i, count); break;
                case 4: Place(&EnemyE1000Exec, {0x0002, 0x00FF, 90}, 20.0f, {1.0f, 2.0f, 60.0f}, i, count); break;
                case 5: Place(&EnemyBeetonExec, {0x0003, 0x40FF, 60}, 30.0f, {50.0f, 0.0f, 100.0f}, i, count); break;
                case 6: Place(&EnemyBatabataExec, {0, 0x00FF, 0}, 10.0f, {60.0f, 40.0f, 100.0f}, i, count); break;
                case 7: Place(&EPath, {int32_t(0x0010), 0x00FF, 0x0010}, 30.0f, {0.1f, 0.0f, 0.0f}, i, count); break;
                default: Place(&EnemyShoukoExec, {0x0001, 0x0001, 0}, 80.0f, {0.0f, 0.0f, 0.0f}, i, count); break;
            }
        }
    }
    void Dosks(int count) {
        for (int i = 0; i < count; ++i) Place(&EDosk, {0, 0, 0x0200}, 10.0f, {DoskVariant(), 2.0f, 40.0f}, i, count);
    }
    void Stop() {
        FreeAllTasks();
        SweepDeferredFree(1);
        PlayerObjectWorks[0] = nullptr;
        ResetDoskCalls();
        ResetUniCalls();
        ResetSaruCalls();
        ResetEnemyCalls();
        StopLandManager();
        LandFreeBuffers();
        InitLandPolygonCache();
    }
};

// The live tasks of level 2 (the enemies themselves; satellites, shots and
// bombs are children or on level 3).
int LiveEnemies() {
    int n = 0;
    Task* head = TaskLevelHeads[2];
    if (head == nullptr) return 0;
    Task* t = head;
    do {
        if (t->exec != &FreeTask) ++n;
        t = t->next;
    } while (t != nullptr && t != head);
    return n;
}

// One logic step; the collision lists are emptied after it, as the E DOSK
// benchmark does (no pass: no enemy ends by touching another).
void Step() {
    ExecAllTaskLevels();
    CollisionResetAll();
    SweepDeferredFree(0);
    ++GlobalFrameCounter;
}

void MixedFlyers(benchmark::State& state) {
    FlyerScene scene;
    scene.Start();
    scene.Mixed(int(state.range(0)));
    for (int i = 0; i < 60; ++i) Step();  // loaded, satellites out, attacks under way
    for (auto _ : state) Step();
    state.counters["enemies"] = double(scene.placed);
    state.counters["live"] = double(LiveEnemies());
    scene.Stop();
}

// The reference: as many E DOSK hoverers.
void DoskReference(benchmark::State& state) {
    FlyerScene scene;
    scene.Start();
    scene.Dosks(int(state.range(0)));
    for (int i = 0; i < 60; ++i) Step();
    for (auto _ : state) Step();
    state.counters["enemies"] = double(scene.placed);
    state.counters["live"] = double(LiveEnemies());
    scene.Stop();
}

BENCHMARK(MixedFlyers)->Arg(50)->Arg(100)->Arg(200)->Unit(benchmark::kMicrosecond);
BENCHMARK(DoskReference)->Arg(50)->Arg(100)->Arg(200)->Unit(benchmark::kMicrosecond);

}  // namespace
