#include "src/stg12/stg12.h"

#include <string>

#include "port/vx_chunk.h"
#include "port/vx_math.h"
#include "port/vx_object.h"
#include "port/vx_texlist.h"
#include "port/vx_view.h"
#include "src/camera/camera.h"
#include "src/figure/walker/walker_display.h"
#include "src/kernel/stage_data.h"
#include "src/kernel/stage_module.h"
#include "src/kernel/texture.h"
#include "src/object/ef_ground.h"
#include "src/object/ef_water.h"
#include "src/object/o_itembox.h"
#include "src/object/objects.h"
#include "src/land/pathctrl.h"
#include "src/object/set.h"
#include "src/sound/sound.h"
#include "src/stagecommon/dock_signals.h"
#include "src/stagecommon/object_list.h"
#include "src/stagecommon/shuttles.h"
#include "src/stagecommon/stage_execs.h"
#include "src/stagecommon/stage_helpers.h"
#include "src/stagecommon/stage_module_parts.h"
#include "src/stagecommon/stage_skeleton.h"
#include "src/stagecommon/water_surface.h"
#include "src/stg12/stg12_data.h"
#include "src/stg12/target_figures.h"
#include "src/stg12/yard_fixtures.h"
#include "src/stagecommon/global_light_switch.h"

ModeDescriptor Stg12Mode = {{'S', 'T', 'G', '1', '2', ' ', ' ', ' '}, ModeKindPlay, Stg12Init, Stg12Free, Stg12Exec};

Task* Stg12SmokeTask = nullptr;
VxObject* Stg12Sky = nullptr;
VxTexlist* Stg12SkyTexlist = nullptr;

namespace {

// The frame the module runs (made on first use).
StageFrame gStg12Frame{};
std::string gStg12MotionListName;

// ---- Object list

// Stage 12's own objects, asked before the common names. They are not offered
// to the other stages' lists: "TRUCK", "SIGNAL", "RADER" and "WALL" are other
// stages' objects there.
const StageObjectLoad kStg12ObjectLoads[] = {
    {"FIG_QY", FigureQyLoad},
    {"FIG_ENE", FigureEneLoad},
    {"SHUT", ShutterLoad},
    {"STOPPER", StopperLoad},
    {"SIGNAL", YardSignalLoad},
    {"RADER", YardRadarLoad},
    {"SHUTS", ShutterSmallLoad},
    {"CONTA", ContALoad},
    {"CONTB", ContBLoad},
    {"CONTC", ContCLoad},
    {"TRUCK", TruckLoad12},
    {"WALL", YardWallLoad},
    {"LIGHT", YardLightLoad},
    {"DUMMY", YardSignLoad},
    {"SIGN", YardSignLoad},
    {"RADERS", YardSmallRadarLoad},
    {"SIGNL", SearchlightTowerLoad},
    {"LIGHTW", YardLightWideLoad},
    {"FIG_QY2", FigureQy2Load},
    {"G LIGHT SW", ObjectGlobalLightSwitch},
};

constexpr int32_t kStg12ObjectLoadCount = int32_t(sizeof kStg12ObjectLoads / sizeof kStg12ObjectLoads[0]);

ObjectListRow gStg12Rows[kStg12ObjectRows] = {};
ObjectList gStg12ObjectList = {0, nullptr};

// ---- Texture tables

constexpr uint32_t kStg12TexCapacity = 64;
VxTexName gStg12ObjTex[kStg12TexCapacity] = {};
VxTexName gStg12EffTexCommon[kStg12TexCapacity] = {};
VxTexName gStg12ObjTexCommon[kStg12TexCapacity] = {};
VxTexName gStg12BgTex[kStg12TexCapacity] = {};
VxTexlist gStg12Lists[4] = {{gStg12ObjTex, kStg12TexCapacity},
                            {gStg12EffTexCommon, kStg12TexCapacity},
                            {gStg12ObjTexCommon, kStg12TexCapacity},
                            {gStg12BgTex, kStg12TexCapacity}};
// "objtex_stg12", "efftex_common", "objtex_common", the land's list (pair 3,
// bound by the frame), the end; the background's "bgtex12". The stage's two
// archives load into the stage data's named lists when it has them (else
// into the unnamed ones here, whose textures no model can take by name).
TexlistPair gStg12ObjectTextures[5] = {{"objtex_stg12", &gStg12Lists[0]},
                                       {"efftex_common", &gStg12Lists[1]},
                                       {"objtex_common", &gStg12Lists[2]},
                                       {nullptr, nullptr},
                                       {nullptr, nullptr}};
TexlistPair gStg12BackgroundTextures[2] = {{"bgtex12", &gStg12Lists[3]}, {nullptr, nullptr}};

// The list the background archive loaded into when it holds textures (the
// sky and the sea draw with it when the stage data gives no list of their
// own, or one that took no texture).
VxTexlist* Stg12BackgroundList() {
    VxTexlist* list = gStg12BackgroundTextures[0].list;
    return list != nullptr && list->textures != nullptr && list->count > 0 ? list : nullptr;
}

// The stage's model arrays and the named lists of "objtex_stg12" and
// "bgtex12" from the stage data, when they fit the data module (else the
// archives' textures go to no model, said once); the arrays take the
// textures of both tables. Called by the frame before the tables load.
void Stg12TakeModelArrays(VxTexlist*);

// ---- Stage data the frame asks for

const char* Stg12Track() { return FindStageModuleString(StageModuleData::Music, kStg12Stage); }
const char* Stg12Bank() { return StageBankName(kStg12Stage); }
const DeathZoneEntry* Stg12DeathZones() { return FindStageDeathZones(kStg12Stage); }

// The stage has no rail paths: the path manager starts over an empty list.
const PathRecord* const kStg12NoPaths[1] = {nullptr};
void Stg12StartPaths() { StartManagePath(kStg12NoPaths); }

// The stage's effect table from the stage data, taken only when its counted
// rows lie in the data module (else the bank loads without one, said once).
SeTable gStg12SeTable{};
const SeTable* Stg12TakeSeTable() {
    const SeTable* table = StageSoundEffectTable(kStg12Stage);
    if (table == nullptr) return nullptr;
    if (!InsideDataModule(table->rows, sizeof(SeEntry) * table->count)) {
        Stg12SayOnce("stg12: the effect table does not fit the data module: the bank loads without it\n");
        return nullptr;
    }
    gStg12SeTable = *table;
    return &gStg12SeTable;
}

// ---- Hooks

// The functions the init put into empty slots (null: the slot was taken).
CommonObjectHook gStg12SplashFilled = nullptr;
void (*gStg12FireballFilled)(float, float) = nullptr;

void Stg12InstallHooks() {
    gStg12SplashFilled = nullptr;
    gStg12FireballFilled = nullptr;
    if (CommonObjectHooks[kHookWaterSurface] == nullptr) {
        gStg12SplashFilled = reinterpret_cast<CommonObjectHook>(&StartWaterSurfaceEffect);
        CommonObjectHooks[kHookWaterSurface] = gStg12SplashFilled;
    }
    LoadSplashTextures();
    if (FireballDrawHook == nullptr) {
        gStg12FireballFilled = &DrawBombFireball;
        FireballDrawHook = gStg12FireballFilled;
    }
}

void Stg12ReleaseHooks() {
    if (gStg12FireballFilled != nullptr && FireballDrawHook == gStg12FireballFilled) FireballDrawHook = nullptr;
    if (gStg12SplashFilled != nullptr && CommonObjectHooks[kHookWaterSurface] == gStg12SplashFilled)
        CommonObjectHooks[kHookWaterSurface] = nullptr;
    gStg12SplashFilled = nullptr;
    gStg12FireballFilled = nullptr;
    vxReleaseTexlist(&SplashTexlist);
}

// ---- Extras and the stage's own clean-up

// The sea of the stage data into the shared water's slots, the sky, and the
// walker's smoke task (player 0) unless one runs.
void Stg12Extras() {
    VxObject* sea = Stg12ChunkNode(Stg12Data::Sea);
    SharedWaterModel = sea != nullptr ? sea->chunkModel() : nullptr;
    const auto* offset = static_cast<const VxVector*>(Stg12Record(Stg12Data::SeaOffset, sizeof(VxVector)));
    SharedSeaOffset = offset != nullptr ? *offset : VxVector{0.0f, 0.0f, 0.0f};
    VxTexlist* seaList = Stg12Texlist(Stg12Data::SeaTexlist);
    // A list of its own whose textures never loaded would leave the sea in
    // whatever texture was drawn before it.
    SharedSeaTexlist = seaList != nullptr && WaterTexturePictures(seaList) > 0 ? seaList : Stg12BackgroundList();
    Stg12Sky = Stg12Node(Stg12Data::Sky);
    VxTexlist* skyList = Stg12Texlist(Stg12Data::SkyTexlist);
    // Likewise the sky's (its first texture is what the chunk draw binds).
    Stg12SkyTexlist = WaterTexturePictures(skyList) > 0 ? skyList : Stg12BackgroundList();

    Stg12SmokeTask = GroundEffectTasks[kGroundBrokenDownSmoke][0];
    if (Stg12SmokeTask == nullptr) Stg12SmokeTask = StartBrokenDownSmoke(0);
}

void Stg12OwnFree() {
    if (ShuttleStageLooks == Stg12ShuttleLooks()) ShuttleStageLooks = nullptr;
    gStg12Frame.objectGroups = nullptr;
    gStg12Frame.backgroundGroups = nullptr;
    // The tables released (free step 7): the archives load into the stage's
    // own lists again until the stage data's names are taken.
    gStg12ObjectTextures[0].list = &gStg12Lists[0];
    gStg12BackgroundTextures[0].list = &gStg12Lists[3];
    SharedWaterModel = nullptr;
    SharedSeaOffset = VxVector{0.0f, 0.0f, 0.0f};
    SharedSeaTexlist = nullptr;
    Stg12Sky = nullptr;
    Stg12SkyTexlist = nullptr;
    Stg12SmokeTask = nullptr;
}

void Stg12TakeModelArrays(VxTexlist*) {
    const TexlistTable table = TakeStageModelArrays("stg12", Stg12DataName(Stg12Data::ModelArrays));
    gStg12Frame.objectGroups = table;
    gStg12Frame.backgroundGroups = table;
    VxTexlist* objectNames = TakeStageTextureNames("stg12", Stg12DataName(Stg12Data::ObjectTextureNames));
    gStg12ObjectTextures[0].list = objectNames != nullptr ? objectNames : &gStg12Lists[0];
    VxTexlist* backgroundNames = TakeStageTextureNames("stg12", Stg12DataName(Stg12Data::BackgroundTextureNames));
    gStg12BackgroundTextures[0].list = backgroundNames != nullptr ? backgroundNames : &gStg12Lists[3];
}

StageFrame Stg12MakeFrame() {
    StageFrame f{};
    f.stage = kStg12Stage;
    f.logName = "stg12";
    f.order = StageFrameOrder::Skeleton;
    f.sortQueueCapacity = kStg12SortQueue;
    f.lightCentreMode = true;
    f.objectTextures = gStg12ObjectTextures;
    f.landPair = 3;
    f.backgroundTextures = gStg12BackgroundTextures;
    f.bindTextures = Stg12TakeModelArrays;
    f.setMinimumEntries = 2048;
    f.objectList = Stg12ObjectList;
    f.lightFile = "stg12_light.bin";
    // The theme in every play, in the demo too: no demo track of its own and
    // no two-player starter.
    f.demoTrack = Stg12Track;
    f.stageTrack = Stg12Track;
    f.startPaths = Stg12StartPaths;
    f.backgroundExec = StepSharedWaterRipples;
    f.backgroundDisplay = DrawStage12Sky;
    f.backgroundSortedDisplay = DrawSharedSea;
    f.findDeathZones = Stg12DeathZones;
    f.installHooks = Stg12InstallHooks;
    f.releaseHooks = Stg12ReleaseHooks;
    f.fog = StageFogChoice::StartTask;
    f.fogFile = "stg12_fog.bin";
    f.fogStartsOff = true;
    f.messages = "mh0012";
    f.hintBoxes = "bh0012";
    f.bank = Stg12Bank;
    f.extras = Stg12Extras;
    f.ownFree = Stg12OwnFree;
    // No stage-motion clean-up: the installed motions stay.
    f.keepStageMotions = true;
    return f;
}

void Stg12FogOff() {
    vxFogSettings.enable = 0;
    if (vxFogSettings.lock == 0) vxApplyFog();
}

void Stg12FogOn() {
    vxFogSettings.enable = 1;
    if (vxFogSettings.lock == 0) vxApplyFog();
}

}  // namespace

void DrawStage12Sky(Task*) {
    Stg12FogOff();
    if (Stg12Sky != nullptr && vxPushMatrix() != 0) {
        const int32_t cam = CameraCurrent >= 0 && CameraCurrent < kCameraCount ? CameraCurrent : 0;
        const VxView& view = CameraBlocks[cam].view;
        const VxVector eye{view.px, 0.0f, view.pz};
        vxTranslateTop(&eye);
        if (Stg12SkyTexlist != nullptr) vxSetTexlist(Stg12SkyTexlist);
        vxResetChunkDrawState();
        vxWalkObjectTree(Stg12Sky, vxChunkNodeCallback);
        vxPopMatrix();
    }
    Stg12FogOn();
}

const ObjectList* Stg12ObjectList() {
    BuildStageObjectList(&gStg12ObjectList, gStg12Rows, kStg12Rows, kStg12ObjectRows, kStg12ObjectLoads,
                         kStg12ObjectLoadCount, FindObjectLoadFunction);
    return &gStg12ObjectList;
}

const StageFrame& Stg12Frame() { return KeepStageFrame(&gStg12Frame, &gStg12MotionListName, Stg12MakeFrame); }

void Stg12Select() {
    // Without the land table or the land's texture list the stage cannot be
    // built: refused as without its mode file, before anything is made.
    if (!StageFrameCanBuild(Stg12Frame())) {
        CurrentModeRow = nullptr;
        return;
    }
    SetCurrentMode(&Stg12Mode);
}

void Stg12Init() {
    Stg12Frame();
    gStg12Frame.seTable = Stg12TakeSeTable();
    // The shuttles find their models through the stage's look-ups.
    ShuttleStageLooks = Stg12ShuttleLooks();
    RunStageInit(gStg12Frame);
}

void Stg12Free() { RunStageFree(); }

int32_t Stg12Exec() { return 0; }

// The rows of stage data the stage names for the look-ups of
// src/kernel/stage_data.h: its death zones.
namespace {
const StageDataNames kStg12StageDataRow = {kStg12Stage,        {nullptr, nullptr},   {nullptr, nullptr},
                                           {nullptr, nullptr}, kStg12DeathZonesName, nullptr};
}  // namespace

// Stage 12's entry in the stage list.
extern const StageModule Stg12Module = {.mode = {"stg12", Stg12Select, NoModeEpilog()},
                                        .dataNames = &kStg12StageDataRow};
