// Item boxes: the contents by the placement's first parameter, the extra life
// taken once per placement (kind 7 after the keeping restart), a missed
// player's break, a break by touch, the bomb blast's growth and its area test,
// the item panel's icons (their places and hold, and by pixels), and the
// balloon generator's delay.
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "platform/crt.h"
#include "port/qtx_file.h"
#include "src/land/c_colli.h"
#include "src/enemy/enemy.h"
#include "src/kernel/game_flow.h"
#include "src/frontend/hud.h"
#include "src/kernel/memory.h"
#include "src/object/o_itembox.h"
#include "src/object/o_ring.h"
#include "src/object/objects.h"
#include "src/kernel/particlecore.h"
#include "src/player/player.h"
#include "src/player/player_powerup.h"
#include "src/player/playerload.h"
#include "src/player/score.h"
#include "src/kernel/sequence.h"
#include "src/object/set.h"
#include "src/kernel/task.h"
#include "support/resource_tree.h"
#include "port/vx_view.h"
#include "tests/support/screen_scene.h"
#include "tools/fixture/stage_files_writer.h"

namespace {

using fixture::SetEntrySpec;

int ItemBoxLiveTasksNamed(const char* name) {
    int n = 0;
    for (Task* head : TaskLevelHeads) {
        if (head == nullptr) continue;
        Task* t = head;
        do {
            if (t->name != nullptr && std::string(t->name) == name && t->exec != FreeTask) ++n;
            t = t->next;
        } while (t != nullptr && t != head);
    }
    return n;
}

class ItemBoxTest : public ::testing::Test {
protected:
    void SetUp() override {
        InstallAllocatorTable();
        FreeAllTasks();
        SweepDeferredFree(1);
        InitPlayerCommon();
        CurrentStage = 10;
        TwoPlayerMode = 0;
        MissionNumber = 0;
        DemoMode = 0;
        StageEnded = 0;
        HudVisible = 1;
        ResetStageCounters();
        CollisionResetAll();
        crt::srand(3);
        ASSERT_NE(LoadTestCharacter(0, 0, "VantuExec"), nullptr);
        player_ = PlayerTasks[0];
        PlayerObjectWorks[0]->pos = {0, 0, 0};
        CreateParticleCoreTask();
        ExecTaskLevel(1);  // the particle pool (the player's own exec is not run)
        rows_[0] = {kTaskWorkObject, 2, 0x30, 0.0f, &ItemBox, "ITEMBOX"};
        rows_[1] = {kTaskWorkObject, 2, 0, 0.0f, &ItemBoxBalloonGenerator, "ITEMBOXBAL GEN"};
        rows_[2] = {kTaskWorkObject, 2, 0x30, 0.0f, &ItemBoxAir, "ITEMBOXAIR"};
        rows_[3] = {kTaskWorkObject, 2, 0x30, 0.0f, &SGItemBox, "SG_ITEMBOX"};
        rows_[4] = {kTaskWorkObject, 2, 0x30, 0.0f, &ItemBoxBalloon, "ITEMBOXBALLOON"};
        list_ = {5, rows_};
    }
    void TearDown() override {
        FreeSetObject();
        FreeAllTasks();
        FreeSetData(data_);
        data_ = nullptr;
        for (int p = 0; p < kPlayerSlotCount; ++p) ReleasePlayerWork(p);
        FreePlayerCommon();
        SweepDeferredFree(1);
        EXPECT_EQ(BombBlastTask, nullptr);
        EXPECT_EQ(ItemPanelTasks[0], nullptr);
        CurrentStage = 0;
        HiddenObjectMask = 0;
    }
    void Place(const std::vector<SetEntrySpec>& entries) {
        tree_.WriteData("boxes_s.bin", fixture::SetFileBytes(entries));
        tree_.WriteData("boxes_u.bin", fixture::SetFileBytes({}));
        data_ = ReadSetFilePair(0, "boxes_s.bin", "boxes_u.bin");
        ASSERT_NE(data_, nullptr);
        ASSERT_EQ(CreateSetObject(&list_, data_), 1);
    }
    static SetEntrySpec Box(float p1, float x = 0.0f) { return {0, {0, 0, 0}, {x, 0.0f, 0.0f}, {p1, 0.0f, 0.0f}}; }
    // One logic step: the placements, the objects, the effects, then the
    // collision pass (with the player registered when it touches).
    void Step(bool touch = false) {
        ExecTaskLevel(0);
        ExecTaskLevel(2);
        ExecTaskLevel(3);
        if (touch) CollisionRegister(player_);
        CollisionPass();
        SweepDeferredFree(0);
    }
    Task* BoxTask(int slot) const {
        return (SetObjectSlots[slot].flags & kSetSlotLoaded) != 0 ? SetObjectSlots[slot].task : nullptr;
    }
    // A player attack that struck the box (the struck flag and the attacker byte).
    static void Strike(Task* box, int player) {
        box->objectWork->flags |= 0x4;
        GetEnemyWork(box)->catcherPlayer = static_cast<uint8_t>(player);
    }
    // Spawns and grows the boxes (10 frames: 0.11 a frame reaches 1 on the 10th).
    void Grown() {
        for (int i = 0; i < 12; ++i) Step();
    }

    testtree::ResourceTree tree_;
    Task* player_ = nullptr;
    ObjectListRow rows_[5]{};
    ObjectList list_{};
    void* data_ = nullptr;
};

TEST_F(ItemBoxTest, FirstParameterChoosesTheRowHeldWithinTheTable) {
    struct Case {
        float p1;
        int32_t kind;
    } const cases[] = {{12.0f, kItemInvincible}, {10.9f, kItemInvincible}, {-3.0f, kItemSpeedUp}, {-0.5f, kItemSpeedUp},
                       {2.0f, kItemExtraLife},   {2.9f, kItemExtraLife},   {6.0f, kItemBomb},     {9.0f, kItemNothing}};
    for (const Case& c : cases) EXPECT_EQ(ItemBoxContents[ItemBoxRowOf(c.p1)].kind, c.kind) << c.p1;
}

TEST_F(ItemBoxTest, BrokenBoxesGiveTheirContents) {
    // The invincibility last: it doubles the awards that come after it.
    Place({Box(-3.0f, 0.0f), Box(2.0f, 5.0f), Box(3.0f, 10.0f), Box(12.0f, 15.0f)});
    Grown();
    for (int i = 0; i < 4; ++i) ASSERT_NE(BoxTask(i), nullptr) << i;
    for (int i = 0; i < 4; ++i) Strike(BoxTask(i), 0);
    Step();
    // p1 -3: the speed-up (row 0).
    EXPECT_EQ(ItemBoxLiveTasksNamed("PlayerSpeedUp"), 1);
    // p1 2: one life, with its HUD copy and the placement's life-taken flag.
    EXPECT_EQ(LiveCounters.lives[0], 5);
    EXPECT_EQ(HudCounters.lives[0], 5);
    EXPECT_NE(SetObjectSlots[1].flags & kItemSlotLifeTaken, 0);
    // p1 3: ten rings.
    EXPECT_EQ(LiveCounters.rings[0], 10);
    // p1 12: invincibility (row 10).
    EXPECT_NE(PlayerWorks[0]->status & kPlayerStatusInvincible, 0);
    EXPECT_EQ(ItemBoxLiveTasksNamed("Muteki"), 1);
    // Points: 200 + 200 + 100 + 200.
    EXPECT_EQ(LiveCounters.score, 700);
    for (int i = 0; i < 4; ++i) EXPECT_NE(SetObjectSlots[i].flags & kItemSlotBroken, 0) << i;
    // Four icons in the panel, in the order of the breaks.
    ASSERT_NE(ItemPanelOf(0), nullptr);
    EXPECT_EQ(ItemPanelOf(0)->count, 4);
    EXPECT_EQ(ItemPanelOf(0)->icons[0].kind, kItemSpeedUp);
    EXPECT_EQ(ItemPanelOf(0)->icons[3].kind, kItemInvincible);
}

TEST_F(ItemBoxTest, ExtraLifeOncePerPlacementThenTheBoxShowsKind7AndGivesNothing) {
    Place({Box(2.0f)});
    Grown();
    Strike(BoxTask(0), 0);
    Step();
    ASSERT_EQ(LiveCounters.lives[0], 5);
    for (int i = 0; i < 200; ++i) Step();  // the panel's icon comes and goes
    ASSERT_EQ(ItemPanelTasks[0], nullptr);
    ResetSetObjectSlotsKeep();
    Grown();
    Task* box = BoxTask(0);
    ASSERT_NE(box, nullptr);
    EXPECT_EQ(box->objectWork->action, kItemBoxIdle);  // intact again
    EXPECT_EQ(ItemBoxContents[ItemBoxRowOfTask(box)].kind, kItemNothing);
    const int32_t score = LiveCounters.score;
    Strike(box, 0);
    Step();
    EXPECT_EQ(LiveCounters.lives[0], 5);
    EXPECT_EQ(LiveCounters.score, score);
    EXPECT_EQ(ItemPanelTasks[0], nullptr);  // kind 7 shows no icon
    EXPECT_NE(SetObjectSlots[0].flags & kItemSlotBroken, 0);
}

TEST_F(ItemBoxTest, AMissedPlayersBreakGivesNothingButBreaksTheBox) {
    Place({Box(3.0f)});
    Grown();
    PlayerWorks[0]->status |= kPlayerStatusMissed;
    Strike(BoxTask(0), 0);
    Step();
    EXPECT_EQ(LiveCounters.rings[0], 0);
    EXPECT_EQ(LiveCounters.score, 0);
    EXPECT_EQ(ItemPanelTasks[0], nullptr);
    EXPECT_NE(SetObjectSlots[0].flags & kItemSlotBroken, 0);
    Step();
    EXPECT_EQ(BoxTask(0)->objectWork->action, kItemBoxBroken);
    EXPECT_EQ(CollisionGetClass(BoxTask(0)), 4);  // the base stays solid
}

TEST_F(ItemBoxTest, TouchingPlayerBreaksTheBox) {
    Place({Box(4.0f)});
    Grown();
    PlayerObjectWorks[0]->pos = {0.0f, 5.0f, 0.0f};
    for (int i = 0; i < 3 && LiveCounters.rings[0] == 0; ++i) Step(true);
    EXPECT_EQ(LiveCounters.rings[0], 20);
    EXPECT_NE(SetObjectSlots[0].flags & kItemSlotBroken, 0);
}

TEST_F(ItemBoxTest, AirBoxGivesItsItemPopsAndIsGoneForGood) {
    Place({{2, {0, 0, 0}, {20.0f, 0.0f, 0.0f}, {3.0f, 0.0f, 0.0f}}});
    for (int i = 0; i < 24; ++i) Step();  // grows by 0.05 a frame
    Task* box = BoxTask(0);
    ASSERT_NE(box, nullptr);
    ASSERT_EQ(box->objectWork->action, kItemBoxIdle);
    // Its sphere (radius 10) sits 14 above the box, in world terms.
    const CollisionShape& sphere = box->objectWork->collision->shapes[0];
    EXPECT_FLOAT_EQ(sphere.centre.x, 20.0f);
    EXPECT_FLOAT_EQ(sphere.centre.y, 14.0f);
    EXPECT_FLOAT_EQ(sphere.a, 10.0f);
    Strike(box, 0);
    Step();
    EXPECT_EQ(LiveCounters.rings[0], 10);
    // It pops (size 1 to 5 by 0.2 a frame) and is removed for good.
    for (int i = 0; i < 24; ++i) Step();
    EXPECT_EQ(BoxTask(0), nullptr);
    EXPECT_EQ(SetObjectSlots[0].flags & kSetSlotActive, 0);
    for (int i = 0; i < 5; ++i) Step();
    EXPECT_EQ(BoxTask(0), nullptr);
}

TEST_F(ItemBoxTest, HiddenBoxServesOnlyAPlayerWhoSeesHiddenObjectsMissedOrNot) {
    Place({{3, {0, 0, 0}, {0.0f, 0.0f, 0.0f}, {3.0f, 0.0f, 0.0f}}});
    Grown();
    ASSERT_NE(BoxTask(0), nullptr);
    for (int i = 0; i < 5; ++i) Step();
    EXPECT_EQ(LiveCounters.rings[0], 0);  // the player stands in it but does not see it
    HiddenObjectMask = 1;
    PlayerWorks[0]->status |= kPlayerStatusMissed;  // plays no part here
    Step();
    EXPECT_EQ(LiveCounters.rings[0], 10);
    EXPECT_NE(SetObjectSlots[0].flags & kItemSlotBroken, 0);
    Step();  // it vanishes at once, for good
    EXPECT_EQ(BoxTask(0), nullptr);
    EXPECT_EQ(SetObjectSlots[0].flags & kSetSlotActive, 0);
    // Far from the box, nothing is given.
    ResetSetObjectSlotsAll();
    PlayerObjectWorks[0]->pos = {0.0f, 0.0f, 40.0f};
    Grown();
    for (int i = 0; i < 3; ++i) Step();
    EXPECT_EQ(LiveCounters.rings[0], 10);
}

TEST_F(ItemBoxTest, BalloonTouchedInMidAirGivesItsItemAndAHopOf2) {
    Place({{4, {0, 0, 0}, {0.0f, 0.0f, 0.0f}, {4.0f, 0.0f, 0.0f}}});
    Grown();
    ASSERT_NE(BoxTask(0), nullptr);
    ASSERT_EQ(BoxTask(0)->objectWork->action, kItemBoxIdle);
    PlayerObjectWorks[0]->flags = 0;  // off the ground
    PlayerVelocityOf(PlayerVelocityWorks[0])->velocity = {1.0f, -3.0f, 0.5f};
    for (int i = 0; i < 3 && LiveCounters.rings[0] == 0; ++i) Step(true);
    EXPECT_EQ(LiveCounters.rings[0], 20);
    const VxVector& v = PlayerVelocityOf(PlayerVelocityWorks[0])->velocity;
    EXPECT_EQ(v.x, 0.0f);
    EXPECT_EQ(v.y, 2.0f);
    EXPECT_EQ(v.z, 0.0f);
    // It pops (sound, then growing to three times its size) and is gone for good.
    for (int i = 0; i < 50; ++i) Step();
    EXPECT_EQ(BoxTask(0), nullptr);
    EXPECT_EQ(SetObjectSlots[0].flags & kSetSlotActive, 0);
}

TEST_F(ItemBoxTest, BombBlastReaches500After50FramesAndHitsOnlyInsideItsRadius) {
    const VxVector at{100.0f, 0.0f, 0.0f};
    ASSERT_NE(AddItemBoxBomb(&at), nullptr);
    EXPECT_EQ(ItemBoxLiveTasksNamed("ExpManExec"), 1);
    auto inside = [&](float d) {
        const VxVector p{at.x, at.y + d, at.z};
        return BlastAreaHook != nullptr ? BlastAreaHook(&p) : -1;
    };
    EXPECT_EQ(inside(0.0f), 0);  // radius 0: nothing inside yet
    for (int i = 0; i < 10; ++i) Step();
    EXPECT_EQ(inside(99.9f), 1);
    EXPECT_EQ(inside(100.1f), 0);
    EXPECT_EQ(inside(0.1f), 1);  // closer than the 0.025 square counts as at the centre
    for (int i = 10; i < 50; ++i) Step();
    EXPECT_FLOAT_EQ(BombBlasts->radius, 500.0f);
    EXPECT_EQ(inside(499.0f), 1);
    EXPECT_EQ(inside(501.0f), 0);
    Step();  // past its maximum: gone, and the task and the hook with it
    EXPECT_EQ(BombBlasts, nullptr);
    EXPECT_EQ(ItemBoxLiveTasksNamed("ExpManExec"), 0);
    EXPECT_EQ(BlastAreaHook, nullptr);
    EXPECT_EQ(IsInBombBlast(&at), 0);
}

TEST_F(ItemBoxTest, BombBoxStartsTheBlastAtTheBox) {
    Place({Box(6.0f, 40.0f)});
    Grown();
    Strike(BoxTask(0), 0);
    Step();
    ASSERT_NE(BombBlasts, nullptr);
    EXPECT_EQ(BombBlasts->position.x, 40.0f);
    EXPECT_FLOAT_EQ(BombBlasts->maximum, 500.0f);
    for (int i = 0; i < 60; ++i) Step();
}

TEST_F(ItemBoxTest, ThreeQuickBreaksLineUpIconsAt400320240HeldFor60Frames) {
    Place({Box(3.0f, 0.0f), Box(4.0f, 5.0f), Box(1.0f, 10.0f)});
    Grown();
    for (int i = 0; i < 3; ++i) {
        Strike(BoxTask(i), 0);
        Step();
    }
    ItemPanel* panel = ItemPanelOf(0);
    ASSERT_NE(panel, nullptr);
    ASSERT_EQ(panel->count, 3);
    Task* task = ItemPanelTasks[0];
    int steps = 0;
    while (task->objectWork->action == 1 && steps < 100) {
        Step();
        ++steps;
    }
    ASSERT_EQ(task->objectWork->action, 2);
    const float want[] = {400.0f, 320.0f, 240.0f};
    const int32_t kinds[] = {kItemTenRings, kItemTwentyRings, kItemFiveRings};
    for (int i = 0; i < 3; ++i) {
        EXPECT_EQ(panel->icons[i].x, want[i]) << i;
        EXPECT_EQ(panel->icons[i].kind, kinds[i]) << i;
        EXPECT_EQ(panel->icons[i].size, 64.0f) << i;
    }
    for (int i = 0; i < 60; ++i) {
        Step();
        ASSERT_EQ(task->objectWork->action, 2) << i;
    }
    Step();
    EXPECT_EQ(task->objectWork->action, 3);  // shrinking from here
    for (int i = 0; i < 70; ++i) Step();
    EXPECT_EQ(ItemPanelTasks[0], nullptr);
}

TEST_F(ItemBoxTest, PanelIgnoresKind7OtherPlayersAndAHiddenHudAndHoldsTwenty) {
    ShowItemPanel(0, kItemNothing);
    ShowItemPanel(2, kItemTenRings);
    HudVisible = 0;
    ShowItemPanel(0, kItemTenRings);
    EXPECT_EQ(ItemPanelTasks[0], nullptr);
    HudVisible = 1;
    for (int i = 0; i < 25; ++i) ShowItemPanel(1, kItemTenRings);
    ASSERT_NE(ItemPanelOf(1), nullptr);
    EXPECT_EQ(ItemPanelOf(1)->count, kItemPanelCapacity);
    FreeTask(ItemPanelTasks[1]);
    EXPECT_EQ(ItemPanelTasks[1], nullptr);
}

TEST_F(ItemBoxTest, BalloonGeneratorWaits121FramesAfterItsBalloonIsGone) {
    Place({{1, {120, 0, 0}, {0.0f, 0.0f, 0.0f}, {0.0f, 0.0f, 0.0f}}});
    Step();  // the generator loads
    Task* gen = BoxTask(0);
    ASSERT_NE(gen, nullptr);
    // From a counter of 0 (angle Z): 121 steps without a balloon, the 122nd makes it.
    int waited = 0;
    while (gen->child == nullptr && waited < 300) {
        Step();
        ++waited;
    }
    EXPECT_EQ(waited, 122);
    // Pop the balloon: it is removed once its size passes 3.
    Task* balloon = gen->child;
    ASSERT_NE(balloon->objectWork, nullptr);
    balloon->objectWork->action = kItemBoxBroken;
    balloon->objectWork->scale.z = 3.0f;
    Step();  // the balloon removes itself
    Step();  // and is unlinked after the generator's exec
    ASSERT_EQ(gen->child, nullptr);
    int absent = 0;
    for (int i = 0; i < 400; ++i) {
        Step();
        if (gen->child != nullptr) break;
        ++absent;
    }
    EXPECT_EQ(absent, 121);
    // The new balloon's row is one of the generator's list.
    const int32_t row = crt::FloatToInt(gen->child->objectWork->scale.x);
    EXPECT_TRUE(row == 0 || row == 1 || row == 3 || row == 4 || row == 5) << row;
}

TEST_F(ItemBoxTest, StagesInstallThePanelAndTheBlastInTheirHookSlots) {
    for (CommonObjectHook& hook : CommonObjectHooks) hook = nullptr;
    FillCommonObjectHooks();
    reinterpret_cast<ItemPanelHookFn>(CommonObjectHooks[kHookItemPanel])(0, kItemTBarrier);
    ASSERT_NE(ItemPanelOf(0), nullptr);
    EXPECT_EQ(ItemPanelOf(0)->icons[0].kind, kItemTBarrier);
    const VxVector at{1.0f, 2.0f, 3.0f};
    EXPECT_NE(reinterpret_cast<ItemBoxBlastHookFn>(CommonObjectHooks[kHookItemBoxBlast])(&at), nullptr);
    EXPECT_EQ(BombBlasts->maximum, 500.0f);
    ReleaseCommonObjectHooks();
    EXPECT_EQ(CommonObjectHooks[kHookItemPanel], nullptr);
    FreeAllTasks();
}

// The panel drawn off-screen: three icons in three colours at their places.
class ItemPanelDrawTest : public screentest::ScreenScene {
protected:
    void SetUp() override {
        ScreenScene::SetUp();
        InstallAllocatorTable();
        FreeAllTasks();
        HudVisible = 1;
        ActiveViewportCount = 1;
        CurrentViewportIndex = 0;
    }
    void TearDown() override {
        FreeAllTasks();
        SweepDeferredFree(1);
        ScreenScene::TearDown();
    }
};

TEST_F(ItemPanelDrawTest, IconsAreDrawnAt400320And240OnTheRow370) {
    ShowItemPanel(0, kItemTenRings);
    ShowItemPanel(0, kItemNBarrier);
    ShowItemPanel(0, kItemInvincible);
    Task* task = ItemPanelTasks[0];
    ASSERT_NE(task, nullptr);
    for (int i = 0; i < 40 && task->objectWork->action == 1; ++i) task->exec(task);
    ASSERT_EQ(task->objectWork->action, 2);
    ClearFrame();
    task->display4(task);
    const auto frame = Frame();
    struct Spot {
        int x;
        int32_t kind;
    } const spots[] = {{400, kItemTenRings}, {320, kItemNBarrier}, {240, kItemInvincible}};
    for (const Spot& s : spots) {
        // The centre and a point 28 from it (inside the 64-wide square) carry the colour.
        for (int dx : {0, -28, 28}) {
            const uint32_t got = Pixel(frame, s.x + dx, 370);
            EXPECT_TRUE(screentest::NearColor(got | 0xFF000000u, ItemIconColor(s.kind), 4))
                << s.x + dx << " " << std::hex << got;
        }
    }
    // Between the squares (80 apart, 64 wide) and above the row: background.
    EXPECT_TRUE((Pixel(frame, 360, 370) & 0x00FFFFFFu) == 0) << std::hex << Pixel(frame, 360, 370);
    EXPECT_TRUE((Pixel(frame, 320, 300) & 0x00FFFFFFu) == 0) << std::hex << Pixel(frame, 320, 300);
    EXPECT_EQ(ItemIconScreenX(400.0f, 640.0f, 480.0f), 400.0f);
    // A 16:9 screen widens by (16/9) / (4/3) - 1 = 1/3 of the distance from 320.
    EXPECT_FLOAT_EQ(ItemIconScreenX(400.0f, 1280.0f, 720.0f), 400.0f + 80.0f / 3.0f);
    FreeTask(task);
}

}  // namespace
