#include "src/stg13/stg17.h"

#include <string>

#include "port/vx_chunk.h"
#include "port/vx_math.h"
#include "port/vx_object.h"
#include "port/vx_texlist.h"
#include "port/vx_view.h"
#include "src/kernel/game_flow.h"
#include "src/kernel/stage_data.h"
#include "src/kernel/stage_module.h"
#include "src/kernel/texture.h"
#include "src/land/land.h"
#include "src/land/path_data.h"
#include "src/land/pathctrl.h"
#include "src/object/ef_ground.h"
#include "src/object/objects.h"
#include "src/object/set.h"
#include "src/object/stage_lights.h"
#include "src/player/player.h"
#include "src/player/player_flags.h"
#include "src/player/player_miss.h"
#include "src/sound/adx.h"
#include "src/sound/sound.h"
#include "src/stagecommon/object_list.h"
#include "src/stagecommon/road_lights.h"
#include "src/stagecommon/stage_helpers.h"
#include "src/stagecommon/stage_module_parts.h"
#include "src/stagecommon/stage_motions.h"
#include "src/stagecommon/stage_skeleton.h"
#include "src/stagecommon/water_surface.h"
#include "src/stg13/hammer.h"
#include "src/stg13/ramp_poster_tree.h"
#include "src/stg13/stg13.h"
#include "src/stg13/stg14.h"
#include "src/stg13/stg14_roadside.h"
#include "src/stg13/stg17_data.h"
#include "src/stg13/stg17_lanes.h"
#include "src/stg13/stg17_parked_cars.h"
#include "src/stg13/stg17_props.h"

ModeDescriptor Stg17Mode = {{'S', 'T', 'G', '1', '7', ' ', ' ', ' '}, ModeKindPlay, Stg17Init, Stg17Free, Stg17Exec};

// {ARGB palette colour, visible land-entry bits}, for one and two players.
const LandVisibilityColour kStg17VisibilityColours[kStg17VisibilityRows] = {
    {0xff000000u, 0},   {0xffff0000u, 0x22}, {0xffffff00u, 0x66}, {0xff00ffffu, 0x44}, {0xff0000ffu, 0xcc},
    {0xffff00ffu, 0x8}, {0xff00ff00u, 0x18}, {0xffff6400u, 0x10}, {0xff006400u, 0x30},
};

Task* Stg17SmokeTask = nullptr;

namespace {

StageFrame gStg17Frame{};

// Ids 0x00-0x0C: cues 0-12 of cue-sheet slot 5; 0x0D-0x10: cues 0-3 of slot
// 6; priority 0, no flags, the default range.
const SeEntry kStg17SeEntries[kStg17SeRows] = {
    {5, 0, 0, 0, 0, 0},  {5, 0, 0, 0, 1, 0},  {5, 0, 0, 0, 2, 0},  {5, 0, 0, 0, 3, 0}, {5, 0, 0, 0, 4, 0},
    {5, 0, 0, 0, 5, 0},  {5, 0, 0, 0, 6, 0},  {5, 0, 0, 0, 7, 0},  {5, 0, 0, 0, 8, 0}, {5, 0, 0, 0, 9, 0},
    {5, 0, 0, 0, 10, 0}, {5, 0, 0, 0, 11, 0}, {5, 0, 0, 0, 12, 0}, {6, 0, 0, 0, 0, 0}, {6, 0, 0, 0, 1, 0},
    {6, 0, 0, 0, 2, 0},  {6, 0, 0, 0, 3, 0},
};
const SeTable kStg17SeTable = {kStg17SeRows, kStg17SeEntries};

// ---- Object list

// The stage's own loads, asked before the common names.
const StageObjectLoad kStg17ObjectLoads[] = {
    {"HAMMER", ObjectHammer17},    {"HAMMER3", ObjectHammer3},   {"CARKAZ", ObjectCarKaz17},
    {"SCOL", ObjectShakeTrigger},  {"SLANE", ObjectShakeLane},   {"BUFFER", ObjectBuffer17},
    {"ROBJ", ObjectRObj17},        {"RLIGHT", ObjectRLight17},   {"FUN", ObjectFun17},
    {"GLIGHT", ObjectGLight17},    {"PANEL", ObjectPanel17},     {"SB_S", ObjectSbS17},
    {"SB_L", ObjectSbL17},         {"POLEOBJ", ObjectPoleObj17}, {"TREEST", ObjectTree17},
    {"GLIGHT2", ObjectGLight2},    {"SLANE2", ObjectShakeLane2}, {"SE_KAZE", ObjectSeKaze17},
    {"SE_TOPPU", ObjectSeToppu17},
};
constexpr int32_t kStg17ObjectLoadCount = int32_t(sizeof kStg17ObjectLoads / sizeof kStg17ObjectLoads[0]);

ObjectListRow gStg17Rows[kStg17ObjectRows] = {};
ObjectList gStg17ObjectList = {0, nullptr};

// The goal ring's and "ORI"'s rows: flag 1, range 1100.
constexpr int kStg17GoalRow = 14, kStg17OriRow = 17;
constexpr float kStg17GoalRange = 1210000.0f;

// ---- Texture tables

StageArchiveTables gStg17Tables{"objtex_stg17", "bgtex17"};

// ---- Stage data the frame asks for

const char* Stg17StageTrack() { return FindStageModuleString(StageModuleData::Music, kStg17Stage); }
// A demo hears the stage's music too (the battle stream in two-player play).
const char* Stg17DemoTrack() { return TwoPlayerMode != 0 ? nullptr : Stg17StageTrack(); }
const char* Stg17Bank() { return StageBankName(kStg17Stage); }
// The picture's file name: the string the stage data holds under the item's
// name, or a test's own name in its place; without it the stage has no
// visibility map (said once).
const char* Stg17VisibilityPicture() {
    return RoadVisibilityPicture(Stg17Finds(), int32_t(Stg17Data::VisibilityPicture));
}
const LandVisibilityColour* Stg17VisibilityColourTable(bool, int32_t* rows) {
    *rows = kStg17VisibilityRows;
    return kStg17VisibilityColours;
}
// The path manager over no paths.
void Stg17StartPaths() {
    static const PathRecord* const kNoPaths[1] = {nullptr};
    StartManagePath(kNoPaths);
}
const DeathZoneEntry* Stg17DeathZones() { return FindStageDeathZones(kStg17Stage); }

// ---- The stage's own steps

StageExtraMotion gStg17Motion{kStg17MotionId, kStg17MotionNodes, {}, false};

// What slot 10 of the object hooks held before and after the smoke task was
// made: the free clears the slot only when the task put something there and
// it still holds that.
CommonObjectHook gStg17Slot10Before = nullptr, gStg17Slot10After = nullptr;

VxObject* gStg17Sky = nullptr;
VxTexlist* gStg17SkyTexlist = nullptr;

void Stg17AfterInitStep(int step) {
    // The music: two players hear the battle stream at once (the frame's
    // request asks nothing in two-player play), whether or not a demo plays.
    if (step == 10 && TwoPlayerMode != 0)
        if (const char* track = RoadBattleStream()) RequestBgm(track);
    // The stage's one extra motion.
    if (step == 14) AddStageExtraMotion(&gStg17Motion, kStg17Stage, "stg17");
}

void Stg17Extras() {
    gStg17Slot10Before = CommonObjectHooks[10];
    if (GroundEffectTasks[kGroundBrokenDownSmoke][0] == nullptr) Stg17SmokeTask = StartBrokenDownSmoke(0);
    gStg17Slot10After = CommonObjectHooks[10];
    gStg17Sky = Stg17Finds().Node(Stg17Data::Sky);
    VxTexlist* own = Stg17Finds().Texlist(Stg17Data::SkyTexlist);
    gStg17SkyTexlist = WaterTexturePictures(own) > 0 ? own : gStg17Tables.LoadedBackgroundList();
    Stg17TakeFurnitureData();
    Stg17TakePropsData();
    Stg17TakeParkedCarData();
    ShakeLaneStage(Stg17ShakeLaneLooks());
}

void Stg17ReleaseHooks() {
    if (gStg17Slot10After != gStg17Slot10Before && CommonObjectHooks[10] == gStg17Slot10After)
        CommonObjectHooks[10] = nullptr;
    gStg17Slot10Before = gStg17Slot10After = nullptr;
}

void Stg17OwnFree() {
    ShakeLaneStageEnd(Stg17ShakeLaneLooks());
    Stg17ForgetParkedCarData();
    Stg17ForgetPropsData();
    Stg17ForgetFurnitureData();
    EndStagePlayerMotions();
    if (gStg17Motion.in) ReleaseStageMotions(gStg17Motion.list);
    gStg17Motion.list[0].motion = nullptr;
    gStg17Motion.in = false;
    gStg17Tables.Forget(&gStg17Frame);
    gStg17Sky = nullptr;
    gStg17SkyTexlist = nullptr;
    Stg17SmokeTask = nullptr;
}

StageFrame Stg17MakeFrame() {
    StageFrame f{};
    f.stage = kStg17Stage;
    f.logName = "stg17";
    f.order = StageFrameOrder::Skeleton;
    f.sortQueueCapacity = kStg17SortQueue;
    f.visibilityPicture = Stg17VisibilityPicture;
    f.visibilityColours = Stg17VisibilityColourTable;
    f.visibilityOrigin = {-1500.0f, 0.0f, 1898.113281f};
    f.visibilityCell = {18.163265f, 0.0f, 18.160378f};
    f.objectTextures = gStg17Tables.objectTextures;
    f.landPair = 3;
    f.backgroundTextures = gStg17Tables.backgroundTextures;
    f.setMinimumEntries = 2048;
    f.objectList = Stg17ObjectList;
    f.defaultLights[0] = &kStg13DefaultLights[0];
    f.defaultLights[1] = &kStg13DefaultLights[1];
    f.lightFile = "stg17_light.bin";
    f.demoTrack = Stg17DemoTrack;
    f.stageTrack = Stg17StageTrack;
    f.startPaths = Stg17StartPaths;
    f.backgroundDisplay = Stg17SkyDisplay;
    f.findDeathZones = Stg17DeathZones;
    f.releaseHooks = Stg17ReleaseHooks;
    f.fog = StageFogChoice::StartTask;
    f.fogFile = "stg17_fog.bin";
    f.messages = "mh0017";
    f.hintBoxes = "bh0017";
    f.bank = Stg17Bank;
    f.seTable = &kStg17SeTable;
    f.extras = Stg17Extras;
    f.afterInitStep = Stg17AfterInitStep;
    f.ownFree = Stg17OwnFree;
    // The extra motion is released by the stage's own clean-up.
    f.keepStageMotions = true;
    return f;
}

}  // namespace

const ObjectList* Stg17ObjectList() {
    if (gStg17ObjectList.rows == nullptr) {
        BuildStageObjectList(&gStg17ObjectList, gStg17Rows, kStg17Rows, kStg17ObjectRows, kStg17ObjectLoads,
                             kStg17ObjectLoadCount, FindObjectLoadFunction);
        for (int row : {kStg17GoalRow, kStg17OriRow}) {
            gStg17Rows[row].flags = 1;
            gStg17Rows[row].rangeSquared = kStg17GoalRange;
        }
    }
    return &gStg17ObjectList;
}

const SeTable* Stg17SeTable() { return &kStg17SeTable; }

const StageFrame& Stg17Frame() {
    if (gStg17Frame.logName == nullptr) gStg17Frame = Stg17MakeFrame();
    return gStg17Frame;
}

void Stg17Select() {
    // Without the land table or the land's texture list the stage cannot be
    // built: refused as without its mode file, before anything is made.
    if (!StageFrameCanBuild(Stg17Frame())) {
        CurrentModeRow = nullptr;
        return;
    }
    SetCurrentMode(&Stg17Mode);
}

void Stg17Init() {
    Stg17Frame();
    Stg17SmokeTask = nullptr;
    RunStageInit(gStg17Frame);
}

void Stg17Free() { RunStageFree(); }

int32_t Stg17Exec() {
    // A player fallen below the road misses, unless he already does or a miss
    // is running.
    MissPlayersBelow(kStg17FallHeight);
    return 0;
}

void Stg17SkyDisplay(Task*) {
    const bool unlocked = vxFogSettings.lock == 0;
    if (unlocked) vxSetFog(0, vxFogSettings.start, vxFogSettings.end, vxFogSettings.color);
    vxFogSettings.enable = 0;
    DrawRoadSky(gStg17Sky, gStg17SkyTexlist, kStg17SkyRise);
    vxFogSettings.enable = 1;
    if (unlocked) vxApplyFog();
}

// The rows of stage data the stage names for the look-ups of
// src/kernel/stage_data.h: its death zones (the stage has no paths).
namespace {
const StageDataNames kStg17StageDataRow = {kStg17Stage,        {nullptr, nullptr},      {nullptr, nullptr},
                                           {nullptr, nullptr}, "korvaleDeathZones0017", nullptr};
}  // namespace

// Stage 17's entry in the stage list.
extern const StageModule Stg17Module = {.mode = {"stg17", Stg17Select, NoModeEpilog()},
                                        .dataNames = &kStg17StageDataRow};
