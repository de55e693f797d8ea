// Stage 24's unmanned gun: a scale x of 0 turns but never fires; a scale z
// below 1 (a watch radius of 0) never turns or fires; the turn step is at
// most 128 a frame and settles on player 0; the watch circle's centre lies
// 1000 x the fraction of scale z along the gun's -X axis and the watch test
// ignores height, while the leash of the balls it fires does not (they fade
// 181 frames after they leave); a rate above 100 fires as 100 (0.3 a frame).
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <vector>

#include "platform/crt.h"
#include "src/kernel/task.h"
#include "src/kernel/world_freeze.h"
#include "src/stg24/o_gun.h"
#include "src/stg24/o_reactor.h"
#include "src/stg24/stg24_data.h"
#include "tests/support/level_tasks.h"
#include "tests/support/scenery_scene.h"

namespace {

using namespace stg24;

constexpr float kGunTestPi = 3.14159265358979f;
int32_t GunSigned16(int32_t a) { return int16_t(uint16_t(a & 0xFFFF)); }

class GunTest : public scenerytest::SceneryScene {
protected:
    void SetUp() override {
        SceneryScene::SetUp();
        if (HasFatalFailure()) return;
        for (auto& o : Stg24MachineDataOverride) o = nullptr;
        StageFrameCounter = 0;
        crt::srand(11);
    }
    void TearDown() override { SceneryScene::TearDown(); }
    Task* Gun(VxVector at, int32_t heading, VxVector scale) {
        Task* t = Place(&LoadObjectUnmannedGun, at, {0, heading, 0});
        t->objectWork->scale = scale;
        t->setEntry->unloadRangeSquared = 0.0f;  // never unloaded: a viewer far above keeps it
        t->exec(t);
        return t;
    }
    // One frame; the energy balls made in it.
    int Frame() {
        ++StageFrameCounter;
        const int before = stagetest::CountTasks(3, "DrrTamaExec");
        ExecTaskLevel(2);
        const int made = stagetest::CountTasks(3, "DrrTamaExec") - before;
        ExecTaskLevel(3);
        for (Task* p : players_)
            if (p != nullptr) CollisionRegister(p);
        CollisionPass();
        SweepDeferredFree(0);
        return made;
    }
};

TEST_F(GunTest, RateRadiusAndTurningByPlacement) {
    struct Case {
        const char* what;
        VxVector scale;
        VxVector player;  // from the gun at (0, 100, 0), heading 0x8000: the centre is at x = +1000 f
        bool turns;
        int minShots, maxShots;  // over 1000 frames
    };
    const Case cases[] = {
        {"rate 0 turns, never fires", {0.0f, 1.0f, 300.25f}, {250.0f, 0.0f, 200.0f}, true, 0, 0},
        {"radius 0 never turns", {100.0f, 1.0f, 0.5f}, {500.0f, 0.0f, 0.0f}, false, 0, 0},
        {"outside the circle", {100.0f, 1.0f, 300.25f}, {250.0f, 0.0f, 320.0f}, false, 0, 0},
        {"rate 10: 0.03 a frame", {10.0f, 1.0f, 300.25f}, {250.0f, 0.0f, 200.0f}, true, 12, 50},
        {"rate 500 fires as 100: 0.3 a frame", {500.0f, 1.0f, 300.25f}, {250.0f, 0.0f, 200.0f}, true, 240, 360},
        {"height does not count", {100.0f, 1.0f, 300.25f}, {250.0f, 5000.0f, 200.0f}, true, 240, 360},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        ResetWorld();
        SetPlayer(0, 0, c.player);
        Task* gun = Gun({0.0f, 100.0f, 0.0f}, 0x8000, c.scale);
        ASSERT_EQ(gun->exec, &UnmannedGunExec);
        EXPECT_LE(gun->objectWork->scale.x, 100.0f);
        const uint16_t start = UnmannedGunHeading(gun);
        EXPECT_EQ(start, 0x8000);
        int shots = 0;
        for (int f = 0; f < 1000; ++f) shots += Frame();
        EXPECT_EQ(UnmannedGunHeading(gun) != start, c.turns);
        EXPECT_GE(shots, c.minShots);
        EXPECT_LE(shots, c.maxShots);
    }
}

TEST_F(GunTest, TheTurnStepsAtMost128AFrameAndSettlesOnPlayer0) {
    // The player behind the gun's barrel side: the target is half a turn away.
    const VxVector gunAt = {0.0f, 0.0f, 0.0f};
    const VxVector player = {0.0f, 0.0f, 150.0f};
    SetPlayer(0, 0, player);
    Task* gun = Gun(gunAt, 0, {0.0f, 1.0f, 500.0f});  // rate 0: only turns
    const int32_t target = int32_t(std::atan2(gunAt.x - player.x, gunAt.z - player.z) * 32768.0f / kGunTestPi) - 0x4000;
    int32_t last = UnmannedGunHeading(gun);
    Frame();
    EXPECT_EQ(std::abs(GunSigned16(UnmannedGunHeading(gun) - last)), 128) << "a far target takes the full step";
    for (int f = 0; f < 400; ++f) {
        last = UnmannedGunHeading(gun);
        Frame();
        EXPECT_LE(std::abs(GunSigned16(UnmannedGunHeading(gun) - last)), 128) << f;
    }
    EXPECT_LE(std::abs(GunSigned16(UnmannedGunHeading(gun) - target)), 3) << "points at the player";
}

TEST_F(GunTest, ItsBallsFadeOnceThePlayerIsBeyondTheCircleInThreeDimensions) {
    // Player 0 inside the circle in x-z but 5000 above: the gun fires, and
    // each ball fades 181 frames after its first.
    SetPlayer(0, 0, {250.0f, 5000.0f, 200.0f});
    Task* gun = Gun({0.0f, 100.0f, 0.0f}, 0x8000, {100.0f, 1.0f, 300.25f});
    ASSERT_NE(gun, nullptr);
    Task* first = nullptr;
    int bornAt = 0;
    for (int f = 1; f <= 400 && first == nullptr; ++f) {
        if (Frame() > 0) {
            first = stagetest::Tasks(3, "DrrTamaExec").back();
            bornAt = f;
        }
    }
    ASSERT_NE(first, nullptr);
    EXPECT_EQ(first->objectWork->nextAction, 0) << "not the reactor's";
    // Its first frame finds player 0 beyond the leash at once; it lives 181
    // frames more and goes on the next.
    int ran = first->objectWork->spare != 0 ? 1 : 0;
    if (ran == 0) {
        Frame();
        ran = 1;
    }
    EXPECT_EQ(first->objectWork->spare, kEnergyBallLeashAge);
    for (; ran < 182; ++ran) Frame();
    bool alive = false;
    for (Task* t : stagetest::Tasks(3, "DrrTamaExec")) alive = alive || t == first;
    EXPECT_TRUE(alive) << "alive 181 frames after its first (made on frame " << bornAt << ")";
    Frame();
    alive = false;
    for (Task* t : stagetest::Tasks(3, "DrrTamaExec")) alive = alive || t == first;
    EXPECT_FALSE(alive) << "gone on its 183rd frame";
}

}  // namespace
