// Stage 17's parked cars on their own: the kind a placement picks, the kind
// table's values, the police car's siren child and the rebuilt footprint box.
#include <gtest/gtest.h>

#include <cmath>

#include "platform/crt.h"
#include "src/kernel/memory.h"
#include "src/kernel/task.h"
#include "src/land/land.h"
#include "src/object/set.h"
#include "src/player/player.h"
#include "src/stagecommon/stage_execs.h"
#include "src/stagecommon/traffic.h"
#include "src/stg13/stg17_parked_cars.h"
#include "tests/support/player_slots.h"

namespace {

class ParkedCarTest : public ::testing::Test {
protected:
    void SetUp() override {
        InstallAllocatorTable();
        FreeAllTasks();
        SweepDeferredFree(1);
        baseHeld_ = GameBlocksHeld();
        slots_.Take(false, false);
        PlayerObjectWorks[0] = &player_;
        LandInitBuffers();
    }
    void TearDown() override {
        FreeAllTasks();
        LandFreeBuffers();
        slots_.Restore();
        SweepDeferredFree(1);
        EXPECT_EQ(GameBlocksHeld(), baseHeld_);
    }
    Task* Car(float scaleY) {
        Task* t = CreateTaskWithWorks(kTaskWorkObject, 2, &ObjectCarKaz17, "CARKAZ");
        EXPECT_NE(t, nullptr);
        t->objectWork->scale.y = scaleY;
        ObjectCarKaz17(t);
        return t;
    }
    ObjectWork player_{};
    sampletest::PlayerSlotsAside slots_;
    size_t baseHeld_ = 0;
};

// Kind 0 draws a random car of rows 2 to 8, every one of them over 1,000
// seeded loads.
TEST_F(ParkedCarTest, KindZeroYieldsOnlyRowsTwoToEight) {
    crt::srand(0xDEAD0CAB);
    int32_t count = 0;
    const CarKind* table = CarKindTable(17, &count);
    ASSERT_EQ(count, 16);
    int seen[16] = {};
    for (int i = 0; i < 1000; ++i) {
        Task* t = Car(0.0f);
        const int row = int(CarKindOf(t) - table);
        ASSERT_GE(row, 2);
        ASSERT_LE(row, 8);
        ++seen[row];
        FreeTask(t);
        SweepDeferredFree(1);
    }
    for (int row = 2; row <= 8; ++row) EXPECT_GT(seen[row], 0) << row;
}

// trunc(scale Y + 0.1) modulo 16, never below 0 (trunc(-1.9) is -1: row 15).
TEST_F(ParkedCarTest, TheKindRowWrapsWithANonNegativeRemainder) {
    struct Case {
        float scale;
        int32_t row;
    } const cases[] = {{7.0f, 7}, {6.95f, 7}, {16.0f, 0}, {23.0f, 7}, {-1.0f, 0}, {-2.0f, 15}, {-9.0f, 8}, {-16.0f, 1}};
    for (const Case& c : cases) EXPECT_EQ(ParkedCarKindRow(c.scale), c.row) << c.scale;
}

// The table's values: flags, push box, axles, footprint; rows 9-15 repeat 2-8.
TEST_F(ParkedCarTest, TheRowsTakeTheStagesOwnValues) {
    struct Row {
        const char* name;
        uint32_t flags;
        float w, h, l, axle, fw, fl;
    } const rows[9] = {
        {"C RND", 0, 15, 11, 30, 15, 15, 30},
        {"C RND(NOPUSH)", 2, 20, 11, 30, 15, 15, 30},
        {"CS'TAXI", 0, 13, 8, 27, 26, 12.6f, 26.4f},
        {"CS'BLACK", 0, 13, 7, 27, 26, 12.6f, 26.4f},
        {"CS'BLUE", 0, 13.5f, 8.5f, 28, 27, 12.6f, 26.8f},
        {"CS'RED", 0, 13.5f, 8.5f, 28, 27, 12.6f, 26.8f},
        {"CS'CIVIC", 0, 13, 7, 25, 24, 12.4f, 24.2f},
        {"CS'POLICE", 16, 15, 8, 30, 25, 15, 30},
        {"CS'DPT", 32, 15, 8, 20, 25, 15, 20},
    };
    int32_t count = 0;
    const CarKind* table = CarKindTable(17, &count);
    for (int i = 0; i < 16; ++i) {
        SCOPED_TRACE(i);
        const Row& r = rows[i < 9 ? i : i - 7];
        const CarKind& k = table[i];
        EXPECT_STREQ(k.name, r.name);
        EXPECT_EQ(k.flags, r.flags);
        EXPECT_EQ(k.pushHalfWidth, r.w);
        EXPECT_EQ(k.pushHalfHeight, r.h);
        EXPECT_EQ(k.pushHalfLength, r.l);
        EXPECT_EQ(k.frontAxle, r.axle);
        EXPECT_EQ(k.rearAxle, -r.axle);
        EXPECT_EQ(k.unread[0], r.fw);
        EXPECT_EQ(k.unread[2], r.fl);
        EXPECT_EQ(k.shapeCount, 3);
        EXPECT_EQ(k.detailDistance, 200.0f);
        EXPECT_EQ(k.wheelTurn, 9);
    }
}

// A police car carries the siren child, never range-unloaded; it ends with the car.
TEST_F(ParkedCarTest, APoliceSirenChildEndsWithItsCar) {
    Task* police = Car(7.0f);
    ASSERT_NE(police->child, nullptr);
    EXPECT_EQ(police->child->exec, &CarEngineSoundLoad);
    EXPECT_EQ(police->child->objectWork->nextAction, 1);
    Task* taxi = Car(2.0f);
    EXPECT_EQ(taxi->child, nullptr);
    const size_t before = GameBlocksHeld();
    FreeTask(police);
    SweepDeferredFree(1);
    EXPECT_LT(GameBlocksHeld(), before);
    FreeTask(taxi);
}

// The footprint's eight vertices for a car at angles 0: the upper vertices
// take the four corners (-w, 3.5, -l), (-w, 3.5, l), (w, 3.5, -l), (w, 3.5, l)
// in turn, the lower ones (0.12 x c.x + 70, -200, 0.12 x c.z + 70).
TEST_F(ParkedCarTest, TheFootprintsVerticesAreTheKindsCorners) {
    int32_t count = 0;
    const CarKind* table = CarKindTable(17, &count);
    const CarKind* taxi = &table[2];  // 12.6 x 26.4
    const VxVector templ[8] = {{-15, 15, -15}, {-15, -15, -15}, {-15, 15, 15}, {-15, -15, 15},
                               {15, 15, -15},  {15, -15, -15},  {15, 15, 15},  {15, -15, 15}};
    const VxAngle3 still{};
    VxVector out[8];
    BuildParkedCarFootprint(taxi, &still, templ, out);
    const float w = 12.6f, l = 26.4f;
    const VxVector expected[8] = {{-w, 3.5f, -l}, {0.12f * -w + 70.0f, -200.0f, 0.12f * -l + 70.0f},
                                  {-w, 3.5f, l},  {0.12f * -w + 70.0f, -200.0f, 0.12f * l + 70.0f},
                                  {w, 3.5f, -l},  {0.12f * w + 70.0f, -200.0f, 0.12f * -l + 70.0f},
                                  {w, 3.5f, l},   {0.12f * w + 70.0f, -200.0f, 0.12f * l + 70.0f}};
    for (int i = 0; i < 8; ++i) {
        SCOPED_TRACE(i);
        EXPECT_NEAR(out[i].x, expected[i].x, 1e-4f);
        EXPECT_NEAR(out[i].y, expected[i].y, 1e-4f);
        EXPECT_NEAR(out[i].z, expected[i].z, 1e-4f);
    }
    // Turned a quarter about Y, an upper corner (-w, 3.5, -l) goes to (-l, 3.5, w).
    const VxAngle3 quarter{0, 0x4000, 0};
    BuildParkedCarFootprint(taxi, &quarter, templ, out);
    EXPECT_NEAR(std::fabs(out[0].x), l, 1e-3f);
    EXPECT_NEAR(std::fabs(out[0].z), w, 1e-3f);
}

}  // namespace
