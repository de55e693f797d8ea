// The guard robots' missiles and their smoke: see grobo_missile.h.
#include "src/boss/sentinark/grobo_missile.h"

#include <algorithm>
#include <cmath>

#include "platform/crt.h"
#include "port/vx_angle.h"
#include "port/vx_immediate.h"
#include "port/vx_object.h"
#include "port/vx_state.h"
#include "port/vx_view.h"
#include "src/boss/sentinark/grobo_gun.h"
#include "src/enemy/explosion/explosion.h"
#include "src/kernel/memory.h"
#include "src/kernel/world_freeze.h"
#include "src/object/ef_particles.h"
#include "src/object/ef_sparks.h"
#include "src/sound/sound.h"

const CollisionShape kGroboMissileShape = {0,    kShapeSphere, 0x70, 0xA7, 0x600, {0.0f, 2.0f, 3.5f},
                                           4.0f, 0.0f,         0.0f, 0,    0,     0};
const uint32_t kGroboSmokeColours[17] = {0xFF555555u, 0xE0555555u, 0xD0555555u, 0xC0555555u, 0xB0555555u, 0xA0555555u,
                                         0x90555555u, 0x80555555u, 0x70555555u, 0x60555555u, 0x50555555u, 0x40555555u,
                                         0x30555555u, 0x20555555u, 0x10555555u, 0x00555555u, 0x00555555u};

namespace {

constexpr const char* kGroboMissileSource = "grobo_missile";
constexpr float kMissileSmokeHalfWidth = 0.43f;

// The launch flash's velocity work.
struct MissileFlashWork {
    VxVector position;
    VxVector direction;
    int32_t life;
    int32_t started;
};
static_assert(sizeof(MissileFlashWork) <= sizeof(PlayerVelocityWork), "the flash's record fits the velocity work");

void GroboMissileEnd(Task* missile) {
    // The missile's own record hangs in the velocity-work slot: freed here and
    // the slot cleared.
    if (missile->velocityWork != nullptr) FreeTaskWorkSlot(missile, &missile->velocityWork);
}

VxVector MissileBezier(const VxVector* p, float t) {
    const float u = 1.0f - t;
    const float a = u * u * u, b = 3.0f * u * u * t, c = 3.0f * u * t * t, d = t * t * t;
    return {a * p[0].x + b * p[1].x + c * p[2].x + d * p[3].x, a * p[0].y + b * p[1].y + c * p[2].y + d * p[3].y,
            a * p[0].z + b * p[1].z + c * p[2].z + d * p[3].z};
}

void MissileFlashExec(Task* task);
void DisplayMissileSmoke(Task* task);

}  // namespace

GroboMissileWork* GroboMissileOf(Task* missile) {
    return missile != nullptr && missile->velocityWork != nullptr
               ? reinterpret_cast<GroboMissileWork*>(missile->velocityWork)
               : nullptr;
}

Task* CreateGroboMissile(Task* robot, VxVector* tubePosition, VxAngle3* tubeAngles, float arenaRadius) {
    if (robot == nullptr || tubePosition == nullptr || tubeAngles == nullptr) return nullptr;
    Task* t = CreateGroboVelocityChild(robot, &GroboMissileExec, &GroboMissileEnd, sizeof(GroboMissileWork),
                                       kGroboMissileSource, __LINE__, &kGroboMissileShape, 3);
    if (t == nullptr) return nullptr;
    auto* w = reinterpret_cast<GroboMissileWork*>(t->velocityWork);
    w->tubePosition = tubePosition;
    w->tubeAngles = tubeAngles;
    ObjectWork* o = t->objectWork;
    o->kind = 6;
    o->action = kGroboMissileInTube;
    o->pos = *tubePosition;
    o->ang = *tubeAngles;
    o->scale.x = arenaRadius;
    t->display = &DisplayGroboMissile;
    return t;
}

void LaunchGroboMissile(Task* missile, float x, float y, float z, int32_t curveAngle, float speed) {
    GroboMissileWork* w = GroboMissileOf(missile);
    if (w == nullptr || missile->objectWork == nullptr) return;
    ObjectWork* o = missile->objectWork;
    o->ang = *w->tubeAngles;
    w->target = {x, y, z};
    w->curveAngle = curveAngle;
    w->speed = speed;
    PlaySoundEffectAt(&o->pos, 0x4000, 0, 1, 60);
    o->action = kGroboMissileFlying;
    o->nextAction = kGroboMissilePhaseLaunch;
}

void ExplodeGroboMissile(Task* missile) {
    if (missile == nullptr || missile->objectWork == nullptr) return;
    PlaySoundEffectAt(&missile->objectWork->pos, 0x4019, 0, 1, 60);
    CreateExplosion(&missile->objectWork->pos, 4);
    missile->exec = &FreeTask;
}

void GroboMissileExec(Task* missile) {
    if (ObjectFreezeFlag != 0) return;
    GroboMissileWork* w = GroboMissileOf(missile);
    if (w == nullptr || missile->objectWork == nullptr) return;
    ObjectWork* o = missile->objectWork;
    if (o->action == kGroboMissileInTube) {
        o->pos = *w->tubePosition;
        o->ang = *w->tubeAngles;
        return;
    }
    const VxVector p = o->pos;
    if (o->nextAction == kGroboMissilePhaseLaunch) {
        o->spare = 5;
        const VxVector f = GroboTurnY({0.0f, 0.0f, 1.0f}, o->ang.y);
        w->velocity = {f.x * 0.8f * w->speed, 0.0f, f.z * 0.8f * w->speed};
        VxVector d = w->velocity;
        vxNormalize(&d);
        CreateGroboMissileFlash(missile, &o->pos, &d);
        o->nextAction = kGroboMissilePhaseStraight;
    }
    if (o->nextAction == kGroboMissilePhaseStraight) {
        o->pos.x += w->velocity.x;
        o->pos.z += w->velocity.z;
        if (o->spare == 0) {
            VxVector m = VecSub(w->target, o->pos);
            const float distance = std::sqrt(m.x * m.x + m.y * m.y + m.z * m.z);
            m = GroboTurnY({m.x * 0.5f, m.y * 0.5f, m.z * 0.5f}, w->curveAngle);
            w->points[0] = o->pos;
            w->points[1] = VecAdd(o->pos, m);
            w->points[2] = {(w->points[1].x + w->target.x) * 0.5f, (w->points[1].y + w->target.y) * 0.5f,
                            (w->points[1].z + w->target.z) * 0.5f};
            w->points[3] = w->target;
            // A missile already on its target takes the whole curve at once.
            w->tStep = distance > 0.0f ? w->speed / distance : 2.0f;
            w->t = 0.0f;
            o->nextAction = kGroboMissilePhaseCurve;
        } else {
            o->spare = uint16_t(o->spare - 1);
        }
    } else if (o->nextAction == kGroboMissilePhaseCurve) {
        if (!(w->t > 1.0f)) {
            // The curve point of the grown parameter, the last one on P3.
            w->t += w->tStep;
            o->pos = MissileBezier(w->points, std::min(w->t, 1.0f));
            if (w->t > 1.0f) w->velocity = VecSub(o->pos, p);
        } else {
            o->pos = VecAdd(o->pos, w->velocity);
        }
        CreateGroboMissileSmoke(&p, &o->pos);
    }
    const VxVector d = VecSub(o->pos, p);
    const float horizontal = std::sqrt(d.x * d.x + d.z * d.z);
    if (horizontal > 0.0f || d.y != 0.0f) {
        o->ang.y = GroboAtan2(d.x, d.z);
        o->ang.x = -GroboAtan2(d.y, horizontal);
    }
    const float fromOrigin = std::sqrt(o->pos.x * o->pos.x + o->pos.z * o->pos.z);
    if (!(o->pos.y > 0.0f) || fromOrigin > o->scale.x + kGroboMissileBeyondArena) {
        ExplodeGroboMissile(missile);
        return;
    }
    if (CollisionNextPlayerHitTask(missile) != nullptr || CollisionNextClass45HitTask(missile) != nullptr) {
        ExplodeGroboMissile(missile);
        return;
    }
    CollisionRegister(missile);
}

void DisplayGroboMissile(Task* missile) {
    if (missile == nullptr || missile->objectWork == nullptr || vxPushMatrix() == 0) return;
    const ObjectWork* o = missile->objectWork;
    vxTranslate(vxCurrentMatrix(), o->pos.x, o->pos.y - 0.8f, o->pos.z);
    vxRotateY(vxCurrentMatrix(), o->ang.y);
    vxRotateZ(vxCurrentMatrix(), o->ang.z);
    vxRotateX(vxCurrentMatrix(), o->ang.x);
    vxRotateY(vxCurrentMatrix(), 0x4000);
    DrawGroboPart(SentinarkData::MissileModel, {2.0f, 0.5f, 0.5f}, 0xFFC0C0C0u);
    vxPopMatrix();
}

// ---- Launch flash ----

Task* CreateGroboMissileFlash(Task* missile, const VxVector* position, const VxVector* direction) {
    if (missile == nullptr || position == nullptr || direction == nullptr) return nullptr;
    Task* t = CreateChildTask(kTaskWorkObject | kTaskWorkVelocity, &MissileFlashExec, missile);
    if (t == nullptr) return nullptr;
    if (t->velocityWork == nullptr) {
        t->exec = &FreeTask;
        return nullptr;
    }
    auto* w = reinterpret_cast<MissileFlashWork*>(t->velocityWork);
    w->position = *position;
    w->direction = *direction;
    w->life = 5;
    return t;
}

namespace {

void MissileFlashExec(Task* task) {
    if (ObjectFreezeFlag != 0 || task->velocityWork == nullptr) return;
    auto* w = reinterpret_cast<MissileFlashWork*>(task->velocityWork);
    const VxVector d = w->direction;
    if (w->started == 0) {
        w->started = 1;
        const VxVector at = {w->position.x + 7.5f * d.x, w->position.y + 7.5f * d.y, w->position.z + 7.5f * d.z};
        const VxVector still = {0.0f, 0.0f, 0.0f};
        SpawnSmokePuff(&at, &still, 3.0f);
        const VxVector spray = {1.5f * d.x, 1.5f * d.y, 1.5f * d.z};
        AddTrailSpark(&spray, &w->position, 0.5f, 0.0f);
        AddTrailSpark(&spray, &w->position, 0.5f, 0.0f);
        return;
    }
    w->life -= 1;
    if (w->life <= 0) {
        task->exec = &FreeTask;
        return;
    }
    const VxVector q = {w->position.x - 4.0f * d.x, w->position.y - 4.0f * d.y, w->position.z - 4.0f * d.z};
    const float g = 1.5f + 1.5f * float(crt::rand()) / 32768.0f;
    const VxVector back = {-g * d.x, 0.0f, -g * d.z};
    AddTrailSpark(&back, &q, 0.5f, 0.0f);
    const VxVector sink = {-0.3f * d.x, -0.3f * d.y, -0.3f * d.z};
    SpawnDarkSmokeFalling(&q, &sink, 3.0f);
    const VxVector still = {0.0f, 0.0f, 0.0f};
    SpawnSmokePuff(&q, &still, 5.0f);
}

}  // namespace

// ---- Smoke ribbons ----

int32_t GroboSmokeColourIndex(int32_t age) {
    return std::clamp(crt::FloatToInt(0.8f * float(std::max(age, 0))), 0, 15);
}

Task* CreateGroboMissileSmoke(const VxVector* from, const VxVector* to) {
    if (from == nullptr || to == nullptr) return nullptr;
    Task* t = CreateTaskWithWorks(kTaskWorkObject, 3, &BossGroboMSmokeCExec, "BossGroboMSmokeCExec");
    if (t == nullptr) return nullptr;
    if (t->objectWork == nullptr) {
        t->exec = &FreeTask;
        return nullptr;
    }
    ObjectWork* o = t->objectWork;
    o->pos = *from;
    const VxVector d = VecSub(*to, *from);
    const float length = std::sqrt(d.x * d.x + d.y * d.y + d.z * d.z);
    if (length > 0.0f) {
        o->ang.y = GroboAtan2(d.x, d.z);
        o->ang.x = AngleFromRadians(std::asin(std::clamp(-d.y / length, -1.0f, 1.0f)));
    }
    o->scale.x = 1.2f * length;
    t->display3 = &DisplayMissileSmoke;
    return t;
}

void BossGroboMSmokeCExec(Task* smoke) {
    if (ObjectFreezeFlag != 0 || smoke->objectWork == nullptr) return;
    ObjectWork* o = smoke->objectWork;
    o->spare = uint16_t(o->spare + 1);
    if (o->spare >= kGroboSmokeLife) smoke->exec = &FreeTask;
}

namespace {

void DrawSmokeRibbon(const VxVector& side, float length, uint32_t near, uint32_t far) {
    const VxColoredVertex3D strip[4] = {{-side.x, -side.y, 0.0f, near},
                                        {side.x, side.y, 0.0f, near},
                                        {-side.x, -side.y, length, far},
                                        {side.x, side.y, length, far}};
    const VxColoredVertex3D back[4] = {strip[1], strip[0], strip[3], strip[2]};
    vxDrawColoredStrip3D(strip, 4);
    vxDrawColoredStrip3D(back, 4);
}

void DisplayMissileSmoke(Task* task) {
    if (task->objectWork == nullptr || vxPushMatrix() == 0) return;
    const ObjectWork* o = task->objectWork;
    const int32_t i = GroboSmokeColourIndex(o->spare);
    vxTranslate(vxCurrentMatrix(), o->pos.x, o->pos.y, o->pos.z);
    vxRotateY(vxCurrentMatrix(), o->ang.y);
    vxRotateX(vxCurrentMatrix(), o->ang.x);
    vxLockFogOff();
    vxBeginPolygon3D(1);
    DrawSmokeRibbon({kMissileSmokeHalfWidth, 0.0f, 0.0f}, o->scale.x, kGroboSmokeColours[i], kGroboSmokeColours[i + 1]);
    DrawSmokeRibbon({0.0f, kMissileSmokeHalfWidth, 0.0f}, o->scale.x, kGroboSmokeColours[i], kGroboSmokeColours[i + 1]);
    vxUnlockFog();
    vxPopMatrix();
}

}  // namespace
