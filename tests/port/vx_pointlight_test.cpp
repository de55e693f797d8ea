// Point lights: selection of the first five reaching lights, the height
// window, the matrices stored per selected light, switching off, and the
// cast-shade view. What a selected light does to a drawn model is probed by
// pixel in the chunk model tests.
#include <gtest/gtest.h>

#include "port/render/frame_end.h"
#include "port/render/shader_set.h"
#include "port/vx_object.h"
#include "port/vx_pointlight.h"
#include "port/vx_state.h"
#include "tests/support/screen_scene.h"

namespace {

class PointLightTest : public screentest::ScreenScene {
protected:
    void SetUp() override {
        ScreenScene::SetUp();
        ResetPointLights();
        ShaderFeatureBits = 0;
        VxDrawFlags = 0;
    }
    void TearDown() override {
        DisablePointLights();
        ResetPointLights();
        ScreenScene::TearDown();
    }
    // Adds a light at (x, 0, 0) with the given reach; its matrix is a
    // translation by (tag, 0, 0) so that the stored matrices tell lights apart.
    void AddAt(float x, float range, float tag, uint32_t flags = 1, float y = 0.0f) {
        VxMatrix& m = matrices[PointLightCount];
        vxIdentityMatrix(&m);
        m.m[0][3] = tag;
        const VxVector p{x, y, 0.0f};
        ASSERT_NE(AddPointLight(&p, flags, range, nullptr, nullptr, &m), nullptr);
    }
    VxMatrix matrices[kPointLightCapacity];
};

TEST_F(PointLightTest, SixReachingLightsUseTheFirstFiveAdded) {
    // Distances from the origin 50, 40, 30, 20, 10, 1: the nearest comes last.
    const float xs[6] = {50, 40, 30, 20, 10, 1};
    for (int i = 0; i < 6; ++i) AddAt(xs[i], 100.0f, static_cast<float>(i + 1));
    const VxVector c{0, 0, 0};
    EnableNearPointLights(&c, 1.0f);
    ASSERT_EQ(SelectedPointLightCount, 5);
    for (int i = 0; i < 5; ++i) EXPECT_EQ(SelectedPointLights[i].position.x, xs[i]) << i;
    EXPECT_NE(VxDrawFlags & kVxDrawMaterialHooks, 0u);
    EXPECT_EQ(ShaderFeatureBits & 1u, 1u);
    // The stored 4x4s (translation in the last row) are each light's own times the world matrix.
    VxMatrix world;
    vxIdentityMatrix(&world);
    world.m[0][3] = 1000.0f;
    SetPointLightMatrix(&world);
    for (int i = 0; i < 5; ++i) EXPECT_FLOAT_EQ(vxMatrixMemory[15 + i].m[3][0], 1000.0f + (i + 1)) << i;
    const VxVector at{5.0f, 0.0f, 0.0f};
    SetPointLightTransform(&at, nullptr);
    for (int i = 0; i < 5; ++i) EXPECT_FLOAT_EQ(vxMatrixMemory[15 + i].m[3][0], 5.0f + (i + 1)) << i;
    DisablePointLights();
    EXPECT_EQ(SelectedPointLightCount, 0);
    EXPECT_EQ(VxDrawFlags & kVxDrawMaterialHooks, 0u);
    EXPECT_EQ(ShaderFeatureBits & 1u, 0u);
}

TEST_F(PointLightTest, ReachIsRangePlusRadiusAndInactiveLightsAreSkipped) {
    struct Case {
        float x, range, radius;
        uint32_t flags;
        bool selected;
    } const cases[] = {
        {10.0f, 7.0f, 3.0f, 1, true},        // exactly reaching
        {10.0f, 7.0f, 2.5f, 1, false},       // half a unit short
        {10.0f, 20.0f, 1.0f, 0x100, false},  // low byte clear: inactive
        {-3.0f, 0.0f, 3.0f, 0xFF, true},
    };
    for (const Case& c : cases) {
        ResetPointLights();
        AddAt(c.x, c.range, 1.0f, c.flags);
        const VxVector origin{0, 0, 0};
        EnableNearPointLights(&origin, c.radius);
        EXPECT_EQ(SelectedPointLightCount, c.selected ? 1 : 0) << c.x << " " << c.range << " " << c.radius;
        DisablePointLights();
    }
}

TEST_F(PointLightTest, HeightWindowKeepsLightsWithinOneUnit) {
    AddAt(0.0f, 100.0f, 1.0f, 1, 9.5f);   // lowest - 1 = 9: inside
    AddAt(0.0f, 100.0f, 2.0f, 1, 8.5f);   // below the window
    AddAt(0.0f, 100.0f, 3.0f, 1, 21.0f);  // highest + 1: inside
    AddAt(0.0f, 100.0f, 4.0f, 1, 21.5f);  // above
    const VxVector c{0, 15, 0};
    EnableNearPointLightsInRange(&c, 1.0f, 20.0f, 10.0f);
    ASSERT_EQ(SelectedPointLightCount, 2);
    EXPECT_EQ(SelectedPointLights[0].position.y, 9.5f);
    EXPECT_EQ(SelectedPointLights[1].position.y, 21.0f);
}

TEST_F(PointLightTest, SixtyFifthLightIsRefusedAndDisableWithoutSelectionChangesNothing) {
    for (int i = 0; i < kPointLightCapacity; ++i) AddAt(1000.0f, 1.0f, 0.0f);
    const VxVector p{0, 0, 0};
    EXPECT_EQ(AddPointLight(&p, 1, 1.0f, nullptr, nullptr, nullptr), nullptr);
    EXPECT_EQ(PointLightCount, kPointLightCapacity);
    // Nothing reaches the origin: no selection, and disabling re-selects nothing.
    EnableNearPointLights(&p, 1.0f);
    EXPECT_EQ(SelectedPointLightCount, 0);
    vxSetShaderMode(2);
    ShaderFeatureBits = 1;
    DisablePointLights();
    EXPECT_EQ(CurrentShaderMode, 2);
    EXPECT_EQ(ShaderFeatureBits, 1u);
    ShaderFeatureBits = 0;
}

TEST_F(PointLightTest, ShadeViewLooksDownFromAboveThePoint) {
    struct Case {
        int32_t size;
        float height;
    } const cases[] = {{128, 8000.0f}, {256, 13000.0f}, {64, 13000.0f}};
    for (const Case& c : cases) {
        const VxVector point{10.0f, 20.0f, 30.0f};
        VxMatrix out;
        BeginShadeRender(c.size, &point, &out, nullptr, nullptr, nullptr);
        // The point lies straight ahead of the eye at the eye's height.
        VxVector v;
        vxTransformPointTop(&point, &v);
        EXPECT_NEAR(v.x, 0.0f, 1e-2f);
        EXPECT_NEAR(v.y, 0.0f, 1e-2f);
        EXPECT_NEAR(v.z, -c.height, 0.5f) << c.size;
        // It maps to the centre of the shade texture.
        VxVector t;
        vxTransformPoint(&out, &t, &point);
        EXPECT_NEAR(t.x / t.z, 0.5f, 1e-3f);
        EXPECT_NEAR(t.y / t.z, 0.5f, 1e-3f);
        vxEndRenderToTexture();
        vxPopMatrix();
    }
}

}  // namespace
