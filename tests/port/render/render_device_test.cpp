// The render device: start-up off-screen, the render-state cache, state mapping,
// viewport and scissor, program locking, the lost-device cycle and a start-up
// that cannot make a device.
#include <SDL.h>
#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "platform/d3d9/d3d9.h"
#include "platform/d3d9/gl_api.h"
#include "port/render/render_device.h"
#include "tests/support/render_fixture.h"

using namespace Ostrel::RenderCore;
using rendertest::RenderDeviceTest;

namespace {

uint32_t FloatBits(float f) {
    uint32_t u;
    std::memcpy(&u, &f, 4);
    return u;
}

// The Direct3D state behind each engine render-state id.
const D3DRENDERSTATETYPE kD3dStates[kRenderStateCount] = {D3DRS_FILLMODE,
                                                          D3DRS_SHADEMODE,
                                                          D3DRS_CULLMODE,
                                                          D3DRS_ZENABLE,
                                                          D3DRS_ZFUNC,
                                                          D3DRS_ZWRITEENABLE,
                                                          D3DRS_ALPHATESTENABLE,
                                                          D3DRS_ALPHABLENDENABLE,
                                                          D3DRS_SRCBLEND,
                                                          D3DRS_DESTBLEND,
                                                          D3DRS_ALPHAFUNC,
                                                          D3DRS_ALPHAREF,
                                                          D3DRS_STENCILENABLE,
                                                          D3DRS_STENCILFAIL,
                                                          D3DRS_STENCILZFAIL,
                                                          D3DRS_STENCILPASS,
                                                          D3DRS_STENCILFUNC,
                                                          D3DRS_STENCILREF,
                                                          D3DRS_STENCILMASK,
                                                          D3DRS_STENCILWRITEMASK,
                                                          D3DRS_COLORWRITEENABLE,
                                                          D3DRS_MULTISAMPLEANTIALIAS,
                                                          D3DRS_POINTSIZE};

const char kRenderDeviceVertexBody[] = "void main() { kv_emit(vec4(a_position.xyz, 1.0)); v_color0 = a_color0; }\n";
const char kPixelBody[] = "void main() { kv_output(v_color0); }\n";

}  // namespace

TEST_F(RenderDeviceTest, StartupRecordMakesAnOffscreenDevice) {
    EXPECT_STREQ(device->GetApiName(), "directx_9");
    EXPECT_EQ(GetRenderDevice(), device);
    DeviceSettings s{};
    device->GetSettings(&s);
    EXPECT_EQ(s.windowed, 1);
    EXPECT_EQ(s.width, 640);
    EXPECT_EQ(s.height, 480);
    EXPECT_EQ(s.backBufferFormat, kFormatA8R8G8B8);
    EXPECT_EQ(s.depthStencilFormat, kFormatD24S8);
    EXPECT_EQ(s.multiSample, kMultiSampleNone);
    EXPECT_EQ(s.vsync, 1);
    EXPECT_EQ(device->GetShaderLevel(), 3);
    const DeviceCapsSummary caps = device->GetCaps();
    EXPECT_EQ(caps.constant8, 8);
    EXPECT_EQ(caps.constant64, 64);
    EXPECT_EQ(caps.constantMinus1, -1);
    EXPECT_GE(caps.maxTextureWidth, 2048);
    // A second registration is refused and changes nothing.
    EXPECT_FALSE(RegisterRenderDevice(device));
}

TEST_F(RenderDeviceTest, FirstStateOfEachIdAfterInitializeOrResetReachesTheDeviceAndRepeatsDoNot) {
    // Initialize applied every default once: each state reached the device once.
    for (int id = 0; id < kRenderStateCount; ++id)
        EXPECT_EQ(d3d->CallCounts().renderState[kD3dStates[id]], 1u) << "id " << id;
    // The same values again are filtered by the cache.
    d3d->ResetCallCounts();
    for (int id = 0; id < kRenderStateCount; ++id) device->SetRenderState(id, kDefaultRenderStates[id]);
    EXPECT_EQ(d3d->CallCounts().setRenderState, 0u);
    // After a reset of the bindings the first call of each id reaches the device even
    // though the value is the one it holds; a second equal call does not.
    device->ResetBindings();
    d3d->ResetCallCounts();
    for (int id = 0; id < kRenderStateCount; ++id) {
        device->SetRenderState(id, kDefaultRenderStates[id]);
        device->SetRenderState(id, kDefaultRenderStates[id]);
        EXPECT_EQ(d3d->CallCounts().renderState[kD3dStates[id]], 1u) << "id " << id;
    }
    EXPECT_EQ(d3d->CallCounts().setRenderState, static_cast<uint64_t>(kRenderStateCount));
}

TEST_F(RenderDeviceTest, ChangedStateReachesTheGlLayerAndAnEqualOneDoesNot) {
    const uint64_t before = kgl::callCount.load();
    device->SetRenderState(kRsCullMode, kCullNone);
    const uint64_t afterFirst = kgl::callCount.load();
    EXPECT_GT(afterFirst, before);
    device->SetRenderState(kRsCullMode, kCullNone);
    EXPECT_EQ(kgl::callCount.load(), afterFirst);
}

TEST_F(RenderDeviceTest, IdsOutsideTheTableDoNothing) {
    uint32_t before[kRenderStateCount];
    for (int id = 0; id < kRenderStateCount; ++id) ASSERT_TRUE(device->GetRenderState(id, &before[id]));
    d3d->ResetCallCounts();
    for (int id : {23, 24, 100, -1}) device->SetRenderState(id, 0xFFFFFFFFu);
    EXPECT_EQ(d3d->CallCounts().setRenderState, 0u);
    uint32_t v = 0;
    EXPECT_FALSE(device->GetRenderState(23, &v));
    for (int id = 0; id < kRenderStateCount; ++id) {
        ASSERT_TRUE(device->GetRenderState(id, &v));
        EXPECT_EQ(v, before[id]) << "id " << id;
    }
}

TEST_F(RenderDeviceTest, StateValuesAreMappedForwardAndBack) {
    struct Case {
        int id;
        uint32_t engine;
        uint32_t d3dValue;
        uint32_t readBack;
    } const cases[] = {
        {kRsFillMode, kFillPoint, D3DFILL_POINT, kFillPoint},
        {kRsShadeMode, kShadeFlat, D3DSHADE_FLAT, kShadeFlat},
        {kRsCullMode, kCullCw, D3DCULL_CW, kCullCw},
        {kRsZFunc, kCmpGreater, D3DCMP_GREATER, kCmpGreater},
        {kRsZEnable, 5, 1, 1},  // booleans: non-zero is TRUE, read back as 1
        {kRsSrcBlend, kBlendDestColor, D3DBLEND_DESTCOLOR, kBlendDestColor},
        {kRsDestBlend, kBlendZero, D3DBLEND_ZERO, kBlendZero},
        {kRsStencilPass, kStencilReplace, D3DSTENCILOP_REPLACE, kStencilReplace},
        {kRsStencilFunc, kCmpNever, D3DCMP_NEVER, kCmpNever},
        {kRsAlphaRef, 0x80, 0x80, 0x80},
        {kRsColorWriteEnable, 0xA, 0xA, 0xA},
        {kRsPointSize, 3, FloatBits(3.0f), FloatBits(3.0f)},  // reads back the float's bits
    };
    for (const Case& c : cases) {
        device->SetRenderState(c.id, c.engine);
        uint32_t raw = 0, mapped = 0;
        ASSERT_TRUE(device->GetRenderStateRaw(c.id, &raw));
        EXPECT_EQ(raw, c.d3dValue) << "id " << c.id;
        ASSERT_TRUE(device->GetRenderState(c.id, &mapped));
        EXPECT_EQ(mapped, c.readBack) << "id " << c.id;
    }
    // A Direct3D value without an engine value reads back as 0.
    device->SetRenderStateRaw(kRsZFunc, 99);
    uint32_t v = 7;
    ASSERT_TRUE(device->GetRenderState(kRsZFunc, &v));
    EXPECT_EQ(v, 0u);
}

TEST_F(RenderDeviceTest, ViewportTruncatesAndScissorFollowsItsArea) {
    device->SetViewport({10.7f, 0.9f, 639.9f, 479.9f});
    D3DVIEWPORT9 vp{};
    d3d->GetViewport(&vp);
    EXPECT_EQ(vp.X, 10u);
    EXPECT_EQ(vp.Y, 0u);
    EXPECT_EQ(vp.Width, 639u);
    EXPECT_EQ(vp.Height, 479u);
    EXPECT_EQ(vp.MinZ, 0.f);
    EXPECT_EQ(vp.MaxZ, 1.f);

    struct Case {
        ViewRect r;
        uint32_t test;
    } const cases[] = {{{5, 6, 0, 10}, 0}, {{5, 6, 10, 0}, 0}, {{5, 6, 10, 20}, 1}, {{5.9f, 6.9f, 3.5f, 4.5f}, 1}};
    for (const Case& c : cases) {
        device->SetScissor(c.r);
        uint32_t on = 9;
        d3d->GetRenderState(D3DRS_SCISSORTESTENABLE, &on);
        EXPECT_EQ(on, c.test);
    }
    ViewRect r{};
    device->GetScissor(&r);
    EXPECT_EQ(r.x, 5.f);
    EXPECT_EQ(r.y, 6.f);
    EXPECT_EQ(r.width, 3.f);
    EXPECT_EQ(r.height, 4.f);
}

TEST_F(RenderDeviceTest, NestedProgramsKeepTheOuterShadersUntilTheLastEnd) {
    VertexShaderObject vsA, vsB;
    PixelShaderObject psA, psB;
    ASSERT_TRUE(device->CreateVertexShader(&vsA, kRenderDeviceVertexBody, sizeof kRenderDeviceVertexBody - 1));
    ASSERT_TRUE(device->CreateVertexShader(&vsB, kRenderDeviceVertexBody, sizeof kRenderDeviceVertexBody - 1));
    ASSERT_TRUE(device->CreatePixelShader(&psA, kPixelBody, sizeof kPixelBody - 1));
    ASSERT_TRUE(device->CreatePixelShader(&psB, kPixelBody, sizeof kPixelBody - 1));

    device->BeginProgram({&vsA, &psA});
    EXPECT_TRUE(device->IsProgramLocked());
    device->BeginProgram({&vsB, &psB});  // inside: ignored
    device->SetVertexShader(&vsB);       // while begun: ignored
    EXPECT_EQ(device->GetVertexShader(), &vsA);
    EXPECT_EQ(device->GetPixelShader(), &psA);
    device->EndProgram();
    EXPECT_EQ(device->GetVertexShader(), &vsA);
    EXPECT_EQ(device->GetPixelShader(), &psA);
    device->EndProgram();
    EXPECT_FALSE(device->IsProgramLocked());
    EXPECT_EQ(device->GetVertexShader(), nullptr);
    EXPECT_EQ(device->GetPixelShader(), nullptr);
    // A program that does not compile is refused and leaves the object empty.
    VertexShaderObject bad;
    EXPECT_FALSE(device->CreateVertexShader(&bad, "void main( {", 12));
    EXPECT_FALSE(bad.IsCreated());
}

namespace {
struct RenderDeviceCalls {
    std::vector<char> order;
};
struct LostFunc : RenderDevice::OnDeviceLostFunc {
    explicit LostFunc(RenderDeviceCalls* c) : calls(c) {}
    bool operator()() override {
        calls->order.push_back('L');
        return true;
    }
    RenderDeviceCalls* calls;
};
struct ResetFunc : RenderDevice::OnDeviceResetFunc {
    explicit ResetFunc(RenderDeviceCalls* c) : calls(c) {}
    bool operator()() override {
        calls->order.push_back('R');
        return true;
    }
    RenderDeviceCalls* calls;
};
}  // namespace

TEST_F(RenderDeviceTest, TestAndResetWaitsWhileLostThenCallsLostAndResetOnce) {
    RenderDeviceCalls calls;
    LostFunc lost(&calls);
    ResetFunc reset(&calls);
    EXPECT_TRUE(device->TestAndReset(&lost, &reset));  // a working device
    EXPECT_TRUE(calls.order.empty());

    GetD3dTestSwitches().forceLost = true;
    EXPECT_EQ(device->Present(), D3DERR_DEVICELOST);
    EXPECT_FALSE(device->TestAndReset(&lost, &reset));
    EXPECT_TRUE(calls.order.empty());

    GetD3dTestSwitches().forceLost = false;
    device->SetRenderState(kRsCullMode, kCullNone);
    EXPECT_TRUE(device->TestAndReset(&lost, &reset));
    EXPECT_EQ(calls.order, (std::vector<char>{'L', 'R'}));
    EXPECT_EQ(device->Present(), D3D_OK);
    // The reset unbound everything: the first state call reaches the device again.
    d3d->ResetCallCounts();
    device->SetRenderState(kRsCullMode, kCullNone);
    EXPECT_EQ(d3d->CallCounts().renderState[D3DRS_CULLMODE], 1u);
}

TEST(RenderSystemTest, WideDisplayWithinTheToleranceOfSixteenByNine) {
    struct Case {
        uint32_t w, h;
        bool wide;
    } const cases[] = {
        {1920, 1080, true}, {1280, 720, true}, {1680, 1050, false}, {1366, 768, false}, {640, 480, false}};
    for (const Case& c : cases) {
        d3d9::SetHeadlessDisplayMode(c.w, c.h, 60);
        RenderSystemDirectX9 system;
        EXPECT_EQ(system.GetDisplayWidth(), static_cast<int>(c.w));
        EXPECT_EQ(system.IsDisplayWide(), c.wide) << c.w << "x" << c.h;
        EXPECT_EQ(system.GetDisplayFormat(), kFormatX8R8G8B8);
    }
    d3d9::SetHeadlessDisplayMode(640, 480, 60);
}

TEST(RenderStartupTest, ADeviceThatCannotBeMadeStopsStartUp) {
    // Four-sample multisampling is refused by the back end: no Direct3D device.
    DeviceCreateParams p = rendertest::StartupParams();
    p.multiSample = kMultiSample4;
    std::string error;
    EXPECT_EQ(StartRenderDevice(p, &error), nullptr);
    EXPECT_FALSE(error.empty());
    EXPECT_EQ(GetRenderDevice(), nullptr);
    // The bare creation gives a device object without a Direct3D device.
    auto* dev = static_cast<RenderDeviceDirectX9*>(CreateRenderDevice(p));
    EXPECT_FALSE(dev->HasNativeDevice());
    delete dev;
    StopRenderDevice();
}

// ---------------------------------------------------------------- a real window

// The window system and its GL driver keep allocations for the life of the
// process; the leak checker (when present) is paused while they are made.
extern "C" void __lsan_disable() __attribute__((weak));
extern "C" void __lsan_enable() __attribute__((weak));

namespace {

// The colour of one pixel of the X screen, read through the X library itself (as a
// screenshot would), loaded at run time so the tests need no X headers.
bool ScreenPixel(int x, int y, uint32_t* rgb) {
    void* x11 = SDL_LoadObject("libX11.so.6");
    if (!x11) return false;
    using OpenFn = void* (*)(const char*);
    using RootFn = unsigned long (*)(void*);
    using GetImageFn = void* (*)(void*, unsigned long, int, int, unsigned, unsigned, unsigned long, int);
    using GetPixelFn = unsigned long (*)(void*, int, int);
    using CloseFn = int (*)(void*);
    auto open = reinterpret_cast<OpenFn>(SDL_LoadFunction(x11, "XOpenDisplay"));
    auto root = reinterpret_cast<RootFn>(SDL_LoadFunction(x11, "XDefaultRootWindow"));
    auto getImage = reinterpret_cast<GetImageFn>(SDL_LoadFunction(x11, "XGetImage"));
    auto getPixel = reinterpret_cast<GetPixelFn>(SDL_LoadFunction(x11, "XGetPixel"));
    auto close = reinterpret_cast<CloseFn>(SDL_LoadFunction(x11, "XCloseDisplay"));
    bool ok = false;
    if (open && root && getImage && getPixel && close) {
        if (void* display = open(nullptr)) {
            const int kZPixmap = 2;
            if (void* image = getImage(display, root(display), x, y, 1, 1, ~0ul, kZPixmap)) {
                *rgb = static_cast<uint32_t>(getPixel(image, 0, 0) & 0xFFFFFF);
                ok = true;  // the one-pixel image is left to the process's end
            }
            close(display);
        }
    }
    SDL_UnloadObject(x11);
    return ok;
}

}  // namespace

TEST(RenderWindowTest, PresentedFramesShowInTheWindow) {
    if (!SDL_getenv("DISPLAY")) GTEST_SKIP() << "no display";
    if (__lsan_disable) __lsan_disable();
    struct Resume {
        ~Resume() {
            if (__lsan_enable) __lsan_enable();
        }
    } resume;
    if (SDL_InitSubSystem(SDL_INIT_VIDEO) != 0) GTEST_SKIP() << "no display";
    SDL_Window* window = SDL_CreateWindow("render test", 40, 30, 320, 240, SDL_WINDOW_OPENGL | SDL_WINDOW_SHOWN);
    ASSERT_NE(window, nullptr) << SDL_GetError();
    DeviceCreateParams p = rendertest::StartupParams(320, 240);
    p.window = window;
    std::string error;
    RenderDevice* dev = StartRenderDevice(p, &error);
    ASSERT_NE(dev, nullptr) << error;
    uint32_t rgb = 0;
    for (int frame = 0; frame < 30; ++frame) {
        SDL_PumpEvents();
        dev->Clear(kClearTarget | kClearDepth, 0xFF3366CCu, 1.f, 0);
        EXPECT_EQ(dev->Present(), D3D_OK);
        SDL_Delay(10);
    }
    int wx = 0, wy = 0;
    SDL_GetWindowPosition(window, &wx, &wy);
    const bool read = ScreenPixel(wx + 160, wy + 120, &rgb);
    StopRenderDevice();
    SDL_DestroyWindow(window);
    SDL_QuitSubSystem(SDL_INIT_VIDEO);
    ASSERT_TRUE(read);
    EXPECT_EQ(rgb, 0x3366CCu);
}

TEST_F(RenderDeviceTest, AResetRefusedWhileADefaultPoolTextureLivesIsTriedAgainLater) {
    IDirect3DTexture9* held = nullptr;
    ASSERT_EQ(d3d->CreateTexture(8, 8, 1, 0, D3DFMT_A8R8G8B8, D3DPOOL_DEFAULT, &held, nullptr), D3D_OK);
    ASSERT_EQ(d3d->SetTexture(0, held), D3D_OK);  // bound by the device: dropped by the reset itself
    GetD3dTestSwitches().forceLost = true;
    EXPECT_EQ(device->Present(), D3DERR_DEVICELOST);
    GetD3dTestSwitches().forceLost = false;
    RenderDeviceCalls calls;
    LostFunc lost(&calls);
    ResetFunc reset(&calls);
    EXPECT_FALSE(device->TestAndReset(&lost, &reset));  // still held by us: refused
    EXPECT_EQ(calls.order, (std::vector<char>{'L'}));
    EXPECT_EQ(device->Present(), D3DERR_DEVICELOST);
    held->Release();
    EXPECT_TRUE(device->TestAndReset(&lost, &reset));
    EXPECT_EQ(calls.order, (std::vector<char>{'L', 'L', 'R'}));
    EXPECT_EQ(device->Present(), D3D_OK);
}
