// The camera: µs per camera pass with one and two cameras following players
// over generated land, and with CARMEL searching for a clear view round a
// digger shut in a box of land (one ray test a frame); µs per sphere sweep
// against a buffer of 128 triangles.
#include <benchmark/benchmark.h>

#include <cmath>
#include <cstring>
#include <memory>

#include "land_patch.h"
#include "src/camera/camera.h"
#include "src/kernel/file_ctl.h"
#include "src/kernel/game_flow.h"

namespace {

using benchland::Patch;
using benchland::Scene;

// A closed cube of collided quads round the origin, each face in both windings.
struct Cube {
    std::vector<VxVector> vertices;
    std::vector<uint16_t> indices;
    LandMeshSet set = {};
    LandCollisionModel model = {};
    VxObject node = {};
    explicit Cube(float h) {
        for (int i = 0; i < 8; ++i) vertices.push_back({(i & 1) ? h : -h, (i & 2) ? h : -h, (i & 4) ? h : -h});
        const uint16_t faces[6][4] = {{0, 1, 2, 3}, {4, 5, 6, 7}, {0, 1, 4, 5},
                                      {2, 3, 6, 7}, {0, 2, 4, 6}, {1, 3, 5, 7}};
        for (const auto& f : faces) indices.insert(indices.end(), {f[0], f[1], f[2], f[3], f[1], f[0], f[3], f[2]});
        set.kindMaterial = 1u << 14;
        set.primitiveCount = 12;
        set.indices = indices.data();
        model.vertices = vertices.data();
        model.meshSets = &set;
        model.meshSetCount = 1;
        model.radius = 2 * h;
        node.model = &model;
        node.scl[0] = node.scl[1] = node.scl[2] = 1;
    }
};

ObjectWork g_objects[2];
PlayerWork g_works[2];

void PlacePlayers(int count, int8_t character) {
    for (int p = 0; p < count; ++p) {
        g_objects[p] = {};
        g_works[p] = {};
        g_objects[p].flags = 1;
        g_works[p].characterId = character;
        g_works[p].physics.eyeHeight = 10.0f;
        PlayerObjectWorks[p] = &g_objects[p];
        PlayerWorks[p] = &g_works[p];
    }
}

void RemovePlayers() {
    for (int p = 0; p < 2; ++p) {
        PlayerObjectWorks[p] = nullptr;
        PlayerWorks[p] = nullptr;
    }
}

void StartCameras(int count) {
    CurrentStage = 60;
    std::memset(&CameraBuffers, 0, sizeof CameraBuffers);
    StartCamera(count);
    for (int i = 0; i < 10; ++i) ExecTaskLevel(0);
}

void CameraPass(benchmark::State& state, int cameras) {
    Scene scene(4, 500, 4.0f);
    scene.Start();
    PlacePlayers(cameras, 0);
    StartCameras(cameras);
    float t = 0.0f;
    for (auto _ : state) {
        // The players walk circles over the patches.
        t += 0.02f;
        for (int p = 0; p < cameras; ++p) {
            g_objects[p].pos = {100.0f + 40.0f * std::cos(t + p), 0.0f, 40.0f * std::sin(t + p)};
            RecordPlayerHistory(p);
        }
        ExecTaskLevel(0);
    }
    state.counters["cameras"] = cameras;
    RemovePlayers();
    scene.Stop();
}
void BM_CameraPassOneCamera(benchmark::State& state) { CameraPass(state, 1); }
void BM_CameraPassTwoCameras(benchmark::State& state) { CameraPass(state, 2); }
BENCHMARK(BM_CameraPassOneCamera)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_CameraPassTwoCameras)->Unit(benchmark::kMicrosecond);

void BM_CameraPassSearchingABlockedView(benchmark::State& state) {
    Scene scene(1, 50, 4.0f);
    auto cube = std::make_unique<Cube>(20.0f);
    scene.entries = {{0, 0, 0, 40, &cube->node, 0, 0, kLandSolid}};
    scene.table.entries = scene.entries.data();
    scene.table.entryCount = 1;
    scene.Start();
    PlacePlayers(1, 4);  // the digger family: CARMEL recovers its view
    StartCameras(1);
    for (auto _ : state) {
        RecordPlayerHistory(0);
        ExecTaskLevel(0);
    }
    RemovePlayers();
    scene.Stop();
}
BENCHMARK(BM_CameraPassSearchingABlockedView)->Unit(benchmark::kMicrosecond);

void BM_CameraSweepSphere128(benchmark::State& state) {
    // Large-celled patches stacked 0.3 apart under the eye: the gathering
    // finds more contacts than the buffer keeps, so 128 are buffered.
    Scene scene(1, 50, 4.0f);
    std::vector<std::unique_ptr<Patch>> layers;
    scene.entries.clear();
    for (int i = 0; i < 24; ++i) {
        layers.push_back(std::make_unique<Patch>(-200.0f, -200.0f, 10, 10, 40.0f));
        layers.back()->node.pos[1] = 0.3f * float(i);
        const LandCollisionModel& m = layers.back()->model;
        scene.entries.push_back({m.centre.x, m.centre.y, m.centre.z, m.radius, &layers.back()->node, 0, 0, kLandSolid});
    }
    scene.table.entries = scene.entries.data();
    scene.table.entryCount = int16_t(scene.entries.size());
    scene.Start();
    CameraAllocCollisionBuffer();
    CameraCollisionQuery q = {};
    int steps = 0;
    for (auto _ : state) {
        q.from = {10.0f, 12.0f, 0.0f};
        q.to = {12.0f, -2.0f, 1.0f};
        q.ignoreMask = 0x802002;
        q.radius = 3.0f;
        steps += CameraSweepSphere(&q);
    }
    benchmark::DoNotOptimize(steps);
    state.counters["buffered"] = CameraCollisionCount;
    FreeCamera();
    scene.Stop();
}
BENCHMARK(BM_CameraSweepSphere128)->Unit(benchmark::kMicrosecond);

}  // namespace
