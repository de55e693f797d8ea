// The drawing side of the task kernel's passes: see task_display.h.
//
// The render state around the passes goes through the graphics library's
// drawing state, which keeps shadow copies and reaches the render device only
// when one exists. The device's clear colour, the channel controls, the fog
// colour words and the stage lights are not set here yet; the translucency
// queue does not exist yet, so the sorted pass sorts each object level itself.
#include "src/task_display.h"

#include "port/vx_pointlight.h"
#include "src/vx_sortqueue.h"
#include "port/vx_chunk.h"
#include "port/vx_state.h"
#include "port/vx_texlist.h"
#include "port/vx_view.h"
#include "src/fade.h"
#include "src/objects.h"
#include "src/task.h"

int32_t TaskScreenFadeDraws = 0;

namespace {

// The render state that carries the depth-write and colour-write bits.
constexpr int kRenderStateWriteMask = 20;

void OrRenderState(uint32_t bits) {
    uint32_t value = 0;
    vxport::GetRenderState(kRenderStateWriteMask, &value);
    vxport::SetRenderState(kRenderStateWriteMask, value | bits);
}

void AndRenderState(uint32_t bits) {
    uint32_t value = 0;
    vxport::GetRenderState(kRenderStateWriteMask, &value);
    vxport::SetRenderState(kRenderStateWriteMask, value & bits);
}

// Fog off while the stage's own fog file is not in force.
void FogOffUnlessStageFog() {
    if (StageFogFileActive == 0) vxSetFog(0, vxFogSettings.start, vxFogSettings.end, vxFogSettings.color);
}

void RestoreFogUnlessStageFog() {
    if (StageFogFileActive == 0) vxApplyFog();
}

}  // namespace

float TaskViewDepth(const VxVector& p) {
    const VxMatrix* m = vxCurrentMatrix();
    if (m == nullptr) return p.z;
    return m->m[2][0] * p.x + m->m[2][1] * p.y + m->m[2][2] * p.z + m->m[2][3];
}

void OpenTaskDisplayFrame() {
    vxSetZModeOpaque();
    OrRenderState(0x7);
    vxSwapFrameBuffers();
}

void CloseTaskDisplayFrame() {
    FogOffUnlessStageFog();
    // The blend codes of the material word back to the standard blend.
    if (vxRenderState != nullptr) vxRenderState->materialB = (vxRenderState->materialB & 0x03FFFFFFu) | 0x94000000u;
    RestoreFogUnlessStageFog();
}

void BeginTaskDisplayState() {
    ResetPointLights();  // placed point lights last one frame
    vxSetAmbientColor(1.0f, 1.0f, 1.0f);
    vxport::SetPixelFloat(0, 4.0f);
    vxport::SetVertexFloat(155, 0.0f);
    vxSetChannelMaterialColor(4, 0x000000C0u);  // black, alpha 0xC0
    OrRenderState(0x8);
    vxSetZModeTranslucent();
    FogOffUnlessStageFog();
    vxport::SetVertexFloat(153, 1.0f);
    vxport::SetShaderMode(4);
}

void EndTaskDisplayState() {
    vxport::SetVertexFloat(153, 0.0f);
    vxport::SetShaderMode(1);
    RestoreFogUnlessStageFog();
    AndRenderState(0x7);
    vxport::SetViewportPixels(0.0f, 0.0f, vxScreenWidth(), vxScreenHeight(), 0.0f, 1.0f);
    vxSetZModeOpaque();
}

void SetTaskViewport(int32_t) {}

void DrawTaskScreenFade() {
    ++TaskScreenFadeDraws;
    DrawScreenFade();
}

bool SortQueueAvailable() { return SortQueueCapacity > 0; }
void QueueSortedTask(Task* task, float radius) { epQueueTask(task, radius); }
void DrawSortQueueOnce() { DrawSortQueue(); }
