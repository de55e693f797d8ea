// Stage 6's swarm: the flyer count of a placement and the cap of its stored
// angle, the steering step (the 45-degree turn limit, the climb and dive
// factors, the bank), a long run of a whole swarm (no step turns beyond the
// limit, the attitude limits, targets inside the box), new targets on
// arrival and after the lifetime, the time stop and the destructor.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>

#include "platform/crt.h"
#include "src/kernel/memory.h"
#include "src/kernel/task.h"
#include "src/kernel/world_freeze.h"
#include "src/object/set.h"
#include "src/stg06/swarm.h"

namespace {

constexpr double kSwarmPi = 3.14159265358979323846;

// The heading of a horizontal direction in angle units (atan2(x, z)).
double SwarmHeading(double x, double z) { return std::atan2(x, z) * 32768.0 / kSwarmPi; }

class SwarmTest : public ::testing::Test {
protected:
    void SetUp() override {
        InstallAllocatorTable();
        FreeAllTasks();
        SweepDeferredFree(1);
        TimeStopMask = 0;
        crt::srand(5);
        std::memset(&slot_, 0, sizeof slot_);
        slot_.flags = kSetSlotActive | kSetSlotLoaded | kSetSlotKeepLoaded;
        slot_.unloadRangeSquared = kSetUnloadRangeSquared;
    }
    void TearDown() override {
        FreeAllTasks();
        SweepDeferredFree(1);
        TimeStopMask = 0;
    }
    Task* Swarm(int32_t angleX, VxVector box = {200, 60, 200}) {
        Task* t = CreateTaskWithWorks(kTaskWorkObject, 2, SwarmLoad, "KAZANI");
        t->objectWork->ang = {angleX, 0, 0};
        t->objectWork->scale = box;
        t->setEntry = &slot_;
        ExecTaskLevel(2);
        EXPECT_EQ(t->exec, SwarmExec);
        return t;
    }
    SetObjectSlot slot_{};
};

TEST_F(SwarmTest, TheFlyerCountComesFromAngleXsLowByteAndStays) {
    struct Case {
        int32_t angleX;
        int32_t count;
        int32_t stored;  // angle x after an exec
    } const cases[] = {{0, 1, 0}, {30, 31, 20}, {20, 21, 20}, {0x0112, 19, 18}, {0xFF, 256, 20}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.angleX);
        Task* t = Swarm(c.angleX);
        ASSERT_NE(SwarmWorkOf(t), nullptr);
        EXPECT_EQ(SwarmWorkOf(t)->count, c.count);
        ExecTaskLevel(2);
        EXPECT_EQ(t->objectWork->ang.x, c.stored);
        EXPECT_EQ(SwarmWorkOf(t)->count, c.count);
        FreeTask(t);
        SweepDeferredFree(1);
    }
}

TEST_F(SwarmTest, SteeringPushesTowardTheTargetTurningAtMostAnEighth) {
    const float r = float(std::sqrt(0.5));
    struct Case {
        const char* what;
        VxVector velocity, target;
        int16_t bank;
        VxVector push;  // the velocity's change
        int16_t bankAfter;
    } const cases[] = {
        {"hovering, climbing: straight at it, the rise halved", {0, 0, 0}, {30, 40, 0}, 1000, {0.3f, 0.2f, 0}, 970},
        {"hovering, diving: the fall x 0.7", {0, 0, 0}, {0, -40, 30}, 100, {0, -0.28f, 0.3f}, 97},
        {"a slight turn is taken whole", {0, 0, 1}, {0, 0, 50}, 300, {0, 0, 0.5f}, 0},
        {"behind, a little right: turned 45 degrees", {0, 0, 1}, {1, 0, -50}, 0, {0.5f * r, 0, 0.5f * r}, -4096},
        {"far left behind: -45 degrees", {0, 0, 1}, {-100, 0, -1}, 0, {-0.5f * r, 0, 0.5f * r}, 4096},
        {"at the target: no push", {0, 0, 1}, {0, 0, 0}, 0, {0, 0, 0}, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        SwarmFlyer f{};
        f.velocity = c.velocity;
        f.target = c.target;
        f.speed = 0.5f;
        f.bank = c.bank;
        SteerTowardTarget(&f);
        EXPECT_NEAR(f.velocity.x - c.velocity.x, c.push.x, 1e-4f);
        EXPECT_NEAR(f.velocity.y - c.velocity.y, c.push.y, 1e-4f);
        EXPECT_NEAR(f.velocity.z - c.velocity.z, c.push.z, 1e-4f);
        EXPECT_NEAR(f.bank, c.bankAfter, 1);
    }
    // A slight turn: the bank is minus half of it.
    SwarmFlyer f{};
    f.velocity = {0, 0, 1};
    f.target = {10, 0, 100};
    f.speed = 0.5f;
    SteerTowardTarget(&f);
    EXPECT_NEAR(f.bank, -SwarmHeading(10, 100) / 2.0, 1.0);
}

TEST_F(SwarmTest, ALongFlightKeepsEveryLimit) {
    const VxVector box = {150, 50, 120};
    Task* t = Swarm(30, box);
    SwarmWork* w = SwarmWorkOf(t);
    ASSERT_EQ(w->count, 31);
    int newTargets = 0;
    for (int frame = 0; frame < 1500; ++frame) {
        SwarmFlyer before[31];
        std::memcpy(before, w->flyers, sizeof before);
        for (int i = 0; i < 31; ++i) {
            // The step the flyer is about to take, from where it stands now.
            SwarmFlyer probe = before[i];
            SteerTowardTarget(&probe);
            const VxVector push = {probe.velocity.x - before[i].velocity.x, 0, probe.velocity.z - before[i].velocity.z};
            const VxVector& v = before[i].velocity;
            if (v.x * v.x + v.z * v.z > 0.001f && push.x * push.x + push.z * push.z > 1e-4f) {
                double turn = SwarmHeading(push.x, push.z) - SwarmHeading(v.x, v.z);
                while (turn > 32768.0) turn -= 65536.0;
                while (turn < -32768.0) turn += 65536.0;
                // (a few units for the rounding of the push read back from the velocity)
                ASSERT_LE(std::fabs(turn), 8192.0 + 8.0) << "frame " << frame << " flyer " << i;
            }
        }
        ExecTaskLevel(2);
        for (int i = 0; i < 31; ++i) {
            const SwarmFlyer& f = w->flyers[i];
            ASSERT_LE(std::abs(f.bank - before[i].bank), 1456) << frame << " " << i;
            ASSERT_LE(std::abs(f.pitch), 5461) << frame << " " << i;
            const int32_t dh = int16_t(uint16_t(uint32_t(f.heading) - uint32_t(before[i].heading)));
            ASSERT_LE(std::abs(dh), 327) << frame << " " << i;
            ASSERT_LE(
                std::sqrt(f.velocity.x * f.velocity.x + f.velocity.y * f.velocity.y + f.velocity.z * f.velocity.z),
                3.0001f);
            ASSERT_GE(f.wingPhase, 0.0f);
            ASSERT_LT(f.wingPhase, 9.0f);
            if (f.target.x != before[i].target.x || f.target.y != before[i].target.y ||
                f.target.z != before[i].target.z) {
                ++newTargets;
                // Inside the box: up to y, and along one horizontal axis up to 0.95 z.
                EXPECT_LE(std::fabs(f.target.y), box.y + 1e-3f);
                const float ax = std::fabs(f.target.x), az = std::fabs(f.target.z);
                EXPECT_LT(std::fmin(ax, az), 1e-3f);
                EXPECT_LE(std::fmax(ax, az), 0.95f * box.z + 1e-3f);
            }
        }
    }
    EXPECT_GT(newTargets, 31);
}

TEST_F(SwarmTest, NewTargetsOnArrivalAndAfterTheLifetime) {
    struct Case {
        const char* what;
        bool atTarget;
        int32_t lifetime;
        int framesToNewTarget;
    } const cases[] = {{"arrived", true, 500, 1}, {"time up", false, 0, 1}, {"three frames left", false, 3, 4}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Task* t = Swarm(0, {100, 50, 100});
        SwarmFlyer& f = SwarmWorkOf(t)->flyers[0];
        f.target = {0, 0, 90};
        f.position = c.atTarget ? VxVector{0, 0, 80} : VxVector{5000, 0, 0};
        f.velocity = {0, 0, 0};
        f.lifetime = c.lifetime;
        int frames = 0;
        while (frames < 10) {
            ++frames;
            ExecTaskLevel(2);
            if (f.target.x != 0.0f || f.target.y != 0.0f || f.target.z != 90.0f) break;
        }
        EXPECT_EQ(frames, c.framesToNewTarget);
        EXPECT_GE(f.lifetime, 120);
        EXPECT_LT(f.lifetime, 1120);
        EXPECT_LT(f.flapTimer, 10);
        FreeTask(t);
        SweepDeferredFree(1);
    }
}

TEST_F(SwarmTest, NothingMovesInATimeStop) {
    Task* t = Swarm(30);
    SwarmWork* w = SwarmWorkOf(t);
    SwarmFlyer before[31];
    std::memcpy(before, w->flyers, sizeof before);
    TimeStopMask = 1;
    for (int i = 0; i < 20; ++i) ExecTaskLevel(2);
    EXPECT_EQ(std::memcmp(before, w->flyers, sizeof before), 0);
    EXPECT_EQ(t->objectWork->ang.x, 20) << "the stored angle is cut even then";
    TimeStopMask = 0;
    ExecTaskLevel(2);
    EXPECT_NE(std::memcmp(before, w->flyers, sizeof before), 0);
}

TEST_F(SwarmTest, TheDestructorReleasesTheFlyersAndClearsTheSlot) {
    Task* t = Swarm(9);
    SwarmWork* w = SwarmWorkOf(t);
    SwarmFlyer* flyers = w->flyers;
    const size_t held = GameBlocksHeld();
    SwarmDestructor(t);
    EXPECT_EQ(t->velocityWork, nullptr);
    EXPECT_FALSE(IsLiveGameBlock(reinterpret_cast<uint8_t*>(flyers) - sizeof(uint32_t)));
    EXPECT_FALSE(IsLiveGameBlock(reinterpret_cast<uint8_t*>(w) - sizeof(uint32_t)));
    SweepDeferredFree(1);
    EXPECT_EQ(GameBlocksHeld(), held - 2);
}

TEST_F(SwarmTest, AFailedFlyerArrayLeavesNothingBehind) {
    Task* t = CreateTaskWithWorks(kTaskWorkObject, 2, SwarmLoad, "KAZANI");
    t->objectWork->ang = {30, 0, 0};
    t->setEntry = &slot_;
    SweepDeferredFree(1);
    const size_t held = GameBlocksHeld();
    SetAllocationFailureAfter(1);  // the record, not the array
    ExecTaskLevel(2);
    SetAllocationFailureAfter(-1);
    SweepDeferredFree(1);
    EXPECT_EQ(t->exec, SwarmLoad) << "still loading";
    EXPECT_EQ(t->velocityWork, nullptr);
    EXPECT_EQ(GameBlocksHeld(), held);
}

}  // namespace
