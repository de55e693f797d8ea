#include "src/stagecommon/chamber_draws.h"

#include "port/vx_angle.h"
#include "port/vx_chunk.h"
#include "port/vx_math.h"
#include "port/vx_object.h"
#include "src/object/ef_tint.h"

void DrawChunkModelColored(VxChunkModel* model, float alpha, float red, float green, float blue) {
    if (model == nullptr) return;
    const uint32_t savedFlags = VxDrawFlags;
    const uint32_t savedAnd = VxStripFlagAndMask, savedOr = VxStripFlagOrMask;
    VxColorOverride[0] = alpha;
    VxColorOverride[1] = red;
    VxColorOverride[2] = green;
    VxColorOverride[3] = blue;
    VxDrawFlags = (VxDrawFlags & ~0x220u) | 0x10u;
    vxDrawChunkModel(model);
    VxDrawFlags = savedFlags;
    VxStripFlagAndMask = savedAnd;
    VxStripFlagOrMask = savedOr;
    for (float& c : VxColorOverride) c = 0.0f;
}

void DrawChunkModelScaledGhost(VxChunkModel* model, float scale) {
    if (model == nullptr || vxPushMatrix() == 0) return;
    vxScale(vxCurrentMatrix(), scale, scale, scale);
    const float radius = model->r;
    model->r = radius * scale;
    // The tinted copy of a coloured-vertex model is drawn pre-transformed;
    // any other model is drawn as it is.
    DrawChunkModelTinted(0x65FFFFFFu, model);
    model->r = radius;
    vxPopMatrix();
}
