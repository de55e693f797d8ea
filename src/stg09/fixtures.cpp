// Stage 9's fences, floor panel, roller and sound spots: see fixtures.h.
#include "src/stg09/fixtures.h"

#include "platform/crt.h"
#include "port/vx_angle.h"
#include "port/vx_math.h"
#include "port/vx_mesh.h"
#include "port/vx_object.h"
#include "port/vx_texlist.h"
#include "src/kernel/vx_sortqueue.h"
#include "src/land/c_colli.h"
#include "src/object/comobj.h"
#include "src/object/set.h"
#include "src/sound/sound.h"
#include "src/stagecommon/scenery_data.h"
#include "src/stagecommon/stage_services.h"
#include "src/stagecommon/static_model.h"
#include "src/stg09/stg09_data.h"

namespace {

// The fences' shapes: the short one a thin wall 15 high and 60 long; the long
// one a wall 40 high and 120 long with two lying bars along its top.
const CollisionShape kFenceShortShapes[1] = {
    {0, kShapeBox, 0x77, 0, 0, {0.0f, 7.5f, 0.0f}, 0.5f, 7.5f, 30.0f, 0, 0, 0},
};
const CollisionShape kFenceLongShapes[3] = {
    {0, kShapeBox, 0x77, 0, 0, {0.0f, 20.0f, 0.0f}, 0.5f, 20.0f, 60.0f, 0, 0, 0},
    {0, kShapeTiltedCylinder, 0x77, 0, 0, {0.0f, 42.0f, 0.0f}, 3.0f, 60.0f, 0.0f, 0x4000, 0, 0x4000},
    {0, kShapeTiltedCylinder, 0x77, 0, 0, {0.0f, 50.0f, 0.0f}, 6.0f, 60.0f, 0.0f, 0x4000, 0, 0x4000},
};
// The roller: one lying cylinder turned with the object's Y angle each frame.
const CollisionShape kRollShape = {0,           kShapeTiltedCylinder, 0x77, 0,      0, {0.0f, 0.0f, 0.0f},
                                   kRollRadius, kRollHalfLength,      0.0f, 0x4000, 0, 0x4000};

// Half size of the plain box a fixture without its model stands as.
constexpr float kFixturePlainHalf = 4.0f;

bool FixtureOutOfRange(Task* task) {
    return task == nullptr || task->objectWork == nullptr || CheckRangeOutDefault(task) != 0;
}

void LoadStg09Fence(Task* task, Stg09Data model, Stg09Data texlist, const CollisionShape* shapes, int32_t count) {
    if (task == nullptr || task->objectWork == nullptr) return;
    // The shared static model set-up tests the range (freeing the task when
    // out of it) and borrows the slots for the model and the list.
    if (!StaticModelSetup(task, Stg09Mesh(model), Stg09Texlist(texlist))) return;
    task->display = &FenceDisplay;
    CollisionInit(task, shapes, count, 4);
}

void Stg09FixturePlainDisplay(Task* task) {
    const ObjectWork* o = task != nullptr ? task->objectWork : nullptr;
    if (o == nullptr || vxPushMatrix() == 0) return;
    VxMatrix* m = vxCurrentMatrix();
    vxTranslate(m, o->pos.x, o->pos.y, o->pos.z);
    if (o->ang.y != 0) vxRotateY(m, o->ang.y);
    DrawSceneryPlainBox(kFixturePlainHalf);
    vxPopMatrix();
}

}  // namespace

// ---- Fences

void FenceShortLoad(Task* task) {
    LoadStg09Fence(task, Stg09Data::FenceShort, Stg09Data::FenceShortTexlist, kFenceShortShapes, 1);
}

void FenceLongLoad(Task* task) {
    LoadStg09Fence(task, Stg09Data::FenceLong, Stg09Data::FenceLongTexlist, kFenceLongShapes, 3);
}

void FenceDisplay(Task* task) {
    const ObjectWork* o = task != nullptr ? task->objectWork : nullptr;
    if (o == nullptr) return;
    if (task->auxWork != nullptr) vxSetTexlist(reinterpret_cast<VxTexlist*>(task->auxWork));
    if (vxPushMatrix() == 0) return;
    VxMatrix* m = vxCurrentMatrix();
    vxTranslate(m, o->pos.x, o->pos.y, o->pos.z);
    if (o->ang.y != 0) vxRotateY(m, o->ang.y);
    DrawStaticModelOrBox(reinterpret_cast<VxMeshModel*>(task->velocityWork), true);
    vxPopMatrix();
}

// ---- The floor panel

void PanelLoad(Task* task) {
    if (task == nullptr || task->objectWork == nullptr) return;
    const auto* land = static_cast<const LandTemplate*>(Stg09Record(Stg09Data::PanelLand, sizeof(LandTemplate)));
    if (land != nullptr) {
        // Flags 6: the land object's extra material flags and its range test
        // (out of range the task is freed before it becomes land).
        SetupLandObject(task, Stg09Texlist(Stg09Data::PanelTexlist), Stg09Mesh(Stg09Data::PanelModel), nullptr, 0, land,
                        kComObjExtraMaterial | kComObjRangeCheck);
        return;
    }
    // Without its land template (said once) the panel only stands as a plain
    // box, unloaded by its range.
    if (FixtureOutOfRange(task)) return;
    task->exec = &RangeCheckAndCollide;
    task->display = &Stg09FixturePlainDisplay;
    task->destructor = &EmptyFunction;
}

// ---- The roller

int32_t RollStep(float degreesPerFrame) { return crt::FloatToInt(degreesPerFrame * kDegreesToAngleF); }

void RollLoad(Task* task) {
    if (FixtureOutOfRange(task)) return;
    task->exec = &RollExec;
    task->display = &RollDisplay;
    task->destructor = &EmptyFunction;
    CollisionInit(task, &kRollShape, 1, 4);
}

void RollExec(Task* task) {
    if (FixtureOutOfRange(task)) return;
    ObjectWork* o = task->objectWork;
    o->spare = uint16_t(o->spare + RollStep(o->scale.x));
    CollisionRegister(task);
    if (o->collision != nullptr && o->collision->shapes != nullptr) o->collision->shapes[0].angleY = o->ang.y;
    // Renewed every frame, the whir lasts while the roller is in range.
    PlaySoundEffectTimedAt(SoundOwnerKey(o), &o->pos, kRollEffect, 1, 0, kRollEffectFrames);
}

void RollDisplay(Task* task) {
    const ObjectWork* o = task != nullptr ? task->objectWork : nullptr;
    if (o == nullptr) return;
    if (VxTexlist* list = Stg09Texlist(Stg09Data::RollTexlist)) vxSetTexlist(list);
    if (vxPushMatrix() == 0) return;
    VxMatrix* m = vxCurrentMatrix();
    vxTranslate(m, o->pos.x, o->pos.y, o->pos.z);
    if (o->ang.y != 0) vxRotateY(m, o->ang.y);
    if (o->ang.z != 0) vxRotateZ(m, o->ang.z);
    VxMeshModel* frame = Stg09Mesh(Stg09Data::RollFrame);
    if (frame != nullptr) epDrawModel(frame);
    else DrawSceneryPlainBox(kFixturePlainHalf);
    if (o->spare != 0) vxRotateZ(m, o->spare);
    if (VxMeshModel* roller = Stg09Mesh(Stg09Data::Roller)) epDrawModel(roller);
    vxPopMatrix();
}

// ---- The sound spot

int32_t SoundSpotEffect(int32_t angleX) { return (angleX & 1) != 0 ? kSoundSpotEffectOdd : kSoundSpotEffectEven; }

void SoundSpotLoad(Task* task) {
    if (FixtureOutOfRange(task)) return;
    task->exec = &SoundSpotExec;
    task->destructor = &EmptyFunction;
}

void SoundSpotExec(Task* task) {
    if (FixtureOutOfRange(task)) return;
    ObjectWork* o = task->objectWork;
    // Renewed every frame, the sound lasts while a viewer is in range and
    // stops a few frames after the spot is freed.
    PlaySoundEffectTimedAt(SoundOwnerKey(o), &o->pos, SoundSpotEffect(o->ang.x), 1, 0, kSoundSpotFrames);
}
