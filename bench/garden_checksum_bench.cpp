// The garden save's checksum over one 51,820-byte buffer, beside the standard
// CRC-32 of the same bytes in the same run (zlib's, and a one-table byte loop).
// Bytes per second.
#include <benchmark/benchmark.h>
#include <zlib.h>

#include <cstdint>
#include <vector>

#include "src/pomu/al_util.h"

namespace {

std::vector<uint8_t> SaveLikeBytes() {
    std::vector<uint8_t> bytes(kGardenChecksumBytes);
    uint32_t x = 12345;
    for (uint8_t& b : bytes) {
        x = x * 1103515245u + 12345u;
        b = uint8_t(x >> 16);
    }
    return bytes;
}

void BM_GardenChecksum(benchmark::State& state) {
    const std::vector<uint8_t> bytes = SaveLikeBytes();
    for (auto _ : state) benchmark::DoNotOptimize(AL_CalcGardenChecksum(bytes.data()));
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(bytes.size()));
}
BENCHMARK(BM_GardenChecksum);

// The reference: the standard table-driven CRC-32 of the same bytes.
void BM_GardenChecksum_vs_zlib_crc32(benchmark::State& state) {
    const std::vector<uint8_t> bytes = SaveLikeBytes();
    for (auto _ : state) benchmark::DoNotOptimize(crc32(0L, bytes.data(), uInt(bytes.size())));
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(bytes.size()));
}
BENCHMARK(BM_GardenChecksum_vs_zlib_crc32);

// A second reference: the standard CRC-32 one table lookup per byte, the same
// loop shape as the garden checksum.
uint32_t Crc32Table[256];
uint32_t Crc32ByteLoop(const uint8_t* p, size_t n) {
    uint32_t c = 0xFFFFFFFFu;
    for (size_t i = 0; i < n; ++i) c = (c >> 8) ^ Crc32Table[(c ^ p[i]) & 0xFFu];
    return c ^ 0xFFFFFFFFu;
}

void BM_GardenChecksum_vs_crc32_byte_table(benchmark::State& state) {
    for (uint32_t i = 0; i < 256; ++i) {
        uint32_t c = i;
        for (int k = 0; k < 8; ++k) c = (c >> 1) ^ ((c & 1u) * 0xEDB88320u);
        Crc32Table[i] = c;
    }
    const std::vector<uint8_t> bytes = SaveLikeBytes();
    if (Crc32ByteLoop(bytes.data(), bytes.size()) != crc32(0L, bytes.data(), uInt(bytes.size())))
        return state.SkipWithError("the byte-table CRC-32 disagrees with zlib");
    for (auto _ : state) benchmark::DoNotOptimize(Crc32ByteLoop(bytes.data(), bytes.size()));
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(bytes.size()));
}
BENCHMARK(BM_GardenChecksum_vs_crc32_byte_table);

}  // namespace
