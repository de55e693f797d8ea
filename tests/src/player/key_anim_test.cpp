// Key animation of texture coordinates and the angle helpers.
#include "src/player/key_anim.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "port/vx_dlist.h"
#include "tests/support/low_object.h"

namespace {

// A model whose polygon data holds `vertices` strip entries (vertex index, u,
// v) from word 4 on, after a few words the animation must leave alone. Key
// tables and polygon data lie in low memory: the records' 32-bit references
// point there.
struct StripModel {
    explicit StripModel(int vertices) : words(4 + 3 * vertices + 2, int16_t(0x5A5A)) {
        for (int j = 0; j < vertices; ++j) {
            words[4 + 3 * j] = int16_t(j);
            words[5 + 3 * j] = -1;
            words[6 + 3 * j] = -1;
        }
        model.plist = words.data();
    }
    int16_t U(int j) const { return words[5 + 3 * j]; }
    int16_t V(int j) const { return words[6 + 3 * j]; }
    lowtest::LowVector<int16_t> words;
    VxChunkModel model{};
};

// One group of one vertex at word 4: keys (u, v) as given.
lowtest::LowVector<int16_t> OneVertexKeys(const std::vector<std::pair<int16_t, int16_t>>& keys) {
    lowtest::LowVector<int16_t> t = {1, int16_t(keys.size()), 4, 1};
    for (const auto& k : keys) {
        t.push_back(k.first);
        t.push_back(k.second);
    }
    return t;
}

TEST(KeyAnimationTest, PingPongKeysFollowThePhaseBothWays) {
    const lowtest::LowVector<int16_t> keys = OneVertexKeys({{0, 0}, {100, -40}, {200, -80}, {300, -120}, {400, -160}});
    const KeyAnimation anim = {kKeyAnimPingPong, 60, 1, nullptr, keys.data(), nullptr, nullptr};
    struct Case {
        uint32_t time;
        int16_t u, v;
    };
    // Position = 4 x phase; phase = (t mod 120) / 60, mirrored above 1.
    const Case cases[] = {
        {90, 200, -80},   // 1.5 -> 0.5 on the way back: position 2.0
        {60, 400, -160},  // the turning point
        {75, 300, -120},  // 1.25 -> 0.75: position 3.0
        {15, 100, -40},   // 0.25: position 1.0
        {7, 46, -18},     // 7/60 x 4 = 0.4667: 46.67 and -18.67 truncated
        {120, 0, 0},      // a full cycle
    };
    for (const Case& c : cases) {
        StripModel m(1);
        vxClearDisplayListCache();
        EvalKeyAnimation(&m.model, c.time, &anim);
        EXPECT_EQ(m.U(0), c.u) << c.time;
        EXPECT_EQ(m.V(0), c.v) << c.time;
        EXPECT_EQ(m.words[4], 0) << "the vertex index stays";
        EXPECT_EQ(m.words[3], 0x5A5A) << "words before the group stay";
        EXPECT_TRUE(vxIsInDrawnModelSet(&m.model)) << "the model is marked changed";
    }
}

TEST(KeyAnimationTest, DivisorTurnsTimeIntoFramesAndLoopingRestarts) {
    const lowtest::LowVector<int16_t> keys = OneVertexKeys({{0, 0}, {100, 10}, {200, 20}, {300, 30}, {400, 40}});
    const KeyAnimation anim = {0, 60, 4, nullptr, keys.data(), nullptr, nullptr};
    StripModel m(1);
    EvalKeyAnimation(&m.model, 4 * 90 + 3, &anim);  // frame 90: 30/60 -> position 2.0
    EXPECT_EQ(m.U(0), 200);
    EXPECT_EQ(m.V(0), 20);
    EvalKeyAnimation(&m.model, 4 * 45, &anim);  // frame 45: 0.75 -> position 3.0
    EXPECT_EQ(m.U(0), 300);
}

TEST(KeyAnimationTest, WholeKeysNeverReachTheKeyCount) {
    const lowtest::LowVector<int16_t> keys = OneVertexKeys({{10, 1}, {20, 2}, {30, 3}, {40, 4}});
    const KeyAnimation anim = {kKeyAnimWholeKeys, 100, 1, nullptr, keys.data(), nullptr, nullptr};
    StripModel m(1);
    EvalKeyAnimation(&m.model, 99, &anim);  // phase 0.99: key 3 of 4
    EXPECT_EQ(m.U(0), 40);
    EXPECT_EQ(m.V(0), 4);
    EvalKeyAnimation(&m.model, 49, &anim);  // 0.49 x 4 = 1.96: key 1, no blend
    EXPECT_EQ(m.U(0), 20);
}

TEST(KeyAnimationTest, DurationsStretchTheIntervals) {
    // Intervals 0.5 and 2: position 1.0 lies in the second at 2 - (2.5 - 1) / 2 = 1.25.
    static const float durations[] = {0.5f, 2.0f};
    const lowtest::LowVector<int16_t> keys = OneVertexKeys({{0, 0}, {100, 40}, {300, 80}});
    const KeyAnimation anim = {0, 4, 1, durations, keys.data(), nullptr, nullptr};
    StripModel m(1);
    EvalKeyAnimation(&m.model, 2, &anim);  // phase 0.5 x 2 = 1.0
    EXPECT_EQ(m.U(0), 150);                // 300 x 0.25 + 100 x 0.75
    EXPECT_EQ(m.V(0), 50);                 // 80 x 0.25 + 40 x 0.75
}

TEST(KeyAnimationTest, ScrollUsesTheFrameModulo512) {
    // Two groups: the second starts at word 10 (vertex 2).
    const lowtest::LowVector<int16_t> keys = {2, 1, 4, 2, 5, 7, -3, 0x7FF0, 10, 1, 100, 200};
    const KeyAnimation anim = {kKeyAnimScroll, 0x00020003, 2, nullptr, keys.data(), nullptr, nullptr};
    StripModel m(3);
    EvalKeyAnimation(&m.model, 1200, &anim);  // frame 600: 88 steps, u 176, v 264
    EXPECT_EQ(m.U(0), 5 + 176);
    EXPECT_EQ(m.V(0), 7 + 264);
    EXPECT_EQ(m.U(1), -3 + 176);
    EXPECT_EQ(m.V(1), int16_t(0x7FF0 + 264 - 0x10000)) << "16-bit wrap";
    EXPECT_EQ(m.U(2), 100 + 176);
    EXPECT_EQ(m.V(2), 200 + 264);
    EXPECT_TRUE(vxIsInDrawnModelSet(&m.model));
}

TEST(KeyAnimationTest, PatternsStepThroughTheirRange) {
    const lowtest::LowVector<int16_t> table = {1, 1, 10, 4};  // word 1, base 10, length 4
    const int expectPingPong[] = {10, 11, 12, 13, 13, 12, 11, 10, 10};
    const int expectLoop[] = {10, 11, 12, 13, 10, 11, 12, 13, 10};
    for (uint32_t frame = 0; frame < 9; ++frame) {
        StripModel a(1), b(1);
        const KeyAnimation pingPong = {kKeyAnimPingPong, 60, 1, nullptr, nullptr, nullptr, table.data()};
        const KeyAnimation loop = {0, 60, 1, nullptr, nullptr, nullptr, table.data()};
        EvalKeyAnimation(&a.model, frame, &pingPong);
        EvalKeyAnimation(&b.model, frame, &loop);
        EXPECT_EQ(a.words[1], expectPingPong[frame]) << frame;
        EXPECT_EQ(b.words[1], expectLoop[frame]) << frame;
        EXPECT_EQ(a.words[0], 0x5A5A);
        EXPECT_EQ(a.U(0), -1) << "no key table: the coordinates stay";
    }
}

TEST(KeyAnimationTest, ZeroPeriodAndDivisorDoNotDivideByZero) {
    const lowtest::LowVector<int16_t> keys = OneVertexKeys({{10, 1}, {20, 2}});
    const KeyAnimation anim = {kKeyAnimPingPong, 0, 0, nullptr, keys.data(), nullptr, nullptr};
    StripModel m(1);
    EvalKeyAnimation(&m.model, 77, &anim);
    EXPECT_EQ(m.U(0), 10);
    EXPECT_EQ(m.V(0), 1);
}

TEST(KeyAnimationTest, OffsetModelUVAddsToTheFirstKey) {
    const lowtest::LowVector<int16_t> keys = OneVertexKeys({{10, 20}, {500, 600}});
    const KeyAnimation anim = {0, 60, 1, nullptr, keys.data(), nullptr, nullptr};
    StripModel m(1);
    OffsetModelUV(&anim, &m.model, 5, -30);
    EXPECT_EQ(m.U(0), 15);
    EXPECT_EQ(m.V(0), -10);
}

TEST(AngleHelperTest, WeightedLerpDoesNotWrap) {
    EXPECT_EQ(AngleLerpWeighted(0x100, 0xFF00, 1, 1), 0x10000);
    EXPECT_EQ(AngleLerpWeighted(0x1000, 0, 1, 3), 0x400);
    EXPECT_EQ(AngleLerpWeighted(0, 0x1000, 1, 1), 0x800);
}

TEST(AngleHelperTest, IdentityMatrixHasNoAngles) {
    VxMatrix m = {{{1, 0, 0, 5}, {0, 1, 0, 6}, {0, 0, 1, 7}}};
    int32_t x = -1, y = -1, z = -1;
    MatrixToAnglesZXY(&m, &x, &y, &z);
    EXPECT_EQ(x, 0);
    EXPECT_EQ(y, 0);
    EXPECT_EQ(z, 0);
    MatrixToAnglesYXZ(&m, &x, &y, &z);
    EXPECT_EQ(x, 0);
    EXPECT_EQ(y, 0);
    EXPECT_EQ(z, 0);
    MatrixToAnglesYZX(&m, &x, &y, &z);
    EXPECT_EQ(x, 0);
    EXPECT_EQ(y, 0);
    EXPECT_EQ(z, 0);
}

TEST(AngleHelperTest, SingleAxisRotationsComeBackAsTheirAngle) {
    // A 22.5-degree turn (0x1000); atan2 results truncate, so allow one unit.
    const float c = std::cos(0.39269908f), s = std::sin(0.39269908f);
    int32_t x = -1, y = -1, z = -1;
    const VxMatrix aboutZ = {{{c, -s, 0, 0}, {s, c, 0, 0}, {0, 0, 1, 0}}};
    MatrixToAnglesZXY(&aboutZ, &x, &y, &z);
    EXPECT_EQ(x, 0);
    EXPECT_EQ(y, 0);
    EXPECT_NEAR(z, 0x1000, 1);
    const VxMatrix aboutX = {{{1, 0, 0, 0}, {0, c, -s, 0}, {0, s, c, 0}}};
    MatrixToAnglesZXY(&aboutX, &x, &y, &z);
    EXPECT_NEAR(x, 0x1000, 1);
    EXPECT_EQ(y, 0);
    EXPECT_EQ(z, 0);
}

TEST(AngleHelperTest, DirectionAnglesOfPlainDirections) {
    int32_t x = -1, y = -1;
    VectorToAnglesXY(&x, 0, 0, 1, &y);
    EXPECT_EQ(x, 0);
    EXPECT_EQ(y, 0);
    VectorToAnglesXY(&x, 1, 0, 0, &y);  // a quarter turn of yaw, level
    EXPECT_EQ(x, 0);
    EXPECT_NEAR(y, 0x4000, 1);
    VectorToAnglesXY(&x, 0, -1, 1, &y);  // forward and down at 45 degrees
    EXPECT_NEAR(x, 0x2000, 1);
    EXPECT_EQ(y, 0);
}

TEST(AngleHelperTest, SegmentDistanceTakesTheNearestPartOfTheSegment) {
    const VxLine s = {{0, 0, 0}, {10, 0, 0}};
    struct Case {
        VxVector p;
        float d2;
    };
    const Case cases[] = {{{-3, 4, 0}, 25}, {{13, 0, 4}, 25}, {{5, 3, 4}, 25}, {{10, 0, 0}, 0}};
    for (const Case& c : cases) EXPECT_FLOAT_EQ(PointSegmentDistanceSq(&s, &c.p), c.d2) << c.p.x;
}

TEST(AngleHelperTest, PlaneDistanceIsSignedAndGivesTheFoot) {
    const VxPlane plane = {{0, 2, 0}, {0, 4, 0}};  // normal of length 4
    const VxVector p = {3, -1, 5};
    VxVector foot{};
    EXPECT_FLOAT_EQ(PointPlaneSignedDistance(&plane, &p, &foot), -3.0f);
    EXPECT_FLOAT_EQ(foot.x, 3.0f);
    EXPECT_FLOAT_EQ(foot.y, 2.0f);
    EXPECT_FLOAT_EQ(foot.z, 5.0f);
    EXPECT_FLOAT_EQ(PointPlaneSignedDistance(&plane, &p, nullptr), -3.0f);
}

}  // namespace
