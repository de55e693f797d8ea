// The stand-ins of the neighbouring services the shell and the main state machine
// call: the silent sound layer, the stream task, achievements, counters and the
// movie manager.
#include <gtest/gtest.h>

#include "platform/crt.h"
#include "platform/platform_client.h"
#include "port/byte_order.h"
#include "port/qtx_movie.h"
#include "port/qtx_platform.h"
#include "port/qtx_sound.h"
#include "cri/adx/adxm.h"
#include "src/sound/adx.h"
#include "src/kernel/game_flow.h"
#include "src/kernel/main_gc.h"
#include "src/kernel/memory.h"
#include "src/frontend/save_data.h"
#include "src/player/score.h"
#include "src/sound/sound.h"
#include "src/kernel/task.h"
#include "support/game_dir.h"

namespace {

class ServicesTest : public ::testing::Test {
protected:
    void SetUp() override {
        EnterSampleGameDir();
        InstallAllocatorTable();
        ResetSoundCallRecord();
    }
};

TEST_F(ServicesTest, PausedSoundLetsOnlyTheMenuEffectsStart) {
    InitSound();
    PauseAllSound();
    EXPECT_EQ(SoundPauseFlag, 1);
    EXPECT_TRUE(SoundLayerPaused());
    struct Case {
        int32_t effect;
        bool plays;
    };
    const Case cases[] = {{0x7FFF, false}, {0x8000, true}, {0x8001, true}, {0x8002, true}, {0x8003, false}, {5, false}};
    for (const Case& c : cases) {
        const int before = SoundCallCount("PlaySoundEffect");
        PlaySoundEffect(c.effect, 0, 0, 0);
        EXPECT_EQ(SoundCallCount("PlaySoundEffect") - before, c.plays ? 1 : 0) << std::hex << c.effect;
    }
    ResumeSoundOnActivate();
    EXPECT_EQ(SoundPauseFlag, 0);
    PlaySoundEffect(5, 0, 0, 0);
    EXPECT_EQ(SoundCallCount("PlaySoundEffect"), 4);
    RequestBgm("bgm_title");
    EXPECT_EQ(CurrentBgmName(), "bgm_title");
    EXPECT_TRUE(BgmPlaying());
    StopBgm();
    EXPECT_FALSE(BgmPlaying());
    // A voice plays from the sample tree's voice archive once the players run.
    EXPECT_EQ(PlayVoice(2, 3), -1);
    EXPECT_EQ(LastVoicePlayed(), -1);
    StartSoundFramework(nullptr, false, SoundOutput::None);
    InitSoundPlayerTable(QTXSoundPlayerTable::GetInstance(), nullptr, nullptr);
    CreateAdxTask();
    EXPECT_EQ(PlayVoice(2, 3), 0);
    EXPECT_EQ(LastVoicePlayed(), 3);
    FreeTask(AdxTask);
    ReleaseSoundPlayerTable(QTXSoundPlayerTable::GetInstance());
    VoiceArchiveLanguage = 0xFF;
    ExitSound();
    EXPECT_FALSE(SoundStarted());
    SweepDeferredFree(1);
}

TEST_F(ServicesTest, StreamTaskIsMadeOnceAndClearsItsPointerWhenFreed) {
    CreateAdxTask();
    ASSERT_NE(AdxTask, nullptr);
    Task* first = AdxTask;
    CreateAdxTask();
    EXPECT_EQ(AdxTask, first);
    EXPECT_EQ(TaskLevelHeads[0] != nullptr, true);
    ASSERT_NE(GetAdxTaskWork(), nullptr);
    EXPECT_EQ(GetAdxTaskWork()->musicHandle, 0u);
    FreeTask(AdxTask);
    EXPECT_EQ(AdxTask, nullptr);
    EXPECT_EQ(GetAdxTaskWork(), nullptr);
    SweepDeferredFree(1);
}

TEST_F(ServicesTest, AchievementsQueueOnlyForTheSaveOwnerAndReachTheClient) {
    pclient::ClientSettings settings;
    settings.unlockFile = MakeTempDir("unlocks") + "/achievements.txt";
    ASSERT_TRUE(pclient::Init(settings));
    PlatformAccountNumber = pclient::AccountNumber();
    struct Case {
        uint32_t owner;
        int32_t number;
        size_t queued;
    };
    const Case cases[] = {{PlatformAccountNumber, 3, 1},  {PlatformAccountNumber + 1, 4, 0},
                          {PlatformAccountNumber, 0, 0},  {PlatformAccountNumber, 16, 0},
                          {PlatformAccountNumber, -1, 0}, {PlatformAccountNumber, 15, 1}};
    for (const Case& c : cases) {
        byte_order::WriteLe32(SaveGameData + save_offset::kOwnerAccount, c.owner);
        UnlockAchievement(c.number, 0);
        EXPECT_EQ(QTXWAchievement::GetInstance()->Pending(), c.queued);
        QTXWAchievement::GetInstance()->Update();
        EXPECT_EQ(QTXWAchievement::GetInstance()->Pending(), 0u);
    }
    bool achieved = false;
    ASSERT_TRUE(pclient::GetAchievement("achievement03", &achieved));
    EXPECT_TRUE(achieved);
    ASSERT_TRUE(pclient::GetAchievement("achievement04", &achieved));
    EXPECT_FALSE(achieved);
    pclient::Shutdown();
    byte_order::WriteLe32(SaveGameData + save_offset::kOwnerAccount, 0);
}

TEST_F(ServicesTest, StageCountersStartWithFourLivesAndFiftyRingsOnStage66) {
    struct Case {
        int16_t stage;
        int32_t rings;
    };
    for (const Case& c : {Case{3, 0}, Case{66, 50}, Case{65, 0}}) {
        CurrentStage = c.stage;
        LiveCounters.score = 123;
        ResetStageCounters();
        EXPECT_EQ(LiveCounters.rings[0], c.rings);
        EXPECT_EQ(LiveCounters.lives[0], 4);
        EXPECT_EQ(LiveCounters.lives[1], 4);
        EXPECT_EQ(LiveCounters.score, 0);
        EXPECT_EQ(HudCounters.rings[0], c.rings);
    }
    CurrentStage = 0;
}

TEST_F(ServicesTest, MovieManagerStopsAndReleasesTheCurrentPlayerWhenDestroyed) {
    const bool framework = SoundFrameworkStarted();
    QTXMovieHolder* movie = GetMovieManager();
    ASSERT_NE(movie->manager, nullptr);
    EXPECT_EQ(GetMovieManager(), movie);  // one record
    EXPECT_TRUE(movie->manager->Initialize(nullptr, nullptr));
    EXPECT_TRUE(SoundFrameworkStarted());  // started when nobody had
    movie->current = movie->manager->CreateMovie();
    ASSERT_NE(movie->current, nullptr);
    EXPECT_EQ(movie->current->GetState(), 0);
    DestroyMovieManager();
    EXPECT_FALSE(MovieManagerExists());
    EXPECT_EQ(SoundFrameworkStarted(), framework);  // stopped again when the manager started it
    DestroyMovieManager();                          // nothing left: nothing happens
}

}  // namespace
