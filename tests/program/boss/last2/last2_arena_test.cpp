// The second final boss arena over the sample tree: the row "boss_last2"
// selects "LASTBS2 "; the time-pressure fraction is 0 up to 7,200 stage
// frames, (f - 7,200) / 10,800 between and 1 from 18,000, kept in the mode
// task; the red overlay adds 0x40 x the fraction to the red of every pixel
// and nothing else, and the glow's vertex colours go from white to
// (1, 0.5, 0.5) (probes); the 600 stars lie in the ball of 500, drift by
// 2 x (2.15, 2.0, 0.05) a frame under a still view (not while paused), come
// back on the far side when they leave the ball, keep their offsets across a
// view jump above 100, and all draw, only in their own view; with a mini
// event pending "boss_07.adx" is only stored; players 0 and 1 are the super
// forms; a second init makes no second star field or particle core.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <string>
#include <vector>

#include "platform/d3d9/d3d9_gl.h"
#include "port/render/render_device.h"
#include "port/render/vertex_stream.h"
#include "src/boss/last2/last2.h"
#include "src/boss/last2/last2_stars.h"
#include "src/camera/camera.h"
#include "src/frontend/story.h"
#include "src/kernel/fade.h"
#include "src/kernel/game_flow.h"
#include "src/kernel/mode.h"
#include "src/kernel/particlecore.h"
#include "src/kernel/sequence.h"
#include "src/kernel/stage_session.h"
#include "src/kernel/task.h"
#include "src/kernel/world_freeze.h"
#include "src/land/land.h"
#include "src/object/stage_lights.h"
#include "src/player/player.h"
#include "src/player/score.h"
#include "src/sound/adx.h"
#include "src/sound/sound.h"
#include "tests/support/boss_music_check.h"
#include "tests/support/first_stage_module_scene.h"
#include "tests/support/level_tasks.h"
#include "tests/support/stage_frame.h"

namespace last2_arena_test {

int R(uint32_t c) { return int(c >> 16 & 0xFF); }
int G(uint32_t c) { return int(c >> 8 & 0xFF); }
int B(uint32_t c) { return int(c & 0xFF); }

// The device's draw calls so far.
uint64_t DrawCalls() {
    Ostrel::RenderCore::RenderDevice* device = Ostrel::RenderCore::GetRenderDevice();
    IDirect3DDevice9* native = device != nullptr ? device->GetNativeDevice() : nullptr;
    if (native == nullptr) return 0;
    const D3dCallCounts& c = native->CallCounts();
    return c.drawPrimitive + c.drawIndexedPrimitive + c.drawPrimitiveUP;
}

class Last2ArenaTest : public stagetest::FirstStageModuleScene {
protected:
    void TearDown() override {
        MiniEventPending = 0;
        StoryNumber = 0;
        PauseOwner = 0;
        FirstStageModuleScene::TearDown();
    }
    bool Start() {
        WriteMessageSystemTables();
        return StartStageAsSession(66, &LastBoss2Mode);
    }
    // The mode task's exec at stage frame f.
    static void FractionAt(uint32_t f) {
        StageFrameCounter = f;
        ASSERT_NE(StageModeTask, nullptr);
        StageModeTask->exec(StageModeTask);
    }
    static StarFieldWork* Stars() { return BL2StarFieldWork(LastBoss2StarFieldTask); }
    static std::vector<VxVector> StarCopy() {
        const StarFieldWork* w = Stars();
        return w != nullptr ? std::vector<VxVector>(w->stars, w->stars + w->count) : std::vector<VxVector>{};
    }
    // A shot by the test camera alone (the stage's cameras and the fade set
    // aside while shooting).
    std::vector<uint8_t> Shoot(const VxVector& eye, const VxVector& look, uint32_t clear = 0xFF000000u) {
        const int32_t cameras = CameraCountInUse;
        const auto fade = FadeColour;
        CameraCountInUse = 0;
        FadeColour = 0;
        std::vector<uint8_t> shot = ShootFromTestCamera(eye, look, clear);
        CameraCountInUse = cameras;
        FadeColour = fade;
        return shot;
    }
    // The view the field follows, still, at `eye` with angles 0: the centre is
    // 500 along -z from it.
    static void StillView(const VxVector& eye) { LandViewCameras[0] = {eye, {0, 0, 0}}; }
};

TEST_F(Last2ArenaTest, TheRowSelectsTheArenasDescriptor) {
    const ModeTableRow* row = FindModeRow("boss_last2");
    ASSERT_NE(row, nullptr);
    CurrentMode = nullptr;
    row->prolog();
    ASSERT_EQ(CurrentMode, &LastBoss2Mode);
    EXPECT_EQ(std::string(CurrentMode->name, 8), "LASTBS2 ");
    EXPECT_EQ(CurrentMode->kind, ModeKindPlay);
    EXPECT_EQ(CurrentMode->init, &InitLastBoss2Stage);
    EXPECT_EQ(CurrentMode->free, &FreeLastBoss2Stage);
    EXPECT_EQ(CurrentMode->exec, &SetupLastBoss2ModeTask);
    CurrentMode = nullptr;
}

TEST(Last2Pressure, TheFractionRisesFromTwoMinutesToFive) {
    struct Case {
        uint32_t frames;
        float fraction;
    } const cases[] = {
        {0, 0.0f},     {3600, 0.0f},  {7200, 0.0f},   {7201, 1.0f / 10800.0f},
        {9900, 0.25f}, {12600, 0.5f}, {15300, 0.75f}, {17999, 10799.0f / 10800.0f},
        {18000, 1.0f}, {18001, 1.0f}, {100000, 1.0f}, {0xFFFFFFFFu, 1.0f},
    };
    for (const Case& c : cases) EXPECT_NEAR(BL2PressureAt(c.frames), c.fraction, 1e-6f) << c.frames;
}

TEST_F(Last2ArenaTest, TheModeTaskKeepsTheFractionOfTheStageClock) {
    ASSERT_TRUE(Start());
    stagetest::StageFrames(1);
    ASSERT_NE(StageModeTask, nullptr);
    EXPECT_EQ(StageModeTask->exec, &LastBoss2ModeExec);
    EXPECT_EQ(StageModeTask->display, &LastBoss2ModeDisplay);
    EXPECT_EQ(StageModeTask->display3, &LastBoss2ModeOverlay);
    for (uint32_t f : {7200u, 12600u, 18000u, 30000u}) {
        FractionAt(f);
        const float want = f == 12600u ? 0.5f : f >= 18000u ? 1.0f : 0.0f;
        EXPECT_EQ(LastBoss2TimeFraction(), want) << f;
        // The last spare word of the mode task holds it.
        float kept = -1.0f;
        const uint32_t bits = TaskSpareWord32(StageModeTask, 1);
        std::memcpy(&kept, &bits, sizeof kept);
        EXPECT_EQ(kept, want) << f;
    }
    // A frame of play reads the clock as it stands before the frame counts it.
    StageFrameCounter = 12600;
    stagetest::StageFrames(1);
    EXPECT_EQ(LastBoss2TimeFraction(), 0.5f);
    EndStage();
}

TEST_F(Last2ArenaTest, TheOverlayAddsTheFractionsRedToEveryPixel) {
    ASSERT_TRUE(Start());
    stagetest::StageFrames(1);
    const VxVector eye = {0.0f, 100.0f, 1500.0f}, look = {0.0f, -0.1f, -1.0f};
    auto shoot = [&](uint32_t f) {
        FractionAt(f);
        return Shoot(eye, look, 0xFF204060u);
    };
    const std::vector<uint8_t> none = shoot(7200), half = shoot(12600), full = shoot(18000);
    // Added, not blended: red rises by 0x40 (0x20 at the half), green and
    // blue stay, wherever red leaves room for it.
    int probed = 0;
    for (int y = 4; y < 480; y += 37)
        for (int x = 3; x < 640; x += 41) {
            const uint32_t a = Pixel(none, x, y), h = Pixel(half, x, y), b = Pixel(full, x, y);
            if (R(a) > 0xBF) continue;
            ++probed;
            EXPECT_NEAR(R(b) - R(a), 0x40, 1) << x << "," << y;
            EXPECT_NEAR(R(h) - R(a), 0x20, 1) << x << "," << y;
            EXPECT_NEAR(G(b), G(a), 1) << x << "," << y;
            EXPECT_NEAR(B(b), B(a), 1) << x << "," << y;
        }
    EXPECT_GT(probed, 100);
    EndStage();
}

TEST_F(Last2ArenaTest, TheGlowBelowTheViewTakesTheTimeTint) {
    ASSERT_TRUE(Start());
    stagetest::StageFrames(1);
    ASSERT_NE(LastBoss2StarFieldTask, nullptr);
    LastBoss2StarFieldTask->objectWork->action = 1;  // no stars in the probes
    // High above the arena, looking down past the planet at the glow 6,207.66
    // below the view.
    const VxVector eye = {0.0f, 20000.0f, 0.0f}, look = {-0.3f, -1.0f, 0.0f};
    const VxVector probe = {eye.x - 0.3f * 6207.66f, eye.y - 6207.66f, eye.z};
    FractionAt(0);
    const std::vector<uint8_t> untinted = Shoot(eye, look);
    FractionAt(18000);
    const std::vector<uint8_t> tinted = Shoot(eye, look);
    sampletest::DumpPicturesWhenAsked("KORVALE_LAST2_GLOW_PICTURES", {&untinted, &tinted});
    const uint32_t white = PixelOfWorldPoint(untinted, eye, look, probe);
    const uint32_t red = PixelOfWorldPoint(tinted, eye, look, probe);
    // The glow is lit: its colour shows.
    ASSERT_GT(G(white), 0x40);
    // Tinted by (0xFF, 0x80, 0x80): green and blue halve; red keeps its own
    // and takes the overlay's 0x40.
    EXPECT_NEAR(G(red), G(white) * 0x80 / 256, 3);
    EXPECT_NEAR(B(red), B(white) * 0x80 / 256, 3);
    EXPECT_NEAR(R(red), std::min(255, R(white) * 0xFF / 256 + 0x40), 3);
    EndStage();
}

TEST_F(Last2ArenaTest, SixHundredStarsLieInTheBallOfFiveHundred) {
    ASSERT_TRUE(Start());
    ASSERT_NE(LastBoss2StarFieldTask, nullptr);
    EXPECT_STREQ(LastBoss2StarFieldTask->name, "HosiExec");
    const StarFieldWork* w = Stars();
    ASSERT_NE(w, nullptr);
    ASSERT_EQ(w->count, 600);
    EXPECT_EQ(w->holder, &LastBoss2StarFieldTask);
    int outer = 0;
    int octants[8] = {};
    for (int i = 0; i < w->count; ++i) {
        const VxVector& s = w->stars[i];
        const float r2 = s.x * s.x + s.y * s.y + s.z * s.z;
        EXPECT_LE(r2, 250000.0f) << i;
        if (r2 > 250.0f * 250.0f) ++outer;
        ++octants[(s.x < 0) + 2 * (s.y < 0) + 4 * (s.z < 0)];
    }
    // Uniform in the ball: 7/8 of them beyond half the radius, every octant
    // about an eighth.
    EXPECT_GT(outer, 480);
    for (int n : octants) EXPECT_GT(n, 40);
    EndStage();
}

TEST_F(Last2ArenaTest, StarsDriftTwiceTheWindUnderAStillViewAndWrapToTheFarSide) {
    ASSERT_TRUE(Start());
    Task* field = LastBoss2StarFieldTask;
    ASSERT_NE(field, nullptr);
    const VxVector eye = {10.0f, 20.0f, 30.0f};
    StillView(eye);
    StarFieldExec(field);  // the centre moves to the view's anchor
    EXPECT_EQ(field->objectWork->pos.x, 10.0f);
    EXPECT_EQ(field->objectWork->pos.y, 20.0f);
    EXPECT_EQ(field->objectWork->pos.z, 30.0f - 500.0f);
    // Two stars of our own: one well inside, one at the rim on the wind's side.
    StarFieldWork* w = Stars();
    w->stars[0] = {0.0f, 0.0f, 0.0f};
    w->stars[1] = {350.0f, 350.0f, 0.0f};  // 494.97 out; + (4.3, 4, 0.1) leaves the ball
    for (int frame = 0; frame < 3; ++frame) {
        const std::vector<VxVector> before = StarCopy();
        StarFieldExec(field);
        int wrapped = 0;
        for (int i = 0; i < w->count; ++i) {
            const VxVector& s = before[size_t(i)];
            const VxVector moved = {s.x + 4.3f, s.y + 4.0f, s.z + 0.1f};
            const bool out = moved.x * moved.x + moved.y * moved.y + moved.z * moved.z > 250000.0f;
            const VxVector want = out ? VxVector{4.3f - s.x, 4.0f - s.y, 0.1f - s.z} : moved;
            wrapped += out;
            EXPECT_NEAR(w->stars[i].x, want.x, 1e-3f) << frame << " " << i;
            EXPECT_NEAR(w->stars[i].y, want.y, 1e-3f) << frame << " " << i;
            EXPECT_NEAR(w->stars[i].z, want.z, 1e-3f) << frame << " " << i;
        }
        if (frame == 0) EXPECT_GE(wrapped, 1);
    }
    EXPECT_NEAR(w->stars[0].x, 3 * 4.3f, 1e-3f);
    EXPECT_NEAR(w->stars[0].y, 3 * 4.0f, 1e-3f);
    EXPECT_NEAR(w->stars[0].z, 3 * 0.1f, 1e-3f);
    // The rim star came back on the far side: (4.3 - 350, 4 - 350, 0.1).
    EXPECT_NEAR(w->stars[1].x, -345.7f + 2 * 4.3f, 1e-2f);
    EXPECT_NEAR(w->stars[1].y, -346.0f + 2 * 4.0f, 1e-2f);
    // Paused: no wind, and a still view moves no star.
    PauseOwner = 1;
    const std::vector<VxVector> before = StarCopy();
    StarFieldExec(field);
    for (int i = 0; i < w->count; ++i) {
        EXPECT_EQ(w->stars[i].x, before[size_t(i)].x) << i;
        EXPECT_EQ(w->stars[i].z, before[size_t(i)].z) << i;
    }
    PauseOwner = 0;
    EndStage();
}

TEST_F(Last2ArenaTest, AViewJumpAboveOneHundredKeepsTheStarsWhereTheyAre) {
    ASSERT_TRUE(Start());
    Task* field = LastBoss2StarFieldTask;
    ASSERT_NE(field, nullptr);
    StarFieldWork* w = Stars();
    struct Case {
        VxVector move;  // of the view in one frame
        bool kept;
    } const cases[] = {
        {{150.0f, 0.0f, 0.0f}, true},    {{0.0f, 0.0f, 101.0f}, true},  // d = (2.15, 2, -100.95): 100.99
        {{0.0f, 0.0f, -101.0f}, true},                                  // d = (2.15, 2, 101.05)
        {{-60.0f, -60.0f, 0.0f}, false},                                // d = (62.15, 62, 0.05): 87.8, the stars follow
        {{0.0f, 0.0f, 95.0f}, false},                                   // d = (2.15, 2, -94.95): 95.0
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.move.x + c.move.y * 3 + c.move.z * 7);
        StillView({0.0f, 0.0f, 0.0f});
        StarFieldExec(field);
        w->stars[0] = {1.0f, 2.0f, 3.0f};
        const std::vector<VxVector> before = StarCopy();
        StillView(c.move);
        StarFieldExec(field);
        // The centre always follows the view.
        EXPECT_EQ(field->objectWork->pos.x, c.move.x);
        EXPECT_EQ(field->objectWork->pos.z, c.move.z - 500.0f);
        const VxVector d = {-c.move.x + 2.15f, -c.move.y + 2.0f, -c.move.z + 0.05f};
        if (c.kept) {
            for (int i = 0; i < w->count; ++i) {
                EXPECT_EQ(w->stars[i].x, before[size_t(i)].x) << i;
                EXPECT_EQ(w->stars[i].y, before[size_t(i)].y) << i;
                EXPECT_EQ(w->stars[i].z, before[size_t(i)].z) << i;
            }
        } else {
            EXPECT_NEAR(w->stars[0].x, 1.0f + 2.0f * d.x, 1e-3f);
            EXPECT_NEAR(w->stars[0].y, 2.0f + 2.0f * d.y, 1e-3f);
            EXPECT_NEAR(w->stars[0].z, 3.0f + 2.0f * d.z, 1e-3f);
        }
    }
    // A field that is not running (action 1) moves no star either.
    StillView({0.0f, 0.0f, 0.0f});
    StarFieldExec(field);
    field->objectWork->action = 1;
    const std::vector<VxVector> before = StarCopy();
    StillView({5.0f, 0.0f, 0.0f});
    StarFieldExec(field);
    EXPECT_EQ(w->stars[0].x, before[0].x);
    EndStage();
}

TEST_F(Last2ArenaTest, AllTheStarsDrawInTheirOwnViewOnly) {
    ASSERT_TRUE(Start());
    stagetest::StageFrames(1);
    Task* field = LastBoss2StarFieldTask;
    ASSERT_NE(field, nullptr);
    StarFieldWork* w = Stars();
    // Away from the arena, looking along -z: the stars on a 30 x 20 grid 2
    // apart, 20 in front of the view; each draws 48 farther (68 in front), a
    // square of 1 about its point.
    const VxVector eye = {0.0f, 5000.0f, 9000.0f}, look = {0.0f, 0.0f, -1.0f};
    field->objectWork->pos = {eye.x, eye.y, eye.z - 20.0f};
    for (int i = 0; i < w->count; ++i)
        w->stars[i] = {-29.0f + 2.0f * float(i % 30), -19.0f + 2.0f * float(i / 30), 0.0f};
    auto drawnAt = [&](int i, float dx, float dy) {
        return VxVector{eye.x + w->stars[i].x + dx, eye.y + w->stars[i].y + dy, eye.z - 68.0f};
    };
    FractionAt(0);
    const std::vector<uint8_t> shot = Shoot(eye, look);
    sampletest::DumpPicturesWhenAsked("KORVALE_LAST2_STAR_PICTURES", {&shot});
    // Every star shows white; between the stars the picture stays black.
    int lit = 0;
    for (int i = 0; i < w->count; ++i) {
        const uint32_t c = PixelOfWorldPoint(shot, eye, look, drawnAt(i, 0.0f, 0.0f));
        lit += R(c) > 0xA0 && G(c) > 0xA0 && B(c) > 0xA0;
        if (i % 31 == 0) EXPECT_LT(R(PixelOfWorldPoint(shot, eye, look, drawnAt(i, 1.0f, 1.0f))), 0x20) << i;
    }
    EXPECT_EQ(lit, 600);
    // The 600 draw as one array: one draw call.
    const uint64_t before = DrawCalls();
    StarFieldDisplay(field);
    vxResetVertexStream();
    EXPECT_EQ(DrawCalls() - before, 1u);
    // The field follows view 0: drawn in view 1 it shows nothing.
    const int32_t savedView = CurrentViewportIndex;
    CurrentViewportIndex = 1;
    const std::vector<uint8_t> other = Shoot(eye, look);
    CurrentViewportIndex = savedView;
    for (int i : {0, 299, 599}) EXPECT_LT(R(PixelOfWorldPoint(other, eye, look, drawnAt(i, 0.0f, 0.0f))), 0x20) << i;
    EndStage();
}

TEST_F(Last2ArenaTest, WithAMiniEventPendingTheMusicIsOnlyStored) {
    bossmusic::ExpectTrackOnlyStoredWithAMiniEvent(InitLastBoss2Stage, FreeLastBoss2Stage, "boss_07.adx");
}

TEST_F(Last2ArenaTest, PlayersZeroAndOneAreTheSuperFormsAndTheArenasLightsAndBank) {
    ASSERT_TRUE(Start());
    // Both start the fight with 50 rings.
    EXPECT_EQ(LiveCounters.rings[0], 50);
    EXPECT_EQ(LiveCounters.rings[1], 50);
    stagetest::StageFrames(1);
    ASSERT_NE(PlayerWorks[0], nullptr);
    ASSERT_NE(PlayerWorks[1], nullptr);
    EXPECT_EQ(PlayerWorks[0]->characterId, 9);
    EXPECT_EQ(PlayerWorks[1]->characterId, 10);
    // Both players take light 0; the default and object selections 2.
    EXPECT_EQ(StageLightIndexes.objectIndex, 2);
    EXPECT_EQ(StageLightIndexes.defaultIndex, 2);
    EXPECT_EQ(SoundCallCount("bank se_ac_lb2.mlt"), 1);
    const SeTable* t = Last2SeTable();
    ASSERT_NE(t, nullptr);
    for (int n : {0, 7, 16, 17, 63}) {
        EXPECT_EQ(t->rows[n].slot, 5) << n;
        EXPECT_EQ(t->rows[n].cue, n) << n;
    }
    EndStage();
}

TEST_F(Last2ArenaTest, WithoutItsDataTheArenaRunsAPlainPlanetAndSaysEachMissOnce) {
    // A data module without any of the stage's data.
    ASSERT_NO_FATAL_FAILURE(RewriteDataModuleWith(
        [](fixture::PeDataModuleBuilder&, const std::string&, std::string*, int) { return true; }, 0));
    ASSERT_TRUE(Start());
    {
        stagetest::UndrawnFrames undrawn;
        stagetest::StageFrames(60);
    }
    ASSERT_NE(StageModeTask, nullptr);
    EXPECT_EQ(StageModeTask->display, &LastBoss2ModeDisplay);
    LastBoss2StarFieldTask->objectWork->action = 1;
    // High above, looking straight at the plain box 2,509.28 below the view.
    const VxVector eye = {0.0f, 20000.0f, 0.0f}, look = {0.0f, -1.0f, -0.01f};
    const std::vector<uint8_t> a = Shoot(eye, look);
    const std::vector<uint8_t> b = Shoot(eye, look);
    const uint32_t box = PixelOfWorldPoint(a, eye, look, {0.0f, 20000.0f - 2509.28f + 400.0f, 0.0f});
    EXPECT_GT(R(box) + G(box) + B(box), 0x30) << std::hex << box;
    EXPECT_GE(R(box), G(box));
    EXPECT_GE(G(box), B(box));
    // Each miss said once through the frames and both shots.
    for (const char* item : {"korvaleLast2Backdrop", "korvaleLast2Planet", "korvaleLast2Glow"}) {
        const std::string miss = std::string("the second final boss: ") + item + " is missing";
        int said = 0;
        for (const std::string& line : stagetest::DebugLines) said += line.rfind(miss, 0) == 0;
        EXPECT_EQ(said, 1) << item;
    }
    EndStage();
}

TEST_F(Last2ArenaTest, ASecondInitMakesNoSecondStarFieldOrParticleCore) {
    ASSERT_TRUE(Start());
    Task* field = LastBoss2StarFieldTask;
    Task* core = ParticleCoreTaskPtr;
    ASSERT_NE(field, nullptr);
    ASSERT_NE(core, nullptr);
    EXPECT_EQ(CreateLastBoss2StarField(), field);
    EXPECT_EQ(stagetest::CountTasks(1, "HosiExec"), 1);
    EXPECT_EQ(stagetest::CountTasks(1, "ParticleCoreTask"), 1);
    EndStage();
    // The free let the field go and cleared its global.
    EXPECT_EQ(LastBoss2StarFieldTask, nullptr);
}

}  // namespace last2_arena_test
