#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "port/vx_angle.h"
#include "port/vx_math.h"

namespace {

constexpr double kTwoPi = 6.283185307179586;

// The table rule written out independently: angle to float, its sine to float,
// then the nearest six-decimal number as a float.
float TableRule(int i) {
    const float angle = static_cast<float>(i * kTwoPi / 4096.0);
    const float s = static_cast<float>(std::sin(static_cast<double>(angle)));
    char text[32];
    std::snprintf(text, sizeof text, "%.6f", static_cast<double>(s));
    return std::strtof(text, nullptr);
}

VxMatrix Identity() {
    VxMatrix m{};
    m.m[0][0] = m.m[1][1] = m.m[2][2] = 1.0f;
    return m;
}

VxMatrix Sample() {
    // Non-orthogonal, with a translation.
    return VxMatrix{{{1.5f, 0.25f, -2.0f, 3.0f}, {0.5f, 2.0f, 0.75f, -1.0f}, {-0.125f, 1.0f, 0.5f, 7.0f}}};
}

// Plain 3x4 affine product (fourth row 0 0 0 1), sums left to right in float.
VxMatrix Product(const VxMatrix& a, const VxMatrix& b) {
    VxMatrix r{};
    for (int i = 0; i < 3; ++i) {
        for (int j = 0; j < 4; ++j) {
            float s = a.m[i][0] * b.m[0][j];
            s = s + a.m[i][1] * b.m[1][j];
            s = s + a.m[i][2] * b.m[2][j];
            if (j == 3) s = s + a.m[i][3];
            r.m[i][j] = s;
        }
    }
    return r;
}

// Rotation matrices written from their textbook form.
VxMatrix Rot(char axis, double radians) {
    const float c = static_cast<float>(std::cos(radians)), s = static_cast<float>(std::sin(radians));
    VxMatrix r = Identity();
    if (axis == 'x') {
        r.m[1][1] = c;
        r.m[1][2] = -s;
        r.m[2][1] = s;
        r.m[2][2] = c;
    }
    if (axis == 'y') {
        r.m[0][0] = c;
        r.m[0][2] = s;
        r.m[2][0] = -s;
        r.m[2][2] = c;
    }
    if (axis == 'z') {
        r.m[0][0] = c;
        r.m[0][1] = -s;
        r.m[1][0] = s;
        r.m[1][1] = c;
    }
    return r;
}

double Radians(int angle) { return angle * kAngleToRadians; }

void ExpectNear(const VxMatrix& a, const VxMatrix& b, float tol) {
    for (int r = 0; r < 3; ++r)
        for (int c = 0; c < 4; ++c) EXPECT_NEAR(a.m[r][c], b.m[r][c], tol) << "[" << r << "][" << c << "]";
}

bool SameBits(const VxMatrix& a, const VxMatrix& b) { return std::memcmp(&a, &b, sizeof a) == 0; }

}  // namespace

TEST(VxSinTable, EveryEntryFollowsTheThreeStepRule) {
    for (int i = 0; i < kVxSinTableSize; ++i) ASSERT_EQ(vxSinTable[i], TableRule(i)) << i;
    EXPECT_EQ(vxSinTable[0], 0.0f);
    EXPECT_EQ(vxSinTable[1], 0.001534f);
    EXPECT_EQ(vxSinTable[1024], 1.0f);
}

TEST(VxSinTable, DiffersFromADoublePrecisionTableIn14Entries) {
    int differ = 0;
    for (int i = 0; i < kVxSinTableSize; ++i) {
        char text[32];
        std::snprintf(text, sizeof text, "%.6f", std::sin(i * kTwoPi / 4096.0));
        const float fromDouble = std::strtof(text, nullptr);
        if (fromDouble != vxSinTable[i]) {
            ++differ;
            EXPECT_NEAR(fromDouble, vxSinTable[i], 1.5e-6f) << i;
        }
    }
    EXPECT_EQ(differ, 14);
}

TEST(VxSin, ExactValues) {
    const float* T = vxSinTable;
    struct Case {
        int32_t angle;
        float sin;
    };
    const Case cases[] = {
        {16384, 1.0f},
        {0, 0.0f},
        {-16384, -1.0f},
        {16, T[1]},
        {-16, -T[1]},
        {32768 - 16, T[1]},
        {8, static_cast<float>(T[0] + (T[1] - T[0]) * 0.5)},
        {16384 + 4, static_cast<float>(T[1024] + static_cast<double>(T[1023] - T[1024]) * 0.25)},
    };
    for (const Case& c : cases) EXPECT_EQ(vxSin(c.angle), c.sin) << c.angle;
    EXPECT_EQ(vxCos(0), 1.0f);
    EXPECT_EQ(vxCos(32768), -1.0f);
    EXPECT_EQ(vxCos(16384), 0.0f);
}

TEST(VxSin, WrapsPeriodicallyAndCosIsAQuarterTurnAhead) {
    for (int32_t a = -70000; a <= 70000; a += 7) {
        ASSERT_EQ(vxSin(a + 65536), vxSin(a)) << a;
        ASSERT_EQ(vxSin(a + 65536 * 3), vxSin(a)) << a;
        ASSERT_EQ(vxCos(a), vxSin(a + 16384)) << a;
        ASSERT_NEAR(vxSin(a), std::sin(Radians(a)), 2e-6) << a;
    }
}

TEST(VxMatrixStack, HoldsTheBaseAnd31Pushes) {
    vxResetMatrixStack();
    EXPECT_TRUE(SameBits(*vxCurrentMatrix(), Identity()));
    EXPECT_EQ(vxPopMatrix(), 0);  // nothing to pop at the base
    for (int i = 1; i <= 31; ++i) {
        vxTranslate(vxCurrentMatrix(), 1.0f, 0.0f, 0.0f);
        ASSERT_EQ(vxPushMatrix(), 1) << i;
        ASSERT_EQ(vxCurrentMatrix()->m[0][3], static_cast<float>(i));  // copy of the old top
    }
    VxMatrix* top = vxCurrentMatrix();
    EXPECT_EQ(top, vxMatrixStack.end);
    EXPECT_EQ(vxPushMatrix(), 0);
    EXPECT_EQ(vxPushMatrixCopy(nullptr), 0);
    EXPECT_EQ(vxCurrentMatrix(), top);
    EXPECT_EQ(vxMatrixStackDepth(), 31);

    EXPECT_EQ(vxPopMatrices(32), 0);  // more than the depth: nothing moves
    EXPECT_EQ(vxMatrixStackDepth(), 31);
    EXPECT_EQ(vxPopMatrices(-1), 0);
    EXPECT_EQ(vxPopMatrices(30), 1);
    EXPECT_EQ(vxMatrixStackDepth(), 1);
    EXPECT_EQ(vxCurrentMatrix()->m[0][3], 2.0f);  // slot 1 was pushed as 1, then translated
    EXPECT_EQ(vxPopMatrix(), 1);
    EXPECT_EQ(vxPopMatrix(), 0);
    EXPECT_EQ(vxCurrentMatrix(), vxMatrixStack.base);
}

TEST(VxMatrixStack, PushCopyGetAndCopy) {
    vxResetMatrixStack();
    const VxMatrix s = Sample();
    ASSERT_EQ(vxPushMatrixCopy(&s), 1);
    EXPECT_TRUE(SameBits(*vxCurrentMatrix(), s));
    EXPECT_TRUE(SameBits(*vxMatrixStack.base, Identity()));
    VxMatrix got{};
    EXPECT_EQ(vxGetMatrix(&got), &got);
    EXPECT_TRUE(SameBits(got, s));
    VxMatrix dest{};
    vxCopyMatrix(&dest, nullptr);
    EXPECT_TRUE(SameBits(dest, s));
    const VxMatrix id = Identity();
    vxCopyMatrix(nullptr, &id);
    EXPECT_TRUE(SameBits(*vxCurrentMatrix(), id));
}

TEST(VxMatrixStack, UsesAGivenBuffer) {
    VxMatrix slots[kVxMatrixStackSlots];
    vxSetMatrixStackBuffer(slots);
    vxResetMatrixStack();
    EXPECT_EQ(vxMatrixStack.base, &slots[0]);
    EXPECT_EQ(vxMatrixStack.end, &slots[31]);
    EXPECT_TRUE(SameBits(slots[0], Identity()));
    EXPECT_EQ(vxPushMatrix(), 1);
    EXPECT_EQ(vxCurrentMatrix(), &slots[1]);
    vxSetMatrixStackBuffer(nullptr);
    vxResetMatrixStack();
    EXPECT_NE(vxMatrixStack.base, &slots[0]);
}

TEST(VxMultiplyMatrix, ProductAndAliasing) {
    const VxMatrix a = Sample();
    VxMatrix b = Sample();
    b.m[0][1] = -3.0f;
    b.m[2][3] = 0.5f;

    VxMatrix out{};
    vxMultiplyMatrix(&a, &out, &b);
    EXPECT_TRUE(SameBits(out, Product(a, b)));

    VxMatrix m = a;
    vxMultiplyMatrix(&m, &m, &m);  // squares m
    EXPECT_TRUE(SameBits(m, Product(a, a)));

    VxMatrix left = a;
    vxMultiplyMatrix(&left, &left, &b);
    EXPECT_TRUE(SameBits(left, Product(a, b)));
    VxMatrix right = b;
    vxMultiplyMatrix2(&a, &right, &right);
    EXPECT_TRUE(SameBits(right, Product(a, b)));

    VxMatrix untouched = a;
    vxMultiplyMatrix(nullptr, &untouched, &b);
    vxMultiplyMatrix(&a, nullptr, &b);
    EXPECT_TRUE(SameBits(untouched, a));
}

TEST(VxCompose, RotationsMultiplyOnTheRight) {
    const VxMatrix base = Sample();
    const int angles[] = {0x1234, 0x4000, -0x2A00, 0x8000, 3};
    for (int angle : angles) {
        for (char axis : {'x', 'y', 'z'}) {
            VxMatrix m = base;
            if (axis == 'x') vxRotateX(&m, angle);
            if (axis == 'y') vxRotateY(&m, angle);
            if (axis == 'z') vxRotateZ(&m, angle);
            SCOPED_TRACE(testing::Message() << axis << " " << angle);
            ExpectNear(m, Product(base, Rot(axis, Radians(angle))), 2e-5f);
            EXPECT_EQ(m.m[0][3], base.m[0][3]);  // translation column untouched
        }
    }
    // A quarter turn about z takes the x axis to the y axis (right-handed).
    VxMatrix z = Identity();
    vxRotateZ(&z, 0x4000);
    VxVector p{1.0f, 0.0f, 0.0f};
    vxTransformPoint(&z, &p, &p);
    EXPECT_FLOAT_EQ(p.y, 1.0f);
    EXPECT_NEAR(p.x, 0.0f, 1e-7f);
}

TEST(VxCompose, ZeroAngleAndNullMatrixChangeNothing) {
    VxMatrix m = Sample();
    m.m[1][1] = std::nanf("");
    VxMatrix before = m;
    vxRotateX(&m, 0);
    vxRotateY(&m, 0);
    vxRotateZ(&m, 0);
    EXPECT_TRUE(SameBits(m, before));
    EXPECT_EQ(vxRotateX(nullptr, 0x1000), nullptr);
    EXPECT_EQ(vxTranslate(nullptr, 1, 2, 3), nullptr);
}

TEST(VxCompose, TranslateAddsTheRotatedOffset) {
    VxMatrix m = Sample();
    vxTranslate(&m, 2.0f, -1.0f, 0.5f);
    VxMatrix t = Identity();
    t.m[0][3] = 2.0f;
    t.m[1][3] = -1.0f;
    t.m[2][3] = 0.5f;
    EXPECT_TRUE(SameBits(m, Product(Sample(), t)));
}

TEST(VxCompose, AngleOrderFlag) {
    // The two orders differ only when z turns (x and y keep their order).
    const VxAngle3 angles{0x4000, 0, 0x4000};
    vxResetMatrixStack();
    vxRotateAngle3(&angles, 0);
    const VxMatrix zyx = *vxCurrentMatrix();
    vxResetMatrixStack();
    vxRotateAngle3(&angles, 1);
    const VxMatrix yxz = *vxCurrentMatrix();
    ExpectNear(zyx, Product(Rot('z', Radians(0x4000)), Rot('x', Radians(0x4000))), 1e-6f);
    ExpectNear(yxz, Product(Rot('x', Radians(0x4000)), Rot('z', Radians(0x4000))), 1e-6f);
    EXPECT_GT(std::fabs(zyx.m[0][1] - yxz.m[0][1]) + std::fabs(zyx.m[1][0] - yxz.m[1][0]), 0.5f);

    const VxAngle3 all{0x1000, 0x2000, 0x3000};
    vxResetMatrixStack();
    vxRotateAngle3(&all, 7);
    const VxMatrix expected =
        Product(Product(Rot('y', Radians(0x2000)), Rot('x', Radians(0x1000))), Rot('z', Radians(0x3000)));
    ExpectNear(*vxCurrentMatrix(), expected, 2e-6f);
    vxResetMatrixStack();
    vxRotateZYX(0x3000, nullptr, 0x2000, 0x1000);
    ExpectNear(*vxCurrentMatrix(),
               Product(Product(Rot('z', Radians(0x3000)), Rot('y', Radians(0x2000))), Rot('x', Radians(0x1000))),
               2e-6f);
}

TEST(VxCompose, AxisAndQuaternionRotations) {
    // About the z axis both agree with the plain z rotation; the angle uses
    // p = 3.141592 in the unit conversion, close enough to pi here.
    const VxVector zAxis{0.0f, 0.0f, 2.0f};  // normalised first
    VxMatrix axis{};
    vxAxisRotationMatrix(&zAxis, &axis, 0.5f);
    ExpectNear(axis, Rot('z', 0.5), 1e-6f);

    vxResetMatrixStack();
    vxRotateAxis(nullptr, &zAxis, 0x2000);
    ExpectNear(*vxCurrentMatrix(), Rot('z', Radians(0x2000)), 2e-6f);

    const double half = 0.25;
    const VxVector q{0.0f, 0.0f, static_cast<float>(std::sin(half))};
    vxResetMatrixStack();
    vxRotateQuaternion(&q, static_cast<float>(std::cos(half)));
    ExpectNear(*vxCurrentMatrix(), Rot('z', 0.5), 1e-6f);

    EXPECT_EQ(static_cast<float>(kVxAngleToRadian * 32768.0), 3.141592f);
}

TEST(VxCompose, ScaleMultipliesColumns) {
    vxResetMatrixStack();
    const VxMatrix sample = Sample();
    vxCopyMatrix(nullptr, &sample);
    vxScaleTop(2.0f, 3.0f, 0.5f);
    VxMatrix s = Identity();
    s.m[0][0] = 2.0f;
    s.m[1][1] = 3.0f;
    s.m[2][2] = 0.5f;
    EXPECT_TRUE(SameBits(*vxCurrentMatrix(), Product(Sample(), s)));
}

TEST(VxInvert, InverseAndSingular) {
    const VxMatrix m = Sample();
    VxMatrix inv{};
    EXPECT_EQ(vxInvertMatrixTo(&m, &inv), 1);
    ExpectNear(Product(m, inv), Identity(), 1e-5f);

    VxMatrix singular = Sample();
    singular.m[2][0] = singular.m[2][1] = singular.m[2][2] = 0.0f;
    VxMatrix out = Sample();
    EXPECT_EQ(vxInvertMatrixTo(&singular, &out), 1);
    EXPECT_TRUE(SameBits(out, VxMatrix{}));

    VxMatrix r = Identity();
    vxRotateY(&r, 0x1357);
    vxTranslate(&r, 1, 2, 3);
    VxMatrix t{};
    vxTransposeRotationTo(&t, &r);
    EXPECT_EQ(t.m[0][2], r.m[2][0]);
    EXPECT_EQ(t.m[0][3], 0.0f);
    vxTransposeRotation(&r);
    EXPECT_TRUE(SameBits(t, r));
}

TEST(VxConvert, FourByFourRoundTrip) {
    const VxMatrix m = Sample();
    VxMatrix4x4 d{};
    vxMatrixTo4x4(&m, &d);
    EXPECT_EQ(d.m[3][0], 3.0f);  // translation in the fourth row
    EXPECT_EQ(d.m[0][1], 0.5f);
    EXPECT_EQ(d.m[0][3], 0.0f);
    EXPECT_EQ(d.m[3][3], 1.0f);
    VxMatrix back{};
    vxMatrix4x4To3x4(&d, &back);
    EXPECT_TRUE(SameBits(back, m));
    VxMatrix4x4 t{};
    vxTransposeMatrix4x4(&d, &t);
    EXPECT_EQ(t.m[0][3], 3.0f);
}

TEST(VxTransform, PointsAndVectors) {
    VxMatrix m = Sample();
    VxVector v{1.0f, 2.0f, 3.0f};
    VxVector p{};
    vxMatrixTransform(&m, &p, &v, 0);
    EXPECT_EQ(p.x, 1.5f * 1 + 0.25f * 2 - 2.0f * 3 + 3.0f);
    EXPECT_EQ(p.z, -0.125f * 1 + 1.0f * 2 + 0.5f * 3 + 7.0f);
    VxVector d{};
    EXPECT_EQ(vxTransformVector(&v, &d, &m), &v);
    EXPECT_EQ(d.x, 1.5f * 1 + 0.25f * 2 - 2.0f * 3);
    vxMatrixTransform(&m, &v, &v, 0);  // in place
    EXPECT_EQ(v.x, p.x);
    EXPECT_EQ(v.y, p.y);
    EXPECT_EQ(v.z, p.z);

    vxResetMatrixStack();
    vxTranslate(vxCurrentMatrix(), 10, 20, 30);
    const VxVector src[2] = {{1, 1, 1}, {0, 0, 0}};
    VxVector dst[2];
    vxTransformPoints(2, dst, src);
    EXPECT_EQ(dst[0].x, 11.0f);
    EXPECT_EQ(dst[1].z, 30.0f);
}

TEST(VxVectorOps, EdgeCases) {
    VxVector zero{0, 0, 0};
    EXPECT_EQ(vxNormalize(&zero), 0.0f);
    EXPECT_EQ(zero.x, 0.0f);
    VxVector v{3, 0, 4};
    EXPECT_EQ(vxNormalize(&v), 5.0f);
    EXPECT_FLOAT_EQ(v.x, 0.6f);

    const VxVector tiny{1e-8f, 0, 0};
    VxVector out{9, 9, 9};
    vxNormalizeTo(&out, &tiny);
    EXPECT_EQ(out.x, 0.0f);
    EXPECT_EQ(out.y, 0.0f);
    const VxVector big{0, 0, -2};
    vxNormalizeTo(&out, &big);
    EXPECT_EQ(out.z, -1.0f);

    const VxVector origin{0, 0, 0}, near{0.1f, 0, 0}, far{0.2f, 0, 0};
    EXPECT_EQ(vxDistance(&origin, &near), 0.0f);
    EXPECT_FLOAT_EQ(vxDistance(&origin, &far), 0.2f);

    const VxVector xAxis{1, 0, 0}, yAxis{0, 1, 0};
    VxVector cross{};
    EXPECT_EQ(vxCrossProduct(&xAxis, &cross, &yAxis), 1.0f);
    EXPECT_EQ(cross.x, 0.0f);
    EXPECT_EQ(cross.y, 0.0f);
    EXPECT_EQ(cross.z, -1.0f);

    struct Case {
        float in, fraction, truncated, away;
    };
    const Case cases[] = {{2.75f, 0.75f, 2.0f, 3.0f}, {-2.25f, -0.25f, -2.0f, -3.0f}, {4.0f, 0.0f, 4.0f, 4.0f}};
    for (const Case& c : cases) {
        EXPECT_EQ(vxFraction(c.in), c.fraction);
        EXPECT_EQ(vxTruncate(c.in), c.truncated);
        EXPECT_EQ(vxRoundAwayFromZero(c.in), c.away);
    }
}

TEST(VxVectorOps, PlanesAndLines) {
    const VxPlane floor{{0, 2, 0}, {0, 2, 0}};  // y = 2, unnormalised normal
    const VxVector p{3, 5, -1};
    VxVector foot{};
    EXPECT_FLOAT_EQ(vxPointPlaneDistance(&floor, &foot, &p), 3.0f);
    EXPECT_FLOAT_EQ(foot.y, 2.0f);
    EXPECT_FLOAT_EQ(foot.x, 3.0f);

    const VxLine line{{0, 0, 0}, {2, 0, 0}};
    VxVector nearest{};
    EXPECT_FLOAT_EQ(vxPointLineDistance(&line, &nearest, &p), std::sqrt(26.0f));
    EXPECT_FLOAT_EQ(nearest.x, 3.0f);
    const VxVector onLine{5, 0.1f, 0};
    EXPECT_EQ(vxPointLineDistance(&line, nullptr, &onLine), 0.0f);

    // x = 1 and y = 2 meet in the line through (1, 2, 0) along z.
    const VxPlane a{{1, 0, 0}, {1, 0, 0}}, b{{0, 2, 0}, {0, 1, 0}};
    VxLine meet{};
    EXPECT_EQ(vxPlanePlaneIntersection(&meet, &a, &b), 0.0f);
    EXPECT_FLOAT_EQ(meet.point.x, 1.0f);
    EXPECT_FLOAT_EQ(meet.point.y, 2.0f);
    EXPECT_FLOAT_EQ(meet.point.z, 0.0f);
    EXPECT_FLOAT_EQ(std::fabs(meet.dir.z), 1.0f);
    // Parallel planes: zeroed line, distance between them.
    const VxPlane c{{0, 0, 0}, {1, 0, 0}}, d{{4, 1, 1}, {-1, 0, 0}};
    EXPECT_FLOAT_EQ(vxPlanePlaneIntersection(&meet, &c, &d), 4.0f);
    EXPECT_EQ(meet.dir.x, 0.0f);
    EXPECT_EQ(meet.point.x, 0.0f);
}

TEST(VxBuilders, LookAtMovesTheEyeToTheOriginLookingDownMinusZ) {
    const VxVector target{1, 2, 3}, eye{1, 2, 8}, up{0, 1, 0};
    vxResetMatrixStack();
    vxLookAt(&target, &eye, &up);
    VxVector e{}, t{};
    vxTransformPointTop(&eye, &e);
    vxTransformPointTop(&target, &t);
    EXPECT_NEAR(e.x, 0.0f, 1e-6f);
    EXPECT_NEAR(e.y, 0.0f, 1e-6f);
    EXPECT_NEAR(e.z, 0.0f, 1e-6f);
    EXPECT_NEAR(t.z, -5.0f, 1e-6f);
    EXPECT_NEAR(t.x, 0.0f, 1e-6f);
}

TEST(VxBuilders, Frustums) {
    VxMatrix4x4 f{};
    vxFrustumMatrix(&f, 1.0f, -1.0f, -2.0f, 2.0f, 1.0f, 101.0f);
    EXPECT_FLOAT_EQ(f.m[0][0], 0.5f);
    EXPECT_FLOAT_EQ(f.m[1][1], 1.0f);
    EXPECT_FLOAT_EQ(f.m[2][2], -101.0f / 100.0f);
    EXPECT_FLOAT_EQ(f.m[2][3], -101.0f / 100.0f);
    EXPECT_EQ(f.m[3][2], -1.0f);
    EXPECT_EQ(f.m[3][3], 0.0f);

    VxMatrix t{};
    vxTextureFrustumMatrix(&t, 1.0f, -1.0f, -1.0f, 3.0f, 2.0f, 0.5f, -0.5f, 0.5f, 0.5f);
    EXPECT_FLOAT_EQ(t.m[0][0], 2.0f * 2.0f * 0.5f / 4.0f);
    EXPECT_FLOAT_EQ(t.m[0][2], 0.5f * 2.0f / 4.0f - 0.5f);
    EXPECT_FLOAT_EQ(t.m[1][1], 2.0f * 2.0f * -0.5f / 2.0f);
    EXPECT_FLOAT_EQ(t.m[1][2], -0.5f);
    EXPECT_EQ(t.m[2][2], -1.0f);
}
