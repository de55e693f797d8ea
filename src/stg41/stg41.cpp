// Stage 41's module, its masks, lights, hum and light model: see stg41.h.
#include "src/stg41/stg41.h"

#include <algorithm>
#include <cmath>

#include "platform/crt.h"
#include "port/vx_chunk.h"
#include "port/vx_math.h"
#include "port/vx_object.h"
#include "port/vx_texlist.h"
#include "port/vx_view.h"
#include "src/camera/camera.h"
#include "src/figure/brakkon/hunt_manager.h"
#include "src/kernel/game_flow.h"
#include "src/kernel/main_gc.h"
#include "src/kernel/stage_data.h"
#include "src/kernel/stage_module.h"
#include "src/kernel/stage_session.h"
#include "src/kernel/texture.h"
#include "src/object/ef_flash.h"
#include "src/object/ef_fog.h"
#include "src/object/ef_ground.h"
#include "src/object/objects.h"
#include "src/object/stage_messages.h"
#include "src/player/player.h"
#include "src/sound/sound.h"
#include "src/stagecommon/stage_helpers.h"
#include "src/stagecommon/stage_module_parts.h"
#include "src/stagecommon/stage_motions.h"
#include "src/stagecommon/stage_skeleton.h"
#include "src/stg41/stg41_data.h"

ModeDescriptor Stage41Mode = {
    {'S', 'T', 'G', '4', '1', ' ', ' ', ' '}, ModeKindPlay, InitStage41, FreeStage41, Stage41ExecSetup};

uint8_t Stage41BandFlags[2] = {};
const StageLight kStage41PlayerLightStart[2] = {
    {{0.3f, 0.1f, 1.0f}, 1.0f, 0.437f, {139.0f, 97.0f, 98.0f}},
    {{0.3f, 0.1f, 1.0f}, 1.0f, 0.437f, {98.0f, 97.0f, 139.0f}},
};
StageLight Stage41PlayerLights[2] = {kStage41PlayerLightStart[0], kStage41PlayerLightStart[1]};
float Stage41LastHeights[2] = {};

namespace {

// The gorge's axis, the light's source height and reach.
constexpr float kStg41AxisX = 200.0f, kStg41AxisZ = 0.0f;
constexpr float kStg41LightReach = 300.0f;
// The hunt's twelve hint rows.
constexpr int32_t kStg41HintRows = 12;

// Direction, the second and third words, the colour: A in slots 0, 2 and 3,
// B in slot 1.
const StageLight kStg41Lights[2] = {
    {{0.2f, -1.0f, 0.3f}, 1.0f, 0.3f, {1.0f, 1.0f, 1.0f}},
    {{0.2f, -1.0f, 0.3f}, 0.5f, 0.3f, {1.0f, 1.0f, 1.0f}},
};

// Ids 0 to 10: cues 0 to 10 of cue-sheet slot 5.
const SeEntry kStg41SeEntries[kStage41SeRows] = {
    {5, 0, 0, 0, 0, 0}, {5, 0, 0, 0, 1, 0}, {5, 0, 0, 0, 2, 0},  {5, 0, 0, 0, 3, 0},
    {5, 0, 0, 0, 4, 0}, {5, 0, 0, 0, 5, 0}, {5, 0, 0, 0, 6, 0},  {5, 0, 0, 0, 7, 0},
    {5, 0, 0, 0, 8, 0}, {5, 0, 0, 0, 9, 0}, {5, 0, 0, 0, 10, 0},
};
const SeTable kStg41SeTable = {kStage41SeRows, kStg41SeEntries};

// ---- Texture tables: the gorge's archive, the common two, the land's
// list; "bgtex41".

constexpr uint32_t kStg41TexCapacity = 64;
constexpr int kStg41LandPair = 3;
VxTexName gStg41ObjTex16[kStg41TexCapacity] = {};
VxTexName gStg41EffTex[kStg41TexCapacity] = {};
VxTexName gStg41ObjTexCommon[kStg41TexCapacity] = {};
VxTexName gStg41BgTex[kStg41TexCapacity] = {};
VxTexlist gStg41Lists[4] = {{gStg41ObjTex16, kStg41TexCapacity},
                            {gStg41EffTex, kStg41TexCapacity},
                            {gStg41ObjTexCommon, kStg41TexCapacity},
                            {gStg41BgTex, kStg41TexCapacity}};
TexlistPair gStg41Textures[5] = {{"objtex_stg16", &gStg41Lists[0]},
                                 {"efftex_common", &gStg41Lists[1]},
                                 {"objtex_common", &gStg41Lists[2]},
                                 {nullptr, nullptr},
                                 {nullptr, nullptr}};
TexlistPair gStg41Background[2] = {{"bgtex41", &gStg41Lists[3]}, {nullptr, nullptr}};

const char* Stg41Track() { return FindStageModuleString(StageModuleData::Music, 16); }
const char* Stg41Bank() { return kStage41Bank; }
const DeathZoneEntry* Stg41DeathZones() { return FindStageDeathZones(kStage41Number); }

// ---- Hooks: slots 0 to 6 from the defaults and slot 8 the flash, each only
// when empty.

constexpr int kStg41HookSlots[] = {kHookRingLoss, kHookSparkle, kHookItemPanel, 3, 4, kHookItemBoxBlast, kHookSkull};
CommonObjectHook gStg41FlashFilled = nullptr;

void Stg41InstallHooks() {
    const auto flash = reinterpret_cast<CommonObjectHook>(&CreateFlashKindEx);
    gStg41FlashFilled = nullptr;
    if (CommonObjectHooks[kHookFlash] == nullptr) {
        CommonObjectHooks[kHookFlash] = flash;
        gStg41FlashFilled = flash;
    }
}

void Stg41ReleaseHooks() {
    if (gStg41FlashFilled != nullptr && CommonObjectHooks[kHookFlash] == gStg41FlashFilled)
        CommonObjectHooks[kHookFlash] = nullptr;
    gStg41FlashFilled = nullptr;
}

FogData gStg41Fog{};
bool gStg41Hunt = false;

void Stg41AfterInitStep(int step) {
    switch (step) {
        case 12:
            // The fog task with the stage's file; the fog step then switches
            // it off unless it is held.
            StartFogTask("stg41_fog.bin", &gStg41Fog);
            break;
        case 14:
            // The hunt: its hint keys (twelve rows), its texts and piece lists.
            TakeStageHuntHints(kStage41Number, "stg41");
            if (HuntHintRows != nullptr) HuntHintRowCount = std::min(HuntHintRowCount, kStg41HintRows);
            LoadHintMessages("eh0041");
            gStg41Hunt = true;
            break;
        case 15:
            if (HintBoxMessageTable == nullptr) HintBoxMessageTable = LoadLanguageFile("bh0041");
            // The players' smoke (player 1's in two-player play), each only
            // when its slot is empty.
            if (GroundEffectTasks[kGroundSmoke][0] == nullptr) StartSmoke(0);
            if (TwoPlayerMode != 0 && GroundEffectTasks[kGroundSmoke][1] == nullptr) StartSmoke(1);
            break;
        default: break;
    }
}

void Stg41AfterFreeStep(int step) {
    // Before the messages go: the hint-box texts, the hint texts and the hunt.
    if (step != 1 || !gStg41Hunt) return;
    FreeHintBoxMessages();
    FreeHintMessages();
    ReleaseStageHuntHints(kStage41Number);
    HuntHintRows = nullptr;
    HuntHintRowCount = -1;
    gStg41Hunt = false;
}

Task* gStg41LightModelTask = nullptr;
bool gStg41ExecDone = false;

void Stg41LightModelDestructor(Task* task) {
    if (gStg41LightModelTask == task) gStg41LightModelTask = nullptr;
}

void Stg41OwnFree() {
    gStg41Fog = FogData{};
    gStg41ExecDone = false;
}

StageFrame Stg41MakeFrame() {
    StageFrame f{};
    f.stage = kStage41Number;
    f.logName = "stg41";
    f.order = StageFrameOrder::Module;
    f.backColourSet = true;
    f.backColours[0] = f.backColours[1] = f.backColours[2] = kStage41BackColour;
    f.viewportMask = Stage41ViewportMask;
    f.objectTextures = gStg41Textures;
    f.landPair = kStg41LandPair;
    f.backgroundTextures = gStg41Background;
    f.setMinimumEntries = 2048;
    f.objectList = Stage41ObjectList;
    f.defaultLights[0] = &kStg41Lights[0];
    f.defaultLights[1] = &kStg41Lights[1];
    f.playerLightExec = Stage41CalcLightForPlayer;
    f.lightFile = "stg41_light.bin";
    f.musicAfterLights = true;
    f.stageTrack = Stg41Track;
    f.startPaths = StartNoStagePaths;
    f.backgroundExec = Stage41BgExec;
    f.findDeathZones = Stg41DeathZones;
    f.noStageMotions = true;
    f.noPlayerRestore = true;
    f.hookSlots = kStg41HookSlots;
    f.hookSlotCount = int32_t(sizeof kStg41HookSlots / sizeof kStg41HookSlots[0]);
    f.installHooks = Stg41InstallHooks;
    f.releaseHooks = Stg41ReleaseHooks;
    f.fog = StageFogChoice::None;
    f.fogNotHeld = true;
    f.objectLightManager = true;
    f.messages = "mh0041";
    f.bank = Stg41Bank;
    f.seTable = &kStg41SeTable;
    f.afterInitStep = Stg41AfterInitStep;
    f.afterFreeStep = Stg41AfterFreeStep;
    f.ownFree = Stg41OwnFree;
    return f;
}
StageFrame gStg41Frame = Stg41MakeFrame();

float Stg41AxisDistance(const VxVector& p) {
    const float dx = p.x - kStg41AxisX, dz = p.z - kStg41AxisZ;
    return std::sqrt(std::max(0.0f, dx * dx + dz * dz));
}

// The eye of the viewport being handled, or false.
bool Stg41Eye(VxVector* eye) { return CameraEyeForPlayer(CurrentViewportIndex == 1 ? 1 : 0, eye); }

}  // namespace

uint8_t Stage41NextBand(uint8_t band, float y, float previousY) {
    if (y <= kStage41LowBandTop) return 1;
    if (y >= kStage41HighBandFloor) return 0;
    if (previousY < kStage41LowBandTop) return 0;
    if (previousY > kStage41HighBandFloor) return 1;
    return band;
}

uint32_t Stage41BandMask(uint8_t band, float x) {
    if (band == 1) return x < 580.0f ? 30u : 0x100000u;
    if (x < -275.0f) return 0xC00u;
    if (x < 900.0f) return 0x1400u;
    return 0x1C00u;
}

uint32_t Stage41ViewportMask(int32_t player, const VxVector& position, const VxVector& previous) {
    const int i = player == 1 ? 1 : 0;
    Stage41BandFlags[i] = Stage41NextBand(Stage41BandFlags[i], position.y, previous.y);
    return Stage41BandMask(Stage41BandFlags[i], position.x);
}

void Stage41CalcLightForPlayer(Task*) {
    const int players = TwoPlayerMode != 0 ? 2 : 1;
    for (int i = 0; i < players; ++i) {
        const ObjectWork* work = PlayerObjectWorks[i];
        if (work == nullptr) continue;
        const VxVector p = work->pos;
        if (p.y < kStage41HighBandFloor) {
            const float f = std::max(0.0f, (kStg41LightReach - Stg41AxisDistance(p)) / kStg41LightReach);
            const float g = 1.0f - f;
            // The slot takes the record as the last frame left it.
            SetStageLightRecord(kStage41PlayerLightSlot + i, &Stage41PlayerLights[i]);
            StageLight& r = Stage41PlayerLights[i];
            VxVector dir{p.x - kStg41AxisX, p.y - kStage41HighBandFloor, p.z};
            vxNormalize(&dir);
            r.dir[0] = dir.x, r.dir[1] = dir.y, r.dir[2] = dir.z;
            // The record's second word 1, its third the blend of 0.1 and 0.45.
            r.diffuse = 1.0f;
            r.ambient = 0.1f * f + 0.45f * g;
            r.rgb[0] = r.rgb[1] = 0.85f * f + 0.4f * g;
            r.rgb[2] = f + 0.5f * g;
            SetPlayerLightIndex(i, kStage41PlayerLightSlot + i);
        } else if (Stage41LastHeights[i] < kStage41HighBandFloor) {
            SetPlayerLightIndex(i, i);
        }
        Stage41LastHeights[i] = p.y;
    }
}

int32_t Stage41HumVolume(float distance) {
    if (distance <= 75.0f) return 125;
    if (distance >= 400.0f) return 0;
    return crt::FloatToInt((400.0f - distance) / 325.0f * 125.0f);
}

void Stage41BgExec(Task* task) {
    if (task == nullptr) return;
    const ObjectWork* p0 = PlayerObjectWorks[0];
    const ObjectWork* p1 = PlayerObjectWorks[1];
    if (p0 == nullptr && p1 == nullptr) return;
    const uint32_t key = SoundOwnerKey(task);
    constexpr int32_t kPriority = 1, kLife = 10;
    // The height of the player nearer the axis (player 0 only when strictly
    // nearer).
    const ObjectWork* nearer = p1 == nullptr                                             ? p0
                               : p0 == nullptr                                           ? p1
                               : Stg41AxisDistance(p0->pos) < Stg41AxisDistance(p1->pos) ? p0
                                                                                         : p1;
    const VxVector axis{kStg41AxisX, nearer->pos.y, kStg41AxisZ};
    PlaySoundEffectTimedAt(key + 5, &axis, kStage41SeAxis, kPriority, 70, kLife);
    VxVector eye{};
    const bool seen = Stg41Eye(&eye);
    auto volumeOf = [&](const VxVector& q) { return seen ? Stage41HumVolume(vxDistance(&q, &eye)) : 0; };
    const bool high = p0 != nullptr && p0->pos.y >= kStage41HighBandFloor;
    if (high) {
        PlaySoundEffectTimed(kStage41SeRoar, key + 0, kPriority, 0, kLife);
        SetSoundEffectVolume(volumeOf(VxVector{200.0f, 675.0f, 0.0f}), -1, key + 0);
        const VxVector wind{200.0f, 650.0f, 0.0f};
        PlaySoundEffectTimedAt(key + 1, &wind, kStage41SeHighWind, kPriority, 70, kLife);
        PlaySoundEffectTimed(kStage41SeHighAir, key + 6, kPriority, 0, kLife);
        SetSoundEffectVolume(70, -1, key + 6);
    } else {
        PlaySoundEffectTimed(kStage41SeRoar, key + 2, kPriority, 0, kLife);
        SetSoundEffectVolume(volumeOf(VxVector{200.0f, 75.0f, 0.0f}), -1, key + 2);
        const VxVector windA{200.0f, 50.0f, 0.0f}, windB{200.0f, 0.0f, 0.0f};
        PlaySoundEffectTimedAt(key + 3, &windA, kStage41SeLowWindA, kPriority, 70, kLife);
        PlaySoundEffectTimedAt(key + 4, &windB, kStage41SeLowWindB, kPriority, 75, kLife);
        PlaySoundEffectTimed(kStage41SeLowAir, key + 6, kPriority, 0, kLife);
        SetSoundEffectVolume(70, -1, key + 6);
    }
}

void Stage41Bg2Display(Task* task) {
    if (StageViewHidden() || task == nullptr || task->objectWork == nullptr) return;
    VxObject* node = Stg41Finds().ChunkNode(Stg41Data::LightModel);
    if (node == nullptr || node->chunkModel() == nullptr || vxPushMatrix() == 0) return;
    VxTexlist* saved = vxRenderState != nullptr ? vxRenderState->texlist : nullptr;
    const VxVector& at = task->objectWork->pos;
    vxTranslate(vxCurrentMatrix(), at.x, at.y, at.z);
    if (VxTexlist* list = Stg41Finds().Texlist(Stg41Data::LightTexlist, 1)) vxSetTexlist(list);
    else vxSetTexlist(&gStg41Lists[0]);
    vxResetChunkDrawState();
    vxDrawChunkModel(node->chunkModel());
    vxPopMatrix();
    if (vxRenderState != nullptr) vxRenderState->texlist = saved;
}

const SeTable* Stage41SeTable() { return &kStg41SeTable; }
const StageFrame& Stage41Frame() { return gStg41Frame; }
void Stg41Select() { SetCurrentMode(&Stage41Mode); }

void InitStage41() { RunStageInit(gStg41Frame); }

void FreeStage41() { RunStageFree(); }

int32_t Stage41ExecSetup() {
    // "Bg2Exec": the light model in the sorted pass, made once.
    if (!gStg41ExecDone) {
        gStg41ExecDone = true;
        Task* task = CreateTaskWithWorks(kTaskWorkObject, 2, &EmptyFunction, "Bg2Exec");
        if (task != nullptr && task->objectWork == nullptr) {
            FreeTask(task);
            task = nullptr;
        }
        if (task != nullptr) {
            task->objectWork->pos = kStage41LightModelAt;
            task->sortedDisplay = Stage41Bg2Display;
            task->destructor = Stg41LightModelDestructor;
            gStg41LightModelTask = task;
        }
    }
    if (StageModeTask != nullptr) StageModeTask->exec = &EmptyFunction;
    return 0;
}

namespace {
const StageDataNames kStg41StageDataRow = {kStage41Number,     {nullptr, nullptr},      {nullptr, nullptr},
                                           {nullptr, nullptr}, "korvaleDeathZones0041", nullptr};
}  // namespace

// Stage 41's entry in the stage list.
extern const StageModule Stg41Module = {.mode = {"stg41", Stg41Select, NoModeEpilog()},
                                        .dataNames = &kStg41StageDataRow};
