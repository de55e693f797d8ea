// The land manager: starting and stopping tables, texture-list references,
// which entries are drawn (bits, groups, reach, the 1,024 limit), land
// animations, the checks made on data-module tables, the near lists, the land
// object pool, gravity and the stage scratch.
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "port/vx_view.h"
#include "src/kernel/game_flow.h"
#include "src/land/land_ground.h"
#include "support/land_scene.h"
#include "support/low_object.h"

namespace {

using namespace landtest;

class LandTest : public LandTestBase {
protected:
    void SetUp() override {
        LandTestBase::SetUp();
        LandTexlistLoads = LandTexlistReleases = 0;
        LandAnimationDraws = 0;
    }
    void TearDown() override {
        LandVisibilityMask[0] = LandVisibilityMask[1] = 0xFFFFFFFFu;
        LandTestBase::TearDown();
    }
    // Runs the manager's main display for viewport 0.
    std::vector<int> DrawFrame() {
        LandDrawnLogCount = 0;
        LandManagerTask->display(LandManagerTask);
        return std::vector<int>(LandDrawnLog, LandDrawnLog + LandDrawnLogCount);
    }
};

TEST_F(LandTest, NullTableSwitchesDrawingAndCollisionOff) {
    ASSERT_EQ(StartLandManager(nullptr), 1);
    EXPECT_NE(LandManagerTask, nullptr);
    EXPECT_EQ(CurrentLandTable, nullptr);
    EXPECT_EQ(LandDrawEnabled, 0);
    EXPECT_EQ(LandCollisionEnabled, 0);
    EXPECT_EQ(StopLandManager(), 1);
    EXPECT_EQ(LandManagerTask, nullptr);
    EXPECT_EQ(StopLandManager(), 0);
}

TEST_F(LandTest, StartFailsCleanlyWhenTheTaskCannotBeMade) {
    SetAllocationFailureAfter(0);
    const int result = StartLandManager(nullptr);
    SetAllocationFailureAfter(-1);
    EXPECT_EQ(result, 0);
    EXPECT_EQ(LandManagerTask, nullptr);
    EXPECT_EQ(CurrentLandTable, nullptr);
}

TEST_F(LandTest, RestartingTheCurrentTableReleasesAndReloadsItsTextures) {
    fixture::LandTableSpec spec = GroundScene();
    spec.textureName = "landtx90";
    LandTable* t = LoadTable(spec);
    ASSERT_NE(t, nullptr);
    ASSERT_EQ(StartLandManager(t), 1);
    EXPECT_EQ(LandTexlistLoads, 1);
    EXPECT_EQ(t->textureRefCount, 1);
    ASSERT_EQ(StartLandManager(t), 1);
    EXPECT_EQ(LandTexlistReleases, 1) << "the old manager's destructor took the count to 0";
    EXPECT_EQ(LandTexlistLoads, 2);
    EXPECT_EQ(t->textureRefCount, 1);
    EXPECT_EQ(StopLandManager(), 1);
    EXPECT_EQ(LandTexlistReleases, 2);
    EXPECT_EQ(t->textureRefCount, 0);
}

// Grid of drawn candidates for the selection run.
fixture::LandTableSpec SelectionGrid() {
    fixture::LandTableSpec t;
    int i = 0;
    for (int gz = 0; gz < 25; ++gz) {
        for (int gx = 0; gx < 25; ++gx, ++i) {
            fixture::LandEntrySpec e;
            e.centre = {-600.0f + 50.0f * gx, float((i * 37) % 200) - 100.0f, -600.0f + 50.0f * gz};
            e.radius = 10;
            e.attributes = (i % 5 == 1 ? 0u : kLandDrawn) | (i % 7 == 0 ? kLandReachFarClip : 0u);
            static const uint32_t kGroups[4] = {0, 1, 2, 4};
            e.groups = kGroups[(i / 3) % 4];
            e.node.model = -2;
            t.entries.push_back(e);
        }
    }
    t.visibleCount = int(t.entries.size());
    t.drawDistance = 600;
    return t;
}

TEST_F(LandTest, OffScreenRunDrawsOnlyDrawnEntriesOfTheMaskWithinReach) {
    const fixture::LandTableSpec spec = SelectionGrid();
    LandTable* t = LoadTable(spec);
    ASSERT_NE(t, nullptr);
    ASSERT_EQ(StartLandManager(t), 1);
    LandVisibilityMask[0] = 0x5;
    vxClipFar = 65535.0f;
    const double kTurn = 2.0 * 3.14159265358979 / 65536.0;
    int framesWithOutOfReach = 0;
    for (int frame = 0; frame < 120; ++frame) {
        SCOPED_TRACE(frame);
        LandViewCamera& cam = LandViewCameras[0];
        cam.pos = {float(frame * 3 - 180), 20.0f, float(100 - frame * 2)};
        cam.ang = {(frame * 91) % 0x800 - 0x400, frame * 546, 0};
        ExecTaskLevel(1);
        const std::vector<int> drawn = DrawFrame();
        // Half the draw distance ahead: (0, 0, -300) turned by the pitch, then by the yaw.
        const double half = 300.0, sp = std::sin(cam.ang.x * kTurn), cp = std::cos(cam.ang.x * kTurn);
        const double sy = std::sin(cam.ang.y * kTurn), cy = std::cos(cam.ang.y * kTurn);
        const double y1 = sp * half, z1 = -cp * half;
        const double cx = cam.pos.x + sy * z1, cyy = cam.pos.y + y1, cz = cam.pos.z + cy * z1;
        std::vector<int> expected;
        std::vector<bool> boundary(spec.entries.size(), false);
        bool someOutOfReach = false;
        for (size_t i = 0; i < spec.entries.size(); ++i) {
            const fixture::LandEntrySpec& e = spec.entries[i];
            if (!(e.attributes & kLandDrawn)) continue;
            if (e.groups != 0 && (e.groups & 0x5) == 0) continue;
            const double reach = e.radius + ((e.attributes & kLandReachFarClip) ? 65535.0 : 300.0);
            const double dist =
                std::sqrt((e.centre.x - cx) * (e.centre.x - cx) + (e.centre.y - cyy) * (e.centre.y - cyy) +
                          (e.centre.z - cz) * (e.centre.z - cz));
            if (std::fabs(dist - reach) < 0.05) boundary[i] = true;
            if (dist <= reach) expected.push_back(int(i));
            else someOutOfReach = true;
        }
        framesWithOutOfReach += someOutOfReach;
        std::vector<int> drawnClean, expectedClean;
        for (int i : drawn)
            if (!boundary[size_t(i)]) drawnClean.push_back(i);
        for (int i : expected)
            if (!boundary[size_t(i)]) expectedClean.push_back(i);
        EXPECT_EQ(drawnClean, expectedClean);
        EXPECT_LE(drawn.size(), 1024u);
        EXPECT_EQ(LandVisibleGroups[0], 0x5u) << "no visibility map: the mask as it stands";
    }
    EXPECT_EQ(framesWithOutOfReach, 120) << "the run exercises the reach test";
}

TEST_F(LandTest, VisibilityMapAtTheEyeNarrowsTheGroups) {
    fixture::LandTableSpec spec;
    for (uint32_t groups : {0u, 1u, 2u, 3u}) {
        fixture::LandEntrySpec e;
        e.centre = {0, 0, -100};
        e.radius = 10;
        e.groups = groups;
        e.attributes = kLandDrawn;
        e.node.model = -2;
        spec.entries.push_back(e);
    }
    spec.visibleCount = 4;
    spec.drawDistance = 400;
    LandTable* t = LoadTable(spec);
    ASSERT_NE(t, nullptr);
    ASSERT_EQ(StartLandManager(t), 1);
    // A 4 x 1 map of 100-unit cells from x = -200: the eye at x = 0 is in
    // column 2, whose colour maps to group 1; column 3 maps to groups 2.
    fixture::VisibilityBmpSpec s;
    s.bits = 8;
    s.width = 4;
    s.height = 1;
    s.palette = {0x000000, 0x0000FF, 0x00FF00};
    s.pixels = {0, 0, 1, 2};
    tree_.WriteData("vis90.bmp", fixture::WriteVisibilityBmp(s));
    const LandVisibilityColour table[] = {{0x0000FF, 0x1}, {0x00FF00, 0x2}};
    const VxVector cell = {100, 1, 100}, origin = {-200, 0, 50};
    ASSERT_EQ(LandLoadVisibilityMap("vis90.bmp", table, 2, &cell, &origin), 1);
    LandVisibilityMask[0] = 0x3;
    EXPECT_EQ(DrawFrame(), (std::vector<int>{0, 1, 3}));
    EXPECT_EQ(LandVisibleGroups[0], 0x1u);
    LandViewCameras[0].pos = {120, 0, 0};
    EXPECT_EQ(DrawFrame(), (std::vector<int>{0, 2, 3}));
    EXPECT_EQ(LandVisibleGroups[0], 0x2u);
    // Outside the map the default is the mask itself.
    LandViewCameras[0].pos = {0, 0, 60};
    EXPECT_EQ(DrawFrame(), (std::vector<int>{0, 1, 2, 3}));
    EXPECT_EQ(LandVisibleGroups[0], 0x3u);
    // The manager's destructor drops the map.
    StopLandManager();
    EXPECT_FALSE(LandVisibilityMapLoaded());
}

TEST_F(LandTest, AtMost1024EntriesAreDrawnInTableOrder) {
    fixture::LandTableSpec spec;
    for (int i = 0; i < 1100; ++i) {
        fixture::LandEntrySpec e;
        e.centre = {float(i % 10), 0, float(i / 10) * 0.1f - 300.0f};
        e.radius = 5;
        e.attributes = (i == 3) ? 0u : kLandDrawn;
        e.node.model = -2;
        spec.entries.push_back(e);
    }
    spec.visibleCount = -1;
    spec.drawDistance = 1000;
    LandTable* t = LoadTable(spec);
    ASSERT_NE(t, nullptr);
    ASSERT_EQ(StartLandManager(t), 1);
    const std::vector<int> drawn = DrawFrame();
    ASSERT_EQ(drawn.size(), 1024u);
    std::vector<int> expected;
    for (int i = 0; expected.size() < 1024; ++i)
        if (i != 3) expected.push_back(i);
    EXPECT_EQ(drawn, expected);
}

TEST_F(LandTest, SplitScreenRuleAndSortedPass) {
    fixture::LandTableSpec spec = GroundScene();
    LandTable* t = LoadTable(spec);
    ASSERT_NE(t, nullptr);
    ASSERT_EQ(StartLandManager(t), 1);
    struct Case {
        uint8_t hideMode;
        int viewport;
        bool drawn;
    };
    const Case cases[] = {{0, 0, true}, {1, 0, false}, {1, 1, true}, {2, 1, false}, {2, 0, true}, {3, 0, false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "mode " << int(c.hideMode) << " viewport " << c.viewport);
        HideObjectsMode = c.hideMode;
        CurrentViewportIndex = c.viewport;
        EXPECT_EQ(DrawFrame(), c.drawn ? std::vector<int>{kDrawnOnly} : std::vector<int>{});
    }
    HideObjectsMode = 0;
    CurrentViewportIndex = 0;
    DrawFrame();
    LandDrawnLogCount = 0;
    LandManagerTask->sortedDisplay(LandManagerTask);
    EXPECT_EQ(LandDrawnLogCount, 0) << "without point-light mode the sorted pass draws nothing";
    LandPointLightMode = 1;
    LandManagerTask->sortedDisplay(LandManagerTask);
    EXPECT_EQ(LandDrawnLogCount, 1);
    LandDrawEnabled = 0;
    EXPECT_TRUE(DrawFrame().empty());
}

TEST_F(LandTest, AnimationOf60FramesAtStep1RunsFrames0To57) {
    fixture::LandTableSpec spec = GroundScene();
    fixture::LandAnimationSpec anim;
    anim.frame = 0;
    anim.step = 1;
    anim.frameCount = 60;
    anim.tree.model = -2;
    spec.animations = {anim};
    LandTable* t = LoadTable(spec);
    ASSERT_NE(t, nullptr);
    ASSERT_EQ(StartLandManager(t), 1);
    std::vector<float> seen;
    for (int step = 0; step < 62; ++step) {
        seen.push_back(t->animations[0].frame);
        ExecTaskLevel(1);
    }
    std::vector<float> expected;
    for (int f = 0; f <= 57; ++f) expected.push_back(float(f));
    expected.insert(expected.end(), {0.0f, 1.0f, 2.0f, 3.0f});
    EXPECT_EQ(seen, expected);
    DrawFrame();
    EXPECT_EQ(LandAnimationDraws, 1);
    // Action byte 2 stops the stepping; 1 runs once and becomes 0.
    LandManagerTask->objectWork->action = 2;
    const float held = t->animations[0].frame;
    ExecTaskLevel(1);
    EXPECT_EQ(t->animations[0].frame, held);
    LandManagerTask->objectWork->action = 1;
    ExecTaskLevel(1);
    EXPECT_EQ(t->animations[0].frame, held + 1);
    EXPECT_EQ(LandManagerTask->objectWork->action, 0);
}

TEST_F(LandTest, NegativeVisibleCountDrawsAndCollidesEveryEntry) {
    fixture::LandTableSpec spec = GroundScene();
    spec.entries[kFloor].attributes |= kLandDrawn;
    spec.visibleCount = -1;
    LandTable* t = StartScene(spec);
    ASSERT_NE(t, nullptr);
    EXPECT_EQ(DrawFrame(), (std::vector<int>{kDrawnOnly, kFloor}));
    // Every entry with any of 0x2003 is collided, the drawn-only one is not.
    std::vector<int> collided;
    for (int i = 0; i < LandActiveStaticCount; ++i)
        for (int e = 0; e < t->entryCount; ++e)
            if (LandActiveStatic[i].object == t->entries[e].object) collided.push_back(e);
    EXPECT_EQ(collided, (std::vector<int>{kFloor, kRamp, kWall, kWater, kMoving}));
    EXPECT_EQ(GetFloorBelow(0, 10, 0, nullptr), 0.0f);
}

TEST_F(LandTest, VisibleCountBeyondTheEntryCountIsBounded) {
    fixture::LandTableSpec spec = GroundScene();
    for (auto& e : spec.entries) e.attributes |= kLandDrawn;
    spec.visibleCount = 0;
    spec.drawDistance = 8000;
    fixture::LandTableOffsets o;
    LandTable* t = LoadTable(spec, &o);
    ASSERT_NE(t, nullptr);
    t->visibleCount = 5000;
    ASSERT_EQ(StartLandManager(t), 1);
    EXPECT_EQ(DrawFrame(), (std::vector<int>{0, 1, 2, 3, 4, 5}));
}

TEST_F(LandTest, BadRecordsOfADataModuleTableAreSkipped) {
    fixture::LandTableSpec spec = GroundScene();
    // Model 5: a vertex index far past the image; model 6: material 3 of 1.
    LandModelSpec badIndex = FlatQuad(-400, -300, -50, 50, 0);
    badIndex.meshes[0].indices = {0, 1, 60000, 3};
    LandModelSpec badMaterial = FlatQuad(-600, -500, -50, 50, 0);
    badMaterial.meshes[0].material = 3;
    spec.models.push_back(badIndex);
    spec.models.push_back(badMaterial);
    spec.entries.push_back(Entry({-350, 0, 0}, 80, kLandSolid, 5));
    spec.entries.push_back(Entry({-550, 0, 0}, 80, kLandSolid, 6));
    LandTable* t = LoadTable(spec);
    ASSERT_NE(t, nullptr);
    // An object pointer that leaves the image.
    t->entries[kRamp].object = reinterpret_cast<VxObject*>(uintptr_t(0x40));
    ASSERT_EQ(StartLandManager(t), 1);
    LandViewerReach = 2000;
    UpdateLandPolygonCache();
    EXPECT_FALSE(LandEntryUsable(kRamp));
    EXPECT_FALSE(LandEntryUsable(6));
    EXPECT_FALSE(LandEntryUsable(7));
    EXPECT_TRUE(LandEntryUsable(kFloor));
    EXPECT_EQ(GetFloorBelow(0, 10, 0, nullptr), 0.0f) << "sound entries still answer";
    EXPECT_EQ(GetFloorBelow(250, 100, 0, nullptr), kNoFloor);
    EXPECT_EQ(GetFloorBelow(-350, 10, 0, nullptr), kNoFloor);
    EXPECT_EQ(GetFloorBelow(-550, 10, 0, nullptr), kNoFloor);

    // A table whose own entry pointer leaves the image is refused.
    StopLandManager();
    t->entries = reinterpret_cast<LandEntry*>(uintptr_t(0x1000));
    EXPECT_EQ(StartLandManager(t), 0);
    EXPECT_EQ(CurrentLandTable, nullptr);
}

// Each pointer and count of a collision model is checked against the image: a
// floor model whose vertices, mesh sets, materials or indices lie outside it, or
// whose counts run past its end, leaves its entry out while the others answer.
TEST_F(LandTest, CollisionModelPointersOutsideTheImageSkipTheirEntry) {
    using Mutate = void (*)(LandCollisionModel*);
    struct Case {
        const char* what;
        Mutate mutate;
    };
    static uint16_t outsideIndices[4] = {0, 1, 2, 3};  // valid indices, but not in the image
    const Case cases[] = {
        {"vertices outside", [](LandCollisionModel* m) { m->vertices = reinterpret_cast<VxVector*>(uintptr_t(0x40)); }},
        {"mesh sets outside",
         [](LandCollisionModel* m) { m->meshSets = reinterpret_cast<LandMeshSet*>(uintptr_t(0x40)); }},
        {"mesh set count past the end", [](LandCollisionModel* m) { m->meshSetCount = 0xFFFF; }},
        {"materials outside",
         [](LandCollisionModel* m) { m->materials = reinterpret_cast<uint8_t*>(uintptr_t(0x40)); }},
        {"material count past the end", [](LandCollisionModel* m) { m->materialCount = 0xFFFF; }},
        {"indices outside", [](LandCollisionModel* m) { m->meshSets[0].indices = outsideIndices; }},
        {"primitive count past the end", [](LandCollisionModel* m) { m->meshSets[0].primitiveCount = 0xFFFF; }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        LandTable* t = LoadTable(GroundScene());
        ASSERT_NE(t, nullptr);
        c.mutate(static_cast<LandCollisionModel*>(t->entries[kFloor].object->model));
        ASSERT_EQ(StartLandManager(t), 1);
        LandViewerReach = 2000;
        UpdateLandPolygonCache();
        EXPECT_FALSE(LandEntryUsable(kFloor));
        EXPECT_TRUE(LandEntryUsable(kRamp));
        EXPECT_EQ(GetFloorBelow(0, 10, 0, nullptr), kNoFloor);
        EXPECT_NEAR(GetFloorBelow(250, 100, 10, nullptr), 50.0f * kTan30, 1e-3f);
        StopLandManager();
        InitLandPolygonCache();
        ReleaseDataModule();
    }
}

TEST_F(LandTest, NearListReachOfWaterAndScaledDynamicEntries) {
    ASSERT_EQ(StartLandManager(nullptr), 1);
    lowtest::LowObject<LandCollisionModel> model;  // low: the node's 32-bit reference points to it
    model->radius = 10;
    struct Case {
        const char* what;
        uint32_t attributes;
        VxVector scale;
        uint32_t flags;
        VxVector query;
        float radius;
        bool near;
    };
    // Reach = model radius x smallest scale (unless no-scale) + radius + 30.
    const Case cases[] = {
        {"water, far above", kLandWater, {1, 1, 1}, 0, {0, 5000, 0}, 1, true},
        {"water, far aside", kLandWater, {1, 1, 1}, 0, {0, 0, 42}, 1, false},
        {"solid, far above", kLandSolid, {1, 1, 1}, 0, {0, 5000, 0}, 1, false},
        {"scaled (2, 0.5, 2), inside 0.5 x 10 + 1 + 30", kLandSolid, {2, 0.5f, 2}, 0, {0, 0, 35.9f}, 1, true},
        {"scaled (2, 0.5, 2), outside", kLandSolid, {2, 0.5f, 2}, 0, {0, 0, 36.1f}, 1, false},
        {"no-scale flag ignores the scale", kLandSolid, {2, 0.5f, 2}, kVxNodeNoScale, {0, 0, 40.9f}, 1, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        LandReset();
        Task* owner = CreateTaskWithWorks(kTaskWorkObject, 2, &EmptyFunction, "Dyn");
        ASSERT_NE(owner, nullptr);
        lowtest::LowObject<VxObject> node;
        node->model = model.get();
        node->flags = c.flags;
        node->scl[0] = c.scale.x;
        node->scl[1] = c.scale.y;
        node->scl[2] = c.scale.z;
        AddDynamicCollision(c.attributes, owner, node.get());
        LandUpdateActiveLists();
        ASSERT_EQ(LandActiveDynamicCount, 1);
        LandCollectNear(c.query.x, c.query.y, c.query.z, c.radius);
        EXPECT_EQ(LandNearCount, c.near ? 1 : 0);
        // A task marked for freeing is left out of the active list.
        owner->exec = &FreeTask;
        LandUpdateActiveLists();
        EXPECT_EQ(LandActiveDynamicCount, 0);
        owner->exec = &EmptyFunction;
        FreeTask(owner);
    }
}

TEST_F(LandTest, ActiveListsFollowThePlayersOrCamera0) {
    LandTable* t = LoadTable(GroundScene());
    ASSERT_NE(t, nullptr);
    ASSERT_EQ(StartLandManager(t), 1);
    // Camera 0 far away: nothing near. A player near the floor brings it in.
    LandViewCameras[0].pos = {5000, 0, 5000};
    LandUpdateActiveLists();
    EXPECT_EQ(LandActiveStaticCount, 0);
    ObjectWork player = {};
    player.pos = {0, 0, 0};
    PlayerObjectWorks[0] = &player;
    LandUpdateActiveLists();
    EXPECT_GT(LandActiveStaticCount, 0);
    PlayerObjectWorks[0] = nullptr;
}

TEST_F(LandTest, ObjectPoolHandsOutSlotsFromTheTop) {
    LandObjectNode* first = AllocLandObject();
    ASSERT_EQ(first, &LandObjectPool[255]);
    first->node.model = first;
    first->node.child = &first->node;
    std::vector<LandObjectNode*> nodes = {first};
    for (int i = 1; i < 256; ++i) nodes.push_back(AllocLandObject());
    EXPECT_EQ(nodes.back(), &LandObjectPool[0]);
    EXPECT_EQ(AllocLandObject(), nullptr);
    LandObjectNode foreign = {};
    FreeLandObject(&foreign);
    EXPECT_EQ(AllocLandObject(), nullptr) << "a node outside the pool is ignored";
    FreeLandObject(first);
    LandObjectNode* again = AllocLandObject();
    EXPECT_EQ(again, first);
    EXPECT_EQ(again->node.model, nullptr);
    EXPECT_EQ(again->node.child, nullptr);
    // Starting a manager frees every slot.
    ASSERT_EQ(StartLandManager(nullptr), 1);
    EXPECT_EQ(AllocLandObject(), &LandObjectPool[255]);
}

TEST_F(LandTest, ContactKinds) {
    struct Case {
        int kind, result;
        uint16_t flags;
    };
    const Case cases[] = {{10, 1, 0x240},  {11, 1, 0x440}, {12, 1, 0x240}, {13, 1, 0x840},
                          {14, 1, 0x1040}, {9, 0, 0},      {15, 0, 0}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.kind);
        ObjectWork o = {};
        o.kind = 77;
        o.flags = 0x1;
        EXPECT_EQ(SetObjectContactKind(&o, c.kind), c.result);
        EXPECT_EQ(o.flags, uint16_t(0x1 | c.flags));
        EXPECT_EQ(o.kind, c.result ? c.kind : 77);
    }
}

TEST_F(LandTest, GravityAngles) {
    ResetGravity();
    EXPECT_EQ(Gravity.direction.y, -1.0f);
    EXPECT_EQ(Gravity.axisCode, 3);
    struct Case {
        int32_t ax, az;
        VxVector dir;
        int32_t angleX, angleZ;
    };
    const float r = std::sqrt(0.5f);
    const Case cases[] = {
        {0, 0, {0, -1, 0}, 0, 0},
        {0, 0x2000, {r, -r, 0}, 0, 8192},
        {0x2000, 0, {0, -r, -r}, 8192, 0},
        {0, 0x8000, {0, 1, 0}, 0, 32768},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.ax << " " << c.az);
        SetGravityAngles(c.ax, c.az);
        EXPECT_NEAR(Gravity.direction.x, c.dir.x, 1e-4f);
        EXPECT_NEAR(Gravity.direction.y, c.dir.y, 1e-4f);
        EXPECT_NEAR(Gravity.direction.z, c.dir.z, 1e-4f);
        EXPECT_NEAR(Gravity.angleX, c.angleX, 2);
        EXPECT_NEAR(std::abs(Gravity.angleZ), c.angleZ, 2);
    }
    ResetGravity();
}

TEST_F(LandTest, StageScratchKeepsItsByteOnStages34To38) {
    struct Case {
        int16_t stage;
        uint8_t expectedFlag;
    };
    const Case cases[] = {{33, 0}, {34, 7}, {38, 7}, {39, 0}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.stage);
        CurrentStage = c.stage;
        MovementTableA[5] = 1;
        MovementTableB[27] = 2;
        MovementCounters[1] = 3;
        MovementFlag = 7;
        ClearStageScratch();
        EXPECT_EQ(MovementTableA[5], 0);
        EXPECT_EQ(MovementTableB[27], 0);
        EXPECT_EQ(MovementCounters[1], 0);
        EXPECT_EQ(MovementFlag, c.expectedFlag);
    }
    CurrentStage = 0;
}

}  // namespace
