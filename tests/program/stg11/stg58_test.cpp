// Stage 58's module over the sample tree: the battle track asked for only at
// step 1 frame 26 of the two players' start pose (the ordered sound-call
// record, for a table of sequence states, poses, steps and frames); each
// player's spot light (player 0 in slot 1, player 1 in slot 2) lighting the
// floor ahead of that player and nothing behind (pixels of probe quads drawn
// under the background's lights), and in split screen the second view's
// probes lit by the lights placed in that view (drawn in the land's place in
// the frame's passes); the two laser gates of the set file,
// loaded one after the other, drawing their beams on alternate frames
// (pixels); 600 two-player frames from the start.
#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "port/vx_chunk.h"
#include "port/vx_math.h"
#include "port/vx_view.h"
#include "src/camera/camera.h"
#include "src/kernel/main_gc.h"
#include "src/kernel/screen_viewport.h"
#include "src/kernel/sequence.h"
#include "src/kernel/task.h"
#include "src/kernel/world_freeze.h"
#include "src/object/ef_tint.h"
#include "src/player/player.h"
#include "src/player/player_effects.h"
#include "src/sound/adx.h"
#include "src/sound/sound.h"
#include "src/stg11/laser_gate.h"
#include "src/stg11/stg11.h"
#include "src/stg11/stg58.h"
#include "tests/support/first_stage_module_scene.h"
#include "tests/support/flat_quad.h"
#include "tests/support/level_tasks.h"
#include "tests/support/stage_frame.h"
#include "tools/fixture/sample_stage11.h"

namespace {

class Stg58Test : public stagetest::FirstStageModuleScene {
protected:
    void TearDown() override {
        HideObjectsMode = 0;
        PoseEffect2PPhase = -1;
        PoseEffect2PFrame = 0;
        FirstStageModuleScene::TearDown();
    }
    static bool StartStage() { return StartStageAsSession(58, &Stg58Mode, true); }
    static std::vector<Task*> Gates() {
        std::vector<Task*> gates;
        Task* first = TaskLevelHeads[2];
        Task* t = first;
        for (int i = 0; t != nullptr && i < 4096; ++i) {
            if (t->exec == &LaserGateExec) gates.push_back(t);
            t = t->next;
            if (t == first) break;
        }
        return gates;
    }
};

// In the play sequence, while both players hold the start pose (action 54):
// step 1 frame 26 fades the music in and asks for the battle track; a step
// below 1 stops the music; any other step or frame does nothing. Without the
// pose (a player out of it) or outside the play sequence nothing is asked.
TEST_F(Stg58Test, TheBattleTrackIsAskedForOnlyAtStep1Frame26OfTheStartPose) {
    ASSERT_TRUE(StartStage());
    ASSERT_NE(PlayerObjectWorks[0], nullptr);
    ASSERT_NE(PlayerObjectWorks[1], nullptr);
    Task* starter = stagetest::FindTask(0, "BgmStart");
    ASSERT_NE(starter, nullptr);
    using Calls = std::vector<std::string>;
    const Calls start = {"FadeInBgm", "RequestBgm", "PlayBgm"}, stop = {"StopBgm"}, none = {};
    struct Case {
        int16_t sequence;
        bool bothPose;
        int32_t step, frame;
        const Calls* calls;
    } const cases[] = {
        {16, true, 1, 26, &start}, {16, true, 1, 25, &none},  {16, true, 1, 27, &none},  {16, true, 1, 0, &none},
        {16, true, 2, 26, &none},  {16, true, 3, 26, &none},  {16, true, 0, 26, &stop},  {16, true, 0, 0, &stop},
        {16, true, -1, 26, &stop}, {16, false, 1, 26, &none}, {16, false, 0, 26, &none}, {7, true, 1, 26, &none},
        {15, true, 1, 26, &none},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.sequence) + (c.bothPose ? " posing " : " not posing ") + std::to_string(c.step) +
                     " " + std::to_string(c.frame));
        SetBgm("none.adx");
        ResetSoundCallRecord();
        SequenceState = c.sequence;
        PlayerObjectWorks[0]->action = 54;
        PlayerObjectWorks[1]->action = c.bothPose ? 54 : 3;
        PoseEffect2PPhase = c.step;
        PoseEffect2PFrame = c.frame;
        starter->exec(starter);
        EXPECT_EQ(SoundCallSequence(), *c.calls);
        EXPECT_EQ(CurrentBgmName(), c.calls == &start ? fixture::kStage58Music : "none.adx");
    }
    PlayerObjectWorks[0]->action = PlayerObjectWorks[1]->action = 0;
    SequenceState = 0;
    EndStage();
}

// Each player's spot light seen on the floor: player 0 at (-300, 0, -300)
// facing -x, player 1 at (300, 0, -300) facing +x. The light hangs 10 above
// the player, 8 behind, pointing along the facing (cone 35): the floor 40
// ahead of the light is lit, the floor 40 behind it is not. The ambient is
// low and the stage's other lights are off, so that only the spot lights
// show; a probe is a small grey level quad drawn after the background's main
// pass.
class Stg58LightTest : public Stg58Test {
protected:
    static constexpr VxVector kPlayer0{-300.0f, 0.0f, -300.0f}, kPlayer1{300.0f, 0.0f, -300.0f};
    static constexpr VxVector kAhead0{-332.0f, 0.0f, -300.0f}, kBehind0{-252.0f, 0.0f, -300.0f};
    static constexpr VxVector kAhead1{332.0f, 0.0f, -300.0f}, kBehind1{252.0f, 0.0f, -300.0f};
    static constexpr VxVector kEye{0.0f, 800.0f, -300.0f};
    static constexpr VxVector kLook{0.0f, -1.0f, 0.0001f};

    // The green of each probe's middle, in the order given, drawn after the
    // background's main pass lit the frame.
    std::vector<int> ProbeGreens(Task* bg, const std::vector<VxVector>& probes) {
        ClearFrame();
        PlaceTestCamera(kEye, kLook);
        VxActiveLightMask = 0;
        vxSetAmbientColor(0.25f, 0.25f, 0.25f);
        bg->display(bg);
        lightsAfter_ = VxActiveLightMask;
        for (const VxVector& p : probes) {
            vxPushMatrix();
            vxTranslateMatrix(nullptr, p.x, p.y, p.z);
            vxDrawChunkModel(&quad_.model);
            vxPopMatrix();
        }
        const std::vector<uint8_t> frame = Frame();
        std::vector<int> greens;
        for (const VxVector& p : probes) {
            int px = 0, py = 0;
            ProjectWorldPoint(kEye, kLook, p, &px, &py);
            greens.push_back(int(Pixel(frame, px, py) >> 8 & 0xFF));
        }
        return greens;
    }
    static void PlacePlayers() {
        PlayerObjectWorks[0]->pos = kPlayer0;
        PlayerObjectWorks[0]->ang = {0, int16_t(0x8000), 0};
        PlayerObjectWorks[1]->pos = kPlayer1;
        PlayerObjectWorks[1]->ang = {0, 0, 0};
    }

    modeltest::FlatQuad quad_ = modeltest::FlatQuad::Level(-5.0f, 5.0f, -5.0f, 5.0f, 0.0f, 160, 160, 160);
    uint32_t lightsAfter_ = 0;

public:
    modeltest::FlatQuad& Quad() { return quad_; }
};

TEST_F(Stg58LightTest, EachPlayersSpotLightLightsTheFloorAheadOfThatPlayer) {
    ASSERT_TRUE(StartStage());
    Task* bg = StageBgTask;
    ASSERT_NE(bg, nullptr);
    ASSERT_EQ(bg->display, &Stage58BgDisplay);
    ASSERT_NE(PlayerObjectWorks[0], nullptr);
    ASSERT_NE(PlayerObjectWorks[1], nullptr);
    PlacePlayers();
    const std::vector<VxVector> probes = {kAhead0, kBehind0, kAhead1, kBehind1};

    // The unlit floor: the hide-objects mode 3 hides every view, so the pass
    // sets no light.
    HideObjectsMode = 3;
    const std::vector<int> dark = ProbeGreens(bg, probes);
    EXPECT_EQ(lightsAfter_, 0u);
    HideObjectsMode = 0;
    for (int g : dark) EXPECT_EQ(g, dark[0]);
    EXPECT_GT(dark[0], 0) << "the probes are drawn";

    const std::vector<int> both = ProbeGreens(bg, probes);
    EXPECT_EQ(lightsAfter_ & 0x6u, 0x6u) << "slots 1 and 2";
    EXPECT_EQ(lightsAfter_ & ~0x6u, 0u);
    EXPECT_GT(both[0], dark[0] + 12) << "ahead of player 0";
    EXPECT_EQ(both[1], dark[1]) << "behind player 0";
    EXPECT_GT(both[2], dark[2] + 12) << "ahead of player 1";
    EXPECT_EQ(both[3], dark[3]) << "behind player 1";

    // Without player 1 only slot 1 is lit: player 0's floor alone.
    ObjectWork* second = PlayerObjectWorks[1];
    PlayerObjectWorks[1] = nullptr;
    const std::vector<int> first = ProbeGreens(bg, probes);
    PlayerObjectWorks[1] = second;
    EXPECT_EQ(lightsAfter_, 0x2u);
    EXPECT_EQ(first[0], both[0]);
    EXPECT_EQ(first[2], dark[2]);

    // Turned round, player 1 lights its other side.
    PlayerObjectWorks[1]->ang.y = int16_t(0x8000);
    const std::vector<int> turned = ProbeGreens(bg, {kAhead1, kBehind1});
    EXPECT_EQ(turned[0], dark[2]);
    EXPECT_GT(turned[1], dark[3] + 12);
    EndStage();
}

// Split screen, through every pass of a frame: the second view's land is lit
// by the spot lights placed in that view. The sample arena's floor is drawn
// unlit, so the land manager's main display (level 1, where the land is
// drawn in the frame) draws lit probe quads in its place. Each camera looks
// straight down from 300 above one probe (at its viewport's centre). With the
// first camera above the floor behind player 0's light, the second above the
// floor ahead of player 1's: the second view's probe is brighter than with the
// background's display taken away, the first's as dark. With the second above
// the floor behind player 1's light it is as dark. Given the first view's
// lights (placed in the first view's main pass, after its land) the second
// view would show the opposite: lit behind, dark ahead.
Stg58LightTest* gSplitTest = nullptr;
VxVector gSplitProbes[2] = {};

class Stg58SplitLightTest : public Stg58LightTest {
protected:
    static void ProbesInTheLandsPlace(Task*) {
        for (const VxVector& p : gSplitProbes) {
            vxPushMatrix();
            vxTranslateMatrix(nullptr, p.x, p.y, p.z);
            vxDrawChunkModel(&gSplitTest->Quad().model);
            vxPopMatrix();
        }
    }
};

TEST_F(Stg58SplitLightTest, EachViewsLandIsLitByTheLightsOfThatView) {
    ASSERT_TRUE(StartStage());
    for (int frame = 0; frame < 3; ++frame) stagetest::StageFrame();
    Task* bg = StageBgTask;
    ASSERT_NE(bg, nullptr);
    ASSERT_NE(PlayerObjectWorks[0], nullptr);
    ASSERT_NE(PlayerObjectWorks[1], nullptr);
    ASSERT_EQ(CameraCountInUse, 2);
    Task* land = stagetest::FindTask(1, "LandManager");
    ASSERT_NE(land, nullptr);
    gSplitTest = this;
    land->display = &ProbesInTheLandsPlace;
    const int32_t savedViewports = ActiveViewportCount;
    const uint8_t savedPose = PoseEffectActive, savedLayout = CameraSplitLayout, savedSingle = CameraSingleViewport;
    ActiveViewportCount = 2;
    // Two views side by side, and no pose shown (a pose is drawn in the first
    // view only).
    CameraSingleViewport = 0;
    CameraSplitLayout = 0;
    PoseEffectActive = 0;

    // The green at each viewport's centre, each camera above its probe.
    auto centres = [&](const VxVector& under0, const VxVector& under1) {
        PlacePlayers();
        gSplitProbes[0] = under0;
        gSplitProbes[1] = under1;
        for (int n = 0; n < 2; ++n) {
            CameraState& c = CameraBlocks[n].state;
            c.eye = {gSplitProbes[n].x, gSplitProbes[n].y + 300.0f, gSplitProbes[n].z};
            c.look = kLook;
            c.angleZ = 0;
            CameraBlocks[n].shakeOffset = {0.0f, 0.0f, 0.0f};
        }
        ClearFrame();
        ++DrawnFrameCount;
        DisplayAllTasksSplit();
        // As the game's frame does after the split passes: the whole screen
        // again, so that the next clear reaches both viewports.
        SetScreenViewport(&FullScreenViewportRecord);
        ApplyScreenViewport(0);
        const std::vector<uint8_t> frame = Frame();
        std::vector<int> g;
        for (int n = 0; n < 2; ++n) {
            const CameraViewportRecord* r = CameraViewportOf(n);
            g.push_back(int(Pixel(frame, int(r->centerX), int(r->centerY)) >> 8 & 0xFF));
        }
        return g;
    };
    auto dark = [&](const VxVector& under0, const VxVector& under1) {
        bg->display = nullptr;
        std::vector<int> g = centres(under0, under1);
        bg->display = &Stage58BgDisplay;
        return g;
    };
    // Player 0 faces -x (its floor ahead is kAhead0), player 1 faces +x.
    const std::vector<int> darkA = dark(kBehind0, kAhead1);
    const std::vector<int> litA = centres(kBehind0, kAhead1);
    EXPECT_GT(darkA[0], 0) << "the probes are drawn";
    EXPECT_GT(darkA[1], 0) << "the probes are drawn";
    EXPECT_EQ(litA[0], darkA[0]) << "view 0: behind player 0";
    EXPECT_GT(litA[1], darkA[1] + 12) << "view 1: ahead of player 1";
    const std::vector<int> darkB = dark(kAhead0, kBehind1);
    const std::vector<int> litB = centres(kAhead0, kBehind1);
    EXPECT_GT(litB[0], darkB[0] + 12) << "view 0: ahead of player 0";
    EXPECT_EQ(litB[1], darkB[1]) << "view 1: behind player 1";

    ActiveViewportCount = savedViewports;
    PoseEffectActive = savedPose;
    CameraSplitLayout = savedLayout;
    CameraSingleViewport = savedSingle;
    gSplitTest = nullptr;
    EndStage();
}

// The set file's two gates, loaded one after the other, take opposite
// flicker phases: on each of six frames in a row exactly one beam shows, and
// each beam shows on every other frame. A beam's middle is its red; seen from
// above 120 over it.
TEST_F(Stg58Test, TheTwoGatesLoadedInTurnDrawOnAlternateFrames) {
    ASSERT_TRUE(StartStage());
    SequenceState = 16;
    {
        stagetest::UndrawnFrames undrawn;
        for (int f = 0; f < 600 && Gates().size() < 2; ++f) stagetest::StageFrame();
    }
    const std::vector<Task*> gates = Gates();
    ASSERT_EQ(gates.size(), 2u);
    auto beamShown = [&](Task* gate, uint32_t frame) {
        StageFrameCounter = frame;
        LaserGeometry(gate);
        const VxVector c = LaserWorkOf(gate)->beamCentre;
        const VxVector eye{c.x, c.y + 120.0f, c.z};
        const VxVector look{0.0f, -1.0f, 0.0001f};
        ClearFrame();
        PlaceTestCamera(eye, look);
        for (Task* g : gates) g->display3(g);
        int px = 0, py = 0;
        ProjectWorldPoint(eye, look, c, &px, &py);
        const uint32_t rgb = Pixel(Frame(), px, py) & 0x00FFFFFFu;
        return (rgb >> 16 & 0xFF) > 150 && (rgb >> 8 & 0xFF) < 100;
    };
    const uint32_t saved = StageFrameCounter;
    bool before[2] = {};
    for (uint32_t f = 200; f < 206; ++f) {
        SCOPED_TRACE(f);
        const bool a = beamShown(gates[0], f), b = beamShown(gates[1], f);
        EXPECT_NE(a, b);
        if (f > 200) {
            EXPECT_NE(a, before[0]);
            EXPECT_NE(b, before[1]);
        }
        before[0] = a;
        before[1] = b;
    }
    StageFrameCounter = saved;
    SequenceState = 0;
    EndStage();
}

// 600 frames of the play sequence from the two-player start: the battle
// track is asked for once, right after the music's fade-in; both players and
// both gates are still there, the background keeps the light-shader mode 1
// and the explosion hook stays the flashes'.
TEST_F(Stg58Test, SixHundredTwoPlayerFramesAskForTheBattleTrackOnce) {
    ASSERT_TRUE(StartStage());
    ResetSoundCallRecord();
    SequenceState = 16;
    {
        stagetest::UndrawnFrames undrawn;
        for (int f = 0; f < 600; ++f) stagetest::StageFrame();
    }
    EXPECT_EQ(SoundCallCount("RequestBgm"), 1);
    const std::vector<std::string>& calls = SoundCallSequence();
    for (size_t i = 0; i < calls.size(); ++i)
        if (calls[i] == "RequestBgm") {
            ASSERT_GT(i, 0u);
            EXPECT_EQ(calls[i - 1], "FadeInBgm");
        }
    EXPECT_EQ(CurrentBgmName(), fixture::kStage58Music);
    EXPECT_NE(PlayerObjectWorks[0], nullptr);
    EXPECT_NE(PlayerObjectWorks[1], nullptr);
    EXPECT_EQ(Gates().size(), 2u);
    EXPECT_NE(StageBgTask, nullptr);
    EXPECT_EQ(VxLightAttenCode, 1);
    EXPECT_EQ(ExplosionHook, &SpawnLightBomb);
    SequenceState = 0;
    EndStage();
    EXPECT_EQ(VxLightAttenCode, 2);
}

}  // namespace
