// Ambience objects: the placed particle source (chance, kinds, velocity and
// size), the lens-flare sources' six slots and the nearest-source rule, the
// model modifier's matrix, and the radial camera shake's reach.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>

#include "platform/crt.h"
#include "port/vx_math.h"
#include "src/camera/camera.h"
#include "src/kernel/particlecore.h"
#include "src/kernel/task.h"
#include "src/object/earth_shake.h"
#include "src/object/ef_particles.h"
#include "src/object/o_effect_source.h"
#include "src/object/o_lens_flare.h"
#include "src/player/player.h"
#include "tests/support/effect_scene.h"
#include "tests/support/level_tasks.h"

namespace {

using stagetest::FindTask;

int32_t AmbienceParticlesOf(int32_t emitter) {
    int32_t n = 0;
    for (ParticleNode* p = CommonEmitter(emitter)->particles; p != nullptr; p = p->next) ++n;
    return n;
}

int32_t AmbienceAllParticles() {
    int32_t n = 0;
    for (ParticleEmitter* e = ActiveEmitters; e != nullptr; e = e->next)
        for (ParticleNode* p = e->particles; p != nullptr; p = p->next) ++n;
    return n;
}

int32_t AmbienceTaskCount() {
    int32_t n = 0;
    for (Task* head : TaskLevelHeads) {
        if (head == nullptr) continue;
        Task* t = head;
        do {
            ++n;
            t = t->next;
        } while (t != head);
    }
    return n;
}

class AmbienceTest : public effecttest::EffectTaskTest {
protected:
    void SetUp() override {
        EffectTaskTest::SetUp();
        ParticleFreeze = 0;
        crt::srand(8901);
        effecttest::StartParticleCore();
        player_.pos = {0.0f, 0.0f, 0.0f};
        PlayerObjectWorks[0] = &player_;
        savedCamera_ = CameraStates[0];
        savedCameraCount_ = CameraCountInUse;
        CameraStates[0] = &camera_;
        CameraCountInUse = 1;
        std::memset(LensFlareSlots, 0, sizeof LensFlareSlots);
    }
    void TearDown() override {
        PlayerObjectWorks[0] = nullptr;
        ParticleFreeze = 0;
        FreeEveryTask();
        ClearAllParticles();
        CameraStates[0] = savedCamera_;
        CameraCountInUse = savedCameraCount_;
        CameraBlocks[0].shakeOffset = {0, 0, 0};
        for (Task* slot : LensFlareSlots) EXPECT_EQ(slot, nullptr) << "freed sources leave their slots";
    }
    // A placed source as the placement gives it: kind and chance in the X
    // angle, speeds and size in the scale.
    Task* NewSource(int32_t kind, int32_t chance, VxVector scale, int32_t angleZ = 0) {
        Task* task = CreateTaskWithWorks(kTaskWorkObject, 2, &ObjectEffObj0, "EFFOBJ0");
        EXPECT_NE(task, nullptr);
        if (task == nullptr) return nullptr;
        task->objectWork->pos = {10.0f, 2.0f, -4.0f};
        task->objectWork->ang.x = kind | (chance << 8);
        task->objectWork->ang.z = angleZ;
        task->objectWork->scale = scale;
        return task;
    }

    ObjectWork player_{};
    CameraState camera_{};
    CameraState* savedCamera_ = nullptr;
    int32_t savedCameraCount_ = 0;
};

// Chance byte c spawns with c / 255 a frame: 255 on every frame (rand / 32768
// is always below 1), 0 never; kinds 18 and up spawn nothing at all.
TEST_F(AmbienceTest, ASourceSpawnsByItsChanceByteAndOnlyForItsEighteenKinds) {
    struct Case {
        int32_t kind;
        int32_t chance;
        int32_t perHundred;  // particles after 100 frames
    };
    const Case cases[] = {{12, 255, 100}, {12, 0, 0}, {2, 255, 100}, {18, 255, 0}, {255, 255, 0}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.kind);
        SCOPED_TRACE(c.chance);
        ClearAllParticles();
        Task* source = NewSource(c.kind, c.chance, {1.0f, 0.5f, 1.0f});
        ASSERT_NE(source, nullptr);
        const int32_t tasksBefore = AmbienceTaskCount();
        ExecTaskLevel(2);  // the load: range check, exec installed
        EXPECT_EQ(source->exec, &EffObj0Exec);
        for (int i = 0; i < 100; ++i) ExecTaskLevel(2);
        EXPECT_EQ(AmbienceAllParticles(), c.perHundred);
        EXPECT_EQ(AmbienceTaskCount(), tasksBefore) << "no effect task was started";
        FreeTask(source);
    }
}

// A chance between: 128 / 255 of the frames, near half of 2,000.
TEST_F(AmbienceTest, AHalfChanceSpawnsOnAboutHalfTheFrames) {
    Task* source = NewSource(12, 128, {1.0f, 0.0f, 1.0f});
    ASSERT_NE(source, nullptr);
    ExecTaskLevel(2);
    for (int i = 0; i < 2000; ++i) ExecTaskLevel(2);
    const int32_t n = AmbienceParticlesOf(kEmitSmokePuff);
    EXPECT_GT(n, 2000 * 128 / 255 - 120);
    EXPECT_LT(n, 2000 * 128 / 255 + 120);
}

// Velocity: scale x straight up plus up to half of scale y of spread, turned
// by the Z angle; size 0.9 .. 1.1 times min(scale z + 0.05, 20).
TEST_F(AmbienceTest, ASourceThrowsUpwardTurnedAndSizedWithinItsCap) {
    struct Case {
        int32_t angleZ;
        float sz;
        float base;  // min(sz + 0.05, 20)
        bool upright;
    };
    const Case cases[] = {{0, 1.0f, 1.05f, true}, {0x4000, 100.0f, 20.0f, false}, {0, 19.95f, 20.0f, true}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.sz);
        ClearAllParticles();
        Task* source = NewSource(12, 255, {2.0f, 0.0f, c.sz}, c.angleZ);
        ASSERT_NE(source, nullptr);
        ExecTaskLevel(2);
        for (int i = 0; i < 40; ++i) ExecTaskLevel(2);
        ASSERT_EQ(AmbienceParticlesOf(kEmitSmokePuff), 40);
        for (ParticleNode* p = CommonEmitter(kEmitSmokePuff)->particles; p != nullptr; p = p->next) {
            EXPECT_GE(p->size, 0.9f * c.base - 1e-4f);
            EXPECT_LE(p->size, 1.1f * c.base + 1e-4f);
            EXPECT_LE(p->size, 22.0f + 1e-4f);
            EXPECT_FLOAT_EQ(p->position.x, 10.0f);
            EXPECT_FLOAT_EQ(p->position.y, 2.0f);
            const float speed = std::sqrt(p->velocity.x * p->velocity.x + p->velocity.y * p->velocity.y +
                                          p->velocity.z * p->velocity.z);
            EXPECT_NEAR(speed, 2.0f, 1e-4f);
            if (c.upright) {
                EXPECT_NEAR(p->velocity.y, 2.0f, 1e-5f);
            } else {  // a quarter turn about Z lays "up" along x
                EXPECT_NEAR(std::fabs(p->velocity.x), 2.0f, 1e-4f);
                EXPECT_NEAR(p->velocity.y, 0.0f, 1e-4f);
            }
            EXPECT_NEAR(p->velocity.z, 0.0f, 1e-4f);
        }
        FreeTask(source);
    }
}

// The spread: each component within +-scale y / 2 of the upward velocity.
TEST_F(AmbienceTest, TheSpreadStaysWithinHalfTheSpreadScale) {
    Task* source = NewSource(12, 255, {1.0f, 4.0f, 1.0f});
    ASSERT_NE(source, nullptr);
    ExecTaskLevel(2);
    for (int i = 0; i < 200; ++i) ExecTaskLevel(2);
    float lowest = 10.0f, highest = -10.0f;
    for (ParticleNode* p = CommonEmitter(kEmitSmokePuff)->particles; p != nullptr; p = p->next) {
        EXPECT_LE(std::fabs(p->velocity.x), 2.0f);
        EXPECT_LE(std::fabs(p->velocity.z), 2.0f);
        EXPECT_LE(std::fabs(p->velocity.y - 1.0f), 2.0f);
        lowest = std::fmin(lowest, p->velocity.x);
        highest = std::fmax(highest, p->velocity.x);
    }
    EXPECT_LT(lowest, -1.5f);
    EXPECT_GT(highest, 1.5f);
}

// While particles are frozen nothing spawns; out of range the source goes.
TEST_F(AmbienceTest, AFrozenWorldSpawnsNothingAndAFarSourceUnloads) {
    Task* source = NewSource(12, 255, {1.0f, 0.0f, 1.0f});
    ASSERT_NE(source, nullptr);
    ExecTaskLevel(2);
    ParticleFreeze = 1;
    for (int i = 0; i < 10; ++i) ExecTaskLevel(2);
    EXPECT_EQ(AmbienceAllParticles(), 0);
    ParticleFreeze = 0;
    player_.pos = {1000.0f, 0.0f, 0.0f};  // 410 is the unload reach
    ExecTaskLevel(2);
    ExecTaskLevel(2);
    EXPECT_EQ(FindTask(2, "EFFOBJ0"), nullptr);
    EXPECT_EQ(AmbienceAllParticles(), 0);
}

// Every kind 0-17 reaches a spawner; 18 does not.
TEST_F(AmbienceTest, EachOfTheEighteenKindsCallsASpawner) {
    const VxVector at{0.0f, 5.0f, 0.0f}, up{0.0f, 1.0f, 0.0f};
    for (int32_t kind = 0; kind < 18; ++kind) EXPECT_TRUE(SpawnEffectSourceKind(kind, &at, &up, 1.0f)) << kind;
    EXPECT_FALSE(SpawnEffectSourceKind(18, &at, &up, 1.0f));
    EXPECT_FALSE(SpawnEffectSourceKind(-1, &at, &up, 1.0f));
}

// ---- Lens-flare sources

TEST_F(AmbienceTest, ASeventhSlottedFlareGetsNoSlotAndDrawsOnlyWhileNearest) {
    Task* sources[7] = {};
    for (int i = 0; i < 7; ++i) {
        sources[i] = CreateTaskWithWorks(kTaskWorkObject, 2, &InitLensFlareObject, "EFLENSF0");
        ASSERT_NE(sources[i], nullptr);
        sources[i]->objectWork->ang.x = 1;
        sources[i]->objectWork->pos = {0.0f, 0.0f, -20.0f - static_cast<float>(i)};
    }
    ExecTaskLevel(2);
    for (int i = 0; i < 7; ++i) {
        EXPECT_EQ(sources[i]->exec, &EmptyFunction) << i;
        EXPECT_EQ(sources[i]->display4, &LensFlarePass) << i;
    }
    for (int i = 0; i < 6; ++i) EXPECT_EQ(LensFlareSlots[i], sources[i]);
    for (Task* slot : LensFlareSlots) EXPECT_NE(slot, sources[6]);
    // Far from the camera, the seventh is not the nearest ...
    camera_.eye = {0.0f, 0.0f, 0.0f};
    EXPECT_FALSE(IsNearestLensFlare(sources[6]));
    EXPECT_TRUE(IsNearestLensFlare(sources[0]));
    EXPECT_FALSE(IsNearestLensFlare(sources[1]));
    // ... until the camera stands by it.
    camera_.eye = {0.0f, 0.0f, -30.0f};
    EXPECT_TRUE(IsNearestLensFlare(sources[6]));
    EXPECT_FALSE(IsNearestLensFlare(sources[0]));
    // A freed source leaves its slot; the next slotted source takes it.
    FreeTask(sources[2]);
    EXPECT_EQ(LensFlareSlots[2], nullptr);
    Task* late = CreateTaskWithWorks(kTaskWorkObject, 2, &InitLensFlareObject, "EFLENSF0");
    ASSERT_NE(late, nullptr);
    late->objectWork->ang.x = 1;
    ExecTaskLevel(2);
    EXPECT_EQ(LensFlareSlots[2], late);
    // A source without bit 0 takes no slot and always counts as drawn.
    Task* plain = CreateTaskWithWorks(kTaskWorkObject, 2, &InitLensFlareObject, "EFLENSF0");
    ASSERT_NE(plain, nullptr);
    ExecTaskLevel(2);
    for (Task* slot : LensFlareSlots) EXPECT_NE(slot, plain);
    // Far out of range, the sources stay: their exec does nothing.
    player_.pos = {5000.0f, 0.0f, 0.0f};
    for (int i = 0; i < 3; ++i) ExecTaskLevel(2);
    EXPECT_NE(FindTask(2, "EFLENSF0"), nullptr);
    EXPECT_EQ(LensFlareSlots[0], sources[0]);
}

// The model modifier builds its matrix and leaves the stack as it found it.
TEST_F(AmbienceTest, TheModelModifierLeavesTheMatrixStackUnchanged) {
    Task* task = CreateTaskWithWorks(kTaskWorkObject, 2, &EmptyFunction, "MODMOD");
    ASSERT_NE(task, nullptr);
    task->objectWork->pos = {3.0f, 4.0f, 5.0f};
    task->objectWork->ang = {0x1000, 0x2000, 0};
    task->objectWork->scale = {1.0f, 2.0f, 3.0f};
    vxPushMatrix();
    VxMatrix* top = vxCurrentMatrix();
    vxIdentityMatrix(top);
    vxTranslate(top, 1.0f, 2.0f, 3.0f);
    const VxMatrix before = *top;
    DrawModelModifier(task);
    EXPECT_EQ(vxCurrentMatrix(), top);
    EXPECT_EQ(std::memcmp(vxCurrentMatrix(), &before, sizeof before), 0);
    vxPopMatrix();
}

// ---- The radial shake

// First step of a shake of strength 5 and radius 100: speed 5 x 0.98, the
// extension equal to it; weight g = 1 - d / R, d taken as 0 below a squared
// distance of 0.025; offset (0.35 g |v|, g x, 0.35 g |v|) at swirl 0.
TEST_F(AmbienceTest, ARadialShakeReachesCamerasInsideItsRadiusOnly) {
    struct Case {
        float distance;
        float weight;
    } const cases[] = {{0.0f, 1.0f},   {0.15f, 1.0f},  {0.2f, 0.998f}, {50.0f, 0.5f},
                       {99.0f, 0.01f}, {100.0f, 0.0f}, {130.0f, 0.0f}};
    const float v = 5.0f * 0.98f;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.distance);
        camera_.eye = {0.0f, c.distance, 0.0f};
        const VxVector centre{0.0f, 0.0f, 0.0f};
        Task* shake = CreateEsShakeRad(&centre, 100.0f, 5.0f);
        ASSERT_NE(shake, nullptr);
        EsShakeRad(shake);
        if (c.weight == 0.0f) {
            EXPECT_EQ(EarthShakeManager, nullptr) << "not shaken";
        } else {
            ASSERT_NE(EarthShakeManager, nullptr);
            EarthShakeManExec(EarthShakeManager);
            const VxVector o = CameraBlocks[0].shakeOffset;
            EXPECT_NEAR(o.x, 0.35f * c.weight * v, 1e-4f);
            EXPECT_NEAR(o.y, c.weight * v, 1e-4f);
            EXPECT_NEAR(o.z, 0.35f * c.weight * v, 1e-4f);
            EarthShakeManExec(EarthShakeManager);  // nothing new: the manager goes
            EXPECT_EQ(EarthShakeManager, nullptr);
        }
        EXPECT_EQ(CameraBlocks[0].shakeOffset.y, 0.0f);
        FreeTask(shake);
    }
}

}  // namespace
