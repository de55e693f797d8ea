// The HUD drawn off-screen: the score, time, rings and lives, the score switch,
// the number records' clamp and offsets, the wide-screen margin, and the digits
// drawn from the tree's digit list (tinted by the number's colour) or, without
// one, from the font.
#include "src/frontend/hud.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "port/shell_state.h"
#include "src/frontend/front_end_table.h"
#include "src/player/score.h"
#include "tests/support/resource_tree.h"
#include "tests/support/screen_scene.h"
#include "tools/fixture/screen_writer.h"
#include "tools/fixture/texture_writer.h"

namespace {

class HudDraw : public screentest::ScreenScene {
protected:
    void SetUp() override {
        ScreenScene::SetUp();
        HudDigitTexlist = nullptr;
        HudMargin = 0.0f;
        HudDigitOffset = kHudDigitOffset;
        DisplaySwitches[1] = 1;
        HudVisible = 1;
    }
    void TearDown() override {
        ReleaseHudDigits();
        ReleaseLivesIcons();
        ReleaseHudTexts();
        ScreenScene::TearDown();
    }
    // Lit pixels of the frame inside a rectangle.
    int Lit(const std::vector<uint8_t>& frame, int x0, int y0, int x1, int y1) const {
        int n = 0;
        for (int y = y0; y < y1; ++y)
            for (int x = x0; x < x1; ++x)
                if ((Pixel(frame, x, y) & 0x00FFFFFFu) != 0) ++n;
        return n;
    }
    struct Box {
        int x0 = 1 << 30, y0 = 1 << 30, x1 = -1, y1 = -1;
    };
    Box Bounds(const std::vector<uint8_t>& frame) const {
        Box b;
        for (int y = 0; y < height; ++y)
            for (int x = 0; x < width; ++x)
                if ((Pixel(frame, x, y) & 0x00FFFFFFu) != 0) {
                    b.x0 = std::min(b.x0, x), b.y0 = std::min(b.y0, y);
                    b.x1 = std::max(b.x1, x), b.y1 = std::max(b.y1, y);
                }
        return b;
    }
};

TEST_F(HudDraw, ScoreTimeRingsAndLivesShowOnlyWithTheScoreSwitch) {
    HudCounters.score = 1234;
    HudCounters.rings[0] = 56;
    HudCounters.lives[0] = 7;
    HudCounters.minutes = 1;
    HudCounters.seconds = 23;
    DisplayScoreHud();
    const auto on = Frame();
    const int m = int(40.0f);  // a 4:3 screen's margin
    const int xl = int(kHudLayout.labelX) + m, xn = int(kHudLayout.numberX) + m;
    struct Row {
        const char* what;
        float y;
    } const rows[] = {{"score", kHudLayout.scoreY}, {"time", kHudLayout.timeY}, {"rings", kHudLayout.ringsY}};
    for (const Row& r : rows) {
        EXPECT_GT(Lit(on, xl, int(r.y), xn - 4, int(r.y) + 18), 10) << r.what << " label";
        EXPECT_GT(Lit(on, xn, int(r.y), xn + 120, int(r.y) + 18), 10) << r.what << " digits";
    }
    EXPECT_GT(Lit(on, xl, int(kHudLayout.livesY), xl + 80, int(kHudLayout.livesY) + 24), 100) << "lives";
    // Between the rows and below the rings nothing is drawn.
    EXPECT_EQ(Lit(on, 0, 200, 640, 400), 0);

    ClearFrame();
    DisplaySwitches[1] = 0;
    DisplayScoreHud();
    EXPECT_EQ(Lit(Frame(), 0, 0, 640, 480), 0);
}

TEST_F(HudDraw, NumbersClampToTheirLimitAndSitAtTheMarginAndDigitOffset) {
    auto draw = [&](int32_t value, int32_t limit, float margin) {
        ClearFrame();
        HudMargin = margin;
        const HudNumber n{kHudNumberClamp, 2, limit, value, 100.0f, 100.0f, 0.0f, 1.0f, 0xFFFFFFFFu};
        DrawHudNumber(&n);
        return Frame();
    };
    const auto clamped = draw(123, 99, 0.0f);
    EXPECT_EQ(clamped, draw(99, 99, 0.0f));
    EXPECT_NE(clamped, draw(123, 999, 0.0f));

    const Box at0 = Bounds(clamped);
    ASSERT_GE(at0.x1, 0);
    // The digits start at x (glyph bearings aside) and hang from y + 7.
    EXPECT_GE(at0.x0, 100);
    EXPECT_LT(at0.x0, 100 + int(HudDigitWidth()));
    EXPECT_GE(at0.y0, 107);
    EXPECT_LT(at0.y1, 107 + 32);
    // The margin moves the whole number right.
    const Box at30 = Bounds(draw(99, 99, 30.0f));
    EXPECT_EQ(at30.x0, at0.x0 + 30);
    EXPECT_EQ(at30.y0, at0.y0);
    // A zero digit offset lifts it by 7.
    HudDigitOffset = 0.0f;
    const Box lifted = Bounds(draw(99, 99, 0.0f));
    EXPECT_EQ(lifted.y0, at0.y0 - 7);
}

TEST_F(HudDraw, WithoutTheClampFlagTheWholeValueShows) {
    auto draw = [&](uint32_t flags, int32_t value, int32_t limit) {
        ClearFrame();
        const HudNumber n{flags, 2, limit, value, 100.0f, 100.0f, 0.0f, 1.0f, 0xFFFFFFFFu};
        DrawHudNumber(&n);
        return Frame();
    };
    const auto whole = draw(0, 123, 99);
    EXPECT_EQ(whole, draw(kHudNumberClamp, 123, 999));
    EXPECT_NE(whole, draw(kHudNumberClamp, 123, 99));
    // The third digit lies right of the two a clamped number shows.
    const Box b = Bounds(whole);
    EXPECT_GE(b.x1, 100 + int(2.0f * HudDigitWidth()));
}

// The digit list of the sample tree: texel (i, j) of digit d's picture lands at
// pixel (x + i, y + 7 + j) at scale 1, multiplied by the number's colour.
class HudDigitList : public HudDraw {
protected:
    // The texture table the lists load into (the scene starts without one).
    screentest::SolidTexlist tables{0xFFFFFFFFu, 9};
    static uint32_t Times(uint32_t texel, uint32_t tint) {
        uint32_t out = 0xFF000000u;
        for (int shift : {16, 8, 0}) {
            const uint32_t a = (texel >> shift) & 0xFFu, b = (tint >> shift) & 0xFFu;
            out |= ((a * b + 127) / 255) << shift;
        }
        return out;
    }
    static int Channel(uint32_t p, int shift) { return int((p >> shift) & 0xFFu); }
    // Checks every texel whose 3 x 3 neighbourhood is alike (edges blur under
    // filtering): lit texels show in the tinted colour (filtering may take up
    // to a quarter off), clear ones stay black. Colours only: the frame's
    // alpha is the blend's.
    void ExpectDigit(const std::vector<uint8_t>& frame, int digit, int x, int y, uint32_t tint) {
        const std::vector<uint32_t> texels = fixture::HudDigitPixels(digit);
        int lit = 0, checked = 0;
        for (int j = 1; j < 23; ++j) {
            for (int i = 1; i < 15; ++i) {
                const uint32_t t = texels[size_t(j * 16 + i)];
                bool alike = true;
                for (int dj = -1; dj <= 1; ++dj)
                    for (int di = -1; di <= 1; ++di) alike &= texels[size_t((j + dj) * 16 + i + di)] == t;
                if (!alike) continue;
                ++checked;
                const uint32_t want = t == 0 ? 0xFF000000u : Times(t, tint);
                if (t != 0) ++lit;
                const uint32_t got = Pixel(frame, x + i, y + j);
                for (int shift : {16, 8, 0}) {
                    const int g = Channel(got, shift), w = Channel(want, shift);
                    ASSERT_TRUE(g <= w + 4 && g + 4 >= w * 3 / 4) << "digit " << digit << " texel " << i << "," << j
                                                                  << std::hex << ": " << got << " want " << want;
                }
            }
        }
        EXPECT_GT(lit, 10) << "digit " << digit;
        EXPECT_GT(checked, 100) << "digit " << digit;
    }
    // A pixel of the list's hue (its green full, red and blue in the list
    // colour's proportions), at any brightness above a half.
    static bool ListHue(uint32_t p) {
        const uint32_t c = fixture::kSampleHudDigitColour;
        const float g = float(Channel(p, 8));
        if (g < 128.0f) return false;
        const float r = float(Channel(p, 16)) / g, b = float(Channel(p, 0)) / g;
        const float wr = float(Channel(c, 16)) / float(Channel(c, 8)), wb = float(Channel(c, 0)) / float(Channel(c, 8));
        return std::fabs(r - wr) < 0.06f && std::fabs(b - wb) < 0.06f;
    }
};

TEST_F(HudDigitList, DigitsAreTheListsTexelsTintedByTheNumbersColour) {
    testtree::ResourceTree tree;
    tree.WriteData("prs/HUD_DIGIT.pak", fixture::HudDigitPak());
    ASSERT_TRUE(LoadHudDigits());
    ASSERT_NE(HudDigitTexlist, nullptr);
    EXPECT_EQ(HudDigitWidth(), 16.0f);
    struct Case {
        int32_t value;
        uint32_t color;
        int digits[3];
    } const cases[] = {{1807, 0xFFFFFFFFu, {1, 8, 0}}, {1807, 0xFFFF8040u, {1, 8, 0}}, {4592, 0xFF80FFFFu, {4, 5, 9}}};
    for (const Case& c : cases) {
        ClearFrame();
        const HudNumber n{0, 4, 0, c.value, 100.0f, 100.0f, 0.0f, 1.0f, c.color};
        DrawHudNumber(&n);
        const auto frame = Frame();
        for (int k = 0; k < 3; ++k) ExpectDigit(frame, c.digits[k], 100 + 16 * k, 107, c.color);
        // Nothing of the font: right of the four digits the frame stays black.
        EXPECT_EQ(Lit(frame, 100 + 64, 100, 640, 140), 0);
    }
    // The score HUD draws its numbers from the list too: its score digits carry
    // the list's colour (the number colour is white).
    ClearFrame();
    HudCounters.score = 8888;
    DisplayScoreHud();
    const auto hud = Frame();
    int listColoured = 0;
    for (int y = 0; y < 480; ++y)
        for (int x = 0; x < 640; ++x)
            if (ListHue(Pixel(hud, x, y))) ++listColoured;
    EXPECT_GT(listColoured, 200);
}

TEST_F(HudDigitList, WithoutTheListTheFontsDigitsStillShow) {
    testtree::ResourceTree tree;  // no digit pack
    EXPECT_FALSE(LoadHudDigits());
    EXPECT_EQ(HudDigitTexlist, nullptr);
    const HudNumber n{0, 2, 0, 18, 100.0f, 100.0f, 0.0f, 1.0f, 0xFFFFFFFFu};
    DrawHudNumber(&n);
    const auto frame = Frame();
    EXPECT_GT(Lit(frame, 100, 100, 100 + 2 * int(HudDigitWidth()) + 4, 140), 20);
    // Not the list's pictures: no pixel of its hue anywhere.
    for (int y = 100; y < 140; ++y)
        for (int x = 100; x < 140; ++x) ASSERT_FALSE(ListHue(Pixel(frame, x, y))) << x << "," << y;
    // A list of fewer than ten textures is no digit list either.
    std::vector<fixture::PackTexture> textures;
    std::vector<fixture::PackImage> images;
    for (int d = 0; d < 9; ++d) {
        fixture::PackTexture t;
        t.name = "nine" + std::to_string(d);
        t.globalIndex = 92100 + d;
        t.words = {0, 0, 0, 16, 24, 0, 0};
        textures.push_back(t);
        images.push_back({t.name + ".dds", fixture::DdsArgb8(16, 24, fixture::HudDigitPixels(d))});
    }
    tree.WriteData("prs/HUD_DIGIT.pak", fixture::TexturePack("HUD_DIGIT", textures, images));
    EXPECT_FALSE(LoadHudDigits());
    EXPECT_EQ(HudDigitTexlist, nullptr);
    // The whole list, once the tree has it, is taken at the next arming.
    tree.WriteData("prs/HUD_DIGIT.pak", fixture::HudDigitPak());
    EXPECT_TRUE(LoadHudDigits());
}

// The lives icon: texture 0 of the character's list over the icon square, or a
// square in the character's colour without one; the score HUD's lives take
// player 0's character and its part flags hide their rows.
TEST_F(HudDigitList, LivesIconIsTheCharactersListPicture) {
    testtree::ResourceTree tree;
    for (int kind : {0, 3}) tree.WriteData("prs/" + fixture::LivesIconList(kind) + ".pak", fixture::LivesIconPak(kind));
    ASSERT_TRUE(LoadLivesIcon(3));
    ASSERT_TRUE(LoadLivesIcon(0));
    EXPECT_FALSE(LoadLivesIcon(5));  // not in this tree
    EXPECT_FALSE(LoadLivesIcon(17));
    EXPECT_FALSE(LoadLivesIcon(-1));
    HudMargin = 40.0f;
    const int x = int(kHudLayout.labelX) + 40, y = int(kHudLayout.livesY);
    for (int kind : {0, 3}) {
        ClearFrame();
        HudMargin = 40.0f;
        DrawLivesCounter(kind);
        const auto frame = Frame();
        EXPECT_TRUE(screentest::NearColor(Pixel(frame, x + 12, y + 12) | 0xFF000000u, fixture::LivesIconColour(kind)))
            << kind << std::hex << " " << Pixel(frame, x + 12, y + 12);
        EXPECT_TRUE(screentest::NearColor(Pixel(frame, x + 4, y + 19) | 0xFF000000u, fixture::LivesIconColour(kind)))
            << kind;
        EXPECT_EQ(Pixel(frame, x - 2, y + 12) & 0x00FFFFFFu, 0u) << kind;  // left of the square
    }
    // Kind 5 has no list: the square is not the list's colour.
    ClearFrame();
    DrawLivesCounter(5);
    const uint32_t plain = Pixel(Frame(), x + 12, y + 12) | 0xFF000000u;
    EXPECT_NE(plain & 0x00FFFFFFu, 0u);
    EXPECT_FALSE(screentest::NearColor(plain, fixture::LivesIconColour(5), 24));
    // The HUD draws player 0's icon; with the lives' flag down it draws none,
    // with the time's flag down the time row is empty.
    ClearFrame();
    HudLivesCharacter = 3;
    DisplayScoreHud();
    auto hud = Frame();
    const int xl = int(kHudLayout.labelX) + 40;
    EXPECT_TRUE(screentest::NearColor(Pixel(hud, xl + 12, y + 12) | 0xFF000000u, fixture::LivesIconColour(3)));
    EXPECT_GT(Lit(hud, xl, int(kHudLayout.timeY), 640, int(kHudLayout.timeY) + 18), 10);
    ClearFrame();
    HudPartFlags[3] = 0;
    HudPartFlags[1] = 0;
    DisplayScoreHud();
    hud = Frame();
    EXPECT_EQ(Lit(hud, 0, y - 4, 640, y + 30), 0);
    EXPECT_EQ(Lit(hud, 0, int(kHudLayout.timeY), 640, int(kHudLayout.timeY) + 18), 0);
    EXPECT_GT(Lit(hud, xl, int(kHudLayout.scoreY), 640, int(kHudLayout.scoreY) + 18), 10);
    for (uint8_t& f : HudPartFlags) f = 1;
    HudLivesCharacter = 0;
    ReleaseLivesIcons();
    EXPECT_EQ(LivesIconTexlists[3], nullptr);
}

// The press-start and two-player captions: the lists' pictures over their
// rectangles, or a band with the caption's text when a list is missing.
class HudCaptions : public HudDraw {
protected:
    // The texture table the lists load into (the scene starts without one).
    screentest::SolidTexlist tables{0xFFFFFFFFu, 9};
    void SetUp() override {
        HudDraw::SetUp();
        savedLanguage = TextLanguage;
        TextLanguage = 1;
    }
    void TearDown() override {
        ReleaseCaptions();
        TextLanguage = savedLanguage;
        HudDraw::TearDown();
    }
    // The band colour (ARGB) blended over an opaque grey.
    static uint32_t Over(uint32_t argb, uint32_t grey) {
        const float a = float(argb >> 24) / 255.0f;
        uint32_t out = 0xFF000000u;
        for (int shift : {16, 8, 0}) {
            const float c = float((argb >> shift) & 0xFFu) * a + float((grey >> shift) & 0xFFu) * (1.0f - a);
            out |= uint32_t(c + 0.5f) << shift;
        }
        return out;
    }
    // The colour of a pixel with its alpha (the blend's) set opaque.
    static uint32_t Rgb(uint32_t p) { return p | 0xFF000000u; }
    // White text pixels inside a rectangle.
    int Bright(const std::vector<uint8_t>& frame, int x0, int y0, int x1, int y1) const {
        int n = 0;
        for (int y = y0; y < y1; ++y)
            for (int x = x0; x < x1; ++x)
                if (screentest::NearColor(Rgb(Pixel(frame, x, y)), 0xFFFFFFFFu, 48)) ++n;
        return n;
    }
    int8_t savedLanguage = 1;
};

TEST_F(HudCaptions, TheListsPicturesCoverTheirRectangles) {
    testtree::ResourceTree tree;
    tree.WriteData("prs/PRESSSTART.pak", fixture::CaptionPak("PRESSSTART", fixture::kSamplePressStartColour));
    tree.WriteData("prs/GAME2PTEX.pak", fixture::CaptionPak("GAME2PTEX", fixture::kSampleTwoPlayerColour));
    LoadPressStartCaption();
    LoadTwoPlayerCaption();
    ASSERT_NE(PressStartTexlist, nullptr);
    ASSERT_NE(TwoPlayerTexlist, nullptr);
    struct Case {
        const char* what;
        int x, y;  // the rectangle's top left (256 x 64)
        uint32_t colour;
    } const cases[] = {{"press start", 192, 368, fixture::kSamplePressStartColour},
                       {"two players", 192, 208, fixture::kSampleTwoPlayerColour}};
    for (const Case& c : cases) {
        ClearFrame();
        if (c.y == 368) DrawPressStartCaption(1);
        else DrawTwoPlayerCaption();
        const auto frame = Frame();
        // The field inside, the one-texel white frame at the edges, black outside.
        EXPECT_TRUE(screentest::NearColor(Rgb(Pixel(frame, c.x + 128, c.y + 32)), c.colour)) << c.what;
        EXPECT_TRUE(screentest::NearColor(Rgb(Pixel(frame, c.x + 2, c.y + 2)), c.colour)) << c.what;
        EXPECT_TRUE(screentest::NearColor(Rgb(Pixel(frame, c.x + 128, c.y)), 0xFFFFFFFFu, 8)) << c.what;
        EXPECT_TRUE(screentest::NearColor(Rgb(Pixel(frame, c.x + 255, c.y + 32)), 0xFFFFFFFFu, 8)) << c.what;
        EXPECT_EQ(Lit(frame, 0, 0, 640, c.y - 1), 0) << c.what;
        EXPECT_EQ(Lit(frame, 0, c.y + 65, 640, 480), 0) << c.what;
        EXPECT_EQ(Lit(frame, 0, 0, c.x - 1, 480), 0) << c.what;
    }
    // A flag other than 1 draws no press-start caption.
    ClearFrame();
    DrawPressStartCaption(0);
    EXPECT_EQ(Lit(Frame(), 0, 0, 640, 480), 0);
    // Loading again at the next two-player start replaces the list.
    LoadTwoPlayerCaption();
    ASSERT_NE(TwoPlayerTexlist, nullptr);
    ClearFrame();
    DrawTwoPlayerCaption();
    EXPECT_TRUE(screentest::NearColor(Rgb(Pixel(Frame(), 320, 240)), fixture::kSampleTwoPlayerColour));
}

TEST_F(HudCaptions, WithoutAListABandAndTheTextShow) {
    testtree::ResourceTree tree;
    tree.WriteData("prs/PRESSSTART.pak", fixture::CaptionPak("PRESSSTART", fixture::kSamplePressStartColour));
    const uint32_t grey = 0xFF808080u;
    struct Case {
        const char* what;
        int8_t language;
        bool twoPlayers;
        int x, y;
        uint32_t band;
    } const cases[] = {
        // No "GAME2PTEX" in the tree.
        {"two players", 1, true, 192, 208, kTwoPlayerCaption.bandColor},
        // Languages 2-5 take the text even with the list in the tree.
        {"press start, French", 2, false, 192, 368, kPressStartCaption.bandColor},
        {"press start, German", 4, false, 192, 368, kPressStartCaption.bandColor},
    };
    for (const Case& c : cases) {
        ReleaseCaptions();
        TextLanguage = c.language;
        if (c.twoPlayers) LoadTwoPlayerCaption();
        else LoadPressStartCaption();
        EXPECT_EQ(c.twoPlayers ? TwoPlayerTexlist : PressStartTexlist, nullptr) << c.what;
        ClearFrame(grey);
        if (c.twoPlayers) DrawTwoPlayerCaption();
        else DrawPressStartCaption(1);
        const auto frame = Frame();
        EXPECT_TRUE(screentest::NearColor(Rgb(Pixel(frame, c.x + 3, c.y + 3)), Over(c.band, grey)))
            << c.what << std::hex << ": " << Pixel(frame, c.x + 3, c.y + 3) << " want " << Over(c.band, grey);
        EXPECT_TRUE(screentest::NearColor(Rgb(Pixel(frame, c.x + 252, c.y + 60)), Over(c.band, grey))) << c.what;
        EXPECT_TRUE(screentest::NearColor(Rgb(Pixel(frame, c.x - 3, c.y + 32)), grey)) << c.what;
        // The text in the band's middle.
        EXPECT_GT(Bright(frame, c.x + 32, c.y + 8, c.x + 224, c.y + 56), 30) << c.what;
        EXPECT_EQ(Bright(frame, c.x, c.y, c.x + 16, c.y + 64), 0) << c.what;
    }
}

TEST_F(HudDraw, RingCounterSetsTheMarginForTheScreenShape) {
    struct Case {
        int w, h;
        float margin;  // 40 - 276 x (aspect / (4/3) - 1)
    } const cases[] = {{640, 480, 40.0f}, {1280, 720, -52.0f}, {1024, 768, 40.0f}};
    for (const Case& c : cases) {
        StartScene(c.w, c.h);
        DrawRingCounter(0, 0, 72.0f);
        EXPECT_NEAR(HudMargin, c.margin, 0.01f) << c.w << "x" << c.h;
    }
}

}  // namespace
