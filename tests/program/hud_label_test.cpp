// Whole-program runs that look at the HUD's labels in the probed stage frames
// (KORVALE_PLAY_PROBE_IMAGE) of the sample tree's 853 x 480 window: the first
// label drawn after the stage's scene shows its whole word, as wide as its
// letters make it next to the labels drawn after it. Each label is drawn as a
// black backing copy and the text over it at one depth. Runs the built program
// and the fixture builder (paths in KORVALE_TEST_PROGRAM and
// KORVALE_FIXTURE_PROGRAM).
#include <gtest/gtest.h>

#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>

#include <chrono>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

#include "support/temp_dir.h"
#include "tests/support/child_process.h"
#include "tests/support/probe_picture.h"

namespace {

namespace fs = std::filesystem;

using Picture = ProbePicture;

// The labels' yellow (the sample tree's label colour, 0xB2912D on black).
bool LabelYellow(const uint8_t* p) {
    return p[0] >= 0xB0 && p[1] >= 0x80 && p[1] <= 0xE0 && p[2] <= 0x60 && p[0] > p[1];
}

// The label pixels of one HUD row: the window's (or a split screen half's)
// first 180 columns from `left`, 18 rows from the label's top.
struct Row {
    int lit = 0;     // label pixels
    int first = -1;  // first and last column holding one
    int last = -1;
    int Span() const { return first < 0 ? 0 : last - first + 1; }
};

Row LookAtRow(const Picture& pic, int left, int top) {
    Row r;
    for (int x = left; x < left + 180 && x < pic.width; ++x)
        for (int y = top; y < top + 18 && y < pic.height; ++y)
            if (LabelYellow(pic.At(x, y))) {
                ++r.lit;
                if (r.first < 0) r.first = x;
                r.last = x;
            }
    return r;
}

// The rows' tops in the 480-row window: score, time and rings, 24 apart.
constexpr int kScoreTop = 24, kTimeTop = 48, kRingsTop = 72;

class HudLabelTest : public ::testing::Test {
protected:
    void SetUp() override {
        if (Program().empty() || Fixture().empty()) GTEST_SKIP() << "program paths not given";
        game_ = MakeTempDir("hud-label");
        Child tree = Start({Fixture(), "sample-tree", game_}, game_, {}, "fixture");
        ASSERT_EQ(Wait(tree, 120), 0) << "the sample tree could not be written";
        runtime_ = MakeTempDir("hud-label-xdg");
        chmod(runtime_.c_str(), 0700);
    }

    // Runs the front-end script headless until the probed frame of stage 5 at
    // `step` is written (the program is then stopped) or its frames run out.
    Picture Run(const char* script, int step) {
        const std::string images = MakeTempDir("hud-label-frames");
        const std::string frames = AfterLogos(3000), probe = std::to_string(step);
        const std::vector<Env> env = {{"DISPLAY", nullptr},
                                      {"WAYLAND_DISPLAY", nullptr},
                                      {"KORVALE_HEADLESS", "1"},
                                      {"KORVALE_FRAMES", frames.c_str()},
                                      {"KORVALE_FRONTEND", script},
                                      {"KORVALE_PLAY_PROBE", probe.c_str()},
                                      {"KORVALE_PLAY_PROBE_IMAGE", images.c_str()},
                                      {"XDG_RUNTIME_DIR", runtime_.c_str()}};
        const std::string name = images + "/probe-5-" + probe + ".ppm";
        Child c = Start({Program()}, game_, env, "run");
        const auto end = std::chrono::steady_clock::now() + std::chrono::duration<double>(300.0 * TimeScale());
        int status = 0;
        bool ended = false;
        while (std::chrono::steady_clock::now() < end && !fs::exists(name)) {
            if (waitpid(c.pid, &status, WNOHANG) == c.pid) {
                ended = true;
                break;
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(50));
        }
        if (!ended) {
            std::this_thread::sleep_for(std::chrono::milliseconds(200));  // the file's last bytes
            kill(-c.pid, SIGKILL);
            waitpid(c.pid, &status, 0);
        }
        Picture pic;
        const std::string err = ReadAll(c.err);
        EXPECT_TRUE(pic.Read(name)) << name << " was not written\n"
                                    << err.substr(err.size() > 4000 ? err.size() - 4000 : 0);
        if (pic.width != 0) {
            EXPECT_EQ(pic.width, 853);
            EXPECT_EQ(pic.height, 480);
        }
        return pic;
    }

    std::string game_, runtime_;
};

// One player: the score label is drawn first, the time label after it. The
// score's word has more letters than the time's and spreads wider.
TEST_F(HudLabelTest, TheFirstLabelAfterTheSceneShowsItsWholeWord) {
    const Picture pic = Run("stage:5", 200);
    if (pic.width != 853) return;
    const Row score = LookAtRow(pic, 0, kScoreTop), time = LookAtRow(pic, 0, kTimeTop);
    ASSERT_GT(time.Span(), 20) << "the time label is not there to compare with";
    EXPECT_GT(score.Span(), time.Span()) << "score label columns " << score.first << "-" << score.last;
    EXPECT_GT(score.lit, time.lit / 2);
}

// Two players: a split half has no score row, so its time label is the first
// drawn after the half's scene; the time's word spreads at least half as wide
// as the rings' word drawn after it.
TEST_F(HudLabelTest, OnASplitScreenTheTimeLabelDrawnFirstShowsItsWholeWord) {
    const Picture pic = Run("stage:5:2p", 500);
    if (pic.width != 853) return;
    for (int half = 0; half < 2; ++half) {
        SCOPED_TRACE(half == 0 ? "left half" : "right half");
        const int left = half * pic.width / 2;
        const Row time = LookAtRow(pic, left, kTimeTop), rings = LookAtRow(pic, left, kRingsTop);
        ASSERT_GT(rings.Span(), 20) << "the rings label is not there to compare with";
        EXPECT_GT(time.Span() * 2, rings.Span()) << "time label columns " << time.first << "-" << time.last;
        EXPECT_GT(time.lit * 3, rings.lit);
    }
}

}  // namespace
