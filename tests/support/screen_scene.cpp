#include "tests/support/screen_scene.h"

#include <cstdlib>
#include <string>

#include "platform/low_memory.h"
#include "port/shell_state.h"
#include "port/render/frame_end.h"
#include "port/render/vertex_stream.h"
#include "port/vx_chunk.h"
#include "port/vx_object.h"
#include "port/vx_state.h"
#include "port/vx_texlist.h"
#include "port/vx_view.h"
#include "tests/support/render_fixture.h"

namespace screentest {

using namespace Ostrel::RenderCore;

void ScreenScene::StartScene(int w, int h) {
    if (device) TearDown();
    width = w;
    height = h;
    ScreenWidth = static_cast<float>(w);
    ScreenHeight = static_cast<float>(h);
    WindowActive = 1;
    std::string error;
    device = StartRenderDevice(rendertest::StartupParams(w, h), &error);
    ASSERT_NE(device, nullptr) << error;
    d3d = static_cast<RenderDeviceDirectX9*>(device)->GetNativeDevice();
    rendertest::EnterShaderGameDir(true);
    shaders = new ShaderSet(device);
    vxport::ResetShadows();
    vxSetBackBufferSize(static_cast<float>(w), static_cast<float>(h));
    vxStartPortDrawing();
    vxInitLibrary();
    vxInitLightsAndColors();
    vxResetMatrixStack();
    VxZMode = kVxZModeNone;
    VxZModeLock = 0;
    vxSetCullMode(0);
    vxBeginFrame();
    vxSetViewport(0.0f, 0.0f, 640.0f, 480.0f, 0.0f, 1.0f);
    vxSetPerspective(10922, 4.0f / 3.0f, 0.5f, 1000.0f);
    VxView view{0.0f, 0.0f, 0.0f, 0.0f, 0.0f, -1.0f, 0, 10922};
    vxSetView(&view);
    vxIdentityMatrix(nullptr);
    vxSetAmbientColor(1.0f, 1.0f, 1.0f);
    VxActiveLightMask = 0;
    *vxRenderState = vxRenderStates[1];
    ClearFrame();
}

void ScreenScene::TearDown() {
    if (!device) return;
    vxStopPortDrawing();
    delete shaders;
    shaders = nullptr;
    StopRenderDevice();
    device = nullptr;
    d3d = nullptr;
}

void ScreenScene::ClearFrame(uint32_t color) {
    device->Clear(kClearTarget | kClearDepth, color, 1.0f, 0);
    vxResetVertexStream();
}

std::vector<uint8_t> ScreenScene::Frame() {
    if (vxStream.count > 0) vxEndPrimitive();
    return rendertest::ReadBackBuffer(d3d);
}

uint32_t ScreenScene::Pixel(const std::vector<uint8_t>& frame, int x, int y) const {
    return rendertest::PixelAt(frame, static_cast<uint32_t>(width), static_cast<uint32_t>(x), static_cast<uint32_t>(y));
}

bool NearColor(uint32_t a, uint32_t b, int tolerance) {
    for (int s = 0; s < 32; s += 8) {
        const int ca = static_cast<int>((a >> s) & 0xFF), cb = static_cast<int>((b >> s) & 0xFF);
        if (std::abs(ca - cb) > tolerance) return false;
    }
    return true;
}

}  // namespace screentest

namespace screentest {

namespace {
VxTexTableEntry g_table[kVxTextureTableSize];
VxTexInfo g_pool[kVxTextureTableSize];
bool g_tablesReady = false;
}  // namespace

// Made below 4 GiB: the list's entry refers to the raw record, and the list to
// the entry, through 32-bit references.
struct SolidTexlist::Impl {
    std::vector<uint32_t> pixels;
    VxRawTexture raw{};
    VxTexName name{};
    VxTexlist list{};
};

SolidTexlist::SolidTexlist(const uint32_t (&texels)[16], int n) : SolidTexlist(0u, n) {
    vxReleaseTexlist(&impl->list);
    impl->pixels.assign(texels, texels + 16);
    impl->raw.pixels = impl->pixels.data();
    impl->name = VxTexName{&impl->raw, kVxTexAttrRaw, {}};
    impl->name.globalIndex = 700 + n;
    vxLoadTexlist(&impl->list);
}

SolidTexlist::SolidTexlist(uint32_t argb, int n) : impl(LowNew<Impl>()) {
    if (!g_tablesReady) {
        vxInitTextureTable(g_table);
        vxInitTextureInfoPool(g_pool);
        g_tablesReady = true;
    }
    impl->pixels.assign(16, argb);
    impl->raw = VxRawTexture{impl->pixels.data(), 6, {0, 0}, 4, 4};
    impl->name = VxTexName{&impl->raw, kVxTexAttrRaw, {}};
    impl->name.globalIndex = 700 + n;
    impl->list = VxTexlist{&impl->name, 1};
    vxLoadTexlist(&impl->list);
}

SolidTexlist::~SolidTexlist() {
    vxReleaseTexlist(&impl->list);
    LowDelete(impl);
}

VxTexlist* SolidTexlist::list() { return &impl->list; }

}  // namespace screentest
