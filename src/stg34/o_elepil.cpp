// The electric pillars "ELEPIL" and "ELEPIL2": see o_laser.h.
#include <algorithm>
#include <cstdlib>

#include "platform/crt.h"
#include "port/qtx_datadll.h"
#include "port/vx_chunk.h"
#include "port/vx_object.h"
#include "src/land/c_colli.h"
#include "src/land/land.h"
#include "src/object/set.h"
#include "src/kernel/stage_data.h"
#include "src/stg34/stg34_data.h"
#include "src/stagecommon/stage_services.h"
#include "src/stagecommon/traffic.h"
#include "src/stg34/last_kit_objects.h"
#include "src/stg34/o_laser.h"
#include "src/stg34/o_laser_common.h"
#include "src/kernel/world_freeze.h"
#include "src/kernel/say_once.h"

namespace {

// Solid, harmless cylinders (attack power 0).
const CollisionShape kElepilCylinder = {0, kShapeCylinder, 0x77, 0x0C, 0x2000, {0, 0, 0}, 10.0f, 350.0f, 0, 0, 0, 0};
const CollisionShape kElepil2Cylinder = {0, kShapeCylinder, 0x77, 0x0C, 0x2000, {0, 0, 0}, 25.0f, 700.0f, 0, 0, 0, 0};

constexpr uint32_t kGlowControlBits = 0x8000u;
constexpr uint32_t kGlowBlendWord = 0x2500u;
constexpr uint32_t kPlainPillarColour = 0xFF606878u;
constexpr uint32_t kElepilPlainTint = 0xFFFFFFFFu;
constexpr const char* kDenkiName = "sUn5Denki";

// The glow's leading words: whatever chunks come first, then the strip
// chunk's header, size and strip-count words.
constexpr int32_t kGlowLeadWords = 11;
constexpr uint16_t kListEnd = 255;

// Where the strip chunk's header sits among the leading words: the chunks
// before it must end exactly there and its strips must start at word 11.
int32_t GlowStripHeaderAt(const int16_t* s) {
    int32_t p = 0;
    while (p <= kGlowLeadWords - 3) {
        const uint16_t h = static_cast<uint16_t>(s[p]);
        const int type = h & 0xFF;
        if (type >= kVxPolyStrip && type <= kVxPolyStripUVHigh) return p + 3 == kGlowLeadWords ? p : -1;
        if (type == kVxPolyEnd) return -1;
        if (type < kVxPolyTextureFirst) p += 1;
        else if (type <= kVxPolyTextureLast) p += 2;
        else if (type <= kVxPolyMaterialLast) p += 2 + static_cast<uint16_t>(s[p + 1]);
        else return -1;
    }
    return -1;
}

// The words of the glow's list up to the end of its strip chunk, or 0.
uint32_t GlowChunkWords(const int16_t* s) {
    const int32_t at = GlowStripHeaderAt(s);
    if (at < 0) return 0;
    return static_cast<uint32_t>(at) + 2u + static_cast<uint16_t>(s[at + 1]);
}

// Whether the glow model's strip list may be read: a model of the data
// module must keep its leading words and its strip chunk inside the module.
bool GlowReadable(const VxChunkModel* glow) {
    if (glow == nullptr || glow->plist == nullptr) return false;
    if (!InsideDataModule(glow, sizeof *glow)) return true;  // the program's own model
    if (!InsideDataModule(glow->plist, kGlowLeadWords * sizeof(int16_t))) return false;
    const uint32_t words = GlowChunkWords(glow->plist);
    return words == 0 || InsideDataModule(glow->plist, words * sizeof(int16_t));
}

// The pillar model, or a plain box of the pillar's size.
void DrawPillar(LaserData which, float radius, float height) {
    if (VxChunkModel* m = LaserChunkModel(which)) {
        vxDrawChunkModel(m);
        return;
    }
    DrawCarBox(radius, height / 2.0f, radius, kPlainPillarColour, kElepilPlainTint);
}

void LoadPillar(Task* task, const CollisionShape* shape, TaskCallback display) {
    task->display = display;
    task->exec = &RangeCheckAndCollide;
    task->destructor = &EmptyFunction;
    CollisionInit(task, shape, 1, 4);
}

// The flicker's frame array, cached per data module.
struct FrameArrayCache {
    bool looked = false;
    const uint8_t* base = nullptr;
    size_t size = 0;
    const Ref32<VxChunkModel>* array = nullptr;
};
FrameArrayCache g_denki;
bool g_saidNoDenki = false;

}  // namespace

uint32_t BuildElepilGlowStrips(const int16_t* source, uint32_t frame, int16_t* out, uint32_t capacity) {
    if (source == nullptr || out == nullptr || capacity < static_cast<uint32_t>(kGlowLeadWords) + 1u) return 0;
    const int32_t at = GlowStripHeaderAt(source);
    if (at < 0) return 0;
    for (int32_t i = 0; i < kGlowLeadWords; ++i) out[i] = source[i];
    const uint32_t chunkEnd = static_cast<uint32_t>(at) + 2u + static_cast<uint16_t>(source[at + 1]);
    const uint32_t limit = std::min(chunkEnd, capacity - 1u);  // room for the end word
    const int32_t cellU = 4 * static_cast<int32_t>(frame % 4u);
    const int32_t cellV = 4 * static_cast<int32_t>((frame / 4u) % 4u);
    uint32_t i = kGlowLeadWords;
    uint32_t strips = 0;
    while (i < limit) {
        const int16_t count = source[i];
        if (count == static_cast<int16_t>(kListEnd)) break;
        const uint32_t n = static_cast<uint32_t>(std::abs(static_cast<int32_t>(count)));
        if (i + 1u + 3u * n > limit) break;  // only whole strips
        out[i] = count;
        for (uint32_t k = 0; k < n; ++k) {
            const uint32_t r = i + 1u + 3u * k;
            const int32_t u = source[r + 1], v = source[r + 2];
            out[r] = source[r];
            out[r + 1] = static_cast<int16_t>(16 * ((u + 2) / 16 + cellU));
            out[r + 2] = static_cast<int16_t>(16 * ((v + 2) / 16 + cellV));
        }
        i += 1u + 3u * n;
        ++strips;
    }
    out[at + 1] = static_cast<int16_t>(i - static_cast<uint32_t>(at + 2));
    out[at + 2] = static_cast<int16_t>((static_cast<uint16_t>(source[at + 2]) & 0xC000u) | std::min(strips, 0x3FFFu));
    out[i] = static_cast<int16_t>(kListEnd);
    return i + 1u;
}

const Ref32<VxChunkModel>* Elepil2FrameArray() {
    size_t size = 0;
    const uint8_t* base = DataModuleImage(&size);
    if (!g_denki.looked || g_denki.base != base || g_denki.size != size) {
        g_denki = FrameArrayCache{true, base, size, nullptr};
        auto* array = static_cast<const Ref32<VxChunkModel>*>(QTX_GetDataDllSymbol(kDenkiName));
        if (array != nullptr && InsideDataModule(array, kElepil2Frames * sizeof(Ref32<VxChunkModel>)))
            g_denki.array = array;
        else SayOnce(g_saidNoDenki, "ELEPIL2: the data module has no sUn5Denki frames; the pillar is drawn alone\n");
    }
    return g_denki.array;
}

VxChunkModel* Elepil2Frame(uint32_t f) {
    const Ref32<VxChunkModel>* array = Elepil2FrameArray();
    if (array == nullptr) return nullptr;
    VxChunkModel* m = array[f % kElepil2Frames];
    if (m == nullptr || !InsideDataModule(m, sizeof *m)) return nullptr;
    if (m->vlist != nullptr && !InsideDataModule(m->vlist, sizeof(int32_t))) return nullptr;
    if (m->plist != nullptr && !InsideDataModule(m->plist, sizeof(int16_t))) return nullptr;
    return m;
}

void ObjectElepil(Task* task) {
    if (task == nullptr || task->objectWork == nullptr) return;
    if (CheckRangeOutDefault(task) != 0) return;
    LoadPillar(task, &kElepilCylinder, &ObjectElepilDisplay);
}

void ObjectElepil2(Task* task) {
    if (task == nullptr || task->objectWork == nullptr) return;
    if (CheckRangeOutDefault(task) != 0) return;
    LoadPillar(task, &kElepil2Cylinder, &ObjectElepil2Display);
    task->spare[0] = static_cast<uint32_t>(
        crt::FloatToInt(static_cast<float>(crt::rand()) / 32768.0f * static_cast<float>(kElepil2Frames)));
    // A new load looks the frames up again (the module may have changed).
    g_denki.looked = false;
}

void ObjectElepilDisplay(Task* task) {
    if (task == nullptr || task->objectWork == nullptr) return;
    const ObjectWork* o = task->objectWork;
    VxChunkModel* glow = LaserChunkModel(LaserData::ElepilGlow);
    const bool readable = GlowReadable(glow);
    int16_t* copy = nullptr;
    if (readable &&
        BuildElepilGlowStrips(glow->plist, StageFrameCounter, ElepilGlowScratch(), kElepilGlowScratchWords) != 0)
        copy = ElepilGlowScratch();
    vxPushMatrix();
    vxTranslate(vxCurrentMatrix(), o->pos.x, o->pos.y, o->pos.z);
    SetLaserTexlist(LaserData::ElepilTexlist);
    DrawPillar(LaserData::ElepilPillar, 10.0f, 350.0f);
    // The glow faces the camera.
    vxRotateY(vxCurrentMatrix(), LandViewCameras[CurrentViewportIndex == 1 ? 1 : 0].ang.y);
    const uint32_t flags = VxDrawFlags;
    VxDrawFlags |= kGlowControlBits;
    VxChunkBlendWord = kGlowBlendWord;
    SetLaserTexlist(LaserData::ElepilGlowTexlist);
    if (readable) {
        int16_t* own = glow->plist;
        if (copy != nullptr) glow->plist = copy;
        vxDrawChunkModel(glow);
        glow->plist = own;
    }
    VxDrawFlags = flags;
    vxPopMatrix();
}

void ObjectElepil2Display(Task* task) {
    if (task == nullptr || task->objectWork == nullptr) return;
    const ObjectWork* o = task->objectWork;
    const uint32_t f = (task->spare[0] + StageFrameCounter) % static_cast<uint32_t>(kElepil2Frames);
    vxPushMatrix();
    vxTranslate(vxCurrentMatrix(), o->pos.x, o->pos.y, o->pos.z);
    SetLaserTexlist(LaserData::Elepil2Texlist);
    DrawPillar(LaserData::Elepil2Pillar, 25.0f, 700.0f);
    if (VxChunkModel* m = Elepil2Frame(f)) vxDrawChunkModel(m);
    vxPopMatrix();
}
