// The garden's life cycle over the sample tree's "garden_cycle.bin" as the
// garden save file, in the neutral garden (KORVALE_GARDEN_AREA=1), with the
// garden demo "demo90_cycle.bin" in place of the stage's own
// (KORVALE_DEMO_FILE), run as a whole program twice side by side, headless:
// the pending things of the record pop out of the player (their icons, in the
// row along the screen's foot, shown early and gone from a later probed
// frame); the player lifts a creature, carries it onto the going-out machine
// and the garden goes out and comes back with the creature in front of the
// machine; both exit reports agree, hold no block, count the record's trees
// by stage and give the life counts after the fruit.
// The whole-program runs take the built program and the fixture builder
// (paths in KORVALE_TEST_PROGRAM and KORVALE_FIXTURE_PROGRAM).
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <sstream>
#include <string>
#include <vector>

#include "src/pomu/al_garden_save.h"
#include "src/pomu/pomu_data.h"
#include "tests/support/garden_file_place.h"
#include "tests/support/probe_picture.h"
#include "tests/support/twin_demo.h"
#include "tools/fixture/sample_garden_cycle.h"

namespace {

constexpr int kCycleDemoFrames = 2700;
// A run only as long as the first pending things take to pop out: the
// going-out area and the second visit of the garden count their steps from 0
// again, so an early probed step of the whole run shows the last of them.
constexpr int kCycleShortFrames = 600;
// Probed steps: the first pending things' icons still show (one pops out
// every 17 frames, the last entry first), and long after they have all
// popped out (reached only in the first visit, before the going-out).
constexpr int kCycleIconsShown = 40;
constexpr int kCycleIconsGone = 700;

// Whether the row's icon i (a 32-pixel square centred on (64 + 40 i, 424) of
// the 640 x 480 screen, widened pictures keeping the 4:3 screen in their
// middle) stands out from the ground 30 pixels above it.
bool CycleIconShows(const ProbePicture& pic, int i) {
    const float scale = float(pic.height) / 480.0f;
    const int x = int((float(pic.width) - 640.0f * scale) / 2.0f + float(64 + 40 * i) * scale);
    const int y = int(424.0f * scale), above = int(394.0f * scale);
    const uint8_t* a = pic.At(x, y);
    const uint8_t* b = pic.At(x, above);
    int diff = 0;
    for (int c = 0; c < 3; ++c) diff += a[c] > b[c] ? a[c] - b[c] : b[c] - a[c];
    return diff > 24;
}

std::string CycleReportValue(const std::string& report, const std::string& key) {
    const size_t at = report.find(" " + key + "=");
    if (at == std::string::npos) return {};
    const size_t from = at + key.size() + 2;
    return report.substr(from, report.find_first_of(" \n", from) - from);
}

// The debug output's garden behaviour lines "garden: creature N behaviour
// NAME at frame F at (x, y, z)", in order, with the area visit each falls in
// (each load of the neutral garden starts a visit).
struct CycleBehaviourLine {
    int visit, creature;
    std::string name;
    float x, y, z;
};

std::vector<CycleBehaviourLine> CycleBehaviourLines(const std::string& err) {
    std::vector<CycleBehaviourLine> out;
    int visit = 0;
    std::istringstream in(err);
    for (std::string line; std::getline(in, line);) {
        if (line == "PomuStgNeut Constructor") ++visit;
        CycleBehaviourLine b{visit, 0, {}, 0.0f, 0.0f, 0.0f};
        char name[64] = {};
        unsigned frame = 0;
        if (std::sscanf(line.c_str(), "garden: creature %d behaviour %63s at frame %u at (%f, %f, %f)", &b.creature,
                        name, &frame, &b.x, &b.y, &b.z) == 6) {
            b.name = name;
            out.push_back(b);
        }
    }
    return out;
}

std::vector<int> CycleNumbers(const std::string& text) {
    std::vector<int> out;
    std::istringstream in(text);
    for (std::string n; std::getline(in, n, ',');) out.push_back(std::atoi(n.c_str()));
    return out;
}

// A creature's body: blue well above red and at least green.
bool CycleIsBody(const uint8_t* c) { return c[2] > c[0] + 60 && c[2] > c[1] && c[2] > 120; }
// The egg's shell: pale, red above green above blue.
bool CycleIsEgg(const uint8_t* c) { return c[0] > 200 && c[1] > 190 && c[2] > 150 && c[0] >= c[1] && c[1] > c[2]; }
// The garden tree's fruit: a dark grey cube (every channel alike).
bool CycleIsFruit(const uint8_t* c) {
    const int lo = std::min({c[0], c[1], c[2]}), hi = std::max({c[0], c[1], c[2]});
    return lo >= 35 && hi <= 100 && hi - lo <= 8;
}

// A box of a picture (pixels from x0 to x1 and y0 to y1, ends excluded).
struct CycleBox {
    int x0 = 0, y0 = 0, x1 = 0, y1 = 0;
    bool Empty() const { return x1 <= x0 || y1 <= y0; }
};

// The pixels of the box (the whole picture for an empty one) that match, and
// the box they span.
template <typename Match>
int CycleCount(const ProbePicture& pic, Match match, CycleBox within = {}, CycleBox* span = nullptr) {
    if (within.Empty()) within = {0, 0, pic.width, pic.height};
    int n = 0;
    CycleBox found{within.x1, within.y1, within.x0, within.y0};
    for (int y = std::max(0, within.y0); y < std::min(pic.height, within.y1); ++y)
        for (int x = std::max(0, within.x0); x < std::min(pic.width, within.x1); ++x) {
            if (!match(pic.At(x, y))) continue;
            ++n;
            found = {std::min(found.x0, x), std::min(found.y0, y), std::max(found.x1, x + 1),
                     std::max(found.y1, y + 1)};
        }
    if (span != nullptr) *span = found;
    return n;
}

// Both runs in the neutral garden (KORVALE_GARDEN_AREA=1) over a record of
// the sample tree as the garden save file, with a demo file of the sample
// tree in place of the stage's own (KORVALE_DEMO_FILE).
class CycleTwinDemoTest : public demotest::TwinDemoTest {
protected:
    CycleTwinDemoTest(const char* record, const char* demo) : record_(record), demo_(demo) {}
    void SetUp() override {
        TwinDemoTest::SetUp();
        if (IsSkipped() || HasFatalFailure()) return;
        for (const std::string& game : games_) ASSERT_TRUE(gardenfile::PlaceTreeRecordIn(game, record_));
        setenv("KORVALE_GARDEN_AREA", "1", 1);
        setenv("KORVALE_DEMO_FILE", demo_, 1);
    }
    void TearDown() override {
        unsetenv("KORVALE_DEMO_FILE");
        unsetenv("KORVALE_GARDEN_AREA");
        TwinDemoTest::TearDown();
    }
    const char* record_;
    const char* demo_;
};

class GardenCycleDemoTest : public CycleTwinDemoTest {
protected:
    GardenCycleDemoTest() : CycleTwinDemoTest("garden_cycle.bin", "demo90_cycle.bin") {}
};

// The icons of the pending things show at the screen's foot while they pop
// out, in both runs.
TEST_F(GardenCycleDemoTest, ThePendingThingsIconsShowWhileTheyPopOut) {
    std::string reports[2], errs[2];
    ASSERT_NO_FATAL_FAILURE(
        RunBoth("demo:POMUMAIN", std::to_string(kCycleShortFrames), {kCycleIconsShown}, reports, errs));
    for (int run = 0; run < 2; ++run) {
        const ProbePicture shown = Frame(90, run, kCycleIconsShown);
        ASSERT_GT(shown.width, 0);
        for (int i = 0; i < 2; ++i) EXPECT_TRUE(CycleIconShows(shown, i)) << run << " " << i;
    }
}

TEST_F(GardenCycleDemoTest, ThePendingThingsPopOutAndTheReportsCountTreesAndLife) {
    std::string reports[2], errs[2];
    ASSERT_NO_FATAL_FAILURE(
        RunBoth("demo:POMUMAIN", std::to_string(kCycleDemoFrames), {kCycleIconsGone}, reports, errs));
    EXPECT_EQ(reports[0], reports[1]);
    const std::string& report = reports[0];
    EXPECT_EQ(CycleReportValue(report, "blocks"), "0") << report;
    EXPECT_EQ(CycleReportValue(report, "gardenload"), "loaded") << report;
    // The demo named by the switch ran: the stage's own would not be read.
    EXPECT_EQ(errs[0].find("KORVALE_DEMO_FILE refused"), std::string::npos) << errs[0];
    EXPECT_EQ(errs[0].find("of KORVALE_DEMO_FILE not read"), std::string::npos) << errs[0];
    // The pending things have popped out: their icons (the first two: the
    // demo's caption may cover the others; shown early, see above) are gone.
    const ProbePicture gone = Frame(90, 0, kCycleIconsGone);
    ASSERT_GT(gone.width, 0);
    for (int i = 0; i < 2; ++i) EXPECT_FALSE(CycleIconShows(gone, i)) << i;
    // The creature is lifted in the first visit, and carried onto the
    // machine the garden goes out (area 12, the going-out area, whose menu
    // the demo leaves by its back rows) and comes back (the area list:
    // neutral garden, going-out area, neutral garden).
    EXPECT_EQ(CycleReportValue(report, "areas").rfind("1,12,1:", 0), 0u) << report;
    const std::vector<CycleBehaviourLine> lines = CycleBehaviourLines(errs[0]);
    int lifted = -1;
    for (const CycleBehaviourLine& b : lines)
        if (b.visit == 1 && b.name == "AL_BehaviorHeldStart" && lifted < 0) lifted = b.creature;
    EXPECT_GE(lifted, 0) << "no creature lifted before the trip";
    // Back in the garden the creature stands 5 in front of the machine, on
    // the block's top (10): a creature's line of the second visit within 4.5
    // to 5.5 of the machine point (72, 10, 28) horizontally, at height 10.
    bool inFront = false;
    for (const CycleBehaviourLine& b : lines) {
        if (b.visit != 2) continue;
        const float dx = b.x - 72.0f, dz = b.z - 28.0f;
        const float d = std::sqrt(dx * dx + dz * dz);
        if (d > 4.5f && d < 5.5f && std::fabs(b.y - 10.0f) < 0.5f) inFront = true;
    }
    EXPECT_TRUE(inFront) << "no creature came back in front of the machine";
    // The life counts follow the fruit after '/'.
    const std::string life = CycleReportValue(report, "life");
    const size_t slash = life.find('/');
    ASSERT_NE(slash, std::string::npos) << report;
    const std::vector<int> counts = CycleNumbers(life.substr(slash + 1));
    ASSERT_EQ(counts.size(), 4u) << report;
    for (int c : counts) EXPECT_GE(c, 0) << report;
    // trees=: the 21 plots by stage, as the record has them or grown on.
    const std::vector<int> trees = CycleNumbers(CycleReportValue(report, "trees"));
    ASSERT_EQ(trees.size(), 6u) << report;
    int plots = 0;
    for (int t : trees) plots += t;
    EXPECT_EQ(plots, 21) << report;
    EXPECT_EQ(trees[4], 0) << report;
    const std::vector<int> start = fixture::SampleGardenCycleTreeStages();
    EXPECT_EQ(trees[5], start[5]) << report;  // the garden trees never change
}

// The second record ("garden_cycle2.bin", one child, the egg and an animal)
// with its demo "demo90_cycle2.bin": the player lifts the animal on his way
// and carries it to the child, which takes it in and lets it go; the egg,
// left alone, waits out its hatching time (at least 100 seconds of garden
// frames), wobbles and hatches into a second child where it lay. The run
// ends shortly after the hatching.
class GardenCycleEggDemoTest : public CycleTwinDemoTest {
protected:
    GardenCycleEggDemoTest() : CycleTwinDemoTest("garden_cycle2.bin", "demo90_cycle2.bin") {}
};

constexpr int kCycleEggDemoFrames = 8200;

// The debug output's egg lines "garden: egg state S at frame F at (x, y, z)".
struct CycleEggLine {
    int state;
    float x, y, z;
};

std::vector<CycleEggLine> CycleEggLines(const std::string& err) {
    std::vector<CycleEggLine> out;
    std::istringstream in(err);
    for (std::string line; std::getline(in, line);) {
        CycleEggLine e{0, 0.0f, 0.0f, 0.0f};
        unsigned frame = 0;
        if (std::sscanf(line.c_str(), "garden: egg state %d at frame %u at (%f, %f, %f)", &e.state, &frame, &e.x, &e.y,
                        &e.z) == 5)
            out.push_back(e);
    }
    return out;
}

// The debug output's animal lines "garden: animal K WHAT at frame F at
// (x, y, z)", in order: WHAT is "carried" or "let go".
std::vector<std::string> CycleAnimalEvents(const std::string& err, int kind) {
    std::vector<std::string> out;
    const std::string head = "garden: animal " + std::to_string(kind) + " ";
    std::istringstream in(err);
    for (std::string line; std::getline(in, line);) {
        if (line.rfind(head, 0) != 0) continue;
        const size_t at = line.find(" at frame ");
        if (at != std::string::npos) out.push_back(line.substr(head.size(), at - head.size()));
    }
    return out;
}

TEST_F(GardenCycleEggDemoTest, TheChildTakesInTheAnimalAndTheEggHatchesIntoASecondChild) {
    std::string reports[2], errs[2];
    ASSERT_NO_FATAL_FAILURE(
        RunBoth("demo:POMUMAIN", std::to_string(kCycleEggDemoFrames), {kCycleIconsGone}, reports, errs));
    EXPECT_EQ(reports[0], reports[1]);
    const std::string& report = reports[0];
    EXPECT_EQ(CycleReportValue(report, "blocks"), "0") << report;
    EXPECT_EQ(CycleReportValue(report, "gardenload"), "loaded") << report;
    EXPECT_EQ(CycleReportValue(report, "areas").rfind("1:", 0), 0u) << report;
    // The player lifts the record's animal; the child (creature 0) goes for
    // it, takes it in from his hands and lets it go once it has taken it in.
    const std::vector<std::string> animal = CycleAnimalEvents(errs[0], fixture::kCycleAnimalKind);
    ASSERT_GE(animal.size(), 2u) << errs[0];
    EXPECT_EQ(animal[0], "carried");
    EXPECT_EQ(animal[1], "let go");
    std::vector<std::string> child;
    for (const CycleBehaviourLine& b : CycleBehaviourLines(errs[0]))
        if (b.creature == 0 && b.name.find("Animal") != std::string::npos) child.push_back(b.name);
    EXPECT_EQ(child, (std::vector<std::string>{"AL_BehaviorApproachAnimal", "AL_BehaviorTakeInAnimal"}));
    // The egg wobbles (state 3) and hatches (state 4 or 6) where it lay.
    const std::vector<CycleEggLine> eggs = CycleEggLines(errs[0]);
    ASSERT_FALSE(eggs.empty()) << errs[0];
    const CycleEggLine& laid = eggs.front();
    EXPECT_EQ(laid.state, 0);
    bool wobbled = false;
    const CycleEggLine* hatched = nullptr;
    for (const CycleEggLine& e : eggs) {
        if (e.state == 3) wobbled = true;
        if ((e.state == 4 || e.state == 6) && hatched == nullptr) hatched = &e;
    }
    EXPECT_TRUE(wobbled);
    ASSERT_NE(hatched, nullptr) << errs[0];
    // The child is born there: a creature other than the record's child
    // (creature 0) starts a born behaviour within 1 of the egg.
    bool born = false;
    for (const CycleBehaviourLine& b : CycleBehaviourLines(errs[0])) {
        if (b.creature == 0 || (b.name != "AL_BehaviorBornA" && b.name != "AL_BehaviorBornB")) continue;
        const float dx = b.x - hatched->x, dz = b.z - hatched->z;
        if (std::sqrt(dx * dx + dz * dz) < 1.0f) born = true;
    }
    EXPECT_TRUE(born) << "no child born at the egg";
    // Two creatures at the end, and the life counts give one hatching and
    // nothing evolved, reborn or dead.
    const std::string life = CycleReportValue(report, "life");
    const size_t colon = life.find(':'), slash = life.find('/');
    ASSERT_NE(colon, std::string::npos) << report;
    ASSERT_NE(slash, std::string::npos) << report;
    EXPECT_EQ(CycleNumbers(life.substr(0, colon)).size(), 2u) << report;
    EXPECT_EQ(CycleNumbers(life.substr(slash + 1)), (std::vector<int>{1, 0, 0, 0})) << report;
}

// The egg record again, with the demo "demo90_cycle3.bin": the player lifts
// the egg, shakes it, puts it down and the egg hatches long before its
// hatching time (at least 100 seconds of garden frames) would run out.
class GardenCycleShakeDemoTest : public CycleTwinDemoTest {
protected:
    GardenCycleShakeDemoTest() : CycleTwinDemoTest("garden_cycle2.bin", "demo90_cycle3.bin") {}
};

// Shorter than the egg's least hatching time (100 seconds at 60 frames).
constexpr int kCycleShakeDemoFrames = 1600;

// The debug output's shake lines "garden: egg shaken, N left at frame F".
std::vector<int> CycleShakesLeft(const std::string& err) {
    std::vector<int> out;
    std::istringstream in(err);
    for (std::string line; std::getline(in, line);) {
        int left = 0;
        unsigned frame = 0;
        if (std::sscanf(line.c_str(), "garden: egg shaken, %d left at frame %u", &left, &frame) == 2)
            out.push_back(left);
    }
    return out;
}

// Probed steps: the egg lying where it was put down, and the child just out
// of it, before it walks off.
constexpr int kCycleEggLies = 900, kCycleChildOut = 1150;

TEST_F(GardenCycleShakeDemoTest, TheShakenEggHatchesEarlyAndTheReportsCountIt) {
    std::string reports[2], errs[2];
    ASSERT_NO_FATAL_FAILURE(RunBoth("demo:POMUMAIN", std::to_string(kCycleShakeDemoFrames),
                                    {kCycleEggLies, kCycleChildOut}, reports, errs));
    EXPECT_EQ(reports[0], reports[1]);
    const std::string& report = reports[0];
    EXPECT_EQ(CycleReportValue(report, "blocks"), "0") << report;
    EXPECT_EQ(CycleReportValue(report, "gardenload"), "loaded") << report;
    EXPECT_EQ(CycleReportValue(report, "areas").rfind("1:", 0), 0u) << report;
    // The egg is lifted (state 2, carried) before it hatches.
    const std::vector<CycleEggLine> eggs = CycleEggLines(errs[0]);
    ASSERT_FALSE(eggs.empty()) << errs[0];
    size_t carried = eggs.size(), hatched = eggs.size();
    for (size_t i = 0; i < eggs.size(); ++i) {
        if (eggs[i].state == 2 && carried == eggs.size()) carried = i;
        if ((eggs[i].state == 4 || eggs[i].state == 6) && hatched == eggs.size()) hatched = i;
    }
    ASSERT_LT(carried, eggs.size()) << errs[0];
    ASSERT_LT(hatched, eggs.size()) << errs[0];
    EXPECT_LT(carried, hatched);
    // Its eight shakes are counted down one by one to none left.
    const std::vector<int> left = CycleShakesLeft(errs[0]);
    ASSERT_GE(left.size(), 8u) << errs[0];
    for (int i = 0; i < 8; ++i) EXPECT_EQ(left[size_t(i)], 7 - i) << i;
    // A second child is born where the egg hatched.
    bool born = false;
    for (const CycleBehaviourLine& b : CycleBehaviourLines(errs[0])) {
        if (b.creature == 0 || (b.name != "AL_BehaviorBornA" && b.name != "AL_BehaviorBornB")) continue;
        const float dx = b.x - eggs[hatched].x, dz = b.z - eggs[hatched].z;
        if (std::sqrt(dx * dx + dz * dz) < 1.0f) born = true;
    }
    EXPECT_TRUE(born) << "no child born at the egg";
    const std::string life = CycleReportValue(report, "life");
    const size_t colon = life.find(':'), slash = life.find('/');
    ASSERT_NE(colon, std::string::npos) << report;
    ASSERT_NE(slash, std::string::npos) << report;
    EXPECT_EQ(CycleNumbers(life.substr(0, colon)).size(), 2u) << report;
    EXPECT_EQ(CycleNumbers(life.substr(slash + 1)), (std::vector<int>{1, 0, 0, 0})) << report;
    // Seen: the egg's shell in front of the player, no creature's body about
    // it; later a body where the egg lay.
    const ProbePicture lying = Frame(90, 0, kCycleEggLies), out = Frame(90, 0, kCycleChildOut);
    ASSERT_GT(lying.width, 0);
    ASSERT_GT(out.width, 0);
    CycleBox egg;
    ASSERT_GT(CycleCount(lying, CycleIsEgg, {}, &egg), 1000) << "no egg seen";
    const CycleBox about = {egg.x0 - 30, egg.y0 - 30, egg.x1 + 30, egg.y1 + 30};
    EXPECT_EQ(CycleCount(lying, CycleIsBody, about), 0);
    EXPECT_GT(CycleCount(out, CycleIsBody, about), 300) << "no child seen where the egg lay";
}

// The egg record with the demo "demo90_cycle4.bin": the player takes hold of
// the garden's own tree north of the start and swings on it; each swing
// shakes it, and ripe fruit falls and lies by its trunk.
class GardenCycleTreeDemoTest : public CycleTwinDemoTest {
protected:
    GardenCycleTreeDemoTest() : CycleTwinDemoTest("garden_cycle2.bin", "demo90_cycle4.bin") {}
};

constexpr int kCycleTreeDemoFrames = 2300;
// Probed steps: swinging, before any fruit fell; after the player let go and
// stepped aside.
constexpr int kCycleTreeSwinging = 1200, kCycleTreeAside = 1750;

// The debug output's fruit lines "garden: tree drops fruit K at frame F at
// (x, y, z)": the kinds.
std::vector<int> CycleFruitDropped(const std::string& err) {
    std::vector<int> out;
    std::istringstream in(err);
    for (std::string line; std::getline(in, line);) {
        int kind = 0;
        unsigned frame = 0;
        float x = 0, y = 0, z = 0;
        if (std::sscanf(line.c_str(), "garden: tree drops fruit %d at frame %u at (%f, %f, %f)", &kind, &frame, &x, &y,
                        &z) == 5)
            out.push_back(kind);
    }
    return out;
}

TEST_F(GardenCycleTreeDemoTest, SwingingOnTheGardenTreeShakesDownItsRipeFruit) {
    std::string reports[2], errs[2];
    ASSERT_NO_FATAL_FAILURE(RunBoth("demo:POMUMAIN", std::to_string(kCycleTreeDemoFrames),
                                    {kCycleTreeSwinging, kCycleTreeAside}, reports, errs));
    EXPECT_EQ(reports[0], reports[1]);
    const std::string& report = reports[0];
    EXPECT_EQ(CycleReportValue(report, "blocks"), "0") << report;
    EXPECT_EQ(CycleReportValue(report, "areas").rfind("1:", 0), 0u) << report;
    // The player took hold of the tree (action 23) and swung on it (34).
    const std::vector<int> actions = CycleNumbers(CycleReportValue(report, "actions"));
    EXPECT_NE(std::find(actions.begin(), actions.end(), 23), actions.end()) << report;
    EXPECT_NE(std::find(actions.begin(), actions.end(), 34), actions.end()) << report;
    // The record's tree holds two fruit riper than 0.9 (1.2 and 1.8) and one
    // not (0.6): the garden tree of the neutral garden drops kind 0.
    const std::vector<int> dropped = CycleFruitDropped(errs[0]);
    ASSERT_FALSE(dropped.empty()) << errs[0];
    EXPECT_LE(dropped.size(), 2u);
    for (int kind : dropped) EXPECT_EQ(kind, 0);
    // Seen: no fruit while he swings, the fallen fruit once he stepped aside.
    const ProbePicture swinging = Frame(90, 0, kCycleTreeSwinging), aside = Frame(90, 0, kCycleTreeAside);
    ASSERT_GT(swinging.width, 0);
    ASSERT_GT(aside.width, 0);
    EXPECT_LT(CycleCount(swinging, CycleIsFruit), 100);
    EXPECT_GT(CycleCount(aside, CycleIsFruit), 500) << "no fallen fruit seen";
}

// The record passes the load's validation unchanged, with its four pending
// things and its trees by stage as the fixture lists them.
TEST(GardenCycleRecord, ValidatesUnchangedWithItsPendingThingsAndTrees) {
    fixture::GardenSaveFixture record = fixture::SampleGardenCycleRecord();
    ASSERT_EQ(record.data.size(), sizeof(GardenRecord));
    GardenRecord garden;
    std::memcpy(&garden, record.data.data(), sizeof garden);
    EXPECT_EQ(AL_ValidateGardenData(&garden), 0);
    EXPECT_EQ(std::memcmp(&garden, record.data.data(), sizeof garden), 0);
    EXPECT_EQ(garden.pendingCount, 4u);
    EXPECT_EQ(garden.pending[0].category, 1);
    EXPECT_EQ(garden.pending[3].category, 9);
    std::vector<int> stages(6, 0);
    for (const GardenTreeRecord& t : garden.trees) ++stages[t.growth];
    EXPECT_EQ(stages, (std::vector<int>{9, 1, 1, 1, 0, 9}));
    EXPECT_EQ(stages, fixture::SampleGardenCycleTreeStages());
    EXPECT_EQ(garden.slots[fixture::kCycleEggSlot].data.kind, kPomuKindEgg);
    EXPECT_EQ(garden.animals[0].kind, fixture::kCycleAnimalKind);
}

}  // namespace
