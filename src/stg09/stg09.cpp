#include "src/stg09/stg09.h"

#include <string>

#include "port/render/frame_end.h"
#include "port/vx_texlist.h"
#include "src/kernel/game_flow.h"
#include "src/kernel/main_gc.h"
#include "src/kernel/stage_data.h"
#include "src/kernel/stage_module.h"
#include "src/kernel/texture.h"
#include "src/land/land.h"
#include "src/land/pathctrl.h"
#include "src/object/objects.h"
#include "src/object/o_itembox.h"
#include "src/object/set.h"
#include "src/object/stage_lights.h"
#include "src/sound/sound.h"
#include "src/stagecommon/object_list.h"
#include "src/stagecommon/stage_helpers.h"
#include "src/stagecommon/stage_module_parts.h"
#include "src/stagecommon/stage_skeleton.h"
#include "src/stg09/cage.h"
#include "src/stg09/elevator.h"
#include "src/stg09/fixtures.h"
#include "src/stg09/lamps.h"
#include "src/stg09/stg09_data.h"
#include "src/stg09/tank.h"

ModeDescriptor Stg09Mode = {{'S', 'T', 'G', '0', '9', ' ', ' ', ' '}, ModeKindPlay, Stg09Init, Stg09Free, Stg09Exec};

const int kStg09HookSlotList[kStg09HookSlots] = {kHookRingLoss, kHookItemPanel, kStg09HookGlowSphere};

namespace {

constexpr int kStg09Stage = 9;

// ---- Object list

// Stage 9's own objects, asked before the common names. Their names are not
// offered to the other stages' lists: "TANK" and "BOMBE" are other stages'
// objects there.
const StageObjectLoad kStg09ObjectLoads[] = {
    {"ELV", ElevatorLoad},
    {"FENCEL", FenceLongLoad},
    {"FENCES", FenceShortLoad},
    {"BRIDGE", BridgeLoad},
    {"SIREN", SirenLoad},
    {"FLUO", FluoLoad},
    {"CAM", SecurityCameraLoad},
    {"MLIFT", LiftLoad},
    {"TANK", Stg09TankLoad},
    {"MECHA", MechaLoad},
    {"SIGNA", SignaLoad},
    {"PANEL", PanelLoad},
    {"SEARCHLIGHT", SearchlightLoad},
    {"BOMBE", Stg09CrateLoad},
    {"CAGED", CageDLoad},
    {"CAGE", CageLoad},
    {"CAGEB", CageBLoad},
    {"CAGEC", CageCLoad},
    {"WALL", WallLoad},
    {"ROLL", RollLoad},
    {"SE", SoundSpotLoad},
};

constexpr int32_t kStg09ObjectLoadCount = int32_t(sizeof kStg09ObjectLoads / sizeof kStg09ObjectLoads[0]);

ObjectListRow gStg09Rows[kStg09ObjectRows] = {};
ObjectList gStg09ObjectList = {0, nullptr};

const SeTable kStg09SeTableRecord = {kStg09SeRowCount, kStg09SeRows};

// ---- Texture tables

constexpr uint32_t kStg09TexCapacity = 64;
VxTexName gStg09ObjTex[kStg09TexCapacity] = {};
VxTexName gStg09EffTexCommon[kStg09TexCapacity] = {};
VxTexName gStg09ObjTexCommon[kStg09TexCapacity] = {};
VxTexlist gStg09Lists[3] = {{gStg09ObjTex, kStg09TexCapacity},
                            {gStg09EffTexCommon, kStg09TexCapacity},
                            {gStg09ObjTexCommon, kStg09TexCapacity}};
// "objtex_stg09", "efftex_common", "objtex_common", the land's list (pair 3,
// bound by the frame), the end.
TexlistPair gStg09ObjectTextures[5] = {{"objtex_stg09", &gStg09Lists[0]},
                                       {"efftex_common", &gStg09Lists[1]},
                                       {"objtex_common", &gStg09Lists[2]},
                                       {nullptr, nullptr},
                                       {nullptr, nullptr}};

const char* Stg09Bank() { return StageBankName(kStg09Stage); }
const DeathZoneEntry* Stg09DeathZones() { return FindStageDeathZones(kStg09Stage); }

// The stage has no rail paths: the path manager starts over an empty list.
const PathRecord* const kStg09NoPaths[1] = {nullptr};
void Stg09StartPaths() { StartManagePath(kStg09NoPaths); }

const char* Stg09VisibilityPicture() { return Stg09PictureName(); }
const LandVisibilityColour* Stg09VisibilityColours(bool, int32_t* rows) {
    // The table's ten rows bound the picture's palette look-up: a colour the
    // table lacks keeps the all-visible mask.
    *rows = kStg09VisibilityRows;
    return kStg09VisibilityColours;
}

StageFrame gStg09Frame{};
std::string gStg09MotionListName;

// The stage's model arrays and the named list of "objtex_stg09" from the
// stage data, when they fit the data module (else the textures go to no
// model, said once); called by the frame before the tables load.
void Stg09TakeModelArrays(VxTexlist*) {
    gStg09Frame.objectGroups = TakeStageModelArrays("stg09", Stg09DataName(Stg09Data::ModelArrays));
    VxTexlist* names = TakeStageTextureNames("stg09", Stg09DataName(Stg09Data::ObjectTextureNames));
    gStg09ObjectTextures[0].list = names != nullptr ? names : &gStg09Lists[0];
}

// The glow sphere the stage put in slot 10 (null: none).
CommonObjectHook gStg09GlowFilled = nullptr;

void Stg09InstallHooks() {
    gStg09GlowFilled = nullptr;
    if (CommonObjectHooks[kStg09HookGlowSphere] == nullptr) {
        gStg09GlowFilled = reinterpret_cast<CommonObjectHook>(&DrawGlowSphere);
        CommonObjectHooks[kStg09HookGlowSphere] = gStg09GlowFilled;
    }
}

void Stg09ReleaseHooks() {
    if (gStg09GlowFilled != nullptr && CommonObjectHooks[kStg09HookGlowSphere] == gStg09GlowFilled)
        CommonObjectHooks[kStg09HookGlowSphere] = nullptr;
    gStg09GlowFilled = nullptr;
}

void Stg09SetClearColour() {
    vxSetBackColorAverage(0xFF250D00u, 0x00250D00u, 0x00250D00u);
    ClearColour = kStg09ClearColour;
}

void Stg09BlackClearColour() {
    vxSetBackColorAverage(0, 0, 0);
    ClearColour = 0;
}

void Stg09AfterInitStep(int step) {
    // The clear colour from the first frame on, also while a start pose holds
    // the mode's exec.
    if (step == 9) Stg09SetClearColour();
}

void Stg09AfterFreeStep(int step) {
    if (step == 2) {
        // After the messages: the visibility map.
        LandFreeVisibilityMap();
    } else if (step == 10) {
        gStg09Frame.objectGroups = nullptr;
        gStg09ObjectTextures[0].list = &gStg09Lists[0];
        Stg09BlackClearColour();
    }
}

StageFrame Stg09MakeFrame() {
    StageFrame f{};
    f.stage = kStg09Stage;
    f.logName = "stg09";
    f.order = StageFrameOrder::FirstStages;
    f.sortQueueCapacity = kStg09SortQueue;
    f.sortedLandHeightLights = true;
    f.visibilityPicture = Stg09VisibilityPicture;
    f.visibilityColours = Stg09VisibilityColours;
    f.visibilityOrigin = kStg09VisibilityOrigin;
    f.visibilityCell = kStg09VisibilityCell;
    f.objectTextures = gStg09ObjectTextures;
    f.landPair = 3;
    f.bindTextures = Stg09TakeModelArrays;
    f.setMinimumEntries = 2048;
    f.objectList = Stg09ObjectList;
    f.defaultLights[0] = &kStg09DefaultLights[0];
    f.defaultLights[1] = &kStg09DefaultLights[1];
    f.lightFile = "stg09_light.bin";
    // No two-player music starter: the music step runs in two-player play too.
    f.stageTrack = Stg09MusicTrack;
    f.startPaths = Stg09StartPaths;
    f.backgroundDisplay = &EmptyFunction;
    f.findDeathZones = Stg09DeathZones;
    f.hookSlots = kStg09HookSlotList;
    f.hookSlotCount = 2;  // slots 0 and 2 through the frame, slot 10 below
    f.installHooks = Stg09InstallHooks;
    f.releaseHooks = Stg09ReleaseHooks;
    f.fog = StageFogChoice::StartTask;
    f.fogFile = "stg09_fog.bin";
    f.messages = "mh0009";
    f.hintBoxes = "bh0009";
    f.bank = Stg09Bank;
    f.seTable = &kStg09SeTableRecord;
    f.afterInitStep = Stg09AfterInitStep;
    f.afterFreeStep = Stg09AfterFreeStep;
    return f;
}

}  // namespace

const char* Stg09MusicTrack() {
    return FindStageModuleString(DemoMode != 0 ? StageModuleData::DemoMusic : StageModuleData::Music, kStg09Stage);
}

const char* Stg09PictureName() { return FindStageModuleString(StageModuleData::VisibilityPicture, kStg09Stage); }

const ObjectList* Stg09ObjectList() {
    BuildStageObjectList(&gStg09ObjectList, gStg09Rows, kStg09Rows, kStg09ObjectRows, kStg09ObjectLoads,
                         kStg09ObjectLoadCount, FindObjectLoadFunction);
    return &gStg09ObjectList;
}
const SeTable* Stg09SeTable() { return &kStg09SeTableRecord; }
const StageFrame& Stg09Frame() { return KeepStageFrame(&gStg09Frame, &gStg09MotionListName, Stg09MakeFrame); }

// The init needs the land table: without it the stage is refused, said, as
// without its mode file, before any task or block is made.
void Stg09Select() { SelectStageWithLand(kStg09Stage, "stg09", &Stg09Mode); }

void Stg09Init() { RunStageInit(Stg09Frame()); }

void Stg09Free() {
    RunStageFree();
    // A free with no stage built still leaves the clear colour black.
    Stg09BlackClearColour();
}

int32_t Stg09Exec() {
    Stg09SetClearColour();
    return 0;
}

void Stg09RegisterMotions() { InstallStageMotions(StageFrameNow.motions); }

// The rows of stage data the stage names for the look-ups of
// src/kernel/stage_data.h: its death zones.
namespace {
const StageDataNames kStg09StageDataRow = {kStg09Stage,        {nullptr, nullptr},   {nullptr, nullptr},
                                           {nullptr, nullptr}, kStg09DeathZonesName, nullptr};
}  // namespace

// Stage 9's entry in the stage list.
extern const StageModule Stg09Module = {.mode = {"stg09", Stg09Select, NoModeEpilog()},
                                        .dataNames = &kStg09StageDataRow};
