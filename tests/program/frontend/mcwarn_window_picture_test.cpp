// The card warning as drawn: code 2 entered through the main state shows the
// sample tree's entry 3 ("No card is inserted in slot A.") centred on the
// screen in the window colours (box 0xA0B46C28, text 0xE0B8C0C0 over black).
#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "port/pad.h"
#include "port/qtx_path.h"
#include "port/shell_state.h"
#include "src/frontend/card.h"
#include "src/kernel/main_gc.h"
#include "src/frontend/mcwarn.h"
#include "src/kernel/memory.h"
#include "src/kernel/mode.h"
#include "src/player/player_input.h"
#include "src/kernel/sequence.h"
#include "src/sound/sound.h"
#include "src/kernel/task.h"
#include "src/kernel/text_surface.h"
#include "support/game_dir.h"
#include "support/screen_scene.h"

namespace {

TEST(CentreWarningSurface, CentresByIntegerHalvesAndKeepsAWideTextOnTheScreen) {
    struct Case {
        uint16_t width, height;
        int32_t centre;
        uint16_t x, y;
    } cases[] = {{200, 51, 240, 220, 215}, {201, 40, 352, 220, 332}, {700, 100, 240, 0, 190}, {100, 500, 240, 270, 0}};
    for (const Case& c : cases) {
        TextSurface s{};
        s.width = c.width;
        s.height = c.height;
        CentreWarningSurface(&s, c.centre, 1, 2, 3);
        EXPECT_EQ(s.x, c.x) << c.width;
        EXPECT_EQ(s.y, c.y) << c.height;
        EXPECT_EQ(s.boxY, c.y);
        EXPECT_EQ(s.textColor, 1u);
        EXPECT_EQ(s.boxColor, 3u);
    }
}

class MCWarnWindowPictureTest : public screentest::ScreenScene {};

// A colour blended over black at alpha a (0-255).
uint32_t OverBlack(uint32_t rgb, int a) {
    uint32_t out = 0xFF000000u;
    for (int s = 0; s < 24; s += 8) out |= uint32_t((int((rgb >> s) & 0xFF) * a + 127) / 255) << s;
    return out;
}

TEST_F(MCWarnWindowPictureTest, CodeTwoShowsEntryThreeCentredInTheWindowColours) {
    screentest::SolidTexlist tables(0xFF000000u, 5);
    EnterSampleGameDir();
    QTX_FlushPathCache();
    InstallAllocatorTable();
    if (CurrentModeRow != nullptr) FreeCurrentMode();
    FreeAllTasks();
    ResetSequenceState();
    InitSound();
    LinkPadStates();
    TextLanguage = 1;
    VoiceLanguage = 1;
    CardWarningLevel = 2;
    GameMainState = MainStateEnterCardWarning;
    // The screen fades in, then the window over 60 steps; it holds from then on.
    for (int i = 0; i < 200; ++i) {
        ClearFrame();
        GameMainStep();
    }
    ASSERT_EQ(GameMainState, MainStateCardWarning);
    EXPECT_EQ(MCWarnShownEntry(), 3);
    EXPECT_STREQ(MCWarnShownText(), "No card is inserted in slot A. [e]");
    const auto shot = Frame();

    const uint32_t box = OverBlack(0xB46C28u, 0xA0);
    // The box's extent along the centre line and along a column inside its left
    // margin: symmetric about (320, 240).
    int left = 0, right = 639;
    while (left < 320 && !screentest::NearColor(Pixel(shot, left, 240), box) && Pixel(shot, left, 240) == 0xFF000000u)
        ++left;
    while (right > 320 && Pixel(shot, right, 240) == 0xFF000000u) --right;
    ASSERT_LT(left, 300);
    EXPECT_NEAR((left + right) / 2.0, 320.0, 2.0) << left << ".." << right;
    EXPECT_TRUE(screentest::NearColor(Pixel(shot, left + 2, 240), box)) << std::hex << Pixel(shot, left + 2, 240);
    int top = 240, bottom = 240;
    while (top > 0 && screentest::NearColor(Pixel(shot, left + 2, top - 1), box)) --top;
    while (bottom < 479 && screentest::NearColor(Pixel(shot, left + 2, bottom + 1), box)) ++bottom;
    EXPECT_NEAR((top + bottom) / 2.0, 240.0, 2.0) << top << ".." << bottom;
    // The text lies inside the box, in the text colour over it.
    const double a = 0xE0 / 255.0;
    uint32_t text = 0xFF000000u;
    for (int s = 0; s < 24; s += 8)
        text |= uint32_t(((0xB8C0C0u >> s) & 0xFF) * a + ((box >> s) & 0xFF) * (1 - a) + 0.5) << s;
    bool found = false;
    for (int y = top; y <= bottom && !found; ++y)
        for (int x = left; x <= right && !found; ++x) found = screentest::NearColor(Pixel(shot, x, y), text, 10);
    EXPECT_TRUE(found) << "no text pixel near " << std::hex << text;

    if (CurrentModeRow != nullptr) FreeCurrentMode();
    FreeAllTasks();
    ExitSound();
    CardWarningLevel = 0;
    CardWarningActive = 0;
}

}  // namespace
