// Resource objects of the render engine.
#include <algorithm>
#include <cstring>

#include "platform/d3d9/d3d9.h"
#include "platform/d3dx9/d3dx9.h"
#include "port/render/render_device.h"

namespace Ostrel::RenderCore {

// ---------------------------------------------------------------- base

RenderResource::RenderResource() = default;

RenderResource::~RenderResource() {
    if (kind != 11) {
        if (RenderDevice* d = GetRenderDevice()) d->RemoveResource(this);
    }
}

void RenderResource::Register(int32_t listKind) {
    kind = listKind;
    if (RenderDevice* d = GetRenderDevice()) d->AddResource(this, listKind);
    else kind = 11;
}

// ---------------------------------------------------------------- textures

int32_t TextureByteSize(int32_t format, int32_t w, int32_t h, int32_t d, int32_t n, bool cube) {
    const int64_t b = FormatBitsPerPixel(format);
    int64_t total = 0;
    for (int32_t i = 0; i < n; ++i) {
        total += b * w * h * d;
        w = w / 2 < 1 ? 1 : w / 2;
        h = h / 2 < 1 ? 1 : h / 2;
        d = d / 2 < 1 ? 1 : d / 2;
    }
    if (cube) total *= 6;
    return static_cast<int32_t>(total / 8);
}

RenderTexture::RenderTexture() { Register(0); }

RenderTexture::~RenderTexture() { Release(); }

bool RenderTexture::Create(int32_t t, int32_t w, int32_t h, int32_t d, int32_t f, int32_t n, int32_t pool,
                           int32_t usage) {
    RenderDevice* dev = GetRenderDevice();
    if (!dev || IsCreated() || t < 1 || t > 3 || w < 1 || (h < 1 && t != 2) || (d < 1 && t == 3) || pool < 0 ||
        pool > 2)
        return false;
    int32_t rw = w, rh = h, rd = d, rf = f, rn = n, flags = usage;
    if (!dev->CreateTexture(this, t, &rw, &rh, &rd, &rf, &rn, pool, &flags)) return false;
    type = t;
    width = rw;
    height = rh;
    depth = t == 3 ? rd : 1;
    if (rf >= 1 && rf <= 31) format = rf;
    levels = rn;
    memoryClass = pool;
    stateFlags = flags;
    byteSize = TextureByteSize(format, width, height, depth, levels, t == 2);
    return true;
}

bool RenderTexture::CreateRenderTarget(int32_t w, int32_t h, int32_t f, int32_t memClass, bool cube) {
    RenderDevice* dev = GetRenderDevice();
    if (!dev || IsCreated() || w < 1 || h < 1 || memClass < 0) return false;
    int32_t mc = memClass, flags = 0;
    if (!dev->CreateRenderTargetTexture(this, w, h, f, &mc, &flags, cube)) return false;
    type = cube ? 2 : 1;
    targetKind = 3;
    width = w;
    height = h;
    depth = 1;
    if (f >= 1 && f <= 31) format = f;
    levels = 1;
    memoryClass = 0;
    stateFlags = flags;
    byteSize = TextureByteSize(format, w, h, 1, 1, cube);
    return true;
}

bool RenderTexture::CreateDepthSurface(int32_t w, int32_t h, int32_t f) {
    RenderDevice* dev = GetRenderDevice();
    if (!dev || IsCreated() || w < 1 || h < 1) return false;
    int32_t mc = 0, flags = 0;
    if (!dev->CreateDepthStencilSurface(this, w, h, f, &mc, &flags)) return false;
    type = 1;
    targetKind = 4;
    width = w;
    height = h;
    depth = 1;
    format = f;
    levels = 1;
    memoryClass = 0;
    stateFlags = flags;
    byteSize = TextureByteSize(f, w, h, 1, 1, false);
    return true;
}

void RenderTexture::Release() {
    if (!IsCreated() || locked) return;
    if (RenderDevice* dev = GetRenderDevice()) {
        dev->ReleaseTexture(this);
    } else {
        native->Release();
        native = nullptr;
    }
    type = byteSize = stateFlags = width = height = depth = format = targetKind = levels = 0;
    locked = 0;
    native = nullptr;
}

bool RenderTexture::Lock(int32_t level, LockRecord* record, int32_t mode) {
    RenderDevice* dev = GetRenderDevice();
    if (!dev || !IsCreated() || !record) return false;
    void* bits = nullptr;
    int32_t pitch = 0;
    bool ok = dev->LockTexture(this, level, &bits, &pitch, nullptr, mode);
    locked = ok ? 1 : 0;
    record->bits = bits;
    record->pitch = pitch;
    record->texture = this;
    record->level = level;
    return ok;
}

void RenderTexture::Unlock() {
    if (!IsCreated()) return;
    if (RenderDevice* dev = GetRenderDevice()) dev->UnlockTexture(this);
    locked = 0;
}

uint8_t* RenderTexture::TexelAddress(const LockRecord& r, int32_t x, int32_t y) const {
    RenderDevice* dev = GetRenderDevice();
    if (!dev || !r.bits) return nullptr;
    return static_cast<uint8_t*>(r.bits) + dev->TexelOffset(const_cast<RenderTexture*>(this), x, y, r.pitch);
}

bool RenderTexture::CopyTexture(RenderTexture* dst, RenderTexture* src) {
    if (dst == src) return true;
    RenderDevice* dev = GetRenderDevice();
    return dev && dev->CopyTextureTexels(dst, src);
}

// ---------------------------------------------------------------- buffers

VertexBuffer::VertexBuffer() { Register(1); }

VertexBuffer::~VertexBuffer() {
    if (IsCreated() && !external) {
        if (RenderDevice* dev = GetRenderDevice()) dev->ReleaseVertexBufferObject(this);
    }
    native = nullptr;
    count = stride = 0;
}

bool VertexBuffer::Create(int32_t type, const void* data, int32_t n, int32_t s) {
    RenderDevice* dev = GetRenderDevice();
    if (!dev || IsCreated() || n < 1 || s < 1 || type < 0 || type > 5) return false;
    if (!dev->CreateVertexBufferObject(this, data, n, s, true)) return false;
    primitiveType = type;
    count = n;
    stride = s;
    memoryClass = 2;
    return true;
}

IndexBuffer::~IndexBuffer() {
    if (IsCreated() && !external) {
        if (RenderDevice* dev = GetRenderDevice()) dev->ReleaseIndexBufferObject(this);
    }
}

bool IndexBuffer::Create(const void* data, int32_t n, int32_t size) {
    RenderDevice* dev = GetRenderDevice();
    if (!dev || IsCreated() || n < 1 || (size != 2 && size != 4)) return false;
    if (!dev->CreateIndexBufferObject(this, data, n, size, true)) return false;
    count = n;
    indexSize = size;
    return true;
}

// ---------------------------------------------------------------- declarations

namespace {
const int32_t kDeclTypeSize[18] = {4, 8, 12, 16, 4, 4, 4, 8, 4, 4, 8, 4, 8, 4, 4, 4, 8, 0};
}

VertexDeclaration::~VertexDeclaration() {
    if (native) {
        if (RenderDevice* dev = GetRenderDevice()) dev->ReleaseDeclarationObject(this);
    }
}

bool VertexDeclaration::Build(RenderDevice* device, const VertexElement* list, int32_t count) {
    if (native && device) device->ReleaseDeclarationObject(this);
    elements.clear();
    std::fill(std::begin(vertexSize), std::end(vertexSize), 0);
    if (!device || !list) return false;
    for (int32_t i = 0; i < count && i < 64; ++i) {
        elements.push_back(list[i]);
        if (list[i].stream == 255) break;
        if (list[i].stream >= 0 && list[i].stream < 4 && list[i].type >= 0 && list[i].type < 18)
            vertexSize[list[i].stream] += kDeclTypeSize[list[i].type];
    }
    if (!device->CreateDeclarationObject(this, elements)) {
        elements.clear();
        std::fill(std::begin(vertexSize), std::end(vertexSize), 0);
        return false;
    }
    return true;
}

VertexDeclarationCache::~VertexDeclarationCache() {
    for (Entry& e : entries) delete e.declaration;
}

// ---------------------------------------------------------------- shaders

ShaderObject::~ShaderObject() {
    if (native) native->Release(), native = nullptr;
    if (constants) constants->Release(), constants = nullptr;
}

IDirect3DShader9* ShaderObject::Shader() const { return static_cast<IDirect3DShader9*>(native); }

VertexShaderObject::VertexShaderObject() {
    stage = 0;
    Register(6);
}
VertexShaderObject::~VertexShaderObject() {
    RenderDevice* dev = GetRenderDevice();
    if (native && dev) dev->ReleaseVertexShader(this);
}
PixelShaderObject::PixelShaderObject() {
    stage = 1;
    Register(7);
}
PixelShaderObject::~PixelShaderObject() {
    RenderDevice* dev = GetRenderDevice();
    if (native && dev) dev->ReleasePixelShader(this);
    for (IDirect3DShader9*& v : lightVariants) {
        if (v) v->Release();
        v = nullptr;
    }
}

ShaderProgram::ShaderProgram() { Register(5); }

ShaderProgram::~ShaderProgram() {
    if (vertexOwned) delete vertex;
    if (pixelOwned) delete pixel;
}

int ShaderProgram::GetByteSize() const {
    return (vertex ? vertex->byteCodeSize : 0) + (pixel ? pixel->byteCodeSize : 0);
}

bool ShaderProgram::IsCreated() const { return (!vertex || vertex->IsCreated()) && (!pixel || pixel->IsCreated()); }

void ShaderProgram::Apply() {
    if (RenderDevice* dev = GetRenderDevice()) dev->SetShaders(vertex, pixel);
}

void ShaderProgram::SetVertexShaderObject(VertexShaderObject* vs) {
    if (vs == vertex) return;
    if (vertexOwned) delete vertex;
    vertex = vs;
    vertexOwned = 1;
}

void ShaderProgram::SetPixelShaderObject(PixelShaderObject* ps) {
    if (ps == pixel) return;
    if (pixelOwned) delete pixel;
    pixel = ps;
    pixelOwned = 1;
}

void ShaderProgram::ReleaseDeviceObjects() {
    RenderDevice* dev = GetRenderDevice();
    if (!dev) return;
    if (vertex && vertex->IsCreated()) {
        dev->ReleaseVertexShader(vertex);
        vertex->byteCodeSize = 0;
    }
    if (pixel && pixel->IsCreated()) {
        dev->ReleasePixelShader(pixel);
        pixel->byteCodeSize = 0;
    }
}

// ---------------------------------------------------------------- table

DeviceResourceTable::DeviceResourceTable(RenderDevice* d) : device(d) {
    for (auto*& h : holders) {
        h = new RenderTexture();
    }
}

DeviceResourceTable::~DeviceResourceTable() {
    for (auto*& h : holders) {
        if (h && h->native) h->native->Release(), h->native = nullptr;
        delete h;
        h = nullptr;
    }
    records.clear();
}

RenderTexture* CreateTextureFromImageFile(const void* data, size_t size) {
    RenderDevice* device = GetRenderDevice();
    if (!device || !data || size == 0 || size > 0x7FFFFFFFu) return nullptr;
    auto* texture = new RenderTexture();
    int32_t width = 0, height = 0, depth = 0, format = 0, levels = 0, flags = 0;
    if (!device->CreateTextureFromMemory(texture, 1, data, static_cast<int32_t>(size), &width, &height, &depth, &format,
                                         &levels, &flags)) {
        delete texture;
        return nullptr;
    }
    texture->type = 1;
    texture->width = width;
    texture->height = height;
    texture->depth = 1;
    texture->SetFormat(format);
    texture->levels = levels;
    texture->memoryClass = kPoolManaged;
    texture->stateFlags = flags;
    texture->byteSize = TextureByteSize(texture->format, width, height, 1, levels, false);
    return texture;
}

}  // namespace Ostrel::RenderCore
