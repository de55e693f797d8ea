// Stage 41 over the sample tree, in split screen: the "stg41" row selects it;
// its init runs the module frame's steps in order (the music right after the
// lights; no stage motions and no player restore), the stage runs 600
// frames and stands down leaving the hooks, the masks, the fog and no block
// as it found them. "BgClip" gives each viewport the mask of its player's
// height band and x (a player rising into the band between 570 and 600 is
// high at once, one falling into it low, and the band is then kept);
// "CalcLightForPlayer" lights each player below 600 by his distance from the
// axis (200, y, 0), and in one-player play leaves player 1's light index
// alone; the hum's distance volume is 125 within 75 and 0 from 400, and its
// effects follow player 0's height.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include "port/vx_view.h"
#include "src/camera/camera.h"
#include "src/kernel/fade.h"
#include "src/kernel/game_flow.h"
#include "src/kernel/stage_session.h"
#include "src/kernel/memory.h"
#include "src/kernel/mode.h"
#include "src/kernel/task.h"
#include "src/land/land.h"
#include "src/object/ef_fog.h"
#include "src/object/ef_ground.h"
#include "src/object/objects.h"
#include "src/object/stage_lights.h"
#include "src/player/player.h"
#include "src/sound/sound.h"
#include "src/stagecommon/stage_skeleton.h"
#include "src/stg41/stg41.h"
#include "tests/support/level_tasks.h"
#include "tests/support/sample_scene.h"
#include "tests/support/stage_frame.h"
#include "tools/fixture/sample_stage16.h"
#include "tools/fixture/sample_stage41.h"

namespace stg41_module_test {

void OtherFlashHook() {}

class Stg41ModuleTest : public sampletest::SampleTreeScene {
protected:
    // Player i put at p, then "BgClip" run once.
    static void ClipWith(Task* clip, const VxVector& p0, const VxVector& p1) {
        PlayerObjectWorks[0]->pos = p0;
        PlayerObjectWorks[1]->pos = p1;
        clip->exec(clip);
    }
};

TEST_F(Stg41ModuleTest, TheModuleRunsItsStepsInOrderInSplitScreenAndStandsDown) {
    const ModeTableRow* row = FindModeRow("stg41");
    ASSERT_NE(row, nullptr);
    CurrentMode = nullptr;
    row->prolog();
    ASSERT_EQ(CurrentMode, &Stage41Mode);
    EXPECT_EQ(std::string(Stage41Mode.name, 8), "STG41   ");
    CurrentMode = nullptr;

    // A flash hook already in slot 8 is neither replaced nor cleared.
    const auto other = reinterpret_cast<CommonObjectHook>(&OtherFlashHook);
    CommonObjectHooks[kHookFlash] = other;
    CommonObjectHook before[kCommonObjectHookCount];
    for (int i = 0; i < kCommonObjectHookCount; ++i) before[i] = CommonObjectHooks[i];
    const int32_t fogLock = vxFogSettings.lock;

    StageStepLog().clear();
    ASSERT_TRUE(StartStageAsSession(41, &Stage41Mode, true));
    const std::vector<std::string> want = {"init 1",  "init 2",  "init 3",  "init 4",  "init 5",  "init 6",
                                           "init 7",  "init 17", "init 8",  "init 9",  "init 10", "init 12",
                                           "init 13", "init 14", "init 15", "init 16", "init 18", "init 19"};
    EXPECT_EQ(StageStepLog(), want);
    EXPECT_EQ(stagetest::CountTasks(0, "BgClip"), 1);
    EXPECT_EQ(stagetest::CountTasks(1, "CalcLightForPlayer"), 1);
    EXPECT_NE(StageFrameNow.backgroundTask, nullptr);
    EXPECT_NE(LandManagerTask, nullptr);
    EXPECT_NE(ObjLightManagerTask, nullptr);
    EXPECT_NE(FogTask, nullptr);
    EXPECT_EQ(vxFogSettings.enable, 0) << "the fog is switched off";
    EXPECT_EQ(CommonObjectHooks[kHookFlash], other);
    for (int slot : {kHookRingLoss, kHookSparkle, kHookItemPanel, 3, 4, kHookItemBoxBlast, kHookSkull})
        EXPECT_NE(CommonObjectHooks[slot], nullptr) << slot;
    EXPECT_NE(GroundEffectTasks[kGroundSmoke][0], nullptr);
    EXPECT_NE(GroundEffectTasks[kGroundSmoke][1], nullptr);
    // The gorge's stream, set at the init.
    EXPECT_EQ(CurrentBgmName(), fixture::kStage16Music);
    {
        stagetest::UndrawnFrames undrawn;
        stagetest::StageFrames(600);
    }
    ASSERT_NE(PlayerObjectWorks[0], nullptr);
    ASSERT_NE(PlayerObjectWorks[1], nullptr);
    // The mode's exec makes the light model's task at its point, once, and
    // then hands the mode task the empty exec.
    CurrentMode->exec();
    CurrentMode->exec();
    EXPECT_EQ(stagetest::CountTasks(2, "Bg2Exec"), 1);
    ASSERT_NE(StageModeTask, nullptr);
    EXPECT_EQ(StageModeTask->exec, &EmptyFunction);
    Task* glow = stagetest::FindTask(2, "Bg2Exec");
    ASSERT_NE(glow, nullptr);
    ASSERT_NE(glow->objectWork, nullptr);
    EXPECT_FLOAT_EQ(glow->objectWork->pos.x, 220.0f);
    EXPECT_FLOAT_EQ(glow->objectWork->pos.y, 320.0f);
    EXPECT_FLOAT_EQ(glow->objectWork->pos.z, -30.0f);
    // Both players stand on the low floor west of 580.
    EXPECT_EQ(LandVisibilityMask[0], 30u);
    EXPECT_EQ(LandVisibilityMask[1], 30u);

    StageStepLog().clear();
    UnloadStage();
    const std::vector<std::string> freeWant = {"free 1", "free 2", "free 3", "free 4",
                                               "free 5", "free 6", "free 7", "free 8"};
    EXPECT_EQ(StageStepLog(), freeWant);
    for (int i = 0; i < kCommonObjectHookCount; ++i) EXPECT_EQ(CommonObjectHooks[i], before[i]) << i;
    EXPECT_EQ(LandVisibilityMask[0], 0xFFFFFFFFu);
    EXPECT_EQ(LandVisibilityMask[1], 0xFFFFFFFFu);
    EXPECT_EQ(LandManagerTask, nullptr);
    EXPECT_EQ(FogTask, nullptr);
    EXPECT_EQ(vxFogSettings.lock, fogLock);
    EXPECT_EQ(GameBlocksHeld(), 0u);
    CommonObjectHooks[kHookFlash] = nullptr;
}

// The masks of both viewports, each from its own player, frame after frame.
TEST_F(Stg41ModuleTest, EachViewportsMaskFollowsItsPlayersBandAndX) {
    ASSERT_TRUE(StartStageAsSession(41, &Stage41Mode, true));
    Task* clip = stagetest::FindTask(0, "BgClip");
    ASSERT_NE(clip, nullptr);
    ASSERT_NE(PlayerObjectWorks[0], nullptr);
    ASSERT_NE(PlayerObjectWorks[1], nullptr);
    struct Case {
        const char* what;
        VxVector p0, p1;
        uint32_t mask0, mask1;
    };
    // Player 1 walks the band's cases while player 0 keeps to one floor.
    const std::vector<Case> cases = {
        {"low at 570, x 0 / high at 600, x -300", {0, 570, 0}, {-300, 600, 0}, 30u, 0xC00u},
        {"low, x 600 / high, x 0", {600, 0, 0}, {0, 600, 0}, 0x100000u, 0x1400u},
        {"low, x 579.9 / high, x 900", {579.9f, 100, 0}, {900, 650, 0}, 30u, 0x1C00u},
        {"low, x 580 / high, x -275", {580, 100, 0}, {-275, 650, 0}, 0x100000u, 0x1400u},
        // Player 1 comes down from above 600 into the band: low at once.
        {"low / falling into the band", {0, 0, 0}, {0, 590, 0}, 30u, 30u},
        {"low / kept low in the band", {0, 0, 0}, {0, 598, 0}, 30u, 30u},
        {"low / below 570", {0, 0, 0}, {0, 560, 0}, 30u, 30u},
        // From below 570 into the band: high at once, and kept.
        {"low / rising into the band", {0, 0, 0}, {0, 575, 0}, 30u, 0x1400u},
        {"low / kept high in the band", {0, 0, 0}, {0, 571, 0}, 30u, 0x1400u},
        {"low / kept high, x 900", {0, 0, 0}, {900, 599, 0}, 30u, 0x1C00u},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        ClipWith(clip, c.p0, c.p1);
        EXPECT_EQ(LandVisibilityMask[0], c.mask0);
        EXPECT_EQ(LandVisibilityMask[1], c.mask1);
    }
    // A player without his work: his viewport's mask stays cleared.
    ObjectWork* second = PlayerObjectWorks[1];
    PlayerObjectWorks[1] = nullptr;
    PlayerObjectWorks[0]->pos = {0, 0, 0};
    clip->exec(clip);
    EXPECT_EQ(LandVisibilityMask[0], 30u);
    EXPECT_EQ(LandVisibilityMask[1], 0u);
    PlayerObjectWorks[1] = second;
    UnloadStage();
    EXPECT_EQ(GameBlocksHeld(), 0u);
}

// Below 600 the player's record is rewritten from f = max(0, (300 - d) / 300)
// (d his distance from (200, 0) in x and z): its second word 1, its third
// 0.1 f + 0.45 (1 - f), its colour (0.85 f + 0.4 (1 - f), the same,
// f + 0.5 (1 - f)), its direction the unit vector from (200, 600, 0); slot 10
// + i takes the record as it stood, and the player's index becomes 10 + i.
// At 600 or above the index goes back to i once.
TEST_F(Stg41ModuleTest, EachPlayerIsLitByHisDistanceFromTheAxisBelow600) {
    ASSERT_TRUE(StartStageAsSession(41, &Stage41Mode, true));
    Task* light = stagetest::FindTask(1, "CalcLightForPlayer");
    ASSERT_NE(light, nullptr);
    struct Case {
        VxVector at;
        float f;
    };
    const Case cases[] = {
        {{200.0f, 300.0f, 0.0f}, 1.0f},   {{200.0f, 599.9f, 0.0f}, 1.0f}, {{500.0f, 300.0f, 0.0f}, 0.0f},
        {{200.0f, 100.0f, 450.0f}, 0.0f}, {{350.0f, 300.0f, 0.0f}, 0.5f}, {{200.0f, 0.0f, -75.0f}, 0.75f},
    };
    for (int p = 0; p < 2; ++p) {
        for (const Case& c : cases) {
            SCOPED_TRACE(testing::Message() << "player " << p << " at " << c.at.x << ", " << c.at.y << ", " << c.at.z);
            PlayerObjectWorks[0]->pos = {900.0f, 700.0f, 0.0f};
            PlayerObjectWorks[1]->pos = {900.0f, 700.0f, 0.0f};
            light->exec(light);
            PlayerObjectWorks[p]->pos = c.at;
            const StageLight previous = Stage41PlayerLights[p];
            light->exec(light);
            const StageLight& slot = StageLights[10 + p];
            EXPECT_EQ(slot.diffuse, previous.diffuse);
            EXPECT_EQ(slot.ambient, previous.ambient);
            EXPECT_EQ(slot.rgb[2], previous.rgb[2]);
            const StageLight& r = Stage41PlayerLights[p];
            const double g = 1.0 - c.f;
            EXPECT_NEAR(r.rgb[0], 0.85 * c.f + 0.4 * g, 1e-5);
            EXPECT_NEAR(r.rgb[1], 0.85 * c.f + 0.4 * g, 1e-5);
            EXPECT_NEAR(r.rgb[2], 1.0 * c.f + 0.5 * g, 1e-5);
            EXPECT_NEAR(r.ambient, 0.1 * c.f + 0.45 * g, 1e-5);
            EXPECT_FLOAT_EQ(r.diffuse, 1.0f);
            const double dx = c.at.x - 200.0, dy = c.at.y - 600.0, dz = c.at.z;
            const double len = std::sqrt(dx * dx + dy * dy + dz * dz);
            EXPECT_NEAR(r.dir[0], dx / len, 1e-5);
            EXPECT_NEAR(r.dir[1], dy / len, 1e-5);
            EXPECT_NEAR(r.dir[2], dz / len, 1e-5);
            EXPECT_EQ(StageLightIndexes.player[p], 10 + p);
            EXPECT_EQ(StageLightIndexes.player[1 - p], 1 - p) << "the other player, high, is back on his own";
        }
        // Coming up to exactly 600: back to slot p, the record kept.
        PlayerObjectWorks[p]->pos = {200.0f, 600.0f, 0.0f};
        const StageLight kept = Stage41PlayerLights[p];
        light->exec(light);
        EXPECT_EQ(StageLightIndexes.player[p], p);
        EXPECT_EQ(Stage41PlayerLights[p].ambient, kept.ambient);
        // Staying high does not set the index again.
        StageLightIndexes.player[p] = 5;
        light->exec(light);
        EXPECT_EQ(StageLightIndexes.player[p], 5);
        StageLightIndexes.player[p] = int8_t(p);
    }
    UnloadStage();
    EXPECT_EQ(GameBlocksHeld(), 0u);
}

// In one-player play only player 0 is lit: player 1's index is not touched.
TEST_F(Stg41ModuleTest, OnePlayerPlayLeavesPlayer1sLightIndexAlone) {
    ASSERT_TRUE(StartStageAsSession(41, &Stage41Mode, false));
    Task* light = stagetest::FindTask(1, "CalcLightForPlayer");
    ASSERT_NE(light, nullptr);
    ASSERT_NE(PlayerObjectWorks[0], nullptr);
    StageLightIndexes.player[1] = 7;
    PlayerObjectWorks[0]->pos = {200.0f, 300.0f, 0.0f};
    light->exec(light);
    EXPECT_EQ(StageLightIndexes.player[0], 10);
    EXPECT_EQ(StageLightIndexes.player[1], 7);
    StageLightIndexes.player[1] = 0;
    UnloadStage();
    EXPECT_EQ(GameBlocksHeld(), 0u);
}

// The hum's distance volume: 125 within 75, 0 from 400, between them
// (400 - D) / 325 x 125 truncated.
TEST_F(Stg41ModuleTest, TheHumsDistanceVolumeIsFullWithin75AndSilentFrom400) {
    struct Case {
        float d;
        int32_t volume;
    };
    const Case cases[] = {{0.0f, 125},  {75.0f, 125}, {76.0f, 124}, {237.5f, 62},
                          {300.0f, 38}, {399.0f, 0},  {400.0f, 0},  {1000.0f, 0}};
    for (const Case& c : cases) EXPECT_EQ(Stage41HumVolume(c.d), c.volume) << c.d;
}

// The hum follows player 0's height: above (600 or more) the roar, the high
// wind at a point and the high air; below, the roar, two low winds at points
// and the low air; the axis sound first in both, at the height of the player
// nearer the axis. Each under its own owner key, for 10 frames at priority 1.
TEST_F(Stg41ModuleTest, TheHumsEffectsFollowPlayer0sHeight) {
    ASSERT_TRUE(StartStageAsSession(41, &Stage41Mode, true));
    Task* bg = StageFrameNow.backgroundTask;
    ASSERT_NE(bg, nullptr);
    auto calls = [&](float y) {
        PlayerObjectWorks[0]->pos = {200.0f, y, 0.0f};
        ResetSoundCallRecord();
        bg->exec(bg);
        std::vector<std::string> out;
        for (const std::string& c : SoundCallSequence())
            if (c.rfind("PlaySoundEffectTimed", 0) == 0) out.push_back(c);
        return out;
    };
    const std::vector<std::string> high = {"PlaySoundEffectTimedAt", "PlaySoundEffectTimed", "PlaySoundEffectTimedAt",
                                           "PlaySoundEffectTimed"};
    const std::vector<std::string> low = {"PlaySoundEffectTimedAt", "PlaySoundEffectTimed", "PlaySoundEffectTimedAt",
                                          "PlaySoundEffectTimedAt", "PlaySoundEffectTimed"};
    EXPECT_EQ(calls(600.0f), high);
    EXPECT_EQ(calls(599.0f), low);
    EXPECT_EQ(calls(0.0f), low);

    // What sounds after one step, by owner key (the task plus 0 to 6): the
    // effect, its volume offset (the distance volume v of the camera from the
    // roar's point: 125 within 75, none from 400, else (400 - D) / 325 x 125
    // truncated) and the point of each effect played at one.
    struct Heard {
        uint32_t key;
        int32_t effect;
        int32_t volume;
        bool positional;
        VxVector at;
    };
    struct Case {
        VxVector p0, p1, eye;
        std::vector<Heard> want;
    };
    const Case cases[] = {
        // Up: player 0 strictly nearer the axis (0 against 300), the camera
        // 150 above (200, 675, 0): v = trunc(250 / 325 x 125) = 96.
        {{200.0f, 600.0f, 0.0f},
         {500.0f, 0.0f, 0.0f},
         {200.0f, 825.0f, 0.0f},
         {{0, 4, 96, false, {}},
          {1, 1, 70, true, {200.0f, 650.0f, 0.0f}},
          {5, 0, 70, true, {200.0f, 600.0f, 0.0f}},
          {6, 9, 70, false, {}}}},
        // Down: player 1 nearer (20 against 60) gives the axis his height;
        // the camera 237.5 from (200, 75, 0): v = trunc(162.5 / 325 x 125) = 62.
        {{260.0f, 0.0f, 0.0f},
         {220.0f, 300.0f, 0.0f},
         {200.0f, 75.0f, 237.5f},
         {{2, 4, 62, false, {}},
          {3, 2, 70, true, {200.0f, 50.0f, 0.0f}},
          {4, 3, 75, true, {200.0f, 0.0f, 0.0f}},
          {5, 0, 70, true, {200.0f, 300.0f, 0.0f}},
          {6, 10, 70, false, {}}}},
        // Down with the camera within 75 of the roar's point: v = 125.
        {{200.0f, 10.0f, 0.0f},
         {500.0f, 0.0f, 0.0f},
         {200.0f, 75.0f, 70.0f},
         {{2, 4, 125, false, {}},
          {3, 2, 70, true, {200.0f, 50.0f, 0.0f}},
          {4, 3, 75, true, {200.0f, 0.0f, 0.0f}},
          {5, 0, 70, true, {200.0f, 10.0f, 0.0f}},
          {6, 10, 70, false, {}}}},
    };
    ASSERT_NE(PlayerObjectWorks[1], nullptr);
    ASSERT_NE(CameraStates[0], nullptr);
    const uint32_t key = SoundOwnerKey(bg);
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "player 0 at y " << c.p0.y);
        StopAllSoundEffects();
        PlayerObjectWorks[0]->pos = c.p0;
        PlayerObjectWorks[1]->pos = c.p1;
        CameraStates[0]->eye = c.eye;
        SoundListeners[0] = c.eye;
        CurrentViewportIndex = 0;
        bg->exec(bg);
        std::vector<const SoundChannel*> heard;
        for (const SoundChannel& ch : SoundChannels)
            if ((ch.state & kChannelUsed) != 0 && ch.owner - key <= 6u) heard.push_back(&ch);
        std::sort(heard.begin(), heard.end(),
                  [](const SoundChannel* a, const SoundChannel* b) { return a->owner < b->owner; });
        ASSERT_EQ(heard.size(), c.want.size());
        for (size_t i = 0; i < heard.size(); ++i) {
            const SoundChannel& ch = *heard[i];
            const Heard& w = c.want[i];
            SCOPED_TRACE(testing::Message() << "key +" << w.key);
            EXPECT_EQ(ch.owner, key + w.key);
            EXPECT_EQ(ch.effect, w.effect);
            EXPECT_EQ(int32_t(ch.volumeOffset), w.volume);
            EXPECT_EQ(int32_t(ch.priority), 1);
            EXPECT_EQ(ch.life, 10);
            EXPECT_EQ((ch.state & kChannelPositional) != 0, w.positional);
            if (w.positional) {
                EXPECT_EQ(ch.position.x, w.at.x);
                EXPECT_EQ(ch.position.y, w.at.y);
                EXPECT_EQ(ch.position.z, w.at.z);
            }
        }
    }
    StopAllSoundEffects();
    UnloadStage();
    EXPECT_EQ(GameBlocksHeld(), 0u);
}

// The light model of "Bg2Exec" stands at (220, 320, -30) in the sorted pass:
// by pixels its box shows its yellow there, and nothing does without the task.
TEST_F(Stg41ModuleTest, TheLightModelIsDrawnAtItsPoint) {
    ASSERT_TRUE(StartStageAsSession(41, &Stage41Mode, true));
    const VxVector eye{220.0f, 320.0f, 170.0f}, look{0.0f, 0.0f, -1.0f};
    auto shoot = [&] {
        const int32_t cameras = CameraCountInUse;
        CameraCountInUse = 0;
        FadeColour = 0;
        const std::vector<uint8_t> frame = ShootFromTestCamera(eye, look, 0xFF000000u);
        CameraCountInUse = cameras;
        return PixelOfWorldPoint(frame, eye, look, {220.0f, 320.0f, -10.0f});
    };
    auto yellow = [](uint32_t c) {
        const int r = int((c >> 16) & 0xFF), g = int((c >> 8) & 0xFF), b = int(c & 0xFF);
        // The box's yellow (255, 240, 120) under the stage's lights.
        return r > 50 && g * 10 > r * 8 && b * 10 < r * 6;
    };
    EXPECT_FALSE(yellow(shoot())) << "no light model before the mode's exec";
    CurrentMode->exec();
    const uint32_t c = shoot();
    EXPECT_TRUE(yellow(c)) << std::hex << c;
    UnloadStage();
    EXPECT_EQ(GameBlocksHeld(), 0u);
}

}  // namespace stg41_module_test
