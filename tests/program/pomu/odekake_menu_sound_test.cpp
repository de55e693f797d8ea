// The going-out menu's music heard in the stream layer's output: each stream
// decodes to a constant level of its own (told by its length), so the level
// heard names the stream playing. Choosing the goodbye row brings the
// goodbye music; leaving the dialogue by its back row or by cancel brings the
// menu music back.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "cri/adx/adxm.h"
#include "cri/adx/adxt_decoder.h"
#include "port/qtx_sound.h"
#include "src/kernel/memory.h"
#include "src/kernel/task.h"
#include "src/player/player_input.h"
#include "src/pomu/al_garden_save.h"
#include "src/pomu/al_handheld.h"
#include "src/pomu/pomu_mode.h"
#include "src/pomu/stg_odekake/odekake_menu.h"
#include "src/sound/adx.h"
#include "src/sound/sound.h"
#include "support/game_dir.h"
#include "tests/support/level_streams.h"
#include "tests/support/object_kernel_hooks.h"
#include "tools/fixture/adx_encoder.h"

namespace {

// The menu's streams; they loop.
const std::vector<soundtest::LevelStream> kOdkStreams = {
    {"pomu_r_e.adx", 0.25f, 48000, true},  // as written (the menu names it "pomu_r_e.ADX")
    {"pomu_g_iede.adx", 0.5f, 48001, true},
};

std::unique_ptr<AdxtDecoder> MakeOdkStreamDecoder(const AdxtStreamHeader& h) {
    return std::make_unique<soundtest::LevelStreamDecoder>(h, kOdkStreams);
}

// The stream whose level is heard (nearest within 0.05), or "" for none.
std::string OdkHeard(float level) { return soundtest::LevelStreamHeard(kOdkStreams, level, 0.05f); }

class OdekakeMenuSoundTest : public ::testing::Test {
protected:
    void SetUp() override {
        EnterSampleGameDir();
        InstallAllocatorTable();
        hooks_.Install();
        soundtest::WriteLevelStreams(kOdkStreams);
        ASSERT_NO_FATAL_FAILURE(soundtest::StartLevelStreams(MakeOdkStreamDecoder));
        FreeObjectTasks();
        DemoMode = 0;
        std::memset(MenuPressed, 0, sizeof MenuPressed);
        AL_CurrentArea = AL_NextArea = AL_PreviousArea = kAreaGoingOut;
        AL_HandheldManagerCreate();
        AL_HandheldManagerSetSent(&AL_GardenBuffer(0)->slots[0].data);
        SetBgm("pomu_r_e.ADX");
        PlayBgm();
        AL_CreateOdekakeMenuMaster();
        ASSERT_NE(OdekakeMenuRecord, nullptr);
    }
    void TearDown() override {
        FreeObjectTasks();
        AL_HandheldManagerFree();
        soundtest::StopLevelStreams();
        hooks_.Restore();
        std::memset(MenuPressed, 0, sizeof MenuPressed);
        AL_CurrentArea = AL_NextArea = AL_PreviousArea = kAreaNone;
    }
    // One frame of the menu (its widgets and windows left out: nothing is
    // busy), the stream players, the stream task and one output block.
    void Frame(uint32_t pressed = 0) {
        MenuPressed[0] = pressed;
        ExecTaskLevel(0);
        ExecTaskLevel(2);
        MenuPressed[0] = 0;
        last_ = soundtest::StepLevelStreams();
    }
    // The stream heard after n frames.
    std::string HeardAfter(int n) {
        for (int i = 0; i < n; ++i) Frame();
        return OdkHeard(last_);
    }
    bool RunTo(int32_t state, int32_t sub) {
        for (int i = 0; i < 400; ++i) {
            if (OdekakeMenuRecord->state == state && OdekakeMenuRecord->subState == sub) return true;
            Frame();
        }
        return false;
    }

    float last_ = 0.0f;
    sampletest::ObjectKernelHooks hooks_;
};

TEST_F(OdekakeMenuSoundTest, TheGoodbyeRowBringsTheGoodbyeMusicAndLeavingTheDialogueTheMenuMusic) {
    struct Case {
        const char* how;
        uint32_t down, leave;  // a press before the one that leaves the dialogue
        bool fadesIn;          // cancel lets the menu music fade in from silence
    };
    const Case cases[] = {
        {"the back row", kOdekakeDown, kOdekakeConfirm, false},
        {"cancel", 0, kOdekakeCancel, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.how);
        ASSERT_TRUE(RunTo(kOdekakeTopMenu, 3));
        EXPECT_EQ(HeardAfter(kBgmStartDelay + 4), "pomu_r_e.adx");
        Frame(kOdekakeConfirm);
        ASSERT_TRUE(RunTo(kOdekakeGoodbye, 2));
        EXPECT_EQ(HeardAfter(kBgmStartDelay + 4), "pomu_g_iede.adx");
        if (c.down != 0) Frame(c.down);
        Frame(c.leave);
        EXPECT_EQ(OdekakeMenuRecord->subState, 14);
        const std::string early = HeardAfter(kBgmStartDelay + 4);
        if (c.fadesIn) {
            EXPECT_EQ(early, "");
            EXPECT_LT(last_, 0.2f);
        } else {
            EXPECT_EQ(early, "pomu_r_e.adx");
        }
        EXPECT_EQ(HeardAfter(200), "pomu_r_e.adx");
    }
}

}  // namespace
