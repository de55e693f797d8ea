// The rocking horse: any touch field starts it rocking; it rocks while a
// creature stays linked to it and stops at once when the rider leaves,
// whatever its timer says; it stops after 1,800 frames of rocking.
#include "src/pomu/al_toy/al_horse.h"

#include <gtest/gtest.h>

#include <memory>

#include "src/kernel/task.h"
#include "src/land/c_colli.h"
#include "src/player/move_work.h"
#include "src/pomu/al_field.h"
#include "src/pomu/al_world.h"
#include "src/pomu/pomu_mode.h"
#include "tests/support/object_kernel_hooks.h"
#include "tests/support/pomu_behavior_scene.h"

namespace {

class HorseToyTest : public ::testing::Test {
protected:
    void SetUp() override {
        hooks_.Install();
        FreeAllTasks();
        CollisionResetAll();
        ALW_ClearAll();
        AL_CurrentArea = AL_NextArea = kAreaHeroGarden;
        fieldShape_ = {};
        fieldShape_.kind = kFieldTouch;
        fieldRecord_ = {};
        fieldRecord_.shapes = &fieldShape_;
        fieldRecord_.shapeCount = 1;
        fieldObject_ = {};
        fieldObject_.collision = &fieldRecord_;
        field_ = {};
        field_.objectWork = &fieldObject_;
        // Rows whose speeds tell the rocking (0.5 a frame) from the rest.
        for (int row = 0; row < kHorseTableRows; ++row) {
            table_[row] = MotionTableEntry{};
            table_[row].next = -1;
            table_[row].end = 1000.0f;
            table_[row].speed = row == kHorseRowRocking ? 0.5f : 0.0f;
        }
        GardenHorseDataOverride[kHorseDataTable] = table_;
        rider_ = pomutest::MakeCreature();
        ASSERT_EQ(ALW_Register(kAlwPomu, &rider_->task, 0, nullptr), 1);
    }
    void TearDown() override {
        GardenHorseDataOverride[kHorseDataTable] = nullptr;
        FreeAllTasks();
        SweepDeferredFree(1);
        ALW_ClearAll();
        CollisionResetAll();
        hooks_.Restore();
        AL_CurrentArea = AL_NextArea = kAreaNone;
    }
    // A horse through its first exec.
    static Task* Horse() {
        const VxVector at = {1.0f, 2.0f, 3.0f};
        Task* t = ALO_CreateHorse(&at);
        if (t != nullptr) t->exec(t);
        return t;
    }
    // One frame with a touch field on the horse; a creature's own when `child`.
    void StepTouched(Task* horse, bool child) {
        field_.parent = child ? &rider_->task : nullptr;
        CollisionRecord* r = horse->objectWork->collision;
        for (CollisionHit& h : r->hits) h.ownShape = h.partnerShape = 0xFF;
        r->hits[0] = {0, 0, 0, &field_};
        horse->exec(horse);
        for (CollisionHit& h : r->hits) h.ownShape = h.partnerShape = 0xFF;
    }
    static int32_t Row(Task* t) { return AL_HorseMotionOf(t)->control.index; }

    MotionTableEntry table_[kHorseTableRows] = {};
    CollisionShape fieldShape_{};
    CollisionRecord fieldRecord_{};
    ObjectWork fieldObject_{};
    Task field_{};
    std::unique_ptr<pomutest::Creature> rider_;
    sampletest::ObjectKernelHooks hooks_;
};

TEST_F(HorseToyTest, TheFirstExecBuildsTheHorseAtRest) {
    Task* t = Horse();
    ASSERT_NE(t, nullptr);
    EXPECT_EQ(t->exec, AL_HorseExec);
    EXPECT_EQ(t->objectWork->ang.y, 12800);
    EXPECT_FLOAT_EQ(t->objectWork->pos.y, 2.0f);
    EXPECT_EQ(t->objectWork->action, kHorseAtRest);
    ASSERT_NE(AL_HorseMotionOf(t), nullptr);
    EXPECT_EQ(AL_HorseMotionOf(t)->control.table, table_);
    EXPECT_EQ(Row(t), kHorseRowRest);
    ASSERT_NE(GetMoveWork(t), nullptr);
    EXPECT_FLOAT_EQ(GetMoveWork(t)->gravity, -0.05f);
    ALW_Entry* e = ALW_EntryOf(t);
    ASSERT_NE(e, nullptr);
    EXPECT_EQ(e->category, kAlwToy);
    EXPECT_EQ(e->kind, kHorseRegistryKind);
    EXPECT_FLOAT_EQ(t->objectWork->collision->shapes[0].a, 2.0f);
    EXPECT_FLOAT_EQ(t->objectWork->collision->shapes[0].centre.y, 1.2f);
    FreeTask(t);
    EXPECT_EQ(ALW_Count(kAlwToy), 0);
}

TEST_F(HorseToyTest, ItRocksWhileRiddenAndStopsWhenTheRiderLeavesOrTheTimeIsUp) {
    struct Case {
        const char* what;
        bool childField;
        bool ridden;
        int rideFrames;  // frames ridden after the start, then the rider leaves (-1: stays)
        int frames;      // frames run after the start
        uint8_t state;
        int32_t row;
    } cases[] = {
        {"a creature's field starts it; ridden 100 frames", true, true, -1, 100, kHorseRocking, kHorseRowRocking},
        {"a field that is not a creature's own starts it too", false, true, -1, 100, kHorseRocking, kHorseRowRocking},
        {"nobody rides: it stops the next frame", true, false, 0, 1, kHorseAtRest, kHorseRowRest},
        {"the rider leaves after 50 frames", true, true, 50, 51, kHorseAtRest, kHorseRowRest},
        {"still rocking on frame 1,799", true, true, -1, 1799, kHorseRocking, kHorseRowRocking},
        {"1,800 frames of rocking", true, true, -1, 1800, kHorseAtRest, kHorseRowRest},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Task* t = Horse();
        ASSERT_NE(t, nullptr);
        StepTouched(t, c.childField);
        ASSERT_EQ(t->objectWork->action, kHorseRocking);
        ASSERT_EQ(Row(t), kHorseRowRocking);
        EXPECT_EQ(t->objectWork->spare, kHorseRockFrames);
        if (c.ridden) ALW_LinkBoth(&rider_->task, t);
        for (int f = 0; f < c.frames; ++f) {
            if (f == c.rideFrames) ALW_ClearLink(&rider_->task);
            t->exec(t);
        }
        EXPECT_EQ(t->objectWork->action, c.state);
        EXPECT_EQ(Row(t), c.row);
        FreeTask(t);
        ALW_ClearLink(&rider_->task);
    }
}

TEST_F(HorseToyTest, TheMotionAdvancesOnlyWhileRocking) {
    Task* t = Horse();
    ASSERT_NE(t, nullptr);
    for (int f = 0; f < 10; ++f) t->exec(t);
    EXPECT_FLOAT_EQ(AL_HorseMotionOf(t)->control.frame, 0.0f);
    StepTouched(t, true);
    ALW_LinkBoth(&rider_->task, t);
    const float start = AL_HorseMotionOf(t)->control.frame;
    for (int f = 0; f < 10; ++f) t->exec(t);
    EXPECT_FLOAT_EQ(AL_HorseMotionOf(t)->control.frame - start, 5.0f);
}

}  // namespace
