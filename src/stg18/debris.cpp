#include "src/stg18/debris.h"

#include <cmath>

#include "platform/crt.h"
#include "port/vx_chunk.h"
#include "port/vx_math.h"
#include "port/vx_object.h"
#include "port/vx_state.h"
#include "port/vx_texlist.h"
#include "port/vx_view.h"
#include "src/boss/common/scaled_draw.h"
#include "src/camera/camera.h"
#include "src/kernel/main_gc.h"
#include "src/kernel/memory.h"
#include "src/kernel/particlecore.h"
#include "src/kernel/stage_data.h"
#include "src/object/plain_square.h"
#include "src/player/player.h"
#include "src/stagecommon/drift_cloud.h"
#include "src/stagecommon/stage_helpers.h"
#include "src/stagecommon/stage_services.h"
#include "src/stg18/stg18.h"
#include "src/stg18/stg18_data.h"

namespace stg18 {

Task* Stage18DebrisTask = nullptr;

namespace {

constexpr const char* kDebrisSource = "debris.cpp";

DebrisCloud* CloudOf(Task* task) {
    return task != nullptr ? reinterpret_cast<DebrisCloud*>(task->velocityWork) : nullptr;
}

}  // namespace

float CurrentSway(uint32_t frame) { return SpeckCloudSway(frame); }

Task* CreateMizugomi() {
    if (PlayerObjectWorks[0] == nullptr) return nullptr;
    Task* task = CreateTaskWithWorks(kTaskWorkObject, 1, &MizugomiExec, "MizugomiExec");
    if (task == nullptr) return nullptr;
    if (task->objectWork == nullptr) {
        FreeTask(task);
        return nullptr;
    }
    ObjectWork* o = task->objectWork;
    GetPlayerCameraMidpoint(&o->pos);
    o->character = 0;  // the followed player
    o->action = 0;     // shown
    auto* cloud = static_cast<DebrisCloud*>(CallocTagged(1, uint32_t(sizeof(DebrisCloud)), kDebrisSource, __LINE__));
    if (cloud == nullptr) {
        FreeTask(task);
        return nullptr;
    }
    cloud->specks = static_cast<VxVector*>(
        CallocTagged(uint32_t(kDebrisSpecks), uint32_t(sizeof(VxVector)), kDebrisSource, __LINE__));
    if (cloud->specks == nullptr) {
        FreeTagged(cloud, kDebrisSource, __LINE__);
        FreeTask(task);
        return nullptr;
    }
    if (task->velocityWork != nullptr) FreeTaskWorkSlot(task, &task->velocityWork);
    task->velocityWork = reinterpret_cast<PlayerVelocityWork*>(cloud);
    task->display3 = &MizugomiDisplay;
    task->destructor = &MizugomiDestructor;
    cloud->count = kDebrisSpecks;
    for (int32_t i = 0; i < cloud->count; ++i) MakeRandomDirectionVector(&cloud->specks[i], kDebrisRadius, 0);
    cloud->slot = &Stage18DebrisTask;
    Stage18DebrisTask = task;
    return task;
}

void MizugomiExec(Task* task) {
    ObjectWork* o = task != nullptr ? task->objectWork : nullptr;
    DebrisCloud* cloud = CloudOf(task);
    if (o == nullptr || cloud == nullptr || o->character >= kPlayerSlotCount ||
        PlayerObjectWorks[o->character] == nullptr) {
        if (task != nullptr) FreeTask(task);
        return;
    }
    StepSpeckCloud(o, cloud->specks, cloud->count, GlobalFrameCounter, kDebrisRadius);
}

void MizugomiDisplay(Task* task) {
    const ObjectWork* o = task != nullptr ? task->objectWork : nullptr;
    const DebrisCloud* cloud = CloudOf(task);
    if (o == nullptr || cloud == nullptr || o->action != 0) return;
    DrawSpeckCloud(
        o->pos, cloud->specks, cloud->count,
        {Stg18BoundTexlist(Stg18Data::DebrisTexlist, Stage18ObjectTexlist()), kDebrisHalfSize, kDebrisColour, true});
}

void MizugomiDestructor(Task* task) {
    DebrisCloud* cloud = CloudOf(task);
    if (Stage18DebrisTask == task) Stage18DebrisTask = nullptr;
    if (cloud == nullptr) return;
    if (cloud->slot != nullptr && *cloud->slot == task) *cloud->slot = nullptr;
    if (cloud->specks != nullptr) FreeTagged(cloud->specks, kDebrisSource, __LINE__);
    FreeTagged(cloud, kDebrisSource, __LINE__);
    task->velocityWork = nullptr;
}

void SetDebrisHidden(bool hidden) {
    if (Stage18DebrisTask != nullptr && Stage18DebrisTask->objectWork != nullptr)
        Stage18DebrisTask->objectWork->action = hidden ? 1 : 0;
}

bool DebrisHidden() {
    return Stage18DebrisTask == nullptr || Stage18DebrisTask->objectWork == nullptr ||
           Stage18DebrisTask->objectWork->action != 0;
}

}  // namespace stg18

// ---- The splash

namespace {

// The splash's frame model: the item's node and its siblings, the frame's
// own taken only inside the data module; the plain square stands in.
PlainSquareModel& SplashPlain() {
    static PlainSquareModel shape(5.0f);
    return shape;
}

VxChunkModel* SplashModel(int32_t frame) {
    VxObject* node = Stg18Finds().ChunkNode(Stg18Data::SplashModels);
    const bool own = Stg18Finds().Overridden(Stg18Data::SplashModels) != nullptr;
    for (int32_t i = 0; i < frame && node != nullptr; ++i) {
        node = node->sibling;
        if (node != nullptr && !own &&
            (!InsideDataModule(node, sizeof(VxObject)) ||
             (node->model != nullptr && !InsideDataModule(node->model, sizeof(VxChunkModel)))))
            node = nullptr;
    }
    VxChunkModel* model = node != nullptr ? node->chunkModel() : nullptr;
    return model != nullptr ? model : &SplashPlain().model;
}

}  // namespace

Task* CreateEffectShibuki(const VxVector* point, float size) {
    Task* task = CreateTaskWithWorks(kTaskWorkObject, 1, &EffectShibukiExec, "EffectShibukiExec");
    if (task == nullptr) return nullptr;
    if (task->objectWork == nullptr) {
        FreeTask(task);
        return nullptr;
    }
    ObjectWork* o = task->objectWork;
    if (point != nullptr) o->pos = *point;
    o->scale = {size, size, size};
    o->spare = 0;
    task->display3 = &EffectShibukiDisplay;
    task->destructor = &EmptyFunction;
    return task;
}

void EffectShibukiExec(Task* task) {
    ObjectWork* o = task != nullptr ? task->objectWork : nullptr;
    if (o == nullptr) return;
    o->spare = uint16_t(o->spare + 1);
    if (o->spare > kSplashFrames - 1) task->exec = &FreeTask;
}

void EffectShibukiDisplay(Task* task) {
    const ObjectWork* o = task != nullptr ? task->objectWork : nullptr;
    const CameraState* camera = CameraStates[CurrentViewportIndex == 1 ? 1 : 0];
    if (o == nullptr || vxPushMatrix() == 0) return;
    VxMatrix* m = vxCurrentMatrix();
    vxTranslate(m, o->pos.x, o->pos.y, o->pos.z);
    if (camera != nullptr) vxRotateY(m, camera->angleY);
    const int32_t n = o->spare < kSplashFrames ? int32_t(o->spare) : kSplashFrames - 1;
    vxSetTexlist(Stg18BoundTexlist(Stg18Data::SplashTexlist, Stage18ObjectTexlist()));
    DrawChunkModelUniformScaled(SplashModel(n), o->scale.x);
    vxPopMatrix();
}
