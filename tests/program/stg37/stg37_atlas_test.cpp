// Stage 37's atlas-animated scenery in pixels: a square textured with a 4 x
// 4 atlas stands in for each list (through the stage's data overrides). The
// water surface shows cell (t / 2) mod 16 (u every 2 frames, v every 8) in
// the areas 0xc, the hall's atlas pieces theirs in area 0x2, and the glow
// pass's rising layer cell t mod 16 at (t mod 180) / 180 x 635 above its
// place; nothing outside the lists' areas.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <vector>

#include "port/render/render_device.h"
#include "port/vx_chunk.h"
#include "port/vx_object.h"
#include "port/vx_texlist.h"
#include "src/kernel/memory.h"
#include "src/kernel/task.h"
#include "src/kernel/world_freeze.h"
#include "src/land/land.h"
#include "src/stagecommon/section_backdrop.h"
#include "src/stg37/stg37.h"
#include "src/stg37/stg37_data.h"
#include "tests/support/atlas_scene.h"
#include "tests/support/low_object.h"
#include "tests/support/model_scene.h"
#include "tools/fixture/model_writer.h"

namespace {

using namespace Ostrel::RenderCore;

class Stg37AtlasTest : public modeltest::ModelScene {
protected:
    void SetUp() override {
        ModelScene::SetUp();
        savedMask_ = LandVisibilityMask[0];
        savedFrame_ = StageFrameCounter;
        for (Stg37List which : {Stg37List::Water, Stg37List::Water2}) {
            VxTexlist* list = Stage37Texlist(which);
            saved_[int(which)] = *list;
        }
    }
    void TearDown() override {
        for (const void*& o : Stg37DataOverride) o = nullptr;
        for (Stg37List which : {Stg37List::Water, Stg37List::Water2}) *Stage37Texlist(which) = saved_[int(which)];
        LandVisibilityMask[0] = savedMask_;
        StageFrameCounter = savedFrame_;
        ModelScene::TearDown();
    }
    // The centre pixel of one display pass (glow: the third pass) at frame t.
    uint32_t Centre(uint32_t area, uint32_t t, bool glow) {
        LandVisibilityMask[0] = area;
        StageFrameCounter = t;
        ClearFrame();
        if (glow) Stage37BgDisplayGlow(nullptr);
        else Stage37BgDisplay(nullptr);
        const std::vector<uint8_t> frame = Frame();
        int px = 0, py = 0;
        Project(0.0f, 0.0f, &px, &py);
        return Pixel(frame, px, py) & 0x00FFFFFFu;
    }
    static uint32_t Cell(int cell) { return modeltest::AtlasCellColour(cell % 4, cell / 4) & 0x00FFFFFFu; }
    uint32_t savedMask_ = 0, savedFrame_ = 0;
    VxTexlist saved_[2] = {};
};

TEST_F(Stg37AtlasTest, TheWaterSurfaceThePiecesAndTheGlowLayerShowTheirCells) {
    modeltest::AtlasCellTexture atlas(102);
    modeltest::AtlasSquare square(modeltest::AtlasSquareVertices::WhiteColours);
    // The water surface draws with the stage's water list: the atlas stands in.
    *Stage37Texlist(Stg37List::Water) = atlas.records->list;
    Stg37DataOverride[int(Stg37Data::WaterSurface)] = square.List();
    const struct {
        uint32_t t;
        int cell;
    } water[] = {{0, 0}, {1, 0}, {2, 1}, {7, 3}, {8, 4}, {13, 6}, {31, 15}, {32, 0}};
    for (const auto& c : water) {
        SCOPED_TRACE(testing::Message() << "water t " << c.t);
        for (uint32_t area : {0x4u, 0x8u}) {
            const uint32_t got = Centre(area, c.t, false);
            EXPECT_TRUE(modeltest::Near(got, Cell(c.cell), 8)) << std::hex << got;
        }
    }
    EXPECT_TRUE(modeltest::Near(Centre(0x2u, 13, false), 0u, 8));
    Stg37DataOverride[int(Stg37Data::WaterSurface)] = nullptr;

    // The hall's pieces of area 0x2, with the hall's list.
    Stg37DataOverride[int(Stg37Data::HallTexlist)] = &atlas.records->list;
    Stg37DataOverride[int(Stg37Data::AtlasPieces2)] = square.List();
    EXPECT_TRUE(modeltest::Near(Centre(0x2u, 5, false), Cell(2), 8));
    EXPECT_TRUE(modeltest::Near(Centre(0x2u, 30, false), Cell(15), 8));
    EXPECT_TRUE(modeltest::Near(Centre(0x4u, 5, false), 0u, 8));
    Stg37DataOverride[int(Stg37Data::AtlasPieces2)] = nullptr;

    // The rising layer: a cell a frame, at its place when t mod 180 is 0,
    // far above it half-way through.
    Stg37DataOverride[int(Stg37Data::GlowLayerUp)] = square.List();
    for (uint32_t t : {180u, 360u, 540u}) {
        SCOPED_TRACE(t);
        const uint32_t got = Centre(0x4u, t, true);
        EXPECT_TRUE(modeltest::Near(got, Cell(int(t % 16u)), 8)) << std::hex << got;
        EXPECT_TRUE(modeltest::Near(Centre(0x8u, t, true), 0u, 8));
    }
    EXPECT_TRUE(modeltest::Near(Centre(0x4u, 90, true), 0u, 8));
}

}  // namespace
