// The guard robots as their fight tests run them headless: player 0 as a
// task with a body shape and its records, the sound engine with plain tables,
// the robots' motion tables given in memory (still motions of 30 frames,
// hovers and walks looping), and one logic step of the boss level at a time.
// A fight is scripted by player positions and by damage forced onto the
// cockpit target's collision record.
#pragma once

#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "platform/crt.h"
#include "port/vx_motionctl.h"
#include "src/boss/common/boss_common.h"
#include "src/boss/sentinark/grobo_robot.h"
#include "src/boss/sentinark/sentinark_data.h"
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
#include "tests/support/plain_sound_table.h"
#include "tests/support/player_slots.h"

namespace grobotest {

constexpr float kMotionFrames = 30.0f;

// A counted motion table: the count word, then `entries` rows of null
// motions 30 frames long; the listed entries loop, the others hold.
inline std::vector<uint8_t> MotionTableBlock(int entries, std::initializer_list<int> loops) {
    std::vector<uint8_t> block(4 + sizeof(MotionTableEntry) * size_t(entries), 0);
    const uint32_t count = uint32_t(entries);
    std::memcpy(block.data(), &count, 4);
    for (int i = 0; i < entries; ++i) {
        MotionTableEntry e{};
        e.motion = nullptr;
        e.loopMode = kMotionLoopHold;
        for (int l : loops)
            if (l == i) e.loopMode = kMotionLoopWrap;
        e.next = -1;
        e.blendFrames = 4;
        e.start = 0.0f;
        e.end = kMotionFrames - 1.0f;
        e.speed = 1.0f;
        std::memcpy(block.data() + 4 + sizeof(MotionTableEntry) * size_t(i), &e, sizeof e);
    }
    return block;
}

class RobotScene : public ::testing::Test {
protected:
    void SetUp() override {
        InstallAllocatorTable();
        FreeAllTasks();
        SweepDeferredFree(1);
        LandInitBuffers();
        CollisionResetAll();
        slots_.Take(true, false);
        static const CollisionShape body = {0, kShapeSphere, 0x70, 0, 0, {0, 5, 0}, 5, 0, 0, 0, 0, 0};
        player_ = CreateTaskWithWorks(kTaskWorkObject, 1, &EmptyFunction, "player");
        ASSERT_NE(player_, nullptr);
        CollisionInit(player_, &body, 1, 0);
        playerWork_ = PlayerWork{};
        velocity_ = PlayerVelocityWork{};
        PlayerTasks[0] = player_;
        PlayerObjectWorks[0] = player_->objectWork;
        PlayerWorks[0] = &playerWork_;
        PlayerVelocityWorks[0] = &velocity_;
        sound_.Start({0}, 32);
        ObjectFreezeFlag = 0;
        MiniEventActive = 0;
        StageEnded = 0;
        ResultPoseActive = 0;
        StageResultBytes[0] = 0;
        savedFrame_ = GlobalFrameCounter;
        GlobalFrameCounter = 1;
        crt::srand(11);
        walkerMotions_ = MotionTableBlock(16, {2, 3, 6, 7});
        flyerMotions_ = MotionTableBlock(5, {0});
        std::memset(SentinarkDataOverride, 0, sizeof SentinarkDataOverride);
        SentinarkDataOverride[int(SentinarkData::VorleskMotions)] = walkerMotions_.data();
        SentinarkDataOverride[int(SentinarkData::TundrelMotions)] = walkerMotions_.data();
        SentinarkDataOverride[int(SentinarkData::QuorravelMotions)] = flyerMotions_.data();
        model_ = GroboModelData{};
        model_.gunNode = model_.cannonNode = -1;
        for (GroboPointRow& r : model_.points) r = {-1, {0.0f, 0.0f, 0.0f}};
        model_.points[kGroboPointCockpit].offset = {0.0f, 32.0f, 0.0f};
        SentinarkDataOverride[int(SentinarkData::VorleskModel)] = &model_;
        SentinarkDataOverride[int(SentinarkData::TundrelModel)] = &model_;
        SentinarkDataOverride[int(SentinarkData::QuorravelModel)] = &model_;
    }
    void TearDown() override {
        FreeAllTasks();
        SweepDeferredFree(1);
        sound_.Stop();
        LandFreeBuffers();
        slots_.Restore();
        std::memset(SentinarkDataOverride, 0, sizeof SentinarkDataOverride);
        GlobalFrameCounter = savedFrame_;
        StageEnded = 0;
        StageIntroActive = 0;
        StageTransitionActive = 0;
        StageResultBytes[0] = 0;
        PlayerControlEnabled[0] = 1;
    }

    // One logic step: the collision lists start empty, the boss level and the
    // effects' level run.
    void Step() {
        CollisionResetAll();
        ExecTaskLevel(2);
        ExecTaskLevel(3);
        ++GlobalFrameCounter;
    }
    // One step with the collision pass after it, player 0's body registered
    // where it stands (its touches reach the robot's next step).
    void StepWithCollision() {
        CollisionResetAll();
        ExecTaskLevel(2);
        ExecTaskLevel(3);
        CollisionRegister(player_);
        CollisionPass();
        ++GlobalFrameCounter;
    }
    // Steps until the robot's action byte is `state` (at most `limit` steps);
    // the number of steps taken, or -1.
    int StepUntil(Task* robot, uint8_t state, int limit) {
        for (int i = 0; i < limit; ++i) {
            if (robot->objectWork->action == state) return i;
            Step();
        }
        return robot->objectWork->action == state ? limit : -1;
    }
    // The cockpit target is struck by player 0 in the last collision pass.
    static void StrikeCockpit(Task* pit) {
        ASSERT_NE(pit, nullptr);
        CollisionRecord* r = pit->objectWork->collision;
        ASSERT_NE(r, nullptr);
        r->flags = uint16_t(r->flags | kCollisionDamaged);
    }
    static float Health(Task* robot) { return reinterpret_cast<BossWork*>(robot->userWork)->health; }
    ObjectWork* Player() { return player_->objectWork; }

    sampletest::PlayerSlotsAside slots_;
    soundtest::PlainSoundTables sound_;
    Task* player_ = nullptr;
    PlayerWork playerWork_{};
    PlayerVelocityWork velocity_{};
    uint32_t savedFrame_ = 0;
    std::vector<uint8_t> walkerMotions_;
    std::vector<uint8_t> flyerMotions_;
    GroboModelData model_{};
};

}  // namespace grobotest
