// The second final boss's attacks headless, a plain task standing in for the
// boss: the bomb sphere layouts of 9, 40 and 80 bombs; the fifth of nine at
// (0, 0, +-250) by the active player; one or two bombs launched every 30
// frames; a volley shot down reaches state 4, a repeating one reloads 120
// frames after its last bomb; BombExplode lowers the count only before the
// launch; the launch search with every bomb in flight launches nothing and
// ends; the beam's aim length and its clamps; a beam grows 30 a frame to
// 1,570 in 20 segments; a stop while waiting is reported at once, one while
// extending after the retraction; a player within 12 of a beam is pushed at
// 10 and hurt, dashing or not; the bomb's smoke streak lives 12 frames.
#include <gtest/gtest.h>

#include <cmath>
#include <map>
#include <vector>

#include "src/boss/last2/last2_attack.h"
#include "tests/program/boss/last2/last2_body_scene.h"

namespace last2_attack_test {

using last2_body_scene::Last2BodyScene;

constexpr double kPi = 3.14159265358979323846;

double Rad(int32_t a) { return double(a) * 2.0 * kPi / 65536.0; }

class Last2AttackTest : public Last2BodyScene {
protected:
    void SetUp() override {
        Last2BodyScene::SetUp();
        boss_ = CreateTaskWithWorks(kTaskWorkObject, 2, EmptyFunction, "boss stand-in");
        ASSERT_NE(boss_, nullptr);
        // The players far from the bombs' courses.
        Player(0)->pos = {0.0f, 1500.0f, 1500.0f};
        Player(1)->pos = {0.0f, 1500.0f, -1500.0f};
    }
    std::vector<Task*> Children(Task* t) {
        std::vector<Task*> out;
        if (t == nullptr || t->child == nullptr) return out;
        Task* c = t->child;
        do {
            if (c->exec != &FreeTask) out.push_back(c);
            c = c->next;
        } while (c != nullptr && c != t->child);
        return out;
    }
    // A spawned volley of `kind` (its first exec made the bombs).
    Task* Volley(int32_t kind) {
        Task* v = CreateBombVolley(boss_, kind);
        EXPECT_NE(v, nullptr);
        Step();
        EXPECT_EQ(v->objectWork->action, kBL2VolleyWait);
        return v;
    }
    Task* boss_ = nullptr;
};

TEST_F(Last2AttackTest, TheSphereLayoutsOfNineFortyAndEightyBombs) {
    struct Case {
        int32_t kind, rings, perRing;
        std::vector<int> lastRing;  // bombs in each ring
    };
    const Case cases[] = {
        {0, 3, 3, {3, 3, 3}}, {1, 6, 7, {7, 7, 7, 7, 7, 5}}, {2, 8, 10, {10, 10, 10, 10, 10, 10, 10, 10}}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.kind);
        const int32_t n = kBL2BombCounts[c.kind];
        const BL2BombLayout l = BL2BombLayoutOf(n);
        EXPECT_EQ(l.rings, c.rings);
        EXPECT_EQ(l.perRing, c.perRing);
        Task* v = Volley(c.kind);
        const std::vector<Task*> bombs = Children(v);
        ASSERT_EQ(int(bombs.size()), n);
        EXPECT_EQ(BL2VolleyOf(v)->total, n);
        EXPECT_EQ(BL2VolleyOf(v)->remaining, n);
        // Each bomb's home on the sphere of 250 at its ring's latitude.
        std::map<int, int> perRing;
        for (Task* b : bombs) {
            const BL2Bomb* w = BL2BombOf(b);
            ASSERT_NE(w, nullptr);
            const int ring = w->index / c.perRing, place = w->index % c.perRing;
            const int32_t theta = -0x3000 + (ring + 1) * (0x6000 / (c.rings + 1));
            const int32_t phi = -0x7000 + (place + 1) * (0x6000 / (c.perRing + 1));
            EXPECT_NEAR(w->home.x, std::cos(Rad(phi)) * std::cos(Rad(theta)) * 250.0, 0.05);
            EXPECT_NEAR(w->home.y, -std::sin(Rad(theta)) * 250.0, 0.05);
            EXPECT_NEAR(w->home.z, -std::sin(Rad(phi)) * std::cos(Rad(theta)) * 250.0, 0.05);
            ++perRing[ring];
        }
        ASSERT_EQ(int(perRing.size()), c.rings);
        for (int r = 0; r < c.rings; ++r) EXPECT_EQ(perRing[r], c.lastRing[r]) << r;
        FreeTask(v);
    }
}

TEST_F(Last2AttackTest, TheFifthOfNineSitsInFrontOfTheActivePlayer) {
    for (int active : {0, 1}) {
        SCOPED_TRACE(active);
        manager_.active = int8_t(active);
        Task* v = Volley(0);
        const BL2Bomb* fifth = nullptr;
        for (Task* b : Children(v))
            if (BL2BombOf(b)->index == 4) fifth = BL2BombOf(b);
        ASSERT_NE(fifth, nullptr);
        EXPECT_NEAR(fifth->home.x, 0.0f, 1e-3f);
        EXPECT_NEAR(fifth->home.y, 0.0f, 1e-3f);
        EXPECT_NEAR(fifth->home.z, active == 0 ? 250.0f : -250.0f, 1e-3f);
        FreeTask(v);
    }
}

TEST_F(Last2AttackTest, OneOrTwoBombsLaunchEveryThirtyFrames) {
    struct Case {
        int32_t kind, each;
    };
    for (const Case c : {Case{0, 1}, Case{1, 2}, Case{2, 2}}) {
        SCOPED_TRACE(c.kind);
        Task* v = Volley(c.kind);
        FireBombVolley(v, false);
        std::vector<int> launchFrames;
        int16_t launched = 0;
        for (int f = 1; f <= 95; ++f) {
            Step();
            if (BL2VolleyOf(v)->launched != launched) {
                EXPECT_EQ(BL2VolleyOf(v)->launched - launched, c.each) << f;
                launched = BL2VolleyOf(v)->launched;
                launchFrames.push_back(f);
            }
        }
        EXPECT_EQ(launchFrames, (std::vector<int>{30, 60, 90}));
        EXPECT_EQ(BL2VolleyOf(v)->remaining, kBL2BombCounts[c.kind] - 3 * c.each);
        // The launched bombs left the table and fly.
        int flying = 0;
        for (Task* b : Children(v)) {
            const uint8_t s = b->objectWork->action;
            if (s == kBL2BombLaunched || s == kBL2BombFlying) ++flying;
        }
        EXPECT_EQ(flying, 3 * c.each);
        FreeTask(v);
    }
}

TEST_F(Last2AttackTest, AVolleyShotDownIsSpentAndARepeatingOneReloadsAfter120Frames) {
    for (bool repeat : {false, true}) {
        SCOPED_TRACE(repeat);
        Task* v = Volley(0);
        FireBombVolley(v, repeat);
        Step();
        for (Task* b : Children(v)) BombExplode(b);
        EXPECT_EQ(BL2VolleyOf(v)->remaining, 0);
        Step();  // the bombs go
        Step();  // no children: spent, or the reload
        if (!repeat) {
            EXPECT_EQ(v->objectWork->action, kBL2VolleySpent);
            EXPECT_EQ(BombVolleyDone(v), 1);
            EXPECT_EQ(v->exec, &FreeTask);
            continue;
        }
        EXPECT_EQ(v->objectWork->action, kBL2VolleyReload);
        EXPECT_EQ(BombVolleyDone(v), 0);
        int frames = 0;
        while (v->objectWork->action == kBL2VolleyReload && frames < 200) {
            Step();
            ++frames;
        }
        EXPECT_EQ(frames, 120);
        Step();  // the new set
        EXPECT_EQ(int(Children(v).size()), 9);
        EXPECT_EQ(v->objectWork->action, kBL2VolleyWait);
        FreeTask(v);
    }
    EXPECT_EQ(BombVolleyDone(nullptr), 1);
}

TEST_F(Last2AttackTest, BombExplodeLowersTheCountOnlyBeforeTheLaunch) {
    struct Case {
        uint8_t state;
        int16_t before, after;
    };
    const Case cases[] = {{kBL2BombGathering, 9, 8},
                          {kBL2BombFloating, 9, 8},
                          {kBL2BombLaunched, 9, 9},
                          {kBL2BombFlying, 9, 9},
                          {kBL2BombFloating, 0, 0}};
    for (const Case& c : cases) {
        SCOPED_TRACE(int(c.state));
        Task* v = Volley(0);
        BL2VolleyOf(v)->remaining = c.before;
        Task* b = Children(v).front();
        b->objectWork->action = c.state;
        BombExplode(b);
        EXPECT_EQ(BL2VolleyOf(v)->remaining, c.after);
        EXPECT_EQ(b->exec, &FreeTask);
        FreeTask(v);
    }
}

TEST_F(Last2AttackTest, AVolleyFiredBeforeItsFirstFrameMakesItsBombsFirst) {
    Task* v = CreateBombVolley(boss_, 1);
    ASSERT_NE(v, nullptr);
    FireBombVolley(v, false);
    EXPECT_EQ(int(Children(v).size()), 40);
    EXPECT_EQ(v->objectWork->action, kBL2VolleyFire);
    EXPECT_EQ(v->objectWork->spare, 30);
}

TEST_F(Last2AttackTest, ABombBeatsADashingGuardButNotAnInvincibleOne) {
    struct Case {
        int defence;
        bool pushed;
    };
    for (const Case c : {Case{0, true}, Case{1, true}, Case{3, false}}) {
        SCOPED_TRACE(c.defence);
        Task* v = Volley(0);
        Task* b = Children(v).front();
        b->objectWork->action = kBL2BombFlying;
        BL2BombOf(b)->target = {0.0f, 0.0f, 1900.0f};
        Player(0)->pos = {0.0f, 0.0f, 0.0f};
        b->objectWork->pos = {5.0f, 0.0f, 0.0f};
        Strength(0, 0, c.defence);
        Velocity(0) = {0.0f, 0.0f, 0.0f};
        Touch(b, 0, 0);
        BombExec(b);
        EXPECT_EQ(b->exec, &FreeTask);
        if (c.pushed) {
            EXPECT_FLOAT_EQ(Velocity(0).y, 1.0f);
            EXPECT_FLOAT_EQ(Velocity(0).z, 5.0f);
        } else {
            EXPECT_FLOAT_EQ(Velocity(0).z, 0.0f);
        }
        FreeTask(v);
    }
}

TEST_F(Last2AttackTest, AHandOverFreesTheVolley) {
    Task* v = Volley(0);
    FireBombVolley(v, false);
    manager_.state = kPlayersManagerHandOut;
    Step();
    EXPECT_EQ(v->exec, &FreeTask);
}

TEST_F(Last2AttackTest, WithEveryBombInFlightTheLaunchFindsNoneAndGoesOn) {
    Task* v = Volley(0);
    FireBombVolley(v, false);
    for (Task* b : Children(v)) {
        b->objectWork->action = kBL2BombFlying;
        BL2BombOf(b)->target = {0.0f, 0.0f, 1900.0f};
    }
    for (Task*& slot : BL2BombSlots) slot = nullptr;
    const int16_t launched = BL2VolleyOf(v)->launched;
    v->objectWork->spare = 1;
    Step();
    EXPECT_EQ(v->objectWork->action, kBL2VolleyFire);
    EXPECT_EQ(BL2VolleyOf(v)->launched, launched);
    EXPECT_EQ(v->objectWork->spare, 30);
}

TEST_F(Last2AttackTest, TheAimLengthAndTheAimsClamps) {
    struct Case {
        float d, length;
    };
    for (const Case c : {Case{1000.0f, 600.0f}, Case{601.0f, 201.0f}, Case{600.0f, 200.0f}, Case{500.0f, 200.0f},
                         Case{400.0f, 200.0f}, Case{399.0f, 199.5f}, Case{100.0f, 50.0f}})
        EXPECT_FLOAT_EQ(BL2BeamAimLength(c.d), c.length) << c.d;
    const VxVector weak = {0.0f, 0.0f, 0.0f};
    const VxVector high = {0.0f, 100.0f, 0.0f};
    struct AimCase {
        VxVector player;
        int32_t active;
        VxVector aim;
    };
    const AimCase aims[] = {
        // 1,000 along z: 400 short of the weak point.
        {{0.0f, 0.0f, 1000.0f}, 0, {0.0f, 0.0f, 400.0f}},
        // The hero's z held at 0 or above: the clamped point is the weak point.
        {{0.0f, 0.0f, -500.0f}, 0, {0.0f, 0.0f, 0.0f}},
        // The rival's z held at 0 or below.
        {{0.0f, 0.0f, -800.0f}, 1, {0.0f, 0.0f, -400.0f}},
        // x held at -300 or above: from (-300, 0, 0) halfway, 150; the slope
        // lifts the aim to -150 x tan 30 degrees... held from below for a
        // mount above 0: max(0, -86.6) = 0.
        {{-700.0f, 0.0f, 0.0f}, 0, {-150.0f, 0.0f, 0.0f}},
        // A player 200 above the weak point: halfway up.
        {{0.0f, 200.0f, 0.0f}, 0, {0.0f, 100.0f, 0.0f}},
    };
    for (const AimCase& c : aims) {
        VxVector aim;
        AimBeam(&c.player, c.active, &weak, &high, &aim);
        EXPECT_NEAR(aim.x, c.aim.x, 1e-3f);
        EXPECT_NEAR(aim.y, c.aim.y, 1e-3f);
        EXPECT_NEAR(aim.z, c.aim.z, 1e-3f);
    }
    // The height band near the middle: from (600, 0, 0), 200 along (400, 0,
    // 0); a high mount's aim is lifted to 400 x tan 30 degrees.
    const VxVector at = {600.0f, 0.0f, 0.0f};
    VxVector aim;
    AimBeam(&at, 0, &weak, &high, &aim);
    EXPECT_NEAR(aim.x, 400.0f, 1e-3f);
    EXPECT_NEAR(aim.y, 400.0 * std::tan(0.5236), 0.01);
    // From (600, 400, 0), d = 721.1: 321.1 along; a low mount's aim is held
    // down to the slope at its x.
    const VxVector low = {0.0f, -100.0f, 0.0f};
    const VxVector above = {600.0f, 400.0f, 0.0f};
    AimBeam(&above, 0, &weak, &low, &aim);
    const double d = std::sqrt(600.0 * 600.0 + 400.0 * 400.0), k = (d - 400.0) / d;
    const double x = 600.0 - 600.0 * k, y = 400.0 - 400.0 * k;
    EXPECT_NEAR(aim.x, x, 0.01);
    EXPECT_NEAR(aim.y, std::min(y, x * std::tan(0.5236)), 0.01);
    // On the weak point itself: no direction, the aim is the player.
    const VxVector on = weak;
    AimBeam(&on, 0, &weak, &high, &aim);
    EXPECT_FALSE(std::isnan(aim.x) || std::isnan(aim.y) || std::isnan(aim.z));
    EXPECT_FLOAT_EQ(aim.z, 0.0f);
}

class Last2BeamTest : public Last2AttackTest {
protected:
    Task* Group(uint8_t mode) {
        const BL2CannonRequest r = {mode, 1, &mount_, nullptr, nullptr};
        Task* g = CreateCannonGroup(boss_, &r);
        EXPECT_NE(g, nullptr);
        return g;
    }
    VxVector mount_ = {0.0f, 100.0f, 0.0f};
};

TEST_F(Last2BeamTest, ABeamGrowsThirtyAFrameTo1570InTwentySegments) {
    Task* g = Group(kBL2BeamFixed);
    Task* beam = CannonGroupBeam(g, 0);
    ASSERT_NE(beam, nullptr);
    EXPECT_EQ(beam->objectWork->action, kBL2BeamWaiting);
    Step();  // the wait's one frame: it fires
    EXPECT_EQ(beam->objectWork->action, kBL2BeamExtending);
    float last = BL2BeamOf(beam)->length;
    EXPECT_FLOAT_EQ(last, 0.0f);
    int frames = 0;
    while (beam->objectWork->action == kBL2BeamExtending && frames < 100) {
        Step();
        ++frames;
        const float now = BL2BeamOf(beam)->length;
        EXPECT_FLOAT_EQ(now, std::min(last + 30.0f, 1570.0f)) << frames;
        last = now;
    }
    EXPECT_EQ(frames, 53);  // 52 x 30 = 1,560, then 1,570
    EXPECT_FLOAT_EQ(BL2BeamOf(beam)->length, 1570.0f);
    EXPECT_EQ(BL2BeamOf(beam)->segments, 20);
    EXPECT_EQ(beam->objectWork->action, kBL2BeamHolding);
    // The head 1,570 out from the mount.
    const VxVector& e = BL2BeamOf(beam)->end;
    EXPECT_NEAR(std::sqrt((e.x - mount_.x) * (e.x - mount_.x) + (e.y - mount_.y) * (e.y - mount_.y) +
                          (e.z - mount_.z) * (e.z - mount_.z)),
                1570.0, 0.5);
}

TEST_F(Last2BeamTest, ASweepSpeedsUpTo2Point8AndItsTurnTo0x140) {
    Task* g = Group(kBL2BeamSweeping);
    Task* beam = CannonGroupBeam(g, 0);
    while (beam->objectWork->action != kBL2BeamSweep) Step();
    const BL2Beam* b = BL2BeamOf(beam);
    for (int f = 1; f <= 30; ++f) {
        Step();
        EXPECT_NEAR(b->sweepSpeed, std::min(0.1f * float(f), 2.8f), 1e-4f) << f;
        EXPECT_EQ(b->sweepRate, std::min(0x20 * f, 0x140)) << f;
    }
    // The aim circles 50 across the sweep aim: never farther than 50 plus a
    // frame's chase from it.
    const VxVector gap = {b->aim.x - b->sweepAim.x, b->aim.y - b->sweepAim.y, b->aim.z - b->sweepAim.z};
    EXPECT_LE(std::sqrt(gap.x * gap.x + gap.y * gap.y + gap.z * gap.z), 50.0f + 50.0f + 2.8f);
    EXPECT_EQ(beam->objectWork->action, kBL2BeamSweep);
}

TEST_F(Last2BeamTest, AStopWhileWaitingIsReportedAtOnceWhileExtendingAfterTheRetraction) {
    Task* g = Group(kBL2BeamFixed);
    EXPECT_EQ(CannonGroupDone(g), 0);
    StopCannonGroup(g);
    Step();
    EXPECT_EQ(CannonGroupDone(g), 1);
    FreeTask(g);

    g = Group(kBL2BeamSweeping);
    for (int i = 0; i < 10; ++i) Step();
    ASSERT_EQ(CannonGroupBeam(g, 0)->objectWork->action, kBL2BeamExtending);
    StopCannonGroup(g);
    Step();
    EXPECT_EQ(CannonGroupDone(g), 0);
    EXPECT_EQ(CannonGroupBeam(g, 0)->objectWork->action, kBL2BeamRetracting);
    int frames = 0;
    while (CannonGroupDone(g) == 0 && frames < 200) {
        Step();
        ++frames;
    }
    EXPECT_EQ(CannonGroupDone(g), 1);
    EXPECT_GT(frames, 0);
    EXPECT_FLOAT_EQ(BL2BeamOf(CannonGroupBeam(g, 0))->length, 0.0f);
    EXPECT_EQ(CannonGroupDone(nullptr), 0xFF);
}

TEST_F(Last2BeamTest, APlayerWithinTwelveIsPushedAtTenAndHurtDashingOrNot) {
    struct Case {
        float off;
        bool dashing, hit;
    };
    for (const Case c : {Case{11.0f, false, true}, Case{11.0f, true, true}, Case{13.0f, false, false}}) {
        SCOPED_TRACE(testing::Message() << c.off << " " << c.dashing);
        Player(0)->pos = {0.0f, 1500.0f, 1500.0f};
        Task* g = Group(kBL2BeamFixed);
        Task* beam = CannonGroupBeam(g, 0);
        while (beam->objectWork->action != kBL2BeamHolding) Step();
        // A point 500 along the beam, moved `off` across it (along x: the
        // beam lies in the y-z plane).
        const BL2Beam* b = BL2BeamOf(beam);
        const VxVector d = {b->end.x - b->start.x, b->end.y - b->start.y, b->end.z - b->start.z};
        const float l = std::sqrt(d.x * d.x + d.y * d.y + d.z * d.z);
        ASSERT_NEAR(d.x, 0.0f, 1e-2f);
        Player(0)->pos = {b->start.x + d.x / l * 500.0f + c.off, b->start.y + d.y / l * 500.0f,
                          b->start.z + d.z / l * 500.0f};
        Player(0)->flags = c.dashing ? 0x400 : 0;
        Velocity(0) = {0.0f, 0.0f, 0.0f};
        Step();
        EXPECT_EQ((Player(0)->flags & 0x4) != 0, c.hit);
        if (c.hit) {
            EXPECT_FLOAT_EQ(Velocity(0).x, 0.0f);
            EXPECT_FLOAT_EQ(Velocity(0).y, 1.0f);
            EXPECT_FLOAT_EQ(Velocity(0).z, 10.0f);
        } else {
            EXPECT_FLOAT_EQ(Velocity(0).z, 0.0f);
        }
        FreeTask(g);
        Player(0)->flags = 0;
    }
}

TEST_F(Last2AttackTest, TheBombSmokeStreakLivesTwelveFramesAlongItsCourse) {
    const VxVector from = {10.0f, 20.0f, 30.0f}, to = {10.0f, 20.0f, 34.0f};
    Task* s = CreateBombSmoke(&from, &to);
    ASSERT_NE(s, nullptr);
    EXPECT_FLOAT_EQ(s->objectWork->scale.z, 4.0f);
    EXPECT_EQ(s->objectWork->ang.y, 0);
    EXPECT_EQ(s->objectWork->ang.x, 0);
    for (int f = 1; f <= 11; ++f) {
        Step();
        EXPECT_EQ(s->exec, &BL2IkuraSmokeExec) << f;
    }
    Step();
    EXPECT_EQ(s->exec, &FreeTask);
    // The colour list: 0xFF, 0xE0, then 0x10 less to 0x10, then none.
    EXPECT_EQ(kBL2SmokeColours[0], 0xFF330011u);
    EXPECT_EQ(kBL2SmokeColours[1], 0xE0330011u);
    for (int i = 2; i <= 14; ++i) EXPECT_EQ(kBL2SmokeColours[i] >> 24, 0xE0u - 0x10u * uint32_t(i - 1)) << i;
    EXPECT_EQ(kBL2SmokeColours[15], 0u);
}

TEST_F(Last2AttackTest, TheVolleysGeneratorTakesTheHighBits) {
    const uint32_t saved = BL2VolleySeed;
    BL2VolleySeed = 0;
    uint32_t seed = 0;
    for (int i = 0; i < 4; ++i) {
        seed = seed * 1103515245u + 12345u;
        EXPECT_EQ(BL2VolleyRand(), int32_t((seed >> 16) & 0x7FFF)) << i;
    }
    BL2VolleySeed = saved;
}

}  // namespace last2_attack_test
