// The hero-side golem arena of the sample tree played in-process from the
// arena's own demo ("demo64.bin") through the game's frame step, as the
// front end's "demo:boss_golem" plays it: the golem leaves its waiting state
// and slams, a shock wave rises and a foothold sinks under the blow; a frame
// shot off-screen from high above then shows the golem in the middle, the
// ring of footholds with its two gaps and the power gauge's blue fill.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "src/boss/golem/golem.h"
#include "src/boss/golem/golem_body.h"
#include "src/boss/golem/golem_foothold.h"
#include "src/boss/golem/golem_sub.h"
#include "src/camera/camera.h"
#include "src/game_flow.h"
#include "src/memory.h"
#include "src/stage_session.h"
#include "src/task.h"
#include "tests/support/render_fixture.h"
#include "tests/support/sample_scene.h"
#include "tools/fixture/sample_boss_golem.h"

namespace {

class GolemDemoPictureTest : public sampletest::SampleTreeScene {};

int CountShockWaves(Task* golem) {
    int n = 0;
    Task* first = golem->child;
    for (Task* t = first; t != nullptr; t = t->next == first ? nullptr : t->next)
        if (t->exec == &ShockWaveExec) ++n;
    return n;
}

bool OnScreen(int x, int y) { return x >= 0 && x < 640 && y >= 0 && y < 480; }

// The sample's earthy model colours (golem, footholds), lit: red clearly over
// blue. The pit floor below is the sample's sand colour, drawn unlit. The
// gauge's fill is the sample's blue (32, 64, 240).
bool Earthy(int r, int g, int b) { return r > 80 && r > b + 30 && g > b; }
bool GaugeBlue(int r, int g, int b) { return b > 180 && r < 90 && g < 120; }

bool AnyNear(const std::vector<uint8_t>& frame, int x, int y, int radius, bool (*is)(int, int, int)) {
    for (int dy = -radius; dy <= radius; ++dy)
        for (int dx = -radius; dx <= radius; ++dx) {
            if (!OnScreen(x + dx, y + dy)) continue;
            const uint32_t c = rendertest::PixelAt(frame, 640, uint32_t(x + dx), uint32_t(y + dy));
            if (is(int((c >> 16) & 0xFF), int((c >> 8) & 0xFF), int(c & 0xFF))) return true;
        }
    return false;
}

TEST_F(GolemDemoPictureTest, TheGolemSlamsAFootholdSinksAndTheArenaIsSeenWithItsGapsAndGauge) {
    ASSERT_TRUE(StartStageDemo("boss_golem", 64, 0));
    int leftWaiting = -1, waveStep = -1, sinkStep = -1;
    for (int step = 0; step < fixture::kGolemHeroDemoFrames && sinkStep < 0; ++step) {
        RunGameFrame();
        SweepDeferredFree(0);
        const GolemWork* w = GolemWorkPtr;
        ASSERT_NE(w, nullptr) << step;
        ASSERT_NE(golem::CurrentBody, nullptr) << step;
        if (leftWaiting < 0 && w->state != 0) leftWaiting = step;
        if (waveStep < 0 && CountShockWaves(golem::CurrentBody->task) > 0) waveStep = step;
        for (Task* f : GolemFootholds)
            if (f != nullptr && f->objectWork != nullptr && f->objectWork->pos.y < kFootholdHeight - 0.5f &&
                sinkStep < 0)
                sinkStep = step;
    }
    ASSERT_GE(leftWaiting, 0) << "the golem never left its waiting state";
    ASSERT_GE(waveStep, leftWaiting) << "no shock wave rose after it woke";
    ASSERT_GE(sinkStep, waveStep) << "no foothold sank under a blow";

    // From high above the near side of the ring, looking down at its middle.
    const VxVector eye{0.0f, 1100.0f, 500.0f};
    const VxVector look{0.0f, -1100.0f, -500.0f};
    const int32_t cameras = CameraCountInUse;
    CameraCountInUse = 0;
    const std::vector<uint8_t> picture = ShootFromTestCamera(eye, look);
    CameraCountInUse = cameras;
    sampletest::DumpPicturesWhenAsked("KORVALE_GOLEM_DEMO_PICTURE", {&picture});

    auto at = [&](const VxVector& p) {
        int x = 0, y = 0;
        ProjectWorldPoint(eye, look, p, &x, &y);
        return std::pair<int, int>{x, y};
    };
    // The golem stands in the middle of the ring.
    const VxVector g = golem::CurrentBody->task->objectWork->pos;
    auto [gx, gy] = at({g.x, g.y + 60.0f, g.z});
    ASSERT_TRUE(OnScreen(gx, gy));
    EXPECT_TRUE(AnyNear(picture, gx, gy, 6, &Earthy)) << "golem at " << gx << "," << gy;
    // Every standing foothold shows; the two gone ones (sectors 2 and 10) leave
    // the pit floor below showing where they would stand.
    for (int i = 0; i < kGolemSectors; ++i) {
        Task* f = GolemFootholds[i];
        ASSERT_NE(f, nullptr) << i;
        const AshibaWork* a = FootholdWorkOf(f);
        ASSERT_NE(a, nullptr) << i;
        auto [x, y] = at(f->objectWork->pos);
        SCOPED_TRACE("sector " + std::to_string(i) + " at " + std::to_string(x) + "," + std::to_string(y));
        ASSERT_TRUE(OnScreen(x, y));
        if (i == 2 || i == 10) {
            EXPECT_EQ(a->level, 3);
            const uint32_t floor = rendertest::PixelAt(picture, 640, uint32_t(x), uint32_t(y)) | 0xFF000000u;
            const uint32_t want = 0xFF000000u | uint32_t(fixture::kGolemArenaSandColour[0]) << 16 |
                                  uint32_t(fixture::kGolemArenaSandColour[1]) << 8 | fixture::kGolemArenaSandColour[2];
            EXPECT_TRUE(modeltest::Near(floor, want, 16)) << std::hex << floor << " want " << want;
        } else {
            EXPECT_LT(a->level, 3);
            EXPECT_TRUE(AnyNear(picture, x, y, 3, &Earthy));
        }
    }
    // The gauge's fill, in the screen's top right, and nowhere in the arena.
    int blueTopRight = 0, blueElsewhere = 0;
    for (uint32_t y = 0; y < 480; ++y)
        for (uint32_t x = 0; x < 640; ++x) {
            const uint32_t c = rendertest::PixelAt(picture, 640, x, y);
            if (!GaugeBlue(int((c >> 16) & 0xFF), int((c >> 8) & 0xFF), int(c & 0xFF))) continue;
            if (x >= 320 && y < 120) ++blueTopRight;
            else ++blueElsewhere;
        }
    EXPECT_GT(blueTopRight, 500);
    EXPECT_EQ(blueElsewhere, 0);

    EndStageSession();
    UnloadStageMode();
    ResetStageSession();
    FreeAllTasks();
}

// The scientist-side arena from its own demo ("demo67.bin"): the scientist's
// walker stands on the ring and fires in bursts; its shots chip the golem's
// armour past 20, where the first weak point opens.
TEST_F(GolemDemoPictureTest, TheWalkerDemoChipsTheArmourPastTwenty) {
    ASSERT_TRUE(StartStageDemo("boss_golemE", 67, 7));
    int32_t most = 0;
    for (int step = 0; step < fixture::kGolemWalkerDemoFrames && most <= 20; ++step) {
        RunGameFrame();
        SweepDeferredFree(0);
        const GolemWork* w = GolemWorkPtr;
        ASSERT_NE(w, nullptr) << step;
        if (w->chipCount > most) most = w->chipCount;
    }
    EXPECT_GT(most, 20);
    EndStageSession();
    UnloadStageMode();
    ResetStageSession();
    FreeAllTasks();
}

}  // namespace
