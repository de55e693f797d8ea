// Scaled drawing of chunk and mesh models and the in-place reddening of a
// chunk model's vertex colours: see scaled_draw.h.
#include "src/boss/common/scaled_draw.h"

#include <algorithm>
#include <cmath>
#include <unordered_set>

#include "port/qtx_datadll.h"
#include "port/vx_chunk.h"
#include "port/vx_mesh.h"
#include "port/vx_object.h"
#include "src/object/ef_tint.h"
#include "src/kernel/stage_data.h"

float LargestScaleComponent(const VxVector* scale) {
    return std::max({std::fabs(scale->x), std::fabs(scale->y), std::fabs(scale->z)});
}

namespace {

// The current matrix times diag(s, s, s), with no translation.
void MultiplyTopUniform(float s) {
    VxMatrix scale{};
    scale.m[0][0] = s;
    scale.m[1][1] = s;
    scale.m[2][2] = s;
    VxMatrix* top = vxCurrentMatrix();
    if (top == nullptr) return;
    vxMultiplyMatrix(top, top, &scale);
}

}  // namespace

void DrawChunkModelUniformScaled(VxChunkModel* model, float scale) {
    if (model == nullptr) return;
    ScopedRadiusScale radius(&model->r, std::fabs(scale));
    MultiplyTopUniform(scale);
    vxDrawChunkModel(model);
}

void DrawChunkModelScaled(const VxVector* scale, VxChunkModel* model) {
    if (scale == nullptr || model == nullptr) return;
    ScopedRadiusScale radius(&model->r, LargestScaleComponent(scale));
    vxScaleTop(scale->x, scale->y, scale->z);
    vxDrawChunkModel(model);
}

int DrawMeshModelUniformScaled(VxMeshModel* model, float scale) {
    if (model == nullptr) return 1;
    ScopedRadiusScale radius(&model->r, std::fabs(scale));
    MultiplyTopUniform(scale);
    return vxDrawMeshModel(model);
}

int DrawMeshModelScaled(VxMeshModel* model, const VxVector* scale) {
    if (model == nullptr || scale == nullptr) return 1;
    ScopedRadiusScale radius(&model->r, LargestScaleComponent(scale));
    vxScaleTop(scale->x, scale->y, scale->z);
    return vxDrawMeshModel(model);
}

void ScaleMatrixUniform(const void* /*model*/, float scale) { MultiplyTopUniform(scale); }

void ScaleTopByVector(const VxVector* scale, const void* /*model*/) {
    if (scale == nullptr) return;
    vxScaleTop(scale->x, scale->y, scale->z);
}

void DrawChunkModelScaledTinted(const VxVector* scale, int32_t argb, VxChunkModel* model) {
    if (scale == nullptr || model == nullptr) return;
    ScopedRadiusScale radius(&model->r, LargestScaleComponent(scale));
    vxScaleTop(scale->x, scale->y, scale->z);
    const bool tinted = argb != kNoTint && model->vlist != nullptr &&
                        (static_cast<uint32_t>(model->vlist[0]) & 0xFFFFu) == kVxChunkVertexColorPos;
    // The tinted draw copies into the shared scratch chunk, bounded by its
    // capacity, and draws the model as is when the copy would not fit.
    if (tinted) DrawChunkModelTinted(static_cast<uint32_t>(argb), model);
    else vxDrawChunkModel(model);
}

namespace {

// The chunks reddened while the data module of generation `generation` was loaded.
struct ReddenedChunks {
    uint32_t generation = 0;
    std::unordered_set<const int32_t*> chunks;
};

ReddenedChunks& Reddened() {
    static ReddenedChunks r;
    if (r.generation != DataModuleGeneration()) {
        r.chunks.clear();
        r.generation = DataModuleGeneration();
    }
    return r;
}

// Channel by channel c x d / 255 (rounded down) for red, green and blue of a
// red-high colour word; alpha (the low byte) kept.
uint32_t RedChannels(uint32_t rgba, uint32_t rgbaRed) {
    uint32_t out = rgba & 0xFFu;
    for (int s = 8; s < 32; s += 8) {
        const uint32_t c = (rgba >> s) & 0xFFu, d = (rgbaRed >> s) & 0xFFu;
        out |= (c * d / 255u) << s;
    }
    return out;
}

// The vertex count of a type-35 chunk when the chunk (with its end word) is
// whole, else -1.
int64_t WholeColourChunkCount(const int32_t* chunk) {
    // A chunk that starts inside the data module must end inside it too; one
    // outside it (built in code) is bounded by its own size and end words.
    const bool inModule = InsideDataModule(chunk, 0);
    if (inModule && !InsideDataModule(chunk, 8)) return -1;
    const uint32_t head = static_cast<uint32_t>(chunk[0]);
    if ((head & 0xFFFFu) != kVxChunkVertexColorPos) return -1;
    const uint32_t size = head >> 16;
    const uint32_t n = static_cast<uint32_t>(chunk[1]) >> 16;
    if (size < 1 || n > (size - 1) / 4) return -1;
    const size_t words = 2 + 4 * size_t(n) + 1;
    if (inModule && !InsideDataModule(chunk, words * 4)) return -1;
    // The list ends where the drawing ends it: a word whose type byte is 0xFF.
    if ((static_cast<uint32_t>(chunk[words - 1]) & 0xFFu) != kVxChunkEnd) return -1;
    return n;
}

}  // namespace

void ReddenChunkModelVertexColours(VxChunkModel* model) {
    if (model == nullptr || model->vlist == nullptr) return;
    int32_t* chunk = model->vlist;
    ReddenedChunks& done = Reddened();
    if (done.chunks.count(chunk) != 0) return;
    const int64_t n = WholeColourChunkCount(chunk);
    if (n < 0) return;
    const uint32_t red = ArgbToRgba(kReddenColour);
    for (int64_t i = 0; i < n; ++i) {
        auto* colour = reinterpret_cast<uint32_t*>(chunk + 2 + 4 * i + 3);
        *colour = RedChannels(*colour, red);
    }
    done.chunks.insert(chunk);
}
