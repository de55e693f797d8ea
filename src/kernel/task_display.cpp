// The drawing side of the task kernel's passes: see task_display.h.
//
// The render state around the passes goes through the graphics library's
// drawing state, which keeps shadow copies and reaches the render device only
// when one exists.
#include "src/kernel/task_display.h"

#include <cstring>

#include "platform/crt.h"
#include "src/kernel/main_gc.h"

#include "port/vx_pointlight.h"
#include "src/kernel/vx_sortqueue.h"
#include "port/vx_chunk.h"
#include "port/vx_state.h"
#include "port/vx_texlist.h"
#include "port/vx_view.h"
#include "src/kernel/fade.h"
#include "src/kernel/kernel_hooks.h"
#include "src/kernel/screen_viewport.h"
#include "src/kernel/task.h"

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

bool StageFogActive() { return GameHooks.stageFogActive != nullptr && GameHooks.stageFogActive(); }

// Fog off (the colour words stay) while the stage's own fog file is not in force.
void FogOffUnlessStageFog() {
    if (StageFogActive()) return;
    float colour[4];
    std::memcpy(colour, vxport::PixelRegister(51), sizeof colour);
    vxport::SetFogParameters(colour, 0, vxFogSettings.start, vxFogSettings.end);
}

void RestoreFogUnlessStageFog() {
    if (!StageFogActive()) vxApplyFog();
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

namespace {

// What BeginTaskDisplay keeps to put back at its end: the fog words (pixel
// register 50: mode, start, end), the fog colour words (register 51) and the
// clear colour.
struct KeptDisplayState {
    float fog[4];
    float fogColour[4];
    uint32_t clearColour;
};
KeptDisplayState g_kept{};

void SetFogWords(const float words[4], const float colour[4]) {
    vxport::SetFogParameters(colour, crt::FloatToInt(words[0]), words[1], words[2]);
}

}  // namespace

void BeginTaskDisplayState() {
    ResetPointLights();  // placed point lights last one frame
    std::memcpy(g_kept.fog, vxport::PixelRegister(50), sizeof g_kept.fog);
    std::memcpy(g_kept.fogColour, vxport::PixelRegister(51), sizeof g_kept.fogColour);
    vxSetAmbientColor(1.0f, 1.0f, 1.0f);
    // Stage lights off; light 0's record loaded.
    VxActiveLightMask = 0;
    vxUploadLightIndex(0);
    // Colour 0 and alpha 0: unlit, ambient from the register, material from the
    // vertex colour.
    vxSetLightingChannel(4, 0, 0, 1, 0, 0, 0);
    vxport::SetPixelFloat(0, 4.0f);
    vxport::SetVertexFloat(155, 0.0f);
    vxSetChannelMaterialColor(4, 0xC0000000u);  // bytes R, G, B, A: black, alpha 0xC0
    const float fogColour[4] = {0.7f, 0.0f, 0.0f, 0.0f};
    SetFogWords(g_kept.fog, fogColour);
    vxSetBlendFactors(4, 5, 1);  // source alpha, inverse source alpha
    OrRenderState(0x8);
    g_kept.clearColour = ClearColour;
    ClearColour = 0x00000000u;  // black, alpha 0
    vxSetZModeTranslucent();
    FogOffUnlessStageFog();
    vxport::SetVertexFloat(153, 1.0f);
    vxport::SetShaderMode(4);
}

void EndTaskDisplayState() {
    vxport::SetVertexFloat(153, 0.0f);
    vxport::SetShaderMode(1);
    // The fog as it was (on only when it was on), with its colour.
    SetFogWords(g_kept.fog, g_kept.fogColour);
    AndRenderState(0x7);
    ClearColour = g_kept.clearColour;
    vxport::SetViewportPixels(0.0f, 0.0f, vxScreenWidth(), vxScreenHeight(), 0.0f, 1.0f);
    vxSetZModeOpaque();
}

void SetTaskViewport(int32_t viewport) {
    if (ActiveViewportCount < 2) return;
    // Two viewports side by side: the left half for the first player, the right
    // half for the second, each with its own projection centre.
    static const ScreenViewportRecord kHalves[2] = {
        {0.0f, 0.0f, 320.0f, 480.0f, 160.0f, 240.0f, 160.0f, 240.0f},
        {320.0f, 0.0f, 640.0f, 480.0f, 480.0f, 240.0f, 480.0f, 240.0f},
    };
    SetScreenViewport(&kHalves[viewport == 1 ? 1 : 0]);
    ApplyScreenViewport(1);
}

void DrawTaskScreenFade() {
    ++TaskScreenFadeDraws;
    DrawScreenFade();
}

bool SortQueueAvailable() { return SortQueueCapacity > 0; }
void QueueSortedTask(Task* task, float radius) { epQueueTask(task, radius); }
void DrawSortQueueOnce() { DrawSortQueue(); }
