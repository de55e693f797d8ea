// Stage 7's turning wheel: its random start angle; friction (speed times
// 0.988 a frame, below half after 58 frames); a kick of 1.5 fed in at 0.008 a
// frame over 188 frames; the spin angle and the wheel child's angle; the size
// classes of both collision copies and their nearness flags; a rider carried
// exactly with the point under him; the destructors clearing their slots.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>

#include "platform/crt.h"
#include "port/vx_angle.h"
#include "src/land/land.h"
#include "src/land/land_ground.h"
#include "src/stg07/wheel.h"
#include "tests/support/objects_scene.h"

namespace {

using objectstest::Stage7ObjectScene;
using scenerytest::SolidSquare;

class ObjectsWheelTest : public Stage7ObjectScene {
protected:
    // A wheel at `pos` turned by `ang`, loaded, with its child loaded too.
    Task* LoadWheel(VxVector pos, VxAngle3 ang = {0, 0, 0}) {
        Task* t = Place(&MitoolLoad, pos, ang);
        Step();  // the frame's load; the child is made
        Step();  // the child's load
        return t;
    }
};

// The start angle: trunc(r / 32768 x 360 x 65536 / 360) of the first draw.
TEST_F(ObjectsWheelTest, StartAngleFromTheFirstDraw) {
    for (uint32_t seed : {3u, 99u, 12345u}) {
        crt::srand(seed);
        const int r = crt::rand();
        const uint16_t expected = uint16_t(int32_t(float(r) / 32768.0f * 360.0f * kDegreesToAngleF));
        crt::srand(seed);
        Task* t = Place(&MitoolLoad, {0, 0, 0});
        ExecTaskLevel(2);
        EXPECT_EQ(t->objectWork->spare, expected) << seed;
        EXPECT_EQ(MitoolSpeed(t), 0.0f);
        ASSERT_NE(MitoolRecordOf(t), nullptr);
        EXPECT_EQ(MitoolRecordOf(t)->kick, 0.0f);
        ResetWorld();
    }
}

// Without kicks the speed is multiplied by 0.988 each frame: above half of
// its start after 57 frames, below after 58. The spin angle advances by the
// integer part of speed x 65536 / 360 a frame, wrapping at 16 bits, and the
// child's x angle is the spin plus the placement's x angle.
TEST_F(ObjectsWheelTest, FrictionAndSpin) {
    // A seed whose next 60 draws give no kick (checked first, by replay).
    uint32_t seed = 1;
    for (;; ++seed) {
        crt::srand(seed);
        bool kicks = false;
        for (int i = 0; i < 60; ++i) kicks = kicks || float(crt::rand()) / 32768.0f < 0.005f;
        if (!kicks) break;
    }
    Task* t = LoadWheel({0, 0, 0}, {0x300, 0, 0});
    ASSERT_NE(t->child, nullptr);
    t->objectWork->spare = 0xFF00;
    SetMitoolSpeed(t, 4.0f);
    crt::srand(seed);
    float speed = 4.0f;
    uint16_t spin = 0xFF00;
    for (int i = 1; i <= 60; ++i) {
        spin = uint16_t(spin + int32_t(speed * kDegreesToAngleF));
        speed = speed * 0.988f;
        Step();
        ASSERT_EQ(t->objectWork->spare, spin) << i;
        ASSERT_FLOAT_EQ(MitoolSpeed(t), speed) << i;
        ASSERT_EQ(uint16_t(t->child->objectWork->ang.x), uint16_t(spin + 0x300)) << i;
        if (i == 57) {
            EXPECT_GT(MitoolSpeed(t), 2.0f);
        }
        if (i == 58) {
            EXPECT_LT(MitoolSpeed(t), 2.0f);
        }
    }
    EXPECT_LT(spin, 0xFF00);  // it wrapped
}

// A kick of 1.5 is fed in at 0.008 a frame: still some left after 187
// frames, none after 188; meanwhile no kick is drawn.
TEST_F(ObjectsWheelTest, KickFedInOver188Frames) {
    Task* t = LoadWheel({0, 0, 0});
    MovingCollisionRecord* r = MitoolRecordOf(t);
    ASSERT_NE(r, nullptr);
    r->kick = 1.5f;
    SetMitoolSpeed(t, 0.0f);
    crt::srand(77);
    const int nextDraw = crt::rand();
    crt::srand(77);
    double speed = 0.0, left = 1.5;
    for (int i = 1; i <= 188; ++i) {
        const double f = left < 0.008 ? left : 0.008;
        left -= f;
        speed = (speed + f) * 0.988;
        Step();
        if (i == 187) {
            EXPECT_GT(r->kick, 0.0f);
        }
    }
    EXPECT_EQ(r->kick, 0.0f);
    EXPECT_NEAR(MitoolSpeed(t), speed, 1e-3);
    EXPECT_GT(MitoolSpeed(t), 0.5f);
    // No draw was taken while the kick was fed in.
    EXPECT_EQ(crt::rand(), nextDraw);
}

// Both copies enter the dynamic list with the size class of radius + 15:
// the frame with 0x81, the wheel with 0x08400001.
TEST_F(ObjectsWheelTest, SizeClassesOfFrameAndWheel) {
    struct Case {
        float radius;
        uint32_t sizeClass;
    } const cases[] = {{68.46f, 0}, {5.5f, 0}, {5.0f, 0x20000000u}, {-5.5f, 0x40000000u}, {-12.5f, 0x60000000u}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.radius);
        ResetWorld();
        SolidSquare frame(10.0f, 0.0f, c.radius);
        SolidSquare wheel(10.0f, 0.0f, c.radius);
        Supply(Stg07ObjectItem::WheelFrameSolid, &frame.node);
        Supply(Stg07ObjectItem::WheelSolid, &wheel.node);
        Task* t = LoadWheel({0, 0, 0});
        ASSERT_NE(t->child, nullptr);
        EXPECT_EQ(AttributeOf(t), c.sizeClass | 0x81u);
        EXPECT_EQ(AttributeOf(t->child), c.sizeClass | 0x08400001u);
    }
}

// Each part's entry is live (flag 0x100) only while a player is within its
// radius + 15 of its centre.
TEST_F(ObjectsWheelTest, EntriesLiveOnlyWithAPlayerNear) {
    SolidSquare frame(10.0f, 0.0f, 20.0f);
    SolidSquare wheel(10.0f, 0.0f, 30.0f);
    wheel.node.pos[0] = 0.0f;
    wheel.node.pos[1] = 1.5f;
    wheel.node.pos[2] = 64.0f;
    Supply(Stg07ObjectItem::WheelFrameSolid, &frame.node);
    Supply(Stg07ObjectItem::WheelSolid, &wheel.node);
    Task* t = LoadWheel({100, 0, 0});
    struct Case {
        VxVector player;
        bool frameNear, wheelNear;
    } const cases[] = {
        {{100, 0, 0}, true, false},   // at the frame, 64 from the wheel's centre
        {{100, 0, 64}, false, true},  // at the wheel, 64 from the frame's
        {{100, 34.9f, 0}, true, false}, {{100, 35.1f, 0}, false, false}, {{400, 0, 0}, false, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.player.x << "," << c.player.y << "," << c.player.z);
        SetPlayer(0, 0, c.player);
        Step();
        EXPECT_EQ((t->objectWork->flags & 0x100) != 0, c.frameNear);
        EXPECT_EQ((t->child->objectWork->flags & 0x100) != 0, c.wheelNear);
    }
}

// A rider on the wheel is carried each frame exactly by the turn of the point
// under him: his distance from the axle kept, the displacement across the
// axle, the chord of the frame's turn.
TEST_F(ObjectsWheelTest, RiderCarriedWithThePointUnderHim) {
    SolidSquare frame(10.0f, 0.0f, 20.0f);
    SolidSquare wheel(10.0f, 0.0f, 62.56f);
    wheel.node.pos[0] = 0.0f;
    wheel.node.pos[1] = 1.5f;
    wheel.node.pos[2] = 64.0f;
    Supply(Stg07ObjectItem::WheelFrameSolid, &frame.node);
    Supply(Stg07ObjectItem::WheelSolid, &wheel.node);
    struct Case {
        int32_t yaw;
        VxVector axle;  // the wheel's centre in the world, from the placement at (10, 20, 30)
        VxVector axis;  // the axle's direction
    } const cases[] = {
        {0, {10.0f, 21.5f, 94.0f}, {1, 0, 0}},
        {0x4000, {0.0f, 21.5f, 30.0f}, {0, 0, 1}},  // z turned onto x: 64 along either way
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.yaw);
        ResetWorld();
        Supply(Stg07ObjectItem::WheelFrameSolid, &frame.node);
        Supply(Stg07ObjectItem::WheelSolid, &wheel.node);
        Task* t = LoadWheel({10, 20, 30}, {0, c.yaw, 0});
        const MovingCollisionRecord* wr = MitoolRecordOf(t->child);
        ASSERT_NE(wr, nullptr);
        VxVector axle = c.axle;
        if (c.yaw != 0) {
            // Which way the yaw carries local z is the matrix's convention:
            // either side, 64 away, level with it.
            EXPECT_NEAR(std::fabs(wr->copy.pos[0] - 10.0f), 64.0f, 1e-3);
            axle.x = wr->copy.pos[0];
        }
        EXPECT_NEAR(wr->copy.pos[0], axle.x, 1e-3);
        EXPECT_NEAR(wr->copy.pos[1], axle.y, 1e-3);
        EXPECT_NEAR(wr->copy.pos[2], axle.z, 1e-3);
        // The rider 40 above the axle and 5 along it; the wheel turning 3
        // degrees a frame.
        const VxVector rider = {axle.x + 5.0f * c.axis.x, axle.y + 40.0f, axle.z + 5.0f * c.axis.z};
        SetPlayer(0, 0, rider);
        for (int frameNo = 0; frameNo < 3; ++frameNo) {
            const uint16_t before = uint16_t(t->child->objectWork->ang.x);
            SetMitoolSpeed(t, 3.0f);
            MitoolRecordOf(t)->kick = 1.0f;  // no draws
            Step();
            const uint16_t after = uint16_t(t->child->objectWork->ang.x);
            const int16_t turn = int16_t(uint16_t(after - before));
            ASSERT_NE(turn, 0);
            const LandCarryRecord* carry = LandCarryOf(t->child, 0);
            ASSERT_NE(carry, nullptr);
            const VxVector d = carry->positionChange;
            // Across the axle.
            EXPECT_NEAR(d.x * c.axis.x + d.y * c.axis.y + d.z * c.axis.z, 0.0f, 1e-3);
            // The rider's distance from the axle kept.
            const VxVector moved = {rider.x + d.x, rider.y + d.y, rider.z + d.z};
            const float before2 =
                (rider.y - axle.y) * (rider.y - axle.y) +
                (c.axis.x != 0 ? (rider.z - axle.z) * (rider.z - axle.z) : (rider.x - axle.x) * (rider.x - axle.x));
            const float after2 =
                (moved.y - axle.y) * (moved.y - axle.y) +
                (c.axis.x != 0 ? (moved.z - axle.z) * (moved.z - axle.z) : (moved.x - axle.x) * (moved.x - axle.x));
            EXPECT_NEAR(std::sqrt(after2), std::sqrt(before2), 1e-3);
            // The chord of the turn: 2 r sin(angle / 2).
            const double radians = double(turn) / 65536.0 * 2.0 * 3.14159265358979;
            const double chord = 2.0 * 40.0 * std::sin(std::fabs(radians) / 2.0);
            EXPECT_NEAR(std::sqrt(d.x * d.x + d.y * d.y + d.z * d.z), chord, 2e-3);
            EXPECT_GT(chord, 1.0);
            // The copy now stands at the child's angle.
            EXPECT_EQ(uint16_t(wr->copy.ang[0]), after);
        }
    }
}

// Only players that exist are carried: without player 0 nothing is written
// (nor read), and nothing breaks.
TEST_F(ObjectsWheelTest, MissingPlayerNotCarried) {
    SolidSquare wheel(10.0f, 0.0f, 62.56f);
    Supply(Stg07ObjectItem::WheelSolid, &wheel.node);
    Task* t = LoadWheel({0, 0, 0});
    ObjectWork* saved = PlayerObjectWorks[0];
    PlayerObjectWorks[0] = nullptr;
    SetMitoolSpeed(t, 3.0f);
    Step();
    PlayerObjectWorks[0] = saved;
    const LandCarryRecord* carry = LandCarryOf(t->child, 0);
    ASSERT_NE(carry, nullptr);
    EXPECT_EQ(carry->positionChange.x, 0.0f);
    EXPECT_EQ(carry->positionChange.y, 0.0f);
    EXPECT_EQ(carry->positionChange.z, 0.0f);
}

// The destructors take the entries out and clear the slots holding the speed
// (a plain value) and the template (static data), so that the task's release
// frees only its own blocks (the scene's end checks that none is left).
TEST_F(ObjectsWheelTest, DestructorsClearTheirSlots) {
    SolidSquare frame(10.0f, 0.0f, 20.0f);
    SolidSquare wheel(10.0f, 0.0f, 62.56f);
    Supply(Stg07ObjectItem::WheelFrameSolid, &frame.node);
    Supply(Stg07ObjectItem::WheelSolid, &wheel.node);
    Task* t = LoadWheel({0, 0, 0});
    Task* child = t->child;
    ASSERT_NE(child, nullptr);
    SetMitoolSpeed(t, 1.25f);
    ASSERT_NE(t->userWork, nullptr);
    EXPECT_EQ(reinterpret_cast<const VxObject*>(child->userWork), &wheel.node);
    ASSERT_NE(EntryOf(t), nullptr);
    ASSERT_NE(EntryOf(child), nullptr);
    MitoolWheelDestructor(child);
    EXPECT_EQ(child->userWork, nullptr);
    EXPECT_EQ(child->velocityWork, nullptr);
    EXPECT_EQ(EntryOf(child), nullptr);
    child->destructor = nullptr;
    MitoolDestructor(t);
    EXPECT_EQ(t->userWork, nullptr);
    EXPECT_EQ(t->velocityWork, nullptr);
    EXPECT_EQ(EntryOf(t), nullptr);
    t->destructor = nullptr;
    // A second wheel freed the ordinary way.
    Task* other = LoadWheel({50, 0, 0});
    Task* otherChild = other->child;
    ASSERT_NE(EntryOf(otherChild), nullptr);
    SetMitoolSpeed(other, 2.0f);
    FreeTask(other);
    SweepDeferredFree(1);
    EXPECT_EQ(EntryOf(other), nullptr);
    EXPECT_EQ(EntryOf(otherChild), nullptr);
    // A wheel freed before its child's load ran: the child's slot holding the
    // template is cleared all the same.
    Task* early = Place(&MitoolLoad, {-50, 0, 0});
    early->exec(early);  // the frame's load only
    Task* pending = early->child;
    ASSERT_NE(pending, nullptr);
    ASSERT_EQ(pending->exec, &MitoolWheelLoad);
    ASSERT_EQ(reinterpret_cast<const VxObject*>(pending->userWork), &wheel.node);
    EXPECT_EQ(pending->destructor, &MitoolWheelDestructor);
    MitoolWheelDestructor(pending);
    EXPECT_EQ(pending->userWork, nullptr);
    FreeTask(early);
    SweepDeferredFree(1);
}

}  // namespace
