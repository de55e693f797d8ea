#include "platform/d3dx9/d3dx9.h"

#include <SDL.h>
#include <SDL_image.h>

#include <algorithm>
#include <cstring>
#include <regex>

namespace d3dx9 {
namespace detail {
uint32_t ReadU32(const uint8_t* p) {
    return static_cast<uint32_t>(p[0]) | (static_cast<uint32_t>(p[1]) << 8) | (static_cast<uint32_t>(p[2]) << 16) |
           (static_cast<uint32_t>(p[3]) << 24);
}

uint32_t FullChain(uint32_t w, uint32_t h, uint32_t d) {
    uint32_t n = 1;
    while ((w >> n) || (h >> n) || (d >> n)) ++n;
    return n;
}

uint32_t RoundUpPow2(uint32_t v) {
    uint32_t p = 1;
    while (p < v && p < 0x80000000u) p <<= 1;
    return p;
}

bool Is32Bit(D3DFORMAT f) { return f == D3DFMT_A8R8G8B8 || f == D3DFMT_X8R8G8B8 || f == D3DFMT_A8B8G8R8; }

// Bilinear resampling of a 32-bit level to another size.
std::vector<uint8_t> Resample32(const std::vector<uint8_t>& src, uint32_t sw, uint32_t sh, uint32_t dw, uint32_t dh) {
    std::vector<uint8_t> out(static_cast<size_t>(dw) * dh * 4);
    for (uint32_t y = 0; y < dh; ++y) {
        float fy = std::max(0.f, (y + 0.5f) * sh / dh - 0.5f);
        uint32_t y0 = std::min(static_cast<uint32_t>(fy), sh - 1), y1 = std::min(y0 + 1, sh - 1);
        float ty = fy - static_cast<float>(y0);
        for (uint32_t x = 0; x < dw; ++x) {
            float fx = std::max(0.f, (x + 0.5f) * sw / dw - 0.5f);
            uint32_t x0 = std::min(static_cast<uint32_t>(fx), sw - 1), x1 = std::min(x0 + 1, sw - 1);
            float tx = fx - static_cast<float>(x0);
            for (int c = 0; c < 4; ++c) {
                auto at = [&](uint32_t xx, uint32_t yy) {
                    return static_cast<float>(src[(static_cast<size_t>(yy) * sw + xx) * 4 + c]);
                };
                float v = (at(x0, y0) * (1 - tx) + at(x1, y0) * tx) * (1 - ty) +
                          (at(x0, y1) * (1 - tx) + at(x1, y1) * tx) * ty;
                out[(static_cast<size_t>(y) * dw + x) * 4 + c] = static_cast<uint8_t>(std::min(255.f, v + 0.5f));
            }
        }
    }
    return out;
}

}  // namespace detail

std::vector<uint8_t> Downsample32(const std::vector<uint8_t>& src, uint32_t w, uint32_t h) {
    uint32_t dw = std::max(1u, w / 2), dh = std::max(1u, h / 2);
    std::vector<uint8_t> out(static_cast<size_t>(dw) * dh * 4);
    for (uint32_t y = 0; y < dh; ++y) {
        for (uint32_t x = 0; x < dw; ++x) {
            uint32_t xs[2] = {std::min(2 * x, w - 1), std::min(2 * x + 1, w - 1)};
            uint32_t ys[2] = {std::min(2 * y, h - 1), std::min(2 * y + 1, h - 1)};
            for (int c = 0; c < 4; ++c) {
                uint32_t sum = 0;
                for (uint32_t yy : ys)
                    for (uint32_t xx : xs) sum += src[(static_cast<size_t>(yy) * w + xx) * 4 + c];
                out[(static_cast<size_t>(y) * dw + x) * 4 + c] = static_cast<uint8_t>((sum + 2) / 4);
            }
        }
    }
    return out;
}

bool ReadDds(const uint8_t* data, size_t size, Image* out) {
    if (!data || size < 128 || std::memcmp(data, "DDS ", 4) != 0 || detail::ReadU32(data + 4) != 124) return false;
    const uint32_t flags = detail::ReadU32(data + 8);
    Image img;
    img.height = detail::ReadU32(data + 12);
    img.width = detail::ReadU32(data + 16);
    uint32_t depth = detail::ReadU32(data + 24);
    uint32_t mips = detail::ReadU32(data + 28);
    const uint8_t* pf = data + 76;
    uint32_t pfFlags = detail::ReadU32(pf + 4), fourCc = detail::ReadU32(pf + 8), bits = detail::ReadU32(pf + 12);
    uint32_t rMask = detail::ReadU32(pf + 16), gMask = detail::ReadU32(pf + 20), aMask = detail::ReadU32(pf + 28);
    uint32_t caps2 = detail::ReadU32(data + 112);
    if (img.width == 0 || img.height == 0 || img.width > 16384 || img.height > 16384) return false;
    if (pfFlags & 0x4) {
        switch (fourCc) {
            case D3DFMT_DXT1:
            case D3DFMT_DXT2:
            case D3DFMT_DXT3:
            case D3DFMT_DXT4:
            case D3DFMT_DXT5: img.format = static_cast<D3DFORMAT>(fourCc); break;
            default: return false;
        }
    } else if (pfFlags & 0x40) {
        bool alpha = (pfFlags & 0x1) && aMask != 0;
        if (bits == 32 && rMask == 0xFF0000 && gMask == 0xFF00) img.format = alpha ? D3DFMT_A8R8G8B8 : D3DFMT_X8R8G8B8;
        else if (bits == 32 && rMask == 0xFF && gMask == 0xFF00) img.format = D3DFMT_A8B8G8R8;
        else if (bits == 24 && rMask == 0xFF0000) img.format = D3DFMT_R8G8B8;
        else if (bits == 16 && rMask == 0xF800) img.format = D3DFMT_R5G6B5;
        else if (bits == 16 && rMask == 0x7C00) img.format = alpha ? D3DFMT_A1R5G5B5 : D3DFMT_X1R5G5B5;
        else if (bits == 16 && rMask == 0x0F00) img.format = D3DFMT_A4R4G4B4;
        else return false;
    } else if ((pfFlags & 0x20000) && bits == 8) {
        img.format = D3DFMT_L8;
    } else if ((pfFlags & 0x2) && bits == 8) {
        img.format = D3DFMT_A8;
    } else {
        return false;
    }
    if (caps2 & 0x200) {
        if ((caps2 & 0xFC00) != 0xFC00 || img.width != img.height) return false;  // all six faces, square
        img.type = D3DRTYPE_CUBETEXTURE;
        img.faces = 6;
    } else if ((caps2 & 0x200000) && (flags & 0x800000)) {
        if (depth == 0 || depth > 2048) return false;
        img.type = D3DRTYPE_VOLUMETEXTURE;
        img.depth = depth;
    }
    const uint32_t full = detail::FullChain(img.width, img.height, img.depth);
    img.levels = (flags & 0x20000) && mips > 0 ? std::min(mips, full) : 1;
    size_t offset = 128;
    img.subs.resize(static_cast<size_t>(img.faces) * img.levels);
    for (uint32_t face = 0; face < img.faces; ++face) {
        for (uint32_t level = 0; level < img.levels; ++level) {
            uint32_t w = std::max(1u, img.width >> level), h = std::max(1u, img.height >> level);
            uint32_t d = img.type == D3DRTYPE_VOLUMETEXTURE ? std::max(1u, img.depth >> level) : 1u;
            // In 64 bits (a 16384 x 16384 x 2048 volume level does not fit 32);
            // the file must hold every level it declares.
            const uint64_t bytes =
                uint64_t(d3d9::LevelPitch(img.format, w)) * uint64_t(d3d9::LevelRows(img.format, h)) * uint64_t(d);
            if (bytes > size - offset) return false;  // truncated file
            img.subs[face * img.levels + level].assign(data + offset, data + offset + bytes);
            offset += bytes;
        }
    }
    img.fileFormat = D3DXIFF_DDS;
    *out = std::move(img);
    return true;
}

bool DecodeImage(const uint8_t* data, size_t size, Image* out) {
    if (!data || size == 0) return false;
    if (size >= 4 && std::memcmp(data, "DDS ", 4) == 0) return ReadDds(data, size, out);
    if (size > 0x7FFFFFFF) return false;
    SDL_RWops* rw = SDL_RWFromConstMem(data, static_cast<int>(size));
    if (!rw) return false;
    D3DXIMAGE_FILEFORMAT kind = D3DXIFF_PNG;
    if (IMG_isBMP(rw)) kind = D3DXIFF_BMP;
    else if (IMG_isJPG(rw)) kind = D3DXIFF_JPG;
    else if (!IMG_isPNG(rw)) kind = D3DXIFF_TGA;
    SDL_Surface* s = IMG_LoadTyped_RW(rw, 1, kind == D3DXIFF_TGA ? "TGA" : nullptr);
    if (!s) return false;
    SDL_Surface* c = SDL_ConvertSurfaceFormat(s, SDL_PIXELFORMAT_ARGB8888, 0);
    SDL_FreeSurface(s);
    if (!c) return false;
    Image img;
    img.format = D3DFMT_A8R8G8B8;
    img.width = static_cast<uint32_t>(c->w);
    img.height = static_cast<uint32_t>(c->h);
    img.fileFormat = kind;
    img.subs.resize(1);
    img.subs[0].resize(static_cast<size_t>(img.width) * img.height * 4);
    SDL_LockSurface(c);
    for (uint32_t y = 0; y < img.height; ++y)
        std::memcpy(img.subs[0].data() + static_cast<size_t>(y) * img.width * 4,
                    static_cast<const uint8_t*>(c->pixels) + static_cast<size_t>(y) * c->pitch, img.width * 4);
    SDL_UnlockSurface(c);
    SDL_FreeSurface(c);
    *out = std::move(img);
    return true;
}

bool WriteImageFile(const char* path, D3DXIMAGE_FILEFORMAT format, const uint8_t* bgra, uint32_t w, uint32_t h,
                    bool opaque) {
    if (!path || !bgra || w == 0 || h == 0) return false;
    if (format != D3DXIFF_PNG && format != D3DXIFF_BMP && format != D3DXIFF_DIB) return false;
    SDL_Surface* s =
        SDL_CreateRGBSurfaceWithFormat(0, static_cast<int>(w), static_cast<int>(h), 32, SDL_PIXELFORMAT_ARGB8888);
    if (!s) return false;
    for (uint32_t y = 0; y < h; ++y) {
        uint8_t* row = static_cast<uint8_t*>(s->pixels) + static_cast<size_t>(y) * s->pitch;
        std::memcpy(row, bgra + static_cast<size_t>(y) * w * 4, w * 4);
        if (opaque)
            for (uint32_t x = 0; x < w; ++x) row[x * 4 + 3] = 255;
    }
    int rc = format == D3DXIFF_PNG ? IMG_SavePNG(s, path) : SDL_SaveBMP(s, path);
    SDL_FreeSurface(s);
    return rc == 0;
}

}  // namespace d3dx9

// ---------------------------------------------------------------- creation

HRESULT D3DXCreateTexture(IDirect3DDevice9* device, uint32_t width, uint32_t height, uint32_t levels, uint32_t usage,
                          D3DFORMAT format, D3DPOOL pool, IDirect3DTexture9** out) {
    if (!device || !out) return D3DERR_INVALIDCALL;
    if (width == D3DX_DEFAULT || width == 0) width = 256;
    if (height == D3DX_DEFAULT || height == 0) height = 256;
    if (levels == D3DX_DEFAULT) levels = 0;
    return device->CreateTexture(width, height, levels, usage, format, pool, out, nullptr);
}

HRESULT D3DXCreateCubeTexture(IDirect3DDevice9* device, uint32_t edge, uint32_t levels, uint32_t usage,
                              D3DFORMAT format, D3DPOOL pool, IDirect3DCubeTexture9** out) {
    if (!device || !out) return D3DERR_INVALIDCALL;
    if (edge == D3DX_DEFAULT || edge == 0) edge = 256;
    if (levels == D3DX_DEFAULT) levels = 0;
    return device->CreateCubeTexture(edge, levels, usage, format, pool, out, nullptr);
}

HRESULT D3DXCreateVolumeTexture(IDirect3DDevice9* device, uint32_t width, uint32_t height, uint32_t depth,
                                uint32_t levels, uint32_t usage, D3DFORMAT format, D3DPOOL pool,
                                IDirect3DVolumeTexture9** out) {
    if (!device || !out) return D3DERR_INVALIDCALL;
    if (width == D3DX_DEFAULT || width == 0) width = 256;
    if (height == D3DX_DEFAULT || height == 0) height = 256;
    if (depth == D3DX_DEFAULT || depth == 0) depth = 1;
    if (levels == D3DX_DEFAULT) levels = 0;
    return device->CreateVolumeTexture(width, height, depth, levels, usage, format, pool, out, nullptr);
}

namespace {

HRESULT CreateFromImage(IDirect3DDevice9* device, d3dx9::Image& img, D3DRESOURCETYPE wanted, uint32_t width,
                        uint32_t height, uint32_t depth, uint32_t levels, uint32_t usage, D3DFORMAT format,
                        D3DPOOL pool, D3DXIMAGE_INFO* info, IDirect3DBaseTexture9** out) {
    if (img.type != wanted && !(wanted == D3DRTYPE_TEXTURE && img.type != D3DRTYPE_CUBETEXTURE && img.depth == 1))
        return D3DERR_INVALIDCALL;
    if (info) *info = {img.width, img.height, img.depth, img.levels, img.format, img.type, img.fileFormat};
    auto size = [](uint32_t asked, uint32_t file) {
        if (asked == 0 || asked == D3DX_DEFAULT) return d3dx9::detail::RoundUpPow2(file);
        if (asked == D3DX_DEFAULT_NONPOW2 || asked == D3DX_FROM_FILE) return file;
        return asked;
    };
    uint32_t w = size(width, img.width), h = size(height, img.height);
    uint32_t d = wanted == D3DRTYPE_VOLUMETEXTURE ? (depth == 0 || depth == D3DX_DEFAULT ? img.depth : depth) : 1;
    if (wanted == D3DRTYPE_CUBETEXTURE) h = w;
    bool is32 = d3dx9::detail::Is32Bit(img.format);
    if ((w != img.width || h != img.height || d != img.depth) && (!is32 || wanted != D3DRTYPE_TEXTURE)) {
        // Only plain 32-bit pictures are rescaled; others keep the file's size.
        w = img.width, h = img.height, d = img.depth;
    }
    bool rescaled = w != img.width || h != img.height;
    if (rescaled) {
        img.subs[0] = d3dx9::detail::Resample32(img.subs[0], img.width, img.height, w, h);
        img.subs.resize(1);
        img.levels = 1;
        img.width = w, img.height = h;
    }
    // A format other than the file's is taken only between the 32-bit BGRA forms.
    D3DFORMAT fmt = img.format;
    if (format != D3DFMT_UNKNOWN && format != fmt &&
        ((fmt == D3DFMT_A8R8G8B8 && format == D3DFMT_X8R8G8B8) ||
         (fmt == D3DFMT_X8R8G8B8 && format == D3DFMT_A8R8G8B8)))
        fmt = format;
    const uint32_t full = d3dx9::detail::FullChain(w, h, d);
    uint32_t n =
        levels == 0 || levels == D3DX_DEFAULT ? full : (levels == D3DX_FROM_FILE ? img.levels : std::min(levels, full));
    // Block formats keep the levels the file has; other formats get the missing
    // ones filtered from the level above.
    if (d3d9::IsBlockCompressed(fmt)) n = std::min(n, img.levels);
    IDirect3DBaseTexture9* tex = nullptr;
    HRESULT hr;
    if (wanted == D3DRTYPE_CUBETEXTURE) hr = device->CreateCubeTexture(w, n, usage, fmt, pool, &tex, nullptr);
    else if (wanted == D3DRTYPE_VOLUMETEXTURE)
        hr = device->CreateVolumeTexture(w, h, d, n, usage, fmt, pool, &tex, nullptr);
    else hr = device->CreateTexture(w, h, n, usage, fmt, pool, &tex, nullptr);
    if (FAILED(hr)) return hr;
    bool needGlMips = false;
    for (uint32_t face = 0; face < img.faces; ++face) {
        std::vector<uint8_t> prev;
        for (uint32_t level = 0; level < n; ++level) {
            std::vector<uint8_t> bytes;
            if (level < img.levels) {
                bytes = std::move(img.subs[face * img.levels + level]);
            } else if (is32 && d == 1) {
                bytes = d3dx9::Downsample32(prev, std::max(1u, w >> (level - 1)), std::max(1u, h >> (level - 1)));
            } else {
                needGlMips = true;
                break;
            }
            D3DLOCKED_RECT lr;
            if (SUCCEEDED(tex->LockRect(face, level, &lr, nullptr, D3DLOCK_DISCARD))) {
                std::memcpy(lr.pBits, bytes.data(), std::min<size_t>(bytes.size(), tex->LevelSize(level)));
                tex->UnlockRect(face, level);
            }
            prev = std::move(bytes);
        }
    }
    if (needGlMips) device->GenerateMipmapsGl(tex);
    *out = tex;
    return D3D_OK;
}

}  // namespace

HRESULT D3DXCreateTextureFromFileInMemoryEx(IDirect3DDevice9* device, const void* data, uint32_t size, uint32_t width,
                                            uint32_t height, uint32_t levels, uint32_t usage, D3DFORMAT format,
                                            D3DPOOL pool, uint32_t, uint32_t, D3DCOLOR, D3DXIMAGE_INFO* info, void*,
                                            IDirect3DTexture9** out) {
    if (!device || !out || !data || size == 0) return D3DERR_INVALIDCALL;
    d3dx9::Image img;
    if (!d3dx9::DecodeImage(static_cast<const uint8_t*>(data), size, &img)) return D3DERR_INVALIDCALL;
    return CreateFromImage(device, img, D3DRTYPE_TEXTURE, width, height, 1, levels, usage, format, pool, info, out);
}

HRESULT D3DXCreateCubeTextureFromFileInMemoryEx(IDirect3DDevice9* device, const void* data, uint32_t size,
                                                uint32_t edge, uint32_t levels, uint32_t usage, D3DFORMAT format,
                                                D3DPOOL pool, uint32_t, uint32_t, D3DCOLOR, D3DXIMAGE_INFO* info, void*,
                                                IDirect3DCubeTexture9** out) {
    if (!device || !out || !data || size == 0) return D3DERR_INVALIDCALL;
    d3dx9::Image img;
    if (!d3dx9::ReadDds(static_cast<const uint8_t*>(data), size, &img)) return D3DERR_INVALIDCALL;
    return CreateFromImage(device, img, D3DRTYPE_CUBETEXTURE, edge, edge, 1, levels, usage, format, pool, info, out);
}

HRESULT D3DXCreateVolumeTextureFromFileInMemoryEx(IDirect3DDevice9* device, const void* data, uint32_t size,
                                                  uint32_t width, uint32_t height, uint32_t depth, uint32_t levels,
                                                  uint32_t usage, D3DFORMAT format, D3DPOOL pool, uint32_t, uint32_t,
                                                  D3DCOLOR, D3DXIMAGE_INFO* info, void*,
                                                  IDirect3DVolumeTexture9** out) {
    if (!device || !out || !data || size == 0) return D3DERR_INVALIDCALL;
    d3dx9::Image img;
    if (!d3dx9::ReadDds(static_cast<const uint8_t*>(data), size, &img)) return D3DERR_INVALIDCALL;
    return CreateFromImage(device, img, D3DRTYPE_VOLUMETEXTURE, width, height, depth, levels, usage, format, pool, info,
                           out);
}

HRESULT D3DXFilterTexture(IDirect3DBaseTexture9* texture, const void*, uint32_t srcLevel, uint32_t) {
    if (!texture) return D3DERR_INVALIDCALL;
    if (srcLevel == D3DX_DEFAULT) srcLevel = 0;
    const uint32_t n = texture->GetLevelCount();
    if (srcLevel >= n) return D3DERR_INVALIDCALL;
    if (!d3dx9::detail::Is32Bit(texture->Format()) || texture->GetType() == D3DRTYPE_VOLUMETEXTURE) {
        if (d3d9::IsBlockCompressed(texture->Format())) return D3DERR_INVALIDCALL;
        texture->GetDevice()->GenerateMipmapsGl(texture);
        return D3D_OK;
    }
    for (uint32_t face = 0; face < texture->FaceCount(); ++face) {
        std::vector<uint8_t> prev = texture->LevelBytes(face, srcLevel);
        for (uint32_t level = srcLevel + 1; level < n; ++level) {
            prev = d3dx9::Downsample32(prev, texture->Width(level - 1), texture->Height(level - 1));
            D3DLOCKED_RECT lr;
            if (FAILED(texture->LockRect(face, level, &lr, nullptr, D3DLOCK_DISCARD))) return D3DERR_INVALIDCALL;
            std::memcpy(lr.pBits, prev.data(), std::min<size_t>(prev.size(), texture->LevelSize(level)));
            texture->UnlockRect(face, level);
        }
    }
    return D3D_OK;
}

HRESULT D3DXLoadSurfaceFromSurface(IDirect3DSurface9* dst, const void*, const RECT* dstRect, IDirect3DSurface9* src,
                                   const void*, const RECT* srcRect, uint32_t, D3DCOLOR) {
    if (!dst || !src || dstRect || srcRect) return D3DERR_INVALIDCALL;
    return dst->GetDevice()->CopySurface(dst, src) ? D3D_OK : D3DERR_INVALIDCALL;
}

// ---------------------------------------------------------------- constant tables

HRESULT D3DXGetShaderConstantTable(const void* function, uint32_t size, ID3DXConstantTable** out) {
    if (!function || !out) return D3DERR_INVALIDCALL;
    std::string text(static_cast<const char*>(function), size);
    auto* table = new ID3DXConstantTable();
    static const std::regex reg(R"(#define\s+(\w+)\s+(vc|pc)\[(\d+)\])");
    static const std::regex samp(R"(layout\s*\(\s*binding\s*=\s*(\d+)\s*\)\s*uniform\s+sampler\w*\s+(\w+))");
    for (std::sregex_iterator it(text.begin(), text.end(), reg), end; it != end; ++it) {
        uint32_t index = static_cast<uint32_t>(std::stoul((*it)[3].str()));
        if (index < 256) table->entries_.push_back({(*it)[1].str(), D3DXRS_FLOAT4, index, (*it)[2].str() == "pc"});
    }
    for (std::sregex_iterator it(text.begin(), text.end(), samp), end; it != end; ++it) {
        uint32_t index = static_cast<uint32_t>(std::stoul((*it)[1].str()));
        if (index < 20) table->entries_.push_back({(*it)[2].str(), D3DXRS_SAMPLER, index, true});
    }
    *out = table;
    return D3D_OK;
}

const ID3DXConstantTable::Entry* ID3DXConstantTable::Find(D3DXHANDLE handle) const {
    uintptr_t i = reinterpret_cast<uintptr_t>(handle);
    return i >= 1 && i <= entries_.size() ? &entries_[i - 1] : nullptr;
}

D3DXHANDLE ID3DXConstantTable::GetConstantByName(D3DXHANDLE, const char* name) const {
    if (!name) return nullptr;
    for (size_t i = 0; i < entries_.size(); ++i)
        if (entries_[i].name == name) return reinterpret_cast<D3DXHANDLE>(i + 1);
    return nullptr;
}

HRESULT ID3DXConstantTable::GetConstantDesc(D3DXHANDLE handle, D3DXCONSTANT_DESC* desc, uint32_t* count) const {
    const Entry* e = Find(handle);
    if (!e || !desc) return D3DERR_INVALIDCALL;
    desc->Name = e->name.c_str();
    desc->RegisterSet = e->set;
    desc->RegisterIndex = e->index;
    desc->RegisterCount = 1;
    if (count) *count = 1;
    return D3D_OK;
}

HRESULT ID3DXConstantTable::SetRegister(IDirect3DDevice9* device, D3DXHANDLE handle, const float* v,
                                        uint32_t count) const {
    const Entry* e = Find(handle);
    if (!device || !e || e->set != D3DXRS_FLOAT4) return D3DERR_INVALIDCALL;
    return e->pixel ? device->SetPixelShaderConstantF(e->index, v, count)
                    : device->SetVertexShaderConstantF(e->index, v, count);
}

HRESULT ID3DXConstantTable::SetMatrix(IDirect3DDevice9* device, D3DXHANDLE handle, const float* m) const {
    if (!m) return D3DERR_INVALIDCALL;
    float t[16];
    for (int r = 0; r < 4; ++r)
        for (int c = 0; c < 4; ++c) t[c * 4 + r] = m[r * 4 + c];
    return SetRegister(device, handle, t, 4);
}
HRESULT ID3DXConstantTable::SetVector(IDirect3DDevice9* device, D3DXHANDLE handle, const float* v) const {
    return v ? SetRegister(device, handle, v, 1) : D3DERR_INVALIDCALL;
}
HRESULT ID3DXConstantTable::SetFloat(IDirect3DDevice9* device, D3DXHANDLE handle, float value) const {
    const float v[4] = {value, 0.f, 0.f, 0.f};
    return SetRegister(device, handle, v, 1);
}
HRESULT ID3DXConstantTable::SetInt(IDirect3DDevice9* device, D3DXHANDLE handle, int32_t value) const {
    return SetFloat(device, handle, static_cast<float>(value));
}
HRESULT ID3DXConstantTable::SetBool(IDirect3DDevice9* device, D3DXHANDLE handle, BOOL value) const {
    return SetFloat(device, handle, value ? 1.f : 0.f);
}

// ---------------------------------------------------------------- saving

HRESULT D3DXSaveSurfaceToFileA(const char* path, D3DXIMAGE_FILEFORMAT format, IDirect3DSurface9* surface, const void*,
                               const RECT* rect) {
    if (!path || !surface || rect) return D3DERR_INVALIDCALL;
    std::vector<uint8_t> pixels;
    uint32_t w = 0, h = 0;
    bool opaque = true;
    if (surface->Container() && d3dx9::detail::Is32Bit(surface->Container()->Format()) &&
        surface->Container()->Format() != D3DFMT_A8B8G8R8) {
        IDirect3DBaseTexture9* t = surface->Container();
        pixels = t->LevelBytes(surface->Face(), surface->Level());
        w = t->Width(surface->Level());
        h = t->Height(surface->Level());
        opaque = t->Format() == D3DFMT_X8R8G8B8;
    } else if (!surface->GetDevice()->ReadRenderTarget(surface, &pixels, &w, &h)) {
        return D3DERR_INVALIDCALL;
    }
    return d3dx9::WriteImageFile(path, format, pixels.data(), w, h, opaque) ? D3D_OK : D3DERR_INVALIDCALL;
}

HRESULT D3DXSaveTextureToFileA(const char* path, D3DXIMAGE_FILEFORMAT format, IDirect3DBaseTexture9* texture,
                               const void* palette) {
    if (!path || !texture || texture->GetType() == D3DRTYPE_VOLUMETEXTURE) return D3DERR_INVALIDCALL;
    IDirect3DSurface9* s = nullptr;
    if (FAILED(texture->GetSurfaceLevel(0, 0, &s))) return D3DERR_INVALIDCALL;
    HRESULT hr = D3DXSaveSurfaceToFileA(path, format, s, palette, nullptr);
    s->Release();
    return hr;
}
