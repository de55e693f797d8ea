// Stage 30's sample demo as demo playback runs it (see sample_stage30.h): the
// hero walks to the edge of the upper slab at the tunnel's top, jumps off and
// comes down on the lower slab inside the tube. Outside the tube the fog blend
// stays at fog A; from his first step in the tube the counter climbs one a step
// and the blend reaches fog B in full 30 steps later. On the last step
// fragments tumble about him, and a shot from between him and the nearest
// shows their colour where the same shot without their draws does not. No
// block is left.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "src/land/c_colli.h"
#include "src/camera/camera.h"
#include "src/kernel/fade.h"
#include "src/kernel/game_flow.h"
#include "src/land/land.h"
#include "src/kernel/memory.h"
#include "src/kernel/mode.h"
#include "src/player/player.h"
#include "src/player/player_input.h"
#include "src/player/score.h"
#include "src/kernel/stage_session.h"
#include "src/stg30/stg30_bg.h"
#include "src/kernel/task.h"
#include "tests/support/sample_scene.h"
#include "tests/support/stage_frame.h"
#include "tools/fixture/sample_stage30.h"
#include "tools/fixture/sample_stage40_bursts.h"

namespace {

struct DemoRun {
    std::vector<VxVector> path;
    std::vector<int32_t> counter;
    std::vector<float> factor;
    std::vector<const FogData*> a, b;
    size_t liveBursts = 0;  // tube fragments (kinds 1 to 3) at the last step
    int burstPixels = -1;   // of the bursts' colour in the last step's shot, gone without their draws
    size_t blocksAfter = 0;
};

std::vector<Task*> DemoBurstTasks() {
    std::vector<Task*> found;
    Task* first = TaskLevelHeads[2];
    if (first == nullptr) return found;
    Task* t = first;
    do {
        if (t->name != nullptr && std::strcmp(t->name, "ObjectBurst") == 0 && t->objectWork != nullptr &&
            (int32_t(t->objectWork->scale.x) & 3) != 0)
            found.push_back(t);
        t = t->next;
    } while (t != nullptr && t != first);
    return found;
}

// Pixels of BGRA frame `with` within 30 of the colour on each channel that
// differ by more than 30 on some channel from frame `without`.
int DemoBurstPixels(const std::vector<uint8_t>& with, const std::vector<uint8_t>& without, uint32_t argb) {
    const int c[3] = {int(argb & 0xFF), int((argb >> 8) & 0xFF), int((argb >> 16) & 0xFF)};
    int n = 0;
    for (size_t i = 0; i + 3 < with.size() && i + 3 < without.size(); i += 4) {
        bool near = true, changed = false;
        for (int k = 0; k < 3; ++k) {
            near = near && std::abs(with[i + k] - c[k]) <= 30;
            changed = changed || std::abs(with[i + k] - without[i + k]) > 30;
        }
        if (near && changed) ++n;
    }
    return n;
}

// Inside the tube as the stage defines it, worked out here: nearer than 500
// to the line through the tunnel's ends, its nearest point nearer than the
// segment's length to both ends.
bool InTube(const VxVector& p) {
    const double t0[3] = {2532, -21343, 11232}, t1[3] = {2532, -26571, 8211};
    const double d[3] = {t0[0] - t1[0], t0[1] - t1[1], t0[2] - t1[2]};
    const double len = std::sqrt(d[0] * d[0] + d[1] * d[1] + d[2] * d[2]);
    const double q[3] = {p.x - t1[0], p.y - t1[1], p.z - t1[2]};
    const double s = (q[0] * d[0] + q[1] * d[1] + q[2] * d[2]) / len;  // along the line from the bottom
    const double n2 = q[0] * q[0] + q[1] * q[1] + q[2] * q[2] - s * s;
    return n2 < 500.0 * 500.0 && s > 0 && s < len && p.y < -21022.0f && p.z < 11350.0f;
}

class Stg30DemoTest : public sampletest::SampleTreeScene {
protected:
    DemoRun Play(uint32_t steps) {
        DemoRun run;
        const bool loaded = StartStageDemo("stg30", 30, 0);
        EXPECT_TRUE(loaded);
        if (!loaded) return run;
        {
            const stagetest::UndrawnFrames undrawn;
            for (uint32_t step = 0; step < steps; ++step) {
                stagetest::StageFrame();
                const ObjectWork* o = PlayerObjectWorks[0];
                if (o == nullptr || Stage30BgTask == nullptr) break;
                run.path.push_back(o->pos);
                run.counter.push_back(Stage30FogCounter(Stage30BgTask));
                run.factor.push_back(FogBlend.factor);
                run.a.push_back(FogBlend.a);
                run.b.push_back(FogBlend.b);
            }
        }
        ShootNearestBurst(&run);
        UnloadStage();
        DemoMode = 0;
        run.blocksAfter = GameBlocksHeld();
        return run;
    }
    // The test camera 120 units from the fragment nearest the hero, on the
    // line to his head, looking at it: shot with the fragments' draws and
    // without them.
    void ShootNearestBurst(DemoRun* run) {
        const std::vector<Task*> bursts = DemoBurstTasks();
        run->liveBursts = bursts.size();
        const ObjectWork* hero = PlayerObjectWorks[0];
        if (bursts.empty() || hero == nullptr) return;
        const VxVector head = {hero->pos.x, hero->pos.y + 15.0f, hero->pos.z};
        auto d2 = [&](const VxVector& p) {
            return (p.x - head.x) * (p.x - head.x) + (p.y - head.y) * (p.y - head.y) + (p.z - head.z) * (p.z - head.z);
        };
        Task* nearest = bursts[0];
        for (Task* t : bursts)
            if (d2(t->objectWork->pos) < d2(nearest->objectWork->pos)) nearest = t;
        const VxVector at = nearest->objectWork->pos;
        const float len = std::sqrt(d2(at));
        if (!(len > 0.0f)) return;
        const VxVector toward = {(head.x - at.x) / len, (head.y - at.y) / len, (head.z - at.z) / len};
        const VxVector eye = {at.x + 120.0f * toward.x, at.y + 120.0f * toward.y, at.z + 120.0f * toward.z};
        const int32_t cameras = CameraCountInUse;
        CameraCountInUse = 0;
        FadeColour = 0;
        const VxVector look = {-toward.x, -toward.y, -toward.z};
        const std::vector<uint8_t> with = ShootFromTestCamera(eye, look);
        std::vector<TaskCallback> displays;
        for (Task* t : bursts) {
            displays.push_back(t->display);
            t->display = nullptr;
        }
        const std::vector<uint8_t> without = ShootFromTestCamera(eye, look);
        for (size_t i = 0; i < bursts.size(); ++i) bursts[i]->display = displays[i];
        CameraCountInUse = cameras;
        run->burstPixels = DemoBurstPixels(with, without, fixture::kSpaceBurstColour);
    }
};

TEST_F(Stg30DemoTest, TheHeroGoesDownIntoTheTubeAndTheFogTurnsToTheTunnels) {
    const DemoRun run = Play(uint32_t(fixture::kStage30DemoFrames));
    ASSERT_EQ(run.path.size(), size_t(fixture::kStage30DemoFrames));
    EXPECT_EQ(run.blocksAfter, 0u);
    // The counter of a step answers the place the hero had when the task
    // ran that step (the player moved first).
    int first = -1;
    for (size_t i = 0; i + 1 < run.path.size(); ++i)
        if (InTube(run.path[i])) {
            first = int(i);
            break;
        }
    ASSERT_GT(first, 20) << "he starts outside the tube";
    for (int i = 0; i < first; ++i) {
        EXPECT_EQ(run.counter[size_t(i)], 0) << i;
        EXPECT_EQ(run.factor[size_t(i)], 0.0f) << i;
    }
    // Once in, he stays in (on the lower slab), and the counter climbs.
    for (size_t i = size_t(first); i < run.path.size(); ++i) ASSERT_TRUE(InTube(run.path[i])) << i;
    ASSERT_GT(run.path.size(), size_t(first) + 31);
    for (int k = 1; k <= 30; ++k) {
        const size_t i = size_t(first + k - 1);
        EXPECT_EQ(run.counter[i], k) << i;
        EXPECT_FLOAT_EQ(run.factor[i], float(k) / 30.0f) << i;
    }
    EXPECT_EQ(run.factor.back(), 1.0f);
    EXPECT_NE(run.a.back(), nullptr);
    EXPECT_NE(run.a.back(), run.b.back()) << "fog A towards fog B";
    const float* low = fixture::kStage30LowerSlab;
    EXPECT_NEAR(run.path.back().y, low[1], 12.0f);
    EXPECT_NEAR(run.path.back().z, low[2], low[3]);
    // Bursts tumble in the tube about him, and the shot shows one.
    EXPECT_GT(run.liveBursts, 0u);
    EXPECT_GE(run.burstPixels, 1000) << "the fragments in the shot";
}

}  // namespace
