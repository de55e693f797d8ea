// Whole-program runs on a 1280 x 720 screen that look at the drawn picture in
// both halves of the window (the frame probes write the probed frames whole,
// KORVALE_PLAY_PROBE_IMAGE): one player's stage and the neutral garden fill the
// window with one view and one HUD; two players see each start pose over the
// whole window, then a view of their own in each half, each half with its own
// HUD, and their result pose over the whole window again. Runs the built program and the fixture builder (paths in
// KORVALE_TEST_PROGRAM and KORVALE_FIXTURE_PROGRAM).
#include <gtest/gtest.h>

#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "tests/support/child_process.h"
#include "tests/support/probe_picture.h"
#include "support/temp_dir.h"

namespace {

namespace fs = std::filesystem;

using Picture = ProbePicture;

bool NotBlack(int r, int g, int b) { return (r | g | b) != 0; }
// The HUD's digit pictures (the sample tree's mint digits).
bool Mint(int r, int g, int b) { return r >= 0x30 && r <= 0x80 && g >= 0xC8 && b >= 0x70 && b <= 0xB0; }
// The HUD's labels.
bool LabelYellow(int r, int g, int b) { return r >= 0xB0 && g >= 0x80 && g <= 0xE0 && b <= 0x60 && r > g; }
// Grass: green well above red and blue.
bool Grass(int r, int g, int b) { return g > r + 0x30 && g > b + 0x30; }
// The hero's cyan body: green and blue well above red.
bool Cyan(int r, int g, int b) { return g > r + 0x40 && b > r + 0x40; }

// What a half of the 1280 x 720 picture shows: its middle band (a quarter of
// the height down to three quarters) and the corner where the HUD's clock and
// ring rows stand in the window or in a split screen's half.
struct Half {
    double lit = 0.0;     // share of the middle band that is not black
    double grass = 0.0;   // share of the middle band that is grass
    int clockDigits = 0;  // digit pixels of the clock's row
    int ringLabel = 0;    // label pixels of the ring row
};

Half LookAtHalf(const Picture& pic, int half) {
    Half h;
    const int x0 = half * pic.width / 2, x1 = x0 + pic.width / 2;
    const int y0 = pic.height / 4, y1 = pic.height * 3 / 4;
    const double all = double(x1 - x0) * (y1 - y0);
    h.lit = pic.Count(x0, y0, x1, y1, NotBlack) / all;
    h.grass = pic.Count(x0, y0, x1, y1, Grass) / all;
    // The clock's digits and the ring row's label, 1.5 window pixels to a
    // virtual one, drawn 106 pixels into the window or the half.
    h.clockDigits = pic.Count(x0 + 180, 60, x0 + 420, 105, Mint);
    h.ringLabel = pic.Count(x0 + 80, 105, x0 + 220, 140, LabelYellow);
    return h;
}

// The sample tree with the sample configuration's window made 1280 x 720,
// written once for the program's tests (empty when it could not be written).
const std::string& SampleGame() {
    static const std::string game = []() -> std::string {
        const std::string dir = MakeTempDir("viewport");
        Child tree = Start({Fixture(), "sample-tree", dir}, dir, {}, "fixture");
        if (Wait(tree, 120) != 0) return "";
        Child config = Start({Fixture(), "sample-tree", dir, "--config"}, dir, {}, "config");
        if (Wait(config, 60) != 0) return "";
        const std::string path = dir + "/Config/UserConfig.cfg";
        std::string text = ReadAll(path);
        for (const auto& [from, to] : {std::pair<std::string, std::string>{"Width=\"853\"", "Width=\"1280\""},
                                       std::pair<std::string, std::string>{"Height=\"480\"", "Height=\"720\""}}) {
            const size_t at = text.find(from);
            if (at == std::string::npos) return "";
            text.replace(at, from.size(), to);
        }
        std::ofstream(path, std::ios::binary) << text;
        return dir;
    }();
    return game;
}

class ViewportTest : public ::testing::Test {
protected:
    void SetUp() override {
        if (Program().empty() || Fixture().empty()) GTEST_SKIP() << "program paths not given";
        game_ = SampleGame();
        ASSERT_FALSE(game_.empty()) << "the sample tree with a 1280 x 720 window could not be written";
        runtime_ = MakeTempDir("viewport-xdg");
        chmod(runtime_.c_str(), 0700);
    }

    // Runs the front-end script headless, probing the listed steps of each
    // stage session, until the probed frames of stage `stage` are written (the
    // program is then stopped) or its frames run out; those frames by step.
    // How many frames the loads take depends on the machine: the frame limit
    // only bounds a run that never gets there.
    std::vector<Picture> Run(const char* script, int stage, const std::vector<int>& steps,
                             const std::vector<Env>& extra = {}) {
        const std::string images = MakeTempDir("viewport-frames");
        std::string list;
        for (int step : steps) list += (list.empty() ? "" : ",") + std::to_string(step);
        const std::string frames = AfterLogos(3000);
        std::vector<Env> env = {{"DISPLAY", nullptr},
                                {"WAYLAND_DISPLAY", nullptr},
                                {"KORVALE_HEADLESS", "1"},
                                {"KORVALE_FRAMES", frames.c_str()},
                                {"KORVALE_FRONTEND", script},
                                {"KORVALE_GARDEN_AREA", nullptr},
                                {"KORVALE_PLAY_PROBE", list.c_str()},
                                {"KORVALE_PLAY_PROBE_IMAGE", images.c_str()},
                                {"KORVALE_DEBUG_OUTPUT", "1"},
                                {"KORVALE_EXIT_REPORT", "1"},
                                {"XDG_RUNTIME_DIR", runtime_.c_str()}};
        env.insert(env.end(), extra.begin(), extra.end());
        std::vector<std::string> names;
        for (int step : steps)
            names.push_back(images + "/probe-" + std::to_string(stage) + "-" + std::to_string(step) + ".ppm");
        Child c = Start({Program()}, game_, env, "run");
        const auto end = std::chrono::steady_clock::now() + std::chrono::duration<double>(300.0 * TimeScale());
        int status = 0;
        bool ended = false;
        while (std::chrono::steady_clock::now() < end) {
            if (waitpid(c.pid, &status, WNOHANG) == c.pid) {
                ended = true;
                break;
            }
            bool all = true;
            for (const std::string& name : names) all = all && fs::exists(name);
            if (all) break;
            std::this_thread::sleep_for(std::chrono::milliseconds(50));
        }
        if (ended) {
            EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << status;
        } else {
            kill(-c.pid, SIGKILL);
            waitpid(c.pid, &status, 0);
        }
        err_ = ReadAll(c.err);
        std::vector<Picture> pictures(steps.size());
        for (size_t i = 0; i < steps.size(); ++i) {
            const std::string& name = names[i];
            EXPECT_TRUE(pictures[i].Read(name)) << name << " was not written\n"
                                                << err_.substr(err_.size() > 4000 ? err_.size() - 4000 : 0);
            if (pictures[i].width != 0) {
                EXPECT_EQ(pictures[i].width, 1280);
                EXPECT_EQ(pictures[i].height, 720);
            }
        }
        return pictures;
    }

    std::string game_, runtime_, err_;
};

// The neutral garden runs two cameras through one full-screen viewport. Its
// normal camera trails the player at eye height, looking level at him, so the
// window shows one view: the land's horizon crosses both halves at one height
// in the window's middle band (the garden's black back colour above it), the
// grass fills the bottom of both halves and the player's cyan body stands
// across the window's middle.
TEST_F(ViewportTest, TheNeutralGardenFillsTheWindow) {
    const std::vector<Picture> pictures = Run("mode:POMUMAIN", 90, {300}, {{"KORVALE_GARDEN_AREA", "1"}});
    if (pictures[0].width != 1280) return;
    const Picture& p = pictures[0];
    const auto isGrass = [&](int x, int y) {
        const uint8_t* c = p.At(x, y);
        return Grass(c[0], c[1], c[2]);
    };
    int horizon[2] = {-1, -1};
    for (int half = 0; half < 2; ++half) {
        SCOPED_TRACE(half == 0 ? "left half" : "right half");
        const int x0 = half * p.width / 2, x1 = x0 + p.width / 2;
        const int y0 = p.height * 4 / 5;
        const double bottom = double(x1 - x0) * (p.height - y0);
        EXPECT_GT(p.Count(x0, y0, x1, p.height, Grass) / bottom, 0.9);
        // The first grass row of a column a quarter into the half from its
        // outer edge.
        const int x = half == 0 ? p.width / 8 : p.width * 7 / 8;
        for (int y = 0; y < p.height && horizon[half] < 0; ++y)
            if (isGrass(x, y)) horizon[half] = y;
        EXPECT_GT(horizon[half], p.height / 4);
        EXPECT_LT(horizon[half], p.height * 3 / 4);
        // Above the horizon nothing of the land.
        EXPECT_EQ(p.Count(x0 + 20, 0, x1 - 20, p.height / 8, Grass), 0);
    }
    EXPECT_NEAR(horizon[0], horizon[1], 3);
    const int middle = p.width / 2;
    EXPECT_GT(p.Count(middle - 60, p.height / 4, middle, p.height / 2, Cyan), 3000);
    EXPECT_GT(p.Count(middle, p.height / 4, middle + 60, p.height / 2, Cyan), 3000);
}

// One player's stage: one view over the whole window and one HUD, at the left
// edge of the window.
TEST_F(ViewportTest, OnePlayersStageFillsTheWindowWithOneHud) {
    const std::vector<Picture> pictures = Run("stage:5", 5, {200});
    if (pictures[0].width != 1280) return;
    const Half left = LookAtHalf(pictures[0], 0), right = LookAtHalf(pictures[0], 1);
    EXPECT_GT(left.lit, 0.5);
    EXPECT_GT(right.lit, 0.5);
    EXPECT_GT(left.clockDigits, 150);
    EXPECT_GT(left.ringLabel, 100);
    EXPECT_EQ(right.clockDigits, 0);
}

// Two players: each start pose fills the whole window through camera 0 (the
// posing hero's cyan body stands across the window's middle), then each
// player plays in a half of its own, each half with its own clock and ring
// rows at the place one player's rows take in the window.
TEST_F(ViewportTest, TwoPlayersPoseOverTheWholeWindowThenPlayOnASplitScreenWithAHudEach) {
    const std::vector<Picture> pictures = Run("stage:5:2p", 5, {120, 500});
    if (pictures[0].width != 1280 || pictures[1].width != 1280) return;
    {
        SCOPED_TRACE("start pose");
        const Picture& pose = pictures[0];
        for (int half = 0; half < 2; ++half) {
            SCOPED_TRACE(half == 0 ? "left half" : "right half");
            EXPECT_GT(LookAtHalf(pose, half).lit, 0.9);
        }
        const int middle = pose.width / 2;
        EXPECT_GT(pose.Count(middle - 60, 200, middle, 500, Cyan), 3000);
        EXPECT_GT(pose.Count(middle, 200, middle + 60, 500, Cyan), 3000);
    }
    {
        SCOPED_TRACE("play");
        for (int half = 0; half < 2; ++half) {
            SCOPED_TRACE(half == 0 ? "left half" : "right half");
            const Half h = LookAtHalf(pictures[1], half);
            EXPECT_GT(h.lit, 0.5);
            EXPECT_GT(h.clockDigits, 150);
            EXPECT_GT(h.ringLabel, 100);
        }
    }
}

// Two players' stage cleared: the result pose is shown through camera 0 over
// the whole window, not in the left half alone.
TEST_F(ViewportTest, TwoPlayersResultPoseFillsTheWindow) {
    const std::vector<Picture> pictures = Run("stage:5:2p:clear@300", 5, {700});
    if (pictures[0].width != 1280) return;
    for (int half = 0; half < 2; ++half) {
        SCOPED_TRACE(half == 0 ? "left half" : "right half");
        EXPECT_GT(LookAtHalf(pictures[0], half).lit, 0.5);
    }
}

}  // namespace
