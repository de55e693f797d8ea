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
#include "src/stg12/yard_module.h"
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

ObjectListRow gStg12Rows[kStg12ObjectRows] = {};
ObjectList gStg12ObjectList = {0, nullptr};

// ---- Texture tables

// "objtex_stg12" and the background's "bgtex12" (the land's list as pair 3).
StageArchiveTables gStg12Tables{"objtex_stg12", "bgtex12"};

// The list the background archive loaded into when it holds textures (the
// sky and the sea draw with it when the stage data gives no list of their
// own, or one that took no texture).
VxTexlist* Stg12BackgroundList() { return gStg12Tables.LoadedBackgroundList(); }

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
    return TakeYardSeTable(&gStg12SeTable,
                           "stg12: the effect table does not fit the data module: the bank loads without it\n");
}

// ---- Hooks

// The functions the init put into empty slots (null: the slot was taken).
YardHooks gStg12Hooks{};

void Stg12InstallHooks() { InstallYardHooks(&gStg12Hooks); }
void Stg12ReleaseHooks() { ReleaseYardHooks(&gStg12Hooks); }

// ---- Extras and the stage's own clean-up

// The sea of the stage data into the shared water's slots, the sky, and the
// walker's smoke task (player 0) unless one runs.
void Stg12Extras() {
    const YardSkyAndSea got = TakeYardSkyAndSea(Stg12Data::Sea, Stg12Data::SeaOffset, Stg12Data::SeaTexlist,
                                                Stg12Data::Sky, Stg12Data::SkyTexlist, Stg12BackgroundList());
    SharedWaterModel = got.seaModel;
    SharedSeaOffset = got.seaOffset;
    SharedSeaTexlist = got.seaTexlist;
    Stg12Sky = got.sky;
    Stg12SkyTexlist = got.skyTexlist;
    Stg12SmokeTask = KeepYardWalkerSmoke(0, true);
}

void Stg12OwnFree() {
    if (ShuttleStageLooks == Stg12ShuttleLooks()) ShuttleStageLooks = nullptr;
    // The tables released (free step 7): the archives load into the stage's
    // own lists again until the stage data's names are taken.
    gStg12Tables.Forget(&gStg12Frame);
    SharedWaterModel = nullptr;
    SharedSeaOffset = VxVector{0.0f, 0.0f, 0.0f};
    SharedSeaTexlist = nullptr;
    Stg12Sky = nullptr;
    Stg12SkyTexlist = nullptr;
    Stg12SmokeTask = nullptr;
}

void Stg12TakeModelArrays(VxTexlist*) {
    gStg12Tables.TakeModelArrays(&gStg12Frame, "stg12", Stg12DataName(Stg12Data::ModelArrays),
                                 Stg12DataName(Stg12Data::ObjectTextureNames),
                                 Stg12DataName(Stg12Data::BackgroundTextureNames));
}

StageFrame Stg12MakeFrame() {
    StageFrame f{};
    f.stage = kStg12Stage;
    f.logName = "stg12";
    f.order = StageFrameOrder::Skeleton;
    f.sortQueueCapacity = kStg12SortQueue;
    f.lightCentreMode = true;
    f.objectTextures = gStg12Tables.objectTextures;
    f.landPair = 3;
    f.backgroundTextures = gStg12Tables.backgroundTextures;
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

}  // namespace

void DrawStage12Sky(Task*) { DrawYardSky(Stg12Sky, Stg12SkyTexlist); }

const ObjectList* Stg12ObjectList() {
    int32_t ownCount = 0;
    const StageObjectLoad* own = YardObjectLoads(true, &ownCount);
    BuildStageObjectList(&gStg12ObjectList, gStg12Rows, kStg12Rows, kStg12ObjectRows, own, ownCount,
                         FindObjectLoadFunction);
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

// The yard objects other stages' lists place (the walkers' duel in the yard),
// under lookup names of their own: several of stage 12's names are other
// stages' objects in the common names.
namespace {
const StageObjectLoad kStg12LookupLoads[] = {
    {"YARD FIG_QY", FigureQyLoad},
    {"YARD FIG_ENE", FigureEneLoad},
    {"YARD SHUT", ShutterLoad},
    {"YARD STOPPER", StopperLoad},
    {"YARD SIGNAL", YardSignalLoad},
    {"YARD RADER", YardRadarLoad},
    {"YARD SHUTS", ShutterSmallLoad},
    {"YARD CONTA", ContALoad},
    {"YARD CONTB", ContBLoad},
    {"YARD CONTC", ContCLoad},
    {"YARD TRUCK", TruckLoad12},
    {"YARD WALL", YardWallLoad},
    {"YARD LIGHT", YardLightLoad},
    {"YARD DUMMY", YardSignLoad},
    {"YARD SIGN", YardSignLoad},
    {"YARD RADERS", YardSmallRadarLoad},
    {"YARD SIGNL", SearchlightTowerLoad},
    {"YARD LIGHTW", YardLightWideLoad},
};
}  // namespace

// Stage 12's entry in the stage list.
extern const StageModule Stg12Module = {
    .mode = {"stg12", Stg12Select, NoModeEpilog()},
    .objectLoads = kStg12LookupLoads,
    .objectLoadCount = int32_t(sizeof kStg12LookupLoads / sizeof kStg12LookupLoads[0]),
    .dataNames = &kStg12StageDataRow};
