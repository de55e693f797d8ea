// The sample tree's stage 39 played by two through the front end's two-player
// demo ("demo:stg39:2p", "demo39_2p.bin"), headless: the walker stage gives
// player 0 the scientist's walker and player 1 the fox's; both hold the
// two-player start show (action 54) and leave it; player 0 walks through the
// three groups of ten rings on his line, so his rings stand at 10, 20 and 30
// in turn. Two runs side by side report the same and leave no block held;
// the scientist's walker's own one-player demo on the same tree never meets
// the rings. Runs the built program and the fixture builder (paths in
// KORVALE_TEST_PROGRAM and KORVALE_FIXTURE_PROGRAM).
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <sstream>
#include <string>
#include <vector>

#include "tests/support/child_process.h"
#include "tests/support/twin_demo.h"
#include "tools/fixture/sample_walker_stage39.h"

namespace {

// The demo frame at which walk `group` (0-2) ends and the one at which the
// next walk starts (the demo's end after the last), from the demo's layout.
int DuelWalkEnd(int group) {
    int frame = 0;
    for (int g = 0; g < group; ++g)
        frame += fixture::kStage39DuelWalk + fixture::kStage39DuelWait + 1 + fixture::kStage39DuelRun[g];
    return frame + fixture::kStage39DuelWalk;
}
int DuelNextWalk(int group) {
    return DuelWalkEnd(group) + fixture::kStage39DuelWait + 1 + fixture::kStage39DuelRun[group];
}

// A whole run's frames: the stage's start, the start show and the specials'
// poses (the stage clock, and with it the demo, stands still in them) and the
// demo until some 200 frames before its input runs out.
constexpr int kDuelRunFrames = fixture::kStage39DuelFrames + 250;

int ReportInt(const std::string& report, const std::string& key) {
    const size_t at = report.find(" " + key + "=");
    return at == std::string::npos ? -1 : std::atoi(report.c_str() + at + key.size() + 2);
}

// "player0=x,y,z" or "player1=x,y,z".
bool ReportPoint(const std::string& report, const std::string& key, float* x, float* y, float* z) {
    const size_t at = report.find(" " + key + "=");
    return at != std::string::npos && std::sscanf(report.c_str() + at + key.size() + 2, "%f,%f,%f", x, y, z) == 3;
}

// The last stage frame of player 0's steps ("frames=F-L").
int ReportLastFrame(const std::string& report) {
    const size_t at = report.find(" frames=", report.find(" player0="));
    unsigned first = 0, last = 0;
    if (at == std::string::npos || std::sscanf(report.c_str() + at, " frames=%u-%u", &first, &last) != 2) return -1;
    return int(last);
}

std::vector<int> ReportList(const std::string& report, const std::string& key) {
    std::vector<int> list;
    const size_t at = report.find(" " + key + "=");
    if (at == std::string::npos) return list;
    const size_t from = at + key.size() + 2;
    std::stringstream in(report.substr(from, report.find_first_of(" \n", from) - from));
    for (std::string item; std::getline(in, item, ',');) list.push_back(std::atoi(item.c_str()));
    return list;
}

class Stage39DuelDemoTest : public demotest::TwinDemoTest {
protected:
    // One headless run on the first tree; its exit report.
    std::string RunOnce(const std::string& frontend, int frames) {
        const std::vector<Env> env = {{"DISPLAY", nullptr},
                                      {"WAYLAND_DISPLAY", nullptr},
                                      {"KORVALE_HEADLESS", nullptr},
                                      {"KORVALE_FRAMES", AfterLogos(frames)},
                                      {"KORVALE_FRONTEND", frontend},
                                      {"KORVALE_EXIT_REPORT", "1"},
                                      {"KORVALE_PLAY_PROBE", "1"},
                                      {"KORVALE_PLAY_PROBE_ONLY", "1"},
                                      {"XDG_RUNTIME_DIR", runtimes_[0]}};
        Child run = Start({Program()}, games_[0], env, "duel");
        EXPECT_EQ(Wait(run, 300), 0) << ReadAll(run.err);
        return ReadAll(run.out);
    }
};

TEST_F(Stage39DuelDemoTest, BothWalkersLeaveTheStartShowAndPlayerZeroCollectsThirtyRings) {
    std::string reports[2], errs[2];
    ASSERT_NO_FATAL_FAILURE(RunBoth("demo:stg39:2p", AfterLogos(kDuelRunFrames), {1}, reports, errs));
    EXPECT_EQ(reports[0], reports[1]);
    const std::string& report = reports[0];
    EXPECT_EQ(report.rfind("window=0 frames=" + AfterLogos(kDuelRunFrames) + " blocks=0 ", 0), 0u) << report;
    // The demo played on past its last walk and had not run out.
    const int last = ReportLastFrame(report);
    EXPECT_GT(last, DuelWalkEnd(fixture::kStage39RingGroups - 1)) << report;
    EXPECT_LT(last, fixture::kStage39DuelFrames) << report;
    EXPECT_EQ(ReportInt(report, "rings"), fixture::kStage39RingCount) << report;
    // Each walker held the show's pose and then left it.
    for (const char* key : {"actions", "actions1"}) {
        SCOPED_TRACE(key);
        const std::vector<int> actions = ReportList(report, key);
        ASSERT_FALSE(actions.empty()) << report;
        EXPECT_EQ(actions.front(), 54) << report;
        EXPECT_NE(std::find_if(actions.begin(), actions.end(), [](int a) { return a != 54; }), actions.end()) << report;
    }
    // Player 0 ends past his line's last ring, on it and on the floor; player
    // 1 has walked off that line.
    float x = 0, y = 0, z = 0;
    ASSERT_TRUE(ReportPoint(report, "player0", &x, &y, &z)) << report;
    const float lastRing = fixture::kStage39RingGroupX[fixture::kStage39RingGroups - 1] +
                           fixture::kStage39RingSpacing * float(fixture::kStage39RingsPerGroup - 1);
    EXPECT_GT(x, lastRing - 12.0f) << report;
    EXPECT_NEAR(z, fixture::kStage39RingLineZ, 1.0f) << report;
    EXPECT_NEAR(y, 0.0f, 0.5f) << report;
    ASSERT_TRUE(ReportPoint(report, "player1", &x, &y, &z)) << report;
    EXPECT_GT(z, fixture::kStage39RingLineZ + 50.0f) << report;
}

// Runs that end while player 0 stands between two walks: after the first
// walk he holds ten rings, after the second twenty. Each run's budget aims at
// the middle of the still stretch; the reported last frame is checked to lie
// in it before the rings are. The frames before the demo's first are about
// 360 (the front end, the stage's start, the start show); the first run
// measures them for the second.
TEST_F(Stage39DuelDemoTest, PlayerZerosRingsStandAtTenThenTwenty) {
    int before = 360;
    for (int group = 0; group < 2; ++group) {
        SCOPED_TRACE(group);
        const int middle = (DuelWalkEnd(group) + DuelNextWalk(group)) / 2;
        const std::string report = RunOnce("demo:stg39:2p", middle + before);
        const int last = ReportLastFrame(report);
        ASSERT_GT(last, DuelWalkEnd(group) + 10) << report;
        ASSERT_LT(last, DuelNextWalk(group)) << report;
        EXPECT_EQ(ReportInt(report, "rings"), fixture::kStage39RingsPerGroup * (group + 1)) << report;
        before = middle + before - last;
    }
}

// The scientist's walker's one-player demo on the same tree: its walk along
// +x from the origin never reaches the rings (and no ring is counted).
TEST_F(Stage39DuelDemoTest, TheOnePlayerWalkerDemoMeetsNoRing) {
    const std::string report = RunOnce("demo:stg39:c7:own", fixture::kStage39DemoFrames + 80);
    EXPECT_EQ(ReportInt(report, "rings"), 0) << report;
    EXPECT_NE(report.find(" actions=0,1,0 "), std::string::npos) << report;
}

}  // namespace
