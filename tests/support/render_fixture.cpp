#include "tests/support/render_fixture.h"

#include <cstring>

#include "port/byte_order.h"
#include "port/render/vertex_stream.h"
#include "port/vx_state.h"

#include <unistd.h>

#include <filesystem>

#include "port/shell_state.h"
#include "tests/support/temp_dir.h"
#include "tools/fixture/shader_pak.h"

namespace rendertest {

using namespace Ostrel::RenderCore;

DeviceCreateParams StartupParams(int width, int height) {
    DeviceCreateParams p{};
    p.backBufferFormat = kFormatA8R8G8B8;
    p.depthStencilFormat = kFormatD24S8;
    p.width = width;
    p.height = height;
    p.window = nullptr;
    p.fullScreen = 0;
    p.vsync = 1;
    p.refreshRate = 60;
    p.adapter = 0;
    p.multiSample = kMultiSampleNone;
    return p;
}

std::vector<uint8_t> ReadBackBuffer(IDirect3DDevice9* device, uint32_t* w, uint32_t* h) {
    std::vector<uint8_t> bgra;
    IDirect3DSurface9* back = nullptr;
    if (device && SUCCEEDED(device->GetBackBuffer(0, 0, D3DBACKBUFFER_TYPE_MONO, &back))) {
        device->ReadRenderTarget(back, &bgra, w, h);
        back->Release();
    }
    return bgra;
}

uint32_t PixelAt(const std::vector<uint8_t>& bgra, uint32_t width, uint32_t x, uint32_t y) {
    const size_t i = (static_cast<size_t>(y) * width + x) * 4;
    if (i + 3 >= bgra.size()) return 0xDEADBEEF;
    return byte_order::ReadLe32(bgra.data() + i);
}

std::string EnterShaderGameDir(bool withShaderPak) {
    const std::string dir = MakeTempDir(withShaderPak ? "shaders" : "noshaders");
    if (withShaderPak) {
        std::string error;
        EXPECT_TRUE(fixture::WriteShaderPak(dir, &error)) << error;
    }
    EXPECT_EQ(0, chdir(dir.c_str()));
    return dir;
}

void DrawClipSpaceQuad(float x0, float y0, float x1, float y1, uint32_t argb) {
    struct V {
        float x, y, z;
        uint32_t c;
    } const v[4] = {{x0, y1, 0.5f, argb}, {x1, y1, 0.5f, argb}, {x0, y0, 0.5f, argb}, {x1, y0, 0.5f, argb}};
    CurrentVertexDeclaration = StandardVertexDeclarations[2];
    vxStream.primitiveCode = 0x98;
    vxStream.count = 4;
    vxStream.startOffset = vxStream.cursor;
    std::memcpy(vxStream.buffer + vxStream.cursor, v, sizeof v);
    vxStream.cursor += static_cast<int32_t>(sizeof v);
    vxEndPrimitive();
}

void RenderDeviceTest::SetUp() {
    ScreenWidth = 640.f;
    ScreenHeight = 480.f;
    WindowActive = 1;
    GetD3dTestSwitches().forceLost = false;
    std::string error;
    device = static_cast<RenderDeviceDirectX9*>(StartRenderDevice(StartupParams(), &error));
    ASSERT_NE(device, nullptr) << error;
    d3d = device->GetNativeDevice();
    ASSERT_NE(d3d, nullptr);
}

void RenderDeviceTest::TearDown() {
    GetD3dTestSwitches().forceLost = false;
    // The port's drawing resources of this device (shared depth, screen copies
    // and captures, loading pictures) go before it, as at the program's end.
    vxStopPortDrawing();
    StopRenderDevice();
    device = nullptr;
    d3d = nullptr;
}

namespace {

// A texture or buffer a test leaves behind keeps its device, and with it the GL
// context, to the end of the process. Fixtures may let their own textures go
// after the tear-down stopped the device; once every test has ended, none may
// be left.
class NoDeviceOutlivesTheTests : public ::testing::Environment {
public:
    void TearDown() override {
        EXPECT_EQ(D3dDevicesAlive(), 0) << "a resource outlived its render device to the end of the tests";
    }
};

[[maybe_unused]] ::testing::Environment* const kNoDeviceOutlivesTheTests =
    ::testing::AddGlobalTestEnvironment(new NoDeviceOutlivesTheTests);

}  // namespace

}  // namespace rendertest

// The off-screen GL library keeps a framebuffer record for every buffer it was
// made current on and never frees it; that is not ours to report.
extern "C" const char* __lsan_default_suppressions() { return "leak:libOSMesa.so\n"; }
