// Stage 6 of the sample tree beside stage 5, each played from its demo as
// the session plays a demo (stage 6: the hero runs into the propeller float,
// is thrown up, spins into the drum and walks on past the swarm's place;
// stage 5: the line of rings, the rescue and the goal), in the same run.
//   BM_Stage6LogicSteps / BM_Stage5LogicSteps
//                         6,000 logic steps (input, task levels 0 to 5, the
//                         collision pass, the polygon cache, the score) from
//                         the stage's start: steps/s
//   BM_Stage6Frames / BM_Stage5Frames
//                         frames of the demo's first 900 steps, each a logic
//                         step and a display pass off-screen (640 x 480):
//                         frames/s
#include "bench/stage_demo_bench.h"

namespace {

// The scene in this benchmark's own folder.
bool Scene() {
    static char dir[] = "/tmp/korvale-stage6-bench-XXXXXX";
    return stagebench::DemoScene(dir);
}

void BM_Stage6LogicSteps(benchmark::State& state) { stagebench::DemoLogicSteps(state, Scene(), "stg06", 6); }
void BM_Stage5LogicSteps(benchmark::State& state) { stagebench::DemoLogicSteps(state, Scene(), "stg05", 5); }
void BM_Stage6Frames(benchmark::State& state) { stagebench::DemoFrames(state, Scene(), "stg06", 6); }
void BM_Stage5Frames(benchmark::State& state) { stagebench::DemoFrames(state, Scene(), "stg05", 5); }
BENCHMARK(BM_Stage6LogicSteps)->Unit(benchmark::kSecond)->Iterations(1);
BENCHMARK(BM_Stage5LogicSteps)->Unit(benchmark::kSecond)->Iterations(1);
BENCHMARK(BM_Stage6Frames)->Unit(benchmark::kSecond)->Iterations(1);
BENCHMARK(BM_Stage5Frames)->Unit(benchmark::kSecond)->Iterations(1);

}  // namespace
