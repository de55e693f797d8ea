// Stage 28's walls and blocks: the wall's design (trunc(|parameter z|) mod 2,
// unsigned) and its box (37.5 W, W = 0.8 or 1.0625), its land node (scale
// (W, 1, 1), attribute 0x20000001) and near flag within 113.4; the view test
// (the crossing of the eye-to-player segment within +-(W x 50 + 5)); by
// pixels the design-1 wall's width and its see-through draw while it stands
// between the camera and the player; the block's node (scale = parameters +
// 1, attribute 1) and its near flag within (the largest scale) x 200 + 10;
// neither writes a node nor sets the flag without one.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <limits>
#include <memory>
#include <string>
#include <vector>

#include "platform/win_debug.h"
#include "port/qtx_datadll.h"
#include "port/vx_object.h"
#include "src/boss/common/boss_land_object.h"
#include "src/camera/camera.h"
#include "src/kernel/task.h"
#include "src/kernel/world_freeze.h"
#include "src/land/c_colli.h"
#include "src/land/land.h"
#include "src/object/o_carry.h"
#include "src/object/set.h"
#include "src/player/player.h"
#include "src/stagecommon/fortress_walls.h"
#include "src/stg28/blocks_boards.h"
#include "src/stg28/iron_bar28.h"
#include "src/stg28/stg28_data.h"
#include "tests/support/colour_chunk_square.h"
#include "tests/support/debug_lines.h"
#include "tests/support/effect_scene.h"
#include "tests/support/scenery_scene.h"
#include "tests/support/stage_draw_scene.h"
#include "tests/support/resource_tree.h"
#include "tests/support/stage_scenery_rigs.h"
#include "tools/fixture/pe_writer.h"
#include "tools/fixture/sample_stage28_bar.h"

namespace stg28_walls_test {

using namespace stg28;

void ClearWallOverrides() {
    for (auto& stage : FortressWallDataOverride)
        for (auto& o : stage) o = nullptr;
}

class Stg28WallsTest : public stagetest::StageSceneryRig<Stg28DataOverride> {
protected:
    void SetUp() override {
        StageSceneryRig::SetUp();
        if (HasFatalFailure()) return;
        ClearWallOverrides();
    }
    void TearDown() override {
        ClearWallOverrides();
        StageSceneryRig::TearDown();
    }
    Task* Wall(float parameterZ, bool withTemplate, VxVector at = {0.0f, 0.0f, 0.0f}) {
        FortressWallDataOverride[0][int(FortressWallData::Template)] = withTemplate ? &solid_.node : nullptr;
        return Ranged(PlacedKeeping(&LoadFortressWall28, at, {0, 0, 0}, {0.0f, 0.0f, parameterZ}, 0));
    }
    Task* Block(VxVector parameters, bool withTemplate) {
        Stg28DataOverride[int(Stg28Data::BlockTemplate)] = withTemplate ? &solid_.node : nullptr;
        return Ranged(PlacedKeeping(&LoadBlock28, {0.0f, 0.0f, 0.0f}, {0, 0, 0}, parameters, 0));
    }
    // The rows' unload range of 1,000.
    static Task* Ranged(Task* t) {
        if (t != nullptr && t->setEntry != nullptr) t->setEntry->unloadRangeSquared = 1000.0f * 1000.0f;
        return t;
    }
    scenerytest::SolidSquare solid_{10.0f, 5.0f, 14.0f};
};

TEST_F(Stg28WallsTest, TheDesignPicksTheWidthOfTheBoxAndTheNode) {
    struct Case {
        float z;
        float half;  // 37.5 W
        float width;
    } const cases[] = {{1.0f, 39.84375f, 1.0625f},
                       {0.0f, 30.0f, 0.8f},
                       {-3.7f, 39.84375f, 1.0625f},
                       {2.0f, 30.0f, 0.8f},
                       // NaN and huge values: the helper's INT32_MIN, an even remainder.
                       {std::numeric_limits<float>::quiet_NaN(), 30.0f, 0.8f},
                       {1e30f, 30.0f, 0.8f}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.z);
        ResetWorld();
        Task* wall = Wall(c.z, true);
        ASSERT_NE(wall, nullptr);
        EXPECT_EQ(wall->exec, &FortressWallExec);
        const CollisionRecord* r = wall->objectWork->collision;
        ASSERT_NE(r, nullptr);
        const CollisionShape& s = r->shapes[0];
        EXPECT_EQ(s.form, kShapeBox);
        EXPECT_EQ(s.classMask, 0xFF);
        EXPECT_EQ(s.strength, 0x0C);
        EXPECT_EQ(s.flags, 0x2000u);
        EXPECT_FLOAT_EQ(s.a, c.half);
        EXPECT_FLOAT_EQ(s.b, 17.5f);
        EXPECT_FLOAT_EQ(s.c, 5.0f);
        EXPECT_FLOAT_EQ(s.centre.y, 32.5f);
        EXPECT_FLOAT_EQ(s.centre.z, -15.0f);
        const LandObjectNode* n = TaskLandObject(wall);
        ASSERT_NE(n, nullptr);
        EXPECT_FLOAT_EQ(n->node.scl[0], c.width);
        EXPECT_FLOAT_EQ(n->node.scl[1], 1.0f);
        EXPECT_EQ(AttributeOf(wall), 0x20000001u);
    }
}

TEST_F(Stg28WallsTest, TheWallIsNearWithinItsRangeAndDoesWithoutANode) {
    Task* wall = Wall(1.0f, true, {0.0f, 0.0f, 0.0f});
    SetPlayer(0, 0, {113.0f, 0.0f, 0.0f});
    Step();
    EXPECT_NE(wall->objectWork->flags & 0x100, 0);
    SetPlayer(0, 0, {0.0f, 0.0f, 113.8f});
    Step();
    EXPECT_EQ(wall->objectWork->flags & 0x100, 0);
    // Without a template: no node, no flag, still solid to the player's shapes.
    ResetWorld();
    Task* bare = Wall(1.0f, false);
    EXPECT_EQ(TaskLandObject(bare), nullptr);
    EXPECT_EQ(bare->exec, &FortressWallExec);
    ASSERT_NE(bare->objectWork->collision, nullptr);
    SetPlayer(0, 0, {0.0f, 30.0f, -15.0f});
    Step();
    EXPECT_EQ(bare->objectWork->flags & 0x100, 0);
    EXPECT_NE(CollisionWasHit(bare), 0) << "its box is registered";
}

TEST_F(Stg28WallsTest, ABlockIsScaledByItsParametersAndNearWithin610) {
    Task* block = Block({1.0f, 0.0f, 2.0f}, true);
    ASSERT_NE(block, nullptr);
    const LandObjectNode* n = TaskLandObject(block);
    ASSERT_NE(n, nullptr);
    EXPECT_FLOAT_EQ(n->node.scl[0], 2.0f);
    EXPECT_FLOAT_EQ(n->node.scl[1], 1.0f);
    EXPECT_FLOAT_EQ(n->node.scl[2], 3.0f);
    EXPECT_EQ(AttributeOf(block), 1u);
    EXPECT_EQ(block->objectWork->collision, nullptr) << "no shape of its own";
    SetPlayer(0, 0, {609.5f, 0.0f, 0.0f});
    Step();
    EXPECT_NE(block->objectWork->flags & 0x100, 0);
    SetPlayer(0, 0, {0.0f, 0.0f, 610.5f});
    Step();
    EXPECT_EQ(block->objectWork->flags & 0x100, 0);
    // Without a node: no nearness flag even beside it.
    ResetWorld();
    Task* bare = Block({1.0f, 0.0f, 2.0f}, false);
    EXPECT_EQ(TaskLandObject(bare), nullptr);
    SetPlayer(0, 0, {1.0f, 0.0f, 0.0f});
    Step();
    EXPECT_EQ(bare->objectWork->flags & 0x100, 0);
}

// ---- The sample tree's data

// The records the fixture builder writes for the bar, walls, blocks, boards
// and the pyramid pass the checked look-ups: the wall and the block stand on
// their templates (the wall's near flag within 113.4), every model is found,
// and nothing of theirs is said missing.
TEST_F(Stg28WallsTest, TheSampleTreesRecordsAreFoundAndWork) {
    auto tree = std::make_unique<testtree::ResourceTree>();
    fixture::PeDataModuleBuilder b;
    fixture::AddStage28BarData(b);
    tree->WriteData("DLL/Win32/Data_DLL.dll", b.Build());
    ASSERT_EQ(LoadDataModule(), 1);
    stagetest::DebugLines.clear();
    win::SetDebugOutputSink(&stagetest::CaptureDebugLine, nullptr);
    for (float design : {0.0f, 1.0f}) {
        Task* wall = Ranged(PlacedKeeping(&LoadFortressWall28, {0, 0, 0}, {0, 0, 0}, {0.0f, 0.0f, design}, 0));
        const LandObjectNode* n = TaskLandObject(wall);
        ASSERT_NE(n, nullptr) << design;
        EXPECT_GT(LandModelRadius(&n->node), 0.0f);
        SetPlayer(0, 0, {100.0f, 0.0f, 0.0f});
        Step();
        EXPECT_NE(wall->objectWork->flags & 0x100, 0);
        for (FortressWallData item : {FortressWallData::Model0, FortressWallData::Lamp0})
            EXPECT_NE(
                FortressWallFinds(FortressWallStage::Stage28).ChunkNode(FortressWallData(int(item) + int(design))),
                nullptr);
        ResetWorld();
    }
    Task* block = Block({0.0f, 0.0f, 0.0f}, false);
    EXPECT_NE(TaskLandObject(block), nullptr);
    for (Stg28Data item : {Stg28Data::IronBarBase, Stg28Data::IronBarRod, Stg28Data::IronBarSector,
                           Stg28Data::IronBarPosts, Stg28Data::Block, Stg28Data::Board0, Stg28Data::Board1,
                           Stg28Data::BoardGlow0, Stg28Data::BoardGlow1, Stg28Data::Pyramid})
        EXPECT_NE(Stg28Finds().ChunkNode(item), nullptr) << Stg28Finds().Name(item);
    for (Stg28Data item : {Stg28Data::IronBarBaseTexlist, Stg28Data::BlockTexlist, Stg28Data::PyramidTexlist})
        EXPECT_NE(Stg28Finds().Texlist(item), nullptr) << Stg28Finds().Name(item);
    // The bar and the pyramid load and draw their found models (no stand-ins said).
    Task* bar = Ranged(PlacedKeeping(&LoadIronBar28, {0, 50, 0}, {100, 0, 0}, {0.0f, 50.0f, 100.0f}, 0));
    EXPECT_EQ(bar->exec, &IronBar28Exec);
    Task* pyramid =
        PlacedKeeping(&LoadPyramid28, {30, 0, 0}, {0, 0, 0}, {0, 0, 0}, 0, kTaskWorkObject | kTaskWorkVelocity);
    EXPECT_EQ(pyramid->exec, &CarriableObjectExec);
    win::SetDebugOutputSink(nullptr, nullptr);
    for (const std::string& line : stagetest::DebugLines)
        if (line.find("stage 28") != std::string::npos || line.find("fortress wall") != std::string::npos)
            ADD_FAILURE() << line;
    FreeEverything();
    ReleaseDataModule();
}

// ---- The view test and the see-through draw

class Stg28WallDrawTest : public effecttest::EffectDrawScene {
protected:
    void SetUp() override {
        EffectDrawScene::SetUp();
        if (HasFatalFailure()) return;
        vxClearDisplayListCache();
        ASSERT_NE(CreateEpTask(16, nullptr), nullptr);
        ClearWallOverrides();
        savedCamera_ = CameraStates[0];
        savedPlayer_ = PlayerObjectWorks[0];
        savedViewport_ = CurrentViewportIndex;
        savedFrame_ = StageFrameCounter;
        CameraStates[0] = &camera_;
        PlayerObjectWorks[0] = &player_;
        CurrentViewportIndex = 0;
        StageFrameCounter = 10;
        FortressWallDataOverride[0][int(FortressWallData::Model0)] = &wall_.node;
        FortressWallDataOverride[0][int(FortressWallData::Model1)] = &wall_.node;
        // No lamp model: its plain stand-in shows 60 up, far off the view.
    }
    void TearDown() override {
        ClearWallOverrides();
        CameraStates[0] = savedCamera_;
        PlayerObjectWorks[0] = savedPlayer_;
        CurrentViewportIndex = savedViewport_;
        StageFrameCounter = savedFrame_;
        EffectDrawScene::TearDown();
    }
    Task* Wall(float parameterZ, int32_t angleY = 0) {
        Task* t = CreateTaskWithWorks(kTaskWorkObject, 2, &LoadFortressWall28, "wall");
        slot_ = SetObjectSlot{};
        slot_.flags = kSetSlotLoaded | kSetSlotActive | kSetSlotKeepLoaded;
        slot_.task = t;
        t->setEntry = &slot_;
        t->objectWork->ang = {0, angleY, 0};
        t->objectWork->scale = {0.0f, 0.0f, parameterZ};
        t->exec(t);
        return t;
    }
    std::vector<uint8_t> Drawn(Task* t) {
        vxClearDisplayListCache();
        ClearFrame();
        t->display(t);
        DrawSortQueue();
        return Frame();
    }
    uint32_t At(const std::vector<uint8_t>& frame, float x, float y) const {
        int px = 0, py = 0;
        Project(x, y, &px, &py);
        return Pixel(frame, px, py) & 0x00FFFFFFu;
    }

    CameraState camera_{};
    ObjectWork player_{};
    CameraState* savedCamera_ = nullptr;
    ObjectWork* savedPlayer_ = nullptr;
    int32_t savedViewport_ = 0;
    uint32_t savedFrame_ = 0;
    SetObjectSlot slot_{};
    modeltest::ColourChunkSquare wall_{0.4f, 0xFFFFFFu};
};

bool White(uint32_t c) { return stagetest::NearGrey(c, 255, 8); }
// White at alpha 0x65 (101 of 255) over the black frame.
bool SeeThrough(uint32_t c) { return stagetest::NearGrey(c, 101, 8); }

TEST_F(Stg28WallDrawTest, TheViewTestTakesTheCrossingWithinTheDesignsWindow) {
    struct Case {
        float parameterZ;
        int32_t angleY;
        VxVector player, eye;
        int32_t blocks;
    } const cases[] = {
        // Across the wall's plane (local z = 0 lies at world z = -10 for angle 0).
        {1.0f, 0, {0, 20, -100}, {0, 20, 100}, 1},
        {1.0f, 0, {0, 20, 100}, {0, 20, -100}, 1},
        // Design 1: +-58.125.
        {1.0f, 0, {58.0f, 20, -100}, {58.0f, 20, 100}, 1},
        {1.0f, 0, {-58.0f, 20, -100}, {-58.0f, 20, 100}, 1},
        {1.0f, 0, {58.3f, 20, -100}, {58.3f, 20, 100}, 0},
        // Design 0: +-45.
        {0.0f, 0, {44.8f, 20, -100}, {44.8f, 20, 100}, 1},
        {0.0f, 0, {45.3f, 20, -100}, {45.3f, 20, 100}, 0},
        // Height: -10 to 60.
        {1.0f, 0, {0, 59.5f, -100}, {0, 59.5f, 100}, 1},
        {1.0f, 0, {0, 60.5f, -100}, {0, 60.5f, 100}, 0},
        {1.0f, 0, {0, -10.5f, -100}, {0, -10.5f, 100}, 0},
        // The same side of the plane: no crossing.
        {1.0f, 0, {0, 20, -5}, {0, 20, 100}, 0},
        // Turned a quarter: the plane is x = 10 (local z = 0), across x.
        {1.0f, 0x4000, {-100, 20, 0}, {100, 20, 0}, 1},
        {1.0f, 0x4000, {-100, 20, 58.3f}, {100, 20, 58.3f}, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.player.x << "," << c.player.y << "," << c.player.z << " a " << c.angleY);
        Task* wall = Wall(c.parameterZ, c.angleY);
        player_.pos = c.player;
        camera_.eye = c.eye;
        EXPECT_EQ(FortressWallBlocksView(wall), c.blocks);
        FreeTask(wall);
        SweepDeferredFree(1);
    }
}

TEST_F(Stg28WallDrawTest, ADesignOneWallIsDrawnWiderAndSeeThroughWhenItBlocksTheView) {
    // The view is clear: the wall drawn solid, 0.4 x 1.0625 = 0.425 wide on
    // each side (a design-0 wall would end at 0.32).
    player_.pos = {0, 20, 100};
    camera_.eye = {0, 20, 200};
    Task* wall = Wall(1.0f);
    std::vector<uint8_t> f = Drawn(wall);
    EXPECT_TRUE(White(At(f, 0.0f, 0.0f))) << std::hex << At(f, 0.0f, 0.0f);
    EXPECT_TRUE(White(At(f, 0.41f, 0.0f))) << std::hex << At(f, 0.41f, 0.0f);
    EXPECT_TRUE(White(At(f, -0.41f, 0.0f))) << std::hex << At(f, -0.41f, 0.0f);
    EXPECT_EQ(At(f, 0.44f, 0.0f), 0u);
    FreeTask(wall);
    SweepDeferredFree(1);
    Task* narrow = Wall(0.0f);
    f = Drawn(narrow);
    EXPECT_EQ(At(f, 0.35f, 0.0f), 0u);
    EXPECT_TRUE(White(At(f, 0.3f, 0.0f))) << std::hex << At(f, 0.3f, 0.0f);
    FreeTask(narrow);
    SweepDeferredFree(1);
    // Between the camera and the player: drawn see-through (x 0x65FFFFFF).
    player_.pos = {0, 20, -100};
    camera_.eye = {0, 20, 100};
    wall = Wall(1.0f);
    f = Drawn(wall);
    EXPECT_TRUE(SeeThrough(At(f, 0.0f, 0.0f))) << std::hex << At(f, 0.0f, 0.0f);
    EXPECT_TRUE(SeeThrough(At(f, 0.41f, 0.0f))) << std::hex << At(f, 0.41f, 0.0f);
    // Just outside its window (58.125): solid again.
    player_.pos = {58.3f, 20, -100};
    camera_.eye = {58.3f, 20, 100};
    f = Drawn(wall);
    EXPECT_TRUE(White(At(f, 0.0f, 0.0f))) << std::hex << At(f, 0.0f, 0.0f);
}

TEST(Stg28WallLampTest, TheLampBlinksOverAMinuteOfFrames) {
    struct Case {
        uint32_t frames, alpha;
    } const cases[] = {{0, 0}, {1, 63}, {2, 127}, {4, 255}, {5, 255}, {59, 0}, {32, 127}, {60, 0}, {64, 255}, {58, 4}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.frames);
        // c <= 4: c x 0.25 x 255; else (59 - c) / 54 x 255, truncated.
        EXPECT_EQ(FortressWallLampColour(c.frames), c.alpha << 24 | 0x00FFFFFFu);
    }
}

}  // namespace stg28_walls_test
