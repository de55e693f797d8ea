// Reads, independently of the demultiplexer, the time stamps of the PES packets
// that start in the 188-byte transport packets of one PID.
#pragma once
#include <cstdint>
#include <vector>

namespace ts_scan {

inline std::vector<int64_t> PesStamps(const std::vector<uint8_t>& ts, int32_t pid) {
    std::vector<int64_t> out;
    for (size_t i = 0; i + 188 <= ts.size(); i += 188) {
        const uint8_t* p = ts.data() + i;
        if ((((p[1] & 0x1F) << 8) | p[2]) != pid || (p[1] & 0x40) == 0) continue;
        const uint8_t* pes = p + ((p[3] & 0x20) != 0 ? 5 + p[4] : 4);
        if ((pes[7] >> 6) < 2) continue;
        const uint8_t* e = pes + 9;
        out.push_back((int64_t{e[0] & 0x0E} << 29) | (e[1] << 22) | ((e[2] & 0xFE) << 14) | (e[3] << 7) | (e[4] >> 1));
    }
    return out;
}

}  // namespace ts_scan
