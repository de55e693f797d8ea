#include "src/stg07/stg07.h"

#include <cstdio>
#include <cstring>
#include <map>
#include <string>

#include "platform/crt.h"
#include "platform/win_debug.h"
#include "port/qtx_datadll.h"
#include "port/vx_texlist.h"
#include "src/camera/camera.h"
#include "src/figure/brakkon/hunt_manager.h"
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

// Says `line` unless it was said since the data module was last loaded.
void SayOncePerDataModule(const std::string& line) {
    static std::map<std::string, uint32_t> said;
    const uint32_t generation = DataModuleGeneration();
    const auto found = said.find(line);
    if (found != said.end() && found->second == generation) return;
    said[line] = generation;
    Say(line);
}

// ---- Object list

// Stage 7's own objects (the module's rows below), asked before the scenery
// of stages 5 to 7 (the fire statue among it) and the common names.
const StageObjectLoad kObjectLoads[] = {
    {"MITOOL", MitoolLoad}, {"MITRUCK", MitruckLoad}, {"MILUMP", MilumpLoad}, {"MIKILN", MikilnLoad},
    {"MIINFO", MiinfoLoad}, {"CMDOOR", CmdoorLoad},   {"SIGN", SignLoad},     {"UKIASIBA", UkiasibaLoad},
};

TaskCallback FindRowLoad(const char* name) {
    for (const StageObjectLoad& e : kObjectLoads)
        if (std::strcmp(e.name, name) == 0) return e.load;
    return FindSceneryOrObjectLoadFunction(name);
}

ObjectListRow gRows[kStg07ObjectRows] = {};
ObjectList gObjectList = {0, nullptr};

void BuildObjectList() {
    if (gObjectList.rows != nullptr) return;
    for (int i = 0; i < kStg07ObjectRows; ++i) {
        const Stg07RowSpec& r = kStg07Rows[i];
        gRows[i] = {r.workFlags, 2, r.flags, r.rangeSquared, FindRowLoad(r.loads), r.name};
    }
    gObjectList = {kStg07ObjectRows, gRows};
}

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

// The most textures the archive's named list may hold.
constexpr uint32_t kObjectTextureNamesMost = 512;

// A named list whose entries and names all lie in the data module (a raw
// entry or a null name counts as unnamed).
bool NamedListFits(const VxTexlist* list) {
    if (list == nullptr || !InsideDataModule(list, sizeof *list) || list->count == 0 ||
        list->count > kObjectTextureNamesMost || !InsideDataModule(list->textures, sizeof(VxTexName) * list->count))
        return false;
    size_t size = 0;
    const uint8_t* base = DataModuleImage(&size);
    const auto b = reinterpret_cast<uintptr_t>(base);
    for (uint32_t i = 0; i < list->count; ++i) {
        const VxTexName& e = list->textures[i];
        if ((e.attributes & kVxTexAttrRaw) != 0 || e.name == nullptr) continue;
        const auto a = reinterpret_cast<uintptr_t>(e.name.get());
        if (base == nullptr || a < b || a - b >= size || std::memchr(e.name.get(), 0, size - (a - b)) == nullptr)
            return false;
    }
    return true;
}

// The stage's model arrays and the named list of "objtex_stg07" from the
// stage data, when they fit the data module (else the textures go to no
// model, said once); called by the frame before the tables load.
void TakeModelArrays(VxTexlist*) {
    const auto table = static_cast<TexlistTable>(FindStageData(Stg07DataName(Stg07Data::ModelArrays)));
    if (table != nullptr && !ModelListsFit(table)) {
        SayOncePerDataModule("stg07: the model arrays do not fit the data module: the textures go to no model\n");
        gFrame.objectGroups = nullptr;
    } else {
        gFrame.objectGroups = table;
    }
    auto* names = static_cast<VxTexlist*>(FindStageData(Stg07DataName(Stg07Data::ObjectTextureNames)));
    const bool fits = NamedListFits(names);
    if (names != nullptr && !fits)
        SayOncePerDataModule("stg07: the object texture names do not fit the data module: they are not used\n");
    gObjectTextures[0].list = fits ? names : &gLists[0];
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
        case 15: {  // after the messages: the hint key table and the piece paths
            int32_t rows = 0;
            const HuntHintRow* hints = FindStageHuntHintRows(kStage, &rows);
            if (hints != nullptr) {
                HuntHintRows = hints;
                HuntHintRowCount = rows;
            } else {
                SayOncePerDataModule("stg07: the hint key table is not in the stage data: no hints\n");
            }
            LoadHuntStageData(kStage);
            break;
        }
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
        ReleaseHuntStageData();
        int32_t rows = 0;
        if (HuntHintRows != nullptr && HuntHintRows == FindStageHuntHintRows(kStage, &rows)) {
            HuntHintRows = nullptr;
            HuntHintRowCount = 0;
        }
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
    BuildObjectList();
    return &gObjectList;
}
const SeTable* Stg07SeTable() { return &kSeTable; }
const StageFrame& Stg07Frame() {
    if (gFrame.logName == nullptr) gFrame = MakeFrame();
    if (gFrame.motionListSymbol == nullptr) {
        gMotionListName = StageModuleDataName(StageModuleData::MotionList, kStage);
        gFrame.motionListSymbol = gMotionListName.c_str();
    }
    return gFrame;
}

void Stg07Select() {
    // The init needs the land table: without it the stage is refused, said,
    // as without its mode file.
    if (LookUpStageLand(kStage) == nullptr) {
        Say("stg07: objLandTable0007 is not in the data module: the stage is refused\n");
        CurrentModeRow = nullptr;
        return;
    }
    SetCurrentMode(&Stg07Mode);
}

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
extern const StageModule Stg07Module = {.mode = {"stg07", Stg07Select, NoModeEpilog()},
                                        .objectLoads = kObjectLoads,
                                        .objectLoadCount = int32_t(sizeof kObjectLoads / sizeof kObjectLoads[0])};
