// The enemies' shared sight, range and turning services: who is in sight or
// near, the yaw toward a point and the limited turn, the leashes and the
// return-home request, the wander and player-relative points, the local-to-
// world turns, the aim at the nearest player, and the on-screen test.
#include "src/enemy/enemy_sight.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>

#include "platform/crt.h"
#include "port/shell_state.h"
#include "port/vx_angle.h"
#include "port/vx_math.h"
#include "port/vx_state.h"
#include "port/vx_view.h"
#include "src/land/c_colli.h"
#include "src/camera/camera.h"
#include "src/kernel/memory.h"
#include "src/land/pathctrl.h"
#include "src/player/player.h"
#include "src/kernel/sequence.h"
#include "src/kernel/task.h"

namespace {

constexpr double kPi = 3.14159265358979323846;

// The angle units of a turn, as a double, for expected vectors.
double EnemySightRadians(double units) { return units * kAngleToRadians; }

// The project's generator, written out: state = state x 214013 + 2531011,
// the draw is bits 16 to 30.
struct Lcg {
    uint32_t state;
    int Next() {
        state = state * 214013u + 2531011u;
        return int((state >> 16) & 0x7FFF);
    }
};

// A player's collision shape: a sphere 4 units above the position.
const CollisionShape kPlayerShape = {0, 0, 0x77, 0, 0, {0.0f, 4.0f, 0.0f}, 6.0f, 0.0f, 0.0f, 0, 0, 0};

class EnemySightTest : public ::testing::Test {
protected:
    void SetUp() override {
        InstallAllocatorTable();
        FreeAllTasks();
        SweepDeferredFree(1);
        CollisionResetAll();
        MiniEventActive = 0;
        StageEnded = 0;
        FrozenPlayersMask = 0;
        savedCamera_ = CameraObjectWork;
        CameraObjectWork = nullptr;
        std::memset(players_, 0, sizeof players_);
        for (int p = 0; p < kPlayerSlotCount; ++p) PlayerObjectWorks[p] = nullptr;
        task_ = CreateTaskWithWorks(kTaskWorkObject, 2, nullptr, "enemy");
        ASSERT_NE(task_, nullptr);
        object_ = task_->objectWork;
        enemy_ = AllocEnemyWork(task_);
        ASSERT_NE(enemy_, nullptr);
        task_->destructor = &EnemyDestructor;
    }
    void TearDown() override {
        FreeAllTasks();
        SweepDeferredFree(1);
        for (int p = 0; p < kPlayerSlotCount; ++p) PlayerObjectWorks[p] = nullptr;
        CameraObjectWork = savedCamera_;
        MiniEventActive = 0;
        StageEnded = 0;
        FrozenPlayersMask = 0;
    }
    // Player p at the point.
    void PlacePlayer(int p, VxVector at) {
        players_[p].pos = at;
        PlayerObjectWorks[p] = &players_[p];
    }
    void RemovePlayers() { PlayerObjectWorks[0] = PlayerObjectWorks[1] = nullptr; }

    Task* task_ = nullptr;
    ObjectWork* object_ = nullptr;
    EnemyWork* enemy_ = nullptr;
    ObjectWork players_[2];
    ObjectWork* savedCamera_ = nullptr;
};

// ---- Sight and range

TEST_F(EnemySightTest, SightTakesThePlayersAheadInRangeOrAnyWithinTheNearRange) {
    // Defaults: sight 150 (22500), near 35 (1225), half angle 14563 (80 degrees).
    struct Case {
        const char* what;
        bool player0, player1;
        VxVector at0, at1;
        int32_t facing;
        int32_t expected;
    };
    const Case cases[] = {
        {"ahead at 100", true, false, {100, 0, 0}, {}, 0, 1},
        {"behind at 100", true, false, {-100, 0, 0}, {}, 0, 0},
        {"behind at 30 (near)", true, false, {-30, 0, 0}, {}, 0, 1},
        {"ahead at 160 (beyond sight)", true, false, {160, 0, 0}, {}, 0, 0},
        {"ahead of a yaw-0x4000 enemy is -z", true, false, {0, 0, -100}, {}, 0x4000, 1},
        {"+x is beside a yaw-0x4000 enemy (90 degrees)", true, false, {100, 0, 0}, {}, 0x4000, 0},
        {"75 degrees off the facing", true, false, {25.88f, 0, -96.59f}, {}, 0, 1},
        {"near in 3D: 30 above", true, false, {0, 30, 0}, {}, 0x8000, 1},
        {"player 1 only", false, true, {}, {100, 0, 0}, 0, 2},
        {"player 0 first when both count", true, true, {100, 0, 0}, {-20, 0, 0}, 0, 1},
        {"player 1 when player 0 does not count", true, true, {-100, 0, 0}, {90, 0, 10}, 0, 2},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        RemovePlayers();
        if (c.player0) PlacePlayer(0, c.at0);
        if (c.player1) PlacePlayer(1, c.at1);
        object_->pos = {0, 0, 0};
        object_->ang.y = c.facing;
        EXPECT_EQ(FindPlayerInSight(enemy_, object_), c.expected);
    }
}

TEST_F(EnemySightTest, NearTestsMeasureFlatDistancesFromThePositionHomeOrArea) {
    object_->pos = {0, 0, 0};
    struct Case {
        const char* what;
        bool player0, player1;
        VxVector at0, at1;
        int32_t expected;
    };
    const Case cases[] = {
        {"none near", true, true, {50, 0, 0}, {0, 0, 40}, 0},
        {"player 0", true, true, {20, 0, 20}, {0, 0, 40}, 1},
        {"player 1", true, true, {50, 0, 0}, {0, 0, -34}, 2},
        {"both near: player 1 wins", true, true, {10, 0, 0}, {0, 0, 10}, 2},
        {"height does not count", true, false, {10, 500, 0}, {}, 1},
        {"missing players are skipped", false, false, {}, {}, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        RemovePlayers();
        if (c.player0) PlacePlayer(0, c.at0);
        if (c.player1) PlacePlayer(1, c.at1);
        EXPECT_EQ(FindPlayerNear(enemy_, object_), c.expected);
    }
    // Home and the watched area: the enemy stands far away.
    object_->pos = {1000, 0, 1000};
    enemy_->home = {200, 0, 0};
    RemovePlayers();
    PlacePlayer(0, {230, 9, 0});
    EXPECT_EQ(FindPlayerNear(enemy_, object_), 0);
    EXPECT_EQ(FindPlayerNearHome(enemy_), 1);
    enemy_->homeOffset = {-100, 0, 50};
    EXPECT_EQ(FindPlayerNearArea(enemy_), 0);
    PlacePlayer(1, {110, -40, 60});
    EXPECT_EQ(FindPlayerNearArea(enemy_), 2);
    EXPECT_FLOAT_EQ(PlayerDistanceSquared(1, object_), 890.0f * 890 + 40 * 40 + 940.0f * 940);
}

TEST_F(EnemySightTest, NoPlayerCountsDuringAMiniEventOrAfterTheClear) {
    PlacePlayer(0, {10, 0, 0});
    PlacePlayer(1, {0, 0, 10});
    object_->pos = {0, 0, 0};
    enemy_->home = {0, 0, 0};
    ASSERT_EQ(FindPlayerInSight(enemy_, object_), 1);
    ASSERT_EQ(FindPlayerNear(enemy_, object_), 2);
    ASSERT_FLOAT_EQ(PlayerDistanceSquared(0, object_), 100.0f);
    // A point straight ahead of a camera at the origin looking down -z.
    vxSetBackBufferSize(640.0f, 480.0f);
    vxInitLibrary();
    vxSetFieldOfView(10922);
    vxSetProjection(4.0f / 3.0f, 1.0f, 1000.0f);
    vxSetViewport(0.0f, 0.0f, 640.0f, 480.0f, 0.0f, 1.0f);
    vxResetMatrixStack();
    vxIdentityMatrix(nullptr);
    const VxVector ahead = {0, 0, -10};
    ASSERT_EQ(IsPointOnScreen(&ahead), 1);
    for (int which = 0; which < 2; ++which) {
        SCOPED_TRACE(which == 0 ? "mini event" : "stage cleared");
        MiniEventActive = which == 0 ? 1 : 0;
        StageEnded = which == 1 ? 1 : 0;
        EXPECT_EQ(FindPlayerInSight(enemy_, object_), 0);
        EXPECT_EQ(FindPlayerNear(enemy_, object_), 0);
        EXPECT_EQ(FindPlayerNearHome(enemy_), 0);
        EXPECT_EQ(FindPlayerNearArea(enemy_), 0);
        EXPECT_EQ(PlayerDistanceSquared(0, object_), 0.0f);
        EXPECT_EQ(IsPointOnScreen(&ahead), 0);
    }
    vxResetMatrixStack();
}

// ---- Yaw and turning

TEST_F(EnemySightTest, TurnsMoveByTheStepTheShorterWayOrLandOnTheTarget) {
    // Target points on the axes: +x is yaw 0, -z 0x4000, -x 0x8000, +z 0xC000.
    struct Case {
        const char* what;
        int32_t facing;
        VxVector target;
        int32_t step;
        int32_t targetAngle;
        uint16_t difference;
        int32_t facingAfter;
    };
    const Case cases[] = {
        {"straight behind: s16 is -32768, so one step down", 0, {-50, 0, 0}, 256, 0x8000, 0x8000, 0xFF00},
        {"left: one step up", 0, {0, 0, -50}, 256, 0x4000, 0x4000, 0x0100},
        {"right, across zero: one step down", 0x0100, {0, 0, 50}, 256, 0xC000, 0x4100, 0x0000},
        {"within the step: lands on it", 0x3F80, {0, 7, -50}, 256, 0x4000, 0x0080, 0x4000},
        {"a larger step", 0, {0, 0, -50}, 0x1000, 0x4000, 0x4000, 0x1000},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        object_->pos = {0, 3, 0};
        object_->ang.y = c.facing;
        enemy_->turnStep = c.step;
        enemy_->target = c.target;
        EXPECT_EQ(TurnToTarget(enemy_, object_), c.difference);
        EXPECT_EQ(enemy_->targetAngle & 0xFFFF, c.targetAngle);
        EXPECT_EQ(object_->ang.y, c.facingAfter);
        // The same toward home and toward player 0 standing there.
        object_->ang.y = c.facing;
        enemy_->home = c.target;
        EXPECT_EQ(TurnToHome(enemy_, object_), c.difference);
        EXPECT_EQ(object_->ang.y, c.facingAfter);
        object_->ang.y = c.facing;
        PlacePlayer(0, c.target);
        EXPECT_EQ(TurnToPlayer(enemy_, 0, object_), c.difference);
        EXPECT_EQ(object_->ang.y, c.facingAfter);
    }
}

TEST_F(EnemySightTest, AngleToHomeStandingOnHomeIsTheYawOfAZeroVector) {
    object_->pos = {12, 5, -7};
    object_->ang.y = 0;
    enemy_->home = object_->pos;
    // atan2(0, 0) is 0, so the yaw is 0 - 0x4000.
    EXPECT_EQ(AngleToHome(object_, enemy_), 0x4000);
    EXPECT_EQ(enemy_->targetAngle & 0xFFFF, 0xC000);
    EXPECT_EQ(object_->ang.y, 0) << "the angle service does not turn";
}

TEST_F(EnemySightTest, TurningAtAMissingPlayerKeepsTheFacingAndReadsNothing) {
    object_->ang.y = 0x1234;
    enemy_->targetAngle = 0x7777;
    RemovePlayers();
    EXPECT_EQ(AngleToPlayer(object_, 1, enemy_), 0);
    EXPECT_EQ(TurnToPlayer(enemy_, 1, object_), 0);
    EXPECT_EQ(TurnToPlayer(enemy_, 7, object_), 0);
    EXPECT_EQ(TurnToPlayer(enemy_, -1, object_), 0);
    EXPECT_EQ(object_->ang.y, 0x1234);
    EXPECT_EQ(enemy_->targetAngle, 0x1234);
}

TEST_F(EnemySightTest, TurnByRequestPrefersHomeThenTheNearestPlayerAndRestsWhileFrozen) {
    object_->pos = {0, 0, 0};
    enemy_->home = {0, 0, -100};  // yaw 0x4000
    PlacePlayer(0, {0, 0, 100});  // yaw 0xC000, farther
    PlacePlayer(1, {-60, 0, 0});  // yaw 0x8000, nearest
    object_->ang.y = 0;
    object_->flags = kEnemyReturnHome | kEnemyPlayerNear;
    TurnByRequest(object_, enemy_);
    EXPECT_EQ(object_->ang.y, 0x0100);
    object_->ang.y = 0;
    object_->flags = kEnemyPlayerNear;
    TurnByRequest(object_, enemy_);
    EXPECT_EQ(object_->ang.y, 0xFF00) << "toward player 1 (straight behind)";
    object_->ang.y = 0;
    object_->flags = 0;
    TurnByRequest(object_, enemy_);
    EXPECT_EQ(object_->ang.y, 0);
    object_->flags = kEnemyReturnHome;
    FrozenPlayersMask = 1;
    TurnByRequest(object_, enemy_);
    EXPECT_EQ(object_->ang.y, 0);
}

// ---- Leashes

TEST_F(EnemySightTest, LeashesPutTheEnemyBackOnTheRadiusKeepingItsHeight) {
    struct Case {
        const char* what;
        bool flat;
        VxVector home, position;
        float radius;
        VxVector expected;
    };
    const Case cases[] = {
        // 3D distance 50, radius 40: x and z scaled by 40 / 50; y kept.
        {"10 beyond, 3D direction", false, {0, 0, 0}, {0, 30, 40}, 40, {0, 30, 32}},
        {"10 beyond, level", false, {10, 5, 10}, {46, 5, 58}, 50, {40, 5, 50}},
        {"inside stays", false, {0, 0, 0}, {10, 0, 20}, 40, {10, 0, 20}},
        // Flat distance 50 (height ignored), radius 40.
        {"flat: height ignored", true, {0, 0, 0}, {30, 77, 40}, 40, {24, 77, 32}},
        {"flat: inside stays", true, {0, 0, 0}, {3, 500, 4}, 40, {3, 500, 4}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        enemy_->home = c.home;
        object_->pos = c.position;
        if (c.flat) LeashToHomeFlat(object_, enemy_, c.radius);
        else LeashToHome(enemy_, object_, c.radius);
        EXPECT_NEAR(object_->pos.x, c.expected.x, 1e-4f);
        EXPECT_FLOAT_EQ(object_->pos.y, c.expected.y);
        EXPECT_NEAR(object_->pos.z, c.expected.z, 1e-4f);
    }
}

TEST_F(EnemySightTest, ReturnRequestLastsItsRandomFramesAfterComingBack) {
    const uint32_t seed = 0xDEAD0CAB;
    Lcg lcg{seed};
    const double r = lcg.Next() / 32768.0;
    const int frames = int((r * 2.0 + 1.5) * 60.0);
    ASSERT_GE(frames, 90);
    ASSERT_LE(frames, 209);
    crt::srand(seed);
    enemy_->home = {0, 0, 0};
    enemy_->float1 = 50.0f;
    object_->pos = {51, 0, 0};
    UpdateReturnRequest(enemy_, object_);
    EXPECT_NE(object_->flags & kEnemyReturnHome, 0);
    EXPECT_EQ(enemy_->work5, frames);
    // Back inside: the request holds for `frames` more calls and ends on the next.
    object_->pos = {50, 0, 0};
    for (int i = 0; i < frames; ++i) {
        UpdateReturnRequest(enemy_, object_);
        ASSERT_NE(object_->flags & kEnemyReturnHome, 0) << "call " << i;
    }
    UpdateReturnRequest(enemy_, object_);
    EXPECT_EQ(object_->flags & kEnemyReturnHome, 0);
    EXPECT_EQ(enemy_->work5, 0);
    // Frozen: nothing happens, no number is drawn.
    FrozenPlayersMask = 1;
    object_->pos = {80, 0, 0};
    const uint32_t before = crt::RandState();
    UpdateReturnRequest(enemy_, object_);
    EXPECT_EQ(object_->flags & kEnemyReturnHome, 0);
    EXPECT_EQ(crt::RandState(), before);
}

TEST_F(EnemySightTest, MoveInFacingFrameWalksAlongTheFacingAtHomeHeight) {
    enemy_->home = {0, 7, 0};
    enemy_->float1 = 100.0f;
    object_->pos = {0, 0, 0};
    object_->ang.y = 0x4000;  // facing -z
    enemy_->velocity = {0.2f, 0, 0};
    MoveInFacingFrame(enemy_, object_);
    EXPECT_NEAR(object_->pos.x, 0.0f, 1e-6f);
    EXPECT_NEAR(object_->pos.z, -0.2f, 1e-6f);
    EXPECT_FLOAT_EQ(object_->pos.y, 7.0f);
    // The speed along the facing is clamped to 0.4; the side speed is not.
    enemy_->acceleration = {1.0f, 0, 0};
    enemy_->velocity = {0.2f, 0, 0.5f};
    object_->pos = {0, 0, 0};
    object_->ang.y = 0;
    MoveInFacingFrame(enemy_, object_);
    EXPECT_FLOAT_EQ(enemy_->velocity.x, 0.4f);
    EXPECT_NEAR(object_->pos.x, 0.4f, 1e-6f);
    EXPECT_NEAR(object_->pos.z, 0.5f, 1e-6f);
    // A small radius only keeps the height (and still leashes).
    enemy_->float1 = 5.0f;
    object_->pos = {30, -3, 40};
    MoveInFacingFrame(enemy_, object_);
    EXPECT_FLOAT_EQ(object_->pos.y, 7.0f);
    // Home height first, then the leash: flat distance 50 put back to 5.
    EXPECT_NEAR(object_->pos.x, 3.0f, 1e-4f);
    EXPECT_NEAR(object_->pos.z, 4.0f, 1e-4f);
}

// ---- Points

TEST_F(EnemySightTest, WanderPointLiesWithinATenthOfTheNearRangeOfHome) {
    const uint32_t seed = 12345;
    Lcg lcg{seed};
    const double u = lcg.Next() / 32768.0, v = lcg.Next() / 32768.0;
    crt::srand(seed);
    enemy_->home = {100, 20, -50};
    enemy_->nearRange2 = 1600.0f;  // r = 40
    object_->pos = {100, 20, 100};
    RandomWanderPoint(enemy_, object_);
    EXPECT_NEAR(enemy_->target.x, 100 + (u - 0.5) * 40 * 0.2, 1e-4);
    EXPECT_NEAR(enemy_->target.z, -50 + (v - 0.5) * 40 * 0.2, 1e-4);
    EXPECT_FLOAT_EQ(enemy_->target.y, 20.0f);
    // The yaw from the position toward the target (nearly straight along -z).
    const double yaw = std::atan2(enemy_->target.x - 100.0, enemy_->target.z - 100.0) * 65536 / (2 * kPi) - 16384;
    EXPECT_NEAR(int16_t(enemy_->targetAngle), int16_t(int32_t(yaw)), 2);
    // No near range: the target is home.
    enemy_->nearRange2 = -1.0f;
    RandomWanderPoint(enemy_, object_);
    EXPECT_FLOAT_EQ(enemy_->target.x, 100.0f);
    EXPECT_FLOAT_EQ(enemy_->target.z, -50.0f);
}

TEST_F(EnemySightTest, TargetAroundThePlayerTurnsTheSlotOffsetsByTheCameraYaw) {
    ObjectWork camera = {};
    camera.ang.y = 0x4000;
    CameraObjectWork = &camera;
    PlacePlayer(1, {10, 2, 30});
    // Turned by 90 degrees about y: (x, z) becomes (z, -x).
    const VxVector expected[4] = {
        {10 - 20, 2, 30 - 40}, {10 - 40, 2, 30 - 20}, {10 - 40, 2, 30 + 20}, {10 - 20, 2, 30 + 40}};
    for (int slot = 0; slot < 4; ++slot) {
        SCOPED_TRACE(slot);
        SetTargetAroundPlayer(1, slot, enemy_);
        EXPECT_NEAR(enemy_->target.x, expected[slot].x, 1e-4f);
        EXPECT_FLOAT_EQ(enemy_->target.y, expected[slot].y);
        EXPECT_NEAR(enemy_->target.z, expected[slot].z, 1e-4f);
    }
    enemy_->target = {1, 2, 3};
    SetTargetAroundPlayer(0, 0, enemy_);
    EXPECT_FLOAT_EQ(enemy_->target.x, 1.0f) << "no player 0: the target is kept";
}

TEST_F(EnemySightTest, AreaOffsetComesFromTheFractionOfScaleZ) {
    struct Case {
        const char* what;
        float scaleZ;
        int32_t facing;
        bool behind;
        VxVector offset;
        float wholeZ;
    };
    const Case cases[] = {
        {"ahead along +x", 3.04f, 0, false, {40, 0, 0}, 3.0f},
        {"ahead of a yaw-0x4000 enemy is -z", 2.025f, 0x4000, false, {0, 0, -25}, 2.0f},
        {"behind", 3.04f, 0, true, {-40, 0, 0}, 3.0f},
        {"behind a yaw-0x4000 enemy is +z", 1.06f, 0x4000, true, {0, 0, 60}, 1.0f},
        {"negative scale: the fraction's size", -5.5f, 0, false, {500, 0, 0}, -5.0f},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        object_->scale.z = c.scaleZ;
        object_->ang.y = c.facing;
        if (c.behind) DecodeAreaOffsetBehind(object_, enemy_);
        else DecodeAreaOffset(object_, enemy_);
        EXPECT_NEAR(enemy_->homeOffset.x, c.offset.x, 1e-3f);
        EXPECT_NEAR(enemy_->homeOffset.y, c.offset.y, 1e-3f);
        EXPECT_NEAR(enemy_->homeOffset.z, c.offset.z, 1e-3f);
        EXPECT_FLOAT_EQ(object_->scale.z, c.wholeZ);
    }
}

TEST_F(EnemySightTest, LocalToWorldTurnsYawFirstThenXThenZ) {
    struct Case {
        const char* what;
        VxAngle3 angles;
        VxVector in, expected;  // expected turn only
    };
    const Case cases[] = {
        {"yaw 0x4000 turns +x to -z", {0, 0x4000, 0}, {1, 0, 0}, {0, 0, -1}},
        {"yaw first, then x: +x to -z to +y", {0x4000, 0x4000, 0}, {1, 0, 0}, {0, 1, 0}},
        {"yaw first, then z: +x to -z, kept by z", {0, 0x4000, 0x4000}, {1, 0, 0}, {0, 0, -1}},
        {"z alone turns +x to +y", {0, 0, 0x4000}, {1, 0, 0}, {0, 1, 0}},
        {"x alone turns +y to +z", {0x4000, 0, 0}, {0, 1, 0}, {0, 0, 1}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        object_->ang = c.angles;
        object_->pos = {100, 200, 300};
        VxVector v = c.in, p = c.in;
        LocalToWorldVector3(object_, &v);
        LocalToWorldPoint3(object_, &p);
        EXPECT_NEAR(v.x, c.expected.x, 1e-5f);
        EXPECT_NEAR(v.y, c.expected.y, 1e-5f);
        EXPECT_NEAR(v.z, c.expected.z, 1e-5f);
        EXPECT_NEAR(p.x, 100 + c.expected.x, 1e-4f);
        EXPECT_NEAR(p.y, 200 + c.expected.y, 1e-4f);
        EXPECT_NEAR(p.z, 300 + c.expected.z, 1e-4f);
    }
    // The yaw-only forms ignore x and z.
    object_->ang = {0x4000, 0x4000, 0x4000};
    VxVector v = {1, 0, 0}, p = {1, 0, 0};
    LocalToWorldVector(object_, &v);
    LocalToWorldPoint(object_, &p);
    EXPECT_NEAR(v.z, -1.0f, 1e-5f);
    EXPECT_NEAR(v.y, 0.0f, 1e-5f);
    EXPECT_NEAR(p.x, 100.0f, 1e-4f);
    EXPECT_NEAR(p.z, 299.0f, 1e-4f);
}

// ---- Aiming

TEST_F(EnemySightTest, AimShotTurnsTheVectorTowardTheNearestPlayerWithinItsLimits) {
    object_->pos = {0, 0, 0};
    struct Case {
        const char* what;
        int32_t facing;
        VxVector player;
        double pitch, yaw;  // expected, in angle units
    };
    const double yawSide = std::trunc(std::atan2(100.0, 10.0) * 65536 / (2 * kPi)) - 16384;  // about -1040
    const double pitchUp = std::trunc(std::asin(20.0 / std::sqrt(100.0 * 100 + 400)) * 65536 / (2 * kPi));
    const Case cases[] = {
        {"straight ahead", 0, {100, 0, 0}, 0, 0},
        {"a little to +z", 0, {100, 0, 10}, 0, yawSide},
        {"a little up", 0, {100, 20, 0}, pitchUp, 0},
        {"45 degrees up is clamped to 6144", 0, {100, 100, 0}, 6144, 0},
        {"45 degrees down is clamped to -6144", 0, {100, -100, 0}, -6144, 0},
        {"90 degrees to the left: facing + 2048", 0, {0, 0, -100}, 0, 2048},
        {"90 degrees to the right: facing - 2048", 0, {0, 0, 100}, 0, -2048},
        {"ahead of a yaw-0x8000 enemy is -x", 0x8000, {-100, 0, 0}, 0, 32768},
        {"behind a yaw-0x8000 enemy, a little to -z: facing - 2048", 0x8000, {100, 0, -1}, 0, 32768 - 2048},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        RemovePlayers();
        PlacePlayer(0, c.player);
        object_->ang = {0, c.facing, 0};
        VxVector v = {2, 0, 0};
        const VxVector from = {0, 0, 0};
        AimShotAtPlayer(&from, object_, &v);
        // (2, 0, 0) turned about z by the pitch, then about y by the yaw.
        const double p = EnemySightRadians(c.pitch), y = EnemySightRadians(c.yaw);
        EXPECT_NEAR(v.x, 2 * std::cos(p) * std::cos(y), 2e-3);
        EXPECT_NEAR(v.y, 2 * std::sin(p), 2e-3);
        EXPECT_NEAR(v.z, -2 * std::cos(p) * std::sin(y), 2e-3);
        EXPECT_EQ(object_->ang.y, c.facing) << "the object is not turned";
    }
}

TEST_F(EnemySightTest, AimUsesTheCentreOfThePlayersFirstShapeAndTheNearestPlayer) {
    Task* player = CreateTaskWithWorks(kTaskWorkObject, 1, nullptr, "player");
    ASSERT_NE(player, nullptr);
    player->objectWork->pos = {100, 96, 0};  // shape centre 4 above: (100, 100, 0)
    CollisionInit(player, &kPlayerShape, 1, 0);
    PlayerObjectWorks[0] = player->objectWork;
    PlacePlayer(1, {-300, 0, 0});  // farther
    object_->pos = {0, 0, 0};
    object_->ang = {0, 0, 0};
    VxVector out = {};
    TurnAimToPlayer(object_, &out);
    // The pitch toward (100, 100) is 45 degrees: limited to 1024 around x angle 0.
    EXPECT_EQ(object_->ang.x, 1024);
    EXPECT_EQ(object_->ang.y, 0);
    EXPECT_NEAR(out.x, 2.4 * std::cos(EnemySightRadians(1024)), 1e-3);
    EXPECT_NEAR(out.y, 2.4 * std::sin(EnemySightRadians(1024)), 1e-3);
    EXPECT_NEAR(out.z, 0.0, 1e-3);
    // A second call moves the pitch on by another 1024.
    TurnAimToPlayer(object_, &out);
    EXPECT_EQ(object_->ang.x, 2048);
}

TEST_F(EnemySightTest, TurnAimMovesTheFacingBy256AtMost) {
    PlacePlayer(0, {0, 0, -100});  // yaw 0x4000
    object_->pos = {0, 0, 0};
    object_->ang = {0, 0, 0};
    VxVector out = {};
    TurnAimToPlayer(object_, &out);
    EXPECT_EQ(object_->ang.y, 256);
    EXPECT_EQ(object_->ang.x, 0);
    EXPECT_NEAR(out.x, 2.4 * std::cos(EnemySightRadians(256)), 1e-3);
    EXPECT_NEAR(out.z, -2.4 * std::sin(EnemySightRadians(256)), 1e-3);
    object_->ang.y = 0x3F80;
    TurnAimToPlayer(object_, &out);
    EXPECT_EQ(object_->ang.y, 0x4000) << "within 256: the yaw itself";
}

TEST_F(EnemySightTest, AimingWithoutPlayersKeepsTheFacingAndReadsNothing) {
    RemovePlayers();
    object_->pos = {0, 0, 0};
    object_->ang = {300, 0x4000, 0};
    VxVector v = {2, 0, 0};
    const VxVector from = {5, 5, 5};
    AimShotAtPlayer(&from, object_, &v);
    EXPECT_NEAR(v.x, 0.0f, 1e-5f);
    EXPECT_NEAR(v.y, 0.0f, 1e-5f);
    EXPECT_NEAR(v.z, -2.0f, 1e-5f);
    VxVector out = {};
    TurnAimToPlayer(object_, &out);
    EXPECT_EQ(object_->ang.y, 0x4000);
    EXPECT_EQ(object_->ang.x, 0) << "pitch 0";
    EXPECT_NEAR(out.z, -2.4f, 1e-5f);
    // The player standing on the aiming point: yaw the facing, pitch 0.
    PlacePlayer(0, from);
    v = {2, 0, 0};
    AimShotAtPlayer(&from, object_, &v);
    EXPECT_NEAR(v.z, -2.0f, 1e-5f);
    EXPECT_NEAR(v.y, 0.0f, 1e-5f);
}

// ---- On screen

TEST_F(EnemySightTest, OnScreenMeansX0To640AndY0To400) {
    ScreenWidth = 640.0f;
    ScreenHeight = 480.0f;
    vxSetBackBufferSize(640.0f, 480.0f);
    vxInitLibrary();
    vxSetFieldOfView(10922);  // 60 degrees across the 640 x 480 record
    vxSetProjection(4.0f / 3.0f, 1.0f, 1000.0f);
    vxSetViewport(0.0f, 0.0f, 640.0f, 480.0f, 0.0f, 1.0f);
    vxResetMatrixStack();
    vxIdentityMatrix(nullptr);
    // Camera at the origin looking down -z: a point (x, y, -d) lands at
    // ((1 + x / (d tx)) 320, (1 - y / (d ty)) 240), tx = tan 30, ty = tx 3 / 4.
    const double tx = std::tan(kPi / 6.0), ty = tx * 0.75, d = 10.0;
    struct Case {
        double sx, sy;
        int32_t expected;
    };
    const Case cases[] = {{320, 240, 1}, {320, 399, 1}, {320, 401, 0}, {320, 450, 0}, {639, 100, 1},
                          {641, 100, 0}, {1, 100, 1},   {-1, 100, 0},  {320, 1, 1},   {320, -1, 0}};
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "(" << c.sx << ", " << c.sy << ")");
        const VxVector point = {float((c.sx / 320.0 - 1.0) * d * tx), float((1.0 - c.sy / 240.0) * d * ty), float(-d)};
        EXPECT_EQ(IsPointOnScreen(&point), c.expected);
    }
    vxResetMatrixStack();
}

}  // namespace
