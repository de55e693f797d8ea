// The guard robots' machine-gun pieces: see grobo_gun.h.
#include "src/boss/sentinark/grobo_gun.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "platform/crt.h"
#include "port/vx_angle.h"
#include "port/vx_immediate.h"
#include "port/vx_object.h"
#include "port/vx_state.h"
#include "port/vx_view.h"
#include "src/enemy/spark/spark.h"
#include "src/kernel/main_gc.h"
#include "src/kernel/memory.h"
#include "src/kernel/world_freeze.h"
#include "src/object/ef_particles.h"
#include "src/player/player.h"
#include "src/player/player_flags.h"
#include "src/sound/sound.h"

const GroboGunLimits kGroboGunLimitsA = {{0, 256, 256, 0, 5120, 6144, 0, -5120, -3072}};
const GroboGunLimits kGroboGunLimitsB = {{0, 128, 128, 0, 5120, 12288, 0, -5120, -3072}};
const CollisionShape kGroboCursorShape = {0,    kShapeSphere, 0x70, 0xAF, 0, {0.0f, 0.0f, 0.0f},
                                          7.0f, 0.0f,         0.0f, 0,    0, 0};
const GroboBulletParams kGroboBulletParams = {2, 2, {0, 0}, 0.07f, 0.4f, -0.2f, 0.0f, 0x5555, 0x1000, 2.0f};

namespace {

constexpr const char* kGroboGunSource = "grobo_gun";

// The fire task's velocity work.
struct GunFireWork {
    VxVector* firingPoint;
    VxVector* impactPoint;
    VxVector* robotVelocity;
    int32_t shot;  // 0, 1, 2 in turn
};
// The tracer's velocity work.
struct BulletWork {
    VxVector* start;
    VxVector* end;
    int32_t spin;
    int32_t frame;
    VxVector tail;
};
// The muzzle flash's velocity work.
struct FlashWork {
    VxVector* followed;
    VxVector offset;
    int32_t frame;
};
static_assert(sizeof(GunFireWork) <= sizeof(PlayerVelocityWork) && sizeof(BulletWork) <= sizeof(PlayerVelocityWork) &&
                  sizeof(FlashWork) <= sizeof(PlayerVelocityWork),
              "the pieces' records fit the velocity work");

constexpr SentinarkData kGroboImpactModels[3] = {SentinarkData::ImpactModel0, SentinarkData::ImpactModel1,
                                                 SentinarkData::ImpactModel2};

template <class T>
T* GunPieceWork(Task* task) {
    return task != nullptr && task->velocityWork != nullptr ? reinterpret_cast<T*>(task->velocityWork) : nullptr;
}

int32_t GunClampAngle(int32_t v, int32_t lo, int32_t hi) { return std::max(lo, std::min(hi, v)); }

int32_t GunStepToward(int32_t current, int32_t rest, int32_t speed) {
    const int32_t d = int16_t(rest - current);
    if (d <= speed && d >= -speed) return rest;
    return d > 0 ? current + speed : current - speed;
}

void WriteGunNode(GroboGun* gun) {
    if (gun->node == nullptr) return;
    gun->node->ang[0] = gun->current.x;
    gun->node->ang[1] = gun->current.y;
    gun->node->ang[2] = gun->current.z;
}

float Rand01Gun() { return float(crt::rand()) / 32768.0f; }

void GroboImpactExec(Task* task);
void DisplayGroboImpact(Task* task);
void GroboBulletExec(Task* task);
void DisplayGroboBullet(Task* task);
void GroboMuzzleFlashExec(Task* task);
void DisplayGroboMuzzleFlash(Task* task);

}  // namespace

VxVector GroboTurnY(const VxVector& v, int32_t yaw) {
    const float s = vxSin(yaw), c = vxCos(yaw);
    return {v.x * c + v.z * s, v.y, v.z * c - v.x * s};
}

int32_t GroboAtan2(float y, float x) { return AngleFromRadians(std::atan2(y, x)); }

bool DrawGroboPart(SentinarkData item, const VxVector& plainHalf, uint32_t plainColour) {
    VxObject* node = SentinarkFinds().ChunkNode(item);
    if (node != nullptr) {
        vxDrawChunkObject(node);
        return true;
    }
    vxDrawPlainBox3D(plainHalf.x, plainHalf.y, plainHalf.z, plainColour);
    return false;
}

VxVector* GroboPlayerPosition() { return PlayerObjectWorks[0] != nullptr ? &PlayerObjectWorks[0]->pos : nullptr; }

Task* CreateGroboVelocityChild(Task* parent, TaskCallback exec, TaskCallback destructor, uint32_t size,
                               const char* source, int32_t line, const CollisionShape* shape, int32_t collisionClass) {
    Task* t = CreateChildTask(kTaskWorkObject, exec, parent);
    if (t == nullptr) return nullptr;
    t->destructor = destructor;
    void* w = CallocTagged(1, size, source, line);
    if (w == nullptr) {
        t->exec = &FreeTask;
        return nullptr;
    }
    t->velocityWork = static_cast<PlayerVelocityWork*>(w);
    if (t->objectWork == nullptr || CollisionInit(t, shape, 1, collisionClass) == 0) {
        t->exec = &FreeTask;
        return nullptr;
    }
    t->objectWork->collision->flags &= uint16_t(~kCollisionNearList);
    return t;
}

// ---- Turrets ----

GroboGun* CreateGroboGun(VxObject* node, VxVector* muzzle) {
    if (node == nullptr) return nullptr;
    auto* gun = static_cast<GroboGun*>(CallocTagged(1, sizeof(GroboGun), kGroboGunSource, __LINE__));
    if (gun == nullptr) return nullptr;
    gun->rest = {node->ang[0], node->ang[1], node->ang[2]};
    gun->muzzle = muzzle;
    gun->node = node;
    return gun;
}

void FreeGroboGun(GroboGun* gun) {
    if (gun != nullptr) FreeTagged(gun, kGroboGunSource, __LINE__);
}

void SetGroboGunLimits(const GroboGunLimits* limits, GroboGun* gun) {
    if (limits == nullptr || gun == nullptr) return;
    const int32_t* v = limits->values;
    gun->speed = {v[0], v[1], v[2]};
    gun->maximum = {v[3], v[4], v[5]};
    gun->minimum = {v[6], v[7], v[8]};
}

void AimGroboGun(const VxVector* target, GroboGun* gun, Task* robot, float range) {
    if (target == nullptr || gun == nullptr || gun->muzzle == nullptr || robot == nullptr ||
        robot->objectWork == nullptr)
        return;
    const VxVector d = VecSub(*target, *gun->muzzle);
    int32_t turn = int16_t(GroboAtan2(d.x, d.z) - robot->objectWork->ang.y - gun->current.y);
    turn = GunClampAngle(turn, -gun->speed.y, gun->speed.y);
    const int32_t yaw = GunClampAngle(gun->current.y + turn, gun->minimum.y, gun->maximum.y);
    const float length = std::sqrt(d.x * d.x + d.y * d.y + d.z * d.z);
    int32_t wanted = 0;
    if (!(length > range)) wanted = std::min(gun->maximum.z, GroboAtan2(gun->muzzle->y, length));
    int32_t lift = int16_t(wanted - gun->current.z);
    lift = GunClampAngle(lift, -gun->speed.z, gun->speed.z);
    gun->current = {0, yaw, gun->current.z + lift};
    WriteGunNode(gun);
}

int32_t ReturnGroboGun(GroboGun* gun) {
    if (gun == nullptr) return 0;
    gun->current.x = GunStepToward(gun->current.x, gun->rest.x, gun->speed.x);
    gun->current.y = GunStepToward(gun->current.y, gun->rest.y, gun->speed.y);
    gun->current.z = GunStepToward(gun->current.z, gun->rest.z, gun->speed.z);
    WriteGunNode(gun);
    return gun->current.x == 0 && gun->current.y == 0 && gun->current.z == 0 ? 1 : 0;
}

void SetGroboGunAngles(const VxAngle3* angles, GroboGun* gun) {
    if (angles == nullptr || gun == nullptr) return;
    gun->current = {angles->x, angles->y, GunClampAngle(angles->z, gun->minimum.z, gun->maximum.z)};
    WriteGunNode(gun);
}

void ResetGroboGun(GroboGun* gun) {
    if (gun == nullptr) return;
    gun->current = gun->rest;
    WriteGunNode(gun);
}

// ---- Gun cursor ----

GroboCursorWork* GroboCursorOf(Task* cursor) { return GunPieceWork<GroboCursorWork>(cursor); }

Task* CreateGroboCursor(const GroboCursorParams* params, Task* robot) {
    if (params == nullptr || robot == nullptr || robot->objectWork == nullptr) return nullptr;
    Task* t = CreateChildTask(kTaskWorkObject | kTaskWorkVelocity, &GroboCursorExec, robot);
    if (t == nullptr) return nullptr;
    static_assert(sizeof(GroboCursorWork) <= sizeof(PlayerVelocityWork), "the cursor's work fits its slot");
    GroboCursorWork* w = GroboCursorOf(t);
    if (w == nullptr || CollisionInit(t, &kGroboCursorShape, 1, 3) == 0) {
        t->exec = &FreeTask;
        return nullptr;
    }
    std::memcpy(w->limits, params->limits, sizeof(w->limits));
    w->turnStep = params->turnStep;
    w->range = params->range;
    w->playerPosition = GroboPlayerPosition();
    w->robotPosition = &robot->objectWork->pos;
    w->firingPoint = params->firingPoint;
    w->robotAngles = &robot->objectWork->ang;
    ObjectWork* o = t->objectWork;
    o->kind = 6;
    o->collision->flags &= uint16_t(~kCollisionNearList);
    t->display = &DisplayGroboCursor;
    PlaceGroboCursor(t);
    return t;
}

void PlaceGroboCursor(Task* cursor) {
    GroboCursorWork* w = GroboCursorOf(cursor);
    if (w == nullptr || cursor->objectWork == nullptr || w->robotPosition == nullptr || w->robotAngles == nullptr)
        return;
    ObjectWork* o = cursor->objectWork;
    const VxVector robot = *w->robotPosition;
    const int32_t robotYaw = w->robotAngles->y;
    float distance = w->range;
    if (o->action == kGroboCursorTracking && w->playerPosition != nullptr) {
        const float dx = w->playerPosition->x - robot.x, dz = w->playerPosition->z - robot.z;
        const int32_t wanted = GroboAtan2(dx, dz) - robotYaw;
        o->ang.y = GunClampAngle(int16_t(ApproachAngle(wanted, w->turnStep, o->ang.y)), w->limits[4], w->limits[1]);
        const float h = std::sqrt(dx * dx + dz * dz);
        if (h < w->range) {
            o->ang.z = GroboAtan2(robot.y, h);
            if (o->ang.z > w->limits[2]) {
                o->ang.z = w->limits[2];
                distance = w->range;
            } else {
                distance = w->range * vxCos(o->ang.z);
            }
        } else {
            o->ang.z = 0;
            distance = w->range;
        }
    } else {
        o->ang.y = int16_t(ApproachAngle(0, w->turnStep, o->ang.y));
        o->ang.z = int16_t(ApproachAngle(0, w->turnStep, o->ang.z));
        distance = o->ang.z == 0 ? w->range : w->range * vxCos(o->ang.z);
    }
    const int32_t a = robotYaw + o->ang.y;
    o->pos = {robot.x + distance * vxSin(a), kGroboCursorHeight, robot.z + distance * vxCos(a)};
}

bool GroboCursorOnLine(const VxVector& player, const VxVector& cursor, const VxVector& firingPoint) {
    if (player.y > firingPoint.y) return false;
    const VxVector ground = {cursor.x, 0.0f, cursor.z};
    const VxVector line = VecSub(firingPoint, ground);
    const VxVector rel = VecSub(player, ground);
    const float lengthSq = line.x * line.x + line.y * line.y + line.z * line.z;
    if (!(lengthSq > 0.0f)) return rel.x * rel.x + rel.y * rel.y + rel.z * rel.z <= kGroboLineOfFire * kGroboLineOfFire;
    const VxVector c = {rel.y * line.z - rel.z * line.y, rel.z * line.x - rel.x * line.z,
                        rel.x * line.y - rel.y * line.x};
    const float distSq = (c.x * c.x + c.y * c.y + c.z * c.z) / lengthSq;
    return distSq <= kGroboLineOfFire * kGroboLineOfFire;
}

void GroboCursorExec(Task* cursor) {
    if (ObjectFreezeFlag != 0) return;
    GroboCursorWork* w = GroboCursorOf(cursor);
    if (w == nullptr || cursor->objectWork == nullptr) return;
    PlaceGroboCursor(cursor);
    ObjectWork* o = cursor->objectWork;
    for (Task* t = CollisionNextClass45HitTask(cursor); t != nullptr; t = CollisionNextClass45HitTask(cursor))
        if (t->objectWork != nullptr && t->objectWork->collision != nullptr)
            t->objectWork->collision->flags |= kCollisionDamaged;
    CollisionRegister(cursor);
    ObjectWork* player = PlayerObjectWorks[0];
    if (player != nullptr && w->firingPoint != nullptr && GroboCursorOnLine(player->pos, o->pos, *w->firingPoint))
        player->flags |= kPlayerFlagDamaged;
    const VxVector direction = GroboTurnY({1.0f, 0.5f, 0.0f}, crt::rand() * 2);
    CreateSparks(1, &o->pos, &direction);
    const uint16_t before = o->spare;
    o->spare = uint16_t(before + 1);
    if (before >= 5) {
        CreateGroboImpact(cursor, &o->pos);
        o->spare = 0;
    }
}

void DisplayGroboCursor(Task* cursor) {
    if (cursor == nullptr || cursor->objectWork == nullptr || vxPushMatrix() == 0) return;
    const ObjectWork* o = cursor->objectWork;
    vxTranslate(vxCurrentMatrix(), o->pos.x, o->pos.y, o->pos.z);
    DrawGroboPart(SentinarkData::CursorModel, {3.0f, 0.3f, 3.0f}, 0xFFFF4020u);
    vxPopMatrix();
}

// ---- Impact marks ----

Task* CreateGroboImpact(Task* cursor, const VxVector* position) {
    if (cursor == nullptr || cursor->objectWork == nullptr || position == nullptr) return nullptr;
    Task* t = CreateChildTask(kTaskWorkObject | kTaskWorkVelocity, &GroboImpactExec, cursor);
    if (t == nullptr) return nullptr;
    ObjectWork* o = t->objectWork;
    o->scale.x = 1.0f + Rand01Gun();
    o->pos = *position;
    o->ang = {0, cursor->objectWork->ang.y, 0};
    t->display = &DisplayGroboImpact;
    return t;
}

namespace {

void GroboImpactExec(Task* task) {
    if (ObjectFreezeFlag != 0 || task->objectWork == nullptr) return;
    ObjectWork* o = task->objectWork;
    o->nextAction = uint8_t(o->nextAction + 1);
    if (o->nextAction > 3) task->exec = &FreeTask;
}

void DisplayGroboImpact(Task* task) {
    if (task->objectWork == nullptr || vxPushMatrix() == 0) return;
    const ObjectWork* o = task->objectWork;
    const float s = o->scale.x;
    vxTranslate(vxCurrentMatrix(), o->pos.x, o->pos.y, o->pos.z);
    vxRotateY(vxCurrentMatrix(), o->ang.y);
    vxScaleTop(1.7f * s, 1.5f * 0.7f * s, 1.7f * s);
    const uint8_t age = o->nextAction;
    const int32_t n = age == 2 ? 1 : (age == 3 || age == 4) ? 2 : 0;
    DrawGroboPart(kGroboImpactModels[n], {1.0f, 0.2f, 1.0f}, kGroboImpactColours[n]);
    vxPopMatrix();
}

}  // namespace

// ---- Machine-gun fire ----

Task* CreateGroboGunFire(const GroboGunFireParams* fire, Task* cursor) {
    if (fire == nullptr || cursor == nullptr || cursor->objectWork == nullptr) return nullptr;
    Task* t = CreateChildTask(kTaskWorkObject | kTaskWorkVelocity, &GroboGunFireTaskExec, cursor);
    if (t == nullptr) return nullptr;
    GunFireWork* w = GunPieceWork<GunFireWork>(t);
    if (w == nullptr) {
        t->exec = &FreeTask;
        return nullptr;
    }
    w->firingPoint = fire->firingPoint;
    w->impactPoint = fire->impactPoint;
    w->robotVelocity = fire->robotVelocity;
    return t;
}

void GroboGunFireTaskExec(Task* task) {
    if (ObjectFreezeFlag != 0) return;
    GunFireWork* w = GunPieceWork<GunFireWork>(task);
    Task* cursor = task->parent;
    if (w == nullptr || task->objectWork == nullptr || cursor == nullptr || cursor->objectWork == nullptr) return;
    ObjectWork* o = task->objectWork;
    if (o->spare == kGroboBulletParams.period) {
        o->spare = 0;
        if (w->firingPoint != nullptr && w->impactPoint != nullptr) {
            CreateGroboBullet(task, w->firingPoint, w->impactPoint, w->shot * kGroboBulletParams.spinStep);
            w->shot = (w->shot + 1) % 3;
            if (crt::rand() % 10 < 2) {
                VxVector d = VecSub(*w->impactPoint, *w->firingPoint);
                vxNormalize(&d);
                const VxVector rv = w->robotVelocity != nullptr ? *w->robotVelocity : VxVector{0.0f, 0.0f, 0.0f};
                const VxVector velocity = {rv.x + 0.5f * d.x, d.y - 0.2f, rv.z};
                CreateSparks(1, w->firingPoint, &velocity);
            }
            if (crt::rand() % 3 == 0) {
                const VxVector direction = GroboTurnY({0.0f, 0.0f, -1.0f}, cursor->objectWork->ang.y);
                const VxVector offset = {-2.0f, -0.1f, 0.0f};
                CreateGroboMuzzleFlash(w->firingPoint, &direction, &offset);
                PlaySoundEffectAt(w->firingPoint, 9, 0, 1, 50);
            }
        }
    } else {
        o->spare = uint16_t(o->spare + 1);
    }
    cursor->objectWork->ang.y += kGroboBulletParams.spinPerFrame;
    if (cursor->objectWork->ang.y > 9471) cursor->objectWork->ang.y = 0;
    if (w->impactPoint != nullptr) {
        RepeatSoundEffectAt(SoundOwnerKey(task), w->impactPoint, 10, 1, 0, 5);
        SetSoundEffectAutoPan(SoundOwnerKey(task), 10);
    }
}

// ---- Tracers ----

bool GroboBulletSegment(const VxVector& start, const VxVector& end, int32_t frame, VxVector* head, VxVector* tail) {
    const VxVector span = VecSub(end, start);
    const float f = kGroboBulletParams.stepFactor * float(frame);
    *head = {start.x + span.x * f, start.y + span.y * f, start.z + span.z * f};
    const float k = kGroboBulletParams.tailFactor;
    *tail = {head->x + span.x * k, head->y + span.y * k, head->z + span.z * k};
    if (tail->y < 0.0f) *tail = {end.x, 0.0f, end.z};
    return !(head->y < 0.0f);
}

Task* CreateGroboBullet(Task* parent, VxVector* start, VxVector* end, int32_t spin) {
    if (parent == nullptr || start == nullptr || end == nullptr) return nullptr;
    Task* t = CreateChildTask(kTaskWorkObject | kTaskWorkVelocity, &GroboBulletExec, parent);
    if (t == nullptr) return nullptr;
    BulletWork* w = GunPieceWork<BulletWork>(t);
    if (w == nullptr) {
        t->exec = &FreeTask;
        return nullptr;
    }
    w->start = start;
    w->end = end;
    w->spin = spin;
    t->objectWork->pos = *start;
    w->tail = *start;
    t->objectWork->ang.x = spin;
    t->display = &DisplayGroboBullet;
    return t;
}

namespace {

void GroboBulletExec(Task* task) {
    if (ObjectFreezeFlag != 0) return;
    BulletWork* w = GunPieceWork<BulletWork>(task);
    if (w == nullptr || task->objectWork == nullptr) return;
    // The robot's shared points take the barrel's offsets for this frame; its
    // display sets them afresh every frame.
    const VxVector barrel = GroboTurnY(
        {kGroboBulletParams.barrelLength, kGroboBulletParams.barrelDrop, kGroboBulletParams.barrelSide}, w->spin);
    *w->start = VecAdd(*w->start, barrel);
    *w->end = VecAdd(*w->end, GroboTurnY({2.0f * kGroboBulletParams.barrelLength, 0.0f, 0.0f}, w->spin));
    w->end->y = 0.0f;
    VxVector head, tail;
    const bool above = GroboBulletSegment(*w->start, *w->end, w->frame, &head, &tail);
    task->objectWork->pos = head;
    w->tail = tail;
    if (!above) {
        task->exec = &FreeTask;
        return;
    }
    w->frame += 1;
}

void DisplayGroboBullet(Task* task) {
    BulletWork* w = GunPieceWork<BulletWork>(task);
    if (w == nullptr || task->objectWork == nullptr || w->frame == 0) return;
    const VxVector head = task->objectWork->pos;
    const VxVector along = VecSub(w->tail, head);
    const float length = std::sqrt(along.x * along.x + along.y * along.y + along.z * along.z);
    if (!(length > 0.0f) || vxPushMatrix() == 0) return;
    const int32_t yaw = GroboAtan2(along.x, along.z);
    const int32_t pitch = GroboAtan2(-along.y, std::sqrt(along.x * along.x + along.z * along.z));
    VxObject* model = SentinarkFinds().ChunkNode(SentinarkData::BulletModel);
    vxTranslate(vxCurrentMatrix(), head.x, head.y, head.z);
    vxRotateY(vxCurrentMatrix(), yaw);
    vxRotateX(vxCurrentMatrix(), pitch);
    if (model != nullptr) {
        vxScaleTop(1.0f, 1.0f, length);
        vxDrawChunkObject(model);
    } else {
        // A plain streak from the head to the tail.
        vxTranslate(vxCurrentMatrix(), 0.0f, 0.0f, 0.5f * length);
        vxDrawPlainBox3D(0.3f, 0.3f, 0.5f * length, 0xFFFFE080u);
    }
    vxPopMatrix();
}

}  // namespace

// ---- Muzzle flashes ----

Task* CreateGroboMuzzleFlash(VxVector* followed, const VxVector* direction, const VxVector* offset) {
    if (followed == nullptr || direction == nullptr || offset == nullptr) return nullptr;
    Task* t = CreateTaskWithWorks(kTaskWorkObject | kTaskWorkVelocity, 3, &GroboMuzzleFlashExec, "GroboGunFireExecute");
    if (t == nullptr) return nullptr;
    FlashWork* w = GunPieceWork<FlashWork>(t);
    if (w == nullptr || t->objectWork == nullptr) {
        t->exec = &FreeTask;
        return nullptr;
    }
    w->followed = followed;
    w->offset = *offset;
    ObjectWork* o = t->objectWork;
    o->scale = {0.6f + 0.6f * Rand01Gun(), 0.6f + 0.6f * Rand01Gun(), 0.6f + 0.6f * Rand01Gun()};
    const float length =
        std::sqrt(direction->x * direction->x + direction->y * direction->y + direction->z * direction->z);
    o->ang.y = GroboAtan2(direction->x, direction->z);
    o->ang.z = length > 0.0f ? AngleFromRadians(std::asin(std::clamp(direction->y / length, -1.0f, 1.0f))) : 0;
    o->kind = uint8_t((GlobalFrameCounter + uint32_t(crt::rand() % 4)) % 4);
    o->pos = VecAdd(*followed, w->offset);
    t->display = &DisplayGroboMuzzleFlash;
    return t;
}

namespace {

void GroboMuzzleFlashExec(Task* task) {
    if (ObjectFreezeFlag != 0) return;
    FlashWork* w = GunPieceWork<FlashWork>(task);
    if (w == nullptr || task->objectWork == nullptr) return;
    task->objectWork->pos = VecAdd(*w->followed, w->offset);
    w->frame += 1;
    if (w->frame >= 3) task->exec = &FreeTask;
}

void DisplayGroboMuzzleFlash(Task* task) {
    if (task->objectWork == nullptr || vxPushMatrix() == 0) return;
    const ObjectWork* o = task->objectWork;
    vxTranslate(vxCurrentMatrix(), o->pos.x, o->pos.y, o->pos.z);
    vxRotateY(vxCurrentMatrix(), o->ang.y);
    vxRotateX(vxCurrentMatrix(), -o->ang.z);
    vxScaleTop(o->scale.x, o->scale.y, o->scale.z);
    const SentinarkData model = (o->kind & 1) == 0 ? SentinarkData::FlashModel0 : SentinarkData::FlashModel1;
    DrawGroboPart(model, {0.6f, 0.6f, 1.2f}, 0xFFFFFF80u);
    vxPopMatrix();
}

}  // namespace

// ---- Smoke ring ----

int32_t GroboSmokeRingStep(int32_t count) {
    switch (count) {
        case 4: return 0x4000;
        case 6: return 0x2AAA;
        case 8: return 0x2000;
        case 16: return 0x1000;
        default: return count > 0 ? 65536 / count : 0;
    }
}

void SpawnSmokeRing(const SmokeRingParams* params, const VxVector* centre) {
    if (params == nullptr || centre == nullptr || params->count <= 0) return;
    const int32_t step = GroboSmokeRingStep(params->count);
    const int32_t start = crt::FloatToInt(float(crt::rand()) / 32768.0f * float(step));
    for (int32_t i = 0; i < params->count; ++i) {
        const int32_t a = start + i * step;
        const VxVector p = VecAdd(*centre, GroboTurnY({0.0f, 0.0f, params->radius}, a));
        VxVector v = GroboTurnY(params->velocity, a);
        v = {v.x * params->size, v.y * params->size, v.z * params->size};
        SpawnSmokePuff(&p, &v, params->size);
    }
}
