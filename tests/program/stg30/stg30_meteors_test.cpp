// The space stages' meteors over the task kernel: a moving meteor turns
// (parameter + 0.36) and (parameter + 0.45) degrees a frame about X and Y
// (65 and 81 angle units at 0) and holds while frozen; the size kind is the
// two low bits of parameter x, and the sphere 0.7 x the model's radius (+ 10
// for kinds 0 and 3), with each stage's METEO_SET shape; a streak falls by
// its velocity, trails particles of its stage's sizes and colours, lives its
// life + 2 frames, clears its slot's bits 0x8000 and 1, and holds while
// frozen.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <vector>

#include "platform/crt.h"
#include "port/vx_chunk.h"
#include "port/vx_object.h"
#include "src/kernel/game_flow.h"
#include "src/kernel/memory.h"
#include "src/kernel/particlecore.h"
#include "src/kernel/task.h"
#include "src/kernel/world_freeze.h"
#include "src/land/c_colli.h"
#include "src/object/ef_tint.h"
#include "src/object/set.h"
#include "src/player/player.h"
#include "src/stg30/meteors30.h"
#include "src/stg30/space_data.h"
#include "tests/support/low_object.h"
#include "tests/support/stand_in_player.h"

namespace {

struct MeteorParticle {
    VxVector at;
    float size;
};
std::vector<MeteorParticle> g_meteorParticles;
void RecordMeteorParticle(const VxVector* position, const VxVector*, float size, float) {
    g_meteorParticles.push_back({*position, size});
}

// A model node of the given radius (no geometry: the tests only ask it).
struct MeteorRadiusNode {
    lowtest::LowObject<VxChunkModel> model;
    lowtest::LowObject<VxObject> node;
    explicit MeteorRadiusNode(float r) {
        model->r = r;
        node->model = model.get();
    }
};

class Stg30MeteorsTest : public ::testing::Test {
protected:
    void SetUp() override {
        InstallAllocatorTable();
        FreeAllTasks();
        SweepDeferredFree(1);
        CollisionResetAll();
        ParticleFreeze = 0;
        FreezeByte = 0;
        CurrentStage = 30;
        crt::srand(40);
        CreateParticleCoreTask();
        ASSERT_NE(ParticleCoreTaskPtr, nullptr);
        ExecTaskLevel(1);  // the particle pool
        for (auto* a : {&Stg30SpaceOverride, &Stg40SpaceOverride})
            for (const void*& o : *a) o = nullptr;
        player_.Make(0, {0.0f, 0.0f, 0.0f});
        g_meteorParticles.clear();
        ExplosionHook = &RecordMeteorParticle;
    }
    void TearDown() override {
        ExplosionHook = nullptr;
        for (auto* a : {&Stg30SpaceOverride, &Stg40SpaceOverride})
            for (const void*& o : *a) o = nullptr;
        FreeAllTasks();
        SweepDeferredFree(1);
        PlayerObjectWorks[0] = nullptr;
        PlayerWorks[0] = nullptr;
        FreezeByte = 0;
        CurrentStage = 0;
    }
    // A placed meteor whose slot keeps it loaded, after its load function ran.
    Task* Placed(TaskCallback load, VxVector scale) {
        Task* t = CreateTaskWithWorks(kTaskWorkObject, 2, load, "meteor");
        slots_.push_back(std::make_unique<SetObjectSlot>());
        slots_.back()->flags = kSetSlotKeepLoaded | kSetSlotLoaded | kSetSlotActive;
        t->setEntry = slots_.back().get();
        t->objectWork->pos = {0.0f, 100.0f, 0.0f};
        t->objectWork->scale = scale;
        t->exec(t);
        return t;
    }
    Task* Streak(TaskCallback first, VxVector at, VxVector velocity, int32_t life) {
        Task* t = CreateTaskWithWorks(kTaskWorkObject, 2, first, "streak");
        t->objectWork->pos = at;
        t->objectWork->scale = velocity;
        t->objectWork->ang.z = life;
        t->exec(t);
        return t;
    }
    objecttest::StandInPlayer player_;
    std::vector<std::unique_ptr<SetObjectSlot>> slots_;
};

TEST_F(Stg30MeteorsTest, AMovingMeteorTurnsItsDegreesAFrameAndHoldsWhileFrozen) {
    struct Case {
        float y, z;
        int32_t stepX, stepY;  // (y + 0.36) and (z + 0.45) degrees in angle units, truncated
    } cases[] = {{0.0f, 0.0f, 65, 81}, {1.0f, 2.0f, 247, 446}, {-1.0f, -1.0f, -116, -100}};
    for (const Case& c : cases) {
        Task* m = Placed(&LoadMeteoMove, {0.0f, c.y, c.z});
        ASSERT_EQ(m->exec, &MeteoSpinExec);
        const int32_t x0 = m->objectWork->ang.x, y0 = m->objectWork->ang.y, z0 = m->objectWork->ang.z;
        for (int k = 0; k < 10; ++k) m->exec(m);
        EXPECT_EQ(m->objectWork->ang.x - x0, 10 * c.stepX) << c.y;
        EXPECT_EQ(m->objectWork->ang.y - y0, 10 * c.stepY) << c.z;
        EXPECT_EQ(m->objectWork->ang.z, z0);
        FreezeByte = 1;
        for (int k = 0; k < 5; ++k) m->exec(m);
        EXPECT_EQ(m->objectWork->ang.x - x0, 10 * c.stepX) << "frozen";
        EXPECT_EQ(m->objectWork->ang.y - y0, 10 * c.stepY) << "frozen";
        FreezeByte = 0;
    }
}

// The kind is the two low bits of the truncated parameter x; the sphere
// takes 0.7 of the kind's model radius, 10 more for kinds 0 and 3.
TEST_F(Stg30MeteorsTest, TheKindPicksTheModelAndTheSphere) {
    MeteorRadiusNode models[4] = {MeteorRadiusNode(68.82f), MeteorRadiusNode(40.49f), MeteorRadiusNode(24.02f),
                                  MeteorRadiusNode(136.99f)};
    const SpaceData items[4] = {SpaceData::Meteor0, SpaceData::Meteor1, SpaceData::Meteor2, SpaceData::Meteor3};
    for (int k = 0; k < 4; ++k) Stg30SpaceOverride[int(items[k])] = models[k].node.get();
    const float nan = std::numeric_limits<float>::quiet_NaN();
    struct Case {
        float x;
        float radius;
    } cases[] = {{0.0f, 58.174f}, {1.0f, 28.343f},   {2.0f, 16.814f}, {3.0f, 105.893f}, {5.0f, 28.343f},
                 {6.9f, 16.814f}, {-1.0f, 105.893f}, {nan, 58.174f},  {1e20f, 58.174f}};
    for (const Case& c : cases) {
        for (TaskCallback load : {&LoadMeteoMove, &LoadMeteoSet}) {
            Task* m = Placed(load, {c.x, 0.0f, 0.0f});
            ASSERT_NE(m->objectWork->collision, nullptr);
            EXPECT_NEAR(m->objectWork->collision->shapes[0].a, c.radius, 0.001f) << c.x;
        }
    }
    // Without the data the Part's radii stand in.
    for (const void*& o : Stg30SpaceOverride) o = nullptr;
    Task* m = Placed(&LoadMeteoSet, {5.0f, 0.0f, 0.0f});
    EXPECT_NEAR(m->objectWork->collision->shapes[0].a, 28.343f, 0.001f);
    // A model of its own radius counts: 0.7 x 100 + 10.
    MeteorRadiusNode big(100.0f);
    Stg30SpaceOverride[int(SpaceData::Meteor0)] = big.node.get();
    m = Placed(&LoadMeteoSet, {4.0f, 0.0f, 0.0f});
    EXPECT_NEAR(m->objectWork->collision->shapes[0].a, 80.0f, 0.001f);
}

TEST_F(Stg30MeteorsTest, EachStageHasItsSetShape) {
    struct Case {
        int16_t stage;
        TaskCallback load;
        uint8_t classMask, strength;
        uint32_t flags;
        TaskCallback exec;
    } cases[] = {
        {30, &LoadMeteoSet, 0x77, 0x00, 0x000, nullptr},
        {40, &LoadMeteoSet, 0x70, 0x36, 0x400, nullptr},
        {30, &LoadMeteoMove, 0x77, 0x00, 0x000, &MeteoSpinExec},
        {40, &LoadMeteoMove, 0x77, 0x00, 0x000, &MeteoSpinExec},
    };
    for (const Case& c : cases) {
        CurrentStage = c.stage;
        Task* m = Placed(c.load, {0.0f, 0.0f, 0.0f});
        ASSERT_NE(m->objectWork->collision, nullptr);
        const CollisionShape& s = m->objectWork->collision->shapes[0];
        EXPECT_EQ(s.form, kShapeSphere);
        EXPECT_EQ(s.classMask, c.classMask) << c.stage;
        // Bit 4 (damaged) belongs to the collision pass: the set-up clears it.
        EXPECT_EQ(s.strength & ~0x10, c.strength & ~0x10) << c.stage;
        EXPECT_EQ(s.flags, c.flags) << c.stage;
        EXPECT_EQ(CollisionGetClass(m), 4);
        EXPECT_EQ(m->display, &MeteoDisplay);
        if (c.exec != nullptr) {
            EXPECT_EQ(m->exec, c.exec);
        } else {
            EXPECT_NE(m->exec, &MeteoSpinExec);
        }
    }
}

// Streaks: each frame the position moves by the velocity, a particle starts
// 8 frames in 10 at half a step ahead with the stage's size S0 + S1 r; its
// colour is the stage's early colour through the first half of the life and
// turns to the late one over the second; the streak lives life + 2 frames.
TEST_F(Stg30MeteorsTest, StreaksFallTrailTheirStagesParticlesAndEnd) {
    struct Case {
        TaskCallback first;
        float s0, s1;
        uint32_t early, late;
    } cases[] = {
        {&ObjectMeteoFall_stg30, 20.0f, 30.0f, 0xFF0070FFu, 0xFF3020FFu},
        {&ObjectMeteoFall_stg40, 38.0f, 70.0f, 0xFFFF7000u, 0xFFFF2030u},
    };
    for (const Case& c : cases) {
        g_meteorParticles.clear();
        const VxVector v = {4.0f, -50.0f, 8.0f};
        // Each case its own start, so that its particles are told from the last case's.
        const VxVector start = {100.0f + float(c.s0), 2500.0f, -300.0f};
        Task* s = Streak(c.first, start, v, 100);
        ASSERT_EQ(s->exec, &MeteoFallExec);
        SetObjectSlot slot{};
        slot.flags = 0x8001 | 0x0004;
        s->setEntry = &slot;
        float least = 1e9f, most = 0.0f;
        int made = 0;
        for (int frame = 1; frame <= 101; ++frame) {
            const size_t before = g_meteorParticles.size();
            s->exec(s);
            ASSERT_NE(s->exec, &FreeTask) << frame;
            const VxVector p = s->objectWork->pos;
            EXPECT_FLOAT_EQ(p.y, start.y + float(frame) * v.y);
            if (g_meteorParticles.size() == before) continue;
            ++made;
            const MeteorParticle& n = g_meteorParticles.back();
            EXPECT_FLOAT_EQ(n.at.x, p.x + 0.5f * v.x);
            EXPECT_FLOAT_EQ(n.at.y, p.y + 0.5f * v.y);
            least = std::fmin(least, n.size);
            most = std::fmax(most, n.size);
            EXPECT_GE(n.size, c.s0);
            EXPECT_LT(n.size, c.s0 + c.s1);
            // The particle started this frame: the newest one at that point.
            const ParticleNode* node = nullptr;
            for (const ParticleNode* q = ExplosionEmitter(2)->particles; q != nullptr; q = q->next)
                if (q->position.x == n.at.x && q->position.y == n.at.y && q->position.z == n.at.z) node = q;
            ASSERT_NE(node, nullptr) << frame;
            // The frame count before this frame's step, over the life.
            const float q = float(frame - 1) / 100.0f;
            const uint32_t want = LerpColor(c.early, c.late, q > 0.5f ? 2.0f * (q - 0.5f) : 0.0f);
            EXPECT_EQ(node->color, want) << frame;
            if (frame <= 51) {
                EXPECT_EQ(node->color, c.early) << frame;
            }
        }
        EXPECT_GT(made, 60);
        EXPECT_LT(made, 95);
        EXPECT_LT(least, c.s0 + 0.2f * c.s1);
        EXPECT_GT(most, c.s0 + 0.8f * c.s1);
        EXPECT_EQ(slot.flags, 0x8001 | 0x0004) << "kept while it lives";
        s->exec(s);
        EXPECT_EQ(s->exec, &FreeTask) << "the 102nd frame ends it";
        EXPECT_EQ(slot.flags, 0x0004);
        s->setEntry = nullptr;
        SweepDeferredFree(1);
    }
}

TEST_F(Stg30MeteorsTest, AFrozenStreakHoldsInMidAir) {
    Task* s = Streak(&ObjectMeteoFall_stg40, {0.0f, 2500.0f, 0.0f}, {3.0f, -50.0f, 1.0f}, 10);
    for (int k = 0; k < 5; ++k) s->exec(s);
    const ObjectWork held = *s->objectWork;
    const size_t particles = g_meteorParticles.size();
    FreezeByte = 2;
    for (int k = 0; k < 200; ++k) s->exec(s);
    EXPECT_EQ(s->exec, &MeteoFallExec) << "no ageing";
    EXPECT_EQ(s->objectWork->pos.y, held.pos.y);
    EXPECT_EQ(s->objectWork->spare, held.spare);
    EXPECT_EQ(s->objectWork->ang.x, held.ang.x);
    EXPECT_EQ(g_meteorParticles.size(), particles) << "no particles";
    FreezeByte = 0;
    s->exec(s);
    EXPECT_EQ(s->objectWork->pos.y, held.pos.y - 50.0f);
    EXPECT_EQ(s->objectWork->ang.x, held.ang.x + 65);
    EXPECT_EQ(s->objectWork->ang.y, held.ang.y + 81);
}

}  // namespace
