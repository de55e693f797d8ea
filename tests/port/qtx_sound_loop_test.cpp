// Which stream headers the music player plays again at their end: those with a
// loop block (headers written by the fixture builder's encoder, then forged).
#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "port/qtx_sound.h"
#include "tools/fixture/adx_encoder.h"

namespace {

std::vector<uint8_t> Stream(int32_t channels, int32_t version, bool loop) {
    fixture::AdxOptions o;
    o.version = version;
    o.loop = loop;
    o.loopStart = 0;
    o.loopEnd = 95;
    return fixture::EncodeAdx(std::vector<std::vector<float>>(channels, std::vector<float>(96, 0.1f)), o);
}

TEST(AdxHeaderLoopsTest, ALoopBlockOfEitherVersionAndAnyWidthLoops) {
    const struct {
        int32_t channels, version;
        bool loop;
    } cases[] = {{1, 3, true}, {2, 3, true},  {2, 4, true},  {6, 4, true},
                 {8, 4, true}, {1, 3, false}, {2, 4, false}, {6, 4, false}};
    for (const auto& c : cases) {
        const std::vector<uint8_t> s = Stream(c.channels, c.version, c.loop);
        EXPECT_EQ(AdxHeaderLoops(s.data(), s.size()), c.loop)
            << c.channels << " channels, version " << c.version << (c.loop ? ", loop" : "");
    }
}

TEST(AdxHeaderLoopsTest, ForgedOrShortHeadersDoNotLoop) {
    const std::vector<uint8_t> v3 = Stream(2, 3, true);  // the block at byte 20
    const std::vector<uint8_t> v4 = Stream(2, 4, true);  // the block at byte 32
    ASSERT_TRUE(AdxHeaderLoops(v3.data(), v3.size()));
    ASSERT_TRUE(AdxHeaderLoops(v4.data(), v4.size()));
    const struct {
        const char* what;
        const std::vector<uint8_t>& base;
        size_t at;
        uint8_t value;
        size_t length;  // 0: the whole stream
    } cases[] = {
        {"not a header", v3, 0, 0x00, 0},
        {"the loop flag 0", v3, 20 + 3, 0, 0},
        {"the loop flag 2", v4, 32 + 3, 2, 0},
        {"the loop end before its start", v3, 20 + 8 + 3, 0xFF, 0},
        {"a header size field too small for the block", v3, 3, 40, 0},
        {"only 40 bytes of the header read", v3, 0, 0x80, 40},
        {"nothing read", v4, 0, 0x80, 1},
    };
    for (const auto& c : cases) {
        std::vector<uint8_t> s = c.base;
        s[c.at] = c.value;
        EXPECT_FALSE(AdxHeaderLoops(s.data(), c.length != 0 ? c.length : s.size())) << c.what;
    }
    EXPECT_FALSE(AdxHeaderLoops(nullptr, 64));
}

}  // namespace
