// The sample tree's story events played in-process by the event mode: the
// 640 x 480 screen, English texts and voices, no story flags, an idle pad,
// no save slot and the message system running, as the program has them when
// a story's first event starts. The test clock is left to the real one after.
#pragma once
#include <cstring>

#include "platform/win_time.h"
#include "port/pad.h"
#include "port/shell_state.h"
#include "src/kernel/message_window.h"
#include "src/kernel/mode.h"
#include "src/kernel/sequence.h"
#include "tests/support/sample_scene.h"

namespace sampletest {

class SampleEventScene : public SampleTreeScene {
protected:
    void SetUp() override {
        SampleTreeScene::SetUp();
        if (HasFatalFailure()) return;
        ScreenWidth = 640.0f;
        ScreenHeight = 480.0f;
        TextLanguage = 1;
        VoiceLanguage = 1;
        std::memset(StoryFlags, 0, StoryFlagCount);
        std::memset(&PadStates[0], 0, sizeof PadStates[0]);
        ActiveSaveSlot = -1;
        StartMessageSystem();  // as the program does when it starts
    }
    void TearDown() override {
        StopMessageSystem();
        win::SetTestClock(-1);
        SampleTreeScene::TearDown();
    }
};

}  // namespace sampletest
