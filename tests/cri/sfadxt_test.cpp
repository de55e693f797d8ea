// Movie sound: the audio transfer moves the audio input into its player's ring,
// switches off cleanly without audio, ends the decoded-audio buffer when the input
// ends empty, maps speeds to pitches, and plays the ADX track sample for sample
// once the handle plays.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <vector>

#include "cri/adx/adxt.h"
#include "cri/adx/adxt_decoder.h"
#include "cri/audio/stream_decoders.h"
#include "cri/sofdec/sfadxt.h"
#include "cri/sofdec/sfd.h"
#include "cri/sofdec/sfd_ops.h"
#include "cri/sofdec/sfd_time.h"
#include "cri/sofdec/sfd_xfer.h"
#include "tools/fixture/adx_encoder.h"
#include "tools/fixture/sound_writer.h"

namespace {

class SfadxtTest : public ::testing::Test {
protected:
    void SetUp() override {
        tables_list_[0] = SFADXT_Table();
        ASSERT_EQ(SFD_Init(&param_), 0);
        criAudio_InstallStreamDecoders();
        ASSERT_EQ(SFD_SetFrmInfStaging(staging_.data(), static_cast<int32_t>(staging_.size()), 4), 0);
        SfadxtConfig c{};
        c.ring_size = static_cast<int32_t>(ring_.size());
        c.ring = ring_.data();
        c.max_channels = 2;
        c.work_size = static_cast<int32_t>(player_work_.size());
        c.work = player_work_.data();
        SFADXT_SetConfig(&c);
    }
    void TearDown() override { SFD_Finish(); }

    // Input, audio, audio output: the input writes the audio buffer directly.
    SFD Make() {
        rows_[0] = sfd_InputTable();
        rows_[3] = SFADXT_Table();
        rows_[7] = sfd_AudioOutTable();
        SfdCreateRecord r{};
        r.tables = rows_;
        r.buffer = memory_.data();
        r.sizes[2] = 400000;
        r.work = work_.data();
        r.work_size = 8336;
        SFD h = SFD_Create(&r);
        EXPECT_NE(h, nullptr);
        return h;
    }
    static void Put(SFD h, const std::vector<uint8_t>& bytes) {
        SjChunk c[2];
        sfd_GetWriteArea(h, 2, c);
        size_t done = 0;
        for (const SjChunk& k : c) {
            const size_t n = std::min(bytes.size() - done, static_cast<size_t>(std::max(k.length, 0)));
            if (n > 0) std::memcpy(k.data, bytes.data() + done, n);
            done += n;
        }
        ASSERT_EQ(done, bytes.size());
        sfd_Commit(h, 2, static_cast<int32_t>(done));
    }
    static int32_t Exec(SFD h) { return SFADXT_Table()->slot[kSfdSlotExec](h, 0, 0); }

    const SfdTransferTable* tables_list_[2] = {};
    SfdInitParam param_{tables_list_, 60000};
    const SfdTransferTable* rows_[kSfdRows] = {};
    std::vector<uint8_t> memory_ = std::vector<uint8_t>(400000 + 256);
    std::vector<uint8_t> work_ = std::vector<uint8_t>(8336);
    std::vector<uint8_t> staging_ = std::vector<uint8_t>(2600);
    std::vector<uint8_t> ring_ = std::vector<uint8_t>(512 * 1024);
    std::vector<uint8_t> player_work_ = std::vector<uint8_t>(AdxtWorkSize(2) + 64);
};

TEST_F(SfadxtTest, ABigChunkMovesAtMost102400BytesAStep) {
    SFD h = Make();
    int32_t player = 0;
    ASSERT_EQ(SFD_GetTransferValue(h, 3, &player), 0);
    EXPECT_NE(player, 0);
    EXPECT_EQ(h->cond[15], kSfdSyncAudio);  // audio is the master clock
    const std::vector<uint8_t> adx = fixture::MakeAdxStream(2, 48000, 300000 / 36 * 32);
    std::vector<uint8_t> chunk(adx.begin(), adx.begin() + 300000);
    Put(h, chunk);
    const int32_t left[] = {300000 - 102400, 300000 - 204800, 0};
    for (int32_t expected : left) {
        EXPECT_EQ(Exec(h), 0);
        EXPECT_EQ(SJ_GetNumData(sfd_GetBufJoint(h, 2), kSjLineData), expected);
    }
}

TEST_F(SfadxtTest, WithoutAudioNoPlayerJointOrClock) {
    SFD_SetCond(nullptr, 6, 0);
    rows_[1] = nullptr;
    SFD h = Make();
    ASSERT_NE(h, nullptr);
    int32_t player = -1;
    EXPECT_EQ(SFD_GetTransferValue(h, 3, &player), 0);
    EXPECT_EQ(player, 0);
    EXPECT_EQ(h->time.fn[kSfdSyncAudio], nullptr);
    EXPECT_EQ(h->audio_offer, nullptr);
    EXPECT_EQ(h->cond[15], 1);
    Put(h, std::vector<uint8_t>(1000, 0));
    EXPECT_EQ(Exec(h), 0);
    EXPECT_EQ(SJ_GetNumData(sfd_GetBufJoint(h, 2), kSjLineData), 1000);  // nothing moved
    EXPECT_EQ(SFD_Destroy(h), 0);
}

TEST_F(SfadxtTest, InputEndedBeforeAnyByteEndsTheDecodedAudio) {
    SFD h = Make();
    EXPECT_EQ(Exec(h), 0);
    EXPECT_EQ(sfd_IsBufTerm(h, 4), 0);
    SFD_TermSupply(h);
    EXPECT_EQ(Exec(h), 0);
    EXPECT_EQ(sfd_IsBufTerm(h, 4), 1);
}

TEST_F(SfadxtTest, SpeedToPitch) {
    struct Case {
        int32_t n, d;
        int32_t result, semitones, cents;
    };
    const Case cases[] = {
        {3, 2, 0, 7, 2},  {1, 2, 0, -11, -100}, {2, 1, 0, 11, 100}, {5, 5, 0, 0, 0}, {-1, -2, 0, -11, -100},
        {0, 5, -1, 0, 0}, {-1, 2, -1, 0, 0},    {1, -2, -1, 0, 0},  {0, 0, 0, 0, 0},
    };
    for (const Case& c : cases) {
        int32_t s = -99, k = -99;
        EXPECT_EQ(sfadxt_SpeedToPitch(c.n, c.d, &s, &k), c.result) << c.n << "/" << c.d;
        EXPECT_EQ(s, c.semitones) << c.n << "/" << c.d;
        EXPECT_EQ(k, c.cents) << c.n << "/" << c.d;
    }
    // Through the handle: a ratio without pitch is refused by the output.
    SFD h = Make();
    ASSERT_NE(h->audio_if, nullptr);
    EXPECT_EQ(h->audio_if->set_speed(h->audio_if->out, 0, 5), -1);
    EXPECT_EQ(h->audio_if->set_speed(h->audio_if->out, 3, 2), 0);
    EXPECT_EQ(h->audio_if->set_speed(h->audio_if->out, 0, 0), 0);
}

TEST_F(SfadxtTest, PlaysTheTrackSampleForSample) {
    // A quarter second of two tones.
    const int32_t n = 12000;
    std::vector<std::vector<float>> pcm(2, std::vector<float>(n));
    for (int32_t i = 0; i < n; ++i) {
        pcm[0][i] = 0.5f * static_cast<float>(std::sin(i * 0.05));
        pcm[1][i] = 0.25f * static_cast<float>(std::sin(i * 0.011));
    }
    fixture::AdxOptions o;
    o.rate = 48000;
    std::vector<std::vector<float>> decoded;
    const std::vector<uint8_t> adx = fixture::EncodeAdx(pcm, o, &decoded);
    SFD h = Make();
    Put(h, adx);
    SFD_TermSupply(h);
    SFD_Start(h);
    std::vector<float> heard;
    bool playing = false;
    for (int tick = 0; tick < 60 && h->state != 6; ++tick) {
        for (int guard = 0; guard < 8 && h->progress.load() == 1; ++guard) SFD_ExecOne(h);
        h->progress = 1;
        ADXT_ExecServer();
        if (h->state == 4) playing = true;
        std::vector<float> out(800 * 2);
        ADXT_RenderOutput(out.data(), 800, 2);
        if (playing) heard.insert(heard.end(), out.begin(), out.end());
        sfd_VsyncHook();
    }
    ASSERT_TRUE(playing);
    ASSERT_GE(heard.size(), static_cast<size_t>(n) * 2);
    int32_t mismatches = 0;
    for (int32_t i = 0; i < n; ++i) {
        mismatches += heard[2 * i] != decoded[0][i];
        mismatches += heard[2 * i + 1] != decoded[1][i];
    }
    EXPECT_EQ(mismatches, 0);
    EXPECT_EQ(h->state, 6);  // the audio ended, and with it the movie
}

TEST_F(SfadxtTest, AFinishedStreamsSampleCountGoesToTheQueue) {
    // 5,000 samples at 44,100 Hz: once the player has decoded the whole stream, the
    // queue holds one entry, its sample count tagged with its rate.
    const int32_t n = 5000;
    std::vector<std::vector<float>> pcm(2, std::vector<float>(n, 0.0f));
    for (int32_t i = 0; i < n; ++i) pcm[0][i] = 0.4f * static_cast<float>(std::sin(i * 0.02));
    fixture::AdxOptions o;
    o.rate = 44100;
    SFD h = Make();
    Put(h, fixture::EncodeAdx(pcm, o));
    SFD_TermSupply(h);
    int32_t value = 0, tag = 0;
    EXPECT_EQ(sfd_PopSampleCount(h, &value, &tag), 0);
    SFD_Start(h);
    for (int tick = 0; tick < 60 && h->state != 6; ++tick) {
        for (int guard = 0; guard < 8 && h->progress.load() == 1; ++guard) SFD_ExecOne(h);
        h->progress = 1;
        ADXT_ExecServer();
        std::vector<float> out(800 * 2);
        ADXT_RenderOutput(out.data(), 800, 2);
        sfd_VsyncHook();
    }
    EXPECT_EQ(h->state, 6);
    ASSERT_EQ(sfd_PopSampleCount(h, &value, &tag), 1);
    EXPECT_EQ(value, n);
    EXPECT_EQ(tag, 44100);
    EXPECT_EQ(sfd_PopSampleCount(h, &value, &tag), 0);  // one stream, one notice
}

// Decoders that fail at once: a plain failure is the player's error -2; one that
// runs out of memory keeps its own code, -3.
class FailingDecoder : public AdxtDecoder {
public:
    int32_t Decode(SJ, float* const*, int32_t, bool*) override { return -1; }
};
std::unique_ptr<AdxtDecoder> MakeFailing(const AdxtStreamHeader&) { return std::make_unique<FailingDecoder>(); }
class OutOfMemoryDecoder : public AdxtDecoder {
public:
    int32_t Decode(SJ, float* const*, int32_t, bool*) override { return -3; }
};
std::unique_ptr<AdxtDecoder> MakeOutOfMemory(const AdxtStreamHeader&) { return std::make_unique<OutOfMemoryDecoder>(); }

TEST_F(SfadxtTest, PlayerErrorsRaiseTheirCodesWithCondition26) {
    enum Kind { kBadHeader, kFailing, kOutOfMemory };
    struct Case {
        Kind kind;
        int32_t cond26;
        int32_t player_code;
        int32_t code;
    };
    const Case cases[] = {
        {kBadHeader, 1, -1, static_cast<int32_t>(0xFF000C08)},
        {kFailing, 1, -2, static_cast<int32_t>(0xFF000C09)},
        {kOutOfMemory, 1, -3, static_cast<int32_t>(0xFF000C07)},
        {kBadHeader, 0, -1, 0},
        {kFailing, 0, -2, 0},
        {kOutOfMemory, 0, -3, 0},
    };
    for (const Case& c : cases) {
        const bool bad_header = c.kind == kBadHeader;
        ADXT_SetDecoderFactory(AdxtCodec::Adx, bad_header           ? criAudio_CreateAdxStreamDecoder
                                               : c.kind == kFailing ? MakeFailing
                                                                    : MakeOutOfMemory);
        SFD h = Make();
        ASSERT_NE(h, nullptr);
        SFD_SetCond(h, 26, c.cond26);
        Put(h, bad_header ? std::vector<uint8_t>(256, 0x55) : fixture::MakeAdxStream(2, 48000, 3200));
        SFADXT_Table()->slot[kSfdSlotStart](h, 0, 0);
        for (int i = 0; i < 4; ++i) {
            Exec(h);
            ADXT_ExecServer();
            std::vector<float> out(256 * 2);
            ADXT_RenderOutput(out.data(), 256, 2);
        }
        int32_t player = 0;
        ASSERT_EQ(SFD_GetTransferValue(h, 3, &player), 0);
        EXPECT_EQ(ADXT_GetErrCode(reinterpret_cast<ADXT>(static_cast<intptr_t>(player))), c.player_code)
            << c.kind << " " << c.cond26;
        EXPECT_EQ(SFLIB_GetFirstErr(h), c.code) << c.kind << " " << c.cond26;
        if (c.code != 0) {
            EXPECT_EQ(sfd_IsBufTerm(h, 4), 1);  // a reported error ends the decoded audio
        }
        SFD_Destroy(h);
    }
    criAudio_InstallStreamDecoders();
}

}  // namespace
