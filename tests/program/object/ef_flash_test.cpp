// The explosion flash and its trail sparks: the burst's steps and spark
// count frame by frame, the explosion hook, spark motion (gravity, bounce,
// the predicted trail), the ring's limit, and what an off-screen frame shows.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <string>
#include <vector>

#include "platform/crt.h"
#include "port/vx_texlist.h"
#include "src/kernel/main_gc.h"
#include "src/kernel/memory.h"
#include "src/object/common_textures.h"
#include "src/object/ef_flash.h"
#include "src/object/ef_particles.h"
#include "src/object/ef_sparks.h"
#include "src/object/ef_tint.h"
#include "src/kernel/particlecore.h"
#include "src/kernel/task.h"
#include "src/kernel/texture.h"
#include "src/kernel/vx_line3d.h"
#include "tests/support/effect_scene.h"
#include "tests/support/level_tasks.h"
#include "tools/fixture/common_effect_textures.h"

namespace {

int32_t EfFlashLiveParticles(int32_t emitter) {
    int32_t n = 0;
    for (ParticleNode* p = CommonEmitter(emitter)->particles; p; p = p->next) ++n;
    return n;
}

int32_t SparkCount() { return TrailSparks != nullptr ? TrailSparks->count : 0; }

const TrailSpark& SparkAt(int32_t i) { return TrailSparks->sparks[(TrailSparks->start + i) % kSparkRingSlots]; }

struct HookCall {
    VxVector position, velocity;
    float size, depth;
};
std::vector<HookCall> gHookCalls;
void RecordHook(const VxVector* position, const VxVector* velocity, float size, float depth) {
    gHookCalls.push_back({*position, *velocity, size, depth});
}

class FlashTest : public effecttest::EffectTaskTest {
protected:
    void SetUp() override {
        EffectTaskTest::SetUp();
        ParticleFreeze = 0;
        ExplosionHook = nullptr;
        gHookCalls.clear();
        crt::srand(2468);
        effecttest::StartParticleCore();
    }
    void TearDown() override {
        ExplosionHook = nullptr;
        FreeEveryTask();
        EXPECT_EQ(TrailSparkTask, nullptr);
        EXPECT_EQ(TrailSparks, nullptr);
        EXPECT_EQ(LineSparkTask, nullptr);
        EXPECT_EQ(LineSparks, nullptr);
        ExpectBlocksReturned();
    }
};

TEST_F(FlashTest, ABurstShowsItsSpriteThenThreeSparksOnSeventeenFramesAndEnds) {
    ObjectWork* o = CreateFlash(1.0f, 2.0f, 3.0f, 20.0f);
    ASSERT_NE(o, nullptr);
    Task* flash = stagetest::FindTask(3, "FlashManager");
    ASSERT_NE(flash, nullptr);
    EXPECT_EQ(flash->objectWork, o);
    EXPECT_EQ(o->character, 3);
    EXPECT_EQ(o->scale.x, 20.0f);

    ExecAllTaskLevels();  // frame 1: the sprite
    EXPECT_EQ(o->action, 1);
    EXPECT_EQ(flash->destructor, &OnFlashFreed);
    EXPECT_EQ(EfFlashLiveParticles(kEmitExplosionSprite), 1);
    EXPECT_EQ(CommonEmitter(kEmitExplosionSprite)->particles->size, 20.0f);
    EXPECT_EQ(SparkCount(), 0);

    ExecAllTaskLevels();  // frame 2: the first sparks, their velocities as thrown
    ASSERT_EQ(SparkCount(), 3);
    const float s = 20.0f * 0.05f;
    for (int32_t i = 0; i < 3; ++i) {
        const TrailSpark& k = SparkAt(i);
        EXPECT_EQ(k.points[0].x, 1.0f);
        EXPECT_EQ(k.points[5].z, 3.0f);
        EXPECT_GE(k.velocity.x, -2.75f * s);
        EXPECT_LT(k.velocity.x, 2.75f * s);
        EXPECT_GE(k.velocity.y, -2.0f * s);
        EXPECT_LT(k.velocity.y, 3.5f * s);
        EXPECT_GE(k.velocity.z, -2.75f * s);
        EXPECT_LT(k.velocity.z, 2.75f * s);
        EXPECT_EQ(k.floor, -100000.0f);
        EXPECT_EQ(k.life, 80);
    }
    for (int frame = 3; frame <= 18; ++frame) ExecAllTaskLevels();
    EXPECT_EQ(SparkCount(), 51);  // 17 frames of 3
    EXPECT_EQ(o->action, 1);
    ExecAllTaskLevels();  // frame 19: the timer passes 7
    EXPECT_EQ(SparkCount(), 51);
    EXPECT_EQ(o->action, 2);
    ExecAllTaskLevels();  // frame 20: the exec becomes FreeTask
    ASSERT_EQ(stagetest::FindTask(3, "FlashManager"), flash);
    EXPECT_EQ(flash->exec, &FreeTask);
    ExecAllTaskLevels();  // frame 21: gone
    EXPECT_EQ(stagetest::FindTask(3, "FlashManager"), nullptr);

    // Sparks of frame n live through frames n+1 .. n+80.
    for (int frame = 22; frame <= 81; ++frame) ExecAllTaskLevels();
    EXPECT_EQ(SparkCount(), 51);
    ExecAllTaskLevels();  // frame 82: frame 2's sparks end
    EXPECT_EQ(SparkCount(), 48);
    for (int frame = 83; frame <= 97; ++frame) ExecAllTaskLevels();
    EXPECT_EQ(SparkCount(), 3);
    ASSERT_NE(TrailSparkTask, nullptr);
    ExecAllTaskLevels();  // frame 98: the last end, the task frees itself and the ring
    EXPECT_EQ(TrailSparkTask, nullptr);
    EXPECT_EQ(TrailSparks, nullptr);
    EXPECT_EQ(stagetest::FindTask(2, "SpSparkExec"), nullptr);
}

TEST_F(FlashTest, ZeroSparksPerFrameGivesOnlyTheSprite) {
    ObjectWork* o = CreateFlashKindEx(0.0f, 0.0f, 0.0f, 6.0f, 0, 2.5f);
    ASSERT_NE(o, nullptr);
    ExecAllTaskLevels();
    ASSERT_EQ(EfFlashLiveParticles(kEmitExplosionSprite), 1);
    EXPECT_EQ(CommonEmitter(kEmitExplosionSprite)->particles->depthOffset, 2.5f);
    for (int frame = 2; frame <= 21; ++frame) {
        ExecAllTaskLevels();
        EXPECT_EQ(TrailSparkTask, nullptr) << frame;
        EXPECT_EQ(TrailSparks, nullptr) << frame;
    }
    EXPECT_EQ(stagetest::FindTask(3, "FlashManager"), nullptr);
}

TEST_F(FlashTest, TheHookRunsFirstEvenWhenTheBurstCannotBeMade) {
    ExplosionHook = RecordHook;
    const size_t before = GameBlocksHeld();
    // Every allocation budget short of success: the hook still runs, nothing is left.
    int32_t allowed = 0;
    for (; allowed < 10; ++allowed) {
        SCOPED_TRACE(allowed);
        gHookCalls.clear();
        SetAllocationFailureAfter(allowed);
        ObjectWork* o = CreateFlashKindEx(4.0f, 5.0f, 6.0f, 9.0f, 2, 7.0f);
        SetAllocationFailureAfter(-1);
        ASSERT_EQ(gHookCalls.size(), 1u);
        const HookCall& c = gHookCalls[0];
        EXPECT_EQ(c.position.x, 4.0f);
        EXPECT_EQ(c.position.y, 5.0f);
        EXPECT_EQ(c.position.z, 6.0f);
        EXPECT_EQ(c.velocity.x, 0.0f);
        EXPECT_EQ(c.velocity.y, 0.0f);
        EXPECT_EQ(c.velocity.z, 0.0f);
        EXPECT_EQ(c.size, 9.0f);
        EXPECT_EQ(c.depth, 0.0f);  // the sprite's depth offset is not passed on
        if (o != nullptr) break;
        EXPECT_EQ(stagetest::FindTask(3, "FlashManager"), nullptr);
        SweepDeferredFree(1);
        EXPECT_EQ(GameBlocksHeld(), before);
    }
    EXPECT_GT(allowed, 0);
    EXPECT_LT(allowed, 10);
    // Without a hook the routines run as well.
    ExplosionHook = nullptr;
    EXPECT_NE(CreateFlash(0.0f, 0.0f, 0.0f, 1.0f), nullptr);
}

TEST_F(FlashTest, TheDestructorFreesTheTimerAndClearsItsSlot) {
    ObjectWork* o = CreateFlash(0.0f, 0.0f, 0.0f, 5.0f);
    ASSERT_NE(o, nullptr);
    Task* flash = stagetest::FindTask(3, "FlashManager");
    ASSERT_NE(flash, nullptr);
    ExecAllTaskLevels();
    ExecAllTaskLevels();
    ASSERT_NE(FlashTimer(flash), nullptr);
    EXPECT_NEAR(*FlashTimer(flash), 0.4f, 1e-6f);
    OnFlashFreed(flash);
    EXPECT_EQ(flash->velocityWork, nullptr);
    // A burst without its timer ends instead of reading it.
    ExecAllTaskLevels();
    EXPECT_EQ(o->action, 2);
    // Freed in the middle of a burst: nothing stays behind (TearDown counts).
    ASSERT_NE(CreateFlash(0.0f, 0.0f, 0.0f, 5.0f), nullptr);
    for (int i = 0; i < 5; ++i) ExecAllTaskLevels();
    EXPECT_GT(SparkCount(), 0);
}

TEST_F(FlashTest, SizeZeroSparksStartStillAndFallUnderGravity) {
    ASSERT_NE(CreateFlash(0.0f, 10.0f, 0.0f, 0.0f), nullptr);
    ExecAllTaskLevels();
    ExecAllTaskLevels();
    ASSERT_EQ(SparkCount(), 3);
    for (int32_t i = 0; i < 3; ++i) {
        EXPECT_EQ(SparkAt(i).velocity.x, 0.0f);
        EXPECT_EQ(SparkAt(i).velocity.y, 0.0f);
        EXPECT_EQ(SparkAt(i).velocity.z, 0.0f);
    }
    // After n steps: vy(n) = -0.08 (1 - 0.98^n) / 0.02, y(n) = 10 + the sum of them.
    const int steps = 10;
    for (int i = 0; i < steps; ++i) ExecAllTaskLevels();
    double y = 10.0, vy = 0.0;
    for (int n = 1; n <= steps; ++n) {
        vy = -0.08 * (1.0 - std::pow(0.98, n)) / 0.02;
        y += vy;
    }
    const TrailSpark& first = SparkAt(0);
    EXPECT_NEAR(first.velocity.y, vy, 1e-4);
    EXPECT_NEAR(first.points[0].y, y, 1e-3);
    EXPECT_EQ(first.points[0].x, 0.0f);
    EXPECT_EQ(first.points[0].z, 0.0f);
    EXPECT_LT(first.points[0].y, 10.0f - 3.0f);
}

TEST_F(FlashTest, ASparkBouncesOffItsFloorAndPredictsItsTrail) {
    const VxVector at{0.0f, 0.05f, 0.0f};
    const VxVector down{1.0f, -1.0f, 0.5f};
    AddTrailSpark(&down, &at, 0.0f, 0.0f);
    ASSERT_EQ(SparkCount(), 1);
    ExecAllTaskLevels();
    const TrailSpark& s = SparkAt(0);
    // vy = -1 x 0.98 - 0.08 = -1.06 takes it below the floor: y = 0, vy = 1.06 x 0.7.
    EXPECT_NEAR(s.velocity.y, 0.742f, 1e-5f);
    EXPECT_NEAR(s.velocity.x, 0.98f, 1e-6f);
    EXPECT_NEAR(s.velocity.z, 0.49f, 1e-6f);
    EXPECT_EQ(s.points[0].y, 0.0f);
    EXPECT_NEAR(s.points[0].x, 0.98f, 1e-6f);
    EXPECT_NEAR(s.points[0].z, 0.49f, 1e-6f);
    EXPECT_EQ(s.life, 79);
    // The trail: x steps of 0.98 x 0.9506^k, y steps m(k) = m(k-1) x 0.9506 - 0.08 from 0.742.
    double x = 0.98, y = 0.0, m = 0.742, u = 0.98;
    for (int k = 1; k < 6; ++k) {
        u *= 0.9506;
        m = m * 0.9506 - 0.08;
        x += u;
        y += m;
        if (y < 0.0) {
            y = 0.0;
            m = std::fabs(m) * 0.7;
        }
        EXPECT_NEAR(s.points[k].x, x, 1e-4) << k;
        EXPECT_NEAR(s.points[k].y, y, 1e-4) << k;
        EXPECT_GE(s.points[k].y, 0.0f) << k;
    }
}

TEST_F(FlashTest, JitterSpreadsTheVelocityWithinItsRange) {
    const VxVector at{0.0f, 0.0f, 0.0f};
    const VxVector v{1.0f, 2.0f, 3.0f};
    bool differs = false;
    for (int i = 0; i < 40; ++i) AddTrailSpark(&v, &at, 0.5f, -100.0f);
    for (int32_t i = 0; i < 40; ++i) {
        const TrailSpark& s = SparkAt(i);
        EXPECT_GE(s.velocity.x, 0.5f);
        EXPECT_LT(s.velocity.x, 1.5f);
        EXPECT_GE(s.velocity.z, 2.5f);
        EXPECT_LT(s.velocity.z, 3.5f);
        if (s.velocity.y != SparkAt(0).velocity.y) differs = true;
    }
    EXPECT_TRUE(differs);
}

TEST_F(FlashTest, AFullRingDropsTheOldestAndNeverAllocatesAgain) {
    const VxVector still{0.0f, 0.0f, 0.0f};
    VxVector at{0.0f, 0.0f, 0.0f};
    AddTrailSpark(&still, &at, 0.0f, -100.0f);
    const size_t blocks = GameBlocksHeld();
    for (int i = 1; i < 254; ++i) {
        at.x = static_cast<float>(i);
        AddTrailSpark(&still, &at, 0.0f, -100.0f);
    }
    ASSERT_EQ(SparkCount(), 254);
    EXPECT_EQ(TrailSparks->start, 0);
    at.x = 254.0f;
    AddTrailSpark(&still, &at, 0.0f, -100.0f);  // the 255th replaces the oldest
    EXPECT_EQ(SparkCount(), 254);
    EXPECT_EQ(TrailSparks->start, 1);
    EXPECT_EQ(TrailSparks->sparks[254].points[0].x, 254.0f);
    for (int32_t i = 0; i < 254; ++i) EXPECT_EQ(SparkAt(i).points[0].x, static_cast<float>(i + 1)) << i;
    for (int i = 0; i < 300; ++i) {
        at.x = 1000.0f + static_cast<float>(i);
        AddTrailSpark(&still, &at, 0.0f, -100.0f);
    }
    EXPECT_EQ(SparkCount(), 254);
    EXPECT_EQ(SparkAt(253).points[0].x, 1299.0f);
    EXPECT_EQ(SparkAt(0).points[0].x, 1046.0f);
    EXPECT_EQ(GameBlocksHeld(), blocks);
}

TEST_F(FlashTest, ADeadSparkTakesTheOlderOnesWithIt) {
    const VxVector still{0.0f, 0.0f, 0.0f};
    const VxVector at{0.0f, 0.0f, 0.0f};
    AddTrailSpark(&still, &at, 0.0f, -100.0f);
    AddTrailSpark(&still, &at, 0.0f, -100.0f);
    AddTrailSpark(&still, &at, 0.0f, -100.0f);
    // The middle one runs out first: the one before it goes with it.
    TrailSparks->sparks[1].life = 2;
    ExecAllTaskLevels();
    EXPECT_EQ(SparkCount(), 3);
    ExecAllTaskLevels();
    EXPECT_EQ(SparkCount(), 1);
    EXPECT_EQ(TrailSparks->start, 2);
    EXPECT_EQ(SparkAt(0).life, 78);
}

TEST_F(FlashTest, WithoutMemoryForTheTaskNoRingStaysAndNothingIsAdded) {
    const VxVector still{0.0f, 0.0f, 0.0f};
    const size_t before = GameBlocksHeld();
    SetAllocationFailureAfter(1);  // the ring, then no task
    AddTrailSpark(&still, &still, 0.0f, 0.0f);
    SetAllocationFailureAfter(-1);
    EXPECT_EQ(TrailSparkTask, nullptr);
    EXPECT_EQ(TrailSparks, nullptr);
    SweepDeferredFree(1);
    EXPECT_EQ(GameBlocksHeld(), before);
    SetAllocationFailureAfter(0);  // not even the ring
    AddTrailSpark(&still, &still, 0.0f, 0.0f);
    SetAllocationFailureAfter(-1);
    EXPECT_EQ(TrailSparks, nullptr);
}

TEST_F(FlashTest, LineSparksWithoutJitterShareTheirVelocityAndKeepTheirTailAStepAhead) {
    const VxVector v{0.5f, 0.0f, -0.25f};
    const VxVector at{1.0f, 5.0f, 2.0f};
    for (int i = 0; i < 4; ++i) AddLineSpark(&v, &at, 0.0f, 0.0f);
    ASSERT_NE(LineSparkTask, nullptr);
    ASSERT_EQ(LineSparks->count, 4);
    for (int32_t i = 0; i < 4; ++i) {
        const LineSpark& s = LineSparks->sparks[i];
        EXPECT_EQ(s.velocity.x, 0.5f);
        EXPECT_EQ(s.velocity.y, 0.0f);
        EXPECT_EQ(s.velocity.z, -0.25f);
        EXPECT_EQ(s.head.x, 1.0f);
        EXPECT_EQ(s.tail.y, 5.0f);
        EXPECT_EQ(s.life, 80);
    }
    ExecAllTaskLevels();
    const LineSpark& s = LineSparks->sparks[0];
    // Head: x + 0.5 x 0.98, y - 0.08; tail one more step: x + 0.49 x 0.9506,
    // y + (-0.08 x 0.9506 - 0.08).
    EXPECT_NEAR(s.head.x, 1.49f, 1e-6f);
    EXPECT_NEAR(s.head.y, 4.92f, 1e-6f);
    EXPECT_NEAR(s.head.z, 1.755f, 1e-6f);
    EXPECT_NEAR(s.tail.x, 1.49f + 0.49f * 0.9506f, 1e-5f);
    EXPECT_NEAR(s.tail.y, 4.92f - 0.156048f, 1e-5f);
    EXPECT_NEAR(s.tail.z, 1.755f - 0.245f * 0.9506f, 1e-5f);
    EXPECT_EQ(s.life, 79);
    // Jitter spreads them.
    AddLineSpark(&v, &at, 1.0f, 0.0f);
    AddLineSpark(&v, &at, 1.0f, 0.0f);
    EXPECT_NE(LineSparks->sparks[4].velocity.y, LineSparks->sparks[5].velocity.y);
    // A spark on its floor: the tail is held at the floor too.
    const VxVector low{0.0f, 0.05f, 0.0f};
    const VxVector still{0.0f, 0.0f, 0.0f};
    AddLineSpark(&still, &low, 0.0f, 0.0f);
    ExecAllTaskLevels();
    EXPECT_EQ(LineSparks->sparks[6].head.y, 0.0f);
    EXPECT_NEAR(LineSparks->sparks[6].velocity.y, 0.08f * 0.7f, 1e-6f);
    EXPECT_GE(LineSparks->sparks[6].tail.y, 0.0f);
}

TEST_F(FlashTest, LineSparksKeepTheirOwnRingAndEndAfterEightyFrames) {
    const VxVector still{0.0f, 0.0f, 0.0f};
    VxVector at{0.0f, 0.0f, 0.0f};
    for (int i = 0; i < 255; ++i) {
        at.x = static_cast<float>(i);
        AddLineSpark(&still, &at, 0.0f, -100.0f);
    }
    EXPECT_EQ(LineSparks->count, 254);
    EXPECT_EQ(LineSparks->start, 1);
    EXPECT_EQ(LineSparks->sparks[1].head.x, 1.0f);
    EXPECT_EQ(LineSparks->sparks[254].head.x, 254.0f);
    EXPECT_EQ(TrailSparks, nullptr);  // the kinds do not share
    for (int f = 1; f < 80; ++f) ExecAllTaskLevels();
    EXPECT_EQ(LineSparks->count, 254);
    ExecAllTaskLevels();
    EXPECT_EQ(LineSparkTask, nullptr);
    EXPECT_EQ(LineSparks, nullptr);
}

// ---- What the burst shows, off-screen ----

// The explosion sprite's textures in red, the spark texture in green.
constexpr uint32_t kEfFlashSpriteColour = 0xFFFF0000u;
constexpr uint32_t kSparkColour = 0xFF00FF00u;
const char* const kNames[9] = {"exp01", "exp02", "exp03", "exp04", "exp05", "exp06", "exp07", "exp08", "p_exp"};

class FlashDrawTest : public effecttest::EffectDrawScene {
protected:
    void SetUp() override {
        EffectDrawScene::SetUp();
        if (HasFatalFailure()) return;
        ParticleFreeze = 0;
        ExplosionHook = nullptr;
        crt::srand(1357);
        effecttest::StartParticleCore();
        std::vector<effecttest::SolidTexture> textures;
        for (int i = 0; i < 9; ++i) textures.push_back({kNames[i], i < 8 ? kEfFlashSpriteColour : kSparkColour});
        LoadEffectPack("flashtex", textures, 94000);
        if (HasFatalFailure()) return;
        ASSERT_NE(list_.textures[0].entry, nullptr);
        ASSERT_NE(list_.textures[8].entry, nullptr);
        ASSERT_NE(CommonEffectTexrun("exp")->textures[0].entry, nullptr);
        ASSERT_NE(TrailSparkTexlist()->textures[0].entry, nullptr);
    }
    // One frame: every exec level, then the particles and the sparks drawn.
    std::vector<uint8_t> Step() {
        ExecAllTaskLevels();
        ClearFrame();
        ParticleCoreDraw(ParticleCoreTaskPtr);
        if (TrailSparkTask != nullptr) SelectTrailSparkTexture(TrailSparkTask);
        return Frame();
    }
    // Pixels whose green (spark) or red (sprite) channel is bright, at least
    // `minDistance` pixels from (cx, cy).
    int CountLit(const std::vector<uint8_t>& frame, bool green, int cx, int cy, int minDistance) const {
        int n = 0;
        for (int y = 0; y < 480; y += 2)
            for (int x = 0; x < 640; x += 2) {
                const int dx = x - cx, dy = y - cy;
                if (dx * dx + dy * dy < minDistance * minDistance) continue;
                const uint32_t p = Pixel(frame, x, y);
                const uint32_t c = green ? (p >> 8) & 0xFF : (p >> 16) & 0xFF;
                if (c > 100) ++n;
            }
        return n;
    }
};

TEST_F(FlashDrawTest, TheSpriteShowsFirstThenSparksFlyOutAndAllIsGoneAfterTheBurst) {
    // Size 2: the sprite's square is 2 units on edge, so nothing of it lies
    // beyond sqrt(2) units (157 pixels at this distance) from the centre.
    ASSERT_NE(CreateFlash(0.0f, 0.0f, 0.0f, 2.0f), nullptr);
    int cx, cy, ex, ey;
    Project(0.0f, 0.0f, &cx, &cy);
    Project(1.6f, 0.0f, &ex, &ey);
    const int reach = ex - cx;
    auto frame = Step();
    EXPECT_TRUE(modeltest::Near(Pixel(frame, cx, cy), kEfFlashSpriteColour, 40)) << std::hex << Pixel(frame, cx, cy);
    EXPECT_EQ(CountLit(frame, true, cx, cy, 0), 0);
    EXPECT_EQ(CountLit(frame, false, cx, cy, reach), 0);
    int sparkFrames = 0;
    for (int f = 2; f <= 12; ++f) {
        frame = Step();
        if (CountLit(frame, true, cx, cy, reach) > 0) ++sparkFrames;
    }
    EXPECT_GE(sparkFrames, 5);                        // sparks beyond the sprite's reach on most of these frames
    EXPECT_GT(CountLit(frame, false, cx, cy, 0), 0);  // the sprite still burns at frame 12
    for (int f = 13; f <= 110; ++f) frame = Step();
    EXPECT_EQ(TrailSparkTask, nullptr);
    EXPECT_EQ(CountLit(frame, true, cx, cy, 0), 0);
    EXPECT_EQ(CountLit(frame, false, cx, cy, 0), 0);
}

TEST_F(FlashDrawTest, ABurstWithoutSparksShowsOnlyItsSprite) {
    ASSERT_NE(CreateFlashKind(0.0f, 0.0f, 0.0f, 2.0f, 0), nullptr);
    int cx, cy;
    Project(0.0f, 0.0f, &cx, &cy);
    int spriteFrames = 0;
    for (int f = 1; f <= 30; ++f) {
        const auto frame = Step();
        EXPECT_EQ(CountLit(frame, true, cx, cy, 0), 0) << f;
        if (modeltest::Near(Pixel(frame, cx, cy), kEfFlashSpriteColour, 40)) ++spriteFrames;
    }
    // The sprite runs its 8 frames at 0.4 a step: about 20 frames on screen.
    EXPECT_GE(spriteFrames, 19);
    EXPECT_LE(spriteFrames, 21);
}

TEST_F(FlashDrawTest, ASparkDrawsItsFiveSegmentTrailBelowAFallingHead) {
    const VxVector still{0.0f, 0.0f, 0.0f};
    const VxVector at{0.0f, 1.0f, 0.0f};
    AddTrailSpark(&still, &at, 0.0f, -100000.0f);
    const auto frame = Step();
    // Head at 1 - 0.08; each later point m(k) = m(k-1) x 0.9506 - 0.08 lower.
    double y = 0.92, m = -0.08;
    std::vector<double> points{y};
    for (int k = 1; k < 6; ++k) {
        m = m * 0.9506 - 0.08;
        y += m;
        points.push_back(y);
    }
    ASSERT_NEAR(points[5], -0.547, 0.01);
    for (int k = 0; k < 5; ++k) {
        const double mid = (points[k] + points[k + 1]) / 2.0;
        int px, py;
        Project(0.0f, static_cast<float>(mid), &px, &py);
        EXPECT_GT((Pixel(frame, px, py) >> 8) & 0xFF, 60u) << "segment " << k;
        EXPECT_LT((Pixel(frame, px, py) >> 16) & 0xFF, 40u) << "segment " << k;
    }
    int px, py;
    Project(0.0f, 1.2f, &px, &py);  // above the head
    EXPECT_TRUE(modeltest::Near(Pixel(frame, px, py), 0xFF000000u, 8));
    Project(0.0f, -0.8f, &px, &py);  // below the trail's end
    EXPECT_TRUE(modeltest::Near(Pixel(frame, px, py), 0xFF000000u, 8));
    Project(0.5f, 0.2f, &px, &py);  // beside it
    EXPECT_TRUE(modeltest::Near(Pixel(frame, px, py), 0xFF000000u, 8));
}

TEST_F(FlashDrawTest, SparksWithoutTheirTextureDrawNothing) {
    ClearTrailSparkTexture();
    const VxVector still{0.0f, 0.0f, 0.0f};
    const VxVector at{0.0f, 0.5f, 0.0f};
    AddTrailSpark(&still, &at, 0.0f, -100000.0f);
    const auto frame = Step();
    int cx, cy;
    Project(0.0f, 0.0f, &cx, &cy);
    EXPECT_EQ(CountLit(frame, true, cx, cy, 0), 0);
}

TEST_F(FlashDrawTest, TheCommonEffectPackGivesTheSparksTheirTexture) {
    ClearTrailSparkTexture();
    tree_->WriteData(std::string("prs/") + kCommonEffectPack + ".pak", fixture::CommonEffectTexturePack());
    ASSERT_EQ(LoadCommonEffectTextures(), 1);
    const VxVector still{0.0f, 0.0f, 0.0f};
    const VxVector at{0.0f, 1.0f, 0.0f};
    AddTrailSpark(&still, &at, 0.0f, -100000.0f);
    auto frame = Step();
    // The first segment (0.92 down to 0.764), drawn additively at nearly full alpha.
    int px, py;
    Project(0.0f, 0.84f, &px, &py);
    const uint32_t want = fixture::CommonEffectTextureColour("p_exp");
    ASSERT_NE(want, 0u);
    EXPECT_TRUE(modeltest::Near(Pixel(frame, px, py), want, 40)) << std::hex << Pixel(frame, px, py);
    ReleaseCommonEffectTextures();
    ClearFrame();
    SelectTrailSparkTexture(TrailSparkTask);
    frame = Frame();
    EXPECT_TRUE(modeltest::Near(Pixel(frame, px, py), 0xFF000000u, 8)) << std::hex << Pixel(frame, px, py);
}

TEST_F(FlashDrawTest, LineSparksShowAsPointsInTheirColour) {
    std::vector<LineGroup> groups(kLineGroupCount, LineGroup{});
    void* saved = EffectBuffer;
    EffectBuffer = groups.data();
    CurrentViewportIndex = 0;
    ActiveViewportCount = 1;
    const VxVector still{0.0f, 0.0f, 0.0f};
    const VxVector at{0.8f, 1.08f, 0.0f};
    AddLineSpark(&still, &at, 0.0f, -100000.0f);
    ExecAllTaskLevels();  // the head falls 0.08 to (0.8, 1.0)
    ClearFrame();
    DrawLineSparks(LineSparkTask);
    int drawn = 0;
    for (Task* t : LineGroupTasks)
        if (t != nullptr && t->display != nullptr) {
            t->display(t);
            ++drawn;
        }
    EXPECT_EQ(drawn, 1);
    const auto frame = Frame();
    int px, py;
    Project(0.8f, 1.0f, &px, &py);
    bool seen = false;
    for (int dy = -1; dy <= 1; ++dy)
        for (int dx = -1; dx <= 1; ++dx)
            seen = seen || modeltest::Near(Pixel(frame, px + dx, py + dy), kLineSparkColour, 24);
    EXPECT_TRUE(seen) << std::hex << Pixel(frame, px, py);
    EXPECT_TRUE(modeltest::Near(Pixel(frame, px, py + 20), 0xFF000000u, 8));
    FreeAllTasks();
    EffectBuffer = saved;
}

}  // namespace
