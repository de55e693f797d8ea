// Shared set-up of the land tests: the land buffers and cache around each test,
// simple collision models, and a land table written into a data-module image,
// loaded the way the game loads it and looked up by name.
#pragma once
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "platform/win_module.h"
#include "port/qtx_datadll.h"
#include "src/land/land.h"
#include "src/land/landcoll.h"
#include "src/kernel/memory.h"
#include "src/player/player.h"
#include "src/kernel/task.h"
#include "support/resource_tree.h"
#include "tools/fixture/land_writer.h"
#include "tools/fixture/pe_writer.h"
#include "tools/fixture/stage_files_writer.h"

namespace landtest {

using fixture::LandMeshSpec;
using fixture::LandModelSpec;
using fixture::LandVec;

// A horizontal quad (x0..x1, z0..z1) at height y, written as one quadrilateral
// (a, b, c, d) whose two triangles face up.
inline LandModelSpec FlatQuad(float x0, float x1, float z0, float z1, float y, uint32_t material = 0) {
    LandModelSpec m;
    m.vertices = {{x0, y, z0}, {x0, y, z1}, {x1, y, z0}, {x1, y, z1}};
    LandMeshSpec s;
    s.kind = 1;
    s.indices = {0, 1, 2, 3};
    m.meshes = {s};
    m.materials = {material};
    m.centre = {(x0 + x1) / 2, y, (z0 + z1) / 2};
    m.radius = std::sqrt((x1 - x0) * (x1 - x0) + (z1 - z0) * (z1 - z0)) / 2;
    return m;
}

// tan 30 degrees, written out.
constexpr float kTan30 = 0.57735027f;

// A 30-degree ramp rising along +x from (x0, 0) to (x0 + 100, 100 tan 30),
// z -50..50, written as a strip (a, c, b, d) with the flip bit.
inline LandModelSpec Ramp30(float x0) {
    const float h = 100.0f * kTan30;
    LandModelSpec m;
    m.vertices = {{x0, 0, -50}, {x0, 0, 50}, {x0 + 100, h, -50}, {x0 + 100, h, 50}};
    LandMeshSpec s;
    s.kind = 2;
    s.strips = {{0, 2, 1, 3}};
    s.stripFlip = {true};
    m.meshes = {s};
    m.materials = {0};
    m.centre = {x0 + 50, h / 2, 0};
    m.radius = 80;
    return m;
}

// An upright wall in the plane x = x0 (y 0..100, z -100..100) facing +x, as two
// triangles.
inline LandModelSpec WallX(float x0, uint32_t material = 0) {
    LandModelSpec m;
    m.vertices = {{x0, 0, -100}, {x0, 100, -100}, {x0, 0, 100}, {x0, 100, 100}};
    LandMeshSpec s;
    s.kind = 0;
    s.indices = {0, 1, 2, 1, 3, 2};
    m.meshes = {s};
    m.materials = {material};
    m.centre = {x0, 50, 0};
    m.radius = 112;
    return m;
}

// The same wall facing -x.
inline LandModelSpec WallFacingMinusX(float x0) {
    LandModelSpec m = WallX(x0);
    m.meshes[0].indices = {0, 2, 1, 1, 2, 3};
    return m;
}

inline fixture::LandEntrySpec Entry(LandVec centre, float radius, uint32_t attributes, int model, LandVec pos = {},
                                    uint32_t groups = 0) {
    fixture::LandEntrySpec e;
    e.centre = centre;
    e.radius = radius;
    e.attributes = attributes;
    e.groups = groups;
    e.node.model = model;
    e.node.pos = pos;
    return e;
}

// The land of the ground tests. Entry 0 is drawn only; entries 1-5 are
// collided: floor at y = 0 (x, z -100..100), 30-degree ramp from x = 200,
// upright wall at x = -150, water at y = 20 over x 400..500, moving platform at
// y = 10 over x 600..700.
enum SceneEntry { kDrawnOnly = 0, kFloor, kRamp, kWall, kWater, kMoving, kSceneEntries };
inline fixture::LandTableSpec GroundScene() {
    fixture::LandTableSpec t;
    t.models = {FlatQuad(-100, 100, -100, 100, 0), Ramp30(200), WallX(-150), FlatQuad(400, 500, -50, 50, 20),
                FlatQuad(-50, 50, -50, 50, 0)};
    t.entries = {
        Entry({0, 0, 0}, 150, kLandDrawn, -2),     Entry({0, 0, 0}, 150, kLandSolid, 0),
        Entry({250, 28.9f, 0}, 80, kLandSolid, 1), Entry({-150, 50, 0}, 150, kLandSolid, 2),
        Entry({450, 20, 0}, 80, kLandWater, 3),    Entry({650, 10, 0}, 80, kLandMoving | kLandSolid, 4, {650, 10, 0}),
    };
    t.visibleCount = 1;
    return t;
}

// A run toward a wall: a floor at y = 0 over x -200..wallX, z -100..100, and
// at x = wallX a wall that stops runners (0x400000) facing the run. Entry 0
// draws the floor, entry 1 is the floor (both round the floor's middle within
// `floorReach`), entry 2 the wall.
inline fixture::LandTableSpec RunToWallScene(float wallX, float floorReach) {
    const float middle = (wallX - 200.0f) / 2.0f;
    fixture::LandTableSpec t;
    t.models = {FlatQuad(-200, wallX, -100, 100, 0), WallFacingMinusX(wallX)};
    t.entries = {Entry({middle, 0, 0}, floorReach, kLandDrawn, -2), Entry({middle, 0, 0}, floorReach, kLandSolid, 0),
                 Entry({wallX, 50, 0}, 150, kLandSolid | 0x400000, 1)};
    t.visibleCount = 1;
    return t;
}

// The land's buffers and polygon cache made afresh over an empty task kernel
// and no players; both land cameras at the origin, viewport 0, objects shown,
// the point lights off.
inline void ResetLandKernel() {
    InstallAllocatorTable();
    FreeAllTasks();
    SweepDeferredFree(1);
    InitPlayerCommon();
    LandInitBuffers();
    InitLandPolygonCache();
    LandViewCameras[0] = {};
    LandViewCameras[1] = {};
    CurrentViewportIndex = 0;
    HideObjectsMode = 0;
    LandPointLightMode = 0;
}

// Land buffers, cache and task kernel around each test; the camera at the
// origin with no players, so the active lists follow camera 0.
class LandTestBase : public ::testing::Test {
protected:
    void SetUp() override {
        ResetLandKernel();
        LandDrawnLogCount = 0;
        ResetGravity();
    }
    void TearDown() override {
        StopLandManager();
        LandFreeBuffers();
        InitLandPolygonCache();
        ReleaseDataModule();
        FreeAllTasks();
        SweepDeferredFree(1);
        InitPlayerCommon();
    }

    // Writes the table into a data module, loads it and returns the table.
    LandTable* LoadTable(const fixture::LandTableSpec& spec, fixture::LandTableOffsets* offsets = nullptr) {
        fixture::PeDataModuleBuilder b;
        fixture::LandTableOffsets o = fixture::WriteLandTable(b, spec);
        b.Export("objLandTableTest", o.table);
        tree_.Write("resource/gd_PC/DLL/Win32/Data_DLL.dll", b.Build());
        if (LoadDataModule() != 1) return nullptr;
        if (offsets) *offsets = o;
        return static_cast<LandTable*>(QTX_GetDataDllSymbol("objLandTableTest"));
    }
    // The loaded address of a data offset.
    template <class T>
    T* At(uint32_t offset) {
        const uint8_t* base = DataModuleImageBytes().data;
        return reinterpret_cast<T*>(const_cast<uint8_t*>(base) + fixture::PeDataModuleBuilder::kDataRva + offset);
    }
    // Starts the manager on the table with the viewer reach covering the scene,
    // then builds the cache once (from empty, as a stage start does).
    LandTable* StartScene(const fixture::LandTableSpec& spec) {
        InitLandPolygonCache();
        LandTable* t = LoadTable(spec);
        if (t == nullptr || StartLandManager(t) != 1) return nullptr;
        LandViewerReach = 2000.0f;
        UpdateLandPolygonCache();
        return t;
    }

    // The common message table (one entry, "common") in both message folders
    // and every language: the table a stage's own messages load with.
    void WriteCommonMessages() {
        for (const char* folder : {"Message", "MessageK"})
            for (char letter : std::string("jefsgi"))
                tree_.Write(std::string("resource/gd_PC/") + folder + "/mhsys" + letter + ".prs",
                            fixture::MessageTableFile({std::string("common")}));
    }

    testtree::ResourceTree tree_;
};

}  // namespace landtest
