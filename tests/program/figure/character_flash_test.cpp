// The character flash drawn off-screen: a white glow square turned to the
// camera, added to what lies below, fading over its 60 steps; at a point, or
// on player 1 and following him; ending at once when he is out of play.
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "src/camera/camera.h"
#include "src/figure/character_effects.h"
#include "src/kernel/memory.h"
#include "src/kernel/task.h"
#include "src/player/player.h"
#include "src/player/player_flags.h"
#include "support/player_slots.h"
#include "tests/support/effect_scene.h"
#include "tests/support/model_scene.h"

namespace {

// 115 beyond the scene's origin: 120 in front of the camera, so the glow's
// half size of 12 shows as 0.5 does at the scene's depth of 5.
constexpr float kFlashDepth = -115.0f;
constexpr float kSeen = 5.0f / 120.0f;

class CharacterFlashTest : public effecttest::EffectDrawScene {
protected:
    void SetUp() override {
        EffectDrawScene::SetUp();
        if (HasFatalFailure()) return;
        aside_.Take(true, true);
        camera_ = CameraObjectWork;
        CameraObjectWork = nullptr;
        object_ = ObjectWork{};
        work_ = PlayerWork{};
        work_.playerNumber = 1;
        PlayerObjectWorks[1] = &object_;
        PlayerWorks[1] = &work_;
    }
    void TearDown() override {
        FreeAllTasks();
        SweepDeferredFree(1);
        CameraObjectWork = camera_;
        aside_.Restore();
        EffectDrawScene::TearDown();
    }
    std::vector<uint8_t> Draw(Task* task) {
        ClearFrame();
        task->display(task);
        return Frame();
    }
    // The colour at a point of the flash's plane, given as the point at the
    // scene's depth that lands on the same pixel.
    uint32_t At(const std::vector<uint8_t>& frame, float x, float y) const {
        int px = 0, py = 0;
        Project(x, y, &px, &py);
        return Pixel(frame, px, py) & 0xFFFFFFu;
    }
    // One step of the effects' level; true while the flash is still there.
    static bool Step() {
        ExecTaskLevel(3);
        return TaskLevelHeads[3] != nullptr;
    }
    static bool Grey(uint32_t colour, uint32_t level) {
        return modeltest::Near(colour, level << 16 | level << 8 | level, 3);
    }

    sampletest::PlayerSlotsAside aside_;
    ObjectWork* camera_ = nullptr;
    ObjectWork object_{};
    PlayerWork work_{};
};

// At a point: full white over the square of half size 12 and nothing beyond
// it; after 30 of its 60 steps half as bright; the 60th step ends it.
TEST_F(CharacterFlashTest, AtAPointItGlowsWhiteAndFadesOverSixtySteps) {
    object_.pos = {200.0f, 0.0f, kFlashDepth};  // player 1 elsewhere
    const VxVector at{0.0f, 0.0f, kFlashDepth};
    Task* flash = StartCharacterFlash(&at);
    ASSERT_NE(flash, nullptr);
    auto frame = Draw(flash);
    EXPECT_TRUE(Grey(At(frame, 0.0f, 0.0f), 255)) << std::hex << At(frame, 0.0f, 0.0f);
    EXPECT_TRUE(Grey(At(frame, 11.0f * kSeen, 11.0f * kSeen), 255));
    EXPECT_EQ(At(frame, 13.0f * kSeen, 0.0f), 0u);
    EXPECT_EQ(At(frame, 0.0f, -13.0f * kSeen), 0u);
    for (int i = 0; i < 30; ++i) ASSERT_TRUE(Step());
    frame = Draw(flash);
    EXPECT_TRUE(Grey(At(frame, 0.0f, 0.0f), 127)) << std::hex << At(frame, 0.0f, 0.0f);
    int steps = 30;
    while (steps < 100) {
        ++steps;
        if (!Step()) break;
    }
    EXPECT_EQ(steps, 60);
}

// On player 1: the glow sits on him and follows him when he moves.
TEST_F(CharacterFlashTest, OnPlayerOneItFollowsHim) {
    object_.pos = {3.0f, 0.0f, kFlashDepth};
    Task* flash = StartCharacterFlash(nullptr);
    ASSERT_NE(flash, nullptr);
    auto frame = Draw(flash);
    // Over x -9..15 (as seen): lit at 14, dark at -10.
    EXPECT_TRUE(Grey(At(frame, 14.0f * kSeen, 0.0f), 255));
    EXPECT_EQ(At(frame, -10.0f * kSeen, 0.0f), 0u);
    object_.pos = {-3.0f, 0.0f, kFlashDepth};
    ASSERT_TRUE(Step());
    frame = Draw(flash);
    // Now over -15..9: dark at 10 and lit at -14, a little dimmer a step on.
    EXPECT_EQ(At(frame, 10.0f * kSeen, 0.0f), 0u);
    const uint32_t level = uint32_t(255.0f * (1.0f - 1.0f / 60.0f));
    EXPECT_TRUE(Grey(At(frame, -14.0f * kSeen, 0.0f), level)) << std::hex << At(frame, -14.0f * kSeen, 0.0f);
}

// Player 1 out of play (status 0x4000) ends the flash at its next step; with
// no player 1 none starts.
TEST_F(CharacterFlashTest, ItEndsWhenPlayerOneIsOutOfPlay) {
    const VxVector at{0.0f, 0.0f, kFlashDepth};
    Task* flash = StartCharacterFlash(&at);
    ASSERT_NE(flash, nullptr);
    ASSERT_TRUE(Step());
    work_.status = kPlayerStatusMissed;
    EXPECT_FALSE(Step()) << "freed";
    work_.status = 0;
    PlayerWorks[1] = nullptr;
    EXPECT_EQ(StartCharacterFlash(&at), nullptr);
}

}  // namespace
