// PRS expansion: the LZ77 variant most game data files are stored in.
//
// Layout of an image: control bits are taken least significant bit first from
// control bytes that are fetched lazily, interleaved with the data bytes exactly
// where a new bit is needed (the first byte is the first control byte).
//   1                     literal: copy the next byte
//   0 0 h l  b            short copy: length 2*h + l + 2 (2..5), offset b - 256
//   0 1  lo hi [c]        long copy: v = lo + 256*hi; v == 0 ends the image;
//                         offset (v >> 3) - 8192; length (lo & 7) + 2 when
//                         lo & 7 != 0, else c + 1 (1..256)
// A copy is a forward byte-by-byte copy, so overlapping copies repeat bytes.
#pragma once
#include <cstddef>
#include <cstdint>

// Expands the image src[0..srcLen) into dst[0..dstCap). Returns the number of
// bytes written, or -1 when the image is truncated (needs a byte at or past
// srcLen), would write past dstCap, or refers back before the start of dst.
// Nothing after the end marker is read. Bytes of dst past the returned count
// (but below dstCap) may be overwritten: copies move whole blocks.
//
// The image may lie inside the destination area (in-place expansion from the end
// of a buffer): then the expansion is refused (-1) as soon as a write would reach
// a compressed byte that has not been read yet.
int32_t PrsDecompress(const void* src, size_t srcLen, void* dst, size_t dstCap);
