// Stage 3's floating lights: see light_motes.h.
#include "src/stg03/light_motes.h"

#include <cmath>

#include "platform/crt.h"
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

VxTexlist* LightMoteTexlist = nullptr;

namespace {

constexpr const char* kLmSource = "light_motes.cpp";
// The sway's three sines: {multiplier, amplitude}.
struct LmSine {
    uint32_t multiplier;
    float amplitude;
};
constexpr LmSine kLmSway[3] = {{368u, 0.15f}, {176u, 0.1f}, {21u, 0.25f}};
// The upward drift of every point while time runs, and the extra rise of
// each later group.
constexpr float kLmDrift = 0.05f;
constexpr float kLmGroupRise = 0.03f;
// Game blend mode 8 gives the source code; the destination code is 1 (one:
// added); afterwards the plain codes (source 4, destination 5).
constexpr uint32_t kLmPlainBlend = 0x94000000u;

int32_t LmAngle(uint32_t product) { return int32_t(product & 0xFFFFu); }

bool LmPlayerExists(int32_t player) { return ValidPlayerSlot(player) && PlayerObjectWorks[player] != nullptr; }

}  // namespace

VxVector* PlayerCameraMidpoint(VxVector* out, int32_t player) {
    if (out == nullptr) return out;
    const ObjectWork* p = LmPlayerExists(player) ? PlayerObjectWorks[player] : nullptr;
    const VxVector at = p != nullptr ? p->pos : VxVector{0.0f, 0.0f, 0.0f};
    VxVector eye{};
    if (p != nullptr && CameraEyeForPlayer(player, &eye)) {
        out->x = (at.x + eye.x) * 0.5f;
        out->y = (at.y + eye.y) * 0.5f;
        out->z = (at.z + eye.z) * 0.5f;
    } else {
        *out = at;
    }
    return out;
}

VxVector* RandomPointInBall(VxVector* out, float radius) {
    if (out == nullptr) return out;
    const float r2 = radius * radius;
    for (;;) {
        const float x = (crt::Rand01() * 2.0f - 1.0f) * radius;
        const float y = (crt::Rand01() * 2.0f - 1.0f) * radius;
        const float z = (crt::Rand01() * 2.0f - 1.0f) * radius;
        if (x * x + y * y + z * z <= r2) {
            *out = {x, y, z};
            return out;
        }
    }
}

VxVector* AllocPointsInBall(uint32_t count, float radius, const char* source, int32_t line) {
    auto* points = static_cast<VxVector*>(CallocTagged(count, uint32_t(sizeof(VxVector)), source, line));
    if (points == nullptr) return nullptr;
    for (uint32_t i = 0; i < count; ++i) RandomPointInBall(&points[i], radius);
    return points;
}

void StepPointsInBall(VxVector* points, int32_t count, const VxVector& step, float radius) {
    const float limit = radius * radius;
    for (int32_t i = 0; i < count; ++i) {
        VxVector* p = &points[i];
        const float x = p->x + step.x, y = p->y + step.y, z = p->z + step.z;
        if (x * x + y * y + z * z > limit) {
            // Out of the ball: back in on the opposite side.
            *p = {step.x - p->x, step.y - p->y, step.z - p->z};
        } else {
            *p = {x, y, z};
        }
    }
}

float SumOfThreeSines(uint32_t a) {
    float sum = 0.0f;
    for (const LmSine& s : kLmSway) sum += s.amplitude * vxSin(LmAngle(s.multiplier * a));
    return sum;
}

LightMoteWork* LightMoteWorkOf(Task* task) {
    return task != nullptr ? reinterpret_cast<LightMoteWork*>(task->velocityWork) : nullptr;
}

Task* StartFloatingLights(int32_t player, int32_t count, Task** ownerSlot) {
    if (!LmPlayerExists(player)) return nullptr;
    const int32_t perGroup = count > 0 ? count / kLightMoteGroups : 0;
    Task* task = CreateTask(1, &LightMoteExec, "HosiExec");
    if (task == nullptr) return nullptr;
    ObjectWork* o = AllocObjectWork();
    if (o == nullptr) {
        FreeTask(task);
        return nullptr;
    }
    task->objectWork = o;
    PlayerCameraMidpoint(&o->pos, player);
    o->spare = uint16_t(player);
    auto* w = static_cast<LightMoteWork*>(AllocTagged(sizeof(LightMoteWork), kLmSource, __LINE__));
    if (w == nullptr) {
        FreeTask(task);
        return nullptr;
    }
    *w = LightMoteWork{nullptr, perGroup, nullptr};
    const uint32_t points = uint32_t(perGroup) * uint32_t(kLightMoteGroups);
    if (points > 0) {
        w->points = AllocPointsInBall(points, kLightMoteRadius, kLmSource, __LINE__);
        if (w->points == nullptr) {
            FreeTagged(w, kLmSource, __LINE__);
            FreeTask(task);
            return nullptr;
        }
    }
    task->velocityWork = reinterpret_cast<PlayerVelocityWork*>(w);
    task->display3 = &LightMoteDisplay;
    task->destructor = &LightMoteDestructor;
    w->ownerSlot = ownerSlot;
    if (ownerSlot != nullptr) *ownerSlot = task;
    return task;
}

void LightMoteExec(Task* task) {
    ObjectWork* o = task->objectWork;
    LightMoteWork* w = LightMoteWorkOf(task);
    if (o == nullptr || w == nullptr || !LmPlayerExists(int32_t(o->spare))) {
        FreeTask(task);
        return;
    }
    // The points are kept relative to the centre: they take the centre's
    // step backwards so that they stay where they were in the world.
    VxVector centre;
    PlayerCameraMidpoint(&centre, int32_t(o->spare));
    const bool running = TimeStopMask == 0;
    VxVector motion{o->pos.x - centre.x, o->pos.y - centre.y, o->pos.z - centre.z};
    if (running) motion.y += kLmDrift;
    o->pos = centre;
    if (o->action != 0) return;
    if (motion.x * motion.x + motion.y * motion.y + motion.z * motion.z > kLightMoteJump * kLightMoteJump) return;
    VxVector* p = w->points;
    for (int32_t g = 0; g < kLightMoteGroups; ++g) {
        VxVector d = motion;
        if (running) {
            const uint32_t u = StageFrameCounter + 160u * uint32_t(g);
            VxMatrix m;
            vxIdentityMatrix(&m);
            vxRotateX(&m, LmAngle(2u * 112u * u));
            vxRotateZ(&m, LmAngle(112u * u));
            const VxVector up{0.0f, std::fabs(SumOfThreeSines(u)), 0.0f};
            VxVector s;
            vxTransformVector(&up, &s, &m);
            d.x += s.x;
            d.y += std::fabs(0.3f * s.y) + kLmGroupRise * float(g);
            d.z += s.z;
        }
        StepPointsInBall(p, w->perGroup, d, kLightMoteRadius);
        p += w->perGroup;
    }
}

void LightMoteDisplay(Task* task) {
    const ObjectWork* o = task->objectWork;
    const LightMoteWork* w = LightMoteWorkOf(task);
    if (o == nullptr || w == nullptr || w->points == nullptr || o->action != 0) return;
    // Only in the player's own viewport, and not where objects are hidden.
    const int32_t viewport = CurrentViewportIndex;
    if (viewport != int32_t(o->spare)) return;
    if (viewport >= 0 && viewport < 2 && (HideObjectsMode & (1u << viewport)) != 0) return;
    if (LightMoteTexlist == nullptr) return;
    const uint8_t fog = vxFogSettings.enable;
    vxFogSettings.enable = 0;
    if (vxFogSettings.lock == 0) vxApplyFog();
    if (vxPushMatrix() != 0) {
        vxTranslate(vxCurrentMatrix(), o->pos.x, o->pos.y, o->pos.z);
        vxSetMaterialBlend(8, 0);
        if (vxRenderState != nullptr) vxRenderState->materialB = (vxRenderState->materialB & ~(6u << 26)) | (1u << 26);
        vxSetTexlist(LightMoteTexlist);
        vxSetTextureNum(0);
        if (vxRenderState != nullptr && vxRenderState->texture != nullptr) {
            BeginBillboardDraw(1);
            const VxVector* group = w->points;
            for (int32_t g = 0; g < kLightMoteGroups; ++g, group += w->perGroup) {
                const float l = 0.1f + 0.125f * float(g);
                const float s = 0.1f * vxSin(LmAngle((60u * uint32_t(g) + StageFrameCounter) * 3500u));
                DrawBillboardArray(group, w->perGroup, 0.0f, (1.0f - s) * l, (1.0f + s) * l, kLightMoteColour);
            }
        }
        vxPopMatrix();
    }
    if (vxRenderState != nullptr) vxRenderState->materialB = (vxRenderState->materialB & 0x03FFFFFFu) | kLmPlainBlend;
    vxFogSettings.enable = fog;
    if (vxFogSettings.lock == 0) vxApplyFog();
}

void LightMoteDestructor(Task* task) {
    LightMoteWork* w = LightMoteWorkOf(task);
    if (w == nullptr) return;
    if (w->ownerSlot != nullptr && *w->ownerSlot == task) *w->ownerSlot = nullptr;
    if (w->points != nullptr) FreeTagged(w->points, kLmSource, __LINE__);
    FreeTagged(w, kLmSource, __LINE__);
    task->velocityWork = nullptr;
}
