// E PATHGLOOM, the path-riding gloom: see e_pathgloom.h.
#include "src/enemy/e_dosk.h"
#include "src/enemy/e_pathgloom.h"

#include <cmath>
#include <cstring>

#include "platform/crt.h"
#include "platform/win_debug.h"
#include "port/vx_angle.h"
#include "port/vx_chunk.h"
#include "port/vx_motion.h"
#include "port/vx_object.h"
#include "port/vx_texlist.h"
#include "src/enemy/e_gloom.h"
#include "src/enemy/enemy_debris.h"
#include "src/enemy/enemy_laser.h"
#include "src/enemy/enemy_motion.h"
#include "src/enemy/enemy_sight.h"
#include "src/kernel/world_freeze.h"
#include "src/land/c_colli.h"
#include "src/object/set.h"
#include "src/object/stage_lights.h"
#include "src/player/player.h"
#include "src/player/player_service.h"
#include "src/player/score.h"

namespace {

// ---- Body ----

// The gloom's body B, its texture list and holder; this enemy's own one-row
// motion table plays body B's idle float (the gloom table's row 5 motion).
struct PathGloomBody {
    EnemyMotionEntry table[1];
};

PathGloomBody* PathGloomModels() {
    static PathGloomBody* body = [] {
        static PathGloomBody b;
        b.table[0] = {GloomMotionTable()[5].motion, 3, 0, 1.0f, 0.2f};
        return &b;
    }();
    return body;
}

EnemyTexHolder* TexHolder() { return &GloomTexHolder; }

void PathGloomDrawBody(const EnemyWork* e) {
    const EnemyMotionEntry* row = &PathGloomModels()->table[0];
    DrawGloomBody(kGloomBodyB, row->motion, e->motion.frame);
}

// ---- Collision ----

const CollisionShape kPathGloomShapes[2] = {
    {0, kShapeSphere, 0x77, 0x21, 0x80400, {-2.0f, 25.0f, 0.0f}, 5.0f, 0.0f, 0.0f, 0, 0, 0},
    {0, kShapeSphere, 0x77, 0x2D, 0x400, {-5.0f, 13.0f, 0.0f}, 13.0f, 0.0f, 0.0f, 0, 0, 0},
};

// ---- Small helpers ----

void PathGloomSay(const char* text) { PathGloomCalls.debugLine(text); }

// The distance along the path lies inside the firing window (ends included).
bool InWindow(const EnemyWork* e) { return e->float0 >= e->acceleration.x && e->float0 <= e->acceleration.y; }

// ---- Weapons ----

void PathGloomFireLasers(Task* task, ObjectWork* o) {
    static const VxVector kMuzzles[2] = {{4.0f, 24.0f, 1.5f}, {4.0f, 24.0f, -1.5f}};
    for (const VxVector& muzzle : kMuzzles) {
        VxVector from = muzzle;
        LocalToWorldPoint3(o, &from);
        // A laser speed of 0 gives a still velocity: the laser then takes
        // angles 0.
        VxVector velocity = {float(o->nextAction), 0.0f, 0.0f};
        AimShotAtPlayer(&from, o, &velocity);
        PathGloomCalls.createLaserShot(task, &from, kPathGloomLaserLength, &velocity);
    }
    PathGloomSay("E PATHGLOOM: lasers\n");
}

// The shot countdown: fires below 1 and reloads, else counts down.
void ShotCountdown(Task* task, ObjectWork* o, EnemyWork* e) {
    if (e->timer < 1) {
        PathGloomFireLasers(task, o);
        e->timer = kPathGloomShotReload;
    } else {
        e->timer = int16_t(e->timer - 1);
    }
}

// ---- Damage ----

// A player touching the body (shape 1) is knocked back, away from the enemy.
void KnockTouchingPlayer(Task* task, const ObjectWork* o) {
    const int32_t player = DoskCheckedPlayer(PathGloomCalls.shapeTouchPlayer(task, 1));
    if (player < 0) return;
    const VxVector& at = PlayerObjectWorks[player]->pos;
    const float dx = o->pos.x - at.x, dz = o->pos.z - at.z;
    // The player's Y angle that faces the enemy (a player's local +x turned by
    // -Y about y: (cos Y, 0, sin Y)), handed on as the knock-back's heading
    // (0x4000 - Y): the local speed (-2.5, 1.0, 0) then pushes it away.
    int32_t facing = 0;
    if (dx != 0.0f || dz != 0.0f) facing = crt::FloatToInt(std::atan2(dz, dx) * kRadiansToAngleF);
    const VxVector speed = {-2.5f, 1.0f, 0.0f};
    const VxAngle3 angles = {0, int32_t((0x4000u - uint32_t(facing)) & 0xFFFF), 0};
    PathGloomCalls.knockBack(&speed, &angles, player, 0);
}

// The damage step: true when the enemy was destroyed.
bool PathGloomCheckDamage(Task* task, ObjectWork* o, EnemyWork* e) {
    bool defeated = false;
    if (EnemyCheckDamage(o, e) != 0) {
        if (!WorldFrozen() && (e->flags & kEnemyCaught) != 0) {
            const int32_t player = DoskCheckedPlayer(e->catcherPlayer);
            if (player >= 0) {
                const VxVector scale = {0.09f, 0.09f, 0.09f};
                const VxVector offset = {0.0f, -18.0f, 0.0f};
                PathGloomCalls.createBall(player, PathGloomModelTree(), TexHolder()->list, &scale, &offset);
            }
        }
        o->action = kPathSchemeHit;
        CollisionDisableShape(task, 0);
        o->spare = 0;
        e->home = o->pos;
        PathGloomCalls.spawnDebris(o, PathGloomDebrisPieces(), TexHolder()->list);
        PathGloomCalls.countDestructed(PathGloomCalls.spinAttack(task) != 0 ? 400 : 200);
        EnemyDefeated(o, e);
        PathGloomSay("E PATHGLOOM: destroyed\n");
        defeated = true;
    }
    KnockTouchingPlayer(task, o);
    return defeated;
}

// ---- States ----

void Run(Task* task, ObjectWork* o, EnemyWork* e) {
    PathSchemeStep(task, kPathFaceNearestPlayer);
    if (PathGloomCheckDamage(task, o, e) || WorldFrozen()) return;
    o->spare = uint16_t(o->spare + 1);
    if (InWindow(e)) ShotCountdown(task, o, e);
}

void Float(Task* task, ObjectWork* o, EnemyWork* e) {
    PathGloomDrift(task);
    if (PathGloomCheckDamage(task, o, e) || WorldFrozen()) return;
    o->spare = uint16_t(o->spare + 1);
    ShotCountdown(task, o, e);
}

void PathGloomWait(Task* task) {
    if (PathSchemeWait(task, kPathFaceNearestPlayer) != 0) PathGloomSay("E PATHGLOOM: triggered\n");
}

void PathGloomSetup(Task* task, ObjectWork* o) {
    EnemyWork* e = AllocEnemyWork(task);
    if (e == nullptr) return;
    task->destructor = &EnemyDestructor;
    // The enemy's own placement bits, read before the scheme clears the
    // angles: the laser speed and the firing window.
    const uint8_t laserSpeed = uint8_t(uint32_t(o->ang.x) & 0xF);
    const uint32_t z = uint32_t(o->ang.z) & 0xFFFF;
    if (ReadPathSchemePlacement(task, o, e, kPathSetGloom) == 0 || CollisionInit(task, kPathGloomShapes, 2, 3) == 0) {
        task->exec = &FreeTask;
        return;
    }
    const PathRecord* path = PathSchemeWorkOf(task)->path;
    o->nextAction = laserSpeed;
    e->acceleration.x = PathSchemeLengthTo(path, int32_t(z >> 8));
    e->acceleration.y = PathSchemeLengthTo(path, int32_t(z & 0xFF));
    e->subKind = uint8_t(kPathGloomLaserLength);
    e->timer = 0;
    o->action = kPathSchemeWaiting;
    e->motion.table = PathGloomMotionTable();
    e->motion.object = PathGloomModelTree();
    e->motion.requested = 0;
    LoadEnemyLaserTextures();
    UpdateEnemyMotion(&e->motion);
    e->flags |= kEnemyDeathBurst | kEnemyDropsDrive;
    task->display = &DisplayEnemyPathGloom;
    LoadEnemyTexHolder(TexHolder());
    task->exec = &EnemyPathGloomExec;
}

int32_t PathGloomRealShapeTouchPlayer(Task* task, int32_t shape) {
    CollisionResetHitIterator();
    const CollisionHit* hit = CollisionNextPlayerHitOnShape(task, shape);
    if (hit == nullptr || hit->partner == nullptr) return -1;
    return GetPlayerNumberOfTask(hit->partner);
}

constexpr PathGloomOutsideCalls kRealPathGloomCalls = {
    &CreateEnemyLaserShot, &KnockPlayerBack, &CountDestructedEnemy,          &IsTaskHitBySpinAttack,
    &SpawnEnemyDebris,     &CreateEnemyBall, &PathGloomRealShapeTouchPlayer, &win::OutputDebugString,
};

}  // namespace

PathGloomOutsideCalls PathGloomCalls = kRealPathGloomCalls;
void ResetPathGloomCalls() { PathGloomCalls = kRealPathGloomCalls; }

const EnemyMotionEntry* PathGloomMotionTable() { return PathGloomModels()->table; }
VxObject* PathGloomModelTree() { return GloomModelTree(kGloomBodyB); }
VxChunkModel* const* PathGloomDebrisPieces() { return GloomDebrisPieces(kGloomBodyB); }
const uint8_t* PathGloomBodyColour() { return kGloomBodyColours[kGloomBodyB]; }

void EnemyPathGloomExec(Task* task) {
    if (task == nullptr) return;
    ObjectWork* o = task->objectWork;
    if (o == nullptr) {
        task->exec = &FreeTask;
        return;
    }
    if (o->action == kPathSchemeLoad) {
        PathGloomSetup(task, o);
        return;
    }
    EnemyWork* e = GetEnemyWork(task);
    if (e == nullptr || PathSchemeWorkOf(task) == nullptr) {
        task->exec = &FreeTask;
        return;
    }
    // On the path no range test: the ride may take it far from its home.
    if (o->action != kPathSchemeOnPath && o->action != kPathSchemeHit && CheckRangeOutDefault(task) != 0) return;
    switch (o->action) {
        case kPathSchemeWaiting: PathGloomWait(task); return;
        case kPathSchemeOnPath:
        case kPathSchemeStraight: Run(task, o, e); break;
        case kPathSchemeFloat: Float(task, o, e); break;
        case kPathSchemeHit: o->action = kPathSchemeGone; return;
        case kPathSchemeGone: DestroySetObject(task); return;
        default: return;
    }
    if (!WorldFrozen()) {
        EnemySavePosition(e, o);
        UpdateEnemyMotion(&e->motion);
        e->work5 = int16_t(e->work5 >= 12 ? 0 : e->work5 + 1);
    }
    if (o->action != kPathSchemeHit) CollisionRegister(task);
}

void DisplayEnemyPathGloom(Task* task) {
    const ObjectWork* o = task != nullptr ? task->objectWork : nullptr;
    const EnemyWork* e = GetEnemyWork(task);
    if (o == nullptr || e == nullptr) return;
    // Unseen while waiting (and before the set-up).
    if (o->action <= kPathSchemeWaiting) return;
    SetStageLight(9);
    SetGloomTextureId(e->work5);
    vxSetTexlist(TexHolder()->list);
    if (vxPushMatrix() != 0) {
        vxTranslateTop(&o->pos);
        vxRotateZTop(o->ang.z & 0xFFFF, nullptr);
        vxRotateXTop(o->ang.x & 0xFFFF, nullptr);
        const int32_t turn = (o->ang.y + 0x8000) & 0xFFFF;
        if (turn != 0) vxRotateYTop(turn, nullptr);
        PathGloomDrawBody(e);
        vxPopMatrix();
    }
    SetStageLight(StageLightIndexes.objectIndex);
}
