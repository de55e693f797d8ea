#include "src/boss/golem/boss_golem.h"

#include <cmath>
#include <cstdio>
#include <cstring>
#include <string>

#include "platform/crt.h"
#include "platform/win_debug.h"
#include "port/qtx_datadll.h"
#include "port/vx_chunk.h"
#include "port/vx_motion.h"
#include "port/vx_object.h"
#include "port/vx_texlist.h"
#include "src/sound/adx.h"
#include "src/boss/common/boss_common.h"
#include "src/boss/golem/golem.h"
#include "src/boss/golem/o_ugokidai.h"
#include "src/enemy/explosion/explosion.h"
#include "src/kernel/file_ctl.h"
#include "src/player/key_anim.h"
#include "src/land/land.h"
#include "src/kernel/message_window.h"
#include "src/object/ef_ground.h"
#include "src/object/ef_tint.h"
#include "src/object/o_trail.h"
#include "src/stagecommon/object_list.h"
#include "src/object/round_shade.h"
#include "src/object/stage_lights.h"
#include "src/object/stage_messages.h"
#include "src/object/objects.h"
#include "src/kernel/particlecore.h"
#include "src/player/player.h"
#include "src/player/player_actions.h"
#include "src/player/player_miss.h"
#include "src/player/player_service.h"
#include "src/player/playersub.h"
#include "src/object/set.h"
#include "src/sound/sound.h"
#include "src/kernel/stage_data.h"
#include "src/kernel/stage_session.h"
#include "src/stagecommon/stage_motions.h"
#include "src/stagecommon/stage_skeleton.h"
#include "src/kernel/task.h"
#include "src/kernel/texture.h"
#include "src/kernel/say_once.h"

ModeDescriptor BossGolemMode = {
    {'G', 'O', 'L', 'E', 'M', ' ', ' ', ' '}, ModeKindPlay, BossGolemInit, BossGolemFree, BossGolemExecSetup};
ModeDescriptor BossGolemeMode = {
    {'G', 'O', 'L', 'E', 'M', 'E', ' ', ' '}, ModeKindPlay, BossGolemeInit, BossGolemeFree, BossGolemeExecSetup};

float RingRadiusLimit = kGolemRingRadius;
int32_t GolemArenaVariantNow = -1;
VxMotion* GolemSlotMotionOwned = nullptr;
Task* GolemBgTask = nullptr;

// Direction, diffuse scale, ambient scale, colour.
const StageLight kBossGolemLights[4] = {
    {{0.0f, 0.707f, 0.707f}, 0.5f, 1.0f, {1.0f, 1.0f, 1.0f}},
    {{0.0f, 0.707f, 0.707f}, 0.5f, 1.0f, {0.7f, 0.7f, 0.7f}},
    {{0.0f, 0.707f, 0.707f}, 0.5f, 1.0f, {0.7f, 0.7f, 0.7f}},
    {{0.0f, 0.707f, 0.707f}, 0.5f, 1.0f, {1.0f, 1.0f, 1.0f}},
};

namespace {

// ---- What differs by variant

struct VariantData {
    const char* logName;
    const char* land;
    const char* objectTexlist;
    const char* bossTexlist;
    const char* golemTexlists;
    const char* objectArchive;
    const char* backgroundArchive;
    const char* setFiles[2];
    const char* messages;
    const char* bank;
};

const VariantData kVariants[2] = {
    {"boss_golem",
     "objLandTableBossGolem",
     "texlist_objtex_golem",
     "texlist_bosstx_golem",
     "gGolemTexlists_boss_golem",
     "objtex_golem",
     "bgbossgolem",
     {"set_b_Golem_s.bin", "set_b_Golem_u.bin"},
     "mh0054",
     "se_ac_sgl.mlt"},
    {"boss_golemE",
     "objLandTableBossGolemE",
     "texlist_objtex_golem_e",
     "texlist_bosstx_golem_e",
     "gGolemTexlists_boss_golemE",
     "objtex_golem_e",
     "bgbossgoleme",
     {"set_b_Golem_e_s.bin", "set_b_Golem_e_u.bin"},
     "mh0057",
     "se_ac_egl.mlt"},
};

constexpr int32_t kSetMinimumEntries = 512;
constexpr uint32_t kDeathZoneFlags = 0x0103ffffu;
constexpr const char* kTitleTexlistSymbol = "texlist_titletex_golem";
constexpr const char* kTitleArchive = "titletex_golem";
constexpr const char* kPillarTexture = "kd_bs1_hasira4";
constexpr const char* kSandTexture = "dz_bs1_ryuusa_0001";

void Say(const std::string& line) { win::OutputDebugString(line.c_str()); }

// ---- Sound table: row n plays cue n of cue-sheet slot 5

const SeEntry kSeRows[16] = {
    {5, 0, 0, 0, 0, 0},  {5, 0, 0, 0, 1, 0},  {5, 0, 0, 0, 2, 0},  {5, 0, 0, 0, 3, 0},
    {5, 0, 0, 0, 4, 0},  {5, 0, 0, 0, 5, 0},  {5, 0, 0, 0, 6, 0},  {5, 0, 0, 0, 7, 0},
    {5, 0, 0, 0, 8, 0},  {5, 0, 0, 0, 9, 0},  {5, 0, 0, 0, 10, 0}, {5, 0, 0, 0, 11, 0},
    {5, 0, 0, 0, 12, 0}, {5, 0, 0, 0, 13, 0}, {5, 0, 0, 0, 14, 0}, {5, 0, 0, 0, 15, 0},
};
const SeTable kSeTable = {16, kSeRows};

// ---- The object lists

struct RowSpec {
    const char* name;
    uint8_t workFlags;
    uint16_t flags;
    float rangeSquared;
    TaskCallback own = nullptr;  // the arena's own load function, when it has one
};

// Rows 0-27 and 29-44 are the common objects; 28 and 33-40 differ by variant
// and are filled in by BuildObjectList.
const RowSpec kCommonRows[kGolemObjectRows] = {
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
    {"UDREEL", 2, 0, 0, ObjectGolemUdreel},
    {"GOALRING", 2, 0, 0},
    {"GEMSTONE", 2, 0, 0},
    {"DYNAMITE", 2, 0, 0},
    {"LEVUPDAI", 2, 0, 0},
    {nullptr, 2, 0, 0},
    {nullptr, 2, 0, 0},
    {nullptr, 2, 0, 0},
    {nullptr, 2, 0, 0},
    {nullptr, 2, 0, 0},
    {nullptr, 2, 0, 0},
    {nullptr, 2, 0, 0},
    {nullptr, 2, 0, 0},
    {"SOAP SW", 2, 0, 0},
    {"STOPLSD", 2, 0, 0},
    {"EFFOBJ0", 2, 0, 0},
    {"DMYOBJ", 2, 0x2, 0},
    {"UGOKIDAI", 14, 0x1, 1000000.0f, ObjectUgokidai},
};

// The scientist side's enemy rows keep to their range under names of our own
// until the enemies they stand for are built.
const char* const kEnemyRowNames[8] = {"E GOLEME A", "E GOLEME B", "E GOLEME C", "E GOLEME D",
                                       "E GOLEME E", "E GOLEME F", "E GOLEME G", "E GOLEME H"};

ObjectListRow gRows[2][kGolemObjectRows] = {};
ObjectList gObjectLists[2] = {};

void BuildObjectList(int32_t variant) {
    if (gObjectLists[variant].rows != nullptr) return;
    for (int i = 0; i < kGolemObjectRows; ++i) {
        const RowSpec& r = kCommonRows[i];
        ObjectListRow& row = gRows[variant][i];
        if (i >= 33 && i <= 40) {
            if (variant == kGolemArenaHero) row = {2, 2, 0x10, 0.0f, FindObjectLoadFunction("RING"), "RING   "};
            else row = {2, 2, 0, 0.0f, &PlaceholderObjectExec, kEnemyRowNames[i - 33]};
            continue;
        }
        TaskCallback load = r.own != nullptr ? r.own : FindObjectLoadFunction(r.name);
        row = {r.workFlags, 2, r.flags, r.rangeSquared, load, r.name};
        if (i == kGolemUdreelRow && variant == kGolemArenaHero) {
            row.flags = 0x1;
            row.rangeSquared = 100000000.0f;
        }
    }
    gObjectLists[variant] = {uint32_t(kGolemObjectRows), gRows[variant]};
}

// ---- Texture tables

constexpr uint32_t kTexCapacity = 64;
VxTexName gEffTexCommon[kTexCapacity] = {};
VxTexName gObjTexCommon[kTexCapacity] = {};
VxTexlist gCommonLists[2] = {{gEffTexCommon, kTexCapacity}, {gObjTexCommon, kTexCapacity}};
TexlistPair gObjectTable[5] = {};
TexlistPair gBackgroundTable[2] = {};
TexlistTable gGolemModelLists = nullptr;
VxTexlist* gBackgroundList = nullptr;
VxTexlist* gTitleList = nullptr;
bool gTexturesLoaded = false;

// Longest model-list array walked (groups, and lists in a group).
// The golem's texture-list table when every group and list it names lies
// inside the data module with its end within the capacity; else null.
TexlistTable TakeModelLists(const char* symbol) {
    const auto table = static_cast<TexlistTable>(QTX_GetDataDllSymbol(symbol));
    if (table == nullptr) return nullptr;
    if (ModelListsFit(table)) return table;
    Say(std::string(symbol) + " does not fit the data module: the golem's textures go to no model\n");
    return nullptr;
}

// A texture list symbol that lies inside the data module, or null.
VxTexlist* TakeTexlist(const char* symbol) {
    auto* list = static_cast<VxTexlist*>(QTX_GetDataDllSymbol(symbol));
    if (list == nullptr || !InsideDataModule(list, sizeof *list)) return nullptr;
    return list;
}

void LoadTextures(const VariantData& v) {
    int n = 0;
    gObjectTable[n++] = {"efftex_common", &gCommonLists[0]};
    gObjectTable[n++] = {"objtex_common", &gCommonLists[1]};
    gObjectTable[n++] = {v.objectArchive, TakeTexlist(v.objectTexlist)};
    gObjectTable[n++] = {"boss_pwguage_tex", &BossPowerGaugeTexlist};
    gObjectTable[n] = {nullptr, nullptr};
    gBackgroundList = TakeTexlist(v.bossTexlist);
    gBackgroundTable[0] = {v.backgroundArchive, gBackgroundList};
    gBackgroundTable[1] = {nullptr, nullptr};
    gGolemModelLists = TakeModelLists(v.golemTexlists);
    LoadTexlistTable(gObjectTable, nullptr);
    LoadTexlistTable(gBackgroundTable, gGolemModelLists);
    gTexturesLoaded = true;
}

void ReleaseTextures() {
    if (gTexturesLoaded) {
        ReleaseTexlistTable(nullptr, gObjectTable);
        ReleaseTexlistTable(gGolemModelLists, gBackgroundTable);
        gTexturesLoaded = false;
    }
    for (TexlistPair& p : gObjectTable) p = {nullptr, nullptr};
    for (TexlistPair& p : gBackgroundTable) p = {nullptr, nullptr};
    gGolemModelLists = nullptr;
    gBackgroundList = nullptr;
}

// ---- Placements

void* gSetData = nullptr;

// ---- Death zone and the slot-199 motion

DeathZoneEntry gDeathZones[2] = {};

void EnterSlotMotion() {
    GolemSlotMotionOwned = nullptr;
    auto* motion = static_cast<VxMotion*>(FindStageData(GolemArenaDataName(GolemArenaData::SlotMotion)));
    if (motion == nullptr || !InsideDataModule(motion, sizeof(VxMotion))) return;
    CharacterMotionEntry& slot = CharacterMotionTable[kGolemMotionSlot];
    if (slot.motion != nullptr) return;  // another module's motion stays
    slot.nodeCount = kGolemMotionNodes;
    slot.motion = motion;
    GolemSlotMotionOwned = motion;
}

void RemoveSlotMotion() {
    CharacterMotionEntry& slot = CharacterMotionTable[kGolemMotionSlot];
    if (GolemSlotMotionOwned != nullptr && slot.motion == GolemSlotMotionOwned) {
        slot.motion = nullptr;
        slot.nodeCount = 0;
    }
    GolemSlotMotionOwned = nullptr;
}

// ---- Hooks this init filled (the free clears only those still in place)

CommonObjectHook gDamageHookSet = nullptr;
RoundShadeRoutine gRoundShadeSet = nullptr;

void InstallHooks(int32_t variant) {
    gDamageHookSet = nullptr;
    gRoundShadeSet = nullptr;
    if (CommonObjectHooks[kHookRingLoss] == nullptr && CommonObjectHookDefaults[kHookRingLoss] != nullptr) {
        CommonObjectHooks[kHookRingLoss] = CommonObjectHookDefaults[kHookRingLoss];
        gDamageHookSet = CommonObjectHookDefaults[kHookRingLoss];
    }
    if (variant == kGolemArenaScientist && RoundShadeHook == nullptr) {
        RoundShadeHook = &DefaultRoundShadeHook;
        gRoundShadeSet = &DefaultRoundShadeHook;
    }
}

void ReleaseHooks() {
    if (gDamageHookSet != nullptr && CommonObjectHooks[kHookRingLoss] == gDamageHookSet)
        CommonObjectHooks[kHookRingLoss] = nullptr;
    if (gRoundShadeSet != nullptr && RoundShadeHook == gRoundShadeSet) RoundShadeHook = nullptr;
    gDamageHookSet = nullptr;
    gRoundShadeSet = nullptr;
}

// ---- Background task

void BgDestructor(Task* task) {
    if (GolemBgTask == task) GolemBgTask = nullptr;
}

void MakeBackgroundTask(int32_t variant) {
    if (GolemBgTask != nullptr) return;
    Task* task = CreateTaskWithWorks(kTaskWorkObject, 1, &EmptyFunction, "BgExec");
    if (task == nullptr) return;
    task->display = variant == kGolemArenaHero ? &GolemBgDisplay : &GolemeBgDisplay;
    task->destructor = &BgDestructor;
    GolemBgTask = task;
}

// ---- Init and free

void InitArena(int32_t variant) {
    const VariantData& v = kVariants[variant];
    GolemArenaVariantNow = variant;
    RingRadiusLimit = kGolemRingRadius;

    // 1. Land (a missing table turns land off). The arena's models are drawn
    // as mesh models: the drawing mode is set here, not left from the stage
    // before (a chunk-mode stage would read them in the wrong layout).
    StartLandManagerWithLights(static_cast<LandTable*>(QTX_GetDataDllSymbol(v.land)));

    // 2. Texture tables.
    LoadTextures(v);

    // 3. Placements: the merged set data stays until the free.
    gSetData = ReadSetFilePair(kSetMinimumEntries, v.setFiles[0], v.setFiles[1]);
    if (gSetData == nullptr) Say(std::string(v.logName) + ": no set files: the arena has no placements\n");
    BuildObjectList(variant);
    CreateSetObject(&gObjectLists[variant], gSetData);

    // 4. Particles.
    if (ParticleCoreTaskPtr == nullptr) CreateParticleCoreTask();

    // 5. Lights, death zone, the slot-199 motion.
    for (int i = 0; i < 4; ++i) SetStageLightRecord(i, &kBossGolemLights[i]);
    ResetStageLightState();
    gDeathZones[0] = {kDeathZoneFlags, FindStageModelNode(GolemArenaDataName(GolemArenaData::DeathZone))};
    gDeathZones[1] = {0, nullptr};
    if (gDeathZones[0].model != nullptr) KillPlayerFallingDownStage(gDeathZones);
    EnterSlotMotion();

    // 6. Hooks.
    InstallHooks(variant);

    // 7. The title caption's textures.
    gTitleList = TakeTexlist(kTitleTexlistSymbol);
    if (gTitleList != nullptr) LoadTexlistFile(kTitleArchive, gTitleList);

    // 8. Hero side: smoke now.
    if (variant == kGolemArenaHero && GroundEffectTasks[kGroundSmoke][0] == nullptr) StartSmoke(0);

    // 9-10. Music volume reset, then the music (only stored while a mini
    // event is pending; the event starts it).
    StartStageMusicNow(kGolemMusic);

    // 11. Messages.
    LoadStageMessages(v.messages);

    // 12. Background.
    MakeBackgroundTask(variant);

    // 13. Scratch block and stage hooks.
    ClearStageScratch();
    for (int i = 4; i < kStageHookCount; ++i) StageHooks[i] = nullptr;
    StageHooks[0] = reinterpret_cast<StageHook>(&OpenMessageWindowHook);
    InstallTrailHooks();

    // 14. The explosion textures' holder.
    if (ExplosionTexHolder.task == nullptr) LoadExplosionTextures();
    if (variant == kGolemArenaScientist) {
        if (GroundEffectTasks[kGroundBrokenDownSmoke][0] == nullptr) StartBrokenDownSmoke(0);
        if (GroundEffectTasks[kGroundSmoke][0] == nullptr) StartSmoke(0);
    }

    // 15-16. Sound bank and cameras.
    LoadStageSoundBank(v.bank, &kSeTable);
    LoadStageCameraFiles();
}

void FreeArena() {
    ReleaseHooks();
    FreeParticleCoreTask();
    ReleaseTextures();
    if (gTitleList != nullptr) vxReleaseTexlist(gTitleList);
    gTitleList = nullptr;
    FreeSetObject();
    FreeSetData(gSetData);
    gSetData = nullptr;
    if (GolemBgTask != nullptr) FreeTask(GolemBgTask);
    GolemBgTask = nullptr;
    // The land manager reads the data module's land table when it ends: it
    // goes with the arena, before the module can be unloaded.
    if (LandManagerTask != nullptr) FreeTask(LandManagerTask);
    LandManagerTask = nullptr;
    EndStagePlayerMotions();
    RemoveSlotMotion();
    FreeStageMessages();
    GolemArenaVariantNow = -1;
}

// ---- Exec-setup

// Setups run since the arena's init; consulted only when no stage task runs
// (without one there is no exec to hand the ring limit to).
int32_t gSetupRuns = 0;

void ModeTaskExec(Task*) { GolemRingExec(); }

// Runs once for each start of the stage task: it hands the task the ring
// limit as its exec, so a new stage task (a retry after a miss starts one,
// without a new init) builds the arena's golem, reels and footholds again.
int32_t ExecSetup(int32_t variant) {
    if (StageModeTask == nullptr && gSetupRuns > 0) return GolemRingExec();
    ++gSetupRuns;
    CreateGolem(VxVector{0.0f, 0.0f, 0.0f}, variant);
    CreateStageUdreels(variant);
    CreateFootholds(variant);
    RemoveStartingFootholds();
    RingRadiusLimit = kGolemRingRadius;
    if (StageModeTask != nullptr) StageModeTask->exec = &ModeTaskExec;
    return 0;
}

// ---- Background display

// Makes the list current and, when it holds a texture of that name, that
// texture.
void BindNamedTexture(VxTexlist* list, const char* name) {
    if (list == nullptr) return;
    vxSetTexlist(list);
    if (list->textures == nullptr || list->count > 4096 ||
        !InsideDataModule(list->textures, size_t(list->count) * sizeof(VxTexName)))
        return;
    for (uint32_t i = 0; i < list->count; ++i) {
        const VxTexName& t = list->textures[i];
        if ((t.attributes & 0x40000000u) != 0 || t.name == nullptr || !InsideDataModule(t.name, 1)) continue;
        const char* entry = static_cast<const char*>(t.name);
        size_t size = 0;
        const uint8_t* base = DataModuleImage(&size);
        const size_t left = size - size_t(reinterpret_cast<const uint8_t*>(entry) - base);
        if (std::memchr(entry, 0, left) == nullptr) continue;
        if (std::strcmp(entry, name) == 0) {
            vxSetTextureNum(int32_t(i));
            return;
        }
    }
}

constexpr uint32_t kScratchWords = 16384;
int32_t gTintScratch[kScratchWords];

VxChunkModel* ChunkModelOf(GolemArenaData data) {
    VxObject* node = FindStageModelNode(GolemArenaDataName(data));
    return node != nullptr ? node->chunkModel() : nullptr;
}

// The number of 16-bit words of a polygon chunk list up to and including its
// end word (a cache chunk ends it too), or 0 when the list leaves the data
// module first.
uint32_t PolygonWordCount(const int16_t* plist) {
    if (plist == nullptr) return 0;
    uint32_t at = 0;
    for (;;) {
        if (!InsideDataModule(plist + at, sizeof(int16_t))) return 0;
        const uint16_t h = static_cast<uint16_t>(plist[at]);
        const uint32_t type = h & 0xFFu;
        if (h == kVxPolyEnd || type == kVxPolyCache) return at + 1;
        uint32_t size;
        if (type < kVxPolyTextureFirst) {
            size = 1;
        } else if (type <= kVxPolyTextureLast) {
            size = 2;
        } else {
            if (!InsideDataModule(plist + at + 1, sizeof(int16_t))) return 0;
            size = 2u + static_cast<uint16_t>(plist[at + 1]);
        }
        at += size;
    }
}

// Beyond any data module: a key table this long is refused before its size
// in bytes could wrap.
constexpr uint32_t kMaxKeyWords = 1u << 26;

bool WordsInside(const int16_t* p, uint32_t words) { return InsideDataModule(p, size_t(words) * sizeof(int16_t)); }

// Whether evaluating the animation on the model stays within the animation's
// tables and writes only inside the model's polygon list: the tables are data
// module content, and their counts and word indices are used unchecked by the
// evaluation.
bool SandAnimationFits(const KeyAnimation* a, const VxChunkModel* model) {
    const uint32_t words = model != nullptr ? PolygonWordCount(model->plist) : 0;
    if (a->patterns != nullptr) {
        if (!WordsInside(a->patterns, 1) || a->patterns[0] < 0) return false;
        const uint32_t count = uint32_t(a->patterns[0]);
        if (!WordsInside(a->patterns, 1 + 3 * count)) return false;
        for (uint32_t i = 0; i < count; ++i) {
            const int32_t index = a->patterns[1 + 3 * i];
            if (index < 0 || uint32_t(index) >= words) return false;
        }
    }
    int32_t keyCount = 0;
    if (a->keys != nullptr) {
        if (!WordsInside(a->keys, 2) || a->keys[0] < 0 || a->keys[1] < 0) return false;
        const uint32_t groups = uint32_t(a->keys[0]);
        keyCount = a->keys[1];
        uint32_t at = 2;
        for (uint32_t g = 0; g < groups; ++g) {
            if (!WordsInside(a->keys, at + 2)) return false;
            const int32_t first = a->keys[at], n = a->keys[at + 1];
            if (first < 0 || n < 0 || uint32_t(first) + 3u * uint32_t(n) > words) return false;
            at += 2 + 2 * uint32_t(keyCount) * uint32_t(n);
            if (at > kMaxKeyWords || !WordsInside(a->keys, at)) return false;
        }
        if (a->durations != nullptr && keyCount > 1 &&
            !InsideDataModule(a->durations, size_t(keyCount - 1) * sizeof(float)))
            return false;
    } else if (a->secondKeys != nullptr && !WordsInside(a->secondKeys, 2)) {
        return false;
    }
    // A ping-pong cycle of twice the period must not wrap to 0 (a division by zero).
    if ((a->mode & kKeyAnimPingPong) != 0 && a->period >= 0x80000000u) return false;
    return true;
}

const KeyAnimation* SandAnimation(const VxChunkModel* sand) {
    const auto* a =
        static_cast<const KeyAnimation*>(FindStageData(GolemArenaDataName(GolemArenaData::QuicksandAnimation)));
    if (a == nullptr || !InsideDataModule(a, sizeof *a)) return nullptr;
    if (SandAnimationFits(a, sand)) return a;
    static bool said = false;
    SayOnce(said, "golem arena: the quicksand's texture animation does not fit its model; the sand stands still\n");
    return nullptr;
}

void DrawPillar() {
    VxChunkModel* pillar = ChunkModelOf(GolemArenaData::Pillar);
    if (pillar == nullptr) return;
    BindNamedTexture(gBackgroundList, kPillarTexture);
    const uint32_t colour = GolemPillarColour(SessionLogicSteps);
    const bool coloured = pillar->vlist != nullptr && (pillar->vlist[0] & 0xFFFF) == 35;
    if (colour == 0xFFFFFFFFu || !coloured) {
        vxDrawChunkModel(pillar);
        return;
    }
    const uint32_t words = TintChunkVertexColours(colour, pillar->vlist, gTintScratch, kScratchWords);
    if (words == 0) {
        vxDrawChunkModel(pillar);
        return;
    }
    int32_t* own = pillar->vlist;
    pillar->vlist = gTintScratch;
    vxDrawChunkModelPreTransformed(pillar);
    pillar->vlist = own;
}

void DrawSand(bool additive) {
    VxChunkModel* sand = ChunkModelOf(GolemArenaData::Quicksand);
    if (sand == nullptr) return;
    BindNamedTexture(gBackgroundList, kSandTexture);
    if (const KeyAnimation* a = SandAnimation(sand))
        EvalKeyAnimation(sand, uint32_t(-int32_t(SessionLogicSteps)) / 2, a);
    const uint32_t saved = VxDrawFlags;
    if (additive) VxDrawFlags |= 0x2400u;
    vxDrawChunkModel(sand);
    VxDrawFlags = saved;
}

}  // namespace

uint32_t GolemPillarColour(uint32_t frame) {
    const uint32_t t = frame % 60;
    const float alpha = t <= 4 ? 255.0f * (float(t) * 0.25f) : 255.0f * float(59 - t) / 54.0f;
    const uint32_t a = uint32_t(crt::FloatToInt(alpha)) & 0xFFu;
    return (a << 24) | 0x00FFFFFFu;
}

void GolemBgDisplay(Task*) {
    DrawPillar();
    DrawSand(true);
}

void GolemeBgDisplay(Task*) {
    DrawPillar();
    DrawSand(false);
}

void LimitPlayerToRing(ObjectWork* player) {
    if (player == nullptr) return;
    const float x = player->pos.x, y = player->pos.y, z = player->pos.z;
    const float d = std::sqrt(x * x + z * z);
    if (RingRadiusLimit == kGolemRingRadius) {
        if (y < kGolemRingHeight) RingRadiusLimit = kGolemPitRadius;
    } else if (y >= kGolemRingHeight && d < kGolemRingRadius) {
        RingRadiusLimit = kGolemRingRadius;
    }
    if (d > RingRadiusLimit) {
        const float k = RingRadiusLimit / d;
        player->pos.x = x * k;
        player->pos.z = z * k;
    }
}

int32_t GolemRingExec() {
    LimitPlayerToRing(PlayerObjectWorks[0]);
    return 0;
}

const ObjectList* BossGolemObjectList(int32_t variant) {
    variant = variant == kGolemArenaScientist ? kGolemArenaScientist : kGolemArenaHero;
    BuildObjectList(variant);
    return &gObjectLists[variant];
}

const SeTable* BossGolemSeTable() { return &kSeTable; }

void BossGolemSelect() { SetCurrentMode(&BossGolemMode); }
void BossGolemeSelect() { SetCurrentMode(&BossGolemeMode); }

void BossGolemInit() {
    gSetupRuns = 0;
    InitArena(kGolemArenaHero);
}
void BossGolemeInit() {
    gSetupRuns = 0;
    InitArena(kGolemArenaScientist);
}
void BossGolemFree() { FreeArena(); }
void BossGolemeFree() { FreeArena(); }

int32_t BossGolemExecSetup() { return ExecSetup(kGolemArenaHero); }
int32_t BossGolemeExecSetup() { return ExecSetup(kGolemArenaScientist); }
