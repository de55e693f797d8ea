#include "src/stg10/stg10.h"

#include <string>

#include "port/vx_chunk.h"
#include "port/vx_math.h"
#include "port/vx_object.h"
#include "port/vx_texlist.h"
#include "port/vx_view.h"
#include "src/camera/camera.h"
#include "src/kernel/stage_data.h"
#include "src/kernel/texture.h"
#include "src/kernel/world_freeze.h"
#include "src/land/pathctrl.h"
#include "src/land/path_data.h"
#include "src/object/ef_fog.h"
#include "src/object/ef_water.h"
#include "src/object/o_asioto.h"
#include "src/object/objects.h"
#include "src/object/set.h"
#include "src/sound/adx.h"
#include "src/sound/sound.h"
#include "src/stagecommon/dock_signals.h"
#include "src/stagecommon/global_light_switch.h"
#include "src/stagecommon/object_list.h"
#include "src/stagecommon/shuttles.h"
#include "src/stagecommon/stage_helpers.h"
#include "src/stagecommon/stage_module_parts.h"
#include "src/stagecommon/stage_motions.h"
#include "src/stagecommon/stage_skeleton.h"
#include "src/stagecommon/water_surface.h"
#include "src/stg10/dock_fixtures.h"
#include "src/stg10/dock_state.h"
#include "src/stg10/gulls.h"
#include "src/stg10/missile.h"
#include "src/stg10/stg10_data.h"

ModeDescriptor Stg10Mode = {{'S', 'T', 'G', '1', '0', ' ', ' ', ' '}, ModeKindPlay, Stg10Init, Stg10Free, Stg10Exec};

int32_t Stg10PathCount = 0;
VxObject* DockSky = nullptr;
VxTexlist* DockSkyTexlist = nullptr;
VxTexlist* DockSeaTexlist = nullptr;

namespace {

StageFrame gStg10Frame{};
std::string gStg10MotionListName;

// ---- Object list

// The docks' own objects, asked before the common names. They are not
// offered to the other stages' lists: "TRUCK", "SIGNAL", "RADER", "STOPPER",
// "TANK", "PIC" and "BOARD" are other stages' objects there.
const StageObjectLoad kDockObjectLoads[] = {
    {"QDMISSILE", ObjectMissile},
    {"QDCONT", QdContLoad},
    {"QDCONTB", QdContBLoad},
    {"QDCONT0", QdCont0Load},
    {"QDCONT_F", QdContLoad},
    {"QDCONT0_F", QdCont0Load},
    {"RADER", DockRadarLoad},
    {"SIGNAL", DockSignalLoad},
    {"SIGNAL_F", DockSignalLoad},
    {"STOPPER", StopperLoad},
    {"TRUCK", TruckLoad10},
    {"MSBRILONG", ObjectMissileBridgeLong},
    {"MSBRISHORT", ObjectMissileBridgeShort},
    {"MSBRIMINI", ObjectMissileBridgeMini},
    {"MSBRISLOPE", ObjectMissileBridgeSlope},
    {"QDSLIDER", ObjectDockSlider},
    {"COVER", ObjectDockCover},
    {"CBRI", ObjectDockCbri},
    {"DAMMY", ObjectDockDammy},
    {"BCOL", ObjectDockTrigger},
    {"BOAB", ObjectDockCrate},
    {"PIC", ObjectDockPickable},
    {"NET", ObjectDockNet},
    {"ISLAND", ObjectDockIsland},
    {"TANK", ObjectDockTank},
    {"KAMOME", ObjectGullFlock},
    {"BOARD", ObjectDockBoard},
    {"G LIGHT SW", ObjectGlobalLightSwitch},
};
constexpr int32_t kDockObjectLoadCount = int32_t(sizeof kDockObjectLoads / sizeof kDockObjectLoads[0]);

ObjectListRow gStg10Rows[kStg10ObjectRows] = {};
ObjectList gStg10ObjectList = {0, nullptr};

// ---- Texture tables

// "objtex_stg10" and the background's "bgtex10" (the land's list as pair 3).
StageArchiveTables gStg10Tables{"objtex_stg10", "bgtex10"};

// The list the background archive loaded into, when it holds textures.
VxTexlist* Stg10BackgroundList() { return gStg10Tables.LoadedBackgroundList(); }

// The stage's model arrays and the named lists of "objtex_stg10" and
// "bgtex10" from the stage data, when they fit the data module; called by
// the frame before the tables load.
void Stg10TakeModelArrays(VxTexlist*) {
    gStg10Tables.TakeModelArrays(&gStg10Frame, "stg10", Stg10DataName(Stg10Data::ModelArrays),
                                 Stg10DataName(Stg10Data::ObjectTextureNames),
                                 Stg10DataName(Stg10Data::BackgroundTextureNames));
}

// ---- Stage data the frame asks for

const char* Stg10Bank() { return StageBankName(kStg10Stage); }
const DeathZoneEntry* Stg10DeathZones() { return FindStageDeathZones(kStg10Stage); }
void Stg10StartPaths() { Stg10PathCount = StartStagePaths(kStg10Stage); }

SeTable gDockSeTable{};

// ---- Hooks

// The splash the init put into slot 9 (null: the slot was taken).
CommonObjectHook gDockSplashFilled = nullptr;

// ---- The background

ObjectWork* DockSkyWork() {
    Task* bg = StageFrameNow.backgroundTask;
    return bg != nullptr ? bg->objectWork : nullptr;
}

// After step 12: player 0's footsteps on the background task (made only
// when he is there).
void Stg10AfterInitStep(int step) {
    if (step == 12 && StageFrameNow.backgroundTask != nullptr)
        CreateObjectAsioto(StageFrameNow.backgroundTask, 0, 4, 3);
}

void Stg10Extras() { TakeDockSkyAndSea(Stg10BackgroundList()); }

void Stg10OwnFree() {
    // The players leave the stage's motions (the frame then empties the
    // motion slots of "header_stg10").
    EndStagePlayerMotions();
    if (ShuttleStageLooks == Stg10ShuttleLooks()) ShuttleStageLooks = nullptr;
    gStg10Tables.Forget(&gStg10Frame);
    ForgetDockSkyAndSea();
}

}  // namespace

void FillDockFrame(StageFrame* f) {
    f->order = StageFrameOrder::Skeleton;
    f->landPair = 3;
    f->setMinimumEntries = 2048;
    f->lightFile = "stg10_light.bin";
    f->motionListSymbol = "header_stg10";
    f->installHooks = InstallDockHooks;
    f->releaseHooks = ReleaseDockHooks;
    f->fog = StageFogChoice::FilesOnly;
    f->fogFile = "stg10_fog.bin";
    f->fogStartsOff = true;
    f->messages = "mh0010";
}

namespace {

StageFrame Stg10MakeFrame() {
    StageFrame f{};
    f.stage = kStg10Stage;
    f.logName = "stg10";
    FillDockFrame(&f);
    f.sortQueueCapacity = kStg10SortQueue;
    f.lightCentreMode = true;
    f.objectTextures = gStg10Tables.objectTextures;
    f.backgroundTextures = gStg10Tables.backgroundTextures;
    f.bindTextures = Stg10TakeModelArrays;
    f.objectList = Stg10ObjectList;
    // The first track in every play: no demo track and no two-player starter.
    f.demoTrack = Stg10FirstTrack;
    f.stageTrack = Stg10FirstTrack;
    f.startPaths = Stg10StartPaths;
    f.backgroundExec = BgDockExec;
    f.backgroundDisplay = DrawDockSky;
    f.backgroundSortedDisplay = DrawDockSea;
    f.findDeathZones = Stg10DeathZones;
    f.bank = Stg10Bank;
    f.extras = Stg10Extras;
    f.afterInitStep = Stg10AfterInitStep;
    f.ownFree = Stg10OwnFree;
    return f;
}

void DockFogOff() {
    vxFogSettings.enable = 0;
    vxApplyFog();
}

// The fog manager's current record (fog A or fog B), the blend gone.
void DockMakeFogCurrent(FogData* data) {
    FogControl.a = data;
    FogControl.b = nullptr;
    FogControl.blend = 0.0f;
}

}  // namespace

// ---- Shared with stage 57

const StageObjectLoad* DockObjectLoads(int32_t* count) {
    *count = kDockObjectLoadCount;
    return kDockObjectLoads;
}

void InstallDockHooks() {
    gDockSplashFilled = nullptr;
    if (CommonObjectHooks[kHookWaterSurface] == nullptr) {
        gDockSplashFilled = reinterpret_cast<CommonObjectHook>(&StartWaterSurfaceEffect);
        CommonObjectHooks[kHookWaterSurface] = gDockSplashFilled;
    }
    LoadSplashTextures();
}

void ReleaseDockHooks() {
    if (gDockSplashFilled != nullptr && CommonObjectHooks[kHookWaterSurface] == gDockSplashFilled)
        CommonObjectHooks[kHookWaterSurface] = nullptr;
    gDockSplashFilled = nullptr;
    vxReleaseTexlist(&SplashTexlist);
}

const SeTable* TakeDockSeTable() {
    const SeTable* table = StageSoundEffectTable(kStg10Stage);
    if (table == nullptr) return nullptr;
    if (!InsideDataModule(table->rows, sizeof(SeEntry) * table->count)) {
        Stg10SayOnce("stg10: the effect table does not fit the data module: the bank loads without it\n");
        return nullptr;
    }
    gDockSeTable = *table;
    return &gDockSeTable;
}

void TakeDockSkyAndSea(VxTexlist* backgroundArchive) {
    VxObject* sea = Stg10ChunkNode(Stg10Data::Sea);
    DockWaterModel = sea != nullptr ? sea->chunkModel() : nullptr;
    VxTexlist* seaList = Stg10Texlist(Stg10Data::SeaTexlist);
    // A list of its own whose textures never loaded would leave the sea in
    // whatever texture was drawn before it.
    DockSeaTexlist = seaList != nullptr && WaterTexturePictures(seaList) > 0 ? seaList : backgroundArchive;
    DockSky = Stg10Node(Stg10Data::Sky);
    VxTexlist* skyList = Stg10Texlist(Stg10Data::SkyTexlist);
    DockSkyTexlist = WaterTexturePictures(skyList) > 0 ? skyList : backgroundArchive;
}

void ForgetDockSkyAndSea() {
    DockWaterModel = nullptr;
    DockSeaTexlist = nullptr;
    DockSky = nullptr;
    DockSkyTexlist = nullptr;
}

void DockCameraEye(float* x, float* y, float* z) {
    const int32_t cam = CameraCurrent >= 0 && CameraCurrent < kCameraCount ? CameraCurrent : 0;
    const VxView& view = CameraBlocks[cam].view;
    *x = view.px;
    *y = view.py;
    *z = view.pz;
}

void DrawDockSkyAt(float x, float z) {
    if (DockSky == nullptr || vxPushMatrix() == 0) return;
    const VxVector at{x, kDockAnchorY, z};
    vxTranslateTop(&at);
    if (DockSkyTexlist != nullptr) vxSetTexlist(DockSkyTexlist);
    vxResetChunkDrawState();
    vxWalkObjectTree(DockSky, vxChunkNodeCallback);
    vxPopMatrix();
}

void StepDockBackground(Task* task, uint32_t trackFrames, bool below) {
    UpdateWaterRipples(0.0f, 0.0f);
    ObjectWork* o = task != nullptr ? task->objectWork : nullptr;
    if (o != nullptr) {
        const int32_t state = DockMissileState();
        if (state > 0) {
            DockWaterRippleCap = kDockRippleCapRunning;
            if ((o->nextAction & (kDockSkyCapture | kDockSkyFrozen)) == 0) o->nextAction |= kDockSkyCapture;
            if ((state == kMissileLaunchRider || state == kMissileReleased) &&
                DockMissileCounter() > kDockSkyLaunchFrames) {
                o->nextAction = uint8_t((o->nextAction & ~(kDockSkyCapture | kDockSkyFrozen)) | kDockSkyHidden);
                DockWaterRippleCap = kDockRippleCapLaunched;
            }
        } else {
            o->nextAction = 0;
            DockWaterRippleCap = kDockRippleCapIdle;
        }
    }
    // A mini event that recorded another name is overridden.
    const bool early = below ? StageFrameCounter < trackFrames : StageFrameCounter <= trackFrames;
    if (early)
        if (const char* track = Stg10FirstTrack()) SetBgm(track);
}

// ---- Stage 10's background

void BgDockExec(Task* task) { StepDockBackground(task, kStg10TrackFrames, true); }

void DrawDockSky(Task* task) {
    ObjectWork* o = task != nullptr ? task->objectWork : nullptr;
    const uint8_t flags = o != nullptr ? o->nextAction : 0;
    float x = 0.0f, y = 0.0f, z = 0.0f;
    DockCameraEye(&x, &y, &z);
    if (o != nullptr && (flags & kDockSkyCapture) != 0) {
        DockFrozenSkyPoint = {x, kDockAnchorY, z};
        o->nextAction = uint8_t((o->nextAction & ~kDockSkyCapture) | kDockSkyFrozen);
    }
    if ((flags & kDockSkyHidden) != 0) {
        DockMakeFogCurrent(&StageFrameNow.fogB);
        return;
    }
    DockFogOff();
    if (y < kDockSkyCeiling) DrawDockSkyAt(x, z);
    DockMakeFogCurrent(&StageFrameNow.fog);
    vxFogSettings.enable = 1;
    vxApplyFog();
}

void DrawDockSea(Task* task) {
    const ObjectWork* o = task != nullptr ? task->objectWork : nullptr;
    const uint8_t flags = o != nullptr ? o->nextAction : 0;
    if ((flags & kDockSkyHidden) != 0) return;
    VxVector anchor{};
    if ((flags & kDockSkyFrozen) != 0) {
        anchor = DockFrozenSkyPoint;
    } else {
        float y = 0.0f;
        DockCameraEye(&anchor.x, &y, &anchor.z);
        anchor.y = kDockAnchorY;
    }
    if (vxPushMatrix() == 0) return;
    const VxVector lowered{anchor.x, anchor.y - kDockSeaLower, anchor.z};
    vxTranslateTop(&lowered);
    const VxVector drop{0.0f, -kDockSeaDrop, 0.0f};
    vxTranslateTop(&drop);
    if (DockSeaTexlist != nullptr) vxSetTexlist(DockSeaTexlist);
    DrawRippledWaterSurfaceDock();
    vxPopMatrix();
}

void InstallDockStageMotions() { InstallStageMotions(StageFrameNow.motions); }

uint8_t DockSkyFlags() {
    const ObjectWork* o = DockSkyWork();
    return o != nullptr ? o->nextAction : 0;
}

// ---- The module

const ObjectList* Stg10ObjectList() {
    BuildStageObjectList(&gStg10ObjectList, gStg10Rows, kStg10Rows, kStg10ObjectRows, kDockObjectLoads,
                         kDockObjectLoadCount, FindObjectLoadFunction);
    return &gStg10ObjectList;
}

const StageFrame& Stg10Frame() { return KeepStageFrame(&gStg10Frame, &gStg10MotionListName, Stg10MakeFrame); }

void Stg10Select() {
    // Without the land table or the land's texture list the stage cannot be
    // built: refused as without its mode file, before anything is made.
    if (!StageFrameCanBuild(Stg10Frame())) {
        CurrentModeRow = nullptr;
        return;
    }
    SetCurrentMode(&Stg10Mode);
}

void Stg10Init() {
    Stg10Frame();
    // The missile, the frozen point, the camera yaw and the ripples start
    // afresh with each play.
    ClearDockState();
    Stg10PathCount = 0;
    gStg10Frame.seTable = TakeDockSeTable();
    // The shuttles find their models through the stage's look-ups.
    ShuttleStageLooks = Stg10ShuttleLooks();
    RunStageInit(gStg10Frame);
}

void Stg10Free() {
    // Whatever the free ends (the missile among it) knows the stage is going:
    // the flag stays until the next init clears the dock's state.
    DockStageFreeing = true;
    RunStageFree();
}

int32_t Stg10Exec() { return StageExecStartFogNoFile(); }

// The rows of stage data the stage names for the look-ups of
// src/kernel/stage_data.h: its death zones and its eight paths.
namespace {
const StageDataNames kStg10StageDataRow = {kStg10Stage,        {nullptr, nullptr},   {nullptr, nullptr},
                                           {nullptr, nullptr}, kStg10DeathZonesName, nullptr};
const StagePathNames kStg10PathRow = {kStg10Stage, "korvalePaths0010", {}};
}  // namespace

// Stage 10's entry in the stage list.
extern const StageModule Stg10Module = {
    .mode = {"stg10", Stg10Select, NoModeEpilog()}, .dataNames = &kStg10StageDataRow, .paths = &kStg10PathRow};
