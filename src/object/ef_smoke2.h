// The second kind of smoke puff.
#pragma once
#include "port/vx_math.h"

struct ParticleNode;

// A puff of the second kind of smoke at the position with the velocity and
// size. This least form gives the common smoke puff's look.
ParticleNode* SpawnSmokePuffType2(const VxVector* position, const VxVector* velocity, float size);
