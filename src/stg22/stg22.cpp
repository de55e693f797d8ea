#include "src/stg22/stg22.h"

#include <cmath>
#include <cstdio>
#include <string>

#include "platform/crt.h"
#include "platform/win_debug.h"
#include "port/qtx_datadll.h"
#include "port/vx_angle.h"
#include "port/vx_object.h"
#include "port/vx_texlist.h"
#include "src/kernel/stage_module.h"
#include "src/sound/adx.h"
#include "src/land/c_colli.h"
#include "src/kernel/game_flow.h"
#include "src/land/land.h"
#include "src/stagecommon/object_list.h"
#include "src/stagecommon/sliding_container.h"
#include "src/object/stage_lights.h"
#include "src/object/objects.h"
#include "src/land/path_data.h"
#include "src/player/player.h"
#include "src/player/player_miss.h"
#include "src/player/player_service.h"
#include "src/player/score.h"
#include "src/object/set.h"
#include "src/sound/sound.h"
#include "src/kernel/stage_data.h"
#include "src/stagecommon/stage_helpers.h"
#include "src/stagecommon/stage_motions.h"
#include "src/stagecommon/stage_skeleton.h"
#include "src/stagecommon/ditch.h"
#include "src/stagecommon/laser_fence.h"
#include "src/stg22/gravity_boxes.h"
#include "src/stg22/gravity_switch.h"
#include "src/stg22/poison_barrier.h"
#include "src/stg22/rails_pistons.h"
#include "src/stg22/shutter22.h"
#include "src/stg22/signal_crates.h"
#include "src/stg22/small_kinds22.h"
#include "src/stg22/stg22_data.h"
#include "src/stg22/tube.h"
#include "src/kernel/texture.h"

ModeDescriptor Stage22Mode = {
    {'S', 'T', 'G', '2', '2', ' ', ' ', ' '}, ModeKindPlay, InitStage22, FreeStage22, Stage22Exec};

// Direction, then the diffuse and the ambient scale, then the colour.
const StageLight kStage22DefaultLights[2] = {
    {{0.3f, 0.1f, 1.0f}, 1.0f, 0.45f, {1.0f, 1.0f, 1.0f}},
    {{0.3f, 0.1f, 1.0f}, 0.5f, 0.43f, {1.0f, 1.0f, 1.0f}},
};

const char* const kStage22BackgroundTextureNames[kStage22BackgroundTextures] = {
    "tx_poison001",   "tx_poison002", "tx_poison003", "tx_poison004", "tx_poison005", "tx_poison006", "tx_poison007",
    "tx_poison008",   "tx_poison009", "tx_poison010", "tx_poison011", "tx_poison012", "tx_poison013", "s22_strip",
    "s22_panel_a",    "s22_panel_b",  "s22_chase_a",  "s22_chase_b",  "s22_space",    "s22_stars",    "s22_marker",
    "s22_marker_lit", "land22_x",     "land22_uv001", "land22_uv002", "land22_uv003", "land22_uv004", "land22_uv005",
};

Task* Stage22Manager = nullptr;
Task* Stage22BgTask = nullptr;
uint8_t Stage22PlayMode = 0;
uint8_t Stage22ShowKillPlates = 0;

const VxVector kStage22HintPoints[2] = {{-10645.0f, -1007.0f, -2908.0f}, {-9835.0f, -1027.0f, -2905.0f}};

namespace {

constexpr int kStage = 22;

void Say(const std::string& line) { win::OutputDebugString(line.c_str()); }

// ---- Object list ----

enum class Load : uint8_t { Program, RangeOnly };
struct RowSpec {
    const char* name;
    uint8_t workFlags;
    uint16_t flags;
    float rangeSquared;
    Load load;
    TaskCallback own = nullptr;
};
constexpr Load P = Load::Program, R = Load::RangeOnly;
// The common rows keep the common objects' usual columns; the stage's own
// kinds take their load functions, except LIGHT SW, which keeps to its range
// until the program has it. The enemy rows whose kinds have no
// name yet carry names of our own.
const RowSpec kRows[kStage22ObjectRows] = {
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
    {"ORI", 0x02, 0x0001, 1000000, R, stg22::LoadSignalCrate},
    {"DYNAMITE", 2, 0x0001, 360000, P},
    {"CGWOOD", 0x02, 0x0001, 4000000, R, LoadWoodContainer},
    {"CGIRON", 0x02, 0x0001, 4000000, R, LoadIronContainer},
    {"ROCKET", 6, 0x0001, 360000, P},
    {"ROCKETMISSSILE", 6, 0x0001, 360000, P},
    {"HINTBOX", 2, 0x0001, 360000, P},
    {"MSGER", 3, 0x0001, 360000, P},
    {"SGOLID", 0x02, 0x0001, 4000000, R, LoadGravityBox},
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
    {"MODMOD", 2, 0x0001, 360000, P},
    {"EFFOBJ0", 2, 0x0001, 360000, P},
    {"EFLENSF0", 2, 0x0001, 360000, P},
    {"BUNCHIN", 6, 0x0001, 360000, P},
    {"IRONBALL2", 2, 0x0001, 360000, P},
    {"E STG22 A", 2, 0x0005, 360000, P},
    {"E STG22 B", 2, 0x0005, 360000, P},
    {"LIGHT SW", 2, 0x0000, 0, R},
    {"SWDRNGL", 2, 0x0021, 360000, P},
    {"SWDRNGC", 2, 0x0021, 360000, P},
    {"SWDRNGC", 0x02, 0, 0, R, LoadGravityRing},
    {"LINKLINK", 2, 0x0001, 360000, P},
    {"E STG22 C", 2, 0x0005, 360000, P},
    {"E PATH", 2, 0x0005, 1000000, P},
    {"E GOLD", 2, 0x0005, 0, P},
    {"E STG22 D", 2, 0x0005, 360000, P},
    {"SHUTTER", 0x02, 0x0001, 1000000, R, stg22::LoadShutter},
    {"GLIND", 0x02, 0, 0, R, LoadGrindRail},
    {"KAZ3", 0x02, 0x0001, 1000000, R, LoadModelObjectKaz3},
    {"GSWITCH2", 0x06, 0, 0, R, LoadGravitySwitch},
    {"POISON", 0x02, 0x0001, 1000000, R, stg22::LoadPoisonBarrier},
    {"LIGHT_A", 0x02, 0, 0, R, stg22::LoadLightA},
    {"LIGHT_BCDE", 0x02, 0, 0, R, stg22::LoadLightBcde},
    {"DITCH", 0x02, 0, 0, R, LoadDitch},
    {"MECHA", 0x02, 0, 0, R, LoadPistonMachine},
    {"CAPSULE", 0x02, 0, 0, R, stg22::LoadCapsule},
    {"LAZER", 0x06, 0, 0, R, LoadLaserFence},
    {"PIC", 0x03, 0, 0, R, stg22::LoadPickObject},
    {"ARROW", 0x02, 0, 0, R, stg22::LoadArrowSign},
    {"EECONT", 0x02, 0x0001, 1000000, R, LoadObjectSlidingContainer},
};

ObjectListRow gRows[kStage22ObjectRows] = {};
ObjectList gObjectList = {0, nullptr};

void BuildObjectList() {
    if (gObjectList.rows != nullptr) return;
    for (int i = 0; i < kStage22ObjectRows; ++i) {
        const RowSpec& r = kRows[i];
        const TaskCallback load = r.own != nullptr          ? r.own
                                  : r.load == Load::Program ? FindObjectLoadFunction(r.name)
                                                            : &PlaceholderObjectExec;
        gRows[i] = {r.workFlags, 2, r.flags, r.rangeSquared, load, r.name};
    }
    gObjectList = {kStage22ObjectRows, gRows};
}

// ---- Effect table: 28 rows, cues 0-27 of cue-sheet slot 5 ----

const SeEntry kSeRows[28] = {
    {5, 0, 0, 0, 0, 0},  {5, 0, 0, 0, 1, 0},  {5, 0, 0, 0, 2, 0},  {5, 0, 0, 0, 3, 0},  {5, 0, 0, 0, 4, 0},
    {5, 0, 0, 0, 5, 0},  {5, 0, 0, 0, 6, 0},  {5, 0, 0, 0, 7, 0},  {5, 0, 0, 0, 8, 0},  {5, 0, 0, 0, 9, 0},
    {5, 0, 0, 0, 10, 0}, {5, 0, 0, 0, 11, 0}, {5, 0, 0, 0, 12, 0}, {5, 0, 0, 0, 13, 0}, {5, 0, 0, 0, 14, 0},
    {5, 0, 0, 0, 15, 0}, {5, 0, 0, 0, 16, 0}, {5, 0, 0, 0, 17, 0}, {5, 0, 0, 0, 18, 0}, {5, 0, 0, 0, 19, 0},
    {5, 0, 0, 0, 20, 0}, {5, 0, 0, 0, 21, 0}, {5, 0, 0, 0, 22, 0}, {5, 0, 0, 0, 23, 0}, {5, 0, 0, 0, 24, 0},
    {5, 0, 0, 0, 25, 0}, {5, 0, 0, 0, 26, 0}, {5, 0, 0, 0, 27, 0},
};
const SeTable kSeTable = {28, kSeRows};

// ---- Texture tables ----

constexpr uint32_t kTexCapacity = 64;
VxTexName gObjTexStg22[kTexCapacity] = {};
VxTexName gEffTexCommon[kTexCapacity] = {};
VxTexName gObjTexCommon[kTexCapacity] = {};
// "bgtex22" keeps its names, so that the companion lists find theirs.
VxTexName gBgTex22[kTexCapacity] = {
#define N22(i)                                   \
    {                                            \
        kStage22BackgroundTextureNames[i], 0, {} \
    }
    N22(0),  N22(1),  N22(2),  N22(3),  N22(4),  N22(5),  N22(6),  N22(7),  N22(8),  N22(9),
    N22(10), N22(11), N22(12), N22(13), N22(14), N22(15), N22(16), N22(17), N22(18), N22(19),
    N22(20), N22(21), N22(22), N22(23), N22(24), N22(25), N22(26), N22(27),
#undef N22
};
VxTexlist gLists[4] = {{gObjTexStg22, kTexCapacity},
                       {gEffTexCommon, kTexCapacity},
                       {gObjTexCommon, kTexCapacity},
                       {gBgTex22, kStage22BackgroundTextures}};
// "objtex_stg22", "efftex_common", "objtex_common", the land's list (pair 3,
// bound by the frame) and the background's list (bound only), then the end.
TexlistPair gObjectTextures[6] = {{"objtex_stg22", &gLists[0]},  {"efftex_common", &gLists[1]},
                                  {"objtex_common", &gLists[2]}, {nullptr, nullptr},
                                  {nullptr, &gLists[3]},         {nullptr, nullptr}};
TexlistPair gBackgroundTextures[2] = {{"bgtex22", &gLists[3]}, {nullptr, nullptr}};

// The background's companion lists, taking their textures from "bgtex22": the
// strip decoration (1), the animated surfaces (13 "tx_poison001" to
// "tx_poison013"), two single-texture surface lists, two chase-light lists, the
// space sky (2), the two land lists of the data module and the ground marker
// (2); null ends the list.
VxTexName gStripNames[1] = {{"s22_strip", 0, {}}};
VxTexName gSurfaceNames[13] = {{"tx_poison001", 0, {}}, {"tx_poison002", 0, {}}, {"tx_poison003", 0, {}},
                               {"tx_poison004", 0, {}}, {"tx_poison005", 0, {}}, {"tx_poison006", 0, {}},
                               {"tx_poison007", 0, {}}, {"tx_poison008", 0, {}}, {"tx_poison009", 0, {}},
                               {"tx_poison010", 0, {}}, {"tx_poison011", 0, {}}, {"tx_poison012", 0, {}},
                               {"tx_poison013", 0, {}}};
VxTexName gSurfaceA[1] = {{"s22_panel_a", 0, {}}};
VxTexName gSurfaceB[1] = {{"s22_panel_b", 0, {}}};
VxTexName gChaseA[1] = {{"s22_chase_a", 0, {}}};
VxTexName gChaseB[1] = {{"s22_chase_b", 0, {}}};
VxTexName gSkyNames[2] = {{"s22_space", 0, {}}, {"s22_stars", 0, {}}};
VxTexName gMarkerNames[2] = {{"s22_marker", 0, {}}, {"s22_marker_lit", 0, {}}};
VxTexlist gStripList = {gStripNames, 1};
VxTexlist gSurfaceList = {gSurfaceNames, 13};
VxTexlist gSurfaceListA = {gSurfaceA, 1};
VxTexlist gSurfaceListB = {gSurfaceB, 1};
VxTexlist gChaseListA = {gChaseA, 1};
VxTexlist gChaseListB = {gChaseB, 1};
VxTexlist gSkyList = {gSkyNames, 2};
VxTexlist gMarkerList = {gMarkerNames, 2};
TexlistGroupEntry gBackgroundGroup[12] = {&gStripList,  &gSurfaceList, &gSurfaceListA, &gSurfaceListB,
                                          &gChaseListA, &gChaseListB,  &gSkyList,      nullptr,
                                          nullptr,      &gMarkerList,  nullptr,        nullptr};
constexpr int kLandUvSlot = 7, kLandFlashSlot = 8;
TexlistTableEntry gBackgroundGroups[2] = {gBackgroundGroup, nullptr};

// The land lists the data module gives fill their two slots; a missing list
// ends the companion list there (the marker's list then goes unbound).
void BindTextures(VxTexlist*) {
    auto* uv = static_cast<VxTexlist*>(QTX_GetDataDllSymbol("texlist_landtx22_uv"));
    auto* flash = static_cast<VxTexlist*>(QTX_GetDataDllSymbol("texlist_landtx22_x"));
    if (uv != nullptr && flash != nullptr) {
        gBackgroundGroup[kLandUvSlot] = uv;
        gBackgroundGroup[kLandFlashSlot] = flash;
        gBackgroundGroup[9] = &gMarkerList;
    } else {
        Say("stg22: the land texture lists are not in the data module: the land sets draw untextured\n");
        gBackgroundGroup[kLandUvSlot] = &gMarkerList;
        gBackgroundGroup[kLandFlashSlot] = nullptr;
        gBackgroundGroup[9] = nullptr;
    }
}

const char* StageTrack() { return FindStageModuleString(StageModuleData::Music, kStage); }
const char* Bank() { return StageBankName(kStage); }
const char* VisibilityPicture() { return FindStageModuleString(StageModuleData::VisibilityPicture, kStage); }

const LandVisibilityColour kVisibilityColours[13] = {
    {0xFF000000u, 0x0},     {0xFFFFFF00u, 0x8C2},  {0xFFFF0000u, 0x1886},  {0xFFFF00FFu, 0x1180},
    {0xFF00FFFFu, 0x18004}, {0xFFFF7D00u, 0x210C}, {0xFF0000FFu, 0x16300}, {0xFF007D00u, 0x20010},
    {0xFF7D007Du, 0x4200},  {0xFF7D0000u, 0xC620}, {0xFF007D7Du, 0x460},   {0xFF00FF00u, 0x30040},
    {0xFF00007Du, 0x60000},
};
const LandVisibilityColour* VisibilityColours(bool, int32_t* rows) {
    *rows = 13;
    return kVisibilityColours;
}

void StartPaths() { StartStagePaths(kStage); }

const DeathZoneEntry* DeathZones() { return FindStageDeathZones(kStage); }

std::string gMotionListName;

StageFrame MakeFrame() {
    StageFrame f{};
    f.stage = kStage;
    f.logName = "stg22";
    f.sortQueueCapacity = kStage22SortQueue;
    f.visibilityPicture = VisibilityPicture;
    f.visibilityColours = VisibilityColours;
    f.visibilityOrigin = {-11300.0f, 0.0f, 703.1494f};
    f.visibilityCell = {26.5909f, 0.0f, 26.5748f};
    f.objectTextures = gObjectTextures;
    f.landPair = 3;
    f.objectGroups = nullptr;
    f.backgroundTextures = gBackgroundTextures;
    f.backgroundGroups = gBackgroundGroups;
    f.setMinimumEntries = 2048;
    f.objectList = Stage22ObjectList;
    f.defaultLights[0] = &kStage22DefaultLights[0];
    f.defaultLights[1] = &kStage22DefaultLights[1];
    f.lightFile = "stg22_light.bin";
    f.stageTrack = StageTrack;
    f.startPaths = StartPaths;
    f.backgroundExec = stg22::BgExec;
    f.backgroundDisplay = Stage22BgDisplay;
    f.backgroundSortedDisplay = Stage22BgSortedDisplay;
    f.fog = StageFogChoice::StartTask;
    f.fogFile = "stg22_fog.bin";
    f.objectLightManager = true;
    f.messages = "mh0022";
    f.hintBoxes = "bh0022";
    f.bank = Bank;
    f.seTable = &kSeTable;
    f.ownFree = ReleaseStagePlayerPoses;
    f.order = StageFrameOrder::Skeleton;
    f.findDeathZones = DeathZones;
    f.runWithoutLand = true;
    f.lightFileGcForm = true;
    f.bindTextures = BindTextures;
    f.music = StageMusicChoice::SetAndPlay;
    f.backgroundRelease = ReleaseStage22Bg;
    return f;
}
StageFrame gFrame = MakeFrame();

// Kill plates: the Part's nodes, compiled in (angles in degrees).
struct PlateSpec {
    float x, y, z;
    float ax, ay, az;
    float sx, sz;
};
constexpr PlateSpec kPlates[kStage22KillPlateCount] = {
    {-3830, -14, -1700, 0, 0, 0, 460, 450},          {-3830, -14, -1010, 0, 0, 0, 460, 450},
    {-3655, -14, -1355, 0, 0, 0, 110, 260},          {-4005, -14, -1355, 0, 0, 0, 110, 260},
    {-9230, -1460, -2904, 0, 0, 0, 1400, 1260},      {-9230, -360, -2904, 180, 0, 0, 1400, 1260},
    {-9230, -910, -2274, 90, 180, 0, 1400, 1150},    {-9230, -910, -3534, 90, 0, 0, 1400, 1150},
    {-8530, -910, -3259, 90, 270, 0, 568.02f, 1150}, {-8530, -910, -2551, 90, 270, 0, 568.02f, 1150},
    {-8530, -1298, -2905, 90, 270, 0, 160, 400},     {-8530, -687, -2905, 90, 270, 0, 160, 700},
    {-3957, 454, -1355, 90, 90, 0, 300, 300},        {-3826, 454, -1483, 90, 0, 0, 300, 300},
    {-3830, -763, -1355, 0, 0, 0, 460, 460},         {-3830, -443, -1580, 90, 0, 0, 450, 700},
    {-3605, -443, -1355, 90, 270, 0, 450, 700},      {-3830.4f, -444, -1130.1f, 90, 0, 0, 450, 700},
    {-4055, -443, -1511, 90, 90, 0, 160, 700},       {-4055, -443, -1199, 90, 90, 0, 160, 700},
    {-4055, -348, -1355, 90, 90, 0, 170, 530},       {-4055, -726, -1355, 90, 90, 0, 170, 84},
    {-3702, 454, -1355, 90, 270, 0, 300, 300},       {-8520, -910, -3259, 90, 270, 0, 568.02f, 1150},
    {-8520, -687, -2905, 90, 270, 0, 160, 700},      {-8520, -1298, -2905, 90, 270, 0, 160, 400},
    {-9230, -910, -2264, 90, 180, 0, 1600, 1150},    {-9230, -910, -3554, 90, 0, 0, 1600, 1150},
    {-8520, -910, -2551, 90, 270, 0, 568.02f, 1150}, {-9230, -1470, -2904, 0, 0, 0, 1500, 1500},
    {-9230, -350, -2904, 180, 0, 0, 1500, 1500},     {-3830, -443, -1590, 90, 0, 0, 500, 750},
    {-3595, -443, -1355, 90, 270, 0, 500, 750},      {-3830.4f, -444, -1120.1f, 90, 0, 0, 500, 750},
    {-4065, -443, -1511, 90, 90, 0, 160, 750},       {-4065, -443, -1199, 90, 90, 0, 160, 750},
    {-4065, -348, -1355, 90, 90, 0, 170, 530},       {-4065, -731, -1355, 90, 90, 0, 170, 100},
};

int32_t Degrees(float d) { return static_cast<int32_t>(d * 65536.0f / 360.0f); }

struct PlateNodes {
    VxObject nodes[kStage22KillPlateCount];
    PlateNodes() {
        for (int i = 0; i < kStage22KillPlateCount; ++i) {
            const PlateSpec& s = kPlates[i];
            VxObject& n = nodes[i];
            n = VxObject{};
            n.pos[0] = s.x;
            n.pos[1] = s.y;
            n.pos[2] = s.z;
            n.ang[0] = Degrees(s.ax);
            n.ang[1] = Degrees(s.ay);
            n.ang[2] = Degrees(s.az);
            n.scl[0] = s.sx;
            n.scl[1] = 1.0f;
            n.scl[2] = s.sz;
        }
    }
};
const PlateNodes gPlateNodes;

// Each plate's rotation undone (x, then y, then z turned back), made once;
// the translation and the scale are undone apart, so that points on a box's
// faces stay exactly on them.
struct PlateFrames {
    VxMatrix unrotate[kStage22KillPlateCount];
    bool made = false;
};
PlateFrames gPlateFrames;

void MakePlateFrames() {
    if (gPlateFrames.made) return;
    for (int i = 0; i < kStage22KillPlateCount; ++i) {
        const VxObject* n = Stage22KillPlates[i].node;
        VxMatrix& m = gPlateFrames.unrotate[i];
        vxIdentityMatrix(&m);
        vxRotateX(&m, -n->ang[0]);
        vxRotateY(&m, -n->ang[1]);
        vxRotateZ(&m, -n->ang[2]);
    }
    gPlateFrames.made = true;
}

// A player's collision centre: the centre of the first collision shape, or
// the position without one.
VxVector PlayerCentre(const ObjectWork* o) {
    VxVector p = o->pos;
    if (o->collision != nullptr && o->collision->shapes != nullptr && o->collision->shapeCount > 0)
        CollisionShapeCenter(o, &o->collision->shapes[0], &p);
    return p;
}

}  // namespace

const Stage22KillPlate Stage22KillPlates[kStage22KillPlateCount] = {
#define P22(i) \
    { &gPlateNodes.nodes[i] }
    P22(0),  P22(1),  P22(2),  P22(3),  P22(4),  P22(5),  P22(6),  P22(7),  P22(8),  P22(9),  P22(10), P22(11), P22(12),
    P22(13), P22(14), P22(15), P22(16), P22(17), P22(18), P22(19), P22(20), P22(21), P22(22), P22(23), P22(24), P22(25),
    P22(26), P22(27), P22(28), P22(29), P22(30), P22(31), P22(32), P22(33), P22(34), P22(35), P22(36), P22(37),
#undef P22
};

VxTexlist* Stage22Texlist(Stage22List which) {
    switch (which) {
        case Stage22List::Strip: return &gStripList;
        case Stage22List::Surfaces: return &gSurfaceList;
        case Stage22List::Sky: return &gSkyList;
        case Stage22List::Marker: return &gMarkerList;
    }
    return nullptr;
}

const ObjectList* Stage22ObjectList() {
    BuildObjectList();
    return &gObjectList;
}
const SeTable* Stage22SeTable() { return &kSeTable; }
const StageFrame& Stage22Frame() { return gFrame; }

void SelectStage22Mode() { SetCurrentMode(&Stage22Mode); }

void InitStage22() {
    gMotionListName = StageModuleDataName(StageModuleData::MotionList, kStage);
    gFrame.motionListSymbol = FindStageData(gMotionListName.c_str()) != nullptr ? gMotionListName.c_str() : nullptr;
    Stage22PlayMode = TwoPlayerMode == 0 ? 1 : 0;
    Stage22TakeData();
    RunStageInit(gFrame);
    // The frame gives the stage the light-centre switch with the sorted queue;
    // the init turns the nearest point lights on for the queued land.
    LandPointLightMode = 1;
}

void FreeStage22() {
    RunStageFree();
    Stage22ForgetData();
    gBackgroundGroup[kLandUvSlot] = nullptr;
    gBackgroundGroup[kLandFlashSlot] = nullptr;
    gBackgroundGroup[9] = &gMarkerList;
}

void AddStage22PlayerMotions() { InstallStageMotions(StageFrameNow.motions); }

int32_t Stage22Exec() {
    const VxVector g = Gravity.direction;
    // The angles SetGravityAngles turns back into g, truncated toward zero.
    const float sx = g.z > 1.0f ? 1.0f : (g.z < -1.0f ? -1.0f : g.z);
    Gravity.angleX = crt::FloatToInt(std::asin(-sx) * kRadiansToAngleF);
    Gravity.angleZ = (g.x == 0.0f && g.y == 0.0f) ? 0 : crt::FloatToInt(std::atan2(g.x, -g.y) * kRadiansToAngleF);
    Gravity.axisCode = GravityAxisCodeOf(g);
    if (Stage22Manager == nullptr) {
        Task* task = CreateTaskWithWorks(kTaskWorkObject, 2, stg22::ObjSetManExec, "ObjSetManExec");
        if (task != nullptr) {
            task->destructor = stg22::ReleaseObjSetMan;
            Stage22Manager = task;
        }
    }
    return 0;
}

void stg22::ReleaseObjSetMan(Task* task) {
    if (Stage22Manager == task) Stage22Manager = nullptr;
}

void stg22::ObjSetManExec(Task* task) {
    if (task->child == nullptr) CreateTubeTransports(task);
    if (Stage22PlayMode != 1 || task->objectWork == nullptr) return;
    uint8_t& done = task->objectWork->character;
    const int m = LiveCounters.minutes, s = LiveCounters.seconds, f = LiveCounters.frames;
    if (m == 0 && s == 0 && f == 5) PlayVoice(0, kStage22VoiceStart);
    if (StageResultBytes[0] == 0 && s == 0 && f == 0) {
        if (m == 2) PlayVoice(0, kStage22VoiceTwoMinutes);
        else if ((done & 0x2) == 0 && m >= 4 && m % 2 == 0) PlayVoice(0, kStage22VoiceEvenMinutes);
    }
    if ((done & 0x1) == 0 && IsPlayerNearPoint(&kStage22HintPoints[0], kStage22HintRadius) != 0) {
        PlayVoice(0, kStage22VoiceFirstPoint);
        done |= 0x1;
    }
    if ((done & 0x2) == 0 && IsPlayerNearPoint(&kStage22HintPoints[1], kStage22HintRadius) != 0) {
        PlayVoice(0, kStage22VoiceSecondPoint);
        done |= 0x2;
    }
}

int32_t GravityDirectionIndexOf(const VxVector& g) {
    int32_t d = g.x > 0.9f ? 1 : 0;
    if (g.x < -0.9f) d = 0;
    if (g.y > 0.9f) d = 3;
    if (g.y < -0.9f) d = 2;
    if (g.z > 0.9f) d = 5;
    if (g.z < -0.9f) d = 4;
    return d;
}

int32_t IsInStage22GravityRoom(const VxVector& p) {
    return (-10410.0f < p.x && p.x < -8546.0f && -1442.0f < p.y && p.y < -475.0f && -3517.0f < p.z && p.z < -2292.0f)
               ? 1
               : 0;
}

bool Stage22PlateHolds(int row, const VxVector& point, const VxVector& gravity) {
    if (row < 0 || row >= kStage22KillPlateCount) return false;
    if (row == kStage22TurnedGravityPlate && !(gravity.y > -0.9f)) return false;
    MakePlateFrames();
    const VxObject* n = Stage22KillPlates[row].node;
    VxVector d = {point.x - n->pos[0], point.y - n->pos[1], point.z - n->pos[2]};
    VxVector local;
    vxTransformPoint(&gPlateFrames.unrotate[row], &local, &d);
    local.x /= n->scl[0];
    local.z /= n->scl[2];
    return local.x > -0.5f && local.x < 0.5f && local.y > -30.0f && local.y < 0.0f && local.z > -0.5f && local.z < 0.5f;
}

int32_t Stage22FindKillPlate(const VxVector& point, const VxVector& gravity) {
    for (int i = 0; i < kStage22KillPlateCount; ++i)
        if (Stage22PlateHolds(i, point, gravity)) return i;
    return -1;
}

int32_t Stage22KillPlateScan() {
    const ObjectWork* o = PlayerObjectWorks[0];
    if (o == nullptr || PlayerTasks[0] == nullptr) return -1;
    if (CurrentDeathZoneTask == nullptr || CurrentDeathZoneTask->child != nullptr) return -1;
    if ((o->flags & kPlayerFlagNoControl) != 0) return -1;
    const int32_t row = Stage22FindKillPlate(PlayerCentre(o), Gravity.direction);
    if (row >= 0) StartPlayerMissed(0);
    return row;
}

VxVector Stage22PlayerCentre() {
    const ObjectWork* o = PlayerObjectWorks[0];
    return o != nullptr ? PlayerCentre(o) : VxVector{0, 0, 0};
}

// The rows of stage data the stage names for the lookups of src/kernel/stage_data.h.
namespace {
// Its nine death zones (its music is StageModuleData::Music).
const StageDataNames kStageDataRow = {
    22, {nullptr, nullptr}, {nullptr, nullptr}, {nullptr, nullptr}, "korvaleDeathZones0022", nullptr};
// Seven paths without a routine of their own.
const StagePathNames kStagePathRow = {22, "korvalePaths0022", {}};
}  // namespace

// Stage 22's entry in the stage list.
extern const StageModule Stg22Module = {
    .mode = {"stg22", SelectStage22Mode, NoModeEpilog()}, .dataNames = &kStageDataRow, .paths = &kStagePathRow};
