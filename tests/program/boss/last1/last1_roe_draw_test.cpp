// The roe rain's drawings off-screen over the sample tree's models (cubes of
// one colour each): an egg shows its shell's colour;
// a smoke streak adds its dark red, fading with its age; the spark set object
// draws its model while a player is in range and goes when none is.
#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

#include "port/vx_object.h"
#include "src/boss/last1/last1_roe.h"
#include "src/kernel/stage_data.h"
#include "src/kernel/task.h"
#include "src/player/player.h"
#include "tests/support/boss_attack_model_scene.h"
#include "tools/fixture/sample_stage66_attack.h"

namespace last1_roe_draw_test {

using bossattack::B;
using bossattack::G;
using bossattack::R;

class Last1RoeDrawTest : public bossattack::AttackModelDrawScene {};

TEST_F(Last1RoeDrawTest, AnEggShowsItsShell) {
    const VxVector at = {0.0f, 0.0f, 0.0f};
    Task* egg = CreateBL1RoeEgg(parent_, &at, 0, 0);
    ASSERT_NE(egg, nullptr);
    egg->objectWork->pos = at;
    const uint32_t alive = Centre(Draw(egg));
    EXPECT_TRUE(modeltest::Near(alive, Rgb(fixture::kBoss65EggShellColour), 8)) << std::hex << alive;
    // Nothing beside it.
    EXPECT_EQ(Pixel(Draw(egg), 20, 20) & 0x00FFFFFFu, 0u);
}

TEST_F(Last1RoeDrawTest, ASmokeStreakAddsItsDarkRedFadingWithItsAge) {
    const VxVector a = {-40.0f, 0.0f, 0.0f}, b = {40.0f, 0.0f, 0.0f};
    Task* s = CreateBL1IkuraSmoke(nullptr, &a, &b);
    ASSERT_NE(s, nullptr);
    // Age 0: 0xff330011 added at full alpha over black (both tubes cover the
    // middle: at most twice, held at 255).
    const uint32_t young = Centre(Draw(s));
    EXPECT_GE(R(young), 0x33 - 4) << std::hex << young;
    EXPECT_LE(G(young), 4);
    EXPECT_GT(R(young), B(young));
    s->objectWork->spare = 17;  // alpha 0x20 near, 0x10 far
    const uint32_t old = Centre(Draw(s));
    EXPECT_LT(R(old), R(young) / 2) << std::hex << old;
}

TEST_F(Last1RoeDrawTest, TheSparkDrawsItsModelInRangeAndGoesOutOfIt) {
    ObjectWork near = {};
    PlayerObjectWorks[0] = &near;
    Task* spark = CreateTaskWithWorks(kTaskWorkObject, 2, &LoadBL1Spark, "ENESPARK");
    ASSERT_NE(spark, nullptr);
    spark->exec(spark);
    ASSERT_NE(spark->display, nullptr);
    EXPECT_NE(spark->exec, &FreeTask);
    const uint32_t got = Centre(Draw(spark));
    EXPECT_TRUE(modeltest::Near(got, Rgb(fixture::kBoss65SparkColour), 8)) << std::hex << got;
    // A player 500 away: out of the 410 range, told to go.
    near.pos = {500.0f, 0.0f, 0.0f};
    Task* far = CreateTaskWithWorks(kTaskWorkObject, 2, &LoadBL1Spark, "ENESPARK");
    far->exec(far);
    EXPECT_EQ(far->exec, &FreeTask);
    EXPECT_EQ(far->display, nullptr);
}

}  // namespace last1_roe_draw_test
