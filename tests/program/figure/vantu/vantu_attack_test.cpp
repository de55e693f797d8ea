// The hero family's attacks: the standstill charge by kind, the roll it
// releases, the kick combo's queue and finishers, the attack sphere, the
// light-speed charge of the sparkle upgrade, the homing attack's flight,
// bounces and ends, the robot double's jet boost and the light dash along
// placed rings. Expected values are the rules' own numbers: the hero row's
// walk threshold 0.46, ground drag -0.008 and top speed band 5.09.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <vector>

#include "src/land/c_colli.h"
#include "src/figure/vantu/vantu.h"
#include "src/figure/vantu/vantu_attack.h"
#include "src/figure/vantu/vantu_support.h"
#include "src/kernel/game_flow.h"
#include "src/land/land_ground.h"
#include "src/kernel/memory.h"
#include "src/object/o_ring.h"
#include "src/player/player_input.h"
#include "src/player/player_physics.h"
#include "src/player/player_service.h"
#include "src/player/playerload.h"
#include "src/player/playersub.h"
#include "src/player/score.h"
#include "src/sound/sound.h"
#include "src/kernel/task.h"
#include "support/land_scene.h"

namespace {

using namespace landtest;

// A level floor at y = 0 over x -300..1500.
fixture::LandTableSpec VantuAttackFloorScene() {
    fixture::LandTableSpec t;
    t.models = {FlatQuad(-300, 1500, -100, 100, 0)};
    t.entries = {Entry({600, 0, 0}, 1000, kLandSolid, 0)};
    t.visibleCount = 0;
    return t;
}

// Effect tables 2 and 3 with rows enough for every attack sound.
const SeEntry kVantuAttackRows[64] = {};
const SeTable kVantuAttackTable{64, kVantuAttackRows};

int VantuAttackCountTasksNamed(const char* name) {
    int n = 0;
    for (Task* head : TaskLevelHeads) {
        if (head == nullptr) continue;
        Task* t = head;
        do {
            if (t->name != nullptr && std::strcmp(t->name, name) == 0 && t->exec != FreeTask) ++n;
            t = t->next;
        } while (t != nullptr && t != head);
    }
    return n;
}

class VantuAttackTest : public LandTestBase {
protected:
    void SetUp() override {
        LandTestBase::SetUp();
        CurrentStage = 10;
        SequenceState = 0;
        TwoPlayerMode = 0;
        DemoMode = 0;
        FrozenPlayersMask = 0;
        ResetStageCounters();
        std::memset(AltCharacterBytes, 0, sizeof AltCharacterBytes);
        std::memset(AnalogInput, 0, sizeof AnalogInput);
        std::memset(ControlRecords, 0, sizeof ControlRecords);
        std::memset(ActionButtons, 0, sizeof ActionButtons);
        std::memset(SoundChannels, 0, sizeof SoundChannels);
        SoundReady = 1;
        SoundEffectTables[2] = SoundEffectTables[3] = &kVantuAttackTable;
        ASSERT_NE(StartScene(VantuAttackFloorScene()), nullptr);
    }
    void TearDown() override {
        CollisionResetAll();
        CollisionPass();
        FreeAllTasks();
        SweepDeferredFree(1);
        ReleaseVantuStageTexlist();
        SoundEffectTables[2] = SoundEffectTables[3] = nullptr;
        SoundReady = 0;
        std::memset(SoundChannels, 0, sizeof SoundChannels);
        CurrentStage = 0;
        FrozenPlayersMask = 0;
        std::memset(AnalogInput, 0, sizeof AnalogInput);
        std::memset(ControlRecords, 0, sizeof ControlRecords);
        std::memset(ActionButtons, 0, sizeof ActionButtons);
        LandTestBase::TearDown();
    }
    // Loads a variant standing at x = 500 facing +x and lets it settle.
    Task* Standing(Task* (*load)(int32_t), float x = 500.0f) {
        Task* task = load(0);
        if (task == nullptr) return nullptr;
        task->objectWork->pos = {x, 0.0f, 0.0f};
        task->objectWork->ang = {0, 0, 0};
        PlayerVelocityOf(task->velocityWork)->target = {0, 0, 0};
        for (int i = 0; i < 4; ++i) Step(task, 0, 0);
        return task;
    }
    // One logic step with the pad's pressed and held bits: the hero, the
    // objects of level 2, then the collision pass.
    static void Step(Task* task, uint32_t pressed, uint32_t held) {
        ControlRecords[0].pressed = pressed;
        ControlRecords[0].held = held;
        const VxVector& p = task->objectWork->pos;
        LandCollectNear(p.x, p.y, p.z, 200.0f);
        SoundListeners[0] = p;
        UpdateActionButtonBytes();
        task->exec(task);
        ExecTaskLevel(2);
        CollisionPass();
    }
    // One pass of the action machine alone, with the given button bytes.
    static void Machine(Task* task, uint8_t actionPressed, uint8_t actionHeld, uint8_t jumpPressed = 0) {
        ActionButtons[0] = {};
        ActionButtons[0].actionPressed = actionPressed;
        ActionButtons[0].actionHeld = actionHeld;
        ActionButtons[0].actionNotHeld = actionHeld == 0;
        ActionButtons[0].aPressed = jumpPressed;
        ControlRecords[0].pressed = (actionPressed != 0 ? input_bits::kX : 0) | (jumpPressed != 0 ? input_bits::kA : 0);
        ControlRecords[0].held = actionHeld != 0 ? input_bits::kX : 0;
        PlayerWorks[0]->requestCount = 0;
        VantuActionStep(task->objectWork, task->velocityWork, PlayerWorks[0], Vantu(task));
    }
    static VantuWork* Vantu(Task* task) { return reinterpret_cast<VantuWork*>(task->userWork); }
    static bool PlayedEffect(int32_t effect) {
        for (const SoundChannel& c : SoundChannels)
            if ((c.state & kChannelUsed) != 0 && c.effect == effect) return true;
        return false;
    }
    // A class-3 target: one sphere of radius r at the position.
    static Task* Target(VxVector at, float r = 3.0f) {
        Task* t = CreateTaskWithWorks(kTaskWorkObject, 2, nullptr, "Target");
        if (t == nullptr) return nullptr;
        CollisionShape sphere{};
        sphere.form = kShapeSphere;
        sphere.a = r;
        if (CollisionInit(t, &sphere, 1, 3) == 0) return nullptr;
        t->objectWork->collision->flags |= kCollisionNearList;
        t->objectWork->pos = at;
        return t;
    }
    // Frees a task made by a case (the hero, a target) before the next case.
    static void Unload(Task* task) {
        if (task != nullptr) FreeTask(task);
        SweepDeferredFree(1);
        CollisionResetAll();
        CollisionPass();
    }
    // Puts the target among the hero's hits of this step.
    static void InjectHit(Task* hero, Task* partner) {
        CollisionRecord* r = hero->objectWork->collision;
        for (CollisionHit& h : r->hits) h = {0xFF, 0xFF, 0, nullptr};
        r->hits[0] = {0, 0, 0, partner};
        r->hitCount = 1;
        r->flags |= kCollisionTouched;
    }
};

// ---------------------------------------------------------------------------
// The standstill hold

// Pressed on step 1 and held: the hero and the rival curl into the charge
// (action 3) on step 25, not before; the pink sprinter never does; the robot
// double's jet takes the hold once it passes 23 (step 24).
TEST_F(VantuAttackTest, AStandstillHoldChargesOnItsTwentyFifthStepForTheHeroAndTheRivalOnly) {
    struct Case {
        const char* what;
        Task* (*load)(int32_t);
        int8_t kind;
        int step;  // the step the action changes, 0 never (within 40)
        uint8_t action;
    };
    const Case cases[] = {
        {"hero", LoadVantu, kVantuKindHero, 25, 3},
        {"rival", LoadKazrel, kVantuKindRival, 25, 3},
        {"pink sprinter", LoadVantuAlt, kVantuKindSprinter, 0, 0},
        {"robot double", LoadKazrelAlt, kVantuKindDouble, 24, 87},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Task* task = Standing(c.load);
        ASSERT_NE(task, nullptr);
        ASSERT_EQ(PlayerWorks[0]->kind, c.kind);
        ASSERT_EQ(task->objectWork->action, 0);
        int changed = 0;
        for (int step = 1; step <= 40 && changed == 0; ++step) {
            Step(task, step == 1 ? input_bits::kX : 0, input_bits::kX);
            if (task->objectWork->action != 0) changed = step;
            if (step >= 2 && step < 24) {
                EXPECT_NE(task->objectWork->flags & 0x0400, 0) << step;
            }
        }
        EXPECT_EQ(changed, c.step);
        EXPECT_EQ(task->objectWork->action, c.action);
        if (c.action == 3) {
            EXPECT_EQ(PlayerWorks[0]->motion.requested, 11);
            EXPECT_EQ(task->objectWork->flags & 0x0500, 0x0500);
        }
        Unload(task);
    }
}

// Released after k more held steps, the charge rolls (action 4) at 0.46 plus
// 0.4 a held step while below 10, and the roll slows by 0.992 a step.
TEST_F(VantuAttackTest, ReleasedTheChargeRollsAtItsWoundUpSpeed) {
    ASSERT_FLOAT_EQ(PlayerPhysicsTable[0].walkSpeed, 0.46f);
    ASSERT_FLOAT_EQ(PlayerPhysicsTable[0].groundDrag, -0.008f);
    for (int k : {10, 30}) {
        SCOPED_TRACE(k);
        Task* task = Standing(LoadVantu);
        ASSERT_NE(task, nullptr);
        for (int step = 1; step <= 25; ++step) Step(task, step == 1 ? input_bits::kX : 0, input_bits::kX);
        ASSERT_EQ(task->objectWork->action, 3);
        float wound = 0.46f;
        for (int i = 0; i < k; ++i) {
            Step(task, 0, input_bits::kX);
            if (wound < 10.0f) wound += 0.4f;
        }
        EXPECT_EQ(task->objectWork->action, 3);
        // Released: the machine sets the speed, then the roll's first step slows it.
        float speed = wound;
        for (int i = 0; i < 6; ++i) {
            Step(task, 0, 0);
            speed *= 0.992f;
            ASSERT_EQ(task->objectWork->action, 4) << i;
            EXPECT_NEAR(PlayerWorks[0]->localSpeed.x, speed, 0.001f) << i;
        }
        EXPECT_EQ(PlayerWorks[0]->motion.requested, 12);
        Unload(task);
    }
}

// ---------------------------------------------------------------------------
// The kick combo

// Each row starts the machine in a combo action with a queued kick, the
// buttons and the kick motion's end bits, and checks where it goes.
TEST_F(VantuAttackTest, TheComboQueuesAdvancesAndFinishes) {
    struct Case {
        const char* what;
        Task* (*load)(int32_t);
        uint8_t action;
        int8_t queued;
        uint8_t pressed, held;
        uint16_t motionFlags;
        uint8_t toAction;
        int8_t toQueued;
        float toSpeed;  // < 0: not checked
        std::vector<int32_t> sounds;
    };
    const Case cases[] = {
        {"a press in 61 queues 62", LoadVantu, 61, 3, 1, 1, 0, 61, 62, -1.0f, {}},
        {"62 starts when 61 ends", LoadVantu, 61, 62, 0, 0, kMotionEnded, 62, 64, 2.5f, {8200}},
        {"61 waits for its end", LoadVantu, 61, 62, 0, 0, kMotionEndsNextStep, 61, 62, -1.0f, {}},
        {"a press in 62 queues the finisher",
         LoadVantu,
         62,
         64,
         1,
         1,
         kMotionEndsNextStep,
         63,
         64,
         3.0f,
         {8201, 12298}},
        {"the rival's finisher", LoadKazrel, 62, 64, 1, 1, kMotionEndsNextStep, 63, 64, 3.0f, {8201, 12316}},
        {"no press ends in 64", LoadVantu, 61, 3, 0, 0, kMotionEnded, 64, 64, -1.0f, {}},
        {"62 without a press ends", LoadVantu, 62, 64, 0, 0, kMotionEndsNextStep, 64, 64, -1.0f, {}},
        {"held through 61: the charge", LoadVantu, 61, 3, 0, 1, kMotionEnded, 3, 3, -1.0f, {8206}},
        {"the pink sprinter holding on", LoadVantuAlt, 61, 3, 0, 1, kMotionEnded, 3, 3, -1.0f, {8206}},
        {"the dash kick's second kick", LoadVantu, 66, 67, 0, 0, kMotionEnded, 67, 64, 3.125f, {8200}},
        {"the dash kick's finisher", LoadVantu, 67, 64, 1, 1, kMotionEndsNextStep, 68, 64, 2.5f, {8201, 12298}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        std::memset(SoundChannels, 0, sizeof SoundChannels);
        Task* task = Standing(c.load);
        ASSERT_NE(task, nullptr);
        ObjectWork* o = task->objectWork;
        PlayerWork* w = PlayerWorks[0];
        VantuWork* vantu = Vantu(task);
        o->action = c.action;
        o->flags = uint16_t(o->flags | kPlayerFlagAttacking);
        vantu->nextCombo = c.queued;
        vantu->actionTimer = 50;  // past the dash kick's 42
        w->motion.requested = 91;
        w->motion.flags = c.motionFlags;
        w->localSpeed = {1.0f, 0.0f, 0.0f};
        std::memset(SoundChannels, 0, sizeof SoundChannels);
        Machine(task, c.pressed, c.held);
        EXPECT_EQ(o->action, c.toAction);
        if (c.toAction != 3) {
            EXPECT_EQ(vantu->nextCombo, c.toQueued);
        }
        if (c.toSpeed >= 0.0f) {
            EXPECT_FLOAT_EQ(w->localSpeed.x, c.toSpeed);
        }
        for (int32_t s : c.sounds) EXPECT_TRUE(PlayedEffect(s)) << s;
        if (c.toAction == 64) {
            EXPECT_EQ(o->flags & kPlayerFlagAttacking, 0);
            EXPECT_EQ(w->motion.requested, c.action == 63 ? 91 : 94);
        }
        Unload(task);
    }
}

// The kick on release: after a hold of 3 or more a standing hero kicks (61,
// forward 1.875, the ground-attack sound 12288); faster than the jog
// threshold it dash-kicks (66); a shorter hold on open ground does nothing.
TEST_F(VantuAttackTest, AReleasedHoldKicksOrDashKicks) {
    struct Case {
        int16_t hold;
        float speed;
        uint8_t action;
        int16_t motion;
    };
    const Case cases[] = {{3, 0.0f, 61, 91}, {10, 0.0f, 61, 91}, {2, 0.0f, 0, -1},
                          {1, 0.0f, 0, -1},  {3, 3.0f, 66, 96},  {0, 0.0f, 0, -1}};
    Task* task = Standing(LoadVantu);
    ASSERT_NE(task, nullptr);
    ASSERT_LT(PlayerPhysicsTable[0].jogSpeed, 3.0f);
    ObjectWork* o = task->objectWork;
    PlayerWork* w = PlayerWorks[0];
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "hold " << c.hold << " speed " << c.speed);
        std::memset(SoundChannels, 0, sizeof SoundChannels);
        o->action = 0;
        o->flags = uint16_t((o->flags | kPlayerFlagOnGround) & ~0x0400);
        w->localSpeed = {c.speed, 0.0f, 0.0f};
        w->motion.requested = 1;
        Vantu(task)->attackHold = c.hold;
        Machine(task, 0, 0);
        EXPECT_EQ(o->action, c.action);
        EXPECT_EQ(Vantu(task)->attackHold, 0);
        if (c.action != 0) {
            EXPECT_EQ(w->motion.requested, c.motion);
            EXPECT_FLOAT_EQ(w->localSpeed.x, 1.875f);
            EXPECT_NE(o->flags & kPlayerFlagAttacking, 0);
            EXPECT_EQ(Vantu(task)->nextCombo, 3);
            EXPECT_TRUE(PlayedEffect(12288));
        } else {
            EXPECT_FALSE(PlayedEffect(12288));
        }
    }
}

// The finisher's end keeps the motion; the jump in a combo hops back.
TEST_F(VantuAttackTest, TheFinisherKeepsItsMotionAndAJumpHopsBack) {
    Task* task = Standing(LoadVantu);
    ASSERT_NE(task, nullptr);
    ObjectWork* o = task->objectWork;
    PlayerWork* w = PlayerWorks[0];
    o->action = 63;
    w->motion.requested = 93;
    w->motion.flags = kMotionEndsNextStep;
    Vantu(task)->nextCombo = 64;
    Machine(task, 0, 0);
    EXPECT_EQ(o->action, 64);
    EXPECT_EQ(w->motion.requested, 93);

    o->action = 62;
    w->motion.flags = 0;
    Machine(task, 0, 0, 1);
    EXPECT_EQ(o->action, 65);
    EXPECT_EQ(w->motion.requested, 95);
    EXPECT_FLOAT_EQ(w->localSpeed.x, -4.0f);
}

// The attack sphere (radius 7) reaches a target 7.5 from the body centre only
// in the finishers 63 and 68.
TEST_F(VantuAttackTest, TheRadiusSevenSphereHitsOnlyInTheFinishers) {
    for (uint8_t action : {61, 62, 63, 64, 66, 67, 68}) {
        SCOPED_TRACE(int(action));
        Task* hero = Standing(LoadVantu);
        ASSERT_NE(hero, nullptr);
        // The combo's centre: 0.4 of the hero row's centre height above the
        // feet; a small target 7.5 ahead of it.
        const VxVector& pos = hero->objectWork->pos;
        const float centreY = pos.y + 0.4f * PlayerPhysicsTable[0].centreHeight;
        Task* target = Target({pos.x + 7.5f, centreY, pos.z}, 1.0f);
        ASSERT_NE(target, nullptr);
        CollisionSetRadius(target, 20.0f);  // the pair always reaches the shape tests
        hero->objectWork->action = action;
        PlayerWorks[0]->localSpeed = {0.0f, 0.0f, 0.0f};
        PlayerWorks[0]->motion.flags = 0;
        PlayerWorks[0]->motion.requested = 94;  // 64 stands while it plays
        Vantu(hero)->actionTimer = 0;
        Vantu(hero)->nextCombo = 64;
        CollisionRegister(target);
        Step(hero, 0, 0);
        ASSERT_EQ(hero->objectWork->action, action);
        bool hit = false;
        for (const CollisionHit& h : target->objectWork->collision->hits) hit = hit || h.partner == hero;
        EXPECT_EQ(hit, action == 63 || action == 68);
        FreeTask(target);
        Unload(hero);
    }
}

// ---------------------------------------------------------------------------
// The light-speed charge

// With the sparkle upgrade a charge of 120 un-curls holding the light-speed
// charge (flag 0x0200) while the button stays held; released without a
// target it is lost, with one it launches action 60. Without the upgrade the
// charge lasts to 300.
TEST_F(VantuAttackTest, TheSparkleUpgradeKeepsTheLightSpeedChargeUntilRelease) {
    Task* task = Standing(LoadVantu);
    ASSERT_NE(task, nullptr);
    ObjectWork* o = task->objectWork;
    PlayerWork* w = PlayerWorks[0];
    VantuWork* vantu = Vantu(task);
    auto charge = [&](int16_t timer) {
        o->action = 3;
        o->flags = uint16_t((o->flags & ~kPlayerFlagCharged) | 0x0500);
        vantu->chargeTimer = timer;
        w->localSpeed = {0.0f, 0.0f, 0.0f};
    };
    // Without the upgrade.
    w->upgrades = 0;
    charge(120);
    Machine(task, 0, 1);
    EXPECT_EQ(o->action, 3);
    charge(300);
    Machine(task, 0, 1);
    EXPECT_EQ(o->action, 0);
    EXPECT_EQ(o->flags & 0x0700, 0);
    // With it, just short of and at 120.
    w->upgrades = kPlayerUpgradeHeroSparkle;
    charge(119);
    Machine(task, 0, 1);
    EXPECT_EQ(o->action, 3);
    charge(120);
    Machine(task, 0, 1);
    EXPECT_EQ(o->action, 0);
    EXPECT_EQ(w->motion.requested, 26);
    EXPECT_EQ(o->flags & 0x0700, 0x0200);
    EXPECT_EQ(VantuAttackCountTasksNamed("ManageVantuLightSpinCharge"), 1);
    for (int i = 0; i < 30; ++i) Machine(task, 0, 1);
    EXPECT_EQ(o->flags & kPlayerFlagCharged, 0x0200);
    Machine(task, 0, 0);
    EXPECT_EQ(o->flags & kPlayerFlagCharged, 0);
    EXPECT_EQ(o->action, 0);

    // Charged again, with a class-3 target in the near list: released, it
    // launches.
    charge(120);
    Machine(task, 0, 1);
    ASSERT_EQ(o->flags & kPlayerFlagCharged, 0x0200);
    Task* target = Target({o->pos.x + 40.0f, 5.0f, 0.0f});
    ASSERT_NE(target, nullptr);
    PlayerNearOther[0][0] = {target->objectWork, 1600.0f};
    PlayerNearOther[0][1] = {nullptr, 0.0f};
    PlayerNearOtherCount[0] = 1;
    EXPECT_EQ(FindLightSpeedTarget(w, vantu, o), target->objectWork);
    Machine(task, 0, 0);
    EXPECT_EQ(o->action, 60);
    EXPECT_FLOAT_EQ(w->localSpeed.y, 16.0f);
    EXPECT_EQ(o->flags & 0x0700, 0x0500);
    PlayerNearOtherCount[0] = 0;
    PlayerNearOther[0][0] = {nullptr, 0.0f};
}

// The light-speed flight: on its first two steps the velocity is the local
// speed turned to the world; then the direction bends toward the target with
// the weights a = (charge timer & 255) / 255 + 2 (plus twice the stick) and
// b = 10 - a, at speed 10.
TEST_F(VantuAttackTest, TheLightSpeedFlightBendsTowardItsTarget) {
    Task* task = Standing(LoadVantu);
    ASSERT_NE(task, nullptr);
    ObjectWork* o = task->objectWork;
    PlayerWork* w = PlayerWorks[0];
    VantuWork* vantu = Vantu(task);
    // A target straight along +z from the player.
    Task* target = Target({o->pos.x, o->pos.y, o->pos.z + 50.0f});
    ASSERT_NE(target, nullptr);
    PlayerNearOther[0][0] = {target->objectWork, 2500.0f};
    PlayerNearOther[0][1] = {nullptr, 0.0f};
    PlayerNearOtherCount[0] = 1;
    PlayerVelocity* pv = PlayerVelocityOf(task->velocityWork);
    struct Case {
        int16_t timer;
        float stick;
    };
    for (const Case c : {Case{2, 0.0f}, Case{200, 0.0f}, Case{300, 0.5f}}) {
        SCOPED_TRACE(c.timer);
        AnalogInput[0] = {0, c.stick};
        vantu->chargeTimer = c.timer;
        pv->velocity = {4.0f, 0.0f, 0.0f};
        ASSERT_EQ(SteerVantuLightSpeedAttack(vantu, task->velocityWork, o, w), 1);
        float a = float(c.timer & 255) / 255.0f + 2.0f + 2.0f * c.stick;
        float b = 10.0f - a;
        const float n = std::sqrt(a * a + b * b);
        EXPECT_NEAR(pv->velocity.x, 10.0f * b / n, 1e-4f);
        EXPECT_NEAR(pv->velocity.y, 0.0f, 1e-4f);
        EXPECT_NEAR(pv->velocity.z, 10.0f * a / n, 1e-4f);
    }
    // The first two steps keep the local speed, turned to the world.
    AnalogInput[0] = {0, 0.0f};
    vantu->chargeTimer = 1;
    o->ang = {0, 0x4000, 0};
    w->localSpeed = {6.0f, 0.0f, 0.0f};
    ASSERT_EQ(SteerVantuLightSpeedAttack(vantu, task->velocityWork, o, w), 1);
    EXPECT_NEAR(pv->velocity.x, 0.0f, 1e-4f);
    EXPECT_NEAR(std::fabs(pv->velocity.z), 6.0f, 1e-4f);
    // Without a target it answers 0.
    PlayerNearOtherCount[0] = 0;
    PlayerNearOther[0][0] = {nullptr, 0.0f};
    EXPECT_EQ(SteerVantuLightSpeedAttack(vantu, task->velocityWork, o, w), 0);
}

// ---------------------------------------------------------------------------
// The homing attack

// A second jump press high above the floor locks onto a class-3 target below
// and ahead: each step moves 5.0 straight toward its aim point, and the hit
// bounces (action 6, motion 101).
TEST_F(VantuAttackTest, TheHomingAttackFliesFiveAStepToItsTargetAndBounces) {
    Task* hero = Standing(LoadVantu);
    ASSERT_NE(hero, nullptr);
    ObjectWork* o = hero->objectWork;
    o->pos = {500.0f, 60.0f, 0.0f};
    o->flags = uint16_t(o->flags & ~kPlayerFlagsGrounded);
    o->action = 10;
    Task* target = Target({530.0f, 40.0f, 12.0f});
    ASSERT_NE(target, nullptr);
    CollisionRegister(target);
    Step(hero, 0, 0);  // the floor probe and the near list
    ASSERT_EQ(PlayerNearOtherCount[0], 1);
    o->action = 6;
    const VxVector aimPoint = target->objectWork->pos;
    bool bounced = false;
    for (int step = 0; step < 20 && !bounced; ++step) {
        const VxVector before = o->pos;
        CollisionRegister(target);
        Step(hero, step == 0 ? input_bits::kA : 0, step == 0 ? input_bits::kA : 0);
        if (o->action == 6 && step > 0) {
            bounced = true;
            break;
        }
        ASSERT_EQ(o->action, 13) << step;
        if (step == 0) {
            EXPECT_EQ(PlayerWorks[0]->motion.requested, 100);
        }
        const VxVector d = {aimPoint.x - before.x, aimPoint.y - before.y, aimPoint.z - before.z};
        const float length = std::sqrt(d.x * d.x + d.y * d.y + d.z * d.z);
        // The facing turns 2048 a step toward the target; the first steps may
        // still be turning, the later ones fly straight at it.
        const VxVector moved = {o->pos.x - before.x, o->pos.y - before.y, o->pos.z - before.z};
        EXPECT_NEAR(std::sqrt(moved.x * moved.x + moved.y * moved.y + moved.z * moved.z), 5.0f, 0.01f) << step;
        if (step >= 2) {
            EXPECT_NEAR(moved.x, 5.0f * d.x / length, 0.01f) << step;
            EXPECT_NEAR(moved.y, 5.0f * d.y / length, 0.01f) << step;
            EXPECT_NEAR(moved.z, 5.0f * d.z / length, 0.01f) << step;
        }
    }
    EXPECT_TRUE(bounced);
    EXPECT_EQ(o->action, 6);
    EXPECT_EQ(PlayerWorks[0]->motion.requested, 101);
}

// The bounce chain runs motions 101, 102, 103 and 101 again.
TEST_F(VantuAttackTest, BouncesRunThroughMotions101To103) {
    Task* hero = Standing(LoadVantu);
    ASSERT_NE(hero, nullptr);
    Task* target = Target({600.0f, 0.0f, 0.0f});
    ASSERT_NE(target, nullptr);
    ObjectWork* o = hero->objectWork;
    o->flags = uint16_t(o->flags & ~kPlayerFlagsGrounded);
    Vantu(hero)->bounceCount = 0;
    for (int16_t motion : {101, 102, 103, 101, 102}) {
        o->action = 13;
        o->flags = uint16_t(o->flags | kPlayerFlagRotatedBody);
        Vantu(hero)->homingState = 0;
        InjectHit(hero, target);
        Machine(hero, 0, 0);
        EXPECT_EQ(o->action, 6);
        EXPECT_EQ(PlayerWorks[0]->motion.requested, motion);
        EXPECT_EQ(Vantu(hero)->homingState, -1);
        EXPECT_EQ(o->flags & kPlayerFlagRotatedBody, 0);
    }
}

// Without progress the attack ends at state 15; in any case after 360 steps.
TEST_F(VantuAttackTest, TheHomingAttackEndsAtStateFifteenOrAfter360Steps) {
    Task* hero = Standing(LoadVantu);
    ASSERT_NE(hero, nullptr);
    ObjectWork* o = hero->objectWork;
    VantuWork* vantu = Vantu(hero);
    struct Case {
        int16_t state, timer;
        uint8_t action;
    };
    const Case cases[] = {{14, 10, 13}, {15, 10, 10}, {0, 358, 13}, {0, 359, 10}, {3, 359, 10}};
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.state << " " << c.timer);
        o->action = 13;
        o->flags = uint16_t(o->flags & ~kPlayerFlagsGrounded);
        PlayerWorks[0]->motion.requested = 100;
        vantu->homingState = c.state;
        vantu->actionTimer = c.timer;
        // Moved well over 0.5 in the last frame.
        SetPlayerHistoryPosition(0, &o->pos, 1);
        VxVector now = {o->pos.x + 5.0f, o->pos.y, o->pos.z};
        SetPlayerHistoryPosition(0, &now, 0);
        CollisionResetHits(hero);
        Machine(hero, 0, 0);
        EXPECT_EQ(o->action, c.action);
        if (c.action == 10) {
            EXPECT_EQ(PlayerWorks[0]->motion.requested, 15);
        }
    }
    // With no target the air dash gives up on the 15th step of the action.
    o->pos = {500.0f, 60.0f, 0.0f};
    o->action = 6;
    o->flags = uint16_t(o->flags & ~kPlayerFlagsGrounded);
    Step(hero, 0, 0);
    ASSERT_EQ(PlayerNearOtherCount[0], 0);
    int steps = 0;
    for (int i = 0; i < 40; ++i) {
        Step(hero, i == 0 ? input_bits::kA : 0, i == 0 ? input_bits::kA : 0);
        if (o->action != 13) break;
        ++steps;
    }
    EXPECT_EQ(steps, 14);
    EXPECT_EQ(o->action, 10);
}

// ---------------------------------------------------------------------------
// The jet boost

// In the air the robot double boosts once the button is held 3 steps (the
// press and two more); the hero does not; the boost lasts while held.
TEST_F(VantuAttackTest, OnlyTheRobotDoubleJetBoostsAfterThreeHeldStepsInTheAir) {
    for (auto* load : {LoadKazrelAlt, LoadVantu}) {
        Task* task = Standing(load);
        ASSERT_NE(task, nullptr);
        const bool robot = PlayerWorks[0]->kind == kVantuKindDouble;
        SCOPED_TRACE(robot ? "robot double" : "hero");
        ObjectWork* o = task->objectWork;
        o->flags = uint16_t(o->flags & ~kPlayerFlagsGrounded);
        o->pos.y = 80.0f;
        o->action = 10;
        Machine(task, 1, 1);
        EXPECT_EQ(o->action, 10);
        Machine(task, 0, 1);
        EXPECT_EQ(o->action, 10);
        Machine(task, 0, 1);
        EXPECT_EQ(o->action, robot ? 87 : 10);
        if (robot) {
            EXPECT_EQ(PlayerWorks[0]->motion.requested, 243);
            EXPECT_NE(o->flags & kPlayerFlagAttacking, 0);
            Machine(task, 0, 1);
            EXPECT_EQ(o->action, 87);
            Machine(task, 0, 0);
            EXPECT_NE(o->action, 87);
            EXPECT_EQ(o->flags & kPlayerFlagAttacking, 0);
            // A release after two steps starts nothing.
            o->action = 10;
            Machine(task, 1, 1);
            Machine(task, 0, 1);
            Machine(task, 0, 0);
            Machine(task, 0, 1);
            EXPECT_EQ(o->action, 10);
        }
        Unload(task);
    }
}

// ---------------------------------------------------------------------------
// The light dash

// Placed rings 20 apart ahead of a hero with the shoes; an action press
// dashes along them. Returns the hero after the dash's last exec (its timer
// run out or about to).
class VantuLightDashTest : public VantuAttackTest {
protected:
    Task* DashAlong(int rings) {
        Task* hero = Standing(LoadVantu);
        if (hero == nullptr) return nullptr;
        PlayerWorks[0]->upgrades = kPlayerUpgradeHeroShoes;
        for (int i = 0; i < rings; ++i) {
            Task* ring = CreateTaskWithWorks(kTaskWorkObject, 2, Ring, "RING");
            if (ring == nullptr) return nullptr;
            ring->objectWork->pos = {520.0f + 20.0f * float(i), 6.0f, 0.0f};
            ring->objectWork->ang.x = 1;  // hangs in mid-air
        }
        for (int i = 0; i < 3; ++i) Step(hero, 0, 0);  // the rings settle and register
        EXPECT_EQ(PlayerNearKind17Count[0], rings);
        Step(hero, input_bits::kX, input_bits::kX);
        EXPECT_EQ(hero->objectWork->action, 59);
        int guard = 0;
        while (Vantu(hero)->lightDashTimer > 1 && hero->objectWork->action == 59 && ++guard < 100) Step(hero, 0, 0);
        return hero;
    }
    // The action machine alone, without input.
    static void MachineOnly(Task* hero) {
        ActionButtons[0] = {};
        PlayerWorks[0]->requestCount = 0;
        VantuActionStep(hero->objectWork, hero->velocityWork, PlayerWorks[0], Vantu(hero));
    }
};

// With one ring collected and none left the dash drops its timer and coasts
// at 2; the machine then ends it (action 10) without speeding up.
TEST_F(VantuLightDashTest, WithOneRingCollectedTheDashCoastsOutAtTwo) {
    Task* hero = DashAlong(1);
    ASSERT_NE(hero, nullptr);
    ObjectWork* o = hero->objectWork;
    VantuWork* vantu = Vantu(hero);
    ASSERT_EQ(o->action, 59);
    EXPECT_EQ(vantu->lightDashTimer, 0);
    EXPECT_EQ(vantu->lightDashRings, 1);
    EXPECT_EQ(LiveCounters.rings[0], 1);
    // The exec limited the speed to 2 and coasted one step.
    const float coasting = vxVectorLength(&PlayerWorks[0]->localSpeed);
    EXPECT_NEAR(coasting, 2.0f, 0.02f);
    EXPECT_LE(coasting, 2.0f + 1e-5f);
    MachineOnly(hero);
    EXPECT_EQ(o->action, 10);
    EXPECT_EQ(PlayerWorks[0]->motion.requested, 15);
    EXPECT_NEAR(vxVectorLength(&PlayerWorks[0]->localSpeed), coasting, 1e-5f);
    EXPECT_EQ(o->flags & kPlayerFlagAttacking, 0);
}

// With two rings and the stick forward it leaves at the top speed band
// (5.09); with the stick let go at 2.
TEST_F(VantuLightDashTest, WithTwoRingsAndTheStickForwardItLeavesAtTheTopSpeedBand) {
    ASSERT_FLOAT_EQ(PlayerPhysicsTable[0].topSpeedBand, 5.09f);
    for (bool forward : {true, false}) {
        SCOPED_TRACE(forward);
        ResetStageCounters();
        Task* hero = DashAlong(2);
        ASSERT_NE(hero, nullptr);
        ObjectWork* o = hero->objectWork;
        VantuWork* vantu = Vantu(hero);
        EXPECT_EQ(vantu->lightDashRings, 2);
        EXPECT_EQ(LiveCounters.rings[0], 2);
        ASSERT_EQ(o->action, 59);
        ASSERT_EQ(vantu->lightDashTimer, 1);
        AnalogInput[0] = {forward ? 0 : 0x8000, forward ? 1.0f : 0.0f};
        MachineOnly(hero);
        EXPECT_EQ(o->action, 10);
        if (forward) {
            EXPECT_NEAR(vxVectorLength(&PlayerWorks[0]->localSpeed), 5.09f, 1e-4f);
        } else {
            EXPECT_NEAR(vxVectorLength(&PlayerWorks[0]->localSpeed), 2.0f, 1e-5f);
        }
        AnalogInput[0] = {0, 0.0f};
        Unload(hero);
    }
}

// With the ball model in its row, the exec leaves one afterimage (a level-3
// task "exec", not run by these steps) each step of the charge (action 3)
// and of the roll at jogging speed (action 4), and none while standing.
TEST_F(VantuAttackTest, TheChargeAndTheRollLeaveAnAfterimageEachStep) {
    VxObject ball{};
    VxObject* const kept = CharacterModelTable[19].object;
    CharacterModelTable[19].object = &ball;
    Task* task = Standing(LoadVantu);
    ASSERT_NE(task, nullptr);
    const int before = VantuAttackCountTasksNamed("exec");
    int step = 1;
    for (; step <= 24; ++step) Step(task, step == 1 ? input_bits::kX : 0, input_bits::kX);
    EXPECT_EQ(task->objectWork->action, 0);
    EXPECT_EQ(VantuAttackCountTasksNamed("exec"), before);
    for (; step <= 30; ++step) Step(task, 0, input_bits::kX);
    ASSERT_EQ(task->objectWork->action, 3);
    EXPECT_EQ(VantuAttackCountTasksNamed("exec"), before + 6);  // steps 25 to 30
    Step(task, 0, 0);                                           // released: the roll
    ASSERT_EQ(task->objectWork->action, 4);
    ASSERT_GE(PlayerWorks[0]->localSpeed.x, PlayerWorks[0]->physics.jogSpeed);
    for (int k = 0; k < 3; ++k) Step(task, 0, 0);
    EXPECT_EQ(task->objectWork->action, 4);
    EXPECT_EQ(VantuAttackCountTasksNamed("exec"), before + 10);
    Unload(task);
    CharacterModelTable[19].object = kept;
}

}  // namespace
