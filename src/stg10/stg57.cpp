#include "src/stg10/stg57.h"

#include <string>

#include "port/qtx_sound.h"
#include "port/vx_math.h"
#include "port/vx_texlist.h"
#include "src/kernel/game_flow.h"
#include "src/kernel/stage_data.h"
#include "src/kernel/stage_module.h"
#include "src/kernel/texture.h"
#include "src/land/land.h"
#include "src/land/path_data.h"
#include "src/land/pathctrl.h"
#include "src/object/ef_fog.h"
#include "src/object/o_asioto.h"
#include "src/object/set.h"
#include "src/player/player.h"
#include "src/player/player_effects.h"
#include "src/sound/adx.h"
#include "src/stagecommon/object_list.h"
#include "src/stagecommon/shuttles.h"
#include "src/stagecommon/stage_helpers.h"
#include "src/stagecommon/stage_module_parts.h"
#include "src/stagecommon/stage_motions.h"
#include "src/stagecommon/stage_skeleton.h"
#include "src/stagecommon/water_surface.h"
#include "src/stg10/dock_state.h"
#include "src/stg10/stg10.h"
#include "src/stg10/stg10_data.h"

ModeDescriptor Stg57Mode = {{'S', 'T', 'G', '5', '7', ' ', ' ', ' '}, ModeKindPlay, Stg57Init, Stg57Free, Stg57Exec};

namespace {

StageFrame gStg57Frame{};
std::string gStg57MotionListName;

ObjectListRow gStg57Rows[kStg10ObjectRows] = {};
ObjectList gStg57ObjectList = {0, nullptr};

// ---- Texture tables: stage 10's archives, lists of this stage's own

StageArchiveTables gStg57Tables{"objtex_stg10", "bgtex10"};

VxTexlist* Stg57BackgroundList() { return gStg57Tables.LoadedBackgroundList(); }

// Stage 10's model arrays and the named lists of its archives.
void Stg57TakeModelArrays(VxTexlist*) {
    gStg57Tables.TakeModelArrays(&gStg57Frame, "stg57", Stg10DataName(Stg10Data::ModelArrays),
                                 Stg10DataName(Stg10Data::ObjectTextureNames),
                                 Stg10DataName(Stg10Data::BackgroundTextureNames));
}

// ---- Stage data the frame asks for

const char* Stg57Bank() { return StageBankName(kStg10Stage); }
const DeathZoneEntry* Stg57DeathZones() { return FindStageDeathZones(kStg57Stage); }
void Stg57StartPaths() { StartStagePaths(kStg57Stage); }
const char* Stg57Picture() { return FindStageModuleString(StageModuleData::VisibilityPicture, kStg57Stage); }

// The picture's colour table: a count word, then the rows (one table for
// both kinds of play).
constexpr uint32_t kStg57VisibilityRowsMost = 64;
const LandVisibilityColour* Stg57VisibilityColours(bool, int32_t* rows) {
    uint32_t count = 0;
    const auto* table = static_cast<const LandVisibilityColour*>(Stg10CountedTable(
        Stg10Data::VisibilityColours57, sizeof(LandVisibilityColour), kStg57VisibilityRowsMost, &count));
    *rows = int32_t(count);
    return count > 0 ? table : nullptr;
}

// The picture's grid from the stage data (the cell size, then the origin).
void Stg57TakeVisibilityGrid() {
    const auto* grid = static_cast<const VxVector*>(Stg10Record(Stg10Data::VisibilityGrid57, 2 * sizeof(VxVector)));
    gStg57Frame.visibilityCell = grid != nullptr ? grid[0] : VxVector{1.0f, 0.0f, 1.0f};
    gStg57Frame.visibilityOrigin = grid != nullptr ? grid[1] : VxVector{0.0f, 0.0f, 0.0f};
}

// After step 1: player 0's footsteps on the background task the step made.
void Stg57AfterInitStep(int step) {
    if (step == 1 && StageFrameNow.backgroundTask != nullptr) CreateObjectAsioto(StageFrameNow.backgroundTask, 0, 4, 3);
}

void Stg57Extras() { TakeDockSkyAndSea(Stg57BackgroundList()); }

void Stg57OwnFree() {
    EndStagePlayerMotions();
    if (ShuttleStageLooks == Stg10ShuttleLooks()) ShuttleStageLooks = nullptr;
    gStg57Tables.Forget(&gStg57Frame);
    ForgetDockSkyAndSea();
}

StageFrame Stg57MakeFrame() {
    StageFrame f{};
    f.stage = kStg57Stage;
    f.logName = "stg57";
    FillDockFrame(&f);
    // Early tasks: the music starter, then the background.
    f.twoPlayerMusicExec = BgmStartBattle57;
    f.musicTaskFirst = true;
    f.backgroundFirst = true;
    f.sortQueueCapacity = kStg57SortQueue;
    f.sortQueueWithoutLand = true;
    f.visibilityPicture = Stg57Picture;
    f.visibilityColours = Stg57VisibilityColours;
    f.objectTextures = gStg57Tables.objectTextures;
    f.backgroundTextures = gStg57Tables.backgroundTextures;
    f.bindTextures = Stg57TakeModelArrays;
    f.objectList = Stg57ObjectList;
    // No music request at the init (none in a demo either).
    f.startPaths = Stg57StartPaths;
    f.backgroundExec = BgDockExec57;
    f.backgroundDisplay = DrawDockSky57;
    f.backgroundSortedDisplay = DrawDockSea57;
    f.findDeathZones = Stg57DeathZones;
    f.bank = Stg57Bank;
    f.extras = Stg57Extras;
    f.afterInitStep = Stg57AfterInitStep;
    f.ownFree = Stg57OwnFree;
    return f;
}

}  // namespace

bool Stg57ViewHidden() { return StageViewHidden(); }

void BgmStartBattle57(Task*) {
    PlayTwoPlayerMusicCue(kStg57Stage, CountdownMusicCue(VersusStartCountdown, kStg57BattleCountdown));
}

void BgDockExec57(Task* task) { StepDockBackground(task, kStg57TrackFrames, false); }

void DrawDockSky57(Task* task) {
    if (Stg57ViewHidden()) return;
    const ObjectWork* o = task != nullptr ? task->objectWork : nullptr;
    if (o != nullptr && (o->nextAction & kDockSkyHidden) != 0) return;
    vxFogSettings.enable = 0;
    vxApplyFog();
    float x = 0.0f, y = 0.0f, z = 0.0f;
    DockCameraEye(&x, &y, &z);
    DrawDockSkyAt(x, z);
    FogControl.a = &StageFrameNow.fog;
    FogControl.b = nullptr;
    FogControl.blend = 0.0f;
    vxFogSettings.enable = 1;
    vxApplyFog();
}

void DrawDockSea57(Task*) {
    if (Stg57ViewHidden()) return;
    float x = 0.0f, y = 0.0f, z = 0.0f;
    DockCameraEye(&x, &y, &z);
    if (vxPushMatrix() == 0) return;
    const VxVector at{x, kStg57SeaAnchorY, z};
    vxTranslateTop(&at);
    const VxVector drop{0.0f, -kDockSeaDrop, 0.0f};
    vxTranslateTop(&drop);
    if (DockSeaTexlist != nullptr) vxSetTexlist(DockSeaTexlist);
    DrawRippledWaterSurfaceDock();
    vxPopMatrix();
}

const ObjectList* Stg57ObjectList() {
    int32_t ownCount = 0;
    const StageObjectLoad* own = DockObjectLoads(&ownCount);
    BuildStageObjectList(&gStg57ObjectList, gStg57Rows, kStg57Rows, kStg10ObjectRows, own, ownCount,
                         FindObjectLoadFunction);
    return &gStg57ObjectList;
}

const StageFrame& Stg57Frame() { return KeepStageFrame(&gStg57Frame, &gStg57MotionListName, Stg57MakeFrame); }

void Stg57Select() {
    if (!StageFrameCanBuild(Stg57Frame())) {
        CurrentModeRow = nullptr;
        return;
    }
    SetCurrentMode(&Stg57Mode);
}

void Stg57Init() {
    Stg57Frame();
    ClearDockState();
    Stg57TakeVisibilityGrid();
    gStg57Frame.seTable = TakeDockSeTable();
    ShuttleStageLooks = Stg10ShuttleLooks();
    RunStageInit(gStg57Frame);
}

void Stg57Free() {
    DockStageFreeing = true;
    RunStageFree();
}

int32_t Stg57Exec() { return StageExecStartFogNoFile(); }

namespace {
const StageDataNames kStg57StageDataRow = {kStg57Stage,        {nullptr, nullptr},   {nullptr, nullptr},
                                           {nullptr, nullptr}, kStg57DeathZonesName, nullptr};
const StagePathNames kStg57PathRow = {kStg57Stage, "korvalePaths0057", {}};
}  // namespace

// Stage 57's entry in the stage list.
extern const StageModule Stg57Module = {
    .mode = {"stg57", Stg57Select, NoModeEpilog()}, .dataNames = &kStg57StageDataRow, .paths = &kStg57PathRow};
