// Stage 31's module over the sample tree: the init's 21 steps and the free's
// 11 in order with the stage's values (a sorted queue of 128, the 76-row
// list, light A in entries 0, 2 and 3 and B in 1 without the light file, the
// two death zones, the "BgExec" task, the two-row effect table, no fog file
// and no stage motion); whole runs of 3,000 frames with one and with two
// players that keep "ObjSetManExec" and its three loop carriers alive (made
// again when freed) and leave no block; and the background's draws read back
// by pixels: the scrolling backdrop at v (-5 f) mod 512, the "_uv" land at
// (-10 f) mod 512 (both toward negative v), the "_ani" picture (f / 10) mod 5,
// with the "_ani" table's own texture list put back after each draw.
#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "port/qtx_datadll.h"
#include "port/qtx_path.h"
#include "port/vx_texlist.h"
#include "port/vx_view.h"
#include "src/camera/camera.h"
#include "src/kernel/game_flow.h"
#include "src/kernel/stage_hooks.h"
#include "src/kernel/land_table.h"
#include "src/kernel/memory.h"
#include "src/kernel/mode.h"
#include "src/kernel/sequence.h"
#include "src/kernel/stage_session.h"
#include "src/kernel/task.h"
#include "src/kernel/vx_sortqueue.h"
#include "src/kernel/world_freeze.h"
#include "src/land/land.h"
#include "src/land/pathctrl.h"
#include "src/object/ef_fog.h"
#include "src/object/objects.h"
#include "src/object/set.h"
#include "src/object/stage_lights.h"
#include "src/object/stage_messages.h"
#include "src/player/player.h"
#include "src/player/player_miss.h"
#include "src/player/playersub.h"
#include "src/sound/sound.h"
#include "src/stagecommon/stage_helpers.h"
#include "src/stagecommon/stage_skeleton.h"
#include "src/stg31/stg31.h"
#include "tests/support/level_tasks.h"
#include "tests/support/sample_scene.h"
#include "tests/support/stage_frame.h"
#include "tools/fixture/sample_stage31.h"

namespace {

using stagetest::CountTasks;

void StrayStageHook() {}

class Stg31ModuleTest : public sampletest::SampleTreeScene {
protected:
    void Begin(bool twoPlayer = false) {
        SetNamedStageMode("stg31", 31);
        CurrentStage = 31;
        DemoMode = 0;
        TwoPlayerMode = twoPlayer ? 1 : 0;
        PlayerCharacter[0] = 0;
        PlayerCharacter[1] = 0;
        ResetCharacterTables();
        PrepareGameSequence();
        ASSERT_TRUE(LoadStageMode());
        ASSERT_NE(CurrentMode, nullptr);
        EXPECT_EQ(std::memcmp(CurrentMode->name, "STG31   ", 8), 0);
    }
    void End() {
        EndStageSession();
        UnloadStageMode();
        ResetStageSession();
        SequenceState = 0;
        FreeAllTasks();
        for (int frame = 0; frame < 10; ++frame) SweepDeferredFree(0);
        SweepDeferredFree(1);
        vxUnlockFog();
        TwoPlayerMode = 0;
    }
    static Task* ObjSetMan() {
        const std::vector<Task*> found = stagetest::Tasks(2, "ObjSetManExec");
        return found.size() == 1 ? found[0] : nullptr;
    }
    static int Children(const Task* t) {
        int n = 0;
        if (t == nullptr || t->child == nullptr) return 0;
        const Task* c = t->child;
        do {
            ++n;
            c = c->next;
        } while (c != nullptr && c != t->child && n < 100);
        return n;
    }
};

// The 21 init steps and the 11 free steps in order, with the stage's values.
TEST_F(Stg31ModuleTest, InitAndFreeRunTheirStepsInOrderWithTheStagesValues) {
    // The stage's messages load only beside the common "mhsys" file, which
    // the sample leaves out: stage 32's notes stand in for it here.
    const std::filesystem::path data = std::filesystem::path(tree_->Root()) / "resource" / "gd_PC";
    for (const char* folder : {"Message", "MessageK"})
        for (char letter : std::string("jefsgi")) {
            const std::string l(1, letter);
            std::filesystem::copy_file(data / folder / ("mh0032" + l + ".prs"), data / folder / ("mhsys" + l + ".prs"),
                                       std::filesystem::copy_options::overwrite_existing);
        }
    QTX_FlushPathCache();
    Begin();
    if (HasFatalFailure()) return;
    StageStepLog().clear();
    const VxFogSettings fogBefore = vxFogSettings;
    // Empty play hooks (filled by the init), stage hook slots 4 to 13 holding
    // something (cleared by it), no hint-box text and no path manager yet.
    for (CommonObjectHook& hook : CommonObjectHooks) hook = nullptr;
    for (int i = 0; i < kStageHookCount; ++i) StageHooks[i] = &StrayStageHook;
    FreeHintBoxMessages();
    ASSERT_EQ(HintBoxMessageTable, nullptr);
    ASSERT_EQ(ManagePathTask, nullptr);
    InitStageMode();
    // The stage's music stream, played at once (no mini event is pending).
    EXPECT_EQ(CurrentBgmName(), fixture::kStage31Music);
    EXPECT_TRUE(BgmPlaying());
    // The path manager started over the one path.
    EXPECT_NE(ManagePathTask, nullptr);
    // The ring scatter, the item panel and the water splash, with the
    // splash's textures.
    for (int slot : {kHookRingLoss, kHookItemPanel, kHookWaterSurface}) {
        EXPECT_NE(CommonObjectHooks[slot], nullptr) << slot;
        EXPECT_EQ(CommonObjectHooks[slot], CommonObjectHookDefaults[slot]) << slot;
    }
    EXPECT_EQ(CommonObjectHooks[kHookSparkle], nullptr);
    // Stage hooks: 0 the message window, 1 to 3 the trail's, 4 to 13 cleared.
    for (int i = 0; i < 4; ++i) {
        EXPECT_NE(StageHooks[i], nullptr) << i;
        EXPECT_NE(StageHooks[i], &StrayStageHook) << i;
    }
    for (int i = 4; i < kStageHookCount; ++i) EXPECT_EQ(StageHooks[i], nullptr) << i;
    // "mh0031" for the stage's messages and, none being loaded, "bh0031" for
    // the hint boxes: the sample's eight "Stage 31" notes in each.
    EXPECT_EQ(StageMessageCount, 8);
    ASSERT_NE(GetStageMessage(0), nullptr);
    EXPECT_STREQ(GetStageMessage(0), "Stage 31, note 0");
    ASSERT_NE(GetCommonMessage(0), nullptr);
    EXPECT_STREQ(GetCommonMessage(0), "Stage 32, note 0");
    ASSERT_NE(HintBoxMessageTable, nullptr);
    ASSERT_NE(GetHintBoxMessage(7), nullptr);
    EXPECT_STREQ(GetHintBoxMessage(7), "Stage 31, note 7");
    EXPECT_NE(LandManagerTask, nullptr);
    EXPECT_EQ(SortQueueCapacity, 128);
    EXPECT_NE(SetObjectTask, nullptr);
    EXPECT_EQ(stg31::Stage31ObjectList()->count, 76u);
    EXPECT_EQ(CountTasks(1, "BgExec"), 1);
    EXPECT_EQ(stg31::Stage31BgTask, StageFrameNow.backgroundTask);
    // The light file's light in entry 0 (its diffuse); the built-in B in 1.
    EXPECT_FLOAT_EQ(StageLights[0].diffuse, fixture::kStage31LightDiffuse);
    EXPECT_FLOAT_EQ(StageLights[1].diffuse, 0.5f);
    EXPECT_FLOAT_EQ(StageLights[1].ambient, 0.43f);
    // The two death zones.
    const DeathZoneEntry* zones = FindStageDeathZonesOrSay(31, "stg31");
    ASSERT_NE(zones, nullptr);
    int rows = 0;
    while (zones[rows].model != nullptr && rows < 8) {
        EXPECT_EQ(zones[rows].flags, 0x0A03FFFFu);
        ++rows;
    }
    EXPECT_EQ(rows, 2);
    // The two-row effect table is the stage's.
    bool tableIn = false;
    for (const SeTable* t : SoundEffectTables) tableIn = tableIn || t == stg31::Stage31SeTable();
    EXPECT_TRUE(tableIn);
    EXPECT_EQ(stg31::Stage31SeTable()->count, 2);
    // No fog file: the stored fog is switched on as it was, no stage motions.
    EXPECT_EQ(vxFogSettings.enable, 1);
    EXPECT_EQ(vxFogSettings.mode, fogBefore.mode);
    EXPECT_EQ(StageFrameNow.motions, nullptr);
    End();
    // The free takes the play hooks and the hint-box text back.
    for (int slot : {kHookRingLoss, kHookItemPanel, kHookWaterSurface})
        EXPECT_EQ(CommonObjectHooks[slot], nullptr) << slot;
    EXPECT_EQ(HintBoxMessageTable, nullptr);
    EXPECT_EQ(StageMessageTable, nullptr);
    std::vector<std::string> expected;
    for (int n = 1; n <= 21; ++n) expected.push_back("init " + std::to_string(n));
    for (int n = 1; n <= 11; ++n) expected.push_back("free " + std::to_string(n));
    EXPECT_EQ(StageStepLog(), expected);
    EXPECT_EQ(GameBlocksHeld(), 0u);
}

// Without the light file light B stands in entry 1 and light A in 0, 2 and 3.
TEST_F(Stg31ModuleTest, WithoutTheLightFileTheBuiltInLightsStand) {
    const std::filesystem::path data = std::filesystem::path(tree_->Root()) / "resource" / "gd_PC";
    ASSERT_TRUE(std::filesystem::remove(data / "stg31_light_gc.bin"));
    QTX_FlushPathCache();
    Begin();
    if (HasFatalFailure()) return;
    InitStageMode();
    struct Want {
        int entry;
        float diffuse, ambient;
    } const wants[] = {{0, 1.0f, 0.45f}, {1, 0.5f, 0.43f}, {2, 1.0f, 0.45f}, {3, 1.0f, 0.45f}};
    for (const Want& w : wants) {
        EXPECT_FLOAT_EQ(StageLights[w.entry].diffuse, w.diffuse) << w.entry;
        EXPECT_FLOAT_EQ(StageLights[w.entry].ambient, w.ambient) << w.entry;
        EXPECT_FLOAT_EQ(StageLights[w.entry].dir[0], 0.3f) << w.entry;
        EXPECT_FLOAT_EQ(StageLights[w.entry].dir[2], 1.0f) << w.entry;
    }
    End();
    EXPECT_EQ(GameBlocksHeld(), 0u);
}

// 3,000 frames with one and with two players: "ObjSetManExec" and its three
// carriers live all along, both made again when freed; no block is left.
TEST_F(Stg31ModuleTest, ThreeThousandFramesKeepTheLoopCarriersAndLeaveNoBlock) {
    for (bool two : {false, true}) {
        SCOPED_TRACE(two);
        Begin(two);
        if (HasFatalFailure()) return;
        InitStageMode();
        StartStageMode();
        SequenceState = 16;
        stagetest::StageFrames(120);
        Task* man = ObjSetMan();
        for (int i = 0; i < 600 && man == nullptr; ++i) {
            stagetest::StageFrames(1);
            man = ObjSetMan();
        }
        ASSERT_NE(man, nullptr) << CountTasks(2, "ObjSetManExec");
        EXPECT_EQ(Children(man), 3);
        // Each carrier with its own loop.
        const Task* c = man->child;
        for (int i = 0; i < 3; ++i, c = c->next) EXPECT_EQ(stg31::LoopCarrierPath(c), stg31::Stage31LoopPath(i)) << i;
        std::vector<Task*> carriers;
        for (const Task* k = man->child; carriers.size() < 3; k = k->next) carriers.push_back(const_cast<Task*>(k));
        for (Task* k : carriers) FreeTask(k);
        stagetest::StageFrames(2);
        EXPECT_EQ(Children(ObjSetMan()), 3);
        FreeTask(ObjSetMan());
        stagetest::StageFrames(2);
        ASSERT_NE(ObjSetMan(), nullptr);
        EXPECT_EQ(Children(ObjSetMan()), 3);
        stagetest::StageFrames(3000);
        EXPECT_EQ(Children(ObjSetMan()), 3);
        EXPECT_NE(PlayerObjectWorks[0], nullptr);
        if (two) EXPECT_NE(PlayerObjectWorks[1], nullptr);
        End();
        EXPECT_EQ(GameBlocksHeld(), 0u);
    }
}

// ---- The background's draws by pixels ----

int Stg31Channel(uint32_t argb, int shift) { return int((argb >> shift) & 0xFF); }
bool Stg31Shows(uint32_t p, uint32_t argb) {
    return std::abs(Stg31Channel(p, 16) - Stg31Channel(argb, 16)) <= 6 &&
           std::abs(Stg31Channel(p, 8) - Stg31Channel(argb, 8)) <= 6 &&
           std::abs(Stg31Channel(p, 0) - Stg31Channel(argb, 0)) <= 6;
}

class Stg31BackgroundTest : public Stg31ModuleTest {
protected:
    void SetUp() override {
        Stg31ModuleTest::SetUp();
        if (HasFatalFailure()) return;
        Begin();
        if (HasFatalFailure()) return;
        InitStageMode();
        savedCamera_ = CameraStates[0];
        savedFrame_ = StageFrameCounter;
        camera_.eye = kEye;
        CameraStates[0] = &camera_;
        vxFogSettings.lock = 1;
        ani_ = static_cast<LandTable*>(QTX_GetDataDllSymbol("objLandTable0031_ani"));
    }
    void TearDown() override {
        CameraStates[0] = savedCamera_;
        StageFrameCounter = savedFrame_;
        End();
        Stg31ModuleTest::TearDown();
    }
    // The pixel at the world point p in the background drawn at frame f.
    uint32_t Shoot(uint32_t f, const VxVector& p) {
        StageFrameCounter = f;
        const std::vector<uint8_t> picture = ShootFromTestCamera(kEye, kLook);
        int px = 0, py = 0;
        ProjectWorldPoint(kEye, kLook, p, &px, &py);
        EXPECT_TRUE(px >= 0 && px < 640 && py >= 0 && py < 480) << px << ", " << py;
        if (px < 0 || px >= 640 || py < 0 || py >= 480) return 0xDEADBEEFu;
        return Pixel(picture, px, py);
    }
    static constexpr VxVector kEye = {150.0f, 1500.0f, 400.0f};
    static constexpr VxVector kLook = {0.0f, 0.0f, -1.0f};
    CameraState camera_{};
    CameraState* savedCamera_ = nullptr;
    uint32_t savedFrame_ = 0;
    LandTable* ani_ = nullptr;
};

// The scrolling backdrop object stands at the camera's x and z; its
// vertices' texture coordinates (0, 0) shifted by dv sample the texture at v
// = dv / 255: its top half shows at dv 64 ((-5 f) mod 512 at f = 192), its
// bottom half at 192 (f = 64); scrolling toward positive v would swap them.
TEST_F(Stg31BackgroundTest, TheBackdropScrollsTowardNegativeV) {
    const float* b = fixture::kStage31BackdropPad;
    const VxVector pad = {kEye.x + b[0], b[1], kEye.z + b[2]};
    EXPECT_EQ(stg31::Stage31BackdropScrollV(192), 64);
    EXPECT_EQ(stg31::Stage31BackdropScrollV(64), 192);
    EXPECT_TRUE(Stg31Shows(Shoot(192, pad), fixture::kStage31ToneTop)) << std::hex << Shoot(192, pad);
    EXPECT_TRUE(Stg31Shows(Shoot(64, pad), fixture::kStage31ToneBottom)) << std::hex << Shoot(64, pad);
    EXPECT_TRUE(Stg31Shows(Shoot(192 + 512, pad), fixture::kStage31ToneTop));
}

// The "_uv" land: dv 64 at f = 96 ((-10 f) mod 512), the top half; 192 at
// f = 32, the bottom half.
TEST_F(Stg31BackgroundTest, TheUvLandScrollsTowardNegativeV) {
    const float* u = fixture::kStage31UvPad;
    const VxVector pad = {u[0], u[1], u[2]};
    EXPECT_EQ(stg31::Stage31LandScrollV(96), 64);
    EXPECT_EQ(stg31::Stage31LandScrollV(32), 192);
    EXPECT_TRUE(Stg31Shows(Shoot(96, pad), fixture::kStage31ToneTop)) << std::hex << Shoot(96, pad);
    EXPECT_TRUE(Stg31Shows(Shoot(32, pad), fixture::kStage31ToneBottom)) << std::hex << Shoot(32, pad);
}

// The "_ani" table shows picture (f / 10) mod 5, and keeps its own list.
TEST_F(Stg31BackgroundTest, TheAniTableFlipsItsFivePicturesAndKeepsItsList) {
    ASSERT_NE(ani_, nullptr);
    VxTexlist* own = ani_->texlist.get();
    ASSERT_NE(own, nullptr);
    const float* a = fixture::kStage31AniPad;
    const VxVector pad = {a[0], a[1], a[2]};
    struct Case {
        uint32_t f;
        int picture;
    } const cases[] = {{0, 0}, {9, 0}, {10, 1}, {25, 2}, {39, 3}, {40, 4}, {49, 4}, {50, 0}, {1234, 3}};
    for (const Case& c : cases) {
        EXPECT_TRUE(Stg31Shows(Shoot(c.f, pad), fixture::kStage31AniColours[c.picture]))
            << c.f << " " << std::hex << Shoot(c.f, pad);
        EXPECT_EQ(ani_->texlist.get(), own) << c.f;
    }
}

}  // namespace
