// The fixed-point transform's SSE2 form against its portable form over a
// million random blocks: a program of its own, since emulated runs of it take
// minutes (the sanitizer build's most of all).
#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>

#include "cri/sofdec/mpv/mpv_dct.h"

namespace {

// The SSE2 form gives the portable form's values bit for bit, dc shortcut
// included, on a million random blocks: full-range coefficients (the row pass
// wraps and saturates), the dequantiser's range, sparse blocks, dc-only blocks.
TEST(MpvIdct, Sse2FormMatchesThePortableForm) {
    uint32_t state = 2026;
    auto next = [&state] {  // xorshift: cheap enough for 64 million draws
        state ^= state << 13;
        state ^= state >> 17;
        state ^= state << 5;
        return state;
    };
    alignas(16) int16_t coef[64], a[64], b[64];
    for (int n = 0; n < 1000000; ++n) {
        const int kind = n & 3;
        for (int16_t& v : coef) {
            const uint32_t r = next();
            v = static_cast<int16_t>(kind == 0   ? static_cast<int32_t>(r & 0xFFFF) - 32768
                                     : kind == 1 ? static_cast<int32_t>(r & 0xFFF) - 2048
                                                 : ((r >> 16) % 8 == 0 ? static_cast<int32_t>(r & 0xFFF) - 2048 : 0));
        }
        const int32_t coded = kind == 3 ? 0 : -1;
        dct_IdctPortable(coef, a, coded);
        dct_sse2_Idct(coef, b, coded);
        ASSERT_EQ(std::memcmp(a, b, sizeof a), 0) << "block " << n;
    }
}

}  // namespace
