#include "src/pomu/al_chunk_set.h"

#include "port/qtx_datadll.h"
#include "port/vx_chunk.h"
#include "src/pomu/al_shape.h"
#include "src/pomu/pomu_work.h"

const uint32_t kBodyColours[kBodyColourCount] = {
    0xFFFFFFFF, 0xFF3F3F3F, 0xFF7F7F7F, 0xFFFFFFFF, 0xFF7F7FFF, 0xFF7FFF7F, 0xFFFF7F7F,
    0xFFFF0000, 0xFF007FFF, 0xFF00C84C, 0xFFFF00C8, 0xFFFFC800, 0xFF00C8FF, 0xFFB080FF,
    0xFFFF0000, 0xFFFF7F7F, 0xFFFF7F00, 0xFFFFFF00, 0xFF00BB00, 0xFF22FF22, 0xFF0000FF,
    0xFF5555FF, 0xFFFF00FF, 0xFFFF66FF, 0xFFCC4400, 0xFF333333, 0xFF888888, 0xFFFFFFFF,
};

namespace {

// The body nodes the colour applies to, ended by -1.
constexpr int32_t kBodyColourNodes[] = {1, 3, 6, 8, 10, 13, 16, 19, 22, 23, 24, 25, 26, 30, 31, -1};

}  // namespace

void AL_SetBodyColor(Task* task, int32_t index) {
    PomuWork* work = PomuWorkOf(task);
    if (work == nullptr || work->data == nullptr || index < 0 || index >= kBodyColourCount) return;
    const uint32_t argb = kBodyColours[index];
    work->data->bodyColour = uint8_t(index);
    // The diffuse words of a material chunk: w0 = green, blue; w1 = alpha, red.
    const uint16_t w0 = uint16_t(((argb >> 8) & 0xFF) << 8 | (argb & 0xFF));
    const uint16_t w1 = uint16_t((argb >> 24) << 8 | ((argb >> 16) & 0xFF));
    for (int i = 0; kBodyColourNodes[i] >= 0; ++i) {
        AL_ShapeNode* node = work->shape.nodes[kBodyColourNodes[i]];
        AL_ShapeModel* model = node != nullptr ? node->model() : nullptr;
        if (model == nullptr || model->chunk.plist == nullptr) continue;
        int16_t* first = model->chunk.plist.get();
        // Only a first chunk that is a material chunk with a diffuse colour
        // holds the colour words (the copied lists end within their block).
        const uint32_t type = uint16_t(first[0]) & 0xFF;
        if (type < 16 || type >= 32 || ((type - 16) & 1) == 0) continue;
        first[2] = int16_t(w0);
        first[3] = int16_t(w1);
    }
}

void AL_ApplyBodyColour(Task* task) {
    const PomuData* data = PomuDataOf(task);
    if (data != nullptr && data->bodyColour != 0) AL_SetBodyColor(task, data->bodyColour);
}

namespace {

// A texture-swappable model as it lies in memory.
struct AcsSwappableModel {
    VxChunkModel model;
    int16_t slots[kChunkTextureSlots];
};
static_assert(sizeof(AcsSwappableModel) == 32, "a texture-swappable model is 32 bytes");

// Words of a polygon chunk for the texture walk; 0 ends it (the end word, and
// the vertex and volume types 32 to 63 that have no place in a polygon list).
size_t AcsChunkWords(const int16_t* p) {
    const int type = static_cast<uint16_t>(p[0]) & 0xFF;
    if (type == 255 || (type >= 32 && type < 64)) return 0;
    if (type < 8) return 1;
    if (type < 16) return 2;
    if (type < 32) {
        static const uint8_t kWords[16] = {2, 4, 4, 6, 4, 6, 6, 8, 2, 2, 2, 2, 2, 2, 2, 2};
        return kWords[type - 16];
    }
    return 2u + static_cast<uint16_t>(p[1]);
}

}  // namespace

void AL_SetChunkTexture(VxChunkModel* model, int32_t texture) {
    if (!model || !model->plist) return;
    int16_t* p = model->plist;
    int16_t* slots = reinterpret_cast<AcsSwappableModel*>(model)->slots;
    // A list in the data module is walked no further than the image's end.
    const DataModuleBytes span = DataModuleSpan(p);
    const uint8_t* end = span ? span.data + span.size : nullptr;
    auto fits = [end](const int16_t* q, size_t words) {
        return !end || reinterpret_cast<const uint8_t*>(q + words) <= end;
    };
    int saved = 0;
    for (;;) {
        if (!fits(p, 1)) return;
        const int type = static_cast<uint16_t>(p[0]) & 0xFF;
        if (type > 7 && type != 255 && !fits(p, 2)) return;
        const size_t words = AcsChunkWords(p);
        if (words == 0 || !fits(p, words)) return;
        if (type == 8) {
            const uint16_t old = static_cast<uint16_t>(p[1]);
            if (saved < kChunkTextureSlots && slots[saved] < 0) {
                slots[saved] = static_cast<int16_t>(old & 0x1FFF);
                ++saved;
            }
            p[1] = static_cast<int16_t>((old & 0xC000u) | (static_cast<uint32_t>(texture) & 0x1FFFu));
        }
        p += words;
    }
}
