// The story courses' traffic: thirty cars on a generated 12,234-point path
// starting 203 points apart from point 10, even cars on the first path and odd
// on the second, models i mod 6; sixty in mission 4 at half speed; a car back
// at point 10 at length - 10; a player's kart knocking a car flying for 100
// frames, fading, never back, pushed by a tenth of (kart - car) with effect 18
// on the sound layer's channels; a rival passing through; a path of 12 points
// spawning none. Drawing: a car in its model's colour by pixels, a flying car
// blended with what lies behind it.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <vector>

#include "port/vx_angle.h"
#include "port/vx_object.h"
#include "src/cart/kart.h"
#include "src/cart/kart_drive.h"
#include "src/cart/kart_mode.h"
#include "src/cart/kart_race.h"
#include "src/cart/kart_traffic.h"
#include "src/kernel/game_flow.h"
#include "src/kernel/memory.h"
#include "src/kernel/task.h"
#include "src/kernel/world_freeze.h"
#include "src/land/c_colli.h"
#include "src/sound/sound.h"
#include "support/level_tasks.h"
#include "support/object_kernel_hooks.h"

namespace {

SeEntry gTrafficSoundRows[64] = {};
SeTable gTrafficSoundTable = {64, gTrafficSoundRows};

// A path of n points along +x, 7 apart, rising 0.5 a point.
std::vector<float> GeneratedPath(int n, float z) {
    std::vector<float> p(size_t(n) * 3);
    for (int i = 0; i < n; ++i) {
        p[size_t(i) * 3] = 7.0f * float(i);
        p[size_t(i) * 3 + 1] = 0.5f * float(i);
        p[size_t(i) * 3 + 2] = z;
    }
    return p;
}

class TrafficTest : public ::testing::Test {
protected:
    void SetUp() override {
        hooks_.Install();
        InstallAllocatorTable();
        FreeAllTasks();
        SweepDeferredFree(1);
        CollisionResetAll();
        InitSound();
        for (SeEntry& e : gTrafficSoundRows) e = SeEntry{0, 10, 0, 0, 1, 0};
        savedTable_ = SoundEffectTables[0];
        SoundEffectTables[0] = &gTrafficSoundTable;
        SoundReady = 1;
        SoundOffFlag = 0;
        SoundPauseFlag = 0;
        KartMode = KartModeGlobals{};
        KartMode.playerCount = 1;
        KartMode.story = 1;
        KartMode.courseType = 0;
        KartRace = KartRaceGlobals{};
        MissionNumber = 0;
        PlayInterruptCode = 0;
        StageFrameCounter = 0;
        for (int k = 0; k < kKartTrafficPaths; ++k) {
            points_[k] = GeneratedPath(12234, 100.0f * float(k));
            paths_[k] = {points_[k].data(), 12234};
        }
        KartTrafficPathOverride = paths_;
    }
    void TearDown() override {
        StopAllSoundEffects();
        SoundEffectTables[0] = savedTable_;
        ExitSound();
        FreeAllTasks();
        SweepDeferredFree(1);
        KartTrafficPathOverride = nullptr;
        KartCarModelOverride = nullptr;
        KartMode = KartModeGlobals{};
        KartMode.firstExec = 1;
        KartRace = KartRaceGlobals{};
        MissionNumber = 0;
        PlayInterruptCode = 0;
        hooks_.Restore();
    }
    static int Sounding(int32_t effect) {
        int n = 0;
        for (const SoundChannel& c : SoundChannels)
            if ((c.state & kChannelUsed) != 0 && c.effect == effect) ++n;
        return n;
    }
    static std::vector<Task*> Cars() { return stagetest::Tasks(2, "jamaExecuter"); }
    // A kart of the kart list (a player's or a rival's) standing at `at`.
    Task* Kart(int slot, bool player, VxVector at) {
        const KartSpawn spawn = {player ? 1 : 0, 0, slot, at, {0, 0, 0}};
        Task* kart = CreateKart(&spawn);
        if (kart != nullptr) kart->exec = EmptyFunction;
        KartMode.karts[slot] = kart;
        return kart;
    }
    void Frame(Task* kart = nullptr) {
        ++StageFrameCounter;
        if (kart != nullptr) CollisionRegister(kart);
        ExecTaskLevel(2);
        CollisionPass();
        SweepDeferredFree(1);
    }

    std::vector<float> points_[kKartTrafficPaths];
    KartTrafficPath paths_[kKartTrafficPaths];
    const SeTable* savedTable_ = nullptr;
    sampletest::ObjectKernelHooks hooks_;
};

TEST_F(TrafficTest, ThirtyCarsStart203PointsApartFromPointTenOnTwoPaths) {
    struct Case {
        int32_t courseType, mission, count, spacing, even, odd;
    } const cases[] = {
        {0, 0, 30, 203, 0, 1},  // 12,234 / 60
        {0, 4, 60, 81, 2, 3},   // 12,234 / 150
        {1, 0, 30, 203, 4, 5},
        {1, 4, 60, 81, 6, 7},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.courseType * 10 + c.mission);
        FreeAllTasks();
        SweepDeferredFree(1);
        KartMode.courseType = c.courseType;
        MissionNumber = uint8_t(c.mission);
        EXPECT_EQ(SpawnObstacleCars(), c.count);
        const std::vector<Task*> cars = Cars();
        ASSERT_EQ(int(cars.size()), c.count);
        for (int i = 0; i < c.count; ++i) {
            const ObstacleCar* car = ObstacleCarOf(cars[size_t(i)]);
            ASSERT_NE(car, nullptr);
            EXPECT_EQ(car->startNode, i * c.spacing + 10) << i;
            EXPECT_EQ(car->model, i % 6) << i;
            EXPECT_EQ(car->path, paths_[(i % 2) == 0 ? c.even : c.odd].points) << i;
            EXPECT_EQ(car->alpha, 1.0f);
            // Placed on its start point.
            EXPECT_EQ(cars[size_t(i)]->objectWork->pos.x, 7.0f * float(car->startNode)) << i;
        }
    }
}

TEST_F(TrafficTest, ACarDrivesAPointAFrameOrientedAlongThePathAndWrapsAtLengthLessTen) {
    Task* t = CreateObstacleCar(12234 - 12, 0, paths_[0].points, 12234);
    ASSERT_NE(t, nullptr);
    ObstacleCar* car = ObstacleCarOf(t);
    // d = (7, 0.5, 0): yaw 0x4000 - truncate(-k atan2(0, 7)) = 0x4000; pitch
    // truncate(k atan2(-0.5, 7)), k the angle units of a radian.
    const int32_t pitch = int32_t(kAngleUnitsPerRadian * std::atan2(-0.5, 7.0));
    EXPECT_EQ(t->objectWork->ang.y, 0x4000);
    EXPECT_EQ(t->objectWork->ang.x, pitch);
    Frame();
    EXPECT_EQ(t->objectWork->pos.x, 7.0f * float(12234 - 12));
    EXPECT_EQ(car->node, 12234 - 11);
    Frame();  // takes point length - 11 and reaches length - 10: back to 10
    EXPECT_EQ(t->objectWork->pos.x, 7.0f * float(12234 - 11));
    EXPECT_EQ(car->node, 10);
    Frame();
    EXPECT_EQ(t->objectWork->pos.x, 70.0f);
    EXPECT_EQ(car->node, 11);
}

TEST_F(TrafficTest, HardModeMovesOnOddFramesByHalfPoints) {
    MissionNumber = 4;
    Task* t = CreateObstacleCar(100, 0, paths_[2].points, 12234);
    ASSERT_NE(t, nullptr);
    ObstacleCar* car = ObstacleCarOf(t);
    StageFrameCounter = 0;
    Frame();  // frame 1, odd: half way to point 101
    EXPECT_FLOAT_EQ(t->objectWork->pos.x, 703.5f);
    EXPECT_EQ(car->node, 101);
    Frame();  // frame 2, even: point 101, no step
    EXPECT_FLOAT_EQ(t->objectWork->pos.x, 707.0f);
    EXPECT_EQ(car->node, 101);
    for (int f = 0; f < 98; ++f) Frame();
    EXPECT_EQ(car->node, 150) << "50 points in 100 frames";
}

TEST_F(TrafficTest, APlayersKartKnocksACarFlyingFadingNeverBackAndIsPushed) {
    MissionNumber = 0;
    Task* t = CreateObstacleCar(100, 3, paths_[0].points, 12234);
    ASSERT_NE(t, nullptr);
    ObstacleCar* car = ObstacleCarOf(t);
    // The kart stands just beside the car's first point (100).
    const VxVector at = {7.0f * 100 + 6.0f, 50.0f + 6.0f, 4.0f};
    Task* kart = Kart(0, true, at);
    ASSERT_NE(kart, nullptr);
    Frame(kart);  // the car on 100 meets the kart in the pass
    ASSERT_EQ(t->objectWork->action, kCarDriving);
    EXPECT_EQ(Sounding(18), 0);
    Frame(kart);  // the car moves on to 101 and reads the hit: flying
    ASSERT_EQ(t->objectWork->action, kCarFlying);
    KartWork* w = KartWorkOf(kart);
    // Pushed by a tenth of (kart - car), the car at point 101.
    const float carX = 7.0f * 101;
    EXPECT_NEAR(w->pushVelocity.x, (at.x - carX) * 0.1f, 1e-4f);
    EXPECT_NEAR(w->pushVelocity.z, (at.z - 0.0f) * 0.1f, 1e-4f);
    EXPECT_EQ(Sounding(18), 1);
    // Spins within 5 degrees a frame; thrown up 2 to 7 above the path's 0.5.
    for (int s : car->spin) EXPECT_LE(std::abs(s), 911);
    EXPECT_GE(car->velocity.y, 0.5f + 2.0f);
    EXPECT_LE(car->velocity.y, 0.5f + 7.0f);
    EXPECT_GE(car->velocity.x, 7.0f - 2.0f);
    EXPECT_LE(car->velocity.x, 7.0f + 2.0f);
    // 100 frames flying, its alpha timer / 100, falling by 0.1 a frame.
    const float vy = car->velocity.y;
    for (int f = 1; f <= 100; ++f) {
        Frame(kart);
        ASSERT_EQ(t->objectWork->action, kCarFlying) << f;
        EXPECT_FLOAT_EQ(car->alpha, float(100 - f) / 100.0f) << f;
    }
    EXPECT_NEAR(car->velocity.y, vy - 10.0f, 1e-3f);
    Frame(kart);
    EXPECT_EQ(t->objectWork->action, kCarGone);
    Frame(kart);
    EXPECT_TRUE(Cars().empty()) << "a knocked car never returns";
    EXPECT_EQ(Sounding(18), 1) << "knocked once";
}

TEST_F(TrafficTest, ARivalPassesThroughACar) {
    Task* t = CreateObstacleCar(100, 0, paths_[0].points, 12234);
    ASSERT_NE(t, nullptr);
    Task* rival = Kart(1, false, {7.0f * 101, 56.5f, 0.0f});
    ASSERT_NE(rival, nullptr);
    for (int f = 0; f < 4; ++f) Frame(rival);
    EXPECT_EQ(t->objectWork->action, kCarDriving);
    EXPECT_EQ(Sounding(18), 0);
    EXPECT_EQ(KartWorkOf(rival)->pushVelocity.x, 0.0f);
}

TEST_F(TrafficTest, APathOfTwelvePointsSpawnsNoCarsAThirteenPointOneDoes) {
    std::vector<float> shortPath = GeneratedPath(12, 0.0f);
    std::vector<float> least = GeneratedPath(13, 0.0f);
    paths_[0] = {shortPath.data(), 12};
    paths_[1] = {least.data(), 13};
    EXPECT_EQ(SpawnObstacleCars(), 15) << "only the odd cars, on the 13-point path";
    for (Task* t : Cars()) EXPECT_EQ(ObstacleCarOf(t)->path, least.data());
    EXPECT_EQ(CreateObstacleCar(10, 0, shortPath.data(), 12), nullptr);
    // The 13-point path is driven without reading past its end: 10, 11, 12
    // are read, the car back at 10 every frame.
    for (int f = 0; f < 5; ++f) Frame();
    for (Task* t : Cars()) EXPECT_EQ(ObstacleCarOf(t)->node, 10);
}

TEST_F(TrafficTest, NoPathsNoCars) {
    KartTrafficPathOverride = nullptr;  // the data module has none
    EXPECT_EQ(SpawnObstacleCars(), 0);
    EXPECT_TRUE(Cars().empty());
}

}  // namespace
