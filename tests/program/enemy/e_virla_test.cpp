// E VIRLA, the hovering gun robot: types and start states from the placement,
// the pauses, bursts of shots one per shooting animation, the charging
// laser's re-aiming, the capture robots' change of mind while a player is
// held, the rise of the arriving types, the territory, the gun height, the
// defeat and its score, the destructor's sounds and the drawn body.
#include "src/enemy/e_virla.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <memory>

#include "port/vx_angle.h"
#include "port/vx_texlist.h"
#include "src/camera/camera.h"
#include "src/enemy/enemy_bullet.h"
#include "src/kernel/memory.h"
#include "src/land/c_colli.h"
#include "src/object/set.h"
#include "src/object/stage_lights.h"
#include "tests/support/gun_robot_draw_scene.h"
#include "tests/support/gun_robot_scene.h"
#include "tests/support/screen_scene.h"

namespace {

using guntest::Answer;
using guntest::Call;

// Frames from a request of the shooting row until the shot: the row starts at
// frame 0 on the update of the request, then grows by 0.15 an update; the
// shot comes on the first step that sees a frame in [0.9, 1.05).
int VirlaShotDelay() {
    float f = 0.0f;
    int j = 1;
    while (!(f >= 0.9f && f < 1.05f)) {
        f += 0.15f;
        ++j;
    }
    return j;
}
// Updates until the shooting row (four frames: last frame 3) has run out.
int VirlaShotRowLength() {
    float f = 0.0f;
    int n = 0;
    while (f < 3.0f) {
        f += 0.15f;
        ++n;
    }
    return n;
}

double VirlaPitchRadians(double dy, double horizontal) {
    const double s = dy / std::sqrt(dy * dy + horizontal * horizontal);
    // The pitch in 16-bit angle units, cut toward zero, within +-0x3000.
    double units = std::trunc(std::asin(s) * kRadiansToAngle3Places);
    units = units > 0x3000 ? 0x3000 : (units < -0x3000 ? -0x3000 : units);
    return units * kAngleToRadians;
}

class EVirlaTest : public guntest::GunRobotScene {
protected:
    Task* Virla(int32_t angX, int32_t angZ, VxVector at, VxVector scale, int32_t angY = 0) {
        Task* t = Place(&EnemyVirlaExec, {angX, angY, angZ}, at, scale);
        EXPECT_NE(t, nullptr);
        Step(t);
        return t;
    }
    static EnemyWork* E(Task* t) { return GetEnemyWork(t); }
    static ObjectWork* O(Task* t) { return t->objectWork; }
};

TEST_F(EVirlaTest, TheXAnglesLowNibbleChoosesTheTypeWeaponParametersAndStartState) {
    struct Case {
        int type;
        int state;
        int pause;
        int subKind;
    };
    // x angle 0x28TT (laser length 40), z angle 0x0103 (3 shots; pause 259).
    const Case cases[] = {
        {0, 2, 0, 0},  {1, 1, 60, 3}, {2, 2, 60, 3},   {3, 1, 259, 40}, {4, 1, 180, 0}, {5, 3, 0, 0},
        {6, 3, 60, 3}, {7, 3, 60, 3}, {8, 3, 259, 40}, {9, 3, 180, 0},  {10, 2, 0, 0},  {11, 2, 0, 0},
        {12, 2, 0, 0}, {13, 2, 0, 0}, {14, 2, 0, 0},   {15, 2, 0, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.type);
        Fresh();
        PlacePlayer(0, {300, 20, 0});
        Task* t = Virla(0x2800 | c.type, 0x0103, {0, 20, 0}, {1.5f, 0, 20});
        const int type = c.type > 9 ? 0 : c.type;
        EXPECT_EQ(O(t)->action, c.state);
        EXPECT_EQ(O(t)->nextAction, type);
        EXPECT_EQ(E(t)->timer, c.pause);
        EXPECT_EQ(E(t)->subKind, c.subKind);
        EXPECT_EQ(O(t)->ang.x, 0);
        EXPECT_EQ(O(t)->ang.z, 0);
        EXPECT_EQ(E(t)->counter, 1) << "bit 5 clear: bullets check the ground";
        EXPECT_EQ(E(t)->float0, 1.5f);
        EXPECT_EQ(E(t)->turnStep, 768);
        EXPECT_EQ(E(t)->nearRange2, 100.0f * 100.0f);
        EXPECT_EQ(E(t)->sightRange2, 100.0f * 100.0f);
        EXPECT_EQ(E(t)->velocity.x, 2.0f);
        EXPECT_EQ(E(t)->motion.current, 0);
        EXPECT_EQ(t->display, &DisplayEnemyVirla);
        EXPECT_EQ(t->destructor, &EnemyTaskSoundDestructor);
        const std::vector<Call> holds = Calls("hold");
        ASSERT_EQ(holds.size(), 1u);
        EXPECT_EQ(holds[0].n, 0x4010);
        EXPECT_EQ(holds[0].m, 8);
        ASSERT_EQ(guntest::DebugLines().size(), 1u);
        EXPECT_EQ(guntest::DebugLines()[0], "E VIRLA: state " + std::to_string(c.state) + "\n");
    }
    // Bits 4 and 5: dust, and bullets without ground checks.
    Fresh();
    PlacePlayer(0, {300, 20, 0});
    Task* t = Virla(0x0031, 3, {0, 20, 0}, {1, 0, 0});
    EXPECT_NE(O(t)->flags & kVirlaDust, 0);
    EXPECT_EQ(E(t)->counter, 0);
}

TEST_F(EVirlaTest, ABulletRobotFiresItsBurstOfThreeOneShotPerShootingAnimationThenWaits120) {
    // The player ahead, level with the gun's aiming point: the gun stays at 0.
    PlacePlayer(0, {60, 20 + 13, 0});
    Task* t = Virla(0x0001, 3, {0, 20, 0}, {2.0f, 0, 20});
    Steps(t, 500);
    const std::vector<Call> shots = Calls("bullet");
    ASSERT_GE(shots.size(), 6u);
    const int w = VirlaShotDelay(), u = VirlaShotRowLength();
    EXPECT_EQ(shots[0].frame, 61 + w) << "the pause of a bullet robot is 60";
    EXPECT_EQ(shots[1].frame - shots[0].frame, u + 1) << "one shot per shooting animation";
    EXPECT_EQ(shots[2].frame - shots[1].frame, shots[1].frame - shots[0].frame);
    EXPECT_EQ(shots[3].frame - shots[2].frame, 121 + w) << "120 frames after a burst";
    EXPECT_EQ(shots[4].frame - shots[3].frame, shots[1].frame - shots[0].frame);
    const double p = VirlaPitchRadians(13.0 - 14.0, 60.0 - 13.4);
    for (const Call& s : shots) {
        EXPECT_NEAR(s.a.x, 13.4f, 1e-4f);
        EXPECT_NEAR(s.a.y, 20 + 14.0f, 1e-4f);
        EXPECT_NEAR(s.a.z, 0.0f, 1e-4f);
        EXPECT_NEAR(s.b.x, 2.0 * std::cos(p), 1e-3);
        EXPECT_NEAR(s.b.y, 2.0 * std::sin(p), 1e-3);
        EXPECT_NEAR(s.b.z, 0.0, 1e-3);
        EXPECT_EQ(s.n, 1) << "ground checks";
        EXPECT_EQ(s.f, 1.0f) << "the robot's child";
    }
}

TEST_F(EVirlaTest, PausesAre60ForBullets180ForCapturesThePlacementsForLasersAnd120AfterACycle) {
    struct Case {
        const char* what;
        int32_t angX, angZ;
        const char* call;
        int first;   // frame of the first shot
        int second;  // frames to the second cycle's shot
    };
    const int w = VirlaShotDelay();
    const Case cases[] = {
        {"bullets, one a burst", 0x0001, 1, "bullet", 61 + w, 121 + w},
        {"capture", 0x0004, 0, "capture", 181 + w, 121 + w},
        {"laser, pause 100", 0x2803, 100, "laser", 101, -1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Fresh();
        PlacePlayer(0, {60, 20 + 13, 0});
        Task* t = Virla(c.angX, c.angZ, {0, 20, 0}, {2.0f, 0, 20});
        Steps(t, 500);
        const std::vector<Call> shots = Calls(c.call);
        ASSERT_GE(shots.size(), 1u);
        EXPECT_EQ(shots[0].frame, c.first);
        if (c.second > 0) {
            ASSERT_GE(shots.size(), 2u);
            EXPECT_EQ(shots[1].frame - shots[0].frame, c.second);
        }
    }
}

TEST_F(EVirlaTest, ACaptureRobotWhoseShotCaughtAPlayerWaits120FromTheCatch) {
    PlacePlayer(0, {60, 20 + 13, 0});
    Task* t = Virla(0x0004, 0, {0, 20, 0}, {2.0f, 0, 20});
    Steps(t, 100);
    O(t)->flags |= 0x400;  // set by the capture shot
    Step(t);
    EXPECT_EQ(O(t)->flags & 0x400, 0);
    EXPECT_EQ(E(t)->timer, 120);
    EXPECT_EQ(O(t)->spare, 0);
    Steps(t, 200);
    const std::vector<Call> shots = Calls("capture");
    ASSERT_GE(shots.size(), 1u);
    EXPECT_EQ(shots[0].frame, 101 + 121 + VirlaShotDelay()) << "the catch restarted the pause at 120";
}

TEST_F(EVirlaTest, ALaserRobotReAimsItsChargingLaserEveryFrameAndFiresOnlyOnce) {
    PlacePlayer(0, {60, 20 + 13, 0});
    // A pause of 30: the blend into the idle row after loading is over.
    Task* t = Virla(0x2803, 30, {0, 20, 0}, {3.0f, 0, 20});
    Steps(t, 31);
    std::vector<Call> lasers = Calls("laser");
    ASSERT_EQ(lasers.size(), 1u);
    EXPECT_EQ(lasers[0].frame, 31);
    EXPECT_EQ(lasers[0].f, 40.0f) << "the length from the x angle's high byte";
    EXPECT_EQ(lasers[0].n, 1) << "the robot's child";
    EXPECT_NEAR(lasers[0].a.x, 14.4f, 1e-4f);
    EXPECT_NEAR(lasers[0].a.y, 20 + 14.0f, 1e-4f);
    EXPECT_EQ(E(t)->motion.current, 5) << "the laser firing row";
    // While the laser charges it sets the robot's flag 0x800 every frame: the
    // robot re-aims at the player as he moves.
    for (int i = 0; i < 30; ++i) {
        O(t)->flags |= 0x800;
        players_[0].pos.y = 33.0f + 2.0f * float(i);
        Step(t);
        const std::vector<Call> aims = Calls("aim");
        ASSERT_EQ(aims.size(), size_t(i + 1));
        EXPECT_EQ(aims.back().frame, 32 + i);
        EXPECT_EQ(O(t)->flags & 0x800, 0);
    }
    EXPECT_EQ(Calls("laser").size(), 1u) << "no second laser while one charges";
    // The aim follows the player up, and the muzzle the gun's height.
    const std::vector<Call> aims = Calls("aim");
    EXPECT_NEAR(aims.front().b.y, 3.0 * std::sin(VirlaPitchRadians(33.0 - 34.0, 60.0 - 14.4)), 1e-3);
    EXPECT_GT(aims.back().b.y, aims.front().b.y + 1.0f);
    EXPECT_NEAR(std::sqrt(aims.back().b.x * aims.back().b.x + aims.back().b.y * aims.back().b.y), 3.0, 1e-3);
    EXPECT_NEAR(aims.back().a.y - aims.front().a.y, 29 * 0.2f, 1e-3) << "the gun rose 0.2 a frame";
    // The charge over: the shooting row, the timer from 0; the next laser
    // once the pause is over and the shooting row has run out.
    players_[0].pos.y = 33;
    Step(t);
    EXPECT_EQ(O(t)->spare, 0);
    EXPECT_EQ(E(t)->motion.current, 4);
    Steps(t, 40);
    lasers = Calls("laser");
    ASSERT_EQ(lasers.size(), 2u);
    EXPECT_EQ(lasers[1].frame, 62 + std::max(VirlaShotRowLength() + 1, 31));
}

TEST_F(EVirlaTest, ALaserDueWhileTheIdleRowBlendsWaitsForTheBlendAndFiresOnce) {
    PlacePlayer(0, {60, 20 + 13, 0});
    Task* t = Virla(0x2803, 5, {0, 20, 0}, {3.0f, 0, 20});
    // The idle row blends in over 1 / 0.0625 updates after the load.
    float f = 0.0f;
    int blend = 0;
    while (f < 1.0f) {
        f += 0.0625f;
        ++blend;
    }
    Steps(t, blend + 1);
    const std::vector<Call> lasers = Calls("laser");
    ASSERT_EQ(lasers.size(), 1u);
    EXPECT_EQ(lasers[0].frame, blend + 1);
    EXPECT_EQ(E(t)->motion.current, 5);
}

TEST_F(EVirlaTest, CaptureRobotsChangeBetweenStandingAndRoamingWhileTheNearestPlayerIsHeld) {
    // Type 4 stands; a held player sends it roaming, where it stays without firing.
    PlacePlayer(0, {60, 20 + 13, 0});
    Task* t = Virla(0x0004, 0, {0, 20, 0}, {2.0f, 0, 20});
    ASSERT_EQ(O(t)->action, kVirlaStanding);
    Steps(t, 50);
    players_[0].action = 38;
    Step(t);
    EXPECT_EQ(O(t)->action, kVirlaRoaming);
    EXPECT_EQ(O(t)->spare, 0);
    players_[0].action = 0;
    Steps(t, 400);
    EXPECT_EQ(O(t)->action, kVirlaRoaming);
    EXPECT_TRUE(Calls("capture").empty());

    // Type 9 arrives, stands, and flips between standing and roaming each
    // frame while the nearest player is held.
    Fresh();
    PlacePlayer(0, {60, 20 + 13, 0});
    Task* u = Virla(0x0009, 0, {0, 20, 0}, {2.0f, 0, 20});
    ASSERT_EQ(O(u)->action, kVirlaArriving);
    Steps(u, 3);
    ASSERT_EQ(O(u)->action, kVirlaStanding) << "a band of 0 is at its far end at once";
    players_[0].action = 38;
    uint8_t seen[4];
    for (uint8_t& s : seen) {
        Step(u);
        s = O(u)->action;
    }
    EXPECT_EQ(seen[0], kVirlaRoaming);
    EXPECT_EQ(seen[1], kVirlaStanding);
    EXPECT_EQ(seen[2], kVirlaRoaming);
    EXPECT_EQ(seen[3], kVirlaStanding);
}

TEST_F(EVirlaTest, ArrivingTypesWaitForSightThenTravelToTheFarEndOfTheirBand) {
    struct Case {
        int type;
        float band;
        uint8_t after;
    };
    const Case cases[] = {
        {5, 40.0f, kVirlaRoaming},  {6, 40.0f, kVirlaStanding},  {7, 40.0f, kVirlaRoaming},  {8, 40.0f, kVirlaStanding},
        {9, 40.0f, kVirlaStanding}, {6, -40.0f, kVirlaStanding}, {5, -40.0f, kVirlaRoaming},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.type << " band " << c.band);
        Fresh();
        // Outside the territory (radius 80) but within reach.
        const float playerY = c.band > 0 ? 120.0f : -80.0f;
        PlacePlayer(0, {150, playerY, 0});
        Task* t = Virla(c.type, 100, {0, 20, 0}, {2.0f, c.band, 0});
        ASSERT_EQ(O(t)->action, kVirlaArriving);
        Steps(t, 100);
        EXPECT_EQ(O(t)->action, kVirlaArriving);
        EXPECT_EQ(O(t)->pos.y, 20.0f) << "it waits where it was placed";
        players_[0].pos.x = 40;
        int n = 0;
        while (O(t)->action == kVirlaArriving && n < 200) {
            Step(t);
            ++n;
        }
        EXPECT_LT(n, 200);
        EXPECT_GT(n, 10) << "it travels, it does not jump";
        EXPECT_EQ(O(t)->action, c.after);
        EXPECT_EQ(O(t)->pos.y, 20.0f + c.band);
        EXPECT_EQ(guntest::DebugLines().back(), "E VIRLA: state " + std::to_string(int(c.after)) + "\n");
    }
}

TEST_F(EVirlaTest, ARobotPushedOutOfItsTerritoryIsPutBackOnTheCircleAndTurnsHome) {
    PlacePlayer(0, {0, 20, 300});                           // out of sight, within reach
    Task* t = Virla(0x0000, 0, {0, 20, 0}, {2.0f, 0, 20});  // radius 100
    ASSERT_EQ(O(t)->action, kVirlaRoaming);
    Steps(t, 5);
    O(t)->pos = {170, 20, 0};
    const int32_t heading = O(t)->ang.y;
    Step(t);
    EXPECT_NE(O(t)->flags & kVirlaOutside, 0);
    EXPECT_NEAR(std::hypot(O(t)->pos.x, O(t)->pos.z), 100.0, 1e-3);
    EXPECT_EQ(E(t)->acceleration.x, 0.1f);
    const int32_t turned = int16_t(uint16_t(O(t)->ang.y - heading));
    EXPECT_EQ(std::abs(turned), 768) << "toward home by the turn step";
    Steps(t, 120);
    EXPECT_LE(std::hypot(O(t)->pos.x, O(t)->pos.z), 100.0 + 1e-3);
    EXPECT_EQ(O(t)->flags & kVirlaOutside, 0);
}

TEST_F(EVirlaTest, ARoamingRobotTouchedByAPlayerBacksOffAtFullSpeed) {
    PlacePlayer(0, {60, 20 + 13, 0});
    Task* t = Virla(0x0000, 0, {0, 20, 0}, {2.0f, 0, 20});
    Steps(t, 10);
    EXPECT_GT(E(t)->velocity.x, 0.0f);
    const float x = O(t)->pos.x;
    Answer().playerTouch = 1;
    Step(t);
    EXPECT_EQ(E(t)->velocity.x, -2.0f);
    EXPECT_NEAR(O(t)->pos.x, x - 2.0f, 0.05f) << "backing away along its heading";
    Answer().playerTouch = 0;
    Step(t);
    EXPECT_NEAR(E(t)->velocity.x, -2.0f + E(t)->acceleration.x, 1e-5f) << "then accelerating again";
}

TEST_F(EVirlaTest, TheGunFollowsThePlayersHeightBy02AFrameBetween0And9) {
    PlacePlayer(0, {30, 220, 0});
    Task* t = Virla(0x0001, 3, {0, 20, 0}, {2.0f, 0, 20});
    float expected = 0.0f;
    for (int i = 0; i < 60; ++i) {
        Step(t);
        expected = expected + 0.2f > 9.0f ? 9.0f : expected + 0.2f;
        ASSERT_NEAR(E(t)->float1, expected, 1e-4f) << i;
    }
    EXPECT_EQ(E(t)->float1, 9.0f);
    players_[0].pos.y = -150;
    for (int i = 0; i < 60; ++i) {
        Step(t);
        expected = expected - 0.2f < 0.0f ? 0.0f : expected - 0.2f;
        ASSERT_NEAR(E(t)->float1, expected, 1e-4f) << i;
    }
    EXPECT_EQ(E(t)->float1, 0.0f);
    // Within 1.0 of the aiming point the gun stays.
    players_[0].pos.y = 20 + 13 + 0.9f;
    Steps(t, 10);
    EXPECT_EQ(E(t)->float1, 0.0f);
}

TEST_F(EVirlaTest, AStandingRobotRaisesDustAtTheLowEndOfItsBandOnlyWithBitFour) {
    struct Case {
        int32_t angX;
        float band;
        bool dust;
    };
    for (const Case& c : {Case{0x0011, 0.0f, true}, Case{0x0001, 0.0f, false}, Case{0x0011, 30.0f, true}}) {
        SCOPED_TRACE(testing::Message() << std::hex << c.angX << " band " << c.band);
        Fresh();
        PlacePlayer(0, {300, 20, 0});  // out of sight: the robot stays at the low end
        Task* t = Virla(c.angX, 3, {10, 20, 5}, {2.0f, c.band, 20});
        Steps(t, 5);
        const std::vector<Call> rings = Calls("smoke");
        if (!c.dust) {
            EXPECT_TRUE(rings.empty());
            continue;
        }
        ASSERT_EQ(rings.size(), 5u) << "one ring a frame";
        EXPECT_NEAR(rings[0].a.x, 10.0f - 15.0f, 1e-4f) << "behind the body";
        EXPECT_NEAR(rings[0].a.y, 20.0f, 1e-4f);
        EXPECT_NEAR(rings[0].a.z, 5.0f, 1e-4f);
        EXPECT_EQ(rings[0].b.x, 2.5f);
        EXPECT_EQ(rings[0].b.y, 19.0f);
        EXPECT_EQ(rings[0].n, 2);
    }
}

TEST_F(EVirlaTest, ADefeatScores200Or400BySpinDropsItsWeaponsPiecesAndTheSlotNeverReturns) {
    struct Case {
        int32_t type;
        int32_t spin;
        int points;
        int pieces;
    };
    const Case cases[] = {{1, 0, 200, 6}, {1, 1, 400, 6}, {0, 0, 200, 5}, {3, 1, 400, 6}, {9, 0, 200, 6}};
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.type << " spin " << c.spin);
        Fresh();
        PlacePlayer(0, {300, 20, 0});
        Task* t = Virla(c.type, 0, {5, 20, 7}, {2.0f, 0, 20});
        SetObjectSlot* slot = t->setEntry;
        Steps(t, 3);
        Answer().spin = c.spin;
        O(t)->flags |= 0x4;
        Step(t);
        EXPECT_EQ(O(t)->action, kVirlaDefeated);
        const std::vector<Call> scores = Calls("score");
        ASSERT_EQ(scores.size(), 1u);
        EXPECT_EQ(scores[0].n, c.points);
        const std::vector<Call> debris = Calls("debris");
        ASSERT_EQ(debris.size(), 1u);
        EXPECT_EQ(debris[0].n, c.pieces);
        EXPECT_NE(O(t)->collision->shapes[0].flags & kShapeDisabled, 0);
        EXPECT_EQ(Said("E VIRLA: destroyed\n"), 1);
        Step(t);
        EXPECT_EQ(t->exec, &FreeTask);
        EXPECT_EQ(slot->flags & 0x8001, 0) << "never to return";
        EXPECT_EQ(Calls("score").size(), 1u);
        EXPECT_EQ(Said("E VIRLA: destroyed\n"), 1);
    }
}

TEST_F(EVirlaTest, ACaughtRobotBecomesABallOnlyForAnExistingCatcher) {
    struct Case {
        uint8_t catcher;
        bool player1;
        bool ball;
    };
    for (const Case& c : {Case{0, false, true}, Case{1, true, true}, Case{1, false, false}, Case{7, true, false}}) {
        SCOPED_TRACE(int(c.catcher));
        Fresh();
        PlacePlayer(0, {300, 20, 0});
        if (c.player1) PlacePlayer(1, {300, 20, 10});
        Task* t = Virla(1, 3, {0, 20, 0}, {2.0f, 0, 20});
        E(t)->flags |= kEnemyCaught;
        E(t)->catcherPlayer = c.catcher;
        O(t)->flags |= 0x4;
        Step(t);
        const std::vector<Call> balls = Calls("ball");
        if (!c.ball) {
            EXPECT_TRUE(balls.empty());
            continue;
        }
        ASSERT_EQ(balls.size(), 1u);
        EXPECT_EQ(balls[0].n, c.catcher);
        EXPECT_EQ(balls[0].a.x, 0.09f);
        EXPECT_EQ(balls[0].b.x, 20.0f);
        EXPECT_EQ(balls[0].b.y, -22.0f);
    }
}

TEST_F(EVirlaTest, TheDestructorStopsTheSoundsOfTheObjectAndOfTheTask) {
    PlacePlayer(0, {300, 20, 0});
    Task* t = Virla(3, 10, {0, 20, 0}, {2.0f, 0, 20});
    const int32_t objectKey = int32_t(EnemySoundOwner(t->objectWork));
    const int32_t taskKey = int32_t(EnemyTaskSoundOwner(t));
    FreeTask(t);
    SweepDeferredFree(1);
    const std::vector<Call> stops = Calls("stop");
    bool object = false, task = false;
    for (const Call& s : stops) {
        object = object || s.n == objectKey;
        task = task || s.n == taskKey;
    }
    EXPECT_TRUE(object);
    EXPECT_TRUE(task);
}

TEST_F(EVirlaTest, AShotSpeedOfZeroGivesStillShotsWithoutNaN) {
    PlacePlayer(0, {60, 20 + 40, 0});
    Task* t = Virla(0x2803, 30, {0, 20, 0}, {0.0f, 0, 20});
    Steps(t, 31);
    const std::vector<Call> lasers = Calls("laser");
    ASSERT_EQ(lasers.size(), 1u);
    EXPECT_EQ(lasers[0].b.x, 0.0f);
    EXPECT_EQ(lasers[0].b.y, 0.0f);
    EXPECT_EQ(lasers[0].b.z, 0.0f);
}

TEST_F(EVirlaTest, WhileFrozenItNeitherMovesNorCounts) {
    PlacePlayer(0, {60, 20 + 13, 0});
    Task* t = Virla(0x0002, 3, {0, 20, 0}, {2.0f, 0, 20});
    Steps(t, 5);
    FrozenPlayersMask = 1;
    const VxVector at = O(t)->pos;
    const uint16_t timer = O(t)->spare;
    const int16_t rotor = E(t)->work6;
    Steps(t, 100);
    EXPECT_EQ(O(t)->pos.x, at.x);
    EXPECT_EQ(O(t)->pos.z, at.z);
    EXPECT_EQ(O(t)->spare, timer);
    EXPECT_EQ(E(t)->work6, rotor);
    EXPECT_TRUE(Calls("bullet").empty());
    FrozenPlayersMask = 0;
}

TEST_F(EVirlaTest, ARoamingRobotBlowsTwoJetsAFrameWhileItsMovingRowPlays) {
    PlacePlayer(0, {60, 20 + 13, 0});
    Task* t = Virla(0x0000, 0, {0, 20, 0}, {2.0f, 0, 20});
    Steps(t, 60);
    ASSERT_EQ(E(t)->motion.current, 7);
    const size_t before = Calls("jet").size();
    Step(t);
    const std::vector<Call> jets = Calls("jet");
    ASSERT_EQ(jets.size(), before + 2);
    for (size_t i = before; i < jets.size(); ++i) {
        EXPECT_EQ(jets[i].n, 0);
        EXPECT_EQ(jets[i].f, 1.0f) << "the robot's child";
    }
}

// ---- Drawn ----

class EVirlaDrawTest : public guntest::GunRobotDrawScene {};

TEST_F(EVirlaDrawTest, TheRobotShowsItsBodyAndOnlyItsOwnWeaponsGun) {
    struct Case {
        int32_t type;
        const char* what;
    };
    // Facing the camera (heading 0xC000 faces +z), the gun in front of the
    // body's middle: the body's colour without a gun, the gun's with one.
    for (const Case c : {Case{0, "body"}, Case{1, "bullet gun"}, Case{4, "capture gun"}, Case{3, "laser gun"}}) {
        SCOPED_TRACE(c.what);
        FreeAllTasks();
        SweepDeferredFree(1);
        Task* t = CreateTaskWithWorks(kTaskWorkObject, 2, &EnemyVirlaExec, "placed");
        ASSERT_NE(t, nullptr);
        t->objectWork->ang = {c.type, 0xC000, 0};
        t->objectWork->pos = {0, -15, -70};
        t->objectWork->scale = {1, 0, 20};
        t->exec(t);
        ASSERT_EQ(t->display, &DisplayEnemyVirla);
        ClearFrame();
        t->display(t);
        const auto frame = Frame();
        const uint32_t p = Pixel(frame, 320, 244);
        const int r = int(p >> 16 & 0xFF), g = int(p >> 8 & 0xFF), b = int(p & 0xFF);
        SCOPED_TRACE(testing::Message() << std::hex << p);
        switch (c.type) {
            case 0:  // teal
                EXPECT_GT(g, r + 40);
                EXPECT_GT(b, r + 40);
                break;
            case 1:  // dark grey
                EXPECT_LT(std::abs(g - r), 25);
                EXPECT_LT(g, 150);
                break;
            case 4:  // yellow
                EXPECT_GT(r, b + 60);
                EXPECT_GT(g, b + 60);
                break;
            case 3:  // magenta
                EXPECT_GT(r, g + 60);
                EXPECT_GT(b, g + 60);
                break;
        }
        // Far off to the side nothing is drawn.
        EXPECT_TRUE(screentest::NearColor(Pixel(frame, 40, 40), 0xFF000000u, 4));
    }
}

TEST_F(EVirlaDrawTest, TheEyesAnimationRunsAtTheRobotsClock) {
    Task* t = CreateTaskWithWorks(kTaskWorkObject, 2, &EnemyVirlaExec, "placed");
    ASSERT_NE(t, nullptr);
    t->objectWork->ang = {1, 0xC000, 3};
    t->objectWork->pos = {0, -15, -70};
    t->objectWork->scale = {1, 0, 20};
    t->exec(t);
    // The eye's colour word (blue | green << 8) as built: 30, 30.
    const int16_t* plist = VirlaEyeModel()->plist.get();
    for (int frames : {10, 25}) {
        while (GetEnemyWork(t)->work5 < frames) t->exec(t);
        t->display(t);
        EXPECT_EQ(plist[2], int16_t(30 | 30 << 8) + frames) << "one step a frame";
    }
}

}  // namespace
