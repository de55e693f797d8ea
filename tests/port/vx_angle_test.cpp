// Angle, vector, drawing-control and camera-motion routines and the text formatter.
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "port/vx_angle.h"
#include "port/vx_chunk.h"
#include "port/vx_motion.h"
#include "port/vx_object.h"
#include "tests/support/low_object.h"

namespace {

TEST(Angles, ApproachAngleTable) {
    struct Case {
        int32_t target, step, current;
        uint16_t want;
    };
    const Case cases[] = {
        {0x0010, 0x0100, 0xFFF0, 0x0010},                                    // within the step across zero
        {0x8000, 0x1000, 0, 0xF000},                                         // d = -32768: one step down
        {0x3000, 0x1000, 0x1000, 0x2000}, {0x1000, 0x1000, 0x2000, 0x1000},  // exactly one step
        {0xF000, 0x0800, 0x1000, 0x0800},                                    // the shorter way is down
    };
    for (const Case& c : cases) EXPECT_EQ(ApproachAngle(c.target, c.step, c.current), c.want) << c.target;
}

TEST(Angles, DifferencesTable) {
    struct Case {
        int32_t a, b;
        int32_t signedDelta;
        uint16_t difference;
    };
    const Case cases[] = {
        {0, 0x8000, -0x8000, 0x8000},
        {0x10, 0xFFF0, 0x20, 0x20},
        {0xFFF0, 0x10, -0x20, 0x20},
        {0x12345, 0x2345, 0, 0},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(SignedAngleDelta(c.a, c.b), c.signedDelta) << c.a;
        EXPECT_EQ(AngleDifference(c.a, c.b), c.difference) << c.a;
    }
}

TEST(Angles, FloorModuloAndApproachValue) {
    struct Case {
        float a, b, want;
    };
    const Case cases[] = {
        {-1.0f, 3.0f, 2.0f}, {5.0f, 0.0f, 0.0f}, {7.5f, 2.0f, 1.5f}, {-7.5f, -2.0f, -1.5f}, {6.0f, 3.0f, 0.0f}};
    for (const Case& c : cases) EXPECT_FLOAT_EQ(FloorModulo(c.a, c.b), c.want) << c.a << " " << c.b;
    EXPECT_EQ(ApproachValue(1.0f, 5.0f, 0.5f), 1.5f);
    EXPECT_EQ(ApproachValue(1.0f, -5.0f, 0.5f), 0.5f);
    EXPECT_EQ(ApproachValue(1.0f, 1.2f, 0.5f), 1.2f);
}

TEST(Angles, BetweenVectorsAndDirections) {
    const VxVector x{1, 0, 0}, y{0, 1, 0}, nx{-1, 0, 0}, up{0, 0, 1}, down{0, 0, -1};
    EXPECT_EQ(AngleBetweenVectors(nullptr, &x, &x), 0);
    EXPECT_EQ(AngleBetweenVectors(nullptr, &x, &nx), 0x8000);
    // A quarter turn; y x x points down the z axis.
    EXPECT_NEAR(AngleBetweenVectors(nullptr, &x, &y), 0x4000, 2);
    EXPECT_NEAR(AngleBetweenVectors(&down, &x, &y), 0x4000, 2);
    EXPECT_NEAR(AngleBetweenVectors(&up, &x, &y), 0xC000, 2);

    VxAngle3 out{111, 0, 0};
    const VxVector ahead{0, 0, -1}, right{1, 0, 0}, rising{0, -1, -1};
    DirectionAngles(&ahead, nullptr, &out);
    EXPECT_EQ(out.x, 111);  // not written
    EXPECT_EQ(out.y, 0);
    EXPECT_EQ(out.z, 0);
    DirectionAngles(&right, nullptr, &out);
    EXPECT_NEAR(out.y, 0x4000, 2);
    DirectionAngles(&rising, nullptr, &out);
    EXPECT_NEAR(out.z, 0x2000, 2);
    DirectionAngles(&right, &right, &out);
    EXPECT_EQ(out.y, 0);
}

TEST(Vectors, CurvesAndPlanes) {
    const VxVector o{1, 1, 1}, p{2, 1, 1}, q{3, 4, 1};
    EXPECT_FLOAT_EQ(RelativeDot(&o, &p, &q), 2.0f);
    VxVector d;
    VectorDifference(&d, &q, &p);
    EXPECT_EQ(d.y, 3.0f);
    EXPECT_FLOAT_EQ(PointDistance(&p, &q), std::sqrt(10.0f));
    const VxVector p0{0, 0, 0}, p1{0, 3, 0}, p2{3, 3, 0}, p3{3, 0, 0};
    VxVector b;
    CubicBezierPoint(&p0, &p1, &p2, &p3, &b, 0.5f);
    EXPECT_FLOAT_EQ(b.x, 1.5f);
    EXPECT_FLOAT_EQ(b.y, 2.25f);
    CubicBezierPoint(&p0, &p1, &p2, &p3, &b, 1.0f);
    EXPECT_FLOAT_EQ(b.x, 3.0f);
    VxVector n;
    TriangleNormal(&p0, &p3, &p1, &n);  // (3,0,0) x (0,3,0)
    EXPECT_FLOAT_EQ(n.z, 9.0f);

    const VxPlane floor{{0, 2, 0}, {0, 1, 0}};
    const VxLine drop{{1, 5, 1}, {0, -1, 0}};
    VxVector hit{};
    EXPECT_EQ(vxLinePlaneIntersection(&hit, &drop, &floor), 0.0f);
    EXPECT_FLOAT_EQ(hit.y, 2.0f);
    EXPECT_FLOAT_EQ(hit.x, 1.0f);
    // A line in the plane: the distance (0) and the foot (its own point).
    const VxLine along{{4, 2, 3}, {1, 0, 0}};
    EXPECT_FLOAT_EQ(vxLinePlaneIntersection(&hit, &along, &floor), 0.0f);
    EXPECT_FLOAT_EQ(hit.x, 4.0f);
    EXPECT_FLOAT_EQ(hit.z, 3.0f);
}

TEST(ObjectTrees, ListDepthFirst) {
    // 0 -> child 1 (-> child 3), sibling of 1 is 2. Nodes lie below 4 GiB: their
    // references are 32-bit.
    lowtest::LowVector<VxObject> n(4);
    n[0].child = &n[1];
    n[1].child = &n[3];
    n[1].sibling = &n[2];
    VxObject* list[8] = {&n[0]};
    EXPECT_EQ(ListObjectTree(list, 0, 8), 4);
    EXPECT_EQ(list[1], &n[1]);
    EXPECT_EQ(list[2], &n[3]);
    EXPECT_EQ(list[3], &n[2]);
    // Room for two: the walk stops at the array's end.
    VxObject* small[2] = {&n[0]};
    EXPECT_EQ(ListObjectTree(small, 0, 2), 2);
    EXPECT_EQ(small[1], &n[1]);
}

TEST(DrawControl, SaveRestoreAndOverride) {
    VxStripFlagAndMask = 0xF0;
    VxStripFlagOrMask = 0x01;
    vxBeginColorOverride(0.5f);
    for (float f : VxColorOverride) EXPECT_EQ(f, 0.5f);
    OrStripFlagMasks(0x0F, 0x10);
    EXPECT_EQ(VxStripFlagAndMask, 0xFFu);
    EXPECT_EQ(VxStripFlagOrMask, 0x11u);
    vxEndColorOverride();
    EXPECT_EQ(VxStripFlagAndMask, 0xF0u);
    EXPECT_EQ(VxStripFlagOrMask, 0x01u);
    for (float f : VxColorOverride) EXPECT_EQ(f, 0.0f);

    VxDrawFlags = 0x100;
    SaveMaterialFlags();
    EXPECT_EQ(SetMaterialFlags(0x30), 0x30u);
    ClearMaterialFlags(0x100);
    EXPECT_EQ(VxDrawFlags, 0x30u);
    ResetMaterialFlags();
    EXPECT_EQ(VxDrawFlags, 0x100u);
    SetMaterialColorOffset(1, 2, 3, 4);
    EXPECT_EQ(VxColorOverride[0], 1.0f);
    EXPECT_EQ(VxColorOverride[3], 4.0f);
    VxDrawFlags = 0;
    VxStripFlagAndMask = 0xFFFFFFFFu;
    VxStripFlagOrMask = 0;
    for (float& f : VxColorOverride) f = 0.0f;
}

TEST(CameraMotion, TracksByFlagsAndDefaults) {
    const CameraDefaults defaults{{1, 2, 3}, {0, 0, -1}, 0x100, 0x2000, {0, 0}};
    // Keys and node records in static storage: a motion's node data holds
    // 32-bit references.
    static VxVectorKey eyeKeys[] = {{0, 10, 20, 30}};
    static VxVectorKey skipKeys[] = {{0, 99, 99, 99}};
    static VxVectorKey targetKeys[] = {{0, 10, 20, 20}};
    static VxAngleKey rollKeys[] = {{0, 0x400}};
    struct Record {
        Ref32<void> arrays[4];
        uint32_t counts[4];
    };
    // Eye only: everything else from the defaults.
    {
        struct One {
            Ref32<void> array;
            uint32_t count;
        };
        static One r{eyeKeys, 1};
        const VxMotion m{&r, 1, 0x01, 1};
        VxVector eye, look;
        int32_t roll = 0, angle = 0;
        vxCurrentMotionSlot = &vxMainMotionSlot;
        vxEvalCameraMotion(&eye, &look, &roll, &angle, &defaults, &m, 0.0f);
        EXPECT_EQ(eye.z, 30.0f);
        EXPECT_EQ(look.z, -1.0f);
        EXPECT_EQ(roll, 0x100);
        EXPECT_EQ(angle, 0x2000);
    }
    // Eye, a skipped track, a target and a roll.
    {
        static Record r{{eyeKeys, skipKeys, targetKeys, rollKeys}, {1, 1, 1, 1}};
        const VxMotion m{&r, 1, 0x01 | 0x04 | 0x40 | 0x80 | 0x100, 4};
        VxVector eye, look;
        int32_t roll = 0, angle = 0;
        vxEvalCameraMotion(&eye, &look, &roll, &angle, &defaults, &m, 0.0f);
        EXPECT_EQ(look.x, 0.0f);
        EXPECT_EQ(look.z, -10.0f);
        EXPECT_EQ(roll, 0x400);
        EXPECT_EQ(angle, 0x2000);  // flag set, but no track left
    }
}

TEST(Text, FormatStringTable) {
    char buf[64];
    struct Case {
        std::string got;
        const char* want;
    };
    auto f = [&](auto... args) {
        FormatString(buf, sizeof buf, args...);
        return std::string(buf);
    };
    const Case cases[] = {
        {f("%05d", -42), "-0042"},
        {f("%-4x|", 255u), "ff  |"},
        {f("%X", 0xBEEFu), "BEEF"},
        {f("%+d %+u", 5, 7u), "+5 +7"},
        {f("[%6s]", "ab"), "[    ab]"},
        {f("[%-3c]", 'q'), "[q  ]"},
        {f("%u", 4294967295u), "4294967295"},
        {f("%d", -2147483647 - 1), "-2147483648"},
        {f("a%qb%d", 1, 2), "ab2"},  // an unknown conversion consumes its argument
        {f("[%3q]", 1), "[   ]"},
        {f("%04x", 0xAu), "000a"},
    };
    for (const Case& c : cases) EXPECT_EQ(c.got, c.want);
    EXPECT_EQ(FormatString(buf, sizeof buf, "%d-%s", 12, "xy"), 5);
    // The capacity bounds what is written.
    char small[4];
    EXPECT_EQ(FormatString(small, sizeof small, "%d", 123456), 3);
    EXPECT_STREQ(small, "123");
}

}  // namespace
