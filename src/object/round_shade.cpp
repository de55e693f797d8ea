#include "src/object/round_shade.h"

RoundShadeRoutine RoundShadeHook = nullptr;

void DefaultRoundShadeHook(Task*) {}
