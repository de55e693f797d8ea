// The kart mode's hot spots, each beside a reference in the same run.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstring>
#include <utility>
#include <vector>

#include "platform/low_memory.h"
#include "port/vx_angle.h"
#include "src/cart/kart.h"
#include "src/cart/kart_course.h"
#include "src/cart/kart_drive.h"
#include "src/cart/kart_race.h"
#include "src/kernel/memory.h"
#include "src/kernel/task.h"
#include "src/land/c_colli.h"
#include "src/land/land.h"
#include "src/land/landcoll.h"

namespace {

// A course of 369 parts (the longest sequence): alternating straights and
// gentle corners, four path nodes a part.
constexpr int kBenchCourseParts = 369;
constexpr int kBenchPartNodes = 4;

struct BenchCourseTables {
    CartCourseModelRow rows[3] = {};
    KartPartNodes nodeTable[3] = {};
    KartPathNode nodes[kBenchPartNodes] = {};
    KartCourseData data = {};
    std::vector<uint8_t> sequence;

    BenchCourseTables() {
        for (int id = 1; id < 3; ++id) {
            rows[id].exit[2] = -160.0f;
            rows[id].exit[0] = id == 2 ? 20.0f : 0.0f;
            rows[id].exitTurn = id == 2 ? -1024 : 0;
            rows[id].usableSlots = 2;
            nodeTable[id] = {nodes, kBenchPartNodes};
        }
        for (int n = 0; n < kBenchPartNodes; ++n)
            for (int lane = 0; lane < 4; ++lane) {
                nodes[n].lane[lane][0] = -105.0f + 70.0f * float(lane);
                nodes[n].lane[lane][1] = -40.0f * float(n);
            }
        data.rows = rows;
        data.rowCount = 3;
        data.nodeTable = nodeTable;
        data.nodeTableCount = 3;
        for (int i = 0; i < kBenchCourseParts; ++i) sequence.push_back(uint8_t(1 + (i / 4) % 2));
    }
};

void BM_BuildCourse(benchmark::State& state) {
    static BenchCourseTables tables;
    KartCourseDataOverride = &tables.data;
    KartMode.courseType = 1;
    for (auto _ : state) {
        BuildCourse(tables.sequence.data(), kBenchCourseParts);
        benchmark::DoNotOptimize(KartCoursePath.nodes);
    }
    state.counters["nodes"] = double(KartCoursePath.nodeCount);
    ReleaseKartCourse();
    KartCourseDataOverride = nullptr;
}
BENCHMARK(BM_BuildCourse)->Unit(benchmark::kMicrosecond);

// The reference: copying as many path nodes as the course gathers.
void BM_CopyCourseNodes(benchmark::State& state) {
    const std::vector<KartPathNode> from(size_t(kBenchCourseParts) * kBenchPartNodes, KartPathNode{});
    std::vector<KartPathNode> to(from.size());
    for (auto _ : state) {
        std::memcpy(to.data(), from.data(), from.size() * sizeof(KartPathNode));
        benchmark::DoNotOptimize(to.data());
        benchmark::ClobberMemory();
    }
}
BENCHMARK(BM_CopyCourseNodes)->Unit(benchmark::kMicrosecond);

}  // namespace

// ---- The kart step

namespace {

// A race of 123 straight parts (160 long, a floor 240 wide each, four path
// nodes a part) with its part collision tasks, and six karts: a player's at
// full throttle and five rivals on their lanes.
constexpr int kStepCourseParts = 123;

struct KartStepScene {
    // What the course's rows point at, below 4 GiB (their references are 32-bit).
    struct Tables {
        VxVector vertices[4];
        uint16_t indices[4];
        LandMeshSet set;
        LandCollisionModel model;
        VxObject collision;
        CartCourseModelRow rows[2];
        KartPartNodes nodeTable[2];
        KartPathNode nodes[4];
    };
    Tables* low = LowNew<Tables>();
    KartCourseData data = {};
    std::vector<uint8_t> sequence = std::vector<uint8_t>(kStepCourseParts, 1);

    KartStepScene() {
        InstallAllocatorTable();
        FreeAllTasks();
        SweepDeferredFree(1);
        LandInitBuffers();
        InitLandPolygonCache();
        ResetGravity();
        StartLandManager(nullptr);
        LandCollisionEnabled = 1;
        LandViewerReach = 1000000.0f;
        const VxVector corners[4] = {{-120, 0, 0}, {-120, 0, -160}, {120, 0, 0}, {120, 0, -160}};
        for (int i = 0; i < 4; ++i) {
            low->vertices[i] = corners[i];
            low->indices[i] = uint16_t(i);
        }
        low->set.kindMaterial = 1u << 14;
        low->set.primitiveCount = 1;
        low->set.indices = low->indices;
        low->model.vertices = low->vertices;
        low->model.meshSets = &low->set;
        low->model.meshSetCount = 1;
        low->model.centre = {0, 0, -80};
        low->model.radius = 145;
        low->collision.model = &low->model;
        low->collision.scl[0] = low->collision.scl[1] = low->collision.scl[2] = 1.0f;
        low->rows[1].collision = &low->collision;
        low->rows[1].exit[2] = -160.0f;
        for (int n = 0; n < 4; ++n)
            for (int lane = 0; lane < 4; ++lane) {
                low->nodes[n].lane[lane][0] = -105.0f + 70.0f * float(lane);
                low->nodes[n].lane[lane][1] = -40.0f * float(n);
            }
        low->nodeTable[1] = {low->nodes, 4};
        data = {low->rows, 2, low->nodeTable, 2, {}, {}};
        KartCourseDataOverride = &data;
        std::memset(&KartMode, 0, sizeof(KartMode));
        KartMode.courseType = 2;
        KartMode.playerCount = 1;
        std::memset(&KartRace, 0, sizeof(KartRace));
        std::memset(&KartPads, 0, sizeof(KartPads));
        KartPads.entries[0][0].held = 0x4;
        ClearKartHistories();
        BuildCourse(sequence.data(), kStepCourseParts);
        CreateCoursePartTasks();
        SetRivalTuning(2, nullptr);
        const int32_t kinds[kKartSlots] = {2, 6, 4, 5, 3, 7};
        for (int slot = 0; slot < kKartSlots; ++slot) {
            const KartSpawn spawn = {slot == 0 ? 1 : 0,
                                     kinds[slot],
                                     slot,
                                     {slot % 2 == 0 ? 30.0f : -50.0f, 6.0f, -100.0f - 40.0f * float(slot)},
                                     {0, 0, 0}};
            KartMode.karts[slot] = CreateKart(&spawn);
        }
    }
    ~KartStepScene() {
        FreeAllTasks();
        SweepDeferredFree(1);
        std::memset(KartMode.karts, 0, sizeof(KartMode.karts));
        ReleaseKartCourse();
        KartCourseDataOverride = nullptr;
        StopLandManager();
        LandFreeBuffers();
        InitLandPolygonCache();
        LowDelete(low);
    }
    // One logic step: every task's exec, the land cache and the collision pass.
    void Step() {
        ExecAllTaskLevels();
        UpdateLandPolygonCache();
        CollisionPass();
        SweepDeferredFree(0);
    }
};

void KartStep(benchmark::State& state, bool stopped) {
    KartStepScene scene;
    for (Task* kart : KartMode.karts)
        if (KartWork* w = KartWorkOf(kart); w != nullptr && stopped) w->state = kKartStopped;
    // Settled on the road first.
    for (int i = 0; i < 30; ++i) scene.Step();
    for (auto _ : state) {
        scene.Step();
        benchmark::DoNotOptimize(KartMode.karts[0]->objectWork->pos);
    }
    const KartWork* player = KartWorkOf(KartMode.karts[0]);
    state.counters["player_z"] = player != nullptr ? double(KartMode.karts[0]->objectWork->pos.z) : 0.0;
}

// The step of a race under way beside the same step with every kart stopped
// (state 10: the course parts, the land and the collision pass remain).
void BM_KartStepRace(benchmark::State& state) { KartStep(state, false); }
void BM_KartStepStopped(benchmark::State& state) { KartStep(state, true); }
BENCHMARK(BM_KartStepRace)->Unit(benchmark::kMicrosecond)->Iterations(1000);
BENCHMARK(BM_KartStepStopped)->Unit(benchmark::kMicrosecond)->Iterations(1000);

// A kart on a straight road of 16 nodes (lanes 20 apart, a node every 100
// down -z), its frame's move of 12 units over node 8's line.
struct BenchNodeRoad {
    KartPathNode nodes[16] = {};
    KartWork work = {};
    ObjectWork object = {};
    Task task = {};
    BenchNodeRoad() {
        for (int i = 0; i < 16; ++i)
            for (int l = 0; l < 4; ++l) {
                nodes[i].lane[l][0] = -30.0f + 20.0f * float(l);
                nodes[i].lane[l][1] = -100.0f * float(i);
            }
        work.start.pos = {5.0f, 0.0f, -795.0f};
        object.pos = {5.0f, 0.0f, -807.0f};
        task.objectWork = &object;
        task.userWork = reinterpret_cast<TaskUserWork*>(&work);
    }
};

void BM_CrossedNodeLine(benchmark::State& state) {
    static BenchNodeRoad road;
    const KartCourse saved = KartCoursePath;
    KartCoursePath = KartCourse{road.nodes, 16, 1, -1000.0f};
    for (auto _ : state) benchmark::DoNotOptimize(CrossedNodeLine(8, &road.task));
    KartCoursePath = saved;
}
BENCHMARK(BM_CrossedNodeLine);

// The reference: the plane intersection alone, for the same move and line.
void BM_LinePlaneIntersectionAlone(benchmark::State& state) {
    VxPlane plane{{-210.0f, -20.0f, -800.0f}, {0.0f, 0.0f, 120.0f * 420.0f}};
    VxLine line{{5.0f, 0.0f, -795.0f}, {0.0f, 0.0f, -12.0f}};
    VxVector hit;
    for (auto _ : state) {
        benchmark::DoNotOptimize(vxLinePlaneIntersection(&hit, &line, &plane));
        benchmark::DoNotOptimize(hit);
    }
}
BENCHMARK(BM_LinePlaneIntersectionAlone);

constexpr float kBenchRankScores[6] = {12004031.0f, 12005012.0f, 11019077.0f, 12004030.0f, 12006000.0f, 11018093.0f};

// Six karts' scores ranked as the race manager does every frame (its working
// block from the memory manager, freed deferred: the queue is flushed every
// 64 rankings, as the frame sweeps would).
void BM_RankKarts(benchmark::State& state) {
    InstallAllocatorTable();
    float scores[6];
    int32_t order[6];
    uint32_t n = 0;
    for (auto _ : state) {
        std::memcpy(scores, kBenchRankScores, sizeof scores);
        for (int32_t i = 0; i < 6; ++i) order[i] = i;
        RankKarts(scores, 6, order);
        benchmark::DoNotOptimize(order);
        if ((++n & 63u) == 0) SweepDeferredFree(1);
    }
    SweepDeferredFree(1);
}
BENCHMARK(BM_RankKarts);

// The reference: std::sort of the same six (score, slot) pairs.
void BM_StdSortSixKarts(benchmark::State& state) {
    std::pair<float, int32_t> pairs[6];
    for (auto _ : state) {
        for (int32_t i = 0; i < 6; ++i) pairs[i] = {kBenchRankScores[i], i};
        std::sort(pairs, pairs + 6);
        benchmark::DoNotOptimize(pairs);
    }
}
BENCHMARK(BM_StdSortSixKarts);

}  // namespace
