// The translucency queue: ordering, the full-queue fallback of model draws, fog
// per item, owner items, tinted and offset models through the scratch ring.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <ostream>
#include <deque>
#include <vector>

#include "port/vx_dlist.h"
#include "port/vx_mesh.h"
#include "port/vx_object.h"
#include "src/kernel/vx_sortqueue.h"
#include "port/vx_view.h"
#include "src/land/land.h"
#include "src/kernel/memory.h"
#include "src/kernel/task.h"
#include "tests/support/low_object.h"
#include "tests/support/model_scene.h"
#include "tests/support/screen_scene.h"

namespace {

struct Draw {
    VxMeshModel* model;
    uint8_t passMask;
    uint8_t fogEnable;
    const void* colors;  // the model's first colour array at draw time
};
std::vector<Draw> g_draws;
std::vector<int> g_calls;

int RecordDraw(VxMeshModel* m) {
    const void* colors = nullptr;
    for (VxMeshAttr* a = m->attrs; a && a->attr != kVxMeshAttrEnd; ++a)
        if (a->attr == kVxMeshAttrColor0) {
            colors = a->data;
            break;
        }
    g_draws.push_back({m, VxMeshPassMask, vxFogSettings.enable, colors});
    return 0;
}

// A model at view depth -10 with the given mesh counts and no vertex arrays.
// Its records lie in low memory: the model's 32-bit references point there.
struct Model {
    struct Records {
        VxMesh mesh{};
        VxMeshAttr end[1] = {};
        VxMeshModel m{};
    };
    lowtest::LowObject<Records> records;
    VxMesh& mesh = records->mesh;
    VxMeshAttr (&end)[1] = records->end;
    VxMeshModel& m = records->m;
    Model(int opaque, int translucent) {
        end[0].attr = kVxMeshAttrEnd;
        m.attrs = end;
        m.opaque = opaque ? &mesh : nullptr;
        m.translucent = translucent ? &mesh : nullptr;
        m.opaqueCount = static_cast<uint16_t>(opaque);
        m.translucentCount = static_cast<uint16_t>(translucent);
        m.center[2] = -10.0f;
        m.r = 1.0f;
    }
};

class SortQueueTest : public screentest::ScreenScene {
protected:
    void SetUp() override {
        ScreenScene::SetUp();
        InstallAllocatorTable();
        FreeAllTasks();
        g_draws.clear();
        g_calls.clear();
        SortQueueModelDraw = RecordDraw;
        vxFogSettings.enable = 1;
        vxFogSettings.lock = 0;
        DrawPassMask = 3;
        VxDrawFlags = 0;
    }
    void TearDown() override {
        FreeAllTasks();
        SweepDeferredFree(1);
        SortQueueModelDraw = vxDrawMeshModel;
        EXPECT_EQ(SortQueueCapacity, 0);
        EXPECT_EQ(EpTask, nullptr);
        ScreenScene::TearDown();
    }
    Task owners[8] = {};
};

template <int N>
void Record(Task*) {
    g_calls.push_back(N);
}

TEST_F(SortQueueTest, FarthestFirstAndEqualDepthsInQueueingOrder) {
    ASSERT_NE(CreateEpTask(16, nullptr), nullptr);
    // View depths of the points; radius 1 takes one more off each.
    struct Q {
        float z;
        void (*cb)(Task*);
    } const queued[] = {{-10, Record<0>}, {-30, Record<1>}, {-10, Record<2>},
                        {-20, Record<3>}, {-30, Record<4>}, {-10, Record<5>}};
    for (int i = 0; i < 6; ++i) {
        const VxVector p{0.0f, 0.0f, queued[i].z};
        ASSERT_NE(epQueueCallback(&p, &owners[i], queued[i].cb, 1.0f), nullptr);
    }
    EXPECT_EQ(SortQueueItems[3].depth, -21.0f);
    DrawSortQueue();
    EXPECT_EQ(g_calls, (std::vector<int>{1, 4, 3, 0, 2, 5}));
    EXPECT_EQ(SortQueueCount, 0);
}

TEST(SortDrawItemsTest, MatchesAStableSortForManyOrders) {
    std::srand(7);
    for (int round = 0; round < 50; ++round) {
        const int n = 1 + std::rand() % 40;
        std::vector<SortedDrawItem> items(static_cast<size_t>(n));
        std::vector<SortedDrawItem*> order, expected;
        for (int i = 0; i < n; ++i) {
            items[static_cast<size_t>(i)].depth = static_cast<float>(std::rand() % 8 - 4);
            order.push_back(&items[static_cast<size_t>(i)]);
        }
        expected = order;
        std::stable_sort(expected.begin(), expected.end(),
                         [](const SortedDrawItem* a, const SortedDrawItem* b) { return a->depth < b->depth; });
        SortDrawItems(order.data(), n);
        ASSERT_EQ(order, expected) << "round " << round;
    }
}

TEST_F(SortQueueTest, FullQueueDrawsOpaqueModelsWholeAndDropsPurelyTranslucentOnes) {
    ASSERT_NE(CreateEpTask(128, nullptr), nullptr);
    Model mixed(1, 1), translucent(0, 1), mixedLate(1, 1);
    for (int i = 0; i < 64; ++i) epDrawModel(&translucent.m);
    for (int i = 0; i < 64; ++i) epDrawModel(&mixed.m);
    EXPECT_EQ(SortQueueCount, 128);
    // The mixed models drew their opaque part at once, with the opaque mask only.
    ASSERT_EQ(g_draws.size(), 64u);
    EXPECT_EQ(g_draws[0].passMask, 1);
    EXPECT_EQ(DrawPassMask, 3);
    g_draws.clear();
    // The 129th: whole and unsorted when it has opaque meshes; not at all otherwise.
    epDrawModel(&mixedLate.m);
    epDrawModel(&translucent.m);
    ASSERT_EQ(g_draws.size(), 1u);
    EXPECT_EQ(g_draws[0].model, &mixedLate.m);
    EXPECT_EQ(g_draws[0].passMask, 3);
    EXPECT_EQ(SortQueueCount, 128);
    g_draws.clear();
    DrawPassMask = 2;
    DrawSortQueue();
    EXPECT_EQ(g_draws.size(), 128u);
    EXPECT_EQ(g_draws.back().passMask, 2);
    DrawPassMask = 3;
}

TEST_F(SortQueueTest, NoQueueDrawsAtOnceAndACulledModelDrawsNothing) {
    Model mixed(1, 1);
    epDrawModel(&mixed.m);  // no queue: drawn whole, now
    ASSERT_EQ(g_draws.size(), 1u);
    ASSERT_NE(CreateEpTask(4, nullptr), nullptr);
    g_draws.clear();
    Model behind(1, 1);
    behind.m.center[2] = 50.0f;  // behind the eye
    epDrawModel(&behind.m);
    EXPECT_TRUE(g_draws.empty());
    EXPECT_EQ(SortQueueCount, 0);
}

TEST_F(SortQueueTest, ItemQueuedWithFogOffIsDrawnWithFogOff) {
    ASSERT_NE(CreateEpTask(8, nullptr), nullptr);
    Model a(0, 1), b(0, 1);
    a.m.center[2] = -20.0f;  // farther: drawn first
    vxFogSettings.enable = 0;
    epDrawModel(&a.m);
    vxFogSettings.enable = 1;
    epDrawModel(&b.m);
    DrawSortQueue();
    ASSERT_EQ(g_draws.size(), 2u);
    EXPECT_EQ(g_draws[0].model, &a.m);
    EXPECT_EQ(g_draws[0].fogEnable, 0);
    EXPECT_EQ(g_draws[1].fogEnable, 1);
    EXPECT_EQ(vxFogSettings.enable, 1);
}

TEST_F(SortQueueTest, TaskItemRunsSortedDisplaysOfTheOwnerAndItsChildren) {
    ASSERT_NE(CreateEpTask(8, nullptr), nullptr);
    Task* parent = CreateTaskWithWorks(kTaskWorkObject, 2, EmptyFunction, "Parent");
    Task* c1 = CreateChildTask(kTaskWorkObject, EmptyFunction, parent);
    Task* c2 = CreateChildTask(kTaskWorkObject, EmptyFunction, parent);
    Task* grandchild = CreateChildTask(0, EmptyFunction, c1);
    ASSERT_TRUE(parent && c1 && c2 && grandchild);
    parent->sortedDisplay = Record<10>;
    c1->sortedDisplay = Record<11>;
    c2->sortedDisplay = Record<12>;
    grandchild->sortedDisplay = Record<13>;
    parent->objectWork->pos = {0.0f, 0.0f, -5.0f};
    ASSERT_NE(epQueueTask(parent, -1.0f), nullptr);
    EXPECT_EQ(SortQueueItems[0].depth, -5.0f);
    // A task marked for freeing is not queued.
    c2->exec = FreeTask;
    EXPECT_EQ(epQueueTask(c2, 1.0f), nullptr);
    c2->exec = EmptyFunction;
    DrawSortQueue();
    EXPECT_EQ(g_calls, (std::vector<int>{10, 11, 13, 12}));
}

TEST_F(SortQueueTest, SecondEpTaskIsRefusedAndKeepsTheQueue) {
    Task* first = CreateEpTask(8, nullptr);
    ASSERT_NE(first, nullptr);
    SortedDrawItem* items = SortQueueItems;
    EXPECT_EQ(CreateEpTask(32, nullptr), nullptr);
    EXPECT_EQ(SortQueueItems, items);
    EXPECT_EQ(SortQueueCapacity, 8);
    EXPECT_EQ(SortScratchSize, 0xC000);
    FreeTask(first);
    EXPECT_EQ(EpTask, nullptr);
    EXPECT_EQ(SortQueueCapacity, 0);
}

TEST_F(SortQueueTest, FailedAllocationLeavesNoQueue) {
    SetAllocationFailureAfter(1);
    AllocSortQueue(128);
    SetAllocationFailureAfter(-1);
    EXPECT_EQ(SortQueueCapacity, 0);
    EXPECT_EQ(SortQueueItems, nullptr);
}

// One vertex colour as the colour arrays hold it: R, G, B, A bytes in that
// order in memory.
struct Rgba {
    uint8_t r, g, b, a;
    bool operator==(const Rgba&) const = default;
};
uint32_t ColourWord(Rgba c) {
    uint32_t word = 0;
    std::memcpy(&word, &c, 4);
    return word;
}
Rgba ColourAt(const uint32_t* colours, int i) {
    Rgba c{};
    std::memcpy(&c, colours + i, 4);
    return c;
}
std::ostream& operator<<(std::ostream& out, const Rgba& c) {
    return out << std::hex << "(" << int(c.r) << ", " << int(c.g) << ", " << int(c.b) << ", " << int(c.a) << ")"
               << std::dec;
}

// A model with `arrays` colour arrays of four vertices each, in low memory.
struct ColourModel {
    std::vector<lowtest::LowVector<uint32_t>> data;
    lowtest::LowVector<VxMeshAttr> attrs;
    lowtest::LowObject<VxMesh> meshRecord;
    lowtest::LowObject<VxMeshModel> modelRecord;
    VxMesh& mesh = *meshRecord;
    VxMeshModel& m = *modelRecord;
    explicit ColourModel(int arrays) {
        for (int i = 0; i < arrays; ++i)
            data.push_back({ColourWord({0xFF, 0x80, 0x40, 0xFF}), 0x80808080u, 0xFFFFFFFFu, 0x00000000u});
        for (int i = 0; i < arrays; ++i) {
            VxMeshAttr a{};
            a.attr = kVxMeshAttrColor0;
            a.compSize = 4;
            a.arraySize = 16;
            a.data = data[static_cast<size_t>(i)].data();
            attrs.push_back(a);
        }
        VxMeshAttr end{};
        end.attr = kVxMeshAttrEnd;
        attrs.push_back(end);
        m.attrs = attrs.data();
        m.opaque = &mesh;
        m.opaqueCount = 1;
        m.center[2] = -10.0f;
        m.r = 1.0f;
    }
};

std::vector<const void*> g_arraysAtDraw;
int RecordArrays(VxMeshModel* m) {
    g_arraysAtDraw.clear();
    for (VxMeshAttr* a = m->attrs; a && a->attr != kVxMeshAttrEnd; ++a) g_arraysAtDraw.push_back(a->data);
    return 0;
}

TEST_F(SortQueueTest, TintMultipliesVertexColoursInTheScratchRing) {
    ASSERT_NE(CreateEpTask(8, nullptr), nullptr);
    ColourModel model(1);
    uint32_t seen[4] = {};
    SortQueueModelDraw = [](VxMeshModel* m) {
        RecordDraw(m);
        return 0;
    };
    DrawModelTinted(&model.m, 0x80FF8000u);  // alpha 0x80, red 0xFF, green 0x80, blue 0
    ASSERT_EQ(g_draws.size(), 1u);
    const auto* tinted = static_cast<const uint32_t*>(g_draws[0].colors);
    ASSERT_NE(tinted, model.data[0].data());
    EXPECT_TRUE(tinted >= reinterpret_cast<uint32_t*>(SortScratch) &&
                tinted < reinterpret_cast<uint32_t*>(SortScratch + SortScratchSize));
    std::copy(tinted, tinted + 4, seen);
    // Each colour byte times the tint's channel of the same name, shifted
    // right by 8: R 0xFF*0xFF>>8 = 0xFE, G 0x80*0x80>>8 = 0x40, B 0x40*0 = 0,
    // A 0xFF*0x80>>8 = 0x7F.
    EXPECT_EQ(ColourAt(seen, 0), (Rgba{0xFE, 0x40, 0x00, 0x7F}));
    EXPECT_EQ(ColourAt(seen, 1), (Rgba{0x7F, 0x40, 0x00, 0x40}));
    EXPECT_EQ(ColourAt(seen, 3), (Rgba{0, 0, 0, 0}));
    EXPECT_EQ(ColourAt(model.data[0].data(), 0), (Rgba{0xFF, 0x80, 0x40, 0xFF}));  // the model keeps its own
    EXPECT_EQ(model.attrs[0].data, model.data[0].data());                          // restored
    // A tint of 0xFFFFFFFF reads as kind -1: the item is drawn as a plain model.
    ColourModel translucentModel(1);
    translucentModel.m.translucent = &translucentModel.mesh;
    translucentModel.m.translucentCount = 1;
    translucentModel.m.opaque = nullptr;
    translucentModel.m.opaqueCount = 0;
    g_draws.clear();
    epDrawModelTinted(&translucentModel.m, 0xFFFFFFFFu);
    EXPECT_EQ(SortQueueItems[0].kind, -1);
    DrawSortQueue();
    ASSERT_EQ(g_draws.size(), 1u);
    EXPECT_EQ(g_draws[0].colors, translucentModel.data[0].data());
}

// The tint is an ARGB word; each colour byte is multiplied by the tint's
// channel of the same name. Expected bytes: colour x channel >> 8.
TEST(MultiplyVertexColorsTest, EachColourByteTakesTheTintChannelOfItsName) {
    struct Case {
        uint32_t tint;  // ARGB
        Rgba colour, want;
    } const cases[] = {
        {0x80FFFFFFu, {0xFF, 0xFF, 0xFF, 0xFF}, {0xFE, 0xFE, 0xFE, 0x7F}},  // half alpha, colour kept
        {0xFF0000FFu, {0x10, 0x20, 0xC0, 0xFF}, {0x00, 0x00, 0xBF, 0xFE}},  // blue only
        {0xFF00FF00u, {0xFF, 0x80, 0x40, 0xFF}, {0x00, 0x7F, 0x00, 0xFE}},  // green only
        {0x00FF0000u, {0xFF, 0x80, 0x40, 0xFF}, {0xFE, 0x00, 0x00, 0x00}},  // red only, alpha 0
        {0xFF804020u, {0x80, 0x80, 0x80, 0x80}, {0x40, 0x20, 0x10, 0x7F}},
    };
    for (const Case& c : cases) {
        const uint32_t source[2] = {ColourWord(c.colour), ColourWord(c.colour)};
        uint32_t out[3] = {0, 0, 0x12345678u};
        MultiplyVertexColors(source, out, 2, c.tint);
        EXPECT_EQ(ColourAt(out, 0), c.want) << std::hex << c.tint;
        EXPECT_EQ(ColourAt(out, 1), c.want) << std::hex << c.tint;
        EXPECT_EQ(out[2], 0x12345678u);  // the count bounds the write
    }
}

TEST_F(SortQueueTest, OnlyTheFirst32ArraysAreReplacedAndAllAreRestored) {
    ASSERT_NE(CreateEpTask(8, nullptr), nullptr);
    ColourModel model(34);
    SortQueueModelDraw = RecordArrays;
    DrawModelTinted(&model.m, 0xFF000000u);
    ASSERT_EQ(g_arraysAtDraw.size(), 34u);
    for (int i = 0; i < 32; ++i)
        EXPECT_NE(g_arraysAtDraw[static_cast<size_t>(i)], model.data[static_cast<size_t>(i)].data()) << i;
    EXPECT_EQ(g_arraysAtDraw[32], model.data[32].data());
    EXPECT_EQ(g_arraysAtDraw[33], model.data[33].data());
    for (int i = 0; i < 34; ++i)
        EXPECT_EQ(model.attrs[static_cast<size_t>(i)].data, model.data[static_cast<size_t>(i)].data());
}

TEST_F(SortQueueTest, UVOffsetShiftsEachCoordinate) {
    ASSERT_NE(CreateEpTask(8, nullptr), nullptr);
    // Low: the model's 32-bit references point to these records.
    struct Records {
        int16_t uv[4] = {10, 20, -5, 32767};
        VxMeshAttr attrs[2] = {};
        VxMesh mesh{};
        VxMeshModel m{};
    };
    lowtest::LowObject<Records> records;
    int16_t(&uv)[4] = records->uv;
    VxMeshAttr(&attrs)[2] = records->attrs;
    attrs[0].attr = kVxMeshAttrTex0;
    attrs[0].compSize = 4;
    attrs[0].arraySize = sizeof uv;
    attrs[0].data = uv;
    attrs[1].attr = kVxMeshAttrEnd;
    VxMeshModel& m = records->m;
    m = {attrs, 0, &records->mesh, nullptr, 1, 0, {0, 0, -10}, 1.0f};
    static int16_t seen[4];
    SortQueueModelDraw = [](VxMeshModel* model) {
        std::copy(static_cast<const int16_t*>(model->attrs[0].data),
                  static_cast<const int16_t*>(model->attrs[0].data) + 4, seen);
        return 0;
    };
    DrawModelUVOffset(&m, 3, -4);
    EXPECT_EQ(seen[0], 13);
    EXPECT_EQ(seen[1], 16);
    EXPECT_EQ(seen[2], -2);
    EXPECT_EQ(seen[3], 32763);
    EXPECT_EQ(attrs[0].data, uv);
}

}  // namespace

namespace {

// Sorted land entries drawn by the queue task's land display.
TEST_F(SortQueueTest, LandDisplayDrawsMarkedEntriesWithinReach) {
    struct EntryLayout {
        float z;
        uint32_t flags;
        bool drawn;
    } const layout[] = {
        {-10.0f, 0x80000000u, true},    // drawn
        {-10.0f, 0x00000000u, false},   // bit 31 clear: never
        {-500.0f, 0x80800000u, true},   // beyond the draw distance, never culled by distance
        {-500.0f, 0x80000000u, false},  // beyond the draw distance
        {50.0f, 0x80800000u, false},    // behind the eye: culled by the view volume
    };
    constexpr int kCount = 5;
    std::deque<Model> models;
    // Low: the entries' and the nodes' 32-bit references point into these.
    lowtest::LowVector<VxObject> nodes(kCount);
    lowtest::LowVector<LandEntry> entries(kCount + 1);
    for (int i = 0; i < kCount; ++i) {
        models.emplace_back(1, 0);
        models.back().m.center[2] = 0.0f;
        nodes[i].model = &models.back().m;
        nodes[i].pos[2] = layout[i].z;
        nodes[i].scl[0] = nodes[i].scl[1] = nodes[i].scl[2] = 1.0f;
        entries[i].centreZ = layout[i].z;
        entries[i].radius = 1.0f;
        entries[i].object = &nodes[i];
        entries[i].attributes = layout[i].flags;
    }
    // One more entry for the land manager.
    entries[kCount] = entries[0];
    lowtest::LowObject<LandTable> table;
    table->entryCount = kCount + 1;
    table->visibleCount = kCount;
    table->drawDistance = 100.0f;
    table->entries = entries.data();
    InitLandAndSortQueue(16, table.get());
    ASSERT_NE(EpTask, nullptr);
    ASSERT_NE(LandDrawRecords, nullptr);
    EXPECT_EQ(ManagedLandHeader.entryCount, 1);
    EXPECT_EQ(ManagedLandHeader.entries, &entries[kCount]);
    EXPECT_EQ(LandDrawRecords[2].world.m[2][3], -500.0f);
    EXPECT_EQ(LandHeightLights, 0);
    EpTask->display(EpTask);
    std::vector<VxMeshModel*> want;
    for (int i = 0; i < kCount; ++i)
        if (layout[i].drawn) want.push_back(&models[static_cast<size_t>(i)].m);
    std::vector<VxMeshModel*> got;
    for (const Draw& d : g_draws) got.push_back(d.model);
    EXPECT_EQ(got, want);
    for (const Draw& d : g_draws) EXPECT_EQ(d.passMask, 1);
    EXPECT_EQ(DrawPassMask, 3);
    EXPECT_EQ(VxDrawFlags & 0x2400u, 0u);
    // Hidden objects in this viewport: the land display draws nothing.
    g_draws.clear();
    HideObjectsMode = 3;
    EpTask->display(EpTask);
    HideObjectsMode = 0;
    EXPECT_TRUE(g_draws.empty());
}

}  // namespace

namespace {

// Tinted draws on the screen: a quad of vertex colour (255, 128, 64) drawn
// through the queue's tint shows each channel times the tint's channel of the
// same name (>> 8), over black.
class SortQueueTintPixels : public modeltest::ModelScene {
protected:
    void SetUp() override {
        ModelScene::SetUp();
        InstallAllocatorTable();
        FreeAllTasks();
        vxClearDisplayListCache();
        DrawPassMask = 3;
        VxMeshPassMask = 3;
        VxDrawFlags = 0;
    }
    void TearDown() override {
        FreeAllTasks();
        SweepDeferredFree(1);
        vxClearDisplayListCache();
        ModelScene::TearDown();
    }
    uint32_t Centre() {
        const std::vector<uint8_t> frame = Frame();
        int px = 0, py = 0;
        Project(0.0f, 0.0f, &px, &py);
        return Pixel(frame, px, py) | 0xFF000000u;
    }
};

struct TintCase {
    uint32_t tint;  // ARGB
    uint32_t want;  // the pixel (ARGB)
};
// 255 x c >> 8 and 128 x c >> 8 and 64 x c >> 8 for each tint channel c.
const TintCase kTintCases[] = {
    {0xFFFFFFFFu, 0xFFFE7F3Fu}, {0xFF0000FFu, 0xFF00003Fu},  // blue only
    {0xFF00FF00u, 0xFF007F00u},                              // green only
    {0xFFFF0000u, 0xFFFE0000u},                              // red only
    {0xFF408000u, 0xFF3F4000u},                              // a quarter of red, half of green, no blue
};

TEST_F(SortQueueTintPixels, TintedOpaqueDrawShowsEachChannelTimesItsTintChannel) {
    ASSERT_NE(CreateEpTask(8, nullptr), nullptr);
    for (const TintCase& c : kTintCases) {
        ClearFrame();
        modeltest::ColourMeshQuad quad(-1, 1, -1, 1, 255, 128, 64);
        epDrawModelTinted(&quad.model, c.tint);  // opaque: drawn at once
        EXPECT_EQ(SortQueueCount, 0);
        const uint32_t got = Centre();
        EXPECT_TRUE(modeltest::Near(got, c.want, 3)) << std::hex << c.tint << ": " << got;
        EXPECT_EQ(quad.colours[1], 128);  // the model keeps its own colours
        EXPECT_EQ(quad.attrs[1].data, quad.colours);
        vxClearDisplayListCache();
    }
}

TEST_F(SortQueueTintPixels, TintedTranslucentItemIsDrawnTintedByTheQueue) {
    ASSERT_NE(CreateEpTask(8, nullptr), nullptr);
    for (const TintCase& c : kTintCases) {
        ClearFrame();
        modeltest::ColourMeshQuad quad(-1, 1, -1, 1, 255, 128, 64);
        quad.model.translucent = quad.model.opaque;
        quad.model.translucentCount = 1;
        quad.model.opaque = nullptr;
        quad.model.opaqueCount = 0;
        epDrawModelTinted(&quad.model, c.tint);
        ASSERT_EQ(SortQueueCount, 1) << std::hex << c.tint;
        EXPECT_EQ(Centre(), 0xFF000000u);  // nothing yet: the item waits in the queue
        DrawSortQueue();
        const uint32_t got = Centre();
        EXPECT_TRUE(modeltest::Near(got, c.want, 3)) << std::hex << c.tint << ": " << got;
        vxClearDisplayListCache();
    }
}

}  // namespace
