#include "src/stg11/stg58.h"

#include <string>

#include "port/vx_texlist.h"
#include "port/vx_view.h"
#include "src/kernel/stage_data.h"
#include "src/kernel/stage_module.h"
#include "src/kernel/texture.h"
#include "src/object/ef_tint.h"
#include "src/object/o_itembox.h"
#include "src/object/objects.h"
#include "src/object/stage_lights.h"
#include "src/player/player.h"
#include "src/player/player_effects.h"
#include "src/stagecommon/object_list.h"
#include "src/stagecommon/stage_helpers.h"
#include "src/stagecommon/stage_module_parts.h"
#include "src/stagecommon/stage_motions.h"
#include "src/stagecommon/stage_skeleton.h"
#include "src/stg11/light_bomb.h"
#include "src/stg11/stg11.h"

ModeDescriptor Stg58Mode = {{'S', 'T', 'G', '5', '8', ' ', ' ', ' '}, ModeKindPlay, Stg58Init, Stg58Free, Stg58Exec};

namespace {

StageFrame gStg58Frame{};
std::string gStg58MotionListName;

ObjectListRow gStg58ListRows[kStg58ObjectRows] = {};
ObjectList gStg58ObjectList = {0, nullptr};

// ---- Texture tables: stage 11's archive, the arena's, the common two, the land's list

constexpr uint32_t kStg58TexCapacity = 64;
VxTexName gStg58BaseTex[kStg58TexCapacity] = {};
VxTexName gStg58ArenaTex[kStg58TexCapacity] = {};
VxTexName gStg58EffTexCommon[kStg58TexCapacity] = {};
VxTexName gStg58ObjTexCommon[kStg58TexCapacity] = {};
VxTexlist gStg58Lists[4] = {{gStg58BaseTex, kStg58TexCapacity},
                            {gStg58ArenaTex, kStg58TexCapacity},
                            {gStg58EffTexCommon, kStg58TexCapacity},
                            {gStg58ObjTexCommon, kStg58TexCapacity}};
TexlistPair gStg58Textures[6] = {{"objtex_stg11", &gStg58Lists[0]},
                                 {"objtex_stg58", &gStg58Lists[1]},
                                 {"efftex_common", &gStg58Lists[2]},
                                 {"objtex_common", &gStg58Lists[3]},
                                 {nullptr, nullptr},
                                 {nullptr, nullptr}};

const char* Stg58Bank() { return StageBankName(kStg11Stage); }
const DeathZoneEntry* Stg58DeathZones() { return FindStageDeathZones(kStg58Stage); }

// ---- Hooks: slot 10 as stage 11's

constexpr int kStg58GlowSlot = 10;
CommonObjectHook gStg58GlowFilled = nullptr;
void Stg58InstallHooks() {
    gStg58GlowFilled = nullptr;
    if (CommonObjectHooks[kStg58GlowSlot] == nullptr) {
        gStg58GlowFilled = reinterpret_cast<CommonObjectHook>(&DrawGlowSphere);
        CommonObjectHooks[kStg58GlowSlot] = gStg58GlowFilled;
    }
}
void Stg58ReleaseHooks() {
    if (gStg58GlowFilled != nullptr && CommonObjectHooks[kStg58GlowSlot] == gStg58GlowFilled)
        CommonObjectHooks[kStg58GlowSlot] = nullptr;
    gStg58GlowFilled = nullptr;
}

// ---- Steps of the stage's own

// 1: "BgmStart", in every play (freed when its work cannot be had).
void Stg58EarlyTasks() { CreateTaskWithWorks(kTaskWorkObject, 0, Stage58BgmExec, "BgmStart"); }

void Stg58AfterInitStep(int step) {
    if (step == 12) {
        if (StageBgTask == nullptr) StageBgTask = StageFrameNow.backgroundTask;
        VxLightAttenCode = kBaseLightShaderMode;
    }
}

void Stg58Extras() { KeepBaseSmokeTask(); }
void Stg58OwnFree() { EndStagePlayerMotions(); }

StageFrame Stg58MakeFrame() {
    StageFrame f{};
    f.stage = kStg58Stage;
    f.logName = "stg58";
    f.order = StageFrameOrder::Skeleton;
    f.earlyTasks = Stg58EarlyTasks;
    // The background ahead of the land in the level's ring (see stage 11's).
    f.backgroundFirst = true;
    f.sortQueueCapacity = kStg58SortQueue;
    f.sortQueueWithoutLand = true;
    f.objectTextures = gStg58Textures;
    f.landPair = 4;
    f.setMinimumEntries = 2048;
    f.objectList = Stg58ObjectList;
    f.defaultLights[0] = Stg11DefaultLights()[0];
    f.defaultLights[1] = Stg11DefaultLights()[1];
    f.lightFile = "stg58_light.bin";
    // No music request: "BgmStart" starts the battle track.
    f.backgroundDisplay = Stage58BgDisplay;
    f.backgroundRelease = Stage58BgDestructor;
    f.findDeathZones = Stg58DeathZones;
    f.installHooks = Stg58InstallHooks;
    f.releaseHooks = Stg58ReleaseHooks;
    f.fog = StageFogChoice::StartTask;
    f.fogFile = "stg58_fog.bin";
    f.objectLightManager = true;
    f.messages = "mh0058";
    f.hintBoxes = "bh0058";
    f.bank = Stg58Bank;
    f.seTable = Stg11SeTable();
    f.extras = Stg58Extras;
    f.afterInitStep = Stg58AfterInitStep;
    f.ownFree = Stg58OwnFree;
    return f;
}

StageFrame Stg58MakeFrameWithBaseMotion() {
    StageFrame f = Stg58MakeFrame();
    // Stage 11's stage motion.
    gStg58MotionListName = StageModuleDataName(StageModuleData::MotionList, kStg11Stage);
    f.motionListSymbol = gStg58MotionListName.c_str();
    return f;
}

}  // namespace

void Stage58BgmExec(Task*) {
    TwoPlayerMusicCue cue = TwoPlayerMusicCue::Hold;
    if (PoseEffect2PPhase == kStg58BattleStep && PoseEffect2PFrame == kStg58BattleFrame) cue = TwoPlayerMusicCue::Start;
    else if (PoseEffect2PPhase < kStg58BattleStep) cue = TwoPlayerMusicCue::Stop;
    PlayTwoPlayerMusicCue(kStg58Stage, cue);
}

void Stage58BgDisplay(Task*) {
    if (StageViewHidden()) return;
    if (PlayerObjectWorks[0] != nullptr) PlacePlayerSpotLight(1, PlayerObjectWorks[0]);
    if (PlayerObjectWorks[1] != nullptr) PlacePlayerSpotLight(2, PlayerObjectWorks[1]);
    PlaceLiveFlashLights();
}

void Stage58BgDestructor(Task* task) { Stage11BgDestructor(task); }

const ObjectList* Stg58ObjectList() {
    BuildStageObjectList(&gStg58ObjectList, gStg58ListRows, kStg58Rows, kStg58ObjectRows, kStg11ObjectLoads,
                         kStg11ObjectLoadCount, FindBaseRowLoad);
    return &gStg58ObjectList;
}

const StageFrame& Stg58Frame() {
    return KeepStageFrame(&gStg58Frame, &gStg58MotionListName, Stg58MakeFrameWithBaseMotion);
}

void Stg58Select() {
    if (!StageFrameCanBuild(Stg58Frame())) {
        CurrentModeRow = nullptr;
        return;
    }
    SetCurrentMode(&Stg58Mode);
}

void Stg58Init() {
    Stg58Frame();
    RunStageInit(gStg58Frame);
    ExplosionHook = SpawnLightBomb;
}

void Stg58Free() {
    ExplosionHook = nullptr;
    RunStageFree();
}

int32_t Stg58Exec() { return StageExecStartFogNoFile(); }

namespace {
const StageDataNames kStg58StageDataRow = {kStg58Stage,        {nullptr, nullptr},   {nullptr, nullptr},
                                           {nullptr, nullptr}, kStg58DeathZonesName, nullptr};
}  // namespace

// Stage 58's entry in the stage list.
extern const StageModule Stg58Module = {.mode = {"stg58", Stg58Select, NoModeEpilog()},
                                        .dataNames = &kStg58StageDataRow};
