// The garden from a character's own demo over the sample garden record
// ("garden_areas.bin" as the garden save file) run as a whole program twice side
// by side. Arriving from the story the player stands in the exit gate at the
// lobby's middle; a few frames later the gate asks whether to leave, takes
// control away and holds the player in the gate while the question is open.
// During playback the yes/no box takes the demo's presses: character 1's demo
// ("demo:POMUMAIN:c1:own", "demo90_c1.bin") answers "no" and walks on;
// character 2's ("demo90_c2.bin") walks the same way but never confirms, so
// its run stays in the lobby of a new garden's ground with the player drawn
// into the gate. Both exit reports agree and leave no block held.
// Runs the built program and the fixture builder (paths in
// KORVALE_TEST_PROGRAM and KORVALE_FIXTURE_PROGRAM).
#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <string>
#include <vector>

#include "tests/support/child_process.h"
#include "tests/support/twin_demo.h"
#include "tests/support/garden_file_place.h"

namespace {

constexpr int kGardenAreasDemoFrames = 1200;
constexpr int kGardenAreasWalkFrames = 3000;

std::string GardenAreasReportValue(const std::string& report, const std::string& key) {
    const size_t at = report.find(" " + key + "=");
    if (at == std::string::npos) return {};
    const size_t from = at + key.size() + 2;
    return report.substr(from, report.find_first_of(" \n", from) - from);
}

bool IsHexWord(const std::string& text) {
    if (text.size() != 8) return false;
    for (char c : text)
        if (!((c >= '0' && c <= '9') || (c >= 'A' && c <= 'F'))) return false;
    return true;
}

class GardenAreasDemoTest : public demotest::TwinDemoTest {
protected:
    void SetUp() override {
        TwinDemoTest::SetUp();
        if (IsSkipped() || HasFatalFailure()) return;
        // The record is the garden the confirm-load reads.
        for (const std::string& game : games_) ASSERT_TRUE(gardenfile::PlaceTreeRecordIn(game, "garden_areas.bin"));
    }
};

TEST_F(GardenAreasDemoTest, ArrivingFromTheStoryTheExitQuestionHoldsThePlayerInTheGate) {
    std::string reports[2], errs[2];
    ASSERT_NO_FATAL_FAILURE(RunBoth("demo:POMUMAIN:c2:own", std::to_string(kGardenAreasDemoFrames), {}, reports, errs));
    EXPECT_EQ(reports[0], reports[1]);
    const std::string& report = reports[0];
    EXPECT_EQ(report.rfind("window=0 frames=" + std::to_string(kGardenAreasDemoFrames) + " blocks=0 ", 0), 0u)
        << report;
    EXPECT_TRUE(IsHexWord(GardenAreasReportValue(report, "garden"))) << report;
    // Only the lobby was entered, and no garden bit was raised.
    EXPECT_EQ(GardenAreasReportValue(report, "areas"), "7:0") << report;
    // The stick walked the player east for a few frames before the question;
    // the gate then drew the player back to its middle, (0, 0), and kept it
    // there while the stick went on east (and later turned south).
    float x = 1.0f, y = 1.0f, z = 1.0f;
    ASSERT_TRUE(demotest::ReportedPlayer0(report, &x, &y, &z)) << report;
    EXPECT_LT(std::fabs(x), 0.01f) << report;
    EXPECT_LT(std::fabs(z), 0.01f) << report;
    for (int i = 0; i < 2; ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(demotest::LinesStarting(errs[i], "Loading PomuStgLobby000").size(), 1u) << errs[i];
        EXPECT_EQ(demotest::LinesStarting(errs[i], "area PomuStgLobby000 entered").size(), 1u) << errs[i];
        EXPECT_EQ(demotest::LinesStarting(errs[i], "Loading PomuStgNeut").size(), 0u) << errs[i];
    }
}

// The walk character 1's demo is written for: "no" to the exit question, out
// of the gate, through the neutral gate into the neutral garden (its two
// creatures of garden 1) and over its LOBBY cube back onto the lobby's ground
// with the kindergarten gate (variant 1), with no exit question there (the
// previous area is the neutral garden). The neutral garden's build raises
// bits 0x02 and 0x04.
TEST_F(GardenAreasDemoTest, ThroughTheNeutralGateAndBackOntoTheKindergartenGround) {
    std::string reports[2], errs[2];
    ASSERT_NO_FATAL_FAILURE(RunBoth("demo:POMUMAIN:c1:own", std::to_string(kGardenAreasWalkFrames), {}, reports, errs));
    EXPECT_EQ(reports[0], reports[1]);
    const std::string& report = reports[0];
    EXPECT_EQ(report.rfind("window=0 frames=" + std::to_string(kGardenAreasWalkFrames) + " blocks=0 ", 0), 0u)
        << report;
    EXPECT_TRUE(IsHexWord(GardenAreasReportValue(report, "garden"))) << report;
    EXPECT_EQ(GardenAreasReportValue(report, "areas"), "7,1,7:6") << report;
    // Garden 1's two creatures of the sample record came out at their drop points.
    EXPECT_EQ(GardenAreasReportValue(report, "creatures"), "2") << report;
    // The player ends far from the lobby's exit gate at (0, 0).
    float x = 0.0f, y = 0.0f, z = 0.0f;
    ASSERT_TRUE(demotest::ReportedPlayer0(report, &x, &y, &z)) << report;
    EXPECT_GT(std::hypot(x, z), 50.0f) << report;
    for (int i = 0; i < 2; ++i) {
        SCOPED_TRACE(i);
        for (const char* said : {"Loading PomuStgLobby000", "area PomuStgLobby000 entered", "Loading PomuStgNeut",
                                 "PomuStgNeut Prolog", "Loading PomuStgLobby00K", "area PomuStgLobby00K entered"})
            EXPECT_EQ(demotest::LinesStarting(errs[i], said).size(), 1u) << said << "\n" << errs[i];
    }
}

}  // namespace
