// The common particle effects: the update routines' counts and motion, the
// spawners' random ranges and templates, the composite layouts, and the
// explosion particles with their hook.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <vector>

#include "platform/crt.h"
#include "port/vx_angle.h"
#include "src/land/land.h"
#include "src/kernel/memory.h"
#include "src/object/ef_particles.h"
#include "src/object/ef_tint.h"
#include "src/kernel/particlecore.h"
#include "src/kernel/task.h"

namespace {

class CommonParticlesTest : public ::testing::Test {
protected:
    void SetUp() override {
        InstallAllocatorTable();
        FreeAllTasks();
        SweepDeferredFree(1);
        ParticleFreeze = 0;
        ResetGravity();
        crt::srand(12345);
        CreateParticleCoreTask();
        ASSERT_NE(ParticleCoreTaskPtr, nullptr);
        ExecTaskLevel(1);  // the loader builds the pool
    }
    void TearDown() override {
        ExplosionHook = nullptr;
        FreeAllTasks();
        SweepDeferredFree(1);
        ResetGravity();
    }
    static void Step() { ParticleCoreUpdate(ParticleCoreTaskPtr); }
    static std::vector<ParticleNode*> Live(ParticleEmitter* e) {
        std::vector<ParticleNode*> out;
        for (ParticleNode* p = e->particles; p; p = p->next) out.push_back(p);
        return out;
    }
    static bool Alive(ParticleEmitter* e, const ParticleNode* n) {
        for (ParticleNode* p = e->particles; p; p = p->next)
            if (p == n) return true;
        return false;
    }
};

TEST_F(CommonParticlesTest, FadeParticleHalvesItsAlphaOnTheLastTextureAndDiesAtZero) {
    const VxVector at{0, 0, 0}, still{0, 0, 0};
    ParticleNode* p = SpawnTwinkle(&at, &still, 1.0f);  // kiran01-04, frame speed 0.07
    ASSERT_NE(p, nullptr);
    ParticleEmitter* e = CommonEmitter(kEmitTwinkle);
    p->frame = 3.95f;  // the next advance reaches the end frame 4
    const uint32_t expected[] = {127, 63, 31, 15, 7, 3, 1};
    for (uint32_t alpha : expected) {
        Step();
        ASSERT_TRUE(Alive(e, p));
        EXPECT_EQ(p->color >> 24, alpha);
        EXPECT_EQ(p->color & 0xFFFFFFu, 0xFFFFFFu);
        EXPECT_EQ(crt::FloatToInt(p->frame), 3);  // stays on the last texture
    }
    Step();  // 1 -> 0: gone
    EXPECT_FALSE(Alive(e, p));
}

TEST_F(CommonParticlesTest, BasicParticleMovesDampsDriftsAndDiesAtItsEndFrame) {
    const VxVector at{1, 2, 3}, vel{1.0f, 2.0f, -1.0f};
    ParticleNode* p = SpawnSmokePuffNear(&at, &vel, 4.0f);  // damping 0.92, drift 0.0065, growth 0.05
    ASSERT_NE(p, nullptr);
    ParticleEmitter* e = CommonEmitter(kEmitSmokePuffNear);
    p->frame = 7.7f;  // frame speed 0.2: 7.9 lives, 8.1 dies
    p->rollSpeed = 10;
    const int32_t roll = p->angle;
    Step();
    ASSERT_TRUE(Alive(e, p));
    EXPECT_FLOAT_EQ(p->position.x, 2.0f);
    EXPECT_FLOAT_EQ(p->position.y, 4.0f);
    EXPECT_FLOAT_EQ(p->position.z, 2.0f);
    EXPECT_FLOAT_EQ(p->velocity.x, 0.92f);
    EXPECT_FLOAT_EQ(p->velocity.y, 2.0f * 0.92f + 0.0065f);
    EXPECT_FLOAT_EQ(p->velocity.z, -0.92f);
    EXPECT_FLOAT_EQ(p->size, 4.05f);
    EXPECT_EQ(p->angle, roll + 10);
    Step();
    EXPECT_FALSE(Alive(e, p));
}

TEST_F(CommonParticlesTest, GravityUpdateFollowsATurnedGravity) {
    Gravity.direction = {1.0f, 0.0f, 0.0f};
    const VxVector at{0, 0, 0}, still{0, 0, 0};
    ParticleNode* p = SpawnSmokePuffOffsetGravity(&at, &still, 1.0f, 0.0f);  // drift 0.0065
    ASSERT_NE(p, nullptr);
    p->frame = 0.0f;
    Step();
    EXPECT_FLOAT_EQ(p->velocity.x, -0.0065f);
    EXPECT_FLOAT_EQ(p->velocity.y, 0.0f);
    EXPECT_FLOAT_EQ(p->velocity.z, 0.0f);
}

TEST_F(CommonParticlesTest, FloorSlideStopsOnTheFloorAndKeepsItsSpeed) {
    const VxVector at{0, 0.5f, 0}, vel{0.3f, -4.0f, 0.0f};
    ParticleNode* p = SpawnRocketThrustTrail(&at, &vel, 1.0f, 0.0f);  // floor at 0
    ASSERT_NE(p, nullptr);
    p->frame = 0.0f;
    Step();
    // Moved below the floor: put back on it with no vertical speed; the speed
    // it had after damping and drift is kept along the floor.
    const float vx = 0.3f * 0.95f, vy = -4.0f * 0.95f + 0.008f;
    EXPECT_FLOAT_EQ(p->position.y, 0.0f);
    EXPECT_FLOAT_EQ(p->velocity.y, 0.0f);
    EXPECT_NEAR(std::fabs(p->velocity.x), std::sqrt(vx * vx + vy * vy), 1e-4);
}

// The launch smoke: white with a random roll and spin, its colour the
// caller's; falling, it lands on its floor and stays there while its motion
// goes on (damping 0.96, drift 0.01 upward); on its last texture it fades.
TEST_F(CommonParticlesTest, LaunchSmokeSpinsAndNeverSinksBelowItsFloor) {
    const VxVector at{1, 12, 3}, vel{2.0f, -6.0f, -1.0f};
    bool sawSpin = false;
    for (int i = 0; i < 20; ++i) {
        ParticleNode* p = SpawnLaunchSmoke(&at, &vel, 70.0f, 10.0f);
        ASSERT_NE(p, nullptr);
        EXPECT_EQ(p->color, 0xFFFFFFFFu);
        EXPECT_EQ(p->size, 70.0f);
        EXPECT_FLOAT_EQ(p->depthOffset, 10.0f);
        EXPECT_LE(std::abs(p->rollSpeed), int32_t(1.0f * kDegreesToAngleF) + 1);
        EXPECT_LE(std::abs(p->angle), int32_t(360.0f * kDegreesToAngleF) + 1);
        if (p->rollSpeed != 0) sawSpin = true;
    }
    EXPECT_TRUE(sawSpin);
    // Spawned below its floor, it starts on it.
    const VxVector low{0, 4, 0};
    ParticleNode* below = SpawnLaunchSmoke(&low, &vel, 70.0f, 10.0f);
    ASSERT_NE(below, nullptr);
    EXPECT_FLOAT_EQ(below->position.y, 10.0f);
    ParticleEmitter* e = CommonEmitter(kEmitLaunchSmoke);
    ParticleNode* p = SpawnLaunchSmoke(&at, &vel, 70.0f, 10.0f);
    p->color = 0xA0FFFFFFu;
    p->frame = 0.0f;
    Step();  // 12 - 6 = 6: below the floor, put on it, its fall stopped
    EXPECT_FLOAT_EQ(p->position.y, 10.0f);
    EXPECT_FLOAT_EQ(p->velocity.y, 0.0f);
    EXPECT_FLOAT_EQ(p->velocity.x, 2.0f * 0.96f);
    EXPECT_FLOAT_EQ(p->position.x, 3.0f);
    Step();  // only the drift lifts it now
    EXPECT_FLOAT_EQ(p->position.y, 10.0f);
    EXPECT_FLOAT_EQ(p->velocity.y, 0.01f);
    Step();
    EXPECT_FLOAT_EQ(p->position.y, 10.01f);
    EXPECT_EQ(p->color, 0xA0FFFFFFu);
    // At the end frame 8 (0.08 a frame) it keeps the last texture and halves
    // its alpha.
    p->frame = 7.95f;
    Step();
    ASSERT_TRUE(Alive(e, p));
    EXPECT_EQ(p->color, 0x50FFFFFFu);
    EXPECT_EQ(crt::FloatToInt(p->frame), 7);
}

TEST_F(CommonParticlesTest, DriftingMoteLosesTwoAlphaAStepAndDiesBelowTen) {
    const VxVector at{0, 0, 0}, still{0, 0, 0};
    ParticleNode* p = SpawnFloatingMote(&at, &still, 1.0f);
    ASSERT_NE(p, nullptr);
    ParticleEmitter* e = CommonEmitter(kEmitMote);
    p->color = 0x0D123456u;  // alpha 13
    Step();
    EXPECT_EQ(p->color, 0x0B123456u);
    Step();
    EXPECT_EQ(p->color, 0x09123456u);
    Step();  // 9 is below 10
    EXPECT_FALSE(Alive(e, p));
}

TEST_F(CommonParticlesTest, SpawnersDrawRollAndStartFrameWithinTheirRanges) {
    struct Case {
        const char* name;
        ParticleNode* (*spawn)(const VxVector*, const VxVector*, float);
        float rollDegrees;  // |roll| bound
        float frameLo, frameHi;
        uint32_t colour;
    } const cases[] = {
        {"ring sparkle", SpawnRingSparkle, 7.5f, 0.0f, 0.5f, 0xFFFFFFFFu},
        {"ring sparkle fast", SpawnRingSparkleFast, 5.0f, 0.0f, 0.5f, 0xFFFFFFFFu},
        {"dark smoke", SpawnDarkSmoke, 10.0f, 0.0f, 1.0f, 0xB0080810u},
        {"brown dust", SpawnBrownDust, 10.0f, 0.0f, 1.0f, 0xFF706058u},
        {"pale dust", SpawnPaleDust, 10.0f, 0.0f, 1.0f, 0xFFC0B0A8u},
        {"soil", SpawnSoilChunk, 180.0f, 0.0f, 0.2f, 0xFF4C7F7Fu},
        {"breath", SpawnBreathPuff, 40.0f, 0.0f, 1.0f, 0xC0606060u},
        {"flame", SpawnFlame, 40.0f, 0.0f, 0.0f, 0xFFFFFFFFu},
        {"twinkle", SpawnTwinkle, 10.0f, 0.0f, 0.0f, 0xFFFFFFFFu},
    };
    const VxVector at{5, 6, 7}, vel{0.1f, 0.2f, 0.3f};
    for (const Case& c : cases) {
        bool sawNonZeroRoll = false;
        for (int i = 0; i < 40; ++i) {
            ParticleNode* p = c.spawn(&at, &vel, 2.5f);
            ASSERT_NE(p, nullptr) << c.name;
            EXPECT_EQ(p->size, 2.5f) << c.name;
            EXPECT_EQ(p->position.y, 6.0f) << c.name;
            EXPECT_EQ(p->velocity.z, 0.3f) << c.name;
            EXPECT_EQ(p->color, c.colour) << c.name;
            EXPECT_LE(std::abs(p->angle), static_cast<int32_t>(c.rollDegrees * kDegreesToAngleF) + 1) << c.name;
            EXPECT_GE(p->frame, c.frameLo) << c.name;
            if (c.frameHi > c.frameLo) EXPECT_LT(p->frame, c.frameHi) << c.name;
            else EXPECT_EQ(p->frame, c.frameLo) << c.name;
            if (p->angle != 0) sawNonZeroRoll = true;
        }
        EXPECT_TRUE(sawNonZeroRoll) << c.name;
    }
}

TEST_F(CommonParticlesTest, SpawnersReturnNullWithoutTheParticleCore) {
    FreeParticleCoreTask();
    const VxVector at{0, 0, 0};
    EXPECT_EQ(SpawnRingSparkleFast(&at, &at, 1.0f), nullptr);
    EXPECT_EQ(SpawnExplosionParticle(&at, &at, 1.0f), nullptr);
}

TEST_F(CommonParticlesTest, NarrowRectOutlineSpawnsOnlyTheSideColumns) {
    const VxVector centre{100, 0, 0};
    const VxAngle3 flat{0, 0, 0};
    // Density 1: spacing 10. Half width 4 (below half the spacing): no row
    // along x; half depth 20: four particles on each side, z = -20, -10, 0, 10.
    SpawnSmokePuffRectOutline(&centre, 4.0f, 20.0f, &flat, 3.0f, 1.0f, 2.0f);
    std::vector<ParticleNode*> live = Live(CommonEmitter(kEmitSmokePuff));
    ASSERT_EQ(live.size(), 8u);
    std::vector<float> zs;
    for (ParticleNode* p : live) {
        EXPECT_FLOAT_EQ(std::fabs(p->position.x - 100.0f), 4.0f);
        zs.push_back(p->position.z);
        // Moving straight away from the centre at the given speed.
        const VxVector d{p->position.x - 100.0f, p->position.y, p->position.z};
        const float len = std::sqrt(d.x * d.x + d.z * d.z);
        EXPECT_NEAR(p->velocity.x, d.x / len * 2.0f, 1e-5);
        EXPECT_NEAR(p->velocity.z, d.z / len * 2.0f, 1e-5);
    }
    for (float z : {-20.0f, -10.0f, 0.0f, 10.0f}) EXPECT_EQ(std::count(zs.begin(), zs.end(), z), 2) << z;
}

TEST_F(CommonParticlesTest, RingLayoutsPlaceParticlesOnTheirCircle) {
    const VxVector centre{10, 5, -10}, base{0, 1, 0};
    SpawnDarkSmokeRing(&centre, &base, 8.0f, 2.0f, 4);
    std::vector<ParticleNode*> live = Live(CommonEmitter(kEmitDarkSmoke));
    ASSERT_EQ(live.size(), 4u);
    // Angles 0, 90, 180, 270 degrees: offset (0, 0, 8) turned about Y; the local
    // velocity (0, 0.06, 0.1) turned likewise, plus the base velocity.
    for (ParticleNode* p : live) {
        const float dx = p->position.x - 10.0f, dz = p->position.z + 10.0f;
        EXPECT_NEAR(std::sqrt(dx * dx + dz * dz), 8.0f, 1e-4);
        EXPECT_NEAR(std::fabs(dx) < 1e-3 ? std::fabs(dz) : std::fabs(dx), 8.0f, 1e-4);
        EXPECT_NEAR(p->velocity.y, 0.06f + 1.0f, 1e-5);
        EXPECT_NEAR(p->velocity.x * 80.0f, dx, 1e-3);  // 0.1 / 8
    }
    // A mud ring of one: its angle is rand x 32768, within the first half turn
    // (x = 8 sin a >= 0).
    SpawnMudRing(&centre, &base, 8.0f, 2.0f, 1);
    std::vector<ParticleNode*> mud = Live(CommonEmitter(kEmitDarkSmokeFalling));
    ASSERT_EQ(mud.size(), 1u);
    EXPECT_GE(mud[0]->position.x - 10.0f, -1e-4f);
    const float dx = mud[0]->position.x - 10.0f, dz = mud[0]->position.z + 10.0f;
    EXPECT_NEAR(std::sqrt(dx * dx + dz * dz), 8.0f, 1e-4);
}

int g_hookCalls = 0;
float g_hookDepth = -1.0f;
void CountHook(const VxVector*, const VxVector*, float, float depth) {
    ++g_hookCalls;
    g_hookDepth = depth;
}

TEST_F(CommonParticlesTest, ExplosionParticlesLiveTwelveFramesAndCallTheHook) {
    g_hookCalls = 0;
    ExplosionHook = CountHook;
    const VxVector at{0, 0, 0}, vel{0, 1, 0};
    ParticleNode* p = SpawnExplosionParticle(&at, &vel, 3.0f);
    ASSERT_NE(p, nullptr);
    EXPECT_EQ(g_hookCalls, 1);
    EXPECT_EQ(g_hookDepth, 0.0f);
    EXPECT_LE(std::abs(p->angle), 40 * 182 + 182);
    EXPECT_LT(p->frame, 1.0f);
    ParticleNode* slow = SpawnExplosionParticleSlow(&at, &vel, 3.0f, 7.5f);
    ASSERT_NE(slow, nullptr);
    EXPECT_EQ(g_hookDepth, 7.5f);
    EXPECT_EQ(slow->depthOffset, 7.5f);
    // Frame speed 0.3 from below 1: ends once the frame reaches 12, after at
    // most 40 and at least 37 updates.
    ParticleEmitter* e = ExplosionEmitter(0);
    int steps = 0;
    while (Alive(e, p) && steps < 100) {
        Step();
        ++steps;
    }
    EXPECT_GE(steps, 37);
    EXPECT_LE(steps, 40);

    // With the pool and the heap exhausted there is no particle and no hook call.
    FreeParticleCoreTask();
    g_hookCalls = 0;
    EXPECT_EQ(SpawnExplosionParticle(&at, &vel, 3.0f), nullptr);
    EXPECT_EQ(g_hookCalls, 0);
}

}  // namespace
