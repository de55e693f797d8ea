#include "src/stagecommon/drift_cloud.h"

#include <cmath>

#include "platform/crt.h"
#include "port/vx_math.h"
#include "port/vx_state.h"
#include "port/vx_texlist.h"
#include "port/vx_view.h"
#include "src/kernel/particlecore.h"
#include "src/kernel/task.h"
#include "src/stagecommon/stage_helpers.h"
#include "src/stagecommon/stage_services.h"

namespace {

// The swirl's three rows: a 16-bit angle multiplier and an amplitude.
struct SpeckSwayRow {
    uint32_t multiplier;
    float amplitude;
};
constexpr SpeckSwayRow kSpeckSway[3] = {{368u, 0.06f}, {176u, 0.08f}, {21u, 0.3f}};

}  // namespace

float SpeckCloudSway(uint32_t frame) {
    float sum = 0.0f;
    for (const SpeckSwayRow& r : kSpeckSway)
        sum += vxSin(int32_t(((frame & 0xFFFFu) * r.multiplier) & 0xFFFFu)) * r.amplitude;
    return sum;
}

void StepSpeckCloud(ObjectWork* o, VxVector* specks, int32_t count, uint32_t frame, float radius) {
    if (o == nullptr) return;
    // The specks are kept relative to the centre: as it moves they take the
    // opposite step, so that they stay where they were in the water.
    VxVector centre{};
    GetPlayerCameraMidpoint(&centre);
    const VxVector delta{o->pos.x - centre.x, o->pos.y - centre.y, o->pos.z - centre.z};
    o->pos = centre;
    if (o->action != 0 || specks == nullptr) return;
    const float g = std::fabs(SpeckCloudSway(frame));
    const int32_t h = crt::FloatToInt(float(frame) * 8.0f);
    VxMatrix turn;
    vxIdentityMatrix(&turn);
    vxRotateX(&turn, int32_t(uint32_t(h) * 2u));
    vxRotateZ(&turn, h);
    const VxVector up{0.0f, g, 0.0f};
    VxVector current{};
    vxTransformVector(&up, &current, &turn);
    const float sx = delta.x + current.x, sy = delta.y + current.y * 0.5f, sz = delta.z + current.z;
    const float limit = radius * radius;
    VxVector* p = specks;
    for (int32_t i = 0; i < count; ++i, ++p) {
        const float x = p->x + sx, y = p->y + sy, z = p->z + sz;
        if (x * x + y * y + z * z > limit) {
            MakeRandomDirectionVector(p, radius - crt::Rand01(), 1);
        } else {
            p->x = x, p->y = y, p->z = z;
        }
    }
}

void DrawSpeckCloud(const VxVector& centre, const VxVector* specks, int32_t count, const SpeckCloudLook& look) {
    vxFogSettings.enable = 0;
    vxApplyFog();
    if (vxPushMatrix() != 0) {
        vxTranslate(vxCurrentMatrix(), centre.x, centre.y, centre.z);
        if (look.setBlend && vxRenderState != nullptr)
            vxRenderState->materialB = (vxRenderState->materialB & 0x03FFFFFFu) | 0x84000000u;
        // The billboards draw with the list's first texture.
        if (look.texlist != nullptr) {
            vxSetTexlist(look.texlist);
            vxSetTextureNum(0);
        }
        BeginBillboardDraw(1);
        DrawBillboardArray(specks, count, 0.0f, look.halfSize, look.halfSize, look.colour);
        vxPopMatrix();
    }
    vxFogSettings.enable = 1;
    vxApplyFog();
}
