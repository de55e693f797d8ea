// The names of the garden's behaviours, for the debug output's line on every
// change of a creature's behaviour.
#pragma once

#include "src/pomu/al_behavior.h"

// The behaviour's own name ("AL_BehaviorSwimPoor"), "none" for null, "other"
// for a behaviour outside the garden's lists.
const char* AL_BehaviorName(PomuBehaviorFn behavior);
// Says in the debug output that the creature's behaviour is now `behavior`,
// with the frame and where the creature is.
void AL_SayBehaviorChange(Task* task, PomuBehaviorFn behavior);
