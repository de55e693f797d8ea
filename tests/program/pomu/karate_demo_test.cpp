// Karate over the sample tree's "garden_karate.bin" as the garden save file,
// entered straight at the karate area (KORVALE_GARDEN_AREA=10), with
// character 5's own demo ("demo:POMUMAIN:c5:own", "demo90_c5.bin"), whose
// confirms pick the fight, the strong creature of the first cell and the first
// course: run as a whole program twice side by side, headless. The creature
// wins the course's five bouts, its class rises from 0 to 1, its best
// progress becomes 5, and the flow goes back to the neutral garden (area 1);
// both exit reports agree and hold no block.
// The whole-program runs take the built program and the fixture builder
// (paths in KORVALE_TEST_PROGRAM and KORVALE_FIXTURE_PROGRAM).
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

#include "tests/support/garden_file_place.h"
#include "tests/support/twin_demo.h"
#include "tools/fixture/sample_karate.h"

namespace {

std::string KarateReportValue(const std::string& report, const std::string& key) {
    const size_t at = report.find(" " + key + "=");
    if (at == std::string::npos) return {};
    const size_t from = at + key.size() + 2;
    return report.substr(from, report.find_first_of(" \n", from) - from);
}

class KarateDemoTest : public demotest::TwinDemoTest {
protected:
    void SetUp() override {
        TwinDemoTest::SetUp();
        if (IsSkipped() || HasFatalFailure()) return;
        for (const std::string& game : games_) ASSERT_TRUE(gardenfile::PlaceTreeRecordIn(game, "garden_karate.bin"));
        setenv("KORVALE_GARDEN_AREA", "10", 1);
    }
    void TearDown() override {
        unsetenv("KORVALE_GARDEN_AREA");
        TwinDemoTest::TearDown();
    }
};

TEST_F(KarateDemoTest, TheStrongCreatureWinsTheFirstCourseAndBothRunsReportTheSame) {
    std::string reports[2], errs[2];
    ASSERT_NO_FATAL_FAILURE(
        RunBoth("demo:POMUMAIN:c5:own", std::to_string(fixture::kSampleKarateDemoFrames), {}, reports, errs));
    EXPECT_EQ(reports[0], reports[1]);
    const std::string& report = reports[0];
    EXPECT_EQ(KarateReportValue(report, "blocks"), "0") << report;
    EXPECT_EQ(KarateReportValue(report, "gardenload"), "loaded") << report;
    // The karate area, then the neutral garden it leaves for.
    EXPECT_EQ(KarateReportValue(report, "areas").rfind("10,1", 0), 0u) << report;
    // karate=: best progress 5 (5 x course 0 + five opponents), class 1,
    // class wins 0 (reset by the promotion), five bouts, five wins.
    EXPECT_EQ(KarateReportValue(report, "karate"), "5,1,0,5,5,0,0") << report;
}

}  // namespace
