// What a user hears from the sample tree: the stage music through SDL's disk
// driver, and the menus' effects. The built program and the fixture builder run
// as separate processes (paths in KORVALE_TEST_PROGRAM and
// KORVALE_FIXTURE_PROGRAM); the captured samples are measured here.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "tests/support/child_process.h"
#include "tests/support/disk_capture.h"
#include "support/temp_dir.h"
#include "tools/fixture/sound_writer.h"

namespace {

namespace fs = std::filesystem;

using diskcapture::kDeviceRate;
using diskcapture::LastReportField;
using Capture = diskcapture::DeviceCapture;

// RMS level in dB relative to full scale (1.0) of both front channels over
// frames [from, from + length).
double RmsDb(const Capture& c, size_t from, size_t length) {
    double sum = 0.0;
    for (size_t i = from; i < from + length; ++i)
        sum += double(c.front[0][i]) * c.front[0][i] + double(c.front[1][i]) * c.front[1][i];
    const double rms = std::sqrt(sum / (2.0 * static_cast<double>(length)));
    return rms > 0.0 ? 20.0 * std::log10(rms) : -400.0;
}

// Amplitude of the `hertz` component of the front channels' mean over frames
// [from, from + length): a single-bin discrete Fourier transform under a Hann
// window (whose leakage keeps the other menu tones, a few bins away, out),
// full scale 1.0.
double ToneAmplitude(const Capture& c, size_t from, size_t length, double hertz) {
    double re = 0.0, im = 0.0, weight = 0.0;
    const double w = 2.0 * M_PI * hertz / kDeviceRate;
    for (size_t i = 0; i < length; ++i) {
        const double hann = 0.5 - 0.5 * std::cos(2.0 * M_PI * static_cast<double>(i) / static_cast<double>(length - 1));
        const double s = hann * 0.5 * (double(c.front[0][from + i]) + double(c.front[1][from + i]));
        re += s * std::cos(w * static_cast<double>(i));
        im -= s * std::sin(w * static_cast<double>(i));
        weight += hann;
    }
    return 2.0 * std::sqrt(re * re + im * im) / weight;
}

class SampleSoundTest : public diskcapture::DiskCaptureTest {};

// Every stage track of the sample tree is a tune of its own that loops: a
// version 3 stream header with its loop block (flag 1 at byte 22, the loop end
// at byte 36 past its start at byte 28), 24,000 Hz stereo, and no two tracks'
// data the same.
TEST(SampleTreeTracksTest, EveryStageTrackIsALoopingTuneOfItsOwn) {
    if (Fixture().empty()) GTEST_SKIP() << "program paths not given";
    const std::string game = MakeTempDir("tracks");
    Child fixture = Start({Fixture(), "sample-tree", game}, game, {}, "fixture");
    ASSERT_EQ(Wait(fixture, 60), 0) << ReadAll(fixture.err);
    const std::string adx = game + "/resource/gd_PC/ADX/";
    const std::vector<std::string> tracks = {"stg05.adx", "stg13.adx",  "hero13.adx",  "stg13_b.adx", "stg13_c.adx",
                                             "stg22.adx", "stg24.adx",  "stg25.adx",   "stg30.adx",   "stg32.adx",
                                             "stg34.adx", "stg34b.adx", "BOSS_03.ADX", "boss_02b.adx"};
    std::vector<std::string> seen;
    for (const std::string& name : tracks) {
        const std::string bytes = ReadAll(adx + name);
        ASSERT_GT(bytes.size(), 64u) << name;
        const auto* b = reinterpret_cast<const uint8_t*>(bytes.data());
        const auto be16 = [b](size_t at) { return uint32_t(b[at]) << 8 | b[at + 1]; };
        const auto be32 = [&](size_t at) { return be16(at) << 16 | be16(at + 2); };
        EXPECT_EQ(be16(0), 0x8000u) << name;
        EXPECT_EQ(b[7], 2) << name;
        EXPECT_EQ(be32(8), 24000u) << name;
        EXPECT_EQ(b[18], 3) << name;
        EXPECT_EQ(be16(22), 1u) << name;
        EXPECT_GT(be32(36), be32(28)) << name;
        const std::string data = bytes.substr(be16(2) + 4);
        for (size_t i = 0; i < seen.size(); ++i) EXPECT_NE(data, seen[i]) << name << " and " << tracks[i];
        seen.push_back(data);
    }
}

// Stage 5 of the sample tree plays its music: over the last five seconds of a
// run that spent more than six seconds in the stage, the front pair is above
// -30 dBFS, and no half second of them falls silent (the short track plays
// again each time it ends).
TEST_F(SampleSoundTest, StageFiveMusicIsHeardForFiveSeconds) {
    const std::string capture = game_ + "/stage5.raw";
    Child c = Start({Program()}, game_, PacedDiskEnv(AfterLogos(900), "stage:5:10", capture), "stage5");
    ASSERT_EQ(Wait(c, 150), 0) << ReadAll(c.err);
    // The stage ran long enough: player 0's last stage frame (60 a second; the
    // report's "frames=FIRST-LAST") past 6.5 s.
    const std::string report = ReadAll(c.out);
    const std::string frames = LastReportField(report, "frames");
    const size_t dash = frames.find('-');
    ASSERT_NE(dash, std::string::npos) << report;
    ASSERT_GE(std::atoi(frames.c_str() + dash + 1), 390) << report;

    const Capture heard = diskcapture::ReadDeviceCapture(capture);
    // The window: five seconds ending half a second before the capture ends (the
    // program's shutdown stops the music).
    const size_t length = 5 * kDeviceRate, tail = kDeviceRate / 2;
    ASSERT_GE(heard.Frames(), length + tail) << "capture of " << heard.Frames() << " frames";
    const size_t from = heard.Frames() - tail - length;
    EXPECT_GT(RmsDb(heard, from, length), -30.0);
    for (size_t part = 0; part < 10; ++part) {
        const size_t at = from + part * (kDeviceRate / 2);
        EXPECT_GT(RmsDb(heard, at, kDeviceRate / 2), -40.0) << "half second " << part << " of the five";
    }
}

// A cursor move in the front end gives the cursor's blip: the options script
// moves the cursor down to the options entry and within the options page; the
// capture holds the blip's tone, standing out of the silence around it.
TEST_F(SampleSoundTest, MenuCursorMoveGivesItsEffect) {
    const std::string capture = game_ + "/menu.raw";
    Child c = Start({Program()}, game_, PacedDiskEnv(AfterLogos(240), "option:1:0:30", capture), "menu");
    ASSERT_EQ(Wait(c, 120), 0) << ReadAll(c.err);
    const Capture heard = diskcapture::ReadDeviceCapture(capture);
    const size_t window = kDeviceRate / 50;  // 20 ms
    ASSERT_GT(heard.Frames(), 4 * window);
    // The window where the cursor's tone is strongest.
    size_t best = 0;
    double bestAmplitude = 0.0;
    for (size_t at = 0; at + window <= heard.Frames(); at += window / 2) {
        const double a = ToneAmplitude(heard, at, window, fixture::kSampleCursorHz);
        if (a > bestAmplitude) bestAmplitude = a, best = at;
    }
    // Above -40 dBFS, and most of that window's sound: the blip, not the
    // confirm's or the back step's tones.
    EXPECT_GT(20.0 * std::log10(std::max(bestAmplitude, 1e-20)), -40.0);
    const double rms = std::pow(10.0, RmsDb(heard, best, window) / 20.0);
    EXPECT_GT(bestAmplitude / std::sqrt(2.0), 0.5 * rms) << "tone " << bestAmplitude << ", rms " << rms;
    // Before the front end runs its script (the logos, the title) the output is
    // silent: the blip stands out of silence.
    EXPECT_LT(RmsDb(heard, 0, kDeviceRate), -80.0);
}

}  // namespace
