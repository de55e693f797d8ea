// Stage 25's chamber decorations: see o_decorations.h.
#include "src/stg25/o_decorations.h"

#include <cmath>

#include "platform/crt.h"
#include "port/vx_math.h"
#include "port/vx_mesh.h"
#include "port/vx_object.h"
#include "port/vx_texlist.h"
#include "src/boss/common/scaled_draw.h"
#include "src/boss/golem/golem_sub.h"
#include "src/camera/camera.h"
#include "src/kernel/world_freeze.h"
#include "src/land/c_colli.h"
#include "src/object/ef_tint.h"
#include "src/object/set.h"
#include "src/player/key_anim.h"
#include "src/player/player.h"
#include "src/sound/sound.h"
#include "src/stagecommon/stage_helpers.h"
#include "src/stg25/o_machines.h"
#include "src/stg25/stg25_draw.h"

namespace {

using DecorationItem = Stg25ObjData;

constexpr int32_t kDecorationQuarterTurn = 0x4000;
constexpr int32_t kSparkSoundFrames = 15, kSparkSoundVolume = 15;

// The insect's collision: one tilted cylinder (class 4) lying along z.
constexpr CollisionShape kInsectShape = {
    0, kShapeTiltedCylinder, 0x77, 0x0C, 0x402000, {0.0f, 0.0f, 3.0f}, 10.0f, 3.0f, 0.0f, 0, kDecorationQuarterTurn, 0};
constexpr int32_t kInsectCollisionClass = 4;

void DecorationLoad(Task* task, TaskCallback exec, TaskCallback display) {
    task->exec = exec;
    task->display = display;
    task->destructor = &EmptyFunction;
}

void DecorationSetList(VxTexlist* list) {
    if (list != nullptr) vxSetTexlist(list);
}

VxMeshModel* DecorationMesh(const Stg25ModelRow* row) {
    return row != nullptr && row->node.get() != nullptr ? row->node.get()->meshModel() : nullptr;
}
VxChunkModel* DecorationChunk(const Stg25ModelRow* row) {
    return row != nullptr && row->node.get() != nullptr ? row->node.get()->chunkModel() : nullptr;
}

void DecorationPlain(uint32_t colour) { DrawChunkModelTinted(colour, Stage25PlainShape()); }

const CameraState* DecorationScreenCamera() { return CameraStates[CurrentViewportIndex == 1 ? 1 : 0]; }

}  // namespace

// ---- Loaders

void LoadObjectScorpion(Task* task) {
    if (task == nullptr || task->objectWork == nullptr || CheckRangeOutDefault(task) != 0) return;
    DecorationLoad(task, CheckRangeOutExec, &stg25::ObjectScorpionDisplay);
}

void LoadObjectInsect(Task* task) {
    ObjectWork* o = task != nullptr ? task->objectWork : nullptr;
    if (o == nullptr || CheckRangeOutDefault(task) != 0) return;
    DecorationLoad(task, &stg25::ObjectInsectExec, &stg25::ObjectInsectDisplay);
    CollisionShape shape = kInsectShape;
    const float s = o->scale.x + 1.0f;
    shape.a *= s;
    shape.b *= s;
    CollisionInit(task, &shape, 1, kInsectCollisionClass);
    if (o->collision != nullptr) {
        CollisionCalcRadius(task);
        CollisionSetRadius(task, kInsectCollisionRadius);
    }
}

void LoadObjectShade(Task* task) {
    if (task == nullptr || task->objectWork == nullptr || CheckRangeOutDefault(task) != 0) return;
    DecorationLoad(task, CheckRangeOutExec, &stg25::ObjectShadeDisplay);
}

void LoadObjectBiribiri(Task* task) {
    if (task == nullptr || task->objectWork == nullptr || CheckRangeOutDefault(task) != 0) return;
    DecorationLoad(task, &stg25::ObjectBiribiriExec, &stg25::ObjectBiribiriDisplay);
    task->spare[0] = uintptr_t(uint32_t(crt::rand()) % uint32_t(kSparkFrames));
}

namespace stg25 {

bool ChamberParameterOdd(float value) {
    // NaN and values beyond the int range come back as INT32_MIN (even).
    return (uint32_t(crt::FloatToInt(value)) & 1u) != 0;
}

int32_t SparkPhase(const Task* task) {
    return task != nullptr ? int32_t(uint32_t(task->spare[0]) % uint32_t(kSparkFrames)) : 0;
}

int32_t SparkFrame(int32_t phase, uint32_t stageFrame) {
    return int32_t((uint32_t(phase) + stageFrame) % uint32_t(kSparkFrames));
}

// ---- Scorpion

void ObjectScorpionDisplay(Task* task) {
    const ObjectWork* o = task != nullptr ? task->objectWork : nullptr;
    if (o == nullptr) return;
    const int32_t v = ChamberSelector(o->scale.z, kScorpionVariants);
    const Stg25ModelRow* row = Stg25ModelRowOf(DecorationItem::ScorpionModels, kScorpionVariants, v, true);
    // The turn about Z, then X, then Y, and its angles read back.
    VxMatrix turn;
    vxIdentityMatrix(&turn);
    vxRotateY(&turn, o->ang.y);
    vxRotateX(&turn, o->ang.x);
    vxRotateZ(&turn, o->ang.z);
    int32_t ax = 0, ay = 0, az = 0;
    MatrixToAnglesZXY(&turn, &ax, &ay, &az);
    if (vxPushMatrix() == 0) return;
    VxMatrix* m = vxCurrentMatrix();
    vxTranslate(m, o->pos.x, o->pos.y, o->pos.z);
    vxRotateY(m, ay);
    vxRotateX(m, ax);
    vxRotateZ(m, az);
    if (ChamberParameterOdd(o->scale.y)) vxRotateX(m, -kDecorationQuarterTurn);
    const float s = o->scale.x + 1.0f;
    if (VxMeshModel* model = DecorationMesh(row)) {
        DecorationSetList(row->texlist.get());
        const VxVector scale = {s, s, 1.0f};
        const VxAngle3 angles = {ax, ay, az};
        DrawMeshModelScaledLit(&scale, &o->pos, &angles, model);
    } else {
        vxScale(m, s, s, 1.0f);
        DecorationPlain(kScorpionPlainColour);
    }
    vxPopMatrix();
}

// ---- Insect

void ObjectInsectExec(Task* task) {
    const ObjectWork* o = task != nullptr ? task->objectWork : nullptr;
    if (o == nullptr || CheckRangeOutDefault(task) != 0) return;
    if (o->collision != nullptr && !ChamberParameterOdd(o->scale.y)) CollisionRegister(task);
}

void ObjectInsectDisplay(Task* task) {
    const ObjectWork* o = task != nullptr ? task->objectWork : nullptr;
    if (o == nullptr) return;
    const int32_t v = ChamberSelector(o->scale.z, kInsectVariants);
    const Stg25ModelRow* row = Stg25ModelRowOf(DecorationItem::InsectModels, kInsectVariants, v, true);
    if (vxPushMatrix() == 0) return;
    VxMatrix* m = vxCurrentMatrix();
    vxTranslate(m, o->pos.x, o->pos.y, o->pos.z);
    vxRotateZ(m, o->ang.z);
    vxRotateX(m, o->ang.x);
    vxRotateY(m, o->ang.y);
    const float s = o->scale.x + 1.0f;
    if (VxMeshModel* model = DecorationMesh(row)) {
        DecorationSetList(row->texlist.get());
        DrawMeshModelUniformScaled(model, s);
    } else {
        vxScale(m, s, s, s);
        DecorationPlain(kInsectPlainColour);
    }
    vxPopMatrix();
}

// ---- Shade decal

void ObjectShadeDisplay(Task* task) {
    const ObjectWork* o = task != nullptr ? task->objectWork : nullptr;
    if (o == nullptr) return;
    const int32_t v = ChamberSelector(o->scale.z, kShadeVariants);
    const Stg25ModelRow* row = Stg25ModelRowOf(DecorationItem::ShadeModels, kShadeVariants, v, false);
    if (vxPushMatrix() == 0) return;
    VxMatrix* m = vxCurrentMatrix();
    vxTranslate(m, o->pos.x, o->pos.y, o->pos.z);
    vxRotateY(m, o->ang.y);
    vxScale(m, o->scale.x + 1.0f, 1.0f, o->scale.y + 1.0f);
    if (VxChunkModel* model = DecorationChunk(row)) {
        DecorationSetList(row->texlist.get());
        vxDrawChunkModel(model);
    } else {
        // The plain square lies flat, small for the small variant.
        vxRotateX(m, -kDecorationQuarterTurn);
        const float size = v == 0 ? 1.0f : 0.5f;
        vxScale(m, size, size, 1.0f);
        DecorationPlain(kShadePlainColour);
    }
    vxPopMatrix();
}

// ---- Electric spark

void ObjectBiribiriExec(Task* task) {
    const ObjectWork* o = task != nullptr ? task->objectWork : nullptr;
    if (o == nullptr || CheckRangeOutDefault(task) != 0) return;
    const ObjectWork* p = PlayerObjectWorks[0];
    if (p == nullptr) return;
    const float dx = p->pos.x - o->pos.x, dy = p->pos.y - o->pos.y, dz = p->pos.z - o->pos.z;
    if (dx * dx + dy * dy + dz * dz < kSparkHearing * kSparkHearing)
        PlaySoundEffectTimedOnTask(task, kSparkEffect, kSparkSoundVolume, kSparkSoundFrames);
}

void ObjectBiribiriDisplay(Task* task) {
    const ObjectWork* o = task != nullptr ? task->objectWork : nullptr;
    if (o == nullptr) return;
    const int32_t frame = SparkFrame(SparkPhase(task), StageFrameCounter);
    const Stg25ModelRow* row = Stg25ModelRowOf(DecorationItem::SparkFrames, kSparkFrames, frame, false);
    if (vxPushMatrix() == 0) return;
    VxMatrix* m = vxCurrentMatrix();
    vxTranslate(m, o->pos.x, o->pos.y, o->pos.z);
    if (const CameraState* camera = DecorationScreenCamera()) vxRotateY(m, camera->angleY);
    if (VxChunkModel* model = DecorationChunk(row)) {
        DecorationSetList(row->texlist.get());
        DrawChunkModelAdditive(kSparkColour, model);
    } else {
        vxScale(m, 0.5f, 0.5f, 1.0f);
        DrawChunkModelAdditive(kSparkPlainColour, Stage25PlainShape());
    }
    vxPopMatrix();
}

}  // namespace stg25
