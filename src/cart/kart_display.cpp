// A kart's drawing and sounds as the kart mode keeps them: the kind's model at
// the kart's pose, the character sounds, the tunnel test with its echo, and the
// data module's texture swaps and scrolls of the course models.
#include <cstdint>

#include "port/qtx_datadll.h"
#include "port/vx_math.h"
#include "port/vx_object.h"
#include "port/vx_texlist.h"
#include "src/cart/kart.h"
#include "src/cart/kart_course.h"
#include "src/cart/kart_mode.h"
#include "src/kernel/task.h"
#include "src/land/land.h"
#include "src/sound/sound.h"

int32_t KartEchoOn = 0;

namespace {

constexpr float kKartDrawReachSquared = 5000.0f * 5000.0f;
constexpr float kKartLowDetailSquared = 40000.0f;

// The scroll offsets set by ScrollModelTexture, per model.
struct ModelScroll {
    const void* model;
    float du, dv;
};
constexpr int kScrollSlots = 16;
ModelScroll gScrolls[kScrollSlots] = {};

const KartPlistRow* ModuleTable(const KartPlistRow* table) {
    return table != nullptr ? table : static_cast<const KartPlistRow*>(QTX_GetDataDllSymbol("PlistTblData"));
}

float SquaredFromCamera(const VxVector& p) {
    const LandViewCamera& c = LandViewCameras[CurrentViewportIndex == 1 ? 1 : 0];
    const float dx = p.x - c.pos.x, dy = p.y - c.pos.y, dz = p.z - c.pos.z;
    return dx * dx + dy * dy + dz * dz;
}

}  // namespace

void SetKartEcho(int32_t on) {
    KartEchoOn = on != 0 ? 1 : 0;
    SoundEcho[0] = on != 0 ? 0x00 : 0x81;
    SoundEcho[1] = on != 0 ? 128 : 1;  // 0.5 and 0.00390625 of 256
}

void DrawKart(Task* task) {
    KartWork* kart = KartWorkOf(task);
    if (kart == nullptr || task->objectWork == nullptr) return;
    const ObjectWork* o = task->objectWork;
    const int32_t kind = kart->spawn.kind >= 0 && kart->spawn.kind < kKartKinds ? kart->spawn.kind : 0;
    VxObject* model = kart->model != nullptr ? kart->model : KartModelRows[kind].model.get();
    VxObject* low = kart->lowModel != nullptr ? kart->lowModel : KartModelRows[kind].lowModel.get();
    VxTexlist* texlist = kart->texlist != nullptr ? kart->texlist : KartModelRows[kind].texlist.get();
    const float reach = SquaredFromCamera(o->pos);
    if (reach >= kKartDrawReachSquared) return;
    if (low != nullptr && reach > kKartLowDetailSquared) model = low;
    if (model == nullptr) return;
    vxPushMatrix();
    VxMatrix* m = vxCurrentMatrix();
    vxTranslate(m, o->pos.x, o->pos.y - 5.0f, o->pos.z);
    if (texlist != nullptr) vxSetTexlist(texlist);
    vxRotateZ(m, o->ang.z);
    vxRotateX(m, o->ang.x);
    vxRotateY(m, o->ang.y + kart->yawOffset - 0x8000);
    vxRotateZ(m, kart->lean.z + kart->tilt.z);
    vxRotateX(m, kart->lean.x + kart->tilt.x);
    vxRotateY(m, kart->lean.y + kart->tilt.y);
    vxTranslate(m, 0.0f, -1.0f, 0.0f);
    vxDrawChunkObject(model);
    vxPopMatrix();
}

// The shade and the engine belong to the kart presentation; here they keep no state.
void DrawKartShade(Task*) {}
void KartEngineSound(Task*) {}

int32_t IsInTunnel(const KartWork* kart) {
    if (kart == nullptr) return 0;
    const int32_t part = KartCoursePartOfNode(kart->progress);
    const int32_t tunnel = part >= 50 && part <= 71 ? 1 : 0;
    SetKartEcho(tunnel);
    return tunnel;
}

int32_t PlayKartSound(Task* task, int32_t which) {
    KartWork* kart = KartWorkOf(task);
    if (kart == nullptr || kart->spawn.player == 0) return 0;
    const int32_t kind = kart->spawn.kind;
    if (kind >= 0 && kind <= 7 && which >= 0 && which <= 1) {
        const int32_t effect = KartSoundPairs[kind][which];
        if (effect >= 0) {
            IsInTunnel(kart);
            PlaySoundEffect(effect, uint32_t(reinterpret_cast<uintptr_t>(task)), 1, 0);
        }
    }
    return 1;
}

int32_t SetModelTexture(const KartPlistRow* table, int32_t textureId, const void* model, int32_t tag) {
    table = ModuleTable(table);
    if (table == nullptr || model == nullptr) return 0;
    int32_t changed = 0;
    for (int32_t r = 0; r < kKartPlistRowLimit && table[r].model != nullptr; ++r) {
        if (table[r].model.get() != model || table[r].entries == nullptr) continue;
        const int32_t count = table[r].count < kKartPlistEntryLimit ? table[r].count : kKartPlistEntryLimit;
        for (int32_t e = 0; e < count; ++e) {
            const KartPlistEntry& entry = table[r].entries[e];
            if (entry.tag != tag || entry.textureId == nullptr) continue;
            uint16_t* id = entry.textureId.get();
            *id = uint16_t((*id & 0xC000u) | (uint32_t(textureId) & 0x3FFFu));
            ++changed;
        }
    }
    return changed;
}

void ScrollModelTexture(const KartPlistRow* table, const void* model, float du, float dv) {
    table = ModuleTable(table);
    if (table == nullptr || model == nullptr) return;
    bool tagged = false;
    for (int32_t r = 0; r < kKartPlistRowLimit && table[r].model != nullptr && !tagged; ++r) {
        if (table[r].model.get() != model || table[r].entries == nullptr) continue;
        const int32_t count = table[r].count < kKartPlistEntryLimit ? table[r].count : kKartPlistEntryLimit;
        for (int32_t e = 0; e < count; ++e)
            if (table[r].entries[e].tag == kKartScrollTag) tagged = true;
    }
    if (!tagged) return;
    ModelScroll* slot = nullptr;
    for (ModelScroll& s : gScrolls)
        if (s.model == model) slot = &s;
    for (ModelScroll& s : gScrolls)
        if (slot == nullptr && s.model == nullptr) slot = &s;
    if (slot == nullptr) return;
    *slot = {model, du, dv};
}

int32_t KartModelScroll(const void* model, float* du, float* dv) {
    for (const ModelScroll& s : gScrolls)
        if (s.model != nullptr && s.model == model) {
            if (du != nullptr) *du = s.du;
            if (dv != nullptr) *dv = s.dv;
            return 1;
        }
    if (du != nullptr) *du = 0.0f;
    if (dv != nullptr) *dv = 0.0f;
    return 0;
}
