// The common actions and the damage check: the idle motion at the 901st
// standing frame, the edge stop's 60-unit drop, the 4-unit ledge window, the
// walkers' gauge damage by the hitter's shape kind and the players' kinds, a
// hit on a barrier, a hit without one (rings lost, or a miss), and the request
// ring. Expected values are the Part's figures computed in single precision.
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <utility>

#include "src/land/c_colli.h"
#include "src/kernel/game_flow.h"
#include "src/frontend/hud.h"
#include "src/land/land.h"
#include "src/kernel/memory.h"
#include "src/player/player.h"
#include "src/player/player_actions.h"
#include "src/player/player_effects.h"
#include "src/player/player_input.h"
#include "src/player/player_powerup.h"
#include "src/player/player_service.h"
#include "src/player/playerload.h"
#include "src/figure/brakkon/brakkon.h"
#include "src/figure/ferrin/ferrin.h"
#include "src/figure/grimbolt/grimbolt.h"
#include "src/figure/vantu/vantu.h"
#include "src/figure/walker/walker_work.h"
#include "src/sound/sound.h"
#include "src/player/score.h"
#include "src/kernel/sequence.h"
#include "src/kernel/stage_session.h"
#include "src/kernel/task.h"

namespace {

class PlayerActionsTest : public ::testing::Test {
protected:
    void SetUp() override {
        InstallAllocatorTable();
        FreeAllTasks();
        SweepDeferredFree(1);
        base_ = GameBlocksHeld();
        InitPlayerCommon();
        ResetGravity();
        CollisionResetHitIterator();
        CurrentStage = 10;
        TwoPlayerMode = 0;
        StageEnded = 0;
        TimeStopOwner = 0;
        SessionLogicSteps = 0;
        VersusRuleByte = 0;
        PlayerDamageHook = nullptr;
        PlayerControlEnabled[0] = 1;
        PlayerControlEnabled[1] = 1;
        ResetStageCounters();
    }
    void TearDown() override {
        FreeAllTasks();
        for (int p = 0; p < kPlayerSlotCount; ++p) ReleasePlayerWork(p);
        FreePlayerCommon();
        CurrentStage = 0;
        TwoPlayerMode = 0;
        StageEnded = 0;
        TimeStopOwner = 0;
        PauseLocked = 0;
        StageClockStopped = 0;
        PlayInterruptCode = 0;
        PlayerControlEnabled[0] = 0;
        PlayerControlEnabled[1] = 0;
        SweepDeferredFree(1);
        EXPECT_EQ(GameBlocksHeld(), base_);
    }

    // A task holding one class-4 shape of the given kind, at `at`.
    Task* MakeHitter(uint8_t kind, VxVector at = {0.0f, 0.0f, 0.0f}) {
        Task* task = CreateTaskWithWorks(kTaskWorkObject, 2, EmptyFunction, "Hitter");
        if (task == nullptr) return nullptr;
        CollisionShape shape{};
        shape.kind = kind;
        shape.form = kShapeSphere;
        shape.a = 2.0f;
        CollisionInit(task, &shape, 1, 4);
        task->objectWork->pos = at;
        return task;
    }
    // Records a hit of the player by `partner`'s first shape.
    static void GiveHit(int player, Task* partner) {
        CollisionRecord* record = PlayerObjectWorks[player]->collision;
        ASSERT_NE(record, nullptr);
        int i = 0;
        while (i < kCollisionHits && record->hits[i].partnerShape != 0xFF) ++i;
        ASSERT_LT(i, kCollisionHits);
        record->hits[i] = {0, 0, 0, partner};
        record->hitCount = int16_t(i + 1);
        record->flags = uint16_t(record->flags | kCollisionTouched);
    }

    size_t base_ = 0;
};

// ---------------------------------------------------------------------------
// Standing

TEST_F(PlayerActionsTest, IdleMotionStartsWhenTheHoldTimerReaches901) {
    struct Case {
        Task* (*load)(int32_t);
        int base;
    };
    const Case cases[] = {
        {LoadVantu, 88}, {LoadKazrel, 176}, {LoadBrakkon, 87}, {LoadVelisse, 141}, {LoadWalkerFerrin, 139}};
    for (const Case& c : cases) {
        ASSERT_NE(c.load(0), nullptr);
        PlayerWork* work = PlayerWorks[0];
        ObjectWork* object = PlayerObjectWorks[0];
        work->surfaceUp = {0.0f, 1.0f, 0.0f};
        work->motion.requested = 0;
        work->holdTimer = 899;
        SetPlayerStandMotion(object, PlayerVelocityWorks[0], work);
        EXPECT_EQ(work->motion.requested, 0);
        EXPECT_EQ(work->holdTimer, 900);
        SetPlayerStandMotion(object, PlayerVelocityWorks[0], work);
        EXPECT_EQ(work->motion.requested, 0) << "900 standing frames are not yet enough";
        EXPECT_EQ(work->holdTimer, 901);
        work->motion.next = 5;
        SetPlayerStandMotion(object, PlayerVelocityWorks[0], work);
        EXPECT_GE(work->motion.requested, c.base);
        EXPECT_LE(work->motion.requested, c.base + 1);
        EXPECT_EQ(work->motion.next, 0);
        // Within the idle motions the timer counts on odd steps only.
        EXPECT_EQ(work->holdTimer, 0);
        SessionLogicSteps = 1;
        SetPlayerStandMotion(object, PlayerVelocityWorks[0], work);
        EXPECT_EQ(work->holdTimer, 1);
        SessionLogicSteps = 0;
        FreeAllTasks();
        SweepDeferredFree(1);
    }
}

TEST_F(PlayerActionsTest, StandMotionKeepsPlayedMotionsAndEndsLongBreathing) {
    ASSERT_NE(LoadVantu(0), nullptr);
    PlayerWork* work = PlayerWorks[0];
    ObjectWork* object = PlayerObjectWorks[0];
    work->surfaceUp = {0.0f, 1.0f, 0.0f};
    work->motion.requested = 1;
    work->holdTimer = 181;
    SetPlayerStandMotion(object, PlayerVelocityWorks[0], work);
    EXPECT_EQ(work->motion.requested, 0);
    EXPECT_EQ(work->holdTimer, 1);
    work->motion.requested = 12;  // not a standing motion: back to 0
    SetPlayerStandMotion(object, PlayerVelocityWorks[0], work);
    EXPECT_EQ(work->motion.requested, 0);
    work->motion.requested = 26;  // the landing plays out untouched
    work->holdTimer = 5;
    SetPlayerStandMotion(object, PlayerVelocityWorks[0], work);
    EXPECT_EQ(work->motion.requested, 26);
    EXPECT_EQ(work->holdTimer, 5);
    // Posing: the stand action is not entered.
    object->action = kPlayerActionScriptedPose;
    TimeStopOwner = 1;
    SetPlayerStandAction(object, work, PlayerVelocityWorks[0]);
    EXPECT_EQ(object->action, kPlayerActionScriptedPose);
    TimeStopOwner = 0;
    SetPlayerStandAction(object, work, PlayerVelocityWorks[0]);
    EXPECT_EQ(object->action, 0);
}

TEST_F(PlayerActionsTest, StandMotionOnAModerateSlopeFacesUpOrDownhill) {
    ASSERT_NE(LoadVantu(0), nullptr);
    PlayerWork* work = PlayerWorks[0];
    ObjectWork* object = PlayerObjectWorks[0];
    auto* v = PlayerVelocityOf(PlayerVelocityWorks[0]);
    // A 35-degree slope falling toward +x; facing +x (heading 0) is downhill.
    const float a = 35.0f * 3.14159265f / 180.0f;
    work->surfaceUp = {std::sin(a), std::cos(a), 0.0f};
    object->ang = {0, 0, 0};
    v->target.y = 0;
    work->motion.requested = 0;
    SetPlayerStandMotion(object, PlayerVelocityWorks[0], work);
    EXPECT_EQ(work->motion.requested, 5);
    object->ang.y = 0x8000;  // facing -x: uphill
    v->target.y = 0x8000;
    SetPlayerStandMotion(object, PlayerVelocityWorks[0], work);
    EXPECT_EQ(work->motion.requested, 4);
    v->target.y = 0x8000 + 513;  // still turning
    SetPlayerStandMotion(object, PlayerVelocityWorks[0], work);
    EXPECT_EQ(work->motion.requested, 6);
    EXPECT_FLOAT_EQ(work->motionSpeed, 0.1f);
}

TEST_F(PlayerActionsTest, RunMotionFollowsTheSpeedBands) {
    ASSERT_NE(LoadVantu(0), nullptr);
    PlayerWork* work = PlayerWorks[0];
    ObjectWork* object = PlayerObjectWorks[0];
    PlayerPhysicsParams& w = work->physics;
    w.walkSpeed = 1.0f;
    w.jogSpeed = 2.0f;
    w.runSpeed = 3.0f;
    w.topSpeedBand = 4.0f;
    const struct {
        float forward, overflow;
        int motion;
    } cases[] = {{0.5f, 0.0f, 6},  {1.5f, 0.0f, 7},  {2.5f, 0.0f, 8}, {3.5f, 0.0f, 9},
                 {4.5f, 0.0f, 10}, {3.5f, 0.2f, 10}, {1.0f, 0.0f, 6}};
    for (const auto& c : cases) {
        work->motion.requested = 0;
        work->localSpeed.x = c.forward;
        work->speedOverflow = c.overflow;
        SetPlayerRunMotion(work, object);
        EXPECT_EQ(work->motion.requested, c.motion) << c.forward << " + " << c.overflow;
        EXPECT_FLOAT_EQ(work->motionSpeed, c.overflow * 20.0f + c.forward);
    }
    object->flags = uint16_t(object->flags | kPlayerFlagCarrying);  // carrying
    work->speedOverflow = 0.0f;
    work->localSpeed.x = 2.5f;
    SetPlayerRunMotion(work, object);
    EXPECT_EQ(work->motion.requested, 32);
    work->localSpeed.x = 1.5f;
    SetPlayerRunMotion(work, object);
    EXPECT_EQ(work->motion.requested, 38);
}

// ---------------------------------------------------------------------------
// Falling

TEST_F(PlayerActionsTest, EdgeStopNeedsSixtyUnitsOfDrop) {
    ASSERT_NE(LoadVantu(0), nullptr);
    PlayerWork* work = PlayerWorks[0];
    ObjectWork* object = PlayerObjectWorks[0];
    const struct {
        float floor;
        int action, motion;
    } cases[] = {{40.0f, 11, 61}, {40.1f, 10, 15}, {-500.0f, 11, 61}};
    for (const auto& c : cases) {
        // History: two frames ago at x 1, then x 2, now x 3.
        for (float x : {1.0f, 2.0f, 3.0f}) {
            object->pos = {x, 100.0f, 0.0f};
            RecordPlayerHistory(0);
        }
        object->flags = 0;
        object->action = 1;
        work->surfaceUp = {0.0f, 1.0f, 0.0f};
        work->wallNormal = {0.0f, 0.0f, 0.0f};
        work->noControlTimer = 0;
        work->localSpeed = {work->physics.walkSpeed, 0.0f, 0.0f};
        work->probes[0].floorHeight = c.floor;
        work->probes[0].floorAttributes = 0;
        work->holdTimer = 7;
        EXPECT_EQ(CheckPlayerFall(object, PlayerVelocityWorks[0], work), 1);
        EXPECT_EQ(object->action, c.action) << "floor at " << c.floor;
        EXPECT_EQ(work->motion.requested, c.motion);
        if (c.action == 11) {
            EXPECT_FLOAT_EQ(object->pos.x, 1.0f);
            EXPECT_FLOAT_EQ(work->localSpeed.x, 0.0f);
            EXPECT_EQ(work->holdTimer, 0);
        } else {
            EXPECT_FLOAT_EQ(object->pos.x, 3.0f);
        }
    }
}

TEST_F(PlayerActionsTest, EdgeStopRefusals) {
    ASSERT_NE(LoadVantu(0), nullptr);
    PlayerWork* work = PlayerWorks[0];
    ObjectWork* object = PlayerObjectWorks[0];
    auto prepare = [&] {
        object->pos = {0.0f, 100.0f, 0.0f};
        object->flags = 0;
        object->action = 1;
        work->surfaceUp = {0.0f, 1.0f, 0.0f};
        work->wallNormal = {0.0f, 0.0f, 0.0f};
        work->noControlTimer = 0;
        work->localSpeed = {work->physics.walkSpeed, 0.0f, 0.0f};
        work->probes[0].floorHeight = 0.0f;
        work->probes[0].floorAttributes = 0;
    };
    prepare();
    object->flags = kPlayerFlagOnGround;  // on the ground: nothing
    EXPECT_EQ(CheckPlayerFall(object, PlayerVelocityWorks[0], work), 0);
    EXPECT_EQ(object->action, 1);
    prepare();
    work->probes[0].floorAttributes = 0x0002;  // water below: a plain fall
    CheckPlayerFall(object, PlayerVelocityWorks[0], work);
    EXPECT_EQ(object->action, 10);
    prepare();
    work->localSpeed.x = work->physics.walkSpeed * 0.5f;  // too slow
    CheckPlayerFall(object, PlayerVelocityWorks[0], work);
    EXPECT_EQ(object->action, 10);
    prepare();
    object->action = 3;  // not running
    object->flags = kPlayerFlagRotatedBody;
    CheckPlayerFall(object, PlayerVelocityWorks[0], work);
    EXPECT_EQ(object->action, 6);
}

// ---------------------------------------------------------------------------
// Ledges

TEST_F(PlayerActionsTest, LedgeWindowIsFourUnitsHigh) {
    ASSERT_NE(LoadVantu(0), nullptr);
    PlayerWork* work = PlayerWorks[0];
    ObjectWork* object = PlayerObjectWorks[0];
    work->physics.bodyHeight = 10.0f;
    object->pos = {0.0f, 10.0f, 0.0f};
    work->probes[0].floorHeight = 0.0f;
    work->probes[1].floorAngleX = 0;
    work->probes[1].floorAngleZ = 0;
    work->probes[1].floorAttributes = 0;
    // The reach point: 10 + 10 - 3 = 17.
    const struct {
        float top;
        int grabbed;
    } cases[] = {{17.0f, 1}, {19.0f, 1}, {21.0f, 1}, {21.01f, 0}, {16.99f, 0}};
    for (const auto& c : cases) {
        work->probes[1].floorHeight = c.top;
        EXPECT_EQ(CheckPlayerLedge(work, object), c.grabbed) << "wall top " << c.top;
    }
    work->probes[1].floorHeight = 19.0f;
    work->probes[1].floorAngleX = 0x800;  // about 11 degrees: not level enough
    EXPECT_EQ(CheckPlayerLedge(work, object), 0);
    work->probes[1].floorAngleX = 0x700;  // about 9.8 degrees
    EXPECT_EQ(CheckPlayerLedge(work, object), 1);
    work->probes[0].floorHeight = 5.01f;  // less than 5 above the floor
    EXPECT_EQ(CheckPlayerLedge(work, object), 0);
    work->probes[0].floorHeight = 5.0f;
    EXPECT_EQ(CheckPlayerLedge(work, object), 1);
    work->probes[1].floorAttributes = 0x0080;
    EXPECT_EQ(CheckPlayerLedge(work, object), 0);
    work->probes[1].floorAttributes = 0;
    object->flags = kPlayerFlagRotatedBody;
    EXPECT_EQ(CheckPlayerLedge(work, object), 0);
    object->flags = 0;
    Gravity.direction = {0.0f, 1.0f, 0.0f};
    EXPECT_EQ(CheckPlayerLedge(work, object), 0);
    ResetGravity();
    work->characterId = 3;  // the scientist on foot never hangs from ledges
    EXPECT_EQ(CheckPlayerLedge(work, object), 0);
    work->characterId = 2;  // the fox reaches 2 lower: 15 to 19
    work->probes[1].floorHeight = 15.0f;
    EXPECT_EQ(CheckPlayerLedge(work, object), 1);
    work->probes[1].floorHeight = 19.01f;
    EXPECT_EQ(CheckPlayerLedge(work, object), 0);
}

TEST_F(PlayerActionsTest, LedgeHangAndClimbPlaceTheBody) {
    ASSERT_NE(LoadVantu(0), nullptr);
    PlayerWork* work = PlayerWorks[0];
    ObjectWork* object = PlayerObjectWorks[0];
    auto* v = PlayerVelocityOf(PlayerVelocityWorks[0]);
    work->physics.bodyHeight = 10.0f;
    work->physics.bodyRadius = 4.0f;
    object->pos = {0.0f, 10.0f, 0.0f};
    work->probes[1].floorHeight = 19.0f;
    work->wallNormal = {-1.0f, 0.0f, 0.0f};  // the wall faces -x; the player faces +x
    work->localSpeed = {1.0f, -1.0f, 0.0f};
    v->velocity = {1.0f, -1.0f, 0.0f};
    StartPlayerLedgeHang(work, PlayerVelocityWorks[0], object);
    EXPECT_EQ(object->action, 39);
    EXPECT_EQ(work->motion.requested, 62);
    EXPECT_EQ(int16_t(object->ang.y), 0);
    EXPECT_FLOAT_EQ(object->pos.x, 4.0f * 0.65f);
    EXPECT_FLOAT_EQ(object->pos.y, 9.0f);
    EXPECT_FLOAT_EQ(v->velocity.y, 0.0f);
    EXPECT_FLOAT_EQ(work->localSpeed.x, 0.0f);
    MovePlayerOntoLedge(object, work);
    EXPECT_NEAR(object->pos.x, 4.0f * 0.65f + 3.12f, 1e-4f);
    EXPECT_NEAR(object->pos.y, 19.0f, 1e-4f);
    // Jump pressed: climb (64); nothing more while climbing.
    ControlRecords[0].pressed = 0x4;
    EXPECT_EQ(CheckPlayerLedgeHangInput(work, object), 1);
    EXPECT_EQ(object->action, 40);
    EXPECT_EQ(work->motion.requested, 64);
    EXPECT_EQ(CheckPlayerLedgeHangInput(work, object), 0);
    ControlRecords[0].pressed = 0;
}

// ---------------------------------------------------------------------------
// Damage

TEST_F(PlayerActionsTest, WalkerDamageByShapeKindAndPlayerKinds) {
    const struct {
        int ownKind, otherKind;
        uint8_t shape;
        float amount;
    } cases[] = {
        {6, 7, 8, 4.9f},  {6, 14, 8, 5.88f}, {6, 13, 8, 4.9f * 0.8f}, {14, 7, 8, 4.9f * 0.7f},         {6, 7, 10, 3.0f},
        {6, 14, 9, 3.6f}, {6, 7, 7, 1.0f},   {6, 7, 33, 3.0f},        {14, 13, 8, 4.9f * 0.7f * 0.8f},
    };
    for (const auto& c : cases) {
        ASSERT_NE(LoadWalkerFerrin(0), nullptr);
        ASSERT_NE(LoadWalkerGrimbolt(1), nullptr);
        PlayerWorks[0]->kind = int8_t(c.ownKind);
        PlayerWorks[1]->kind = int8_t(c.otherKind);
        PlayerWorks[0]->health = 10.0f;
        Task* hitter = MakeHitter(c.shape);
        ASSERT_NE(hitter, nullptr);
        GiveHit(0, hitter);
        ApplyWalkerDamage(PlayerObjectWorks[0], PlayerWorks[0]);
        EXPECT_FLOAT_EQ(PlayerWorks[0]->health, 10.0f - c.amount)
            << "own kind " << c.ownKind << ", other " << c.otherKind << ", shape " << int(c.shape);
        FreeAllTasks();
        SweepDeferredFree(1);
    }
}

TEST_F(PlayerActionsTest, WalkerDamageRulesAndTheEmptyGauge) {
    ASSERT_NE(LoadWalkerFerrin(0), nullptr);
    ASSERT_NE(LoadWalkerGrimbolt(1), nullptr);
    PlayerWork* work = PlayerWorks[0];
    Task* hitter = MakeHitter(8);
    GiveHit(0, hitter);
    work->health = 10.0f;
    TwoPlayerMode = 1;
    VersusRuleByte = 1;  // no gauge damage in this versus rule
    ApplyWalkerDamage(PlayerObjectWorks[0], work);
    EXPECT_FLOAT_EQ(work->health, 10.0f);
    VersusRuleByte = 0;
    TwoPlayerMode = 0;
    work->surfaceAttributes = 0x0400;  // a damaging surface: 3.0 whatever hit
    ApplyWalkerDamage(PlayerObjectWorks[0], work);
    EXPECT_FLOAT_EQ(work->health, 7.0f);
    work->surfaceAttributes = 0;
    work->health = 4.0f;
    ApplyWalkerDamage(PlayerObjectWorks[0], work);
    EXPECT_FLOAT_EQ(work->health, 0.0f);
    EXPECT_EQ(PlayerObjectWorks[0]->nextAction, 37) << "an empty gauge is a miss";
    EXPECT_NE(work->status & kPlayerStatusMissed, 0);
}

TEST_F(PlayerActionsTest, HitOnABarrierRemovesOnlyTheBarrier) {
    ASSERT_NE(LoadVantu(0), nullptr);
    PlayerWork* work = PlayerWorks[0];
    ObjectWork* object = PlayerObjectWorks[0];
    AddRings(0, 30);
    for (uint16_t barrier : {kPlayerStatusNBarrier, kPlayerStatusTBarrier}) {
        work->status = barrier;
        object->action = 1;
        object->flags = kPlayerFlagDamaged;
        PlayerImmunityTimer(object) = 0;
        EXPECT_EQ(CheckPlayerDamage(object, work), 1);
        EXPECT_EQ(work->status & kPlayerStatusBarriers, 0);
        EXPECT_EQ(LiveCounters.rings[0], 30);
        EXPECT_NE(object->action, kActionMiss);
        EXPECT_EQ(work->status & kPlayerStatusMissed, 0);
        EXPECT_EQ(PlayerImmunityTimer(object), 120);
        EXPECT_FLOAT_EQ(work->localSpeed.y, work->physics.jumpSpeed);
        EXPECT_FLOAT_EQ(work->localSpeed.x, -work->physics.jogSpeed);
    }
}

TEST_F(PlayerActionsTest, HitWithoutABarrierTakesTheRingsOrMisses) {
    ASSERT_NE(LoadVantu(0), nullptr);
    PlayerWork* work = PlayerWorks[0];
    ObjectWork* object = PlayerObjectWorks[0];
    AddRings(0, 30);
    SpecialReady[0][1] = 1;
    object->action = 1;
    object->flags = kPlayerFlagDamaged;
    EXPECT_EQ(CheckPlayerDamage(object, work), 1);
    EXPECT_EQ(LiveCounters.rings[0], 0);
    EXPECT_EQ(SpecialReady[0][1], 0);
    EXPECT_EQ(object->action, kActionHurt);
    EXPECT_EQ(work->motion.requested, 21);
    EXPECT_EQ(object->flags & kPlayerFlagDamaged, 0);
    EXPECT_EQ(PlayerImmunityTimer(object), 120);
    // No flag and no damaging surface: nothing.
    object->action = 1;
    EXPECT_EQ(CheckPlayerDamage(object, work), 0);
    EXPECT_EQ(object->action, 1);
    // Hurt again with no rings: the miss.
    object->flags = kPlayerFlagDamaged;
    EXPECT_EQ(CheckPlayerDamage(object, work), 1);
    EXPECT_EQ(object->action, kActionMiss);
    EXPECT_EQ(work->motion.requested, 59);
    EXPECT_NE(work->status & kPlayerStatusMissed, 0);
}

TEST_F(PlayerActionsTest, DamagingSurfaceSparesAFullDefence) {
    ASSERT_NE(LoadVantu(0), nullptr);
    PlayerWork* work = PlayerWorks[0];
    ObjectWork* object = PlayerObjectWorks[0];
    AddRings(0, 5);
    object->action = 1;
    work->surfaceAttributes = 0x0400;
    object->collision->shapes[0].strength = 0x0C;
    EXPECT_EQ(CheckPlayerDamage(object, work), 0);
    EXPECT_EQ(LiveCounters.rings[0], 5);
    object->collision->shapes[0].strength = 0x04;
    EXPECT_EQ(CheckPlayerDamage(object, work), 1);
    EXPECT_EQ(LiveCounters.rings[0], 0);
    // Nothing once the stage is over.
    StageEnded = 1;
    object->action = 1;
    EXPECT_EQ(CheckPlayerDamage(object, work), 0);
    EXPECT_EQ(object->action, 1);
}

TEST_F(PlayerActionsTest, ThrownByAnObjectKnocksTheBodyAway) {
    ASSERT_NE(LoadVantu(0), nullptr);
    PlayerWork* work = PlayerWorks[0];
    ObjectWork* object = PlayerObjectWorks[0];
    AddRings(0, 3);
    object->pos = {10.0f, 0.0f, 0.0f};
    Task* hitter = MakeHitter(7, {0.0f, 0.0f, 0.0f});
    GiveHit(0, hitter);
    object->action = 1;
    object->flags = kPlayerFlagDamaged;
    EXPECT_EQ(CheckPlayerDamage(object, work), 1);
    EXPECT_EQ(object->action, 67);
    EXPECT_EQ(work->motion.requested, 24);
    EXPECT_EQ(work->noControlTimer, 60);
    const auto* v = PlayerVelocityOf(PlayerVelocityWorks[0]);
    EXPECT_FLOAT_EQ(v->velocity.x, 8.0f);
    EXPECT_NEAR(work->localSpeed.x, -8.0f, 1e-4f) << "faces the hitter, sent backwards";
}

// ---------------------------------------------------------------------------
// Requests and ground contact

TEST_F(PlayerActionsTest, RequestRingWrapsAndGroundContactEmptiesIt) {
    ASSERT_NE(LoadVantu(0), nullptr);
    PlayerWork* work = PlayerWorks[0];
    for (int i = 0; i < 9; ++i) PushActionRequest(work, 20 + i);
    EXPECT_EQ(work->requestCount, 9);
    EXPECT_EQ(work->requests[0], 28);  // the ninth overwrote the first
    EXPECT_EQ(work->requests[7], 27);
    UpdatePlayerGroundContact(PlayerTasks[0], PlayerObjectWorks[0], PlayerVelocityWorks[0], work);
    EXPECT_EQ(work->requestCount, 0);
}

TEST_F(PlayerActionsTest, GroundContactSnapsToANearFloorAndHonoursTheRestart) {
    ASSERT_NE(LoadVantu(0), nullptr);
    PlayerWork* work = PlayerWorks[0];
    ObjectWork* object = PlayerObjectWorks[0];
    object->flags = 0;
    object->action = 10;
    object->pos = {0.0f, 5.0f, 0.0f};
    work->physics.gravity = 0.5f;
    work->probes[0].floorHeight = 4.6f;  // within one gravity step
    work->probes[0].floorAttributes = 0x10;
    UpdatePlayerGroundContact(PlayerTasks[0], object, PlayerVelocityWorks[0], work);
    EXPECT_FLOAT_EQ(object->pos.y, 4.6f);
    EXPECT_NE(object->flags & kPlayerFlagOnGround, 0);
    EXPECT_EQ(work->surfaceAttributes, 0x10u);
    // Farther than a gravity step: no snap.
    object->flags = 0;
    object->pos.y = 5.2f;
    UpdatePlayerGroundContact(PlayerTasks[0], object, PlayerVelocityWorks[0], work);
    EXPECT_FLOAT_EQ(object->pos.y, 5.2f);
    EXPECT_EQ(object->flags & kPlayerFlagOnGround, 0);
    // The restart request: standing again, barriers gone.
    object->action = 15;
    object->nextAction = kPlayerActionRestartRequest;
    object->flags = 0x2104;
    work->status = 0x0003;
    work->holdTimer = 40;
    UpdatePlayerGroundContact(PlayerTasks[0], object, PlayerVelocityWorks[0], work);
    EXPECT_EQ(object->action, 0);
    EXPECT_EQ(work->holdTimer, 1);  // reset, then the standing frame counted
    EXPECT_EQ(work->status, 0);
    EXPECT_EQ(object->flags & 0x2104, 0);
}

TEST_F(PlayerActionsTest, ContactActionsAndUpgradeOffers) {
    ASSERT_NE(LoadVantu(0), nullptr);
    PlayerWork* work = PlayerWorks[0];
    work->offeredAction = 45;
    EXPECT_EQ(PushPlayerUpgradeAction(work), 1);
    EXPECT_EQ(work->requests[0], 48);
    work->upgrades = kPlayerUpgradeHeroFinal;
    EXPECT_EQ(PushPlayerUpgradeAction(work), 1);
    EXPECT_EQ(work->requests[1], 45);
    work->offeredAction = 48;
    EXPECT_EQ(PushPlayerUpgradeAction(work), 0);
    EXPECT_EQ(work->requestCount, 2);
    // Nothing touched: nothing queued.
    PlayerObjectWorks[0]->flags = kPlayerFlagOnGround;
    PlayerObjectWorks[0]->action = 0;
    EXPECT_EQ(QueuePlayerContactActions(work, PlayerObjectWorks[0]), 0);
}

TEST_F(PlayerActionsTest, ApproachWalksUpToTheObjectAhead) {
    ASSERT_NE(LoadVantu(0), nullptr);
    PlayerWork* work = PlayerWorks[0];
    ObjectWork* object = PlayerObjectWorks[0];
    auto* v = PlayerVelocityOf(PlayerVelocityWorks[0]);
    ControlRecords[0].held = 0x400;
    object->pos = {0.0f, 0.0f, 0.0f};
    object->ang.y = 0x2000 - 5000;  // 45 degrees off by 5000
    v->target.y = object->ang.y;
    Task* post = MakeHitter(146, {6.0f, 0.5f, 6.0f});
    GiveHit(0, post);
    work->holdTimer = 0;
    EXPECT_EQ(ApproachObjectAhead(work, object, PlayerVelocityWorks[0]), 1);
    EXPECT_EQ(object->ang.y, 0x2000 - 5000 + 3072);
    EXPECT_EQ(v->target.y, 0x2000 - 5000 + 2048);
    const float d0 = std::sqrt(72.0f);
    EXPECT_NEAR(std::hypot(6.0f - object->pos.x, 6.0f - object->pos.z), d0 - 1.0f, 1e-4f);
    for (int i = 0; i < 6; ++i) ApproachObjectAhead(work, object, PlayerVelocityWorks[0]);
    EXPECT_NEAR(std::hypot(6.0f - object->pos.x, 6.0f - object->pos.z), 4.5f, 1e-4f);
    EXPECT_EQ(int16_t(object->ang.y), 0x2000);
    // Sixty frames on: done while the button is held, refused once released.
    work->holdTimer = 60;
    const VxVector before = object->pos;
    EXPECT_EQ(ApproachObjectAhead(work, object, PlayerVelocityWorks[0]), 1);
    EXPECT_FLOAT_EQ(object->pos.x, before.x);
    ControlRecords[0].held = 0;
    EXPECT_EQ(ApproachObjectAhead(work, object, PlayerVelocityWorks[0]), 0);
    // Too high or too low: refused.
    ControlRecords[0].held = 0x400;
    work->holdTimer = 0;
    post->objectWork->pos.y = 1.5f;
    EXPECT_EQ(ApproachObjectAhead(work, object, PlayerVelocityWorks[0]), 0);
    ControlRecords[0].held = 0;
}

TEST_F(PlayerActionsTest, StopAndLandingEnterStandingOrRunning) {
    ASSERT_NE(LoadVantu(0), nullptr);
    PlayerWork* work = PlayerWorks[0];
    ObjectWork* object = PlayerObjectWorks[0];
    AnalogInput[0] = {0, 0.0f};
    object->action = 1;
    work->localSpeed.x = 0.5f;
    EXPECT_EQ(CheckPlayerStop(object, work, PlayerVelocityWorks[0]), 0) << "still moving";
    work->localSpeed.x = 0.0f;
    work->holdTimer = 30;
    EXPECT_EQ(CheckPlayerStop(object, work, PlayerVelocityWorks[0]), 1);
    EXPECT_EQ(object->action, 0);
    EXPECT_EQ(work->holdTimer, 1);
    object->flags = kPlayerFlagsBallPose;
    work->localSpeed.x = 0.0f;
    SetPlayerActionOnLanding(object, work);
    EXPECT_EQ(object->action, 0);
    EXPECT_EQ(work->motion.requested, 26);
    EXPECT_EQ(object->flags & kPlayerFlagsBallPose, 0);
    work->localSpeed.x = 0.1f;
    SetPlayerActionOnLanding(object, work);
    EXPECT_EQ(object->action, 1);
}

TEST_F(PlayerActionsTest, CharacterFrameRunsGroundContactAndTheImmunityTimer) {
    ASSERT_NE(LoadTestCharacter(0, 0, "VantuExec"), nullptr);
    PlayerWork* work = PlayerWorks[0];
    ObjectWork* object = PlayerObjectWorks[0];
    AddRings(0, 10);
    PushActionRequest(work, 19);
    object->flags = uint16_t(object->flags | kPlayerFlagDamaged);
    PlayerImmunityTimer(object) = 2;
    ExecTaskLevel(1);
    EXPECT_EQ(work->requestCount, 0);
    EXPECT_EQ(PlayerImmunityTimer(object), 1);
    EXPECT_EQ(LiveCounters.rings[0], 10) << "no damage while immune";
    ExecTaskLevel(1);
    EXPECT_EQ(PlayerImmunityTimer(object), 0);
    object->flags = uint16_t(object->flags | kPlayerFlagDamaged);
    ExecTaskLevel(1);
    EXPECT_EQ(LiveCounters.rings[0], 0);
    EXPECT_EQ(PlayerImmunityTimer(object), 120);
}

}  // namespace

namespace {

// Frames of task level 3 until the delayed sound of a setter is played (0 when
// none plays within 100 frames).
int FramesUntilTheDelayedSound() {
    const int before = SoundCallCount("PlaySoundEffect");
    for (int frame = 1; frame <= 100; ++frame) {
        ExecTaskLevel(3);
        if (SoundCallCount("PlaySoundEffect") != before) return frame;
    }
    return 0;
}

}  // namespace

TEST_F(PlayerActionsTest, ActionFortyTwoPlaysItsSoundAfterTheCharactersDelay) {
    struct Case {
        Task* (*load)(int32_t);
        int8_t characterId;  // replaces the loaded one when not -1
        int frames;
    };
    const Case cases[] = {{LoadVantu, -1, 20},        {LoadKazrel, -1, 20},         {LoadFerrin, -1, 20},
                          {LoadGrimbolt, -1, 42},     {LoadBrakkon, -1, 20},        {LoadVelisse, -1, 20},
                          {LoadWalkerFerrin, -1, 20}, {LoadWalkerGrimbolt, -1, 20}, {LoadVantu, 9, 0}};
    for (const Case& c : cases) {
        ASSERT_NE(c.load(0), nullptr);
        PlayerWork* work = PlayerWorks[0];
        ObjectWork* object = PlayerObjectWorks[0];
        if (c.characterId != -1) work->characterId = c.characterId;
        object->flags = 0xFFFF;
        SetPlayerAction42(work, object);
        EXPECT_EQ(object->action, 42);
        EXPECT_EQ(work->motion.requested, 72);
        EXPECT_EQ(object->flags, 0xFFFF & ~0x2500);
        EXPECT_EQ(FramesUntilTheDelayedSound(), c.frames) << "character " << int(work->characterId);
        FreeAllTasks();
        SweepDeferredFree(1);
    }
}

TEST_F(PlayerActionsTest, FluteAndPomuSettersStartTheirEffects) {
    ASSERT_NE(LoadVantu(0), nullptr);
    PlayerWork* work = PlayerWorks[0];
    ObjectWork* object = PlayerObjectWorks[0];
    auto countTasks = [](int level, const char* name) {
        int n = 0;
        Task* const head = TaskLevelHeads[level];
        Task* t = head;
        if (t == nullptr) return 0;
        do {
            if (t->name != nullptr && std::string(t->name) == name) ++n;
            t = t->next;
        } while (t != head && t != nullptr);
        return n;
    };

    work->motion.next = 7;
    StartPlayerFluteAction45(work, object);
    EXPECT_EQ(object->action, 45);
    EXPECT_EQ(work->motion.requested, 82);
    EXPECT_EQ(work->motion.next, 0);
    EXPECT_EQ(countTasks(4, "psExecuteFlute"), 1);
    StartPlayerFluteAction46(work, object);
    EXPECT_EQ(object->action, 46);
    EXPECT_EQ(work->motion.next, 83);
    EXPECT_EQ(countTasks(4, "psExecuteFlute"), 1) << "one flute per player";

    work->holdTimer = 50;
    StartPlayerPomunadeAction(work, object);
    EXPECT_EQ(object->action, 43);
    EXPECT_EQ(work->motion.requested, 78);
    EXPECT_EQ(work->holdTimer, 0);
    EXPECT_EQ(countTasks(2, "PomunadeExec"), 1);
}

TEST_F(PlayerActionsTest, DroppingTossesAThrowableAndPutsABlockInFront) {
    ASSERT_NE(LoadVantu(0), nullptr);
    PlayerWork* work = PlayerWorks[0];
    ObjectWork* object = PlayerObjectWorks[0];
    object->pos = {0.0f, 0.0f, 0.0f};

    // A throwable (kind 10) is tossed forward and up in the body frame: at yaw 0
    // along +x, turned half round along -x.
    for (const auto& [yaw, expectX] : {std::pair{0, 1.0f}, std::pair{0x8000, -1.0f}}) {
        Task* thrown = CreateTaskWithWorks(kTaskWorkObject | kTaskWorkVelocity, 2, EmptyFunction, "Thrown");
        ASSERT_NE(thrown, nullptr);
        thrown->objectWork->kind = 10;
        thrown->objectWork->flags = 0x8000;
        object->ang = {0, yaw, 0};
        object->flags = uint16_t(object->flags | kPlayerFlagCarrying);
        work->carriedObject = thrown;
        DropPlayerCarriedObject(object, work);
        EXPECT_EQ(work->carriedObject, nullptr);
        EXPECT_EQ(object->flags & kPlayerFlagCarrying, 0);
        EXPECT_EQ(thrown->objectWork->flags & 0x8000, 0);
        const VxVector v = PlayerVelocityOf(thrown->velocityWork)->velocity;
        EXPECT_NEAR(v.x, expectX, 1e-4f) << "yaw " << yaw;
        EXPECT_NEAR(v.y, 1.0f, 1e-4f);
        EXPECT_NEAR(v.z, 0.0f, 1e-4f);
        FreeTask(thrown);
    }

    // A block (kind 11) whose second shape lies inside the reach is pushed out
    // to the shape's radius plus the body's.
    Task* block = CreateTaskWithWorks(kTaskWorkObject, 2, EmptyFunction, "Block");
    ASSERT_NE(block, nullptr);
    block->objectWork->kind = 11;
    CollisionShape shapes[2]{};
    for (CollisionShape& s : shapes) {
        s.kind = 11;
        s.form = kShapeSphere;
        s.a = 2.0f;
    }
    ASSERT_NE(CollisionInit(block, shapes, 2, 4), 0);
    block->objectWork->pos = {1.0f, 0.0f, 0.0f};
    object->flags = uint16_t(object->flags | kPlayerFlagCarrying);
    work->carriedObject = block;
    DropPlayerCarriedObject(object, work);
    const float reach = 2.0f + work->physics.bodyRadius;
    EXPECT_NEAR(block->objectWork->pos.x, reach, 1e-4f);
    EXPECT_FLOAT_EQ(block->objectWork->pos.z, 0.0f);
}
