// Stage 38's atlas-animated scenery in pixels: a square textured with a 4 x
// 4 atlas stands in for a list (through the stage's data overrides). A
// lower list shows cell (t / 2) mod 16 in its areas and nothing elsewhere;
// under water the glow pass's rising layer shows cell t mod 16 at (c mod 180)
// / 180 x 635 above its place, c the layer counter, which the pass above
// water puts back to 0 and which holds while the main sequence is in state
// 17. The turning and top models follow their motions at frames (t mod (4L
// - 3)) x 0.25 and (t mod (3L - 2)) / 3; the flipbooks show model t mod 16
// at their lists' nodes.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <vector>

#include "port/render/render_device.h"
#include "port/vx_chunk.h"
#include "port/vx_motion.h"
#include "port/vx_object.h"
#include "port/vx_texlist.h"
#include "src/kernel/game_flow.h"
#include "src/kernel/world_freeze.h"
#include "src/land/land.h"
#include "src/stagecommon/section_backdrop.h"
#include "src/stg38/stg38.h"
#include "src/stg38/stg38_data.h"
#include "tests/support/colour_chunk_square.h"
#include "tests/support/atlas_scene.h"
#include "tests/support/low_object.h"
#include "tests/support/model_scene.h"
#include "tools/fixture/chunk_writer.h"
#include "tools/fixture/model_writer.h"
#include "tools/fixture/motion_writer.h"

namespace {

using namespace Ostrel::RenderCore;

class Stg38AtlasTest : public modeltest::ModelScene {
protected:
    void SetUp() override {
        ModelScene::SetUp();
        savedMask_ = LandVisibilityMask[0];
        savedFrame_ = StageFrameCounter;
        savedFog_ = Stage38FogState;
        savedSequence_ = SequenceState;
    }
    void TearDown() override {
        for (const void*& o : Stg38DataOverride) o = nullptr;
        LandVisibilityMask[0] = savedMask_;
        StageFrameCounter = savedFrame_;
        Stage38FogState = savedFog_;
        SequenceState = savedSequence_;
        ModelScene::TearDown();
    }
    uint32_t Centre(uint32_t area, uint32_t t, bool glow) {
        LandVisibilityMask[0] = area;
        StageFrameCounter = t;
        ClearFrame();
        if (glow) Stage38BgDisplayGlow(nullptr);
        else Stage38BgDisplay(nullptr);
        const std::vector<uint8_t> frame = Frame();
        int px = 0, py = 0;
        Project(0.0f, 0.0f, &px, &py);
        return Pixel(frame, px, py) & 0x00FFFFFFu;
    }
    static uint32_t Cell(int cell) { return modeltest::AtlasCellColour(cell % 4, cell / 4) & 0x00FFFFFFu; }
    uint32_t savedMask_ = 0, savedFrame_ = 0;
    int32_t savedFog_ = 0;
    decltype(SequenceState) savedSequence_{};
};

TEST_F(Stg38AtlasTest, AListAndTheUnderWaterLayerShowTheirCells) {
    modeltest::AtlasCellTexture atlas(103);
    modeltest::AtlasSquare square(modeltest::AtlasSquareVertices::WhiteColours);
    Stg38DataOverride[int(Stg38Data::SceneryTexlist)] = &atlas.records->list;
    Stg38DataOverride[int(Stg38Data::Atlas1000)] = square.List();
    const struct {
        uint32_t t;
        int cell;
    } cases[] = {{0, 0}, {3, 1}, {9, 4}, {22, 11}, {31, 15}, {32, 0}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.t);
        const uint32_t got = Centre(0x1000u, c.t, false);
        EXPECT_TRUE(modeltest::Near(got, Cell(c.cell), 8)) << std::hex << got;
        EXPECT_TRUE(modeltest::Near(Centre(0x800u, c.t, false), 0u, 8));
    }
    Stg38DataOverride[int(Stg38Data::Atlas1000)] = nullptr;

    Stg38DataOverride[int(Stg38Data::GlowLayerUp)] = square.List();
    SequenceState = 0;
    // Above water the layer is not drawn and the counter goes back to 0.
    Stage38FogState = 2;
    EXPECT_TRUE(modeltest::Near(Centre(0x800u, 7, true), 0u, 8));
    // Under water: counter 0, the layer at its place with cell t mod 16.
    Stage38FogState = 1;
    const uint32_t first = Centre(0x800u, 7, true);
    EXPECT_TRUE(modeltest::Near(first, Cell(7), 8)) << std::hex << first;
    EXPECT_TRUE(modeltest::Near(Centre(0x10u, 8, true), 0u, 8));  // outside 0x600806
    // Back above water and under again: counter 0, held in sequence state
    // 17, so the layer stays at its place.
    Stage38FogState = 2;
    Centre(0x800u, 13, true);
    Stage38FogState = 1;
    SequenceState = 17;
    for (int i = 0; i < 3; ++i) EXPECT_TRUE(modeltest::Near(Centre(0x800u, 13, true), Cell(13), 8));
    SequenceState = 0;
    // Counting on from 0: at counter 90 the layer has risen 317.5 out of
    // sight; at 180 it is back.
    bool risen = false;
    for (int c = 0; c <= 180; ++c) {
        const uint32_t got = Centre(0x800u, 5, true);
        if (c == 0) EXPECT_TRUE(modeltest::Near(got, Cell(5), 8)) << std::hex << got;
        if (c == 90) risen = modeltest::Near(got, 0u, 8);
        if (c == 180) EXPECT_TRUE(modeltest::Near(got, Cell(5), 8)) << std::hex << got;
    }
    EXPECT_TRUE(risen);
}

// The turning model (areas 0x600006): one node whose motion moves it from x
// 0 at frame 0 to x 2 at frame 4 (a motion of L = 5 frames): at frame
// (t mod 17) x 0.25 it stands at x = 0.5 x that frame (the copies turned a
// quarter and three quarters stand edge-on, the one turned half a turn at
// -x).
TEST_F(Stg38AtlasTest, TheTurningModelFollowsItsMotion) {
    fixture::MotionSpec spec;
    spec.frameCount = 5;
    spec.type = kVxMotionPosition;
    spec.trackInfo = 1;
    fixture::MotionTrack track;
    track.kind = fixture::KeyKind::Vector;
    track.keys = {fixture::VectorKey(0, 0, 0, 0), fixture::VectorKey(4, 2, 0, 0)};
    spec.nodes.push_back({track});
    fixture::RelocatedImage image(fixture::BuildMotionImage(spec, false));
    modeltest::ColourChunkSquare square(0.2f, 0x40E040u);
    Stg38DataOverride[int(Stg38Data::Turning)] = &square.node;
    Stg38DataOverride[int(Stg38Data::TurningMotion)] = image.at<VxMotion>(0);
    auto green = [](uint32_t c) { return (c >> 8 & 0xFF) > 150 && (c >> 16 & 0xFF) < 120; };
    const struct {
        uint32_t t;
        float x;
    } cases[] = {{0, 0.0f}, {4, 0.5f}, {8, 1.0f}, {14, 1.75f}, {16, 2.0f}, {17, 0.0f}, {25, 1.0f}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.t);
        LandVisibilityMask[0] = 0x4u;
        StageFrameCounter = c.t;
        ClearFrame();
        Stage38BgDisplay(nullptr);
        const std::vector<uint8_t> frame = Frame();
        int px = 0, py = 0;
        Project(c.x, 0.0f, &px, &py);
        EXPECT_TRUE(green(Pixel(frame, px, py))) << std::hex << Pixel(frame, px, py);
        // Where another frame would put it (half a unit on), nothing.
        Project(c.x + 0.5f > 2.2f ? c.x - 0.5f : c.x + 0.5f, 0.0f, &px, &py);
        EXPECT_FALSE(green(Pixel(frame, px, py))) << std::hex << Pixel(frame, px, py);
    }
    // Outside its areas nothing.
    LandVisibilityMask[0] = 0x10u;
    StageFrameCounter = 8;
    ClearFrame();
    Stage38BgDisplay(nullptr);
    const std::vector<uint8_t> frame = Frame();
    int px = 0, py = 0;
    Project(1.0f, 0.0f, &px, &py);
    EXPECT_FALSE(green(Pixel(frame, px, py)));
}

// The top model (areas 0x600000) at (0, 630, 0), at frame (t mod 13) / 3
// for the same five-frame motion: x = 0.5 x that frame (the copy turned half
// a turn at -x). Seen from 630 below its place.
TEST_F(Stg38AtlasTest, TheTopModelFollowsItsMotionAbove) {
    fixture::MotionSpec spec;
    spec.frameCount = 5;
    spec.type = kVxMotionPosition;
    spec.trackInfo = 1;
    fixture::MotionTrack track;
    track.kind = fixture::KeyKind::Vector;
    track.keys = {fixture::VectorKey(0, 0, 0, 0), fixture::VectorKey(4, 2, 0, 0)};
    spec.nodes.push_back({track});
    fixture::RelocatedImage image(fixture::BuildMotionImage(spec, false));
    modeltest::ColourChunkSquare square(0.2f, 0x40E040u);
    Stg38DataOverride[int(Stg38Data::Top)] = &square.node;
    Stg38DataOverride[int(Stg38Data::TopMotion)] = image.at<VxMotion>(0);
    auto green = [](uint32_t c) { return (c >> 8 & 0xFF) > 150 && (c >> 16 & 0xFF) < 120; };
    const struct {
        uint32_t t;
        float x;
    } cases[] = {{0, 0.0f}, {3, 0.5f}, {6, 1.0f}, {12, 2.0f}, {13, 0.0f}, {19, 1.0f}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.t);
        LandVisibilityMask[0] = 0x200000u;
        StageFrameCounter = c.t;
        ClearFrame();
        ASSERT_TRUE(vxPushMatrix());
        vxTranslate(vxCurrentMatrix(), 0.0f, -630.0f, 0.0f);
        Stage38BgDisplay(nullptr);
        vxPopMatrix();
        const std::vector<uint8_t> frame = Frame();
        int px = 0, py = 0;
        Project(c.x, 0.0f, &px, &py);
        EXPECT_TRUE(green(Pixel(frame, px, py))) << std::hex << Pixel(frame, px, py);
        Project(c.x + 0.5f > 2.2f ? c.x - 0.5f : c.x + 0.5f, 0.0f, &px, &py);
        EXPECT_FALSE(green(Pixel(frame, px, py))) << std::hex << Pixel(frame, px, py);
    }
}

// The flipbooks: model t mod 16 of a set at every node of the set's list
// for the list's areas (frames 0-7 red, 8-15 blue here; set 2's list of
// areas 0xc); nothing in other areas.
TEST_F(Stg38AtlasTest, TheFlipbooksShowTheirFrameAtTheirNodes) {
    modeltest::ColourChunkSquare red(0.5f, 0xE03030u), blue(0.5f, 0x3030E0u);
    struct Book {
        uint32_t count;
        Ref32<VxChunkModel> frames[16];
    };
    lowtest::LowObject<Book> book;
    book->count = 16;
    for (int i = 0; i < 16; ++i) book->frames[i] = i < 8 ? &red.model : &blue.model;
    lowtest::LowObject<VxObject> list, node;
    node->pos[0] = 1.0f;
    for (lowtest::LowObject<VxObject>* o : {&list, &node}) (**o).scl[0] = (**o).scl[1] = (**o).scl[2] = 1.0f;
    list->child = &*node;
    Stg38DataOverride[int(Stg38Data::Flipbook2)] = &*book;
    Stg38DataOverride[int(Stg38Data::Flip2Nodes00c)] = &*list;
    auto at = [&](uint32_t area, uint32_t t, float x) {
        LandVisibilityMask[0] = area;
        StageFrameCounter = t;
        ClearFrame();
        Stage38BgDisplay(nullptr);
        const std::vector<uint8_t> frame = Frame();
        int px = 0, py = 0;
        Project(x, 0.0f, &px, &py);
        return Pixel(frame, px, py) & 0x00FFFFFFu;
    };
    auto redish = [](uint32_t c) { return (c >> 16 & 0xFF) > 150 && (c & 0xFF) < 100; };
    auto blueish = [](uint32_t c) { return (c & 0xFF) > 150 && (c >> 16 & 0xFF) < 100; };
    for (uint32_t t : {0u, 7u, 16u, 23u}) EXPECT_TRUE(redish(at(0x8u, t, 1.0f))) << t;
    for (uint32_t t : {8u, 15u, 24u, 31u}) EXPECT_TRUE(blueish(at(0x4u, t, 1.0f))) << t;
    // At the node's place only, and only in its areas.
    EXPECT_FALSE(redish(at(0x8u, 0, -1.0f)));
    EXPECT_FALSE(redish(at(0x10u, 0, 1.0f)));
    EXPECT_FALSE(blueish(at(0x10u, 8, 1.0f)));
}

}  // namespace
