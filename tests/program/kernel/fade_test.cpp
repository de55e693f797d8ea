#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>

#include "port/app_shell.h"
#include "src/kernel/fade.h"
#include "src/kernel/memory.h"
#include "src/kernel/task.h"
#include "port/render/shader_set.h"
#include "port/vx_screen2d.h"
#include "port/vx_state.h"
#include "port/vx_view.h"
#include "tests/support/screen_scene.h"

extern uint8_t FrameRateMode;

namespace {

int AlphaOf(uint32_t colour) { return static_cast<int>(colour >> 24); }

void SomeTaskCallback(Task*) {}

// Sets the pacing mode and whether a task callback is running for one test.
struct Pacing {
    Pacing(uint8_t mode, bool insideCallback) {
        FrameRateMode = mode;
        CurrentTaskCallback = insideCallback ? &SomeTaskCallback : nullptr;
    }
    ~Pacing() {
        FrameRateMode = 0;
        CurrentTaskCallback = nullptr;
    }
};

struct PacingCase {
    uint8_t mode;
    bool insideCallback;
    int step;
};
const PacingCase kPacing[] = {
    {0, false, 5}, {0, true, 5}, {1, false, 5}, {2, false, 6}, {2, true, 5},
};

TEST(ScreenFade, StepDependsOnPacingAndTaskCallbacks) {
    for (const PacingCase& c : kPacing) {
        Pacing p(c.mode, c.insideCallback);
        EXPECT_EQ(ScreenFadeStep(), c.step) << int(c.mode) << " " << c.insideCallback;
    }
}

// A task's exec steps the fade through the real level walk: with 50-frame pacing
// the game sequence (outside callbacks) steps by 6 and a task by 5.
int g_alphaSeenByTask = -1;
void FadingTaskExec(Task*) {
    ScreenFadeIn();
    g_alphaSeenByTask = AlphaOf(FadeColour);
}

TEST(ScreenFade, TaskExecStepsByFiveWhileTheSequenceStepsBySix) {
    InstallAllocatorTable();
    Pacing p(2, false);
    FadeColour = 0xFF000000u;
    ScreenFadeIn();  // outside any callback
    EXPECT_EQ(AlphaOf(FadeColour), 249);
    Task* task = CreateTask(1, FadingTaskExec, "FadingTaskExec");
    ASSERT_NE(task, nullptr);
    ExecTaskLevel(1);
    EXPECT_EQ(g_alphaSeenByTask, 244);
    EXPECT_EQ(CurrentTaskCallback, nullptr);
    FreeAllTasks();
    SweepDeferredFree(1);
    FadeColour = 0;
}

// Calls until the stepper reports the target; returns how many calls moved it.
template <typename F>
int CallsUntilDone(F step, int limit = 1000) {
    int calls = 0;
    while (step() == 0 && calls < limit) ++calls;
    return calls;
}

TEST(ScreenFade, FadeInFromOpaqueTakesCeilingOf255OverStepCalls) {
    for (const PacingCase& c : kPacing) {
        Pacing p(c.mode, c.insideCallback);
        FadeColour = 0xFF000000u;
        const int expected = (255 + c.step - 1) / c.step;  // 51 with step 5, 43 with step 6
        EXPECT_EQ(CallsUntilDone(ScreenFadeIn), expected) << "step " << c.step;
        EXPECT_EQ(FadeColour, 0x00000000u);
        EXPECT_EQ(ScreenFadeIn(), 1) << "stays done";
    }
}

TEST(ScreenFade, FadeInFrom255WithStepFiveReturnsOneOnThe52ndCall) {
    Pacing p(0, false);
    FadeColour = 0xFF102030u;
    for (int call = 1; call <= 51; ++call) {
        ASSERT_EQ(ScreenFadeIn(), 0) << call;
        EXPECT_EQ(AlphaOf(FadeColour), 255 - 5 * call);
    }
    EXPECT_EQ(ScreenFadeIn(), 1);
    EXPECT_EQ(FadeColour, 0x00102030u) << "the colour bytes are kept";
}

TEST(ScreenFade, FadeInWith50HzPacingReturnsOneOnThe44thCall) {
    Pacing p(2, false);
    FadeColour = 0xFF000000u;
    for (int call = 1; call <= 43; ++call) ASSERT_EQ(ScreenFadeIn(), 0) << call;
    EXPECT_EQ(AlphaOf(FadeColour), 0);
    EXPECT_EQ(ScreenFadeIn(), 1);
}

TEST(ScreenFade, FadeOutCases) {
    struct Case {
        uint32_t start;
        int calls;
    };
    const Case cases[] = {{0x00FFFFFFu, 51}, {0xFC000000u, 1}, {0xFF000000u, 0}, {0x01000000u, 51}};
    Pacing p(0, false);
    for (const Case& c : cases) {
        FadeColour = c.start;
        EXPECT_EQ(CallsUntilDone(ScreenFadeOut), c.calls) << std::hex << c.start;
        EXPECT_EQ(AlphaOf(FadeColour), 255);
        EXPECT_EQ(FadeColour & 0x00FFFFFFu, c.start & 0x00FFFFFFu);
    }
}

TEST(ScreenFade, FadeToAlphaReachesTheTargetWithoutOscillating) {
    struct Case {
        int start;
        int target;
    };
    const Case cases[] = {{255, 0}, {0, 255}, {255, 3}, {0, 128}, {200, 198}, {7, 7}, {4, 0}};
    Pacing p(0, false);
    for (const Case& c : cases) {
        FadeColour = static_cast<uint32_t>(c.start) << 24;
        int previous = c.start;
        int calls = 0;
        while (ScreenFadeToAlpha(c.target) == 0 && calls < 100) {
            const int a = AlphaOf(FadeColour);
            // Each call moves toward the target by at most a step and never past it.
            EXPECT_LE(std::abs(a - previous), 5);
            EXPECT_LE(std::abs(a - c.target), std::abs(previous - c.target));
            EXPECT_EQ((a - c.target) * (c.start - c.target) >= 0, true);
            previous = a;
            ++calls;
        }
        EXPECT_EQ(AlphaOf(FadeColour), c.target) << c.start << " -> " << c.target;
        // Full steps while further than a step away, then one call to land.
        const int distance = std::abs(c.start - c.target);
        const int expected = distance == 0 ? 0 : (distance + 4) / 5;
        EXPECT_EQ(calls, expected) << c.start << " -> " << c.target;
    }
}

TEST(ScreenFade, FadeToColourRaisesOnlyTheAlphaOfWhite) {
    Pacing p(0, false);
    FadeColour = 0x00FFFFFFu;
    for (int call = 1; call <= 50; ++call) {
        ASSERT_EQ(ScreenFadeToColour(255, 255, 255, 255), 0) << call;
        EXPECT_EQ(FadeColour, (static_cast<uint32_t>(5 * call) << 24) | 0x00FFFFFFu);
    }
    // 250 is within a step of 255: it lands and no byte moved by a full step.
    EXPECT_EQ(ScreenFadeToColour(255, 255, 255, 255), 1);
    EXPECT_EQ(FadeColour, 0xFFFFFFFFu);
    EXPECT_EQ(ScreenFadeToColour(255, 255, 255, 255), 1);
}

TEST(ScreenFade, FadeToColourMovesEveryByteTowardItsTarget) {
    Pacing p(0, false);
    FadeColour = 0xFF000000u;  // opaque black toward translucent (0x40, 0x12, 0x03, 0x80)
    int calls = 0;
    while (ScreenFadeToColour(0x40, 0x12, 0x03, 0x80) == 0 && calls < 100) ++calls;
    EXPECT_EQ(FadeColour, 0x40120380u);
    // The slowest byte is the alpha: 0xFF -> 0x40 is 191, 38 full steps then a landing call
    // that also reports done (no full step in it).
    EXPECT_EQ(calls, 38);
}

TEST(ScreenFadeDraw, QuadCoversTheScreenWidenedForWideWindows) {
    struct Case {
        float width;
        float height;
        float widen;
    };
    const Case cases[] = {
        {640, 480, 0.0f},           {1024, 768, 0.0f}, {1280, 1024, 0.0f},  // 4:3 and narrower: no widening
        {1280, 720, 320.0f / 3.0f},                                         // 16:9: 320 x (4/3 - 1)
        {1920, 800, 320.0f * 0.8f},                                         // 2.4:1: 320 x (1.8 - 1)
    };
    for (const Case& c : cases) {
        const FadeQuad q = MakeFadeQuad(0x80FF0000u, c.width, c.height);
        EXPECT_NEAR(q.x[0], -c.widen, 1e-3f) << c.width << "x" << c.height;
        EXPECT_NEAR(q.x[1], 640.0f + c.widen, 1e-3f);
        EXPECT_NEAR(q.x[2], -c.widen, 1e-3f);
        EXPECT_NEAR(q.x[3], 640.0f + c.widen, 1e-3f);
        EXPECT_EQ(q.y[0], 0.0f);
        EXPECT_EQ(q.y[1], 0.0f);
        EXPECT_EQ(q.y[2], 480.0f);
        EXPECT_EQ(q.y[3], 480.0f);
        EXPECT_EQ(q.colour, 0x80FF0000u);
    }
}

// The rectangle as drawn: probed by pixel on an off-screen device.
class ScreenFadePixels : public screentest::ScreenScene {
protected:
    void TearDown() override {
        FadeColour = 0;
        vxFogSettings = VxFogSettings{};
        ScreenScene::TearDown();
    }
    // Fills the virtual screen with an opaque colour below the fade's depth.
    void Background(uint32_t argb) {
        const VxScreenVertexColored v[4] = {
            {0, 0, 0.5f, argb}, {640, 0, 0.5f, argb}, {0, 480, 0.5f, argb}, {640, 480, 0.5f, argb}};
        vxDrawPolygon2D(0, 4, v);
    }
};

TEST_F(ScreenFadePixels, OpaqueBlendedOrNothingByAlpha) {
    struct Case {
        uint32_t background, fade, centre;  // colour expected across the row after the fade
        int tolerance;
    };
    const Case cases[] = {
        {0xFF000000u, 0xFFFFFFFFu, 0xFFFFFFFFu, 0},  // opaque white
        {0xFF000000u, 0x80FFFFFFu, 0xFF808080u, 2},  // white at 128/255 over black: 128 grey
        {0xFFFF0000u, 0x00FFFFFFu, 0xFFFF0000u, 0},  // alpha 0: nothing drawn
        {0xFFFF0000u, 0xFF000000u, 0xFF000000u, 0},  // opaque black hides the red
        {0xFF0000FFu, 0x400000FFu, 0xFF0000FFu, 2},  // blue over blue stays blue
        {0xFFFF0000u, 0x4000FF00u, 0xFFBF4000u, 2},  // 64/255 green over red: (191, 64, 0)
    };
    for (const Case& c : cases) {
        ClearFrame();
        Background(c.background);
        FadeColour = c.fade;
        DrawScreenFade();
        const auto frame = Frame();
        for (const int x : {320, 5, 634}) {
            const uint32_t got = Pixel(frame, x, 240) | 0xFF000000u;  // colour only
            EXPECT_TRUE(screentest::NearColor(got, c.centre, c.tolerance))
                << std::hex << "fade " << c.fade << " at x " << std::dec << x << ": " << std::hex << got;
        }
    }
}

// Wider than 4:3 the rectangle reaches past the 640 x 480 area into the bars
// on both sides.
TEST_F(ScreenFadePixels, WideWindowIsCoveredEdgeToEdge) {
    StartScene(1280, 720);
    FadeColour = 0xFFFFFFFFu;
    DrawScreenFade();
    const auto frame = Frame();
    for (const int x : {1, 100, 640, 1180, 1278})
        EXPECT_TRUE(screentest::NearColor(Pixel(frame, x, 360), 0xFFFFFFFFu)) << x;
}

// Fog is switched off for the rectangle and back on after it: a red fog that
// would cover everything leaves the fade white, and the fog is in force again.
TEST_F(ScreenFadePixels, FogIsOffForTheDrawAndRestoredAfter) {
    vxFogSettings = VxFogSettings{1, 0.0f, 0.001f, 0xFF0000FFu, 1, 0};  // linear, red, full at once
    vxApplyFog();
    ASSERT_EQ(vxShaderSet->fogMode, 1);
    FadeColour = 0xFFFFFFFFu;
    DrawScreenFade();
    EXPECT_TRUE(screentest::NearColor(Pixel(Frame(), 320, 240), 0xFFFFFFFFu));
    EXPECT_EQ(vxShaderSet->fogMode, 1);
    EXPECT_FLOAT_EQ(vxShaderSet->fogColor[0], 1.0f);
}

}  // namespace
