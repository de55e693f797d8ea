// The jungle's solid ground with a stand-in player: the tree kinds (scale x
// truncated to a byte, above 2 taken as 2; stage 4's "JO " always kind 0),
// each kind's collision object copied into a land-pool node with its size
// class from the radius + 2, the world centre kept in the scale, the near
// flag at radius + 5 (15 for stage 4's near rows), "JO_FAR" kept to 1450;
// the rising platforms moving in step whenever loaded, their sine, a half
// cycle of 0x8000 steps at speed 0, no motion and no moving-land bit at
// scale z 0, their freeze in a time stop with a zero ride written, the ride
// equal to the move; the logs' near flag and far range; an empty land pool
// (drawn, by their pixels, and never solid) and the destructors giving nodes
// back.
#include <gtest/gtest.h>

#include <bit>
#include <cmath>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <vector>

#include "port/qtx_datadll.h"
#include "port/vx_dlist.h"
#include "port/vx_object.h"
#include "src/kernel/task.h"
#include "src/kernel/world_freeze.h"
#include "src/land/land.h"
#include "src/land/land_ground.h"
#include "src/object/set.h"
#include "src/kernel/stage_data.h"
#include "src/stg03/cliff.h"
#include "src/stg03/jungle_platforms.h"
#include "src/stg03/jungle_trees.h"
#include "src/stg03/stg03_data.h"
#include "tests/support/effect_scene.h"
#include "tests/support/jungle_scene.h"
#include "tests/support/model_scene.h"
#include "tests/support/scenery_scene.h"
#include "tools/fixture/pe_writer.h"
#include "tools/fixture/sample_stage3_ground.h"

namespace {

class JungleGroundRig : public scenerytest::SceneryScene {
protected:
    void SetUp() override {
        SceneryScene::SetUp();
        if (HasFatalFailure()) return;
        for (auto& o : Stg03DataOverride) o = nullptr;
        savedFrame_ = StageFrameCounter;
        StageFrameCounter = 0;
    }
    void TearDown() override {
        for (auto& o : Stg03DataOverride) o = nullptr;
        StageFrameCounter = savedFrame_;
        SceneryScene::TearDown();
    }
    static void Supply(Stg03Data item, const void* record) { Stg03DataOverride[int(item)] = record; }
    // A placement (object and aux work, as the rows' work flags 6) through
    // its loader.
    Task* Load(TaskCallback load, VxVector at, VxVector scale = {0, 0, 0}, VxAngle3 ang = {0, 0, 0}) {
        Task* t = Place(load, at, ang, kTaskWorkObject | kTaskWorkAux);
        if (t == nullptr) return nullptr;
        t->objectWork->scale = scale;
        t->exec(t);
        return t;
    }
    // One frame of the stage: its counter, then the objects.
    void Frame() {
        ++StageFrameCounter;
        ExecTaskLevel(2);
        SweepDeferredFree(0);
    }
    static int FreePoolNodes() {
        int n = 0;
        for (int i = 0; i < kLandObjectPoolSize; ++i) n += LandObjectUsed[i] == 0 ? 1 : 0;
        return n;
    }
    static const VxObject* LandOf(const Task* t) {
        const LandObjectNode* n = JungleLandNodeOf(t);
        return n != nullptr ? &n->node : nullptr;
    }
    uint32_t savedFrame_ = 0;
};

// ---- Trees ----

TEST_F(JungleGroundRig, TreeKindIsTheScaleTruncatedToAByteAtMostTwo) {
    const struct {
        float scale;
        uint8_t kind;
    } cases[] = {{0.0f, 0}, {1.0f, 1}, {1.9f, 1}, {2.0f, 2}, {7.0f, 2}, {-1.0f, 2}, {255.0f, 2}, {256.0f, 0}};
    for (const auto& c : cases) EXPECT_EQ(JungleTreeKind(c.scale), c.kind) << c.scale;
}

// Each stage's kinds take their own collision objects; stage 4's "JO "
// ignores its scale x; stage 4's kinds 1 and 2 stand on platform shapes 0
// and 1.
TEST_F(JungleGroundRig, EachStageAndKindTakesItsCollisionObject) {
    scenerytest::SolidSquare a(10, 0, 5), b(10, 0, 6), c(10, 0, 7), p0(10, 0, 8), p1(10, 0, 9);
    Supply(Stg03Data::TreeASolid, &a.node);
    Supply(Stg03Data::TreeBSolid, &b.node);
    Supply(Stg03Data::TreeCSolid, &c.node);
    Supply(Stg03Data::Platform0Solid, &p0.node);
    Supply(Stg03Data::Platform1Solid, &p1.node);
    const struct {
        TaskCallback load;
        float scale;
        uint8_t kind;
        const VxObject* solid;
        TaskCallback display;
    } cases[] = {
        {&JungleTreeLoad, 0, 0, &a.node, &JungleTreeDisplay},
        {&JungleTreeLoad, 1, 1, &b.node, &JungleTreeDisplay},
        {&JungleTreeFarLoad, 7, 2, &c.node, &JungleTreePlainDisplay},
        {&Stg04TreeLoad, 1, 0, &c.node, &JungleTreePlainDisplay},
        {&Stg04TreeFarLoad, 2, 0, &c.node, &JungleTreePlainDisplay},
        {&Stg04Tree2Load, 1, 1, &p0.node, &JungleTreeDisplay},
        {&Stg04Tree2FarLoad, -1, 2, &p1.node, &JungleTreeDisplay},
    };
    for (const auto& k : cases) {
        Task* t = Load(k.load, {0, 0, 0}, {k.scale, 0, 0});
        ASSERT_NE(t, nullptr);
        EXPECT_EQ(t->objectWork->character, k.kind) << k.scale;
        ASSERT_NE(LandOf(t), nullptr);
        EXPECT_EQ(LandOf(t)->model.get(), k.solid->model.get()) << k.scale;
        EXPECT_EQ(t->display, k.display) << k.scale;
        FreeTask(t);
        SweepDeferredFree(1);
    }
}

// The copy: flag bits 0 and 1 cleared, no links, at the placement and its
// angles; the size class of radius + 2; the world centre in the scale.
TEST_F(JungleGroundRig, TreeEntersAPoolCopyWithItsSizeClassAndCentre) {
    const struct {
        float radius;
        uint32_t attribute;
    } cases[] = {{18.5f, 0x00000001u}, {17.9f, 0x20000001u}, {9.0f, 0x20000001u},
                 {8.0f, 0x40000001u},  {1.5f, 0x40000001u},  {0.5f, 0x60000001u}};
    for (const auto& k : cases) {
        scenerytest::SolidSquare solid(10, 0, k.radius, {3.0f, 10.0f, -2.0f});
        solid.node.flags = 0xF7u;
        Supply(Stg03Data::TreeASolid, &solid.node);
        const int before = FreePoolNodes();
        Task* t = Load(&JungleTreeLoad, {100, 20, 30}, {0, 0, 0}, {0, 0x8000, 0});
        ASSERT_NE(LandOf(t), nullptr);
        EXPECT_EQ(FreePoolNodes(), before - 1);
        EXPECT_EQ(AttributeOf(t), k.attribute) << k.radius;
        const VxObject* copy = LandOf(t);
        EXPECT_EQ(copy->flags, 0xF4u);
        EXPECT_EQ(copy->child.get(), nullptr);
        EXPECT_FLOAT_EQ(copy->pos[0], 100.0f);
        EXPECT_EQ(copy->ang[1], 0x8000);
        // Half a turn about y: (3, 10, -2) becomes (-3, 10, 2).
        EXPECT_NEAR(t->objectWork->scale.x, 97.0f, 1e-3f);
        EXPECT_NEAR(t->objectWork->scale.y, 30.0f, 1e-3f);
        EXPECT_NEAR(t->objectWork->scale.z, 32.0f, 1e-3f);
        FreeTask(t);
        SweepDeferredFree(1);
        EXPECT_EQ(FreePoolNodes(), before);
        EXPECT_EQ(EntryOf(t), nullptr);
    }
}

// The near flag at the collision radius plus the margin of the exec.
TEST_F(JungleGroundRig, TreeNearFlagUsesTheRowsMargin) {
    scenerytest::SolidSquare solid(10, 0, 20.0f);
    Supply(Stg03Data::TreeASolid, &solid.node);
    Supply(Stg03Data::TreeCSolid, &solid.node);
    const struct {
        TaskCallback load;
        float margin;
    } cases[] = {{&JungleTreeLoad, 5},  {&JungleTreeFarLoad, 5}, {&Stg04TreeLoad, 15},
                 {&Stg04Tree2Load, 15}, {&Stg04TreeFarLoad, 5},  {&Stg04Tree2FarLoad, 5}};
    for (const auto& k : cases) {
        Task* t = Load(k.load, {0, 0, 0});
        ASSERT_NE(t, nullptr);
        SetPlayer(0, 0, {20.0f + k.margin - 0.5f, 0, 0});
        t->exec(t);
        EXPECT_NE(t->objectWork->flags & 0x100, 0) << k.margin;
        SetPlayer(0, 0, {20.0f + k.margin + 0.5f, 0, 0});
        t->exec(t);
        EXPECT_EQ(t->objectWork->flags & 0x100, 0) << k.margin;
        FreeTask(t);
        SweepDeferredFree(1);
    }
}

// "JO_FAR" stays to 1450 whatever its slot says; "JO " goes with its slot's
// range.
TEST_F(JungleGroundRig, FarTreeUnloadsBeyond1450) {
    Task* far = Load(&JungleTreeFarLoad, {0, 0, 0});
    Task* nearTree = Load(&JungleTreeLoad, {0, 0, 0});
    SetPlayer(0, 0, {1449.0f, 0, 0});
    far->exec(far);
    nearTree->exec(nearTree);
    EXPECT_EQ(far->exec, &JungleTreeFarExec);
    EXPECT_EQ(nearTree->exec, &FreeTask);
    SetPlayer(0, 0, {1451.0f, 0, 0});
    far->exec(far);
    EXPECT_EQ(far->exec, &FreeTask);
}

// ---- Platforms ----

// Platforms of one speed and pause show one height every frame whenever they
// were loaded; the ride each writes equals its move.
TEST_F(JungleGroundRig, PlatformsOfEqualTimingMoveInStep) {
    scenerytest::SolidSquare solid(30, 0, 25.0f);
    Supply(Stg03Data::Platform0Solid, &solid.node);
    const struct {
        uint16_t speed;
        float pause;
    } cases[] = {{0x400, 5}, {0x1000, 0}, {0x3000, 17}, {0x9000, 3}};
    for (const auto& k : cases) {
        StageFrameCounter = 1000;
        const VxVector scale = {k.pause, 0, 120};
        const VxAngle3 ang = {0x1234, 0, int32_t(k.speed)};
        Task* first = Load(&ShoukouLoad, {0, 0, 0}, scale, ang);
        std::vector<Task*> later;
        for (int f = 0; f < 400; ++f) {
            Frame();
            for (Task* t : later)
                EXPECT_FLOAT_EQ(JunglePlatformHeight(t), JunglePlatformHeight(first)) << k.speed << " frame " << f;
            ASSERT_NE(LandOf(first), nullptr);
            EXPECT_FLOAT_EQ(LandOf(first)->pos[1], JunglePlatformHeight(first));
            EXPECT_FLOAT_EQ(LandCarryOf(first, 1)->positionChange.y, LandCarryOf(first, 0)->positionChange.y);
            // Loaded in this frame's pass, as the placement manager would.
            if (f == 37 || f == 211) later.push_back(Load(&ShoukouLoad, {f == 37 ? 60.0f : 120.0f, 0, 0}, scale, ang));
        }
        ResetWorld();
        for (auto& o : Stg03DataOverride) o = nullptr;
        Supply(Stg03Data::Platform0Solid, &solid.node);
    }
}

// The height is (sin(x angle + c - 0x8000 (direction 0) + 0xC000) / 2 + 1/2)
// times the travel, c = step x speed; the ride is the change of height.
TEST_F(JungleGroundRig, PlatformHeightFollowsTheSine) {
    scenerytest::SolidSquare solid(30, 0, 25.0f);
    Supply(Stg03Data::Platform1Solid, &solid.node);
    Task* t = Load(&ShoukouKLoad, {0, 40, 0}, {0, 0, 80}, {0x0800, 0x4000, 0x0100});
    ASSERT_NE(t, nullptr);
    for (int f = 0; f < 600; ++f) {
        const ObjectWork before = *t->objectWork;
        const float old = JunglePlatformHeight(t);
        Frame();
        uint32_t step = before.spare, direction = before.action;
        uint32_t c = (step * 0x100u) & 0xFFFFu;
        if (c > 0x8000u) {
            direction ^= 1u;
            c = 0;
        }
        const double angle = double(0x0800 + int32_t(c) - (direction == 0 ? 0x8000 : 0) + 0xC000);
        const double expected = (std::sin(angle * 2.0 * 3.14159265358979 / 65536.0) * 0.5 + 0.5) * 80.0;
        EXPECT_NEAR(JunglePlatformHeight(t), expected, 0.01) << f;
        EXPECT_NEAR(LandCarryOf(t, 0)->positionChange.y, JunglePlatformHeight(t) - old, 1e-3) << f;
        EXPECT_FLOAT_EQ(LandOf(t)->pos[1], 40.0f + JunglePlatformHeight(t));
    }
}

// Speed 0: the step counter runs to 0x8000 before the direction turns.
TEST_F(JungleGroundRig, SpeedZeroGivesAHalfCycleOf0x8000Steps) {
    scenerytest::SolidSquare solid(30, 0, 25.0f);
    Supply(Stg03Data::Platform2Solid, &solid.node);
    StageFrameCounter = 0;
    Task* t = Load(&BoxShoukouLoad, {0, 0, 0}, {0, 0, 10}, {0, 0, 0});
    ASSERT_NE(t, nullptr);
    const uint8_t direction = t->objectWork->action;
    uint32_t most = 0;
    int frames = 0;
    while (t->objectWork->action == direction && frames < 0x10000) {
        most = std::max<uint32_t>(most, t->objectWork->spare);
        Frame();
        ++frames;
    }
    EXPECT_EQ(most, 0x8001u);  // the step that turns it
    // A full half cycle: steps 0 to 0x8000, then the turn.
    const uint8_t next = t->objectWork->action;
    EXPECT_NE(next, direction);
    most = 0;
    frames = 0;
    while (t->objectWork->action == next && frames < 0x10000) {
        most = std::max<uint32_t>(most, t->objectWork->spare);
        Frame();
        ++frames;
    }
    EXPECT_EQ(frames, 0x8000 + 1);
}

// Scale z 0 never moves and is entered without the moving-land bit; the
// size class of the radius (not + 2); flag bits 0 to 2 cleared; the copy
// stretched by scale y + 1.
TEST_F(JungleGroundRig, StillPlatformLacksTheMovingBit) {
    const struct {
        float travel;
        float radius;
        uint32_t attribute;
    } cases[] = {{0.0f, 25, 0x00000001u},     {0.0005f, 15, 0x20000001u}, {-0.0005f, 5, 0x40000001u},
                 {0.0f, 2, 0x60000001u},      {50.0f, 25, 0x08000001u},   {-10.0f, 15, 0x28000001u},
                 {30.0f, 20.5f, 0x08000001u}, {30.0f, 3.0f, 0x68000001u}};
    for (const auto& k : cases) {
        scenerytest::SolidSquare solid(30, 0, k.radius);
        solid.node.flags = 0xFFu;
        Supply(Stg03Data::Platform0Solid, &solid.node);
        Task* t = Load(&ShoukouLoad, {0, 7, 0}, {0, 1.0f, k.travel}, {0, 0x2000, 0x800});
        ASSERT_NE(LandOf(t), nullptr);
        EXPECT_EQ(AttributeOf(t), k.attribute) << k.travel << " " << k.radius;
        EXPECT_EQ(LandOf(t)->flags, 0xF8u);
        EXPECT_FLOAT_EQ(LandOf(t)->scl[1], 2.0f);
        EXPECT_EQ(LandOf(t)->ang[1], 0x2000);
        if (k.travel == 0.0f) {
            for (int f = 0; f < 200; ++f) {
                Frame();
                EXPECT_FLOAT_EQ(LandOf(t)->pos[1], 7.0f);
                EXPECT_FLOAT_EQ(LandCarryOf(t, 0)->positionChange.y, 0.0f);
            }
        }
        FreeTask(t);
        SweepDeferredFree(1);
    }
}

// In a time stop the platform holds still and writes a zero ride; it then
// goes on from where it stood.
TEST_F(JungleGroundRig, PlatformFreezesInATimeStop) {
    scenerytest::SolidSquare solid(30, 0, 25.0f);
    Supply(Stg03Data::Platform0Solid, &solid.node);
    Task* t = Load(&ShoukouLoad, {0, 0, 0}, {0, 0, 100}, {0, 0, 0x200});
    for (int f = 0; f < 30; ++f) Frame();
    const float height = JunglePlatformHeight(t);
    const uint16_t step = t->objectWork->spare;
    ASSERT_NE(LandCarryOf(t, 0)->positionChange.y, 0.0f);
    TimeStopMask = 1;
    for (int f = 0; f < 20; ++f) {
        Frame();
        EXPECT_EQ(JunglePlatformHeight(t), height);
        EXPECT_EQ(t->objectWork->spare, step);
        EXPECT_EQ(LandCarryOf(t, 0)->positionChange.y, 0.0f);
        EXPECT_EQ(LandCarryOf(t, 1)->positionChange.y, 0.0f);
    }
    TimeStopMask = 0;
    Frame();
    EXPECT_EQ(t->objectWork->spare, step + 1);
}

// The near flag of a platform: max(r, r (scale y + 1)) + 32 from the copy.
TEST_F(JungleGroundRig, PlatformNearFlagCountsItsStretch) {
    scenerytest::SolidSquare solid(30, 0, 10.0f);
    Supply(Stg03Data::Platform0Solid, &solid.node);
    const struct {
        float stretch;
        float reach;
    } cases[] = {{0.0f, 42.0f}, {2.0f, 62.0f}, {-0.5f, 42.0f}};
    for (const auto& k : cases) {
        Task* t = Load(&ShoukouLoad, {0, 0, 0}, {0, k.stretch, 0}, {0, 0, 0x100});
        SetPlayer(0, 0, {k.reach - 0.5f, 0, 0});
        Frame();
        EXPECT_NE(t->objectWork->flags & 0x100, 0) << k.stretch;
        SetPlayer(0, 0, {k.reach + 0.5f, 0, 0});
        Frame();
        EXPECT_EQ(t->objectWork->flags & 0x100, 0) << k.stretch;
        FreeTask(t);
        SweepDeferredFree(1);
        SetPlayer(0, 0, {0, 0, 0});
    }
}

// ---- Logs ----

TEST_F(JungleGroundRig, LogsNearFlagAndFarRange) {
    scenerytest::SolidSquare solid(30, 0, 12.0f, {0.0f, 0.0f, 10.0f});
    solid.node.flags = 0xFFu;
    Supply(Stg03Data::LogSolid, &solid.node);
    Task* far = Load(&TobokuFarLoad, {0, 0, 0}, {0, 0, 0}, {0, 0x4000, 0});
    Task* log = Load(&TobokuLoad, {0, 0, 0});
    EXPECT_EQ(far->objectWork->nextAction, 1);
    EXPECT_EQ(log->objectWork->nextAction, 0);
    EXPECT_EQ(AttributeOf(log), 0x20000001u);
    EXPECT_EQ(LandOf(log)->flags, 0xFCu);
    // The log's centre (0, 0, 10): near within 12 + 10.
    SetPlayer(0, 0, {0, 0, 10.0f + 21.5f});
    log->exec(log);
    EXPECT_NE(log->objectWork->flags & 0x100, 0);
    SetPlayer(0, 0, {0, 0, 10.0f + 22.5f});
    log->exec(log);
    EXPECT_EQ(log->objectWork->flags & 0x100, 0);
    // "TOBOKU_FAR" stays to 810.
    SetPlayer(0, 0, {809.0f, 0, 0});
    far->exec(far);
    EXPECT_EQ(far->exec, &JungleLogExec);
    SetPlayer(0, 0, {811.0f, 0, 0});
    far->exec(far);
    EXPECT_EQ(far->exec, &FreeTask);
}

// ---- The land pool ----

// With the pool empty a tree, a log and a platform load, draw and move but
// enter nothing; their destructors leave the pool as it was. Their nodes,
// when they had them, go back, and the slots holding them are cleared.
TEST_F(JungleGroundRig, EmptyPoolLeavesObjectsDrawnButNotSolid) {
    scenerytest::SolidSquare solid(30, 0, 12.0f);
    Supply(Stg03Data::TreeASolid, &solid.node);
    Supply(Stg03Data::LogSolid, &solid.node);
    Supply(Stg03Data::Platform0Solid, &solid.node);
    std::vector<LandObjectNode*> taken;
    while (LandObjectNode* n = AllocLandObject()) taken.push_back(n);
    ASSERT_EQ(int(taken.size()), kLandObjectPoolSize);
    const int entries = LandDynamicCount;
    Task* tree = Load(&JungleTreeLoad, {0, 0, 0});
    Task* log = Load(&TobokuLoad, {0, 0, 0});
    Task* platform = Load(&ShoukouLoad, {0, 0, 0}, {0, 0, 40}, {0, 0, 0x400});
    for (Task* t : {tree, log, platform}) {
        ASSERT_NE(t, nullptr);
        EXPECT_EQ(t->velocityWork, nullptr);
        EXPECT_EQ(EntryOf(t), nullptr);
        EXPECT_NE(t->display, nullptr);
    }
    EXPECT_EQ(LandDynamicCount, entries);
    for (int f = 0; f < 50; ++f) Frame();
    EXPECT_GT(JunglePlatformHeight(platform), 0.0f);
    for (Task* t : {tree, log, platform}) FreeTask(t);
    SweepDeferredFree(1);
    for (LandObjectNode* n : taken) FreeLandObject(n);
    EXPECT_EQ(FreePoolNodes(), kLandObjectPoolSize);
    // With nodes to be had, each takes one and gives it back.
    tree = Load(&JungleTreeLoad, {0, 0, 0});
    log = Load(&TobokuLoad, {0, 0, 0});
    platform = Load(&ShoukouLoad, {0, 0, 0}, {0, 0, 40}, {0, 0, 0x400});
    EXPECT_EQ(FreePoolNodes(), kLandObjectPoolSize - 3);
    EXPECT_EQ(LandDynamicCount, entries + 3);
    for (Task* t : {tree, log, platform}) {
        t->destructor(t);
        EXPECT_EQ(t->velocityWork, nullptr);
        t->destructor = nullptr;
        FreeTask(t);
    }
    SweepDeferredFree(1);
    EXPECT_EQ(FreePoolNodes(), kLandObjectPoolSize);
    EXPECT_EQ(LandDynamicCount, entries);
}

// ---- The sample tree's records ----

class JungleGroundModuleTest : public JungleGroundRig {
protected:
    void TearDown() override {
        FreeEverything();
        ReleaseDataModule();
        JungleGroundRig::TearDown();
    }
    void LoadGround(bool withGround = true) {
        fixture::PeDataModuleBuilder b;
        if (withGround) fixture::AddStage3GroundData(b, {"a", "b", "c", "d"});
        else b.AddWords({0});
        const std::vector<uint8_t> image = b.Build();
        std::filesystem::create_directories("resource/gd_PC/DLL/Win32");
        std::ofstream("resource/gd_PC/DLL/Win32/Data_DLL.dll", std::ios::binary)
            .write(reinterpret_cast<const char*>(image.data()), static_cast<std::streamsize>(image.size()));
        ASSERT_EQ(LoadDataModule(), 1);
    }
};

// Every solid the fixture writes passes the checks and every model and list
// is found; trees, platforms, logs and the cliff's pieces enter the dynamic
// list from them.
TEST_F(JungleGroundModuleTest, TheFixturesRecordsAreTaken) {
    LoadGround();
    using D = Stg03Data;
    for (D solid : {D::TreeASolid, D::TreeBSolid, D::TreeCSolid, D::Platform0Solid, D::Platform1Solid,
                    D::Platform2Solid, D::LogSolid, D::Stage4Platform0Solid, D::Stage4Platform1Solid,
                    D::Stage4Platform2Solid, D::Stage4LogSolid, D::CliffPiece0Solid, D::CliffPiece5Solid})
        EXPECT_NE(JungleSolid(solid), nullptr) << Stg03DataName(solid);
    for (D model : {D::TreeAModel, D::TreeBModel, D::TreeCModel, D::Stage4TreeDModel, D::Stage4TreeEModel,
                    D::Platform0Model, D::Platform2Model, D::LogModel, D::Stage4Platform1Model, D::Stage4LogModel,
                    D::CliffPiece0Tree, D::CliffPiece5Tree})
        EXPECT_NE(Stg03Mesh(model), nullptr) << Stg03DataName(model);
    for (const std::string& name : fixture::Stage3GroundTexlistNames())
        EXPECT_NE(FindStageData(name.c_str()), nullptr) << name;
    EXPECT_NE(Stg03Texlist(D::TreeABTexlist, 1), nullptr);
    Task* tree = Load(&JungleTreeLoad, {0, 0, 0}, {1, 0, 0});
    Task* platform = Load(&BoxShoukouLoad, {0, 0, 0}, {0, 0, 50}, {0, 0, 0x100});
    Task* log = Load(&Stg04TobokuFarLoad, {0, 0, 0});
    for (Task* t : {tree, platform, log}) EXPECT_NE(EntryOf(t), nullptr);
    Task* cliff = Load(&CliffLoad, {0, 0, 0}, {100, 0, 0});
    Frame();
    for (int i = 0; i < kCliffPieces; ++i) EXPECT_NE(CliffWorkOf(cliff)->land[i], nullptr) << i;
}

// Without the records the objects load, draw plain shapes and are not solid.
TEST_F(JungleGroundModuleTest, MissingRecordsLeaveObjectsNotSolid) {
    LoadGround(false);
    Task* tree = Load(&JungleTreeLoad, {0, 0, 0});
    Task* platform = Load(&ShoukouLoad, {0, 0, 0}, {0, 0, 50}, {0, 0, 0x100});
    Task* log = Load(&TobokuLoad, {0, 0, 0});
    for (Task* t : {tree, platform, log}) {
        EXPECT_EQ(EntryOf(t), nullptr);
        EXPECT_EQ(t->velocityWork, nullptr);
    }
    Task* cliff = Load(&CliffLoad, {0, 0, 0}, {100, 0, 0});
    Frame();
    for (int i = 0; i < kCliffPieces; ++i) EXPECT_EQ(CliffWorkOf(cliff)->land[i], nullptr) << i;
}

// ---- Pictures ----

class JungleGroundDrawTest : public jungletest::JungleDrawScene {
protected:
    std::vector<uint8_t> Draw(TaskCallback display, Task* t) {
        vxClearDisplayListCache();
        ClearFrame();
        display(t);
        return Frame();
    }
};

// The platform's model is drawn at the placement height plus the height
// offset, stretched by scale y + 1.
TEST_F(JungleGroundDrawTest, PlatformIsDrawnAtItsHeightAndStretch) {
    modeltest::ColourMeshQuad quad(-0.2f, 0.2f, -0.2f, 0.2f, 0, 0, 255);
    lowtest::LowObject<VxObject> node;
    node->model = &quad.model;
    node->scl[0] = node->scl[1] = node->scl[2] = 1.0f;
    Stg03DataOverride[int(Stg03Data::Platform0Model)] = node.get();
    Task* t = CreateTaskWithWorks(kTaskWorkObject, 2, &EmptyFunction, "jungle platform");
    t->objectWork->pos = {0.0f, 0.1f, 0.0f};
    t->spare[0] = 3;
    t->spare[1] = std::bit_cast<uint32_t>(0.3f);
    // Drawn over y 0.2 .. 0.6.
    auto frame = Draw(&JunglePlatformDisplay, t);
    EXPECT_TRUE(modeltest::Near(At(frame, 0.0f, 0.55f), 0x0000FFu, 8)) << std::hex << At(frame, 0.0f, 0.55f);
    EXPECT_EQ(At(frame, 0.0f, 0.1f), 0u);
    EXPECT_EQ(At(frame, 0.0f, 0.7f), 0u);
    // Scale y 1 doubles it about its origin: y 0 .. 0.8.
    t->objectWork->scale.y = 1.0f;
    frame = Draw(&JunglePlatformDisplay, t);
    EXPECT_TRUE(modeltest::Near(At(frame, 0.0f, 0.75f), 0x0000FFu, 8)) << std::hex << At(frame, 0.0f, 0.75f);
    EXPECT_TRUE(modeltest::Near(At(frame, 0.0f, 0.05f), 0x0000FFu, 8)) << std::hex << At(frame, 0.0f, 0.05f);
    FreeTask(t);
    SweepDeferredFree(1);
}

// A tree is drawn 0.5 above its placement with its kind's model.
TEST_F(JungleGroundDrawTest, TreeIsDrawnWithItsKindsModel) {
    modeltest::ColourMeshQuad a(-0.2f, 0.2f, -0.2f, 0.2f, 255, 0, 0), c(-0.2f, 0.2f, -0.2f, 0.2f, 0, 255, 0);
    lowtest::LowObject<VxObject> nodeA, nodeC;
    nodeA->model = &a.model;
    nodeC->model = &c.model;
    for (VxObject* n : {nodeA.get(), nodeC.get()}) n->scl[0] = n->scl[1] = n->scl[2] = 1.0f;
    Stg03DataOverride[int(Stg03Data::TreeAModel)] = nodeA.get();
    Stg03DataOverride[int(Stg03Data::TreeCModel)] = nodeC.get();
    Task* t = CreateTaskWithWorks(kTaskWorkObject, 2, &EmptyFunction, "jungle tree");
    t->objectWork->pos = {-0.5f, -0.6f, 0.0f};
    t->spare[0] = 3;
    t->objectWork->character = 0;
    auto frame = Draw(&JungleTreeDisplay, t);
    // Kind 0 of stage 3 (tree A, red) over y -0.3 .. 0.1.
    EXPECT_TRUE(modeltest::Near(At(frame, -0.5f, 0.05f), 0xFF0000u, 8)) << std::hex << At(frame, -0.5f, 0.05f);
    EXPECT_EQ(At(frame, -0.5f, -0.35f), 0u);
    // Kind 0 of stage 4 is tree C (green).
    t->spare[0] = 4;
    frame = Draw(&JungleTreePlainDisplay, t);
    EXPECT_TRUE(modeltest::Near(At(frame, -0.5f, 0.05f), 0x00FF00u, 8)) << std::hex << At(frame, -0.5f, 0.05f);
    FreeTask(t);
    SweepDeferredFree(1);
}

// With the land pool's 256 nodes all taken, a tree, a log and a platform
// still load through their loaders and draw, each in its own colour where it
// stands, though none enters the collision list.
TEST_F(JungleGroundDrawTest, EmptyPoolLeavesTreeLogAndPlatformDrawn) {
    LandInitBuffers();
    scenerytest::SolidSquare solid(30, 0, 12.0f);
    for (Stg03Data item : {Stg03Data::TreeASolid, Stg03Data::LogSolid, Stg03Data::Platform0Solid})
        Stg03DataOverride[int(item)] = &solid.node;
    modeltest::ColourMeshQuad red(-0.1f, 0.1f, -0.1f, 0.1f, 255, 0, 0), green(-0.1f, 0.1f, -0.1f, 0.1f, 0, 255, 0),
        blue(-0.1f, 0.1f, -0.1f, 0.1f, 0, 0, 255);
    lowtest::LowObject<VxObject> treeNode, logNode, platformNode;
    const struct {
        VxObject* node;
        modeltest::ColourMeshQuad* quad;
        Stg03Data item;
    } models[] = {{treeNode.get(), &red, Stg03Data::TreeAModel},
                  {logNode.get(), &green, Stg03Data::LogModel},
                  {platformNode.get(), &blue, Stg03Data::Platform0Model}};
    for (const auto& m : models) {
        m.node->model = &m.quad->model;
        m.node->scl[0] = m.node->scl[1] = m.node->scl[2] = 1.0f;
        Stg03DataOverride[int(m.item)] = m.node;
    }
    // A viewer at the origin keeps them within their ranges.
    ObjectWork viewer{};
    ObjectWork* const savedViewer = PlayerObjectWorks[0];
    PlayerObjectWorks[0] = &viewer;
    std::vector<LandObjectNode*> taken;
    while (LandObjectNode* n = AllocLandObject()) taken.push_back(n);
    ASSERT_EQ(int(taken.size()), kLandObjectPoolSize);
    const int entries = LandDynamicCount;
    const auto load = [](TaskCallback loader, VxVector at) {
        Task* t = CreateTaskWithWorks(kTaskWorkObject | kTaskWorkAux, 2, loader, "jungle ground");
        if (t == nullptr) return t;
        t->objectWork->pos = at;
        t->exec(t);
        return t;
    };
    // The tree is drawn 0.5 above its placement: all three about y 0.
    Task* tree = load(&JungleTreeLoad, {-0.5f, -0.5f, 0.0f});
    Task* log = load(&TobokuLoad, {0.0f, 0.0f, 0.0f});
    Task* platform = load(&ShoukouLoad, {0.5f, 0.0f, 0.0f});
    for (Task* t : {tree, log, platform}) {
        ASSERT_NE(t, nullptr);
        EXPECT_NE(t->exec, &FreeTask);
        EXPECT_EQ(t->velocityWork, nullptr);
        ASSERT_NE(t->display, nullptr);
    }
    EXPECT_EQ(LandDynamicCount, entries);
    vxClearDisplayListCache();
    ClearFrame();
    for (Task* t : {tree, log, platform}) t->display(t);
    const std::vector<uint8_t> frame = Frame();
    EXPECT_TRUE(modeltest::Near(At(frame, -0.5f, 0.0f), 0xFF0000u, 8)) << std::hex << At(frame, -0.5f, 0.0f);
    EXPECT_TRUE(modeltest::Near(At(frame, 0.0f, 0.0f), 0x00FF00u, 8)) << std::hex << At(frame, 0.0f, 0.0f);
    EXPECT_TRUE(modeltest::Near(At(frame, 0.5f, 0.0f), 0x0000FFu, 8)) << std::hex << At(frame, 0.5f, 0.0f);
    EXPECT_EQ(At(frame, -0.25f, 0.0f), 0u);
    EXPECT_EQ(At(frame, 0.0f, 0.4f), 0u);
    for (Task* t : {tree, log, platform}) FreeTask(t);
    SweepDeferredFree(1);
    for (LandObjectNode* n : taken) FreeLandObject(n);
    EXPECT_EQ(LandDynamicCount, entries);
    PlayerObjectWorks[0] = savedViewer;
    LandFreeBuffers();
}

}  // namespace
