// The land objects made from the data's templates (the preset box and the
// child cylinder), checked by where a character finds the floor; the fixed
// material list the data holds; the bounds of edited land models.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <string>
#include <vector>

#include "platform/win_debug.h"
#include "port/qtx_datadll.h"
#include "port/vx_chunk.h"
#include "port/vx_mesh.h"
#include "port/vx_texlist.h"
#include "src/land/land_ground.h"
#include "src/object/comobj.h"
#include "src/object/ef_tint.h"
#include "src/kernel/stage_data.h"
#include "support/land_scene.h"
#include "tests/support/low_object.h"
#include "tools/fixture/common_object_data.h"
#include "tools/fixture/model_writer.h"
#include "tools/fixture/sample_tree.h"

namespace {

using fixture::CommonObjectDataSpec;

std::string g_debug;
void CaptureDebug(const char* text, void*) { g_debug += text; }

class ComObjLandTest : public landtest::LandTestBase {
protected:
    void SetUp() override {
        LandTestBase::SetUp();
        baseHeld_ = GameBlocksHeld();
        StartLandManager(nullptr);
        LandCollisionEnabled = 1;
        player_.pos = {0, 0, 0};
        PlayerObjectWorks[0] = &player_;
        g_debug.clear();
        win::SetDebugOutputSink(&CaptureDebug, nullptr);
    }
    void TearDown() override {
        win::SetDebugOutputSink(nullptr, nullptr);
        StopLandManager();
        FreeAllTasks();
        SweepDeferredFree(1);
        EXPECT_EQ(GameBlocksHeld(), baseHeld_) << "every land record is freed";
        PlayerObjectWorks[0] = nullptr;
        LandTestBase::TearDown();
    }
    // Writes the records into a data module and loads it.
    bool LoadData(const CommonObjectDataSpec& spec) {
        fixture::PeDataModuleBuilder b;
        fixture::AddCommonObjectData(b, spec);
        tree_.Write("resource/gd_PC/DLL/Win32/Data_DLL.dll", b.Build());
        return LoadDataModule() == 1;
    }
    // The floor a character finds from 50 units above (x, z), after the land
    // cache has been rebuilt round that point (the player moved there).
    float FloorAt(float x, float z) {
        player_.pos = {x, 0, z};
        LandViewCameras[0].pos = {x, 0, z};
        UpdateLandPolygonCache();
        return GetFloorBelow(x, 50.0f, z, nullptr);
    }
    Task* NewObject(VxVector pos, VxAngle3 ang) {
        Task* task = CreateTaskWithWorks(kTaskWorkObject | kTaskWorkAux, 2, nullptr, "LAND");
        task->objectWork->pos = pos;
        task->objectWork->ang = ang;
        return task;
    }

    ObjectWork player_{};
    size_t baseHeld_ = 0;
};

// The sample box: 20 wide, its top at y = 10. Turned by Y only: half turns
// about X or Z (which would sink the top to y = 0) are not applied, while the
// turn about Y brings a corner to 14.1 units along x.
TEST_F(ComObjLandTest, PresetLandObjectStandsOnTheDataBoxTurnedByYOnly) {
    ASSERT_TRUE(LoadData(fixture::SampleCommonObjectData()));
    VxMeshModel mesh{};
    struct Case {
        VxAngle3 ang;
        float floorAt112;  // the floor at x = 112 (12 units from the centre)
    };
    const Case cases[] = {
        {{0x8000, 0, 0}, kNoFloor},
        {{0, 0, 0x8000}, kNoFloor},
        {{0x8000, 0x2000, 0}, 10.0f},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.ang.x + c.ang.z);
        player_.pos = {100, 0, 0};
        Task* task = NewObject({100, 0, 0}, c.ang);
        const int16_t before = LandDynamicCount;
        ASSERT_EQ(SetupPresetLandObject(task, &mesh), 1);
        EXPECT_EQ(LandDynamicCount, before + 1);
        EXPECT_EQ(task->objectWork->action, 6);  // extra material flags and the range check
        EXPECT_EQ(task->display, &LandObjectDisplay);
        const auto* record = reinterpret_cast<const LandObjectRecord*>(task->userWork);
        ASSERT_NE(record, nullptr);
        EXPECT_EQ(record->model, &mesh);
        // The data's list still holds global indexes (not loaded): the object
        // draws with an empty list instead.
        ASSERT_NE(record->texlist, nullptr);
        EXPECT_EQ(record->texlist->count, 0u);
        EXPECT_EQ(FloorAt(100, 0), 10.0f);
        EXPECT_EQ(FloorAt(112, 0), c.floorAt112);
        EXPECT_EQ(FloorAt(125, 0), kNoFloor);
        // Its exec keeps the range check: once the player is far, it goes.
        player_.pos = {1000, 0, 0};
        task->exec(task);
        EXPECT_EQ(task->exec, &FreeTask);
        FreeTask(task);
        EXPECT_EQ(LandDynamicCount, before);
        EXPECT_EQ(FloorAt(100, 0), kNoFloor);
    }
}

TEST_F(ComObjLandTest, PresetLandObjectOutOfRangeOrWithoutTheDataIsRefused) {
    ASSERT_TRUE(LoadData(fixture::SampleCommonObjectData()));
    VxMeshModel mesh{};
    Task* far = NewObject({411, 0, 0}, {0, 0, 0});  // beyond 410 without a slot
    const int16_t before = LandDynamicCount;
    EXPECT_EQ(SetupPresetLandObject(far, &mesh), 0);
    EXPECT_EQ(far->exec, &FreeTask);
    EXPECT_EQ(LandDynamicCount, before);

    // A module without the box: nothing is set up, and it is said once.
    ReleaseDataModule();
    fixture::PeDataModuleBuilder b;
    b.Export("korvaleSomethingElse", b.AddWords({0}));
    tree_.Write("resource/gd_PC/DLL/Win32/Data_DLL.dll", b.Build());
    ASSERT_EQ(LoadDataModule(), 1);
    Task* near = NewObject({10, 0, 0}, {0, 0, 0});
    EXPECT_EQ(SetupPresetLandObject(near, &mesh), 0);
    EXPECT_EQ(SetupPresetLandObject(near, &mesh), 0);
    EXPECT_EQ(LandDynamicCount, before);
    EXPECT_EQ(near->userWork, nullptr);
    const VxVector at = {0, 0, 0};
    const VxAngle3 ang = {0, 0, 0};
    EXPECT_EQ(CreateChildLandCylinder(&at, &ang, near), nullptr);
    size_t said = 0;
    for (size_t p = g_debug.find("korvaleLandBox"); p != std::string::npos; p = g_debug.find("korvaleLandBox", p + 1))
        ++said;
    EXPECT_LE(said, 1u) << g_debug;
}

// A collision model pointer that leaves the module makes the template unsound.
TEST_F(ComObjLandTest, TemplateWhoseModelLeavesTheModuleIsRefused) {
    ASSERT_TRUE(LoadData(fixture::SampleCommonObjectData()));
    auto* box = static_cast<LandTemplate*>(QTX_GetDataDllSymbol("korvaleLandBox"));
    ASSERT_NE(box, nullptr);
    ASSERT_NE(FindLandTemplate(false), nullptr);
    box->object.model = reinterpret_cast<void*>(uintptr_t(0x40));
    EXPECT_EQ(FindLandTemplate(false), nullptr);
    VxMeshModel mesh{};
    Task* task = NewObject({10, 0, 0}, {0, 0, 0});
    EXPECT_EQ(SetupPresetLandObject(task, &mesh), 0);
    EXPECT_NE(FindLandTemplate(true), nullptr) << "the cylinder is still sound";
}

// The sample cylinder: a prism 10 wide and 40 tall round its centre. Upright
// its top is at y = 20 and 15 units aside there is none; a quarter turn about
// Z lays it along x with its top at y = 5, reaching 20 units along x.
TEST_F(ComObjLandTest, ChildLandCylinderTakesTheGivenPoseWithFullRotation) {
    ASSERT_TRUE(LoadData(fixture::SampleCommonObjectData()));
    struct Case {
        VxAngle3 ang;
        float centre, aside;
    };
    const Case cases[] = {{{0, 0, 0}, 20.0f, kNoFloor}, {{0, 0, 0x4000}, 5.0f, 5.0f}, {{0x4000, 0, 0}, 5.0f, kNoFloor}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.ang.z);
        Task* parent = NewObject({0, 0, 0}, {0, 0x1234, 0});
        parent->objectWork->scale = {2, 3, 4};
        const VxVector at = {300, 0, 0};
        const int16_t before = LandDynamicCount;
        Task* child = CreateChildLandCylinder(&at, &c.ang, parent);
        ASSERT_NE(child, nullptr);
        EXPECT_EQ(child->parent, parent);
        EXPECT_EQ(LandDynamicCount, before + 1);
        EXPECT_EQ(child->objectWork->action, kComObjFullRotation);
        EXPECT_FLOAT_EQ(child->objectWork->pos.x, 300.0f);
        EXPECT_EQ(child->objectWork->ang.y, 0);  // the given angles, not the parent's
        EXPECT_FLOAT_EQ(child->objectWork->scale.y, 3.0f);
        const auto* record = reinterpret_cast<const LandObjectRecord*>(child->userWork);
        ASSERT_NE(record, nullptr);
        EXPECT_EQ(record->object.ang[0], c.ang.x);
        EXPECT_EQ(record->object.ang[2], c.ang.z);
        EXPECT_EQ(child->display, nullptr);  // a solid only
        EXPECT_EQ(FloorAt(300, 0), c.centre);
        EXPECT_EQ(FloorAt(315, 0), c.aside);
        FreeTask(parent);  // the child goes with it
        EXPECT_EQ(LandDynamicCount, before);
        EXPECT_EQ(FloorAt(300, 0), kNoFloor);
    }
}

TEST_F(ComObjLandTest, FixedMaterialColoursSetEveryDiffuseWordOfTheList) {
    CommonObjectDataSpec spec = fixture::SampleCommonObjectData();
    spec.materialColours = {0x11111111u, 0x22222222u, 0x33333333u, 0x44444444u};
    ASSERT_TRUE(LoadData(spec));
    auto* words = static_cast<uint32_t*>(QTX_GetDataDllSymbol("korvaleFixedMaterials"));
    ASSERT_NE(words, nullptr);
    EXPECT_EQ(SetFixedMaterialColours(0xFF204060u), 4u);
    for (uint32_t i = 0; i < 4; ++i) {
        EXPECT_EQ(words[1 + 5 * i], 0xFF204060u) << i;
        float exponent;
        std::memcpy(&exponent, &words[1 + 5 * i + 2], 4);
        EXPECT_EQ(exponent, 16.0f) << "the other words stay";
    }
    // A count above what the list may hold writes nothing.
    words[0] = kFixedMaterialCapacity + 1;
    EXPECT_EQ(SetFixedMaterialColours(0xFF000000u), 0u);
    EXPECT_EQ(words[1], 0xFF204060u);
    // Without the list nothing happens.
    ReleaseDataModule();
    EXPECT_EQ(SetFixedMaterialColours(0xFF000000u), 0u);
}

// The sample tree's data module holds both templates and the material list: a
// preset land object stands on its box (10 tall) and its three materials take
// the colour.
TEST_F(ComObjLandTest, TheSampleTreeHoldsTheTemplatesAndTheMaterialList) {
    std::string error;
    ASSERT_TRUE(WriteSampleTree(tree_.Root(), SampleTreeOptions(), &error)) << error;
    ASSERT_EQ(LoadDataModule(), 1);
    EXPECT_NE(FindLandTemplate(true), nullptr);
    VxMeshModel mesh{};
    player_.pos = {50, 0, 0};
    Task* task = NewObject({50, 0, 0}, {0, 0, 0});
    ASSERT_EQ(SetupPresetLandObject(task, &mesh), 1);
    EXPECT_EQ(FloorAt(50, 0), 10.0f);
    EXPECT_EQ(SetFixedMaterialColours(0xFF112233u), 3u);
}

// ---- Bounds of edited land models

struct DrawnEntry {
    LandEntry entry{};
    VxObject node{};
};

TEST_F(ComObjLandTest, ChunkBoundsAreTheMiddleOfTheBoxAndTheFarthestPointPlusAHalf) {
    using fixture::ChunkVertex;
    // Points spanning x -1..3, y 0..4, z -2..2: centre (1, 2, 0); the farthest
    // corner (3, 4, 2) lies sqrt(12) away.
    const std::vector<ChunkVertex> v = {{{-1, 0, -2}, {0, 1, 0}}, {{3, 4, 2}, {0, 1, 0}}, {{1, 2, 0}, {0, 1, 0}}};
    // The table's records and what they refer to lie below 4 GiB (32-bit references).
    lowtest::LowVector<uint32_t> colours =
        lowtest::ToLow(fixture::VertexChunkList().Colors(0, v, {~0u, ~0u, ~0u}).Finish());
    lowtest::LowVector<uint32_t> normals = lowtest::ToLow(fixture::VertexChunkList().Normals(0, v).Finish());
    // One point alone: every distance is below the cut, the radius is 0.5.
    lowtest::LowVector<uint32_t> single =
        lowtest::ToLow(fixture::VertexChunkList().Normals(0, {{{7, 8, 9}, {0, 1, 0}}}).Finish());
    lowtest::LowVector<VxChunkModel> models(4);
    models[0].vlist = reinterpret_cast<int32_t*>(colours.data());
    models[1].vlist = reinterpret_cast<int32_t*>(normals.data());
    models[2].vlist = reinterpret_cast<int32_t*>(single.data());
    models[3].vlist = reinterpret_cast<int32_t*>(normals.data());
    lowtest::LowVector<DrawnEntry> rows(4);
    for (int i = 0; i < 4; ++i) {
        rows[i].node.model = &models[i];
        rows[i].entry.object = &rows[i].node;
        rows[i].entry.attributes = kLandDrawn;
    }
    rows[3].entry.attributes = kLandSolid;  // not a drawn entry: left alone
    lowtest::LowVector<LandEntry> entries;
    for (const DrawnEntry& r : rows) entries.push_back(r.entry);
    LandTable table{};
    table.entryCount = 4;
    table.entries = entries.data();
    EXPECT_EQ(RecomputeLandChunkBounds(&table), 3);
    const float r = std::sqrt(12.0f) + 0.5f;
    for (int i = 0; i < 2; ++i) {
        EXPECT_FLOAT_EQ(models[i].center[0], 1.0f) << i;
        EXPECT_FLOAT_EQ(models[i].center[1], 2.0f) << i;
        EXPECT_FLOAT_EQ(models[i].center[2], 0.0f) << i;
        EXPECT_FLOAT_EQ(models[i].r, r) << i;
    }
    EXPECT_FLOAT_EQ(models[2].center[2], 9.0f);
    EXPECT_FLOAT_EQ(models[2].r, 0.5f);
    EXPECT_EQ(models[3].r, 0.0f);
    // A vertex count beyond the chunk's own size reads only what it holds.
    normals[1] |= 0x7FFFu << 16;
    models[1].r = 0;
    EXPECT_EQ(RecomputeLandChunkBounds(&table), 3);
    EXPECT_FLOAT_EQ(models[1].r, r);
}

TEST_F(ComObjLandTest, MeshBoundsGoIntoTheLandEntryAndAreSaid) {
    // The models, their sets and the table's records lie below 4 GiB (32-bit references).
    struct Records {
        float points[9] = {-4, 1, 0, 4, 1, 0, 0, 7, 6};  // box x -4..4, y 1..7, z 0..6: centre (0, 4, 3)
        VxMeshAttr attrs[2] = {};
        VxMeshModel mesh{};
        uint8_t colours[4] = {};
        VxMeshAttr colourOnly[2] = {};
        VxMeshModel noPositions{};
        VxObject nodes[2] = {};
        LandEntry entries[2] = {};
    };
    lowtest::LowObject<Records> records;
    Records& r = *records;
    r.attrs[0] = {kVxMeshAttrPosition, 12, sizeof r.points, 0, r.points, 0};
    r.attrs[1] = {kVxMeshAttrEnd, 0, 0, 0, nullptr, 0};
    r.mesh.attrs = r.attrs;
    r.colourOnly[0] = {kVxMeshAttrColor0, 4, 4, 0, r.colours, 0};
    r.colourOnly[1] = {kVxMeshAttrEnd, 0, 0, 0, nullptr, 0};
    r.noPositions.attrs = r.colourOnly;
    VxObject(&nodes)[2] = r.nodes;
    nodes[0].model = &r.mesh;
    nodes[1].model = &r.noPositions;
    LandEntry(&entries)[2] = r.entries;
    for (int i = 0; i < 2; ++i) {
        entries[i].object = &nodes[i];
        entries[i].attributes = kLandDrawn | kLandSolid;
        entries[i].radius = 99.0f;
    }
    LandTable table{};
    table.entryCount = 2;
    table.entries = entries;
    EXPECT_EQ(RecomputeLandMeshBounds(&table), 1);
    EXPECT_FLOAT_EQ(entries[0].centreX, 0.0f);
    EXPECT_FLOAT_EQ(entries[0].centreY, 4.0f);
    EXPECT_FLOAT_EQ(entries[0].centreZ, 3.0f);
    // Farthest: (0, 7, 6) at sqrt(0 + 9 + 9) and (+-4, 1, 0) at sqrt(16 + 9 + 9).
    EXPECT_FLOAT_EQ(entries[0].radius, std::sqrt(34.0f) + 0.5f);
    EXPECT_EQ(entries[1].radius, 99.0f) << "a mesh without a position set is left alone";
    EXPECT_NE(g_debug.find("center 0.000000 4.000000 3.000000 r 6.330952"), std::string::npos) << g_debug;
}

}  // namespace
