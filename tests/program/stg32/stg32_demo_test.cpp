// Stage 32's sample demo as demo playback runs it (see sample_stage32.h): the
// digger starts on the upper layer, walks towards +x into the shaft, drops
// through it (the lower layer is not solid under the shaft) and comes out
// under the upper layer onto the lower one, where he stands. No block is left.
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "port/qtx_datadll.h"
#include "src/land/c_colli.h"
#include "src/kernel/game_flow.h"
#include "src/land/land.h"
#include "src/kernel/memory.h"
#include "src/player/player.h"
#include "src/player/player_input.h"
#include "src/player/score.h"
#include "src/stg32/stg32_bg.h"
#include "src/kernel/task.h"
#include "tests/support/sample_scene.h"
#include "tests/support/stage_frame.h"
#include "tools/fixture/sample_stage32.h"

namespace {

class Stg32DemoTest : public sampletest::SampleTreeScene {};

// Bit 0 of the ground's entries of one layer: all set (1), all clear (0) or mixed (-1).
int LayerSolid(uint32_t layer) {
    const auto* t = static_cast<const LandTable*>(QTX_GetDataDllSymbol("objLandTable0032"));
    if (t == nullptr) return -2;
    int seen = -2;
    for (int i = 0; i < t->entryCount; ++i) {
        if ((t->entries[i].attributes & layer) == 0) continue;
        const int bit = int(t->entries[i].attributes & 1u);
        seen = seen == -2 ? bit : (seen == bit ? bit : -1);
    }
    return seen;
}

TEST_F(Stg32DemoTest, TheDiggerDropsThroughTheShaftOntoTheLowerLayer) {
    ASSERT_TRUE(StartStageDemo("stg32", 32, fixture::kStage32DemoCharacter));
    std::vector<VxVector> path;
    int upperAtStart = -3, lowerAtStart = -3;
    const stagetest::UndrawnFrames undrawn;
    for (int step = 0; step < fixture::kStage32DemoFrames; ++step) {
        stagetest::StageFrame();
        const ObjectWork* o = PlayerObjectWorks[0];
        if (o == nullptr) break;
        path.push_back(o->pos);
        if (step == fixture::kStage32DemoStand / 2) {
            upperAtStart = LayerSolid(0x20000000u);
            lowerAtStart = LayerSolid(0x40000000u);
        }
    }
    ASSERT_EQ(path.size(), size_t(fixture::kStage32DemoFrames));
    const int upperAtEnd = LayerSolid(0x20000000u), lowerAtEnd = LayerSolid(0x40000000u);
    UnloadStage();
    DemoMode = 0;

    // Standing on the upper layer (above 200: the upper layer solid, the lower not).
    const float up = fixture::kStage32UpperY, low = fixture::kStage32LowerY;
    EXPECT_NEAR(path[size_t(fixture::kStage32DemoStand / 2)].y, up, 6.0f);
    EXPECT_EQ(upperAtStart, 1);
    EXPECT_EQ(lowerAtStart, 0);
    // Down through the shaft: inside it (|x| and |z| below 100) below the upper layer.
    bool inShaft = false;
    for (const VxVector& p : path)
        inShaft = inShaft || (std::fabs(p.x) < 100.0f && std::fabs(p.z) < 100.0f && p.y < up - 10.0f && p.y > low);
    EXPECT_TRUE(inShaft);
    // Never below the lower layer; standing on it at the end, outside the
    // shaft (at or below 200 and outside it: the lower layer solid, the upper not).
    for (const VxVector& p : path) EXPECT_GT(p.y, low - 6.0f);
    const VxVector end = path.back();
    EXPECT_NEAR(end.y, low, 6.0f);
    EXPECT_GE(std::fabs(end.x), 100.0f);
    EXPECT_EQ(upperAtEnd, 0);
    EXPECT_EQ(lowerAtEnd, 1);
    EXPECT_EQ(GameBlocksHeld(), 0u);
}

}  // namespace
