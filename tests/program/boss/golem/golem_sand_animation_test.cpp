// The quicksand's texture animation is data-module content: an animation
// whose tables point past the sand model's polygon list, or past their own
// end, or whose ping-pong period would divide by zero, is refused (the sand is
// drawn still and nothing outside the model's polygon words is written); a
// fitting one steps its word.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <vector>

#include "port/qtx_datadll.h"
#include "port/vx_chunk.h"
#include "port/vx_object.h"
#include "src/boss/golem/boss_golem.h"
#include "src/player/key_anim.h"
#include "src/kernel/stage_data.h"
#include "src/kernel/stage_session.h"
#include "tests/support/model_scene.h"
#include "tests/support/resource_tree.h"
#include "tools/fixture/byte_writer.h"
#include "tools/fixture/land_writer.h"
#include "tools/fixture/model_writer.h"
#include "tools/fixture/pe_writer.h"
#include "tools/fixture/sample_stage0.h"

namespace {

// The sand's polygon list: a blend chunk (1 word), one strip of four coloured
// vertices (2 header words, a strip count, a length and 4 vertex words), a
// texture chunk (2 words, for no strip after it) and the end word. The
// animations step the texture chunk's number, word kTextureWord.
constexpr uint32_t kPolygonWords = 1 + (2 + 1 + 1 + 4) + 2 + 1;
constexpr uint16_t kTextureWord = 10;

struct Animation {
    uint32_t mode = 0, period = 0, divisor = 1;
    std::vector<uint16_t> keys, secondKeys, patterns;
};

class GolemSandAnimationTest : public modeltest::ModelScene {
protected:
    void TearDown() override {
        SessionLogicSteps = saved_;
        ReleaseDataModule();
        ModelScene::TearDown();
    }
    static uint32_t Halves(fixture::PeDataModuleBuilder& b, const std::vector<uint16_t>& h) {
        std::vector<uint8_t> bytes;
        for (uint16_t w : h) fixture::AppendLe16(bytes, w);
        return b.Add(bytes);
    }
    // A module with the sand (a white quad of coloured vertices facing the
    // camera) and the animation.
    void WriteModule(const Animation& a) {
        fixture::PeDataModuleBuilder b;
        b.Export("sample_tree_version", b.AddWords({1}));
        const float w = 0.6f;
        const std::vector<fixture::ChunkVertex> v = {
            {{-w, w, 0}, {0, 0, 1}}, {{-w, -w, 0}, {0, 0, 1}}, {{w, w, 0}, {0, 0, 1}}, {{w, -w, 0}, {0, 0, 1}}};
        const std::vector<uint32_t> vwords =
            fixture::VertexChunkList().Colors(0, v, std::vector<uint32_t>(4, 0xFFFFFFFFu)).Finish();
        const std::vector<uint16_t> pwords = fixture::PolygonChunkList()
                                                 .Blend(4, 5)
                                                 .Strips(64, kVxStripBlend, {4}, {{0}, {1}, {2}, {3}})
                                                 .Texture(1)
                                                 .Finish();
        ASSERT_EQ(pwords.size(), kPolygonWords);
        const float centre[3] = {0, 0, 0};
        const uint32_t model = fixture::AddChunkModel(b, vwords, pwords, centre, 1.0f);
        const uint32_t node = fixture::WriteLandNode(b, fixture::LandNodeSpec{}, {});
        b.SetPointer(node + 4, model);
        b.Export(GolemArenaDataName(GolemArenaData::Quicksand), node);
        const uint32_t record = b.AddWords({a.mode, a.period, a.divisor, 0, 0, 0, 0});
        if (!a.keys.empty()) b.SetPointer(record + 16, Halves(b, a.keys));
        if (!a.secondKeys.empty()) b.SetPointer(record + 20, Halves(b, a.secondKeys));
        if (!a.patterns.empty()) b.SetPointer(record + 24, Halves(b, a.patterns));
        b.Export(GolemArenaDataName(GolemArenaData::QuicksandAnimation), record);
        {
            testtree::ResourceTree tree;
            tree.Write("resource/gd_PC/DLL/Win32/Data_DLL.dll", b.Build());
            ASSERT_EQ(LoadDataModule(), 1);
        }
    }
    std::vector<uint8_t> Image() {
        size_t size = 0;
        const uint8_t* base = DataModuleImage(&size);
        return std::vector<uint8_t>(base, base + size);
    }
    int16_t* PolygonWords() {
        VxObject* node = FindStageModelNode(GolemArenaDataName(GolemArenaData::Quicksand));
        return node != nullptr && node->chunkModel() != nullptr ? node->chunkModel()->plist : nullptr;
    }
    // The scientist-side display at a frame count; the centre pixel.
    uint32_t DrawAt(uint32_t step) {
        vxBeginFrame();
        ClearFrame();
        SessionLogicSteps = step;
        GolemeBgDisplay(nullptr);
        return Pixel(Frame(), 320, 240) | 0xFF000000u;
    }
    uint32_t saved_ = SessionLogicSteps;
};

TEST_F(GolemSandAnimationTest, AFittingPatternStepsTheTextureWord) {
    Animation a;
    a.patterns = {1, kTextureWord, 7, 4};
    WriteModule(a);
    int16_t* words = PolygonWords();
    ASSERT_NE(words, nullptr);
    // Time = the negated count halved; the frame = time / 1; word = 7 + frame mod 4.
    for (uint32_t step : {0u, 2u, 6u}) {
        DrawAt(step);
        EXPECT_EQ(words[kTextureWord], int16_t(7 + ((0u - step) / 2) % 4)) << step;
    }
}

TEST_F(GolemSandAnimationTest, AnAnimationThatDoesNotFitIsRefusedAndTheSandStandsStill) {
    struct Case {
        const char* what;
        Animation animation;
    };
    Animation pastTheList;
    pastTheList.patterns = {1, uint16_t(kPolygonWords), 0x4321, 4};
    Animation negativeIndex;
    negativeIndex.patterns = {1, 0xFFF0, 0x4321, 4};
    Animation longerThanItsTable;
    longerThanItsTable.patterns = {30000, kTextureWord, 7, 4};
    Animation keysPastTheList;
    // One group of one vertex whose entry (3 words) starts two words before the end.
    keysPastTheList.keys = {1, 2, uint16_t(kPolygonWords - 2), 1, 10, 10, 20, 20};
    keysPastTheList.period = 4;
    Animation wrappingPingPong;
    wrappingPingPong.mode = kKeyAnimPingPong;
    wrappingPingPong.period = 0x80000000u;
    wrappingPingPong.secondKeys = {0, 2};
    const Case cases[] = {
        {"pattern index past the list", pastTheList},         {"negative pattern index", negativeIndex},
        {"pattern count past its table", longerThanItsTable}, {"key group past the list", keysPastTheList},
        {"ping-pong period wrapping to 0", wrappingPingPong},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        WriteModule(c.animation);
        ASSERT_NE(PolygonWords(), nullptr);
        const std::vector<uint8_t> before = Image();
        for (uint32_t step : {0u, 2u, 6u}) {
            const uint32_t centre = DrawAt(step);
            // Still drawn: the white quad.
            EXPECT_GT((centre >> 16) & 0xFF, 0xC0u) << std::hex << centre;
            EXPECT_GT(centre & 0xFF, 0xC0u) << std::hex << centre;
        }
        EXPECT_TRUE(Image() == before);
        EXPECT_EQ(PolygonWords()[kTextureWord], 1);
        ReleaseDataModule();
    }
}

}  // namespace
