// Key splines: record layouts from formats, the two curve kinds, cyclic
// neighbours and single-precision rows.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <vector>

#include "src/land/spline.h"

namespace {

class SplineTest : public ::testing::Test {
protected:
    void SetUp() override { InitSplineTables(); }
};

TEST_F(SplineTest, FormatsLayTheirFieldsOutAligned) {
    struct Case {
        const char* format;
        int32_t count;
        std::vector<int32_t> offsets;  // then the size
    } const cases[] = {
        {"CF", 2, {0, 4, 8}},     {"FFF", 3, {0, 4, 8, 12}}, {"cc", 2, {0, 1, 2}},
        {"CSl", 3, {0, 2, 4, 8}}, {"sC", 2, {0, 2, 4}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.format);
        int32_t offsets[8] = {};
        ASSERT_EQ(LayoutFromFormat(c.format, offsets), c.count);
        EXPECT_EQ(std::vector<int32_t>(offsets, offsets + c.count + 1), c.offsets);
    }
    int32_t offsets[8];
    EXPECT_EQ(LayoutFromFormat("Fz", offsets), -1);
}

struct Point {
    float x, y, z;
};

Point Evaluate(const std::vector<Point>& keys, int32_t kind, float x) {
    Point out{-1, -1, -1};
    SplineDescriptor d{keys.data(), int32_t(keys.size()), "FFF", 0, &out, kind};
    EvaluateSpline(&d, x);
    return out;
}

TEST_F(SplineTest, KindZeroPassesThroughItsKeysAndKindOneSmoothsThem) {
    const std::vector<Point> keys = {{0, 1, 2}, {10, -3, 5}, {4, 8, 16}, {-2, 7, 1}, {6, 0, 9}};
    const Point at2 = Evaluate(keys, 0, 2.0f);
    EXPECT_EQ(at2.x, 4.0f);
    EXPECT_EQ(at2.y, 8.0f);
    EXPECT_EQ(at2.z, 16.0f);
    for (int i = 0; i < 5; ++i) {
        SCOPED_TRACE(i);
        const Point& a = keys[size_t((i + 4) % 5)];
        const Point& b = keys[size_t(i)];
        const Point& c = keys[size_t((i + 1) % 5)];
        const Point p = Evaluate(keys, 1, float(i));
        EXPECT_NEAR(p.x, (a.x + 4 * b.x + c.x) / 6, 1e-5);
        EXPECT_NEAR(p.y, (a.y + 4 * b.y + c.y) / 6, 1e-5);
        EXPECT_NEAR(p.z, (a.z + 4 * b.z + c.z) / 6, 1e-5);
    }
}

TEST_F(SplineTest, NeighboursAreTakenAroundTheCycle) {
    // Each key is 1 in its own field only: the result shows each key's weight.
    struct Key {
        float k[4];
    };
    const std::vector<Key> keys = {{{1, 0, 0, 0}}, {{0, 1, 0, 0}}, {{0, 0, 1, 0}}, {{0, 0, 0, 1}}};
    Key out{};
    SplineDescriptor d{keys.data(), 4, "FFFF", 0, &out, 0};
    EvaluateSpline(&d, 0.5f);
    // t = 0.5 (row 50 at t = 0.4999998): P(-1) key 3, P(0) key 0, P(1) key 1, P(2) key 2.
    EXPECT_NEAR(out.k[3], -0.0625f, 1e-5);
    EXPECT_NEAR(out.k[0], 0.5625f, 1e-5);
    EXPECT_NEAR(out.k[1], 0.5625f, 1e-5);
    EXPECT_NEAR(out.k[2], -0.0625f, 1e-5);
    // A position past the end wraps into the cycle.
    Key wrapped{};
    d.output = &wrapped;
    EvaluateSpline(&d, 4.5f);
    EXPECT_EQ(std::memcmp(&wrapped, &out, sizeof out), 0);
    EvaluateSpline(&d, -3.5f);
    EXPECT_EQ(std::memcmp(&wrapped, &out, sizeof out), 0);
}

TEST_F(SplineTest, OneKeyGivesItselfAndNoKeysWriteNothing) {
    const std::vector<Point> one = {{3, 4, 5}};
    for (int kind : {0, 1}) {
        const Point p = Evaluate(one, kind, 0.37f);
        EXPECT_NEAR(p.x, 3.0f, 1e-5);
        EXPECT_NEAR(p.z, 5.0f, 1e-5);
    }
    Point out{-1, -1, -1};
    SplineDescriptor d{one.data(), 0, "FFF", 0, &out, 0};
    EvaluateSpline(&d, 0.0f);
    EXPECT_EQ(out.x, -1.0f);
}

TEST_F(SplineTest, SinglePrecisionRowsTruncateAnEightBitFieldToFourteen) {
    const uint8_t keys[4] = {10, 10, 20, 20};
    uint8_t out = 0;
    SplineDescriptor d{keys, 4, "c", 0, &out, 0};
    EvaluateSpline(&d, 1.5f);
    EXPECT_EQ(out, 14);
    // Rows 0 to 100 are filled, row 101 is left empty.
    EXPECT_NEAR(SplineWeights[0][100][2], 1.0f, 1e-4);
    EXPECT_NEAR(SplineWeights[1][100][3], 1.0f / 6, 1e-4);
    for (int k = 0; k < 4; ++k) EXPECT_EQ(SplineWeights[0][101][k], 0.0f);
}

TEST_F(SplineTest, IntegerFieldsTruncateTowardZeroInTheirOwnWidth) {
    struct Key {
        int16_t s;
        int8_t c;
        int32_t i;
    };
    const Key keys[2] = {{-7, -3, -9}, {-7, -3, -9}};
    Key out{};
    SplineDescriptor d{keys, 2, "SCi", 0, &out, 1};
    EvaluateSpline(&d, 0.0f);
    EXPECT_EQ(out.s, -7);
    EXPECT_EQ(out.c, -3);
    EXPECT_EQ(out.i, -9);
}

}  // namespace
