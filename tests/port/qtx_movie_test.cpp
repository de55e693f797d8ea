// The movie manager and player on the off-screen render device with the sound
// framework unthreaded (a virtual 60 Hz clock, 800 samples of output rendered a
// tick): "mv320.sfd" played through the texture, loops, the player released at
// its end, the servers run once per frame however many managers update, volume
// and refused files.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <fstream>
#include <string>
#include <vector>

#include "cri/adx/adxm.h"
#include "cri/adx/adxt.h"
#include "cri/audio/stream_decoders.h"
#include "cri/sofdec/mwply.h"
#include "cri/sofdec/sfd.h"
#include "port/qtx_movie.h"
#include "support/game_dir.h"
#include "support/mpv_player.h"
#include "support/reference_decoder.h"
#include "support/render_fixture.h"
#include "tools/fixture/loop_movie_writer.h"
#include "tools/fixture/movie_writer.h"

namespace {

using Ostrel::RenderCore::RenderTexture;

constexpr int kW = 320, kH = 240, kFrames = 90;
uint64_t g_ticks = 0;
uint64_t Counter() { return g_ticks * 1000; }

// A packed yuv420p picture to B, G, R by the studio-range equations, one chroma
// sample per 2 x 2 pixels.
std::vector<uint8_t> StudioBgr(const uint8_t* yuv) {
    std::vector<uint8_t> out(static_cast<size_t>(kW) * kH * 3);
    const uint8_t* cb = yuv + kW * kH;
    const uint8_t* cr = cb + kW * kH / 4;
    for (int r = 0; r < kH; ++r)
        for (int x = 0; x < kW; ++x) {
            const double y = 1.164 * (yuv[r * kW + x] - 16);
            const double u = cb[(r / 2) * (kW / 2) + x / 2] - 128, v = cr[(r / 2) * (kW / 2) + x / 2] - 128;
            const double bgr[3] = {y + 2.017 * u, y - 0.392 * u - 0.813 * v, y + 1.596 * v};
            for (int c = 0; c < 3; ++c)
                out[(static_cast<size_t>(r) * kW + x) * 3 + c] =
                    static_cast<uint8_t>(std::clamp(std::round(bgr[c]), 0.0, 255.0));
        }
    return out;
}

// The worst of the B, G and R planes' PSNR.
double WorstChannel(const std::vector<uint8_t>& a, const std::vector<uint8_t>& b) {
    double worst = 99;
    for (int c = 0; c < 3; ++c) {
        double se = 0;
        for (size_t i = c; i < a.size(); i += 3) {
            const double d = static_cast<double>(a[i]) - b[i];
            se += d * d;
        }
        const double n = static_cast<double>(a.size() / 3);
        worst = std::min(worst, se == 0 ? 99.0 : 10 * std::log10(255.0 * 255 * n / se));
    }
    return worst;
}

// The texture's texels as B, G, R (the device's copy of what was uploaded).
std::vector<uint8_t> TextureBgr(RenderTexture* t) {
    std::vector<uint8_t> out;
    auto* tex = static_cast<IDirect3DBaseTexture9*>(t->native);
    D3DLOCKED_RECT lr{};
    if (tex == nullptr || FAILED(tex->LockRect(0, 0, &lr, nullptr, D3DLOCK_READONLY))) return out;
    out.resize(static_cast<size_t>(kW) * kH * 3);
    for (int r = 0; r < kH; ++r)
        for (int x = 0; x < kW; ++x)
            for (int c = 0; c < 3; ++c)
                out[(static_cast<size_t>(r) * kW + x) * 3 + c] =
                    static_cast<const uint8_t*>(lr.pBits)[r * lr.Pitch + x * 4 + c];
    tex->UnlockRect(0, 0);
    return out;
}

class MovieTest : public rendertest::RenderDeviceTest {
protected:
    void SetUp() override {
        rendertest::RenderDeviceTest::SetUp();
        g_ticks = 0;
        sfd_SetTimerSource(Counter, 60000);
        StartSoundFramework(nullptr, false, SoundOutput::None);
        criAudio_InstallStreamDecoders();
        manager_ = new QTXMovieManagerImpl;
        ASSERT_TRUE(manager_->Initialize(nullptr, nullptr));
    }
    void TearDown() override {
        manager_->Finalize();
        delete manager_;
        StopSoundFramework();
        sfd_SetTimerSource(nullptr, 0);
        rendertest::RenderDeviceTest::TearDown();
    }
    // One 60 Hz tick: the decode server while it has work, 800 samples of output,
    // then the manager's update (the servers' pass, then each player's picture).
    void Tick(QTXMovieManager* m = nullptr) {
        ++g_ticks;
        for (int i = 0; i < 16 && MWSFSVR_IdleThrdProc(nullptr) == 1; ++i) {}
        std::vector<float> out(800 * 2);
        ADXT_RenderOutput(out.data(), 800, 2);
        (m != nullptr ? m : manager_)->Update();
    }
    std::string WriteMovie(const std::vector<uint8_t>& bytes) {
        const std::string path = dir_ + "/mv320.sfd";
        std::ofstream f(path, std::ios::binary);
        f.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
        return path;
    }

    QTXMovieManagerImpl* manager_ = nullptr;
    std::string dir_ = MakeTempDir("qtxmovie");
    const QTXMovieParams params_{0, 24000000, 1024, 768, 3};
};

TEST_F(MovieTest, AFilePlaysToItsEndThroughTheTextureInDisplayOrder) {
    REQUIRE_REFERENCE_DECODER();
    std::vector<uint8_t> video, adx;
    const fixture::MuxedMovie m = fixture::MakeMv320(2, 0, &video, &adx);
    ASSERT_FALSE(m.file.empty());
    const std::vector<uint8_t> reference = mpvtest::ReferenceDecode(video);
    const size_t frame = kW * kH * 3 / 2;
    ASSERT_EQ(reference.size(), frame * kFrames);
    QTXMoviePlayer* p = manager_->CreateMovie();
    ASSERT_NE(p, nullptr);
    EXPECT_EQ(p->GetDuration(), -1.0f);
    ASSERT_TRUE(p->OpenFile(WriteMovie(m.file).c_str(), &params_));
    EXPECT_EQ(p->GetState(), 1);
    const float duration = static_cast<float>(90 * 1000000.0 / 29970);
    EXPECT_EQ(p->GetDuration(), duration);
    ASSERT_TRUE(p->Play(0));
    std::vector<int32_t> states;
    std::vector<std::vector<uint8_t>> pictures;
    float latest = 0;
    for (int tick = 0; tick < 1500; ++tick) {
        Tick();
        const int32_t s = p->GetState();
        if (states.empty() || states.back() != s) states.push_back(s);
        const float t = p->GetTimeMs();
        EXPECT_LE(t, duration);
        latest = std::max(latest, t);
        if (RenderTexture* tex = p->GetTexture()) {
            std::vector<uint8_t> bgr = TextureBgr(tex);
            ASSERT_FALSE(bgr.empty());
            EXPECT_EQ(tex->width, kW);
            EXPECT_EQ(tex->height, kH);
            if (pictures.empty() || pictures.back() != bgr) pictures.push_back(std::move(bgr));
        }
        if (s == 4) break;
    }
    EXPECT_EQ(states, (std::vector<int32_t>{3, 4}));
    EXPECT_EQ(latest, duration);
    // The texture shows up once the second picture is in it; from there every
    // picture in display order.
    ASSERT_EQ(pictures.size(), static_cast<size_t>(kFrames - 1));
    int poor = 0;
    for (int n = 1; n < kFrames; ++n)
        poor += WorstChannel(pictures[n - 1], StudioBgr(reference.data() + n * frame)) < 40.0;
    EXPECT_EQ(poor, 0);
    EXPECT_TRUE(p->Stop());
    EXPECT_EQ(p->GetState(), 2);
}

// Played with flag 1 the movie starts again at its end, still playing.
TEST_F(MovieTest, LoopFlagOneRestartsFileAndMemoryImage) {
    const fixture::MuxedMovie m = fixture::MakeMv320(2);
    if (m.file.empty()) GTEST_SKIP() << "no ffmpeg";
    const std::string path = WriteMovie(m.file);
    for (const bool memory : {false, true}) {
        QTXMoviePlayer* p = manager_->CreateMovie();
        ASSERT_NE(p, nullptr);
        ASSERT_TRUE(memory ? p->OpenMemory(m.file.data(), static_cast<int32_t>(m.file.size()), &params_)
                           : p->OpenFile(path.c_str(), nullptr));
        ASSERT_TRUE(p->Play(1));
        float highest = 0;
        int restarts = 0, notPlaying = 0;
        for (int tick = 0; tick < 700 && restarts == 0; ++tick) {
            Tick();
            notPlaying += p->GetState() != 3;
            const float t = p->GetTimeMs();
            if (highest > 2500.0f && t < 1000.0f) ++restarts;
            highest = std::max(highest, t);
        }
        EXPECT_EQ(restarts, 1) << memory;
        EXPECT_EQ(notPlaying, 0) << memory;
        // And the pictures go on from the start.
        for (int tick = 0; tick < 60; ++tick) Tick();
        EXPECT_GT(p->GetTimeMs(), 0.0f) << memory;
        EXPECT_LT(p->GetTimeMs(), 2000.0f) << memory;
        EXPECT_NE(p->GetTexture(), nullptr) << memory;
        EXPECT_TRUE(manager_->ReleaseMovie(p));
        Tick();
        EXPECT_FALSE(manager_->Owns(p));  // gone at the update after the release
    }
}

// Played with flag 2 the player is closed and deleted by the update in which it
// reaches its end.
TEST_F(MovieTest, LoopFlagTwoRemovesThePlayerAtItsEnd) {
    const fixture::MuxedMovie m = fixture::MakeMv320(2);
    if (m.file.empty()) GTEST_SKIP() << "no ffmpeg";
    QTXMoviePlayer* p = manager_->CreateMovie();
    ASSERT_TRUE(p->OpenMemory(m.file.data(), static_cast<int32_t>(m.file.size()), &params_));
    ASSERT_TRUE(p->Play(2));
    bool ended = false, removed = false;
    int tick = 0;
    for (; tick < 700 && !removed; ++tick) {
        // Read before the update: the library may have reached the end meanwhile.
        ended = ended || p->GetState() == 4;
        const bool endedBefore = ended;
        Tick();
        removed = !manager_->Owns(p);
        if (!removed) {
            EXPECT_FALSE(endedBefore) << "still there an update after its end, tick " << tick;
            if (endedBefore) break;
        }
    }
    EXPECT_TRUE(removed);
    EXPECT_GT(tick, 150);  // after the movie's three seconds, not before
}

// Two managers updating in one frame: one pass of the servers.
TEST_F(MovieTest, TwoManagersUpdatingInAFrameRunTheServersOnce) {
    QTXMovieManagerImpl other;
    ASSERT_TRUE(other.Initialize(nullptr, nullptr));
    manager_->Update();
    other.Update();
    int64_t before = mwply_ServerPassesForTesting();
    manager_->Update();
    const int64_t one = mwply_ServerPassesForTesting() - before;
    EXPECT_GT(one, 0);
    for (int frame = 0; frame < 3; ++frame) {
        before = mwply_ServerPassesForTesting();
        manager_->Update();
        other.Update();
        EXPECT_EQ(mwply_ServerPassesForTesting() - before, one) << frame;
    }
    // The other alone still runs them.
    before = mwply_ServerPassesForTesting();
    other.Update();
    EXPECT_EQ(mwply_ServerPassesForTesting() - before, one);
    other.Finalize();
    // The library stays up for the first manager.
    QTXMoviePlayer* p = manager_->CreateMovie();
    ASSERT_NE(p, nullptr);
    const fixture::MuxedMovie m = fixture::MakeMv320(2);
    if (m.file.empty()) GTEST_SKIP() << "no ffmpeg";
    EXPECT_TRUE(p->OpenMemory(m.file.data(), static_cast<int32_t>(m.file.size()), &params_));
}

TEST_F(MovieTest, VolumeIsClampedAndPassedInTenthsOfADecibel) {
    const fixture::MuxedMovie m = fixture::MakeMv320(2);
    if (m.file.empty()) GTEST_SKIP() << "no ffmpeg";
    auto* p = static_cast<QTXMoviePlayerImpl*>(manager_->CreateMovie());
    ASSERT_TRUE(p->OpenMemory(m.file.data(), static_cast<int32_t>(m.file.size()), &params_));
    EXPECT_EQ(p->GetVolume(), 1.0f);
    EXPECT_EQ(p->Attenuation(), 0);
    const struct {
        float given, stored;
        int32_t passed;  // tenths of a decibel of power, truncated toward zero
    } cases[] = {{0.5f, 0.5f, -30},   {1.5f, 1.0f, 0},        {-1.0f, 0.0f, -960},
                 {0.25f, 0.25f, -60}, {0.005f, 0.005f, -230}, {1e-10f, 1e-10f, -960}};
    for (const auto& c : cases) {
        p->SetVolume(c.given);
        EXPECT_EQ(p->GetVolume(), c.stored) << c.given;
        EXPECT_EQ(p->Attenuation(), c.passed) << c.given;
    }
}

// Two files back to back: the texture shows every picture of both in display
// order, the player playing across the join and ended after the second.
TEST_F(MovieTest, FilesPlayedBackToBackShowEveryPictureOfBoth) {
    REQUIRE_REFERENCE_DECODER();
    std::vector<uint8_t> videoA, videoB;
    const fixture::MuxedMovie a = fixture::MakeMv320(2, 0, &videoA);
    const fixture::MuxedMovie b = fixture::MakeLoopMovie(&videoB);
    ASSERT_FALSE(a.file.empty());
    ASSERT_FALSE(b.file.empty());
    const std::string first = WriteMovie(a.file), second = dir_ + "/loop.sfd";
    std::ofstream(second, std::ios::binary)
        .write(reinterpret_cast<const char*>(b.file.data()), static_cast<std::streamsize>(b.file.size()));
    const size_t frame = kW * kH * 3 / 2;
    const std::vector<uint8_t> referenceA = mpvtest::ReferenceDecode(videoA);
    const std::vector<uint8_t> referenceB = mpvtest::ReferenceDecode(videoB);
    ASSERT_EQ(referenceA.size(), frame * kFrames);
    ASSERT_EQ(referenceB.size(), frame * kFrames);
    QTXMoviePlayer* p = manager_->CreateMovie();
    ASSERT_NE(p, nullptr);
    const char* const list[] = {first.c_str(), second.c_str()};
    EXPECT_FALSE(p->PlaySeamless(list, 2));  // nothing opened
    ASSERT_TRUE(p->OpenFile(first.c_str(), &params_));
    EXPECT_FALSE(p->PlaySeamless(list, 0));
    const char* const withNull[] = {first.c_str(), nullptr};
    EXPECT_FALSE(p->PlaySeamless(withNull, 2));
    ASSERT_TRUE(p->PlaySeamless(list, 2));
    EXPECT_EQ(p->GetLoop(), 0);
    std::vector<int32_t> states;
    std::vector<std::vector<uint8_t>> pictures;
    for (int tick = 0; tick < 1200; ++tick) {
        Tick();
        const int32_t s = p->GetState();
        if (states.empty() || states.back() != s) states.push_back(s);
        if (RenderTexture* tex = p->GetTexture()) {
            std::vector<uint8_t> bgr = TextureBgr(tex);
            if (pictures.empty() || pictures.back() != bgr) pictures.push_back(std::move(bgr));
        }
        if (s == 4) break;
    }
    EXPECT_EQ(states, (std::vector<int32_t>{3, 4}));
    // From the first movie's second picture on (the texture shows once it holds
    // two), then every picture of the second.
    ASSERT_EQ(pictures.size(), static_cast<size_t>(2 * kFrames - 1));
    int poor = 0;
    for (int n = 1; n < 2 * kFrames; ++n) {
        const uint8_t* yuv = n < kFrames ? referenceA.data() + n * frame : referenceB.data() + (n - kFrames) * frame;
        poor += WorstChannel(pictures[n - 1], StudioBgr(yuv)) < 40.0;
    }
    EXPECT_EQ(poor, 0);
    // A memory image has no files to join.
    ASSERT_TRUE(p->OpenMemory(a.file.data(), static_cast<int32_t>(a.file.size()), &params_));
    EXPECT_FALSE(p->PlaySeamless(list, 2));
    EXPECT_FALSE(p->PlayLoop());
}

// A loop plays the opened file again and again, the player playing throughout;
// the pictures after the join are the movie's first ones again.
TEST_F(MovieTest, ALoopPlaysTheFileAgainWithoutEnding) {
    const fixture::MuxedMovie m = fixture::MakeLoopMovie();
    if (m.file.empty()) GTEST_SKIP() << "no ffmpeg";
    auto* p = static_cast<QTXMoviePlayerImpl*>(manager_->CreateMovie());
    ASSERT_NE(p, nullptr);
    EXPECT_FALSE(p->PlayLoop());  // nothing opened
    ASSERT_TRUE(p->OpenFile(WriteMovie(m.file).c_str(), &params_));
    ASSERT_TRUE(p->PlayLoop());
    std::vector<std::vector<uint8_t>> pictures;
    int notPlaying = 0;
    for (int tick = 0; tick < 420; ++tick) {
        Tick();
        notPlaying += p->GetState() != 3;
        if (RenderTexture* tex = p->GetTexture()) {
            std::vector<uint8_t> bgr = TextureBgr(tex);
            if (pictures.empty() || pictures.back() != bgr) pictures.push_back(std::move(bgr));
        }
    }
    EXPECT_EQ(notPlaying, 0);
    // 7 s: two passes and more (from the first pass's second picture).
    ASSERT_GT(pictures.size(), static_cast<size_t>(2 * kFrames));
    for (int k = 1; k < kFrames; ++k) EXPECT_EQ(pictures[k - 1], pictures[k - 1 + kFrames]) << k;
    EXPECT_EQ(p->Handle()->loop_kind, 1);
    EXPECT_TRUE(p->Stop());
    EXPECT_EQ(p->GetState(), 2);
}

// The seamless-restart switch: off for a new handle, and what the player was
// told before or after opening.
TEST_F(MovieTest, TheSeamlessRestartSwitchReachesTheHandle) {
    const fixture::MuxedMovie m = fixture::MakeMv320(2);
    if (m.file.empty()) GTEST_SKIP() << "no ffmpeg";
    auto* p = static_cast<QTXMoviePlayerImpl*>(manager_->CreateMovie());
    ASSERT_TRUE(p->OpenMemory(m.file.data(), static_cast<int32_t>(m.file.size()), &params_));
    EXPECT_EQ(p->Handle()->seamless_restart, 0);
    p->SetSeamlessRestart(true);
    EXPECT_EQ(p->Handle()->seamless_restart, 1);
    ASSERT_TRUE(p->OpenMemory(m.file.data(), static_cast<int32_t>(m.file.size()), &params_));
    EXPECT_EQ(p->Handle()->seamless_restart, 1);  // a new handle gets it too
    p->SetSeamlessRestart(false);
    EXPECT_EQ(p->Handle()->seamless_restart, 0);
}

TEST_F(MovieTest, FilesThatAreNotMoviesAreRefused) {
    const std::string text = dir_ + "/notes.sfd";
    std::ofstream(text) << std::string(5000, 'x');
    QTXMoviePlayer* p = manager_->CreateMovie();
    ASSERT_NE(p, nullptr);
    for (const std::string& path : {dir_ + "/missing.sfd", text}) {
        EXPECT_FALSE(p->OpenFile(path.c_str(), &params_)) << path;
        EXPECT_EQ(p->GetDuration(), -1.0f) << path;
        EXPECT_EQ(p->GetState(), 0) << path;
        EXPECT_FALSE(p->Play(0)) << path;
    }
    const std::string bytes(5000, 'x');
    EXPECT_FALSE(p->OpenMemory(bytes.data(), static_cast<int32_t>(bytes.size()), nullptr));
    EXPECT_FALSE(p->OpenMemory(nullptr, 100, nullptr));
    EXPECT_EQ(p->GetState(), 0);
    EXPECT_FALSE(manager_->ReleaseMovie(nullptr));
    QTXMovieManagerImpl stranger;  // a player that is not in this manager's map
    EXPECT_FALSE(stranger.ReleaseMovie(p));
}

}  // namespace
