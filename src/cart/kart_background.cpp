// The kart courses' background "bgExec": the distant view (texture 1 or 2 of
// "bgEnkei" by the background variant) drawn without fog or sphere culls high
// above the course's fall height, and the backdrop around the camera, whose
// vertex colours scroll row by row and whose texture runs through twenty
// pictures.
#include <cmath>
#include <cstring>

#include "platform/crt.h"
#include "platform/low_memory.h"
#include "port/vx_chunk.h"
#include "port/vx_math.h"
#include "port/vx_object.h"
#include "port/vx_texlist.h"
#include "port/vx_view.h"
#include "src/camera/camera.h"
#include "src/cart/kart.h"
#include "src/cart/kart_hud.h"
#include "src/cart/kart_mode.h"
#include "src/kernel/particlecore.h"
#include "src/kernel/stage_data.h"
#include "src/kernel/task.h"
#include "src/kernel/world_freeze.h"

VxObject* KartDistantViewModel = nullptr;
VxChunkModel* KartBackdropModel = nullptr;

namespace {

constexpr int32_t kKartBgChunkGuard = 4096;
constexpr int32_t kKartBgVertexWords = 4;  // x, y, z, colour
constexpr float kKartDistantViewRise = 350.0f;
constexpr float kKartBackdropScale = 4.0f;
constexpr int32_t kKartBackdropRowFrames = 50;
constexpr int32_t kKartBackdropTextures = 20;

// The working copy of the backdrop's vertex chunk and the chunk it copies.
struct KartBackdropCopy {
    int32_t* words = nullptr;
    size_t count = 0;  // words of the copy
    const int32_t* source = nullptr;
};
KartBackdropCopy gKartBackdrop;

// Whether `bytes` at p may be read for a record at `owner`: a record of the
// data module refers only inside the module (the tests' records in memory
// refer to memory of their own).
bool KartBgReadable(const void* owner, const void* p, size_t bytes) {
    if (p == nullptr) return false;
    if (!InsideDataModule(owner, 1)) return true;
    return InsideDataModule(p, bytes);
}

// The first texture chunk of a polygon list, or null; a list of the data
// module is walked only inside it.
int16_t* KartBgTextureChunk(const void* owner, int16_t* plist) {
    if (plist == nullptr || !KartBgReadable(owner, plist, 2)) return nullptr;
    const bool bounded = InsideDataModule(owner, 1);
    int16_t* p = plist;
    for (int32_t guard = 0; guard < kKartBgChunkGuard; ++guard) {
        if (bounded && !InsideDataModule(p, 4)) return nullptr;
        const int32_t type = static_cast<uint16_t>(p[0]) & 0xFF;
        if (type == kVxPolyEnd) return nullptr;
        if (type < kVxPolyTextureFirst) p += 1;
        else if (type <= kVxPolyTextureLast) return p;
        else p += static_cast<uint16_t>(p[1]) + 2;
    }
    return nullptr;
}

// The distant view's chunk model, when its node and model may be read.
VxChunkModel* KartDistantViewChunkModel() {
    const VxObject* node = KartDistantViewModel;
    if (node == nullptr || !KartBgReadable(node, node, sizeof(VxObject))) return nullptr;
    VxChunkModel* model = node->chunkModel();
    if (model == nullptr || !KartBgReadable(node, model, sizeof(VxChunkModel))) return nullptr;
    return model;
}

// The current camera's eye (the origin without a camera).
VxVector KartBgEye() {
    const VxVector* eye = KartCurrentEye();
    return eye != nullptr ? *eye : VxVector{0.0f, 0.0f, 0.0f};
}

void KartBgDestructor(Task*) { ReleaseKartBackground(); }

// Sizes the copy for the chunk at `chunk` (all its words, then an end word);
// false when the chunk is not a position-and-colour chunk or lies outside the
// module it comes from.
bool KartBackdropSize(const VxChunkModel* model, const int32_t* chunk) {
    if (gKartBackdrop.source == chunk && gKartBackdrop.words != nullptr) return true;
    ReleaseKartBackground();
    if (chunk == nullptr || !KartBgReadable(model, chunk, 8)) return false;
    const bool bounded = InsideDataModule(model, 1);
    const uint32_t header = static_cast<uint32_t>(chunk[0]);
    if ((header & 0xFF) != uint32_t(kVxChunkVertexColorPos)) return false;
    const size_t size = header >> 16;  // words after the header
    if (size < 1) return false;
    const size_t words = 1 + size + 1;
    if (bounded && !InsideDataModule(chunk, (1 + size) * 4)) return false;
    auto* copy = static_cast<int32_t*>(LowAlloc(words * sizeof(int32_t)));
    if (copy == nullptr) return false;
    std::memcpy(copy, chunk, (1 + size) * sizeof(int32_t));
    copy[words - 1] = kVxChunkEnd;
    gKartBackdrop = KartBackdropCopy{copy, words, chunk};
    return true;
}

}  // namespace

int32_t KartBackdropGrid(int32_t count) {
    if (count <= 0) return 0;
    return crt::FloatToInt(std::sqrt(float(count)));
}

const int32_t* RebuildKartBackdrop(const VxChunkModel* model, uint32_t frame) {
    if (model == nullptr || !KartBgReadable(model, model, sizeof(VxChunkModel))) return nullptr;
    if (!KartBackdropSize(model, model->vlist.get())) return nullptr;
    const int32_t* src = gKartBackdrop.source;
    int32_t* dst = gKartBackdrop.words;
    const size_t size = static_cast<uint32_t>(src[0]) >> 16;
    // The vertices the chunk holds: its count, bounded by its size.
    uint32_t n = static_cast<uint32_t>(src[1]) >> 16;
    const uint32_t held = uint32_t((size - 1) / kKartBgVertexWords);
    if (n > held) n = held;
    // Every word of the chunk as it is, then the grid's colours.
    std::memcpy(dst, src, (1 + size) * sizeof(int32_t));
    const int32_t g = KartBackdropGrid(int32_t(n));
    if (g <= 0) return dst;
    const uint32_t cycle = uint32_t(g) * kKartBackdropRowFrames;
    const uint32_t f = frame % cycle;
    const uint32_t k = f / kKartBackdropRowFrames;
    const float t = float(f % kKartBackdropRowFrames) / float(kKartBackdropRowFrames);
    const int32_t* sv = src + 2;
    int32_t* dv = dst + 2;
    for (int32_t r = 0; r < g; ++r) {
        const int32_t from = int32_t((k + uint32_t(r)) % uint32_t(g));
        const int32_t to = int32_t((k + uint32_t(r) + 1) % uint32_t(g));
        for (int32_t i = 0; i < g; ++i) {
            const uint32_t a = static_cast<uint32_t>(sv[(from * g + i) * kKartBgVertexWords + 3]);
            const uint32_t b = static_cast<uint32_t>(sv[(to * g + i) * kKartBgVertexWords + 3]);
            dv[(r * g + i) * kKartBgVertexWords + 3] = static_cast<int32_t>(LerpColor(a, b, t));
        }
    }
    return dst;
}

void ReleaseKartBackground() {
    if (gKartBackdrop.words != nullptr) LowFree(gKartBackdrop.words);
    gKartBackdrop = KartBackdropCopy{};
}

Task* CreateKartBackground() {
    KartDistantViewModel = static_cast<VxObject*>(const_cast<void*>(FindStageTable(StageTable::KartBackground, 0)));
    KartBackdropModel = static_cast<VxChunkModel*>(const_cast<void*>(FindStageTable(StageTable::KartBackground, 1)));
    BackgroundVariant = 1;
    Task* task = CreateTaskWithWorks(kTaskWorkObject, 2, bgExec, "bgExec");
    if (task == nullptr) return nullptr;
    task->display = DrawKartBackground;
    task->destructor = KartBgDestructor;
    return task;
}

void bgExec(Task*) {
    VxChunkModel* model = KartDistantViewChunkModel();
    if (model == nullptr) return;
    if (int16_t* chunk = KartBgTextureChunk(model, model->plist.get()))
        chunk[1] = static_cast<int16_t>(static_cast<uint32_t>(BackgroundVariant) | 0x4000u);
}

void DrawKartBackground(Task*) {
    DrawDistantView();
    DrawBackdrop();
}

void DrawDistantView() {
    const VxObject* node = KartDistantViewModel;
    if (node == nullptr || !KartBgReadable(node, node, sizeof(VxObject))) return;
    // Fog off for the draw unless it is locked, back as it was after.
    const VxFogOffScope fogOff;
    if (VxTexlist* list = KartBackgroundTexlist(1)) vxSetTexlist(list);
    if (vxPushMatrix() == 0) return;
    const VxVector eye = KartBgEye();
    vxTranslate(vxCurrentMatrix(), eye.x, KartCoursePath.fallHeight + kKartDistantViewRise, eye.z);
    const uint32_t savedFlags = VxDrawFlags;
    VxDrawFlags &= ~kVxDrawCull;
    vxResetChunkDrawState();
    vxWalkObjectTree(KartDistantViewModel, vxChunkNodeCallback);
    VxDrawFlags = savedFlags;
    vxPopMatrix();
}

void DrawBackdrop() {
    VxChunkModel* model = KartBackdropModel;
    if (model == nullptr) return;
    const uint32_t frame = StageFrameCounter;
    int32_t* copy = const_cast<int32_t*>(RebuildKartBackdrop(model, frame));
    if (copy == nullptr) return;
    const Ref32<int32_t> own = model->vlist;
    model->vlist = copy;
    if (VxTexlist* list = KartBackgroundTexlist(0)) vxSetTexlist(list);
    if (int16_t* chunk = KartBgTextureChunk(model, model->plist.get())) {
        const uint32_t number = (frame / 2) % kKartBackdropTextures;
        chunk[1] = static_cast<int16_t>((static_cast<uint16_t>(chunk[1]) & 0xC000u) | number);
    }
    if (vxPushMatrix() != 0) {
        const VxVector eye = KartBgEye();
        vxTranslate(vxCurrentMatrix(), eye.x, KartCoursePath.fallHeight, eye.z);
        vxScaleTop(kKartBackdropScale, kKartBackdropScale, kKartBackdropScale);
        vxDrawChunkModel(model);
        vxPopMatrix();
    }
    model->vlist = own;
}
