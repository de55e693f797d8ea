// The sample tree's stage 4 as the user sees it: its demo ("demo:stg04",
// "demo04.bin", the hero) run as a whole program twice side by side: in the
// rain he walks along +x past a torch into the end of the sideways vine,
// which swings him round and throws him toward +z (the stick only ever
// points along +x) into the goal ring. The two exit reports agree and leave
// no block held; the probed frames show the rain's streaks, the torch's
// flame and the waterfall. The menus' "stage:4" starts the stage too. The
// tree itself holds the stage's files and data: the land, the fourteen-colour
// picture (and the wider one), the three rails, the two death zones, the set
// files with their placements and the module's and objects' records.
// Runs the built program and the fixture builder (paths in
// KORVALE_TEST_PROGRAM and KORVALE_FIXTURE_PROGRAM).
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "port/qtx_datadll.h"
#include "port/vx_texlist.h"
#include "src/land/pathctrl.h"
#include "src/player/player_miss.h"
#include "src/stg03/jungle_plants.h"
#include "src/stg03/stg03_data.h"
#include "src/stg03/stg04_data.h"
#include "support/temp_dir.h"
#include "tests/support/child_process.h"
#include "tests/support/probe_picture.h"
#include "tests/support/twin_demo.h"
#include "tools/fixture/sample_stage4.h"

namespace {

// The demo's input, then a little more.
const int kStage4RunFrames = fixture::kStage4DemoFrames + 60;
// The probed steps: walking up to the torch, with the waterfall ahead on the
// left; at the vine.
constexpr int kStage4TorchStep = 200, kStage4VineStep = 400;
constexpr int kStage4Width = 853, kStage4Height = 480;
// The part of the screen the hero and the HUD leave free: the right-hand
// side above the bottom (the HUD's life counter lies at the bottom left).
constexpr int kStage4FreeX0 = 480, kStage4FreeY1 = 400;
// The hero's action while the vine holds him: a motion of his own played.
constexpr int kStage4PlayMotionAction = 18;

// The rain's streaks: the streak texture (0x3050FF) added over the dark
// scene, blue well above red and green.
bool Stage4Rain(uint8_t r, uint8_t g, uint8_t b) { return int(b) >= int(r) + 90 && int(b) >= int(g) + 90; }
// The flame's textures (0xFF8C20) added over the dark scene.
bool Stage4Flame(uint8_t r, uint8_t g, uint8_t b) { return r >= 235 && g >= 120 && g <= 165 && b <= 70; }
// The waterfall's water (0x78E6F0, as lit).
bool Stage4Water(uint8_t r, uint8_t g, uint8_t b) {
    return r >= 85 && r <= 135 && g >= 185 && g <= 235 && b >= 195 && b <= 245;
}

int Stage4Field(const std::string& report, const char* key) {
    const size_t at = report.find(key);
    return at == std::string::npos ? -1 : std::atoi(report.c_str() + at + std::string(key).size());
}

// The actions of player 0's trace ("actions=a,b,c").
std::vector<int> Stage4Actions(const std::string& report) {
    std::vector<int> out;
    const size_t at = report.find(" actions=");
    if (at == std::string::npos) return out;
    const char* p = report.c_str() + at + 9;
    while (*p >= '0' && *p <= '9') {
        char* end = nullptr;
        out.push_back(int(std::strtol(p, &end, 10)));
        p = end;
        if (*p != ',') break;
        ++p;
    }
    return out;
}

class Stage4DemoTest : public demotest::TwinDemoTest {
protected:
    ProbePicture Frame(int run, int step) const { return TwinDemoTest::Frame(4, run, step); }
};

TEST_F(Stage4DemoTest, TheHeroPassesATorchSwingsOnTheVineAndReachesTheGoal) {
    std::string reports[2], errs[2];
    ASSERT_NO_FATAL_FAILURE(
        RunBoth("demo:stg04", AfterLogos(kStage4RunFrames), {kStage4TorchStep, kStage4VineStep}, reports, errs));
    EXPECT_EQ(reports[0], reports[1]);
    const std::string& report = reports[0];
    EXPECT_EQ(report.rfind("window=0 frames=" + AfterLogos(kStage4RunFrames) + " blocks=0 ", 0), 0u) << report;
    // The three rings on his line; the goal touched.
    EXPECT_GE(Stage4Field(report, " rings="), 3) << report;
    EXPECT_GT(Stage4Field(report, " ended="), 0) << report;
    // The vine held him (his hanging motion played)...
    const std::vector<int> actions = Stage4Actions(report);
    EXPECT_NE(std::find(actions.begin(), actions.end(), kStage4PlayMotionAction), actions.end()) << report;
    // ... and threw him toward +z: where the goal stopped him lies far off
    // his line z = 0, at the ring, on the floor.
    float x = 0, y = 0, z = 0;
    const size_t goalAt = report.find(" at=");
    ASSERT_NE(goalAt, std::string::npos) << report;
    ASSERT_EQ(std::sscanf(report.c_str() + goalAt, " at=%f,%f,%f", &x, &y, &z), 3) << report;
    EXPECT_NEAR(x, fixture::kStage4Goal[0], 40.0f) << report;
    EXPECT_NEAR(z, fixture::kStage4Goal[2], 40.0f) << report;
    EXPECT_GT(z, fixture::kStage4VineReach) << report;
    EXPECT_NEAR(y, fixture::kStage4FloorY, 30.0f) << report;

    for (int i = 0; i < 2; ++i) {
        SCOPED_TRACE(i);
        const std::string& err = errs[i];
        EXPECT_EQ(demotest::LinesStarting(err, "stg04 init: 1 Land").size(), 1u) << err;
        EXPECT_EQ(demotest::LinesStarting(err, "stg04 free: 10 Stage motions").size(), 1u) << err;
        // Every record the module and its objects (stage 4's own and those of
        // stage 3 it places) look up is in the data module: none is said to
        // be missing.
        for (const char* prefix : {"stage data korvaleStg04", "stage data korvaleStg03", "stage 4: ", "stage 3: "})
            EXPECT_EQ(demotest::LinesStarting(err, prefix).size(), 0u) << prefix;
        EXPECT_EQ(
            demotest::LinesStarting(err, "sound: music \"" + std::string(fixture::kStage4DemoMusic) + "\" started")
                .size(),
            1u)
            << err;
    }

    for (int i = 0; i < 2; ++i) {
        SCOPED_TRACE(i);
        const ProbePicture torch = Frame(i, kStage4TorchStep);
        const ProbePicture vine = Frame(i, kStage4VineStep);
        if (torch.width == 0 || vine.width == 0) continue;
        ASSERT_EQ(torch.width, kStage4Width);
        ASSERT_EQ(torch.height, kStage4Height);
        const int w = kStage4Width, x0 = kStage4FreeX0, y1 = kStage4FreeY1;
        // Rain over the free part of the screen in both frames.
        for (const ProbePicture* p : {&torch, &vine}) EXPECT_GT(p->Count(x0, 0, w, y1, Stage4Rain), 300);
        // The flames of the torch ahead and of the one by the gate; none once
        // he has passed them.
        EXPECT_GT(torch.Count(0, 0, w, y1, Stage4Flame), 400);
        EXPECT_LT(vine.Count(0, 0, w, y1, Stage4Flame), 20);
        // The waterfall on the left, ahead of the torch; passed at the vine.
        EXPECT_GT(torch.Count(0, 0, w / 2, y1, Stage4Water), 3000);
        EXPECT_LT(vine.Count(0, 0, w, y1, Stage4Water), 100);
    }
}

// The menus' "stage:4" plays the stage with the hero: its module's first
// step is said and the hero stands on the main floor.
TEST(Stage4MenuTest, StageFourStartsFromTheMenus) {
    if (Program().empty() || Fixture().empty()) GTEST_SKIP() << "program paths not given";
    std::string report, err;
    ASSERT_NO_FATAL_FAILURE(demotest::RunFromMenus("stage:4", &report, &err));
    EXPECT_EQ(demotest::LinesStarting(err, "stg04 init: 1 Land").size(), 1u) << err;
    float x = 0, y = 1, z = 0;
    ASSERT_TRUE(demotest::ReportedPlayer0(report, &x, &y, &z)) << report;
    EXPECT_NEAR(y, fixture::kStage4FloorY, 0.5f) << report;
    EXPECT_GT(x, fixture::kStage4Floors[0].x0) << report;
    EXPECT_LT(x, fixture::kStage4Floors[0].x1) << report;
    EXPECT_LT(std::fabs(z), fixture::kStage4Floors[0].z1) << report;
}

// ---- The tree's files and data ----

std::vector<uint8_t> Stage4ReadFile(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return std::vector<uint8_t>((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}
uint32_t Stage4Le32(const std::vector<uint8_t>& b, size_t at) {
    return uint32_t(b[at]) | uint32_t(b[at + 1]) << 8 | uint32_t(b[at + 2]) << 16 | uint32_t(b[at + 3]) << 24;
}
uint32_t Stage4Be32(const std::vector<uint8_t>& b, size_t at) {
    return uint32_t(b[at]) << 24 | uint32_t(b[at + 1]) << 16 | uint32_t(b[at + 2]) << 8 | uint32_t(b[at + 3]);
}
float Stage4BeFloat(const std::vector<uint8_t>& b, size_t at) {
    const uint32_t bits = Stage4Be32(b, at);
    float f;
    std::memcpy(&f, &bits, 4);
    return f;
}

// The palette of an 8-bit BMP (0x00RRGGBB, in order), or empty when the file
// is not one.
std::vector<uint32_t> Stage4Palette(const std::vector<uint8_t>& bmp) {
    if (bmp.size() < 54 || bmp[0] != 'B' || bmp[1] != 'M') return {};
    const uint32_t info = Stage4Le32(bmp, 14);
    const int bits = bmp[28] | bmp[29] << 8;
    if (bits != 8) return {};
    uint32_t colours = Stage4Le32(bmp, 46);
    if (colours == 0) colours = 256;
    std::vector<uint32_t> out;
    for (uint32_t i = 0; i < colours; ++i) {
        const size_t at = 14 + info + 4 * size_t(i);
        if (at + 4 > bmp.size()) return {};
        out.push_back(uint32_t(bmp[at + 2]) << 16 | uint32_t(bmp[at + 1]) << 8 | bmp[at]);
    }
    return out;
}

// The stage's colour table's colours (ARGB), in its order.
constexpr uint32_t kStage4TableColours[14] = {0xFF000000u, 0xFFFFFF00u, 0xFFFF0000u, 0xFFFF00FFu, 0xFF00FFFFu,
                                              0xFFFF7D00u, 0xFF0000FFu, 0xFF007D00u, 0xFF7D007Du, 0xFF7D0000u,
                                              0xFF007D7Du, 0xFF00FF00u, 0xFF00007Du, 0xFFFFFFFFu};

// The rows of stage 4's object list by name (its order), for the placements.
constexpr uint16_t kStage4ListRing = 0, kStage4ListGate = 15, kStage4ListPlant = 18, kStage4ListYokoTuta = 22,
                   kStage4ListTorch = 26, kStage4ListGoal = 28, kStage4ListWaterfall = 76, kStage4ListNoInput = 82;

struct Stage4Placement {
    uint16_t row;
    float pos[3];
    float scale[3];
};
std::vector<Stage4Placement> Stage4Placements(const std::vector<uint8_t>& set) {
    std::vector<Stage4Placement> out;
    if (set.size() < 32) return out;
    const uint32_t count = Stage4Be32(set, 0);
    for (uint32_t i = 0; i < count && 32 + 32 * size_t(i + 1) <= set.size(); ++i) {
        const size_t at = 32 + 32 * size_t(i);
        Stage4Placement p{};
        p.row = uint16_t(set[at] << 8 | set[at + 1]) & 0x7FFF;
        for (int k = 0; k < 3; ++k) {
            p.pos[k] = Stage4BeFloat(set, at + 8 + 4 * size_t(k));
            p.scale[k] = Stage4BeFloat(set, at + 20 + 4 * size_t(k));
        }
        out.push_back(p);
    }
    return out;
}

class Stage4TreeTest : public ::testing::Test {
protected:
    void SetUp() override {
        if (Fixture().empty()) GTEST_SKIP() << "fixture path not given";
        game_ = MakeTempDir("stage4-tree");
        Child tree = Start({Fixture(), "sample-tree", game_}, game_, {}, "fixture");
        ASSERT_EQ(Wait(tree, 120), 0) << "the sample tree could not be written";
        data_ = game_ + "/resource/gd_PC/";
    }
    void TearDown() override { DynamicLibrary::Destroy(module_); }
    void* Symbol(const char* name) const { return module_ != nullptr ? module_->GetSymbol(name) : nullptr; }
    std::string game_, data_;
    DynamicLibrary* module_ = nullptr;
};

TEST_F(Stage4TreeTest, TheTreeHoldsTheStagesFiles) {
    for (const char* name :
         {"set0004_s.bin", "set0004_u.bin", "stg04_light.bin", "stg04_fog.bin", "camset0004.bin", "camlin0004.bin",
          "camset0004D.bin", "camlin0004D.bin", "bh0004e.prs", "Message/mh0004e.prs", "prs/objtex_stg04.pak",
          "prs/bgtex04.pak", "ADX/stg04.adx", "ADX/stg04demo.adx", "se_ac_rw.mlt", "STG04.BMP", "STG04WIDE.BMP",
          "demo04.bin", "stg04D.REL"}) {
        EXPECT_TRUE(std::filesystem::is_regular_file(data_ + name)) << name;
    }
    EXPECT_EQ(Stage4ReadFile(data_ + "stg04_light.bin").size(), 12u * 32u);

    // The picture's palette is the table's fourteen colours exactly; the wide
    // one holds them and two more that the table lacks.
    std::set<uint32_t> table;
    for (uint32_t argb : kStage4TableColours) table.insert(argb & 0xFFFFFFu);
    const std::vector<uint32_t> picture = Stage4Palette(Stage4ReadFile(data_ + "STG04.BMP"));
    ASSERT_EQ(picture.size(), 14u);
    EXPECT_EQ(std::set<uint32_t>(picture.begin(), picture.end()), table);
    const std::vector<uint32_t> wide = Stage4Palette(Stage4ReadFile(data_ + "STG04WIDE.BMP"));
    ASSERT_EQ(wide.size(), 16u);
    int unknown = 0;
    for (uint32_t c : wide) unknown += table.count(c) == 0 ? 1 : 0;
    EXPECT_EQ(unknown, 2);

    // The placements: rings, a goal, the sideways vine (a round swing: Z
    // factor 1, a push), torches, a waterfall that runs (scale x its speed),
    // a gate, plants and a no-input zone of some radius.
    std::map<uint16_t, std::vector<Stage4Placement>> rows;
    for (const Stage4Placement& p : Stage4Placements(Stage4ReadFile(data_ + "set0004_s.bin"))) rows[p.row].push_back(p);
    EXPECT_GE(rows[kStage4ListRing].size(), 3u);
    EXPECT_EQ(rows[kStage4ListGoal].size(), 1u);
    ASSERT_EQ(rows[kStage4ListYokoTuta].size(), 1u);
    EXPECT_EQ(rows[kStage4ListYokoTuta][0].scale[0], 1.0f);
    EXPECT_GT(rows[kStage4ListYokoTuta][0].scale[2], 0.0f);
    EXPECT_GE(rows[kStage4ListTorch].size(), 1u);
    ASSERT_EQ(rows[kStage4ListWaterfall].size(), 1u);
    EXPECT_GE(rows[kStage4ListWaterfall][0].scale[0], 1.0f);
    EXPECT_EQ(rows[kStage4ListGate].size(), 1u);
    EXPECT_GE(rows[kStage4ListPlant].size(), 4u);
    ASSERT_EQ(rows[kStage4ListNoInput].size(), 1u);
    EXPECT_GT(rows[kStage4ListNoInput][0].scale[0], 0.0f);
    EXPECT_FALSE(Stage4Placements(Stage4ReadFile(data_ + "set0004_u.bin")).empty());
}

TEST_F(Stage4TreeTest, TheDataModuleHoldsTheStagesRecords) {
    ASSERT_TRUE(DynamicLibrary::Load(module_, (data_ + "DLL/Win32/Data_DLL.dll").c_str()));
    EXPECT_NE(Symbol("objLandTable0004"), nullptr);
    EXPECT_NE(Symbol("texlist_landtx04"), nullptr);
    for (int i = 0; i < kStg04DataCount; ++i) EXPECT_NE(Symbol(Stg04DataName(Stg04Data(i))), nullptr) << i;
    for (Stg03Data d :
         {Stg03Data::YokoTutaBase, Stg03Data::YokoTutaVine, Stg03Data::YokoTutaEnd, Stg03Data::YokoTutaTexlist})
        EXPECT_NE(Symbol(Stg03DataName(d)), nullptr) << Stg03DataName(d);
    for (uint32_t row = 0; row < uint32_t(fixture::kStage4PlantModels); ++row) {
        EXPECT_NE(Symbol(Stg03DataName(JunglePlantModelItem(4, row))), nullptr) << row;
        EXPECT_NE(Symbol(Stg03DataName(JunglePlantTexlistItem(4, row))), nullptr) << row;
    }

    // The mist's ten textures and the flame's sixteen.
    const auto* mist = static_cast<const VxTexlist*>(Symbol(Stg04DataName(Stg04Data::MistTexlist)));
    const auto* flame = static_cast<const VxTexlist*>(Symbol(Stg04DataName(Stg04Data::FlameTexlist)));
    ASSERT_NE(mist, nullptr);
    ASSERT_NE(flame, nullptr);
    EXPECT_EQ(mist->count, 10u);
    EXPECT_EQ(flame->count, 16u);

    // Three rails of kind 1 (60, 61 and 61 points; 1269.8, 1580.9 and 1580.9
    // long), the segments of each adding up to its length; then the end.
    const auto* rails = static_cast<const Ref32<const PathRecord>*>(Symbol("korvalePaths0004"));
    ASSERT_NE(rails, nullptr);
    const int counts[3] = {60, 61, 61};
    const float lengths[3] = {1269.8f, 1580.9f, 1580.9f};
    for (int i = 0; i < 3; ++i) {
        SCOPED_TRACE(i);
        const PathRecord* rail = rails[i].get();
        ASSERT_NE(rail, nullptr);
        EXPECT_EQ(rail->kind, 1);
        ASSERT_EQ(rail->count, counts[i]);
        EXPECT_NEAR(rail->totalLength, lengths[i], 0.01f);
        const auto* points = static_cast<const PathPoint*>(rail->points.get());
        ASSERT_NE(points, nullptr);
        double sum = 0;
        for (int k = 1; k < rail->count; ++k) {
            const VxVector& a = points[k - 1].position;
            const VxVector& b = points[k].position;
            sum += std::sqrt(double(b.x - a.x) * (b.x - a.x) + double(b.y - a.y) * (b.y - a.y) +
                             double(b.z - a.z) * (b.z - a.z));
        }
        EXPECT_NEAR(sum, lengths[i], 0.1);
    }
    EXPECT_EQ(rails[3].get(), nullptr);

    // Two death zones of flags 0x203FFFF, then the end.
    const auto* zones = static_cast<const DeathZoneEntry*>(Symbol("korvaleDeathZones0004"));
    ASSERT_NE(zones, nullptr);
    for (int i = 0; i < 2; ++i) {
        EXPECT_EQ(zones[i].flags, 0x203FFFFu) << i;
        EXPECT_NE(zones[i].model.get(), nullptr) << i;
    }
    EXPECT_EQ(zones[2].model.get(), nullptr);
}

}  // namespace
