// E GLOOM's heavy spots, each beside its reference in the same run.
//   BM_GloomArmsCollisionPass  twenty standing guards round two players,
//       their arms out (18 shapes each: the 16 arm segments are moved and
//       re-entered every pass) beside the same guards with their arms folded
//       (the 16 shapes disabled): µs per collision pass (the registrations
//       and the segment update inside the timed part), and the enabled
//       shapes per pass of each.
//         arms_out_us, folded_us, ratio, shapes_out, shapes_folded
//   BM_GloomBlobSpitters  four spitters with 99 blobs each (396 child tasks
//       falling, then crawling in their rectangles, each with a collision
//       record) beside 396 enemy bullets flying from four parents: µs per
//       logic step of levels 2 to 5 with the collision pass, averaged over
//       120 steps, and the live tasks.
//         blob_step_us, bullet_step_us, blob_tasks, bullet_tasks
//   BM_GloomArmedDisplay / BM_GloomArmedTreeOnly  a guard with its arms out
//       drawn off-screen: its display (the inverse view matrix, the arms
//       posed, the armed tree drawn with the node callback recording the 18
//       joints and the muzzles) beside the same posed tree drawn with the
//       same motion at the same place with no callback. µs per draw.
// Sounds, debug lines and texture loads are no-ops (no sound layer).
#include <benchmark/benchmark.h>

#include <chrono>
#include <cmath>

#include "bench/offscreen_scene.h"
#include "port/render/vertex_stream.h"
#include "port/vx_math.h"
#include "port/vx_object.h"
#include "port/vx_texlist.h"
#include "port/vx_view.h"
#include "src/enemy/e_gloom.h"
#include "src/enemy/e_gloom_arms.h"
#include "src/enemy/enemy.h"
#include "src/enemy/enemy_bullet.h"
#include "src/enemy/enemy_motion.h"
#include "src/kernel/main_gc.h"
#include "src/kernel/memory.h"
#include "src/kernel/task.h"
#include "src/land/c_colli.h"
#include "src/object/set.h"
#include "src/object/stage_lights.h"
#include "src/player/player.h"

namespace {

using Clock = std::chrono::steady_clock;
constexpr int kGuards = 20;
constexpr int kPasses = 200;
constexpr int kSpitters = 4;
constexpr int kBlobsEach = 99;
constexpr int kSteps = 120;

double Micros(Clock::time_point a, Clock::time_point b) {
    return std::chrono::duration<double, std::micro>(b - a).count();
}

ObjectWork g_player = {};

void Quiet() {
    GloomCalls.soundTimedAt = [](uint32_t, const VxVector*, int32_t, int32_t, int32_t, int32_t) -> uint8_t {
        return 0;
    };
    GloomCalls.soundAt = [](const VxVector*, int32_t, uint32_t, int32_t, int32_t) -> uint8_t { return 0; };
    GloomCalls.soundOnceAt = [](const VxVector*, int32_t, uint32_t, int32_t, int32_t) -> uint8_t { return 0; };
    GloomCalls.vibrateDecay = [](int32_t, int32_t, int32_t, int32_t) {};
    GloomCalls.debugLine = [](const char*) {};
    EnemyCalls.loadTexlist = [](const char*, VxTexlist*) -> int32_t { return 1; };
    EnemyCalls.releaseTexlist = [](VxTexlist*) -> int32_t { return 0; };
    EnemyCalls.stopOwnerSounds = [](uint32_t) {};
    EnemyCalls.playSoundAt = [](const VxVector*, int32_t, uint32_t, int32_t, int32_t) -> uint8_t { return 0; };
}

void Reset() {
    FreeAllTasks();
    SweepDeferredFree(1);
    CollisionResetAll();
}

int CountRing(Task* head) {
    if (head == nullptr) return 0;
    int n = 0;
    Task* t = head;
    do {
        n += 1 + CountRing(t->child);
        t = t->next;
    } while (t != nullptr && t != head);
    return n;
}

// ---- Arms ----

struct Guards {
    Task* tasks[kGuards] = {};
    Task* players[2] = {};
};

void PlaceGuards(Guards* g) {
    for (int i = 0; i < kGuards; ++i) {
        Task* t = CreateTaskWithWorks(kTaskWorkObject, 2, &EnemyGloomExec, "EnemyGloomExec");
        if (t == nullptr) continue;
        const float a = float(i) * 6.2831853f / float(kGuards);
        t->objectWork->pos = {90.0f * std::cos(a), 0.0f, 90.0f * std::sin(a)};
        t->objectWork->scale = {0.0f, 2.0f, 40.0f};
        t->exec(t);
        g->tasks[i] = t;
    }
    // Two players in the middle, each a class-0 cylinder.
    CollisionShape body{};
    body.form = kShapeCylinder;
    body.classMask = 0x0F;
    body.a = 5.0f;
    body.b = 10.0f;
    for (int p = 0; p < 2; ++p) {
        Task* t = CreateTaskWithWorks(kTaskWorkObject, 2, nullptr, "player");
        t->objectWork->pos = {p == 0 ? -20.0f : 20.0f, 0.0f, 0.0f};
        CollisionInit(t, &body, 1, 0);
        g->players[p] = t;
    }
}

// The arms straight out toward the middle, swinging a little with the pass.
void PoseArms(Task* t, int pass) {
    GloomWork* w = GetGloomWork(t);
    const VxVector& o = t->objectWork->pos;
    const float swing = 0.2f * std::sin(float(pass) * 0.1f);
    for (int arm = 0; arm < 2; ++arm) {
        w->targetLength[arm] = 6.0f;
        for (int k = 0; k < kGloomArmNodes; ++k) w->extension[arm][k] = k == 0 ? 1.0f : 6.0f;
        for (int j = 0; j <= kGloomArmNodes; ++j) {
            const float f = float(j) / float(kGloomArmNodes);
            const float side = arm == 0 ? -6.0f : 6.0f;
            w->joint[arm][j] = {o.x * (1.0f - 0.8f * f) + side * swing * f, 20.0f - 10.0f * f,
                                o.z * (1.0f - 0.8f * f) + side * f};
        }
    }
}

int EnabledShapes(const Guards& g) {
    int n = 0;
    for (Task* t : g.tasks) {
        const CollisionRecord* r = t != nullptr ? t->objectWork->collision : nullptr;
        if (r == nullptr) continue;
        for (int s = 0; s < r->shapeCount; ++s) n += (r->shapes[s].flags & kShapeDisabled) == 0 ? 1 : 0;
    }
    return n;
}

double Passes(Guards* g, bool armsOut, int* shapes) {
    double total = 0.0;
    for (int pass = 0; pass < kPasses; ++pass) {
        const auto a = Clock::now();
        for (Task* t : g->tasks) {
            if (t == nullptr) continue;
            if (armsOut) {
                PoseArms(t, pass);
                UpdateGloomArmCollision(t->objectWork, GetGloomWork(t));
            } else {
                DisableGloomArmCollision(t->objectWork);
            }
            CollisionRegister(t);
        }
        for (Task* p : g->players) CollisionRegister(p);
        CollisionPass();
        total += Micros(a, Clock::now());
    }
    *shapes = EnabledShapes(*g);
    return total / kPasses;
}

void BM_GloomArmsCollisionPass(benchmark::State& state) {
    InstallAllocatorTable();
    InitPlayerCommon();
    Quiet();
    Reset();
    Guards g;
    PlaceGuards(&g);
    double out = 0.0, folded = 0.0;
    int shapesOut = 0, shapesFolded = 0;
    int64_t n = 0;
    for (auto _ : state) {
        out += Passes(&g, true, &shapesOut);
        folded += Passes(&g, false, &shapesFolded);
        ++n;
    }
    const double d = n > 0 ? double(n) : 1.0;
    state.counters["arms_out_us"] = out / d;
    state.counters["folded_us"] = folded / d;
    state.counters["ratio"] = folded > 0.0 ? out / folded : 0.0;
    state.counters["shapes_out"] = shapesOut;
    state.counters["shapes_folded"] = shapesFolded;
    Reset();
    ResetGloomCalls();
    ResetEnemyCalls();
}
BENCHMARK(BM_GloomArmsCollisionPass)->Unit(benchmark::kMillisecond);

// ---- Blobs ----

struct StepRun {
    double stepUs = 0.0;
    int tasks = 0;
};

StepRun Steps() {
    StepRun run;
    for (int step = 0; step < kSteps; ++step) {
        const auto a = Clock::now();
        for (int level = 2; level <= 5; ++level) ExecTaskLevel(level);
        CollisionPass();
        SweepDeferredFree(0);
        ++GlobalFrameCounter;
        run.stepUs += Micros(a, Clock::now());
    }
    run.stepUs /= kSteps;
    for (int level = 2; level <= 5; ++level) run.tasks += CountRing(TaskLevelHeads[level]);
    return run;
}

SetObjectSlot g_spitterSlots[kSpitters];

StepRun BlobRun() {
    Reset();
    for (int i = 0; i < kSpitters; ++i) {
        Task* t = CreateTaskWithWorks(kTaskWorkObject, 2, &EnemyGloomExec, "EnemyGloomExec");
        if (t == nullptr) continue;
        t->objectWork->pos = {float(i) * 150.0f - 225.0f, 0.0f, 100.0f};
        t->objectWork->ang.x = 40;  // x +- 80
        t->objectWork->ang.z = 40;  // z +- 80
        t->objectWork->scale = {6.0f, 10.99f, 40.0f};
        g_spitterSlots[i] = {};
        g_spitterSlots[i].flags = 0x8001;
        g_spitterSlots[i].task = t;
        g_spitterSlots[i].unloadRangeSquared = 168100.0f;
        t->setEntry = &g_spitterSlots[i];
        t->exec(t);
        for (int b = 0; b < kBlobsEach; ++b) SpawnGloomBlob(t);
    }
    return Steps();
}

StepRun BulletRun() {
    Reset();
    for (int i = 0; i < kSpitters; ++i) {
        Task* parent = CreateTaskWithWorks(kTaskWorkObject, 2, &EmptyFunction, "parent");
        if (parent == nullptr) continue;
        parent->objectWork->pos = {float(i) * 150.0f - 225.0f, 10.0f, 100.0f};
        for (int b = 0; b < kBlobsEach; ++b) {
            const float a = float(b) * 6.2831853f / float(kBlobsEach);
            const VxVector v = {0.4f * std::cos(a), 0.0f, 0.4f * std::sin(a)};
            FireEnemyBullet(parent, &v, 0, &parent->objectWork->pos);
        }
    }
    return Steps();
}

void BM_GloomBlobSpitters(benchmark::State& state) {
    InstallAllocatorTable();
    InitPlayerCommon();
    Quiet();
    // The player far from the blobs (no fuse lights) but within range.
    g_player.pos = {0.0f, 0.0f, -60.0f};
    PlayerObjectWorks[0] = &g_player;
    StepRun blobs, bullets;
    int64_t n = 0;
    for (auto _ : state) {
        const StepRun b = BlobRun();
        const StepRun r = BulletRun();
        blobs.stepUs += b.stepUs;
        bullets.stepUs += r.stepUs;
        blobs.tasks = b.tasks;
        bullets.tasks = r.tasks;
        ++n;
    }
    const double d = n > 0 ? double(n) : 1.0;
    state.counters["blob_step_us"] = blobs.stepUs / d;
    state.counters["bullet_step_us"] = bullets.stepUs / d;
    state.counters["blob_tasks"] = blobs.tasks;
    state.counters["bullet_tasks"] = bullets.tasks;
    Reset();
    PlayerObjectWorks[0] = nullptr;
    ResetGloomCalls();
    ResetEnemyCalls();
}
BENCHMARK(BM_GloomBlobSpitters)->Unit(benchmark::kMillisecond);

// ---- The armed draw ----

bool DrawScene() {
    static const bool ready = [] {
        static char dir[] = "/tmp/korvale-gloom-draw-bench-XXXXXX";
        if (!StartOffscreenBenchScene(dir)) return false;
        vxSetPerspective(10922, 4.0f / 3.0f, 0.5f, 1000.0f);
        vxIdentityMatrix(nullptr);
        InstallAllocatorTable();
        StageLights[9] = kNeutralStageLight;
        Quiet();
        return true;
    }();
    return ready;
}

// A guard 120 ahead with its arms half out (every segment 4.0, bent a
// little), in its arm attack.
Task* MakeArmedGuard() {
    Reset();
    PlayerObjectWorks[0] = nullptr;
    Task* t = CreateTaskWithWorks(kTaskWorkObject, 2, &EnemyGloomExec, "EnemyGloomExec");
    if (t == nullptr) return nullptr;
    t->objectWork->pos = {-30.0f, -20.0f, -120.0f};
    t->objectWork->scale = {0.0f, 2.0f, 40.0f};
    t->exec(t);
    GloomWork* w = GetGloomWork(t);
    if (w == nullptr) return nullptr;
    t->objectWork->action = kGloomArms;
    for (int arm = 0; arm < 2; ++arm) {
        for (int k = 0; k < kGloomArmNodes; ++k) {
            w->extension[arm][k] = k == 0 ? 1.0f : 4.0f;
            w->bend[arm][k].z = k == 0 ? w->bend[arm][0].z : 0x300 * (arm == 0 ? 1 : -1);
        }
    }
    return t;
}

void BM_GloomArmedDisplay(benchmark::State& state) {
    if (!DrawScene()) return state.SkipWithError("no off-screen device");
    Task* t = MakeArmedGuard();
    if (t == nullptr) return state.SkipWithError("the guard did not load");
    t->display(t);  // untimed: the first draw prepares its programs
    for (auto _ : state) {
        vxIdentityMatrix(nullptr);
        t->display(t);
        vxResetVertexStream();
        benchmark::ClobberMemory();
    }
    if (vxMotionNodeHook != nullptr) state.SkipWithError("the callback stayed installed");
    Reset();
}
BENCHMARK(BM_GloomArmedDisplay)->Unit(benchmark::kMicrosecond);

void BM_GloomArmedTreeOnly(benchmark::State& state) {
    if (!DrawScene()) return state.SkipWithError("no off-screen device");
    Task* t = MakeArmedGuard();
    if (t == nullptr) return state.SkipWithError("the guard did not load");
    const ObjectWork* o = t->objectWork;
    const EnemyWork* e = GetEnemyWork(t);
    PoseGloomArms(GetGloomWork(t));
    EnemyMotionControl armed = e->motion;
    armed.object = GloomModelTree(kGloomBodyAArmed);
    auto draw = [&] {
        SetStageLight(9);
        vxSetTexlist(GloomTexHolder.list);
        SetGloomTextureId(0);
        if (vxPushMatrix() != 0) {
            vxTranslateTop(&o->pos);
            const int32_t turn = int32_t((uint32_t(o->ang.y) + 0x8000u) & 0xFFFF);
            if (turn != 0) vxRotateYTop(turn, nullptr);
            DrawEnemyMotion(&armed);
            vxPopMatrix();
        }
        SetStageLight(StageLightIndexes.objectIndex);
    };
    draw();
    for (auto _ : state) {
        vxIdentityMatrix(nullptr);
        draw();
        vxResetVertexStream();
        benchmark::ClobberMemory();
    }
    Reset();
}
BENCHMARK(BM_GloomArmedTreeOnly)->Unit(benchmark::kMicrosecond);

}  // namespace
