// The first final boss's roe rain headless, a plain task standing in for the
// boss (head angle 0): the all-around scatter places 54 of 55 eggs (11, 19,
// 19, 5 by band), the normal one 80 (16, 28, 28, 8), each within its band's
// radii and none inside a launch sphere; the radii follow the roe's own
// generator from its seed, equal on two runs from the same seed; turns come
// every 61 frames, in the normal mode only from the player's sector or its
// neighbours; the end pops two eggs a frame, then reports finished; a guarded
// strike bounces the player up at 3.5 without the rebuff flag, an unguarded
// touch sets it; BombExplode lowers the eggs left only before the throw; the
// smoke streak lives 20 frames; a zero direction leaves the angles as they
// are.
#include <gtest/gtest.h>

#include <cmath>
#include <iterator>
#include <map>
#include <string>
#include <vector>

#include "platform/crt.h"
#include "port/vx_angle.h"
#include "src/boss/last1/last1_roe.h"
#include "tests/program/boss/last1/last1_body_scene.h"

namespace last1_roe_test {

using last1_body_scene::Last1BodyScene;

constexpr double kPi = 3.14159265358979323846;

class Last1RoeTest : public Last1BodyScene {
protected:
    void SetUp() override {
        Last1BodyScene::SetUp();
        boss_ = CreateTaskWithWorks(kTaskWorkObject, 2, EmptyFunction, "boss stand-in");
        ASSERT_NE(boss_, nullptr);
        savedSeed_ = BL1RoeSeed;
        // Player 0 high above the arena: thrown eggs leave it past 500.
        Player()->pos = {0.0f, 600.0f, 0.0f};
    }
    void TearDown() override {
        BL1RoeSeed = savedSeed_;
        Last1BodyScene::TearDown();
    }
    Task* Manager(bool allAround, int32_t rows = 0, const BL1SphereRow* table = nullptr) {
        Task* m = CreateBL1RoeManager(boss_, rows, allAround ? 1 : 0, table);
        EXPECT_NE(m, nullptr);
        Step();  // the scatter
        EXPECT_EQ(m->objectWork->action, kBL1RoeWaiting);
        return m;
    }
    std::vector<Task*> Eggs() {
        std::vector<Task*> out;
        for (Task* t : BL1RoeSlots)
            if (t != nullptr && t->exec == &BL1RoeEggExec) out.push_back(t);
        return out;
    }
    // The placement angle a of an egg at (r cos a, h, -r sin a).
    static int32_t PlacementAngle(const VxVector& p) {
        double a = std::atan2(-double(p.z), double(p.x)) * 32768.0 / kPi;
        if (a < 0.0) a += 65536.0;
        return int32_t(a) & 0xFFFF;
    }
    static int32_t SectorOf(int32_t a) {
        const int32_t bounds[8] = {11264, 16384, 21504, 32767, 44032, 49152, 54272, 65535};
        for (int i = 0; i < 8; ++i)
            if (bounds[i] > a) return i;
        return 7;
    }
    Task* boss_ = nullptr;
    uint32_t savedSeed_ = 0;
};

TEST_F(Last1RoeTest, TheScatterSplitsTheEggsOverTheFourBands) {
    struct Case {
        bool allAround;
        int total;
        std::map<int, int> byHeight;
        float inner[4], outer[4];
    };
    const Case cases[] = {
        {true, 54, {{30, 11}, {80, 19}, {130, 19}, {170, 5}}, {215, 165, 115, 85}, {220, 200, 150, 100}},
        {false, 80, {{30, 16}, {80, 28}, {130, 28}, {175, 8}}, {150, 150, 95, 45}, {220, 220, 180, 130}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.allAround);
        Task* m = Manager(c.allAround);
        const std::vector<Task*> eggs = Eggs();
        EXPECT_EQ(int(eggs.size()), c.total);
        std::map<int, int> byHeight;
        for (Task* t : eggs) {
            const BL1RoeEgg* e = BL1RoeEggOf(t);
            const int h = int(std::lround(e->target.y));
            ++byHeight[h];
            int band = 0;
            for (const auto& [height, count] : c.byHeight) {
                if (height == h) break;
                ++band;
            }
            ASSERT_LT(band, 4) << h;
            const float r = std::sqrt(e->target.x * e->target.x + e->target.z * e->target.z);
            EXPECT_GE(r, c.inner[band] - 1e-3f);
            EXPECT_LE(r, c.outer[band] + 1e-3f);
            // It rises from -10 under its place (its first step taken: at
            // most h^2 x 10 x 0.00015); its sector is its place's.
            EXPECT_FLOAT_EQ(t->objectWork->pos.x, e->target.x);
            EXPECT_FLOAT_EQ(t->objectWork->pos.z, e->target.z);
            EXPECT_GT(t->objectWork->pos.y, -10.0f);
            EXPECT_LE(t->objectWork->pos.y, -10.0f + e->target.y * e->target.y * 10.0f * 0.00015f + 1e-4f);
            EXPECT_EQ(e->sector, SectorOf(PlacementAngle(e->target)));
        }
        EXPECT_EQ(byHeight, c.byHeight);
        FreeTask(m);
    }
    int32_t counts[4];
    BL1RoeBandCounts(55, counts);
    EXPECT_EQ(counts[0] + counts[1] + counts[2] + counts[3], 54);
}

TEST_F(Last1RoeTest, NoEggIsPlacedInsideALaunchSphere) {
    // Spheres on the arena's axis at the bands' heights, reaching into them.
    BL1SphereRow rows[2] = {};
    rows[0].centre = {0.0f, 80.0f, 0.0f};
    rows[0].radius = 200.0f;
    rows[1].centre = {0.0f, 130.0f, 0.0f};
    rows[1].radius = 170.0f;
    Task* m = Manager(false, 2, rows);
    int moved = 0;
    for (Task* t : Eggs()) {
        const VxVector& p = BL1RoeEggOf(t)->target;
        for (const BL1SphereRow& r : rows) {
            const float dx = p.x - r.centre.x, dy = p.y - r.centre.y, dz = p.z - r.centre.z;
            const float d = std::sqrt(dx * dx + dy * dy + dz * dz);
            EXPECT_GE(d, r.radius - 1e-3f);
            if (std::fabs(d - r.radius) < 2e-3f) ++moved;
        }
    }
    EXPECT_GT(moved, 0);
    FreeTask(m);
}

TEST_F(Last1RoeTest, TheRadiiFollowTheRoesGeneratorAndRepeatFromTheSameSeed) {
    std::vector<float> runs[2];
    for (std::vector<float>& radii : runs) {
        BL1RoeSeed = 0;
        Task* m = Manager(false);
        for (int slot = 0; slot < 80; ++slot) {
            const VxVector& p = BL1RoeEggOf(BL1RoeSlots[slot])->target;
            radii.push_back(std::sqrt(p.x * p.x + p.z * p.z));
        }
        FreeTask(m);
    }
    EXPECT_EQ(runs[0], runs[1]);
    // The first three eggs (band 0: 150 to 220): seed x 0x41c64e6d + 0x3039
    // seeds the library generator, whose next number gives the radius.
    uint32_t seed = 0;
    for (int i = 0; i < 3; ++i) {
        seed = seed * 0x41C64E6Du + 0x3039u;
        const uint32_t next = seed * 214013u + 2531011u;
        const float r = 150.0f + float((next >> 16) & 0x7FFF) / 32768.0f * 70.0f;
        EXPECT_NEAR(runs[0][i], r, 1e-3f) << i;
    }
}

TEST_F(Last1RoeTest, TurnsComeEverySixtyOneFramesFromThePlayersSector) {
    // The head at arena angle 0, the player at 0x9000: sector 4, so eggs of
    // sectors 3, 4 and 5 only.
    BL1NodePoints[kBL1HeadPoint] = AtAngle(0, 100.0f);
    Player()->pos = AtAngle(0x9000, 300.0f, 600.0f);
    Task* m = Manager(false);
    BL1RoeStartThrow(m, 180);
    std::vector<int> turnFrames;
    int16_t left = BL1RoeManagerOf(m)->eggsLeft;
    for (int f = 1; f <= 181 + 61 * 5; ++f) {
        std::vector<Task*> before = Eggs();
        Step();
        if (BL1RoeManagerOf(m)->eggsLeft != left) {
            EXPECT_EQ(left - BL1RoeManagerOf(m)->eggsLeft, 1) << f;
            left = BL1RoeManagerOf(m)->eggsLeft;
            turnFrames.push_back(f);
            for (Task* t : before) {
                if (t->objectWork->action != kBL1EggAim) continue;
                const int32_t s = SectorOf(PlacementAngle(BL1RoeEggOf(t)->target));
                EXPECT_TRUE(s == 3 || s == 4 || s == 5) << s;
            }
        }
    }
    EXPECT_EQ(turnFrames, (std::vector<int>{181, 242, 303, 364, 425, 486}));
    FreeTask(m);
}

TEST_F(Last1RoeTest, AllAroundTurnsPickTwoAndTheRevolveRisesToSixtyFour) {
    Task* m = Manager(true);
    BL1RoeStartThrow(m, 0);
    Step();
    EXPECT_EQ(BL1RoeManagerOf(m)->eggsLeft, 55 - 2);
    EXPECT_EQ(BL1RoeManagerOf(m)->revolveSpeed, 4);
    for (int i = 0; i < 30; ++i) Step();
    EXPECT_EQ(BL1RoeManagerOf(m)->revolveSpeed, 64);
    FreeTask(m);
}

TEST_F(Last1RoeTest, TheEndPopsTwoEggsAFrameThenReportsFinished) {
    Task* m = Manager(false);
    BL1RoeEnd(m);
    int live = int(Eggs().size());
    ASSERT_EQ(live, 80);
    int frames = 0;
    while (BL1RoeFinished(m) == 0 && frames < 100) {
        Step();
        ++frames;
        int now = 0;
        for (Task* t : Eggs())
            if (t->objectWork->action != kBL1EggPop) ++now;
        if (live > 0) {
            EXPECT_EQ(live - now, 2) << frames;
        }
        live = now;
    }
    EXPECT_EQ(frames, 41);  // 40 frames of two, one that finds none
    EXPECT_EQ(m->exec, &FreeTask);
    EXPECT_EQ(BL1RoeFinished(nullptr), 1);
}

TEST_F(Last1RoeTest, AGuardedStrikeBouncesThePlayerAnUnguardedTouchRebuffs) {
    struct Case {
        int defence;
        bool rebuff;
    };
    for (const Case c : {Case{1, false}, Case{0, true}}) {
        SCOPED_TRACE(c.defence);
        BL1RebuffFlag = 0;
        Task* m = Manager(false);
        Task* egg = BL1RoeSlots[0];
        ASSERT_NE(egg, nullptr);
        // The player beside the egg, its guard level `defence`.
        Player()->pos = {egg->objectWork->pos.x + 3.0f, egg->objectWork->pos.y, egg->objectWork->pos.z};
        Player()->collision->shapes[0].strength = uint8_t(c.defence << 2);
        PlayerVelocityNow() = {0.0f, 0.0f, 0.0f};
        CollisionRecord* r = egg->objectWork->collision;
        ASSERT_NE(r, nullptr);
        r->hits[0] = {0, 0, 0, player_};
        for (int i = 1; i < kCollisionHits; ++i) r->hits[i] = {0xFF, 0xFF, 0, nullptr};
        r->hitCount = 1;
        CollisionResetHitIterator();
        BL1RoeEggExec(egg);
        EXPECT_EQ(egg->exec, &FreeTask);
        EXPECT_EQ(BL1RebuffFlag, c.rebuff ? 1 : 0);
        if (!c.rebuff) {
            EXPECT_FLOAT_EQ(PlayerVelocityNow().x, 0.0f);
            EXPECT_FLOAT_EQ(PlayerVelocityNow().y, 3.5f);
            EXPECT_FLOAT_EQ(PlayerVelocityNow().z, 0.0f);
        } else {
            EXPECT_FLOAT_EQ(PlayerVelocityNow().y, 1.0f);
        }
        // A rising egg ends before its throw: one egg fewer left.
        EXPECT_EQ(BL1RoeManagerOf(m)->eggsLeft, 79);
        FreeTask(m);
    }
    BL1RebuffFlag = 0;
}

TEST_F(Last1RoeTest, AtHalfTheEggsLeftTheRestSinkTwoEveryFifthFrame) {
    Task* m = Manager(false);
    BL1RoeStartThrow(m, 100);
    BL1RoeManagerOf(m)->eggsLeft = 40;
    Step();
    EXPECT_EQ(m->objectWork->action, kBL1RoeSinking);
    std::vector<int> sinkFrames;
    size_t before = Eggs().size();
    ASSERT_EQ(before, 80u);
    for (int f = 1; f <= 21 && m->objectWork->action == kBL1RoeSinking; ++f) {
        Step();
        size_t now = 0;
        for (Task* t : BL1RoeSlots)
            if (t != nullptr) ++now;
        if (now != before) {
            EXPECT_EQ(before - now, 2u) << f;
            sinkFrames.push_back(f);
        }
        before = now;
    }
    EXPECT_EQ(sinkFrames, (std::vector<int>{1, 6, 11, 16, 21}));
    FreeTask(m);
}

TEST_F(Last1RoeTest, AllAroundAtHalfTheEggsFloatAwayAndTheManagerEndsWithThem) {
    Task* m = Manager(true);
    BL1RoeStartThrow(m, 100);
    BL1RoeManagerOf(m)->eggsLeft = 27;  // at most half of 55
    Step();
    EXPECT_EQ(m->objectWork->action, kBL1RoeRelease);
    Step();  // step 0: every egg floats away, the slots are cleared
    for (Task* t : BL1RoeSlots) EXPECT_EQ(t, nullptr);
    int floating = 0;
    for (Task* c = m->child; c != nullptr;) {
        if (c->exec == &BL1RoeEggExec && c->objectWork->action == kBL1EggFloat) ++floating;
        c = c->next;
        if (c == m->child) break;
    }
    EXPECT_EQ(floating, 54);
    // Gone past 400, the eggs end; without eggs the manager is finished.
    for (Task* c = m->child; c != nullptr;) {
        c->objectWork->pos.y = 401.0f;
        c = c->next;
        if (c == m->child) break;
    }
    for (int i = 0; i < 4 && BL1RoeFinished(m) == 0; ++i) Step();
    EXPECT_EQ(BL1RoeFinished(m), 1);
}

TEST_F(Last1RoeTest, AThrownEggFliesAtThePlayerLayingStreaksAndBursts) {
    Player()->pos = {0.0f, 30.0f, 100.0f};
    Task* m = Manager(false);
    Task* egg = BL1RoeSlots[0];
    ASSERT_NE(egg, nullptr);
    // Hovering at its place, then sent to aim.
    for (int i = 0; i < 40 && egg->objectWork->action == kBL1EggRise; ++i) Step();
    ASSERT_EQ(egg->objectWork->action, kBL1EggHover);
    egg->objectWork->action = kBL1EggAim;
    egg->objectWork->nextAction = 0;
    Step();  // the flash, the timer of 30
    for (int i = 0; i < 30; ++i) Step();
    EXPECT_EQ(egg->objectWork->action, kBL1EggAim);
    Step();
    ASSERT_EQ(egg->objectWork->action, kBL1EggFly);
    const BL1RoeEgg* e = BL1RoeEggOf(egg);
    const VxVector start = e->throwStart;
    const float d = std::sqrt((start.x - 0.0f) * (start.x - 0.0f) + (start.y - 30.0f) * (start.y - 30.0f) +
                              (start.z - 100.0f) * (start.z - 100.0f));
    EXPECT_NEAR(e->throwSpeed, 4.5f / d, 1e-6f);
    // Attack and defence 3 for the flight.
    EXPECT_EQ(egg->objectWork->collision->shapes[0].strength & 0x0F, 0x0F);
    int streaks = 0, frames = 0;
    while (egg->exec == &BL1RoeEggExec && frames < 400) {
        Step();
        ++frames;
        for (Task* c = egg->child; c != nullptr;) {
            if (c->exec == &BL1IkuraSmokeExec && c->objectWork->spare == 1) ++streaks;  // made this frame
            c = c->next;
            if (c == egg->child) break;
        }
    }
    EXPECT_EQ(egg->exec, &FreeTask);
    EXPECT_GT(streaks, 5);
    EXPECT_EQ(streaks, frames - 1);  // one a frame of flight, none on the burst
    FreeTask(m);
}

TEST_F(Last1RoeTest, ABreathPuffLivesFortyEightFrames) {
    const VxVector at = {0.0f, 50.0f, 0.0f}, along = {0.0f, 0.0f, 1.0f};
    SpawnBL1BreathPuff(&at, &along, 21.0f);
    Task* puff = TaskLevelHeads[2];
    while (puff != nullptr && puff->exec != nullptr && puff->name != nullptr &&
           std::string(puff->name) != "BL1BreathExec") {
        puff = puff->next;
        if (puff == TaskLevelHeads[2]) puff = nullptr;
    }
    ASSERT_NE(puff, nullptr);
    // Within 10 of the point, 10 to 20 above it.
    const VxVector p = puff->objectWork->pos;
    EXPECT_LE(std::sqrt(p.x * p.x + p.z * p.z), 10.0f + 1e-4f);
    EXPECT_GE(p.y, 60.0f - 1e-4f);
    EXPECT_LE(p.y, 70.0f + 1e-4f);
    int frames = 0;
    while (puff->exec != &FreeTask && frames < 100) {
        Step();
        ++frames;
    }
    EXPECT_EQ(frames, 48);
}

TEST_F(Last1RoeTest, TheSmokeStreakLivesTwentyFrames) {
    const VxVector a = {0.0f, 10.0f, 0.0f}, b = {3.0f, 10.0f, 4.0f};
    Task* s = CreateBL1IkuraSmoke(nullptr, &a, &b);
    ASSERT_NE(s, nullptr);
    EXPECT_FLOAT_EQ(s->objectWork->scale.z, 5.0f);
    for (int f = 1; f <= 19; ++f) {
        Step();
        EXPECT_EQ(s->exec, &BL1IkuraSmokeExec) << f;
    }
    Step();
    EXPECT_EQ(s->exec, &FreeTask);
    EXPECT_EQ(kBL1SmokeColours[0], 0xFF330011u);
    for (int i = 1; i <= 5; ++i) EXPECT_EQ(kBL1SmokeColours[i], 0xE0330011u) << i;
    for (int i = 6; i <= 18; ++i) EXPECT_EQ(kBL1SmokeColours[i] >> 24, 0xD0u - 0x10u * uint32_t(i - 6)) << i;
    EXPECT_EQ(kBL1SmokeColours[20], 0u);
}

TEST_F(Last1RoeTest, DirectionsToAngles) {
    struct Case {
        VxVector v;
        double yaw, pitch;  // radians
    };
    const Case cases[] = {{{0.0f, 0.0f, 2.0f}, 0.0, 0.0},
                          {{3.0f, 0.0f, 0.0f}, kPi / 2.0, 0.0},
                          {{0.0f, -1.0f, 0.0f}, 0.0, kPi / 2.0},
                          {{1.0f, 1.0f, 1.0f}, kPi / 4.0, -std::asin(1.0 / std::sqrt(3.0))}};
    for (const Case& c : cases) {
        VxAngle3 a = {7, 7, 7};
        BL1DirectionToAngles(&c.v, &a);
        EXPECT_NEAR(a.y, c.yaw * 32768.0 / kPi, 1.0);
        EXPECT_NEAR(a.x, c.pitch * 32768.0 / kPi, 1.0);
        EXPECT_EQ(a.z, 0);
    }
    VxAngle3 a = {1, 2, 3};
    const VxVector zero = {0.0f, 0.0f, 0.0f};
    BL1DirectionToAngles(&zero, &a);
    EXPECT_EQ(a.x, 1);
    EXPECT_EQ(a.y, 2);
    EXPECT_EQ(a.z, 3);
}

}  // namespace last1_roe_test
