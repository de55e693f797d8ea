// The creature's shape tree over the fixture creature (40 nodes, 20 models),
// each beside a plain copy of the creature's drawn vertices (timed in the same
// run):
//   BM_ShapeStep/1   one creature's frame step with the vertex springs on
//                    (on screen, soft body): step_us; copy_vertices_us copies
//                    every drawn vertex list of the creature once.
//   BM_ShapeStep/0   the same with the vertex springs off.
//   BM_ShapeMorph    one creature's morph of its six trees (axes, progress and
//                    alignment set): morph_us, beside the same copy.
#include <benchmark/benchmark.h>

#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <vector>

#include "bench/data_module_scene.h"
#include "bench/side_timer.h"
#include "platform/crt.h"
#include "port/qtx_datadll.h"
#include "src/kernel/memory.h"
#include "src/kernel/task.h"
#include "src/pomu/al_creature.h"
#include "src/pomu/al_shape.h"
#include "src/pomu/al_world.h"
#include "src/pomu/pomu_mode.h"
#include "src/pomu/pomu_work.h"
#include "tools/fixture/pe_writer.h"
#include "tools/fixture/sample_garden_creature.h"
#include "tools/fixture/sample_pomu.h"

namespace {

// A folder of its own with the fixture creature's data module loaded.
bool StartShapeBenchModule() {
    static bool started = false;
    static char folder[] = "/tmp/korvale-shape-bench-XXXXXX";
    if (started) return true;
    if (!StartBenchDataFolder(folder)) return false;
    fixture::PeDataModuleBuilder module;
    fixture::WriteSamplePomuData(module);
    fixture::AddGardenCreatureData(module);
    started = LoadBenchDataModule(module);
    return started;
}

Task* MakeBenchCreature(PomuData* d) {
    std::memset(d, 0, sizeof *d);
    d->kind = kPomuKindChild;
    d->genes.applied = 1;
    d->axisA = 0.4f;
    d->axisB = -0.3f;
    d->alignment = 0.5f;
    d->evolution = 0.6f;
    const VxVector at{0.0f, 0.0f, 0.0f};
    return CreatePomu(d, 0, nullptr, &at, 0);
}

// Copies every drawn vertex list of the creature into `out`.
void CopyVertices(PomuWork* work, std::vector<int32_t>* out) {
    size_t at = 0;
    for (AL_ShapeNode* n : work->shape.nodes) {
        AL_ShapeModel* m = n != nullptr ? n->model() : nullptr;
        if (m == nullptr || m->firstVertex == nullptr) continue;
        const size_t words = size_t(m->vertexCount) * m->vertexStride;
        if (at + words > out->size()) out->resize(at + words);
        std::memcpy(out->data() + at, m->firstVertex, words * 4);
        at += words;
    }
}

void BM_ShapeStep(benchmark::State& state) {
    if (!StartShapeBenchModule()) {
        state.SkipWithError("the data module did not load");
        return;
    }
    AL_CurrentArea = AL_NextArea = kAreaNeutralGarden;
    PomuData data;
    Task* task = MakeBenchCreature(&data);
    PomuWork* work = task != nullptr ? PomuWorkOf(task) : nullptr;
    if (work == nullptr || work->shape.root == nullptr) {
        state.SkipWithError("no shape tree");
        return;
    }
    const bool springs = state.range(0) != 0;
    work->flags |= kPomuFlagSoftBody | kPomuFlagOnScreen;
    for (AL_ShapeNode* n : work->shape.nodes)
        if (n != nullptr) n->vertexSpringsOff = springs ? 0 : 1;
    std::vector<int32_t> copy;
    SideTimer step, reference;
    int32_t frame = 0;
    for (auto _ : state) {
        // The creature walks, so the springs have something to follow.
        work->object.pos.x = 0.05f * float(frame % 40);
        work->object.ang.y = (frame * 300) & 0xFFFF;
        ++frame;
        const auto t0 = SideTimer::Clock::now();
        AL_ShapeStep(task);
        step.Add(t0, SideTimer::Clock::now());
        const auto c0 = SideTimer::Clock::now();
        CopyVertices(work, &copy);
        benchmark::DoNotOptimize(copy.data());
        benchmark::ClobberMemory();
        reference.Add(c0, SideTimer::Clock::now());
    }
    const double n = static_cast<double>(state.iterations());
    state.counters["step_us"] = step.total * 1e6 / n;
    state.counters["copy_vertices_us"] = reference.total * 1e6 / n;
    state.counters["step_best_us"] = step.best * 1e6;
    FreeAllTasks();
    SweepDeferredFree(1);
}
BENCHMARK(BM_ShapeStep)->Arg(1)->Arg(0)->Unit(benchmark::kMicrosecond);

void BM_ShapeMorph(benchmark::State& state) {
    if (!StartShapeBenchModule()) {
        state.SkipWithError("the data module did not load");
        return;
    }
    AL_CurrentArea = AL_NextArea = kAreaNeutralGarden;
    PomuData data;
    Task* task = MakeBenchCreature(&data);
    PomuWork* work = task != nullptr ? PomuWorkOf(task) : nullptr;
    if (work == nullptr || work->shape.root == nullptr) {
        state.SkipWithError("no shape tree");
        return;
    }
    std::vector<int32_t> copy;
    SideTimer morph, reference;
    int32_t i = 0;
    for (auto _ : state) {
        data.axisA = float((i * 7) % 21 - 10) * 0.1f;
        data.axisB = float((i * 3) % 21 - 10) * 0.1f;
        ++i;
        const auto t0 = SideTimer::Clock::now();
        AL_ShapeMorph(task);
        morph.Add(t0, SideTimer::Clock::now());
        const auto c0 = SideTimer::Clock::now();
        CopyVertices(work, &copy);
        benchmark::DoNotOptimize(copy.data());
        benchmark::ClobberMemory();
        reference.Add(c0, SideTimer::Clock::now());
    }
    const double n = static_cast<double>(state.iterations());
    state.counters["morph_us"] = morph.total * 1e6 / n;
    state.counters["copy_vertices_us"] = reference.total * 1e6 / n;
    FreeAllTasks();
    SweepDeferredFree(1);
}
BENCHMARK(BM_ShapeMorph)->Unit(benchmark::kMicrosecond);

}  // namespace
