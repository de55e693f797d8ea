// Shared set-up of the enemy benchmarks: an empty task and collision world
// with the group counts cleared, texture lists that load without files, and a
// square grid of one-quad rolling land patches started with everything in
// reach.
#pragma once
#include <cmath>
#include <memory>
#include <vector>

#include "land_patch.h"
#include "src/enemy/enemy.h"
#include "src/kernel/memory.h"
#include "src/kernel/task.h"
#include "src/land/c_colli.h"
#include "src/land/land.h"
#include "src/land/landcoll.h"

namespace benchenemy {

// No tasks, no deferred frees, empty collision lists, no enemy groups.
inline void ClearEnemyWorld() {
    InstallAllocatorTable();
    FreeAllTasks();
    SweepDeferredFree(1);
    CollisionResetAll();
    ClearEnemyGroupCounts();
}

// Texture lists that load (and release) without files; no sounds to stop.
inline void QuietEnemyTextures() {
    EnemyCalls.loadTexlist = [](const char*, VxTexlist*) -> int32_t { return 1; };
    EnemyCalls.releaseTexlist = [](VxTexlist*) -> int32_t { return 0; };
    EnemyCalls.stopOwnerSounds = [](uint32_t) {};
}

// Place i of `count` on a spiral round the origin, 10 above the ground: the
// angle turns by 0.7 a place and the distance grows from 10 to 10 + `reach`.
inline VxVector SpiralPlace(int i, int count, float reach) {
    const float a = float(i) * 0.7f, r = 10.0f + reach * float(i) / float(count);
    return {r * std::cos(a), 10.0f, r * std::sin(a)};
}

// `count` entries of one rolling quad (`cell` units) each on a square grid
// centred on the origin.
struct QuadGrid {
    std::vector<std::unique_ptr<benchland::Patch>> patches;
    std::vector<LandEntry> entries;
    LandTable table = {};
    explicit QuadGrid(int count, float cell = 20.0f) {
        const int side = int(std::ceil(std::sqrt(float(count))));
        for (int i = 0; i < count; ++i) {
            const float x0 = float(i % side - side / 2) * cell, z0 = float(i / side - side / 2) * cell;
            patches.push_back(std::make_unique<benchland::Patch>(x0, z0, 1, 1, cell));
            const LandCollisionModel& m = patches.back()->model;
            entries.push_back({m.centre.x, m.centre.y, m.centre.z, m.radius, &patches.back()->node, 0, 0, kLandSolid});
        }
        table.entryCount = int16_t(entries.size());
        table.visibleCount = 0;
        table.drawDistance = 1000;
        table.entries = entries.data();
    }
    // The land manager on the grid with everything in reach, the polygon
    // cache filled.
    void StartLand() {
        LandInitBuffers();
        InitLandPolygonCache();
        StartLandManager(&table);
        LandViewerReach = 100000.0f;
        LandViewCameras[0].pos = {0, 0, 0};
        UpdateLandPolygonCache();
    }
    void StopLand() {
        StopLandManager();
        LandFreeBuffers();
        InitLandPolygonCache();
    }
};

}  // namespace benchenemy
