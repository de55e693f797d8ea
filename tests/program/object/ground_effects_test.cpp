// Per-player ground effects: the ring spacing of landings and steps on mud, the
// running-step wrap, one task per player and kind, and the damaged walker's
// smoke generators.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <vector>

#include "platform/crt.h"
#include "src/kernel/main_gc.h"
#include "src/kernel/memory.h"
#include "src/object/ef_ground.h"
#include "src/object/ef_particles.h"
#include "src/kernel/particlecore.h"
#include "src/player/player.h"
#include "src/kernel/task.h"

namespace {

int32_t Count(ParticleEmitter* e) {
    int32_t n = 0;
    for (ParticleNode* p = e->particles; p; p = p->next) ++n;
    return n;
}

int32_t GroundEffectsTasksAtLevel(int32_t level, TaskCallback exec) {
    int32_t n = 0;
    Task* head = TaskLevelHeads[level];
    if (head == nullptr) return 0;
    Task* t = head;
    do {
        if (t->exec == exec) ++n;
        t = t->next;
    } while (t != head);
    return n;
}

class GroundEffectsTest : public ::testing::Test {
protected:
    void SetUp() override {
        InstallAllocatorTable();
        FreeAllTasks();
        SweepDeferredFree(1);
        held_ = GameBlocksHeld();
        ParticleFreeze = 0;
        crt::srand(777);
        CreateParticleCoreTask();
        ASSERT_NE(ParticleCoreTaskPtr, nullptr);
        ExecTaskLevel(1);  // the pool
        std::memset(&object_, 0, sizeof object_);
        std::memset(&work_, 0, sizeof work_);
        std::memset(&velocity_, 0, sizeof velocity_);
        object_.pos = {10.0f, 0.0f, -4.0f};
        work_.health = 10.0f;
        work_.physics.bodyRadius = 3.0f;
        for (int i = 0; i < kPlayerDrawNodes; ++i) work_.draw.nodes[i] = {float(i), float(10 * i), 0.0f};
        PlayerObjectWorks[0] = &object_;
        PlayerWorks[0] = &work_;
        PlayerVelocityWorks[0] = &velocity_;
    }
    void TearDown() override {
        PlayerObjectWorks[0] = nullptr;
        PlayerWorks[0] = nullptr;
        PlayerVelocityWorks[0] = nullptr;
        FreeAllTasks();
        SweepDeferredFree(1);
        for (auto& kind : GroundEffectTasks)
            for (Task* t : kind) EXPECT_EQ(t, nullptr);
        EXPECT_EQ(GameBlocksHeld(), held_);
    }
    // Mud underfoot: shallow water over soft ground.
    void OnMud() {
        work_.probes[0].aboveAttributes = 0x2;
        work_.probes[0].floorAttributes = 0x20;
    }
    void Air() { object_.flags = 0; }
    void Ground() { object_.flags = 1; }
    ObjectWork object_{};
    PlayerWork work_{};
    PlayerVelocityWork velocity_{};
    size_t held_ = 0;
};

TEST_F(GroundEffectsTest, MudLandingsTwelveFramesApartMakeOneRingThirteenApartTwo) {
    OnMud();
    ParticleEmitter* mud = CommonEmitter(kEmitDarkSmokeFalling);
    for (int gap : {12, 13}) {
        SCOPED_TRACE(gap);
        FreeAllTasks();
        SweepDeferredFree(1);
        CreateParticleCoreTask();
        ExecTaskLevel(1);
        Task* task = StartMuddy(0);
        ASSERT_NE(task, nullptr);
        Air();
        for (int i = 0; i < 20; ++i) MuddyExec(task);
        Ground();
        MuddyExec(task);  // the first landing
        ASSERT_EQ(Count(mud), 7);
        // In the air, then down again `gap` frames after the first landing.
        Air();
        for (int i = 1; i < gap; ++i) MuddyExec(task);
        Ground();
        MuddyExec(task);
        EXPECT_EQ(Count(mud), gap == 12 ? 7 : 14);
    }
}

TEST_F(GroundEffectsTest, ARingNeedsMudUnderfootAndAStepNeedsTheRunningCycleToWrapForward) {
    Task* task = StartMuddy(0);
    ASSERT_NE(task, nullptr);
    ParticleEmitter* mud = CommonEmitter(kEmitDarkSmokeFalling);
    // Dry ground: a landing throws nothing.
    work_.probes[0].floorAttributes = 0x20;
    Air();
    for (int i = 0; i < 20; ++i) MuddyExec(task);
    Ground();
    MuddyExec(task);
    EXPECT_EQ(Count(mud), 0);
    // On mud, running: a frame wrapping from 29.5 to 0.2 is a step, to -1 is not.
    OnMud();
    object_.action = 1;
    work_.localSpeed.x = 2.0f;
    for (int i = 0; i < 20; ++i) {
        work_.motion.frame = 10.0f + float(i);
        MuddyExec(task);
    }
    work_.motion.frame = 29.5f;
    MuddyExec(task);
    work_.motion.frame = -1.0f;
    MuddyExec(task);
    EXPECT_EQ(Count(mud), 0);
    for (int i = 0; i < 14; ++i) {
        work_.motion.frame = 15.0f + float(i);
        MuddyExec(task);
    }
    work_.motion.frame = 29.5f;
    MuddyExec(task);
    work_.motion.frame = 0.2f;
    MuddyExec(task);
    EXPECT_EQ(Count(mud), 7);
    // Skidding (action 12) throws the larger ring of ten.
    object_.action = 12;
    for (int i = 0; i < 14; ++i) {
        work_.motion.frame = 5.0f + float(i);
        MuddyExec(task);
    }
    work_.motion.frame = 1.0f;
    MuddyExec(task);
    EXPECT_EQ(Count(mud), 17);
}

TEST_F(GroundEffectsTest, ASecondStartReturnsNullAndKeepsTheFirstTask) {
    Task* first = StartMuddy(0);
    ASSERT_NE(first, nullptr);
    EXPECT_EQ(StartMuddy(0), nullptr);
    EXPECT_EQ(GroundEffectTasks[kGroundMuddy][0], first);
    Task* other = StartMuddy(1);  // another player has a slot of its own
    ASSERT_NE(other, nullptr);
    EXPECT_NE(StartSandy(0), nullptr);  // and another kind
    // Player 1 does not exist: its task frees itself and clears its slot.
    MuddyExec(other);
    EXPECT_EQ(GroundEffectTasks[kGroundMuddy][1], nullptr);
    EXPECT_NE(StartMuddy(1), nullptr);
    EXPECT_EQ(StartMuddy(2), nullptr);
    EXPECT_EQ(StartMuddy(-1), nullptr);
}

TEST_F(GroundEffectsTest, ADamagedWalkerStartsGeneratorsByItsHealthEverySixteenthFrameAtMost) {
    struct Case {
        float health;
        int32_t perCycle;  // generators in 256 frames: int((10 - health) x 1.6), at most 16
    };
    const Case cases[] = {{10.0f, 0}, {9.5f, 0}, {9.3f, 1}, {5.0f, 8}, {0.0f, 16}, {-5.0f, 16}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.health);
        Task* task = StartBrokenDownSmoke(0);
        ASSERT_NE(task, nullptr);
        work_.health = c.health;
        int32_t lastFrame = -100, closest = 1000;
        for (uint32_t f = 0; f < 512; ++f) {
            GlobalFrameCounter = 1000u * 256u + f;
            const int32_t before = GroundEffectsTasksAtLevel(5, &BlackSmokeGeneratorExec);
            BrokenDownSmokeExec(task);
            if (GroundEffectsTasksAtLevel(5, &BlackSmokeGeneratorExec) > before) {
                if (int32_t(f) - lastFrame < closest) closest = int32_t(f) - lastFrame;
                lastFrame = int32_t(f);
            }
        }
        EXPECT_EQ(GroundEffectsTasksAtLevel(5, &BlackSmokeGeneratorExec), 2 * c.perCycle);
        if (c.perCycle > 1) EXPECT_EQ(closest, 16);
        FreeAllTasks();
        SweepDeferredFree(1);
        CreateParticleCoreTask();
        ExecTaskLevel(1);
    }
    // Frozen particles: nothing.
    Task* task = StartBrokenDownSmoke(0);
    work_.health = 0.0f;
    ParticleFreeze = 1;
    GlobalFrameCounter = 0;
    BrokenDownSmokeExec(task);
    EXPECT_EQ(GroundEffectsTasksAtLevel(5, &BlackSmokeGeneratorExec), 0);
    ParticleFreeze = 0;
    // Without its walker the task frees itself.
    PlayerWorks[0] = nullptr;
    BrokenDownSmokeExec(task);
    EXPECT_EQ(GroundEffectTasks[kGroundBrokenDownSmoke][0], nullptr);
}

TEST_F(GroundEffectsTest, AGeneratorPuffsTwiceEightToThirtyOneFramesApartAtTheBodyThenEnds) {
    Task* g = StartBlackSmokeGenerator(0);
    ASSERT_NE(g, nullptr);
    ParticleEmitter* smoke = CommonEmitter(kEmitDarkSmokeFalling);
    int32_t puffs = 0, firstAt = -1, secondAt = -1;
    for (int f = 0; f < 80 && GroundEffectsTasksAtLevel(5, &BlackSmokeGeneratorExec) > 0; ++f) {
        ExecTaskLevel(5);
        SweepDeferredFree(0);
        const int32_t now = Count(smoke);
        if (now > puffs) {
            (firstAt < 0 ? firstAt : secondAt) = f;
            puffs = now;
        }
    }
    EXPECT_EQ(puffs, 2);
    EXPECT_LE(firstAt, 15);            // the start delay is below 16
    EXPECT_GE(secondAt - firstAt, 9);  // 8-31 frames counted down, then the puff frame
    EXPECT_LE(secondAt - firstAt, 32);
    EXPECT_EQ(GroundEffectsTasksAtLevel(5, &BlackSmokeGeneratorExec), 0);
    // The second puff sits at body point 5 (node 4: (4, 40, 0)).
    ASSERT_NE(smoke->particles, nullptr);
    EXPECT_EQ(smoke->particles->position.x, 4.0f);
    EXPECT_EQ(smoke->particles->position.y, 40.0f);
}

TEST_F(GroundEffectsTest, DustRisesFromDryGroundAndADustyMotionPuffsEveryEighthFrame) {
    Task* task = StartSmoke(0);
    ASSERT_NE(task, nullptr);
    ParticleEmitter* dust = CommonEmitter(kEmitBrownDust);
    // Soft ground under water: no dust.
    OnMud();
    Air();
    for (int i = 0; i < 20; ++i) SmokeExec(task);
    Ground();
    SmokeExec(task);
    EXPECT_EQ(Count(dust), 0);
    // Dry soft ground: the landing ring of seven.
    work_.probes[0].aboveAttributes = 0;
    Air();
    for (int i = 0; i < 20; ++i) SmokeExec(task);
    Ground();
    SmokeExec(task);
    ASSERT_EQ(Count(dust), 7);
    // Action 56 anywhere: four puffs whenever the frame count is a multiple of 8.
    ClearAllParticles();
    work_.probes[0].floorAttributes = 0;
    object_.action = 56;
    for (int i = 0; i < 24; ++i) SmokeExec(task);  // counts 1..24 after the landing: 8, 16, 24
    EXPECT_EQ(Count(dust), 3 * 4);
    // Each puff starts at the feet with the body radius as the ring's radius.
    for (ParticleNode* p = dust->particles; p; p = p->next) {
        const float dx = p->position.x - 10.0f, dz = p->position.z + 4.0f;
        EXPECT_NEAR(std::sqrt(dx * dx + dz * dz), 3.0f, 1e-4f);
        EXPECT_EQ(p->size, 4.0f);
    }
    // Without a PlayerWork the dust task ends.
    PlayerWorks[0] = nullptr;
    SmokeExec(task);
    EXPECT_EQ(GroundEffectTasks[kGroundSmoke][0], nullptr);
}

}  // namespace

// The breath task reads the player's task as well as its records.
class WhiteBreathTest : public GroundEffectsTest {
protected:
    void SetUp() override {
        GroundEffectsTest::SetUp();
        PlayerTasks[0] = &playerTask_;
        work_.physics.runSpeed = 1.0f;
        work_.motion.frame = 5.0f;
    }
    void TearDown() override {
        PlayerTasks[0] = nullptr;
        GroundEffectsTest::TearDown();
    }
    // Runs `steps` execs; the 1-based steps on which a puff appeared.
    std::vector<int> PuffSteps(Task* task, int steps) {
        ParticleEmitter* breath = CommonEmitter(kEmitBreathPuff);
        std::vector<int> at;
        int before = Count(breath);
        for (int step = 1; step <= steps; ++step) {
            WhiteBreathExec(task);
            const int now = Count(breath);
            if (now > before) at.push_back(step);
            before = now;
        }
        return at;
    }
    Task playerTask_{};
};

TEST_F(WhiteBreathTest, StandingBreathesEvery181StepsRunningPastTheRunSpeedTwiceAsOften) {
    // The count starts at 0 and grows after the check by 1 (2 above the run
    // speed); a puff needs it above 180 and sets it back to 0. Standing: the
    // first puff on step 182, then every 181 steps; running: step 92, every 91.
    struct Case {
        float forward;
        int first, period;
        float reach;  // forward x 0.6 + 0.2
    } const cases[] = {{0.0f, 182, 181, 0.2f}, {1.0f, 182, 181, 0.8f}, {2.0f, 92, 91, 1.4f}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.forward);
        ClearAllParticles();
        work_.localSpeed.x = c.forward;
        Task* task = StartWhiteBreath(0);
        ASSERT_NE(task, nullptr);
        std::vector<int> expected;
        for (int s = c.first; s <= 600; s += c.period) expected.push_back(s);
        EXPECT_EQ(PuffSteps(task, 600), expected);
        // The newest puff: ahead of the fourth body point (node 3, (3, 30, 0))
        // along the first direction (node 7, (7, 70, 0)), drifting along it.
        const ParticleNode* p = CommonEmitter(kEmitBreathPuff)->particles;
        ASSERT_NE(p, nullptr);
        EXPECT_FLOAT_EQ(p->position.x, 3.0f + 7.0f * c.reach);
        EXPECT_FLOAT_EQ(p->position.y, 30.0f + 70.0f * c.reach);
        EXPECT_FLOAT_EQ(p->position.z, 0.0f);
        EXPECT_FLOAT_EQ(p->velocity.x, 0.42f);
        EXPECT_FLOAT_EQ(p->velocity.y, 4.2f);
        EXPECT_FLOAT_EQ(p->size, 1.9f);
        EXPECT_EQ(p->color, 0xc0606060u);
        FreeTask(task);
        EXPECT_EQ(GroundEffectTasks[kGroundWhiteBreath][0], nullptr);
    }
}

TEST_F(WhiteBreathTest, NoPuffInWaterOrWhileTheMotionAdvancesButTheCountGoesOn) {
    Task* task = StartWhiteBreath(0);
    ASSERT_NE(task, nullptr);
    for (uint32_t bits : {0x2u, 0x2000u}) {
        work_.probes[0].aboveAttributes = bits;
        EXPECT_TRUE(PuffSteps(task, 200).empty()) << bits;
    }
    work_.probes[0].aboveAttributes = 0;
    for (int i = 0; i < 200; ++i) {
        work_.motion.frame = 6.0f + float(i) * 0.5f;
        EXPECT_TRUE(PuffSteps(task, 1).empty());
    }
    // The frame holds (not below the last one): the count is long past 180, so
    // the very next step puffs, then the wait starts again.
    EXPECT_EQ(PuffSteps(task, 400), (std::vector<int>{1, 182, 363}));
}

TEST_F(WhiteBreathTest, OneTaskPerPlayerAndItFreesItselfWhenThePlayerGoes) {
    Task* first = StartWhiteBreath(0);
    ASSERT_NE(first, nullptr);
    EXPECT_EQ(StartWhiteBreath(0), nullptr);
    EXPECT_EQ(GroundEffectTasks[kGroundWhiteBreath][0], first);
    EXPECT_EQ(StartWhiteBreath(2), nullptr);
    // Player 1 has no task: its breath frees itself and clears its slot.
    Task* other = StartWhiteBreath(1);
    ASSERT_NE(other, nullptr);
    WhiteBreathExec(other);
    EXPECT_EQ(GroundEffectTasks[kGroundWhiteBreath][1], nullptr);
    // Player 0's task gone, then (with the task back) its record gone.
    PlayerTasks[0] = nullptr;
    WhiteBreathExec(first);
    EXPECT_EQ(GroundEffectTasks[kGroundWhiteBreath][0], nullptr);
    PlayerTasks[0] = &playerTask_;
    Task* again = StartWhiteBreath(0);
    ASSERT_NE(again, nullptr);
    PlayerWorks[0] = nullptr;
    WhiteBreathExec(again);
    EXPECT_EQ(GroundEffectTasks[kGroundWhiteBreath][0], nullptr);
}
