// Our D3DX 9 stand-in: textures made empty or from image files in memory (DDS
// with mips, cube and volume forms, DXT1-5; PNG, BMP, TGA and JPG through
// SDL2_image), mip filtering, surface copies, constant tables of our programs, and
// saving surfaces and textures as PNG or BMP.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

#include "platform/d3d9/d3d9.h"

constexpr uint32_t D3DX_DEFAULT = 0xFFFFFFFFu;
constexpr uint32_t D3DX_DEFAULT_NONPOW2 = 0xFFFFFFFEu;
constexpr uint32_t D3DX_FROM_FILE = 0xFFFFFFFDu;
constexpr uint32_t D3DX_FILTER_NONE = 1, D3DX_FILTER_POINT = 2, D3DX_FILTER_LINEAR = 3, D3DX_FILTER_BOX = 5;

enum D3DXIMAGE_FILEFORMAT : uint32_t {
    D3DXIFF_BMP = 0,
    D3DXIFF_JPG,
    D3DXIFF_TGA,
    D3DXIFF_PNG,
    D3DXIFF_DDS,
    D3DXIFF_PPM,
    D3DXIFF_DIB,
    D3DXIFF_HDR,
    D3DXIFF_PFM
};

struct D3DXIMAGE_INFO {
    uint32_t Width, Height, Depth, MipLevels;
    D3DFORMAT Format;
    D3DRESOURCETYPE ResourceType;
    D3DXIMAGE_FILEFORMAT ImageFileFormat;
};

HRESULT D3DXCreateTexture(IDirect3DDevice9* device, uint32_t width, uint32_t height, uint32_t levels, uint32_t usage,
                          D3DFORMAT format, D3DPOOL pool, IDirect3DTexture9** out);
HRESULT D3DXCreateCubeTexture(IDirect3DDevice9* device, uint32_t edge, uint32_t levels, uint32_t usage,
                              D3DFORMAT format, D3DPOOL pool, IDirect3DCubeTexture9** out);
HRESULT D3DXCreateVolumeTexture(IDirect3DDevice9* device, uint32_t width, uint32_t height, uint32_t depth,
                                uint32_t levels, uint32_t usage, D3DFORMAT format, D3DPOOL pool,
                                IDirect3DVolumeTexture9** out);

// Sizes D3DX_DEFAULT (or 0) take the file's, rounded up to powers of two;
// D3DX_DEFAULT_NONPOW2 keeps them. Levels 0 or D3DX_DEFAULT give the full chain,
// D3DX_FROM_FILE the file's. Format UNKNOWN keeps the file's. A file that is
// truncated or of an unknown kind is refused with D3DERR_INVALIDCALL.
HRESULT D3DXCreateTextureFromFileInMemoryEx(IDirect3DDevice9* device, const void* data, uint32_t size, uint32_t width,
                                            uint32_t height, uint32_t levels, uint32_t usage, D3DFORMAT format,
                                            D3DPOOL pool, uint32_t filter, uint32_t mipFilter, D3DCOLOR colorKey,
                                            D3DXIMAGE_INFO* info, void* palette, IDirect3DTexture9** out);
HRESULT D3DXCreateCubeTextureFromFileInMemoryEx(IDirect3DDevice9* device, const void* data, uint32_t size,
                                                uint32_t edge, uint32_t levels, uint32_t usage, D3DFORMAT format,
                                                D3DPOOL pool, uint32_t filter, uint32_t mipFilter, D3DCOLOR colorKey,
                                                D3DXIMAGE_INFO* info, void* palette, IDirect3DCubeTexture9** out);
HRESULT D3DXCreateVolumeTextureFromFileInMemoryEx(IDirect3DDevice9* device, const void* data, uint32_t size,
                                                  uint32_t width, uint32_t height, uint32_t depth, uint32_t levels,
                                                  uint32_t usage, D3DFORMAT format, D3DPOOL pool, uint32_t filter,
                                                  uint32_t mipFilter, D3DCOLOR colorKey, D3DXIMAGE_INFO* info,
                                                  void* palette, IDirect3DVolumeTexture9** out);

// Fills the levels below srcLevel from it (a box filter).
HRESULT D3DXFilterTexture(IDirect3DBaseTexture9* texture, const void* palette, uint32_t srcLevel, uint32_t filter);

// Copies a whole colour surface (the back buffer or a texture level) into another.
// Depth surfaces are refused.
HRESULT D3DXLoadSurfaceFromSurface(IDirect3DSurface9* dst, const void* dstPalette, const RECT* dstRect,
                                   IDirect3DSurface9* src, const void* srcPalette, const RECT* srcRect, uint32_t filter,
                                   D3DCOLOR colorKey);

// Constant tables of our programs. A program names its constants with lines
// "#define NAME vc[N]" (vertex register N) or "#define NAME pc[N]" (pixel
// register N), and its samplers with "layout(binding = N) uniform samplerXX NAME;".
using D3DXHANDLE = const void*;
enum D3DXREGISTER_SET : uint32_t { D3DXRS_BOOL = 0, D3DXRS_INT4, D3DXRS_FLOAT4, D3DXRS_SAMPLER };
struct D3DXCONSTANT_DESC {
    const char* Name;
    D3DXREGISTER_SET RegisterSet;
    uint32_t RegisterIndex;
    uint32_t RegisterCount;
};

class ID3DXConstantTable : public IUnknownLike {
public:
    D3DXHANDLE GetConstantByName(D3DXHANDLE parent, const char* name) const;
    HRESULT GetConstantDesc(D3DXHANDLE handle, D3DXCONSTANT_DESC* desc, uint32_t* count) const;
    HRESULT SetMatrix(IDirect3DDevice9* device, D3DXHANDLE handle, const float* m16) const;
    HRESULT SetVector(IDirect3DDevice9* device, D3DXHANDLE handle, const float* v4) const;
    HRESULT SetFloat(IDirect3DDevice9* device, D3DXHANDLE handle, float value) const;
    HRESULT SetInt(IDirect3DDevice9* device, D3DXHANDLE handle, int32_t value) const;
    HRESULT SetBool(IDirect3DDevice9* device, D3DXHANDLE handle, BOOL value) const;

private:
    friend HRESULT D3DXGetShaderConstantTable(const void* function, uint32_t size, ID3DXConstantTable** out);
    struct Entry {
        std::string name;
        D3DXREGISTER_SET set;
        uint32_t index;
        bool pixel;
    };
    const Entry* Find(D3DXHANDLE handle) const;
    HRESULT SetRegister(IDirect3DDevice9* device, D3DXHANDLE handle, const float* v, uint32_t count) const;
    std::vector<Entry> entries_;
};

// The function is a program's bytes as GetFunction gives them.
HRESULT D3DXGetShaderConstantTable(const void* function, uint32_t size, ID3DXConstantTable** out);

// PNG and BMP (and DIB) are written; other formats are refused.
HRESULT D3DXSaveSurfaceToFileA(const char* path, D3DXIMAGE_FILEFORMAT format, IDirect3DSurface9* surface,
                               const void* palette, const RECT* rect);
HRESULT D3DXSaveTextureToFileA(const char* path, D3DXIMAGE_FILEFORMAT format, IDirect3DBaseTexture9* texture,
                               const void* palette);

namespace d3dx9 {
// A decoded image file: every face and level in the format's own layout.
struct Image {
    D3DFORMAT format = D3DFMT_UNKNOWN;
    D3DRESOURCETYPE type = D3DRTYPE_TEXTURE;
    D3DXIMAGE_FILEFORMAT fileFormat = D3DXIFF_DDS;
    uint32_t width = 0, height = 0, depth = 1, levels = 1, faces = 1;
    std::vector<std::vector<uint8_t>> subs;  // face * levels + level
};
// Reads a DDS file; false for a file that is not one we read or is truncated.
bool ReadDds(const uint8_t* data, size_t size, Image* out);
// DDS, or any picture SDL2_image reads (as A8R8G8B8).
bool DecodeImage(const uint8_t* data, size_t size, Image* out);
// Half-size box filter of a 32-bit level (four 8-bit channels).
std::vector<uint8_t> Downsample32(const std::vector<uint8_t>& src, uint32_t w, uint32_t h);
// Writes 32-bit B,G,R,A rows (top first) as PNG or BMP.
bool WriteImageFile(const char* path, D3DXIMAGE_FILEFORMAT format, const uint8_t* bgra, uint32_t w, uint32_t h,
                    bool opaque);
}  // namespace d3dx9
