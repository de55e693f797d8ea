// Stage 14's module over the sample tree: the init's steps and values (the
// sorted queue of 256, the 92 rows, hooks 0 and 2 only, "mh0014", the
// 9-row effect table, the eight stage motions), the music in one- and
// two-player play and in a two-player demo, the two-player music task's
// start of the battle stream at the start counters (0, 30), the ambient
// sound round the players, the sky (at the view's camera, fog off, hidden
// per view by the hide-objects mode) and the visibility map of the nine
// colours in pictures, 600 frames of play with one and two players, and the
// refusal without the land table or its texture list.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <utility>
#include <vector>

#include "platform/crt.h"
#include "port/qtx_datadll.h"
#include "port/vx_chunk.h"
#include "port/vx_math.h"
#include "port/vx_object.h"
#include "port/vx_view.h"
#include "src/kernel/game_flow.h"
#include "src/kernel/mode.h"
#include "src/kernel/task.h"
#include "src/kernel/vx_sortqueue.h"
#include "src/kernel/world_freeze.h"
#include "src/land/land.h"
#include "src/object/objects.h"
#include "src/object/set.h"
#include "src/object/stage_messages.h"
#include "src/player/player.h"
#include "src/player/player_flags.h"
#include "src/player/player_miss.h"
#include "src/player/playersub.h"
#include "src/sound/adx.h"
#include "src/sound/sound.h"
#include "src/stagecommon/object_list.h"
#include "src/stagecommon/stage_skeleton.h"
#include "src/stg13/stg14.h"
#include "src/stg13/stg14_data.h"
#include "src/stg13/stg14_road_block.h"
#include "src/stg13/stg14_roadside.h"
#include "src/stagecommon/shaking_lanes.h"
#include "src/stg13/stg14_lanes.h"
#include "tests/program/stg13/road_module_scene.h"
#include "tests/support/colour_chunk_square.h"
#include "tests/support/debug_lines.h"
#include "tests/support/first_stage_module_scene.h"
#include "tests/support/level_tasks.h"
#include "tests/support/low_object.h"
#include "tests/support/stage_frame.h"
#include "tools/fixture/land_writer.h"
#include "tools/fixture/model_writer.h"
#include "tools/fixture/sample_stage14.h"

namespace {

using stagetest::CountTasks;

const char* const kStg14ModuleInitSteps[21] = {
    "Early tasks",  "Land",   "Light centre",  "Visibility map", "Texture lists", "Objects",     "Cameras",
    "Particles",    "Lights", "Music",         "Paths",          "Background",    "Death zones", "Stage motions",
    "Object hooks", "Fog",    "Object lights", "Messages",       "Stage hooks",   "Sound bank",  "Extras",
};

// The game's generator, stepped as crt::rand steps it.
struct Stg14ModuleRand {
    uint32_t x;
    float Next01() {
        x = x * 214013u + 2531011u;
        return float(int((x >> 16) & 0x7FFFu)) / 32768.0f;
    }
};

class Stg14ModuleTest : public roadmoduletest::RoadModuleScene {
protected:
    Stg14ModuleTest() : RoadModuleScene(14, &Stg14Mode) {}
    void TearDown() override {
        PoseEffect2PPhase = -1;
        PoseEffect2PFrame = 0;
        HideObjectsMode = 0;
        for (const void*& own : Stg14DataOverride) own = nullptr;
        RoadModuleScene::TearDown();
    }
};

// ---- The init

TEST_F(Stg14ModuleTest, TheInitRunsItsStepsWithTheStagesValues) {
    WriteMessageSystemTables();
    ASSERT_TRUE(StartStage());
    stagetest::ExpectStepLinesInOrder("stg14", "init", kStg14ModuleInitSteps, 1, 21);
    EXPECT_EQ(SortQueueCapacity, 256);
    // The 92 rows, the goal ring's flag 1 and range 800, and a few of the
    // stage's own rows at their places.
    ASSERT_NE(SetObjectList, nullptr);
    ASSERT_EQ(SetObjectList->count, 92u);
    EXPECT_EQ(SetObjectList->rows[14].flags, 1);
    EXPECT_EQ(SetObjectList->rows[14].rangeSquared, 640000.0f);
    const roadmoduletest::ListRow rows[] = {
        {58, "TJUMPDAI", 0x06, 1, 1000000}, {65, "IRONBAR", 0x02, 0, 0},  {67, "TOLLGATE", 0x06, 1, 2250000},
        {73, "LAMPSIGN", 0x02, 1, 6250000}, {85, "SCOL", 0x02, 0, 0},     {86, "SLANE", 0x06, 1, 1000000},
        {89, "SE_TOPPU", 0x02, 1, 7840000}, {90, "PIC", 0x03, 1, 160000}, {91, "NOINPCOL", 0x02, 1, 1000000},
    };
    roadmoduletest::ExpectListRows(rows);
    // The stage's own rows (58 to 91 but the enemies' 62, 63, 81 and 88)
    // all run their objects, none the range-keeping stand-in; the lanes,
    // the roadside family, the road block and the rail block by their loads.
    for (int index = 58; index < 92; ++index) {
        if (index == 62 || index == 63 || index == 81 || index == 88) continue;
        EXPECT_NE(SetObjectList->rows[index].load, &PlaceholderObjectExec) << SetObjectList->rows[index].name;
    }
    const roadmoduletest::ListLoad loads[] = {
        {66, ObjectPole14},       {67, ObjectTollGate14}, {68, ObjectForked14},  {69, ObjectRBlk14}, {70, ObjectRObj14},
        {76, ObjectPanel14},      {78, ObjectArrow14},    {82, ObjectArrowH314}, {83, ObjectRObj14}, {84, ObjectRObj14},
        {85, ObjectShakeTrigger}, {86, ObjectShakeLane},  {87, ObjectRbr14},
    };
    roadmoduletest::ExpectListLoads(loads);
    // Hooks 0 and 2 only.
    roadmoduletest::ExpectHooksZeroAndTwoOnly();
    // "mh0014", the bank with the 9-row table: ids 0-4 cues 0-4 of slot 5,
    // ids 5-8 cues 0-3 of slot 6, priority 0, no flags, the default range.
    EXPECT_NE(StageMessageTable, nullptr);
    EXPECT_TRUE(SoundBankLoaded(fixture::kStage14Bank));
    EXPECT_EQ(Stg14Frame().seTable, Stg14SeTable());
    ASSERT_NO_FATAL_FAILURE(roadmoduletest::ExpectTwoSlotEffectTable(Stg14SeTable(), 9u, 5));
    // The eight stage motions of 62 nodes; the stage's music in one-player
    // play, and no music task.
    for (int16_t id : fixture::kStage14MotionIds) {
        SCOPED_TRACE(id);
        EXPECT_NE(CharacterMotionAt(id), nullptr);
    }
    EXPECT_EQ(CurrentBgmName(), fixture::kStage14Music);
    EXPECT_EQ(CountTasks(0, "BgmStart"), 0);
    EXPECT_EQ(CountTasks(1, "BgExec"), 1);
    // The lanes take the stage's look-ups and rules for the play, and lose
    // them with the free.
    ASSERT_NO_FATAL_FAILURE(roadmoduletest::ExpectShakeLaneLooksTaken(Stg14ShakeLaneLooks(), 14));
    EndStage();
    EXPECT_EQ(ShakeLaneStageLooks, nullptr);
    // The free empties the motion slots it filled.
    for (int16_t id : fixture::kStage14MotionIds) EXPECT_EQ(CharacterMotionAt(id), nullptr) << id;
}

// ---- The music

// In two-player play the init requests nothing and makes "BgmStart"; in play,
// with both players in the start pose, the battle stream fades in and is
// requested on the frame the counters read (0, 30); before that the music is
// stopped; after it (or with a player out of the pose) nothing happens.
TEST_F(Stg14ModuleTest, TwoPlayersHearTheBattleStreamWhenTheStartCountersReadZeroAndThirty) {
    ResetSoundCallRecord();
    ASSERT_TRUE(StartStage(true));
    EXPECT_EQ(CountTasks(0, "BgmStart"), 1);
    EXPECT_EQ(SoundCallCount("RequestBgm"), 0);
    ASSERT_NE(PlayerObjectWorks[0], nullptr);
    ASSERT_NE(PlayerObjectWorks[1], nullptr);
    struct Case {
        int16_t sequence;
        uint8_t action0, action1;
        int32_t phase, frame;
        const char* calls;  // the music calls, in order
    } const cases[] = {
        {16, 54, 54, -1, 0, "StopBgm"}, {16, 54, 54, 0, 0, "StopBgm"},
        {16, 54, 54, 0, 29, "StopBgm"}, {16, 54, 54, 0, 30, "FadeInBgm RequestBgm"},
        {16, 54, 54, 0, 31, ""},        {16, 54, 54, 1, 0, ""},
        {16, 54, 0, 0, 30, ""},         {16, 0, 54, -1, 0, ""},
        {5, 54, 54, 0, 30, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.sequence) + " " + std::to_string(c.action0) + "/" + std::to_string(c.action1) +
                     " (" + std::to_string(c.phase) + ", " + std::to_string(c.frame) + ")");
        SequenceState = c.sequence;
        PlayerObjectWorks[0]->action = c.action0;
        PlayerObjectWorks[1]->action = c.action1;
        PoseEffect2PPhase = c.phase;
        PoseEffect2PFrame = c.frame;
        ResetSoundCallRecord();
        Stg14BgmStartExec(nullptr);
        std::string calls;
        for (const std::string& s : SoundCallSequence())
            if (s == "StopBgm" || s == "FadeInBgm" || s == "RequestBgm") calls += (calls.empty() ? "" : " ") + s;
        EXPECT_EQ(calls, c.calls);
        if (std::string(c.calls).find("RequestBgm") != std::string::npos)
            EXPECT_EQ(CurrentBgmName(), fixture::kStage14BattleMusic);
    }
    EndStage();
}

// A demo in two-player play requests the rival's theme and makes no music task.
TEST_F(Stg14ModuleTest, ATwoPlayerDemoPlaysTheRivalsThemeWithoutAMusicTask) {
    CurrentStage = 14;
    DemoMode = 1;
    TwoPlayerMode = 1;
    PlayerCharacter[0] = PlayerCharacter[1] = 0;
    PrepareGameSequence();
    ASSERT_TRUE(LoadStageMode());
    ASSERT_EQ(CurrentMode, &Stg14Mode);
    InitStageMode();
    StartStageMode();
    EXPECT_EQ(CurrentBgmName(), fixture::kStage14RivalTheme);
    EXPECT_EQ(CountTasks(0, "BgmStart"), 0);
    EndStage();
}

// ---- The ambient sound

// With probability 0.05 a frame effect 7 plays within 265 of player 0 on
// each axis; with player 1 there too, round player (frame & 1). Without
// player 0 nothing plays and no number is drawn. The players stand 5,000
// apart, farther than an effect is heard: each frame the listener stands at
// the player the effect should be round (the sound layer refuses a place
// beyond the effect's range from the listener), so an effect round the
// wrong player finds no channel.
TEST_F(Stg14ModuleTest, TheAmbientSoundPlaysRoundPlayerZeroOrAlternatesBetweenTwoPlayers) {
    ASSERT_TRUE(StartStage(true));
    ObjectWork* a = PlayerObjectWorks[0];
    ObjectWork* b = PlayerObjectWorks[1];
    ASSERT_NE(a, nullptr);
    ASSERT_NE(b, nullptr);
    ObjectWork* const savedB = b;
    a->pos = {100.0f, 20.0f, -40.0f};
    b->pos = {5000.0f, -300.0f, 900.0f};
    const uint32_t savedFrame = StageFrameCounter;
    const VxVector savedListener = SoundListeners[0];
    for (bool two : {false, true}) {
        SCOPED_TRACE(two ? "two players" : "one player");
        PlayerObjectWorks[1] = two ? savedB : nullptr;
        crt::srand(4242);
        Stg14ModuleRand rand{crt::RandState()};
        int plays = 0, nearB = 0;
        for (uint32_t f = 0; f < 2000; ++f) {
            StageFrameCounter = f;
            for (SoundChannel& c : SoundChannels)
                if (c.effect == kStg14AmbientEffect) c.state = 0, c.effect = -1;
            const ObjectWork* round = two && (f & 1u) != 0 ? b : a;
            SoundListeners[0] = round->pos;
            ResetSoundCallRecord();
            Stg14BgExec(nullptr);
            const bool play = rand.Next01() < 0.05f;
            ASSERT_EQ(SoundCallCount("PlaySoundEffectAt"), play ? 1 : 0) << f;
            if (!play) continue;
            ++plays;
            if (round == b) ++nearB;
            VxVector want = round->pos;
            want.x += (rand.Next01() - 0.5f) * 530.0f;
            want.y += (rand.Next01() - 0.5f) * 530.0f;
            want.z += (rand.Next01() - 0.5f) * 530.0f;
            bool found = false;
            for (const SoundChannel& c : SoundChannels)
                if ((c.state & kChannelUsed) != 0 && c.effect == kStg14AmbientEffect && c.position.x == want.x &&
                    c.position.y == want.y && c.position.z == want.z) {
                    found = true;
                    EXPECT_LE(std::abs(c.position.x - round->pos.x), 265.0f);
                    EXPECT_LE(std::abs(c.position.y - round->pos.y), 265.0f);
                    EXPECT_LE(std::abs(c.position.z - round->pos.z), 265.0f);
                }
            EXPECT_TRUE(found) << f;
        }
        // About 100 of 2000; round player 1 on about half of them with two.
        EXPECT_GT(plays, 60);
        EXPECT_LT(plays, 140);
        if (two) {
            EXPECT_GT(nearB, plays / 4);
            EXPECT_LT(nearB, plays * 3 / 4);
        } else {
            EXPECT_EQ(nearB, 0);
        }
    }
    PlayerObjectWorks[1] = savedB;
    SoundListeners[0] = savedListener;
    // Without player 0: nothing, and no number drawn.
    ObjectWork* const savedA = a;
    PlayerObjectWorks[0] = nullptr;
    const uint32_t state = crt::RandState();
    ResetSoundCallRecord();
    Stg14BgExec(nullptr);
    EXPECT_EQ(SoundCallCount("PlaySoundEffectAt"), 0);
    EXPECT_EQ(crt::RandState(), state);
    PlayerObjectWorks[0] = savedA;
    StageFrameCounter = savedFrame;
    EndStage();
}

// ---- The sky

// The background task's display draws the sky tree translated to the current
// view's camera, with the fog off (the square keeps its own colour 2,000
// ahead, deep in a strong white fog the test turns on) and on again
// afterwards; the hide-objects
// mode hides it in view 0 (1), in view 1 (2) or in both (3). Each view's
// camera stands far from the other's and from the origin, so a sky drawn at
// the other view's camera or unmoved is out of the picture.
TEST_F(Stg14ModuleTest, TheSkyFollowsTheViewsCameraUnfoggedUnlessTheHideObjectsModeHidesThatView) {
    constexpr uint32_t kSky = 0x28C878u;
    modeltest::ColourChunkSquare sky(400.0f, kSky, {0.0f, 0.0f, -2000.0f});
    Stg14DataOverride[int(Stg14Data::Sky)] = &sky.node;
    ASSERT_TRUE(StartStage(true));
    Task* bg = StageFrameNow.backgroundTask;
    ASSERT_NE(bg, nullptr);
    ASSERT_NE(bg->display, nullptr);
    const VxFogSettings fog = vxFogSettings;
    // The colour at the centre and at the four sides of the square (300 from
    // its centre) seen from view `view`'s camera.
    auto shoot = [&](int view) {
        const std::vector<uint8_t> picture = ShootSkyInView(bg, view);
        std::vector<uint32_t> seen;
        const VxVector& c = roadmoduletest::kSkyCameras[view];
        for (const auto& [dx, dy] :
             std::vector<std::pair<float, float>>{{0, 0}, {300, 0}, {-300, 0}, {0, 300}, {0, -300}}) {
            int px = 0, py = 0;
            ProjectWorldPoint(c, roadmoduletest::kSkyLook, {c.x + dx, c.y + dy, c.z - 2000.0f}, &px, &py);
            seen.push_back(Pixel(picture, px, py) & 0x00FFFFFFu);
        }
        return seen;
    };
    struct Case {
        uint8_t mode;
        int view;
        bool shown;
    } const cases[] = {{0, 0, true}, {0, 1, true},  {1, 0, false}, {1, 1, true},
                       {2, 0, true}, {2, 1, false}, {3, 0, false}, {3, 1, false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.mode) + " view " + std::to_string(c.view));
        HideObjectsMode = c.mode;
        for (uint32_t p : shoot(c.view)) {
            if (c.shown) EXPECT_TRUE(roadmoduletest::SkyColourNear(p, kSky)) << std::hex << p;
            else EXPECT_EQ(p, 0u);
        }
        EXPECT_EQ(vxFogSettings.enable, 1);
    }
    EndSkyPictures(fog);
    EndStage();
}

// ---- The visibility map

// The picture's cells as they are stored, x along the columns from -10500,
// -z along the rows from 4578.947266, 46.025105 by 46.052631 units; its
// palette holds the table's nine colours in another order and the cells take
// them by a stride of four. Every cell gets its colour's mask, with one
// player and with two (one table serves both).
TEST_F(Stg14ModuleTest, APictureOfTheNineColoursGivesEachCellItsColoursMask) {
    const roadmoduletest::PictureColour colours[9] = {
        {0xff000000u, 0xffffffffu}, {0xffff0000u, 0x222}, {0xffffff00u, 0x666},
        {0xff00ffffu, 0x44},        {0xff0000ffu, 0xcc},  {0xffff00ffu, 0x88},
        {0xff00ff00u, 0x198},       {0xffff6400u, 0x110}, {0xff006400u, 0x330}};
    ExpectEachCellGetsItsColoursMask(colours,
                                     {2, 4, -10500.0f, 4578.947266f, 46.025105f, 46.052631f, "road14_own_map.bmp"},
                                     &Stg14DataOverride[int(Stg14Data::VisibilityPicture)]);
}

// ---- Play

// 600 frames with one and with two players: the stage keeps running, the
// background task and (two players) the music task stay, and the free leaves
// no task behind it.
TEST_F(Stg14ModuleTest, SixHundredFramesPlayWithOneAndTwoPlayers) { ExpectSixHundredFramesPlay(1); }

// ---- Refusal

TEST_F(Stg14ModuleTest, WithoutTheLandOrItsTextureListTheModeIsRefused) {
    struct Case {
        const char* what;
        fixture::RoadStageLeave leave;
        const char* symbol;
    } const cases[] = {
        {"land table", {.landTable = true}, "objLandTable0014"},
        {"land texture list", {.landTexlist = true}, "texlist_landtx14"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        ASSERT_NO_FATAL_FAILURE(ExpectModeRefusedWithout(fixture::WriteSampleStage14, c.leave, 14, "stg14", c.symbol));
    }
}

}  // namespace
