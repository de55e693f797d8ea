// The sample tree's story pursuit as its demo plays it: "demo:stg70" run as a
// whole program twice side by side. Both exit reports agree and hold no
// block; the debug output says, once each, the intro's end, a check gate
// extending the time limit, an obstacle car knocked away, the pursued vehicle
// coming into reach and caught, and the result screen's start; the report's
// kart line shows the one kart with its two gates and the stage's end (the
// result panel's code 1). Runs the built program and the fixture builder
// (paths in KORVALE_TEST_PROGRAM and KORVALE_FIXTURE_PROGRAM).
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/support/child_process.h"
#include "tests/support/twin_demo.h"

namespace {

constexpr int kStoryRunFrames = 3400;

std::string StoryReportValue(const std::string& report, const std::string& key) {
    const size_t at = report.find(" " + key + "=");
    if (at == std::string::npos) return "";
    const size_t from = at + key.size() + 2;
    return report.substr(from, report.find_first_of(" \n", from) - from);
}

int Occurrences(const std::string& text, const std::string& line) {
    int n = 0;
    for (size_t at = text.find(line); at != std::string::npos; at = text.find(line, at + line.size())) ++n;
    return n;
}

class CartStoryDemoTest : public demotest::TwinDemoTest {};

TEST_F(CartStoryDemoTest, TheKartPassesTheGatesKnocksACarAwayAndCatchesTheVehicle) {
    std::string reports[2], errs[2];
    ASSERT_NO_FATAL_FAILURE(RunBoth("demo:stg70", std::to_string(kStoryRunFrames), {}, reports, errs));
    EXPECT_EQ(reports[0], reports[1]);
    const std::string& report = reports[0];
    EXPECT_EQ(report.rfind("window=0 frames=" + std::to_string(kStoryRunFrames) + " blocks=0 ", 0), 0u) << report;
    // One kart (slot 0) with two gates passed; the play ended by the result
    // panel (code 1).
    const std::string kart = StoryReportValue(report, "kart");
    EXPECT_EQ(kart.substr(0, kart.find('@')), "0") << report;
    EXPECT_EQ(StoryReportValue(report, "kartlaps"), "2") << report;
    EXPECT_EQ(StoryReportValue(report, "kartend").substr(0, 2), "1@") << report;
    for (int run = 0; run < 2; ++run) {
        SCOPED_TRACE(run);
        const std::string& err = errs[run];
        for (const char* line :
             {"kart: the story intro is over\n", "kart: a check gate extends the time limit\n",
              "kart: an obstacle car is knocked away\n", "kart: the pursued vehicle comes into reach\n",
              "kart: the pursued vehicle is caught\n", "kart: the story's result screen starts\n"})
            EXPECT_EQ(Occurrences(err, line), 1) << line << err.substr(0, 4000);
        // The intro ends before the vehicle comes, which comes before the catch.
        EXPECT_LT(err.find("kart: the story intro is over"), err.find("kart: the pursued vehicle comes into reach"));
        EXPECT_LT(err.find("kart: the pursued vehicle comes into reach"),
                  err.find("kart: the pursued vehicle is caught"));
        EXPECT_LT(err.find("kart: the pursued vehicle is caught"), err.find("kart: the story's result screen starts"));
        EXPECT_EQ(err.find("time over"), std::string::npos);
    }
}

}  // namespace
