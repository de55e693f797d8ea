// E BEETON, the beetle gunship, and E BATABATA, the swooper: the placements'
// values, the beetle's flight in, its bursts and exhaust, its way out; the
// swoop along its parabola, the waits between swoops, the level pass of a
// zero width; hidden creatures neither hit nor drawn, the range test, the
// defeats' scores; and both on the screen in their colours.
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "port/vx_angle.h"
#include "port/vx_object.h"
#include "port/vx_texlist.h"
#include "src/enemy/e_batabata.h"
#include "src/enemy/e_beeton.h"
#include "src/enemy/enemy.h"
#include "src/enemy/enemy_light.h"
#include "src/kernel/main_gc.h"
#include "src/kernel/memory.h"
#include "src/kernel/task.h"
#include "src/kernel/world_freeze.h"
#include "src/land/c_colli.h"
#include "src/object/set.h"
#include "src/object/stage_lights.h"
#include "src/player/player.h"
#include "platform/win_debug.h"
#include "tests/support/debug_lines.h"
#include "tests/support/dosk_scene.h"
#include "tests/support/gunner_scene.h"
#include "tests/support/screen_scene.h"

namespace {

using dosktest::Call;
using dosktest::Note;

void GunnersInstallFlyerRecorders() {
    BeetonCalls.countDestructed = [](int32_t points) { Note("score", {}, {}, 0, points); };
    BeetonCalls.fireBullet = [](Task*, const VxVector* v, uint8_t landCheck, const VxVector* p) {
        Note("bullet", *p, *v, 0, landCheck);
    };
    BeetonCalls.spawnDebris = [](const ObjectWork* o, VxChunkModel* const*, VxTexlist*) { Note("debris", o->pos); };
    BeetonCalls.createBall = [](int32_t player, VxObject*, VxTexlist*, const VxVector* scale,
                                const VxVector*) -> Task* {
        Note("ball", *scale, {}, 0, player);
        return nullptr;
    };
    BeetonCalls.createJet = [](Task* parent, const VxVector* p, int32_t type, const VxVector* v) -> Task* {
        Note("jet", *p, *v, parent != nullptr ? 1.0f : 0.0f, type);
        return nullptr;
    };
    BeetonCalls.spinAttack = [](Task*) -> int32_t { return dosktest::SpinAnswer(); };
    BatabataCalls.countDestructed = [](int32_t points) { Note("score", {}, {}, 0, points); };
    BatabataCalls.spawnDebris = [](const ObjectWork* o, VxChunkModel* const*, VxTexlist*) { Note("debris", o->pos); };
    BatabataCalls.createBall = [](int32_t player, VxObject*, VxTexlist*, const VxVector* scale,
                                  const VxVector*) -> Task* {
        Note("ball", *scale, {}, 0, player);
        return nullptr;
    };
    BatabataCalls.spinAttack = [](Task*) -> int32_t { return dosktest::SpinAnswer(); };
}

class GunnersFlyerTest : public dosktest::GunnerScene {
protected:
    void SetUp() override {
        GunnerScene::SetUp();
        GunnersInstallFlyerRecorders();
    }
    void TearDown() override {
        GunnerScene::TearDown();
        ResetBeetonCalls();
        ResetBatabataCalls();
    }
    void Frames(Task* t, int n) {
        for (int i = 0; i < n && t->exec != &FreeTask; ++i) Frame(t);
    }
    Task* Beetle(VxVector at, int32_t angX, int32_t angY, int32_t angZ, VxVector scale) {
        Task* t = Place(&EnemyBeetonExec, {angX, angY, angZ}, at, scale);
        EXPECT_NE(t, nullptr);
        if (t != nullptr) Frame(t);
        return t;
    }
    Task* Swooper(VxVector at, int32_t angY, int32_t angZ, VxVector scale) {
        Task* t = Place(&EnemyBatabataExec, {0x1234, angY, angZ}, at, scale);
        EXPECT_NE(t, nullptr);
        if (t != nullptr) Frame(t);
        return t;
    }
    // Frames until the state is reached (at most n); the frames run.
    int Until(Task* t, uint8_t state, int n) {
        for (int i = 0; i < n; ++i) {
            if (t->objectWork->action == state) return i;
            Frame(t);
        }
        return t->objectWork->action == state ? n : -1;
    }
    static EnemyWork* Enemy(Task* t) { return GetEnemyWork(t); }
};

// ---- E BEETON ----

TEST_F(GunnersFlyerTest, TheBeetleReadsItsPlacementAndWaitsHidden) {
    PlacePlayer(0, {300, 0, 0});
    struct Case {
        int32_t angZ;
        int16_t timer;
    };
    const Case cases[] = {{30, 60}, {0, 60}, {59, 60}, {60, 60}, {90, 90}, {0x12345, 0x2345}, {0xFFFF, 0x7FFF}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.angZ);
        Task* t = Beetle({0, 40, 0}, 0x0703, 0x4012, c.angZ, {30.0f, 8.0f, 20.25f});
        ASSERT_NE(t, nullptr);
        const EnemyWork* e = Enemy(t);
        ASSERT_NE(e, nullptr);
        EXPECT_EQ(t->objectWork->action, kBeetonHidden);
        EXPECT_EQ(e->subKind, 3);
        EXPECT_EQ(e->timer, c.timer);
        EXPECT_EQ(e->work1, 0x4000);
        EXPECT_EQ(e->groupId, 0x12);
        EXPECT_EQ(e->float0, 5.0f) << "bullet speed";
        EXPECT_EQ(e->float1, 8.0f);
        EXPECT_EQ(t->objectWork->scale.y, 1.0f);
        EXPECT_EQ(t->objectWork->scale.z, 20.0f);
        EXPECT_EQ(e->nearRange2, 80.0f * 80.0f);
        // The area 250 ahead along the heading 0x4000 (-z).
        EXPECT_NEAR(e->homeOffset.x, 0.0f, 1e-3f);
        EXPECT_NEAR(e->homeOffset.z, -250.0f, 1e-2f);
        EXPECT_EQ(t->objectWork->ang.x, 0);
        EXPECT_EQ(t->objectWork->ang.z, 0);
        EXPECT_EQ(t->destructor, &EnemyTaskSoundDestructor);
        EXPECT_NE(GetBeetonExhaust(t), nullptr);
        FreeTask(t);
    }
}

TEST_F(GunnersFlyerTest, AHiddenBeetleIsNeitherHitNorOutAndFliesInWhenAPlayerEntersItsArea) {
    PlacePlayer(0, {200, 40, 0});
    // Heading 0 (+x), 50 behind home, 2 shots, 60 between bursts, watched range 60.
    Task* t = Beetle({0, 40, 0}, 0x0002, 0x0000, 60, {50.0f, 30.0f, 0.0f});
    ASSERT_NE(t, nullptr);
    EnemyWork* e = Enemy(t);
    t->objectWork->flags |= 0x4;  // a hit while hidden counts for nothing
    Frames(t, 20);
    EXPECT_EQ(t->objectWork->action, kBeetonHidden);
    EXPECT_TRUE(Calls("score").empty());
    EXPECT_TRUE(Calls("jet").empty()) << "no exhaust while hidden";
    t->objectWork->flags = 0;
    // The player enters: it starts 50 behind home and flies in along +x.
    players_[0].pos = {30, 40, 0};
    Frame(t);
    ASSERT_EQ(t->objectWork->action, kBeetonFlyingIn);
    EXPECT_NEAR(t->objectWork->pos.x, -50.0f, 1e-4f);
    EXPECT_NEAR(t->objectWork->pos.z, 0.0f, 1e-4f);
    EXPECT_EQ(e->nearRange2, 90.0f * 90.0f) << "widened by the extra range";
    // The speed grows by 0.1 a frame, at most 2.0; x follows it.
    float expected = -50.0f, speed = 0.0f;
    int arrive = 0;
    for (int i = 1; i <= 60 && t->objectWork->action == kBeetonFlyingIn; ++i) {
        Frame(t);
        speed = std::min(speed + 0.1f, 2.0f);
        expected += speed;
        if (t->objectWork->action == kBeetonFlyingIn) {
            EXPECT_NEAR(t->objectWork->pos.x, expected, 1e-3f) << i;
        } else {
            arrive = i;
        }
    }
    ASSERT_EQ(t->objectWork->action, kBeetonAttacking);
    // It arrives on the first frame its distance to home is below its speed.
    EXPECT_LT(std::fabs(expected), speed + 1e-3f);
    EXPECT_GT(arrive, 0);
    EXPECT_EQ(t->objectWork->pos.x, 0.0f);
    EXPECT_EQ(t->objectWork->spare, uint16_t(e->timer - 60));
    EXPECT_EQ(e->motion.requested, 1);
    // While it is out, two type-2 jets a frame, children of the beetle.
    const std::vector<Call> jets = Calls("jet");
    ASSERT_GE(jets.size(), 2u);
    EXPECT_EQ(jets.size() % 2, 0u);
    for (const Call& j : jets) {
        EXPECT_EQ(j.n, 2);
        EXPECT_EQ(j.f, 1.0f);
    }
}

TEST_F(GunnersFlyerTest, TheBeetlesBurstsComeAfterTheTimerWithShots42FramesApart) {
    PlacePlayer(0, {30, 0, 0});
    // 3 shots, angle z 30 (raised to 60), starting 10 behind home.
    Task* t = Beetle({0, 40, 0}, 0x0003, 0x0000, 30, {10.0f, 30.0f, 0.0f});
    ASSERT_NE(t, nullptr);
    ASSERT_EQ(Enemy(t)->timer, 60);
    ASSERT_GE(Until(t, kBeetonAttacking, 60), 0);
    const int home = dosktest::Frame() - 1;  // the frame it reached home
    Frames(t, 400);
    const std::vector<Call> shots = Calls("bullet");
    ASSERT_GE(shots.size(), 6u);
    // The counter starts at the timer - 60, passes the timer 61 frames on;
    // the countdown (from 0) then goes below 0 and the shot comes a frame after.
    EXPECT_GE(shots[0].frame - home, 60);
    EXPECT_EQ(shots[0].frame, home + 61 + 1);
    EXPECT_EQ(shots[1].frame - shots[0].frame, 42);
    EXPECT_EQ(shots[2].frame - shots[1].frame, 42);
    // After the burst the counter starts again and passes the timer on its
    // 61st frame, where the countdown (from 40) takes its first of 41 steps
    // below 0; the shot comes a frame later.
    EXPECT_EQ(shots[3].frame - shots[2].frame, 60 + 41 + 1);
    EXPECT_EQ(shots[4].frame - shots[3].frame, 42);
    // "burst" once per burst begun: shots 0, 3, 6, ... open one.
    EXPECT_EQ(stagetest::Said("E BEETON: burst\n"), int((shots.size() + 2) / 3));
    // The muzzle 4 ahead and 13.4 below (the body bobs within 2 of its
    // home); straight at the player's centre (below the muzzle: the downward
    // pitch is kept).
    const Call& s = shots[0];
    EXPECT_NEAR(s.a.x, 4.0f, 1e-3f);
    EXPECT_NEAR(s.a.y, 40.0f - 13.4f, 2.0f + 1e-3f);
    EXPECT_NEAR(s.a.z, 0.0f, 1e-3f);
    const double dx = 30.0 - 4.0, dy = 0.0 - s.a.y;
    const double d = std::sqrt(dx * dx + dy * dy);
    EXPECT_NEAR(s.b.x, 5.0 * dx / d, 1e-2);
    EXPECT_NEAR(s.b.y, 5.0 * dy / d, 1e-2);
    EXPECT_NEAR(s.b.z, 0.0, 1e-2);
    EXPECT_EQ(s.n, 1);
}

TEST_F(GunnersFlyerTest, ABeetleAimsOnlyDownwardAndWithNoShotsNeverFiresButStillTurns) {
    // A player above the muzzle: the upward pitch becomes level.
    PlacePlayer(0, {40, 80, 0});
    Task* t = Beetle({0, 40, 0}, 0x0001, 0x0000, 60, {10.0f, 30.0f, 0.0f});
    ASSERT_NE(t, nullptr);
    Frames(t, 150);
    std::vector<Call> shots = Calls("bullet");
    ASSERT_FALSE(shots.empty());
    EXPECT_NEAR(shots[0].b.x, 5.0f, 2e-3f);
    EXPECT_NEAR(shots[0].b.y, 0.0f, 2e-3f);
    FreeTask(t);
    // No shots: it turns toward the player (0x800 a frame) but never fires.
    dosktest::Log().clear();
    PlacePlayer(0, {0, 40, 40});  // +z: yaw 0xC000
    t = Beetle({0, 40, 0}, 0x0000, 0x0000, 60, {10.0f, 30.0f, 0.0f});
    ASSERT_NE(t, nullptr);
    Frames(t, 300);
    EXPECT_EQ(t->objectWork->action, kBeetonAttacking);
    EXPECT_EQ(t->objectWork->ang.y, 0xC000);
    EXPECT_TRUE(Calls("bullet").empty());
}

TEST_F(GunnersFlyerTest, TheExhaustLeavesFromThePointsTheDrawFoundAndTheHookGoesWithTheDraw) {
    PlacePlayer(0, {30, 40, 0});
    Task* t = Beetle({0, 40, 0}, 0x0000, 0x0000, 60, {10.0f, 30.0f, 0.0f});
    ASSERT_NE(t, nullptr);
    ASSERT_GE(Until(t, kBeetonAttacking, 60), 0);
    vxSetMotionNodeHook(nullptr);
    Frame(t);  // drawn at home, heading 0 (the player straight ahead)
    EXPECT_EQ(vxMotionNodeHook, nullptr) << "the hook is removed after the draw";
    const VxVector at = t->objectWork->pos;
    dosktest::Log().clear();
    Frame(t);
    const std::vector<Call> jets = Calls("jet");
    ASSERT_EQ(jets.size(), 2u);
    // The engines at (+-4.9, -3.3, -3.9) in the model, whose front (+z) is the
    // heading (+x) and whose +x the world's -z; the exhaust (0, 0, 0.5 x speed
    // - 0.4) backward, speed 0 while it hovers.
    EXPECT_NEAR(jets[0].a.x, at.x - 3.9f, 1e-3f);
    EXPECT_NEAR(jets[0].a.y, at.y - 3.3f, 1e-3f);
    EXPECT_NEAR(jets[0].a.z, at.z - 4.9f, 1e-3f);
    EXPECT_NEAR(jets[1].a.z, at.z + 4.9f, 1e-3f);
    for (const Call& j : jets) {
        EXPECT_NEAR(j.b.x, -0.4f, 1e-4f);
        EXPECT_NEAR(j.b.y, 0.0f, 1e-4f);
        EXPECT_NEAR(j.b.z, 0.0f, 1e-4f);
    }
}

TEST_F(GunnersFlyerTest, ABeetleWhosePlayersLeaveTurnsBackToItsHeadingAndFliesAway) {
    PlacePlayer(0, {0, 40, 30});  // +z: it turns to 0xC000 while attacking
    Task* t = Beetle({0, 40, 0}, 0x0000, 0x4000, 60, {10.0f, 0.0f, 0.0f});
    ASSERT_NE(t, nullptr);
    ASSERT_GE(Until(t, kBeetonAttacking, 60), 0);
    Frames(t, 20);
    ASSERT_EQ(t->objectWork->ang.y, 0xC000);
    players_[0].pos = {0, 40, 200};
    Frame(t);
    ASSERT_EQ(t->objectWork->action, kBeetonLeaving);
    EXPECT_EQ(Enemy(t)->motion.requested, 3);
    // 0xC000 back to 0x4000: 0x8000 at 2048 a frame; no move while turning.
    const VxVector at = t->objectWork->pos;
    for (int i = 1; i <= 15; ++i) {
        Frame(t);
        EXPECT_EQ(t->objectWork->pos.z, at.z) << i;
    }
    Frames(t, 2);
    EXPECT_EQ(t->objectWork->ang.y, 0x4000);
    EXPECT_LT(t->objectWork->pos.z, at.z) << "away along -z";
}

TEST_F(GunnersFlyerTest, ABeetleScores100Or200AfterASpinAttack) {
    for (int32_t spin : {0, 1}) {
        SCOPED_TRACE(spin);
        dosktest::Log().clear();
        dosktest::SpinAnswer() = spin;
        PlacePlayer(0, {30, 40, 0});
        Task* t = Beetle({0, 40, 0}, 0x0001, 0x0000, 60, {10.0f, 0.0f, 0.0f});
        ASSERT_GE(Until(t, kBeetonAttacking, 60), 0);
        SetObjectSlot* slot = t->setEntry;
        t->objectWork->flags |= 0x4;
        Frame(t);
        EXPECT_EQ(t->objectWork->action, kBeetonDestroyed);
        const std::vector<Call> score = Calls("score");
        ASSERT_EQ(score.size(), 1u);
        EXPECT_EQ(score[0].n, spin != 0 ? 200 : 100);
        EXPECT_EQ(Calls("debris").size(), 1u);
        EXPECT_EQ(stagetest::Said("E BEETON: destroyed\n"), 1);
        stagetest::DebugLines.clear();
        Frames(t, 2);
        EXPECT_EQ(t->exec, &FreeTask);
        EXPECT_EQ(slot->flags & 0x8001, 0);
        Frame(t);
    }
}

// ---- E BATABATA ----

TEST_F(GunnersFlyerTest, TheSwooperReadsItsPlacement) {
    PlacePlayer(0, {300, 0, 0});
    Task* t = Swooper({0, 20, 0}, 0x2345, 0x0100, {100.0f, 50.0f, 10.5f});
    ASSERT_NE(t, nullptr);
    const EnemyWork* e = Enemy(t);
    EXPECT_EQ(t->objectWork->action, kBatabataHidden);
    EXPECT_EQ(e->groupId, 0x45);
    EXPECT_EQ(e->work1, 0x2300 + 0x0100);
    EXPECT_EQ(e->timer, 0);
    EXPECT_EQ(e->nearRange2, 70.0f * 70.0f);
    EXPECT_EQ(t->objectWork->scale.z, 10.0f);
    EXPECT_EQ(t->objectWork->ang.x, 0);
    EXPECT_EQ(t->destructor, &EnemyDestructor);
}

TEST_F(GunnersFlyerTest, WithR100TheSwoopLasts100FramesAlongItsParabolaThroughHome) {
    PlacePlayer(0, {200, 20, 0});
    // Heading 0x2000 (y angle 0x2000 + z angle 0), R 100, H 50, area at home.
    const VxVector home = {10, 20, 30};
    Task* t = Swooper(home, 0x2000, 0, {100.0f, 50.0f, 0.0f});
    ASSERT_NE(t, nullptr);
    EnemyWork* e = Enemy(t);
    Frames(t, 5);
    EXPECT_EQ(t->objectWork->action, kBatabataHidden) << "no player in the area";
    players_[0].pos = {20, 20, 30};
    Frame(t);
    ASSERT_EQ(t->objectWork->action, kBatabataDiving) << "the first swoop at once";
    const double w = 0x2000 * kAngleToRadians, c = std::cos(w), s = std::sin(w);
    EXPECT_NEAR(t->objectWork->pos.x, home.x - 100.0 * c, 1e-3);
    EXPECT_NEAR(t->objectWork->pos.y, home.y + 50.0, 1e-3);
    EXPECT_NEAR(t->objectWork->pos.z, home.z + 100.0 * s, 1e-3);
    bool climbing = false;
    int steps = 0;
    for (double tt = -98.0; tt <= 100.0; tt += 2.0) {
        Frame(t);
        ++steps;
        SCOPED_TRACE(tt);
        const double u = tt / 100.0;
        ASSERT_NE(t->objectWork->action, kBatabataHidden);
        EXPECT_NEAR(e->float0, tt, 1e-4);
        EXPECT_NEAR(t->objectWork->pos.x, home.x + tt * c, 1e-3);
        EXPECT_NEAR(t->objectWork->pos.z, home.z - tt * s, 1e-3);
        EXPECT_NEAR(t->objectWork->pos.y, home.y + 50.0 * u * u, 1e-3);
        EXPECT_NEAR(double(int32_t(e->work2)), std::fabs(u) * u * 16384.0, 1.0);
        // It turns to climbing once within 30 of home.
        const double d = std::sqrt(tt * tt + (50.0 * u * u) * (50.0 * u * u));
        if (d < 30.0) climbing = true;
        EXPECT_EQ(t->objectWork->action, climbing ? kBatabataClimbing : kBatabataDiving);
    }
    EXPECT_EQ(steps, 100);
    Frame(t);  // t = 102 is beyond R
    EXPECT_EQ(t->objectWork->action, kBatabataHidden);
    EXPECT_EQ(e->timer, 180);
    EXPECT_EQ(e->motion.requested, 0);
}

TEST_F(GunnersFlyerTest, LaterSwoopsWait180FramesAndAHiddenSwooperIsNotHit) {
    PlacePlayer(0, {0, 20, 0});
    Task* t = Swooper({0, 20, 0}, 0, 0, {40.0f, 30.0f, 0.0f});
    ASSERT_NE(t, nullptr);
    Frame(t);
    ASSERT_EQ(t->objectWork->action, kBatabataDiving);
    ASSERT_GE(Until(t, kBatabataHidden, 100), 0);
    const int hidden = dosktest::Frame() - 1;
    t->objectWork->flags |= 0x4;  // a hit while hidden counts for nothing
    int again = -1;
    for (int i = 0; i < 300 && again < 0; ++i) {
        Frame(t);
        if (t->objectWork->action == kBatabataDiving) again = dosktest::Frame() - 1;
    }
    EXPECT_TRUE(Calls("score").empty());
    EXPECT_EQ(again, hidden + 180);
    EXPECT_EQ(stagetest::Said("E BATABATA: swoop\n"), 2);
}

TEST_F(GunnersFlyerTest, ADivingSwooperIsNeverFreedByRangeButAClimbingOrHiddenOneIs) {
    struct Case {
        uint8_t state;
        bool freed;
    };
    const Case cases[] = {{kBatabataDiving, false}, {kBatabataClimbing, true}, {kBatabataHidden, true}};
    for (const Case& c : cases) {
        SCOPED_TRACE(int(c.state));
        PlacePlayer(0, {0, 20, 0});
        Task* t = Swooper({0, 20, 0}, 0, 0, {200.0f, 30.0f, 0.0f});
        ASSERT_NE(t, nullptr);
        if (c.state == kBatabataHidden) {
            players_[0].pos = {150, 20, 0};  // outside the area, inside the range
            Frames(t, 3);
        } else {
            ASSERT_GE(Until(t, c.state, 200), 0);
        }
        ASSERT_EQ(t->objectWork->action, c.state);
        players_[0].pos = {5000, 20, 0};
        Frame(t);
        EXPECT_EQ(t->exec == &FreeTask, c.freed);
        if (t->exec == &FreeTask) Frame(t);
        else FreeTask(t);
    }
}

TEST_F(GunnersFlyerTest, AZeroWidthMakesALevelPassThatClimbsAwayAtOnce) {
    for (float r : {0.0f, std::nanf("")}) {
        SCOPED_TRACE(r);
        PlacePlayer(0, {0, 20, 0});
        Task* t = Swooper({0, 20, 0}, 0, 0, {r, 40.0f, 0.0f});
        ASSERT_NE(t, nullptr);
        EnemyWork* e = Enemy(t);
        Frame(t);
        ASSERT_EQ(t->objectWork->action, kBatabataDiving);
        EXPECT_EQ(t->objectWork->pos.x, 0.0f);
        Frame(t);  // t = 2: within 30 of home, level
        EXPECT_EQ(t->objectWork->action, kBatabataClimbing);
        EXPECT_EQ(t->objectWork->pos.y, 20.0f);
        EXPECT_EQ(t->objectWork->pos.x, 2.0f);
        EXPECT_EQ(e->work2, 0u);
        Frame(t);  // t = 4 is beyond R = 0
        EXPECT_EQ(t->objectWork->action, kBatabataHidden);
        EXPECT_TRUE(std::isfinite(t->objectWork->pos.y));
        FreeTask(t);
    }
}

TEST_F(GunnersFlyerTest, ASwooperScores100Or200AfterASpinAttackAndACaughtOneBecomesABall) {
    struct Case {
        int32_t spin;
        bool caught;
        int points;
    };
    const Case cases[] = {{0, false, 100}, {1, false, 200}, {0, true, 100}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.points);
        dosktest::Log().clear();
        dosktest::SpinAnswer() = c.spin;
        PlacePlayer(0, {0, 20, 0});
        Task* t = Swooper({0, 20, 0}, 0, 0, {100.0f, 40.0f, 0.0f});
        Frames(t, 3);
        ASSERT_EQ(t->objectWork->action, kBatabataDiving);
        EnemyWork* e = Enemy(t);
        if (c.caught) {
            e->flags |= kEnemyCaught;
            e->catcherPlayer = 0;
        }
        t->objectWork->flags |= 0x4;
        Frame(t);
        EXPECT_EQ(t->objectWork->action, kBatabataDestroyed);
        const std::vector<Call> score = Calls("score");
        ASSERT_EQ(score.size(), 1u);
        EXPECT_EQ(score[0].n, c.points);
        EXPECT_EQ(Calls("ball").size(), c.caught ? 1u : 0u);
        EXPECT_EQ(stagetest::Said("E BATABATA: destroyed\n"), 1);
        stagetest::DebugLines.clear();
        Frames(t, 2);
        EXPECT_EQ(t->exec, &FreeTask);
        Frame(t);
    }
}

// ---- On the screen ----

class GunnersFlyerDrawTest : public screentest::ScreenScene {
protected:
    void SetUp() override {
        ScreenScene::SetUp();
        InstallAllocatorTable();
        FreeAllTasks();
        CollisionResetAll();
        ClearEnemyGroupCounts();
        for (int p = 0; p < kPlayerSlotCount; ++p) PlayerObjectWorks[p] = nullptr;
        GunnersInstallFlyerRecorders();
        EnemyCalls.loadTexlist = [](const char*, VxTexlist*) -> int32_t { return 1; };
        EnemyCalls.releaseTexlist = [](VxTexlist*) -> int32_t { return 0; };
        EnemyCalls.stopOwnerSounds = [](uint32_t) {};
        EnemyLightLoadTexlist = [](VxTexlist*) -> int32_t { return 1; };
        savedLight_ = StageLights[8];
        StageLights[8] = kNeutralStageLight;
        player_ = ObjectWork{};
        player_.pos = {0.0f, 0.0f, 0.0f};
        PlayerObjectWorks[0] = &player_;
    }
    void TearDown() override {
        FreeAllTasks();
        SweepDeferredFree(1);
        StageLights[8] = savedLight_;
        ResetBeetonCalls();
        ResetBatabataCalls();
        ResetEnemyCalls();
        EnemyLightLoadTexlist = &vxLoadTexlist;
        PlayerObjectWorks[0] = nullptr;
        ScreenScene::TearDown();
    }
    std::vector<uint8_t> Draw(Task* t) {
        ClearFrame();
        t->display(t);
        return Frame();
    }
    bool Dark(const std::vector<uint8_t>& f, int x, int y) const {
        return screentest::NearColor(Pixel(f, x, y), 0xFF000000u, 8);
    }
    ObjectWork player_{};
    StageLight savedLight_{};
};

TEST_F(GunnersFlyerDrawTest, TheSwooperDrawsInItsColourOnlyWhileItSwoops) {
    // Home 60 ahead of the camera; the swoop along x (heading 0) through home.
    Task* t = CreateTaskWithWorks(kTaskWorkObject, 2, &EnemyBatabataExec, "E BATABATA");
    ASSERT_NE(t, nullptr);
    t->objectWork->pos = {0.0f, 0.0f, -60.0f};
    t->objectWork->scale = {100.0f, 40.0f, 100.0f};  // the player at the camera is 60 from home
    player_.pos = {200.0f, 0.0f, 0.0f};              // outside the area
    t->exec(t);
    t->exec(t);
    ASSERT_EQ(t->objectWork->action, kBatabataHidden);
    std::vector<uint8_t> f = Draw(t);
    EXPECT_TRUE(Dark(f, 320, 240)) << "hidden: nothing drawn";
    player_.pos = {0.0f, 0.0f, 0.0f};
    t->exec(t);
    ASSERT_EQ(t->objectWork->action, kBatabataDiving);
    for (int i = 0; i < 50; ++i) t->exec(t);  // t = 0: at home
    ASSERT_NEAR(t->objectWork->pos.x, 0.0f, 1e-3f);
    f = Draw(t);
    const uint32_t c = Pixel(f, 320, 240);
    const int r = int((c >> 16) & 0xFF), g = int((c >> 8) & 0xFF), b = int(c & 0xFF);
    EXPECT_GT(r, g + 80) << std::hex << c;
    EXPECT_GT(b, g + 80) << std::hex << c;
    EXPECT_TRUE(Dark(f, 320, 60)) << "nothing far above it";
}

TEST_F(GunnersFlyerDrawTest, TheBeetleShowsOnceItHasFlownIn) {
    Task* t = CreateTaskWithWorks(kTaskWorkObject, 2, &EnemyBeetonExec, "E BEETON");
    ASSERT_NE(t, nullptr);
    t->objectWork->pos = {0.0f, 0.0f, -60.0f};
    t->objectWork->ang = {0x0000, 0xC000, 60};  // facing the camera (+z)
    t->objectWork->scale = {30.0f, 0.0f, 100.0f};
    player_.pos = {200.0f, 0.0f, 0.0f};
    t->exec(t);
    t->exec(t);
    ASSERT_EQ(t->objectWork->action, kBeetonHidden);
    EXPECT_TRUE(Dark(Draw(t), 320, 240)) << "hidden: nothing drawn";
    player_.pos = {0.0f, 0.0f, 0.0f};
    for (int i = 0; i < 60 && t->objectWork->action != kBeetonAttacking; ++i) t->exec(t);
    ASSERT_EQ(t->objectWork->action, kBeetonAttacking);
    // The shell's front beside the dark head: 4.5 to the side at depth 53.
    const std::vector<uint8_t> f = Draw(t);
    const uint32_t c = Pixel(f, 367, 240);
    const int r = int((c >> 16) & 0xFF), g = int((c >> 8) & 0xFF), b = int(c & 0xFF);
    EXPECT_GT(g, r + 60) << std::hex << c;
    EXPECT_GT(b, r + 60) << std::hex << c;
}

}  // namespace
