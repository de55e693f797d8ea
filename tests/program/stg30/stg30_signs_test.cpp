// The space stages' signs and lamps: SIGNEND chimes every 32 frames with
// 0x0003 (scale x at least 1) or 0x0002 (below) on stage 30 and 0x000B or
// 0x000A on stage 40, each for 20 frames and owned by the sign's ObjectWork,
// silent while frozen on stage 30 only; LIGHTBAR's collision rides the bob;
// and by pixels: LIGHTBAR's chase (at f 0 lamp 1 full and lamp 0 white, the
// rest 0xFF303030; lamp 0 fading to grey by f 8; the chain numbered the other
// way from scale x 1), ARROW's two lights trading places (at f mod 50 = 10
// the first white, the second grey; at 40 the reverse), and SIGNEND's design
// (A above scale x 0), bob and blinking lamp.
#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "port/vx_object.h"
#include "src/kernel/game_flow.h"
#include "src/kernel/main_gc.h"
#include "src/kernel/task.h"
#include "src/kernel/world_freeze.h"
#include "src/land/c_colli.h"
#include "src/sound/sound.h"
#include "src/stg30/signs_lamps.h"
#include "src/stg30/space_data.h"
#include "tests/support/fire_kinds_scene.h"
#include "tests/support/low_object.h"
#include "tests/support/stage_draw_scene.h"

namespace {

void ClearSignOverrides() {
    for (auto& o : Stg30SpaceOverride) o = nullptr;
    for (auto& o : Stg40SpaceOverride) o = nullptr;
}

class Stg30SignsTest : public firetest::FireScene {
protected:
    void SetUp() override {
        FireScene::SetUp();
        if (HasFatalFailure()) return;
        savedFrame_ = StageFrameCounter;
        FreezeByte = 0;
        ClearSignOverrides();
    }
    void TearDown() override {
        FreezeByte = 0;
        StageFrameCounter = savedFrame_;
        ClearSignOverrides();
        FireScene::TearDown();
    }
    uint32_t savedFrame_ = 0;
};

TEST_F(Stg30SignsTest, TheGoalSignChimesEveryThirtyTwoFramesWithItsStagesEffect) {
    const struct {
        int16_t stage;
        float scale;
        bool frozen;
        int32_t effect;  // -1: silent
    } cases[] = {
        {30, 1.0f, false, 0x0003}, {30, 0.5f, false, 0x0002}, {30, 0.0f, false, 0x0002}, {40, 1.0f, false, 0x000B},
        {40, 0.5f, false, 0x000A}, {30, 1.0f, true, -1},      {40, 1.0f, true, 0x000B},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::to_string(c.stage) + " " + std::to_string(c.scale) + (c.frozen ? " frozen" : ""));
        CurrentStage = c.stage;
        FreezeByte = c.frozen ? 1 : 0;
        Task* t = Load(&stg30::LoadSignEnd, {0.0f, 0.0f, 50.0f}, {c.scale, 0, 0});
        ASSERT_NE(t, nullptr);
        ASSERT_EQ(t->exec, &stg30::SignEndExec);
        const uint32_t owner = SoundOwnerKey(t->objectWork);
        std::vector<int> chimes;
        for (int frame = 1; frame <= 100; ++frame) {
            ResetSoundCallRecord();
            t->exec(t);
            const std::vector<std::string> calls = SoundCallSequence();
            if (calls.empty()) continue;
            EXPECT_EQ(calls, std::vector<std::string>{"PlaySoundEffectTimedAt"});
            chimes.push_back(frame);
            const SoundChannel* ch = Playing(owner, c.effect);
            ASSERT_NE(ch, nullptr) << frame;
            EXPECT_EQ(ch->volumeOffset, 0);
            StopAllSoundEffects();
        }
        if (c.effect < 0) EXPECT_TRUE(chimes.empty());
        else EXPECT_EQ(chimes, (std::vector<int>{32, 64, 96}));
        FreeTask(t);
        SweepDeferredFree(1);
    }
}

// The bar's shape: a tilted cylinder (form 2) 10 by 70 turned a quarter about
// z, its centre 19.5 + 5 sin(384 f) up: f 0 at 19.5, f 128 (0xC000) at 14.5.
TEST_F(Stg30SignsTest, TheLightBarsShapeRidesTheBob) {
    CurrentStage = 30;
    Task* t = Load(&stg30::LoadLightBar, {0.0f, 0.0f, 50.0f});
    ASSERT_NE(t, nullptr);
    const CollisionRecord* c = t->objectWork->collision;
    ASSERT_NE(c, nullptr);
    ASSERT_EQ(c->shapeCount, 1);
    EXPECT_EQ(c->shapes[0].form, kShapeTiltedCylinder);
    EXPECT_EQ(c->shapes[0].angleZ, 0x4000);
    for (const auto& [f, y] : {std::pair{0u, 19.5f}, {128u, 14.5f}, {43u, 24.5f}}) {
        StageFrameCounter = f;
        t->exec(t);
        EXPECT_NEAR(c->shapes[0].centre.y, y, 0.01f) << f;
    }
}

// ---- The chase and the blink, by pixels ----

class Stg30SignsDrawTest : public stagetest::StageDrawScene<Stg30SpaceOverride> {
protected:
    void SetUp() override {
        StageDrawScene::SetUp();
        if (HasFatalFailure()) return;
        savedStage_ = CurrentStage;
        savedFrame_ = StageFrameCounter;
        savedGlobal_ = GlobalFrameCounter;
        CurrentStage = 30;
        // The lamps: a chain of white squares along the siblings.
        for (int k = 0; k < 7; ++k) {
            lamps_[k].node.pos[0] = 0.0f;
            if (k < 6) lamps_[k].node.sibling = &lamps_[k + 1].node;
        }
        Stg30SpaceOverride[int(SpaceData::LightBarLamps)] = &lamps_[0].node;
        Stg30SpaceOverride[int(SpaceData::LightBar)] = &bar_.node;
        // The arrow: a base below, its two lights left and right.
        arrowRoot_.node.child = &first_.node;
        first_.node.pos[0] = -1.0f;
        first_.node.pos[1] = 1.0f;
        first_.node.sibling = &second_.node;
        second_.node.pos[0] = 1.0f;
        second_.node.pos[1] = 1.0f;
        Stg30SpaceOverride[int(SpaceData::ArrowB)] = &arrowRoot_.node;
        // The goal sign's designs: A red, B green, each with its white lamp.
        endA_.node.child = &endLampA_.node;
        endB_.node.child = &endLampB_.node;
        Stg30SpaceOverride[int(SpaceData::SignEndA)] = &endA_.node;
        Stg30SpaceOverride[int(SpaceData::SignEndB)] = &endB_.node;
        task_ = CreateTaskWithWorks(kTaskWorkObject, 2, &EmptyFunction, "sign");
        ASSERT_NE(task_, nullptr);
    }
    void TearDown() override {
        FreeAllTasks();
        SweepDeferredFree(1);
        CurrentStage = savedStage_;
        StageFrameCounter = savedFrame_;
        GlobalFrameCounter = savedGlobal_;
        for (auto& o : Stg40SpaceOverride) o = nullptr;
        StageDrawScene::TearDown();
    }
    // The colour of chain lamp k of the bar 300 behind the origin (its lamps
    // 20 apart from -60, 4.5 up and 0.5 ahead).
    static uint32_t Lamp(const std::vector<uint8_t>& frame, int k, const Stg30SignsDrawTest& scene) {
        const float toFive = 5.0f / 304.5f;
        return scene.At(frame, (-60.0f + 20.0f * float(k)) * toFive, 4.5f * toFive);
    }
    int16_t savedStage_ = 0;
    uint32_t savedFrame_ = 0, savedGlobal_ = 0;
    Task* task_ = nullptr;
    stagetest::ColourQuadNode lamps_[7] = {{-4, 4, -4, 4, 255, 255, 255}, {-4, 4, -4, 4, 255, 255, 255},
                                           {-4, 4, -4, 4, 255, 255, 255}, {-4, 4, -4, 4, 255, 255, 255},
                                           {-4, 4, -4, 4, 255, 255, 255}, {-4, 4, -4, 4, 255, 255, 255},
                                           {-4, 4, -4, 4, 255, 255, 255}};
    stagetest::ColourQuadNode bar_{-70.0f, 70.0f, -60.0f, -50.0f, 0, 0, 200};
    stagetest::ColourQuadNode arrowRoot_{-0.5f, 0.5f, -1.0f, 0.0f, 0, 0, 200};
    stagetest::ColourQuadNode first_{-0.3f, 0.3f, -0.3f, 0.3f, 255, 255, 255};
    stagetest::ColourQuadNode second_{-0.3f, 0.3f, -0.3f, 0.3f, 255, 255, 255};
    stagetest::ColourQuadNode endA_{-1.0f, 1.0f, -1.0f, 0.0f, 200, 0, 0};
    stagetest::ColourQuadNode endB_{-1.0f, 1.0f, -1.0f, 0.0f, 0, 200, 0};
    stagetest::ColourQuadNode endLampA_{-0.3f, 0.3f, 0.3f, 0.9f, 255, 255, 255};
    stagetest::ColourQuadNode endLampB_{-0.3f, 0.3f, 0.3f, 0.9f, 255, 255, 255};
};

// The goal sign shows design A for scale x above 0 (0.5 too, which chimes
// low) and B for 0; it bobs 5 sin(384 f) and its lamp blinks white to
// 0x101010 by (sin(4096 f) + 1) / 2: f 0 half way (bob 0), f 4 dark (bob
// 5 sin(1536 units) = 0.73), f 172 white (bob 5 sin(66,048 units) = 0.245).
TEST_F(Stg30SignsDrawTest, TheGoalSignsDesignBobAndBlink) {
    const struct {
        float scale;
        uint32_t frame;
        uint32_t board, lamp;
        float bob;
    } cases[] = {
        {0.5f, 0, 0xC80000u, 0x888888u, 0.0f},
        {1.0f, 4, 0xC80000u, 0x101010u, 0.7341f},
        {0.0f, 172, 0x00C800u, 0xFFFFFFu, 0.2453f},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::to_string(c.scale) + " at " + std::to_string(c.frame));
        StageFrameCounter = c.frame;
        task_->objectWork->scale.x = c.scale;
        const std::vector<uint8_t> f = Draw(&stg30::SignEndDisplay, task_);
        EXPECT_TRUE(modeltest::Near(At(f, 0.0f, -0.5f + c.bob), c.board, 6)) << std::hex << At(f, 0.0f, -0.5f + c.bob);
        EXPECT_TRUE(modeltest::Near(At(f, 0.0f, 0.6f + c.bob), c.lamp, 6)) << std::hex << At(f, 0.0f, 0.6f + c.bob);
        // Below where the board would stand without the bob.
        if (c.bob > 0.5f) {
            EXPECT_TRUE(modeltest::Near(At(f, 0.0f, -0.9f), 0x000000u, 6));
        }
    }
}

// Step s = (f / 16) mod 7 is drawn in grey toward white by 1 - (f mod 16) / 8
// (0 from phase 8), lamp s + 1 full, the rest 0x303030; from scale x 1 the
// chain's lamp k is lamp 6 - k.
TEST_F(Stg30SignsDrawTest, TheLightBarsLampsChase) {
    task_->objectWork->pos = {0.0f, 0.0f, -300.0f};
    constexpr uint32_t W = 0xFFFFFFu, G = 0x303030u;
    const struct {
        uint32_t frame;
        float scale;
        uint32_t chain[7];
    } cases[] = {
        {0, 0.0f, {W, W, G, G, G, G, G}},  {4, 0.0f, {0x989898u, W, G, G, G, G, G}}, {8, 0.0f, {G, W, G, G, G, G, G}},
        {16, 0.0f, {G, W, W, G, G, G, G}}, {6 * 16, 0.0f, {W, G, G, G, G, G, W}},  // step 6: the next lamp is 0
        {0, 1.0f, {G, G, G, G, G, W, W}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::to_string(c.frame) + " " + std::to_string(c.scale));
        StageFrameCounter = c.frame;
        task_->objectWork->scale.x = c.scale;
        const std::vector<uint8_t> f = Draw(&stg30::LightBarDisplay, task_);
        for (int k = 0; k < 7; ++k)
            EXPECT_TRUE(modeltest::Near(Lamp(f, k, *this), c.chain[k], 6))
                << "lamp " << k << ": " << std::hex << Lamp(f, k, *this);
    }
}

// The lights trade by PeriodicFadeValue (on 25, period 50, fade 8) of the
// frame: 0 at 10 (the first white), 1 at 40 (the second white).
TEST_F(Stg30SignsDrawTest, TheArrowsLightsTakeTurns) {
    for (const auto& [frame, firstWhite] : {std::pair{10u, true}, {40u, false}, {60u, true}, {90u, false}}) {
        SCOPED_TRACE(frame);
        GlobalFrameCounter = frame;
        StageFrameCounter = frame + 7;  // the lights keep to their own clock
        const std::vector<uint8_t> f = Draw(&stg30::ArrowLampsDisplay, task_);
        const uint32_t first = At(f, -1.0f, 1.0f), second = At(f, 1.0f, 1.0f);
        EXPECT_TRUE(modeltest::Near(first, firstWhite ? 0xFFFFFFu : 0x303030u, 6)) << std::hex << first;
        EXPECT_TRUE(modeltest::Near(second, firstWhite ? 0x303030u : 0xFFFFFFu, 6)) << std::hex << second;
        EXPECT_TRUE(modeltest::Near(At(f, 0.0f, -0.5f), 0x0000C8u, 6));
    }
}

}  // namespace
