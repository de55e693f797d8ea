#include "src/stg13/stg14.h"

#include <cstring>
#include <string>

#include "platform/crt.h"
#include "port/qtx_sound.h"
#include "port/vx_chunk.h"
#include "port/vx_math.h"
#include "port/vx_object.h"
#include "port/vx_texlist.h"
#include "port/vx_view.h"
#include "src/kernel/game_flow.h"
#include "src/kernel/stage_data.h"
#include "src/kernel/stage_module.h"
#include "src/kernel/texture.h"
#include "src/kernel/world_freeze.h"
#include "src/land/land.h"
#include "src/land/path_data.h"
#include "src/object/set.h"
#include "src/object/stage_lights.h"
#include "src/player/player.h"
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
#include "src/stg13/iron_bar.h"
#include "src/stg13/ramp_poster_tree.h"
#include "src/stg13/road_fixtures.h"
#include "src/stg13/stg13.h"
#include "src/stg13/stg14_data.h"
#include "src/stg13/stg14_lanes.h"
#include "src/stg13/stg14_road_block.h"
#include "src/stg13/stg14_roadside.h"

ModeDescriptor Stg14Mode = {{'S', 'T', 'G', '1', '4', ' ', ' ', ' '}, ModeKindPlay, Stg14Init, Stg14Free, Stg14Exec};

// {ARGB palette colour, visible land-entry bits}, for one and two players.
const LandVisibilityColour kStg14VisibilityColours[kStg14VisibilityRows] = {
    {0xff000000u, 0xffffffffu}, {0xffff0000u, 0x222}, {0xffffff00u, 0x666}, {0xff00ffffu, 0x44},  {0xff0000ffu, 0xcc},
    {0xffff00ffu, 0x88},        {0xff00ff00u, 0x198}, {0xffff6400u, 0x110}, {0xff006400u, 0x330},
};

const char* RoadStageString(const char* name) {
    if (name == nullptr) return nullptr;
    const char* text = static_cast<const char*>(FindStageData(name));
    if (text == nullptr) return nullptr;
    size_t size = 0;
    const uint8_t* base = DataModuleImage(&size);
    const auto b = reinterpret_cast<uintptr_t>(base), a = reinterpret_cast<uintptr_t>(text);
    if (base == nullptr || a < b || a - b >= size) return nullptr;
    if (std::memchr(text, 0, size - (a - b)) == nullptr) return nullptr;
    return text;
}

const char* RoadBattleStream() { return RoadStageString(Stg14Finds().Name(Stg14Data::BattleMusic)); }

const char* RoadVisibilityPicture(StageDataFinds& finds, int32_t item) {
    if (const void* own = finds.Overridden(item)) return static_cast<const char*>(own);
    const char* name = RoadStageString(finds.Name(item));
    if (name == nullptr)
        finds.SayMissing(item, " is missing or does not fit the data module: the stage has no visibility map\n");
    return name;
}

void DrawRoadSky(VxObject* sky, VxTexlist* list, float rise) {
    if (sky == nullptr || vxPushMatrix() == 0) return;
    const LandViewCamera& camera = LandViewCameras[CurrentViewportIndex == 1 ? 1 : 0];
    vxTranslate(vxCurrentMatrix(), camera.pos.x, camera.pos.y + rise, camera.pos.z);
    if (list != nullptr) vxSetTexlist(list);
    vxResetChunkDrawState();
    vxWalkObjectTree(sky, vxChunkNodeCallback);
    vxPopMatrix();
}

namespace {

StageFrame gStg14Frame{};
std::string gStg14MotionListName;

// Ids 0x00-0x04: cues 0-4 of cue-sheet slot 5; 0x05-0x08: cues 0-3 of slot
// 6; priority 0, no flags, the default range.
const SeEntry kStg14SeEntries[kStg14SeRows] = {
    {5, 0, 0, 0, 0, 0}, {5, 0, 0, 0, 1, 0}, {5, 0, 0, 0, 2, 0}, {5, 0, 0, 0, 3, 0}, {5, 0, 0, 0, 4, 0},
    {6, 0, 0, 0, 0, 0}, {6, 0, 0, 0, 1, 0}, {6, 0, 0, 0, 2, 0}, {6, 0, 0, 0, 3, 0},
};
const SeTable kStg14SeTable = {kStg14SeRows, kStg14SeEntries};

// ---- Object list

// The stage's own loads, asked before the common names.
const StageObjectLoad kStg14ObjectLoads[] = {
    {"TJUMPDAI", ObjectJumpRamp14},
    {"WIND", ObjectWind},
    {"HAMMER", ObjectHammer14},
    {"HAMMER2", ObjectHammer2},
    {"WIND2", ObjectWind2},
    {"IRONBAR", ObjectIronBar14},
    {"POLE", ObjectPole14},
    {"TOLLGATE", ObjectTollGate14},
    {"FORKED", ObjectForked14},
    {"RBLK", ObjectRBlk14},
    {"ROBJ", ObjectRObj14},
    {"GLIGHT", ObjectGLight14},
    {"AIRSHIP", ObjectAirship},
    {"LAMPSIGN", ObjectLampSign},
    {"RLIGHT", ObjectRLight14},
    {"PANEL", ObjectPanel14},
    {"FUN", ObjectFan},
    {"ARROW", ObjectArrow14},
    {"POSTER", ObjectPoster14},
    {"ARROWH3", ObjectArrowH314},
    {"ROBJ_S", ObjectRObj14},
    {"ROBJ_M", ObjectRObj14},
    {"SCOL", ObjectShakeTrigger},
    {"SLANE", ObjectShakeLane},
    {"RBR", ObjectRbr14},
    {"SE_TOPPU", ObjectSeToppu14},
    {"PIC", ObjectPic14},
    {"NOINPCOL", ObjectNoInputZone},
};
constexpr int32_t kStg14ObjectLoadCount = int32_t(sizeof kStg14ObjectLoads / sizeof kStg14ObjectLoads[0]);

ObjectListRow gStg14Rows[kStg14ObjectRows] = {};
ObjectList gStg14ObjectList = {0, nullptr};

// The goal ring's row: flag 1, range 800.
constexpr int kStg14GoalRow = 14;

// ---- Texture tables

StageArchiveTables gStg14Tables{"objtex_stg14", "bgtex14"};

// ---- Stage data the frame asks for

const char* Stg14DemoTrack() { return FindStageModuleString(StageModuleData::DemoMusic, kStg14Stage); }
const char* Stg14StageTrack() { return FindStageModuleString(StageModuleData::Music, kStg14Stage); }
const char* Stg14Bank() { return StageBankName(kStg14Stage); }
// The picture's file name: the string the stage data holds under the item's
// name, or a test's own name in its place; without it the stage has no
// visibility map (said once).
const char* Stg14VisibilityPicture() {
    return RoadVisibilityPicture(Stg14Finds(), int32_t(Stg14Data::VisibilityPicture));
}
const LandVisibilityColour* Stg14VisibilityColourTable(bool, int32_t* rows) {
    *rows = kStg14VisibilityRows;
    return kStg14VisibilityColours;
}
void Stg14StartPaths() { StartStagePaths(kStg14Stage); }
const DeathZoneEntry* Stg14DeathZones() { return FindStageDeathZones(kStg14Stage); }

// ---- The background

VxObject* gStg14Sky = nullptr;
VxTexlist* gStg14SkyTexlist = nullptr;

// The sky and its list: the stage data's own list when its textures loaded,
// else the background archive's.
void Stg14Extras() {
    gStg14Sky = Stg14Finds().Node(Stg14Data::Sky);
    VxTexlist* own = Stg14Finds().Texlist(Stg14Data::SkyTexlist);
    gStg14SkyTexlist = WaterTexturePictures(own) > 0 ? own : gStg14Tables.LoadedBackgroundList();
    Stg14TakeFurnitureData();
    ShakeLaneStage(Stg14ShakeLaneLooks());
}

void Stg14OwnFree() {
    ShakeLaneStageEnd(Stg14ShakeLaneLooks());
    Stg14ForgetFurnitureData();
    EndStagePlayerMotions();
    gStg14Tables.Forget(&gStg14Frame);
    gStg14Sky = nullptr;
    gStg14SkyTexlist = nullptr;
}

StageFrame Stg14MakeFrame() {
    StageFrame f{};
    f.stage = kStg14Stage;
    f.logName = "stg14";
    f.order = StageFrameOrder::Skeleton;
    f.sortQueueCapacity = kStg14SortQueue;
    f.visibilityPicture = Stg14VisibilityPicture;
    f.visibilityColours = Stg14VisibilityColourTable;
    f.visibilityOrigin = {-10500.0f, 0.0f, 4578.947266f};
    f.visibilityCell = {46.025105f, 0.0f, 46.052631f};
    f.objectTextures = gStg14Tables.objectTextures;
    f.landPair = 3;
    f.backgroundTextures = gStg14Tables.backgroundTextures;
    f.setMinimumEntries = 2048;
    f.objectList = Stg14ObjectList;
    f.defaultLights[0] = &kStg13DefaultLights[0];
    f.defaultLights[1] = &kStg13DefaultLights[1];
    f.lightFile = "stg14_light.bin";
    // A demo plays the rival's theme (and makes no "BgmStart"), one player
    // the stage's music, two players only the music task.
    f.demoTrack = Stg14DemoTrack;
    f.stageTrack = Stg14StageTrack;
    f.twoPlayerMusicExec = Stg14BgmStartExec;
    f.startPaths = Stg14StartPaths;
    f.backgroundExec = Stg14BgExec;
    f.backgroundDisplay = Stg14SkyDisplay;
    f.findDeathZones = Stg14DeathZones;
    f.fog = StageFogChoice::StartTask;
    f.fogFile = "stg14_fog.bin";
    f.messages = "mh0014";
    f.bank = Stg14Bank;
    f.seTable = &kStg14SeTable;
    f.extras = Stg14Extras;
    f.ownFree = Stg14OwnFree;
    return f;
}

}  // namespace

const ObjectList* Stg14ObjectList() {
    if (gStg14ObjectList.rows == nullptr) {
        BuildStageObjectList(&gStg14ObjectList, gStg14Rows, kStg14Rows, kStg14ObjectRows, kStg14ObjectLoads,
                             kStg14ObjectLoadCount, FindObjectLoadFunction);
        gStg14Rows[kStg14GoalRow].flags = 1;
        gStg14Rows[kStg14GoalRow].rangeSquared = 640000.0f;
    }
    return &gStg14ObjectList;
}

const SeTable* Stg14SeTable() { return &kStg14SeTable; }

const StageFrame& Stg14Frame() { return KeepStageFrame(&gStg14Frame, &gStg14MotionListName, Stg14MakeFrame); }

void Stg14Select() {
    // Without the land table or the land's texture list the stage cannot be
    // built: refused as without its mode file, before anything is made.
    if (!StageFrameCanBuild(Stg14Frame())) {
        CurrentModeRow = nullptr;
        return;
    }
    SetCurrentMode(&Stg14Mode);
}

void Stg14Init() {
    Stg14Frame();
    RunStageInit(gStg14Frame);
}

void Stg14Free() { RunStageFree(); }

int32_t Stg14Exec() { return 0; }

void Stg14BgExec(Task*) {
    if (PlayerObjectWorks[0] == nullptr) return;
    if (float(crt::rand()) * (1.0f / 32768.0f) >= kStg14AmbientChance) return;
    const int32_t p = PlayerObjectWorks[1] != nullptr ? int32_t(StageFrameCounter & 1u) : 0;
    VxVector at = PlayerObjectWorks[p]->pos;
    at.x += (float(crt::rand()) * (1.0f / 32768.0f) - 0.5f) * kStg14AmbientSpread;
    at.y += (float(crt::rand()) * (1.0f / 32768.0f) - 0.5f) * kStg14AmbientSpread;
    at.z += (float(crt::rand()) * (1.0f / 32768.0f) - 0.5f) * kStg14AmbientSpread;
    PlaySoundEffectAt(&at, kStg14AmbientEffect, 0, 0, 0);
}

void Stg14SkyDisplay(Task*) {
    if (StageViewHidden()) return;
    vxFogSettings.enable = 0;
    vxApplyFog();
    DrawRoadSky(gStg14Sky, gStg14SkyTexlist, 0.0f);
    vxFogSettings.enable = 1;
    vxApplyFog();
}

void Stg14BgmStartExec(Task*) {
    constexpr int16_t kSequencePlay = 16, kSequenceFadeIn = 7;
    constexpr uint8_t kStartPose = 54;
    if (SequenceState == kSequencePlay) {
        const ObjectWork* a = PlayerObjectWorks[0];
        const ObjectWork* b = PlayerObjectWorks[1];
        if (a == nullptr || b == nullptr || a->action != kStartPose || b->action != kStartPose) return;
        const int32_t phase = PoseEffect2PPhase, frame = PoseEffect2PFrame;
        if (phase == kStg14BattlePhase && frame == kStg14BattleFrame) {
            FadeInBgm(0);
            if (const char* track = RoadBattleStream()) RequestBgm(track);
        } else if (phase < kStg14BattlePhase || (phase == kStg14BattlePhase && frame < kStg14BattleFrame)) {
            StopBgm();
        }
        return;
    }
    if (SequenceState == kSequenceFadeIn && QTXSoundPlayerTable::Exists() &&
        QTXSoundPlayerTable::GetInstance()->slots[kStreamSlotMusic] != nullptr)
        StopStreamPlayer(kStreamSlotMusic);
}

// The rows of stage data the stage names for the look-ups of
// src/kernel/stage_data.h: its death zones and its sixteen paths (seven road
// paths sharing one control, one with another, eight grind rails).
namespace {
const StageDataNames kStg14StageDataRow = {kStg14Stage,        {nullptr, nullptr},      {nullptr, nullptr},
                                           {nullptr, nullptr}, "korvaleDeathZones0014", nullptr};
const StagePathNames kStg14PathRow = {
    kStg14Stage,
    "korvalePaths0014",
    {PathControl::Trigger, PathControl::Trigger, PathControl::Trigger, PathControl::Trigger, PathControl::Trigger,
     PathControl::Trigger, PathControl::Trigger, PathControl::TriggerAction1, PathControl::Rail, PathControl::Rail,
     PathControl::Rail, PathControl::Rail, PathControl::Rail, PathControl::Rail, PathControl::Rail, PathControl::Rail}};
}  // namespace

// Stage 14's entry in the stage list.
extern const StageModule Stg14Module = {
    .mode = {"stg14", Stg14Select, NoModeEpilog()}, .dataNames = &kStg14StageDataRow, .paths = &kStg14PathRow};
