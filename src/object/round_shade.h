// The round ground-shade drawing hook: a global routine objects call to draw
// a round shade on the ground under them. A stage that wants the shades sets
// the default when the hook is empty and clears it again while it still
// holds the default.
#pragma once

struct Task;

using RoundShadeRoutine = void (*)(Task* task);
extern RoundShadeRoutine RoundShadeHook;
// The default: for now it draws nothing (the shade model is not built yet).
void DefaultRoundShadeHook(Task* task);
