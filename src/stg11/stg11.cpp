#include "src/stg11/stg11.h"

#include <cstring>
#include <string>

#include "platform/win_debug.h"
#include "port/vx_math.h"
#include "port/vx_state.h"
#include "port/vx_texlist.h"
#include "port/vx_view.h"
#include "src/kernel/main_gc.h"
#include "src/kernel/particlecore.h"
#include "src/kernel/stage_data.h"
#include "src/kernel/stage_module.h"
#include "src/kernel/texture.h"
#include "src/kernel/vx_sortqueue.h"
#include "src/object/ef_ground.h"
#include "src/object/ef_tint.h"
#include "src/object/o_itembox.h"
#include "src/object/objects.h"
#include "src/object/stage_lights.h"
#include "src/player/player.h"
#include "src/player/score.h"
#include "src/sound/adx.h"
#include "src/sound/sound.h"
#include "src/stagecommon/light_bomb_display.h"
#include "src/stagecommon/object_list.h"
#include "src/stagecommon/stage_helpers.h"
#include "src/stagecommon/stage_module_parts.h"
#include "src/stagecommon/stage_motions.h"
#include "src/stagecommon/stage_skeleton.h"
#include "src/stg11/light_bomb.h"
#include "src/stg11/lock_shutters.h"
#include "src/stg11/stg11_data.h"

ModeDescriptor Stg11Mode = {{'S', 'T', 'G', '1', '1', ' ', ' ', ' '}, ModeKindPlay, Stg11Init, Stg11Free, Stg11Exec};

Task* StageBgTask = nullptr;

const LandVisibilityColour kStg11VisibilityColours[kStg11VisibilityRows] = {
    {0xFF000000u, 0xFFFFFFFFu}, {0xFF00FFFFu, 0x2},   {0xFFFF0000u, 0x6},   {0xFF0000FFu, 0x4},
    {0xFFFF00FFu, 0xC},         {0xFFFFFF00u, 0x8},   {0xFF00FF00u, 0x18},  {0xFFFF8A00u, 0x10},
    {0xFFFF8AFFu, 0x30},        {0xFF590087u, 0x60},  {0xFF871F00u, 0x60},  {0xFF00A061u, 0xC0},
    {0xFFE53D54u, 0x180},       {0xFF2B2B62u, 0x300}, {0xFF5788B0u, 0x600}, {0xFFB40058u, 0x400},
};

namespace {

StageFrame gStg11Frame{};
std::string gStg11MotionListName;

// ---- Object list

ObjectListRow gStg11ListRows[kStg11ObjectRows] = {};
ObjectList gStg11ObjectList = {0, nullptr};

// ---- Texture tables: the stage's archive, the common two, the land's list

constexpr uint32_t kStg11TexCapacity = 64;
VxTexName gStg11ObjTex[kStg11TexCapacity] = {};
VxTexName gStg11EffTexCommon[kStg11TexCapacity] = {};
VxTexName gStg11ObjTexCommon[kStg11TexCapacity] = {};
VxTexlist gStg11Lists[3] = {{gStg11ObjTex, kStg11TexCapacity},
                            {gStg11EffTexCommon, kStg11TexCapacity},
                            {gStg11ObjTexCommon, kStg11TexCapacity}};
TexlistPair gStg11Textures[5] = {{"objtex_stg11", &gStg11Lists[0]},
                                 {"efftex_common", &gStg11Lists[1]},
                                 {"objtex_common", &gStg11Lists[2]},
                                 {nullptr, nullptr},
                                 {nullptr, nullptr}};

// ---- Stage data the frame asks for

// Ids 0x00-0x0A: cues 0-10 of slot 5; 0x0B-0x0D: cues 51-53 of slot 5; 0x0E:
// cue 0 of slot 6; the caller's priority, no flags, the default range.
const SeEntry kStg11SeRows[15] = {
    {5, 0, 0, 0, 0, 0},  {5, 0, 0, 0, 1, 0},  {5, 0, 0, 0, 2, 0},  {5, 0, 0, 0, 3, 0},  {5, 0, 0, 0, 4, 0},
    {5, 0, 0, 0, 5, 0},  {5, 0, 0, 0, 6, 0},  {5, 0, 0, 0, 7, 0},  {5, 0, 0, 0, 8, 0},  {5, 0, 0, 0, 9, 0},
    {5, 0, 0, 0, 10, 0}, {5, 0, 0, 0, 51, 0}, {5, 0, 0, 0, 52, 0}, {5, 0, 0, 0, 53, 0}, {6, 0, 0, 0, 0, 0},
};
const SeTable kStg11SeTable = {15, kStg11SeRows};

// Direction, then the diffuse and the ambient scale, then the colour.
const StageLight kStg11Lights[2] = {
    {{0.3f, 0.1f, 1.0f}, 1.0f, 0.3f, {1.0f, 1.0f, 1.0f}},
    {{0.3f, 0.1f, 1.0f}, 0.5f, 0.3f, {1.0f, 1.0f, 1.0f}},
};
const StageLight* const kStg11LightPair[2] = {&kStg11Lights[0], &kStg11Lights[1]};

const char* Stg11Track() { return FindStageModuleString(StageModuleData::Music, kStg11Stage); }
const char* Stg11Bank() { return StageBankName(kStg11Stage); }
const DeathZoneEntry* Stg11DeathZones() { return FindStageDeathZones(kStg11Stage); }

// The picture's file name: the NUL-ended string the stage data holds under the
// item's name (the item's name is the symbol, not the file), taken only when
// it ends inside the data module. A test's own name stands in for it.
const char* Stg11Picture() {
    constexpr Stg11Data item = Stg11Data::VisibilityPicture;
    if (const void* own = Stg11Finds().Overridden(item)) return static_cast<const char*>(own);
    const char* text = static_cast<const char*>(FindStageData(Stg11Finds().Name(item)));
    size_t size = 0;
    const uint8_t* base = DataModuleImage(&size);
    const auto b = reinterpret_cast<uintptr_t>(base), a = reinterpret_cast<uintptr_t>(text);
    if (text == nullptr || base == nullptr || a < b || a - b >= size ||
        std::memchr(text, 0, size - (a - b)) == nullptr) {
        Stg11Finds().SayMissing(item, " is missing or does not fit the data module: the stage has no visibility map\n");
        return nullptr;
    }
    return text;
}
const LandVisibilityColour* Stg11Colours(bool, int32_t* rows) {
    *rows = kStg11VisibilityRows;
    return kStg11VisibilityColours;
}

// ---- Hooks: slot 10 the glow sphere, when empty

constexpr int kHookGlowSphere = 10;
static_assert(kHookGlowSphere < kCommonObjectHookCount, "the glow sphere has its slot");

CommonObjectHook gStg11GlowFilled = nullptr;
void Stg11InstallHooks() {
    const auto glow = reinterpret_cast<CommonObjectHook>(&DrawGlowSphere);
    gStg11GlowFilled = nullptr;
    if (CommonObjectHooks[kHookGlowSphere] == nullptr) {
        CommonObjectHooks[kHookGlowSphere] = glow;
        gStg11GlowFilled = glow;
    }
}
void Stg11ReleaseHooks() {
    if (gStg11GlowFilled != nullptr && CommonObjectHooks[kHookGlowSphere] == gStg11GlowFilled)
        CommonObjectHooks[kHookGlowSphere] = nullptr;
    gStg11GlowFilled = nullptr;
}

// ---- Steps of the stage's own

void Stg11AfterInitStep(int step) {
    // 2: the camera-facing particles blend their own way in the dark base.
    if (step == 2) ParticleBlendOverride = 1;
    // 12: the background task becomes the stage's; spot lights attenuate.
    if (step == 12) {
        if (StageBgTask == nullptr) StageBgTask = StageFrameNow.backgroundTask;
        VxLightAttenCode = kBaseLightShaderMode;
    }
}

void Stg11Extras() { KeepBaseSmokeTask(); }

void Stg11OwnFree() { EndStagePlayerMotions(); }

StageFrame Stg11MakeFrame() {
    StageFrame f{};
    f.stage = kStg11Stage;
    f.logName = "stg11";
    f.order = StageFrameOrder::Skeleton;
    f.sortQueueCapacity = kStg11SortQueue;
    f.lightCentreMode = true;
    f.visibilityPicture = Stg11Picture;
    f.visibilityColours = Stg11Colours;
    f.visibilityOrigin = kStg11VisibilityOrigin;
    f.visibilityCell = kStg11VisibilityCell;
    f.objectTextures = gStg11Textures;
    f.landPair = 3;
    f.setMinimumEntries = 2048;
    f.objectList = Stg11ObjectList;
    f.defaultLights[0] = &kStg11Lights[0];
    f.defaultLights[1] = &kStg11Lights[1];
    f.lightFile = "stg11_light.bin";
    // The stage's stream in every play: no demo track, no two-player starter.
    f.demoTrack = Stg11Track;
    f.stageTrack = Stg11Track;
    // The background task is made at step 1, ahead of the land's tasks in the
    // level-1 ring: the frame puts the stage lights out at its start, and the
    // land is drawn in the main pass of each view, so the background's display
    // places the spot lights there before the land is drawn (after the
    // camera, level 0, has set the view).
    f.backgroundFirst = true;
    f.backgroundExec = Stage11BgExec;
    f.backgroundDisplay = Stage11BgDisplay;
    f.backgroundRelease = Stage11BgDestructor;
    f.findDeathZones = Stg11DeathZones;
    f.installHooks = Stg11InstallHooks;
    f.releaseHooks = Stg11ReleaseHooks;
    f.fog = StageFogChoice::FilesOnly;
    f.fogFile = "stg11_fog.bin";
    f.objectLightManager = true;
    f.messages = "mh0011";
    f.hintBoxes = "bh0011";
    f.bank = Stg11Bank;
    f.seTable = &kStg11SeTable;
    f.extras = Stg11Extras;
    f.afterInitStep = Stg11AfterInitStep;
    f.ownFree = Stg11OwnFree;
    return f;
}

// A direction turned about Y by the angle.
VxVector TurnedAboutY(const VxVector& v, int32_t angle) {
    VxMatrix turn;
    vxIdentityMatrix(&turn);
    vxRotateY(&turn, angle);
    VxVector out{};
    vxTransformVector(&v, &out, &turn);
    return out;
}

// A spot light of the base in its slot: kind 2, cone, attenuation and colour.
VxLight* BaseSpotLight(int slot, float cone, const float atten[3], float r, float g, float b) {
    VxLight* light = vxLightTable[slot];
    vxInitLightSpot(light, 2, cone);
    for (int i = 0; i < 3; ++i) light->atten[i] = atten[i];
    vxSetLightColor(slot, r, g, b);
    return light;
}

void LoadBaseLight(int slot, VxLight* light, const VxVector& at, const VxVector& dir) {
    light->pos[0] = at.x, light->pos[1] = at.y, light->pos[2] = at.z;
    light->dir[0] = dir.x, light->dir[1] = dir.y, light->dir[2] = dir.z;
    VxActiveLightMask |= vxLightMaskBits[slot];
    vxUploadLightIndex(slot);
}

// The alarm's lights: slot, cone, colour, view-space position, direction and
// turn a frame.
struct AlarmLight {
    int slot;
    float cone;
    float colour[3];
    VxVector at;
    VxVector dir;
    int32_t turnPerFrame;
};
constexpr float kAlarmAtten[3] = {1.0f, 0.00125f, 0.0f};
const AlarmLight kAlarmLights[2] = {
    {2, 35.0f, {1.0f, 0.1f, 0.3f}, {0.0f, -10.0f, 100.0f}, {0.0f, -0.2f, 1.0f}, 768},
    {3, 30.0f, {1.0f, 0.3f, 0.1f}, {0.0f, -50.0f, 0.0f}, {0.0f, -0.1f, 1.0f}, -1136},
};

bool SlotHeldByFlash(int slot) { return (LightBombMask & (1u << slot)) != 0; }

}  // namespace

const SeTable* Stg11SeTable() { return &kStg11SeTable; }
const StageLight* const* Stg11DefaultLights() { return kStg11LightPair; }

void KeepBaseSmokeTask() {
    if (GroundEffectTasks[kGroundBrokenDownSmoke][0] == nullptr) StartBrokenDownSmoke(0);
}

void PlacePlayerSpotLight(int slot, const ObjectWork* player) {
    if (player == nullptr || slot < 0 || slot >= kVxLightCount) return;
    constexpr float kPlayerAtten[3] = {1.0f, 0.0f, 5.8333e-05f};
    VxLight* light = BaseSpotLight(slot, 35.0f, kPlayerAtten, 1.0f, 1.0f, 0.8f);
    VxVector d{-1.0f, -0.05f, 0.0f};
    vxNormalize(&d);
    const VxVector turned = TurnedAboutY(d, int32_t(0x8000 - player->ang.y));
    VxVector dir{};
    vxTransformVector(&turned, &dir, nullptr);
    const VxVector above{player->pos.x, player->pos.y + 10.0f, player->pos.z};
    VxVector at{};
    vxTransformPoint(nullptr, &at, &above);
    at = VecSub(at, VecScale(dir, 8.0f));
    LoadBaseLight(slot, light, at, dir);
}

bool Stage11AlarmOn() {
    const uint32_t flags = ShutterFlags();
    auto bit = [flags](int n) { return (flags >> n) & 1u; };
    return (bit(kAlarmAOnBit) != 0 && bit(kAlarmAOffBit) == 0) || (bit(kAlarmBOnBit) != 0 && bit(kAlarmBOffBit) == 0);
}

void Stage11BgExec(Task* task) {
    CreateShutManTask();
    // The alarm's turning on and off in the debug output (the task's action
    // byte keeps whether it was on).
    if (ObjectWork* o = task != nullptr ? task->objectWork : nullptr) {
        const uint8_t on = Stage11AlarmOn() ? 1 : 0;
        if (on != o->action) {
            o->action = on;
            win::OutputDebugString(on != 0 ? "stg11 alarm: on\n" : "stg11 alarm: off\n");
        }
    }
    if (Stage11AlarmOn() && GlobalFrameCounter % kAlarmSirenEvery == 0)
        PlaySoundEffectTimed(kAlarmSirenEffect, SoundOwnerKey(task != nullptr ? task->objectWork : nullptr), 1, 0,
                             kAlarmSirenFrames);
    if (IsShutterFlagSet(kShutterHintBit) == 0) {
        SetShutterFlag(kShutterHintBit);
        if (LiveCounters.minutes == 0 && LiveCounters.seconds == 0 && LiveCounters.frames < 10)
            PlayVoice(0, kLockHintVoice);
    }
}

void Stage11BgDisplay(Task*) {
    if (PlayerObjectWorks[0] != nullptr) PlacePlayerSpotLight(1, PlayerObjectWorks[0]);
    const bool alarm = Stage11AlarmOn();
    for (const AlarmLight& a : kAlarmLights) {
        // A slot a live flash holds stays the flash's until its end.
        if (SlotHeldByFlash(a.slot)) continue;
        if (!alarm) {
            VxActiveLightMask &= ~vxLightMaskBits[a.slot];
            continue;
        }
        VxLight* light = BaseSpotLight(a.slot, a.cone, kAlarmAtten, a.colour[0], a.colour[1], a.colour[2]);
        VxVector d = a.dir;
        vxNormalize(&d);
        const int32_t turn = int32_t((GlobalFrameCounter * uint32_t(a.turnPerFrame)) % 0x8000u);
        LoadBaseLight(a.slot, light, a.at, TurnedAboutY(d, turn));
    }
    PlaceLiveFlashLights();
}

void PlaceLiveFlashLights() {
    for (int slot = kLightBombFirstSlot; slot <= kLightBombLastSlot; ++slot)
        if (Task* flash = LightBombSlots[slot]; flash != nullptr && SlotHeldByFlash(slot)) LightBombDisplay(flash);
}

void Stage11BgDestructor(Task* task) {
    for (int slot = 1; slot <= 4; ++slot) VxActiveLightMask &= ~vxLightMaskBits[slot];
    VxLightAttenCode = kDefaultLightShaderMode;
    if (StageBgTask == task) StageBgTask = nullptr;
}

const ObjectList* Stg11ObjectList() {
    BuildStageObjectList(&gStg11ObjectList, gStg11ListRows, kStg11Rows, kStg11ObjectRows, kStg11ObjectLoads,
                         kStg11ObjectLoadCount, FindBaseRowLoad);
    return &gStg11ObjectList;
}

const StageFrame& Stg11Frame() { return KeepStageFrame(&gStg11Frame, &gStg11MotionListName, Stg11MakeFrame); }

void Stg11Select() {
    // Without the land table or the land's texture list the stage cannot be
    // built: refused as without its mode file, before anything is made.
    if (!StageFrameCanBuild(Stg11Frame())) {
        CurrentModeRow = nullptr;
        return;
    }
    SetCurrentMode(&Stg11Mode);
}

void Stg11Init() {
    Stg11Frame();
    RunStageInit(gStg11Frame);
    // Last, in every case: every explosion may light a flash.
    ExplosionHook = SpawnLightBomb;
}

void Stg11Free() {
    ExplosionHook = nullptr;
    RunStageFree();
    ParticleBlendOverride = 0;
}

int32_t Stg11Exec() { return StageExecStartFogNoFile(); }

namespace {
const StageDataNames kStg11StageDataRow = {kStg11Stage,        {nullptr, nullptr},   {nullptr, nullptr},
                                           {nullptr, nullptr}, kStg11DeathZonesName, nullptr};
}  // namespace

// Stage 11's entry in the stage list.
extern const StageModule Stg11Module = {.mode = {"stg11", Stg11Select, NoModeEpilog()},
                                        .dataNames = &kStg11StageDataRow};
