// The pause panel: the texts of each language, the picture set of each
// language, and the panel as drawn from the sample tree's PauseMenu.pak with
// the cursor row highlighted.
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "port/qtx_path.h"
#include "port/shell_state.h"
#include "src/kernel/memory.h"
#include "src/frontend/pause_menu.h"
#include "src/frontend/pause_panel.h"
#include "support/game_dir.h"
#include "support/screen_scene.h"
#include "tools/fixture/screen_writer.h"

namespace {

TEST(PauseTexts, EachLanguageHasItsItemsQuestionsAndAnswers) {
    struct Case {
        int32_t language;
        const char* first;  // RESUME GAME
        const char* yes;
        int32_t set;
    } cases[] = {
        {1, "\x07 RESUME GAME", "Yes", 1},
        {2, "\x07 REPRENDRE LE JEU", "Oui", 2},
        {3, "\x07 REANUDAR PARTIDA", "S\xED", 3},
        {4, "\x07 SPIEL FORTSETZEN", "Ja", 2},
        {5, "\x07 RIPRENDI GIOCO", "S\xEC", 3},
        {9, "\x07 \x83Q\x81[\x83\x80\x82\xC9\x82\xE0\x82\xC7\x82\xE9", "\x82\xCD\x82\xA2", 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.language);
        EXPECT_STREQ(PauseText(c.language, 0), c.first);
        EXPECT_STREQ(PauseText(c.language, kPauseYes), c.yes);
        if (c.language < 6) EXPECT_EQ(PausePictureSet(c.language), c.set);
        for (int32_t i = 0; i < 10; ++i) EXPECT_EQ(std::strncmp(PauseText(c.language, i), "\x07 ", 2), 0) << i;
    }
    EXPECT_STREQ(PauseText(1, kPauseQuitQuestion),
                 "Are you sure you want to quit the\ngame? Your unsaved progress\nwill be lost.");
    EXPECT_STREQ(PauseText(1, 9), "\x07 CREDITS");
    EXPECT_STREQ(PauseText(1, 14), "");
}

class PausePanelPictureTest : public screentest::ScreenScene {};

// Whether any pixel of the rectangle is within 24 of the colour on each channel.
bool AnyNear(const std::vector<uint8_t>& shot, int width, int x0, int y0, int x1, int y1, uint32_t colour) {
    for (int y = y0; y < y1; ++y)
        for (int x = x0; x < x1; ++x) {
            const uint8_t* p = &shot[size_t(y * width + x) * 4];
            const uint32_t c = 0xFF000000u | uint32_t(p[2]) << 16 | uint32_t(p[1]) << 8 | p[0];
            if (screentest::NearColor(c, colour, 24)) return true;
        }
    return false;
}

TEST_F(PausePanelPictureTest, TheSixItemPanelShowsItsPictureAndHighlightsTheCursorRow) {
    EnterSampleGameDir();
    QTX_FlushPathCache();
    InstallAllocatorTable();
    TextLanguage = 1;
    BuildPauseMenuResources();
    ASSERT_NE(PauseTextSurface(0), nullptr);
    PauseItemCount = 6;
    PauseMenuLevel = 1;
    PauseCursor = 0;
    QuitConfirmOpen = RestartConfirmOpen = 0;
    ClearFrame();
    DrawPausePanel();
    const auto shot = Frame();
    // English: the 256 x 256 panel at (191, 101), its 64 x 32 picture's border
    // one texel (4 x 8 pixels) wide.
    EXPECT_TRUE(screentest::NearColor(Pixel(shot, 200, 115), fixture::kSamplePauseColours[0], 6))
        << std::hex << Pixel(shot, 200, 115);
    EXPECT_TRUE(screentest::NearColor(Pixel(shot, 185, 115), 0xFF000000u)) << std::hex << Pixel(shot, 185, 115);
    // Row 0 (y 136) in the highlight colour, row 1 (y 168) in white only.
    EXPECT_TRUE(AnyNear(shot, width, 240, 136, 400, 152, kPauseHighlightColour));
    EXPECT_FALSE(AnyNear(shot, width, 240, 168, 400, 184, kPauseHighlightColour));
    EXPECT_TRUE(AnyNear(shot, width, 240, 168, 400, 184, kPauseTextColour));

    // The quit box: its picture over the panel, "Yes" highlighted when chosen.
    QuitConfirmOpen = 1;
    ConfirmAnswer = 1;
    ClearFrame();
    DrawPausePanel();
    const auto box = Frame();
    EXPECT_TRUE(screentest::NearColor(Pixel(box, 100, 340), fixture::kSamplePauseBoxColour, 6))
        << std::hex << Pixel(box, 100, 340);
    EXPECT_TRUE(AnyNear(box, width, 240, 265, 300, 281, kPauseHighlightColour));
    EXPECT_FALSE(AnyNear(box, width, 340, 265, 400, 281, kPauseHighlightColour));
    QuitConfirmOpen = 0;
    FreePauseMenuResources();
}

}  // namespace
