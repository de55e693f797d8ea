// Stage 16's module: the floor states and the land masks of "BgClip" (by
// height, the height before, x, the inside-the-column view, one player), the
// player light near the column (its values on the axis and 300 away, slot 10
// a step behind, the index back to 0 on the step that rises through 600), the
// ambient wind's volume by the eye's distance (on the sounding channels) and
// its order of calls; and over the sample tree: the init's and the free's
// steps with the stage's values (85 rows, no fog, the hint texts of "eh0016"
// with the hunt's twelve rows, motion 86 of 62 nodes, the stage's tasks),
// "Bg2Exec" made on the first step only, 600 steps in one- and two-player
// play, the level test at 600, the drawn land of only the current floor (by
// pixels), and the free clearing only the hooks the init filled.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <string>
#include <vector>

#include "port/qtx_datadll.h"
#include "port/vx_view.h"
#include "src/camera/camera.h"
#include "src/figure/brakkon/hunt_manager.h"
#include "src/kernel/main_gc.h"
#include "src/kernel/mode.h"
#include "src/kernel/sequence.h"
#include "src/kernel/stage_session.h"
#include "src/kernel/task.h"
#include "src/land/land.h"
#include "src/object/objects.h"
#include "src/object/set.h"
#include "src/object/stage_lights.h"
#include "src/player/player.h"
#include "src/player/playersub.h"
#include "src/sound/sound.h"
#include "src/stagecommon/stage_skeleton.h"
#include "src/stg16/stg16.h"
#include "src/stg16/stg16_data.h"
#include "src/stg16/stg16_level.h"
#include "tests/support/debug_lines.h"
#include "tests/support/first_stage_module_scene.h"
#include "tests/support/level_tasks.h"
#include "tests/support/stage_frame.h"
#include "tools/fixture/sample_stage16.h"

namespace {

// ---- "BgClip" and the player light without a stage: players and cameras of
// the test's own.

class Stg16ClipTest : public ::testing::Test {
protected:
    void SetUp() override {
        for (int i = 0; i < 2; ++i) {
            savedPlayers_[i] = PlayerObjectWorks[i];
            PlayerObjectWorks[i] = nullptr;
            savedCameras_[i] = CameraStates[i];
            CameraStates[i] = nullptr;
        }
        savedMasks_[0] = LandVisibilityMask[0];
        savedMasks_[1] = LandVisibilityMask[1];
        savedIndexes_ = StageLightIndexes;
        savedSlot_ = StageLights[10];
    }
    void TearDown() override {
        for (int i = 0; i < 2; ++i) {
            PlayerObjectWorks[i] = savedPlayers_[i];
            CameraStates[i] = savedCameras_[i];
        }
        LandVisibilityMask[0] = savedMasks_[0];
        LandVisibilityMask[1] = savedMasks_[1];
        StageLightIndexes = savedIndexes_;
        StageLights[10] = savedSlot_;
    }
    // One "BgClip" step with player 0 at (x, y, 0) after a step at (x, previousY, 0),
    // from the floor state `state`.
    uint32_t ClipAt(float x, float y, float previousY, uint8_t state) {
        Stage16FloorStates[0] = state;
        Stage16PreviousPositions[0] = {x, previousY, 0.0f};
        player_[0].pos = {x, y, 0.0f};
        PlayerObjectWorks[0] = &player_[0];
        Stage16BgClip(nullptr);
        return LandVisibilityMask[0];
    }
    ObjectWork player_[2]{};
    CameraState camera_[2]{};
    ObjectWork* savedPlayers_[2]{};
    CameraState* savedCameras_[2]{};
    uint32_t savedMasks_[2]{};
    StageLightState savedIndexes_{};
    StageLight savedSlot_{};
};

// Heights 569 to 601 after 500 (came up), 650 (came down) and 580 (in the
// band): 570 and below lower, 600 and above upper, between them upper after
// 500, lower after 650 and the state it had after 580.
TEST_F(Stg16ClipTest, TheFloorStateFollowsTheHeightAndWhereThePlayerCameFrom) {
    struct Case {
        float y, previous;
        uint8_t before, after;
    };
    const Case cases[] = {
        {569, 500, 0, 1}, {569, 650, 0, 1}, {569, 580, 0, 1}, {570, 500, 0, 1}, {570, 650, 0, 1},
        {570, 580, 0, 1}, {571, 500, 1, 0}, {571, 650, 0, 1}, {571, 580, 0, 0}, {571, 580, 1, 1},
        {599, 500, 1, 0}, {599, 650, 0, 1}, {599, 580, 0, 0}, {599, 580, 1, 1}, {600, 500, 1, 0},
        {600, 650, 1, 0}, {600, 580, 1, 0}, {601, 500, 1, 0}, {601, 650, 1, 0}, {601, 580, 1, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.y << " after " << c.previous << " from " << int(c.before));
        const uint32_t mask = ClipAt(0.0f, c.y, c.previous, c.before);
        EXPECT_EQ(Stage16FloorStates[0], c.after);
        EXPECT_EQ(mask, c.after == 1 ? 0x1Eu : 0x1400u);
        // The position became the one of the last step.
        EXPECT_EQ(Stage16PreviousPositions[0].y, c.y);
    }
}

// The masks by x: below 0x1E west of 580, 0x100000 from it; above 0xC00
// west of -275, 0x1400 to 900, 0x1C00 from it. One player: viewport 1's
// mask stays 0.
TEST_F(Stg16ClipTest, TheMasksGoByXOnEachFloorAndTheSecondViewStaysEmptyForOnePlayer) {
    struct Case {
        float x;
        uint32_t below, above;
    };
    const Case cases[] = {
        {-900, 0x1E, 0xC00},     {-276, 0x1E, 0xC00},     {-275, 0x1E, 0x1400},
        {0, 0x1E, 0x1400},       {579, 0x1E, 0x1400},     {580, 0x100000, 0x1400},
        {899, 0x100000, 0x1400}, {900, 0x100000, 0x1C00}, {1500, 0x100000, 0x1C00},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.x);
        LandVisibilityMask[1] = 0x12345u;
        EXPECT_EQ(ClipAt(c.x, 100.0f, 100.0f, 1), c.below);
        EXPECT_EQ(LandVisibilityMask[1], 0u);
        LandVisibilityMask[1] = 0x12345u;
        EXPECT_EQ(ClipAt(c.x, 700.0f, 700.0f, 0), c.above);
        EXPECT_EQ(LandVisibilityMask[1], 0u);
    }
}

// A camera below 550, more than 40 from the axis, looking at a player within
// 65 of it on the upper floor gets the lower masks; at 550, 40 from the axis
// or with the player 65 away, the upper ones.
TEST_F(Stg16ClipTest, TheInsideTheColumnViewGivesTheLowerMasks) {
    struct Case {
        VxVector eye;
        float playerX;
        uint32_t mask;
    };
    const Case cases[] = {
        {{300.0f, 500.0f, 0.0f}, 210.0f, 0x1E},   {{200.0f, 549.0f, 41.0f}, 200.0f, 0x1E},
        {{300.0f, 550.0f, 0.0f}, 210.0f, 0x1400}, {{240.0f, 500.0f, 0.0f}, 210.0f, 0x1400},
        {{300.0f, 500.0f, 0.0f}, 265.0f, 0x1400}, {{300.0f, 500.0f, 0.0f}, 264.0f, 0x1E},
    };
    CameraStates[0] = &camera_[0];
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.eye.x << "," << c.eye.y << "," << c.eye.z << " player " << c.playerX);
        camera_[0].eye = c.eye;
        EXPECT_EQ(ClipAt(c.playerX, 700.0f, 700.0f, 0), c.mask);
        // The floor state stays the upper one: only the view changes.
        EXPECT_EQ(Stage16FloorStates[0], 0);
    }
}

// Two players, each his own floor and view: player 1 below in viewport 1,
// player 0 above in viewport 0.
TEST_F(Stg16ClipTest, EachPlayerSetsTheMaskOfHisOwnView) {
    player_[0].pos = {1000.0f, 700.0f, 0.0f};
    player_[1].pos = {100.0f, 20.0f, 0.0f};
    PlayerObjectWorks[0] = &player_[0];
    PlayerObjectWorks[1] = &player_[1];
    Stage16PreviousPositions[0] = player_[0].pos;
    Stage16PreviousPositions[1] = player_[1].pos;
    Stage16BgClip(nullptr);
    EXPECT_EQ(LandVisibilityMask[0], 0x1C00u);
    EXPECT_EQ(LandVisibilityMask[1], 0x1Eu);
    EXPECT_EQ(Stage16FloorStates[0], 0);
    EXPECT_EQ(Stage16FloorStates[1], 1);
}

void ExpectStg16Light(const StageLight& l, float ambient, float rg, float b, const VxVector& towards) {
    EXPECT_FLOAT_EQ(l.diffuse, 1.0f);
    EXPECT_NEAR(l.ambient, ambient, 1e-6f);
    EXPECT_NEAR(l.rgb[0], rg, 1e-6f);
    EXPECT_NEAR(l.rgb[1], rg, 1e-6f);
    EXPECT_NEAR(l.rgb[2], b, 1e-6f);
    const float n = std::sqrt(towards.x * towards.x + towards.y * towards.y + towards.z * towards.z);
    EXPECT_NEAR(l.dir[0], towards.x / n, 1e-5f);
    EXPECT_NEAR(l.dir[1], towards.y / n, 1e-5f);
    EXPECT_NEAR(l.dir[2], towards.z / n, 1e-5f);
}

// On the axis the light is (1, ambient 0.1, 0.85, 0.85, 1); 300 away
// (0.45, 0.4, 0.4, 0.5), 150 away halfway; slot 10 always gets the previous
// step's values; rising through 600 puts the index back to 0 on that step,
// and above it the index is not written again.
TEST_F(Stg16ClipTest, ThePlayerLightFollowsTheDistanceFromTheAxisOneStepBehindInSlotTen) {
    const StageLight marker = {{1.0f, 2.0f, 3.0f}, 4.0f, 5.0f, {6.0f, 7.0f, 8.0f}};
    Stage16PlayerLightTemplate = marker;
    Stage16PreviousHeight = 100.0f;
    PlayerObjectWorks[0] = &player_[0];
    SetPlayerLightIndex(0, 0);

    player_[0].pos = {200.0f, 100.0f, 0.0f};
    CalcLightForPlayer(nullptr);
    EXPECT_EQ(StageLightIndexes.player[0], 10);
    EXPECT_EQ(StageLights[10].ambient, marker.ambient);
    EXPECT_EQ(StageLights[10].rgb[2], marker.rgb[2]);
    ExpectStg16Light(Stage16PlayerLightTemplate, 0.1f, 0.85f, 1.0f, {0.0f, -500.0f, 0.0f});

    player_[0].pos = {200.0f, 100.0f, -300.0f};
    CalcLightForPlayer(nullptr);
    ExpectStg16Light(StageLights[10], 0.1f, 0.85f, 1.0f, {0.0f, -500.0f, 0.0f});
    ExpectStg16Light(Stage16PlayerLightTemplate, 0.45f, 0.4f, 0.5f, {0.0f, -500.0f, -300.0f});

    player_[0].pos = {350.0f, 300.0f, 0.0f};
    CalcLightForPlayer(nullptr);
    ExpectStg16Light(StageLights[10], 0.45f, 0.4f, 0.5f, {0.0f, -500.0f, -300.0f});
    ExpectStg16Light(Stage16PlayerLightTemplate, 0.275f, 0.625f, 0.75f, {150.0f, -300.0f, 0.0f});
    const StageLight kept = StageLights[10];

    // Up through 600: the index back to 0 that step, slot 10 left.
    player_[0].pos = {350.0f, 600.0f, 0.0f};
    CalcLightForPlayer(nullptr);
    EXPECT_EQ(StageLightIndexes.player[0], 0);
    EXPECT_EQ(StageLights[10].ambient, kept.ambient);
    EXPECT_EQ(Stage16PreviousHeight, 600.0f);
    SetPlayerLightIndex(0, 7);
    player_[0].pos = {350.0f, 700.0f, 0.0f};
    CalcLightForPlayer(nullptr);
    EXPECT_EQ(StageLightIndexes.player[0], 7);
}

TEST(Stg16Ambient, TheVolumeFallsFromOneTwentyFiveWithinSeventyFiveToNothingFromFourHundred) {
    struct Case {
        float d;
        int32_t v;
    };
    // 125 (400 - D) / 325 truncated between.
    const Case cases[] = {{0.0f, 125}, {75.0f, 125}, {76.0f, 124}, {237.5f, 62}, {399.0f, 0}, {400.0f, 0}, {900.0f, 0}};
    for (const Case& c : cases) EXPECT_EQ(Stage16AmbientVolume(c.d), c.v) << c.d;
}

// ---- Over the sample tree

const char* const kStg16InitSteps[21] = {
    "Early tasks",  "Land",   "Light centre",  "Visibility map", "Texture lists", "Objects",     "Cameras",
    "Particles",    "Lights", "Music",         "Paths",          "Background",    "Death zones", "Stage motions",
    "Object hooks", "Fog",    "Object lights", "Messages",       "Stage hooks",   "Sound bank",  "Extras",
};
const char* const kStg16FreeSteps[11] = {
    "Hint boxes",    "Messages",  "Object lights", "Fog",  "Object hooks", "Particles",
    "Texture lists", "Placement", "Set data",      "Land", "Own clean-up",
};

// A hook of the test's own in a slot the stage would fill.
void Stg16TestHook() {}

class Stg16ModuleTest : public stagetest::FirstStageModuleScene {
protected:
    void SetUp() override {
        FirstStageModuleScene::SetUp();
        for (auto& o : Stg16DataOverride) o = nullptr;
    }
    void TearDown() override {
        for (auto& o : Stg16DataOverride) o = nullptr;
        FirstStageModuleScene::TearDown();
    }
    // The channel of `owner` sounding `effect`, or null.
    static const SoundChannel* ChannelOf(uint32_t owner, int32_t effect) {
        for (const SoundChannel& c : SoundChannels)
            if (c.owner == owner && c.effect == effect && c.state != 0) return &c;
        return nullptr;
    }
};

TEST_F(Stg16ModuleTest, InitAndFreeRunTheirStepsWithTheStagesValues) {
    WriteMessageSystemTables();
    CommonObjectHooks[3] = &Stg16TestHook;
    ASSERT_TRUE(StartStageAsSession(16, &Stg16Mode));
    stagetest::ExpectStepLinesInOrder("stg16", "init", kStg16InitSteps, 1, 21);
    ASSERT_NE(SetObjectList, nullptr);
    EXPECT_EQ(SetObjectList->count, 85u);
    EXPECT_EQ(ClearColour & 0x00FFFFFFu, 0x3232AAu);
    // No fog file: fog off.
    EXPECT_EQ(vxFogSettings.enable, 0);
    for (const std::string& line : stagetest::DebugLines) EXPECT_EQ(line.find("stg16_fog"), std::string::npos) << line;
    // The hunt's twelve rows and the 36 texts of "eh0016".
    ASSERT_NE(HuntHintRows, nullptr);
    EXPECT_EQ(HuntHintRowCount, 12);
    EXPECT_NE(HuntHintText(35), nullptr);
    EXPECT_EQ(HuntHintText(36), nullptr);
    EXPECT_NE(HintBoxMessageTable, nullptr);
    // Motion 86 of 62 nodes.
    ASSERT_NE(CharacterMotionAt(86), nullptr);
    EXPECT_EQ(CharacterMotionTable[86].nodeCount, 62);
    // The stage's tasks: "BgClip" ahead of the players, the light and the
    // background at level 1 (the light made first), the players' smoke.
    EXPECT_EQ(stagetest::CountTasks(0, "BgClip"), 1);
    EXPECT_EQ(stagetest::CountTasks(1, "CalcLightForPlayer"), 1);
    Task* bg = stagetest::FindTask(1, "BgExec");
    ASSERT_NE(bg, nullptr);
    EXPECT_EQ(bg->display, &Stage16SkyDisplay);
    EXPECT_EQ(bg->display3, &Stage16VortexDisplay);
    EXPECT_EQ(stagetest::CountTasks(1, "SmokeExec"), 1);
    EXPECT_EQ(stagetest::CountTasks(2, "Bg2Exec"), 0);
    // The hooks: slot 3 kept the test's own, the others the stage's.
    EXPECT_EQ(CommonObjectHooks[3], &Stg16TestHook);
    for (int slot : {0, 1, 2, 4, 5, 6, 8}) EXPECT_NE(CommonObjectHooks[slot], nullptr) << slot;
    EXPECT_EQ(CommonObjectHooks[7], nullptr);

    StageStepLog().clear();
    stagetest::DebugLines.clear();
    UnloadStage();
    stagetest::ExpectStepLinesInOrder("stg16", "free", kStg16FreeSteps, 1, 11);
    EXPECT_EQ(CommonObjectHooks[3], &Stg16TestHook);
    for (int slot : {0, 1, 2, 4, 5, 6, 8}) EXPECT_EQ(CommonObjectHooks[slot], nullptr) << slot;
    EXPECT_EQ(HuntHintRows, nullptr);
    EXPECT_EQ(HuntHintRowCount, -1);
    EXPECT_EQ(HuntHintText(0), nullptr);
    EXPECT_EQ(CharacterMotionAt(86), nullptr);
    EXPECT_EQ(LandVisibilityMask[0], 0xFFFFFFFFu);
}

// 600 steps in each play: "Bg2Exec" made on the first step (at its point,
// with the glow's sorted display) and never again; one player leaves
// viewport 1's mask 0, two set both.
TEST_F(Stg16ModuleTest, SixHundredStepsInOneAndTwoPlayerPlayMakeBg2ExecOnce) {
    WriteMessageSystemTables();
    for (bool two : {false, true}) {
        SCOPED_TRACE(two);
        ASSERT_TRUE(StartStageAsSession(16, &Stg16Mode, two));
        EXPECT_EQ(stagetest::CountTasks(1, "SmokeExec"), two ? 2 : 1);
        // The stage task's first step makes it: from then on there is one.
        // Two players are put in play at once, as their own tests do.
        if (two) SequenceState = 16;
        int made = -1, most = 0;
        {
            stagetest::UndrawnFrames undrawn;
            for (int step = 0; step < 600; ++step) {
                stagetest::StageFrames(1);
                const std::vector<Task*> glow = stagetest::Tasks(2, "Bg2Exec");
                most = std::max(most, int(glow.size()));
                if (made < 0 && glow.size() == 1u) {
                    made = step;
                    ASSERT_NE(glow[0]->objectWork, nullptr);
                    EXPECT_EQ(glow[0]->objectWork->pos.x, 220.0f);
                    EXPECT_EQ(glow[0]->objectWork->pos.y, 320.0f);
                    EXPECT_EQ(glow[0]->objectWork->pos.z, -30.0f);
                    EXPECT_EQ(glow[0]->sortedDisplay, &Stage16Bg2Display);
                    ASSERT_NE(StageModeTask, nullptr);
                    EXPECT_EQ(StageModeTask->exec, &EmptyFunction);
                }
            }
        }
        // One player: on the very first step; two: on the stage task's first
        // step once the start holds it no longer.
        if (two) {
            EXPECT_GE(made, 0);
        } else {
            EXPECT_EQ(made, 0);
        }
        EXPECT_EQ(most, 1);
        EXPECT_EQ(stagetest::CountTasks(2, "Bg2Exec"), 1);
        ASSERT_NE(PlayerObjectWorks[0], nullptr);
        EXPECT_NE(LandVisibilityMask[0], 0u);
        if (two) {
            EXPECT_NE(LandVisibilityMask[1], 0u);
        } else {
            EXPECT_EQ(LandVisibilityMask[1], 0u);
        }
        SequenceState = 0;
        UnloadStage();
    }
}

// An object at height 600 stands on the upper floor: on the other floor for
// a player below, on his own for a player at or above 600.
TEST_F(Stg16ModuleTest, AnObjectAtSixHundredIsOnTheUpperFloor) {
    WriteMessageSystemTables();
    ASSERT_TRUE(StartStageAsSession(16, &Stg16Mode));
    ObjectWork* p = PlayerObjectWorks[0];
    ASSERT_NE(p, nullptr);
    const VxVector at600{0.0f, 600.0f, 0.0f};
    p->pos = {0.0f, 100.0f, 0.0f};
    EXPECT_TRUE(IsOnOtherLevel(at600));
    p->pos = {0.0f, 600.0f, 0.0f};
    EXPECT_FALSE(IsOnOtherLevel(at600));
    p->pos = {0.0f, 599.0f, 0.0f};
    EXPECT_TRUE(IsOnOtherLevel(at600));
    UnloadStage();
}

// The ambient wind: above 600 the roar on K0 at the volume of the eye's
// distance from (200, 675, 0), the upper wind on K1 and the air on K6 at 70;
// at 600 and below the roar on K2 by (200, 75, 0), the two lower winds on K3
// and K4, the air on K6. The column's own sound on K5 first (the order of
// the starting calls; the roar's and the air's volumes on their channels).
TEST_F(Stg16ModuleTest, TheAmbientWindSoundsOnItsSevenOwnersAtTheVolumeOfTheEyesDistance) {
    WriteMessageSystemTables();
    ASSERT_TRUE(StartStageAsSession(16, &Stg16Mode));
    Task* bg = stagetest::FindTask(1, "BgExec");
    ASSERT_NE(bg, nullptr);
    ObjectWork* p = PlayerObjectWorks[0];
    CameraState* camera = CameraStates[0];
    ASSERT_NE(p, nullptr);
    ASSERT_NE(camera, nullptr);
    const uint32_t k = SoundOwnerKey(bg);
    struct Case {
        float playerY;
        VxVector eye;
        uint32_t roarOwner;
        int32_t volume;
    };
    const Case cases[] = {
        {700.0f, {200.0f, 675.0f, 75.0f}, k + 0, 125}, {700.0f, {200.0f, 675.0f, 237.5f}, k + 0, 62},
        {700.0f, {200.0f, 675.0f, 400.0f}, k + 0, 0},  {600.0f, {200.0f, 75.0f, 237.5f}, k + 2, 62},
        {100.0f, {200.0f, 75.0f, 75.0f}, k + 2, 125},  {100.0f, {200.0f, 675.0f, 0.0f}, k + 2, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.playerY << " " << c.eye.y << " " << c.eye.z);
        StopAllSoundEffects();
        p->pos = {0.0f, c.playerY, 0.0f};
        camera->eye = c.eye;
        ResetSoundCallRecord();
        Stage16BgExec(bg);
        const bool above = c.playerY > 600.0f;
        const std::vector<std::string> want =
            above ? std::vector<std::string>{"PlaySoundEffectTimedAt", "PlaySoundEffectTimed", "PlaySoundEffectTimedAt",
                                             "PlaySoundEffectTimed"}
                  : std::vector<std::string>{"PlaySoundEffectTimedAt", "PlaySoundEffectTimed", "PlaySoundEffectTimedAt",
                                             "PlaySoundEffectTimedAt", "PlaySoundEffectTimed"};
        EXPECT_EQ(SoundCallSequence(), want);
        const SoundChannel* roar = ChannelOf(c.roarOwner, 4);
        ASSERT_NE(roar, nullptr);
        EXPECT_EQ(roar->volumeOffset, c.volume);
        const SoundChannel* air = ChannelOf(k + 6, above ? 9 : 10);
        ASSERT_NE(air, nullptr);
        EXPECT_EQ(air->volumeOffset, 70);
        // The roar of the other side is not sounding.
        EXPECT_EQ(ChannelOf(above ? k + 2 : k + 0, 4), nullptr);
    }
    UnloadStage();
}

// The land drawn is only the current floor's. Seen from high above the gap
// between the upper pieces over the gorge, a point of the gorge floor seen
// through the gap and a point of the upper land: with player 0 on the upper
// land only the upper point shows its colour (the gorge floor's point shows
// the clear colour), with him on the gorge floor only the gorge floor's; with
// every mask open both.
TEST_F(Stg16ModuleTest, OnlyTheCurrentFloorsLandIsDrawn) {
    WriteMessageSystemTables();
    ASSERT_TRUE(StartStageAsSession(16, &Stg16Mode));
    ObjectWork* p = PlayerObjectWorks[0];
    ASSERT_NE(p, nullptr);
    const VxVector eye{30.0f, 1600.0f, 600.0f}, look{0.0f, -1.0f, -0.5f};
    const VxVector gorge{-100.0f, 0.0f, -150.0f}, upper{400.0f, 600.0f, 0.0f};
    auto warm = [](uint32_t c) {
        const int r = (c >> 16) & 0xFF, g = (c >> 8) & 0xFF, b = c & 0xFF;
        return r > g + 25 && g > b + 10;
    };
    auto green = [](uint32_t c) {
        const int r = (c >> 16) & 0xFF, g = (c >> 8) & 0xFF, b = c & 0xFF;
        return g > r + 40 && g > b + 30;
    };
    auto dark = [](uint32_t c) { return ((c >> 16) & 0xFF) < 10 && ((c >> 8) & 0xFF) < 10 && (c & 0xFF) < 10; };
    auto shootWithPlayerAt = [&](const VxVector& at) {
        p->pos = at;
        Stage16PreviousPositions[0] = at;
        Stage16BgClip(nullptr);
        return ShootFromTestCamera(eye, look, 0xFF000000u);
    };
    const std::vector<uint8_t> above = shootWithPlayerAt({1200.0f, 600.0f, -400.0f});
    const std::vector<uint8_t> below = shootWithPlayerAt({-500.0f, 0.0f, 400.0f});
    // Every mask open, kept so while the frame is drawn.
    Task* clip = stagetest::FindTask(0, "BgClip");
    ASSERT_NE(clip, nullptr);
    clip->exec = &EmptyFunction;
    LandVisibilityMask[0] = 0xFFFFFFFFu;
    const std::vector<uint8_t> all = ShootFromTestCamera(eye, look, 0xFF000000u);
    sampletest::DumpPicturesWhenAsked("KORVALE_STG16_LAND_PPM", {&above, &below, &all});
    const uint32_t aboveGorge = PixelOfWorldPoint(above, eye, look, gorge);
    const uint32_t aboveUpper = PixelOfWorldPoint(above, eye, look, upper);
    const uint32_t belowGorge = PixelOfWorldPoint(below, eye, look, gorge);
    const uint32_t belowUpper = PixelOfWorldPoint(below, eye, look, upper);
    EXPECT_TRUE(dark(aboveGorge)) << std::hex << aboveGorge;
    EXPECT_TRUE(green(aboveUpper)) << std::hex << aboveUpper;
    EXPECT_TRUE(warm(belowGorge)) << std::hex << belowGorge;
    EXPECT_TRUE(dark(belowUpper)) << std::hex << belowUpper;
    EXPECT_TRUE(warm(PixelOfWorldPoint(all, eye, look, gorge)));
    EXPECT_TRUE(green(PixelOfWorldPoint(all, eye, look, upper)));
    UnloadStage();
}

// The vortices add their wind frames' colour to what lies behind them: over a
// grey clear the middle of the lower vortex is at least as bright as the grey
// in every channel and clearly bluer; without the third pass it is the grey.
TEST_F(Stg16ModuleTest, TheLowerVortexIsDrawnAdditivelyInTheThirdPass) {
    WriteMessageSystemTables();
    ASSERT_TRUE(StartStageAsSession(16, &Stg16Mode));
    Task* bg = stagetest::FindTask(1, "BgExec");
    ASSERT_NE(bg, nullptr);
    const VxVector eye{200.0f, 250.0f, -700.0f}, look{0.0f, 0.0f, 1.0f};
    const VxVector middle{200.0f, 330.0f, -4.0f};
    constexpr uint32_t kGrey = 0xFF606060u;
    const std::vector<uint8_t> with = ShootFromTestCamera(eye, look, kGrey);
    bg->display3 = nullptr;
    const std::vector<uint8_t> without = ShootFromTestCamera(eye, look, kGrey);
    bg->display3 = &Stage16VortexDisplay;
    sampletest::DumpPicturesWhenAsked("KORVALE_STG16_VORTEX_PPM", {&with, &without});
    const uint32_t a = PixelOfWorldPoint(with, eye, look, middle);
    const uint32_t b = PixelOfWorldPoint(without, eye, look, middle);
    EXPECT_EQ(b & 0xFFFFFFu, kGrey & 0xFFFFFFu) << std::hex << b;
    for (int shift : {16, 8, 0}) EXPECT_GE(int((a >> shift) & 0xFF), 0x60 - 2) << std::hex << a;
    EXPECT_GT(int(a & 0xFF), 0x60 + 40) << std::hex << a;
    UnloadStage();
}

// The vortex shows the wind's frame of the frame counter mod 16 (frame i in a
// red rising by 12 with i, the same green and blue), the first frames turned
// by 384 a frame: 50 beside the axis only the square across the view covers
// the point, over a black clear. Frames 256 and 257 (turned by three half
// turns more, the crossed squares alike under a half turn) show frames 0 and
// 1 again.
TEST_F(Stg16ModuleTest, TheVortexShowsTheWindFrameOfTheFrameCounterModSixteen) {
    WriteMessageSystemTables();
    ASSERT_TRUE(StartStageAsSession(16, &Stg16Mode));
    const VxVector eye{200.0f, 250.0f, -700.0f}, look{0.0f, 0.0f, 1.0f};
    const VxVector beside{250.0f, 330.0f, -4.0f};
    const uint32_t saved = GlobalFrameCounter;
    std::vector<uint32_t> seen;
    for (uint32_t frame : {0u, 1u, 2u, 256u, 257u}) {
        GlobalFrameCounter = frame;
        const std::vector<uint8_t> f = ShootFromTestCamera(eye, look, 0xFF000000u);
        seen.push_back(PixelOfWorldPoint(f, eye, look, beside));
    }
    GlobalFrameCounter = saved;
    auto red = [](uint32_t c) { return int((c >> 16) & 0xFF); };
    auto greenBlue = [](uint32_t c) { return c & 0xFFFFu; };
    const int step = red(seen[1]) - red(seen[0]);
    EXPECT_GE(step, 12) << std::hex << seen[0] << " " << seen[1];
    EXPECT_NEAR(red(seen[2]) - red(seen[1]), step, 2) << std::hex << seen[1] << " " << seen[2];
    EXPECT_NEAR(red(seen[3]), red(seen[0]), 2) << std::hex << seen[3];
    EXPECT_NEAR(red(seen[4]), red(seen[1]), 2) << std::hex << seen[4];
    for (uint32_t c : seen) EXPECT_EQ(greenBlue(c), greenBlue(seen[0])) << std::hex << c;
    UnloadStage();
}

// Without its land table or its land list the stage is refused.
TEST_F(Stg16ModuleTest, RefusedWithoutItsLandTableOrItsLandList) {
    fixture::Stage16Leave leave;
    leave.landTable = true;
    ExpectModeRefusedWithout(fixture::WriteSampleStage16, leave, 16, "stg16", "objLandTable0016");
    leave = {};
    leave.landTexlist = true;
    ExpectModeRefusedWithout(fixture::WriteSampleStage16, leave, 16, "stg16", "texlist_landtx16");
}

}  // namespace
