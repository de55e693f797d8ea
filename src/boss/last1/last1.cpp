// The first final boss arena's stage module: see last1.h.
#include "src/boss/last1/last1.h"

#include <array>
#include <cmath>
#include <string>
#include <utility>

#include "platform/win_debug.h"
#include "port/qtx_datadll.h"
#include "port/render/frame_end.h"
#include "port/vx_chunk.h"
#include "port/vx_motion.h"
#include "port/vx_object.h"
#include "port/vx_texlist.h"
#include "src/boss/common/boss_common.h"
#include "src/boss/last1/last1_body.h"
#include "src/boss/last1/last1_data.h"
#include "src/boss/last1/last1_draw.h"
#include "src/boss/last1/last1_glide.h"
#include "src/boss/last1/last1_roe.h"
#include "src/kernel/file_ctl.h"
#include "src/kernel/main_gc.h"
#include "src/kernel/message_window.h"
#include "src/kernel/particlecore.h"
#include "src/kernel/stage_data.h"
#include "src/kernel/stage_hooks.h"
#include "src/kernel/stage_session.h"
#include "src/kernel/task.h"
#include "src/kernel/texture.h"
#include "src/land/land.h"
#include "src/land/pathctrl.h"
#include "src/object/ef_water.h"
#include "src/object/o_trail.h"
#include "src/object/objects.h"
#include "src/object/set.h"
#include "src/object/stage_lights.h"
#include "src/object/stage_messages.h"
#include "src/player/player.h"
#include "src/player/player_actions.h"
#include "src/player/player_input.h"
#include "src/player/player_miss.h"
#include "src/player/player_service.h"
#include "src/player/playersub.h"
#include "src/sound/sound.h"
#include "src/stagecommon/object_list.h"
#include "src/stagecommon/stage_motions.h"

ModeDescriptor LastBoss1Mode = {{'L', 'A', 'S', 'T', 'B', 'S', '1', ' '},
                                ModeKindPlay,
                                LastBoss1StageInit,
                                LastBoss1StageFree,
                                LastBoss1StageSetup};

// Direction, diffuse scale, ambient scale, colour; for slots 0, 1, 2, 6, 9.
const int32_t kBL1LightSlots[kBL1LightCount] = {0, 1, 2, 6, 9};
const StageLight kBL1Lights[kBL1LightCount] = {
    {{0.0f, 0.707f, 0.707f}, 0.5f, 1.0f, {1.0f, 1.0f, 1.0f}}, {{0.0f, 0.707f, 0.707f}, 0.6f, 0.3f, {1.0f, 1.0f, 1.0f}},
    {{0.0f, 0.707f, 0.707f}, 0.6f, 0.3f, {1.0f, 1.0f, 1.0f}}, {{0.0f, 0.707f, 0.707f}, 1.0f, 0.0f, {1.0f, 0.5f, 0.5f}},
    {{1.0f, 0.707f, 0.0f}, 0.5f, 0.5f, {1.0f, 1.0f, 1.0f}},  // the defence flash
};

namespace {

constexpr int32_t kLast1SetMinimumEntries = 512;
constexpr uint32_t kLast1BackColour = 0xFF333333u;
constexpr uint8_t kLast1NoGapKillAction = 57;

void SayLast1Arena(const std::string& line) { win::OutputDebugString(line.c_str()); }

// ---- The effect table: row n plays cue n of cue-sheet slot 5

constexpr SeEntry Last1SeRow(int16_t n) { return SeEntry{5, 0, 0, 0, n, 0}; }
template <size_t... I>
constexpr auto Last1SeRows(std::index_sequence<I...>) {
    return std::array<SeEntry, sizeof...(I)>{Last1SeRow(int16_t(I))...};
}
const auto kLast1SeEntries = Last1SeRows(std::make_index_sequence<kBL1SeRows>{});
const SeTable kLast1SeTableRecord = {kBL1SeRows, kLast1SeEntries.data()};

// ---- The object list

struct Last1RowSpec {
    const char* name;
    uint8_t workFlags;
    uint16_t flags;
    float rangeSquared;
    bool rangeOnly = false;  // keeps to its range until its object is built
};

// Rows 0-43 as the other boss lists share them (the eight enemy rows keep to
// their range); 44, 45 and 47 are the arena's own placeholders; 46 is the
// spark of the roe rain, range-only until it is built.
const Last1RowSpec kLast1Rows[kBL1ObjectRows] = {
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
    {"ITEMBOXAIR", 2, 0x1, 1000000.0f},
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
    {"E LAST1 A", 2, 0, 0, true},
    {"E LAST1 B", 2, 0, 0, true},
    {"E LAST1 C", 2, 0, 0, true},
    {"E LAST1 D", 2, 0, 0, true},
    {"E LAST1 E", 2, 0, 0, true},
    {"E LAST1 F", 2, 0, 0, true},
    {"E LAST1 G", 2, 0, 0, true},
    {"E LAST1 H", 2, 0, 0, true},
    {"SOAP SW", 2, 0, 0},
    {"STOPLSD", 2, 0, 0},
    {"EFFOBJ0", 2, 0, 0},
    {"L1 PROP A", 2, 0x1, 1000000.0f, true},
    {"L1 PROP B", 2, 0x1, 1000000.0f, true},
    {"ENESPARK", 2, 0x1, 1000000.0f, true},
    {"L1 PROP C", 2, 0x1, 1000000.0f, true},
};

ObjectListRow gLast1Rows[kBL1ObjectRows] = {};
ObjectList gLast1List = {};

void BuildLast1List() {
    if (gLast1List.rows != nullptr) return;
    for (int i = 0; i < kBL1ObjectRows; ++i) {
        const Last1RowSpec& r = kLast1Rows[i];
        TaskCallback load = r.rangeOnly ? &PlaceholderObjectExec : FindObjectLoadFunction(r.name);
        if (i == kBL1SparkRow) load = &LoadBL1Spark;
        if (load == nullptr) load = &PlaceholderObjectExec;
        gLast1Rows[i] = {r.workFlags, 2, r.flags, r.rangeSquared, load, r.name};
    }
    gLast1List = {uint32_t(kBL1ObjectRows), gLast1Rows};
}

// ---- Textures

VxTexName gLast1EffCommonNames[121] = {};
VxTexName gLast1ObjCommonNames[87] = {};
VxTexlist gLast1CommonLists[2] = {{gLast1EffCommonNames, 121}, {gLast1ObjCommonNames, 87}};
TexlistPair gLast1TexTable[4] = {};
bool gLast1TableLoaded = false;

struct OwnList {
    VxTexName names[kBL1TexCapacity];
    VxTexlist list;
};
OwnList gLast1Own[5];
const char* const kLast1OwnArchives[5] = {kBL1EffectTexArchive, kBL1Effect2TexArchive, kBL1ModelTexArchive,
                                          kBL1WaterTexArchive, kBL1TitleTexArchive};
bool gLast1OwnLoaded = false;

VxTexlist* OwnTexlist(int i) {
    OwnList& own = gLast1Own[i];
    own.list = {own.names, i == 1 ? kBL1Effect2TexCount : kBL1TexCapacity};
    return &own.list;
}

void LoadLast1Textures() {
    gLast1TexTable[0] = {"efftex_common", &gLast1CommonLists[0]};
    gLast1TexTable[1] = {"objtex_common", &gLast1CommonLists[1]};
    gLast1TexTable[2] = {"boss_pwguage_tex", &BossPowerGaugeTexlist};
    gLast1TexTable[3] = {nullptr, nullptr};
    LoadTexlistTable(gLast1TexTable, nullptr);
    gLast1TableLoaded = true;
    LoadLast1BossTextures();
}

void ReleaseLast1Textures() {
    if (gLast1TableLoaded) ReleaseTexlistTable(nullptr, gLast1TexTable);
    gLast1TableLoaded = false;
    for (TexlistPair& p : gLast1TexTable) p = {nullptr, nullptr};
    ReleaseLast1BossTextures();
}

// ---- Hooks this init filled (the free clears only those still in place)

StageHookFill gLast1HookFill = {};
bool gLast1DamageHookSet = false;

void InstallLast1Hooks() {
    gLast1DamageHookSet = false;
    if (PlayerDamageHook == nullptr) {
        PlayerDamageHook = &DefaultPlayerDamageHook;
        gLast1DamageHookSet = true;
    }
}

// ---- The glide motion of slot 202

StageMotionList gLast1Motions[2] = {{kStageMotionListEnd, 0, nullptr}, {kStageMotionListEnd, 0, nullptr}};

void* gLast1SetData = nullptr;
int32_t gLast1SetupRuns = 0;

}  // namespace

void LoadLast1BossTextures() {
    if (gLast1OwnLoaded) return;
    for (int i = 0; i < 5; ++i) LoadTexlistFile(kLast1OwnArchives[i], OwnTexlist(i));
    gLast1OwnLoaded = true;
}

void ReleaseLast1BossTextures() {
    if (gLast1OwnLoaded)
        for (OwnList& own : gLast1Own) vxReleaseTexlist(&own.list);
    gLast1OwnLoaded = false;
}

const ObjectList* Last1ObjectList() {
    BuildLast1List();
    return &gLast1List;
}

const SeTable* Last1SeTable() { return &kLast1SeTableRecord; }

VxTexlist* BL1EffectTexlist() { return gLast1OwnLoaded ? &gLast1Own[0].list : nullptr; }
VxTexlist* BL1Effect2Texlist() { return gLast1OwnLoaded ? &gLast1Own[1].list : nullptr; }
VxTexlist* BL1ModelTexlist() { return gLast1OwnLoaded ? &gLast1Own[2].list : nullptr; }
VxTexlist* BL1WaterTexlist() { return gLast1OwnLoaded ? &gLast1Own[3].list : nullptr; }
VxTexlist* BL1TitleTexlist() { return gLast1OwnLoaded ? &gLast1Own[4].list : nullptr; }
void* Last1SetData() { return gLast1SetData; }

void InstallBossPlayerMotions() {
    auto* motion = static_cast<VxMotion*>(Last1Finds().Record(Last1Data::GlideMotion, sizeof(VxMotion)));
    gLast1Motions[0] = {int16_t(kBL1GlideMotionSlot), kBL1GlideMotionNodes, motion};
    gLast1Motions[1] = {kStageMotionListEnd, 0, nullptr};
    if (motion == nullptr) {
        gLast1Motions[0].id = kStageMotionListEnd;
        return;
    }
    InstallStageMotions(gLast1Motions);
}

void ReleaseBossPlayerMotions() {
    ReleaseStageMotions(gLast1Motions);
    gLast1Motions[0] = {kStageMotionListEnd, 0, nullptr};
}

void SelectLastBoss1Mode() { SetCurrentMode(&LastBoss1Mode); }

void LastBoss1StageInit() {
    gLast1SetupRuns = 0;
    // 1. Land (a missing table turns land off).
    auto* land = static_cast<LandTable*>(QTX_GetDataDllSymbol(kBL1LandTable));
    if (land == nullptr) SayLast1Arena("boss_last1: no objLandTableBossLast1: the fight runs without land\n");
    StartLandManagerWithLights(land);
    // 2. Background.
    vxSetBackColorAverage(kLast1BackColour, kLast1BackColour, kLast1BackColour);
    // 3. Placements (a missing pair gives a null block; the manager starts all the same).
    gLast1SetData = ReadSetFilePair(kLast1SetMinimumEntries, kBL1SetFiles[0], kBL1SetFiles[1]);
    if (gLast1SetData == nullptr) SayLast1Arena("boss_last1: no set files: the arena has no placements\n");
    BuildLast1List();
    CreateSetObject(&gLast1List, gLast1SetData);
    // 4. Particles.
    if (ParticleCoreTaskPtr == nullptr) CreateParticleCoreTask();
    // 5. Lights: players and objects on light 2, then the light file.
    for (int i = 0; i < kBL1LightCount; ++i) SetStageLightRecord(kBL1LightSlots[i], &kBL1Lights[i]);
    // The players' light (the default one) and the objects' are 2; the two
    // per-player overrides are cleared.
    SetDefaultLightIndex(kBL1ObjectLight);
    SetObjectLightIndex(kBL1ObjectLight);
    SetPlayerLightIndex(0, 0);
    SetPlayerLightIndex(1, 0);
    LoadStageLights(kBL1LightFile);
    // 6. The damage hook when empty.
    InstallLast1Hooks();
    // 7. Textures and the glide motion.
    LoadLast1Textures();
    InstallBossPlayerMotions();
    // 8. Music (only stored while a mini event is pending).
    StartStageMusicNow(kBL1Music);
    // 9-10. The stage work and the stage hooks.
    ClearStageScratch();
    for (int i = 0; i < kStageHookCount; ++i) StageHooks[i] = nullptr;
    StageHooks[0] = reinterpret_cast<StageHook>(&OpenMessageWindowHook);
    InstallTrailHooks();
    // 11. Cameras and the paths.
    LoadStageCameraFiles();
    if (const PathRecord* const* paths = BL1StagePathList()) StartManagePath(paths);
    // 12. Messages.
    LoadStageMessages(kBL1Messages);
    // 13. The splash and ripple hooks when empty, the splash textures.
    const int hooks[2] = {kHookWaterSurface, kHookWaterRipple};
    FillStageObjectHooks(&gLast1HookFill, hooks, 2);
    LoadSplashTextures();
    // 14. The bank with the boss's effect table.
    LoadBossSoundBank(kBL1SoundBank, &kLast1SeTableRecord, 1);
}

void LastBoss1StageFree() {
    // 1. Hooks and particles.
    if (gLast1DamageHookSet && PlayerDamageHook == &DefaultPlayerDamageHook) PlayerDamageHook = nullptr;
    gLast1DamageHookSet = false;
    FreeParticleCoreTask();
    // 2. Textures.
    ReleaseLast1Textures();
    // 3. Placements.
    FreeSetObject();
    FreeSetData(gLast1SetData);
    gLast1SetData = nullptr;
    // 4. Messages, the splash and ripple hooks, the splash textures.
    FreeStageMessages();
    ReleaseStageObjectHooks(&gLast1HookFill);
    vxReleaseTexlist(&SplashTexlist);
    // The boss's parts read the data module: the boss goes with the arena,
    // before the module can be unloaded; so does the land manager.
    if (LastBoss1Task != nullptr) FreeTask(LastBoss1Task);
    if (LandManagerTask != nullptr) FreeTask(LandManagerTask);
    LandManagerTask = nullptr;
    // 5-6. The players leave the stage's motions; slot 202 is given back.
    EndStagePlayerMotions();
    ReleaseBossPlayerMotions();
}

int32_t LastBoss1StageSetup() {
    if (StageModeTask == nullptr && gLast1SetupRuns > 0) {
        BL1KeepPlayerInRing();
        return 0;
    }
    ++gLast1SetupRuns;
    // The stage's start puts the light indexes back to their defaults after
    // the init: the arena's are given again here, where the stage task starts.
    SetDefaultLightIndex(kBL1ObjectLight);
    SetObjectLightIndex(kBL1ObjectLight);
    CreateLastBoss1();
    if (StageModeTask != nullptr) {
        StageModeTask->exec = &LastBoss1StageExec;
        StageModeTask->display = &LastBoss1StageDisplay;
    }
    return 0;
}

void BL1KeepPlayerInRing() {
    ObjectWork* p = PlayerObjectWorks[0];
    if (p == nullptr) return;
    VxVector v = {p->pos.x - kBL1ArenaCentre.x, kBL1RingHeight, p->pos.z - kBL1ArenaCentre.z};
    const float d = std::sqrt(v.x * v.x + v.y * v.y + v.z * v.z);
    const PlayerWork* w = PlayerWorks[0];
    const bool gliding = w != nullptr && w->motion.current == kBL1GlideMotionSlot;
    if (!gliding) {
        if (d > kBL1RingRadius) {
            v = {v.x / d, v.y / d, v.z / d};
            SetPlayerPosition(0, kBL1ArenaCentre.x + v.x * kBL1RingRadius, p->pos.y,
                              kBL1ArenaCentre.z + v.z * kBL1RingRadius);
        }
        return;
    }
    const float gx = p->pos.x - kBL1RingGap.x, gy = p->pos.y - kBL1RingGap.y, gz = p->pos.z - kBL1RingGap.z;
    const bool nearGap = std::sqrt(gx * gx + gy * gy + gz * gz) < kBL1GapReach;
    const bool defeated = LastBoss1Task != nullptr && LastBoss1Task->objectWork != nullptr &&
                          LastBoss1Task->objectWork->action == kBL1DefeatState;
    if (nearGap && p->action != kLast1NoGapKillAction && d > kBL1RingRadius && !defeated) {
        KillPlayer(0);
        PlayerControlEnabled[0] = 0;
    }
}

void LastBoss1StageExec(Task*) { BL1KeepPlayerInRing(); }

void LastBoss1StageDisplay(Task*) {
    VxObject* water = Last1Finds().ChunkNode(Last1Data::Water);
    if (water == nullptr) return;
    if (VxTexlist* list = BL1WaterTexlist()) vxSetTexlist(list);
    if (int16_t* word = BL1TextureWord(water))
        *word = int16_t((uint16_t(*word) & 0x4000u) | (GlobalFrameCounter & 15u));
    vxPushMatrix();
    vxTranslate(vxCurrentMatrix(), 0.0f, 0.0f, 0.0f);
    vxResetChunkDrawState();
    vxWalkObjectTree(water, &vxChunkNodeCallback);
    vxPopMatrix();
}
