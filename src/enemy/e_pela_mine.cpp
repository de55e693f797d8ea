// E PELA's carried mines: see e_pela_mine.h.
#include "src/enemy/e_pela_mine.h"

#include <cstring>

#include "port/vx_motion.h"
#include "port/vx_object.h"
#include "port/vx_texlist.h"
#include "port/vx_view.h"
#include "src/enemy/e_dosk.h"
#include "src/enemy/e_pela.h"
#include "src/enemy/enemy.h"
#include "src/enemy/enemy_carried.h"
#include "src/enemy/enemy_sight.h"
#include "src/kernel/world_freeze.h"
#include "src/land/c_colli.h"
#include "src/object/set.h"
#include "src/object/stage_lights.h"

namespace {

constexpr uint16_t kPelaMineHitFlag = 0x4;

// Blast kinds kept in the variant byte once a mine bursts.
constexpr uint8_t kPelaMineBlastPop = 5;

const CollisionShape kMineShapes[2] = {
    {0, kShapeSphere, 0x07, 0x21, 0x00100400, {0.0f, 0.0f, 0.0f}, 5.0f, 0.0f, 0.0f, 0, 0, 0},
    {0, kShapeSphere, 0x70, 0xEE, 0x00000010, {0.0f, 0.0f, 0.0f}, 5.0f, 0.0f, 0.0f, 0, 0, 0},
};

// The sound owner of the mines: the carrier's ObjectWork key offset by an
// index that turns 0, 1, 2 (a key, never an address to read).
uint32_t SoundOwner(const Task* carrier) {
    static uint32_t rotating = 0;
    const uint32_t index = rotating;
    rotating = (rotating + 1) % 3;
    const ObjectWork* co = carrier != nullptr ? carrier->objectWork : nullptr;
    return EnemySoundOwner(co) + index;
}

// ---- Model ----

// The mine: a dark core and a ring of studs that its key animation spins
// about the model's z axis (one turn in 60 frames).
struct MineModel {
    EnemyBlockModel core, studs;
    VxObject nodes[2];
    VxAngle3Key keys[4];
};

MineModel* PelaMineModel() {
    static MineModel* model = [] {
        static MineModel m;
        BuildEnemyBlockModel(&m.core, {0, 0, 0}, {3.5f, 3.5f, 3.5f}, kNamieMineColour[0], kNamieMineColour[1],
                             kNamieMineColour[2]);
        BuildEnemyBlockModel(&m.studs, {0, 0, 0}, {5.0f, 1.2f, 1.2f}, 240, 200, 40);
        InitEnemyModelNode(&m.nodes[0], &m.core.model);
        InitEnemyModelNode(&m.nodes[1], &m.studs.model);
        m.nodes[0].child = &m.nodes[1];
        m.keys[0] = {0, 0, 0, 0};
        m.keys[1] = {20, 0, 0, 0x5555};
        m.keys[2] = {40, 0, 0, 0xAAAA};
        m.keys[3] = {60, 0, 0, 0x10000};
        return &m;
    }();
    return model;
}

// ---- Blasts ----

// Whether another mine of the same carrier burst with a large explosion
// (display removed, variant byte 0 or 1) less than 15 frames ago within 30.
bool FreshLargeBurst(const Task* c) {
    const ObjectWork* s = c->objectWork;
    return c->exec == &NamieMineExec && c->display == nullptr &&
           (s->action == kMineLargeBlast || s->action == kMineSmallBlast) && s->nextAction <= 1 && s->spare < 15;
}
bool LargeBurstNearby(Task* task) { return CarriedSiblingNear(task, &FreshLargeBurst); }

// The burst of a detonation or of a plain hit: a tiny explosion next to a
// sibling's fresh large one, else a large explosion with its sparks, sound
// and particle. The variant byte takes the explosion kind.
void Burst(Task* task, ObjectWork* o, const EnemyWork* e) {
    const bool ground = (e->flags & kEnemyOnGround) != 0;
    if (LargeBurstNearby(task)) {
        o->nextAction = ground ? 8 : 9;
        NamieCalls.createExplosion(&o->pos, o->nextAction);
        return;
    }
    o->nextAction = ground ? 0 : 1;
    NamieCalls.createExplosion(&o->pos, o->nextAction);
    NamieCalls.createSparks(&o->pos, 20);
    NamieCalls.soundOnceAt(&o->pos, 0x4019, SoundOwner(task->parent), 110, 120);
    NamieCalls.explosionParticle(&o->pos, 15.0f);
}

void Detonate(Task* task, ObjectWork* o, EnemyWork* e) {
    StartCarriedBlast(task, o);
    Burst(task, o, e);
    o->action = kMineLargeBlast;
    o->spare = 0;
}

// The damage test of actions 0 to 2: true when the mine exploded.
bool PelaMineDamage(Task* task, ObjectWork* o, EnemyWork* e) {
    if (o->action == kMineCarried && (o->flags & kPelaMineHitFlag) != 0 &&
        DropKind6Hit(task, o, e, NamieCalls.kind6Hit))
        return false;
    const bool hit = EnemyCheckDamage(o, e) != 0;
    const bool touched = NamieCalls.playerTouch(task) != 0;
    if (!hit && !touched) return false;
    StartCarriedBlast(task, o);
    if (e->heldObject != nullptr || (e->flags & kEnemyHitByPlayer) != 0 || touched) {
        o->nextAction = kPelaMineBlastPop;
        NamieCalls.createExplosion(&o->pos, kPelaMineBlastPop);
        NamieCalls.createSparks(&o->pos, 8);
        NamieCalls.soundOnceAt(&o->pos, 0x4019, SoundOwner(task->parent), 110, 120);
        o->action = kMineSmallBlast;
    } else {
        Burst(task, o, e);
        o->action = kMineLargeBlast;
    }
    o->spare = 0;
    if (e->heldObject != nullptr) EnemyCalls.releaseHeldObject(&e->heldObject);
    return true;
}

// The carry offset: the ObjectWork's scale until the mine bursts.
VxVector CarryOffset(const ObjectWork* o) { return o->scale; }

void Carried(Task* task, ObjectWork* o, EnemyWork* e, ObjectWork* co) {
    if (PelaMineDamage(task, o, e)) {
        co->flags |= kNamieCarrierDown;
        return;
    }
    PlaceCarriedChild(o, co, CarryOffset(o));
    if (co->action != kNamieAttack || co->nextAction == 3) return;
    o->action = kMineReleased;
    o->spare = 0;
    OpenCarriedChild(o);
    NamieCalls.soundOnce(0x4012, SoundOwner(task->parent), 110);
}

void Released(Task* task, ObjectWork* o, EnemyWork* e, ObjectWork* co) {
    if (PelaMineDamage(task, o, e)) return;
    if (!WorldFrozen() && o->spare <= 70) DriftCarriedChild(o, co, CarryOffset(o));
    if (CarriedChildContact(task, o, e, GetCarrierPatrolBox(task->parent))) {
        Detonate(task, o, e);
        return;
    }
    if (o->spare < 181) return;
    o->action = kMineHoming;
    o->spare = 0;
    co->flags |= kNamieAttackOver;
    NamieCalls.soundOnce(0x4013, SoundOwner(task->parent), 120);
}

void Homing(Task* task, ObjectWork* o, EnemyWork* e) {
    if (PelaMineDamage(task, o, e)) return;
    const bool contact = CarriedChildHome(task, o, e, GetCarrierPatrolBox(task->parent), WorldFrozen());
    if (contact || o->spare >= 300) Detonate(task, o, e);
}

// The destructor: a mine holding an object marks its carrier's placement
// (flag 4) and lets the object go; then the common enemy destructor.
void MineDestructor(Task* task) {
    EnemyWork* e = GetEnemyWork(task);
    if (e != nullptr && e->heldObject != nullptr) {
        const Task* carrier = task->parent;
        if (carrier != nullptr && carrier->setEntry != nullptr) carrier->setEntry->flags |= 0x4;
        EnemyCalls.releaseHeldObject(&e->heldObject);
    }
    EnemyDestructor(task);
}

}  // namespace

const uint8_t kNamieMineColour[3] = {90, 40, 160};

VxObject* NamieMineModel() { return &PelaMineModel()->nodes[0]; }

int32_t CreateNamieMines(Task* carrier) {
    if (carrier == nullptr || carrier->objectWork == nullptr) return 0;
    const ObjectWork* co = carrier->objectWork;
    const int32_t type = co->nextAction;
    // Type 3 fires lasers and carries none.
    const int32_t count = NamieMineCount(type);
    int32_t made = 0;
    for (int32_t i = 0; i < count; ++i) {
        Task* t = CreateChildTask(kTaskWorkObject, &NamieMineExec, carrier);
        if (t == nullptr) break;
        MountCarriedChild(t->objectWork, co, i);
        SetupNamieMine(t);
        ++made;
    }
    return made;
}

void SetupNamieMine(Task* task) {
    if (task == nullptr || task->objectWork == nullptr) return;
    ObjectWork* o = task->objectWork;
    if (CollisionInit(task, kMineShapes, 2, 2) == 0) {
        task->exec = &FreeTask;
        return;
    }
    CollisionCalcRadius(task);
    o->collision->flags = uint16_t(o->collision->flags & ~kCollisionNearList);
    EnemyWork* e = AllocEnemyWork(task);
    if (e == nullptr) return;
    SetCarriedChildSurfaces(e, o);
    o->action = kMineCarried;
    o->spare = 0;
    task->destructor = &MineDestructor;
    task->display = &DisplayNamieMine;
}

void NamieMineExec(Task* task) {
    ObjectWork* o = task->objectWork;
    EnemyWork* e = GetEnemyWork(task);
    if (o == nullptr || e == nullptr) {
        task->exec = &FreeTask;
        return;
    }
    if (CarriedChildLost(task, kNamieCarrierDown)) return;
    Task* carrier = task->parent;
    ObjectWork* co = carrier != nullptr ? carrier->objectWork : nullptr;
    switch (o->action) {
        case kMineCarried:
            if (co != nullptr) Carried(task, o, e, co);
            break;
        case kMineReleased:
            if (co != nullptr) Released(task, o, e, co);
            break;
        case kMineHoming: Homing(task, o, e); break;
        case kMineLargeBlast:
        case kMineSmallBlast:
            if (CarriedBlastStep(task, o, o->action == kMineLargeBlast, WorldFrozen())) o->action = kMineOver;
            break;
        default: break;
    }
    CarriedChildFrameEnd(task, o, e, o->action == kMineOver, WorldFrozen());
}

void DisplayNamieMine(Task* task) {
    const ObjectWork* o = task->objectWork;
    const EnemyWork* e = GetEnemyWork(task);
    if (o == nullptr || e == nullptr || o->action > kMineHoming) return;
    MineModel* m = PelaMineModel();
    VxAngle3 spin = {0, 0, 0};
    vxEvalAngle3Keys(m->keys, 4, float(uint16_t(e->timer) % 60u), &spin);
    m->nodes[1].ang[0] = spin.x;
    m->nodes[1].ang[1] = spin.y;
    m->nodes[1].ang[2] = spin.z;
    SetStageLight(8);
    vxSetTexlist(NamieTexHolder.list);
    if (vxPushMatrix() != 0) {
        vxTranslateTop(&o->pos);
        vxRotateYTop((o->ang.y + 0x4000) & 0xFFFF, nullptr);
        vxRotateXTop((-o->ang.x) & 0xFFFF, nullptr);
        vxRotateZTop(o->ang.z & 0xFFFF, nullptr);
        vxResetChunkDrawState();
        vxWalkObjectTree(&m->nodes[0], &vxChunkNodeCallback);
        vxPopMatrix();
    }
    SetStageLight(StageLightIndexes.objectIndex);
}
