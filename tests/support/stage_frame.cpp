#include "tests/support/stage_frame.h"

#include <atomic>

#include "platform/d3d9/d3d9.h"
#include "port/pad.h"
#include "src/frontend/advertise.h"
#include "src/frontend/save_data.h"
#include "src/kernel/fade.h"
#include "src/kernel/game_flow.h"
#include "src/kernel/main_gc.h"
#include "src/kernel/memory.h"
#include "src/kernel/stage_session.h"

namespace stagetest {

namespace {

// The frame driver's work after the game's step that a test's frame keeps:
// the frame's counting (the stage clock among it) and the deferred frees.
void FrameEnd() {
    AdvanceFrameClocks();
    SweepDeferredFree(0);
}

}  // namespace

int32_t StageFrame() {
    StartFrameLogic();
    const int32_t request = RunGameFrame();
    FrameEnd();
    return request;
}

UndrawnFrames::UndrawnFrames() : before_(GetD3dTestSwitches().skipRasterizing.exchange(true)) {}

UndrawnFrames::~UndrawnFrames() { GetD3dTestSwitches().skipRasterizing = before_; }

void StageFrames(int frames) {
    // Only the last frame's picture can be looked at afterwards: the frames
    // before it run in full but hand nothing to the rasteriser.
    std::atomic<bool>& skip = GetD3dTestSwitches().skipRasterizing;
    const bool skipping = skip.load();
    for (int frame = 0; frame < frames; ++frame) {
        skip = skipping || frame + 1 < frames;
        StageFrame();
    }
    skip = skipping;
}

bool EnterFrontEndWithScript(const char* text) {
    FrontEndScript script;
    if (!ParseFrontEndScript(text, &script)) return false;
    ResetMainStateForStart();
    DemoMode = 0;
    TwoPlayerMode = 0;
    StoryNumber = 0;
    MissionNumber = 0;
    PlayerCharacter[0] = 0;
    SequenceState = 0;
    FadeColour = 0;
    SaveDataClearPending = 0;
    LogoScreenAllowed = 0;
    InitSaveData();
    SetFrontEndScript(script);
    GameMainState = MainStateFrontEndEntry;
    return true;
}

int32_t MainFrame() {
    ConvertControllersToPads();
    StartFrameLogic();
    const int32_t result = GameMainStep();
    FrameEnd();
    return result;
}

}  // namespace stagetest
