// The second kind of smoke puff: see ef_smoke2.h.
#include "src/object/ef_smoke2.h"

#include "src/object/ef_particles.h"

ParticleNode* SpawnSmokePuffType2(const VxVector* position, const VxVector* velocity, float size) {
    return SpawnSmokePuff(position, velocity, size);
}
