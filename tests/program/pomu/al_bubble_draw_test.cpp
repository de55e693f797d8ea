// Bubbles seen in off-screen frames: a bubble is a sprite facing the camera,
// centred on the bubble and as wide as its frame times its size, drawn from
// the toy texture list in the picture's colour with source alpha, and the
// render state's blend is as it was afterwards. Without its sprite frame a
// bubble is a built-in sprite of the same form.
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "port/vx_sprite.h"
#include "port/vx_texlist.h"
#include "src/kernel/task.h"
#include "src/pomu/al_toy/al_bubble.h"
#include "tests/support/effect_scene.h"

namespace {

constexpr uint32_t kBubbleTestGreen = 0xFF20E040u;
constexpr uint32_t kBubbleTestHalfWhite = 0x80FFFFFFu;

class BubbleDrawTest : public effecttest::EffectDrawScene {
protected:
    void SetUp() override {
        EffectDrawScene::SetUp();
        if (HasFatalFailure()) return;
        LoadEffectPack("bubbletest", {{"bubblegreen", kBubbleTestGreen}, {"bubblehalf", kBubbleTestHalfWhite}}, 98200);
        if (HasFatalFailure()) return;
        AL_BubbleTexlistOverride = &list_;
    }
    void TearDown() override {
        AL_BubbleTexlistOverride = nullptr;
        AL_BubbleSpriteOverride = nullptr;
        EffectDrawScene::TearDown();
    }
    // A bubble at (x, y, 0) of the size, drawn alone.
    std::vector<uint8_t> Shoot(float x, float y, float size) {
        const VxVector at{x, y, 0.0f};
        Task* bubble = ALO_CreateShabon(&at, nullptr);
        EXPECT_NE(bubble, nullptr);
        if (bubble == nullptr) return {};
        bubble->objectWork->scale.x = size;
        ClearFrame();
        ALO_ShabonDisplay(bubble);
        std::vector<uint8_t> frame = Frame();
        FreeTask(bubble);
        return frame;
    }
    // The pixels lit from the point's pixel to the right and upward.
    int LitRight(const std::vector<uint8_t>& frame, int px, int py) const {
        int w = 0;
        while (w < 300 && (Pixel(frame, px + w, py) & 0xFFFFFFu) != 0) ++w;
        return w;
    }
    int LitUp(const std::vector<uint8_t>& frame, int px, int py) const {
        int h = 0;
        while (h < 240 && (Pixel(frame, px, py - h) & 0xFFFFFFu) != 0) ++h;
        return h;
    }
};

TEST_F(BubbleDrawTest, ABubbleIsACentredCameraFacingSpriteAsWideAsItsFrameTimesItsSize) {
    // A frame 2 x 2 round its centre, from texture 0 (green).
    const VxSpriteFrame frame{2, 2, 1, 1, 0, 0, 255, 255, 0, 0};
    AL_BubbleSpriteOverride = &frame;
    struct Row {
        const char* what;
        float x, y, size;
    } rows[] = {
        {"size 1 at the middle", 0.0f, 0.0f, 1.0f},
        {"size 0.7 off the middle", 0.5f, 0.25f, 0.7f},
        {"size 1.3", -0.4f, 0.1f, 1.3f},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.what);
        const std::vector<uint8_t> shot = Shoot(row.x, row.y, row.size);
        int cx = 0, cy = 0, ex = 0, ey = 0;
        Project(row.x, row.y, &cx, &cy);
        // By hand: half the frame (1) times the size, to each side.
        Project(row.x + row.size, row.y + row.size, &ex, &ey);
        EXPECT_TRUE(modeltest::Near(Pixel(shot, cx, cy) | 0xFF000000u, kBubbleTestGreen, 8))
            << std::hex << Pixel(shot, cx, cy);
        EXPECT_NEAR(float(LitRight(shot, cx, cy)), float(ex - cx), 2.0f);
        EXPECT_NEAR(float(LitUp(shot, cx, cy)), float(cy - ey), 2.0f);
        // Nothing beyond its edges.
        EXPECT_EQ(Pixel(shot, ex + 4, cy) & 0xFFFFFFu, 0u);
        EXPECT_EQ(Pixel(shot, cx, ey - 4) & 0xFFFFFFu, 0u);
    }
}

TEST_F(BubbleDrawTest, ABubbleBlendsByItsPicturesAlphaAndLeavesTheRenderStatesBlendAsItWas) {
    const VxSpriteFrame frame{2, 2, 1, 1, 0, 0, 255, 255, 1, 0};  // texture 1: white at half alpha
    AL_BubbleSpriteOverride = &frame;
    ASSERT_NE(vxRenderState, nullptr);
    const uint32_t before = WithBlendCodes(vxRenderState->materialB, 4, 1);  // an added blend set by another
    vxRenderState->materialB = before;
    const std::vector<uint8_t> shot = Shoot(0.0f, 0.0f, 1.0f);
    EXPECT_EQ(vxRenderState->materialB, before);
    int cx = 0, cy = 0;
    Project(0.0f, 0.0f, &cx, &cy);
    // White at alpha 0x80 over black: about half of full white.
    const uint32_t p = Pixel(shot, cx, cy);
    for (int shift : {0, 8, 16}) EXPECT_NEAR(int((p >> shift) & 0xFF), 0x80, 10) << std::hex << p;
}

TEST_F(BubbleDrawTest, WithoutItsSpriteFrameABubbleIsTheBuiltInSpriteTwoWideFromTextureZero) {
    // No override and no data module: the built-in frame, 2 x 2 round the
    // bubble, green texture 0.
    ASSERT_EQ(ALO_ShabonSprite(), nullptr);
    const float size = 0.8f;
    const std::vector<uint8_t> shot = Shoot(0.0f, 0.0f, size);
    int cx = 0, cy = 0, ex = 0, ey = 0;
    Project(0.0f, 0.0f, &cx, &cy);
    Project(size, size, &ex, &ey);
    EXPECT_TRUE(modeltest::Near(Pixel(shot, cx, cy) | 0xFF000000u, kBubbleTestGreen, 8))
        << std::hex << Pixel(shot, cx, cy);
    EXPECT_NEAR(float(LitRight(shot, cx, cy)), float(ex - cx), 2.0f);
    EXPECT_NEAR(float(LitUp(shot, cx, cy)), float(cy - ey), 2.0f);
}

}  // namespace
