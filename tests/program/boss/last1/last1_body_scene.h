// The first final boss headless, over records of our own: a one-node body
// tree, the 26 motion rows without motions, 58 sphere rows each on body point
// 8 (rows `fixedRows` elsewhere), a player 0 with its records, and one logic
// step = the task levels 0-5, the player's registration, the collision
// pass.
// The body points are the test's: nothing draws them.
#pragma once
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "port/vx_motionctl.h"
#include "port/vx_object.h"
#include "src/boss/common/boss_common.h"
#include "src/boss/last1/last1.h"
#include "src/boss/last1/last1_body.h"
#include "src/boss/last1/last1_data.h"
#include "src/boss/last1/last1_draw.h"
#include "src/boss/last1/last1_states.h"
#include "src/kernel/game_flow.h"
#include "src/kernel/main_gc.h"
#include "src/kernel/memory.h"
#include "src/kernel/sequence.h"
#include "src/kernel/task.h"
#include "src/land/c_colli.h"
#include "src/land/land.h"
#include "src/player/player.h"
#include "src/player/player_input.h"
#include "support/player_slots.h"
#include "tests/support/low_object.h"
#include "tests/support/plain_sound_table.h"

namespace last1_body_scene {

constexpr double kScenePi = 3.14159265358979323846;

class Last1BodyScene : public ::testing::Test {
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
        root_->scl[0] = root_->scl[1] = root_->scl[2] = 1.0f;
        for (BL1SphereRow& r : spheres_) {
            r = BL1SphereRow{};
            r.point = 8;
            r.radius = 30.0f;
        }
        Last1DataOverride[int(Last1Data::BodyTree)] = root_.get();
        Last1DataOverride[int(Last1Data::BodyMotions)] = motions_.data();
        Last1DataOverride[int(Last1Data::BodySpheres)] = spheres_.data();
        for (VxVector& p : BL1NodePoints) p = {0.0f, 0.0f, 0.0f};
        BL1RebuffFlag = 0;
        MakePlayer();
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
        for (const void*& o : Last1DataOverride) o = nullptr;
        sounds_.Stop();
        aside_.Restore();
        LandFreeBuffers();
        GlobalFrameCounter = savedFrame_;
        StageEnded = 0;
        StageTransitionActive = 0;
        StageIntroActive = 0;
        BL1RebuffFlag = 0;
        EXPECT_EQ(LastBoss1Task, nullptr);
    }
    void MakePlayer() {
        player_ = CreateTaskWithWorks(kTaskWorkObject | kTaskWorkVelocity, 1, EmptyFunction, "player");
        ASSERT_NE(player_, nullptr);
        work_ = PlayerWork{};
        player_->objectWork->kind = 1;
        player_->objectWork->action = 1;
        player_->userWork = reinterpret_cast<TaskUserWork*>(&work_);
        const CollisionShape body = {0, kShapeSphere, 0, 0, 0, {0.0f, 0.0f, 0.0f}, 4.0f, 0.0f, 0.0f, 0, 0, 0};
        CollisionInit(player_, &body, 1, 0);
        PlayerTasks[0] = player_;
        PlayerObjectWorks[0] = player_->objectWork;
        PlayerWorks[0] = &work_;
        PlayerVelocityWorks[0] = player_->velocityWork;
    }
    // The boss, past its intro when `fight` (in the turn with a new timer).
    Task* MakeBoss(bool fight = true) {
        Task* t = CreateLastBoss1();
        EXPECT_NE(t, nullptr);
        if (t != nullptr && fight) BL1SetState(t, BL1FirstAttack(t));
        return t;
    }
    Task* Boss() { return LastBoss1Task; }
    ObjectWork* O() { return LastBoss1Task->objectWork; }
    BossWork* W() { return reinterpret_cast<BossWork*>(LastBoss1Task->userWork); }
    BL1BossExtra* X() { return BL1ExtraOf(LastBoss1Task); }
    uint8_t State() { return LastBoss1Task != nullptr ? O()->action : 0xFF; }
    uint16_t Timer() { return O()->spare; }
    ObjectWork* Player() { return player_->objectWork; }
    VxVector& PlayerVelocityNow() { return PlayerVelocityOf(player_->velocityWork)->velocity; }

    // A point at arena angle `a` (16-bit units) and distance `r` from the
    // centre (angle = atan2(x, z)).
    static VxVector AtAngle(int32_t a, float r, float y = 10.0f) {
        const double t = double(a) * 2.0 * kScenePi / 65536.0;
        return {float(r * std::sin(t)), y, float(kBL1ArenaCentre.z + r * std::cos(t))};
    }

    void Step() {
        for (int level = 0; level <= 5; ++level) ExecTaskLevel(level);
        CollisionRegister(player_);
        CollisionPass();
        SweepDeferredFree(0);
        ++GlobalFrameCounter;
    }
    bool RunUntilState(uint8_t state, int limit) {
        for (int i = 0; i < limit; ++i) {
            if (State() == state) return true;
            Step();
        }
        return State() == state;
    }
    // A player hit on the boss's sphere `sphere` for its next contact check.
    void Touch(int sphere) {
        CollisionRecord* r = O()->collision;
        ASSERT_NE(r, nullptr);
        r->hits[0] = {uint8_t(sphere), 0, 0, player_};
        for (int i = 1; i < kCollisionHits; ++i) r->hits[i] = {0xFF, 0xFF, 0, nullptr};
        r->hitCount = 1;
        CollisionResetHitIterator();
    }

    lowtest::LowObject<VxObject> root_;
    lowtest::LowVector<uint32_t> motions_ = lowtest::LowVector<uint32_t>(kBL1MotionRowCount, 0u);
    lowtest::LowVector<BL1SphereRow> spheres_ = lowtest::LowVector<BL1SphereRow>(kBL1BodySpheres);
    sampletest::PlayerSlotsAside aside_;
    soundtest::PlainSoundTables sounds_;
    Task* player_ = nullptr;
    PlayerWork work_{};
    uint32_t savedFrame_ = 0;
};

}  // namespace last1_body_scene
