#include "src/object/ef_warphole.h"

#include <cmath>
#include <cstring>

#include "platform/crt.h"
#include "port/vx_texlist.h"
#include "port/vx_view.h"
#include "src/camera/camera.h"
#include "src/kernel/main_gc.h"
#include "src/kernel/memory.h"
#include "src/object/ef_particles.h"
#include "src/kernel/particlecore.h"
#include "src/object/set.h"
#include "src/kernel/texture.h"

namespace {

constexpr const char* kWarpHoleSource = "ef_wphole";

VxTexName gGlowNames[1] = {{"sikake_33_128", 0, {}}};
VxTexlist gGlowTexlist = {gGlowNames, 1};

void FreeParts(WarpHoleRecord* record) {
    if (record == nullptr) return;
    if (record->points != nullptr) FreeTagged(record->points, kWarpHoleSource, 0);
    if (record->countdowns != nullptr) FreeTagged(record->countdowns, kWarpHoleSource, 0);
    FreeTagged(record, kWarpHoleSource, 0);
}

int32_t ModeOf(const Task* task) { return task->objectWork != nullptr ? task->objectWork->action : 0; }

}  // namespace

VxTexlist* WarpHoleGlowTexlist() { return &gGlowTexlist; }
void AssignWarpHoleGlowTexture(const VxTexlist* loaded) { AssignTexturesByName(&gGlowTexlist, loaded); }

WarpHoleRecord* WarpHoleOf(Task* task) {
    return task != nullptr ? reinterpret_cast<WarpHoleRecord*>(task->auxWork) : nullptr;
}

WarpHoleSizes* WarpHoleSizesOf(Task* task) { return TaskUserWorkAs<WarpHoleSizes>(task); }

float WarpHoleGlow(const Task* task) {
    float glow = 0.0f;
    if (task != nullptr) std::memcpy(&glow, &task->spare[1], sizeof glow);
    return glow;
}

void SetWarpHoleGlow(Task* task, float glow) {
    if (task != nullptr) std::memcpy(&task->spare[1], &glow, sizeof glow);
}

void SeedWarpHolePoint(VxVector* point, uint16_t* countdown, float radius, int32_t flags) {
    const float inner = 0.07f * radius;
    const float length = inner + radius * ((flags & 2) != 0 ? crt::Rand01() : 0.8f + 0.2f * crt::Rand01());
    const int32_t az = crt::FloatToInt(crt::Rand01() * 65536.0f);
    const int32_t ax = crt::FloatToInt(crt::Rand01() * 65536.0f);
    VxMatrix m;
    vxIdentityMatrix(&m);
    vxRotateX(&m, ax);
    vxRotateZ(&m, az);
    const VxVector up{0.0f, length, 0.0f};
    vxMatrixTransform(&m, point, &up, 1);
    // The frames a point shrinking by 0.96 a frame needs to come from L to the
    // inner radius; a zero radius gives no length to cover.
    float frames = 1.0f;
    if (length > 0.0f && inner > 0.0f) frames = std::log(inner / length) / std::log(0.96f);
    if (!(frames >= 1.0f)) frames = 1.0f;  // NaN too
    if (frames > 65000.0f) frames = 65000.0f;
    *countdown = static_cast<uint16_t>(crt::FloatToInt(frames));
    if ((flags & 1) != 0 && length > 0.0f) {
        const float k = inner / length;
        point->x *= k;
        point->y *= k;
        point->z *= k;
    }
}

void WarpHoleStepMatrix(int32_t mode, VxMatrix* out) {
    vxIdentityMatrix(out);
    if (mode != 0) {
        vxRotateZ(out, -345);
        vxRotateX(out, -91);
        vxRotateY(out, 182);
        vxScale(out, 1.0416667f, 1.0416667f, 1.0416667f);
    } else {
        vxRotateZ(out, 345);
        vxRotateX(out, 91);
        vxRotateY(out, -182);
        vxScale(out, 0.96f, 0.96f, 0.96f);
    }
}

Task* CreateWarpHole(int32_t mode, const VxVector* position, float radius, float pointSize, Task** ownerSlot) {
    if (position == nullptr) return nullptr;
    Task* task = CreateTaskWithWorks(kTaskWorkObject | kTaskWorkUser, 3, &WpHoleExec, "WpHoleExec");
    if (task == nullptr) return nullptr;
    if (task->objectWork == nullptr || task->userWork == nullptr) {
        FreeTask(task);
        return nullptr;
    }
    task->objectWork->pos = *position;
    if (CheckRangeOutDefault(task) != 0) return nullptr;  // ends at its next exec
    auto* record = static_cast<WarpHoleRecord*>(CallocTagged(1, sizeof(WarpHoleRecord), kWarpHoleSource, 0));
    if (record != nullptr) {
        record->points = static_cast<VxVector*>(CallocTagged(kWarpHolePoints, sizeof(VxVector), kWarpHoleSource, 0));
        record->countdowns =
            static_cast<uint16_t*>(CallocTagged(kWarpHolePoints, sizeof(uint16_t), kWarpHoleSource, 0));
    }
    if (record == nullptr || record->points == nullptr || record->countdowns == nullptr) {
        FreeParts(record);
        FreeTask(task);
        return nullptr;
    }
    record->count = kWarpHolePoints;
    record->ownerSlot = ownerSlot;
    task->auxWork = reinterpret_cast<TaskAuxWork*>(record);
    task->objectWork->action = (mode & 0xFF) != 0 ? 1 : 0;
    WarpHoleSizes* sizes = WarpHoleSizesOf(task);
    sizes->radius = radius;
    sizes->pointSize = pointSize;
    SetWarpHoleGlow(task, 0.0f);
    task->sortedDisplay = &DrawWarpHole;
    task->destructor = &FreeWarpHole;
    const int32_t flags = task->objectWork->action | 2;
    for (int32_t i = 0; i < kWarpHolePoints; ++i)
        SeedWarpHolePoint(&record->points[i], &record->countdowns[i], radius, flags);
    if (ownerSlot != nullptr) *ownerSlot = task;
    return task;
}

void WpHoleExec(Task* task) {
    if (CheckRangeOutDefault(task) != 0) return;
    WarpHoleRecord* record = WarpHoleOf(task);
    const WarpHoleSizes* sizes = WarpHoleSizesOf(task);
    if (record == nullptr || sizes == nullptr) return;
    const int32_t mode = ModeOf(task);
    VxMatrix m;
    WarpHoleStepMatrix(mode, &m);
    for (int32_t i = 0; i < kWarpHolePoints; ++i) {
        vxMatrixTransform(&m, &record->points[i], &record->points[i], 1);
        if (record->countdowns[i] == 0) {
            SeedWarpHolePoint(&record->points[i], &record->countdowns[i], sizes->radius, mode);
        } else {
            record->countdowns[i] -= 1;
        }
    }
}

void DrawWarpHole(Task* task) {
    WarpHoleRecord* record = WarpHoleOf(task);
    const WarpHoleSizes* sizes = WarpHoleSizesOf(task);
    if (record == nullptr || sizes == nullptr || task->objectWork == nullptr) return;
    const int32_t mode = ModeOf(task);
    const uint8_t fog = vxFogSettings.enable;
    vxFogSettings.enable = 0;
    if (!vxFogSettings.lock) vxApplyFog();
    vxPushMatrix();
    const VxVector& c = task->objectWork->pos;
    vxTranslate(vxCurrentMatrix(), c.x, c.y, c.z);
    const CameraState* camera = CameraStates[CurrentViewportIndex == 1 ? 1 : 0];
    if (camera != nullptr) vxRotateY(vxCurrentMatrix(), camera->angleY);
    vxSetTexlist(CommonEffectTexrun("sikake_37_32"));
    vxSetTextureNum(0);
    if (vxRenderState->texture != nullptr) {
        BeginBillboardDraw(1);
        const float half = sizes->pointSize * 0.5f;
        DrawBillboardArray(record->points, kWarpHolePoints, 0.0f, half * 0.75f, half * 0.75f, 0xffdfdfdfu);
        // The points' next positions, at full size.
        VxMatrix m;
        WarpHoleStepMatrix(mode, &m);
        VxVector next[kWarpHolePoints];
        for (int32_t i = 0; i < kWarpHolePoints; ++i) vxMatrixTransform(&m, &next[i], &record->points[i], 1);
        DrawBillboardArray(next, kWarpHolePoints, 0.0f, half, half, 0xffffffffu);
    }
    const float glow = WarpHoleGlow(task);
    vxSetTexlist(&gGlowTexlist);
    vxSetTextureNum(0);
    if (glow > 0.01f && vxRenderState->texture != nullptr) {
        const VxVector centre{0.0f, 0.0f, 0.0f};
        const int32_t frame = static_cast<int32_t>(GlobalFrameCounter);
        const float g = glow > 1.0f ? 1.0f : glow;
        const float half = glow * 10.0f * 0.5f;
        const int32_t turn = frame * 768 * (mode != 0 ? -1 : 1);
        const uint32_t a1 = static_cast<uint32_t>(crt::FloatToInt(g * 255.0f)) & 0xFF;
        DrawTexlistBillboard(0, &centre, turn, half, half, (a1 << 24) | 0xFFFFFFu, 0, 0.0f);
        const float pulse = 1.0f - 0.3f * std::fabs(vxSin(frame * 256));
        const uint32_t a2 = static_cast<uint32_t>(crt::FloatToInt(pulse * g * 255.0f)) & 0xFF;
        DrawTexlistBillboard(0, &centre, -frame * 592 * (mode != 0 ? -1 : 1), half, half, (a2 << 24) | 0xFFFFFFu, 0,
                             0.0f);
    }
    vxPopMatrix();
    vxFogSettings.enable = fog;
    if (!vxFogSettings.lock) vxApplyFog();
}

void FreeWarpHole(Task* task) {
    WarpHoleRecord* record = WarpHoleOf(task);
    if (record == nullptr) return;
    if (record->ownerSlot != nullptr && *record->ownerSlot == task) *record->ownerSlot = nullptr;
    FreeParts(record);
    task->auxWork = nullptr;
}
