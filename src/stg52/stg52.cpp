// Stage 52's module and its sky: see stg52.h.
#include "src/stg52/stg52.h"

#include "port/vx_math.h"
#include "port/vx_object.h"
#include "port/vx_texlist.h"
#include "port/vx_view.h"
#include "src/kernel/game_flow.h"
#include "src/kernel/stage_data.h"
#include "src/kernel/stage_module.h"
#include "src/kernel/texture.h"
#include "src/kernel/vx_sortqueue.h"
#include "src/land/land.h"
#include "src/object/ef_fog.h"
#include "src/object/stage_lights.h"
#include "src/player/player_miss.h"
#include "src/sound/sound.h"
#include "src/stagecommon/stage_data_finds.h"
#include "src/stagecommon/stage_execs.h"
#include "src/stagecommon/stage_helpers.h"
#include "src/stagecommon/stage_module_parts.h"
#include "src/stagecommon/stage_motions.h"
#include "src/stagecommon/stage_skeleton.h"
#include "src/stg52/stg52_data.h"

ModeDescriptor Stage52Mode = {
    {'S', 'T', 'G', '5', '2', ' ', ' ', ' '}, ModeKindPlay, InitStage52, FreeStage52, Stage52Exec};

namespace {

// The streets' stage, whose stream, motions and light file it takes.
constexpr int32_t kStg52Streets = 13;

// ---- Texture tables

constexpr uint32_t kStg52TexCapacity = 64;
constexpr int kStg52LandPair = 4;
VxTexName gStg52Names[5][kStg52TexCapacity] = {};
VxTexlist gStg52Lists[5] = {{gStg52Names[0], kStg52TexCapacity},
                            {gStg52Names[1], kStg52TexCapacity},
                            {gStg52Names[2], kStg52TexCapacity},
                            {gStg52Names[3], kStg52TexCapacity},
                            {gStg52Names[4], kStg52TexCapacity}};
TexlistPair gStg52ObjectTextures[6] = {{"objtex_stg13", &gStg52Lists[0]},
                                       {"objtex_stg52", &gStg52Lists[1]},
                                       {"efftex_common", &gStg52Lists[2]},
                                       {"objtex_common", &gStg52Lists[3]},
                                       {nullptr, nullptr},
                                       {nullptr, nullptr}};
TexlistPair gStg52BackgroundTextures[2] = {{"bgtex52", &gStg52Lists[4]}, {nullptr, nullptr}};

const StageLight kStg52Lights[2] = {
    {{0.3f, 0.1f, 1.0f}, 1.0f, 0.45f, {1.0f, 1.0f, 1.0f}},
    {{0.3f, 0.1f, 1.0f}, 0.5f, 0.43f, {1.0f, 1.0f, 1.0f}},
};

// The streets' effect table: ids 0 to 13 of cue-sheet slot 5, 14 to 17 of
// slot 6.
const SeEntry kStg52SeRows[18] = {
    {5, 0, 0, 0, 0, 0},  {5, 0, 0, 0, 1, 0},  {5, 0, 0, 0, 2, 0},  {5, 0, 0, 0, 3, 0},  {5, 0, 0, 0, 4, 0},
    {5, 0, 0, 0, 5, 0},  {5, 0, 0, 0, 6, 0},  {5, 0, 0, 0, 7, 0},  {5, 0, 0, 0, 8, 0},  {5, 0, 0, 0, 9, 0},
    {5, 2, 0, 0, 10, 0}, {5, 0, 0, 0, 11, 0}, {5, 0, 0, 0, 12, 0}, {5, 0, 0, 0, 13, 0}, {6, 0, 0, 0, 0, 0},
    {6, 2, 2, 0, 1, 0},  {6, 0, 0, 0, 2, 0},  {6, 0, 2, 0, 4, 0},
};
const SeTable kStg52SeTable = {18, kStg52SeRows};

const char* Stg52Track() { return FindStageModuleString(StageModuleData::Music, kStg52Streets); }
const char* Stg52Bank() { return "se_ac_dtr.mlt"; }
const DeathZoneEntry kStg52NoDeathZones[1] = {};

const char* Stg52Picture() { return FindStageModuleString(StageModuleData::VisibilityPicture, kStage52Number); }
// The picture's colours and masks (at most 32 rows).
constexpr uint32_t kStg52VisibilityRows = 32;
const LandVisibilityColour* Stg52Colours(bool, int32_t* rows) {
    uint32_t count = 0;
    const auto* table = static_cast<const LandVisibilityColour*>(FindCountedTable(
        StageModuleDataName(StageModuleData::VisibilityColours, kStage52Number), kStg52VisibilityRows, &count));
    *rows = int32_t(count);
    return count > 0 ? table : nullptr;
}

// 1: the music starter, in every play.
void Stg52EarlyTasks() {
    stagecommon::BattleStreamName = kStage52BattleStream;
    stagecommon::BattleMusicPhase = kStage52MusicPhase;
    stagecommon::BattleMusicStep = kStage52MusicStep;
    CreateTaskWithWorks(kTaskWorkObject, 0, stagecommon::BgmStart, "BgmStart");
}

FogData gStg52Fog{};
uint8_t gStg52LandReadyFound = 0;
VxObject* gStg52Sky = nullptr;
VxTexlist* gStg52SkyList = nullptr;

void Stg52AfterInitStep(int step) {
    switch (step) {
        case 1: gStg52LandReadyFound = LandReady; break;
        case 2: LandHeightLights = 1; break;
        case 9:
            gStg52Sky = Stg52Finds().MeshNode(Stg52Data::Sky);
            gStg52SkyList = Stg52Finds().Texlist(Stg52Data::SkyTexlist, 1);
            break;
        case 13:
            // The fog on with the stored settings, unless it is held.
            StartFogTask("stg52_fog.bin", &gStg52Fog);
            vxFogSettings.enable = 1;
            if (vxFogSettings.lock == 0) vxApplyFog();
            break;
        case 19: LandReady = gStg52LandReadyFound; break;
        default: break;
    }
}

void Stg52OwnFree() {
    // The streets' player restore.
    EndStagePlayerMotions();
    stagecommon::BattleStreamName = nullptr;
    stagecommon::BattleMusicPhase = stagecommon::kBattleMusicPhase;
    stagecommon::BattleMusicStep = stagecommon::kBattleMusicStep;
    gStg52Sky = nullptr;
    gStg52SkyList = nullptr;
    gStg52Fog = FogData{};
}

StageFrame Stg52MakeFrame() {
    StageFrame f{};
    f.stage = kStage52Number;
    f.logName = "stg52";
    f.order = StageFrameOrder::Module;
    f.earlyTasks = Stg52EarlyTasks;
    f.sortQueueCapacity = 128;
    f.visibilityPicture = Stg52Picture;
    f.visibilityColours = Stg52Colours;
    f.visibilityOrigin = kStage52VisibilityOrigin;
    f.visibilityCell = {kStage52VisibilityCell, 0.0f, kStage52VisibilityCell};
    f.objectTextures = gStg52ObjectTextures;
    f.landPair = kStg52LandPair;
    f.backgroundTextures = gStg52BackgroundTextures;
    f.setMinimumEntries = 2048;
    f.objectList = Stage52ObjectList;
    f.defaultLights[0] = &kStg52Lights[0];
    f.defaultLights[1] = &kStg52Lights[1];
    f.lightFile = "stg13_light.bin";
    f.musicAfterLights = true;
    f.stageTrack = Stg52Track;
    f.startPaths = StartNoStagePaths;
    f.backgroundDisplay = Stage52BgDisplay;
    f.deathZones = kStg52NoDeathZones;
    f.motionListSymbol = "header_stg13";
    f.fog = StageFogChoice::None;
    f.fogNotHeld = true;
    f.objectLightManager = true;
    f.messages = "mh0052";
    f.bank = Stg52Bank;
    f.seTable = &kStg52SeTable;
    f.afterInitStep = Stg52AfterInitStep;
    f.ownFree = Stg52OwnFree;
    return f;
}
StageFrame gStg52Frame = Stg52MakeFrame();

}  // namespace

const StageFrame& Stage52Frame() { return gStg52Frame; }

void Stage52BgDisplay(Task*) {
    if (StageViewHidden() || gStg52Sky == nullptr || vxPushMatrix() == 0) return;
    VxTexlist* saved = vxRenderState != nullptr ? vxRenderState->texlist : nullptr;
    const LandViewCamera& camera = LandViewCameras[CurrentViewportIndex == 1 ? 1 : 0];
    vxTranslate(vxCurrentMatrix(), camera.pos.x, camera.pos.y, camera.pos.z);
    vxSetTexlist(gStg52SkyList != nullptr ? gStg52SkyList : &gStg52Lists[4]);
    vxDrawMeshObject(gStg52Sky);
    vxPopMatrix();
    if (vxRenderState != nullptr) vxRenderState->texlist = saved;
}

void Stg52Select() { SetCurrentMode(&Stage52Mode); }
void InitStage52() { RunStageInit(gStg52Frame); }
void FreeStage52() { RunStageFree(); }
int32_t Stage52Exec() { return 0; }

namespace {
const StageDataNames kStg52StageDataRow = {
    kStage52Number, {nullptr, nullptr}, {nullptr, nullptr}, {nullptr, nullptr}, nullptr, nullptr};
}  // namespace

// Stage 52's entry in the stage list.
extern const StageModule Stg52Module = {.mode = {"stg52", Stg52Select, NoModeEpilog()},
                                        .dataNames = &kStg52StageDataRow};
