#include "tests/support/model_scene.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>

#include "port/render/frame_end.h"
#include "port/render/vertex_stream.h"
#include "port/vx_chunk.h"
#include "port/vx_mesh.h"
#include "port/vx_object.h"
#include "port/vx_state.h"
#include "port/vx_view.h"

namespace modeltest {

using namespace Ostrel::RenderCore;

void ModelScene::SetUp() {
    RenderDeviceTest::SetUp();
    if (HasFatalFailure()) return;
    rendertest::EnterShaderGameDir(true);
    shaders = new ShaderSet(device);
    vxport::ResetShadows();
    vxSetBackBufferSize(640.0f, 480.0f);
    vxStartPortDrawing();
    vxInitLibrary();
    vxInitLightsAndColors();
    vxResetMatrixStack();
    VxZMode = kVxZModeNone;
    VxZModeLock = 0;
    vxSetCullMode(0);
    vxBeginFrame();
    VxView view{0.0f, 0.0f, 5.0f, 0.0f, 0.0f, -1.0f, 0, 10922};
    vxSetFieldOfView(10922);
    vxSetProjection(4.0f / 3.0f, 1.0f, 1000.0f);
    vxSetView(&view);
    vxSetAmbientColor(1.0f, 1.0f, 1.0f);
    VxActiveLightMask = 0;
    ClearFrame();
}

void ModelScene::TearDown() {
    vxStopPortDrawing();
    delete shaders;
    shaders = nullptr;
    RenderDeviceTest::TearDown();
}

void ModelScene::ClearFrame() {
    device->Clear(kClearTarget | kClearDepth, 0xFF000000u, 1.0f, 0);
    vxResetVertexStream();
}

std::vector<uint8_t> ModelScene::Frame() { return rendertest::ReadBackBuffer(d3d); }

void ModelScene::Project(float x, float y, int* px, int* py) {
    const double pi = 3.14159265358979;
    const double fovY = 2.0 * std::atan(std::tan(30.0 * pi / 180.0) * 480.0 / 640.0);
    const double ys = 1.0 / std::tan(fovY / 2.0);
    const double xs = ys / (4.0 / 3.0);
    const double nx = x * xs / 5.0, ny = y * ys / 5.0;
    *px = static_cast<int>(std::floor((nx + 1.0) * 320.0));
    *py = static_cast<int>(std::floor((1.0 - ny) * 240.0));
}

bool Near(uint32_t a, uint32_t b, int tolerance) {
    for (int s = 0; s < 32; s += 8) {
        const int ca = static_cast<int>((a >> s) & 0xFF), cb = static_cast<int>((b >> s) & 0xFF);
        if (std::abs(ca - cb) > tolerance) return false;
    }
    return true;
}

uint32_t PointLitColour(uint32_t surface, uint32_t texel) {
    const uint32_t alpha = texel >> 24;
    uint32_t out = 0xFF000000u;
    for (int s = 0; s < 24; s += 8) {
        const uint32_t add = (((texel >> s) & 0xFF) * alpha + 127) / 255;
        out |= std::min<uint32_t>(255, ((surface >> s) & 0xFF) + add) << s;
    }
    return out;
}

ColourMeshQuad::ColourMeshQuad(float x0, float x1, float y0, float y1, uint8_t r, uint8_t g, uint8_t b, uint8_t a) {
    const float corners[12] = {x0, y1, 0, x0, y0, 0, x1, y1, 0, x1, y0, 0};
    std::copy(corners, corners + 12, positions);
    colours[0] = r;
    colours[1] = g;
    colours[2] = b;
    colours[3] = a;
    auto param = [](uint8_t type, uint32_t data) {
        VxMeshParam p{};
        p.type = type;
        p.data = data;
        return p;
    };
    params = {param(0, (1u << 16) | (1u << 12) | (4u << 8)), param(0, (3u << 16) | (1u << 12) | (10u << 8)),
              param(1, (2u << 2) | (3u << 6)), param(2, 1u | 0x100u | 0x800u), param(9, 0x0880u)};
    attrs[0] = {kVxMeshAttrPosition, 12, sizeof positions, 0, positions, 0};
    attrs[1] = {kVxMeshAttrColor0, 4, sizeof colours, 0, colours, 0};
    attrs[2].attr = kVxMeshAttrEnd;
    dlist = lowtest::ToLow(fixture::DisplayList({1, 2}).Strip({{0, 0}, {1, 0}, {2, 0}, {3, 0}}).Finish());
    mesh = {params.data(), static_cast<uint32_t>(params.size()), dlist.data(), static_cast<uint32_t>(dlist.size())};
    model.attrs = attrs;
    model.opaque = &mesh;
    model.opaqueCount = 1;
    model.center[0] = (x0 + x1) / 2.0f;
    model.center[1] = (y0 + y1) / 2.0f;
    model.r = std::sqrt((x1 - x0) * (x1 - x0) + (y1 - y0) * (y1 - y0)) / 2.0f + 0.001f;
}

SolidTexture::SolidTexture(uint32_t colour) {
    EXPECT_TRUE(texture.Create(1, 4, 4, 1, kFormatA8R8G8B8, 1, kPoolManaged, 0));
    LockRecord lr;
    EXPECT_TRUE(texture.Lock(0, &lr, kLockNone));
    for (int y = 0; y < 4; ++y)
        for (int x = 0; x < 4; ++x) std::memcpy(static_cast<uint8_t*>(lr.bits) + y * lr.pitch + 4 * x, &colour, 4);
    texture.Unlock();
    vxInitTexBinding(&binding, &texture, kVxWrapClamp, kVxWrapClamp, 0);
}

}  // namespace modeltest
