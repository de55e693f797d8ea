// Smoke puffs around a point: each lies at the given distance from the centre,
// on the far side (yaw 120 to 240 degrees from +z) and at most 60 degrees off
// the level, with the given velocity.
#include <gtest/gtest.h>

#include <cmath>

#include "platform/crt.h"
#include "src/boss/golem/golem_sub.h"
#include "src/land/land.h"
#include "src/kernel/memory.h"
#include "src/object/ef_particles.h"
#include "src/kernel/particlecore.h"
#include "src/kernel/task.h"

namespace {

class SmokeAroundTest : public ::testing::Test {
protected:
    void SetUp() override {
        InstallAllocatorTable();
        FreeAllTasks();
        SweepDeferredFree(1);
        ParticleFreeze = 0;
        ResetGravity();
        crt::srand(4321);
        CreateParticleCoreTask();
        ASSERT_NE(ParticleCoreTaskPtr, nullptr);
        ExecTaskLevel(1);  // the loader builds the pool
    }
    void TearDown() override {
        FreeAllTasks();
        SweepDeferredFree(1);
        ResetGravity();
    }
};

TEST_F(SmokeAroundTest, PuffsLieBehindTheCentreAtTheDistance) {
    const VxVector centre = {100.0f, 50.0f, -20.0f};
    const VxVector velocity = {0.5f, 1.0f, 0.0f};
    for (int i = 0; i < 40; ++i) SpawnSmokePuffAround(&centre, &velocity, 10.0f, 3.0f);
    int seen = 0;
    for (ParticleNode* p = CommonEmitter(kEmitSmokePuff)->particles; p != nullptr; p = p->next) {
        ++seen;
        const float dx = p->position.x - centre.x, dy = p->position.y - centre.y, dz = p->position.z - centre.z;
        const float horizontal = std::sqrt(dx * dx + dz * dz);
        EXPECT_NEAR(std::sqrt(dx * dx + dy * dy + dz * dz), 10.0f, 1e-3);
        // At most 60 degrees off the level: the level part is at least half.
        EXPECT_GE(horizontal, 5.0f - 1e-3f);
        // Yaw 120 to 240 degrees from +z: the z part is at most -cos(60) of the level part.
        EXPECT_LE(dz, -0.5f * horizontal + 1e-3f);
        EXPECT_NEAR(p->velocity.x, 0.5f, 1e-5);
    }
    EXPECT_EQ(seen, 40);
}

}  // namespace
