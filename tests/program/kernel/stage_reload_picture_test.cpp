// A stage played, left as the game leaves it and played again in one process
// draws the same picture the second time as the first: for each stage of the
// table, the sample tree's stage is played as the session plays it (a boss
// arena through its demo), an off-screen frame is shot from above and behind
// the hero at a set step, the play runs on, the stage is ended and unloaded and
// the textures cleaned up as a return to the title does, and the same play and
// shot are repeated. The first picture is no empty frame, and the second
// equals it pixel for pixel.
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "platform/crt.h"
#include "src/boss/golem/boss_golem.h"
#include "src/boss/golem/golem.h"
#include "src/camera/camera.h"
#include "src/kernel/fade.h"
#include "src/kernel/main_gc.h"
#include "src/kernel/texture.h"
#include "src/frontend/hud.h"
#include "src/frontend/pause_panel.h"
#include "port/vx_texlist.h"
#include "src/kernel/memory.h"
#include "src/kernel/mode.h"
#include "src/kernel/sequence.h"
#include "src/kernel/stage_session.h"
#include "src/player/player.h"
#include "src/stg00/stg00.h"
#include "src/stg13/stg13.h"
#include "src/stg22/stg22.h"
#include "src/stg24/stg24.h"
#include "src/stg30/stg30.h"
#include "src/stg32/stg32.h"
#include "tests/support/sample_scene.h"
#include "tests/support/stage_frame.h"

namespace {

struct ReloadCase {
    const char* mode;  // the mode's name as "mode:<name>" plays it
    int32_t stage;
    const ModeDescriptor* descriptor;  // null: played as the boss arenas are, through their demo
    int steps;                         // the steps before the shot
    int playSteps;                     // the steps the play runs in all before it is left
};

const ReloadCase kStageReloadPictureCases[] = {
    {"stg00", 0, &Stg00Mode, 60, 600},     {"stg13", 13, &Stg13Mode, 60, 600},   {"stg22", 22, &Stage22Mode, 60, 600},
    {"stg24", 24, &Stage24Mode, 60, 600},  {"stg30", 30, &Stage30Mode, 60, 600}, {"stg32", 32, &Stage32Mode, 60, 600},
    {"boss_golem", 64, nullptr, 150, 600},
};

// Where the test camera, above and behind the hero, sees him: the screen's
// middle column, a little above the middle row.
constexpr int kHeroX = 320, kHeroY = 221;

class StageReloadPictureTest : public sampletest::SampleTreeScene, public ::testing::WithParamInterface<ReloadCase> {
protected:
    // Starts the case's stage as the session starts it.
    static bool Start(const ReloadCase& c) {
        crt::srand(1);
        if (c.descriptor != nullptr) {
            PlayStage(c.mode, c.stage, c.descriptor, 0);
            return true;
        }
        return StartStageDemo(c.mode, c.stage, 0);
    }
    // The off-screen frame from above and behind the hero.
    std::vector<uint8_t> Shoot() {
        if (PlayerObjectWorks[0] == nullptr) {
            ADD_FAILURE() << "no player";
            return {};
        }
        const VxVector hero = PlayerObjectWorks[0]->pos;
        const VxVector eye{hero.x, hero.y + 250.0f, hero.z - 400.0f};
        const VxVector look{0.0f, -250.0f, 400.0f};
        const int32_t cameras = CameraCountInUse;
        CameraCountInUse = 0;
        FadeColour = 0;
        std::vector<uint8_t> picture = ShootFromTestCamera(eye, look);
        CameraCountInUse = cameras;
        return picture;
    }
    // One play of the case's stage: the shot at its step, then the rest of
    // its steps; gives the shot.
    std::vector<uint8_t> PlayAndShoot(const ReloadCase& c) {
        if (!Start(c)) {
            ADD_FAILURE() << "the stage did not load";
            return {};
        }
        stagetest::StageFrames(c.steps);
        std::vector<uint8_t> picture = Shoot();
        stagetest::StageFrames(c.playSteps - c.steps);
        return picture;
    }
    // Checks that the first picture is drawn and the second equals it, away
    // from the hero when `heroRadius` is above 0 (the camera looks at him: he
    // stands at the screen's middle).
    void ExpectSamePicture(const std::vector<uint8_t>& first, const std::vector<uint8_t>& second, int heroRadius = 0) {
        ASSERT_EQ(first.size(), 640u * 480u * 4u);
        ASSERT_EQ(second.size(), first.size());
        int drawn = 0, differ = 0, firstDiffer = -1;
        for (int y = 0; y < 480; ++y)
            for (int x = 0; x < 640; ++x) {
                if ((Pixel(first, x, y) & 0xFFFFFFu) != 0) ++drawn;
                const bool hero =
                    heroRadius > 0 && std::abs(x - kHeroX) <= heroRadius && std::abs(y - kHeroY) <= heroRadius;
                if (!hero && Pixel(first, x, y) != Pixel(second, x, y)) {
                    if (firstDiffer < 0) firstDiffer = y * 640 + x;
                    ++differ;
                }
            }
        EXPECT_GT(drawn, 640 * 480 / 100) << "the first picture is drawn";
        EXPECT_EQ(differ, 0) << "first differing pixel at " << firstDiffer % 640 << "," << firstDiffer / 640;
    }
};

TEST_P(StageReloadPictureTest, TheSecondPlayDrawsTheFirstPlaysPicture) {
    const ReloadCase& c = GetParam();
    const std::vector<uint8_t> first = PlayAndShoot(c);
    ASSERT_FALSE(HasFailure());
    // Left as a return to the title leaves it: the session ended, the mode
    // unloaded, then the main state's clean-up after a mode (its lists, the
    // session's own textures, every cached texture, the view defaults).
    UnloadStage();
    ModeCleanUp();
    const std::vector<uint8_t> second = PlayAndShoot(c);
    ASSERT_FALSE(HasFailure());
    UnloadStage();
    EXPECT_EQ(GameBlocksHeld(), 0u);
    sampletest::DumpPicturesWhenAsked("KORVALE_RELOAD_PICTURE", {&first, &second});
    ExpectSamePicture(first, second);
}

// A miss and its retry as the sequence runs them (the players reloaded at the
// start, a new stage task started, no new init): the stage the retry starts
// shows the picture its first start showed, a few steps in, but for the hero's
// own pose (his motion goes on from the miss); the golem arena builds its
// golem, reels and footholds again.
class StageRetryPictureTest : public StageReloadPictureTest {};

TEST_P(StageRetryPictureTest, TheRetryAfterAMissDrawsTheFirstStartsPicture) {
    const ReloadCase& c = GetParam();
    constexpr int kShotStep = 5;
    ASSERT_TRUE(Start(c));
    stagetest::StageFrames(kShotStep);
    const std::vector<uint8_t> first = Shoot();
    stagetest::StageFrames(c.playSteps - kShotStep);
    ++RetryCount;
    ReloadPlayersForRetry();
    StartStageMode();
    stagetest::StageFrames(kShotStep);
    const std::vector<uint8_t> retry = Shoot();
    if (c.descriptor == nullptr) {
        EXPECT_NE(GolemWorkPtr, nullptr) << "the retry's golem";
    }
    UnloadStage();
    EXPECT_EQ(GameBlocksHeld(), 0u);
    sampletest::DumpPicturesWhenAsked("KORVALE_RETRY_PICTURE", {&first, &retry});
    ExpectSamePicture(first, retry, 24);
}

INSTANTIATE_TEST_SUITE_P(Stages, StageReloadPictureTest, ::testing::ValuesIn(kStageReloadPictureCases),
                         [](const ::testing::TestParamInfo<ReloadCase>& info) { return std::string(info.param.mode); });

const ReloadCase kRetryCases[] = {
    {"stg00", 0, &Stg00Mode, 60, 600},
    {"stg13", 13, &Stg13Mode, 60, 600},
    {"boss_golem", 64, nullptr, 150, 600},
};

INSTANTIATE_TEST_SUITE_P(Stages, StageRetryPictureTest, ::testing::ValuesIn(kRetryCases),
                         [](const ::testing::TestParamInfo<ReloadCase>& info) { return std::string(info.param.mode); });

}  // namespace
