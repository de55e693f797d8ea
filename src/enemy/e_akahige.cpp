// E AKAHIGE, the hovering gunship, and its missiles: see e_akahige.h.
#include "src/enemy/e_akahige.h"

#include <cmath>
#include <cstring>

#include "platform/crt.h"
#include "platform/win_debug.h"
#include "port/vx_angle.h"
#include "port/vx_chunk.h"
#include "port/vx_motion.h"
#include "port/vx_object.h"
#include "port/vx_texlist.h"
#include "port/vx_view.h"
#include "src/enemy/e_dosk.h"
#include "src/enemy/enemy.h"
#include "src/enemy/enemy_carried.h"
#include "src/enemy/enemy_debris.h"
#include "src/enemy/enemy_light.h"
#include "src/enemy/enemy_sight.h"
#include "src/enemy/explosion/explosion.h"
#include "src/enemy/spark/spark.h"
#include "src/kernel/game_flow.h"
#include "src/kernel/main_gc.h"
#include "src/kernel/memory.h"
#include "src/kernel/world_freeze.h"
#include "src/land/c_colli.h"
#include "src/object/ef_tint.h"
#include "src/object/set.h"
#include "src/object/stage_lights.h"
#include "src/player/player_service.h"
#include "src/player/score.h"
#include "src/sound/sound.h"

namespace {

// The placement slot's flag: the gunship has fired its missiles (cleared
// when it loads, so it fires again once placed again).
constexpr uint16_t kSlotFired = 0x0004;
constexpr uint16_t kAkahigeHitFlag = 0x4;
constexpr uint8_t kAkahigeBlastPop = 5;
static_assert(kAkahigeReturnRequest == kCarrierReturnRequest && kAkahigePlayerNear == kCarrierPlayerNear,
              "the gunship's flags are the carriers' flags");

// The list's entries are not given by the design; these match the sample
// tree's archive.
VxTexName g_akahigeNames[5] = {
    {"enemy2", 0, {}}, {"enemy_01", 0, {}}, {"gun01", 0, {}}, {"gun_logo001", 0, {}}, {"gun_num06", 0, {}}};
VxTexlist g_akahigeList = {g_akahigeNames, 5};

// ---- Bodies ----

// The two bodies (hull along the model's z, the front, with a fin and a
// variant part: a short rack for three missiles, a long one for six) and the
// missile (a body and a fin ring its key animation spins).
struct AkahigeTree {
    EnemyBlockModel hull, fin, rack;
    VxObject nodes[3];
    VxChunkModel* pieces[4];
};
struct AkahigeBodies {
    AkahigeTree trees[2];
    EnemyBlockModel missileBody, missileFins;
    VxObject missileNodes[2];
    VxAngle3Key keys[3];
};

AkahigeBodies* AkahigeModels() {
    static AkahigeBodies* bodies = [] {
        static AkahigeBodies b;
        for (int v = 0; v < 2; ++v) {
            AkahigeTree& m = b.trees[v];
            const uint8_t* c = kAkahigeBodyColours[v];
            BuildEnemyBlockModel(&m.hull, {0, 0, -8}, {8, 7, 16}, c[0], c[1], c[2]);
            BuildEnemyBlockModel(&m.fin, {0, 10, -18}, {1, 4, 5}, 60, 60, 60);
            BuildEnemyBlockModel(&m.rack, {0, 0, -16}, v == 0 ? VxVector{12, 2, 3} : VxVector{14, 14, 3}, 200, 200,
                                 200);
            InitEnemyModelNode(&m.nodes[0], &m.hull.model);
            InitEnemyModelNode(&m.nodes[1], &m.fin.model);
            InitEnemyModelNode(&m.nodes[2], &m.rack.model);
            m.nodes[0].child = &m.nodes[1];
            m.nodes[1].sibling = &m.nodes[2];
            m.pieces[0] = &m.hull.model;
            m.pieces[1] = &m.fin.model;
            m.pieces[2] = &m.rack.model;
            m.pieces[3] = nullptr;
        }
        BuildEnemyBlockModel(&b.missileBody, {0, 0, 0}, {2.0f, 2.0f, 6.0f}, kAkahigeMissileColour[0],
                             kAkahigeMissileColour[1], kAkahigeMissileColour[2]);
        BuildEnemyBlockModel(&b.missileFins, {0, 0, -5}, {3.5f, 0.6f, 1.0f}, 250, 250, 250);
        InitEnemyModelNode(&b.missileNodes[0], &b.missileBody.model);
        InitEnemyModelNode(&b.missileNodes[1], &b.missileFins.model);
        b.missileNodes[0].child = &b.missileNodes[1];
        b.keys[0] = {0, 0, 0, 0};
        b.keys[1] = {15, 0, 0, 0x8000};
        b.keys[2] = {30, 0, 0, 0x10000};
        return &b;
    }();
    return bodies;
}

// ---- Collision ----

const CollisionShape kGunshipShapes[2] = {
    {0, kShapeSphere, 0x07, 0x21, 0x00100400, {-10.0f, 0.0f, 0.0f}, 12.0f, 0.0f, 0.0f, 0, 0, 0},
    {0, kShapeSphere, 0x07, 0x21, 0x00580400, {-21.0f, 0.0f, 0.0f}, 4.0f, 0.0f, 0.0f, 0, 0, 0},
};
const CollisionShape kMissileShapes[2] = {
    {0, kShapeSphere, 0x07, 0x21, 0x00100400, {0.0f, 0.0f, 0.0f}, 5.0f, 0.0f, 0.0f, 0, 0, 0},
    {0, kShapeSphere, 0x70, 0xEE, 0x00000010, {0.0f, 0.0f, 0.0f}, 5.0f, 0.0f, 0.0f, 0, 0, 0},
};

// ---- Gunship ----

bool SlotFired(const Task* task) { return task->setEntry != nullptr && (task->setEntry->flags & kSlotFired) != 0; }

// Variant 0 (three missiles) flies on side jets too.
bool AkahigeSideJets(const ObjectWork* o) { return EnemyVariant(o) == 0; }

// The damage test: true when the gunship was destroyed this frame.
bool AkahigeDamage(Task* task, ObjectWork* o, EnemyWork* e) {
    const bool hullHit = (o->flags & kAkahigeHullHit) != 0;
    const bool hit = EnemyCheckDamage(o, e) != 0;
    if (!hit && !hullHit) return false;
    if (!hullHit && DropKind6Hit(task, o, e, AkahigeCalls.kind6Hit)) return false;
    const int32_t variant = EnemyVariant(o);
    o->action = kAkahigeDestroyed;
    CollisionDisableShape(task, 0);
    o->spare = 0;
    e->home = o->pos;
    AkahigeCalls.spawnDebris(o, AkahigeDebrisPieces(variant), AkahigeTexHolder.list);
    const int32_t points = variant == 1 ? 200 : 100;
    AkahigeCalls.countDestructed(AkahigeCalls.spinAttack(task) != 0 ? 2 * points : points);
    EnemyDefeated(o, e);
    o->flags |= kAkahigeHullHit;
    AkahigeCalls.debugLine("E AKAHIGE: defeated\n");
    GiveCaughtEnemyBall(e, AkahigeCalls.createBall, AkahigeModelTree(variant), AkahigeTexHolder.list, 0.1f);
    return true;
}

void AkahigePatrolStep(Task* task, ObjectWork* o, EnemyWork* e) {
    const bool near = CarrierCruise(o, e, SlotFired(task), AkahigeSideJets(o), AkahigeCalls.createJet);
    if (AkahigeDamage(task, o, e)) return;
    if (!WorldFrozen()) o->spare = uint16_t(o->spare + 1);
    if (!near || SlotFired(task) || !CarrierSeesPlayerAhead(o)) return;
    o->action = kAkahigeAttack;
    o->spare = 0;
    if (task->setEntry != nullptr) task->setEntry->flags |= kSlotFired;
    AkahigeCalls.debugLine("E AKAHIGE: launch\n");
}

void AkahigeAttackStep(Task* task, ObjectWork* o, EnemyWork* e) {
    if (AkahigeDamage(task, o, e)) return;
    if (!WorldFrozen()) {
        o->spare = uint16_t(o->spare + 1);
        if (std::fabs(e->float1) >= 10.0f) CarrierJets(o, -27.0f, true, AkahigeSideJets(o), AkahigeCalls.createJet);
    }
    if ((o->flags & kAkahigeMissileHoming) != 0) {
        SetObjectWorkFlag(o, kAkahigeMissileHoming, false);
        o->action = kAkahigePatrol;
    }
}

void CreateMissiles(Task* task) {
    const ObjectWork* go = task->objectWork;
    const int32_t count = EnemyVariant(go) == 1 ? 6 : 3;
    for (int32_t i = 0; i < count; ++i) {
        Task* t = CreateChildTask(kTaskWorkObject, &AkahigeMissileExec, task);
        if (t == nullptr) return;
        ObjectWork* o = t->objectWork;
        MountCarriedChild(o, go, i);
        if (CollisionInit(t, kMissileShapes, 2, 2) == 0) {
            t->exec = &FreeTask;
            continue;
        }
        CollisionCalcRadius(t);
        EnemyWork* e = AllocEnemyWork(t);
        if (e == nullptr) continue;
        SetCarriedChildSurfaces(e, o);
        e->float7 = 0.7f;
        t->display = &DisplayAkahigeMissile;
        t->destructor = &EnemyDestructor;
    }
}

bool AkahigeLoad(Task* task, ObjectWork* o) {
    CarrierPatrolBox* box = AllocCarrierPatrolBox(task, "e_akahige", 206);
    if (box == nullptr) return false;
    EnemyWork* e = AllocEnemyWorkWithId(task);
    if (e == nullptr) return false;
    const int32_t variant = AkahigeVariantOfScale(o->scale.x);
    o->nextAction = uint8_t(variant);
    if (CollisionInit(task, kGunshipShapes, 2, 3) == 0) return false;
    e->motion.object = AkahigeModelTree(variant);
    FillCarrierPatrolBox(box, o);
    e->float1 = o->scale.y + 60.0f;
    const float reach = o->scale.z + 60.0f;
    e->sightRange2 = reach * reach;
    e->nearRange2 = reach * reach;
    o->scale.y = 2.0f;
    o->ang.x = 0;
    o->ang.z = 0;
    e->flags |= kEnemyDeathBurst | kEnemyDropsDrive;
    e->sightAngle = 29127;
    e->turnStep = 768;
    e->velocity.x = 0.4f;
    e->work8 = 0;
    e->home = o->pos;
    o->action = kAkahigePatrol;
    task->display = &DisplayAkahige;
    task->destructor = &EnemyTaskSoundDestructor;
    LoadEnemyLightTextures();
    LoadEnemyJetTextures();
    LoadExplosionTextures();
    LoadEnemyTexHolder(&AkahigeTexHolder);
    return true;
}

// ---- Missiles ----

// A missile of the same volley not yet exploded (on the hull or launched)
// and younger than 15 frames.
bool YoungMissile(const Task* c) {
    const ObjectWork* s = c->objectWork;
    return c->exec == &AkahigeMissileExec && (s->action == kMissileOnHull || s->action == kMissileLaunched) &&
           s->spare < 15;
}
bool YoungSiblingNearby(Task* task) { return CarriedSiblingNear(task, &YoungMissile); }

void MissileSound(const ObjectWork* o, int32_t effect, int32_t volume) {
    AkahigeCalls.soundTimedAt(&o->pos, effect, EnemySoundOwner(o), 1, volume, 40);
}

// The contact explosion (g: on the ground).
void ContactExplosion(Task* task, ObjectWork* o, bool ground) {
    if (YoungSiblingNearby(task)) {
        o->nextAction = ground ? 8 : 9;
        AkahigeCalls.createExplosion(&o->pos, o->nextAction);
        return;
    }
    o->nextAction = ground ? 0 : 1;
    AkahigeCalls.createExplosion(&o->pos, o->nextAction);
    AkahigeCalls.createSparks(&o->pos, 20);
    MissileSound(o, 0x4019, 90);
    AkahigeCalls.explosionParticle(&o->pos, 15.0f);
}

void AkahigeExplode(Task* task, ObjectWork* o, const EnemyWork* e) {
    StartCarriedBlast(task, o);
    ContactExplosion(task, o, (e->flags & kEnemyOnGround) != 0);
    o->action = kMissileLargeBlast;
    o->spare = 0;
}

// The hit test: true when the missile exploded.
bool MissileHit(Task* task, ObjectWork* o, EnemyWork* e) {
    if (o->action == kMissileOnHull && (o->flags & kAkahigeHitFlag) != 0 &&
        DropKind6Hit(task, o, e, AkahigeCalls.kind6Hit))
        return false;
    const bool contactBit = (o->flags & kAkahigeHitFlag) != 0;
    const bool hit = EnemyCheckDamage(o, e) != 0;
    const bool touched = AkahigeCalls.playerTouch(task) != 0;
    if (!hit && !touched) return false;
    StartCarriedBlast(task, o);
    if (e->heldObject != nullptr || (e->flags & kEnemyHitByPlayer) != 0 || touched || !contactBit) {
        o->nextAction = kAkahigeBlastPop;
        AkahigeCalls.createExplosion(&o->pos, kAkahigeBlastPop);
        AkahigeCalls.createSparks(&o->pos, 8);
        MissileSound(o, 0x4019, 90);
        o->action = kMissileSmallBlast;
        if (e->heldObject != nullptr) EnemyCalls.releaseHeldObject(&e->heldObject);
    } else {
        ContactExplosion(task, o, (e->flags & kEnemyOnGround) != 0);
        o->action = kMissileLargeBlast;
    }
    o->spare = 0;
    return true;
}

VxVector Mount(const ObjectWork* o) { return o->scale; }

}  // namespace

const uint8_t kAkahigeBodyColours[2][3] = {{180, 30, 30}, {120, 20, 60}};
const uint8_t kAkahigeMissileColour[3] = {240, 140, 20};

EnemyTexHolder AkahigeTexHolder = {nullptr, "E_AKAHIGETEX", &g_akahigeList};

namespace {
uint8_t RealTimedAt(const VxVector* p, int32_t effect, uint32_t owner, int32_t priority, int32_t volume,
                    int32_t frames) {
    return PlaySoundEffectTimedAt(owner, p, effect, priority, volume, frames);
}
constexpr AkahigeOutsideCalls kRealAkahigeCalls = {
    &PlaySoundEffectOnceAt, &RealTimedAt,
    &CountDestructedEnemy,  &SpawnEnemyDebris,
    &CreateEnemyBall,       &CreateEnemyLight,
    &CreateCarrierJet,      &CreateCarriedExplosion,
    &CreateCarriedSparks,   &CarriedExplosionParticle,
    &IsTaskHitBySpinAttack, &CarriedPlayerTouch,
    &CarriedKind6Hit,       &win::OutputDebugString,
};
}  // namespace

AkahigeOutsideCalls AkahigeCalls = kRealAkahigeCalls;
void ResetAkahigeCalls() { AkahigeCalls = kRealAkahigeCalls; }

int32_t AkahigeVariantOfScale(float scaleX) { return crt::FloatToInt(scaleX) == 1 ? 1 : 0; }

VxObject* AkahigeModelTree(int32_t variant) { return &AkahigeModels()->trees[variant == 1 ? 1 : 0].nodes[0]; }
VxChunkModel* const* AkahigeDebrisPieces(int32_t variant) {
    return AkahigeModels()->trees[variant == 1 ? 1 : 0].pieces;
}
VxObject* AkahigeMissileModel() { return &AkahigeModels()->missileNodes[0]; }

void EnemyAkahigeExec(Task* task) {
    if (task == nullptr) return;
    ObjectWork* o = task->objectWork;
    if (o == nullptr) {
        task->exec = &FreeTask;
        return;
    }
    if (o->action != kAkahigeLoad && CheckRangeOutDefault(task) != 0) return;
    EnemyWork* e = GetEnemyWork(task);
    switch (o->action) {
        case kAkahigeLoad:
            if (task->setEntry != nullptr) task->setEntry->flags = uint16_t(task->setEntry->flags & ~kSlotFired);
            if (!AkahigeLoad(task, o)) {
                task->exec = &FreeTask;
                return;
            }
            task->exec = &EnemyAkahigeExec;
            CreateMissiles(task);
            e = GetEnemyWork(task);
            break;
        case kAkahigePatrol: AkahigePatrolStep(task, o, e); break;
        case kAkahigeAttack: AkahigeAttackStep(task, o, e); break;
        case kAkahigeDestroyed: o->action = kAkahigeLeaving; break;
        case kAkahigeLeaving: DestroySetObject(task); return;
        default: break;
    }
    if (e == nullptr) {
        task->exec = &FreeTask;
        return;
    }
    const bool destroyed = o->action == kAkahigeDestroyed || o->action == kAkahigeLeaving;
    CarrierFrameEnd(task, o, e, destroyed, AkahigeCalls.createLight, AkahigeCalls.soundOnceAt);
}

void AkahigeMissileExec(Task* task) {
    ObjectWork* o = task->objectWork;
    EnemyWork* e = GetEnemyWork(task);
    if (o == nullptr || e == nullptr) {
        task->exec = &FreeTask;
        return;
    }
    if (CarriedChildLost(task, kAkahigeHullHit)) return;
    Task* gunship = task->parent;
    ObjectWork* go = gunship != nullptr ? gunship->objectWork : nullptr;
    const CarrierPatrolBox* box = GetCarrierPatrolBox(gunship);
    switch (o->action) {
        case kMissileOnHull:
            if (MissileHit(task, o, e)) {
                if (go != nullptr) go->flags |= kAkahigeHullHit;
                break;
            }
            if (go == nullptr) break;
            PlaceCarriedChild(o, go, Mount(o));
            if (go->action == kAkahigeAttack) {
                o->action = kMissileLaunched;
                o->spare = 0;
                OpenCarriedChild(o);
                MissileSound(o, 0x4012, 10);
            }
            break;
        case kMissileLaunched:
            if (MissileHit(task, o, e)) break;
            if (go != nullptr && !WorldFrozen() && o->spare <= 70) DriftCarriedChild(o, go, Mount(o));
            if (CarriedChildContact(task, o, e, box)) {
                AkahigeExplode(task, o, e);
                break;
            }
            if (o->spare >= 180) {
                o->action = kMissileHoming;
                o->spare = 0;
                if (go != nullptr) go->flags |= kAkahigeMissileHoming;
                MissileSound(o, 0x4013, 90);
            }
            break;
        case kMissileHoming: {
            if (MissileHit(task, o, e)) break;
            const bool contact = CarriedChildHome(task, o, e, box, WorldFrozen());
            if (contact || o->spare > 300) AkahigeExplode(task, o, e);
            break;
        }
        case kMissileLargeBlast:
        case kMissileSmallBlast:
            if (CarriedBlastStep(task, o, o->action == kMissileLargeBlast, WorldFrozen())) o->action = kMissileOver;
            break;
        default: break;
    }
    CarriedChildFrameEnd(task, o, e, o->action == kMissileOver, WorldFrozen());
}

void DisplayAkahige(Task* task) {
    const ObjectWork* o = task->objectWork;
    if (o == nullptr || o->action == kAkahigeLoad || o->action >= kAkahigeDestroyed) return;
    DrawCarrierBody(o, AkahigeTexHolder.list, AkahigeModelTree(EnemyVariant(o)));
}

namespace {
// The drawing missiles of a gunship: the first and the last of its children
// that draw as missiles (a run of one gunship's missiles shares the light,
// the texture list and the pushed matrix).
void MissileRun(const Task* task, const Task** first, const Task** last) {
    *first = *last = task;
    const Task* gunship = task->parent;
    if (gunship == nullptr || gunship->child == nullptr) return;
    const Task* head = gunship->child;
    const Task* c = head;
    *first = nullptr;
    do {
        if (c->display == &DisplayAkahigeMissile && c->objectWork != nullptr) {
            if (*first == nullptr) *first = c;
            *last = c;
        }
        c = c->next;
    } while (c != nullptr && c != head);
    if (*first == nullptr) *first = *last = task;
}
uint32_t g_keyFrame = 0xFFFFFFFFu;
uint8_t g_akahigeSavedFog = 0;
}  // namespace

void DisplayAkahigeMissile(Task* task) {
    const ObjectWork* o = task->objectWork;
    const EnemyWork* e = GetEnemyWork(task);
    if (o == nullptr || e == nullptr || o->action > kMissileHoming) return;
    const Task *first = nullptr, *last = nullptr;
    MissileRun(task, &first, &last);
    AkahigeBodies* b = AkahigeModels();
    if (task == first) {
        SetStageLight(8);
        vxSetTexlist(AkahigeTexHolder.list);
        g_akahigeSavedFog = vxFogSettings.enable;
        if (vxPushMatrix() == 0) return;
    } else if (vxPushMatrix() == 0) {
        return;
    }
    // The key animation once per game frame, at the missile's timer.
    if (g_keyFrame != GlobalFrameCounter) {
        g_keyFrame = GlobalFrameCounter;
        VxAngle3 spin = {0, 0, 0};
        vxEvalAngle3Keys(b->keys, 3, float(uint16_t(e->timer) % 30u), &spin);
        b->missileNodes[1].ang[0] = spin.x;
        b->missileNodes[1].ang[1] = spin.y;
        b->missileNodes[1].ang[2] = spin.z;
    }
    const bool noFog = CurrentStage == 27 && o->action != kMissileOnHull;
    if (noFog != (vxFogSettings.enable == 0)) {
        vxFogSettings.enable = noFog ? 0 : g_akahigeSavedFog;
        vxApplyFog();
    }
    vxTranslateTop(&o->pos);
    const int32_t yaw = o->ang.y & 0xFFFF;
    if (yaw != 0xC000) vxRotateYTop((yaw + 0x4000) & 0xFFFF, nullptr);
    vxRotateXTop((-o->ang.x) & 0xFFFF, nullptr);
    vxRotateZTop(o->ang.z & 0xFFFF, nullptr);
    vxResetChunkDrawState();
    vxWalkObjectTree(&b->missileNodes[0], &vxChunkNodeCallback);
    vxPopMatrix();
    if (task == last) {
        if (vxFogSettings.enable != g_akahigeSavedFog) {
            vxFogSettings.enable = g_akahigeSavedFog;
            vxApplyFog();
        }
        SetStageLight(StageLightIndexes.objectIndex);
    }
}
