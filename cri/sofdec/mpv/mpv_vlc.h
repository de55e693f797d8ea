// Variable-length code tables of the movie video decoder, built once from the
// code lists of the MPEG-1 video syntax into direct lookup tables.
#pragma once
#include <cstdint>

struct MpvVlc {
    int16_t value;
    int8_t length;  // 0: no valid code
};

// A table indexed by the next `bits` bits of the stream.
struct MpvVlcTable {
    int bits;
    const MpvVlc* entries;
    const MpvVlc& Look(uint32_t peek32) const { return entries[peek32 >> (32 - bits)]; }
};

// Macroblock address increment: 1..33, 34 stuffing, 35 escape.
constexpr int16_t kMpvMbaStuffing = 34;
constexpr int16_t kMpvMbaEscape = 35;
// Macroblock type flags.
constexpr int32_t kMbIntra = 0x01, kMbPattern = 0x02, kMbBackward = 0x04, kMbForward = 0x08, kMbQuant = 0x10;
// Coefficient codes: value = run | level << 8 (without the sign bit); these two
// are special. The table covers all codes of up to 16 bits.
constexpr int16_t kMpvCoefEob = 0x7F00;
constexpr int16_t kMpvCoefEscape = 0x7E00;

// The coefficient codes that do not begin with six zeros (all of them 8 bits or
// shorter), with their sign bit, indexed by the next 10 bits: run (or one of the
// two marks below), signed level, total length. The rest are looked up in `coef`
// by the next 16 bits, which then lie below 1,024.
struct MpvCoefFast {
    int8_t run;
    int8_t level;
    uint8_t length;
    uint8_t pad;
};
constexpr int8_t kMpvCoefFastEob = -1, kMpvCoefFastEscape = -2;

struct MpvVlcTables {
    MpvVlcTable mba, type_i, type_p, type_b, type_d, cbp, motion, dc_luma, dc_chroma, dc_luma11, dc_chroma11, coef;
    const MpvCoefFast* coef_fast;
};
const MpvVlcTables& mpv_VlcTables();

extern const uint8_t kMpvZigzag[64];
extern const uint8_t kMpvDefaultIntraMatrix[64];  // raster order
