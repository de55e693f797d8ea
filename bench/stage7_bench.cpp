// Stage 7 of the sample tree beside stage 5, each played from its demo as
// the session plays a demo (stage 7: the digger wades on the deck under the
// highest water, lowers it with the level-2 switch, breaks the cart and opens
// the kiln, the statue breathing flames and the torch burning beside him;
// stage 5: the line of rings, the rescue and the goal), in the same run.
//   BM_Stage7LogicSteps / BM_Stage5LogicSteps
//                         6,000 logic steps (input, task levels 0 to 5, the
//                         collision pass, the polygon cache, the score) from
//                         the stage's start: steps/s
//   BM_Stage7Frames / BM_Stage5Frames
//                         frames of the demo's first 900 steps, each a logic
//                         step and a display pass off-screen (640 x 480):
//                         frames/s
#include "bench/stage_demo_bench.h"

namespace {

// Stage 7's demo is the digger's.
constexpr int8_t kDigger = 4;

// The scene in this benchmark's own folder.
bool Scene() {
    static char dir[] = "/tmp/korvale-stage7-bench-XXXXXX";
    return stagebench::DemoScene(dir);
}

void BM_Stage7LogicSteps(benchmark::State& state) { stagebench::DemoLogicSteps(state, Scene(), "stg07", 7, kDigger); }
void BM_Stage5LogicSteps(benchmark::State& state) { stagebench::DemoLogicSteps(state, Scene(), "stg05", 5); }
void BM_Stage7Frames(benchmark::State& state) { stagebench::DemoFrames(state, Scene(), "stg07", 7, kDigger); }
void BM_Stage5Frames(benchmark::State& state) { stagebench::DemoFrames(state, Scene(), "stg05", 5); }
BENCHMARK(BM_Stage7LogicSteps)->Unit(benchmark::kSecond)->Iterations(1);
BENCHMARK(BM_Stage5LogicSteps)->Unit(benchmark::kSecond)->Iterations(1);
BENCHMARK(BM_Stage7Frames)->Unit(benchmark::kSecond)->Iterations(1);
BENCHMARK(BM_Stage5Frames)->Unit(benchmark::kSecond)->Iterations(1);

}  // namespace
