// The ring core of the ring joints: one buffer of size + extra bytes, where the
// extra area behind the ring mirrors the ring's first `extra` bytes so that a chunk
// may run past the ring's end by up to `extra` bytes. Line 0 is free space, line 1
// data. It holds no lock; the joint that embeds it decides about locking.
#pragma once
#include <cstdint>

struct SjRingCore {
    uint8_t* buffer;
    uint32_t size;       // S: the ring
    uint32_t extra;      // X: the mirror behind it
    uint32_t data;       // D: bytes on line 1
    uint32_t free;       // F: bytes on line 0
    uint32_t write;      // W: where line 0 continues
    uint32_t read;       // R: where line 1 continues
    uint32_t totals[4];  // taken from line 0, returned to line 0, taken from line 1, put on line 1
};

void SjRing_Setup(SjRingCore* ring, uint8_t* buffer, uint32_t size, uint32_t extra);
void SjRing_Reset(SjRingCore* ring);
// Takes up to `max` contiguous bytes from the front of a line; *length may be 0.
void SjRing_Get(SjRingCore* ring, int32_t line, uint32_t max, uint8_t** data, uint32_t* length);
// Keeps the mirror for bytes written at `data` (call before SjRing_Put on line 1,
// outside any lock: it only copies bytes the producer owns).
void SjRing_Mirror(SjRingCore* ring, const uint8_t* data, uint32_t length);
// Line 1: data committed; line 0: data released. Null or empty chunks are ignored.
void SjRing_Put(SjRingCore* ring, int32_t line, const uint8_t* data, uint32_t length);
// Gives back the chunk most recently taken from the line; any other is ignored.
void SjRing_Unget(SjRingCore* ring, int32_t line, const uint8_t* data, uint32_t length);
uint32_t SjRing_Amount(const SjRingCore* ring, int32_t line);
// Line 0: (taken, returned); line 1: (taken, put); other lines and indexes 0.
uint32_t SjRing_LineValue(const SjRingCore* ring, int32_t line, int32_t index);
