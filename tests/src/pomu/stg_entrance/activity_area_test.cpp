// The other-garden check of the activity areas: a save of the current
// garden's own identity or with a bad checksum leaves the other buffer zeroed;
// another identity (in either of its two words) makes it available; the check
// runs only while its pending word is set, clears it and unmounts the other
// buffer's card slot; the other buffer is the one the selector does not pick.
#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "src/pomu/al_card.h"
#include "src/pomu/al_garden_save.h"
#include "src/pomu/stg_entrance/activity_area.h"

namespace {

// A garden record with an identity (bytes 4 to 11) and some contents.
void AreaFillGarden(int32_t buffer, uint32_t id0, uint32_t id1, uint8_t fill) {
    auto* g = reinterpret_cast<uint8_t*>(AL_GardenBuffer(buffer));
    std::memset(g, fill, sizeof(GardenRecord));
    for (int i = 0; i < 4; ++i) {
        g[4 + i] = uint8_t(id0 >> (8 * i));
        g[8 + i] = uint8_t(id1 >> (8 * i));
    }
    AL_WriteGardenCrc(g);
}

bool AreaAllZero(int32_t buffer) {
    const auto* g = reinterpret_cast<const uint8_t*>(AL_GardenBuffer(buffer));
    for (size_t i = 0; i < sizeof(GardenRecord); ++i)
        if (g[i] != 0) return false;
    return true;
}

class OtherGardenCheckTest : public ::testing::Test {
protected:
    void TearDown() override {
        AL_GardenSelector = 0;
        OtherGardenAvailable = 0;
        for (int n = 0; n < 2; ++n) {
            std::memset(AL_GardenBuffer(n), 0, sizeof(GardenRecord));
            AL_CardSlots[n].mounted = 0;
        }
    }
};

TEST_F(OtherGardenCheckTest, OnlyAnotherVerifiedIdentityBecomesTheOtherGarden) {
    struct Case {
        const char* what;
        int32_t selector;
        uint32_t otherId0, otherId1;
        bool corrupt;  // a byte of the other record changed after its seal
        bool available;
    };
    // The current garden's identity is (0x11223344, 0x55667788).
    const Case cases[] = {
        {"the same identity", 0, 0x11223344u, 0x55667788u, false, false},
        {"another first word", 0, 0x11223345u, 0x55667788u, false, true},
        {"another second word", 0, 0x11223344u, 0x55667789u, false, true},
        {"another identity with a bad checksum", 0, 0x99999999u, 0x55667788u, true, false},
        {"the second buffer current: the first is the other", 1, 0xAABBCCDDu, 0x01020304u, false, true},
        {"the second buffer current, the same identity", 1, 0x11223344u, 0x55667788u, false, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        AL_GardenSelector = c.selector;
        const int32_t current = c.selector == 1 ? 1 : 0, other = 1 - current;
        AreaFillGarden(current, 0x11223344u, 0x55667788u, 0x21);
        AreaFillGarden(other, c.otherId0, c.otherId1, 0x42);
        auto* o = reinterpret_cast<uint8_t*>(AL_GardenBuffer(other));
        if (c.corrupt) o[3000] ^= 0x10;
        const std::vector<uint8_t> before(o, o + kGardenTrailerOffset);
        AL_CardSlots[other].mounted = 1;
        AL_CardSlots[current].mounted = 1;
        OtherGardenAvailable = 0;
        int32_t pending = 1;
        EXPECT_EQ(AL_OtherGardenIndex(), other);
        AL_CheckOtherGarden(&pending);
        EXPECT_EQ(pending, 0);
        EXPECT_EQ(OtherGardenAvailable, c.available ? 1 : 0);
        if (c.available) EXPECT_EQ(std::memcmp(o, before.data(), before.size()), 0) << "the other garden is kept";
        else EXPECT_TRUE(AreaAllZero(other)) << "the whole other buffer is cleared";
        EXPECT_EQ(AL_CardSlots[other].mounted, 0);
        EXPECT_EQ(AL_CardSlots[current].mounted, 1);
        // The current garden is never touched (but for its trailer's check bytes).
        const auto* g = reinterpret_cast<const uint8_t*>(AL_GardenBuffer(current));
        EXPECT_EQ(g[4], 0x44);
        EXPECT_EQ(g[100], 0x21);
    }
}

TEST_F(OtherGardenCheckTest, NothingHappensWhileNoLoadIsPending) {
    AreaFillGarden(0, 1, 2, 0x21);
    AreaFillGarden(1, 1, 2, 0x42);  // the same identity: would be cleared
    AL_CardSlots[1].mounted = 1;
    int32_t pending = 0;
    AL_CheckOtherGarden(&pending);
    AL_CheckOtherGarden(nullptr);
    EXPECT_EQ(reinterpret_cast<const uint8_t*>(AL_GardenBuffer(1))[100], 0x42);
    EXPECT_EQ(AL_CardSlots[1].mounted, 1);
    EXPECT_EQ(OtherGardenAvailable, 0);
}

}  // namespace
