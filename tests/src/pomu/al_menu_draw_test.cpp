// The garden menus' drawing, probed in off-screen frames: digits, short texts
// in the glyph atlas by alignment, the level gauge and the compare bar, the
// sprite colour and the depth-only screen mask; and the screen-to-camera
// mapping, the kind icons and the carry angle by their formulas.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <memory>
#include <vector>

#include "port/vx_view.h"
#include "src/camera/camera.h"
#include "src/player/move_work.h"
#include "src/player/player.h"
#include "src/pomu/al_menu_draw.h"
#include "tests/support/garden_menu_textures.h"
#include "tests/support/pomu_behavior_scene.h"
#include "tests/support/screen_scene.h"
#include "tools/fixture/sample_garden_menus.h"

namespace {

class MenuDrawScene : public screentest::ScreenScene {
protected:
    void SetUp() override {
        ScreenScene::SetUp();
        textures = std::make_unique<menutest::MenuTextures>();
    }
    void TearDown() override {
        AL_SpriteColor = 0xFFFFFFFFu;
        textures.reset();
        ScreenScene::TearDown();
    }
    uint32_t At(const std::vector<uint8_t>& frame, int x, int y) const { return Pixel(frame, x, y) | 0xFF000000u; }
    screentest::SolidTexlist tables{0xFFFFFFFFu, 9};   // the texture table the lists load into
    std::unique_ptr<menutest::MenuTextures> textures;  // made once the device runs
};

uint32_t MenuDrawGlyphColour(int glyph) { return fixture::MenuGlyphColour(glyph); }

TEST(MenuDepth, DepthsMapInFrontOfTheCamera) {
    struct Case {
        float depth, z;
    };
    for (const Case c : {Case{0.0f, -1.00999999f}, Case{-1.2f, -2.21f}, Case{1.0f, -1.005f}, Case{-100.0f, -101.01f},
                         Case{-0.5f, -1.51f}}) {
        SCOPED_TRACE(c.depth);
        EXPECT_NEAR(AL_MenuDepthToZ(c.depth), c.z, 1e-6f);
    }
}

TEST(MenuDepth, ScreenToWorldTakesTheCameraHeightAndDepthButNotItsX) {
    const int32_t fov = vxProjection.fovX;
    vxProjection.fovX = 10922;
    CameraState camera{};
    camera.eye = {5.0f, 7.0f, 9.0f};
    CameraState* saved = CameraStates[0];
    const int32_t current = CameraCurrent;
    CameraStates[0] = &camera;
    CameraCurrent = 0;
    // k = tan(5461 units) x 2 / 320 at depth -2.
    const double k = std::tan(5461.0 * 2.0 * 3.14159265358979 / 65536.0) * 2.0 / 320.0;
    const VxVector screen{420.0f, 140.0f, -2.0f};
    VxVector out{};
    AL_ScreenToWorld(&screen, &out);
    EXPECT_NEAR(out.x, 100.0 * k, 1e-5);
    EXPECT_NEAR(out.y, 100.0 * k + 7.0, 1e-5);
    EXPECT_NEAR(out.z, 7.0f, 1e-6f);
    CameraStates[0] = saved;
    CameraCurrent = current;
    vxProjection.fovX = fov;
}

TEST_F(MenuDrawScene, DrawNumber4DrawsTheLastFourDigitsFourteenApart) {
    struct Case {
        int32_t number;
        int digits[4];
    };
    for (const Case c : {Case{12345, {2, 3, 4, 5}}, Case{7, {0, 0, 0, 7}}, Case{9081, {9, 0, 8, 1}}}) {
        SCOPED_TRACE(c.number);
        ClearFrame();
        AL_DrawNumber4(c.number, 100.0f, 200.0f, 1.0f);
        const std::vector<uint8_t> frame = Frame();
        for (int i = 0; i < 4; ++i) {
            // Each digit is 12 x 14 from its top-left corner.
            const uint32_t want = fixture::MenuDigitColour(c.digits[i]);
            for (const auto& p :
                 {std::pair{101 + 14 * i, 201}, std::pair{106 + 14 * i, 207}, std::pair{110 + 14 * i, 212}})
                EXPECT_TRUE(menutest::Near(At(frame, p.first, p.second), want))
                    << i << " at " << p.first << "," << p.second << std::hex << " " << At(frame, p.first, p.second);
            EXPECT_EQ(Pixel(frame, 113 + 14 * i, 207) & 0xFFFFFFu, 0u) << i;  // the gap after it
        }
        EXPECT_EQ(Pixel(frame, 106, 216) & 0xFFFFFFu, 0u);  // below the row
        EXPECT_EQ(Pixel(frame, 99, 207) & 0xFFFFFFu, 0u);   // before it
    }
    // At alpha 0.5 the digits lie over the black at half their colour.
    ClearFrame();
    AL_DrawNumber4(5, 100.0f, 200.0f, 0.5f);
    EXPECT_TRUE(menutest::Near(At(Frame(), 148, 207), menutest::Tinted(fixture::MenuDigitColour(5), 0x7FFFFFFFu)));
}

TEST_F(MenuDrawScene, TextDrawsAtMostSevenCharactersAndLeavesCode95Blank) {
    // Codes 1-94 are glyphs code - 1, 96-254 glyphs code - 2: "A".."I" as
    // codes 33-41 are glyphs 32-40; 200 is glyph 198.
    const uint8_t nine[10] = {33, 34, 35, 36, 37, 38, 39, 40, 41, 0};
    ClearFrame();
    AL_DrawText(-1, nine, 40.0f, 100.0f, 22.0f, 22.0f, 0xFFFFFFFFu, 0);
    const std::vector<uint8_t> frame = Frame();
    // 22-pixel cells advance 21.
    for (int j = 0; j < 7; ++j)
        EXPECT_TRUE(menutest::Near(At(frame, 40 + 21 * j + 11, 111), MenuDrawGlyphColour(32 + j)))
            << j << std::hex << " " << At(frame, 40 + 21 * j + 11, 111);
    for (int j = 7; j < 9; ++j) EXPECT_EQ(Pixel(frame, 40 + 21 * j + 11, 111) & 0xFFFFFFu, 0u) << j;
    // With the all flag all nine.
    ClearFrame();
    AL_DrawText(-1, nine, 40.0f, 100.0f, 22.0f, 22.0f, 0xFFFFFFFFu, 1);
    const std::vector<uint8_t> all = Frame();
    EXPECT_TRUE(menutest::Near(At(all, 40 + 21 * 8 + 11, 111), MenuDrawGlyphColour(40)));
    // Code 95 keeps its place blank; 200 and 1 draw glyphs 198 and 0.
    const uint8_t gap[5] = {1, 95, 200, 255, 0};
    ClearFrame();
    AL_DrawText(-1, gap, 40.0f, 100.0f, 22.0f, 22.0f, 0xFFFFFFFFu, 0);
    const std::vector<uint8_t> blank = Frame();
    EXPECT_TRUE(menutest::Near(At(blank, 51, 111), MenuDrawGlyphColour(0)));
    EXPECT_EQ(Pixel(blank, 72, 111) & 0xFFFFFFu, 0u);
    EXPECT_TRUE(menutest::Near(At(blank, 93, 111), MenuDrawGlyphColour(198)));
    EXPECT_EQ(Pixel(blank, 114, 111) & 0xFFFFFFu, 0u);
}

TEST_F(MenuDrawScene, AlignmentPlacesTheTextByItsAdvance) {
    // Four 22-pixel cells: total 4 x 21 = 84.
    const uint8_t four[5] = {11, 12, 13, 14, 0};
    struct Case {
        int32_t alignment;
        int start;
    };
    for (const Case c : {Case{-1, 320}, Case{0, 320 - 42}, Case{1, 320 - 84}}) {
        SCOPED_TRACE(c.alignment);
        ClearFrame();
        AL_DrawText(c.alignment, four, 320.0f, 300.0f, 22.0f, 22.0f, 0xFFFFFFFFu, 0);
        const std::vector<uint8_t> frame = Frame();
        EXPECT_TRUE(menutest::Near(At(frame, c.start + 3, 311), MenuDrawGlyphColour(10)))
            << std::hex << At(frame, c.start + 3, 311);
        EXPECT_TRUE(menutest::Near(At(frame, c.start + 63 + 18, 311), MenuDrawGlyphColour(13)));
        EXPECT_EQ(Pixel(frame, c.start - 3, 311) & 0xFFFFFFu, 0u);
        EXPECT_EQ(Pixel(frame, c.start + 63 + 25, 311) & 0xFFFFFFu, 0u);
    }
}

TEST_F(MenuDrawScene, TheTextColourTintsTheGlyphs) {
    const uint8_t one[2] = {2, 0};
    ClearFrame();
    AL_DrawText(-1, one, 200.0f, 200.0f, 22.0f, 22.0f, 0xFF00FFFFu, 0);  // no red
    EXPECT_TRUE(menutest::Near(At(Frame(), 211, 211), menutest::Tinted(MenuDrawGlyphColour(1), 0xFF00FFFFu)));
}

TEST_F(MenuDrawScene, TheSpriteColourTakesItsFactorsInItsOrder) {
    // Alpha, then blue, green, red: (1, 0, 1, 1) keeps red and green.
    AL_SetSpriteColor(1.0f, 0.0f, 1.0f, 1.0f);
    EXPECT_EQ(AL_SpriteColor, 0xFFFFFF00u);
    AL_SetSpriteColor(0.5f, 1.0f, 0.25f, 0.0f);
    EXPECT_EQ(AL_SpriteColor, 0x7F003FFFu);
    AL_SetSpriteColor(1.0f, 0.0f, 1.0f, 1.0f);
    ClearFrame();
    AL_DrawSprite(&AL_MenuDigitFrames()[3], 300.0f, 200.0f, -1.2f, 1.0f, 1.0f, 0, 0);  // centred
    const std::vector<uint8_t> frame = Frame();
    EXPECT_TRUE(menutest::Near(At(frame, 300, 200), menutest::Tinted(fixture::MenuDigitColour(3), 0xFFFFFF00u)));
    // Centred 12 x 14: 294 to 306 across, 193 to 207 down.
    EXPECT_TRUE(menutest::Near(At(frame, 295, 194), menutest::Tinted(fixture::MenuDigitColour(3), 0xFFFFFF00u)));
    EXPECT_EQ(Pixel(frame, 292, 200) & 0xFFFFFFu, 0u);
    EXPECT_EQ(Pixel(frame, 300, 209) & 0xFFFFFFu, 0u);
    // Anchor 1 puts the right and bottom edges on the point; scales stretch.
    AL_SetSpriteColor(1.0f, 1.0f, 1.0f, 1.0f);
    ClearFrame();
    AL_DrawSprite(&AL_MenuDigitFrames()[10], 300.0f, 200.0f, -1.2f, 2.0f, 1.0f, 1, 1);
    const std::vector<uint8_t> right = Frame();
    EXPECT_TRUE(menutest::Near(At(right, 278, 188), fixture::MenuDigitColour(10)));
    EXPECT_EQ(Pixel(right, 274, 195) & 0xFFFFFFu, 0u);
    EXPECT_EQ(Pixel(right, 302, 195) & 0xFFFFFFu, 0u);
}

TEST_F(MenuDrawScene, TheLevelGaugeFillsWithTheNextLevelsColourByProgress) {
    // Level 6, progress 500 in a 200 x 20 gauge at (100, 100): black frame,
    // level 6's colour inside, level 7's filled to 102 + 500 x 196 x 0.001 = 200.
    auto gauge = [&](int32_t value) {
        ClearFrame(0xFFFFFFFFu);
        AL_DrawLevelGauge(value, 100.0f, 100.0f, 200.0f, 20.0f, 1.0f);
        return Frame();
    };
    const std::vector<uint8_t> half = gauge(6500);
    EXPECT_TRUE(menutest::Near(At(half, 150, 110), 0xFFFFA300u)) << std::hex << At(half, 150, 110);
    EXPECT_TRUE(menutest::Near(At(half, 198, 110), 0xFFFFA300u));
    EXPECT_TRUE(menutest::Near(At(half, 203, 110), 0xFF6EFF00u));
    EXPECT_TRUE(menutest::Near(At(half, 290, 110), 0xFF6EFF00u));
    EXPECT_TRUE(menutest::Near(At(half, 100, 110), 0xFF000000u));
    EXPECT_TRUE(menutest::Near(At(half, 250, 119), 0xFF000000u));
    EXPECT_TRUE(menutest::Near(At(half, 302, 110), 0xFFFFFFFFu));
    // Progress 0: no fill; 999: nearly all of the inside.
    const std::vector<uint8_t> none = gauge(6000);
    EXPECT_TRUE(menutest::Near(At(none, 103, 110), 0xFF6EFF00u));
    const std::vector<uint8_t> full = gauge(6999);
    EXPECT_TRUE(menutest::Near(At(full, 296, 110), 0xFFFFA300u));
    // Level 2 inside, level 3's blue filling.
    const std::vector<uint8_t> two = gauge(2250);
    EXPECT_TRUE(menutest::Near(At(two, 120, 110), 0xFF0000FFu));
    EXPECT_TRUE(menutest::Near(At(two, 200, 110), 0xFF007FFFu));
    // Level 10 draws as level 9: the same picture as 9,500.
    const std::vector<uint8_t> ten = gauge(10500);
    const std::vector<uint8_t> nine = gauge(9500);
    for (const auto& p : {std::pair{150, 110}, std::pair{250, 110}, std::pair{100, 110}, std::pair{200, 104}})
        EXPECT_EQ(At(ten, p.first, p.second), At(nine, p.first, p.second)) << p.first;
    EXPECT_TRUE(menutest::Near(At(ten, 150, 110), 0xFF0000FFu));
}

TEST_F(MenuDrawScene, TheCompareBarColoursTenCellsByBothCounts) {
    auto bar = [&](int32_t count, int32_t n) {
        ClearFrame(0xFFFFFFFFu);
        AL_DrawCompareBar(count, n, 100.0f, 100.0f, 94.0f, 8.0f, 1.0f);
        return Frame();
    };
    struct Case {
        int32_t count, n;
        uint32_t cells[10];
    };
    constexpr uint32_t kBoth = 0xFFFF5A5Au, kCount = 0xFF0000FFu, kN = 0xFF00FFFFu, kNone = 0xFF7F7F7Fu;
    for (const Case& c : {Case{3, 5, {kBoth, kBoth, kBoth, kN, kN, kNone, kNone, kNone, kNone, kNone}},
                          Case{5, 3, {kBoth, kBoth, kBoth, kCount, kCount, kNone, kNone, kNone, kNone, kNone}},
                          Case{10, 10, {kBoth, kBoth, kBoth, kBoth, kBoth, kBoth, kBoth, kBoth, kBoth, kBoth}},
                          Case{0, 0, {kNone, kNone, kNone, kNone, kNone, kNone, kNone, kNone, kNone, kNone}}}) {
        SCOPED_TRACE(testing::Message() << c.count << " " << c.n);
        const std::vector<uint8_t> frame = bar(c.count, c.n);
        for (int i = 0; i < 10; ++i) {
            // Cell i from 102 + 9 i to 109 + 9 i, rows 102 to 106.
            EXPECT_TRUE(menutest::Near(At(frame, 105 + 9 * i, 104), c.cells[i]))
                << i << std::hex << " " << At(frame, 105 + 9 * i, 104);
            EXPECT_TRUE(menutest::Near(At(frame, 110 + 9 * i, 104), 0xFF000000u)) << i;  // the frame between
        }
        EXPECT_TRUE(menutest::Near(At(frame, 140, 107), 0xFF000000u));
        EXPECT_TRUE(menutest::Near(At(frame, 196, 104), 0xFFFFFFFFu));
    }
}

TEST_F(MenuDrawScene, ATranslucentRectangleBlendsAndAnOpaqueOneCovers) {
    ClearFrame(0xFF0000FFu);
    AL_DrawColorRect(0x80FF0000u, 100.0f, 100.0f, 200.0f, 200.0f, -1.0f);
    AL_DrawColorRect(0xFF00FF00u, 300.0f, 100.0f, 400.0f, 200.0f, -1.0f);
    const std::vector<uint8_t> frame = Frame();
    EXPECT_TRUE(menutest::Near(At(frame, 150, 150), 0xFF80007Fu, 6)) << std::hex << At(frame, 150, 150);
    EXPECT_TRUE(menutest::Near(At(frame, 350, 150), 0xFF00FF00u));
    EXPECT_TRUE(menutest::Near(At(frame, 250, 150), 0xFF0000FFu));
}

TEST_F(MenuDrawScene, TheScreenMaskWritesDepthButNoColour) {
    // Without the mask a rectangle at depth -1.2 shows; after a mask at camera
    // depth -1 (nearer) it is hidden, and the picture under the mask stays.
    ClearFrame(0xFF203040u);
    AL_DrawColorRect(0xFFFF0000u, 100.0f, 100.0f, 200.0f, 200.0f, -1.2f);
    EXPECT_TRUE(menutest::Near(At(Frame(), 150, 150), 0xFFFF0000u));
    ClearFrame(0xFF203040u);
    AL_DrawScreenMask(-1.0f);
    const std::vector<uint8_t> masked = Frame();
    EXPECT_TRUE(menutest::Near(At(masked, 150, 150), 0xFF203040u)) << std::hex << At(masked, 150, 150);
    EXPECT_TRUE(menutest::Near(At(masked, 5, 5), 0xFF203040u));
    AL_DrawColorRect(0xFFFF0000u, 100.0f, 100.0f, 200.0f, 200.0f, -1.2f);
    EXPECT_TRUE(menutest::Near(At(Frame(), 150, 150), 0xFF203040u)) << std::hex << At(Frame(), 150, 150);
}

TEST(MenuIcons, KindIconsByTheKindsGroups) {
    pomutest::Creature creature;
    struct Case {
        uint8_t kind;
        int32_t icon;
    };
    for (const Case c : {Case{0, -1}, Case{1, 0}, Case{2, 1}, Case{3, -1}, Case{4, -1}, Case{5, 2}, Case{7, 2},
                         Case{8, 3}, Case{13, 4}, Case{19, 6}, Case{20, 7}, Case{22, 7}, Case{26, 9}}) {
        SCOPED_TRACE(int(c.kind));
        creature.data.kind = c.kind;
        EXPECT_EQ(AL_GetKindIconIndex(&creature.task), c.icon);
    }
    EXPECT_EQ(AL_GetKindIconIndex(nullptr), -1);
}

TEST(MenuIcons, TheCarryAngleByPlayerZerosCharacter) {
    PlayerWork player{};
    PlayerWork* saved = PlayerWorks[0];
    PlayerWorks[0] = &player;
    struct Case {
        int32_t character;
        float height;
        int32_t angle;
    };
    // (height / 2 - base) x factor, truncated.
    for (const Case c : {Case{0, 2.5f, 5184}, Case{1, 3.0f, 4608}, Case{4, 7.0f, 0}, Case{5, 4.0f, 3456},
                         Case{2, 7.0f, -1536}, Case{3, 4.0f, -2150}, Case{6, 2.5f, 0}, Case{8, 3.0f, 0}}) {
        SCOPED_TRACE(c.character);
        player.characterId = static_cast<decltype(player.characterId)>(c.character);
        EXPECT_EQ(AL_HoldTiltForPlayer(c.height), c.angle);
    }
    PlayerWorks[0] = nullptr;
    EXPECT_EQ(AL_HoldTiltForPlayer(2.5f), 0);
    PlayerWorks[0] = saved;
}

}  // namespace
