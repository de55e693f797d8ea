// Doodles seen in off-screen frames: a doodle is a 4 x 4 quad of its
// pattern's picture (texture pattern + 1 of the garden's object list), drawn
// in white at an alpha that grows with its strokes, 0, 0x3F, 0xAF and 0xFF;
// a pattern outside the sixteen draws nothing. A flower is its variant's
// model scaled by half its size.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "port/vx_texlist.h"
#include "src/kernel/task.h"
#include "src/pomu/al_doodle.h"
#include "src/pomu/al_flower_ring.h"
#include "src/pomu/pomu_mode.h"
#include "tests/support/colour_chunk_square.h"
#include "tests/support/effect_scene.h"

namespace {

constexpr uint32_t kDoodleTestWhite = 0xFFFFFFFFu;
constexpr uint32_t kDoodleTestRed = 0xFFE02020u;
constexpr uint32_t kDoodleTestBlue = 0xFF2040E0u;
constexpr int kDoodleTestObjectList = 9;  // "AL_OBJECT"

class DoodleDrawTest : public effecttest::EffectDrawScene {
protected:
    void SetUp() override {
        EffectDrawScene::SetUp();
        if (HasFatalFailure()) return;
        // Seventeen pictures: 4 white (pattern 3), 6 blue (pattern 5), the
        // others red.
        std::vector<effecttest::SolidTexture> textures;
        for (int i = 0; i < 17; ++i) {
            const uint32_t c = i == 4 ? kDoodleTestWhite : i == 6 ? kDoodleTestBlue : kDoodleTestRed;
            textures.push_back({"doodle" + std::to_string(i), c});
        }
        LoadEffectPack("doodletest", textures, 98400);
        if (HasFatalFailure()) return;
        saved_ = *GardenTexlist(kDoodleTestObjectList);
        *GardenTexlist(kDoodleTestObjectList) = list_;
    }
    void TearDown() override {
        *GardenTexlist(kDoodleTestObjectList) = saved_;
        for (const void*& o : GardenFlowerModelOverride) o = nullptr;
        FreeAllTasks();
        DoodleCount = 0;
        EffectDrawScene::TearDown();
    }
    // A doodle of the pattern and strokes at the origin, turned a quarter
    // turn about x so that it faces the camera, drawn alone; the pixel at the
    // frame's middle.
    uint32_t Shoot(int32_t pattern, int strokes, std::vector<uint8_t>* shot = nullptr) {
        const VxVector at{0.0f, 0.0f, 0.0f};
        Task* doodle = ALO_CreateRakugaki(&at, pattern, 0);
        EXPECT_NE(doodle, nullptr);
        if (doodle == nullptr) return 0;
        doodle->objectWork->ang.x = 0x4000;
        doodle->objectWork->nextAction = uint8_t(strokes);
        ClearFrame();
        RakugakiDisplay(doodle);
        std::vector<uint8_t> frame = Frame();
        FreeTask(doodle);
        int cx = 0, cy = 0;
        Project(0.0f, 0.0f, &cx, &cy);
        if (shot != nullptr) *shot = frame;
        return Pixel(frame, cx, cy);
    }
    VxTexlist saved_{};
};

TEST_F(DoodleDrawTest, TheStrokesGiveAlpha0And3FAndAFAndFF) {
    struct Row {
        int strokes;
        int level;  // white at the alpha over black
    } rows[] = {{0, 0x00}, {1, 0x3F}, {2, 0xAF}, {3, 0xFF}};
    for (const Row& row : rows) {
        SCOPED_TRACE(row.strokes);
        const uint32_t p = Shoot(3, row.strokes);
        for (int shift : {0, 8, 16}) EXPECT_NEAR(int((p >> shift) & 0xFF), row.level, 6) << std::hex << p;
    }
}

TEST_F(DoodleDrawTest, APatternDrawsItsPictureOverA4By4Quad) {
    std::vector<uint8_t> shot;
    const uint32_t p = Shoot(5, 3, &shot);
    EXPECT_TRUE(modeltest::Near(p | 0xFF000000u, kDoodleTestBlue, 8)) << std::hex << p;
    // The quad's edges 2 from its middle: lit inside, dark outside.
    int x0 = 0, y0 = 0, ix = 0, iy = 0, ox = 0, oy = 0;
    Project(0.0f, 0.0f, &x0, &y0);
    // The face lies 0.1 nearer the camera than the origin: the edges are
    // projected at depth 4.9 (the camera at z 5) instead of 5.
    const float edge = 2.0f * 5.0f / 4.9f;
    Project(edge - 0.1f, 0.0f, &ix, &iy);
    Project(edge + 0.1f, 0.0f, &ox, &oy);
    EXPECT_NE(Pixel(shot, ix, y0) & 0xFFFFFFu, 0u);
    EXPECT_EQ(Pixel(shot, ox, y0) & 0xFFFFFFu, 0u);
    Project(0.0f, -(edge - 0.1f), &ix, &iy);
    Project(0.0f, -(edge + 0.1f), &ox, &oy);
    EXPECT_NE(Pixel(shot, x0, iy) & 0xFFFFFFu, 0u);
    EXPECT_EQ(Pixel(shot, x0, oy) & 0xFFFFFFu, 0u);
}

TEST_F(DoodleDrawTest, APatternOutsideTheSixteenDrawsNothing) {
    for (int32_t pattern : {16, 255, -1}) {
        SCOPED_TRACE(pattern);
        EXPECT_EQ(Shoot(pattern, 3) & 0xFFFFFFu, 0u);
    }
    // The last picture, 16, is pattern 15's.
    EXPECT_TRUE(modeltest::Near(Shoot(15, 3) | 0xFF000000u, kDoodleTestRed, 8));
}

TEST_F(DoodleDrawTest, AFlowerIsItsVariantsModelScaledByHalfItsSize) {
    modeltest::ColourChunkSquare red(1.0f, 0xFF2020u), green(1.0f, 0x20FF20u);
    GardenFlowerModelOverride[0] = &red.node;
    GardenFlowerModelOverride[1] = &green.node;
    Task ring{};
    ObjectWork ringWork{};
    ring.objectWork = &ringWork;
    struct Row {
        uint8_t variant;
        float size;
        int greenOverRed;  // which channel is lit: 1 green, 0 red
    } rows[] = {{0, 1.0f, 0}, {1, 1.0f, 1}, {1, 0.4f, 1}};
    for (const Row& row : rows) {
        SCOPED_TRACE(testing::Message() << int(row.variant) << " " << row.size);
        const VxVector at{0.0f, 0.0f, 0.0f};
        Task* flower = AL_CreateFlower(&ring, &at);
        ASSERT_NE(flower, nullptr);
        flower->objectWork->action = row.variant;
        flower->objectWork->ang.y = 0;
        flower->objectWork->scale.x = row.size;
        ClearFrame();
        FlowerDisplay(flower);
        const std::vector<uint8_t> shot = Frame();
        FreeTask(flower);
        int cx = 0, cy = 0, ix = 0, iy = 0, ox = 0, oy = 0;
        Project(0.0f, 0.0f, &cx, &cy);
        const uint32_t p = Pixel(shot, cx, cy);
        const uint32_t g = (p >> 8) & 0xFF, r = (p >> 16) & 0xFF;
        if (row.greenOverRed != 0) EXPECT_GT(g, r + 60) << std::hex << p;
        else EXPECT_GT(r, g + 60) << std::hex << p;
        // The square's half size 1 times size x 0.5.
        const float half = row.size * 0.5f;
        Project(half * 0.85f, 0.0f, &ix, &iy);
        Project(half * 1.15f, 0.0f, &ox, &oy);
        EXPECT_NE(Pixel(shot, ix, cy) & 0xFFFFFFu, 0u);
        EXPECT_EQ(Pixel(shot, ox, cy) & 0xFFFFFFu, 0u);
    }
}

}  // namespace
