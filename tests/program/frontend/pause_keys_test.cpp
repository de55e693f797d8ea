// The pause menu driven by the keyboard through SDL in the sample tree's test
// stage (dummy video driver): Return (START) pauses with RESUME GAME
// highlighted, Up wraps to EXIT GAME, X (the A button) opens the quit box (START
// on an item resumes), Left chooses Yes and Return quits to the front end. What
// the panel shows is read from its debug lines.
#include <gtest/gtest.h>

#include <SDL2/SDL.h>

#include <string>

#include "platform/win_debug.h"
#include "port/pad.h"
#include "port/qtx_controller.h"
#include "port/qtx_input.h"
#include "port/shell_state.h"
#include "src/frontend/advertise.h"
#include "src/kernel/game_flow.h"
#include "src/kernel/main_gc.h"
#include "src/kernel/memory.h"
#include "src/kernel/mode.h"
#include "src/frontend/pause_menu.h"
#include "src/kernel/sequence.h"
#include "src/kernel/stage_session.h"
#include "src/kernel/task.h"
#include "support/game_dir.h"
#include "support/play_session.h"
#include "support/sdl_test_input.h"
#include "tests/support/stage_frame.h"

namespace {

testing::Environment* const g_sdl = testing::AddGlobalTestEnvironment(new sdltest::SdlEnvironment);

using stagetest::MainFrame;
void Tap(SDL_Scancode code) { sdltest::TapKey(code, MainFrame); }

std::string g_lines;
void Capture(const char* text, void*) { g_lines += text; }

TEST(PauseKeys, ReturnPausesAndUpXLeftReturnQuitsToTheFrontEnd) {
    FrontEndScript script;
    ASSERT_TRUE(ParseFrontEndScript("mode:stg00:5", &script));
    testplay::StartAtFrontEndEntry(script);
    TextLanguage = 1;
    for (int i = 0; i < 600 && !(GameMainState == MainStatePlay && SequenceState == 16); ++i) MainFrame();
    ASSERT_EQ(SequenceState, 16);
    win::SetDebugOutputSink(Capture, nullptr);
    g_lines.clear();

    Tap(SDL_SCANCODE_RETURN);
    EXPECT_EQ(SequenceState, 17);
    EXPECT_NE(g_lines.find("items, RESUME GAME highlighted"), std::string::npos) << g_lines;
    Tap(SDL_SCANCODE_UP);
    EXPECT_EQ(PauseCursor, PauseItemCount - 1);
    EXPECT_NE(g_lines.find("items, EXIT GAME highlighted"), std::string::npos) << g_lines;
    Tap(SDL_SCANCODE_X);
    EXPECT_EQ(QuitConfirmOpen, 1);
    EXPECT_NE(g_lines.find("Pause panel: quit box, No highlighted"), std::string::npos) << g_lines;
    Tap(SDL_SCANCODE_LEFT);
    EXPECT_NE(g_lines.find("Pause panel: quit box, Yes highlighted"), std::string::npos) << g_lines;
    Tap(SDL_SCANCODE_RETURN);
    bool back = false;
    for (int i = 0; i < 200 && !back; ++i) {
        MainFrame();
        back = GameMainState == MainStateFrontEnd;
    }
    EXPECT_TRUE(back);
    EXPECT_EQ(CurrentStage, 0);
    win::SetDebugOutputSink(nullptr, nullptr);

    if (CurrentModeRow != nullptr) FreeCurrentMode();
    FreeAllTasks();
    ClearFrontEndScript();
    QTXControllerManager::DestroyInstance();
}

}  // namespace
