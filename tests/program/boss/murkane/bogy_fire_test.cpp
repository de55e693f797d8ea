// The ghost boss's fire: walls of flame, the fire bowls' aim and bursts, the
// chains of fire columns, the fireball that becomes a wall, the glow pulse,
// the companion's call of the boss, and the flames' pictures (one solid
// colour per flame kind in the sample's "efftex_bossbogy").
#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <cstring>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "port/qtx_datadll.h"
#include "port/vx_motionctl.h"
#include "port/vx_object.h"
#include "port/vx_texlist.h"
#include "src/boss/common/boss_common.h"
#include "src/boss/murkane/bogy.h"
#include "src/boss/murkane/bogy_fire.h"
#include "src/boss/murkane/murkane_data.h"
#include "src/boss/murkane/murkane_sand_timer.h"
#include "src/kernel/memory.h"
#include "src/kernel/task.h"
#include "src/kernel/texture.h"
#include "src/player/player.h"
#include "src/sound/adx.h"
#include "src/sound/sound.h"
#include "tests/support/player_slots.h"
#include "tests/support/sample_scene.h"
#include "tools/fixture/sample_stage63_fire.h"

namespace {

constexpr double kFxTestTurn = 2.0 * 3.14159265358979323846 / 65536.0;

// The tasks of a level ring whose name is `name`.
std::vector<Task*> FxTestTasksNamed(int level, const char* name) {
    std::vector<Task*> out;
    Task* first = TaskLevelHeads[level];
    if (first == nullptr) return out;
    Task* t = first;
    do {
        if (t->name != nullptr && std::strcmp(t->name, name) == 0) out.push_back(t);
        t = t->next;
    } while (t != nullptr && t != first);
    return out;
}

// A wall's segments from the first up (each the first child of the one
// below).
std::vector<Task*> FxTestWallChain(Task* first) {
    std::vector<Task*> out;
    for (Task* t = first; t != nullptr; t = t->child) out.push_back(t);
    return out;
}

class BogyFireTest : public sampletest::SampleTreeScene {
protected:
    void SetUp() override {
        SampleTreeScene::SetUp();
        if (HasFatalFailure()) return;
        slots_.Take(false, false);
        object_ = std::make_unique<ObjectWork>();
        work_ = std::make_unique<PlayerWork>();
        velocity_ = std::make_unique<PlayerVelocityWork>();
        PlayerObjectWorks[0] = object_.get();
        PlayerWorks[0] = work_.get();
        PlayerVelocityWorks[0] = velocity_.get();
        PlacePlayer({1000.0f, 500.0f, 1000.0f});
        ResetSoundCallRecord();
    }
    void TearDown() override {
        FreeAllTasks();
        SweepDeferredFree(1);
        MurkaneDataOverride[int(MurkaneData::BossMotions)] = nullptr;
        MurkaneDataOverride[int(MurkaneData::FireTexlist)] = nullptr;
        slots_.Restore();
        SampleTreeScene::TearDown();
    }
    void PlacePlayer(const VxVector& p) {
        object_->pos = p;
        object_->flags = 0;
    }
    static void Step(int frames = 1) {
        for (int i = 0; i < frames; ++i) {
            ExecAllTaskLevels();
            SweepDeferredFree(0);
        }
    }
    // The ghost boss, held still in `state` (its motions a table of still
    // rows in place of the data's).
    Task* MakeBoss(uint8_t state) {
        motions_.fill(MotionTableEntry{});
        for (MotionTableEntry& e : motions_) e.next = -1;
        MurkaneDataOverride[int(MurkaneData::BossMotions)] = motions_.data();
        Task* boss = CreateBossBogy({0.0f, -40.0f, 0.0f}, 0, {200.0f, -40.0f, 0.0f});
        if (boss == nullptr) return nullptr;
        boss->exec = &EmptyFunction;
        boss->objectWork->action = state;
        return boss;
    }

    sampletest::PlayerSlotsAside slots_;
    std::unique_ptr<ObjectWork> object_;
    std::unique_ptr<PlayerWork> work_;
    std::unique_ptr<PlayerVelocityWork> velocity_;
    std::array<MotionTableEntry, 24> motions_{};
};

// ---- Touches ----

TEST_F(BogyFireTest, AFireTouchKnocksThePlayerAlongTheTrackExceptInTheDefeat) {
    Task* fire = CreateTaskWithWorks(kTaskWorkObject, 3, &EmptyFunction, "a flame");
    ASSERT_NE(fire, nullptr);
    fire->objectWork->pos = {200.0f, 0.0f, 200.0f};  // angle 0 about the centre: the track runs +x
    struct Row {
        const char* name;
        VxVector player;
        bool sphere;    // BogyFireTouch(50)
        bool cylinder;  // BogyFireTouchCylinder(30, 100)
    };
    const Row rows[] = {
        {"inside both", {210.0f, 10.0f, 200.0f}, true, true},
        {"49.9 up: both", {200.0f, 49.9f, 200.0f}, true, true},
        {"50 up: the cylinder only", {200.0f, 50.0f, 200.0f}, false, true},
        {"40 aside: the sphere only", {240.0f, 0.0f, 200.0f}, true, false},
        {"30 aside: not the cylinder", {200.0f, 0.0f, 230.0f}, true, false},
        {"99 up: the cylinder only", {200.0f, 99.0f, 200.0f}, false, true},
        {"100 up: neither", {200.0f, 100.0f, 200.0f}, false, false},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        PlacePlayer(row.player);
        PlayerVelocityOf(velocity_.get())->velocity = {0.0f, 0.0f, 0.0f};
        EXPECT_EQ(BogyFireTouch(fire, 50.0f), row.sphere ? 1 : 0);
        EXPECT_EQ((object_->flags & 0x0004) != 0, row.sphere);
        if (row.sphere) {
            // (5 sin a, 1, 5 cos a) along the track direction 0x4000: +x.
            const VxVector v = PlayerVelocityOf(velocity_.get())->velocity;
            EXPECT_NEAR(v.x, 5.0f, 1e-3);
            EXPECT_FLOAT_EQ(v.y, 1.0f);
            EXPECT_NEAR(v.z, 0.0f, 1e-3);
        }
        PlacePlayer(row.player);
        EXPECT_EQ(BogyFireTouchCylinder(fire, 30.0f, 100.0f), row.cylinder ? 1 : 0);
    }
    // In the boss's defeat no fire touches.
    ASSERT_NE(MakeBoss(kBogyDefeat), nullptr);
    PlacePlayer({200.0f, 0.0f, 200.0f});
    EXPECT_EQ(BogyFireTouch(fire, 50.0f), 0);
    EXPECT_EQ(BogyFireTouchCylinder(fire, 30.0f, 100.0f), 0);
    EXPECT_EQ(object_->flags & 0x0004, 0);
}

// ---- Walls ----

TEST_F(BogyFireTest, AWallOfEightStacksItsShrinkingSegmentsAndEachBurns32Frames) {
    for (const float s : {1.0f, 1.2f, 0.5f}) {
        SCOPED_TRACE(s);
        const VxVector base = {10.0f, 0.0f, 20.0f};
        ASSERT_NE(CreateBogyFireWall(nullptr, &base, 8, s), nullptr);
        std::array<int, 8> drawn{};
        std::array<VxVector, 8> at{};
        std::array<float, 8> scale{};
        // What each frame's display pass sees: the walls after the frame's
        // execs.
        int frames = 0;
        for (; frames < 200; ++frames) {
            Step();
            const std::vector<Task*> walls = FxTestTasksNamed(3, "BogyFireWallExec");
            if (walls.empty()) break;
            ASSERT_EQ(walls.size(), 1u);
            const std::vector<Task*> chain = FxTestWallChain(walls[0]);
            ASSERT_LE(chain.size(), 8u);
            for (size_t k = 0; k < chain.size(); ++k) {
                if (chain[k]->display == nullptr) continue;
                ++drawn[k];
                at[k] = chain[k]->objectWork->pos;
                scale[k] = chain[k]->objectWork->scale.x;
            }
        }
        EXPECT_LT(frames, 200) << "the wall never ended";
        double rise = 0.0, size = s;
        for (int k = 0; k < 8; ++k) {
            SCOPED_TRACE(k);
            EXPECT_EQ(drawn[k], 32);
            EXPECT_NEAR(at[k].y, base.y + rise, 1e-3);
            EXPECT_NEAR(at[k].x, base.x, 1e-4);
            EXPECT_NEAR(scale[k], size, 1e-4);
            rise += 12.0 * size;
            size *= 0.95;
        }
        // The top one 72.4 s above the first, at 0.698 s.
        EXPECT_NEAR(at[7].y - at[0].y, 72.4 * s, 0.05 * s);
        EXPECT_NEAR(scale[7], 0.698 * s, 0.001 * s);
    }
}

TEST_F(BogyFireTest, AWallCountBelowOneMakesNothingAndOneMakesASingleFlame) {
    const VxVector p = {0.0f, 0.0f, 0.0f};
    EXPECT_EQ(CreateBogyFireWall(nullptr, &p, 0, 1.0f), nullptr);
    EXPECT_EQ(CreateBogyFireWall(nullptr, &p, -3, 1.0f), nullptr);
    EXPECT_TRUE(FxTestTasksNamed(3, "BogyFireWallExec").empty());
    Task* one = CreateBogyFireWall(nullptr, &p, 1, 1.0f);
    ASSERT_NE(one, nullptr);
    Step(10);
    EXPECT_EQ(one->child, nullptr);
}

// ---- Bowls ----

// A bowl on the track at angle 0 about the centre, (200, 100, 200): its
// track direction is 0x4000 (+x). The player stands 100 from it at a heading
// whose whole angle units are `heading` (half a unit inside, so the angle the
// bowl reads cuts to it).
struct BowlAimRow {
    const char* name;
    int32_t heading;
    bool atPlayer;
};

TEST_F(BogyFireTest, ABowlThrownAtAPlayerExactly120DegreesOffFliesToTheTrackPoint) {
    const BowlAimRow rows[] = {
        {"exactly 0x5555 off: the track point", 0x4000 - 0x5555, false},
        {"one unit inside: the player", 0x4000 - 0x5554, true},
    };
    const VxVector start = {200.0f, 100.0f, 200.0f};
    // The track point 0x5555 back from the bowl: angle -120 degrees about the
    // centre, radius 200, the bowl's height (held 30 above its node point).
    const double back = -0x5555 * kFxTestTurn;
    const VxVector trackPoint = {float(200.0 + 200.0 * std::sin(back)), 130.0f, float(200.0 * std::cos(back))};
    for (const BowlAimRow& row : rows) {
        SCOPED_TRACE(row.name);
        FreeAllTasks();
        SweepDeferredFree(1);
        const double h = (row.heading - (row.heading < 0 ? 0.5 : -0.5)) * kFxTestTurn;
        const VxVector player = {float(start.x + 100.0 * std::sin(h)), start.y, float(start.z + 100.0 * std::cos(h))};
        PlacePlayer(player);
        Task* bowl = CreateBogyFireBowl(nullptr, &start);
        ASSERT_NE(bowl, nullptr);
        Step(3);
        ThrowBogyFireBowl(bowl);
        VxVector previous = bowl->objectWork->pos, last = previous;
        bool burst = false;
        for (int f = 0; f < 300 && !burst; ++f) {
            previous = bowl->objectWork->pos;
            Step();
            last = bowl->objectWork->pos;
            burst = !FxTestTasksNamed(3, "BogyFireWallExec").empty();
        }
        ASSERT_TRUE(burst);
        EXPECT_EQ((object_->flags & 0x0004) != 0, row.atPlayer);
        if (!row.atPlayer) {
            // It burst turning toward the track point and away from the
            // player (its path to the track point passes the column).
            const VxVector v = VecSub(last, previous);
            auto towards = [&](const VxVector& p) {
                const VxVector to = VecSub(p, previous);
                return VecDot(v, to) / (VecLength(v) * VecLength(to));
            };
            EXPECT_GT(towards(trackPoint), 0.8f);
            EXPECT_LT(towards(player), 0.0f);
        }
    }
}

enum class BurstCause { Floor, Centre, Far, Touch };
struct BowlBurstRow {
    const char* name;
    BurstCause cause;
    VxVector start;
    VxVector player;
    bool rumble;
    bool touched;
};

TEST_F(BogyFireTest, ABowlBurstsBelowTheFloorNearTheCentreOnATouchAndFarOutWithoutARumble) {
    const BowlBurstRow rows[] = {
        // Aimed at a player under the floor: it drops below -40 first.
        {"below -40", BurstCause::Floor, {200.0f, -30.0f, 220.0f}, {260.0f, -90.0f, 220.0f}, true, false},
        // Aimed at the column: within 120 of the centre.
        {"near the centre", BurstCause::Centre, {200.0f, 0.0f, 220.0f}, {200.0f, 0.0f, 60.0f}, true, false},
        // Aimed outward: beyond 400 from the centre.
        {"beyond 400", BurstCause::Far, {200.0f, 0.0f, 390.0f}, {200.0f, 0.0f, 700.0f}, false, false},
        // Aimed at a player on the track ahead.
        {"a touch", BurstCause::Touch, {200.0f, 0.0f, 200.0f}, {250.0f, 0.0f, 195.0f}, true, true},
    };
    for (const BowlBurstRow& row : rows) {
        SCOPED_TRACE(row.name);
        FreeAllTasks();
        SweepDeferredFree(1);
        ResetSoundCallRecord();
        PlacePlayer(row.player);
        Task* bowl = CreateBogyFireBowl(nullptr, &row.start);
        ASSERT_NE(bowl, nullptr);
        Step();
        ThrowBogyFireBowl(bowl);
        std::vector<Task*> walls;
        VxVector burstAt{};
        for (int f = 0; f < 200 && walls.empty(); ++f) {
            Step();
            walls = FxTestTasksNamed(3, "BogyFireWallExec");
            burstAt = bowl->objectWork->pos;
        }
        ASSERT_EQ(walls.size(), 1u);
        EXPECT_FLOAT_EQ(walls[0]->objectWork->pos.x, burstAt.x);
        EXPECT_FLOAT_EQ(walls[0]->objectWork->scale.x, 1.2f);
        EXPECT_EQ(VibrateCallRecord().empty(), !row.rumble);
        if (row.rumble) {
            EXPECT_EQ(VibrateCallRecord()[0].strength, 2);
            EXPECT_EQ(VibrateCallRecord()[0].frames, 1);
        }
        EXPECT_EQ((object_->flags & 0x0004) != 0, row.touched);
        const float fromCentre = std::hypot(burstAt.x - 200.0f, burstAt.z);
        switch (row.cause) {
            case BurstCause::Floor: EXPECT_LT(burstAt.y, -40.0f); break;
            case BurstCause::Centre: EXPECT_LT(fromCentre, 120.0f); break;
            case BurstCause::Far: EXPECT_GT(fromCentre, 400.0f); break;
            case BurstCause::Touch: EXPECT_GT(fromCentre, 120.0f); break;
        }
        // The bowl fades and ends.
        Step(20);
        EXPECT_TRUE(FxTestTasksNamed(3, "BogyFireBowlExec").empty());
    }
}

// ---- Columns ----

TEST_F(BogyFireTest, AColumnChainFromAngleZeroEndsAfterSixteenColumnsWhileTheBossSweeps) {
    ASSERT_NE(MakeBoss(kBogySweep), nullptr);
    PlacePlayer({1000.0f, 500.0f, 1000.0f});
    const VxVector start = {200.0f, -40.0f, 180.0f};  // angle 0 about the centre
    ASSERT_NE(CreateBogyFireColumn(&start, 0), nullptr);
    // Each column by its place round the centre (a new task may take a
    // freed one's block).
    std::vector<double> angles;
    for (int f = 0; f < 2000; ++f) {
        const std::vector<Task*> now = FxTestTasksNamed(3, "BogyFireBreathBExec");
        if (now.empty()) break;
        for (Task* t : now) {
            const VxVector& p = t->objectWork->pos;
            const double a = std::atan2(p.x - 200.0, double(p.z)) / kFxTestTurn;
            bool known = false;
            for (double b : angles) known = known || std::fabs(a - b) < 0x100;
            if (known) continue;
            angles.push_back(a);
            EXPECT_NEAR(std::hypot(p.x - 200.0, double(p.z)), 180.0, 0.05);
        }
        Step();
    }
    EXPECT_TRUE(FxTestTasksNamed(3, "BogyFireBreathBExec").empty());
    ASSERT_EQ(angles.size(), 16u);
    // Each step 0x800 on from the angle the last one read (cut to a whole
    // unit, so up to one unit less a step).
    for (size_t k = 0; k < angles.size(); ++k)
        EXPECT_NEAR(angles[k], double(k) * 0x800 - 0.5 * double(k), 0.5 * double(k) + 1.0) << k;
}

TEST_F(BogyFireTest, AColumnOfHalfATurnIsRefusedAndWithoutTheSweepAColumnStandsAlone) {
    const VxVector p = {200.0f, -40.0f, 180.0f};
    EXPECT_EQ(CreateBogyFireColumn(&p, 0x8000), nullptr);
    EXPECT_EQ(CreateBogyFireColumn(&p, 0x9000), nullptr);
    ASSERT_NE(CreateBogyFireColumn(&p, 0x7800), nullptr);
    ASSERT_NE(CreateBogyFireColumn(&p, 0), nullptr);
    // No boss sweeping: neither spawns another.
    std::set<Task*> seen;
    for (int f = 0; f < 300; ++f) {
        for (Task* t : FxTestTasksNamed(3, "BogyFireBreathBExec")) seen.insert(t);
        Step();
    }
    EXPECT_EQ(seen.size(), 2u);
    EXPECT_TRUE(FxTestTasksNamed(3, "BogyFireBreathBExec").empty());
}

TEST_F(BogyFireTest, TheSweepLightsTwoRowsOfColumnsAndThrowsAFireballEveryTenFramesWhileItSweeps) {
    Task* boss = MakeBoss(kBogySweep);
    ASSERT_NE(boss, nullptr);
    PlacePlayer({1000.0f, 500.0f, 1000.0f});
    // The node at angle -0x4000 about the centre, 40 up (the fireballs fall
    // to -15): its track direction is +z, the sweep 20 along it at (0, 20).
    static const VxVector node = {0.0f, 40.0f, 0.0f};
    Task* sweep = CreateBogyFireSweep(boss, &node);
    ASSERT_NE(sweep, nullptr);
    // The point 80 ahead of the sweep along its own track direction, and the
    // ray from the centre through it.
    const double track = std::atan2(0.0 - 200.0, 20.0) + 3.14159265358979323846 / 2.0;
    const double aheadX = 80.0 * std::sin(track), aheadZ = 20.0 + 80.0 * std::cos(track);
    const double ray = std::atan2(aheadX - 200.0, aheadZ);
    std::vector<int> fireballFrames;
    std::vector<std::pair<int, double>> columns;  // frame, distance from the centre
    size_t known = 0;
    for (int frame = 0; frame < 200; ++frame) {
        Step();
        int fresh = 0;
        for (Task *c = sweep->child, *first = sweep->child; c != nullptr;) {
            if (c->objectWork->action == 0 && c->objectWork->scale.x < 0.3201f) ++fresh;
            c = c->next;
            if (c == first) break;
        }
        if (fresh > 0) fireballFrames.push_back(frame);
        EXPECT_LE(fresh, 1);
        const std::vector<Task*> now = FxTestTasksNamed(3, "BogyFireBreathBExec");
        if (frame <= 86) {
            for (size_t i = known; i < now.size(); ++i) {
                const VxVector& p = now[i]->objectWork->pos;
                columns.push_back({frame, std::hypot(p.x - 200.0, double(p.z))});
                EXPECT_NEAR(std::atan2(p.x - 200.0, double(p.z)), ray, 1e-3);
            }
            known = now.size();
        }
    }
    // A fireball on frames 0, 10, ..., 120: the sweep runs from -0x2000 to
    // 0x2000 and back by 0x100 a frame (128 frames).
    std::vector<int> expected;
    for (int f = 0; f <= 120; f += 10) expected.push_back(f);
    EXPECT_EQ(fireballFrames, expected);
    ASSERT_EQ(columns.size(), 6u);
    const double radii[6] = {130.0, 180.0, 230.0, 155.0, 205.0, 255.0};
    for (int i = 0; i < 6; ++i) {
        EXPECT_EQ(columns[size_t(i)].first, i < 3 ? 84 : 86) << i;
        EXPECT_NEAR(columns[size_t(i)].second, radii[i], 0.01) << i;
    }
    // Out of the sweep state, the sweep ends.
    boss->objectWork->action = kBogyDrift;
    Step(2);
    EXPECT_EQ(boss->child != nullptr && sweep->exec == &BogyFireSweepExec, false);
}

// ---- Fireball ----

TEST_F(BogyFireTest, AFireballTouchingThePlayerBecomesAThreeSegmentWall) {
    Task* parent = CreateTaskWithWorks(kTaskWorkObject, 2, &EmptyFunction, "fireball parent");
    ASSERT_NE(parent, nullptr);
    parent->objectWork->pos = {0.0f, 40.0f, 0.0f};
    const VxVector target = {200.0f, -15.0f, 0.0f};
    // On the path, 5 frames in: (50, 26.25, 0).
    PlacePlayer({50.0f, 26.25f, 0.0f});
    ASSERT_NE(CreateBogyFireball(parent, &target), nullptr);
    // Frame by frame, the fireball's level first; once it has touched, the
    // player is put out of the flames' reach (as the knock sends it) before
    // the wall's level runs.
    std::vector<Task*> walls;
    bool knocked = false;
    for (int f = 0; f < 30 && walls.empty(); ++f) {
        ExecTaskLevel(2);
        walls = FxTestTasksNamed(3, "BogyFireWallExec");
        if (!walls.empty()) {
            knocked = (object_->flags & 0x0004) != 0;
            PlacePlayer({500.0f, 26.25f, 300.0f});
        }
        ExecTaskLevel(3);
        SweepDeferredFree(0);
    }
    ASSERT_EQ(walls.size(), 1u);
    EXPECT_TRUE(knocked);
    EXPECT_NEAR(walls[0]->objectWork->pos.x, 50.0f, 10.0f);
    EXPECT_FLOAT_EQ(walls[0]->objectWork->scale.x, 1.0f);
    size_t most = 0;
    for (int f = 0; f < 60; ++f) {
        const std::vector<Task*> now = FxTestTasksNamed(3, "BogyFireWallExec");
        if (!now.empty()) most = std::max(most, FxTestWallChain(now[0]).size());
        Step();
    }
    EXPECT_EQ(most, 3u);
    EXPECT_EQ(parent->child, nullptr);  // the fireball is gone
}

// ---- Glow ----

TEST_F(BogyFireTest, TheGlowPulses64To100To64Over180FramesAndASecondIsRefused) {
    Task* boss = CreateTaskWithWorks(kTaskWorkObject, 2, &EmptyFunction, "glow owner");
    ASSERT_NE(boss, nullptr);
    uint8_t byte = 0;
    const BogyGlowDescriptor d = {64, 100, 64, 0, 180, &byte};
    Task* glow = CreateBogyGlow(boss, &d);
    ASSERT_NE(glow, nullptr);
    EXPECT_EQ(CreateBogyGlow(boss, &d), nullptr);
    std::vector<int> values;
    values.push_back(byte);
    for (int f = 1; f <= 180; ++f) {
        Step();
        values.push_back(byte);
    }
    // 64 + 18 (1 + sin phase), the phase from -0x4000 by 65536 / 180 a frame.
    for (int f : {0, 45, 90, 135, 180}) {
        const double phase = (-0x4000 + f * (65536 / 180)) * kFxTestTurn;
        EXPECT_EQ(values[size_t(f)], int(std::lround(64.0 + 18.0 * (1.0 + std::sin(phase))))) << f;
    }
    EXPECT_EQ(values[0], 64);
    EXPECT_EQ(values[90], 100);
    EXPECT_EQ(values[180], 64);
    // Freed, it leaves the rest value and makes room for another.
    Step(20);
    FreeTask(glow);
    EXPECT_EQ(byte, 64);
    Task* another = CreateBogyGlow(boss, &d);
    EXPECT_NE(another, nullptr);
    // Freed here: its byte lives on this test's stack.
    if (another != nullptr) FreeTask(another);
}

// The glow's byte in the data module is put back when the glow ends, but
// only while the module still holds it: a stage freed after the module is
// released (the program's shutdown order) must not write into the freed
// image.
TEST_F(BogyFireTest, TheGlowPutsItsModuleByteBackOnlyWhileTheModuleHoldsIt) {
    Task* boss = CreateTaskWithWorks(kTaskWorkObject, 2, &EmptyFunction, "glow owner");
    ASSERT_NE(boss, nullptr);
    auto* byte = static_cast<uint8_t*>(MurkaneFinds().Record(MurkaneData::BossGlowByte, 1));
    ASSERT_NE(byte, nullptr) << "the sample tree exports the boss's glow byte";
    const uint8_t loaded = *byte;
    Task* glow = CreateBogyGlow(boss, nullptr);
    ASSERT_NE(glow, nullptr);
    Step(45);
    EXPECT_NE(*byte, 64) << "the glow pulses the module's byte";
    FreeTask(glow);
    EXPECT_EQ(*byte, 64) << "freed while the module is loaded, the rest value goes back";
    *byte = loaded;

    glow = CreateBogyGlow(boss, nullptr);
    ASSERT_NE(glow, nullptr);
    Step(45);
    ReleaseDataModule();
    FreeTask(glow);  // a write into the released image here would be caught by the sanitizer
    EXPECT_EQ(BogyGlowTask(), nullptr);
    ASSERT_EQ(LoadDataModule(), 1);
}

// ---- Companion ----

TEST_F(BogyFireTest, TheCompanionCallsTheBossWithinItsHealthsAngle) {
    struct Row {
        float health;
        double degrees;
    };
    const Row rows[] = {{4.0f, 71.7}, {3.0f, 86.0}, {2.0f, 113.0}, {1.0f, 143.3}};
    for (const Row& row : rows) {
        SCOPED_TRACE(row.health);
        FreeAllTasks();
        SweepDeferredFree(1);
        // A boss of our own: its records, the companion as its child.
        Task* boss = CreateTaskWithWorks(kTaskWorkObject, 2, &EmptyFunction, "companion owner");
        ASSERT_NE(boss, nullptr);
        BossWork* bw = CreateBossWorkWithMove(boss);
        ASSERT_NE(bw, nullptr);
        bw->health = row.health;
        boss->objectWork->pos = {0.0f, -40.0f, 0.0f};  // angle -0x4000 about the centre
        Task* companion = CreateBogyCompanion(boss);
        ASSERT_NE(companion, nullptr);
        Task* ghost = BogyCompanionGhost(companion);
        ASSERT_NE(ghost, nullptr);
        // The player at angle 0 about the centre; the boss 90 degrees from it,
        // the ghost at the row's angle less or more 0.1 degree.
        PlacePlayer({200.0f, -40.0f, 200.0f});
        for (const double off : {-0.1, 0.1}) {
            const double a = (row.degrees + off) * 3.14159265358979323846 / 180.0;
            ghost->objectWork->pos = {float(200.0 + 200.0 * std::sin(-a)), -40.0f, float(200.0 * std::cos(-a))};
            companion->objectWork->action = kBogyCompanionTrack;
            companion->objectWork->flags = 0;
            const int32_t report = BogyCompanionReport(companion);
            const bool calls = off < 0.0 && row.degrees < 90.0;
            // Beyond 90 degrees the boss is nearer the player than the ghost.
            EXPECT_EQ(report, calls ? 1 : 0) << off;
            EXPECT_EQ(IsBogyCompanionFleeing(companion), calls ? 1 : 0) << off;
        }
        // With the boss farther than the ghost, the wider angles call too.
        boss->objectWork->pos = {200.0f, -40.0f, -200.0f};  // half a turn from the player
        const double a = (row.degrees - 0.1) * 3.14159265358979323846 / 180.0;
        ghost->objectWork->pos = {float(200.0 + 200.0 * std::sin(a)), -40.0f, float(200.0 * std::cos(a))};
        companion->objectWork->action = kBogyCompanionTrack;
        EXPECT_EQ(BogyCompanionReport(companion), 1);
        EXPECT_EQ(companion->objectWork->action, kBogyCompanionFlee);
        // Without its ghost the report is 255.
        ghost->exec = &FreeTask;
        EXPECT_EQ(BogyCompanionReport(companion), 255);
    }
}

TEST_F(BogyFireTest, TheCompanionFleesToTheBossAndBackWithItsTwoCalls) {
    Task* boss = CreateTaskWithWorks(kTaskWorkObject, 2, &EmptyFunction, "companion owner");
    ASSERT_NE(boss, nullptr);
    BossWork* bw = CreateBossWorkWithMove(boss);
    ASSERT_NE(bw, nullptr);
    bw->health = 4.0f;
    boss->objectWork->pos = {0.0f, -40.0f, 0.0f};
    boss->objectWork->action = kBogyDrift;
    Task* companion = CreateBogyCompanion(boss);
    ASSERT_NE(companion, nullptr);
    Task* ghost = BogyCompanionGhost(companion);
    ASSERT_NE(ghost, nullptr);
    companion->objectWork->action = kBogyCompanionTrack;
    Step(2);  // the ghost set up, on the track ahead of the boss
    // The ghost 0x2400 ahead of the boss on the track: angle -0x4000 + 0x2400
    // about the centre.
    const double ahead = (-0x4000 + 0x2400) * kFxTestTurn;
    EXPECT_NEAR(ghost->objectWork->pos.x, 200.0 + 200.0 * std::sin(ahead), 0.5);
    EXPECT_NEAR(ghost->objectWork->pos.z, 200.0 * std::cos(ahead), 0.5);
    // The player between them: the companion calls.
    const double a = -40.0 * 3.14159265358979323846 / 180.0;
    PlacePlayer({float(200.0 + 200.0 * std::sin(a)), -40.0f, float(200.0 * std::cos(a))});
    ASSERT_EQ(BogyCompanionReport(companion), 1);
    Step();
    EXPECT_EQ(LastVoiceRequested(), 2183);
    EXPECT_EQ(IsBogyCompanionReady(companion), 0);
    // It flies to the boss, then back to its place, and says so.
    int frames = 0;
    float nearest = 1.0e9f;
    while (IsBogyCompanionReady(companion) == 0 && frames < 2000) {
        Step();
        ++frames;
        nearest = std::min(nearest, std::hypot(ghost->objectWork->pos.x - 0.0f, ghost->objectWork->pos.z - 0.0f));
    }
    ASSERT_LT(frames, 2000);
    EXPECT_LT(nearest, 50.0f);
    EXPECT_EQ(LastVoiceRequested(), 2184);
    EXPECT_EQ(IsBogyCompanionFleeing(companion), 0);
    EXPECT_NEAR(ghost->objectWork->pos.x, 200.0 + 200.0 * std::sin(ahead), 0.5);
    EXPECT_NEAR(ghost->objectWork->pos.z, 200.0 * std::cos(ahead), 0.5);
}

TEST_F(BogyFireTest, TheCompanionCarriesTheSandTimerAndDropsItWhenItsGhostIsOut) {
    Task* boss = CreateTaskWithWorks(kTaskWorkObject, 2, &EmptyFunction, "companion owner");
    ASSERT_NE(boss, nullptr);
    ASSERT_NE(CreateBossWorkWithMove(boss), nullptr);
    boss->objectWork->pos = {0.0f, -40.0f, 0.0f};
    Task* companion = CreateBogyCompanion(boss);
    ASSERT_NE(companion, nullptr);
    Task* ghost = BogyCompanionGhost(companion);
    ASSERT_NE(ghost, nullptr);
    const VxVector at = {ghost->objectWork->pos.x, ghost->objectWork->pos.y + 10.0f, ghost->objectWork->pos.z};
    Task* sand = CreateBogySandglass(&at, 0, 0, 1380.0f);
    ASSERT_NE(sand, nullptr);
    Step(2);
    ASSERT_EQ(BogyCarrySandTimer(sand, companion), 1);
    EXPECT_FLOAT_EQ(sand->objectWork->pos.x, ghost->objectWork->pos.x);
    EXPECT_FLOAT_EQ(sand->objectWork->pos.y, ghost->objectWork->pos.y + 20.0f);
    // The ghost's body shape disabled: the sand timer goes toward the centre.
    ASSERT_NE(ghost->objectWork->collision, nullptr);
    ghost->objectWork->collision->shapes[0].flags |= 0x10;
    const VxVector before = sand->objectWork->pos;
    EXPECT_EQ(BogyCarrySandTimer(sand, companion), 0);
    Step(3);
    const VxVector after = sand->objectWork->pos;
    const float was = std::hypot(before.x - 200.0f, before.z), is = std::hypot(after.x - 200.0f, after.z);
    EXPECT_LT(is, was);
    EXPECT_GT(after.y, before.y);  // thrown up 1.5
}

TEST_F(BogyFireTest, AnEyeChangesModeThroughItsTurnAndGivesItsNodeBackItsAngles) {
    Task* boss = CreateTaskWithWorks(kTaskWorkObject, 2, &EmptyFunction, "eye owner");
    ASSERT_NE(boss, nullptr);
    boss->objectWork->action = kBogyIntro;
    static VxObject node{};
    node.ang[0] = 11;
    node.ang[1] = 22;
    node.ang[2] = 33;
    static const VxVector point = {0.0f, 30.0f, 0.0f};
    const BogyEyeDescriptor d = {0, &node, &point};
    Task* eye = CreateBogyEye(boss, &d);
    ASSERT_NE(eye, nullptr);
    Step();
    // Idle: the rest direction -0x800 (the idle phase 0), tilt 0x1800.
    const double dir = -0x800 * kFxTestTurn;
    EXPECT_NEAR(node.ang[0], 0x1800 * std::sin(dir), 2.0);
    EXPECT_NEAR(node.ang[2], 0x1800 * std::cos(dir), 2.0);
    // Requests of the current mode or above 3 are ignored.
    SetBogyEyeMode(eye, kBogyEyeIdle);
    SetBogyEyeMode(eye, 4);
    EXPECT_EQ(BogyEyeWorkOf(eye)->mode, kBogyEyeIdle);
    // The sweep state centres it: through mode 5, the tilt falling 0x80 a
    // frame from 0x1800 to 0.
    boss->objectWork->action = kBogySweep;
    Step();
    EXPECT_EQ(BogyEyeWorkOf(eye)->mode, kBogyEyeChanging);
    int frames = 0;
    while (BogyEyeWorkOf(eye)->mode == kBogyEyeChanging && frames < 200) {
        Step();
        ++frames;
    }
    EXPECT_EQ(frames, 0x1800 / 0x80);
    EXPECT_EQ(BogyEyeWorkOf(eye)->mode, kBogyEyeCentred);
    Step();
    EXPECT_EQ(node.ang[0], 0);
    EXPECT_EQ(node.ang[2], 0);
    // The warp rolls it: tilt 0x1000, the direction turning -0x400 a frame
    // for eye 0.
    boss->objectWork->action = kBogyWarp;
    for (frames = 0; BogyEyeWorkOf(eye)->mode != kBogyEyeRoll && frames < 200; ++frames) Step();
    EXPECT_EQ(BogyEyeWorkOf(eye)->tilt, 0x1000);
    const int32_t d0 = BogyEyeWorkOf(eye)->direction;
    Step();
    Step();
    EXPECT_EQ(int16_t(BogyEyeWorkOf(eye)->direction - d0), -0x400);
    FreeTask(eye);
    EXPECT_EQ(node.ang[0], 11);
    EXPECT_EQ(node.ang[1], 22);
    EXPECT_EQ(node.ang[2], 33);
}

// ---- Pictures ----

// The list's entries lie in static storage: a list's records are 32-bit
// references.
VxTexName gFxTestFlameNames[fixture::kStage63FireTextures] = {};
VxTexlist gFxTestFlameList{};

class BogyFlamePictureTest : public BogyFireTest {
protected:
    void SetUp() override {
        BogyFireTest::SetUp();
        if (HasFatalFailure()) return;
        tree_->WriteData("prs/efftex_bossbogy.pak", fixture::Stage63FirePack());
        for (VxTexName& n : gFxTestFlameNames) n = VxTexName{};
        gFxTestFlameList = VxTexlist{gFxTestFlameNames, fixture::kStage63FireTextures};
        ASSERT_EQ(LoadTexlistFile("efftex_bossbogy", &gFxTestFlameList), 1);
        MurkaneDataOverride[int(MurkaneData::FireTexlist)] = &gFxTestFlameList;
    }
    void TearDown() override {
        vxReleaseTexlist(&gFxTestFlameList);
        BogyFireTest::TearDown();
    }
};

uint32_t FxTestRgb(uint32_t argb) { return argb & 0xFFFFFFu; }

bool FxTestNear(uint32_t pixel, uint32_t expected, int tolerance) {
    for (int shift : {0, 8, 16}) {
        const int a = int((pixel >> shift) & 0xFF), b = int((expected >> shift) & 0xFF);
        if (std::abs(a - b) > tolerance) return false;
    }
    return true;
}

TEST_F(BogyFlamePictureTest, EachFlameKindDrawsItsOwnColourAndAWallSegmentDims) {
    const VxVector eye = {0.0f, 0.0f, 200.0f}, look = {0.0f, 0.0f, -1.0f};
    const VxVector p = {0.0f, 0.0f, 0.0f};
    // A held bowl: sprite 0-9.
    Task* bowl = CreateBogyFireBowl(nullptr, &p);
    ASSERT_NE(bowl, nullptr);
    Step(30);  // grown to 0.5
    const VxVector held = bowl->objectWork->pos;
    std::vector<uint8_t> frame = ShootFromTestCamera(eye, look);
    EXPECT_TRUE(FxTestNear(PixelOfWorldPoint(frame, eye, look, held), FxTestRgb(fixture::kStage63BowlColour), 8));
    FreeAllTasks();
    SweepDeferredFree(1);
    // A column: sprite 26-40.
    Task* column = CreateBogyFireColumn(&p, 0);
    ASSERT_NE(column, nullptr);
    Step(3);
    frame = ShootFromTestCamera(eye, look);
    EXPECT_TRUE(FxTestNear(PixelOfWorldPoint(frame, eye, look, column->objectWork->pos),
                           FxTestRgb(fixture::kStage63ColumnColour), 8));
    FreeAllTasks();
    SweepDeferredFree(1);
    // A single wall segment: sprite 10-25, bright at first, then dimmer.
    Task* wall = CreateBogyFireWall(nullptr, &p, 1, 1.0f);
    ASSERT_NE(wall, nullptr);
    Step(1);
    frame = ShootFromTestCamera(eye, look);
    const uint32_t bright = PixelOfWorldPoint(frame, eye, look, p);
    EXPECT_TRUE(FxTestNear(bright, FxTestRgb(fixture::kStage63WallColour), 12));
    Step(15);
    frame = ShootFromTestCamera(eye, look);
    const uint32_t dim = PixelOfWorldPoint(frame, eye, look, p);
    EXPECT_LT((dim >> 16) & 0xFF, ((bright >> 16) & 0xFF) - 40);
    EXPECT_NE(FxTestRgb(dim), 0u);
    // Outside the sprite (64 x 64 at scale 1 about its centre) nothing shows.
    EXPECT_EQ(FxTestRgb(PixelOfWorldPoint(frame, eye, look, {60.0f, 0.0f, 0.0f})), 0u);
}

}  // namespace
