// Stage 40's module, its "BgExec" and its displays: see stg40.h.
#include "src/stg30/stg40.h"

#include <cmath>
#include <string>

#include "platform/win_debug.h"
#include "port/vx_angle.h"
#include "port/vx_dlist.h"
#include "port/vx_object.h"
#include "port/vx_texlist.h"
#include "port/vx_view.h"
#include "src/camera/camera.h"
#include "src/kernel/game_flow.h"
#include "src/kernel/say_once.h"
#include "src/kernel/stage_data.h"
#include "src/kernel/stage_module.h"
#include "src/kernel/task_display.h"
#include "src/kernel/texture.h"
#include "src/land/land.h"
#include "src/land/path_data.h"
#include "src/land/pathctrl.h"
#include "src/object/crash3d.h"
#include "src/object/ef_fog.h"
#include "src/object/set.h"
#include "src/object/stage_lights.h"
#include "src/player/player.h"
#include "src/player/player_miss.h"
#include "src/sound/sound.h"
#include "src/stagecommon/object_list.h"
#include "src/stagecommon/space_backdrop.h"
#include "src/stagecommon/stage_helpers.h"
#include "src/stagecommon/stage_land.h"
#include "src/stagecommon/stage_motions.h"
#include "src/stagecommon/stage_skeleton.h"
#include "src/stg30/grind_rails.h"
#include "src/stg30/meteors30.h"
#include "src/stg30/space_data.h"
#include "src/stg30/stg30.h"
#include "src/stg30/stg30_bg.h"

ModeDescriptor Stage40Mode = {
    {'S', 'T', 'G', '4', '0', ' ', ' ', ' '}, ModeKindPlay, InitStage40, FreeStage40, Stage40Exec};

const LandVisibilityColour kStage40VisibilityColours[kStage40VisibilityRows] = {
    {0xFF000000u, 0x0u},    {0xFFFFFF00u, 0x602u},  {0xFFFF00FFu, 0x404u},  {0xFF00FFFFu, 0xC0Cu},
    {0xFFFF7D00u, 0x808u},  {0xFF0000FFu, 0x1818u}, {0xFF007D00u, 0x1010u}, {0xFF00007Du, 0x3030u},
    {0xFF7D007Du, 0x2020u}, {0xFF7D0000u, 0x6060u}, {0xFFFF7DFFu, 0x4040u}, {0xFF007D7Du, 0xC0C0u},
    {0xFFFF0000u, 0x86u},   {0xFF00FF00u, 0x180u},  {0xFF7D7D00u, 0x100u},  {0xFF7D7D7Du, 0xC300u},
    {0xFFFFFFFFu, 0x4200u},
};
const VxVector kStage40VisibilityOrigin = {-1850.0f, 0.0f, 20210.525f};

Task* Stage40BgTask = nullptr;
Stage40Data Stage40DataNow = {};
int32_t Stage40StreaksMade = 0;

namespace {

constexpr int kStage40 = 40;

void Stage40Say(const std::string& line) { win::OutputDebugString(line.c_str()); }

// What player 0 does on the stage, said once a start in the debug output:
// grinding a placed rail, and running round a cylinder (his gravity turned
// away from straight down, and turning on with him, through a quarter turn
// or more in one stretch: a cylinder's gravity points at its axis, so its
// turn is how far round the axis he has gone).
struct Stage40Watch {
    bool saidGrind, saidRound;
    bool turned;
    VxVector last;
    float swept;  // angle units
};
Stage40Watch gStage40Watch = {};
constexpr float kStage40RoundSweep = 16384.0f;  // a quarter turn

void Stage40WatchPlayer0() {
    Stage40Watch& w = gStage40Watch;
    if ((stg30::GlindRailRiders & 1) != 0) SayOnce(w.saidGrind, "stg40: player 0 grinds a rail\n");
    const VxVector g = Gravity.direction;
    if (PlayerObjectWorks[0] == nullptr || (g.x == 0.0f && g.y == -1.0f && g.z == 0.0f)) {
        w.turned = false;
        w.swept = 0.0f;
        return;
    }
    if (w.turned) {
        const float c = std::fmin(1.0f, std::fmax(-1.0f, g.x * w.last.x + g.y * w.last.y + g.z * w.last.z));
        w.swept += std::acos(c) * kRadiansToAngleF;
    }
    w.turned = true;
    w.last = g;
    if (w.swept >= kStage40RoundSweep) SayOnce(w.saidRound, "stg40: player 0 runs round a cylinder\n");
}

// ---- Effect table: 16 rows, cues 0-15 of cue-sheet slot 5 ----

const SeEntry kStage40SeRows[16] = {
    {5, 0, 0, 0, 0, 0},  {5, 0, 0, 0, 1, 0},  {5, 0, 0, 0, 2, 0},  {5, 0, 0, 0, 3, 0},
    {5, 0, 0, 0, 4, 0},  {5, 0, 0, 0, 5, 0},  {5, 0, 0, 0, 6, 0},  {5, 0, 0, 0, 7, 0},
    {5, 0, 0, 0, 8, 0},  {5, 0, 0, 0, 9, 0},  {5, 0, 0, 0, 10, 0}, {5, 0, 0, 0, 11, 0},
    {5, 0, 0, 0, 12, 0}, {5, 0, 0, 0, 13, 0}, {5, 0, 0, 0, 14, 0}, {5, 0, 0, 0, 15, 0},
};
const SeTable kStage40SeTable = {16, kStage40SeRows};

// ---- Texture tables ----

constexpr uint32_t kStage40TexCapacity = 64;
VxTexName gObjTexStg40[kStage40TexCapacity] = {};
VxTexName gStage40EffTex[kStage40TexCapacity] = {};
VxTexName gStage40ObjTex[kStage40TexCapacity] = {};
VxTexName gStage40LevUpDai[kStage40TexCapacity] = {};
VxTexName gBgTex40[kStage40TexCapacity] = {};
// Stands in for "texlist_landtx40_uv" when the data module lacks it, so that
// the table still reaches its later pairs.
VxTexName gStage40LandUvStandIn[kStage40TexCapacity] = {};
VxTexlist gStage40Lists[6] = {{gObjTexStg40, kStage40TexCapacity},   {gStage40EffTex, kStage40TexCapacity},
                              {gStage40ObjTex, kStage40TexCapacity}, {gStage40LevUpDai, kStage40TexCapacity},
                              {gBgTex40, kStage40TexCapacity},       {gStage40LandUvStandIn, kStage40TexCapacity}};
constexpr int kStage40LandUvPair = 3, kStage40LandPair = 5, kStage40BackgroundLandPair = 1;
// "objtex_stg40", "efftex_common", "objtex_common", "landtx40_uv",
// "levupdai_tmtex", the ground's list (bound only), then the end.
TexlistPair gStage40ObjectTextures[7] = {{"objtex_stg40", &gStage40Lists[0]},
                                         {"efftex_common", &gStage40Lists[1]},
                                         {"objtex_common", &gStage40Lists[2]},
                                         {"landtx40_uv", &gStage40Lists[5]},
                                         {"levupdai_tmtex", &gStage40Lists[3]},
                                         {nullptr, nullptr},
                                         {nullptr, nullptr}};
// "bgtex40", the ground's list again (bound only), then the end.
TexlistPair gStage40BackgroundTextures[3] = {{"bgtex40", &gStage40Lists[4]}, {nullptr, nullptr}, {nullptr, nullptr}};

// The backdrop's four lists take "bgtex40"'s textures (null ends the group).
TexlistGroupEntry gStage40BackgroundGroup[5] = {};
TexlistTableEntry gStage40BackgroundGroups[2] = {gStage40BackgroundGroup, nullptr};

void Stage40BindTextures(VxTexlist* land) {
    Stage40TakeData();
    const Stage40Data& d = Stage40DataNow;
    gStage40ObjectTextures[kStage40LandUvPair].list = d.texUv != nullptr ? d.texUv : &gStage40Lists[5];
    gStage40BackgroundTextures[kStage40BackgroundLandPair].list = land;
    int n = 0;
    for (VxTexlist* l : {d.planetList[0], d.planetList[1], d.backdropList[0], d.backdropList[1]})
        if (l != nullptr) gStage40BackgroundGroup[n++] = l;
    for (; n < 5; ++n) gStage40BackgroundGroup[n] = nullptr;
}

const char* Stage40Track() { return FindStageModuleString(StageModuleData::Music, kStage40); }
const char* Stage40Bank() { return StageBankName(kStage40); }
const char* Stage40Picture() { return FindStageModuleString(StageModuleData::VisibilityPicture, kStage40); }
const LandVisibilityColour* Stage40Colours(bool, int32_t* rows) {
    *rows = kStage40VisibilityRows;
    return kStage40VisibilityColours;
}

int32_t gStage40RailCount = 0;

// Every one of the stage's paths is a rail: the rail routine for each place.
void Stage40StartPaths() {
    static PathControl controls[kStage40PathCount];
    for (PathControl& c : controls) c = PathControl::Rail;
    const StagePathNames* names = FindStagePathNames(kStage40);
    const PathRecord* const* paths =
        names != nullptr ? TakePathList(FindStageData(names->list), controls, kStage40PathCount) : nullptr;
    StartManagePath(paths);
    gStage40RailCount = 0;
    if (paths != nullptr)
        while (paths[gStage40RailCount] != nullptr) ++gStage40RailCount;
    if (gStage40RailCount != kStage40PathCount)
        Stage40Say("stg40: " + std::to_string(gStage40RailCount) + " of the stage's 11 rails were taken\n");
}

const DeathZoneEntry* Stage40DeathZones() { return FindStageDeathZones(kStage40); }

FogData gStage40Fog = {};

// The last init steps: the fog on and the fog task with the stage's fog file
// (no blend), and the low-gravity debris.
void Stage40Extras() {
    vxFogSettings.enable = 1;
    if (vxFogSettings.lock == 0) vxApplyFog();
    StartFogTask("stg40_fog.bin", &gStage40Fog);
    CrashDebrisSettings = {0.99f, 0.03f, 90, 30.0f};
}

void Stage40OwnFree() {
    ReleaseStagePlayerPoses();
    Stage40ForgetData();
}

std::string gStage40MotionListName;

StageFrame MakeStage40Frame() {
    StageFrame f{};
    f.stage = kStage40;
    f.logName = "stg40";
    f.earlyTasks = nullptr;  // no bounds pass
    f.drawDistance = kStage40DrawDistance;
    f.sortQueueCapacity = kStage40SortQueue;
    f.visibilityPicture = Stage40Picture;
    f.visibilityColours = Stage40Colours;
    f.visibilityOrigin = kStage40VisibilityOrigin;
    f.visibilityCell = {kStage40VisibilityCell, 0.0f, kStage40VisibilityCell};
    f.objectTextures = gStage40ObjectTextures;
    f.landPair = kStage40LandPair;
    f.objectGroups = nullptr;
    f.backgroundTextures = gStage40BackgroundTextures;
    f.backgroundGroups = gStage40BackgroundGroups;
    f.setMinimumEntries = 2048;
    f.objectList = Stage40ObjectList;
    f.defaultLights[0] = &kStage30DefaultLights[0];
    f.defaultLights[1] = &kStage30DefaultLights[1];
    f.lightFile = "stg40_light.bin";
    f.stageTrack = Stage40Track;
    f.startPaths = Stage40StartPaths;
    f.backgroundExec = stg40::BgExec;
    f.backgroundDisplay = Stage40BgDisplay;
    f.backgroundSortedDisplay = Stage40BgSortedDisplay;
    f.fog = StageFogChoice::None;
    f.objectLightManager = false;
    f.messages = "mh0040";
    f.hintBoxes = "bh0040";
    f.bank = Stage40Bank;
    f.seTable = &kStage40SeTable;
    f.extras = Stage40Extras;
    f.ownFree = Stage40OwnFree;
    f.order = StageFrameOrder::Skeleton;
    f.findDeathZones = Stage40DeathZones;
    f.runWithoutLand = true;
    f.bindTextures = Stage40BindTextures;
    f.music = StageMusicChoice::SetAndPlay;
    f.backgroundRelease = Stage40BgDestructor;
    return f;
}
StageFrame gStage40Frame = MakeStage40Frame();

// ---- "BgExec" ----

// Stage 40's streaks are stage 30's, twice as often, on their own exec.
const SpaceStreakValues kStage40StreakValues = {kStage40StreakChance, &ObjectMeteoFall_stg40, "ObjectMeteoFall_stg40"};

// ---- Data ----

VxObject* Stage40BackdropTree(SpaceData item) {
    VxObject* tree = Stg40Finds().Node(item);
    if (tree == nullptr || SpaceMeshTreeFits(tree)) return tree;
    Stage40Say(std::string("stg40: ") + Stg40Finds().Name(item) + " does not fit the data module: it is not drawn\n");
    return nullptr;
}

void Stage40FogOffStored() {
    vxFogSettings.enable = 0;
    if (vxFogSettings.lock == 0) vxApplyFog();
}
void Stage40FogOnStored() {
    vxFogSettings.enable = 1;
    if (vxFogSettings.lock == 0) vxApplyFog();
}

}  // namespace

const StageFrame& Stage40Frame() { return gStage40Frame; }
int32_t Stage40RailCount() { return gStage40RailCount; }

void SelectStage40Mode() { SetCurrentMode(&Stage40Mode); }

void InitStage40() {
    gStage40Frame.drawDistance = TwoPlayerMode != 0 ? kStage40TwoPlayerDrawDistance : kStage40DrawDistance;
    gStage40MotionListName = StageModuleDataName(StageModuleData::MotionList, kStage40);
    gStage40Frame.motionListSymbol =
        FindStageData(gStage40MotionListName.c_str()) != nullptr ? gStage40MotionListName.c_str() : nullptr;
    Stage40StreaksMade = 0;
    gStage40Watch = {};
    stg30::GlindRailRiders = 0;
    RunStageInit(gStage40Frame);
    Stage40BgTask = StageFrameNow.backgroundTask;
    // The sorted land picks its point lights by each entry's height range.
    LandHeightLights = 1;
}

void FreeStage40() {
    RunStageFree();
    gStage40ObjectTextures[kStage40LandUvPair].list = &gStage40Lists[5];
    gStage40BackgroundTextures[kStage40BackgroundLandPair].list = nullptr;
    for (TexlistGroupEntry& l : gStage40BackgroundGroup) l = nullptr;
}

void AddStage40PlayerMotions() { InstallStageMotions(StageFrameNow.motions); }
int32_t Stage40Exec() { return 0; }

void Stage40TakeData() {
    Stage40Data& d = Stage40DataNow;
    d = Stage40Data{};
    d.landUv = TakeStageLandSet("stg40", "objLandTable0040_uv");
    d.texUv = TakeStageTexlist("stg40", "texlist_landtx40_uv", "its land draws untextured");
    const UvcRows uvc = TakeUvcRows16("stg40", "uvcinfo_stg40", "uvcCount_stg40");
    d.uvc = uvc.rows;
    d.uvcCount = uvc.count;
    StageItemFinds<SpaceData>& finds = Stg40Finds();
    d.backdrop[0] = Stage40BackdropTree(SpaceData::BackdropA);
    d.backdrop[1] = Stage40BackdropTree(SpaceData::BackdropB);
    d.planetNode[0] = finds.MeshNode(SpaceData::PlanetC);
    d.planetNode[1] = finds.MeshNode(SpaceData::PlanetD);
    d.backdropList[0] = finds.Texlist(SpaceData::BackdropListA);
    d.backdropList[1] = finds.Texlist(SpaceData::BackdropListB);
    d.planetList[0] = finds.Texlist(SpaceData::PlanetListC);
    d.planetList[1] = finds.Texlist(SpaceData::PlanetListD);
}

void Stage40ForgetData() { Stage40DataNow = Stage40Data{}; }

void Stage40BgDestructor(Task* task) {
    if (Stage40BgTask == task) Stage40BgTask = nullptr;
}

void stg40::BgExec(Task* task) {
    if (task->objectWork == nullptr) return;
    Stage40BgTask = task;
    if (SpaceMeteorStreak(kStage40StreakValues)) ++Stage40StreaksMade;
    const Stage40Data& d = Stage40DataNow;
    if (d.uvc != nullptr) Stage30AnimateRows(d.uvc, d.uvcCount, StageFrameCounter);
    SpaceBurnPlayers();
    Stage40WatchPlayer0();
}

// ---- Displays ----

void DrawStage40Sky() {
    const Stage40Data& d = Stage40DataNow;
    const uint32_t f = StageFrameCounter;
    Stage40FogOffStored();
    const LandViewCamera& camera = LandViewCameras[CurrentViewportIndex == 1 ? 1 : 0];
    if (vxPushMatrix() != 0) {
        vxTranslate(vxCurrentMatrix(), camera.pos.x, camera.pos.y, camera.pos.z);
        SpaceDrawPlanet(d.planetNode[0], d.planetList[0], int32_t(f + 0x3000u), int32_t(2u * f));
        SpaceDrawPlanet(d.planetNode[1], d.planetList[1], int32_t(2u * f + 0x3000u), int32_t(4u * f));
        if (d.backdrop[0] != nullptr && vxPushMatrix() != 0) {
            vxTranslate(vxCurrentMatrix(), 0.0f, 1500.0f, 0.0f);
            vxScale(vxCurrentMatrix(), 1.6f, 1.0f, 1.6f);
            SpaceDrawMeshTree(d.backdrop[0], d.backdropList[0]);
            vxPopMatrix();
        }
        SpaceDrawMeshTree(d.backdrop[1], d.backdropList[1]);
        vxPopMatrix();
    }
    Stage40FogOnStored();
}

void Stage40BgDisplay(Task*) {
    if (SpaceScreenHidden()) return;
    DisplayPassCode = 1;
    DrawStage40Sky();
    DisplayPassCode = 3;
    DrawLandTableEntries(Stage40DataNow.landUv);
}

void Stage40BgSortedDisplay(Task*) {
    if (SpaceScreenHidden()) return;
    DrawStage40Sky();
}

// The rows of stage data the stage names for the lookups of src/kernel/stage_data.h.
namespace {
// Its 6 death zones (its music is StageModuleData::Music).
const StageDataNames kStage40DataRow = {
    40, {nullptr, nullptr}, {nullptr, nullptr}, {nullptr, nullptr}, "korvaleDeathZones0040", nullptr};
// 11 rails; the module gives every record the rail routine itself.
const StagePathNames kStage40PathRow = {40, "korvalePaths0040", {}};
}  // namespace

// Stage 40's entry in the stage list.
extern const StageModule Stg40Module = {
    .mode = {"stg40", SelectStage40Mode, NoModeEpilog()}, .dataNames = &kStage40DataRow, .paths = &kStage40PathRow};
