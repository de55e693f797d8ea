#include "src/stagecommon/chunk_first_texture.h"

#include "port/vx_chunk.h"
#include "src/kernel/stage_data.h"

namespace {
constexpr int kFirstTextureChunkGuard = 4096;
}  // namespace

void SetChunkFirstTexture(VxChunkModel* model, uint32_t number) {
    if (model == nullptr || model->plist == nullptr) return;
    const bool bounded = InsideDataModule(model->plist.get(), 2);
    int16_t* p = model->plist;
    for (int guard = 0; guard < kFirstTextureChunkGuard; ++guard) {
        if (bounded && !InsideDataModule(p, 4)) return;
        const int type = static_cast<uint16_t>(p[0]) & 0xFF;
        if (type == kVxPolyEnd) return;
        if (type < kVxPolyTextureFirst) {
            p += 1;
        } else if (type <= kVxPolyTextureLast) {
            p[1] = int16_t((static_cast<uint16_t>(p[1]) & 0xC000u) | (number & 0x3FFFu));
            return;
        } else {
            p += static_cast<uint16_t>(p[1]) + 2;
        }
    }
}
