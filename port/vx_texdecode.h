// Console texture decoding: the two console texture chunk forms ("GVRT", the
// tiled and block-compressed form, and "PVRT", the twiddled and vector-quantised
// form) read into a texture record and converted into the linear rows of a
// device texture.
//
// The pixel conversions are plain functions from bytes to device texels
// (vxConvertGvrPixels, vxConvertPvrLevel) so they run without a device; the
// vxDecode*Texture calls create the device texture through the render engine,
// lock each level, convert into it and unlock.
//
// Every conversion is told how many bytes it may read. A texture whose header
// asks for more pixels than its data holds creates no texture.
#pragma once
#include <cstddef>
#include <cstdint>

namespace Ostrel::RenderCore {
class RenderTexture;
}

// The texture descriptor the draw code reads: a texture record from its second
// word on.
struct VxTexDescriptor {
    uint32_t sourceFormat;  // GVR data format, PVR P << 16, or a pack's value
    uint32_t reserved;
    uint32_t formatCode;  // GVR 5, 6, 8, 14 (0: none); PVR colour code
    int32_t width;
    int32_t height;
    uint32_t dataSize;
    uint32_t flags;  // kVxTexMipmapped, kVxTexPalettised, kVxTexNotOwned
    // The device texture; while a header waits for decoding, its pixel data.
    union {
        Ostrel::RenderCore::RenderTexture* texture;
        const uint8_t* pixels;
    };
    int32_t refCount;
};

// One texture record of the global pool (ten words).
struct VxTexInfo {
    int32_t globalIndex;  // -1: free record
    VxTexDescriptor desc;
};
#if defined(__i386__)
static_assert(sizeof(VxTexDescriptor) == 36, "texture descriptor is nine words");
static_assert(sizeof(VxTexInfo) == 40, "texture record is ten words");
#endif

// One entry of the global texture table (six words).
struct VxTexTableEntry {
    uint32_t reserved0;
    uint32_t reserved1;
    int32_t palette;  // -1: none
    VxTexInfo* info;  // null: free entry
    int32_t listRefCount;
    uint32_t reserved2;
};
#if defined(__i386__)
static_assert(sizeof(VxTexTableEntry) == 24, "texture table entry is six words");
#endif

constexpr uint32_t kVxTexMipmapped = 0x80000000u;
constexpr uint32_t kVxTexPalettised = 0x00008000u;
constexpr uint32_t kVxTexNotOwned = 0x00010000u;  // the flags word equal to this value

// GVR format codes.
constexpr uint32_t kGvrFormatRgb5a3 = 5;
constexpr uint32_t kGvrFormatArgb8 = 6;  // only from in-memory raw textures
constexpr uint32_t kGvrFormatI4 = 8;
constexpr uint32_t kGvrFormatCmpr = 14;

// PVR colour codes.
constexpr uint32_t kPvrArgb1555 = 0x00000000u;
constexpr uint32_t kPvrRgb565 = 0x08000000u;
constexpr uint32_t kPvrArgb4444 = 0x10000000u;
constexpr uint32_t kPvrYuv422 = 0x18000000u;
constexpr uint32_t kPvrBump = 0x20000000u;
constexpr uint32_t kPvrPal4 = 0x28000000u;
constexpr uint32_t kPvrPal8 = 0x30000000u;

// PVR data formats (the high byte of P).
enum : uint32_t {
    kPvrTwiddled = 0x01,
    kPvrTwiddledMip = 0x02,
    kPvrVq = 0x03,
    kPvrVqMip = 0x04,
    kPvrPal4Data = 0x05,
    kPvrPal4Mip = 0x06,
    kPvrPal8Data = 0x07,
    kPvrPal8Mip = 0x08,
    kPvrRectangle = 0x09,
    kPvrStride = 0x0B,
    kPvrRectTwiddled = 0x0D,
    kPvrSmallVq = 0x10,
    kPvrSmallVqMip = 0x11,
};

// Bytes of a chunk header (tag and size word) and of a texture header.
constexpr size_t kVxChunkHeaderSize = 8;
constexpr size_t kVxTexHeaderSize = 16;

// ------------------------------------------------------------ headers

// Fill the temporary record from a "GVRT" / "PVRT" chunk of which `available`
// bytes can be read (from the tag on). The data size is the smaller of the
// chunk's own (size - 8, 0 when size < 8) and what is there. False (the record
// zeroed, format code 0) when the 16-byte header itself is not there.
bool vxReadGvrHeader(VxTexInfo* info, const uint8_t* chunk, size_t available);
bool vxReadPvrHeader(VxTexInfo* info, const uint8_t* chunk, size_t available);

// ------------------------------------------------------------ pure conversions

// RGB5A3 (already in host order) to 0xAARRGGBB.
uint32_t vxDecodeRgb5a3(uint16_t v);

// Source index of pixel (x, y) in a twiddled square: bit interleave, y in the
// low bit of each pair.
uint32_t vxTwiddleIndex(uint32_t x, uint32_t y);

// The conversions use 256-bit vector forms where the processor runs them, and
// give the same texels as the 128-bit forms. For tests: false limits them to
// the 128-bit forms, true restores the default. Returns whether the wide forms
// are in use.
bool vxTexDecodeWideForms(bool allowed);
// With the 256-bit forms, RGB5A3 texels, CMPR blocks and bump texels use
// 512-bit forms where the processor has them (16-bit lanes and byte permutes),
// and give the same texels. For tests: false limits them to the 256-bit forms, true
// restores the default. Returns whether they are in use.
bool vxTexDecode512BitForms(bool allowed);

// Device format (render engine id) of a GVR format code; 0 when none.
int32_t vxGvrDeviceFormat(uint32_t formatCode);
// Bytes a GVR layout of that size needs (whole tiles); 0 for an unknown code.
uint64_t vxGvrSourceSize(uint32_t formatCode, int32_t width, int32_t height);
// Converts a GVR layout into device rows of `pitch` bytes (for CMPR: a row of
// 4x4 blocks). False, with nothing written, when the code is unknown, a size is
// below 1 or `srcSize` is smaller than the layout.
bool vxConvertGvrPixels(uint32_t formatCode, const uint8_t* src, size_t srcSize, int32_t width, int32_t height,
                        uint8_t* dst, int32_t pitch);

// Device format and bytes per pixel of a PVR colour code (0 when none).
int32_t vxPvrDeviceFormat(uint32_t colourCode);
int32_t vxPvrBytesPerPixel(uint32_t colourCode);
bool vxPvrHasMipmaps(uint32_t dataFormat);

// Where the parts of a PVR texture lie in its pixel data.
struct VxPvrLayout {
    int32_t levels;         // 1 without mip levels
    size_t codebookOffset;  // vector-quantised forms
    size_t codebookSize;
    // Device level k (level 0 the full size; the data holds the levels
    // smallest first): where its source starts and how many bytes it reads.
    size_t levelOffset[11];
    size_t levelSize[11];
    uint64_t total;  // bytes the layout needs
};
// Computes the layout of a texture of that data format, colour code and size.
// False when the form has no converter for that size (empty texture).
bool vxPvrLayout(uint32_t dataFormat, uint32_t colourCode, int32_t width, int32_t height, VxPvrLayout* out);

// Converts one PVR level of side `side` (width and height for the rectangle
// form) into device rows of `pitch` bytes. The codebook is given for the
// vector-quantised forms. False, with nothing written, when a source array is
// too small or a codebook index lies outside the codebook.
bool vxConvertPvrLevel(uint32_t dataFormat, uint32_t colourCode, const uint8_t* src, size_t srcSize,
                       const uint8_t* codebook, size_t codebookSize, int32_t width, int32_t height, uint8_t* dst,
                       int32_t pitch);

// ------------------------------------------------------------ device path

// Creates the device texture of the entry's record from `pixels` (of which
// `available` bytes can be read), converts, and stores the texture object and the
// data size in the record. Nothing (no texture object) for format code 0, an
// unknown code, too little data for the layout, a codebook index past its
// codebook, or when the device refuses. PVR forms without a converter (stride,
// rectangle twiddled, sizes the layout does not cover) get an empty texture
// when the data holds width x height pixels.
void vxDecodeGvrTexture(VxTexTableEntry* entry, const uint8_t* pixels, size_t available);
void vxDecodePvrTexture(VxTexTableEntry* entry, const uint8_t* pixels, size_t available);
