// The scientist's own demo of the sample stage through the quarter of gloom
// creatures and ghosts ("demo:stg00:c3:own", "demo00_c3.bin"), run as a whole
// program twice side by side: carrying twenty rings he stops in the blob
// spitter's area, which rises and spits its blobs round him; his attacks pop
// some (10 points each, bouncing him). At the path ghost's trigger the path
// ghost flies at him and his attacks destroy it (200 points, 400 by a spin).
// Walking south he meets the E GLOOM guard, which unfolds its arms and fires
// its laser pair, its arms knocking him down once, and triggers the path
// gloom, which flies its path firing; last the circling ghost frightens him.
// The two exit reports agree and leave no block held; the debug output tells
// the enemies' events in that order; the score is the rings', the pops' and
// the path ghost's points; the probed frames show the blobs round him, the
// large ghost with the floor's edge showing through it and the guard's arms
// out. Runs the built program and the fixture builder (paths in
// KORVALE_TEST_PROGRAM and KORVALE_FIXTURE_PROGRAM).
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <sstream>
#include <string>
#include <vector>

#include "tests/support/child_process.h"
#include "tests/support/temp_dir.h"
#include "tests/support/probe_picture.h"
#include "tests/support/twin_demo.h"
#include "tools/fixture/sample_stage0_ghosts.h"

namespace {

std::vector<int> GhostReportActions(const std::string& report) {
    std::vector<int> out;
    const size_t at = report.find(" actions=");
    if (at == std::string::npos) return out;
    std::istringstream in(report.substr(at + 9, report.find(' ', at + 9) - at - 9));
    for (std::string item; std::getline(in, item, ',');) out.push_back(std::atoi(item.c_str()));
    return out;
}

int GhostReportNumber(const std::string& report, const char* key) {
    int value = -1;
    const size_t at = report.find(std::string(" ") + key + "=");
    if (at == std::string::npos || std::sscanf(report.c_str() + at + 2 + std::strlen(key), "%d", &value) != 1)
        return -1;
    return value;
}

// The enemies' debug lines, in order.
std::vector<std::string> GhostEnemyLines(const std::string& err) {
    std::vector<std::string> out;
    std::istringstream in(err);
    for (std::string line; std::getline(in, line);)
        if (line.rfind("E GLOOM: ", 0) == 0 || line.rfind("E PATHGLOOM: ", 0) == 0 || line.rfind("E GHOST: ", 0) == 0 ||
            line.rfind("E PATHGHOST: ", 0) == 0)
            out.push_back(line);
    return out;
}

size_t GhostFirst(const std::vector<std::string>& lines, const std::string& line) {
    return size_t(std::find(lines.begin(), lines.end(), line) - lines.begin());
}

// The steps probed: the blobs piled round him while he attacks; the large
// ghost ahead, across the floor's far edge, as he walks into the guard's
// range; the guard's arms out at him.
int GhostStep(int segment, int into) { return fixture::Stage0GhostSegmentStart(segment) + into; }
const int kBlobStep = GhostStep(fixture::kStage0GhostBlobAttacks, 60);
const int kSeeThroughStep = GhostStep(fixture::kStage0GhostGuardStand, 20);
const int kArmsStep = GhostStep(fixture::kStage0GhostGuardStand, 30);

class Stage0GhostsDemoTest : public demotest::TwinDemoTest {
protected:
    ProbePicture Frame(int run, int step) const { return TwinDemoTest::Frame(0, run, step); }
};

TEST_F(Stage0GhostsDemoTest, TheScientistPopsBlobsDestroysThePathGhostMeetsTheGuardAndIsFrightened) {
    const int runFrames = fixture::Stage0GhostDemoSteps() + 60;
    std::string reports[2], errs[2];
    ASSERT_NO_FATAL_FAILURE(
        RunBoth("demo:stg00:c3:own", AfterLogos(runFrames), {kBlobStep, kSeeThroughStep, kArmsStep}, reports, errs));
    EXPECT_EQ(reports[0], reports[1]);
    const std::string& report = reports[0];
    EXPECT_EQ(report.rfind("window=0 frames=" + AfterLogos(runFrames) + " blocks=0 ", 0), 0u) << report;

    // The actions: his attacks (60); one hit (15, the guard's arms); then
    // the fright (53, the ghost's request 33).
    const std::vector<int> actions = GhostReportActions(report);
    EXPECT_NE(std::find(actions.begin(), actions.end(), 60), actions.end()) << report;
    EXPECT_EQ(std::count(actions.begin(), actions.end(), 15), 1) << report;
    EXPECT_EQ(std::count(actions.begin(), actions.end(), 57), 0) << report;
    const auto hit = std::find(actions.begin(), actions.end(), 15);
    EXPECT_NE(std::find(hit, actions.end(), 53), actions.end()) << report;

    // The debug output: the same events in both runs, in the demo's order.
    const std::vector<std::string> lines = GhostEnemyLines(errs[0]);
    EXPECT_EQ(GhostEnemyLines(errs[1]), lines);
    const auto count = [&](const char* line) { return std::count(lines.begin(), lines.end(), std::string(line)); };
    EXPECT_EQ(count("E GLOOM: emerged"), 1) << errs[0];
    const long pops = count("E GLOOM: blob popped");
    EXPECT_GE(pops, 1) << errs[0];
    EXPECT_EQ(count("E PATHGHOST: triggered"), 1) << errs[0];
    EXPECT_EQ(count("E PATHGHOST: destroyed"), 1) << errs[0];
    EXPECT_GE(count("E GLOOM: arms out"), 1) << errs[0];
    EXPECT_GE(count("E GLOOM: lasers"), 1) << errs[0];
    EXPECT_EQ(count("E PATHGLOOM: triggered"), 1) << errs[0];
    EXPECT_GE(count("E PATHGLOOM: lasers"), 1) << errs[0];
    EXPECT_EQ(count("E GHOST: frighten"), 1) << errs[0];
    const std::vector<std::string> order = {"E GLOOM: emerged",       "E GLOOM: blob popped", "E PATHGHOST: triggered",
                                            "E PATHGHOST: destroyed", "E GLOOM: arms out",    "E GLOOM: lasers",
                                            "E GHOST: frighten"};
    for (size_t i = 1; i < order.size(); ++i)
        EXPECT_LT(GhostFirst(lines, order[i - 1]), GhostFirst(lines, order[i])) << order[i];
    EXPECT_LT(GhostFirst(lines, "E PATHGLOOM: triggered"), GhostFirst(lines, "E PATHGLOOM: lasers"));

    // The score: 10 for each ring he took before the quarter and each one
    // picked up again after his one hit (the report's rings), 10 for each
    // blob popped, and the path ghost's 200 (400 by a spin attack).
    const int score = GhostReportNumber(report, "score");
    const int rings = GhostReportNumber(report, "rings");
    ASSERT_GE(rings, 0) << report;
    const int before = 10 * (fixture::kStage0GhostRingsTaken + rings) + 10 * int(pops);
    EXPECT_TRUE(score == before + 200 || score == before + 400) << report;

    // The pictures (853 x 480, the scientist in the middle, the camera
    // behind him), the status lines and icons at the top left and bottom
    // left left out.
    for (int i = 0; i < 2; ++i) {
        SCOPED_TRACE(i);
        // The blobs: their green piled round him.
        const ProbePicture blobs = Frame(i, kBlobStep);
        if (blobs.width == 0) continue;
        ASSERT_EQ(blobs.width, 853);
        ASSERT_EQ(blobs.height, 480);
        EXPECT_GT(blobs.Count(300, 100, 560, 400,
                              [](uint8_t r, uint8_t g, uint8_t b) { return g > 150 && r < 130 && b < 120; }),
                  400);
        // The large ghost, see-through: across its body the floor's far edge
        // shows, a step from the darker ghost over the black beyond the floor
        // to the lighter ghost over the floor, on the row where the edge runs
        // beside it (found at the probe's two side columns).
        const ProbePicture ghost = Frame(i, kSeeThroughStep);
        if (ghost.width == 0) continue;
        const auto edge = [&](int x) {
            for (int y = 100; y < 400; ++y) {
                const uint8_t* p = ghost.At(x, y);
                if (p[0] == p[1] && p[1] == p[2] && p[0] >= 0x60) return y;
            }
            return -1;
        };
        const auto ghostly = [](const uint8_t* p) {
            return p[2] > p[0] + 2 && std::abs(int(p[0]) - int(p[1])) <= 2 && p[0] >= 40;
        };
        const int x0 = 300, x1 = 560, e0 = edge(x0), e1 = edge(x1);
        ASSERT_GT(e0, 0);
        ASSERT_GT(e1, 0);
        int steps = 0;
        for (int x = x0; x < x1; ++x) {
            const float at = float(e0) + float(e1 - e0) * float(x - x0) / float(x1 - x0);
            for (int y = 100; y < 400; ++y) {
                const uint8_t *above = ghost.At(x, y), *below = ghost.At(x, y + 1);
                if (ghostly(above) && ghostly(below) && below[0] >= above[0] + 15 &&
                    std::fabs(float(y + 1) - at) <= 4.0f) {
                    ++steps;
                    break;
                }
            }
        }
        EXPECT_GT(steps, 20);
        // The guard's arms: their orange segments out toward him.
        const ProbePicture arms = Frame(i, kArmsStep);
        if (arms.width == 0) continue;
        EXPECT_GT(arms.Count(300, 0, 853, 480,
                             [](uint8_t r, uint8_t g, uint8_t b) { return r > 150 && g > 60 && g < 150 && b < 100; }),
                  800);
    }
}

// The block's placements and the path flyers' trigger points lie in the
// -x, -z quarter of the floor, west of x = -540 and south of z = -420, where
// no earlier stage-0 demo comes within the spawn range; its rows are the
// four enemies'; its archives are written under their names, plain and
// compressed, the gloom's with the 13 textures its materials animate through.
TEST(Stage0GhostsFixtureTest, ThePlacementsKeepToTheirQuarterAndTheArchivesAreWritten) {
    const std::vector<fixture::ObjectRowSpec> rows = fixture::Stage0GhostRows();
    ASSERT_EQ(rows.size(), 4u);
    EXPECT_EQ(rows[fixture::kStage0GhostGloom].name, "E GLOOM");
    EXPECT_EQ(rows[fixture::kStage0GhostPathGloom].name, "E PATHGLOOM");
    EXPECT_EQ(rows[fixture::kStage0GhostGhost].name, "E GHOST");
    EXPECT_EQ(rows[fixture::kStage0GhostPathGhost].name, "E PATHGHOST");
    ASSERT_EQ(fixture::Stage0GhostPlacementCount(), fixture::kStage0GhostPlacementCount);
    for (int i = 0; i < fixture::kStage0GhostPlacementCount; ++i) {
        SCOPED_TRACE(i);
        const fixture::SetPlacement& p = fixture::kStage0GhostPlacements[i];
        std::vector<std::pair<float, float>> points = {{p.x, p.z}};
        if (p.row == fixture::kStage0GhostPathGloom || p.row == fixture::kStage0GhostPathGhost)
            points.push_back({p.x + std::trunc(p.scaleX), p.z + std::trunc(p.scaleZ)});
        for (const auto& [x, z] : points) {
            EXPECT_GE(x, -1000.0f);
            EXPECT_LT(x, -540.0f);
            EXPECT_GE(z, -1000.0f);
            EXPECT_LT(z, -420.0f);
        }
    }
    // The spitter's blob rectangle is round his stand in its area.
    const fixture::SetPlacement& spitter = fixture::kStage0GhostPlacements[fixture::kStage0GhostSpitterIndex];
    EXPECT_EQ(spitter.scaleX, 6.0f);
    EXPECT_FLOAT_EQ(spitter.x + 2.0f * float(int8_t(uint16_t(spitter.angX) >> 8)), fixture::kStage0GhostBlobStand[0]);
    EXPECT_FLOAT_EQ(spitter.z + 2.0f * float(int8_t(uint16_t(spitter.angZ) >> 8)), fixture::kStage0GhostBlobStand[2]);

    const std::vector<fixture::Stage0GhostArchive> archives = fixture::Stage0GhostArchives();
    ASSERT_EQ(archives.size(), 4u);
    const std::string dir = MakeTempDir("ghost-archives");
    std::string error;
    ASSERT_TRUE(fixture::WriteStage0GhostArchives(dir, &error)) << error;
    bool plain = false, compressed = false;
    for (const fixture::Stage0GhostArchive& a : archives) {
        SCOPED_TRACE(a.name);
        const std::filesystem::path file = a.compressed
                                               ? std::filesystem::path(dir) / (std::string(a.name) + ".PRS")
                                               : std::filesystem::path(dir) / "prs" / (std::string(a.name) + ".pak");
        EXPECT_TRUE(std::filesystem::is_regular_file(file));
        EXPECT_GT(std::filesystem::is_regular_file(file) ? std::filesystem::file_size(file) : 0u, 0u);
        EXPECT_GE(a.textures, std::string(a.name) == "E_GLOOMTEX" ? 13 : 1);
        (a.compressed ? compressed : plain) = true;
    }
    EXPECT_TRUE(plain);
    EXPECT_TRUE(compressed);

    // The demo: one frame a step, the attack presses inside their segments.
    const std::vector<fixture::DemoFrameValues> demo = fixture::Stage0GhostDemo();
    EXPECT_EQ(int(demo.size()), fixture::Stage0GhostDemoSteps());
    EXPECT_EQ(fixture::Stage0GhostSegmentStart(fixture::kStage0GhostSegmentCount), fixture::Stage0GhostDemoSteps());
    int presses[2] = {0, 0};
    const int segments[2] = {fixture::kStage0GhostBlobAttacks, fixture::kStage0GhostPathAttacks};
    for (int i = 0; i < int(demo.size()); ++i) {
        if (demo[size_t(i)].pressed[0] == 0) continue;
        EXPECT_EQ(demo[size_t(i)].pressed[0], fixture::kDemoAction) << i;
        bool inside = false;
        for (int k = 0; k < 2; ++k)
            if (i >= fixture::Stage0GhostSegmentStart(segments[k]) &&
                i < fixture::Stage0GhostSegmentStart(segments[k] + 1)) {
                inside = true;
                ++presses[k];
            }
        EXPECT_TRUE(inside) << i;
    }
    EXPECT_GE(presses[0], 30);
    EXPECT_GE(presses[1], 30);
}

}  // namespace
