// Vorlesk's fight, scripted headless by player positions and damage forced on
// its cockpit target: the 450-frame introduction with player 0 held at the
// centre; at full health the cycle of take-off, two sweeps, landing, a salvo
// of 12 missiles (one every 12 frames, 35 after every fourth, each curving by
// a random turn plus the heading less the angle to the player) and the turn;
// the landing turns it to face the player; a hit while standing stuns it
// (state 10: the stun motion, then 60 frames, then a take-off), a hit in flight
// (state 14) leads to the energy gun; at health 1 the alarm repeats every 105
// frames and the energy gun fires three volleys before a single sweep; the
// killing blow below height 5 clears the stage after 90 + 240 frames, above
// it after 240; hits during states 10 and 12 cost nothing; the body knocks
// player 0 back only while the player's flag 0x100 is clear and the robot is
// not invulnerable; the destructor
// clears the robot's slot and ends its voice task; without motions no robot
// is made.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <string>
#include <vector>

#include "port/vx_angle.h"
#include "src/boss/sentinark/grobo_energy.h"
#include "src/boss/sentinark/grobo_missile.h"
#include "src/boss/sentinark/grobo_vorlesk.h"
#include "src/player/stage_clear.h"
#include "src/sound/sound.h"
#include "tests/support/grobo_robot_scene.h"
#include "tests/support/level_tasks.h"

namespace {

using grobotest::RobotScene;

// The yaw from one point to another (0 along +z, 0x4000 along +x), worked
// out in double precision.
int32_t YawFromTo(const VxVector& from, const VxVector& to) {
    return int32_t(std::lround(std::atan2(double(to.x - from.x), double(to.z - from.z)) * kRadiansToAngle));
}
// An angle difference folded into -0x8000..0x7FFF.
int32_t Fold(int32_t a) { return int32_t(int16_t(uint16_t(uint32_t(a) & 0xFFFFu))); }
// The first `n` results of the game's generator after srand(seed): x = x *
// 214013 + 2531011, result (x >> 16) & 0x7FFF.
std::vector<int32_t> RandomsAfter(uint32_t seed, int n) {
    std::vector<int32_t> out;
    uint32_t x = seed;
    for (int i = 0; i < n; ++i) {
        x = x * 214013u + 2531011u;
        out.push_back(int32_t((x >> 16) & 0x7FFFu));
    }
    return out;
}

class GroboVorleskTest : public RobotScene {
protected:
    Task* Make() {
        const VxVector start{170.0f, 0.0f, 0.0f};
        Task* t = CreateBossVorlesk(&start);
        EXPECT_NE(t, nullptr);
        EXPECT_EQ(BossVorleskTask, t);
        return t;
    }
    // Through the introduction: the robot takes off at the next step.
    Task* MakeAfterIntro() {
        Task* t = Make();
        for (int i = 0; i < 450; ++i) Step();
        EXPECT_EQ(t->objectWork->action, kVorleskTakeOff);
        return t;
    }
    Task* Pit(Task* robot) { return VorleskWorkOf(robot)->pit; }
    uint8_t ShotsLeft(Task* robot) { return GroboShotsLeft(reinterpret_cast<BossWork*>(robot->userWork)); }
    uint8_t SweepsLeft(Task* robot) { return GroboSweepsLeft(reinterpret_cast<BossWork*>(robot->userWork)); }
    // The distinct states the robot passes through within `limit` steps,
    // until it enters `until` (included).
    std::vector<int> StatesUntil(Task* robot, uint8_t until, int limit) {
        std::vector<int> seen = {robot->objectWork->action};
        for (int i = 0; i < limit && robot->objectWork->action != until; ++i) {
            Step();
            if (robot->objectWork->action != seen.back()) seen.push_back(robot->objectWork->action);
        }
        return seen;
    }
};

TEST_F(GroboVorleskTest, TheIntroductionHoldsPlayerZeroAtTheCentreFor450Frames) {
    Player()->pos = {50.0f, 0.0f, -30.0f};
    Task* robot = Make();
    for (int i = 0; i < 450; ++i) {
        Step();
        if (i < 449) {
            ASSERT_EQ(robot->objectWork->action, kVorleskIntro) << i;
            EXPECT_EQ(PlayerControlEnabled[0], 0) << i;
        }
        EXPECT_EQ(Player()->pos.x, 0.0f);
        EXPECT_EQ(Player()->pos.z, 0.0f);
    }
    EXPECT_EQ(robot->objectWork->action, kVorleskTakeOff);
    EXPECT_EQ(PlayerControlEnabled[0], 1);
    EXPECT_EQ(Health(robot), 4.0f);
}

TEST_F(GroboVorleskTest, AtFullHealthItSweepsTwiceLandsFiresTwelveMissilesAndTurns) {
    Task* robot = MakeAfterIntro();
    const std::vector<int> states = StatesUntil(robot, kVorleskFireMissiles, 6000);
    const std::vector<int> expected = {kVorleskTakeOff,  kVorleskSweep, kVorleskTurnBack,    kVorleskSweep,
                                       kVorleskTurnBack, kVorleskLand,  kVorleskFireMissiles};
    EXPECT_EQ(states, expected);
    ASSERT_EQ(robot->objectWork->action, kVorleskFireMissiles);
    VorleskWork* w = VorleskWorkOf(robot);
    int loaded = 0;
    for (Task* m : w->missiles) loaded += m != nullptr ? 1 : 0;
    EXPECT_EQ(loaded, 12);
    // The frames of the launches, counted from the salvo's first frame: one
    // every 12 frames, the gap after every fourth 35 frames.
    std::vector<int> launches;
    for (int frame = 1; frame <= 400 && robot->objectWork->action == kVorleskFireMissiles; ++frame) {
        int before = 0;
        for (Task* m : w->missiles) before += m != nullptr ? 1 : 0;
        Step();
        int after = 0;
        for (Task* m : w->missiles) after += m != nullptr ? 1 : 0;
        for (int k = after; k < before; ++k) launches.push_back(frame);
    }
    std::vector<int> expectedFrames;
    int at = 0;
    for (int i = 0; i < 12; ++i) {
        at += (i > 0 && i % 4 == 0) ? 35 : 12;
        expectedFrames.push_back(at);
    }
    EXPECT_EQ(launches, expectedFrames);
    // 30 frames after the last launch it turns on the ground, then takes off.
    EXPECT_EQ(robot->objectWork->action, kVorleskRise);
    const std::vector<int> after = StatesUntil(robot, kVorleskTakeOff, 2000);
    const std::vector<int> expectedAfter = {kVorleskRise, kVorleskTakeOff};
    EXPECT_EQ(after, expectedAfter);
}

TEST_F(GroboVorleskTest, AHitWhileStandingStunsItAndItTakesOffAgain) {
    Task* robot = MakeAfterIntro();
    ASSERT_GE(StepUntil(robot, kVorleskFireMissiles, 6000), 0);
    ASSERT_NE(robot->objectWork->flags & 0x1, 0);
    StrikeCockpit(Pit(robot));
    Step();
    EXPECT_EQ(robot->objectWork->action, kVorleskStunned);
    EXPECT_EQ(Health(robot), 3.0f);
    // The standing knock-back: (-2.5, 1.8, 0) for 60 frames.
    EXPECT_EQ(playerWork_.noControlTimer, 60);
    EXPECT_EQ(playerWork_.localSpeed.x, -2.5f);
    EXPECT_EQ(playerWork_.localSpeed.y, 1.8f);
    const std::vector<int> states = StatesUntil(robot, kVorleskTakeOff, 1000);
    const std::vector<int> expected = {kVorleskStunned, kVorleskTakeOff};
    EXPECT_EQ(states, expected);
    // Once hurt, the take-off leads to the energy gun with one volley.
    EXPECT_GE(StepUntil(robot, kVorleskEnergyGun, 2000), 0);
    Step();
    EXPECT_EQ(ShotsLeft(robot), 1);
}

// Each missile of the salvo curves by 2048 - 4096 r + (heading - angle to the
// player), r the generator's next fraction: with the generator seeded before
// each frame, the random turn left after taking the robot's heading and the
// angle to player 0 away is one of the generator's first results over 8.
TEST_F(GroboVorleskTest, EachSalvoMissileCurvesByARandomTurnPlusTheHeadingLessTheAngleToThePlayer) {
    Task* robot = MakeAfterIntro();
    ASSERT_GE(StepUntil(robot, kVorleskFireMissiles, 6000), 0);
    VorleskWork* w = VorleskWorkOf(robot);
    ObjectWork* o = robot->objectWork;
    // Player 0 steps well off the robot's heading.
    Player()->pos = {o->pos.x + 90.0f, 0.0f, o->pos.z - 70.0f};
    ASSERT_GT(std::abs(Fold(o->ang.y)), 0x1000) << "the robot faces along a heading far from 0";
    int launched = 0;
    std::vector<int32_t> turns;
    for (int frame = 0; frame < 400 && o->action == kVorleskFireMissiles; ++frame) {
        Task* before[sizeof w->missiles / sizeof w->missiles[0]];
        std::memcpy(before, w->missiles, sizeof before);
        const uint32_t seed = 7001u + uint32_t(frame) * 131u;
        crt::srand(seed);
        const int32_t heading = o->ang.y;
        const VxVector at = o->pos;
        Step();
        for (size_t i = 0; i < std::size(before); ++i) {
            if (before[i] == nullptr || w->missiles[i] != nullptr) continue;
            ++launched;
            const int32_t curve = GroboMissileOf(before[i])->curveAngle;
            const int32_t turn = Fold(2048 + heading - YawFromTo(at, Player()->pos) - curve);
            bool drawn = false;
            for (int32_t v : RandomsAfter(seed, 64)) drawn = drawn || std::abs(turn - (v * 4096) / 32768) <= 1;
            EXPECT_TRUE(drawn) << "launch " << launched << ": random turn " << turn << " (curve " << curve
                               << ", heading " << heading << ")";
            turns.push_back(turn);
        }
    }
    EXPECT_EQ(launched, 12);
    // The seeds differ, and so do the turns.
    std::sort(turns.begin(), turns.end());
    EXPECT_GT(std::unique(turns.begin(), turns.end()) - turns.begin(), 6);
}

// The landing takes the heading to player 0 as its goal when it stands within
// the second threshold and turns to it while it settles.
TEST_F(GroboVorleskTest, TheLandingTurnsTheRobotToFaceThePlayer) {
    Task* robot = MakeAfterIntro();
    ObjectWork* o = robot->objectWork;
    ASSERT_GE(StepUntil(robot, kVorleskLand, 6000), 0);
    // Until the goal is taken player 0 keeps 100 in front of the robot, 0x1800
    // to the side of its heading.
    int32_t goal = 0, headingAtGoal = 0;
    bool taken = false;
    for (int i = 0; i < 4000 && !taken && o->action == kVorleskLand; ++i) {
        const double a = double(o->ang.y + 0x1800) / kRadiansToAngle;
        Player()->pos = {o->pos.x + float(100.0 * std::sin(a)), 0.0f, o->pos.z + float(100.0 * std::cos(a))};
        const VxVector at = o->pos;
        Step();
        if (o->action == kVorleskLand && o->nextAction == 1) {
            taken = true;
            goal = YawFromTo(at, Player()->pos);
            headingAtGoal = o->ang.y;
        }
    }
    ASSERT_TRUE(taken);
    ASSERT_GT(std::abs(Fold(headingAtGoal)), 0x1000) << "the heading at the goal is far from 0";
    ASSERT_GE(StepUntil(robot, kVorleskFireMissiles, 2000), 0);
    EXPECT_LE(std::abs(Fold(o->ang.y - goal)), 0x100) << "heading " << o->ang.y << ", goal " << goal;
}

// The stun's 60 frames start once the stun motion has ended: a stun motion 60
// frames longer keeps the robot stunned 60 frames longer.
TEST_F(GroboVorleskTest, TheStunTimerStartsWhenTheStunMotionEnds) {
    auto framesStunned = [this](float motionFrames) {
        for (int entry : {13, 15}) {
            MotionTableEntry e;
            uint8_t* at = walkerMotions_.data() + 4 + sizeof(MotionTableEntry) * size_t(entry);
            std::memcpy(&e, at, sizeof e);
            e.end = motionFrames - 1.0f;
            std::memcpy(at, &e, sizeof e);
        }
        Task* robot = MakeAfterIntro();
        EXPECT_GE(StepUntil(robot, kVorleskFireMissiles, 6000), 0);
        StrikeCockpit(Pit(robot));
        Step();
        EXPECT_EQ(robot->objectWork->action, kVorleskStunned);
        int frames = 0;
        while (robot->objectWork->action == kVorleskStunned && frames < 2000) {
            Step();
            ++frames;
        }
        EXPECT_EQ(robot->objectWork->action, kVorleskTakeOff);
        FreeTask(robot);
        SweepDeferredFree(1);
        return frames;
    };
    const int shortStun = framesStunned(30.0f);
    const int longStun = framesStunned(90.0f);
    // The motion, then 60 frames, then 30 with the cannon returning.
    EXPECT_GE(shortStun, 30 + 60 + 30);
    EXPECT_EQ(longStun - shortStun, 60);
}

TEST_F(GroboVorleskTest, AHitWhileHoveringLeadsThroughStateFourteenToTheEnergyGun) {
    Task* robot = MakeAfterIntro();
    ASSERT_GE(StepUntil(robot, kVorleskSweep, 2000), 0);
    ASSERT_EQ(robot->objectWork->flags & 0x1, 0);
    StrikeCockpit(Pit(robot));
    Step();
    EXPECT_EQ(robot->objectWork->action, kVorleskHit);
    EXPECT_EQ(Health(robot), 3.0f);
    EXPECT_EQ(playerWork_.localSpeed.x, -5.5f);
    EXPECT_EQ(playerWork_.localSpeed.y, 3.0f);
    const std::vector<int> states = StatesUntil(robot, kVorleskEnergyGun, 4000);
    const std::vector<int> expected = {kVorleskHit, kVorleskEnergyGun};
    EXPECT_EQ(states, expected);
}

TEST_F(GroboVorleskTest, AtHealthOneTheAlarmRepeatsAndTheEnergyGunFiresThreeVolleysBeforeOneSweep) {
    Task* robot = MakeAfterIntro();
    reinterpret_cast<BossWork*>(robot->userWork)->health = 2.0f;
    ASSERT_GE(StepUntil(robot, kVorleskSweep, 4000), 0);
    StrikeCockpit(Pit(robot));
    Step();
    ASSERT_EQ(Health(robot), 1.0f);
    // The alarm (effect 19 repeating every 105 frames) is asked for every
    // frame at health 1, and not at health 2.
    auto repeats = [] {
        int n = 0;
        for (const std::string& call : SoundCallSequence()) n += call == "RepeatSoundEffectAt" ? 1 : 0;
        return n;
    };
    ResetSoundCallRecord();
    for (int i = 0; i < 10; ++i) Step();
    EXPECT_EQ(repeats(), 10);
    // The alarm is effect 19, owned by the robot, with a period of 105 frames.
    int alarms = 0;
    for (const SoundChannel& c : SoundChannels) {
        if ((c.state & kChannelUsed) == 0 || c.owner != SoundOwnerKey(robot) || c.effect != 19) continue;
        ++alarms;
        EXPECT_EQ(c.repeatPeriod, 105);
    }
    EXPECT_EQ(alarms, 1);
    reinterpret_cast<BossWork*>(robot->userWork)->health = 2.0f;
    ResetSoundCallRecord();
    for (int i = 0; i < 10; ++i) Step();
    EXPECT_EQ(repeats(), 0);
    reinterpret_cast<BossWork*>(robot->userWork)->health = 1.0f;
    ASSERT_GE(StepUntil(robot, kVorleskEnergyGun, 4000), 0);
    Step();
    EXPECT_EQ(ShotsLeft(robot), 3);
    // Each volley is fired after 300 frames of aim.
    std::vector<int> fired;
    for (int frame = 1; frame <= 1200 && robot->objectWork->action == kVorleskEnergyGun; ++frame) {
        const uint8_t before = ShotsLeft(robot);
        Step();
        if (ShotsLeft(robot) < before) fired.push_back(frame);
    }
    const std::vector<int> expectedFired = {299, 599, 899};
    EXPECT_EQ(fired, expectedFired);
    EXPECT_EQ(robot->objectWork->action, kVorleskSweep);
    EXPECT_EQ(SweepsLeft(robot), 1);
}

TEST_F(GroboVorleskTest, TheKillingBlowClearsTheStageOnceAfterItsDefeat) {
    struct Case {
        uint8_t hitIn;
        uint8_t defeat;
        int framesToClear;
    };
    const Case cases[] = {{kVorleskFireMissiles, kVorleskDefeatGround, 90 + 240},
                          {kVorleskSweep, kVorleskDefeatAir, 240}};
    for (const Case& c : cases) {
        StageEnded = 0;
        ResultPoseActive = 0;
        StageIntroActive = 0;
        StageTransitionActive = 0;
        Task* robot = MakeAfterIntro();
        ASSERT_GE(StepUntil(robot, c.hitIn, 6000), 0);
        reinterpret_cast<BossWork*>(robot->userWork)->health = 1.0f;
        StrikeCockpit(Pit(robot));
        Step();
        ASSERT_EQ(robot->objectWork->action, c.defeat);
        EXPECT_LE(Health(robot), 0.0f);
        int frames = 0;
        while (StageEnded == 0 && frames < 1000) {
            Step();
            ++frames;
        }
        EXPECT_EQ(frames, c.framesToClear) << int(c.defeat);
        EXPECT_EQ(PlayerControlEnabled[0], 0);
        // The state keeps running without a second clear.
        StageEnded = 0;
        for (int i = 0; i < 30; ++i) Step();
        EXPECT_EQ(StageEnded, 0);
        EXPECT_EQ(robot->objectWork->action, c.defeat);
        FreeTask(robot);
        EXPECT_EQ(BossVorleskTask, nullptr);
    }
}

TEST_F(GroboVorleskTest, HitsWhileStunnedOrDefeatedOnTheGroundCostNothing) {
    Task* robot = MakeAfterIntro();
    ASSERT_GE(StepUntil(robot, kVorleskFireMissiles, 6000), 0);
    StrikeCockpit(Pit(robot));
    Step();
    ASSERT_EQ(robot->objectWork->action, kVorleskStunned);
    Step();
    ASSERT_NE(robot->objectWork->flags & 0x4, 0);
    // A hit in state 10 once it may be hit again: knocked back, no health lost.
    robot->objectWork->flags &= uint16_t(~0x4u);
    playerWork_.noControlTimer = 0;
    StrikeCockpit(Pit(robot));
    Step();
    EXPECT_EQ(Health(robot), 3.0f);
    EXPECT_EQ(playerWork_.noControlTimer, 60);
    EXPECT_EQ(robot->objectWork->action, kVorleskStunned);
}

TEST_F(GroboVorleskTest, TheBodyKnocksPlayerZeroBackOnlyWhileItsFlag0x100IsClear) {
    struct Case {
        uint16_t playerFlags;
        bool invulnerable;
        bool knocked;
    };
    const Case cases[] = {{0x0, false, true}, {0x100, false, false}, {0x0, true, false}};
    Task* robot = MakeAfterIntro();
    ASSERT_GE(StepUntil(robot, kVorleskFireMissiles, 6000), 0);
    for (const Case& c : cases) {
        // Player 0 inside the standing robot's body, facing +z.
        Player()->pos = robot->objectWork->pos;
        Player()->pos.y += 15.0f;
        Player()->ang.y = 0;
        Player()->flags = c.playerFlags;
        if (c.invulnerable) robot->objectWork->flags |= 0x4;
        else robot->objectWork->flags &= uint16_t(~0x4u);
        playerWork_.noControlTimer = 0;
        playerWork_.localSpeed = {0.0f, 0.0f, 0.0f};
        StepWithCollision();
        if (c.invulnerable) robot->objectWork->flags |= 0x4;
        StepWithCollision();
        EXPECT_EQ(playerWork_.noControlTimer == 60, c.knocked) << c.playerFlags << " " << c.invulnerable;
        if (c.knocked) {
            EXPECT_EQ(playerWork_.localSpeed.x, -1.0f);
            EXPECT_EQ(playerWork_.localSpeed.y, 1.0f);
        }
    }
}

TEST_F(GroboVorleskTest, TheDestructorClearsTheRobotsSlotAndFreesItsParts) {
    Task* robot = MakeAfterIntro();
    ASSERT_GE(StepUntil(robot, kVorleskSweep, 2000), 0);
    ASSERT_EQ(stagetest::LiveTasks("GroboAdxExec").size(), 1u);
    FreeTask(robot);
    EXPECT_EQ(BossVorleskTask, nullptr);
    EXPECT_EQ(stagetest::LiveTasks("BossVorleskExec").size(), 0u);
    // The voice task that read the robot's health goes with it.
    EXPECT_EQ(stagetest::LiveTasks("GroboAdxExec").size(), 0u);
    Step();
}

TEST_F(GroboVorleskTest, WithoutMotionsNoRobotIsMade) {
    SentinarkDataOverride[int(SentinarkData::VorleskMotions)] = nullptr;
    const VxVector start{170.0f, 0.0f, 0.0f};
    Task* t = CreateBossVorlesk(&start);
    ASSERT_NE(t, nullptr);
    EXPECT_EQ(BossVorleskTask, nullptr);
    EXPECT_EQ(VorleskWorkOf(t), nullptr);
    Step();
    SweepDeferredFree(1);
    EXPECT_EQ(stagetest::LiveTasks("BossVorleskExec").size(), 0u);
    // A table shorter than the sixteen entries the robot plays is refused too.
    std::vector<uint8_t> shortTable = grobotest::MotionTableBlock(15, {});
    SentinarkDataOverride[int(SentinarkData::VorleskMotions)] = shortTable.data();
    EXPECT_EQ(VorleskWorkOf(CreateBossVorlesk(&start)), nullptr);
}

}  // namespace
