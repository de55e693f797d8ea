// Flying debris and the warp hole, each beside a plain reference in the same
// run, the two sides timed in turn within every iteration:
//   BM_DebrisManager300  the debris manager's exec over 300 pieces from 12
//                        breaks of 25, beside the same motion (damping, gravity,
//                        spins) over 300 plain records;
//                        exec_us, plain_us        µs per frame of each
//                        exec_over_plain(_best)   the ratio (mean, fastest frames)
//   BM_DebrisDraw300     the same 300 pieces drawn off-screen, beside 300 plain
//                        draws of the model at the same places and angles;
//                        draw_us, plain_us, draw_over_plain(_best) and
//                        draw_calls, plain_draw_calls  per frame
//   BM_WarpHole          a warp hole's exec (254 points), beside 254 points
//                        transformed by one matrix;
//                        hole_us, matrix_us, hole_over_matrix(_best)
#include <benchmark/benchmark.h>

#include <cstdint>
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
#include "port/vx_state.h"
#include "src/kernel/memory.h"
#include "src/kernel/particlecore.h"
#include "src/kernel/task.h"
#include "src/land/land.h"
#include "src/object/crash3d.h"
#include "src/object/ef_warphole.h"
#include "src/player/player.h"
#include "tools/fixture/model_writer.h"

namespace {

constexpr int kBreaks = 12;
constexpr int kPiecesPerBreak = 25;
constexpr int kPieces = kBreaks * kPiecesPerBreak;
// Frames between fresh sets of pieces, so that they stay in front of the camera.
constexpr int kFramesPerSet = 60;

void NoAssign(const VxTexlist*) {}

bool Scene() {
    static const bool ready = [] {
        static char dir[] = "/tmp/korvale-debris-bench-XXXXXX";
        static const char* names[1] = {"debris"};
        return effectbench::StartEffectBenchScene(dir, names, 1, 903, NoAssign);
    }();
    return ready;
}

benchpiece::GridPieceModel& Model() {
    static benchpiece::GridPieceModel model(200, 120, 60);
    return model;
}

// The reference record: what a piece needs to move and be drawn.
struct PlainPiece {
    VxVector position, velocity;
    int32_t angX, angY, angZ;
    float spinX, spinY, spinZ;
};

// Starts a fresh set: 12 breaks of 25 pieces in front of the camera, each
// with its velocity and spins, and the same pieces as plain records.
void SpawnSet(std::vector<PlainPiece>* plain) {
    FreeAllTasks();
    SweepDeferredFree(1);
    plain->clear();
    crt::srand(4321);
    for (int b = 0; b < kBreaks; ++b) {
        for (int i = 0; i < kPiecesPerBreak; ++i) {
            PlainPiece p{};
            p.position = {float(b % 4) * 12.0f - 18.0f, float(b / 4) * 10.0f - 6.0f, -80.0f};
            p.velocity = {float(i % 5) * 0.1f - 0.2f, float(i / 5) * 0.08f, float(i % 3) * 0.05f};
            p.spinX = float(i % 7) * 30.0f;
            p.spinY = float(i % 5) * 40.0f;
            p.spinZ = float(i % 3) * 50.0f;
            Crash3DSpawnPieceAngled(&p.position, 0, 0, 0, -100000.0f, &p.velocity,
                                    reinterpret_cast<const VxVector*>(&p.spinX), &Model().model, nullptr, 0);
            plain->push_back(p);
        }
    }
}

void StepPlain(std::vector<PlainPiece>& pieces) {
    const CrashDebrisSettingsRecord& s = CrashDebrisSettings;
    for (PlainPiece& p : pieces) {
        p.position.x += p.velocity.x;
        p.position.y += p.velocity.y;
        p.position.z += p.velocity.z;
        p.velocity.x *= s.damping;
        p.velocity.z *= s.damping;
        p.velocity.y = p.velocity.y * s.damping - s.gravity;
        p.angX += int32_t(p.spinX);
        p.angY += int32_t(p.spinY);
        p.angZ += int32_t(p.spinZ);
    }
}

void DrawPlain(const std::vector<PlainPiece>& pieces) {
    for (const PlainPiece& p : pieces) {
        if (vxPushMatrix() == 0) continue;
        vxTranslateMatrix(nullptr, p.position.x, p.position.y, p.position.z);
        if (p.angZ != 0) vxRotateZTop(p.angZ, nullptr);
        if (p.angY != 0) vxRotateYTop(p.angY, nullptr);
        if (p.angX != 0) vxRotateXTop(p.angX, nullptr);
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

void Ratio(benchmark::State& state, const char* ours, const char* theirs, const char* ratio, const SideTimer& a,
           const SideTimer& b, int64_t frames) {
    const double n = frames > 0 ? double(frames) : 1.0;
    state.counters[ours] = a.total / n * 1e6;
    state.counters[theirs] = b.total / n * 1e6;
    state.counters[ratio] = b.total > 0 ? a.total / b.total : 0.0;
    state.counters[std::string(ratio) + "_best"] = b.best > 0 ? a.best / b.best : 0.0;
}

// Lives long enough that the count stays 300 between fresh sets.
struct LongLives {
    CrashDebrisSettingsRecord saved = CrashDebrisSettings;
    LongLives() { CrashDebrisSettings.lifeBase = 1 << 20; }
    ~LongLives() { CrashDebrisSettings = saved; }
};

void BM_DebrisManager300(benchmark::State& state) {
    InstallAllocatorTable();
    ParticleFreeze = 0;
    LongLives lives;
    std::vector<PlainPiece> plain;
    SideTimer exec, reference;
    int64_t frames = 0;
    for (auto _ : state) {
        if (frames % kFramesPerSet == 0) SpawnSet(&plain);
        if (CrashDebrisManager == nullptr) return state.SkipWithError("no debris manager");
        const auto t0 = SideTimer::Clock::now();
        EfCrash3DExec(CrashDebrisManager);
        const auto t1 = SideTimer::Clock::now();
        StepPlain(plain);
        const auto t2 = SideTimer::Clock::now();
        exec.Add(t0, t1);
        reference.Add(t1, t2);
        benchmark::DoNotOptimize(plain.data());
        ++frames;
    }
    state.counters["pieces"] = GetCrashDebrisCount();
    Ratio(state, "exec_us", "plain_us", "exec_over_plain", exec, reference, frames);
    FreeAllTasks();
    SweepDeferredFree(1);
}
BENCHMARK(BM_DebrisManager300)->Unit(benchmark::kMicrosecond);

void BM_DebrisDraw300(benchmark::State& state) {
    if (!Scene()) return state.SkipWithError("no off-screen device");
    ParticleFreeze = 0;
    LongLives lives;
    std::vector<PlainPiece> plain;
    SideTimer draw, reference;
    uint64_t drawCalls = 0, plainCalls = 0;
    int64_t frames = 0;
    // One set drawn untimed: the first draw of a kind prepares its programs.
    SpawnSet(&plain);
    DrawCrashDebris(CrashDebrisManager);
    DrawPlain(plain);
    vxResetVertexStream();
    for (auto _ : state) {
        if (frames % kFramesPerSet == 0) SpawnSet(&plain);
        if (CrashDebrisManager == nullptr) return state.SkipWithError("no debris manager");
        EfCrash3DExec(CrashDebrisManager);
        StepPlain(plain);
        const uint64_t c0 = DrawCalls();
        const auto t0 = SideTimer::Clock::now();
        DrawCrashDebris(CrashDebrisManager);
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
    Ratio(state, "draw_us", "plain_us", "draw_over_plain", draw, reference, frames);
    state.counters["draw_calls"] = frames > 0 ? double(drawCalls) / double(frames) : 0.0;
    state.counters["plain_draw_calls"] = frames > 0 ? double(plainCalls) / double(frames) : 0.0;
    FreeAllTasks();
    SweepDeferredFree(1);
}
BENCHMARK(BM_DebrisDraw300)->Unit(benchmark::kMicrosecond);

void BM_WarpHole(benchmark::State& state) {
    InstallAllocatorTable();
    FreeAllTasks();
    SweepDeferredFree(1);
    // A viewer at the origin keeps the hole in range.
    ObjectWork viewer{};
    ObjectWork* const saved = PlayerObjectWorks[0];
    PlayerObjectWorks[0] = &viewer;
    crt::srand(77);
    const VxVector centre{0.0f, 0.0f, -40.0f};
    Task* hole = CreateWarpHole(0, &centre, 20.0f, 1.0f, nullptr);
    if (hole == nullptr || WarpHoleOf(hole) == nullptr) {
        PlayerObjectWorks[0] = saved;
        return state.SkipWithError("no warp hole");
    }
    std::vector<VxVector> points(WarpHoleOf(hole)->points, WarpHoleOf(hole)->points + kWarpHolePoints);
    VxMatrix m;
    WarpHoleStepMatrix(0, &m);
    SideTimer exec, reference;
    int64_t frames = 0;
    for (auto _ : state) {
        const auto t0 = SideTimer::Clock::now();
        WpHoleExec(hole);
        const auto t1 = SideTimer::Clock::now();
        for (VxVector& p : points) vxMatrixTransform(&m, &p, &p, 1);
        const auto t2 = SideTimer::Clock::now();
        exec.Add(t0, t1);
        reference.Add(t1, t2);
        benchmark::DoNotOptimize(points.data());
        ++frames;
    }
    Ratio(state, "hole_us", "matrix_us", "hole_over_matrix", exec, reference, frames);
    FreeAllTasks();
    SweepDeferredFree(1);
    PlayerObjectWorks[0] = saved;
}
BENCHMARK(BM_WarpHole)->Unit(benchmark::kMicrosecond);

}  // namespace
