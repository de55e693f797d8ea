// Common effects. The damaged walkers' smoke task of stages 39 and 51 is one of
// the per-player ground effects (src/object/ef_ground.h); the twinkle particle is
// a common particle effect (src/object/ef_particles.h).
#pragma once
#include "src/object/ef_ground.h"
