// The kindergarten's screen drawing seen in off-screen frames: the room title
// banner shows its colour (the front office's 0xBB17C4) on the middle bar
// where no title rect lies, the white emblem at (55, 75) and the two title
// halves from textures 2 and 3 on the side their language puts them; the
// master's fade at full level blackens all four corners of a 16:9 window
// (whose left edge lies at -106.7), at half level it darkens them by half,
// and at 0 it draws nothing; a sprite is drawn in its RGBA colour.
#include <gtest/gtest.h>

#include <cmath>

#include "port/shell_state.h"
#include "port/vx_screen2d.h"
#include "port/vx_texlist.h"
#include "src/pomu/stg_kinder/kinder_master.h"
#include "src/pomu/stg_kinder/kinder_screen.h"
#include "tests/support/kinder_screen_scene.h"
#include "tests/support/screen_scene.h"

namespace {

// The screen list made of four one-colour textures: 0 white, 1 grey, 2 green,
// 3 blue. The list refers to its entries through 32-bit references.
VxTexName g_kinScrTestNames[4] = {};

class KinderScreenPictureTest : public kindertest::KinderScreenScene {
protected:
    void SetUp() override {
        ScreenScene::SetUp();
        savedLanguage_ = TextLanguage;
    }
    // The textures belong to the scene's device: made after the last restart.
    void UseTestTextures() {
        white_ = new screentest::SolidTexlist(0xFFFFFFFFu, 0);
        grey_ = new screentest::SolidTexlist(0xFF808080u, 1);
        green_ = new screentest::SolidTexlist(0xFF00FF00u, 2);
        blue_ = new screentest::SolidTexlist(0xFF0000FFu, 3);
        screentest::SolidTexlist* lists[4] = {white_, grey_, green_, blue_};
        for (int i = 0; i < 4; ++i) g_kinScrTestNames[i] = *lists[i]->list()->textures.get();
        KinderScreenTexlist.textures = g_kinScrTestNames;
        KinderScreenTexlist.count = 4;
    }
    void TearDown() override {
        KinderScreenTexlist = VxTexlist{};
        KinderGlobals = KinderGlobalsRecord{};
        TextLanguage = savedLanguage_;
        delete white_;
        delete grey_;
        delete green_;
        delete blue_;
        ScreenScene::TearDown();
    }
    screentest::SolidTexlist* white_ = nullptr;
    screentest::SolidTexlist* grey_ = nullptr;
    screentest::SolidTexlist* green_ = nullptr;
    screentest::SolidTexlist* blue_ = nullptr;
    int8_t savedLanguage_ = 0;
};

TEST_F(KinderScreenPictureTest, TheRoomTitleShowsItsBannerEmblemAndHalves) {
    struct Probe {
        float x, y;
        uint32_t argb;
    };
    struct Case {
        int8_t language;
        std::vector<Probe> probes;
    };
    UseTestTextures();
    const uint32_t banner = 0xFFBB17C4u;
    const Case cases[] = {
        // Other languages: B (texture 3) from x 87, A (texture 2) from 529.
        {1,
         {{400, 83, banner},
          {360, 70, banner},
          {55, 75, 0xFFFFFFFFu},
          {200, 86, 0xFF0000FFu},
          {300, 86, 0xFF0000FFu},
          {560, 85, 0xFF00FF00u},
          {20, 85, 0xFF000000u},
          {320, 200, 0xFF000000u},
          {600, 80, banner}}},
        // Language 0: A from x 87 at the left, B at the right.
        {0, {{400, 83, banner}, {55, 75, 0xFFFFFFFFu}, {150, 86, 0xFF00FF00u}, {500, 85, 0xFF0000FFu}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(int(c.language));
        TextLanguage = c.language;
        KinderSetRoomTitle(kKinderTitleFront, kKinderBannerFront);
        ClearFrame(0xFF000000u);
        KinderDrawRoomTitle();
        const std::vector<uint8_t> frame = Frame();
        for (const Probe& p : c.probes)
            EXPECT_TRUE(screentest::NearColor(At(frame, p.x, p.y), p.argb, 4))
                << p.x << "," << p.y << ": " << std::hex << At(frame, p.x, p.y) << " want " << p.argb;
    }
}

TEST_F(KinderScreenPictureTest, TheFadeCoversAWideWindowToItsCorners) {
    StartScene(1280, 720);
    EXPECT_NEAR(KinderScreenLeft(), -106.6667f, 1e-3f);
    EXPECT_NEAR(KinderScreenRight(), 746.6667f, 1e-3f);
    struct Case {
        int32_t level;
        uint32_t corner;  // over white
        int tolerance;
    };
    // Black at alpha level / 255 over white: 255 (1 - level / 255).
    const Case cases[] = {{255, 0xFF000000u, 1}, {128, 0xFF7F7F7Fu, 2}, {9, 0xFFF6F6F6u, 2}, {0, 0xFFFFFFFFu, 0}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.level);
        ClearFrame(0xFFFFFFFFu);
        KinderGlobals.fadeLevel = c.level;
        AlgKinderMasterFadeDisplay(nullptr);
        const std::vector<uint8_t> frame = Frame();
        for (const auto& [x, y] :
             {std::pair{0, 0}, std::pair{1279, 0}, std::pair{0, 719}, std::pair{1279, 719}, std::pair{640, 360}})
            EXPECT_TRUE(screentest::NearColor(Pixel(frame, x, y) | 0xFF000000u, c.corner, c.tolerance))
                << x << "," << y << ": " << std::hex << Pixel(frame, x, y);
    }
}

TEST_F(KinderScreenPictureTest, ASpriteAndARectShowTheirColours) {
    UseTestTextures();
    ClearFrame(0xFF000000u);
    vxSetBlendFactors(4, 5, 1);
    KinderBegin2D();
    KinderBindTexture(kKinderTexFrames);
    const KinderSpriteRect rect{100, 200, 100, 150, 0, 4096, 0, 4096};
    KinderDrawSprite(&rect, 0x3080C0FFu);
    // Half alpha over black: half the colour.
    const KinderSpriteRect half{300, 400, 100, 150, 0, 4096, 0, 4096};
    KinderDrawSprite(&half, 0xFFFFFF80u);
    KinderBegin2DNoTexture();
    KinderDrawRect(0xC02010FFu, 100.0f, 200.0f, 300.0f, 350.0f, -1.0f);
    const std::vector<uint8_t> frame = Frame();
    EXPECT_TRUE(screentest::NearColor(At(frame, 150, 125), 0xFF3080C0u)) << std::hex << At(frame, 150, 125);
    EXPECT_TRUE(screentest::NearColor(At(frame, 350, 125), 0xFF808080u, 3)) << std::hex << At(frame, 350, 125);
    EXPECT_TRUE(screentest::NearColor(At(frame, 150, 325), 0xFFC02010u)) << std::hex << At(frame, 150, 325);
    EXPECT_TRUE(screentest::NearColor(At(frame, 250, 125), 0xFF000000u)) << "nothing right of the sprite";
    EXPECT_TRUE(screentest::NearColor(At(frame, 150, 90), 0xFF000000u)) << "nothing above it";
}

}  // namespace
