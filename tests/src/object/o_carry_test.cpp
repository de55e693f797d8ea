// The common exec of carriable objects: a held object takes its carrier's
// angles; the first lift of a placement with contents n > 0 frees an animal
// with chance n x 0.1 + 0.05 (never again for that placement, never without
// contents); out of range it goes.
#include "src/object/o_carry.h"

#include <gtest/gtest.h>

#include <cstdint>

#include "platform/crt.h"
#include "src/kernel/task.h"
#include "src/land/c_colli.h"
#include "src/land/land.h"
#include "src/object/minimal.h"
#include "src/object/set.h"
#include "src/player/player.h"
#include "support/object_kernel_hooks.h"
#include "support/object_step_frame.h"

namespace {

class CarriableExecTest : public ::testing::Test {
protected:
    void SetUp() override {
        hooks_.Install();
        frame_.Begin(100);
        CollisionResetAll();
        ResetGravity();
        carrier_ = CreateTaskWithWorks(kTaskWorkObject, 1, EmptyFunction, "carrier");
        ASSERT_NE(carrier_, nullptr);
        carrier_->objectWork->ang = {0x0123, 0x1000, 0x0456};
        PlayerObjectWorks[0] = carrier_->objectWork;
        work_ = PlayerWork{};
        PlayerWorks[0] = &work_;
    }
    void TearDown() override {
        FreeAllTasks();
        SweepDeferredFree(1);
        CollisionResetAll();
        PlayerObjectWorks[0] = nullptr;
        PlayerWorks[0] = nullptr;
        frame_.End();
        hooks_.Restore();
    }
    // A carriable object near the carrier, with its physics record, held or
    // not, its contents byte in the timer byte, on the slot given.
    Task* Carriable(uint8_t contents, SetObjectSlot* slot, bool held) {
        Task* t = CreateTaskWithWorks(kTaskWorkObject | kTaskWorkVelocity, 2, &CarriableObjectExec, "carriable");
        if (t == nullptr) return nullptr;
        t->objectWork->pos = {10.0f, 0.0f, 0.0f};
        t->objectWork->character = contents;
        if (AttachObjectMoveWork(t) == nullptr) return nullptr;
        if (slot != nullptr) {
            slot->flags = uint16_t(slot->flags | kSetSlotLoaded | kSetSlotActive);
            slot->unloadRangeSquared = kSetUnloadRangeSquared;
            slot->task = t;
            t->setEntry = slot;
        }
        if (held) {
            t->objectWork->flags = uint16_t(t->objectWork->flags | kObjectFlagHeld);
            work_.carriedObject = t;
        }
        return t;
    }
    Task* carrier_ = nullptr;
    PlayerWork work_{};
    sampletest::ObjectStepFrame frame_;
    sampletest::ObjectKernelHooks hooks_;
};

// Held, it turns as its carrier: (x, 0x4000 - y, z); not held, it keeps its
// own angles.
TEST_F(CarriableExecTest, AHeldObjectTakesItsCarriersAngles) {
    SetObjectSlot slot{};
    Task* t = Carriable(0x00, &slot, true);
    ASSERT_NE(t, nullptr);
    t->exec(t);
    EXPECT_EQ(t->objectWork->ang.y, 0x4000 - 0x1000);
    // The physics of a held object shrink x and z by 0.9 after taking them.
    EXPECT_EQ(t->objectWork->ang.x, int32_t(int16_t(uint16_t(int32_t(float(0x0123) * 0.9f)))));
    EXPECT_EQ(t->objectWork->ang.z, int32_t(int16_t(uint16_t(int32_t(float(0x0456) * 0.9f)))));
    EXPECT_EQ(slot.savedByte, 1);
    SetObjectSlot loose{};
    Task* u = Carriable(0x00, &loose, false);
    u->objectWork->ang = {0, 0x2222, 0};
    u->exec(u);
    EXPECT_EQ(u->objectWork->ang.y, 0x2222);
    EXPECT_EQ(loose.savedByte, 0);
}

// The first lift of contents 0x30 (n = 3) frees an animal exactly when the
// next random number r (out of 32,768) is below 0.35; with contents 0x00
// never; a placement already lifted (saved byte 1) never again.
TEST_F(CarriableExecTest, TheFirstLiftFreesAnAnimalByItsContents) {
    EXPECT_NEAR(CarriableAnimalChance(0x30), 0.35, 1e-6);
    EXPECT_NEAR(CarriableAnimalChance(0xA2), 1.05, 1e-6);
    EXPECT_EQ(CarriableAnimalChance(0x0F), 0.0);
    int freed = 0;
    for (uint32_t i = 1; i <= 120; ++i) {
        // Seeds spread over the generator's range (small seeds all draw a
        // small first number).
        const uint32_t seed = i * 0x9E3779B9u;
        SCOPED_TRACE(seed);
        crt::srand(seed);
        const double r = double(crt::rand()) / 32768.0;
        crt::srand(seed);
        SetObjectSlot slot{};
        Task* t = Carriable(0x30, &slot, true);
        ASSERT_NE(t, nullptr);
        LastSpawnedMinimal = nullptr;
        t->exec(t);
        const bool want = r < 0.35;
        EXPECT_EQ(LastSpawnedMinimal != nullptr, want) << r;
        if (LastSpawnedMinimal != nullptr) {
            ++freed;
            // 3 above the object.
            EXPECT_EQ(LastSpawnedMinimal->objectWork->pos.y, 3.0f);
        }
        EXPECT_EQ(slot.savedByte, 1);
        // Lifted again: nothing more.
        LastSpawnedMinimal = nullptr;
        t->exec(t);
        EXPECT_EQ(LastSpawnedMinimal, nullptr);
        FreeAllTasks();
        SweepDeferredFree(1);
        carrier_ = CreateTaskWithWorks(kTaskWorkObject, 1, EmptyFunction, "carrier");
        PlayerObjectWorks[0] = carrier_->objectWork;
    }
    EXPECT_GT(freed, 20);
    EXPECT_LT(freed, 70);
    // Without contents no animal, whatever the draw.
    for (uint32_t seed = 1; seed <= 20; ++seed) {
        crt::srand(seed);
        SetObjectSlot slot{};
        Task* t = Carriable(0x0F, &slot, true);
        LastSpawnedMinimal = nullptr;
        t->exec(t);
        EXPECT_EQ(LastSpawnedMinimal, nullptr);
        EXPECT_EQ(slot.savedByte, 1);
    }
}

// Out of its placement's range the object goes in its exec.
TEST_F(CarriableExecTest, OutOfRangeItGoes) {
    SetObjectSlot slot{};
    Task* t = Carriable(0x30, &slot, false);
    ASSERT_NE(t, nullptr);
    t->objectWork->pos = {1000.0f, 0.0f, 0.0f};
    t->exec(t);
    EXPECT_EQ(t->exec, &FreeTask);
}

}  // namespace
