// Land whose drawn entries are chunk models, drawn with the land's point
// lights on. The drawers take drawn entries as mesh models then; a table from
// the data module that holds chunk models there has them drawn as chunk
// models, lit by the same point lights as its mesh models, by the land
// manager and by the sorted land of the translucency queue (whose choice of
// lights by height reads the chunk model's own lowest y). Checked off-screen
// by pixels. Beside it, the kinds the checks find for models in and outside
// the data module, and a chunk model's bounds.
#include <gtest/gtest.h>

#include <cstring>
#include <ios>
#include <memory>
#include <vector>

#include "port/qtx_datadll.h"
#include "port/render/render_device.h"
#include "port/vx_chunk.h"
#include "port/vx_dlist.h"
#include "port/vx_mesh.h"
#include "port/vx_pointlight.h"
#include "src/kernel/land_model.h"
#include "src/kernel/memory.h"
#include "src/kernel/task.h"
#include "src/kernel/vx_sortqueue.h"
#include "src/land/land.h"
#include "src/land/landcoll.h"
#include "src/player/player.h"
#include "tests/support/land_scene.h"
#include "tests/support/model_scene.h"
#include "tests/support/resource_tree.h"
#include "tools/fixture/land_writer.h"
#include "tools/fixture/mesh_model_writer.h"
#include "tools/fixture/model_writer.h"
#include "tools/fixture/module_model_writers.h"
#include "tools/fixture/pe_writer.h"
#include "tools/fixture/sample_stage0.h"

using namespace Ostrel::RenderCore;

namespace {

// A quad x0..x1 by y -1..1 in the plane z = 0 facing +z, as a chunk model of
// unlit vertex colours (type 35) drawn by one untextured strip. The colour
// word's four bytes are alike (the grey of one level, whatever their order).
uint32_t AddChunkQuad(fixture::PeDataModuleBuilder& b, float x0, float x1, uint8_t level) {
    const uint32_t colour = 0x01010101u * level;
    const std::vector<fixture::ChunkVertex> v = {
        {{x0, 1, 0}, {0, 0, 1}}, {{x0, -1, 0}, {0, 0, 1}}, {{x1, 1, 0}, {0, 0, 1}}, {{x1, -1, 0}, {0, 0, 1}}};
    const std::vector<uint32_t> vwords =
        fixture::VertexChunkList().Colors(0, v, {colour, colour, colour, colour}).Finish();
    const std::vector<uint16_t> pwords = fixture::PolygonChunkList().Strips(64, 0, {4}, {{0}, {1}, {2}, {3}}).Finish();
    const float centre[3] = {(x0 + x1) / 2, 0, 0};
    return fixture::AddChunkModel(b, vwords, pwords, centre, 1.5f);
}

// The same quad as a mesh model of unlit vertex colours.
uint32_t AddMeshQuad(fixture::PeDataModuleBuilder& b, float x0, float x1, fixture::MeshColour colour) {
    const float corners[4][3] = {{x0, 1, 0}, {x0, -1, 0}, {x1, 1, 0}, {x1, -1, 0}};
    return fixture::AddMeshModel(b, fixture::MeshQuad(corners, colour));
}

// ---- The kinds found

class LandModelKindTest : public landtest::LandTestBase {
protected:
    template <class T>
    T* Load(const fixture::PeDataModuleBuilder& b, uint32_t offset) {
        tree_.Write("resource/gd_PC/DLL/Win32/Data_DLL.dll", b.Build());
        if (LoadDataModule() != 1) return nullptr;
        return At<T>(offset);
    }
};

TEST_F(LandModelKindTest, ModelsInTheDataModuleAreTakenAsTheKindTheirRecordsHold) {
    fixture::PeDataModuleBuilder b;
    const uint32_t chunk = AddChunkQuad(b, -1, 1, 0x80);
    const uint32_t mesh = AddMeshQuad(b, -1, 1, {128, 128, 128, 255});
    // Sixteen bytes of 0xD7: no list of either kind starts there.
    const uint32_t garbage = b.Add(std::vector<uint8_t>(16, 0xD7));
    // A chunk model whose strip chunk claims more words than the image holds.
    const std::vector<uint32_t> vwords =
        fixture::VertexChunkList().Colors(0, {{{0, 0, 0}, {0, 0, 1}}}, {0xFFFFFFFFu}).Finish();
    const float centre[3] = {0, 0, 0};
    const uint32_t overlong = fixture::AddChunkModel(b, vwords, {64, 0xFFFF, 1, 4, 0, 255}, centre, 1.0f);
    // A chunk model without polygons draws nothing.
    const uint32_t noPolygons = b.AddWords({0, 0, 0, 0, 0, 0x3F800000u});
    b.SetPointer(noPolygons, fixture::AddWordBlock(b, vwords));
    ASSERT_NE(Load<uint8_t>(b, 0), nullptr);
    // The strip chunk's claim (0xFFFF words and two) reaches past the image.
    ASSERT_LT(DataModuleSpan(At<VxChunkModel>(overlong)->plist.get()).size, size_t(0xFFFF + 2) * 2);
    using K = LandModelKind;
    struct Case {
        const char* what;
        uint32_t offset;
        K asMesh, asChunk;  // found when the drawer expects a mesh model, a chunk model
    } const cases[] = {
        {"chunk model", chunk, K::Chunk, K::Chunk},
        {"mesh model", mesh, K::Mesh, K::Mesh},
        {"neither", garbage, K::None, K::None},
        {"polygon chunk past the image", overlong, K::None, K::None},
        {"chunk model without polygons", noPolygons, K::None, K::None},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const void* model = At<uint8_t>(c.offset);
        EXPECT_EQ(LandDrawnModelKind(model, K::Mesh), c.asMesh);
        EXPECT_EQ(LandDrawnModelKind(model, K::Chunk), c.asChunk);
    }
    EXPECT_EQ(LandDrawnModelKind(nullptr, K::Mesh), K::None);
}

// A model outside the data module is the game's own: it is the kind the
// drawer expects, whatever it holds.
TEST_F(LandModelKindTest, ModelsOutsideTheDataModuleAreTheKindExpected) {
    fixture::PeDataModuleBuilder b;
    AddChunkQuad(b, -1, 1, 0x80);
    ASSERT_NE(Load<uint8_t>(b, 0), nullptr);
    VxChunkModel own{};
    EXPECT_EQ(LandDrawnModelKind(&own, LandModelKind::Mesh), LandModelKind::Mesh);
    EXPECT_EQ(LandDrawnModelKind(&own, LandModelKind::Chunk), LandModelKind::Chunk);
}

// The bounds are those of the vertex positions, turned by the current matrix.
TEST_F(LandModelKindTest, AChunkModelsBoundsAreItsPositionsTurned) {
    fixture::PeDataModuleBuilder b;
    const uint32_t offset = AddChunkQuad(b, -2.5f, -0.5f, 0x80);
    const VxChunkModel* model = Load<VxChunkModel>(b, offset);
    ASSERT_NE(model, nullptr);
    ASSERT_NE(vxPushMatrix(), 0);
    vxIdentityMatrix(nullptr);
    vxTranslate(vxCurrentMatrix(), 0.0f, 10.0f, 0.0f);
    VxVector lo{}, hi{};
    EXPECT_EQ(LandChunkModelBounds(model, &lo, &hi), 4);
    vxPopMatrix();
    EXPECT_FLOAT_EQ(lo.x, -2.5f);
    EXPECT_FLOAT_EQ(hi.x, -0.5f);
    EXPECT_FLOAT_EQ(lo.y, 9.0f);
    EXPECT_FLOAT_EQ(hi.y, 11.0f);
    EXPECT_FLOAT_EQ(lo.z, 0.0f);
    EXPECT_FLOAT_EQ(hi.z, 0.0f);
}

// ---- Drawn with the point lights

// The light's projection: world x -2 to 2 and y -1 to 1 onto the whole
// texture (s = (x + 2) / 4, t = (y + 1) / 2).
VxMatrix WorldToLight() {
    VxMatrix m{};
    m.m[0][0] = 0.25f;
    m.m[0][3] = 0.5f;
    m.m[1][1] = 0.5f;
    m.m[1][3] = 0.5f;
    return m;
}

constexpr uint32_t kGrey = 0xFF808080u;   // the chunk quad, x -2.5 to -0.5
constexpr uint32_t kBrown = 0xFF605040u;  // the mesh quad, x 0.5 to 2.5
constexpr uint32_t kTexel = 0xFF404040u;  // the light's texture
constexpr float kChunkX0 = -2.5f, kChunkX1 = -0.5f;
constexpr float kMeshX0 = 0.5f, kMeshX1 = 2.5f;

class LandChunkLightTest : public modeltest::ModelScene {
protected:
    void SetUp() override {
        ModelScene::SetUp();
        if (HasFatalFailure()) return;
        vxClearDisplayListCache();
        VxMeshPassMask = 3;
        VxMeshTranslucentVertexColor = 0;
        ResetPointLights();
        light_ = std::make_unique<modeltest::SolidTexture>(kTexel);
        landtest::ResetLandKernel();
        LandViewCameras[0] = {{0.0f, 0.0f, 5.0f}, {0, 0, 0}};
        LandHeightLights = 0;
        tree_ = std::make_unique<testtree::ResourceTree>();
    }
    void TearDown() override {
        DisablePointLights();
        ResetPointLights();
        EndDrawers();
        LandFreeBuffers();
        InitLandPolygonCache();
        ReleaseDataModule();
        LandPointLightMode = 0;
        LandHeightLights = 0;
        vxClearDisplayListCache();
        light_.reset();
        tree_.reset();
        ModelScene::TearDown();
    }
    void EndDrawers() {
        StopLandManager();
        FreeAllTasks();
        SweepDeferredFree(1);
    }

    // The land: entry 0 the grey chunk quad, entry 1 the brown mesh quad, both
    // drawn, their nodes at the origin; loaded from the data module.
    LandTable* LoadLand() {
        fixture::PeDataModuleBuilder b;
        fixture::LandTableSpec spec;
        for (const float x : {(kChunkX0 + kChunkX1) / 2, (kMeshX0 + kMeshX1) / 2}) {
            fixture::LandEntrySpec e;
            e.centre = {x, 0, 0};
            e.radius = 1.5f;
            e.attributes = kLandDrawn;
            spec.entries.push_back(e);
        }
        spec.visibleCount = 2;
        const fixture::LandTableOffsets o = fixture::WriteLandTable(b, spec);
        b.SetPointer(o.entryNodes[0] + 4, AddChunkQuad(b, kChunkX0, kChunkX1, 0x80));
        b.SetPointer(o.entryNodes[1] + 4, AddMeshQuad(b, kMeshX0, kMeshX1, {0x60, 0x50, 0x40, 255}));
        b.Export("objLandTableTest", o.table);
        tree_->Write("resource/gd_PC/DLL/Win32/Data_DLL.dll", b.Build());
        if (LoadDataModule() != 1) return nullptr;
        return static_cast<LandTable*>(QTX_GetDataDllSymbol("objLandTableTest"));
    }

    // The colour at a point of the plane z = 0 (the back buffer's alpha set).
    uint32_t At(const std::vector<uint8_t>& frame, float x, float y) const {
        int px = 0, py = 0;
        Project(x, y, &px, &py);
        return Pixel(frame, px, py) | 0xFF000000u;
    }

    std::unique_ptr<modeltest::SolidTexture> light_;  // made once the device is up
    std::unique_ptr<testtree::ResourceTree> tree_;
    VxMatrix toLight_ = WorldToLight();
};

// Both quads take the light where its projection falls on them (world x -2
// to 2) and keep their own colours beyond it, drawn by the land manager with
// its point lights on and by the sorted land; the sorted land's choice of
// lights by height takes a light below the chunk quad's middle but within
// its lowest y (-1) less one.
TEST_F(LandChunkLightTest, ChunkModelLandIsDrawnLitByThePointLights) {
    struct Case {
        const char* what;
        bool sorted;  // the sorted land of the translucency queue, else the land manager
        int32_t heightLights;
        VxVector light;
    } const cases[] = {
        {"land manager", false, 0, {0.0f, 0.0f, 0.0f}},
        {"sorted land", true, 0, {0.0f, 0.0f, 0.0f}},
        {"sorted land, lights chosen by height", true, 1, {0.0f, -1.5f, 0.0f}},
    };
    const uint32_t litGrey = modeltest::PointLitColour(kGrey, kTexel);
    const uint32_t litBrown = modeltest::PointLitColour(kBrown, kTexel);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        LandTable* table = LoadLand();
        ASSERT_NE(table, nullptr);
        if (c.sorted) {
            InitLandAndSortQueue(16, table);
            ASSERT_NE(EpTask, nullptr);
            LandHeightLights = c.heightLights;
        } else {
            ASSERT_EQ(StartLandManagerWithLights(table), 1);
            ASSERT_EQ(LandPointLightMode, 1);
        }
        ResetPointLights();
        ASSERT_NE(AddPointLight(&c.light, 1, 2.0f, &light_->binding, nullptr, &toLight_), nullptr);
        ClearFrame();
        if (c.sorted) EpTask->display(EpTask);
        else LandManagerTask->display(LandManagerTask);
        const std::vector<uint8_t> frame = Frame();
        EXPECT_EQ(SelectedPointLightCount, 0) << "the lights are off after the land";
        struct Probe {
            float x;
            uint32_t want;
        } const probes[] = {
            {-2.25f, kGrey},   {-1.5f, litGrey}, {-0.75f, litGrey}, {0.0f, 0xFF000000u},
            {0.75f, litBrown}, {1.5f, litBrown}, {2.25f, kBrown},
        };
        for (const Probe& p : probes)
            for (const float y : {-0.5f, 0.5f})
                EXPECT_TRUE(modeltest::Near(At(frame, p.x, y), p.want, 3))
                    << p.x << "," << y << std::hex << " " << At(frame, p.x, y) << " not " << p.want;
        ResetPointLights();
        EndDrawers();
        ReleaseDataModule();
    }
}

// A drawn entry whose model is of neither kind is passed over; the rest of
// the land is drawn.
TEST_F(LandChunkLightTest, AModelOfNeitherKindIsNotDrawn) {
    fixture::PeDataModuleBuilder b;
    fixture::LandTableSpec spec;
    for (const float x : {-1.5f, 1.5f}) {
        fixture::LandEntrySpec e;
        e.centre = {x, 0, 0};
        e.radius = 1.5f;
        e.attributes = kLandDrawn;
        spec.entries.push_back(e);
    }
    spec.entries[0].node.model = -2;  // sixteen bytes of 0xD7
    spec.visibleCount = 2;
    const fixture::LandTableOffsets o = fixture::WriteLandTable(b, spec);
    b.SetPointer(o.entryNodes[1] + 4, AddChunkQuad(b, 0.5f, 2.5f, 0x80));
    b.Export("objLandTableTest", o.table);
    tree_->Write("resource/gd_PC/DLL/Win32/Data_DLL.dll", b.Build());
    ASSERT_EQ(LoadDataModule(), 1);
    auto* table = static_cast<LandTable*>(QTX_GetDataDllSymbol("objLandTableTest"));
    ASSERT_NE(table, nullptr);
    for (const bool sorted : {false, true}) {
        SCOPED_TRACE(sorted ? "sorted land" : "land manager");
        if (sorted) InitLandAndSortQueue(16, table);
        else ASSERT_EQ(StartLandManagerWithLights(table), 1);
        ClearFrame();
        if (sorted) EpTask->display(EpTask);
        else LandManagerTask->display(LandManagerTask);
        const std::vector<uint8_t> frame = Frame();
        EXPECT_TRUE(modeltest::Near(At(frame, -1.5f, 0.0f), 0xFF000000u, 3)) << std::hex << At(frame, -1.5f, 0.0f);
        EXPECT_TRUE(modeltest::Near(At(frame, 1.5f, 0.0f), kGrey, 3)) << std::hex << At(frame, 1.5f, 0.0f);
        EndDrawers();
    }
}

}  // namespace
