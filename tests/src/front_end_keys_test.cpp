// The menus driven by the keyboard through SDL: Return confirms, the arrows move
// the cursor, and a stage chosen on the stage-select pages plays (dummy video
// driver, no display needed).
#include <gtest/gtest.h>

#include <SDL2/SDL.h>

#include <cstdlib>
#include <cstring>

#include "port/pad.h"
#include "port/qtx_controller.h"
#include "port/qtx_input.h"
#include "src/advertise.h"
#include "src/game_flow.h"
#include "src/main_gc.h"
#include "src/memory.h"
#include "src/mode.h"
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

// One frame: the pads are rebuilt, then the main state machine steps.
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

TEST(FrontEndKeys, MenusAnswerTheKeysAndPlayTheChosenStage) {
    EnterSampleGameDir();
    InstallAllocatorTable();
    if (CurrentModeRow != nullptr) FreeCurrentMode();
    FreeAllTasks();
    ResetMainStateForStart();
    PlayerInputWay[0] = PlayerInputWay[1] = 0;
    QTXControllerManager::DestroyInstance();
    QTXControllerManager::GetInstance()->input->Start(nullptr, nullptr);
    LinkPadStates();
    FrontEndScript idle;
    SetFrontEndScript(idle);
    SaveDataClearPending = 0;
    LogoScreenAllowed = 0;
    DemoMode = 0;
    TwoPlayerMode = 0;
    GameMainState = MainStateFrontEndEntry;
    for (int i = 0; i < 5 && GameMainState != MainStateFrontEnd; ++i) Frame();
    ASSERT_EQ(GameMainState, MainStateFrontEnd);
    EXPECT_EQ(FrontEndCurrentPage(), PageTitle);
    Tap(SDL_SCANCODE_RETURN);
    EXPECT_EQ(FrontEndCurrentPage(), PageMain);
    // Down, down, up: STAGE SELECT; then the stage list.
    for (SDL_Scancode code : {SDL_SCANCODE_DOWN, SDL_SCANCODE_DOWN, SDL_SCANCODE_UP}) Tap(code);
    EXPECT_EQ(FrontEndCursor(), 1);
    Tap(SDL_SCANCODE_RETURN);
    ASSERT_EQ(FrontEndCurrentPage(), PageStages);
    // Right moves ten, left back ten, then four downs: stage 4.
    for (SDL_Scancode code : {SDL_SCANCODE_RIGHT, SDL_SCANCODE_LEFT, SDL_SCANCODE_DOWN, SDL_SCANCODE_DOWN,
                              SDL_SCANCODE_DOWN, SDL_SCANCODE_DOWN})
        Tap(code);
    EXPECT_EQ(FrontEndCursor(), 4);
    // Character 1, mission 1, one player.
    for (int page : {PageCharacter, PageMission, PagePlayers}) {
        Tap(SDL_SCANCODE_RETURN);
        EXPECT_EQ(FrontEndCurrentPage(), page);
    }
    EXPECT_EQ(GameMainState, MainStateFrontEnd);  // nothing chosen yet
    Key(SDL_SCANCODE_RETURN, true);
    Frame();
    Key(SDL_SCANCODE_RETURN, false);
    bool played = false;
    for (int i = 0; i < 10 && !played; ++i) {
        Frame();
        played = GameMainState == MainStatePlay && CurrentMode != nullptr &&
                 std::memcmp(CurrentMode->name, "STG04   ", 8) == 0;
    }
    EXPECT_TRUE(played);
    EXPECT_EQ(CurrentStage, 4);
    EXPECT_TRUE(StageModeLoaded());

    UnloadStageMode();
    FreeAllTasks();
    ClearFrontEndScript();
    QTXControllerManager::DestroyInstance();
}

}  // namespace
