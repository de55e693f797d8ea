// The carried-object routines every character shares and the free move: an
// object no longer held is dropped unless it is the first collision hit (the
// character then stands or falls), a held object sits between the hands or in
// front of the first hand in the throw motions, and the free move follows the
// stick five units a step. Expected positions are worked out by hand.
#include <gtest/gtest.h>

#include <cmath>

#include "src/land/c_colli.h"
#include "src/kernel/game_flow.h"
#include "src/kernel/memory.h"
#include "src/player/player.h"
#include "src/player/player_actions.h"
#include "src/player/player_carry.h"
#include "src/player/player_input.h"
#include "src/player/player_physics.h"
#include "src/player/playerload.h"
#include "src/figure/ferrin/ferrin.h"
#include "src/player/stage_clear.h"
#include "src/kernel/task.h"

namespace {

class PlayerCarryTest : public ::testing::Test {
protected:
    void SetUp() override {
        InstallAllocatorTable();
        FreeAllTasks();
        SweepDeferredFree(1);
        base_ = GameBlocksHeld();
        InitPlayerCommon();
        CurrentStage = 10;
        for (auto& record : ControlRecords) record = ControlRecord{};
        // The fox on foot: a character whose record begins with PlayerWork.
        player_ = LoadFerrin(0);
        ASSERT_NE(player_, nullptr);
        object_ = player_->objectWork;
        work_ = reinterpret_cast<PlayerWork*>(player_->userWork);
    }
    void TearDown() override {
        FreeAllTasks();
        for (int p = 0; p < kPlayerSlotCount; ++p) ReleasePlayerWork(p);
        FreePlayerCommon();
        for (auto& record : ControlRecords) record = ControlRecord{};
        ClearRestartPoint(0);
        CurrentStage = 0;
        SweepDeferredFree(1);
        EXPECT_EQ(GameBlocksHeld(), base_);
    }

    // An object of the given kind byte, carried by player 0.
    Task* Carry(uint8_t kind) {
        Task* task = CreateTaskWithWorks(kTaskWorkObject | kTaskWorkVelocity, 2, EmptyFunction, "Carried");
        if (task == nullptr) return nullptr;
        CollisionShape shape{};
        shape.form = kShapeSphere;
        shape.a = 1.0f;
        CollisionInit(task, &shape, 1, 4);
        task->objectWork->kind = kind;
        task->objectWork->flags = 0x8000;
        work_->carriedObject = task;
        object_->flags = uint16_t(object_->flags | kPlayerFlagCarrying);
        return task;
    }

    Task* player_ = nullptr;
    ObjectWork* object_ = nullptr;
    PlayerWork* work_ = nullptr;
    size_t base_ = 0;
};

TEST_F(PlayerCarryTest, DropsAnObjectNoLongerHeldUnlessItIsTheFirstHit) {
    struct Case {
        const char* name;
        uint8_t kind;  // 10 held (0x200), 11 liftable (0x400, not held)
        bool firstHit;
        bool onGround;
        bool dropped;
        uint8_t action;
        int16_t motion;
    };
    const Case cases[] = {
        {"held", 10, false, true, false, 5, 99},
        {"first hit", 11, true, false, false, 5, 99},
        {"on the ground", 11, false, true, true, kActionStand, -1},
        {"airborne", 11, false, false, true, kActionFall, 15},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Task* carried = Carry(c.kind);
        ASSERT_NE(carried, nullptr);
        object_->action = 5;
        work_->motion.requested = 99;
        object_->flags = uint16_t(c.onGround ? (object_->flags | kPlayerFlagOnGround)
                                             : (object_->flags & ~(kPlayerFlagOnGround | kPlayerFlagHeld)));
        CollisionRecord* record = object_->collision;
        ASSERT_NE(record, nullptr);
        for (auto& hit : record->hits) hit = CollisionHit{0xFF, 0xFF, 0, nullptr};
        if (c.firstHit) record->hits[0] = CollisionHit{0, 0, 0, carried};
        CheckPlayerCarriedObject(object_, work_);
        EXPECT_EQ(work_->carriedObject == nullptr, c.dropped);
        EXPECT_EQ((object_->flags & kPlayerFlagCarrying) == 0, c.dropped);
        EXPECT_EQ(object_->action, c.action);
        if (c.motion >= 0) EXPECT_EQ(work_->motion.requested, c.motion);
        if (c.dropped) EXPECT_EQ(carried->objectWork->flags & 0x8000, 0);
        work_->carriedObject = nullptr;
        object_->flags = uint16_t(object_->flags & ~kPlayerFlagCarrying);
        FreeTask(carried);
        SweepDeferredFree(1);
    }
}

TEST_F(PlayerCarryTest, WithoutACarriedObjectNothingChanges) {
    object_->action = 5;
    object_->flags = uint16_t(object_->flags & ~(kPlayerFlagOnGround | kPlayerFlagHeld));
    CheckPlayerCarriedObject(object_, work_);
    EXPECT_EQ(object_->action, 5);
}

TEST_F(PlayerCarryTest, PlacesAHeldObjectBetweenTheHands) {
    Task* carried = Carry(10);
    ASSERT_NE(carried, nullptr);
    VxVector* n = work_->draw.nodes;
    n[0] = {10.0f, 5.0f, 0.0f};
    n[1] = {14.0f, 5.0f, 2.0f};
    n[kBodyPointFirstDirection0] = {1.0f, 0.0f, 0.0f};
    n[kBodyPointSecondDirection0] = {0.0f, 3.0f, 0.0f};
    n[kBodyPointSecondDirection1] = {0.0f, 1.0f, 0.0f};
    // Midpoint (12, 5, 1) plus 1.2 along the normalised (0, 4, 0).
    work_->motion.requested = 6;
    PlaceCarriedObjectAtHands(work_, object_);
    EXPECT_FLOAT_EQ(carried->objectWork->pos.x, 12.0f);
    EXPECT_FLOAT_EQ(carried->objectWork->pos.y, 6.2f);
    EXPECT_FLOAT_EQ(carried->objectWork->pos.z, 1.0f);
    // A zero sum adds nothing.
    n[kBodyPointSecondDirection1] = {0.0f, -3.0f, 0.0f};
    PlaceCarriedObjectAtHands(work_, object_);
    EXPECT_FLOAT_EQ(carried->objectWork->pos.y, 5.0f);
    // The throw motions: hand 0 + 2.5 x first direction + 1.2 x second.
    for (int16_t motion : {49, 50, 51, 52, 73}) {
        SCOPED_TRACE(motion);
        carried->objectWork->pos = {0.0f, 0.0f, 0.0f};
        work_->motion.requested = motion;
        PlaceCarriedObjectAtHands(work_, object_);
        EXPECT_FLOAT_EQ(carried->objectWork->pos.x, 12.5f);
        EXPECT_FLOAT_EQ(carried->objectWork->pos.y, 8.6f);
        EXPECT_FLOAT_EQ(carried->objectWork->pos.z, 0.0f);
    }
}

TEST_F(PlayerCarryTest, LeavesAnObjectThatIsNotHeldWhereItIs) {
    Task* carried = Carry(11);
    ASSERT_NE(carried, nullptr);
    carried->objectWork->pos = {1.0f, 2.0f, 3.0f};
    work_->draw.nodes[0] = {10.0f, 5.0f, 0.0f};
    PlaceCarriedObjectAtHands(work_, object_);
    EXPECT_FLOAT_EQ(carried->objectWork->pos.x, 1.0f);
    EXPECT_FLOAT_EQ(carried->objectWork->pos.y, 2.0f);
}

TEST_F(PlayerCarryTest, FreeMoveFollowsTheStick) {
    struct Case {
        const char* name;
        int16_t x, y;
        uint32_t held;
        VxVector step;
    };
    // No camera runs: yaw 0. Heading = -atan2(y, x); x += cos, z += sin.
    const Case cases[] = {
        {"inside the dead zone", 14, -14, 0, {0.0f, 0.0f, 0.0f}},
        {"right", 100, 0, 0, {5.0f, 0.0f, 0.0f}},
        {"down", 0, 100, 0, {0.0f, 0.0f, -5.0f}},
        {"up", 0, -100, 0, {0.0f, 0.0f, 5.0f}},
        {"left", -100, 0, 0, {-5.0f, 0.0f, 0.0f}},
        {"lower with 0x400", 30, 100, input_bits::kX, {0.0f, -5.0f, 0.0f}},
        {"raise with 0x400", 0, -20, input_bits::kX, {0.0f, 5.0f, 0.0f}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        object_->pos = {100.0f, 50.0f, -20.0f};
        ControlRecords[0].stickX = c.x;
        ControlRecords[0].stickY = c.y;
        ControlRecords[0].held = c.held;
        ControlRecords[0].pressed = 0;
        MovePlayerFreely(object_, work_);
        EXPECT_NEAR(object_->pos.x, 100.0f + c.step.x, 1e-3f);
        EXPECT_NEAR(object_->pos.y, 50.0f + c.step.y, 1e-3f);
        EXPECT_NEAR(object_->pos.z, -20.0f + c.step.z, 1e-3f);
    }
}

TEST_F(PlayerCarryTest, FreeMoveButtonReturnsToTheStart) {
    const VxVector start{7.0f, 8.0f, 9.0f};
    const VxAngle3 angles{0, 0, 0};
    SetRestartPoint(&start, &angles, 0, 1);
    object_->pos = {100.0f, 50.0f, -20.0f};
    ControlRecords[0].stickX = 100;
    ControlRecords[0].pressed = input_bits::kB;
    MovePlayerFreely(object_, work_);
    EXPECT_FLOAT_EQ(object_->pos.x, 7.0f);
    EXPECT_FLOAT_EQ(object_->pos.y, 8.0f);
    EXPECT_FLOAT_EQ(object_->pos.z, 9.0f);
}

}  // namespace
