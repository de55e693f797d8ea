// Which stream headers carry a loop block (headers written by the fixture
// builder's encoder, then forged), and a stream player looping a file over that
// block, heard sample for sample against a decode of the loop's blocks continued.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <fstream>
#include <string>
#include <vector>

#include "cri/adx/adxm.h"
#include "cri/adx/adxt_decoder.h"
#include "cri/audio/stream_decoders.h"
#include "port/byte_order.h"
#include "port/qtx_sound.h"
#include "support/temp_dir.h"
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

// ---- a stream player looping a file ----------------------------------------

// A level that never falls near silence: an offset sine, a different pitch on
// each channel.
std::vector<std::vector<float>> Tone(int32_t channels, int32_t samples) {
    std::vector<std::vector<float>> out(static_cast<size_t>(channels),
                                        std::vector<float>(static_cast<size_t>(samples)));
    for (int32_t c = 0; c < channels; ++c)
        for (int32_t i = 0; i < samples; ++i)
            out[c][i] = static_cast<float>((c == 0 ? 0.3 : -0.35) +
                                           0.15 * std::sin(2.0 * M_PI * (440.0 + 110.0 * c) * i / 48000.0));
    return out;
}

// A decoder of the format's blocks written out here from the layout: a 13-bit
// scale (+1, over 32,768), 32 signed nibbles, the two-tap predictor of the
// header's cutoff, and the histories' small bias after each block.
class BlockDecoder {
public:
    BlockDecoder(const std::vector<uint8_t>& stream, int32_t headerSize, int32_t channels, int32_t cutoff)
        : stream_(stream), headerSize_(headerSize), channels_(channels), h1_(channels, 0.0f), h2_(channels, 0.0f) {
        const auto [k1, k2] = fixture::AdxCoefficients(cutoff, 48000);
        c1_ = k1 / 4096.0f;
        c2_ = k2 / 4096.0f;
    }
    // Block `index` of channel `c`: its 32 samples, the predictor carried on.
    void Decode(int32_t index, int32_t c, float* out) {
        const uint8_t* b = stream_.data() + headerSize_ + (static_cast<size_t>(index) * channels_ + c) * 18;
        const float scale = static_cast<float>((byte_order::ReadBe16(b) & 0x1FFF) + 1) / 32768.0f;
        for (int32_t i = 0; i < 32; ++i) {
            const int32_t nibble = (b[2 + i / 2] >> (i % 2 == 0 ? 4 : 0)) & 15;
            const float q = static_cast<float>(nibble >= 8 ? nibble - 16 : nibble);
            const float y = c1_ * h1_[c] + c2_ * h2_[c] + scale * q;
            h2_[c] = h1_[c];
            h1_[c] = y;
            out[i] = y;
        }
        h1_[c] = static_cast<float>(static_cast<double>(out[31]) + 32769.0 / 17179869184.0);
        h2_[c] = static_cast<float>(static_cast<double>(out[30]) + 32769.0 / 17179869184.0);
    }

private:
    const std::vector<uint8_t>& stream_;
    int32_t headerSize_, channels_;
    float c1_ = 0, c2_ = 0;
    std::vector<float> h1_, h2_;
};

// What a looping stream sounds like for `frames` samples: the blocks up to the one
// that holds sample end - 1, played up to end; then, again and again, the blocks
// from the one that holds `start`, played from start to end, the predictor going
// on from the block before.
std::vector<std::vector<float>> LoopedDecode(const std::vector<uint8_t>& stream, int32_t headerSize, int32_t channels,
                                             int32_t cutoff, int32_t start, int32_t end, size_t frames) {
    BlockDecoder decoder(stream, headerSize, channels, cutoff);
    std::vector<std::vector<float>> out(static_cast<size_t>(channels));
    int32_t first = 0;  // the first sample of this pass
    while (out[0].size() < frames) {
        for (int32_t block = first / 32; block < (end + 31) / 32; ++block) {
            for (int32_t c = 0; c < channels; ++c) {
                float samples[32];
                decoder.Decode(block, c, samples);
                for (int32_t i = 0; i < 32; ++i) {
                    const int32_t at = block * 32 + i;
                    if (at >= first && at < end) out[c].push_back(samples[i]);
                }
            }
        }
        first = start;
    }
    for (auto& channel : out) channel.resize(frames);
    return out;
}

class StreamPlayerLoopTest : public ::testing::Test {
protected:
    void SetUp() override {
        StartSoundFramework(nullptr, false, SoundOutput::None);
        criAudio_InstallStreamDecoders();
        player_ = new QTXStreamPlayer;
    }
    void TearDown() override {
        delete player_;
        ADXT_SetDecoderFactory(AdxtCodec::Adx, nullptr);
        ADXT_SetDecoderFactory(AdxtCodec::Ahx, nullptr);
        StopSoundFramework();
    }
    // Writes the file in the test's own folder and returns its path.
    std::string Write(const char* name, const std::vector<uint8_t>& bytes) {
        const std::string path = dir_ + "/" + name;
        std::ofstream f(path, std::ios::binary);
        f.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
        return path;
    }
    // Renders `frames` stereo frames in blocks of 128, the servers and the status
    // (as the player table's step does) before each; the statuses seen go to `statuses`.
    std::vector<std::vector<float>> Render(size_t frames, std::vector<int32_t>* statuses = nullptr) {
        std::vector<std::vector<float>> out(2);
        std::vector<float> block(128 * 2);
        while (out[0].size() < frames) {
            const int32_t status = player_->Status();
            if (statuses) statuses->push_back(status);
            ExecServers();
            ADXT_RenderOutput(block.data(), 128, 2);
            for (int32_t i = 0; i < 128; ++i) {
                out[0].push_back(block[2 * i]);
                out[1].push_back(block[2 * i + 1]);
            }
        }
        for (auto& side : out) side.resize(frames);
        return out;
    }
    QTXStreamPlayer* player_ = nullptr;
    std::string dir_ = MakeTempDir("stream_loop");
};

// Across every turn of the loop the output is the decode of the loop's blocks
// continued, with no silent sample and no end: a loop over the whole track, and
// one whose start and end fall inside blocks (the first block of each turn plays
// from the loop start, the last up to the loop end).
TEST_F(StreamPlayerLoopTest, TheOutputAcrossTheLoopPointIsTheLoopDecodedOnAndNeverSilent) {
    const struct {
        int32_t channels, version, total, start, end;
    } cases[] = {{1, 3, 4000, 0, 4000}, {2, 4, 4000, 1000, 2500}, {2, 3, 3000, 64, 2016}, {1, 4, 3000, 2990, 3000}};
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.channels << " channels, version " << c.version << ", loop " << c.start
                                        << " to " << c.end);
        fixture::AdxOptions o;
        o.version = c.version;
        o.loop = true;
        o.loopStart = c.start;
        o.loopEnd = c.end;
        std::vector<std::vector<float>> model;
        const std::vector<uint8_t> stream = fixture::EncodeAdx(Tone(c.channels, c.total), o, &model);
        const int32_t headerSize = fixture::AdxHeaderSize(o, c.channels);
        ASSERT_TRUE(player_->Open(Write("loop_case.adx", stream).c_str()));
        ASSERT_TRUE(player_->Loops());
        player_->SetLoop(true);
        player_->Play();
        const size_t frames = static_cast<size_t>(c.end) + 3 * static_cast<size_t>(c.end - c.start) + 700;
        std::vector<int32_t> statuses;
        const std::vector<std::vector<float>> heard = Render(frames, &statuses);
        const std::vector<std::vector<float>> expected =
            LoopedDecode(stream, headerSize, c.channels, o.cutoff, c.start, c.end, frames);
        // The decode written out here agrees with the encoder's own model before the loop.
        for (int32_t ch = 0; ch < c.channels; ++ch)
            for (int32_t i = 0; i < c.end; ++i) ASSERT_NEAR(expected[ch][i], model[ch][i], 1e-6) << ch << " " << i;
        for (size_t i = 0; i < frames; ++i) {
            // Mono sounds on both sides; two channels one on each.
            const float left = expected[0][i], right = expected[c.channels - 1][i];
            ASSERT_NEAR(heard[0][i], left, 1e-5) << "left sample " << i;
            ASSERT_NEAR(heard[1][i], right, 1e-5) << "right sample " << i;
            ASSERT_GT(std::fabs(heard[0][i]), 0.05f) << "silent at " << i;
        }
        for (size_t i = 1; i < statuses.size(); ++i) ASSERT_EQ(statuses[i], kAdxtStatPlaying) << "block " << i;
        player_->Close();
    }
}

// The loop is the player's to choose: without it a track with a loop block plays
// once, ends, and is silent after its last sample.
TEST_F(StreamPlayerLoopTest, WithoutTheLoopATrackWithALoopBlockPlaysOnceAndEnds) {
    fixture::AdxOptions o;
    o.loop = true;
    o.loopStart = 0;
    o.loopEnd = 3000;
    std::vector<std::vector<float>> model;
    ASSERT_TRUE(player_->Open(Write("loop_once.adx", fixture::EncodeAdx(Tone(1, 3000), o, &model)).c_str()));
    ASSERT_TRUE(player_->Loops());
    player_->Play();  // the loop is off after Open
    std::vector<int32_t> statuses;
    const std::vector<std::vector<float>> heard = Render(3000 + 2048, &statuses);
    for (size_t i = 0; i < 3000; ++i) ASSERT_NEAR(heard[0][i], model[0][i], 1e-5) << i;
    for (size_t i = 3000; i < heard[0].size(); ++i) ASSERT_EQ(heard[0][i], 0.0f) << i;
    EXPECT_EQ(player_->Status(), kAdxtStatPlayEnd);
}

// A loop block that the file cannot hold is no loop, whatever the player asks:
// the track plays once, cleanly, up to its end or its data's end.
TEST_F(StreamPlayerLoopTest, ALoopPastTheDataOrStartingAfterItsEndPlaysOnce) {
    const int32_t total = 3200;  // 100 blocks
    const struct {
        const char* what;
        int32_t channels, start, end;
        int32_t keptBlocks;  // of the track's 100 (the file cut after them); 0 all, with the end marker
    } cases[] = {
        {"a loop end past the track's samples", 2, 0, total + 32, 0},
        // Its last block would be the end marker's 18 bytes, which the file holds.
        {"a loop end one past the track's samples", 1, 0, total + 1, 0},
        {"a loop start after its end", 2, 2000, 1000, 0},
        {"a loop start at its end", 1, 1000, 1000, 0},
        {"a file cut inside the loop", 2, 0, total, 50},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        fixture::AdxOptions o;
        o.loop = true;
        o.loopStart = c.start;
        o.loopEnd = c.end;
        std::vector<std::vector<float>> model;
        std::vector<uint8_t> stream = fixture::EncodeAdx(Tone(c.channels, total), o, &model);
        if (c.keptBlocks != 0)
            stream.resize(static_cast<size_t>(fixture::AdxHeaderSize(o, c.channels)) +
                          static_cast<size_t>(c.keptBlocks) * c.channels * 18);
        ASSERT_TRUE(player_->Open(Write("loop_bad.adx", stream).c_str()));
        EXPECT_FALSE(player_->Loops());
        player_->SetLoop(true);
        player_->Play();
        const std::vector<std::vector<float>> heard = Render(total + 4096);
        const int32_t heardSamples = c.keptBlocks != 0 ? c.keptBlocks * 32 : total;
        for (int32_t i = 0; i < heardSamples; ++i) {
            ASSERT_NEAR(heard[0][i], model[0][i], 1e-5) << i;
            ASSERT_NEAR(heard[1][i], model[c.channels - 1][i], 1e-5) << i;
        }
        for (size_t i = static_cast<size_t>(heardSamples); i < heard[0].size(); ++i) {
            ASSERT_EQ(heard[0][i], 0.0f) << i;
        }
        // A whole track ends; a cut one waits for data that never comes, silent.
        if (c.keptBlocks == 0) {
            EXPECT_EQ(player_->Status(), kAdxtStatPlayEnd);
        }
        player_->Close();
    }
}

}  // namespace
