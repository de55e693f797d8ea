// The line camera (SPACE) over a full line table of 341 nodes: µs per camera
// pass while a player runs along one chain of all the nodes (each frame the
// segment check, the walk of the whole chain and the eyes' spline), and while
// the player stands outside every tube (each frame a search of every node and
// link, then the fallback).
#include <benchmark/benchmark.h>

#include <cmath>
#include <cstring>

#include "src/camera/camera.h"
#include "src/kernel/file_ctl.h"
#include "src/kernel/game_flow.h"
#include "src/land/land.h"
#include "src/kernel/memory.h"
#include "src/player/player.h"
#include "src/land/spline.h"
#include "src/kernel/task.h"

namespace {

constexpr float kSpacing = 30.0f;

ObjectWork g_object;
PlayerWork g_work;
CameraAreaEntry g_area;

// One chain 0 -> 1 -> ... -> 340 along +x, each node linked to both
// neighbours, the eyes behind and above with a gentle wave.
void FillLineTable() {
    CameraLineNode* table = CameraLineTable(0);
    for (int32_t i = 0; i < kCameraLineNodeCount; ++i) {
        CameraLineNode& n = table[i];
        n = {};
        n.position = {kSpacing * float(i), 0.0f, 0.0f};
        n.radius = 60.0f;
        n.eye = {kSpacing * float(i), 40.0f + 10.0f * std::sin(0.1f * float(i)), -100.0f};
        for (int16_t& l : n.links) l = -1;
        n.links[0] = int16_t(i > 0 ? i - 1 : -1);
        n.links[1] = int16_t(i + 1 < kCameraLineNodeCount ? i + 1 : -1);
        n.next = n.links[1];
        n.used = 1;
        n.offsetFlag = uint8_t(i % 7 == 0 ? 1 : 0);
    }
}

void Start() {
    InstallAllocatorTable();
    FreeAllTasks();
    SweepDeferredFree(1);
    InitPlayerCommon();
    ResetGravity();
    InitSplineTables();
    CurrentStage = 60;
    std::memset(&CameraBuffers, 0, sizeof CameraBuffers);
    FillLineTable();
    g_object = {};
    g_work = {};
    g_object.flags = 1;
    g_work.physics.eyeHeight = 10.0f;
    PlayerObjectWorks[0] = &g_object;
    PlayerWorks[0] = &g_work;
    for (int i = 0; i < 8; ++i) RecordPlayerHistory(0);
    StartCamera(1);
    g_area = {};
    g_area.kind = kCameraModeSpace;
    g_area.word58 = 1;  // the fallback keeps the eye
    g_area.word5C = 1;  // no camera collision: the line work alone
    CameraLayer* layer = CameraSetMode(0, 1, kCameraModeSpace);
    if (layer != nullptr) layer->area = &g_area;
}

void Stop() {
    PlayerObjectWorks[0] = nullptr;
    PlayerWorks[0] = nullptr;
    FreeAllTasks();
    SweepDeferredFree(1);
    CurrentStage = 0;
}

void Frame() {
    RecordPlayerHistory(0);
    ExecTaskLevel(0);
}

void BM_CameraSpaceTrackingAlong341Nodes(benchmark::State& state) {
    Start();
    const float end = kSpacing * float(kCameraLineNodeCount - 1);
    float x = 1.0f, step = 2.5f;
    for (auto _ : state) {
        x += step;
        if (x > end - 1.0f || x < 1.0f) step = -step;
        g_object.pos = {x, 0.0f, 8.0f};
        Frame();
    }
    benchmark::DoNotOptimize(CameraBlocks[0].state.eye);
    state.counters["nodes"] = kCameraLineNodeCount;
    Stop();
}
BENCHMARK(BM_CameraSpaceTrackingAlong341Nodes)->Unit(benchmark::kMicrosecond);

void BM_CameraSpaceSearching341Nodes(benchmark::State& state) {
    Start();
    float x = 0.0f;
    for (auto _ : state) {
        x = std::fmod(x + 7.0f, kSpacing * float(kCameraLineNodeCount));
        g_object.pos = {x, 0.0f, 500.0f};  // outside every tube
        Frame();
    }
    benchmark::DoNotOptimize(CameraBlocks[0].state.eye);
    state.counters["nodes"] = kCameraLineNodeCount;
    Stop();
}
BENCHMARK(BM_CameraSpaceSearching341Nodes)->Unit(benchmark::kMicrosecond);

}  // namespace
