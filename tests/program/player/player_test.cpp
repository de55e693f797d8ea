// The common player record: set-up from the physics table, stage rules and
// upgrade flags, the per-player tables, release, the position history and
// the end-of-frame breathing count.
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "src/kernel/game_flow.h"
#include "src/kernel/memory.h"
#include "src/kernel/mode.h"
#include "src/player/player.h"
#include "src/player/playerload.h"
#include "src/figure/vantu/vantu.h"
#include "src/kernel/sequence.h"
#include "src/kernel/stage_session.h"
#include "src/kernel/task.h"

namespace {

class PlayerTest : public ::testing::Test {
protected:
    void SetUp() override {
        InstallAllocatorTable();
        FreeAllTasks();
        SweepDeferredFree(1);
        base_ = GameBlocksHeld();
        InitPlayerCommon();
        std::memset(StoryStateBlock, 0, sizeof StoryStateBlock);
        CurrentStage = 10;
        DebugAllUpgrades = 0;
    }
    void TearDown() override {
        StageEnded = 0;
        SetAllocationFailureAfter(-1);
        FreeAllTasks();
        for (int p = 0; p < kPlayerSlotCount; ++p) ReleasePlayerWork(p);
        FreePlayerCommon();
        std::memset(StoryStateBlock, 0, sizeof StoryStateBlock);
        CurrentStage = 0;
        SweepDeferredFree(1);
        EXPECT_EQ(GameBlocksHeld(), base_);
    }

    // A character task as the loaders make it: ObjectWork, velocity work and a
    // zeroed character record in the user slot, released by its destructor.
    Task* Character(int32_t player, int8_t id, int8_t kind) {
        Task* task = CreateTaskWithWorks(kTaskWorkObject | kTaskWorkVelocity, 1, nullptr, "character");
        auto* work = static_cast<PlayerWork*>(CallocTagged(1, sizeof(PlayerWork), "test", 1));
        task->userWork = reinterpret_cast<TaskUserWork*>(work);
        work->playerNumber = int8_t(player);
        work->characterId = id;
        work->kind = kind;
        task->destructor = [](Task* t) { ReleasePlayerWork(reinterpret_cast<PlayerWork*>(t->userWork)->playerNumber); };
        return task;
    }
    static PlayerWork* Work(Task* task) { return reinterpret_cast<PlayerWork*>(task->userWork); }

    size_t base_ = 0;
};

TEST_F(PlayerTest, SetUpCopiesTheKindsRowWithTheStageRules) {
    struct Case {
        int16_t stage;
        int8_t id, kind;
        float freeRunSpeed, gravity, airDrag, groundDrag;
        int32_t shadeSize;
    };
    const Case cases[] = {
        {10, 0, 0, 3.0f, 0.08f, -0.028f, -0.008f, 128},
        {10, 0, 8, 1.3f, 0.08f, -0.028f, -0.008f, 128},  // pink sprinter: row 8, gravity of row 0
        {40, 0, 0, 3.0f, 0.07f, -0.019f, -0.007f, 128},  // low-gravity stage
        {40, 3, 3, 3.0f, 0.08f, -0.028f, -0.008f, 128},  // the scientist keeps the table
        {10, 6, 6, 1.0f, 0.2f, -0.028f, -0.014f, 256},
        {53, 7, 7, 1.0f, 0.07f, -0.019f, -0.007f, 256},
        {10, 4, 16, 1.0f, 0.08f, -0.028f, -0.008f, 256},
        {10, 4, 15, 2.5f, 0.08f, -0.028f, -0.008f, 128},
        {10, 7, 13, 1.4f, 0.2f, -0.028f, -0.014f, 256},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.stage) + "/" + std::to_string(c.id) + "/" + std::to_string(c.kind));
        CurrentStage = c.stage;
        Task* task = Character(2, c.id, c.kind);
        ASSERT_TRUE(InitPlayerWork(task, 2));
        PlayerWork* w = Work(task);
        EXPECT_EQ(PlayerTasks[2], task);
        EXPECT_EQ(PlayerObjectWorks[2], task->objectWork);
        EXPECT_EQ(PlayerVelocityWorks[2], task->velocityWork);
        EXPECT_EQ(PlayerWorks[2], w);
        EXPECT_FLOAT_EQ(w->physics.freeRunSpeed, c.freeRunSpeed);
        EXPECT_FLOAT_EQ(w->physics.gravity, c.gravity);
        EXPECT_FLOAT_EQ(w->physics.airDrag, c.airDrag);
        EXPECT_FLOAT_EQ(w->physics.groundDrag, c.groundDrag);
        EXPECT_EQ(w->physics.jumpHoldFrames, PlayerPhysicsTable[c.kind].jumpHoldFrames);
        EXPECT_FLOAT_EQ(w->physics.bodyHeight, PlayerPhysicsTable[c.kind].bodyHeight);
        float probeWord;
        std::memcpy(&probeWord, &w->probes[0].userWord, 4);
        EXPECT_FLOAT_EQ(probeWord, PlayerPhysicsTable[c.kind].bodyRadius * 0.2f);
        EXPECT_EQ(w->draw.shadeSize, c.shadeSize);
        EXPECT_EQ(w->draw.shadeTarget, nullptr);  // no render device
        EXPECT_EQ(task->objectWork->kind, 1);
        EXPECT_FLOAT_EQ(task->objectWork->scale.y, 1.0f);
        EXPECT_FLOAT_EQ(w->grip, 1.0f);
        EXPECT_NE(w->sphereQuery, nullptr);
        EXPECT_NE(w->targets, nullptr);
        EXPECT_EQ(w->motion.speedA, &w->localSpeed.x);
        EXPECT_EQ(w->motion.speedB, &w->motionSpeed);
        FreeTask(task);
        EXPECT_EQ(PlayerTasks[2], nullptr);
        EXPECT_EQ(PlayerWorks[2], nullptr);
        EXPECT_EQ(PlayerObjectWorks[2], nullptr);
        EXPECT_EQ(PlayerVelocityWorks[2], nullptr);
    }
}

TEST_F(PlayerTest, PhysicsTableKeepsItsColumns) {
    // A few values from each column of the table (word, rows, value).
    struct Case {
        int word;
        int row;
        float value;
    };
    const Case cases[] = {{1, 2, 1.5f},     {13, 2, 4.0f},    {15, 12, 0.2f}, {18, 15, -0.2f},
                          {24, 14, -0.07f}, {26, 15, -0.45f}, {28, 3, 8.5f},  {29, 4, 11.4f},
                          {31, 18, 7.0f},   {32, 16, 5.7f},   {6, 12, 2.52f}, {16, 13, 0.046f}};
    for (const Case& c : cases) {
        float v;
        std::memcpy(&v, reinterpret_cast<const uint8_t*>(&PlayerPhysicsTable[c.row]) + c.word * 4, 4);
        EXPECT_FLOAT_EQ(v, c.value) << "word " << c.word << " row " << c.row;
    }
    EXPECT_EQ(PlayerPhysicsTable[3].jumpHoldFrames, 0);
    EXPECT_EQ(PlayerPhysicsTable[2].jumpHoldFrames, 40);
    EXPECT_EQ(PlayerPhysicsTable[13].jumpHoldFrames, 16);
}

TEST_F(PlayerTest, UpgradeFlagsSetTheCharactersBits) {
    struct Case {
        int8_t id;
        std::vector<int> flags;
        uint32_t bits;
    };
    const Case cases[] = {
        {0, {0, 1, 2, 3, 4, 5}, 0x3Fu}, {0, {2, 10, 25}, 0x4u},  // other characters' flags are not the hero's
        {5, {25}, 0x2000000u},          {4, {13}, 0x2000u},     {1, {16, 19}, 0x90000u}, {6, {9}, 0x200u},
        {7, {20, 24}, 0x1100000u},      {3, {0, 1, 2}, 0u},
    };
    for (const Case& c : cases) {
        std::memset(StoryStateBlock, 0, kUpgradeFlagCount);
        for (int f : c.flags) StoryStateBlock[f] = 1;
        Task* task = Character(0, c.id, c.id);
        ASSERT_TRUE(InitPlayerWork(task, 0));
        EXPECT_EQ(Work(task)->upgrades, c.bits) << int(c.id);
        FreeTask(task);
    }
    std::memset(StoryStateBlock, 0, kUpgradeFlagCount);
    DebugAllUpgrades = 1;
    Task* task = Character(0, 0, 0);
    ASSERT_TRUE(InitPlayerWork(task, 0));
    EXPECT_EQ(Work(task)->upgrades, 0x3Fu);
    FreeTask(task);
}

TEST_F(PlayerTest, FailedAllocationEntersNothing) {
    for (int32_t allowed : {0, 1}) {
        Task* task = Character(1, 0, 0);
        SweepDeferredFree(1);
        const size_t held = GameBlocksHeld();
        SetAllocationFailureAfter(allowed);
        EXPECT_FALSE(InitPlayerWork(task, 1));
        SetAllocationFailureAfter(-1);
        EXPECT_EQ(PlayerTasks[1], nullptr);
        EXPECT_EQ(PlayerWorks[1], nullptr);
        EXPECT_EQ(Work(task)->sphereQuery, nullptr);
        SweepDeferredFree(1);
        EXPECT_EQ(GameBlocksHeld(), held) << allowed;
        FreeTask(task);
    }
    // A loader whose task, record or set-up cannot be made frees what it made.
    SweepDeferredFree(1);
    const size_t held = GameBlocksHeld();
    int failures = 0;
    for (int32_t allowed = 0; allowed < 12; ++allowed) {
        SetAllocationFailureAfter(allowed);
        Task* task = LoadVantu(0);
        SetAllocationFailureAfter(-1);
        if (task == nullptr) {
            ++failures;
            EXPECT_EQ(PlayerTasks[0], nullptr) << allowed;
        } else {
            EXPECT_EQ(PlayerTasks[0], task);
            FreeTask(task);
        }
        SweepDeferredFree(1);
        EXPECT_EQ(GameBlocksHeld(), held) << allowed;
    }
    EXPECT_GT(failures, 4);  // the task, its works, the record and both set-up blocks
    EXPECT_LT(failures, 12);
}

TEST_F(PlayerTest, HistoryRingsOverTwoHundredFiftySixFrames) {
    Task* task = Character(1, 0, 0);
    ASSERT_TRUE(InitPlayerWork(task, 1));
    for (int frame = 0; frame < 300; ++frame) {
        task->objectWork->pos = {float(frame), 0, 0};
        task->objectWork->ang = {0, frame, 0};
        RecordPlayerHistory(1);
    }
    VxVector now{}, back{}, wrapped{};
    ASSERT_TRUE(GetPlayerHistoryPosition(1, 0, &now));
    ASSERT_TRUE(GetPlayerHistoryPosition(1, 10, &back));
    ASSERT_TRUE(GetPlayerHistoryPosition(1, 256, &wrapped));
    EXPECT_FLOAT_EQ(now.x, 299.0f);
    EXPECT_FLOAT_EQ(back.x, 289.0f);
    EXPECT_FLOAT_EQ(wrapped.x, now.x);
    VxAngle3 angles{};
    ASSERT_TRUE(GetPlayerHistoryAngles(1, 5, &angles));
    EXPECT_EQ(angles.y, 294);

    const VxVector pushed = {7, 8, 9};
    EXPECT_EQ(SetPlayerHistoryPosition(1, &pushed, 0), 1);
    EXPECT_EQ(SetPlayerHistoryPosition(1, nullptr, 0), 1);
    EXPECT_EQ(SetPlayerHistoryPosition(3, &pushed, 0), 0);  // no such player
    ASSERT_TRUE(GetPlayerHistoryPosition(1, 0, &now));
    EXPECT_FLOAT_EQ(now.y, 8.0f);

    // Without the buffers writes are skipped and reads give the current state.
    FreePlayerCommon();
    task->objectWork->pos = {1, 2, 3};
    RecordPlayerHistory(1);
    EXPECT_EQ(SetPlayerHistoryPosition(1, &pushed, 0), 1);
    ASSERT_TRUE(GetPlayerHistoryPosition(1, 40, &back));
    EXPECT_FLOAT_EQ(back.z, 3.0f);
    ASSERT_TRUE(GetPlayerHistoryAngles(1, 40, &angles));
    EXPECT_EQ(angles.y, 299);
    FreeTask(task);
}

int PlayerCountTasksNamed(const char* name) {
    int n = 0;
    for (int level = 0; level < kTaskLevelCount; ++level) {
        Task* head = TaskLevelHeads[level];
        if (head == nullptr) continue;
        Task* t = head;
        do {
            if (t->name != nullptr && std::string(t->name) == name) ++n;
            t = t->next;
        } while (t != nullptr && t != head);
    }
    return n;
}

TEST_F(PlayerTest, UnderwaterCountStartsOneBreathCounter) {
    struct Case {
        int8_t id, kind;
        uint8_t upgradeFlag;  // 0: none
        int tasks;
    };
    const Case cases[] = {{0, 0, 0, 1}, {4, 4, 13, 0}, {4, 4, 10, 1}, {4, 16, 0, 0}};
    for (const Case& c : cases) {
        std::memset(StoryStateBlock, 0, kUpgradeFlagCount);
        if (c.upgradeFlag != 0) StoryStateBlock[c.upgradeFlag] = 1;
        Task* task = Character(0, c.id, c.kind);
        ASSERT_TRUE(InitPlayerWork(task, 0));
        PlayerWork* w = Work(task);
        w->probes[0].previousAboveAttributes = 0x2000;  // a water surface above
        w->probes[0].aboveHeight = 50.0f;               // well above the head
        for (int frame = 1; frame <= 1150; ++frame) {
            ResetPlayerFrameState(task->velocityWork, task->objectWork, w);
            if (frame == 1139) EXPECT_EQ(PlayerCountTasksNamed("BreathCounterP"), 0);
        }
        EXPECT_EQ(PlayerCountTasksNamed("BreathCounterP"), c.tasks) << int(c.id) << "/" << int(c.kind);
        EXPECT_EQ(w->underwaterCounter, c.tasks != 0 ? 1150 : 0);
        // Head above the surface: the count starts again.
        w->probes[0].aboveHeight = 1.0f;
        ResetPlayerFrameState(task->velocityWork, task->objectWork, w);
        EXPECT_EQ(w->underwaterCounter, 0);
        FreeAllTasks();
    }
}

// Once the stage is cleared nobody drowns: a count already running drops to 0
// on the next frame end, and a head under water for longer than the drowning
// count starts no countdown while the clear holds.
TEST_F(PlayerTest, UnderwaterCountStopsOnceTheStageIsCleared) {
    Task* task = Character(0, 0, 0);
    ASSERT_TRUE(InitPlayerWork(task, 0));
    PlayerWork* w = Work(task);
    w->probes[0].previousAboveAttributes = 0x0002;  // a water surface above
    w->probes[0].aboveHeight = 50.0f;               // well above the head
    for (int frame = 0; frame < 600; ++frame) ResetPlayerFrameState(task->velocityWork, task->objectWork, w);
    ASSERT_EQ(w->underwaterCounter, 600);
    StageEnded = 1;
    ResetPlayerFrameState(task->velocityWork, task->objectWork, w);
    EXPECT_EQ(w->underwaterCounter, 0);
    for (int frame = 0; frame < 1200; ++frame) ResetPlayerFrameState(task->velocityWork, task->objectWork, w);
    EXPECT_EQ(w->underwaterCounter, 0);
    EXPECT_EQ(PlayerCountTasksNamed("BreathCounterP"), 0);
    // The next stage (flag down again) counts from 1.
    StageEnded = 0;
    ResetPlayerFrameState(task->velocityWork, task->objectWork, w);
    EXPECT_EQ(w->underwaterCounter, 1);
    FreeTask(task);
}

TEST_F(PlayerTest, FrameResetClearsThePerFrameState) {
    Task* task = Character(0, 0, 0);
    ASSERT_TRUE(InitPlayerWork(task, 0));
    PlayerWork* w = Work(task);
    task->objectWork->flags = 0x1000 | 0x0020 | 0x0010 | 0x0008 | 0x0001;
    task->objectWork->nextAction = 5;
    w->noControlTimer = 2;
    w->viewRemapTimer = 0;
    w->offeredAction = 50;
    w->targetCount = 3;
    w->speedOverflow = 1.0f;
    w->acceleration = {1, 2, 3};
    PlayerVelocityOf(task->velocityWork)->push = {4, 5, 6};
    const uint8_t index = PlayerHistoryIndex[0];
    ResetPlayerFrameState(task->velocityWork, task->objectWork, w);
    EXPECT_EQ(task->objectWork->flags, 0x0001);
    EXPECT_EQ(task->objectWork->nextAction, 0);
    EXPECT_EQ(w->noControlTimer, 1);
    EXPECT_EQ(w->viewRemapTimer, 0);
    EXPECT_EQ(w->offeredAction, 0);
    EXPECT_EQ(w->targetCount, 0);
    EXPECT_FLOAT_EQ(w->speedOverflow, 0.0f);
    EXPECT_FLOAT_EQ(w->acceleration.z, 0.0f);
    EXPECT_FLOAT_EQ(PlayerVelocityOf(task->velocityWork)->push.y, 0.0f);
    EXPECT_EQ(PlayerHistoryIndex[0], uint8_t(index + 1));
    FreeTask(task);
}

TEST_F(PlayerTest, PlayerNumberOfATask) {
    Task* task = Character(3, 0, 0);
    ASSERT_TRUE(InitPlayerWork(task, 3));
    Task* child = CreateChildTask(kTaskWorkObject, nullptr, task);
    Task* owned = CreateTaskWithWorks(kTaskWorkObject, 2, nullptr, "owned");
    owned->objectWork->kind = 5;
    owned->objectWork->nextAction = 1;
    Task* other = CreateTaskWithWorks(kTaskWorkObject, 2, nullptr, "other");
    EXPECT_EQ(GetPlayerNumberOfTask(task), 3);
    EXPECT_EQ(GetPlayerNumberOfTask(child), 3);
    EXPECT_EQ(GetPlayerNumberOfTask(owned), 1);
    EXPECT_EQ(GetPlayerNumberOfTask(other), -1);
    EXPECT_EQ(GetPlayerNumberOfTask(nullptr), -1);
    FreeTask(task);
}

}  // namespace
