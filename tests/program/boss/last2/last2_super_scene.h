// The two super forms headless over the sample tree's super-form files alone
// (written into the test's resource folder): stage 66's counters (50 rings
// each), both characters loaded as the arena loads them (with the players'
// manager) and put 200 into their own halves, the pads of the test's own, and one logic step = the players'
// input, the task levels 0-5, the collision pass and the frame's counting.
// A boss of the test's own can stand in with a weak point at a chosen place
// (`MakeWeakPoint`): nothing else of the boss runs.
#pragma once
#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <string>

#include "port/pad.h"
#include "src/boss/common/boss_common.h"
#include "src/boss/last2/last2_body.h"
#include "src/boss/last2/last2_manager.h"
#include "src/boss/last2/last2_super.h"
#include "src/boss/last2/last2_weak.h"
#include "src/kernel/fade.h"
#include "src/kernel/game_flow.h"
#include "src/kernel/main_gc.h"
#include "src/kernel/memory.h"
#include "src/kernel/sequence.h"
#include "src/kernel/stage_session.h"
#include "src/kernel/task.h"
#include "src/kernel/world_freeze.h"
#include "src/land/c_colli.h"
#include "src/land/land.h"
#include "src/player/player.h"
#include "src/player/player_input.h"
#include "src/player/playersub.h"
#include "src/player/score.h"
#include "support/player_slots.h"
#include "tests/support/character_stage.h"
#include "tests/support/model_scene.h"
#include "tests/support/plain_sound_table.h"
#include "tools/fixture/pe_writer.h"
#include "tools/fixture/sample_stage66_super.h"

namespace last2_super_scene {

class Last2SuperScene : public modeltest::ModelScene {
protected:
    void SetUp() override {
        ModelScene::SetUp();
        if (HasFatalFailure()) return;
        std::string error;
        std::error_code ec;
        std::filesystem::create_directories("resource/gd_PC", ec);
        fixture::PeDataModuleBuilder unused;
        ASSERT_TRUE(fixture::WriteSampleStage66Super(unused, "resource/gd_PC", &error)) << error;
        aside_.Take(true, false);
        chartest::BeginCharacterStage();
        LandInitBuffers();
        CollisionResetAll();
        sounds_.Start({0});
        savedStage_ = CurrentStage;
        CurrentStage = 66;
        StageEnded = 0;
        SequenceState = 16;
        StageFrameCounter = 0;
        ResetStageCounters();
        // The controller with the hero, as the boss's appearance leaves it.
        PlayerInputEnabled = 1;
        EnablePlayerControl(0);
        DisablePlayerControl(1);
        ReleasePads();
        LoadSuperVantu();
        LoadSuperKazrel();
        ASSERT_NE(PlayerTasks[0], nullptr);
        ASSERT_NE(PlayerTasks[1], nullptr);
        ASSERT_NE(PlayersManager, nullptr);
        // Each on its own half, well apart (the sample tree's stage 66 has no
        // start points of its own).
        O(0)->pos = {0.0f, 0.0f, 200.0f};
        O(1)->pos = {0.0f, 0.0f, -200.0f};
    }
    void TearDown() override {
        FreeAllTasks();
        SweepDeferredFree(1);
        LastBoss2Task = nullptr;
        FreePlayerCommon();
        for (int p = 0; p < 2; ++p) {
            PlayerTasks[p] = nullptr;
            PlayerObjectWorks[p] = nullptr;
            PlayerWorks[p] = nullptr;
            PlayerVelocityWorks[p] = nullptr;
        }
        EXPECT_EQ(PlayersManager, nullptr);
        EXPECT_EQ(SuperFormEffectHolder, nullptr);
        ReleasePads();
        sounds_.Stop();
        aside_.Restore();
        LandFreeBuffers();
        CurrentStage = savedStage_;
        StageEnded = 0;
        SequenceState = 0;
        StageFrameCounter = 0;
        PauseForbidden = 0;
        ScreenFadeToColour(0, 0, 0, 0);
        vxReleaseAllTextures();
        ModelScene::TearDown();
    }

    // Port 0's pad: connected, with the held buttons and the stick.
    static void Pad(uint32_t held, int16_t stickX = 0, int16_t stickY = 0) {
        PadState& pad = *GetPadState(0);
        const uint32_t before = pad.held;
        pad.support = input_bits::kConnected | 0x1F07FE;
        pad.held = held;
        pad.notHeld = ~held;
        pad.pressed = held & ~before;
        pad.released = before & ~held;
        pad.stickX = stickX;
        pad.stickY = stickY;
    }
    static void ReleasePads() {
        for (int id : {0, 6}) {
            PadState& pad = *GetPadState(id);
            pad.held = pad.pressed = pad.released = 0;
            pad.notHeld = ~0u;
            pad.stickX = pad.stickY = 0;
        }
    }

    void Step() {
        UpdatePlayerInput();
        for (int level = 0; level <= 5; ++level) ExecTaskLevel(level);
        CollisionPass();
        SweepDeferredFree(0);
        ++StageFrameCounter;
    }
    void Steps(int n) {
        for (int i = 0; i < n; ++i) Step();
    }

    // A boss of the test's own holding a weak point task (an ObjectWork at
    // `at`; struck when `struck`).
    Task* MakeWeakPoint(const VxVector& at, bool struck = false) {
        Task* boss = CreateTask(2, &EmptyFunction, "testBoss");
        EXPECT_NE(boss, nullptr);
        auto* bw = static_cast<BossWork*>(AllocTagged(sizeof(BossWork), "last2_super_scene", 1));
        EXPECT_NE(bw, nullptr);
        *bw = BossWork{};
        extra_ = LastBoss2Work{};
        bw->extra = &extra_;
        boss->userWork = reinterpret_cast<TaskUserWork*>(bw);
        Task* weak = CreateTaskWithWorks(kTaskWorkObject, 2, &EmptyFunction, "testWeak");
        EXPECT_NE(weak, nullptr);
        weak->objectWork->pos = at;
        if (struck) weak->objectWork->flags |= kWeakPointFlagStruck;
        extra_.weakPoint = weak;
        LastBoss2Task = boss;
        return weak;
    }

    static ObjectWork* O(int p) { return PlayerObjectWorks[p]; }
    static PlayerWork* W(int p) { return PlayerWorks[p]; }
    static SuperFormWork* S(int p) { return reinterpret_cast<SuperFormWork*>(PlayerTasks[p]->userWork); }
    static PlayersManagerWork& M() { return *PlayersManager; }

    sampletest::PlayerSlotsAside aside_;
    soundtest::PlainSoundTables sounds_;
    LastBoss2Work extra_{};
    int16_t savedStage_ = 0;
};

}  // namespace last2_super_scene
