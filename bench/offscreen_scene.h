// The off-screen drawing scene the drawing benchmarks share: a temporary folder
// with the shader pack (removed when the program ends), a 640 x 480 render
// device, its shader set and the drawing state of a frame begun.
#pragma once

#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <string>

#include "port/app_shell.h"
#include "port/render/render_device.h"
#include "port/render/shader_set.h"
#include "port/vx_object.h"
#include "port/vx_state.h"
#include "port/vx_view.h"
#include "tools/fixture/shader_pak.h"

// Sets the scene up in a folder made from `folderTemplate` (a mkdtemp template
// kept alive by the caller); false when any step fails.
inline bool StartOffscreenBenchScene(char* folderTemplate) {
    using namespace Ostrel::RenderCore;
    static char* folder = nullptr;
    if (!mkdtemp(folderTemplate)) return false;
    folder = folderTemplate;
    std::atexit([] {
        std::error_code ignored;
        std::filesystem::remove_all(folder, ignored);
    });
    if (!fixture::WriteShaderPak(folderTemplate) || chdir(folderTemplate) != 0) return false;
    ScreenWidth = 640.f;
    ScreenHeight = 480.f;
    WindowActive = 1;
    DeviceCreateParams p{};
    p.backBufferFormat = kFormatA8R8G8B8;
    p.depthStencilFormat = kFormatD24S8;
    p.width = 640;
    p.height = 480;
    p.vsync = 0;
    std::string error;
    RenderDevice* device = StartRenderDevice(p, &error);
    if (!device) return false;
    new ShaderSet(device);
    vxSetBackBufferSize(640.0f, 480.0f);
    vxStartPortDrawing();
    vxInitLibrary();
    vxInitLightsAndColors();
    vxResetMatrixStack();
    vxBeginFrame();
    vxSetViewport(0.0f, 0.0f, 640.0f, 480.0f, 0.0f, 1.0f);
    return true;
}

// The scene above, looking through `view` with the stage field of view, a
// 4:3 projection from 1 to 10,000 units, full ambient light and the models'
// sphere cull on.
inline bool StartOffscreenBenchView(char* folderTemplate, const VxView& view) {
    if (!StartOffscreenBenchScene(folderTemplate)) return false;
    vxSetFieldOfView(10922);
    vxSetProjection(4.0f / 3.0f, 1.0f, 10000.0f);
    vxSetView(&view);
    vxSetAmbientColor(1.0f, 1.0f, 1.0f);
    VxDrawFlags |= kVxDrawCull;
    return true;
}
