// The device of the Direct3D 9 stand-in over OpenGL 4.5.
#include <SDL.h>

#include <algorithm>
#include <cstring>

#include "platform/d3d9/d3d9_gl.h"
#include "platform/d3d9/gl_context.h"

namespace {

uint32_t g_headlessWidth = 640, g_headlessHeight = 480, g_headlessRefresh = 60;

uint32_t FloatBits(float f) {
    uint32_t u;
    std::memcpy(&u, &f, 4);
    return u;
}
float BitsFloat(uint32_t u) {
    float f;
    std::memcpy(&f, &u, 4);
    return f;
}

// Text put before every program: the attribute locations the vertex declarations
// use, the constant registers (vertex registers at locations 0-255, pixel
// registers at 256-511), the varyings every program pair shares, and the parts of
// the fixed pipeline that GL leaves to programs (alpha test, point size, the y
// flip when drawing into a texture).
const char kVertexPrelude[] = R"(#version 450 core
layout(location = 0) in vec4 a_position;
layout(location = 1) in vec4 a_normal;
layout(location = 2) in vec4 a_color0;
layout(location = 3) in vec4 a_color1;
layout(location = 4) in vec4 a_texcoord0;
layout(location = 5) in vec4 a_texcoord1;
layout(location = 6) in vec4 a_texcoord2;
layout(location = 7) in vec4 a_texcoord3;
layout(location = 0) uniform vec4 vc[256];
layout(location = 513) uniform vec4 kv_target;
out vec4 v_color0;
out vec4 v_color1;
out vec4 v_tex0;
out vec4 v_tex1;
out vec4 v_extra0;
out vec4 v_extra1;
void kv_emit(vec4 clip) {
    gl_Position = vec4(clip.x, clip.y * kv_target.x, clip.z, clip.w);
    gl_PointSize = kv_target.y;
}
#line 1
)";

// The pixel prelude comes in two kinds: with the alpha-test step in kv_output,
// and without it for draws with alpha test off (or passing all), whose programs
// then hold no discard.
const char kPixelPrelude[] = R"(#version 450 core
layout(location = 256) uniform vec4 pc[256];
layout(location = 512) uniform vec4 kv_alpha;
in vec4 v_color0;
in vec4 v_color1;
in vec4 v_tex0;
in vec4 v_tex1;
in vec4 v_extra0;
in vec4 v_extra1;
layout(location = 0) out vec4 o_color;
)";

const char kPixelOutputWithAlphaTest[] = R"(void kv_output(vec4 c) {
    if (kv_alpha.x > 0.5) {
        float a = floor(clamp(c.a, 0.0, 1.0) * 255.0 + 0.5);
        float r = kv_alpha.z;
        int f = int(kv_alpha.y);
        bool pass = f == 8 || (f == 2 && a < r) || (f == 3 && a == r) || (f == 4 && a <= r) ||
                    (f == 5 && a > r) || (f == 6 && a != r) || (f == 7 && a >= r);
        if (!pass) discard;
    }
    o_color = c;
}
#line 1
)";

const char kPixelOutputPlain[] = R"(void kv_output(vec4 c) { o_color = c; }
#line 1
)";

const char kDefaultVertexBody[] = R"(
void main() {
    kv_emit(vec4(a_position.xyz, 1.0));
    v_color0 = a_color0;
    v_tex0 = a_texcoord0;
}
)";
const char kDefaultPixelBody[] = R"(
void main() { kv_output(v_color0); }
)";

GLuint Compile(GLenum kind, const std::string& body, bool alphaTest = true) {
    // Program text never holds a NUL; bytes that do are a program for another kind
    // of device, and the prelude alone would otherwise compile.
    if (body.find('\0') != std::string::npos) return 0;
    std::string text = kind == GL_VERTEX_SHADER
                           ? kVertexPrelude + body
                           : std::string(kPixelPrelude) + (alphaTest ? kPixelOutputWithAlphaTest : kPixelOutputPlain) +
                                 body;
    GLuint s = KGL(CreateShader)(kind);
    const char* src = text.c_str();
    const GLint length = static_cast<GLint>(text.size());
    KGL(ShaderSource)(s, 1, &src, &length);
    KGL(CompileShader)(s);
    GLint ok = 0;
    KGL(GetShaderiv)(s, GL_COMPILE_STATUS, &ok);
    if (!ok) {
        char log[1024] = {};
        KGL(GetShaderInfoLog)(s, sizeof log, nullptr, log);
        if (SDL_getenv("KORVALE_GL_DEBUG")) SDL_Log("program compile failed: %s", log);
        KGL(DeleteShader)(s);
        return 0;
    }
    return s;
}

GLenum CompareGl(uint32_t v) { return v >= 1 && v <= 8 ? GL_NEVER + (v - 1) : GL_ALWAYS; }

GLenum BlendGl(uint32_t v) {
    static const GLenum k[] = {GL_ZERO, GL_ONE, GL_SRC_COLOR, GL_ONE_MINUS_SRC_COLOR, GL_SRC_ALPHA,
                               GL_ONE_MINUS_SRC_ALPHA, GL_DST_ALPHA, GL_ONE_MINUS_DST_ALPHA, GL_DST_COLOR,
                               GL_ONE_MINUS_DST_COLOR};
    return v >= 1 && v <= 10 ? k[v - 1] : GL_ONE;
}

GLenum StencilOpGl(uint32_t v) {
    static const GLenum k[] = {GL_KEEP, GL_ZERO, GL_REPLACE, GL_INCR, GL_DECR, GL_INVERT, GL_INCR_WRAP, GL_DECR_WRAP};
    return v >= 1 && v <= 8 ? k[v - 1] : GL_KEEP;
}

GLenum PrimitiveGl(D3DPRIMITIVETYPE t) {
    switch (t) {
        case D3DPT_POINTLIST: return GL_POINTS;
        case D3DPT_LINELIST: return GL_LINES;
        case D3DPT_LINESTRIP: return GL_LINE_STRIP;
        case D3DPT_TRIANGLELIST: return GL_TRIANGLES;
        case D3DPT_TRIANGLESTRIP: return GL_TRIANGLE_STRIP;
        case D3DPT_TRIANGLEFAN: return GL_TRIANGLE_FAN;
    }
    return GL_POINTS;
}

uint32_t VertexCount(D3DPRIMITIVETYPE t, uint32_t prims) {
    switch (t) {
        case D3DPT_POINTLIST: return prims;
        case D3DPT_LINELIST: return prims * 2;
        case D3DPT_LINESTRIP: return prims + 1;
        case D3DPT_TRIANGLELIST: return prims * 3;
        case D3DPT_TRIANGLESTRIP: case D3DPT_TRIANGLEFAN: return prims + 2;
    }
    return 0;
}

GLint AddressGl(uint32_t v) {
    switch (v) {
        case D3DTADDRESS_WRAP: return GL_REPEAT;
        case D3DTADDRESS_MIRROR: return GL_MIRRORED_REPEAT;
        case D3DTADDRESS_CLAMP: return GL_CLAMP_TO_EDGE;
        case D3DTADDRESS_BORDER: return GL_CLAMP_TO_BORDER;
        case D3DTADDRESS_MIRRORONCE: return GL_MIRROR_CLAMP_TO_EDGE;
    }
    return GL_REPEAT;
}

const D3DRENDERSTATETYPE kAppliedStates[] = {
    D3DRS_ZENABLE, D3DRS_FILLMODE, D3DRS_ZWRITEENABLE, D3DRS_SRCBLEND, D3DRS_CULLMODE, D3DRS_ZFUNC,
    D3DRS_ALPHABLENDENABLE, D3DRS_STENCILENABLE, D3DRS_STENCILFAIL, D3DRS_STENCILFUNC, D3DRS_STENCILWRITEMASK,
    D3DRS_MULTISAMPLEANTIALIAS, D3DRS_COLORWRITEENABLE, D3DRS_SCISSORTESTENABLE};

}  // namespace

D3dTestSwitches& GetD3dTestSwitches() {
    static D3dTestSwitches s;
    return s;
}

namespace {
bool RasterizingSkipped() { return GetD3dTestSwitches().skipRasterizing.load(std::memory_order_relaxed); }
}  // namespace

namespace {
std::atomic<int> g_devicesAlive{0};
}  // namespace

int D3dDevicesAlive() { return g_devicesAlive.load(); }

namespace d3d9 {
void SetHeadlessDisplayMode(uint32_t width, uint32_t height, uint32_t refresh) {
    g_headlessWidth = width;
    g_headlessHeight = height;
    g_headlessRefresh = refresh;
}
}  // namespace d3d9

// ---------------------------------------------------------------- IDirect3D9

IDirect3D9* Direct3DCreate9(uint32_t sdkVersion) {
    if (sdkVersion != D3D_SDK_VERSION) return nullptr;
    return new IDirect3D9();
}

HRESULT IDirect3D9::GetAdapterIdentifier(uint32_t adapter, uint32_t, D3DADAPTER_IDENTIFIER9* id) const {
    if (!id || adapter != 0) return D3DERR_INVALIDCALL;
    std::memset(id, 0, sizeof *id);
    std::strcpy(id->Driver, "opengl");
    std::strcpy(id->Description, "OpenGL 4.5 device");
    std::strcpy(id->DeviceName, "display0");
    return D3D_OK;
}

HRESULT IDirect3D9::GetAdapterDisplayMode(uint32_t adapter, D3DDISPLAYMODE* mode) const {
    if (!mode || adapter != 0) return D3DERR_INVALIDCALL;
    SDL_DisplayMode dm;
    if (SDL_WasInit(SDL_INIT_VIDEO) && SDL_GetDesktopDisplayMode(0, &dm) == 0) {
        mode->Width = static_cast<uint32_t>(dm.w);
        mode->Height = static_cast<uint32_t>(dm.h);
        mode->RefreshRate = static_cast<uint32_t>(dm.refresh_rate);
    } else {
        mode->Width = g_headlessWidth;
        mode->Height = g_headlessHeight;
        mode->RefreshRate = g_headlessRefresh;
    }
    mode->Format = D3DFMT_X8R8G8B8;
    return D3D_OK;
}

HRESULT IDirect3D9::CheckDeviceMultiSampleType(uint32_t adapter, D3DDEVTYPE, D3DFORMAT, BOOL,
                                               D3DMULTISAMPLE_TYPE ms, uint32_t* quality) const {
    if (adapter != 0) return D3DERR_INVALIDCALL;
    if (quality) *quality = 1;
    // The back end renders without multisampling.
    return ms == D3DMULTISAMPLE_NONE ? D3D_OK : D3DERR_NOTAVAILABLE;
}

HRESULT IDirect3D9::CreateDevice(uint32_t adapter, D3DDEVTYPE, HWND focus, uint32_t, D3DPRESENT_PARAMETERS* pp,
                                 IDirect3DDevice9** out) {
    if (!pp || !out || adapter != 0) return D3DERR_INVALIDCALL;
    *out = nullptr;
    D3DPRESENT_PARAMETERS p = *pp;
    std::unique_ptr<kgl::Context> ctx;
    if (focus) {
        ctx = kgl::CreateWindowContext(static_cast<SDL_Window*>(focus));
        if (ctx) {
            if (p.BackBufferWidth == 0) p.BackBufferWidth = static_cast<uint32_t>(ctx->Width());
            if (p.BackBufferHeight == 0) p.BackBufferHeight = static_cast<uint32_t>(ctx->Height());
        }
    } else {
        if (p.BackBufferWidth == 0) p.BackBufferWidth = g_headlessWidth;
        if (p.BackBufferHeight == 0) p.BackBufferHeight = g_headlessHeight;
        ctx = kgl::CreateOffscreenContext(static_cast<int>(p.BackBufferWidth), static_cast<int>(p.BackBufferHeight));
    }
    if (!ctx) return D3DERR_NOTAVAILABLE;
    auto* dev = new IDirect3DDevice9(std::move(ctx), p);
    if (!dev->InitGl()) {
        dev->Release();
        return D3DERR_NOTAVAILABLE;
    }
    *pp = p;
    *out = dev;
    return D3D_OK;
}

// ---------------------------------------------------------------- device set-up

IDirect3DDevice9::IDirect3DDevice9(std::unique_ptr<kgl::Context> context, const D3DPRESENT_PARAMETERS& pp)
    : context_(std::move(context)), pp_(pp), owner_(std::this_thread::get_id()) {
    g_devicesAlive.fetch_add(1);
}

IDirect3DDevice9::~IDirect3DDevice9() {
    g_devicesAlive.fetch_sub(1);
    for (auto*& t : textures_)
        if (t) t->Release(), t = nullptr;
    for (auto& s : streams_)
        if (s.vb) s.vb->Release(), s.vb = nullptr;
    if (indices_) indices_->Release();
    if (decl_) decl_->Release();
    if (vs_) vs_->Release();
    if (ps_) ps_->Release();
    for (auto*& t : targets_)
        if (t) t->Release(), t = nullptr;
    if (depth_) depth_->Release();
    FlushPendingGlWork();
    if (context_ && context_->MakeCurrent() && OnDeviceThread()) {
        for (auto& [k, p] : programs_)
            if (p.gl) KGL(DeleteProgram)(p.gl);
        if (defaultVs_) KGL(DeleteShader)(defaultVs_);
        if (defaultPs_) KGL(DeleteShader)(defaultPs_);
        if (defaultPlainPs_) KGL(DeleteShader)(defaultPlainPs_);
        for (auto& [k, rb] : scratchDepth_) KGL(DeleteRenderbuffers)(1, &rb);
        if (fbo_) KGL(DeleteFramebuffers)(1, &fbo_);
        KGL(DeleteFramebuffers)(2, copyFbo_);
        if (streamVbo_) KGL(DeleteBuffers)(1, &streamVbo_);
        if (emptyVao_) KGL(DeleteVertexArrays)(1, &emptyVao_);
        KGL(DeleteSamplers)(kD3dSamplerSlots, glSamplers_);
    }
    if (backBuffer_) backBuffer_->Release();
    if (autoDepth_) autoDepth_->Release();
}

bool IDirect3DDevice9::InitGl() {
    if (!context_ || !kgl::api.ClipControl) return false;
    GLint major = 0, minor = 0;
    KGL(GetIntegerv)(GL_MAJOR_VERSION, &major);
    KGL(GetIntegerv)(GL_MINOR_VERSION, &minor);
    if (major * 10 + minor < 45 && !kgl::HasExtension("GL_ARB_clip_control")) return false;
    GLint maxTex = 0, max3d = 0;
    KGL(GetIntegerv)(GL_MAX_TEXTURE_SIZE, &maxTex);
    KGL(GetIntegerv)(GL_MAX_3D_TEXTURE_SIZE, &max3d);
    maxTextureSize_ = static_cast<uint32_t>(maxTex > 0 ? maxTex : 2048);
    maxVolumeSize_ = static_cast<uint32_t>(max3d > 0 ? max3d : 256);
    hasS3tc_ = kgl::HasExtension("GL_EXT_texture_compression_s3tc") && !GetD3dTestSwitches().hideS3tc.load();
    KGL(ClipControl)(GL_LOWER_LEFT, GL_ZERO_TO_ONE);
    KGL(Enable)(GL_PROGRAM_POINT_SIZE);
    KGL(PixelStorei)(GL_UNPACK_ALIGNMENT, 1);
    KGL(PixelStorei)(GL_PACK_ALIGNMENT, 1);
    KGL(GenFramebuffers)(1, &fbo_);
    KGL(GenFramebuffers)(2, copyFbo_);
    KGL(GenSamplers)(kD3dSamplerSlots, glSamplers_);
    KGL(GenVertexArrays)(1, &emptyVao_);
    KGL(GenBuffers)(1, &streamVbo_);
    streamVboSize_ = 4u << 20;
    KGL(BindBuffer)(GL_ARRAY_BUFFER, streamVbo_);
    KGL(BufferData)(GL_ARRAY_BUFFER, streamVboSize_, nullptr, GL_STREAM_DRAW);
    KGL(BindBuffer)(GL_ARRAY_BUFFER, 0);
    defaultVs_ = Compile(GL_VERTEX_SHADER, kDefaultVertexBody);
    defaultPs_ = Compile(GL_FRAGMENT_SHADER, kDefaultPixelBody);
    defaultPlainPs_ = Compile(GL_FRAGMENT_SHADER, kDefaultPixelBody, false);
    if (!defaultVs_ || !defaultPs_ || !defaultPlainPs_) return false;
    // Inputs a declaration does not give read as white colour and zero elsewhere.
    KGL(VertexAttrib4f)(2, 1.f, 1.f, 1.f, 1.f);
    KGL(VertexAttrib4f)(3, 1.f, 1.f, 1.f, 1.f);
    backBuffer_ = new IDirect3DSurface9(this, IDirect3DSurface9::Kind::BackBuffer, pp_.BackBufferWidth,
                                        pp_.BackBufferHeight, D3DFMT_A8R8G8B8, D3DPOOL_DEFAULT);
    autoDepth_ = new IDirect3DSurface9(this, IDirect3DSurface9::Kind::AutoDepth, pp_.BackBufferWidth,
                                       pp_.BackBufferHeight, D3DFMT_D24S8, D3DPOOL_DEFAULT);
    context_->SetSwapInterval(pp_.PresentationInterval == D3DPRESENT_INTERVAL_IMMEDIATE ? 0 : 1);
    Reset(&pp_);
    counts_ = D3dCallCounts{};
    return true;
}

HRESULT IDirect3DDevice9::GetDeviceCaps(D3DCAPS9* caps) const {
    if (!caps) return D3DERR_INVALIDCALL;
    GLint maxTex = 2048, max3d = 256;
    KGL(GetIntegerv)(GL_MAX_TEXTURE_SIZE, &maxTex);
    KGL(GetIntegerv)(GL_MAX_3D_TEXTURE_SIZE, &max3d);
    caps->MaxTextureWidth = caps->MaxTextureHeight = static_cast<uint32_t>(maxTex);
    caps->MaxVolumeExtent = static_cast<uint32_t>(max3d);
    caps->MaxPrimitiveCount = 0xFFFFF;
    caps->MaxVertexIndex = 0xFFFFFF;
    caps->MaxStreams = 4;
    caps->VertexShaderVersion = D3DVS_VERSION(3, 0);
    caps->PixelShaderVersion = D3DPS_VERSION(3, 0);
    caps->MaxVertexShaderConst = 256;
    return D3D_OK;
}

// ---------------------------------------------------------------- frame

HRESULT IDirect3DDevice9::TestCooperativeLevel() {
    if (!lost_) return D3D_OK;
    return GetD3dTestSwitches().forceLost.load() ? D3DERR_DEVICELOST : D3DERR_DEVICENOTRESET;
}

HRESULT IDirect3DDevice9::Reset(D3DPRESENT_PARAMETERS* pp) {
    ++counts_.reset;
    if (!pp) return D3DERR_INVALIDCALL;
    if (GetD3dTestSwitches().forceLost.load()) return D3DERR_DEVICELOST;
    // Every binding the device itself holds is dropped first (render targets back to
    // the back buffer); then, as on the original, every default-pool resource must be
    // gone, or the reset fails.
    for (auto*& t : textures_)
        if (t) t->Release(), t = nullptr;
    for (auto& s : streams_) {
        if (s.vb) s.vb->Release();
        s = Stream{};
    }
    if (indices_) indices_->Release(), indices_ = nullptr;
    if (decl_) decl_->Release(), decl_ = nullptr;
    if (vs_) vs_->Release(), vs_ = nullptr;
    if (ps_) ps_->Release(), ps_ = nullptr;
    current_ = nullptr;
    for (int i = 0; i < 4; ++i)
        if (targets_[i]) targets_[i]->Release(), targets_[i] = nullptr;
    if (depth_) depth_->Release();
    targets_[0] = backBuffer_;
    backBuffer_->AddRef();
    depth_ = autoDepth_;
    autoDepth_->AddRef();
    if (liveDefault_.load() > 0) return D3DERR_INVALIDCALL;
    pp_.Windowed = pp->Windowed;
    lost_ = false;
    targetsDirty_ = true;
    std::memset(rs_, 0, sizeof rs_);
    rs_[D3DRS_ZENABLE] = 1;
    rs_[D3DRS_FILLMODE] = D3DFILL_SOLID;
    rs_[D3DRS_SHADEMODE] = D3DSHADE_GOURAUD;
    rs_[D3DRS_ZWRITEENABLE] = 1;
    rs_[D3DRS_SRCBLEND] = D3DBLEND_ONE;
    rs_[D3DRS_DESTBLEND] = D3DBLEND_ZERO;
    rs_[D3DRS_CULLMODE] = D3DCULL_CCW;
    rs_[D3DRS_ZFUNC] = D3DCMP_LESSEQUAL;
    rs_[D3DRS_ALPHAFUNC] = D3DCMP_ALWAYS;
    rs_[D3DRS_STENCILFAIL] = rs_[D3DRS_STENCILZFAIL] = rs_[D3DRS_STENCILPASS] = D3DSTENCILOP_KEEP;
    rs_[D3DRS_STENCILFUNC] = D3DCMP_ALWAYS;
    rs_[D3DRS_STENCILMASK] = rs_[D3DRS_STENCILWRITEMASK] = 0xFFFFFFFFu;
    rs_[D3DRS_POINTSIZE] = FloatBits(1.0f);
    rs_[D3DRS_MULTISAMPLEANTIALIAS] = 1;
    rs_[D3DRS_COLORWRITEENABLE] = 0xF;
    for (int i = 0; i < kD3dSamplerSlots; ++i) {
        samp_[i][D3DSAMP_ADDRESSU] = samp_[i][D3DSAMP_ADDRESSV] = samp_[i][D3DSAMP_ADDRESSW] = D3DTADDRESS_WRAP;
        samp_[i][D3DSAMP_BORDERCOLOR] = 0;
        samp_[i][D3DSAMP_MAGFILTER] = samp_[i][D3DSAMP_MINFILTER] = D3DTEXF_POINT;
        samp_[i][D3DSAMP_MIPFILTER] = D3DTEXF_NONE;
        samplerDirty_[i] = true;
    }
    viewport_ = {0, 0, pp_.BackBufferWidth, pp_.BackBufferHeight, 0.f, 1.f};
    scissor_ = {0, 0, static_cast<int32_t>(pp_.BackBufferWidth), static_cast<int32_t>(pp_.BackBufferHeight)};
    if (OnDeviceThread()) {
        context_->MakeCurrent();
        ApplyTargets();
        ApplyAllStatesToGl();
    }
    return D3D_OK;
}

HRESULT IDirect3DDevice9::Present(const RECT*, const RECT*, HWND, const void*) {
    ++counts_.present;
    if (GetD3dTestSwitches().forceLost.load()) lost_ = true;
    if (lost_) return D3DERR_DEVICELOST;
    FlushPendingGlWork();
    KGL(BindFramebuffer)(GL_FRAMEBUFFER, 0);
    context_->Swap();
    targetsDirty_ = true;
    return D3D_OK;
}

HRESULT IDirect3DDevice9::BeginScene() { return D3D_OK; }
HRESULT IDirect3DDevice9::EndScene() { return D3D_OK; }

HRESULT IDirect3DDevice9::Clear(uint32_t count, const RECT* rects, uint32_t flags, D3DCOLOR color, float z,
                                uint32_t stencil) {
    ++counts_.clear;
    GLbitfield bits = 0;
    if (flags & D3DCLEAR_TARGET) bits |= GL_COLOR_BUFFER_BIT;
    if (flags & D3DCLEAR_ZBUFFER) bits |= GL_DEPTH_BUFFER_BIT;
    if (flags & D3DCLEAR_STENCIL) bits |= GL_STENCIL_BUFFER_BIT;
    if (!bits) return D3D_OK;
    if (targetsDirty_) ApplyTargets();
    KGL(ClearColor)(((color >> 16) & 255) / 255.f, ((color >> 8) & 255) / 255.f, (color & 255) / 255.f,
                    ((color >> 24) & 255) / 255.f);
    KGL(ClearDepth)(z);
    KGL(ClearStencil)(static_cast<GLint>(stencil & 0xFF));
    // A clear covers the viewport (and the scissor rectangle while the test is on),
    // whatever the write masks say.
    KGL(ColorMask)(GL_TRUE, GL_TRUE, GL_TRUE, GL_TRUE);
    KGL(DepthMask)(GL_TRUE);
    KGL(StencilMask)(0xFF);
    int32_t l = static_cast<int32_t>(viewport_.X), t = static_cast<int32_t>(viewport_.Y);
    int32_t r = l + static_cast<int32_t>(viewport_.Width), b = t + static_cast<int32_t>(viewport_.Height);
    if (rs_[D3DRS_SCISSORTESTENABLE]) {
        l = std::max(l, scissor_.left), t = std::max(t, scissor_.top);
        r = std::min(r, scissor_.right), b = std::min(b, scissor_.bottom);
    }
    KGL(Enable)(GL_SCISSOR_TEST);
    uint32_t th = targets_[0] ? targets_[0]->Height() : pp_.BackBufferHeight;
    auto scissor = [&](int32_t x0, int32_t y0, int32_t x1, int32_t y1) {
        if (x1 <= x0 || y1 <= y0) return false;
        int32_t gy = drawingToTexture_ ? y0 : static_cast<int32_t>(th) - y1;
        KGL(Scissor)(x0, gy, x1 - x0, y1 - y0);
        return true;
    };
    if (count && rects) {
        for (uint32_t i = 0; i < count; ++i) {
            if (scissor(std::max(l, rects[i].left), std::max(t, rects[i].top), std::min(r, rects[i].right),
                        std::min(b, rects[i].bottom)))
                KGL(Clear)(bits);
        }
    } else if (scissor(l, t, r, b)) {
        KGL(Clear)(bits);
    }
    for (auto* s : targets_)
        if (s && s->Container()) s->Container()->MarkGpuNewer();
    ApplyRenderStateToGl(D3DRS_COLORWRITEENABLE);
    ApplyRenderStateToGl(D3DRS_ZWRITEENABLE);
    ApplyRenderStateToGl(D3DRS_STENCILWRITEMASK);
    ApplyRenderStateToGl(D3DRS_SCISSORTESTENABLE);
    ApplyViewportAndScissor();
    return D3D_OK;
}

// ---------------------------------------------------------------- states

HRESULT IDirect3DDevice9::SetRenderState(D3DRENDERSTATETYPE state, uint32_t value) {
    ++counts_.setRenderState;
    if (state >= static_cast<uint32_t>(kD3dRenderStateCount)) return D3DERR_INVALIDCALL;
    ++counts_.renderState[state];
    rs_[state] = value;
    ApplyRenderStateToGl(state);
    return D3D_OK;
}

HRESULT IDirect3DDevice9::GetRenderState(D3DRENDERSTATETYPE state, uint32_t* value) const {
    if (!value || state >= static_cast<uint32_t>(kD3dRenderStateCount)) return D3DERR_INVALIDCALL;
    *value = rs_[state];
    return D3D_OK;
}

uint32_t IDirect3DDevice9::FrontFaceGl() const {
    // Culling counter-clockwise faces keeps the clockwise ones; drawing into a
    // texture flips y and with it the winding.
    bool frontCw = rs_[D3DRS_CULLMODE] != D3DCULL_CW;
    if (drawingToTexture_) frontCw = !frontCw;
    return frontCw ? GL_CW : GL_CCW;
}

void IDirect3DDevice9::ApplyRenderStateToGl(uint32_t state) {
    const uint32_t v = rs_[state];
    auto toggle = [](GLenum cap, bool on) { on ? KGL(Enable)(cap) : KGL(Disable)(cap); };
    switch (state) {
        case D3DRS_FILLMODE:
            KGL(PolygonMode)(GL_FRONT_AND_BACK, v == D3DFILL_POINT ? GL_POINT : v == D3DFILL_WIREFRAME ? GL_LINE : GL_FILL);
            break;
        case D3DRS_CULLMODE:
            toggle(GL_CULL_FACE, v == D3DCULL_CW || v == D3DCULL_CCW);
            KGL(CullFace)(GL_BACK);
            KGL(FrontFace)(FrontFaceGl());
            break;
        case D3DRS_ZENABLE: toggle(GL_DEPTH_TEST, v != 0); break;
        case D3DRS_ZFUNC: KGL(DepthFunc)(CompareGl(v)); break;
        case D3DRS_ZWRITEENABLE: KGL(DepthMask)(v ? GL_TRUE : GL_FALSE); break;
        case D3DRS_ALPHABLENDENABLE: toggle(GL_BLEND, v != 0); break;
        case D3DRS_SRCBLEND: case D3DRS_DESTBLEND:
            KGL(BlendFunc)(BlendGl(rs_[D3DRS_SRCBLEND]), BlendGl(rs_[D3DRS_DESTBLEND]));
            break;
        case D3DRS_STENCILENABLE: toggle(GL_STENCIL_TEST, v != 0); break;
        case D3DRS_STENCILFAIL: case D3DRS_STENCILZFAIL: case D3DRS_STENCILPASS:
            KGL(StencilOp)(StencilOpGl(rs_[D3DRS_STENCILFAIL]), StencilOpGl(rs_[D3DRS_STENCILZFAIL]),
                           StencilOpGl(rs_[D3DRS_STENCILPASS]));
            break;
        case D3DRS_STENCILFUNC: case D3DRS_STENCILREF: case D3DRS_STENCILMASK:
            KGL(StencilFunc)(CompareGl(rs_[D3DRS_STENCILFUNC]), static_cast<GLint>(rs_[D3DRS_STENCILREF] & 0xFF),
                             rs_[D3DRS_STENCILMASK]);
            break;
        case D3DRS_STENCILWRITEMASK: KGL(StencilMask)(v); break;
        case D3DRS_COLORWRITEENABLE:
            KGL(ColorMask)((v & 1) != 0, (v & 2) != 0, (v & 4) != 0, (v & 8) != 0);
            break;
        case D3DRS_MULTISAMPLEANTIALIAS: toggle(GL_MULTISAMPLE, v != 0); break;
        case D3DRS_SCISSORTESTENABLE: toggle(GL_SCISSOR_TEST, v != 0); break;
        default: break;  // alpha test and point size reach the programs at the next draw
    }
}

void IDirect3DDevice9::ApplyAllStatesToGl() {
    for (D3DRENDERSTATETYPE s : kAppliedStates) ApplyRenderStateToGl(s);
    ApplyRenderStateToGl(D3DRS_STENCILPASS);
    ApplyRenderStateToGl(D3DRS_STENCILREF);
    ApplyViewportAndScissor();
}

void IDirect3DDevice9::ApplyViewportAndScissor() {
    uint32_t th = targets_[0] ? targets_[0]->Height() : pp_.BackBufferHeight;
    int32_t y = drawingToTexture_ ? static_cast<int32_t>(viewport_.Y)
                                  : static_cast<int32_t>(th) - static_cast<int32_t>(viewport_.Y + viewport_.Height);
    KGL(Viewport)(static_cast<GLint>(viewport_.X), y, static_cast<GLsizei>(viewport_.Width),
                  static_cast<GLsizei>(viewport_.Height));
    KGL(DepthRange)(viewport_.MinZ, viewport_.MaxZ);
    int32_t w = std::max(0, scissor_.right - scissor_.left), h = std::max(0, scissor_.bottom - scissor_.top);
    int32_t sy = drawingToTexture_ ? scissor_.top : static_cast<int32_t>(th) - scissor_.bottom;
    KGL(Scissor)(scissor_.left, sy, w, h);
}

HRESULT IDirect3DDevice9::SetViewport(const D3DVIEWPORT9* vp) {
    ++counts_.setViewport;
    if (!vp) return D3DERR_INVALIDCALL;
    viewport_ = *vp;
    ApplyViewportAndScissor();
    return D3D_OK;
}

HRESULT IDirect3DDevice9::GetViewport(D3DVIEWPORT9* vp) const {
    if (!vp) return D3DERR_INVALIDCALL;
    *vp = viewport_;
    return D3D_OK;
}

HRESULT IDirect3DDevice9::SetScissorRect(const RECT* rect) {
    ++counts_.setScissorRect;
    if (!rect) return D3DERR_INVALIDCALL;
    scissor_ = *rect;
    ApplyViewportAndScissor();
    return D3D_OK;
}

HRESULT IDirect3DDevice9::GetScissorRect(RECT* rect) const {
    if (!rect) return D3DERR_INVALIDCALL;
    *rect = scissor_;
    return D3D_OK;
}

// ---------------------------------------------------------------- bindings

namespace {
int SamplerSlot(uint32_t sampler) {
    if (sampler < 16) return static_cast<int>(sampler);
    if (sampler >= D3DVERTEXTEXTURESAMPLER0 && sampler < D3DVERTEXTEXTURESAMPLER0 + 4)
        return 16 + static_cast<int>(sampler - D3DVERTEXTEXTURESAMPLER0);
    return -1;
}
template <typename T>
void Rebind(T*& slot, T* value) {
    if (value) value->AddRef();
    if (slot) slot->Release();
    slot = value;
}
}  // namespace

HRESULT IDirect3DDevice9::SetTexture(uint32_t sampler, IDirect3DBaseTexture9* texture) {
    ++counts_.setTexture;
    int slot = SamplerSlot(sampler);
    if (slot < 0) return D3DERR_INVALIDCALL;
    Rebind(textures_[slot], texture);
    samplerDirty_[slot] = true;
    return D3D_OK;
}

HRESULT IDirect3DDevice9::SetSamplerState(uint32_t sampler, D3DSAMPLERSTATETYPE type, uint32_t value) {
    ++counts_.setSamplerState;
    int slot = SamplerSlot(sampler);
    if (slot < 0 || type >= static_cast<uint32_t>(kD3dSamplerStateCount)) return D3DERR_INVALIDCALL;
    samp_[slot][type] = value;
    samplerDirty_[slot] = true;
    return D3D_OK;
}

void IDirect3DDevice9::ApplySampler(uint32_t slot) {
    GLuint s = glSamplers_[slot];
    const uint32_t* v = samp_[slot];
    bool mips = textures_[slot] && textures_[slot]->GetLevelCount() > 1;
    GLint mag = v[D3DSAMP_MAGFILTER] >= D3DTEXF_LINEAR ? GL_LINEAR : GL_NEAREST;
    bool minLinear = v[D3DSAMP_MINFILTER] >= D3DTEXF_LINEAR;
    GLint min = minLinear ? GL_LINEAR : GL_NEAREST;
    if (mips && v[D3DSAMP_MIPFILTER] == D3DTEXF_POINT)
        min = minLinear ? GL_LINEAR_MIPMAP_NEAREST : GL_NEAREST_MIPMAP_NEAREST;
    else if (mips && v[D3DSAMP_MIPFILTER] >= D3DTEXF_LINEAR)
        min = minLinear ? GL_LINEAR_MIPMAP_LINEAR : GL_NEAREST_MIPMAP_LINEAR;
    KGL(SamplerParameteri)(s, GL_TEXTURE_MAG_FILTER, mag);
    KGL(SamplerParameteri)(s, GL_TEXTURE_MIN_FILTER, min);
    KGL(SamplerParameteri)(s, GL_TEXTURE_WRAP_S, AddressGl(v[D3DSAMP_ADDRESSU]));
    KGL(SamplerParameteri)(s, GL_TEXTURE_WRAP_T, AddressGl(v[D3DSAMP_ADDRESSV]));
    KGL(SamplerParameteri)(s, GL_TEXTURE_WRAP_R, AddressGl(v[D3DSAMP_ADDRESSW]));
    uint32_t c = v[D3DSAMP_BORDERCOLOR];
    const float border[4] = {((c >> 16) & 255) / 255.f, ((c >> 8) & 255) / 255.f, (c & 255) / 255.f,
                             ((c >> 24) & 255) / 255.f};
    KGL(SamplerParameterfv)(s, GL_TEXTURE_BORDER_COLOR, border);
    KGL(ActiveTexture)(GL_TEXTURE0 + slot);
    IDirect3DBaseTexture9* t = textures_[slot];
    if (t) {
        KGL(BindTexture)(d3d9::GlTextureTarget(t->GetType()), t->GlName());
    } else {
        KGL(BindTexture)(GL_TEXTURE_2D, 0);
        KGL(BindTexture)(GL_TEXTURE_CUBE_MAP, 0);
        KGL(BindTexture)(GL_TEXTURE_3D, 0);
    }
    KGL(BindSampler)(slot, s);
    samplerDirty_[slot] = false;
}

HRESULT IDirect3DDevice9::SetStreamSource(uint32_t stream, IDirect3DVertexBuffer9* vb, uint32_t offset,
                                          uint32_t stride) {
    ++counts_.setStreamSource;
    if (stream > 3) return D3DERR_INVALIDCALL;
    Rebind(streams_[stream].vb, vb);
    streams_[stream].offset = offset;
    streams_[stream].stride = stride;
    return D3D_OK;
}

HRESULT IDirect3DDevice9::SetStreamSourceFreq(uint32_t stream, uint32_t) {
    return stream > 3 ? D3DERR_INVALIDCALL : D3D_OK;  // instancing is not used by the game
}

HRESULT IDirect3DDevice9::SetIndices(IDirect3DIndexBuffer9* ib) {
    ++counts_.setIndices;
    Rebind(indices_, ib);
    return D3D_OK;
}

HRESULT IDirect3DDevice9::SetVertexDeclaration(IDirect3DVertexDeclaration9* decl) {
    ++counts_.setVertexDeclaration;
    Rebind(decl_, decl);
    return D3D_OK;
}

HRESULT IDirect3DDevice9::SetVertexShader(IDirect3DVertexShader9* vs) {
    ++counts_.setVertexShader;
    if (vs && vs->IsPixel()) return D3DERR_INVALIDCALL;
    Rebind(vs_, vs);
    current_ = nullptr;
    return D3D_OK;
}

HRESULT IDirect3DDevice9::SetPixelShader(IDirect3DPixelShader9* ps) {
    ++counts_.setPixelShader;
    if (ps && !ps->IsPixel()) return D3DERR_INVALIDCALL;
    Rebind(ps_, ps);
    current_ = nullptr;
    return D3D_OK;
}

namespace {
HRESULT StoreConstants(float (*regs)[4], uint32_t* serials, uint32_t serial, uint32_t reg, const float* data,
                       uint32_t count) {
    if (!data || reg >= 256 || count > 256 - reg) return D3DERR_INVALIDCALL;
    std::memcpy(regs[reg], data, count * 16u);
    for (uint32_t i = 0; i < count; ++i) serials[reg + i] = serial;
    return D3D_OK;
}
}  // namespace

HRESULT IDirect3DDevice9::SetVertexShaderConstantF(uint32_t reg, const float* data, uint32_t count) {
    ++counts_.setConstantF;
    return StoreConstants(vc_, vcSerial_, ++serial_, reg, data, count);
}

HRESULT IDirect3DDevice9::SetPixelShaderConstantF(uint32_t reg, const float* data, uint32_t count) {
    ++counts_.setConstantF;
    return StoreConstants(pc_, pcSerial_, ++serial_, reg, data, count);
}

// Integer and boolean registers have no reader in our programs; they are accepted.
HRESULT IDirect3DDevice9::SetVertexShaderConstantI(uint32_t reg, const int32_t* data, uint32_t count) {
    return data && reg < 16 && count <= 16 - reg ? D3D_OK : D3DERR_INVALIDCALL;
}
HRESULT IDirect3DDevice9::SetPixelShaderConstantI(uint32_t reg, const int32_t* data, uint32_t count) {
    return data && reg < 16 && count <= 16 - reg ? D3D_OK : D3DERR_INVALIDCALL;
}
HRESULT IDirect3DDevice9::SetVertexShaderConstantB(uint32_t reg, const BOOL* data, uint32_t count) {
    return data && reg < 16 && count <= 16 - reg ? D3D_OK : D3DERR_INVALIDCALL;
}
HRESULT IDirect3DDevice9::SetPixelShaderConstantB(uint32_t reg, const BOOL* data, uint32_t count) {
    return data && reg < 16 && count <= 16 - reg ? D3D_OK : D3DERR_INVALIDCALL;
}

HRESULT IDirect3DDevice9::GetVertexShaderConstantF(uint32_t reg, float* data, uint32_t count) const {
    if (!data || reg >= 256 || count > 256 - reg) return D3DERR_INVALIDCALL;
    std::memcpy(data, vc_[reg], count * 16u);
    return D3D_OK;
}

HRESULT IDirect3DDevice9::GetPixelShaderConstantF(uint32_t reg, float* data, uint32_t count) const {
    if (!data || reg >= 256 || count > 256 - reg) return D3DERR_INVALIDCALL;
    std::memcpy(data, pc_[reg], count * 16u);
    return D3D_OK;
}

HRESULT IDirect3DDevice9::CreateVertexShader(const void* function, uint32_t size, IDirect3DVertexShader9** out) {
    if (!function || !out || size == 0) return D3DERR_INVALIDCALL;
    std::string body(static_cast<const char*>(function), size);
    GLuint s = Compile(GL_VERTEX_SHADER, body);
    if (!s) return D3DERR_INVALIDCALL;
    *out = new IDirect3DShader9(this, false, std::move(body), s, nextShaderId_++);
    return D3D_OK;
}

HRESULT IDirect3DDevice9::CreatePixelShader(const void* function, uint32_t size, IDirect3DPixelShader9** out) {
    if (!function || !out || size == 0) return D3DERR_INVALIDCALL;
    std::string body(static_cast<const char*>(function), size);
    GLuint s = Compile(GL_FRAGMENT_SHADER, body);
    if (!s) return D3DERR_INVALIDCALL;
    *out = new IDirect3DShader9(this, true, std::move(body), s, nextShaderId_++);
    return D3D_OK;
}

// ---------------------------------------------------------------- draws

uint32_t IDirect3DShader9::GlShaderWithoutAlphaTest() {
    if (!pixel_) return glShader_;
    if (!plainTried_) {
        plainTried_ = true;
        glShaderPlain_ = Compile(GL_FRAGMENT_SHADER, source_, false);
    }
    // A program whose plain kind does not build keeps its one kind.
    return glShaderPlain_ ? glShaderPlain_ : glShader_;
}

bool IDirect3DDevice9::AlphaTestInProgram() const {
    // Alpha test on needs the step unless its function passes all (an unknown
    // function keeps no fragment, as "never" does).
    if (GetD3dTestSwitches().alwaysAlphaTestPrograms.load()) return true;
    return rs_[D3DRS_ALPHATESTENABLE] != 0 && rs_[D3DRS_ALPHAFUNC] != D3DCMP_ALWAYS;
}

uint32_t IDirect3DDevice9::ProgramFor() {
    const bool alphaTest = AlphaTestInProgram();
    if (current_ && currentAlphaTest_ == alphaTest) return current_->gl;
    current_ = nullptr;
    auto key = std::make_pair(vs_ ? vs_->Id() : 0, (ps_ ? ps_->Id() : 0) * 2 + (alphaTest ? 1 : 0));
    auto it = programs_.find(key);
    if (it == programs_.end()) {
        Program p;
        GLuint prog = KGL(CreateProgram)();
        KGL(AttachShader)(prog, vs_ ? vs_->GlShader() : defaultVs_);
        GLuint pixel = alphaTest ? (ps_ ? ps_->GlShader() : defaultPs_)
                                 : (ps_ ? ps_->GlShaderWithoutAlphaTest() : defaultPlainPs_);
        KGL(AttachShader)(prog, pixel);
        KGL(LinkProgram)(prog);
        GLint ok = 0;
        KGL(GetProgramiv)(prog, GL_LINK_STATUS, &ok);
        if (!ok) {
            KGL(DeleteProgram)(prog);
            prog = 0;
        }
        p.gl = prog;
        it = programs_.emplace(key, p).first;
    }
    current_ = &it->second;
    currentAlphaTest_ = alphaTest;
    return current_->gl;
}

void IDirect3DDevice9::UploadConstants() {
    Program& p = *current_;
    if (p.synced != serial_) {
        auto send = [&](float (*regs)[4], const uint32_t* serials, GLint base) {
            int lo = -1, hi = -1;
            for (int i = 0; i < 256; ++i) {
                if (serials[i] > p.synced) {
                    if (lo < 0) lo = i;
                    hi = i;
                }
            }
            if (lo >= 0) {
                KGL(Uniform4fv)(base + lo, hi - lo + 1, regs[lo]);
                counts_.uploadedRegisters += static_cast<uint64_t>(hi - lo + 1);
            }
        };
        send(vc_, vcSerial_, 0);
        send(pc_, pcSerial_, 256);
        p.synced = serial_;
    }
    float fixed[8] = {rs_[D3DRS_ALPHATESTENABLE] ? 1.f : 0.f, static_cast<float>(rs_[D3DRS_ALPHAFUNC]),
                      static_cast<float>(rs_[D3DRS_ALPHAREF] & 0xFF), 0.f, drawingToTexture_ ? -1.f : 1.f,
                      BitsFloat(rs_[D3DRS_POINTSIZE]), 0.f, 0.f};
    if (GetD3dTestSwitches().alwaysAlphaTestPrograms.load() && !rs_[D3DRS_ALPHATESTENABLE]) {
        fixed[0] = 1.f;
        fixed[1] = static_cast<float>(D3DCMP_ALWAYS);
    }
    if (!p.fixedValid || std::memcmp(fixed, p.fixed, sizeof fixed) != 0) {
        // A program without the alpha-test step has no alpha register.
        if (currentAlphaTest_) KGL(Uniform4fv)(512, 1, fixed);
        KGL(Uniform4fv)(513, 1, fixed + 4);
        std::memcpy(p.fixed, fixed, sizeof fixed);
        p.fixedValid = true;
    }
}

bool IDirect3DDevice9::PrepareDraw() {
    if (lost_ || !decl_) return false;
    if (hasPending_.load()) FlushPendingGlWork();
    if (targetsDirty_) ApplyTargets();
    const Program* before = current_;
    GLuint prog = ProgramFor();
    const bool newProgram = current_ != before;
    if (!prog) return false;
    if (newProgram) KGL(UseProgram)(prog);
    UploadConstants();
    for (uint32_t i = 0; i < kD3dSamplerSlots; ++i) {
        IDirect3DBaseTexture9* t = textures_[i];
        if (samplerDirty_[i] || (t && (t->glName_ == 0 || t->cpuDirty_.load()))) ApplySampler(i);
    }
    for (auto* s : targets_)
        if (s && s->Container()) s->Container()->MarkGpuNewer();
    return true;
}

HRESULT IDirect3DDevice9::DrawPrimitive(D3DPRIMITIVETYPE type, uint32_t start, uint32_t primitives) {
    ++counts_.drawPrimitive;
    counts_.lastPrimitiveCount = primitives;
    counts_.vertices += VertexCount(type, primitives);
    if (!PrepareDraw()) return D3DERR_INVALIDCALL;
    GLuint vao = decl_->GlVertexArray();
    KGL(BindVertexArray)(vao);
    boundVao_ = vao;
    upVao_ = 0;
    for (uint32_t s = 0; s < 4; ++s) {
        if (streams_[s].vb)
            KGL(BindVertexBuffer)(s, streams_[s].vb->GlName(), streams_[s].offset,
                                  static_cast<GLsizei>(streams_[s].stride));
    }
    if (!RasterizingSkipped())
        KGL(DrawArrays)(PrimitiveGl(type), static_cast<GLint>(start),
                        static_cast<GLsizei>(VertexCount(type, primitives)));
    return D3D_OK;
}

HRESULT IDirect3DDevice9::DrawIndexedPrimitive(D3DPRIMITIVETYPE type, int32_t baseVertex, uint32_t, uint32_t,
                                               uint32_t startIndex, uint32_t primitives) {
    ++counts_.drawIndexedPrimitive;
    counts_.lastPrimitiveCount = primitives;
    counts_.vertices += VertexCount(type, primitives);
    if (!indices_ || !PrepareDraw()) return D3DERR_INVALIDCALL;
    GLuint vao = decl_->GlVertexArray();
    KGL(BindVertexArray)(vao);
    boundVao_ = vao;
    upVao_ = 0;
    for (uint32_t s = 0; s < 4; ++s) {
        if (streams_[s].vb)
            KGL(BindVertexBuffer)(s, streams_[s].vb->GlName(), streams_[s].offset,
                                  static_cast<GLsizei>(streams_[s].stride));
    }
    bool wide = indices_->IndexFormat() == D3DFMT_INDEX32;
    KGL(BindBuffer)(GL_ELEMENT_ARRAY_BUFFER, indices_->GlName());
    if (!RasterizingSkipped())
        KGL(DrawElementsBaseVertex)(PrimitiveGl(type), static_cast<GLsizei>(VertexCount(type, primitives)),
                                    wide ? GL_UNSIGNED_INT : GL_UNSIGNED_SHORT,
                                    reinterpret_cast<const void*>(static_cast<uintptr_t>(startIndex) * (wide ? 4u : 2u)),
                                    baseVertex);
    return D3D_OK;
}

HRESULT IDirect3DDevice9::DrawPrimitiveUP(D3DPRIMITIVETYPE type, uint32_t primitives, const void* data,
                                          uint32_t stride) {
    ++counts_.drawPrimitiveUP;
    counts_.lastPrimitiveCount = primitives;
    counts_.vertices += VertexCount(type, primitives);
    if (!data || stride == 0 || primitives == 0) return D3DERR_INVALIDCALL;
    uint32_t bytes = VertexCount(type, primitives) * stride;
    HRESULT result = D3D_OK;
    if (PrepareDraw()) {
        // Vertices go to the stream buffer at a multiple of the stride, so one
        // binding of the buffer serves every draw of that stride (the draw's first
        // vertex picks the place).
        uint32_t offset = (streamVboOffset_ + stride - 1) / stride * stride;
        KGL(BindBuffer)(GL_ARRAY_BUFFER, streamVbo_);
        if (bytes > streamVboSize_ || offset + bytes > streamVboSize_) {
            while (streamVboSize_ < bytes) streamVboSize_ *= 2;
            KGL(BufferData)(GL_ARRAY_BUFFER, streamVboSize_, nullptr, GL_STREAM_DRAW);  // orphan (or grow)
            offset = 0;
        }
        KGL(BufferSubData)(GL_ARRAY_BUFFER, offset, bytes, data);
        KGL(BindBuffer)(GL_ARRAY_BUFFER, 0);
        streamVboOffset_ = offset + bytes;
        const GLuint vao = decl_->GlVertexArray();
        if (vao != boundVao_) {
            KGL(BindVertexArray)(vao);
            boundVao_ = vao;
        }
        if (upVao_ != vao || upStride_ != stride) {
            KGL(BindVertexBuffer)(0, streamVbo_, 0, static_cast<GLsizei>(stride));
            upVao_ = vao;
            upStride_ = stride;
        }
        if (!RasterizingSkipped())
            KGL(DrawArrays)(PrimitiveGl(type), static_cast<GLint>(offset / stride),
                            static_cast<GLsizei>(VertexCount(type, primitives)));
    } else {
        result = D3DERR_INVALIDCALL;
    }
    // As on the original, stream 0 is unbound afterwards.
    if (streams_[0].vb) streams_[0].vb->Release();
    streams_[0] = Stream{};
    return result;
}

// ---------------------------------------------------------------- targets

HRESULT IDirect3DDevice9::GetBackBuffer(uint32_t swapChain, uint32_t index, D3DBACKBUFFER_TYPE,
                                        IDirect3DSurface9** out) {
    if (!out || swapChain != 0 || index != 0) return D3DERR_INVALIDCALL;
    backBuffer_->AddRef();
    *out = backBuffer_;
    return D3D_OK;
}

HRESULT IDirect3DDevice9::GetRenderTarget(uint32_t index, IDirect3DSurface9** out) {
    if (!out || index > 3) return D3DERR_INVALIDCALL;
    *out = targets_[index];
    if (!*out) return D3DERR_NOTAVAILABLE;
    (*out)->AddRef();
    return D3D_OK;
}

HRESULT IDirect3DDevice9::SetRenderTarget(uint32_t index, IDirect3DSurface9* surface) {
    ++counts_.setRenderTarget;
    if (index > 3 || (index == 0 && !surface)) return D3DERR_INVALIDCALL;
    if (surface && surface->GetKind() != IDirect3DSurface9::Kind::BackBuffer &&
        surface->GetKind() != IDirect3DSurface9::Kind::TextureLevel)
        return D3DERR_INVALIDCALL;
    Rebind(targets_[index], surface);
    targetsDirty_ = true;
    if (index == 0) {
        // A new first target resets the viewport and scissor to its full size.
        viewport_ = {0, 0, surface->Width(), surface->Height(), 0.f, 1.f};
        scissor_ = {0, 0, static_cast<int32_t>(surface->Width()), static_cast<int32_t>(surface->Height())};
    }
    return D3D_OK;
}

HRESULT IDirect3DDevice9::GetDepthStencilSurface(IDirect3DSurface9** out) {
    if (!out) return D3DERR_INVALIDCALL;
    *out = depth_;
    if (!depth_) return D3DERR_NOTAVAILABLE;
    depth_->AddRef();
    return D3D_OK;
}

HRESULT IDirect3DDevice9::SetDepthStencilSurface(IDirect3DSurface9* surface) {
    ++counts_.setDepthStencilSurface;
    if (surface && surface->GetKind() != IDirect3DSurface9::Kind::DepthStencil &&
        surface->GetKind() != IDirect3DSurface9::Kind::AutoDepth)
        return D3DERR_INVALIDCALL;
    Rebind(depth_, surface);
    targetsDirty_ = true;
    return D3D_OK;
}

void IDirect3DDevice9::ApplyTargets() {
    targetsDirty_ = false;
    bool toTexture = targets_[0] && targets_[0]->GetKind() == IDirect3DSurface9::Kind::TextureLevel;
    if (!toTexture) {
        KGL(BindFramebuffer)(GL_FRAMEBUFFER, 0);
    } else {
        KGL(BindFramebuffer)(GL_FRAMEBUFFER, fbo_);
        GLenum buffers[4];
        GLsizei n = 0;
        for (uint32_t i = 0; i < 4; ++i) {
            IDirect3DSurface9* s = targets_[i];
            if (s && s->GetKind() == IDirect3DSurface9::Kind::TextureLevel) {
                IDirect3DBaseTexture9* t = s->Container();
                GLenum target = t->GetType() == D3DRTYPE_CUBETEXTURE ? GL_TEXTURE_CUBE_MAP_POSITIVE_X + s->Face()
                                                                      : GL_TEXTURE_2D;
                KGL(FramebufferTexture2D)(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0 + i, target, t->GlName(),
                                          static_cast<GLint>(s->Level()));
                buffers[n++] = GL_COLOR_ATTACHMENT0 + i;
            } else {
                KGL(FramebufferTexture2D)(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0 + i, GL_TEXTURE_2D, 0, 0);
            }
        }
        KGL(DrawBuffers)(n, buffers);
        GLuint rb = 0;
        bool stencil = true;
        if (depth_ && depth_->GetKind() == IDirect3DSurface9::Kind::DepthStencil) {
            rb = depth_->GlRenderbuffer();
            stencil = d3d9::GlFormatOf(depth_->Format()).stencil;
        } else if (depth_) {
            // The automatic depth buffer stands beside the back buffer; drawing into a
            // texture gets a depth buffer of the texture's size in its place.
            auto key = std::make_pair(targets_[0]->Width(), targets_[0]->Height());
            auto it = scratchDepth_.find(key);
            if (it == scratchDepth_.end()) {
                GLuint n2 = 0;
                KGL(GenRenderbuffers)(1, &n2);
                KGL(BindRenderbuffer)(GL_RENDERBUFFER, n2);
                KGL(RenderbufferStorage)(GL_RENDERBUFFER, GL_DEPTH24_STENCIL8, static_cast<GLsizei>(key.first),
                                         static_cast<GLsizei>(key.second));
                KGL(BindRenderbuffer)(GL_RENDERBUFFER, 0);
                it = scratchDepth_.emplace(key, n2).first;
            }
            rb = it->second;
        }
        KGL(FramebufferRenderbuffer)(GL_FRAMEBUFFER, GL_DEPTH_STENCIL_ATTACHMENT, GL_RENDERBUFFER, 0);
        KGL(FramebufferRenderbuffer)(GL_FRAMEBUFFER, stencil ? GL_DEPTH_STENCIL_ATTACHMENT : GL_DEPTH_ATTACHMENT,
                                     GL_RENDERBUFFER, rb);
    }
    if (toTexture != drawingToTexture_) {
        drawingToTexture_ = toTexture;
        ApplyRenderStateToGl(D3DRS_CULLMODE);
    }
    ApplyViewportAndScissor();
}

// ---------------------------------------------------------------- creation

HRESULT IDirect3DDevice9::CreateTexture(uint32_t w, uint32_t h, uint32_t levels, uint32_t usage, D3DFORMAT format,
                                        D3DPOOL pool, IDirect3DTexture9** out, void*) {
    if (!out || w == 0 || h == 0 || w > maxTextureSize_ || h > maxTextureSize_ ||
        d3d9::GlFormatOf(format).internal == 0 || d3d9::IsDepthFormat(format))
        return D3DERR_INVALIDCALL;
    if (pool > D3DPOOL_SYSTEMMEM || ((usage & D3DUSAGE_RENDERTARGET) && pool != D3DPOOL_DEFAULT))
        return D3DERR_INVALIDCALL;
    uint32_t full = 1;
    while ((w >> full) || (h >> full)) ++full;
    if (levels == 0 || levels > full) levels = full;
    if (usage & D3DUSAGE_RENDERTARGET) levels = 1;
    auto* t = new IDirect3DBaseTexture9(this, D3DRTYPE_TEXTURE, w, h, 1, levels, usage, format, pool);
    if (OnDeviceThread())
        t->EnsureGl();
    else
        QueueGlWork(t);
    *out = t;
    return D3D_OK;
}

HRESULT IDirect3DDevice9::CreateCubeTexture(uint32_t edge, uint32_t levels, uint32_t usage, D3DFORMAT format,
                                            D3DPOOL pool, IDirect3DCubeTexture9** out, void*) {
    if (!out || edge == 0 || edge > maxTextureSize_ || d3d9::GlFormatOf(format).internal == 0 ||
        d3d9::IsDepthFormat(format) || pool > D3DPOOL_SYSTEMMEM)
        return D3DERR_INVALIDCALL;
    uint32_t full = 1;
    while (edge >> full) ++full;
    if (levels == 0 || levels > full) levels = full;
    if (usage & D3DUSAGE_RENDERTARGET) levels = 1;
    auto* t = new IDirect3DBaseTexture9(this, D3DRTYPE_CUBETEXTURE, edge, edge, 1, levels, usage, format, pool);
    if (OnDeviceThread())
        t->EnsureGl();
    else
        QueueGlWork(t);
    *out = t;
    return D3D_OK;
}

HRESULT IDirect3DDevice9::CreateVolumeTexture(uint32_t w, uint32_t h, uint32_t d, uint32_t levels, uint32_t usage,
                                              D3DFORMAT format, D3DPOOL pool, IDirect3DVolumeTexture9** out, void*) {
    if (!out || w == 0 || h == 0 || d == 0 || w > maxVolumeSize_ || h > maxVolumeSize_ || d > maxVolumeSize_ ||
        d3d9::GlFormatOf(format).internal == 0 ||
        d3d9::IsDepthFormat(format) || pool > D3DPOOL_SYSTEMMEM || (usage & D3DUSAGE_RENDERTARGET))
        return D3DERR_INVALIDCALL;
    uint32_t full = 1;
    while ((w >> full) || (h >> full) || (d >> full)) ++full;
    if (levels == 0 || levels > full) levels = full;
    auto* t = new IDirect3DBaseTexture9(this, D3DRTYPE_VOLUMETEXTURE, w, h, d, levels, usage, format, pool);
    if (OnDeviceThread())
        t->EnsureGl();
    else
        QueueGlWork(t);
    *out = t;
    return D3D_OK;
}

HRESULT IDirect3DDevice9::CreateDepthStencilSurface(uint32_t w, uint32_t h, D3DFORMAT format,
                                                    D3DMULTISAMPLE_TYPE ms, uint32_t, BOOL,
                                                    IDirect3DSurface9** out, void*) {
    if (!out || w == 0 || h == 0 || w > maxTextureSize_ || h > maxTextureSize_ || !d3d9::IsDepthFormat(format) ||
        ms != D3DMULTISAMPLE_NONE)
        return D3DERR_INVALIDCALL;
    auto* s = new IDirect3DSurface9(this, IDirect3DSurface9::Kind::DepthStencil, w, h, format, D3DPOOL_DEFAULT);
    if (OnDeviceThread())
        s->GlRenderbuffer();
    *out = s;
    return D3D_OK;
}

HRESULT IDirect3DDevice9::CreateVertexBuffer(uint32_t length, uint32_t usage, uint32_t, D3DPOOL pool,
                                             IDirect3DVertexBuffer9** out, void*) {
    if (!out || length == 0 || pool > D3DPOOL_SYSTEMMEM) return D3DERR_INVALIDCALL;
    *out = new IDirect3DBuffer9(this, length, usage, D3DFMT_UNKNOWN, pool);
    return D3D_OK;
}

HRESULT IDirect3DDevice9::CreateIndexBuffer(uint32_t length, uint32_t usage, D3DFORMAT format, D3DPOOL pool,
                                            IDirect3DIndexBuffer9** out, void*) {
    if (!out || length == 0 || pool > D3DPOOL_SYSTEMMEM || (format != D3DFMT_INDEX16 && format != D3DFMT_INDEX32))
        return D3DERR_INVALIDCALL;
    *out = new IDirect3DBuffer9(this, length, usage, format, pool);
    return D3D_OK;
}

HRESULT IDirect3DDevice9::CreateVertexDeclaration(const D3DVERTEXELEMENT9* elements,
                                                  IDirect3DVertexDeclaration9** out) {
    if (!elements || !out) return D3DERR_INVALIDCALL;
    std::vector<D3DVERTEXELEMENT9> list;
    for (int i = 0; i < 65; ++i) {
        list.push_back(elements[i]);
        if (elements[i].Stream == 0xFF) break;
        if (elements[i].Type >= D3DDECLTYPE_UNUSED || elements[i].Stream > 15) return D3DERR_INVALIDCALL;
    }
    if (list.back().Stream != 0xFF) return D3DERR_INVALIDCALL;
    *out = new IDirect3DVertexDeclaration9(this, std::move(list));
    return D3D_OK;
}

// ---------------------------------------------------------------- stand-in's own

void IDirect3DDevice9::QueueGlWork(IUnknownLike* resource) {
    if (!resource || OnDeviceThread()) return;
    resource->AddRef();
    std::lock_guard<std::mutex> lock(pendingMutex_);
    pending_.push_back(resource);
    hasPending_.store(true);
}

void IDirect3DDevice9::FlushPendingGlWork() {
    if (!OnDeviceThread() || !hasPending_.load()) return;
    std::vector<IUnknownLike*> work;
    {
        std::lock_guard<std::mutex> lock(pendingMutex_);
        work.swap(pending_);
        hasPending_.store(false);
    }
    for (IUnknownLike* r : work) {
        if (auto* t = dynamic_cast<IDirect3DBaseTexture9*>(r))
            t->GlName();
        else if (auto* b = dynamic_cast<IDirect3DBuffer9*>(r))
            b->GlName();
        r->Release();
    }
}

void IDirect3DDevice9::FinishGlWork() {
    if (!OnDeviceThread() || !context_ || !context_->MakeCurrent()) return;
    FlushPendingGlWork();
    KGL(Finish)();
}

void IDirect3DDevice9::GenerateMipmapsGl(IDirect3DBaseTexture9* texture) {
    if (!texture || !OnDeviceThread() || texture->GetLevelCount() < 2) return;
    GLenum target = d3d9::GlTextureTarget(texture->GetType());
    KGL(ActiveTexture)(GL_TEXTURE0 + 31);
    KGL(BindTexture)(target, texture->GlName());
    KGL(GenerateMipmap)(target);
    KGL(BindTexture)(target, 0);
    texture->MarkGpuNewer();
}

bool IDirect3DDevice9::ReadRenderTarget(IDirect3DSurface9* surface, std::vector<uint8_t>* bgra, uint32_t* w,
                                        uint32_t* h) {
    if (!surface || !bgra || !OnDeviceThread()) return false;
    uint32_t width = surface->Width(), height = surface->Height();
    bool flip = false;
    if (surface->GetKind() == IDirect3DSurface9::Kind::BackBuffer) {
        KGL(BindFramebuffer)(GL_READ_FRAMEBUFFER, 0);
        flip = true;
    } else if (surface->GetKind() == IDirect3DSurface9::Kind::TextureLevel &&
               surface->Container()->GetType() == D3DRTYPE_TEXTURE) {
        KGL(BindFramebuffer)(GL_READ_FRAMEBUFFER, copyFbo_[0]);
        KGL(FramebufferTexture2D)(GL_READ_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D,
                                  surface->Container()->GlName(), static_cast<GLint>(surface->Level()));
        KGL(ReadBuffer)(GL_COLOR_ATTACHMENT0);
    } else {
        return false;
    }
    bgra->assign(static_cast<size_t>(width) * height * 4, 0);
    KGL(ReadPixels)(0, 0, static_cast<GLsizei>(width), static_cast<GLsizei>(height), GL_BGRA, GL_UNSIGNED_BYTE,
                    bgra->data());
    if (flip) {
        std::vector<uint8_t> row(static_cast<size_t>(width) * 4);
        for (uint32_t y = 0; y < height / 2; ++y) {
            uint8_t* a = bgra->data() + static_cast<size_t>(y) * width * 4;
            uint8_t* b = bgra->data() + static_cast<size_t>(height - 1 - y) * width * 4;
            std::memcpy(row.data(), a, row.size());
            std::memcpy(a, b, row.size());
            std::memcpy(b, row.data(), row.size());
        }
    }
    KGL(BindFramebuffer)(GL_READ_FRAMEBUFFER, 0);
    targetsDirty_ = true;
    if (w) *w = width;
    if (h) *h = height;
    return true;
}

bool IDirect3DDevice9::CopySurface(IDirect3DSurface9* dst, IDirect3DSurface9* src) {
    if (!dst || !src || !OnDeviceThread()) return false;
    auto attach = [&](GLenum which, GLuint fbo, IDirect3DSurface9* s) -> bool {
        if (s->GetKind() == IDirect3DSurface9::Kind::BackBuffer) {
            KGL(BindFramebuffer)(which, 0);
            return true;
        }
        if (s->GetKind() != IDirect3DSurface9::Kind::TextureLevel) return false;
        IDirect3DBaseTexture9* t = s->Container();
        if (d3d9::IsBlockCompressed(t->Format())) return false;
        GLenum target = t->GetType() == D3DRTYPE_CUBETEXTURE ? GL_TEXTURE_CUBE_MAP_POSITIVE_X + s->Face()
                                                              : GL_TEXTURE_2D;
        KGL(BindFramebuffer)(which, fbo);
        KGL(FramebufferTexture2D)(which, GL_COLOR_ATTACHMENT0, target, t->GlName(), static_cast<GLint>(s->Level()));
        return true;
    };
    bool ok = attach(GL_READ_FRAMEBUFFER, copyFbo_[0], src) && attach(GL_DRAW_FRAMEBUFFER, copyFbo_[1], dst);
    if (ok) {
        if (src->GetKind() != IDirect3DSurface9::Kind::BackBuffer) KGL(ReadBuffer)(GL_COLOR_ATTACHMENT0);
        if (dst->GetKind() != IDirect3DSurface9::Kind::BackBuffer) {
            GLenum b = GL_COLOR_ATTACHMENT0;
            KGL(DrawBuffers)(1, &b);
        }
        // The back buffer's rows run bottom-up in GL, a texture's top-down.
        bool flip = (src->GetKind() == IDirect3DSurface9::Kind::BackBuffer) !=
                    (dst->GetKind() == IDirect3DSurface9::Kind::BackBuffer);
        GLint dw = static_cast<GLint>(dst->Width()), dh = static_cast<GLint>(dst->Height());
        bool same = src->Width() == dst->Width() && src->Height() == dst->Height();
        KGL(Disable)(GL_SCISSOR_TEST);
        KGL(BlitFramebuffer)(0, 0, static_cast<GLint>(src->Width()), static_cast<GLint>(src->Height()), 0,
                             flip ? dh : 0, dw, flip ? 0 : dh, GL_COLOR_BUFFER_BIT, same ? GL_NEAREST : GL_LINEAR);
        ApplyRenderStateToGl(D3DRS_SCISSORTESTENABLE);
        if (dst->Container()) dst->Container()->MarkGpuNewer();
    }
    KGL(BindFramebuffer)(GL_FRAMEBUFFER, 0);
    targetsDirty_ = true;
    return ok;
}
