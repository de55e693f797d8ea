// The collision, camera, player and placement services the frame and the stage
// session call: the state they keep and the least behaviour callers rely on.
#include <gtest/gtest.h>

#include <vector>

#include "src/land/c_colli.h"
#include "src/camera/camera.h"
#include "src/kernel/game_flow.h"
#include "src/kernel/memory.h"
#include "src/player/player.h"
#include "src/player/score.h"
#include "src/object/set.h"
#include "src/kernel/task.h"

namespace {

class KernelServicesTest : public ::testing::Test {
protected:
    void SetUp() override {
        InstallAllocatorTable();
        FreeAllTasks();
        SweepDeferredFree(1);
        baseHeld_ = GameBlocksHeld();
        InitPlayerCommon();
        HideObjectsMode = 0;
        PoseEffectActive = 0;
        TwoPlayerMode = 0;
        CurrentStage = 10;
        CameraStartUpFlag = 0;
    }
    void TearDown() override {
        FreeAllTasks();
        InitPlayerCommon();
        FreePlayerCommon();
        SweepDeferredFree(1);
        EXPECT_EQ(GameBlocksHeld(), baseHeld_);
        HideObjectsMode = 0;
        PoseEffectActive = 0;
        SetObjectSlotsInUse = 0;
    }
    size_t baseHeld_ = 0;
};

TEST_F(KernelServicesTest, FindOtherPlayerOfKindLooksAtEverySlotButItsOwn) {
    ObjectWork works[8] = {};
    for (int i = 0; i < 8; ++i) PlayerObjectWorks[i] = &works[i];
    works[0].kind = 1;
    works[2].kind = 3;
    works[3].kind = 1;
    works[5].kind = 5;
    struct Case {
        int32_t player, expected;
    };
    const Case cases[] = {{0, 2}, {2, 0}, {3, 0}, {1, 0}};
    for (const Case& c : cases) EXPECT_EQ(FindOtherPlayerOfKind(c.player), c.expected) << c.player;
    works[2].kind = 0;
    works[3].kind = 2;
    EXPECT_EQ(FindOtherPlayerOfKind(0), -1);  // its own slot is never an answer
    EXPECT_EQ(FindOtherPlayerOfKind(1), 0);
    PlayerObjectWorks[0] = nullptr;
    EXPECT_EQ(FindOtherPlayerOfKind(1), -1);
}

TEST_F(KernelServicesTest, ReadyPlayerForRestartClearsRequestsAndTakesALife) {
    struct Case {
        uint8_t twoPlayer;
        uint16_t flags;
        int32_t livesBefore, livesAfter;
    };
    const Case cases[] = {
        {0, kPlayerFlagNoControl | 0x3, 4, 3},
        {0, 0x3, 4, 4},
        {1, kPlayerFlagNoControl, 4, 4},
        {0, kPlayerFlagNoControl, 0, 0},
    };
    ObjectWork work{};
    PlayerObjectWorks[0] = &work;
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "two players " << int(c.twoPlayer) << " flags " << c.flags);
        TwoPlayerMode = c.twoPlayer;
        work = {};
        work.flags = static_cast<uint16_t>(c.flags | kPlayerFlagActionRequest | 0x0100);
        work.nextAction = kPlayerActionRestartRequest;
        LiveCounters.lives[0] = c.livesBefore;
        ReadyPlayerForRestart(0);
        EXPECT_EQ(work.flags, 0x0100);
        EXPECT_EQ(work.nextAction, 0);
        EXPECT_EQ(LiveCounters.lives[0], c.livesAfter);
        if (c.twoPlayer == 0 && (c.flags & kPlayerFlagNoControl) != 0) EXPECT_EQ(HudCounters.lives[0], c.livesAfter);
    }
    ReadyPlayerForRestart(1);  // no player: nothing happens
    TwoPlayerMode = 0;
}

TEST_F(KernelServicesTest, RearmingSetSlotsFreesLoadedObjects) {
    struct Case {
        bool keep;
        uint16_t before;
        uint16_t after;
    };
    const Case cases[] = {
        {true, kSetSlotKept | kSetSlotLoaded | 0x40, 0x8020},
        {true, kSetSlotLoaded | 0x44, 0x8000},
        {false, kSetSlotKept | kSetSlotLoaded, 0x8000},
        {false, 0x0010, 0x8000},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << (c.keep ? "keep " : "all ") << c.before);
        SetObjectSlotsInUse = 1;
        SetObjectSlot& slot = SetObjectSlots[0];
        slot = {};
        slot.flags = c.before;
        slot.spawnCount = 9;
        slot.savedByte = 3;
        SetObjectFirstPassDone = 1;
        Task* task = nullptr;
        if (c.before & kSetSlotLoaded) {
            task = CreateTaskWithWorks(kTaskWorkObject, 2, nullptr, "OBJ");
            task->setEntry = &slot;
            slot.task = task;
        }
        if (c.keep) {
            ResetSetObjectSlotsKeep();
        } else {
            ResetSetObjectSlotsAll();
        }
        EXPECT_EQ(slot.flags, c.after);
        EXPECT_EQ(slot.spawnCount, 9);  // spawn counts are reset only by set-up
        EXPECT_EQ(slot.savedByte, 0);
        EXPECT_EQ(slot.task, nullptr);
        EXPECT_EQ(SetObjectFirstPassDone, 0);
        EXPECT_EQ(TaskLevelHeads[2], nullptr);
    }
}

TEST_F(KernelServicesTest, ResetSetObjectSlotsSparesProtectedSlots) {
    SetObjectSlotsInUse = 3;
    SetObjectSlots[0] = {5, 7, static_cast<uint16_t>(kSetSlotCleared | 0x40), nullptr, nullptr, 0.0f};
    SetObjectSlots[1] = {5, 7, static_cast<uint16_t>(kSetSlotProtected | kSetSlotCleared), nullptr, nullptr, 0.0f};
    SetObjectSlots[2] = {5, 7, 0x8000, nullptr, nullptr, 0.0f};
    SetObjectSlots[3] = {5, 7, kSetSlotCleared, nullptr, nullptr, 0.0f};  // not in use
    ResetSetObjectSlotsAtStart();
    EXPECT_EQ(SetObjectSlots[0].flags, 0x8040);  // bit 2 cleared, bit 15 set
    EXPECT_EQ(SetObjectSlots[0].spawnCount, 5);
    EXPECT_EQ(SetObjectSlots[0].savedByte, 0);
    EXPECT_EQ(SetObjectSlots[1].flags, kSetSlotProtected | kSetSlotCleared);
    EXPECT_EQ(SetObjectSlots[1].spawnCount, 5);
    EXPECT_EQ(SetObjectSlots[1].savedByte, 7);
    EXPECT_EQ(SetObjectSlots[2].flags, 0x8000);
    EXPECT_EQ(SetObjectSlots[2].savedByte, 0);
    EXPECT_EQ(SetObjectSlots[3].flags, kSetSlotCleared);
    EXPECT_EQ(SetObjectSlots[3].savedByte, 7);
}

TEST_F(KernelServicesTest, CollisionFreeReleasesTheRecordAndItsShapeCopy) {
    Task* task = CreateTaskWithWorks(kTaskWorkObject, 2, nullptr, "OBJ");
    auto* record = static_cast<CollisionRecord*>(CallocTagged(1, sizeof(CollisionRecord), "test", 1));
    auto* shapes = static_cast<CollisionShape*>(AllocTagged(64, "test", 2));
    record->shapes = shapes;
    record->flags = kCollisionOwnsShapes;
    task->objectWork->collision = record;
    CollisionFree(task);
    EXPECT_EQ(task->objectWork->collision, nullptr);
    EXPECT_FALSE(IsLiveGameBlock(reinterpret_cast<uint8_t*>(record) - 4));
    EXPECT_FALSE(IsLiveGameBlock(reinterpret_cast<uint8_t*>(shapes) - 4));

    // A record whose shapes are the caller's own array: only the record goes.
    static uint8_t staticShapes[64];
    record = static_cast<CollisionRecord*>(CallocTagged(1, sizeof(CollisionRecord), "test", 3));
    record->shapes = reinterpret_cast<CollisionShape*>(staticShapes + 4);
    task->objectWork->collision = record;
    CollisionFree(task);
    EXPECT_EQ(task->objectWork->collision, nullptr);

    Task* bare = CreateTask(2, nullptr, "bare");
    CollisionFree(bare);  // no ObjectWork: left alone
    CollisionFree(nullptr);
}

}  // namespace
