// The kindergarten entered first (KORVALE_GARDEN_AREA=6) over the sample
// tree's "garden_kinder.bin" as the garden save file (a finished Pomu in seat
// 0 of the class), with "demo90_kinder.bin" in place of the stage's own
// (KORVALE_DEMO_FILE), run as a whole program twice side by side, headless:
// the hall's walk is skipped, the corridor leads to the classroom, where the
// Pomu graduates and is carried out, then to the front office, where the
// player opens the name grid, goes back and takes a proposed name, then to
// the hall, which walks the player out to the lobby. Both exit reports agree
// (the Pomu's name, lesson bits and mark, the class count, the areas, the
// garden's checksum) and hold no block; the probed frames show the fade at
// its darkest over the whole widened screen, the classroom's and the front
// office's title banners and the name grid.
// The whole-program runs take the built program and the fixture builder
// (paths in KORVALE_TEST_PROGRAM and KORVALE_FIXTURE_PROGRAM).
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <set>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include "tests/support/garden_file_place.h"
#include "tests/support/kinder_demo_report.h"
#include "tests/support/probe_picture.h"
#include "tests/support/twin_demo.h"
#include "tools/fixture/sample_kinder.h"
#include "tools/fixture/sample_kinder_rooms.h"

namespace {

// The probed steps of the kindergarten's session (the lobby after it runs
// for fewer steps than the first, so every probed picture is the
// kindergarten's):
//  - the fade before the front office at its darkest (the room is made on
//    the step after, once the level has reached 255);
constexpr int kKinDemoFadeStep = 559;
//  - the classroom's menu and the front office's talk, their fades over;
constexpr int kKinDemoClassStep = 300;
constexpr int kKinDemoFrontStep = 700;
//  - the front office with the name grid open.
constexpr int kKinDemoGridStep = 1000;
// The whole run: the start-up, the kindergarten (about 1,780 steps) and
// some 150 steps of the lobby.
constexpr int kKinDemoFrames = 2400;

// A name as the report gives it: the eight bytes of the record in hex.
std::string KinDemoNameHex(const std::string& codes) {
    std::string hex;
    char two[3] = {};
    for (size_t i = 0; i < 8; ++i) {
        std::snprintf(two, sizeof two, "%02X", i < codes.size() ? unsigned(uint8_t(codes[i])) : 0u);
        hex += two;
    }
    return hex;
}

// The distinct colours of the grid's area (x 140 to 400, y 80 to 400 of the
// 640 x 480 screen, every 10 units).
size_t KinDemoGridColours(const ProbePicture& pic) {
    std::set<uint32_t> colours;
    for (int y = 80; y <= 400; y += 10)
        for (int x = 140; x <= 400; x += 10) colours.insert(kindertest::ScreenPixel(pic, float(x), float(y)));
    return colours.size();
}

class KinderDemoTest : public demotest::TwinDemoTest {
protected:
    void SetUp() override {
        TwinDemoTest::SetUp();
        if (IsSkipped() || HasFatalFailure()) return;
        for (const std::string& game : games_) ASSERT_TRUE(gardenfile::PlaceTreeRecordIn(game, "garden_kinder.bin"));
        setenv("KORVALE_GARDEN_AREA", "6", 1);
        setenv("KORVALE_DEMO_FILE", "demo90_kinder.bin", 1);
    }
    void TearDown() override {
        unsetenv("KORVALE_DEMO_FILE");
        unsetenv("KORVALE_GARDEN_AREA");
        TwinDemoTest::TearDown();
    }
};

TEST_F(KinderDemoTest, ThePomuGraduatesTakesAProposedNameAndThePlayerLeavesForTheLobby) {
    std::string reports[2], errs[2];
    ASSERT_NO_FATAL_FAILURE(RunBoth("demo:POMUMAIN", std::to_string(kKinDemoFrames),
                                    {kKinDemoFadeStep, kKinDemoClassStep, kKinDemoFrontStep, kKinDemoGridStep}, reports,
                                    errs));
    EXPECT_EQ(reports[0], reports[1]);
    const std::string& report = reports[0];
    EXPECT_EQ(kindertest::ReportValue(report, "blocks"), "0") << report;
    EXPECT_EQ(kindertest::ReportValue(report, "gardenload"), "loaded") << report;
    EXPECT_EQ(kindertest::ReportValue(report, "garden").size(), 8u) << report;
    // The kindergarten, then the lobby.
    EXPECT_EQ(kindertest::ReportValue(report, "areas").rfind("6,7:", 0), 0u) << report;
    // The class is empty; the seated Pomu (serial 900) learnt single lesson 3
    // (bit 8 + 3 of the lesson word: the single lessons 0 to 4 sit in its
    // second byte), its mark is 255 (no seat) and its name is one of the
    // proposed names; the Pomu at home is untouched.
    const std::string kinder = kindertest::ReportValue(report, "kinder");
    const std::string at = std::to_string(fixture::kSampleKinderSerial0) + ":";
    char lessons[16];
    std::snprintf(lessons, sizeof lessons, "%08X", 1u << (8 + fixture::kSampleKinderLesson));
    bool proposed = false;
    for (const std::string& name : fixture::KinderFoNames()) {
        const std::string want = "0/" + at + KinDemoNameHex(name.substr(0, 7)) + ":" + lessons + ":255," +
                                 std::to_string(fixture::kSampleKinderSerial0 + 1) + ":" + KinDemoNameHex("") +
                                 ":00000000:255";
        proposed = proposed || kinder == want;
    }
    EXPECT_TRUE(proposed) << kinder;

    for (int run = 0; run < 2; ++run) {
        SCOPED_TRACE(run);
        const std::string& err = errs[run];
        // The rooms: the hall (arriving), the corridor from the hall, the
        // classroom, the corridor from the classroom, the front office, the
        // corridor from the front office, the hall (leaving); then the lobby.
        const std::vector<std::string> want = {"0,0", "1,0", "3,0", "1,3", "8,0", "1,6", "0,1"};
        EXPECT_EQ(kindertest::KinderRooms(err), want) << err;
        const size_t lobby = err.find("Loading PomuStgLobby");
        ASSERT_NE(lobby, std::string::npos) << err;
        EXPECT_GT(lobby, err.find("kindergarten: room 0 argument 1")) << "the lobby comes after the walk-out";

        // The fade at 252 of 255 over the corners of the widened screen and
        // the middle: all but black (255 x 3 / 255 = 3 at most).
        const ProbePicture fade = Frame(90, run, kKinDemoFadeStep);
        ASSERT_GT(fade.width, 640) << "a window wider than 4:3";
        const float left = -320.0f * (float(fade.width) / float(fade.height) * 0.75f - 1.0f);
        for (const auto& [x, y] :
             {std::pair{left, 0.0f}, std::pair{640.0f - left, 0.0f}, std::pair{left, 479.0f},
              std::pair{640.0f - left, 479.0f}, std::pair{320.0f, 240.0f}, std::pair{320.0f, 300.0f}})
            EXPECT_TRUE(kindertest::ColourNear(kindertest::ScreenPixel(fade, x, y), 0x000000u, 4))
                << x << "," << y << ": " << std::hex << kindertest::ScreenPixel(fade, x, y);

        // The title banners: the room's colour on the middle bar where no
        // title rect lies, the white emblem at (55, 75).
        struct Banner {
            int step;
            uint32_t rgb;
        };
        for (const Banner& b : {Banner{kKinDemoClassStep, 0xF21C03u}, Banner{kKinDemoFrontStep, 0xBB17C4u}}) {
            SCOPED_TRACE(b.step);
            const ProbePicture pic = Frame(90, run, b.step);
            EXPECT_TRUE(kindertest::ColourNear(kindertest::ScreenPixel(pic, 400, 83), b.rgb, 6))
                << std::hex << kindertest::ScreenPixel(pic, 400, 83);
            EXPECT_TRUE(kindertest::ColourNear(kindertest::ScreenPixel(pic, 600, 80), b.rgb, 6))
                << std::hex << kindertest::ScreenPixel(pic, 600, 80);
            EXPECT_TRUE(kindertest::ColourNear(kindertest::ScreenPixel(pic, 55, 75), 0xFFFFFFu, 6))
                << std::hex << kindertest::ScreenPixel(pic, 55, 75);
        }

        // The name grid: its cells (the glyphs of the garden font's atlas
        // over the grid's rows) fill its area with many colours, where the
        // front office's talk shows few.
        const ProbePicture grid = Frame(90, run, kKinDemoGridStep);
        const ProbePicture talk = Frame(90, run, kKinDemoFrontStep);
        EXPECT_GT(KinDemoGridColours(grid), 3 * KinDemoGridColours(talk))
            << KinDemoGridColours(grid) << " against " << KinDemoGridColours(talk);
    }
}

}  // namespace
