// The swinging platforms: see swing_platforms.h.
#include "src/stagecommon/swing_platforms.h"

#include <algorithm>

#include "port/vx_chunk.h"
#include "port/vx_immediate.h"
#include "port/vx_mesh.h"
#include "port/vx_object.h"
#include "port/vx_pointlight.h"
#include "port/vx_texlist.h"
#include "src/boss/common/scaled_draw.h"
#include "src/kernel/main_gc.h"
#include "src/kernel/world_freeze.h"
#include "src/land/land.h"
#include "src/land/land_ground.h"
#include "src/object/ground_shade.h"
#include "src/object/set.h"
#include "src/player/player_service.h"
#include "src/stagecommon/desert_platforms_data.h"
#include "src/stagecommon/stage_services.h"

namespace desert {
namespace {

constexpr uint32_t kPlainPlatformColour = 0xFF98805Cu;
constexpr float kPlainPlatformHalf = 40.0f;

float PlatformRange(const Task* task) {
    return task->setEntry != nullptr ? task->setEntry->unloadRangeSquared : kServiceDefaultRangeSquared;
}

int32_t PlatformKind(const ObjectWork& o) { return (o.ang.z & 0xFF) % kPlatformKinds; }
int32_t PlatformYaw(const ObjectWork& o) { return o.ang.y & 0xFF00; }
uint32_t PlatformPhase(const ObjectWork& o) { return uint32_t(o.ang.y & 0xFF) * 256u; }
VxVector PlatformScale(const ObjectWork& o) { return {o.scale.x + 1.0f, 1.0f, o.scale.x + 1.0f}; }

LandObjectNode* PlatformNode(Task* task) { return reinterpret_cast<LandObjectNode*>(task->velocityWork); }

// The land node from the kind's template, entered in the dynamic list.
void TakePlatformNode(Task* task, const VxObject* templ) {
    LandObjectNode* n = AllocLandObject();
    if (n == nullptr) return;
    const ObjectWork* o = task->objectWork;
    n->node = templ != nullptr ? *templ : VxObject{};
    n->node.flags &= ~7u;
    n->node.child = nullptr;
    n->node.sibling = nullptr;
    n->node.ang[0] = 0;
    n->node.ang[1] = PlatformYaw(*o);
    n->node.ang[2] = 0;
    const VxVector s = PlatformScale(*o);
    n->node.scl[0] = s.x;
    n->node.scl[1] = s.y;
    n->node.scl[2] = s.z;
    n->node.pos[0] = o->pos.x;
    n->node.pos[1] = o->pos.y;
    n->node.pos[2] = o->pos.z;
    n->user = 0;
    task->velocityWork = reinterpret_cast<PlayerVelocityWork*>(n);
    if (n->node.model != nullptr) AddDynamicCollision(kPlatformCollisionFlags, task, &n->node);
}

using OffsetLaw = VxVector (*)(const ObjectWork&, uint32_t);

// One frame's move by the law: the riders' records take the displacement
// and the platform and its node stand at the new place.
void MovePlatform(Task* task, OffsetLaw law, float nearRadius) {
    ObjectWork* o = task->objectWork;
    const VxVector* base = PlatformBase(task);
    if (o == nullptr || base == nullptr) return;
    const VxVector d = law(*o, GlobalFrameCounter);
    const VxVector now = {base->x + d.x, base->y + d.y, base->z + d.z};
    for (int32_t p = 0; p < 2; ++p) {
        if (LandCarryRecord* r = LandCarryOf(task, p)) {
            r->angleChange = {0, 0, 0};
            r->positionChange = {now.x - o->pos.x, now.y - o->pos.y, now.z - o->pos.z};
        }
    }
    o->pos = now;
    VxVector at = now;
    if (LandObjectNode* n = PlatformNode(task)) {
        n->node.pos[0] = now.x;
        n->node.pos[1] = now.y;
        n->node.pos[2] = now.z;
        at = {n->node.pos[0], n->node.pos[1], n->node.pos[2]};
    }
    if (IsPlayerNearPoint(&at, nearRadius) != 0) o->flags = uint16_t(o->flags | kPlatformNearFlag);
    else o->flags = uint16_t(o->flags & ~kPlatformNearFlag);
}

// The load both rows share; false when the range check fired.
bool LoadPlatform(Task* task, OffsetLaw law) {
    ObjectWork* o = task->objectWork;
    VxVector* base = PlatformBase(task);
    if (base == nullptr) {
        FreeTask(task);
        return false;
    }
    *base = o->pos;
    const VxVector d = law(*o, GlobalFrameCounter);
    o->pos = {base->x + d.x, base->y + d.y, base->z + d.z};
    if (CheckRangeOut(task, PlatformRange(task)) != 0) return false;
    task->destructor = &FreeVelocityLandObject;
    const DesertStage stage = CurrentDesertStage();
    const int32_t kind = PlatformKind(*o);
    TakePlatformNode(task, PlatformLandTemplate(stage, PlatformDataOf(PlatformData::KindLand, kind)));
    return true;
}

void DrawPlatform(Task* task, int32_t drawnYaw, float lightRadius, bool shadeByVector) {
    const ObjectWork* o = task->objectWork;
    const VxVector* base = PlatformBase(task);
    if (o == nullptr || base == nullptr) return;
    StageItemFinds<PlatformData>& f = PlatformFinds(CurrentDesertStage());
    const int32_t kind = PlatformKind(*o);
    const VxVector scale = PlatformScale(*o);
    const uint32_t oldFlags = VxDrawFlags;
    VxDrawFlags |= kPlatformDrawControl;
    if (vxPushMatrix() == 0) {
        VxDrawFlags = oldFlags;
        return;
    }
    vxTranslate(vxCurrentMatrix(), o->pos.x, o->pos.y, o->pos.z);
    vxRotateY(vxCurrentMatrix(), drawnYaw);
    if (vxPushMatrix() != 0) {
        VxMeshModel* mesh = f.Mesh(PlatformDataOf(PlatformData::KindMesh, kind));
        if (mesh != nullptr) {
            if (VxTexlist* list = f.Texlist(PlatformDataOf(PlatformData::KindTexlist, kind))) vxSetTexlist(list);
            const VxAngle3 angles = {0, drawnYaw, 0};
            EnableNearPointLights(&o->pos, lightRadius);
            SetPointLightTransform(&o->pos, &angles);
            DrawMeshModelScaled(mesh, &scale);
            DisablePointLights();
        } else {
            vxScaleTop(scale.x, scale.y, scale.z);
            vxDrawPlainBox3D(kPlainPlatformHalf, 5.0f, kPlainPlatformHalf, kPlainPlatformColour);
        }
        vxPopMatrix();
    }
    vxTranslate(vxCurrentMatrix(), 0.0f, base->y - o->pos.y, 0.0f);
    VxObject* shade = f.ChunkNode(PlatformData::Shade);
    if (shade != nullptr) {
        if (VxTexlist* list = f.Texlist(PlatformData::ShadeTexlist)) vxSetTexlist(list);
        if (shadeByVector) DrawChunkModelScaled(&scale, shade->chunkModel());
        else DrawGroundShadeScaled(scale, shade->chunkModel());
    } else {
        DrawGroundShadeScaled(scale, nullptr);
    }
    vxPopMatrix();
    VxDrawFlags = oldFlags & ~kPlatformDrawControl;
}

}  // namespace

float UgokidaiKindRadius(int32_t kind) {
    static constexpr float kRadii[kPlatformKinds] = {71.0f, 71.0f, 87.0f, 71.0f, 71.0f, 87.0f};
    return kRadii[((kind % kPlatformKinds) + kPlatformKinds) % kPlatformKinds];
}

VxVector AshibaOffset(const ObjectWork& placed, uint32_t frame) {
    const uint32_t h = uint32_t(placed.ang.x) & 0xFFu;
    const uint32_t v = (uint32_t(placed.ang.x) >> 8) & 0xFFu;
    const uint32_t p = PlatformPhase(placed);
    const int32_t yaw = PlatformYaw(placed);
    const float t = vxCos(int32_t(frame * 16u * h + p)) * placed.scale.z;
    const float w = (vxCos(int32_t(frame * 16u * v + p)) - 1.0f) * placed.scale.y;
    return {vxSin(yaw) * t, w, vxCos(yaw) * t};
}

VxVector UgokidaiOffset(const ObjectWork& placed, uint32_t frame) {
    const uint32_t v = uint32_t(placed.ang.x);
    const float w = (vxCos(int32_t(frame * v + PlatformPhase(placed))) - 1.0f) * placed.scale.y;
    return {0.0f, w, 0.0f};
}

VxVector* PlatformBase(Task* task) { return TaskUserWorkAs<VxVector>(task); }

void ObjectAshiba(Task* task) {
    if (task == nullptr || task->objectWork == nullptr) return;
    if (!LoadPlatform(task, &AshibaOffset)) return;
    task->exec = &ObjectAshibaSwingExec;
    task->display = &ObjectAshibaDisplay;
}

void ObjectAshibaSwingExec(Task* task) {
    if (task == nullptr || task->objectWork == nullptr) return;
    if (CheckRangeOut(task, PlatformRange(task)) != 0) return;
    MovePlatform(task, &AshibaOffset, kAshibaNearRadius);
}

void ObjectAshibaDisplay(Task* task) {
    if (task == nullptr || task->objectWork == nullptr) return;
    const ObjectWork* o = task->objectWork;
    const int32_t turn = (o->ang.z & 0x100) != 0 ? 0x4000 : 0;
    DrawPlatform(task, (PlatformYaw(*o) + turn) & 0xFFFF, kAshibaLightRadius, false);
}

void ObjectUgokidai(Task* task) {
    if (task == nullptr || task->objectWork == nullptr) return;
    if (!LoadPlatform(task, &UgokidaiOffset)) return;
    task->exec = &ObjectUgokidaiExec;
    task->display = &ObjectUgokidaiDisplay;
}

void ObjectUgokidaiExec(Task* task) {
    if (task == nullptr || task->objectWork == nullptr) return;
    if (CheckRangeOut(task, PlatformRange(task)) != 0) return;
    MovePlatform(task, &UgokidaiOffset, UgokidaiKindRadius(PlatformKind(*task->objectWork)) + 15.0f);
}

void ObjectUgokidaiDisplay(Task* task) {
    if (task == nullptr || task->objectWork == nullptr) return;
    const ObjectWork* o = task->objectWork;
    DrawPlatform(task, PlatformYaw(*o), UgokidaiKindRadius(PlatformKind(*o)), true);
}

void DrawGroundShadeScaled(const VxVector& scale, VxChunkModel* shade) {
    if (shade == nullptr) {
        // The built-in shade, as wide as a platform of the plain box.
        if (vxPushMatrix() == 0) return;
        vxScaleTop(scale.x, scale.y, scale.z);
        const float s = kPlainPlatformHalf / kGroundShadePlainRadius;
        vxScaleTop(s, 1.0f, s);
        DrawGroundShade();
        vxPopMatrix();
        return;
    }
    if (vxPushMatrix() == 0) return;
    const float radius = shade->r;
    shade->r = radius * std::max({scale.x, scale.y, scale.z});
    vxScaleTop(scale.x, scale.y, scale.z);
    vxDrawChunkModel(shade);
    shade->r = radius;
    vxPopMatrix();
}

}  // namespace desert
