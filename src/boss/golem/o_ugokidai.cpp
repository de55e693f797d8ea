// The moving platforms of the golem arenas: see o_ugokidai.h.
#include "src/boss/golem/o_ugokidai.h"

#include <algorithm>
#include <cmath>

#include "port/vx_chunk.h"
#include "port/vx_mesh.h"
#include "port/vx_object.h"
#include "port/vx_texlist.h"
#include "src/boss/golem/golem_sub.h"
#include "src/land/land.h"
#include "src/land/land_ground.h"
#include "src/kernel/game_flow.h"
#include "src/kernel/main_gc.h"
#include "src/kernel/memory.h"
#include "src/object/ground_shade.h"
#include "src/player/player_service.h"
#include "src/object/set.h"
#include "src/kernel/stage_data.h"
#include "src/stagecommon/stage_helpers.h"
#include "src/stagecommon/traffic.h"
#include "src/kernel/say_once.h"

const UgokidaiLook* UgokidaiLookOverride = nullptr;

namespace {

constexpr const char* kUgokidaiSource = "o_ugokidai";
constexpr uint32_t kUgokidaiSolid = 0x1u;
constexpr uint32_t kMoving = 0x8000000u;  // its triangles are rebuilt every step
constexpr uint32_t kUgokidaiDrawControl = 0x2400u;
constexpr uint32_t kPlainColours[3] = {0xFF9A8C70u, 0xFF8C9A70u, 0xFF7A8CA0u};

// The look of the arena's variant (stage 67 is the scientist-side arena).
UgokidaiLook TakeUgokidaiLook() {
    if (UgokidaiLookOverride != nullptr) return *UgokidaiLookOverride;
    UgokidaiLook l{};
    const int32_t variant = CurrentStage == 67 ? 1 : 0;
    for (int32_t k = 0; k < 6; ++k)
        l.models[k] = FindStageModelNode(GolemDataName(GolemData::PlatformModel, variant, k));
    for (int32_t k = 0; k < 3; ++k) {
        l.templates[k] = FindStageModelNode(GolemDataName(GolemData::PlatformTemplate, variant, k));
        if (l.templates[k] != nullptr && LandModelOf(l.templates[k]) == nullptr) l.templates[k] = nullptr;
    }
    l.shade = FindStageModelNode(GolemDataName(GolemData::PlatformShade, variant));
    l.texlist = static_cast<VxTexlist*>(FindStageData(GolemDataName(GolemData::PlatformTexlist, variant)));
    return l;
}

float RangeSquared(const Task* task) {
    return task->setEntry != nullptr ? task->setEntry->unloadRangeSquared : kUgokidaiDefaultRangeSquared;
}

void SetLandPose(LandObjectNode* n, const ObjectWork* o, const UgokidaiWork& w) {
    if (n == nullptr) return;
    n->node.pos[0] = o->pos.x;
    n->node.pos[1] = o->pos.y - kUgokidaiLandDrop;
    n->node.pos[2] = o->pos.z;
    n->node.ang[0] = 0;
    n->node.ang[1] = w.yaw;
    n->node.ang[2] = 0;
    n->node.scl[0] = w.width;
    n->node.scl[1] = 1.0f;
    n->node.scl[2] = w.width;
}

void UgokidaiDestructor(Task* task) {
    UgokidaiWork* w = UgokidaiOf(task);
    if (w == nullptr) return;
    if (w->land != nullptr) {
        if (w->land->user != 0) RemoveDynamicCollision(task, &w->land->node);
        FreeLandObject(w->land);
        w->land = nullptr;
    }
    FreeTagged(w, kUgokidaiSource, __LINE__);
    task->userWork = nullptr;
}

}  // namespace

float UgokidaiRadius(int32_t kind) { return ((kind % 3) + 3) % 3 == 2 ? 87.0f : 71.0f; }

UgokidaiWork UgokidaiSettings(const ObjectWork& placed) {
    UgokidaiWork w{};
    w.base = placed.pos;
    w.kind = (placed.ang.z & 0xFF) % 6;
    w.bobSpeed = placed.ang.x;
    w.phase = (placed.ang.y & 0xFF) * 256;
    w.yaw = placed.ang.y & 0xFF00;
    w.depth = placed.scale.z;
    w.width = (placed.scale.x + 1.0f) * 1.1f;
    return w;
}

float UgokidaiHeight(const UgokidaiWork& w, uint32_t frame) {
    const int32_t angle =
        static_cast<int32_t>(static_cast<uint32_t>(w.bobSpeed) * frame + static_cast<uint32_t>(w.phase));
    return w.base.y + (vxCos(angle) - 1.0f) * w.depth;
}

UgokidaiWork* UgokidaiOf(Task* task) {
    return task != nullptr && task->exec != &ObjectUgokidai ? reinterpret_cast<UgokidaiWork*>(task->userWork) : nullptr;
}

void ObjectUgokidai(Task* task) {
    if (task == nullptr || task->objectWork == nullptr) return;
    if (CheckRangeOut(task, RangeSquared(task)) != 0) return;
    if (task->userWork != nullptr) FreeTaskWorkSlot(task, &task->userWork);
    if (task->auxWork == nullptr) task->auxWork = AllocAuxWork();  // the riders' carry records
    auto* w = static_cast<UgokidaiWork*>(AllocTagged(sizeof(UgokidaiWork), kUgokidaiSource, __LINE__));
    if (w == nullptr) {
        FreeTask(task);
        return;
    }
    ObjectWork* o = task->objectWork;
    *w = UgokidaiSettings(*o);
    o->ang = {0, w->yaw, 0};
    const UgokidaiLook look = TakeUgokidaiLook();
    static bool said = false;
    if (look.models[w->kind] == nullptr || look.templates[w->kind % 3] == nullptr || look.shade == nullptr)
        SayOnce(said, "UGOKIDAI: models missing; the platforms draw as plain blocks\n");
    if (LandObjectNode* n = AllocLandObject()) {
        const VxObject* t = look.templates[w->kind % 3];
        n->node = t != nullptr ? *t : VxObject{};
        n->node.flags &= ~7u;
        n->node.child = nullptr;
        n->node.sibling = nullptr;
        n->user = 0;
        SetLandPose(n, o, *w);
        if (const LandCollisionModel* m = LandModelOf(&n->node))
            if (AddDynamicCollision(GetLandRadiusClass(m->radius * w->width) | kUgokidaiSolid | kMoving, task,
                                    &n->node) != kLandDynamicMax)
                n->user = 1;
        w->land = n;
    }
    task->userWork = reinterpret_cast<TaskUserWork*>(w);
    task->exec = &UgokidaiExec;
    task->display = &UgokidaiDisplay;
    task->destructor = &UgokidaiDestructor;
    UgokidaiExec(task);
}

void UgokidaiExec(Task* task) {
    if (ObjectFreezeFlag != 0) return;
    if (CheckRangeOut(task, RangeSquared(task)) != 0) return;
    UgokidaiWork* w = UgokidaiOf(task);
    ObjectWork* o = task->objectWork;
    if (w == nullptr || o == nullptr) return;
    const float y = UgokidaiHeight(*w, GlobalFrameCounter);
    const float change = y - o->pos.y;
    o->pos.y = y;
    for (int32_t p = 0; p < 2; ++p) {
        if (LandCarryRecord* r = LandCarryOf(task, p)) {
            r->angleChange = {0, 0, 0};
            r->positionChange = {0.0f, change, 0.0f};
        }
    }
    SetLandPose(w->land, o, *w);
    if (IsPlayerNearPoint(&o->pos, UgokidaiRadius(w->kind) + 25.0f) != 0)
        o->flags = static_cast<uint16_t>(o->flags | kUgokidaiNearFlag);
    else o->flags = static_cast<uint16_t>(o->flags & ~kUgokidaiNearFlag);
}

void UgokidaiDisplay(Task* task) {
    UgokidaiWork* w = UgokidaiOf(task);
    const ObjectWork* o = task->objectWork;
    if (w == nullptr || o == nullptr) return;
    const UgokidaiLook look = TakeUgokidaiLook();
    if (vxPushMatrix() == 0) return;
    const uint32_t oldFlags = VxDrawFlags;
    VxTexlist* const oldList = vxRenderState->texlist;
    VxDrawFlags |= kUgokidaiDrawControl;
    if (look.texlist != nullptr) vxSetTexlist(look.texlist);
    const VxVector at = {o->pos.x, o->pos.y - kUgokidaiLandDrop, o->pos.z};
    vxTranslate(vxCurrentMatrix(), at.x, at.y, at.z);
    vxRotateY(vxCurrentMatrix(), w->yaw);
    const VxVector scale = {w->width, 1.0f, w->width};
    const VxAngle3 angles = {0, w->yaw, 0};
    if (vxPushMatrix() != 0) {
        const VxObject* m = look.models[w->kind];
        if (m != nullptr && m->model != nullptr) {
            DrawMeshModelScaledLit(&scale, &at, &angles, m->meshModel());
        } else {
            vxScaleTop(scale.x, scale.y, scale.z);
            const float r = UgokidaiRadius(w->kind) / 1.1f;
            vxTranslate(vxCurrentMatrix(), 0.0f, -10.0f, 0.0f);
            DrawGolemPlainBlock(r * 0.7f, 5.0f, kPlainColours[w->kind % 3]);
        }
        vxPopMatrix();
    }
    vxTranslate(vxCurrentMatrix(), 0.0f, w->base.y - o->pos.y + kUgokidaiLandDrop, 0.0f);
    if (look.shade != nullptr && look.shade->model != nullptr) {
        DrawChunkModelScaled(&scale, look.shade->chunkModel());
    } else {
        vxScaleTop(scale.x, scale.y, scale.z);
        const float s = UgokidaiRadius(w->kind) / kGroundShadePlainRadius * 0.7f;
        vxScaleTop(s, 1.0f, s);
        DrawGroundShade();
    }
    VxDrawFlags = oldFlags;
    vxSetTexlist(oldList);
    vxPopMatrix();
}
