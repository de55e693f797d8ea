// The forest's rain: see stg04_rain.h.
#include "src/stg03/stg04_rain.h"

#include <cmath>

#include "port/render/frame_end.h"
#include "port/vx_texlist.h"
#include "port/vx_view.h"
#include "src/camera/camera.h"
#include "src/kernel/memory.h"
#include "src/kernel/particlecore.h"
#include "src/kernel/task.h"
#include "src/kernel/texture.h"
#include "src/kernel/world_freeze.h"
#include "src/player/player.h"
#include "src/stg03/light_motes.h"

VxTexlist* RainTexlist = nullptr;

namespace {

constexpr const char* kRainSource = "stg04_rain.cpp";
// Game blend mode 8 gives the source code; the destination code is 1 (one:
// added); afterwards the plain codes (source alpha, inverse source alpha).
constexpr uint32_t kRainPlainBlend = 0x94000000u;

bool RainPlayerExists(int32_t player) { return ValidPlayerSlot(player) && PlayerObjectWorks[player] != nullptr; }

int32_t RainPlayerOf(const ObjectWork* o) { return int32_t(o->character); }

}  // namespace

RainWork* RainWorkOf(Task* task) { return task != nullptr ? reinterpret_cast<RainWork*>(task->velocityWork) : nullptr; }

Task* CreateRain(int32_t player, int32_t count, Task** ownerSlot) {
    if (!RainPlayerExists(player)) return nullptr;
    const int32_t perLayer = count > 0 ? count / kRainLayers : 0;
    Task* task = CreateTaskWithWorks(kTaskWorkObject, 1, &AmeExec, "AmeExec");
    if (task == nullptr) return nullptr;
    ObjectWork* o = task->objectWork;
    if (o == nullptr) {
        FreeTask(task);
        return nullptr;
    }
    PlayerCameraMidpoint(&o->pos, player);
    o->character = uint8_t(player);
    auto* w = static_cast<RainWork*>(AllocTagged(sizeof(RainWork), kRainSource, __LINE__));
    if (w == nullptr) {
        FreeTask(task);
        return nullptr;
    }
    *w = RainWork{nullptr, perLayer, nullptr};
    const uint32_t drops = uint32_t(perLayer) * uint32_t(kRainLayers);
    if (drops > 0) {
        w->drops = AllocPointsInBall(drops, kRainRadius, kRainSource, __LINE__);
        if (w->drops == nullptr) {
            FreeTagged(w, kRainSource, __LINE__);
            FreeTask(task);
            return nullptr;
        }
    }
    task->velocityWork = reinterpret_cast<PlayerVelocityWork*>(w);
    task->display4 = &RainDisplay;
    task->destructor = &RainDestructor;
    w->ownerSlot = ownerSlot;
    if (ownerSlot != nullptr) *ownerSlot = task;
    return task;
}

void MoveRainDrops(RainWork* work, const VxVector& step, bool timeStopped) {
    if (work == nullptr || work->drops == nullptr) return;
    VxVector* p = work->drops;
    for (int32_t k = 0; k < kRainLayers; ++k, p += work->dropsPerLayer) {
        const VxVector d{step.x, timeStopped ? step.y : step.y - kRainLayerFall * float(k), step.z};
        StepPointsInBall(p, work->dropsPerLayer, d, kRainRadius);
    }
}

void AmeExec(Task* task) {
    ObjectWork* o = task->objectWork;
    RainWork* w = RainWorkOf(task);
    if (o == nullptr || w == nullptr || !RainPlayerExists(RainPlayerOf(o))) {
        FreeTask(task);
        return;
    }
    // The drops are kept relative to the reference point: they take its step
    // backwards so that they stay where they were in the world, and fall.
    VxVector m;
    PlayerCameraMidpoint(&m, RainPlayerOf(o));
    const bool stopped = TimeStopMask != 0;
    VxVector d{o->pos.x - m.x, o->pos.y - m.y, o->pos.z - m.z};
    if (!stopped) d.y -= kRainFall;
    o->pos = m;
    if (o->action != 0) return;
    if (std::sqrt(d.x * d.x + d.y * d.y + d.z * d.z) > kRainJump) return;
    MoveRainDrops(w, d, stopped);
}

void RainDisplay(Task* task) {
    const ObjectWork* o = task->objectWork;
    const RainWork* w = RainWorkOf(task);
    if (o == nullptr || w == nullptr || w->drops == nullptr || o->action != 0) return;
    // Only in the player's own viewport, and not where objects are hidden.
    const int32_t viewport = CurrentViewportIndex;
    if (viewport >= 0 && viewport < 2 && (HideObjectsMode & (1u << viewport)) != 0) return;
    if (viewport != RainPlayerOf(o)) return;
    if (RainTexlist == nullptr) return;
    const int32_t cam = CameraCurrent >= 0 && CameraCurrent < kCameraCount ? CameraCurrent : viewport;
    const CameraState* camera = cam >= 0 && cam < kCameraCount ? CameraStates[cam] : nullptr;
    const int32_t pitch = camera != nullptr ? camera->angleX : 0;
    const int32_t roll = camera != nullptr ? camera->angleZ : 0;
    const float halfHeight = std::fabs(vxCos(pitch & 0xFFFF) * kRainStreakLength) + kRainHalfWidth;
    vxFogSettings.enable = 0;
    if (vxFogSettings.lock == 0) vxApplyFog();
    if (vxPushMatrix() != 0) {
        vxTranslate(vxCurrentMatrix(), o->pos.x, o->pos.y, o->pos.z);
        vxSetMaterialBlend(8, 0);
        if (vxRenderState != nullptr) vxRenderState->materialB = (vxRenderState->materialB & ~(6u << 26)) | (1u << 26);
        vxSetTexlist(RainTexlist);
        vxSetTextureNum(0);
        if (vxRenderState != nullptr && vxRenderState->texture != nullptr) {
            BeginBillboardDraw(1);
            const VxVector* layer = w->drops;
            for (int32_t k = 0; k < kRainLayers; ++k, layer += w->dropsPerLayer)
                DrawBillboardArrayRotated(layer, w->dropsPerLayer, 0.0f, kRainHalfWidth, halfHeight, roll, 0xFFFFFFFFu);
        }
        vxPopMatrix();
    }
    if (vxRenderState != nullptr) vxRenderState->materialB = (vxRenderState->materialB & 0x03FFFFFFu) | kRainPlainBlend;
    // Fog on again, as every pass drawn with fog off leaves it.
    vxFogSettings.enable = 1;
    if (vxFogSettings.lock == 0) vxApplyFog();
}

void RainDestructor(Task* task) {
    RainWork* w = RainWorkOf(task);
    if (w == nullptr) return;
    if (w->ownerSlot != nullptr && *w->ownerSlot == task) *w->ownerSlot = nullptr;
    if (w->drops != nullptr) FreeTagged(w->drops, kRainSource, __LINE__);
    FreeTagged(w, kRainSource, __LINE__);
    task->velocityWork = nullptr;
}
