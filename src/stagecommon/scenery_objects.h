// The scenery objects of stages 5 to 7 (props, solid models, spinners, drums,
// walls, gravestones, fruit and decorations) by the names those stages' object
// lists give them. The names are the stages' own ("FENCE", "PIC" and "TIM" mean
// other things in other stages' lists), so they are not among the common names:
// a stage of the three asks here first, then the common names.
#pragma once
#include "src/kernel/task.h"

// The load function of a scenery row of stages 5 to 7, or null when `name`
// names none.
TaskCallback FindSceneryLoadFunction(const char* name);
// FindSceneryLoadFunction, else FindObjectLoadFunction.
TaskCallback FindSceneryOrObjectLoadFunction(const char* name);
