// Start-code searches and byte readers of the movie stream code.
#include <gtest/gtest.h>

#include <random>
#include <vector>

#include "cri/sofdec/mps.h"
#include "cri/sofdec/sfd_bytes.h"

namespace {

using SfdBytesBytes = std::vector<uint8_t>;

int32_t At(const SfdBytesBytes& b, const uint8_t* found) {
    return found == nullptr ? -1 : static_cast<int32_t>(found - b.data());
}

TEST(SfdBytesTest, ReadersInBothByteOrders) {
    const SfdBytesBytes b{0x34, 0x12};
    EXPECT_EQ(sfd_ReadLe(b.data(), 2), 0x1234);
    EXPECT_EQ(sfd_ReadBe(b.data(), 2), 0x3412);
    EXPECT_EQ(sfd_ReadBe(b.data(), 0), 0);
    const SfdBytesBytes w{0, 0, 0, 1, 0, 0, 0, 2};
    EXPECT_EQ(sfd_ReadBe64(w.data(), 8), 0x100000002LL);
    const SfdBytesBytes big{0xFF, 0xFF, 0xFF, 0xFE};
    EXPECT_EQ(sfd_ReadBe32(big.data()), -2);
    EXPECT_EQ(sfd_ReadLe(big.data(), 3), 0xFFFFFF);
    EXPECT_EQ(sfd_FieldLen(56, 58), 2);
}

TEST(SfdBytesTest, ClassesOfCodes) {
    struct Case {
        uint8_t a, b, c, code;
        int32_t cls;
    } cases[] = {
        {0, 0, 1, 0xB9, 0x80000}, {0, 0, 1, 0xBA, 0x10000}, {0, 0, 1, 0xBB, 0x20000}, {0, 0, 1, 0xBC, 0x40000},
        {0, 0, 1, 0xE0, 0x40000}, {0, 0, 1, 0xFF, 0x40000}, {0, 0, 1, 0xB3, 0},       {0, 1, 1, 0xBA, 0},
    };
    for (const Case& c : cases) {
        const uint8_t b[4] = {c.a, c.b, c.c, c.code};
        EXPECT_EQ(sfd_StartCodeClass(b), c.cls) << std::hex << int(c.code);
    }
}

TEST(SfdBytesTest, SearchEdges) {
    const SfdBytesBytes pack{0, 0, 0, 1, 0xBA};
    EXPECT_EQ(At(pack, sfd_SearchStartCode(pack.data(), 5, 0x10000)), 1);
    EXPECT_EQ(At(pack, mps_SearchStartCode(pack.data(), 5, 0x10000)), 1);
    const SfdBytesBytes tail{0xAA, 0xBB, 0, 0, 1};
    for (int32_t sel : {-1, 0x10000, 0x40000, -0x10000}) {
        EXPECT_EQ(sfd_SearchStartCode(tail.data(), 5, sel), nullptr);
        EXPECT_EQ(mps_SearchStartCode(tail.data(), 5, sel), nullptr);
    }
    // A sequence header is no packet: the packet search goes on to the video packet.
    const SfdBytesBytes seq{0, 0, 1, 0xB3, 0x14, 0, 0, 1, 0xE0, 0};
    EXPECT_EQ(At(seq, sfd_SearchStartCode(seq.data(), 10, 0x40000)), 5);
    EXPECT_EQ(At(seq, sfd_SearchStartCode(seq.data(), 10, -1)), 0);
    EXPECT_EQ(At(seq, sfd_SearchStartCode(seq.data(), 10, -0x10000)), 5);
    EXPECT_EQ(At(seq, sfd_FindStartCodeIn(seq.data(), 10, 0xB0, 0xB5)), 0);
    // A code byte that is the buffer's last byte is found; one past it is not.
    EXPECT_EQ(At(seq, sfd_FindStartCode(seq.data(), 9, 0xE0)), 5);
    EXPECT_EQ(sfd_FindStartCode(seq.data(), 8, 0xE0), nullptr);
    EXPECT_EQ(sfd_SearchStartCode(seq.data(), 3, -1), nullptr);
}

// Independent search: the first i with i + 3 < n where 00 00 01 and the code's class
// matches the selector's rule.
int32_t Reference(const SfdBytesBytes& b, int32_t n, int32_t sel) {
    for (int32_t i = 0; i + 3 < n; ++i) {
        if (b[i] != 0 || b[i + 1] != 0 || b[i + 2] != 1) continue;
        const uint8_t c = b[i + 3];
        int32_t cls = c == 0xB9 ? 0x80000 : c == 0xBA ? 0x10000 : c == 0xBB ? 0x20000 : c >= 0xBC ? 0x40000 : 0;
        bool hit = sel == -1 ? true : sel == -0x10000 ? c >= 0xB9 : (cls & sel) != 0;
        if (hit) return i;
    }
    return -1;
}

TEST(SfdBytesTest, RollingSearchAgreesOnRandomBuffers) {
    std::mt19937 rng(25);
    const int32_t selectors[] = {0x10000, 0x20000, 0x40000, 0x80000, -0x10000, -1, 0x30000, 0xC0000};
    for (int round = 0; round < 300; ++round) {
        const int32_t n = static_cast<int32_t>(rng() % 64);
        SfdBytesBytes b(static_cast<size_t>(n) + 1);
        // Few distinct values so that start codes occur often.
        for (uint8_t& x : b) {
            const uint32_t r = rng() % 8;
            x = r < 4 ? 0 : r == 4 ? 1 : static_cast<uint8_t>(0xB8 + rng() % 8);
        }
        for (int32_t sel : selectors) {
            const int32_t want = Reference(b, n, sel);
            ASSERT_EQ(At(b, sfd_SearchStartCode(b.data(), n, sel)), want) << "selector " << std::hex << sel;
            ASSERT_EQ(At(b, mps_SearchStartCode(b.data(), n, sel)), want) << "selector " << std::hex << sel;
        }
    }
}

}  // namespace
