// The second final boss's attacks drawn off-screen over the sample tree's
// models (cubes of one colour each): a bomb shows its model's colour, its
// smoke streak adds the dark red, a beam's segments lie along its line.
#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

#include "port/vx_object.h"
#include "src/boss/last2/last2_attack.h"
#include "src/kernel/stage_data.h"
#include "src/kernel/task.h"
#include "src/player/player.h"
#include "tests/support/boss_attack_model_scene.h"
#include "tools/fixture/sample_stage66_attack.h"

namespace last2_attack_draw_test {

using bossattack::B;
using bossattack::G;
using bossattack::R;

class Last2AttackDrawTest : public bossattack::AttackModelDrawScene {};

TEST_F(Last2AttackDrawTest, TheBombsStreakAddsItsDarkRed) {
    const VxVector a = {-40.0f, 0.0f, 0.0f}, b = {40.0f, 0.0f, 0.0f};
    Task* bs = CreateBombSmoke(&a, &b);
    ASSERT_NE(bs, nullptr);
    const uint32_t young = Centre(Draw(bs));
    EXPECT_GE(R(young), 0x33 - 4) << std::hex << young;
    EXPECT_LE(G(young), 4);
    EXPECT_GT(R(young), B(young));
    bs->objectWork->spare = 13;  // alpha 0x20 near, 0x10 far
    const uint32_t old = Centre(Draw(bs));
    EXPECT_LT(R(old), R(young) / 2) << std::hex << old;
}

TEST_F(Last2AttackDrawTest, ABombShowsItsModel) {
    Task* volley = CreateBombVolley(parent_, 0);
    ASSERT_NE(volley, nullptr);
    volley->exec(volley);  // the nine bombs
    ASSERT_NE(volley->child, nullptr);
    Task* bomb = volley->child;
    bomb->objectWork->pos = {0.0f, 0.0f, 0.0f};
    const uint32_t got = Centre(Draw(bomb));
    EXPECT_TRUE(modeltest::Near(got, Rgb(fixture::kBoss66BombColour), 8)) << std::hex << got;
}

TEST_F(Last2AttackDrawTest, ABeamDrawsItsSegmentsAlongItsLine) {
    // The hero at (1,000, 0, 0) and the weak point at the origin: the beam
    // from (-942, 0, 0) aims along +x; its 13th segment lies on the origin.
    ObjectWork hero = {};
    hero.pos = {1000.0f, 0.0f, 0.0f};
    PlayerObjectWorks[0] = &hero;
    const VxVector mount = {-942.0f, 0.0f, 0.0f};
    const BL2CannonRequest r = {kBL2BeamFixed, 1, &mount, nullptr, nullptr};
    Task* g = CreateCannonGroup(parent_, &r);
    ASSERT_NE(g, nullptr);
    Task* beam = CannonGroupBeam(g, 0);
    ClearFrame();
    EXPECT_EQ(Centre(Draw(beam, 0.004f)), 0u);  // not fired yet: nothing
    for (int i = 0; i < 60 && beam->objectWork->action != kBL2BeamHolding; ++i) beam->exec(beam);
    ASSERT_EQ(beam->objectWork->action, kBL2BeamHolding);
    const std::vector<uint8_t> f = Draw(beam, 0.004f);
    EXPECT_TRUE(modeltest::Near(Centre(f), Rgb(fixture::kBoss66BeamColour), 8)) << std::hex << Centre(f);
    // Nothing above or below the line.
    EXPECT_EQ(Pixel(f, 320, 140) & 0x00FFFFFFu, 0u);
    EXPECT_EQ(Pixel(f, 320, 340) & 0x00FFFFFFu, 0u);
}

}  // namespace last2_attack_draw_test
