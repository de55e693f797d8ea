// The rippling water: see water_surface.h.
#include "src/stagecommon/water_surface.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "platform/crt.h"
#include "port/vx_chunk.h"
#include "port/vx_math.h"
#include "port/vx_object.h"
#include "port/vx_texdecode.h"
#include "port/vx_texlist.h"
#include "src/kernel/particlecore.h"
#include "src/kernel/say_once.h"
#include "src/kernel/stage_data.h"
#include "src/kernel/world_freeze.h"
#include "src/stagecommon/stage_execs.h"
#include "src/stagecommon/street_objects.h"

WaterRippleList SharedWaterRipples{};
WaterRippleList DockWaterRipples{};
VxChunkModel* DockWaterModel = nullptr;
float DockWaterRippleCap = 0.0f;

namespace {

// Words of a vertex: x, y, z and the ARGB colour.
constexpr int32_t kWaterVertexWords = 4;
// The scratch: the chunk's two header words, the vertices, the end word.
constexpr int32_t kWaterScratchWords = 2 + kWaterScratchVertices * kWaterVertexWords + 1;
int32_t WaterScratch[kWaterScratchWords] = {kVxChunkEnd};

float WaterWordFloat(int32_t word) {
    float f;
    std::memcpy(&f, &word, 4);
    return f;
}

int32_t WaterFloatWord(float f) {
    int32_t word;
    std::memcpy(&word, &f, 4);
    return word;
}

// The height and whitening one vertex at (x, z) takes from the ripples: the
// height of the last ripple reaching it (capped), or y when none does; the
// sum of the ripples' intensities.
float WaterRippleHeight(const WaterRippleList* list, float x, float y, float z, float cap, float* sum) {
    float height = y;
    float s = 0.0f;
    const int32_t count = list != nullptr ? std::clamp(list->count, 0, kWaterRippleSlots) : 0;
    for (int32_t i = 0; i < count; ++i) {
        const WaterRipple& r = list->ripples[i];
        const float dx = x - r.x, dz = z - r.z;
        const float d = std::sqrt(std::max(0.0f, dx * dx + dz * dz));
        const int32_t g = r.age - crt::FloatToInt(d * 0.07f);
        if (g < 0 || g >= r.duration) continue;
        float intensity = 1.0f - static_cast<float>(g) / static_cast<float>(r.duration);
        if (intensity == 0.0f) continue;
        // The phase as a 16-bit angle (the product wraps like the table's).
        const int32_t phase =
            static_cast<int32_t>(static_cast<uint32_t>(r.angularSpeed) * static_cast<uint32_t>(g) & 0xFFFFu);
        intensity = intensity * vxSin(phase) / (d * 0.005f + 1.0f);
        const float n = intensity * r.amplitude;
        s += intensity;
        height = std::min(n, cap);
    }
    *sum = s;
    return height;
}

bool WaterSaidLarge = false;
bool WaterSaidShape = false;

}  // namespace

WaterRipple* AddWaterRipple() {
    WaterRippleList& list = DockWaterRipples;
    if (list.count < 0 || list.count >= kWaterRippleSlots) return nullptr;
    WaterRipple* slot = &list.ripples[list.count++];
    slot->age = 0;
    return slot;
}

void AgeWaterRipples(WaterRippleList* list, float driftX, float driftZ) {
    if (list == nullptr) return;
    const int32_t count = std::clamp(list->count, 0, kWaterRippleSlots);
    int32_t kept = 0;
    for (int32_t i = 0; i < count; ++i) {
        WaterRipple r = list->ripples[i];
        r.age += 1;
        if (r.age - r.duration >= kWaterRippleEndAge) continue;
        r.x += driftX;
        r.z += driftZ;
        list->ripples[kept++] = r;
    }
    list->count = kept;
}

void UpdateWaterRipples(float driftX, float driftZ) { AgeWaterRipples(&DockWaterRipples, driftX, driftZ); }

void UpdateWaterRipplesShared(float driftX, float driftZ) { AgeWaterRipples(&SharedWaterRipples, driftX, driftZ); }

void StepSharedWaterRipples(Task*) { UpdateWaterRipplesShared(0.0f, 0.0f); }

const int32_t* WaterScratchChunk() { return WaterScratch; }

int32_t WaterTexturePictures(const VxTexlist* list) {
    if (list == nullptr || list->textures == nullptr) return 0;
    const uint32_t most = std::min<uint32_t>(list->count, kWaterTextureFrames);
    int32_t n = 0;
    // What the chunk draw binds: a table entry with a texture of its own.
    for (uint32_t i = 0; i < most; ++i, ++n) {
        const VxTexTableEntry* entry = vxBindableEntry(list->textures[i]);
        if (entry == nullptr || entry->info == nullptr || entry->info->desc.texture == nullptr) break;
    }
    return n;
}

WaterRebuild RebuildWaterSurface(VxChunkModel* model, const WaterRippleList* list, float cap, uint32_t frame,
                                 int32_t pictures) {
    if (model == nullptr || model->vlist == nullptr) return WaterRebuild::NoModel;
    const int32_t* source = model->vlist;
    // A chunk of the data module is read only inside the module; one of the
    // program's own is taken as it is.
    const bool inModule = InsideDataModule(source, 8);
    const uint32_t header = static_cast<uint32_t>(source[0]);
    const uint32_t size = header >> 16;
    if ((header & 0xFF) != kVxChunkVertexColorPos || size < 1) {
        SayOnce(WaterSaidShape, "water: the model's first chunk is not a coloured-vertex grid; drawn as it is\n");
        return WaterRebuild::AsItIs;
    }
    const uint32_t n = static_cast<uint32_t>(source[1]) >> 16;
    if (n > static_cast<uint32_t>(kWaterScratchVertices)) {
        SayOnce(WaterSaidLarge, "water: the grid is larger than 64 x 64 vertices; drawn as the data holds it\n");
        return WaterRebuild::AsItIs;
    }
    // The chunk must hold its vertices, and its end word must follow them.
    const uint32_t words = 2 + n * kWaterVertexWords + 1;
    if (size < 1 + n * kWaterVertexWords || (inModule && !InsideDataModule(source, words * 4))) {
        SayOnce(WaterSaidShape, "water: the model's vertex chunk does not hold its vertices; drawn as it is\n");
        return WaterRebuild::AsItIs;
    }
    int32_t* out = WaterScratch;
    // The header says the vertices it holds, no more.
    out[0] = static_cast<int32_t>((header & 0xFFFFu) | ((1 + n * kWaterVertexWords) << 16));
    out[1] = source[1];
    const int32_t* src = source + 2;
    int32_t* dst = out + 2;
    const int32_t h = static_cast<int32_t>(std::sqrt(static_cast<double>(n)));
    if (h > 0) {
        const uint32_t c = frame % static_cast<uint32_t>(h * kWaterColourRowFrames);
        const int32_t k = static_cast<int32_t>(c / kWaterColourRowFrames);
        const float f = static_cast<float>(c % kWaterColourRowFrames) / static_cast<float>(kWaterColourRowFrames);
        for (int32_t r = 0; r < h; ++r) {
            const int32_t rowA = (k + r) % h, rowB = (k + r + 1) % h;
            for (int32_t m = 0; m < h; ++m) {
                const int32_t* v = src + (r * h + m) * kWaterVertexWords;
                const float x = WaterWordFloat(v[0]), y = WaterWordFloat(v[1]), z = WaterWordFloat(v[2]);
                const uint32_t colourA = static_cast<uint32_t>(src[(rowA * h + m) * kWaterVertexWords + 3]);
                const uint32_t colourB = static_cast<uint32_t>(src[(rowB * h + m) * kWaterVertexWords + 3]);
                uint32_t colour = LerpColor(colourA, colourB, f);
                float sum = 0.0f;
                const float height = WaterRippleHeight(list, x, y, z, cap, &sum);
                colour = LerpColor(colour, kWaterFoamColour, std::clamp(sum * 0.5f, 0.0f, 1.0f));
                int32_t* w = dst + (r * h + m) * kWaterVertexWords;
                w[0] = v[0];
                w[1] = WaterFloatWord(height);
                w[2] = v[2];
                w[3] = static_cast<int32_t>(colour);
            }
        }
    }
    // Vertices past the square grid are copied unchanged.
    const uint32_t square = static_cast<uint32_t>(h * h);
    if (n > square) {
        std::memcpy(dst + square * kWaterVertexWords, src + square * kWaterVertexWords,
                    (n - square) * kWaterVertexWords * 4);
    }
    // The end word after the vertices (an end marker whatever the source has).
    out[2 + n * kWaterVertexWords] = kVxChunkEnd;
    // The animation steps through the pictures the list holds, twenty at most.
    const uint32_t steps =
        static_cast<uint32_t>(pictures >= 1 && pictures < kWaterTextureFrames ? pictures : kWaterTextureFrames);
    SetFirstStripTexture(model, static_cast<int32_t>((frame / 2) % steps));
    return WaterRebuild::Rebuilt;
}

void DrawRippledWater(VxChunkModel* model, const WaterRippleList* list, float cap) {
    const int32_t pictures = WaterTexturePictures(vxRenderState != nullptr ? vxRenderState->texlist : nullptr);
    switch (RebuildWaterSurface(model, list, cap, StageFrameCounter, pictures)) {
        case WaterRebuild::NoModel: return;
        case WaterRebuild::AsItIs: vxDrawChunkModel(model); return;
        case WaterRebuild::Rebuilt: break;
    }
    int32_t* saved = model->vlist;
    model->vlist = WaterScratch;
    vxDrawChunkModel(model);
    model->vlist = saved;
}

void DrawRippledWaterSurface() { DrawRippledWater(SharedWaterModel, &SharedWaterRipples, kSharedWaterRippleCap); }

void DrawRippledWaterSurfaceDock() { DrawRippledWater(DockWaterModel, &DockWaterRipples, DockWaterRippleCap); }
