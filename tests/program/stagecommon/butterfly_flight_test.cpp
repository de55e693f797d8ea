// The butterflies' flight step (MoveButterfly), against the dome's formula:
// with T = phase + the stage frame counter, the butterfly stands h/3 x
// sin(T x height rate) + 2h/3 above the flock's centre, tipped by A x
// sin(pitch rate x T) about X and turned by A x sin(T x yaw rate) about Y
// (A the flock's X angle, h its dome height); the tip keeps that length and
// leaves height x cos(tip) upright; without a swing it rises and sinks
// straight above the centre, facing straight up or down. An entry without a
// flock stays where it is.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>

#include "src/kernel/task.h"
#include "src/kernel/world_freeze.h"
#include "src/stagecommon/stage_execs.h"

namespace {

constexpr double kFlightTurn = 65536.0;
constexpr double kFlightPi = 3.14159265358979;
double FlightSin(double units) { return std::sin(2.0 * kFlightPi * std::fmod(units, kFlightTurn) / kFlightTurn); }
double FlightCos(double units) { return std::cos(2.0 * kFlightPi * std::fmod(units, kFlightTurn) / kFlightTurn); }

class ButterflyFlightTest : public ::testing::Test {
protected:
    void SetUp() override {
        saved_ = StageFrameCounter;
        flock_.objectWork = &work_;
        work_.pos = {10.0f, 5.0f, -3.0f};
        work_.scale.x = 30.0f;
        entry_.owner = &flock_;
        entry_.phase = 1000;
        entry_.heightRate = 40;
        entry_.pitchRate = -61;
        entry_.yawRate = 50;
    }
    void TearDown() override { StageFrameCounter = saved_; }
    uint32_t saved_ = 0;
    Task flock_{};
    ObjectWork work_{};
    ButterflyEntry entry_{};
};

TEST_F(ButterflyFlightTest, TheButterflyFliesOnTheDome) {
    for (const int32_t amplitude : {0, 0x1800, 0x3000}) {
        work_.ang.x = amplitude;
        for (const uint32_t frame : {0u, 17u, 250u, 4000u, 70001u}) {
            StageFrameCounter = frame;
            MoveButterfly(&entry_);
            const double t = double(uint32_t(entry_.phase) + frame);
            const double h = 30.0;
            const double height = FlightSin(t * 40.0) * h * 0.333 + h * 0.667;
            const double tip = double(int16_t(int32_t(double(amplitude) * FlightSin(-61.0 * t))));
            const VxVector& p = entry_.position;
            const double dx = p.x - 10.0, dy = p.y - 5.0, dz = p.z + 3.0;
            EXPECT_NEAR(std::sqrt(dx * dx + dy * dy + dz * dz), height, 0.02) << amplitude << " " << frame;
            EXPECT_NEAR(dy, height * FlightCos(tip), 0.05) << amplitude << " " << frame;
            if (amplitude == 0) {
                EXPECT_NEAR(dx, 0.0, 1e-4);
                EXPECT_NEAR(dz, 0.0, 1e-4);
            }
        }
    }
}

// Without a swing the move is straight up or down: the facing's pitch is a
// quarter turn.
TEST_F(ButterflyFlightTest, WithoutASwingItFacesStraightUpOrDown) {
    work_.ang.x = 0;
    StageFrameCounter = 100;
    MoveButterfly(&entry_);
    for (const uint32_t frame : {101u, 140u, 333u}) {
        const float before = entry_.position.y;
        StageFrameCounter = frame;
        MoveButterfly(&entry_);
        ASSERT_GT(std::fabs(entry_.position.y - before), 0.01f) << frame;
        EXPECT_EQ(std::abs(int16_t(entry_.angleX)), 0x4000) << frame << " " << entry_.angleX;
    }
}

TEST_F(ButterflyFlightTest, AnEntryWithoutAFlockStaysWhereItIs) {
    entry_.owner = nullptr;
    entry_.position = {1.0f, 2.0f, 3.0f};
    StageFrameCounter = 55;
    MoveButterfly(&entry_);
    EXPECT_EQ(entry_.position.x, 1.0f);
    EXPECT_EQ(entry_.position.y, 2.0f);
    EXPECT_EQ(entry_.position.z, 3.0f);
    MoveButterfly(nullptr);
}

}  // namespace
