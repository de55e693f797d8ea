// Colour tables behind the frame conversion's composition modes (a luminance key,
// bands of transparency, companded colour, full-range luminance), the two small
// handles that hold their parameters, and the per-frame depth information that
// depth movies carry in their SFX information block.
#pragma once
#include <cstdint>

#include "cri/sofdec/cft.h"

constexpr int32_t kSfxHandles = 32;
constexpr int32_t kSfxDepthDefaultHigh = 0x7FFFFFFF;

using SfxTableBuilderKey = void (*)(int32_t invert, int32_t low, int32_t high, CftLaneTable* area);
using SfxTableBuilderBand = void (*)(CftLaneTable* area, int32_t level0, int32_t level1, int32_t level2);

// Alpha handle: the key and band parameters.
struct SfxAHn {
    int32_t used;
    int32_t dirty;  // 1 until a key table was built
    int32_t invert, low, high;
    uint8_t levels[3];
    SfxTableBuilderKey key_builder;
    SfxTableBuilderBand band4_builder;
    SfxTableBuilderBand band5_builder;
};

struct SfxZHn;
using SfxDepthBuilder = void (*)(SfxZHn* z, const int32_t* codes, float near_plane, float far_plane, void* area);

// Depth handle: the depth chunks of the information block.
struct SfxZHn {
    int32_t used;
    int32_t depth_bits;  // 16: 16-bit depth values, else 24-bit
    int32_t has_info;
    const uint8_t* sfxz;
    int32_t sfxz_size;
    int32_t hdr_searched;
    const uint8_t* hdr;
    int32_t hdr_size;
    int32_t frm_searched;
    const uint8_t* frm;
    int32_t frm_size;
    float near_plane, far_plane;
    SfxDepthBuilder builder;
    int32_t builder_user;
};

void sfxa_Reset();
SfxAHn* sfxa_Create();
void sfxa_Release(SfxAHn* a);
int32_t sfxa_IsDirty(const SfxAHn* a);
void sfxa_ClearDirty(SfxAHn* a);

// Kind 1: 256 bytes, studio-range to full-range luminance.
void sfxcnv_MakeLumaTable(uint8_t* area);
// Kind 2: colour plus alpha keyed on luminance.
void sfxcnv_MakeKeyTable(int32_t invert, int32_t low, int32_t high, CftLaneTable* area);
// Kinds 4 and 5: colour plus three alpha bands (levels 0 to 255).
void sfxcnv_MakeBandTable4(CftLaneTable* area, int32_t level0, int32_t level1, int32_t level2);
void sfxcnv_MakeBandTable5(CftLaneTable* area, int32_t level0, int32_t level1, int32_t level2);
// Kind 21: companded colour.
void sfxcnv_MakeCurveTable(CftLaneTable* area);

void sfxz_Reset();
SfxZHn* sfxz_Create();
void sfxz_Release(SfxZHn* z);
// The "SFXZ" chunk (null: none); finds its "ZMHDR" and "ZMVFRM" tags.
void sfxz_SetInfo(SfxZHn* z, const uint8_t* chunk, int32_t size);
// Frame n's depth range; (0, 0x7FFFFFFF) when its record is absent or unreadable.
void sfxz_GetFrmZRange(const SfxZHn* z, int32_t frame, int32_t* first, int32_t* second);
// Depth table (kinds 11 and 13) in an area of at least 2,048 bytes: the codes of
// the 256 luminance values after its first 1,024 bytes, depth values before them.
void sfxz_MakeTable(SfxZHn* z, int32_t frame, uint8_t* area);
// The luminance range expansion that depth codes follow (on by default).
void sfxz_SetRangeExpansion(int32_t on);

// Reads up to `count` hexadecimal numbers separated by white space from at most
// `length` bytes; returns how many were read. Never reads past `length`.
int32_t sfx_ReadHex(const uint8_t* text, int32_t length, uint32_t* values, int32_t count);
