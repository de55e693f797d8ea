// "mv320.sfd" played headless from memory through a whole handle: input, the
// program-stream transfer, the MPEG video transfer, the movie sound through the
// stream player, and the outputs. A virtual 60 Hz clock drives the timer, the
// V-sync hook and the sound output (800 samples a tick).
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <vector>

#include "cri/adx/adxt.h"
#include "cri/audio/stream_decoders.h"
#include "cri/sofdec/sfadxt.h"
#include "cri/sofdec/sfd.h"
#include "cri/sofdec/sfd_ops.h"
#include "cri/sofdec/sfd_supply.h"
#include "cri/sofdec/sfd_time.h"
#include "cri/sofdec/sfd_xfer.h"
#include "cri/sofdec/sfmpv.h"
#include "cri/sofdec/sfx.h"
#include "support/mpv_player.h"
#include "support/reference_decoder.h"
#include "tools/fixture/adx_encoder.h"
#include "tools/fixture/movie_writer.h"
#include "tools/fixture/mpeg_video_writer.h"

namespace {

constexpr int kSfdMovieW = 320, kSfdMovieH = 240, kSfdMovieFrames = 90;
uint64_t g_sfdMovieTicks = 0;  // virtual timer at 60,000 counts a tick
uint64_t SfdMovieCounter() { return g_sfdMovieTicks * 1000; }

class SfdMovieTest : public ::testing::Test {
protected:
    void SetUp() override {
        g_sfdMovieTicks = 0;
        sfd_SetTimerSource(SfdMovieCounter, 60000);
        list_[0] = SFMPV_Table();
        list_[1] = SFADXT_Table();
        list_[2] = sfd_ProgramStreamTable();
        ASSERT_EQ(SFD_Init(&param_), 0);
        criAudio_InstallStreamDecoders();
        ASSERT_EQ(SFD_SetFrmInfStaging(staging_.data(), static_cast<int32_t>(staging_.size()), 8), 0);
        SfadxtConfig c{};
        c.ring_size = static_cast<int32_t>(ring_.size());
        c.ring = ring_.data();
        c.max_channels = 2;
        c.work_size = static_cast<int32_t>(player_.size());
        c.work = player_.data();
        SFADXT_SetConfig(&c);
    }
    void TearDown() override {
        SFD_Finish();
        sfd_SetTimerSource(nullptr, 0);
    }
    SFD Make(bool audio) {
        rows_[0] = sfd_InputTable();
        rows_[1] = sfd_ProgramStreamTable();
        rows_[2] = SFMPV_Table();
        rows_[3] = audio ? SFADXT_Table() : nullptr;
        rows_[6] = sfd_VideoOutTable();
        rows_[7] = audio ? sfd_AudioOutTable() : nullptr;
        const int32_t sizes[7] = {65536, 262144 + 2048, 65536, SFMPV_PoolSize(kSfdMovieW, kSfdMovieH, 10), 0, 0, 0};
        int32_t total = 256;
        for (int32_t s : sizes) total += s;
        memory_.assign(static_cast<size_t>(total), 0);
        SfdCreateRecord r{};
        r.tables = rows_;
        r.buffer = memory_.data();
        std::copy(std::begin(sizes), std::end(sizes), r.sizes);
        r.work = work_.data();
        r.work_size = 8336;
        SFD h = SFD_Create(&r);
        if (h == nullptr) return h;
        SFD_SetVideoTsQueueMem(h, queue_, sizeof(queue_));
        // The conditions the player sets on its handles.
        const int32_t conds[][2] = {{8, 0},  {1, 1},  {0, 0},  {45, 0}, {44, 0},
                                    {42, 0}, {15, 2}, {51, 0}, {14, 0}, {28, 0}};
        for (const auto& c : conds) SFD_SetCond(h, c[0], c[1]);
        return h;
    }

    // Offers the input all the room it has.
    static void Feed(SFD h, const std::vector<uint8_t>& file, size_t* pos) {
        if (*pos >= file.size()) return;
        SjChunk c[2];
        sfd_InputGetWrite(h, c);
        size_t n = 0;
        for (const SjChunk& k : c) {
            const size_t m = std::min(file.size() - *pos - n, static_cast<size_t>(std::max(k.length, 0)));
            if (m > 0) std::memcpy(k.data, file.data() + *pos + n, m);
            n += m;
        }
        sfd_InputAddWrite(h, static_cast<int32_t>(n));
        *pos += n;
        if (*pos == file.size()) SFD_TermSupply(h);
    }

    struct Shown {
        int tick;
        std::vector<uint8_t> yuv;
    };
    // Plays until the end (or a limit); the frames handed out and the sound heard.
    void Play(SFD h, const std::vector<uint8_t>& file, std::vector<Shown>* shown, std::vector<float>* heard,
              int* audio_start) {
        size_t pos = 0;
        if (standby_) {
            // Standby prepares (2) and waits at prepared (3); the start then plays.
            std::vector<int32_t> states;
            for (int tick = 0; tick < 200 && h->state != 3 && h->state >= 0; ++tick) {
                Feed(h, file, &pos);
                if (tick == 0) SFD_Standby(h);
                h->progress = 1;
                SFD_ExecOne(h);
                ADXT_ExecServer();  // the paused player still reads its header
                if (states.empty() || states.back() != h->state) states.push_back(h->state);
            }
            ASSERT_FALSE(states.empty());
            EXPECT_EQ(states.back(), 3);
            for (int32_t st : states) EXPECT_TRUE(st == 2 || st == 3) << st;
            h->progress = 1;
            SFD_ExecOne(h);
            EXPECT_EQ(h->state, 3);
        }
        SFD_Start(h);
        *audio_start = -1;
        for (int tick = 0; tick < 1200 && h->state != 6 && h->state >= 0; ++tick) {
            Feed(h, file, &pos);
            ++g_sfdMovieTicks;
            sfd_VsyncHook();
            h->progress = 1;
            for (int guard = 0; guard < 16 && h->progress.load() == 1; ++guard) SFD_ExecOne(h);
            for (int guard = 0; guard < 4; ++guard) {
                SfdFrameRecord* f = nullptr;
                SFD_GetFrm(h, &f);
                if (f == nullptr) break;
                Shown s{tick, {}};
                mpvtest::Pack(f->planes, kSfdMovieW, kSfdMovieH, s.yuv);
                shown->push_back(std::move(s));
                SFD_RelFrm(h, f);
            }
            if (heard != nullptr) {
                ADXT_ExecServer();
                std::vector<float> out(800 * 2);
                ADXT_RenderOutput(out.data(), 800, 2);
                if (*audio_start < 0 && h->state == 4) *audio_start = tick;
                if (*audio_start >= 0) heard->insert(heard->end(), out.begin(), out.end());
            }
        }
    }

    const SfdTransferTable* list_[4] = {};
    SfdInitParam param_{list_, 60000};
    const SfdTransferTable* rows_[kSfdRows] = {};
    std::vector<uint8_t> memory_;
    std::vector<uint8_t> work_ = std::vector<uint8_t>(8336);
    std::vector<uint8_t> staging_ = std::vector<uint8_t>(8 * 492 + 512);
    std::vector<uint8_t> ring_ = std::vector<uint8_t>(256 * 1024);
    std::vector<uint8_t> player_ = std::vector<uint8_t>(AdxtWorkSize(2) + 64);
    alignas(8) uint8_t queue_[1024 * sizeof(SfdTsEntry)] = {};
    bool standby_ = false;
};

// A packed yuv420p picture to B, G, R by the studio-range equations, one chroma
// sample per 2 x 2 pixels.
std::vector<uint8_t> SfdMovieStudioBgr(const uint8_t* yuv) {
    std::vector<uint8_t> out(static_cast<size_t>(kSfdMovieW) * kSfdMovieH * 3);
    const uint8_t* cb = yuv + kSfdMovieW * kSfdMovieH;
    const uint8_t* cr = cb + kSfdMovieW * kSfdMovieH / 4;
    for (int r = 0; r < kSfdMovieH; ++r)
        for (int x = 0; x < kSfdMovieW; ++x) {
            const double y = 1.164 * (yuv[r * kSfdMovieW + x] - 16);
            const double u = cb[(r / 2) * (kSfdMovieW / 2) + x / 2] - 128,
                         v = cr[(r / 2) * (kSfdMovieW / 2) + x / 2] - 128;
            const double bgr[3] = {y + 2.017 * u, y - 0.392 * u - 0.813 * v, y + 1.596 * v};
            for (int c = 0; c < 3; ++c)
                out[(static_cast<size_t>(r) * kSfdMovieW + x) * 3 + c] =
                    static_cast<uint8_t>(std::clamp(std::round(bgr[c]), 0.0, 255.0));
        }
    return out;
}

// The frame conversion in mode 17 of a packed picture: B, G, R and whether every alpha is 255.
std::vector<uint8_t> ConvertMode17(SfxHn* fx, std::vector<uint8_t> yuv, bool* opaque) {
    std::vector<uint32_t> px(static_cast<size_t>(kSfdMovieW) * kSfdMovieH);
    SfxFrmDesc d{};
    d.format = 3;
    d.y = {yuv.data(), kSfdMovieW, kSfdMovieH};
    d.cb = {yuv.data() + kSfdMovieW * kSfdMovieH, kSfdMovieW / 2, kSfdMovieH / 2};
    d.cr = {yuv.data() + kSfdMovieW * kSfdMovieH * 5 / 4, kSfdMovieW / 2, kSfdMovieH / 2};
    d.progressive = 1;
    d.chroma_position = 1;  // every MPEG-1 picture
    d.stream_compo = 17;
    SFX_SetCompoMode(fx, 17);
    SFX_SetOutPitchHeight(fx, 4 * kSfdMovieW, kSfdMovieH);
    SfxOutBuf o;
    SFX_SetupCnvFrm(fx, &d, reinterpret_cast<uint8_t*>(px.data()), &o, 0, 0, kSfdMovieW, kSfdMovieH);
    SFX_ExecCnvFrm(fx, &d, &o);
    std::vector<uint8_t> bgr(px.size() * 3);
    *opaque = true;
    for (size_t i = 0; i < px.size(); ++i) {
        for (int c = 0; c < 3; ++c) bgr[i * 3 + c] = static_cast<uint8_t>(px[i] >> (8 * c));
        if ((px[i] >> 24) != 255) *opaque = false;
    }
    return bgr;
}

// The worst (or best) of the B, G and R planes' PSNR.
double SfdMovieWorstChannel(const std::vector<uint8_t>& a, const std::vector<uint8_t>& b, bool best = false) {
    double worst = best ? 0 : 99;
    for (int c = 0; c < 3; ++c) {
        double se = 0;
        for (size_t i = c; i < a.size(); i += 3) {
            const double d = static_cast<double>(a[i]) - b[i];
            se += d * d;
        }
        const double n = static_cast<double>(a.size() / 3);
        const double psnr = se == 0 ? 99.0 : 10 * std::log10(255.0 * 255 * n / se);
        worst = best ? std::max(worst, psnr) : std::min(worst, psnr);
    }
    return worst;
}

double Psnr(const std::vector<uint8_t>& a, const uint8_t* b, size_t n) {
    double se = 0;
    for (size_t i = 0; i < n; ++i) {
        const double d = static_cast<double>(a[i]) - b[i];
        se += d * d;
    }
    return se == 0 ? 99.0 : 10 * std::log10(255.0 * 255 * static_cast<double>(n) / se);
}

TEST_F(SfdMovieTest, Mv320PlaysInDisplayOrderWithItsSound) {
    REQUIRE_REFERENCE_DECODER();
    std::vector<uint8_t> video, adx;
    const fixture::MuxedMovie m = fixture::MakeMv320(2, 0, &video, &adx);
    ASSERT_FALSE(m.file.empty());
    const std::vector<uint8_t> reference = mpvtest::ReferenceDecode(video);
    const size_t frame = kSfdMovieW * kSfdMovieH * 3 / 2;
    ASSERT_EQ(reference.size(), frame * kSfdMovieFrames);
    SFD h = Make(true);
    ASSERT_NE(h, nullptr);
    standby_ = true;
    std::vector<Shown> shown;
    std::vector<float> heard;
    int audio_start = -1;
    Play(h, m.file, &shown, &heard, &audio_start);
    EXPECT_EQ(h->state, 6);
    ASSERT_EQ(shown.size(), static_cast<size_t>(kSfdMovieFrames));
    int worse = 0;
    for (int n = 0; n < kSfdMovieFrames; ++n) worse += Psnr(shown[n].yuv, reference.data() + n * frame, frame) < 50.0;
    EXPECT_EQ(worse, 0);
    // Each picture converted in mode 17 against the reference's by the studio-range
    // equations: 40 dB or better, its neighbours below 25 dB.
    SFX_Init();
    std::vector<uint8_t> fx_work(SFX_WorkSize(kSfdMovieW));
    SfxHn* fx = sfx_InitHn(fx_work.data(), static_cast<int32_t>(fx_work.size()), kSfdMovieW);
    ASSERT_NE(fx, nullptr);
    int poor = 0, close = 0, translucent = 0;
    for (int n = 0; n < kSfdMovieFrames; ++n) {
        bool opaque = false;
        const std::vector<uint8_t> got = ConvertMode17(fx, shown[n].yuv, &opaque);
        translucent += opaque ? 0 : 1;
        poor += SfdMovieWorstChannel(got, SfdMovieStudioBgr(reference.data() + n * frame)) < 40.0;
        if (n % 10 == 5) {
            close += SfdMovieWorstChannel(got, SfdMovieStudioBgr(reference.data() + (n - 1) * frame), true) >= 25.0;
            close += SfdMovieWorstChannel(got, SfdMovieStudioBgr(reference.data() + (n + 1) * frame), true) >= 25.0;
        }
    }
    SFX_Destroy(fx);
    SFX_Finish();
    EXPECT_EQ(poor, 0);
    EXPECT_EQ(close, 0);
    EXPECT_EQ(translucent, 0);
    // The sound: the track's own decode, from the first sample the player put out.
    ASSERT_GE(audio_start, 0);
    SFD_Destroy(h);
    std::vector<uint8_t> work(AdxtWorkSize(2) + 64);
    ADXT alone = ADXT_Create(2, work.data(), static_cast<int32_t>(work.size()));
    ASSERT_NE(alone, nullptr);
    SJ sj = SJMEM_Create(adx.data(), static_cast<int32_t>(adx.size()));
    ADXT_StartSj(alone, sj);
    ADXT_TermSupply(alone);
    std::vector<float> track;
    while (track.size() < heard.size()) {
        std::vector<float> out(800 * 2);
        ADXT_RenderOutput(out.data(), 800, 2);
        track.insert(track.end(), out.begin(), out.end());
    }
    ADXT_Destroy(alone);
    SJ_Destroy(sj);
    const size_t samples = std::min<size_t>(heard.size(), 48000 * 3 * 2);
    ASSERT_GE(heard.size(), samples);
    size_t differ = 0;
    for (size_t i = 0; i < samples; ++i) differ += heard[i] != track[i];
    EXPECT_EQ(differ, 0u);
    float loudest = 0;
    for (size_t i = 0; i < samples; ++i) loudest = std::max(loudest, std::fabs(heard[i]));
    EXPECT_GT(loudest, 0.05f);  // the music, not silence
    // Picture n is due when the audio reaches n x 1,001 / 30,000 s (less the 4.1 ms tolerance).
    int late = 0;
    for (int n = 0; n < kSfdMovieFrames; ++n) {
        const double due = n * 1001.0 / 30000.0 - 0.0041;
        const int tick = audio_start + static_cast<int>(std::ceil(std::max(due, 0.0) * 60.0 - 1e-9));
        if (std::abs(shown[n].tick - tick) > 1) ++late;
    }
    EXPECT_EQ(late, 0) << "first at " << shown[0].tick << ", audio from " << audio_start << ", last at "
                       << shown.back().tick;
}

TEST_F(SfdMovieTest, WithoutAudioTheVsyncClockLeads) {
    REQUIRE_REFERENCE_DECODER();
    fixture::Mv320Variant silent;
    silent.noAudio = true;
    const fixture::MuxedMovie m = fixture::MakeMv320(2, 0, nullptr, nullptr, silent);
    ASSERT_FALSE(m.file.empty());
    SFD h = Make(true);
    ASSERT_NE(h, nullptr);
    std::vector<Shown> shown;
    int start = -1;
    Play(h, m.file, &shown, nullptr, &start);
    EXPECT_EQ(h->cond[6], 0);  // audio went off once video was ready
    EXPECT_EQ(h->state, 6);
    ASSERT_EQ(shown.size(), static_cast<size_t>(kSfdMovieFrames));
    int late = 0;
    for (int n = 1; n < kSfdMovieFrames; ++n) {
        const double gap = (shown[n].tick - shown[0].tick) / 60.0 - n * 1001.0 / 30000.0;
        if (std::abs(gap) > 1.0 / 60 + 1e-9) ++late;
    }
    EXPECT_EQ(late, 0);
}

// The picture types of an elementary stream, in decode order.
std::vector<int> PictureTypes(const std::vector<uint8_t>& video) {
    std::vector<int> types;
    for (size_t i = 0; i + 6 < video.size(); ++i) {
        if (video[i] == 0 && video[i + 1] == 0 && video[i + 2] == 1 && video[i + 3] == 0) {
            types.push_back((video[i + 5] >> 3) & 7);
        }
    }
    return types;
}

TEST_F(SfdMovieTest, WithoutBPicturesTheIAndPPicturesPlayInOrder) {
    REQUIRE_REFERENCE_DECODER();
    std::vector<uint8_t> video, adx;
    const fixture::MuxedMovie m = fixture::MakeMv320(2, 0, &video, &adx);
    ASSERT_FALSE(m.file.empty());
    const std::vector<uint8_t> reference = mpvtest::ReferenceDecode(video);
    const size_t frame = kSfdMovieW * kSfdMovieH * 3 / 2;
    ASSERT_EQ(reference.size(), frame * kSfdMovieFrames);
    const std::vector<int> types = PictureTypes(video);
    const size_t references =
        static_cast<size_t>(std::count_if(types.begin(), types.end(), [](int t) { return t != 3; }));
    ASSERT_EQ(types.size(), static_cast<size_t>(kSfdMovieFrames));
    SFD h = Make(true);
    ASSERT_NE(h, nullptr);
    SFD_SetCond(h, 4, 0);
    std::vector<Shown> shown;
    std::vector<float> heard;
    int audio_start = -1;
    Play(h, m.file, &shown, &heard, &audio_start);
    EXPECT_EQ(h->state, 6);
    ASSERT_EQ(shown.size(), references);
    // Each picture shown is one of the reference's, later than the one before.
    int previous = -1;
    for (const Shown& s : shown) {
        int found = -1;
        for (int n = previous + 1; n < kSfdMovieFrames && found < 0; ++n) {
            if (Psnr(s.yuv, reference.data() + n * frame, frame) >= 50.0) found = n;
        }
        ASSERT_GT(found, previous);
        previous = found;
    }
}

// A skip callback that skips the second I picture as late.
int32_t SkipSecondI(void* user, int32_t type, int32_t, int32_t) {
    int* seen = static_cast<int*>(user);
    return type == 1 && ++*seen == 2 ? 1 : 0;
}

TEST_F(SfdMovieTest, ASkippedIPictureSkipsTheRestOfItsGop) {
    REQUIRE_REFERENCE_DECODER();
    std::vector<uint8_t> video, adx;
    const fixture::MuxedMovie m = fixture::MakeMv320(2, 0, &video, &adx);
    ASSERT_FALSE(m.file.empty());
    const std::vector<uint8_t> reference = mpvtest::ReferenceDecode(video);
    const size_t frame = kSfdMovieW * kSfdMovieH * 3 / 2;
    ASSERT_EQ(reference.size(), frame * kSfdMovieFrames);
    // GOPs in decode order start at the I pictures; closed GOPs hold the same pictures in display order.
    const std::vector<int> types = PictureTypes(video);
    std::vector<int> starts;
    for (size_t i = 0; i < types.size(); ++i)
        if (types[i] == 1) starts.push_back(static_cast<int>(i));
    ASSERT_GE(starts.size(), 3u);
    const int from = starts[1], to = starts[2];  // the second GOP, in display order too
    SFD h = Make(true);
    ASSERT_NE(h, nullptr);
    int seen = 0;
    SFD_SetSkipFn(h, SkipSecondI, &seen);
    std::vector<Shown> shown;
    std::vector<float> heard;
    int audio_start = -1;
    Play(h, m.file, &shown, &heard, &audio_start);
    EXPECT_EQ(h->state, 6);
    ASSERT_EQ(shown.size(), static_cast<size_t>(kSfdMovieFrames - (to - from)));
    int bad = 0;
    for (size_t k = 0; k < shown.size(); ++k) {
        const int n = static_cast<int>(k) < from ? static_cast<int>(k) : static_cast<int>(k) + (to - from);
        bad += Psnr(shown[k].yuv, reference.data() + n * frame, frame) < 50.0;
    }
    EXPECT_EQ(bad, 0);
}

TEST_F(SfdMovieTest, ALinkedRunTakesItsSegmentLengthsFromItsSound) {
    // Two video streams back to back, each with its GOP timecodes from 0: three
    // pictures (0.1 s), then two. Their sound: two ADX streams back to back, 9,600
    // and 4,800 samples at 48 kHz. Each segment lasts as long as its sound: the
    // first 9,600 x 2,997 / 48,000 = 599 units of 1/2,997 s (its pictures alone
    // would give 300), the run 14,400 x 2,997 / 48,000 = 899 (599 + 200 from the
    // pictures). The sound plays through both streams without a gap.
    auto stream = [](std::initializer_list<uint8_t> levels) {
        std::vector<uint8_t> s = fixture::MpegSequenceHeader(kSfdMovieW, kSfdMovieH);
        const std::vector<uint8_t> gop = fixture::MpegGroupHeader(true);
        s.insert(s.end(), gop.begin(), gop.end());
        int tr = 0;
        for (uint8_t y : levels) {
            const std::vector<fixture::MpegDcLevels> mb(static_cast<size_t>(kSfdMovieW / 16 * (kSfdMovieH / 16)),
                                                        {y, 128, 128});
            const std::vector<uint8_t> p = fixture::MpegDcIntraPicture(kSfdMovieW, kSfdMovieH, tr++, mb);
            s.insert(s.end(), p.begin(), p.end());
        }
        const std::vector<uint8_t> end = fixture::MpegSequenceEnd();
        s.insert(s.end(), end.begin(), end.end());
        return s;
    };
    std::vector<uint8_t> video = stream({20, 40, 60});
    const std::vector<uint8_t> second = stream({80, 100});
    video.insert(video.end(), second.begin(), second.end());
    fixture::AdxOptions ao;
    ao.rate = 48000;
    ao.movieHeader = true;
    std::vector<uint8_t> adx;
    std::vector<std::vector<float>> decoded(2);
    for (const auto& [samples, step] : {std::pair<int32_t, double>{9600, 0.03}, {4800, 0.07}}) {
        std::vector<std::vector<float>> pcm(2, std::vector<float>(static_cast<size_t>(samples)));
        for (int32_t i = 0; i < samples; ++i) {
            pcm[0][i] = 0.3f * static_cast<float>(std::sin(i * step));
            pcm[1][i] = 0.2f * static_cast<float>(std::cos(i * step));
        }
        std::vector<std::vector<float>> out;
        const std::vector<uint8_t> bytes = fixture::EncodeAdx(pcm, ao, &out);
        adx.insert(adx.end(), bytes.begin(), bytes.end());
        for (int c = 0; c < 2; ++c) decoded[c].insert(decoded[c].end(), out[c].begin(), out[c].end());
    }
    fixture::MuxOptions mo;
    mo.audioHeaderSize = fixture::AdxHeaderSize(ao, 2);
    const fixture::MuxedMovie m = fixture::MuxMovie(video, adx, mo);
    SFD h = Make(true);
    ASSERT_NE(h, nullptr);
    SFD_LinkStm(h);
    std::vector<Shown> shown;
    std::vector<float> heard;
    int audio_start = -1;
    Play(h, m.file, &shown, &heard, &audio_start);
    EXPECT_EQ(h->state, 6);
    std::vector<int> levels;
    for (const Shown& s : shown) levels.push_back(s.yuv[0]);
    EXPECT_EQ(levels, (std::vector<int>{20, 40, 60, 80, 100}));
    ASSERT_EQ(h->concat_queue.count, 2);
    EXPECT_EQ(h->concat_queue.totals[0], 599);
    EXPECT_EQ(h->concat_queue.total, 899);
    // The second segment's first picture shows when the sound reaches 599 / 2,997 s
    // (12 ticks at 60 Hz), not at 0.1 s (6 ticks) as its pictures alone place it.
    ASSERT_EQ(shown.size(), 5u);
    ASSERT_GE(audio_start, 0);
    EXPECT_NEAR(shown[1].tick - audio_start, 2, 1);
    EXPECT_NEAR(shown[3].tick - audio_start, 12, 1);
    EXPECT_NEAR(shown[4].tick - audio_start, 14, 1);
    // The movie ends with its last picture, a little before the second stream's
    // end, and the tick it ends in plays nothing: what was heard before runs well
    // into the second stream.
    ASSERT_GE(heard.size(), 2u * 800);
    const size_t n = std::min(decoded[0].size(), heard.size() / 2 - 800);
    ASSERT_GE(n, 12000u);
    size_t differ = 0;
    for (size_t i = 0; i < n; ++i) differ += (heard[2 * i] != decoded[0][i]) + (heard[2 * i + 1] != decoded[1][i]);
    EXPECT_EQ(differ, 0u);
}

}  // namespace
