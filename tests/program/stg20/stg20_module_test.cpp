// Stage 20's module over the generated sample tree: the "stg20" row selects
// it; with the user on either walker the other walker comes as player 1 (kind
// byte 3, no pad) with the yard's duel control and both walkers' smoke, and
// the frame's 21 init steps run in their order; the stage reads exactly its
// set pair, its light file, its one death zone (mask 0x203FFFF), its fog file (the fog left off until the first
// background display, which turns it on after drawing; by pixels the sky is
// drawn without fog), plays "BOSS_03.ADX"
// and fills the splash and fireball hooks; rows 36-53 load stage 12's yard
// objects; the camera target follows the opponent 18 above it; 3,600 steps
// run and the stage stands down leaving no block; two runs from the same seed
// end with the same positions and health; a user who is no walker meets
// nobody: no opponent, control or smoke, and the camera target stays.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "platform/crt.h"
#include "port/vx_view.h"
#include "src/camera/camera.h"
#include "src/figure/walker/walker_display.h"
#include "src/kernel/fade.h"
#include "src/kernel/game_flow.h"
#include "src/kernel/memory.h"
#include "src/kernel/message_window.h"
#include "src/kernel/mode.h"
#include "src/kernel/stage_session.h"
#include "src/kernel/task.h"
#include "src/object/ef_fog.h"
#include "src/object/ef_ground.h"
#include "src/object/ef_water.h"
#include "src/object/o_itembox.h"
#include "src/object/objects.h"
#include "src/object/set.h"
#include "src/object/stage_lights.h"
#include "src/player/player.h"
#include "src/player/player_input.h"
#include "src/player/player_miss.h"
#include "src/sound/sound.h"
#include "src/stagecommon/object_list.h"
#include "src/stagecommon/stage_execs.h"
#include "src/stagecommon/stage_skeleton.h"
#include "src/stagecommon/walker_duel_control.h"
#include "src/stagecommon/walker_duel_stage.h"
#include "src/stg12/stg12.h"
#include "src/stg20/stg20.h"
#include "tests/support/duel_stage_scene.h"
#include "tests/support/level_tasks.h"
#include "tests/support/sample_scene.h"
#include "tests/support/stage_frame.h"
#include "tools/fixture/sample_stage20.h"

namespace stg20_module_test {

using duelscene::Channels;
using duelscene::Rgb;
using duelscene::SetEntries;

// The models are lit by the stage's lights: a colour is kept in its
// proportions (each channel over the largest within 0.12), not bright.
bool KeepsColour(const Rgb& c, uint32_t argb) {
    const double want[3] = {double((argb >> 16) & 0xFF), double((argb >> 8) & 0xFF), double(argb & 0xFF)};
    const double got[3] = {double(c.r), double(c.g), double(c.b)};
    const double wantTop = std::max({want[0], want[1], want[2]}), gotTop = std::max({got[0], got[1], got[2]});
    if (gotTop < 0.4 * wantTop) return false;
    for (int i = 0; i < 3; ++i)
        if (std::abs(got[i] / gotTop - want[i] / wantTop) > 0.12) return false;
    return true;
}

class Stg20ModuleTest : public duelscene::DuelStageScene {
protected:
    // The stage started as the session starts it, the user on `character`.
    static bool StartAs(int8_t character) {
        return StartStageAsSession(kStage20Number, &Stage20Mode, false, character);
    }
};

TEST_F(Stg20ModuleTest, TheYardDuelIsBuiltRunsAndStandsDown) {
    const ModeTableRow* row = FindModeRow("stg20");
    ASSERT_NE(row, nullptr);
    CurrentMode = nullptr;
    row->prolog();
    ASSERT_EQ(CurrentMode, &Stage20Mode);
    CurrentMode = nullptr;
    EXPECT_EQ(std::string(Stage20Mode.name, 8), "STG20   ");

    for (int8_t user : {int8_t(6), int8_t(7)}) {
        SCOPED_TRACE(int(user));
        StageStepLog().clear();
        ASSERT_TRUE(StartAs(user));
        std::vector<std::string> want;
        for (int i = 1; i <= 21; ++i) want.push_back("init " + std::to_string(i));
        EXPECT_EQ(StageStepLog(), want);
        // The other walker, placed as a rival the pad does not drive.
        ASSERT_NE(PlayerTasks[1], nullptr);
        ASSERT_NE(PlayerWorks[1], nullptr);
        EXPECT_EQ(PlayerWorks[1]->characterId, user == 6 ? 7 : 6);
        EXPECT_EQ(PlayerObjectWorks[1]->kind, 3);
        EXPECT_EQ(PlayerControlEnabled[1], 0);
        EXPECT_EQ(stagetest::CountTasks(0, "ControlFerrinWalker"), 1);
        EXPECT_NE(GroundEffectTasks[kGroundBrokenDownSmoke][0], nullptr);
        EXPECT_NE(GroundEffectTasks[kGroundBrokenDownSmoke][1], nullptr);
        // Exactly the pair: two rings and the lamp, and one ring.
        EXPECT_EQ(SetEntries(), uint32_t(fixture::kStage20SetRings + 1));
        EXPECT_NE(LandManagerTask, nullptr);
        EXPECT_EQ(stagetest::CountTasks(1, "BgExec"), 1);
        // "stg20_light.bin" over the defaults.
        EXPECT_FLOAT_EQ(StageLights[0].diffuse, fixture::kStage20LightDiffuse);
        EXPECT_FLOAT_EQ(StageLights[0].ambient, fixture::kStage20LightAmbient);
        // The fog file is read, the fog left off.
        EXPECT_NE(FogTask, nullptr);
        EXPECT_EQ(StageFrameNow.fog.colour & 0xFFFFFFu, fixture::kStage20FogColour);
        EXPECT_EQ(vxFogSettings.enable, 0);
        EXPECT_EQ(CurrentBgmName(), "BOSS_03.ADX");
        EXPECT_EQ(CommonObjectHooks[kHookWaterSurface], reinterpret_cast<CommonObjectHook>(&StartWaterSurfaceEffect));
        EXPECT_EQ(FireballDrawHook, &DrawBombFireball);
        // One death zone, its attribute mask 0x203FFFF.
        ASSERT_NE(CurrentDeathZoneList, nullptr);
        EXPECT_EQ(CurrentDeathZoneList[0].flags, 0x203FFFFu);
        EXPECT_NE(CurrentDeathZoneList[0].model.get(), nullptr);
        EXPECT_EQ(CurrentDeathZoneList[1].model.get(), nullptr);
        {
            stagetest::UndrawnFrames undrawn;
            stagetest::StageFrames(3600);
        }
        ASSERT_NE(PlayerObjectWorks[1], nullptr);
        // The fog of the frame's rest is on after the background display.
        EXPECT_EQ(vxFogSettings.enable, 1);
        UnloadStage();
        EXPECT_EQ(FireballDrawHook, nullptr);
        EXPECT_EQ(CommonObjectHooks[kHookWaterSurface], nullptr);
        EXPECT_EQ(GameBlocksHeld(), 0u) << "no block of the stage is left";
    }
}

// The fog stays off from the init to the first background display, which
// turns it on after drawing the sky: what follows it is drawn with fog.
TEST_F(Stg20ModuleTest, TheFogIsOffUntilTheFirstBackgroundDisplayThenOn) {
    ASSERT_TRUE(StartAs(6));
    EXPECT_EQ(vxFogSettings.enable, 0);
    Task* bg = stagetest::FindTask(1, "BgExec");
    ASSERT_NE(bg, nullptr);
    EXPECT_EQ(bg->display, &Stage20BgDisplay);
    EXPECT_EQ(bg->exec, &StepSharedWaterRipples);
    EXPECT_EQ(vxFogSettings.enable, 0);
    bg->display(bg);
    EXPECT_EQ(vxFogSettings.enable, 1);
    UnloadStage();
}

// The sky is drawn at the camera's ground point with the fog off: in a thick
// magenta fog the sky above keeps its own colour (through the names of
// "bgtex12"'s textures its list gives), and the fog is on again after it.
TEST_F(Stg20ModuleTest, TheSkyIsDrawnAtTheGroundPointWithoutFog) {
    ASSERT_TRUE(StartAs(6));
    {
        stagetest::UndrawnFrames undrawn;
        stagetest::StageFrames(5);
    }
    const VxFogSettings saved = vxFogSettings;
    vxFogSettings.mode = 1;
    vxFogSettings.start = 0.0f;
    vxFogSettings.end = 1.0f;
    vxFogSettings.color = 0xFFFF00FFu;
    vxFogSettings.enable = 1;
    vxFogSettings.lock = 0;
    vxApplyFog();
    // Away from the yard, so that straight up is the sky alone.
    const VxVector eye{2500.0f, -100.0f, 2500.0f};
    for (CameraBlock& block : CameraBlocks) {
        block.view.px = eye.x;
        block.view.py = eye.y;
        block.view.pz = eye.z;
    }
    const VxVector up{0.0f, 1.0f, 0.02f};
    const Rgb sky = Channels(PixelOfWorldPoint(Shoot(eye, up), eye, up, {eye.x, fixture::kStage20SkyY, eye.z + 32.0f}));
    EXPECT_TRUE(KeepsColour(sky, fixture::kStage20SkyColour)) << sky.r << " " << sky.g << " " << sky.b;
    EXPECT_EQ(vxFogSettings.enable, 1);
    vxFogSettings = saved;
    vxApplyFog();
    UnloadStage();
}

// Rows 36 to 53 load the yard objects stage 12's own list loads under the
// same names, found through the names stage 12's module adds.
TEST_F(Stg20ModuleTest, TheYardRowsLoadStage12sObjects) {
    const ObjectList* own = Stage20ObjectList();
    const ObjectList* yard = Stg12ObjectList();
    ASSERT_EQ(own->count, uint32_t(kStage20ObjectRows));
    const char* const names[kStage20YardRows] = {"FIG_QY", "FIG_ENE", "SHUT",  "STOPPER", "SIGNAL", "RADER",
                                                 "SHUTS",  "CONTA",   "CONTB", "CONTC",   "TRUCK",  "WALL",
                                                 "LIGHT",  "DUMMY",   "SIGN",  "RADERS",  "SIGNL",  "LIGHTW"};
    const float ranges[kStage20YardRows] = {2000, 2000, 1000, 800, 800,  2000, 1000, 800, 800,
                                            800,  800,  1600, 0,   3000, 0,    1000, 800, 0};
    for (int i = 0; i < kStage20YardRows; ++i) {
        SCOPED_TRACE(names[i]);
        const ObjectListRow& r = own->rows[kStage20YardFirstRow + i];
        TaskCallback stage12 = nullptr;
        for (uint32_t j = 0; j < yard->count; ++j)
            if (yard->rows[j].name != nullptr && std::strcmp(yard->rows[j].name, names[i]) == 0)
                stage12 = yard->rows[j].load;
        ASSERT_NE(stage12, nullptr);
        EXPECT_EQ(r.load, stage12);
        EXPECT_NE(r.load, &PlaceholderObjectExec);
        EXPECT_FLOAT_EQ(r.rangeSquared, ranges[i] * ranges[i]);
        EXPECT_EQ(r.level, 2);
    }
    // The yard's common names are other stages' objects in the common list.
    EXPECT_NE(FindObjectLoadFunction("YARD TRUCK"), FindObjectLoadFunction("TRUCK"));
}

// The boss-point camera looks at the opponent: the stage task's position is
// player 1's raised by 18 after every step.
TEST_F(Stg20ModuleTest, TheCameraTargetFollowsTheOpponent18Above) {
    ASSERT_TRUE(StartAs(7));
    for (int f = 0; f < 3; ++f) {
        stagetest::UndrawnFrames undrawn;
        stagetest::StageFrames(200);
        ASSERT_NE(StageModeTask, nullptr);
        ASSERT_NE(StageModeTask->objectWork, nullptr);
        ASSERT_NE(PlayerObjectWorks[1], nullptr);
        const VxVector& at = StageModeTask->objectWork->pos;
        const VxVector& opp = PlayerObjectWorks[1]->pos;
        EXPECT_FLOAT_EQ(at.x, opp.x);
        EXPECT_FLOAT_EQ(at.y, opp.y + 18.0f);
        EXPECT_FLOAT_EQ(at.z, opp.z);
        EXPECT_EQ(StageModeTask->objectWork->action, 1);
    }
    UnloadStage();
}

TEST_F(Stg20ModuleTest, TwoRunsFromOneSeedEndAlike) { ExpectTwoRunsFromOneSeedEndAlike(StartAs, 7); }

// A user who is no walker meets nobody: no opponent, no control, no smoke,
// and the camera target stays where the stage task started.
TEST_F(Stg20ModuleTest, AUserWhoIsNoWalkerMeetsNobody) {
    // (Characters 2 and 3 ride their walkers on a stage: they are 6 and 7.)
    for (int8_t user : {int8_t(0), int8_t(1), int8_t(5)}) {
        SCOPED_TRACE(int(user));
        ASSERT_TRUE(StartAs(user));
        EXPECT_EQ(PlayerTasks[1], nullptr);
        EXPECT_EQ(stagetest::CountTasks(0, "ControlFerrinWalker"), 0);
        EXPECT_EQ(GroundEffectTasks[kGroundBrokenDownSmoke][0], nullptr);
        EXPECT_EQ(GroundEffectTasks[kGroundBrokenDownSmoke][1], nullptr);
        ASSERT_NE(StageModeTask, nullptr);
        ASSERT_NE(StageModeTask->objectWork, nullptr);
        const VxVector start = StageModeTask->objectWork->pos;
        {
            stagetest::UndrawnFrames undrawn;
            stagetest::StageFrames(120);
        }
        ASSERT_NE(StageModeTask, nullptr);
        EXPECT_EQ(StageModeTask->objectWork->pos.x, start.x);
        EXPECT_EQ(StageModeTask->objectWork->pos.y, start.y);
        EXPECT_EQ(StageModeTask->objectWork->pos.z, start.z);
        UnloadStage();
        EXPECT_EQ(GameBlocksHeld(), 0u);
    }
}

}  // namespace stg20_module_test
