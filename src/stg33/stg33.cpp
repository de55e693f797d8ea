#include "src/stg33/stg33.h"

#include <string>

#include "platform/win_debug.h"
#include "port/qtx_datadll.h"
#include "port/vx_texlist.h"
#include "port/vx_view.h"
#include "src/boss/common/boss_common.h"
#include "src/figure/brakkon/brakkon.h"
#include "src/kernel/game_flow.h"
#include "src/kernel/stage_module.h"
#include "src/land/land.h"
#include "src/object/ef_flash.h"
#include "src/object/ef_fog.h"
#include "src/stagecommon/duel_stage_rows.h"
#include "src/stagecommon/object_list.h"
#include "src/object/stage_lights.h"
#include "src/object/objects.h"
#include "src/player/player.h"
#include "src/player/player_input.h"
#include "src/player/playerload.h"
#include "src/object/set.h"
#include "src/player/stage_clear.h"
#include "src/kernel/stage_data.h"
#include "src/stg33/stg33_data.h"
#include "src/stagecommon/light_effect.h"
#include "src/stagecommon/stage_land.h"
#include "src/stagecommon/stage_motions.h"
#include "src/stagecommon/stage_skeleton.h"
#include "src/stagecommon/space_backdrop.h"
#include "src/stg33/control_velisse.h"
#include "src/kernel/texture.h"

ModeDescriptor Stage33Mode = {
    {'S', 'T', 'G', '3', '3', ' ', ' ', ' '}, ModeKindPlay, InitStage33, FreeStage33, Stage33Exec};

// Stage 32's two lights: direction, then the diffuse and the ambient scale,
// then the colour.
const StageLight kStage33DefaultLights[2] = {
    {{0.3f, 0.1f, 1.0f}, 1.0f, 0.45f, {1.0f, 1.0f, 1.0f}},
    {{0.3f, 0.1f, 1.0f}, 0.5f, 0.43f, {1.0f, 1.0f, 1.0f}},
};

namespace {

constexpr int kStage = 33;

// ---- Object list ----

// The common objects keep their usual work records; every row runs at level 2.
// The enemy row's kind has no name of its own yet: it carries one of ours.
const RangedRowSpec kRows[kStage33ObjectRows] = {
    KORVALE_DUEL_COMMON_ROWS,
    {"E STG33", 2, 0x0004, 800},
    {"LIGHTEFF", 0x02, 0, 0},
};

ObjectListRow gRows[kStage33ObjectRows] = {};
ObjectList gObjectList = {0, nullptr};

// A kind the program does not have yet keeps to its range; row 37 is the
// light flare that stage 32 places too.
TaskCallback RowLoad(int i) { return i == 37 ? &LoadLightEff : nullptr; }

void BuildObjectList() { BuildRangedObjectList(kRows, kStage33ObjectRows, gRows, &gObjectList, &RowLoad); }

// ---- Texture tables ----

constexpr uint32_t kTexCapacity = 64;
VxTexName gEffTexCommon[kTexCapacity] = {};
VxTexName gObjTexCommon[kTexCapacity] = {};
VxTexName gObjTexStg33[kTexCapacity] = {};
// "bgtex33": the backdrop's and the meteor's 20 textures, then the 13 warning
// textures. The warning textures are named so that the warning list takes
// them by name; the others go to the backdrop's lists as the archive names
// them.
constexpr uint32_t kBgTex33Count = 33, kBgTex33FirstWarning = 20;
VxTexName gBgTex33[kTexCapacity] = {};
void NameWarningTextures() {
    static const char* const kNames[kStage33WarningPictures] = {
        "tx_danger001", "tx_danger002", "tx_danger003", "tx_danger004", "tx_danger005", "tx_danger006", "tx_danger007",
        "tx_danger008", "tx_danger009", "tx_danger010", "tx_danger011", "tx_danger012", "tx_danger013"};
    for (int i = 0; i < kStage33WarningPictures; ++i) gBgTex33[kBgTex33FirstWarning + uint32_t(i)].name = kNames[i];
}
// Stands in for "texlist_landtx33_uv" when the data module lacks it, so that
// the table still reaches its later pairs.
VxTexName gLandUvStandIn[kTexCapacity] = {};
VxTexlist gLists[5] = {{gEffTexCommon, kTexCapacity},
                       {gObjTexCommon, kTexCapacity},
                       {gObjTexStg33, kTexCapacity},
                       {gBgTex33, kBgTex33Count},
                       {gLandUvStandIn, kTexCapacity}};
constexpr int kLandUvPair = 3, kLandPair = 5;
// "efftex_common", "objtex_common", "boss_pwguage_tex" (into the boss gauge's list),
// "landtx33_uv", "stg33_objtex", the ground's list (bound only), then the end.
TexlistPair gObjectTextures[7] = {{"efftex_common", &gLists[0]},
                                  {"objtex_common", &gLists[1]},
                                  {"boss_pwguage_tex", &BossPowerGaugeTexlist},
                                  {"landtx33_uv", &gLists[4]},
                                  {"stg33_objtex", &gLists[2]},
                                  {nullptr, nullptr},
                                  {nullptr, nullptr}};
TexlistPair gBackgroundTextures[2] = {{"bgtex33", &gLists[3]}, {nullptr, nullptr}};

// The backdrop's four lists and the warning list take "bgtex33"'s textures
// (null ends the group).
TexlistGroupEntry gBackgroundGroup[6] = {};
TexlistTableEntry gBackgroundGroups[2] = {gBackgroundGroup, nullptr};
// The duel's updraft sprite list takes its frames from "stg33_objtex" by name.
TexlistGroupEntry gObjectGroup[2] = {};
TexlistTableEntry gObjectGroups[2] = {gObjectGroup, nullptr};

void BindTextures(VxTexlist*) {
    NameWarningTextures();
    VxTexlist* uv = TakeStageTexlist("stg33", "texlist_landtx33_uv", "a blank stand-in list takes its place");
    gObjectTextures[kLandUvPair].list = uv != nullptr ? uv : &gLists[4];

    Stage33Data& d = Stage33DataNow;
    auto* landUv = static_cast<LandTable*>(QTX_GetDataDllSymbol("objLandTable0033_uv"));
    d.landUv = landUv != nullptr && InsideDataModule(landUv, sizeof *landUv) ? landUv : nullptr;
    const UvcRows rows = TakeUvcRows("stg33", "uvcinfo_stg33", "uvcCount_stg33");
    d.uvc = rows.rows;
    d.uvcCount = rows.rows != nullptr ? rows.count : 0;
    d.warningTree = FindStageModelNode(Stg33DataName(Stg33Data::WarningTree));
    d.warningList = TakeStageTexlist("stg33", Stg33DataName(Stg33Data::WarningList), "the warning draws untextured");
    TakeSpaceBackdrop("stg33");
    gObjectGroup[0] =
        TakeStageTexlist("stg33", DuelDataName(DuelData::UpdraftSpriteList), "its sprites take no textures");

    int n = 0;
    for (SpacePart p : {SpacePart::NebulaB, SpacePart::NebulaD, SpacePart::TreeA, SpacePart::BeltC})
        if (VxTexlist* l = SpaceBackdropTexlist(p)) gBackgroundGroup[n++] = l;
    if (d.warningList != nullptr) gBackgroundGroup[n++] = d.warningList;
    for (; n < 6; ++n) gBackgroundGroup[n] = nullptr;
}

// ---- Hooks: the flash besides the frame's ring scatter and item panel ----

CommonObjectHook gFlashHook = nullptr;

void InstallHooks() {
    gFlashHook = nullptr;
    if (CommonObjectHooks[kStage33FlashHookSlot] != nullptr) return;
    gFlashHook = reinterpret_cast<CommonObjectHook>(&CreateFlashKindEx);
    CommonObjectHooks[kStage33FlashHookSlot] = gFlashHook;
}

void ReleaseHooks() {
    if (gFlashHook != nullptr && CommonObjectHooks[kStage33FlashHookSlot] == gFlashHook)
        CommonObjectHooks[kStage33FlashHookSlot] = nullptr;
    gFlashHook = nullptr;
}

// The last init step: the fog file was read and its task started; the arena is
// drawn without fog. Then the music, last of all: the frame's music step has
// only set the music level (it is given no track); "BOSS_03.ADX" is set and
// played now, or only set when a mini event is pending (the event starts it).
void Extras() {
    vxFogSettings.enable = 0;
    if (vxFogSettings.lock == 0) vxApplyFog();
    StartStageMusicNow(kStage33Music);
}

void BackgroundRelease(Task* task) {
    if (Stage33BgTask == task) Stage33BgTask = nullptr;
}

void OwnFree() {
    ForgetSpaceBackdrop();
    Stage33DataNow = Stage33Data{};
    Stage33BgTask = nullptr;
}

StageFrame MakeFrame() {
    StageFrame f{};
    f.stage = kStage;
    f.logName = "stg33";
    f.sortQueueCapacity = kStage33SortQueue;
    f.objectTextures = gObjectTextures;
    f.landPair = kLandPair;
    f.objectGroups = gObjectGroups;
    f.backgroundTextures = gBackgroundTextures;
    f.backgroundGroups = gBackgroundGroups;
    f.setFiles[0] = kStage33SetFiles[0];
    f.setFiles[1] = kStage33SetFiles[1];
    f.setMinimumEntries = kStage33SetMinimum;
    f.objectList = Stage33ObjectList;
    f.defaultLights[0] = &kStage33DefaultLights[0];
    f.defaultLights[1] = &kStage33DefaultLights[1];
    f.lightFile = nullptr;
    f.stageTrack = nullptr;
    f.music = StageMusicChoice::SetAndPlay;
    f.backgroundExec = Stage33BgExec;
    f.backgroundDisplay = Stage33BgDisplay;
    f.backgroundSortedDisplay = nullptr;
    f.backgroundRelease = BackgroundRelease;
    f.installHooks = InstallHooks;
    f.releaseHooks = ReleaseHooks;
    f.fog = StageFogChoice::StartTask;
    f.fogFile = kStage33FogFile;
    f.objectLightManager = false;
    f.messages = kStage33Messages;
    f.bank = nullptr;
    f.seTable = nullptr;
    f.extras = Extras;
    f.ownFree = OwnFree;
    f.order = StageFrameOrder::Skeleton;
    f.runWithoutLand = true;
    f.bindTextures = BindTextures;
    return f;
}
StageFrame gFrame = MakeFrame();

// The other treasure hunter in slot 1, placed at its start as a rival no pad
// drives; the duel control drives it.
void LoadRival() {
    Task* rival = nullptr;
    if (PlayerCharacter[0] == kStage33Bat) rival = LoadBrakkon(1);
    else if (PlayerCharacter[0] == kStage33Digger) rival = LoadVelisse(1);
    if (rival == nullptr || PlayerTasks[1] == nullptr || PlayerObjectWorks[1] == nullptr) return;
    win::OutputDebugString(PlayerCharacter[0] == kStage33Bat ? "stg33: the digger comes as the rival\n"
                                                             : "stg33: the bat comes as the rival\n");
    PlacePlayerAtStart(1);
    PlayerObjectWorks[1]->kind = kStage33RivalKind;
    PlayerControlEnabled[1] = 0;
    CreateControlVelisse();
}

}  // namespace

Stage33Data Stage33DataNow = {};
Task* Stage33BgTask = nullptr;

const ObjectList* Stage33ObjectList() {
    BuildObjectList();
    return &gObjectList;
}
const StageFrame& Stage33Frame() { return gFrame; }

void SelectStage33Mode() { SetCurrentMode(&Stage33Mode); }

void InitStage33() {
    LoadRival();
    RunStageInit(gFrame);
    Stage33BgTask = StageFrameNow.backgroundTask;
}

void FreeStage33() {
    RunStageFree();
    gObjectTextures[kLandUvPair].list = &gLists[4];
    for (TexlistGroupEntry& l : gBackgroundGroup) l = nullptr;
    gObjectGroup[0] = nullptr;
}

int32_t Stage33Exec() { return 0; }

// Stage 33's entry in the stage list.
extern const StageModule Stg33Module = {{"stg33", SelectStage33Mode, NoModeEpilog()}};
