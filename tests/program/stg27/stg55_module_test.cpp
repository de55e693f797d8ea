// Stage 55's module over the sample tree, in two-player play: the init in its
// order ("LiExec" made first, before the placements; no visibility map; the
// "_2p_" set files before the plain ones; the 81-row list; stage 27's
// lights, music, bank and effect table; no fog task; the explosion hook);
// per screen, the lights "LiExec" uploads (light 2 the screen's own player's
// headlight, light 1 the arena's spot: the values uploaded, and pixels of
// each screen's floor lit by its own player's headlight and the spot, never
// by the other player's headlight); the flash formula over a table of frames;
// explosions of size 1 or less make no light bomb; the MINIMAL placement
// frees nothing; stage 27's LightBombLevel is cleared every frame; the free
// puts lights 1 to 4 out and the mode word back to 2 with no block left;
// 1,200 two-player frames.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "port/render/shader_set.h"
#include "port/vx_chunk.h"
#include "port/vx_math.h"
#include "port/vx_state.h"
#include "port/vx_view.h"
#include "src/camera/camera.h"
#include "src/kernel/memory.h"
#include "src/kernel/screen_viewport.h"
#include "src/kernel/sequence.h"
#include "src/kernel/task.h"
#include "src/kernel/world_freeze.h"
#include "src/land/land.h"
#include "src/object/ef_fog.h"
#include "src/object/ef_tint.h"
#include "src/object/o_dynamite.h"
#include "src/object/set.h"
#include "src/object/stage_lights.h"
#include "src/player/player.h"
#include "src/player/player_effects.h"
#include "src/sound/sound.h"
#include "src/stagecommon/object_list.h"
#include "src/stagecommon/stage_helpers.h"
#include "src/stagecommon/stage_skeleton.h"
#include "src/stagecommon/station_shutter.h"
#include "src/stg27/fog_colour_zone.h"
#include "src/stg27/props27.h"
#include "src/stg27/stg27.h"
#include "src/stg27/stg55.h"
#include "tests/support/duel_stage_scene.h"
#include "tests/support/first_stage_module_scene.h"
#include "tests/support/flat_quad.h"
#include "tests/support/level_tasks.h"
#include "tests/support/stage_frame.h"
#include "tools/fixture/sample_stage27.h"
#include "tools/fixture/sample_stage55.h"

namespace {

constexpr double kPi55 = 3.14159265358979323846;

class Stg55ModuleTest : public stagetest::FirstStageModuleScene {
protected:
    void TearDown() override {
        HideObjectsMode = 0;
        FirstStageModuleScene::TearDown();
    }
    static bool StartStage(bool twoPlayer = true) { return StartStageAsSession(55, &Stage55Mode, twoPlayer); }
    // Every task of a level's ring, in ring order.
    static std::vector<Task*> Ring(int level) {
        std::vector<Task*> out;
        Task* first = TaskLevelHeads[level];
        for (Task* t = first; t != nullptr && out.size() < 100000;) {
            out.push_back(t);
            t = t->next;
            if (t == first) break;
        }
        return out;
    }
    // The index of the first task named `name` in the level's ring, or -1.
    static int RingIndex(int level, const char* name) {
        const std::vector<Task*> all = Ring(level);
        for (size_t i = 0; i < all.size(); ++i)
            if (all[i]->name != nullptr && std::strcmp(all[i]->name, name) == 0) return int(i);
        return -1;
    }
    // Frames in play until "BgInit" has run its first step (the two players'
    // start pose holds the object levels first), then `more` frames; none
    // drawn.
    static void PlayPastTheStartPose(int more = 0) {
        SequenceState = 16;
        stagetest::UndrawnFrames undrawn;
        for (int f = 0; f < 1200 && stg55::BgTask != nullptr && stg55::BgTask->exec != &EmptyFunction; ++f)
            stagetest::StageFrame();
        for (int f = 0; f < more; ++f) stagetest::StageFrame();
    }
    // Level 2's tasks that no placement made.
    static int UnplacedObjectTasks() {
        int n = 0;
        for (Task* t : Ring(2))
            if (t->setEntry == nullptr) ++n;
        return n;
    }
    static void Explode(const VxVector& at, float size) {
        const VxVector still{0.0f, 0.0f, 0.0f};
        ExplosionHook(&at, &still, size, 0.0f);
    }
};

TEST_F(Stg55ModuleTest, TheRowSelectsTheModuleAndItsInitRunsInTheStagesOrder) {
    ASSERT_TRUE(StartStage());
    EXPECT_EQ(std::string(Stage55Mode.name, 8), "STG55   ");
    EXPECT_EQ(Stage55Mode.kind, ModeKindPlay);
    // The frame's 21 steps in order, said under the stage's name.
    std::vector<std::string> want;
    for (int n = 1; n <= kStageInitSteps; ++n) want.push_back("init " + std::to_string(n));
    EXPECT_EQ(StageStepLog(), want);
    EXPECT_EQ(stagetest::DebugLinesAfter("stg55 init: ").size(), size_t(kStageInitSteps));
    // "LiExec" first: ahead of the placements' manager on level 0.
    ASSERT_NE(stg55::LightsTask, nullptr);
    EXPECT_STREQ(stg55::LightsTask->name, "LiExec");
    const int lights = RingIndex(0, "LiExec"), placements = RingIndex(0, "SetObject");
    ASSERT_GE(lights, 0);
    ASSERT_GE(placements, 0);
    EXPECT_LT(lights, placements);
    EXPECT_EQ(stg55::LightsTask->display, &stg55::LightsDisplay);
    EXPECT_NE(LandManagerTask, nullptr);
    EXPECT_FALSE(StageFrameNow.visibilityLoaded) << "no visibility map";
    // The two-player set files.
    EXPECT_EQ(duelscene::SetEntries(), fixture::kStage55TwoPlayerEntries);
    // The list.
    const ObjectList* list = Stage55ObjectList();
    ASSERT_NE(list, nullptr);
    ASSERT_EQ(list->count, 81u);
    const ObjectList* base = Stage27ObjectList();
    for (int i = 0; i < 80; ++i) {
        SCOPED_TRACE(i);
        EXPECT_STREQ(list->rows[i].name, base->rows[i].name);
        EXPECT_EQ(list->rows[i].workFlags, base->rows[i].workFlags);
        EXPECT_EQ(list->rows[i].flags, base->rows[i].flags);
        EXPECT_EQ(list->rows[i].rangeSquared, base->rows[i].rangeSquared);
        if (i != 33 && i != 70) {
            EXPECT_EQ(list->rows[i].load, base->rows[i].load);
        }
    }
    EXPECT_STREQ(list->rows[33].name, "MINIMAL");
    EXPECT_EQ(list->rows[33].load, CheckRangeOutExec);
    EXPECT_STREQ(list->rows[70].name, "SHUTTER");
    EXPECT_EQ(list->rows[70].load, &station_shutter::LoadObjectShutter24);
    EXPECT_EQ(list->rows[70].flags, 1);
    EXPECT_EQ(list->rows[70].rangeSquared, 1000.0f * 1000.0f);
    EXPECT_STREQ(list->rows[80].name, "ITEMBOXBAL GEN");
    EXPECT_EQ(list->rows[80].workFlags, 0x02);
    EXPECT_EQ(list->rows[80].flags, 0);
    EXPECT_EQ(list->rows[80].load, FindObjectLoadFunction("ITEMBOXBAL GEN"));
    EXPECT_NE(list->rows[80].load, nullptr);
    EXPECT_EQ(list->rows[67].load, &LoadObjectFogColour);
    EXPECT_EQ(list->rows[72].load, &LoadObjectCont);
    EXPECT_EQ(list->rows[77].load, &LoadObjectSpark);
    EXPECT_EQ(list->rows[78].load, &LoadObjectRedLampA);
    EXPECT_EQ(list->rows[79].load, &LoadObjectRedLampB);
    // Stage 27's default lights under the file's first record.
    EXPECT_FLOAT_EQ(StageLights[0].diffuse, fixture::kStage55LightDiffuse);
    EXPECT_FLOAT_EQ(StageLights[0].ambient, fixture::kStage55LightAmbient);
    EXPECT_FLOAT_EQ(StageLights[1].diffuse, kStage27DefaultLights[1].diffuse);
    EXPECT_FLOAT_EQ(StageLights[1].ambient, kStage27DefaultLights[1].ambient);
    EXPECT_FLOAT_EQ(StageLights[2].diffuse, kStage27DefaultLights[0].diffuse);
    EXPECT_FLOAT_EQ(StageLights[2].ambient, kStage27DefaultLights[0].ambient);
    // Stage 27's music, bank and effect table; no fog task; the hooks.
    EXPECT_EQ(CurrentBgmName(), fixture::kStage27Music);
    EXPECT_EQ(SoundEffectTables[0], Stage27Frame().seTable);
    EXPECT_NE(SoundEffectTables[0], nullptr);
    EXPECT_EQ(FogTask, nullptr);
    EXPECT_EQ(vxFogSettings.enable, 1);
    EXPECT_EQ(ExplosionHook, &Stage55LightBombHook);
    EXPECT_EQ(UnfoggedItemsFlag, 1);
    ASSERT_NE(CharacterMotionTable[86].motion, nullptr);
    EXPECT_EQ(CharacterMotionTable[86].nodeCount, 33);
    // "BgInit" on level 1; the light-calculation mode word 1 once it ran.
    ASSERT_NE(stg55::BgTask, nullptr);
    EXPECT_STREQ(stg55::BgTask->name, "BgInit");
    EXPECT_EQ(VxLightAttenCode, 2) << "before \"BgInit\" ran";
    PlayPastTheStartPose();
    EXPECT_EQ(VxLightAttenCode, 1);
    EXPECT_EQ(stg55::BgTask->exec, &EmptyFunction);
    SequenceState = 0;
    EndStage();
}

TEST_F(Stg55ModuleTest, InOnePlayerPlayThePlainSetFilesAreRead) {
    ASSERT_TRUE(StartStage(false));
    EXPECT_EQ(duelscene::SetEntries(), fixture::kStage55PlainEntries);
    EndStage();
}

TEST_F(Stg55ModuleTest, WithoutTheTwoPlayerSetFilesThePlainOnesAreRead) {
    // The sample tree without the two-player pair.
    std::remove((tree_->Root() + "/resource/gd_PC/set0055_2p_s.bin").c_str());
    std::remove((tree_->Root() + "/resource/gd_PC/set0055_2p_u.bin").c_str());
    ASSERT_TRUE(StartStage());
    EXPECT_EQ(duelscene::SetEntries(), fixture::kStage55PlainEntries);
    EndStage();
}

// S += (L - S) x 0.38, then L = 0.968 L + 0.8 x blasts + the stage's own
// level, cut at 5.0; the blast count, the stage's level and stage 27's level
// are cleared every frame.
TEST_F(Stg55ModuleTest, TheFlashFollowsTheDynamiteBlastsAndStage27sLevelIsClearedEachFrame) {
    ASSERT_TRUE(StartStage());
    struct Frame {
        int blasts;
        float own;
        float stage27;
    } const frames[] = {{1, 0, 0},    {0, 0, 0.7f}, {3, 0, 0},    {0, 0, 0}, {10, 0, 5.0f}, {0, 0, 0},
                        {0, 0.5f, 0}, {2, 0, 0},    {0, 0, 3.0f}, {0, 0, 0}, {7, 0, 0},     {0, 0, 0}};
    double l = Stage55FlashLevel(), s = Stage55FlashSmooth();
    ASSERT_EQ(l, 0.0);
    ASSERT_EQ(s, 0.0);
    for (const Frame& f : frames) {
        DynamiteBlastCount = f.blasts;
        Stage55LightBombLevel = f.own;
        LightBombLevel = f.stage27;
        Stage55Exec();
        s += (l - s) * 0.38;
        l = 0.968 * l + 0.8 * f.blasts + f.own;
        if (l > 5.0) l = 5.0;
        EXPECT_NEAR(Stage55FlashLevel(), l, 1e-5) << f.blasts;
        EXPECT_NEAR(Stage55FlashSmooth(), s, 1e-5) << f.blasts;
        EXPECT_EQ(DynamiteBlastCount, 0);
        EXPECT_EQ(Stage55LightBombLevel, 0.0f);
        EXPECT_EQ(LightBombLevel, 0.0f) << "stage 27's level does not grow here";
    }
    // Ten blasts at once: cut to 5.0.
    DynamiteBlastCount = 10;
    Stage55Exec();
    EXPECT_FLOAT_EQ(Stage55FlashLevel(), 5.0f);
    EndStage();
}

TEST_F(Stg55ModuleTest, ExplosionsOfSizeOneOrLessMakeNoLightBombAndNoneRaisesAFlashLevel) {
    ASSERT_TRUE(StartStage());
    const VxVector at = LandViewCameras[0].pos;
    for (float size : {1.0f, 0.5f, 0.0f, -4.0f}) {
        Explode(at, size);
        EXPECT_EQ(stg27::LightBombInUse, 0u) << size;
        EXPECT_EQ(stg27::LightBombSlots[3], nullptr) << size;
        EXPECT_EQ(LightBombLevel, 0.0f) << size;
    }
    // Above 1: a bomb in slot 3 at V = size x 0.1, stage 27's level untouched;
    // a second feeds it up to 2.0.
    Explode(at, 6.0f);
    Task* bomb = stg27::LightBombSlots[3];
    ASSERT_NE(bomb, nullptr);
    EXPECT_EQ(stg27::LightBombInUse, 1u << 3);
    EXPECT_FLOAT_EQ(stg27::LightBombLevelOf(bomb), 0.6f);
    EXPECT_EQ(LightBombLevel, 0.0f);
    Explode(VxVector{at.x + 3000.0f, at.y, at.z}, 30.0f);
    EXPECT_EQ(stg27::LightBombSlots[4], nullptr);
    EXPECT_FLOAT_EQ(stg27::LightBombLevelOf(bomb), 2.0f);
    EXPECT_EQ(Stage55FlashLevel(), 0.0f);
    EndStage();
    EXPECT_EQ(stg27::LightBombInUse, 0u);
}

TEST_F(Stg55ModuleTest, TheMinimalPlacementOnlyKeepsToItsRange) {
    ASSERT_TRUE(StartStage());
    const int unplaced = UnplacedObjectTasks();
    PlayPastTheStartPose(120);
    Task* minimal = nullptr;
    for (Task* t : Ring(2))
        if (t->setEntry != nullptr && t->objectWork != nullptr &&
            std::fabs(t->objectWork->pos.x - fixture::kStage55MinimalAt[0]) < 0.01f &&
            std::fabs(t->objectWork->pos.z - fixture::kStage55MinimalAt[2]) < 0.01f)
            minimal = t;
    ASSERT_NE(minimal, nullptr) << "the MINIMAL placement beside player 0 is loaded";
    EXPECT_EQ(minimal->exec, CheckRangeOutExec);
    EXPECT_EQ(minimal->child, nullptr);
    // Nothing was made beside it: no small animal, no other task of level 2
    // that no placement made.
    EXPECT_EQ(UnplacedObjectTasks(), unplaced);
    SequenceState = 0;
    EndStage();
}

TEST_F(Stg55ModuleTest, TheFreePutsLightsOneToFourOutAndTheModeWordBackWithNoBlockLeft) {
    // A first run starts what stays between stages (the message system).
    ASSERT_TRUE(StartStage());
    UnloadStage();
    const size_t before = GameBlocksHeld();
    ASSERT_TRUE(StartStage());
    PlayPastTheStartPose();
    SequenceState = 0;
    ASSERT_EQ(VxLightAttenCode, 1);
    Explode(LandViewCameras[0].pos, 10.0f);
    ASSERT_NE(stg27::LightBombSlots[3], nullptr);
    VxActiveLightMask = 0x1Fu;
    LightBombLevel = 3.0f;
    UnloadStage();
    TwoPlayerMode = 0;
    EXPECT_EQ(VxActiveLightMask & 0x1Eu, 0u) << "lights 1 to 4";
    EXPECT_EQ(VxLightAttenCode, 2);
    EXPECT_EQ(stg55::LightsTask, nullptr);
    EXPECT_EQ(stg55::BgTask, nullptr);
    EXPECT_EQ(ExplosionHook, nullptr);
    EXPECT_EQ(UnfoggedItemsFlag, 0);
    EXPECT_EQ(stg27::LightBombInUse, 0u);
    EXPECT_EQ(LightBombLevel, 0.0f);
    EXPECT_EQ(CharacterMotionTable[86].motion, nullptr) << "slot 86 back as it was";
    EXPECT_EQ(GameBlocksHeld(), before) << "no block of the stage is left";
}

TEST_F(Stg55ModuleTest, TwelveHundredTwoPlayerFramesKeepBothPlayersTheLightsAndTheModeWord) {
    ASSERT_TRUE(StartStage());
    SequenceState = 16;
    int cleared = 0;
    {
        stagetest::UndrawnFrames undrawn;
        for (int f = 0; f < 1200; ++f) {
            // What the capsule bombs and zones of stage 27 would feed it.
            LightBombLevel += 0.5f;
            stagetest::StageFrame();
            if (LightBombLevel == 0.0f) ++cleared;
        }
    }
    // Held through the start pose, then cleared by the stage's exec every
    // frame: it never grows past what one frame adds.
    EXPECT_GE(cleared, 600);
    EXPECT_EQ(LightBombLevel, 0.0f);
    EXPECT_NE(PlayerObjectWorks[0], nullptr);
    EXPECT_NE(PlayerObjectWorks[1], nullptr);
    EXPECT_NE(stg55::LightsTask, nullptr);
    EXPECT_EQ(VxLightAttenCode, 1);
    EXPECT_EQ(ExplosionHook, &Stage55LightBombHook);
    SequenceState = 0;
    EndStage();
}

// ---- The lights of each screen

// Spot coefficients of kind 2 for a cone: -c / (1 - c), 1 / (1 - c) and c.
void ExpectKind2Spot(const VxLight& l, double degrees) {
    const double c = std::cos(degrees * kPi55 / 180.0);
    EXPECT_NEAR(l.spot[0], -c / (1.0 - c), 2e-3 * std::fabs(c / (1.0 - c)));
    EXPECT_NEAR(l.spot[1], 1.0 / (1.0 - c), 2e-3 / (1.0 - c));
    EXPECT_NEAR(l.spot[2], 0.0, 1e-6);
    EXPECT_NEAR(l.spot[3], c, 1e-5);
}

TEST_F(Stg55ModuleTest, EachScreenUploadsItsOwnPlayersHeadlightAndTheArenaSpot) {
    ASSERT_TRUE(StartStage());
    ASSERT_NE(vxShaderSet, nullptr);
    ASSERT_NE(PlayerObjectWorks[0], nullptr);
    ASSERT_NE(PlayerObjectWorks[1], nullptr);
    PlayerObjectWorks[0]->pos = {100.0f, 0.0f, 50.0f};
    PlayerObjectWorks[0]->ang = {0, 0, 0};
    PlayerObjectWorks[1]->pos = {-200.0f, 30.0f, 10.0f};
    PlayerObjectWorks[1]->ang = {0, 0x4000, 0};
    // The view matrix the identity (no camera view taken): the values stay
    // in world terms.
    const int32_t cameras = CameraCountInUse;
    CameraCountInUse = 0;
    vxPushMatrix();
    vxIdentityMatrix(vxCurrentMatrix());
    // The headlight's direction: (-1, -0.2, 0) normalised, turned about Y by
    // 0x8000 minus the player's angle; placed 10 above the player, 8 behind.
    const double n = std::sqrt(1.04);
    struct Screen {
        int viewport;
        VxVector dir;
        VxVector at;
    } const screens[] = {
        // Turned a half turn: (1, -0.2, 0) / n.
        {0, {float(1.0 / n), float(-0.2 / n), 0.0f}, {float(100.0 - 8.0 / n), float(10.0 + 1.6 / n), 50.0f}},
        // Turned a quarter turn: the direction along z.
        {1, {0.0f, float(-0.2 / n), float(1.0 / n)}, {-200.0f, float(40.0 + 1.6 / n), float(10.0 - 8.0 / n)}},
    };
    for (const Screen& s : screens) {
        SCOPED_TRACE(s.viewport);
        CurrentViewportIndex = s.viewport;
        VxActiveLightMask = 0;
        std::memset(vxShaderSet->lights, 0, sizeof vxShaderSet->lights);
        stg55::LightsTask->display(stg55::LightsTask);
        EXPECT_EQ(VxActiveLightMask, vxLightMaskBits[1] | vxLightMaskBits[2]);
        // Light 2 (enable bit 4): shader slot 2.
        const VxLight& head = vxShaderSet->lights[2];
        // Colours are kept in 8-bit steps.
        EXPECT_NEAR(head.color[0], 1.0f, 1.0f / 255.0f);
        EXPECT_NEAR(head.color[1], 1.0f, 1.0f / 255.0f);
        EXPECT_NEAR(head.color[2], 0.8f, 1.0f / 255.0f);
        ExpectKind2Spot(head, 35.0);
        EXPECT_FLOAT_EQ(head.atten[0], 1.0f);
        EXPECT_FLOAT_EQ(head.atten[1], 0.0f);
        EXPECT_FLOAT_EQ(head.atten[2], 0.0000720f);
        EXPECT_NEAR(head.dir[0], s.dir.x, 2e-4);
        EXPECT_NEAR(head.dir[1], s.dir.y, 2e-4);
        EXPECT_NEAR(head.dir[2], s.dir.z, 2e-4);
        EXPECT_NEAR(head.pos[0], s.at.x, 2e-3);
        EXPECT_NEAR(head.pos[1], s.at.y, 2e-3);
        EXPECT_NEAR(head.pos[2], s.at.z, 2e-3);
        // Light 1 (enable bit 2): shader slot 1.
        const VxLight& arena = vxShaderSet->lights[1];
        EXPECT_NEAR(arena.color[0], 0.5f, 1.0f / 255.0f);
        EXPECT_NEAR(arena.color[1], 1.0f, 1.0f / 255.0f);
        EXPECT_NEAR(arena.color[2], 0.6f, 1.0f / 255.0f);
        ExpectKind2Spot(arena, 41.0);
        uint32_t bits[3] = {};
        std::memcpy(bits, arena.atten, sizeof bits);
        EXPECT_EQ(bits[0], 0x3F800000u);
        EXPECT_EQ(bits[1], 0x3ABF258Bu);
        EXPECT_EQ(bits[2], 0x35F4AAF0u);
        EXPECT_FLOAT_EQ(arena.pos[0], 0.0f);
        EXPECT_FLOAT_EQ(arena.pos[1], 280.0f);
        EXPECT_FLOAT_EQ(arena.pos[2], 0.0f);
        EXPECT_FLOAT_EQ(arena.dir[0], 0.0f);
        EXPECT_FLOAT_EQ(arena.dir[1], -1.0f);
        EXPECT_FLOAT_EQ(arena.dir[2], 0.0f);
    }
    // A screen whose player is gone has the arena's spot alone, also after
    // the other screen's pass put its headlight on.
    ObjectWork* second = PlayerObjectWorks[1];
    PlayerObjectWorks[1] = nullptr;
    CurrentViewportIndex = 0;
    VxActiveLightMask = 0;
    stg55::LightsTask->display(stg55::LightsTask);
    ASSERT_EQ(VxActiveLightMask, vxLightMaskBits[1] | vxLightMaskBits[2]);
    CurrentViewportIndex = 1;
    stg55::LightsTask->display(stg55::LightsTask);
    EXPECT_EQ(VxActiveLightMask, vxLightMaskBits[1]);
    PlayerObjectWorks[1] = second;
    CurrentViewportIndex = 0;
    vxPopMatrix();
    CameraCountInUse = cameras;
    EndStage();
}

// Split screen through every pass of a frame: the land manager's display
// draws the land and then grey probe quads just above it; each camera looks straight
// down from 300 above one probe. Player 0 stands at (-400, 0, 0) facing -x,
// player 1 at (400, 0, 0) facing +x, both outside the arena's spot (its cone
// of 41 degrees from 280 up reaches about 243 across); 40 ahead of each the
// floor lies in that player's headlight, and the arena's centre in the spot.
VxVector gProbes55[2] = {};
modeltest::FlatQuad* gQuad55 = nullptr;

void ProbesOverTheLand55(Task* task) {
    // The land as the frame draws it, then the probes just above it, with
    // the land's own stage light.
    LandManagerDisplay(task);
    SetStageLight(2);
    for (const VxVector& p : gProbes55) {
        vxPushMatrix();
        vxTranslateMatrix(nullptr, p.x, p.y, p.z);
        vxDrawChunkModel(&gQuad55->model);
        vxPopMatrix();
    }
}

TEST_F(Stg55ModuleTest, EachScreensFloorIsLitByItsOwnPlayersHeadlightAndTheArenaSpot) {
    ASSERT_TRUE(StartStage());
    // The light-calculation mode word 1 ("BgInit" ran): the spot lights take
    // their cones.
    PlayPastTheStartPose();
    ASSERT_EQ(VxLightAttenCode, 1);
    ASSERT_NE(PlayerObjectWorks[0], nullptr);
    ASSERT_NE(PlayerObjectWorks[1], nullptr);
    ASSERT_EQ(CameraCountInUse, 2);
    Task* land = stagetest::FindTask(1, "LandManager");
    ASSERT_NE(land, nullptr);
    modeltest::FlatQuad quad = modeltest::FlatQuad::Level(-5.0f, 5.0f, -5.0f, 5.0f, 0.0f, 160, 160, 160);
    gQuad55 = &quad;
    land->display = &ProbesOverTheLand55;
    const int32_t savedViewports = ActiveViewportCount;
    const uint8_t savedPose = PoseEffectActive, savedLayout = CameraSplitLayout, savedSingle = CameraSingleViewport;
    ActiveViewportCount = 2;
    CameraSingleViewport = 0;
    CameraSplitLayout = 0;
    PoseEffectActive = 0;
    const VxVector ahead0{-440.0f, 0.0f, 0.0f}, ahead1{440.0f, 0.0f, 0.0f}, centre{0.0f, 0.0f, 30.0f};
    const VxVector dark{0.0f, 0.0f, 560.0f};  // outside every light
    // The colours at each viewport's centre, each camera above its probe.
    auto centres = [&](const VxVector& under0, const VxVector& under1) {
        PlayerObjectWorks[0]->pos = {-400.0f, 0.0f, 0.0f};
        PlayerObjectWorks[0]->ang = {0, 0x8000, 0};
        if (PlayerObjectWorks[1] != nullptr) {
            PlayerObjectWorks[1]->pos = {400.0f, 0.0f, 0.0f};
            PlayerObjectWorks[1]->ang = {0, 0, 0};
        }
        gProbes55[0] = {under0.x, 1.0f, under0.z};
        gProbes55[1] = {under1.x, 1.0f, under1.z};
        for (int n = 0; n < 2; ++n) {
            CameraState& c = CameraBlocks[n].state;
            c.eye = {gProbes55[n].x, gProbes55[n].y + 300.0f, gProbes55[n].z};
            c.look = {0.0f, -1.0f, 0.0001f};
            c.angleZ = 0;
            CameraBlocks[n].shakeOffset = {0.0f, 0.0f, 0.0f};
        }
        ClearFrame();
        ++DrawnFrameCount;
        DisplayAllTasksSplit();
        // As the frame's display does after the split passes: the whole
        // screen's viewport back, so that the next clear takes both halves
        // (a clear keeps to the viewport: left at the second half, the first
        // half would keep the last frame's colours and depths).
        SetScreenViewport(&FullScreenViewportRecord);
        ApplyScreenViewport(0);
        const std::vector<uint8_t> frame = Frame();
        std::vector<duelscene::Rgb> out;
        for (int n = 0; n < 2; ++n) {
            const CameraViewportRecord* r = CameraViewportOf(n);
            out.push_back(duelscene::Channels(Pixel(frame, int(r->centerX), int(r->centerY))));
        }
        return out;
    };
    // Both views, each over its own player's floor (player 0 on the left).
    const std::vector<duelscene::Rgb> unlit = centres(dark, dark);
    for (int n = 0; n < 2; ++n) {
        SCOPED_TRACE(n);
        ASSERT_GT(unlit[n].g, 0) << "the probes are drawn";
    }
    // Its own player's headlight: yellow-white, more red than blue.
    const std::vector<duelscene::Rgb> own = centres(ahead0, ahead1);
    // Never the other player's: over the other player's lit floor it stays as dark.
    const std::vector<duelscene::Rgb> other = centres(ahead1, ahead0);
    // The arena's spot: green above red and blue.
    const std::vector<duelscene::Rgb> spot = centres(centre, centre);
    for (int n = 0; n < 2; ++n) {
        SCOPED_TRACE(n);
        EXPECT_GT(own[n].r, unlit[n].r + 20);
        EXPECT_GT(own[n].r, own[n].b);
        EXPECT_EQ(other[n].r, unlit[n].r);
        EXPECT_EQ(other[n].g, unlit[n].g);
        EXPECT_EQ(other[n].b, unlit[n].b);
        EXPECT_GT(spot[n].g, unlit[n].g + 20);
        EXPECT_GT(spot[n].g, spot[n].r + 10);
        EXPECT_GT(spot[n].g, spot[n].b + 10);
    }
    // With player 1 gone its headlight goes out in its view; player 0's
    // stays in the first.
    ObjectWork* second = PlayerObjectWorks[1];
    PlayerObjectWorks[1] = nullptr;
    const std::vector<duelscene::Rgb> gone = centres(ahead0, ahead1);
    PlayerObjectWorks[1] = second;
    EXPECT_EQ(gone[1].r, unlit[1].r);
    EXPECT_EQ(gone[1].b, unlit[1].b);
    EXPECT_GT(gone[0].r, unlit[0].r + 20);
    ActiveViewportCount = savedViewports;
    PoseEffectActive = savedPose;
    CameraSplitLayout = savedLayout;
    CameraSingleViewport = savedSingle;
    gQuad55 = nullptr;
    EndStage();
}

}  // namespace

namespace {

// The background tree's lamp (a cube 130 above the tree's foot) seen face on
// from 50 in front: it shows texture 1 + (frame counter / 2) mod 13 of
// "bgtex55" (the fixture's colours); hidden screens draw no background.
TEST_F(Stg55ModuleTest, TheBackgroundLampShowsTextureOnePlusHalfTheFrameCounterModThirteen) {
    ASSERT_TRUE(StartStage());
    const float* t = fixture::kStage55TreeAt;
    const VxVector lamp{t[0], t[1] + 130.0f, t[2]};
    const VxVector eye{lamp.x, lamp.y, lamp.z + 50.0f}, look{0.0f, 0.0f, -1.0f};
    const int32_t cameras = CameraCountInUse;
    CameraCountInUse = 0;  // the test's camera, not the stage's
    const uint32_t saved = StageFrameCounter;
    struct Case {
        uint32_t frame;
        int texture;
    } const cases[] = {{0, 1}, {1, 1}, {2, 2}, {3, 2}, {24, 13}, {25, 13}, {26, 1}, {100, 12}, {1000, 7}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.frame);
        StageFrameCounter = c.frame;
        const std::vector<uint8_t> frame = ShootFromTestCamera(eye, look);
        const uint32_t want = fixture::kStage55BgColours[c.texture] & 0x00FFFFFFu;
        const uint32_t got = PixelOfWorldPoint(frame, eye, look, lamp) & 0x00FFFFFFu;
        EXPECT_TRUE(modeltest::Near(got, want, 8)) << std::hex << got << " for " << want;
    }
    HideObjectsMode = 1;
    StageFrameCounter = 2;
    const std::vector<uint8_t> hidden = ShootFromTestCamera(eye, look);
    EXPECT_EQ(PixelOfWorldPoint(hidden, eye, look, lamp) & 0x00FFFFFFu, 0u) << "screen 0 hidden";
    HideObjectsMode = 0;
    StageFrameCounter = saved;
    CameraCountInUse = cameras;
    EndStage();
}

}  // namespace
