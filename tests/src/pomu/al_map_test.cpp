// The gardens' map grid over stage data: which cell a point lies in, the
// lists of cells per code built at an area's start (codes outside 0 to 15
// count as 0, a list keeps its first 512 cells), a garden without its grid,
// and random points inside a list's cells.
#include <gtest/gtest.h>

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "platform/crt.h"
#include "platform/win_debug.h"
#include "port/qtx_datadll.h"
#include "src/pomu/al_map.h"
#include "src/pomu/pomu_mode.h"
#include "tests/support/debug_lines.h"
#include "tests/support/resource_tree.h"
#include "tools/fixture/pe_writer.h"
#include "tools/fixture/sample_garden.h"
#include "tools/fixture/sample_garden_grids.h"

namespace {

constexpr int kMapTestCells = 32 * 40;

// The test's own copy of the 15-bit generator: x = x * 214013 + 2531011,
// result (x >> 16) & 0x7FFF.
struct MapLcg {
    uint32_t x;
    float Next() {
        x = x * 214013u + 2531011u;
        return float((x >> 16) & 0x7FFFu) / 32768.0f;
    }
};

// A pattern in which neighbouring cells differ: 1 to 15.
uint32_t MapPatternCode(int c, int r) { return uint32_t((c * 3 + r * 7) % 15 + 1); }

class MapGridTest : public ::testing::Test {
protected:
    void SetUp() override {
        tree_ = std::make_unique<testtree::ResourceTree>();
        stagetest::DebugLines.clear();
        win::SetDebugOutputSink(&stagetest::CaptureDebugLine, nullptr);
        savedArea_ = AL_CurrentArea;
    }
    void TearDown() override {
        AL_CurrentArea = kAreaNone;
        AL_BuildMapPointLists();  // the lists empty again
        AL_CurrentArea = savedArea_;
        win::SetDebugOutputSink(nullptr, nullptr);
        ReleaseDataModule();
        tree_.reset();
    }
    // A data module holding the given grids (garden number, codes).
    void MapWriteGrids(const std::vector<std::pair<int, std::vector<uint32_t>>>& grids) {
        fixture::PeDataModuleBuilder b;
        b.AddWords({0});
        for (const auto& [garden, codes] : grids)
            b.Export("korvaleGardenGrid" + std::to_string(garden), b.Add(fixture::GardenGridBytes(codes)));
        tree_->Write("resource/gd_PC/DLL/Win32/Data_DLL.dll", b.Build());
        ASSERT_EQ(LoadDataModule(), 1);
    }
    static std::vector<uint32_t> Pattern() {
        std::vector<uint32_t> codes(kMapTestCells);
        for (int r = 0; r < 40; ++r)
            for (int c = 0; c < 32; ++c) codes[r * 32 + c] = MapPatternCode(c, r);
        return codes;
    }

    std::unique_ptr<testtree::ResourceTree> tree_;
    int32_t savedArea_ = 0;
};

TEST_F(MapGridTest, APointLiesInTheCellTheGridCoversAndOutsideTheBoundsInNone) {
    ASSERT_NO_FATAL_FAILURE(MapWriteGrids({{1, Pattern()}}));
    AL_CurrentArea = kAreaNeutralGarden;
    AL_BuildMapPointLists();
    struct Case {
        float x, z;
        int column, row;  // -1: no cell
    };
    // Cell (c, r) covers x (c - 16) x 10 to (c - 15) x 10 and z (r - 20) x 10
    // to (r - 19) x 10; the bounds x -150 to 150 and z -200 to 150 are inside.
    const Case cases[] = {
        {150.0f, 0.0f, 31, 20},   {-150.0f, 0.0f, 1, 20},   {0.0f, 150.0f, 16, 35},  {0.0f, -200.0f, 16, 0},
        {149.99f, 5.0f, 30, 20},  {-149.99f, -5.0f, 1, 19}, {12.5f, 37.5f, 17, 23},  {-0.5f, -0.5f, 15, 19},
        {150.01f, 0.0f, -1, -1},  {-150.01f, 0.0f, -1, -1}, {0.0f, 150.01f, -1, -1}, {0.0f, -200.01f, -1, -1},
        {155.0f, 160.0f, -1, -1},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(testing::Message() << k.x << ", " << k.z);
        const VxVector p{k.x, 7.0f, k.z};
        const int32_t want = k.column < 0 ? 0 : int32_t(MapPatternCode(k.column, k.row));
        EXPECT_EQ(AL_GetMapCell(&p), want);
    }
}

TEST_F(MapGridTest, OutsideTheGardensEveryQueryIsNoneAndTheListsAreEmpty) {
    ASSERT_NO_FATAL_FAILURE(MapWriteGrids({{1, Pattern()}, {2, Pattern()}, {3, Pattern()}}));
    const VxVector p{0.0f, 0.0f, 0.0f};
    for (int32_t area : {int32_t(kAreaLobby), int32_t(kAreaKindergarten), int32_t(kAreaNone), 4, 12}) {
        SCOPED_TRACE(area);
        AL_CurrentArea = area;
        AL_BuildMapPointLists();
        EXPECT_EQ(AL_GetMapCell(&p), 0);
        for (const AL_MapPointList& l : AL_MapPointLists) EXPECT_EQ(l.count, 0);
    }
    // The same point in a garden lies in cell (16, 20).
    AL_CurrentArea = kAreaDarkGarden;
    AL_BuildMapPointLists();
    EXPECT_EQ(AL_GetMapCell(&p), int32_t(MapPatternCode(16, 20)));
}

TEST_F(MapGridTest, TheListsHoldEachCodesCellsRowByRowAndNeverCodeZero) {
    // Garden 2 of the sample tree (codes 0, 1, 2, 4, 6, 8 and 9).
    const std::vector<uint32_t> codes = fixture::SampleGardenGridCodes(2);
    ASSERT_NO_FATAL_FAILURE(MapWriteGrids({{2, codes}}));
    AL_CurrentArea = kAreaHeroGarden;
    AL_BuildMapPointLists();
    std::vector<std::vector<AL_MapCell>> want(16);
    for (int r = 0; r < 40; ++r)
        for (int c = 0; c < 32; ++c) want[codes[r * 32 + c]].push_back({c, r});
    EXPECT_EQ(AL_MapPointLists[0].count, 0);
    for (int code = 1; code < 16; ++code) {
        SCOPED_TRACE(code);
        const AL_MapPointList& l = AL_MapPointLists[code];
        ASSERT_EQ(l.count, int32_t(want[code].size()));
        for (int i = 0; i < l.count; ++i) {
            EXPECT_EQ(l.cells[i].column, want[code][i].column);
            EXPECT_EQ(l.cells[i].row, want[code][i].row);
        }
    }
    for (int code : {1, 2, 4, 6, 8, 9}) EXPECT_GT(AL_MapPointLists[code].count, 0) << code;
}

TEST_F(MapGridTest, CodesOutsideTheTableCountAsNoneAndAListKeepsItsFirst512Cells) {
    std::vector<uint32_t> codes(kMapTestCells, 3u);  // every cell code 3: 1,280 of them
    codes[0] = 16;
    codes[1] = 0xFFFFFFFFu;
    codes[2] = 0x80000009u;
    codes[33] = 1000;
    ASSERT_NO_FATAL_FAILURE(MapWriteGrids({{1, codes}}));
    AL_CurrentArea = kAreaNeutralGarden;
    AL_BuildMapPointLists();
    const AL_MapPointList& l = AL_MapPointLists[3];
    ASSERT_EQ(l.count, 512);
    // The first three cells and (1, 1) were dropped, so entry 0 is (3, 0) and
    // the 512th cell in row order is index 515: (3, 16).
    EXPECT_EQ(l.cells[0].column, 3);
    EXPECT_EQ(l.cells[0].row, 0);
    EXPECT_EQ(l.cells[511].column, 3);
    EXPECT_EQ(l.cells[511].row, 16);
    for (int code = 0; code < 16; ++code)
        if (code != 3) EXPECT_EQ(AL_MapPointLists[code].count, 0) << code;
    // The dropped cells answer no code; their neighbours answer 3.
    struct Case {
        int column, row;
        int32_t code;
    };
    // Column 0 is never reached by a query: cell (1, 1) held 1000.
    const Case cases[] = {{1, 1, 0}, {2, 1, 3}, {30, 34, 3}};
    for (const Case& k : cases) {
        const VxVector p{float(k.column - 16) * 10.0f + 5.0f, 0.0f, float(k.row - 20) * 10.0f + 5.0f};
        EXPECT_EQ(AL_GetMapCell(&p), k.code) << k.column << ", " << k.row;
    }
}

TEST_F(MapGridTest, AGardenWithoutItsGridHasEmptyListsAndSaysSoOnce) {
    ASSERT_NO_FATAL_FAILURE(MapWriteGrids({{1, Pattern()}}));
    AL_CurrentArea = kAreaDarkGarden;
    for (int i = 0; i < 3; ++i) {
        AL_BuildMapPointLists();
        for (const AL_MapPointList& l : AL_MapPointLists) EXPECT_EQ(l.count, 0);
        const VxVector p{0.0f, 0.0f, 0.0f};
        EXPECT_EQ(AL_GetMapCell(&p), 0);
    }
    EXPECT_EQ(stagetest::SaidContaining("garden: no map grid korvaleGardenGrid3"), 1);
    // The garden that has one still builds.
    AL_CurrentArea = kAreaNeutralGarden;
    AL_BuildMapPointLists();
    EXPECT_GT(AL_MapPointLists[1].count, 0);
}

TEST_F(MapGridTest, TheSampleNeutralGardenHasAPondUnderItsWaterWithShoresRound) {
    fixture::PeDataModuleBuilder b;
    ASSERT_TRUE(fixture::WriteSampleGardenGrids(b, tree_->Root()));
    tree_->Write("resource/gd_PC/DLL/Win32/Data_DLL.dll", b.Build());
    ASSERT_EQ(LoadDataModule(), 1);
    AL_CurrentArea = kAreaNeutralGarden;
    AL_BuildMapPointLists();
    // Water cells have their centre in the land's pond, shore cells within a
    // cell of it; the rest of the ground lies within x and z -100 to 100.
    const fixture::GardenPond& pond = fixture::kSampleNeutPond;
    auto centre = [](const AL_MapCell& k) {
        return VxVector{(float(k.column) - 15.5f) * 10.0f, 0.0f, (float(k.row) - 19.5f) * 10.0f};
    };
    ASSERT_GT(AL_MapPointLists[9].count, 0);
    ASSERT_GT(AL_MapPointLists[8].count, 0);
    for (int i = 0; i < AL_MapPointLists[9].count; ++i) {
        const VxVector p = centre(AL_MapPointLists[9].cells[i]);
        EXPECT_TRUE(p.x >= pond.x0 && p.x < pond.x1 && p.z >= pond.z0 && p.z < pond.z1) << p.x << ", " << p.z;
    }
    for (int i = 0; i < AL_MapPointLists[8].count; ++i) {
        const VxVector p = centre(AL_MapPointLists[8].cells[i]);
        const bool inPond = p.x >= pond.x0 && p.x < pond.x1 && p.z >= pond.z0 && p.z < pond.z1;
        const bool nearPond = p.x >= pond.x0 - 10 && p.x < pond.x1 + 10 && p.z >= pond.z0 - 10 && p.z < pond.z1 + 10;
        EXPECT_TRUE(nearPond && !inPond) << p.x << ", " << p.z;
    }
    for (int i = 0; i < AL_MapPointLists[1].count; ++i) {
        const VxVector p = centre(AL_MapPointLists[1].cells[i]);
        EXPECT_TRUE(p.x > -100 && p.x < 100 && p.z > -100 && p.z < 100) << p.x << ", " << p.z;
    }
    // The 20 x 20 cells of that square are ground, pond or shore but for the
    // blocks' cells in it: 3 x 6 of the block at (100, 0) and 2 x 2 of the
    // one at (-100, 100).
    EXPECT_EQ(AL_MapPointLists[1].count + AL_MapPointLists[8].count + AL_MapPointLists[9].count, 400 - 18 - 4);
    struct Case {
        float x, z;
        int32_t code;
    };
    const Case cases[] = {{(pond.x0 + pond.x1) / 2, (pond.z0 + pond.z1) / 2, 9},
                          {0.0f, 0.0f, 1},
                          {85.0f, 0.0f, 0},
                          {-95.0f, 95.0f, 0},
                          {-120.0f, 0.0f, 0}};
    for (const Case& k : cases) {
        const VxVector p{k.x, 0.0f, k.z};
        EXPECT_EQ(AL_GetMapCell(&p), k.code) << k.x << ", " << k.z;
    }
}

TEST_F(MapGridTest, ARandomPointLiesInsideARandomCellOfTheList) {
    std::vector<uint32_t> codes(kMapTestCells, 0u);
    codes[7 * 32 + 5] = 8;    // (5, 7)
    codes[30 * 32 + 20] = 8;  // (20, 30)
    codes[39 * 32 + 31] = 8;  // (31, 39)
    ASSERT_NO_FATAL_FAILURE(MapWriteGrids({{1, codes}}));
    AL_CurrentArea = kAreaNeutralGarden;
    AL_BuildMapPointLists();
    ASSERT_EQ(AL_MapPointLists[8].count, 3);
    const int columns[3] = {5, 20, 31};
    const int rows[3] = {7, 30, 39};
    for (uint32_t seed : {1u, 77u, 4242u, 0xDEADBEEFu}) {
        SCOPED_TRACE(seed);
        crt::srand(seed);
        MapLcg g{seed};
        const int i = int(g.Next() * (3.0f - 0.00001f));
        const float r1 = g.Next(), r2 = g.Next();
        VxVector out{1.0f, 2.0f, 3.0f};
        EXPECT_EQ(AL_RandomMapPoint(8, &out), 1);
        EXPECT_FLOAT_EQ(out.x, (r1 + float(columns[i]) - 16.0f) * 10.0f);
        EXPECT_FLOAT_EQ(out.z, (r2 + float(rows[i]) - 20.0f) * 10.0f);
        EXPECT_EQ(out.y, 2.0f);  // y is left as it was
    }
    // An empty list reads its cleared first entry: cell (0, 0).
    crt::srand(99);
    VxVector out{};
    EXPECT_EQ(AL_RandomMapPoint(9, &out), 1);
    EXPECT_GE(out.x, -160.0f);
    EXPECT_LT(out.x, -150.0f);
    EXPECT_GE(out.z, -200.0f);
    EXPECT_LT(out.z, -190.0f);
}

}  // namespace
