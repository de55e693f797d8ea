// The read-error warning: a failed sound-stream read while the voice archive
// loads pauses the sound, shows the message and restores sound and level.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "port/app_shell.h"
#include "port/byte_order.h"
#include "src/sound/adx.h"
#include "src/kernel/main_gc.h"
#include "src/kernel/memory.h"
#include "src/object/objects.h"
#include "src/frontend/read_error.h"
#include "src/kernel/sequence.h"
#include "src/sound/sound.h"
#include "src/kernel/task.h"
#include "src/kernel/texture.h"
#include "tools/fixture/warning_text_writer.h"

namespace {

int gPolls = 0;
int gRestarts = 0;
int gVoiceErrorPolls = 0;
int gDummyStream = 0;
std::vector<int32_t> gEventPauses;
int gHook13Calls = 0;
int8_t gLevelAtHook13 = 0;

class ReadErrorTest : public ::testing::Test {
protected:
    void SetUp() override {
        InstallAllocatorTable();
        FreeAllTasks();
        ResetSequenceState();
        InitSound();
        ResetSoundCallRecord();
        InstallReadErrorHooks();
        ResetReadErrorStreams();
        InitLanguageTexts();
        std::vector<std::string> texts(fixture::kWarningTextEntryCount);
        for (int n = 18; n <= 21; ++n) texts[size_t(n)] = "read error " + std::to_string(n);
        const std::vector<uint8_t> image = fixture::WarningTextImage(texts);
        std::memcpy(LanguageText2, image.data(), image.size());
        gPolls = gRestarts = gVoiceErrorPolls = gHook13Calls = 0;
        gEventPauses.clear();
        ReadErrorStreams.restartMusic = [] { ++gRestarts; };
        GameMainState = MainStateStart;
        ClearStageHooks();
    }
    void TearDown() override {
        AdxVoiceLoadStatus = nullptr;
        ResetReadErrorStreams();
        ClearStageHooks();
        FreeAllTasks();
        ExitSound();
        ResetSequenceState();
    }
};

TEST_F(ReadErrorTest, AVoiceStreamErrorWhileTheArchiveLoadsShowsTheMessageAndRestoresTheSound) {
    CardWarningLevel = 5;
    // Loading for three polls; the music is playing and voice stream 1 fails once.
    AdxVoiceLoadStatus = [] {
        AdxTaskWork* work = GetAdxTaskWork();
        work->musicHandle = 1;
        work->voiceStreams[1] =
            reinterpret_cast<ADXT>(&gDummyStream);  // never dereferenced: the test answers for the stream
        return ++gPolls > 3 ? 3 : 1;
    };
    ReadErrorStreams.voiceErrorCode = [](int32_t stream) { return stream == 1 && ++gVoiceErrorPolls == 1 ? 5 : 0; };
    CreateAdxTask();
    EXPECT_EQ(gPolls, 4);
    EXPECT_EQ(SoundCallCount("StopAllVibration"), 1);
    EXPECT_EQ(SoundCallCount("PauseMusicAndVoices"), 1);
    EXPECT_EQ(SoundCallCount("MuteSoundEffectVoices"), 1);
    EXPECT_EQ(ReadErrorDrawCount(), 2);
    EXPECT_STREQ(ReadErrorShownText(), "read error 20");
    EXPECT_EQ(ReadErrorShownLevel(), 22);
    EXPECT_EQ(gRestarts, 1);
    EXPECT_EQ(SoundCallCount("StopAllVoices"), 1);
    EXPECT_EQ(SoundCallCount("ResumeGameSound"), 1);
    EXPECT_EQ(SoundPauseFlag, 0);
    EXPECT_EQ(SavedCardWarningLevel, 5);
    EXPECT_EQ(CardWarningLevel, 5);
    EXPECT_EQ(ReadErrorCode, 0);
}

TEST_F(ReadErrorTest, AFailedEventStreamPausesAndResumesTheEventsSound) {
    CreateAdxTask();
    GameMainState = 8;
    StageHooks[10] = reinterpret_cast<StageHook>(+[](int32_t pause) { gEventPauses.push_back(pause); });
    StageHooks[11] = reinterpret_cast<StageHook>(+[]() -> int32_t { return 4; });
    StageHooks[13] = [] {
        ++gHook13Calls;
        gLevelAtHook13 = CardWarningLevel;
    };
    CheckReadError();
    EXPECT_EQ(gEventPauses, (std::vector<int32_t>{1, 0}));
    EXPECT_EQ(gHook13Calls, 1);
    EXPECT_EQ(gLevelAtHook13, 22);
    EXPECT_EQ(ReadErrorDrawCount(), 2);
    EXPECT_EQ(EventRestartRequest, 1);
    EXPECT_EQ(CardWarningLevel, 0);
}

TEST_F(ReadErrorTest, WithoutMusicOrVoiceStreamsNothingIsReported) {
    CreateAdxTask();
    ReadErrorStreams.voiceErrorCode = [](int32_t) { return 1; };
    ReadErrorStreams.musicStatus = [] { return -1; };
    CardWarningLevel = 5;
    CheckReadError();
    EXPECT_EQ(SoundCallCount("PauseMusicAndVoices"), 0);
    EXPECT_EQ(SoundCallCount("ResumeGameSound"), 0);
    EXPECT_EQ(ReadErrorDrawCount(), 0);
    EXPECT_EQ(CardWarningLevel, 5);
}

TEST_F(ReadErrorTest, AFailedMusicPlayerIsAnErrorOnceTheMusicHasStarted) {
    CreateAdxTask();
    GetAdxTaskWork()->musicHandle = 1;
    ReadErrorStreams.musicStatus = [] { return -1; };
    CheckReadError();
    EXPECT_EQ(ReadErrorDrawCount(), 2);
    EXPECT_EQ(gRestarts, 1);
}

TEST_F(ReadErrorTest, ACodeFromTheFileLayerPausesAndResumesWithoutAScreen) {
    CreateAdxTask();
    CardWarningLevel = 5;
    ReadErrorCode = -33;
    CheckReadError();
    EXPECT_EQ(SoundCallCount("PauseMusicAndVoices"), 1);
    EXPECT_EQ(SoundCallCount("ResumeGameSound"), 1);
    EXPECT_EQ(ReadErrorDrawCount(), 0);
    EXPECT_EQ(gRestarts, 0);
    EXPECT_EQ(ReadErrorCode, 0);
    EXPECT_EQ(CardWarningLevel, 5);
}

}  // namespace

namespace {

TEST_F(ReadErrorTest, AnEntryOutsideTheLoadedTextShowsTheLoadError) {
    for (uint32_t offset : {0xFFFFFFF0u, uint32_t(kLanguageText2Size), 5000u}) {
        SCOPED_TRACE(offset);
        byte_order::WriteBe32(LanguageText2 + 20 * 4, offset);
        CreateAdxTask();
        GetAdxTaskWork()->musicHandle = 1;
        ReadErrorStreams.musicStatus = [] { return -1; };
        CheckReadError();
        EXPECT_STREQ(ReadErrorShownText(), "TEXT LOAD ERROR");
    }
    // A text that runs to the end of the buffer with no NUL.
    std::memset(LanguageText2 + 200, 'x', kLanguageText2Size - 200);
    byte_order::WriteBe32(LanguageText2 + 20 * 4, 200);
    CheckReadError();
    EXPECT_STREQ(ReadErrorShownText(), "TEXT LOAD ERROR");
}

}  // namespace
