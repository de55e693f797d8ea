// Stage 7's water levels: the heights the surfaces of each level give (inside,
// outside, on an edge, rows the data lacks), the manager's wait for the first
// player and the hook it fills and clears, the start-of-stage reset, the
// switches (the level-2 switch from level 0 with its effects and shakes, two
// switches at once, the lights), the surfaces' collision entries and the
// lift's place at each level; and, drawn off-screen, the surface seen from
// above with the hole round the player, the hole gone 50 below, the surface
// hidden from below, and the flow model.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "port/qtx_datadll.h"
#include "port/vx_texlist.h"
#include "port/vx_view.h"
#include "src/camera/camera.h"
#include "src/kernel/game_flow.h"
#include "src/kernel/memory.h"
#include "src/kernel/stage_data.h"
#include "src/kernel/task.h"
#include "src/kernel/texture.h"
#include "src/kernel/world_freeze.h"
#include "src/land/land.h"
#include "src/object/o_switch.h"
#include "src/object/objects.h"
#include "src/player/player.h"
#include "src/sound/sound.h"
#include "src/stagecommon/model_colli.h"
#include "src/stg07/water.h"
#include "platform/win_debug.h"
#include "tests/support/debug_lines.h"
#include "tests/support/effect_scene.h"
#include "tests/support/model_scene.h"
#include "tests/support/object_kernel_hooks.h"
#include "tests/support/resource_tree.h"
#include "tests/support/rumble_pad.h"
#include "tools/fixture/pe_writer.h"
#include "tools/fixture/water_stage7_data.h"

namespace {

// The fixture's surfaces: each node's points span x in [-40, 60] and z in
// [-30, 50] about its row's position, so its box centre lies 10 to +x and +z
// of the position, 50 wide and 40 deep each way.
constexpr float kWtCentreShift = 10.0f;
constexpr float kWtHalfWidth = 50.0f;
constexpr float kWtHalfDepth = 40.0f;

// The sound rows of the stage's table (slot 0: ids 0x00-0xFF), plain.
SeEntry gWtRows[16] = {};
SeTable gWtTable = {16, gWtRows};

Task gWtCameraTask{};
CameraState gWtCamera{};
ObjectWork gWtPlayer{};

// The stage-7 water world round a test: a data module holding the water's
// records, the land's lists, the sound engine with the plain table, the
// players' pad, player 0 (a bare record) and camera 0, the frame counter and
// switches cleared. Everything is put back afterwards.
class WtWorld {
public:
    void SetUp(const fixture::WaterStage7Spec& spec) {
        InstallAllocatorTable();
        hooks_.Install();
        FreeAllTasks();
        SweepDeferredFree(1);
        held_ = GameBlocksHeld();
        tree_ = std::make_unique<testtree::ResourceTree>();
        fixture::PeDataModuleBuilder b;
        fixture::AddWaterStage7Data(b, spec);
        tree_->WriteData("DLL/Win32/Data_DLL.dll", b.Build());
        ASSERT_EQ(LoadDataModule(), 1);
        LandInitBuffers();
        savedCounter_ = StageFrameCounter;
        StageFrameCounter = 0;
        ClearSwitchChannelStates();
        WaterLevel = 0;
        savedHook_ = WaterHeightHook;
        WaterHeightHook = nullptr;
        InitSound();
        for (SeEntry& e : gWtRows) e = SeEntry{0, 10, 0, 0, 1, 0};
        savedTable_ = SoundEffectTables[0];
        SoundEffectTables[0] = &gWtTable;
        SoundReady = 1;
        SoundOffFlag = 0;
        SoundPauseFlag = 0;
        DemoMode = 0;
        TwoPlayerMode = 0;
        savedPlayer_ = PlayerObjectWorks[0];
        PlayerObjectWorks[0] = nullptr;
        gWtPlayer = ObjectWork{};
        savedCameraTask_ = CameraTask;
        savedCameraCount_ = CameraCountInUse;
        savedCamera_ = CameraStates[0];
        CameraTask = &gWtCameraTask;
        CameraCountInUse = 1;
        gWtCamera = CameraState{};
        gWtCamera.eye = {0.0f, 500.0f, 0.0f};
        CameraStates[0] = &gWtCamera;
    }
    void TearDown() {
        FreeAllTasks();
        SweepDeferredFree(1);
        ForgetWaterSurfaceData();
        StopAllSoundEffects();
        SoundEffectTables[0] = savedTable_;
        ExitSound();
        LandFreeBuffers();
        ReleaseDataModule();
        tree_.reset();
        StageFrameCounter = savedCounter_;
        ClearSwitchChannelStates();
        WaterLevel = 0;
        WaterHeightHook = savedHook_;
        PlayerObjectWorks[0] = savedPlayer_;
        CameraTask = savedCameraTask_;
        CameraCountInUse = savedCameraCount_;
        CameraStates[0] = savedCamera_;
        SweepDeferredFree(1);
        EXPECT_EQ(GameBlocksHeld(), held_);
        hooks_.Restore();
    }

    std::unique_ptr<testtree::ResourceTree> tree_;

private:
    sampletest::ObjectKernelHooks hooks_;
    size_t held_ = 0;
    uint32_t savedCounter_ = 0;
    WaterHeightHookFn savedHook_ = nullptr;
    const SeTable* savedTable_ = nullptr;
    ObjectWork* savedPlayer_ = nullptr;
    Task* savedCameraTask_ = nullptr;
    int32_t savedCameraCount_ = 0;
    CameraState* savedCamera_ = nullptr;
};

// One logic step of the stage: the level-1 tasks (the manager and its
// children), then the frame counter.
void WtStep(int n = 1) {
    for (int i = 0; i < n; ++i) {
        ExecTaskLevel(1);
        ++StageFrameCounter;
    }
}

std::vector<Task*> WtChildren(const Task* t) {
    std::vector<Task*> out;
    if (t == nullptr || t->child == nullptr) return out;
    Task* c = t->child;
    do {
        out.push_back(c);
        c = c->next;
    } while (c != nullptr && c != t->child);
    return out;
}

// The channels that play `effect`.
std::vector<const SoundChannel*> WtPlaying(int32_t effect) {
    std::vector<const SoundChannel*> out;
    for (const SoundChannel& c : SoundChannels)
        if ((c.state & kChannelUsed) != 0 && c.effect == effect) out.push_back(&c);
    return out;
}

class WaterTest : public ::testing::Test {
protected:
    void SetUp() override { world_.SetUp(Spec()); }
    void TearDown() override { world_.TearDown(); }
    virtual fixture::WaterStage7Spec Spec() const { return {}; }

    // The manager started, player 0 present, run until its surfaces stand
    // (frame 5 on).
    Task* StartAndBuild() {
        Task* m = StartSuimenManager();
        if (m == nullptr) return nullptr;
        PlayerObjectWorks[0] = &gWtPlayer;
        WtStep(7);
        return m;
    }

    WtWorld world_;
};

// ---- Heights

TEST_F(WaterTest, HeightsOfTheLevelsInsideOutsideAndOnEdges) {
    ASSERT_NE(StartSuimenManager(), nullptr);
    struct Case {
        int32_t level;
        VxVector point;
        float height;
    } const cases[] = {
        // The three levels' surfaces over the origin (rows 1, 9 and 11).
        {0, {0, 0, 0}, 120.0f},
        {1, {0, 0, 0}, -90.0f},
        {2, {0, 0, 0}, -248.0f},
        // Any height of the point itself.
        {0, {0, -1000, 0}, 120.0f},
        {1, {0, 500, 0}, -90.0f},
        // Rows of their own heights, each at its box centre.
        {0, {-552 + kWtCentreShift, 0, -141 + kWtCentreShift}, 120.007f},
        {0, {227 + 40 + kWtCentreShift, 0, -250 + kWtCentreShift}, -87.2461f},
        {1, {-552 + kWtCentreShift, 0, -141 + kWtCentreShift}, -90.0008f},
        {1, {318 + kWtCentreShift, 0, -315 + kWtCentreShift}, -93.8752f},
        {2, {318 + kWtCentreShift, 0, -313 + kWtCentreShift}, -248.1363f},
        // Where rows 5 and 6 of level 0 overlap the first row wins.
        {0, {227 + kWtCentreShift, 0, -250 + kWtCentreShift}, -87.2461f},
        // Outside every surface of the level.
        {0, {1000, 0, 1000}, kNoWaterHeight},
        {1, {-374 + kWtCentreShift, 0, -244 + kWtCentreShift}, kNoWaterHeight},  // a level-0 row
        {2, {-552 + kWtCentreShift, 0, -141 + kWtCentreShift}, kNoWaterHeight},
        // On an edge of row 1's box, and just inside it.
        {0, {kWtCentreShift - kWtHalfWidth, 0, 0}, kNoWaterHeight},
        {0, {kWtCentreShift + kWtHalfWidth, 0, 0}, kNoWaterHeight},
        {0, {0, 0, kWtCentreShift - kWtHalfDepth}, kNoWaterHeight},
        {0, {0, 0, kWtCentreShift + kWtHalfDepth}, kNoWaterHeight},
        {0, {kWtCentreShift - kWtHalfWidth + 0.01f, 0, kWtCentreShift + kWtHalfDepth - 0.01f}, 120.0f},
    };
    for (const Case& c : cases) {
        WaterLevel = c.level;
        const float h = GetWaterSurfaceHeight(&c.point);
        EXPECT_EQ(h, c.height) << "level " << c.level << " at " << c.point.x << ", " << c.point.z;
    }
    EXPECT_EQ(GetWaterSurfaceHeight(nullptr), kNoWaterHeight);
}

TEST_F(WaterTest, SurfaceBoundsAreTheBoxOfThePointsPlusThePosition) {
    const VxObject* node = FindStageModelNode(WaterSurfaceDataName(3));
    ASSERT_NE(node, nullptr);
    VxObject placed = *node;
    placed.pos[0] = -600.0f;
    placed.pos[1] = 120.0f;
    placed.pos[2] = 420.0f;
    VxVector c;
    float a = 0, b = 0;
    GetSurfaceBounds(&placed, &c, &a, &b);
    EXPECT_EQ(c.x, -600.0f + kWtCentreShift);
    EXPECT_EQ(c.y, 120.0f);
    EXPECT_EQ(c.z, 420.0f + kWtCentreShift);
    EXPECT_EQ(a, kWtHalfWidth);
    EXPECT_EQ(b, kWtHalfDepth);
}

class WaterMissingRowTest : public WaterTest {
protected:
    fixture::WaterStage7Spec Spec() const override {
        fixture::WaterStage7Spec s;
        s.missing = {1, 9};
        return s;
    }
};

TEST_F(WaterMissingRowTest, ARowWithoutItsModelHasNoWaterNoCollisionAndIsSaidOnce) {
    stagetest::DebugLines.clear();
    win::SetDebugOutputSink(&stagetest::CaptureDebugLine, nullptr);
    Task* m = StartAndBuild();
    ASSERT_NE(m, nullptr);
    const VxVector origin{0, 0, 0};
    EXPECT_EQ(GetWaterSurfaceHeight(&origin), kNoWaterHeight);
    WaterLevel = 1;
    EXPECT_EQ(GetWaterSurfaceHeight(&origin), kNoWaterHeight);
    WaterLevel = 2;
    EXPECT_EQ(GetWaterSurfaceHeight(&origin), -248.0f);
    WaterLevel = 0;
    // Level 0's seven rows less the missing one, and the lift.
    EXPECT_EQ(LandDynamicCount, 6);
    EXPECT_EQ(WtChildren(m).size(), 7u);
    // A second manager of the same data says nothing again.
    FreeTask(m);
    ASSERT_NE(StartSuimenManager(), nullptr);
    win::SetDebugOutputSink(nullptr, nullptr);
    EXPECT_EQ(stagetest::SaidContaining("lacks 2 of the 16 water surfaces"), 1);
}

class WaterNoMeshTest : public WaterTest {
protected:
    fixture::WaterStage7Spec Spec() const override {
        fixture::WaterStage7Spec s;
        s.meshes = false;
        s.flows = false;
        return s;
    }
};

TEST_F(WaterNoMeshTest, WithoutTheMeshesTheWaterStillStandsAndTheLackIsSaidOnce) {
    stagetest::DebugLines.clear();
    win::SetDebugOutputSink(&stagetest::CaptureDebugLine, nullptr);
    Task* m = StartAndBuild();
    ASSERT_NE(m, nullptr);
    const VxVector origin{0, 0, 0};
    EXPECT_EQ(GetWaterSurfaceHeight(&origin), 120.0f);
    EXPECT_EQ(LandDynamicCount, 7);
    // Nothing to draw: the passes return without drawing.
    gWtPlayer.pos = {0.0f, 120.0f, 0.0f};
    for (Task* c : WtChildren(m))
        if (c->sortedDisplay != nullptr) c->sortedDisplay(c);
    m->display(m);
    FreeTask(m);
    ASSERT_NE(StartSuimenManager(), nullptr);
    win::SetDebugOutputSink(nullptr, nullptr);
    EXPECT_EQ(stagetest::SaidContaining("no plain water mesh"), 1);
    EXPECT_EQ(stagetest::SaidContaining("no cut water mesh"), 1);
    EXPECT_EQ(stagetest::SaidContaining("water surfaces"), 0) << "the surfaces are all there";
}

// ---- The manager's life

TEST_F(WaterTest, TheManagerWaitsForPlayerZeroAndFourFramesThenFillsTheHook) {
    Task* m = StartSuimenManager();
    ASSERT_NE(m, nullptr);
    EXPECT_EQ(SuimenManagerTask, m);
    EXPECT_EQ(StartSuimenManager(), nullptr) << "one manager at a time";
    EXPECT_EQ(WaterLevel, 0);
    // No player: it waits however long.
    WtStep(10);
    EXPECT_EQ(WaterHeightHook, nullptr);
    EXPECT_EQ(m->display, nullptr);
    PlayerObjectWorks[0] = &gWtPlayer;
    // The counter passed 3 while it waited: the next frame switches.
    WtStep(1);
    EXPECT_EQ(WaterHeightHook, &GetWaterSurfaceHeight);
    EXPECT_NE(m->display, nullptr);
    FreeTask(m);
    EXPECT_EQ(SuimenManagerTask, nullptr);
    EXPECT_EQ(WaterHeightHook, nullptr);
}

TEST_F(WaterTest, TheCounterMustPassThreeEvenWithThePlayerThere) {
    PlayerObjectWorks[0] = &gWtPlayer;
    Task* m = StartSuimenManager();
    ASSERT_NE(m, nullptr);
    WtStep(3);
    EXPECT_EQ(WaterHeightHook, nullptr) << "three frames";
    WtStep(1);
    EXPECT_EQ(WaterHeightHook, &GetWaterSurfaceHeight) << "the fourth";
}

float WtOtherHeight(const VxVector*) { return 7.0f; }

TEST_F(WaterTest, AHookFilledByAnotherModuleIsKeptAndNotCleared) {
    WaterHeightHook = &WtOtherHeight;
    Task* m = StartAndBuild();
    ASSERT_NE(m, nullptr);
    EXPECT_EQ(WaterHeightHook, &WtOtherHeight);
    FreeTask(m);
    EXPECT_EQ(WaterHeightHook, &WtOtherHeight);
    EXPECT_EQ(SuimenManagerTask, nullptr);
}

TEST_F(WaterTest, AManagerFreedWhileWaitingForgetsItself) {
    Task* m = StartSuimenManager();
    ASSERT_NE(m, nullptr);
    WtStep(2);
    FreeTask(m);
    EXPECT_EQ(SuimenManagerTask, nullptr);
    EXPECT_NE(StartSuimenManager(), nullptr);
}

// ---- The start of a stage and the surfaces

TEST_F(WaterTest, TheFirstFiveFramesForceLevelZeroAndBuildNothing) {
    Task* m = StartSuimenManager();
    ASSERT_NE(m, nullptr);
    PlayerObjectWorks[0] = &gWtPlayer;
    WtStep(4);  // frames 0-3: waiting
    // Frame 4 runs the manager: a level left from before is put back.
    WaterLevel = 2;
    m->objectWork->character = 2;
    WtStep(1);
    EXPECT_EQ(WaterLevel, 0);
    EXPECT_EQ(m->objectWork->character, 0);
    EXPECT_EQ(m->child, nullptr) << "nothing built before frame 5";
    EXPECT_EQ(LandDynamicCount, 0);
    // Frame 5 builds level 0: the lift and rows 0-6.
    WtStep(1);
    const std::vector<Task*> children = WtChildren(m);
    ASSERT_EQ(children.size(), 8u);
    ASSERT_EQ(LandDynamicCount, 7);
    for (int i = 0; i < LandDynamicCount; ++i) {
        EXPECT_EQ(LandDynamicList[i].attributes, 0x00000003u) << i;
        const VxObject* node = LandDynamicList[i].object;
        ASSERT_NE(node, nullptr);
        EXPECT_NE(LandDynamicList[i].owner, nullptr);
    }
    // The surfaces stand at their rows' positions, in row order.
    const float rowX[7] = {-374, 0, 323, -600, -552, 190, 227};
    for (int i = 0; i < 7; ++i) EXPECT_EQ(LandDynamicList[i].object->pos[0], rowX[i]) << i;
    EXPECT_EQ(LandDynamicList[4].object->pos[1], 120.007f);
    EXPECT_EQ(LandDynamicList[6].object->pos[1], -87.2461f);
}

TEST_F(WaterTest, TheLiftStandsHighAtLevelZeroAndLowOtherwise) {
    Task* m = StartAndBuild();
    ASSERT_NE(m, nullptr);
    struct Case {
        int switchByte;
        int32_t level;
        float liftY;
    } const cases[] = {{2, 1, -234.53f}, {3, 2, -234.53f}, {1, 0, -24.53f}};
    auto lift = [m]() -> Task* {
        for (Task* c : WtChildren(m))
            if (c->exec == &ObjectMiLift || c->exec == &ModelColliExec) return c;
        return nullptr;
    };
    Task* first = lift();
    ASSERT_NE(first, nullptr);
    EXPECT_EQ(first->objectWork->pos.y, -24.53f);
    EXPECT_EQ(first->objectWork->pos.x, 0.0f);
    EXPECT_EQ(first->objectWork->pos.z, 0.0f);
    EXPECT_EQ(first->objectWork->ang.y & 0xFFFF, 0x4000);
    EXPECT_EQ(first->objectWork->nextAction, 1);
    for (const Case& c : cases) {
        SwitchChannelStates[c.switchByte] |= 1;
        WtStep(3);  // the change, the old children going, the new ones
        EXPECT_EQ(WaterLevel, c.level);
        Task* l = lift();
        ASSERT_NE(l, nullptr) << c.level;
        EXPECT_EQ(l->objectWork->pos.y, c.liftY) << c.level;
        const size_t surfaces = c.level == 0 ? 7u : c.level == 1 ? 4u : 5u;
        EXPECT_EQ(WtChildren(m).size(), surfaces + 1) << c.level;
        EXPECT_EQ(size_t(LandDynamicCount), surfaces) << c.level;
    }
}

// ---- Switches, effects and shakes

class WaterRumbleTest : public WaterTest {
protected:
    void SetUp() override {
        WaterTest::SetUp();
        ASSERT_NO_FATAL_FAILURE(sdltest::AttachRumblePad(&rumble_, &index_));
        TwoPlayerMode = 0;
        SoundPauseFlag = 0;
    }
    void TearDown() override {
        sdltest::DetachRumblePad(index_);
        WaterTest::TearDown();
    }
    sdltest::RumbleLog rumble_;
    int index_ = -1;
};

TEST_F(WaterRumbleTest, TheLevelTwoSwitchLowersTheWaterWithItsSoundsAndShakes) {
    Task* m = StartAndBuild();
    ASSERT_NE(m, nullptr);
    ASSERT_EQ(WaterLevel, 0);
    const int calls = rumble_.calls;
    SwitchChannelStates[3] |= 1;
    WtStep(1);
    EXPECT_EQ(WaterLevel, 2);
    // The falling water for 100 frames, owned by the manager.
    const std::vector<const SoundChannel*> falling = WtPlaying(0x01);
    ASSERT_EQ(falling.size(), 1u);
    EXPECT_EQ(falling[0]->life, 100);
    EXPECT_EQ(falling[0]->owner, uint32_t(reinterpret_cast<uintptr_t>(m->objectWork)));
    EXPECT_TRUE(WtPlaying(0x00).empty());
    EXPECT_TRUE(WtPlaying(0x02).empty());
    // The shake: value 38 on the low motor, strength 2 on the high one, 47 frames.
    EXPECT_EQ(rumble_.calls, calls + 1);
    EXPECT_EQ(rumble_.low, static_cast<Uint16>(2 * (38 * 32767 / 59)));
    EXPECT_EQ(rumble_.high, static_cast<Uint16>(2 * (2 * 32767 / 7)));
    EXPECT_EQ(VibrationFramesLeft(0), 47);
    // Only switch 3 shows on; all three are told to look.
    EXPECT_EQ(SwitchChannelStates[1], 2);
    EXPECT_EQ(SwitchChannelStates[2], 2);
    EXPECT_EQ(SwitchChannelStates[3], 3);
    // The water stops 100 frames later: effect 0x02 and a short shake.
    WtStep(99);
    EXPECT_TRUE(WtPlaying(0x02).empty()) << "99 frames on";
    EXPECT_EQ(rumble_.calls, calls + 1);
    WtStep(1);
    EXPECT_EQ(WtPlaying(0x02).size(), 1u) << "100 frames on";
    EXPECT_EQ(rumble_.calls, calls + 2);
    EXPECT_EQ(rumble_.low, static_cast<Uint16>(2 * (50 * 32767 / 59)));
    EXPECT_EQ(rumble_.high, static_cast<Uint16>(2 * (6 * 32767 / 7)));
    EXPECT_EQ(VibrationFramesLeft(0), 5);
    WtStep(150);
    EXPECT_EQ(WtPlaying(0x02).size(), 1u) << "once";
    EXPECT_EQ(rumble_.calls, calls + 2);
    EXPECT_EQ(WaterLevel, 2);
}

TEST_F(WaterRumbleTest, RisingWaterPlaysTheOtherSound) {
    Task* m = StartAndBuild();
    ASSERT_NE(m, nullptr);
    SwitchChannelStates[3] |= 1;
    WtStep(150);
    StopAllSoundEffects();
    SwitchChannelStates[2] |= 1;  // level 1 from level 2: up
    WtStep(1);
    EXPECT_EQ(WaterLevel, 1);
    EXPECT_EQ(WtPlaying(0x00).size(), 1u);
    EXPECT_TRUE(WtPlaying(0x01).empty());
}

TEST_F(WaterRumbleTest, NoShakeInADemo) {
    Task* m = StartAndBuild();
    ASSERT_NE(m, nullptr);
    const int calls = rumble_.calls;
    DemoMode = 1;
    SwitchChannelStates[2] |= 1;
    WtStep(1);
    DemoMode = 0;
    EXPECT_EQ(WaterLevel, 1);
    EXPECT_EQ(rumble_.calls, calls);
    EXPECT_EQ(WtPlaying(0x01).size(), 1u) << "the sound plays in a demo too";
}

TEST_F(WaterTest, TwoSwitchesInAFrameTheHigherLevelWins) {
    Task* m = StartAndBuild();
    ASSERT_NE(m, nullptr);
    struct Case {
        int32_t from;
        int a, b;  // the switch bytes pressed
        int32_t to;
    } const cases[] = {
        {0, 2, 3, 2}, {2, 1, 2, 1}, {1, 1, 3, 2}, {2, 1, 3, 0},  // the current level's own switch is not a candidate
    };
    for (const Case& c : cases) {
        ASSERT_EQ(WaterLevel, c.from);
        SwitchChannelStates[c.a] |= 1;
        SwitchChannelStates[c.b] |= 1;
        WtStep(1);
        EXPECT_EQ(WaterLevel, c.to) << c.from << ": " << c.a << " and " << c.b;
        for (int i = 1; i <= 3; ++i) EXPECT_EQ(SwitchChannelStates[i], i - 1 == c.to ? 3 : 2) << i;
        WtStep(2);
    }
}

// ---- Drawing

constexpr int32_t kWtTexBase = 94000;
// The texture table and pool lie below 4 GiB (lists refer to their entries
// through 32-bit references): static.
VxTexTableEntry gWtTextureTable[kVxTextureTableSize];
VxTexInfo gWtTexturePool[kVxTextureTableSize];

class WaterDrawTest : public modeltest::ModelScene {
protected:
    void SetUp() override {
        ModelScene::SetUp();
        if (HasFatalFailure()) return;
        vxInitTextureTable(gWtTextureTable);
        vxInitTextureInfoPool(gWtTexturePool);
        vxLoadedTextureCount = 0;
        world_.SetUp({});
        if (HasFatalFailure()) return;
        std::vector<effecttest::SolidTexture> textures;
        for (const fixture::WaterStage7Texture& t : fixture::WaterStage7Textures())
            textures.push_back({t.name, t.colour});
        effecttest::WriteSolidPack(*world_.tree_, kWaterTexArchive, textures, kWtTexBase);
        ASSERT_EQ(LoadTexlistFile(kWaterTexArchive, &Stg07WaterTexlist), 1);
    }
    void TearDown() override {
        world_.TearDown();
        vxReleaseTexlist(&Stg07WaterTexlist);
        for (uint32_t i = 0; i < Stg07WaterTexlist.count; ++i) Stg07WaterTexlist.textures[i] = VxTexName{};
        vxReleaseAllTextures();
        ModelScene::TearDown();
    }
    // Looks at the point from `height` above it, tilted a little toward -z.
    void LookDownAt(VxVector at, float height) {
        VxView view{at.x, at.y + height, at.z + height * 0.2f, 0.0f, -height, -height * 0.2f, 0, 10922};
        vxSetView(&view);
    }
    // The pixel under a world point.
    uint32_t PixelAt(const std::vector<uint8_t>& frame, VxVector p) {
        float xy[2];
        vxProjectPoint(xy, &p);
        return Pixel(frame, int(std::floor(xy[0])), int(std::floor(xy[1])));
    }
    // The sorted-display pass of the manager's surface children.
    std::vector<uint8_t> DrawSurfaces(Task* m) {
        ClearFrame();
        CurrentViewportIndex = 0;
        for (Task* c : WtChildren(m))
            if (c->sortedDisplay != nullptr) c->sortedDisplay(c);
        return Frame();
    }
    static bool IsSurfaceColour(uint32_t c) {
        for (int i = 15; i < 29; ++i)
            if (modeltest::Near(c, fixture::WaterStage7TextureColour(i), 6)) return true;
        return false;
    }

    WtWorld world_;
};

TEST_F(WaterDrawTest, SeenFromAboveTheSurfaceHasAHoleRoundThePlayer) {
    Task* m = StartSuimenManager();
    ASSERT_NE(m, nullptr);
    PlayerObjectWorks[0] = &gWtPlayer;
    WtStep(7);
    // Row 1 (0, 120, 0): its box centre (10, 120, 10). The player stands in
    // the water at (0, 120, 0); the eye is above.
    gWtPlayer.pos = {0.0f, 120.0f, 0.0f};
    gWtCamera.eye = {0.0f, 300.0f, 0.0f};
    LookDownAt({0.0f, 120.0f, 0.0f}, 150.0f);
    std::vector<uint8_t> frame = DrawSurfaces(m);
    // The hole of radius 25: open at the player and 20 away, water 30 away
    // and at the box's far parts.
    EXPECT_FALSE(IsSurfaceColour(PixelAt(frame, {0, 120, 0}))) << std::hex << PixelAt(frame, {0, 120, 0});
    EXPECT_FALSE(IsSurfaceColour(PixelAt(frame, {20, 120, 0})));
    EXPECT_FALSE(IsSurfaceColour(PixelAt(frame, {0, 120, -19})));
    EXPECT_TRUE(IsSurfaceColour(PixelAt(frame, {32, 120, 0}))) << std::hex << PixelAt(frame, {32, 120, 0});
    EXPECT_TRUE(IsSurfaceColour(PixelAt(frame, {-30, 120, 0})));
    EXPECT_TRUE(IsSurfaceColour(PixelAt(frame, {0, 120, 32})));
    EXPECT_TRUE(IsSurfaceColour(PixelAt(frame, {50, 120, 40})));
    // 50 below the surface the hole is gone.
    gWtPlayer.pos = {0.0f, 70.0f, 0.0f};
    frame = DrawSurfaces(m);
    EXPECT_TRUE(IsSurfaceColour(PixelAt(frame, {0, 120, 0}))) << std::hex << PixelAt(frame, {0, 120, 0});
    EXPECT_TRUE(IsSurfaceColour(PixelAt(frame, {10, 120, 0})));
    // 30 below it is 10 wide.
    gWtPlayer.pos = {0.0f, 90.0f, 0.0f};
    frame = DrawSurfaces(m);
    EXPECT_FALSE(IsSurfaceColour(PixelAt(frame, {0, 120, 0})));
    EXPECT_TRUE(IsSurfaceColour(PixelAt(frame, {14, 120, 0})));
}

TEST_F(WaterDrawTest, FromBelowTheSurfaceIsNotDrawn) {
    Task* m = StartSuimenManager();
    ASSERT_NE(m, nullptr);
    PlayerObjectWorks[0] = &gWtPlayer;
    WtStep(7);
    gWtPlayer.pos = {200.0f, 0.0f, 200.0f};
    LookDownAt({0.0f, 120.0f, 0.0f}, 150.0f);
    // The camera's eye (what the surface tests) just below the water, then at it.
    gWtCamera.eye = {0.0f, 119.9f, 0.0f};
    std::vector<uint8_t> frame = DrawSurfaces(m);
    EXPECT_FALSE(IsSurfaceColour(PixelAt(frame, {10, 120, 10})));
    gWtCamera.eye = {0.0f, 120.0f, 0.0f};
    frame = DrawSurfaces(m);
    EXPECT_TRUE(IsSurfaceColour(PixelAt(frame, {10, 120, 10})));
}

TEST_F(WaterDrawTest, APlainSurfaceHasNoHoleAndItsTextureRuns) {
    Task* m = StartSuimenManager();
    ASSERT_NE(m, nullptr);
    PlayerObjectWorks[0] = &gWtPlayer;
    WtStep(7);
    // Level 2: row 11 (0, -248, 0) is drawn plain.
    SwitchChannelStates[3] |= 1;
    WtStep(3);
    ASSERT_EQ(WaterLevel, 2);
    gWtPlayer.pos = {0.0f, -248.0f, 0.0f};
    gWtCamera.eye = {0.0f, 0.0f, 0.0f};
    LookDownAt({0.0f, -248.0f, 0.0f}, 150.0f);
    StageFrameCounter = 14 * 100 + 3;  // texture 15 + 3
    std::vector<uint8_t> frame = DrawSurfaces(m);
    EXPECT_TRUE(modeltest::Near(PixelAt(frame, {0, -248, 0}), fixture::WaterStage7TextureColour(18), 6))
        << std::hex << PixelAt(frame, {0, -248, 0});
    StageFrameCounter = 14 * 100 + 13;
    frame = DrawSurfaces(m);
    EXPECT_TRUE(modeltest::Near(PixelAt(frame, {0, -248, 0}), fixture::WaterStage7TextureColour(28), 6));
}

TEST_F(WaterDrawTest, TheFlowOfTheLevelIsDrawnAtItsPlace) {
    Task* m = StartSuimenManager();
    ASSERT_NE(m, nullptr);
    PlayerObjectWorks[0] = &gWtPlayer;
    WtStep(7);
    ASSERT_NE(m->display, nullptr);
    // Level 0's flow at (0, 98, 0): a square of half 40 with texture
    // StageFrameCounter mod 15 of the last draw.
    LookDownAt({0.0f, 98.0f, 0.0f}, 150.0f);
    StageFrameCounter = 15 * 10 + 4;
    ClearFrame();
    m->display(m);  // sets the texture for the next draw: 4
    ClearFrame();
    m->display(m);
    std::vector<uint8_t> frame = Frame();
    EXPECT_TRUE(modeltest::Near(PixelAt(frame, {0, 98, 0}), fixture::WaterStage7TextureColour(4), 6))
        << std::hex << PixelAt(frame, {0, 98, 0});
    // Level 2 has none.
    WaterLevel = 2;
    ClearFrame();
    m->display(m);
    frame = Frame();
    EXPECT_EQ(PixelAt(frame, {0, 98, 0}) & 0xFFFFFFu, 0u);
}

}  // namespace
