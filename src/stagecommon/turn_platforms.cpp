// The turning platforms: see turn_platforms.h.
#include "src/stagecommon/turn_platforms.h"

#include <cmath>
#include <cstdlib>

#include "port/vx_chunk.h"
#include "port/vx_immediate.h"
#include "port/vx_mesh.h"
#include "port/vx_object.h"
#include "port/vx_pointlight.h"
#include "port/vx_texlist.h"
#include "src/boss/common/boss_land_object.h"
#include "src/boss/common/scaled_draw.h"
#include "src/kernel/main_gc.h"
#include "src/land/c_colli.h"
#include "src/land/land.h"
#include "src/land/land_ground.h"
#include "src/object/set.h"
#include "src/player/key_anim.h"
#include "src/player/player.h"
#include "src/player/player_service.h"
#include "src/sound/sound.h"
#include "src/stagecommon/chunk_first_texture.h"
#include "src/stagecommon/desert_platforms_data.h"
#include "src/stagecommon/draw_additive.h"
#include "src/stagecommon/stage_execs.h"
#include "src/stagecommon/stage_helpers.h"
#include "src/stagecommon/stage_services.h"
#include "src/stagecommon/swing_platforms.h"

namespace desert {
namespace {

constexpr uint32_t kDrumCollisionFlags = 0x38000001u;
constexpr uint32_t kPlainTableColour = 0xFF806850u;
constexpr uint32_t kPlainDrumColour = 0xFF8C7458u;
constexpr float kTurntableNearPerSize = 150.0f;
constexpr float kCrackleReach = 100.0f;
constexpr int32_t kHumEffect = 1;
constexpr int32_t kCrackleEffect = 2;

// The burning hub: a capsule at (0, 25, 0) that hurts (collision class 4).
const CollisionShape kHubShape = {
    0, kShapeCapsule, 0x77, 0x22, kShapeVulnerable, {0.0f, 25.0f, 0.0f}, 20.0f, 10.0f, 0.0f, 0, 0, 0};

float TurnRange(const Task* task) {
    return task->setEntry != nullptr ? task->setEntry->unloadRangeSquared : kServiceDefaultRangeSquared;
}

float TableSize(const ObjectWork& o) { return o.scale.x + 1.0f; }

LandObjectNode* UserNode(Task* task) { return TaskLandObject(task); }

// A land node from the template at the object's place, entered in the
// dynamic list, kept in the user-work slot.
void TakeUserNode(Task* task, const VxObject* templ, float size, int32_t angleY) {
    LandObjectNode* n = AllocLandObject();
    if (n == nullptr) return;
    const ObjectWork* o = task->objectWork;
    n->node = templ != nullptr ? *templ : VxObject{};
    n->node.flags &= ~7u;
    n->node.child = nullptr;
    n->node.sibling = nullptr;
    n->node.ang[0] = 0;
    n->node.ang[1] = angleY;
    n->node.ang[2] = 0;
    n->node.scl[0] = n->node.scl[1] = n->node.scl[2] = size;
    n->node.pos[0] = o->pos.x;
    n->node.pos[1] = o->pos.y;
    n->node.pos[2] = o->pos.z;
    n->user = 0;
    task->userWork = reinterpret_cast<TaskUserWork*>(n);
    if (n->node.model != nullptr) AddDynamicCollision(kPlatformCollisionFlags, task, &n->node);
}

void SetNear(ObjectWork* o, const VxVector& at, float radius) {
    if (IsPlayerNearPoint(&at, radius) != 0) o->flags = uint16_t(o->flags | kPlatformNearFlag);
    else o->flags = uint16_t(o->flags & ~kPlatformNearFlag);
}

// The drum's base (user-work slot) and its land node (velocity-work slot).
VxVector* DrumBase(Task* task) { return TaskUserWorkAs<VxVector>(task); }
LandObjectNode* DrumNode(Task* task) { return reinterpret_cast<LandObjectNode*>(task->velocityWork); }
int32_t DrumYaw(const ObjectWork& o) { return o.ang.y & 0xFF00; }

// The drum's placement law: ASHIBA's swing and bob.
VxVector DrumPlace(Task* task) {
    const ObjectWork& o = *task->objectWork;
    const VxVector* base = DrumBase(task);
    const VxVector d = AshibaOffset(o, GlobalFrameCounter);
    return {base->x + d.x, base->y + d.y, base->z + d.z};
}

// T(position) . RY(yaw) . RX(roll).
void DrumFrame(VxMatrix* m, const VxVector& at, int32_t yaw, int32_t roll) {
    vxIdentityMatrix(m);
    vxTranslate(m, at.x, at.y, at.z);
    vxRotateY(m, yaw);
    vxRotateX(m, roll);
}

int32_t Signed16(int32_t a) { return int32_t(int16_t(uint16_t(a))); }

}  // namespace

// ---- Turntable ----

int32_t TurntableStep(const ObjectWork& placed) { return (placed.ang.z & 1) != 0 ? -placed.ang.x : placed.ang.x; }

int32_t TurntableAngle(const ObjectWork& placed, uint32_t frame) {
    return int32_t((uint32_t(TurntableStep(placed)) * frame + uint32_t(placed.ang.y)) & 0xFFFFu);
}

void ObjectTurntable(Task* task) {
    if (task == nullptr || task->objectWork == nullptr) return;
    if (CheckRangeOut(task, TurnRange(task)) != 0) return;
    if (CreateChildTask(kTaskWorkObject | kTaskWorkAux, &ObjectTurntablePart, task) == nullptr) return;
    task->exec = &ObjectTurntableExec;
    task->display = &ObjectTurntableDisplay;
    task->destructor = &FreeTaskLandObject;
    ObjectWork* o = task->objectWork;
    const int32_t angle = TurntableAngle(*o, GlobalFrameCounter);
    TaskSpareWord32(task, 1) = uint32_t(angle);
    TakeUserNode(task, PlatformLandTemplate(DesertStage::Desert, PlatformData::TurntableLand), TableSize(*o), angle);
    CollisionInit(task, &kHubShape, 1, 4);
}

void ObjectTurntableExec(Task* task) {
    if (task == nullptr || task->objectWork == nullptr) return;
    if (CheckRangeOut(task, TurnRange(task)) != 0) return;
    ObjectWork* o = task->objectWork;
    const int32_t step = TurntableStep(*o);
    const int32_t angle = TurntableAngle(*o, GlobalFrameCounter);
    TaskSpareWord32(task, 1) = uint32_t(angle);
    // The riders turn about the hub: player 0's offset serves both records.
    float dx = 0.0f, dz = 0.0f;
    if (const ObjectWork* p = PlayerObjectWorks[0]) {
        dx = p->pos.x - o->pos.x;
        dz = p->pos.z - o->pos.z;
    }
    float x = dx, z = dz;
    RotateOffsetY(int16_t(step), dx, dz, &x, &z);
    for (int32_t p = 0; p < 2; ++p) {
        if (LandCarryRecord* r = LandCarryOf(task, p)) {
            r->positionChange = {x - dx, 0.0f, z - dz};
            r->angleChange = {0, -step, 0};
        }
    }
    VxVector at = o->pos;
    if (LandObjectNode* n = UserNode(task)) {
        n->node.ang[1] = angle;
        at = {n->node.pos[0], n->node.pos[1], n->node.pos[2]};
    }
    SetNear(o, at, TableSize(*o) * kTurntableNearPerSize + 15.0f);
    CollisionRegister(task);
    const VxVector point = {o->pos.x, o->pos.y + TableSize(*o) * 10.0f, o->pos.z};
    const uint32_t key = SoundOwnerKey(task);
    PlaySoundEffectTimedAt(key, &point, kHumEffect, 1, 25, 15);
    if (const ObjectWork* p = PlayerObjectWorks[0]) {
        const float ex = p->pos.x - point.x, ey = p->pos.y - point.y, ez = p->pos.z - point.z;
        if (ex * ex + ey * ey + ez * ez < kCrackleReach * kCrackleReach)
            PlaySoundEffectTimedAt(key + 1, &point, kCrackleEffect, 1, 25, 15);
    }
}

void ObjectTurntablePart(Task* task) {
    if (task == nullptr || task->objectWork == nullptr || task->parent == nullptr ||
        task->parent->objectWork == nullptr)
        return;
    const ObjectWork* po = task->parent->objectWork;
    ObjectWork* o = task->objectWork;
    o->pos = po->pos;
    o->ang = po->ang;
    o->scale = po->scale;
    task->exec = &FollowTurntable;
    task->display = &EmptyFunction;
    task->destructor = &FreeTaskLandObject;
    TakeUserNode(task, PlatformLandTemplate(DesertStage::Desert, PlatformData::TurntablePartLand), TableSize(*o),
                 int32_t(TaskSpareWord32(task->parent, 1)));
}

void ObjectTurntableDisplay(Task* task) {
    if (task == nullptr || task->objectWork == nullptr) return;
    const ObjectWork* o = task->objectWork;
    StageItemFinds<PlatformData>& f = PlatformFinds(DesertStage::Desert);
    const int32_t angle = int32_t(TaskSpareWord32(task, 1));
    const float size = TableSize(*o);
    const uint32_t oldFlags = VxDrawFlags;
    VxDrawFlags |= kPlatformDrawControl;
    VxObject* glow = f.ChunkNode(PlatformData::Glow);
    if (glow != nullptr) SetChunkFirstTexture(glow->chunkModel(), GlobalFrameCounter & 15u);
    if (vxPushMatrix() == 0) {
        VxDrawFlags = oldFlags;
        return;
    }
    vxTranslate(vxCurrentMatrix(), o->pos.x, o->pos.y, o->pos.z);
    vxRotateY(vxCurrentMatrix(), angle);
    if (VxMeshModel* mesh = f.Mesh(PlatformData::TurntableMesh)) {
        DrawSpinningMesh(mesh, f.Texlist(PlatformData::TurntableTexlist), o->pos, angle, kTurntableLightRadius, size);
    } else if (vxPushMatrix() != 0) {
        vxScaleTop(size, size, size);
        vxDrawPlainBox3D(100.0f, 5.0f, 100.0f, kPlainTableColour);
        vxPopMatrix();
    }
    // The glow faces the camera: the view-space point without rotation.
    if (glow != nullptr && vxPushMatrix() != 0) {
        DrawSpinningGlow(glow->chunkModel(), f.Texlist(PlatformData::GlowTexlist), size);
        vxPopMatrix();
    }
    vxPopMatrix();
    VxDrawFlags = (VxDrawFlags & ~kPlatformDrawControl) | (oldFlags & ~kPlatformDrawControl);
}

void DrawSpinningMesh(VxMeshModel* mesh, VxTexlist* list, const VxVector& at, int32_t yaw, float lightRadius,
                      float size) {
    if (list != nullptr) vxSetTexlist(list);
    const VxAngle3 angles = {0, yaw, 0};
    EnableNearPointLights(&at, lightRadius);
    SetPointLightTransform(&at, &angles);
    DrawMeshModelUniformScaled(mesh, size);
    DisablePointLights();
}

void DrawSpinningGlow(VxChunkModel* glow, VxTexlist* list, float size) {
    VxMatrix* m = vxCurrentMatrix();
    for (int r = 0; r < 3; ++r)
        for (int c = 0; c < 3; ++c) m->m[r][c] = r == c ? 1.0f : 0.0f;
    if (list != nullptr) vxSetTexlist(list);
    const AdditiveDrawState saved = BeginAdditiveDraw();
    DrawChunkModelUniformScaled(glow, size);
    EndAdditiveDraw(saved);
}

// ---- Rolling drum ----

uint16_t DrumSelfRoll(uint16_t roll, int32_t speed) {
    float d = std::fabs(vxSin(int32_t(roll) + speed) - vxSin(int32_t(roll)));
    if (speed != 0 && d < 0.001f) d = 0.001f;
    return uint16_t(int32_t(roll) + crt::FloatToInt(d * 4096.0f));
}

void ObjectRollingDrum(Task* task) {
    if (task == nullptr || task->objectWork == nullptr) return;
    VxVector* base = DrumBase(task);
    if (base == nullptr) {
        FreeTask(task);
        return;
    }
    ObjectWork* o = task->objectWork;
    *base = o->pos;
    o->pos = DrumPlace(task);
    if (CheckRangeOut(task, TurnRange(task)) != 0) return;
    task->exec = &ObjectRollingDrumExec;
    task->display = &ObjectRollingDrumDisplay;
    task->destructor = &FreeVelocityLandObject;
    if (LandObjectNode* n = AllocLandObject()) {
        const VxObject* templ = PlatformLandTemplate(DesertStage::Compound, PlatformData::DrumLand);
        n->node = templ != nullptr ? *templ : VxObject{};
        n->node.flags &= ~7u;
        n->node.child = nullptr;
        n->node.sibling = nullptr;
        n->node.ang[0] = 0;
        n->node.ang[1] = DrumYaw(*o);
        n->node.ang[2] = 0;
        n->node.scl[0] = n->node.scl[1] = n->node.scl[2] = 1.0f;
        n->node.pos[0] = o->pos.x;
        n->node.pos[1] = o->pos.y;
        n->node.pos[2] = o->pos.z;
        n->user = 0;
        task->velocityWork = reinterpret_cast<PlayerVelocityWork*>(n);
        if (n->node.model != nullptr) AddDynamicCollision(kDrumCollisionFlags, task, &n->node);
    }
    DrumRoll(o) = 0;
    o->kind = kDrumKind;
}

void ObjectRollingDrumExec(Task* task) {
    if (task == nullptr || task->objectWork == nullptr || DrumBase(task) == nullptr) return;
    if (CheckRangeOut(task, TurnRange(task)) != 0) return;
    ObjectWork* o = task->objectWork;
    const VxVector oldPos = o->pos;
    const uint16_t oldRoll = DrumRoll(o);
    const int32_t yaw = DrumYaw(*o);
    // Roll: settled by a player standing upright on a drum, else by itself.
    const ObjectWork* p0 = PlayerObjectWorks[0];
    const PlayerWork* w0 = PlayerWorks[0];
    bool ridden = false;
    if (p0 != nullptr && w0 != nullptr) {
        const int32_t ax = std::abs(Signed16(p0->ang.x)), az = std::abs(Signed16(p0->ang.z));
        const Task* under = w0->objectUnder;
        ridden = ax < 4096 && az < 4096 && (p0->flags & kObjectOnGround) != 0 && under != nullptr &&
                 under->objectWork != nullptr && under->objectWork->kind == kDrumKind;
        if (ridden && (ax > 64 || az > 64)) {
            const int32_t nearest = (int32_t(oldRoll) + 0x2000) & ~0x3FFF;
            DrumRoll(o) = uint16_t(AngleLerpWeighted(nearest, oldRoll, 32, 1));
        }
    }
    if (!ridden) DrumRoll(o) = DrumSelfRoll(oldRoll, o->ang.z);
    const uint16_t roll = DrumRoll(o);
    const VxVector now = DrumPlace(task);
    // Player 0's record: its point carried from the old frame to the new.
    if (LandCarryRecord* r = LandCarryOf(task, 0)) {
        *r = LandCarryRecord{};
        if (p0 != nullptr && p0->action != kDrumUncarriedAction) {
            VxMatrix oldFrame, inverse, newFrame;
            DrumFrame(&oldFrame, oldPos, yaw, oldRoll);
            vxInvertMatrixTo(&oldFrame, &inverse);
            DrumFrame(&newFrame, now, yaw, roll);
            VxVector local{}, carried{};
            VxVector at = p0->pos;
            vxMatrixTransform(&inverse, &local, &at, 0);
            vxMatrixTransform(&newFrame, &carried, &local, 0);
            VxMatrix turn;
            vxIdentityMatrix(&turn);
            vxRotateY(&turn, yaw);
            vxRotateX(&turn, int32_t(roll) - int32_t(oldRoll));
            vxRotateY(&turn, -yaw);
            int32_t x = 0, y = 0, z = 0;
            MatrixToAnglesYXZ(&turn, &x, &y, &z);
            r->positionChange = {carried.x - at.x, carried.y - at.y, carried.z - at.z};
            r->angleChange = {x, -y, z};
        }
    }
    o->pos = now;
    VxVector at = now;
    if (LandObjectNode* n = DrumNode(task)) {
        n->node.pos[0] = now.x;
        n->node.pos[1] = now.y;
        n->node.pos[2] = now.z;
        // The angles of RY(yaw) . RX(roll): (roll, yaw, 0).
        n->node.ang[0] = roll;
        n->node.ang[1] = yaw;
        n->node.ang[2] = 0;
        at = {n->node.pos[0], n->node.pos[1], n->node.pos[2]};
    }
    SetNear(o, at, kDrumNearRadius);
}

void ObjectRollingDrumDisplay(Task* task) {
    if (task == nullptr || task->objectWork == nullptr) return;
    ObjectWork* o = task->objectWork;
    StageItemFinds<PlatformData>& f = PlatformFinds(DesertStage::Compound);
    const uint32_t oldFlags = VxDrawFlags;
    VxDrawFlags |= kPlatformDrawControl;
    if (vxPushMatrix() != 0) {
        vxTranslate(vxCurrentMatrix(), o->pos.x, o->pos.y, o->pos.z);
        vxRotateY(vxCurrentMatrix(), DrumYaw(*o));
        vxRotateX(vxCurrentMatrix(), DrumRoll(o));
        if (VxMeshModel* mesh = f.Mesh(PlatformData::DrumMesh)) {
            if (VxTexlist* list = f.Texlist(PlatformData::DrumTexlist)) vxSetTexlist(list);
            const VxAngle3 angles = {int32_t(DrumRoll(o)), DrumYaw(*o), 0};
            EnableNearPointLights(&o->pos, kAshibaLightRadius);
            SetPointLightTransform(&o->pos, &angles);
            vxDrawMeshModel(mesh);
            DisablePointLights();
        } else {
            vxDrawPlainBox3D(60.0f, 25.0f, 25.0f, kPlainDrumColour);
        }
        vxPopMatrix();
    }
    VxDrawFlags = oldFlags & ~kPlatformDrawControl;
}

}  // namespace desert
