// A flat collided land patch for the character benchmarks, with the land
// manager, polygon cache and players' common data started round it and
// everything in reach; its end stops them and frees every task.
#pragma once
#include <algorithm>
#include <cstdint>
#include <vector>

#include "src/land/land.h"
#include "src/land/landcoll.h"
#include "src/kernel/memory.h"
#include "src/player/player.h"
#include "src/kernel/task.h"

namespace benchland {

// From an empty task list, the players' common data and the land manager on
// `table` with everything in reach, the polygon cache filled.
inline void StartLandInReach(LandTable* table) {
    InstallAllocatorTable();
    FreeAllTasks();
    InitPlayerCommon();
    LandInitBuffers();
    InitLandPolygonCache();
    StartLandManager(table);
    LandViewerReach = 100000.0f;
    LandViewCameras[0].pos = {0, 0, 0};
    UpdateLandPolygonCache();
}

// Stops what `StartLandInReach` started and frees every task.
inline void StopLand() {
    StopLandManager();
    LandFreeBuffers();
    InitLandPolygonCache();
    FreeAllTasks();
    FreePlayerCommon();
    SweepDeferredFree(1);
}

// n x n cells of `cell` units, centred on the origin at y = 0.
struct FlatLand {
    std::vector<VxVector> vertices;
    std::vector<uint16_t> indices;
    LandMeshSet set = {};
    LandCollisionModel model = {};
    VxObject node = {};
    LandEntry entry = {};
    LandTable table = {};
    FlatLand(int n, float cell) {
        const float x0 = -cell * float(n) / 2;
        for (int j = 0; j <= n; ++j)
            for (int i = 0; i <= n; ++i) vertices.push_back({x0 + cell * float(i), 0.0f, x0 + cell * float(j)});
        for (int j = 0; j < n; ++j)
            for (int i = 0; i < n; ++i) {
                const uint16_t a = uint16_t(j * (n + 1) + i);
                indices.insert(indices.end(), {a, uint16_t(a + n + 1), uint16_t(a + 1), uint16_t(a + n + 2)});
            }
        set.kindMaterial = 1u << 14;
        set.primitiveCount = uint16_t(n * n);
        set.indices = indices.data();
        model.vertices = vertices.data();
        model.meshSets = &set;
        model.meshSetCount = 1;
        model.radius = cell * float(n) * 0.75f;
        node.model = &model;
        node.scl[0] = node.scl[1] = node.scl[2] = 1;
        entry = {0, 0, 0, model.radius, &node, 0, 0, kLandSolid};
        table.entryCount = 1;
        table.drawDistance = 1000;
        table.entries = &entry;
        StartLandInReach(&table);
    }
    ~FlatLand() { StopLand(); }
    FlatLand(const FlatLand&) = delete;
    FlatLand& operator=(const FlatLand&) = delete;
};

// The mean and 99th percentile of a set of step times (both 0 for none).
struct Percentiles {
    double mean = 0, p99 = 0;
};
inline Percentiles MeanAndP99(std::vector<double> v) {
    Percentiles p;
    if (v.empty()) return p;
    std::sort(v.begin(), v.end());
    double total = 0;
    for (double s : v) total += s;
    p.mean = total / double(v.size());
    p.p99 = v[size_t(double(v.size()) * 0.99)];
    return p;
}

}  // namespace benchland
