// Little- and big-endian reads and writes of unaligned bytes. The console data is
// big-endian; the PC's own files (DDS, BMP, PE images) are little-endian. Every
// reader of raw bytes uses these rather than a local copy.
#pragma once

#include <cstdint>
#include <cstring>

namespace byte_order {

inline uint16_t ReadBe16(const uint8_t* p) { return static_cast<uint16_t>(p[0] << 8 | p[1]); }
inline uint32_t ReadBe32(const uint8_t* p) {
    return static_cast<uint32_t>(p[0]) << 24 | static_cast<uint32_t>(p[1]) << 16 | static_cast<uint32_t>(p[2]) << 8 |
           p[3];
}
inline uint32_t ReadBe24(const uint8_t* p) {
    return static_cast<uint32_t>(p[0]) << 16 | static_cast<uint32_t>(p[1]) << 8 | p[2];
}
inline uint64_t ReadBe64(const uint8_t* p) { return uint64_t{ReadBe32(p)} << 32 | ReadBe32(p + 4); }
inline int16_t ReadBeS16(const uint8_t* p) { return static_cast<int16_t>(ReadBe16(p)); }
inline int32_t ReadBeS32(const uint8_t* p) { return static_cast<int32_t>(ReadBe32(p)); }
inline float ReadBeFloat(const uint8_t* p) {
    uint32_t w = ReadBe32(p);
    float f;
    std::memcpy(&f, &w, 4);
    return f;
}
inline double ReadBeDouble(const uint8_t* p) {
    uint64_t w = ReadBe64(p);
    double d;
    std::memcpy(&d, &w, 8);
    return d;
}
inline uint16_t ReadLe16(const uint8_t* p) { return static_cast<uint16_t>(p[0] | p[1] << 8); }
inline uint32_t ReadLe32(const uint8_t* p) {
    return static_cast<uint32_t>(p[0]) | static_cast<uint32_t>(p[1]) << 8 | static_cast<uint32_t>(p[2]) << 16 |
           static_cast<uint32_t>(p[3]) << 24;
}
inline int16_t ReadLeS16(const uint8_t* p) { return static_cast<int16_t>(ReadLe16(p)); }
inline int32_t ReadLeS32(const uint8_t* p) { return static_cast<int32_t>(ReadLe32(p)); }
inline float ReadLeFloat(const uint8_t* p) {
    uint32_t w = ReadLe32(p);
    float f;
    std::memcpy(&f, &w, 4);
    return f;
}

inline void WriteBe16(uint8_t* p, uint16_t v) {
    p[0] = static_cast<uint8_t>(v >> 8);
    p[1] = static_cast<uint8_t>(v);
}
inline void WriteBe32(uint8_t* p, uint32_t v) {
    p[0] = static_cast<uint8_t>(v >> 24);
    p[1] = static_cast<uint8_t>(v >> 16);
    p[2] = static_cast<uint8_t>(v >> 8);
    p[3] = static_cast<uint8_t>(v);
}
inline void WriteLe16(uint8_t* p, uint16_t v) {
    p[0] = static_cast<uint8_t>(v);
    p[1] = static_cast<uint8_t>(v >> 8);
}
inline void WriteLe32(uint8_t* p, uint32_t v) {
    p[0] = static_cast<uint8_t>(v);
    p[1] = static_cast<uint8_t>(v >> 8);
    p[2] = static_cast<uint8_t>(v >> 16);
    p[3] = static_cast<uint8_t>(v >> 24);
}

// Swaps of whole words in place (the console's records converted once after loading).
inline uint16_t Swap16(uint16_t v) { return static_cast<uint16_t>(v << 8 | v >> 8); }
inline uint32_t Swap32(uint32_t v) { return __builtin_bswap32(v); }

}  // namespace byte_order
