// Stage 26's snake pot and its TAIMATSU row: see snake_pot.h.
#include "src/stg26/snake_pot.h"

#include <cmath>
#include <string>

#include "platform/crt.h"
#include "port/vx_chunk.h"
#include "port/vx_immediate.h"
#include "port/vx_mesh.h"
#include "port/vx_object.h"
#include "port/vx_texlist.h"
#include "src/boss/common/boss_land_object.h"
#include "src/boss/golem/golem_sub.h"
#include "src/camera/camera.h"
#include "src/kernel/task.h"
#include "src/land/c_colli.h"
#include "src/land/land.h"
#include "src/object/set.h"
#include "src/player/player.h"
#include "src/player/player_service.h"
#include "src/sound/sound.h"
#include "src/stagecommon/fire_kinds.h"
#include "src/stagecommon/fire_kinds_data.h"
#include "src/stagecommon/stage_data_finds.h"
#include "src/stagecommon/stage_helpers.h"
#include "src/stg26/hiding.h"

namespace stg26 {

const VxVector kSnakePotFlamePoints[kSnakePotFlames] = {
    {0.0f, 98.1546f, 72.6772f},      {0.0f, 98.1546f, -72.6772f},      {72.6772f, 98.1546f, 0.0f},
    {-72.6772f, 98.1546f, 0.0f},     {-51.3906f, 98.1546f, -51.3906f}, {51.3906f, 98.1546f, 51.3906f},
    {51.3906f, 98.1546f, -51.3906f}, {-51.3906f, 98.1546f, 51.3906f},
};

int32_t IsPlayerInHiddenLightNowOrLast(int32_t player) {
    if (player < 0 || player > 1) return 0;
    return HideLightStates.inside[player] != 0 || HideLightStates.state[player] != 0 ? 1 : 0;
}

void LoadObjectTaimatsu(Task* task) {
    FireStage26HiddenQuery = &IsPlayerInHiddenLightNowOrLast;
    ::LoadObjectTaimatsu(task);
}

namespace {

constexpr float kSnakeDefaultRangeSquared = 168100.0f;
constexpr uint32_t kSnakeFlameMaterialBits = 0x2400u;
constexpr uint32_t kSnakePlainPot = 0xFF705040u;
constexpr uint32_t kSnakePlainFlame = 0xFFFF3020u;
constexpr const char* kSnakeFlameList = "stg26_fire_red";

uint32_t& SnakeFrame(Task* task) { return TaskSpareWord32(task, 1); }
float SnakeW(const ObjectWork* o) { return o->scale.x + 1.0f; }
float SnakeH(const ObjectWork* o) { return o->scale.y + 1.0f; }

float SnakeRangeSquared(const Task* task) {
    return task->setEntry != nullptr ? task->setEntry->unloadRangeSquared : kSnakeDefaultRangeSquared;
}

// A body node copied from the template (the low three flag bits cleared),
// placed at the work's position with angles (0, angle y, 0) and scale
// (w, h, w), put on the dynamic list. None without a template, a free node or
// room on the list: the body is then missing.
void TakeSnakeBody(Task* task, FireData item, uint32_t attributes) {
    const VxObject* templ = FireLandTemplate(FireStage::Stage26, item);
    if (templ == nullptr || task->userWork != nullptr) return;
    const ObjectWork* o = task->objectWork;
    LandObjectNode* n = AllocLandObject();
    if (n == nullptr) {
        StageDataSayOnce("stage 26: no free land node; a snake pot stands without a body\n");
        return;
    }
    PlaceSolidNode(&n->node, templ, o);
    n->node.flags &= ~0x7u;
    n->node.ang[0] = 0;
    n->node.ang[1] = o->ang.y;
    n->node.ang[2] = 0;
    n->node.scl[0] = n->node.scl[2] = SnakeW(o);
    n->node.scl[1] = SnakeH(o);
    n->user = 0;
    if (AddDynamicCollision(attributes, task, &n->node) == 0) task->userWork = reinterpret_cast<TaskUserWork*>(n);
    else FreeLandObject(n);
}

void SnakeNear(Task* task, float factor) {
    LandObjectNode* n = TaskLandObject(task);
    if (n == nullptr) return;
    ObjectWork* o = task->objectWork;
    const VxVector at = {n->node.pos[0], n->node.pos[1], n->node.pos[2]};
    const float radius = std::fmax(SnakeW(o), SnakeH(o)) * factor + kSnakePotNearExtra;
    if (IsPlayerNearPoint(&at, radius) != 0) o->flags = uint16_t(o->flags | kFireSolidFlag);
    else o->flags = uint16_t(o->flags & ~kFireSolidFlag);
}

void SnakeCopyParent(Task* task) {
    const Task* parent = task->parent;
    if (parent == nullptr || parent->objectWork == nullptr) return;
    task->objectWork->pos = parent->objectWork->pos;
    task->objectWork->ang = parent->objectWork->ang;
    task->objectWork->scale = parent->objectWork->scale;
}

}  // namespace

void LoadObjectSnakePot(Task* task) {
    if (task == nullptr || task->objectWork == nullptr) return;
    if (CheckRangeOut(task, SnakeRangeSquared(task)) != 0) return;
    // Without the child the loader stays the exec and tries again next frame.
    if (CreateChildTask(kTaskWorkObject, &SnakePotBodyInit, task) == nullptr) return;
    task->display = &ObjectSnakePotDisplay;
    task->display3 = &ObjectSnakePotFlameDisplay;
    task->exec = &ObjectSnakePotExec;
    task->destructor = &FreeTaskLandObject;
    const ObjectWork* o = task->objectWork;
    const float w = SnakeW(o), h = SnakeH(o);
    CollisionShape shapes[kSnakePotFlames];
    for (int k = 0; k < kSnakePotFlames; ++k) {
        const VxVector& p = kSnakePotFlamePoints[k];
        shapes[k] = {0,
                     kShapeCapsule,
                     0x70,
                     kFireFlameStrength,
                     0x400,
                     {p.x * w, p.y * h, p.z * w},
                     kSnakePotFlameA * w,
                     kSnakePotFlameB * h,
                     0.0f,
                     0,
                     0,
                     0};
    }
    CollisionInit(task, shapes, kSnakePotFlames, kFireCollisionClass);
    TakeSnakeBody(task, FireData::SnakePotOuter, kSnakePotOuterAttributes);
    const float r = float(crt::rand()) * 16.0f / 32768.0f;
    SnakeFrame(task) = uint32_t(crt::FloatToInt(r)) % kFireFlameFrames;
}

void ObjectSnakePotExec(Task* task) {
    if (task == nullptr || task->objectWork == nullptr) return;
    if (CheckRangeOut(task, SnakeRangeSquared(task)) != 0) return;
    SnakeNear(task, kSnakePotOuterNear);
    CollisionRegister(task);
    const ObjectWork* o = task->objectWork;
    const VxVector p = {o->pos.x, o->pos.y + kSnakePotSoundRaise * SnakeH(o), o->pos.z};
    if (const ObjectWork* player = PlayerObjectWorks[0]) {
        const float dx = player->pos.x - p.x, dy = player->pos.y - p.y, dz = player->pos.z - p.z;
        const float d = kSnakePotSoundDistance * SnakeW(o);
        if (dx * dx + dy * dy + dz * dz < d * d)
            PlaySoundEffectTimedAt(SoundOwnerKey(task), &p, kSnakePotEffect, 1, kSnakePotVolume, kFireCrackleFrames);
    }
    uint32_t& f = SnakeFrame(task);
    f = f + 1 >= kFireFlameFrames ? 0 : f + 1;
}

void SnakePotBodyInit(Task* task) {
    if (task == nullptr || task->objectWork == nullptr) return;
    SnakeCopyParent(task);
    task->exec = &SnakePotBodyExec;
    task->destructor = &FreeTaskLandObject;
    const ObjectWork* o = task->objectWork;
    const uint32_t attributes =
        kSnakePotBlockAttributes | GetLandRadiusClass(std::fmax(SnakeW(o), SnakeH(o)) * kSnakePotOuterNear);
    TakeSnakeBody(task, FireData::SnakePotBlock, attributes);
}

void SnakePotBodyExec(Task* task) {
    if (task == nullptr || task->objectWork == nullptr) return;
    SnakeCopyParent(task);
    SnakeNear(task, kSnakePotBlockNear);
}

void ObjectSnakePotDisplay(Task* task) {
    if (task == nullptr || task->objectWork == nullptr) return;
    const ObjectWork* o = task->objectWork;
    StageItemFinds<FireData>& f = FireFinds(FireStage::Stage26);
    if (vxPushMatrix() == 0) return;
    VxMatrix* m = vxCurrentMatrix();
    vxTranslate(m, o->pos.x, o->pos.y, o->pos.z);
    if (o->ang.y != 0) vxRotateY(m, o->ang.y);
    VxDrawFlags |= kSnakeFlameMaterialBits;
    if (VxTexlist* list = f.Texlist(FireData::SnakePotTexlist)) vxSetTexlist(list);
    const VxVector scale = {SnakeW(o), SnakeH(o), SnakeW(o)};
    if (VxObject* node = f.MeshNode(FireData::SnakePotModel)) {
        const VxAngle3 angles = {0, o->ang.y, 0};
        DrawMeshModelScaledLit(&scale, &o->pos, &angles, static_cast<VxMeshModel*>(node->model.get()));
    } else if (vxPushMatrix() != 0) {
        vxTranslate(vxCurrentMatrix(), 0.0f, 50.0f * scale.y, 0.0f);
        vxDrawPlainBox3D(70.0f * scale.x, 50.0f * scale.y, 70.0f * scale.z, kSnakePlainPot);
        vxPopMatrix();
    }
    VxDrawFlags &= ~kSnakeFlameMaterialBits;
    vxPopMatrix();
}

void ObjectSnakePotFlameDisplay(Task* task) {
    if (task == nullptr || task->objectWork == nullptr) return;
    const ObjectWork* o = task->objectWork;
    StageItemFinds<FireData>& f = FireFinds(FireStage::Stage26);
    VxChunkModel* flame = nullptr;
    if (VxObject* node = f.ChunkNode(FireData::SnakePotFlame)) flame = static_cast<VxChunkModel*>(node->model.get());
    VxTexlist* list = FindStagePackTexlist(kSnakeFlameList);
    const CameraState* camera = CameraStates[CurrentViewportIndex == 1 ? 1 : 0];
    const int32_t turn = (camera != nullptr ? camera->angleY : 0) - o->ang.y;
    if (vxPushMatrix() == 0) return;
    vxTranslate(vxCurrentMatrix(), o->pos.x, o->pos.y, o->pos.z);
    vxRotateY(vxCurrentMatrix(), o->ang.y);
    vxScaleTop(SnakeW(o), SnakeH(o), SnakeW(o));
    for (int k = 0; k < kSnakePotFlames; ++k) {
        if (vxPushMatrix() == 0) break;
        SetFlameTextureNumber(flame, SnakePotFlameFrame(SnakeFrame(task), k));
        VxMatrix* m = vxCurrentMatrix();
        vxTranslate(m, kSnakePotFlamePoints[k].x, kSnakePotFlamePoints[k].y, kSnakePotFlamePoints[k].z);
        if (turn != 0) vxRotateY(m, turn);
        BeginFlameMaterial(FlameMaterial::Full, list);
        if (flame != nullptr) {
            vxDrawChunkModel(flame);
        } else {
            vxTranslate(m, 0.0f, 8.0f, 0.0f);
            vxDrawPlainBox3D(4.0f, 8.0f, 0.5f, kSnakePlainFlame);
        }
        EndFlameMaterial(FlameMaterial::Full);
        vxPopMatrix();
    }
    vxPopMatrix();
}

}  // namespace stg26
