// E PATHGHOST, the path-flying ghost: see e_pathghost.h.
#include "src/enemy/e_pathghost.h"

#include <cstring>

#include "port/vx_chunk.h"
#include "port/vx_deform.h"
#include "port/vx_object.h"
#include "port/vx_texlist.h"
#include "src/enemy/enemy_motion.h"
#include "src/enemy/enemy_path_scheme.h"
#include "src/kernel/memory.h"
#include "src/kernel/world_freeze.h"
#include "src/land/c_colli.h"
#include "src/object/set.h"
#include "src/object/stage_lights.h"

namespace {

constexpr const char* kPathGhostSource = "e_pathghost";

bool PathGhostVanished(float visibility) { return visibility <= -0.9999f; }

const CollisionShape kPathGhostShape = {0,    kShapeSphere, 0x77, 0x21, 0x400, {0.0f, 5.0f, 0.0f},
                                        4.0f, 0.0f,         0.0f, 0,    0,     0};

const EnemyMotionEntry kMotionTable[1] = {{nullptr, 3, 0, 1.0f, 0.5f}};

void PathGhostCheckDamage(Task* task, ObjectWork* o, EnemyWork* e) {
    if (EnemyCheckDamage(o, e) == 0) return;
    if (!WorldFrozen() && (e->flags & kEnemyCaught) != 0) {
        const int32_t player = e->catcherPlayer;
        if (player == 0 || player == 1) {
            const VxVector scale = {0.09f, 0.09f, 0.09f};
            const VxVector offset = {0.0f, -18.0f, 0.0f};
            GhostCalls.createBall(player, GhostBodyListRoot(kGhostListCommon), GhostTextures.lists[0], &scale, &offset);
        }
    }
    o->action = kPathSchemeHit;
    CollisionDisableShape(task, 0);
    o->spare = 0;
    e->home = o->pos;
    GhostCalls.countDestructed(GhostCalls.spinAttack(task) != 0 ? 400 : 200);
    // The common defeat keeps the order this enemy needs (attacker, hidden
    // piece, projectile credit, group count, flag 0x100, effects: none set).
    EnemyDefeated(o, e);
    GhostCalls.debugLine("E PATHGHOST: destroyed\n");
}

void PathGhostFadeOut(ObjectWork* o, EnemyWork* e) {
    if (WorldFrozen()) return;
    if (!PathGhostVanished(e->float3)) {
        e->float3 -= 0.02f;
        o->scale.y += 0.03f;
        return;
    }
    o->action = kPathSchemeGone;
}

void PathGhostSetUp(Task* task, ObjectWork* o) {
    auto* g = static_cast<GhostWork*>(CallocTagged(1, sizeof(GhostWork), kPathGhostSource, 1));
    if (g == nullptr) return;  // stays in action 0: tried again next frame
    task->spare[1] = reinterpret_cast<uintptr_t>(g);
    // From here on every way out frees the body with the task.
    task->destructor = &ReleaseEnemyPathGhost;
    BuildGhostBody(g, kGhostListCommon, 0, 0.9f, 0x3000, 0xBCC);
    EnemyWork* e = AllocEnemyWork(task);
    if (e == nullptr || ReadPathSchemePlacement(task, o, e, kPathSetGhost) == 0 ||
        CollisionInit(task, &kPathGhostShape, 1, 3) == 0) {
        task->exec = &FreeTask;
        return;
    }
    o->scale.x = 1.0f;
    o->scale.y = 1.0f;
    e->float3 = 0.0f;
    o->action = kPathSchemeWaiting;
    o->spare = 0;
    e->motion.table = kMotionTable;
    e->motion.object = GhostBodyListRoot(kGhostListCommon);
    UpdateEnemyMotion(&e->motion);
    task->display = &DisplayEnemyPathGhost;
    LoadGhostTextures();
}

struct PathGhostDrawContext {
    const ObjectWork* o;
    VxObject* root;
};

void PathGhostDrawBody(void* context) {
    const auto* c = static_cast<const PathGhostDrawContext*>(context);
    const ObjectWork* o = c->o;
    if (vxPushMatrix() == 0) return;
    vxTranslateTop(&o->pos);
    if (o->ang.z != 0) vxRotateZTop(o->ang.z, nullptr);
    if (o->ang.x != 0) vxRotateXTop(o->ang.x, nullptr);
    const int32_t heading = (o->ang.y + 0x4000) & 0xFFFF;
    if (heading != 0) vxRotateYTop(heading, nullptr);
    if (o->scale.y != 1.0f) vxScaleTop(1.0f, o->scale.y, 1.0f);
    vxResetChunkDrawState();
    vxWalkObjectTree(c->root, &vxChunkNodeCallback);
    vxPopMatrix();
}

}  // namespace

GhostWork* PathGhostWorkOf(const Task* task) {
    return task != nullptr ? reinterpret_cast<GhostWork*>(task->spare[1]) : nullptr;
}

const EnemyMotionEntry* PathGhostMotionTable() { return kMotionTable; }

void EnemyPathGhostExec(Task* task) {
    if (task == nullptr) return;
    ObjectWork* o = task->objectWork;
    if (o == nullptr) {
        task->exec = &FreeTask;
        return;
    }
    if (o->action == kPathSchemeLoad) {
        PathGhostSetUp(task, o);
        return;
    }
    EnemyWork* e = GetEnemyWork(task);
    GhostWork* g = PathGhostWorkOf(task);
    if (e == nullptr || g == nullptr) {
        task->exec = &FreeTask;
        return;
    }
    if (o->action != kPathSchemeOnPath && CheckRangeOutDefault(task) != 0) return;
    switch (o->action) {
        case kPathSchemeWaiting:
            if (PathSchemeWait(task, kPathFaceVelocity) != 0) GhostCalls.debugLine("E PATHGHOST: triggered\n");
            break;
        case kPathSchemeOnPath:
        case kPathSchemeStraight:
            PathSchemeStep(task, kPathFaceVelocity);
            if (!WorldFrozen()) o->spare = uint16_t(o->spare + 1);
            PathGhostCheckDamage(task, o, e);
            break;
        case kPathSchemeFloat:
            PathGloomDrift(task);
            if (!WorldFrozen()) o->spare = uint16_t(o->spare + 1);
            PathGhostCheckDamage(task, o, e);
            break;
        case kPathSchemeHit: PathGhostFadeOut(o, e); break;
        case kPathSchemeGone:
            if (task->setEntry != nullptr)
                task->setEntry->flags = uint16_t(task->setEntry->flags & ~(kSetSlotActive | kSetSlotLoaded));
            task->exec = &FreeTask;
            return;
        default: break;
    }
    if (!WorldFrozen()) {
        EnemySavePosition(e, o);
        for (VertexDeformer* d : g->deformers) UpdateVertexDeformer(d);
    }
    if (o->action != kPathSchemeHit) CollisionRegister(task);
}

void DisplayEnemyPathGhost(Task* task) {
    const ObjectWork* o = task != nullptr ? task->objectWork : nullptr;
    const EnemyWork* e = GetEnemyWork(task);
    const GhostWork* g = PathGhostWorkOf(task);
    if (o == nullptr || e == nullptr || g == nullptr) return;
    if (o->action == kPathSchemeLoad || o->action == kPathSchemeWaiting) return;
    VxObject* root = GhostDeformedRoot(g);
    if (root == nullptr) return;
    SetStageLight(9);
    vxSetTexlist(GhostTextures.lists[0]);
    PathGhostDrawContext context = {o, root};
    DrawGhostFaded(e->float3, &PathGhostDrawBody, &context);
    SetStageLight(StageLightIndexes.objectIndex);
}

void ReleaseEnemyPathGhost(Task* task) {
    if (task == nullptr) return;
    EnemyDestructor(task);
    auto* g = reinterpret_cast<GhostWork*>(task->spare[1]);
    task->spare[1] = 0;
    if (g == nullptr) return;
    FreeGhostBody(g);
    FreeTagged(g, kPathGhostSource, 2);
}
