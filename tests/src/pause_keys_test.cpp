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
#include "src/advertise.h"
#include "src/game_flow.h"
#include "src/main_gc.h"
#include "src/memory.h"
#include "src/mode.h"
#include "src/pause_menu.h"
#include "src/sequence.h"
#include "src/stage_session.h"
#include "src/task.h"
#include "support/game_dir.h"
#include "support/sdl_test_input.h"

namespace {

testing::Environment* const g_sdl = testing::AddGlobalTestEnvironment(new sdltest::SdlEnvironment);

void Key(SDL_Scancode code, bool down) {
    SDL_Event e{};
    e.type = down ? SDL_KEYDOWN : SDL_KEYUP;
    e.key.state = down ? SDL_PRESSED : SDL_RELEASED;
    e.key.keysym.scancode = code;
    ASSERT_EQ(SDL_PushEvent(&e), 1);
    SDL_FlushEvents(SDL_FIRSTEVENT, SDL_LASTEVENT);
}

void Frame() {
    ConvertControllersToPads();
    GameMainStep();
}

void Tap(SDL_Scancode code) {
    Key(code, true);
    Frame();
    Key(code, false);
    Frame();
}

std::string g_lines;
void Capture(const char* text, void*) { g_lines += text; }

TEST(PauseKeys, ReturnPausesAndUpXLeftReturnQuitsToTheFrontEnd) {
    EnterSampleGameDir();
    InstallAllocatorTable();
    if (CurrentModeRow != nullptr) FreeCurrentMode();
    FreeAllTasks();
    ResetMainStateForStart();
    PlayerInputWay[0] = PlayerInputWay[1] = 0;
    QTXControllerManager::DestroyInstance();
    QTXControllerManager::GetInstance()->input->Start(nullptr, nullptr);
    LinkPadStates();
    FrontEndScript script;
    ASSERT_TRUE(ParseFrontEndScript("mode:stg00:5", &script));
    SetFrontEndScript(script);
    SaveDataClearPending = 0;
    LogoScreenAllowed = 0;
    DemoMode = 0;
    TwoPlayerMode = 0;
    TextLanguage = 1;
    GameMainState = MainStateFrontEndEntry;
    for (int i = 0; i < 600 && !(GameMainState == MainStatePlay && SequenceState == 16); ++i) Frame();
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
        Frame();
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
