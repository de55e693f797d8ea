// Going out, as a whole program twice side by side, headless: the sample
// tree's "garden_cycle.bin" as the garden save file, in the neutral garden
// (KORVALE_GARDEN_AREA=1), with "demo90_odekake.bin" in place of the stage's
// own demo (KORVALE_DEMO_FILE). The player carries a creature onto the
// going-out machine, the screen fades white and the going-out area comes;
// there the goodbye is chosen and both questions answered yes, and the garden
// comes back without the creature. Both exit reports agree (areas,
// creatures, the garden's checksum) and hold no block; the probed frames of
// the going-out area show the tiles, the parameter and goodbye windows, and
// later the warning window over them.
// The whole-program runs take the built program and the fixture builder
// (paths in KORVALE_TEST_PROGRAM and KORVALE_FIXTURE_PROGRAM).
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

#include "tests/support/garden_file_place.h"
#include "tests/support/probe_picture.h"
#include "tests/support/twin_demo.h"
#include "tools/fixture/sample_garden_cycle.h"
#include "tools/fixture/sample_garden_menus.h"
#include "tools/fixture/sample_odekake.h"

namespace {

// Long enough for the going-out area's dialogue and a short second visit of
// the garden (which counts its steps from 0 again, so that the probed steps
// below fall in the going-out area only).
constexpr const char* kOdkDemoFrames = "2300";
// Probed steps of the going-out area: the dialogue's rows (its windows open,
// the tiles' front pictures faded out) and the second question (the warning
// window open).
constexpr int kOdkRowsStep = 650, kOdkQuestionStep = 1000;
// The second question's yes/no box, open with its preset answer (no) before
// the demo moves the cursor up.
constexpr int kOdkBoxStep = 950;

std::string OdkReportValue(const std::string& report, const std::string& key) {
    const size_t at = report.find(" " + key + "=");
    if (at == std::string::npos) return {};
    const size_t from = at + key.size() + 2;
    return report.substr(from, report.find_first_of(" \n", from) - from);
}

// The pixels of a picture (or of its box, in 640 x 480 units of the 4:3
// middle) within 12 of the colour on each channel.
int OdkCount(const ProbePicture& pic, uint32_t argb, float x0 = 0.0f, float y0 = 0.0f, float x1 = 640.0f,
             float y1 = 480.0f) {
    const float scale = float(pic.height) / 480.0f;
    const float left = (float(pic.width) - 640.0f * scale) / 2.0f;
    const int px0 = x0 <= 0.0f ? 0 : int(left + x0 * scale), px1 = x1 >= 640.0f ? pic.width : int(left + x1 * scale);
    const int py0 = int(y0 * scale), py1 = int(y1 * scale);
    const int want[3] = {int(argb >> 16 & 0xFF), int(argb >> 8 & 0xFF), int(argb & 0xFF)};
    int n = 0;
    for (int y = py0; y < py1 && y < pic.height; ++y)
        for (int x = px0; x < px1 && x < pic.width; ++x) {
            const uint8_t* c = pic.At(x, y);
            bool near = true;
            for (int k = 0; k < 3; ++k) near = near && std::abs(int(c[k]) - want[k]) <= 12;
            n += near ? 1 : 0;
        }
    return n;
}

class OdekakeDemoTest : public demotest::TwinDemoTest {
protected:
    void SetUp() override {
        TwinDemoTest::SetUp();
        if (IsSkipped() || HasFatalFailure()) return;
        for (const std::string& game : games_) ASSERT_TRUE(gardenfile::PlaceTreeRecordIn(game, "garden_cycle.bin"));
        setenv("KORVALE_GARDEN_AREA", "1", 1);
        setenv("KORVALE_DEMO_FILE", "demo90_odekake.bin", 1);
    }
    void TearDown() override {
        unsetenv("KORVALE_DEMO_FILE");
        unsetenv("KORVALE_GARDEN_AREA");
        TwinDemoTest::TearDown();
    }
};

TEST_F(OdekakeDemoTest, AGoodbyeWithTwoYesAnswersReturnsToTheGardenWithoutTheCreature) {
    std::string reports[2], errs[2];
    ASSERT_NO_FATAL_FAILURE(
        RunBoth("demo:POMUMAIN", kOdkDemoFrames, {kOdkRowsStep, kOdkBoxStep, kOdkQuestionStep}, reports, errs));
    EXPECT_EQ(reports[0], reports[1]);
    const std::string& report = reports[0];
    EXPECT_EQ(OdkReportValue(report, "blocks"), "0") << report;
    EXPECT_EQ(errs[0].find("KORVALE_DEMO_FILE refused"), std::string::npos) << errs[0];
    // The neutral garden, the going-out area, the neutral garden again.
    EXPECT_EQ(OdkReportValue(report, "areas").rfind("1,12,1:", 0), 0u) << report;
    // The record's children less the one said goodbye to.
    EXPECT_EQ(OdkReportValue(report, "creatures"), std::to_string(fixture::kCycleChildren - 1)) << report;
    EXPECT_EQ(errs[0].find("nothing erased"), std::string::npos) << errs[0];
    for (int run = 0; run < 2; ++run) {
        SCOPED_TRACE(run);
        const ProbePicture rows = Frame(90, run, kOdkRowsStep);
        ASSERT_GT(rows.width, 0);
        // The tiles' back picture (texture 4) fills much of the screen.
        EXPECT_GT(OdkCount(rows, fixture::OdekakeTextureArgb(4)), rows.width * rows.height / 4);
        // The parameter window's body (texture 5) round its place (160, 248).
        EXPECT_GT(OdkCount(rows, fixture::OdekakeTextureArgb(5), 80.0f, 150.0f, 240.0f, 340.0f), 2000);
        // The goodbye window round (480, 248): its light body.
        EXPECT_GT(OdkCount(rows, 0xF0F0E6u, 400.0f, 150.0f, 560.0f, 340.0f), 2000);
        // At the second question the warning window stands over rows 264 to
        // 360 (480 - 120 - 96 to 480 - 120): it hides the tiles there.
        const ProbePicture question = Frame(90, run, kOdkQuestionStep);
        ASSERT_GT(question.width, 0);
        EXPECT_LT(OdkCount(question, fixture::OdekakeTextureArgb(4), 100.0f, 280.0f, 540.0f, 344.0f),
                  OdkCount(rows, fixture::OdekakeTextureArgb(4), 100.0f, 280.0f, 540.0f, 344.0f) / 4);
        // The yes/no box at (80, 240), 120 wide, measured upward: rows 128 to
        // 240, over the parameter window; its first row (rows 144 to 176)
        // unlit and its second (192 to 224) lit, the preset answer.
        const ProbePicture box = Frame(90, run, kOdkBoxStep);
        ASSERT_GT(box.width, 0);
        EXPECT_GT(OdkCount(box, fixture::MenuChoiceBandColour(1), 112.0f, 146.0f, 168.0f, 174.0f), 300);
        EXPECT_GT(OdkCount(box, fixture::MenuChoiceBandColour(2), 112.0f, 194.0f, 168.0f, 222.0f), 300);
        EXPECT_EQ(OdkCount(rows, fixture::MenuChoiceBandColour(2), 112.0f, 194.0f, 168.0f, 222.0f), 0);
    }
}

}  // namespace
