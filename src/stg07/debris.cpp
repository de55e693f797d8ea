// Stage 7's floating debris: see debris.h.
#include "src/stg07/debris.h"

#include <cmath>

#include "platform/crt.h"
#include "platform/win_debug.h"
#include "port/vx_texlist.h"
#include "port/vx_view.h"
#include "src/kernel/memory.h"
#include "src/kernel/particlecore.h"
#include "src/kernel/task.h"
#include "src/kernel/texture.h"
#include "src/kernel/world_freeze.h"
#include "src/player/player.h"
#include "src/stagecommon/stage_helpers.h"
#include "src/stagecommon/stage_services.h"

namespace {

constexpr const char* kSource = "debris.cpp";
VxTexName gDebrisTextureNames[1] = {};
constexpr float kQuadHalfSize = 0.6f;
constexpr uint32_t kQuadColour = 0xC0FFFFFFu;
constexpr uint32_t kAdditiveAttribute = 0x84000000u;
constexpr uint32_t kPlainAttribute = 0x94000000u;

DebrisWork* WorkOf(const Task* task) {
    return task != nullptr ? reinterpret_cast<DebrisWork*>(task->velocityWork) : nullptr;
}

void SetAttribute(uint32_t bits) {
    if (vxRenderState != nullptr) vxRenderState->materialB = (vxRenderState->materialB & 0x03FFFFFFu) | bits;
}

}  // namespace

VxTexlist Stg07DebrisTexlist = {gDebrisTextureNames, 1};

Task* StartMizugomi(Task** ownerSlot) {
    if (PlayerObjectWorks[0] == nullptr) return nullptr;
    Task* task = CreateTask(1, &MizugomiExec, "MizugomiExec");
    if (task == nullptr) return nullptr;
    ObjectWork* o = AllocObjectWork();
    if (o == nullptr) {
        FreeTask(task);
        return nullptr;
    }
    task->objectWork = o;
    GetPlayerCameraMidpoint(&o->pos);
    o->character = 0;
    auto* w = static_cast<DebrisWork*>(AllocTagged(sizeof(DebrisWork), kSource, __LINE__));
    if (w == nullptr) {
        FreeTask(task);
        return nullptr;
    }
    w->particles = static_cast<VxVector*>(
        CallocTagged(uint32_t(kDebrisParticleCount), uint32_t(sizeof(VxVector)), kSource, __LINE__));
    if (w->particles == nullptr) {
        FreeTagged(w, kSource, __LINE__);
        FreeTask(task);
        return nullptr;
    }
    task->velocityWork = reinterpret_cast<PlayerVelocityWork*>(w);
    task->display3 = &MizugomiDisplay;
    task->destructor = &MizugomiDestructor;
    w->count = kDebrisParticleCount;
    for (int32_t i = 0; i < w->count; ++i) MakeRandomDirectionVector(&w->particles[i], kDebrisRadius, 0);
    w->owner = ownerSlot;
    w->texturesLoaded = LoadTexlistFile(kDebrisTexArchive, &Stg07DebrisTexlist) == 1 ? 1 : 0;
    if (ownerSlot != nullptr) *ownerSlot = task;
    return task;
}

void ShowMizugomi(Task* debris) {
    if (debris != nullptr && debris->objectWork != nullptr) debris->objectWork->action = 0;
}

void HideMizugomi(Task* debris) {
    if (debris != nullptr && debris->objectWork != nullptr) debris->objectWork->action = 1;
}

void MizugomiExec(Task* task) {
    ObjectWork* o = task->objectWork;
    DebrisWork* w = WorkOf(task);
    if (o == nullptr || w == nullptr || o->character >= kPlayerSlotCount ||
        PlayerObjectWorks[o->character] == nullptr) {
        FreeTask(task);
        return;
    }
    // The centre follows the midpoint; the particles, kept relative to it,
    // take the opposite step so they stay where they were in the world.
    VxVector m;
    GetPlayerCameraMidpoint(&m);
    const VxVector d{o->pos.x - m.x, o->pos.y - m.y, o->pos.z - m.z};
    o->pos = m;
    if (o->action != 0) return;
    // The current: its speed swells and fades, its direction turns slowly.
    DriftMoteCloud(w->particles, w->count, d, StageFrameCounter, kDebrisRadius);
}

void MizugomiDisplay(Task* task) {
    const ObjectWork* o = task->objectWork;
    const DebrisWork* w = WorkOf(task);
    if (o == nullptr || w == nullptr || o->action != 0) return;
    vxFogSettings.enable = 0;
    vxApplyFog();
    if (vxPushMatrix() != 0) {
        vxTranslate(vxCurrentMatrix(), o->pos.x, o->pos.y, o->pos.z);
        SetAttribute(kAdditiveAttribute);
        vxSetTexlist(&Stg07DebrisTexlist);
        vxSetTextureNum(0);
        if (vxRenderState != nullptr && vxRenderState->texture != nullptr) {
            BeginBillboardDraw(1);
            for (int32_t i = 0; i < w->count; ++i)
                DrawBillboard(&w->particles[i], 0.0f, kQuadHalfSize, kQuadHalfSize, 0, kQuadColour, 0);
        }
        vxPopMatrix();
    }
    SetAttribute(kPlainAttribute);
    vxFogSettings.enable = 1;
    vxApplyFog();
}

void MizugomiDestructor(Task* task) {
    DebrisWork* w = WorkOf(task);
    if (w == nullptr) return;
    if (w->owner != nullptr && *w->owner == task) *w->owner = nullptr;
    if (w->texturesLoaded != 0) vxReleaseTexlist(&Stg07DebrisTexlist);
    if (w->particles != nullptr) FreeTagged(w->particles, kSource, __LINE__);
    FreeTagged(w, kSource, __LINE__);
    task->velocityWork = nullptr;
}
