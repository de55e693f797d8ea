// Two runs of the game side by side, each on a sample tree of its own,
// headless, playing one front-end choice with its debug output on and probe
// frames written at the steps asked: the whole-program demo tests check that
// the two exit reports agree and read the frames.
#pragma once
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cstdio>
#include <sstream>
#include <string>
#include <vector>

#include "support/temp_dir.h"
#include "tests/support/child_process.h"
#include "tests/support/probe_picture.h"

namespace demotest {

class TwinDemoTest : public ::testing::Test {
protected:
    void SetUp() override {
        if (Program().empty() || Fixture().empty()) GTEST_SKIP() << "program paths not given";
        for (int i = 0; i < 2; ++i) {
            games_[i] = MakeTempDir("twin-demo");
            runtimes_[i] = MakeTempDir("twin-demo-xdg");
            chmod(runtimes_[i].c_str(), 0700);
            images_[i] = MakeTempDir("twin-demo-frames");
            Child tree = Start({Fixture(), "sample-tree", games_[i]}, games_[i], {}, "fixture");
            ASSERT_EQ(Wait(tree, 120), 0) << "the sample tree could not be written";
        }
    }

    // Both runs of `frontend` for `frames` frames side by side, with probe
    // frames at `probeSteps`; their exit reports and debug output.
    void RunBoth(const std::string& frontend, const std::string& frames, const std::vector<int>& probeSteps,
                 std::string reports[2], std::string errs[2]) {
        std::string probes;
        for (int step : probeSteps) probes += (probes.empty() ? "" : ",") + std::to_string(step);
        Child runs[2];
        for (int i = 0; i < 2; ++i) {
            const std::vector<Env> env = {{"DISPLAY", nullptr},
                                          {"WAYLAND_DISPLAY", nullptr},
                                          {"KORVALE_HEADLESS", nullptr},
                                          {"KORVALE_FRAMES", frames},
                                          {"KORVALE_FRONTEND", frontend},
                                          {"KORVALE_EXIT_REPORT", "1"},
                                          {"KORVALE_DEBUG_OUTPUT", "1"},
                                          {"KORVALE_PLAY_PROBE", probes},
                                          {"KORVALE_PLAY_PROBE_ONLY", "1"},
                                          {"KORVALE_PLAY_PROBE_IMAGE", images_[i]},
                                          {"XDG_RUNTIME_DIR", runtimes_[i]}};
            runs[i] = Start({Program()}, games_[i], env, "demo");
        }
        for (int i = 0; i < 2; ++i) {
            ASSERT_EQ(Wait(runs[i], 300), 0) << ReadAll(runs[i].err);
            reports[i] = ReadAll(runs[i].out);
            errs[i] = ReadAll(runs[i].err);
        }
    }

    // Run `run`'s probe frame of stage `stage` at `step`.
    ProbePicture Frame(int stage, int run, int step) const {
        ProbePicture pic;
        const std::string name = images_[run] + "/probe-" + std::to_string(stage) + "-" + std::to_string(step) + ".ppm";
        EXPECT_TRUE(pic.Read(name)) << name << " was not written";
        return pic;
    }

    std::string games_[2], runtimes_[2], images_[2];
};

// One headless run of the game on a sample tree of its own, following the
// front-end `script` for 1,500 frames with its exit report and debug output
// on; gives the report and the debug output. Fails the test when the tree or
// the run does not finish cleanly.
inline void RunFromMenus(const char* script, std::string* report, std::string* err) {
    const std::string game = MakeTempDir("menu-run");
    const std::string runtime = MakeTempDir("menu-run-xdg");
    Child tree = Start({Fixture(), "sample-tree", game}, game, {}, "fixture");
    ASSERT_EQ(Wait(tree, 120), 0);
    const std::vector<Env> env = {{"DISPLAY", nullptr},          {"WAYLAND_DISPLAY", nullptr},
                                  {"KORVALE_HEADLESS", nullptr}, {"KORVALE_FRAMES", "1500"},
                                  {"KORVALE_FRONTEND", script},  {"KORVALE_EXIT_REPORT", "1"},
                                  {"KORVALE_DEBUG_OUTPUT", "1"}, {"XDG_RUNTIME_DIR", runtime}};
    Child run = Start({Program()}, game, env, "menu");
    ASSERT_EQ(Wait(run, 300), 0) << ReadAll(run.err);
    *report = ReadAll(run.out);
    *err = ReadAll(run.err);
}

// Player 0's last position from an exit report's "player0=x,y,z".
inline bool ReportedPlayer0(const std::string& report, float* x, float* y, float* z) {
    const size_t at = report.find(" player0=");
    return at != std::string::npos && std::sscanf(report.c_str() + at, " player0=%f,%f,%f", x, y, z) == 3;
}

// The lines of a debug output that start with `prefix`.
inline std::vector<std::string> LinesStarting(const std::string& text, const std::string& prefix) {
    std::vector<std::string> out;
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);)
        if (line.rfind(prefix, 0) == 0) out.push_back(line);
    return out;
}

}  // namespace demotest
