// The garden with toys over the sample tree's "garden_toys.bin" as the garden
// save file, in the neutral garden (KORVALE_GARDEN_AREA=1), with the garden
// demo "demo90_toys.bin" in place of the stage's own (KORVALE_DEMO_FILE), run
// as a whole program twice side by side, headless: the player calls, and a
// creature that likes him runs to him; he lifts the ball and throws it, and
// a creature chases it; a creature knocks the TV on and others watch it; one
// blows bubbles. The probed frames show the bubbles in the air and the TV's screen
// in a programme's picture while it plays and in its off picture after it
// has switched itself off; both exit reports agree, count the decisions and
// hold no block.
// The whole-program runs take the built program and the fixture builder
// (paths in KORVALE_TEST_PROGRAM and KORVALE_FIXTURE_PROGRAM).
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <cstdio>
#include <cstdlib>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "src/pomu/al_garden_save.h"
#include "tests/support/garden_file_place.h"
#include "tests/support/probe_picture.h"
#include "tests/support/twin_demo.h"
#include "tools/fixture/sample_garden_toys_save.h"
#include "tools/fixture/sample_garden_tv.h"

namespace {

// Garden frames run about two ahead of the demo's steps.
constexpr int kToysFramesAhead = 2;
// The TV's screen picture while it is off.
constexpr int kToysTvOffPicture = 15;

std::string ToysReportValue(const std::string& report, const std::string& key) {
    const size_t at = report.find(" " + key + "=");
    if (at == std::string::npos) return {};
    const size_t from = at + key.size() + 2;
    return report.substr(from, report.find_first_of(" \n", from) - from);
}

// The debug output's behaviour lines "garden: creature N behaviour NAME at
// frame F at (x, y, z)", in order.
struct ToysLine {
    int creature;
    std::string name;
    unsigned frame;
    float x, y, z;
};

std::vector<ToysLine> ToysLines(const std::string& err) {
    std::vector<ToysLine> out;
    std::istringstream in(err);
    for (std::string line; std::getline(in, line);) {
        ToysLine b{0, {}, 0, 0.0f, 0.0f, 0.0f};
        char name[64] = {};
        if (std::sscanf(line.c_str(), "garden: creature %d behaviour %63s at frame %u at (%f, %f, %f)", &b.creature,
                        name, &b.frame, &b.x, &b.y, &b.z) == 6) {
            b.name = name;
            out.push_back(b);
        }
    }
    return out;
}

float ToysFlatDistance(const ToysLine& b, float x, float z) { return std::hypot(b.x - x, b.z - z); }

// The pixels of a picture in the full-bright hue of a texture of the toy
// archive: saturated (the darkest channel under a quarter of the brightest)
// and bright enough, with the hue within 5 degrees of the texture's (the
// pictures' hues lie 21 degrees apart). The
// screen is lit, which scales its colour but keeps its hue.
int ToysHuePixels(const ProbePicture& pic, int texture) {
    const uint32_t argb = fixture::SampleToyTextureColour(texture);
    auto hueOf = [](float r, float g, float b) {
        const float hi = std::fmax(r, std::fmax(g, b)), lo = std::fmin(r, std::fmin(g, b));
        if (hi - lo <= 0.0f) return -1.0f;
        float h = hi == r ? (g - b) / (hi - lo) : hi == g ? 2.0f + (b - r) / (hi - lo) : 4.0f + (r - g) / (hi - lo);
        h *= 60.0f;
        return h < 0.0f ? h + 360.0f : h;
    };
    const float want = hueOf(float((argb >> 16) & 0xFF), float((argb >> 8) & 0xFF), float(argb & 0xFF));
    return pic.Count(0, 0, pic.width, pic.height, [&](uint8_t r, uint8_t g, uint8_t b) {
        const int hi = std::max({r, g, b}), lo = std::min({r, g, b});
        if (hi < 64 || lo * 4 > hi) return false;
        float d = std::fabs(hueOf(r, g, b) - want);
        if (d > 180.0f) d = 360.0f - d;
        return d <= 5.0f;
    });
}

// The white pixels of the upper half of a picture: the bubbles' sprites in the
// air (the sample garden's sky is black, its ground and blocks coloured).
int ToysWhiteSkyPixels(const ProbePicture& pic) {
    return pic.Count(0, 0, pic.width, pic.height / 2,
                     [](uint8_t r, uint8_t g, uint8_t b) { return r > 230 && g > 230 && b > 230; });
}

class GardenToysDemoTest : public demotest::TwinDemoTest {
protected:
    void SetUp() override {
        TwinDemoTest::SetUp();
        if (IsSkipped() || HasFatalFailure()) return;
        for (const std::string& game : games_) ASSERT_TRUE(gardenfile::PlaceTreeRecordIn(game, "garden_toys.bin"));
        setenv("KORVALE_GARDEN_AREA", "1", 1);
        setenv("KORVALE_DEMO_FILE", "demo90_toys.bin", 1);
    }
    void TearDown() override {
        unsetenv("KORVALE_DEMO_FILE");
        unsetenv("KORVALE_GARDEN_AREA");
        TwinDemoTest::TearDown();
    }
};

TEST_F(GardenToysDemoTest, TheCreaturesAnswerTheCallChaseTheBallWatchTheTvAndBlowBubbles) {
    const fixture::ToysDemoMarks marks = fixture::SampleGardenToysDemoMarks();
    // Probed steps: the bubbles a little into the look at them, the TV's
    // screen a while into the stand in front of it, and late in that stand,
    // after the TV (knocked on before the player leaves for the ball) has
    // played its 3,601 frames and switched itself off.
    const int bubbles = marks.bubbleLook + 150, playing = marks.tvLook + 200;
    const int off = marks.tvLook + fixture::kToysDemoTvOffLook;
    std::string reports[2], errs[2];
    ASSERT_NO_FATAL_FAILURE(
        RunBoth("demo:POMUMAIN", std::to_string(marks.end + 600), {bubbles, playing, off}, reports, errs));
    EXPECT_EQ(reports[0], reports[1]);
    const std::string& report = reports[0];
    EXPECT_EQ(ToysReportValue(report, "blocks"), "0") << report;
    EXPECT_EQ(ToysReportValue(report, "gardenload"), "loaded") << report;
    EXPECT_EQ(ToysReportValue(report, "areas").rfind("1:", 0), 0u) << report;
    EXPECT_EQ(errs[0].find("KORVALE_DEMO_FILE refused"), std::string::npos) << errs[0];
    EXPECT_EQ(errs[0].find("of KORVALE_DEMO_FILE not read"), std::string::npos) << errs[0];
    // decisions=: the decisions made, then the rows that won them; the TV was
    // watched by a decision of its row (11) or reached by the toy row (13).
    const std::string decisions = ToysReportValue(report, "decisions");
    const size_t slash = decisions.find('/');
    ASSERT_NE(slash, std::string::npos) << report;
    EXPECT_GT(std::atoi(decisions.c_str()), 8) << report;
    const std::string rows = "," + decisions.substr(slash + 1);
    EXPECT_TRUE(rows.find(",11:") != std::string::npos || rows.find(",13:") != std::string::npos) << report;

    const std::vector<ToysLine> lines = ToysLines(errs[0]);
    // The call: a creature hears it and runs to the player, ending within 10
    // of where he stands.
    const unsigned callFrame = unsigned(marks.call + kToysFramesAhead);
    int caller = -1;
    for (size_t i = 0; i < lines.size() && caller < 0; ++i) {
        if (lines[i].name != "AL_BehaviorRunToPlayer" || lines[i].frame < callFrame) continue;
        for (size_t j = i + 1; j < lines.size(); ++j) {
            if (lines[j].creature != lines[i].creature) continue;
            if (ToysFlatDistance(lines[j], fixture::kToysDemoCallX, fixture::kToysDemoCallZ) < 10.0f)
                caller = lines[i].creature;
            break;
        }
    }
    EXPECT_GE(caller, 0) << "no creature ran to the player";
    // The ball: the player lifts it (action 19), stands holding it (21) and
    // throws it (20 standing, 26 running), in that order among his actions,
    // and after the throw a creature chases it.
    const std::string actions = "," + ToysReportValue(report, "actions") + ",";
    const size_t lifted = actions.find(",19,21,");
    ASSERT_NE(lifted, std::string::npos) << report;
    const size_t thrown = std::min(actions.find(",20,", lifted), actions.find(",26,", lifted));
    ASSERT_NE(thrown, std::string::npos) << report;
    // The throw ends: he runs on afterwards.
    EXPECT_NE(actions.find(",1,", thrown + 1), std::string::npos) << report;
    bool chased = false;
    for (const ToysLine& b : lines)
        if (b.name == "AL_BehaviorChaseBall" && b.frame > unsigned(marks.toss)) chased = true;
    EXPECT_TRUE(chased) << "no creature chased the ball";
    // The TV: a creature reaches out to it (within 6 of the set) and watches,
    // and another creature watches it too.
    int knocker = -1;
    for (const ToysLine& b : lines)
        if (b.name == "AL_BehaviorTouchFront" && ToysFlatDistance(b, fixture::kToysTvX, fixture::kToysTvZ) < 6.0f &&
            knocker < 0)
            knocker = b.creature;
    ASSERT_GE(knocker, 0) << "no creature reached the TV";
    // The off picture is probed after the TV's programme has run out (24
    // frames of warming up, 3,601 of play, 24 of switching off after the
    // knock) and before anything reaches the set again.
    unsigned knocked = 0, again = ~0u;
    for (const ToysLine& b : lines) {
        if (b.name != "AL_BehaviorTouchFront" || ToysFlatDistance(b, fixture::kToysTvX, fixture::kToysTvZ) >= 6.0f)
            continue;
        if (knocked == 0) knocked = b.frame;
        else if (b.frame > knocked + 3600 && again == ~0u) again = b.frame;
    }
    const unsigned offFrame = unsigned(off + kToysFramesAhead);
    EXPECT_GT(offFrame, knocked + 24 + 3601 + 24) << "the TV is still on at the off probe";
    EXPECT_LT(offFrame, again) << "a creature reached the TV again before the off probe";
    std::set<int> watchers;
    for (const ToysLine& b : lines)
        if (b.name == "AL_BehaviorWatchTv") watchers.insert(b.creature);
    EXPECT_EQ(watchers.count(knocker), 1u);
    EXPECT_GE(watchers.size(), 2u) << "nobody else watched";
    // The bubbles: a creature blows them.
    bool blown = false;
    for (const ToysLine& b : lines)
        if (b.name == "AL_SkillBlowBubbles") blown = true;
    EXPECT_TRUE(blown);

    for (int run = 0; run < 2; ++run) {
        SCOPED_TRACE(run);
        // The bubbles float in the sky above the garden.
        const ProbePicture air = Frame(90, run, bubbles);
        ASSERT_GT(air.width, 0);
        EXPECT_GT(ToysWhiteSkyPixels(air), 400);
        // The TV's screen, seen from where the player stands still: in a
        // programme's picture while it plays (sports 1-5, cartoon 6-8, drama
        // 9-11 or noise 16-17) that the later frame does not show, then back
        // in its off picture 15, which the playing frame does not show.
        const ProbePicture on = Frame(90, run, playing), gone = Frame(90, run, off);
        ASSERT_GT(on.width, 0);
        ASSERT_GT(gone.width, 0);
        int programme = 0;
        for (int t : {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 16, 17})
            programme = std::max(programme, ToysHuePixels(on, t) - ToysHuePixels(gone, t));
        EXPECT_GT(programme, 100);
        EXPECT_GT(ToysHuePixels(gone, kToysTvOffPicture) - ToysHuePixels(on, kToysTvOffPicture), 100);
    }
}

// The record passes the load's validation unchanged and holds every toy bit
// and its eight creatures in the neutral garden.
TEST(GardenToysRecord, ValidatesUnchangedWithEveryToyAndEightCreatures) {
    fixture::GardenSaveFixture record = fixture::SampleGardenToysRecord();
    ASSERT_EQ(record.data.size(), sizeof(GardenRecord));
    GardenRecord garden;
    std::memcpy(&garden, record.data.data(), sizeof garden);
    EXPECT_EQ(AL_ValidateGardenData(&garden), 0);
    EXPECT_EQ(std::memcmp(&garden, record.data.data(), sizeof garden), 0);
    uint32_t toys = 0;
    for (int i = 0; i < 4; ++i) toys |= uint32_t(record.data[16 + size_t(i)]) << (8 * i);
    EXPECT_EQ(toys, 0x7Fu);
    int creatures = 0;
    for (int s = 0; s < 24; ++s) {
        const uint8_t* slot = record.data.data() + 2660 + size_t(s) * 2048;
        if (slot[128] != 0 && slot[129] == 1 && slot[132] == 0xFF) ++creatures;
    }
    EXPECT_EQ(creatures, 8);
}

}  // namespace
