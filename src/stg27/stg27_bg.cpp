// Stage 27's background task: the marker lights, the lamp pulses, the
// headlight, the distant scene and the three land sets.
#include "src/stg27/stg27_bg.h"

#include <cmath>
#include <string>

#include "platform/crt.h"
#include "port/qtx_datadll.h"
#include "port/vx_chunk.h"
#include "port/vx_object.h"
#include "port/vx_state.h"
#include "port/vx_texlist.h"
#include "port/vx_view.h"
#include "src/kernel/particlecore.h"
#include "src/kernel/say_once.h"
#include "src/kernel/stage_data.h"
#include "src/kernel/task_display.h"
#include "src/land/land.h"
#include "src/object/ef_tint.h"
#include "src/object/stage_lights.h"
#include "src/player/player.h"
#include "src/stagecommon/stage_land.h"
#include "src/stg27/stg27.h"
#include "src/stg27/stg27_data.h"

Stage27BgData Stage27DataNow = {};
Task* stg27::BgTask = nullptr;
uint32_t Stage27DistantSceneDraws = 0;
uint32_t Stage27LightSetDraws = 0;

const char* const kStage27BackgroundTextureNames[kStage27BackgroundTextures] = {
    "far27",
    "land27_light001",
    "land27_uv001",
    "land27_poison001",
    "land27_poison002",
    "land27_poison003",
    "land27_poison004",
    "land27_poison005",
    "land27_poison006",
    "land27_poison007",
    "land27_poison008",
    "land27_poison009",
    "land27_poison010",
    "land27_poison011",
    "land27_poison012",
    "land27_poison013",
};

namespace {

// The lamp pulse: 600 angle units a frame; a phase is a quarter turn each.
constexpr int32_t kStg27PulseStep = 600;
constexpr int32_t kStg27PhaseTurn = 0x4000;
constexpr float kStg27GlowPerUnit = 15.0f;

VxTexName gStg27DistantNames[1] = {{"far27", 0, {}}};
VxTexlist gStg27DistantList = {gStg27DistantNames, 1};

// The players' marker light state: the index a player had before a marker
// gave it stage light 3, and whether it is in a marker's light.
int8_t gMarkerSavedLight[2] = {0, 0};
uint8_t gMarkerInLight[2] = {0, 0};

// The lamp rows and their count: a missing one is an empty table; rows past
// the data module are cut where the module ends, said once.
void TakeLamps(Stage27BgData& d) {
    auto* rows = static_cast<Stage27LampRecord*>(QTX_GetDataDllSymbol("ligc_stg27"));
    const auto* count = static_cast<const int32_t*>(QTX_GetDataDllSymbol("ligcCount_stg27"));
    if (rows == nullptr || count == nullptr || !InsideDataModule(count, sizeof *count)) {
        SayOnce("stg27: ligc_stg27 or its count is not in the data module: no lamp pulses\n");
        return;
    }
    int32_t n = *count;
    if (n < 0) n = 0;
    if (uint32_t(n) > kStage27LampCapacity) {
        n = int32_t(kStage27LampCapacity);
        SayOnce("stg27: ligcCount_stg27 is more than the lamps the stage takes: the rows past them are left out\n");
    }
    int32_t fit = 0;
    while (fit < n && InsideDataModule(rows + fit, sizeof *rows)) ++fit;
    if (fit < n) SayOnce("stg27: ligc_stg27 runs past the data module: its rows are cut there\n");
    d.lamps = rows;
    d.lampCount = fit;
}

VxObject* TakeDistant() {
    VxObject* node = Stg27Finds().Node(Stg27Data::DistantScene);
    if (node != nullptr && !SoundLandNode(node)) {
        SayOnce("stg27: the distant scene does not fit the data module: it is not drawn\n");
        return nullptr;
    }
    return node;
}

// The coloured-vertex chunk of a node's model and its vertex count, or null.
int32_t* ColourChunk(const VxObject* node, uint32_t* count) {
    // A row's node is taken only when it is an aligned record lying whole in
    // the data module.
    if (node == nullptr || reinterpret_cast<uintptr_t>(node) % alignof(VxObject) != 0 ||
        !InsideDataModule(node, sizeof *node))
        return nullptr;
    VxChunkModel* model = LandNodeChunk(node);
    if (model != nullptr && reinterpret_cast<uintptr_t>(model) % alignof(VxChunkModel) != 0) return nullptr;
    int32_t* chunk = model != nullptr ? model->vlist.get() : nullptr;
    if (chunk == nullptr || reinterpret_cast<uintptr_t>(chunk) % alignof(int32_t) != 0 ||
        !InsideDataModule(chunk, 2 * sizeof(int32_t)))
        return nullptr;
    if ((chunk[0] & 0xFF) != kVxChunkVertexColorPos) return nullptr;
    const uint32_t size = uint32_t(chunk[0]) >> 16;
    const uint32_t n = uint32_t(chunk[1]) >> 16;
    const uint32_t room = size >= 1 ? (size - 1) / 4 : 0;
    const uint32_t v = n < room ? n : room;
    if (!InsideDataModule(chunk, sizeof(int32_t) * (2 + 4 * size_t(v)))) return nullptr;
    *count = v;
    return chunk;
}

void FogOff27() {
    vxFogSettings.enable = 0;
    if (vxFogSettings.lock == 0) vxApplyFog();
}
void FogOn27() {
    vxFogSettings.enable = 1;
    if (vxFogSettings.lock == 0) vxApplyFog();
}

// A list is drawn with only when every entry found its texture.
bool Usable27(const VxTexlist* list) {
    if (list == nullptr || list->textures == nullptr) return false;
    for (uint32_t i = 0; i < list->count; ++i)
        if (list->textures[i].globalIndex == -1) return false;
    return true;
}

int DrawChunk27(void* model) { return vxDrawChunkModel(static_cast<VxChunkModel*>(model)); }

uint32_t ScreenGroups27() { return LandVisibleGroups[CurrentViewportIndex == 1 ? 1 : 0]; }

// The set's entries that meet the screen's groups and lie between -radius
// and the far limit in view depth, each at its node; `before` runs before an
// entry is drawn. Returns the entries drawn.
template <class Before>
int32_t DrawSet27(const LandTable* table, Before before) {
    if (table == nullptr) return 0;
    const uint32_t groups = ScreenGroups27();
    int32_t drawn = 0;
    for (int i = 0; i < table->entryCount; ++i) {
        const LandEntry& e = table->entries[i];
        if (e.groups != 0 && (e.groups & groups) == 0) continue;
        const float depth = -TaskViewDepth(VxVector{e.centreX, e.centreY, e.centreZ});
        if (!(depth > -e.radius && depth < kStage27LandSetFar)) continue;
        VxChunkModel* model = LandNodeChunk(e.object);
        if (model == nullptr || !vxPushMatrix()) continue;
        before(e);
        const VxObject* n = e.object;
        VxMatrix* m = vxCurrentMatrix();
        vxTranslate(m, n->pos[0], n->pos[1], n->pos[2]);
        if (n->ang[2] != 0) vxRotateZ(m, n->ang[2]);
        if (n->ang[1] != 0) vxRotateY(m, n->ang[1]);
        if (n->ang[0] != 0) vxRotateX(m, n->ang[0]);
        vxDrawChunkModel(model);
        ++drawn;
        vxPopMatrix();
    }
    return drawn;
}

void SetList27(VxTexlist* list) { vxSetTexlist(Usable27(list) ? list : nullptr); }

void MarkerLights() {
    for (int p = 0; p < 2; ++p) {
        if (PlayerObjectWorks[p] == nullptr || PlayerTasks[p] == nullptr) continue;
        int8_t& index = StageLightIndexes.player[p];
        if (LightMarkerNear[p] != 0) {
            if (index != kStage27MarkerLight) {
                gMarkerSavedLight[p] = index;
                index = int8_t(kStage27MarkerLight);
            }
            LightMarkerNear[p] = 0;
            gMarkerInLight[p] = 1;
        } else if (gMarkerInLight[p] != 0) {
            if (index == kStage27MarkerLight) index = gMarkerSavedLight[p];
            gMarkerInLight[p] = 0;
        }
    }
}

}  // namespace

VxTexlist* Stage27DistantTexlist() { return &gStg27DistantList; }

void Stage27ForgetMarkers() {
    for (int p = 0; p < 2; ++p) {
        gMarkerSavedLight[p] = StageLightIndexes.player[p];
        gMarkerInLight[p] = 0;
    }
}

void Stage27TakeData() {
    Stage27BgData& d = Stage27DataNow;
    d = Stage27BgData{};
    d.landLight = TakeStageLandSet("stg27", "objLandTable0027_light");
    d.landUv = TakeStageLandSet("stg27", "objLandTable0027_uv");
    d.landPoison = TakeStageLandSet("stg27", "objLandTable0027_poison");
    d.texLight = TakeStageTexlist("stg27", "texlist_landtx27_light", "its land set draws untextured");
    d.texUv = TakeStageTexlist("stg27", "texlist_landtx27_uv", "its land set draws untextured");
    d.texPoison = TakeStageTexlist("stg27", "texlist_landtx27_poison", "its land set draws untextured");
    TakeLamps(d);
    d.distant = TakeDistant();
}

void Stage27ForgetData() { Stage27DataNow = Stage27BgData{}; }

uint32_t Stage27LampColour(uint16_t counter, int32_t phase) {
    const int32_t angle = int32_t(uint32_t(counter) * uint32_t(kStg27PulseStep) + uint32_t(phase) * kStg27PhaseTurn);
    return LerpColor(0xff000000u, 0xffffffffu, 0.5f + 0.5f * vxSin(angle));
}

uint32_t Stage27GlowColour(uint16_t counter, float x, float y, float z) {
    const int32_t offset = crt::FloatToInt(kStg27GlowPerUnit * (std::fabs(x) + std::fabs(y) + std::fabs(z)));
    const int32_t angle = int32_t(uint32_t(counter) * uint32_t(kStg27PulseStep) + uint32_t(offset));
    return LerpColor(0xff202020u, 0xffffffffu, 0.5f + 0.5f * vxSin(angle));
}

int32_t Stage27SetNodeColour(const VxObject* node, uint32_t argb) {
    uint32_t n = 0;
    int32_t* chunk = ColourChunk(node, &n);
    if (chunk == nullptr) return 0;
    const int32_t colour = int32_t(ArgbToRgba(argb));
    for (uint32_t i = 0; i < n; ++i) chunk[2 + 4 * i + 3] = colour;
    return int32_t(n);
}

void stg27::PlaceSpot(int slot, float cone, const float atten[3], const VxVector& at, const VxVector& dir, float r,
                      float g, float b) {
    VxLight* light = vxLightTable[slot];
    vxInitLightSpot(light, 2, cone);
    for (int i = 0; i < 3; ++i) light->atten[i] = atten[i];
    vxSetLightColor(slot, r, g, b);
    light->pos[0] = at.x, light->pos[1] = at.y, light->pos[2] = at.z;
    light->dir[0] = dir.x, light->dir[1] = dir.y, light->dir[2] = dir.z;
    VxActiveLightMask |= vxLightMaskBits[slot];
    vxUploadLightIndex(slot);
}

void stg27::PlaceHeadlight(const ObjectWork* player, int slot, float cone, float drop) {
    constexpr float kAtten[3] = {1.0f, 0.0f, 0.0000720f};
    VxVector d{-1.0f, -drop, 0.0f};
    vxNormalize(&d);
    VxMatrix turn;
    vxIdentityMatrix(&turn);
    vxRotateY(&turn, int32_t(0x8000 - int32_t(player->ang.y)));
    VxVector turned{};
    vxTransformVector(&d, &turned, &turn);
    VxVector dir{};
    vxTransformVector(&turned, &dir, nullptr);
    const VxVector above{player->pos.x, player->pos.y + 10.0f, player->pos.z};
    VxVector at{};
    vxTransformPoint(nullptr, &at, &above);
    at = VecSub(at, VecScale(dir, 8.0f));
    PlaceSpot(slot, cone, kAtten, at, dir, 1.0f, 1.0f, 0.8f);
}

uint16_t stg27::BgCounter() {
    return BgTask != nullptr && BgTask->objectWork != nullptr ? BgTask->objectWork->spare : 0;
}

void stg27::BgStart(Task* task) {
    BgTask = task;
    if (task != nullptr) task->exec = LightAnimExec;
    VxLightAttenCode = 1;
}

void stg27::LightAnimExec(Task* task) {
    BgTask = task;
    MarkerLights();
    ObjectWork* o = task != nullptr ? task->objectWork : nullptr;
    if (o == nullptr) return;
    const Stage27BgData& d = Stage27DataNow;
    for (int32_t i = 0; i < d.lampCount; ++i)
        Stage27SetNodeColour(d.lamps[i].node, Stage27LampColour(o->spare, d.lamps[i].phase));
    ++o->spare;
}

void stg27::BgDisplay(Task*) {
    // The headlight: light 2 following player 0, pointing ahead and 0.1 down.
    if (PlayerObjectWorks[0] != nullptr) PlaceHeadlight(PlayerObjectWorks[0], 2, 35.0f, 0.1f);
    // The live light bombs' lights are placed here too, ahead of the land.
    DisplayLightBombs();

    const VxVector eye = LandViewCameras[CurrentViewportIndex == 1 ? 1 : 0].pos;
    const float dx = eye.x - kStage27DarkZoneX, dz = eye.z - kStage27DarkZoneZ;
    if (dx * dx + dz * dz < kStage27DarkZoneRadius * kStage27DarkZoneRadius) return;

    const Stage27BgData& d = Stage27DataNow;
    FogOff27();
    if (d.distant != nullptr) {
        vxSetTexlist(Usable27(&gStg27DistantList) ? &gStg27DistantList : nullptr);
        if (vxPushMatrix()) {
            vxTranslate(vxCurrentMatrix(), eye.x, eye.y, eye.z);
            vxWalkObjectTree(d.distant, &DrawChunk27);
            ++Stage27DistantSceneDraws;
            vxPopMatrix();
        }
    }
    FogOff27();
    SetList27(d.texLight);
    Stage27LightSetDraws += uint32_t(DrawSet27(d.landLight, [](const LandEntry&) {}));
    FogOn27();
}

void stg27::LandGlowDisplay(Task*) {
    const Stage27BgData& d = Stage27DataNow;
    const uint16_t counter = BgCounter();
    FogOff27();
    SetList27(d.texUv);
    DrawSet27(d.landUv, [counter](const LandEntry& e) {
        Stage27SetNodeColour(e.object, Stage27GlowColour(counter, e.centreX, e.centreY, e.centreZ));
    });
    FogOn27();
    static VxTexlist one = {nullptr, 0};
    const uint32_t k = (uint32_t(counter) / 2u) % uint32_t(kStage27PoisonTextures);
    if (Usable27(d.texPoison) && k < d.texPoison->count) {
        one = {d.texPoison->textures + k, 1};
        vxSetTexlist(&one);
    } else {
        vxSetTexlist(nullptr);
    }
    DrawSet27(d.landPoison, [](const LandEntry&) {});
}

void stg27::BgDestroy(Task* task) {
    for (int slot = 1; slot <= 4; ++slot) VxActiveLightMask &= ~vxLightMaskBits[slot];
    VxLightAttenCode = 2;
    if (BgTask == task) BgTask = nullptr;
}
