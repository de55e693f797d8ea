// The scaled model draws off-screen, judged by pixels: a scaled draw tests the
// view with the scaled bounding radius (and puts the radius back), scales the
// picture by the given factors, draws exactly as the plain draw at scale 1,
// and tints from a copy when asked. The in-place reddening of a model's vertex
// colours, once per loaded data module, leaving malformed chunks alone.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <vector>

#include "port/qtx_datadll.h"
#include "port/vx_chunk.h"
#include "port/vx_dlist.h"
#include "port/vx_mesh.h"
#include "port/vx_math.h"
#include "port/vx_object.h"
#include "port/vx_view.h"
#include "src/boss/common/scaled_draw.h"
#include "support/resource_tree.h"
#include "tests/support/low_object.h"
#include "tests/support/model_scene.h"
#include "tools/fixture/model_writer.h"
#include "tools/fixture/pe_writer.h"

namespace {

int Red(uint32_t p) { return static_cast<int>((p >> 16) & 0xFF); }
int Green(uint32_t p) { return static_cast<int>((p >> 8) & 0xFF); }
int Blue(uint32_t p) { return static_cast<int>(p & 0xFF); }
bool Black(uint32_t p) { return (p & 0x00FFFFFFu) == 0; }

// A flat rectangle facing the camera, x0..x1 by y0..y1 at depth z, of one
// vertex colour (type 35, red-high words), with its true bounding sphere.
// The model and its chunk lists lie in low memory: the model's 32-bit references
// (and a node's reference to the model) point there.
struct ColourRect {
    lowtest::LowVector<uint32_t> vwords;
    lowtest::LowVector<uint16_t> pwords;
    lowtest::LowObject<VxChunkModel> modelRecord;
    VxChunkModel& model = *modelRecord;
    ColourRect(float x0, float x1, float y0, float y1, uint32_t rgba, float z = 0.0f) {
        const std::vector<fixture::ChunkVertex> v = {
            {{x0, y1, z}, {0, 0, 1}}, {{x0, y0, z}, {0, 0, 1}}, {{x1, y1, z}, {0, 0, 1}}, {{x1, y0, z}, {0, 0, 1}}};
        vwords = lowtest::ToLow(fixture::VertexChunkList().Colors(0, v, std::vector<uint32_t>(4, rgba)).Finish());
        pwords = lowtest::ToLow(fixture::PolygonChunkList().Strips(64, 0, {4}, {{0}, {1}, {2}, {3}}).Finish());
        model.vlist = reinterpret_cast<int32_t*>(vwords.data());
        model.plist = reinterpret_cast<int16_t*>(pwords.data());
        model.center[0] = (x0 + x1) / 2.0f;
        model.center[1] = (y0 + y1) / 2.0f;
        model.center[2] = z;
        model.r = std::sqrt((x1 - x0) * (x1 - x0) + (y1 - y0) * (y1 - y0)) / 2.0f + 0.001f;
    }
};

// Screen column and row of a view-space point at distance `depth` in front of
// the camera, from the 60-degree horizontal field of view of the scene alone.
void ProjectAt(float x, float y, float depth, int* px, int* py) {
    const double pi = 3.14159265358979;
    const double xs = 1.0 / std::tan(30.0 * pi / 180.0);
    const double ys = xs * 4.0 / 3.0;
    *px = static_cast<int>(std::floor((x * xs / depth + 1.0) * 320.0));
    *py = static_cast<int>(std::floor((1.0 - y * ys / depth) * 240.0));
}

class ScaledDrawTest : public modeltest::ModelScene {
protected:
    void SetUp() override {
        ModelScene::SetUp();
        savedFlags_ = VxDrawFlags;
        VxDrawFlags |= kVxDrawCull;
    }
    void TearDown() override {
        VxDrawFlags = savedFlags_;
        ModelScene::TearDown();
    }
    // Whether the sphere of the model, with radius r, fails the view test under
    // the current matrix scaled by s (the scene's own test, for the set-up).
    static bool CulledWith(const VxChunkModel& m, const VxVector& s, float r) {
        vxPushMatrix();
        vxScaleTop(s.x, s.y, s.z);
        const bool culled = vxIsSphereCulled(m.center, r) != 0;
        vxPopMatrix();
        return culled;
    }
    template <class Draw>
    std::vector<uint8_t> DrawFrame(Draw draw) {
        ClearFrame();
        vxPushMatrix();
        draw();
        vxPopMatrix();
        return Frame();
    }
    uint32_t savedFlags_ = 0;
};

// A bar right of the view: at scale 2 its centre lies beyond the right edge
// and only its left end reaches into the picture.
struct EdgeCase {
    const char* name;
    VxVector scale;
    bool uniform;
};

TEST_F(ScaledDrawTest, AModelJustOutsideTheViewIsDrawnWhenItsScaledSphereReachesIn) {
    const EdgeCase cases[] = {
        {"uniform 2", {2.0f, 2.0f, 2.0f}, true},
        {"vector (2, 0.5, 1)", {2.0f, 0.5f, 1.0f}, false},
    };
    for (const EdgeCase& c : cases) {
        SCOPED_TRACE(c.name);
        ColourRect bar(1.35f, 2.95f, -0.2f, 0.2f, 0x00FF00FFu);
        const float r = bar.model.r;
        // The set-up: the unscaled radius at the scaled place fails the view
        // test, the radius times the largest component passes it.
        ASSERT_TRUE(CulledWith(bar.model, c.scale, r));
        ASSERT_FALSE(CulledWith(bar.model, c.scale, r * 2.0f));
        int px = 0, py = 0;
        ProjectAt(2.0f * 1.4f, 0.0f, 5.0f, &px, &py);  // the bar's left end, scaled
        ASSERT_LT(px, 640);

        // Without the radius patch the scaled model is culled.
        const auto unpatched = DrawFrame([&] {
            vxScaleTop(c.scale.x, c.scale.y, c.scale.z);
            vxDrawChunkModel(&bar.model);
        });
        EXPECT_TRUE(Black(Pixel(unpatched, px, py)));

        const auto frame = DrawFrame([&] {
            if (c.uniform) DrawChunkModelUniformScaled(&bar.model, c.scale.x);
            else DrawChunkModelScaled(&c.scale, &bar.model);
        });
        EXPECT_GT(Green(Pixel(frame, px, py)), 240);
        EXPECT_LT(Red(Pixel(frame, px, py)), 10);
        EXPECT_FLOAT_EQ(bar.model.r, r);
    }
}

TEST_F(ScaledDrawTest, AMirroredAxisCullsWithTheSizeOfItsFactor) {
    // The bar of the case above mirrored to the left by x -2: its centre lies
    // beyond the left edge and its right end reaches into the picture. The
    // largest signed factor (1) would cull it.
    ColourRect bar(1.35f, 2.95f, -0.2f, 0.2f, 0x00FF00FFu);
    const VxVector scale = {-2.0f, 1.0f, 1.0f};
    const float r = bar.model.r;
    ASSERT_TRUE(CulledWith(bar.model, scale, r));
    ASSERT_FALSE(CulledWith(bar.model, scale, 2.0f * r));
    int px = 0, py = 0;
    ProjectAt(-2.0f * 1.4f, 0.0f, 5.0f, &px, &py);
    ASSERT_GE(px, 0);
    const auto scaled = DrawFrame([&] { DrawChunkModelScaled(&scale, &bar.model); });
    EXPECT_GT(Green(Pixel(scaled, px, py)), 240);
    const auto tinted = DrawFrame([&] { DrawChunkModelScaledTinted(&scale, kNoTint, &bar.model); });
    EXPECT_GT(Green(Pixel(tinted, px, py)), 240);
    const auto uniform = DrawFrame([&] {
        vxRotateZ(vxCurrentMatrix(), 0x8000);  // a half turn about z, so that -2 puts the bar on the right again
        DrawChunkModelUniformScaled(&bar.model, -2.0f);
    });
    int qx = 0, qy = 0;
    ProjectAt(2.0f * 1.4f, 0.0f, 5.0f, &qx, &qy);
    EXPECT_GT(Green(Pixel(uniform, qx, qy)), 240);
    EXPECT_FLOAT_EQ(bar.model.r, r);
}

TEST_F(ScaledDrawTest, AVectorOneThreeHalfCullsWithThreeTimesTheRadiusAndRestoresIt) {
    // A tall bar above the view: scaled by 3 in y only its foot reaches in.
    ColourRect bar(-0.3f, 0.3f, 0.5667f, 1.5667f, 0xFF0000FFu);
    const VxVector scale = {1.0f, 3.0f, 0.5f};
    const float r = bar.model.r;
    ASSERT_TRUE(CulledWith(bar.model, scale, r));
    ASSERT_FALSE(CulledWith(bar.model, scale, 3.0f * r));
    int px = 0, py = 0;
    ProjectAt(0.0f, 3.0f * 0.5667f + 0.1f, 5.0f, &px, &py);
    ASSERT_GE(py, 0);

    const auto unpatched = DrawFrame([&] {
        vxScaleTop(scale.x, scale.y, scale.z);
        vxDrawChunkModel(&bar.model);
    });
    EXPECT_TRUE(Black(Pixel(unpatched, px, py)));

    const auto plain = DrawFrame([&] { DrawChunkModelScaled(&scale, &bar.model); });
    EXPECT_GT(Red(Pixel(plain, px, py)), 240);
    EXPECT_FLOAT_EQ(bar.model.r, r);

    const auto tinted = DrawFrame([&] { DrawChunkModelScaledTinted(&scale, kNoTint, &bar.model); });
    EXPECT_GT(Red(Pixel(tinted, px, py)), 240);
    EXPECT_FLOAT_EQ(bar.model.r, r);
}

TEST_F(ScaledDrawTest, ScaleOneDrawsExactlyAsThePlainDrawAndLeavesTheModel) {
    ColourRect rect(-0.5f, 0.7f, -0.4f, 0.3f, 0x3399CCFFu);
    const lowtest::LowVector<uint32_t> words = rect.vwords;
    const VxChunkModel before = rect.model;
    const auto plain = DrawFrame([&] { vxDrawChunkModel(&rect.model); });
    ASSERT_FALSE(Black(Pixel(plain, 320, 240)));
    const VxVector one = {1.0f, 1.0f, 1.0f};
    const auto scaled = DrawFrame([&] { DrawChunkModelScaled(&one, &rect.model); });
    const auto uniform = DrawFrame([&] { DrawChunkModelUniformScaled(&rect.model, 1.0f); });
    const auto tinted = DrawFrame([&] { DrawChunkModelScaledTinted(&one, kNoTint, &rect.model); });
    EXPECT_TRUE(scaled == plain);
    EXPECT_TRUE(uniform == plain);
    EXPECT_TRUE(tinted == plain);
    EXPECT_EQ(rect.vwords, words);
    EXPECT_EQ(std::memcmp(&rect.model, &before, sizeof before), 0);
}

TEST_F(ScaledDrawTest, AVectorOneThreeTwoStretchesOnlyYAndZ) {
    // A rectangle 0.5 in front of the origin: z times 2 brings it to 1.0, a
    // distance of 4 from the camera; y times 3; x as built.
    ColourRect rect(-0.4f, 0.4f, -0.3f, 0.3f, 0xFFFFFFFFu, 0.5f);
    const VxVector scale = {1.0f, 3.0f, 2.0f};
    const auto frame = DrawFrame([&] { DrawChunkModelScaled(&scale, &rect.model); });
    int right = 0, top = 0, unused = 0;
    ProjectAt(0.4f, 0.0f, 4.0f, &right, &unused);
    ProjectAt(0.0f, 0.9f, 4.0f, &unused, &top);
    const int cy = 240, cx = 320;
    EXPECT_GT(Red(Pixel(frame, right - 2, cy)), 240);
    EXPECT_TRUE(Black(Pixel(frame, right + 2, cy)));
    EXPECT_GT(Red(Pixel(frame, cx, top + 2)), 240);
    EXPECT_TRUE(Black(Pixel(frame, cx, top - 2)));
    // Unscaled in z (distance 4.5) the same edges would lie further in.
    int right45 = 0;
    ProjectAt(0.4f, 0.0f, 4.5f, &right45, &unused);
    ASSERT_LT(right45, right - 2);
}

TEST_F(ScaledDrawTest, ATintColoursTheDrawFromACopy) {
    const VxVector one = {1.0f, 1.0f, 1.0f};
    struct Case {
        const char* name;
        int32_t tint;
        int r, g, b;  // expected: white times tint channel >> 8
    };
    const Case cases[] = {
        {"grey", static_cast<int32_t>(0xFF808080u), 127, 127, 127},
        {"blue-green", static_cast<int32_t>(0xFF4080C0u), 63, 127, 191},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ColourRect rect(-0.5f, 0.5f, -0.5f, 0.5f, 0xFFFFFFFFu);
        const lowtest::LowVector<uint32_t> words = rect.vwords;
        int32_t* const own = rect.model.vlist;
        const float r = rect.model.r;
        const auto frame = DrawFrame([&] { DrawChunkModelScaledTinted(&one, c.tint, &rect.model); });
        const uint32_t p = Pixel(frame, 320, 240);
        EXPECT_NEAR(Red(p), c.r, 3);
        EXPECT_NEAR(Green(p), c.g, 3);
        EXPECT_NEAR(Blue(p), c.b, 3);
        EXPECT_EQ(rect.vwords, words);
        EXPECT_EQ(rect.model.vlist, own);
        EXPECT_FLOAT_EQ(rect.model.r, r);
    }
}

TEST_F(ScaledDrawTest, NoTintOrAChunkWithoutVertexColoursDrawsPlainly) {
    const VxVector one = {1.0f, 1.0f, 1.0f};
    const int32_t tint = static_cast<int32_t>(0xFF202020u);
    ColourRect rect(-0.5f, 0.5f, -0.5f, 0.5f, 0xC0A060FFu);
    const auto plain = DrawFrame([&] { vxDrawChunkModel(&rect.model); });
    const auto none = DrawFrame([&] { DrawChunkModelScaledTinted(&one, kNoTint, &rect.model); });
    EXPECT_TRUE(none == plain);
    EXPECT_TRUE(modeltest::Near(Pixel(none, 320, 240), 0xFFC0A060u));

    modeltest::ColourQuad quad(200, 100, 50);  // position + normal chunk, material colour
    quad.model.r = 0.6f;
    const auto quadPlain = DrawFrame([&] { vxDrawChunkModel(&quad.model); });
    ASSERT_GT(Red(Pixel(quadPlain, 320, 240)), 150);
    const auto quadTinted = DrawFrame([&] { DrawChunkModelScaledTinted(&one, tint, &quad.model); });
    EXPECT_TRUE(quadTinted == quadPlain);
}

TEST_F(ScaledDrawTest, ATintedCopyLargerThanTheScratchChunkDrawsTheModelPlainly) {
    // 5000 coloured vertices (the first four make the picture): the copy would
    // need 20,003 words, more than the 16,384 of the scratch chunk.
    std::vector<fixture::ChunkVertex> v(5000, {{0.0f, 0.0f, 0.0f}, {0, 0, 1}});
    v[0] = {{-0.5f, 0.5f, 0}, {0, 0, 1}};
    v[1] = {{-0.5f, -0.5f, 0}, {0, 0, 1}};
    v[2] = {{0.5f, 0.5f, 0}, {0, 0, 1}};
    v[3] = {{0.5f, -0.5f, 0}, {0, 0, 1}};
    // Low: the model's 32-bit references point to the chunk lists.
    lowtest::LowVector<uint32_t> vwords =
        lowtest::ToLow(fixture::VertexChunkList().Colors(0, v, std::vector<uint32_t>(5000, 0x40E0A0FFu)).Finish());
    lowtest::LowVector<uint16_t> pwords =
        lowtest::ToLow(fixture::PolygonChunkList().Strips(64, 0, {4}, {{0}, {1}, {2}, {3}}).Finish());
    VxChunkModel model{
        reinterpret_cast<int32_t*>(vwords.data()), reinterpret_cast<int16_t*>(pwords.data()), {0, 0, 0}, 0.75f};
    const VxVector one = {1.0f, 1.0f, 1.0f};
    const auto frame = DrawFrame([&] { DrawChunkModelScaledTinted(&one, static_cast<int32_t>(0xFF101010u), &model); });
    EXPECT_TRUE(modeltest::Near(Pixel(frame, 320, 240), 0xFF40E0A0u));
}

TEST_F(ScaledDrawTest, TheMatrixOnlyHelpersScaleTheTopAndLeaveTheModel) {
    // The matrix-only helpers leave the model alone and scale the top: a
    // point (1, 1, 1) goes to (2, 2, 2) and (1, 3, 0.5).
    ColourRect rect(-0.5f, 0.5f, -0.5f, 0.5f, 0xFFFFFFFFu);
    const VxChunkModel before = rect.model;
    vxPushMatrix();
    VxMatrix start;
    vxGetMatrix(&start);
    ScaleMatrixUniform(&rect.model, 2.0f);
    VxVector p{1.0f, 1.0f, 1.0f}, q{};
    VxMatrix m;
    vxGetMatrix(&m);
    vxPopMatrix();
    VxVector s{};
    vxMatrixTransform(&start, &s, &p, 1);
    vxMatrixTransform(&m, &q, &p, 1);
    EXPECT_NEAR(q.x, 2.0f * s.x, 1e-5f);
    EXPECT_NEAR(q.y, 2.0f * s.y, 1e-5f);
    EXPECT_NEAR(q.z, 2.0f * s.z, 1e-5f);

    vxPushMatrix();
    const VxVector v = {1.0f, 3.0f, 0.5f};
    ScaleTopByVector(&v, &rect.model);
    vxGetMatrix(&m);
    vxPopMatrix();
    VxVector e{};
    const VxVector pv{1.0f, 3.0f, 0.5f};
    vxMatrixTransform(&start, &e, &pv, 1);
    vxMatrixTransform(&m, &q, &p, 1);
    EXPECT_NEAR(q.x, e.x, 1e-5f);
    EXPECT_NEAR(q.y, e.y, 1e-5f);
    EXPECT_NEAR(q.z, e.z, 1e-5f);
    EXPECT_EQ(std::memcmp(&rect.model, &before, sizeof before), 0);
}

// A flat mesh rectangle x0..x1 by y0..y1 (z = 0) in one orange vertex colour,
// with its true bounding sphere.
struct ColourMeshRect : modeltest::ColourMeshQuad {
    ColourMeshRect(float x0, float x1, float y0, float y1) : ColourMeshQuad(x0, x1, y0, y1, 255, 128, 0) {}
};

TEST_F(ScaledDrawTest, AUniformlyScaledMeshModelTestsTheViewWithTheScaledRadius) {
    vxClearDisplayListCache();
    const uint8_t savedPass = VxMeshPassMask;
    VxMeshPassMask = 1;
    // The bar of the chunk-model case as a mesh: at scale 2 only its left end
    // reaches into the picture.
    ColourMeshRect bar(1.35f, 2.95f, -0.2f, 0.2f);
    const float r = bar.model.r;
    ASSERT_TRUE(vxIsSphereCulled(bar.model.center, r) == 0);
    vxPushMatrix();
    vxScaleTop(2.0f, 2.0f, 2.0f);
    ASSERT_TRUE(vxIsSphereCulled(bar.model.center, r) != 0);
    ASSERT_TRUE(vxIsSphereCulled(bar.model.center, 2.0f * r) == 0);
    vxPopMatrix();
    int px = 0, py = 0;
    ProjectAt(2.0f * 1.4f, 0.0f, 5.0f, &px, &py);

    int culled = -1;
    const auto unpatched = DrawFrame([&] {
        vxScaleTop(2.0f, 2.0f, 2.0f);
        culled = vxDrawMeshModel(&bar.model);
    });
    EXPECT_NE(culled, 0);
    EXPECT_TRUE(Black(Pixel(unpatched, px, py)));

    int result = -1;
    const auto frame = DrawFrame([&] { result = DrawMeshModelUniformScaled(&bar.model, 2.0f); });
    EXPECT_EQ(result, 0);
    EXPECT_TRUE(modeltest::Near(Pixel(frame, px, py) | 0xFF000000u, 0xFFFF8000u, 4))
        << std::hex << Pixel(frame, px, py);
    EXPECT_FLOAT_EQ(bar.model.r, r);

    // Far off to the right even scaled: culled, and the result says so.
    ColourMeshRect far(9.0f, 10.0f, -0.2f, 0.2f);
    const float farR = far.model.r;
    int farResult = 0;
    DrawFrame([&] { farResult = DrawMeshModelUniformScaled(&far.model, 2.0f); });
    EXPECT_NE(farResult, 0);
    EXPECT_FLOAT_EQ(far.model.r, farR);
    vxClearDisplayListCache();
    VxMeshPassMask = savedPass;
}

// ---- reddening

// The colour words of a type-35 chunk's vertices.
std::vector<uint32_t> ColoursOf(const int32_t* chunk, int n) {
    std::vector<uint32_t> out;
    for (int i = 0; i < n; ++i) out.push_back(static_cast<uint32_t>(chunk[2 + 4 * i + 3]));
    return out;
}

// Colours (red-high) and their reddened values, worked out by hand: each of
// red, green and blue times 0x80, 0x28 and 0x38 / 255, rounded down; alpha kept.
const std::vector<uint32_t> kColours = {0xFFFFFFFFu, 0x40C0A080u, 0x00000000u, 0x12345678u};
const std::vector<uint32_t> kReddened = {0x802838FFu, 0x201E2380u, 0x00000000u, 0x09081278u};

std::vector<uint32_t> ColourChunk() {
    std::vector<fixture::ChunkVertex> v;
    for (size_t i = 0; i < kColours.size(); ++i) v.push_back({{float(i), 0.0f, 0.0f}, {0, 0, 1}});
    return fixture::VertexChunkList().Colors(0, v, kColours).Finish();
}

TEST(ReddenTest, MultipliesEachVertexColourByTheDarkRedOnce) {
    lowtest::LowVector<uint32_t> words = lowtest::ToLow(ColourChunk());  // low: the model refers to it
    VxChunkModel model{reinterpret_cast<int32_t*>(words.data()), nullptr, {0, 0, 0}, 1.0f};
    ReddenChunkModelVertexColours(&model);
    EXPECT_EQ(ColoursOf(model.vlist, 4), kReddened);
    ReddenChunkModelVertexColours(&model);
    EXPECT_EQ(ColoursOf(model.vlist, 4), kReddened);
    // Positions untouched.
    float x3 = 0.0f;
    std::memcpy(&x3, &words[2 + 12], 4);
    EXPECT_EQ(x3, 3.0f);
}

TEST(ReddenTest, MalformedChunksAreLeftUnchanged) {
    struct Case {
        const char* name;
        lowtest::LowVector<uint32_t> words;  // low: the model refers to them
    };
    std::vector<Case> cases;
    {
        // No end word after the last vertex: another chunk follows.
        std::vector<fixture::ChunkVertex> v = {{{0, 0, 0}, {0, 0, 1}}, {{1, 0, 0}, {0, 0, 1}}};
        cases.push_back(
            {"no end word",
             lowtest::ToLow(
                 fixture::VertexChunkList().Colors(0, v, {kColours[0], kColours[1]}).Normals(2, v).Finish())});
    }
    {
        // The count says 3 vertices, the size word holds 2; the words of a
        // third vertex and an end word follow in memory all the same.
        std::vector<uint32_t> w = ColourChunk();
        w[0] = (w[0] & 0xFFFFu) | ((1u + 4u * 2u) << 16);
        w[1] = (w[1] & 0xFFFFu) | (3u << 16);
        w[2 + 12] = kVxChunkEnd;
        cases.push_back({"count past the size", lowtest::ToLow(w)});
    }
    {
        // Not a colour chunk.
        std::vector<fixture::ChunkVertex> v = {{{0, 0, 0}, {0, 0, 1}}};
        cases.push_back({"position and normal", lowtest::ToLow(fixture::VertexChunkList().Normals(0, v).Finish())});
    }
    {
        // A type-35 chunk with flags in the header's second byte.
        std::vector<uint32_t> w = ColourChunk();
        w[0] |= 0x0100u;
        cases.push_back({"type with flags", lowtest::ToLow(w)});
    }
    for (Case& c : cases) {
        SCOPED_TRACE(c.name);
        const lowtest::LowVector<uint32_t> before = c.words;
        VxChunkModel model{reinterpret_cast<int32_t*>(c.words.data()), nullptr, {0, 0, 0}, 1.0f};
        ReddenChunkModelVertexColours(&model);
        EXPECT_EQ(c.words, before);
    }
    VxChunkModel empty{};
    ReddenChunkModelVertexColours(&empty);
    ReddenChunkModelVertexColours(nullptr);
}

TEST(ReddenTest, AModelOfTheDataModuleIsReddenedOncePerLoad) {
    testtree::ResourceTree tree;
    fixture::PeDataModuleBuilder b;
    const std::vector<uint32_t> words = ColourChunk();
    std::vector<uint8_t> bytes(words.size() * 4);
    std::memcpy(bytes.data(), words.data(), bytes.size());
    b.Export("objReddenTest", b.Add(bytes));
    tree.Write("resource/gd_PC/DLL/Win32/Data_DLL.dll", b.Build());

    ASSERT_EQ(LoadDataModule(), 1);
    auto* chunk = static_cast<int32_t*>(QTX_GetDataDllSymbol("objReddenTest"));
    ASSERT_NE(chunk, nullptr);
    VxChunkModel model{chunk, nullptr, {0, 0, 0}, 1.0f};
    ReddenChunkModelVertexColours(&model);
    EXPECT_EQ(ColoursOf(chunk, 4), kReddened);
    ReddenChunkModelVertexColours(&model);
    EXPECT_EQ(ColoursOf(chunk, 4), kReddened);

    // Loaded again: the fresh image (often at the same address) is reddened
    // once more, and once only.
    ASSERT_EQ(LoadDataModule(), 1);
    chunk = static_cast<int32_t*>(QTX_GetDataDllSymbol("objReddenTest"));
    ASSERT_NE(chunk, nullptr);
    EXPECT_EQ(ColoursOf(chunk, 4), kColours);
    model.vlist = chunk;
    ReddenChunkModelVertexColours(&model);
    ReddenChunkModelVertexColours(&model);
    EXPECT_EQ(ColoursOf(chunk, 4), kReddened);

    // Released and loaded: the same.
    ReleaseDataModule();
    ASSERT_EQ(LoadDataModule(), 1);
    chunk = static_cast<int32_t*>(QTX_GetDataDllSymbol("objReddenTest"));
    ASSERT_NE(chunk, nullptr);
    model.vlist = chunk;
    ReddenChunkModelVertexColours(&model);
    ReddenChunkModelVertexColours(&model);
    EXPECT_EQ(ColoursOf(chunk, 4), kReddened);
    ReleaseDataModule();
}

TEST(ReddenTest, AChunkOfTheDataModuleThatRunsPastItsEndIsLeftUnchanged) {
    testtree::ResourceTree tree;
    fixture::PeDataModuleBuilder b;
    // The size word and the count claim 16,000 vertices (256 KB); the module
    // holds two and ends soon after.
    std::vector<fixture::ChunkVertex> v = {{{0, 0, 0}, {0, 0, 1}}, {{1, 0, 0}, {0, 0, 1}}};
    std::vector<uint32_t> words = fixture::VertexChunkList().Colors(0, v, {kColours[0], kColours[1]}).Finish();
    words[0] = (words[0] & 0xFFFFu) | ((1u + 4u * 16000u) << 16);
    words[1] = (words[1] & 0xFFFFu) | (16000u << 16);
    std::vector<uint8_t> bytes(words.size() * 4);
    std::memcpy(bytes.data(), words.data(), bytes.size());
    b.Export("objReddenLong", b.Add(bytes));
    tree.Write("resource/gd_PC/DLL/Win32/Data_DLL.dll", b.Build());
    ASSERT_EQ(LoadDataModule(), 1);
    auto* chunk = static_cast<int32_t*>(QTX_GetDataDllSymbol("objReddenLong"));
    ASSERT_NE(chunk, nullptr);
    VxChunkModel model{chunk, nullptr, {0, 0, 0}, 1.0f};
    ReddenChunkModelVertexColours(&model);
    EXPECT_EQ(ColoursOf(chunk, 2), std::vector<uint32_t>({kColours[0], kColours[1]}));
    ReleaseDataModule();
}

}  // namespace
