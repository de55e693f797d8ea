// Stage 10's module over the sample tree: the init's twenty-one steps and the
// free's eleven in their order with stage 10's values (the sorted queue of
// 256, the light-centre mode, the 93 rows, the eight paths, player 0's
// footsteps, the hooks 0, 2 and 9 filled only where empty, the splash
// textures, fog A and fog B read with the fog left off, "mh0010", the bank);
// the mode's exec keeping the fog manager; the first track set again during
// the first ten frames; the free clearing only the hooks still its own and
// undoing the motions of "header_stg10"; the background's sky flags and
// ripple cap following the stage's missile (and only the first missile);
// the sky by pixels (none above 1300 while fog A still applies, none with the
// sky hidden, fog B then current) and the sea (at the frozen point, none with
// the sky hidden); 600 frames of the stage; the refusal without the land or
// its texture list.
#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "port/qtx_datadll.h"
#include "port/vx_math.h"
#include "port/vx_motion.h"
#include "port/vx_view.h"
#include "src/camera/camera.h"
#include "src/kernel/game_flow.h"
#include "src/kernel/mode.h"
#include "src/kernel/task.h"
#include "src/kernel/texture.h"
#include "src/kernel/vx_sortqueue.h"
#include "src/kernel/world_freeze.h"
#include "src/land/land.h"
#include "src/object/ef_fog.h"
#include "src/object/ef_water.h"
#include "src/object/o_asioto.h"
#include "src/object/objects.h"
#include "src/object/set.h"
#include "src/object/stage_messages.h"
#include "src/player/playersub.h"
#include "src/sound/adx.h"
#include "src/sound/sound.h"
#include "src/stagecommon/dock_signals.h"
#include "src/stagecommon/object_list.h"
#include "src/stagecommon/shuttles.h"
#include "src/stagecommon/stage_skeleton.h"
#include "src/stagecommon/water_surface.h"
#include "src/stg10/dock_fixtures.h"
#include "src/stg10/dock_state.h"
#include "src/stg10/gulls.h"
#include "src/stg10/missile.h"
#include "src/stg10/stg10.h"
#include "src/stg10/stg10_data.h"
#include "tests/support/debug_lines.h"
#include "tests/support/first_stage_module_scene.h"
#include "tests/support/level_tasks.h"
#include "tests/support/stage_frame.h"
#include "tests/support/object_list_rows.h"
#include "tools/fixture/sample_stage10.h"

namespace {

using stagetest::CountTasks;

const char* const kStg10ModuleInitSteps[21] = {
    "Early tasks",  "Land",   "Light centre",  "Visibility map", "Texture lists", "Objects",     "Cameras",
    "Particles",    "Lights", "Music",         "Paths",          "Background",    "Death zones", "Stage motions",
    "Object hooks", "Fog",    "Object lights", "Messages",       "Stage hooks",   "Sound bank",  "Extras",
};
const char* const kStg10ModuleFreeSteps[11] = {
    "Hint boxes",    "Messages",  "Object lights", "Fog",  "Object hooks", "Particles",
    "Texture lists", "Placement", "Set data",      "Land", "Own clean-up",
};

void Stg10ModuleOtherHook() {}

// The colours the frame reads back (0x00RRGGBB).
uint32_t Stg10ModuleRgb(uint32_t argb) { return argb & 0x00FFFFFFu; }

class Stg10ModuleTest : public stagetest::FirstStageModuleScene {
protected:
    void TearDown() override {
        HideObjectsMode = 0;
        FirstStageModuleScene::TearDown();
    }
    bool StartStage() { return StartStageAsSession(10, &Stg10Mode); }
    void RewriteDataModule(const fixture::Stage10Leave& leave) {
        RewriteDataModuleWith(fixture::WriteSampleStage10, leave);
    }
    static Task* Background() { return StageFrameNow.backgroundTask; }
    // The eye the background's displays take (camera 0's view).
    static void SetEye(float x, float y, float z) {
        CameraCurrent = 0;
        VxView& view = CameraBlocks[0].view;
        view.px = x;
        view.py = y;
        view.pz = z;
    }
};

// A stand-in missile: a task with an ObjectWork whose action byte is the
// state and whose counter is the state's counter; its destructor clears the
// stage's missile pointer as the missile's does.
void Stg10ModuleMissileGone(Task* task) {
    if (DockMissile == task) DockMissile = nullptr;
}
Task* Stg10ModuleMissile(uint8_t state, uint16_t counter) {
    Task* task = CreateTaskWithWorks(kTaskWorkObject, 2, &EmptyFunction, "stand-in missile");
    if (task == nullptr) return nullptr;
    task->objectWork->action = state;
    task->objectWork->spare = counter;
    task->destructor = &Stg10ModuleMissileGone;
    return task;
}

// ---- The steps

TEST_F(Stg10ModuleTest, InitAndFreeRunTheirStepsInOrderWithTheStagesValues) {
    WriteMessageSystemTables();
    ASSERT_TRUE(StartStage());
    stagetest::ExpectStepLinesInOrder("stg10", "init", kStg10ModuleInitSteps, 1, 21);
    // Land: the sorted queue of 256 over the two drawn decks, the lights
    // round the point above each entry's centre; no visibility map.
    EXPECT_EQ(SortQueueCapacity, 256);
    EXPECT_EQ(SortedLandHeader.entryCount, 2);
    EXPECT_EQ(LandLightCentreMode, 1);
    EXPECT_FALSE(LandVisibilityMapLoaded());
    // The 93 rows, the eight paths.
    ASSERT_NE(SetObjectList, nullptr);
    EXPECT_EQ(SetObjectList->count, 93u);
    EXPECT_EQ(Stg10PathCount, 8);
    // The first track faded in and asked for once.
    EXPECT_EQ(SoundCallCount("FadeInBgm"), 1);
    EXPECT_EQ(CurrentBgmName(), fixture::kStage10FirstTrack);
    // The background task with its exec and displays, player 0's footsteps
    // its child.
    ASSERT_EQ(CountTasks(1, "BgExec"), 1);
    Task* bg = Background();
    ASSERT_NE(bg, nullptr);
    EXPECT_EQ(bg->exec, &BgDockExec);
    EXPECT_EQ(bg->display, &DrawDockSky);
    EXPECT_EQ(bg->sortedDisplay, &DrawDockSea);
    ASSERT_NE(bg->child, nullptr);
    EXPECT_EQ(bg->child->exec, &ObjectAsiotoExec);
    ASSERT_NE(bg->child->objectWork, nullptr);
    EXPECT_EQ(bg->child->objectWork->nextAction, 0);
    EXPECT_EQ(bg->child->spare[0], 4u);
    EXPECT_EQ(bg->child->spare[1], 3u);
    // Hooks 0, 2 and 9, the splash pack.
    EXPECT_EQ(CommonObjectHooks[kHookRingLoss], CommonObjectHookDefaults[kHookRingLoss]);
    EXPECT_EQ(CommonObjectHooks[kHookItemPanel], CommonObjectHookDefaults[kHookItemPanel]);
    EXPECT_EQ(CommonObjectHooks[kHookWaterSurface], reinterpret_cast<CommonObjectHook>(&StartWaterSurfaceEffect));
    const VxTexTableEntry* splash = SplashTexlist.textures[0].entry.get();
    ASSERT_NE(splash, nullptr);
    EXPECT_NE(splash->info, nullptr);
    // Fog A and fog B read into their records, the fog byte 0, no manager yet.
    EXPECT_EQ(StageFrameNow.fog.colour & 0x00FFFFFFu, fixture::kStage10FogAColour);
    EXPECT_EQ(StageFrameNow.fogB.colour & 0x00FFFFFFu, fixture::kStage10FogBColour);
    EXPECT_FLOAT_EQ(StageFrameNow.fog.farDistance, fixture::kStage10FogAFar);
    EXPECT_FLOAT_EQ(StageFrameNow.fogB.farDistance, fixture::kStage10FogBFar);
    EXPECT_EQ(vxFogSettings.enable, 0);
    // "mh0010", the bank, the stage motion of "header_stg10".
    EXPECT_NE(StageMessageTable, nullptr);
    EXPECT_EQ(SoundCallCount("LoadStageSoundBank"), 1);
    const VxMotion* motion = CharacterMotionAt(fixture::kStage10MotionId);
    EXPECT_NE(motion, nullptr);
    // The shuttles take the stage's look-ups; the sea is the stage data's.
    EXPECT_EQ(ShuttleStageLooks, Stg10ShuttleLooks());
    ASSERT_NE(DockWaterModel, nullptr);
    EXPECT_EQ(DockWaterModel, Stg10ChunkNode(Stg10Data::Sea)->chunkModel());
    EXPECT_NE(DockSky, nullptr);

    // The exec keeps the fog manager: made when missing, kept when there.
    if (FogTask != nullptr) FreeTask(FogTask);
    ASSERT_EQ(FogTask, nullptr);
    Stg10Exec();
    Task* manager = FogTask;
    ASSERT_NE(manager, nullptr);
    Stg10Exec();
    EXPECT_EQ(FogTask, manager);

    StageStepLog().clear();
    stagetest::DebugLines.clear();
    Stg10Free();
    stagetest::ExpectStepLinesInOrder("stg10", "free", kStg10ModuleFreeSteps, 1, 11);
    EXPECT_EQ(StageMessageTable, nullptr);
    for (int slot = 0; slot < kCommonObjectHookCount; ++slot) EXPECT_EQ(CommonObjectHooks[slot], nullptr) << slot;
    EXPECT_EQ(splash->info, nullptr);
    EXPECT_EQ(vxFogSettings.enable, 0);
    // The motions of "header_stg10" undone; the stage's shared slots empty;
    // the missile freed with the stage would start no music.
    EXPECT_EQ(CharacterMotionAt(fixture::kStage10MotionId), nullptr);
    EXPECT_EQ(DockWaterModel, nullptr);
    EXPECT_EQ(ShuttleStageLooks, nullptr);
    EXPECT_TRUE(DockStageFreeing);
    StageStepLog().clear();
    EndStage();
    EXPECT_TRUE(StageStepLog().empty());
}

// A routine another module put in slot 9 stays through the init and the
// free.
TEST_F(Stg10ModuleTest, TheInitFillsOnlyEmptySlotsAndTheFreeLeavesWhatItDidNotPut) {
    const auto other = reinterpret_cast<CommonObjectHook>(&Stg10ModuleOtherHook);
    CommonObjectHooks[kHookWaterSurface] = other;
    ASSERT_TRUE(StartStage());
    EXPECT_EQ(CommonObjectHooks[kHookWaterSurface], other);
    EndStage();
    for (int hook = 0; hook < kCommonObjectHookCount; ++hook)
        EXPECT_EQ(CommonObjectHooks[hook], hook == kHookWaterSurface ? other : nullptr) << hook;
}

// Each init starts the dock's shared state afresh.
TEST_F(Stg10ModuleTest, EachInitClearsTheDocksSharedState) {
    Task* stale = Stg10ModuleMissile(kMissileLaunchRider, 300);
    ASSERT_NE(stale, nullptr);
    DockMissile = stale;
    DockFrozenSkyPoint = {1.0f, 2.0f, 3.0f};
    DockMissileCameraYaw = 1234;
    DockStageFreeing = true;
    DockWaterRipples.count = 3;
    DockWaterRippleCap = 2000.0f;
    ASSERT_TRUE(StartStage());
    EXPECT_EQ(DockMissile, nullptr);
    EXPECT_FLOAT_EQ(DockFrozenSkyPoint.x, 0.0f);
    EXPECT_EQ(DockMissileCameraYaw, 0);
    EXPECT_FALSE(DockStageFreeing);
    EXPECT_EQ(DockWaterRipples.count, 0);
    EXPECT_EQ(DockWaterRippleCap, 0.0f);
    EndStage();
}

// ---- The first track

// During the stage's first ten frames the first track's name is set again
// each frame (a mini event that recorded another is overridden); from frame
// 10 on it is left alone.
TEST_F(Stg10ModuleTest, TheFirstTrackIsSetAgainDuringTheFirstTenFrames) {
    ASSERT_TRUE(StartStage());
    Task* bg = Background();
    ASSERT_NE(bg, nullptr);
    struct Case {
        uint32_t frame;
        bool setAgain;
    } const cases[] = {{0, true}, {9, true}, {10, false}, {11, false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.frame);
        SetBgm("recorded.adx");
        StageFrameCounter = c.frame;
        BgDockExec(bg);
        EXPECT_EQ(CurrentBgmName(), c.setAgain ? fixture::kStage10FirstTrack : "recorded.adx");
    }
    EndStage();
}

// ---- The sky flags

// Without a missile, or with one waiting, the flags are clear and the cap 0;
// a running missile sets 0x4 once (the next sky draw takes the point at the
// camera and turns it into 0x2) and the cap 800; in state 3 or 5 past 240
// frames the sky goes (0x1 alone) and the cap is 2000; the frame after the
// missile's free all is clear again.
TEST_F(Stg10ModuleTest, TheSkyFlagsAndTheRippleCapFollowTheMissile) {
    ASSERT_TRUE(StartStage());
    Task* bg = Background();
    ASSERT_NE(bg, nullptr);
    ObjectWork* flags = bg->objectWork;
    ASSERT_NE(flags, nullptr);
    BgDockExec(bg);
    EXPECT_EQ(flags->nextAction, 0);
    EXPECT_EQ(DockWaterRippleCap, 0.0f);

    Task* missile = Stg10ModuleMissile(kMissileWaiting, 0);
    ASSERT_NE(missile, nullptr);
    DockMissile = missile;
    BgDockExec(bg);
    EXPECT_EQ(flags->nextAction, 0) << "a waiting missile";
    EXPECT_EQ(DockWaterRippleCap, 0.0f);

    missile->objectWork->action = kMissileCountdown;
    BgDockExec(bg);
    EXPECT_EQ(flags->nextAction, kDockSkyCapture);
    EXPECT_EQ(DockWaterRippleCap, 800.0f);
    SetEye(4000.0f, 600.0f, -9000.0f);
    DrawDockSky(bg);
    EXPECT_EQ(flags->nextAction, kDockSkyFrozen);
    EXPECT_FLOAT_EQ(DockFrozenSkyPoint.x, 4000.0f);
    EXPECT_FLOAT_EQ(DockFrozenSkyPoint.y, -0.1f);
    EXPECT_FLOAT_EQ(DockFrozenSkyPoint.z, -9000.0f);
    // The point stays where it was taken while the missile runs.
    SetEye(4500.0f, 700.0f, -9500.0f);
    BgDockExec(bg);
    DrawDockSky(bg);
    EXPECT_EQ(flags->nextAction, kDockSkyFrozen);
    EXPECT_FLOAT_EQ(DockFrozenSkyPoint.x, 4000.0f);

    // The states and counters past which the sky goes.
    struct Case {
        uint8_t state;
        uint16_t counter;
        bool gone;
    } const cases[] = {
        {kMissileBoarding, 300, false},    {kMissileLaunchRider, 240, false}, {kMissileLaunchRider, 241, true},
        {kMissileLaunchAlone, 500, false}, {kMissileReleased, 241, true},     {kMissileEnd, 10, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.state) + " " + std::to_string(c.counter));
        flags->nextAction = kDockSkyFrozen;
        missile->objectWork->action = c.state;
        missile->objectWork->spare = c.counter;
        BgDockExec(bg);
        EXPECT_EQ(flags->nextAction, c.gone ? kDockSkyHidden : kDockSkyFrozen);
        EXPECT_EQ(DockWaterRippleCap, c.gone ? 2000.0f : 800.0f);
    }
    // Freed: the next frame clears all.
    FreeTask(missile);
    EXPECT_EQ(DockMissile, nullptr);
    BgDockExec(bg);
    EXPECT_EQ(flags->nextAction, 0);
    EXPECT_EQ(DockWaterRippleCap, 0.0f);
    EndStage();
}

// Of two missiles only the stage's (the first that loaded) drives the sky:
// a second one climbing past 240 frames hides nothing while the first waits.
TEST_F(Stg10ModuleTest, OnlyTheStagesMissileDrivesTheSky) {
    ASSERT_TRUE(StartStage());
    Task* bg = Background();
    ASSERT_NE(bg, nullptr);
    Task* first = Stg10ModuleMissile(kMissileWaiting, 0);
    Task* second = Stg10ModuleMissile(kMissileLaunchRider, 400);
    ASSERT_NE(first, nullptr);
    ASSERT_NE(second, nullptr);
    DockMissile = first;
    BgDockExec(bg);
    EXPECT_EQ(bg->objectWork->nextAction, 0);
    EXPECT_EQ(DockWaterRippleCap, 0.0f);
    first->objectWork->action = kMissileCountdown;
    BgDockExec(bg);
    EXPECT_EQ(bg->objectWork->nextAction, kDockSkyCapture);
    EXPECT_EQ(DockWaterRippleCap, 800.0f);
    FreeTask(second);
    FreeTask(first);
    EndStage();
}

// ---- The sky and the sea by pixels

// Looking up from below 1300 the sky's ceiling shows in its colour; from
// above 1300 it is not drawn (the cleared frame shows), and in both the fog
// manager's record is fog A and the fog is on after the draw. With the sky
// hidden (0x1) nothing is drawn and fog B becomes current.
TEST_F(Stg10ModuleTest, TheSkyIsDrawnBelow1300OnlyAndFogAOrBBecomesCurrent) {
    ASSERT_TRUE(StartStage());
    Task* bg = Background();
    ASSERT_NE(bg, nullptr);
    struct Case {
        float eyeY;
        uint8_t flags;
        bool sky;
        bool fogB;
    } const cases[] = {
        {1000.0f, 0, true, false},  {1299.0f, kDockSkyFrozen, true, false}, {1301.0f, 0, false, false},
        {1400.0f, 0, false, false}, {1000.0f, kDockSkyHidden, false, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.eyeY) + " flags " + std::to_string(c.flags));
        ClearFrame();
        FogControl.a = nullptr;
        vxFogSettings.enable = 0;
        bg->objectWork->nextAction = c.flags;
        SetEye(4000.0f, c.eyeY, -10000.0f);
        PlaceTestCamera({4000.0f, c.eyeY, -10000.0f}, {0.3f, 1.0f, 0.0f});
        DrawDockSky(bg);
        const uint32_t got = Pixel(Frame(), 320, 240) & 0x00FFFFFFu;
        if (c.sky) EXPECT_TRUE(modeltest::Near(got, Stg10ModuleRgb(fixture::kStage10SkyColour), 8)) << std::hex << got;
        else EXPECT_EQ(got, 0u) << std::hex << got;
        EXPECT_EQ(FogControl.a, c.fogB ? &StageFrameNow.fogB : &StageFrameNow.fog);
        EXPECT_EQ(FogControl.b, nullptr);
        if (!c.fogB) EXPECT_EQ(vxFogSettings.enable, 1);
    }
    EndStage();
}

// The sea shows below the camera in its colour; with the sky hidden it is
// not drawn; with the point frozen it stays at the point: the camera moved
// 20,000 away sees no sea, the point's camera sees it.
TEST_F(Stg10ModuleTest, TheSeaFollowsTheCameraOrStaysAtTheFrozenPoint) {
    ASSERT_TRUE(StartStage());
    Task* bg = Background();
    ASSERT_NE(bg, nullptr);
    auto seaAt = [&](float x, float z, uint8_t flags) {
        ClearFrame();
        bg->objectWork->nextAction = flags;
        SetEye(x, 200.0f, z);
        PlaceTestCamera({x, 200.0f, z}, {0.2f, -1.0f, 0.0f});
        vxFogSettings.enable = 0;
        vxApplyFog();
        DrawDockSea(bg);
        const uint32_t got = Pixel(Frame(), 320, 240) & 0x00FFFFFFu;
        const int r = int(got >> 16 & 0xFF), g = int(got >> 8 & 0xFF), b = int(got & 0xFF);
        return b > 60 && b > r + 40 && b > g + 20;
    };
    EXPECT_TRUE(seaAt(1000.0f, 1000.0f, 0));
    EXPECT_FALSE(seaAt(1000.0f, 1000.0f, kDockSkyHidden));
    DockFrozenSkyPoint = {1000.0f, -0.1f, 1000.0f};
    EXPECT_TRUE(seaAt(1000.0f, 1000.0f, kDockSkyFrozen));
    EXPECT_FALSE(seaAt(21000.0f, 1000.0f, kDockSkyFrozen));
    EXPECT_TRUE(seaAt(21000.0f, 1000.0f, 0));
    EndStage();
}

// A ripple at the frozen point raises the sea's vertices up to the cap and
// whitens them: seen from the side just above the water, the raised sea
// shows above the horizon with the cap 800 and not with the cap 0; seen from
// above, the ripple's middle is lighter than the plain sea.
TEST_F(Stg10ModuleTest, ARippleRaisesTheSeaUpToTheCapAndWhitensIt) {
    ASSERT_TRUE(StartStage());
    Task* bg = Background();
    ASSERT_NE(bg, nullptr);
    const float px = 1000.0f, pz = -2000.0f;
    // The sea's vertices lie this high in the world: the anchor, lowered,
    // dropped, and the model's own height.
    const float seaY = -0.1f - 0.5f - 329.058f + fixture::kStage10SeaY;
    DockFrozenSkyPoint = {px, -0.1f, pz};
    auto shoot = [&](const VxVector& eye, const VxVector& look, float cap, bool ripple) {
        DockWaterRipples.count = 0;
        if (ripple) {
            WaterRipple* r = AddWaterRipple();
            EXPECT_NE(r, nullptr);
            // Age 60 of a 200-frame band at 200 a frame: the phase's sine
            // 0.91, the middle's intensity 0.64, its crest 0.64 x 800 high.
            if (r != nullptr) *r = {0.0f, 0.0f, 800.0f, 200, 60, 200};
        }
        DockWaterRippleCap = cap;
        bg->objectWork->nextAction = kDockSkyFrozen;
        ClearFrame();
        SetEye(eye.x, eye.y, eye.z);
        PlaceTestCamera(eye, look);
        vxFogSettings.enable = 0;
        vxApplyFog();
        DrawDockSea(bg);
        return Frame();
    };
    auto seaAbove = [&](const std::vector<uint8_t>& frame) {
        int n = 0;
        for (int y = 0; y < 200; ++y)
            for (int x = 200; x < 440; ++x)
                if ((Pixel(frame, x, y) & 0x00FFFFFFu) != 0) ++n;
        return n;
    };
    const VxVector side{px - 1500.0f, seaY + 100.0f, pz}, along{1.0f, 0.0f, 0.0f};
    EXPECT_GT(seaAbove(shoot(side, along, 800.0f, true)), 200);
    EXPECT_EQ(seaAbove(shoot(side, along, 0.0f, true)), 0);
    EXPECT_EQ(seaAbove(shoot(side, along, 800.0f, false)), 0);
    const VxVector above{px, 600.0f, pz}, down{0.0f, -1.0f, 0.001f};
    const uint32_t plain = Pixel(shoot(above, down, 800.0f, false), 320, 240) & 0x00FFFFFFu;
    const uint32_t foam = Pixel(shoot(above, down, 800.0f, true), 320, 240) & 0x00FFFFFFu;
    EXPECT_GT(int(foam >> 16 & 0xFF), int(plain >> 16 & 0xFF) + 40) << std::hex << plain << " " << foam;
    EXPECT_GT(int(foam >> 8 & 0xFF), int(plain >> 8 & 0xFF) + 40) << std::hex << plain << " " << foam;
    DockWaterRipples.count = 0;
    EndStage();
}

// ---- 600 frames

TEST_F(Stg10ModuleTest, SixHundredFramesRunTheDocks) {
    ASSERT_TRUE(StartStage());
    {
        stagetest::UndrawnFrames undrawn;
        for (int f = 0; f < 600; ++f) stagetest::StageFrame();
    }
    EXPECT_EQ(CountTasks(1, "BgExec"), 1);
    // The player stands beyond the missile's trigger: no missile ran.
    EXPECT_EQ(Background()->objectWork->nextAction, 0);
    EXPECT_NE(FogTask, nullptr);
    EndStage();
}

// ---- The object list

TEST(Stg10ModuleListTest, TheStagesOwnRowsCarryTheirFlagsRangesAndLoads) {
    const ObjectList* list = Stg10ObjectList();
    ASSERT_NE(list, nullptr);
    ASSERT_EQ(list->count, 93u);
    for (uint32_t i = 0; i < list->count; ++i) EXPECT_EQ(list->rows[i].level, 2) << i;
    const stagetest::ExpectedListRow rows[] = {
        {62, "QDMISSILE", 0x02, 1, 2250000.0f, ObjectMissile},
        {63, "QDCONT", 0x06, 0, 0.0f, QdContLoad},
        {64, "QDCONTB", 0x06, 0, 0.0f, QdContBLoad},
        {66, "MSBRILONG", 0x06, 1, 4000000.0f, ObjectMissileBridgeLong},
        {67, "MSBRISHORT", 0x06, 1, 4000000.0f, ObjectMissileBridgeShort},
        {68, "MSBRIMINI", 0x06, 1, 3240000.0f, ObjectMissileBridgeMini},
        {69, "MSBRISLOPE", 0x06, 1, 3240000.0f, ObjectMissileBridgeSlope},
        {70, "QDSLIDER", 0x06, 0, 0.0f, ObjectDockSlider},
        {71, "COVER", 0x06, 1, 2250000.0f, ObjectDockCover},
        {72, "RADER", 0x02, 1, 4000000.0f, DockRadarLoad},
        {73, "SIGNAL", 0x02, 0, 0.0f, DockSignalLoad},
        {74, "CBRI", 0x02, 1, 2250000.0f, ObjectDockCbri},
        {75, "DAMMY", 0x02, 1, 6250000.0f, ObjectDockDammy},
        {76, "BCOL", 0x02, 0, 0.0f, ObjectDockTrigger},
        {77, "QDCONT0", 0x06, 0, 0.0f, QdCont0Load},
        {78, "BOAB", 0x02, 1, 2250000.0f, ObjectDockCrate},
        {79, "STOPPER", 0x02, 1, 1000000.0f, StopperLoad},
        {80, "PIC", 0x03, 0, 0.0f, ObjectDockPickable},
        {81, "TRUCK", 0x06, 0, 0.0f, TruckLoad10},
        {82, "NET", 0x02, 0, 0.0f, ObjectDockNet},
        {83, "KAMOME", 0x02, 1, 2250000.0f, ObjectGullFlock},
        {84, "QDCONT_F", 0x06, 1, 1000000.0f, QdContLoad},
        {85, "SIGNAL_F", 0x02, 1, 1000000.0f, DockSignalLoad},
        {86, "QDCONT0_F", 0x06, 1, 1000000.0f, QdCont0Load},
        {87, "ISLAND", 0x02, 1, 9000000.0f, ObjectDockIsland},
        {88, "TANK", 0x06, 1, 4000000.0f, ObjectDockTank},
        {91, "BOARD", 0x03, 1, 640000.0f, ObjectDockBoard},
    };
    stagetest::ExpectListRows(list, rows);
    // The common rows by name, each the common object's load.
    struct Common {
        int row;
        const char* name;
    } const common[] = {{0, "RING"},    {14, "GOALRING"}, {33, "MINIMAL"},  {51, "MODMOD"},    {57, "E GOLD"},
                        {58, "E PATH"}, {65, "LIGHT SW"}, {90, "LINKLINK"}, {92, "G LIGHT SW"}};
    for (const Common& c : common) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(std::string(list->rows[c.row].name).rfind(c.name, 0), 0u) << list->rows[c.row].name;
        EXPECT_NE(list->rows[c.row].load, &PlaceholderObjectExec);
    }
}

// ---- Refusal

TEST_F(Stg10ModuleTest, WithoutTheLandOrItsTextureListTheModeIsRefused) {
    struct Case {
        const char* what;
        fixture::Stage10Leave leave;
        const char* symbol;
    } const cases[] = {
        {"land table", {.landTable = true}, "objLandTable0010"},
        {"land texture list", {.landTexlist = true}, "texlist_landtx10"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        ASSERT_NO_FATAL_FAILURE(ExpectModeRefusedWithout(fixture::WriteSampleStage10, c.leave, 10, "stg10", c.symbol));
    }
}

// Without its stage data the stage still builds and plays: no sky, no sea.
TEST_F(Stg10ModuleTest, WithoutItsStageDataTheStageStillPlays) {
    ASSERT_NO_FATAL_FAILURE(RewriteDataModule({.stageData = true}));
    ASSERT_TRUE(StartStage());
    EXPECT_EQ(DockWaterModel, nullptr);
    EXPECT_EQ(DockSky, nullptr);
    {
        stagetest::UndrawnFrames undrawn;
        for (int f = 0; f < 30; ++f) stagetest::StageFrame();
    }
    EXPECT_EQ(stagetest::Said("stage 10: korvaleStg10Sea is missing: it is left out\n"), 1);
    EndStage();
}

}  // namespace
