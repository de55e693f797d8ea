#include "src/stg18/lens_flare.h"

#include "src/camera/camera.h"
#include "src/land/land.h"
#include "src/object/o_lens_flare.h"

Task* Stg18LensFlareSources[kStg18FlareSources] = {};

namespace {

bool FlareRegistered(const Task* task) {
    for (const Task* slot : Stg18LensFlareSources)
        if (slot == task) return true;
    return false;
}

float FlareDistanceSq(const VxVector& p, const VxVector& eye) {
    const float dx = p.x - eye.x, dy = p.y - eye.y, dz = p.z - eye.z;
    return dx * dx + dy * dy + dz * dz;
}

}  // namespace

void ObjectLensFlare_stg18(Task* task) {
    if (task == nullptr || task->objectWork == nullptr) return;
    task->exec = &EmptyFunction;
    task->destructor = &Stg18LensFlareRemove;
    task->display3 = &Stg18LensFlareDisplay;
    if ((task->objectWork->ang.x & 1) == 0 || FlareRegistered(task)) return;
    for (Task*& slot : Stg18LensFlareSources) {
        if (slot != nullptr) continue;
        slot = task;
        return;
    }
}

int32_t Stg18IsNearestLensFlare(const Task* source) {
    if (source == nullptr || source->objectWork == nullptr) return 0;
    const CameraState* camera = CameraStates[CurrentViewportIndex == 1 ? 1 : 0];
    if (camera == nullptr) return 1;
    const float mine = FlareDistanceSq(source->objectWork->pos, camera->eye);
    for (const Task* other : Stg18LensFlareSources) {
        if (other == nullptr || other == source || other->objectWork == nullptr) continue;
        if (FlareDistanceSq(other->objectWork->pos, camera->eye) < mine) return 0;
    }
    return 1;
}

void Stg18LensFlareDisplay(Task* task) {
    if (task == nullptr || task->objectWork == nullptr) return;
    if ((LandVisibilityMask[0] & kStg18FlareHiddenAreas) != 0) return;
    if ((task->objectWork->ang.x & 1) != 0 && Stg18IsNearestLensFlare(task) == 0) return;
    DrawLensFlare(&task->objectWork->pos);
}

void Stg18LensFlareRemove(Task* task) {
    for (Task*& slot : Stg18LensFlareSources)
        if (slot == task) slot = nullptr;
}
