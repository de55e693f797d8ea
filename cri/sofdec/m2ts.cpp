#include "cri/sofdec/m2ts.h"

#include <algorithm>

namespace {

constexpr int32_t kPacket = 188;

// A pair of packets that look like a start code run rather than packets.
bool LooksLikeStartCode(const uint8_t* d, int32_t c, int32_t g) {
    return d[c + 1] + 1 == d[c + 189 + g] && d[c + 2] == 1 && d[c + 190 + g] == 1;
}

}  // namespace

int32_t m2t_SearchSync(const uint8_t* d, int32_t length, int32_t* gap) {
    if (d == nullptr || length <= 0) return -1;
    const int32_t g = *gap;
    if (g == 0) {
        for (int32_t c = 0; c + 564 < length; ++c) {
            for (int32_t i = 0; i <= 23 && c + 564 + 3 * i < length; ++i) {
                if (d[c] != 0x47 || d[c + 188 + i] != 0x47 || d[c + 376 + 2 * i] != 0x47) continue;
                if (LooksLikeStartCode(d, c, i)) continue;
                *gap = i;
                return c;
            }
        }
        return -1;
    }
    for (int32_t c = 0; c < kPacket && 3 * g + c + 564 < length; ++c) {
        if (d[c] == 0x47 && d[c + 188 + g] == 0x47 && d[c + 376 + 2 * g] == 0x47) return c;
    }
    for (int32_t c = 0; 3 * g + c + 564 < length; ++c) {
        if (d[c] != 0x47) continue;
        const bool second = d[c + 188 + g] == 0x47 || d[c + 186 + g] == 0x47 || d[c + 190 + g] == 0x47;
        const bool third = d[c + 376 + 2 * g] == 0x47 || d[c + 374 + 2 * g] == 0x47 || d[c + 378 + 2 * g] == 0x47;
        if (second && third && !LooksLikeStartCode(d, c, g)) return c;
    }
    return -1;
}

int32_t M2T_IsTransportStream(const uint8_t* data, int32_t length) {
    int32_t gap = 0;
    return m2t_SearchSync(data, std::min(length, 10 * kPacket), &gap) >= 0 ? 1 : 0;
}
