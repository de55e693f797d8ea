// E PELA, the flying carrier: see e_pela.h.
#include "src/enemy/e_pela.h"

#include <cmath>
#include <cstring>

#include "platform/crt.h"
#include "platform/win_debug.h"
#include "port/vx_angle.h"
#include "port/vx_chunk.h"
#include "port/vx_object.h"
#include "port/vx_texlist.h"
#include "port/vx_view.h"
#include "src/enemy/e_dosk.h"
#include "src/enemy/e_pela_mine.h"
#include "src/enemy/enemy.h"
#include "src/enemy/enemy_carried.h"
#include "src/enemy/enemy_debris.h"
#include "src/enemy/enemy_laser.h"
#include "src/enemy/enemy_light.h"
#include "src/enemy/enemy_sight.h"
#include "src/enemy/explosion/explosion.h"
#include "src/enemy/spark/spark.h"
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

// The placement slot's flag: the carrier has let its children go (kept
// across range-outs, so a carrier placed again carries none).
constexpr uint16_t kSlotReleased = 0x0004;
static_assert(kNamieReturnRequest == kCarrierReturnRequest && kNamiePlayerInSight == kCarrierPlayerNear,
              "the carrier's flags are the carriers' common flags");

VxTexName g_namieNames[6] = {{"enemy6", 0, {}},   {"enemy7", 0, {}},      {"enemy2", 0, {}},
                             {"enemy_01", 0, {}}, {"gun_logo001", 0, {}}, {"gun_num05", 0, {}}};
VxTexlist g_namieList = {g_namieNames, 6};

// ---- Bodies ----

// Each type's tree: the hull (long along the model's z, the front; the
// display turns it by the facing + 0x4000), the engine pod behind it and a
// type part (the mine racks of types 0 to 2, the three emitters of type 3).
struct NamieTree {
    EnemyBlockModel hull, pod, part;
    VxObject nodes[3];
    VxChunkModel* pieces[4];
};
struct NamieBodies {
    NamieTree trees[4];
};

NamieBodies* PelaModels() {
    static NamieBodies* bodies = [] {
        static NamieBodies b;
        const VxVector partHalf[4] = {{11, 3, 4}, {12, 3, 6}, {13, 3, 8}, {10, 2, 2}};
        for (int t = 0; t < 4; ++t) {
            NamieTree& m = b.trees[t];
            const uint8_t* c = kNamieBodyColours[t];
            BuildEnemyBlockModel(&m.hull, {0, 0, -6}, {9, 8, 14}, c[0], c[1], c[2]);
            BuildEnemyBlockModel(&m.pod, {0, 0, -23}, {4, 4, 4}, 70, 70, 80);
            BuildEnemyBlockModel(&m.part, {0, -10, -12}, partHalf[t], 230, 230, 230);
            InitEnemyModelNode(&m.nodes[0], &m.hull.model);
            InitEnemyModelNode(&m.nodes[1], &m.pod.model);
            InitEnemyModelNode(&m.nodes[2], &m.part.model);
            m.nodes[0].child = &m.nodes[1];
            m.nodes[1].sibling = &m.nodes[2];
            m.pieces[0] = &m.hull.model;
            m.pieces[1] = &m.pod.model;
            m.pieces[2] = &m.part.model;
            m.pieces[3] = nullptr;
        }
        return &b;
    }();
    return bodies;
}

// ---- Collision ----

const CollisionShape kNamieShapes[2] = {
    {0, kShapeSphere, 0x07, 0x21, 0x00100400, {-10.0f, 0.0f, 0.0f}, 12.0f, 0.0f, 0.0f, 0, 0, 0},
    {0, kShapeSphere, 0x07, 0x21, 0x00580400, {-21.0f, 0.0f, 0.0f}, 4.0f, 0.0f, 0.0f, 0, 0, 0},
};

// ---- Small helpers ----

int32_t PelaType(const ObjectWork* o) { return o->nextAction; }

bool SlotReleased(const Task* task) {
    return task->setEntry != nullptr && (task->setEntry->flags & kSlotReleased) != 0;
}

// The pause of type 3 (the z angle's low 16 bits), unsigned.
int32_t Pause(const EnemyWork* e) { return int32_t(uint16_t(e->timer)); }

// Types 0 and 3 fly on side jets too.
bool PelaSideJets(const ObjectWork* o) { return PelaType(o) == 0 || PelaType(o) == 3; }

void PelaFireLasers(Task* task, ObjectWork* o, EnemyWork* e) {
    const VxVector muzzles[3] = {{2.0f, -13.9f, 0.0f}, {2.0f, 7.0f, 12.1f}, {2.0f, 7.0f, -12.1f}};
    for (const VxVector& m : muzzles) {
        VxVector p = m;
        LocalToWorldPoint(o, &p);
        VxVector velocity = {e->float0, 0.0f, 0.0f};
        AimShotAtPlayer(&p, o, &velocity);
        NamieCalls.createLaser(task, &p, float(e->subKind), &velocity);
    }
}

// The defeat test: true when the craft was brought down this frame.
bool PelaCheckDefeat(Task* task, ObjectWork* o, EnemyWork* e) {
    const bool down = (o->flags & kNamieCarrierDown) != 0;
    const bool hit = EnemyCheckDamage(o, e) != 0;
    if (!hit && !down) return false;
    if (!down && DropKind6Hit(task, o, e, NamieCalls.kind6Hit)) return false;
    const int32_t type = PelaType(o);
    o->action = kNamieDefeated;
    NamieCalls.spawnDebris(o, NamieDebrisPieces(type), NamieTexHolder.list);
    const int32_t points = type == 1 ? 200 : (type == 2 ? 300 : 100);
    NamieCalls.countDestructed(NamieCalls.spinAttack(task) != 0 ? 2 * points : points);
    EnemyDefeated(o, e);
    o->flags |= kNamieCarrierDown;
    NamieCalls.debugLine("E PELA: defeated\n");
    GiveCaughtEnemyBall(e, NamieCalls.createBall, NamieModelTree(type), NamieTexHolder.list, kEnemyBallScale);
    return true;
}

void PelaPatrolStep(Task* task, ObjectWork* o, EnemyWork* e) {
    const bool inSight = CarrierCruise(o, e, SlotReleased(task), PelaSideJets(o), NamieCalls.createJet);
    if (PelaCheckDefeat(task, o, e)) return;
    if (!WorldFrozen()) o->spare = uint16_t(o->spare + 1);
    if (PelaType(o) == 3) {
        if (!inSight) {
            o->spare = 0;
        } else if ((o->flags & kNamieLaserCharging) != 0) {
            SetObjectWorkFlag(o, kNamieLaserCharging, false);
        } else if (int32_t(o->spare) > Pause(e)) {
            o->action = kNamieAttack;
            o->spare = 0;
            PelaFireLasers(task, o, e);
            NamieCalls.debugLine("E PELA: lasers\n");
        }
        return;
    }
    if (SlotReleased(task) || !inSight) return;
    if (!CarrierSeesPlayerAhead(o)) return;
    o->spare = 0;
    o->action = kNamieAttack;
    if (task->setEntry != nullptr) task->setEntry->flags |= kSlotReleased;
    NamieCalls.debugLine("E PELA: release\n");
}

void PelaAttackStep(Task* task, ObjectWork* o, EnemyWork* e) {
    if (PelaCheckDefeat(task, o, e) || WorldFrozen()) return;
    o->spare = uint16_t(o->spare + 1);
    if (std::fabs(e->float1) >= 10.0f) CarrierJets(o, -27.0f, true, PelaSideJets(o), NamieCalls.createJet);
    if (PelaType(o) == 3) {
        if ((o->flags & kNamieLaserCharging) != 0) {
            SetObjectWorkFlag(o, kNamieLaserCharging, false);
        } else if (int32_t(o->spare) > Pause(e)) {
            o->spare = 0;
            o->action = kNamiePatrol;
        }
        return;
    }
    if ((o->flags & kNamieAttackOver) != 0) {
        SetObjectWorkFlag(o, kNamieAttackOver, false);
        o->spare = 0;
        o->action = kNamiePatrol;
    }
}

// The loader: false when the craft could not be set up (it then goes).
bool PelaLoad(Task* task, ObjectWork* o) {
    CarrierPatrolBox* box = AllocCarrierPatrolBox(task, "e_namie", 252);
    if (box == nullptr) return false;
    EnemyWork* e = AllocEnemyWorkWithId(task);
    if (e == nullptr) return false;
    const int32_t type = NamieTypeOfScale(o->scale.x);
    o->nextAction = uint8_t(type);
    if (CollisionInit(task, kNamieShapes, 2, 3) == 0) return false;
    e->motion.object = NamieModelTree(type);
    if (type == 3) {
        e->float1 = 60.0f;
        e->subKind = uint8_t(o->ang.x & 0xFF);
        e->timer = int16_t(uint16_t(o->ang.z & 0xFFFF));
        e->float0 = o->scale.y;
        LoadEnemyLaserTextures();
    } else {
        e->float1 = o->scale.y + 60.0f;
        FillCarrierPatrolBox(box, o);
    }
    o->scale.y = 2.0f;
    o->ang.x = 0;
    o->ang.z = 0;
    e->velocity.x = 0.4f;
    e->work8 = 0;
    e->turnStep = 768;
    e->sightAngle = 29127;
    const float reach = o->scale.z + 60.0f;
    e->sightRange2 = reach * reach;
    e->nearRange2 = reach * reach;
    e->flags |= kEnemyDeathBurst | kEnemyDropsDrive;
    LoadEnemyLightTextures();
    e->home = o->pos;
    o->action = kNamiePatrol;
    task->display = &DisplayEnemyNamie;
    task->destructor = &EnemyTaskSoundDestructor;
    LoadEnemyJetTextures();
    LoadExplosionTextures();
    LoadEnemyTexHolder(&NamieTexHolder);
    return true;
}

constexpr NamieOutsideCalls kRealNamieCalls = {
    &PlaySoundEffectOnceAt,  &PlaySoundEffectOnce, &CountDestructedEnemy,     &SpawnEnemyDebris,
    &CreateEnemyBall,        &CreateEnemyLight,    &CreateCarrierJet,         &CreateEnemyLaser,
    &CreateCarriedExplosion, &CreateCarriedSparks, &CarriedExplosionParticle, &IsTaskHitBySpinAttack,
    &CarriedPlayerTouch,     &CarriedKind6Hit,     &win::OutputDebugString,
};

}  // namespace

const uint8_t kNamieBodyColours[4][3] = {{200, 90, 40}, {40, 150, 200}, {150, 200, 40}, {200, 40, 150}};

EnemyTexHolder NamieTexHolder = {nullptr, "E_NAMITEX", &g_namieList};
void ReleaseEnemyNamieTextures(Task* task) { EnemyTexHolderDestructor(task); }

NamieOutsideCalls NamieCalls = kRealNamieCalls;
void ResetNamieCalls() { NamieCalls = kRealNamieCalls; }

int32_t NamieTypeOfScale(float scaleX) {
    const int32_t t = crt::FloatToInt(scaleX);
    return t >= 0 && t <= 3 ? t : 0;
}

int32_t NamieMineCount(int32_t type) {
    switch (type) {
        case 0: return 3;
        case 1: return 6;
        case 2: return 9;
        default: return 0;
    }
}

VxObject* NamieModelTree(int32_t type) {
    if (type < 0 || type > 3) type = 0;
    return &PelaModels()->trees[type].nodes[0];
}

VxChunkModel* const* NamieDebrisPieces(int32_t type) {
    if (type < 0 || type > 3) type = 0;
    return PelaModels()->trees[type].pieces;
}

void EnemyNamieExec(Task* task) {
    if (task == nullptr) return;
    ObjectWork* o = task->objectWork;
    if (o == nullptr) {
        task->exec = &FreeTask;
        return;
    }
    if (o->action != kNamieLoad && CheckRangeOutDefault(task) != 0) return;
    EnemyWork* e = GetEnemyWork(task);
    switch (o->action) {
        case kNamieLoad:
            if (!PelaLoad(task, o)) {
                task->exec = &FreeTask;
                return;
            }
            task->exec = &EnemyNamieExec;
            if (!SlotReleased(task)) CreateNamieMines(task);
            return;
        case kNamiePatrol: PelaPatrolStep(task, o, e); break;
        case kNamieAttack: PelaAttackStep(task, o, e); break;
        case kNamieDefeated: o->action = kNamieLeaving; break;
        case kNamieLeaving: DestroySetObject(task); return;
        default: break;
    }
    if (e == nullptr) {
        task->exec = &FreeTask;
        return;
    }
    const bool defeated = o->action == kNamieDefeated || o->action == kNamieLeaving;
    CarrierFrameEnd(task, o, e, defeated, NamieCalls.createLight, NamieCalls.soundOnceAt);
}

void DisplayEnemyNamie(Task* task) {
    const ObjectWork* o = task->objectWork;
    if (o == nullptr || o->action == kNamieLoad || o->action >= kNamieDefeated) return;
    DrawCarrierBody(o, NamieTexHolder.list, NamieModelTree(PelaType(o)));
}
