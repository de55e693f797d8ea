// The sample tree's stage 11 as the user sees it: the scientist's walker's
// own demo ("demo:stg11:c7:own", "demo11_c7.bin") run as a whole program twice
// side by side. His approach closes the blast shutter ahead (the launcher
// beside him arms only on a closed shutter of its channel); he knocks the
// launcher's rotor off with the lock-on beam, and the rocket breaks the
// shutter under a flash; he walks on, strikes the four locks of the lock
// shutter ahead and opens it, and its alarm role starts the alarm. The two
// exit reports agree and leave no block held, and every piece of the stage's
// data was there. The probed frames show the dark base lit by the player's
// light, the flash over the shutter, the blast door gone, the lock door then
// gone, and the alarm's red light. The debug output tells the objects' events
// in that order. Stage 58 played by two from the menus
// ("stage:58:2p") for 600 frames: built, its battle track started once, two
// runs agree.
// Runs the built program and the fixture builder (paths in
// KORVALE_TEST_PROGRAM and KORVALE_FIXTURE_PROGRAM).
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <string>
#include <vector>

#include "tests/support/child_process.h"
#include "tests/support/probe_picture.h"
#include "tests/support/twin_demo.h"
#include "tools/fixture/sample_stage11.h"
#include "tools/fixture/sample_stage11_shutters.h"

namespace {

const int kStage11RunFrames = fixture::kStage11DemoFrames + 60;
// The probed steps: standing before the rotor's shot (the shutter closed, the
// player's light on the floor ahead); the rocket's flash some 270 steps after
// the shot (the walker stands, the camera as before); the shutter broken;
// before the locks' shot (the lock door closed, no alarm); four steps while
// the alarm's two lights turn (at least one of them toward the view).
const int kStage11LightStep = fixture::kStage11DemoRotorShot - 5;
const int kStage11FlashStep = fixture::kStage11DemoRotorShot + 270;
const int kStage11BrokenStep = fixture::kStage11DemoRotorShot + 300;
const int kStage11LocksStep = fixture::kStage11DemoLocksShot - 5;
const int kStage11AlarmSteps[4] = {fixture::kStage11DemoLocksShot + 179, fixture::kStage11DemoLocksShot + 199,
                                   fixture::kStage11DemoLocksShot + 219, fixture::kStage11DemoLocksShot + 239};
constexpr int kStage11Width = 853, kStage11Height = 480;
// The rows between the HUD's top lines and its bottom label.
constexpr int kStage11SceneTop = 100, kStage11SceneBottom = 360;
// Each shutter broken or opened is worth 20 points; nothing else scores here.
constexpr int kStage11ShutterPoints = 20;

int Stage11Field(const std::string& report, const char* key) {
    const size_t at = report.find(key);
    return at == std::string::npos ? -1 : std::atoi(report.c_str() + at + std::string(key).size());
}

// A model colour (ARGB) as drawn: the sample's models are unlit.
bool Stage11Near(uint8_t r, uint8_t g, uint8_t b, uint32_t argb) {
    return std::abs(int(r) - int((argb >> 16) & 0xFF)) <= 6 && std::abs(int(g) - int((argb >> 8) & 0xFF)) <= 6 &&
           std::abs(int(b) - int(argb & 0xFF)) <= 6;
}
bool Stage11BlastDoor(uint8_t r, uint8_t g, uint8_t b) {
    return Stage11Near(r, g, b, fixture::kStage11BlastDoorColour);
}
bool Stage11LockDoor(uint8_t r, uint8_t g, uint8_t b) { return Stage11Near(r, g, b, fixture::kStage11LockDoorColour); }
// The grey floor and walls lit well above the stage light (a flash's warm
// white).
bool Stage11BrightGrey(uint8_t r, uint8_t g, uint8_t b) {
    return std::abs(int(r) - int(g)) <= 10 && std::abs(int(g) - int(b)) <= 14 && r >= 60;
}
// The alarm's red on the grey floor and walls (its lights are red and
// orange-red; the sample has no model of such a dark red).
bool Stage11AlarmRed(uint8_t r, uint8_t g, uint8_t b) { return r >= g + 20 && r >= b + 20 && g < 100 && r < 170; }

// The mean red of a rectangle.
double Stage11MeanRed(const ProbePicture& p, int x0, int y0, int x1, int y1) {
    double sum = 0;
    for (int y = y0; y < y1; ++y)
        for (int x = x0; x < x1; ++x) sum += p.At(x, y)[0];
    return sum / double((x1 - x0) * (y1 - y0));
}

class Stage11DemoTest : public demotest::TwinDemoTest {
protected:
    ProbePicture Frame(int run, int step) const { return TwinDemoTest::Frame(11, run, step); }
};

TEST_F(Stage11DemoTest, TheWalkerBreaksTheBlastShutterWithTheRocketAndOpensTheLockShutterIntoTheAlarm) {
    std::vector<int> probes = {kStage11LightStep, kStage11FlashStep, kStage11BrokenStep, kStage11LocksStep};
    probes.insert(probes.end(), std::begin(kStage11AlarmSteps), std::end(kStage11AlarmSteps));
    std::string reports[2], errs[2];
    ASSERT_NO_FATAL_FAILURE(RunBoth("demo:stg11:c7:own", AfterLogos(kStage11RunFrames), probes, reports, errs));
    EXPECT_EQ(reports[0], reports[1]);
    const std::string& report = reports[0];
    EXPECT_EQ(report.rfind("window=0 frames=" + AfterLogos(kStage11RunFrames) + " blocks=0 ", 0), 0u) << report;
    // The blast shutter broken and the lock shutter opened, nothing else.
    EXPECT_EQ(Stage11Field(report, " score="), 2 * kStage11ShutterPoints) << report;
    // He ends standing on the line in front of the opened lock shutter.
    float x = 0, y = 0, z = 0;
    ASSERT_TRUE(demotest::ReportedPlayer0(report, &x, &y, &z)) << report;
    EXPECT_GT(x, fixture::kStage11LockShutterAt[0] - fixture::kStage11LockTrigger) << report;
    EXPECT_LT(x, fixture::kStage11LockShutterAt[0]) << report;
    EXPECT_NEAR(z, 0.0f, 1.0f) << report;
    EXPECT_NEAR(y, 0.0f, 0.5f) << report;

    for (int i = 0; i < 2; ++i) {
        SCOPED_TRACE(i);
        const std::string& err = errs[i];
        EXPECT_EQ(demotest::LinesStarting(err, "stg11 init: 1 Early tasks").size(), 1u) << err;
        EXPECT_EQ(demotest::LinesStarting(err, "stg11 free: 11 Own clean-up").size(), 1u) << err;
        EXPECT_EQ(
            demotest::LinesStarting(err, "sound: music \"" + std::string(fixture::kStage11Music) + "\" started").size(),
            1u)
            << err;
        // Every piece of the stage's data was there.
        EXPECT_TRUE(demotest::LinesStarting(err, "stage 11: ").empty()) << err;
        // The objects' events, once each and in this order: the blast shutter
        // closes, the launcher arms and fires, the shutter is destroyed, the
        // lock shutter (id 2: number 3) opens and the alarm comes on.
        const std::vector<std::string> events = {"LSHELTV: closed",    "RMISSILE: armed",          "RMISSILE: fired",
                                                 "LSHELTV: destroyed", "SHELTV: opened, number 3", "stg11 alarm: on"};
        size_t from = 0;
        for (const std::string& e : events) {
            EXPECT_EQ(demotest::LinesStarting(err, e).size(), 1u) << e << "\n" << err;
            const size_t at = err.find("\n" + e + "\n", from);
            EXPECT_NE(at, std::string::npos) << e << " after the one before\n" << err;
            if (at != std::string::npos) from = at + 1;
        }
        EXPECT_TRUE(demotest::LinesStarting(err, "stg11 alarm: off").empty()) << err;
    }

    const int w = kStage11Width, top = kStage11SceneTop, bottom = kStage11SceneBottom;
    // The stage light alone gives the grey floor this red: its colour times the
    // light's ambient and red.
    const double ambientRed =
        fixture::kStage11FloorColour[0] * fixture::kStage11LightAmbient * fixture::kStage11LightColour[0];
    for (int i = 0; i < 2; ++i) {
        SCOPED_TRACE(i);
        const ProbePicture light = Frame(i, kStage11LightStep);
        const ProbePicture flash = Frame(i, kStage11FlashStep);
        const ProbePicture broken = Frame(i, kStage11BrokenStep);
        const ProbePicture locks = Frame(i, kStage11LocksStep);
        std::vector<ProbePicture> alarm;
        for (int step : kStage11AlarmSteps) alarm.push_back(Frame(i, step));
        if (light.width == 0 || flash.width == 0 || broken.width == 0 || locks.width == 0) continue;
        ASSERT_EQ(light.width, kStage11Width);
        ASSERT_EQ(light.height, kStage11Height);
        // Before the shot: the closed blast door ahead; the floor beyond the
        // walker (right of him, below the launcher) lit by his light well above
        // what the stage light gives it, and no flash yet.
        EXPECT_GT(light.Count(0, top, w, bottom, Stage11BlastDoor), 5000);
        EXPECT_GT(Stage11MeanRed(light, 540, 260, 660, 340), ambientRed + 6.0);
        const int plain = light.Count(0, top, w, bottom, Stage11BrightGrey);
        // The rocket's flash over the shutter lights the floor and walls round it.
        const int flashed = flash.Count(0, top, w, bottom, Stage11BrightGrey);
        EXPECT_GT(flashed, 20000) << plain;
        EXPECT_GT(flashed, 10 * plain) << plain;
        // Then the blast door is gone (its debris fallen out of sight).
        EXPECT_EQ(broken.Count(0, top, w, bottom, Stage11BlastDoor), 0);
        // Before the locks' shot: the lock door closed ahead, no red light; while
        // the alarm turns its red light falls on the base, and the door is gone.
        EXPECT_GT(locks.Count(0, top, w, bottom, Stage11LockDoor), 10000);
        EXPECT_LT(locks.Count(0, top, w, bottom, Stage11AlarmRed), 500);
        int reddest = 0;
        for (const ProbePicture& a : alarm) {
            if (a.width == 0) continue;
            reddest = std::max(reddest, a.Count(0, top, w, bottom, Stage11AlarmRed));
        }
        EXPECT_GT(reddest, 10000);
        if (alarm.back().width != 0) {
            EXPECT_EQ(alarm.back().Count(0, top, w, bottom, Stage11LockDoor), 0);
        }
    }
}

// Two players from the menus on stage 58 for 600 frames: the arena is built,
// the start poses run and the battle track starts once; the two runs agree
// and leave no block held.
TEST_F(Stage11DemoTest, StageFiftyEightPlaysTwoPlayersFor600Frames) {
    std::string reports[2], errs[2];
    ASSERT_NO_FATAL_FAILURE(RunBoth("stage:58:2p", AfterLogos(600), {}, reports, errs));
    EXPECT_EQ(reports[0], reports[1]);
    EXPECT_EQ(reports[0].rfind("window=0 frames=" + AfterLogos(600) + " blocks=0 ", 0), 0u) << reports[0];
    EXPECT_NE(reports[0].find(" player1="), std::string::npos) << reports[0];
    for (int i = 0; i < 2; ++i) {
        SCOPED_TRACE(i);
        const std::string& err = errs[i];
        EXPECT_EQ(demotest::LinesStarting(err, "stg58 init: 21 Extras").size(), 1u) << err;
        EXPECT_EQ(demotest::LinesStarting(err, "stg58 free: 11 Own clean-up").size(), 1u) << err;
        EXPECT_EQ(
            demotest::LinesStarting(err, "sound: music \"" + std::string(fixture::kStage58Music) + "\" started").size(),
            1u)
            << err;
        EXPECT_TRUE(demotest::LinesStarting(err, "stage 58: ").empty()) << err;
        EXPECT_TRUE(demotest::LinesStarting(err, "stage 11: ").empty()) << err;
    }
}

}  // namespace
