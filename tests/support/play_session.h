// The play session put back to its state at program start between tests: the
// game allocator installed, the current stage mode and every task freed, the
// stage session and the sequence reset.
#pragma once

struct FrontEndScript;

namespace testplay {

void ResetPlaySession();

// The sample tree entered, the controllers started over on the keyboard and
// the main state at the front-end entry (no logos) with the given script, for
// tests that drive the game with SDL key events, frame by frame through
// `stagetest::MainFrame` (tests/support/stage_frame.h).
void StartAtFrontEndEntry(const FrontEndScript& script);

}  // namespace testplay
