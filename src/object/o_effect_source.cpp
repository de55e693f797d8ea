#include "src/object/o_effect_source.h"

#include "platform/crt.h"
#include "src/kernel/particlecore.h"
#include "src/object/ef_flash.h"
#include "src/object/ef_particles.h"
#include "src/object/ef_sparks.h"
#include "src/object/ef_tint.h"
#include "src/object/ef_water.h"
#include "src/object/set.h"

bool SpawnEffectSourceKind(int32_t kind, const VxVector* position, const VxVector* velocity, float size) {
    if (position == nullptr || velocity == nullptr) return false;
    switch (kind) {
        case 0: SpawnSplash(position, velocity, size); break;
        case 1: SpawnExplosionParticle(position, velocity, size); break;
        case 2: SpawnTwinkle(position, velocity, size); break;
        case 3: SpawnDarkSmokeFalling(position, velocity, size); break;
        case 4: SpawnRingSparkle(position, velocity, size); break;
        case 5: SpawnRocketThrust(position, velocity, size); break;
        case 6: SpawnSmokePuffNear(position, velocity, size); break;
        case 7: SpawnSnowPowder(position, velocity, size); break;
        case 8: SpawnSoilChunk(position, velocity, size); break;
        case 9: AddLineSpark(velocity, position, 0.0f, position->y - 0.1f); break;
        case 10: AddTrailSpark(velocity, position, 0.0f, position->y - 0.1f); break;
        case 11: SpawnFlame(position, velocity, size); break;
        case 12: SpawnSmokePuff(position, velocity, size); break;
        case 13: SpawnBreakPowder(position, velocity, size); break;
        case 14: SpawnDarkSmoke(position, velocity, size); break;
        case 15: CreateFlash(position->x, position->y, position->z, size); break;
        case 16: SpawnFloatingMote(position, velocity, size); break;
        case 17: SpawnGreenPowder(position, velocity, size, 0.0f); break;
        default: return false;
    }
    return true;
}

void EffObj0Exec(Task* task) {
    if (task == nullptr || task->objectWork == nullptr) return;
    if (CheckRangeOutDefault(task) != 0) return;
    if (ParticleFreeze != 0) return;
    const ObjectWork* o = task->objectWork;
    const int32_t kind = o->ang.x & 0xFF;
    const int32_t chance = (o->ang.x >> 8) & 0xFF;
    if (!(crt::Rand01() < static_cast<float>(chance) / 255.0f)) return;
    const VxVector& s = o->scale;
    const float rx = crt::Rand01() - 0.5f, ry = crt::Rand01() - 0.5f, rz = crt::Rand01() - 0.5f;
    const VxVector local{rx * s.y, ry * s.y + s.x, rz * s.y};
    // Turned by the Y angle, then by the Z angle.
    VxMatrix m;
    vxIdentityMatrix(&m);
    vxRotateZ(&m, o->ang.z);
    vxRotateY(&m, o->ang.y);
    VxVector velocity;
    vxTransformVector(&local, &velocity, &m);
    float base = s.z + 0.05f;
    if (!(base <= kEffectSourceMaxSize)) base = kEffectSourceMaxSize;  // NaN too
    const float size = (0.9f + 0.2f * crt::Rand01()) * base;
    SpawnEffectSourceKind(kind, &o->pos, &velocity, size);
}

void ObjectEffObj0(Task* task) {
    if (task == nullptr || task->objectWork == nullptr) return;
    if (CheckRangeOutDefault(task) != 0) return;
    task->exec = &EffObj0Exec;
    task->display = &EmptyFunction;
}
