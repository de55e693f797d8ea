// Frame conversion: a decoded movie frame, as the player describes it, to 32-bit
// pixels 0xAARRGGBB in a caller's buffer, with the movie's composition mode (alpha
// from the lower half of the picture, a luminance key, bands of transparency,
// companded colour), frames stored as two fields, and depth ranges.
#pragma once
#include <cstdint>

#include "cri/sofdec/cft.h"
#include "cri/sofdec/sfx_table.h"

struct SfxPlaneDesc {
    uint8_t* address;
    int32_t pitch;  // bytes
    int32_t rows;
};

// The frame description the player builds for every conversion.
struct SfxFrmDesc {
    int32_t format;  // 1, 2 or 3 (three planes)
    SfxPlaneDesc y, cb, cr;
    int32_t width, height;
    int32_t frame;
    const uint8_t* info;
    int32_t info_size;
    int32_t progressive;
    int32_t chroma_position;  // 1: one chroma sample per 2 x 2 pixels through a lane table
    const uint8_t* user;
    int32_t user_size;
    int32_t color_table;   // 1: companded colour (mode 17)
    int32_t stream_compo;  // 17 when the stream header gives none
};

using SfxOutBuf = CftDstBuf;
using SfxErrFn = void (*)(void* user, const char* message);
using SfxCnvFn = void (*)(const CftSrcBuf* src, const CftDstBuf* dst, const CftCnvExtra* extra);

struct SfxHn {
    int32_t used;
    int32_t compo;
    int32_t pitch, height;
    int32_t out_value;
    int32_t info_set;
    const uint8_t* info;
    int32_t info_size;
    SfxZHn* depth;
    SfxAHn* alpha;
    int32_t table_kind;  // 0: none
    uint8_t* table;      // 8,192 bytes at a 32-byte boundary
    uint8_t* sse_work;
    int32_t work_size;
    int32_t field_override;  // -1 automatic, 1 always, other never
    int32_t field_off;       // nonzero: no automatic field split
    int32_t bottom_up;
    SfxCnvFn cnv;
    void (*copy_alpha)(SfxHn* h, const SfxFrmDesc* desc, const SfxOutBuf* out);
    void (*curve_builder)(CftLaneTable* area);
};

constexpr int32_t kSfxTableBytes = 8192;
// Work for a maximum frame width: tables, 12 x width of SSE work, alignment slack.
constexpr int32_t SFX_WorkSize(int32_t max_width) { return (max_width + max_width / 2) * 8 + 8285; }

void SFX_Init();
void SFX_Finish();
void SFX_SetErrFn(SfxErrFn fn, void* user);
void sfx_CallErrFn(SfxHn* h, int32_t unused, const char* message);
int32_t sfx_GetErrCount();

SfxHn* sfx_InitHn(void* work, int32_t work_size, int32_t max_width);
void SFX_Destroy(SfxHn* h);
void SFX_SetCompoMode(SfxHn* h, int32_t mode);
void SFX_SetOutPitchHeight(SfxHn* h, int32_t pitch, int32_t height);
void SFX_GetOutPitchHeight(const SfxHn* h, int32_t* pitch, int32_t* height);
void SFX_SetOutBufInfo(SfxHn* h, int32_t value);
void SFX_SetInfo(SfxHn* h, const uint8_t* chunk, int32_t size);
void SFX_GetInfo(const SfxHn* h, const uint8_t** chunk, int32_t* size);
void SFX_GetFrmZRange(const SfxHn* h, const SfxFrmDesc* desc, int32_t* first, int32_t* second);
void SFX_SetupCnvFrm(SfxHn* h, SfxFrmDesc* desc, uint8_t* out_address, SfxOutBuf* out, int32_t x, int32_t y,
                     int32_t width, int32_t height);
void SFX_ExecCnvFrm(SfxHn* h, SfxFrmDesc* desc, SfxOutBuf* out);
int32_t sfxcnv_IsCnvUpHalf(SfxHn* h);
