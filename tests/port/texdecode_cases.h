// Texels and helpers shared by the texture decoding tests: RGB5A3 values with
// their colours worked by hand, little-endian reads of decoded rows, and the
// expected pixel of a vector-quantised image.
#pragma once
#include <array>
#include <cstdint>
#include <cstring>
#include <vector>

#include "tools/fixture/byte_writer.h"

namespace texcases {

inline constexpr uint16_t kRgb5a3[6] = {0xFFFF, 0xFC00, 0x83E0, 0x801F, 0x3A5C, 0x0000};
inline constexpr uint32_t kArgb[6] = {0xFFFFFFFF, 0xFFFF0000, 0xFF00FF00, 0xFF0000FF, 0x6DAA55CC, 0x00000000};

inline uint32_t U32At(const std::vector<uint8_t>& v, size_t at) {
    uint32_t x;
    std::memcpy(&x, &v[at], 4);
    return x;
}
inline uint16_t U16At(const std::vector<uint8_t>& v, size_t at) {
    uint16_t x;
    std::memcpy(&x, &v[at], 2);
    return x;
}
inline std::vector<uint8_t> Le16Bytes(const std::vector<uint16_t>& v) {
    std::vector<uint8_t> out;
    for (uint16_t p : v) fixture::AppendLe16(out, p);
    return out;
}

// Expected pixel of a quantised image: the block's entry, pixel (x%2)*2 + y%2.
inline uint16_t VqExpected(const std::vector<std::array<uint16_t, 4>>& book, const std::vector<uint8_t>& blocks,
                           int side, int x, int y) {
    const uint8_t index = blocks[(y / 2) * (side / 2) + x / 2];
    return book[index][(x % 2) * 2 + (y % 2)];
}

}  // namespace texcases
