#include "src/stg37/stg37.h"

#include <cmath>
#include <string>

#include "platform/crt.h"
#include "port/vx_object.h"
#include "port/vx_texlist.h"
#include "src/camera/camera.h"
#include "src/kernel/sequence.h"
#include "src/kernel/stage_session.h"
#include "src/kernel/stage_data.h"
#include "src/kernel/stage_module.h"
#include "src/kernel/texture.h"
#include "src/kernel/world_freeze.h"
#include "src/land/land.h"
#include "src/land/path_data.h"
#include "src/object/o_msger.h"
#include "src/object/objects.h"
#include "src/object/stage_lights.h"
#include "src/player/camera_requests.h"
#include "src/player/key_anim.h"
#include "src/player/player.h"
#include "src/sound/sound.h"
#include "src/stagecommon/last_kit.h"
#include "src/stagecommon/section_rows.h"
#include "src/stagecommon/stage_helpers.h"
#include "src/stagecommon/stage_skeleton.h"
#include "src/stg37/stg37_data.h"
#include "src/stg37/stg37_events.h"

ModeDescriptor Stg37Mode = {
    {'S', 'T', 'G', '3', '7', ' ', ' ', ' '}, ModeKindPlay, InitStage37, FreeStage37, Stage37ExecSetup};

// Light A then light B: direction, the two scales, the colour.
const StageLight kStg37DefaultLights[2] = {
    {{0.3f, 0.1f, 1.0f}, 1.0f, 0.45f, {1.0f, 1.0f, 1.0f}},
    {{0.3f, 0.1f, 1.0f}, 0.5f, 0.43f, {1.0f, 1.0f, 1.0f}},
};

uint8_t Stage37MessageShown[2] = {};
int32_t Stage37SetupRuns = 0;
uint32_t Stage37PreviousMask = 0;

namespace {

constexpr int kStage = 37;

// The texture tables. The object table: six archives, then the land's list
// (a nameless pair). The background table: "bgtex37", then the land's list
// again.
constexpr uint32_t kStg37TexCapacity = 64;
VxTexName gStg37CcCommon[kStg37TexCapacity] = {};
VxTexName gStg37EffCommon[kStg37TexCapacity] = {};
VxTexName gStg37ObjCommon[kStg37TexCapacity] = {};
VxTexName gStg37Water[16] = {};
VxTexName gStg37Water2[14] = {};
VxTexName gStg37Poison[kStg37TexCapacity] = {};
VxTexName gStg37Bg[9] = {};
VxTexlist gStg37Lists[7] = {{gStg37CcCommon, kStg37TexCapacity},
                            {gStg37EffCommon, kStg37TexCapacity},
                            {gStg37ObjCommon, kStg37TexCapacity},
                            {gStg37Water, 16},
                            {gStg37Water2, 14},
                            {gStg37Poison, kStg37TexCapacity},
                            {gStg37Bg, 9}};
TexlistPair gStg37ObjectTextures[8] = {{"objtex_cc_common", &gStg37Lists[0]},
                                       {"efftex_common", &gStg37Lists[1]},
                                       {"objtex_common", &gStg37Lists[2]},
                                       {"stg37_suimenanim", &gStg37Lists[3]},
                                       {"stg37_suimenanim2", &gStg37Lists[4]},
                                       {"cc_poison", &gStg37Lists[5]},
                                       {nullptr, nullptr},
                                       {nullptr, nullptr}};
constexpr int kStg37ObjectLandPair = 6;
TexlistPair gStg37BackgroundTextures[3] = {{"bgtex37", nullptr}, {nullptr, nullptr}, {nullptr, nullptr}};
constexpr int kStg37BackgroundLandPair = 1;

const char* Stg37Bank() { return "se_ac_cc_ru.mlt"; }
// The last stage's second music stream (stages 37 and 38).
const char* Stg37Track() { return FindStageModuleString(StageModuleData::Music, kStage); }
void Stg37StartPaths() { StartStagePaths(kStage); }
const DeathZoneEntry* Stg37DeathZones() { return FindStageDeathZones(kStage); }

void Stg37MakeClipTask() {
    // The work's allocation failing frees the task again (the kernel's rule).
    CreateTaskWithWorks(kTaskWorkObject, 0, &Stage37BgClip, "BgClip");
}

// The frame fills the background table's first pair from a data-module symbol
// only; stage 37's list is the program's own, so it is bound and loaded after
// the texture step (the free's texture step releases it with the table).
void Stg37AfterInitStep(int step) {
    if (step == 3) {
        gStg37BackgroundTextures[0].list = &gStg37Lists[6];
        LoadTexlistTable(gStg37BackgroundTextures, nullptr);
    } else if (step == 9 && StageFrameNow.backgroundTask != nullptr) {
        StageFrameNow.backgroundTask->display3 = &Stage37BgDisplayGlow;
    }
}

// Ring scatter, sparkle, item panel, water ripple and the splash.
constexpr int kStg37HookSlots[] = {kHookRingLoss, kHookSparkle, kHookItemPanel, kHookWaterRipple, kHookWaterSurface};

std::string gStg37MotionListName;

StageFrame Stg37MakeFrame() {
    StageFrame f{};
    f.stage = kStage;
    f.logName = "stg37";
    f.order = StageFrameOrder::Module;
    f.earlyTasks = Stg37MakeClipTask;
    f.objectTextures = gStg37ObjectTextures;
    f.landPair = kStg37ObjectLandPair;
    f.backgroundTextures = gStg37BackgroundTextures;
    f.backgroundTexlistSymbol = nullptr;
    f.backgroundLandPair = kStg37BackgroundLandPair;
    f.backgroundModelListSymbol = nullptr;
    f.setMinimumEntries = kStg37SetMinimum;
    f.objectList = Stg37ObjectList;
    f.defaultLights[0] = &kStg37DefaultLights[0];
    f.defaultLights[1] = &kStg37DefaultLights[1];
    f.lightFile = "stg37_light.bin";
    f.musicAfterLights = true;
    f.stageTrack = Stg37Track;
    f.startPaths = Stg37StartPaths;
    f.backgroundExec = &Stage37BgExec;
    f.backgroundDisplay = &Stage37BgDisplay;
    f.findDeathZones = Stg37DeathZones;
    f.hookSlots = kStg37HookSlots;
    f.hookSlotCount = int32_t(sizeof kStg37HookSlots / sizeof kStg37HookSlots[0]);
    f.splash = true;
    f.fog = StageFogChoice::None;
    f.fogNotHeld = true;
    f.sandy = true;
    f.objectLightManager = false;
    f.messages = "mh0037";
    f.bank = Stg37Bank;
    f.seTable = &kSectionSeTable;
    f.afterInitStep = Stg37AfterInitStep;
    return f;
}

StageFrame gStg37Frame = Stg37MakeFrame();

void Stg37ModeTaskExec(Task*) { Stage37Exec(); }

bool Stg37Paused() { return PauseOwner != 0; }

}  // namespace

VxTexlist* Stage37Texlist(Stg37List which) {
    switch (which) {
        case Stg37List::Water: return &gStg37Lists[3];
        case Stg37List::Water2: return &gStg37Lists[4];
        case Stg37List::Poison: return &gStg37Lists[5];
    }
    return nullptr;
}

const SeTable* Stg37SeTable() { return &kSectionSeTable; }

const StageFrame& Stg37Frame() {
    // A tree without the list says so once (FindStageData), not at every start.
    gStg37MotionListName = StageModuleDataName(StageModuleData::MotionList, kStage);
    gStg37Frame.motionListSymbol =
        FindStageData(gStg37MotionListName.c_str()) != nullptr ? gStg37MotionListName.c_str() : nullptr;
    return gStg37Frame;
}

void Stg37Select() { SetCurrentMode(&Stg37Mode); }

void InitStage37() {
    Stage37SetupRuns = 0;
    Stage37PreviousMask = 0;
    RunStageInit(Stg37Frame());
}

void FreeStage37() { RunStageFree(); }

int32_t Stage37ExecSetup() {
    // Runs once for each start of the mode task (a retry starts a new one);
    // called again without a mode task to take over, the stage's exec runs.
    if (StageModeTask == nullptr && Stage37SetupRuns > 0) return Stage37Exec();
    ++Stage37SetupRuns;
    CreatePoisonColi37();
    CreateFallColi();
    StartBgAnime();
    StartBgCoverOpen();
    Stage37MessageShown[0] = Stage37MessageShown[1] = 0;
    // A message task that cannot be made is skipped: the exec takes over anyway.
    CreateMessenger(1, nullptr, nullptr, 0, kStg37OpeningMessage);
    if (StageModeTask != nullptr) StageModeTask->exec = &Stg37ModeTaskExec;
    return 0;
}

int32_t Stage37Exec() {
    if (Stg37Paused()) return 0;
    const uint32_t owner = SoundOwnerKey(StageModeTask);
    if (LandVisibilityMask[0] == 0x2u) {
        PlaySoundEffectTimed(kStg37HallHum, owner, 1, 0, 10);
        SetSoundEffectVolume(kStg37HallHumVolume, kStg37HallHum, owner);
    } else {
        // A 480-frame sine: 136.5333 angle units a frame, the product wrapped.
        PlaySoundEffectTimed(kStg37PulseHum, owner + 1, 1, 0, 10);
        const int32_t angle = int32_t((uint64_t(StageFrameCounter) * 65536u / 480u) & 0xFFFFu);
        SetSoundEffectVolume(crt::FloatToInt(vxSin(angle) * 20.0f + 10.0f), kStg37PulseHum, owner + 1);
    }
    return 0;
}

// ---- Areas ----

uint32_t Stage37AreaAt(float z) {
    if (z >= -330.0f) return 0x2u;
    if (z >= -700.0f) return 0x4u;
    return 0x8u;
}

void Stage37BgClip(Task*) {
    Stage37PreviousMask = LandVisibilityMask[0];
    // The scripted camera of the events: the areas follow what is seen.
    const CameraState* camera = CameraStates[0];
    const bool scripted =
        camera != nullptr && CameraGetLayerMode(0, CameraGetTopLayer(0)) == int32_t(kCameraModeEasySet);
    if (scripted) {
        LandVisibilityMask[0] = Stage37AreaAt(camera->eye.z);
        return;
    }
    const ObjectWork* p = PlayerObjectWorks[0];
    if (p != nullptr) LandVisibilityMask[0] = Stage37AreaAt(p->pos.z);
}

// ---- The background task ----

bool Stage37ColumnHumOffset(const VxVector& c, int32_t* offset) {
    const VxLine axis = {{kStg37ColumnX, 0.0f, kStg37ColumnZ}, {0.0f, kStg37ColumnHeight, 0.0f}};
    const float squared = PointSegmentDistanceSq(&axis, &c);
    const float d = (squared > 0.0f ? std::sqrt(squared) : 0.0f) - 25.0f;
    if (d > 300.0f) return false;
    *offset = crt::FloatToInt((300.0f - d) * 0.48333f - 25.0f);
    return true;
}

void Stage37ColumnHum(Task* task, const VxVector& c) {
    int32_t offset = 0;
    if (!Stage37ColumnHumOffset(c, &offset)) return;
    const uint32_t owner = SoundOwnerKey(task);
    PlaySoundEffectTimed(kStg37ColumnHum, owner, 1, 0, 10);
    SetSoundEffectVolume(offset, kStg37ColumnHum, owner);
}

void Stage37BgExec(Task* task) {
    if (Stg37Paused()) return;
    if ((LandVisibilityMask[0] & 0xeu) != 0) SpawnBubbleHigh();
    if ((LandVisibilityMask[0] & 0xcu) != 0) SpawnBubbleLow();
    // A missing camera record leaves the hum silent.
    if (const CameraState* camera = CameraStates[0]; camera != nullptr && task != nullptr)
        Stage37ColumnHum(task, camera->eye);
}

// ---- Wiring ----

namespace {
// Its two death zones (its music is StageModuleData::Music).
const StageDataNames kStg37DataRow = {
    37, {nullptr, nullptr}, {nullptr, nullptr}, {nullptr, nullptr}, "korvaleDeathZones0037", nullptr};
// Its two paths.
const StagePathNames kStg37PathRow = {37, "korvalePaths0037", {PathControl::Rail, PathControl::Rail}};
}  // namespace

// Stage 37's entry in the stage list (its objects are the kit's and the
// common ones, found by name).
extern const StageModule Stg37Module = {
    .mode = {"stg37", Stg37Select, NoModeEpilog()}, .dataNames = &kStg37DataRow, .paths = &kStg37PathRow};
