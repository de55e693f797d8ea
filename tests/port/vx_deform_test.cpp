// Vertex deformer: private copies and the deformation kinds.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <vector>

#include "port/vx_angle.h"
#include "port/vx_chunk.h"
#include "port/vx_deform.h"
#include "port/vx_math.h"
#include "port/vx_object.h"
#include "src/kernel/memory.h"
#include "tests/support/low_object.h"

namespace {

uint32_t VxDeformBits(float f) {
    uint32_t v;
    std::memcpy(&v, &f, 4);
    return v;
}

// A node whose chunk model has one type-41 chunk with the given positions
// (normals (0, 1, 0)) and radius. List, model and node lie below 4 GiB (their
// references are 32-bit); the shape is neither copied nor moved.
struct ShapeRecords {
    VxChunkModel model{};
    VxObject node{};
};
struct Shape {
    lowtest::LowVector<uint32_t> list;
    lowtest::LowObject<ShapeRecords> records;
    VxChunkModel& model = records->model;
    VxObject& node = records->node;
    Shape(const std::vector<VxVector>& positions, float radius = 1.0f) {
        const uint32_t n = uint32_t(positions.size());
        list = {41u | ((1 + 6 * n) << 16), n << 16};
        for (const VxVector& p : positions)
            for (float f : {p.x, p.y, p.z, 0.0f, 1.0f, 0.0f}) list.push_back(VxDeformBits(f));
        list.push_back(0xFF);
        model.vlist = reinterpret_cast<int32_t*>(list.data());
        model.r = radius;
        node.model = &model;
        node.scl[0] = node.scl[1] = node.scl[2] = 1.0f;
    }
    VxVector At(uint32_t i) const { return Pos(list.data(), i); }
    static VxVector Pos(const uint32_t* l, uint32_t i) {
        VxVector v;
        std::memcpy(&v, l + 2 + 6 * i, 12);
        return v;
    }
};

VxVector CopyAt(const VertexDeformer* d, uint32_t i) {
    return Shape::Pos(reinterpret_cast<const uint32_t*>(d->copy->chunkModel()->vlist.get()), i);
}
void SetCopy(VertexDeformer* d, uint32_t i, VxVector v) {
    std::memcpy(reinterpret_cast<uint32_t*>(d->copy->chunkModel()->vlist.get()) + 2 + 6 * i, &v, 12);
}

void VxDeformExpectNear(VxVector got, VxVector want, float tol) {
    EXPECT_NEAR(got.x, want.x, tol);
    EXPECT_NEAR(got.y, want.y, tol);
    EXPECT_NEAR(got.z, want.z, tol);
}

class Deform : public ::testing::Test {
protected:
    void SetUp() override { InstallAllocatorTable(); }
    void TearDown() override {
        for (VertexDeformer* d : made_) FreeVertexDeformer(0, d);
        SetAllocationFailureAfter(-1);
    }
    VertexDeformer* Make(Shape& s, uint8_t kind) {
        VertexDeformer* d = CreateVertexDeformer(&s.node);
        if (d) {
            d->kind = kind;
            made_.push_back(d);
        }
        return d;
    }
    std::vector<VertexDeformer*> made_;
};

const std::vector<VxVector> kBody = {{1.0f, 0.5f, 2.0f}, {-0.5f, 1.0f, 0.25f}, {0.3f, 2.0f, -0.7f}, {2.0f, 0.0f, 1.0f}};

TEST_F(Deform, CreateCopiesNodeModelAndList) {
    Shape s(kBody, 2.0f);
    s.node.pos[1] = 4.0f;
    VertexDeformer* d = Make(s, 0);
    ASSERT_NE(d, nullptr);
    EXPECT_EQ(d->vertexCount, 4);
    EXPECT_FLOAT_EQ(d->factor, 0.9f);
    EXPECT_EQ(d->frequency, 4096);
    EXPECT_EQ(d->phase, 0);
    EXPECT_EQ(d->phaseStep, 1024);
    EXPECT_EQ(d->source, &s.node);
    ASSERT_NE(d->copy, &s.node);
    EXPECT_EQ(d->copy->pos[1], 4.0f);
    ASSERT_NE(d->copy->chunkModel(), &s.model);
    EXPECT_EQ(d->copy->chunkModel()->r, 2.0f);
    EXPECT_NE(d->copy->chunkModel()->vlist, s.model.vlist);
    EXPECT_EQ(0, std::memcmp(d->copy->chunkModel()->vlist, s.list.data(), s.list.size() * 4));
    for (int i = 0; i < kDeformChainPoints; ++i) {
        EXPECT_EQ(d->chain[i][1], float(i));
        EXPECT_EQ(d->chainVelocity[i][0], 0.0f);
    }
}

TEST_F(Deform, FreeReleasesEveryBlockAndFailedCreateLeavesNone) {
    Shape s(kBody);
    const size_t live = GameBlocksHeld() - GameBlocksQueued();
    VertexDeformer* d = CreateVertexDeformer(&s.node);
    ASSERT_NE(d, nullptr);
    EXPECT_EQ(GameBlocksHeld() - GameBlocksQueued(), live + 4);
    EXPECT_EQ(FreeVertexDeformer(77, d), 77);
    EXPECT_EQ(GameBlocksHeld() - GameBlocksQueued(), live);
    EXPECT_EQ(FreeVertexDeformer(5, nullptr), 5);
    for (int allowed = 0; allowed < 4; ++allowed) {
        SCOPED_TRACE(allowed);
        SetAllocationFailureAfter(allowed);
        EXPECT_EQ(CreateVertexDeformer(&s.node), nullptr);
        SetAllocationFailureAfter(-1);
        EXPECT_EQ(GameBlocksHeld() - GameBlocksQueued(), live);
    }
    lowtest::LowObject<VxObject> bare;
    EXPECT_EQ(CreateVertexDeformer(bare.get()), nullptr);
}

TEST_F(Deform, WobbleKindZero) {
    Shape s(kBody, 1.0f);
    VertexDeformer* d = Make(s, 0);
    ASSERT_NE(d, nullptr);
    // Factor 1: s = 1, the shape stays.
    d->factor = 1.0f;
    for (int n = 0; n < 3; ++n) UpdateVertexDeformer(d);
    for (uint32_t i = 0; i < 4; ++i) VxDeformExpectNear(CopyAt(d, i), s.At(i), 1e-6f);
    EXPECT_EQ(d->phase, 3 * 1024);
    // Factor 0.5 at the height of the radius: sin(0 + phase) with phase 0 -> s = 0.5.
    Shape t({{2.0f, 1.0f, 4.0f}}, 1.0f);
    VertexDeformer* e = Make(t, 0);
    e->factor = 0.5f;
    UpdateVertexDeformer(e);
    VxDeformExpectNear(CopyAt(e, 0), {1.0f, 1.0f, 2.0f}, 1e-6f);
    // The next update runs at phase 1024: s = 0.5 + 0.5 sin(1024).
    UpdateVertexDeformer(e);
    const float k = 0.5f + 0.5f * vxSin(1024);
    VxDeformExpectNear(CopyAt(e, 0), {2.0f * k, 1.0f, 4.0f * k}, 1e-6f);
}

TEST_F(Deform, BlendTowardShapeAConvergesGeometrically) {
    Shape s(kBody);
    std::vector<VxVector> target = kBody;
    for (auto& v : target) v = VxVector{v.x + 10.0f, -v.y, v.z * 3.0f};
    Shape a(target);
    VertexDeformer* d = Make(s, 8);
    d->shapeA = &a.node;
    for (int n = 1; n <= 6; ++n) {
        UpdateVertexDeformer(d);
        const float left = std::pow(0.9f, float(n));
        for (uint32_t i = 0; i < 4; ++i) {
            const VxVector src = s.At(i), t = a.At(i);
            VxDeformExpectNear(CopyAt(d, i),
                               {t.x + left * (src.x - t.x), t.y + left * (src.y - t.y), t.z + left * (src.z - t.z)},
                               1e-4f);
        }
    }
    for (uint32_t i = 0; i < 4; ++i) VxDeformExpectNear(s.At(i), kBody[i], 0.0f);  // the source is never changed
}

TEST_F(Deform, KindsBeyondNineteenDoNothing) {
    Shape s(kBody);
    VertexDeformer* d = Make(s, 20);
    SetCopy(d, 1, {7, 7, 7});
    const VertexDeformer before = *d;
    UpdateVertexDeformer(d);
    EXPECT_EQ(0, std::memcmp(&before, d, sizeof before));
    VxDeformExpectNear(CopyAt(d, 1), {7, 7, 7}, 0.0f);
}

TEST_F(Deform, ChainTrailsTheMotionAndKeepsUnitSegments) {
    // Vertices above the chain's top (y = 10) read the last point, not past it.
    Shape s({{0.5f, 3.25f, 1.0f}, {0.5f, 10.0f, 1.0f}, {0.5f, 25.0f, 1.0f}, {0.5f, -2.0f, 1.0f}});
    VertexDeformer* d = Make(s, 6);
    d->motion[0] = 0.2f;
    d->motion[1] = 0.1f;
    d->motion[2] = 0.3f;
    UpdateVertexDeformer(d);
    for (int i = 1; i < kDeformChainPoints; ++i) {
        EXPECT_EQ(d->chainVelocity[i][0], 0.1f);
        EXPECT_EQ(d->chainVelocity[i][1], 0.2f);
        EXPECT_EQ(d->chainVelocity[i][2], -0.3f);
    }
    for (int n = 0; n < 20; ++n) {
        d->motion[0] = n < 10 ? 0.2f : 0.0f;
        d->motion[1] = n < 10 ? 0.1f : 0.0f;
        d->motion[2] = n < 10 ? 0.3f : 0.0f;
        UpdateVertexDeformer(d);
        for (int i = 1; i < kDeformChainPoints; ++i) {
            const float dx = d->chain[i][0] - d->chain[i - 1][0], dy = d->chain[i][1] - d->chain[i - 1][1],
                        dz = d->chain[i][2] - d->chain[i - 1][2];
            ASSERT_NEAR(std::sqrt(dx * dx + dy * dy + dz * dz), 1.0f, 1e-5f) << n << " " << i;
        }
        EXPECT_EQ(d->chain[0][1], 0.0f);  // point 0 never moves
    }
    const auto& top = d->chain[10];
    VxDeformExpectNear(CopyAt(d, 1), {0.5f + top[0], top[1], 1.0f}, 1e-6f);
    VxDeformExpectNear(CopyAt(d, 2), {0.5f + top[0], top[1], 1.0f}, 1e-6f);
    VxDeformExpectNear(CopyAt(d, 3), {0.5f + d->chain[0][0], d->chain[0][1], 1.0f}, 1e-6f);
    // Between points 3 and 4 at a quarter.
    const auto& p3 = d->chain[3];
    const auto& p4 = d->chain[4];
    VxDeformExpectNear(CopyAt(d, 0), {0.5f + 0.25f * p4[0] + 0.75f * p3[0], 0.25f * p4[1] + 0.75f * p3[1], 1.0f},
                       1e-5f);
}

TEST_F(Deform, ChainLimitKeepsPointsBelowTheFactor) {
    Shape s(kBody);
    VertexDeformer* d = Make(s, 7);
    d->factor = 0.25f;
    d->motion[1] = 0.5f;  // velocity x = motion y
    for (int n = 0; n < 5; ++n) UpdateVertexDeformer(d);
    for (int i = 1; i < kDeformChainPoints; ++i) EXPECT_LE(d->chain[i][0], 0.25f) << i;
}

TEST_F(Deform, SwellingBoxes) {
    // Box 1 copied, box 2 small, box 3 large, outside copied.
    Shape s({{0.9f, 0.5f, 0.0f}, {0.75f, 0.5f, 0.5f}, {0.0f, 1.0f, 0.5f}, {5.0f, 5.0f, 5.0f}});
    VertexDeformer* d = Make(s, 13);
    d->factor = 0.5f;
    UpdateVertexDeformer(d);
    const float S = vxSin(0 + 4096) * 0.5f;
    VxDeformExpectNear(CopyAt(d, 0), s.At(0), 0.0f);
    VxDeformExpectNear(
        CopyAt(d, 1),
        {0.75f + std::fabs(0.25f * S * 0.5f), 0.5f - 0.05f * std::fabs(S * 0.5f), 0.5f + std::fabs(0.1f * S) * 0.5f},
        1e-6f);
    VxDeformExpectNear(CopyAt(d, 2),
                       {0.0f + std::fabs(0.5f * S), 1.0f - 0.1f * std::fabs(S), 0.5f + std::fabs(0.2f * S) * 0.5f},
                       1e-6f);
    VxDeformExpectNear(CopyAt(d, 3), s.At(3), 0.0f);
    EXPECT_EQ(d->phase, 1152);
    EXPECT_FLOAT_EQ(d->factor, 0.5f * 0.92f);
    // Factor 0: every vertex copied unchanged, for both kinds.
    for (uint8_t kind : {uint8_t(13), uint8_t(14)}) {
        VertexDeformer* z = Make(s, kind);
        z->factor = 0.0f;
        for (uint32_t i = 0; i < 4; ++i) SetCopy(z, i, {9, 9, 9});
        UpdateVertexDeformer(z);
        for (uint32_t i = 0; i < 4; ++i) VxDeformExpectNear(CopyAt(z, i), s.At(i), 0.0f);
    }
}

TEST_F(Deform, JointedKindsWithoutFactorReturnToTheSource) {
    Shape s({{1.0f, 1.0f, 2.0f}, {-2.0f, 2.0f, 0.0f}, {-3.0f, 0.5f, 2.0f}, {0.5f, -3.0f, 0.0f}});
    struct Case {
        uint8_t kind;
        float keep;  // weight of the old copy value after one update
    };
    for (const Case& c : {Case{15, 0.9f}, Case{17, 0.0f}, Case{18, 0.1f}, Case{19, 0.1f}}) {
        SCOPED_TRACE(int(c.kind));
        VertexDeformer* d = Make(s, c.kind);
        d->factor = 0.0f;
        d->frequency = 0;
        d->phase = 0x4000;
        for (uint32_t i = 0; i < 4; ++i) SetCopy(d, i, {10, 10, 10});
        UpdateVertexDeformer(d);
        for (uint32_t i = 0; i < 4; ++i) {
            const VxVector src = s.At(i);
            const VxVector got = CopyAt(d, i);
            const bool zOnly = c.kind == 19 && std::fabs(src.z) > 1.5f;
            EXPECT_NEAR(got.x, c.keep * 10 + (1 - c.keep) * src.x, 1e-5f) << i;
            if (zOnly) {
                EXPECT_EQ(got.y, src.y);
                EXPECT_NEAR(got.z, c.keep * 10 + (1 - c.keep) * src.z, 1e-5f) << i;
            } else {
                EXPECT_NEAR(got.y, c.keep * 10 + (1 - c.keep) * src.y, 1e-5f) << i;
                EXPECT_EQ(got.z, src.z);
            }
        }
    }
}

TEST_F(Deform, WeightCountdown) {
    Shape s({{-3.0f, 1.0f, 0.0f}});
    VertexDeformer* d = Make(s, 18);
    d->factor = 0.0f;
    d->frequency = 5;
    float old = 10.0f;
    SetCopy(d, 0, {old, 1.0f, 0.0f});
    for (int n = 0; n < 8; ++n) {
        UpdateVertexDeformer(d);
        const float w = n < 5 ? 0.9f : 0.1f;
        old = w * old + (1 - w) * -3.0f;
        EXPECT_NEAR(CopyAt(d, 0).x, old, 1e-4f) << n;
        EXPECT_EQ(d->frequency, n < 5 ? 4 - n : 0);
    }
    // Kind 16 sets the field to 120 on every update.
    std::vector<VxVector> shape = {{1, 1, 1}};
    Shape a(shape);
    VertexDeformer* e = Make(s, 16);
    e->shapeA = &a.node;
    for (int n = 0; n < 3; ++n) {
        UpdateVertexDeformer(e);
        EXPECT_EQ(e->frequency, 120);
    }
}

TEST_F(Deform, JointedKindFifteenTakesPiecesByHeight) {
    // First region (0 < x < 2.2, |z| > 1): joints 1.6, 1.5, 0.8 from the root 0.
    Shape s({{1.0f, 1.0f, 2.0f}, {1.0f, 0.5f, 2.0f}});
    VertexDeformer* d = Make(s, 15);
    d->factor = 1.5f;   // limited to 1.4
    d->phase = 0x4000;  // sin = 1
    UpdateVertexDeformer(d);
    const int32_t a = int32_t(std::atan(1.4 / 1.5) * kAngleUnitsPerRadian);
    const int32_t t[4] = {a >> 2, a >> 1, a, a};
    auto rad = [](int32_t angle) { return double(angle) * 2.0 * 3.14159265358979 / 65536.0; };
    // y = 1.0 lies beyond the third joint (0.8): piece 4.
    const double p[4] = {0.0, 1.6, 1.5, 0.8};
    double u = 0.0, v = 1.0;
    for (int j = 1; j < 4; ++j) {
        u += (p[j] - p[j - 1]) * std::fabs(std::cos(rad(t[j - 1])));
        v -= (p[j] - p[j - 1]) * std::sin(rad(t[j - 1]));
    }
    u += (1.0 - p[3]) * std::fabs(std::cos(rad(t[3])));
    v -= (1.0 - p[3]) * std::sin(rad(t[3]));
    EXPECT_NEAR(CopyAt(d, 0).x, 0.9 * 1.0 + 0.1 * v, 1e-4);
    EXPECT_NEAR(CopyAt(d, 0).y, 0.9 * 1.0 + 0.1 * u, 1e-4);
    EXPECT_EQ(CopyAt(d, 0).z, 2.0f);
    // y = 0.5: piece 1, turned about the root by t1.
    EXPECT_NEAR(CopyAt(d, 1).x, 0.9 * 1.0 + 0.1 * (1.0 - 0.5 * std::sin(rad(t[0]))), 1e-4);
    EXPECT_NEAR(CopyAt(d, 1).y, 0.9 * 0.5 + 0.1 * (0.5 * std::cos(rad(t[0]))), 1e-4);
    EXPECT_FLOAT_EQ(d->factor, 1.5f * 0.99f);
    EXPECT_EQ(d->phase, 0x4000 + 1024);
}

TEST_F(Deform, BendKeepsVerticesBelowTheBaseUnbent) {
    Shape s({{1.0f, -0.5f, 3.0f}, {0.0f, 0.0f, 0.0f}});
    VertexDeformer* d = Make(s, 5);
    d->phase = 0;
    d->frequency = 0;
    UpdateVertexDeformer(d);
    // y < 0: offsets (0, y): dst = (x, 1.15 y, z).
    VxDeformExpectNear(CopyAt(d, 0), {1.0f, 1.15f * -0.5f, 3.0f}, 1e-6f);
    EXPECT_EQ(d->phase, 1024);
    EXPECT_EQ(d->phaseStep, 768);  // bits 16-18 of the phase are 0
}

}  // namespace
