// Stage 31's loops: the path walk that stops at a path's ends, and the loop
// carrier scripted frame by frame over a 25-point loop of 675.31 units. A
// player within 15 of the last point is carried (action 10, argument 11)
// backwards, 0.2 faster each frame up to 25, placed on the path each frame at
// the distance worked out here; 83 frames take him through, and he comes out
// at the first point with action 15 and three times the start direction;
// the loop then takes nobody for 100 frames, and a player standing at the
// mouth keeps that cool-down from running out. A carried player who is gone
// ends the ride.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <list>
#include <vector>

#include "src/kernel/main_gc.h"
#include "src/kernel/memory.h"
#include "src/kernel/task.h"
#include "src/kernel/world_freeze.h"
#include "src/land/c_colli.h"
#include "src/land/land.h"
#include "src/land/pathctrl.h"
#include "src/player/player.h"
#include "src/stagecommon/stage_helpers.h"
#include "src/stg31/stg31.h"
#include "support/object_step_frame.h"
#include "tests/support/low_object.h"
#include "tools/fixture/sample_stage31.h"

namespace {

// ---- The path walk ----

// Three points along x: 0, 10 and 40 (segments of 10 and 30).
// Points and record below 4 GiB, as data paths lie.
struct LoopsLine {
    lowtest::LowVector<VxVector> p = {{0, 0, 0}, {10, 0, 0}, {40, 0, 0}};
    lowtest::LowObject<PathRecord> path;
    LoopsLine() { *path = PathRecord{0, 3, 40.0f, p.data(), nullptr}; }
};

TEST(Stg31PathWalkTest, ItCrossesSegmentsBothWaysAndStopsAtTheEnds) {
    LoopsLine line;
    struct Case {
        int32_t index;
        float place, distance;
        int32_t wantIndex;
        float wantPlace, wantX;
        int32_t wantOff;
    } const cases[] = {
        {0, 0.0f, 5.0f, 0, 0.5f, 5.0f, 0},     // within the first segment
        {0, 0.5f, 20.0f, 1, 0.5f, 25.0f, 0},   // across into the second
        {1, 0.5f, 15.0f, 1, 1.0f, 40.0f, 0},   // exactly to the last point
        {1, 0.5f, 16.0f, 1, 1.0f, 40.0f, 1},   // past it: stays at the end
        {1, 1.0f, -30.0f, 1, 0.0f, 10.0f, 0},  // backwards along the second
        {1, 0.5f, -20.0f, 0, 0.5f, 5.0f, 0},   // back across into the first
        {1, 0.5f, -26.0f, 0, 0.0f, 0.0f, 1},   // past the first point
        {0, 0.0f, -1.0f, 0, 0.0f, 0.0f, 1},    // already at the start
        {0, 0.3f, 0.0f, 0, 0.3f, 3.0f, 0},     // no move
    };
    for (const Case& c : cases) {
        int32_t index = c.index;
        float place = c.place;
        VxVector at{-1, -1, -1};
        EXPECT_EQ(AdvanceAlongPath(&*line.path, &index, &place, c.distance, &at), c.wantOff) << c.distance;
        EXPECT_EQ(index, c.wantIndex) << c.distance;
        EXPECT_NEAR(place, c.wantPlace, 1e-5f) << c.distance;
        EXPECT_NEAR(at.x, c.wantX, 1e-4f) << c.distance;
        EXPECT_EQ(at.y, 0.0f);
    }
}

// ---- The carrier ----

class Stg31LoopTest : public ::testing::Test {
protected:
    void SetUp() override {
        frame_.Begin(7000);
        LandInitBuffers();
        const std::vector<float> points = fixture::Stage31LoopPoints()[0];
        for (size_t i = 0; i < points.size() / 3; ++i)
            points_.push_back({points[3 * i], points[3 * i + 1], points[3 * i + 2]});
        path_ = PathRecord{0, int16_t(points_.size()), fixture::kStage31LoopLength, points_.data(), nullptr};
        carrier_ = CreateTaskWithWorks(kTaskWorkObject, 2, &stg31::CreateLoopCarrier, "carrier");
        ASSERT_NE(carrier_, nullptr);
        carrier_->spare[1] = reinterpret_cast<uintptr_t>(&path_);
        Step();  // the first exec installs the carrier
    }
    void TearDown() override {
        for (int p = 0; p < 2; ++p) {
            PlayerTasks[p] = nullptr;
            PlayerObjectWorks[p] = nullptr;
            PlayerWorks[p] = nullptr;
            PlayerVelocityWorks[p] = nullptr;
        }
        FreeAllTasks();
        SweepDeferredFree(1);
        LandFreeBuffers();
        frame_.End();
    }
    static void Step() {
        ExecTaskLevel(2);
        SweepDeferredFree(0);
        ++GlobalFrameCounter;
    }
    // Player p as a small sphere at `at`.
    void MakePlayer(int p, VxVector at) {
        Task* t = CreateTaskWithWorks(kTaskWorkObject | kTaskWorkVelocity, 1, &EmptyFunction, "player");
        ASSERT_NE(t, nullptr);
        static const CollisionShape body = {0, kShapeSphere, 0x70, 0, 0, {0, 0, 0}, 5, 0, 0, 0, 0, 0};
        CollisionInit(t, &body, 1, 0);
        t->objectWork->pos = at;
        works_[p] = PlayerWork{};
        PlayerObjectWorks[p] = t->objectWork;
        PlayerVelocityWorks[p] = t->velocityWork;
        PlayerWorks[p] = &works_[p];
        PlayerTasks[p] = t;
    }
    VxVector Mouth() const { return points_.back(); }
    VxVector Away() const { return {Mouth().x - 500.0f, Mouth().y, Mouth().z}; }
    // The point `d` along the loop from its first point, in double precision.
    VxVector AlongLoop(double d) const {
        for (size_t i = 0; i + 1 < points_.size(); ++i) {
            const VxVector& a = points_[i];
            const VxVector& b = points_[i + 1];
            const double l = std::sqrt(double(b.x - a.x) * (b.x - a.x) + double(b.y - a.y) * (b.y - a.y) +
                                       double(b.z - a.z) * (b.z - a.z));
            if (d <= l) {
                const double t = d / l;
                return {float(a.x + (b.x - a.x) * t), float(a.y + (b.y - a.y) * t), float(a.z + (b.z - a.z) * t)};
            }
            d -= l;
        }
        return points_.back();
    }
    double LoopLength() const {
        double total = 0;
        for (size_t i = 0; i + 1 < points_.size(); ++i) {
            const VxVector& a = points_[i];
            const VxVector& b = points_[i + 1];
            total += std::sqrt(double(b.x - a.x) * (b.x - a.x) + double(b.y - a.y) * (b.y - a.y) +
                               double(b.z - a.z) * (b.z - a.z));
        }
        return total;
    }
    ObjectWork* Carrier() const { return carrier_->objectWork; }
    // Rides player p from the mouth to the way out; the frames it took.
    int RideThrough(int p) {
        PlayerObjectWorks[p]->pos = Mouth();
        Step();
        int frames = 0;
        while (Carrier()->action == stg31::kLoopCarrying && frames < 500) {
            Step();
            ++frames;
        }
        return frames;
    }

    sampletest::ObjectStepFrame frame_;
    lowtest::LowVector<VxVector> points_;
    PathRecord path_{};
    Task* carrier_ = nullptr;
    PlayerWork works_[2]{};
};

// Taken at the mouth: action 10 with 11, state 2 at the last segment's end;
// each carried frame k (from 1) puts him 0.1 k (k - 1) back from the mouth;
// the 83rd frame runs off the first point (82 frames make 664.2, 83 make
// 680.6 of the 675.31): action 15 with 0, the velocity 3 x normalise(p0 -
// p1), state 0 and the cool-down 100.
TEST_F(Stg31LoopTest, APlayerAtTheMouthIsCarriedBackwardsAndThrownOutAfterEightyThreeFrames) {
    ASSERT_EQ(points_.size(), 25u);
    EXPECT_NEAR(LoopLength(), 675.31, 0.01);
    MakePlayer(0, Mouth());
    Step();
    EXPECT_EQ(Carrier()->action, stg31::kLoopCarrying);
    EXPECT_EQ(PlayerObjectWorks[0]->nextAction, 10);
    EXPECT_EQ(works_[0].actionArgument, 11);
    EXPECT_EQ(stg31::LoopCarrierSegment(carrier_), 23);
    EXPECT_EQ(stg31::LoopCarrierPlace(carrier_), 1.0f);
    PlayerObjectWorks[0]->nextAction = 0;
    const double length = LoopLength();
    for (int k = 1; k <= 82; ++k) {
        Step();
        ASSERT_EQ(Carrier()->action, stg31::kLoopCarrying) << k;
        const VxVector want = AlongLoop(length - 0.1 * k * (k - 1));
        const VxVector& at = PlayerObjectWorks[0]->pos;
        EXPECT_NEAR(at.x, want.x, 0.02f) << k;
        EXPECT_NEAR(at.y, want.y, 0.02f) << k;
        EXPECT_NEAR(at.z, want.z, 0.02f) << k;
        EXPECT_NEAR(stg31::LoopCarrierSpeed(carrier_), 0.2f * float(k), 1e-3f) << k;
    }
    EXPECT_EQ(PlayerObjectWorks[0]->nextAction, 0);
    Step();
    EXPECT_EQ(Carrier()->action, stg31::kLoopWaiting);
    EXPECT_EQ(Carrier()->spare, 100);
    EXPECT_EQ(PlayerObjectWorks[0]->nextAction, 15);
    EXPECT_EQ(works_[0].actionArgument, 0);
    const VxVector s = {points_[0].x - points_[1].x, points_[0].y - points_[1].y, points_[0].z - points_[1].z};
    const float l = std::sqrt(s.x * s.x + s.y * s.y + s.z * s.z);
    const VxVector& v = PlayerVelocityOf(PlayerVelocityWorks[0])->velocity;
    EXPECT_NEAR(v.x, 3.0f * s.x / l, 1e-4f);
    EXPECT_NEAR(v.y, 3.0f * s.y / l, 1e-4f);
    EXPECT_NEAR(v.z, 3.0f * s.z / l, 1e-4f);
    // The loop comes out beside its mouth: not within reach of it.
    EXPECT_GT(std::fabs(points_[0].z - Mouth().z), 15.0f);
}

// After a ride the loop takes nobody for 100 frames: back at the mouth on
// the 100th frame after the ride he is held off, on the 101st he is taken.
TEST_F(Stg31LoopTest, NobodyIsTakenForAHundredFramesAfterARide) {
    MakePlayer(0, Away());
    EXPECT_EQ(RideThrough(0), 83);
    for (int wait : {99, 100}) {
        PlayerObjectWorks[0]->pos = Away();
        Carrier()->spare = 100;
        for (int i = 0; i < wait; ++i) Step();
        PlayerObjectWorks[0]->pos = Mouth();
        Step();
        EXPECT_EQ(Carrier()->action, wait == 100 ? stg31::kLoopCarrying : stg31::kLoopWaiting) << wait;
        Carrier()->action = stg31::kLoopWaiting;
    }
}

// While the cool-down runs a player at the mouth sets it back to 50 every
// frame (49 once the frame's count is taken): he is never taken; 49 frames
// after he leaves it has run out and he is taken again.
TEST_F(Stg31LoopTest, APlayerAtTheMouthHoldsTheCoolDown) {
    MakePlayer(0, Mouth());
    Carrier()->spare = 100;
    for (int i = 0; i < 300; ++i) {
        Step();
        ASSERT_EQ(Carrier()->action, stg31::kLoopWaiting) << i;
        ASSERT_EQ(Carrier()->spare, 49) << i;
    }
    PlayerObjectWorks[0]->pos = Away();
    for (int i = 0; i < 49; ++i) Step();
    EXPECT_EQ(Carrier()->spare, 0);
    PlayerObjectWorks[0]->pos = Mouth();
    Step();
    EXPECT_EQ(Carrier()->action, stg31::kLoopCarrying);
}

// The second player is carried alike, the carried player kept by number.
TEST_F(Stg31LoopTest, TheSecondPlayerIsCarriedToo) {
    MakePlayer(0, Away());
    MakePlayer(1, Away());
    EXPECT_EQ(RideThrough(1), 83);
    EXPECT_EQ(PlayerObjectWorks[1]->nextAction, 15);
    EXPECT_NE(PlayerObjectWorks[0]->nextAction, 15);
}

// A carried player who is gone mid-ride ends it: state 0 and the cool-down
// 100, nothing placed.
TEST_F(Stg31LoopTest, ACarriedPlayerWhoIsGoneEndsTheRide) {
    MakePlayer(0, Mouth());
    for (int i = 0; i < 20; ++i) Step();
    ASSERT_EQ(Carrier()->action, stg31::kLoopCarrying);
    Task* gone = PlayerTasks[0];
    PlayerTasks[0] = nullptr;
    PlayerObjectWorks[0] = nullptr;
    PlayerWorks[0] = nullptr;
    PlayerVelocityWorks[0] = nullptr;
    Step();
    EXPECT_EQ(Carrier()->action, stg31::kLoopWaiting);
    EXPECT_EQ(Carrier()->spare, 100);
    FreeTask(gone);
}

// On a long straight path the speed stops at 25 a frame.
TEST_F(Stg31LoopTest, TheSpeedNeverExceedsTwentyFive) {
    lowtest::LowVector<VxVector> line;
    for (int i = 0; i < 25; ++i) line.push_back({-400.0f * float(i), 0.0f, 0.0f});
    path_ = PathRecord{0, 25, 9600.0f, line.data(), nullptr};
    MakePlayer(0, line.back());
    Step();
    float last = line.back().x;
    for (int k = 1; k <= 200; ++k) {
        Step();
        EXPECT_LE(stg31::LoopCarrierSpeed(carrier_), 25.0f);
        const float moved = PlayerObjectWorks[0]->pos.x - last;
        last = PlayerObjectWorks[0]->pos.x;
        if (k > 126) {
            EXPECT_NEAR(moved, 25.0f, 1e-2f) << k;
        }
    }
}

}  // namespace
