#include "src/boss/sentinark/sentinark.h"

#include <cmath>
#include <string>

#include "platform/crt.h"
#include "platform/win_debug.h"
#include "port/qtx_datadll.h"
#include "port/render/frame_end.h"
#include "port/vx_texlist.h"
#include "src/boss/common/boss_common.h"
#include "src/boss/sentinark/grobo_quorravel.h"
#include "src/boss/sentinark/grobo_tundrel.h"
#include "src/boss/sentinark/grobo_vorlesk.h"
#include "src/enemy/explosion/explosion.h"
#include "src/kernel/file_ctl.h"
#include "src/kernel/game_flow.h"
#include "src/kernel/message_window.h"
#include "src/kernel/particlecore.h"
#include "src/kernel/sequence.h"
#include "src/kernel/stage_hooks.h"
#include "src/kernel/stage_session.h"
#include "src/kernel/task.h"
#include "src/kernel/texture.h"
#include "src/land/c_colli.h"
#include "src/land/land.h"
#include "src/object/ef_fog.h"
#include "src/object/ef_particles.h"
#include "src/object/o_trail.h"
#include "src/object/set.h"
#include "src/object/stage_lights.h"
#include "src/object/stage_messages.h"
#include "src/player/move_work.h"
#include "src/player/player.h"
#include "src/player/player_actions.h"
#include "src/sound/adx.h"
#include "src/sound/sound.h"
#include "src/stagecommon/arena_props.h"
#include "src/stagecommon/object_list.h"
#include "src/stagecommon/road_lights.h"

ModeDescriptor BossTundrelMode = {{'T', 'U', 'N', 'D', 'R', 'E', 'L', ' '},
                                  ModeKindPlay,
                                  InitBossTundrelStage,
                                  FreeBossTundrelStage,
                                  SetupBossTundrelStageExec};
ModeDescriptor BossVorleskMode = {{'B', 'O', 'S', 'S', '0', ' ', ' ', ' '},
                                  ModeKindPlay,
                                  InitBossVorleskStage,
                                  FreeBossVorleskStage,
                                  SetupBossVorleskStageExec};
ModeDescriptor BossQuorMode = {{'Q', 'U', 'O', 'R', 'R', 'A', 'V', ' '},
                               ModeKindPlay,
                               InitBossQuorStage,
                               FreeBossQuorStage,
                               SetupBossQuorStageExec};

int32_t SentinarkArenaNow = -1;
int32_t SentinarkInitLog[kSentinarkInitLogCapacity] = {};
int32_t SentinarkInitLogCount = 0;

// Direction, diffuse scale, ambient scale, colour.
const StageLight kSentinarkLights[3] = {
    {{0.0f, 0.707f, 0.707f}, 0.5f, 1.0f, {1.0f, 1.0f, 1.0f}},
    {{0.0f, 0.707f, 0.707f}, 0.2f, 0.5f, {0.5f, 0.5f, 0.5f}},
    {{0.0f, 0.707f, 0.707f}, 1.0f, 0.0f, {1.0f, 0.0f, 0.0f}},
};

const VxVector kSentinarkStart[3] = {{90.0f, 0.0f, 0.0f}, {170.0f, 0.0f, 0.0f}, {170.0f, 0.0f, 0.0f}};

namespace {

// ---- What differs by arena

struct ArenaData {
    const char* logName;
    const char* land;
    const char* setFiles[2];
    const char* lightFile;  // null: none
    const char* messages;
};

const ArenaData kArenas[3] = {
    {"boss_tundrel",
     "objLandTableBossTundrel",
     {"set_b_tundrel_s.bin", "set_b_tundrel_u.bin"},
     "stg60_light.bin",
     "mh0060"},
    {"boss_vorlesk",
     "objLandTableBossGuard0",
     {"SET_B_VORLESK_S.BIN", "SET_B_VORLESK_U.BIN"},
     "stg61_light.bin",
     "mh0061"},
    {"boss_quor", "objLandTableBossQuorravel", {"set_b_quor_s.bin", "set_b_quor_u.bin"}, nullptr, "mh0062"},
};

// The init steps in each arena's order.
const int8_t kTundrelSteps[] = {1, 2, 3, 4, 7, 8, 12, 9, 10, 11, 13, 5, 6, 15, 16};
const int8_t kVorleskSteps[] = {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16};
const int8_t kQuorSteps[] = {1, 2, 3, 4, 5, 6, 7, 9, 10, 12, 11, 13, 16, 17, 14, 15};

constexpr int32_t kArenaSetMinimum = 512;

void ArenaSay(const std::string& line) { win::OutputDebugString(line.c_str()); }

// ---- Sound table: row n plays cue n of cue-sheet slot 5

constexpr SeEntry ArenaSeRow(int16_t n) {
    const uint8_t priority = n == 4 ? 2 : 0;
    const uint16_t range = (n >= 4 && n <= 6) ? 1600 : (n >= 9 && n <= 11) ? 800 : 0;
    return SeEntry{5, priority, 0, 0, n, range};
}
const SeEntry kArenaSeRows[20] = {
    ArenaSeRow(0),  ArenaSeRow(1),  ArenaSeRow(2),  ArenaSeRow(3),  ArenaSeRow(4),  ArenaSeRow(5),  ArenaSeRow(6),
    ArenaSeRow(7),  ArenaSeRow(8),  ArenaSeRow(9),  ArenaSeRow(10), ArenaSeRow(11), ArenaSeRow(12), ArenaSeRow(13),
    ArenaSeRow(14), ArenaSeRow(15), ArenaSeRow(16), ArenaSeRow(17), ArenaSeRow(18), ArenaSeRow(19),
};
const SeTable kArenaSeTable = {20, kArenaSeRows};

// ---- The object lists

struct ArenaRowSpec {
    const char* name;
    uint8_t workFlags;
    uint16_t flags;
    float rangeSquared;
    TaskCallback own = nullptr;  // the arena's own load function
    bool rangeOnly = false;      // keeps to its range until its object is built
};

constexpr int kArenaCommonRows = 44;
// Rows 0-43: the common objects, the eight enemy rows (33-40), three more.
const ArenaRowSpec kArenaCommon[kArenaCommonRows] = {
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
    {"E GROBO A", 2, 0, 0, nullptr, true},
    {"E GROBO B", 2, 0, 0, nullptr, true},
    {"E GROBO C", 2, 0, 0, nullptr, true},
    {"E GROBO D", 2, 0, 0, nullptr, true},
    {"E GROBO E", 2, 0, 0, nullptr, true},
    {"E GROBO F", 2, 0, 0, nullptr, true},
    {"E GROBO G", 2, 0, 0, nullptr, true},
    {"E GROBO H", 2, 0, 0, nullptr, true},
    {"SOAP SW", 2, 0, 0},
    {"STOPLSD", 2, 0, 0},
    {"EFFOBJ0", 2, 0, 0},
};

// The Tundrel arena's stage-17 props. The road lights and the arena's own
// props (SB_S, ROBJ, SIGNBOARDS) are built; the others keep to stage 17's
// ranges until their objects are.
const ArenaRowSpec kTundrelOwn[kTundrelObjectRows - kArenaCommonRows] = {
    {"SB_S", 2, 0x1, 640000.0f, &LoadObjectSbS},
    {"CARKAZ", 2, 0x1, 1000000.0f, nullptr, true},
    {"GLIGHT2", 2, 0x1, 810000.0f, &ObjectGLight2},
    {"ROBJ", 2, 0x1, 640000.0f, &LoadObjectRobj},
    {"MSGER", 3, 0, 0},
    {"GLIGHT", 2, 0x1, 640000.0f, &ObjectGLight17},
    {"TREEST", 2, 0x1, 810000.0f, nullptr, true},
    {"SIGNBOARDS", 2, 0x1, 1440000.0f, &LoadObjectSignboards},
};
const ArenaRowSpec kVorleskOwn[kVorleskObjectRows - kArenaCommonRows] = {
    {"MSGER", 3, 0, 0},
    {"DMYOBJ", 2, 0x2, 0},
};
const ArenaRowSpec kQuorOwn[kQuorObjectRows - kArenaCommonRows] = {
    {"MSGER", 3, 0, 0},
};

ObjectListRow gTundrelRows[kTundrelObjectRows] = {};
ObjectListRow gVorleskRows[kVorleskObjectRows] = {};
ObjectListRow gQuorRows[kQuorObjectRows] = {};
ObjectList gArenaLists[3] = {};

ObjectListRow ArenaRowOf(const ArenaRowSpec& r) {
    TaskCallback load = r.own;
    if (load == nullptr) load = r.rangeOnly ? &PlaceholderObjectExec : FindObjectLoadFunction(r.name);
    return {r.workFlags, 2, r.flags, r.rangeSquared, load, r.name};
}

void BuildArenaList(int32_t arena) {
    if (gArenaLists[arena].rows != nullptr) return;
    ObjectListRow* rows = arena == kSentinarkTundrel   ? gTundrelRows
                          : arena == kSentinarkVorlesk ? gVorleskRows
                                                       : gQuorRows;
    const ArenaRowSpec* own = arena == kSentinarkTundrel   ? kTundrelOwn
                              : arena == kSentinarkVorlesk ? kVorleskOwn
                                                           : kQuorOwn;
    const int count = arena == kSentinarkTundrel   ? kTundrelObjectRows
                      : arena == kSentinarkVorlesk ? kVorleskObjectRows
                                                   : kQuorObjectRows;
    for (int i = 0; i < kArenaCommonRows; ++i) rows[i] = ArenaRowOf(kArenaCommon[i]);
    for (int i = kArenaCommonRows; i < count; ++i) rows[i] = ArenaRowOf(own[i - kArenaCommonRows]);
    gArenaLists[arena] = {uint32_t(count), rows};
}

// ---- Textures

constexpr uint32_t kArenaTexCapacity = 64;
struct OwnTexlist {
    VxTexName names[kArenaTexCapacity];
    VxTexlist list;
};
OwnTexlist gEffCommon, gObjCommon, gGroboEff, gObjStgbtd, gObjStg17;
OwnTexlist gGroboTex, gGlyphTex, gEff2Tex, gTitleTex[3];
TexlistPair gArenaTexTable[6] = {};
bool gArenaTexTableLoaded = false;

VxTexlist* OwnList(OwnTexlist& own) {
    own.list = {own.names, kArenaTexCapacity};
    return &own.list;
}

const char* const kTitleListNames[3] = {"tundrel_title_tex", "vorlesk_title_tex", "quor_title_tex"};

void LoadArenaTexTable(int32_t arena) {
    int n = 0;
    gArenaTexTable[n++] = {"efftex_common", OwnList(gEffCommon)};
    gArenaTexTable[n++] = {"objtex_common", OwnList(gObjCommon)};
    gArenaTexTable[n++] = {"grobo_eff_tex", OwnList(gGroboEff)};
    if (arena == kSentinarkTundrel) {
        gArenaTexTable[n++] = {"objtex_stgbtd", OwnList(gObjStgbtd)};
        gArenaTexTable[n++] = {"objtex_stg17", OwnList(gObjStg17)};
    }
    gArenaTexTable[n] = {nullptr, nullptr};
    LoadTexlistTable(gArenaTexTable, nullptr);
    gArenaTexTableLoaded = true;
}

void ReleaseArenaTexTable() {
    if (gArenaTexTableLoaded) ReleaseTexlistTable(nullptr, gArenaTexTable);
    gArenaTexTableLoaded = false;
    for (TexlistPair& p : gArenaTexTable) p = {nullptr, nullptr};
}

bool gRobotTexLoaded[3] = {};

// ---- Placements, hooks, fog

void* gArenaSetData = nullptr;
FogData gQuorFog = {};

void InstallArenaDamageHook() {
    if (PlayerDamageHook == nullptr) PlayerDamageHook = &DefaultPlayerDamageHook;
}
void ReleaseArenaDamageHook() {
    if (PlayerDamageHook == &DefaultPlayerDamageHook) PlayerDamageHook = nullptr;
}

// ---- Init and free

void LogArenaStep(int32_t step) {
    if (SentinarkInitLogCount < kSentinarkInitLogCapacity) SentinarkInitLog[SentinarkInitLogCount++] = step;
}

void RunArenaStep(int32_t arena, int32_t step) {
    const ArenaData& a = kArenas[arena];
    LogArenaStep(step);
    switch (step) {
        case 1: StartLandManagerWithLights(static_cast<LandTable*>(QTX_GetDataDllSymbol(a.land))); break;
        case 2:
            gArenaSetData = ReadSetFilePair(kArenaSetMinimum, a.setFiles[0], a.setFiles[1]);
            if (gArenaSetData == nullptr)
                ArenaSay(std::string(a.logName) + ": no set files: the arena has no placements\n");
            BuildArenaList(arena);
            CreateSetObject(&gArenaLists[arena], gArenaSetData);
            break;
        case 3: LoadStageCameraFiles(); break;
        case 4:
            if (ParticleCoreTaskPtr == nullptr) CreateParticleCoreTask();
            break;
        case 5:
            // FadeInBgm with target 0: silence, the fade-in requested, target 0
            // (lower in mono output), applied at once to waiting or playing music.
            FadeInBgm(0);
            break;
        case 6:
            // Only recorded while a mini event holds the music.
            RequestBgm(kSentinarkMusic);
            break;
        case 7:
            SetStageLightRecord(0, &kSentinarkLights[0]);
            SetStageLightRecord(1, &kSentinarkLights[1]);
            SetStageLightRecord(2, &kSentinarkLights[0]);
            SetStageLightRecord(arena == kSentinarkTundrel ? 8 : 3, &kSentinarkLights[0]);
            SetStageLightRecord(4, &kSentinarkLights[2]);
            // Light 0 current and both players', standard (object) light 2.
            ResetStageLightState();
            SetStageLight(0);
            break;
        case 8:
            if (a.lightFile != nullptr) LoadStageLights(a.lightFile);
            break;
        case 9: LoadStageMessages(a.messages); break;
        case 10: InstallArenaDamageHook(); break;
        case 11: LoadSentinarkTextures(arena); break;
        case 12: LoadArenaTexTable(arena); break;
        case 13:
            if (ExplosionTexHolder.task == nullptr) LoadExplosionTextures();
            break;
        case 14: vxSetBackColorAverage(0, 0, 0); break;
        case 15: LoadStageSoundBank(kSentinarkBank, &kArenaSeTable); break;
        case 16:
            for (int i = 4; i < kStageHookCount; ++i) StageHooks[i] = nullptr;
            StageHooks[0] = reinterpret_cast<StageHook>(&OpenMessageWindowHook);
            InstallTrailHooks();
            break;
        case 17: StartFogTask("stgqv_fog.bin", &gQuorFog); break;
        default: break;
    }
}

void InitArena(int32_t arena) {
    SentinarkArenaNow = arena;
    SentinarkInitLogCount = 0;
    const int8_t* steps = arena == kSentinarkTundrel   ? kTundrelSteps
                          : arena == kSentinarkVorlesk ? kVorleskSteps
                                                       : kQuorSteps;
    const int count = arena == kSentinarkTundrel   ? int(sizeof kTundrelSteps)
                      : arena == kSentinarkVorlesk ? int(sizeof kVorleskSteps)
                                                   : int(sizeof kQuorSteps);
    for (int i = 0; i < count; ++i) RunArenaStep(arena, steps[i]);
}

void FreeArena(int32_t arena) {
    if (arena == kSentinarkQuorravel) ResetFog();
    ReleaseArenaDamageHook();
    FreeParticleCoreTask();
    if (arena == kSentinarkQuorravel) {
        ReleaseArenaTexTable();
        ReleaseSentinarkTextures(arena);
    } else {
        ReleaseSentinarkTextures(arena);
        ReleaseArenaTexTable();
    }
    FreeSetObject();
    if (gArenaSetData != nullptr) FreeSetData(gArenaSetData);
    gArenaSetData = nullptr;
    FreeStageMessages();
    // The land manager reads the data module's land table when it ends: it
    // goes with the arena, before the module can be unloaded.
    if (LandManagerTask != nullptr) FreeTask(LandManagerTask);
    LandManagerTask = nullptr;
    if (arena == kSentinarkQuorravel) vxSetBackColorAverage(0, 0, 0);
    SentinarkArenaNow = -1;
}

// ---- Exec-setup

// Setups run since the arena's init (without a mode task there is no exec to
// hand the arena limit to: a later call runs the limit itself).
int32_t gArenaSetupRuns = 0;

void CreateArenaRobot(int32_t arena) {
    if (arena == kSentinarkTundrel) CreateBossTundrel(&kSentinarkStart[0]);
    else if (arena == kSentinarkVorlesk) CreateBossVorlesk(&kSentinarkStart[1]);
    else CreateBossQuorravel(&kSentinarkStart[2]);
}

int32_t ArenaExecSetup(int32_t arena) {
    if (StageModeTask == nullptr && gArenaSetupRuns > 0) {
        if (arena == kSentinarkTundrel) ClampPlayerToRoundArena(PlayerObjectWorks[0]);
        else ClampPlayerToBoxArena(PlayerObjectWorks[0]);
        return 0;
    }
    ++gArenaSetupRuns;
    CreateArenaRobot(arena);
    if (StageModeTask != nullptr) {
        StageModeTask->exec = arena == kSentinarkTundrel ? &RoundArenaExec : &BoxArenaExec;
        if (arena == kSentinarkQuorravel) StageModeTask->display3 = &DisplayQuorArenaTint;
    }
    return 0;
}

// Whether the stage has been lost (a result is out and it is no clear).
bool ArenaStageLost() { return StageResultBytes[0] != 0 && StageEnded != 1; }

}  // namespace

// ---- Arena limits

void ClampPlayerToBoxArena(ObjectWork* player) {
    if (player == nullptr) return;
    if (player->pos.x < -kSentinarkBoxHalfX) player->pos.x = -kSentinarkBoxHalfX;
    if (player->pos.x > kSentinarkBoxHalfX) player->pos.x = kSentinarkBoxHalfX;
    if (player->pos.z < -kSentinarkBoxHalfZ) player->pos.z = -kSentinarkBoxHalfZ;
    if (player->pos.z > kSentinarkBoxHalfZ) player->pos.z = kSentinarkBoxHalfZ;
}

void ClampPlayerToRoundArena(ObjectWork* player) {
    if (player == nullptr) return;
    const float x = player->pos.x, z = player->pos.z;
    const float d = std::sqrt(x * x + z * z);
    if (!(d > kSentinarkRoundRadius)) return;
    VxVector n = player->pos;
    vxNormalize(&n);
    player->pos.x = kSentinarkRoundRadius * n.x;
    player->pos.z = kSentinarkRoundRadius * n.z;
}

void BoxArenaExec(Task*) { ClampPlayerToBoxArena(PlayerObjectWorks[0]); }
void RoundArenaExec(Task*) { ClampPlayerToRoundArena(PlayerObjectWorks[0]); }

uint32_t QuorArenaTintColour(uint32_t frame) {
    const float t = 1.0f - std::fabs(vxSin(int32_t(frame * 512u)));
    return LerpColor(0x30FF0000u, 0x0EFF3010u, t);
}

void DisplayQuorArenaTint(Task*) {
    const uint32_t colour = QuorArenaTintColour(SessionLogicSteps);
    DrawScreenTint(&colour);
}

// ---- Tables

const ObjectList* SentinarkObjectList(int32_t arena) {
    if (arena < 0 || arena > 2) return nullptr;
    BuildArenaList(arena);
    return &gArenaLists[arena];
}

const SeTable* SentinarkSeTable() { return &kArenaSeTable; }

// ---- The robots' textures

void LoadSentinarkTextures(int32_t robot) {
    LoadTexlistFile("grobo_tex", OwnList(gGroboTex));
    LoadTexlistFile("grobo_title_mojitex", OwnList(gGlyphTex));
    if (robot >= 0 && robot < 3) {
        LoadTexlistFile(kTitleListNames[robot], OwnList(gTitleTex[robot]));
        gRobotTexLoaded[robot] = true;
    }
    LoadTexlistFile("boss_pwguage_tex", &BossPowerGaugeTexlist);
    LoadTexlistFile("grobo_eff2_tex", OwnList(gEff2Tex));
}

void ReleaseSentinarkTextures(int32_t robot) {
    vxReleaseTexlist(&gGroboTex.list);
    vxReleaseTexlist(&gGlyphTex.list);
    if (robot >= 0 && robot < 3 && gRobotTexLoaded[robot]) {
        vxReleaseTexlist(&gTitleTex[robot].list);
        gRobotTexLoaded[robot] = false;
    }
    vxReleaseTexlist(&BossPowerGaugeTexlist);
    vxReleaseTexlist(&gEff2Tex.list);
}

VxTexlist* SentinarkRobotTexlist() { return OwnList(gGroboTex); }
VxTexlist* SentinarkGlyphTexlist() { return OwnList(gGlyphTex); }
VxTexlist* SentinarkTitleTexlist(int32_t robot) {
    return robot >= 0 && robot < 3 ? OwnList(gTitleTex[robot]) : nullptr;
}
VxTexlist* SentinarkEffectTexlist() { return OwnList(gEff2Tex); }

// ---- Shared routines of the robots

void SpawnSmokeAtPoints(const SmokePointParams* params, const VxVector* points) {
    if (params == nullptr || points == nullptr || params->count <= 0) return;
    VxMatrix frame;
    vxIdentityMatrix(&frame);
    if (params->angles.y != 0) vxRotateY(&frame, params->angles.y);
    if (params->angles.z != 0) vxRotateZ(&frame, params->angles.z);
    if (params->angles.x != 0) vxRotateX(&frame, params->angles.x);
    const VxVector up = {0.0f, 1.0f, 0.0f};
    for (int i = 0; i < params->count; ++i) {
        const VxVector p = {points[i].x, points[i].y - 1.0f, points[i].z};
        VxVector q;
        vxTransformPoint(&frame, &q, &p);
        const VxVector at = {params->position.x + q.x, params->position.y + q.y, params->position.z + q.z};
        SpawnDarkSmoke(&at, &up, 5.0f);
    }
}

void MakeRobotBodyHarmless(Task* task) {
    if (task == nullptr || task->objectWork == nullptr || task->objectWork->collision == nullptr) return;
    CollisionRecord* c = task->objectWork->collision;
    if (c->shapes == nullptr) return;
    for (int i = 0; i < c->shapeCount; ++i) c->shapes[i].strength = uint8_t((c->shapes[i].strength & 0xF0u) | 0x0Cu);
}

void RestoreShapeLevels(Task* task, const uint8_t (*levels)[2]) {
    if (task == nullptr || levels == nullptr || task->objectWork == nullptr || task->objectWork->collision == nullptr)
        return;
    CollisionRecord* c = task->objectWork->collision;
    if (c->shapes == nullptr) return;
    for (int i = 0; i < c->shapeCount; ++i) {
        const uint8_t attack = levels[i][0] & 3u, defence = levels[i][1] & 3u;
        c->shapes[i].strength = uint8_t((c->shapes[i].strength & 0xF0u) | attack | (defence << 2));
    }
}

int32_t PlaceRobotAfterLoss(Task* task, const VxVector* point) {
    if (!ArenaStageLost() || task == nullptr || task->objectWork == nullptr || point == nullptr) return 0;
    task->objectWork->pos = *point;
    task->objectWork->ang.y = MoveTurnToPlayer0(task);
    return 1;
}

// ---- The modes

void SelectModeBossTundrel() { SetCurrentMode(&BossTundrelMode); }
void SelectModeBossVorlesk() { SetCurrentMode(&BossVorleskMode); }
void SelectModeBossQuor() { SetCurrentMode(&BossQuorMode); }

void InitBossTundrelStage() {
    gArenaSetupRuns = 0;
    InitArena(kSentinarkTundrel);
}
void InitBossVorleskStage() {
    gArenaSetupRuns = 0;
    InitArena(kSentinarkVorlesk);
}
void InitBossQuorStage() {
    gArenaSetupRuns = 0;
    InitArena(kSentinarkQuorravel);
}
void FreeBossTundrelStage() { FreeArena(kSentinarkTundrel); }
void FreeBossVorleskStage() { FreeArena(kSentinarkVorlesk); }
void FreeBossQuorStage() { FreeArena(kSentinarkQuorravel); }

int32_t SetupBossTundrelStageExec() { return ArenaExecSetup(kSentinarkTundrel); }
int32_t SetupBossVorleskStageExec() { return ArenaExecSetup(kSentinarkVorlesk); }
int32_t SetupBossQuorStageExec() { return ArenaExecSetup(kSentinarkQuorravel); }
