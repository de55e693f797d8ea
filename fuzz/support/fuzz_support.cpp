#include "fuzz/support/fuzz_support.h"

#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>

#include "platform/d3d9/d3d9.h"
#include "port/app_shell.h"
#include "port/render/render_device.h"
#include "port/render/shader_set.h"
#include "port/vx_math.h"
#include "port/vx_state.h"
#include "port/vx_texlist.h"
#include "port/vx_view.h"
#include "src/kernel/memory.h"
#include "tools/fixture/shader_pak.h"

namespace fuzz {

namespace {
std::string gRoot;
VxTexTableEntry gTextureTable[kVxTextureTableSize];
VxTexInfo gTextureInfo[kVxTextureTableSize];
}  // namespace

void ResetTextureTables() {
    vxInitTextureTable(gTextureTable);
    vxInitTextureInfoPool(gTextureInfo);
    vxRenderState = &vxRenderStates[0];
}

void EnterScratchGameDir() {
    if (!gRoot.empty()) return;
    std::string pattern = (std::filesystem::temp_directory_path() / "korvale-fuzz-XXXXXX").string();
    if (mkdtemp(pattern.data()) == nullptr) std::abort();
    gRoot = pattern;
    std::filesystem::create_directories(gRoot + "/resource/gd_PC");
    if (chdir(gRoot.c_str()) != 0) std::abort();
    InstallAllocatorTable();
}

void WriteDataFile(const std::string& name, const uint8_t* data, size_t size) {
    const std::filesystem::path path = gRoot + "/resource/gd_PC/" + name;
    std::filesystem::create_directories(path.parent_path());
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(data), std::streamsize(size));
}

void RemoveDataFile(const std::string& name) {
    std::error_code ignored;
    std::filesystem::remove(gRoot + "/resource/gd_PC/" + name, ignored);
}

bool StartDrawing() {
    static int started = -1;
    if (started >= 0) return started == 1;
    EnterScratchGameDir();
    started = 0;
    if (!fixture::WriteShaderPak(gRoot)) return false;
    using namespace Ostrel::RenderCore;
    ScreenWidth = 64.f;
    ScreenHeight = 64.f;
    WindowActive = 1;
    DeviceCreateParams p{};
    p.backBufferFormat = kFormatA8R8G8B8;
    p.depthStencilFormat = kFormatD24S8;
    p.width = 64;
    p.height = 64;
    p.refreshRate = 60;
    p.multiSample = kMultiSampleNone;
    std::string error;
    RenderDevice* device = StartRenderDevice(p, &error);
    if (device == nullptr) {
        std::fprintf(stderr, "no render device: %s\n", error.c_str());
        return false;
    }
    new ShaderSet(device);  // kept for the life of the process
    // The device lives to the process's end: the GL library's exit handler then
    // stops its rasterizer threads, which must have no drawing left in flight.
    std::atexit([] {
        if (RenderDevice* d = GetRenderDevice())
            if (IDirect3DDevice9* native = d->GetNativeDevice()) native->FinishGlWork();
    });
    vxSetBackBufferSize(64.0f, 64.0f);
    vxStartPortDrawing();
    vxInitLibrary();
    vxInitLightsAndColors();
    vxResetMatrixStack();
    vxBeginFrame();
    started = 1;
    return true;
}

}  // namespace fuzz

// The off-screen GL library keeps a framebuffer record for every buffer it was
// made current on and never frees it; that is not ours to report.
extern "C" const char* __lsan_default_suppressions() { return "leak:libOSMesa.so\n"; }
