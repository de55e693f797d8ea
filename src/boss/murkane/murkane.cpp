// The ghost boss arena's stage module: see murkane.h.
#include "src/boss/murkane/murkane.h"

#include <cmath>
#include <cstdio>
#include <string>

#include "platform/win_debug.h"
#include "port/qtx_datadll.h"
#include "port/render/frame_end.h"
#include "port/vx_texlist.h"
#include "src/boss/common/boss_common.h"
#include "src/boss/murkane/bogy.h"
#include "src/camera/camera.h"
#include "src/kernel/file_ctl.h"
#include "src/kernel/message_window.h"
#include "src/kernel/particlecore.h"
#include "src/kernel/stage_hooks.h"
#include "src/kernel/stage_session.h"
#include "src/kernel/task.h"
#include "src/kernel/texture.h"
#include "src/land/land.h"
#include "src/object/ef_particles.h"
#include "src/object/o_trail.h"
#include "src/object/objects.h"
#include "src/object/set.h"
#include "src/object/stage_lights.h"
#include "src/object/stage_messages.h"
#include "src/player/player.h"
#include "src/sound/sound.h"
#include "src/stagecommon/object_list.h"
#include "src/stagecommon/stage_motions.h"

ModeDescriptor BogyStageMode = {
    {'M', 'U', 'R', 'K', 'A', 'N', 'E', ' '}, ModeKindPlay, InitBogyStage, FreeBogyStage, SetupBogyStageExec};

// Direction, diffuse scale, ambient scale, colour; for slots 0, 1, 2, 3, 9, 4.
const int32_t kBogyLightSlots[kBogyLightCount] = {0, 1, 2, 3, 9, 4};
const StageLight kBogyLights[kBogyLightCount] = {
    {{0.0f, 0.707f, 0.707f}, 0.2f, 1.0f, {1.0f, 1.0f, 1.0f}},
    {{0.0f, 0.707f, 0.707f}, 0.2f, 1.0f, {1.0f, 1.0f, 1.0f}},
    {{0.0f, 0.707f, 0.707f}, 0.2f, 1.0f, {1.0f, 1.0f, 1.0f}},
    {{0.0f, 0.707f, 0.707f}, 0.5f, 1.0f, {1.0f, 1.0f, 1.0f}},
    {{0.0f, 0.707f, 0.707f}, 0.5f, 1.0f, {1.0f, 1.0f, 1.0f}},
    {{0.0f, 0.707f, 0.707f}, 1.0f, 0.0f, {1.0f, 0.5f, 0.5f}},  // the red flash of a hit
};

namespace {

constexpr int32_t kBogySetMinimumEntries = 512;
constexpr int32_t kBogyObjectLight = 2;
constexpr uint32_t kArenaBackA = 0xBBBBFFu, kArenaBackB = 0xFF3333FFu, kArenaBackC = 0x3333FFu;

void SayBogyArena(const std::string& line) { win::OutputDebugString(line.c_str()); }

// ---- The sound table: 20 rows of cue-sheet slot 5

constexpr uint16_t kBogyWideRange = 1000;
const SeEntry kBogySeEntries[kBogySeRows] = {
    {5, 0, 0, 0, 0, 0},
    {5, 0, 0, 0, 1, 0},
    {5, 0, 0, 0, 2, 0},
    {5, 0, 0, 0, 14, 0},
    {5, 0, 0, 0, 16, 0},
    {5, 0, 0, 0, 15, 0},
    {5, 0, 0, 0, 17, 0},
    {5, 2, 0, 0, 18, 0},
    {5, 1, 0, 0, 19, 0},
    {5, 0, 0, 0, 3, 0},
    {5, 0, 0, 0, 4, kBogyWideRange},
    {5, 0, 0, 0, 5, kBogyWideRange},
    {5, 0, 0, 0, 6, kBogyWideRange},
    {5, 0, 0, 0, 7, kBogyWideRange},
    {5, 0, 0, 0, 8, kBogyWideRange},
    {5, 0, 0, 0, 9, kBogyWideRange},
    {5, 0, 0, 0, 10, kBogyWideRange},
    {5, 0, 0, 0, 11, kBogyWideRange},
    {5, 0, 0, 0, 12, kBogyWideRange},
    {5, 0, 0, 0, 13, kBogyWideRange},
};
const SeTable kBogySeTableRecord = {kBogySeRows, kBogySeEntries};

// ---- The object list

struct BogyRowSpec {
    const char* name;
    uint8_t workFlags;
    uint16_t flags;
    float rangeSquared;
    TaskCallback own = nullptr;  // the arena's own load function
};

// The seven enemy rows keep to their range under names of our own.
const BogyRowSpec kBogyRows[kBogyObjectRows] = {
    {"SAMPLE S", 3, 0, 0},
    {"SAMPLE M", 3, 0, 0},
    {"SAMPLE L", 3, 0, 0},
    {"SAMPLESW", 3, 0, 0},
    {"LIGHT SW", 2, 0, 0},
    {"MODMOD", 2, 0, 0},
    {"RING", 2, 0, 0},
    {"RINGLINE", 2, 0, 0},
    {"RINGCIRC", 2, 0, 0},
    {"SPRINGA", 2, 0, 0},
    {"SPRINGB", 2, 0, 0},
    {"3SPRING", 2, 0, 0},
    {"KASOKU", 2, 0, 0},
    {"SAVEPOINT", 10, 0, 0},
    {"SWITCH", 2, 0, 0},
    {"ITEMBOX", 2, 0, 0},
    {"ITEMBOXAIR", 2, 0, 0},
    {"BALLOON", 2, 0, 0},
    {"IRONBALL2", 2, 0, 0},
    {"BIGJUMP", 6, 0, 0},
    {"ROCKETK", 6, 0, 0},
    {"MISSSILE", 6, 0, 0},
    {"BUNCHIN", 6, 0, 0},
    {"POMUPIPE", 2, 0, 0},
    {"ORI", 2, 0, 0},
    {"CONTWOOD", 2, 0, 0},
    {"CONTIRON", 2, 0, 0},
    {"SKULL", 2, 0, 0},
    {"UDREEL", 2, 0, 0},
    {"GOALRING", 2, 0, 0},
    {"GEMSTONE", 2, 0, 0},
    {"DYNAMITE", 2, 0, 0},
    {"LEVUPDAI", 2, 0, 0},
    {"E MURKANE A", 2, 0, 0, &PlaceholderObjectExec},
    {"E MURKANE B", 2, 0, 0, &PlaceholderObjectExec},
    {"E MURKANE C", 2, 0, 0, &PlaceholderObjectExec},
    {"E MURKANE D", 2, 0, 0, &PlaceholderObjectExec},
    {"E MURKANE E", 2, 0, 0, &PlaceholderObjectExec},
    {"E MURKANE F", 2, 0, 0, &PlaceholderObjectExec},
    {"E MURKANE G", 2, 0, 0, &PlaceholderObjectExec},
    {"E GHOST", 2, 0, 0},
    {"SOAP SW", 2, 0, 0},
    {"STOPLSD", 2, 0, 0},
    {"EFFOBJ0", 2, 0, 0},
    {"SANDGLASS", 3, 1, 4000000.0f, &ObjectBogySandglass},
    {"DOOR", 3, 1, 4000000.0f, &ObjectDoor},
    {"EFLENSF0", 2, 2, 0},
    {"MSGER", 3, 2, 0},
};

ObjectListRow gBogyRows[kBogyObjectRows] = {};
ObjectList gBogyList = {};

void BuildBogyList() {
    if (gBogyList.rows != nullptr) return;
    for (int i = 0; i < kBogyObjectRows; ++i) {
        const BogyRowSpec& r = kBogyRows[i];
        TaskCallback load = r.own != nullptr ? r.own : FindObjectLoadFunction(r.name);
        if (load == nullptr) load = &PlaceholderObjectExec;
        gBogyRows[i] = {r.workFlags, 2, r.flags, r.rangeSquared, load, r.name};
    }
    gBogyList = {uint32_t(kBogyObjectRows), gBogyRows};
}

// ---- Textures

VxTexName gArenaEffCommonNames[121] = {};
VxTexName gArenaObjCommonNames[87] = {};
VxTexName gArenaObjBogyNames[kBogyObjectTexCount] = {};
VxTexName gArenaObjStg25Names[51] = {};
VxTexlist gArenaCommonTexlists[4] = {{gArenaEffCommonNames, 121},
                                     {gArenaObjCommonNames, 87},
                                     {gArenaObjBogyNames, kBogyObjectTexCount},
                                     {gArenaObjStg25Names, 51}};
TexlistPair gBogyTexTable[6] = {};
bool gBogyTableLoaded = false;

VxTexName gArenaModelNames[kBogyModelTexCount] = {};
VxTexName gArenaEffectNames[kBogyEffectTexCount] = {};
VxTexName gArenaTitleNames[kBogyTitleTexCount] = {};
VxTexlist gArenaModelList = {gArenaModelNames, kBogyModelTexCount};
VxTexlist gArenaEffectList = {gArenaEffectNames, kBogyEffectTexCount};
VxTexlist gArenaTitleList = {gArenaTitleNames, kBogyTitleTexCount};
bool gBogyListsLoaded = false;

void LoadBogyTextures() {
    gBogyTexTable[0] = {"efftex_common", &gArenaCommonTexlists[0]};
    gBogyTexTable[1] = {"objtex_common", &gArenaCommonTexlists[1]};
    gBogyTexTable[2] = {kBogyObjectTexArchive, &gArenaCommonTexlists[2]};
    gBogyTexTable[3] = {"boss_pwguage_tex", &BossPowerGaugeTexlist};
    gBogyTexTable[4] = {"objtex_stg25", &gArenaCommonTexlists[3]};
    gBogyTexTable[5] = {nullptr, nullptr};
    LoadTexlistTable(gBogyTexTable, nullptr);
    gBogyTableLoaded = true;
    LoadTexlistFile(kBogyModelTexArchive, &gArenaModelList);
    LoadTexlistFile(kBogyEffectTexArchive, &gArenaEffectList);
    LoadTexlistFile(kBogyTitleTexArchive, &gArenaTitleList);
    gBogyListsLoaded = true;
}

void ReleaseBogyTextures() {
    if (gBogyTableLoaded) ReleaseTexlistTable(nullptr, gBogyTexTable);
    gBogyTableLoaded = false;
    for (TexlistPair& p : gBogyTexTable) p = {nullptr, nullptr};
    if (gBogyListsLoaded) {
        vxReleaseTexlist(&gArenaModelList);
        vxReleaseTexlist(&gArenaEffectList);
        vxReleaseTexlist(&gArenaTitleList);
    }
    gBogyListsLoaded = false;
}

// ---- Hooks this init filled (the free empties only those still in place)

CommonObjectHook gBogyDamageHook = nullptr;
CommonObjectHook gBogyDirtHook = nullptr;

void InstallBogyHooks() {
    gBogyDamageHook = gBogyDirtHook = nullptr;
    if (CommonObjectHooks[kHookRingLoss] == nullptr && CommonObjectHookDefaults[kHookRingLoss] != nullptr) {
        gBogyDamageHook = CommonObjectHookDefaults[kHookRingLoss];
        CommonObjectHooks[kHookRingLoss] = gBogyDamageHook;
    }
    if (CommonObjectHooks[kHookSparkle] == nullptr) {
        gBogyDirtHook = reinterpret_cast<CommonObjectHook>(&SpawnSoilChunk);
        CommonObjectHooks[kHookSparkle] = gBogyDirtHook;
    }
}

void ReleaseBogyHooks() {
    if (gBogyDamageHook != nullptr && CommonObjectHooks[kHookRingLoss] == gBogyDamageHook)
        CommonObjectHooks[kHookRingLoss] = nullptr;
    if (gBogyDirtHook != nullptr && CommonObjectHooks[kHookSparkle] == gBogyDirtHook)
        CommonObjectHooks[kHookSparkle] = nullptr;
    gBogyDamageHook = gBogyDirtHook = nullptr;
}

void SetBogyBackground() {
    const uint32_t c = BogyBackgroundColour();
    vxSetBackColor(uint8_t(c >> 16), uint8_t(c >> 8), uint8_t(c));
}

// The same colour through the averaging call, inside its lock.
void SetBogyBackgroundLocked() {
    const int32_t was = BackColorAverageEnabled;
    vxEnableBackColorAverage();
    vxSetBackColorAverage(kArenaBackA, kArenaBackB, kArenaBackC);
    if (was == 0) vxDisableBackColorAverage();
}

void* gBogySetData = nullptr;
// Setups run since the init (a retry starts a new stage task without one).
int32_t gBogySetupRuns = 0;

// The boss's state as the arena last saw it (255: no boss), and the boss's
// frames since the arena made it: each change is said in the debug output,
// so a run's course can be read from it.
uint8_t gBogySeenState = 255;
uint32_t gBogyArenaFrames = 0;

void SayBogyState() {
    const uint8_t state = GetBossBogyState();
    if (state == gBogySeenState) return;
    gBogySeenState = state;
    if (state == 255) return;
    char line[80];
    std::snprintf(line, sizeof line, "boss_murk: the boss enters state %d after %u frames\n", int(state),
                  unsigned(gBogyArenaFrames));
    SayBogyArena(line);
}

}  // namespace

uint32_t BogyBackgroundColour() {
    auto avg = [](int shift) {
        return (((kArenaBackA >> shift) & 255u) + ((kArenaBackB >> shift) & 255u) + ((kArenaBackC >> shift) & 255u)) /
               3u;
    };
    return (avg(16) << 16) | (avg(8) << 8) | avg(0);
}

const ObjectList* BogyObjectList() {
    BuildBogyList();
    return &gBogyList;
}

const SeTable* BogySeTable() { return &kBogySeTableRecord; }

VxTexlist* BogyModelTexlist() { return gBogyListsLoaded ? &gArenaModelList : nullptr; }
VxTexlist* BogyEffectTexlist() { return gBogyListsLoaded ? &gArenaEffectList : nullptr; }
VxTexlist* BogyTitleTexlist() { return gBogyListsLoaded ? &gArenaTitleList : nullptr; }
VxTexlist* BogyObjectTexlist() { return gBogyTableLoaded ? &gArenaCommonTexlists[2] : nullptr; }
void* BogySetData() { return gBogySetData; }

void SelectBogyMode() { SetCurrentMode(&BogyStageMode); }

void InitBogyStage() {
    gBogySetupRuns = 0;
    // 1. Land (a missing table turns land off).
    auto* land = static_cast<LandTable*>(QTX_GetDataDllSymbol(kBogyLandTable));
    if (land == nullptr) SayBogyArena("boss_murk: no objLandTableBossMurkane: the fight runs without land\n");
    StartLandManagerWithLights(land);
    // 2. Background.
    SetBogyBackground();
    // 3. Placements (a missing pair gives a null block; the manager starts all the same).
    gBogySetData = ReadSetFilePair(kBogySetMinimumEntries, kBogySetFiles[0], kBogySetFiles[1]);
    if (gBogySetData == nullptr) SayBogyArena("boss_murk: no set files: the arena has no placements\n");
    BuildBogyList();
    CreateSetObject(&gBogyList, gBogySetData);
    // 4. Cameras, particles, the camera's reference vector.
    LoadStageCameraFiles();
    if (ParticleCoreTaskPtr == nullptr) CreateParticleCoreTask();
    CameraReferenceVector = {0.0f, 1.0f, 0.0f};
    // 5. Lights: slots 0, 1, 2, 3, 9 and 4; players at 0; light 2 the default.
    for (int i = 0; i < kBogyLightCount; ++i) SetStageLightRecord(kBogyLightSlots[i], &kBogyLights[i]);
    SetPlayerLightIndex(0, 0);
    SetPlayerLightIndex(1, 0);
    SetDefaultLightIndex(kBogyObjectLight);
    SetObjectLightIndex(kBogyObjectLight);
    // 6. The two stage-wide hooks, each only into an empty slot.
    InstallBogyHooks();
    // 7. Textures.
    LoadBogyTextures();
    // 8. Music (only stored while a mini event is pending), messages, bank.
    StartStageMusicNow(kBogyMusic);
    LoadStageMessages(kBogyMessages);
    LoadStageSoundBank(kBogySoundBank, &kBogySeTableRecord);
    // 9. The background again, through the averaging call.
    SetBogyBackgroundLocked();
    // 10. The effect buffer; the stage hooks.
    ClearStageScratch();
    for (int i = 0; i < kStageHookCount; ++i) StageHooks[i] = nullptr;
    StageHooks[0] = reinterpret_cast<StageHook>(&OpenMessageWindowHook);
    InstallTrailHooks();
}

void FreeBogyStage() {
    ReleaseBogyHooks();
    FreeParticleCoreTask();
    ReleaseBogyTextures();
    FreeSetObject();
    FreeSetData(gBogySetData);
    gBogySetData = nullptr;
    FreeStageMessages();
    vxSetBackColor(0, 0, 0);
    if (LandManagerTask != nullptr) FreeTask(LandManagerTask);
    LandManagerTask = nullptr;
    // The boss's parts give the data module's bytes they changed back when
    // they end: the boss goes with the arena, before the module can be
    // unloaded (a program ending mid-fight frees the mode, then the module,
    // and only then the tasks).
    if (Task* boss = GetBossBogyTask()) FreeTask(boss);
}

int32_t SetupBogyStageExec() {
    if (StageModeTask == nullptr && gBogySetupRuns > 0) {
        ClampPlayerToBogyArena();
        return 0;
    }
    ++gBogySetupRuns;
    // The stage's start puts the light slots back to their defaults after the
    // init: light 2 is made the default light of the player and of objects
    // again here, where the stage task starts.
    SetDefaultLightIndex(kBogyObjectLight);
    SetObjectLightIndex(kBogyObjectLight);
    StageLights[2].diffuse = kBogyStartDiffuse;
    CreateBossBogy(kBogyStartPosition, 0, kBogyArenaCentre);
    gBogySeenState = 255;
    gBogyArenaFrames = 0;
    SayBogyState();
    if (StageModeTask != nullptr) StageModeTask->exec = &BogyStageExec;
    return 0;
}

void BogyStageExec(Task*) {
    ClampPlayerToBogyArena();
    // The boss steps after the mode task: a change seen now came with the
    // boss's frame before this one, the arena's count so far.
    SayBogyState();
    ++gBogyArenaFrames;
}

void ClampToBogyArena(ObjectWork* work) {
    if (work == nullptr) return;
    const float dx = work->pos.x - kBogyArenaCentreX, dz = work->pos.z - kBogyArenaCentreZ;
    const float d = std::sqrt(dx * dx + dz * dz);
    if (!(d > kBogyArenaLimit)) return;
    work->pos.x = kBogyArenaCentreX + kBogyArenaLimit * (dx / d);
    work->pos.z = kBogyArenaCentreZ + kBogyArenaLimit * (dz / d);
}

void ClampPlayerToBogyArena() { ClampToBogyArena(PlayerObjectWorks[0]); }
