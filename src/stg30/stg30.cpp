#include "src/stg30/stg30.h"

#include <string>

#include "platform/win_debug.h"
#include "port/qtx_datadll.h"
#include "port/vx_texlist.h"
#include "port/vx_view.h"
#include "src/kernel/game_flow.h"
#include "src/kernel/stage_module.h"
#include "src/land/land.h"
#include "src/land/land_bounds.h"
#include "src/object/crash3d.h"
#include "src/object/ef_fog.h"
#include "src/stagecommon/object_list.h"
#include "src/object/stage_lights.h"
#include "src/land/path_data.h"
#include "src/land/pathctrl.h"
#include "src/player/player_miss.h"
#include "src/object/set.h"
#include "src/sound/sound.h"
#include "src/kernel/stage_data.h"
#include "src/stagecommon/stage_helpers.h"
#include "src/stagecommon/stage_motions.h"
#include "src/stagecommon/stage_skeleton.h"
#include "src/stg30/stg30_bg.h"
#include "src/stg30/stg40.h"
#include "src/kernel/texture.h"
#include "src/kernel/vx_sortqueue.h"

ModeDescriptor Stage30Mode = {
    {'S', 'T', 'G', '3', '0', ' ', ' ', ' '}, ModeKindPlay, InitStage30, FreeStage30, Stage30Exec};

// Direction, then the diffuse and the ambient scale, then the colour.
const StageLight kStage30DefaultLights[2] = {
    {{0.3f, 0.1f, 1.0f}, 1.0f, 0.45f, {1.0f, 1.0f, 1.0f}},
    {{0.3f, 0.1f, 1.0f}, 0.5f, 0.43f, {1.0f, 1.0f, 1.0f}},
};

const LandVisibilityColour kStage30VisibilityColours[kStage30VisibilityRows] = {
    {0xFF000000u, 0xFFFFFFFFu}, {0xFFFFFF00u, 0xC2u},       {0xFFFF0000u, 0xC180u}, {0xFFFF00FFu, 0x2104u},
    {0xFF00FFFFu, 0x30Cu},      {0xFFFF7D00u, 0x208u},      {0xFF0000FFu, 0x618u},  {0xFF007D00u, 0xC10u},
    {0xFF7D007Du, 0x860u},      {0xFF7D0000u, 0x9840u},     {0xFF007D7Du, 0x80u},   {0xFF00FF00u, 0x26u},
    {0xFF00007Du, 0x430u},      {0xFF7D7D00u, 0x1000u},     {0xFF7D7D7Du, 0x3000u}, {0xFFFFFFFFu, 0x6000u},
    {0xFFFF7DFCu, 0x4000u},     {0xFF101010u, 0xFFFFFFFFu},
};
const VxVector kStage30VisibilityOrigin = {-640.0f, 0.0f, 24837.889f};

namespace {

constexpr int kStage = 30;

void Say(const std::string& line) { win::OutputDebugString(line.c_str()); }

// ---- Object list ----

enum class Load : uint8_t { Program, RangeOnly };
struct RowSpec {
    const char* name;
    uint8_t workFlags;
    uint16_t flags;
    float range;  // units; squared in the row (0: the default range)
    Load load;
};
constexpr Load P = Load::Program, R = Load::RangeOnly;
// The common rows keep the common objects' usual columns; the stage's own rows
// take the space kinds' loaders (SpaceKindLoader), the other R rows keep to
// their range. The enemy rows whose kinds have no name yet carry names of our
// own; so does the treasure hunters' stand.
const RowSpec kRows[kStage30ObjectRows] = {
    {"RING", 2, 0x0011, 600, P},
    {"RING_LINEAR", 2, 0x0021, 600, P},
    {"RING_CIRCLE", 2, 0x0021, 600, P},
    {"SPRA", 2, 0x0001, 600, P},
    {"SPRB", 2, 0x0001, 600, P},
    {"3SPRING", 2, 0x0001, 600, P},
    {"BIGJUMP", 6, 0x0001, 600, P},
    {"KASOKU", 2, 0x0001, 600, P},
    {"SAVEPOINT", 14, 0x0001, 600, P},
    {"SWITCH", 2, 0x0001, 600, P},
    {"ITEMBOX", 2, 0x0031, 600, P},
    {"ITEMBOXAIR", 2, 0x0031, 600, P},
    {"ITEMBOXBALLOON", 2, 0x0031, 600, P},
    {"LEVUPDAI", 2, 0x0001, 600, P},
    {"GOALRING", 2, 0x0001, 600, P},
    {"GEMSTONE", 2, 0x0085, 600, P},
    {"UDREEL", 2, 0x0001, 600, P},
    {"ORI", 2, 0x0001, 1000, R},
    {"DYNAMITE", 2, 0x0001, 600, P},
    {"CONTWOOD", 2, 0x0001, 2000, R},
    {"CONTIRON", 2, 0x0001, 2000, R},
    {"ROCKET", 6, 0x0001, 600, P},
    {"ROCKETMISSSILE", 6, 0x0001, 600, P},
    {"SCHBOX", 2, 0x0001, 600, P},
    {"HINTBOX", 2, 0x0001, 600, P},
    {"MSGER", 3, 0x0001, 600, P},
    {"SSS", 2, 0x0001, 600, P},
    {"SOLIDBOX", 2, 0x0001, 2000, R},
    {"DMYOBJ", 2, 0x0001, 600, P},
    {"SOAP SW", 2, 0x0001, 600, P},
    {"SKULL", 2, 0x0001, 600, P},
    {"PSKULL", 3, 0x0001, 600, P},
    {"POMUPIPE", 2, 0x0001, 600, P},
    {"MINIMAL", 2, 0x0001, 600, P},
    {"WSMMLS", 2, 0x0001, 600, P},
    {"CONTPOMU", 2, 0x0001, 600, P},
    {"STOPLSD", 2, 0x0001, 600, P},
    {"PEDDAI", 2, 0x0001, 900, P},
    {"VAZEDID", 6, 0x0001, 800, P},
    {"KDWARPHOLE", 2, 0x0005, 600, P},
    {"KDDOOR", 6, 0x0001, 600, P},
    {"KDITEMBOX", 2, 0x0031, 600, P},
    {"KDDRNGL", 2, 0x0021, 600, P},
    {"KDDRNGC", 2, 0x0021, 600, P},
    {"KDSPRING", 2, 0x0001, 600, P},
    {"KDSPRINGB", 2, 0x0001, 600, P},
    {"SPHERE", 2, 0x0001, 600, P},
    {"CCYL", 2, 0x0001, 600, P},
    {"CCUBE", 2, 0x0001, 600, P},
    {"CWALL", 2, 0x0001, 600, P},
    {"CCIRCLE", 2, 0x0001, 600, P},
    {"MODMOD", 2, 0x0001, 600, P},
    {"EFFOBJ0", 2, 0x0001, 600, P},
    {"EFLENSF0", 2, 0x0001, 600, P},
    {"BUNCHIN", 6, 0x0001, 600, P},
    {"IRONBALL2", 2, 0x0001, 600, P},
    {"E STG30 A", 2, 0x0005, 600, P},
    {"E GOLD", 2, 0x0005, 0, P},
    {"E STG30 B", 2, 0x0005, 600, P},
    {"E PATH", 2, 0x0005, 1000, P},
    {"E STG30 C", 2, 0x0005, 600, P},
    {"LINKLINK", 2, 0x0001, 600, P},
    {"LIGHT SW", 2, 0x0000, 0, R},
    {"STOPLOCKON", 2, 0x0001, 600, P},
    {"E STG30 D", 2, 0x0005, 600, P},
    {"GLIND", 0x06, 0x0001, 1000, R},
    {"GLINDRB", 0x02, 0x0001, 1000, R},
    {"METEO_MOVE", 0x02, 0, 0, R},
    {"METEO_SET", 0x02, 0, 0, R},
    {"FRSTAGE", 0x06, 0x0001, 1000, R},
    {"GLIND_B", 0x06, 0x0001, 1000, R},
    {"STROCKET", 0x06, 0, 0, R},
    {"SIGNEND", 0x02, 0x0001, 1000, R},
    {"FRSTAGE_FAR", 0x06, 0x0001, 2500, R},
    {"RINGKAZ", 0x02, 0x0001, 1500, R},
    {"ARROW", 0x02, 0x0001, 600, R},
    {"BURST", 0x02, 0x0001, 3000, R},
    {"SIGNENDE", 0x02, 0x0001, 800, R},
    {"LIGHTBAR", 0x02, 0x0001, 800, R},
    {"METEO_MOVE_FAR", 0x02, 0x0001, 2500, R},
    {"METEO_SET_FAR", 0x02, 0x0001, 2500, R},
    {"SIGNSHIP", 0x02, 0x0001, 1000, R},
    {"SIGNTRICK", 0x02, 0x0001, 1000, R},
    {"PIC", 0x03, 0, 0, R},
    {"E STG30 E", 2, 0x0005, 600, P},
    {"SE_TUNNEL", 0x02, 0, 0, R},
    {"E STG30 F", 2, 0x0005, 600, P},
};

ObjectListRow gRows[kStage30ObjectRows] = {};
ObjectList gObjectList = {0, nullptr};

void BuildObjectList() {
    if (gObjectList.rows != nullptr) return;
    for (int i = 0; i < kStage30ObjectRows; ++i) {
        const RowSpec& r = kRows[i];
        const TaskCallback load = r.load == Load::Program ? FindObjectLoadFunction(r.name) : SpaceKindLoader(kStage, i);
        gRows[i] = {r.workFlags, 2, r.flags, r.range * r.range, load, r.name};
    }
    gObjectList = {kStage30ObjectRows, gRows};
}

// ---- Effect table: 16 rows, cues 0-15 of cue-sheet slot 5 ----

const SeEntry kSeRows[16] = {
    {5, 0, 0, 0, 0, 0},  {5, 0, 0, 0, 1, 0},  {5, 0, 0, 0, 2, 0},  {5, 0, 0, 0, 3, 0},
    {5, 0, 0, 0, 4, 0},  {5, 0, 0, 0, 5, 0},  {5, 0, 0, 0, 6, 0},  {5, 0, 0, 0, 7, 0},
    {5, 0, 0, 0, 8, 0},  {5, 0, 0, 0, 9, 0},  {5, 0, 0, 0, 10, 0}, {5, 0, 0, 0, 11, 0},
    {5, 0, 0, 0, 12, 0}, {5, 0, 0, 0, 13, 0}, {5, 0, 0, 0, 14, 0}, {5, 0, 0, 0, 15, 0},
};
const SeTable kSeTable = {16, kSeRows};

// ---- Texture tables ----

constexpr uint32_t kTexCapacity = 64;
VxTexName gObjTexStg30[kTexCapacity] = {};
VxTexName gEffTexCommon[kTexCapacity] = {};
VxTexName gObjTexCommon[kTexCapacity] = {};
VxTexName gLevUpDai[kTexCapacity] = {};
VxTexName gBgTex30[kTexCapacity] = {};
// Stands in for "texlist_landtx30_uv" when the data module lacks it, so that
// the table still reaches its later pairs.
VxTexName gLandUvStandIn[kTexCapacity] = {};
VxTexlist gLists[6] = {{gObjTexStg30, kTexCapacity}, {gEffTexCommon, kTexCapacity}, {gObjTexCommon, kTexCapacity},
                       {gLevUpDai, kTexCapacity},    {gBgTex30, kTexCapacity},      {gLandUvStandIn, kTexCapacity}};
constexpr int kLandUvPair = 3, kLandPair = 5;
// "objtex_stg30", "efftex_common", "objtex_common", "landtx30_uv",
// "levupdai_tmtex", the ground's list (bound only), then the end.
TexlistPair gObjectTextures[7] = {{"objtex_stg30", &gLists[0]},
                                  {"efftex_common", &gLists[1]},
                                  {"objtex_common", &gLists[2]},
                                  {"landtx30_uv", &gLists[5]},
                                  {"levupdai_tmtex", &gLists[3]},
                                  {nullptr, nullptr},
                                  {nullptr, nullptr}};
TexlistPair gBackgroundTextures[2] = {{"bgtex30", &gLists[4]}, {nullptr, nullptr}};

// The backdrop's four lists take "bgtex30"'s textures (null ends the group).
TexlistGroupEntry gBackgroundGroup[5] = {};
TexlistTableEntry gBackgroundGroups[2] = {gBackgroundGroup, nullptr};

void BindTextures(VxTexlist*) {
    Stage30TakeData();
    const Stage30Data& d = Stage30DataNow;
    gObjectTextures[kLandUvPair].list = d.texUv != nullptr ? d.texUv : &gLists[5];
    int n = 0;
    for (VxTexlist* l : {d.backdropList[0], d.backdropList[1], d.planetList[0], d.planetList[1]})
        if (l != nullptr) gBackgroundGroup[n++] = l;
    for (; n < 5; ++n) gBackgroundGroup[n] = nullptr;
}

const char* StageTrack() { return FindStageModuleString(StageModuleData::Music, kStage); }
const char* Bank() { return StageBankName(kStage); }
const char* VisibilityPicture() { return FindStageModuleString(StageModuleData::VisibilityPicture, kStage); }
const LandVisibilityColour* VisibilityColours(bool, int32_t* rows) {
    *rows = kStage30VisibilityRows;
    return kStage30VisibilityColours;
}

int32_t gRailCount = 0;

// Every one of the stage's paths is a rail: the rail routine for each place.
void StartPaths() {
    static PathControl controls[kStage30PathCount];
    for (PathControl& c : controls) c = PathControl::Rail;
    const StagePathNames* names = FindStagePathNames(kStage);
    const PathRecord* const* paths =
        names != nullptr ? TakePathList(FindStageData(names->list), controls, kStage30PathCount) : nullptr;
    StartManagePath(paths);
    gRailCount = 0;
    if (paths != nullptr)
        while (paths[gRailCount] != nullptr) ++gRailCount;
    if (gRailCount != kStage30PathCount)
        Say("stg30: " + std::to_string(gRailCount) + " of the stage's 61 rails were taken\n");
}

const DeathZoneEntry* DeathZones() { return FindStageDeathZones(kStage); }

// Before anything else: the bounds of the entries marked for it.
void FixBounds() {
    FixLandChunkBounds(static_cast<LandTable*>(QTX_GetDataDllSymbol("objLandTable0030_uv")));
    FixLandMeshBounds(static_cast<LandTable*>(QTX_GetDataDllSymbol("objLandTable0030")));
}

// The last init steps: the fog on (the fog task clears it again when it
// starts; its first frame applies the blend), the fog task without a file and the two
// fog records, the no-fog record, the fog task's blend from A, and the
// low-gravity debris.
void Extras() {
    vxFogSettings.enable = 1;
    if (vxFogSettings.lock == 0) vxApplyFog();
    StartFogTaskNoFile();
    LoadFogFile("stg30_fogA.bin", &Stage30FogA);
    LoadFogFile("stg30_fogB.bin", &Stage30FogB);
    NoFogData = FogData{};
    NoFogData.farDistance = kFogOffDistance;
    FogBlend = {&Stage30FogA, &Stage30FogB, 0.0f, 0};
    FogControl = {FogBlend.a, FogBlend.b, FogBlend.factor};
    CrashDebrisSettings = {0.99f, 0.038f, 90, 30.0f};
}

void OwnFree() {
    ReleaseStagePlayerPoses();
    Stage30ForgetData();
    FogBlend = {nullptr, nullptr, 0.0f, 0};
}

std::string gMotionListName;

StageFrame MakeFrame() {
    StageFrame f{};
    f.stage = kStage;
    f.logName = "stg30";
    f.earlyTasks = FixBounds;
    f.drawDistance = kStage30DrawDistance;
    f.sortQueueCapacity = kStage30SortQueue;
    f.visibilityPicture = VisibilityPicture;
    f.visibilityColours = VisibilityColours;
    f.visibilityOrigin = kStage30VisibilityOrigin;
    f.visibilityCell = {kStage30VisibilityCell, 0.0f, kStage30VisibilityCell};
    f.objectTextures = gObjectTextures;
    f.landPair = kLandPair;
    f.objectGroups = nullptr;
    f.backgroundTextures = gBackgroundTextures;
    f.backgroundGroups = gBackgroundGroups;
    f.setMinimumEntries = 2048;
    f.objectList = Stage30ObjectList;
    f.defaultLights[0] = &kStage30DefaultLights[0];
    f.defaultLights[1] = &kStage30DefaultLights[1];
    f.lightFile = "stg30_light.bin";
    f.stageTrack = StageTrack;
    f.startPaths = StartPaths;
    f.backgroundExec = stg30::BgExec;
    f.backgroundDisplay = Stage30BgDisplay;
    f.backgroundSortedDisplay = Stage30BgSortedDisplay;
    f.fog = StageFogChoice::None;
    f.objectLightManager = false;
    f.messages = "mh0030";
    f.hintBoxes = "bh0030";
    f.bank = Bank;
    f.seTable = &kSeTable;
    f.extras = Extras;
    f.ownFree = OwnFree;
    f.order = StageFrameOrder::Skeleton;
    f.findDeathZones = DeathZones;
    f.runWithoutLand = true;
    f.bindTextures = BindTextures;
    f.music = StageMusicChoice::SetAndPlay;
    f.backgroundRelease = Stage30BgDestructor;
    return f;
}
StageFrame gFrame = MakeFrame();

}  // namespace

const ObjectList* Stage30ObjectList() {
    BuildObjectList();
    return &gObjectList;
}
const StageFrame& Stage30Frame() { return gFrame; }
int32_t Stage30RailCount() { return gRailCount; }

void SelectStage30Mode() { SetCurrentMode(&Stage30Mode); }

void InitStage30() {
    // The sorted queue takes its copy of the table's header with the draw
    // distance already in it.
    gFrame.drawDistance = TwoPlayerMode != 0 ? kStage30TwoPlayerDrawDistance : kStage30DrawDistance;
    gMotionListName = StageModuleDataName(StageModuleData::MotionList, kStage);
    gFrame.motionListSymbol = FindStageData(gMotionListName.c_str()) != nullptr ? gMotionListName.c_str() : nullptr;
    RunStageInit(gFrame);
    // The sorted land picks its point lights by each entry's height range
    // (the queue's start clears that choice).
    LandHeightLights = 1;
}

void FreeStage30() {
    RunStageFree();
    gObjectTextures[kLandUvPair].list = &gLists[5];
    for (TexlistGroupEntry& l : gBackgroundGroup) l = nullptr;
}

void AddStage30PlayerMotions() { InstallStageMotions(StageFrameNow.motions); }
int32_t Stage30Exec() { return 0; }

// The rows of stage data the stage names for the lookups of src/kernel/stage_data.h.
namespace {
// Its 18 death zones (its music is StageModuleData::Music).
const StageDataNames kStageDataRow = {
    30, {nullptr, nullptr}, {nullptr, nullptr}, {nullptr, nullptr}, "korvaleDeathZones0030", nullptr};
// 61 rails; the module gives every record the rail routine itself.
const StagePathNames kStagePathRow = {30, "korvalePaths0030", {}};
}  // namespace

// Stage 30's entry in the stage list.
extern const StageModule Stg30Module = {
    .mode = {"stg30", SelectStage30Mode, NoModeEpilog()}, .dataNames = &kStageDataRow, .paths = &kStagePathRow};
