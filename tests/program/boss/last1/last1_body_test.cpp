// The first final boss's body, headless over records of our own: the push of
// a body contact by sphere group, height and glide, no horizontal push from a
// zero-length direction (at a sphere's centre, straight above the arena's),
// the contact cool-down and the rebuff, spheres following their body points
// but those with a negative point index or one past the 32 points, the
// boss refused without its motions or its tree, and the destructor clearing
// the slots it frees.
#include <gtest/gtest.h>

#include <cmath>

#include "src/player/player_flags.h"
#include "tests/program/boss/last1/last1_body_scene.h"

namespace last1_body_test {

using last1_body_scene::Last1BodyScene;

class Last1BodyTest : public Last1BodyScene {
protected:
    // Sphere `i`'s centre put at `c` (row i on body point 8, no offset).
    void SphereAt(Task* boss, int i, const VxVector& c) {
        BL1BodySphereRows()[i].point = 8;
        BL1BodySphereRows()[i].offset = {0.0f, 0.0f, 0.0f};
        BL1NodePoints[8] = c;
        BL1MoveBodySpheres(boss);
    }
    // One contact of player 0 at `at` with sphere `i`: the velocity it is
    // given (NaN when none was set).
    VxVector Contact(Task* boss, int i, const VxVector& at) {
        const float nan = std::nanf("");
        PlayerVelocityNow() = {nan, nan, nan};
        Player()->pos = at;
        X()->contactCool = 0;
        Touch(i);
        BL1CheckBodyContact(boss);
        return PlayerVelocityNow();
    }
};

TEST_F(Last1BodyTest, AContactPushesByItsSphereGroupHeightAndGlide) {
    Task* boss = MakeBoss();
    ASSERT_NE(boss, nullptr);
    const VxVector c = {100.0f, 20.0f, 40.0f};
    const VxVector beside = {110.0f, 20.0f, 40.0f};  // 10 along +x from the centre
    struct Case {
        int sphere;
        float y;  // the centre's and the player's height
        VxVector velocity;
    } const cases[] = {
        {30, 20.0f, {5.0f, 0.0f, 0.0f}},  // others: 5 along the unit direction
        {9, 20.0f, {7.0f, 0.0f, 0.0f}},   // 9 and 14-20: 7
        {17, 20.0f, {7.0f, 0.0f, 0.0f}},
        {30, 8.0f, {5.0f, 2.0f, 0.0f}},  // below 12: 2 more upward
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.sphere);
        SphereAt(boss, k.sphere, {c.x, k.y, c.z});
        const VxVector v = Contact(boss, k.sphere, {beside.x, k.y, beside.z});
        EXPECT_NEAR(v.x, k.velocity.x, 1e-4f);
        EXPECT_NEAR(v.y, k.velocity.y, 1e-4f);
        EXPECT_NEAR(v.z, k.velocity.z, 1e-4f);
    }
    // Above 60: (P - centre) horizontally, 1.0 up; P = (120, 80, 40).
    {
        SphereAt(boss, 30, {100.0f, 80.0f, 40.0f});
        const VxVector v = Contact(boss, 30, {110.0f, 80.0f, 40.0f});
        const float l = std::sqrt(120.0f * 120.0f + 40.0f * 40.0f);
        EXPECT_NEAR(v.x, 5.0f * 120.0f / l, 1e-4f);
        EXPECT_NEAR(v.y, 1.0f, 1e-4f);
        EXPECT_NEAR(v.z, 5.0f * 40.0f / l, 1e-4f);
    }
    // Spheres 21-26: 10 across the head, the side away from the player.
    {
        SphereAt(boss, 23, c);
        const VxVector v = Contact(boss, 23, beside);
        const bool right = BL1IsPlayerOnRight() != 0;
        const double b =
            double(BL1BossHeadAngle() + (right ? -0x4000 : 0x4000)) * 2.0 * last1_body_scene::kScenePi / 65536.0;
        EXPECT_NEAR(v.x, 10.0 * std::sin(b), 1e-3);
        EXPECT_NEAR(v.y, 0.5f, 1e-4f);
        EXPECT_NEAR(v.z, 10.0 * std::cos(b), 1e-3);
    }
    // A glider: 7 along the horizontal direction, 2 up, dropped off its path.
    {
        work_.motion.current = int16_t(kBL1GlideMotionSlot);
        Player()->flags = uint16_t(Player()->flags | kPlayerFlagAutoRun);
        SphereAt(boss, 30, c);
        const VxVector v = Contact(boss, 30, {100.0f, 20.0f, 50.0f});
        EXPECT_NEAR(v.x, 0.0f, 1e-4f);
        EXPECT_NEAR(v.y, 2.0f, 1e-4f);
        EXPECT_NEAR(v.z, 7.0f, 1e-4f);
        EXPECT_EQ(Player()->flags & kPlayerFlagAutoRun, 0);
        work_.motion.current = 0;
    }
}

TEST_F(Last1BodyTest, AZeroLengthDirectionGivesNoHorizontalPush) {
    Task* boss = MakeBoss();
    ASSERT_NE(boss, nullptr);
    // At the sphere's centre.
    SphereAt(boss, 30, {100.0f, 20.0f, 40.0f});
    VxVector v = Contact(boss, 30, {100.0f, 20.0f, 40.0f});
    EXPECT_EQ(v.x, 0.0f);
    EXPECT_EQ(v.y, 0.0f);
    EXPECT_EQ(v.z, 0.0f);
    // Above 60, straight above the arena centre: only the 1.0 up.
    SphereAt(boss, 30, {kBL1ArenaCentre.x, 100.0f, kBL1ArenaCentre.z});
    v = Contact(boss, 30, {kBL1ArenaCentre.x, 110.0f, kBL1ArenaCentre.z});
    EXPECT_EQ(v.x, 0.0f);
    EXPECT_EQ(v.y, 1.0f);
    EXPECT_EQ(v.z, 0.0f);
}

TEST_F(Last1BodyTest, ContactCoolsDownSevenChecksAndRebuffsAWeakerGuard) {
    Task* boss = MakeBoss();
    ASSERT_NE(boss, nullptr);
    SphereAt(boss, 30, {100.0f, 20.0f, 40.0f});
    const VxVector beside = {110.0f, 20.0f, 40.0f};
    int pushes = 0;
    for (int i = 0; i < 9; ++i) {
        PlayerVelocityNow() = {0.0f, 0.0f, 0.0f};
        Player()->pos = beside;
        Touch(30);
        BL1CheckBodyContact(boss);
        if (PlayerVelocityNow().x != 0.0f) ++pushes;
        EXPECT_EQ(PlayerVelocityNow().x != 0.0f, i == 0 || i == 8) << i;
    }
    EXPECT_EQ(pushes, 2);
    // The body's attack level 1 beats a guard of 0, not one of 2.
    BL1RebuffFlag = 0;
    Contact(boss, 30, beside);
    EXPECT_EQ(BL1RebuffFlag, 1);
    BL1RebuffFlag = 0;
    Player()->collision->shapes[0].strength = 0x08;
    Contact(boss, 30, beside);
    EXPECT_EQ(BL1RebuffFlag, 0);
    // Actions 57 and 15 are not pushed.
    for (uint8_t action : {uint8_t(57), uint8_t(15)}) {
        Player()->action = action;
        const VxVector v = Contact(boss, 30, beside);
        EXPECT_TRUE(std::isnan(v.x)) << int(action);
    }
}

TEST_F(Last1BodyTest, SpheresFollowTheirPointsButNegativeAndOutOfRangeOnesStay) {
    spheres_[0].point = 40;
    spheres_[1].point = -1;
    spheres_[2].point = 31;
    spheres_[2].offset = {0.0f, 5.0f, 0.0f};
    spheres_[3].point = 32;
    Task* boss = MakeBoss();
    ASSERT_NE(boss, nullptr);
    BL1NodePoints[31] = {10.0f, 20.0f, 30.0f};
    BL1NodePoints[8] = {-50.0f, 60.0f, 0.0f};
    Step();
    const CollisionRecord* r = O()->collision;
    ASSERT_NE(r, nullptr);
    ASSERT_EQ(r->shapeCount, kBL1BodySpheres);
    const BL1SphereRow* rows = BL1BodySphereRows();
    ASSERT_NE(rows, nullptr);
    const struct {
        int row;
        VxVector centre;
    } cases[] = {{0, {0, 0, 0}}, {1, {0, 0, 0}}, {2, {10, 25, 30}}, {3, {0, 0, 0}}, {4, {-50, 60, 0}}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.row);
        EXPECT_EQ(rows[c.row].centre.x, c.centre.x);
        EXPECT_EQ(rows[c.row].centre.y, c.centre.y);
        EXPECT_EQ(rows[c.row].centre.z, c.centre.z);
        EXPECT_EQ(r->shapes[c.row].centre.x, c.centre.x);
        EXPECT_EQ(r->shapes[c.row].centre.y, c.centre.y);
        EXPECT_EQ(r->shapes[c.row].centre.z, c.centre.z);
    }
    EXPECT_EQ(r->radius, 400.0f);
    EXPECT_EQ(r->collisionClass, 3);
    EXPECT_EQ(r->flags & kCollisionNearList, 0);
}

TEST_F(Last1BodyTest, NoBossWithoutItsMotionsOrItsTree) {
    const size_t held = GameBlocksHeld();
    Last1DataOverride[int(Last1Data::BodyMotions)] = nullptr;
    EXPECT_EQ(CreateLastBoss1(), nullptr);
    EXPECT_EQ(LastBoss1Task, nullptr);
    Last1DataOverride[int(Last1Data::BodyMotions)] = motions_.data();
    Last1DataOverride[int(Last1Data::BodyTree)] = nullptr;
    EXPECT_EQ(CreateLastBoss1(), nullptr);
    EXPECT_EQ(LastBoss1Task, nullptr);
    Step();
    SweepDeferredFree(1);
    EXPECT_EQ(GameBlocksHeld(), held);
}

TEST_F(Last1BodyTest, TheDestructorClearsTheSlotsItFrees) {
    const size_t held = GameBlocksHeld();
    Task* boss = MakeBoss();
    ASSERT_NE(boss, nullptr);
    ASSERT_NE(boss->velocityWork, nullptr);
    // The player starts 265 out at the boss's yaw + 90 degrees (yaw 0).
    EXPECT_NEAR(Player()->pos.x, 265.0f, 1e-3f);
    EXPECT_NEAR(Player()->pos.y, 10.0f, 1e-3f);
    EXPECT_NEAR(Player()->pos.z, 0.0f, 1e-3f);
    const BossWork* bw = reinterpret_cast<const BossWork*>(boss->userWork);
    FreeLastBoss1(boss);
    EXPECT_EQ(boss->velocityWork, nullptr);
    EXPECT_EQ(bw->extra, nullptr);
    EXPECT_EQ(bw->motion, nullptr);
    EXPECT_EQ(LastBoss1Task, nullptr);
    FreeTask(boss);
    SweepDeferredFree(1);
    EXPECT_EQ(GameBlocksHeld(), held);
}

}  // namespace last1_body_test
