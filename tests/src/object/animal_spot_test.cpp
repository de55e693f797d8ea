// Animal spots and special volumes: the pipe that frees an animal 30 frames
// after action 42 beside it, once; the spot's box and ellipsoid (a size of 0
// or less holds nothing) and its nearest player; the sliding block's switch
// presser entry; the two special volumes' kinds and shapes.
#include "src/object/o_minimal_spot.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>

#include "src/kernel/memory.h"
#include "src/kernel/task.h"
#include "src/land/c_colli.h"
#include "src/land/land.h"
#include "src/object/enemy_work.h"
#include "src/object/minimal.h"
#include "src/object/o_carry.h"
#include "src/object/set.h"
#include "src/player/player.h"
#include "support/object_kernel_hooks.h"
#include "support/stand_in_player.h"
#include "support/object_step_frame.h"

namespace {

using objecttest::StandInPlayer;

class AnimalSpotTest : public ::testing::Test {
protected:
    void SetUp() override {
        hooks_.Install();
        frame_.Begin(100);
        CollisionResetAll();
        ResetGravity();
        for (const VxVector*& e : SwitchPressers) e = nullptr;
    }
    void TearDown() override {
        FreeAllTasks();
        CollisionResetAll();
        for (int p = 0; p < 2; ++p) {
            PlayerObjectWorks[p] = nullptr;
            PlayerWorks[p] = nullptr;
        }
        frame_.End();
        hooks_.Restore();
    }
    Task* Place(TaskCallback load, uint32_t works, VxVector at, VxAngle3 ang, VxVector scale, SetObjectSlot* slot) {
        Task* t = CreateTaskWithWorks(works, 2, load, "spot");
        if (t == nullptr) return nullptr;
        t->objectWork->pos = at;
        t->objectWork->ang = ang;
        t->objectWork->scale = scale;
        if (slot != nullptr) {
            slot->flags = static_cast<uint16_t>(slot->flags | kSetSlotKeepLoaded | kSetSlotLoaded | kSetSlotActive);
            slot->task = t;
            t->setEntry = slot;
        }
        ExecTaskLevel(2);
        return t;
    }
    sampletest::ObjectStepFrame frame_;
    sampletest::ObjectKernelHooks hooks_;
};

// ---- The pipe

TEST_F(AnimalSpotTest, PipeKindIsTheTruncatedScaleModuloThree) {
    struct Case {
        float scaleX;
        int32_t kind;
    } const cases[] = {{4.7f, 1}, {0.0f, 0}, {0.99f, 0}, {2.9f, 2}, {3.0f, 0}, {5.99f, 2}, {10.0f, 1}};
    for (const Case& c : cases) EXPECT_EQ(PomuPipeKind(c.scaleX), c.kind) << c.scaleX;
}

TEST_F(AnimalSpotTest, PipeFreesItsAnimal30FramesAfterActionOnce) {
    StandInPlayer player;
    player.Make(0, {100, 0, 100});
    SetObjectSlot slot{};
    Task* pipe = Place(&PomuPipe, kTaskWorkObject, {10, 20, 30}, {0, 0, 0}, {4.7f, 0, 0}, &slot);
    ASSERT_NE(pipe, nullptr);
    ASSERT_EQ(pipe->exec, &PomuPipeExec);
    ASSERT_NE(pipe->objectWork->collision, nullptr);
    EXPECT_EQ(pipe->objectWork->collision->shapes[0].form, kShapeCapsule);
    EXPECT_EQ(pipe->objectWork->collision->collisionClass, 4);
    // Far away: nothing offered.
    ExecTaskLevel(2);
    EXPECT_EQ(player.work.offeredAction, 0);
    // Beside it (within 13): action 42 is offered.
    player.task->objectWork->pos = {10, 20, 40};
    ExecTaskLevel(2);
    EXPECT_EQ(player.work.offeredAction, kSpotAction);
    // The player performs it: the wobble starts at once.
    player.task->objectWork->action = kSpotAction;
    LastSpawnedMinimal = nullptr;
    ExecTaskLevel(2);
    player.task->objectWork->action = 0;
    EXPECT_FLOAT_EQ(PomuPipeWobble(pipe), 0.08f);
    int frames = 0;
    while (LastSpawnedMinimal == nullptr && frames < 100) {
        ExecTaskLevel(2);
        ++frames;
    }
    EXPECT_EQ(frames, 30);
    ASSERT_NE(LastSpawnedMinimal, nullptr);
    // Selector 1: slot 2 or 3; out of the mouth, (0, 3, 2) from the unturned pipe.
    const MinimalWork* m = MinimalWorkOf(LastSpawnedMinimal);
    ASSERT_NE(m, nullptr);
    EXPECT_TRUE(m->slot == 2 || m->slot == 3) << m->slot;
    EXPECT_FLOAT_EQ(LastSpawnedMinimal->objectWork->pos.x, 10.0f);
    EXPECT_FLOAT_EQ(LastSpawnedMinimal->objectWork->pos.y, 23.0f);
    EXPECT_FLOAT_EQ(LastSpawnedMinimal->objectWork->pos.z, 32.0f);
    EXPECT_EQ(slot.savedByte, 1);
    EXPECT_EQ(slot.flags & kSpotUsedFlag, kSpotUsedFlag);
    // Used: no longer offered, and a second action frees nothing.
    LastSpawnedMinimal = nullptr;
    player.work.offeredAction = 0;
    player.task->objectWork->action = kSpotAction;
    for (int i = 0; i < 400; ++i) ExecTaskLevel(2);
    EXPECT_EQ(LastSpawnedMinimal, nullptr);
    EXPECT_EQ(player.work.offeredAction, 0);
    // It keeps its collision and its wobble dies out.
    EXPECT_EQ(pipe->exec, &PomuPipeExec);
    EXPECT_LT(std::fabs(PomuPipeWobble(pipe)), 0.01f);
}

TEST_F(AnimalSpotTest, WobbleIsADampedSpring) {
    StandInPlayer player;
    player.Make(0, {0, 0, 5});
    SetObjectSlot slot{};
    Task* pipe = Place(&PomuPipe, kTaskWorkObject, {0, 0, 0}, {0, 0, 0}, {0, 0, 0}, &slot);
    ASSERT_NE(pipe, nullptr);
    player.task->objectWork->action = kSpotAction;
    ExecTaskLevel(2);  // w = 0 + 0.08, u = 0.08 x 0.95 - w x 0.15
    float w = 0.08f, u = 0.08f * 0.95f - 0.08f * 0.15f;
    EXPECT_FLOAT_EQ(PomuPipeWobble(pipe), w);
    for (int i = 0; i < 10; ++i) {
        ExecTaskLevel(2);
        w += u;
        u = u * 0.95f - w * 0.15f;
    }
    EXPECT_FLOAT_EQ(PomuPipeWobble(pipe), w);
}

TEST_F(AnimalSpotTest, WalkersReachThePipeFromFurther) {
    struct Case {
        int8_t character;
        float distance;
        bool offered;
    } const cases[] = {{0, 12.0f, true}, {0, 20.0f, false}, {7, 20.0f, true}, {6, 24.0f, true}, {6, 26.0f, false}};
    for (const Case& c : cases) {
        StandInPlayer player;
        player.Make(0, {0, 0, c.distance});
        player.work.characterId = c.character;
        SetObjectSlot slot{};
        Task* pipe = Place(&PomuPipe, kTaskWorkObject, {0, 0, 0}, {0, 0, 0}, {0, 0, 0}, &slot);
        ASSERT_NE(pipe, nullptr);
        ExecTaskLevel(2);
        EXPECT_EQ(player.work.offeredAction == kSpotAction, c.offered) << int(c.character) << " at " << c.distance;
        FreeAllTasks();
    }
}

TEST_F(AnimalSpotTest, PipeWithoutAPlacementNeverReacts) {
    StandInPlayer player;
    player.Make(0, {0, 0, 5});
    player.task->objectWork->action = kSpotAction;
    Task* pipe = Place(&PomuPipe, kTaskWorkObject | kTaskWorkVelocity, {0, 0, 0}, {0, 0, 0}, {0, 0, 0}, nullptr);
    ASSERT_NE(pipe, nullptr);
    LastSpawnedMinimal = nullptr;
    for (int i = 0; i < 40; ++i) ExecTaskLevel(2);
    EXPECT_EQ(LastSpawnedMinimal, nullptr);
    EXPECT_EQ(player.work.offeredAction, 0);
    EXPECT_EQ(PomuPipeWobble(pipe), 0.0f);
}

TEST_F(AnimalSpotTest, MouthFollowsThePipesTurn) {
    // Turned a quarter about Z: the local up (0, 3, 0) lies along -x or +x;
    // its length and the forward 2 stay.
    SetObjectSlot slot{};
    Task* pipe = Place(&PomuPipe, kTaskWorkObject, {0, 0, 0}, {0, 0, 0x4000}, {0, 0, 0}, &slot);
    ASSERT_NE(pipe, nullptr);
    const VxVector m = PomuPipeMouth(pipe);
    EXPECT_NEAR(std::fabs(m.x), 3.0f, 1e-4f);
    EXPECT_NEAR(m.y, 0.0f, 1e-4f);
    EXPECT_NEAR(m.z, 2.0f, 1e-4f);
}

// ---- The animal spot

TEST_F(AnimalSpotTest, SpotVolumeBoxAndEllipsoid) {
    struct Case {
        const char* what;
        int32_t angZ;
        VxVector scale;
        int32_t angY;
        VxVector point;
        bool inside;
    } const cases[] = {
        {"ellipsoid radius 10, near its edge", 0, {0, 0, 0}, 0, {9.9f, 0, 0}, true},
        {"ellipsoid radius 10, on its edge", 0, {0, 0, 0}, 0, {10.0f, 0, 0}, false},
        {"ellipsoid radius 10, diagonal 9.9", 0, {0, 0, 0}, 0, {7.0f, 7.0f, 0}, true},
        {"ellipsoid radius 10, diagonal 10.04", 0, {0, 0, 0}, 0, {7.1f, 7.1f, 0}, false},
        {"cube half 10, its corner", 1, {0, 0, 0}, 0, {9.9f, -9.9f, 9.9f}, true},
        {"cube half 10, beyond a face", 1, {0, 0, 0}, 0, {0, 10.0f, 0}, false},
        {"stretched along x", 1, {20, 0, 0}, 0, {25.0f, 0, 0}, true},
        {"stretched along x, turned a quarter: along z", 1, {20, 0, 0}, 0x4000, {0, 0, 25.0f}, true},
        {"stretched along x, turned a quarter: not along x", 1, {20, 0, 0}, 0x4000, {25.0f, 0, 0}, false},
        // A size of 0 or less holds nothing, not even its centre.
        {"scale -10: size 0", 0, {-10, 0, 0}, 0, {0, 0, 0}, false},
        {"scale -10 as a box", 1, {0, -10, 0}, 0, {0, 0, 0}, false},
        {"scale -25: turned inside out", 0, {0, 0, -25}, 0, {0, 0, 0}, false},
        {"scale -25, a point that would pass inside out", 1, {-25, -25, -25}, 0, {1, 1, 1}, false},
    };
    for (const Case& c : cases) {
        ObjectWork spot{};
        spot.pos = {100, 50, -20};
        spot.ang = {0, c.angY, c.angZ};
        spot.scale = c.scale;
        const VxVector p = {spot.pos.x + c.point.x, spot.pos.y + c.point.y, spot.pos.z + c.point.z};
        EXPECT_EQ(InsideAnimalSpot(&spot, &p), c.inside) << c.what;
    }
}

TEST_F(AnimalSpotTest, SpotFreesAnAnimalForTheNearestPlayerAndIsGoneForGood) {
    StandInPlayer near, far;
    near.Make(0, {15, 0, 0});  // nearer, outside
    far.Make(1, {0, 0, -35});  // inside the stretched volume, but further
    SetObjectSlot slot{};
    // A box of half extents (10, 10, 40); kind bits 0x20: 2.
    Task* spot = Place(&AnimalSpot, kTaskWorkObject, {0, 0, 0}, {0, 0, 0x21}, {0, 0, 30}, &slot);
    ASSERT_NE(spot, nullptr);
    ASSERT_EQ(spot->exec, &AnimalSpotExec);
    far.work.actionBytes[0] = kSpotAction;
    LastSpawnedMinimal = nullptr;
    for (int i = 0; i < 3; ++i) ExecTaskLevel(2);
    EXPECT_EQ(LastSpawnedMinimal, nullptr);
    EXPECT_EQ(far.work.offeredAction, 0);
    EXPECT_EQ(near.work.offeredAction, 0);
    // The nearer player steps in: offered, then it frees the animal at the centre.
    near.task->objectWork->pos = {0, 0, 20};
    ExecTaskLevel(2);
    EXPECT_EQ(near.work.offeredAction, kSpotAction);
    EXPECT_EQ(LastSpawnedMinimal, nullptr);
    near.work.actionBytes[0] = kSpotAction;
    ExecTaskLevel(2);
    ASSERT_NE(LastSpawnedMinimal, nullptr);
    const MinimalWork* m = MinimalWorkOf(LastSpawnedMinimal);
    ASSERT_NE(m, nullptr);
    EXPECT_TRUE(m->slot == 0 || m->slot == 1) << m->slot;
    EXPECT_FLOAT_EQ(LastSpawnedMinimal->objectWork->pos.y, 0.0f);
    EXPECT_EQ(spot->exec, &FreeTask);
    EXPECT_EQ(slot.flags & kSpotUsedFlag, kSpotUsedFlag);
    EXPECT_EQ(slot.flags & kSetSlotActive, 0);
    ExecTaskLevel(2);  // freed
    // Loaded again (say after a restart made the slot active): refused at once.
    slot.flags = static_cast<uint16_t>(slot.flags | kSetSlotActive);
    LastSpawnedMinimal = nullptr;
    Task* again = Place(&AnimalSpot, kTaskWorkObject, {0, 0, 0}, {0, 0, 0x21}, {0, 0, 30}, &slot);
    ASSERT_NE(again, nullptr);
    EXPECT_EQ(again->exec, &FreeTask);
    EXPECT_EQ(slot.flags & (kSetSlotActive | kSetSlotLoaded), 0);
    ExecTaskLevel(2);
    EXPECT_EQ(LastSpawnedMinimal, nullptr);
}

// ---- The sliding block and the special volumes

TEST_F(AnimalSpotTest, SlidingBlockPressesSwitchesWhileItLives) {
    SetObjectSlot slots[2] = {};
    Task* block = Place(&SlidingBlock, kTaskWorkObject | kTaskWorkVelocity, {5, 6, 7}, {0, 0, 0}, {0, 0, 0}, &slots[0]);
    ASSERT_NE(block, nullptr);
    EXPECT_EQ(block->objectWork->kind, 11);
    ASSERT_NE(block->objectWork->collision, nullptr);
    EXPECT_EQ(block->objectWork->collision->shapeCount, 2);
    EXPECT_FLOAT_EQ(block->objectWork->collision->shapes[0].a, 10.2f);
    EXPECT_EQ(SwitchPressers[0], &block->objectWork->pos);
    FreeTask(block);
    EXPECT_EQ(SwitchPressers[0], nullptr);
    // A full table leaves a block out; it still slides.
    static const VxVector taken{};
    for (const VxVector*& e : SwitchPressers) e = &taken;
    Task* left = Place(&SlidingBlock, kTaskWorkObject | kTaskWorkVelocity, {0, 0, 0}, {0, 0, 0}, {0, 0, 0}, &slots[1]);
    ASSERT_NE(left, nullptr);
    for (const VxVector* e : SwitchPressers) EXPECT_EQ(e, &taken);
    ExecTaskLevel(2);
    EXPECT_LT(left->objectWork->pos.y, 0.0f);  // falling: no ground here
    for (const VxVector*& e : SwitchPressers) e = nullptr;
}

TEST_F(AnimalSpotTest, SpecialVolumesKindsAndShapes) {
    SetObjectSlot slots[4] = {};
    // STOPLSD: bit 0 of angle Z chooses a sphere of radius scale X.
    Task* sphere = Place(&StopLsd, kTaskWorkObject, {0, 0, 0}, {0x12345, 0x1234, 0x4301}, {7, 8, 9}, &slots[0]);
    ASSERT_NE(sphere, nullptr);
    const ObjectWork* s = sphere->objectWork;
    EXPECT_EQ(s->kind, kStopLsdKind);
    EXPECT_EQ(s->nextAction, 1);
    EXPECT_EQ(s->spare, 0x2345);
    EXPECT_EQ(s->ang.x, 0);
    EXPECT_EQ(s->ang.y, 0x1200);
    EXPECT_EQ(s->ang.z, 0x4300);
    ASSERT_NE(s->collision, nullptr);
    EXPECT_EQ(s->collision->shapes[0].form, kShapeSphere);
    EXPECT_FLOAT_EQ(s->collision->shapes[0].a, 7.0f);
    EXPECT_EQ(s->collision->shapes[0].flags, 0x382000u);
    EXPECT_EQ(s->collision->shapes[0].classMask, 0xF0);
    Task* box = Place(&StopLsd, kTaskWorkObject, {0, 0, 0}, {0, 0, 0x4300}, {7, 8, 9}, &slots[1]);
    ASSERT_NE(box, nullptr);
    const CollisionShape& b = box->objectWork->collision->shapes[0];
    EXPECT_EQ(b.form, kShapeSlopeBox);
    EXPECT_FLOAT_EQ(b.a, 7.0f);
    EXPECT_FLOAT_EQ(b.b, 8.0f);
    EXPECT_FLOAT_EQ(b.c, 9.0f);
    EXPECT_EQ(b.angleZ, 0x4300);
    // STOPLOCKON: an enemy record, kind 22 or 23 by bit 0 of angle X.
    for (const int32_t angX : {0, 1}) {
        Task* blocker = Place(&StopLockOn, kTaskWorkObject, {0, 0, 0}, {angX, 0, 0}, {30, 30, 30}, &slots[2 + angX]);
        ASSERT_NE(blocker, nullptr);
        EXPECT_EQ(blocker->objectWork->kind, angX == 1 ? kStopLockOnBoxKind : kStopLockOnPointKind);
        EXPECT_NE(GetEnemyWork(blocker), nullptr);
        ASSERT_NE(blocker->objectWork->collision, nullptr);
        EXPECT_EQ(blocker->objectWork->collision->collisionClass, 2);
        EXPECT_EQ(blocker->objectWork->collision->shapes[0].kind, 12);
        EXPECT_EQ(blocker->objectWork->collision->shapes[0].flags, 0x44A000u);
        EXPECT_EQ(blocker->destructor, &EnemyDestructor);
        FreeTask(blocker);
    }
}

}  // namespace
