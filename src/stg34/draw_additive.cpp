// The additive chunk-model pass: see draw_additive.h.
#include "src/stg34/draw_additive.h"

#include <cstring>

#include "port/vx_chunk.h"
#include "port/vx_object.h"
#include "port/vx_texlist.h"
#include "src/stg34/last_kit.h"

void DrawChunkModelAdditive(VxChunkModel* model, float a, float r, float g, float b) {
    if (model == nullptr) return;
    const uint32_t flags = VxDrawFlags;
    const uint32_t andMask = VxStripFlagAndMask, orMask = VxStripFlagOrMask;
    VxDrawFlags = (flags & ~kAdditiveClearBits) | kAdditiveSetBits;
    VxChunkBlendWord = kAdditiveBlendWord;
    VxChunkDirty |= 8;
    VxStripFlagAndMask = kAdditiveStripAndMask;
    VxStripFlagOrMask = kAdditiveStripOrMask;
    VxColorOverride[0] = a;
    VxColorOverride[1] = r;
    VxColorOverride[2] = g;
    VxColorOverride[3] = b;
    vxDrawChunkModel(model);
    if (vxRenderState != nullptr)
        vxRenderState->materialB = (vxRenderState->materialB & 0x03FFFFFFu) | kAdditiveAfterAttribute;
    for (float& c : VxColorOverride) c = 0.0f;
    VxChunkBlendWord = kAdditiveAfterBlendWord;
    VxChunkDirty |= 8;
    VxDrawFlags = flags;
    VxStripFlagAndMask = andMask;
    VxStripFlagOrMask = orMask;
}
