// The TV's and the radio-cassette's music heard in the stream layer's output:
// each stream decodes to a constant level of its own (told by its length), so
// the level heard names the stream playing. The TV's programme plays its jingle and the
// garden music comes back after it; noise plays none and a change of
// programme starts none; the radio plays the tune drawn, a second touch the
// next (from the fourth back to the first), and its stop gives the garden
// music back.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "cri/adx/adxm.h"
#include "cri/adx/adxt_decoder.h"
#include "platform/crt.h"
#include "port/qtx_sound.h"
#include "src/kernel/memory.h"
#include "src/kernel/task.h"
#include "src/land/c_colli.h"
#include "src/pomu/al_field.h"
#include "src/pomu/al_toy/al_radicase.h"
#include "src/pomu/al_toy/al_tv.h"
#include "src/pomu/al_world.h"
#include "src/pomu/pomu_mode.h"
#include "src/sound/adx.h"
#include "src/sound/sound.h"
#include "support/game_dir.h"
#include "tests/support/level_streams.h"
#include "tests/support/object_kernel_hooks.h"
#include "tools/fixture/adx_encoder.h"

namespace {

// The garden music loops; the TV's jingles are short (they end in about 38
// frames); the radio's tunes outlast the 3,601 frames of a tune.
constexpr int32_t kShortJingle = 4800;
constexpr int32_t kLongTune = 3700 * 128;
const std::vector<soundtest::LevelStream> kToySoundStreams = {
    {"toy_garden.adx", 0.1f, kShortJingle, true},
    {"pomu_g_tv_sports.adx", 0.2f, kShortJingle + 1, false},
    {"pomu_g_tv_cartoon.adx", 0.3f, kShortJingle + 2, false},
    {"pomu_g_tv_drama.adx", 0.4f, kShortJingle + 3, false},
    {"pomu_g_radicase1.adx", 0.5f, kLongTune + 1, false},
    {"pomu_g_radicase2.adx", 0.6f, kLongTune + 2, false},
    {"pomu_g_radicase3.adx", 0.7f, kLongTune + 3, false},
    {"pomu_g_radicase4.adx", 0.8f, kLongTune + 4, false},
};

std::unique_ptr<AdxtDecoder> MakeToySoundDecoder(const AdxtStreamHeader& h) {
    return std::make_unique<soundtest::LevelStreamDecoder>(h, kToySoundStreams);
}

// The stream whose level is heard (nearest within 0.03), or "" for silence or
// none.
std::string ToySoundHeard(float level) { return soundtest::LevelStreamHeard(kToySoundStreams, level, 0.03f); }

class ToySoundTest : public ::testing::Test {
protected:
    void SetUp() override {
        EnterSampleGameDir();
        InstallAllocatorTable();
        hooks_.Install();
        soundtest::WriteLevelStreams(kToySoundStreams);
        ASSERT_NO_FATAL_FAILURE(soundtest::StartLevelStreams(MakeToySoundDecoder));
        FreeObjectTasks();
        CollisionResetAll();
        ALW_ClearAll();
        AL_CurrentArea = AL_NextArea = kAreaNeutralGarden;
        for (const void*& o : GardenTvModelOverride) o = nullptr;
        // The garden music plays.
        SetBgm("toy_garden.adx");
        PlayBgm();
        Frames(kBgmStartDelay + 2);
        ASSERT_EQ(Heard(), "toy_garden.adx");
    }
    void TearDown() override {
        FreeObjectTasks();
        CollisionResetAll();
        ALW_ClearAll();
        soundtest::StopLevelStreams();
        hooks_.Restore();
        AL_CurrentArea = AL_NextArea = kAreaNone;
    }
    // One frame: the fields (level 2), the toys (level 4), the collision pass,
    // the stream players, the stream task and one output block.
    void Frame() {
        ExecTaskLevel(2);
        ExecTaskLevel(4);
        CollisionPass();
        last_ = soundtest::StepLevelStreams();
    }
    void Frames(int n) {
        for (int i = 0; i < n; ++i) Frame();
    }
    std::string Heard() const { return ToySoundHeard(last_); }
    // The streams heard over n frames, each once in the order first heard (the
    // frames of silence while a stream starts left out).
    std::vector<std::string> HeardOver(int n) {
        std::vector<std::string> heard;
        for (int i = 0; i < n; ++i) {
            Frame();
            if (Heard().empty()) continue;
            if (heard.empty() || heard.back() != Heard()) heard.push_back(Heard());
        }
        return heard;
    }
    // A touch of the kind on the toy at `at`: met in one frame's pass and read
    // in the next (the touch's frame), then gone.
    void Touch(int32_t kind, const VxVector& at) {
        Task* field = AL_CreateField(kind, &at, 1.0f, 0);
        ASSERT_NE(field, nullptr);
        Frame();
        field->exec = EmptyFunction;
        Frame();
        FreeTask(field);
    }
    // A seed whose first draw lies in [lo, hi).
    static uint32_t SeedFor(float lo, float hi) {
        for (uint32_t seed = 1;; ++seed) {
            crt::srand(seed);
            const float r = crt::Rand01();
            if (r >= lo && r < hi) return seed;
        }
    }

    float last_ = 0.0f;
    sampletest::ObjectKernelHooks hooks_;
};

constexpr VxVector kToySoundTvAt = {30.0f, 1.5f, -83.0f};
constexpr VxVector kToySoundRadioAt = {-30.0f, 1.5f, 9.0f};

TEST_F(ToySoundTest, TheTvsProgrammePlaysItsJingleThenTheGardenMusicAndNoisePlaysNone) {
    struct Case {
        const char* what;
        float lo, hi;  // the draw's range
        std::vector<std::string> heard;
        uint8_t changedTo;  // the programme after a second touch
    } cases[] = {
        {"sports", 0.0f, 0.3f, {"toy_garden.adx", "pomu_g_tv_sports.adx", "toy_garden.adx"}, kTvCartoon},
        {"the cartoon", 0.3f, 0.6f, {"toy_garden.adx", "pomu_g_tv_cartoon.adx", "toy_garden.adx"}, kTvDrama},
        {"the drama", 0.6f, 0.9f, {"toy_garden.adx", "pomu_g_tv_drama.adx", "toy_garden.adx"}, kTvSports},
        {"noise", 0.9f, 1.0f, {"toy_garden.adx"}, kTvCartoon},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        FreeObjectTasks();
        ASSERT_NE(ALO_CreateTV(&kToySoundTvAt), nullptr);
        crt::srand(SeedFor(c.lo, c.hi));
        Touch(kFieldTouch, kToySoundTvAt);
        // The programme is drawn 25 frames after the touch; a jingle ends
        // within 60 frames of its start and the garden music is back after it.
        EXPECT_EQ(HeardOver(200), c.heard);
        // A change of programme starts no jingle.
        Touch(177, kToySoundTvAt);
        EXPECT_EQ(HeardOver(100), std::vector<std::string>{"toy_garden.adx"});
        ASSERT_NE(ALO_TVTask, nullptr);
        EXPECT_EQ(ALO_TVTask->objectWork->action, c.changedTo);
    }
}

TEST_F(ToySoundTest, TheRadioPlaysTheTuneDrawnTheNextOnATouchAndItsStopBringsTheMusicBack) {
    ASSERT_NE(ALO_CreateRadicase(&kToySoundRadioAt), nullptr);
    crt::srand(SeedFor(0.75f, 1.0f));  // the fourth tune
    Touch(kFieldTouch, kToySoundRadioAt);
    Frames(3);
    EXPECT_EQ(Heard(), "pomu_g_radicase4.adx");
    // The next tune after the fourth is the first, then the second.
    Touch(177, kToySoundRadioAt);
    Frames(3);
    EXPECT_EQ(Heard(), "pomu_g_radicase1.adx");
    Touch(177, kToySoundRadioAt);
    Frames(3);
    EXPECT_EQ(Heard(), "pomu_g_radicase2.adx");
    // The second tune plays on until the radio stops 3,601 frames after it
    // began (it was 4 frames ago), then the garden music is heard again.
    EXPECT_EQ(HeardOver(kRadicasePlayFrames - 4 - 1), std::vector<std::string>{"pomu_g_radicase2.adx"});
    EXPECT_EQ(HeardOver(10), (std::vector<std::string>{"pomu_g_radicase2.adx", "toy_garden.adx"}));
    EXPECT_EQ(ALO_RadicaseTask->objectWork->action, kRadicaseOff);
}

}  // namespace
