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
#include "src/frontend/advertise.h"
#include "src/kernel/game_flow.h"
#include "src/kernel/main_gc.h"
#include "src/kernel/memory.h"
#include "src/kernel/mode.h"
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

TEST(FrontEndKeys, MenusAnswerTheKeysAndPlayTheChosenStage) {
    FrontEndScript idle;
    testplay::StartAtFrontEndEntry(idle);
    for (int i = 0; i < 5 && GameMainState != MainStateFrontEnd; ++i) MainFrame();
    ASSERT_EQ(GameMainState, MainStateFrontEnd);
    EXPECT_EQ(FrontEndCurrentPage(), PageTitle);
    Tap(SDL_SCANCODE_RETURN);
    EXPECT_EQ(FrontEndCurrentPage(), PageMain);
    // Down, down, up: STAGE SELECT; then the stage list.
    for (SDL_Scancode code : {SDL_SCANCODE_DOWN, SDL_SCANCODE_DOWN, SDL_SCANCODE_UP}) Tap(code);
    EXPECT_EQ(FrontEndCursor(), 1);
    Tap(SDL_SCANCODE_RETURN);
    ASSERT_EQ(FrontEndCurrentPage(), PageStages);
    // Right moves ten, left back ten, four downs (stage 4), right once and
    // five downs: stage 19 (a stand-in, which needs no data).
    for (SDL_Scancode code : {SDL_SCANCODE_RIGHT, SDL_SCANCODE_LEFT, SDL_SCANCODE_DOWN, SDL_SCANCODE_DOWN,
                              SDL_SCANCODE_DOWN, SDL_SCANCODE_DOWN})
        Tap(code);
    EXPECT_EQ(FrontEndCursor(), 4);
    for (SDL_Scancode code : {SDL_SCANCODE_RIGHT, SDL_SCANCODE_DOWN, SDL_SCANCODE_DOWN, SDL_SCANCODE_DOWN,
                              SDL_SCANCODE_DOWN, SDL_SCANCODE_DOWN})
        Tap(code);
    EXPECT_EQ(FrontEndCursor(), 19);
    // Character 1, mission 1, one player.
    for (int page : {PageCharacter, PageMission, PagePlayers}) {
        Tap(SDL_SCANCODE_RETURN);
        EXPECT_EQ(FrontEndCurrentPage(), page);
    }
    EXPECT_EQ(GameMainState, MainStateFrontEnd);  // nothing chosen yet
    sdltest::PushKey(SDL_SCANCODE_RETURN, true);
    MainFrame();
    sdltest::PushKey(SDL_SCANCODE_RETURN, false);
    bool played = false;
    for (int i = 0; i < 10 && !played; ++i) {
        MainFrame();
        played = GameMainState == MainStatePlay && CurrentMode != nullptr &&
                 std::memcmp(CurrentMode->name, "STG19   ", 8) == 0;
    }
    EXPECT_TRUE(played) << "state " << GameMainState << " stage " << CurrentStage << " mode "
                        << (CurrentMode != nullptr ? std::string(CurrentMode->name, 8) : std::string("none"));
    EXPECT_EQ(CurrentStage, 19);
    EXPECT_TRUE(StageModeLoaded());

    UnloadStageMode();
    FreeAllTasks();
    ClearFrontEndScript();
    QTXControllerManager::DestroyInstance();
}

}  // namespace
