// Screen, projection, view, clip range, sphere culling, lights and fog.
#include <gtest/gtest.h>

#include <cmath>

#include "port/app_shell.h"
#include "port/render/render_device.h"
#include "port/render/shader_set.h"
#include "port/vx_chunk.h"
#include "port/vx_math.h"
#include "port/vx_object.h"
#include "port/vx_state.h"
#include "port/vx_view.h"
#include "tests/support/model_scene.h"

namespace {

class ViewTest : public ::testing::Test {
protected:
    void SetUp() override {
        vxSetBackBufferSize(640.0f, 480.0f);
        vxInitLibrary();
        vxInitLightsAndColors();
        vxResetMatrixStack();
    }
    void TearDown() override { vxSetBackBufferSize(640.0f, 480.0f); }
};

TEST_F(ViewTest, WideBackBufferShowsMoreToTheSides) {
    struct Case {
        float w, h;
        float ratio;  // x scale / y scale for aspect 1.0
    };
    for (const Case& c : {Case{1280, 720, 0.75f}, Case{640, 480, 1.0f}, Case{1920, 1080, 0.75f}}) {
        vxSetBackBufferSize(c.w, c.h);
        vxInitLibrary();
        vxSetFieldOfView(10922);
        vxSetProjection(1.0f, 1.0f, 1000.0f);
        const VxMatrix4x4& p = vxProjection.proj;
        EXPECT_NEAR(p.m[0][0] / p.m[1][1], c.ratio, 1e-5) << c.w << "x" << c.h;
        EXPECT_FLOAT_EQ(p.m[3][2], -1.0f);
        EXPECT_NEAR(p.m[2][2], -1000.0f / 999.0f, 1e-6);
        EXPECT_NEAR(p.m[2][3], -1000.0f / 999.0f, 1e-6);
        // The point-projection copy keeps the caller's aspect.
        EXPECT_NEAR(vxProjection.projRow.m[0][0], vxProjection.projRow.m[1][1], 1e-5);
        EXPECT_FLOAT_EQ(vxProjection.projRow.m[2][3], -1.0f);
        // Uploaded untransposed to vertex registers 8-11.
        for (int r = 0; r < 4; ++r)
            for (int k = 0; k < 4; ++k) EXPECT_FLOAT_EQ(vxport::VertexRegister(8 + r)[k], p.m[r][k]);
    }
}

// vxProjectPoint: a 60-degree field of view across the 640 x 480 screen
// record (so tan of half the angle in y is tan(30 degrees) x 480 / 640), aspect
// 4:3, camera at the origin looking down -z. With tx = tan(30 degrees) and
// ty = tx x 3 / 4 a view point (x, y, z) lands at x0 + (1 + x / (-z tx)) w / 2,
// y0 + (1 - y / (-z ty)) h / 2 of the viewport (x0, y0, w, h), in 640 x 480
// units whatever the window's size.
TEST_F(ViewTest, ProjectPointGoesThroughTheCurrentMatrixProjectionAndViewport) {
    const double tx = std::tan(3.14159265358979 / 6.0), ty = tx * 0.75;
    struct Case {
        const char* what;
        float windowW, windowH;
        float vx, vy, vw, vh;  // viewport in 640 x 480 units
        float tx;              // current matrix: a move along x
        VxVector point;
    };
    const Case cases[] = {
        {"straight ahead", 640, 480, 0, 0, 640, 480, 0, {0, 0, -10}},
        {"up and right", 640, 480, 0, 0, 640, 480, 0, {1, 1, -4}},
        {"left and down, far", 640, 480, 0, 0, 640, 480, 0, {-30, -20, -100}},
        {"moved by the current matrix", 640, 480, 0, 0, 640, 480, 2, {-1, 0.5f, -5}},
        {"right half of the screen", 640, 480, 320, 0, 320, 480, 0, {1, 1, -4}},
        {"wide window, same units", 1280, 720, 0, 0, 640, 480, 0, {1, 1, -4}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        ScreenWidth = c.windowW;
        ScreenHeight = c.windowH;
        vxSetBackBufferSize(c.windowW, c.windowH);
        vxSetFieldOfView(10922);
        vxSetProjection(4.0f / 3.0f, 1.0f, 1000.0f);
        vxSetViewport(c.vx, c.vy, c.vw, c.vh, 0.0f, 1.0f);
        vxResetMatrixStack();
        vxIdentityMatrix(nullptr);
        vxTranslate(vxCurrentMatrix(), c.tx, 0.0f, 0.0f);
        float out[2] = {-1, -1};
        vxProjectPoint(out, &c.point);
        const double x = c.point.x + c.tx, y = c.point.y, d = -c.point.z;
        EXPECT_NEAR(out[0], c.vx + (1.0 + x / (d * tx)) * c.vw / 2.0, 0.1);
        EXPECT_NEAR(out[1], c.vy + (1.0 - y / (d * ty)) * c.vh / 2.0, 0.1);
    }
    ScreenWidth = 640.0f;
    ScreenHeight = 480.0f;
}

TEST_F(ViewTest, FieldOfViewInYComesFromTheScreenAspectInSinglePrecision) {
    struct Case {
        int32_t angle;
        float w, h;
    };
    for (const Case& c : {Case{10922, 640, 480}, Case{16384, 640, 480}, Case{8192, 1280, 720}, Case{10923, 100, 300}}) {
        VxScreen s = vxScreen;
        s.w = c.w;
        s.h = c.h;
        vxSetScreen(&s);
        vxSetFieldOfView(c.angle);
        const float p = 3.141592f;
        const float half = static_cast<float>((c.angle / 2) * static_cast<double>(p) / 32768.0);
        const float t = std::tan(half);
        const float a = std::atan(t * c.h / c.w);
        const int32_t expected = 2 * static_cast<int32_t>(static_cast<double>(a) * 32768.0 / static_cast<double>(p));
        EXPECT_EQ(vxProjection.fovY, expected) << c.angle;
        EXPECT_EQ(vxProjection.fovX, c.angle);
    }
}

TEST_F(ViewTest, ClipRangeIsLimitedAndStoredAsDistances) {
    struct Case {
        float nearZ, farZ, storedNear, storedFar;
    };
    const Case cases[] = {{-0.5f, -100000.0f, 1.0f, 65535.0f},
                          {-10.0f, -500.0f, 10.0f, 500.0f},
                          {3.0f, 0.0f, 1.0f, 1.0f},
                          {-65535.0f, -65536.0f, 65535.0f, 65535.0f}};
    for (const Case& c : cases) {
        vxSetClipRange(c.nearZ, c.farZ);
        EXPECT_FLOAT_EQ(vxClipNear, c.storedNear);
        EXPECT_FLOAT_EQ(vxClipFar, c.storedFar);
    }
}

// A camera with a 60-degree horizontal field of view on 640 x 480, looking
// down -z from the origin; near 1, far 1000. At distance 10 the screen's
// edges lie at x = +-10 tan(30 deg) = 5.77 and y = +-4.33.
TEST_F(ViewTest, SphereCullTableHolds) {
    vxSetPerspective(10922, 4.0f / 3.0f, 1.0f, 1000.0f);
    struct Case {
        float x, y, z, r;
        int culled;
        const char* what;
    };
    const Case cases[] = {
        {0, 0, -10, 1, 0, "in front"},
        {0, 0, 10, 1, 1, "behind the camera"},
        {0, 0, -0.5f, 0.6f, 0, "touches the near plane from behind"},
        {0, 0, -0.5f, 0.2f, 1, "entirely nearer than near"},
        {0, 0, -1000.5f, 1, 0, "reaches back inside far"},
        {0, 0, -1005, 1, 1, "beyond far"},
        {10, 0, -10, 1, 1, "right of the screen"},
        {5, 0, -10, 1, 0, "over the right edge"},
        {-10, 0, -10, 1, 1, "left of the screen"},
        {-5, 0, -10, 1, 0, "over the left edge"},
        {0, 7, -10, 1, 1, "above the screen"},
        {0, 4, -10, 1, 0, "over the top edge"},
        {0, -7, -10, 1, 1, "below the screen"},
        {0, -4, -10, 1, 0, "over the bottom edge"},
    };
    for (const Case& c : cases) {
        VxChunkModel m{};
        m.center[0] = c.x;
        m.center[1] = c.y;
        m.center[2] = c.z;
        m.r = c.r;
        EXPECT_EQ(vxIsModelCulled(&m), c.culled) << c.what;
    }
    // The current matrix places the sphere: moved 20 to the right it is out.
    vxTranslate(vxMatrixStack.top, 20, 0, 0);
    VxChunkModel m{};
    m.center[2] = -10;
    m.r = 1;
    EXPECT_EQ(vxIsModelCulled(&m), 1);
}

TEST_F(ViewTest, CullFlagDecidesWhetherTheNodeCallbackRefusesAModelBehindTheCamera) {
    vxSetPerspective(10922, 4.0f / 3.0f, 1.0f, 1000.0f);
    VxChunkModel behind{};
    behind.center[2] = 50.0f;
    behind.r = 1.0f;
    VxDrawFlags = kVxDrawCull;
    EXPECT_EQ(vxChunkNodeCallback(&behind), -1);
    EXPECT_EQ(vxDrawChunkModelPreTransformedCull(&behind), 1);
    // No radius: never culled (nothing to draw in either list).
    behind.r = 0.0f;
    EXPECT_EQ(vxChunkNodeCallback(&behind), 0);
    VxDrawFlags = 0;
}

TEST_F(ViewTest, ViewStraightDownIsOrthonormal) {
    VxView view{1, 2, 3, 0, -1, 0, 0, 10922};
    vxSetView(&view);
    const VxMatrix& m = *vxMatrixStack.top;
    EXPECT_EQ(vxMatrixStackDepth(), 0);
    for (int r = 0; r < 3; ++r) {
        for (int s = 0; s < 3; ++s) {
            float dot = 0;
            for (int k = 0; k < 3; ++k) dot += m.m[r][k] * m.m[s][k];
            EXPECT_NEAR(dot, r == s ? 1.0f : 0.0f, 1e-4) << r << s;
        }
    }
    // The eye goes to the origin; the target straight below goes to -z.
    VxVector eye{1, 2, 3}, below{1, 1, 3}, out;
    vxMatrixTransform(vxMatrixStack.top, &out, &eye, 0);
    EXPECT_NEAR(out.x, 0, 1e-4);
    EXPECT_NEAR(out.y, 0, 1e-4);
    EXPECT_NEAR(out.z, 0, 1e-4);
    vxMatrixTransform(vxMatrixStack.top, &out, &below, 0);
    EXPECT_NEAR(out.z, -1, 1e-4);
}

TEST_F(ViewTest, RollTurnsTheViewAboutItsAxis) {
    VxView view{0, 0, 0, 0, 0, -1, 0x4000, 10922};
    vxSetView(&view);
    // Rz(-quarter turn): a point on +x of the world goes to -y in view space.
    VxVector p{1, 0, -5}, out;
    vxMatrixTransform(vxMatrixStack.top, &out, &p, 0);
    EXPECT_NEAR(out.x, 0, 1e-4);
    EXPECT_NEAR(out.y, -1, 1e-4);
    EXPECT_NEAR(out.z, -5, 1e-4);
}

TEST_F(ViewTest, CameraDefaults) {
    VxCamera c{};
    vxInitCamera(&c);
    EXPECT_FLOAT_EQ(c.view.vz, -1.0f);
    EXPECT_EQ(c.view.fov, 10922);
    EXPECT_FLOAT_EQ(c.nearZ, -1.0f);
    EXPECT_FLOAT_EQ(c.farZ, -60000.0f);
}

TEST_F(ViewTest, LightDirectionColourAndSpot) {
    VxLight* l0 = vxSetLightDirection(0, 0, -1, 0);
    EXPECT_FLOAT_EQ(l0->pos[0], 0.0f);
    EXPECT_FLOAT_EQ(l0->pos[1], 1.0e8f);
    EXPECT_FLOAT_EQ(l0->pos[2], 0.0f);
    VxLight* l2 = vxSetLightDirection(2, 0.5f, 0, -1);
    EXPECT_FLOAT_EQ(l2->dir[0], 0.5f);
    EXPECT_FLOAT_EQ(l2->dir[2], -1.0f);
    vxSetLightColor(1, 0.5f, 1.0f, 0.0f);
    EXPECT_FLOAT_EQ(vxLightTable[1]->color[0], 127.0f / 255.0f);
    EXPECT_FLOAT_EQ(vxLightTable[1]->color[1], 1.0f);
    EXPECT_FLOAT_EQ(vxLightTable[1]->color[2], 0.0f);
    EXPECT_FLOAT_EQ(vxLightTable[1]->color[3], 1.0f);
    EXPECT_FLOAT_EQ(vxLightTable[0]->atten[0], 1.0f);

    // Spot coefficients at 60 degrees: c = 0.5, d = 0.5.
    struct Case {
        int kind;
        float angle;
        float a0, a1, a2;
    };
    const Case cases[] = {
        {1, 60, -500, 1000, 0}, {2, 60, -1, 2, 0}, {3, 60, 0, -1, 2}, {4, 60, -3, 8, -4},  {5, 60, -8, 24, -16},
        {6, 60, -1, 8, -8},     {7, 60, 1, 0, 0},  {2, 90, 0, 1, 0},  {2, 90.5f, 1, 0, 0}, {2, 0, 1, 0, 0},
    };
    for (const Case& c : cases) {
        VxLight l{};
        vxInitLightSpot(&l, c.kind, c.angle);
        EXPECT_NEAR(l.spot[0], c.a0, 2e-3) << c.kind << " " << c.angle;
        EXPECT_NEAR(l.spot[1], c.a1, 2e-3) << c.kind << " " << c.angle;
        EXPECT_NEAR(l.spot[2], c.a2, 2e-3) << c.kind << " " << c.angle;
        EXPECT_NEAR(l.spot[3], std::cos(c.angle * 3.14159265 / 180.0), 1e-6);
    }
}

// With the device and the shader set: channel registers and fog.
class ViewDeviceTest : public modeltest::ModelScene {};

TEST_F(ViewDeviceTest, LightingChannelWithLightingOffSetsOnlyEnableAndMaterialSource) {
    // Channel 0 and 2 fully set first.
    vxSetLightingChannel(4, 1, 0, 0, 0x5, 2, 1);
    ShaderSet& s = *vxShaderSet;
    for (int n : {0, 2}) {
        EXPECT_FLOAT_EQ(s.lightingEnable[n], 1.0f);
        EXPECT_FLOAT_EQ(s.ambientSource[n], 1.0f);
        EXPECT_FLOAT_EQ(s.materialSource[n], 1.0f);
        EXPECT_FLOAT_EQ(s.diffuseFunction[n], 1.0f);
        EXPECT_FLOAT_EQ(s.attenuationFunction[n], 0.5f);
        EXPECT_FLOAT_EQ(s.lightMask[n][0], 1.0f);
        EXPECT_FLOAT_EQ(s.lightMask[n][1], 0.0f);
        EXPECT_FLOAT_EQ(s.lightMask[n][2], 1.0f);
    }
    EXPECT_FLOAT_EQ(s.lightingEnable[1], 0.0f);
    vxSetLightingChannel(4, 0, 1, 1, 0, 0, 0);
    for (int n : {0, 2}) {
        EXPECT_FLOAT_EQ(s.lightingEnable[n], 0.0f);
        EXPECT_FLOAT_EQ(s.materialSource[n], 0.0f);
        EXPECT_FLOAT_EQ(s.ambientSource[n], 1.0f);        // kept
        EXPECT_FLOAT_EQ(s.attenuationFunction[n], 0.5f);  // kept
        EXPECT_FLOAT_EQ(s.lightMask[n][0], 1.0f);         // kept
    }
}

TEST_F(ViewDeviceTest, FogLockHoldsUntilCleared) {
    vxFogSettings.mode = 2;
    vxFogSettings.start = 10.0f;
    vxFogSettings.end = 200.0f;
    vxFogSettings.color = 0xFF8040C0u;  // bytes R C0, G 40, B 80, A FF
    vxFogSettings.enable = 1;
    vxApplyFog();
    EXPECT_EQ(vxShaderSet->fogMode, 2);
    EXPECT_NEAR(vxShaderSet->fogColor[0], 192.0f / 255.0f, 1e-6);
    EXPECT_NEAR(vxShaderSet->fogColor[2], 128.0f / 255.0f, 1e-6);
    vxLockFogOff();
    EXPECT_EQ(vxShaderSet->fogMode, 0);
    vxApplyFog();
    EXPECT_EQ(vxShaderSet->fogMode, 0);
    vxUnlockFog();
    vxApplyFog();
    EXPECT_EQ(vxShaderSet->fogMode, 2);
    vxFogSettings.enable = 0;
    vxApplyFog();
    EXPECT_EQ(vxShaderSet->fogMode, 0);
    vxFogSettings = VxFogSettings{};
}

TEST_F(ViewDeviceTest, AmbientAndLightUploadsReachTheShaderSet) {
    vxSetAmbientColor(0.25f, 0.5f, 1.0f);
    EXPECT_NEAR(vxShaderSet->ambientColor[0], 63.0f / 255.0f, 1e-6);
    EXPECT_NEAR(vxShaderSet->ambientColor[1], 127.0f / 255.0f, 1e-6);
    EXPECT_FLOAT_EQ(vxShaderSet->ambientColor[3], 1.0f);
    vxSetLightColor(3, 1, 0, 0);
    vxUploadLightIndex(3);
    EXPECT_FLOAT_EQ(vxShaderSet->lights[3].color[0], 1.0f);
    // Light 4 has no slot.
    vxSetLightColor(4, 0, 1, 0);
    vxUploadLightIndex(4);
    EXPECT_FLOAT_EQ(vxShaderSet->lights[4].color[1], 0.0f);
}

// The lit shader's spot attenuation (code 1): a light's colour times its spot
// term over its distance term. A grey-200 quad facing the camera, ambient
// 0.25, light 0 of colour 0.5 in front of it along its normal and pointing at
// it (spot term 1): with the stage light's directional form (distance terms
// 4, 0, -3 at 100000: far below zero) the light adds nothing, exactly as
// with its bit off; a distance term of 2 halves it; without attenuation
// (code 2) it adds its whole colour.
TEST_F(ViewDeviceTest, SpotAttenuationOverANegativeDistanceTermGivesNoLight) {
    modeltest::ColourQuad quad(200, 200, 200, 1.0f, 1.0f);
    // Lights 1 to 3 dark, whatever an earlier draw left in them.
    for (int i = 1; i < 4; ++i) {
        vxSetLightColor(i, 0.0f, 0.0f, 0.0f);
        vxUploadLightIndex(i);
    }
    auto grey = [&](uint32_t mask, int code, float k0, float k2) {
        ClearFrame();
        vxSetAmbientColor(0.25f, 0.25f, 0.25f);
        VxLight* light = vxLightTable[0];
        vxSetLightColor(0, 0.5f, 0.5f, 0.5f);
        const float pos[3] = {0.0f, 0.0f, 100000.0f}, dir[3] = {0.0f, 0.0f, -1.0f};
        const float spot[4] = {0.0f, 0.0f, 1.0f, 90.0f}, atten[3] = {k0, 0.0f, k2};
        for (int k = 0; k < 3; ++k) light->pos[k] = pos[k], light->dir[k] = dir[k], light->atten[k] = atten[k];
        for (int k = 0; k < 4; ++k) light->spot[k] = spot[k];
        vxUploadLightIndex(0);
        VxActiveLightMask = mask;
        VxLightAttenCode = code;
        vxDrawChunkModel(&quad.model);
        VxActiveLightMask = 0;
        VxLightAttenCode = 2;
        int px = 0, py = 0;
        Project(0.0f, 0.0f, &px, &py);
        return int(Pixel(Frame(), px, py) >> 8 & 0xFF);
    };
    // 200 x the packed register values: ambient 63/255, light 127/255.
    const double ambient = 63.0 / 255.0, lightColour = 127.0 / 255.0;
    const int unlit = grey(0, 1, 4.0f, -3.0f);
    EXPECT_NEAR(unlit, 200.0 * ambient, 2.0);
    EXPECT_EQ(grey(1, 1, 4.0f, -3.0f), unlit) << "the directional form under spot attenuation";
    EXPECT_NEAR(grey(1, 1, 2.0f, 0.0f), 200.0 * (ambient + lightColour / 2.0), 2.0);
    EXPECT_NEAR(grey(1, 2, 4.0f, -3.0f), 200.0 * (ambient + lightColour), 2.0);
}

TEST_F(ViewDeviceTest, SystemStartSetsTheRenderModesScreenAndOpaqueDepth) {
    using namespace Ostrel::RenderCore;
    VxRenderMode mode = vxDefaultRenderMode;
    mode.fbWidth = 320;
    mode.xfbHeight = 240;
    mode.efbHeight = 200;
    VxSystemParams params{&mode, 0, {0x1000, 0x2000}, {0, 0}, 0, 0};
    VxZMode = kVxZModeNone;
    vxInitSystem(&params);
    ViewRect r{};
    device->GetViewport(&r);
    EXPECT_FLOAT_EQ(r.width, 320.0f);
    EXPECT_FLOAT_EQ(r.height, 240.0f);
    device->GetScissor(&r);
    EXPECT_FLOAT_EQ(r.width, 320.0f);
    EXPECT_FLOAT_EQ(r.height, 200.0f);
    EXPECT_EQ(VxZMode, kVxZModeOpaque);
    EXPECT_EQ(vxCurrentFrameBuffer(), 0x1000u);
    vxSwapFrameBuffers();
    EXPECT_EQ(vxCurrentFrameBuffer(), 0x2000u);
    // Null parameters take the default record.
    vxInitSystem(nullptr);
    EXPECT_EQ(vxRenderMode.fbWidth, 640);
    EXPECT_EQ(vxRenderMode.xOrigin, 40);
    EXPECT_EQ(vxRenderMode.copyFilter[3], 12);

    // Colour writes: red, green and blue on, alpha as it was.
    device->SetRenderState(kRsColorWriteEnable, 8);
    vxEnableColorWrite();
    uint32_t mask = 0;
    device->GetRenderState(kRsColorWriteEnable, &mask);
    EXPECT_EQ(mask, 15u);
    device->SetRenderState(kRsColorWriteEnable, 0);
    vxEnableColorWrite();
    device->GetRenderState(kRsColorWriteEnable, &mask);
    EXPECT_EQ(mask, 7u);
}

}  // namespace
