// The garden race over the sample tree's "garden_life.bin" as the garden save
// file, entered straight at the race area (KORVALE_GARDEN_AREA=4):
//  - as a whole program twice side by side, headless: every racer takes to
//    the water where the strip dips below the surface (progress 20 to 22) and
//    the two exit reports agree, the race's results (order, the player's time,
//    its best time) among them;
//  - in process, off-screen frames: the racers on the course once the race
//    runs, and the first three on the podium.
// The whole-program runs take the built program and the fixture builder
// (paths in KORVALE_TEST_PROGRAM and KORVALE_FIXTURE_PROGRAM).
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "platform/crt.h"
#include "src/camera/camera.h"
#include "src/kernel/fade.h"
#include "src/kernel/task.h"
#include "src/land/c_colli.h"
#include "src/land/land.h"
#include "src/land/landcoll.h"
#include "src/object/objects.h"
#include "src/player/player.h"
#include "src/pomu/pomu_mode.h"
#include "src/pomu/pomu_standins.h"
#include "src/pomu/pomu_work.h"
#include "src/pomu/stg_race/race_master.h"
#include "tests/support/garden_file_place.h"
#include "tests/support/garden_save_file.h"
#include "tests/support/sample_scene.h"
#include "tests/support/twin_demo.h"

namespace {

// The race is over well before: about 1,000 frames of opening, the course,
// 1,000 of podium.
constexpr int kRaceDemoFrames = 6000;

// The sample strip: its line starts at z -214 (kind 0's start, the lanes 5
// behind) and runs towards -z, 10 a progress unit; the surface of kind 0's
// water lies at -47 over progress 20 to 22, and a racer swims once it is more
// than 1.5 below it.
constexpr float kDemoWaterFrom = 20.0f, kDemoWaterTo = 22.0f;
constexpr float kDemoSwimBelow = -47.0f - 1.5f;

std::string DemoReportValue(const std::string& report, const std::string& key) {
    const size_t at = report.find(" " + key + "=");
    if (at == std::string::npos) return {};
    const size_t from = at + key.size() + 2;
    return report.substr(from, report.find_first_of(" \n", from) - from);
}

// One "race: racer S swims at frame F at progress P (x, y, z)" line.
struct DemoSwim {
    int slot;
    unsigned frame;
    float progress, x, y, z;
};

std::vector<DemoSwim> DemoSwims(const std::string& err) {
    std::vector<DemoSwim> out;
    std::istringstream in(err);
    for (std::string line; std::getline(in, line);) {
        DemoSwim s{};
        if (std::sscanf(line.c_str(), "race: racer %d swims at frame %u at progress %f (%f, %f, %f)", &s.slot, &s.frame,
                        &s.progress, &s.x, &s.y, &s.z) == 6)
            out.push_back(s);
    }
    return out;
}

// "m:ss:ff" as frames, -1 when it does not read.
int DemoTimeFrames(const std::string& text) {
    int m = -1, s = -1, f = -1;
    char tail = 0;
    if (std::sscanf(text.c_str(), "%d:%d:%d%c", &m, &s, &f, &tail) != 3) return -1;
    if (m < 0 || s < 0 || s > 59 || f < 0 || f > 59) return -1;
    return (m * 60 + s) * 60 + f;
}

class GardenRaceDemoTest : public demotest::TwinDemoTest {
protected:
    void SetUp() override {
        TwinDemoTest::SetUp();
        if (IsSkipped() || HasFatalFailure()) return;
        for (const std::string& game : games_) ASSERT_TRUE(gardenfile::PlaceTreeRecordIn(game, "garden_life.bin"));
        setenv("KORVALE_GARDEN_AREA", "4", 1);
        unsetenv("KORVALE_RACE");
    }
    void TearDown() override {
        unsetenv("KORVALE_GARDEN_AREA");
        TwinDemoTest::TearDown();
    }
};

TEST_F(GardenRaceDemoTest, RacersSwimTheDipAndTwoRunsReportTheSameResults) {
    std::string reports[2], errs[2];
    ASSERT_NO_FATAL_FAILURE(RunBoth("mode:POMUMAIN", std::to_string(kRaceDemoFrames), {}, reports, errs));
    EXPECT_EQ(reports[0], reports[1]);
    const std::string& report = reports[0];
    EXPECT_EQ(DemoReportValue(report, "blocks"), "0") << report;
    EXPECT_EQ(DemoReportValue(report, "gardenload"), "loaded") << report;
    EXPECT_EQ(DemoReportValue(report, "garden").size(), 8u) << report;
    // The race area, then the entrance it leaves for.
    EXPECT_EQ(DemoReportValue(report, "areas").rfind("4,5", 0), 0u) << report;
    // race=: the eight slots once each by finishing position, the player's
    // time, and its best time of group 0, which the race set (the record's
    // creature had none).
    const std::string race = DemoReportValue(report, "race");
    const size_t at = race.find('@'), slash = race.find('/');
    ASSERT_NE(at, std::string::npos) << report;
    ASSERT_NE(slash, std::string::npos) << report;
    std::vector<int> order;
    {
        std::istringstream in(race.substr(0, at));
        for (std::string v; std::getline(in, v, ',');) order.push_back(std::atoi(v.c_str()));
    }
    ASSERT_EQ(order.size(), 8u) << report;
    EXPECT_EQ(std::set<int>(order.begin(), order.end()), (std::set<int>{0, 1, 2, 3, 4, 5, 6, 7})) << report;
    const int player = DemoTimeFrames(race.substr(at + 1, slash - at - 1));
    const int best = DemoTimeFrames(race.substr(slash + 1));
    EXPECT_GT(player, 0) << report;
    EXPECT_EQ(best, player) << report;
    // At 60 frames a second the course of 27 units takes the slowest racer
    // well under a minute and the fastest more than ten seconds.
    EXPECT_GT(player, 10 * 60) << report;
    EXPECT_LT(player, 60 * 60) << report;
    for (int i = 0; i < 2; ++i) {
        SCOPED_TRACE(i);
        // Every racer swims, entering the water inside the dip's
        // progress and below the surface; the runs say the same.
        const std::vector<DemoSwim> swims = DemoSwims(errs[i]);
        std::set<int> slots;
        for (const DemoSwim& s : swims) {
            slots.insert(s.slot);
            EXPECT_GE(s.progress, kDemoWaterFrom) << s.slot;
            EXPECT_LT(s.progress, kDemoWaterTo) << s.slot;
            EXPECT_LT(s.y, kDemoSwimBelow) << s.slot;
            // On the strip (x 265 to 305).
            EXPECT_GT(s.x, 265.0f) << s.slot;
            EXPECT_LT(s.x, 305.0f) << s.slot;
        }
        EXPECT_EQ(slots, (std::set<int>{0, 1, 2, 3, 4, 5, 6, 7})) << errs[i];
    }
    const std::vector<DemoSwim> a = DemoSwims(errs[0]), b = DemoSwims(errs[1]);
    ASSERT_EQ(a.size(), b.size());
    for (size_t k = 0; k < a.size(); ++k) {
        EXPECT_EQ(a[k].slot, b[k].slot) << k;
        EXPECT_EQ(a[k].frame, b[k].frame) << k;
    }
}

// ---- In process ----

struct DemoRgb {
    int r, g, b;
};
DemoRgb DemoChannels(uint32_t c) { return {int((c >> 16) & 0xFF), int((c >> 8) & 0xFF), int(c & 0xFF)}; }
// The sample creature's body: blue well over red and over green.
bool DemoIsBody(const DemoRgb& c) { return c.b > c.r + 60 && c.b > c.g && c.b > 120; }
// The race strip's floor (120, 170, 90), lit: green over both.
bool DemoIsStrip(const DemoRgb& c) { return c.g > c.r + 20 && c.g > c.b + 20; }

void DemoNoEffect(int32_t) {}

class GardenRaceSceneTest : public sampletest::SampleTreeScene {
protected:
    void SetUp() override {
        SampleTreeScene::SetUp();
        if (HasFatalFailure()) return;
        setenv("KORVALE_GARDEN_AREA", "4", 1);
        setenv("KORVALE_RACE", "0,0,0", 1);
        CollisionResetAll();  // nothing an earlier scene registered stays in the collision lists
        crt::srand(3);
        gardenfile::ResetGardenMode();
        AL_EffectPlayer = DemoNoEffect;
        player_ = ObjectWork{};
        PlayerObjectWorks[0] = &player_;
        PomuMainConstructor();
    }
    void TearDown() override {
        FreeObjectTasks();
        PomuMainDestructor();
        FreeAllTasks();
        PlayerObjectWorks[0] = nullptr;
        PlayerWorks[0] = nullptr;
        unsetenv("KORVALE_GARDEN_AREA");
        unsetenv("KORVALE_RACE");
        SampleTreeScene::TearDown();
    }
    void StartModeTask() {
        ASSERT_TRUE(gardenfile::PlaceTreeRecord("garden_life.bin"));
        ASSERT_NE(gardenfile::RunGardenModeToPlay(), nullptr);
        ASSERT_EQ(AL_CurrentArea, kAreaRace);
    }
    void Step() {
        for (int32_t level = 0; level <= 5; ++level) ExecTaskLevel(level);
        CollisionPass();
        UpdateLandPolygonCache();
        SweepDeferredFree(0);
    }
    // Steps until the race state is `state` (false after `limit` frames).
    bool StepTo(int32_t state, int limit) {
        for (int i = 0; i < limit; ++i) {
            if (ALR_RaceState() == state) return true;
            Step();
        }
        return ALR_RaceState() == state;
    }
    // An off-screen frame from above and a little behind `p` (+z) looking
    // down at it: whether the body is seen at p + 1 up (the pixel given).
    DemoRgb BodyPixel(const VxVector& p, float above, float behind) {
        const VxVector eye{p.x, p.y + above, p.z + behind};
        const VxVector look{0.0f, -above, -behind};
        const std::vector<uint8_t> picture = ShootFromTestCamera(eye, look);
        sampletest::DumpPicturesWhenAsked("KORVALE_RACE_PICTURE", {&picture});
        return DemoChannels(PixelOfWorldPoint(picture, eye, look, {p.x, p.y + 1.0f, p.z}));
    }
    DemoRgb PixelAt(const VxVector& from, float above, float behind, const VxVector& p) {
        const VxVector eye{from.x, from.y + above, from.z + behind};
        const VxVector look{0.0f, -above, -behind};
        const std::vector<uint8_t> picture = ShootFromTestCamera(eye, look);
        sampletest::DumpPicturesWhenAsked("KORVALE_RACE_WIDE_PICTURE", {&picture});
        return DemoChannels(PixelOfWorldPoint(picture, eye, look, p));
    }
    // The pixels within 30 of `racer`'s projected position that change when
    // it is not drawn: two frames from `eye` along `look`, with and without
    // its display callbacks.
    int RacerDrawnPixels(Task* racer, const VxVector& eye, const VxVector& look) {
        const std::vector<uint8_t> shown = ShootFromTestCamera(eye, look);
        const TaskCallback saved[5] = {racer->display, racer->display3, racer->sortedDisplay, racer->display4,
                                       racer->display5};
        racer->display = racer->display3 = racer->sortedDisplay = racer->display4 = racer->display5 = EmptyFunction;
        const std::vector<uint8_t> hidden = ShootFromTestCamera(eye, look);
        racer->display = saved[0];
        racer->display3 = saved[1];
        racer->sortedDisplay = saved[2];
        racer->display4 = saved[3];
        racer->display5 = saved[4];
        sampletest::DumpPicturesWhenAsked("KORVALE_RACE_PODIUM_PICTURE", {&shown, &hidden});
        int px = 0, py = 0;
        ProjectWorldPoint(eye, look, racer->objectWork->pos, &px, &py);
        int changed = 0;
        for (int y = std::max(0, py - 30); y < std::min(480, py + 30); ++y)
            for (int x = std::max(0, px - 30); x < std::min(640, px + 30); ++x)
                if ((Pixel(shown, x, y) & 0xFFFFFFu) != (Pixel(hidden, x, y) & 0xFFFFFFu)) ++changed;
        return changed;
    }
    ObjectWork player_{};
};

TEST_F(GardenRaceSceneTest, RacersRunOnTheCourseAndTheFirstThreeStandOnThePodium) {
    ASSERT_NO_FATAL_FAILURE(StartModeTask());
    ASSERT_TRUE(StepTo(kRaceStateRunning, 3000)) << "state " << ALR_RaceState();
    for (int i = 0; i < 240; ++i) Step();
    ASSERT_EQ(ALR_RaceState(), kRaceStateRunning);
    const int32_t cameras = CameraCountInUse;
    CameraCountInUse = 0;
    FadeColour = 0;
    // Each racer on the strip, on its way (past the start line): seen from
    // above as the body, and the strip 9 ahead of the field's leader is the
    // strip's floor.
    float lead = 0.0f;
    VxVector leader{};
    for (int s = 0; s < kRaceSlots; ++s) {
        SCOPED_TRACE(s);
        const PomuWork* w = PomuWorkOf(RacerTable[s].task);
        ASSERT_NE(w, nullptr);
        const VxVector p = w->object.pos;
        EXPECT_GT(p.x, 265.0f);
        EXPECT_LT(p.x, 305.0f);
        EXPECT_LT(p.z, -214.0f);
        EXPECT_NEAR(p.y, -20.0f, 1.5f);
        if (s == 0 || p.z < leader.z) {
            leader = p;
            lead = w->courseProgress;
        }
        const DemoRgb body = BodyPixel(p, 12.0f, 5.0f);
        EXPECT_TRUE(DemoIsBody(body)) << body.r << "," << body.g << "," << body.b;
    }
    EXPECT_GT(lead, 0.0f);
    const DemoRgb strip = PixelAt(leader, 20.0f, 10.0f, {leader.x, -20.0f, leader.z - 9.0f});
    EXPECT_TRUE(DemoIsStrip(strip)) << strip.r << "," << strip.g << "," << strip.b;
    EXPECT_FALSE(DemoIsBody(strip)) << strip.r << "," << strip.g << "," << strip.b;
    CameraCountInUse = cameras;

    // The podium: the first three on their places, each seen as the body;
    // the other five stand away from them.
    ASSERT_TRUE(StepTo(kRaceStatePodium, 6000)) << "state " << ALR_RaceState();
    for (int i = 0; i < 30; ++i) Step();
    ASSERT_EQ(ALR_RaceState(), kRaceStatePodium);
    CameraCountInUse = 0;
    FadeColour = 0;
    const float places[3][3] = {{-181.2f, -15.0f, -570.0f}, {-172.3f, -19.0f, -582.0f}, {-171.3f, -21.5f, -558.0f}};
    for (int place = 0; place < 3; ++place) {
        SCOPED_TRACE(place);
        const PomuWork* w = PomuWorkOf(RaceResults[place]);
        ASSERT_NE(w, nullptr);
        const VxVector p = w->object.pos;
        EXPECT_NEAR(p.x, places[place][0], 0.5f);
        EXPECT_NEAR(p.y, places[place][1], 1.0f);
        EXPECT_NEAR(p.z, places[place][2], 0.5f);
        // Drawn there: seen from high above the podium, the frame changes
        // around it when it is left out; its podium's floor is seen 3 to
        // its side.
        const VxVector eye{-165.0f, 40.0f, -570.0f};
        const VxVector look{0.0f, -40.0f, -0.5f};
        EXPECT_GT(RacerDrawnPixels(RaceResults[place], eye, look), 20);
        const DemoRgb floor = PixelAt(p, 10.0f, 4.0f, {p.x + 3.0f, p.y, p.z});
        EXPECT_TRUE(DemoIsStrip(floor)) << floor.r << "," << floor.g << "," << floor.b;
    }
    for (int place = 3; place < kRaceSlots; ++place) {
        const PomuWork* w = PomuWorkOf(RaceResults[place]);
        ASSERT_NE(w, nullptr) << place;
        EXPECT_GT(w->object.pos.x, -160.0f) << place;
    }
    CameraCountInUse = cameras;
}

}  // namespace
