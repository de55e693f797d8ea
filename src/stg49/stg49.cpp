// Stage 49's module and its fog switch: see stg49.h.
#include "src/stg49/stg49.h"

#include <algorithm>
#include <cstring>
#include <string>

#include "port/vx_math.h"
#include "port/vx_texlist.h"
#include "port/vx_view.h"
#include "src/camera/camera.h"
#include "src/figure/brakkon/hunt_manager.h"
#include "src/kernel/game_flow.h"
#include "src/kernel/stage_data.h"
#include "src/kernel/stage_module.h"
#include "src/kernel/texture.h"
#include "src/kernel/vx_sortqueue.h"
#include "src/land/land.h"
#include "src/object/ef_fog.h"
#include "src/object/ef_ground.h"
#include "src/object/ef_water.h"
#include "src/object/o_switch.h"
#include "src/object/objects.h"
#include "src/object/stage_lights.h"
#include "src/object/stage_messages.h"
#include "src/player/player_miss.h"
#include "src/sound/sound.h"
#include "src/stagecommon/object_list.h"
#include "src/stagecommon/stage_data_finds.h"
#include "src/stagecommon/stage_helpers.h"
#include "src/stagecommon/stage_module_parts.h"
#include "src/stagecommon/stage_motions.h"
#include "src/stagecommon/stage_skeleton.h"
#include "src/stagecommon/water_debris.h"

ModeDescriptor Stage49Mode = {
    {'S', 'T', 'G', '4', '9', ' ', ' ', ' '}, ModeKindPlay, InitStage49, FreeStage49, Stage49Exec};

Task* Stage49DebrisTask = nullptr;

namespace {

// The waters' stage (its stream, picture and water manager) and the lagoon's
// (its stage motions and player restore).
constexpr int32_t kStg49Waters = 7;
constexpr int32_t kStg49Lagoon = 46;
// The hunt's eight piece lists.
constexpr int32_t kStg49HintRows = 8;

// ---- Texture table: the waters' archive, the stage's, the common two, the
// water's animation, the land's list.

constexpr uint32_t kStg49TexCapacity = 64;
constexpr int kStg49LandPair = 5;
VxTexName gStg49Names[4][kStg49TexCapacity] = {};
VxTexlist gStg49Lists[4] = {{gStg49Names[0], kStg49TexCapacity},
                            {gStg49Names[1], kStg49TexCapacity},
                            {gStg49Names[2], kStg49TexCapacity},
                            {gStg49Names[3], kStg49TexCapacity}};
constexpr uint32_t kStg49WaterTextures = 29;
VxTexName gStg49WaterNames[kStg49WaterTextures] = {};
VxTexlist gStg49WaterList = {gStg49WaterNames, kStg49WaterTextures};
TexlistPair gStg49ObjectTextures[7] = {{"objtex_stg07", &gStg49Lists[0]},
                                       {"objtex_stg49", &gStg49Lists[1]},
                                       {"efftex_common", &gStg49Lists[2]},
                                       {"objtex_common", &gStg49Lists[3]},
                                       {"stg07_suimenanim", &gStg49WaterList},
                                       {nullptr, nullptr},
                                       {nullptr, nullptr}};

const StageLight kStg49Lights[2] = {
    {{0.3f, 0.1f, 1.0f}, 1.0f, 0.3f, {1.0f, 1.0f, 1.0f}},
    {{0.3f, 0.1f, 1.0f}, 0.5f, 0.3f, {1.0f, 1.0f, 1.0f}},
};

// The waters' effect table: ids 0 to 6 of cue-sheet slot 5.
const SeEntry kStg49SeRows[7] = {
    {5, 0, 0, 0, 0, 0}, {5, 0, 0, 0, 1, 0}, {5, 0, 0, 0, 2, 0}, {5, 0, 0, 0, 3, 0},
    {5, 0, 0, 0, 4, 0}, {5, 0, 0, 0, 5, 0}, {5, 0, 0, 0, 6, 0},
};
const SeTable kStg49SeTable = {7, kStg49SeRows};

// "WATER.BMP": its colours and the masks they give, its origin and cells.
const LandVisibilityColour kStg49VisibilityColours[5] = {
    {0xFF000000u, 0xFFFFFFFFu}, {0xFFFF0000u, 0x66}, {0xFF06FF00u, 0xC0}, {0xFFFF9C00u, 0x20}, {0xFF2400FFu, 0x3E},
};
const char* Stg49Picture() { return "WATER.BMP"; }
const LandVisibilityColour* Stg49Colours(bool, int32_t* rows) {
    *rows = 5;
    return kStg49VisibilityColours;
}

const char* Stg49Track() { return FindStageModuleString(StageModuleData::Music, kStg49Waters); }
const char* Stg49Bank() { return "se_ac_am.mlt"; }

constexpr int kStg49HookSlots[] = {kHookRingLoss,    kHookSparkle,     kHookItemPanel, 3, 4,
                                   kHookWaterRipple, kHookWaterSurface};

FogData gStg49Fog{};
uint8_t gStg49LandReadyFound = 0;
int32_t gStg49FogLockFound = 0;
bool gStg49Hunt = false;
std::string gStg49MotionListName;

Task* gStg49FogTask = nullptr;
void Stg49FogTaskDestructor(Task* task) {
    if (gStg49FogTask == task) gStg49FogTask = nullptr;
}

Task* gStg49WaterTask = nullptr;

// Whether the task is still linked in level 1 (a freed task is unlinked at
// once).
bool Stg49LevelOneHolds(const Task* task) {
    Task* head = TaskLevelHeads[1];
    for (Task* t = head; t != nullptr;) {
        if (t == task) return true;
        t = t->next;
        if (t == head) break;
    }
    return false;
}

// The level-1 task of that name made last, or null.
Task* Stg49NewestTask(const char* name) {
    Task* head = TaskLevelHeads[1];
    Task* found = nullptr;
    for (Task* t = head; t != nullptr;) {
        if (t->name != nullptr && std::strcmp(t->name, name) == 0) found = t;
        t = t->next;
        if (t == head) break;
    }
    return found;
}

void Stg49AfterInitStep(int step) {
    switch (step) {
        case 1:
            gStg49LandReadyFound = LandReady;
            gStg49FogLockFound = vxFogSettings.lock;
            break;
        case 2: LandHeightLights = 1; break;
        case 8:
            // "FogExec": the fog for each viewport.
            if (Task* fog = CreateTaskWithWorks(kTaskWorkObject, 0, &EmptyFunction, "FogExec")) {
                if (fog->objectWork == nullptr) {
                    FreeTask(fog);
                } else {
                    fog->display = Stage49FogDisplay;
                    fog->destructor = Stg49FogTaskDestructor;
                    gStg49FogTask = fog;
                }
            }
            break;
        case 13: LoadFogFile("stg49_fog.bin", &gStg49Fog); break;
        case 14: {
            // Player 0's mud, the water manager (the waters' own), the debris.
            StartMuddy(0);
            if (Stg49NewestTask("SuimenManager") == nullptr) {
                const TaskCallback start = FindObjectLoadFunction("SUIMENMAN@7");
                if (start != &PlaceholderObjectExec) start(nullptr);
                else StageDataSayOnce("stg49: the waters' manager is not in the program: no water\n");
                gStg49WaterTask = Stg49NewestTask("SuimenManager");
            }
            // The debris task's destructor clears its slot.
            if (Stage49DebrisTask == nullptr) water_debris::StartMizugomi(&Stage49DebrisTask);
            break;
        }
        case 15:
            if (HintBoxMessageTable == nullptr) HintBoxMessageTable = LoadLanguageFile("bh0049");
            TakeStageHuntHints(kStage49Number, "stg49");
            if (HuntHintRows != nullptr) HuntHintRowCount = std::min(HuntHintRowCount, kStg49HintRows);
            LoadHintMessages("eh0049");
            gStg49Hunt = true;
            for (int32_t p = 0; p < (TwoPlayerMode != 0 ? 2 : 1); ++p) {
                if (GroundEffectTasks[kGroundSmoke][p] == nullptr) StartSmoke(p);
                StartSplash(p);
            }
            break;
        case 16: ClearSwitchChannelStates(); break;
        case 19: LandReady = gStg49LandReadyFound; break;
        default: break;
    }
}

void Stg49AfterFreeStep(int step) {
    if (step != 1) return;
    // After the messages: the hunt's texts, the debris, the piece lists, the
    // water manager, the visibility map.
    if (gStg49Hunt) {
        FreeHintMessages();
        FreeHintBoxMessages();
        ReleaseStageHuntHints(kStage49Number);
        HuntHintRows = nullptr;
        HuntHintRowCount = -1;
        gStg49Hunt = false;
    }
    if (Stage49DebrisTask != nullptr) FreeTask(Stage49DebrisTask);
    Stage49DebrisTask = nullptr;
    if (Task* water = Stage49WaterTask()) FreeTask(water);
    gStg49WaterTask = nullptr;
    LandFreeVisibilityMap();
}

void Stg49OwnFree() {
    if (gStg49FogTask != nullptr) FreeTask(gStg49FogTask);
    gStg49FogTask = nullptr;
    // The fog's hold as the init found it.
    if (gStg49FogLockFound == 0) vxUnlockFog();
    gStg49Fog = FogData{};
}

StageFrame Stg49MakeFrame() {
    StageFrame f{};
    f.stage = kStage49Number;
    f.logName = "stg49";
    f.order = StageFrameOrder::Module;
    f.sortQueueCapacity = 128;
    f.visibilityPicture = Stg49Picture;
    f.visibilityColours = Stg49Colours;
    f.visibilityOrigin = {-800.0f, 0.0f, 500.0f};
    f.visibilityCell = {5.390625f, 0.0f, 5.390625f};
    f.objectTextures = gStg49ObjectTextures;
    f.landPair = kStg49LandPair;
    f.setMinimumEntries = 2048;
    f.objectList = Stage49ObjectList;
    f.defaultLights[0] = &kStg49Lights[0];
    f.defaultLights[1] = &kStg49Lights[1];
    f.lightFile = "stg49_light.bin";
    f.musicAfterLights = true;
    f.stageTrack = Stg49Track;
    f.hookSlots = kStg49HookSlots;
    f.hookSlotCount = int32_t(sizeof kStg49HookSlots / sizeof kStg49HookSlots[0]);
    f.splash = true;
    f.fog = StageFogChoice::None;
    f.fogNotHeld = true;
    f.objectLightManager = true;
    f.messages = "mh0049";
    f.bank = Stg49Bank;
    f.seTable = &kStg49SeTable;
    f.afterInitStep = Stg49AfterInitStep;
    f.afterFreeStep = Stg49AfterFreeStep;
    f.ownFree = Stg49OwnFree;
    return f;
}
StageFrame gStg49Frame = Stg49MakeFrame();

bool Stg49Eye(VxVector* eye) { return CameraEyeForPlayer(CurrentViewportIndex == 1 ? 1 : 0, eye); }

}  // namespace

float Stage49WaterHeight(const VxVector& point) {
    if (WaterHeightHook == nullptr) return kStage49NoWater;
    return WaterHeightHook(&point);
}

FogData* Stage49Fog() { return &gStg49Fog; }

void Stage49FogDisplay(Task* task) {
    VxVector eye{};
    const bool camera = Stg49Eye(&eye);
    const float h = camera ? Stage49WaterHeight(eye) : kStage49NoWater;
    const bool under = camera && h > eye.y;
    ObjectWork* debris = Stage49DebrisTask != nullptr ? Stage49DebrisTask->objectWork : nullptr;
    if (under) {
        vxUnlockFog();
        ApplyFogData(&gStg49Fog);
        if (debris != nullptr) debris->action = 0;
    } else {
        // Held off: the stored start, end and colour stay.
        vxLockFogOff();
        if (debris != nullptr) debris->action = 1;
    }
    if (task != nullptr && task->objectWork != nullptr) task->objectWork->nextAction = under ? 1 : 0;
}

Task* Stage49WaterTask() {
    if (gStg49WaterTask != nullptr && !Stg49LevelOneHolds(gStg49WaterTask)) gStg49WaterTask = nullptr;
    return gStg49WaterTask;
}

const StageFrame& Stage49Frame() { return gStg49Frame; }
void Stg49Select() { SetCurrentMode(&Stage49Mode); }

void InitStage49() {
    // The drips of the waters as "BgExec" (none when the program lacks them).
    const TaskCallback drips = FindObjectLoadFunction("BGEXEC@7");
    gStg49Frame.backgroundExec = drips != &PlaceholderObjectExec ? drips : nullptr;
    gStg49MotionListName = StageModuleDataName(StageModuleData::MotionList, kStg49Lagoon);
    gStg49Frame.motionListSymbol =
        FindStageData(gStg49MotionListName.c_str()) != nullptr ? gStg49MotionListName.c_str() : nullptr;
    RunStageInit(gStg49Frame);
}

void FreeStage49() { RunStageFree(); }

// The fog manager without data whenever none runs.
int32_t Stage49Exec() { return StageExecStartFogNoFile(); }

// Stage 49's entry in the stage list.
extern const StageModule Stg49Module = {.mode = {"stg49", Stg49Select, NoModeEpilog()}};
