// The kindergarten's shop, health and reading rooms played as a whole
// program twice side by side, headless: the kindergarten entered first
// (KORVALE_GARDEN_AREA=6) over the sample tree's "garden_shop.bin" as the
// garden save file (the class's finished pupil, marked with illness byte 2; an
// old stock whose renewal is due; one delivery pending) and its
// "save_kinder_shop.bin" as save file 1 (KORVALE_SAVE_FILE=1: 5,000 banked
// rings, seven emblems), with "demo90_shop.bin" in place of the stage's own
// demo (KORVALE_DEMO_FILE). The pupil graduates and is carried out of the
// classroom; the shop renews its stock and sells fruit 5 and hat 3; the
// health room examines and cures the pupil and shows its chart; the reading
// room shows topic 20; the hall walks the player out to the lobby. Both exit
// reports agree (the rings, the stock, the deliveries, the illness bytes, the
// garden's checksum) and hold no block; the probed frames show the buying
// list with the preview of fruit 5, the chart and the reader's first page.
// The whole-program runs take the built program and the fixture builder
// (paths in KORVALE_TEST_PROGRAM and KORVALE_FIXTURE_PROGRAM).
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <regex>
#include <sstream>
#include <string>
#include <vector>

#include "tests/support/garden_file_place.h"
#include "tests/support/kinder_demo_report.h"
#include "tests/support/probe_picture.h"
#include "tests/support/twin_demo.h"
#include "tools/fixture/sample_kinder.h"
#include "tools/fixture/sample_kinder_shop_demo.h"
#include "tools/fixture/sample_kinder_shop_models.h"

namespace {

std::vector<std::string> KinShopDemoSplit(const std::string& text, char by) {
    std::vector<std::string> parts;
    std::istringstream in(text);
    for (std::string part; std::getline(in, part, by);) parts.push_back(part);
    return parts;
}

// The 640 x 480 points of a rectangle (every `step` units) whose colour
// passes `pick`.
template <typename Pick>
int KinShopDemoCount(const ProbePicture& pic, int x0, int y0, int x1, int y1, int step, Pick pick) {
    int n = 0;
    for (int y = y0; y < y1; y += step)
        for (int x = x0; x < x1; x += step) n += pick(kindertest::ScreenPixel(pic, x, y)) ? 1 : 0;
    return n;
}

class KinderShopDemoTest : public demotest::TwinDemoTest {
protected:
    void SetUp() override {
        TwinDemoTest::SetUp();
        if (IsSkipped() || HasFatalFailure()) return;
        for (const std::string& game : games_) {
            ASSERT_TRUE(gardenfile::PlaceTreeRecordIn(game, fixture::kKinderShopGardenFile));
            const std::filesystem::path data = std::filesystem::path(game) / "resource" / "gd_PC";
            std::ifstream in(data / fixture::kKinderShopSaveFile, std::ios::binary);
            const std::vector<char> save((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
            ASSERT_EQ(save.size(), 24576u) << "the tree's main save";
            std::filesystem::create_directories(data / "SAVEDATA");
            std::ofstream(data / "SAVEDATA" / "QELVINX__S01", std::ios::binary | std::ios::trunc)
                .write(save.data(), std::streamsize(save.size()));
        }
        setenv("KORVALE_GARDEN_AREA", "6", 1);
        setenv("KORVALE_SAVE_FILE", "1", 1);
        setenv("KORVALE_DEMO_FILE", fixture::kKinderShopDemoFile, 1);
    }
    void TearDown() override {
        unsetenv("KORVALE_DEMO_FILE");
        unsetenv("KORVALE_SAVE_FILE");
        unsetenv("KORVALE_GARDEN_AREA");
        TwinDemoTest::TearDown();
    }
};

TEST_F(KinderShopDemoTest, TheShopSellsFruitAndAHatTheHealthRoomCuresThePupilAndTheReadingRoomShowsTopic20) {
    const fixture::KinderShopDemoSteps steps = fixture::SampleKinderShopDemoSteps();
    std::string reports[2], errs[2];
    ASSERT_NO_FATAL_FAILURE(RunBoth("demo:POMUMAIN", std::to_string(steps.total),
                                    {steps.shopList, steps.healthChart, steps.readingPage}, reports, errs));
    EXPECT_EQ(reports[0], reports[1]);
    const std::string& report = reports[0];
    EXPECT_EQ(kindertest::ReportValue(report, "blocks"), "0") << report;
    EXPECT_EQ(kindertest::ReportValue(report, "gardenload"), "loaded") << report;
    EXPECT_EQ(kindertest::ReportValue(report, "garden").size(), 8u) << report;
    EXPECT_EQ(kindertest::ReportValue(report, "areas").rfind("6,7:", 0), 0u) << report;
    // The pupil (serial 900) was taken back: the class is empty, the pupil
    // keeps its lesson (bit 8 + 3) and no longer has a seat (mark 255).
    char pupil[48];
    std::snprintf(pupil, sizeof pupil, "0/%d:0000000000000000:%08X:255,", int(fixture::kSampleKinderSerial0),
                  1u << (8 + fixture::kSampleKinderLesson));
    EXPECT_EQ(kindertest::ReportValue(report, "kinder").rfind(pupil, 0), 0u) << report;

    // rings / stock length:entries / renewal time / deliveries / illness bytes.
    const std::string shop = kindertest::ReportValue(report, "shop");
    const std::vector<std::string> parts = KinShopDemoSplit(shop, '/');
    ASSERT_EQ(parts.size(), 5u) << shop;
    // 5,000 rings less fruit 5's 120 and hat 3's 2,000.
    EXPECT_EQ(parts[0], std::to_string(fixture::kKinderShopRings - 120 - 2000)) << shop;
    // The stock was renewed (the old three entries are gone) for seven
    // emblems: egg row 0 alone is open (its three choices all egg 2, no rarer
    // variant below 40); fruit 5, 6, 10, 11 each by chance; two of fruit 7 to
    // 9; seed 0, perhaps one of seeds 1 to 3, two of seeds 4 to 6; hat 3 the
    // only hat open at seven emblems (bought: it left); fruit 20 or 21 by
    // chance; no special goods (no progress gate). Fruit 5 stays after it was
    // bought.
    const std::vector<std::string> stock = KinShopDemoSplit(parts[1], ':');
    ASSERT_EQ(stock.size(), 2u) << shop;
    const std::vector<std::string> entries = KinShopDemoSplit(stock[1], ',');
    EXPECT_EQ(stock[0], std::to_string(entries.size())) << shop;
    const std::regex renewed(
        "1\\.2,3\\.5(,3\\.6)?(,3\\.10)?(,3\\.11)?,3\\.(7,3\\.8|7,3\\.9|8,3\\.9),7\\.0(,7\\.[123])?,"
        "7\\.(4,7\\.5|4,7\\.6|5,7\\.6)(,3\\.2[01])?");
    EXPECT_TRUE(std::regex_match(stock[1], renewed)) << shop;
    // The next renewal 10,800 to 25,199 frames after the visit (the clock
    // below the run's frames then).
    const long renewal = std::strtol(parts[2].c_str(), nullptr, 10);
    EXPECT_GE(renewal, 10800) << shop;
    EXPECT_LE(renewal, 25199 + steps.total) << shop;
    // The pending fruit 8, then the two goods bought, in order.
    EXPECT_EQ(parts[3], "3:3.8,3.5,9.3") << shop;
    // The pupil's illness byte 2 (marked -100) cured to 100 (0x64); the
    // creature at home untouched.
    EXPECT_EQ(parts[4], std::to_string(fixture::kSampleKinderSerial0) + ":000064000000," +
                            std::to_string(fixture::kSampleKinderSerial0 + 1) + ":000000000000")
        << shop;

    for (int run = 0; run < 2; ++run) {
        SCOPED_TRACE(run);
        const std::string& err = errs[run];
        // The hall (arriving), the corridor, the classroom, the corridor from
        // it, the shop, the corridor from it, the health room, the corridor
        // from it, the reading room, the corridor from it, the hall (leaving).
        const std::vector<std::string> want = {"0,0", "1,0", "3,0", "1,3", "2,0", "1,1",
                                               "4,0", "1,5", "6,0", "1,4", "0,1"};
        EXPECT_EQ(kindertest::KinderRooms(err), want) << err;
        const size_t lobby = err.find("Loading PomuStgLobby");
        ASSERT_NE(lobby, std::string::npos) << err;
        EXPECT_GT(lobby, err.find("kindergarten: room 0 argument 1")) << "the lobby comes after the walk-out";

        // The buying list with the cursor on its second row (fruit 5; the
        // top row the egg): the browsing bar 0xFFCC33 from y 171 ((1 - 0) x
        // 46 + 125) down, not on the first row; fruit 5's cube (its own
        // colour) at the preview's point (390, 212); the price's digits in
        // black on the bar, ending at x 580.
        const ProbePicture list = Frame(90, run, steps.shopList);
        EXPECT_TRUE(kindertest::ColourNear(kindertest::ScreenPixel(list, 300, 185), 0xFFCC33u, 4))
            << std::hex << kindertest::ScreenPixel(list, 300, 185);
        EXPECT_FALSE(kindertest::ColourNear(kindertest::ScreenPixel(list, 300, 140), 0xFFCC33u, 40))
            << std::hex << kindertest::ScreenPixel(list, 300, 140);
        const uint32_t fruit = fixture::SampleShopFruitArgb(5) & 0xFFFFFFu;
        EXPECT_GT(KinShopDemoCount(list, 380, 202, 400, 222, 2,
                                   [&](uint32_t c) { return kindertest::ColourNear(c, fruit, 8); }),
                  50)
            << std::hex << kindertest::ScreenPixel(list, 390, 212);
        const auto black = [](uint32_t c) { return kindertest::ColourNear(c, 0x000000u, 8); };
        EXPECT_GT(KinShopDemoCount(list, 560, 198, 580, 203, 1, black), 10) << "the price's last digit";
        EXPECT_EQ(KinShopDemoCount(list, 583, 198, 600, 203, 1, black), 0) << "nothing past x 580";

        // The chart's first page: its frame pieces (texture 7 of the
        // kindergarten's screen list, drawn white) cover most of its area,
        // where the list's frame shows few of them.
        const ProbePicture chart = Frame(90, run, steps.healthChart);
        const uint32_t chartColour = fixture::SampleKinderScreenColour(7) & 0xFFFFFFu;
        const auto isChart = [&](uint32_t c) { return kindertest::ColourNear(c, chartColour, 6); };
        const int chartPoints = KinShopDemoCount(chart, 280, 60, 600, 430, 8, isChart);
        EXPECT_GT(chartPoints, 40 * 47 / 2) << chartPoints;
        EXPECT_LT(KinShopDemoCount(list, 280, 60, 600, 430, 8, isChart), chartPoints / 10);

        // The reader's first page: its text (the page window's colour value
        // 0xFFC00000, red only) on the first line of the page window at (166,
        // 112), nothing below it before the second page.
        const ProbePicture page = Frame(90, run, steps.readingPage);
        const auto red = [](uint32_t c) { return (c >> 16) > 0x30u && (c & 0xFFFFu) == 0; };
        EXPECT_GT(KinShopDemoCount(page, 170, 112, 580, 136, 2, red), 40);
        EXPECT_EQ(KinShopDemoCount(page, 170, 150, 580, 270, 2, red), 0);
    }
}

}  // namespace
