// Frames stepped the way the frame driver (`RunFrame`) steps them, for tests
// that run the game inside their own process: the frame's sound step, the
// game's step, then the frame's counting (`AdvanceFrameClocks`: the stage
// frame counter among it, the clock that spinning boxes, blinking goals,
// turning skies and timed platforms read) and the deferred frees. What is left
// out is the platform client and the frame's showing: a test clears, draws and
// reads back its own pictures.
#pragma once
#include <cstdint>

namespace stagetest {

// One frame of a stage in play: the session's frame (`RunGameFrame`: the logic
// steps of the frame, then its drawing) in the place of the play state's step.
// The pads are taken as they stand (presses the test made, or none: a demo
// reads its own input). Gives RunGameFrame's pause request (0, or 1 or 2 for
// the pad that asked).
int32_t StageFrame();
// `frames` stage frames; only the last one is drawn (the others run their
// drawing code, but the device rasterises nothing for them).
void StageFrames(int frames);

// While one lives, frames run all their drawing code but the device
// rasterises nothing: for runs whose pictures no test looks at (a replay that
// records positions and actions). Nests; the previous state comes back.
class UndrawnFrames {
public:
    UndrawnFrames();
    ~UndrawnFrames();
    UndrawnFrames(const UndrawnFrames&) = delete;
    UndrawnFrames& operator=(const UndrawnFrames&) = delete;

private:
    bool before_;
};

// One frame of the main state machine: the controllers read into the pads,
// the script's per-frame switches, `GameMainStep` and the counting after it.
// Gives GameMainStep's result.
int32_t MainFrame();

// The main state as at start-up for one player (no demo, story and mission 0,
// the first character, no save clear pending, no logo, the save data fresh),
// then the front end entered with the script `text` (false when it does not
// parse, nothing entered).
bool EnterFrontEndWithScript(const char* text);

}  // namespace stagetest
