// The enemy bomb: see enemy_bomb.h.
#include "src/enemy/enemy_bomb.h"

#include <cmath>

#include "platform/crt.h"
#include "port/vx_angle.h"
#include "port/vx_chunk.h"
#include "port/vx_object.h"
#include "port/vx_texlist.h"
#include "port/vx_view.h"
#include "src/kernel/world_freeze.h"
#include "src/land/c_colli.h"
#include "src/enemy/enemy_debris.h"
#include "src/enemy/enemy_ground.h"
#include "src/enemy/explosion/explosion.h"
#include "src/enemy/spark/spark.h"
#include "src/kernel/game_flow.h"
#include "src/land/land.h"
#include "src/object/o_ring.h"
#include "src/object/stage_lights.h"
#include "src/land/pathctrl.h"
#include "src/player/player.h"
#include "src/player/player_service.h"
#include "src/player/score.h"
#include "src/object/set.h"

namespace {

VxTexName g_bombNames[3] = {{"enemy2", 0, {}}, {"enemy3", 0, {}}, {"weapon03", 0, {}}};
VxTexlist g_bombTexlist = {g_bombNames, 3};

constexpr uint16_t kBombContactBits = 0x01 | 0x04 | 0x08;
constexpr uint16_t kBombContactSide = 0x04;
constexpr uint16_t kBombContactRests = 0x08;
constexpr uint16_t kParentBombHit = 0x200;
constexpr int kBombLight = 8;

// The state lives in the action byte, the kind in the next-action byte, the
// fuse step in the byte after it and the frame counter in the spare word.
uint8_t& State(ObjectWork* o) { return o->action; }
uint8_t Kind(const ObjectWork* o) { return o->nextAction; }
uint8_t& Fuse(ObjectWork* o) { return o->kind; }
uint16_t& Counter(ObjectWork* o) { return o->spare; }

float BombToward(float value, float goal, float step) {
    if (value < goal) return value + step < goal ? value + step : goal;
    if (value > goal) return value - step > goal ? value - step : goal;
    return value;
}

// ---- Collision sets ----

constexpr uint32_t kOff = kShapeDisabled;
const CollisionShape kBombPlainShapes[3] = {
    {0, 1, 0x70, 0x2C, 0x38A000, {0, 0, 0}, 7.2f, 3.0f, 0, 0, 0, 0},
    {19, 0, 0x70, 0xE2, 0x8000 | kOff, {0, 0, 0}, 5.0f, 0, 0, 0, 0, 0},
    {0, 1, 0x07, 0x60, 0x808400, {0, 0, 0}, 2.0f, 3.0f, 0, 0, 0, 0},
};
const CollisionShape kBombLargeShapes[3] = {
    {0, 1, 0x70, 0x2C, 0x38A000 | kOff, {0, 0, 0}, 22.0f, 15.0f, 0, 0, 0, 0},
    {19, 0, 0x70, 0xE2, 0x8000 | kOff, {0, 0, 0}, 5.0f, 0, 0, 0, 0, 0},
    {0, 1, 0x07, 0x60, 0x808400, {0, 0, 0}, 0, 0, 0, 0, 0, 0},
};
const CollisionShape kPillarShapes[4] = {
    {0, 1, 0x70, 0x2C, 0xA000 | kOff, {0, 0, 0}, 7.2f, 3.0f, 0, 0, 0, 0},
    {19, 0, 0x70, 0xE2, 0x8000 | kOff, {0, 0, 0}, 5.0f, 0, 0, 0, 0, 0},
    {0, 1, 0x07, 0x60, 0x808400, {0, 0, 0}, 3.0f, 3.0f, 0, 0, 0, 0},
    {0, 0, 0x70, 0xE2, 0x8000 | kOff, {0, 0, 0}, 5.0f, 0, 0, 0, 0, 0},
};

CollisionShape* BombShape(Task* task, int index) {
    const ObjectWork* o = task->objectWork;
    if (o == nullptr || o->collision == nullptr || o->collision->shapes == nullptr) return nullptr;
    if (index >= o->collision->shapeCount) return nullptr;
    return &o->collision->shapes[index];
}

// ---- The bomb models: boxes of our own ----

EnemyBoxModel g_models[4];  // plain, large, contact, pillar
bool g_modelsBuilt = false;

EnemyBoxModel* BombModel(int index) {
    if (!g_modelsBuilt) {
        BuildEnemyBoxModel(&g_models[0], 2.5f, 2.5f, 2.5f, 0xFF202048u);  // plain: dark blue
        BuildEnemyBoxModel(&g_models[1], 5.0f, 5.0f, 5.0f, 0xFF402060u);  // large: purple
        BuildEnemyBoxModel(&g_models[2], 2.5f, 2.5f, 2.5f, 0xFF208030u);  // contact: green
        BuildEnemyBoxModel(&g_models[3], 1.0f, 1.0f, 1.0f, 0xFFFFC040u);  // pillar: a glowing column
        g_modelsBuilt = true;
    }
    return &g_models[index];
}

// ---- Explosion ----

void ExplosionEffects(Task* task, ObjectWork* o, EnemyWork* e) {
    const bool onGround = e != nullptr && (e->flags & kEnemyOnGround) != 0;
    const VxVector still = {0.0f, 0.0f, 0.0f};
    if (Kind(o) == kBombLarge) {
        if (onGround) {
            const VxVector low = {o->pos.x, o->pos.y - 10.0f, o->pos.z};
            CreateExplosion(&low, 2);
        } else {
            CreateExplosion(&o->pos, 3);
        }
        EnemyCalls.explosionParticle(&o->pos, &still, 25.0f);
        CreateSparks(80, &o->pos, nullptr);
        SpawnEnemyScrap(48, &o->ang, &o->pos);
        EnemyCalls.playSoundAt(&o->pos, 0x401a, 0, 0, 127);
        if (TwoPlayerMode == 0) EnemyCalls.vibrate(0, 15, 0, 5);
        return;
    }
    CreateExplosion(&o->pos, onGround ? 0 : 1);
    EnemyCalls.explosionParticle(&o->pos, &still, 15.0f);
    CreateSparks(48, &o->pos, nullptr);
    SpawnEnemyScrap(16, &o->ang, &o->pos);
    EnemyCalls.playSoundAt(&o->pos, 0x4019, 0, 0, 90);
    if (Kind(o) == kBombPillar) EnemyCalls.playSoundAt(&o->pos, 0x401b, 0, 0, 10);
    if (TwoPlayerMode == 0) EnemyCalls.vibrate(0, 7, 0, 3);
    (void)task;
}

void BombExplode(Task* task) {
    ObjectWork* o = task->objectWork;
    o->scale.x = 5.0f;
    o->scale.y = 0.0f;
    Counter(o) = 0;
    if (CollisionShape* blast = BombShape(task, 1)) blast->flags &= ~kShapeDisabled;
    if (CollisionShape* body = BombShape(task, 0)) body->flags |= kShapeDisabled;
    ExplosionEffects(task, o, GetEnemyWork(task));
    if (Kind(o) == kBombPillar) {
        if (CollisionShape* column = BombShape(task, 3)) column->flags &= ~kShapeDisabled;
        State(o) = kBombPillarBlast;
    } else {
        State(o) = kBombExploding;
    }
}

// Contact: any touch for contact and pillar bombs, a side touch for the
// others; a held bomb resting on a class-2 or class-3 object goes off too.
bool ContactTest(const ObjectWork* o) {
    const uint8_t kind = Kind(o);
    if (kind == kBombContact || kind == kBombPillar) {
        if ((o->flags & kBombContactBits) != 0) return true;
    } else if ((o->flags & kBombContactSide) != 0) {
        return true;
    }
    if ((o->flags & kBombHeldFlag) != 0 && (o->flags & kBombContactRests) != 0 && o->collision != nullptr) {
        const CollisionRecord* partner = o->collision->lastPartner;
        if (partner != nullptr && (partner->collisionClass == 2 || partner->collisionClass == 3)) return true;
    }
    return false;
}

void Fall(ObjectWork* o, EnemyWork* e) {
    if (WorldFrozen()) return;
    e->velocity.y += e->acceleration.y - 0.06f;
    o->pos.x += e->velocity.x;
    o->pos.y += e->velocity.y;
    o->pos.z += e->velocity.z;
    e->acceleration = {0.0f, 0.0f, 0.0f};
}

void Surfaces(ObjectWork* o, EnemyWork* e) {
    EnemyProbeSurfaces(e, o);
    EnemyCeilingStep(e, o);
    EnemyGroundStep(e, o);
    EnemyWallStep(e, o);
}

void FlightStep(Task* task, ObjectWork* o, EnemyWork* e) {
    if (Counter(o) > 20 && ContactTest(o)) {
        BombExplode(task);
        return;
    }
    Fall(o, e);
    Surfaces(o, e);
    EnemySquashStep(e, o);
    const bool onGround = (e->flags & kEnemyOnGround) != 0;
    const uint8_t kind = Kind(o);
    if (onGround) {
        if (kind == kBombContact || kind == kBombPillar) {
            BombExplode(task);
            return;
        }
        if (std::fabs(e->velocity.y) > 0.3f) e->squashSpeed = 0.4f;  // a hard landing squashes
    }
    if ((kind == kBombPlain || kind == kBombLarge) && !WorldFrozen()) {
        // Drawn and not used: the random sequence advances by three.
        crt::rand();
        crt::rand();
        crt::rand();
    }
    if (std::fabs(e->velocity.y) <= 0.1f && onGround) {
        State(o) = kBombResting;
        Counter(o) = 0;
        Fuse(o) = 15;
    }
}

void RestStep(Task* task, ObjectWork* o, EnemyWork* e) {
    if (ContactTest(o)) {
        BombExplode(task);
        return;
    }
    const VxVector& v = e->velocity;
    const bool still = (e->flags & kEnemyOnGround) != 0 && std::sqrt(v.x * v.x + v.y * v.y + v.z * v.z) < 0.05f;
    if (!still && (o->flags & kBombHeldFlag) == 0) {
        Fall(o, e);
        Surfaces(o, e);
    }
    if (Counter(o) > Fuse(o)) {
        Counter(o) = 0;
        if (!WorldFrozen()) --Fuse(o);
    }
    if (Fuse(o) == 0) BombExplode(task);
}

// Grows the blast by one a frame up to the limit, then fades it; done below
// -1.0. Returns whether the state changed.
void BlastStep(Task* task, ObjectWork* o, float limit, bool pillar) {
    if (WorldFrozen()) return;
    if (o->scale.x < limit) {
        o->scale.x += 1.0f;
        if (CollisionShape* blast = BombShape(task, 1)) blast->a += 1.0f;
        if (pillar) {
            if (CollisionShape* column = BombShape(task, 3)) column->a += 1.0f;
        }
    } else {
        o->scale.y -= 0.05f;
        if (o->scale.y < -1.0f) {
            State(o) = kBombDone;
            Counter(o) = 0;
        }
    }
    o->ang.y += 0x100;
}

void HitReport(Task* task) {
    CollisionResetHitIterator();
    if (CollisionNextPlayerHitTask(task) == nullptr) return;
    task->spare[1] |= kParentBombHit;
    if (task->parent != nullptr && task->parent->objectWork != nullptr)
        task->parent->objectWork->flags |= kParentBombHit;
}

void DrawBombModel(EnemyBoxModel* model) { EnemyCalls.drawModel(&model->chunk); }

void BeginBombDraw(const ObjectWork* o) {
    SetStageLight(kBombLight);
    vxSetTexlist(EnemyBombTexHolder.list);
    vxPushMatrix();
    vxTranslate(vxCurrentMatrix(), o->pos.x, o->pos.y, o->pos.z);
}

void EndBombDraw() {
    vxPopMatrix();
    SetStageLight(StageLightIndexes.objectIndex);
}

}  // namespace

EnemyTexHolder EnemyBombTexHolder = {nullptr, "E_BOMTEX", &g_bombTexlist};

void LoadEnemyBombTextures() {
    LoadEnemyTexHolder(&EnemyBombTexHolder);
    LoadExplosionTextures();
}

Task* CreateEnemyBomb(Task* parent, const VxVector* position, int32_t kind, int32_t variant) {
    if (position == nullptr) return nullptr;
    if (kind == kBombRing) {
        const float r = crt::Rand01();
        if (r < 0.95f) {
            kind = kBombPlain;
        } else if (variant != kBombHeld) {
            // A ring scattered on the spot instead of a bomb.
            const VxVector at = {position->x, position->y - 10.0f, position->z};
            int32_t heading = 0;
            const int32_t player = GetNearestPlayer(position);
            const ObjectWork* target = (player == 0 || player == 1) ? PlayerObjectWorks[player] : nullptr;
            if (target != nullptr)
                heading = crt::FloatToInt(std::atan2(target->pos.x - position->x, target->pos.z - position->z) *
                                          kRadiansToAngleF) &
                          0xFFFF;
            Task* ring = CreateTobitiri(&at, heading);
            if (ring == nullptr) return nullptr;
            AddScatteredRing();
            return ring;
        }
    }
    if (kind < kBombPlain || kind > kBombRing) return nullptr;
    Task* task = parent != nullptr ? CreateChildTask(kTaskWorkObject, &EnemyBombExecutor, parent)
                                   : CreateTaskWithWorks(kTaskWorkObject, 3, &EnemyBombExecutor, "EnemyBombExecutor");
    if (task == nullptr) return nullptr;
    if (task->objectWork == nullptr) {
        FreeTask(task);
        return nullptr;
    }
    task->objectWork->nextAction = uint8_t(kind);
    task->objectWork->pos = *position;
    SetupEnemyBomb(task, variant);
    LoadEnemyBombTextures();
    return task;
}

void SetupEnemyBomb(Task* task, int32_t variant) {
    if (task == nullptr || task->objectWork == nullptr) return;
    ObjectWork* o = task->objectWork;
    const uint8_t kind = Kind(o);
    EnemyWork* e = nullptr;
    if (kind != kBombRing) {
        const CollisionShape* shapes = kind == kBombLarge    ? kBombLargeShapes
                                       : kind == kBombPillar ? kPillarShapes
                                                             : kBombPlainShapes;
        const int32_t count = kind == kBombPillar ? 4 : 3;
        if (CollisionInit(task, shapes, count, 3) != 0 && o->collision != nullptr) {
            o->collision->flags &= uint16_t(~kCollisionNearList);
            o->collision->radius = 40.0f;
        }
        e = AllocEnemyWork(task);
        if (e == nullptr) return;  // the task frees itself on its next exec
    }
    int32_t heading = o->ang.y;
    if (variant == kBombLob) {
        const int32_t player = GetNearestPlayer(&o->pos);
        const ObjectWork* target = (player == 0 || player == 1) ? PlayerObjectWorks[player] : nullptr;
        float speed = 0.0f;
        // Without a player to aim at the bomb keeps its facing and only rises.
        if (target != nullptr) {
            const float dx = target->pos.x - o->pos.x, dy = target->pos.y - o->pos.y, dz = target->pos.z - o->pos.z;
            heading = crt::FloatToInt(std::atan2(dx, dz) * kRadiansToAngleF) & 0xFFFF;
            const float distance = std::sqrt(dx * dx + dy * dy + dz * dz);
            speed = distance * 0.013f;
            if (speed > 1.2f) speed = 1.2f;
        }
        o->ang.y = heading;
        if (e != nullptr) {
            const float radians = float(heading) / kRadiansToAngleF;
            e->velocity = {speed * std::sin(radians), 2.0f, speed * std::cos(radians)};
        }
    } else if (e != nullptr) {
        e->velocity = {0.0f, 0.0f, 0.0f};
        EnemyCalls.playSoundAt(&o->pos, 0x4004, 0, 0, 0);
    }
    if (kind == kBombPlain) SetObjectContactKind(o, 10);
    if (kind == kBombLarge) SetObjectContactKind(o, 12);
    o->flags &= uint16_t(~kBombHeldFlag);
    Counter(o) = 0;
    task->spare[1] = 0;
    o->ang.x = crt::FloatToInt(crt::Rand01() * 65536.0f);
    o->ang.z = crt::FloatToInt(crt::Rand01() * 65536.0f);
    if (e != nullptr) {
        e->float0 = kind == kBombLarge ? 0.5f : 1.0f;
        e->probeOffset = {0.0f, 0.0f, 0.0f};
        if (kind == kBombLarge) {
            e->ceilingClearance = 12.0f;
            e->wallRadius = 10.0f;
            e->groundOffset = -10.0f;
        } else {
            e->ceilingClearance = 3.0f;
            e->wallRadius = 3.0f;
            e->groundOffset = -3.0f;
        }
        e->wallBounce = 0.7f;
        e->groundBounce = 0.5f;
        e->groundFriction = 0.5f;
        e->float7 = 0.7f;
        e->turnStep = 224;
        e->targetAngle = heading;
        e->motion.frame = 0.0f;
        e->home = o->pos;
    }
    o->scale = {1.0f, 1.0f, 1.0f};
    if (variant == kBombHeld) {
        o->scale.x = 0.0f;
        o->scale.y = 0.0f;
        o->flags |= kBombHeldFlag;
        State(o) = kBombWaiting;
    } else {
        State(o) = kBombFlying;
    }
    if (kind != kBombRing) task->destructor = &EnemyDestructor;
    switch (kind) {
        case kBombPlain:
        case kBombLarge: task->display = &DisplayEnemyBomb; break;
        case kBombContact:
        case kBombPillar: task->display = &DisplayContactBomb; break;
        default: task->display = &DisplayRingBomb; break;
    }
    // A ring has no blast of its own: it cannot explode.
    if (variant == kBombExplodeNow && kind != kBombRing) BombExplode(task);
}

void EnemyBombExecutor(Task* task) {
    ObjectWork* o = task->objectWork;
    if (o == nullptr) {
        task->exec = &FreeTask;
        return;
    }
    if (CheckRangeOutDefault(task) != 0) return;
    if (task->parent != nullptr && task->parent->exec == &FreeTask) {
        task->exec = &FreeTask;
        return;
    }
    const uint8_t kind = Kind(o);
    EnemyWork* e = kind != kBombRing ? GetEnemyWork(task) : nullptr;
    const bool frozen = WorldFrozen();
    switch (State(o)) {
        case kBombFlying:
            // A ring has no EnemyWork: it never flies or rests on its own.
            if (e == nullptr) break;
            FlightStep(task, o, e);
            if (State(o) == kBombResting) task->display = &DisplayRestingBomb;
            else if (State(o) == kBombExploding) task->display = nullptr;
            else if (State(o) == kBombPillarBlast) task->display = &DisplayPillarBlast;
            break;
        case kBombResting:
            if (e == nullptr) break;
            RestStep(task, o, e);
            if (State(o) == kBombExploding) task->display = nullptr;
            else if (State(o) == kBombPillarBlast) task->display = &DisplayPillarBlast;
            break;
        case kBombExploding:
        case kBombPillarBlast: {
            const uint8_t was = State(o);
            if (was == kBombExploding) BlastStep(task, o, kind == kBombLarge ? 37.5f : 25.0f, false);
            else BlastStep(task, o, 25.0f, true);
            HitReport(task);
            if (State(o) != was) {
                task->exec = &FreeTask;
                return;
            }
            break;
        }
        case kBombWaiting:
            if ((o->flags & kBombHeldFlag) == 0) State(o) = kBombFlying;
            if (frozen) return;  // a time stop halts the growth too
            if (kind == kBombLarge && e != nullptr) e->float0 = BombToward(e->float0, 2.0f, 0.2f);
            o->scale.x = BombToward(o->scale.x, 1.0f, 0.1f);
            o->scale.y = BombToward(o->scale.y, 1.0f, 0.1f);
            return;
        default: break;
    }
    if (kind == kBombLarge && e != nullptr && !frozen) {
        ++e->work5;
        e->float0 = BombToward(e->float0, 2.0f, 0.2f);
        if (CollisionShape* body = BombShape(task, 2)) {
            body->a = BombToward(body->a, 9.0f, 0.45f);
            body->b = BombToward(body->b, 10.0f, 0.5f);
        }
    }
    if ((o->flags & kBombHeldFlag) == 0) {
        if (kind != kBombRing) CollisionRegister(task);
        if (!WorldFrozen()) ++Counter(o);
    }
}

// ---- Displays ----

void DisplayEnemyBomb(Task* task) {
    const ObjectWork* o = task->objectWork;
    if (o == nullptr) return;
    const EnemyWork* e = GetEnemyWork(task);
    BeginBombDraw(o);
    if (Kind(o) == kBombLarge) {
        const float s = e != nullptr ? e->float0 : 1.0f;
        vxScale(vxCurrentMatrix(), o->scale.x * s, o->scale.y * s, o->scale.x * s);
        DrawBombModel(BombModel(1));
    } else {
        vxScale(vxCurrentMatrix(), o->scale.x, o->scale.y, o->scale.x);
        DrawBombModel(BombModel(0));
    }
    EndBombDraw();
}

void DisplayRestingBomb(Task* task) {
    ObjectWork* o = task->objectWork;
    if (o == nullptr) return;
    const EnemyWork* e = GetEnemyWork(task);
    const BombFlash flash = BeginBombFlash(Counter(o) <= 2);
    BeginBombDraw(o);
    if (Kind(o) == kBombLarge) {
        const float s = e != nullptr ? e->float0 : 1.0f;
        vxScale(vxCurrentMatrix(), s, s, s);
        DrawBombModel(BombModel(1));
    } else {
        DrawBombModel(BombModel(0));
    }
    EndBombDraw();
    EndBombFlash(flash);
}

BombFlash BeginBombFlash(bool flash) {
    BombFlash saved{flash, VxDrawFlags, {}};
    for (int i = 0; i < 4; ++i) saved.override[i] = VxColorOverride[i];
    if (flash) {
        // Red: the override added to the material colour, red up and the rest down.
        EnemyCalls.materialColour(1.0f, 2.0f, -2.0f, -2.0f);
        VxDrawFlags = (VxDrawFlags & ~kVxDrawColorReplace) | kVxDrawColorAdd;
    }
    return saved;
}

void EndBombFlash(const BombFlash& saved) {
    if (!saved.flash) return;
    vxApplyFog();  // the flash's colour words are put back below; the fog is set again
    VxDrawFlags = saved.flags;
    for (int i = 0; i < 4; ++i) VxColorOverride[i] = saved.override[i];
}

void DisplayContactBomb(Task* task) {
    const ObjectWork* o = task->objectWork;
    if (o == nullptr) return;
    BeginBombDraw(o);
    vxScale(vxCurrentMatrix(), o->scale.x, o->scale.y, o->scale.x);
    DrawBombModel(BombModel(2));
    EndBombDraw();
}

void DisplayRingBomb(Task* task) {
    const ObjectWork* o = task->objectWork;
    if (o == nullptr || RingLodModels[0] == nullptr || !vxPushMatrix()) return;
    vxTranslate(vxCurrentMatrix(), o->pos.x, o->pos.y, o->pos.z);
    vxScale(vxCurrentMatrix(), o->scale.x, o->scale.y, o->scale.x);
    EnemyCalls.drawModel(RingLodModels[0]);
    vxPopMatrix();
}

void DisplayPillarBlast(Task* task) {
    const ObjectWork* o = task->objectWork;
    if (o == nullptr || !vxPushMatrix()) return;
    vxTranslate(vxCurrentMatrix(), o->pos.x, o->pos.y + 5.0f, o->pos.z);
    vxScale(vxCurrentMatrix(), o->scale.x, 10.0f, o->scale.x);
    vxDrawChunkObject(&BombModel(3)->node);
    vxPopMatrix();
}
