// The smoke task of stages 39 and 51. The twinkle particle is a common
// particle effect (src/object/ef_particles.h).
#pragma once
#include <cstdint>

#include "src/task.h"

// The smoke task of stages 39 and 51; byte 3 of its ObjectWork is the player.
void BrokenDownSmokeExec(Task* task);
