// The scripted movie as the screen shows it: the front end plays "sample.sfd"
// through the port's movie manager (the sound framework unthreaded on a virtual
// 60 Hz clock) and draws each picture on the off-screen device; the frames read
// back hold the movie's pictures in display order.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <vector>

#include "cri/adx/adxm.h"
#include "cri/adx/adxt.h"
#include "cri/audio/stream_decoders.h"
#include "cri/sofdec/mwply.h"
#include "cri/sofdec/sfd.h"
#include "platform/win_window.h"
#include "port/qtx_movie.h"
#include "src/frontend/advertise.h"
#include "src/frontend/front_end_table.h"
#include "src/kernel/game_flow.h"
#include "src/kernel/main_gc.h"
#include "src/frontend/menu_screens.h"
#include "src/kernel/memory.h"
#include "src/kernel/mode.h"
#include "src/frontend/save_data.h"
#include "src/kernel/task.h"
#include "support/game_dir.h"
#include "support/mpv_player.h"
#include "support/reference_decoder.h"
#include "support/screen_scene.h"
#include "tools/fixture/movie_writer.h"

namespace {

constexpr int kW = 320, kH = 240, kFrames = 90;
uint64_t g_ticks = 0;
uint64_t Clock() { return g_ticks * 1000; }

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

// The worst (or with `best` the best) of the B, G and R planes' PSNR.
double Channels(const std::vector<uint8_t>& a, const std::vector<uint8_t>& b, bool best = false) {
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

class FrontEndMovieScreen : public screentest::ScreenScene {
protected:
    void SetUp() override {
        ScreenScene::SetUp();
        EnterSampleGameDir();  // after the scene: its shader set is read by now
        InstallAllocatorTable();
        if (CurrentModeRow != nullptr) FreeCurrentMode();
        FreeAllTasks();
        ResetMainStateForStart();
        DemoMode = 0;
        LogoScreenAllowed = 0;
        InitSaveData();
        win::ResetMessageQueue();
    }
    void TearDown() override {
        if (CurrentModeRow != nullptr) FreeCurrentMode();
        FreeAllTasks();
        ClearFrontEndScript();
        ClearMenuTexts();  // their textures belong to this test's device
        win::ResetMessageQueue();
        AttractDemoWaitFrames = kAttractDemoWaitFrames;
        ScreenScene::TearDown();
    }
};

// 320 x 240 pictures at the largest whole scale of the 640 x 480 screen: each
// texel a 2 x 2 block filling the screen. The frame shows a picture once the
// texture holds its second one; from there every picture in display order, each
// read in the middle of its texels' blocks, at 40 dB or better in B, G and R
// against the reference decode and below 25 dB against its neighbours.
TEST_F(FrontEndMovieScreen, TheFramesShowTheMoviesPicturesInDisplayOrder) {
    REQUIRE_REFERENCE_DECODER();
    std::vector<uint8_t> video;
    const fixture::MuxedMovie m = fixture::MakeMv320(2, 0, &video);
    ASSERT_FALSE(m.file.empty());
    const std::vector<uint8_t> reference = mpvtest::ReferenceDecode(video);
    const size_t frame = kW * kH * 3 / 2;
    ASSERT_EQ(reference.size(), frame * kFrames);
    std::filesystem::create_directories("resource/gd_PC");
    std::ofstream("resource/gd_PC/sample.sfd", std::ios::binary)
        .write(reinterpret_cast<const char*>(m.file.data()), static_cast<std::streamsize>(m.file.size()));

    g_ticks = 0;
    sfd_SetTimerSource(Clock, 60000);
    StartSoundFramework(nullptr, false, SoundOutput::None);
    criAudio_InstallStreamDecoders();
    ASSERT_TRUE(GetMovieManager()->manager->Initialize(nullptr, nullptr));
    AttractDemoWaitFrames = 0;
    FrontEndScript script;
    ASSERT_TRUE(ParseFrontEndScript("movie:sample.sfd:1", &script));
    SetFrontEndScript(script);
    GameMainState = MainStateFrontEndEntry;

    std::vector<std::vector<uint8_t>> pictures;
    int blackFrames = 0;
    bool started = false;
    for (int tick = 0; tick < 600; ++tick) {
        ++g_ticks;
        for (int i = 0; i < 16 && MWSFSVR_IdleThrdProc(nullptr) == 1; ++i) {}
        std::vector<float> out(800 * 2);
        ADXT_RenderOutput(out.data(), 800, 2);
        ClearFrame(0xFF00FF00u);  // green: anything the front end leaves undrawn shows
        GameMainStep();
        const int32_t state = FrontEndMovieState();
        if (state != 0) started = true;
        if (started && state == 0) break;
        if (state == 0) continue;
        const std::vector<uint8_t> shot = Frame();
        if (Pixel(shot, 0, 0) == 0xFF000000u && Pixel(shot, 639, 479) == 0xFF000000u) {
            ++blackFrames;  // no picture yet: black
            continue;
        }
        std::vector<uint8_t> bgr(static_cast<size_t>(kW) * kH * 3);
        for (int y = 0; y < kH; ++y)
            for (int x = 0; x < kW; ++x) {
                const uint32_t p = Pixel(shot, 2 * x + 1, 2 * y + 1);
                for (int c = 0; c < 3; ++c) bgr[(static_cast<size_t>(y) * kW + x) * 3 + c] = uint8_t(p >> (8 * c));
            }
        if (pictures.empty() || pictures.back() != bgr) pictures.push_back(std::move(bgr));
    }
    EXPECT_TRUE(started);
    EXPECT_EQ(FrontEndMovieState(), 0);
    EXPECT_EQ(GetMovieManager()->current, nullptr);
    EXPECT_LE(blackFrames, 6);
    ASSERT_EQ(pictures.size(), static_cast<size_t>(kFrames - 1));
    int poor = 0, close = 0;
    for (int n = 1; n < kFrames; ++n) {
        const std::vector<uint8_t>& got = pictures[static_cast<size_t>(n - 1)];
        poor += Channels(got, StudioBgr(reference.data() + n * frame)) < 40.0;
        if (n % 10 == 5) {
            close += Channels(got, StudioBgr(reference.data() + (n - 1) * frame), true) >= 25.0;
            close += Channels(got, StudioBgr(reference.data() + (n + 1) * frame), true) >= 25.0;
        }
    }
    EXPECT_EQ(poor, 0);
    EXPECT_EQ(close, 0);
    DestroyMovieManager();
    StopSoundFramework();
    sfd_SetTimerSource(nullptr, 0);
}

}  // namespace
