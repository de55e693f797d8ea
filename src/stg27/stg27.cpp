#include "src/stg27/stg27.h"

#include <cmath>
#include <cstdio>
#include <cstring>
#include <string>

#include "platform/crt.h"
#include "platform/win_debug.h"
#include "port/qtx_datadll.h"
#include "port/vx_math.h"
#include "port/vx_state.h"
#include "port/vx_texlist.h"
#include "port/vx_view.h"
#include "src/enemy/explosion/explosion.h"
#include "src/kernel/file_ctl.h"
#include "src/kernel/game_flow.h"
#include "src/kernel/say_once.h"
#include "src/kernel/stage_data.h"
#include "src/kernel/stage_module.h"
#include "src/kernel/texture.h"
#include "src/kernel/vx_sortqueue.h"
#include "src/kernel/world_freeze.h"
#include "src/land/c_colli.h"
#include "src/land/land.h"
#include "src/land/pathctrl.h"
#include "src/object/ef_fog.h"
#include "src/object/ef_tint.h"
#include "src/object/o_dynamite.h"
#include "src/object/objects.h"
#include "src/object/set.h"
#include "src/object/stage_lights.h"
#include "src/player/player.h"
#include "src/sound/sound.h"
#include "src/stagecommon/bridges.h"
#include "src/stagecommon/laser_fence.h"
#include "src/stagecommon/light_bomb_display.h"
#include "src/stagecommon/object_list.h"
#include "src/stagecommon/security_cameras.h"
#include "src/stagecommon/stage_helpers.h"
#include "src/stagecommon/stage_motions.h"
#include "src/stagecommon/stage_skeleton.h"
#include "src/stagecommon/station_shutter.h"
#include "src/stg27/fog_colour_zone.h"
#include "src/stg27/props27.h"
#include "src/stg27/stg27_bg.h"
#include "src/stg27/stg27_capsule_bomb.h"
#include "src/stg27/stg27_data.h"
#include "src/stg27/stg27_steps.h"

ModeDescriptor Stage27Mode = {
    {'S', 'T', 'G', '2', '7', ' ', ' ', ' '}, ModeKindPlay, InitStage27, FreeStage27, Stage27Exec};

// Direction, then the diffuse and the ambient scale, then the colour: the
// same two records as stage 24's.
const StageLight kStage27DefaultLights[2] = {
    {{0.3f, 0.1f, 1.0f}, 1.0f, 0.45f, {1.0f, 1.0f, 1.0f}},
    {{0.3f, 0.1f, 1.0f}, 0.5f, 0.43f, {1.0f, 1.0f, 1.0f}},
};

float LightBombLevel = 0.0f;
Task* stg27::LightBombSlots[stg27::kLightBombSlotEnd] = {};
uint32_t stg27::LightBombInUse = 0;
uint8_t LightMarkerNear[2] = {0, 0};

namespace {

constexpr int kStage = 27;

// The bridges and decorations: the rails hang under a light marker and go
// with the deck; no fall sound; the glow drawn with fog off.
const BridgeStage kStage27Bridges = {kStage, BridgeRails::UnderMarker, KazObjLayout::Six, true, -1, &AttachLightMarker};
void LoadBridge27(Task* task) { LoadObjectBridge(task, kStage27Bridges); }
void LoadBridgeDyna27(Task* task) { LoadObjectBridgeDyna(task, kStage27Bridges); }
void LoadKazObj27(Task* task) { LoadObjectKazObj(task, kStage27Bridges); }

// A quarter turn in angle units: the fog factor is sin(a x 90 degrees).
constexpr float kStg27QuarterTurn = 16384.0f;

// ---- Object list: 80 rows ----

// Rows 0-64 are the common objects and enemies, found by name (a kind the
// program does not have yet keeps to its range); rows 65-79 are the stage's
// own kinds, which keep to their range until the program has them. The enemy
// rows whose kinds have no name yet carry names of our own.
struct Stg27RowSpec {
    const char* name;
    uint8_t workFlags;
    uint16_t flags;
    float spawn;        // the spawn distance (0: the default range)
    TaskCallback load;  // the stage's own kinds: the loader, or null (the placeholder)
    bool common;
};
constexpr float Sq27(float d) { return d * d; }
const Stg27RowSpec kStg27Rows[kStage27ObjectRows] = {
    {"RING", 0x02, 0x0010, 0, nullptr, true},
    {"RING_LINEAR", 0x02, 0x0020, 0, nullptr, true},
    {"RING_CIRCLE", 0x02, 0x0020, 0, nullptr, true},
    {"SPRA", 0x02, 0, 0, nullptr, true},
    {"SPRB", 0x02, 0, 0, nullptr, true},
    {"3SPRING", 0x02, 0, 0, nullptr, true},
    {"BIGJUMP", 0x06, 0, 0, nullptr, true},
    {"KASOKU", 0x02, 0, 0, nullptr, true},
    {"SAVEPOINT", 0x0E, 0, 0, nullptr, true},
    {"SWITCH", 0x02, 0, 0, nullptr, true},
    {"ITEMBOX", 0x02, 0x0030, 0, nullptr, true},
    {"ITEMBOXAIR", 0x02, 0x0030, 0, nullptr, true},
    {"ITEMBOXBALLOON", 0x02, 0x0030, 0, nullptr, true},
    {"LEVUPDAI", 0x02, 0, 0, nullptr, true},
    {"GOALRING", 0x02, 0x0001, 1100, nullptr, true},
    {"GEMSTONE", 0x02, 0x0004, 0, nullptr, true},
    {"UDREEL", 0x02, 0, 0, nullptr, true},
    {"ORI", 0x02, 0x0001, 1100, nullptr, true},
    {"DYNAMITE", 0x02, 0x0001, 1100, nullptr, true},
    {"CONTWOOD", 0x02, 0, 0, nullptr, true},
    {"CONTIRON", 0x02, 0, 0, nullptr, true},
    {"ROCKET", 0x06, 0, 0, nullptr, true},
    {"ROCKETMISSSILE", 0x06, 0, 0, nullptr, true},
    {"SCHBOX", 0x02, 0, 0, nullptr, true},
    {"HINTBOX", 0x02, 0, 0, nullptr, true},
    {"MSGER", 0x03, 0, 0, nullptr, true},
    {"SSS", 0x03, 0, 0, nullptr, true},
    {"SOLIDBOX", 0x02, 0, 0, nullptr, true},
    {"DMYOBJ", 0x02, 0, 0, nullptr, true},
    {"SOAP SW", 0x02, 0, 0, nullptr, true},
    {"SKULL", 0x02, 0, 0, nullptr, true},
    {"PSKULL", 0x03, 0, 0, nullptr, true},
    {"POMUPIPE", 0x02, 0, 0, nullptr, true},
    {"MINIMAL", 0x02, 0, 0, nullptr, true},
    {"WSMMLS", 0x02, 0, 0, nullptr, true},
    {"CONTPOMU", 0x02, 0, 0, nullptr, true},
    {"STOPLSD", 0x02, 0, 0, nullptr, true},
    {"BRAKDAI", 0x06, 0x0001, 1000, nullptr, true},
    {"VAZEDID", 0x06, 0, 0, nullptr, true},
    {"KDWARPHOLE", 0x02, 0x0004, 0, nullptr, true},
    {"KDDOOR", 0x06, 0, 0, nullptr, true},
    {"KDITEMBOX", 0x02, 0x0030, 0, nullptr, true},
    {"KDDRNGL", 0x02, 0x0020, 0, nullptr, true},
    {"KDDRNGC", 0x02, 0x0020, 0, nullptr, true},
    {"KDSPRING", 0x02, 0, 0, nullptr, true},
    {"KDSPRINGB", 0x02, 0, 0, nullptr, true},
    {"SPHERE", 0x02, 0, 0, nullptr, true},
    {"CCYL", 0x02, 0, 0, nullptr, true},
    {"CCUBE", 0x02, 0, 0, nullptr, true},
    {"CWALL", 0x02, 0, 0, nullptr, true},
    {"CCIRCLE", 0x02, 0, 0, nullptr, true},
    {"MODMOD", 0x02, 0, 0, nullptr, true},
    {"EFFOBJ0", 0x02, 0, 0, nullptr, true},
    {"EFLENSF0", 0x02, 0x0002, 0, nullptr, true},
    {"BUNCHIN", 0x06, 0, 0, nullptr, true},
    {"IRONBALL2", 0x02, 0, 0, nullptr, true},
    {"E STG27 A", 0x02, 0x0004, 0, nullptr, true},
    {"E GOLD", 0x02, 0x0004, 0, nullptr, true},
    {"E STG27 B", 0x02, 0x0004, 0, nullptr, true},
    {"E PATH", 0x02, 0x0004, 0, nullptr, true},
    {"E STG27 C", 0x02, 0x0004, 0, nullptr, true},
    {"LINKLINK", 0x02, 0, 0, nullptr, true},
    {"LIGHT SW", 0x02, 0, 0, nullptr, true},
    {"STOPLOCKON", 0x02, 0x0001, 800, nullptr, true},
    // Carries its 800 without flag 1, so the range is not used.
    {"E STG27 D", 0x02, 0x0004, 800, nullptr, true},
    {"BRIDGE", 0x06, 0, 0, &LoadBridge27, false},
    {"LAZER", 0x06, 0, 0, &LoadLaserFence, false},
    {"FOGCOL", 0x02, 0, 0, &LoadObjectFogColour, false},
    {"STEP", 0x06, 0x0001, 1000, stg27::LoadObjectStep, false},
    {"BRIDGE_DYNA", 0x02, 0, 0, &LoadBridgeDyna27, false},
    {"SHUTTER", 0x02, 0x0001, 1000, station_shutter::LoadObjectShutter27, false},
    {"LASTSTEP", 0x06, 0x0001, 1000, stg27::LoadObjectLastStep, false},
    {"CONT", 0x02, 0, 0, &LoadObjectCont, false},
    {"CAMV", 0x02, 0, 0, &LoadObjectCamV, false},
    {"CAMH", 0x02, 0, 0, &LoadObjectCamH, false},
    {"CAPSULEBOMB", 0x02, 0x0001, 1200, stg27::LoadObjectCapsuleBomb, false},
    {"KAZOBJ", 0x02, 0x0001, 1000, &LoadKazObj27, false},
    {"SPARK", 0x02, 0, 0, &LoadObjectSpark, false},
    {"REDLA", 0x02, 0x0001, 1000, &LoadObjectRedLampA, false},
    {"REDLB", 0x02, 0x0001, 1000, &LoadObjectRedLampB, false},
};

ObjectListRow gStg27Rows[kStage27ObjectRows] = {};
ObjectList gStg27ObjectList = {0, nullptr};

void BuildStg27ObjectList() {
    if (gStg27ObjectList.rows != nullptr) return;
    for (int i = 0; i < kStage27ObjectRows; ++i) {
        const Stg27RowSpec& r = kStg27Rows[i];
        TaskCallback load = r.common ? FindObjectLoadFunction(r.name) : r.load;
        if (load == nullptr && !r.common) load = &PlaceholderObjectExec;
        gStg27Rows[i] = {r.workFlags, 2, r.flags, Sq27(r.spawn), load, r.name};
    }
    gStg27ObjectList = {kStage27ObjectRows, gStg27Rows};
}

// ---- Effect table: 24 rows, cues 0-23 of cue-sheet slot 5 ----

constexpr SeEntry Stg27Row5(int16_t cue) { return {5, 0, 0, 0, cue, 0}; }
const SeEntry kStg27SeRows[24] = {
    Stg27Row5(0),  Stg27Row5(1),  Stg27Row5(2),  Stg27Row5(3),  Stg27Row5(4),  Stg27Row5(5),
    Stg27Row5(6),  Stg27Row5(7),  Stg27Row5(8),  Stg27Row5(9),  Stg27Row5(10), Stg27Row5(11),
    Stg27Row5(12), Stg27Row5(13), Stg27Row5(14), Stg27Row5(15), Stg27Row5(16), Stg27Row5(17),
    Stg27Row5(18), Stg27Row5(19), Stg27Row5(20), Stg27Row5(21), Stg27Row5(22), Stg27Row5(23),
};
const SeTable kStg27SeTable = {24, kStg27SeRows};

// ---- Texture tables ----

constexpr uint32_t kStg27TexCapacity = 64;
VxTexName gObjTexStg27[kStg27TexCapacity] = {};
VxTexName gEffTexCommon27[kStg27TexCapacity] = {};
VxTexName gObjTexCommon27[kStg27TexCapacity] = {};
VxTexName gBgTex27[kStage27BackgroundTextures] = {};
VxTexlist gStg27Lists[4] = {{gObjTexStg27, kStg27TexCapacity},
                            {gEffTexCommon27, kStg27TexCapacity},
                            {gObjTexCommon27, kStg27TexCapacity},
                            {gBgTex27, kStage27BackgroundTextures}};
TexlistPair gStg27ObjectTextures[5] = {{"objtex_stg27", &gStg27Lists[0]},
                                       {"efftex_common", &gStg27Lists[1]},
                                       {"objtex_common", &gStg27Lists[2]},
                                       {nullptr, nullptr},
                                       {nullptr, nullptr}};
TexlistPair gStg27BackgroundTextures[2] = {{"bgtex27", &gStg27Lists[3]}, {nullptr, nullptr}};

// The land texture table's model lists, taking their textures from
// "bgtex27" by name: the distant scene's list, then the data module's poison,
// "_uv" and "_light" lists; a missing one is left out (a null ends the list).
TexlistGroupEntry gStg27BackgroundGroup[6] = {};
TexlistTableEntry gStg27BackgroundGroups[2] = {gStg27BackgroundGroup, nullptr};

void BindStg27Textures(VxTexlist*) {
    for (int i = 0; i < kStage27BackgroundTextures; ++i) gBgTex27[i] = {kStage27BackgroundTextureNames[i], 0, {}};
    Stage27TakeData();
    const Stage27BgData& d = Stage27DataNow;
    int slot = 0;
    for (auto& g : gStg27BackgroundGroup) g = nullptr;
    gStg27BackgroundGroup[slot++] = Stage27DistantTexlist();
    if (d.texPoison != nullptr) gStg27BackgroundGroup[slot++] = d.texPoison;
    if (d.texUv != nullptr) gStg27BackgroundGroup[slot++] = d.texUv;
    if (d.texLight != nullptr) gStg27BackgroundGroup[slot++] = d.texLight;
}

const char* Stg27Track() { return FindStageModuleString(StageModuleData::Music, kStage); }
const char* Stg27Bank() { return StageBankName(kStage); }
const char* Stg27Picture() { return FindStageModuleString(StageModuleData::VisibilityPicture, kStage); }

const LandVisibilityColour kStg27VisibilityColours[9] = {
    {0xFF000000u, 0xFFFFFFFFu}, {0xFFFF0000u, 0x00000222u}, {0xFFFFFF00u, 0x00000666u},
    {0xFF00FFFFu, 0x00000044u}, {0xFF0000FFu, 0x000000CCu}, {0xFFFF00FFu, 0x00000088u},
    {0xFF00FF00u, 0x00000198u}, {0xFFFF6400u, 0x00000110u}, {0xFF006400u, 0x00000330u},
};
const LandVisibilityColour* Stg27VisibilityColours(bool, int32_t* rows) {
    *rows = 9;
    return kStg27VisibilityColours;
}

void Stg27StartPaths() { StartNoStagePaths(); }

const DeathZoneEntry* Stg27DeathZones() { return FindStageDeathZonesOrSay(kStage, "stg27"); }

constexpr int16_t kStg27MotionId = 86, kStg27MotionNodes = 33;
StageExtraMotion gStg27Motion{kStg27MotionId, kStg27MotionNodes, {}, false};

constexpr const char* kStg27LightFile = "stg27_light.bin";

// Fog B: the normal fog; fog A is the frame's record, the fog task's file.
FogData gStg27FogB = {};

// The flash level L and its smoothed value S.
float gFlashLevel = 0.0f;
float gFlashSmooth = 0.0f;

void Stg27ClearLighting() {
    gFlashLevel = 0.0f;
    gFlashSmooth = 0.0f;
    LightBombLevel = 0.0f;
    DynamiteBlastCount = 0;
    for (Task*& slot : stg27::LightBombSlots) slot = nullptr;
    stg27::LightBombInUse = 0;
    LightMarkerNear[0] = LightMarkerNear[1] = 0;
    Stage27ForgetMarkers();
}

void Stg27Extras() {
    AddStage27PlayerMotions();
    // Fog B beside the frame's fog A.
    LoadFogFile("stg27_fogB.bin", &gStg27FogB);
    FogControl.a = &gStg27FogB;
    FogControl.b = &StageFrameNow.fog;
    FogControl.blend = 0.0f;
    ExplosionHook = &Stage27LightBombHook;
    LoadExplosionTextures();
}

void Stg27OwnFree() {
    RemoveStage27PlayerMotions();
    Stage27ForgetData();
    for (auto& g : gStg27BackgroundGroup) g = nullptr;
}

StageFrame Stg27MakeFrame() {
    StageFrame f{};
    f.stage = kStage;
    f.logName = "stg27";
    f.sortQueueCapacity = kStage27SortQueue;
    f.visibilityPicture = Stg27Picture;
    f.visibilityColours = Stg27VisibilityColours;
    f.visibilityOrigin = {-1850.0f, 0.0f, 343.674f};
    f.visibilityCell = {13.229f, 0.0f, 13.0612f};
    f.objectTextures = gStg27ObjectTextures;
    f.landPair = 3;
    f.backgroundTextures = gStg27BackgroundTextures;
    f.backgroundGroups = gStg27BackgroundGroups;
    f.setMinimumEntries = 2048;
    f.objectList = Stage27ObjectList;
    f.defaultLights[0] = &kStage27DefaultLights[0];
    f.defaultLights[1] = &kStage27DefaultLights[1];
    f.lightFile = kStg27LightFile;
    f.stageTrack = Stg27Track;
    f.startPaths = Stg27StartPaths;
    // The background task is made first in the level-1 ring, ahead of the
    // land's tasks: the frame puts the stage lights out at its start, so its
    // display places the headlight and the light bombs' lights before the land
    // is drawn.
    f.backgroundFirst = true;
    f.backgroundExec = stg27::BgStart;
    f.backgroundDisplay = stg27::BgDisplay;
    f.backgroundSortedDisplay = stg27::LandGlowDisplay;
    f.backgroundRelease = stg27::BgDestroy;
    f.fog = StageFogChoice::StartTask;
    f.fogFile = "stg27_fog.bin";
    f.objectLightManager = false;
    f.messages = "mh0027";
    f.hintBoxes = "bh0027";
    f.bank = Stg27Bank;
    f.seTable = &kStg27SeTable;
    f.extras = Stg27Extras;
    f.ownFree = Stg27OwnFree;
    f.order = StageFrameOrder::Skeleton;
    f.findDeathZones = Stg27DeathZones;
    f.runWithoutLand = true;
    f.bindTextures = BindStg27Textures;
    f.music = StageMusicChoice::SetAndPlay;
    return f;
}
StageFrame gStg27Frame = Stg27MakeFrame();

int BombSlotOf(const Task* task) {
    const ObjectWork* o = task != nullptr ? task->objectWork : nullptr;
    if (o == nullptr) return -1;
    const int slot = o->nextAction;
    return slot >= stg27::kLightBombFirstSlot && slot < stg27::kLightBombSlotEnd ? slot : -1;
}

// A bomb's level V lives in its task's second spare word as a float.
void SetBombLevel(Task* task, float v) {
    task->spare[1] = 0;
    std::memcpy(&task->spare[1], &v, sizeof v);
}

bool AnyBombInUse() {
    for (int j = stg27::kLightBombFirstSlot; j < stg27::kLightBombSlotEnd; ++j)
        if ((stg27::LightBombInUse & (1u << j)) != 0) return true;
    return false;
}

}  // namespace

float stg27::LightBombLevelOf(const Task* bomb) {
    if (bomb == nullptr) return 0.0f;
    float v = 0.0f;
    std::memcpy(&v, &bomb->spare[1], sizeof v);
    return v;
}

float stg27::LightBombShownOf(const Task* bomb) {
    return bomb != nullptr && bomb->objectWork != nullptr ? bomb->objectWork->scale.x : 0.0f;
}

const ObjectList* Stage27ObjectList() {
    BuildStg27ObjectList();
    return &gStg27ObjectList;
}
const StageFrame& Stage27Frame() { return gStg27Frame; }
float Stage27FlashLevel() { return gFlashLevel; }
float Stage27FlashSmooth() { return gFlashSmooth; }
FogData* Stage27FogA() { return &StageFrameNow.fog; }
FogData* Stage27FogB() { return &gStg27FogB; }

void SelectStage27Mode() { SetCurrentMode(&Stage27Mode); }

void InitStage27() {
    // The lighting state other stages' explosions fed is cleared first.
    Stg27ClearLighting();
    UnfoggedItemsFlag = 1;
    // The light file's loader clears the first light before it reads: the
    // file is read only when it is there, so that a missing one leaves the
    // default lights.
    int32_t size = 0;
    const bool lights = ReadFileToBuffer(kStg27LightFile, &size, FileScratchArea, FileScratchSize) == 0 && size > 0;
    gStg27Frame.lightFile = lights ? kStg27LightFile : nullptr;
    RunStageInit(gStg27Frame);
    stg27::BgTask = StageFrameNow.backgroundTask;
}

void FreeStage27() {
    if (ExplosionHook == &Stage27LightBombHook) ExplosionHook = nullptr;
    stg27::FreeLightBombs();
    RunStageFree();
    if (FogControl.a == &gStg27FogB) FogControl = {nullptr, nullptr, 0.0f};
    UnfoggedItemsFlag = 0;
    Stg27ClearLighting();
}

void AddStage27PlayerMotions() { AddStageExtraMotion(&gStg27Motion, kStage, "stg27"); }
void RemoveStage27PlayerMotions() { RemoveStageExtraMotion(&gStg27Motion); }

float Stage27FogInput(float s) {
    float a = 0.0f;
    if (s > 0.9f) {
        const float c = s - 0.9f;
        a = c > 2.0f ? 1.0f : (c - 0.9f) / 1.1f * 0.1f + 0.9f;
    } else {
        a = s;
    }
    return a < 0.0f ? 0.0f : a;
}

float Stage27FogFactor(float s) { return vxSin(crt::FloatToInt(Stage27FogInput(s) * kStg27QuarterTurn)); }

int32_t Stage27Exec() {
    gFlashSmooth += (gFlashLevel - gFlashSmooth) * 0.38f;
    if (ParticleFreeze == 0) {
        FogControl.a = &gStg27FogB;
        FogControl.b = &StageFrameNow.fog;
        FogControl.blend = Stage27FogFactor(gFlashSmooth);
    } else {
        FogControl.a = &gStg27FogB;
        FogControl.b = &gStg27FogB;
        FogControl.blend = 1.0f;
    }
    gFlashLevel *= AnyBombInUse() ? 0.96f : 0.9f;
    gFlashLevel += 0.8f * float(DynamiteBlastCount) + LightBombLevel;
    DynamiteBlastCount = 0;
    LightBombLevel = 0.0f;
    if (gFlashLevel > 2.0f) gFlashLevel = 2.0f;
    return 0;
}

// ---- Light bombs ----

void Stage27LightBombHook(const VxVector* position, const VxVector*, float size, float) {
    if (position == nullptr) return;
    const VxVector eye = LandViewCameras[0].pos;
    const float d = vxDistance(position, &eye);
    const float f = (400.0f - d) / 400.0f;
    if (f > 0.0f) LightBombLevel += f * size * 0.1f;
    const float x = size * 0.1f;
    if (!(x > 0.1f)) return;
    if (stg27::FeedOrMakeLightBomb(*position, x)) SayOnce("stg27: a light bomb is made\n");
}

bool stg27::FeedOrMakeLightBomb(const VxVector& position, float x) {
    // A live bomb, the nearest one, is fed instead of starting another.
    Task* nearest = nullptr;
    float nearestDistance = 0.0f;
    for (int j = kLightBombFirstSlot; j < kLightBombSlotEnd; ++j) {
        Task* bomb = LightBombSlots[j];
        if ((LightBombInUse & (1u << j)) == 0 || bomb == nullptr || bomb->objectWork == nullptr) continue;
        const VxVector at = bomb->objectWork->pos;
        const float dj = vxDistance(&position, &at);
        if (nearest == nullptr || dj < nearestDistance) {
            nearest = bomb;
            nearestDistance = dj;
        }
    }
    if (nearest != nullptr) {
        float v = LightBombLevelOf(nearest);
        if (v < 2.0f) {
            v += x;
            if (v > 2.0f) v = 2.0f;
            SetBombLevel(nearest, v);
        }
        return false;
    }

    int slot = -1;
    for (int j = kLightBombFirstSlot; j < kLightBombSlotEnd && slot < 0; ++j)
        if ((LightBombInUse & (1u << j)) == 0) slot = j;
    if (slot < 0) return false;
    Task* task = CreateTask(3, LightBombExec, "LightBombExec");
    if (task == nullptr) return false;
    ObjectWork* o = AllocObjectWork();
    if (o == nullptr) {
        FreeTask(task);
        return false;
    }
    task->objectWork = o;
    task->display = LightBombDisplay;
    task->destructor = LightBombDestroy;
    LightBombInUse |= 1u << slot;
    o->nextAction = uint8_t(slot);
    SetBombLevel(task, x < 2.0f ? x : 2.0f);
    o->pos = position;
    LightBombSlots[slot] = task;
    return true;
}

void stg27::LightBombExec(Task* task) {
    ObjectWork* o = task != nullptr ? task->objectWork : nullptr;
    const int slot = BombSlotOf(task);
    if (o == nullptr || slot < 0) return;
    float v = LightBombLevelOf(task);
    o->scale.x += (v - o->scale.x) * 0.5f;
    v *= 0.97f;
    LightBombSlots[slot] = task;
    LightBombInUse |= 1u << slot;
    if (v > 5.0f) v = 5.0f;
    SetBombLevel(task, v);
    if (v < 0.1f) FreeTask(task);
}

void stg27::FreeLightBombs() {
    // Their destructors give their slots back.
    for (int j = kLightBombFirstSlot; j < kLightBombSlotEnd; ++j)
        if (Task* bomb = LightBombSlots[j]; bomb != nullptr) FreeTask(bomb);
}

void stg27::DisplayLightBombs() {
    for (int j = kLightBombFirstSlot; j < kLightBombSlotEnd; ++j)
        if (Task* bomb = LightBombSlots[j]; bomb != nullptr && (LightBombInUse & (1u << j)) != 0)
            LightBombDisplay(bomb);
}

void stg27::LightBombDestroy(Task* task) {
    const int slot = BombSlotOf(task);
    if (slot < 0) return;
    VxActiveLightMask &= ~vxLightMaskBits[slot];
    if (LightBombSlots[slot] == task) LightBombSlots[slot] = nullptr;
    LightBombInUse &= ~(1u << slot);
}

// ---- Light markers ----

Task* AttachLightMarker(Task* parent) {
    if (parent == nullptr) return nullptr;
    Task* marker = CreateChildTask(kTaskWorkObject | kTaskWorkAux, LoadLightMarker, parent);
    if (marker != nullptr && marker->objectWork != nullptr) {
        if (parent->objectWork != nullptr) marker->objectWork->pos = parent->objectWork->pos;
        // A child that goes with its parent, never range-freed on its own.
        marker->objectWork->nextAction = 1;
    }
    return marker;
}

void LoadLightMarker(Task* task) {
    if (task == nullptr) return;
    task->display = &EmptyFunction;
    task->exec = LightMarkerExec;
    LightMarkerExec(task);
}

void LightMarkerExec(Task* task) {
    const ObjectWork* o = task != nullptr ? task->objectWork : nullptr;
    if (o == nullptr) return;
    // The marker's own position: made at its parent's, then kept by its
    // parent (the platforms put it 5 above themselves every frame).
    const VxVector at = o->pos;
    const float radius = kLightMarkerRadius * (o->scale.x + 1.0f);
    for (int p = 0; p < 2; ++p) {
        const ObjectWork* player = PlayerObjectWorks[p];
        if (player == nullptr || PlayerTasks[p] == nullptr) continue;
        VxVector centre = player->pos;
        const CollisionRecord* record = player->collision;
        if (record != nullptr && record->shapes != nullptr && record->shapeCount > 0)
            CollisionShapeCenter(player, &record->shapes[0], &centre);
        if (vxDistance(&at, &centre) < radius) LightMarkerNear[p] = 1;
    }
}

// The rows of stage data the stage names for the lookups of src/kernel/stage_data.h.
namespace {
// Its four death zones (its music is StageModuleData::Music).
const StageDataNames kStg27DataRow = {
    27, {nullptr, nullptr}, {nullptr, nullptr}, {nullptr, nullptr}, "korvaleStg27DeathZone", nullptr};
}  // namespace

// Stage 27's entry in the stage list.
extern const StageModule Stg27Module = {.mode = {"stg27", SelectStage27Mode, NoModeEpilog()},
                                        .dataNames = &kStg27DataRow};
