// The render device over the Direct3D 9 stand-in, the render system and the
// device registration.
#include "port/render/render_device.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "platform/crt.h"
#include "platform/d3d9/d3d9.h"
#include "platform/d3dx9/d3dx9.h"
#include "port/qtx_path.h"
#include "port/shaders/shader_sources.h"

namespace Ostrel::RenderCore {
namespace {

RenderDevice* g_device = nullptr;
RenderSystemDirectX9* g_system = nullptr;

IDirect3DBaseTexture9* TextureOf(RenderTexture* t) {
    return t ? dynamic_cast<IDirect3DBaseTexture9*>(t->native) : nullptr;
}
IDirect3DSurface9* SurfaceOf(RenderTexture* t) { return t ? dynamic_cast<IDirect3DSurface9*>(t->native) : nullptr; }

uint32_t FloatToBits(float f) {
    uint32_t u;
    std::memcpy(&u, &f, 4);
    return u;
}

// Render-state ids whose values are booleans, and those passed unchanged.
bool IsBooleanState(int32_t id) {
    return id == kRsZEnable || id == kRsZWriteEnable || id == kRsAlphaTestEnable || id == kRsAlphaBlendEnable ||
           id == kRsStencilEnable || id == kRsMultiSampleAntialias;
}

uint32_t MapStateValue(int32_t id, uint32_t v) {
    switch (id) {
        case kRsFillMode: return ToD3dFill(static_cast<int32_t>(v));
        case kRsShadeMode: return ToD3dShade(static_cast<int32_t>(v));
        case kRsCullMode: return ToD3dCull(static_cast<int32_t>(v));
        case kRsZFunc:
        case kRsAlphaFunc:
        case kRsStencilFunc: return ToD3dCompare(static_cast<int32_t>(v));
        case kRsSrcBlend:
        case kRsDestBlend: return ToD3dBlend(static_cast<int32_t>(v));
        case kRsStencilFail:
        case kRsStencilZFail:
        case kRsStencilPass: return ToD3dStencilOp(static_cast<int32_t>(v));
        case kRsPointSize: return FloatToBits(static_cast<float>(v));
        default: return IsBooleanState(id) ? (v != 0 ? 1u : 0u) : v;
    }
}

uint32_t UnmapStateValue(int32_t id, uint32_t v) {
    switch (id) {
        case kRsFillMode: return static_cast<uint32_t>(FromD3dFill(v));
        case kRsShadeMode: return static_cast<uint32_t>(FromD3dShade(v));
        case kRsCullMode: return static_cast<uint32_t>(FromD3dCull(v));
        case kRsZFunc:
        case kRsAlphaFunc:
        case kRsStencilFunc: return static_cast<uint32_t>(FromD3dCompare(v));
        case kRsSrcBlend:
        case kRsDestBlend: return static_cast<uint32_t>(FromD3dBlend(v));
        case kRsStencilFail:
        case kRsStencilZFail:
        case kRsStencilPass: return static_cast<uint32_t>(FromD3dStencilOp(v));
        default: return IsBooleanState(id) ? (v != 0 ? 1u : 0u) : v;
    }
}

D3DPRESENT_PARAMETERS& PresentParams(DeviceCreatorDirectX9* c) {
    static_assert(sizeof(D3DPRESENT_PARAMETERS) <= sizeof(c->present), "present parameters fit");
    return *reinterpret_cast<D3DPRESENT_PARAMETERS*>(c->present);
}

}  // namespace

// ---------------------------------------------------------------- registration

RenderSystem* CreateRenderSystem() {
    auto* s = new RenderSystemDirectX9();
    g_system = s;
    return s;
}

RenderSystemDirectX9* GetRenderSystem() { return g_system; }

RenderDevice* CreateRenderDevice(const DeviceCreateParams& params) {
    auto* creator = new DeviceCreatorDirectX9(g_system ? g_system->Interface() : nullptr, params.window);
    if (creator->d3d) creator->CreateDevice(params);
    return new RenderDeviceDirectX9(creator);
}

bool RegisterRenderDevice(RenderDevice* device) {
    if (g_device) return false;
    g_device = device;
    if (device) device->Initialize();
    return true;
}

RenderDevice* GetRenderDevice() { return g_device; }

void ReleaseRenderDevice() {
    if (!g_device) return;
    g_device->Finalize();
    g_device = nullptr;
}

RenderDevice* StartRenderDevice(const DeviceCreateParams& params, std::string* error) {
    if (!g_system) CreateRenderSystem();
    if (!g_system->Interface()) {
        if (error) *error = "Direct3D could not be initialised.";
        return nullptr;
    }
    auto* device = static_cast<RenderDeviceDirectX9*>(CreateRenderDevice(params));
    if (!device->HasNativeDevice()) {
        delete device;
        if (error) *error = "Direct3D device creation failed.";
        return nullptr;
    }
    if (!RegisterRenderDevice(device)) {
        delete device;
        if (error) *error = "A render device is registered already.";
        return nullptr;
    }
    return device;
}

void StopRenderDevice() {
    RenderDevice* d = g_device;
    if (d) {
        // Finalize while registered, so resources still find their device.
        d->Finalize();
        g_device = nullptr;
        delete d;
    }
    delete g_system;
    g_system = nullptr;
}

// ---------------------------------------------------------------- render system

RenderSystemDirectX9::RenderSystemDirectX9() {
    d3d_ = Direct3DCreate9(D3D_SDK_VERSION);
    if (d3d_) {
        D3DDISPLAYMODE mode{};
        if (SUCCEEDED(d3d_->GetAdapterDisplayMode(0, &mode))) {
            width_ = static_cast<int>(mode.Width);
            height_ = static_cast<int>(mode.Height);
            refresh_ = static_cast<float>(mode.RefreshRate);
            format_ = FromD3dFormat(mode.Format);
        }
    }
}

RenderSystemDirectX9::~RenderSystemDirectX9() {
    if (d3d_) d3d_->Release();
    if (g_system == this) g_system = nullptr;
}

bool RenderSystemDirectX9::IsDisplayWide() const {
    if (height_ == 0) return false;
    float ratio = static_cast<float>(width_) / static_cast<float>(height_);
    return std::fabs(ratio - 1.7777778f) <= 0.00001f;
}

// ---------------------------------------------------------------- creator

DeviceCreatorDirectX9::~DeviceCreatorDirectX9() {
    if (device) device->Release();
}

bool DeviceCreatorDirectX9::CreateDevice(const DeviceCreateParams& p) {
    if (!d3d) return false;
    D3DPRESENT_PARAMETERS& pp = PresentParams(this);
    std::memset(&pp, 0, sizeof pp);
    pp.Windowed = p.fullScreen ? 0 : 1;
    pp.BackBufferWidth = static_cast<uint32_t>(std::max(0, p.width));
    pp.BackBufferHeight = static_cast<uint32_t>(std::max(0, p.height));
    pp.BackBufferCount = 1;
    pp.SwapEffect = D3DSWAPEFFECT_DISCARD;
    pp.BackBufferFormat = static_cast<D3DFORMAT>(ToD3dFormat(p.backBufferFormat));
    pp.EnableAutoDepthStencil = 1;
    pp.AutoDepthStencilFormat = static_cast<D3DFORMAT>(ToD3dFormat(p.depthStencilFormat));
    pp.MultiSampleType = static_cast<D3DMULTISAMPLE_TYPE>(ToD3dMultiSample(p.multiSample));
    pp.FullScreen_RefreshRateInHz = p.fullScreen ? static_cast<uint32_t>(p.refreshRate) : 0;
    pp.PresentationInterval = p.vsync ? D3DPRESENT_INTERVAL_DEFAULT : D3DPRESENT_INTERVAL_IMMEDIATE;
    const uint32_t adapter = static_cast<uint32_t>(p.adapter);
    if (FAILED(d3d->CheckDeviceMultiSampleType(adapter, D3DDEVTYPE_HAL, pp.BackBufferFormat, pp.Windowed,
                                               pp.MultiSampleType, nullptr)) ||
        FAILED(d3d->CheckDeviceMultiSampleType(adapter, D3DDEVTYPE_HAL, pp.AutoDepthStencilFormat, pp.Windowed,
                                               pp.MultiSampleType, nullptr)))
        return false;
    D3DDEVTYPE type = D3DDEVTYPE_HAL;
    uint32_t chosen = adapter;
    for (uint32_t i = 0; i < d3d->GetAdapterCount(); ++i) {
        D3DADAPTER_IDENTIFIER9 id;
        if (SUCCEEDED(d3d->GetAdapterIdentifier(i, 0, &id)) && std::strstr(id.Description, "PerfHUD")) {
            chosen = i;
            type = D3DDEVTYPE_REF;
            pp.Windowed = 1;
        }
    }
    if (FAILED(d3d->CreateDevice(chosen, type, window, D3DCREATE_HARDWARE_VERTEXPROCESSING, &pp, &device)))
        return false;
    D3DCAPS9 caps{};
    if (SUCCEEDED(device->GetDeviceCaps(&caps))) {
        uint32_t vs = caps.VertexShaderVersion & 0xFFFF, ps = caps.PixelShaderVersion & 0xFFFF;
        if (vs < 0x101) shaderLevel = 0;
        else if (vs < 0x200) shaderLevel = 1;
        else if (vs < 0x300 && ps < 0x300) shaderLevel = 2;
        else if (vs < 0x400 && ps < 0x400) shaderLevel = 3;
    }
    videoMemoryMB = 0;  // no video memory probe on this platform
    return true;
}

// ---------------------------------------------------------------- device base

RenderDevice::RenderDevice() : declarationCache_(new VertexDeclarationCache()) {}

RenderDevice::~RenderDevice() { delete declarationCache_; }

void RenderDevice::Finalize() {
    delete declarationCache_;
    declarationCache_ = nullptr;
    for (auto& l : lists_) l.clear();
}

void RenderDevice::AddResource(RenderResource* r, int32_t kind) {
    std::lock_guard<std::recursive_mutex> lock(listMutex_);
    if (kind >= 0 && kind < 11) lists_[kind].push_back(r);
}

void RenderDevice::RemoveResource(RenderResource* r) {
    std::lock_guard<std::recursive_mutex> lock(listMutex_);
    if (r->kind < 0 || r->kind >= 11) return;
    auto& l = lists_[r->kind];
    l.erase(std::remove(l.begin(), l.end(), r), l.end());
}

VertexDeclaration* RenderDevice::CreateVertexDeclaration(const VertexElement* elements, int32_t count) {
    if (!elements || count < 1) return nullptr;
    if (!declarationCache_) declarationCache_ = new VertexDeclarationCache();
    for (auto& e : declarationCache_->entries) {
        if (e.count != count) continue;
        bool same = true;
        for (int32_t i = 0; i < count && same; ++i) {
            const VertexElement& a = e.elements[static_cast<size_t>(i)];
            const VertexElement& b = elements[i];
            same = a.stream == b.stream && a.offset == b.offset && a.type == b.type && a.method == b.method &&
                   a.usage == b.usage && a.usageIndex == b.usageIndex;
        }
        if (same) return e.declaration;
    }
    auto* decl = new VertexDeclaration();
    decl->Build(this, elements, count);
    std::vector<VertexElement> copy(elements, elements + std::min(count, 64));
    declarationCache_->entries.push_back({count, std::move(copy), decl});
    return decl;
}

void RenderDevice::BeginProgram(const ShaderProgramPair& pair) {
    SetProgram(pair);
    ++lockDepth_;
}

void RenderDevice::EndProgram() {
    --lockDepth_;
    ClearShaders();
}

bool RenderDevice::IsProgramLocked() const { return lockDepth_ > 0; }

// ---------------------------------------------------------------- D3D9 device

RenderDeviceDirectX9::RenderDeviceDirectX9(DeviceCreatorDirectX9* creator) : creator_(creator) {
    const D3DPRESENT_PARAMETERS& pp = PresentParams(creator);
    settings_.windowed = pp.Windowed == 1 ? 1 : 0;
    settings_.width = static_cast<int32_t>(pp.BackBufferWidth);
    settings_.height = static_cast<int32_t>(pp.BackBufferHeight);
    settings_.backBufferFormat = FromD3dFormat(pp.BackBufferFormat);
    settings_.depthStencilFormat = FromD3dFormat(pp.AutoDepthStencilFormat);
    settings_.multiSample = FromD3dMultiSample(pp.MultiSampleType);
    settings_.vsync =
        pp.PresentationInterval == D3DPRESENT_INTERVAL_DEFAULT || pp.PresentationInterval == D3DPRESENT_INTERVAL_ONE;
    shaderLevel_ = creator->shaderLevel;
    videoMemoryMB_ = creator->videoMemoryMB;
    device_ = creator->device;
    std::fill(std::begin(stateUnset_), std::end(stateUnset_), 1);
}

RenderDeviceDirectX9::~RenderDeviceDirectX9() {
    if (creator_) Finalize();
}

void RenderDeviceDirectX9::Initialize() {
    currentProgram_ = new ShaderProgramPair();
    table_ = new DeviceResourceTable(this);
    cacheEnabled_ = 1;
    ResetBindings();
    ApplyDefaultRenderStates();
}

void RenderDeviceDirectX9::Finalize() {
    delete caps_;
    caps_ = nullptr;
    delete table_;
    table_ = nullptr;
    delete currentProgram_;
    currentProgram_ = nullptr;
    if (device_) {
        // Unbind everything the device holds before the shared objects go.
        for (int s = 0; s < 4; ++s) device_->SetStreamSource(static_cast<uint32_t>(s), nullptr, 0, 0);
        device_->SetIndices(nullptr);
        device_->SetVertexDeclaration(nullptr);
        device_->SetVertexShader(nullptr);
        device_->SetPixelShader(nullptr);
        for (uint32_t i = 0; i < 16; ++i) device_->SetTexture(i, nullptr);
        device_->FinishGlWork();
    }
    RenderDevice::Finalize();
    delete creator_;
    creator_ = nullptr;
    device_ = nullptr;
}

DeviceCapsSummary RenderDeviceDirectX9::GetCaps() {
    if (!caps_) {
        caps_ = new DeviceCapsSummary{};
        D3DCAPS9 c{};
        if (device_) device_->GetDeviceCaps(&c);
        caps_->maxTextureWidth = caps_->maxTextureWidth2 = caps_->maxTextureWidth3 =
            static_cast<int32_t>(c.MaxTextureWidth);
        caps_->maxTextureHeight = caps_->maxTextureHeight2 = caps_->maxTextureHeight3 =
            static_cast<int32_t>(c.MaxTextureHeight);
        caps_->constant8 = 8;
        caps_->constant64 = 64;
        caps_->constantMinus1 = -1;
        caps_->maxPrimitiveCount = static_cast<int32_t>(c.MaxPrimitiveCount);
        caps_->maxVertexIndex = static_cast<int32_t>(c.MaxVertexIndex);
        caps_->maxStreams = static_cast<int32_t>(c.MaxStreams);
        caps_->maxVertexShaderConst = caps_->maxVertexShaderConst2 = static_cast<int32_t>(c.MaxVertexShaderConst);
    }
    return *caps_;
}

void RenderDeviceDirectX9::GetSettings(DeviceSettings* out) const {
    if (out) *out = settings_;
}

bool RenderDeviceDirectX9::ApplySettings(const DeviceSettings& s, OnDeviceLostFunc* lost, OnDeviceResetFunc* reset) {
    if (!ResetDevice(s, lost, reset)) return false;
    settings_ = s;
    return true;
}

void RenderDeviceDirectX9::BeginScene() {
    if (device_) device_->BeginScene();
}
void RenderDeviceDirectX9::EndScene() {
    if (device_) device_->EndScene();
}

int32_t RenderDeviceDirectX9::Present() {
    return device_ ? device_->Present(nullptr, nullptr, nullptr, nullptr) : D3DERR_INVALIDCALL;
}

void RenderDeviceDirectX9::Clear(uint32_t flags, uint32_t color, float depth, uint32_t stencil) {
    if (!device_ || (flags & 7) == 0) return;
    device_->Clear(0, nullptr, flags & 7, color, depth, stencil);
}

bool GeneralProgramsOnly = false;

void RenderDeviceDirectX9::ReleaseProgramVariants(PixelShaderObject* s) {
    for (int n = 0; n < 5; ++n) {
        if (s->lightVariants[n]) s->lightVariants[n]->Release();
        s->lightVariants[n] = nullptr;
        s->lightVariantTried[n] = false;
    }
}

// A point-light program whose first n lights alone are on (pixel registers 1-5,
// on at x >= 0.5, as the program reads them) is drawn with its variant for n
// lights; any other program, or another pattern of lights, with the program bound.
void RenderDeviceDirectX9::ChooseProgramVariant() {
    PixelShaderObject* ps = currentPs_;
    if (!ps || !ps->native) return;
    IDirect3DShader9* want = nullptr;
    if (ps->pointLightVariants && !GeneralProgramsOnly) {
        float regs[5][4] = {};
        device_->GetPixelShaderConstantF(1, &regs[0][0], 5);
        int n = 0;
        while (n < 5 && !(regs[n][0] < 0.5f)) ++n;
        bool prefix = true;
        for (int i = n; i < 5; ++i)
            if (!(regs[i][0] < 0.5f)) prefix = false;
        if (prefix && n < 5) {
            if (!ps->lightVariantTried[n]) {
                ps->lightVariantTried[n] = true;
                const std::string text = PointLightVariantText(ps->name.c_str(), n);
                IDirect3DShader9* sh = nullptr;
                if (!text.empty() &&
                    SUCCEEDED(device_->CreatePixelShader(text.data(), static_cast<uint32_t>(text.size()), &sh)))
                    ps->lightVariants[n] = sh;
            }
            want = ps->lightVariants[n];
        }
    }
    if (want != boundVariant_) {
        device_->SetPixelShader(want ? want : ps->Shader());
        boundVariant_ = want;
    }
}

bool RenderDeviceDirectX9::DrawVertexBuffer(VertexDeclaration* decl, VertexBuffer* vb, int32_t firstVertex,
                                            int32_t vertexCount, IndexBuffer* ib, int32_t firstIndex,
                                            int32_t indexCount) {
    if (!device_ || !vb || !vb->native) return false;
    ChooseProgramVariant();
    int32_t prims = PrimitiveCount(vb->primitiveType, indexCount > 0 ? indexCount : vertexCount);
    auto* buffer = dynamic_cast<IDirect3DBuffer9*>(vb->native);
    if (!cacheEnabled_ || boundStreams_[0].buffer != vb->native || boundStreams_[0].stride != vb->stride) {
        device_->SetStreamSource(0, buffer, 0, static_cast<uint32_t>(vb->stride));
        boundStreams_[0] = {vb->native, vb->stride};
    }
    if (!cacheEnabled_ || boundDecl_ != decl) {
        device_->SetVertexDeclaration(decl ? decl->native : nullptr);
        boundDecl_ = decl;
    }
    const auto type = static_cast<D3DPRIMITIVETYPE>(ToD3dPrimitive(vb->primitiveType));
    if (ib && ib->native && indexCount > 0) {
        if (!cacheEnabled_ || boundIndices_ != ib->native) {
            device_->SetIndices(dynamic_cast<IDirect3DBuffer9*>(ib->native));
            boundIndices_ = ib->native;
        }
        return SUCCEEDED(device_->DrawIndexedPrimitive(type, firstVertex, 0, static_cast<uint32_t>(vertexCount),
                                                       static_cast<uint32_t>(firstIndex),
                                                       static_cast<uint32_t>(prims)));
    }
    return SUCCEEDED(device_->DrawPrimitive(type, static_cast<uint32_t>(firstVertex), static_cast<uint32_t>(prims)));
}

bool RenderDeviceDirectX9::DrawFromMemory(VertexDeclaration* decl, int32_t type, int32_t primitiveCount,
                                          const void* data, int32_t stride) {
    if (!device_ || primitiveCount < 1 || !data || stride < 1) return false;
    ChooseProgramVariant();
    if (!cacheEnabled_ || boundDecl_ != decl) {
        device_->SetVertexDeclaration(decl ? decl->native : nullptr);
        boundDecl_ = decl;
    }
    HRESULT hr = device_->DrawPrimitiveUP(static_cast<D3DPRIMITIVETYPE>(ToD3dPrimitive(type)),
                                          static_cast<uint32_t>(primitiveCount), data, static_cast<uint32_t>(stride));
    boundStreams_[0] = {};  // the draw unbinds stream 0
    return SUCCEEDED(hr);
}

bool RenderDeviceDirectX9::GetRenderState(int32_t id, uint32_t* value) const {
    if (!device_ || !value || id < 0 || id >= kRenderStateCount) return false;
    uint32_t v = 0;
    device_->GetRenderState(static_cast<D3DRENDERSTATETYPE>(ToD3dRenderState(id)), &v);
    *value = UnmapStateValue(id, v);
    return true;
}

void RenderDeviceDirectX9::SetRenderState(int32_t id, uint32_t value) {
    if (id < 0 || id >= kRenderStateCount) return;
    if (cacheEnabled_) {
        if (stateUnset_[id]) {
            stateValues_[id] = value;
            stateUnset_[id] = 0;
        } else if (stateValues_[id] == value) {
            return;
        } else {
            stateValues_[id] = value;
        }
    }
    if (device_)
        device_->SetRenderState(static_cast<D3DRENDERSTATETYPE>(ToD3dRenderState(id)), MapStateValue(id, value));
}

bool RenderDeviceDirectX9::GetRenderStateRaw(int32_t id, uint32_t* value) const {
    if (!device_ || !value || id < 0 || id >= kRenderStateCount) return false;
    return SUCCEEDED(device_->GetRenderState(static_cast<D3DRENDERSTATETYPE>(ToD3dRenderState(id)), value));
}

void RenderDeviceDirectX9::SetRenderStateRaw(int32_t id, uint32_t value) {
    if (!device_ || id < 0 || id >= kRenderStateCount) return;
    device_->SetRenderState(static_cast<D3DRENDERSTATETYPE>(ToD3dRenderState(id)), value);
}

void RenderDeviceDirectX9::GetViewport(ViewRect* out) const {
    if (!out) return;
    D3DVIEWPORT9 vp{};
    if (device_) device_->GetViewport(&vp);
    *out = {static_cast<float>(vp.X), static_cast<float>(vp.Y), static_cast<float>(vp.Width),
            static_cast<float>(vp.Height)};
}

void RenderDeviceDirectX9::SetViewport(const ViewRect& r) {
    if (!device_) return;
    // Each float is truncated toward zero; the depth range is always 0 to 1.
    auto trunc = [](float f) { return static_cast<uint32_t>(crt::FloatToInt(f)); };
    D3DVIEWPORT9 vp{trunc(r.x), trunc(r.y), trunc(r.width), trunc(r.height), 0.f, 1.f};
    device_->SetViewport(&vp);
}

void RenderDeviceDirectX9::GetScissor(ViewRect* out) const {
    if (!out) return;
    RECT rc{};
    if (device_) device_->GetScissorRect(&rc);
    *out = {static_cast<float>(rc.left), static_cast<float>(rc.top), static_cast<float>(rc.right - rc.left),
            static_cast<float>(rc.bottom - rc.top)};
}

void RenderDeviceDirectX9::SetScissor(const ViewRect& r) {
    if (!device_) return;
    int32_t x = crt::FloatToInt(r.x), y = crt::FloatToInt(r.y);
    int32_t w = crt::FloatToInt(r.width), h = crt::FloatToInt(r.height);
    RECT rc{x, y, x + w, y + h};
    device_->SetRenderState(D3DRS_SCISSORTESTENABLE, (rc.right > rc.left && rc.bottom > rc.top) ? 1 : 0);
    device_->SetScissorRect(&rc);
}

void RenderDeviceDirectX9::SaveDepthSurface(RenderTexture* holder) {
    if (!device_ || !holder) return;
    if (holder->native) holder->native->Release(), holder->native = nullptr;
    IDirect3DSurface9* s = nullptr;
    if (SUCCEEDED(device_->GetDepthStencilSurface(&s))) holder->native = s;
}

void RenderDeviceDirectX9::SetDepthSurface(RenderTexture* holder) {
    if (device_ && holder && SurfaceOf(holder)) device_->SetDepthStencilSurface(SurfaceOf(holder));
}

void RenderDeviceDirectX9::RestoreDepthSurface(RenderTexture* holder) {
    if (!device_ || !holder) return;
    device_->SetDepthStencilSurface(SurfaceOf(holder));
    if (holder->native) holder->native->Release(), holder->native = nullptr;
}

void RenderDeviceDirectX9::SaveRenderTarget(RenderTexture* holder, int32_t index) {
    if (!device_ || !holder || index < 0 || index > 3) return;
    if (holder->native) holder->native->Release(), holder->native = nullptr;
    IDirect3DSurface9* s = nullptr;
    if (SUCCEEDED(device_->GetRenderTarget(static_cast<uint32_t>(index), &s))) holder->native = s;
}

void RenderDeviceDirectX9::SetRenderTarget(RenderTexture* texture, int32_t index) {
    if (!device_ || !texture || !TextureOf(texture) || index < 0 || index > 3) return;
    IDirect3DSurface9* s = nullptr;
    if (SUCCEEDED(TextureOf(texture)->GetSurfaceLevel(0, 0, &s))) {
        device_->SetRenderTarget(static_cast<uint32_t>(index), s);
        s->Release();
    }
}

void RenderDeviceDirectX9::SetRenderTargetLevel(RenderTexture* texture, int32_t index, int32_t level) {
    if (!device_ || index < 0 || index > 3) return;
    if (!texture || !TextureOf(texture)) {
        device_->SetRenderTarget(static_cast<uint32_t>(index), nullptr);
        return;
    }
    IDirect3DSurface9* s = nullptr;
    if (SUCCEEDED(TextureOf(texture)->GetSurfaceLevel(0, static_cast<uint32_t>(level), &s))) {
        device_->SetRenderTarget(static_cast<uint32_t>(index), s);
        s->Release();
    }
}

void RenderDeviceDirectX9::RestoreRenderTarget(RenderTexture* holder, int32_t index) {
    if (!device_ || !holder || index < 0 || index > 3) return;
    device_->SetRenderTarget(static_cast<uint32_t>(index), SurfaceOf(holder));
    if (holder->native) holder->native->Release(), holder->native = nullptr;
}

void RenderDeviceDirectX9::PushRenderTargets(const RenderTargetSet& targets) {
    if (!table_) return;
    for (int i = 0; i < 4; ++i) SaveRenderTarget(table_->holders[i], i);
    SaveDepthSurface(table_->holders[4]);
    for (int i = 0; i < 4; ++i)
        if (targets.color[i]) SetRenderTarget(targets.color[i], i);
    if (targets.depth && SurfaceOf(targets.depth)) SetDepthSurface(targets.depth);
    for (int i = 0; i < 4; ++i) table_->pushed[i] = targets.color[i];
    table_->pushed[4] = targets.depth;
}

void RenderDeviceDirectX9::PopRenderTargets(bool resolve) {
    if (!table_) return;
    if (resolve) {
        for (int i = 0; i < 4; ++i)
            if (table_->pushed[i]) ResolveRenderTarget(table_->pushed[i], i);
        if (table_->pushed[4]) ResolveDepthSurface(table_->pushed[4]);
    }
    // Target 0 first: the device refuses to leave it empty.
    for (int i = 0; i < 4; ++i) RestoreRenderTarget(table_->holders[i], i);
    RestoreDepthSurface(table_->holders[4]);
}

void RenderDeviceDirectX9::SetVertexShader(VertexShaderObject* vs) {
    if (IsProgramLocked() || !vs || !device_ || !currentProgram_) return;
    if (!(currentVs_ && currentVs_->native == vs->native)) device_->SetVertexShader(vs->Shader());
    boundVs_ = vs->Shader();
    currentVs_ = vs;
    currentProgram_->vertex = vs;
}

void RenderDeviceDirectX9::ClearVertexShader() {
    if (IsProgramLocked() || !device_) return;
    device_->SetVertexShader(nullptr);
    boundVs_ = nullptr;
    currentVs_ = nullptr;
    if (currentProgram_) currentProgram_->vertex = nullptr;
}

void RenderDeviceDirectX9::SetPixelShader(PixelShaderObject* ps) {
    if (IsProgramLocked() || !ps || !device_ || !currentProgram_) return;
    if (!(currentPs_ && currentPs_->native == ps->native) || boundVariant_) device_->SetPixelShader(ps->Shader());
    boundVariant_ = nullptr;
    boundPs_ = ps->Shader();
    currentPs_ = ps;
    currentProgram_->pixel = ps;
}

void RenderDeviceDirectX9::ClearPixelShader() {
    if (IsProgramLocked() || !device_) return;
    device_->SetPixelShader(nullptr);
    boundPs_ = nullptr;
    boundVariant_ = nullptr;
    currentPs_ = nullptr;
    if (currentProgram_) currentProgram_->pixel = nullptr;
}

void RenderDeviceDirectX9::GetProgram(ShaderProgramPair* out) const {
    if (out) *out = {currentVs_, currentPs_};
}

void RenderDeviceDirectX9::SetProgram(const ShaderProgramPair& pair) { SetShaders(pair.vertex, pair.pixel); }

void RenderDeviceDirectX9::SetShaders(VertexShaderObject* vs, PixelShaderObject* ps) {
    SetVertexShader(vs);
    SetPixelShader(ps);
}

void RenderDeviceDirectX9::ClearShaders() {
    ClearVertexShader();
    ClearPixelShader();
}

namespace {
D3DXHANDLE LookUp(ShaderObject* shader, const char* name, const void** cache) {
    if (!shader || !shader->constants || !name) return nullptr;
    if (cache && *cache) return *cache;
    D3DXHANDLE h = shader->constants->GetConstantByName(nullptr, name);
    if (cache) *cache = h;
    return h;
}
}  // namespace

bool RenderDeviceDirectX9::BindNamedSampler(ShaderObject* shader, const char* name, RenderTexture* texture,
                                            const SamplerStates& states, int32_t* registerCache) {
    int32_t reg = registerCache ? *registerCache : -1;
    if (reg < 0) {
        D3DXHANDLE h = LookUp(shader, name, nullptr);
        D3DXCONSTANT_DESC desc{};
        if (!h || FAILED(shader->constants->GetConstantDesc(h, &desc, nullptr)) || desc.RegisterSet != D3DXRS_SAMPLER)
            return false;
        reg = static_cast<int32_t>(desc.RegisterIndex);
        if (registerCache) *registerCache = reg;
    }
    SetSamplerTexture(reg >= 16 ? 0 : 1, reg >= 16 ? reg - 16 : reg, texture, states);
    return true;
}

bool RenderDeviceDirectX9::SetNamedMatrix(ShaderObject* s, const char* name, const float* m, const void** cache) {
    D3DXHANDLE h = LookUp(s, name, cache);
    return h && SUCCEEDED(s->constants->SetMatrix(device_, h, m));
}
bool RenderDeviceDirectX9::SetNamedVector(ShaderObject* s, const char* name, const float* v, const void** cache) {
    D3DXHANDLE h = LookUp(s, name, cache);
    return h && SUCCEEDED(s->constants->SetVector(device_, h, v));
}
bool RenderDeviceDirectX9::SetNamedFloat(ShaderObject* s, const char* name, float v, const void** cache) {
    D3DXHANDLE h = LookUp(s, name, cache);
    return h && SUCCEEDED(s->constants->SetFloat(device_, h, v));
}
bool RenderDeviceDirectX9::SetNamedInt(ShaderObject* s, const char* name, int32_t v, const void** cache) {
    D3DXHANDLE h = LookUp(s, name, cache);
    return h && SUCCEEDED(s->constants->SetInt(device_, h, v));
}
bool RenderDeviceDirectX9::SetNamedBool(ShaderObject* s, const char* name, int32_t v, const void** cache) {
    D3DXHANDLE h = LookUp(s, name, cache);
    return h && SUCCEEDED(s->constants->SetBool(device_, h, v != 0));
}

int RenderDeviceDirectX9::SamplerSlot(int32_t d3dSampler) const {
    if (d3dSampler >= 0 && d3dSampler < 16) return d3dSampler;
    if (d3dSampler >= 257 && d3dSampler < 261) return 16 + d3dSampler - 257;
    return -1;
}

void RenderDeviceDirectX9::SetSamplerTexture(int32_t kind, int32_t reg, RenderTexture* texture,
                                             const SamplerStates& st) {
    if (!device_) return;
    const int32_t sampler = kind == 0 ? reg + 257 : reg;
    const int slot = SamplerSlot(sampler);
    if (slot < 0) return;
    SamplerBinding& b = boundSamplers_[slot];
    if (!texture || !texture->native) {
        device_->SetTexture(static_cast<uint32_t>(sampler), nullptr);
        b = SamplerBinding{};
        return;
    }
    if (!cacheEnabled_ || b.texture != texture->native) {
        device_->SetTexture(static_cast<uint32_t>(sampler), TextureOf(texture));
        b.texture = texture->native;
    }
    const D3DSAMPLERSTATETYPE types[7] = {D3DSAMP_MINFILTER, D3DSAMP_MAGFILTER, D3DSAMP_MIPFILTER,  D3DSAMP_ADDRESSU,
                                          D3DSAMP_ADDRESSV,  D3DSAMP_ADDRESSW,  D3DSAMP_BORDERCOLOR};
    const uint32_t values[7] = {ToD3dFilter(static_cast<int32_t>(st.minFilter)),
                                ToD3dFilter(static_cast<int32_t>(st.magFilter)),
                                ToD3dFilter(static_cast<int32_t>(st.mipFilter)),
                                ToD3dAddress(static_cast<int32_t>(st.addressU)),
                                ToD3dAddress(static_cast<int32_t>(st.addressV)),
                                ToD3dAddress(static_cast<int32_t>(st.addressW)),
                                st.borderColor};
    for (int i = 0; i < 7; ++i) {
        if (!cacheEnabled_ || b.states[i] != values[i]) {
            device_->SetSamplerState(static_cast<uint32_t>(sampler), types[i], values[i]);
            b.states[i] = values[i];
        }
    }
}

void RenderDeviceDirectX9::SetMatrixConstant(int32_t kind, int32_t reg, const float* m) {
    SetShaderConstants(kind, reg, m, 16);
}

void RenderDeviceDirectX9::SetVectorConstant(int32_t kind, int32_t reg, const float* v) {
    SetShaderConstants(kind, reg, v, 4);
}

void RenderDeviceDirectX9::SetShaderConstants(int32_t kind, int32_t reg, const float* data, int32_t floatCount) {
    if (!device_ || !data || reg < 0 || floatCount < 1) return;
    // A partial register still sends the four floats that start it.
    const uint32_t regs = static_cast<uint32_t>((floatCount + 3) / 4);
    if (kind == 0) device_->SetVertexShaderConstantF(static_cast<uint32_t>(reg), data, regs);
    else if (kind == 1) device_->SetPixelShaderConstantF(static_cast<uint32_t>(reg), data, regs);
}

void RenderDeviceDirectX9::SetIntConstants(int32_t kind, int32_t reg, const int32_t* data, int32_t count) {
    if (!device_ || !data || reg < 0 || count < 1) return;
    const uint32_t regs = static_cast<uint32_t>((count + 3) / 4);
    if (kind == 0) device_->SetVertexShaderConstantI(static_cast<uint32_t>(reg), data, regs);
    else if (kind == 1) device_->SetPixelShaderConstantI(static_cast<uint32_t>(reg), data, regs);
}

void RenderDeviceDirectX9::SetBoolConstants(int32_t kind, int32_t reg, uint8_t value, int32_t count) {
    if (!device_ || reg < 0 || count < 1) return;
    // One value is given; it is sent once for each register asked for, so the call
    // never reads past it.
    const uint32_t regs = static_cast<uint32_t>((count + 3) / 4);
    BOOL values[16];
    for (auto& v : values) v = value ? 1 : 0;
    if (regs > 16) return;
    if (kind == 0) device_->SetVertexShaderConstantB(static_cast<uint32_t>(reg), values, regs);
    else if (kind == 1) device_->SetPixelShaderConstantB(static_cast<uint32_t>(reg), values, regs);
}

bool RenderDeviceDirectX9::TestAndReset(OnDeviceLostFunc* lost, OnDeviceResetFunc* reset) {
    if (!device_) return false;
    HRESULT hr = device_->TestCooperativeLevel();
    if (hr == D3D_OK) return true;
    if (hr == D3DERR_DEVICELOST || hr == D3DERR_DRIVERINTERNALERROR) return false;
    if (hr == D3DERR_DEVICENOTRESET) return ResetDevice(settings_, lost, reset);
    return true;
}

bool RenderDeviceDirectX9::ResetDevice(const DeviceSettings& s, OnDeviceLostFunc* lost, OnDeviceResetFunc* reset) {
    if (!creator_ || !device_) return false;
    ResetBindings();
    if (lost) (*lost)();
    D3DPRESENT_PARAMETERS& pp = PresentParams(creator_);
    pp.Windowed = s.windowed ? 1 : 0;
    if (FAILED(device_->Reset(&pp))) return false;
    if (reset) (*reset)();
    return true;
}

void RenderDeviceDirectX9::ResetBindings() {
    boundDecl_ = nullptr;
    if (device_) {
        device_->SetVertexDeclaration(nullptr);
        for (uint32_t s = 0; s < 4; ++s) device_->SetStreamSource(s, nullptr, 0, 0);
        device_->SetIndices(nullptr);
        for (uint32_t i = 0; i < 4; ++i) device_->SetTexture(257 + i, nullptr);
        for (uint32_t i = 0; i < 16; ++i) device_->SetTexture(i, nullptr);
        device_->SetVertexShader(nullptr);
        device_->SetPixelShader(nullptr);
    }
    for (auto& b : boundStreams_) b = StreamBinding{};
    boundIndices_ = nullptr;
    for (auto& b : boundSamplers_) b = SamplerBinding{};
    boundVs_ = boundPs_ = nullptr;
    boundVariant_ = nullptr;
    currentVs_ = nullptr;
    currentPs_ = nullptr;
    if (currentProgram_) *currentProgram_ = ShaderProgramPair{};
    std::fill(std::begin(stateUnset_), std::end(stateUnset_), 1);
}

void RenderDeviceDirectX9::ReleaseDeviceResources() {
    if (!table_) return;
    std::lock_guard<std::recursive_mutex> lock(listMutex_);
    for (auto& [r, rec] : table_->records) {
        if (r->native) r->native->Release(), r->native = nullptr;
    }
}

void RenderDeviceDirectX9::RestoreDeviceResources() {
    ApplyDefaultRenderStates();
    if (!table_) return;
    std::lock_guard<std::recursive_mutex> lock(listMutex_);
    std::vector<DeviceResourceRecord> records;
    for (auto& [r, rec] : table_->records) records.push_back(rec);
    for (const DeviceResourceRecord& rec : records) {
        auto* t = dynamic_cast<RenderTexture*>(rec.resource);
        if (!t || t->native) continue;
        // The object is re-created in place; its fields keep their values.
        int32_t keepType = t->type;
        if (rec.kind == 0) {
            t->Create(rec.textureType, rec.width, rec.height, rec.depth, rec.format, rec.levels, rec.pool,
                      rec.stateFlags);
        } else if (rec.kind == 3) {
            t->CreateRenderTarget(rec.width, rec.height, rec.format, 0, rec.cube != 0);
        } else if (rec.kind == 4) {
            t->CreateDepthSurface(rec.width, rec.height, rec.depth);
        }
        if (!t->native) t->type = keepType;
    }
}

bool RenderDeviceDirectX9::SaveBackBuffer(const char* path, int32_t format) {
    if (!device_ || !path) return false;
    IDirect3DSurface9* s = nullptr;
    if (FAILED(device_->GetBackBuffer(0, 0, D3DBACKBUFFER_TYPE_MONO, &s))) return false;
    std::string resolved = QTX_ResolvePath(path);
    HRESULT hr =
        D3DXSaveSurfaceToFileA(resolved.c_str(), static_cast<D3DXIMAGE_FILEFORMAT>(format), s, nullptr, nullptr);
    s->Release();
    return SUCCEEDED(hr);
}

void RenderDeviceDirectX9::GenerateMipLevels(RenderTexture* texture) {
    if (TextureOf(texture)) D3DXFilterTexture(TextureOf(texture), nullptr, 0, D3DX_DEFAULT);
}

bool RenderDeviceDirectX9::CreateDeclarationObject(VertexDeclaration* decl,
                                                   const std::vector<VertexElement>& elements) {
    if (!device_ || !decl) return false;
    std::vector<D3DVERTEXELEMENT9> list;
    for (const VertexElement& e : elements) {
        if (e.stream == 255 || list.size() >= 63) break;
        list.push_back({static_cast<uint16_t>(e.stream), static_cast<uint16_t>(e.offset), static_cast<uint8_t>(e.type),
                        static_cast<uint8_t>(e.method), static_cast<uint8_t>(ToD3dDeclUsage(e.usage)),
                        static_cast<uint8_t>(e.usageIndex)});
    }
    list.push_back(D3DDECL_END());
    IDirect3DVertexDeclaration9* d = nullptr;
    if (FAILED(device_->CreateVertexDeclaration(list.data(), &d))) return false;
    decl->native = d;
    return true;
}

void RenderDeviceDirectX9::ReleaseDeclarationObject(VertexDeclaration* decl) {
    if (!decl || !decl->native) return;
    if (boundDecl_ == decl) {
        if (device_) device_->SetVertexDeclaration(nullptr);
        boundDecl_ = nullptr;
    }
    decl->native->Release();
    decl->native = nullptr;
}

bool RenderDeviceDirectX9::CreateVertexBufferObject(VertexBuffer* vb, const void* data, int32_t count, int32_t stride,
                                                    bool isStatic) {
    if (!device_ || !vb || count < 1 || stride < 1) return false;
    const uint32_t length = static_cast<uint32_t>(count) * static_cast<uint32_t>(stride);
    IDirect3DBuffer9* b = nullptr;
    if (FAILED(device_->CreateVertexBuffer(length, D3DUSAGE_WRITEONLY | (isStatic ? 0 : D3DUSAGE_DYNAMIC), 0,
                                           isStatic ? D3DPOOL_MANAGED : D3DPOOL_DEFAULT, &b, nullptr)))
        return false;
    if (data) {
        void* p = nullptr;
        if (SUCCEEDED(b->Lock(0, 0, &p, isStatic ? 0 : (D3DLOCK_DISCARD | D3DLOCK_NOSYSLOCK)))) {
            std::memcpy(p, data, length);
            b->Unlock();
        }
    }
    vb->native = b;
    return true;
}

void RenderDeviceDirectX9::ReleaseVertexBufferObject(VertexBuffer* vb) {
    if (!vb || !vb->native) return;
    for (auto& s : boundStreams_)
        if (s.buffer == vb->native) {
            s = StreamBinding{};
            if (device_)
                for (uint32_t i = 0; i < 4; ++i) device_->SetStreamSource(i, nullptr, 0, 0);
        }
    vb->native->Release();
    vb->native = nullptr;
}

bool RenderDeviceDirectX9::LockVertexBuffer(VertexBuffer* vb, int32_t offset, int32_t size, void** out, int32_t mode) {
    auto* b = vb ? dynamic_cast<IDirect3DBuffer9*>(vb->native) : nullptr;
    if (!b || offset < 0 || size < 0) return false;
    uint32_t flags = ToD3dLockFlags(mode) | (vb->memoryClass == 0 ? D3DLOCK_NOSYSLOCK : 0);
    return SUCCEEDED(b->Lock(static_cast<uint32_t>(offset), static_cast<uint32_t>(size), out, flags));
}

void RenderDeviceDirectX9::UnlockVertexBuffer(VertexBuffer* vb) {
    if (auto* b = vb ? dynamic_cast<IDirect3DBuffer9*>(vb->native) : nullptr) b->Unlock();
}

bool RenderDeviceDirectX9::CreateIndexBufferObject(IndexBuffer* ib, const void* data, int32_t count, int32_t indexSize,
                                                   bool isStatic) {
    if (!device_ || !ib || count < 1) return false;
    const uint32_t length = static_cast<uint32_t>(count) * static_cast<uint32_t>(indexSize);
    IDirect3DBuffer9* b = nullptr;
    if (FAILED(device_->CreateIndexBuffer(length, D3DUSAGE_WRITEONLY | (isStatic ? 0 : D3DUSAGE_DYNAMIC),
                                          indexSize == 2 ? D3DFMT_INDEX16 : D3DFMT_INDEX32,
                                          isStatic ? D3DPOOL_MANAGED : D3DPOOL_DEFAULT, &b, nullptr)))
        return false;
    if (data) {
        void* p = nullptr;
        if (SUCCEEDED(b->Lock(0, 0, &p, isStatic ? 0 : (D3DLOCK_DISCARD | D3DLOCK_NOSYSLOCK)))) {
            std::memcpy(p, data, length);
            b->Unlock();
        }
    }
    ib->native = b;
    return true;
}

void RenderDeviceDirectX9::ReleaseIndexBufferObject(IndexBuffer* ib) {
    if (!ib || !ib->native) return;
    if (boundIndices_ == ib->native) {
        boundIndices_ = nullptr;
        if (device_) device_->SetIndices(nullptr);
    }
    ib->native->Release();
    ib->native = nullptr;
}

bool RenderDeviceDirectX9::LockIndexBuffer(IndexBuffer* ib, int32_t offset, int32_t size, void** out, int32_t mode) {
    auto* b = ib ? dynamic_cast<IDirect3DBuffer9*>(ib->native) : nullptr;
    if (!b || offset < 0 || size < 0) return false;
    uint32_t flags = ToD3dLockFlags(mode) | (ib->memoryClass == 0 ? D3DLOCK_NOSYSLOCK : 0);
    return SUCCEEDED(b->Lock(static_cast<uint32_t>(offset), static_cast<uint32_t>(size), out, flags));
}

void RenderDeviceDirectX9::UnlockIndexBuffer(IndexBuffer* ib) {
    if (auto* b = ib ? dynamic_cast<IDirect3DBuffer9*>(ib->native) : nullptr) b->Unlock();
}

void RenderDeviceDirectX9::AddRecord(RenderResource* r, const DeviceResourceRecord& rec) {
    if (!table_) return;
    std::lock_guard<std::recursive_mutex> lock(listMutex_);
    if (table_->records.count(r)) return;
    table_->records.emplace(r, rec);
}

bool RenderDeviceDirectX9::CreateTexture(RenderTexture* t, int32_t type, int32_t* width, int32_t* height,
                                         int32_t* depth, int32_t* format, int32_t* levels, int32_t pool,
                                         int32_t* flags) {
    if (!device_ || !t || !width || !height || !depth || !format || !levels) return false;
    const int32_t askedLevels = *levels;
    const uint32_t n = askedLevels == 0 ? D3DX_DEFAULT : static_cast<uint32_t>(askedLevels);
    const auto fmt = static_cast<D3DFORMAT>(ToD3dFormat(*format));
    const auto d3dPool = static_cast<D3DPOOL>(ToD3dPool(pool));
    IDirect3DBaseTexture9* tex = nullptr;
    HRESULT hr;
    if (type == 1)
        hr = D3DXCreateTexture(device_, static_cast<uint32_t>(*width), static_cast<uint32_t>(*height), n, 0, fmt,
                               d3dPool, &tex);
    else if (type == 2) hr = D3DXCreateCubeTexture(device_, static_cast<uint32_t>(*width), n, 0, fmt, d3dPool, &tex);
    else if (type == 3)
        hr = D3DXCreateVolumeTexture(device_, static_cast<uint32_t>(*width), static_cast<uint32_t>(*height),
                                     static_cast<uint32_t>(*depth), n, 0, fmt, d3dPool, &tex);
    else return false;
    if (flags) *flags |= 3;
    if (FAILED(hr) || !tex) return false;
    *width = static_cast<int32_t>(tex->Width());
    *height = static_cast<int32_t>(tex->Height());
    *depth = type == 3 ? static_cast<int32_t>(tex->Depth()) : 0;
    *levels = static_cast<int32_t>(tex->GetLevelCount());
    *format = FromD3dFormat(tex->Format());
    t->native = tex;
    if (pool == kPoolDefault) {
        DeviceResourceRecord rec;
        rec.resource = t;
        rec.kind = 0;
        rec.textureType = type;
        rec.width = *width;
        rec.height = *height;
        rec.format = *format;
        rec.depth = *depth;
        rec.levels = askedLevels;
        rec.pool = pool;
        rec.stateFlags = flags ? *flags : 3;
        AddRecord(t, rec);
    }
    return true;
}

bool RenderDeviceDirectX9::CreateTextureFromMemory(RenderTexture* t, int32_t type, const void* data, int32_t size,
                                                   int32_t* width, int32_t* height, int32_t* depth, int32_t* format,
                                                   int32_t* levels, int32_t* flags) {
    if (!device_ || !t || !data || size <= 0 || !width || !height || !depth || !format || !levels) return false;
    const uint32_t n = *levels == 0 ? D3DX_DEFAULT : static_cast<uint32_t>(*levels);
    const auto fmt = static_cast<D3DFORMAT>(ToD3dFormat(*format));
    IDirect3DBaseTexture9* tex = nullptr;
    HRESULT hr;
    const auto sz = static_cast<uint32_t>(size);
    if (type == 1)
        hr =
            D3DXCreateTextureFromFileInMemoryEx(device_, data, sz, D3DX_DEFAULT, D3DX_DEFAULT, n, 0, fmt,
                                                D3DPOOL_MANAGED, D3DX_DEFAULT, D3DX_DEFAULT, 0, nullptr, nullptr, &tex);
    else if (type == 2)
        hr = D3DXCreateCubeTextureFromFileInMemoryEx(device_, data, sz, D3DX_DEFAULT, n, 0, fmt, D3DPOOL_MANAGED,
                                                     D3DX_DEFAULT, D3DX_DEFAULT, 0, nullptr, nullptr, &tex);
    else if (type == 3)
        hr = D3DXCreateVolumeTextureFromFileInMemoryEx(device_, data, sz, D3DX_DEFAULT, D3DX_DEFAULT, D3DX_DEFAULT, n,
                                                       0, fmt, D3DPOOL_MANAGED, D3DX_DEFAULT, D3DX_DEFAULT, 0, nullptr,
                                                       nullptr, &tex);
    else return false;
    if (flags) *flags |= 3;
    if (FAILED(hr) || !tex) return false;
    *width = static_cast<int32_t>(tex->Width());
    *height = static_cast<int32_t>(tex->Height());
    *depth = type == 3 ? static_cast<int32_t>(tex->Depth()) : 1;
    *levels = static_cast<int32_t>(tex->GetLevelCount());
    *format = FromD3dFormat(tex->Format());
    t->native = tex;
    return true;
}

void RenderDeviceDirectX9::ReleaseTexture(RenderTexture* t) {
    if (!t) return;
    std::lock_guard<std::recursive_mutex> lock(listMutex_);
    if (t->native) {
        // A texture bound to a sampler is unbound first.
        for (int i = 0; i < 20; ++i) {
            if (boundSamplers_[i].texture == t->native) {
                if (device_) device_->SetTexture(i < 16 ? static_cast<uint32_t>(i) : 257u + (i - 16), nullptr);
                boundSamplers_[i] = SamplerBinding{};
            }
        }
        t->native->Release();
        t->native = nullptr;
    }
    lockedSurfaces_.erase(t);
    if (table_) table_->records.erase(t);
}

bool RenderDeviceDirectX9::LockTexture(RenderTexture* t, int32_t level, void** bits, int32_t* pitch, const float* rect,
                                       int32_t mode) {
    IDirect3DBaseTexture9* tex = TextureOf(t);
    if (!tex || !bits || !pitch || level < 0 || static_cast<uint32_t>(level) >= tex->GetLevelCount()) return false;
    std::lock_guard<std::recursive_mutex> lock(listMutex_);
    if (lockedSurfaces_.count(t)) return false;
    RECT rc;
    if (rect)
        rc = {crt::FloatToInt(rect[0]), crt::FloatToInt(rect[1]), crt::FloatToInt(rect[2]), crt::FloatToInt(rect[3])};
    D3DLOCKED_RECT lr;
    if (FAILED(tex->LockRect(0, static_cast<uint32_t>(level), &lr, rect ? &rc : nullptr, ToD3dLockFlags(mode))))
        return false;
    *bits = lr.pBits;
    *pitch = lr.Pitch;
    lockedSurfaces_[t] = level;
    return true;
}

void RenderDeviceDirectX9::UnlockTexture(RenderTexture* t) {
    std::lock_guard<std::recursive_mutex> lock(listMutex_);
    auto it = lockedSurfaces_.find(t);
    if (it == lockedSurfaces_.end()) return;
    if (IDirect3DBaseTexture9* tex = TextureOf(t)) tex->UnlockRect(0, static_cast<uint32_t>(it->second));
    lockedSurfaces_.erase(it);
}

int32_t RenderDeviceDirectX9::TexelOffset(RenderTexture* t, int32_t x, int32_t y, int32_t pitch) const {
    const int32_t b = t ? FormatBitsPerPixel(t->format) : 0;
    if (t && IsBlockFormat(t->format)) return (b * x) / 8 + y * pitch;
    return ((b + 7) / 8) * x + y * pitch;
}

// The named constants of a program, read from the program's own text.
static void ReadConstantTable(IDirect3DShader9* shader, ID3DXConstantTable** table) {
    uint32_t n = 0;
    shader->GetFunction(nullptr, &n);
    std::vector<char> bytes(n);
    shader->GetFunction(bytes.data(), &n);
    D3DXGetShaderConstantTable(bytes.data(), n, table);
}

bool RenderDeviceDirectX9::CreateVertexShader(VertexShaderObject* s, const void* code, int32_t size) {
    if (!device_ || !s || !code || size <= 0) return false;
    IDirect3DShader9* sh = nullptr;
    if (FAILED(device_->CreateVertexShader(code, static_cast<uint32_t>(size), &sh))) return false;
    s->native = sh;
    ReadConstantTable(sh, &s->constants);
    return true;
}

void RenderDeviceDirectX9::ReleaseVertexShader(VertexShaderObject* s) {
    if (!s) return;
    if (currentVs_ == s) {
        currentVs_ = nullptr;
        if (currentProgram_) currentProgram_->vertex = nullptr;
        if (device_) device_->SetVertexShader(nullptr);
    }
    if (s->native) s->native->Release(), s->native = nullptr;
    if (s->constants) s->constants->Release(), s->constants = nullptr;
}

bool RenderDeviceDirectX9::CreatePixelShader(PixelShaderObject* s, const void* code, int32_t size) {
    if (!device_ || !s || !code || size <= 0) return false;
    IDirect3DShader9* sh = nullptr;
    if (FAILED(device_->CreatePixelShader(code, static_cast<uint32_t>(size), &sh))) return false;
    s->native = sh;
    ReadConstantTable(sh, &s->constants);
    return true;
}

void RenderDeviceDirectX9::ReleasePixelShader(PixelShaderObject* s) {
    if (!s) return;
    if (currentPs_ == s) {
        currentPs_ = nullptr;
        boundVariant_ = nullptr;
        if (currentProgram_) currentProgram_->pixel = nullptr;
        if (device_) device_->SetPixelShader(nullptr);
    }
    ReleaseProgramVariants(s);
    if (s->native) s->native->Release(), s->native = nullptr;
    if (s->constants) s->constants->Release(), s->constants = nullptr;
}

bool RenderDeviceDirectX9::CopyBackBufferToTexture(RenderTexture* t) {
    IDirect3DBaseTexture9* tex = TextureOf(t);
    if (!device_ || !tex || t->width != settings_.width || t->height != settings_.height || IsBlockFormat(t->format))
        return false;
    IDirect3DSurface9 *back = nullptr, *dst = nullptr;
    if (FAILED(device_->GetBackBuffer(0, 0, D3DBACKBUFFER_TYPE_MONO, &back))) return false;
    bool ok = false;
    if (SUCCEEDED(tex->GetSurfaceLevel(0, 0, &dst))) {
        ok = SUCCEEDED(D3DXLoadSurfaceFromSurface(dst, nullptr, nullptr, back, nullptr, nullptr, D3DX_DEFAULT, 0));
        dst->Release();
    }
    back->Release();
    return ok;
}

bool RenderDeviceDirectX9::CopyDepthBufferToTexture(RenderTexture* t) {
    IDirect3DBaseTexture9* tex = TextureOf(t);
    if (!device_ || !tex || t->width != settings_.width || t->height != settings_.height) return false;
    IDirect3DSurface9 *depth = nullptr, *dst = nullptr;
    if (FAILED(device_->GetDepthStencilSurface(&depth))) return false;
    bool ok = false;
    if (SUCCEEDED(tex->GetSurfaceLevel(0, 0, &dst))) {
        ok = SUCCEEDED(D3DXLoadSurfaceFromSurface(dst, nullptr, nullptr, depth, nullptr, nullptr, D3DX_DEFAULT, 0));
        dst->Release();
    }
    depth->Release();
    return ok;
}

bool RenderDeviceDirectX9::CopyTextureSurface(RenderTexture* dst, RenderTexture* src) {
    IDirect3DBaseTexture9 *d = TextureOf(dst), *s = TextureOf(src);
    if (!device_ || !d || !s) return false;
    IDirect3DSurface9 *ds = nullptr, *ss = nullptr;
    bool ok = false;
    if (SUCCEEDED(d->GetSurfaceLevel(0, 0, &ds)) && SUCCEEDED(s->GetSurfaceLevel(0, 0, &ss)))
        ok = SUCCEEDED(D3DXLoadSurfaceFromSurface(ds, nullptr, nullptr, ss, nullptr, nullptr, D3DX_DEFAULT, 0));
    if (ds) ds->Release();
    if (ss) ss->Release();
    return ok;
}

bool RenderDeviceDirectX9::CopyTextureTexels(RenderTexture* dst, RenderTexture* src) {
    if (!dst || !src || !dst->IsCreated() || !src->IsCreated()) return false;
    if (dst->levels != src->levels || dst->width != src->width || dst->height != src->height ||
        dst->format != src->format || IsBlockFormat(dst->format))
        return false;
    const int32_t bytes = (FormatBitsPerPixel(dst->format) + 7) / 8;
    int32_t w = dst->width, h = dst->height;
    for (int32_t level = 0; level < dst->levels; ++level) {
        void *sb = nullptr, *db = nullptr;
        int32_t sp = 0, dp = 0;
        if (!LockTexture(src, level, &sb, &sp, nullptr, kLockReadOnly)) return false;
        if (!LockTexture(dst, level, &db, &dp, nullptr, kLockDiscard)) {
            UnlockTexture(src);
            return false;
        }
        for (int32_t y = 0; y < h; ++y)
            for (int32_t x = 0; x < w; ++x)
                std::memcpy(static_cast<uint8_t*>(db) + TexelOffset(dst, x, y, dp),
                            static_cast<const uint8_t*>(sb) + TexelOffset(src, x, y, sp), static_cast<size_t>(bytes));
        UnlockTexture(src);
        UnlockTexture(dst);
        w = std::max(1, w / 2);
        h = std::max(1, h / 2);
    }
    return true;
}

bool RenderDeviceDirectX9::CreateDepthStencilSurface(RenderTexture* holder, int32_t width, int32_t height,
                                                     int32_t format, int32_t* memoryClass, int32_t* flags) {
    if (!device_ || !holder) return false;
    IDirect3DSurface9* s = nullptr;
    if (FAILED(device_->CreateDepthStencilSurface(
            static_cast<uint32_t>(width), static_cast<uint32_t>(height), static_cast<D3DFORMAT>(ToD3dFormat(format)),
            static_cast<D3DMULTISAMPLE_TYPE>(ToD3dMultiSample(settings_.multiSample)), 0, 1, &s, nullptr)))
        return false;
    holder->native = s;
    if (memoryClass) *memoryClass = 0;
    if (flags) *flags |= 3;
    DeviceResourceRecord rec;
    rec.resource = holder;
    rec.kind = 4;
    rec.textureType = -1;
    rec.width = width;
    rec.height = height;
    rec.format = 0;
    rec.depth = format;  // a depth surface keeps its format here
    rec.levels = 1;
    rec.pool = 0;
    rec.stateFlags = flags ? *flags : 3;
    AddRecord(holder, rec);
    return true;
}

bool RenderDeviceDirectX9::CreateRenderTargetTexture(RenderTexture* t, int32_t width, int32_t height, int32_t format,
                                                     int32_t* memoryClass, int32_t* flags, bool cube) {
    if (!device_ || !t) return false;
    IDirect3DBaseTexture9* tex = nullptr;
    const auto fmt = static_cast<D3DFORMAT>(ToD3dFormat(format));
    HRESULT hr = cube ? device_->CreateCubeTexture(static_cast<uint32_t>(width), 1, D3DUSAGE_RENDERTARGET, fmt,
                                                   D3DPOOL_DEFAULT, &tex, nullptr)
                      : device_->CreateTexture(static_cast<uint32_t>(width), static_cast<uint32_t>(height), 1,
                                               D3DUSAGE_RENDERTARGET, fmt, D3DPOOL_DEFAULT, &tex, nullptr);
    if (FAILED(hr)) return false;
    t->native = tex;
    if (memoryClass) *memoryClass = 0;
    if (flags) *flags |= 3;
    DeviceResourceRecord rec;
    rec.resource = t;
    rec.kind = 3;
    rec.textureType = -1;
    rec.width = width;
    rec.height = height;
    rec.format = format;
    rec.depth = 0;
    rec.levels = 1;
    rec.pool = 0;
    rec.stateFlags = flags ? *flags : 3;
    rec.cube = cube ? 1 : 0;
    AddRecord(t, rec);
    return true;
}

bool RenderDeviceDirectX9::SaveTexture(const char* path, RenderTexture* t, int32_t format) {
    if (!path || !TextureOf(t)) return false;
    std::string resolved = QTX_ResolvePath(path);
    return SUCCEEDED(
        D3DXSaveTextureToFileA(resolved.c_str(), static_cast<D3DXIMAGE_FILEFORMAT>(format), TextureOf(t), nullptr));
}

void RenderDeviceDirectX9::ApplyDefaultRenderStates() {
    for (int32_t id = 0; id < kRenderStateCount; ++id) SetRenderState(id, kDefaultRenderStates[id]);
}

}  // namespace Ostrel::RenderCore
