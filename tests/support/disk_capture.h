// What the built game plays through SDL's disk driver, read back: a fixture
// that writes the sample tree and gives the environment of a headless run
// paced at 60 frames a second with its sound going into a capture file, the
// capture's front pair, and the exit report's fields.
#pragma once
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <cstddef>
#include <cstring>
#include <string>
#include <vector>

#include "support/temp_dir.h"
#include "tests/support/child_process.h"

namespace diskcapture {

// The device's output as the disk driver writes it: 48,000 frames a second of
// 6 float channels (5.1); music, movie sound and effects are on the front pair.
constexpr size_t kDeviceRate = 48000;
constexpr size_t kDeviceChannels = 6;

struct DeviceCapture {
    std::vector<float> front[2];
    size_t Frames() const { return front[0].size(); }
};

inline DeviceCapture ReadDeviceCapture(const std::string& path) {
    const std::string raw = ReadAll(path);
    std::vector<float> all(raw.size() / sizeof(float));
    std::memcpy(all.data(), raw.data(), all.size() * sizeof(float));
    DeviceCapture c;
    const size_t frames = all.size() / kDeviceChannels;
    for (size_t channel = 0; channel < 2; ++channel) {
        c.front[channel].resize(frames);
        for (size_t i = 0; i < frames; ++i) c.front[channel][i] = all[kDeviceChannels * i + channel];
    }
    return c;
}

// The last value of that name in the exit report ("name=VALUE"; the run's own
// "frames=" comes before player 0's), or "" when it has none.
inline std::string LastReportField(const std::string& report, const std::string& name) {
    const size_t at = report.rfind(" " + name + "=");
    if (at == std::string::npos) return "";
    const size_t from = at + name.size() + 2;
    return report.substr(from, report.find_first_of(" \n", from) - from);
}

class DiskCaptureTest : public ::testing::Test {
protected:
    void SetUp() override {
        if (Program().empty() || Fixture().empty()) GTEST_SKIP() << "program paths not given";
        // The device takes samples in real time: a run slower than the game's own
        // pace (an emulated one, or the sanitizer build on a loaded machine) starves
        // it and breaks the capture up.
        if (TimeScale() > 1.0) GTEST_SKIP() << "needs a run at the game's own speed";
        if (kSanitizedPrograms) GTEST_SKIP() << "needs the optimised build's speed";
        game_ = MakeTempDir("disk-capture");
        runtime_ = MakeTempDir("disk-capture-xdg");
        chmod(runtime_.c_str(), 0700);
        Child fixture = Start({Fixture(), "sample-tree", game_, "--config"}, game_, {}, "fixture");
        ASSERT_EQ(Wait(fixture, 120), 0) << ReadAll(fixture.err);
        // The picture is not looked at: a small back buffer keeps the frames quick.
        ASSERT_NO_FATAL_FAILURE(UseSmallScreen(game_));
    }
    // A headless run paced at 60 frames a second, its sound through the disk
    // driver into `capture`; with `debugOutput` its debug output on standard error.
    std::vector<Env> PacedDiskEnv(const std::string& frames, const std::string& script, const std::string& capture,
                                  bool debugOutput = false) const {
        std::vector<Env> env = {{"DISPLAY", false, ""},
                                {"WAYLAND_DISPLAY", false, ""},
                                {"KORVALE_HEADLESS", false, ""},
                                {"KORVALE_FRAMES", true, frames},
                                {"KORVALE_FRONTEND", true, script},
                                {"KORVALE_EXIT_REPORT", true, "1"},
                                {"KORVALE_PACE", true, "1"},
                                {"SDL_AUDIODRIVER", true, "disk"},
                                {"SDL_DISKAUDIOFILE", true, capture},
                                {"XDG_RUNTIME_DIR", true, runtime_}};
        if (debugOutput) env.push_back({"KORVALE_DEBUG_OUTPUT", true, "1"});
        return env;
    }
    std::string game_, runtime_;
};

}  // namespace diskcapture
