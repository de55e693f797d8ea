// The texture swap on the fixture's swap models: every texture chunk takes the
// new number with its flag bits kept and bit 13 cleared, the first four old
// numbers are remembered once, a second swap keeps them.
#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

#include "port/vx_chunk.h"
#include "src/pomu/al_chunk_set.h"
#include "tests/support/low_object.h"
#include "tools/fixture/sample_garden_screen.h"

namespace {

struct AcsTestModel {
    VxChunkModel model;
    int16_t slots[4];
};

struct AcsFixture {
    lowtest::LowVector<uint16_t> words;
    lowtest::LowObject<AcsTestModel> record;
    explicit AcsFixture(const std::vector<uint16_t>& list) {
        words = lowtest::ToLow(list);
        record->model.plist = reinterpret_cast<int16_t*>(words.data());
        for (int16_t& s : record->slots) s = -1;
    }
};

TEST(AlChunkSetSwap, FiveTextureChunksAllSwappedFourRememberedASecondSwapKeepsThem) {
    const std::vector<uint16_t> list = fixture::SwapModelFive();
    const std::vector<size_t> at = fixture::SwapModelFiveTextureWords();
    AcsFixture f(list);
    AL_SetChunkTexture(&f.record->model, 20);
    for (size_t i = 0; i < at.size(); ++i) EXPECT_EQ(f.words[at[i]], uint16_t((list[at[i]] & 0xC000u) | 20u)) << at[i];
    const int16_t firstIds[4] = {1, 2, 3, 4};  // the fifth (5) is not remembered
    for (int i = 0; i < 4; ++i) EXPECT_EQ(f.record->slots[i], firstIds[i]) << i;
    // Every other word is as it was.
    for (size_t w = 0; w < list.size(); ++w) {
        bool texture = false;
        for (size_t a : at) texture = texture || a == w;
        if (!texture) {
            EXPECT_EQ(f.words[w], list[w]) << w;
        }
    }
    AL_SetChunkTexture(&f.record->model, 9);
    for (size_t i = 0; i < at.size(); ++i) EXPECT_EQ(f.words[at[i]], uint16_t((list[at[i]] & 0xC000u) | 9u));
    for (int i = 0; i < 4; ++i) EXPECT_EQ(f.record->slots[i], firstIds[i]) << i;
}

TEST(AlChunkSetSwap, BitThirteenIsClearedAndTheOldNumberKeptWithoutIt) {
    AcsFixture f(fixture::SwapModelBit13());
    AL_SetChunkTexture(&f.record->model, 2);
    EXPECT_EQ(f.words[4], 0xC002u);
    EXPECT_EQ(f.record->slots[0], 11);  // 0xE00B's low 13 bits
    EXPECT_EQ(f.record->slots[1], -1);
    // A number with bit 13 set loses it too.
    AL_SetChunkTexture(&f.record->model, 0x2007);
    EXPECT_EQ(f.words[4], 0xC007u);
    EXPECT_EQ(f.record->slots[0], 11);
    EXPECT_EQ(f.record->slots[1], -1);
}

TEST(AlChunkSetSwap, TheWalkEndsAtTypes32To63AndASlotAlreadyUsedIsKept) {
    // A vertex-type chunk (40) in the middle: the walk stops there.
    AcsFixture f({8, 3, 40, 0, 0, 8, 4, 255});
    f.record->slots[0] = 77;  // filled: the walk stores nothing in it
    AL_SetChunkTexture(&f.record->model, 6);
    EXPECT_EQ(f.words[1], 6u);
    EXPECT_EQ(f.words[6], 4u);
    EXPECT_EQ(f.record->slots[0], 77);
    EXPECT_EQ(f.record->slots[1], -1);
}

}  // namespace
