// Inverse transforms of the movie video decoder: the fixed-point transform of the
// natural-layout pipeline (with its dc-only shortcut), the single-precision
// transform of the interleaved-layout pipeline, and the double-precision reference
// that both approximate.
#pragma once
#include <cstdint>

// Position of raster index k = 8 x row + column in the interleaved layout.
constexpr int DctInterleavedPos(int k) { return (k >> 3) % 4 + 4 * (k & 7) + 32 * ((k >> 3) / 4); }

// The module's banner; recorded in the module state.
const char* DCT_GetBanner();
// Errors of the module (codes 0xFF04xxxx) go to fn(user, code) when one is set;
// the last code is recorded either way.
using DctErrFn = void (*)(void* user, int32_t code);
constexpr int32_t kDctErrBadPosition = static_cast<int32_t>(0xFF040003);  // interleaved position outside 0..255
void DCT_SetErrFn(DctErrFn fn, void* user);
void dct_CallErrFn(int32_t code);
int32_t dct_GetLastError();

// Records the banner and fills the reference transform's basis table.
void dct_InitBasis();
// out[t][c] = sum over k, j of C[k][t] x in[k][j] x C[j][c]; no rounding.
void DCT_RefIdct(const double in[64], double out[64]);

// The fixed-point transform: coefficients in row-major order (8 x vertical +
// horizontal frequency), 64 int16 samples out. coded 0: only coef[0] is read and
// the dc value rounded to nearest (halves away from zero) fills the block.
void dct_IdctPortable(const int16_t* coef, int16_t* out, int32_t coded);
// The same values with SSE2 instructions; both blocks 16-byte aligned.
void dct_sse2_Idct(const int16_t* coef, int16_t* out, int32_t coded);
// The form the decoder installs: SSE2 when the processor runs it.
using DctIdctFn = void (*)(const int16_t* coef, int16_t* out, int32_t coded);
DctIdctFn dct_SelectIdct(bool sse2);
// Writes only out[0]: the dc shortcut's value.
void dct_IdctDcPoint(const int16_t* coef, int16_t* out);

// Prescale factors of the single-precision transform, at interleaved positions.
const float* dct_FloatFactors();
// The single-precision transform of one prescaled interleaved block; coded 0
// fills the block with coefficient 0 rounded half away from zero.
void mpv_IdctFlt(const float* coef, int16_t* out, int32_t coded);
// The same values with SSE instructions, four lines at once; coef and out
// 16-byte aligned. Rounds with the processor's current mode, as the portable form.
void mpv_sse_IdctFlt(const float* coef, int16_t* out, int32_t coded);
using DctFltFn = void (*)(const float* coef, int16_t* out, int32_t coded);
DctFltFn dct_SelectIdctFlt(bool sse);
