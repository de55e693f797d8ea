// Stage 25's timed doors drawn see-through off-screen, beside their plain
// draw in the same run, the two sides timed in turn within every iteration:
//   BM_Stg25DoorsSeeThrough  32 doors between the player and the camera
//                            (each frame a tinted copy of the door's vertex
//                            chunk, transformed on the CPU, in the third
//                            pass); beside the same 32 doors drawn solid
//                            (the player on the camera's side);
//                            ghost_us_per_door, plain_us_per_door,
//                            ghost_over_plain(_best), vertices_per_ms.
// The doors' model is a 16 x 16 grid of coloured vertices (289 of them).
#include <benchmark/benchmark.h>

#include <array>
#include <cstdint>
#include <deque>
#include <vector>

#include "bench/offscreen_scene.h"
#include "bench/side_timer.h"
#include "port/render/vertex_stream.h"
#include "port/vx_chunk.h"
#include "port/vx_math.h"
#include "port/vx_object.h"
#include "port/vx_view.h"
#include "src/camera/camera.h"
#include "src/kernel/memory.h"
#include "src/kernel/task.h"
#include "src/object/set.h"
#include "src/player/player.h"
#include "src/stg25/o_timed_door.h"
#include "src/stg25/stg25_objects_data.h"
#include "tests/support/low_object.h"
#include "tools/fixture/model_writer.h"

namespace {

constexpr int kDoors = 32;
constexpr int kGrid = 16;
constexpr int kGridVertices = (kGrid + 1) * (kGrid + 1);

bool Scene() {
    static const bool ready = [] {
        static char dir[] = "/tmp/korvale-stg25-door-bench-XXXXXX";
        if (!StartOffscreenBenchScene(dir)) return false;
        vxSetPerspective(10922, 4.0f / 3.0f, 0.5f, 2000.0f);
        vxIdentityMatrix(nullptr);
        InstallAllocatorTable();
        return true;
    }();
    return ready;
}

// A 50 x 50 door of kGrid x kGrid quads facing +z in one vertex colour, as
// strips of rows; its node and lists below 4 GiB.
struct GridDoor {
    lowtest::LowVector<uint32_t> vwords;
    lowtest::LowVector<uint16_t> pwords;
    lowtest::LowObject<VxChunkModel> model;
    lowtest::LowObject<VxObject> node;
    GridDoor() {
        std::vector<fixture::ChunkVertex> v;
        for (int row = 0; row <= kGrid; ++row)
            for (int col = 0; col <= kGrid; ++col)
                v.push_back({{-25.0f + 50.0f * float(col) / kGrid, 50.0f * float(row) / kGrid, 0.0f}, {0, 0, 1}});
        vwords = lowtest::ToLow(
            fixture::VertexChunkList().Colors(0, v, std::vector<uint32_t>(v.size(), 0x8C5A2AFFu)).Finish());
        std::vector<int16_t> lengths;
        std::vector<fixture::StripVertex> refs;
        for (int row = 0; row < kGrid; ++row) {
            lengths.push_back(int16_t(2 * (kGrid + 1)));
            for (int col = 0; col <= kGrid; ++col) {
                refs.push_back({uint16_t((row + 1) * (kGrid + 1) + col)});
                refs.push_back({uint16_t(row * (kGrid + 1) + col)});
            }
        }
        pwords = lowtest::ToLow(fixture::PolygonChunkList().Blend(4, 5).Strips(64, 0, lengths, refs).Finish());
        model->vlist = reinterpret_cast<int32_t*>(vwords.data());
        model->plist = reinterpret_cast<int16_t*>(pwords.data());
        model->r = 36.0f;
        node->model = model.get();
        node->scl[0] = node->scl[1] = node->scl[2] = 1.0f;
    }
};

struct DoorField {
    GridDoor grid;
    std::array<stg25::TimedDoorModelRow, 16> rows{};
    std::deque<SetObjectSlot> slots;
    std::vector<Task*> doors;
    ObjectWork player{};
    CameraState camera{};

    // 32 wall doors in a column before the camera, 1 unit apart.
    bool Make() {
        for (stg25::TimedDoorModelRow& r : rows) {
            r.door = grid.node.get();
            r.ghost = grid.node.get();
        }
        Stg25ObjDataOverride[int(Stg25ObjData::DoorModels)] = rows.data();
        PlayerObjectWorks[0] = &player;
        CameraStates[0] = &camera;
        CurrentViewportIndex = 0;
        camera.eye = {0.0f, 0.0f, 0.0f};
        for (int i = 0; i < kDoors; ++i) {
            Task* t =
                CreateTaskWithWorks(kTaskWorkVelocity | kTaskWorkObject | kTaskWorkAux, 2, &ObjectTimedDoor, "DOOR");
            if (t == nullptr) return false;
            SetObjectSlot& slot = slots.emplace_back();
            slot.flags = kSetSlotLoaded | kSetSlotActive | kSetSlotKeepLoaded;
            slot.task = t;
            t->setEntry = &slot;
            t->objectWork->pos = {0.0f, -25.0f, -150.0f - float(i)};
            t->exec(t);
            if (t->exec != &stg25::ObjectDoorExec) return false;
            doors.push_back(t);
        }
        return true;
    }
    void DrawAll() {
        for (Task* t : doors) {
            t->display(t);
            t->display3(t);
        }
        vxResetVertexStream();
    }
    void Clear() {
        FreeAllTasks();
        SweepDeferredFree(1);
        Stg25ObjDataOverride[int(Stg25ObjData::DoorModels)] = nullptr;
        PlayerObjectWorks[0] = nullptr;
        CameraStates[0] = nullptr;
    }
};

void BM_Stg25DoorsSeeThrough(benchmark::State& state) {
    if (!Scene()) return state.SkipWithError("no off-screen device");
    DoorField field;
    if (!field.Make()) {
        field.Clear();
        return state.SkipWithError("the doors did not load");
    }
    // Behind every door (the camera at z = 0 looks down -z): see-through; on
    // the camera's side: solid.
    const VxVector behind = {0.0f, 0.0f, -400.0f}, before = {0.0f, 0.0f, -20.0f};
    field.player.pos = behind;
    if (stg25::IsDoorBetweenPlayerAndCamera(field.doors[0]) == 0) {
        field.Clear();
        return state.SkipWithError("the doors are not between the player and the camera");
    }
    field.DrawAll();  // untimed: the first draws prepare their programs
    field.player.pos = before;
    field.DrawAll();
    SideTimer ghost, plain;
    int64_t frames = 0;
    for (auto _ : state) {
        field.player.pos = behind;
        const auto t0 = SideTimer::Clock::now();
        field.DrawAll();
        const auto t1 = SideTimer::Clock::now();
        field.player.pos = before;
        field.DrawAll();
        const auto t2 = SideTimer::Clock::now();
        ghost.Add(t0, t1);
        plain.Add(t1, t2);
        ++frames;
    }
    const double n = frames > 0 ? double(frames) * kDoors : 1.0;
    state.counters["doors"] = kDoors;
    SetSideCounters(state, "ghost_us_per_door", "plain_us_per_door", "ghost_over_plain", ghost, plain, n, 1e6);
    state.counters["vertices_per_ms"] = ghost.total > 0 ? n * kGridVertices / (ghost.total * 1e3) : 0.0;
    field.Clear();
}
BENCHMARK(BM_Stg25DoorsSeeThrough)->Unit(benchmark::kMicrosecond);

}  // namespace
