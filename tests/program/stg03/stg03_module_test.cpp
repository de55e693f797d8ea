// Stage 3's module over the sample tree: the init's 21 steps and the free's
// in their order, with the fog last; the music at init in one-player play
// and through the start counter in two-player play; the sorted land's point
// lights, the visibility map and the far clip; only the common object hooks
// of slots 0 and 9; the splash tasks and the floating lights (1,800 points a
// player, 1,000 in two-player play), all gone with the free; the background
// task's canopy and cave bits, the sky's height and the water's 14 frames;
// the land's three texture lists bound to their pairs and let go by the
// free; the eleven stage motions; 3,000 frames of play; the 89-row object list
// with this folder's loaders and the placeholder; the refusal without the
// land table and a stage without its stage data.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include "port/qtx_datadll.h"
#include "src/kernel/game_flow.h"
#include "src/kernel/main_gc.h"
#include "src/kernel/mode.h"
#include "src/kernel/stage_data.h"
#include "src/kernel/task.h"
#include "src/land/land.h"
#include "src/object/ef_fog.h"
#include "src/object/objects.h"
#include "src/object/set.h"
#include "src/object/stage_messages.h"
#include "src/player/player.h"
#include "src/sound/sound.h"
#include "src/stagecommon/object_list.h"
#include "src/stagecommon/stage_skeleton.h"
#include "src/stg03/bungee_vine.h"
#include "src/stg03/cliff.h"
#include "src/stg03/jungle_platforms.h"
#include "src/stg03/jungle_trees.h"
#include "src/stg03/looping_vine.h"
#include "src/stg03/rolling_vine.h"
#include "src/stg03/stg03.h"
#include "src/stg03/stg03_data.h"
#include "src/stg03/twining_vine.h"
#include "src/stg03/dragonfly.h"
#include "src/stg03/flock.h"
#include "src/stg03/jungle_plants.h"
#include "src/stg03/jungle_props.h"
#include "src/stagecommon/updrafts.h"
#include "src/stagecommon/stage_services.h"
#include "src/stg03/light_motes.h"
#include "src/stg03/stg03_background.h"
#include "src/object/ef_water.h"
#include "src/kernel/world_freeze.h"
#include "src/kernel/vx_sortqueue.h"
#include "port/vx_chunk.h"
#include "port/vx_object.h"
#include "src/camera/camera.h"
#include "tests/support/debug_lines.h"
#include "tests/support/first_stage_module_scene.h"
#include "tests/support/level_tasks.h"
#include "tests/support/sample_scene.h"
#include "tests/support/stage_exit.h"
#include "tests/support/stage_frame.h"
#include "tools/fixture/sample_stage3.h"

namespace {

using stagetest::CountTasks;

void Stg03ModuleOtherHook() {}

// The tasks on a level of the task ring, whatever their names.
int Stg03ModuleTasksOn(int level) {
    int n = 0;
    const Task* first = TaskLevelHeads[level];
    if (first == nullptr) return 0;
    const Task* t = first;
    do {
        ++n;
        t = t->next;
    } while (t != nullptr && t != first);
    return n;
}

class Stg03ModuleTest : public stagetest::FirstStageModuleScene {
protected:
    bool StartStage(bool twoPlayer = false) { return StartStageAsSession(3, &Stg03Mode, twoPlayer); }
    // The tree's data module written again from stage 3's writer alone.
    void RewriteDataModule(const fixture::Stage3Leave& leave) {
        RewriteDataModuleWith(fixture::WriteSampleStage3, leave);
    }
};

// ---- The steps

// The init's 21 steps as the stage's module gives them, numbered from 0
// (the music starter) as the first stages' are.
const char* const kStg03InitSteps[21] = {
    "Music starter",   "Land",       "Texture lists", "Placement",  "Cameras",     "Particles",     "Lights",
    "Music",           "Clip range", "Paths",         "Background", "Death zones", "Stage motions", "Object hooks",
    "Splash textures", "Messages",   "Stage hooks",   "Splash",     "Own step",    "Sound bank",    "Fog",
};
// The free's steps (3, the hint-box texts, only where a stage has them).
const char* const kStg03FreeSteps[10] = {
    "Fog",           "Messages",  "Hint-box texts", "Object hooks", "Particles",
    "Texture lists", "Placement", "Land",           "Players",      "Stage motions",
};

// The init runs its 21 steps (0 to 20) in order, each said under its name,
// the land step 1 and the fog last; the free its steps 1, 2 and 4 to 10. The stage's messages are there
// while it runs and gone after; the stage's music set and played once, with
// no music starter in one-player play.
TEST_F(Stg03ModuleTest, InitAndFreeRunTheirStepsInOrder) {
    WriteMessageSystemTables();
    ASSERT_TRUE(StartStage());
    stagetest::ExpectStepLinesInOrder("stg03", "init", kStg03InitSteps, 0, 20);
    EXPECT_EQ(SoundCallCount("SetBgm"), 1);
    EXPECT_EQ(CurrentBgmName(), fixture::kStage3Music);
    EXPECT_NE(StageMessageTable, nullptr);
    EXPECT_EQ(CountTasks(0, "BgmStart"), 0);
    ASSERT_EQ(CountTasks(1, "BgExec"), 1);

    StageStepLog().clear();
    stagetest::DebugLines.clear();
    EndStage();
    std::vector<std::string> log, lines;
    for (int n : {1, 2, 4, 5, 6, 7, 8, 9, 10}) {
        log.push_back("free " + std::to_string(n));
        lines.push_back(std::to_string(n) + " " + kStg03FreeSteps[n - 1]);
    }
    EXPECT_EQ(StageStepLog(), log);
    EXPECT_EQ(stagetest::DebugLinesAfter("stg03 free: "), lines);
    EXPECT_EQ(StageMessageTable, nullptr);
}

// Two-player play starts no music at init: the music starter stops the
// music each frame of the start until its counter reaches phase 1 step 118,
// then fades in and asks for the stage's music, while the play state holds
// and both players stand in their start pose (54).
TEST_F(Stg03ModuleTest, TwoPlayerMusicWaitsForTheStartCounter) {
    ASSERT_TRUE(StartStage(true));
    EXPECT_EQ(SoundCallCount("SetBgm"), 0);
    ASSERT_EQ(CountTasks(0, "BgmStart"), 1);
    ASSERT_NE(StageFrameNow.musicTask, nullptr);
    ASSERT_NE(PlayerObjectWorks[0], nullptr);
    ASSERT_NE(PlayerObjectWorks[1], nullptr);
    Task* music = StageFrameNow.musicTask;
    SequenceState = 16;
    PlayerObjectWorks[0]->action = 54;
    PlayerObjectWorks[1]->action = 54;
    struct Case {
        int32_t phase, step;
        int stops, fades, requests;
    };
    for (const Case c : {Case{-1, 0, 1, 0, 0}, Case{0, 300, 1, 0, 0}, Case{1, 0, 1, 0, 0}, Case{1, 117, 1, 0, 0},
                         Case{1, 118, 0, 1, 1}, Case{1, 119, 0, 0, 0}, Case{2, 0, 0, 0, 0}}) {
        const int stops = SoundCallCount("StopBgm"), fades = SoundCallCount("FadeInBgm"),
                  requests = SoundCallCount("RequestBgm");
        PoseEffect2PPhase = c.phase;
        PoseEffect2PFrame = c.step;
        music->exec(music);
        EXPECT_EQ(SoundCallCount("StopBgm") - stops, c.stops) << c.phase << " " << c.step;
        EXPECT_EQ(SoundCallCount("FadeInBgm") - fades, c.fades) << c.phase << " " << c.step;
        EXPECT_EQ(SoundCallCount("RequestBgm") - requests, c.requests) << c.phase << " " << c.step;
    }
    // Outside the play state, or with a player out of his pose: nothing.
    const int stops = SoundCallCount("StopBgm");
    PoseEffect2PPhase = 0;
    PlayerObjectWorks[1]->action = 1;
    music->exec(music);
    PlayerObjectWorks[1]->action = 54;
    SequenceState = 15;
    music->exec(music);
    EXPECT_EQ(SoundCallCount("StopBgm"), stops);
    SequenceState = 0;
    EndStage();
    EXPECT_EQ(CountTasks(0, "BgmStart"), 0);
    ASSERT_NE(Stg03MusicTrack(), nullptr);
    EXPECT_STREQ(Stg03MusicTrack(), fixture::kStage3Music);
}

// Only the ring scatter of slot 0 and the water surface of slot 9 are
// filled, and only when empty; the free empties only what it filled.
TEST_F(Stg03ModuleTest, OnlyHookSlotsZeroAndNineAreFilled) {
    ASSERT_TRUE(StartStage());
    for (int slot = 0; slot < kCommonObjectHookCount; ++slot)
        EXPECT_EQ(CommonObjectHooks[slot], slot == 0 || slot == 9 ? CommonObjectHookDefaults[slot] : nullptr) << slot;
    EXPECT_NE(CommonObjectHooks[9], nullptr);
    EndStage();
    for (int slot = 0; slot < kCommonObjectHookCount; ++slot) EXPECT_EQ(CommonObjectHooks[slot], nullptr) << slot;

    const auto other = reinterpret_cast<CommonObjectHook>(&Stg03ModuleOtherHook);
    CommonObjectHooks[0] = other;
    CommonObjectHooks[9] = other;
    ASSERT_TRUE(StartStage());
    EXPECT_EQ(CommonObjectHooks[0], other);
    EXPECT_EQ(CommonObjectHooks[9], other);
    EndStage();
    EXPECT_EQ(CommonObjectHooks[0], other);
    EXPECT_EQ(CommonObjectHooks[9], other);
    CommonObjectHooks[0] = nullptr;
    CommonObjectHooks[9] = nullptr;
}

// The land: the sorted queue of 255 with the sorted land's point lights,
// the visibility map of the stage's picture (released by the free), the far
// clip at 28000; the splash tasks and the floating lights of each present
// player, 1,800 points alone and 1,000 each in two-player play; the free
// takes them all.
TEST_F(Stg03ModuleTest, TheLandTheSplashAndTheFloatingLights) {
    for (const bool two : {false, true}) {
        SCOPED_TRACE(two ? "two players" : "one player");
        ASSERT_TRUE(StartStage(two));
        EXPECT_EQ(SortQueueCapacity, 255);
        EXPECT_EQ(LandHeightLights, 1);
        EXPECT_TRUE(StageFrameNow.visibilityLoaded);
        EXPECT_TRUE(LandVisibilityMapLoaded());
        EXPECT_FLOAT_EQ(vxClipFar, 28000.0f);
        EXPECT_NE(SplashTasks[0], nullptr);
        EXPECT_EQ(SplashTasks[1] != nullptr, two);
        EXPECT_EQ(SplashColour, 0xff182928u);
        const int32_t perGroup = two ? 100 : 180;
        for (int p = 0; p < 2; ++p) {
            if (p == 1 && !two) {
                EXPECT_EQ(Stg03LightTasks[1], nullptr);
                continue;
            }
            ASSERT_NE(Stg03LightTasks[p], nullptr) << p;
            ASSERT_NE(LightMoteWorkOf(Stg03LightTasks[p]), nullptr);
            EXPECT_EQ(LightMoteWorkOf(Stg03LightTasks[p])->perGroup, perGroup) << p;
            EXPECT_EQ(Stg03LightTasks[p]->objectWork->spare, p);
        }
        EXPECT_EQ(CountTasks(1, "HosiExec"), two ? 2 : 1);
        EXPECT_NE(LightMoteTexlist, nullptr) << "the motes' texture from the stage data";
        EndStage();
        EXPECT_EQ(Stg03LightTasks[0], nullptr);
        EXPECT_EQ(Stg03LightTasks[1], nullptr);
        EXPECT_EQ(CountTasks(1, "HosiExec"), 0);
        EXPECT_EQ(LightMoteTexlist, nullptr);
        EXPECT_EQ(Stg03Background.sky, nullptr);
        EXPECT_FALSE(LandVisibilityMapLoaded()) << "the free releases the map";
    }
}

// The background task's bits for each player's camera: the canopy (past x
// 4420.394 and z 4940.249, or past that z over land of attribute bit 0x400)
// and the caves (the tunnel's line, the pool cave below -950 and west of
// 1017); the sky's height follows the canopy bit.
TEST_F(Stg03ModuleTest, TheCanopyAndCaveBitsFollowEachCamera) {
    ASSERT_TRUE(StartStage(true));
    Task* bg = StageFrameNow.backgroundTask;
    ASSERT_NE(bg, nullptr);
    EXPECT_EQ(bg->exec, &Stg03BgExec);
    EXPECT_EQ(bg->display, &Stg03SkyDisplay);
    EXPECT_EQ(bg->sortedDisplay, &Stg03WaterDisplay);
    ASSERT_NE(CameraTask, nullptr);
    ASSERT_GE(CameraCountInUse, 2);
    ASSERT_NE(PlayerWorks[1], nullptr);
    // The tunnel's point moved half its direction along the line.
    const VxVector onTunnel{-37.0f, -781.0f + 158.0f, 1840.0f - 172.0f};
    struct Case {
        VxVector eye;
        uint32_t land;
        bool canopy, cave;
    } const cases[] = {
        {{4421.0f, 0.0f, 4941.0f}, 0, true, false},
        {{4420.0f, 0.0f, 4941.0f}, 0, false, false},
        {{4421.0f, 0.0f, 4940.0f}, 0x400, false, false},
        {{0.0f, 0.0f, 4941.0f}, 0x400, true, false},
        {{0.0f, 0.0f, 4941.0f}, 0x200, false, false},
        {onTunnel, 0, false, true},
        {{onTunnel.x + 49.0f, onTunnel.y, onTunnel.z}, 0, false, true},
        {{onTunnel.x + 51.0f, onTunnel.y, onTunnel.z}, 0, false, false},
        {{1009.0f, -991.0f, 2963.0f}, 0, false, true},
        {{1009.0f, -949.0f, 2963.0f}, 0, false, false},
        {{1017.5f, -991.0f, 2963.0f}, 0, false, false},
    };
    for (const Case& c : cases) {
        for (int p = 0; p < 2; ++p) {
            CameraStates[p]->eye = c.eye;
            CameraStates[1 - p]->eye = {0.0f, 0.0f, 0.0f};
            PlayerWorks[p]->probes[0].floorAttributes = c.land;
            PlayerWorks[1 - p]->probes[0].floorAttributes = 0;
            bg->exec(bg);
            const uint8_t bits = bg->objectWork->action;
            EXPECT_EQ((bits >> p & 1) != 0, c.canopy) << c.eye.x << " " << c.eye.z << " player " << p;
            EXPECT_EQ((bits >> (2 + p) & 1) != 0, c.cave) << c.eye.x << " " << c.eye.y << " player " << p;
            EXPECT_EQ(bits & ~((1u << p) | (4u << p)), 0u) << "the other player's bits clear";
        }
    }
    EXPECT_FLOAT_EQ(Stg03SkyHeight(true), -1356.91f);
    EXPECT_FLOAT_EQ(Stg03SkyHeight(false), -15.0f);
    EndStage();
}

// The water's frame counts 0 to 13 and wraps, written into the low 14 bits
// of the water's texture chunks with their top two bits kept; a time stop
// holds it.
TEST_F(Stg03ModuleTest, TheWaterStepsThroughItsFourteenFrames) {
    ASSERT_TRUE(StartStage());
    Task* bg = StageFrameNow.backgroundTask;
    ASSERT_NE(bg, nullptr);
    ASSERT_NE(Stg03Background.water, nullptr);
    VxChunkModel* water = Stg03Background.water->chunkModel();
    ASSERT_NE(water, nullptr);
    // The sample water's chunks: the material (type 16 and its size), then
    // the texture chunk.
    int16_t* p = water->plist;
    int guard = 0;
    while ((uint16_t(p[0]) & 0xFF) != 8 && guard++ < 64) p += (uint16_t(p[0]) & 0xFF) < 8 ? 1 : uint16_t(p[1]) + 2;
    ASSERT_EQ(uint16_t(p[0]) & 0xFF, 8);
    p[1] = int16_t(0xC000u | 5u);
    const uint16_t start = bg->objectWork->spare;
    for (int i = 1; i <= 30; ++i) {
        bg->exec(bg);
        const uint32_t want = (start + uint32_t(i)) % 14u;
        EXPECT_EQ(bg->objectWork->spare, want) << i;
        EXPECT_EQ(uint16_t(p[1]), 0xC000u | want) << i;
    }
    TimeStopMask = 1;
    const uint16_t held = bg->objectWork->spare;
    bg->exec(bg);
    EXPECT_EQ(bg->objectWork->spare, held);
    EXPECT_EQ(uint16_t(p[1]), 0xC000u | held);
    TimeStopMask = 0;
    EndStage();
}

// The object table's pairs in order; "landtx03" takes
// "texlist_landtx03_main", "landtx03_suimen" "texlist_landtx03_suimen" and
// the nameless pair "texlist_landtx03" while the stage runs; the free lets
// go of all three. The background table is "bgtex03".
TEST_F(Stg03ModuleTest, TheLandsThreeListsAreBoundToTheirPairs) {
    ASSERT_TRUE(StartStage());
    const StageFrame& frame = Stg03Frame();
    ASSERT_NE(frame.objectTextures, nullptr);
    const char* const names[8] = {"objtex_stg03",    "efftex_common",  "objtex_common", "landtx03",
                                  "landtx03_suimen", "levupdai_thtex", "testtex03",     nullptr};
    for (int i = 0; i < 8; ++i) {
        if (names[i] == nullptr) EXPECT_EQ(frame.objectTextures[i].name, nullptr) << i;
        else EXPECT_STREQ(frame.objectTextures[i].name, names[i]) << i;
    }
    EXPECT_EQ(frame.objectTextures[3].list, QTX_GetDataDllSymbol("texlist_landtx03_main"));
    EXPECT_EQ(frame.objectTextures[4].list, QTX_GetDataDllSymbol("texlist_landtx03_suimen"));
    EXPECT_EQ(frame.objectTextures[7].list, QTX_GetDataDllSymbol("texlist_landtx03"));
    ASSERT_NE(frame.objectTextures[7].list, nullptr);
    ASSERT_NE(frame.backgroundTextures, nullptr);
    EXPECT_STREQ(frame.backgroundTextures[0].name, "bgtex03");
    EndStage();
    EXPECT_EQ(frame.objectTextures[3].list, nullptr);
    EXPECT_EQ(frame.objectTextures[4].list, nullptr);
    EXPECT_EQ(frame.objectTextures[7].list, nullptr);
}

// The eleven stage motions of 62 nodes (the vines' hold motions, the flight
// motions and 86) land in their character motion slots.
TEST_F(Stg03ModuleTest, TheElevenStageMotionsAreInstalled) {
    ASSERT_TRUE(StartStage());
    ASSERT_NE(StageFrameNow.motions, nullptr);
    const int16_t ids[11] = {185, 186, 187, 188, 189, 194, 195, 196, 197, 198, 86};
    int n = 0;
    for (const StageMotionList* m = StageFrameNow.motions; m->id != kStageMotionListEnd; ++m, ++n) {
        ASSERT_LT(n, 11);
        EXPECT_EQ(m->id, ids[n]);
        EXPECT_EQ(m->nodeCount, 62);
        EXPECT_NE(m->motion.get(), nullptr);
    }
    EXPECT_EQ(n, 11);
    EndStage();
}

// 3,000 frames of play with the sample placements, alone and in two-player
// play: nothing is said missing twice, the floating lights keep their points
// within the ball round each player's centre, and the free leaves no task of
// the stage's behind.
TEST_F(Stg03ModuleTest, ThreeThousandFramesPlayAndTheFreeLeavesNoTask) {
    for (const bool two : {false, true}) {
        SCOPED_TRACE(two ? "two players" : "one player");
        stagetest::DebugLines.clear();
        const int before = Stg03ModuleTasksOn(2);
        ASSERT_TRUE(StartStage(two));
        {
            stagetest::UndrawnFrames undrawn;
            stagetest::StageFrames(3000);
        }
        EXPECT_GT(Stg03ModuleTasksOn(2), before) << "the placements made objects";
        for (int p = 0; p < (two ? 2 : 1); ++p) {
            ASSERT_NE(Stg03LightTasks[p], nullptr) << p;
            const LightMoteWork* w = LightMoteWorkOf(Stg03LightTasks[p]);
            ASSERT_NE(w, nullptr);
            float longest = 0.0f;
            for (int i = 0; i < w->perGroup * 10; ++i) {
                const VxVector& q = w->points[i];
                longest = std::max(longest, q.x * q.x + q.y * q.y + q.z * q.z);
            }
            EXPECT_LE(longest, 250.05f * 250.05f) << p;
        }
        EndStage();
        EXPECT_EQ(Stg03ModuleTasksOn(2), 0);
        std::map<std::string, int> said;
        for (const std::string& line : stagetest::DebugLines)
            if (line.find("stage 3: ") == 0 || line.find("stg03: ") == 0) ++said[line];
        for (const auto& [line, times] : said) EXPECT_EQ(times, 1) << line;
    }
}

// ---- The object list

// 89 rows at level 2 with the stage's names (trailing blanks kept), work
// flags, row flags and ranges.
TEST(Stg03ModuleListTest, TheRowsCarryTheStagesNamesFlagsAndRanges) {
    const char* const names[89] = {
        "RING   ",     "SPRA   ",   "SPRB   ",        "KASOKU ",    "SAVEPOINT",  "SWITCH   ",   "ITEMBOX   ",
        "ITEMBOXAIR",  "IRONBALL2", "ROLTUTA   ",     "BIGJUMP   ", "ROCKET   ",  "E DOSK",      "ROLTUTAT ",
        "MODMOD",      "SHOUKOU ",  "GAKE ",          "KARAMI ",    "TOBOKU ",    "BANGIETUTA ", "JP ",
        "JP_FAR",      "JO ",       "JO_FAR",         "TESTWOOD",   "LIGHT SW",   "TOBOKU_FAR",  "SHOUKOUK ",
        "E OLB",       "E UZ",      "ITEMBOXBALLOON", "GOALRING",   "GEMSTONE",   "BUNCHIN",     "RING_LINEAR",
        "RING_CIRCLE", "3SPRING",   "DYNAMITE",       "UDREEL",     "POMUPIPE",   "ORI",         "CONTWOOD",
        "CONTIRON",    "LEVUPDAI",  "ROCKETMISSSILE", "SKULL",      "MINIMAL",    "WSMMLS",      "PSKULL",
        "SCHBOX",      "HINTBOX",   "BRKDAI",         "VAZEDID",    "KDWARPHOLE", "KDDOOR",      "KDITEMBOX",
        "SOLIDBOX",    "DMYOBJ",    "CONTPOMU",       "SOAP SW",    "STOPLSD",    "KDDRNGL",     "KDDRNGC",
        "KDSPRING",    "KDSPRINGB", "EFFOBJ0",        "SPHERE",     "CCYL",       "CCUBE",       "CWALL",
        "CCIRCLE",     "MSGER",     "MOX THE CAT",    "LINKLINK",   "E PATH",     "E GOLD",      "SAKU",
        "DFLY",        "PIC",       "KAZANI",         "BOXSHOUKOU", "YAJI",       "YAJI2",       "WIND",
        "WIND2",       "SWDRNGL",   "SWDRNGC",        "G LIGHT SW", "TEST",
    };
    // The rows of non-zero flags, by row.
    struct Rule {
        std::vector<int> rows;
        uint16_t flags;
        float range;
    } const rules[] = {
        {{1, 2, 3, 4, 5, 10, 31, 36, 41, 42, 43}, 0x0001, 360000},
        {{0}, 0x0010, 0},
        {{6, 7}, 0x0031, 360000},
        {{8}, 0x0001, 4000000},
        {{9, 13, 17, 19}, 0x0002, 0},
        {{12, 28, 29, 75}, 0x0004, 0},
        {{15, 26, 27}, 0x0001, 640000},
        {{16}, 0x0001, 25000000},
        {{21, 23}, 0x0001, 1960000},
        {{24, 80}, 0x0001, 4000000},
        {{30, 55}, 0x0030, 0},
        {{34, 35, 61, 62}, 0x0020, 0},
        {{51}, 0x0001, 1000000},
        {{53}, 0x0004, 0},
        {{72}, 0x0004, 1000000},
        {{74}, 0x0005, 1000000},
        {{77}, 0x0001, 640000},
        {{78}, 0x0001, 160000},
        {{79}, 0x0001, 2250000},
        {{83, 84, 87, 88}, 0x0001, 1000000},
    };
    const std::vector<std::string> workThree = {"PSKULL", "MSGER", "PIC"};
    const std::vector<std::string> workSix = {
        "BIGJUMP   ", "ROCKET   ", "SHOUKOU ", "GAKE ",          "KARAMI ", "TOBOKU ", "JO ",    "JO_FAR",
        "TOBOKU_FAR", "SHOUKOUK ", "BUNCHIN",  "ROCKETMISSSILE", "BRKDAI",  "VAZEDID", "KDDOOR", "BOXSHOUKOU"};
    const ObjectList* list = Stg03ObjectList();
    ASSERT_NE(list, nullptr);
    ASSERT_EQ(list->count, 89u);
    for (int i = 0; i < 89; ++i) {
        const ObjectListRow& row = list->rows[i];
        SCOPED_TRACE(std::to_string(i) + " " + names[i]);
        ASSERT_NE(row.name, nullptr);
        EXPECT_STREQ(row.name, names[i]);
        EXPECT_EQ(row.level, 2);
        EXPECT_NE(row.load, nullptr);
        uint16_t flags = 0;
        float range = 0;
        for (const Rule& r : rules)
            for (int n : r.rows)
                if (n == i) flags = r.flags, range = r.range;
        EXPECT_EQ(row.flags, flags);
        EXPECT_EQ(row.rangeSquared, range);
        uint8_t work = 2;
        if (std::string(names[i]) == "SAVEPOINT") work = 10;
        for (const std::string& n : workThree)
            if (n == names[i]) work = 3;
        for (const std::string& n : workSix)
            if (n == names[i]) work = 6;
        EXPECT_EQ(row.workFlags, work);
    }
}

// The rows of this folder's objects load them (the plants, the flock, the
// placeholder "MODMOD", the dragonfly, the signs, the fence, the props and
// the updrafts among them); the common objects load by their names without
// the trailing blanks.
TEST(Stg03ModuleListTest, TheStagesOwnRowsLoadThisFoldersObjects) {
    const ObjectList* list = Stg03ObjectList();
    ASSERT_NE(list, nullptr);
    struct Own {
        int row;
        TaskCallback load;
    } const own[] = {
        {9, RolTutaLoad},         {13, RolTutaTLoad},    {15, ShoukouLoad},      {16, CliffLoad},
        {17, KaramiLoad},         {18, TobokuLoad},      {19, BungeeVineLoad},   {22, JungleTreeLoad},
        {23, JungleTreeFarLoad},  {26, TobokuFarLoad},   {27, ShoukouKLoad},     {78, PickableFruitLoad},
        {80, BoxShoukouLoad},     {14, ObjectModMod},    {20, LoadJunglePlant3}, {21, LoadJunglePlantFar3},
        {24, LoadStaticProp},     {76, LoadJungleFence}, {77, LoadDragonfly},    {79, LoadWanderingFlock},
        {81, LoadJungleSign},     {82, LoadJungleSign2}, {83, LoadUpdraftZone},  {84, LoadUpdraftZone2},
        {88, LoadStaticPropTree},
    };
    for (const Own& o : own) EXPECT_EQ(list->rows[o.row].load, o.load) << o.row;
    const std::pair<int, const char*> common[] = {{0, "RING"}, {5, "SWITCH"}, {31, "GOALRING"}, {12, "E DOSK"}};
    for (const auto& [row, name] : common) {
        EXPECT_EQ(list->rows[row].load, FindObjectLoadFunction(name)) << row;
        EXPECT_NE(list->rows[row].load, &PlaceholderObjectExec) << row;
    }
}

// Every item of the stage data has a name of its own under "korvaleStg03";
// past the last item there is none.
TEST(Stg03ModuleListTest, EveryStageDataItemHasItsOwnName) {
    std::map<std::string, int> seen;
    for (int i = 0; i < kStg03DataCount; ++i) {
        const char* name = Stg03DataName(Stg03Data(i));
        ASSERT_NE(name, nullptr) << i;
        EXPECT_EQ(std::string(name).rfind("korvaleStg03", 0), 0u) << name;
        EXPECT_GT(std::string(name).size(), std::string("korvaleStg03").size()) << i;
        EXPECT_EQ(seen.count(name), 0u) << name << " is also item " << seen[name];
        seen[name] = i;
    }
    EXPECT_EQ(Stg03DataName(Stg03Data::Count), nullptr);
    EXPECT_STREQ(Stg03DataName(Stg03Data::ModelArrays), "korvaleStg03ModelArrays");
}

// ---- Refusal and missing data

// Without "objLandTable0003" the mode is refused, said, before any step.
TEST_F(Stg03ModuleTest, WithoutTheLandTableTheModeIsRefused) {
    ASSERT_NO_FATAL_FAILURE(RewriteDataModule({.landTable = true}));
    ASSERT_EQ(QTX_GetDataDllSymbol("objLandTable0003"), nullptr);
    const int tasksBefore = Stg03ModuleTasksOn(2);
    CurrentStage = 3;
    EXPECT_FALSE(LoadModeByName("stg03", 0));
    EXPECT_EQ(CurrentModeRow, nullptr);
    EXPECT_EQ(stagetest::Said("stg03: objLandTable0003 is not in the data module: the stage is refused\n"), 1);
    EXPECT_TRUE(StageStepLog().empty());
    EXPECT_EQ(Stg03ModuleTasksOn(2), tasksBefore);
    EXPECT_FALSE(RunStageInit(Stg03Frame()));
    EXPECT_TRUE(StageStepLog().empty());
}

// Without the stage data, the light and the fog files the stage still builds
// and plays, over two plays.
TEST_F(Stg03ModuleTest, WithoutTheStageDataTheStageStillPlays) {
    ASSERT_NO_FATAL_FAILURE(RewriteDataModule({.stageData = true}));
    tree_->Remove("resource/gd_PC/stg03_light.bin");
    tree_->Remove("resource/gd_PC/stg03_fog.bin");
    for (int play = 0; play < 2; ++play) {
        ASSERT_TRUE(StartStage());
        EXPECT_EQ(StageFrameNow.motions, nullptr);
        {
            stagetest::UndrawnFrames undrawn;
            stagetest::StageFrames(30);
        }
        EXPECT_EQ(StageStepLog().size(), 21u);
        EndStage();
        StageStepLog().clear();
    }
}

}  // namespace
