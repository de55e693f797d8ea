#include "src/stagecommon/light_bomb_display.h"

#include "port/vx_math.h"
#include "port/vx_state.h"
#include "port/vx_view.h"

namespace {

// A flash's spot kind and distance attenuation.
constexpr int kLightBombSpotKind = 3;
constexpr float kLightBombAtten[3] = {1.0f, 1.0f / 1400.0f, 1.0f / 980000.0f};

}  // namespace

void LightBombDisplay(Task* task) {
    const ObjectWork* o = task != nullptr ? task->objectWork : nullptr;
    if (o == nullptr) return;
    const int slot = o->nextAction;
    if (slot < 0 || slot >= kVxLightCount) return;
    const float shown = o->scale.x;
    const float s = shown < 1.0f ? shown : 1.0f;
    VxLight* light = vxLightTable[slot];
    vxInitLightSpot(light, kLightBombSpotKind, kLightBombConePerShown * shown + kLightBombConeBase);
    for (int i = 0; i < 3; ++i) light->atten[i] = kLightBombAtten[i];
    vxSetLightColor(slot, s, s, 0.9f * s);
    // Above the flash, pointing down, in view space.
    const VxVector above{o->pos.x, o->pos.y + kLightBombHeight, o->pos.z};
    const VxVector down{0.0f, -1.0f, 0.0f};
    VxVector at{}, dir{};
    vxTransformPoint(nullptr, &at, &above);
    vxTransformVector(&down, &dir, nullptr);
    light->pos[0] = at.x, light->pos[1] = at.y, light->pos[2] = at.z;
    light->dir[0] = dir.x, light->dir[1] = dir.y, light->dir[2] = dir.z;
    VxActiveLightMask |= vxLightMaskBits[slot];
    vxUploadLightIndex(slot);
}
