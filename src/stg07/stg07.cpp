#include "src/stg07/stg07.h"

#include <cstdio>
#include <string>

#include "platform/crt.h"
#include "platform/win_debug.h"
#include "port/vx_texlist.h"
#include "src/camera/camera.h"
#include "src/kernel/game_flow.h"
#include "src/kernel/stage_data.h"
#include "src/kernel/stage_module.h"
#include "src/kernel/texture.h"
#include "src/kernel/world_freeze.h"
#include "src/land/land.h"
#include "src/object/ef_fog.h"
#include "src/object/ef_ground.h"
#include "src/object/ef_water.h"
#include "src/object/o_gemstone.h"
#include "src/object/o_switch.h"
#include "src/object/set.h"
#include "src/object/stage_lights.h"
#include "src/player/player.h"
#include "src/sound/sound.h"
#include "src/stagecommon/object_list.h"
#include "src/stagecommon/scenery_objects.h"
#include "src/stagecommon/stage_module_parts.h"
#include "src/stagecommon/stage_skeleton.h"
#include "src/stg07/debris.h"
#include "src/stg07/raft.h"
#include "src/stg07/stg07_data.h"
#include "src/stg07/stg07_objects.h"
#include "src/stg07/water.h"

ModeDescriptor Stg07Mode = {{'S', 'T', 'G', '0', '7', ' ', ' ', ' '}, ModeKindPlay, Stg07Init, Stg07Free, Stg07Exec};

Task* Stg07DebrisTask = nullptr;
const int kStg07HookSlotList[kStg07HookSlots] = {0, 1, 2, 3, 4, kHookWaterRipple, kHookWaterSurface};

namespace {

constexpr int kStage = 7;

void Say(const std::string& line) { win::OutputDebugString(line.c_str()); }

// ---- Object list

// The stages played on these waters start the water manager through a lookup
// name of ours ("SUIMENMAN@7"; the calling task is not used) and run the
// drips ("BGEXEC@7") as their "BgExec".
void StartSuimenManagerFor(Task*) { StartSuimenManager(); }

// Stage 7's own objects (the module's rows below), asked before the scenery
// of stages 5 to 7 (the fire statue among it) and the common names; then the
// lookup names above.
const StageObjectLoad kObjectLoads[] = {
    {"MITOOL", MitoolLoad},    {"MITRUCK", MitruckLoad},   {"MILUMP", MilumpLoad},
    {"MIKILN", MikilnLoad},    {"MIINFO", MiinfoLoad},     {"CMDOOR", CmdoorLoad},
    {"SIGN", SignLoad},        {"UKIASIBA", UkiasibaLoad}, {"SUIMENMAN@7", StartSuimenManagerFor},
    {"BGEXEC@7", Stg07BgExec},
};

constexpr int32_t kObjectLoadCount = int32_t(sizeof kObjectLoads / sizeof kObjectLoads[0]);

ObjectListRow gRows[kStg07ObjectRows] = {};
ObjectList gObjectList = {0, nullptr};

const SeTable kSeTable = {kStg07SeRowCount, kStg07SeRows};

// ---- Texture tables

constexpr uint32_t kTexCapacity = 64;
VxTexName gObjTexStg07[kTexCapacity] = {};
VxTexName gEffTexCommon[kTexCapacity] = {};
VxTexName gObjTexCommon[kTexCapacity] = {};
VxTexlist gLists[3] = {{gObjTexStg07, kTexCapacity}, {gEffTexCommon, kTexCapacity}, {gObjTexCommon, kTexCapacity}};
// "objtex_stg07", "efftex_common", "objtex_common", the water's
// "stg07_suimenanim", the land's list (pair 4, bound by the frame), the end.
TexlistPair gObjectTextures[6] = {{"objtex_stg07", &gLists[0]},
                                  {"efftex_common", &gLists[1]},
                                  {"objtex_common", &gLists[2]},
                                  {kWaterTexArchive, &Stg07WaterTexlist},
                                  {nullptr, nullptr},
                                  {nullptr, nullptr}};

const char* StageTrack() { return FindStageModuleString(StageModuleData::Music, kStage); }
const char* Bank() { return StageBankName(kStage); }
const char* VisibilityPicture() { return "WATER.BMP"; }
const LandVisibilityColour* VisibilityColours(bool, int32_t* rows) {
    // The picture's five rows (the loader takes the caller's count).
    *rows = kStg07VisibilityRows;
    return kStg07VisibilityColours;
}

StageFrame gFrame{};
std::string gMotionListName;
// The water level the debug output last told.
int32_t gToldLevel = 0;

// The stage's model arrays and the named list of "objtex_stg07" from the
// stage data, when they fit the data module (else the textures go to no
// model, said once); called by the frame before the tables load.
void TakeModelArrays(VxTexlist*) {
    gFrame.objectGroups = TakeStageModelArrays("stg07", Stg07DataName(Stg07Data::ModelArrays));
    VxTexlist* names = TakeStageTextureNames("stg07", Stg07DataName(Stg07Data::ObjectTextureNames));
    gObjectTextures[0].list = names != nullptr ? names : &gLists[0];
}

// The splash textures with the hooks; released with them.
void InstallHooks() { LoadSplashTextures(); }
void ReleaseHooks() { vxReleaseTexlist(&SplashTexlist); }

void AfterInitStep(int step) {
    switch (step) {
        case 14:  // after the object lights: player 0's mud, the water and the debris
            StartMuddy(0);
            StartSuimenManager();
            gToldLevel = WaterLevel;
            if (Stg07DebrisTask == nullptr) StartMizugomi(&Stg07DebrisTask);
            break;
        case 15:  // after the messages: the hint key table and the piece paths
            TakeStageHuntHints(kStage, "stg07");
            break;
        case 16:  // after the smoke: the splash of each player
            StartSplash(0);
            if (TwoPlayerMode != 0) StartSplash(1);
            break;
        case 17:  // after the stage hooks: every switch off
            ClearSwitchChannelStates();
            break;
        default: break;
    }
}

void AfterFreeStep(int step) {
    if (step == 2) {
        // After the messages: the debris, the piece paths and hint table, the
        // water manager (its destructor clears its globals), the map.
        if (Stg07DebrisTask != nullptr) FreeTask(Stg07DebrisTask);
        Stg07DebrisTask = nullptr;
        ReleaseStageHuntHints(kStage);
        if (SuimenManagerTask != nullptr) FreeTask(SuimenManagerTask);
        LandFreeVisibilityMap();
    } else if (step == 10) {
        ForgetWaterSurfaceData();
        gFrame.objectGroups = nullptr;
        gObjectTextures[0].list = &gLists[0];
    }
}

StageFrame MakeFrame() {
    StageFrame f{};
    f.stage = kStage;
    f.logName = "stg07";
    f.order = StageFrameOrder::FirstStages;
    f.sortQueueCapacity = kStg07SortQueue;
    f.sortedLandHeightLights = true;
    f.visibilityPicture = VisibilityPicture;
    f.visibilityColours = VisibilityColours;
    f.visibilityOrigin = kStg07VisibilityOrigin;
    f.visibilityCell = kStg07VisibilityCell;
    f.objectTextures = gObjectTextures;
    f.landPair = 4;
    f.bindTextures = TakeModelArrays;
    f.setMinimumEntries = 2048;
    f.objectList = Stg07ObjectList;
    f.defaultLights[0] = &kStg07DefaultLights[0];
    f.defaultLights[1] = &kStg07DefaultLights[1];
    f.lightFile = "stg07_light.bin";
    f.stageTrack = StageTrack;
    f.backgroundExec = Stg07BgExec;
    f.backgroundDisplay = Stg07BgDisplay;
    f.hookSlots = kStg07HookSlotList;
    f.hookSlotCount = kStg07HookSlots;
    f.installHooks = InstallHooks;
    f.releaseHooks = ReleaseHooks;
    f.fog = StageFogChoice::FilesOnly;
    f.fogFile = "stg07_fog.bin";
    f.objectLightManager = true;
    f.messages = "mh0007";
    f.hintMessages = "eh0007";
    f.hintBoxes = "bh0007";
    f.playerSmoke = true;
    f.bank = Bank;
    f.seTable = &kSeTable;
    f.afterInitStep = AfterInitStep;
    f.afterFreeStep = AfterFreeStep;
    return f;
}

// The eye of the viewport's camera; false while no camera runs.
bool ViewportEye(VxVector* eye) { return CameraEyeForPlayer(CurrentViewportIndex == 1 ? 1 : 0, eye); }

}  // namespace

FogData* Stg07FogA() { return &StageFrameNow.fog; }
FogData* Stg07FogB() { return &StageFrameNow.fogB; }

const ObjectList* Stg07ObjectList() {
    BuildStageObjectList(&gObjectList, gRows, kStg07Rows, kStg07ObjectRows, kObjectLoads, kObjectLoadCount,
                         FindSceneryOrObjectLoadFunction);
    return &gObjectList;
}
const SeTable* Stg07SeTable() { return &kSeTable; }
const StageFrame& Stg07Frame() { return KeepStageFrame(&gFrame, &gMotionListName, MakeFrame); }

// The init needs the land table: without it the stage is refused, said, as
// without its mode file.
void Stg07Select() { SelectStageWithLand(kStage, "stg07", &Stg07Mode); }

void Stg07Init() { RunStageInit(Stg07Frame()); }

void Stg07Free() { RunStageFree(); }

int32_t Stg07Exec() { return StageExecStartFogNoFile(); }

void Stg07BgExec(Task* task) {
    // Each change of the water level is said in the debug output.
    if (WaterLevel != gToldLevel) {
        gToldLevel = WaterLevel;
        char line[48];
        std::snprintf(line, sizeof line, "stg07: water level %d\n", static_cast<int>(WaterLevel));
        Say(line);
    }
    const ObjectWork* player = PlayerObjectWorks[0];
    if (player == nullptr || StageFrameCounter % 3u != 0) return;
    const float chance = float(crt::rand()) * (1.0f / 32768.0f);
    if (chance >= kStg07DripChance || task->objectWork == nullptr || task->objectWork->nextAction != 0) return;
    const float r1 = float(crt::rand()) * (1.0f / 32768.0f);
    const float r2 = float(crt::rand()) * (1.0f / 32768.0f);
    const float r3 = float(crt::rand()) * (1.0f / 32768.0f);
    const VxVector at = {player->pos.x + (r1 - 0.5f) * 300.0f, player->pos.y + (r2 - 0.5f) * 200.0f,
                         player->pos.z + (r3 - 0.5f) * 300.0f};
    PlaySoundEffectAt(&at, kStg07DripEffect, 0, 0, 0);
}

void Stg07BgDisplay(Task* task) {
    VxVector eye{};
    const bool camera = ViewportEye(&eye);
    const bool under = camera && eye.y < GetWaterSurfaceHeight(&eye);
    // The fog task applies the record in its next run.
    FogControl.a = under ? Stg07FogA() : Stg07FogB();
    FogControl.b = nullptr;
    FogControl.blend = 0.0f;
    if (under) ShowMizugomi(Stg07DebrisTask);
    else HideMizugomi(Stg07DebrisTask);
    if (task->objectWork != nullptr) task->objectWork->nextAction = under ? 1 : 0;
}

// Stage 7's entry in the stage list.
extern const StageModule Stg07Module = {
    .mode = {"stg07", Stg07Select, NoModeEpilog()}, .objectLoads = kObjectLoads, .objectLoadCount = kObjectLoadCount};
