// The additive chunk-model pass: see draw_additive.h.
#include "src/stagecommon/draw_additive.h"

#include <cstring>

#include "port/vx_chunk.h"
#include "port/vx_object.h"
#include "port/vx_texlist.h"
#include "src/stagecommon/last_kit.h"

AdditiveDrawState BeginAdditiveDraw() {
    const AdditiveDrawState saved{VxDrawFlags, VxStripFlagAndMask, VxStripFlagOrMask};
    VxDrawFlags = (saved.flags & ~kAdditiveClearBits) | kAdditiveSetBits;
    VxChunkBlendWord = kAdditiveBlendWord;
    VxChunkDirty |= 8;
    VxStripFlagAndMask = kAdditiveStripAndMask;
    VxStripFlagOrMask = kAdditiveStripOrMask;
    return saved;
}

void EndAdditiveDraw(const AdditiveDrawState& saved) {
    if (vxRenderState != nullptr)
        vxRenderState->materialB = (vxRenderState->materialB & 0x03FFFFFFu) | kAdditiveAfterAttribute;
    VxChunkBlendWord = kAdditiveAfterBlendWord;
    VxChunkDirty |= 8;
    VxDrawFlags = saved.flags;
    VxStripFlagAndMask = saved.andMask;
    VxStripFlagOrMask = saved.orMask;
}

void DrawChunkModelAdditive(VxChunkModel* model, float a, float r, float g, float b) {
    if (model == nullptr) return;
    const AdditiveDrawState saved = BeginAdditiveDraw();
    VxColorOverride[0] = a;
    VxColorOverride[1] = r;
    VxColorOverride[2] = g;
    VxColorOverride[3] = b;
    vxDrawChunkModel(model);
    for (float& c : VxColorOverride) c = 0.0f;
    EndAdditiveDraw(saved);
}
