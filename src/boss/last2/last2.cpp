// The second final boss arena's stage module: see last2.h.
#include "src/boss/last2/last2.h"

#include <array>
#include <cstdio>
#include <cstring>
#include <utility>

#include "platform/win_debug.h"
#include "port/render/frame_end.h"
#include "port/vx_chunk.h"
#include "port/vx_immediate.h"
#include "port/vx_math.h"
#include "port/vx_object.h"
#include "port/vx_screen2d.h"
#include "port/vx_state.h"
#include "port/vx_texlist.h"
#include "port/vx_view.h"
#include "src/boss/common/boss_common.h"
#include "src/boss/last2/last2_body.h"
#include "src/boss/last2/last2_data.h"
#include "src/boss/last2/last2_manager.h"
#include "src/boss/last2/last2_stars.h"
#include "src/boss/last2/last2_weak.h"
#include "src/boss/last2/last2_super.h"
#include "src/kernel/file_ctl.h"
#include "src/kernel/message_window.h"
#include "src/kernel/particlecore.h"
#include "src/kernel/stage_hooks.h"
#include "src/kernel/stage_session.h"
#include "src/kernel/task.h"
#include "src/kernel/texture.h"
#include "src/kernel/world_freeze.h"
#include "src/land/land.h"
#include "src/object/ef_tint.h"
#include "src/object/o_trail.h"
#include "src/object/stage_lights.h"
#include "src/object/stage_messages.h"
#include "src/player/player.h"
#include "src/player/player_actions.h"
#include "src/player/stage_clear.h"
#include "src/sound/sound.h"
#include "src/stagecommon/stage_motions.h"

ModeDescriptor LastBoss2Mode = {{'L', 'A', 'S', 'T', 'B', 'S', '2', ' '},
                                ModeKindPlay,
                                InitLastBoss2Stage,
                                FreeLastBoss2Stage,
                                SetupLastBoss2ModeTask};

// Direction, diffuse scale, ambient scale, colour: the key, player, object
// and red lights.
const StageLight kBL2Lights[kBL2LightCount] = {
    {{0.0f, 0.707f, 0.707f}, 0.5f, 1.0f, {1.0f, 1.0f, 1.0f}},
    {{0.0f, 0.707f, 0.707f}, 0.6f, 0.3f, {1.0f, 1.0f, 1.0f}},
    {{0.0f, 0.707f, 0.707f}, 0.8f, 0.5f, {1.0f, 1.0f, 1.0f}},
    {{0.0f, 0.707f, 0.707f}, 1.0f, 0.0f, {1.0f, 0.5f, 0.5f}},
};
const BL2LightSlot kBL2LightSlots[kBL2LightSlotCount] = {{0, 0}, {1, 1}, {2, 1}, {8, 2}, {9, 2}, {6, 3}};

namespace {

void SayLast2Arena(const char* line) { win::OutputDebugString(line); }

// ---- The effect table: row n plays cue n of cue-sheet slot 5

constexpr SeEntry Last2SeRow(int16_t n) { return SeEntry{5, 0, 0, 0, n, 0}; }
template <size_t... I>
constexpr auto Last2SeRows(std::index_sequence<I...>) {
    return std::array<SeEntry, sizeof...(I)>{Last2SeRow(int16_t(I))...};
}
const auto kLast2SeEntries = Last2SeRows(std::make_index_sequence<kBL2SeRows>{});
const SeTable kLast2SeTableRecord = {kBL2SeRows, kLast2SeEntries.data()};

// The bank's character set.
constexpr int32_t kLast2BankCharacters = 2;
constexpr uint32_t kLast2BackColour = 0xFF000000u;
// The plain shape that stands in for a missing planet.
constexpr float kLast2PlainPlanetHalf = 400.0f;
constexpr uint32_t kLast2PlainPlanetColour = 0xFF605040u;

// ---- Textures: the common table, the backdrop table, the fight lists

constexpr uint32_t kLast2BackdropTexCount = 4;
VxTexName gLast2EffCommonNames[121] = {};
VxTexName gLast2ObjCommonNames[87] = {};
VxTexName gLast2BackdropNames[kLast2BackdropTexCount] = {};
VxTexlist gLast2CommonLists[2] = {{gLast2EffCommonNames, 121}, {gLast2ObjCommonNames, 87}};
VxTexlist gLast2BackdropList = {gLast2BackdropNames, kLast2BackdropTexCount};
TexlistPair gLast2CommonTable[4] = {};
TexlistPair gLast2BackdropTable[2] = {};
bool gLast2TablesLoaded = false;

// The fight lists take their archives' textures in order (the models and
// sprites refer to them by index).
constexpr int kLast2OwnLists = 5;  // model, effect, shared effect, title, stars
constexpr uint32_t kLast2OwnCapacity = 32;
struct Last2OwnList {
    VxTexName names[kLast2OwnCapacity];
    VxTexlist list;
};
Last2OwnList gLast2Own[kLast2OwnLists];
const char* const kLast2OwnArchives[kLast2OwnLists] = {kBL2ModelTexArchive, kBL2EffectTexArchive, kBL2Effect2TexArchive,
                                                       kBL2TitleTexArchive, kBL2StarTexArchive};
constexpr uint32_t kLast2OwnCounts[kLast2OwnLists] = {kBL2ModelTexCount, kBL2EffectTexCount, kBL2Effect2TexCount,
                                                      kBL2TitleTexCount, 1};
bool gLast2OwnLoaded = false;

VxTexlist* Last2OwnTexlist(int i) {
    Last2OwnList& own = gLast2Own[i];
    own.list = {own.names, kLast2OwnCounts[i]};
    return &own.list;
}

void LoadLast2Tables() {
    gLast2CommonTable[0] = {"efftex_common", &gLast2CommonLists[0]};
    gLast2CommonTable[1] = {"objtex_common", &gLast2CommonLists[1]};
    gLast2CommonTable[2] = {"boss_pwguage_tex", &BossPowerGaugeTexlist};
    gLast2CommonTable[3] = {nullptr, nullptr};
    gLast2BackdropTable[0] = {kBL2BackdropTexArchive, &gLast2BackdropList};
    gLast2BackdropTable[1] = {nullptr, nullptr};
    LoadTexlistTable(gLast2CommonTable, nullptr);
    LoadTexlistTable(gLast2BackdropTable, nullptr);
    gLast2TablesLoaded = true;
}

void ReleaseLast2Tables() {
    if (gLast2TablesLoaded) {
        ReleaseTexlistTable(nullptr, gLast2BackdropTable);
        ReleaseTexlistTable(nullptr, gLast2CommonTable);
    }
    gLast2TablesLoaded = false;
    for (TexlistPair& p : gLast2CommonTable) p = {nullptr, nullptr};
    for (TexlistPair& p : gLast2BackdropTable) p = {nullptr, nullptr};
}

// ---- Hooks this init filled (the free clears only those still in place)

bool gLast2DamageHookSet = false;
int32_t gLast2SetupRuns = 0;

void SetLast2Lights() {
    for (const BL2LightSlot& s : kBL2LightSlots) SetStageLightRecord(s.slot, &kBL2Lights[s.light]);
    SetPlayerLightIndex(0, kBL2PlayerLight);
    SetPlayerLightIndex(1, kBL2PlayerLight);
    SetDefaultLightIndex(kBL2ObjectLight);
    SetObjectLightIndex(kBL2ObjectLight);
}

void FreePlayerTask(int32_t player) {
    if (PlayerTasks[player] != nullptr) FreeTask(PlayerTasks[player]);
}

// The float the mode task keeps in its last spare word.
void StoreLast2Fraction(Task* task, float fraction) {
    uint32_t bits = 0;
    std::memcpy(&bits, &fraction, sizeof bits);
    TaskSpareWord32(task, 1) = bits;
}

// A model drawn at the current matrix with the chunk draw state reset.
void DrawLast2Tree(VxObject* node) {
    vxResetChunkDrawState();
    vxWalkObjectTree(node, &vxChunkNodeCallback);
}

// The fight's course in the debug output: each change of the boss's state, of
// the players' manager's state and of the weak point's state (with its
// place), said once as it happens.
int32_t gLast2SaidBossState = -1;
int32_t gLast2SaidManagerState = -1;
int32_t gLast2SaidWeakState = -1;

void SayLast2FightSteps() {
    const int32_t boss =
        LastBoss2Task != nullptr && LastBoss2Task->objectWork != nullptr ? LastBoss2Task->objectWork->action : -1;
    const int32_t manager = PlayersManager != nullptr ? PlayersManager->state : -1;
    char line[96];
    if (boss != gLast2SaidBossState && boss >= 0) {
        std::snprintf(line, sizeof line, "boss_last2: boss state %d at stage frame %u\n", int(boss),
                      unsigned(StageFrameCounter));
        SayLast2Arena(line);
    }
    if (manager != gLast2SaidManagerState && manager >= 0) {
        std::snprintf(line, sizeof line, "boss_last2: players' manager state %d at stage frame %u\n", int(manager),
                      unsigned(StageFrameCounter));
        SayLast2Arena(line);
    }
    Task* weak = LastBoss2WeakPoint();
    const int32_t weakState = weak != nullptr && weak->objectWork != nullptr ? weak->objectWork->action : -1;
    if (weakState != gLast2SaidWeakState && weakState >= 0) {
        const VxVector& at = weak->objectWork->pos;
        std::snprintf(line, sizeof line, "boss_last2: weak point state %d at (%.0f, %.0f, %.0f), stage frame %u\n",
                      int(weakState), double(at.x), double(at.y), double(at.z), unsigned(StageFrameCounter));
        SayLast2Arena(line);
    }
    gLast2SaidBossState = boss;
    gLast2SaidManagerState = manager;
    gLast2SaidWeakState = weakState;
}

}  // namespace

// ---- Textures

void LoadLast2BossTextures() {
    if (gLast2OwnLoaded) return;
    for (int i = 0; i < kLast2OwnLists; ++i) LoadTexlistFile(kLast2OwnArchives[i], Last2OwnTexlist(i));
    gLast2OwnLoaded = true;
}

void ReleaseLast2BossTextures() {
    if (gLast2OwnLoaded)
        for (Last2OwnList& own : gLast2Own) vxReleaseTexlist(&own.list);
    gLast2OwnLoaded = false;
}

VxTexlist* BL2ModelTexlist() { return gLast2OwnLoaded ? &gLast2Own[0].list : nullptr; }
VxTexlist* BL2EffectTexlist() { return gLast2OwnLoaded ? &gLast2Own[1].list : nullptr; }
VxTexlist* BL2Effect2Texlist() { return gLast2OwnLoaded ? &gLast2Own[2].list : nullptr; }
VxTexlist* BL2TitleTexlist() { return gLast2OwnLoaded ? &gLast2Own[3].list : nullptr; }
VxTexlist* BL2StarTexlist() { return gLast2OwnLoaded ? &gLast2Own[4].list : nullptr; }
VxTexlist* BL2BackdropTexlist() { return gLast2TablesLoaded ? &gLast2BackdropList : nullptr; }

const SeTable* Last2SeTable() { return &kLast2SeTableRecord; }

// ---- The time pressure

float BL2PressureAt(uint32_t f) {
    if (f <= kBL2PressureStart) return 0.0f;
    if (f >= kBL2PressureFull) return 1.0f;
    const float t = float(f - kBL2PressureStart) / float(kBL2PressureFull - kBL2PressureStart);
    return t < 0.0f ? 0.0f : t > 1.0f ? 1.0f : t;
}

float LastBoss2TimeFraction() {
    if (StageModeTask == nullptr || StageModeTask->exec != &LastBoss2ModeExec) return 0.0f;
    float fraction = 0.0f;
    const uint32_t bits = TaskSpareWord32(StageModeTask, 1);
    std::memcpy(&fraction, &bits, sizeof fraction);
    return fraction;
}

// ---- The mode

void RegisterLastBoss2Mode() { SetCurrentMode(&LastBoss2Mode); }

void InitLastBoss2Stage() {
    gLast2SetupRuns = 0;
    // 1-2. The clear colour and the cameras.
    vxSetBackColorAverage(kLast2BackColour, kLast2BackColour, kLast2BackColour);
    LoadStageCameraFiles();
    // 3. Particles.
    if (ParticleCoreTaskPtr == nullptr) CreateParticleCoreTask();
    // 4. Lights, then the light file (the arena's lights stay where it is missing).
    SetLast2Lights();
    LoadStageLights(kBL2LightFile);
    // 5. The ring-scatter hook when empty.
    gLast2DamageHookSet = false;
    if (PlayerDamageHook == nullptr) {
        PlayerDamageHook = &DefaultPlayerDamageHook;
        gLast2DamageHookSet = true;
    }
    // 6. The texture tables.
    LoadLast2Tables();
    // 7. Music (only stored while a mini event is pending).
    StartStageMusicNow(kBL2Music);
    // 8. The stage hooks.
    for (int i = 0; i < kStageHookCount; ++i) StageHooks[i] = nullptr;
    StageHooks[0] = reinterpret_cast<StageHook>(&OpenMessageWindowHook);
    InstallTrailHooks();
    // 9. The two super forms in place of the players.
    FreePlayerTask(0);
    LoadSuperVantu();
    PlacePlayerAtStart(0);
    FreePlayerTask(1);
    LoadSuperKazrel();
    PlacePlayerAtStart(1);
    // 10-12. The fight's lists, the messages, the bank.
    LoadLast2BossTextures();
    LoadStageMessages(kBL2Messages);
    LoadBossSoundBank(kBL2SoundBank, &kLast2SeTableRecord, kLast2BankCharacters);
    // 13. The stars.
    if (CreateLastBoss2StarField() == nullptr) SayLast2Arena("boss_last2: the star field could not be made\n");
}

void FreeLastBoss2Stage() {
    if (LastBoss2StarFieldTask != nullptr) FreeTask(LastBoss2StarFieldTask);
    LastBoss2StarFieldTask = nullptr;
    if (gLast2DamageHookSet && PlayerDamageHook == &DefaultPlayerDamageHook) PlayerDamageHook = nullptr;
    gLast2DamageHookSet = false;
    FreeParticleCoreTask();
    ReleaseLast2Tables();
    // The camera buffers are the file control's own; nothing was allocated.
    FreeStageMessages();
    // The boss reads the data module: it goes with the arena; so does the
    // land manager.
    if (LastBoss2Task != nullptr) FreeTask(LastBoss2Task);
    if (LandManagerTask != nullptr) FreeTask(LandManagerTask);
    LandManagerTask = nullptr;
    ReleaseLast2BossTextures();
    FreePlayerTask(1);
    FreePlayerTask(0);
}

int32_t SetupLastBoss2ModeTask() {
    if (StageModeTask == nullptr && gLast2SetupRuns > 0) return 0;
    ++gLast2SetupRuns;
    gLast2SaidBossState = -1;
    gLast2SaidManagerState = -1;
    gLast2SaidWeakState = -1;
    // The stage's start puts the light selections back to their defaults
    // after the init: the arena's are given again where the mode task starts.
    SetPlayerLightIndex(0, kBL2PlayerLight);
    SetPlayerLightIndex(1, kBL2PlayerLight);
    SetDefaultLightIndex(kBL2ObjectLight);
    SetObjectLightIndex(kBL2ObjectLight);
    if (CreateLastBoss2() == nullptr) SayLast2Arena("boss_last2: no boss: the arena runs without it\n");
    if (StageModeTask != nullptr) {
        StageModeTask->exec = &LastBoss2ModeExec;
        StageModeTask->display = &LastBoss2ModeDisplay;
        StageModeTask->display3 = &LastBoss2ModeOverlay;
        StoreLast2Fraction(StageModeTask, BL2PressureAt(StageFrameCounter));
    }
    return 0;
}

void LastBoss2ModeExec(Task* modeTask) {
    if (modeTask != nullptr) StoreLast2Fraction(modeTask, BL2PressureAt(StageFrameCounter));
    SayLast2FightSteps();
}

void LastBoss2ModeDisplay(Task*) {
    VxFogOffScope fogOff;
    StageItemFinds<Last2Data>& finds = Last2Finds();
    // 1. The backdrop at the origin, turned about Z.
    if (VxObject* backdrop = finds.Node(Last2Data::Backdrop)) {
        if (VxTexlist* list = BL2BackdropTexlist()) vxSetTexlist(list);
        vxPushMatrix();
        vxRotateZ(vxCurrentMatrix(), kBL2BackdropTurn);
        DrawLast2Tree(backdrop);
        vxPopMatrix();
    }
    // The planet and the glow ride with the view.
    const VxVector eye = LandViewCameras[CurrentViewportIndex == 1 ? 1 : 0].pos;
    // 2. The planet turns about its node's position by 3 a stage frame.
    if (VxObject* planet = finds.ChunkNode(Last2Data::Planet)) {
        if (VxTexlist* list = BL2BackdropTexlist()) vxSetTexlist(list);
        vxPushMatrix();
        vxTranslate(vxCurrentMatrix(), eye.x, eye.y + kBL2PlanetDrop, eye.z);
        vxTranslate(vxCurrentMatrix(), planet->pos[0], planet->pos[1], planet->pos[2]);
        const int32_t turn = int32_t(uint32_t(kBL2PlanetTurnPerFrame) * StageFrameCounter);
        if (turn != 0) vxRotateY(vxCurrentMatrix(), turn);
        vxTranslate(vxCurrentMatrix(), -planet->pos[0], -planet->pos[1], -planet->pos[2]);
        vxResetChunkDrawState();
        vxDrawChunkModel(planet->chunkModel());
        vxPopMatrix();
    } else {
        // No planet in the data: a plain box in its place.
        vxPushMatrix();
        vxTranslate(vxCurrentMatrix(), eye.x, eye.y + kBL2PlanetDrop, eye.z);
        vxDrawPlainBox3D(kLast2PlainPlanetHalf, kLast2PlainPlanetHalf, kLast2PlainPlanetHalf, kLast2PlainPlanetColour);
        vxPopMatrix();
    }
    // 3. The glow, its vertex colours tinted toward red by the fraction.
    if (VxObject* glow = finds.ChunkNode(Last2Data::Glow)) {
        vxPushMatrix();
        vxTranslate(vxCurrentMatrix(), eye.x, eye.y + kBL2GlowDrop, eye.z);
        vxResetChunkDrawState();
        DrawChunkModelTinted(LerpColor(kBL2GlowFrom, kBL2GlowTo, LastBoss2TimeFraction()), glow->chunkModel());
        vxPopMatrix();
    }
}

void LastBoss2ModeOverlay(Task*) {
    const uint32_t colour = LerpColor(kBL2OverlayFrom, kBL2OverlayTo, LastBoss2TimeFraction());
    if ((colour >> 24) == 0) return;
    VxFogOffScope fogOff;
    const float width = vxScreenWidth(), height = vxScreenHeight();
    const float aspect = (width / 640.0f) / (height / 480.0f);
    const float x0 = -320.0f * (aspect - 1.0f), x1 = 640.0f * (width / 640.0f);
    const float y1 = 480.0f * (height / 480.0f);
    constexpr float kDepth = 0.5f;
    const VxScreenVertexColored quad[4] = {
        {x0, 0.0f, kDepth, colour}, {x0, y1, kDepth, colour}, {x1, 0.0f, kDepth, colour}, {x1, y1, kDepth, colour}};
    // Added (source alpha, one), then back to source alpha, inverse source alpha.
    auto blend = [](uint32_t source, uint32_t destination) {
        if (vxRenderState == nullptr) return;
        vxRenderState->materialB = (vxRenderState->materialB & 0x03FFFFFFu) | source << 29 | destination << 26;
    };
    blend(4, 1);
    vxDrawPolygon2D(1, 4, quad);
    blend(4, 5);
}
