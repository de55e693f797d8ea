// Stage 5 of the sample tree, played from its demo as the session plays a
// demo (the hero walks the line of rings, falls off the floor, is lifted by
// the rescue into the goal ring, then the stage stands cleared).
//   BM_Stage5LogicSteps   6,000 logic steps (input, task levels 0 to 5, the
//                         collision pass, the polygon cache, the score) from
//                         the stage's start: steps/s
//   BM_Stage5Frames       frames of the demo's first 900 steps, each a logic
//                         step and a display pass off-screen (640 x 480):
//                         frames/s
#include "bench/stage_demo_bench.h"

namespace {

// The scene in this benchmark's own folder.
bool Scene() {
    static char dir[] = "/tmp/korvale-stage5-bench-XXXXXX";
    return stagebench::DemoScene(dir);
}

void BM_Stage5LogicSteps(benchmark::State& state) { stagebench::DemoLogicSteps(state, Scene(), "stg05", 5); }
BENCHMARK(BM_Stage5LogicSteps)->Unit(benchmark::kSecond)->Iterations(1);

void BM_Stage5Frames(benchmark::State& state) { stagebench::DemoFrames(state, Scene(), "stg05", 5); }
BENCHMARK(BM_Stage5Frames)->Unit(benchmark::kSecond)->Iterations(1);

}  // namespace
