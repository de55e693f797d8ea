// The second final boss headless, over records of our own: the four motion
// rows without motions, players 0 and 1 with their records and one body
// sphere each (its strength byte the test's), far off on their sides, a players' manager record of
// the test's, and one logic step = the task levels 0-5, the players'
// registration, the collision pass. The node points and frames are the
// test's: nothing draws them.
#pragma once
#include <gtest/gtest.h>

#include <cmath>

#include "port/vx_motionctl.h"
#include "src/boss/common/boss_common.h"
#include "src/boss/last2/last2_body.h"
#include "src/boss/last2/last2_data.h"
#include "src/boss/last2/last2_manager.h"
#include "src/boss/last2/last2_weak.h"
#include "src/kernel/game_flow.h"
#include "src/kernel/main_gc.h"
#include "src/kernel/memory.h"
#include "src/kernel/sequence.h"
#include "src/kernel/task.h"
#include "src/kernel/world_freeze.h"
#include "src/land/c_colli.h"
#include "src/land/land.h"
#include "src/player/player.h"
#include "src/player/player_input.h"
#include "support/player_slots.h"
#include "tests/support/low_object.h"
#include "tests/support/plain_sound_table.h"

namespace last2_body_scene {

class Last2BodyScene : public ::testing::Test {
protected:
    void SetUp() override {
        InstallAllocatorTable();
        FreeAllTasks();
        SweepDeferredFree(1);
        aside_.Take(true, false);
        LandInitBuffers();
        CollisionResetAll();
        savedFrame_ = GlobalFrameCounter;
        GlobalFrameCounter = 1;
        StageEnded = 0;
        ResultPoseActive = 0;
        StageTransitionActive = 0;
        sounds_.Start({0});
        Last2DataOverride[int(Last2Data::BodyMotions)] = motions_.data();
        manager_ = PlayersManagerWork{};
        savedManager_ = PlayersManager;
        PlayersManager = &manager_;
        for (int p = 0; p < 2; ++p) MakePlayer(p);
    }
    void TearDown() override {
        FreeAllTasks();
        SweepDeferredFree(1);
        for (int p = 0; p < 2; ++p) {
            PlayerTasks[p] = nullptr;
            PlayerObjectWorks[p] = nullptr;
            PlayerWorks[p] = nullptr;
            PlayerVelocityWorks[p] = nullptr;
        }
        for (const void*& o : Last2DataOverride) o = nullptr;
        PlayersManager = savedManager_;
        sounds_.Stop();
        aside_.Restore();
        LandFreeBuffers();
        GlobalFrameCounter = savedFrame_;
        StageEnded = 0;
        StageTransitionActive = 0;
        StageIntroActive = 0;
        EXPECT_EQ(LastBoss2Task, nullptr);
    }
    void MakePlayer(int p) {
        Task* t = CreateTaskWithWorks(kTaskWorkObject | kTaskWorkVelocity, 1, EmptyFunction, "player");
        ASSERT_NE(t, nullptr);
        works_[p] = PlayerWork{};
        works_[p].playerNumber = int8_t(p);
        t->objectWork->kind = 1;
        t->objectWork->action = 59;
        t->userWork = reinterpret_cast<TaskUserWork*>(&works_[p]);
        const CollisionShape body = {0, kShapeSphere, 0, 0, 0, {0.0f, 0.0f, 0.0f}, 4.0f, 0.0f, 0.0f, 0, 0, 0};
        CollisionInit(t, &body, 1, 0);
        // Far off the body on its own side until a test places it.
        t->objectWork->pos = {0.0f, 0.0f, p == 0 ? 3000.0f : -3000.0f};
        players_[p] = t;
        PlayerTasks[p] = t;
        PlayerObjectWorks[p] = t->objectWork;
        PlayerWorks[p] = &works_[p];
        PlayerVelocityWorks[p] = t->velocityWork;
    }
    // Player p's body sphere strength: attack level `attack`, defence `defence`.
    void Strength(int p, int attack, int defence) {
        players_[p]->objectWork->collision->shapes[0].strength = uint8_t((attack & 3) | (defence & 3) << 2);
    }
    Task* MakeBoss() {
        Task* t = CreateLastBoss2();
        EXPECT_NE(t, nullptr);
        return t;
    }
    ObjectWork* O() { return LastBoss2Task->objectWork; }
    BossWork* W() { return LastBoss2BossWorkOf(LastBoss2Task); }
    LastBoss2Work* X() { return LastBoss2WorkOf(LastBoss2Task); }
    uint8_t State() { return LastBoss2Task != nullptr ? O()->action : 0xFF; }
    ObjectWork* Player(int p = 0) { return players_[p]->objectWork; }
    VxVector& Velocity(int p = 0) { return PlayerVelocityOf(players_[p]->velocityWork)->velocity; }

    void Step() {
        for (int level = 0; level <= 5; ++level) ExecTaskLevel(level);
        for (Task* p : players_) CollisionRegister(p);
        CollisionPass();
        SweepDeferredFree(0);
        ++GlobalFrameCounter;
    }
    // A hit of player p's sphere on `task`'s shape `shape` for its next check.
    void Touch(Task* task, int shape, int p = 0) {
        CollisionRecord* r = task->objectWork->collision;
        ASSERT_NE(r, nullptr);
        r->hits[0] = {uint8_t(shape), 0, 0, players_[p]};
        for (int i = 1; i < kCollisionHits; ++i) r->hits[i] = {0xFF, 0xFF, 0, nullptr};
        r->hitCount = 1;
        CollisionResetHitIterator();
    }
    static void NaNVelocity(VxVector& v) {
        const float nan = std::nanf("");
        v = {nan, nan, nan};
    }

    lowtest::LowVector<uint32_t> motions_ = lowtest::LowVector<uint32_t>(4, 0u);
    sampletest::PlayerSlotsAside aside_;
    soundtest::PlainSoundTables sounds_;
    Task* players_[2] = {};
    PlayerWork works_[2] = {};
    PlayersManagerWork manager_{};
    PlayersManagerWork* savedManager_ = nullptr;
    uint32_t savedFrame_ = 0;
};

}  // namespace last2_body_scene
