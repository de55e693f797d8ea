#include "src/stagecommon/uv_rows.h"

#include <cstring>

#include "port/vx_chunk.h"
#include "port/vx_dlist.h"
#include "port/vx_math.h"
#include "port/vx_object.h"
#include "src/kernel/particlecore.h"
#include "src/object/ef_tint.h"
#include "src/player/key_anim.h"

namespace {

// Writes the colour into every vertex of the model's first vertex chunk (the
// records the chunk's size holds).
void SetFirstChunkColour(VxChunkModel* model, uint32_t argb) {
    int32_t* chunk = model->vlist;
    if (chunk == nullptr) return;
    const uint32_t h = uint32_t(chunk[0]);
    const uint32_t type = h & 0xFF, size = h >> 16;
    if (size < 1) return;
    uint32_t n = uint32_t(chunk[1]) >> 16;
    const uint32_t rgba = ArgbToRgba(argb);
    if (type == kVxChunkVertexColorPos) {
        if (n > (size - 1) / 4) n = (size - 1) / 4;
        for (uint32_t i = 0; i < n; ++i) chunk[2 + i * 4 + 3] = int32_t(rgba);
    } else if (type == kVxChunkVertexNormalColor) {
        // The colour word of these records is a float whose value is the
        // packed colour.
        if (n > (size - 1) / 7) n = (size - 1) / 7;
        const float value = float(rgba);
        for (uint32_t i = 0; i < n; ++i) std::memcpy(&chunk[2 + i * 7 + 6], &value, 4);
    }
    vxAddToDrawnModelSet(model);
}

}  // namespace

void Stage30AnimateRows(const UvcInfoRecord* rows, int32_t count, uint32_t f) {
    const uint32_t pulse = Stage30PulseColour(f);
    for (int32_t i = 0; i < count; ++i) {
        const UvcInfoRecord& row = rows[i];
        if (row.node == nullptr || row.node->model == nullptr) continue;
        VxChunkModel* model = row.node->chunkModel();
        if (row.mode == 0)
            OffsetModelUV(row.source, model, Stage30UvOffset(row.uSpeed, f), Stage30UvOffset(row.vSpeed, f));
        else SetFirstChunkColour(model, pulse);
    }
}

void SetUvcRowColour(VxChunkModel* model, uint32_t argb) {
    if (model != nullptr) SetFirstChunkColour(model, argb);
}

int32_t Stage30UvOffset(int16_t speed, uint32_t frame) {
    const int32_t a = int32_t((35u * frame) & 0xFFFFu);
    const int16_t product = int16_t(uint16_t(uint32_t(int32_t(speed) * a)));
    return int32_t(product) % 512;
}

uint32_t Stage30PulseColour(uint32_t frame) {
    return LerpColor(0xFF101010u, 0xFFFFFFFFu, 0.5f + 0.5f * vxSin(int32_t(512u * frame)));
}
