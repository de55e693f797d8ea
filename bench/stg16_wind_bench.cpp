// Stage 16's wind columns at their rock cap (250 rocks each: 100 whole, 150
// fragments), three of them, each beside a plain reference in the same run,
// the two sides timed in turn within every iteration:
//   BM_WindColumnsStep  the three columns' exec (their rocks stepped, on
//                       screen, splitting, chipping and throwing dust), topped
//                       up to the cap between steps (untimed), beside 750 plain
//                       records moved and posed by one matrix each;
//                       step_us, plain_us, step_over_plain(_best) per step
//   BM_WindColumnsDraw  the 750 rocks drawn off-screen at 640 x 480, beside 750
//                       plain draws of the same model at the same places;
//                       draw_ms, plain_ms, draw_over_plain(_best) and
//                       draw_calls, plain_draw_calls per frame
#include <benchmark/benchmark.h>

#include <cstdint>
#include <string>
#include <vector>

#include "bench/effect_bench_scene.h"
#include "bench/grid_piece_model.h"
#include "bench/side_timer.h"
#include "platform/crt.h"
#include "platform/d3d9/d3d9_gl.h"
#include "port/render/render_device.h"
#include "port/render/vertex_stream.h"
#include "port/vx_chunk.h"
#include "port/vx_math.h"
#include "port/vx_object.h"
#include "port/vx_state.h"
#include "src/kernel/game_flow.h"
#include "src/kernel/memory.h"
#include "src/kernel/particlecore.h"
#include "src/kernel/task.h"
#include "src/object/set.h"
#include "src/stg16/stg16_data.h"
#include "src/stg16/wind.h"
#include "tools/fixture/model_writer.h"

namespace {

constexpr int kColumns = 3;
constexpr int kRocks = kColumns * kWindRockCap;

void NoAssign(const VxTexlist*) {}

bool Scene() {
    static const bool ready = [] {
        static char dir[] = "/tmp/korvale-wind16-bench-XXXXXX";
        static const char* names[1] = {"rock"};
        return effectbench::StartEffectBenchScene(dir, names, 1, 904, NoAssign);
    }();
    return ready;
}

benchpiece::GridPieceModel& Model() {
    static benchpiece::GridPieceModel model(140, 110, 80);  // static: the node refers to it by a 32-bit reference
    return model;
}

void UseModel() {
    Stg16DataOverride[int(Stg16Data::FlyingRockModel)] = &Model().node;
    for (int i = 0; i < 5; ++i) Stg16DataOverride[int(Stg16Data::FlyingFragment1) + i] = &Model().node;
}

SetObjectSlot gSlots[kColumns];

// Three tall columns (nothing reaches their tops) side by side in front of
// the camera, kept loaded.
std::vector<Task*> MakeColumns() {
    FreeAllTasks();
    SweepDeferredFree(1);
    std::vector<Task*> columns;
    for (int c = 0; c < kColumns; ++c) {
        Task* t = CreateTaskWithWorks(kTaskWorkObject | kTaskWorkUser, 2, &ObjectWind16, "WIND");
        if (t == nullptr) return {};
        t->objectWork->pos = {float(c - 1) * 60.0f, -40.0f, -150.0f};
        t->objectWork->scale = {40.0f, 1.0e6f, 30.0f};
        gSlots[c] = SetObjectSlot{};
        gSlots[c].flags = kSetSlotKeepLoaded;
        t->setEntry = &gSlots[c];
        t->exec(t);
        columns.push_back(t);
    }
    return columns;
}

// Fills a column up to 100 whole rocks and 150 fragments (chips off its
// whole rocks), each in view, spread over a block in front of the camera.
void TopUp(Task* column) {
    const VxVector at = column->objectWork->pos;
    int k = 0;
    while (WindRockCount(column) - WindFragmentCount(column) < kWindRockSpawnCap) {
        const VxVector p = {at.x + float(k % 10) * 4.0f - 18.0f, float(k / 10) * 5.0f - 25.0f, at.z};
        if (SpawnFlyingRock(&p, column) == nullptr) break;
        ++k;
    }
    FlyingRock* whole = WindRockList(column);
    while (WindFragmentCount(column) < kWindFragmentCap) {
        while (whole != nullptr && whole->fragment) whole = whole->next;
        if (whole == nullptr) whole = WindRockList(column);
        while (whole != nullptr && whole->fragment) whole = whole->next;
        if (whole == nullptr) break;
        const int before = WindFragmentCount(column);
        ChipFlyingRock(whole);
        if (WindFragmentCount(column) == before) break;
        whole = whole->next;
    }
}

// The rocks put back in a grid in front of the camera, their poses made.
void PlaceInView(const std::vector<Task*>& columns) {
    for (size_t c = 0; c < columns.size(); ++c) {
        int k = 0;
        for (FlyingRock* r = WindRockList(columns[c]); r != nullptr; r = r->next, ++k) {
            r->pos = {float(int(c) - 1) * 60.0f + float(k % 16) * 3.5f - 26.0f, float(k / 16) * 4.0f - 30.0f, -150.0f};
            vxIdentityMatrix(r->matrix);
            vxTranslate(r->matrix, r->pos.x, r->pos.y, r->pos.z);
            vxRotateZYX(r->angles.z, r->matrix, r->angles.y, r->angles.x);
        }
    }
}

struct PlainRock {
    VxVector position, velocity;
    VxAngle3 angles, spin;
    VxVector scale;
    VxMatrix matrix;
};

std::vector<PlainRock> PlainRocks(const std::vector<Task*>& columns) {
    std::vector<PlainRock> plain;
    for (Task* column : columns)
        for (const FlyingRock* r = WindRockList(column); r != nullptr; r = r->next)
            plain.push_back({r->pos, r->velocity, r->angles, r->spin, r->scale, {}});
    return plain;
}

void StepPlain(std::vector<PlainRock>& rocks) {
    for (PlainRock& p : rocks) {
        p.velocity.y = p.velocity.y * 0.995f + 0.01f;
        p.position.x += p.velocity.x;
        p.position.y += p.velocity.y;
        p.position.z += p.velocity.z;
        p.angles.x += p.spin.x;
        p.angles.y += p.spin.y;
        p.angles.z += p.spin.z;
        vxIdentityMatrix(&p.matrix);
        vxTranslate(&p.matrix, p.position.x, p.position.y, p.position.z);
        vxRotateZYX(p.angles.z, &p.matrix, p.angles.y, p.angles.x);
    }
}

void DrawPlain(const std::vector<PlainRock>& rocks) {
    for (const PlainRock& p : rocks) {
        if (vxPushMatrix() == 0) continue;
        vxTranslateMatrix(nullptr, p.position.x, p.position.y, p.position.z);
        if (p.angles.z != 0) vxRotateZTop(p.angles.z, nullptr);
        if (p.angles.y != 0) vxRotateYTop(p.angles.y, nullptr);
        if (p.angles.x != 0) vxRotateXTop(p.angles.x, nullptr);
        vxScale(vxCurrentMatrix(), p.scale.x, p.scale.y, p.scale.z);
        vxDrawChunkModel(&Model().model);
        vxPopMatrix();
    }
}

uint64_t DrawCalls() {
    Ostrel::RenderCore::RenderDevice* device = Ostrel::RenderCore::GetRenderDevice();
    IDirect3DDevice9* native = device != nullptr ? device->GetNativeDevice() : nullptr;
    if (native == nullptr) return 0;
    const D3dCallCounts& c = native->CallCounts();
    return c.drawPrimitive + c.drawIndexedPrimitive + c.drawPrimitiveUP;
}

int LiveRocks(const std::vector<Task*>& columns) {
    int n = 0;
    for (Task* c : columns) n += WindRockCount(c);
    return n;
}

void BM_WindColumnsStep(benchmark::State& state) {
    if (!Scene()) return state.SkipWithError("no off-screen device");
    UseModel();
    TwoPlayerMode = 0;
    crt::srand(1616);
    std::vector<Task*> columns = MakeColumns();
    if (columns.size() != kColumns) return state.SkipWithError("columns not made");
    for (Task* c : columns) TopUp(c);
    if (LiveRocks(columns) != kRocks) return state.SkipWithError("the columns are not at their cap");
    std::vector<PlainRock> plain = PlainRocks(columns);
    SideTimer step, reference;
    int64_t frames = 0;
    for (auto _ : state) {
        const auto t0 = SideTimer::Clock::now();
        for (Task* c : columns) c->exec(c);
        const auto t1 = SideTimer::Clock::now();
        StepPlain(plain);
        const auto t2 = SideTimer::Clock::now();
        step.Add(t0, t1);
        reference.Add(t1, t2);
        benchmark::DoNotOptimize(plain.data());
        state.PauseTiming();
        for (Task* c : columns) TopUp(c);
        if (frames % 60 == 0) {
            PlaceInView(columns);
            ClearAllParticles();
            SweepDeferredFree(0);
        }
        state.ResumeTiming();
        ++frames;
    }
    state.counters["rocks"] = LiveRocks(columns);
    SetSideCounters(state, "step_us", "plain_us", "step_over_plain", step, reference, frames > 0 ? double(frames) : 1.0,
                    1e6);
    FreeAllTasks();
    SweepDeferredFree(1);
}
BENCHMARK(BM_WindColumnsStep)->Unit(benchmark::kMicrosecond);

void BM_WindColumnsDraw(benchmark::State& state) {
    if (!Scene()) return state.SkipWithError("no off-screen device");
    UseModel();
    TwoPlayerMode = 0;
    crt::srand(1617);
    std::vector<Task*> columns = MakeColumns();
    if (columns.size() != kColumns) return state.SkipWithError("columns not made");
    for (Task* c : columns) TopUp(c);
    PlaceInView(columns);
    if (LiveRocks(columns) != kRocks) return state.SkipWithError("the columns are not at their cap");
    const std::vector<PlainRock> plain = PlainRocks(columns);
    SideTimer draw, reference;
    uint64_t drawCalls = 0, plainCalls = 0;
    int64_t frames = 0;
    // One frame drawn untimed: the first draw of a kind prepares its programs.
    for (Task* c : columns) c->display(c);
    DrawPlain(plain);
    vxResetVertexStream();
    for (auto _ : state) {
        const uint64_t c0 = DrawCalls();
        const auto t0 = SideTimer::Clock::now();
        for (Task* c : columns) c->display(c);
        vxResetVertexStream();
        const auto t1 = SideTimer::Clock::now();
        const uint64_t c1 = DrawCalls();
        DrawPlain(plain);
        vxResetVertexStream();
        const auto t2 = SideTimer::Clock::now();
        const uint64_t c2 = DrawCalls();
        draw.Add(t0, t1);
        reference.Add(t1, t2);
        drawCalls += c1 - c0;
        plainCalls += c2 - c1;
        ++frames;
    }
    state.counters["rocks"] = LiveRocks(columns);
    SetSideCounters(state, "draw_ms", "plain_ms", "draw_over_plain", draw, reference, frames > 0 ? double(frames) : 1.0,
                    1e3);
    state.counters["draw_calls"] = frames > 0 ? double(drawCalls) / double(frames) : 0.0;
    state.counters["plain_draw_calls"] = frames > 0 ? double(plainCalls) / double(frames) : 0.0;
    FreeAllTasks();
    SweepDeferredFree(1);
}
BENCHMARK(BM_WindColumnsDraw)->Unit(benchmark::kMillisecond);

}  // namespace
