// Stage 13's module over the sample tree: the start voice (once, on the step
// the clock shows 0'00"10, only in one-player play outside missions and
// demos), the height miss and its edges, the three death zones, the land's
// draw distance in one- and two-player play with the two-player music task,
// the music on the tenth frame after the players leave action 54, the
// no-input zones, and off-screen
// pictures of the scenery pieces' draw depth and of the sky under the
// hide-objects modes.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "tests/support/stage_exit.h"
#include "src/camera/camera.h"
#include "src/kernel/game_flow.h"
#include "src/land/land.h"
#include "src/kernel/mode.h"
#include "src/player/player.h"
#include "src/player/player_input.h"
#include "src/player/player_miss.h"
#include "src/player/playerload.h"
#include "src/player/score.h"
#include "src/kernel/sequence.h"
#include "src/object/set.h"
#include "src/sound/sound.h"
#include "src/kernel/stage_session.h"
#include "src/stagecommon/stage_skeleton.h"
#include "src/stg13/stg13.h"
#include "src/kernel/task.h"
#include "src/land/landcoll.h"
#include "src/land/c_colli.h"
#include "tests/support/sample_scene.h"
#include "tests/support/height_miss.h"
#include "tests/support/level_tasks.h"
#include "tests/support/stage_frame.h"
#include "tools/fixture/sample_stage13.h"
#include "tools/fixture/sample_stage13_module.h"

namespace {

using stagetest::CountTasks;

class Stg13ModuleTest : public sampletest::SampleTreeScene {
protected:
    void SetUp() override {
        SampleTreeScene::SetUp();
        if (HasFatalFailure()) return;
        StageStepLog().clear();
    }
    void TearDown() override {
        HideObjectsMode = 0;
        // A two-player start leaves the players' start pose up (the next stage
        // start clears it): it would keep later split-screen pictures to one view.
        PoseEffectActive = 0;
        CameraSingleViewport = 0;
        TwoPlayerMode = 0;
        DemoMode = 0;
        MissionNumber = 0;
        SequenceState = 0;
        for (ObjectWork*& o : PlayerObjectWorks) o = nullptr;
        SampleTreeScene::TearDown();
    }

    // Stage 13 loaded, initialised and started as the session does, the hero
    // as player 0 (and player 1 in two-player play).
    bool StartStage(bool twoPlayer = false, bool demo = false) {
        CurrentStage = 13;
        DemoMode = demo ? 1 : 0;
        TwoPlayerMode = twoPlayer ? 1 : 0;
        MissionNumber = 0;
        PlayerCharacter[0] = 0;
        PlayerCharacter[1] = 0;
        PrepareGameSequence();
        if (!LoadStageMode()) return false;
        if (CurrentMode != &Stg13Mode) return false;
        InitStageMode();
        StartStageMode();
        return true;
    }
    static void EndStage() {
        stagetest::LeaveStage();
        TwoPlayerMode = 0;
    }
};

// ---- The start voice

// Played through the session, the voice is asked for on exactly one step, the
// one at whose start the clock shows 0'00"10.
TEST_F(Stg13ModuleTest, TheStartVoicePlaysOnceWhenTheClockShowsTenFrames) {
    ASSERT_TRUE(StartStage());
    int asked = 0;
    StageCounters at{};
    for (int step = 0; step < 150; ++step) {
        const StageCounters before = LiveCounters;
        SetLastVoiceRequested(-1);
        stagetest::StageFrame();
        if (LastVoiceRequested() == kStg13StartVoice) {
            ++asked;
            at = before;
        }
    }
    EXPECT_EQ(asked, 1);
    EXPECT_EQ(at.minutes, 0);
    EXPECT_EQ(at.seconds, 0);
    EXPECT_EQ(at.frames, 10);
    EndStage();
}

// The exec's choice on its own: the clock must read exactly 0'00"10, and
// two-player play, a mission or a demo never hear it.
TEST_F(Stg13ModuleTest, TheStartVoiceOnlyInOnePlayerPlayOutsideMissionsAndDemos) {
    struct Case {
        int minutes, seconds, frames;
        uint8_t two, mission, demo;
        bool voice;
    } const cases[] = {
        {0, 0, 10, 0, 0, 0, true},  {0, 0, 9, 0, 0, 0, false},  {0, 0, 11, 0, 0, 0, false},
        {0, 1, 10, 0, 0, 0, false}, {1, 0, 10, 0, 0, 0, false}, {0, 0, 10, 1, 0, 0, false},
        {0, 0, 10, 0, 2, 0, false}, {0, 0, 10, 0, 0, 1, false}, {0, 0, 10, 0, 0, 2, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.minutes) + "'" + std::to_string(c.seconds) + "\"" + std::to_string(c.frames) +
                     " two " + std::to_string(c.two) + " mission " + std::to_string(c.mission) + " demo " +
                     std::to_string(c.demo));
        LiveCounters.minutes = c.minutes;
        LiveCounters.seconds = c.seconds;
        LiveCounters.frames = c.frames;
        TwoPlayerMode = c.two;
        MissionNumber = c.mission;
        DemoMode = c.demo;
        SetLastVoiceRequested(-1);
        Stg13Exec();
        EXPECT_EQ(LastVoiceRequested() == kStg13StartVoice, c.voice);
    }
}

// ---- The height miss

// Below -22,195 the hero misses (a miss task under the death-zone watcher);
// at -22,195 he does not; nor when already missing, nor while a miss runs.
TEST_F(Stg13ModuleTest, APlayerBelowTheStageMissesButNotAtTheEdgeOrTwice) {
    ASSERT_TRUE(StartStage());
    stagetest::StageFrames(5);
    ASSERT_NO_FATAL_FAILURE(stagetest::ExpectHeightMissCases(-22195.0f, -22196.0f, &Stg13Exec));
    EndStage();
}

// ---- The death zones

// The stage's three death zones, squares under the whole stage, each take
// every character (mask 0x3FFFF): a hero 10 under a zone's surface is caught
// by the watcher (his miss runs as its child), one 10 above it is not, nor is
// one standing on the road. Each zone lies above the height miss, so the
// catch is the zone's own.
TEST_F(Stg13ModuleTest, EachOfTheThreeDeathZonesCatchesAHeroJustUnderIt) {
    for (int zone = 0; zone < fixture::kStage13DeathZoneCount; ++zone) {
        const float surface = fixture::kStage13DeathZoneHeights[zone];
        SCOPED_TRACE(surface);
        ASSERT_GT(surface - 30.0f, -22195.0f);
        ASSERT_TRUE(StartStage());
        stagetest::StageFrames(5);
        Task* watcher = CurrentDeathZoneTask;
        ASSERT_NE(watcher, nullptr);
        ObjectWork* hero = PlayerObjectWorks[0];
        ASSERT_NE(hero, nullptr);
        if (zone == 0) {
            // The list as the stage takes it: three zones of the mask, then its end.
            ASSERT_NE(CurrentDeathZoneList, nullptr);
            for (int i = 0; i < fixture::kStage13DeathZoneCount; ++i) {
                ASSERT_NE(CurrentDeathZoneList[i].model, nullptr) << i;
                EXPECT_EQ(CurrentDeathZoneList[i].flags, fixture::kStage13DeathZoneMask) << i;
            }
            EXPECT_EQ(CurrentDeathZoneList[fixture::kStage13DeathZoneCount].model, nullptr);
            // On the road: nothing.
            watcher->exec(watcher);
            EXPECT_EQ(stagetest::ChildCount(watcher), 0);
        }
        hero->pos.y = surface + 10.0f;
        watcher->exec(watcher);
        EXPECT_EQ(stagetest::ChildCount(watcher), 0) << "above the zone";
        hero->pos.y = surface - 10.0f;
        watcher->exec(watcher);
        EXPECT_EQ(stagetest::ChildCount(watcher), 1) << "just under the zone";
        EndStage();
    }
}

// ---- Draw distance and the two-player music

// The land's draw distance: 3,000 in one-player play, x 0.75 in two-player
// play (2,250); the two-player music task only in two-player play without a
// demo, made before anything else at level 0.
TEST_F(Stg13ModuleTest, TheDrawDistanceAndTheTwoPlayerMusicTask) {
    struct Case {
        bool two, demo;
        float distance;
        int musicTasks;
    } const cases[] = {{false, false, 3000.0f, 0}, {true, false, 2250.0f, 1}, {true, true, 2250.0f, 0}};
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.two ? "two" : "one") + (c.demo ? " demo" : ""));
        ASSERT_TRUE(StartStage(c.two, c.demo));
        ASSERT_NE(StageFrameNow.land, nullptr);
        EXPECT_EQ(StageFrameNow.land->drawDistance, c.distance);
        EXPECT_EQ(CountTasks(0, "BgmStart"), c.musicTasks);
        if (c.musicTasks == 1) {
            ASSERT_NE(StageFrameNow.musicTask, nullptr);
            EXPECT_EQ(StageFrameNow.musicTask->exec, &Stg13BgmStartExec);
        }
        EndStage();
    }
}

// While both players stand in action 54 the music stays stopped; once they
// leave it the first section theme is asked for on the tenth frame, once.
TEST_F(Stg13ModuleTest, TwoPlayerMusicStartsOnTheTenthFrameAfterActionFiftyFour) {
    ObjectWork a{}, b{};
    PlayerObjectWorks[0] = &a;
    PlayerObjectWorks[1] = &b;
    SequenceState = 16;
    a.action = b.action = 54;
    Stg13MusicCounter = 5;
    ResetSoundCallRecord();
    Stg13BgmStartExec(nullptr);
    EXPECT_EQ(Stg13MusicCounter, 0);
    EXPECT_EQ(SoundCallCount("StopBgm"), 1);
    a.action = b.action = 0;
    std::vector<int> requested;
    for (int frame = 1; frame <= 14; ++frame) {
        ResetSoundCallRecord();
        Stg13BgmStartExec(nullptr);
        if (SoundCallCount("RequestBgm") != 0) requested.push_back(frame);
        // Until the eighth frame the music is held stopped.
        EXPECT_EQ(SoundCallCount("StopBgm"), frame <= 8 ? 1 : 0) << frame;
    }
    EXPECT_EQ(requested, std::vector<int>{10});
    // One player in action 54 is not enough to stop it again.
    a.action = 54;
    ResetSoundCallRecord();
    Stg13BgmStartExec(nullptr);
    EXPECT_EQ(SoundCallCount("StopBgm"), 0);
    // The stage's fade-in (state 7) stops the music and starts the count anew.
    SequenceState = 7;
    ResetSoundCallRecord();
    Stg13BgmStartExec(nullptr);
    EXPECT_EQ(Stg13MusicCounter, 0);
}

// ---- No-input zones

// A zone clears the eight action-button bytes of a player whose newest
// history position lies inside its radius (player 0 and player 1 each on
// their own), not of one exactly at the radius; the no-input task runs at
// level 0 and its mask is cleared after each step.
TEST_F(Stg13ModuleTest, ANoInputZoneClearsTheButtonsInsideNotAtTheRadius) {
    InitPlayerCommon();
    ObjectWork p0{}, p1{};
    p0.pos = {100.0f, 0.0f, 0.0f};  // the history, not the work's position, counts
    p1.pos = {100.0f, 0.0f, 0.0f};
    PlayerObjectWorks[0] = &p0;
    PlayerObjectWorks[1] = &p1;
    ASSERT_NE(PlayerPositionHistory, nullptr);
    Task* zone = CreateTaskWithWorks(kTaskWorkObject, 2, &ObjectNoInputZone, "NOINPCOL");
    ASSERT_NE(zone, nullptr);
    zone->objectWork->pos = {10.0f, 0.0f, 20.0f};
    zone->objectWork->scale.x = 5.0f;
    ExecTaskLevel(2);  // the load
    ASSERT_NE(Stg13NoconTask, nullptr);
    EXPECT_EQ(CountTasks(0, "NoconTask"), 1);

    // Positions relative to the zone: (3, 0, 4) is exactly 5 away.
    struct Case {
        VxVector at0, at1;
        bool clear0, clear1;
    } const cases[] = {
        {{3.0f, 0.0f, 4.0f}, {3.0f, 0.0f, 4.0f}, false, false},
        {{3.0f, 0.0f, 3.9f}, {0.0f, 6.0f, 0.0f}, true, false},
        {{0.0f, -5.0f, 0.0f}, {0.0f, 4.99f, 0.0f}, false, true},
        {{0.0f, 0.0f, 0.0f}, {-2.0f, 0.0f, 2.0f}, true, true},
    };
    const ActionButtonBytes full{1, 1, 1, 1, 1, 1, 1, 1};
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.clear0) + " " + std::to_string(c.clear1));
        const VxVector at[2] = {c.at0, c.at1};
        for (int p = 0; p < 2; ++p) {
            VxVector& h = PlayerPositionHistory[p * 256 + PlayerHistoryIndex[p]];
            h = {10.0f + at[p].x, at[p].y, 20.0f + at[p].z};
            ActionButtons[p] = full;
        }
        ExecTaskLevel(2);  // the zone
        ExecTaskLevel(0);  // the no-input task
        const bool clear[2] = {c.clear0, c.clear1};
        for (int p = 0; p < 2; ++p) {
            const ActionButtonBytes& got = ActionButtons[p];
            const uint8_t bytes[8] = {got.aHeld,      got.aPressed,      got.aNotHeld,      got.aReleased,
                                      got.actionHeld, got.actionPressed, got.actionNotHeld, got.actionReleased};
            for (uint8_t v : bytes) EXPECT_EQ(v, clear[p] ? 0 : 1) << p;
        }
        EXPECT_EQ(Stg13NoconTask->spare[1], 0u);
    }
    // A second zone makes no second task; the task goes with the general
    // clean-up and forgets itself.
    Task* second = CreateTaskWithWorks(kTaskWorkObject, 2, &ObjectNoInputZone, "NOINPCOL");
    ASSERT_NE(second, nullptr);
    second->objectWork->pos = {10.0f, 0.0f, 20.0f};
    ExecTaskLevel(2);
    EXPECT_EQ(CountTasks(0, "NoconTask"), 1);
    FreeAllTasks();
    SweepDeferredFree(1);
    EXPECT_EQ(Stg13NoconTask, nullptr);
    FreePlayerCommon();
}

// ---- Pictures

class Stg13BackgroundPictureTest : public Stg13ModuleTest {
protected:
    void SetUp() override {
        Stg13ModuleTest::SetUp();
        if (HasFatalFailure()) return;
        InitPlayerCommon();
        PlayerObjectWorks[0] = &hero_;
        CurrentStage = 13;
        ASSERT_TRUE(LoadModeByName("stg13", 0));
        ASSERT_EQ(CurrentMode, &Stg13Mode);
        CurrentMode->init();
        for (int frame = 0; frame < 3; ++frame) {
            ExecAllTaskLevels();
            SweepDeferredFree(0);
        }
    }
    void TearDown() override {
        if (CurrentModeRow != nullptr) FreeCurrentMode();
        FreeAllTasks();
        SweepDeferredFree(1);
        FreePlayerCommon();
        Stg13ModuleTest::TearDown();
    }
    static int Difference(uint32_t a, uint32_t b) {
        int d = 0;
        for (int shift : {0, 8, 16}) d += std::abs(int((a >> shift) & 0xFF) - int((b >> shift) & 0xFF));
        return d;
    }
    ObjectWork hero_{};
};

// A scenery piece straight ahead along +x: its base box shows at the centre
// of the picture at a view depth of 1,490 and of 100, not at 1,510 (where the
// picture equals one with the whole background hidden). The other pieces
// stand elsewhere or deeper.
TEST_F(Stg13BackgroundPictureTest, SceneryPiecesDrawOnlyWithinTheirDepth) {
    const VxVector& anchor = kStg13SceneryAnchors[0];
    const VxVector look{1.0f, 0.0f, 0.0f};
    struct Case {
        float depth;
        bool drawn;
    } const cases[] = {{100.0f, true}, {1490.0f, true}, {1510.0f, false}, {2000.0f, false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.depth);
        const VxVector eye{anchor.x - c.depth, anchor.y + 1.0f, anchor.z};
        HideObjectsMode = 3;
        const std::vector<uint8_t> empty = ShootFromTestCamera(eye, look);
        HideObjectsMode = 0;
        const std::vector<uint8_t> picture = ShootFromTestCamera(eye, look);
        int px = 0, py = 0;
        ProjectWorldPoint(eye, look, {anchor.x, anchor.y + 1.0f, anchor.z}, &px, &py);
        const uint32_t got = Pixel(picture, px, py);
        const int change = Difference(got, Pixel(empty, px, py));
        if (c.drawn) {
            EXPECT_GT(change, 80) << std::hex << got;
            // Yellow under the fog: red above blue.
            EXPECT_GT(int((got >> 16) & 0xFF), int(got & 0xFF)) << std::hex << got;
        } else {
            EXPECT_LT(change, 8) << std::hex << got;
        }
    }
    // The facing square above the anchor shows too (near the camera, little fog).
    const VxVector eye{anchor.x - 600.0f, anchor.y + 1.0f, anchor.z};
    const std::vector<uint8_t> picture = ShootFromTestCamera(eye, look);
    int px = 0, py = 0;
    ProjectWorldPoint(eye, look, {anchor.x, anchor.y + fixture::kStage13SceneryFacingRise, anchor.z}, &px, &py);
    const uint32_t facing = Pixel(picture, px, py);
    EXPECT_GT(int(facing & 0xFF), int((facing >> 16) & 0xFF) + 40) << std::hex << facing;
    EXPECT_GT(int((facing >> 8) & 0xFF), int((facing >> 16) & 0xFF) + 40) << std::hex << facing;
}

// The sky above the camera: seen looking up, in its own colour (no fog),
// unless the hide-objects mode hides view 0's background (1 or 3).
TEST_F(Stg13BackgroundPictureTest, TheSkyIsHiddenByTheHideObjectsModes) {
    const VxVector eye{0.0f, 80.0f, 0.0f};
    const VxVector look{1.0f, 1.0f, 0.0f};
    struct Case {
        uint8_t mode;
        bool shown;
    } const cases[] = {{0, true}, {1, false}, {2, true}, {3, false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(int(c.mode));
        HideObjectsMode = c.mode;
        const std::vector<uint8_t> picture = ShootFromTestCamera(eye, look);
        int sky = 0, black = 0;
        for (int y = 40; y < 200; y += 20)
            for (int x = 40; x < 600; x += 40) {
                const uint32_t p = Pixel(picture, x, y);
                const int r = int((p >> 16) & 0xFF), g = int((p >> 8) & 0xFF), b = int(p & 0xFF);
                if (std::abs(r - fixture::kStage13SkyColour[0]) < 12 &&
                    std::abs(g - fixture::kStage13SkyColour[1]) < 12 &&
                    std::abs(b - fixture::kStage13SkyColour[2]) < 12)
                    ++sky;
                if (r + g + b < 10) ++black;
            }
        if (c.shown) {
            EXPECT_EQ(sky, 8 * 14);
        } else {
            EXPECT_EQ(sky, 0);
            EXPECT_EQ(black, 8 * 14);
        }
    }
}

}  // namespace
