// Stage 19's module: see stg19.h.
#include "src/stg19/stg19.h"

#include <cstring>
#include <string>

#include "platform/win_debug.h"
#include "port/vx_chunk.h"
#include "port/vx_object.h"
#include "port/vx_texlist.h"
#include "port/vx_view.h"
#include "src/boss/common/boss_common.h"
#include "src/camera/camera.h"
#include "src/figure/vantu/vantu.h"
#include "src/kernel/game_flow.h"
#include "src/kernel/say_once.h"
#include "src/kernel/stage_module.h"
#include "src/kernel/texture.h"
#include "src/kernel/world_freeze.h"
#include "src/land/land.h"
#include "src/object/ef_water.h"
#include "src/object/objects.h"
#include "src/object/set.h"
#include "src/object/stage_lights.h"
#include "src/player/player.h"
#include "src/player/player_input.h"
#include "src/player/stage_clear.h"
#include "src/stagecommon/chunk_first_texture.h"
#include "src/sound/sound.h"
#include "src/stagecommon/object_list.h"
#include "src/stagecommon/sprinter_duel_control.h"
#include "src/stagecommon/stage_helpers.h"
#include "src/stagecommon/stage_motions.h"
#include "src/stagecommon/stage_skeleton.h"
#include "src/stg19/stg19_data.h"

ModeDescriptor Stage19Mode = {
    {'S', 'T', 'G', '1', '9', ' ', ' ', ' '}, ModeKindPlay, Stage19Init, Stage19Free, Stage19Exec};

const StageLight kStage19DefaultLights[2] = {
    {{0.0f, -0.707f, 0.707f}, 1.0f, 0.2f, {1.0f, 1.0f, 1.0f}},
    {{0.0f, -0.707f, 0.707f}, 0.5f, 0.2f, {0.5f, 0.5f, 0.5f}},
};

namespace {

constexpr int kStage = 19;
constexpr const char* kMusic = "BOSS_04.ADX";

// ---- Object list ----

struct RowSpec {
    const char* name;  // the lookup name
    uint8_t workFlags;
    uint16_t flags;
    float range;  // units; squared in the row (0: the default range)
};
// Rows 13-24 and 36 are stage 3's objects, found under their lookup names;
// row 35 is the cameo figure, whose kind has no name of its own yet.
const RowSpec kRows[kStage19ObjectRows] = {
    {"LIGHT SW", 2, 0, 0},
    {"MODMOD", 2, 0, 0},
    {"RING", 2, 0, 0},
    {"RINGLINE", 2, 0, 0},
    {"RINGCIRC", 2, 0, 0},
    {"ITEMBOX", 2, 0, 0},
    {"ITEMBOXAIR", 2, 0, 0},
    {"ORI", 2, 0, 0},
    {"CONTWOOD", 2, 0, 0},
    {"CONTIRON", 2, 0, 0},
    {"SKULL", 2, 0, 0},
    {"UDREEL", 2, 0, 0},
    {"STOPLSD", 2, 0, 0},
    {"ROLTUTAT@3", 2, 0x0002, 0},
    {"SHOUKOU@3", 6, 0x0001, 800},
    {"KARAMI@3", 6, 0x0002, 0},
    {"TOBOKU@3", 6, 0, 0},
    {"SKULL", 2, 0, 0},
    {"JP@3", 2, 0, 0},
    {"JP_FAR@3", 2, 0x0001, 1400},
    {"JO@3", 6, 0, 0},
    {"JO_FAR@3", 6, 0x0001, 1400},
    {"TESTWOOD@3", 2, 0x0001, 2000},
    {"TOBOKU_FAR@3", 6, 0x0001, 800},
    {"SHOUKOUK@3", 6, 0x0001, 800},
    {"PSKULL", 3, 0, 0},
    {"SCHBOX", 2, 0, 0},
    {"HINTBOX", 2, 0, 0},
    {"EFFOBJ0", 2, 0, 0},
    {"SPHERE", 2, 0, 0},
    {"CCYL", 2, 0, 0},
    {"CCUBE", 2, 0, 0},
    {"CWALL", 2, 0, 0},
    {"CCIRCLE", 2, 0, 0},
    {"MSGER", 3, 0, 0},
    {"E STG19", 2, 0x0004, 800},
    {"SAKU@3", 2, 0, 0},
};
// The rows' own names where they differ from the lookup name.
const char* RowName(int i) {
    if (i == 17) return "DMY SKULL";
    return kRows[i].name;
}

ObjectListRow gRows[kStage19ObjectRows] = {};
ObjectList gObjectList = {0, nullptr};
char gRowNames[kStage19ObjectRows][24] = {};

void BuildObjectList() {
    if (gObjectList.rows != nullptr) return;
    for (int i = 0; i < kStage19ObjectRows; ++i) {
        const RowSpec& r = kRows[i];
        // The row shows its own name: the lookup name without the "@3".
        std::strncpy(gRowNames[i], RowName(i), sizeof gRowNames[i] - 1);
        if (char* at = std::strchr(gRowNames[i], '@')) *at = '\0';
        gRows[i] = {r.workFlags, 2, r.flags, r.range * r.range, FindObjectLoadFunction(r.name), gRowNames[i]};
    }
    gObjectList = {kStage19ObjectRows, gRows};
}

// ---- Texture lists ----

constexpr uint32_t kTexCapacity = 64;
VxTexName gObjTex19[kTexCapacity] = {};
VxTexName gEffTexCommon[kTexCapacity] = {};
VxTexName gObjTexCommon[kTexCapacity] = {};
VxTexName gWaterNames[kStage19WaterFrames] = {};
VxTexName gBgNames[kTexCapacity] = {};
VxTexName gCaptionNames[16] = {};
VxTexlist gLists[3] = {{gObjTex19, kTexCapacity}, {gEffTexCommon, kTexCapacity}, {gObjTexCommon, kTexCapacity}};
VxTexlist gWaterList = {gWaterNames, kStage19WaterFrames};
VxTexlist gBgList = {gBgNames, kTexCapacity};
VxTexlist gCaptionList = {gCaptionNames, 16};
// "objtex_stg19", "efftex_common", "objtex_common", "boss_pwguage_tex" (the
// gauge's list), "landtx19_suimen" (the water's 14 frames), the end.
TexlistPair gObjectTextures[6] = {{"objtex_stg19", &gLists[0]},     {"efftex_common", &gLists[1]},
                                  {"objtex_common", &gLists[2]},    {"boss_pwguage_tex", &BossPowerGaugeTexlist},
                                  {"landtx19_suimen", &gWaterList}, {nullptr, nullptr}};
bool gBgLoaded = false;

// The background's one list, read as a file (not a table).
void BindTextures(VxTexlist*) { gBgLoaded = LoadTexlistFile("bgtex03", &gBgList) >= 0; }

VxTexlist* CaptionList(int32_t) { return &gCaptionList; }

// ---- Hooks: the frame's pair, then the water splash ----

StageHookFill gHooks = {};
void InstallHooks() {
    static const int kSlots[] = {kHookWaterSurface};
    FillStageObjectHooks(&gHooks, kSlots, 1);
    LoadSplashTextures();
}
void ReleaseHooks() {
    ReleaseStageObjectHooks(&gHooks);
    vxReleaseTexlist(&SplashTexlist);
}

const char* Music() { return kMusic; }

// The stage's effects: ids 0-9 are cues 0-9 of the stage's bank (slot 5).
constexpr int kSeRowCount = 10;
const SeEntry kSeRows[kSeRowCount] = {
    {5, 0, 0, 0, 0, 0}, {5, 0, 0, 0, 1, 0}, {5, 0, 0, 0, 2, 0}, {5, 0, 0, 0, 3, 0}, {5, 0, 0, 0, 4, 0},
    {5, 0, 0, 0, 5, 0}, {5, 0, 0, 0, 6, 0}, {5, 0, 0, 0, 7, 0}, {5, 0, 0, 0, 8, 0}, {5, 0, 0, 0, 9, 0},
};
const SeTable kSeTable = {kSeRowCount, kSeRows};
const DeathZoneEntry* DeathZones() { return FindStageDeathZonesOrSay(kStage, "stg19"); }

void OwnFree() {
    if (gBgLoaded) vxReleaseTexlist(&gBgList);
    gBgLoaded = false;
}

StageFrame MakeFrame() {
    StageFrame f{};
    f.stage = kStage;
    f.logName = "stg19";
    f.sortQueueCapacity = 128;
    f.lightCentreMode = true;
    f.objectTextures = gObjectTextures;
    f.landPair = -1;
    f.setMinimumEntries = 2048;
    f.objectList = Stage19ObjectList;
    f.defaultLights[0] = &kStage19DefaultLights[0];
    f.defaultLights[1] = &kStage19DefaultLights[1];
    f.demoTrack = Music;
    f.stageTrack = Music;
    f.music = StageMusicChoice::Request;
    f.backgroundExec = Stage19BgExec;
    f.backgroundDisplay = Stage19BgDisplay;
    f.findDeathZones = DeathZones;
    f.installHooks = InstallHooks;
    f.releaseHooks = ReleaseHooks;
    f.fog = StageFogChoice::StartTask;
    f.fogFile = "stg19_fog.bin";
    f.messages = "mh0019";
    f.bank = [] { return StageBankName(kStage); };
    f.seTable = &kSeTable;
    f.ownFree = OwnFree;
    f.order = StageFrameOrder::Skeleton;
    f.runWithoutLand = true;
    f.landWithoutTexlist = true;
    f.bindTextures = BindTextures;
    return f;
}
StageFrame gFrame = MakeFrame();

// The stage task's own record: its position is the camera's target.
ObjectWork gStageWork = {};
// The opponent's health as last seen: its first fall is said once, with the
// step it came on.
float gOpponentHealth = 0.0f;
bool gOpponentHitSaid = false;

void WatchOpponentHealth() {
    const PlayerWork* w = PlayerWorks[1];
    if (w == nullptr) return;
    if (w->health < gOpponentHealth)
        SayOnce(gOpponentHitSaid,
                "stg19: the opponent is hit: its health falls (step " + std::to_string(StageFrameCounter) + ")\n");
    gOpponentHealth = w->health;
}

uint16_t& WaterFrameOf(ObjectWork* o) { return o->spare; }

VxChunkModel* ModelOf(Stg19Data item) {
    VxObject* node = Stg19Finds().ChunkNode(item);
    return node != nullptr ? node->chunkModel() : nullptr;
}

}  // namespace

const ObjectList* Stage19ObjectList() {
    BuildObjectList();
    return &gObjectList;
}
const StageFrame& Stage19Frame() { return gFrame; }

void Stage19Select() { SetCurrentMode(&Stage19Mode); }

void Stage19Init() {
    gStageWork = ObjectWork{};
    gOpponentHitSaid = false;
    // The other sprinter in slot 1, placed at its start with no pad; the
    // ring's duel control drives it.
    LoadSprinterDuelOpponent(kSprinterDuelRing, CaptionList);
    RunStageInit(gFrame);
}

void Stage19Free() { RunStageFree(); }

int32_t Stage19Exec() {
    ObjectWork* o = &gStageWork;
    if (o->action == 0) {
        CameraBossPointRequest request{};
        request.point = &o->pos;
        request.distance = 50.0f;
        request.height = 50.0f;
        request.adjust = 10;
        request.collision = 1;
        request.lookAround = 0;
        request.lean = 0.5f;
        request.targetRaise = 20.0f;
        request.hold = 0;
        CameraStartBossPoint(0, &request);
        o->action = 1;
        gOpponentHealth = PlayerWorks[1] != nullptr ? PlayerWorks[1]->health : 0.0f;
        return 0;
    }
    WatchOpponentHealth();
    if (PlayerObjectWorks[1] != nullptr) {
        o->pos = PlayerObjectWorks[1]->pos;
        o->pos.y += 10.0f;
    }
    return 0;
}

const VxVector* Stage19CameraTarget() { return &gStageWork.pos; }

int32_t Stage19WaterFrame() {
    Task* bg = StageFrameNow.frame == &gFrame ? StageFrameNow.backgroundTask : nullptr;
    return bg != nullptr && bg->objectWork != nullptr ? WaterFrameOf(bg->objectWork) : 0;
}

void Stage19BgExec(Task* task) {
    ObjectWork* o = task != nullptr ? task->objectWork : nullptr;
    if (o == nullptr) return;
    uint16_t& frame = WaterFrameOf(o);
    frame = uint16_t(frame + 1 >= kStage19WaterFrames ? 0 : frame + 1);
    if (VxChunkModel* water = ModelOf(Stg19Data::Water)) SetChunkFirstTexture(water, frame);
}

void Stage19BgDisplay(Task*) {
    vxFogSettings.enable = 1;
    if (vxFogSettings.lock == 0) vxApplyFog();
    const CameraState* camera = CameraStates[CurrentViewportIndex == 1 ? 1 : 0];
    const VxVector eye = camera != nullptr ? camera->eye : VxVector{0.0f, 0.0f, 0.0f};
    if (vxPushMatrix() == 0) return;
    vxTranslate(vxCurrentMatrix(), eye.x, kStage19SkyHeight, eye.z);
    if (gBgLoaded) vxSetTexlist(&gBgList);
    if (VxChunkModel* sky = ModelOf(Stg19Data::Sky)) vxDrawChunkModel(sky);
    vxSetTexlist(&gWaterList);
    if (VxChunkModel* water = ModelOf(Stg19Data::Water)) vxDrawChunkModel(water);
    vxPopMatrix();
}

namespace {
const StageDataNames kStage19DataRow = {
    kStage, {nullptr, nullptr}, {nullptr, nullptr}, {nullptr, nullptr}, "korvaleDeathZones0019", nullptr};
}  // namespace

// Stage 19's entry in the stage list.
extern const StageModule Stg19Module = {.mode = {"stg19", Stage19Select, NoModeEpilog()},
                                        .dataNames = &kStage19DataRow};
