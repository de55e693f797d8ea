// E PATHGLOOM, the path-riding gloom: the placement's bits and fractions
// (path numbers 12 to 15 fly path 0), the trigger range round the trigger
// point, the laser pairs inside the firing window, the slow-down and float at
// the path's end (firing every 41 frames) or the flight straight on, the
// placement used up once triggered, the knock-back of a touching player,
// defeats and their score, lasers of speed 0, and the body drawn on its path.
#include "src/enemy/e_pathgloom.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "port/vx_angle.h"
#include "port/vx_texlist.h"
#include "src/enemy/e_gloom.h"
#include "src/enemy/enemy.h"
#include "src/enemy/enemy_debris.h"
#include "src/enemy/enemy_laser.h"
#include "src/enemy/enemy_path_scheme.h"
#include "src/kernel/memory.h"
#include "src/kernel/world_freeze.h"
#include "src/land/c_colli.h"
#include "src/land/pathctrl.h"
#include "src/object/set.h"
#include "src/object/stage_lights.h"
#include "src/player/player.h"
#include "src/player/player_service.h"
#include "tests/support/dosk_scene.h"
#include "tests/support/model_scene.h"

namespace {

// A straight, flat test path along +x through points at the given distances.
// Static, so that the path record's references hold.
struct PathGloomTestPath {
    PathPoint points[16];
    PathRecord record;
};

void PathGloomMakePath(PathGloomTestPath* r, std::initializer_list<float> distances) {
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

PathGloomTestPath g_pathGloomLine;  // 500 long, its last segment 2

int32_t PathGloomS16(int32_t v) { return int16_t(uint16_t(v)); }

// What the recorded touch of shape 1 answers.
int32_t& PathGloomTouch() {
    static int32_t v = -1;
    return v;
}

class PathGloomTest : public dosktest::DoskScene {
protected:
    void SetUp() override {
        dosktest::DoskScene::SetUp();
        PathGloomMakePath(&g_pathGloomLine, {0, 100, 200, 300, 400, 450, 498, 500});
        PathSchemeOverrides[kPathSetGloom][0] = &g_pathGloomLine.record;
        PathGloomTouch() = -1;
        TimeStopMask = 0;
        PathGloomCalls.createLaserShot = [](Task* parent, const VxVector* p, float length, const VxVector* v) -> Task* {
            dosktest::Note("laser", *p, *v, length, parent != nullptr ? 1 : 0);
            return nullptr;
        };
        PathGloomCalls.knockBack = [](const VxVector* speed, const VxAngle3* angles, int32_t player, int16_t frames) {
            dosktest::Note("knock", *speed, {float(angles->x), float(angles->y), float(angles->z)}, float(frames),
                           player);
        };
        PathGloomCalls.countDestructed = [](int32_t points) { dosktest::Note("score", {}, {}, 0, points); };
        PathGloomCalls.spinAttack = [](Task*) -> int32_t { return dosktest::SpinAnswer(); };
        PathGloomCalls.spawnDebris = [](const ObjectWork* o, VxChunkModel* const* models, VxTexlist*) {
            int n = 0;
            while (models != nullptr && models[n] != nullptr) ++n;
            dosktest::Note("debris", o->pos, {}, 0, n);
        };
        PathGloomCalls.createBall = [](int32_t player, VxObject* model, VxTexlist*, const VxVector* scale,
                                       const VxVector* offset) -> Task* {
            dosktest::Note("ball", *scale, *offset, model == PathGloomModelTree() ? 1.0f : 0.0f, player);
            return nullptr;
        };
        PathGloomCalls.shapeTouchPlayer = [](Task*, int32_t shape) -> int32_t {
            return shape == 1 ? PathGloomTouch() : -1;
        };
        PathGloomCalls.debugLine = [](const char* text) { Said().push_back(text); };
        Said().clear();
    }
    void TearDown() override {
        for (auto& set : PathSchemeOverrides)
            for (auto& p : set) p = nullptr;
        TimeStopMask = 0;
        ResetPathGloomCalls();
        dosktest::DoskScene::TearDown();
    }
    static std::vector<std::string>& Said() {
        static std::vector<std::string> lines;
        return lines;
    }
    int SaidCount(const char* line) const {
        int n = 0;
        for (const std::string& s : Said()) n += s == line ? 1 : 0;
        return n;
    }

    // A placement with the set file's 16-bit angles (sign-extended as the
    // placement manager hands them on), its set-up run.
    Task* Enemy(int32_t angX, VxVector at, VxVector scale = {}, int32_t angY = 0, int32_t angZ = 0) {
        Task* t = Place(&EnemyPathGloomExec, {PathGloomS16(angX), PathGloomS16(angY), PathGloomS16(angZ)}, at, scale);
        EXPECT_NE(t, nullptr);
        Step(t);
        return t;
    }
    static EnemyWork* Work(Task* t) { return GetEnemyWork(t); }
    // Steps while the action stays `action` (at most `limit` frames); the
    // distance along the path after each step.
    std::vector<float> RideWhile(Task* t, uint8_t action, int limit) {
        std::vector<float> flown;
        for (int i = 0; i < limit && t->objectWork->action == action; ++i) {
            Step(t);
            flown.push_back(Work(t)->float0);
        }
        return flown;
    }
};

// ---- Placement and trigger ----

TEST_F(PathGloomTest, TheXAngleGivesLaserSpeedFlagsAndPathAndPathsTwelveToFifteenFlyPathZero) {
    struct Case {
        int32_t angX;
        uint8_t laserSpeed;
        uint8_t flags;
        int path;
    };
    const Case cases[] = {
        {0x0000, 0, 0x00, 0}, {0x5017, 7, 0x01, 5}, {0xB11F, 15, 0x11, 11}, {0xC003, 3, 0x00, 0},
        {0xD0F2, 2, 0x0F, 0}, {0xEFF9, 9, 0xFF, 0}, {0xF001, 1, 0x00, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.angX);
        FreeAllTasks();
        SweepDeferredFree(1);
        PlacePlayer(0, {0.0f, 0.0f, 300.0f});  // in range, far from the trigger point
        Task* t = Enemy(c.angX, {0, 0, 0}, {}, 0x34AB);
        ObjectWork* o = t->objectWork;
        const EnemyWork* e = Work(t);
        ASSERT_NE(e, nullptr);
        EXPECT_EQ(t->exec, &EnemyPathGloomExec);
        EXPECT_EQ(o->action, kPathSchemeWaiting);
        EXPECT_EQ(o->nextAction, c.laserSpeed);
        EXPECT_EQ(o->character, c.flags);
        EXPECT_EQ(e->counter, c.path);
        ASSERT_NE(PathSchemeWorkOf(t), nullptr);
        const PathRecord* expected =
            c.path == 0 ? &g_pathGloomLine.record : PathSchemeBuiltInPath(kPathSetGloom, c.path);
        EXPECT_EQ(PathSchemeWorkOf(t)->path, expected);
        EXPECT_EQ(e->work1, 0x3400);
        EXPECT_EQ(o->ang.y, 0x34AB);
        EXPECT_EQ(o->ang.x, 0);
        EXPECT_EQ(e->subKind, 32);
        EXPECT_EQ(e->turnStep, 0x400);
        EXPECT_EQ(e->flags & (kEnemyDeathBurst | kEnemyDropsDrive), kEnemyDeathBurst | kEnemyDropsDrive);
        EXPECT_EQ(t->display, &DisplayEnemyPathGloom);
        const CollisionRecord* r = o->collision;
        ASSERT_NE(r, nullptr);
        ASSERT_EQ(r->shapeCount, 2);
        EXPECT_EQ(r->shapes[0].centre.y, 25.0f);
        EXPECT_EQ(r->shapes[0].a, 5.0f);
        EXPECT_EQ(r->shapes[0].flags, 0x80400u);
        EXPECT_EQ(r->shapes[1].a, 13.0f);
        EXPECT_EQ(r->shapes[1].strength, 0x2D);
        EXPECT_EQ(r->shapes[1].classMask, 0x77);
    }
}

TEST_F(PathGloomTest, TheZAngleGivesTheWindowAndTheScaleFractionsTriggerRangeStartAndSpeed) {
    struct Case {
        int32_t angZ;
        float from, to;
    };
    const Case cases[] = {
        {0x0205, 200.0f, 450.0f},
        {0x0907, 0.0f, 500.0f},  // point 9 does not exist
        {0x0300, 300.0f, 0.0f},
        {0x0008, 0.0f, 0.0f},  // nor point 8 (one past the last)
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.angZ);
        // 0.25 x 400 + 10 = 110; 0.0304 x 100 = 3.04: point 3; 0.35 x 10 = 3.5.
        Task* t = Enemy(0x0000, {0, 0, 0}, {1.25f, 2.0304f, -4.35f}, 0, c.angZ);
        const EnemyWork* e = Work(t);
        EXPECT_EQ(e->acceleration.x, c.from);
        EXPECT_EQ(e->acceleration.y, c.to);
        EXPECT_EQ(e->float1, 110.0f);
        EXPECT_EQ(e->float0, 300.0f);
        EXPECT_NEAR(e->float2, 3.5f, 1e-5f);
        EXPECT_EQ(e->homeOffset.x, 1.25f);
        EXPECT_EQ(e->homeOffset.z, -4.35f);
    }
}

TEST_F(PathGloomTest, PlayerZeroOrOneWithinTheTriggerRangeOfTheOffsetPointTriggersIt) {
    // Range |0.5| x 400 + 10 = 210 round home (0, 0, 0) + (100.5, 0, 0).
    struct Case {
        int player;
        VxVector at;
        bool triggers;
    };
    const Case cases[] = {
        {0, {100.5f + 209.9f, 0.0f, 0.0f}, true},
        {1, {100.5f + 209.9f, 0.0f, 0.0f}, true},
        {1, {100.5f + 210.0f, 0.0f, 0.0f}, false},  // the range itself: not below
        {0, {100.5f, 0.0f, -209.0f}, true},
        {0, {-115.0f, 0.0f, 0.0f}, false},  // nearer home, 215.5 from the trigger point
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.player * 1000 + c.at.x);
        FreeAllTasks();
        SweepDeferredFree(1);
        Said().clear();
        PlayerObjectWorks[0] = PlayerObjectWorks[1] = nullptr;
        PlacePlayer(c.player, c.at);
        Task* t = Enemy(0x0000, {0, 0, 0}, {100.5f, 0.0f, -0.2f});  // speed 2
        Step(t);
        EXPECT_EQ(t->objectWork->action, c.triggers ? kPathSchemeOnPath : kPathSchemeWaiting);
        EXPECT_NEAR(Work(t)->float0, c.triggers ? 2.0f : 0.0f, 1e-6f) << "one path step at once";
        EXPECT_EQ(SaidCount("E PATHGLOOM: triggered\n"), c.triggers ? 1 : 0);
        EXPECT_EQ(t->setEntry->flags & 0x8001, c.triggers ? 0 : 0x8001);
    }
}

TEST_F(PathGloomTest, TriggeredItsPlacementNeverReturns) {
    // An untriggered one leaving range may be placed again.
    PlacePlayer(0, {1000.0f, 0.0f, 0.0f});
    Task* waiting = Enemy(0x0000, {0, 0, 0});
    SetObjectSlot* waitingSlot = waiting->setEntry;
    Step(waiting);
    EXPECT_EQ(waiting->exec, &FreeTask);
    EXPECT_EQ(waitingSlot->flags & 0x8000, 0x8000);
    // A triggered one: the slot is used up at the trigger.
    players_[0].pos = {0, 0, 0};
    Task* t = Enemy(0x0000, {0, 0, 0}, {0.0f, 0.0f, 0.5f});  // speed 5
    SetObjectSlot* slot = t->setEntry;
    Step(t);
    ASSERT_EQ(t->objectWork->action, kPathSchemeOnPath);
    EXPECT_EQ(slot->flags & 0x8001, 0);
    // Player 1 passing the trigger point changes nothing.
    PlacePlayer(1, {0, 0, 0});
    Steps(t, 3);
    EXPECT_EQ(SaidCount("E PATHGLOOM: triggered\n"), 1);
    // On the path no range test: it rides on with the players far away.
    players_[0].pos = {-5000.0f, 0.0f, 0.0f};
    PlayerObjectWorks[1] = nullptr;
    RideWhile(t, kPathSchemeOnPath, 200);
    EXPECT_EQ(t->objectWork->action, kPathSchemeStraight);
    // Flying straight on it leaves range and is gone for good.
    Step(t);
    EXPECT_EQ(t->exec, &FreeTask);
    EXPECT_EQ(slot->flags & 0x8001, 0);
}

// ---- The ride ----

TEST_F(PathGloomTest, WithFlagBitZeroItSlowsOverTheLastFiftyNeverBelowPointThreeThenFloats) {
    PlacePlayer(0, {0, 0, 0});
    // Stop at the end; from point 4 (0.04 x 100: 400 along) at speed 0.5.
    Task* t = Enemy(0x0010, {0, 0, 0}, {0.0f, 0.04f, 0.05f});
    std::vector<float> ridden = RideWhile(t, kPathSchemeWaiting, 1);
    players_[0].pos = {480.0f, 0.0f, 0.0f};  // keeps it in range at the end
    const std::vector<float> more = RideWhile(t, kPathSchemeOnPath, 1000);
    ridden.insert(ridden.end(), more.begin(), more.end());
    // The rule: 0.5 a frame; past 450 (500 - 50) (500 - d) x 0.5 x 0.2, at
    // least 0.3; the ride ends once the distance enters the last segment
    // (beyond 498).
    std::vector<float> expected;
    float d = 400.0f;
    for (;;) {
        float step = 0.5f;
        if (d > 450.0f) step = std::max((500.0f - d) * 0.5f * 0.2f, 0.3f);
        d += step;
        expected.push_back(d);
        if (d > 498.0f) break;
    }
    ASSERT_EQ(ridden.size(), expected.size());
    for (size_t i = 0; i < ridden.size(); ++i) EXPECT_FLOAT_EQ(ridden[i], expected[i]) << i;
    // Past 450 every step is no longer than the one before, never below 0.3.
    float previous = 400.0f, last = 1e9f;
    int crawling = 0;
    for (float r : ridden) {
        const float step = r - previous;
        if (previous > 450.0f) {
            EXPECT_LE(step, last + 1e-4f);
            EXPECT_GE(step, 0.3f - 1e-4f);
            crawling += std::fabs(step - 0.3f) < 1e-4f ? 1 : 0;
            last = step;
        }
        previous = r;
    }
    EXPECT_GE(crawling, 1) << "the last steps crawl at 0.3";
    EXPECT_EQ(t->objectWork->action, kPathSchemeFloat);
    // Floating: it stays where the path ended, bobbing by cos(bob) x 0.2, and
    // the tilt returns to level.
    const VxVector at = t->objectWork->pos;
    const int32_t bob = Work(t)->work3;
    Step(t);
    EXPECT_NEAR(t->objectWork->pos.y, at.y + std::cos(double(bob & 0xFFFF) * kAngleToRadians) * 0.2, 1e-4);
    EXPECT_EQ(t->objectWork->pos.x, at.x);
    EXPECT_EQ(t->objectWork->pos.z, at.z);
    EXPECT_EQ(Work(t)->work3, bob + 0x400);
    Steps(t, 10);
    EXPECT_EQ(t->objectWork->action, kPathSchemeFloat);
    EXPECT_NEAR(t->objectWork->pos.x, at.x, 1e-4f);
}

TEST_F(PathGloomTest, WithoutFlagBitZeroItFliesStraightOnAtItsLastVelocity) {
    PlacePlayer(0, {0, 0, 0});
    Task* t = Enemy(0x0000, {0, 0, 0}, {0.0f, 0.0f, 0.4f});  // speed 4
    Step(t);
    players_[0].pos = {500.0f, 0.0f, 0.0f};  // keeps it in range past the end
    RideWhile(t, kPathSchemeOnPath, 400);
    ASSERT_EQ(t->objectWork->action, kPathSchemeStraight);
    const EnemyWork* e = Work(t);
    const VxVector v = e->velocity;
    EXPECT_NEAR(v.x, 4.0f, 0.02f) << "full speed to the end (the bob adds a little y)";
    const VxVector at = t->objectWork->pos;
    Steps(t, 10);
    EXPECT_NEAR(t->objectWork->pos.x, at.x + 10.0f * v.x, 1e-3f);
    EXPECT_NEAR(t->objectWork->pos.y, at.y + 10.0f * v.y, 1e-3f);
    EXPECT_NEAR(t->objectWork->pos.z, at.z + 10.0f * v.z, 1e-3f);
    EXPECT_EQ(t->objectWork->action, kPathSchemeStraight);
    EXPECT_NEAR(e->velocity.x, v.x, 1e-6f) << "its velocity stays";
}

TEST_F(PathGloomTest, ThePathIsTurnedByItsYawMirroredByFlagBitFourAndBobs) {
    // Built-in path 1; the point at distance d, from the path's own points.
    const PathRecord* path = PathSchemeBuiltInPath(kPathSetGloom, 1);
    struct Case {
        int32_t angX;
        bool mirrored;
    };
    for (const Case c : {Case{0x1000, false}, Case{0x1100, true}}) {
        SCOPED_TRACE(c.angX);
        FreeAllTasks();
        SweepDeferredFree(1);
        const VxVector home = {10.0f, 20.0f, 30.0f};
        PlacePlayer(0, home);
        Task* t = Enemy(c.angX, home, {0.0f, 0.0f, 0.5f}, 0x4000);  // speed 5, turned 0x4000
        for (int i = 0; i < 60; ++i) Step(t);
        const EnemyWork* e = Work(t);
        PathState state{};
        state.distance = e->float0;
        ASSERT_EQ(CalcPathPosition(path, &state), 1);
        VxVector local = state.position;
        if (c.mirrored) local.x = -local.x;
        // A turn of 0x4000 about y takes (x, y, z) to (z, y, -x); the bob
        // angle before the last step was (59 x 0x400).
        const double bob = 3.0 * std::sin(double(59 * 0x400 & 0xFFFF) * kAngleToRadians);
        const VxVector& pos = t->objectWork->pos;
        EXPECT_NEAR(pos.x, home.x + local.z, 1e-3f);
        EXPECT_NEAR(pos.y, home.y + local.y + bob, 1e-3f);
        EXPECT_NEAR(pos.z, home.z - local.x, 1e-3f);
    }
}

TEST_F(PathGloomTest, PathFourFliesLevelOtherPathsTiltAndItFacesTheNearestPlayer) {
    struct Case {
        int32_t angX;
        bool tilts;
    };
    for (const Case c : {Case{0x4000, false}, Case{0x1000, true}, Case{0x7000, true}}) {
        SCOPED_TRACE(c.angX);
        FreeAllTasks();
        SweepDeferredFree(1);
        PlacePlayer(0, {0, 0, 0});
        Task* t = Enemy(c.angX, {0, 0, 0}, {0.999f, 0.0f, 0.5f});
        int32_t most = 0;
        for (int i = 0; i < 600 && t->objectWork->action <= kPathSchemeOnPath; ++i) {
            Step(t);
            most = std::max(
                {most, std::abs(PathGloomS16(t->objectWork->ang.x)), std::abs(PathGloomS16(t->objectWork->ang.z))});
        }
        if (c.tilts) {
            EXPECT_GT(most, 2000);
        } else {
            EXPECT_EQ(most, 0);
        }
    }
    // On the level test path: a player ahead (+x) gives facing 0, one on
    // the +z side 0xC000, on the -z side 0x4000.
    struct Facing {
        VxVector player;
        int32_t facing;
    };
    for (const Facing f :
         {Facing{{900.0f, 0, 0}, 0}, Facing{{100.0f, 0, 800.0f}, 0xC000}, Facing{{100.0f, 0, -800.0f}, 0x4000}}) {
        FreeAllTasks();
        SweepDeferredFree(1);
        PlacePlayer(0, {0, 0, 0});
        Task* t = Enemy(0x0000, {0, 0, 0}, {0.999f, 0.0f, 0.1f});
        Steps(t, 4);
        // Placed against where its next step of 1 along x takes it.
        players_[0].pos = {t->objectWork->pos.x + 1.0f + f.player.x - 100.0f, t->objectWork->pos.y, f.player.z};
        Step(t);
        EXPECT_LE(std::abs(PathGloomS16(t->objectWork->ang.y - f.facing)), 2) << std::hex << t->objectWork->ang.y;
    }
}

TEST_F(PathGloomTest, EveryBuiltInPathIsRiddenToWithinItsEndSpurAndLeftFloating) {
    PathSchemeOverrides[kPathSetGloom][0] = nullptr;
    for (int n = 0; n < kPathSchemePathCount; ++n) {
        SCOPED_TRACE(n);
        FreeAllTasks();
        SweepDeferredFree(1);
        PlacePlayer(0, {0, 0, 0});
        // Path n, stop at the end, speed 2.5 (up to 5 the slow-down's steps,
        // (length - distance) x speed x 0.2, never overshoot the end).
        Task* t = Enemy((n << 12) | 0x0010, {0, 0, 0}, {0.0f, 0.0f, 0.25f});
        Step(t);
        ASSERT_EQ(t->objectWork->action, kPathSchemeOnPath);
        const PathRecord* path = PathSchemeBuiltInPath(kPathSetGloom, n);
        const auto* p = static_cast<const PathPoint*>(path->points.get());
        VxVector last{};
        for (int i = 0; i < 3000 && t->objectWork->action == kPathSchemeOnPath; ++i) {
            players_[0].pos = t->objectWork->pos;  // keeps it in range
            last = t->objectWork->pos;
            Step(t);
            ASSERT_TRUE(std::isfinite(t->objectWork->pos.x) && std::isfinite(t->objectWork->pos.y) &&
                        std::isfinite(t->objectWork->pos.z));
        }
        EXPECT_EQ(t->objectWork->action, kPathSchemeFloat);
        // Its last place on the path lies near the path's last but one point
        // (the final steps near it are (2 + what is left) x 0.5; the bob
        // adds up to 3 in y).
        const VxVector& end = p[path->count - 2].position;
        EXPECT_NEAR(last.x, end.x, 2.0f);
        EXPECT_NEAR(last.y, end.y, 5.0f);
        EXPECT_NEAR(last.z, end.z, 2.0f);
    }
}

// ---- Lasers ----

TEST_F(PathGloomTest, TwoShotsOfLengthThirtyTwoOnlyWhileTheDistanceIsInTheWindowEvery41Frames) {
    struct Case {
        int32_t angZ;
        float from, to;
    };
    for (const Case c : {Case{0x0204, 200.0f, 400.0f}, Case{0x0106, 100.0f, 498.0f}}) {
        SCOPED_TRACE(c.angZ);
        FreeAllTasks();
        SweepDeferredFree(1);
        dosktest::Log().clear();
        Said().clear();
        PlacePlayer(0, {0, 0, 0});
        Task* t = Enemy(0x0005, {0, 0, 0}, {0.0f, 0.0f, 0.25f}, 0, c.angZ);  // speed 2.5, lasers 5
        Step(t);  // triggered: one step, no shot in that frame
        ASSERT_EQ(t->objectWork->action, kPathSchemeOnPath);
        // The frames whose distance lies in the window, counted 0, 1, ...:
        // shots at 0, 41, 82, ... (the countdown starts at 0, reloads to 40).
        std::vector<float> expected;
        int inWindow = 0;
        for (float d = 5.0f; d <= 498.0f; d += 2.5f) {
            if (d >= c.from && d <= c.to) {
                if (inWindow % 41 == 0) expected.push_back(d);
                ++inWindow;
            }
        }
        std::vector<float> shots;
        for (int i = 0; i < 400 && t->objectWork->action == kPathSchemeOnPath; ++i) {
            const size_t before = Calls("laser").size();
            players_[0].pos = {t->objectWork->pos.x + 300.0f, t->objectWork->pos.y + 24.0f, 0.0f};
            Step(t);
            const size_t made = Calls("laser").size() - before;
            if (made == 0) continue;
            ASSERT_EQ(made, 2u) << "a pair";
            shots.push_back(Work(t)->float0);
            EXPECT_EQ(Work(t)->timer, 40);
        }
        ASSERT_GE(expected.size(), 2u);
        ASSERT_EQ(shots.size(), expected.size());
        for (size_t i = 0; i < shots.size(); ++i) EXPECT_NEAR(shots[i], expected[i], 1e-3f) << i;
        EXPECT_EQ(SaidCount("E PATHGLOOM: lasers\n"), int(expected.size()));
        for (const dosktest::Call& l : Calls("laser")) {
            EXPECT_EQ(l.f, 32.0f) << "length 32";
            EXPECT_EQ(l.n, 1) << "this task is the parent";
        }
    }
}

TEST_F(PathGloomTest, TheShotsLeaveTheTwoMuzzlesAimedAtThePlayerAtTheLaserSpeed) {
    PlacePlayer(0, {0, 0, 0});
    Task* t = Enemy(0x0007, {0, 0, 0}, {0.999f, 0.0f, 0.5f}, 0, 0x0007);  // the whole path the window
    // Facing +x, level: the muzzles (4, 24, 1.5) and (4, 24, -1.5) ahead; the
    // player ahead level with them, so the shots fly along +x.
    players_[0].pos = {300.0f, 24.0f, 0.0f};
    Step(t);  // triggered
    EXPECT_TRUE(Calls("laser").empty());
    Step(t);
    const std::vector<dosktest::Call> shots = Calls("laser");
    ASSERT_EQ(shots.size(), 2u);
    const VxVector pos = t->objectWork->pos;
    EXPECT_EQ(t->objectWork->ang.x, 0);
    EXPECT_EQ(t->objectWork->ang.z, 0);
    EXPECT_NEAR(shots[0].a.x, pos.x + 4.0f, 1e-3f);
    EXPECT_NEAR(shots[0].a.y, pos.y + 24.0f, 1e-3f);
    EXPECT_NEAR(shots[0].a.z, pos.z + 1.5f, 1e-3f);
    EXPECT_NEAR(shots[1].a.z, pos.z - 1.5f, 1e-3f);
    for (const dosktest::Call& s : shots) {
        const float speed = std::sqrt(s.b.x * s.b.x + s.b.y * s.b.y + s.b.z * s.b.z);
        EXPECT_NEAR(speed, 7.0f, 1e-3f);
        EXPECT_GT(s.b.x, 6.9f);
    }
}

TEST_F(PathGloomTest, LasersOfSpeedZeroFlyWithAStillVelocityAndAnglesZero) {
    PathGloomCalls.createLaserShot = &CreateEnemyLaserShot;
    PlacePlayer(0, {0, 0, 0});
    Task* t = Enemy(0x0000, {0, 0, 0}, {0.999f, 0.0f, 0.5f}, 0x2000, 0x0007);  // speed 0
    players_[0].pos = {100.0f, 80.0f, 60.0f};
    Steps(t, 2);  // triggered, then the first shots
    int lasers = 0;
    Task* child = t->child;
    ASSERT_NE(child, nullptr);
    do {
        if (child->exec == &EnemyLaserExecutor) {
            ++lasers;
            const ObjectWork* lo = child->objectWork;
            const EnemyWork* le = GetEnemyWork(child);
            ASSERT_NE(le, nullptr);
            EXPECT_EQ(le->velocity.x, 0.0f);
            EXPECT_EQ(le->velocity.y, 0.0f);
            EXPECT_EQ(le->velocity.z, 0.0f);
            EXPECT_EQ(lo->ang.x, 0);
            EXPECT_EQ(lo->ang.y, 0);
            EXPECT_FALSE(std::isnan(lo->pos.x));
        }
        child = child->next;
    } while (child != t->child && child != nullptr);
    EXPECT_EQ(lasers, 2);
}

TEST_F(PathGloomTest, FloatingItFiresEvery41FramesWithoutAWindow) {
    PlacePlayer(0, {0, 0, 0});
    Task* t = Enemy(0x0013, {0, 0, 0}, {0.999f, 0.0f, 0.9f});  // stop at the end, window [0, 0]
    RideWhile(t, kPathSchemeWaiting, 1);
    players_[0].pos = {480.0f, 0.0f, 0.0f};  // keeps it in range at the end
    RideWhile(t, kPathSchemeOnPath, 1000);
    ASSERT_EQ(t->objectWork->action, kPathSchemeFloat);
    EXPECT_TRUE(Calls("laser").empty()) << "no shot on the path outside the window";
    std::vector<int> frames;
    for (int i = 0; i < 130; ++i) {
        const size_t before = Calls("laser").size();
        Step(t);
        if (Calls("laser").size() != before) {
            EXPECT_EQ(Calls("laser").size(), before + 2);
            frames.push_back(i);
        }
    }
    ASSERT_EQ(frames.size(), 4u);
    for (size_t i = 0; i < frames.size(); ++i) EXPECT_EQ(frames[i], frames[0] + 41 * int(i));
    EXPECT_EQ(frames[0], 0) << "the countdown stood at 0";
}

TEST_F(PathGloomTest, WhileTimeStandsStillItNeitherRidesNorFiresNorCounts) {
    PlacePlayer(0, {0, 0, 0});
    Task* t = Enemy(0x0005, {0, 0, 0}, {0.999f, 0.0f, 0.3f}, 0, 0x0007);
    Steps(t, 5);
    const size_t shots = Calls("laser").size();
    ASSERT_GT(shots, 0u);
    const VxVector at = t->objectWork->pos;
    const float ridden = Work(t)->float0;
    const uint16_t word = t->objectWork->spare;
    const int16_t timer = Work(t)->timer;
    TimeStopMask = 2;
    Steps(t, 60);
    EXPECT_EQ(t->objectWork->pos.x, at.x);
    EXPECT_EQ(t->objectWork->pos.y, at.y);
    EXPECT_EQ(Work(t)->float0, ridden);
    EXPECT_EQ(t->objectWork->spare, word);
    EXPECT_EQ(Work(t)->timer, timer);
    EXPECT_EQ(Calls("laser").size(), shots);
    EXPECT_EQ(Work(t)->work5, 4) << "the texture frame counter stands too";
    TimeStopMask = 0;
    Steps(t, 60);
    EXPECT_GT(Work(t)->float0, ridden);
    EXPECT_GT(Calls("laser").size(), shots);
    EXPECT_EQ(Work(t)->work5, 64 % 13) << "the counter runs 0 to 12";
}

// ---- Touch and defeat ----

TEST_F(PathGloomTest, APlayerTouchingTheBodyIsKnockedBackAwayFromIt) {
    struct Case {
        int32_t touch;
        VxVector player;  // relative to the enemy
        bool knocked;
    };
    const Case cases[] = {
        {0, {-20.0f, 0.0f, 0.0f}, true},  {1, {0.0f, 0.0f, 25.0f}, true},
        {0, {14.0f, 0.0f, -14.0f}, true}, {-1, {-20.0f, 0.0f, 0.0f}, false},  // nobody
        {2, {-20.0f, 0.0f, 0.0f}, false},                                     // not player 0 or 1
        {5, {-20.0f, 0.0f, 0.0f}, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.touch * 100 + int(c.player.z));
        FreeAllTasks();
        SweepDeferredFree(1);
        dosktest::Log().clear();
        PlacePlayer(0, {0, 0, 0});
        PlacePlayer(1, {0, 0, 0});
        Task* t = Enemy(0x0000, {0, 0, 0}, {0.999f, 0.0f, 0.5f});
        Steps(t, 3);
        const VxVector at = t->objectWork->pos;
        const int p = c.touch == 1 ? 1 : 0;
        players_[p].pos = {at.x + c.player.x, at.y, at.z + c.player.z};
        PathGloomTouch() = c.touch;
        Step(t);
        PathGloomTouch() = -1;
        // Where the player stands from the enemy after its step.
        const VxVector rel = {players_[p].pos.x - t->objectWork->pos.x, 0.0f, players_[p].pos.z - t->objectWork->pos.z};
        const std::vector<dosktest::Call> knocks = Calls("knock");
        if (!c.knocked) {
            EXPECT_TRUE(knocks.empty());
            continue;
        }
        ASSERT_EQ(knocks.size(), 1u);
        EXPECT_EQ(knocks[0].n, c.touch);
        EXPECT_EQ(knocks[0].a.x, -2.5f);
        EXPECT_EQ(knocks[0].a.y, 1.0f);
        EXPECT_EQ(knocks[0].a.z, 0.0f);
        EXPECT_EQ(knocks[0].f, 0.0f) << "no loss of control";
        // The push as the player's code applies it (the Y angle becomes
        // 0x4000 - heading, the speed turned into the world) points away
        // from the enemy.
        ObjectWork turned{};
        turned.ang.y = int32_t((0x4000u - uint32_t(int32_t(knocks[0].b.y))) & 0xFFFF);
        VxVector push = knocks[0].a;
        VectorToObjectWorld(&push, &turned);
        const float away = push.x * rel.x + push.z * rel.z;
        const float across = push.x * rel.z - push.z * rel.x;
        const float len = std::sqrt(rel.x * rel.x + rel.z * rel.z);
        EXPECT_NEAR(away / len, 2.5f, 0.01f);
        EXPECT_NEAR(across / len, 0.0f, 0.01f);
    }
    // A touching player without records is not knocked.
    FreeAllTasks();
    SweepDeferredFree(1);
    dosktest::Log().clear();
    PlacePlayer(0, {0, 0, 0});
    Task* t = Enemy(0x0000, {0, 0, 0}, {0.999f, 0.0f, 0.5f});
    Steps(t, 2);
    PlayerObjectWorks[1] = nullptr;
    PathGloomTouch() = 1;
    Step(t);
    EXPECT_TRUE(Calls("knock").empty());
}

TEST_F(PathGloomTest, ADefeatScoresTwoHundredOrFourHundredBySpinAttackThrowsDebrisAndFreesIt) {
    struct Case {
        int32_t spin;
        bool caught;
        uint8_t catcher;
        int points;
        int balls;
    };
    const Case cases[] = {
        {0, false, 0xFF, 200, 0},
        {1, false, 0xFF, 400, 0},
        {0, true, 1, 200, 1},
        {1, true, 3, 400, 0},  // a catcher that is no player makes no ball
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.spin * 10 + c.catcher);
        FreeAllTasks();
        SweepDeferredFree(1);
        dosktest::Log().clear();
        Said().clear();
        PlacePlayer(0, {0, 0, 0});
        PlacePlayer(1, {0, 0, 900});
        Task* t = Enemy(0x0000, {0, 0, 0}, {0.999f, 0.0f, 0.5f});
        SetObjectSlot* slot = t->setEntry;
        Steps(t, 4);
        dosktest::SpinAnswer() = c.spin;
        EnemyWork* e = Work(t);
        if (c.caught) {
            e->flags |= kEnemyCaught;
            e->catcherPlayer = c.catcher;
        }
        t->objectWork->flags |= 0x4;  // the hit flag
        Step(t);
        const std::vector<dosktest::Call> scores = Calls("score");
        ASSERT_EQ(scores.size(), 1u);
        EXPECT_EQ(scores[0].n, c.points);
        ASSERT_EQ(Calls("debris").size(), 1u);
        EXPECT_GE(Calls("debris")[0].n, 1);
        const std::vector<dosktest::Call> balls = Calls("ball");
        ASSERT_EQ(int(balls.size()), c.balls);
        if (c.balls == 1) {
            EXPECT_EQ(balls[0].n, 1);
            EXPECT_EQ(balls[0].a.x, 0.09f);
            EXPECT_EQ(balls[0].a.z, 0.09f);
            EXPECT_EQ(balls[0].b.y, -18.0f);
            EXPECT_EQ(balls[0].f, 1.0f) << "its own body";
        }
        EXPECT_EQ(t->objectWork->action, kPathSchemeHit);
        EXPECT_EQ(t->objectWork->spare, 0);
        EXPECT_EQ(e->home.x, t->objectWork->pos.x);
        EXPECT_NE(t->objectWork->collision->shapes[0].flags & kShapeDisabled, 0u);
        EXPECT_EQ(SaidCount("E PATHGLOOM: destroyed\n"), 1);
        Step(t);
        EXPECT_EQ(t->objectWork->action, kPathSchemeGone);
        Step(t);
        EXPECT_EQ(t->exec, &FreeTask);
        EXPECT_EQ(slot->flags & 0x8001, 0);
        EXPECT_TRUE(Calls("laser").empty()) << "window [0, 0]";
    }
}

// ---- Drawing ----

class PathGloomDrawTest : public modeltest::ModelScene {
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
        PathGloomCalls.debugLine = [](const char*) {};
        PathGloomCalls.createLaserShot = [](Task*, const VxVector*, float, const VxVector*) -> Task* {
            return nullptr;
        };
        for (int p = 0; p < kPlayerSlotCount; ++p) PlayerObjectWorks[p] = nullptr;
        PathGloomMakePath(&g_pathGloomLine, {0, 100, 200, 300, 400, 450, 498, 500});
        PathSchemeOverrides[kPathSetGloom][0] = &g_pathGloomLine.record;
        saved_ = StageLights[9];
        StageLights[9] = StageLight{{0.0f, -1.0f, 0.0f}, 0.0f, 1.0f, {1.0f, 1.0f, 1.0f}};
        StageLightOverrides[9].flags = 0;
    }
    void TearDown() override {
        StageLights[9] = saved_;
        for (auto& set : PathSchemeOverrides)
            for (auto& p : set) p = nullptr;
        FreeAllTasks();
        SweepDeferredFree(1);
        for (int p = 0; p < kPlayerSlotCount; ++p) PlayerObjectWorks[p] = nullptr;
        ResetPathGloomCalls();
        ResetEnemyCalls();
        ModelScene::TearDown();
    }
    StageLight saved_{};
};

TEST_F(PathGloomDrawTest, ItIsDrawnInItsColourWhereItsPathHasTakenItAndNotWhileWaiting) {
    ObjectWork player{};
    player.pos = {0.0f, 0.0f, 1000.0f};  // far from any trigger point
    PlayerObjectWorks[0] = &player;
    // The body's middle lies 13 above and 5 behind its origin; the placement
    // puts its origin 13 below the view's centre, 40 in front of the eye.
    const float y0 = -13.0f;
    // A waiting one in the middle of the view is not drawn.
    Task* waiting = CreateTaskWithWorks(kTaskWorkObject, 2, &EnemyPathGloomExec, "placed");
    ASSERT_NE(waiting, nullptr);
    waiting->objectWork->pos = {0.0f, y0, -35.0f};
    waiting->exec(waiting);
    ASSERT_EQ(waiting->objectWork->action, kPathSchemeWaiting);
    ClearFrame();
    DisplayEnemyPathGloom(waiting);
    EXPECT_TRUE(modeltest::Near(Pixel(Frame(), 320, 240) & 0x00FFFFFFu, 0u, 8)) << "unseen while waiting";
    FreeTask(waiting);
    // The riding one: home 60 to the left; triggered, then 11 more steps of
    // 5 along +x take it to the centre (the bob keeps it within 3 of y0).
    Task* t = CreateTaskWithWorks(kTaskWorkObject, 2, &EnemyPathGloomExec, "placed");
    ASSERT_NE(t, nullptr);
    t->objectWork->pos = {-60.0f, y0, -35.0f};
    t->objectWork->scale = {0.999f, 0.0f, 0.5f};
    t->exec(t);
    player.pos = t->objectWork->pos;
    t->exec(t);
    ASSERT_EQ(t->objectWork->action, kPathSchemeOnPath);
    player.pos = {0.0f, 0.0f, 1000.0f};  // behind the eye: it turns to the camera
    for (int i = 0; i < 11; ++i) t->exec(t);
    EXPECT_NEAR(t->objectWork->pos.x, 0.0f, 1e-3f);
    ClearFrame();
    DisplayEnemyPathGloom(t);
    // The texture frame counter ran 11 frames on the path: id 11 / 2 + 4.
    EXPECT_EQ(GloomTextureWord() & 0x3FFF, 9);
    const std::vector<uint8_t> frame = Frame();
    const uint8_t* want = PathGloomBodyColour();
    const uint32_t centre = Pixel(frame, 320, 240);
    const int r = int((centre >> 16) & 0xFF), g = int((centre >> 8) & 0xFF), b = int(centre & 0xFF);
    EXPECT_GT(r + g + b, 60) << std::hex << centre;
    // Its hue: the strongest channel of the body's colour is the strongest drawn.
    const int strongest = want[0] >= want[1] && want[0] >= want[2] ? 0 : (want[1] >= want[2] ? 1 : 2);
    const int drawn[3] = {r, g, b};
    for (int i = 0; i < 3; ++i)
        if (i != strongest) EXPECT_GT(drawn[strongest], drawn[i]) << std::hex << centre;
    // Where its path began, nothing.
    int px = 0, py = 0;
    Project(-20.0f * 5.0f / 40.0f, 0.0f, &px, &py);
    EXPECT_TRUE(modeltest::Near(Pixel(frame, px, py) & 0x00FFFFFFu, 0u, 8)) << px;
}

}  // namespace
