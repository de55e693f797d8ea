// The last-stage kit's proximity exec: the ObjectWork flag 0x100 follows
// whether a player's body lies within 80 of the object, the other flags stay,
// and the placement's range still unloads the object.
#include <gtest/gtest.h>

#include "src/camera/camera.h"
#include "src/kernel/memory.h"
#include "src/kernel/task.h"
#include "src/land/c_colli.h"
#include "src/object/set.h"
#include "src/player/player.h"
#include "src/stg34/last_kit_objects.h"
#include "tests/support/player_slots.h"

namespace {

class ProximityFlagTest : public ::testing::Test {
protected:
    void SetUp() override {
        InstallAllocatorTable();
        FreeAllTasks();
        SweepDeferredFree(1);
        slots_.Take(true, false);
        body_ = CreateTaskWithWorks(kTaskWorkObject, 1, &EmptyFunction, "proximity body");
        ASSERT_NE(body_, nullptr);
        CollisionShape shape{};
        shape.form = kShapeSphere;
        shape.a = 3.0f;
        CollisionInit(body_, &shape, 1, 0);
        ASSERT_NE(body_->objectWork->collision, nullptr);
        object_ = CreateTaskWithWorks(kTaskWorkObject, 2, &ProximityFlagExec, "proximity object");
        ASSERT_NE(object_, nullptr);
        object_->objectWork->pos = {100.0f, 0.0f, 100.0f};
    }
    void TearDown() override {
        FreeAllTasks();
        SweepDeferredFree(1);
        slots_.Restore();
    }
    uint16_t FlagsWithPlayerAt(int player, const VxVector& at) {
        PlayerObjectWorks[player] = body_->objectWork;
        body_->objectWork->pos = at;
        ProximityFlagExec(object_);
        PlayerObjectWorks[player] = nullptr;
        return object_->objectWork->flags;
    }

    sampletest::PlayerSlotsAside slots_;
    Task* body_ = nullptr;
    Task* object_ = nullptr;
};

TEST_F(ProximityFlagTest, TheFlagFollowsAPlayerWithinEighty) {
    object_->objectWork->flags = 0x0041;
    EXPECT_EQ(FlagsWithPlayerAt(0, {100.0f, 0.0f, 179.5f}), 0x0141);
    EXPECT_EQ(FlagsWithPlayerAt(0, {100.0f, 0.0f, 180.5f}), 0x0041);
    // The second player counts as well; the distance is three-dimensional.
    EXPECT_EQ(FlagsWithPlayerAt(1, {148.0f, 63.5f, 100.0f}), 0x0141);  // 79.6 away
    EXPECT_EQ(FlagsWithPlayerAt(1, {148.0f, 64.5f, 100.0f}), 0x0041);  // 80.4 away
    // Without any player the flag is cleared.
    object_->objectWork->flags = 0x0100;
    ProximityFlagExec(object_);
    EXPECT_EQ(object_->objectWork->flags, 0);
}

// The range test comes first: a placement whose viewers are all far off is
// told to unload (its exec becomes the free).
TEST_F(ProximityFlagTest, AFarPlacementUnloads) {
    SetObjectSlot slot{};
    slot.flags = kSetSlotLoaded | kSetSlotActive;
    slot.task = object_;
    slot.unloadRangeSquared = 1000.0f * 1000.0f;
    object_->setEntry = &slot;
    ObjectWork* const camera = CameraObjectWork;
    CameraObjectWork = nullptr;
    // A player 999 off keeps it.
    object_->objectWork->pos = {999.0f, 0.0f, 0.0f};
    FlagsWithPlayerAt(0, {0.0f, 0.0f, 0.0f});
    EXPECT_EQ(object_->exec, &ProximityFlagExec);
    object_->objectWork->pos = {50000.0f, 0.0f, 50000.0f};
    FlagsWithPlayerAt(0, {0.0f, 0.0f, 0.0f});
    EXPECT_EQ(object_->exec, &FreeTask);
    CameraObjectWork = camera;
    object_->setEntry = nullptr;
}

}  // namespace
