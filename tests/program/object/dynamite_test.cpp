// Dynamite: group counts kept by placement (a charge unloaded by range stays
// counted), a charge set off by a hit (score, sound, a blast of radius 100, the
// placement gone for good), by a touching explosion and by another charge's
// blast (chains), a charge removed by something else while the stage runs, a
// full table, and the stage's end: no score when the stage frees its charges,
// and the next stage's placements count afresh.
#include "src/object/o_dynamite.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <string>
#include <vector>

#include "src/enemy/explosion/explosion.h"
#include "src/kernel/game_flow.h"
#include "src/kernel/memory.h"
#include "src/kernel/task.h"
#include "src/land/c_colli.h"
#include "src/object/enemy_work.h"
#include "src/object/o_itembox.h"
#include "src/object/set.h"
#include "src/player/player.h"
#include "src/player/playerload.h"
#include "src/player/score.h"
#include "src/sound/sound.h"
#include "src/stagecommon/object_list.h"
#include "src/stagecommon/stage_services.h"
#include "support/resource_tree.h"
#include "tests/support/level_tasks.h"
#include "tools/fixture/stage_files_writer.h"
#include "tests/support/plain_sound_table.h"

namespace {

using fixture::SetEntrySpec;

int DynamitePlaying(int32_t effect) {
    int n = 0;
    for (const SoundChannel& c : SoundChannels)
        if ((c.state & kChannelUsed) != 0 && c.effect == effect) ++n;
    return n;
}

// A charge of the group at x (the X angle's high byte a rotation).
SetEntrySpec DynamiteEntry(float x, int16_t group, float z = 0.0f) {
    return {0, {int16_t(0x0100 | group), 0, 0}, {x, 0.0f, z}, {0.0f, 0.0f, 0.0f}};
}

class DynamiteTest : public ::testing::Test {
protected:
    void SetUp() override {
        InstallAllocatorTable();
        FreeAllTasks();
        SweepDeferredFree(1);
        InitPlayerCommon();
        CollisionResetAll();
        ResetStageCounters();
        sound_.Start({1});
        CurrentStage = 5;
        TwoPlayerMode = 0;
        DemoMode = 0;
        ASSERT_NE(LoadTestCharacter(0, 0, "TestPlayer"), nullptr);
        PlayerObjectWorks[0]->pos = {0.0f, 0.0f, 0.0f};
        // The stage 5 list's row: its own range of 600.
        rows_[0] = {kTaskWorkObject, 2, kSetRowOwnRange, 360000.0f, &ObjectDynamite, "DYNAMITE"};
        list_ = {1, rows_};
        destroyedBefore_ = DynamitesDestroyed;
    }
    void TearDown() override {
        FreeSetObject();
        FreeAllTasks();
        FreeSetData(data_);
        data_ = nullptr;
        for (int p = 0; p < kPlayerSlotCount; ++p) ReleasePlayerWork(p);
        FreePlayerCommon();
        SweepDeferredFree(1);
        sound_.Stop();
        CurrentStage = 0;
    }
    // A stage's placements set up from these entries.
    void Start(const std::vector<SetEntrySpec>& entries) {
        tree_.WriteData("dyn_s.bin", fixture::SetFileBytes(entries));
        tree_.WriteData("dyn_u.bin", fixture::SetFileBytes({}));
        data_ = ReadSetFilePair(0, "dyn_s.bin", "dyn_u.bin");
        ASSERT_NE(data_, nullptr);
        ASSERT_EQ(CreateSetObject(&list_, data_), 1);
    }
    // The stage's free: the placement manager, then the object tasks.
    void EndStage() {
        FreeSetObject();
        FreeObjectTasks();
        SweepDeferredFree(1);
        FreeSetData(data_);
        data_ = nullptr;
    }
    // One logic step: the spawn pass, the objects and effects, the collision
    // pass (the player and any extra task registered first).
    void Step(Task* extra = nullptr) {
        ExecTaskLevel(0);
        ExecTaskLevel(2);
        ExecTaskLevel(3);
        if (extra != nullptr) CollisionRegister(extra);
        CollisionPass();
        SweepDeferredFree(0);
    }
    Task* ChargeTask(int slot) const {
        const SetObjectSlot& s = SetObjectSlots[slot];
        return (s.flags & kSetSlotLoaded) != 0 ? s.task : nullptr;
    }
    // Marks a charge hit by player 0 as a walker's shot does.
    static void HitByPlayer(Task* charge, uint8_t player) {
        charge->objectWork->flags = uint16_t(charge->objectWork->flags | 0x4);
        GetEnemyWork(charge)->attacker = player;
    }

    testtree::ResourceTree tree_;
    ObjectListRow rows_[1]{};
    ObjectList list_{};
    void* data_ = nullptr;
    soundtest::PlainSoundTables sound_;
    int32_t destroyedBefore_ = 0;
};

TEST_F(DynamiteTest, ThreeChargesOfAGroupCountDownAsOneGoesOffAndStayCountedWhenUnloaded) {
    // Beyond the blast's 100 from the first: the others stay.
    Start({DynamiteEntry(0.0f, 5), DynamiteEntry(150.0f, 5), DynamiteEntry(500.0f, 5, 300.0f),
           DynamiteEntry(-150.0f, 6)});
    Step();
    Step();
    EXPECT_EQ(CountDynamitesInGroup(5), 3);
    EXPECT_EQ(CountDynamitesInGroup(6), 1);
    EXPECT_EQ(CountDynamitesInGroup(7), 0);
    Task* charge = ChargeTask(0);
    ASSERT_NE(charge, nullptr);
    ASSERT_NE(GetEnemyWork(charge), nullptr);
    // The collision: one sphere of radius 7, class 2, mask 0x77.
    ASSERT_NE(charge->objectWork->collision, nullptr);
    EXPECT_EQ(charge->objectWork->collision->collisionClass, 2);
    EXPECT_EQ(charge->objectWork->collision->shapes[0].form, kShapeSphere);
    EXPECT_EQ(charge->objectWork->collision->shapes[0].classMask, 0x77);
    EXPECT_EQ(charge->objectWork->collision->shapes[0].a, 7.0f);
    // The explosion's texture list is kept by its holder from the first load.
    EXPECT_NE(ExplosionTexHolder.task, nullptr);

    // A hit by a player 0 or 1 sets it off on its next step.
    const int32_t score = LiveCounters.score;
    HitByPlayer(charge, 0);
    ResetSoundCallRecord();
    Step();
    EXPECT_EQ(SoundCallCount("Vibrate"), 1);  // the hitter's pad
    EXPECT_EQ(charge->objectWork->action, 1);
    EXPECT_EQ(charge->objectWork->character, 1);
    EXPECT_EQ(LiveCounters.score, score + 100);
    EXPECT_EQ(CountDynamitesInGroup(5), 2);
    EXPECT_EQ(DynamitesDestroyed, destroyedBefore_ + 1);
    EXPECT_EQ(DynamitePlaying(0x100C), 1);
    // The enemies' explosion of kind 6 at the charge.
    Task* explosion = nullptr;
    for (Task* e : stagetest::Tasks(3, "exec"))
        if (e->exec == &ExplosionExec) explosion = e;
    ASSERT_NE(explosion, nullptr);
    EXPECT_EQ(reinterpret_cast<ExplosionWork*>(explosion->userWork)->kind, 6);
    ASSERT_NE(BombBlasts, nullptr);
    EXPECT_EQ(BombBlasts->maximum, 100.0f);
    EXPECT_EQ(BombBlasts->position.x, 0.0f);
    // Gone for good: the slot neither active nor loaded while the flash runs
    // its 20 frames, then the task is freed.
    EXPECT_EQ(SetObjectSlots[0].flags & (kSetSlotActive | kSetSlotLoaded), 0);
    for (int i = 0; i < 19; ++i) Step();
    EXPECT_EQ(charge->objectWork->character, 20);
    Step();
    EXPECT_EQ(charge->exec, &FreeTask);
    EXPECT_EQ(LiveCounters.score, score + 100);

    // The far charge unloads by range and comes back: counted all along.
    PlayerObjectWorks[0]->pos = {500.0f, 0.0f, 300.0f};
    Step();
    Step();
    ASSERT_NE(ChargeTask(2), nullptr);
    PlayerObjectWorks[0]->pos = {0.0f, 0.0f, -2000.0f};
    Step();
    Step();
    EXPECT_EQ(ChargeTask(2), nullptr);
    EXPECT_EQ(CountDynamitesInGroup(5), 2);
    PlayerObjectWorks[0]->pos = {500.0f, 0.0f, 300.0f};
    Step();
    Step();
    ASSERT_NE(ChargeTask(2), nullptr);
    EXPECT_EQ(CountDynamitesInGroup(5), 2);
    EXPECT_EQ(LiveCounters.score, score + 100);
}

TEST_F(DynamiteTest, OnlyAHitByPlayerZeroOrOneCounts) {
    struct Case {
        uint8_t attacker;
        bool goesOff;
    } const cases[] = {{0, true}, {1, true}, {2, false}, {0xFF, false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(int(c.attacker));
        Start({DynamiteEntry(0.0f, 1)});
        Step();
        Task* charge = ChargeTask(0);
        ASSERT_NE(charge, nullptr);
        HitByPlayer(charge, c.attacker);
        Step();
        EXPECT_EQ(charge->objectWork->action, c.goesOff ? 1 : 0);
        EXPECT_EQ(CountDynamitesInGroup(1), c.goesOff ? 0 : 1);
        EndStage();
    }
}

TEST_F(DynamiteTest, AnAttackingPlayersTouchSetsItOffAndAPlainTouchDoesNot) {
    struct Case {
        uint8_t action;
        bool goesOff;
    } const cases[] = {{61, true}, {68, true}, {60, false}, {0, false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(int(c.action));
        Start({DynamiteEntry(0.0f, 2)});
        Step();
        Task* charge = ChargeTask(0);
        ASSERT_NE(charge, nullptr);
        PlayerObjectWorks[0]->pos = {0.0f, -3.0f, 0.0f};
        PlayerObjectWorks[0]->action = c.action;
        Step(PlayerTasks[0]);  // touched
        Step(PlayerTasks[0]);  // the touch read
        EXPECT_EQ(charge->objectWork->action, c.goesOff ? 1 : 0);
        EXPECT_EQ(GetEnemyWork(charge)->attacker, c.goesOff ? 0 : 0xFF);  // the hitter noted with the hit
        PlayerObjectWorks[0]->pos = {0.0f, 0.0f, 0.0f};
        PlayerObjectWorks[0]->action = 0;
        EndStage();
    }
}

TEST_F(DynamiteTest, AnotherChargesBlastSetsOffTheChargesItReachesOneAfterAnother) {
    // The blast grows by 10 a step from 0 up to 100: a charge d away goes off
    // on the first step that finds the radius above d. Charges at 35, 65 and
    // 200 from the first; the last lies beyond every blast's reach (135 from
    // the third).
    Start({DynamiteEntry(0.0f, 3), DynamiteEntry(35.0f, 3), DynamiteEntry(65.0f, 3), DynamiteEntry(200.0f, 3)});
    Step();
    Task* first = ChargeTask(0);
    ASSERT_NE(first, nullptr);
    const int32_t score = LiveCounters.score;
    HitByPlayer(first, 0);
    ResetSoundCallRecord();
    Step();  // goes off; the blast's task grows it to 10 in this step
    ASSERT_EQ(first->objectWork->action, 1);
    Task* near = ChargeTask(1);
    Task* middle = ChargeTask(2);
    Task* far = ChargeTask(3);
    ASSERT_NE(near, nullptr);
    ASSERT_NE(middle, nullptr);
    ASSERT_NE(far, nullptr);
    int nearStep = -1, middleStep = -1;
    for (int step = 1; step <= 30; ++step) {
        Step();
        if (nearStep < 0 && near->objectWork->action == 1) nearStep = step;
        if (middleStep < 0 && middle->objectWork->action == 1) middleStep = step;
    }
    // Radius 10 x step seen at that step: above 35 from step 4, above 65 from
    // step 7 (the first charge's own blast; the second's adds nothing earlier
    // for the third, 30 away from it: 10 x 3 is not above 30).
    EXPECT_EQ(nearStep, 4);
    EXPECT_EQ(middleStep, 7);
    EXPECT_EQ(far->objectWork->action, 0);
    EXPECT_EQ(CountDynamitesInGroup(3), 1);
    EXPECT_EQ(LiveCounters.score, score + 300);
    EXPECT_EQ(SoundCallCount("Vibrate"), 1);  // a blast is no player's hit
}

TEST_F(DynamiteTest, ATouchingExplosionSetsItOff) {
    struct Case {
        uint8_t kind;
        bool goesOff;
    } const cases[] = {{7, true}, {6, false}, {0, false}};
    static const CollisionShape kBlastShape = {0,     kShapeSphere, 0x77, 0, 0u, {0.0f, 0.0f, 0.0f},
                                               10.0f, 0.0f,         0.0f, 0, 0,  0};
    for (const Case& c : cases) {
        SCOPED_TRACE(int(c.kind));
        Start({DynamiteEntry(0.0f, 4)});
        Step();
        Task* charge = ChargeTask(0);
        ASSERT_NE(charge, nullptr);
        Task* blast = CreateTaskWithWorks(kTaskWorkObject, 5, &EmptyFunction, "blast");
        ASSERT_NE(blast, nullptr);
        blast->objectWork->kind = c.kind;
        blast->objectWork->pos = {5.0f, 0.0f, 0.0f};
        ASSERT_EQ(CollisionInit(blast, &kBlastShape, 1, 1), 1);
        Step(blast);
        Step(blast);
        EXPECT_EQ(charge->objectWork->action, c.goesOff ? 1 : 0);
        EndStage();
    }
}

TEST_F(DynamiteTest, AChargeRemovedBySomethingElseScoresOnceAndLeavesItsGroup) {
    Start({DynamiteEntry(0.0f, 8), DynamiteEntry(30.0f, 8)});
    Step();
    Task* charge = ChargeTask(0);
    ASSERT_NE(charge, nullptr);
    const int32_t score = LiveCounters.score;
    DestroySetObject(charge);
    Step();
    EXPECT_EQ(LiveCounters.score, score + 100);
    EXPECT_EQ(CountDynamitesInGroup(8), 1);
    // Unloading by range is no removal.
    PlayerObjectWorks[0]->pos = {0.0f, 0.0f, -2000.0f};
    Step();
    Step();
    EXPECT_EQ(ChargeTask(1), nullptr);
    EXPECT_EQ(LiveCounters.score, score + 100);
    EXPECT_EQ(CountDynamitesInGroup(8), 1);
}

TEST_F(DynamiteTest, TheStagesFreeScoresNothingAndTheNextStageCountsAfresh) {
    struct Case {
        const char* what;
        bool managerFirst;
    } const cases[] = {{"placements freed first", true}, {"object tasks freed first", false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Start({DynamiteEntry(0.0f, 5), DynamiteEntry(10.0f, 5), DynamiteEntry(300.0f, 5)});
        Step();
        ASSERT_NE(ChargeTask(0), nullptr);
        ASSERT_EQ(CountDynamitesInGroup(5), 3);
        const int32_t score = LiveCounters.score;
        if (c.managerFirst) {
            FreeSetObject();
            FreeObjectTasks();
        } else {
            FreeObjectTasks();
            FreeSetObject();
        }
        SweepDeferredFree(1);
        EXPECT_EQ(LiveCounters.score, score);
        // The next stage places other charges in memory the old data may
        // share: none of the old rows is counted, and its own are.
        FreeSetData(data_);
        data_ = nullptr;
        Start({DynamiteEntry(0.0f, 9)});
        EXPECT_EQ(CountDynamitesInGroup(5), 0);
        Step();
        EXPECT_EQ(CountDynamitesInGroup(9), 1);
        EndStage();
        EXPECT_EQ(LiveCounters.score, score);
    }
}

TEST_F(DynamiteTest, AFullTableLeavesTheEightyFirstChargeUncountedButItStillGoesOff) {
    std::vector<SetEntrySpec> entries;
    for (int i = 0; i < 81; ++i) entries.push_back(DynamiteEntry(float(i % 9) * 20.0f, 1, float(i / 9) * 20.0f));
    Start(entries);
    Step();
    EXPECT_EQ(CountDynamitesInGroup(1), 80);
    Task* last = ChargeTask(80);
    ASSERT_NE(last, nullptr);
    const int32_t score = LiveCounters.score;
    HitByPlayer(last, 1);
    Step();
    EXPECT_EQ(last->objectWork->action, 1);
    EXPECT_EQ(LiveCounters.score, score + 100);
    EXPECT_EQ(CountDynamitesInGroup(1), 80);
}

TEST_F(DynamiteTest, WithoutAnyStageTheCountIsZeroAndAChargeWithoutPlacementIsNotCounted) {
    DynamiteTableReady = 0;
    EXPECT_EQ(CountDynamitesInGroup(0), 0);
    Task* loose = CreateTaskWithWorks(kTaskWorkObject, 2, &ObjectDynamite, "DYNAMITE");
    ASSERT_NE(loose, nullptr);
    Step();
    EXPECT_EQ(DynamiteTableReady, 1);
    EXPECT_EQ(CountDynamitesInGroup(0), 0);
    // Without a slot it frees itself after its flash.
    HitByPlayer(loose, 0);
    Step();
    EXPECT_EQ(loose->objectWork->action, 1);
    for (int i = 0; i < 20; ++i) Step();
    EXPECT_EQ(loose->exec, &FreeTask);
}

}  // namespace
