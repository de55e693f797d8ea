// E PATH, the route-flying attacker: the placement's bits and fractions, the
// trigger, the speeds and the slow-down before a hover, banking and facing,
// the firing window and the pauses between shots, bombs and jets, defeats and
// their score, the placement used up once triggered, the twelve routes, and
// the robot drawn where its route has taken it.
#include "src/enemy/e_path.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "port/vx_angle.h"
#include "port/vx_texlist.h"
#include "src/enemy/enemy.h"
#include "src/enemy/enemy_debris.h"
#include "src/enemy/enemy_light.h"
#include "src/kernel/memory.h"
#include "src/kernel/world_freeze.h"
#include "src/land/c_colli.h"
#include "src/land/pathctrl.h"
#include "src/object/set.h"
#include "src/object/stage_lights.h"
#include "src/player/player.h"
#include "tests/support/dosk_scene.h"
#include "tests/support/model_scene.h"

namespace {

// A straight test route along +x through points at the given distances,
// flat (tilt angles 0). Static, so that the path record's references hold.
struct EPathTestRoute {
    PathPoint points[16];
    PathRecord record;
};

void EPathMakeRoute(EPathTestRoute* r, std::initializer_list<float> distances) {
    int n = 0;
    for (float d : distances) {
        r->points[n] = {0, 0, 0.0f, {d, 0.0f, 0.0f}};
        if (n > 0) r->points[n - 1].length = d - r->points[n - 1].position.x;
        ++n;
    }
    float total = 0.0f;
    for (int i = 0; i + 1 < n; ++i) total += r->points[i].length;
    r->record = {1, int16_t(n), total, r->points, nullptr};
}

EPathTestRoute g_ePathShortRoute;  // 300 long, its last two segments 0.1 each
EPathTestRoute g_ePathLongRoute;   // 1,200 long

int32_t EPathS16(int32_t v) { return int16_t(uint16_t(v)); }

// The distance from point to point along a route, summed from the points'
// positions.
float EPathSummedLength(const PathRecord* route, int n) {
    const auto* p = static_cast<const PathPoint*>(route->points.get());
    double sum = 0.0;
    for (int i = 0; i < n && i + 1 < route->count; ++i) {
        const double dx = p[i + 1].position.x - p[i].position.x, dy = p[i + 1].position.y - p[i].position.y,
                     dz = p[i + 1].position.z - p[i].position.z;
        sum += std::sqrt(dx * dx + dy * dy + dz * dz);
    }
    return float(sum);
}

class EPathTest : public dosktest::DoskScene {
protected:
    void SetUp() override {
        dosktest::DoskScene::SetUp();
        for (int i = 0; i < kEPathRouteCount; ++i) savedRoutes_[i] = EPathRoutes[i];
        EPathMakeRoute(&g_ePathShortRoute, {0, 100, 200, 299.8f, 299.9f, 300});
        EPathMakeRoute(&g_ePathLongRoute, {0, 100, 200, 405, 610, 800, 1000, 1100, 1200});
        EPathCalls.fireBullet = [](Task*, const VxVector* v, uint8_t landCheck, const VxVector* p) {
            dosktest::Note("bullet", *p, *v, 0, landCheck);
        };
        EPathCalls.createBomb = [](Task* parent, const VxVector* p, int32_t kind, int32_t variant) -> Task* {
            dosktest::Note("bomb", *p, {}, parent != nullptr ? 1.0f : 0.0f, kind, variant);
            return nullptr;
        };
        EPathCalls.createLight = [](Task* parent, const VxVector* p, int32_t type) -> Task* {
            dosktest::Note("light", *p, {}, parent != nullptr ? 1.0f : 0.0f, type);
            return nullptr;
        };
        EPathCalls.createJet = [](Task* parent, const VxVector* p, int32_t type, const VxVector* v) -> Task* {
            dosktest::Note("jet", *p, *v, parent != nullptr ? 1.0f : 0.0f, type);
            return nullptr;
        };
        EPathCalls.spawnDebris = [](const ObjectWork* o, VxChunkModel* const* models, VxTexlist*) {
            int n = 0;
            while (models != nullptr && models[n] != nullptr) ++n;
            dosktest::Note("debris", o->pos, {}, 0, n);
        };
        EPathCalls.countDestructed = [](int32_t points) { dosktest::Note("score", {}, {}, 0, points); };
        EPathCalls.spinAttack = [](Task*) -> int32_t { return dosktest::SpinAnswer(); };
        EPathCalls.debugLine = [](const char* text) { Said().push_back(text); };
        Said().clear();
    }
    void TearDown() override {
        for (int i = 0; i < kEPathRouteCount; ++i) EPathRoutes[i] = savedRoutes_[i];
        ResetEPathCalls();
        dosktest::DoskScene::TearDown();
    }
    static std::vector<std::string>& Said() {
        static std::vector<std::string> lines;
        return lines;
    }

    // A placement with the set file's 16-bit angles (sign-extended as the
    // placement manager hands them on), its loader run.
    Task* Enemy(int32_t angX, VxVector at, VxVector scale = {}, int32_t angY = 0, int32_t angZ = 0) {
        Task* t = Place(&EPath, {EPathS16(angX), EPathS16(angY), EPathS16(angZ)}, at, scale);
        EXPECT_NE(t, nullptr);
        Step(t);
        return t;
    }
    static EnemyWork* Work(Task* t) { return GetEnemyWork(t); }
    // Steps until the action leaves `action` (at most `limit` frames); the
    // distance flown after each step.
    std::vector<float> FlyWhile(Task* t, uint8_t action, int limit) {
        std::vector<float> flown;
        for (int i = 0; i < limit && t->objectWork->action == action; ++i) {
            Step(t);
            flown.push_back(Work(t)->float0);
        }
        return flown;
    }

    const PathRecord* savedRoutes_[kEPathRouteCount] = {};
};

// ---- Placement ----

TEST_F(EPathTest, TheXAngleGivesVariantSpareByteAndRouteAndTheSpeedFollowsTheBody) {
    struct Case {
        int32_t angX;
        int variant;
        uint8_t spare;
        int route;
        float speed;
    };
    const Case cases[] = {
        {0xD011, 1, 0x01, 0, 2.5f},   // route 13 flies route 0
        {0x0000, 0, 0x00, 0, 2.5f},   // the small robot
        {0x3002, 2, 0x00, 3, 5.0f},   // the large craft
        {0xB143, 3, 0x14, 11, 5.0f},  // flying backward, mirrored
        {0x50F7, 0, 0x0F, 5, 2.5f},   // variant 7 gives 0
        {0xF00A, 0, 0x00, 0, 2.5f},   // variant 10 and route 15 give 0
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.angX);
        FreeAllTasks();
        SweepDeferredFree(1);
        const VxVector home = {100.0f, 50.0f, -20.0f};
        PlacePlayer(0, {home.x, home.y, home.z + 300.0f});  // in range, far from the trigger
        Task* t = Enemy(c.angX, home, {}, 0x2345, 0x0102);
        ObjectWork* o = t->objectWork;
        EnemyWork* e = Work(t);
        EXPECT_EQ(t->exec, &EPathExec);
        EXPECT_EQ(o->action, kEPathWaiting);
        EXPECT_EQ(o->character, c.variant);
        EXPECT_EQ(o->nextAction, c.spare);
        EXPECT_EQ(e->counter, c.route);
        ASSERT_NE(EPathRouteOf(t), nullptr);
        EXPECT_EQ(EPathRouteOf(t)->route, EPathBuiltInRoute(c.route));
        EXPECT_EQ(e->work1, 0x2300) << "the y angle's high byte turns the route";
        EXPECT_EQ(o->ang.x, 0);
        EXPECT_EQ(o->ang.z, 0);
        EXPECT_EQ(e->turnStep, 0x400);
        // Waiting: the range alone; no motion, no flight.
        Steps(t, 3);
        EXPECT_EQ(o->action, kEPathWaiting);
        EXPECT_EQ(e->float0, 0.0f);
        // A player at the trigger point (radius 10): one step at once.
        PlacePlayer(0, {home.x + 3.0f, home.y, home.z});
        Step(t);
        EXPECT_EQ(o->action, kEPathRoute);
        EXPECT_EQ(e->float0, c.speed);
        Step(t);
        EXPECT_EQ(e->float0, 2.0f * c.speed);
    }
}

TEST_F(EPathTest, TheFirstStepPutsTheEnemyOnItsRouteTurnedByTheRoutesYaw) {
    // Route 0's first segment, from its own points: the point at 2.5 along it,
    // turned by 0x4000 about y ((x, y, z) -> (z, y, -x)) and moved to home.
    const PathRecord* route = EPathBuiltInRoute(0);
    const auto* p = static_cast<const PathPoint*>(route->points.get());
    const float l = EPathSummedLength(route, 1);
    const VxVector a = p[0].position, b = p[1].position;
    const VxVector local = {a.x + (b.x - a.x) * 2.5f / l, a.y + (b.y - a.y) * 2.5f / l, a.z + (b.z - a.z) * 2.5f / l};
    const VxVector home = {10.0f, 20.0f, 30.0f};
    PlacePlayer(0, home);
    Task* t = Enemy(0x0001, home, {}, 0x4000);
    Step(t);
    const VxVector& pos = t->objectWork->pos;
    EXPECT_NEAR(pos.x, home.x + local.z, 1e-3f);
    EXPECT_NEAR(pos.y, home.y + local.y, 1e-3f);
    EXPECT_NEAR(pos.z, home.z - local.x, 1e-3f);
}

TEST_F(EPathTest, TheZAngleAndTheScaleFractionsGiveWindowTriggerStartAndPause) {
    EPathRoutes[0] = &g_ePathLongRoute.record;
    struct Case {
        int32_t angZ;
        float from, to;
    };
    const Case cases[] = {
        {0x0204, 200.0f, 610.0f}, {0x3004, 0.0f, 610.0f},  // point 48 does not exist: the window starts at 0
        {0x0220, 200.0f, 0.0f},                            // nor point 32
        {0x0009, 0.0f, 0.0f},                              // point 9: one past the last
        {0x0008, 0.0f, 1200.0f},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.angZ);
        Task* t = Enemy(0x0000, {0, 0, 0}, {1.25f, 2.03125f, -7.25f}, 0, c.angZ);
        const EnemyWork* e = Work(t);
        EXPECT_EQ(e->acceleration.x, c.from);
        EXPECT_EQ(e->acceleration.y, c.to);
        EXPECT_EQ(e->float1, 110.0f) << "0.25 x 400 + 10";
        EXPECT_EQ(e->float0, 405.0f) << "point 3 (0.03125 x 100)";
        EXPECT_EQ(e->work5, 25);
        EXPECT_EQ(e->homeOffset.x, 1.25f);
        EXPECT_EQ(e->homeOffset.z, -7.25f);
    }
    // Scales that are not finite give fractions of 0.
    Task* odd = Enemy(0x0000, {0, 0, 0}, {INFINITY, NAN, -INFINITY});
    EXPECT_EQ(Work(odd)->float1, 10.0f);
    EXPECT_EQ(Work(odd)->float0, 0.0f);
    EXPECT_EQ(Work(odd)->work5, 0);
    // A start point beyond the route starts at 0.
    Task* t = Enemy(0x0000, {0, 0, 0}, {0.0f, 0.5f, 0.0f});
    EXPECT_EQ(Work(t)->float0, 0.0f) << "point 50 does not exist";
}

TEST_F(EPathTest, ThePlayerMustComeWithinTheTriggerRadiusOfTheOffsetPoint) {
    // Radius 0.5 x 400 + 10 = 210 round home + (100.5, 0, 0).
    struct Case {
        VxVector player;
        bool triggers;
    };
    const Case cases[] = {
        {{100.0f + 209.0f, 0.0f, 0.0f}, true},
        {{100.0f + 211.0f, 0.0f, 0.0f}, false},
        {{100.0f, 0.0f, -209.0f}, true},
        {{-115.0f, 0.0f, 0.0f}, false},  // nearer home than the trigger point, 215.5 from it
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.player.x);
        FreeAllTasks();
        SweepDeferredFree(1);
        PlayerObjectWorks[0] = nullptr;
        PlacePlayer(1, c.player);  // player 1 alone
        Task* t = Enemy(0x0000, {0, 0, 0}, {100.5f, 0.0f, 0.0f});
        Step(t);
        EXPECT_EQ(t->objectWork->action, c.triggers ? kEPathRoute : kEPathWaiting);
        PlayerObjectWorks[1] = nullptr;
    }
}

// ---- Flight ----

TEST_F(EPathTest, ASmallRobotThatHoversEasesInFromTwoHundredFiftyNeverBelowPointThreeThenHovers) {
    EPathRoutes[0] = &g_ePathShortRoute.record;
    const VxVector home = {0.0f, 100.0f, 0.0f};
    PlacePlayer(0, home);
    Task* t = Enemy(0x0010, home);  // spare bit 0
    const std::vector<float> flown = FlyWhile(t, kEPathWaiting, 1);
    std::vector<float> more = FlyWhile(t, kEPathRoute, 400);
    std::vector<float> all = flown;
    all.insert(all.end(), more.begin(), more.end());
    // The distance the Part's rule gives: 2.5 a frame; from 50 before the end
    // (300 - d) x 2.5 x 0.2, at least 0.3; the route ends once the distance
    // enters its last two segments (beyond 299.8).
    std::vector<float> expected;
    float d = 0.0f;
    for (;;) {
        float speed = 2.5f;
        if (300.0f - d <= 50.0f) {
            speed = (300.0f - d) * 2.5f * 0.2f;
            if (speed < 0.3f) speed = 0.3f;
        }
        d += speed;
        expected.push_back(d);
        if (d > 299.8f) break;
    }
    ASSERT_EQ(all.size(), expected.size());
    for (size_t i = 0; i < all.size(); ++i) EXPECT_FLOAT_EQ(all[i], expected[i]) << i;
    EXPECT_EQ(t->objectWork->action, kEPathHover);
    // The steps: 2.5 up to 250, then every step shorter than the one before,
    // down to 0.3 and never below.
    float previous = 0.0f, last = 1e9f;
    for (size_t i = 0; i < all.size(); ++i) {
        const float step = all[i] - previous;
        if (previous < 250.0f) {
            EXPECT_FLOAT_EQ(step, 2.5f) << i;
        } else {
            EXPECT_LE(step, last) << i;
            EXPECT_GE(step, 0.3f - 1e-4f) << i;
        }
        last = previous < 250.0f ? 1e9f : step;
        previous = all[i];
    }
    EXPECT_NEAR(all.back() - all[all.size() - 2], 0.3f, 1e-4f) << "the last steps crawl at 0.3";
    // Hovering: it stays over the route's end and bobs by cos(phase) x 0.2.
    const float y0 = t->objectWork->pos.y;
    const float x0 = t->objectWork->pos.x;
    Step(t);
    EXPECT_FLOAT_EQ(t->objectWork->pos.y, y0 + 0.2f) << "cos 0 x 0.2";
    Step(t);
    EXPECT_NEAR(t->objectWork->pos.y, y0 + 0.2f + std::cos(1024.0 * kAngleToRadians) * 0.2f, 1e-4f);
    EXPECT_EQ(t->objectWork->pos.x, x0);
    EXPECT_EQ(t->objectWork->action, kEPathHover);
    // Its window is [0, 0]: no shot on the route, but while hovering it fires
    // at all times.
    EXPECT_TRUE(Calls("bullet").empty());
    Steps(t, 40);
    EXPECT_FALSE(Calls("bullet").empty());
}

TEST_F(EPathTest, WithoutTheHoverBitItFliesOnStraightAtItsLastStep) {
    EPathRoutes[0] = &g_ePathShortRoute.record;
    PlacePlayer(0, {0, 0, 0});
    Task* t = Enemy(0x0000, {0, 0, 0});
    Step(t);
    FlyWhile(t, kEPathRoute, 400);
    ASSERT_EQ(t->objectWork->action, kEPathStraight);
    const EnemyWork* e = Work(t);
    EXPECT_FLOAT_EQ(e->velocity.x, 2.5f) << "full speed to the end";
    const float x = t->objectWork->pos.x;
    Steps(t, 10);
    EXPECT_FLOAT_EQ(t->objectWork->pos.x, x + 25.0f);
    EXPECT_EQ(t->objectWork->action, kEPathStraight);
}

TEST_F(EPathTest, VariantThreeFacesAwayFromItsFlightAndVariantZeroFacesThePlayer) {
    EPathRoutes[0] = &g_ePathLongRoute.record;
    // The route turned by 0x4000: flying toward -z, the facing of that way is 0x4000.
    struct Case {
        int32_t angX;
        VxVector player;
        int32_t facing;
    };
    const Case cases[] = {
        {0x0002, {0, 0, 0}, 0x4000},       // along the flight
        {0x0003, {0, 0, 0}, 0xC000},       // away from it
        {0x0001, {0, 0, 0}, 0x4000},       // the bomber: along it
        {0x0000, {0, 0, 500.0f}, 0xC000},  // the small robot looks at the player, behind it (+z)
        {0x0000, {900.0f, 0, -12.5f}, 0},  // or ahead of it along +x
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.angX);
        FreeAllTasks();
        SweepDeferredFree(1);
        PlacePlayer(0, {0, 0, 0});
        Task* t = Enemy(c.angX, {0, 0, 0}, {0.999f, 0.0f, 0.0f}, 0x4000);
        Steps(t, 4);
        players_[0].pos = c.player;
        Step(t);
        const int32_t d = EPathS16(t->objectWork->ang.y - c.facing);
        const VxVector& p = t->objectWork->pos;
        EXPECT_LE(std::abs(d), 2) << std::hex << t->objectWork->ang.y << " at " << p.x << ", " << p.z;
        EXPECT_EQ(t->objectWork->ang.x, 0);
        EXPECT_EQ(t->objectWork->ang.z, 0);
    }
}

TEST_F(EPathTest, RouteFourAndTheBomberFlyWithoutBankingOtherRoutesBank) {
    struct Case {
        int32_t angX;
        bool banks;
    };
    const Case cases[] = {
        {0x4000, false},  // route 4, the small robot
        {0x4002, false},  // route 4, the large craft
        {0x1001, false},  // route 1, the bomber
        {0x1000, true},   // route 1, the small robot
        {0x1002, true},   // route 1, the large craft
        {0x7003, true},   // route 7
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.angX);
        FreeAllTasks();
        SweepDeferredFree(1);
        PlacePlayer(0, {0, 0, 0});
        Task* t = Enemy(c.angX, {0, 0, 0}, {0.999f, 0.0f, 0.0f});
        // Route 4 itself holds tilted points: the enemy ignores them.
        if (c.angX == 0x4000) {
            const PathRecord* r = EPathBuiltInRoute(4);
            const auto* p = static_cast<const PathPoint*>(r->points.get());
            bool tilted = false;
            for (int i = 0; i < r->count; ++i) tilted = tilted || p[i].angleX != 0 || p[i].angleY != 0;
            EXPECT_TRUE(tilted);
        }
        int32_t most = 0;
        for (int i = 0; i < 400 && t->objectWork->action <= kEPathRoute; ++i) {
            Step(t);
            most = std::max({most, std::abs(EPathS16(t->objectWork->ang.x)), std::abs(EPathS16(t->objectWork->ang.z))});
        }
        if (c.banks) {
            EXPECT_GT(most, 2000);
        } else {
            EXPECT_EQ(most, 0);
        }
    }
}

TEST_F(EPathTest, TheMirroredRouteNegatesItsLocalX) {
    PlacePlayer(0, {0, 0, 0});
    Task* plain = Enemy(0x1000, {0, 0, 0}, {0.999f, 0.0f, 0.0f});
    Task* mirrored = Enemy(0x1100, {0, 0, 0}, {0.999f, 0.0f, 0.0f});
    for (int i = 0; i < 200; ++i) {
        Step(plain);
        Step(mirrored);
    }
    const VxVector a = plain->objectWork->pos, b = mirrored->objectWork->pos;
    EXPECT_NEAR(b.x, -a.x, 1e-3f);
    EXPECT_NEAR(b.y, a.y, 1e-3f);
    EXPECT_NEAR(b.z, a.z, 1e-3f);
}

// ---- Weapons ----

TEST_F(EPathTest, ItFiresOnlyInsideTheWindowEndsIncludedPausingByVariant) {
    EPathRoutes[0] = &g_ePathLongRoute.record;
    struct Case {
        int32_t angX;
        const char* what;
        int pause;
        std::vector<float> at;  // the distances of the shots, when exact
    };
    const Case cases[] = {
        {0x0002, "bullet", 15, {200.0f, 405.0f, 610.0f}},  // 41 frames of 5.0
        {0x0003, "bullet", 15, {200.0f, 405.0f, 610.0f}},
        {0x0001, "bomb", 30, {200.0f, 340.0f, 480.0f}},  // 56 frames of 2.5
        {0x0000, "bullet", 6, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.angX);
        FreeAllTasks();
        SweepDeferredFree(1);
        dosktest::Log().clear();
        PlacePlayer(0, {0, 0, 0});
        // Window points 2 to 4 (200 to 610), pause + 25.
        Task* t = Enemy(c.angX, {0, 0, 0}, {0.0f, 0.0f, 0.25f}, 0, 0x0204);
        Step(t);  // triggered
        ASSERT_EQ(t->objectWork->action, kEPathRoute);
        std::vector<float> shots;
        for (int i = 0; i < 600 && t->objectWork->action <= kEPathRoute; ++i) {
            const size_t before = Calls(c.what).size();
            players_[0].pos = t->objectWork->pos;  // keep the player near
            players_[0].pos.y -= 30.0f;
            Step(t);
            if (Calls(c.what).size() == before) continue;
            ASSERT_EQ(Calls(c.what).size(), before + 1);
            shots.push_back(Work(t)->float0);
            EXPECT_EQ(Work(t)->timer, 25 + c.pause);
        }
        ASSERT_GE(shots.size(), 2u);
        for (float s : shots) {
            EXPECT_GE(s, 200.0f);
            EXPECT_LE(s, 610.0f);
        }
        if (!c.at.empty()) {
            ASSERT_EQ(shots.size(), c.at.size());
            for (size_t i = 0; i < shots.size(); ++i) EXPECT_EQ(shots[i], c.at[i]);
        }
    }
}

TEST_F(EPathTest, ShotsLeaveTheMuzzleWithGroundChecksUnlessBitTwoAndBombsAreContactDrops) {
    EPathRoutes[0] = &g_ePathLongRoute.record;
    struct Case {
        int32_t angX;
        const char* what;
        VxVector muzzle;
        int32_t n, m;  // land check; or the bomb's kind and variant
    };
    const Case cases[] = {
        {0x0002, "bullet", {15.6f, 11.5f, 0.0f}, 1, 0},
        {0x0042, "bullet", {15.6f, 11.5f, 0.0f}, 0, 0},
        {0x0001, "bomb", {-1.2f, -8.1f, 0.0f}, 1, 1},
        {0x0000, "bullet", {7.5f, -9.2f, 0.0f}, 1, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.angX);
        FreeAllTasks();
        SweepDeferredFree(1);
        dosktest::Log().clear();
        PlacePlayer(0, {0, 0, 0});
        // The whole route is the window; the player stays ahead of the enemy,
        // level with the muzzle, so the shots fly along +x.
        Task* t = Enemy(c.angX, {0, 0, 0}, {0.999f, 0.0f, 0.0f}, 0, 0x0008);
        VxVector pos{};
        for (int i = 0; i < 300 && Calls(c.what).empty(); ++i) {
            Step(t);
            pos = t->objectWork->pos;
            players_[0].pos = {pos.x + 200.0f, pos.y + c.muzzle.y, pos.z};
        }
        const std::vector<dosktest::Call> shots = Calls(c.what);
        ASSERT_FALSE(shots.empty());
        EXPECT_NEAR(shots[0].a.x, pos.x + c.muzzle.x, 1e-3f);
        EXPECT_NEAR(shots[0].a.y, pos.y + c.muzzle.y, 1e-3f);
        EXPECT_NEAR(shots[0].a.z, pos.z + c.muzzle.z, 1e-3f);
        EXPECT_EQ(shots[0].n, c.n);
        if (std::string(c.what) == "bomb") {
            EXPECT_EQ(shots[0].m, c.m);
            EXPECT_EQ(shots[0].f, 1.0f) << "the task is the parent";
        } else {
            const float speed = c.angX == 0 ? 3.2f : 5.5f;
            EXPECT_NEAR(shots[0].b.x, speed, 0.05f);
            EXPECT_NEAR(shots[0].b.z, 0.0f, 0.05f);
        }
    }
}

TEST_F(EPathTest, TheLargeCraftBurnsTwoJetsEachFrameAndTheLightsBlinkSixteenOnSixteenOff) {
    EPathRoutes[0] = &g_ePathLongRoute.record;
    PlacePlayer(0, {0, 0, 0});
    Task* t = Enemy(0x0002, {0, 0, 0}, {0.999f, 0.0f, 0.0f});  // window [0, 0]: no shots after the start
    Steps(t, 3);                                               // triggered, then two frames flown
    std::vector<dosktest::Call> jets = Calls("jet");
    ASSERT_EQ(jets.size(), 4u);
    jets.erase(jets.begin(), jets.begin() + 2);
    const VxVector pos = t->objectWork->pos;
    EXPECT_NEAR(jets[0].a.x, pos.x - 18.6f, 1e-3f);
    EXPECT_NEAR(jets[0].a.y, pos.y + 13.2f, 1e-3f);
    EXPECT_NEAR(jets[0].a.z, pos.z + 13.5f, 1e-3f);
    EXPECT_NEAR(jets[1].a.z, pos.z - 13.5f, 1e-3f);
    EXPECT_NEAR(jets[0].b.x, 5.0f - 1.8f, 1e-3f) << "|velocity| - 1.8";
    EXPECT_EQ(jets[0].f, 0.0f) << "no parent";
    EXPECT_EQ(t->objectWork->spare, 2);
    // The lights: frames whose timer word has bit 4 set, three at a time.
    std::vector<int> lit;
    for (int i = 0; i < 64; ++i) {
        const size_t before = Calls("light").size();
        Step(t);
        const size_t made = Calls("light").size() - before;
        EXPECT_TRUE(made == 0 || made == 3);
        if (made != 0) lit.push_back(t->objectWork->spare);
    }
    ASSERT_EQ(lit.size(), 32u);
    for (int w : lit) EXPECT_NE(w & 0x10, 0) << w;
    EXPECT_EQ(Calls("jet").size(), 4u + 2u * 64u);
}

TEST_F(EPathTest, WhileTimeStandsStillItNeitherFliesNorFiresNorCountsDown) {
    EPathRoutes[0] = &g_ePathLongRoute.record;
    PlacePlayer(0, {0, 0, 0});
    Task* t = Enemy(0x0002, {0, 0, 0}, {0.999f, 0.0f, 0.0f}, 0, 0x0008);  // fires all along
    Steps(t, 5);
    const size_t shots = Calls("bullet").size();
    ASSERT_GT(shots, 0u);
    const VxVector at = t->objectWork->pos;
    const float flown = Work(t)->float0;
    const uint16_t word = t->objectWork->spare;
    const int16_t timer = Work(t)->timer;
    TimeStopMask = 2;
    Steps(t, 40);
    EXPECT_EQ(t->objectWork->pos.x, at.x);
    EXPECT_EQ(t->objectWork->pos.z, at.z);
    EXPECT_EQ(Work(t)->float0, flown);
    EXPECT_EQ(t->objectWork->spare, word);
    EXPECT_EQ(Work(t)->timer, timer);
    EXPECT_EQ(Calls("bullet").size(), shots);
    TimeStopMask = 0;
    Steps(t, 40);
    EXPECT_GT(Work(t)->float0, flown);
    EXPECT_GT(Calls("bullet").size(), shots);
}

// ---- Trigger, range and defeat ----

TEST_F(EPathTest, OnceTriggeredThePlacementNeverReturnsAndASecondPassDoesNothing) {
    EPathRoutes[0] = &g_ePathShortRoute.record;
    PlacePlayer(0, {1000, 0, 0});  // far: the waiting enemy leaves range
    Task* waiting = Enemy(0x0000, {0, 0, 0});
    SetObjectSlot* waitingSlot = waiting->setEntry;
    Step(waiting);
    EXPECT_EQ(waiting->exec, &FreeTask);
    EXPECT_EQ(waitingSlot->flags & 0x8000, 0x8000) << "untriggered: it may be placed again";

    players_[0].pos = {0, 0, 0};
    Task* t = Enemy(0x0000, {0, 0, 0});
    SetObjectSlot* slot = t->setEntry;
    Step(t);
    EXPECT_EQ(t->objectWork->action, kEPathRoute);
    EXPECT_EQ(slot->flags & 0x8001, 0);
    ASSERT_EQ(Said().size(), 1u);
    EXPECT_EQ(Said()[0], "E PATH: triggered\n");
    // Player 1 passes the trigger point: nothing more.
    PlacePlayer(1, {0, 0, 0});
    Steps(t, 5);
    EXPECT_EQ(Said().size(), 1u);
    // On the route no range test; flying straight on it leaves range for good.
    players_[0].pos = {-1000, 0, 0};
    PlayerObjectWorks[1] = nullptr;
    FlyWhile(t, kEPathRoute, 400);
    EXPECT_EQ(t->objectWork->action, kEPathStraight);
    Step(t);
    EXPECT_EQ(t->exec, &FreeTask);
    EXPECT_EQ(slot->flags & 0x8001, 0);
}

TEST_F(EPathTest, ADefeatScoresFiveHundredOrAThousandBySpinAttackAndMakesNoBall) {
    EPathRoutes[0] = &g_ePathLongRoute.record;
    struct Case {
        int32_t angX;
        int32_t spin;
        bool caught;
        int points;
        int pieces;
    };
    const Case cases[] = {
        {0x0000, 0, false, 500, 3},
        {0x0000, 1, false, 1000, 3},
        {0x0002, 0, false, 500, 4},
        {0x0001, 1, true, 1000, 3},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.angX * 10 + c.spin);
        FreeAllTasks();
        SweepDeferredFree(1);
        dosktest::Log().clear();
        PlacePlayer(0, {0, 0, 0});
        Task* t = Enemy(c.angX, {0, 0, 0}, {0.999f, 0.0f, 0.0f});
        SetObjectSlot* slot = t->setEntry;
        Steps(t, 3);
        dosktest::SpinAnswer() = c.spin;
        EnemyWork* e = Work(t);
        if (c.caught) {
            e->flags |= kEnemyCaught;
            e->catcherPlayer = 0;
        }
        t->objectWork->flags |= 0x4;
        Step(t);
        const std::vector<dosktest::Call> scores = Calls("score");
        ASSERT_EQ(scores.size(), 1u);
        EXPECT_EQ(scores[0].n, c.points);
        const std::vector<dosktest::Call> debris = Calls("debris");
        ASSERT_EQ(debris.size(), 1u);
        EXPECT_EQ(debris[0].n, c.pieces);
        EXPECT_EQ(t->objectWork->action, kEPathDestroyed);
        EXPECT_EQ(t->objectWork->spare, 0);
        EXPECT_EQ(e->home.x, t->objectWork->pos.x);
        const CollisionRecord* r = t->objectWork->collision;
        ASSERT_NE(r, nullptr);
        EXPECT_NE(r->shapes[0].flags & kShapeDisabled, 0u);
        // No ball task for the catcher.
        int balls = 0;
        if (Task* head = TaskLevelHeads[2]) {
            Task* it = head;
            do {
                balls += it->exec == &EnemyBallExec ? 1 : 0;
                it = it->next;
            } while (it != nullptr && it != head);
        }
        EXPECT_EQ(balls, 0);
        Step(t);
        EXPECT_EQ(t->objectWork->action, kEPathGone);
        Step(t);
        EXPECT_EQ(t->exec, &FreeTask);
        EXPECT_EQ(slot->flags & 0x8001, 0);
    }
}

TEST_F(EPathTest, TheLargeCraftHasFiveShapesAndTheSmallRobotsOneCylinder) {
    Task* small = Enemy(0x0001, {0, 0, 0});
    Task* large = Enemy(0x0003, {0, 0, 0});
    const CollisionRecord* s = small->objectWork->collision;
    const CollisionRecord* l = large->objectWork->collision;
    ASSERT_NE(s, nullptr);
    ASSERT_NE(l, nullptr);
    ASSERT_EQ(s->shapeCount, 1);
    EXPECT_EQ(s->shapes[0].form, kShapeCylinder);
    EXPECT_EQ(s->shapes[0].flags, 0x8400u);
    EXPECT_EQ(s->shapes[0].a, 6.0f);
    ASSERT_EQ(l->shapeCount, 5);
    const uint8_t forms[5] = {kShapeCylinder, kShapeSphere, kShapeSphere, kShapeSlopeBox, kShapeSlopeBox};
    const float z[5] = {0.0f, 13.0f, -13.0f, 19.0f, -19.0f};
    const int32_t turn[5] = {0, 0, 0, 8192, 57344};
    for (int i = 0; i < 5; ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(l->shapes[i].form, forms[i]);
        EXPECT_EQ(l->shapes[i].classMask, 0x7);
        EXPECT_EQ(l->shapes[i].strength, 0x21);
        EXPECT_EQ(l->shapes[i].flags, 0x400u);
        EXPECT_EQ(l->shapes[i].centre.z, z[i]);
        EXPECT_EQ(l->shapes[i].angleZ, turn[i]);
    }
}

TEST(EPathRoutesTest, TwelveRoutesOfPathPointsFromTheOriginWithTheirLengths) {
    for (int r = 0; r < kEPathRouteCount; ++r) {
        SCOPED_TRACE(r);
        const PathRecord* route = EPathBuiltInRoute(r);
        ASSERT_NE(route, nullptr);
        EXPECT_EQ(route->kind, 1);
        ASSERT_GE(route->count, 6);
        const auto* p = static_cast<const PathPoint*>(route->points.get());
        EXPECT_EQ(p[0].position.x, 0.0f);
        EXPECT_EQ(p[0].position.y, 0.0f);
        EXPECT_EQ(p[0].position.z, 0.0f);
        EXPECT_GT(p[1].position.x, 0.0f) << "off along +x";
        for (int i = 0; i + 1 < route->count; ++i)
            EXPECT_NEAR(p[i].length, EPathSummedLength(route, i + 1) - EPathSummedLength(route, i), 1e-2f) << i;
        EXPECT_NEAR(route->totalLength, EPathSummedLength(route, route->count), 0.05f);
        EXPECT_GT(route->totalLength, 500.0f);
        for (int o = 0; o < r; ++o) EXPECT_NE(route->totalLength, EPathBuiltInRoute(o)->totalLength) << o;
    }
    EXPECT_EQ(EPathBuiltInRoute(13), EPathBuiltInRoute(0));
}

// ---- Drawing ----

class EPathDrawTest : public modeltest::ModelScene {
protected:
    void SetUp() override {
        ModelScene::SetUp();
        if (HasFatalFailure()) return;
        InstallAllocatorTable();
        FreeAllTasks();
        SweepDeferredFree(1);
        CollisionResetAll();
        ResetEnemyCalls();
        EnemyCalls.loadTexlist = [](const char*, VxTexlist*) -> int32_t { return 1; };
        EnemyCalls.releaseTexlist = [](VxTexlist*) -> int32_t { return 0; };
        EPathCalls.debugLine = [](const char*) {};
        for (int p = 0; p < kPlayerSlotCount; ++p) PlayerObjectWorks[p] = nullptr;
        savedRoute_ = EPathRoutes[0];
        EPathMakeRoute(&g_ePathLongRoute, {0, 100, 200, 405, 610, 800, 1000, 1100, 1200});
        EPathRoutes[0] = &g_ePathLongRoute.record;
        saved_ = StageLights[8];
        StageLights[8] = StageLight{{0.0f, -1.0f, 0.0f}, 0.0f, 1.0f, {1.0f, 1.0f, 1.0f}};
        StageLightOverrides[8].flags = 0;
    }
    void TearDown() override {
        StageLights[8] = saved_;
        EPathRoutes[0] = savedRoute_;
        FreeAllTasks();
        SweepDeferredFree(1);
        for (int p = 0; p < kPlayerSlotCount; ++p) PlayerObjectWorks[p] = nullptr;
        ResetEPathCalls();
        ResetEnemyCalls();
        ModelScene::TearDown();
    }
    StageLight saved_{};
    const PathRecord* savedRoute_ = nullptr;
};

TEST_F(EPathDrawTest, TheRobotIsDrawnInItsColourWhereItsRouteHasTakenItAndNotWhileWaiting) {
    // The flying robot's home 50 left of the view's centre, 40 in front of the eye: after the
    // trigger step and 19 more the robot has flown 50 along +x, to the centre.
    ObjectWork player{};
    player.pos = {0.0f, 0.0f, 1000.0f};  // far from any trigger point
    PlayerObjectWorks[0] = &player;
    // A waiting robot in the middle of the view is not drawn.
    Task* waiting = CreateTaskWithWorks(kTaskWorkObject, 2, &EPath, "placed");
    ASSERT_NE(waiting, nullptr);
    waiting->objectWork->pos = {0.0f, 0.0f, -35.0f};
    waiting->exec(waiting);
    ASSERT_EQ(waiting->objectWork->action, kEPathWaiting);
    ClearFrame();
    DisplayEPath(waiting);
    EXPECT_TRUE(modeltest::Near(Pixel(Frame(), 320, 240) & 0x00FFFFFFu, 0u, 8)) << "unseen while waiting";
    FreeTask(waiting);
    // The flying one.
    Task* t = CreateTaskWithWorks(kTaskWorkObject, 2, &EPath, "placed");
    ASSERT_NE(t, nullptr);
    t->objectWork->pos = {-50.0f, 0.0f, -35.0f};
    t->objectWork->scale = {0.999f, 0.0f, 0.0f};
    t->exec(t);
    player.pos = {-50.0f, 0.0f, -35.0f};
    for (int i = 0; i < 20; ++i) t->exec(t);
    player.pos = {0.0f, 0.0f, 1000.0f};  // behind the eye: the robot turns its gun to the camera
    t->exec(t);
    ASSERT_EQ(t->objectWork->action, kEPathRoute);
    EXPECT_NEAR(t->objectWork->pos.x, 2.5f, 1e-3f);
    ClearFrame();
    DisplayEPath(t);
    const std::vector<uint8_t> frame = Frame();
    const uint32_t centre = Pixel(frame, 320, 240);
    const int r = int((centre >> 16) & 0xFF), g = int((centre >> 8) & 0xFF), b = int(centre & 0xFF);
    EXPECT_GT(r, 150) << std::hex << centre;
    EXPECT_LT(g, r - 60) << std::hex << centre;
    EXPECT_LT(b, r - 60) << std::hex << centre;
    // Where it flew through earlier, nothing: its body reaches 6 to each side.
    int px = 0, py = 0;
    Project(-20.0f * 5.0f / 40.0f, 0.0f, &px, &py);
    EXPECT_TRUE(modeltest::Near(Pixel(frame, px, py) & 0x00FFFFFFu, 0u, 8)) << px;
}

}  // namespace
