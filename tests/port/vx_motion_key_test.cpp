// Motion key search and interpolation.
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "platform/low_memory.h"
#include "port/vx_motion.h"

namespace {

TEST(MotionKeys, SearchTable) {
    const VxVectorKey keys[] = {{0, 0, 0, 0}, {10, 10, 20, 30}, {20, 5, 5, 5}};
    struct Case {
        uint32_t count;
        float frame;
        uint32_t current;
        uint32_t next;
        float t;
    };
    const Case cases[] = {
        {3, 10.0f, 1, 2, 0.0f},                                                 // on a key
        {3, 15.0f, 1, 2, 0.5f}, {3, 0.0f, 0, 1, 0.0f}, {3, 20.0f, 2, 0, 0.0f},  // the last key wraps to the first
        {3, 20.5f, 2, 0, 0.5f},                                                 // d = -20 <= 0: t = frame - key frame
        {2, 12.0f, 1, 0, 2.0f},                                                 // keys at 0 and 10, frame 12
        {1, 7.0f, 0, 0, 7.0f},                                                  // a single key
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.frame);
        const void *cur = nullptr, *next = nullptr;
        float t = -1;
        ASSERT_TRUE(vxFindMotionKeys(keys, 16, c.count, c.frame, &cur, &next, &t));
        EXPECT_EQ(cur, &keys[c.current]);
        EXPECT_EQ(next, &keys[c.next]);
        EXPECT_FLOAT_EQ(t, c.t);
    }
}

TEST(MotionKeys, NoKeysFindsNothing) {
    const VxVectorKey keys[] = {{0, 1, 2, 3}};
    const void *cur = nullptr, *next = nullptr;
    float t = 0;
    EXPECT_FALSE(vxFindMotionKeys(keys, 16, 0, 0.0f, &cur, &next, &t));
    EXPECT_FALSE(vxFindMotionKeys(nullptr, 16, 3, 0.0f, &cur, &next, &t));
    // The evaluators leave the output alone.
    VxVector out{7, 8, 9};
    vxEvalVectorKeysLinear(keys, 0, 0.0f, &out);
    vxEvalVectorKeysSpline(keys, 0, 0.0f, &out);
    EXPECT_EQ(out.x, 7.0f);
    EXPECT_EQ(out.z, 9.0f);
}

TEST(MotionKeys, LinearVectors) {
    const VxVectorKey keys[] = {{0, 0, 0, 0}, {10, 10, 20, 30}, {20, 5, 5, 5}};
    struct Case {
        uint32_t count;
        float frame;
        VxVector want;
    };
    const Case cases[] = {
        {3, 10.0f, {10, 20, 30}},  // a frame on a key gives the key
        {3, 12.5f, {8.75f, 16.25f, 23.75f}},
        {2, 12.0f, {-10, -20, -30}},  // extrapolated: c + 2 (n - c)
        {1, 123.0f, {0, 0, 0}},       // count 1 returns the key
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.frame);
        VxVector out{};
        vxEvalVectorKeysLinear(keys, c.count, c.frame, &out);
        EXPECT_FLOAT_EQ(out.x, c.want.x);
        EXPECT_FLOAT_EQ(out.y, c.want.y);
        EXPECT_FLOAT_EQ(out.z, c.want.z);
    }
    VxVector two{1, 1, 1};
    vxEvalVector2KeysLinear(keys, 3, 15.0f, &two);
    EXPECT_FLOAT_EQ(two.x, 7.5f);
    EXPECT_FLOAT_EQ(two.y, 12.5f);
    EXPECT_EQ(two.z, 0.0f);
}

TEST(MotionKeys, SplineOnEvenlySpacedLineStaysOnTheLine) {
    // Keys on a straight line, evenly spaced: Catmull-Rom between the inner keys is linear.
    const VxVectorKey keys[] = {{0, 0, 0, 0}, {10, 10, -10, 1}, {20, 20, -20, 2}, {30, 30, -30, 3}};
    for (float frame : {10.0f, 12.0f, 15.0f, 19.0f}) {
        SCOPED_TRACE(frame);
        VxVector out{};
        vxEvalVectorKeysSpline(keys, 4, frame, &out);
        EXPECT_NEAR(out.x, frame, 1e-4);
        EXPECT_NEAR(out.y, -frame, 1e-4);
        EXPECT_NEAR(out.z, frame / 10.0f, 1e-5);
    }
    // Off the line: the curve through P1 at t = 0 and P2 at t = 1; at t = 0.5 the
    // weights are -1/16, 9/16, 9/16, -1/16.
    const VxVectorKey bumpy[] = {{0, 0, 0, 0}, {10, 4, 0, 0}, {20, 8, 0, 0}, {30, 0, 0, 0}};
    VxVector out{};
    vxEvalVectorKeysSpline(bumpy, 4, 15.0f, &out);
    EXPECT_NEAR(out.x, (-0.0f + 9 * 4.0f + 9 * 8.0f - 0.0f) / 16.0f, 1e-5);
    vxEvalVectorKeysSpline(bumpy, 4, 20.0f, &out);
    EXPECT_FLOAT_EQ(out.x, 8.0f);
}

TEST(MotionKeys, AnglesTakeTheShorterWay) {
    struct Case {
        int32_t from, to;
        float frame;
        int32_t want;
    };
    const Case cases[] = {
        {0xF000, 0x1000, 5.0f, 0x10000},  // across zero: a full turn, not wrapped
        {0x1000, 0xF000, 5.0f, 0},       {0, 0x4000, 2.5f, 0x1000},
        {0, 0x8000, 5.0f, -0x4000},  // half a turn: 0x8000 reads as -32768
        {100, -100, 10.0f, -100},    // on the second key
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.want);
        const VxAngle3Key keys[] = {{0, c.from, 0, c.from}, {10, c.to, 0, c.to}};
        VxAngle3 out{};
        vxEvalAngle3Keys(keys, 2, c.frame, &out);
        EXPECT_EQ(out.x, c.want);
        EXPECT_EQ(out.y, 0);
        EXPECT_EQ(out.z, c.want);
        const VxAngleKey single[] = {{0, c.from}, {10, c.to}};
        int32_t a = 0;
        vxEvalAngleKeys(single, 2, c.frame, &a);
        EXPECT_EQ(a, c.want);
    }
    // Toward zero: 0x0 to 0x3 at t = 0.5 gives 1 (1.5 truncated).
    const VxAngleKey small[] = {{0, 0}, {2, 3}};
    int32_t a = -1;
    vxEvalAngleKeys(small, 2, 1.0f, &a);
    EXPECT_EQ(a, 1);
}

TEST(MotionKeys, QuaternionBlendsTakeTheNearSign) {
    const VxMotionQuat q{0.5f, 0.5f, 0.5f, 0.5f};
    const VxMotionQuat neg{-0.5f, -0.5f, -0.5f, -0.5f};
    VxMotionQuat out{};
    // a = -q, b = q: the negative branch gives q again.
    vxQuaternionNlerp(&neg, &q, &out, 0.5f);
    EXPECT_FLOAT_EQ(out.w, 0.5f);
    EXPECT_FLOAT_EQ(out.x, 0.5f);
    EXPECT_FLOAT_EQ(out.z, 0.5f);
    // a = q, b = -q: -q, never a zero quaternion.
    vxQuaternionNlerp(&q, &neg, &out, 0.5f);
    EXPECT_FLOAT_EQ(out.w, -0.5f);
    EXPECT_FLOAT_EQ(out.y, -0.5f);
    // t = 0 gives b, t = 1 gives a (a quarter turn about x from the identity).
    const float h = std::sqrt(0.5f);
    const VxMotionQuat id{1, 0, 0, 0}, x{h, h, 0, 0};
    vxQuaternionNlerp(&x, &id, &out, 0.0f);
    EXPECT_FLOAT_EQ(out.w, 1.0f);
    vxQuaternionNlerp(&x, &id, &out, 1.0f);
    EXPECT_FLOAT_EQ(out.x, h);

    // Halfway between the keys: an eighth of a turn about x.
    const VxQuaternionKey keys[] = {{0, 1, 0, 0, 0}, {10, h, h, 0, 0}};
    vxEvalQuaternionKeys(keys, 2, 5.0f, &out);
    const double eighth = 3.14159265358979 / 8.0;
    EXPECT_NEAR(out.w, std::cos(eighth), 1e-6);
    EXPECT_NEAR(out.x, std::sin(eighth), 1e-6);
    EXPECT_EQ(out.y, 0.0f);
}

TEST(MotionKeys, SlotTakesTrackCountAndModeFromTheTrackWord) {
    // Two tracks per node, mode 1 (spline); bit 8 belongs to the count. Node
    // data is what a motion's 32-bit reference points to: low memory.
    std::vector<uint32_t, LowAllocator<uint32_t>> nodes(64, 0);
    struct Case {
        uint16_t trackInfo;
        uint32_t n;
        VxVectorKeyEval eval;
    };
    const Case cases[] = {
        {0x0002, 2, vxEvalVectorKeysLinear},     {0x0042, 2, vxEvalVectorKeysSpline},
        {0x0083, 3, vxEvalVector2KeysLinear},    {0x00C1, 1, vxEvalVectorKeysLinear},  // mode 3 is taken as 0
        {0x0101, 0x101, vxEvalVectorKeysLinear},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.trackInfo);
        const VxMotion m{nodes.data(), 40, 1, c.trackInfo};
        vxCurrentMotionSlot = &vxMainMotionSlot;
        vxLoadMotionSlot(&m, 3.5f);
        const VxMotionSlot& s = vxMainMotionSlot;
        EXPECT_EQ(s.pointerSize, c.n * 4);
        EXPECT_EQ(s.stride, c.n * 8);
        EXPECT_EQ(static_cast<void*>(s.keyArrays), static_cast<void*>(nodes.data()));
        EXPECT_EQ(static_cast<void*>(s.keyCounts), static_cast<void*>(nodes.data() + c.n));
        EXPECT_EQ(s.vectorEval, c.eval);
        EXPECT_EQ(s.frame, 3.5f);
        EXPECT_EQ(s.frameCount, 40u);
        EXPECT_EQ(s.trackIndex, 0);
    }
    // A null motion is a motion without tracks.
    vxLoadMotionSlot(nullptr, 1.0f);
    EXPECT_EQ(vxMainMotionSlot.stride, 0u);
    EXPECT_EQ(vxMainMotionSlot.nodeCursor, nullptr);
}

TEST(MotionKeys, TracksWithNullOrZeroCountHaveNoKeys) {
    // Static storage: the node data and keys a motion refers to lie below 4 GiB.
    static VxVectorKey pos[] = {{0, 1, 2, 3}};
    static VxVectorKey scale[] = {{0, 4, 5, 6}};
    // One node, three tracks: keys, keys with count 0, null with a count.
    struct Record {
        Ref32<void> arrays[3];
        uint32_t counts[3];
    };
    static Record record{{pos, scale, nullptr}, {1, 0, 5}};
    const VxMotion m{&record, 10, kVxMotionPosition, 3};
    vxCurrentMotionSlot = &vxMainMotionSlot;
    vxSetMotion(&m, 0.0f);
    VxVector out{9, 9, 9};
    EXPECT_EQ(vxEvalVectorTrack(&out), 1);
    EXPECT_EQ(out.x, 1.0f);
    out = VxVector{9, 9, 9};
    EXPECT_EQ(vxEvalVectorTrack(&out), 0);
    EXPECT_EQ(vxEvalVectorTrack(&out), 0);
    EXPECT_EQ(out.x, 9.0f);
    EXPECT_EQ(vxMainMotionSlot.trackIndex, 3);
    // Past the node's tracks: none.
    EXPECT_EQ(vxEvalVectorTrack(&out), 0);
}

}  // namespace
