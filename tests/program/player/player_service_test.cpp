// The player service calls: requests and launches with the pending restart,
// velocity and angle setters, the near-point query, offered objects, event
// characters in the first empty slot, and the enemy counts.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>

#include "src/land/c_colli.h"
#include "src/kernel/game_flow.h"
#include "src/kernel/memory.h"
#include "src/player/player.h"
#include "src/enemy/enemy.h"
#include "src/player/player_service.h"
#include "src/player/playerload.h"
#include "src/figure/brakkon/brakkon.h"
#include "src/figure/vantu/vantu.h"
#include "src/player/playersub.h"
#include "src/kernel/sequence.h"
#include "src/kernel/task.h"
#include "tests/support/low_object.h"

namespace {

class PlayerServiceTest : public ::testing::Test {
protected:
    void SetUp() override {
        InstallAllocatorTable();
        FreeAllTasks();
        SweepDeferredFree(1);
        base_ = GameBlocksHeld();
        InitPlayerCommon();
        CurrentStage = 10;
    }
    void TearDown() override {
        FreeAllTasks();
        for (int p = 0; p < kPlayerSlotCount; ++p) ReleasePlayerWork(p);
        FreePlayerCommon();
        CurrentStage = 0;
        SweepDeferredFree(1);
        EXPECT_EQ(GameBlocksHeld(), base_);
    }
    static PlayerVelocity* V(int p) { return PlayerVelocityOf(PlayerVelocityWorks[p]); }
    size_t base_ = 0;
};

TEST_F(PlayerServiceTest, LaunchesRespectAPendingRestart) {
    ASSERT_NE(LoadVantu(0), nullptr);
    ObjectWork* object = PlayerObjectWorks[0];
    RequestPlayerAction(0, kPlayerRequestRestart, 7);
    EXPECT_EQ(PlayerWorks[0]->actionArgument, 7);
    LaunchPlayer(0, 1.0f, 2.0f, 3.0f);
    EXPECT_EQ(object->nextAction, kPlayerRequestRestart);
    EXPECT_EQ(V(0)->velocity.y, 0.0f);
    const VxAngle3 angles = {0, 0x4000, 0};
    const VxVector knock = {1.0f, 0.0f, 0.0f};
    KnockPlayerBack(&knock, &angles, 0, 10);
    EXPECT_EQ(object->nextAction, kPlayerRequestRestart);

    const VxVector back = {-2.0f, 1.0f, 0.0f};
    KnockPlayerBackHard(&back, &angles, 0);
    EXPECT_EQ(object->nextAction, 16);
    EXPECT_EQ(PlayerWorks[0]->noControlTimer, 30);
    EXPECT_EQ(object->ang.y, 0);  // 0x4000 - heading 0x4000
    EXPECT_EQ(V(0)->velocity.x, -2.0f);
    EXPECT_EQ(V(0)->velocity.y, 1.0f);

    LaunchPlayer(0, 0.0f, 5.0f, 0.0f);
    EXPECT_EQ(object->nextAction, 4);
    EXPECT_EQ(V(0)->velocity.y, 5.0f);
    EXPECT_NE(object->flags & kPlayerFlagActionRequest, 0);
}

TEST_F(PlayerServiceTest, VelocityAndAngleSetters) {
    ASSERT_NE(LoadVantu(1), nullptr);
    SetPlayerAngles(1, 0, 0x4000, 0);
    EXPECT_EQ(PlayerObjectWorks[1]->ang.y, 0);
    SetPlayerAngles(1, 0, 0, 0);
    EXPECT_EQ(PlayerObjectWorks[1]->ang.y, 0x4000);
    EXPECT_EQ(V(1)->target.y, 0x4000);

    // A tiny sideways part: the local z is exactly 0, the world velocity kept.
    SetPlayerAngles(1, 0, 0x4000, 0);
    SetPlayerVelocity(1, 3.0f, 0.0f, 0.0005f);
    EXPECT_EQ(PlayerWorks[1]->localSpeed.z, 0.0f);
    EXPECT_FLOAT_EQ(PlayerWorks[1]->localSpeed.x, 3.0f);
    EXPECT_EQ(V(1)->velocity.z, 0.0005f);

    SetPlayerPushPerGravity(1, 0.8f, 0.0f, 0.0f);
    EXPECT_FLOAT_EQ(V(1)->push.x, 0.8f / 0.08f);

    // Degenerate vectors give the defined conversion, not an undefined one.
    SetPlayerAnglesToVector(1, 0.0f, 0.0f, 0.0f);
    EXPECT_EQ(PlayerObjectWorks[1]->ang.x, INT32_MIN);
}

TEST_F(PlayerServiceTest, NearPointAnswersPlayerZeroFirst) {
    ASSERT_NE(LoadVantu(0), nullptr);
    ASSERT_NE(LoadKazrel(1), nullptr);
    CollisionShape shape{};
    shape.form = kShapeSphere;
    shape.a = 3.0f;
    CollisionInit(PlayerTasks[0], &shape, 1, 0);
    ASSERT_NE(PlayerObjectWorks[0]->collision, nullptr);
    CollisionInit(PlayerTasks[1], &shape, 1, 0);
    ASSERT_NE(PlayerObjectWorks[1]->collision, nullptr);
    PlayerObjectWorks[0]->pos = {10.0f, 0.0f, 0.0f};
    PlayerObjectWorks[1]->pos = {-10.0f, 0.0f, 0.0f};
    const VxVector point = {0.0f, 0.0f, 0.0f};
    struct Case {
        float radius;
        int32_t expected;
    };
    for (const Case c : {Case{10.0f, 0}, Case{10.5f, 1}}) EXPECT_EQ(IsPlayerNearPoint(&point, c.radius), c.expected);
    PlayerObjectWorks[0]->pos.x = 30.0f;
    EXPECT_EQ(IsPlayerNearPoint(&point, 10.5f), 2);
    EXPECT_EQ(GetNearestPlayer(&point), 1);
    EXPECT_EQ(CountPlayers(), 2);
    EXPECT_EQ(GetPlayerCharacterOfTask(PlayerTasks[1]), 1);
}

TEST_F(PlayerServiceTest, OfferedObjectKeepsTheFirst) {
    ASSERT_NE(LoadVantu(0), nullptr);
    int first = 0, second = 0;
    HandObjectToPlayer(0, &first);
    HandObjectToPlayer(0, &second);
    EXPECT_EQ(PlayerWorks[0]->eventObject, &first);
    EXPECT_EQ(PlayerObjectWorks[0]->nextAction, 26);
}

TEST_F(PlayerServiceTest, EventCharacterTakesTheFirstEmptySlot) {
    ASSERT_NE(LoadVantu(0), nullptr);
    ASSERT_NE(LoadKazrel(1), nullptr);
    ASSERT_NE(LoadBrakkon(3), nullptr);
    PlayerObjectWorks[3]->pos = {5.0f, 6.0f, 7.0f};
    int attachment = 0;
    PlacePlayerCharacterForEvent(3, &attachment);
    ASSERT_NE(PlayerWorks[2], nullptr);
    EXPECT_EQ(PlayerWorks[2]->characterId, 3);
    EXPECT_NE(PlayerWorks[2]->status & kPlayerStatusEvent, 0);
    EXPECT_EQ(PlayerWorks[2]->eventAttachment, &attachment);
    EXPECT_EQ(PlayerObjectWorks[2]->action, kPlayerActionScriptedPose);
    EXPECT_EQ(PlayerWorks[3]->characterId, 4);  // the live slot keeps its character
    EXPECT_EQ(PlayerObjectWorks[3]->pos.y, 6.0f);

    // An existing character is taken where it is.
    PlacePlayerCharacterForEvent(1, &attachment);
    EXPECT_EQ(PlayerWorks[1]->eventAttachment, &attachment);
    EXPECT_EQ(PlayerWorks[1]->status & kPlayerStatusEvent, 0);
    ReleaseEventPlayerCharacter(1);
    EXPECT_EQ(PlayerObjectWorks[1]->nextAction, 15);
    EXPECT_EQ(PlayerWorks[1]->eventAttachment, nullptr);
    ReleaseEventPlayerCharacter(3);
    EXPECT_EQ(PlayerTasks[2]->exec, &FreeTask);
}

TEST_F(PlayerServiceTest, EnemyCountsClearWithTheirMask) {
    EnemyGroupCounts[255] = 3;
    EnemyGroupCounts[0] = 1;
    EnemyGroupMask = 0x8001;
    ClearEnemyIdCounts();
    EXPECT_EQ(EnemyGroupCounts[255], 0);
    EXPECT_EQ(EnemyGroupCounts[0], 0);
    EXPECT_EQ(EnemyGroupMask, 0);
}

TEST_F(PlayerServiceTest, PushToAction8RefusedByRestartOrClearedStage) {
    ASSERT_NE(LoadVantu(0), nullptr);
    ObjectWork* object = PlayerObjectWorks[0];
    StageEnded = 1;
    PushPlayerToAction8(0, 1.0f, 2.0f, 3.0f);
    EXPECT_EQ(object->flags & kPlayerFlagActionRequest, 0);
    EXPECT_EQ(V(0)->push.y, 0.0f);
    StageEnded = 0;
    RequestPlayerAction(0, kPlayerRequestRestart, 0);
    PushPlayerToAction8(0, 1.0f, 2.0f, 3.0f);
    EXPECT_EQ(object->nextAction, kPlayerRequestRestart);
    EXPECT_EQ(V(0)->push.y, 0.0f);
    object->flags = uint16_t(object->flags & ~kPlayerFlagActionRequest);
    PushPlayerToAction8(0, 1.0f, 2.0f, 3.0f);
    EXPECT_EQ(object->nextAction, 8);
    EXPECT_EQ(V(0)->push.x, 1.0f);
    EXPECT_EQ(V(0)->push.y, 2.0f);
    EXPECT_EQ(V(0)->push.z, 3.0f);
}

// An object with a collision record, a player touching it through hit 0 of
// the object's record.
class PlayerAttackTest : public PlayerServiceTest {
protected:
    Task* MakeObject(uint16_t recordFlags) {
        Task* task = CreateTaskWithWorks(kTaskWorkObject, 2, nullptr, "target");
        shape_ = {};
        shape_.form = kShapeBox;
        shape_.a = shape_.b = shape_.c = 5.0f;
        CollisionInit(task, &shape_, 1, 4);
        task->objectWork->collision->flags = uint16_t(task->objectWork->collision->flags | recordFlags);
        return task;
    }
    static void Touch(Task* object, Task* partner, uint16_t hitFlags) {
        CollisionHit& hit = object->objectWork->collision->hits[0];
        hit.ownShape = 0;
        hit.partnerShape = 0;
        hit.flags = hitFlags;
        hit.partner = partner;
        object->objectWork->collision->hitCount = 1;
    }
    CollisionShape shape_{};
};

TEST_F(PlayerAttackTest, AttackRulesByCharacterActionAndMotion) {
    Task* hero = LoadVantu(0);
    Task* digger = LoadBrakkon(1);
    ASSERT_NE(hero, nullptr);
    ASSERT_NE(digger, nullptr);
    ASSERT_NE(hero->objectWork->collision, nullptr);
    Task* free = MakeObject(0);
    Task* platform = MakeObject(0x0002);  // players stand on it
    struct Case {
        const char* what;
        Task* object;
        Task* hitter;
        int action;
        int16_t motion;
        float frame;
        bool under;  // the hitter stands on the object
        int32_t expected;
    };
    const Case cases[] = {
        {"hero spin on a free object", free, hero, 64, 0, 0.0f, false, 1},
        {"hero spin ends at 68", free, hero, 68, 0, 0.0f, false, 1},
        {"hero action 60 is not an attack", free, hero, 60, 0, 0.0f, false, 0},
        {"hero spin on an object players stand on", platform, hero, 64, 0, 0.0f, false, 0},
        {"hero action 69", platform, hero, 69, 0, 0.0f, false, 1},
        {"digger dig motion at frame 3 on what it stands on", platform, digger, 1, 94, 3.0f, true, 1},
        {"digger dig motion before frame 3", platform, digger, 1, 94, 2.5f, true, 0},
        {"digger motion 163 on what it stands on", platform, digger, 1, 163, 0.0f, true, 1},
        {"digger attack action from beside", platform, digger, 72, 0, 0.0f, false, 1},
        {"digger action 77 from beside", platform, digger, 77, 0, 0.0f, false, 0},
    };
    for (const Case& c : cases) {
        PlayerWork* work = PlayerWorks[GetPlayerNumberOfTask(c.hitter)];
        c.hitter->objectWork->action = uint8_t(c.action);
        work->motion.current = c.motion;
        work->motion.requested = work->motion.previous = 0;
        work->motion.frame = c.frame;
        work->objectUnder = c.under ? c.object : nullptr;
        Touch(c.object, c.hitter, 0);
        EXPECT_EQ(IsObjectHitByPlayerAttack(c.object, c.hitter), c.expected) << c.what;
    }
    // An attack object (kind 6) always hits; a missing hitter never does.
    Task* shot = CreateTaskWithWorks(kTaskWorkObject, 2, nullptr, "shot");
    shot->objectWork->kind = 6;
    EXPECT_EQ(IsObjectHitByPlayerAttack(free, shot), 1);
    EXPECT_EQ(IsObjectHitByPlayerAttack(free, nullptr), 0);
}

TEST_F(PlayerAttackTest, AttackingPlayerAndSpinHits) {
    Task* hero = LoadVantu(0);
    ASSERT_NE(hero, nullptr);
    Task* object = MakeObject(0);
    Touch(object, hero, 0);
    hero->objectWork->action = 61;
    EXPECT_EQ(IsTaskInPlayerAttack(hero), 1);
    EXPECT_EQ(IsTaskHitBySpinAttack(object), 1);
    hero->objectWork->action = 60;  // an attack, but not a spin
    EXPECT_EQ(IsTaskInPlayerAttack(hero), 1);
    EXPECT_EQ(IsTaskHitBySpinAttack(object), 0);
    hero->objectWork->action = 1;
    EXPECT_EQ(IsTaskInPlayerAttack(hero), 0);
    PlayerWorks[0]->status = kPlayerStatusInvincible;
    EXPECT_EQ(IsTaskInPlayerAttack(hero), 1);
    EXPECT_EQ(IsTaskInPlayerAttack(object), 0);  // its record belongs to no player
}

TEST_F(PlayerServiceTest, SuspendedPlayerZeroKeepsItsDestructor) {
    EXPECT_EQ(SuspendPlayer0Task(), nullptr);
    Task* task = LoadVantu(0);
    ASSERT_NE(task, nullptr);
    const TaskCallback exec = task->exec, display = task->display, destructor = task->destructor;
    ASSERT_NE(exec, nullptr);
    EXPECT_EQ(SuspendPlayer0Task(), task);
    EXPECT_EQ(task->exec, nullptr);
    EXPECT_EQ(task->display, nullptr);
    EXPECT_EQ(task->destructor, destructor);
    ResumePlayer0Task();
    EXPECT_EQ(task->exec, exec);
    EXPECT_EQ(task->display, display);
}

TEST_F(PlayerServiceTest, FollowTargetAndSwapModels) {
    ASSERT_NE(LoadVantu(0), nullptr);
    PlayerWork* work = PlayerWorks[0];
    Task* target = PlayerTasks[0];
    SetPlayerFollowTarget(work, nullptr, nullptr, 5);
    EXPECT_EQ(work->follow.mode, 0);
    const VxVector offset = {1.0f, 2.0f, 3.0f};
    SetPlayerFollowTarget(work, target, &offset, -1);
    EXPECT_EQ(work->follow.mode, 1);
    EXPECT_EQ(work->follow.target, target);
    EXPECT_EQ(work->follow.offset.z, 3.0f);
    EXPECT_EQ(work->follow.frames, -1);
    SetPlayerFollowTarget(work, target, nullptr, 7);
    EXPECT_EQ(work->follow.offset.z, 0.0f);

    // The hero's hand models are slots 21-24; slot 25 is not one of them.
    lowtest::LowVector<VxObject> parents(6), children(6);  // low: the parents' 32-bit child references
    for (int i = 0; i < 6; ++i) {
        parents[i].child = &children[i];
        CharacterModelTable[20 + i].object = &parents[i];
    }
    HidePlayerSwapModels(0);
    for (int i = 0; i < 6; ++i) EXPECT_EQ((children[i].flags & 0x8) != 0, i >= 1 && i <= 4) << "slot " << 20 + i;
    ShowPlayerSwapModels(0);
    for (int i = 0; i < 6; ++i) EXPECT_EQ(children[i].flags & 0x8, 0u);
    for (int i = 0; i < 6; ++i) CharacterModelTable[20 + i].object = nullptr;
}

}  // namespace
