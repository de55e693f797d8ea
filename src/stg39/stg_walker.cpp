#include "src/stg39/stg_walker.h"

#include <cstdio>

#include "port/qtx_datadll.h"
#include "port/qtx_sound.h"
#include "port/vx_mesh.h"
#include "port/vx_object.h"
#include "src/kernel/stage_module.h"
#include "src/kernel/vx_sortqueue.h"
#include "port/vx_view.h"
#include "src/object/effect2.h"
#include "src/kernel/file_ctl.h"
#include "src/kernel/game_flow.h"
#include "src/land/land.h"
#include "src/object/objects.h"
#include "src/kernel/particlecore.h"
#include "src/player/player.h"
#include "src/player/player_miss.h"
#include "src/player/score.h"
#include "src/object/common_textures.h"
#include "src/stagecommon/object_list.h"
#include "src/object/set.h"
#include "src/sound/sound.h"
#include "src/kernel/stage_data.h"
#include "src/kernel/texture.h"

ModeDescriptor Stg39Mode = {
    {'S', 'T', 'G', '3', '9', ' ', ' ', ' '}, ModeKindPlay, Stg39Init, Stg39Free, WalkerStageExec};
ModeDescriptor Stg51Mode = {
    {'S', 'T', 'G', '5', '1', ' ', ' ', ' '}, ModeKindPlay, Stg51Init, Stg51Free, WalkerStageExec};

int32_t WalkerStage = 0;
Task* WalkerBgmTask = nullptr;
Task* WalkerBgTask = nullptr;
LandTable* WalkerLandTable = nullptr;
VxTexlist* WalkerLandTexlist = nullptr;
void* WalkerSetData = nullptr;
ObjectList* WalkerObjectList = nullptr;
VxObject* WalkerBackground[2] = {};

namespace {

constexpr int16_t kSequencePlay = 16;
constexpr int16_t kSequenceFadeIn = 7;
constexpr uint8_t kShowPoseAction = 54;
constexpr int32_t kSortCapacity = 128;
// The land's texture list and the stage's two others, ended by an empty pair.
TexlistPair gLandPairs[4] = {};

StageHook MessageWindowHook() { return reinterpret_cast<StageHook>(&OpenMessageWindowHook); }

void BgmDestructor(Task* task) {
    if (WalkerBgmTask == task) WalkerBgmTask = nullptr;
}

void BgDestructor(Task* task) {
    // The ObjectWork belongs to the music task: only forget it here.
    task->objectWork = nullptr;
    if (WalkerBgTask == task) WalkerBgTask = nullptr;
}

void StartMusicAndBackground() {
    WalkerBgmTask = CreateTaskWithWorks(kTaskWorkObject, 0, BgmStart, "BgmStart");
    if (!WalkerBgmTask) return;
    WalkerBgmTask->destructor = BgmDestructor;
    WalkerBgTask = CreateTask(1, BgExec, "BgExec");
    if (!WalkerBgTask) return;
    WalkerBgTask->objectWork = WalkerBgmTask->objectWork;
    WalkerBgTask->display = BgDisplay;
    WalkerBgTask->destructor = BgDestructor;
}

void LoadLand(int stage) {
    char name[32];
    std::snprintf(name, sizeof name, "objLandTable%04d", stage);
    WalkerLandTable = static_cast<LandTable*>(QTX_GetDataDllSymbol(name));
    if (WalkerLandTable) InitLandAndSortQueue(kSortCapacity, WalkerLandTable);
    else StartLandManager(nullptr);
    std::snprintf(name, sizeof name, "texlist_landtx%02d", stage);
    WalkerLandTexlist = static_cast<VxTexlist*>(QTX_GetDataDllSymbol(name));
    int pairs = 0;
    if (WalkerLandTexlist) {
        static char archive[16];
        std::snprintf(archive, sizeof archive, "landtx%02d", stage);
        gLandPairs[pairs++] = {archive, WalkerLandTexlist};
    }
    // The stage's two other texture lists, and its background objects.
    if (const StageDataNames* names = FindStageDataNames(stage)) {
        for (int i = 0; i < 2; ++i)
            if (auto* list = static_cast<VxTexlist*>(FindStageData(names->texlists[i])))
                gLandPairs[pairs++] = {names->texlistPacks[i], list};
        for (int v = 0; v < 2; ++v) WalkerBackground[v] = static_cast<VxObject*>(FindStageData(names->background[v]));
    }
    gLandPairs[pairs] = {nullptr, nullptr};
    if (pairs > 0) LoadTexlistTable(gLandPairs, nullptr);
}

void FillStageHooks() {
    for (StageHook& hook : StageHooks) hook = nullptr;
    StageHooks[0] = MessageWindowHook();
}

void InitWalker(int stage) {
    WalkerStage = stage;
    StartMusicAndBackground();
    LoadLand(stage);
    if (stage == 39) WalkerSetData = ReadSetFilePair(1024, "set0039_s.bin", "set0039_u.bin");
    else WalkerSetData = LoadSetFile("set0051", 2048);
    WalkerObjectList = LoadStageObjectList(stage);
    CreateSetObject(WalkerObjectList, WalkerObjectList != nullptr ? WalkerSetData : nullptr);
    LoadStageCameraFiles();
    CreateParticleCoreTask();
    LoadCommonEffectTextures();
    ResetStageLightState();
    for (int slot = 0; slot < 4; ++slot) SetStageLightRecord(slot, &kNeutralStageLight);
    LoadStageLights(stage == 39 ? "stg39_light.bin" : "stg51_light.bin");
    // The death-zone list is stage data; without it the watcher runs on no zone.
    const StageDataNames* names = FindStageDataNames(stage);
    KillPlayerFallingDownStage(names != nullptr ? TakeDeathZoneList(FindStageData(names->deathZones)) : nullptr);
    StartFogTask(stage == 39 ? "stg39_fog.bin" : "stg51_fog.bin", nullptr);
    vxApplyFog();
    if (stage == 51) {
        LoadStageMessages("mh0051");
        if (HintBoxMessageTable == nullptr) HintBoxMessageTable = LoadLanguageFile("bh0051");
        StartBrokenDownSmoke(0);
    } else {
        StartBrokenDownSmoke(0);
        if (PlayerObjectWorks[1]) StartBrokenDownSmoke(1);
    }
    LoadMltSoundBank(stage == 39 ? "stg39.mlt" : "stg51.mlt");
    FillStageHooks();
    FillCommonObjectHooks();
}

void FreeWalker() {
    if (StageHooks[0] == MessageWindowHook()) StageHooks[0] = nullptr;
    ReleaseCommonObjectHooks();
    FreeParticleCoreTask();
    ReleaseCommonEffectTextures();
    if (gLandPairs[0].list) {
        ReleaseTexlistTable(nullptr, gLandPairs);
        for (TexlistPair& pair : gLandPairs) pair = {nullptr, nullptr};
    }
    WalkerLandTexlist = nullptr;
    if (LandManagerTask) FreeTask(LandManagerTask);
    LandManagerTask = nullptr;
    if (EpTask) FreeTask(EpTask);
    WalkerLandTable = nullptr;
    FreeSetObject();
    FreeSetData(WalkerSetData);
    WalkerSetData = nullptr;
    FreeStageObjectList(WalkerObjectList);
    WalkerObjectList = nullptr;
    if (WalkerBgTask) FreeTask(WalkerBgTask);
    if (WalkerBgmTask) FreeTask(WalkerBgmTask);
    FreeHintBoxMessages();
    FreeStageMessages();
    ResetFog();
    WalkerBackground[0] = WalkerBackground[1] = nullptr;
    WalkerStage = 0;
}

bool BothPlayersPosing() {
    const ObjectWork* a = PlayerObjectWorks[0];
    const ObjectWork* b = PlayerObjectWorks[1];
    return a && b && a->action == kShowPoseAction && b->action == kShowPoseAction;
}

}  // namespace

void Stg39Prolog() { SetCurrentMode(&Stg39Mode); }
void Stg51Prolog() { SetCurrentMode(&Stg51Mode); }
void Stg39Init() { InitWalker(39); }
void Stg51Init() { InitWalker(51); }
void Stg39Free() { FreeWalker(); }
void Stg51Free() { FreeWalker(); }
int32_t WalkerStageExec() { return 0; }

// The stage's track from the stage-data table; a stage without one stays silent.
static void RequestWalkerTrack() {
    const StageDataNames* names = FindStageDataNames(WalkerStage);
    if (names != nullptr && names->music != nullptr) RequestBgm(names->music);
}

void BgmStart(Task*) {
    // The stage's fade-in silences a stream still playing in slot 1.
    if (SequenceState == kSequenceFadeIn && StreamPlayerPlaying(kStreamSlotSecond)) StopStreamPlayer(kStreamSlotSecond);
    if (SequenceState != kSequencePlay || !BothPlayersPosing()) return;
    const int32_t phase = PoseEffect2PPhase, frame = PoseEffect2PFrame;
    if (WalkerStage == 51) {
        if (phase == 1 && frame == 29) {
            FadeInBgm(0);
            RequestWalkerTrack();
        } else if (phase != 1 || frame < 29) {
            StopBgm();
        }
    } else if (WalkerStage == 39) {
        if (phase == 0 && frame == 74) {
            FadeInBgm(0);
            RequestWalkerTrack();
        } else if ((phase == 0 && frame < 74) || phase == -1) {
            StopBgm();
        }
    }
}

void BgExec(Task*) {}

void BgDisplay(Task*) {
    const int v = CurrentViewportIndex == 1 ? 1 : 0;
    VxObject* background = WalkerBackground[v];
    if (!background) return;
    const uint8_t fog = vxFogSettings.enable;
    vxFogSettings.enable = 0;
    vxApplyFog();
    vxDrawChunkObject(background);
    vxFogSettings.enable = fog;
    vxApplyFog();
}

// The rows of stage data the walker stages name for the lookups of
// src/kernel/stage_data.h.
namespace {
const StageDataNames kStage39DataRow = {39,
                                        {"objBackground0039", "objBackground0039"},
                                        {"texlist_bg39", "texlist_obj39"},
                                        {"bg39", "obj39"},
                                        "korvaleDeathZones0039",
                                        "stg39"};
// The sample path list: an open rail, then two paths without a routine (a
// closed loop and a plain polyline).
const StagePathNames kStage39PathRow = {
    39, "korvalePaths0039", {PathControl::Rail, PathControl::None, PathControl::None}};
const StageObjectList kStage39ObjectListRow = {39, "korvaleObjectList0039"};

const StageDataNames kStage51DataRow = {51,
                                        {"objBackground0051", "objBackground0051"},
                                        {"texlist_bg51", "texlist_obj51"},
                                        {"bg51", "obj51"},
                                        "korvaleDeathZones0051",
                                        "stg51"};
const StageObjectList kStage51ObjectListRow = {51, "korvaleObjectList0051"};
}  // namespace

// Stage 39's entry in the stage list.
extern const StageModule Stg39Module = {.mode = {"stg39", Stg39Prolog, NoModeEpilog()},
                                        .dataNames = &kStage39DataRow,
                                        .paths = &kStage39PathRow,
                                        .objectList = &kStage39ObjectListRow};

// Stage 51's entry in the stage list.
extern const StageModule Stg51Module = {.mode = {"stg51", Stg51Prolog, NoModeEpilog()},
                                        .dataNames = &kStage51DataRow,
                                        .objectList = &kStage51ObjectListRow};
