// The top-down projection target: see topdown_target.h.
#include "src/object/topdown_target.h"

#include <cstring>

#include "port/render/frame_end.h"
#include "port/render/render_device.h"
#include "port/render/shader_set.h"
#include "port/vx_view.h"

namespace {

// The frame's view state, kept while a target is drawn into.
struct SavedView {
    bool active = false;
    float viewport[6] = {};
    float scissor[4] = {};
    VxMatrix4x4 projection{};
    uint8_t fog = 0;
};
SavedView g_saved;

constexpr float kEyeHeight = 10000.0f;
constexpr float kNear = 500.0f;
constexpr float kFar = 10001.0f;

}  // namespace

int32_t InitTopDownProjectionTarget(int32_t size, TopDownProjectionTarget* target) {
    if (target == nullptr) return 1;
    std::memset(target, 0, sizeof *target);
    target->size = static_cast<uint32_t>(size);
    target->texture =
        Ostrel::RenderCore::GetRenderDevice() != nullptr && size > 0 ? vxCreateTexture(size, size, 2, 0) : nullptr;
    vxInitTexBinding(&target->binding, target->texture, kVxWrapClamp, kVxWrapClamp, 0);
    return 1;
}

void ReleaseTopDownProjectionTarget(TopDownProjectionTarget* target) {
    if (target == nullptr) return;
    if (target->texture != nullptr) vxDeleteTexture(target->texture);
    target->texture = nullptr;
    target->binding.texture = nullptr;
}

bool BeginTopDownProjection(TopDownProjectionTarget* target, float halfWidth, float height, float depth,
                            const VxVector* centre) {
    if (target == nullptr || target->texture == nullptr || centre == nullptr || g_saved.active || !(halfWidth > 0.0f))
        return false;
    g_saved.active = true;
    vxGetViewport(g_saved.viewport);
    vxGetScissor(g_saved.scissor);
    g_saved.projection = vxShaderSet != nullptr ? vxShaderSet->projection : VxMatrix4x4{};
    g_saved.fog = vxFogSettings.enable;
    const float s = static_cast<float>(target->size);
    vxSetViewport(0.0f, 0.0f, s, s, 0.0f, 1.0f);
    vxSetScissor(0.0f, 0.0f, s, s);
    if (vxFogSettings.lock == 0) {
        vxFogSettings.enable = 0;
        vxApplyFog();
    }
    vxPushMatrix();
    vxIdentityMatrix(nullptr);
    const VxVector eye{centre->x, centre->y + kEyeHeight, centre->z};
    const VxVector up{0.0f, 0.0f, 1.0f};
    vxLookAt(centre, &eye, &up);
    // Orthographic: view x and y from -a to a, depth from near to far onto 0..1.
    VxMatrix4x4 ortho{};
    ortho.m[0][0] = 1.0f / halfWidth;
    ortho.m[1][1] = 1.0f / halfWidth;
    ortho.m[2][2] = -1.0f / (kFar - kNear);
    ortho.m[2][3] = -kNear / (kFar - kNear);
    ortho.m[3][3] = 1.0f;
    vxLoadProjectionMatrix(&ortho);
    // The same square in texture coordinates (t runs down the picture).
    const float scale = height * 0.5f;
    const float offset = depth * 0.05f + 0.5f;
    VxMatrix texture{};
    texture.m[0][0] = scale / halfWidth;
    texture.m[0][3] = offset;
    texture.m[1][1] = -scale / halfWidth;
    texture.m[1][3] = offset;
    texture.m[2][3] = 1.0f;
    vxMultiplyMatrix(&texture, &target->projection, vxCurrentMatrix());
    vxBeginRenderToTexture(target->texture);
    return true;
}

void EndTopDownProjection() {
    if (!g_saved.active) return;
    g_saved.active = false;
    vxEndRenderToTexture();
    vxPopMatrix();
    if (vxShaderSet != nullptr) vxLoadProjectionMatrix(&g_saved.projection);
    const float* v = g_saved.viewport;
    vxSetViewport(v[0], v[1], v[2], v[3], v[4], v[5]);
    vxSetScissor(g_saved.scissor[0], g_saved.scissor[1], g_saved.scissor[2], g_saved.scissor[3]);
    if (vxFogSettings.lock == 0) {
        vxFogSettings.enable = g_saved.fog;
        vxApplyFog();
    }
}
