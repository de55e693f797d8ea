// The garden menus over the sample tree: once the garden mode has loaded its
// lists, the ring counter and the parameter balloon draw the sample tree's
// "AL_TEX_COMMON" pictures (frame, glyph atlas, digits, labels), seen in an
// off-screen frame of every task's display passes.
#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <vector>

#include "src/camera/camera.h"
#include "src/kernel/fade.h"
#include "src/kernel/frontend_hooks.h"
#include "src/kernel/task.h"
#include "src/player/player.h"
#include "src/pomu/al_counter.h"
#include "src/pomu/al_param_balloon.h"
#include "src/pomu/pomu_mode.h"
#include "src/pomu/pomu_standins.h"
#include "tests/support/pomu_behavior_scene.h"
#include "tests/support/render_fixture.h"
#include "tests/support/sample_scene.h"
#include "tools/fixture/sample_garden_menus.h"

namespace {

void MenusNoEffect(int32_t) {}

uint32_t g_menusRings = 0;
uint32_t* MenusRings() { return &g_menusRings; }

bool MenusNear(uint32_t a, uint32_t b) {
    for (int shift : {16, 8, 0})
        if (std::abs(int(a >> shift & 0xFFu) - int(b >> shift & 0xFFu)) > 4) return false;
    return true;
}

class GardenMenusTest : public sampletest::SampleTreeScene {
protected:
    void SetUp() override {
        SampleTreeScene::SetUp();
        if (HasFatalFailure()) return;
        std::memset(GardenSaveData, 0, sizeof GardenSaveData);
        AL_CurrentArea = AL_NextArea = AL_PreviousArea = kAreaNone;
        AL_ModeTask = nullptr;
        AL_EffectPlayer = MenusNoEffect;
        saved_ = FrontEndCalls.ringBank;
        FrontEndCalls.ringBank = MenusRings;
        PomuMainConstructor();
    }
    void TearDown() override {
        AL_FreeCounter();
        FreeAllTasks();
        PomuMainDestructor();
        FrontEndCalls.ringBank = saved_;
        SampleTreeScene::TearDown();
    }
    uint32_t* (*saved_)() = nullptr;
};

TEST_F(GardenMenusTest, TheCounterAndTheBalloonDrawTheSampleTreesPictures) {
    g_menusRings = 4096;
    ASSERT_NE(AL_CreateCounter(300.0f, 300.0f), nullptr);
    ExecTaskLevel(2);
    ExecTaskLevel(2);
    pomutest::Creature creature;
    creature.work.object.pos = {0.0f, 0.0f, -500.0f};
    AL_OpenParamBalloon(&creature.task);
    ASSERT_NE(AL_ParamBalloonTask, nullptr);
    ParamBalloon* balloon = AL_ParamBalloonOf(AL_ParamBalloonTask);
    balloon->x = balloon->targetX = 120.0f;  // on the left whatever the view
    for (int i = 0; i < 20; ++i) ExecTaskLevel(3);
    ASSERT_EQ(balloon->state, kBalloonShown);
    const int32_t cameras = CameraCountInUse;
    CameraCountInUse = 0;
    FadeColour = 0;
    const std::vector<uint8_t> frame = ShootFromTestCamera({0.0f, 5000.0f, 0.0f}, {0.0f, 0.0f, -1.0f});
    CameraCountInUse = cameras;
    sampletest::DumpPicturesWhenAsked("KORVALE_GARDEN_PICTURE", {&frame});
    auto at = [&](int x, int y) { return rendertest::PixelAt(frame, 640, uint32_t(x), uint32_t(y)) | 0xFF000000u; };
    // The counter's units to thousands (6, 9, 0, 4) from x + 152 leftward in
    // 20s, its digits the glyph atlas's cells 15 to 22 and 23, 24.
    const int digits[4] = {6, 9, 0, 4};
    for (int e = 0; e < 4; ++e) {
        const int d = digits[e];
        const uint32_t want = fixture::MenuGlyphColour(d <= 7 ? 15 + d : 23 + d - 8);
        EXPECT_TRUE(MenusNear(at(300 + 162 - 20 * e, 320), want))
            << e << std::hex << " " << at(300 + 162 - 20 * e, 320);
    }
    EXPECT_TRUE(MenusNear(at(316, 320), fixture::MenuCounterFrameColour(0))) << std::hex << at(316, 320);
    // The balloon's first label at (48, 120).
    EXPECT_TRUE(MenusNear(at(72, 130), fixture::MenuBalloonColour(kBalloonPictureLabel0))) << std::hex << at(72, 130);
}

}  // namespace
