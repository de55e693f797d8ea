// The walker's gun and lock-on: a press fires one bullet and opens the beam
// for 360 frames; holding sweeps locks, one per search every 8 frames, never
// more than 32; a beam held past its time drops the locks unlaunched; a
// release launches one homing shot every 8 frames, nearest target first; with
// the power gun each arrival grows into a blast; a destroyed target lets its
// marker go.
#include "src/figure/walker/walker_gun.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <map>

#include "support/walker_gun_scene.h"

namespace {

using namespace walkertest;

class WalkerGunTest : public WalkerGunScene {};

TEST_F(WalkerGunTest, APressFiresOneBulletAndOpensTheBeam) {
    WalkerWork* walker = MakeWalker(0, kWalkerIdGrimbolt);
    ASSERT_NE(walker, nullptr);
    Pad(true, true);
    Step();
    EXPECT_EQ(ChildrenWith(PlayerTasks[0], WalkerBulletExecutor).size(), 1u);
    // 360 at the shot; the same step's aiming takes the first frame of it.
    EXPECT_EQ(walker->lockTimer, 360 - 1);
    EXPECT_EQ(walker->gunCooldown, 13);
    ASSERT_EQ(Calls("sound").size(), 1u);
    EXPECT_EQ(Calls("sound")[0].a, 0x2012);
    ASSERT_EQ(Calls("vibrate").size(), 1u);
    EXPECT_EQ(Calls("vibrate")[0].b, 45);
    EXPECT_EQ(Calls("vibrate")[0].c, 4);

    // Held, no new press: no second bullet while the cooldown runs or after.
    Pad(true);
    Steps(20);
    EXPECT_EQ(Calls("sound").size(), 1u);
    // A second press after the cooldown fires again.
    Pad(true, true);
    Step();
    EXPECT_EQ(
        std::count_if(Log().begin(), Log().end(), [](const Call& c) { return c.what == "sound" && c.a == 0x2012; }), 2);
}

TEST_F(WalkerGunTest, HoldingTakesOneLockPerSearchNearestFirst) {
    WalkerWork* walker = MakeWalker(0, kWalkerIdGrimbolt);
    ASSERT_NE(walker, nullptr);
    // Five targets under the beam, made far to near.
    std::vector<Task*> targets;
    for (float z : {300.0f, 250.0f, 200.0f, 150.0f, 100.0f}) targets.push_back(MakeTarget({0, 10, z}));
    Step();  // the targets enter the collision lists
    Pad(true, true);
    std::vector<int> lockFrames;
    int16_t pending = 0;
    for (int i = 0; i < 60; ++i) {
        Step();
        Pad(true);
        if (walker->pendingLocks != pending) {
            EXPECT_EQ(walker->pendingLocks, pending + 1) << "one lock per search";
            EXPECT_EQ(walker->lockInterval, 7);
            lockFrames.push_back(i);
            pending = walker->pendingLocks;
        }
    }
    EXPECT_EQ(walker->pendingLocks, 5);
    ASSERT_EQ(lockFrames.size(), 5u);
    for (size_t k = 1; k < lockFrames.size(); ++k) EXPECT_EQ(lockFrames[k] - lockFrames[k - 1], 8);
    // The list holds them nearest first; each target holds its marker.
    std::vector<float> order;
    for (Task* m = walker->lockList; m != nullptr; m = WalkerLockOf(m)->next)
        order.push_back(WalkerLockOf(m)->target->objectWork->pos.z);
    EXPECT_EQ(order, (std::vector<float>{100, 150, 200, 250, 300}));
    for (Task* t : targets) EXPECT_NE(GetEnemyWork(t)->heldObject, nullptr);
    EXPECT_EQ(
        std::count_if(Log().begin(), Log().end(), [](const Call& c) { return c.what == "sound" && c.a == 0x200F; }), 5);
}

TEST_F(WalkerGunTest, TheThirtyThirdLockIsNeverTaken) {
    WalkerWork* walker = MakeWalker(0, kWalkerIdGrimbolt);
    ASSERT_NE(walker, nullptr);
    for (int i = 0; i < 40; ++i) MakeTarget({0, 10, 60.0f + 8.0f * static_cast<float>(i)});
    Step();
    Pad(true, true);
    Step();
    Pad(true);
    Steps(33 * 8 + 20);  // time for 35 searches, within the 360 frames of beam
    EXPECT_EQ(walker->pendingLocks, 32);
    EXPECT_EQ(ChildrenWith(PlayerTasks[0], WalkerLockExec).size(), 32u);
    int held = 0;
    Task* first = TaskLevelHeads[2];
    for (Task* t = first; t != nullptr;) {
        if (EnemyWork* e = GetEnemyWork(t); e != nullptr && e->heldObject != nullptr) ++held;
        t = t->next;
        if (t == first) break;
    }
    EXPECT_EQ(held, 32);
}

TEST_F(WalkerGunTest, ABeamHeldPastItsTimeDropsThePendingLocksUnlaunched) {
    WalkerWork* walker = MakeWalker(0, kWalkerIdGrimbolt);
    ASSERT_NE(walker, nullptr);
    std::vector<Task*> targets{MakeTarget({0, 10, 100}), MakeTarget({0, 10, 200}), MakeTarget({0, 10, 300})};
    Step();
    Pad(true, true);
    Step();
    Pad(true);
    Steps(100);
    ASSERT_EQ(walker->pendingLocks, 3);
    Steps(360 - 101);  // the last frame of the beam
    EXPECT_EQ(walker->pendingLocks, 3);
    Steps(3);
    EXPECT_EQ(walker->lockTimer, 0);
    EXPECT_EQ(walker->pendingLocks, 0);
    EXPECT_EQ(walker->lockList, nullptr);
    EXPECT_TRUE(ChildrenWith(PlayerTasks[0], WalkerLockExec).empty());
    for (Task* t : targets) EXPECT_EQ(GetEnemyWork(t)->heldObject, nullptr);
    // Letting go afterwards launches nothing.
    Pad(false);
    Steps(40);
    EXPECT_EQ(ChildrenWith(PlayerTasks[0], WalkerHomingShotExec).size(), 0u);
    EXPECT_EQ(CountLevel(5, WalkerTimeSubtractingTask), 0);
    EXPECT_EQ(std::count_if(Log().begin(), Log().end(),
                            [](const Call& c) { return c.what == "sound" && (c.a == 0x2010 || c.a == 0x2011); }),
              0);
}

TEST_F(WalkerGunTest, AReleaseLaunchesOneShotEveryEightFramesNearestTargetFirst) {
    WalkerWork* walker = MakeWalker(0, kWalkerIdGrimbolt);
    ASSERT_NE(walker, nullptr);
    Task* a = MakeTarget({0, 10, 150});
    Task* b = MakeTarget({-20, 10, 250});
    Task* c = MakeTarget({0, 10, 350});
    Step();
    Pad(true, true);
    Step();
    Pad(true);
    Steps(30);
    ASSERT_EQ(walker->pendingLocks, 3);
    // The walker steps beside the farthest target: launch order follows the
    // distance from the walker, not the lock order.
    PlayerObjectWorks[0]->pos = {0, 0, 400};
    Pad(false);
    std::map<Task*, int> launched;
    for (int i = 0; i < 40; ++i) {
        Step();
        for (Task* m : ChildrenWith(PlayerTasks[0], WalkerHomingShotExec)) {
            Task* target = WalkerLockOf(m)->target;
            if (target != nullptr && launched.count(target) == 0) launched[target] = i;
        }
    }
    ASSERT_EQ(launched.size(), 3u);
    EXPECT_EQ(launched[b] - launched[c], 8);
    EXPECT_EQ(launched[a] - launched[b], 8);
    EXPECT_EQ(
        std::count_if(Log().begin(), Log().end(), [](const Call& x) { return x.what == "sound" && x.a == 0x2010; }), 3);
    EXPECT_EQ(walker->recoilAngle == 0 || walker->recoilAngle >= 0x4000, true);
}

TEST_F(WalkerGunTest, WithThePowerGunAnArrivalGrowsIntoABlastFromTwoByThreeToFifty) {
    WalkerWork* walker = MakeWalker(0, kWalkerIdGrimbolt, kPlayerUpgradeScientistWalkerPowerGun);
    ASSERT_NE(walker, nullptr);
    Task* target = MakeTarget({0, 12, 120});
    Step();
    Pad(true, true);
    Step();
    Pad(true);
    Steps(3);
    ASSERT_EQ(walker->pendingLocks, 1);
    Pad(false);
    Task* shot = nullptr;
    std::vector<float> radii;
    bool ended = false;
    for (int i = 0; i < 120 && !ended; ++i) {
        Step();
        if (shot == nullptr) {
            auto shots = ChildrenWith(PlayerTasks[0], WalkerHomingShotExec);
            auto blasts = ChildrenWith(PlayerTasks[0], WalkerBlastExec);
            if (!shots.empty()) shot = shots[0];
            if (!blasts.empty()) shot = blasts[0];
        }
        if (shot != nullptr && shot->exec == WalkerBlastExec) radii.push_back(shot->objectWork->scale.x);
        if (shot != nullptr && shot->exec == FreeTask && !radii.empty()) {
            radii.push_back(shot->objectWork->scale.x);
            ended = true;
        }
    }
    ASSERT_TRUE(ended);
    std::vector<float> expected;
    for (float r = 2.0f; r < 50.0f; r += 3.0f) expected.push_back(r);
    expected.push_back(50.0f);
    EXPECT_EQ(radii, expected);
    EXPECT_NE(target->objectWork->flags & 4, 0);
    EXPECT_EQ(GetEnemyWork(target)->attacker, 0);
    EXPECT_EQ(
        std::count_if(Log().begin(), Log().end(), [](const Call& x) { return x.what == "sound" && x.a == 0x2011; }), 1);
}

TEST_F(WalkerGunTest, ADestroyedTargetLetsItsMarkerGoAndOnlyRealEnemiesAreLocked) {
    WalkerWork* walker = MakeWalker(0, kWalkerIdGrimbolt);
    ASSERT_NE(walker, nullptr);
    Task* target = MakeTarget({0, 10, 100});
    // A class-2 object nearer the walker whose velocity slot holds something
    // else than an enemy record: never locked, never written to.
    Task* other = CreateTaskWithWorks(kTaskWorkObject | kTaskWorkVelocity, 2, TargetExec, "object");
    other->objectWork->pos = {0, 10, 60};
    CollisionInit(other, &kTargetBody, 1, 2);
    uint8_t before[sizeof(PlayerVelocityWork)];
    std::memcpy(before, other->velocityWork, sizeof before);
    Step();
    Pad(true, true);
    Step();
    Pad(true);
    Steps(20);
    EXPECT_EQ(walker->pendingLocks, 1);
    EXPECT_EQ(std::memcmp(before, other->velocityWork, sizeof before), 0);
    Task* marker = walker->lockList;
    ASSERT_NE(marker, nullptr);
    EXPECT_EQ(WalkerLockOf(marker)->target, target);
    // The enemy is destroyed: its destructor lets the marker go, which ends.
    FreeTask(target);
    EXPECT_EQ(WalkerLockOf(marker)->target, nullptr);
    Steps(2);
    EXPECT_EQ(walker->pendingLocks, 0);
    EXPECT_TRUE(ChildrenWith(PlayerTasks[0], WalkerLockExec).empty());
}

TEST_F(WalkerGunTest, TheScientistsWalkerInCostumeOneFiresButNeverLocks) {
    WalkerWork* walker = MakeWalker(0, kWalkerIdGrimbolt);
    ASSERT_NE(walker, nullptr);
    walker->player.costume = 1;
    MakeTarget({0, 10, 100});
    Step();
    Pad(true, true);
    Step();
    Pad(true);
    Steps(20);
    ASSERT_FALSE(Calls("sound").empty());
    EXPECT_EQ(Calls("sound")[0].a, 0x2012);
    EXPECT_EQ(walker->pendingLocks, 0);
    EXPECT_EQ(walker->aimActive, 0);
    EXPECT_EQ(
        std::count_if(Log().begin(), Log().end(), [](const Call& c) { return c.what == "sound" && c.a == 0x200F; }), 0);
}

TEST_F(WalkerGunTest, TheOtherWalkerIsLockedThroughItsOwnFieldUnlessItIsDown) {
    WalkerWork* walker = MakeWalker(0, kWalkerIdGrimbolt);
    WalkerWork* other = MakeWalker(1, kWalkerIdFerrin, 0, {0, 0, 200});
    ASSERT_NE(walker, nullptr);
    ASSERT_NE(other, nullptr);
    other->player.status = kPlayerStatusMissed;  // down: not a candidate
    Step();
    Pad(true, true);
    Step();
    Pad(true);
    Steps(3);
    EXPECT_EQ(walker->pendingLocks, 0);
    other->player.status = 0;
    Steps(8);
    ASSERT_EQ(walker->pendingLocks, 1);
    ASSERT_NE(walker->lockList, nullptr);
    EXPECT_EQ(other->lockedBy, walker->lockList);
    EXPECT_EQ(WalkerLockOf(walker->lockList)->target, PlayerTasks[1]);
    // Locked already: never a second marker on it.
    Steps(30);
    EXPECT_EQ(walker->pendingLocks, 1);
    // The beam ends: the marker goes and the field is clear again.
    Steps(360);
    EXPECT_EQ(walker->pendingLocks, 0);
    EXPECT_EQ(other->lockedBy, nullptr);
}

}  // namespace
