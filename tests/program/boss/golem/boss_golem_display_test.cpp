// The golem arenas' background, drawn off-screen: the pillar's glow rises to
// full over four frames and fades out over 55 once a second, seen in the
// pixels of a pillar of coloured vertices in front of the camera; a data
// module without the pillar draws nothing.
#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

#include "port/qtx_datadll.h"
#include "port/vx_chunk.h"
#include "src/boss/golem/boss_golem.h"
#include "src/kernel/stage_data.h"
#include "src/kernel/stage_session.h"
#include "tests/support/model_scene.h"
#include "tests/support/resource_tree.h"
#include "tools/fixture/land_writer.h"
#include "tools/fixture/model_writer.h"
#include "tools/fixture/pe_writer.h"
#include "tools/fixture/sample_stage0.h"

namespace {

constexpr uint8_t kR = 200, kG = 40, kB = 120;

class GolemBackgroundTest : public modeltest::ModelScene {
protected:
    void TearDown() override {
        ReleaseDataModule();
        ModelScene::TearDown();
    }
    // A module with the pillar only: a quad of coloured vertices (a type-35
    // chunk, red-high colour words) facing the camera, blended by its alpha.
    void WriteModule(bool withPillar) {
        fixture::PeDataModuleBuilder b;
        b.Export("sample_tree_version", b.AddWords({1}));
        if (withPillar) {
            const float w = 0.6f;
            const std::vector<fixture::ChunkVertex> v = {
                {{-w, w, 0}, {0, 0, 1}}, {{-w, -w, 0}, {0, 0, 1}}, {{w, w, 0}, {0, 0, 1}}, {{w, -w, 0}, {0, 0, 1}}};
            const uint32_t colour = (uint32_t(kR) << 24) | (uint32_t(kG) << 16) | (uint32_t(kB) << 8) | 0xFFu;
            const std::vector<uint32_t> vwords =
                fixture::VertexChunkList().Colors(0, v, std::vector<uint32_t>(4, colour)).Finish();
            const std::vector<uint16_t> pwords =
                fixture::PolygonChunkList().Blend(4, 5).Strips(64, kVxStripBlend, {4}, {{0}, {1}, {2}, {3}}).Finish();
            const float centre[3] = {0, 0, 0};
            const uint32_t model = fixture::AddChunkModel(b, vwords, pwords, centre, 1.0f);
            const uint32_t node = fixture::WriteLandNode(b, fixture::LandNodeSpec{}, {});
            b.SetPointer(node + 4, model);
            b.Export(GolemArenaDataName(GolemArenaData::Pillar), node);
        }
        // The tree is only there while the module loads: the scene's shaders
        // are looked up under the scene's own game folder.
        {
            testtree::ResourceTree tree;
            tree.Write("resource/gd_PC/DLL/Win32/Data_DLL.dll", b.Build());
            ASSERT_EQ(LoadDataModule(), 1);
        }
    }
    uint32_t DrawAt(uint32_t frame, bool hero) {
        // Each draw is a frame of its own.
        vxBeginFrame();
        ClearFrame();
        SessionLogicSteps = frame;
        if (hero) GolemBgDisplay(nullptr);
        else GolemeBgDisplay(nullptr);
        const std::vector<uint8_t> f = Frame();
        // The frame's alpha is left out: only the colour is compared.
        return Pixel(f, 320, 240) | 0xFF000000u;
    }
};

uint32_t BossGolemDisplayRgb(int r, int g, int b) {
    return 0xFF000000u | (uint32_t(r) << 16) | (uint32_t(g) << 8) | uint32_t(b);
}

TEST_F(GolemBackgroundTest, ThePillarGlowsOnceASecond) {
    WriteModule(true);
    // The alpha a frame gives, by the glow's rule: 255 x t x 0.25 rising,
    // 255 x (59 - t) / 54 falling; the tint multiplies each channel
    // ((c x t) >> 8), and the result is blended over black by its alpha.
    auto expected = [](int alpha) {
        const int a = (255 * alpha) >> 8;
        auto ch = [&](int c) { return ((c * 255) >> 8) * a / 255; };
        return BossGolemDisplayRgb(ch(kR), ch(kG), ch(kB));
    };
    struct Case {
        uint32_t frame;
        uint32_t colour;
    };
    const Case cases[] = {
        {4, BossGolemDisplayRgb(kR, kG, kB)},   // opaque white: drawn as it stands
        {65, BossGolemDisplayRgb(kR, kG, kB)},  // a second later, the same
        {0, BossGolemDisplayRgb(0, 0, 0)},      // alpha 0: nothing shows
        {59, BossGolemDisplayRgb(0, 0, 0)},
        {2, expected(127)},   // rising, half way
        {32, expected(127)},  // falling, half way
    };
    for (bool hero : {true, false}) {
        for (const Case& c : cases) {
            const uint32_t got = DrawAt(c.frame, hero);
            EXPECT_TRUE(modeltest::Near(got, c.colour, 4)) << "frame " << c.frame << (hero ? " hero" : " scientist")
                                                           << ": " << std::hex << got << " want " << c.colour;
        }
    }
}

TEST_F(GolemBackgroundTest, WithoutThePillarNothingIsDrawn) {
    WriteModule(false);
    EXPECT_TRUE(modeltest::Near(DrawAt(4, true), BossGolemDisplayRgb(0, 0, 0), 2));
    EXPECT_TRUE(modeltest::Near(DrawAt(4, false), BossGolemDisplayRgb(0, 0, 0), 2));
}

}  // namespace
