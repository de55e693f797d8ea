#include "src/stg27/stg55.h"

#include <bit>

#include "port/vx_chunk.h"
#include "port/vx_math.h"
#include "port/vx_object.h"
#include "port/vx_state.h"
#include "port/vx_texlist.h"
#include "port/vx_view.h"
#include "src/camera/camera.h"
#include "src/enemy/explosion/explosion.h"
#include "src/kernel/file_ctl.h"
#include "src/kernel/game_flow.h"
#include "src/kernel/say_once.h"
#include "src/kernel/stage_data.h"
#include "src/kernel/stage_module.h"
#include "src/kernel/texture.h"
#include "src/kernel/world_freeze.h"
#include "src/land/land.h"
#include "src/object/ef_fog.h"
#include "src/object/ef_tint.h"
#include "src/object/o_dynamite.h"
#include "src/object/objects.h"
#include "src/object/set.h"
#include "src/object/stage_lights.h"
#include "src/player/player.h"
#include "src/stagecommon/object_list.h"
#include "src/stagecommon/stage_helpers.h"
#include "src/stagecommon/stage_land.h"
#include "src/stagecommon/stage_module_parts.h"
#include "src/stagecommon/stage_motions.h"
#include "src/stagecommon/stage_skeleton.h"
#include "src/stagecommon/station_shutter.h"
#include "src/stagecommon/street_objects.h"
#include "src/stg27/stg27.h"
#include "src/stg27/stg27_bg.h"
#include "src/stg27/stg55_data.h"

ModeDescriptor Stage55Mode = {
    {'S', 'T', 'G', '5', '5', ' ', ' ', ' '}, ModeKindPlay, InitStage55, FreeStage55, Stage55Exec};

float Stage55LightBombLevel = 0.0f;
Task* stg55::LightsTask = nullptr;
Task* stg55::BgTask = nullptr;
const float kStage55ArenaAtten[3] = {1.0f, std::bit_cast<float>(0x3ABF258Bu), std::bit_cast<float>(0x35F4AAF0u)};

namespace {

constexpr int kStage55 = 55;
constexpr int kStage55Base = 27;
// Rows of the list that differ from stage 27's.
constexpr int kStage55MinimalRow = 33, kStage55ShutterRow = 70, kStage55BalloonRow = 80;
constexpr float kStage55FlashCap = 5.0f;
constexpr int32_t kStage55LampFrames = 13;

// ---- Object list: 81 rows ----

ObjectListRow gStg55Rows[kStage55ObjectRows] = {};
ObjectList gStg55ObjectList = {0, nullptr};

void BuildStg55ObjectList() {
    if (gStg55ObjectList.rows != nullptr) return;
    const ObjectList* base = Stage27ObjectList();
    for (int i = 0; i < kStage27ObjectRows; ++i)
        gStg55Rows[i] = base != nullptr && uint32_t(i) < base->count ? base->rows[i] : ObjectListRow{};
    gStg55Rows[kStage55MinimalRow].load = CheckRangeOutExec;
    gStg55Rows[kStage55ShutterRow].load = &station_shutter::LoadObjectShutter24;
    gStg55Rows[kStage55BalloonRow] = {0x02, 2, 0, 0.0f, FindObjectLoadFunction("ITEMBOXBAL GEN"), "ITEMBOXBAL GEN"};
    gStg55ObjectList = {kStage55ObjectRows, gStg55Rows};
}

// ---- Texture tables ----

constexpr uint32_t kStg55TexCapacity = 64;
// "bgtex55": the background tree's texture, then its lamp's thirteen frames.
constexpr int kStg55BgTextures = 1 + kStage55LampFrames;
const char* const kStg55BgTextureNames[kStg55BgTextures] = {
    "bg55_tree",   "bg55_lamp01", "bg55_lamp02", "bg55_lamp03", "bg55_lamp04", "bg55_lamp05", "bg55_lamp06",
    "bg55_lamp07", "bg55_lamp08", "bg55_lamp09", "bg55_lamp10", "bg55_lamp11", "bg55_lamp12", "bg55_lamp13",
};
VxTexName gObjTexStg55[kStg55TexCapacity] = {};
VxTexName gEffTexCommon55[kStg55TexCapacity] = {};
VxTexName gObjTexCommon55[kStg55TexCapacity] = {};
VxTexName gBgTex55[kStg55BgTextures] = {};
VxTexlist gStg55Lists[4] = {{gObjTexStg55, kStg55TexCapacity},
                            {gEffTexCommon55, kStg55TexCapacity},
                            {gObjTexCommon55, kStg55TexCapacity},
                            {gBgTex55, kStg55BgTextures}};
// Stage 27's object textures; the land's list takes the fourth pair.
TexlistPair gStg55ObjectTextures[5] = {{"objtex_stg27", &gStg55Lists[0]},
                                       {"efftex_common", &gStg55Lists[1]},
                                       {"objtex_common", &gStg55Lists[2]},
                                       {nullptr, nullptr},
                                       {nullptr, nullptr}};
TexlistPair gStg55BackgroundTextures[2] = {{"bgtex55", &gStg55Lists[3]}, {nullptr, nullptr}};

void BindStg55Textures(VxTexlist*) {
    for (int i = 0; i < kStg55BgTextures; ++i) gBgTex55[i] = {kStg55BgTextureNames[i], 0, {}};
}

// Stage 27's music, bank and effect table.
const char* Stg55Track() { return FindStageModuleString(StageModuleData::Music, kStage55Base); }
const char* Stg55Bank() {
    const StageFrame& base = Stage27Frame();
    return base.bank != nullptr ? base.bank() : nullptr;
}
const DeathZoneEntry* Stg55DeathZones() { return FindStageDeathZonesOrSay(kStage55, "stg55"); }
void Stg55StartPaths() { StartNoStagePaths(); }

constexpr int16_t kStg55MotionId = 86, kStg55MotionNodes = 33;
StageExtraMotion gStg55Motion{kStg55MotionId, kStg55MotionNodes, {}, false};

// The flash level L and its smoothed value S.
float gFlash55 = 0.0f;
float gFlashSmooth55 = 0.0f;

// The background tree and its lamp's model (null when missing).
VxObject* gBgTree55 = nullptr;
VxChunkModel* gBgLamp55 = nullptr;

void Stg55ClearLighting() {
    gFlash55 = 0.0f;
    gFlashSmooth55 = 0.0f;
    Stage55LightBombLevel = 0.0f;
    LightBombLevel = 0.0f;
    DynamiteBlastCount = 0;
}

void Stg55TakeBackground() {
    gBgTree55 = nullptr;
    gBgLamp55 = nullptr;
    StageItemFinds<Stg55Data>& finds = Stg55Finds();
    VxObject* tree = finds.Node(Stg55Data::BackgroundTree);
    if (tree != nullptr && finds.Overridden(Stg55Data::BackgroundTree) == nullptr && !SoundLandNode(tree)) {
        SayOnce("stg55: the background tree does not fit the data module: it is not drawn\n");
        tree = nullptr;
    }
    gBgTree55 = tree;
    if (VxObject* lamp = finds.ChunkNode(Stg55Data::BackgroundLamp)) gBgLamp55 = lamp->chunkModel();
}

// The "LiExec" task, made before the land.
void Stg55EarlyTasks() {
    if (stg55::LightsTask != nullptr) return;
    Task* task = CreateTask(0, &EmptyFunction, "LiExec");
    if (task == nullptr) return;
    ObjectWork* o = AllocObjectWork();
    if (o == nullptr) {
        FreeTask(task);
        return;
    }
    task->objectWork = o;
    task->display = &stg55::LightsDisplay;
    task->destructor = &stg55::LightsDestroy;
    stg55::LightsTask = task;
}

void Stg55AfterInitStep(int step) {
    switch (step) {
        case 14: AddStage55PlayerMotions(); break;
        case 16:
            // No fog task and no fog files: the stored fog, switched on.
            vxFogSettings.enable = 1;
            if (vxFogSettings.lock == 0) vxApplyFog();
            break;
        case 19:
            ExplosionHook = &Stage55LightBombHook;
            LoadExplosionTextures();
            break;
        default: break;
    }
}

void Stg55OwnFree() {
    RemoveStage55PlayerMotions();
    gBgTree55 = nullptr;
    gBgLamp55 = nullptr;
}

StageFrame Stg55MakeFrame() {
    StageFrame f{};
    f.stage = kStage55;
    f.logName = "stg55";
    f.earlyTasks = Stg55EarlyTasks;
    f.sortQueueCapacity = kStage55SortQueue;
    f.objectTextures = gStg55ObjectTextures;
    f.landPair = 3;
    f.backgroundTextures = gStg55BackgroundTextures;
    f.setMinimumEntries = 2048;
    f.objectList = Stage55ObjectList;
    f.defaultLights[0] = &kStage27DefaultLights[0];
    f.defaultLights[1] = &kStage27DefaultLights[1];
    f.lightFile = "stg55_light.bin";
    f.lightFileGcForm = true;
    f.stageTrack = Stg55Track;
    f.startPaths = Stg55StartPaths;
    f.backgroundExec = stg55::BgInit;
    f.backgroundDisplay = stg55::BgDisplay;
    f.backgroundRelease = stg55::BgDestroy;
    f.fog = StageFogChoice::None;
    f.objectLightManager = false;
    f.messages = "mh0055";
    f.hintBoxes = "bh0055";
    f.bank = Stg55Bank;
    f.ownFree = Stg55OwnFree;
    f.order = StageFrameOrder::Skeleton;
    f.findDeathZones = Stg55DeathZones;
    f.runWithoutLand = true;
    f.bindTextures = BindStg55Textures;
    f.music = StageMusicChoice::SetAndPlay;
    f.afterInitStep = Stg55AfterInitStep;
    return f;
}
StageFrame gStg55Frame = Stg55MakeFrame();

void PlaceArenaLight55() {
    const VxVector world = stg55::kArenaLightAt;
    const VxVector down{0.0f, -1.0f, 0.0f};
    VxVector at{}, dir{};
    vxTransformPoint(nullptr, &at, &world);
    vxTransformVector(&down, &dir, nullptr);
    stg27::PlaceSpot(stg55::kArenaLightSlot, stg55::kArenaLightCone, kStage55ArenaAtten, at, dir, 0.5f, 1.0f, 0.6f);
}

int DrawChunk55(void* model) { return vxDrawChunkModel(static_cast<VxChunkModel*>(model)); }

}  // namespace

const ObjectList* Stage55ObjectList() {
    BuildStg55ObjectList();
    return &gStg55ObjectList;
}
const StageFrame& Stage55Frame() { return gStg55Frame; }
float Stage55FlashLevel() { return gFlash55; }
float Stage55FlashSmooth() { return gFlashSmooth55; }

void SelectStage55Mode() { SetCurrentMode(&Stage55Mode); }

void InitStage55() {
    Stg55ClearLighting();
    UnfoggedItemsFlag = 1;
    Stg55TakeBackground();
    gStg55Frame.seTable = Stage27Frame().seTable;
    RunStageInit(gStg55Frame);
    stg55::BgTask = StageFrameNow.backgroundTask;
    if (stg55::BgTask != nullptr) stg55::BgTask->name = "BgInit";
}

void FreeStage55() {
    if (stg55::LightsTask != nullptr) FreeTask(stg55::LightsTask);
    stg55::LightsTask = nullptr;
    if (ExplosionHook == &Stage55LightBombHook) ExplosionHook = nullptr;
    stg27::FreeLightBombs();
    RunStageFree();
    UnfoggedItemsFlag = 0;
    Stg55ClearLighting();
}

int32_t Stage55Exec() {
    gFlashSmooth55 += (gFlash55 - gFlashSmooth55) * 0.38f;
    gFlash55 = 0.968f * gFlash55 + 0.8f * float(DynamiteBlastCount) + Stage55LightBombLevel;
    DynamiteBlastCount = 0;
    Stage55LightBombLevel = 0.0f;
    // What FOGCOL and the capsule bombs add to stage 27's level is not read
    // here: it is cleared so that it cannot grow while this stage runs.
    LightBombLevel = 0.0f;
    if (gFlash55 > kStage55FlashCap) gFlash55 = kStage55FlashCap;
    return 0;
}

void AddStage55PlayerMotions() { AddStageExtraMotion(&gStg55Motion, kStage55, "stg55"); }
void RemoveStage55PlayerMotions() { RemoveStageExtraMotion(&gStg55Motion); }

// ---- Light bombs ----

void Stage55LightBombHook(const VxVector* position, const VxVector*, float size, float) {
    if (position == nullptr) return;
    const float x = size * 0.1f;
    if (!(x > 0.1f)) return;
    stg27::FeedOrMakeLightBomb(*position, x);
}

// ---- "LiExec" ----

void stg55::LightsDisplay(Task*) {
    const int screen = CurrentViewportIndex == 1 ? 1 : 0;
    // The task is made before the stage's cameras, so it is drawn ahead of
    // the camera's display in its ring: it takes the screen's view itself, so
    // that its lights go into the view space of the screen being drawn.
    if (screen < CameraCountInUse) CameraApplyView(screen);
    // Without the screen's player its headlight is out: the light left on by
    // the other screen's pass would show that screen's headlight here, in
    // the wrong place.
    if (PlayerObjectWorks[screen] != nullptr && PlayerTasks[screen] != nullptr)
        // The headlight points ahead and 0.2 down.
        stg27::PlaceHeadlight(PlayerObjectWorks[screen], stg55::kHeadlightSlot, stg55::kHeadlightCone, 0.2f);
    else VxActiveLightMask &= ~vxLightMaskBits[stg55::kHeadlightSlot];
    PlaceArenaLight55();
    // The live light bombs' lights are placed here too, ahead of the land.
    stg27::DisplayLightBombs();
}

void stg55::LightsDestroy(Task* task) {
    for (int slot = 1; slot <= 4; ++slot) VxActiveLightMask &= ~vxLightMaskBits[slot];
    if (LightsTask == task) LightsTask = nullptr;
}

// ---- "BgInit" ----

int32_t stg55::BgLampTexture(uint32_t frameCounter) {
    return 1 + int32_t((frameCounter / 2u) % uint32_t(kStage55LampFrames));
}

void stg55::BgInit(Task* task) {
    BgTask = task;
    if (task != nullptr) task->exec = &EmptyFunction;
    VxLightAttenCode = 1;
}

void stg55::BgDisplay(Task*) {
    if (StageViewHidden()) return;
    if (gBgLamp55 != nullptr) SetFirstStripTexture(gBgLamp55, BgLampTexture(StageFrameCounter));
    if (gBgTree55 == nullptr) return;
    vxSetTexlist(&gStg55Lists[3]);
    vxWalkObjectTree(gBgTree55, &DrawChunk55);
}

void stg55::BgDestroy(Task* task) {
    VxLightAttenCode = 2;
    if (BgTask == task) BgTask = nullptr;
}

// The rows of stage data the stage names for the lookups of src/kernel/stage_data.h.
namespace {
// Its death zones (its music is stage 27's).
const StageDataNames kStg55DataRow = {
    55, {nullptr, nullptr}, {nullptr, nullptr}, {nullptr, nullptr}, "korvaleStg55DeathZone", nullptr};
}  // namespace

// Stage 55's entry in the stage list.
extern const StageModule Stg55Module = {.mode = {"stg55", SelectStage55Mode, NoModeEpilog()},
                                        .dataNames = &kStg55DataRow};
