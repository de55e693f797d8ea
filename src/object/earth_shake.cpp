#include "src/object/earth_shake.h"

#include <cmath>

#include "platform/crt.h"
#include "src/camera/camera.h"

Task* EarthShakeManager = nullptr;

namespace {

// The radial shake's state beyond its ObjectWork: the spring stiffness extra.
struct ShakeRadWork {
    float stiffness;
};

float Weight(const VxVector& v) { return std::fabs(v.x) + std::fabs(v.y) + std::fabs(v.z); }

}  // namespace

void OnEarthShakeFreed(Task*) {
    const int32_t count =
        CameraCountInUse < 1 ? 1 : (CameraCountInUse > kCameraCount ? kCameraCount : CameraCountInUse);
    for (int32_t i = 0; i < count; ++i) CameraBlocks[i].shakeOffset = {0.0f, 0.0f, 0.0f};
    EarthShakeManager = nullptr;
}

void EarthShakeManExec(Task* task) {
    ObjectWork* work = task->objectWork;
    if (work == nullptr) return;
    if (Weight(work->pos) < 0.001f && Weight(work->scale) < 0.001f) {
        FreeTask(task);
        return;
    }
    if (CameraCountInUse >= 1) CameraBlocks[0].shakeOffset = work->pos;
    if (CameraCountInUse >= 2) CameraBlocks[1].shakeOffset = work->scale;
    work->pos = {0.0f, 0.0f, 0.0f};
    work->scale = {0.0f, 0.0f, 0.0f};
}

void AddEarthShakeOffset(const VxVector* offset, int32_t viewport) {
    if (offset == nullptr || viewport < 0 || viewport > 1) return;
    if (EarthShakeManager == nullptr) {
        Task* task = CreateTaskWithWorks(kTaskWorkObject, 3, &EarthShakeManExec, "EarthShakeManExec");
        if (task == nullptr) return;
        if (task->objectWork == nullptr) {
            FreeTask(task);
            return;
        }
        task->destructor = &OnEarthShakeFreed;
        EarthShakeManager = task;
    }
    VxVector& sum = viewport == 0 ? EarthShakeManager->objectWork->pos : EarthShakeManager->objectWork->scale;
    sum.x += offset->x;
    sum.y += offset->y;
    sum.z += offset->z;
}

Task* CreateEsShakeRad(const VxVector* centre, float radius, float strength) {
    Task* task = CreateTaskWithWorks(kTaskWorkObject | kTaskWorkUser, 3, &EsShakeRad, "EsShakeRad");
    if (task == nullptr) return nullptr;
    if (task->objectWork == nullptr || task->userWork == nullptr) {
        FreeTask(task);
        return nullptr;
    }
    ObjectWork* work = task->objectWork;
    work->pos = *centre;
    work->scale = {strength, 0.0f, radius};
    work->ang.y = 0;
    work->spare = static_cast<uint16_t>(768 + static_cast<int32_t>(crt::Rand01() * 128.0f));
    TaskUserWorkAs<ShakeRadWork>(task)->stiffness = crt::Rand01() * 0.05f;
    return task;
}

void EsShakeRad(Task* task) {
    ObjectWork* work = task->objectWork;
    const ShakeRadWork* extra = TaskUserWorkAs<ShakeRadWork>(task);
    if (work == nullptr || extra == nullptr) return;
    float& v = work->scale.x;
    float& x = work->scale.y;
    const float radius = work->scale.z;
    v = v * 0.98f - (extra->stiffness + 0.5f) * x;
    x = x + v;
    if (x < 0.0f) {
        x = 0.0f;
        v = std::fabs(v) * 0.9f;
    }
    const int32_t views = CameraCountInUse >= 2 ? 2 : 1;
    for (int32_t i = 0; i < views; ++i) {
        const CameraState* camera = CameraStates[i];
        if (camera == nullptr) continue;
        const float dx = camera->eye.x - work->pos.x, dy = camera->eye.y - work->pos.y,
                    dz = camera->eye.z - work->pos.z;
        const float squared = dx * dx + dy * dy + dz * dz;
        const float d = squared < 0.025f ? 0.0f : std::sqrt(squared);
        if (d >= radius) continue;
        const float g = 1.0f - d / radius;
        const float side = 0.35f * g * std::fabs(v);
        // (side, g x, side) turned about Y by the swirl angle.
        const float c = vxCos(work->ang.y), s = vxSin(work->ang.y);
        const VxVector offset = {side * c + side * s, g * x, side * c - side * s};
        AddEarthShakeOffset(&offset, i);
    }
    work->ang.y += work->spare;
    if (std::fabs(v) < 0.1f) FreeTask(task);
}
