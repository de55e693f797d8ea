#include "src/stg06/stg06.h"

#include <cstdio>
#include <cstring>
#include <string>

#include "platform/win_debug.h"
#include "port/qtx_sound.h"
#include "port/vx_object.h"
#include "port/vx_texlist.h"
#include "port/vx_view.h"
#include "src/kernel/game_flow.h"
#include "src/kernel/stage_data.h"
#include "src/kernel/stage_module.h"
#include "src/kernel/texture.h"
#include "src/kernel/world_freeze.h"
#include "src/land/land.h"
#include "src/land/path_data.h"
#include "src/object/o_spring.h"
#include "src/object/set.h"
#include "src/object/stage_lights.h"
#include "src/player/key_anim.h"
#include "src/player/player.h"
#include "src/player/player_effects.h"
#include "src/sound/adx.h"
#include "src/sound/sound.h"
#include "src/stagecommon/object_list.h"
#include "src/stagecommon/scenery_objects.h"
#include "src/stagecommon/stage_helpers.h"
#include "src/stagecommon/stage_module_parts.h"
#include "src/stagecommon/stage_skeleton.h"
#include "src/stg06/stg06_data.h"
#include "src/stg06/stage_say.h"
#include "src/stg06/stg06_objects.h"

ModeDescriptor Stg06Mode = {{'S', 'T', 'G', '0', '6', ' ', ' ', ' '}, ModeKindPlay, Stg06Init, Stg06Free, Stg06Exec};

// The same values as stage 5's: the main light and the second light.
const StageLight kStg06DefaultLights[2] = {
    {{0.3f, 0.1f, 1.0f}, 0.3f, 1.0f, {1.0f, 1.0f, 1.0f}},
    {{0.3f, 0.1f, 1.0f}, 0.3f, 0.5f, {1.0f, 1.0f, 1.0f}},
};

// "SKY.BMP": each colour (0xAARRGGBB) and the land groups shown where the
// camera stands on it.
const LandVisibilityColour kStg06VisibilityColours[kStg06VisibilityRows] = {
    {0xFF000000u, 0x00}, {0xFFFF0000u, 0x32}, {0xFFFFFF00u, 0x26}, {0xFF00FFFFu, 0x0C}, {0xFF0000FFu, 0xCC},
    {0xFFFF00FFu, 0x88}, {0xFF00FF00u, 0x18}, {0xFFFF6400u, 0x10}, {0xFF006400u, 0x60},
};
const VxVector kStg06VisibilityOrigin = {-4000.0f, 0.0f, 10393.7256f};
const VxVector kStg06VisibilityCell = {21.73913f, 0.0f, 21.862745f};

VxObject* Stg06Sky[4] = {};
int32_t Stg06PathCount = 0;

namespace {

constexpr int kStage = 6;

void Say(const std::string& line) { win::OutputDebugString(line.c_str()); }

// ---- Object list

struct RowSpec {
    const char* name;
    uint8_t workFlags;
    uint16_t flags;
    float rangeSquared;
};
// Names with their trailing blanks, as the set files' rows know them. Most
// rows take the placement manager's default range (flags 0, range 0).
const RowSpec kRows[kStg06ObjectRows] = {
    {"RING   ", 2, 0x0010, 0},
    {"SPRA   ", 2, 0, 0},
    {"SPRB   ", 2, 0, 0},
    {"KASOKU ", 2, 0, 0},
    {"SAVEPOINT", 14, 0, 0},
    {"SWITCH   ", 2, 0, 0},
    {"ITEMBOX   ", 2, 0x0030, 0},
    {"ITEMBOXAIR   ", 2, 0x0030, 0},
    {"IRONBALL2", 2, 0, 0},
    {"BIGJUMP   ", 6, 0, 0},
    {"ROCKET   ", 6, 0, 0},
    {"E DOSK", 2, 0x0004, 0},
    {"MODMOD ", 2, 0, 0},
    {"ITEMBOXBALLOON", 2, 0x0030, 0},
    {"GOALRING", 2, 0, 0},
    {"GEMSTONE", 2, 0x0004, 0},
    {"BUNCHIN", 6, 0, 0},
    {"RING_LINEAR", 2, 0x0020, 0},
    {"RING_CIRCLE", 2, 0x0020, 0},
    {"3SPRING", 2, 0, 0},
    {"DYNAMITE", 2, 0, 0},
    {"UDREEL", 2, 0, 0},
    {"POMUPIPE", 2, 0, 0},
    {"ORI", 2, 0, 0},
    {"CONTWOOD", 2, 0, 0},
    {"CONTIRON", 2, 0, 0},
    {"LEVUPDAI", 2, 0, 0},
    {"ROCKETMISSSILE", 6, 0, 0},
    {"SKULL", 2, 0, 0},
    {"E OLB", 2, 0x0004, 0},
    {"E GOLD", 2, 0x0004, 0},
    {"SCHBOX", 2, 0, 0},
    {"HINTBOX", 2, 0, 0},
    {"BRKDAI", 6, 0x0001, 1000000},
    {"LIGHT SW", 2, 0, 0},
    {"SOLIDBOX", 2, 0, 0},
    {"DMYOBJ", 2, 0, 0},
    {"SOAP SW", 2, 0, 0},
    {"PNP", 2, 0, 0},
    {"E VIRLA", 2, 0x0004, 0},
    {"TIM", 2, 0, 0},
    {"PSKULL", 3, 0, 0},
    {"DRMCN", 2, 0, 0},
    {"FIRZIZ", 2, 0, 0},
    {"MOTOOL", 2, 0, 0},
    {"MOASIBA", 6, 0, 0},
    {"WOODEAD", 2, 0, 0},
    {"KAKASI", 2, 0, 0},
    {"KUSA", 2, 0, 0},
    {"FENCE", 2, 0, 0},
    {"RCROSS", 2, 0, 0},
    {"RAILOBJA", 6, 0x0001, 810000},
    {"RAILOBJBL", 2, 0x0001, 810000},
    {"RAILOBJBR", 2, 0x0001, 810000},
    {"MOVENT", 6, 0, 0},
    {"MINIMAL", 2, 0, 0},
    {"RAILOBJCL", 2, 0x0001, 810000},
    {"RAILOBJCR", 2, 0x0001, 810000},
    {"WSMMLS", 2, 0, 0},
    {"MOVENTF", 6, 0x0001, 810000},
    {"MOTOOLF", 2, 0x0001, 810000},
    {"MOASIBAF", 6, 0x0001, 810000},
    {"TIMF", 2, 0x0001, 810000},
    {"VAZEDID", 6, 0, 0},
    {"KDWARPHOLE", 2, 0x0004, 0},
    {"KDDOOR", 6, 0, 0},
    {"KDITEMBOX", 2, 0x0030, 0},
    {"STOPLSD", 2, 0, 0},
    {"CONTPOMU", 2, 0, 0},
    {"KDDRNGL", 2, 0x0020, 0},
    {"KDDRNGC", 2, 0x0020, 0},
    {"KDSPRING", 2, 0, 0},
    {"KDSPRINGB", 2, 0, 0},
    {"EFFOBJ0", 2, 0, 0},
    {"SPHERE", 2, 0, 0},
    {"CCYL", 2, 0, 0},
    {"CCUBE", 2, 0, 0},
    {"CWALL", 2, 0, 0},
    {"CCIRCLE", 2, 0, 0},
    {"MSGER", 3, 0, 0},
    {"EFLENSF0", 2, 0x0002, 0},
    {"MOX THE CAT", 2, 0x0004, 1000000},
    {"LINKLINK", 2, 0, 0},
    {"E PATH", 2, 0x0005, 1000000},
    {"KAZANI", 2, 0x0005, 1690000},
};

ObjectListRow gRows[kStg06ObjectRows] = {};
ObjectList gObjectList = {0, nullptr};

// The load function of a row: the program's object of the name without its
// trailing blanks, or the placeholder that only keeps to its range.
void BuildObjectList() {
    if (gObjectList.rows != nullptr) return;
    for (int i = 0; i < kStg06ObjectRows; ++i) {
        const RowSpec& r = kRows[i];
        char trimmed[32];
        std::snprintf(trimmed, sizeof trimmed, "%s", r.name);
        for (size_t n = std::strlen(trimmed); n > 0 && trimmed[n - 1] == ' '; --n) trimmed[n - 1] = '\0';
        gRows[i] = {r.workFlags, 2, r.flags, r.rangeSquared, FindSceneryOrObjectLoadFunction(trimmed), r.name};
    }
    gObjectList = {kStg06ObjectRows, gRows};
}

// ---- Effect table: ids 0x00-0x03 cues 0-3 of cue-sheet slot 5, ids
// 0x04-0x05 cues 0-1 of slot 6.

const SeEntry kSeRows[6] = {
    {5, 0, 0, 0, 0, 0}, {5, 0, 0, 0, 1, 0}, {5, 0, 0, 0, 2, 0},
    {5, 0, 0, 0, 3, 0}, {6, 0, 0, 0, 0, 0}, {6, 0, 0, 0, 1, 0},
};
const SeTable kSeTable = {6, kSeRows};

// ---- Texture tables

constexpr uint32_t kTexCapacity = 64;
VxTexName gObjTexStg06[kTexCapacity] = {};
VxTexName gEffTexCommon[kTexCapacity] = {};
VxTexName gObjTexCommon[kTexCapacity] = {};
VxTexName gLevUpDai[kTexCapacity] = {};
VxTexName gBgTex06[kTexCapacity] = {};
VxTexlist gLists[5] = {{gObjTexStg06, kTexCapacity},
                       {gEffTexCommon, kTexCapacity},
                       {gObjTexCommon, kTexCapacity},
                       {gLevUpDai, kTexCapacity},
                       {gBgTex06, kTexCapacity}};
// "objtex_stg06", "efftex_common", "objtex_common", "levupdai_thtex", the
// land's list (pair 4, bound by the frame), then the end.
TexlistPair gObjectTextures[6] = {{"objtex_stg06", &gLists[0]},
                                  {"efftex_common", &gLists[1]},
                                  {"objtex_common", &gLists[2]},
                                  {"levupdai_thtex", &gLists[3]},
                                  {nullptr, nullptr},
                                  {nullptr, nullptr}};
TexlistPair gBackgroundTextures[2] = {{"bgtex06", &gLists[4]}, {nullptr, nullptr}};

// The sky's lists of the stage data take their textures from "bgtex06": one
// group of the lists present, ended by null.
TexlistGroupEntry gSkyGroup[5] = {};
TexlistTableEntry gBackgroundGroups[2] = {gSkyGroup, nullptr};
VxTexlist* gSkyTexlists[4] = {};
const KeyAnimation* gLayerScroll[2] = {};
// The shifts each scrolled layer was last given (-1: none yet).
int32_t gLastShift[2] = {-1, -1};

const char* StageTrack() { return FindStageModuleString(StageModuleData::Music, kStage); }
const char* Bank() { return StageBankName(kStage); }
const char* VisibilityPicture() { return "SKY.BMP"; }
const LandVisibilityColour* VisibilityColours(bool, int32_t* rows) {
    *rows = kStg06VisibilityRows;
    return kStg06VisibilityColours;
}
void StartPaths() { Stg06PathCount = StartStagePaths(kStage); }
const DeathZoneEntry* DeathZones() { return FindStageDeathZones(kStage); }

// A layer's texture scroll when it lies inside the data module as a scroll
// whose keys walk inside the layer's polygon data; else null (said once: the
// layer then stands still).
const KeyAnimation* TakeLayerScroll(Stg06Data which, const VxObject* layer) {
    const VxChunkModel* model = layer != nullptr ? layer->chunkModel() : nullptr;
    const auto* a = static_cast<const KeyAnimation*>(FindStageData(Stg06DataName(which)));
    if (a == nullptr || model == nullptr) return nullptr;
    const bool sound = InsideDataModule(a, sizeof *a) && a->patterns == nullptr && KeyTableFitsModel(a, model);
    if (!sound) {
        SayOncePerDataModule(std::string("stg06: ") + Stg06DataName(which) +
                             " does not fit its layer: the layer's texture stands still\n");
        return nullptr;
    }
    return a;
}

// The sky's models, lists and scrolls of the stage data, and the group that
// binds the lists to "bgtex06"; called by the frame before the tables load.
void TakeSky(VxTexlist*) {
    static const Stg06Data kModels[4] = {Stg06Data::SkyFar, Stg06Data::SkyLayer1, Stg06Data::SkyLayer2,
                                         Stg06Data::SkyLayer3};
    static const Stg06Data kLists[4] = {Stg06Data::SkyFarTexlist, Stg06Data::SkyLayer1Texlist,
                                        Stg06Data::SkyLayer2Texlist, Stg06Data::SkyLayer3Texlist};
    int n = 0;
    for (int i = 0; i < 4; ++i) {
        VxObject* node = FindStageModelNode(Stg06DataName(kModels[i]));
        Stg06Sky[i] = node;
        auto* list = static_cast<VxTexlist*>(FindStageData(Stg06DataName(kLists[i])));
        gSkyTexlists[i] = list != nullptr && InsideDataModule(list, sizeof *list) ? list : nullptr;
        if (gSkyTexlists[i] != nullptr) gSkyGroup[n++] = gSkyTexlists[i];
    }
    for (; n < 5; ++n) gSkyGroup[n] = nullptr;
    if (Stg06Sky[0] == nullptr && Stg06Sky[1] == nullptr && Stg06Sky[2] == nullptr && Stg06Sky[3] == nullptr)
        SayOncePerDataModule("stg06: the sky's models are not in the data module: no sky is drawn\n");
    gLayerScroll[0] = TakeLayerScroll(Stg06Data::SkyLayer1Scroll, Stg06Sky[1]);
    gLayerScroll[1] = TakeLayerScroll(Stg06Data::SkyLayer2Scroll, Stg06Sky[2]);
    gLastShift[0] = gLastShift[1] = -1;
}

void ForgetSky() {
    for (int i = 0; i < 4; ++i) {
        Stg06Sky[i] = nullptr;
        gSkyTexlists[i] = nullptr;
    }
    for (TexlistGroupEntry& e : gSkyGroup) e = nullptr;
    gLayerScroll[0] = gLayerScroll[1] = nullptr;
}

constexpr int kHookSlots[kStg06HookSlots] = {0, 1, 2, 3, 4};

StageFrame MakeFrame() {
    StageFrame f{};
    f.stage = kStage;
    f.logName = "stg06";
    f.order = StageFrameOrder::FirstStages;
    f.sortQueueCapacity = kStg06SortQueue;
    f.sortedLandHeightLights = true;
    f.visibilityPicture = VisibilityPicture;
    f.visibilityColours = VisibilityColours;
    f.visibilityOrigin = kStg06VisibilityOrigin;
    f.visibilityCell = kStg06VisibilityCell;
    f.objectTextures = gObjectTextures;
    f.landPair = 4;
    f.backgroundTextures = gBackgroundTextures;
    f.backgroundGroups = gBackgroundGroups;
    f.bindTextures = TakeSky;
    f.setMinimumEntries = 2048;
    f.objectList = Stg06ObjectList;
    f.defaultLights[0] = &kStg06DefaultLights[0];
    f.defaultLights[1] = &kStg06DefaultLights[1];
    f.lightFile = "stg06_light.bin";
    f.stageTrack = StageTrack;
    f.twoPlayerMusicExec = Stg06BgmStart;
    f.musicTaskFirst = true;
    f.startPaths = StartPaths;
    f.backgroundExec = Stg06BgExec;
    f.backgroundDisplay = Stg06BgDisplay;
    f.backgroundSortedDisplay = Stg06BgSortedDisplay;
    f.findDeathZones = DeathZones;
    f.motionListSymbol = nullptr;  // set below: the common name of stage 6's list
    f.hookSlots = kHookSlots;
    f.hookSlotCount = kStg06HookSlots;
    f.fog = StageFogChoice::StartTask;
    f.fogFile = "stg06_fog.bin";
    f.objectLightManager = true;
    f.messages = "mh0006";
    f.playerSmoke = true;
    f.bank = Bank;
    f.seTable = &kSeTable;
    return f;
}
StageFrame gFrame = MakeFrame();
std::string gMotionListName;

// The display-skip byte hides the background of viewport 0 (1), viewport 1
// (2) or both (3).
bool SkyHidden() { return StageViewHidden(); }

// Fog off, and the matrix at the viewport's camera, raised to its player.
bool BeginSky() {
    if (SkyHidden()) return false;
    vxFogSettings.enable = 0;
    vxApplyFog();
    if (vxPushMatrix() == 0) return false;
    const int view = CurrentViewportIndex == 1 ? 1 : 0;
    const LandViewCamera& camera = LandViewCameras[view];
    const ObjectWork* player = PlayerObjectWorks[view];
    const float y = (player != nullptr ? player->pos.y : 0.0f) + kStg06SkyRise;
    vxTranslate(vxCurrentMatrix(), camera.pos.x, y, camera.pos.z);
    return true;
}

void EndSky() {
    vxPopMatrix();
    vxFogSettings.enable = 1;
    vxApplyFog();
}

void DrawSkyModel(int i) {
    VxObject* node = Stg06Sky[i];
    if (node == nullptr) return;
    if (gSkyTexlists[i] != nullptr) vxSetTexlist(gSkyTexlists[i]);
    vxDrawChunkObject(node);
}

}  // namespace

const ObjectList* Stg06ObjectList() {
    BuildObjectList();
    return &gObjectList;
}
const SeTable* Stg06SeTable() { return &kSeTable; }
const StageFrame& Stg06Frame() {
    if (gFrame.motionListSymbol == nullptr) {
        gMotionListName = StageModuleDataName(StageModuleData::MotionList, kStage);
        gFrame.motionListSymbol = gMotionListName.c_str();
    }
    return gFrame;
}

void Stg06Select() {
    // The init needs the land table: without it the stage is refused, said,
    // as without its mode file.
    if (LookUpStageLand(kStage) == nullptr) {
        Say("stg06: objLandTable0006 is not in the data module: the stage is refused\n");
        CurrentModeRow = nullptr;
        return;
    }
    SetCurrentMode(&Stg06Mode);
}

void Stg06Init() { RunStageInit(Stg06Frame()); }

void Stg06Free() {
    RunStageFree();
    ForgetSky();
}

int32_t Stg06Exec() { return 0; }

void Stg06BgmStart(Task*) {
    PlayTwoPlayerMusicCue(kStage, CountdownMusicCue(VersusStartCountdown, kStg06MusicCountdown));
}

int32_t Stg06LayerShift(int32_t layer, uint32_t frame) {
    return layer == 1 ? int32_t(frame % 512u) : layer == 2 ? int32_t((2u * frame) % 512u) : 0;
}

void Stg06BgExec(Task*) {}

void Stg06BgDisplay(Task*) {
    if (!BeginSky()) return;
    DrawSkyModel(0);
    EndSky();
}

void Stg06BgSortedDisplay(Task*) {
    if (!BeginSky()) return;
    for (int layer = 1; layer <= 2; ++layer) {
        VxObject* node = Stg06Sky[layer];
        const KeyAnimation* scroll = gLayerScroll[layer - 1];
        const int32_t shift = Stg06LayerShift(layer, StageFrameCounter);
        // Only a change of the shift rewrites the layer's coordinates.
        if (node != nullptr && scroll != nullptr && shift != gLastShift[layer - 1]) {
            OffsetModelUV(scroll, node->chunkModel(), 0, shift);
            gLastShift[layer - 1] = shift;
        }
        DrawSkyModel(layer);
    }
    DrawSkyModel(3);
    EndSky();
}

// The rows of stage data the stage names for the lookups of
// src/kernel/stage_data.h: its four death zones and its eighteen rails.
namespace {
const StageDataNames kStageDataRow = {
    kStage, {nullptr, nullptr}, {nullptr, nullptr}, {nullptr, nullptr}, kStg06DeathZonesName, nullptr};
const StagePathNames kStagePathRow = {
    kStage,
    kStg06PathsName,
    {PathControl::Rail, PathControl::Rail, PathControl::Rail, PathControl::Rail, PathControl::Rail, PathControl::Rail,
     PathControl::Rail, PathControl::Rail, PathControl::Rail, PathControl::Rail, PathControl::Rail, PathControl::Rail,
     PathControl::Rail, PathControl::Rail, PathControl::Rail, PathControl::Rail, PathControl::Rail, PathControl::Rail}};
// The objects of this folder the object lists name.
const StageObjectLoad kObjectLoads[] = {
    {"PNP", PropellerLoad},        {"KAZANI", SwarmLoad},          {"RAILOBJCL", SwingPostLoadL},
    {"RAILOBJCR", SwingPostLoadR}, {"RAILOBJBR", RailTurnerLoadR}, {"RAILOBJBL", RailTurnerLoadL},
    {"MOTOOL", WheelMachineLoad},  {"MOTOOLF", WheelMachineLoad},
};
}  // namespace

// Stage 6's entry in the stage list.
extern const StageModule Stg06Module = {.mode = {"stg06", Stg06Select, NoModeEpilog()},
                                        .objectLoads = kObjectLoads,
                                        .objectLoadCount = int32_t(sizeof kObjectLoads / sizeof kObjectLoads[0]),
                                        .dataNames = &kStageDataRow,
                                        .paths = &kStagePathRow};
