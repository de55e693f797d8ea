// Motion-compensated prediction and block store of the movie video decoder. Each
// comes in a portable form and an SSE2 form with identical results; the decoder
// picks one table at start-up from the processor probes.
#pragma once
#include <cstdint>

// Prediction of one block from a reference. Entry = 8 x averaging + 4 x (16 wide)
// + 2 x (horizontal half sample) + (vertical half sample). `src` is the reference
// sample at the block's whole-sample position; averaging entries blend the
// prediction into what the destination holds ((d + p + 1) >> 1). The half-sample
// entries process `height` rows; the whole-sample entries take the height as a
// choice: the block's own height (8 or 16) gives that many rows, any other half.
using MpvMcFn = void (*)(const uint8_t* src, int32_t src_pitch, uint8_t* dst, int32_t dst_pitch, int32_t height);
struct MpvMcTable {
    MpvMcFn entry[16];
};
const MpvMcTable& mpv_McTablePortable();
const MpvMcTable& mpv_McTableSse2();

// One decoded 8 x 8 block and where it goes; a list ends at a null `samples`.
struct MpvStoreEntry {
    const int16_t* samples;  // 64 values, row-major, 16-byte aligned
    uint8_t* dst;
    int32_t pitch;
};
// put: each sample saturated to 0..255; add: destination + sample saturated.
using MpvStoreFn = void (*)(const MpvStoreEntry* list);
struct MpvStoreTable {
    MpvStoreFn put, add;
};
const MpvStoreTable& mpv_StoreTablePortable();
const MpvStoreTable& mpv_StoreTableSse2();

// The tables the processor runs: SSE2 when the probe says so, else portable.
const MpvMcTable& mpv_SelectMcTable();
const MpvStoreTable& mpv_SelectStoreTable();
