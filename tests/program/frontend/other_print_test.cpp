// The picture screens: the fade helper, the logo sequence's states and timing
// (with and without the licence notice), START cutting the first fade short,
// the ending picture, and the logos as drawn on the screen.
#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "port/qtx_datadll.h"
#include "port/qtx_path.h"
#include "port/shell_state.h"
#include "src/frontend/front_end_table.h"
#include "src/kernel/main_gc.h"
#include "src/kernel/memory.h"
#include "src/kernel/mode.h"
#include "src/frontend/other_print.h"
#include "src/player/player_input.h"
#include "src/frontend/save_data.h"
#include "src/sound/sound.h"
#include "src/kernel/task.h"
#include "support/game_dir.h"
#include "support/screen_scene.h"
#include "tools/fixture/screen_writer.h"

namespace {

TEST(ApproachFloat, MovesByTheStepAndLandsOnTheTarget) {
    struct Case {
        float from, target, step, want;
        int32_t result;
    } cases[] = {
        {0.5f, 1.0f, 0.2f, 0.7f, 1}, {0.9f, 1.0f, 0.2f, 1.0f, 1}, {1.0f, 1.0f, 0.2f, 1.0f, 0},
        {0.1f, 0.0f, 0.2f, 0.0f, 1}, {0.5f, 0.0f, 0.2f, 0.3f, 1},
    };
    for (const Case& c : cases) {
        float v = c.from;
        EXPECT_EQ(ApproachFloat(&v, c.target, c.step), c.result) << c.from << " -> " << c.target;
        EXPECT_FLOAT_EQ(v, c.want) << c.from << " -> " << c.target;
    }
}

// Frames a fade by 1/30 takes from one end to the other, counting the frame
// that finds the target reached.
int FadeFrames() {
    float v = 0.0f;
    int n = 1;
    const float step = 1.0f / 30.0f;
    while (v != 1.0f) {
        v = v + step > 1.0f ? 1.0f : v + step;
        ++n;
    }
    return n;
}

// The sample tree with its data module, no task, the first logo's first form
// and no licence notice.
void EnterSampleScreens() {
    EnterSampleGameDir();
    QTX_FlushPathCache();
    InstallAllocatorTable();
    FreeAllTasks();
    LoadDataModule();
    MarketRegion = 0;
    LicenceNoticeRequest = 0;
    std::memset(MenuPressed, 0, sizeof MenuPressed);
}

class OtherPrintTest : public ::testing::Test {
protected:
    void SetUp() override { EnterSampleScreens(); }
    void TearDown() override {
        FreeAllTasks();
        OtherPrintKind = 0;
    }
    // Runs the mode until it ends; the frame of each logo state's start.
    std::vector<std::pair<int32_t, int>> RunLogos(int* endFrame, int* voiceFrame = nullptr) {
        std::vector<std::pair<int32_t, int>> states;
        OtherPrintKind = 1;
        OtherPrintInit();
        *endFrame = -1;
        SetLastVoiceRequested(-1);
        for (int frame = 0; frame < 2000; ++frame) {
            if (voiceFrame != nullptr && *voiceFrame < 0 && LastVoiceRequested() >= 0) *voiceFrame = frame - 1;
            const int32_t state = LogoState();
            if (state >= 0 && (states.empty() || states.back().first != state)) states.push_back({state, frame});
            const int32_t r = OtherPrintExec();
            if (r != 0) {
                EXPECT_EQ(r, 1);
                *endFrame = frame;
                break;
            }
        }
        OtherPrintFree();
        return states;
    }
};

TEST_F(OtherPrintTest, TheLogosRunStates12To17AndEndTheMode) {
    const int fade = FadeFrames(), hold = 120;
    int end = 0, voice = -1;
    const auto states = RunLogos(&end, &voice);
    // Each state's start: a fade takes `fade` frames, a hold 120.
    const std::vector<std::pair<int32_t, int>> want = {
        {12, 0}, {13, fade}, {14, fade + hold}, {15, 2 * fade + hold}, {16, 3 * fade + hold}, {17, 3 * fade + 2 * hold},
    };
    EXPECT_EQ(states, want);
    EXPECT_EQ(end, 4 * fade + 2 * hold - 1);
    EXPECT_EQ(OtherPrintDone, 1);
    EXPECT_EQ(LogoTask, nullptr);
    // The menu character's line 17 when the second logo has faded in: on the
    // step that ends state 15.
    EXPECT_EQ(voice, 3 * fade + hold - 1);
    EXPECT_EQ(LastVoiceRequested(), MenuVoiceEntry(17, SaveGameData[save_offset::kMenuVoiceCharacter]));
}

TEST_F(OtherPrintTest, TheLicenceNoticeComesFirstWhenAskedForOnce) {
    LicenceNoticeRequest = 1;
    const int fade = FadeFrames(), hold = 120;
    int end = 0;
    const auto states = RunLogos(&end);
    ASSERT_GE(states.size(), 4u);
    EXPECT_EQ(states[0], (std::pair<int32_t, int>{9, 0}));
    EXPECT_EQ(states[1], (std::pair<int32_t, int>{10, fade}));
    EXPECT_EQ(states[2], (std::pair<int32_t, int>{11, fade + hold}));
    EXPECT_EQ(states[3], (std::pair<int32_t, int>{12, 2 * fade + hold}));
    EXPECT_EQ(states.back().first, 17);
    EXPECT_EQ(LicenceNoticeRequest, 0);
    EXPECT_EQ(OtherPrintDone, 1);
}

TEST_F(OtherPrintTest, StartDuringTheFirstFadeShowsTheLogoAtOnce) {
    OtherPrintKind = 1;
    OtherPrintInit();
    OtherPrintExec();
    OtherPrintExec();
    ASSERT_EQ(LogoState(), 12);
    ASSERT_LT(OtherPrintFadeValue(), 0.5f);
    // The pressed mask the input step leaves is read in the next task pass.
    MenuPressed[0] = input_bits::kStart;
    ExecTaskLevel(2);
    EXPECT_EQ(OtherPrintFadeValue(), 1.0f);
    MenuPressed[0] = 0;
    ExecTaskLevel(2);
    EXPECT_EQ(LogoState(), 13);
    FreeAllTasks();
    OtherPrintFree();
}

TEST_F(OtherPrintTest, TheEndingPictureFadesInHolds300FramesAndFadesOut) {
    const int fade = FadeFrames();
    OtherPrintKind = 2;
    OtherPrintInit();
    ASSERT_NE(TentoEndingTask, nullptr);
    int end = -1;
    for (int frame = 0; frame < 1000 && end < 0; ++frame)
        if (OtherPrintExec() != 0) end = frame;
    EXPECT_EQ(end, 2 * fade + 300 - 1);
    EXPECT_EQ(TentoEndingTask, nullptr);
    OtherPrintFree();
}

// The logo pictures of the sample tree drawn on a 640 x 480 screen: centred on
// (320, 240), 128 x 64, their colour scaled by the fade.
class LogoPictureTest : public screentest::ScreenScene {};

TEST_F(LogoPictureTest, EachLogoIsDrawnCentredAndFades) {
    screentest::SolidTexlist tables(0xFF000000u, 5);  // sets the texture tables up
    EnterSampleScreens();
    OtherPrintKind = 1;
    OtherPrintInit();
    auto frameAt = [&](int32_t state, bool full) {
        for (int i = 0; i < 600; ++i) {
            ClearFrame();
            OtherPrintExec();
            if (LogoState() == state && (!full || OtherPrintFadeValue() == 1.0f)) return Frame();
        }
        ADD_FAILURE() << "state " << state << " not reached";
        return Frame();
    };
    const uint32_t first = fixture::kSampleLogoColours[0], second = fixture::kSampleLogoColours[2];
    // Half-way through the first fade the picture is dimmer but there.
    std::vector<uint8_t> shot;
    for (int i = 0; i < 15; ++i) {
        ClearFrame();
        OtherPrintExec();
    }
    shot = Frame();
    const uint32_t dim = Pixel(shot, 320, 240);
    EXPECT_GT(dim & 0xFF0000u, 0x100000u) << std::hex << dim;
    EXPECT_LT(dim & 0xFF0000u, first & 0xFF0000u) << std::hex << dim;

    shot = frameAt(13, true);
    EXPECT_TRUE(screentest::NearColor(Pixel(shot, 320, 240), first)) << std::hex << Pixel(shot, 320, 240);
    EXPECT_TRUE(screentest::NearColor(Pixel(shot, 380, 270), first)) << std::hex << Pixel(shot, 380, 270);
    EXPECT_TRUE(screentest::NearColor(Pixel(shot, 390, 240), 0xFF000000u)) << std::hex << Pixel(shot, 390, 240);
    EXPECT_TRUE(screentest::NearColor(Pixel(shot, 320, 278), 0xFF000000u)) << std::hex << Pixel(shot, 320, 278);

    shot = frameAt(16, false);
    EXPECT_TRUE(screentest::NearColor(Pixel(shot, 320, 240), second)) << std::hex << Pixel(shot, 320, 240);
    FreeAllTasks();
    OtherPrintFree();
}

}  // namespace
