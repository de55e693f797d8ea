// The kart mode's hot spots, each beside a reference in the same run.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <memory>
#include <cstring>
#include <utility>
#include <vector>

#include "bench/offscreen_scene.h"
#include "platform/d3d9/d3d9.h"
#include "platform/low_memory.h"
#include "port/render/vertex_stream.h"
#include "port/vx_angle.h"
#include "port/vx_chunk.h"
#include "port/vx_object.h"
#include "port/vx_pointlight.h"
#include "port/qtx_datadll.h"
#include "port/vx_sprite.h"
#include "port/vx_texlist.h"
#include "src/cart/kart.h"
#include "src/cart/kart_course.h"
#include "src/cart/kart_display.h"
#include "src/cart/kart_mode.h"
#include "src/cart/kart_drive.h"
#include "src/cart/kart_hud.h"
#include "src/cart/kart_race.h"
#include "src/cart/kart_traffic.h"
#include "src/kernel/game_flow.h"
#include "src/kernel/memory.h"
#include "src/kernel/hud_state.h"
#include "src/kernel/texture.h"
#include "src/kernel/task.h"
#include "src/land/c_colli.h"
#include "src/land/land.h"
#include "src/land/landcoll.h"
#include "tests/support/low_object.h"
#include "tools/fixture/model_writer.h"
#include "tools/fixture/module_model_writers.h"
#include "tools/fixture/pe_writer.h"
#include "tools/fixture/sample_kart.h"
#include "tools/fixture/sample_kart_hud.h"
#include "tools/fixture/sample_stage_files.h"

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

// ---- Frames with the karts' shades

namespace {

// A level chunk quad of one colour over x0..x1 and z0..z1 at height y, its
// lists below 4 GiB (the model's references are 32-bit).
struct BenchLevelQuad {
    uint32_t* vwords = nullptr;
    uint16_t* pwords = nullptr;
    VxChunkModel* model = LowNew<VxChunkModel>();
    VxObject* node = LowNew<VxObject>();
    BenchLevelQuad(float x0, float x1, float z0, float z1, float y, uint8_t grey) {
        const std::vector<uint32_t> v = fixture::VertexChunkList()
                                            .Normals(0, {{{x0, y, z0}, {0, 1, 0}},
                                                         {{x0, y, z1}, {0, 1, 0}},
                                                         {{x1, y, z0}, {0, 1, 0}},
                                                         {{x1, y, z1}, {0, 1, 0}}})
                                            .Finish();
        const std::vector<uint16_t> p = fixture::PolygonChunkList()
                                            .Material(grey, grey, grey, 255)
                                            .Strips(64, 0, {4}, {{0}, {1}, {2}, {3}})
                                            .Finish();
        vwords = static_cast<uint32_t*>(LowAlloc(v.size() * 4));
        pwords = static_cast<uint16_t*>(LowAlloc(p.size() * 2));
        std::memcpy(vwords, v.data(), v.size() * 4);
        std::memcpy(pwords, p.data(), p.size() * 2);
        model->vlist = reinterpret_cast<int32_t*>(vwords);
        model->plist = reinterpret_cast<int16_t*>(pwords);
        model->r = std::max(std::max(-x0, x1), std::max(-z0, z1)) * 1.5f;
        node->model = model;
        node->scl[0] = node->scl[1] = node->scl[2] = 1.0f;
    }
    ~BenchLevelQuad() {
        LowFree(vwords);
        LowFree(pwords);
        LowDelete(model);
        LowDelete(node);
    }
};

bool KartFrameBenchScene() {
    static const bool ready = [] {
        static char dir[] = "/tmp/korvale-kart-frame-bench-XXXXXX";
        const VxView view{0.0f, 20.0f, 120.0f, 0.0f, -20.0f, -40.0f, 0, 10922};
        return StartOffscreenBenchView(dir, view);
    }();
    return ready;
}

// The race of the kart step above, drawn off-screen every frame: per player a
// viewport whose camera rides 40 units behind and 20 above that player's
// kart, a road of 24 grey plates along the course seen with the frame's point
// lights as the course draws its parts, and the six karts (a box each). With
// shades on every player's kart renders its shade plate into its 128 x 128
// target first and casts it; every frame ends with its picture read back.
// The counter is frames a second.
void KartFrames(benchmark::State& state, int players, bool shades) {
    if (!KartFrameBenchScene()) return state.SkipWithError("no off-screen device");
    KartStepScene scene;
    KartMode.playerCount = players;
    BenchLevelQuad road(-120.0f, 120.0f, -160.0f, 0.0f, 0.0f, 180);
    BenchLevelQuad body(-5.0f, 5.0f, -9.0f, 9.0f, 4.0f, 90);
    BenchLevelQuad plate(-6.0f, 6.0f, -10.0f, 10.0f, 0.5f, 96);
    KartDisplayAssets assets{};
    for (VxObject*& m : assets.shadeModels) m = plate.node;
    KartDisplayAssetsOverride = &assets;
    for (Task* kart : KartMode.karts)
        if (KartWork* w = KartWorkOf(kart)) {
            w->model = body.node;
            w->pad = w->spawn.player ? w->spawn.slot : -1;
            if (w->spawn.slot == 1 && players == 2) {
                w->spawn.player = 1;
                w->pad = 1;
            }
        }
    for (int i = 0; i < 30; ++i) scene.Step();
    // The plates are seen from either side, every model drawn without the sphere cull.
    VxDrawFlags &= ~kVxDrawCull;
    vxSetCullMode(0);
    bool shaded = false;
    std::vector<uint8_t> pixels;
    auto frame = [&] {
        scene.Step();
        if (Ostrel::RenderCore::RenderDevice* device = Ostrel::RenderCore::GetRenderDevice())
            device->Clear(Ostrel::RenderCore::kClearTarget | Ostrel::RenderCore::kClearDepth, 0xFF000000u, 1.0f, 0);
        ResetPointLights();
        if (shades)
            for (Task* kart : KartMode.karts) DrawKartShade(kart);
        shaded = shaded || PointLightCount > 0;
        for (int v = 0; v < players; ++v) {
            CurrentViewportIndex = v;
            const VxVector k = KartMode.karts[v]->objectWork->pos;
            LandViewCameras[v] = {{k.x, k.y + 20.0f, k.z + 40.0f}, {0, 0, 0}};
            const VxVector& eye = LandViewCameras[v].pos;
            const VxView view{eye.x, eye.y, eye.z, 0.0f, -20.0f, -40.0f, 0, 10922};
            vxSetView(&view);
            vxSetViewport(0.0f, v == 0 ? 0.0f : 240.0f, 640.0f, players == 2 ? 240.0f : 480.0f, 0.0f, 1.0f);
            for (int part = 0; part < 24; ++part) {
                const int32_t index = KartCoursePartIndexOfNode(KartWorkOf(KartMode.karts[v])->progress) + part - 4;
                if (index < 0 || index >= KartCoursePath.partCount) continue;
                const CoursePart& p = KartCourseParts[index];
                vxPushMatrix();
                vxTranslate(vxCurrentMatrix(), p.position.x, p.position.y, p.position.z);
                const VxVector centre = {p.position.x, p.position.y, p.position.z - 80.0f};
                const VxAngle3 angles = {0, 0, 0};
                EnableNearPointLights(&centre, 145.0f);
                SetPointLightTransform(&p.position, &angles);
                vxDrawChunkObject(road.node);
                DisablePointLights();
                vxPopMatrix();
            }
            for (Task* kart : KartMode.karts) DrawKart(kart);
        }
        CurrentViewportIndex = 0;
        vxResetVertexStream();
        // The picture read back, so that the frame's drawing is done.
        if (auto* device =
                static_cast<Ostrel::RenderCore::RenderDeviceDirectX9*>(Ostrel::RenderCore::GetRenderDevice()))
            if (IDirect3DDevice9* d3d = device->GetNativeDevice()) {
                IDirect3DSurface9* back = nullptr;
                if (SUCCEEDED(d3d->GetBackBuffer(0, 0, D3DBACKBUFFER_TYPE_MONO, &back))) {
                    d3d->ReadRenderTarget(back, &pixels, nullptr, nullptr);
                    back->Release();
                }
            }
    };
    frame();  // untimed: the first frame prepares its programs
    const auto start = std::chrono::steady_clock::now();
    for (auto _ : state) frame();
    const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    state.counters["frames_per_s"] = seconds > 0.0 ? double(state.iterations()) / seconds : 0.0;
    // How much of the last picture the road and the karts cover.
    size_t lit = 0;
    for (size_t i = 0; i + 3 < pixels.size(); i += 4) lit += (pixels[i] | pixels[i + 1] | pixels[i + 2]) != 0 ? 1 : 0;
    state.counters["lit_share"] = pixels.empty() ? 0.0 : double(lit) / double(pixels.size() / 4);
    if (shades && !shaded) state.SkipWithError("no shade was cast");
    KartDisplayAssetsOverride = nullptr;
    ResetPointLights();
}

// Shades off is the reference of each pair.
void BM_KartFrameShadesOff1P(benchmark::State& state) { KartFrames(state, 1, false); }
void BM_KartFrameShadesOn1P(benchmark::State& state) { KartFrames(state, 1, true); }
void BM_KartFrameShadesOff2P(benchmark::State& state) { KartFrames(state, 2, false); }
void BM_KartFrameShadesOn2P(benchmark::State& state) { KartFrames(state, 2, true); }
BENCHMARK(BM_KartFrameShadesOff1P)->Unit(benchmark::kMillisecond)->Iterations(60);
BENCHMARK(BM_KartFrameShadesOn1P)->Unit(benchmark::kMillisecond)->Iterations(60);
BENCHMARK(BM_KartFrameShadesOff2P)->Unit(benchmark::kMillisecond)->Iterations(60);
BENCHMARK(BM_KartFrameShadesOn2P)->Unit(benchmark::kMillisecond)->Iterations(60);

}  // namespace

// ---- The kart HUD and the backdrop

namespace {

VxTexTableEntry gHudBenchTextures[kVxTextureTableSize];
VxTexInfo gHudBenchTexturePool[kVxTextureTableSize];

// The off-screen scene with a data module holding `texlist_course` and the
// sample "course" pack (texture 18 the HUD's atlas) loaded into it; the HUD
// digits drawn from the same list. Null when a step fails.
VxTexlist* HudBenchCourseList() {
    static VxTexlist* list = []() -> VxTexlist* {
        if (!KartFrameBenchScene()) return nullptr;
        InstallAllocatorTable();
        vxInitTextureTable(gHudBenchTextures);
        vxInitTextureInfoPool(gHudBenchTexturePool);
        std::error_code ec;
        std::filesystem::create_directories("resource/gd_PC/DLL/Win32", ec);
        std::filesystem::create_directories("resource/gd_PC/prs", ec);
        fixture::PeDataModuleBuilder module;
        module.Export("texlist_course",
                      fixture::AddTexlist(module, fixture::NumberedNames("kcourse_", fixture::kSampleCourseTextures)));
        const auto write = [](const char* path, const std::vector<uint8_t>& bytes) {
            FILE* f = std::fopen(path, "wb");
            if (f == nullptr) return false;
            const bool ok = std::fwrite(bytes.data(), 1, bytes.size(), f) == bytes.size();
            std::fclose(f);
            return ok;
        };
        if (!write("resource/gd_PC/DLL/Win32/Data_DLL.dll", module.Build()) ||
            !write("resource/gd_PC/prs/course.pak", fixture::SampleKartCoursePack()) || LoadDataModule() != 1)
            return nullptr;
        auto* course = static_cast<VxTexlist*>(QTX_GetDataDllSymbol("texlist_course"));
        if (course == nullptr || LoadTexlistFile("course", course) <= 0) return nullptr;
        return course;
    }();
    return list;
}

// A race HUD of `players` players with every time recorded (so every group
// draws its two digits): the whole layout drawn off-screen each iteration.
void HudLayout(benchmark::State& state, int players) {
    VxTexlist* course = HudBenchCourseList();
    if (course == nullptr) return state.SkipWithError("no off-screen device or course list");
    HudDigitTexlist = course;
    KartMode = KartModeGlobals{};
    KartMode.playerCount = players;
    KartMode.courseType = 2;
    KartRace = KartRaceGlobals{};
    for (auto& p : KartRace.lapTimes)
        for (auto& lap : p) lap[0] = 1;
    KartHudBestTime[0] = 1;
    std::vector<std::unique_ptr<KartWork>> works;
    for (int slot = 0; slot < players; ++slot) {
        works.push_back(std::make_unique<KartWork>());
        Task* t = CreateTaskWithWorks(kTaskWorkObject, 2, EmptyFunction, "kart");
        t->userWork = reinterpret_cast<TaskUserWork*>(works.back().get());
        works.back()->rank = slot + 1;
        KartMode.karts[slot] = t;
    }
    int frames = 0;
    for (auto _ : state) {
        DrawKartLayout(nullptr);
        if (++frames % 16 == 0) vxResetVertexStream();
    }
    vxResetVertexStream();
    for (int slot = 0; slot < players; ++slot) {
        KartMode.karts[slot]->userWork = nullptr;
        FreeTask(KartMode.karts[slot]);
    }
    SweepDeferredFree(1);
    KartMode = KartModeGlobals{};
    HudDigitTexlist = nullptr;
}
void BM_DrawKartLayout1P(benchmark::State& state) { HudLayout(state, 1); }
void BM_DrawKartLayout2P(benchmark::State& state) { HudLayout(state, 2); }
BENCHMARK(BM_DrawKartLayout1P)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_DrawKartLayout2P)->Unit(benchmark::kMicrosecond);

// The reference: as many plain sprite draws as the one-player layout makes
// (12 HUD frames, 30 clock digits of its five times, 3 ring digits).
void BM_PlainHudSprites(benchmark::State& state) {
    VxTexlist* course = HudBenchCourseList();
    if (course == nullptr) return state.SkipWithError("no off-screen device or course list");
    constexpr int kSprites = 45;
    int frames = 0;
    for (auto _ : state) {
        for (int i = 0; i < kSprites; ++i) {
            const VxSprite sprite{float(16 + 13 * i), 40.0f, 0.0f, 1.0f, 1.0f, 0, course, KartHudSprites};
            vxDrawSprite2D(i % 30, &sprite, 0.0f, kVxSpriteTranslucent);
        }
        if (++frames % 16 == 0) vxResetVertexStream();
    }
    vxResetVertexStream();
}
BENCHMARK(BM_PlainHudSprites)->Unit(benchmark::kMicrosecond);

// A 64 x 64 backdrop grid (4,096 position-and-colour vertices) below 4 GiB.
struct BenchBackdrop {
    lowtest::LowVector<uint32_t> words;
    VxChunkModel* model = LowNew<VxChunkModel>();
    BenchBackdrop() {
        std::vector<fixture::ChunkVertex> v;
        std::vector<uint32_t> colours;
        for (int r = 0; r < 64; ++r)
            for (int i = 0; i < 64; ++i) {
                v.push_back({{float(i), 0.0f, float(r)}, {0, 1, 0}});
                colours.push_back(0xFF000000u | uint32_t(r * 4) << 16 | uint32_t(i * 4));
            }
        words = lowtest::ToLow(fixture::VertexChunkList().Colors(0, v, colours).Finish());
        model->vlist = reinterpret_cast<int32_t*>(words.data());
    }
    ~BenchBackdrop() { LowDelete(model); }
};
constexpr double kBenchBackdropVertices = 64.0 * 64.0;

void BM_RebuildBackdrop(benchmark::State& state) {
    BenchBackdrop backdrop;
    uint32_t frame = 0;
    for (auto _ : state) benchmark::DoNotOptimize(RebuildKartBackdrop(backdrop.model, frame++));
    state.counters["s_per_vertex"] = benchmark::Counter(
        kBenchBackdropVertices, benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
    ReleaseKartBackground();
}
BENCHMARK(BM_RebuildBackdrop);

// The reference: a plain copy of the same chunk into a buffer of its size.
void BM_CopyBackdropChunk(benchmark::State& state) {
    BenchBackdrop backdrop;
    std::vector<uint32_t> copy(backdrop.words.size());
    for (auto _ : state) {
        std::memcpy(copy.data(), backdrop.words.data(), copy.size() * sizeof(uint32_t));
        benchmark::DoNotOptimize(copy.data());
        benchmark::ClobberMemory();
    }
    state.counters["s_per_vertex"] = benchmark::Counter(
        kBenchBackdropVertices, benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
}
BENCHMARK(BM_CopyBackdropChunk);

// A logic step of the story course (stage 70) with the hard mission's 60
// cars on two generated paths of 12,234 points along the road, beside the
// same step without cars (one player's kart on the course parts).
void StoryStep(benchmark::State& state, bool cars) {
    KartStepScene scene;
    for (int slot = 1; slot < kKartSlots; ++slot) {
        if (KartMode.karts[slot] != nullptr) FreeTask(KartMode.karts[slot]);
        KartMode.karts[slot] = nullptr;
    }
    SweepDeferredFree(0);
    KartMode.courseType = 0;
    KartMode.story = 1;
    const uint8_t mission = MissionNumber;
    MissionNumber = 4;
    std::vector<float> points(12234 * 3);
    for (int i = 0; i < 12234; ++i) {
        points[size_t(i) * 3] = (i % 2 == 0 ? 150.0f : -150.0f);
        points[size_t(i) * 3 + 2] = -2.0f * float(i);
    }
    KartTrafficPath paths[kKartTrafficPaths];
    for (KartTrafficPath& p : paths) p = {points.data(), 12234};
    KartTrafficPathOverride = paths;
    const int32_t spawned = cars ? SpawnObstacleCars() : 0;
    for (int i = 0; i < 30; ++i) scene.Step();
    for (auto _ : state) {
        scene.Step();
        benchmark::DoNotOptimize(KartMode.karts[0]->objectWork->pos);
    }
    state.counters["cars"] = double(spawned);
    KartTrafficPathOverride = nullptr;
    MissionNumber = mission;
}
void BM_StoryStepSixtyCars(benchmark::State& state) { StoryStep(state, true); }
void BM_StoryStepNoCars(benchmark::State& state) { StoryStep(state, false); }
BENCHMARK(BM_StoryStepSixtyCars)->Unit(benchmark::kMicrosecond)->Iterations(1000);
BENCHMARK(BM_StoryStepNoCars)->Unit(benchmark::kMicrosecond)->Iterations(1000);

}  // namespace
