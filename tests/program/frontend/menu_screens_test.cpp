// The screens of sequence states 35-47: each opens, steps with pad 0 and closes
// back to the pause; the options edit their saved bytes; the leaderboard screen
// shows that the boards are unavailable.
#include "src/frontend/menu_screens.h"

#include <gtest/gtest.h>

#include <vector>

#include "port/pad.h"
#include "src/frontend/front_end_table.h"
#include "src/kernel/game_flow.h"
#include "src/player/player_input.h"
#include "src/frontend/save_data.h"
#include "src/kernel/sequence.h"
#include "src/sound/sound.h"
#include "src/kernel/task.h"
#include "tests/support/play_session.h"
#include "tests/support/screen_scene.h"

namespace {

class MenuScreens : public screentest::ScreenScene {
protected:
    void SetUp() override {
        ScreenScene::SetUp();
        testplay::ResetPlaySession();
        ResetPlayerInput();
        for (PadState& pad : PadStates) pad = PadState{};
        InitSaveData();
    }
    void TearDown() override {
        ClearMenuTexts();  // their textures belong to this test's device
        for (PadState& pad : PadStates) pad = PadState{};
        SequenceState = 0;
        testplay::ResetPlaySession();
        ScreenScene::TearDown();
    }
    // One sequence step with these buttons newly pressed on pad 0.
    static void Step(uint32_t pressed = 0) {
        PadStates[0].pressed = pressed;
        GameSequenceStep();
        PadStates[0].pressed = 0;
    }
};

TEST_F(MenuScreens, EachScreenOpensStepsAndClosesBackToThePause) {
    using namespace pad_bits;
    struct Case {
        const char* name;
        int16_t open, running;
        uint32_t leave;  // the press that ends it
    } const cases[] = {
        {"options", 35, 36, kB},     {"credits", 39, 40, kA},      {"control map", 42, 43, kB},
        {"how to play", 45, 46, kB}, {"leaderboards", 38, 38, kB},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        SequenceState = c.open;
        if (c.open != c.running) {
            Step();
            EXPECT_EQ(SequenceState, c.running);
        }
        // The screen stays while nothing is pressed.
        for (int i = 0; i < 5; ++i) Step();
        EXPECT_EQ(SequenceState, c.running);
        Step(c.leave);
        if (SequenceState != 17) Step();  // the closing state
        EXPECT_EQ(SequenceState, 17);
    }
}

TEST_F(MenuScreens, HowToPlayTurnsItsPagesAndEndsAfterTheLast) {
    SequenceState = 45;
    Step();
    for (int page = 0; page < kHowToPlayPageCount - 1; ++page) {
        Step(pad_bits::kA);
        EXPECT_EQ(SequenceState, 46) << page;
    }
    Step(pad_bits::kA);
    EXPECT_EQ(SequenceState, 47);
}

TEST_F(MenuScreens, CreditsEndByThemselves) {
    OpenCreditsRoll();
    int frames = 1;
    while (StepCreditsRoll() == 0 && frames < 5000) ++frames;
    EXPECT_GT(frames, 480);  // the roll crosses the whole screen first
    EXPECT_LT(frames, 5000);
}

TEST_F(MenuScreens, OptionsEditTheirSavedBytes) {
    using namespace pad_bits;
    SequenceState = 35;
    Step();
    // Sound output to mono, then vibration (new game: on) to off, voice, menu voice back round.
    Step(kRight);
    EXPECT_EQ(SaveGameData[save_offset::kSoundOutput], 1);
    EXPECT_EQ(SoundMonoOutput, 1);
    Step(kDown);
    const uint8_t vibration = SaveGameData[save_offset::kVibration];
    Step(kRight);
    EXPECT_EQ(SaveGameData[save_offset::kVibration], vibration ^ 1);
    Step(kDown);
    Step(kDown);
    SaveGameData[save_offset::kMenuVoiceCharacter] = 0;
    Step(kLeft);
    EXPECT_EQ(SaveGameData[save_offset::kMenuVoiceCharacter], kMenuVoiceColumns - 1);
    // BACK closes the screen.
    Step(kDown);
    Step(kA);
    EXPECT_EQ(SequenceState, 37);
    SetOption(0, 0);
}

TEST_F(MenuScreens, LeaderboardScreenSaysTheBoardsAreUnavailable) {
    ASSERT_TRUE(LeaderboardUnavailable());
    EXPECT_FALSE(GetLeaderboards());
    SequenceState = 38;
    Step();
    const auto frame = Frame();
    int white = 0;
    for (int y = 220; y < 246; ++y)
        for (int x = 0; x < 640; ++x)
            if (screentest::NearColor(Pixel(frame, x, y) | 0xFF000000u, 0xFFFFFFFFu, 12)) ++white;
    EXPECT_GT(white, 100);
    ClearMenuTexts();
}

}  // namespace
