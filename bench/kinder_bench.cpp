// The kindergarten's benchmarks, each beside a reference timed in the same run.
//   BM_KinderFoDisplayWithGrid  the front office's third display pass with the
//                               name grid open (the window frame and tiles,
//                               48 grid rects, 240 glyph cells, the name and
//                               its cursor): fo_us and fo_draw_calls per pass,
//                               beside the hall's display pass (its door):
//                               hall_us and hall_draw_calls.
//   BM_KinderBuildMessageText68 entry 68 of the common texts (messages 189 to
//                               192 joined, one line each) made into a text
//                               surface: build_us; beside CreateTextSurface
//                               and MeasureText of the same four lines:
//                               surface_us (each with its free).
#include <benchmark/benchmark.h>

#include <cstring>
#include <string>
#include <vector>

#include "bench/offscreen_scene.h"
#include "bench/side_timer.h"
#include "platform/d3d9/d3d9_gl.h"
#include "port/render/render_device.h"
#include "port/shell_state.h"
#include "port/vx_state.h"
#include "src/kernel/memory.h"
#include "src/kernel/task.h"
#include "src/kernel/text_surface.h"
#include "src/pomu/stg_kinder/kinder_front.h"
#include "src/pomu/stg_kinder/kinder_master.h"
#include "src/pomu/stg_kinder/kinder_text.h"
#include "src/pomu/stg_kinder/kinder_utils.h"
#include "tools/fixture/sample_kinder_text.h"

namespace {

bool KinderBenchScene() {
    static bool tried = false, ready = false;
    if (tried) return ready;
    tried = true;
    static char dir[] = "/tmp/korvale-kinder-bench-XXXXXX";
    ready = StartOffscreenBenchScene(dir);
    return ready;
}

uint64_t KinderBenchDrawCalls() {
    Ostrel::RenderCore::RenderDevice* device = Ostrel::RenderCore::GetRenderDevice();
    IDirect3DDevice9* native = device != nullptr ? device->GetNativeDevice() : nullptr;
    if (native == nullptr) return 0;
    const D3dCallCounts& c = native->CallCounts();
    return c.drawPrimitive + c.drawIndexedPrimitive + c.drawPrimitiveUP;
}

void BM_KinderFoDisplayWithGrid(benchmark::State& state) {
    if (!KinderBenchScene()) return state.SkipWithError("no off-screen device");
    InstallAllocatorTable();
    TextLanguage = 1;
    // A front office room with the grid open on a five-character name.
    Task* room = CreateTaskWithWorks(kTaskWorkObject, 2, EmptyFunction, "KinderFoBenchRoom");
    auto* context = static_cast<KinderFoContext*>(CallocTagged(1, sizeof(KinderFoContext), __FILE__, __LINE__));
    if (room == nullptr || context == nullptr) return state.SkipWithError("no room");
    context->task = room;
    std::memcpy(context->name, "\x30\x2F\x2D\x35\x21", 5);
    context->nameLength = context->nameCursor = 5;
    context->gridRow = 7;
    context->gridColumn = 3;
    context->entryActive = 1;
    room->userWork = reinterpret_cast<TaskUserWork*>(context);
    room->destructor = KinderFoDestructor;
    Task* hall = CreateTaskWithWorks(kTaskWorkObject, 2, EmptyFunction, "KinderHallBenchRoom");
    Task* door = KinderCreateDoor(hall, 0.0f, 5.98f, 4.0f, 0, 0);
    if (door != nullptr) door->exec(door);  // installs its display
    SideTimer fo, hallTimer;
    uint64_t foCalls = 0, hallCalls = 0;
    for (auto _ : state) {
        const uint64_t c0 = KinderBenchDrawCalls();
        const auto t0 = SideTimer::Clock::now();
        KinderFoDisplay3(room);
        fo.Add(t0, SideTimer::Clock::now());
        const uint64_t c1 = KinderBenchDrawCalls();
        const auto h0 = SideTimer::Clock::now();
        if (door != nullptr && door->display != nullptr) door->display(door);
        hallTimer.Add(h0, SideTimer::Clock::now());
        const uint64_t c2 = KinderBenchDrawCalls();
        foCalls += c1 - c0;
        hallCalls += c2 - c1;
    }
    const double n = state.iterations() > 0 ? double(state.iterations()) : 1.0;
    SetSideCounters(state, "fo_us", "hall_us", "fo_per_hall", fo, hallTimer, n, 1e6);
    state.counters["fo_draw_calls"] = double(foCalls) / n;
    state.counters["hall_draw_calls"] = double(hallCalls) / n;
    FreeAllTasks();
    SweepDeferredFree(1);
}
BENCHMARK(BM_KinderFoDisplayWithGrid)->Unit(benchmark::kMicrosecond);

void BM_KinderBuildMessageText68(benchmark::State& state) {
    InstallAllocatorTable();
    const int8_t savedLanguage = TextLanguage;
    TextLanguage = 1;
    // Messages of about forty characters, as the room texts run.
    std::vector<std::string> texts = fixture::SampleKinderWholeTexts('e');
    for (int n = 189; n <= 192; ++n) texts[size_t(n)] = "The lesson of the day is about to begin, " + std::to_string(n);
    const std::vector<uint8_t> image = fixture::KinderWholeMessageImage(texts);
    KinderUseMessageImage(0, image.data(), image.size());
    KinderSetMessageIndex(0, kKinderMessageIndex, kKinderMessageIndexCount);
    const std::string joined = texts[189] + "\n" + texts[190] + "\n" + texts[191] + "\n" + texts[192];
    SideTimer build, reference;
    for (auto _ : state) {
        int32_t w = 0, h = 0;
        const auto t0 = SideTimer::Clock::now();
        TextSurface* built = KinderBuildMessageText(68, 0, &w, &h);
        benchmark::DoNotOptimize(built);
        KinderFreeText(built);
        build.Add(t0, SideTimer::Clock::now());
        const auto r0 = SideTimer::Clock::now();
        TextSurface* surface = CreateTextSurface(joined.c_str(), TextLanguage, -1, -1);
        uint16_t rw = 0, rh = 0;
        MeasureText(joined.c_str(), surface, TextLanguage, &rw, &rh);
        benchmark::DoNotOptimize(surface);
        FreeTextSurface(surface);
        reference.Add(r0, SideTimer::Clock::now());
    }
    SetSideCounters(state, "build_us", "surface_us", "build_per_surface", build, reference,
                    static_cast<double>(state.iterations()), 1e6);
    KinderFreeMessageSet(0);
    SweepDeferredFree(1);
    TextLanguage = savedLanguage;
}
BENCHMARK(BM_KinderBuildMessageText68)->Unit(benchmark::kMicrosecond);

}  // namespace

// ---- Room changes ----
//   BM_KinderChangeRoom  the master's room change (its room freed, the hall
//                        made as its child with an ObjectWork): change_us;
//                        beside freeing a child task and making an empty one
//                        with an ObjectWork by hand: task_us; the game blocks
//                        held after the run less those before: blocks_left.
namespace {

void BM_KinderChangeRoom(benchmark::State& state) {
    InstallAllocatorTable();
    FreeAllTasks();
    SweepDeferredFree(1);
    const size_t before = GameBlocksHeld();
    Task* master = CreateTaskWithWorks(kTaskWorkObject, 2, EmptyFunction, "AlgKinderMaster");
    Task* other = CreateTaskWithWorks(kTaskWorkObject, 2, EmptyFunction, "KinderBenchParent");
    if (master == nullptr || other == nullptr) return state.SkipWithError("no task");
    KinderMasterTask = master;
    KinderGlobals = KinderGlobalsRecord{};
    KinderGlobals.requestedKind = kKinderRoomHall;
    Task* child = CreateChildTask(kTaskWorkObject, EmptyFunction, other);
    SideTimer change, reference;
    for (auto _ : state) {
        const auto t0 = SideTimer::Clock::now();
        KinderChangeRoom();
        change.Add(t0, SideTimer::Clock::now());
        benchmark::DoNotOptimize(master->child);
        const auto r0 = SideTimer::Clock::now();
        if (child != nullptr) FreeTask(child);
        child = CreateChildTask(kTaskWorkObject, EmptyFunction, other);
        reference.Add(r0, SideTimer::Clock::now());
        benchmark::DoNotOptimize(child);
        // The frame's sweep of the freed blocks, outside the timings.
        SweepDeferredFree(0);
    }
    SetSideCounters(state, "change_us", "task_us", "change_per_task", change, reference,
                    static_cast<double>(state.iterations()), 1e6);
    FreeTask(master);
    FreeTask(other);
    KinderMasterTask = nullptr;
    KinderGlobals = KinderGlobalsRecord{};
    SweepDeferredFree(1);
    state.counters["blocks_left"] = double(GameBlocksHeld()) - double(before);
}
BENCHMARK(BM_KinderChangeRoom)->Unit(benchmark::kMicrosecond);

}  // namespace
