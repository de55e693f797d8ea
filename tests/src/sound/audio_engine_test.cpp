// The game's set-up of the audio engine: reports reach the game's log as text.
#include "src/sound/audio_engine.h"

#include <gtest/gtest.h>

#include <string>

#include "cri/base/cri_error.h"
#include "platform/win_debug.h"

namespace {

TEST(AudioEngineTest, ReportsAreCountedAndLoggedAsText) {
    std::string log;
    win::SetDebugOutputSink([](const char* t, void* c) { *static_cast<std::string*>(c) += t; }, &log);
    SetUpAudioEngine();
    const uint32_t before = AudioEngineReportCount();
    criErr_Notify1(kCriErrLevelError, "E2008082701:Specified file was not found. (path = %s)", 0x1234);
    criErr_NotifyCode(kCriErrLevelWarning, "W09021217B", -3);
    win::SetDebugOutputSink(nullptr, nullptr);
    criErr_SetCallback(nullptr);
    EXPECT_EQ(AudioEngineReportCount(), before + 2);
    // The placeholder is not filled from the parameter: the message is plain text.
    EXPECT_NE(log.find("E2008082701:Specified file was not found. (path = %s) (0x1234"), std::string::npos) << log;
    EXPECT_NE(log.find("W09021217B:Failed to allocate memory."), std::string::npos) << log;
}

}  // namespace
