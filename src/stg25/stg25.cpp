#include "src/stg25/stg25.h"

#include <cmath>
#include <cstdio>
#include <cstring>
#include <string>

#include "platform/crt.h"
#include "port/qtx_datadll.h"
#include "port/vx_math.h"
#include "port/vx_texlist.h"
#include "port/render/frame_end.h"
#include "port/vx_view.h"
#include "src/kernel/stage_module.h"
#include "src/sound/adx.h"
#include "src/camera/camera.h"
#include "src/figure/brakkon/hunt_manager.h"
#include "src/kernel/game_flow.h"
#include "src/land/land.h"
#include "src/object/ef_fog.h"
#include "src/object/ef_ground.h"
#include "src/object/ef_water.h"
#include "src/object/o_asioto.h"
#include "src/object/o_gemstone.h"
#include "src/stagecommon/object_list.h"
#include "src/object/stage_lights.h"
#include "src/object/stage_messages.h"
#include "src/object/objects.h"
#include "src/land/pathctrl.h"
#include "src/player/player.h"
#include "src/player/player_miss.h"
#include "src/player/playersub.h"
#include "src/object/set.h"
#include "src/sound/sound.h"
#include "src/kernel/stage_data.h"
#include "src/kernel/stage_session.h"
#include "src/stagecommon/stage_helpers.h"
#include "src/stagecommon/stage_motions.h"
#include "src/stagecommon/stage_skeleton.h"
#include "src/stg25/o_bat.h"
#include "src/stg25/o_decorations.h"
#include "src/stg25/o_machines.h"
#include "src/stg25/o_sandglass.h"
#include "src/stg25/o_shrine.h"
#include "src/stg25/o_timed_door.h"
#include "src/stg25/o_wall_map.h"
#include "src/stg25/o_warp_pad.h"
#include "src/stg25/stg25_draw.h"
#include "src/stagecommon/fire_kinds.h"
#include "src/stagecommon/o_treasure.h"
#include "src/kernel/texture.h"
#include "src/kernel/world_freeze.h"

ModeDescriptor Stg25Mode = {
    {'S', 'T', 'G', '2', '5', ' ', ' ', ' '}, ModeKindPlay, InitStage25, FreeStage25, Stage25Exec};

// Light A then light B: direction, the two scales, the colour.
const StageLight kStage25DefaultLights[2] = {
    {{0.2f, -1.0f, 0.3f}, 1.0f, 0.3f, {1.0f, 1.0f, 1.0f}},
    {{0.2f, -1.0f, 0.3f}, 0.5f, 0.3f, {1.0f, 1.0f, 1.0f}},
};

// Key bytes {group, piece}: group 0's pieces 0-7 take the hints 0-23 in
// threes, group 1's go on from 24.
const HuntHintRow Stage25HintTable[kStage25HintRows + 1] = {
    {0, 0, {0, 1, 2}},    {0, 1, {3, 4, 5}},    {0, 2, {6, 7, 8}},    {0, 3, {9, 10, 11}},  {0, 4, {12, 13, 14}},
    {0, 5, {15, 16, 17}}, {0, 6, {18, 19, 20}}, {0, 7, {21, 22, 23}}, {1, 0, {24, 25, 26}}, {1, 1, {27, 28, 29}},
    {1, 2, {30, 31, 32}}, {1, 3, {33, 34, 35}}, {1, 4, {36, 37, 38}}, {1, 5, {39, 40, 41}}, {1, 6, {42, 43, 44}},
    {1, 7, {45, 46, 47}}, {-1, 0, {0, 0, 0}},
};

Task* Stage25FogTask = nullptr;

namespace {

constexpr int kStage = 25;

// Ids 0x00-0x0F: cues 0-15 of cue-sheet slot 5 (the machine's thump 0x06,
// its rotor 0x07 and the sunken water 0x0A among them).
constexpr SeEntry Row5(int16_t cue) { return {5, 0, 0, 0, cue, 0}; }
const SeEntry kSeRows[16] = {
    Row5(0), Row5(1), Row5(2),  Row5(3),  Row5(4),  Row5(5),  Row5(6),  Row5(7),
    Row5(8), Row5(9), Row5(10), Row5(11), Row5(12), Row5(13), Row5(14), Row5(15),
};
const SeTable kSeTable = {16, kSeRows};

// ---- The object list ----

struct RowSpec {
    const char* name;
    uint8_t workFlags;
    uint16_t flags;
    float range;  // units (0: the default range)
};
// Names with their trailing blanks, as the set files' rows know them. The
// enemy kinds named after persons carry names of ours.
const RowSpec kRows[kStage25ObjectRows] = {
    {"RING   ", 0x02, 0x10, 0},
    {"RING_LINEAR", 0x02, 0x20, 0},
    {"RING_CIRCLE", 0x02, 0x20, 0},
    {"SPRA   ", 0x02, 0, 0},
    {"SPRB   ", 0x02, 0, 0},
    {"3SPRING", 0x02, 0, 0},
    {"BIGJUMP   ", 0x06, 0, 0},
    {"KASOKU ", 0x02, 0, 0},
    {"SAVEPOINT", 0x0E, 0, 0},
    {"SWITCH   ", 0x02, 0, 0},
    {"ITEMBOX   ", 0x02, 0x30, 0},
    {"ITEMBOXAIR   ", 0x02, 0x30, 0},
    {"ITEMBOXBALLOON", 0x02, 0x30, 0},
    {"LEVUPDAI", 0x02, 0, 0},
    {"GOALRING", 0x02, 0, 0},
    {"GEMSTONE", 0x02, 0x84, 0},
    {"UDREEL", 0x02, 0, 0},
    {"ORI", 0x02, 0, 0},
    {"DYNAMITE", 0x02, 0, 0},
    {"CONTWOOD", 0x02, 0, 0},
    {"CONTIRON", 0x02, 0, 0},
    {"ROCKET   ", 0x06, 0, 0},
    {"ROCKETMISSSILE", 0x06, 0, 0},
    {"SCHBOX", 0x02, 0, 0},
    {"HINTBOX", 0x02, 0, 0},
    {"MSGER", 0x03, 0, 0},
    {"SSS", 0x03, 0, 0},
    {"SOLIDBOX", 0x02, 0, 0},
    {"DMYOBJ", 0x02, 0, 0},
    {"SOAP SW", 0x02, 0, 0},
    {"SKULL", 0x02, 0, 0},
    {"PSKULL", 0x03, 0, 0},
    {"POMUPIPE", 0x02, 0, 0},
    {"MINIMAL", 0x02, 0, 0},
    {"WSMMLS", 0x02, 0, 0},
    {"CONTPOMU", 0x02, 0, 0},
    {"STOPLSD", 0x02, 0, 0},
    {"BRAKDAI", 0x06, 0, 0},
    {"VAZEDID", 0x06, 0, 0},
    {"KDWARPHOLE", 0x02, 0x04, 0},
    {"KDDOOR", 0x06, 0, 0},
    {"KDITEMBOX", 0x02, 0x30, 0},
    {"KDDRNGL", 0x02, 0x20, 0},
    {"KDDRNGC", 0x02, 0x20, 0},
    {"KDSPRING", 0x02, 0, 0},
    {"KDSPRINGB", 0x02, 0, 0},
    {"SPHERE", 0x02, 0, 0},
    {"CCYL", 0x02, 0, 0},
    {"CCUBE", 0x02, 0, 0},
    {"CWALL", 0x02, 0, 0},
    {"CCIRCLE", 0x02, 0, 0},
    {"MODMOD ", 0x02, 0, 0},
    {"EFFOBJ0", 0x02, 0, 0},
    {"BUNCHIN", 0x06, 0, 0},
    {"IRONBALL2", 0x02, 0, 0},
    {"E NORD", 0x02, 0x04, 0},
    {"E VESK", 0x02, 0x04, 0},
    {"SANDGLASS", 0x07, 0x01, 1000},
    {"DOOR", 0x07, 0x01, 1000},
    {"E TALVE", 0x02, 0x04, 0},
    {"LIGHT SW", 0x02, 0, 0},
    {"E GOLD", 0x02, 0x04, 0},
    {"FIREPOT", 0x02, 0, 0},
    {"MOUTH", 0x02, 0x01, 500},
    {"TORCH", 0x02, 0, 0},
    {"TORCH2", 0x02, 0, 0},
    {"MIKOSHI", 0x02, 0, 0},
    {"TREASURE", 0x02, 0, 0},
    {"STORE", 0x02, 0, 0},
    {"PAINTING", 0x02, 0, 0},
    {"SHADE", 0x02, 0, 0},
    {"BAT", 0x02, 0x01, 250},
    {"TAIMATSU", 0x02, 0, 0},
    {"WARP", 0x02, 0x01, 600},
    {"WARP2", 0x02, 0x01, 600},
    {"FAN", 0x02, 0, 0},
    {"MECHA", 0x02, 0, 0},
    {"SHAFT", 0x02, 0, 0},
    {"SPINNER", 0x02, 0, 0},
    {"LIONHEAD", 0x03, 0, 0},
    {"BIRIBIRI", 0x02, 0, 0},
    {"DOOR LIGHT", 0x02, 0x01, 500},
    {"E 1000", 0x02, 0x04, 0},
    {"E GHOST", 0x02, 0x04, 0},
    {"MAP", 0x0A, 0, 0},
    {"SG_ITEMBOX", 0x02, 0x31, 300},
    {"SG_RING", 0x02, 0x11, 300},
    {"SG_SPRA", 0x02, 0x01, 300},
    {"SG_SPRB", 0x02, 0x01, 300},
    {"SG_SEARCHBOX", 0x02, 0x01, 300},
    {"SCORPION", 0x02, 0x01, 400},
    {"BUG", 0x02, 0x01, 300},
    {"E UNI", 0x02, 0x04, 0},
    {"RING   ", 0x02, 0x10, 0},
    {"BOLL THE MOLE", 0x02, 0x04, 1000},
    {"DOORT", 0x06, 0, 0},
};
constexpr int kMouthRow = 63, kDoorLightRow = 81, kLastEnemyRow = 94;

ObjectListRow gRows[kStage25ObjectRows] = {};
ObjectList gObjectList = {0, nullptr};

// The chamber rows take stage 25's own loaders (stage 59 through the same
// rows); so do the fire rows (kFireRows).
struct ChamberRow {
    int index;
    TaskCallback load;
};
constexpr ChamberRow kChamberRows[] = {
    {57, &ObjectSandglass},    {58, &ObjectTimedDoor},    {66, &LoadObjectShrine},   {68, &LoadObjectStore},
    {69, &LoadObjectPainting}, {70, &LoadObjectShade},    {71, &LoadObjectBatFlock}, {73, &LoadObjectWarp},
    {74, &LoadObjectWarp2},    {75, &LoadObjectFan},      {76, &LoadObjectMecha},    {77, &LoadObjectShaft},
    {78, &LoadObjectSpinner},  {79, &LoadObjectLionHead}, {80, &LoadObjectBiribiri}, {81, &ObjectDoorLight},
    {84, &LoadObjectWallMap},  {90, &LoadObjectScorpion}, {91, &LoadObjectInsect},
};
constexpr ChamberRow kFireRows[] = {
    {62, &LoadObjectFirePotStage25}, {63, &LoadObjectMouthStage25},    {64, &LoadObjectTorchStage25},
    {65, &LoadObjectTorch2Stage25},  {72, &LoadObjectTaimatsuStage25},
};

TaskCallback LoadOf(const RowSpec& r, int index) {
    if (index == kStage25TreasureRow) return &LoadObjectTreasureStage25;
    for (const ChamberRow& row : kChamberRows)
        if (row.index == index) return row.load;
    for (const ChamberRow& row : kFireRows)
        if (row.index == index) return row.load;
    char trimmed[32];
    std::snprintf(trimmed, sizeof trimmed, "%s", r.name);
    for (size_t n = std::strlen(trimmed); n > 0 && trimmed[n - 1] == ' '; --n) trimmed[n - 1] = '\0';
    return FindObjectLoadFunction(trimmed);
}

// ---- The texture tables ----

struct PackSpec {
    const char* name;
    uint32_t count;
};
constexpr PackSpec kPacks[] = {
    {"objtex_stg25", 51},    {"efftex_common", 121},   {"objtex_common", 87},
    {"stg25_fire_blue", 16}, {"stg25_fire_green", 16}, {"stg25_fire_red", 16},
    {"stg25_water", 14},     {"stg25_map", 1},         {"objtex_container", 4},
};
static_assert(int(sizeof kPacks / sizeof kPacks[0]) == kStage25TexturePacks, "one list per pack");
Stage25TextureTables gTables;
constexpr int kObjectLandPair = kStage25TexturePacks;
constexpr int kBackgroundLandPair = 1;

const DeathZoneEntry* DeathZones() { return FindStageDeathZones(kStage); }

void Extras() {
    // Stage light 1 takes light 0's override record (set by the light file).
    StageLightOverrides[1] = StageLightOverrides[0];
    RunStage25Extras(kStage, &Stage25FogDisplay, &Stage25FogRecord, 1, Stage25HintTable);
}

void OwnFree() { FreeStage25Extras(Stage25HintTable); }

std::string gMotionListName;

StageFrame MakeFrame() {
    StageFrame f = Stage25CommonFrame(gTables);
    f.stage = kStage;
    f.logName = "stg25";
    f.landPair = kObjectLandPair;
    f.backgroundTexlistSymbol = "texlist_bgtex25";
    f.backgroundLandPair = kBackgroundLandPair;
    f.backgroundModelListSymbol = nullptr;
    f.objectList = Stage25ObjectList;
    f.defaultLights[0] = &kStage25DefaultLights[0];
    f.defaultLights[1] = &kStage25DefaultLights[1];
    f.lightFile = "stg25_light.bin";
    f.backgroundExec = &Stage25BgExec;
    f.backgroundDisplay = &Stage25BgDisplay;
    f.findDeathZones = DeathZones;
    f.seTable = &kSeTable;
    f.extras = Extras;
    f.ownFree = OwnFree;
    return f;
}

StageFrame gFrame = MakeFrame();

// The hooks the frame does not fill itself (it fills the ring loss and the
// item panel): the sparkle, the piece hooks, the item-box blast, the skull,
// the flash and the water's.
constexpr int kStageHookSlots[] = {1, 3, 4, 5, 6, 7, 8, 9, 10};
StageHookFill gHooks{};

// Stage motions: the list the frame installed.
const StageMotionList* MotionList() {
    if (StageFrameNow.motions != nullptr) return StageFrameNow.motions;
    const auto* list =
        static_cast<const StageMotionList*>(FindStageData(StageModuleDataName(StageModuleData::MotionList, kStage)));
    return list != nullptr && CountStageMotions(list, 300) >= 0 && InsideDataModule(list, sizeof *list) ? list
                                                                                                        : nullptr;
}

bool Near(const VxVector& a, const float b[3], float distance) {
    const float dx = a.x - b[0], dy = a.y - b[1], dz = a.z - b[2];
    return dx * dx + dy * dy + dz * dz < distance * distance;
}

void MachineSounds(Task* task) {
    const uint32_t owner = SoundOwnerKey(task);
    const int players = TwoPlayerMode != 0 ? 2 : 1;
    for (int p = 0; p < players; ++p) {
        const ObjectWork* o = PlayerObjectWorks[p];
        if (o == nullptr) continue;
        const uint32_t word = LandVisibilityMask[p];
        if ((word & (0x20u | 0x1000u)) != 0 && Near(o->pos, kStage25HallPoint, kStage25ThumpDistance)) {
            const uint32_t phase = StageFrameCounter % 60u;
            if (phase == 20 || phase == 50) {
                const VxVector hall{kStage25HallPoint[0], kStage25HallPoint[1], kStage25HallPoint[2]};
                PlaySoundEffectAt(&hall, kStage25ThumpEffect, 0, 0, 8);
                if (Near(o->pos, kStage25HallPoint, kStage25RumbleDistance)) Vibrate(p, 2, 0, 1);
            }
            VxVector points[4];
            Stage25MachinePoints(StageFrameCounter, points);
            for (uint32_t i = 0; i < 4; ++i)
                PlaySoundEffectTimedAt(owner + i + 1, &points[i], kStage25RotorEffect, 1, 0, 15);
        }
        if (InStage25SunkenArea(o->pos.x, o->pos.y, o->pos.z)) {
            PlaySoundEffectTimed(kStage25WaterEffect, owner, 1, 0, 10);
            SetSoundEffectVolume(Stage25SunkenVolume(o->pos.y), -1, owner);
        }
    }
}

}  // namespace

// ---- Interfaces ----

void StartStage25Paths() {
    // The stage has no paths: the path manager runs over an empty list.
    static const PathRecord* const kNoPaths[1] = {nullptr};
    StartManagePath(kNoPaths);
}

void BuildStage25ObjectRows(ObjectListRow* rows, bool stage59) {
    for (int i = 0; i < kStage25ObjectRows; ++i) {
        RowSpec r = kRows[i];
        if (stage59 && (i == kMouthRow || i == kDoorLightRow)) {
            r.flags = 0;
            r.range = 0;
        }
        if (stage59 && i == kLastEnemyRow) r = {"RING   ", 0x02, 0x10, 0};
        rows[i] = {r.workFlags, 2, r.flags, r.range * r.range, LoadOf(r, i), r.name};
    }
}

const ObjectList* Stage25ObjectList() {
    if (gObjectList.rows == nullptr) {
        BuildStage25ObjectRows(gRows, false);
        gObjectList = {kStage25ObjectRows, gRows};
    }
    return &gObjectList;
}

const SeTable* Stage25SeTable() { return &kSeTable; }

StageFrame Stage25CommonFrame(Stage25TextureTables& tables) {
    StageFrame f{};
    f.order = StageFrameOrder::Module;
    f.earlyTasks = MakeStage25ClipTask;
    f.objectTextures = tables.objectTextures;
    f.backgroundTextures = tables.backgroundTextures;
    f.setMinimumEntries = 2048;
    f.startPaths = StartStage25Paths;
    f.installHooks = InstallStage25Hooks;
    f.releaseHooks = ReleaseStage25Hooks;
    f.fog = StageFogChoice::None;
    f.objectLightManager = true;
    f.messages = "mh0025";
    f.bank = Stage25Bank;
    return f;
}

void PrepareStage25Frame(Stage25TextureTables& tables, std::string& motionListName, StageFrame& frame) {
    for (int i = 0; i < kStage25TexturePacks; ++i) {
        tables.lists[i] = {tables.names[i], kPacks[i].count};
        tables.objectTextures[i] = {kPacks[i].name, &tables.lists[i]};
    }
    // The pool surfaces draw with the drawing side's water list: the archive
    // loads into it.
    for (int i = 0; i < kStage25TexturePacks; ++i)
        if (std::strcmp(kPacks[i].name, "stg25_water") == 0) tables.objectTextures[i].list = &Stage25WaterTexlist;
    tables.objectTextures[kObjectLandPair] = {nullptr, nullptr};
    tables.objectTextures[kObjectLandPair + 1] = {nullptr, nullptr};
    motionListName = StageModuleDataName(StageModuleData::MotionList, kStage);
    frame.motionListSymbol = FindStageData(motionListName.c_str()) != nullptr ? motionListName.c_str() : nullptr;
}

void MakeStage25ClipTask() { CreateTaskWithWorks(kTaskWorkObject, 0, &BgClip, "BgClip"); }

const char* Stage25Bank() { return StageBankName(kStage); }

const StageFrame& Stage25Frame() {
    PrepareStage25Frame(gTables, gMotionListName, gFrame);
    return gFrame;
}

void SelectStage25Mode() { SetCurrentMode(&Stg25Mode); }

void InitStage25() {
    vxSetBackColorAverage(0, 0, 0);
    Stage25FogTask = nullptr;
    LoadStage25DrawData(false);
    RunStageInit(Stage25Frame());
}

void FreeStage25() { RunStageFree(); }

int32_t Stage25Exec() {
    StartFogTaskNoFile();
    return 0;
}

uint32_t Stage25ChamberMask(float x, float y, float z) {
    if (z >= 1100.0f) return 0x400000u;
    if (x >= 1100.0f) return 0x80000000u;
    if (x >= 290.0f && z < -290.0f) return z < -600.0f ? 0x8u : 0x8000u;
    if (x >= -410.0f && x < 410.0f && z >= 600.0f && z < 870.0f) return 0x200000u;
    if (x >= 290.0f && z >= 290.0f) return z < 600.0f ? 0x4000u : 0x4u;
    if (x < -250.0f && z >= 250.0f) return z < 600.0f ? 0x2000u : 0x2u;
    if (x >= -400.0f && z >= -400.0f && y >= -30.0f) return z < 215.0f ? 0x1000u : 0x20u;
    return z < -600.0f ? 0x10000u : 0x800u;
}

void BgClip(Task*) {
    const int screens = TwoPlayerMode != 0 ? 2 : 1;
    for (int s = 0; s < screens; ++s) {
        const CameraState* camera = CameraStates[s];
        if (camera == nullptr) continue;
        LandVisibilityMask[s] = Stage25ChamberMask(camera->eye.x, camera->eye.y, camera->eye.z);
    }
}

bool InStage25SunkenArea(float x, float y, float z) {
    if (!(y >= -30.1f && y < 44.9f)) return false;
    return (x > -590.0f && x < -300.0f && z > 740.0f && z < 1030.0f) ||
           (x > 300.0f && x < 590.0f && z > 740.0f && z < 1030.0f) ||
           (x > 1360.0f && x < 1440.0f && z > 300.0f && z < 680.0f) ||
           (x > 1360.0f && x < 1440.0f && z > -680.0f && z < -300.0f);
}

int32_t Stage25SunkenVolume(float y) { return crt::FloatToInt(-20.0f - (y + 30.1f) * 16.0f / 15.0f); }

void Stage25BgExec(Task* task) { MachineSounds(task); }
void Stage59BgExec(Task* task) { MachineSounds(task); }

void AddStage25PlayerMotions() { InstallStageMotions(MotionList()); }

void RemoveStage25PlayerMotions() {
    EndStagePlayerMotions();
    ReleaseStageMotions(MotionList());
}

void InstallStage25Hooks() {
    FillStageObjectHooks(&gHooks, kStageHookSlots, int(sizeof kStageHookSlots / sizeof kStageHookSlots[0]));
}

void ReleaseStage25Hooks() { ReleaseStageObjectHooks(&gHooks); }

namespace {
void FogTaskDestructor(Task* task) {
    if (Stage25FogTask == task) Stage25FogTask = nullptr;
}
}  // namespace

void RunStage25Extras(int32_t stage, TaskCallback fogDisplay, FogData* fog, int32_t footstepPlayers,
                      const HuntHintRow* hints) {
    // The music: played at once unless a mini event will start it.
    StartStageMusicNow(FindStageModuleString(StageModuleData::Music, stage));

    // "FogExec": its display switches the under-water fog.
    Stage25FogTask = CreateTaskWithWorks(kTaskWorkObject, 0, &EmptyFunction, "FogExec");
    if (Stage25FogTask != nullptr) {
        Stage25FogTask->display = fogDisplay;
        Stage25FogTask->destructor = &FogTaskDestructor;
    }

    // The footsteps of the players on "BgExec".
    if (Task* bg = StageFrameNow.backgroundTask)
        for (int32_t p = 0; p < footstepPlayers; ++p) CreateObjectAsioto(bg, p, 9, 9);

    // The fog file into the stage's record; fog stays off until a display
    // under water applies it.
    LoadFogFile("stg25_fog.bin", fog);
    vxFogSettings.enable = 0;
    if (vxFogSettings.lock == 0) vxApplyFog();

    // The treasure hunt: hint keys and texts, routes and the piece look (the
    // look in one-player games only).
    HuntHintRows = hints;
    HuntHintRowCount = kStage25HintRows;
    LoadHintMessages("eh0025");
    LoadHuntStageData(kStage);
    if (TwoPlayerMode != 0) ResetHuntPieceLook();
    if (HintBoxMessageTable == nullptr) HintBoxMessageTable = LoadLanguageFile("bh0025");

    // The splashes' pictures (released by the free).
    LoadSplashTextures();

    if (GroundEffectTasks[kGroundSmoke][0] == nullptr) StartSmoke(0);

    CreateStage25FloorTask();
}

void FreeStage25Extras(const HuntHintRow* hints) {
    vxReleaseTexlist(&SplashTexlist);
    ReleaseHuntStageData();
    FreeHintBoxMessages();
    FreeHintMessages();
    if (HuntHintRows == hints) {
        HuntHintRows = nullptr;
        HuntHintRowCount = 0;
    }
    ForgetStage25DrawData();
}

// The rows of stage data the stage names for the lookups of src/kernel/stage_data.h.
namespace {
// Its death zones (its music is StageModuleData::Music, which stage 59 plays too).
const StageDataNames kStageDataRow = {
    25, {nullptr, nullptr}, {nullptr, nullptr}, {nullptr, nullptr}, "korvaleDeathZones0025", nullptr};
}  // namespace

// Stage 25's entry in the stage list.
extern const StageModule Stg25Module = {.mode = {"stg25", SelectStage25Mode, NoModeEpilog()},
                                        .dataNames = &kStageDataRow};
