// The common explosion model over the sample tree's explosion textures: a
// fireball of radius 5 times the scale, seen from 100 away.
#include <gtest/gtest.h>

#include <vector>

#include "port/vx_math.h"
#include "src/boss/golem/golem_sub.h"
#include "src/enemy/explosion/explosion.h"
#include "src/kernel/task.h"
#include "tests/support/sample_scene.h"

namespace {

float gScale = 1.0f;

void DrawFireball(Task*) {
    vxPushMatrix();
    DrawExplosionModelScaled(gScale);
    vxPopMatrix();
}

class ExplosionModelTest : public sampletest::SampleTreeScene {};

TEST_F(ExplosionModelTest, TheFireballCoversFiveUnitsTimesItsScale) {
    LoadExplosionTextures();
    ASSERT_NE(ExplosionTexHolder.task, nullptr);
    Task* t = CreateTask(3, &EmptyFunction, "fireball");
    t->display = &DrawFireball;
    const VxVector eye = {0.0f, 0.0f, 100.0f}, look = {0.0f, 0.0f, -1.0f};
    int nearX = 0, nearY = 0, farX = 0, farY = 0, centreX = 0, centreY = 0;
    ProjectWorldPoint(eye, look, {0.0f, 0.0f, 0.0f}, &centreX, &centreY);
    ProjectWorldPoint(eye, look, {7.0f, 0.0f, 0.0f}, &nearX, &nearY);
    ProjectWorldPoint(eye, look, {13.0f, 0.0f, 0.0f}, &farX, &farY);
    gScale = 2.0f;  // radius 10: 7 off the centre inside, 13 outside
    const std::vector<uint8_t> small = ShootFromTestCamera(eye, look);
    EXPECT_NE(Pixel(small, centreX, centreY) & 0xFFFFFF, 0u);
    EXPECT_NE(Pixel(small, nearX, nearY) & 0xFFFFFF, 0u);
    EXPECT_EQ(Pixel(small, farX, farY) & 0xFFFFFF, 0u);
    gScale = 3.0f;  // radius 15: both inside
    const std::vector<uint8_t> large = ShootFromTestCamera(eye, look);
    EXPECT_NE(Pixel(large, nearX, nearY) & 0xFFFFFF, 0u);
    EXPECT_NE(Pixel(large, farX, farY) & 0xFFFFFF, 0u);
}

}  // namespace
