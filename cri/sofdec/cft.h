// Colour conversion of decoded movie pictures: three 4:2:0 planes to 32-bit
// pixels 0xAARRGGBB (bytes B, G, R, A), studio-range BT.601. Two arithmetic
// routes: large portable lookup tables, and a small table of four 16-bit lanes
// per sample (the lane forms; the user-table conversion takes a caller's lane
// table).
#pragma once
#include <cstdint>

struct CftPlane {
    uint8_t* data;
    int32_t width;  // samples
    int32_t rows;
    int32_t pitch;  // bytes
};
struct CftSrcBuf {
    int32_t kind;  // 3: three planes
    CftPlane y, cb, cr;
};
struct CftDstBuf {
    int32_t kind;
    uint8_t* data;   // the first row written (the last row in memory for a negative pitch)
    int32_t width;   // pixels
    int32_t height;  // rows
    int32_t pitch;   // bytes, may be negative
};
// A lane table: 768 entries (Y, then Cb, then Cr) of four int16 lanes B, G, R, A in
// 1/64 levels.
struct CftLaneTable {
    int16_t lanes[768][4];
};
struct CftCnvExtra {
    const CftLaneTable* table;  // user table; null: the static lane table
    void* work;
};

void CFT_Init();
const CftLaneTable* CFT_StaticLaneTable();
// Progressive and interlaced pictures: the lane form when the processor and the
// buffers allow it, else the portable form.
void CFT_CnvPrg(const CftSrcBuf* src, const CftDstBuf* dst, const CftCnvExtra* extra);
void CFT_CnvInt(const CftSrcBuf* src, const CftDstBuf* dst, const CftCnvExtra* extra);
// One chroma sample per 2 x 2 pixels through the lane table; writes exactly width
// x height pixels (an odd last row uses the last chroma row).
void CFT_CnvUserTable(const CftSrcBuf* src, const CftDstBuf* dst, const CftCnvExtra* extra);

// The individual forms (tests reach each one).
enum class CftChroma { Prg, Prg1smp, Int2smp, Int1smp };
void cft_c_Convert(const CftSrcBuf* src, const CftDstBuf* dst, CftChroma rule);
// The lane arithmetic; its SSE2 form (four pixels per step; sixteen, and with
// AVX2 thirty-two, for the static lane table) when the processor runs it, with the
// same results.
void cft_lane_Convert(const CftSrcBuf* src, const CftDstBuf* dst, CftChroma rule, const CftLaneTable* table,
                      int32_t extra);

// Processor probes: 1 when the set runs, cached; tests may force the answers
// (-1 asks the processor again).
int32_t cft_IsSse2();
int32_t cft_IsSse();
int32_t cft_IsMmx();
int32_t cft_IsAvx2();
void cft_ForceProbes(int32_t sse2, int32_t sse, int32_t mmx);
// AVX2 may only be forced off (0) or asked again (-1).
void cft_ForceAvx2Probe(int32_t avx2);
