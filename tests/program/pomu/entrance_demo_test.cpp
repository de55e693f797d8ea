// The race entrance entered first (KORVALE_GARDEN_AREA=5) over the sample
// tree's "garden_entrance.bin" as the garden save file, with the demo
// "demo90_entrance.bin" in place of the stage's own (KORVALE_DEMO_FILE), run
// as a whole program twice side by side, headless: the camera flies in, the
// mode list shows the three open modes and the exit row; the demo's presses
// pick the beginner mode, the first creature and group 0's first course; the
// racers ride up in the elevator and walk out (as the debug output tells: the
// camera's end place lies inside the sample hero's body box, so the pictures
// of the hall show none of it but the menus), the gate opens and on its timer
// the race runs (the camera's cell lines in the debug output), with the
// position and the stamina gauge on screen, to its podium, and the flow comes
// back to the entrance without the flight. Both exit reports agree (the
// selection, the finishing order, the time and the garden's checksum) and hold
// no block.
// The whole-program runs take the built program and the fixture builder
// (paths in KORVALE_TEST_PROGRAM and KORVALE_FIXTURE_PROGRAM).
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <map>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "src/pomu/al_garden_save.h"
#include "tests/support/garden_file_place.h"
#include "tests/support/probe_picture.h"
#include "tests/support/twin_demo.h"
#include "tools/fixture/sample_entrance_demo.h"
#include "tools/fixture/sample_entrance_menu.h"
#include "tools/fixture/sample_race_display.h"

namespace {

// The probed steps. Every area the mode loads is a session of its own that
// counts its steps from 0 (and replays the demo from its first step), and a
// step's picture is the one of the last session that reached it: the steps
// are chosen so that each is the one of the session named.
//  - the entrance after the race, its menu open at once: the mode list;
constexpr int kEntDemoBackStep = 300;
//  - the race, running (its opening is about 900 frames);
constexpr int kEntDemoRaceStep = 1500;
//  - the race's podium (the race runs out at about step 2,450, and the
//    camera has reached its podium place 501 frames into the podium);
constexpr int kEntDemoPodiumStep = 3500;
//  - the first entrance, the mode list before the first press;
constexpr int kEntDemoModesStep = fixture::kEntranceDemoModePress - 200;
//  - the first entrance, the racers in the elevator just before its cage
//    stops (the ride of 334 frames starts about 55 frames after the course's
//    press, once the course page has closed);
constexpr int kEntDemoRideStep = fixture::kEntranceDemoCoursePress + 380;
//  - the first entrance once the gate has opened (the ride, 7 frames of
//    shake, 602 frames and the gate's 70), and a step the first entrance
//    never reaches when the race starts on the gate's 242nd frame.
constexpr int kEntDemoGateStep = fixture::kEntranceDemoCoursePress + 1150;
constexpr int kEntDemoAfterGateStep = fixture::kEntranceDemoCoursePress + 1450;
// The frames of the whole run: the first entrance (about 7,100 frames), the
// race (about 4,300) and some 600 of the entrance after it.
constexpr int kEntDemoFrames = 12000;

// From the walk-out (the elevator's shake over) to the race area: the
// gate's start on the 602nd frame, its motion to frame 7 by 0.1 a frame
// (70 frames) and its 242nd frame open.
constexpr int kEntDemoWalkOutToRace = 602 + 70 + 242;

std::string EntDemoReportValue(const std::string& report, const std::string& key) {
    const size_t at = report.find(" " + key + "=");
    if (at == std::string::npos) return {};
    const size_t from = at + key.size() + 2;
    return report.substr(from, report.find_first_of(" \n", from) - from);
}

// "m:ss:ff" as frames, -1 when it does not read.
int EntDemoTimeFrames(const std::string& text) {
    int m = -1, s = -1, f = -1;
    char tail = 0;
    if (std::sscanf(text.c_str(), "%d:%d:%d%c", &m, &s, &f, &tail) != 3) return -1;
    if (m < 0 || s < 0 || s > 59 || f < 0 || f > 59) return -1;
    return (m * 60 + s) * 60 + f;
}

// One area the debug output shows loaded ("Loading PomuStgEntrance"), with
// its lines up to the next one.
struct EntDemoSession {
    std::string area;
    std::vector<std::string> lines;
    std::map<int, std::string> probes;  // step -> "sum=... lit=..."
};

std::vector<EntDemoSession> EntDemoSessions(const std::string& err) {
    std::vector<EntDemoSession> out;
    std::istringstream in(err);
    for (std::string line; std::getline(in, line);) {
        if (line == "Loading PomuStgEntrance" || line == "Loading PomuStgRace") {
            out.push_back({line.substr(8), {}, {}});
            continue;
        }
        if (out.empty()) continue;
        out.back().lines.push_back(line);
        int stage = 0;
        unsigned step = 0;
        char rest[96] = {};
        if (std::sscanf(line.c_str(), "play probe: stage %d step %u %95[^\n]", &stage, &step, rest) == 3)
            out.back().probes[int(step)] = rest;
    }
    return out;
}

// A "garden: creature N behaviour NAME at frame F at (x, y, z)" line.
struct EntDemoBehaviour {
    int creature;
    std::string name;
    unsigned frame;
    float x, y, z;
};

std::vector<EntDemoBehaviour> EntDemoBehaviours(const EntDemoSession& s) {
    std::vector<EntDemoBehaviour> out;
    for (const std::string& line : s.lines) {
        EntDemoBehaviour b{0, {}, 0, 0.0f, 0.0f, 0.0f};
        char name[64] = {};
        if (std::sscanf(line.c_str(), "garden: creature %d behaviour %63s at frame %u at (%f, %f, %f)", &b.creature,
                        name, &b.frame, &b.x, &b.y, &b.z) == 6) {
            b.name = name;
            out.push_back(b);
        }
    }
    return out;
}

int EntDemoLinesStarting(const EntDemoSession& s, const char* prefix) {
    int n = 0;
    for (const std::string& line : s.lines) n += line.rfind(prefix, 0) == 0 ? 1 : 0;
    return n;
}

// A point of the 640 x 480 screen in a picture of the widened screen (the
// height kept, the 640-wide middle centred).
void EntDemoScreenPoint(const ProbePicture& pic, float x, float y, int* px, int* py) {
    const float scale = float(pic.height) / 480.0f;
    *px = int(std::lround((float(pic.width) - 640.0f * scale) / 2.0f + x * scale));
    *py = int(std::lround(y * scale));
}

struct EntDemoRgb {
    int r, g, b;
};
EntDemoRgb EntDemoPixel(const ProbePicture& pic, int x, int y) {
    const uint8_t* p = pic.At(x, y);
    return {p[0], p[1], p[2]};
}
bool EntDemoNear(const EntDemoRgb& c, uint32_t rgb, int tolerance) {
    return std::abs(c.r - int((rgb >> 16) & 0xFF)) <= tolerance &&
           std::abs(c.g - int((rgb >> 8) & 0xFF)) <= tolerance && std::abs(c.b - int(rgb & 0xFF)) <= tolerance;
}

// Whether any pixel within `reach` of the 640 x 480 point (x, y) passes `pick`.
template <typename Pick>
bool EntDemoAround(const ProbePicture& pic, float x, float y, int reach, Pick pick) {
    int cx = 0, cy = 0;
    EntDemoScreenPoint(pic, x, y, &cx, &cy);
    for (int py = cy - reach; py <= cy + reach; ++py)
        for (int px = cx - reach; px <= cx + reach; ++px)
            if (px >= 0 && py >= 0 && px < pic.width && py < pic.height && pick(EntDemoPixel(pic, px, py))) return true;
    return false;
}

// The mode list's rows: row r at y 120 + 40 r from x 376 + 16 r (the exit
// row at y 390); a row is seen where its pixel, 40 to its right, shows its
// name, a cell of the character lists (their blue, and the low green of the
// first cells); the hall behind the list shows none there.
bool EntDemoIsModeName(const EntDemoRgb& c) {
    const uint32_t name = fixture::SampleEntranceCellColour(2, 0);
    return std::abs(c.b - int(name & 0xFF)) <= 10 && std::abs(c.g - int((name >> 8) & 0xFF)) <= 10;
}
struct EntDemoRows {
    bool row[4];
    bool exit;
};
EntDemoRows EntDemoModeRows(const ProbePicture& pic) {
    EntDemoRows rows{};
    for (int r = 0; r < 4; ++r)
        rows.row[r] =
            EntDemoAround(pic, 376.0f + 16.0f * float(r) + 40.0f, 120.0f + 40.0f * float(r), 0, EntDemoIsModeName);
    rows.exit = EntDemoAround(pic, 376.0f + 16.0f * 3 + 40.0f, 390.0f, 0, EntDemoIsModeName);
    return rows;
}

// The position sprite: frame p - 1 of the race atlas for position p (1-8).
bool EntDemoIsPosition(const EntDemoRgb& c) {
    for (int p = 1; p <= 8; ++p)
        if (EntDemoNear(c, fixture::SampleRaceAdvColour(p - 1), 8)) return true;
    return false;
}

// The sample creature's body: blue well over red and over green.
bool EntDemoIsBody(const EntDemoRgb& c) { return c.b > c.r + 60 && c.b > c.g && c.b > 120; }

class EntranceDemoTest : public demotest::TwinDemoTest {
protected:
    void SetUp() override {
        TwinDemoTest::SetUp();
        if (IsSkipped() || HasFatalFailure()) return;
        for (const std::string& game : games_) ASSERT_TRUE(gardenfile::PlaceTreeRecordIn(game, "garden_entrance.bin"));
        setenv("KORVALE_GARDEN_AREA", "5", 1);
        setenv("KORVALE_DEMO_FILE", "demo90_entrance.bin", 1);
        unsetenv("KORVALE_RACE");
    }
    void TearDown() override {
        unsetenv("KORVALE_DEMO_FILE");
        unsetenv("KORVALE_GARDEN_AREA");
        TwinDemoTest::TearDown();
    }
};

TEST_F(EntranceDemoTest, TheChosenBeginnerRaceRunsFromTheEntranceAndTheFlowComesBack) {
    std::string reports[2], errs[2];
    ASSERT_NO_FATAL_FAILURE(RunBoth("demo:POMUMAIN", std::to_string(kEntDemoFrames),
                                    {kEntDemoBackStep, kEntDemoRaceStep, kEntDemoPodiumStep, kEntDemoModesStep,
                                     kEntDemoRideStep, kEntDemoGateStep, kEntDemoAfterGateStep},
                                    reports, errs));
    EXPECT_EQ(reports[0], reports[1]);
    const std::string& report = reports[0];
    EXPECT_EQ(EntDemoReportValue(report, "blocks"), "0") << report;
    EXPECT_EQ(EntDemoReportValue(report, "gardenload"), "loaded") << report;
    EXPECT_EQ(EntDemoReportValue(report, "garden").size(), 8u) << report;
    // The entrance, the race, the entrance again.
    EXPECT_EQ(EntDemoReportValue(report, "areas").rfind("5,4,5:", 0), 0u) << report;
    // The selection: the beginner mode, group 0, course 0, slot 0's creature.
    EXPECT_EQ(EntDemoReportValue(report, "racesel"), "0,0,0," + std::to_string(fixture::kEntranceDemoSerial0))
        << report;
    // The results: the eight slots once each by finishing position, the
    // player's time and its best time of group 0, which the race set (the
    // record's creature had none).
    const std::string race = EntDemoReportValue(report, "race");
    const size_t at = race.find('@'), slash = race.find('/');
    ASSERT_NE(at, std::string::npos) << report;
    ASSERT_NE(slash, std::string::npos) << report;
    std::vector<int> order;
    {
        std::istringstream in(race.substr(0, at));
        for (std::string v; std::getline(in, v, ',');) order.push_back(std::atoi(v.c_str()));
    }
    EXPECT_EQ(std::set<int>(order.begin(), order.end()), (std::set<int>{0, 1, 2, 3, 4, 5, 6, 7})) << report;
    EXPECT_EQ(order.size(), 8u) << report;
    const int player = EntDemoTimeFrames(race.substr(at + 1, slash - at - 1));
    EXPECT_GT(player, 10 * 60) << report;
    EXPECT_LT(player, 60 * 60) << report;
    EXPECT_EQ(EntDemoTimeFrames(race.substr(slash + 1)), player) << report;

    for (int run = 0; run < 2; ++run) {
        SCOPED_TRACE(run);
        const std::string& err = errs[run];
        EXPECT_EQ(err.find("KORVALE_DEMO_FILE refused"), std::string::npos) << err;
        EXPECT_EQ(err.find("of KORVALE_DEMO_FILE not read"), std::string::npos) << err;
        // The sample tree holds what the entrance and the race load: none of
        // it is said missing or stood in for.
        for (const char* said : {"is missing", "race camera: no camera file", "race: no set files",
                                 "the cage carries no one", "no menu could be made"})
            for (size_t at = err.find(said); at != std::string::npos; at = err.find(said, at + 1))
                ADD_FAILURE() << err.substr(err.rfind('\n', at) + 1, err.find('\n', at) - err.rfind('\n', at) - 1);
        const std::vector<EntDemoSession> sessions = EntDemoSessions(err);
        ASSERT_EQ(sessions.size(), 3u) << err;
        const EntDemoSession& first = sessions[0];
        const EntDemoSession& raced = sessions[1];
        const EntDemoSession& back = sessions[2];
        ASSERT_EQ(first.area, "PomuStgEntrance");
        ASSERT_EQ(raced.area, "PomuStgRace");
        ASSERT_EQ(back.area, "PomuStgEntrance");
        // Each probed picture is the named session's: no later session
        // reached its step.
        for (int step : {kEntDemoModesStep, kEntDemoRideStep, kEntDemoGateStep}) {
            EXPECT_EQ(first.probes.count(step), 1u) << step;
            EXPECT_EQ(raced.probes.count(step), 0u) << step;
            EXPECT_EQ(back.probes.count(step), 0u) << step;
        }
        for (int step : {kEntDemoRaceStep, kEntDemoPodiumStep}) {
            EXPECT_EQ(raced.probes.count(step), 1u) << step;
            EXPECT_EQ(back.probes.count(step), 0u) << "the run's last entrance lasts too long";
        }
        EXPECT_EQ(back.probes.count(kEntDemoBackStep), 1u) << "the run's last entrance ends too soon";

        // The entrants: eight creatures appear in the elevator, each 1 to 9
        // from (0, -16, -75) at the floor of its cage, all on one frame; they
        // walk out together later, after the ride.
        const std::vector<EntDemoBehaviour> acts = EntDemoBehaviours(first);
        std::map<int, EntDemoBehaviour> entered;
        unsigned walkOut = 0;
        for (const EntDemoBehaviour& b : acts) {
            if (std::fabs(b.y + 16.0f) < 0.05f && entered.count(b.creature) == 0) entered[b.creature] = b;
            if (b.name == "AL_BehaviorWalkToMoveTarget" && walkOut == 0) walkOut = b.frame;
        }
        ASSERT_EQ(entered.size(), 8u) << err;
        for (const auto& [creature, b] : entered) {
            SCOPED_TRACE(creature);
            const float r = std::hypot(b.x, b.z + 75.0f);
            EXPECT_GE(r, 1.0f - 0.06f);
            EXPECT_LE(r, 9.0f + 0.06f);
            EXPECT_EQ(b.frame, entered.begin()->second.frame);
        }
        const unsigned entry = entered.begin()->second.frame;
        // The cage carried them up: at the walk-out each stands at the
        // hall's floor (height 0), still in the elevator.
        std::set<int> walked;
        for (const EntDemoBehaviour& b : acts) {
            if (b.name != "AL_BehaviorWalkToMoveTarget" || b.frame != walkOut) continue;
            SCOPED_TRACE(b.creature);
            walked.insert(b.creature);
            EXPECT_NEAR(b.y, 0.0f, 1.0f);
            EXPECT_LE(std::hypot(b.x, b.z + 75.0f), 9.0f + 0.06f);
        }
        EXPECT_EQ(walked.size(), 8u);
        // The ride: the cage rises 20 by 0.06 a frame (334 frames), then
        // shakes for 7.
        EXPECT_GE(walkOut, entry + 334u + 7u - 2u);
        EXPECT_LE(walkOut, entry + 334u + 7u + 2u);
        // The race starts on the gate's timer (nothing confirms the ride):
        // the first entrance reaches the gate's open picture and ends before
        // the later step, with the race's start between them (frames run
        // about two ahead of steps).
        EXPECT_EQ(first.probes.count(kEntDemoAfterGateStep), 0u);
        EXPECT_GT(int(walkOut) + kEntDemoWalkOutToRace - 2, kEntDemoGateStep);
        EXPECT_LT(int(walkOut) + kEntDemoWalkOutToRace - 2, kEntDemoAfterGateStep);

        // The race: the camera's rows take their cells as the racers pass
        // them, every row its first cell first.
        EXPECT_GE(EntDemoLinesStarting(raced, "race camera: row "), 16) << err;
        std::set<int> rowsStarted;
        for (const std::string& line : raced.lines) {
            int row = 0, cell = 0;
            if (std::sscanf(line.c_str(), "race camera: row %d takes cell %d", &row, &cell) != 2) continue;
            if (rowsStarted.count(row) == 0) {
                EXPECT_EQ(cell, 0) << line;
            }
            rowsStarted.insert(row);
        }
        EXPECT_EQ(rowsStarted, (std::set<int>{0, 1, 2, 3, 4, 5, 6, 7}));
        // Back at the entrance: no cells, no entrants.
        EXPECT_EQ(EntDemoLinesStarting(back, "race camera: row "), 0);
        for (const EntDemoBehaviour& b : EntDemoBehaviours(back)) EXPECT_GT(std::fabs(b.y + 16.0f), 0.05f);
        // The flight: the first entrance's camera is still on its way at the
        // step the entrance after the race already shows its menu at.
        ASSERT_EQ(first.probes.count(kEntDemoBackStep), 1u);
        EXPECT_NE(first.probes.at(kEntDemoBackStep), back.probes.at(kEntDemoBackStep));

        // ---- The pictures ----
        // The mode list before the first press and after the race: the three
        // open modes (beginner, jewel and challenge, the last two opened by
        // the won beginner groups) and the exit row; no fourth mode row.
        for (int step : {kEntDemoModesStep, kEntDemoBackStep}) {
            SCOPED_TRACE(step);
            const ProbePicture modes = Frame(90, run, step);
            ASSERT_GT(modes.width, 0);
            const EntDemoRows rows = EntDemoModeRows(modes);
            EXPECT_TRUE(rows.row[0]);
            EXPECT_TRUE(rows.row[1]);
            EXPECT_TRUE(rows.row[2]);
            EXPECT_FALSE(rows.row[3]);
            EXPECT_TRUE(rows.exit);
        }
        // The ride: the entrants' bodies stand in the rising cage below the
        // elevator's frame, where the picture before the choice (the cage
        // still down the shaft) shows none.
        auto isBody = [](uint8_t r, uint8_t g, uint8_t b) { return EntDemoIsBody({r, g, b}); };
        auto cageBodies = [&](const ProbePicture& pic) {
            int x0 = 0, y0 = 0, x1 = 0, y1 = 0;
            EntDemoScreenPoint(pic, 220.0f, 230.0f, &x0, &y0);
            EntDemoScreenPoint(pic, 370.0f, 360.0f, &x1, &y1);
            return pic.Count(x0, y0, x1, y1, isBody);
        };
        const ProbePicture ride = Frame(90, run, kEntDemoRideStep);
        const ProbePicture menu = Frame(90, run, kEntDemoModesStep);
        ASSERT_GT(ride.width, 0);
        EXPECT_GT(cageBodies(ride), 100);
        EXPECT_EQ(cageBodies(menu), 0);
        // The race running: the position (frame p - 1 of the race atlas, p 1
        // to 8) at (270, 60), the stamina gauge's frame (17) at (396, 110)
        // and its bar (orange, yellow, green or red) along y 123 from x 397.
        const ProbePicture running = Frame(90, run, kEntDemoRaceStep);
        ASSERT_GT(running.width, 0);
        EXPECT_TRUE(EntDemoAround(running, 270.0f, 60.0f, 3, EntDemoIsPosition));
        EXPECT_TRUE(EntDemoAround(running, 396.0f, 110.0f, 3, [](const EntDemoRgb& c) {
            return EntDemoNear(c, fixture::SampleRaceAdvColour(17), 8);
        }));
        bool bar = false;
        for (float x = 398.0f; x < 556.0f && !bar; x += 4.0f)
            bar = EntDemoAround(running, x, 123.0f, 0, [](const EntDemoRgb& c) {
                for (uint32_t colour : {0xFF9F00u, 0xFFFF00u, 0x00FF00u, 0xFF0000u})
                    if (EntDemoNear(c, colour, 8)) return true;
                return false;
            });
        EXPECT_TRUE(bar);
        // The podium: the camera at (-103, -19.5, -550) looks at
        // (-175, -12.5, -570), 6 short of the first place (-181.2, -15, -570)
        // along its line of sight: the winner's body lies about the picture's
        // middle, and the position is gone.
        const ProbePicture podium = Frame(90, run, kEntDemoPodiumStep);
        ASSERT_GT(podium.width, 0);
        int mx = 0, my = 0;
        EntDemoScreenPoint(podium, 320.0f, 240.0f, &mx, &my);
        auto body = [](uint8_t r, uint8_t g, uint8_t b) { return EntDemoIsBody({r, g, b}); };
        EXPECT_GT(podium.Count(mx - 40, my - 40, mx + 40, my + 40, body), 20);
        EXPECT_FALSE(EntDemoAround(podium, 270.0f, 60.0f, 3, EntDemoIsPosition));
    }
}

// The record passes the load's validation unchanged, with its three
// creatures at home in the neutral garden and the race block as chosen.
TEST(EntranceDemoRecord, ValidatesUnchangedWithTheChosenRaceBlock) {
    const fixture::GardenSaveFixture record = fixture::SampleEntranceDemoRecord();
    ASSERT_EQ(record.data.size(), sizeof(GardenRecord));
    GardenRecord garden;
    std::memcpy(&garden, record.data.data(), sizeof garden);
    EXPECT_EQ(AL_ValidateGardenData(&garden), 0);
    EXPECT_EQ(std::memcmp(&garden, record.data.data(), sizeof garden), 0);
    const uint8_t* race = record.data.data() + 1920;
    const uint8_t modes[6] = {1, 0, 0, 0, 0, 1};
    EXPECT_EQ(std::memcmp(race, modes, 6), 0);
    for (int group = 0; group < 13; ++group) {
        SCOPED_TRACE(group);
        EXPECT_EQ(int8_t(race[6 + group]), group < 4 ? 2 : -1);
        EXPECT_EQ(int8_t(race[19 + group]), group < 4 ? 2 : 0);
    }
    int creatures = 0;
    for (int s = 0; s < 24; ++s) {
        const uint8_t* slot = record.data.data() + 2660 + size_t(s) * 2048;
        if (slot[128] != 0 && slot[129] == 1 && slot[132] == 0xFF) ++creatures;
    }
    EXPECT_EQ(creatures, fixture::kEntranceDemoCreatures);
}

}  // namespace
