// The vine launch flight with a stand-in player and camera: for starts below,
// above and level with the landing point the arc ends on the point and every
// frame's arc point follows start + (vx t, vy t - g t^2 / 2, vz t) with the
// launch velocity worked out here from the peak; a start above peaks 20 +
// 0.3 x the horizontal distance above it; the hold motions 194, 196 at a
// third and 198 at two thirds; a camera layer of at least 15 held and given
// back by the destructor; the landing's velocity; a hurt player (0x4000)
// ends the flight at once; the time stop.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>

#include "port/vx_angle.h"
#include "src/camera/camera.h"
#include "src/kernel/memory.h"
#include "src/kernel/sequence.h"
#include "src/kernel/task.h"
#include "src/kernel/world_freeze.h"
#include "src/land/c_colli.h"
#include "src/land/land.h"
#include "src/player/player.h"
#include "src/player/player_flags.h"
#include "src/stg03/launch_flight.h"
#include "tests/support/player_slots.h"

namespace {

struct FlightExpected {
    double vx, vy, vz, top;
    int total;
};
// The arc from the Part's formulas, in double precision.
FlightExpected ExpectedFlight(VxVector s, VxVector l, double g) {
    const double dx = double(l.x) - s.x, dz = double(l.z) - s.z;
    FlightExpected e{};
    e.top = std::max<double>(s.y, l.y) + 0.3 * std::hypot(dx, dz) + 20.0;
    const double rise = std::sqrt(2.0 * (e.top - s.y) / g), fall = std::sqrt(2.0 * (e.top - l.y) / g);
    e.vx = dx / (rise + fall);
    e.vy = rise * g;
    e.vz = dz / (rise + fall);
    e.total = int(rise + fall);
    return e;
}

struct FlightCase {
    const char* name;
    VxVector start;
    float gravity;
};
constexpr FlightCase kFlightCases[] = {
    {"below", {8000.0f, -1500.0f, 8100.0f}, 0.08f},
    {"above", {7600.0f, -200.0f, 9200.0f}, 0.08f},
    {"level", {9300.0f, -890.0f, 8610.0f}, 0.12f},
};

class LaunchFlightRig : public ::testing::Test {
protected:
    void SetUp() override {
        InstallAllocatorTable();
        FreeAllTasks();
        SweepDeferredFree(1);
        baseHeld_ = GameBlocksHeld();
        slots_.Take(true, true);
        LandInitBuffers();
        savedBlock_ = CameraBlocks[0];
        savedCamera_ = CameraStates[0];
        savedCount_ = CameraCountInUse;
        CameraStates[0] = &camera_;
        CameraCountInUse = 1;
        CameraBlocks[0].top = 0;
        for (CameraLayer& l : CameraBlocks[0].modes) l.number = 0, l.function = nullptr;
        StageEnded = 0;
        TimeStopMask = 0;
    }
    void TearDown() override {
        FreeAllTasks();
        SweepDeferredFree(1);
        PlayerTasks[0] = nullptr;
        PlayerObjectWorks[0] = nullptr;
        PlayerWorks[0] = nullptr;
        PlayerVelocityWorks[0] = nullptr;
        TimeStopMask = 0;
        CameraBlocks[0] = savedBlock_;
        CameraStates[0] = savedCamera_;
        CameraCountInUse = savedCount_;
        LandFreeBuffers();
        slots_.Restore();
        SweepDeferredFree(1);
        EXPECT_EQ(GameBlocksHeld(), baseHeld_);
    }
    Task* FlightPlayer(VxVector pos, float gravity) {
        Task* t = CreateTaskWithWorks(kTaskWorkObject | kTaskWorkVelocity, 1, &EmptyFunction, "player");
        if (t == nullptr) return nullptr;
        t->objectWork->pos = pos;
        work_ = PlayerWork{};
        work_.physics.gravity = gravity;
        PlayerTasks[0] = t;
        PlayerObjectWorks[0] = t->objectWork;
        PlayerWorks[0] = &work_;
        PlayerVelocityWorks[0] = t->velocityWork;
        return t;
    }
    // A flight of player 0 from `start`, its loader run.
    Task* Fly(VxVector start) {
        Task* t = CreateVantuJump(&start, 0);
        if (t != nullptr) t->exec(t);
        return t;
    }

    size_t baseHeld_ = 0;
    sampletest::PlayerSlotsAside slots_;
    PlayerWork work_{};
    CameraState camera_{};
    CameraBlock savedBlock_{};
    CameraState* savedCamera_ = nullptr;
    int32_t savedCount_ = 0;
};

// The arc ends on the landing point; every frame's camera point follows it;
// the hold motions change at a third and at two thirds; the landing gives the
// arc's velocity back and the destructor the camera layer.
TEST_F(LaunchFlightRig, FlightsFollowTheArcToTheLandingPoint) {
    for (const FlightCase& c : kFlightCases) {
        SCOPED_TRACE(c.name);
        Task* p = FlightPlayer(c.start, c.gravity);
        ASSERT_NE(p, nullptr);
        const VantuJumpArc arc = ComputeVantuJumpArc(c.start, kVantuJumpLanding, c.gravity);
        const float T = arc.total;
        EXPECT_NEAR(c.start.x + arc.vx * T, kVantuJumpLanding.x, 0.1);
        EXPECT_NEAR(c.start.y + arc.vy * T - c.gravity * T * T / 2.0f, kVantuJumpLanding.y, 0.1);
        EXPECT_NEAR(c.start.z + arc.vz * T, kVantuJumpLanding.z, 0.1);

        const FlightExpected e = ExpectedFlight(c.start, kVantuJumpLanding, c.gravity);
        Task* f = Fly(c.start);
        ASSERT_NE(f, nullptr);
        const VantuJumpWork* w = VantuJumpWorkOf(f);
        ASSERT_NE(w, nullptr);
        EXPECT_EQ(w->totalFrames, e.total);
        EXPECT_EQ(f->objectWork->action, kVantuJumpFlying);
        EXPECT_EQ(work_.actionArgument, kVantuJumpMotionStart);
        EXPECT_EQ(p->objectWork->nextAction, 9);
        for (int t = 0; t <= e.total; ++t) {
            f->exec(f);
            const double tol = 2e-3 * (1.0 + t);
            EXPECT_NEAR(VantuJumpArcPoint[0].x, c.start.x + e.vx * t, tol) << t;
            EXPECT_NEAR(VantuJumpArcPoint[0].y, c.start.y + e.vy * t - c.gravity * t * t / 2.0, tol) << t;
            EXPECT_NEAR(VantuJumpArcPoint[0].z, c.start.z + e.vz * t, tol) << t;
            EXPECT_NEAR(VantuJumpProgress[0], double(t) / e.total, 1e-5) << t;
            EXPECT_GE(w->cameraLayer, kVantuJumpLowestLayer);
            EXPECT_EQ(CameraBlocks[0].modes[w->cameraLayer].function != nullptr, true);
            const int32_t want = t < e.total / 3       ? kVantuJumpMotionStart
                                 : t < e.total * 2 / 3 ? kVantuJumpMotionMid
                                                       : kVantuJumpMotionEnd;
            EXPECT_EQ(work_.actionArgument, want) << t;
        }
        // The landing frame: action 15 and the arc's velocity at t.
        const int t = e.total + 1;
        f->exec(f);
        EXPECT_EQ(f->objectWork->action, 0);
        EXPECT_EQ(p->objectWork->nextAction, 15);
        EXPECT_EQ(work_.actionArgument, 0);
        const VxVector v = PlayerVelocityOf(p->velocityWork)->velocity;
        EXPECT_NEAR(v.x, e.vx, 1e-3);
        EXPECT_NEAR(v.y, e.vy - c.gravity * t, 1e-3);
        EXPECT_NEAR(v.z, e.vz, 1e-3);
        const int32_t layer = w->cameraLayer;
        f->exec(f);
        EXPECT_EQ(f->exec, &FreeTask);
        FreeTask(f);
        EXPECT_EQ(CameraBlocks[0].modes[layer].number, 0);
        EXPECT_LT(CameraBlocks[0].top, kVantuJumpLowestLayer);
        FreeTask(p);
        SweepDeferredFree(1);
    }
}

// A start above the landing point peaks 20 + 0.3 x the horizontal distance
// above the start.
TEST_F(LaunchFlightRig, StartAbovePeaksAboveTheStart) {
    const VxVector start = {7000.0f, 500.0f, 8610.0f};  // 1512.88 away, 1390 above
    const float g = 0.1f;
    FlightPlayer(start, g);
    Task* f = Fly(start);
    const VantuJumpWork* w = VantuJumpWorkOf(f);
    ASSERT_NE(w, nullptr);
    const double peak = double(w->vy) * w->vy / (2.0 * g);
    EXPECT_NEAR(peak, 20.0 + 0.3 * 1512.88, 0.05);
    float highest = -1e9f;
    for (int t = 0; t <= w->totalFrames; ++t) {
        f->exec(f);
        highest = std::fmax(highest, VantuJumpArcPoint[0].y);
    }
    EXPECT_LE(highest, start.y + 20.0f + 0.3f * 1512.88f + 0.01f);
    EXPECT_GE(highest, start.y + 20.0f + 0.3f * 1512.88f - g);
}

// A hurt player (status 0x4000) ends the flight at once; the destructor lets
// him go (action 15) and gives back the layer.
TEST_F(LaunchFlightRig, HurtPlayerEndsTheFlightAtOnce) {
    const VxVector start = {8000.0f, -1500.0f, 8100.0f};
    Task* p = FlightPlayer(start, 0.08f);
    Task* f = Fly(start);
    for (int i = 0; i < 5; ++i) f->exec(f);
    const int32_t layer = VantuJumpWorkOf(f)->cameraLayer;
    ASSERT_GE(layer, kVantuJumpLowestLayer);
    const int32_t flown = VantuJumpWorkOf(f)->framesFlown;
    work_.status = kPlayerStatusMissed;
    f->exec(f);
    EXPECT_EQ(f->exec, &FreeTask);
    EXPECT_EQ(VantuJumpWorkOf(f)->framesFlown, flown);
    p->objectWork->nextAction = 0;
    FreeTask(f);
    EXPECT_EQ(p->objectWork->nextAction, 15);
    EXPECT_EQ(CameraBlocks[0].modes[layer].number, 0);
}

// A failed record allocation leaves the loader to try again next frame.
TEST_F(LaunchFlightRig, FailedAllocationRetriesNextFrame) {
    const VxVector start = {8000.0f, -1500.0f, 8100.0f};
    FlightPlayer(start, 0.08f);
    Task* f = CreateVantuJump(&start, 0);
    ASSERT_NE(f, nullptr);
    SetAllocationFailureAfter(0);
    f->exec(f);
    SetAllocationFailureAfter(-1);
    EXPECT_EQ(f->exec, &VantuJumpLoad);
    EXPECT_EQ(VantuJumpWorkOf(f), nullptr);
    f->exec(f);
    EXPECT_EQ(f->exec, &VantuJumpExec);
    EXPECT_NE(VantuJumpWorkOf(f), nullptr);
}

// A flight started in a time stop flies through it; one started before it
// waits until the stop ends.
TEST_F(LaunchFlightRig, TimeStopHoldsOnlyAFlightStartedBeforeIt) {
    const VxVector start = {8000.0f, -1500.0f, 8100.0f};
    FlightPlayer(start, 0.08f);
    for (bool startedInStop : {true, false}) {
        TimeStopMask = startedInStop ? 1 : 0;
        Task* f = Fly(start);
        TimeStopMask = 1;
        f->exec(f);
        f->exec(f);
        EXPECT_EQ(VantuJumpWorkOf(f)->framesFlown, startedInStop ? 2 : 0) << startedInStop;
        TimeStopMask = 0;
        f->exec(f);
        EXPECT_EQ(VantuJumpWorkOf(f)->framesFlown, startedInStop ? 3 : 1) << startedInStop;
        FreeTask(f);
    }
}

}  // namespace
