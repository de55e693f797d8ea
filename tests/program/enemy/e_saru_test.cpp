// E SARU, the monkey: variants 1 and 2 never attack, the circle and its
// speed, the throw at the first window of a throw motion, the large bomb
// raised then thrown or set off (even odds), the kind-4 ring held about one
// time in twenty and thrown as a scattered ring, the laugh when a thrown bomb
// hurt a player, no range test while a bomb is held, the score, and the
// remembered bomb dropped whenever that bomb ends, frozen or not.
#include "src/enemy/e_saru.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "platform/crt.h"
#include "src/enemy/enemy.h"
#include "src/kernel/game_flow.h"
#include "src/enemy/enemy_bomb.h"
#include "src/kernel/main_gc.h"
#include "src/kernel/world_freeze.h"
#include "src/land/c_colli.h"
#include "src/object/o_itembox.h"
#include "src/object/set.h"
#include "src/player/player.h"
#include "src/player/score.h"
#include "support/land_scene.h"

namespace {

using namespace landtest;

struct SaruCall {
    int frame;
    std::string what;
    VxVector at;
    int32_t n, m;
    int8_t row;      // the monkey's motion row at the call
    float motionAt;  // and its frame
    bool child;      // a bomb made as the monkey's child
};
std::vector<SaruCall> g_saruLog;
int g_saruFrame = 0;
int32_t g_saruSpin = 0;
Task* g_saruMonkey = nullptr;

void SaruNote(const char* what, VxVector at = {}, int32_t n = 0, int32_t m = 0, bool child = false) {
    int8_t row = -1;
    float f = 0.0f;
    if (g_saruMonkey != nullptr) {
        if (const EnemyWork* e = GetEnemyWork(g_saruMonkey)) {
            row = e->motion.current;
            f = e->motion.frame;
        }
    }
    g_saruLog.push_back({g_saruFrame, what, at, n, m, row, f, child});
}

Task* g_saruTobitiri = nullptr;

void SaruInstallRecorders() {
    SaruCalls.createBomb = [](Task* parent, const VxVector* p, int32_t kind, int32_t variant) -> Task* {
        Task* bomb = CreateEnemyBomb(parent, p, kind, variant);
        // The kind the bomb ended up with (the ring's draw may change kind 4).
        const int32_t made = bomb != nullptr && bomb->objectWork != nullptr ? bomb->objectWork->nextAction : -1;
        SaruNote("bomb", *p, kind * 100 + made, variant, parent != nullptr);
        return bomb;
    };
    SaruCalls.createTobitiri = [](const VxVector* p, int32_t heading) -> Task* {
        SaruNote("ring", *p, heading);
        return g_saruTobitiri;
    };
    SaruCalls.addScatteredRing = [] {
        SaruNote("ringCount");
        AddScatteredRing();
    };
    SaruCalls.sound = [](int32_t id, uint32_t owner, int32_t priority, int32_t volume) -> uint8_t {
        SaruNote("sound", {}, id, int32_t(owner) * 100000 + priority * 1000 + volume);
        return 0;
    };
    SaruCalls.countDestructed = [](int32_t points) { SaruNote("score", {}, points); };
    SaruCalls.spinAttack = [](Task*) -> int32_t { return g_saruSpin; };
    SaruCalls.spawnDebris = [](const ObjectWork* o, VxChunkModel* const*, VxTexlist*) { SaruNote("debris", o->pos); };
    SaruCalls.createBall = [](int32_t player, VxObject*, VxTexlist*, const VxVector* scale, const VxVector*) -> Task* {
        SaruNote("ball", *scale, player);
        return nullptr;
    };
    SaruCalls.smokePuff = [](const VxVector* p, const VxVector*, float size) { SaruNote("dust", *p, int32_t(size)); };
    SaruCalls.debugLine = [](const char* line) { SaruNote(line); };
    EnemyCalls.loadTexlist = [](const char*, VxTexlist*) -> int32_t { return 1; };
    EnemyCalls.releaseTexlist = [](VxTexlist*) -> int32_t { return 0; };
    EnemyCalls.explosionParticle = [](const VxVector*, const VxVector*, float) {};
    EnemyCalls.playSoundAt = [](const VxVector*, int32_t, uint32_t, int32_t, int32_t) -> uint8_t { return 0; };
    EnemyCalls.stopOwnerSounds = [](uint32_t) {};
    EnemyCalls.vibrate = [](int32_t, int32_t, int32_t, int32_t) {};
    EnemyCalls.gardenDrive = [](const VxVector*) {};
    EnemyCalls.minimalAt = [](float, float, float) {};
    EnemyCalls.countBlastKill = [](ObjectWork*) {};
    EnemyCalls.registerHuntPiece = [](int32_t, int32_t, const VxVector*) {};
    EnemyCalls.findHuntPiece = [](int32_t, int32_t, const VxVector*) -> int32_t { return 0; };
    EnemyCalls.collectHuntPiece = [](int32_t, int32_t, int32_t, const VxVector*) {};
    EnemyCalls.drawModel = [](VxChunkModel*) {};
    EnemyCalls.materialColour = [](float, float, float, float) {};
}

std::vector<SaruCall> SaruCalled(const std::string& what) {
    std::vector<SaruCall> out;
    for (const SaruCall& c : g_saruLog)
        if (c.what == what) out.push_back(c);
    return out;
}

class ESaruTest : public LandTestBase {
protected:
    void SetUp() override {
        LandTestBase::SetUp();
        fixture::LandTableSpec t;
        t.models = {FlatQuad(-600, 600, -600, 600, 0)};
        t.entries = {Entry({0, 0, 0}, t.models[0].radius + 60, kLandSolid, 0)};
        t.visibleCount = 0;
        ASSERT_NE(StartScene(t), nullptr);
        CollisionResetAll();
        ClearEnemyGroupCounts();
        TimeStopMask = 0;
        TwoPlayerMode = 0;
        BlastAreaHook = nullptr;
        ScatteredRingCount = 0;
        HudScatteredRingCount = 0;
        SaruTexHolder.task = nullptr;
        EnemyBombTexHolder.task = nullptr;
        g_saruLog.clear();
        g_saruFrame = 0;
        g_saruSpin = 0;
        g_saruMonkey = nullptr;
        SaruInstallRecorders();
        for (int p = 0; p < kPlayerSlotCount; ++p) PlayerObjectWorks[p] = nullptr;
        // Far from the monkeys' sight, within the range test's reach.
        PlacePlayer({0, 0, 300});
        g_saruTobitiri = CreateTaskWithWorks(kTaskWorkObject, 6, nullptr, "scattered ring");
        crt::srand(0xDEAD0CABu);
    }
    void TearDown() override {
        g_saruMonkey = nullptr;
        FreeAllTasks();
        SweepDeferredFree(1);
        for (int p = 0; p < kPlayerSlotCount; ++p) PlayerObjectWorks[p] = nullptr;
        TimeStopMask = 0;
        ScatteredRingCount = 0;
        HudScatteredRingCount = 0;
        ResetSaruCalls();
        ResetEnemyCalls();
        LandTestBase::TearDown();
    }

    // A placement of E SARU (level 2, a live slot of the default range),
    // loaded by its first frame.
    Task* Saru(float variant, int32_t angX, int32_t angZ, float scaleY = 0.0f, float scaleZ = 0.0f,
               VxVector at = {0, 0, 0}) {
        Task* t = CreateTaskWithWorks(kTaskWorkObject, 2, &EnemySaruExec, "E SARU");
        EXPECT_NE(t, nullptr);
        if (t == nullptr) return nullptr;
        t->objectWork->pos = at;
        t->objectWork->ang = {angX, 0x00FF, angZ};
        t->objectWork->scale = {variant, scaleY, scaleZ};
        slot_ = SetObjectSlot{};
        slot_.flags = 0x8001;
        slot_.task = t;
        slot_.unloadRangeSquared = 168100.0f;
        t->setEntry = &slot_;
        g_saruMonkey = t;
        Frames(1);
        return t;
    }
    void PlacePlayer(VxVector at) {
        player_ = ObjectWork{};
        player_.pos = at;
        PlayerObjectWorks[0] = &player_;
    }
    void Frames(int n) {
        for (int i = 0; i < n; ++i) {
            ExecAllTaskLevels();
            CollisionPass();
            SweepDeferredFree(0);
            ++GlobalFrameCounter;
            ++g_saruFrame;
        }
    }
    // Frames until `done` or `limit`.
    template <class F>
    bool FramesUntil(int limit, F done) {
        for (int i = 0; i < limit; ++i) {
            if (done()) return true;
            Frames(1);
        }
        return done();
    }
    // The first seed at or after `from` whose first choice of direction
    // (the second number drawn at the first loop's end) is `choice`.
    static uint32_t SeedForChoice(uint32_t from, int choice) {
        for (uint32_t seed = from;; ++seed) {
            crt::srand(seed);
            (void)crt::rand();
            if (crt::FloatToInt(3.0f * float(crt::rand()) / 32768.0f) == choice) return seed;
        }
    }

    SetObjectSlot slot_{};
    ObjectWork player_{};
};

TEST_F(ESaruTest, VariantsOneAndTwoOnlyRunTheirCircleWhateverTheirAngleXSays) {
    struct Case {
        float variant;
        uint8_t state;
        uint8_t classMask;
        bool attacks;
    } const cases[] = {{0.0f, kSaruCircling, 0x77, true},
                       {1.0f, kSaruCirclingOnly, 0x77, false},
                       {2.9f, kSaruCirclingOnly, 0x71, false},
                       {3.0f, kSaruCircling, 0x77, true}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.variant);
        FreeAllTasks();
        SweepDeferredFree(1);
        g_saruLog.clear();
        g_saruTobitiri = nullptr;
        PlacePlayer({30, 0, 30});  // near from the start
        Task* monkey = Saru(c.variant, 0x0002, 0);
        ASSERT_NE(monkey, nullptr);
        EXPECT_EQ(monkey->objectWork->action, c.state);
        EXPECT_EQ(monkey->objectWork->collision->shapes[0].classMask, c.classMask);
        EXPECT_EQ(GetEnemyWork(monkey)->subKind, c.attacks ? 2 : 0);
        bool attacked = false;
        for (int i = 0; i < 300; ++i) {
            Frames(1);
            attacked = attacked || monkey->objectWork->action == kSaruAttacking;
        }
        EXPECT_EQ(attacked, c.attacks);
        EXPECT_EQ(SaruCalled("bomb").empty(), !c.attacks);
    }
}

TEST_F(ESaruTest, ItRunsItsCircleOfRadiusScaleYPlus40AtAbout018AFrame) {
    struct Case {
        float scaleY;
        int choice;
    } const cases[] = {{20.0f, 0}, {0.0f, 1}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.scaleY);
        FreeAllTasks();
        SweepDeferredFree(1);
        const float radius = c.scaleY + 40.0f;
        crt::srand(SeedForChoice(1, c.choice));
        Task* monkey = Saru(1.0f, 0, 0, c.scaleY, 0.0f, {100, 0, 50});
        ASSERT_NE(monkey, nullptr);
        const EnemyWork* e = GetEnemyWork(monkey);
        const int32_t speed = crt::FloatToInt(11796.48f / (6.2831855f * radius));
        ASSERT_TRUE(FramesUntil(200, [&] { return e->work4 == (c.choice == 0 ? speed : -speed); }));
        VxVector last = monkey->objectWork->pos;
        for (int i = 0; i < 60; ++i) {
            Frames(1);
            const VxVector p = monkey->objectWork->pos;
            EXPECT_NEAR(std::hypot(p.x - 100.0f, p.z - 50.0f), radius, 1e-3f);
            EXPECT_NEAR(std::hypot(p.x - last.x, p.z - last.z), 0.18f, 0.01f);
            last = p;
        }
    }
}

TEST_F(ESaruTest, WithDelayZeroItThrowsAtTheFirstWindowOfEachThrowMotion) {
    PlacePlayer({150, 0, 0});
    Task* monkey = Saru(0.0f, 0x0000, 0, 0.0f, 100.0f);
    ASSERT_NE(monkey, nullptr);
    Frames(400);
    std::vector<SaruCall> thrown;
    for (const SaruCall& b : SaruCalled("bomb"))
        if (b.m == kBombLob) thrown.push_back(b);
    ASSERT_GE(thrown.size(), 3u);
    for (const SaruCall& t : thrown) {
        EXPECT_EQ(t.row, 8) << t.frame;
        EXPECT_GE(t.motionAt, 3.87f);
        EXPECT_LT(t.motionAt, 4.0f);
        EXPECT_FALSE(t.child);
        EXPECT_EQ(t.n, 0) << "plain bombs";
    }
    // Each throw but the first lobs the bomb held in the wind-up before it.
    for (const SaruCall& h : SaruCalled("bomb"))
        if (h.m == kBombHeld) {
            EXPECT_TRUE(h.child);
        }
    EXPECT_EQ(SaruCalled("E SARU: throw\n").size(), thrown.size());
    // A delay of 150: nothing thrown in the first 150 frames of the attack.
    FreeAllTasks();
    SweepDeferredFree(1);
    g_saruLog.clear();
    g_saruTobitiri = nullptr;
    monkey = Saru(0.0f, 0x0000, 150, 0.0f, 100.0f);
    ASSERT_NE(monkey, nullptr);
    ASSERT_TRUE(FramesUntil(50, [&] { return monkey->objectWork->action == kSaruAttacking; }));
    const int start = g_saruFrame;
    Frames(300);
    const std::vector<SaruCall> late = SaruCalled("bomb");
    ASSERT_FALSE(late.empty());
    EXPECT_GT(late[0].frame - start, 150);
}

TEST_F(ESaruTest, ALargeBombIsRaisedThenThrownOrSetOffWithEvenOdds) {
    int thrownRuns = 0, blownRuns = 0;
    for (uint32_t seed = 1; seed <= 24; ++seed) {
        SCOPED_TRACE(seed);
        FreeAllTasks();
        SweepDeferredFree(1);
        g_saruLog.clear();
        g_saruTobitiri = nullptr;
        // Far enough that the blasts where the bombs land never reach the
        // monkey, inside its sight (100 + 80).
        PlacePlayer({150, 0, 0});
        crt::srand(seed);
        Task* monkey = Saru(0.0f, 0x0002, 10, 0.0f, 100.0f);
        ASSERT_NE(monkey, nullptr);
        bool done = false;
        for (int i = 0; i < 400 && !done; ++i) {
            Frames(1);
            for (const SaruCall& b : SaruCalled("bomb")) {
                if (b.m == kBombLob) {
                    EXPECT_EQ(b.n, 202);
                    EXPECT_EQ(b.row, 6);
                    EXPECT_GE(b.motionAt, 5.86f);
                    EXPECT_LT(b.motionAt, 6.0f);
                    ++thrownRuns;
                    done = true;
                } else if (b.m == kBombExplodeNow) {
                    EXPECT_EQ(b.n, 202);
                    EXPECT_EQ(b.row, 7);
                    ++blownRuns;
                    done = true;
                }
            }
        }
        ASSERT_TRUE(done);
        // Before either: raised (entry 5) with a large bomb held as its child.
        const std::vector<SaruCall> bombs = SaruCalled("bomb");
        ASSERT_GE(bombs.size(), 2u);
        EXPECT_EQ(bombs[0].m, kBombHeld);
        EXPECT_EQ(bombs[0].n, 202);
        EXPECT_TRUE(bombs[0].child);
        if (bombs.back().m == kBombExplodeNow) {
            // Its own blast: a defeat for 100, and the held bomb gone.
            const std::vector<SaruCall> scores = SaruCalled("score");
            ASSERT_EQ(scores.size(), 1u);
            EXPECT_EQ(scores[0].n, 100);
            EXPECT_EQ(monkey->objectWork->action, kSaruDestroyed);
            EXPECT_EQ(SaruRememberedBomb(monkey), nullptr);
        }
    }
    EXPECT_GT(thrownRuns, 4);
    EXPECT_GT(blownRuns, 4);
}

TEST_F(ESaruTest, KindFourHoldsARingAboutOneTimeInTwentyAndThrowsItAsAScatteredRing) {
    PlacePlayer({150, 0, 0});
    Task* monkey = Saru(0.0f, 0x0004, 0, 0.0f, 100.0f);
    ASSERT_NE(monkey, nullptr);
    int held = 0, rings = 0;
    for (int i = 0; i < 6000 && held < 120; ++i) {
        const size_t before = g_saruLog.size();
        Frames(1);
        for (size_t k = before; k < g_saruLog.size(); ++k) {
            const SaruCall& c = g_saruLog[k];
            if (c.what == "bomb" && c.m == kBombHeld) {
                ++held;
                EXPECT_EQ(c.n / 100, 4) << "asked for kind 4";
                EXPECT_TRUE(c.n % 100 == 4 || c.n % 100 == 0) << "a ring or else a plain bomb";
                if (c.n % 100 == 4) ++rings;
            }
        }
        ASSERT_NE(monkey->objectWork->action, kSaruDestroyed);
    }
    ASSERT_GE(held, 100);
    EXPECT_GE(rings, 1);
    EXPECT_LE(rings, 15);
    // Every ring held was thrown as a scattered ring: counted once each.
    const std::vector<SaruCall> scattered = SaruCalled("ring");
    EXPECT_GE(int(scattered.size()), rings - 1);
    EXPECT_LE(int(scattered.size()), rings);
    EXPECT_EQ(int(ScatteredRingCount), int(scattered.size()));
    for (const SaruCall& r : scattered) EXPECT_EQ(r.row, 8);
}

TEST_F(ESaruTest, AThrownBombThatHurtAPlayerMakesItLaughOnce) {
    // A delay of 100: the thrown bomb stays the one remembered until the next
    // is taken in hand.
    PlacePlayer({150, 0, 0});
    Task* monkey = Saru(0.0f, 0x0000, 100, 0.0f, 100.0f);
    ASSERT_NE(monkey, nullptr);
    ASSERT_TRUE(FramesUntil(400, [&] {
        Task* b = SaruRememberedBomb(monkey);
        return b != nullptr && (monkey->objectWork->flags & kSaruHolding) == 0;
    }));
    Task* bomb = SaruRememberedBomb(monkey);
    ASSERT_EQ(bomb->parent, nullptr) << "a thrown bomb, no longer the monkey's child";
    bomb->spare[1] |= 0x200;  // the bomb's mark: it hurt a player
    g_saruLog.clear();
    Frames(1);
    const std::vector<SaruCall> laughs = SaruCalled("sound");
    ASSERT_EQ(laughs.size(), 1u);
    EXPECT_EQ(laughs[0].n, 0x400a);
    EXPECT_EQ(laughs[0].m, 60) << "no owner, priority 0, volume offset 60";
    EXPECT_NE(SaruRememberedBomb(monkey), bomb);
    Frames(1);
    EXPECT_EQ(SaruCalled("sound").size(), 1u);
}

TEST_F(ESaruTest, HoldingABombItIsNotRangeFreedWithoutOneItIs) {
    // A large bomb with a long delay: held from the start of the attack. The
    // bomb here is a plain child (the toolkit's bomb runs a range test of its
    // own, which would end it first).
    SaruCalls.createBomb = [](Task* parent, const VxVector* p, int32_t kind, int32_t variant) -> Task* {
        SaruNote("bomb", *p, kind, variant, parent != nullptr);
        Task* t = parent != nullptr ? CreateChildTask(kTaskWorkObject, &EmptyFunction, parent) : nullptr;
        if (t != nullptr) t->objectWork->nextAction = uint8_t(kind);
        return t;
    };
    PlacePlayer({40, 0, 0});
    Task* monkey = Saru(0.0f, 0x0002, 2000);
    ASSERT_NE(monkey, nullptr);
    ASSERT_TRUE(FramesUntil(100, [&] { return monkey->child != nullptr; }));
    player_.pos = {2000, 0, 0};  // far beyond the range
    Frames(30);
    EXPECT_EQ(monkey->exec, &EnemySaruExec);
    EXPECT_NE(monkey->child, nullptr);
    // A monkey that holds nothing goes.
    g_saruMonkey = nullptr;
    Task* other = Saru(1.0f, 0, 0, 0.0f, 0.0f, {10, 0, 10});
    ASSERT_NE(other, nullptr);
    Frames(3);
    EXPECT_NE(other->exec, &EnemySaruExec);
}

TEST_F(ESaruTest, ItsDefeatScores100Or200WithDebrisAndTheSetObjectEnds) {
    for (int32_t spin : {0, 1}) {
        SCOPED_TRACE(spin);
        FreeAllTasks();
        SweepDeferredFree(1);
        g_saruLog.clear();
        g_saruTobitiri = nullptr;
        g_saruSpin = spin;
        Task* monkey = Saru(1.0f, 0, 0);
        ASSERT_NE(monkey, nullptr);
        Frames(5);
        monkey->objectWork->flags |= 0x4;
        Frames(1);
        EXPECT_EQ(monkey->objectWork->action, kSaruDestroyed);
        const std::vector<SaruCall> scores = SaruCalled("score");
        ASSERT_EQ(scores.size(), 1u);
        EXPECT_EQ(scores[0].n, spin != 0 ? 200 : 100);
        EXPECT_EQ(SaruCalled("debris").size(), 1u);
        EXPECT_EQ(SaruCalled("E SARU: destroyed\n").size(), 1u);
    }
    g_saruSpin = 0;
}

TEST_F(ESaruTest, TheRememberedBombIsDroppedWhenItEndsEvenFrozenAndFreeingTheMonkeyFirstUnlinksIt) {
    PlacePlayer({150, 0, 0});
    Task* monkey = Saru(0.0f, 0x0000, 0, 0.0f, 100.0f);
    ASSERT_NE(monkey, nullptr);
    ASSERT_TRUE(FramesUntil(
        300, [&] { return SaruRememberedBomb(monkey) != nullptr && (monkey->objectWork->flags & kSaruHolding) == 0; }));
    // A time stop, and the thrown bomb ends in it (its range test runs on).
    TimeStopMask = 1;
    Task* bomb = SaruRememberedBomb(monkey);
    FreeTask(bomb);
    EXPECT_EQ(SaruRememberedBomb(monkey), nullptr);
    Frames(20);
    TimeStopMask = 0;
    SweepDeferredFree(1);
    Frames(5);  // the watch runs again and reads nothing freed
    EXPECT_EQ(SaruCalled("sound").size(), 0u);
    // The other way round: the monkey freed while its thrown bomb flies.
    ASSERT_TRUE(FramesUntil(
        300, [&] { return SaruRememberedBomb(monkey) != nullptr && (monkey->objectWork->flags & kSaruHolding) == 0; }));
    bomb = SaruRememberedBomb(monkey);
    g_saruMonkey = nullptr;
    FreeTask(monkey);
    EXPECT_EQ(bomb->spare[0], 0u) << "the bomb no longer names the monkey";
    FreeTask(bomb);
    SweepDeferredFree(1);
}

}  // namespace
