#include "src/stg13/stg13.h"

#include <cmath>
#include <cstring>

#include "port/vx_math.h"
#include "port/vx_object.h"
#include "port/vx_texlist.h"
#include "port/vx_view.h"
#include "src/kernel/stage_module.h"
#include "src/sound/adx.h"
#include "src/kernel/game_flow.h"
#include "src/stagecommon/object_list.h"
#include "src/object/stage_lights.h"
#include "src/land/path_data.h"
#include "src/player/player.h"
#include "src/player/player_service.h"
#include "src/player/playersub.h"
#include "src/object/set.h"
#include "src/sound/sound.h"
#include "src/player/player_actions.h"
#include "src/player/player_input.h"
#include "src/player/player_miss.h"
#include "src/player/score.h"
#include "src/kernel/task_display.h"
#include "src/kernel/vx_sortqueue.h"
#include "src/kernel/sequence.h"
#include "src/kernel/stage_data.h"
#include "src/stg13/stg13_data.h"
#include "src/kernel/stage_session.h"
#include "src/stagecommon/stage_helpers.h"
#include "src/stagecommon/stage_motions.h"
#include "src/stagecommon/stage_services.h"
#include "src/stagecommon/stage_skeleton.h"
#include "src/stg13/board.h"
#include "src/stg13/iron_bar.h"
#include "src/stg13/hammer.h"
#include "src/stg13/ramp_poster_tree.h"
#include "src/stg13/road_fixtures.h"
#include "src/stg13/roadside.h"
#include "src/stagecommon/street_objects.h"
#include "src/stg13/truck.h"
#include "src/stagecommon/traffic.h"
#include "src/kernel/texture.h"

ModeDescriptor Stg13Mode = {{'S', 'T', 'G', '1', '3', ' ', ' ', ' '}, ModeKindPlay, Stg13Init, Stg13Free, Stg13Exec};

// Direction, then the diffuse and the ambient scale, then the colour.
const StageLight kStg13DefaultLights[2] = {
    {{0.3f, 0.1f, 1.0f}, 1.0f, 0.45f, {1.0f, 1.0f, 1.0f}},
    {{0.3f, 0.1f, 1.0f}, 0.5f, 0.43f, {1.0f, 1.0f, 1.0f}},
};

int32_t Stg13MusicCounter = 0;
int32_t Stg13PathCount = 0;
Task* Stg13NoconTask = nullptr;

const VxVector kStg13SceneryAnchors[kStg13SceneryPieces] = {
    {6745.0f, -11102.9f, 4725.0f}, {6905.0f, -11216.9f, 4865.0f}, {7325.0f, -11420.9f, 5079.0f},
    {7384.0f, -11389.9f, 4668.0f}, {6825.0f, -11184.9f, 5115.0f},
};

namespace {

constexpr int kStage = 13;

// Ids 0x00-0x0D: cues 0-13 of cue-sheet slot 5; 0x0E-0x11: cues 0, 1, 2 and 4
// of slot 6. 0x0A and 0x0F priority 2; 0x0F and 0x11 channel group B; every
// range the default.
const SeEntry kSeRows[18] = {
    {5, 0, 0, 0, 0, 0},  {5, 0, 0, 0, 1, 0},  {5, 0, 0, 0, 2, 0},  {5, 0, 0, 0, 3, 0},  {5, 0, 0, 0, 4, 0},
    {5, 0, 0, 0, 5, 0},  {5, 0, 0, 0, 6, 0},  {5, 0, 0, 0, 7, 0},  {5, 0, 0, 0, 8, 0},  {5, 0, 0, 0, 9, 0},
    {5, 2, 0, 0, 10, 0}, {5, 0, 0, 0, 11, 0}, {5, 0, 0, 0, 12, 0}, {5, 0, 0, 0, 13, 0}, {6, 0, 0, 0, 0, 0},
    {6, 2, 2, 0, 1, 0},  {6, 0, 0, 0, 2, 0},  {6, 0, 2, 0, 4, 0},
};
const SeTable kSeTable = {18, kSeRows};

enum class Load : uint8_t { Program, RangeOnly };
struct RowSpec {
    const char* name;
    uint8_t workFlags;
    uint16_t flags;
    float rangeSquared;
    Load load;
    TaskCallback own = nullptr;  // the stage's own load function, when it has one
};
constexpr Load P = Load::Program, R = Load::RangeOnly;
// Rows 0-58 are the common objects (with the common rows' usual values), the
// enemies and two shared placeholders; the rows from 59 on are the stage's
// own, which only keep to their range until the program has them. The three
// enemy rows whose kinds have no name yet carry names of our own.
const RowSpec kRows[kStg13ObjectRows] = {
    {"RING", 2, 0x0011, 360000, P},
    {"RING_LINEAR", 2, 0x0021, 360000, P},
    {"RING_CIRCLE", 2, 0x0021, 360000, P},
    {"SPRA", 2, 0x0001, 360000, P},
    {"SPRB", 2, 0x0001, 360000, P},
    {"3SPRING", 2, 0x0001, 360000, P},
    {"BIGJUMP", 6, 0x0001, 360000, P},
    {"KASOKU", 2, 0x0001, 360000, P},
    {"SAVEPOINT", 14, 0x0001, 360000, P},
    {"SWITCH", 2, 0x0001, 360000, P},
    {"ITEMBOX", 2, 0x0031, 360000, P},
    {"ITEMBOXAIR", 2, 0x0031, 360000, P},
    {"ITEMBOXBALLOON", 2, 0x0031, 360000, P},
    {"LEVUPDAI", 2, 0x0001, 360000, P},
    {"GOALRING", 2, 0x0001, 360000, P},
    {"GEMSTONE", 2, 0x0085, 360000, P},
    {"UDREEL", 2, 0x0001, 360000, P},
    {"ORI", 2, 0x0001, 360000, P},
    {"DYNAMITE", 2, 0x0001, 360000, P},
    {"CONTWOOD", 2, 0x0001, 360000, P},
    {"CONTIRON", 2, 0x0001, 360000, P},
    {"ROCKET", 6, 0x0001, 360000, P},
    {"ROCKETMISSSILE", 6, 0x0001, 360000, P},
    {"SCHBOX", 2, 0x0001, 360000, P},
    {"HINTBOX", 2, 0x0001, 360000, P},
    {"MSGER", 3, 0x0001, 360000, P},
    {"SSS", 3, 0x0001, 360000, P},
    {"SOLIDBOX", 2, 0x0001, 360000, P},
    {"DMYOBJ", 2, 0x0001, 360000, P},
    {"SOAP SW", 2, 0x0001, 360000, P},
    {"SKULL", 2, 0x0001, 360000, P},
    {"PSKULL", 3, 0x0001, 360000, P},
    {"POMUPIPE", 2, 0x0001, 360000, P},
    {"MINIMAL", 2, 0x0001, 360000, P},
    {"WSMMLS", 2, 0x0001, 360000, P},
    {"CONTPOMU", 2, 0x0001, 360000, P},
    {"STOPLSD", 2, 0x0001, 360000, P},
    {"BRKDAI", 2, 0x0001, 810000, P},
    {"VAZEDID", 6, 0x0001, 640000, P},
    {"KDWARPHOLE", 2, 0x0005, 360000, P},
    {"KDDOOR", 6, 0x0001, 360000, P},
    {"KDITEMBOX", 2, 0x0031, 360000, P},
    {"KDDRNGL", 2, 0x0021, 360000, P},
    {"KDDRNGC", 2, 0x0021, 360000, P},
    {"KDSPRING", 2, 0x0001, 360000, P},
    {"KDSPRINGB", 2, 0x0001, 360000, P},
    {"SPHERE", 2, 0x0001, 360000, P},
    {"CCYL", 2, 0x0001, 360000, P},
    {"CCUBE", 2, 0x0001, 360000, P},
    {"CWALL", 2, 0x0001, 360000, P},
    {"CCIRCLE", 2, 0x0001, 360000, P},
    {"MODMOD", 2, 0x0001, 360000, P, ObjectModMod},
    {"EFFOBJ0", 2, 0x0001, 360000, P},
    {"EFLENSF0", 2, 0x0001, 360000, P},
    {"BUNCHIN", 6, 0x0001, 360000, P},
    {"IRONBALL2", 2, 0x0001, 360000, P},
    {"E STG13 A", 2, 0x0005, 360000, P},
    {"E STG13 B", 2, 0x0005, 360000, P},
    {"LIGHT SW", 2, 0x0000, 0, R},
    {"BOARDCOL", 0x02, 0, 0, R, ObjectBoardCol},
    {"CARMAN", 0x02, 1, 14440000, R, CarManagerLoad},
    {"CARKAZ", 0x02, 1, 490000, R, SingleCarLoad},
    {"TJUMPDAI", 0x06, 1, 1000000, R, ObjectJumpRamp},
    {"HAMMER", 0x06, 1, 640000, R, ObjectHammer},
    {"TRUCK", 0x02, 1, 16000000, R, ObjectTruck},
    {"IRONBAR", 0x02, 0, 0, R, ObjectIronBar},
    {"TREEST", 0x02, 1, 1440000, R, ObjectTree},
    {"SWDRNGL", 2, 0x0021, 360000, P},
    {"SWDRNGC", 2, 0x0021, 360000, P},
    {"TREESHADOWS", 2, 0x0000, 0, R},
    {"LAMP", 0x02, 1, 1000000, R, ObjectLamp},
    {"CARMANC", 0x02, 1, 14440000, R, CarManagerAbsoluteLoad},
    {"SIGNS", 0x02, 0, 0, R, ObjectSigns},
    {"SIGNS_F", 0x02, 1, 1000000, R, ObjectSigns},
    {"SBLG", 0x02, 1, 4000000, R, ObjectSblg},
    {"ROADOBJ", 0x02, 1, 1000000, R, ObjectRoadObj},
    {"PALM", 0x02, 1, 640000, R, ObjectPalm},
    {"BOARD", 0x03, 1, 640000, R, ObjectBoard},
    {"CARKAZ_S", 0x02, 1, 490000, R, SingleCarLoad},
    {"SLIDER", 0x02, 0, 0, R, ObjectSlider},
    {"GREEN_B", 0x06, 0, 0, R, ObjectGreenB},
    {"ADXCHG", 0x02, 2, 0, R, ObjectAdxChg},
    {"BAR", 0x02, 1, 640000, R, ObjectBar},
    {"FENCES", 0x02, 1, 1000000, R, ObjectFenceS},
    {"FENCEL", 0x02, 1, 1000000, R, ObjectFenceL},
    {"E STG13 C", 2, 0x0005, 360000, P},
    {"SIGNBOARD", 0x02, 1, 1000000, R, ObjectSignBoard},
    {"POSTER", 0x02, 1, 1000000, R, ObjectPoster},
    {"TREESTNB", 0x02, 1, 1000000, R, ObjectTreeNoCollision},
    {"POSTER3", 0x02, 1, 1000000, R, ObjectPoster3},
    {"LINKLINK", 2, 0x0001, 360000, P},
    {"E PATH", 2, 0x0005, 1000000, P},
    {"GUIDANCE", 0x02, 0, 0, R, ObjectGuidance},
    {"E GOLD", 2, 0x0005, 0, P},
    {"SARROW", 0x02, 1, 1000000, R, ObjectSarrow},
    {"TRBACK", 0x02, 1, 4000000, R, ObjectTrback},
    {"CARMAN_NEAR", 0x02, 1, 90000, R, CarManagerLoad},
    {"SE_PATCAR", 0x02, 0, 0, R, ObjectSePatcar},
    {"SE_KAZE", 0x02, 1, 4000000, R, ObjectSeKaze13},
    {"POSTERM", 0x02, 1, 1000000, R, ObjectPosterTinted},
    {"NOINPCOL", 0x02, 1, 1000000, R, ObjectNoInputZone},
    {"PIC", 0x03, 0, 0, R, ObjectPic13},
};

ObjectListRow gRows[kStg13ObjectRows] = {};
ObjectList gObjectList = {0, nullptr};

void BuildObjectList() {
    if (gObjectList.rows != nullptr) return;
    for (int i = 0; i < kStg13ObjectRows; ++i) {
        const RowSpec& r = kRows[i];
        const TaskCallback load = r.own != nullptr          ? r.own
                                  : r.load == Load::Program ? FindObjectLoadFunction(r.name)
                                                            : &PlaceholderObjectExec;
        gRows[i] = {r.workFlags, 2, r.flags, r.rangeSquared, load, r.name};
    }
    gObjectList = {kStg13ObjectRows, gRows};
}

// The texture tables: the object table's three archives, then the land's
// list; the background's "bgtex13".
constexpr uint32_t kTexCapacity = 64;
VxTexName gObjTexStg13[kTexCapacity] = {};
VxTexName gEffTexCommon[kTexCapacity] = {};
VxTexName gObjTexCommon[kTexCapacity] = {};
VxTexName gBgTex13[kTexCapacity] = {};
VxTexlist gLists[4] = {{gObjTexStg13, kTexCapacity},
                       {gEffTexCommon, kTexCapacity},
                       {gObjTexCommon, kTexCapacity},
                       {gBgTex13, kTexCapacity}};
TexlistPair gObjectTextures[5] = {{"objtex_stg13", &gLists[0]},
                                  {"efftex_common", &gLists[1]},
                                  {"objtex_common", &gLists[2]},
                                  {nullptr, nullptr},
                                  {nullptr, nullptr}};
TexlistPair gBackgroundTextures[2] = {{"bgtex13", &gLists[3]}, {nullptr, nullptr}};

const char* DemoTrack() { return FindStageModuleString(StageModuleData::DemoMusic, kStage); }
const char* StageTrack() { return FindStageModuleString(StageModuleData::Music, kStage); }
const char* Bank() { return StageBankName(kStage); }
const char* VisibilityPicture() { return FindStageModuleString(StageModuleData::VisibilityPicture, kStage); }

// Seventeen rows, the same for one and two players.
constexpr uint32_t kVisibilityRows = 17;
const LandVisibilityColour* VisibilityColours(bool, int32_t* rows) {
    uint32_t count = 0;
    const auto* table = static_cast<const LandVisibilityColour*>(
        FindCountedTable(StageModuleDataName(StageModuleData::VisibilityColours, kStage), kVisibilityRows, &count));
    *rows = int32_t(count);
    return count > 0 ? table : nullptr;
}

void StartPaths() { Stg13PathCount = StartStagePaths(kStage); }

const DeathZoneEntry* DeathZones() { return FindStageDeathZones(kStage); }

// The sky and the scenery pieces of the stage data, taken at the init.
VxObject* gSky = nullptr;
VxObject* gSceneryBase[kStg13SceneryPieces] = {};
VxObject* gSceneryFacing[kStg13SceneryPieces] = {};

void TakeBackgroundModels() {
    gSky = FindStageModelNode(Stg13ModuleDataName(Stg13ModuleData::Sky, 0));
    for (int i = 0; i < kStg13SceneryPieces; ++i) {
        gSceneryBase[i] = FindStageModelNode(Stg13ModuleDataName(Stg13ModuleData::SceneryBase, i));
        gSceneryFacing[i] = FindStageModelNode(Stg13ModuleDataName(Stg13ModuleData::SceneryFacing, i));
    }
}

void ForgetBackgroundModels() {
    gSky = nullptr;
    for (int i = 0; i < kStg13SceneryPieces; ++i) gSceneryBase[i] = gSceneryFacing[i] = nullptr;
}

// The hide-objects mode hides the background of view 0 (1), view 1 (2) or
// both (3).
bool BackgroundHidden() {
    if (HideObjectsMode == 3) return true;
    if (HideObjectsMode == 1 && CurrentViewportIndex != 1) return true;
    if (HideObjectsMode == 2 && CurrentViewportIndex == 1) return true;
    return false;
}

const LandViewCamera& ViewCamera() { return LandViewCameras[CurrentViewportIndex == 1 ? 1 : 0]; }

VxTexlist* SkyTexlist() { return gLists[3].textures != nullptr && gLists[3].count > 0 ? &gLists[3] : nullptr; }

void ApplyFogOn() {
    vxFogSettings.enable = 1;
    vxApplyFog();
}

// The five scenery pieces: each only while its anchor's view depth lies
// strictly between the near and far limits; the base model raised by 1 and
// turned a quarter, the facing model at its node's offset turned to the view.
void DrawSceneryPieces() {
    const int32_t facing = (ViewCamera().ang.y + 16384) & 0xFFFF;
    for (int i = 0; i < kStg13SceneryPieces; ++i) {
        const VxVector& a = kStg13SceneryAnchors[i];
        if (!Stg13SceneryDepthDrawn(-TaskViewDepth(a))) continue;
        if (SkyTexlist() != nullptr) vxSetTexlist(SkyTexlist());
        if (VxObject* base = gSceneryBase[i]; base != nullptr && vxPushMatrix() != 0) {
            vxTranslate(vxCurrentMatrix(), a.x, a.y + 1.0f, a.z);
            vxRotateY(vxCurrentMatrix(), -16384);
            vxDrawMeshObject(base);
            vxPopMatrix();
        }
        VxObject* face = gSceneryFacing[i];
        if (face == nullptr || face->model == nullptr || vxPushMatrix() == 0) continue;
        vxTranslate(vxCurrentMatrix(), a.x + face->pos[0], a.y + face->pos[1], a.z + face->pos[2]);
        if (facing != 0) vxRotateY(vxCurrentMatrix(), facing);
        epDrawModel(face->meshModel());
        vxPopMatrix();
    }
}

// The main pass: the sky at the camera with the fog off, then the pieces
// between the display pass codes 1 and 3.
void BgDisplay(Task*) {
    if (BackgroundHidden()) return;
    const LandViewCamera& camera = ViewCamera();
    if (vxPushMatrix() != 0) {
        vxTranslate(vxCurrentMatrix(), camera.pos.x, camera.pos.y, camera.pos.z);
        if (gSky != nullptr) {
            vxFogSettings.enable = 0;
            vxApplyFog();
            if (SkyTexlist() != nullptr) vxSetTexlist(SkyTexlist());
            vxDrawMeshObject(gSky);
        }
        ApplyFogOn();
        vxPopMatrix();
    }
    DisplayPassCode = 1;
    if (vxPushMatrix() != 0) {
        DrawSceneryPieces();
        DisplayPassCode = 3;
        vxPopMatrix();
    } else {
        DisplayPassCode = 3;
    }
}

// The sorted pass: the fog set as the main pass leaves it, then the pieces.
void BgSortedDisplay(Task*) {
    if (BackgroundHidden()) return;
    ApplyFogOn();
    if (vxPushMatrix() == 0) return;
    DrawSceneryPieces();
    vxPopMatrix();
}

const StageFrame kFrame = [] {
    StageFrame f{};
    f.stage = kStage;
    f.logName = "stg13";
    f.drawDistance = kStg13DrawDistance;
    f.sortQueueCapacity = kStg13SortQueue;
    f.visibilityPicture = VisibilityPicture;
    f.visibilityColours = VisibilityColours;
    f.visibilityOrigin = {-2625.0f, 0.0f, 17298.434f};
    f.visibilityCell = {34.328358f, 0.0f, 34.412956f};
    f.objectTextures = gObjectTextures;
    f.landPair = 3;
    f.backgroundTextures = gBackgroundTextures;
    f.setMinimumEntries = 2048;
    f.twoPlayerDrawScale = kStg13TwoPlayerDrawScale;
    f.objectList = Stg13ObjectList;
    f.defaultLights[0] = &kStg13DefaultLights[0];
    f.defaultLights[1] = &kStg13DefaultLights[1];
    f.lightFile = "stg13_light.bin";
    f.demoTrack = DemoTrack;
    f.stageTrack = StageTrack;
    f.twoPlayerMusicExec = Stg13BgmStartExec;
    f.musicTaskFirst = true;
    f.startPaths = StartPaths;
    f.backgroundDisplay = BgDisplay;
    f.backgroundSortedDisplay = BgSortedDisplay;
    f.findDeathZones = DeathZones;
    f.motionListSymbol = "header_stg13";
    f.fog = StageFogChoice::StartTask;
    f.fogFile = "stg13_fog.bin";
    f.objectLightManager = true;
    f.messages = "mh0013";
    f.bank = Bank;
    f.seTable = &kSeTable;
    f.ownFree = EndStagePlayerMotions;
    return f;
}();

}  // namespace

const ObjectList* Stg13ObjectList() {
    BuildObjectList();
    return &gObjectList;
}

const SeTable* Stg13SeTable() { return &kSeTable; }
const StageFrame& Stg13Frame() { return kFrame; }

void Stg13Select() {
    // Without the land table or the land's texture list the stage cannot be
    // built: refused as without its mode file, before anything is made.
    if (!StageFrameCanBuild(kFrame)) {
        CurrentModeRow = nullptr;
        return;
    }
    SetCurrentMode(&Stg13Mode);
}

void Stg13Init() {
    Stg13MusicCounter = 0;
    ForgetCarKindModels();  // routes and car models are looked up afresh in this data module
    RunStageInit(kFrame);
    Stg13TakeTruckData();
    Stg13LoadTruckLampTextures();
    Stg13TakeRoadsideData();
    TakeBackgroundModels();
    Stg13TakeFurnitureData();
}

void Stg13Free() {
    Stg13ForgetTruckData();
    Stg13ForgetRoadsideData();
    ForgetBackgroundModels();
    Stg13ForgetFurnitureData();
    RunStageFree();
    ForgetCarKindModels();
    CurrentTruck = nullptr;
}

int32_t Stg13Exec() {
    // The start voice, in one-player play outside missions and demos, on the
    // step the clock shows 0'00"10.
    if (TwoPlayerMode == 0 && MissionNumber == 0 && DemoMode == 0 && LiveCounters.minutes == 0 &&
        LiveCounters.seconds == 0 && LiveCounters.frames == 10)
        PlayVoice(0, kStg13StartVoice);
    // A player fallen below the stage misses, unless he already does or a
    // miss is running.
    MissPlayersBelow(kStg13FallHeight);
    return 0;
}

bool Stg13SceneryDepthDrawn(float depth) { return depth > kStg13SceneryNear && depth < kStg13SceneryFar; }

// ---- No-input zones

namespace {

void NoconDestructor(Task* task) {
    if (Stg13NoconTask == task) Stg13NoconTask = nullptr;
}

// The newest entry of a player's position history (his position when the
// history is not there).
bool LatestPosition(int32_t player, VxVector* out) {
    const ObjectWork* object = PlayerObjectWorks[player];
    if (object == nullptr) return false;
    if (PlayerPositionHistory != nullptr) *out = PlayerPositionHistory[player * 256 + PlayerHistoryIndex[player]];
    else *out = object->pos;
    return true;
}

}  // namespace

void ObjectNoInputZone(Task* task) {
    if (task == nullptr || task->objectWork == nullptr) return;
    if (CheckRangeOutDefault(task) != 0) return;
    task->display = &EmptyFunction;
    task->exec = &NoInputZoneExec;
    task->destructor = &EmptyFunction;
    if (Stg13NoconTask == nullptr) {
        Task* nocon = CreateTask(0, &NoconTask, "NoconTask");
        if (nocon == nullptr) return;
        nocon->destructor = &NoconDestructor;
        nocon->spare[1] = 0;
        Stg13NoconTask = nocon;
    }
}

void NoInputZoneExec(Task* task) {
    if (task == nullptr || task->objectWork == nullptr) return;
    if (CheckRangeOutDefault(task) != 0) return;
    const ObjectWork* zone = task->objectWork;
    uint32_t mask = 0;
    for (int32_t p = 0; p < 2; ++p) {
        VxVector at{};
        if (!LatestPosition(p, &at)) continue;
        const float dx = at.x - zone->pos.x, dy = at.y - zone->pos.y, dz = at.z - zone->pos.z;
        if (std::sqrt(dx * dx + dy * dy + dz * dz) < zone->scale.x) mask |= 1u << p;
    }
    if (Stg13NoconTask != nullptr) Stg13NoconTask->spare[1] |= mask;
}

void NoconTask(Task* task) {
    for (int32_t p = 0; p < 2; ++p)
        if ((task->spare[1] & (1u << p)) != 0) ActionButtons[p] = ActionButtonBytes{};
    task->spare[1] = 0;
}

void Stg13BgmStartExec(Task*) {
    if (SequenceState == 7) {
        StopBgm();
        Stg13MusicCounter = 0;
        return;
    }
    if (SequenceState != 16) return;
    const ObjectWork* a = PlayerObjectWorks[0];
    const ObjectWork* b = PlayerObjectWorks[1];
    if (a != nullptr && b != nullptr && a->action == 54 && b->action == 54) {
        StopBgm();
        Stg13MusicCounter = 0;
        return;
    }
    const int32_t was = Stg13MusicCounter;
    if (was >= 10) return;
    Stg13MusicCounter = was + 1;
    if (was == 9) {
        FadeInBgm(0);
        if (const char* track = StageTrack()) RequestBgm(track);
    } else if (Stg13MusicCounter < 9) {
        StopBgm();
    }
}

// The rows of stage data the stage names for the lookups of src/kernel/stage_data.h.
namespace {
// Its three death zones (its music is StageModuleData::Music).
const StageDataNames kStageDataRow = {
    13, {nullptr, nullptr}, {nullptr, nullptr}, {nullptr, nullptr}, "korvaleDeathZones0013", nullptr};
// The road's path, then the grind rails.
const StagePathNames kStagePathRow = {
    13,
    "korvalePaths0013",
    {PathControl::None, PathControl::Rail, PathControl::Rail, PathControl::Rail, PathControl::Rail, PathControl::Rail,
     PathControl::Rail, PathControl::Rail, PathControl::Rail, PathControl::Rail, PathControl::Rail, PathControl::Rail,
     PathControl::Rail}};
}  // namespace

// The no-input zone is offered to the other stages' lists too (the forest's
// "NOINPCOL"), and the streets' objects under lookup names of ours ("@13")
// to the stages played on the streets.
namespace {
const StageObjectLoad kStg13SharedLoads[] = {
    {"NOINPCOL", ObjectNoInputZone},
    {"MODMOD@13", ObjectModMod},
    {"BOARDCOL@13", ObjectBoardCol},
    {"CARMAN@13", CarManagerLoad},
    {"CARKAZ@13", SingleCarLoad},
    {"TJUMPDAI@13", ObjectJumpRamp},
    {"HAMMER@13", ObjectHammer},
    {"TRUCK@13", ObjectTruck},
    {"IRONBAR@13", ObjectIronBar},
    {"TREEST@13", ObjectTree},
    {"LAMP@13", ObjectLamp},
    {"CARMANC@13", CarManagerAbsoluteLoad},
    {"SIGNS@13", ObjectSigns},
    {"SBLG@13", ObjectSblg},
    {"ROADOBJ@13", ObjectRoadObj},
    {"PALM@13", ObjectPalm},
    {"BOARD@13", ObjectBoard},
    {"SLIDER@13", ObjectSlider},
    {"GREEN_B@13", ObjectGreenB},
    {"ADXCHG@13", ObjectAdxChg},
    {"BAR@13", ObjectBar},
    {"FENCES@13", ObjectFenceS},
    {"FENCEL@13", ObjectFenceL},
    {"SIGNBOARD@13", ObjectSignBoard},
    {"POSTER@13", ObjectPoster},
    {"TREESTNB@13", ObjectTreeNoCollision},
    {"POSTER3@13", ObjectPoster3},
    {"GUIDANCE@13", ObjectGuidance},
    {"SARROW@13", ObjectSarrow},
    {"TRBACK@13", ObjectTrback},
    {"SE_PATCAR@13", ObjectSePatcar},
    {"SE_KAZE@13", ObjectSeKaze13},
    {"POSTERM@13", ObjectPosterTinted},
    {"PIC@13", ObjectPic13},
};
constexpr int32_t kStg13SharedLoadCount = int32_t(sizeof kStg13SharedLoads / sizeof kStg13SharedLoads[0]);
}  // namespace

// Stage 13's entry in the stage list.
extern const StageModule Stg13Module = {.mode = {"stg13", Stg13Select, NoModeEpilog()},
                                        .objectLoads = kStg13SharedLoads,
                                        .objectLoadCount = kStg13SharedLoadCount,
                                        .dataNames = &kStageDataRow,
                                        .paths = &kStagePathRow};
