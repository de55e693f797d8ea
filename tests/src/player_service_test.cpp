// The player service calls: requests and launches with the pending restart,
// velocity and angle setters, the near-point query, offered objects, event
// characters in the first empty slot, and the enemy counts.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>

#include "src/c_colli.h"
#include "src/game_flow.h"
#include "src/memory.h"
#include "src/player.h"
#include "src/player_service.h"
#include "src/playerload.h"
#include "src/task.h"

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
    EXPECT_NE(object->flags & kObjectFlagActionRequest, 0);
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
    EnemyIdCounts.counts[255] = 3;
    EnemyIdCounts.mask = 0x8001;
    ClearEnemyIdCounts();
    EXPECT_EQ(EnemyIdCounts.counts[255], 0);
    EXPECT_EQ(EnemyIdCounts.mask, 0);
}

}  // namespace
