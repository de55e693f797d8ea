// Resources of the Direct3D 9 stand-in: textures, surfaces, buffers, vertex
// declarations and shaders.
#include <algorithm>
#include <cstring>

#include "platform/d3d9/d3d9_gl.h"

// ---------------------------------------------------------------- resources

// A resource keeps its device alive, so a texture released after the engine let
// go of the device still finds it.
IDirect3DResource9::IDirect3DResource9(IDirect3DDevice9* device, D3DPOOL pool, bool holdDevice)
    : device_(device), pool_(pool), holdsDevice_(holdDevice) {
    if (holdsDevice_) device_->AddRef();
}
IDirect3DResource9::~IDirect3DResource9() {
    if (holdsDevice_) device_->Release();
}

// ---------------------------------------------------------------- textures

IDirect3DBaseTexture9::IDirect3DBaseTexture9(IDirect3DDevice9* device, D3DRESOURCETYPE type, uint32_t w, uint32_t h,
                                             uint32_t d, uint32_t levels, uint32_t usage, D3DFORMAT format,
                                             D3DPOOL pool)
    : IDirect3DResource9(device, pool),
      type_(type),
      width_(w),
      height_(h),
      depth_(d),
      levels_(levels),
      usage_(usage),
      format_(format) {
    subs_.resize(static_cast<size_t>(levels_) * FaceCount());
    if (pool_ == D3DPOOL_DEFAULT) device_->liveDefault_.fetch_add(1);
}

IDirect3DBaseTexture9::~IDirect3DBaseTexture9() {
    if (pool_ == D3DPOOL_DEFAULT) device_->liveDefault_.fetch_sub(1);
    if (glName_) {
        if (device_->OnDeviceThread()) {
            GLuint n = glName_;
            KGL(DeleteTextures)(1, &n);
        }
        // A texture released on another thread leaves its GL name to the context.
    }
}

uint32_t IDirect3DBaseTexture9::Width(uint32_t level) const { return std::max(1u, width_ >> level); }
uint32_t IDirect3DBaseTexture9::Height(uint32_t level) const { return std::max(1u, height_ >> level); }
uint32_t IDirect3DBaseTexture9::Depth(uint32_t level) const {
    return type_ == D3DRTYPE_VOLUMETEXTURE ? std::max(1u, depth_ >> level) : 1u;
}
uint32_t IDirect3DBaseTexture9::LevelPitch(uint32_t level) const { return d3d9::LevelPitch(format_, Width(level)); }
uint32_t IDirect3DBaseTexture9::LevelSize(uint32_t level) const {
    return LevelPitch(level) * d3d9::LevelRows(format_, Height(level)) * Depth(level);
}

HRESULT IDirect3DBaseTexture9::GetLevelDesc(uint32_t level, D3DSURFACE_DESC* desc) const {
    if (!desc || level >= levels_) return D3DERR_INVALIDCALL;
    desc->Format = format_;
    desc->Type = D3DRTYPE_SURFACE;
    desc->Usage = usage_;
    desc->Pool = pool_;
    desc->MultiSampleType = D3DMULTISAMPLE_NONE;
    desc->MultiSampleQuality = 0;
    desc->Width = Width(level);
    desc->Height = Height(level);
    return D3D_OK;
}

HRESULT IDirect3DBaseTexture9::LockRect(uint32_t face, uint32_t level, D3DLOCKED_RECT* out, const RECT* rect,
                                        uint32_t flags) {
    if (!out || level >= levels_ || face >= FaceCount() || d3d9::IsDepthFormat(format_)) return D3DERR_INVALIDCALL;
    std::lock_guard<std::recursive_mutex> lock(device_->ResourceMutex());
    Sub& s = SubAt(face, level);
    if (s.locked) return D3DERR_INVALIDCALL;
    if (gpuNewer_ && !(flags & D3DLOCK_DISCARD)) {
        if (!device_->OnDeviceThread()) return D3DERR_INVALIDCALL;
        ReadBackFromGl();
    }
    if (s.bytes.size() != LevelSize(level)) s.bytes.assign(LevelSize(level), 0);
    uint32_t pitch = LevelPitch(level);
    size_t offset = 0;
    if (rect) {
        if (rect->left < 0 || rect->top < 0 || rect->right > static_cast<int32_t>(Width(level)) ||
            rect->bottom > static_cast<int32_t>(Height(level)) || rect->left > rect->right || rect->top > rect->bottom)
            return D3DERR_INVALIDCALL;
        if (d3d9::IsBlockCompressed(format_))
            offset = static_cast<size_t>(rect->top / 4) * pitch +
                     static_cast<size_t>(rect->left / 4) * (format_ == D3DFMT_DXT1 ? 8u : 16u);
        else
            offset = static_cast<size_t>(rect->top) * pitch +
                     static_cast<size_t>(rect->left) * (d3d9::BitsPerPixel(format_) / 8);
    }
    s.locked = true;
    if (!(flags & D3DLOCK_READONLY)) s.dirty = true;
    out->Pitch = static_cast<int32_t>(pitch);
    out->pBits = s.bytes.data() + offset;
    return D3D_OK;
}

HRESULT IDirect3DBaseTexture9::UnlockRect(uint32_t face, uint32_t level) {
    if (level >= levels_ || face >= FaceCount()) return D3DERR_INVALIDCALL;
    std::lock_guard<std::recursive_mutex> lock(device_->ResourceMutex());
    Sub& s = SubAt(face, level);
    if (!s.locked) return D3DERR_INVALIDCALL;
    s.locked = false;
    if (s.dirty) {
        cpuDirty_.store(true);
        if (device_->OnDeviceThread())
            EnsureGl();
        else
            device_->QueueGlWork(this);
    }
    return D3D_OK;
}

HRESULT IDirect3DBaseTexture9::LockBox(uint32_t level, D3DLOCKED_BOX* out, uint32_t flags) {
    if (!out || type_ != D3DRTYPE_VOLUMETEXTURE) return D3DERR_INVALIDCALL;
    D3DLOCKED_RECT r;
    HRESULT hr = LockRect(0, level, &r, nullptr, flags);
    if (FAILED(hr)) return hr;
    out->RowPitch = r.Pitch;
    out->SlicePitch = r.Pitch * static_cast<int32_t>(d3d9::LevelRows(format_, Height(level)));
    out->pBits = r.pBits;
    return D3D_OK;
}

HRESULT IDirect3DBaseTexture9::UnlockBox(uint32_t level) { return UnlockRect(0, level); }

HRESULT IDirect3DBaseTexture9::GetSurfaceLevel(uint32_t face, uint32_t level, IDirect3DSurface9** out) {
    if (!out || level >= levels_ || face >= FaceCount() || type_ == D3DRTYPE_VOLUMETEXTURE) return D3DERR_INVALIDCALL;
    auto* s = new IDirect3DSurface9(device_, IDirect3DSurface9::Kind::TextureLevel, Width(level), Height(level),
                                    format_, pool_);
    s->texture_ = this;
    s->level_ = level;
    s->face_ = face;
    AddRef();
    *out = s;
    return D3D_OK;
}

const std::vector<uint8_t>& IDirect3DBaseTexture9::LevelBytes(uint32_t face, uint32_t level) {
    std::lock_guard<std::recursive_mutex> lock(device_->ResourceMutex());
    if (gpuNewer_ && device_->OnDeviceThread()) ReadBackFromGl();
    Sub& s = SubAt(face, level);
    if (s.bytes.size() != LevelSize(level)) s.bytes.assign(LevelSize(level), 0);
    return s.bytes;
}

void IDirect3DBaseTexture9::MarkLevelsWritten() {
    std::lock_guard<std::recursive_mutex> lock(device_->ResourceMutex());
    for (auto& s : subs_)
        if (!s.bytes.empty()) s.dirty = true;
    gpuNewer_ = false;
    cpuDirty_.store(true);
    if (device_->OnDeviceThread())
        EnsureGl();
    else
        device_->QueueGlWork(this);
}

void IDirect3DBaseTexture9::MarkGpuNewer() { gpuNewer_ = true; }

uint32_t IDirect3DBaseTexture9::GlName() {
    if (glName_ == 0 || cpuDirty_.load()) EnsureGl();
    return glName_;
}

void IDirect3DBaseTexture9::EnsureGl() {
    if (!device_->OnDeviceThread()) return;
    std::lock_guard<std::recursive_mutex> lock(device_->ResourceMutex());
    d3d9::GlFormat g = d3d9::GlFormatOf(format_);
    if (g.internal == 0 || g.depth) return;
    // Without S3TC in the GL, block formats are decoded and uploaded as 32-bit texels.
    const bool decode = g.compressed && !device_->HasS3tc();
    if (decode) {
        g = d3d9::GlFormatOf(D3DFMT_A8R8G8B8);
    }
    GLenum target = d3d9::GlTextureTarget(type_);
    bool fresh = glName_ == 0;
    if (fresh) {
        GLuint n = 0;
        KGL(GenTextures)(1, &n);
        glName_ = n;
    }
    KGL(ActiveTexture)(GL_TEXTURE0 + 31);  // a unit the draws never use
    KGL(BindTexture)(target, glName_);
    if (fresh) {
        KGL(TexParameteri)(target, GL_TEXTURE_BASE_LEVEL, 0);
        KGL(TexParameteri)(target, GL_TEXTURE_MAX_LEVEL, static_cast<GLint>(levels_) - 1);
        KGL(TexParameteriv)(target, GL_TEXTURE_SWIZZLE_RGBA, g.swizzle);
    }
    for (uint32_t face = 0; face < FaceCount(); ++face) {
        for (uint32_t level = 0; level < levels_; ++level) {
            Sub& s = SubAt(face, level);
            if (!fresh && !s.dirty) continue;
            if (s.locked) continue;  // uploaded at its unlock
            const void* data = s.bytes.empty() ? nullptr : s.bytes.data();
            GLsizei w = static_cast<GLsizei>(Width(level)), h = static_cast<GLsizei>(Height(level));
            std::vector<uint8_t> decoded;
            if (decode && data && d3d9::DecodeBlocks(format_, s.bytes.data(), s.bytes.size(), Width(level),
                                                     Height(level), &decoded))
                data = decoded.data();
            else if (decode)
                data = nullptr;
            GLenum t = type_ == D3DRTYPE_CUBETEXTURE ? GL_TEXTURE_CUBE_MAP_POSITIVE_X + face : target;
            if (type_ == D3DRTYPE_VOLUMETEXTURE) {
                GLsizei d = static_cast<GLsizei>(Depth(level));
                if (g.compressed)
                    KGL(CompressedTexImage3D)(t, static_cast<GLint>(level), g.internal, w, h, d, 0,
                                              static_cast<GLsizei>(LevelSize(level)), data);
                else
                    KGL(TexImage3D)(t, static_cast<GLint>(level), static_cast<GLint>(g.internal), w, h, d, 0,
                                    g.format, g.type, data);
            } else if (g.compressed) {
                KGL(CompressedTexImage2D)(t, static_cast<GLint>(level), g.internal, w, h, 0,
                                          static_cast<GLsizei>(LevelSize(level)), data);
            } else {
                KGL(TexImage2D)(t, static_cast<GLint>(level), static_cast<GLint>(g.internal), w, h, 0, g.format,
                                g.type, data);
            }
            s.dirty = false;
        }
    }
    KGL(BindTexture)(target, 0);
    cpuDirty_.store(false);
}

void IDirect3DBaseTexture9::ReadBackFromGl() {
    gpuNewer_ = false;
    if (glName_ == 0) return;
    d3d9::GlFormat g = d3d9::GlFormatOf(format_);
    GLenum target = d3d9::GlTextureTarget(type_);
    KGL(ActiveTexture)(GL_TEXTURE0 + 31);
    KGL(BindTexture)(target, glName_);
    KGL(PixelStorei)(GL_PACK_ALIGNMENT, 1);
    for (uint32_t face = 0; face < FaceCount(); ++face) {
        for (uint32_t level = 0; level < levels_; ++level) {
            Sub& s = SubAt(face, level);
            if (s.locked) continue;
            s.bytes.resize(LevelSize(level));
            GLenum t = type_ == D3DRTYPE_CUBETEXTURE ? GL_TEXTURE_CUBE_MAP_POSITIVE_X + face : target;
            if (g.compressed)
                KGL(GetCompressedTexImage)(t, static_cast<GLint>(level), s.bytes.data());
            else
                KGL(GetTexImage)(t, static_cast<GLint>(level), g.format, g.type, s.bytes.data());
            s.dirty = false;
        }
    }
    KGL(BindTexture)(target, 0);
}

// ---------------------------------------------------------------- surfaces

IDirect3DSurface9::IDirect3DSurface9(IDirect3DDevice9* device, Kind kind, uint32_t w, uint32_t h, D3DFORMAT format,
                                     D3DPOOL pool)
    : IDirect3DResource9(device, pool, kind != Kind::BackBuffer && kind != Kind::AutoDepth),
      kind_(kind),
      width_(w),
      height_(h),
      format_(format) {
    if (kind_ == Kind::DepthStencil) device_->liveDefault_.fetch_add(1);
}

IDirect3DSurface9::~IDirect3DSurface9() {
    if (kind_ == Kind::DepthStencil) device_->liveDefault_.fetch_sub(1);
    if (renderbuffer_ && device_->OnDeviceThread()) {
        GLuint n = renderbuffer_;
        KGL(DeleteRenderbuffers)(1, &n);
    }
    if (texture_) texture_->Release();
}

HRESULT IDirect3DSurface9::GetDesc(D3DSURFACE_DESC* desc) const {
    if (!desc) return D3DERR_INVALIDCALL;
    desc->Format = format_;
    desc->Type = D3DRTYPE_SURFACE;
    desc->Usage = kind_ == Kind::DepthStencil || kind_ == Kind::AutoDepth ? D3DUSAGE_DEPTHSTENCIL
                                                                          : D3DUSAGE_RENDERTARGET;
    desc->Pool = pool_;
    desc->MultiSampleType = D3DMULTISAMPLE_NONE;
    desc->MultiSampleQuality = 0;
    desc->Width = width_;
    desc->Height = height_;
    return D3D_OK;
}

uint32_t IDirect3DSurface9::GlRenderbuffer() {
    if (kind_ != Kind::DepthStencil) return 0;
    if (renderbuffer_ == 0 && device_->OnDeviceThread()) {
        d3d9::GlFormat g = d3d9::GlFormatOf(format_);
        if (g.internal == 0) return 0;
        GLuint n = 0;
        KGL(GenRenderbuffers)(1, &n);
        KGL(BindRenderbuffer)(GL_RENDERBUFFER, n);
        KGL(RenderbufferStorage)(GL_RENDERBUFFER, g.internal, static_cast<GLsizei>(width_),
                                 static_cast<GLsizei>(height_));
        KGL(BindRenderbuffer)(GL_RENDERBUFFER, 0);
        renderbuffer_ = n;
    }
    return renderbuffer_;
}

// ---------------------------------------------------------------- buffers

IDirect3DBuffer9::IDirect3DBuffer9(IDirect3DDevice9* device, uint32_t length, uint32_t usage, D3DFORMAT format,
                                   D3DPOOL pool)
    : IDirect3DResource9(device, pool), bytes_(length, 0), usage_(usage), format_(format) {}

IDirect3DBuffer9::~IDirect3DBuffer9() {
    if (glName_ && device_->OnDeviceThread()) {
        GLuint n = glName_;
        KGL(DeleteBuffers)(1, &n);
    }
}

HRESULT IDirect3DBuffer9::Lock(uint32_t offset, uint32_t size, void** out, uint32_t flags) {
    if (!out || locked_) return D3DERR_INVALIDCALL;
    if (offset > bytes_.size() || (size != 0 && size > bytes_.size() - offset)) return D3DERR_INVALIDCALL;
    std::lock_guard<std::recursive_mutex> lock(device_->ResourceMutex());
    locked_ = true;
    *out = bytes_.data() + offset;
    return D3D_OK;
}

HRESULT IDirect3DBuffer9::Unlock() {
    if (!locked_) return D3DERR_INVALIDCALL;
    std::lock_guard<std::recursive_mutex> lock(device_->ResourceMutex());
    locked_ = false;
    dirty_.store(true);
    if (!device_->OnDeviceThread()) device_->QueueGlWork(this);
    return D3D_OK;
}

uint32_t IDirect3DBuffer9::GlName() {
    if (!device_->OnDeviceThread()) return glName_;
    if (glName_ != 0 && !dirty_.load()) return glName_;
    std::lock_guard<std::recursive_mutex> lock(device_->ResourceMutex());
    if (glName_ == 0) {
        GLuint n = 0;
        KGL(GenBuffers)(1, &n);
        glName_ = n;
    }
    KGL(BindBuffer)(GL_COPY_WRITE_BUFFER, glName_);
    KGL(BufferData)(GL_COPY_WRITE_BUFFER, static_cast<GLsizeiptr>(bytes_.size()), bytes_.data(),
                    (usage_ & D3DUSAGE_DYNAMIC) ? GL_DYNAMIC_DRAW : GL_STATIC_DRAW);
    KGL(BindBuffer)(GL_COPY_WRITE_BUFFER, 0);
    dirty_.store(false);
    return glName_;
}

// ---------------------------------------------------------------- declarations

IDirect3DVertexDeclaration9::IDirect3DVertexDeclaration9(IDirect3DDevice9* device,
                                                         std::vector<D3DVERTEXELEMENT9> elements)
    : device_(device), elements_(std::move(elements)) {
    device_->AddRef();
}

IDirect3DVertexDeclaration9::~IDirect3DVertexDeclaration9() {
    if (vao_ && device_->OnDeviceThread()) {
        device_->ForgetVertexArray(vao_);
        GLuint n = vao_;
        KGL(DeleteVertexArrays)(1, &n);
    }
    device_->Release();
}

namespace {

// Attribute location of a usage in our programs (see the program prelude).
int AttributeLocation(uint8_t usage, uint8_t index) {
    switch (usage) {
        case D3DDECLUSAGE_POSITION: case D3DDECLUSAGE_POSITIONT: return index == 0 ? 0 : -1;
        case D3DDECLUSAGE_NORMAL: return index == 0 ? 1 : -1;
        case D3DDECLUSAGE_COLOR: return index < 2 ? 2 + index : -1;
        case D3DDECLUSAGE_TEXCOORD: return index < 8 ? 4 + index : -1;
        case D3DDECLUSAGE_BLENDWEIGHT: return index == 0 ? 12 : -1;
        case D3DDECLUSAGE_BLENDINDICES: return index == 0 ? 13 : -1;
        case D3DDECLUSAGE_PSIZE: return index == 0 ? 14 : -1;
        case D3DDECLUSAGE_TANGENT: return index == 0 ? 15 : -1;
        default: return -1;
    }
}

struct AttribFormat {
    GLint size;
    GLenum type;
    GLboolean normalized;
};

bool AttribFormatOf(uint8_t type, AttribFormat* f) {
    switch (type) {
        case D3DDECLTYPE_FLOAT1: *f = {1, GL_FLOAT, GL_FALSE}; return true;
        case D3DDECLTYPE_FLOAT2: *f = {2, GL_FLOAT, GL_FALSE}; return true;
        case D3DDECLTYPE_FLOAT3: *f = {3, GL_FLOAT, GL_FALSE}; return true;
        case D3DDECLTYPE_FLOAT4: *f = {4, GL_FLOAT, GL_FALSE}; return true;
        // A packed colour holds B, G, R, A in memory.
        case D3DDECLTYPE_D3DCOLOR: *f = {GL_BGRA, GL_UNSIGNED_BYTE, GL_TRUE}; return true;
        case D3DDECLTYPE_UBYTE4: *f = {4, GL_UNSIGNED_BYTE, GL_FALSE}; return true;
        case D3DDECLTYPE_SHORT2: *f = {2, GL_SHORT, GL_FALSE}; return true;
        case D3DDECLTYPE_SHORT4: *f = {4, GL_SHORT, GL_FALSE}; return true;
        case D3DDECLTYPE_UBYTE4N: *f = {4, GL_UNSIGNED_BYTE, GL_TRUE}; return true;
        case D3DDECLTYPE_SHORT2N: *f = {2, GL_SHORT, GL_TRUE}; return true;
        case D3DDECLTYPE_SHORT4N: *f = {4, GL_SHORT, GL_TRUE}; return true;
        case D3DDECLTYPE_USHORT2N: *f = {2, GL_UNSIGNED_SHORT, GL_TRUE}; return true;
        case D3DDECLTYPE_USHORT4N: *f = {4, GL_UNSIGNED_SHORT, GL_TRUE}; return true;
        case D3DDECLTYPE_FLOAT16_2: *f = {2, GL_HALF_FLOAT, GL_FALSE}; return true;
        case D3DDECLTYPE_FLOAT16_4: *f = {4, GL_HALF_FLOAT, GL_FALSE}; return true;
        default: return false;
    }
}

}  // namespace

uint32_t IDirect3DVertexDeclaration9::GlVertexArray() {
    if (vao_ != 0 || !device_->OnDeviceThread()) return vao_;
    GLuint n = 0;
    KGL(GenVertexArrays)(1, &n);
    KGL(BindVertexArray)(n);
    for (const D3DVERTEXELEMENT9& e : elements_) {
        if (e.Stream == 0xFF) break;
        int loc = AttributeLocation(e.Usage, e.UsageIndex);
        AttribFormat f;
        if (loc < 0 || e.Stream > 3 || !AttribFormatOf(e.Type, &f)) continue;
        KGL(VertexAttribFormat)(static_cast<GLuint>(loc), f.size, f.type, f.normalized, e.Offset);
        KGL(VertexAttribBinding)(static_cast<GLuint>(loc), e.Stream);
        KGL(EnableVertexAttribArray)(static_cast<GLuint>(loc));
    }
    vao_ = n;
    return vao_;
}

// ---------------------------------------------------------------- shaders

IDirect3DShader9::IDirect3DShader9(IDirect3DDevice9* device, bool pixel, std::string source, uint32_t glShader,
                                   uint64_t id)
    : device_(device), pixel_(pixel), source_(std::move(source)), glShader_(glShader), id_(id) {
    device_->AddRef();
}

IDirect3DShader9::~IDirect3DShader9() {
    if (glShader_ && device_->OnDeviceThread()) KGL(DeleteShader)(glShader_);
    if (glShaderPlain_ && device_->OnDeviceThread()) KGL(DeleteShader)(glShaderPlain_);
    device_->Release();
}

HRESULT IDirect3DShader9::GetFunction(void* data, uint32_t* size) const {
    if (!size) return D3DERR_INVALIDCALL;
    if (!data) {
        *size = static_cast<uint32_t>(source_.size());
        return D3D_OK;
    }
    if (*size < source_.size()) return D3DERR_INVALIDCALL;
    std::memcpy(data, source_.data(), source_.size());
    *size = static_cast<uint32_t>(source_.size());
    return D3D_OK;
}
