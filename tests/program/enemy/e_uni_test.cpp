// E UNI, the round walker with its ring of spikes or orbs: the variant and
// home range from the placement, the satellites' orbits and turning, the
// orbs' spread while the body chases and their burst, the walking sound and
// its end with the last satellite, a destroyed body's satellites ending the
// frame after, the score, the turn back toward home with its two random
// numbers, and the spikes' drawing with their four-frame motion.
#include "src/enemy/e_uni.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "platform/crt.h"
#include "port/vx_angle.h"
#include "src/enemy/enemy.h"
#include "src/kernel/game_flow.h"
#include "src/kernel/main_gc.h"
#include "src/kernel/world_freeze.h"
#include "src/land/c_colli.h"
#include "src/object/o_itembox.h"
#include "src/object/set.h"
#include "src/object/stage_lights.h"
#include "src/player/player.h"
#include "support/land_scene.h"
#include "tests/support/model_scene.h"

namespace {

using namespace landtest;

struct UniCall {
    int frame;
    std::string what;
    VxVector at;
    int32_t n;
    float f;
};
std::vector<UniCall> g_uniLog;
int g_uniFrame = 0;
int32_t g_uniSpin = 0;

void UniNote(const char* what, VxVector at = {}, int32_t n = 0, float f = 0.0f) {
    g_uniLog.push_back({g_uniFrame, what, at, n, f});
}

void UniInstallRecorders() {
    UniCalls.soundAt = [](const VxVector* p, int32_t id, uint32_t, int32_t, int32_t) -> uint8_t {
        UniNote("sound", *p, id);
        return 0;
    };
    UniCalls.countDestructed = [](int32_t points) { UniNote("score", {}, points); };
    UniCalls.spinAttack = [](Task*) -> int32_t { return g_uniSpin; };
    UniCalls.spawnDebris = [](const ObjectWork* o, VxChunkModel* const* models, VxTexlist*) {
        int n = 0;
        while (models != nullptr && models[n] != nullptr) ++n;
        UniNote("debris", o->pos, n);
    };
    UniCalls.createBall = [](int32_t player, VxObject*, VxTexlist*, const VxVector* scale, const VxVector*) -> Task* {
        UniNote("ball", *scale, player);
        return nullptr;
    };
    UniCalls.explosionParticle = [](const VxVector* p, float size) { UniNote("particle", *p, 0, size); };
    UniCalls.snowPowder = [](const VxVector* p, const VxVector* v, float size) { UniNote("powder", *p, 0, size); };
    UniCalls.debugLine = [](const char* line) { UniNote(line); };
    EnemyCalls.loadTexlist = [](const char*, VxTexlist*) -> int32_t { return 1; };
    EnemyCalls.releaseTexlist = [](VxTexlist*) -> int32_t { return 0; };
    EnemyCalls.explosionParticle = [](const VxVector*, const VxVector*, float) {};
    EnemyCalls.playSoundAt = [](const VxVector*, int32_t, uint32_t, int32_t, int32_t) -> uint8_t { return 0; };
    EnemyCalls.stopOwnerSounds = [](uint32_t) {};
    EnemyCalls.gardenDrive = [](const VxVector*) {};
    EnemyCalls.minimalAt = [](float, float, float) {};
    EnemyCalls.countBlastKill = [](ObjectWork*) {};
    EnemyCalls.registerHuntPiece = [](int32_t, int32_t, const VxVector*) {};
    EnemyCalls.findHuntPiece = [](int32_t, int32_t, const VxVector*) -> int32_t { return 0; };
    EnemyCalls.collectHuntPiece = [](int32_t, int32_t, int32_t, const VxVector*) {};
}

std::vector<UniCall> UniCalled(const std::string& what) {
    std::vector<UniCall> out;
    for (const UniCall& c : g_uniLog)
        if (c.what == what) out.push_back(c);
    return out;
}

// The satellites (child tasks) of a body.
std::vector<Task*> UniSatellites(Task* body) {
    std::vector<Task*> out;
    Task* first = body->child;
    if (first == nullptr) return out;
    Task* t = first;
    do {
        out.push_back(t);
        t = t->next;
    } while (t != nullptr && t != first);
    return out;
}

class EUniTest : public LandTestBase {
protected:
    void SetUp() override {
        LandTestBase::SetUp();
        fixture::LandTableSpec t;
        t.models = {FlatQuad(-400, 400, -400, 400, 0)};
        t.entries = {Entry({0, 0, 0}, t.models[0].radius + 60, kLandSolid, 0)};
        t.visibleCount = 0;
        ASSERT_NE(StartScene(t), nullptr);
        CollisionResetAll();
        ClearEnemyGroupCounts();
        TimeStopMask = 0;
        TwoPlayerMode = 0;
        BlastAreaHook = nullptr;
        UniTexHolder.task = nullptr;
        GhoraTexHolder.task = nullptr;
        g_uniLog.clear();
        g_uniFrame = 0;
        g_uniSpin = 0;
        UniInstallRecorders();
        for (int p = 0; p < kPlayerSlotCount; ++p) PlayerObjectWorks[p] = nullptr;
        // A player within the range test's reach (410) but out of sight.
        PlacePlayer({0, 0, 300});
        crt::srand(0xDEAD0CABu);
    }
    void TearDown() override {
        FreeAllTasks();
        SweepDeferredFree(1);
        for (int p = 0; p < kPlayerSlotCount; ++p) PlayerObjectWorks[p] = nullptr;
        TimeStopMask = 0;
        ResetUniCalls();
        ResetEnemyCalls();
        LandTestBase::TearDown();
    }

    // A placement of E UNI as the set file gives it (level 2, a live slot of
    // the default range), loaded by its first frame.
    Task* Uni(float scaleX, float scaleZ = 0.0f, VxVector at = {0, 0, 0}, int32_t angY = 0x00FF) {
        Task* t = CreateTaskWithWorks(kTaskWorkObject, 2, &EnemyUniExec, "E UNI");
        EXPECT_NE(t, nullptr);
        if (t == nullptr) return nullptr;
        t->objectWork->pos = at;
        t->objectWork->ang = {0, angY, 0};
        t->objectWork->scale = {scaleX, 0.0f, scaleZ};
        slot_ = SetObjectSlot{};
        slot_.flags = 0x8001;
        slot_.task = t;
        slot_.unloadRangeSquared = 168100.0f;
        t->setEntry = &slot_;
        Frames(1);
        return t;
    }
    void PlacePlayer(VxVector at) {
        player_ = ObjectWork{};
        player_.pos = at;
        PlayerObjectWorks[0] = &player_;
    }
    // Frames of the task levels, the collision pass after each.
    void Frames(int n) {
        for (int i = 0; i < n; ++i) {
            ExecAllTaskLevels();
            CollisionPass();
            ++GlobalFrameCounter;
            ++g_uniFrame;
        }
    }

    SetObjectSlot slot_{};
    ObjectWork player_{};
};

TEST_F(EUniTest, ThePlacementsXScaleChoosesSpikesOrOrbsAndItsZScaleTheHomeRange) {
    struct Case {
        float scaleX, scaleZ;
        int variant;
        float range2;
    };
    const Case cases[] = {
        {1.5f, 20.0f, 1, 100.0f * 100.0f}, {2.0f, 0.0f, 0, 80.0f * 80.0f},  {-1.0f, 0.0f, 0, 80.0f * 80.0f},
        {0.0f, -30.0f, 0, 50.0f * 50.0f},  {1.0f, 10.0f, 1, 90.0f * 90.0f},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.scaleX);
        FreeAllTasks();
        SweepDeferredFree(1);
        Task* body = Uni(c.scaleX, c.scaleZ);
        ASSERT_NE(body, nullptr);
        EXPECT_EQ(body->objectWork->nextAction, c.variant);
        EXPECT_EQ(body->objectWork->action, kUniTurning);
        const EnemyWork* e = GetEnemyWork(body);
        ASSERT_NE(e, nullptr);
        EXPECT_FLOAT_EQ(e->nearRange2, c.range2);
        EXPECT_FLOAT_EQ(e->sightRange2, c.range2);
        const std::vector<Task*> sats = UniSatellites(body);
        ASSERT_EQ(sats.size(), 4u);
        for (Task* s : sats) {
            EXPECT_EQ(s->exec, c.variant == 1 ? &EnemyUniOrbExec : &EnemyUniSpikeExec);
            EXPECT_NE(GetEnemyWork(s), nullptr) << "each satellite keeps an EnemyWork";
            EXPECT_EQ(s->destructor, &EnemyDestructor);
            EXPECT_FLOAT_EQ(s->objectWork->scale.x, 12.0f);
        }
    }
}

TEST_F(EUniTest, SpikesCircleOnTheirTiltedOrbitsTurning640AFrameAndOrbs384) {
    // Satellites 3, 2, 1, 0: spikes (x, y) (7168, 8192), (7168, 40960),
    // (-7168, 90112), (-7168, 122880) modulo 65,536; orbs y 8192, 24576,
    // 40960, 57344 with x 0.
    const int32_t spikes[4][2] = {
        {7168, 8192}, {7168, 40960}, {-7168 & 0xFFFF, 90112 & 0xFFFF}, {-7168 & 0xFFFF, 122880 & 0xFFFF}};
    const int32_t orbs[4] = {8192, 24576, 40960, 57344};
    for (int variant = 0; variant < 2; ++variant) {
        SCOPED_TRACE(variant);
        FreeAllTasks();
        SweepDeferredFree(1);
        Task* body = Uni(float(variant), 0.0f, {0, 0, 0});
        ASSERT_NE(body, nullptr);
        std::vector<Task*> sats = UniSatellites(body);
        ASSERT_EQ(sats.size(), 4u);
        // Made by the body's loader, each ran once in the same frame, after it.
        const int32_t step = variant == 0 ? 640 : 384;
        int32_t before[4] = {};
        for (Task* s : sats) {
            const int index = s->objectWork->nextAction & 3;
            before[index] = s->objectWork->ang.y;
            if (variant == 0) {
                EXPECT_EQ(s->objectWork->ang.x & 0xFFFF, spikes[3 - index][0]) << index;
                EXPECT_EQ(s->objectWork->ang.y & 0xFFFF, (spikes[3 - index][1] + step) & 0xFFFF) << index;
            } else {
                EXPECT_EQ(s->objectWork->ang.x, 0) << index;
                EXPECT_EQ(s->objectWork->ang.y & 0xFFFF, (orbs[3 - index] + step) & 0xFFFF) << index;
            }
        }
        Frames(10);
        for (Task* s : sats) {
            const ObjectWork* o = s->objectWork;
            const int index = o->nextAction & 3;
            EXPECT_EQ(o->ang.y & 0xFFFF, (before[index] + 10 * step) & 0xFFFF) << index;
            // Placed on its orbit at the distance from the body (the frame's
            // turn comes after the placing).
            const ObjectWork* b = body->objectWork;
            const float d = std::sqrt((o->pos.x - b->pos.x) * (o->pos.x - b->pos.x) +
                                      (o->pos.y - b->pos.y) * (o->pos.y - b->pos.y) +
                                      (o->pos.z - b->pos.z) * (o->pos.z - b->pos.z));
            if (variant == 0) {
                EXPECT_NEAR(d, 12.0f, 0.5f) << index;
            }
        }
    }
}

TEST_F(EUniTest, OrbsSpreadToFiftyOnlyWhileTheBodyChasesByATenthAFrame) {
    Task* body = Uni(1.0f, 0.0f, {0, 0, 0});
    ASSERT_NE(body, nullptr);
    Frames(30);
    for (Task* s : UniSatellites(body)) EXPECT_FLOAT_EQ(s->objectWork->scale.x, 12.0f);
    // A player near home: the body chases, the orbs spread 0.1 a frame.
    PlacePlayer({20, 10, 0});
    int chaseFrames = 0;
    for (int i = 0; i < 500; ++i) {
        Frames(1);
        if (body->objectWork->action == kUniChasing) ++chaseFrames;
        else if (chaseFrames > 0) break;
    }
    ASSERT_GT(chaseFrames, 100);
    const std::vector<Task*> sats = UniSatellites(body);
    ASSERT_FALSE(sats.empty());
    for (Task* s : sats) {
        EXPECT_LE(s->objectWork->scale.x, 50.0f);
        EXPECT_GE(s->objectWork->scale.x, 12.0f);
    }
    const float spread = sats[0]->objectWork->scale.x;
    EXPECT_NEAR(spread, std::min(50.0f, 12.0f + 0.1f * float(chaseFrames)), 0.2f);
    // The player gone far: back toward 12 by a tenth a frame.
    player_.pos = {0, 0, 300};
    Frames(5);
    if (body->objectWork->action != kUniChasing) {
        for (Task* s : UniSatellites(body)) EXPECT_LT(s->objectWork->scale.x, spread);
    }
}

TEST_F(EUniTest, AnOrbTouchedBySomethingBurstsOnItsNextFrame) {
    Task* body = Uni(1.0f);
    ASSERT_NE(body, nullptr);
    Frames(3);
    std::vector<Task*> sats = UniSatellites(body);
    ASSERT_EQ(sats.size(), 4u);
    Task* orb = sats[0];
    // Something other than its body and siblings touched it in the pass.
    Task* stone = CreateTaskWithWorks(kTaskWorkObject, 4, nullptr, "stone");
    ASSERT_NE(stone, nullptr);
    CollisionRecord* r = orb->objectWork->collision;
    ASSERT_NE(r, nullptr);
    r->hits[0] = {0, 0, 0, stone};
    const VxVector at = orb->objectWork->pos;
    g_uniLog.clear();
    Frames(1);  // it sees the touch
    EXPECT_TRUE(UniCalled("particle").empty()) << "the burst comes on the next frame";
    Frames(1);
    const std::vector<UniCall> bursts = UniCalled("particle");
    ASSERT_EQ(bursts.size(), 1u);
    EXPECT_FLOAT_EQ(bursts[0].f, 6.0f);
    EXPECT_NEAR(bursts[0].at.x, at.x, 1.0f);
    Frames(1);
    EXPECT_EQ(UniSatellites(body).size(), 3u) << "the other orbs stay";
}

TEST_F(EUniTest, TheWalkingSoundComesEvery52Or43FramesAndStopsWithTheLastSatellite) {
    for (int variant = 0; variant < 2; ++variant) {
        SCOPED_TRACE(variant);
        FreeAllTasks();
        SweepDeferredFree(1);
        g_uniLog.clear();
        Task* body = Uni(float(variant));
        ASSERT_NE(body, nullptr);
        Frames(300);
        const std::vector<UniCall> sounds = UniCalled("sound");
        const int period = variant == 0 ? 52 : 43;
        ASSERT_GE(sounds.size(), size_t(300 / period - 1));
        for (const UniCall& s : sounds) EXPECT_EQ(s.n, variant == 0 ? 0x4008 : 0x4009);
        for (size_t i = 1; i < sounds.size(); ++i) EXPECT_EQ(sounds[i].frame - sounds[i - 1].frame, period);
        // Played at the body.
        EXPECT_NEAR(sounds.back().at.x, body->objectWork->pos.x, 1.0f);
        // Every satellite gone: no more steps heard.
        for (Task* s : UniSatellites(body)) FreeTask(s);
        ASSERT_EQ(body->child, nullptr);
        g_uniLog.clear();
        Frames(200);
        EXPECT_TRUE(UniCalled("sound").empty());
        EXPECT_NE(body->exec, &FreeTask) << "the body walks on";
    }
}

TEST_F(EUniTest, ADestroyedBodysSatellitesBurstAndEndTheFrameAfterForScore100Or200) {
    struct Case {
        int32_t spin;
        int32_t points;
        float variant;
    } const cases[] = {{0, 100, 0.0f}, {1, 200, 0.0f}, {0, 100, 1.0f}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.points);
        FreeAllTasks();
        SweepDeferredFree(1);
        g_uniLog.clear();
        g_uniSpin = c.spin;
        Task* body = Uni(c.variant);
        ASSERT_NE(body, nullptr);
        Frames(5);
        std::vector<Task*> sats = UniSatellites(body);
        ASSERT_EQ(sats.size(), 4u);
        body->objectWork->flags |= 0x4;  // hit, as the collision pass reports it
        const int hitFrame = g_uniFrame;
        Frames(1);
        ASSERT_EQ(body->objectWork->action, kUniDestroyed);
        EXPECT_NE(body->objectWork->flags & kUniDestroyedFlag, 0);
        const std::vector<UniCall> scores = UniCalled("score");
        ASSERT_EQ(scores.size(), 1u);
        EXPECT_EQ(scores[0].n, c.points);
        // Each satellite bursts (a particle of size 6) in the frame the body
        // was destroyed and ends on the next.
        const std::vector<UniCall> bursts = UniCalled("particle");
        ASSERT_EQ(bursts.size(), 4u);
        for (const UniCall& b : bursts) {
            EXPECT_EQ(b.frame, hitFrame);
            EXPECT_FLOAT_EQ(b.f, 6.0f);
        }
        EXPECT_EQ(UniCalled("E UNI: destroyed\n").size(), 1u);
        EXPECT_EQ(UniCalled("E UNI: spike burst\n").size(), c.variant == 0.0f ? 4u : 0u);
        for (Task* s : sats) EXPECT_EQ(s->exec, &FreeTask);
        Frames(1);
        EXPECT_EQ(UniCalled("debris").size(), 1u);
        EXPECT_EQ(UniSatellites(body).size(), 0u);
        EXPECT_EQ(UniCalled("particle").size(), 4u) << "no second burst";
    }
    g_uniSpin = 0;
}

TEST_F(EUniTest, BeyondItsHomeRangeItTurnsTowardARandomPointNearHome) {
    Task* body = Uni(0.0f, 20.0f, {0, 0, 0});  // home range 100
    ASSERT_NE(body, nullptr);
    Frames(40);  // the first turn ends; walking
    ASSERT_EQ(body->objectWork->action, kUniWalking);
    EnemyWork* e = GetEnemyWork(body);
    // Out beyond the range along +x, still on the floor.
    body->objectWork->pos.x = 130.0f;
    body->objectWork->pos.z = 40.0f;
    e->previousPosition = body->objectWork->pos;
    // The two numbers the turn draws next, from the same generator.
    const uint32_t seed = 0x1234u;
    crt::srand(seed);
    const float r1 = float(crt::rand()) / 32768.0f;
    const float r2 = float(crt::rand()) / 32768.0f;
    crt::srand(seed);
    Frames(1);
    ASSERT_EQ(body->objectWork->action, kUniTurning);
    const float dx = (r1 - 0.5f) * 100.0f * 0.2f - 130.0f;
    const float dz = (r2 - 0.5f) * 100.0f * 0.2f - 40.0f;
    const int32_t want = (crt::FloatToInt(std::atan2(dx, dz) * kRadiansToAngleF) - 0x4000) & 0xFFFF;
    EXPECT_EQ(e->targetAngle & 0xFFFF, want);
    // Then it walks back inside.
    Frames(600);
    const VxVector p = body->objectWork->pos;
    EXPECT_LT(p.x * p.x + p.z * p.z, 130.0f * 130.0f + 40.0f * 40.0f);
}

TEST_F(EUniTest, FrozenTheSatellitesAnimationAndTheBodysTurnHold) {
    Task* body = Uni(0.0f);
    ASSERT_NE(body, nullptr);
    Frames(2);
    Task* spike = UniSatellites(body)[0];
    const float frame = spike->objectWork->scale.y;
    const int32_t yaw = body->objectWork->ang.y;
    TimeStopMask = 1;
    Frames(20);
    EXPECT_FLOAT_EQ(spike->objectWork->scale.y, frame);
    EXPECT_EQ(body->objectWork->ang.y, yaw);
    TimeStopMask = 0;
    Frames(1);
    EXPECT_NEAR(spike->objectWork->scale.y, frame + 0.08f, 1e-5f);
}

// ---- Drawing

class EUniDrawTest : public modeltest::ModelScene {
protected:
    void SetUp() override {
        ModelScene::SetUp();
        if (HasFatalFailure()) return;
        InstallAllocatorTable();
        FreeAllTasks();
        SweepDeferredFree(1);
        ResetEnemyCalls();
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

TEST_F(EUniDrawTest, ASpikeDrawsInItsColourStretchingThroughItsFourFrames) {
    Task* spike = CreateTaskWithWorks(kTaskWorkObject, 3, nullptr, "spike");
    ASSERT_NE(spike, nullptr);
    ObjectWork* o = spike->objectWork;
    o->pos = {0.0f, 0.0f, -20.0f};  // 25 from the eye
    o->scale = {12.0f, 0.0f, 1.0f};
    int px = 0, py = 0;
    // 3.6 above the centre on its front face (1.2 nearer, 23.8 from the
    // eye): beyond the spike's half length 3.2 at frame 0, inside it at
    // frame 1 (stretched by 1.35).
    Project(0.0f, 3.6f * 5.0f / 23.8f, &px, &py);
    const uint8_t* want = kUniSpikeColour;
    for (float frame : {0.0f, 1.0f}) {
        SCOPED_TRACE(frame);
        o->scale.y = frame;
        ClearFrame();
        DisplayUniSpike(spike);
        const std::vector<uint8_t> picture = Frame();
        const uint32_t centre = Pixel(picture, 320, 240);
        const int r = int(centre >> 16 & 0xFF), g = int(centre >> 8 & 0xFF), b = int(centre & 0xFF);
        // The spike's green: green strong, red and blue well below.
        ASSERT_GT(want[1], want[0] + 100);
        ASSERT_GT(want[1], want[2] + 100);
        EXPECT_GT(g, 150);
        EXPECT_LT(r + 60, g);
        EXPECT_LT(b + 60, g);
        const uint32_t tip = Pixel(picture, px, py) & 0x00FFFFFFu;
        EXPECT_EQ(modeltest::Near(tip, 0u, 8), frame == 0.0f) << std::hex << tip;
        // Beside it: the background.
        Project(2.5f * 5.0f / 25.0f, 0.0f, &px, &py);
        EXPECT_TRUE(modeltest::Near(Pixel(picture, px, 240) & 0x00FFFFFFu, 0u, 8));
        Project(0.0f, 3.6f * 5.0f / 23.8f, &px, &py);
    }
}

}  // namespace
