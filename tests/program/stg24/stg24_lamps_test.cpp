// Stage 24's lamps L_ORANGE and L_BLUE: both keep to their range with the
// range-only exec and no destructor; every orange lamp blinks in step with
// the stage frame counter, white to 0xFF101010 in 6 frames, dark until frame
// 20, back to white in 6 and white to the end of the 38 (pixels of two lamps
// frame by frame); the blue strip's u offset is trunc(speed) x frame in its
// low nine bits: none between -1 and 1, the other way for a negative speed
// (a table, and the texel the strip shows frame by frame in pixels).
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <vector>

#include "src/kernel/game_flow.h"
#include "src/kernel/main_gc.h"
#include "src/kernel/world_freeze.h"
#include "src/object/set.h"
#include "src/stagecommon/stage_helpers.h"
#include "src/stg24/lamps24.h"
#include "src/stg24/stg24_lamps_data.h"
#include "tests/support/atlas_scene.h"
#include "tests/support/stage_draw_scene.h"
#include "tools/fixture/model_writer.h"

namespace {

// The blink worked out from its description: 38-frame period, falling over
// frames 0-5, dark to 20, rising over 21-25, white from 26.
double ExpectedBlink(uint32_t f) {
    const uint32_t d = f % 38;
    if (d < 6) return 1.0 - double(d) / 6.0;
    if (d > 20 && d < 26) return double(d - 20) / 6.0;
    if (d >= 26) return 1.0;
    return 0.0;
}

// A quad x -4..4, y -1..1 facing the camera, white, textured with texture 0
// of the current list through coordinates in 1/256 of the texture (8
// fraction bits), every corner at (24, 24): the quad shows one texel, the one
// the u offset moves to. Its records lie below 4 GiB; neither copied nor moved.
struct ScrollQuad {
    struct Parts {
        float positions[12] = {-4, 1, 0, -4, -1, 0, 4, 1, 0, 4, -1, 0};
        uint8_t colours[4] = {255, 255, 255, 255};
        int16_t coordinates[2] = {24, 24};
        VxMeshAttr attrs[4];
        VxMesh mesh;
        VxMeshModel model;
        lowtest::LowObject<VxObject> node;
    };
    lowtest::LowObject<Parts> parts;
    lowtest::LowVector<VxMeshParam> params;
    lowtest::LowVector<uint8_t> dlist;
    ScrollQuad() {
        Parts& p = *parts;
        auto param = [](uint8_t type, uint32_t data) {
            VxMeshParam m{};
            m.type = type;
            m.data = data;
            return m;
        };
        params = {param(0, (1u << 16) | (1u << 12) | (4u << 8)),
                  param(0, (3u << 16) | (1u << 12) | (10u << 8)),
                  param(0, (5u << 16) | (1u << 12) | (3u << 8) | 8u),
                  param(1, (2u << 2) | (3u << 6) | (3u << 10)),
                  param(2, 1u | 0x100u | 0x800u | (1u << 4)),
                  param(8, 0),
                  param(9, 0),
                  param(10, (4u << 4) | 10u)};
        p.attrs[0] = {kVxMeshAttrPosition, 12, sizeof p.positions, 0, p.positions, 0};
        p.attrs[1] = {kVxMeshAttrColor0, 4, sizeof p.colours, 0, p.colours, 0};
        p.attrs[2] = {kVxMeshAttrTex0, 4, sizeof p.coordinates, 0, p.coordinates, 0};
        p.attrs[3].attr = kVxMeshAttrEnd;
        dlist = lowtest::ToLow(
            fixture::DisplayList({1, 2, 2}).Strip({{0, 0, 0}, {1, 0, 0}, {2, 0, 0}, {3, 0, 0}}).Finish());
        p.mesh = {params.data(), uint32_t(params.size()), dlist.data(), uint32_t(dlist.size())};
        p.model.attrs = p.attrs;
        p.model.opaque = &p.mesh;
        p.model.opaqueCount = 1;
        p.model.r = 4.2f;
        p.node->model = &p.model;
        p.node->scl[0] = p.node->scl[1] = p.node->scl[2] = 1.0f;
    }
    ScrollQuad(const ScrollQuad&) = delete;
    ScrollQuad& operator=(const ScrollQuad&) = delete;
    VxObject* Node() { return &*parts->node; }
};

class Stg24LampsTest : public stagetest::PlacedDrawScene<Stg24LampDataOverride> {
protected:
    void SetUp() override {
        PlacedDrawScene::SetUp();
        if (HasFatalFailure()) return;
        savedFrame_ = GlobalFrameCounter;
        Stg24LampDataOverride[int(Stg24LampData::OrangeLamp)] = &orange_.node;
        Stg24LampDataOverride[int(Stg24LampData::BlueLamp)] = &blue_.node;
    }
    void TearDown() override {
        GlobalFrameCounter = savedFrame_;
        PlacedDrawScene::TearDown();
    }
    stagetest::ColourQuadNode orange_{-2.0f, 2.0f, -2.0f, 2.0f, 255, 255, 255};
    stagetest::ColourQuadNode blue_{-4.0f, 4.0f, -1.0f, 1.0f, 60, 80, 255};
    uint32_t savedFrame_ = 0;
};

TEST_F(Stg24LampsTest, TheLoadersKeepToTheirRange) {
    for (TaskCallback load : {&stg24::LoadObjectOrangeLamp, &stg24::LoadObjectBlueLamp}) {
        Task* t = Placed(load, {0.0f, 0.0f, -40.0f});
        t->exec(t);
        EXPECT_EQ(t->exec, CheckRangeOutExec);
        EXPECT_EQ(t->destructor, nullptr);
        EXPECT_EQ(t->display,
                  load == &stg24::LoadObjectOrangeLamp ? &stg24::OrangeLampDisplay : &stg24::BlueLampDisplay);
    }
}

// Two orange lamps apart, one turned: at each frame of a period both show
// the same grey, LerpColor(0xFF101010, white, blink).
TEST_F(Stg24LampsTest, OrangeLampsBlinkInStep) {
    Task* a = Placed(&stg24::LoadObjectOrangeLamp, {-8.0f, 0.0f, -40.0f});
    Task* b = Placed(&stg24::LoadObjectOrangeLamp, {8.0f, 3.0f, -40.0f});
    b->objectWork->ang.y = 0x100;
    a->exec(a);
    b->exec(b);
    for (uint32_t f = 380; f < 380 + 38; ++f) {
        SCOPED_TRACE(f);
        GlobalFrameCounter = f;
        const int grey = int(std::lround(16.0 + (255.0 - 16.0) * ExpectedBlink(f)));
        const auto fa = Drawn(a);
        const auto fb = Drawn(b);
        const uint32_t ca = At(fa, {-8.0f, 0.0f, -40.0f});
        const uint32_t cb = At(fb, {8.0f, 3.0f, -40.0f});
        EXPECT_TRUE(stagetest::NearGrey(ca, grey, 4)) << std::hex << ca << " want " << std::dec << grey;
        EXPECT_TRUE(modeltest::Near(ca, cb, 2)) << std::hex << ca << " " << cb;
    }
}

// The blue strip's offset: trunc(speed) x frame, low nine bits.
TEST_F(Stg24LampsTest, TheBlueStripScrollsByItsWholeSpeed) {
    struct Case {
        float speed;
        uint32_t frame;
        int16_t du;
    } const cases[] = {
        {0.9f, 100, 0},  {-0.9f, 100, 0}, {0.0f, 77, 0},     {3.0f, 1, 3},     {3.7f, 10, 30},
        {3.0f, 200, 88}, {-2.0f, 1, 510}, {-2.0f, 300, 424}, {1.0f, 511, 511}, {1.0f, 512, 0},
    };
    for (const Case& c : cases)
        EXPECT_EQ(stg24::BlueLampScroll(c.speed, c.frame), c.du) << c.speed << " at " << c.frame;
    // Drawn: the strip shows in its colour.
    Task* t = Placed(&stg24::LoadObjectBlueLamp, {0.0f, 0.0f, -40.0f});
    t->objectWork->scale.y = 0.5f;
    t->exec(t);
    GlobalFrameCounter = 123;
    const auto frame = Drawn(t);
    EXPECT_TRUE(modeltest::Near(At(frame, {0.0f, 0.0f, -40.0f}), 0x3C50FFu, 8));
}

}  // namespace

namespace {

// Drawn frame by frame: a strip of speed 4 moves its texel 4/256 of the
// texture a frame, through the atlas's four cells of row 0 (the cell centres
// at frames 2, 18, 34, 50); one of speed -4 the other way (-400 and -464 in
// nine bits: 112 and 48, cells 2 and 1); a strip of speed 0.9 or -0.9 shows
// cell 0 in every frame.
TEST_F(Stg24LampsTest, TheBlueStripScrollsInPixelsUnlessItsSpeedIsBelowOne) {
    modeltest::AtlasCellTexture atlas(7);
    ScrollQuad strip;
    Stg24LampDataOverride[int(Stg24LampData::BlueLamp)] = strip.Node();
    Stg24LampDataOverride[int(Stg24LampData::BlueLampTexlist)] = &atlas.records->list;
    const VxVector at = {0.0f, 0.0f, -30.0f};
    struct Case {
        float speed;
        uint32_t frame;
        int cell;
    } const cases[] = {
        {4.0f, 2, 0},  {4.0f, 18, 1}, {4.0f, 34, 2},  {4.0f, 50, 3},   {-4.0f, 100, 2},
        {0.9f, 18, 0}, {0.9f, 50, 0}, {-0.9f, 34, 0}, {-0.9f, 200, 0}, {-4.0f, 116, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.speed << " at " << c.frame);
        Task* t = Placed(&stg24::LoadObjectBlueLamp, at);
        t->objectWork->scale.y = c.speed;
        t->exec(t);
        GlobalFrameCounter = c.frame;
        const auto frame = Drawn(t);
        const uint32_t seen = At(frame, at);
        const uint32_t want = modeltest::AtlasCellColour(c.cell, 0) & 0x00FFFFFFu;
        EXPECT_TRUE(modeltest::Near(seen, want, 12)) << std::hex << seen << " want " << want;
    }
}

}  // namespace
