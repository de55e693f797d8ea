// Stage 10's launch missile climbing with its rider, logic only: 600 steps of
// the launch from the missile's first frame in the air (the exhaust's smoke,
// dark smoke and flame, the pad's 45 pieces at step 38, the sea's ripples
// round the pad, the shakes, the camera layers and, past 240, the cloud
// layer), each step the particle core's, the cloud layer's and the crash
// pieces' execs with the missile's and the ripples' ageing, beside the same
// passes over an empty task in the same run, the two sides timed in turn
// within every iteration:
//   BM_MissileClimb600   climb_us, empty_us           µs per step of each
//                        climb_over_empty(_best)      their ratio (mean, fastest runs)
//                        particles                    particles alive at the end
#include <benchmark/benchmark.h>

#include <cstdint>
#include <vector>

#include "bench/side_timer.h"
#include "platform/crt.h"
#include "platform/low_memory.h"
#include "port/vx_mesh.h"
#include "src/camera/camera.h"
#include "src/kernel/main_gc.h"
#include "src/kernel/memory.h"
#include "src/kernel/particlecore.h"
#include "src/kernel/task.h"
#include "src/land/c_colli.h"
#include "src/object/crash3d.h"
#include "src/object/ef_particles.h"
#include "src/object/set.h"
#include "src/player/player.h"
#include "src/stagecommon/water_surface.h"
#include "src/stg10/dock_state.h"
#include "src/stg10/missile.h"
#include "src/stg10/stg10_data.h"

namespace {

constexpr int kClimbSteps = 600;

// The pad's 45 pieces, all over one empty mesh model (the bench draws
// nothing), as the stage data's counted table holds them.
struct ClimbPadTable {
    uint32_t count = kMissilePadPieces;
    CrashPiece rows[kMissilePadPieces];
};

struct ClimbScene {
    VxMeshModel* mesh = LowNew<VxMeshModel>();
    ClimbPadTable* pad = LowNew<ClimbPadTable>();
    PlayerWork work{};
    Task* player = nullptr;
    ClimbScene() {
        for (int i = 0; i < kMissilePadPieces; ++i) {
            pad->rows[i].model = mesh;
            pad->rows[i].offset = {float(i % 9) * 40.0f, 0.0f, float(i / 9) * 40.0f};
        }
    }
    ~ClimbScene() {
        LowDelete(pad);
        LowDelete(mesh);
    }
    ClimbScene(const ClimbScene&) = delete;
    ClimbScene& operator=(const ClimbScene&) = delete;

    // Player 0 on the missile's handle, the camera, the particle core, and the
    // missile in its launch at counter 0.
    Task* Start() {
        FreeAllTasks();
        SweepDeferredFree(1);
        CollisionResetAll();
        ClearDockState();
        crt::srand(1010);
        Stg10DataOverride[int(Stg10Data::MissilePadPieces)] = pad;
        StartCamera(1);
        CreateParticleCoreTask();
        ExecTaskLevel(1);
        player = CreateTaskWithWorks(kTaskWorkObject | kTaskWorkVelocity, 1, &EmptyFunction, "player");
        work = PlayerWork{};
        player->objectWork->kind = 1;
        player->userWork = reinterpret_cast<TaskUserWork*>(&work);
        PlayerTasks[0] = player;
        PlayerObjectWorks[0] = player->objectWork;
        PlayerVelocityWorks[0] = player->velocityWork;
        PlayerWorks[0] = &work;
        Task* t = CreateTaskWithWorks(kTaskWorkObject, 2, &ObjectMissile, "QDMISSILE");
        t->objectWork->pos = {0.0f, 0.0f, 0.0f};
        t->exec(t);
        t->objectWork->action = kMissileLaunchRider;
        t->objectWork->nextAction = 1;
        return t;
    }
    void Stop() {
        if (player != nullptr) player->userWork = nullptr;
        FreeAllTasks();
        SweepDeferredFree(1);
        FreeCamera();
        ClearDockState();
        Stg10DataOverride[int(Stg10Data::MissilePadPieces)] = nullptr;
        PlayerTasks[0] = nullptr;
        PlayerObjectWorks[0] = nullptr;
        PlayerVelocityWorks[0] = nullptr;
        PlayerWorks[0] = nullptr;
        player = nullptr;
    }
};

// One logic step of what the climb keeps busy.
void ClimbStep() {
    ++GlobalFrameCounter;
    ExecTaskLevel(1);
    ExecTaskLevel(2);
    ExecTaskLevel(3);
    UpdateWaterRipples(0.0f, 0.0f);
}

void BM_MissileClimb600(benchmark::State& state) {
    InstallAllocatorTable();
    ClimbScene scene;
    SideTimer climb, empty;
    int particles = 0;
    for (auto _ : state) {
        scene.Start();
        auto a = SideTimer::Clock::now();
        for (int s = 0; s < kClimbSteps; ++s) ClimbStep();
        climb.Add(a, SideTimer::Clock::now());
        particles = 0;
        for (int32_t id : {kEmitLaunchSmoke, kEmitDarkSmoke, kEmitRocketThrustTrail})
            for (ParticleNode* p = CommonEmitter(id)->particles; p != nullptr; p = p->next) ++particles;
        scene.Stop();
        // The reference: the same passes over one empty object task.
        FreeAllTasks();
        SweepDeferredFree(1);
        CreateTask(2, &EmptyFunction, "EMPTY");
        a = SideTimer::Clock::now();
        for (int s = 0; s < kClimbSteps; ++s) ClimbStep();
        empty.Add(a, SideTimer::Clock::now());
        FreeAllTasks();
        SweepDeferredFree(1);
    }
    const double steps = double(state.iterations()) * kClimbSteps;
    state.counters["climb_us"] = climb.total * 1e6 / steps;
    state.counters["empty_us"] = empty.total * 1e6 / steps;
    state.counters["climb_over_empty"] = empty.total > 0 ? climb.total / empty.total : 0.0;
    state.counters["climb_over_empty_best"] = empty.best > 0 ? climb.best / empty.best : 0.0;
    state.counters["particles"] = particles;
}
BENCHMARK(BM_MissileClimb600)->Unit(benchmark::kMillisecond);

}  // namespace
