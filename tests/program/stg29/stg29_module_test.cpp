// Stage 29's module over the generated sample tree: the "stg29" row selects
// it though the data module has no "texlist_landtx29" (the ring's land table
// alone); with the user on either walker the other comes as player 1 (kind
// byte 3, no pad) with the ring's duel control and both walkers' smoke; the
// frame's 21 init steps run in their order, the stage reads exactly its set
// pair, has no death zone, keeps the default lights (no light file), reads its fog file with the
// fog left off, plays "BOSS_03.ADX", loads no sound bank and keeps the
// explosion textures in one "ManTex" task, which a second init does not load
// again and which stays after the free; row 38 is the machine stages' capsule
// bomb and the placed capsule runs; 3,600 steps run and the stage stands down
// leaving no block; two runs from one seed end with the same positions and
// health. By pixels: the dome is drawn 3700 above the camera eye, the bodies
// far below it, each in its own colour.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "platform/crt.h"
#include "port/qtx_datadll.h"
#include "port/vx_texlist.h"
#include "port/vx_view.h"
#include "src/camera/camera.h"
#include "src/enemy/explosion/explosion.h"
#include "src/kernel/fade.h"
#include "src/kernel/game_flow.h"
#include "src/kernel/texture.h"
#include "src/kernel/memory.h"
#include "src/kernel/message_window.h"
#include "src/kernel/mode.h"
#include "src/kernel/stage_session.h"
#include "src/kernel/task.h"
#include "src/kernel/world_freeze.h"
#include "src/object/ef_fog.h"
#include "src/object/ef_ground.h"
#include "src/object/objects.h"
#include "src/object/set.h"
#include "src/object/stage_lights.h"
#include "src/player/player.h"
#include "src/player/player_input.h"
#include "src/player/player_miss.h"
#include "src/sound/sound.h"
#include "src/stagecommon/capsule_bomb.h"
#include "src/stagecommon/object_list.h"
#include "src/stagecommon/stage_skeleton.h"
#include "src/stg29/stg29.h"
#include "tests/support/duel_stage_scene.h"
#include "tests/support/level_tasks.h"
#include "tests/support/sample_scene.h"
#include "tests/support/stage_frame.h"
#include "tools/fixture/sample_stage29.h"

namespace stg29_module_test {

using duelscene::Channels;
using duelscene::Rgb;
using duelscene::SetEntries;

class Stg29ModuleTest : public duelscene::DuelStageScene {
protected:
    static bool StartAs(int8_t character) {
        return StartStageAsSession(kStage29Number, &Stage29Mode, false, character);
    }
};

TEST_F(Stg29ModuleTest, TheDomedRingDuelIsBuiltRunsAndStandsDown) {
    EXPECT_EQ(QTX_GetDataDllSymbol("texlist_landtx29"), nullptr) << "the ring has no land texture list";
    const ModeTableRow* row = FindModeRow("stg29");
    ASSERT_NE(row, nullptr);
    CurrentMode = nullptr;
    row->prolog();
    ASSERT_EQ(CurrentMode, &Stage29Mode);
    CurrentMode = nullptr;
    EXPECT_EQ(std::string(Stage29Mode.name, 8), "STG29   ");

    for (int8_t user : {int8_t(7), int8_t(6)}) {
        SCOPED_TRACE(int(user));
        StageStepLog().clear();
        ASSERT_TRUE(StartAs(user));
        std::vector<std::string> want;
        for (int i = 1; i <= 21; ++i) want.push_back("init " + std::to_string(i));
        EXPECT_EQ(StageStepLog(), want);
        ASSERT_NE(PlayerTasks[1], nullptr);
        ASSERT_NE(PlayerWorks[1], nullptr);
        EXPECT_EQ(PlayerWorks[1]->characterId, user == 6 ? 7 : 6);
        EXPECT_EQ(PlayerObjectWorks[1]->kind, 3);
        EXPECT_EQ(PlayerControlEnabled[1], 0);
        Task* control = stagetest::FindTask(0, "ControlFerrinWalker");
        ASSERT_NE(control, nullptr);
        EXPECT_EQ(control->display, &EmptyFunction) << "the ring's control draws nothing";
        EXPECT_NE(GroundEffectTasks[kGroundBrokenDownSmoke][0], nullptr);
        EXPECT_NE(GroundEffectTasks[kGroundBrokenDownSmoke][1], nullptr);
        EXPECT_NE(LandManagerTask, nullptr) << "built with the land table alone";
        EXPECT_EQ(SetEntries(), uint32_t(fixture::kStage29SetRings + 1));
        // The defaults: A, B, A, A.
        for (int i : {0, 2, 3}) {
            EXPECT_FLOAT_EQ(StageLights[i].diffuse, 1.0f) << i;
            EXPECT_FLOAT_EQ(StageLights[i].ambient, 0.45f) << i;
        }
        EXPECT_FLOAT_EQ(StageLights[1].diffuse, 0.5f);
        EXPECT_FLOAT_EQ(StageLights[1].ambient, 0.43f);
        EXPECT_NE(FogTask, nullptr);
        EXPECT_EQ(StageFrameNow.fog.colour & 0xFFFFFFu, fixture::kStage29FogColour);
        EXPECT_EQ(vxFogSettings.enable, 0);
        EXPECT_EQ(CurrentBgmName(), "BOSS_03.ADX");
        EXPECT_EQ(stagetest::CountTasks(0, "ManTex"), 1);
        EXPECT_NE(ExplosionTexHolder.task, nullptr);
        // The death-zone list holds only its end: no zone catches a walker.
        ASSERT_NE(CurrentDeathZoneList, nullptr);
        EXPECT_EQ(CurrentDeathZoneList[0].model.get(), nullptr);
        Task* bg = stagetest::FindTask(1, "BgExec");
        ASSERT_NE(bg, nullptr);
        EXPECT_EQ(bg->display, &Stage29BgDisplay);
        {
            stagetest::UndrawnFrames undrawn;
            stagetest::StageFrames(3600);
        }
        ASSERT_NE(PlayerObjectWorks[0], nullptr);
        ASSERT_NE(PlayerObjectWorks[1], nullptr);
        UnloadStage();
        EXPECT_EQ(GameBlocksHeld(), 0u) << "no block of the stage is left";
    }
}

// A second init while the "ManTex" task lives (the first free leaves it)
// loads no second copy: the same task keeps the one list.
TEST_F(Stg29ModuleTest, ASecondInitWithManTexLoadsNoSecondCopy) {
    ASSERT_TRUE(StartAs(7));
    Task* first = stagetest::FindTask(0, "ManTex");
    ASSERT_NE(first, nullptr);
    ASSERT_EQ(ExplosionTexHolder.task, first);
    const VxTexlist before = *ExplosionTexHolder.list;
    CurrentMode->free();
    EXPECT_EQ(stagetest::FindTask(0, "ManTex"), first) << "the free leaves it to the general clean-up";
    // The opponent and its tasks go before the stage is made again (the
    // init loads them anew).
    FreeTask(stagetest::FindTask(0, "ControlFerrinWalker"));
    for (Task*& smoke : GroundEffectTasks[kGroundBrokenDownSmoke])
        if (smoke != nullptr) FreeTask(smoke);
    FreeTask(PlayerTasks[1]);
    SweepDeferredFree(1);
    CurrentMode->init();
    EXPECT_EQ(stagetest::CountTasks(0, "ManTex"), 1);
    EXPECT_EQ(stagetest::FindTask(0, "ManTex"), first);
    EXPECT_EQ(ExplosionTexHolder.task, first);
    EXPECT_EQ(ExplosionTexHolder.list->textures.get(), before.textures.get());
    EXPECT_EQ(ExplosionTexHolder.list->count, before.count);
    UnloadStage();
    EXPECT_EQ(ExplosionTexHolder.task, nullptr) << "released by the general clean-up";
    EXPECT_EQ(GameBlocksHeld(), 0u);
}

// Row 38 is the machine stages' capsule bomb (the common names'
// "CAPSULEBOMB" is another stage's bomb), at range 300; the placed capsule
// runs as one.
TEST_F(Stg29ModuleTest, Row38IsTheCapsuleBomb) {
    const ObjectList* list = Stage29ObjectList();
    ASSERT_EQ(list->count, uint32_t(kStage29ObjectRows));
    const ObjectListRow& r = list->rows[kStage29CapsuleBombRow];
    EXPECT_STREQ(r.name, "CAPSULEBOMB");
    EXPECT_EQ(r.load, &LoadObjectCapsuleBomb);
    EXPECT_NE(r.load, FindObjectLoadFunction("CAPSULEBOMB"));
    EXPECT_FLOAT_EQ(r.rangeSquared, 90000.0f);
    EXPECT_EQ(r.workFlags, 0x02);
    EXPECT_EQ(r.flags, 0x0001);
    ASSERT_TRUE(StartAs(7));
    {
        stagetest::UndrawnFrames undrawn;
        stagetest::StageFrames(10);
    }
    int capsules = 0;
    if (Task* head = TaskLevelHeads[2]) {
        Task* t = head;
        do {
            if (t->exec == &ObjectCapsuleBombExec) ++capsules;
            t = t->next;
        } while (t != head);
    }
    EXPECT_EQ(capsules, 1);
    UnloadStage();
}

TEST_F(Stg29ModuleTest, TwoRunsFromOneSeedEndAlike) { ExpectTwoRunsFromOneSeedEndAlike(StartAs, 7); }

// The dome 3700 above the eye, scaled 1.6 across, and the two bodies some
// 2500 below the ring, each textured from "bgtex29" through the names its
// list gives: seen from an eye away from the ring, straight up is the dome's
// colour and straight down a body's (at frame 0 both stand tilted
// 0x3000 about X, unturned about Y: the same plane); with the hide-objects
// mode 3 none is drawn.
TEST_F(Stg29ModuleTest, TheDomeAndTheBodiesAreDrawnAboutTheEye) {
    ASSERT_TRUE(StartAs(7));
    {
        stagetest::UndrawnFrames undrawn;
        stagetest::StageFrames(5);
    }
    StageFrameCounter = 0;
    const VxVector eye{3000.0f, 0.0f, 3000.0f};
    // The display draws about the game camera's eye: put it at the test's.
    for (CameraBlock& block : CameraBlocks) {
        block.view.px = eye.x;
        block.view.py = eye.y;
        block.view.pz = eye.z;
    }
    const VxVector up{0.0f, 1.0f, 0.02f};
    const VxVector down{0.0f, -1.0f, 0.02f};
    const VxVector domePoint{eye.x, eye.y + 3700.0f, eye.z + 74.0f};
    const VxVector bodyPoint{eye.x, eye.y + fixture::kStage29BodyY, eye.z - 50.0f};
    // The models are lit by the stage's lights: the colour is kept in its
    // proportions (each channel over the largest within 0.12), not bright.
    auto near = [](const Rgb& c, uint32_t argb) {
        const double want[3] = {double((argb >> 16) & 0xFF), double((argb >> 8) & 0xFF), double(argb & 0xFF)};
        const double got[3] = {double(c.r), double(c.g), double(c.b)};
        const double wantTop = std::max({want[0], want[1], want[2]}), gotTop = std::max({got[0], got[1], got[2]});
        if (gotTop < 0.4 * wantTop) return false;
        for (int i = 0; i < 3; ++i)
            if (std::abs(got[i] / gotTop - want[i] / wantTop) > 0.12) return false;
        return true;
    };
    const std::vector<uint8_t> sky = Shoot(eye, up);
    const Rgb dome = Channels(PixelOfWorldPoint(sky, eye, up, domePoint));
    EXPECT_TRUE(near(dome, fixture::kStage29DomeColour)) << dome.r << " " << dome.g << " " << dome.b;
    const Rgb body = Channels(PixelOfWorldPoint(Shoot(eye, down), eye, down, bodyPoint));
    EXPECT_TRUE(near(body, fixture::kStage29BodyColours[0]) || near(body, fixture::kStage29BodyColours[1]))
        << body.r << " " << body.g << " " << body.b;
    HideObjectsMode = 3;
    const Rgb hiddenDome = Channels(PixelOfWorldPoint(Shoot(eye, up), eye, up, domePoint));
    const Rgb hiddenBody = Channels(PixelOfWorldPoint(Shoot(eye, down), eye, down, bodyPoint));
    HideObjectsMode = 0;
    EXPECT_FALSE(near(hiddenDome, fixture::kStage29DomeColour)) << "hidden: no dome";
    EXPECT_FALSE(near(hiddenBody, fixture::kStage29BodyColours[0]) || near(hiddenBody, fixture::kStage29BodyColours[1]))
        << "hidden: no body";
    UnloadStage();
}

}  // namespace stg29_module_test
