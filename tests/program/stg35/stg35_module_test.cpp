// Stage 35's module on the later stages' frame: its init and free steps in
// their order and what the free leaves as it found it (hooks, motion slots,
// the fog hold, the land, the game's blocks); the twenty areas from player
// 0's position; the machine hum's volume offset and its hold while paused;
// the two messages; the seven wall frames; and the pool of light under
// player 0 (its placement rules and its level).
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <string>
#include <vector>

#include "port/render/frame_end.h"
#include "port/vx_angle.h"
#include "port/vx_math.h"
#include "port/vx_motion.h"
#include "port/vx_texlist.h"
#include "port/vx_view.h"
#include "src/kernel/game_flow.h"
#include "src/kernel/memory.h"
#include "src/kernel/mode.h"
#include "src/kernel/particlecore.h"
#include "src/kernel/stage_session.h"
#include "src/kernel/task.h"
#include "src/kernel/world_freeze.h"
#include "src/land/c_colli.h"
#include "src/land/land.h"
#include "src/object/ef_ground.h"
#include "src/object/objects.h"
#include "src/object/stage_messages.h"
#include "src/player/player.h"
#include "src/player/playersub.h"
#include "src/sound/sound.h"
#include "src/stagecommon/section_backdrop.h"
#include "src/stagecommon/stage_skeleton.h"
#include "src/stg35/stg35.h"
#include "tests/support/debug_lines.h"
#include "tests/support/level_tasks.h"
#include "tests/support/low_object.h"
#include "tests/support/stage_module_test.h"
#include "tools/fixture/sample_garden.h"
#include "tools/fixture/sample_stage35.h"

namespace {

using stagetest::CountTasks;
using stagetest::Said;

VxTexTableEntry g_stg35TextureTable[kVxTextureTableSize];
VxTexInfo g_stg35TexturePool[kVxTextureTableSize];

void Stg35OtherHook() {}

class Stg35ModuleTest : public stagetest::StageModuleTest {
protected:
    void SetUp() override {
        StageModuleTest::SetUp();
        vxInitTextureTable(g_stg35TextureTable);
        vxInitTextureInfoPool(g_stg35TexturePool);
        CurrentStage = 35;
        TwoPlayerMode = 0;
        DemoMode = 0;
        MiniEventPending = 0;
        SoundPauseFlag = 0;
        savedBackAverage_ = BackColorAverageEnabled;
        StageStepLog().clear();
        for (CommonObjectHook& hook : CommonObjectHooks) hook = nullptr;
        ResetCharacterTables();
    }
    void TearDown() override {
        PlayerObjectWorks[0] = nullptr;
        for (CommonObjectHook& hook : CommonObjectHooks) hook = nullptr;
        ResetCharacterTables();
        vxUnlockFog();
        SoundPauseFlag = 0;
        BackColorAverageEnabled = savedBackAverage_;
        StageModuleTest::TearDown();
    }
    std::string Data() const { return tree_.Root() + "/resource/gd_PC"; }
    void WriteStage(const fixture::Stage35Leave& leave = {}) {
        WriteCommonMessages();
        fixture::PeDataModuleBuilder b;
        ASSERT_TRUE(fixture::WriteSampleStage35(b, Data(), nullptr, leave));
        tree_.Write("resource/gd_PC/DLL/Win32/Data_DLL.dll", b.Build());
        ASSERT_EQ(LoadDataModule(), 1);
    }
    void Free() {
        FreeStage35();
        FreeAllTasks();
        SweepDeferredFree(1);
    }
    // Player 0 stands at a point (his first collision shape's centre there).
    void PlaceTestPlayer(const VxVector& at) {
        player_.pos = at;
        PlayerObjectWorks[0] = &player_;
    }
    ObjectWork player_{};
    int32_t savedBackAverage_ = 0;
};

std::vector<std::string> Log(const char* kind, std::initializer_list<int> steps) {
    std::vector<std::string> out;
    for (int n : steps) out.push_back(std::string(kind) + " " + std::to_string(n));
    return out;
}

// "stg35" selects the module; its init runs the frame's steps in the stage's
// order (the music's fade-in and the stage's music right after the lights,
// no stage motions) and its free the first eight (no players' poses, no
// motions). While the stage stands: the clip and background tasks, the land,
// the black clear colour, hook slots 0, 2, 7, 9 and 10, the broken-down
// smoke, the fog off but not held, the clip range (-3, -50000). The free
// leaves every hook slot, the motion slots 182-187 and 117-122, the fog hold
// and the land manager as they were before and no game block held; a slot
// other code filled keeps its function throughout.
TEST_F(Stg35ModuleTest, InitAndFreeRunTheirStepsAndLeaveWhatTheyFoundAsBefore) {
    WriteStage();
    const auto other = reinterpret_cast<CommonObjectHook>(&Stg35OtherHook);
    lowtest::LowObject<VxMotion> theirs;
    struct Case {
        uint8_t fogHeld;
        bool slot7Taken, motion183Taken;
    } const cases[] = {{0, false, false}, {1, true, true}};
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.fogHeld) + std::to_string(c.slot7Taken) + std::to_string(c.motion183Taken));
        for (CommonObjectHook& hook : CommonObjectHooks) hook = nullptr;
        ResetCharacterTables();
        if (c.slot7Taken) CommonObjectHooks[kHookWaterRipple] = other;
        if (c.motion183Taken) CharacterMotionTable[183] = {183, 5, &*theirs};
        vxFogSettings.lock = c.fogHeld;
        vxFogSettings.enable = 1;
        BackColorAverageEnabled = 1;
        BackColor = 0x00123456u;
        StageStepLog().clear();
        FreeAllTasks();
        SweepDeferredFree(1);
        const size_t held = GameBlocksHeld();
        ASSERT_NO_FATAL_FAILURE(stagetest::SelectModeRowAndInit("stg35", Stg35Mode, "STG35   "));
        EXPECT_EQ(StageStepLog(), Log("init", {1, 2, 3, 4, 5, 6, 7, 17, 8, 9, 10, 12, 13, 14, 15, 16, 18, 19}));
        EXPECT_EQ(Said("stg35 init: 17 Music fade-in\n"), 2 - int(&c == &cases[0]));
        EXPECT_NE(LandManagerTask, nullptr);
        EXPECT_EQ(CountTasks(0, "BgClip"), 1);
        EXPECT_EQ(CountTasks(1, "BgExec"), 1);
        EXPECT_NE(ObjLightManagerTask, nullptr);
        EXPECT_NE(GroundEffectTasks[kGroundBrokenDownSmoke][0], nullptr);
        EXPECT_EQ(BackColor & 0xFFFFFFu, 0u);
        EXPECT_EQ(LandReady, 1);
        EXPECT_EQ(vxFogSettings.enable, 0);
        EXPECT_EQ(vxFogSettings.lock, c.fogHeld);
        EXPECT_FLOAT_EQ(vxClipNear, 3.0f);
        EXPECT_FLOAT_EQ(vxClipFar, 50000.0f);
        for (int slot : {kHookRingLoss, kHookItemPanel, kHookWaterSurface, 10})
            EXPECT_NE(CommonObjectHooks[slot], nullptr) << slot;
        EXPECT_EQ(CommonObjectHooks[kHookWaterRipple] == other, c.slot7Taken);
        EXPECT_NE(CommonObjectHooks[kHookWaterRipple], nullptr);
        EXPECT_EQ(CommonObjectHooks[kHookSparkle], nullptr);

        StageStepLog().clear();
        CurrentMode->free();
        EXPECT_EQ(StageStepLog(), Log("free", {1, 2, 3, 4, 5, 6, 7, 8}));
        EXPECT_EQ(LandManagerTask, nullptr);
        EXPECT_EQ(ObjLightManagerTask, nullptr);
        EXPECT_EQ(LandReady, 0);
        EXPECT_EQ(vxFogSettings.lock, c.fogHeld);
        for (int slot = 0; slot < kCommonObjectHookCount; ++slot)
            EXPECT_EQ(CommonObjectHooks[slot], slot == kHookWaterRipple && c.slot7Taken ? other : nullptr) << slot;
        for (int id = 182; id <= 187; ++id)
            EXPECT_EQ(CharacterMotionTable[id].motion, id == 183 && c.motion183Taken ? &*theirs : nullptr) << id;
        for (int id = 117; id <= 122; ++id) EXPECT_EQ(CharacterMotionTable[id].motion, nullptr) << id;
        CurrentMode = nullptr;
        FreeAllTasks();
        SweepDeferredFree(1);
        EXPECT_EQ(GameBlocksHeld(), held) << "no block left";
    }
    vxFogSettings.lock = 0;
}

// The areas, first rule first; at z -600 exactly the second rule decides by x
// and y (never 0x2).
TEST_F(Stg35ModuleTest, TheAreaOfAPositionIsTheFirstRuleThatMatches) {
    struct Case {
        float x, y, z;
        uint32_t area;
    } const cases[] = {
        {0, 0, -599.9f, 0x2},    {-500, 500, 100, 0x2},   {0, 0, -600, 0x4},       {-200, 130, -600, 0x10},
        {-200, 120, -600, 0x10}, {-200, 100, -600, 0x8},  {-400, 0, -600, 0x20},   {-150, 0, -700, 0x8},
        {-350, 200, -700, 0x20}, {0, 121, -800, 0x40},    {0, 120, -1000, 0x80},   {-231, 0, -1100, 0x100},
        {-231, 0, -1300, 0x200}, {-230, 0, -1300, 0x400}, {19, 0, -1839, 0x400},   {20, 0, -1839, 0x800},
        {400, 0, -1500, 0x1000}, {670, 0, -1500, 0x2000}, {671, 0, -1840, 0x4000}, {670, 0, -2000, 0x8000},
        {0, 41, -2260, 0x10000}, {0, 40, -2260, 0x20000}, {0, 0, -2649, 0x20000},  {0, 0, -2650, 0x40000},
        {0, 0, -3044, 0x40000},  {0, 0, -3045, 0x80000},  {0, 0, -9000, 0x80000},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.x) + ", " + std::to_string(c.y) + ", " + std::to_string(c.z));
        EXPECT_EQ(Stage35AreaAt(c.x, c.y, c.z), c.area);
        // The clip task writes it from player 0, remembering the mask before.
        LandVisibilityMask[0] = 0x1234u;
        PlaceTestPlayer({c.x, c.y, c.z});
        Stage35BgClip(nullptr);
        EXPECT_EQ(LandVisibilityMask[0], c.area);
        EXPECT_EQ(Stage35PreviousArea, 0x1234u);
    }
    // Without player 0 the mask stays.
    PlayerObjectWorks[0] = nullptr;
    LandVisibilityMask[0] = 0x40u;
    Stage35BgClip(nullptr);
    EXPECT_EQ(LandVisibilityMask[0], 0x40u);
}

// The hum: effect 21 owned by the mode task, its volume offset int(sin(frame
// x 136.5333) x 20 + 10) (65,536 a turn), within -10 to 30: 10 at frame 0,
// 29 a quarter period (120 frames) on, -9 at 360; while paused nothing is
// played and the offset holds.
TEST_F(Stg35ModuleTest, TheHumFollowsItsSineAndHoldsWhilePaused) {
    WriteStage();
    InitStage35();
    Task* mode = CreateTaskWithWorks(kTaskWorkObject, 2, &EmptyFunction, "ModeTask");
    ASSERT_NE(mode, nullptr);
    StageModeTask = mode;
    const uint32_t owner = SoundOwnerKey(mode);
    auto hum = [&]() -> const SoundChannel* {
        for (const SoundChannel& c : SoundChannels)
            if ((c.state & kChannelUsed) != 0 && c.owner == owner && c.effect == kStg35HumEffect) return &c;
        return nullptr;
    };
    const uint32_t saved = StageFrameCounter;
    for (uint32_t frame : {0u, 37u, 120u, 240u, 360u, 479u, 480u, 600u, 1000u}) {
        SCOPED_TRACE(frame);
        StageFrameCounter = frame;
        const double angle = std::fmod(double(frame) * 136.5333, 65536.0);
        const int expected = int(std::sin(angle * 2.0 * 3.14159265358979 / 65536.0) * 20.0 + 10.0);
        EXPECT_NEAR(Stage35HumOffset(frame), expected, 1);
        Stage35Exec();
        const SoundChannel* c = hum();
        ASSERT_NE(c, nullptr);
        EXPECT_EQ(c->volumeOffset, Stage35HumOffset(frame));
    }
    // A quarter period on the angle is 16,383.996, a hair short of the
    // peak: the offset truncates to 29 (and to -9 at three quarters).
    EXPECT_EQ(Stage35HumOffset(0), 10);
    EXPECT_EQ(Stage35HumOffset(120), 29);
    EXPECT_EQ(Stage35HumOffset(360), -9);
    EXPECT_EQ(Stage35HumOffset(240), 10);
    // Paused: the offset of the last frame stays.
    StageFrameCounter = 120;
    Stage35Exec();
    SoundPauseFlag = 1;
    ResetSoundCallRecord();
    for (uint32_t frame = 121; frame < 200; ++frame) {
        StageFrameCounter = frame;
        Stage35Exec();
    }
    EXPECT_TRUE(SoundCallSequence().empty());
    ASSERT_NE(hum(), nullptr);
    EXPECT_EQ(hum()->volumeOffset, 29);
    SoundPauseFlag = 0;
    StageFrameCounter = saved;
    StageModeTask = nullptr;
    Free();
}

// The exec-setup: seven wall frames of the four boxes at their places and
// facings; the opening message only when play starts in the first area. The
// background task then shows message 22 once, on the way from area 0x40000
// into 0x80000 (not from another area, not a second time).
TEST_F(Stg35ModuleTest, WallFramesAndTheTwoMessages) {
    WriteStage();
    for (uint32_t startArea : {0x2u, 0x4u}) {
        SCOPED_TRACE(startArea);
        InitStage35();
        LandVisibilityMask[0] = startArea;
        Stage35ExecSetup();
        const std::vector<Task*> walls = stagetest::Tasks(2, "BgColi");
        ASSERT_EQ(walls.size(), size_t(kStg35WallFrames));
        for (size_t i = 0; i < walls.size(); ++i) {
            const ObjectWork* o = walls[i]->objectWork;
            ASSERT_NE(o, nullptr);
            ASSERT_NE(o->collision, nullptr);
            EXPECT_EQ(o->collision->shapeCount, 4);
            bool placed = false;
            for (const Stg35WallPlacement& p : kStg35WallPlacements)
                placed =
                    placed || (o->pos.x == p.at.x && o->pos.y == p.at.y && o->pos.z == p.at.z && o->ang.y == p.angleY);
            EXPECT_TRUE(placed) << i;
        }
        EXPECT_EQ(CountTasks(2, "MsgerDmyTaskExec"), startArea == 0x2 ? 1 : 0);
        Free();
    }

    InitStage35();
    Task* bg = StageFrameNow.backgroundTask;
    ASSERT_NE(bg, nullptr);
    LandVisibilityMask[0] = 0x4u;
    Stage35ExecSetup();
    ASSERT_EQ(CountTasks(2, "MsgerDmyTaskExec"), 0);
    // From 0x20000 straight into 0x80000: none; 0x40000 into 0x80000: one;
    // back and forth again: still one.
    const float path[][3] = {{0, 0, -2600}, {0, 0, -3100}, {0, 0, -2800}, {0, 0, -3100}, {0, 0, -2800}, {0, 0, -3100}};
    const int messages[] = {0, 0, 0, 1, 1, 1};
    for (int i = 0; i < 6; ++i) {
        SCOPED_TRACE(i);
        PlaceTestPlayer({path[i][0], path[i][1], path[i][2]});
        Stage35BgClip(nullptr);
        Stage35BgExec(bg);
        EXPECT_EQ(CountTasks(2, "MsgerDmyTaskExec"), messages[i]);
    }
    EXPECT_EQ(Stage35MessageShown[1], 1);
    Free();
}

// The glow's placement from its four probes: a flat floor places it (kind 2,
// no tilt, the floor's height); a slope along x tilts it about z by
// atan2(hx, 30), one along z about x by atan2(-hz, 30); opposite probes 32
// apart in height, a floor of attribute 0x800 under any probe, or two probes
// without a floor keep the record as it was; a probe over a gap beside a
// near wall takes the mean of its neighbours' floors.
TEST_F(Stg35ModuleTest, TheFloorGlowIsPlacedByItsProbesOrKeptAsItWas) {
    auto floor = [](float h, uint32_t attribute = 0) { return FloorGlowProbe{true, h, attribute, false, 0}; };
    const FloorGlowProbe gap = {false, 0, 0, false, 0};
    const VxVector c = {100.0f, 50.0f, -200.0f};
    const int32_t slope = int32_t(std::atan2(10.0f, 30.0f) * kRadiansToAngle2PlacesF);
    struct Case {
        const char* what;
        FloorGlowProbe probes[4];
        bool placed;
        float height;
        int32_t angleX, angleZ;
    } const cases[] = {
        {"flat", {floor(40), floor(40), floor(40), floor(40)}, true, 40, 0, 0},
        {"slope along x", {floor(45), floor(35), floor(40), floor(40)}, true, 40, 0, slope},
        {"slope along z", {floor(40), floor(40), floor(45), floor(35)}, true, 40, -slope, 0},
        {"31.5 apart",
         {floor(71.5f), floor(40), floor(40), floor(40)},
         true,
         55.75f,
         0,
         int32_t(std::atan2(31.5f, 30.0f) * kRadiansToAngle2PlacesF)},
        {"32 apart", {floor(72), floor(40), floor(40), floor(40)}, false, 0, 0, 0},
        {"attribute 0x800", {floor(40), floor(40), floor(40, 0x800), floor(40)}, false, 0, 0, 0},
        {"two gaps", {floor(40), gap, floor(40), gap}, false, 0, 0, 0},
        {"gap without a wall", {gap, floor(40), floor(40), floor(40)}, false, 0, 0, 0},
        {"gap beside a near wall",
         {{false, 0, 0, true, c.x + 29.0f}, floor(40), floor(44), floor(36)},
         true,
         40,
         int32_t(std::atan2(-8.0f, 30.0f) * kRadiansToAngle2PlacesF),
         0},
        {"gap beside a far wall", {{false, 0, 0, true, c.x + 30.0f}, floor(40), floor(44), floor(36)}, false, 0, 0, 0},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.what);
        FloorGlowRecord record{};
        record.centre = {1, 2, 3};
        record.floorHeight = -7.0f;
        FloorGlowProbe probes[4] = {k.probes[0], k.probes[1], k.probes[2], k.probes[3]};
        EXPECT_EQ(PlaceFloorGlow(&record, c, probes), k.placed);
        if (k.placed) {
            EXPECT_EQ(record.kind, 2);
            EXPECT_FLOAT_EQ(record.centre.x, c.x);
            EXPECT_FLOAT_EQ(record.centre.z, c.z);
            EXPECT_FLOAT_EQ(record.floorHeight, k.height);
            EXPECT_EQ(record.angleX, k.angleX);
            EXPECT_EQ(record.angleZ, k.angleZ);
        } else {
            EXPECT_EQ(record.kind, 0);
            EXPECT_FLOAT_EQ(record.centre.x, 1.0f);
            EXPECT_FLOAT_EQ(record.floorHeight, -7.0f);
        }
    }
}

// The background task's glow is placed under player 0 (centre and kind; the
// floor rules are the probe table's above); its level moves a fifth of the way towards the flicker's
// target, which stays within 0.8 to 1.0 (period 102.4 frames); outside the
// dark areas nothing is updated. The free releases the record.
TEST_F(Stg35ModuleTest, TheGlowLevelMovesAFifthTowardsItsFlicker) {
    WriteStage();
    InitStage35();
    Task* bg = StageFrameNow.backgroundTask;
    ASSERT_NE(bg, nullptr);
    ASSERT_NE(bg->objectWork, nullptr);
    EXPECT_EQ(FloorGlowOf(bg), nullptr);
    PlaceTestPlayer({20.0f, 10.0f, -100.0f});
    LandVisibilityMask[0] = 0x4u;  // not a dark area: nothing yet
    Stage35BgExec(bg);
    EXPECT_EQ(FloorGlowOf(bg), nullptr);
    LandVisibilityMask[0] = 0x2u;
    const uint32_t saved = StageFrameCounter;
    float level = 0.0f;
    for (uint32_t frame = 0; frame < 110; ++frame) {
        StageFrameCounter = frame;
        Stage35BgExec(bg);
        const float target = (std::sin(float(frame) * 640.0f * 2.0f * 3.14159265f / 65536.0f) + 1.0f) * 0.1f + 0.8f;
        level += (target - level) / 5.0f;
        ASSERT_NEAR(bg->objectWork->scale.y, target, 1e-3f) << frame;
        ASSERT_NEAR(bg->objectWork->scale.x, level, 1e-3f) << frame;
        ASSERT_GE(bg->objectWork->scale.y, 0.8f - 1e-6f);
        ASSERT_LE(bg->objectWork->scale.y, 1.0f + 1e-6f);
    }
    const FloorGlowRecord* record = FloorGlowOf(bg);
    ASSERT_NE(record, nullptr);
    EXPECT_EQ(record->kind, 2);
    EXPECT_FLOAT_EQ(record->centre.x, 20.0f);
    EXPECT_FLOAT_EQ(record->centre.z, -100.0f);
    StageFrameCounter = saved;
    Free();
}

}  // namespace
