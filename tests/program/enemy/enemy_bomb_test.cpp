// The enemy bomb over a generated floor: the lob toward the nearest player,
// the first flight frames that ignore touches, the landing of a contact bomb,
// the fuse and its red flash, the blast and its effects, the kind-4 choice
// between a bomb and a scattered ring, and the held ring that never flies.
#include "src/enemy/enemy_bomb.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdarg>
#include <cstdio>
#include <string>
#include <vector>

#include "platform/crt.h"
#include "port/vx_texlist.h"
#include "src/land/c_colli.h"
#include "src/enemy/enemy_debris.h"
#include "src/enemy/explosion/explosion.h"
#include "src/enemy/spark/spark.h"
#include "src/kernel/game_flow.h"
#include "src/object/o_ring.h"
#include "src/land/pathctrl.h"
#include "src/player/player.h"
#include "src/player/score.h"
#include "src/object/stage_lights.h"
#include "support/land_scene.h"
#include "tests/support/model_scene.h"
#include "tools/fixture/sample_tree.h"

namespace {

using namespace landtest;

std::vector<std::string> g_enemyBombLog;

std::string EnemyBombFmt(const char* format, ...) __attribute__((format(printf, 1, 2)));
std::string EnemyBombFmt(const char* format, ...) {
    char buffer[256];
    va_list args;
    va_start(args, format);
    std::vsnprintf(buffer, sizeof buffer, format, args);
    va_end(args);
    return buffer;
}

void EnemyBombInstallRecorder() {
    EnemyCalls.explosionParticle = [](const VxVector*, const VxVector* v, float size) {
        g_enemyBombLog.push_back(EnemyBombFmt("particle (%g %g %g) %g", v->x, v->y, v->z, size));
    };
    EnemyCalls.playSoundAt = [](const VxVector*, int32_t id, uint32_t owner, int32_t priority,
                                int32_t volume) -> uint8_t {
        g_enemyBombLog.push_back(EnemyBombFmt("sound %#x %u %d %d", id, owner, priority, volume));
        return 0;
    };
    EnemyCalls.stopOwnerSounds = [](uint32_t) {};
    EnemyCalls.vibrate = [](int32_t player, int32_t value, int32_t frames, int32_t strength) {
        g_enemyBombLog.push_back(EnemyBombFmt("vibrate %d %d %d %d", player, value, frames, strength));
    };
    EnemyCalls.loadTexlist = [](const char* name, VxTexlist*) -> int32_t {
        g_enemyBombLog.push_back(EnemyBombFmt("load %s", name));
        return 1;
    };
    EnemyCalls.releaseTexlist = [](VxTexlist*) -> int32_t { return 0; };
    EnemyCalls.drawModel = [](VxChunkModel*) {};
    EnemyCalls.materialColour = [](float, float, float, float) {};
}

bool Logged(const std::string& entry) {
    for (const std::string& s : g_enemyBombLog)
        if (s == entry) return true;
    return false;
}

// Live tasks of a level with the exec.
int EnemyBombLiveTasks(int level, TaskCallback exec) {
    int n = 0;
    Task* head = TaskLevelHeads[level];
    if (head == nullptr) return 0;
    Task* t = head;
    do {
        if (t->exec == exec) ++n;
        t = t->next;
    } while (t != nullptr && t != head);
    return n;
}

// The kind of the first live explosion, -1 when none.
int ExplosionKind() {
    Task* head = TaskLevelHeads[3];
    if (head == nullptr) return -1;
    Task* t = head;
    do {
        if (t->exec == &ExplosionExec) return reinterpret_cast<ExplosionWork*>(t->userWork)->kind;
        t = t->next;
    } while (t != nullptr && t != head);
    return -1;
}

// The random numbers in [0, 1) the game's generator gives after the seed.
std::vector<float> EnemyBombDraws(uint32_t seed, int count) {
    crt::srand(seed);
    std::vector<float> r;
    for (int i = 0; i < count; ++i) r.push_back(float(crt::rand()) / 32768.0f);
    return r;
}

class EnemyBombTest : public LandTestBase {
protected:
    void SetUp() override {
        LandTestBase::SetUp();
        fixture::LandTableSpec t;
        t.models = {FlatQuad(-100, 100, -100, 100, 0)};
        t.entries = {Entry({0, 0, 0}, t.models[0].radius + 60, kLandSolid, 0)};
        t.visibleCount = 0;
        ASSERT_NE(StartScene(t), nullptr);
        CollisionResetAll();
        TwoPlayerMode = 0;
        FrozenPlayersMask = 0;
        ScatteredRingCount = 0;
        HudScatteredRingCount = 0;
        EnemyBombTexHolder.task = nullptr;
        ExplosionTexHolder.task = nullptr;
        g_enemyBombLog.clear();
        EnemyBombInstallRecorder();
        player_ = ObjectWork{};
        player_.pos = {0.0f, 0.0f, 0.0f};
        PlayerObjectWorks[0] = &player_;
        crt::srand(0xDEAD0CABu);
    }
    void TearDown() override {
        FreeAllTasks();
        SweepDeferredFree(1);
        PlayerObjectWorks[0] = nullptr;
        PlayerObjectWorks[1] = nullptr;
        TwoPlayerMode = 0;
        FrozenPlayersMask = 0;
        ResetEnemyCalls();
        LandTestBase::TearDown();
    }
    // One frame of the bomb: its exec (a freed task's reads null).
    static void Frame(Task* bomb) {
        if (bomb->exec != nullptr) bomb->exec(bomb);
    }

    ObjectWork player_{};
};

// ---- The lob

TEST_F(EnemyBombTest, LobbedBombFliesAtTheNearestPlayerAtASpeedByDistance) {
    struct Case {
        float distance;
        float speed;
    } cases[] = {{50.0f, 0.65f}, {80.0f, 1.04f}, {100.0f, 1.2f}, {250.0f, 1.2f}};
    for (const Case& c : cases) {
        // The player off to +x and +z at the same height as the bomb.
        const float d = c.distance / std::sqrt(2.0f);
        player_.pos = {10.0f + d, 50.0f, -20.0f + d};
        const VxVector at = {10.0f, 50.0f, -20.0f};
        Task* bomb = CreateEnemyBomb(nullptr, &at, kBombPlain, kBombLob);
        ASSERT_NE(bomb, nullptr);
        const EnemyWork* e = GetEnemyWork(bomb);
        ASSERT_NE(e, nullptr);
        EXPECT_NEAR(std::hypot(e->velocity.x, e->velocity.z), c.speed, 1e-4f) << c.distance;
        EXPECT_FLOAT_EQ(e->velocity.y, 2.0f);
        // Toward the player: equal parts of x and z.
        EXPECT_NEAR(e->velocity.x, c.speed / std::sqrt(2.0f), 1e-4f);
        EXPECT_NEAR(e->velocity.z, c.speed / std::sqrt(2.0f), 1e-4f);
        EXPECT_EQ(bomb->objectWork->action, kBombFlying);
        FreeTask(bomb);
    }
}

TEST_F(EnemyBombTest, LobWithoutAnyPlayerOnlyRisesAndKeepsItsFacing) {
    PlayerObjectWorks[0] = nullptr;
    const VxVector at = {0.0f, 50.0f, 0.0f};
    Task* bomb = CreateEnemyBomb(nullptr, &at, kBombPlain, kBombLob);
    ASSERT_NE(bomb, nullptr);
    const EnemyWork* e = GetEnemyWork(bomb);
    ASSERT_NE(e, nullptr);
    EXPECT_EQ(e->velocity.x, 0.0f);
    EXPECT_EQ(e->velocity.z, 0.0f);
    EXPECT_EQ(e->velocity.y, 2.0f);
    EXPECT_EQ(bomb->objectWork->ang.y, 0);
}

TEST_F(EnemyBombTest, DropPlaysItsSoundAndLoadsTheTexturesOnce) {
    const VxVector at = {0.0f, 50.0f, 0.0f};
    Task* a = CreateEnemyBomb(nullptr, &at, kBombPlain, kBombDrop);
    Task* b = CreateEnemyBomb(nullptr, &at, kBombContact, kBombDrop);
    ASSERT_NE(a, nullptr);
    ASSERT_NE(b, nullptr);
    EXPECT_TRUE(Logged("sound 0x4004 0 0 0"));
    int loads = 0;
    for (const std::string& s : g_enemyBombLog) loads += s == "load E_BOMTEX" ? 1 : 0;
    EXPECT_EQ(loads, 1);
    EXPECT_TRUE(Logged("load E_EXPTEX"));
    EXPECT_EQ(GetEnemyWork(a)->velocity.x, 0.0f);
    EXPECT_EQ(GetEnemyWork(a)->velocity.y, 0.0f);
}

// ---- Flight and landing

TEST_F(EnemyBombTest, TouchesDuringTheFirstTwentyFlightFramesDoNothing) {
    player_.pos = {0.0f, 300.0f, 0.0f};
    const VxVector at = {0.0f, 280.0f, 0.0f};  // far above the floor: no landing in this test
    Task* bomb = CreateEnemyBomb(nullptr, &at, kBombPlain, kBombDrop);
    ASSERT_NE(bomb, nullptr);
    int explodedAt = 0;
    for (int frame = 1; frame <= 30 && explodedAt == 0; ++frame) {
        bomb->objectWork->flags |= 0x04;  // a side touch, as the collision pass reports it
        Frame(bomb);
        if (bomb->objectWork->action == kBombExploding) explodedAt = frame;
    }
    // The test looks at the frame counter after frame 20: the 22nd exec sees 21.
    EXPECT_EQ(explodedAt, 22);
}

TEST_F(EnemyBombTest, ContactBombExplodesOnTheFrameItLands) {
    const VxVector at = {0.0f, 6.0f, 0.0f};
    Task* bomb = CreateEnemyBomb(nullptr, &at, kBombContact, kBombDrop);
    ASSERT_NE(bomb, nullptr);
    const EnemyWork* e = GetEnemyWork(bomb);
    int frame = 0;
    for (; frame < 100 && bomb->objectWork->action == kBombFlying; ++frame) Frame(bomb);
    ASSERT_EQ(bomb->objectWork->action, kBombExploding);
    EXPECT_NE(e->flags & kEnemyOnGround, 0);  // it landed on this frame
    EXPECT_LT(bomb->objectWork->pos.y, 4.0f);
    EXPECT_EQ(ExplosionKind(), 0);  // on the ground
    EXPECT_EQ(bomb->display, nullptr);
}

TEST_F(EnemyBombTest, PlainBombComesToRestAndTicksAtShrinkingIntervalsThenExplodes) {
    const VxVector at = {0.0f, 20.0f, 0.0f};
    Task* bomb = CreateEnemyBomb(nullptr, &at, kBombPlain, kBombDrop);
    ASSERT_NE(bomb, nullptr);
    ObjectWork* o = bomb->objectWork;
    int frame = 0;
    for (; frame < 400 && o->action == kBombFlying; ++frame) Frame(bomb);
    ASSERT_EQ(o->action, kBombResting);
    EXPECT_EQ(bomb->display, &DisplayRestingBomb);
    EXPECT_EQ(o->kind, 15);  // the fuse step
    // Each tick lowers the fuse step; the frames between ticks shrink by one,
    // from 17 counted with both tick frames (16 apart) down to 3 (2 apart).
    std::vector<int> ticks;
    int last = o->kind;
    int restFrame = 0;
    for (; restFrame < 400 && o->action == kBombResting; ++restFrame) {
        Frame(bomb);
        if (o->kind != last) {
            ticks.push_back(restFrame + 1);
            last = o->kind;
        }
    }
    ASSERT_EQ(ticks.size(), 15u);
    EXPECT_EQ(ticks[0], 16);
    for (size_t i = 1; i < ticks.size(); ++i) EXPECT_EQ(ticks[i] - ticks[i - 1], int(16 - i)) << i;
    EXPECT_EQ(o->action, kBombExploding);  // on the frame the fuse reached 0
    EXPECT_EQ(ticks.back(), restFrame);
}

TEST_F(EnemyBombTest, PlainBombInFlightDrawsThreeUnusedNumbersAContactBombNone) {
    struct Case {
        uint8_t kind;
        int draws;
    } cases[] = {{kBombPlain, 3}, {kBombLarge, 3}, {kBombContact, 0}};
    for (const Case& c : cases) {
        player_.pos = {0.0f, 200.0f, 0.0f};
        const VxVector at = {0.0f, 200.0f, 0.0f};
        Task* bomb = CreateEnemyBomb(nullptr, &at, c.kind, kBombDrop);
        ASSERT_NE(bomb, nullptr);
        crt::srand(1234);
        Frame(bomb);
        const int next = crt::rand();
        const std::vector<float> expected = EnemyBombDraws(1234, c.draws + 1);
        EXPECT_EQ(float(next) / 32768.0f, expected.back()) << int(c.kind);
        FreeTask(bomb);
    }
}

// ---- The blast

TEST_F(EnemyBombTest, PlainBlastInTheAirMakesItsEffectsAndGrowsToTwentyFive) {
    player_.pos = {0.0f, 100.0f, 0.0f};
    const VxVector at = {0.0f, 100.0f, 0.0f};
    Task* bomb = CreateEnemyBomb(nullptr, &at, kBombPlain, kBombExplodeNow);
    ASSERT_NE(bomb, nullptr);
    ObjectWork* o = bomb->objectWork;
    EXPECT_EQ(o->action, kBombExploding);
    EXPECT_EQ(ExplosionKind(), 1);  // not on the ground
    EXPECT_EQ(EnemyBombLiveTasks(3, &SparkExecute), 48);
    EXPECT_EQ(EnemyBombLiveTasks(3, &ScrapBitExec), 16);
    EXPECT_TRUE(Logged("particle (0 0 0) 15"));
    EXPECT_TRUE(Logged("sound 0x4019 0 0 90"));
    EXPECT_TRUE(Logged("vibrate 0 7 0 3"));
    EXPECT_FALSE(Logged("sound 0x401b 0 0 10"));
    // Blast shape on, body shape off.
    EXPECT_EQ(o->collision->shapes[1].flags & kShapeDisabled, 0u);
    EXPECT_NE(o->collision->shapes[0].flags & kShapeDisabled, 0u);
    std::vector<float> sizes;
    for (int i = 0; i < 22; ++i) {
        sizes.push_back(o->scale.x);
        Frame(bomb);
    }
    EXPECT_EQ(sizes.front(), 5.0f);
    for (int i = 1; i <= 20; ++i) EXPECT_EQ(sizes[size_t(i)], 5.0f + float(i));
    EXPECT_EQ(o->scale.x, 25.0f);
    EXPECT_EQ(o->collision->shapes[1].a, 25.0f);
    // Then the fade value falls by 0.05 a frame in single precision until it
    // is below -1.0; the bomb is done and freed on that frame.
    float fade = 0.0f;
    int fadeFrames = 0;
    while (!(fade < -1.0f)) {
        fade -= 0.05f;
        ++fadeFrames;
    }
    int frames = 2;  // the two fade frames already run above
    while (bomb->exec == &EnemyBombExecutor && frames < 100) {
        Frame(bomb);
        ++frames;
    }
    EXPECT_EQ(frames, fadeFrames);
    EXPECT_EQ(o->action, kBombDone);
    EXPECT_EQ(bomb->exec, &FreeTask);
}

TEST_F(EnemyBombTest, LargeBlastGrowsToThirtyEightWithItsOwnEffects) {
    player_.pos = {0.0f, 100.0f, 0.0f};
    const VxVector at = {0.0f, 100.0f, 0.0f};
    Task* bomb = CreateEnemyBomb(nullptr, &at, kBombLarge, kBombExplodeNow);
    ASSERT_NE(bomb, nullptr);
    EXPECT_EQ(ExplosionKind(), 3);
    EXPECT_EQ(EnemyBombLiveTasks(3, &SparkExecute), 80);
    EXPECT_EQ(EnemyBombLiveTasks(3, &ScrapBitExec), 48);
    EXPECT_TRUE(Logged("particle (0 0 0) 25"));
    EXPECT_TRUE(Logged("sound 0x401a 0 0 127"));
    EXPECT_TRUE(Logged("vibrate 0 15 0 5"));
    for (int i = 0; i < 40; ++i) Frame(bomb);
    EXPECT_EQ(bomb->objectWork->scale.x, 38.0f);
}

TEST_F(EnemyBombTest, RestingBombOnTheGroundBlastsWithExplosionKindZeroAndTwoPlayerPlayDoesNotRumble) {
    for (int two = 0; two < 2; ++two) {
        TwoPlayerMode = uint8_t(two);
        g_enemyBombLog.clear();
        const VxVector at = {0.0f, 20.0f, 0.0f};
        Task* bomb = CreateEnemyBomb(nullptr, &at, kBombPlain, kBombDrop);
        ASSERT_NE(bomb, nullptr);
        for (int frame = 0; frame < 600 && bomb->objectWork->action < kBombExploding; ++frame) Frame(bomb);
        ASSERT_EQ(bomb->objectWork->action, kBombExploding);
        EXPECT_EQ(ExplosionKind(), 0);
        EXPECT_TRUE(Logged("sound 0x4019 0 0 90"));
        EXPECT_EQ(Logged("vibrate 0 7 0 3"), two == 0) << two;
        FreeObjectTasks();  // the land manager stays
        SweepDeferredFree(1);
    }
}

TEST_F(EnemyBombTest, PillarBombPlaysItsOwnSoundAndGrowsBothBlastShapes) {
    player_.pos = {0.0f, 100.0f, 0.0f};
    const VxVector at = {0.0f, 100.0f, 0.0f};
    Task* bomb = CreateEnemyBomb(nullptr, &at, kBombPillar, kBombExplodeNow);
    ASSERT_NE(bomb, nullptr);
    ObjectWork* o = bomb->objectWork;
    EXPECT_EQ(o->action, kBombPillarBlast);
    EXPECT_TRUE(Logged("sound 0x401b 0 0 10"));
    for (int i = 0; i < 20; ++i) Frame(bomb);
    EXPECT_EQ(o->collision->shapes[1].a, 25.0f);
    EXPECT_EQ(o->collision->shapes[3].a, 25.0f);
    EXPECT_EQ(o->collision->shapes[3].flags & kShapeDisabled, 0u);
}

// ---- Held bombs, parents and the ring

TEST_F(EnemyBombTest, HeldBombGrowsIntoTheHandAndFliesWhenReleased) {
    Task* owner = CreateTaskWithWorks(kTaskWorkObject, 2, nullptr, "owner");
    const VxVector at = {0.0f, 60.0f, 0.0f};
    Task* bomb = CreateEnemyBomb(owner, &at, kBombPlain, kBombHeld);
    ASSERT_NE(bomb, nullptr);
    ObjectWork* o = bomb->objectWork;
    EXPECT_EQ(o->action, kBombWaiting);
    EXPECT_EQ(o->scale.x, 0.0f);
    FrozenPlayersMask = 1;  // a time stop: no growth
    for (int i = 0; i < 5; ++i) Frame(bomb);
    EXPECT_EQ(o->scale.x, 0.0f);
    FrozenPlayersMask = 0;
    for (int i = 0; i < 9; ++i) Frame(bomb);
    EXPECT_LT(o->scale.x, 1.0f);
    Frame(bomb);  // ten steps of 0.1
    EXPECT_FLOAT_EQ(o->scale.x, 1.0f);
    EXPECT_EQ(o->pos.y, 60.0f);  // it waits in the hand
    o->flags &= uint16_t(~kBombHeldFlag);
    Frame(bomb);
    EXPECT_EQ(o->action, kBombFlying);
    Frame(bomb);
    EXPECT_LT(o->pos.y, 60.0f);
    // The owner is freed: the bomb goes with it.
    owner->exec = &FreeTask;
    Frame(bomb);
    EXPECT_EQ(bomb->exec, &FreeTask);
}

TEST_F(EnemyBombTest, BlastThatTouchesAPlayerTellsTheBombAndItsOwner) {
    const CollisionShape body = {0, 0, 0x77, 0, 0, {0.0f, 0.0f, 0.0f}, 5.0f, 0.0f, 0.0f, 0, 0, 0};
    Task* owner = CreateTaskWithWorks(kTaskWorkObject, 2, nullptr, "owner");
    Task* hero = CreateTaskWithWorks(kTaskWorkObject, 1, nullptr, "hero");
    ASSERT_NE(owner, nullptr);
    ASSERT_NE(hero, nullptr);
    ASSERT_EQ(CollisionInit(hero, &body, 1, 0), 1);  // class 0: a player
    Task* other = CreateTaskWithWorks(kTaskWorkObject, 2, nullptr, "other");
    ASSERT_EQ(CollisionInit(other, &body, 1, 4), 1);
    player_.pos = {0.0f, 100.0f, 0.0f};
    const VxVector at = {0.0f, 100.0f, 0.0f};
    for (Task* partner : {other, hero}) {
        owner->objectWork->flags = 0;
        Task* bomb = CreateEnemyBomb(owner, &at, kBombPlain, kBombExplodeNow);
        ASSERT_NE(bomb, nullptr);
        ASSERT_EQ(bomb->objectWork->action, kBombExploding);
        // The blast shape touched the partner in the collision pass.
        CollisionRecord* r = bomb->objectWork->collision;
        r->hits[0] = CollisionHit{1, 0, 0, partner};
        r->hits[1].partnerShape = 0xFF;
        r->hitCount = 1;
        Frame(bomb);
        const bool player = partner == hero;
        EXPECT_EQ((bomb->spare[1] & 0x200) != 0, player);
        EXPECT_EQ((owner->objectWork->flags & 0x200) != 0, player);
        FreeTask(bomb);
    }
}

TEST_F(EnemyBombTest, KindFourIsAPlainBombWhenTheDrawIsBelowNinetyFivePercent) {
    // Seeds whose first draw falls on either side of 0.95, found with the
    // generator itself.
    uint32_t low = 0, high = 0;
    for (uint32_t seed = 1; seed < 100000 && (low == 0 || high == 0); ++seed) {
        const float r = EnemyBombDraws(seed, 1)[0];
        if (r < 0.95f && low == 0) low = seed;
        if (!(r < 0.95f) && high == 0) high = seed;
    }
    ASSERT_NE(low, 0u);
    ASSERT_NE(high, 0u);
    player_.pos = {0.0f, 50.0f, 40.0f};
    const VxVector at = {0.0f, 50.0f, 0.0f};

    crt::srand(low);
    Task* bomb = CreateEnemyBomb(nullptr, &at, kBombRing, kBombLob);
    ASSERT_NE(bomb, nullptr);
    EXPECT_EQ(bomb->exec, &EnemyBombExecutor);
    EXPECT_EQ(bomb->objectWork->nextAction, kBombPlain);
    EXPECT_NE(GetEnemyWork(bomb), nullptr);
    EXPECT_EQ(ScatteredRingCount, 0);

    for (int32_t variant : {kBombLob, kBombDrop, kBombExplodeNow}) {
        crt::srand(high);
        Task* ring = CreateEnemyBomb(nullptr, &at, kBombRing, variant);
        ASSERT_NE(ring, nullptr);
        EXPECT_EQ(ring->exec, &Tobitiri) << variant;
        EXPECT_FLOAT_EQ(ring->objectWork->pos.y, 40.0f);
    }
    EXPECT_EQ(ScatteredRingCount, 3);
    EXPECT_EQ(HudScatteredRingCount, 3);

    crt::srand(high);
    Task* held = CreateEnemyBomb(nullptr, &at, kBombRing, kBombHeld);
    ASSERT_NE(held, nullptr);
    EXPECT_EQ(held->exec, &EnemyBombExecutor);
    EXPECT_EQ(held->objectWork->nextAction, kBombRing);
    EXPECT_EQ(held->display, &DisplayRingBomb);
    EXPECT_EQ(ScatteredRingCount, 3);
}

TEST_F(EnemyBombTest, ReleasedRingNeverFliesOrRests) {
    uint32_t high = 0;
    for (uint32_t seed = 1; seed < 100000 && high == 0; ++seed)
        if (!(EnemyBombDraws(seed, 1)[0] < 0.95f)) high = seed;
    crt::srand(high);
    const VxVector at = {0.0f, 50.0f, 0.0f};
    Task* ring = CreateEnemyBomb(nullptr, &at, kBombRing, kBombHeld);
    ASSERT_NE(ring, nullptr);
    ASSERT_EQ(ring->objectWork->nextAction, kBombRing);
    EXPECT_EQ(GetEnemyWork(ring), nullptr);
    EXPECT_EQ(ring->objectWork->collision, nullptr);
    for (int i = 0; i < 12; ++i) Frame(ring);
    ring->objectWork->flags &= uint16_t(~kBombHeldFlag);
    for (int i = 0; i < 30; ++i) Frame(ring);
    EXPECT_EQ(ring->objectWork->action, kBombFlying);
    EXPECT_EQ(ring->objectWork->pos.y, 50.0f);
    // Even a state it could only reach by a mistake runs nothing.
    ring->objectWork->action = kBombResting;
    Frame(ring);
    EXPECT_EQ(ring->objectWork->pos.y, 50.0f);
    EXPECT_EQ(ring->exec, &EnemyBombExecutor);
}

TEST_F(EnemyBombTest, FrozenBombStopsItsFuseButKeepsTestingContact) {
    const VxVector at = {0.0f, 20.0f, 0.0f};
    Task* bomb = CreateEnemyBomb(nullptr, &at, kBombPlain, kBombDrop);
    ASSERT_NE(bomb, nullptr);
    ObjectWork* o = bomb->objectWork;
    for (int frame = 0; frame < 400 && o->action == kBombFlying; ++frame) Frame(bomb);
    ASSERT_EQ(o->action, kBombResting);
    FrozenPlayersMask = 1;
    for (int i = 0; i < 100; ++i) Frame(bomb);
    EXPECT_EQ(o->kind, 15);
    EXPECT_EQ(o->action, kBombResting);
    o->flags |= 0x04;
    Frame(bomb);
    EXPECT_EQ(o->action, kBombExploding);
}

// ---- Drawing

class EnemyBombDrawTest : public modeltest::ModelScene {
protected:
    void SetUp() override {
        ModelScene::SetUp();
        if (HasFatalFailure()) return;
        InstallAllocatorTable();
        FreeAllTasks();
        SweepDeferredFree(1);
        ResetEnemyCalls();
        // The bombs' light: white ambient only.
        saved_ = StageLights[8];
        StageLights[8] = StageLight{{0.0f, -1.0f, 0.0f}, 0.0f, 1.0f, {1.0f, 1.0f, 1.0f}};
        StageLightOverrides[8].flags = 0;
    }
    void TearDown() override {
        StageLights[8] = saved_;
        FreeAllTasks();
        SweepDeferredFree(1);
        ModelScene::TearDown();
    }
    StageLight saved_{};
};

TEST_F(EnemyBombDrawTest, RestingBombFlashesRedForTheThreeFramesAfterEachTick) {
    Task* bomb = CreateTaskWithWorks(kTaskWorkObject, 3, nullptr, "bomb");
    ASSERT_NE(bomb, nullptr);
    ObjectWork* o = bomb->objectWork;
    o->nextAction = kBombPlain;
    o->action = kBombResting;
    o->pos = {0.0f, 0.0f, -3.0f};
    o->scale = {1.0f, 1.0f, 1.0f};
    uint32_t plain = 0;
    for (uint16_t counter : {3, 0, 1, 2, 7}) {
        ClearFrame();
        o->spare = counter;  // frames since the last tick
        DisplayRestingBomb(bomb);
        const uint32_t centre = Pixel(Frame(), 320, 240) & 0x00FFFFFFu;
        if (counter <= 2) {
            EXPECT_TRUE(modeltest::Near(centre, 0xFF0000u, 8)) << counter << std::hex << " " << centre;
        } else {
            EXPECT_FALSE(modeltest::Near(centre, 0x000000u, 8)) << counter;  // the bomb is there
            EXPECT_LT((centre >> 16) & 0xFF, 0x80u) << counter;              // and not red
            if (plain == 0) plain = centre;
            EXPECT_EQ(centre, plain);  // the override was put back after the flash
        }
    }
}

TEST_F(EnemyBombDrawTest, PillarBlastIsATallNarrowColumn) {
    Task* bomb = CreateTaskWithWorks(kTaskWorkObject, 3, nullptr, "bomb");
    ASSERT_NE(bomb, nullptr);
    ObjectWork* o = bomb->objectWork;
    o->nextAction = kBombPillar;
    o->pos = {0.0f, -5.0f, -3.0f};  // raised by 5 to the view's centre
    o->scale = {0.3f, 0.0f, 1.0f};
    ClearFrame();
    DisplayPillarBlast(bomb);
    const std::vector<uint8_t> frame = Frame();
    int px = 0, py = 0;
    // The column: 0.3 wide, 10 tall (5 above and below its centre), 8 from the eye.
    EXPECT_FALSE(modeltest::Near(Pixel(frame, 320, 240) & 0x00FFFFFFu, 0u, 8));
    Project(0.0f, 3.0f * 5.0f / 8.0f, &px, &py);  // 3 above the centre, seen at depth 8
    EXPECT_FALSE(modeltest::Near(Pixel(frame, 320, py) & 0x00FFFFFFu, 0u, 8));
    Project(1.0f * 5.0f / 8.0f, 0.0f, &px, &py);  // 1 to the side: beyond its half width
    EXPECT_TRUE(modeltest::Near(Pixel(frame, px, 240) & 0x00FFFFFFu, 0u, 8));
}

TEST_F(EnemyBombDrawTest, TheSampleTreeHoldsTheBombTextures) {
    static VxTexTableEntry table[kVxTextureTableSize];
    static VxTexInfo pool[kVxTextureTableSize];
    vxInitTextureTable(table);
    vxInitTextureInfoPool(pool);
    vxLoadedTextureCount = 0;
    testtree::ResourceTree tree;
    std::string error;
    ASSERT_TRUE(WriteSampleTree(tree.Root(), SampleTreeOptions(), &error)) << error;
    EnemyBombTexHolder.task = nullptr;
    LoadEnemyBombTextures();
    ASSERT_NE(EnemyBombTexHolder.task, nullptr);
    const VxTexlist* list = EnemyBombTexHolder.list;
    ASSERT_EQ(list->count, 3u);
    for (uint32_t i = 0; i < 3; ++i) EXPECT_NE(list->textures[i].entry, nullptr) << i;
    FreeAllTasks();
    EXPECT_EQ(EnemyBombTexHolder.task, nullptr);
    vxReleaseAllTextures();
}

}  // namespace
