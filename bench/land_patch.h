// In-memory land for the benchmarks: rolling grid patches of collided quads
// laid side by side in one land table, started with everything in reach.
#pragma once
#include <cmath>
#include <cstdint>
#include <memory>
#include <vector>

#include "src/land/land.h"
#include "src/land/landcoll.h"
#include "src/kernel/memory.h"
#include "src/player/player.h"
#include "src/kernel/task.h"

namespace benchland {

// One collided land patch: a grid of nx x nz quads (two triangles each) with
// gently rolling heights, built in memory.
struct Patch {
    std::vector<VxVector> vertices;
    std::vector<uint16_t> indices;
    LandMeshSet set = {};
    LandCollisionModel model = {};
    VxObject node = {};
    Patch(float x0, float z0, int nx, int nz, float cell) {
        for (int j = 0; j <= nz; ++j)
            for (int i = 0; i <= nx; ++i) {
                const float x = x0 + cell * float(i), z = z0 + cell * float(j);
                vertices.push_back({x, 2.0f * std::sin(x * 0.05f) * std::cos(z * 0.05f), z});
            }
        for (int j = 0; j < nz; ++j)
            for (int i = 0; i < nx; ++i) {
                const uint16_t a = uint16_t(j * (nx + 1) + i);
                indices.insert(indices.end(), {a, uint16_t(a + nx + 1), uint16_t(a + 1), uint16_t(a + nx + 2)});
            }
        set.kindMaterial = 1u << 14;
        set.primitiveCount = uint16_t(nx * nz);
        set.indices = indices.data();
        model.vertices = vertices.data();
        model.meshSets = &set;
        model.meshSetCount = 1;
        model.centre = {x0 + cell * float(nx) / 2, 0, z0 + cell * float(nz) / 2};
        model.radius = cell * std::sqrt(float(nx * nx + nz * nz)) / 2 + 3;
        node.model = &model;
        node.scl[0] = node.scl[1] = node.scl[2] = 1;
    }
};

// A land table of `patches` patches of `triangles` triangles each (a multiple
// of 50), laid side by side along x.
struct Scene {
    std::vector<std::unique_ptr<Patch>> patches;
    std::vector<LandEntry> entries;
    LandTable table = {};
    Scene(int patchCount, int triangles, float cell) {
        const int nz = 25, nx = triangles / 2 / nz;
        for (int p = 0; p < patchCount; ++p) {
            patches.push_back(std::make_unique<Patch>(float(p) * cell * float(nx), -cell * nz / 2, nx, nz, cell));
            const LandCollisionModel& m = patches.back()->model;
            entries.push_back({m.centre.x, m.centre.y, m.centre.z, m.radius, &patches.back()->node, 0, 0, kLandSolid});
        }
        table.entryCount = int16_t(entries.size());
        table.visibleCount = 0;
        table.drawDistance = 1000;
        table.entries = entries.data();
    }
    // Starts the land on the table with everything in reach and fills the cache.
    void Start() {
        InstallAllocatorTable();
        InitPlayerCommon();
        LandInitBuffers();
        InitLandPolygonCache();
        StartLandManager(&table);
        LandViewerReach = 100000.0f;
        LandViewCameras[0].pos = {0, 0, 0};
        UpdateLandPolygonCache();
    }
    void Stop() {
        StopLandManager();
        LandFreeBuffers();
        InitLandPolygonCache();
        FreeAllTasks();
        SweepDeferredFree(1);
    }
    float Width() const { return entries.back().centreX + entries.back().radius; }
};

}  // namespace benchland
