// The rival chosen in the menus is drawn: over the sample tree, the front end
// follows "stage:5:5:c1" (stage select, stage 5, CHARACTER 2, the first
// mission, one player) into play, and a frame drawn through the game's own
// camera shows the rival's near body in its lime at his place, from the
// rival's model, motion and texture files of the tree.
#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

#include "port/qtx_controller.h"
#include "src/figure/vantu/vantu.h"
#include "src/frontend/advertise.h"
#include "src/frontend/save_data.h"
#include "src/kernel/fade.h"
#include "src/kernel/game_flow.h"
#include "src/kernel/main_gc.h"
#include "src/kernel/memory.h"
#include "src/kernel/mode.h"
#include "src/kernel/sequence.h"
#include "src/kernel/stage_session.h"
#include "src/kernel/task.h"
#include "src/player/player.h"
#include "tests/support/render_fixture.h"
#include "tests/support/sample_scene.h"
#include "tests/support/stage_frame.h"
#include "tools/fixture/sample_characters.h"

namespace {

class VantuRivalPictureTest : public sampletest::SampleTreeScene {
protected:
    void TearDown() override {
        if (CurrentModeRow != nullptr) FreeCurrentMode();
        FreeAllTasks();
        ClearFrontEndScript();
        QTXControllerManager::DestroyInstance();
        SampleTreeScene::TearDown();
    }
};

// The near body's lime (150, 250, 0) under the stage's light: green well over
// red, both well over blue. Nothing else of stage 5 has that colour (the
// greens of its floor's checker have about as much blue as red).
bool Lime(uint32_t c) {
    const int r = int((c >> 16) & 0xFF), g = int((c >> 8) & 0xFF), b = int(c & 0xFF);
    return g >= r + 0x20 && r >= b + 0x40 && g >= b + 0x90;
}

TEST_F(VantuRivalPictureTest, CharacterTwoChosenInTheMenusIsDrawnInHisOwnColours) {
    ASSERT_TRUE(stagetest::EnterFrontEndWithScript("stage:5:5:c1"));
    for (int frame = 0; frame < 1200 && !(GameMainState == MainStatePlay && SequenceState == 16); ++frame)
        stagetest::MainFrame();
    ASSERT_EQ(GameMainState, MainStatePlay);
    ASSERT_EQ(SequenceState, 16);
    EXPECT_EQ(CurrentStage, 5);
    EXPECT_EQ(PlayerCharacter[0], 1);
    ASSERT_NE(PlayerWorks[0], nullptr);
    EXPECT_EQ(PlayerWorks[0]->kind, kVantuKindRival);
    for (int frame = 0; frame < 30; ++frame) stagetest::MainFrame();
    ASSERT_EQ(SequenceState, 16);

    // The frame of the game's camera 0, which follows him.
    ClearFrame();
    DisplayAllTasks();
    const std::vector<uint8_t> picture = Frame();
    sampletest::DumpPicturesWhenAsked("KORVALE_RIVAL_PICTURE", {&picture});
    int lime = 0, limeNearMiddle = 0;
    for (int y = 0; y < 480; ++y)
        for (int x = 0; x < 640; ++x) {
            if (!Lime(rendertest::PixelAt(picture, 640, uint32_t(x), uint32_t(y)))) continue;
            ++lime;
            if (x > 160 && x < 480 && y > 120 && y < 400) ++limeNearMiddle;
        }
    EXPECT_GT(lime, 200) << "the rival's near body";
    EXPECT_GT(limeNearMiddle * 10, lime * 9) << "where the camera keeps him";
}

}  // namespace
