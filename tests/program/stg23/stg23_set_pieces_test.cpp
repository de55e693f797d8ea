// The desert's set pieces: a fence's box centres on its drawn segments (at
// most 64, toward -x for a negative count), a fixed block's height comes
// from |scale z| mod 5, the derrick's frame runs at scale y + 1 and wraps
// both ways, a flag's cloth runs through its 90 (or, half speed, 74)
// frames; and by pixels the fence's segments, the fixed block's height, the
// flags' frames and the derrick's nod.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <limits>
#include <memory>
#include <vector>

#include "port/qtx_datadll.h"
#include "port/vx_motion.h"
#include "port/vx_object.h"
#include "src/kernel/task.h"
#include "src/kernel/world_freeze.h"
#include "src/land/c_colli.h"
#include "src/stagecommon/desert_props.h"
#include "src/stagecommon/desert_props_data.h"
#include "src/stagecommon/desert_set_pieces.h"
#include "src/stagecommon/stage_services.h"
#include "tests/support/colour_chunk_square.h"
#include "tests/support/low_object.h"
#include "tests/support/resource_tree.h"
#include "tests/support/stage_draw_scene.h"
#include "tests/support/stage_scenery_rigs.h"
#include "tools/fixture/pe_writer.h"
#include "tools/fixture/sample_stage23_props.h"

namespace {

using desertprops::DesertData;
using desertprops::DesertStage;

constexpr float kNaN = std::numeric_limits<float>::quiet_NaN();

class Stg23SetPiecesTest : public stagetest::StageSceneryRig<desertprops::DesertCompoundOverride> {
protected:
    Task* Loaded(TaskCallback load, VxVector scale, VxAngle3 ang = {0, 0, 0}) {
        return PlacedKeeping(load, {0.0f, 0.0f, 0.0f}, ang, scale, 0);
    }
};

// The box of a fence of count n = (int) scale y: centre x (n - 1) x 25 for
// n > 1, (n + 1) x 25 for n < -1, half length 25 |n|; one segment's box
// for 0 and +-1; the count held to 64 either way (NaN converts to the
// indefinite integer, the most negative: 64 toward -x).
TEST_F(Stg23SetPiecesTest, AFenceBoxCentresOnItsDrawnSegments) {
    struct Case {
        float scaleY;
        float centreX, halfX;
    };
    const Case cases[] = {
        {0.0f, 0.0f, 25.0f},        {1.0f, 0.0f, 25.0f},       {-1.0f, 0.0f, 25.0f}, {3.0f, 50.0f, 75.0f},
        {-3.0f, -50.0f, 75.0f},     {2.7f, 25.0f, 50.0f},      {-1.9f, 0.0f, 25.0f}, {1e9f, 1575.0f, 1600.0f},
        {-1e9f, -1575.0f, 1600.0f}, {kNaN, -1575.0f, 1600.0f},
    };
    for (TaskCallback load : {&desertprops::ObjectFenceSands, &desertprops::ObjectFenceCompound})
        for (const Case& c : cases) {
            SCOPED_TRACE(testing::Message() << c.scaleY);
            Task* t = Loaded(load, {0.0f, c.scaleY, 0.0f});
            ASSERT_NE(t->objectWork->collision, nullptr);
            ASSERT_EQ(t->objectWork->collision->shapeCount, 1);
            const CollisionShape& s = t->objectWork->collision->shapes[0];
            EXPECT_FLOAT_EQ(s.centre.x, c.centreX);
            EXPECT_FLOAT_EQ(s.centre.y, 20.0f);
            EXPECT_FLOAT_EQ(s.a, c.halfX);
            EXPECT_FLOAT_EQ(s.b, 20.0f);
            EXPECT_FLOAT_EQ(s.c, 5.0f);
            EXPECT_EQ(s.flags, 0x2000u);
            FreeTask(t);
        }
}

// A fixed block is H = 10, 60, 110, 160 or 210 high by (whole |scale z|)
// mod 5, times k, 25 k wide: scale z 7 is the 110-high block.
TEST_F(Stg23SetPiecesTest, AFixedBlocksHeightComesFromItsScaleZ) {
    struct Case {
        float scaleX, scaleZ;
        float height;
    };
    const Case cases[] = {{0, 0, 10},  {0, 7, 110},    {0, -7, 110},    {0, 4.9f, 210}, {0, 5, 10},
                          {1, 7, 220}, {0.5f, 3, 240}, {0, 1e10f, 160}, {0, kNaN, 160}};
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.scaleX << " " << c.scaleZ);
        Task* t = Loaded(&desertprops::ObjectKoteidai, {c.scaleX, 0.0f, c.scaleZ});
        ASSERT_NE(t->objectWork->collision, nullptr);
        const CollisionShape& s = t->objectWork->collision->shapes[0];
        EXPECT_FLOAT_EQ(s.centre.y, c.height / 2.0f);
        EXPECT_FLOAT_EQ(s.b, c.height / 2.0f);
        EXPECT_FLOAT_EQ(s.a, 25.0f * (c.scaleX + 1.0f));
        EXPECT_FLOAT_EQ(s.c, 25.0f * (c.scaleX + 1.0f));
        FreeTask(t);
    }
}

// The compound's column: a box 125 k up, half sizes (35 k, 125 k, 35 k);
// the corner's two walls.
TEST_F(Stg23SetPiecesTest, TheColumnAndTheCornerStandOnTheirBoxes) {
    Task* column = Loaded(&desertprops::ObjectColumn, {1.0f, 0.0f, 0.0f});
    ASSERT_NE(column->objectWork->collision, nullptr);
    const CollisionShape& s = column->objectWork->collision->shapes[0];
    EXPECT_FLOAT_EQ(s.centre.y, 250.0f);
    EXPECT_FLOAT_EQ(s.a, 70.0f);
    EXPECT_FLOAT_EQ(s.b, 250.0f);
    EXPECT_EQ(column->exec, &RangeCheckAndCollide);
    Task* corner = Loaded(&desertprops::ObjectCornerCompound, {0.0f, 0.0f, 0.0f});
    ASSERT_NE(corner->objectWork->collision, nullptr);
    ASSERT_EQ(corner->objectWork->collision->shapeCount, 2);
    EXPECT_FLOAT_EQ(corner->objectWork->collision->shapes[0].centre.x, -80.0f);
    EXPECT_FLOAT_EQ(corner->objectWork->collision->shapes[0].a, 85.0f);
    EXPECT_FLOAT_EQ(corner->objectWork->collision->shapes[1].centre.z, 75.0f);
    EXPECT_FLOAT_EQ(corner->objectWork->collision->shapes[1].c, 70.0f);
}

// A motion record of the test's own: its frame count only.
struct FramesOnly {
    VxMotion motion{};
};

// The derrick: frame = (int)(frame + scale y + 1) a step, the count (50
// here) subtracted when reached and 0 when still not below it; below 0 the
// count is added back, so every frame stays in [0, 50).
TEST_F(Stg23SetPiecesTest, TheDerricksFrameRunsAtItsSpeedAndWrapsBothWays) {
    lowtest::LowObject<FramesOnly> motion;
    motion->motion.frameCount = 50;
    modeltest::ColourChunkSquare arm(4.0f, 0x808080);
    desertprops::DesertCompoundOverride[int(DesertData::OilArm)] = &arm.node;
    desertprops::DesertCompoundOverride[int(DesertData::OilMotion)] = &motion->motion;
    struct Case {
        float scaleY;
        int32_t start;
        std::vector<int32_t> frames;  // after each step; empty: only in range
    };
    const Case cases[] = {
        {0.0f, 0, {1, 2, 3}},     {1.0f, 0, {2, 4, 6}}, {1.0f, 47, {49, 1, 3}}, {0.5f, 10, {11, 12}},
        {-3.0f, 0, {48, 46, 44}}, {-3.0f, 1, {49, 47}}, {200.0f, 0, {0, 0}},    {-2.0f, 7, {6, 5}},
        {-200.0f, 0, {}},         {kNaN, 3, {}},        {1e9f, 0, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.scaleY << " from " << c.start);
        Task* t = Loaded(&desertprops::ObjectOil, {0.0f, c.scaleY, 0.0f});
        ASSERT_EQ(t->exec, &desertprops::OilDerrickExec);
        const int32_t first = int32_t(TaskSpareWord32(t, 0));
        EXPECT_GE(first, 0);
        EXPECT_LT(first, 49);
        TaskSpareWord32(t, 0) = uint32_t(c.start);
        for (size_t i = 0; i < (c.frames.empty() ? 6 : c.frames.size()); ++i) {
            Step();
            const int32_t f = int32_t(TaskSpareWord32(t, 0));
            if (!c.frames.empty()) EXPECT_EQ(f, c.frames[i]) << i;
            EXPECT_GE(f, 0);
            EXPECT_LT(f, 50);
        }
        FreeTask(t);
    }
}

// ---- By pixels

class Stg23SetPieceDrawTest : public stagetest::PlacedDrawScene<desertprops::DesertCompoundOverride> {
protected:
    void TearDown() override {
        StageFrameCounter = savedFrame_;
        PlacedDrawScene::TearDown();
    }
    Task* Loaded(TaskCallback load, VxVector at, VxVector scale, VxAngle3 ang = {0, 0, 0}) {
        Task* t = Placed(load, at);
        t->objectWork->scale = scale;
        t->objectWork->ang = ang;
        t->exec(t);
        return t;
    }
    uint32_t savedFrame_ = StageFrameCounter;
};

// Fences of scale y 3 and -3 draw three segments from their position toward
// +x and -x (centred at 50 and -50); 0 draws one; a huge count and NaN draw
// 64, the last 63 x 50 away.
TEST_F(Stg23SetPieceDrawTest, AFenceDrawsItsSegmentsFiftyApart) {
    modeltest::ColourChunkSquare segment(10.0f, 0x20C040);
    desertprops::DesertCompoundOverride[int(DesertData::FenceModel0)] = &segment.node;
    struct Case {
        float x;
        float scaleY;
        std::vector<float> drawn, empty;  // offsets along x from the position
    };
    const Case cases[] = {
        {0.0f, 3.0f, {0, 50, 100}, {-50, 150}}, {0.0f, -3.0f, {0, -50, -100}, {50, -150}}, {0.0f, 0.0f, {0}, {50, -50}},
        {-3150.0f, 1e9f, {3150}, {3200}},       {3150.0f, kNaN, {-3150}, {-3200}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.scaleY);
        Task* t = Loaded(&desertprops::ObjectFenceCompound, {c.x, 0.0f, -500.0f}, {0.0f, c.scaleY, 0.0f});
        const std::vector<uint8_t> frame = Drawn(t);
        for (float d : c.drawn) EXPECT_EQ(At(frame, VxVector{c.x + d, 0.0f, -500.0f}), 0x20C040u) << d;
        for (float d : c.empty) EXPECT_NE(At(frame, VxVector{c.x + d, 0.0f, -500.0f}), 0x20C040u) << d;
        FreeTask(t);
    }
}

// Scale z 7 is the 110-high block: its plain stand-in (no mesh) reaches 110
// and no higher; with its meshes it draws the third (the 110 one).
TEST_F(Stg23SetPieceDrawTest, AFixedBlockOfScaleZSevenIs110High) {
    Task* plain = Loaded(&desertprops::ObjectKoteidai, {0.0f, -100.0f, -500.0f}, {0.0f, 0.0f, 7.0f});
    std::vector<uint8_t> frame = Drawn(plain);
    EXPECT_NE(At(frame, VxVector{0.0f, -100.0f + 105.0f, -500.0f}), 0u);
    EXPECT_EQ(At(frame, VxVector{0.0f, -100.0f + 115.0f, -500.0f}), 0u);
    EXPECT_EQ(At(frame, VxVector{0.0f, -100.0f - 15.0f, -500.0f}), 0u);
    FreeTask(plain);

    std::unique_ptr<stagetest::ColourQuadNode> meshes[5];
    const float heights[5] = {10, 60, 110, 160, 210};
    for (int h = 0; h < 5; ++h) {
        meshes[h] = std::make_unique<stagetest::ColourQuadNode>(-25.0f, 25.0f, 0.0f, heights[h], uint8_t(40 * h + 40),
                                                                uint8_t(200 - 30 * h), 60);
        desertprops::DesertCompoundOverride[int(DesertData::KoteidaiMesh0) + h] = &meshes[h]->node;
    }
    Task* lit = Loaded(&desertprops::ObjectKoteidai, {0.0f, -100.0f, -500.0f}, {0.0f, 0.0f, 7.0f});
    frame = Drawn(lit);
    const uint32_t inside = At(frame, VxVector{0.0f, -100.0f + 105.0f, -500.0f});
    EXPECT_NE(inside, 0u);
    EXPECT_NEAR(int(inside >> 16 & 0xFF), 120, 12);
    EXPECT_NEAR(int(inside >> 8 & 0xFF), 140, 12);
    EXPECT_EQ(At(frame, VxVector{0.0f, -100.0f + 115.0f, -500.0f}), 0u);
    FreeTask(lit);
}

// The cloth of a flag: frame (p + F) mod 90, or for the compound's variant
// 1 (F / 2 + p) mod 74, p its phase. Only frame 10 is green: the sands'
// flag shows it at F and not at F + 1; the half-speed flag at F and F + 1,
// not at F + 2.
TEST_F(Stg23SetPieceDrawTest, AFlagShowsTheFrameOfItsPhaseAndTheCounter) {
    struct Frames {
        uint32_t count = 90;
        desertprops::FlagFrameRow rows[90]{};
    };
    lowtest::LowObject<Frames> frames;
    modeltest::ColourChunkSquare green(10.0f, 0x20C040), red(10.0f, 0xC02020), pole(0.5f, 0x0000FF);
    for (auto& r : frames->rows) r.model = &red.model;
    frames->rows[10].model = &green.model;
    struct Case {
        TaskCallback load;
        float scaleZ;
        DesertData table;
        uint32_t period, speedDivisor;
    };
    const Case cases[] = {
        {&desertprops::ObjectHataSands, 0.0f, DesertData::FlagFrames0, 90, 1},
        {&desertprops::ObjectHataCompound, 0.0f, DesertData::FlagFrames0, 90, 1},
        {&desertprops::ObjectHataCompound, 1.0f, DesertData::FlagFrames1, 74, 2},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.period);
        for (auto* o : {desertprops::DesertSandsOverride, desertprops::DesertCompoundOverride}) {
            o[int(c.table)] = frames.get();
            o[int(DesertData::FlagPole)] = &pole.node;
        }
        frames->count = c.period;
        Task* flag = Loaded(c.load, {0.0f, 0.0f, -100.0f}, {0.0f, 0.0f, c.scaleZ});
        const uint32_t p = TaskSpareWord32(flag, 0);
        ASSERT_LT(p, 90u);
        const uint32_t F = c.speedDivisor * ((10u + 2u * c.period - p % c.period) % c.period);
        const VxVector cloth = {5.0f, 5.0f, -100.0f};
        StageFrameCounter = F;
        EXPECT_EQ(At(Drawn(flag), cloth), 0x20C040u);
        StageFrameCounter = F + 1;
        EXPECT_EQ(At(Drawn(flag), cloth), c.speedDivisor == 2 ? 0x20C040u : 0xC02020u);
        StageFrameCounter = F + 2;
        EXPECT_EQ(At(Drawn(flag), cloth), 0xC02020u);
        FreeTask(flag);
        for (auto* o : {desertprops::DesertSandsOverride, desertprops::DesertCompoundOverride})
            o[int(c.table)] = nullptr;
    }
    for (auto& o : desertprops::DesertSandsOverride) o = nullptr;
}

// The derrick drawn from the sample tree's arm: at frame 0 the beam lies
// level (its end at x 38, y 41 shows); at the middle of its 120 frames it
// has nodded, and that end has moved away.
TEST_F(Stg23SetPieceDrawTest, TheDerrickNodsThroughItsFrames) {
    auto tree = std::make_unique<testtree::ResourceTree>();
    fixture::PeDataModuleBuilder b;
    fixture::AddStage23PropsData(b);
    tree->WriteData("DLL/Win32/Data_DLL.dll", b.Build());
    ASSERT_EQ(LoadDataModule(), 1);
    Task* oil = Loaded(&desertprops::ObjectOil, {0.0f, -40.0f, -150.0f}, {0.0f, 0.0f, 0.0f});
    ASSERT_EQ(oil->display, &desertprops::OilDerrickDisplay);
    const VxVector end = {36.0f, 1.0f, -150.0f};
    TaskSpareWord32(oil, 0) = 0;
    EXPECT_NE(At(Drawn(oil), end), 0u);
    TaskSpareWord32(oil, 0) = fixture::kSampleDesertOilFrames / 2;
    EXPECT_EQ(At(Drawn(oil), end), 0u);
    TaskSpareWord32(oil, 0) = fixture::kSampleDesertOilFrames - 1;
    EXPECT_NE(At(Drawn(oil), end), 0u);
    FreeTask(oil);
    ReleaseDataModule();
}

}  // namespace
