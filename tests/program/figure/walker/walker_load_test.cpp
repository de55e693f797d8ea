// The walkers' loaders over generated walker files: the one task with its
// shapes and gauge, the starting upgrades by situation, the alternative body
// of two-player play, the records gone after the stage's clean-up, a walker
// that runs without its common texture list, and a loader that runs out of
// memory leaving nothing behind.
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "port/vx_texlist.h"
#include "src/land/c_colli.h"
#include "src/figure/character_effects.h"
#include "src/figure/walker/walker_work.h"
#include "src/kernel/game_flow.h"
#include "src/kernel/memory.h"
#include "src/kernel/mode.h"
#include "src/player/player.h"
#include "src/player/playerload.h"
#include "src/player/playersub.h"
#include "src/kernel/task.h"
#include "support/resource_tree.h"
#include "tools/fixture/sample_walker_files.h"

namespace {

VxTexTableEntry g_walkerLoadTextureTable[kVxTextureTableSize];
VxTexInfo g_walkerLoadTexturePool[kVxTextureTableSize];

// The story block's upgrade flag of the scientist's walker's extra shield
// (flags 20-24 are its upgrade bits 0x100000-0x1000000).
constexpr size_t kExtraShieldFlag = 23;

class WalkerLoadTest : public ::testing::Test {
protected:
    void SetUp() override {
        std::string error;
        ASSERT_TRUE(fixture::WriteSampleWalkerFiles(tree_.Root() + "/resource/gd_PC", &error)) << error;
        InstallAllocatorTable();
        vxInitTextureTable(g_walkerLoadTextureTable);
        vxInitTextureInfoPool(g_walkerLoadTexturePool);
        FreeAllTasks();
        SweepDeferredFree(1);
        InitPlayerCommon();
        std::memset(StoryStateBlock, 0, sizeof StoryStateBlock);
        Reset();
    }
    void TearDown() override {
        FreeAllTasks();
        for (int p = 0; p < kPlayerSlotCount; ++p) ReleasePlayerWork(p);
        FreePlayerCommon();
        SweepDeferredFree(1);
        std::memset(StoryStateBlock, 0, sizeof StoryStateBlock);
        Reset();
    }
    static void Reset() {
        CurrentStage = 10;
        TwoPlayerMode = 0;
        DemoMode = 0;
        AltCharacterBytes[0] = AltCharacterBytes[1] = 0;
        CostumeBytes[0] = CostumeBytes[1] = 0;
    }
    static int CountTasks(int level, const char* name) {
        int n = 0;
        Task* head = TaskLevelHeads[level];
        if (head == nullptr) return 0;
        Task* t = head;
        do {
            if (t->name != nullptr && std::strcmp(t->name, name) == 0) ++n;
            t = t->next;
        } while (t != nullptr && t != head);
        return n;
    }
    testtree::ResourceTree tree_;
};

TEST_F(WalkerLoadTest, TheScientistsWalkerIsOneTaskWithFiveShapesAndAFullGauge) {
    Task* task = LoadWalkerGrimbolt(0);
    ASSERT_NE(task, nullptr);
    EXPECT_EQ(CountTasks(1, "GrimboltWalker"), 1);
    int elsewhere = 0;
    for (int level = 0; level < kTaskLevelCount; ++level)
        if (level != 1) elsewhere += CountTasks(level, "GrimboltWalker");
    EXPECT_EQ(elsewhere, 0);
    EXPECT_EQ(PlayerTasks[0], task);
    const CollisionRecord* record = task->objectWork->collision;
    ASSERT_NE(record, nullptr);
    EXPECT_EQ(record->collisionClass, 0);
    ASSERT_EQ(record->shapeCount, 5);
    EXPECT_FLOAT_EQ(record->shapes[0].a, 8.0f);  // the body radius of the walkers' physics
    EXPECT_EQ(record->shapes[0].form, kShapePlayerBody);
    EXPECT_FLOAT_EQ(record->shapes[3].a, 15.0f);
    EXPECT_EQ(record->shapes[3].kind, 7);
    const WalkerWork* walker = WalkerOf(task);
    ASSERT_NE(walker, nullptr);
    EXPECT_EQ(walker->player.characterId, 7);
    EXPECT_EQ(walker->player.kind, 7);
    EXPECT_EQ(walker->player.costume, 0);
    EXPECT_FLOAT_EQ(walker->player.health, 10.0f);
    EXPECT_EQ(task->objectWork->action, 0);
    // Its files were found: both texture lists, the model and motion lists.
    EXPECT_NE(walker->texlist, nullptr);
    ASSERT_NE(walker->commonTexlist, nullptr);
    EXPECT_GE(walker->commonTexlist->count, 52u);
    EXPECT_NE(walker->modelList, nullptr);
    EXPECT_NE(walker->motionList, nullptr);
    EXPECT_NE(CharacterModelTable[248].object, nullptr);
    EXPECT_NE(CharacterMotionTable[90].motion, nullptr);
    EXPECT_EQ(WalkerOfPlayer(0), walker);
}

// The gauge by stage, slot, walker and the extra shield in the save, and the
// upgrades each situation starts with.
TEST_F(WalkerLoadTest, GaugeAndStartingUpgradesBySituation) {
    struct Case {
        const char* what;
        Task* (*loader)(int32_t);
        int32_t player;
        int16_t stage;
        uint8_t twoPlayer, demo, shieldSaved;
        uint32_t upgrades;
        float gauge;
    };
    const Case cases[] = {
        {"scientist, save without shield", LoadWalkerGrimbolt, 0, 10, 0, 0, 0, 0, 10.0f},
        {"scientist, save with shield", LoadWalkerGrimbolt, 0, 10, 0, 0, 1, 0x800000, 12.0f},
        {"fox, slot 1 of stage 29", LoadWalkerFerrin, 1, 29, 0, 0, 0, 0x140, 12.0f},
        {"scientist, slot 1 of stage 29", LoadWalkerGrimbolt, 1, 29, 0, 0, 0, 0x900000, 12.0f},
        {"scientist, slot 1 of stage 20", LoadWalkerGrimbolt, 1, 20, 0, 0, 1, 0, 10.0f},
        {"fox, slot 1 of stage 20", LoadWalkerFerrin, 1, 20, 0, 0, 0, 0, 10.0f},
        {"scientist, two-player", LoadWalkerGrimbolt, 0, 10, 1, 0, 1, 0x100000, 10.0f},
        {"fox, two-player", LoadWalkerFerrin, 1, 10, 1, 0, 0, 0x40, 10.0f},
        {"scientist, demo", LoadWalkerGrimbolt, 0, 10, 0, 1, 1, 0x100000, 10.0f},
        {"fox, demo", LoadWalkerFerrin, 0, 10, 0, 1, 0, 0x40, 10.0f},
        {"scientist, slot 0 of stage 29", LoadWalkerGrimbolt, 0, 29, 0, 0, 1, 0x800000, 12.0f},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Reset();
        CurrentStage = c.stage;
        TwoPlayerMode = c.twoPlayer;
        DemoMode = c.demo;
        StoryStateBlock[kExtraShieldFlag] = c.shieldSaved;
        Task* task = c.loader(c.player);
        ASSERT_NE(task, nullptr);
        const WalkerWork* walker = WalkerOf(task);
        EXPECT_EQ(walker->player.upgrades, c.upgrades);
        EXPECT_FLOAT_EQ(walker->player.health, c.gauge);
        FreeAllTasks();
        SweepDeferredFree(1);
    }
}

// In two-player play the alternative-character byte loads the alternative
// body (whatever the costume byte says, costume 0); without it the costume
// byte picks costume 1 of the main walker. In one-player play both bytes are
// ignored.
TEST_F(WalkerLoadTest, TheAlternativeBodyOfTwoPlayerPlay) {
    struct Case {
        const char* what;
        Task* (*loader)(int32_t);
        uint8_t twoPlayer, alternative, costume;
        int8_t id, kind, costumeField;
        int16_t body;
    };
    const Case cases[] = {
        {"scientist's alternative", LoadWalkerGrimbolt, 1, 1, 1, 7, 14, 0, 473},
        {"fox's alternative", LoadWalkerFerrin, 1, 1, 1, 6, 13, 0, 450},
        {"scientist, costume 1", LoadWalkerGrimbolt, 1, 0, 1, 7, 7, 1, 248},
        {"one-player ignores the bytes", LoadWalkerGrimbolt, 0, 1, 1, 7, 7, 0, 248},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Reset();
        TwoPlayerMode = c.twoPlayer;
        AltCharacterBytes[1] = c.alternative;
        CostumeBytes[1] = c.costume;
        Task* task = c.loader(1);
        ASSERT_NE(task, nullptr);
        const WalkerWork* walker = WalkerOf(task);
        EXPECT_EQ(walker->player.characterId, c.id);
        EXPECT_EQ(walker->player.kind, c.kind);
        EXPECT_EQ(walker->player.costume, c.costumeField);
        ASSERT_NE(walker->player.motion.rows, nullptr);
        EXPECT_EQ(walker->player.motion.rows[0].modelSlot, c.body);
        // The alternatives' files are the RWALK and PWALK sets of the tree;
        // the costume-1 set is not there and its lists stay empty.
        const bool costumeFiles = c.costumeField == 1;
        EXPECT_EQ(walker->texlist != nullptr, !costumeFiles);
        EXPECT_EQ(walker->modelList != nullptr, !costumeFiles);
        EXPECT_NE(walker->motionList, nullptr);
        if (!costumeFiles) EXPECT_NE(CharacterModelTable[c.body].object, nullptr);
        FreeAllTasks();
        SweepDeferredFree(1);
        ResetCharacterTables();
    }
}

TEST_F(WalkerLoadTest, NothingOfTheWalkerOutlivesTheStage) {
    Task* task = LoadWalkerGrimbolt(0);
    ASSERT_NE(task, nullptr);
    WalkerWork* walker = WalkerOf(task);
    ASSERT_NE(walker->texlist, nullptr);
    ASSERT_NE(walker->modelList, nullptr);
    // A tagged block is registered by its guard word, 4 bytes before the data.
    auto live = [](const void* data) { return IsLiveGameBlock(static_cast<const uint8_t*>(data) - 4); };
    const void* blocks[] = {walker, walker->player.sphereQuery, walker->modelList, walker->motionList};
    for (const void* block : blocks) EXPECT_TRUE(live(block));
    FreeAllTasks();
    SweepDeferredFree(1);
    for (const void* block : blocks) EXPECT_FALSE(live(block));
    EXPECT_EQ(PlayerTasks[0], nullptr);
    EXPECT_EQ(PlayerWorks[0], nullptr);
    EXPECT_EQ(CharacterModelTable[248].object, nullptr);
    EXPECT_EQ(CharacterMotionTable[90].motion, nullptr);
}

TEST_F(WalkerLoadTest, WithoutTheCommonTexturesTheWalkerStillRuns) {
    tree_.Remove("resource/gd_PC/prs/WALKTEX.pak");
    Task* task = LoadWalkerGrimbolt(0);
    ASSERT_NE(task, nullptr);
    WalkerWork* walker = WalkerOf(task);
    EXPECT_EQ(walker->commonTexlist, nullptr);
    EXPECT_NE(walker->texlist, nullptr);
    for (int step = 0; step < 30; ++step) task->exec(task);
    EXPECT_EQ(PlayerTasks[0], task);
    EXPECT_FLOAT_EQ(walker->player.health, 10.0f);
}

// However many allocations the loader gets before the memory runs out, it
// either makes the whole walker or leaves no walker behind.
TEST_F(WalkerLoadTest, RunningOutOfMemoryLeavesNoHalfWalker) {
    int made = 0;
    for (int allowed = 0; allowed < 12; ++allowed) {
        SCOPED_TRACE(allowed);
        SetAllocationFailureAfter(allowed);
        Task* task = LoadWalkerGrimbolt(0);
        SetAllocationFailureAfter(-1);
        if (task != nullptr) {
            ++made;
            EXPECT_NE(WalkerOf(task), nullptr);
            EXPECT_EQ(PlayerTasks[0], task);
        } else {
            EXPECT_EQ(PlayerTasks[0], nullptr);
            EXPECT_EQ(PlayerWorks[0], nullptr);
            EXPECT_EQ(CountTasks(1, "GrimboltWalker"), 0);
        }
        FreeAllTasks();
        SweepDeferredFree(1);
        ResetCharacterTables();
    }
    EXPECT_LT(made, 12);  // the first allocations fail the load
}

}  // namespace
