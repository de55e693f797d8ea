// The reaction checks that run before the current behaviour every frame, in
// their fixed order: the water check, the contact checks (the player's call,
// the rolling ball, hats, seeds, fruit, drives and animals, startle fields),
// the held check, petting and hits. A check that finds its situation starts
// its reaction; the result is 1 when any did.
#pragma once
#include <cstdint>

struct Task;

int32_t AL_CheckReactions(Task* task);
