#include "src/stg32/stg32.h"

#include <cmath>
#include <string>
#include <vector>

#include "platform/crt.h"
#include "port/qtx_datadll.h"
#include "port/vx_motion.h"
#include "port/vx_object.h"
#include "port/vx_texlist.h"
#include "port/vx_view.h"
#include "src/camera/camera.h"
#include "src/enemy/enemy_bomb.h"
#include "src/figure/brakkon/hunt_manager.h"
#include "src/kernel/game_flow.h"
#include "src/kernel/stage_module.h"
#include "src/land/land.h"
#include "src/land/land_mesh_indices.h"
#include "src/land/land_ground.h"
#include "src/land/landcoll.h"
#include "src/object/crash3d.h"
#include "src/object/ef_fog.h"
#include "src/object/ef_tint.h"
#include "src/object/o_gemstone.h"
#include "src/stagecommon/object_list.h"
#include "src/object/stage_lights.h"
#include "src/object/objects.h"
#include "src/land/path_data.h"
#include "src/land/pathctrl.h"
#include "src/player/player.h"
#include "src/player/player_miss.h"
#include "src/object/set.h"
#include "src/sound/sound.h"
#include "src/kernel/stage_data.h"
#include "src/stg32/stg32_data.h"
#include "src/stagecommon/stage_helpers.h"
#include "src/stagecommon/stage_land.h"
#include "src/stagecommon/stage_motions.h"
#include "src/stagecommon/stage_skeleton.h"
#include "src/stagecommon/space_backdrop.h"
#include "src/stagecommon/updrafts.h"
#include "src/stagecommon/light_effect.h"
#include "src/stg32/containers32.h"
#include "src/stg32/shutters32.h"
#include "src/stg32/small_kinds32.h"
#include "src/stg32/stg32_bg.h"
#include "src/stg32/stg32_kinds.h"
#include "src/stg32/stg32_landmod.h"
#include "src/stg32/stg32_meteo.h"
#include "src/kernel/texture.h"
#include "src/kernel/vx_sortqueue.h"
#include "src/kernel/world_freeze.h"
#include "src/kernel/say_once.h"

ModeDescriptor Stage32Mode = {
    {'S', 'T', 'G', '3', '2', ' ', ' ', ' '}, ModeKindPlay, InitStage32, FreeStage32, ExecStage32};

// Direction, then the diffuse and the ambient scale, then the colour.
const StageLight kStage32DefaultLights[2] = {
    {{0.3f, 0.1f, 1.0f}, 1.0f, 0.45f, {1.0f, 1.0f, 1.0f}},
    {{0.3f, 0.1f, 1.0f}, 0.5f, 0.43f, {1.0f, 1.0f, 1.0f}},
};

const char* const kStage32BackgroundTextureNames[kStage32BackgroundTextures] = {
    "bg32_space001", "bg32_space002", "bg32_space003", "bg32_space004", "bg32_space005", "bg32_space006",
    "bg32_space007", "bg32_space008", "meteo128_3",    "spacenbg128",   "spacenbg64",    "tx_danger001",
    "tx_danger002",  "tx_danger003",  "tx_danger004",  "tx_danger005",  "tx_danger006",  "tx_danger007",
    "tx_danger008",  "tx_danger009",  "tx_danger010",  "tx_danger011",  "tx_danger012",  "tx_danger013",
};

namespace {

constexpr int kStage = 32;
constexpr const char* kLog = "stg32";

bool PlayerHere(int p) { return PlayerTasks[p] != nullptr && PlayerObjectWorks[p] != nullptr; }

// ---- Object list ----

// Rows 0-64 and 83-87, 92 are the common objects and enemies, found by name (a
// kind the program does not have yet keeps to its range); rows 67 and 69 are
// the stage's meteors; the stage's own kinds (its tanks, containers, shutters
// and small kinds) take their loaders, rows 90 and 91 the updraft zones. The
// enemy rows whose kinds have no name yet, and the treasure hunters' stand,
// carry names of our own.
enum class Load : uint8_t { Common, Meteo, MeteoBig, RangeOnly, Updraft, Updraft2, Own };
struct RowSpec {
    const char* name;
    uint8_t workFlags;
    uint16_t flags;
    float range;  // units; squared in the row (0: the default range)
    Load load;
    TaskCallback own = nullptr;  // Load::Own: the stage's own loader
};
constexpr Load C = Load::Common, K = Load::Own;
const RowSpec kRows[kStage32ObjectRows] = {
    {"RING", 0x02, 0x0010, 0, C},
    {"RING_LINEAR", 0x02, 0x0020, 0, C},
    {"RING_CIRCLE", 0x02, 0x0020, 0, C},
    {"SPRA", 0x02, 0, 0, C},
    {"SPRB", 0x02, 0, 0, C},
    {"3SPRING", 0x02, 0, 0, C},
    {"BIGJUMP", 0x06, 0, 0, C},
    {"KASOKU", 0x02, 0, 0, C},
    {"SAVEPOINT", 0x0E, 0, 0, C},
    {"SWITCH", 0x02, 0, 0, C},
    {"ITEMBOX", 0x02, 0x0030, 0, C},
    {"ITEMBOXAIR", 0x02, 0x0030, 0, C},
    {"ITEMBOXBALLOON", 0x02, 0x0030, 0, C},
    {"LEVUPDAI", 0x02, 0, 0, C},
    {"GOALRING", 0x02, 0x0001, 1100, C},
    {"GEMSTONE", 0x02, 0x0084, 0, C},
    {"UDREEL", 0x02, 0, 0, C},
    {"ORI", 0x02, 0x0001, 1000, C},
    {"DYNAMITE", 0x02, 0x0005, 400, C},
    {"CONTWOOD", 0x02, 0x0001, 600, C},
    {"CONTIRON", 0x02, 0x0001, 600, C},
    {"ROCKET", 0x06, 0, 0, C},
    {"ROCKETMISSSILE", 0x06, 0, 0, C},
    {"SCHBOX", 0x02, 0, 0, C},
    {"HINTBOX", 0x02, 0, 0, C},
    {"MSGER", 0x03, 0x0001, 300, C},
    {"SSS", 0x03, 0, 0, C},
    {"SOLIDBOX", 0x02, 0x0001, 500, C},
    {"DMYOBJ", 0x02, 0, 0, C},
    {"SOAP SW", 0x02, 0, 0, C},
    {"SKULL", 0x02, 0, 0, C},
    {"PSKULL", 0x03, 0, 0, C},
    {"POMUPIPE", 0x02, 0, 0, C},
    {"MINIMAL", 0x02, 0, 0, C},
    {"WSMMLS", 0x02, 0, 0, C},
    {"CONTPOMU", 0x02, 0, 0, C},
    {"STOPLSD", 0x02, 0, 0, C},
    {"BRAKDAI", 0x06, 0x0001, 1000, C},
    {"VAZEDID", 0x06, 0, 0, C},
    {"KDWARPHOLE", 0x02, 0x0004, 0, C},
    {"KDDOOR", 0x06, 0, 0, C},
    {"KDITEMBOX", 0x02, 0x0030, 0, C},
    {"KDDRNGL", 0x02, 0x0020, 0, C},
    {"KDDRNGC", 0x02, 0x0020, 0, C},
    {"KDSPRING", 0x02, 0, 0, C},
    {"KDSPRINGB", 0x02, 0, 0, C},
    {"SPHERE", 0x02, 0, 0, C},
    {"CCYL", 0x02, 0, 0, C},
    {"CCUBE", 0x02, 0, 0, C},
    {"CWALL", 0x02, 0, 0, C},
    {"CCIRCLE", 0x02, 0, 0, C},
    {"MODMOD", 0x02, 0, 0, C},
    {"EFFOBJ0", 0x02, 0, 0, C},
    {"EFLENSF0", 0x02, 0x0002, 0, C},
    {"BUNCHIN", 0x06, 0, 0, C},
    {"IRONBALL2", 0x02, 0, 0, C},
    {"E STG32 A", 0x02, 0x0004, 0, C},
    {"E GOLD", 0x02, 0x0004, 0, C},
    {"E STG32 B", 0x02, 0x0004, 0, C},
    {"E PATH", 0x02, 0x0005, 700, C},
    {"E STG32 C", 0x02, 0x0004, 0, C},
    {"LINKLINK", 0x02, 0, 0, C},
    {"LIGHT SW", 0x02, 0, 0, C},
    {"STOPLOCKON", 0x02, 0x0001, 800, C},
    {"E STG32 D", 0x02, 0x0004, 0, C},
    {"TANK", 0x02, 0x0001, 500, K, &stg32::LoadStage32Tank},
    {"AIRCONT", 0x06, 0x0001, 1500, K, &stg32::LoadAirCont},
    {"METEO", 0x02, 0x0001, 800, Load::Meteo},
    {"MDCONTBOX", 0x02, 0x0001, 1500, K, &stg32::LoadMdContBox},
    {"METEOBIG", 0x03, 0x0001, 700, Load::MeteoBig},
    {"BAR", 0x02, 0x0001, 600, K, &stg32::LoadBar},
    {"STAGE", 0x06, 0x0001, 1500, K, &stg32::LoadStageFloor},
    {"BORING", 0x02, 0x0001, 600, K, &stg32::LoadBoring},
    {"BLINE", 0x02, 0x0001, 2000, K, &stg32::LoadBline},
    {"BIGSHUTTER", 0x02, 0x0001, 3000, K, &stg32::LoadBigShutter},
    {"FENCE", 0x02, 0x0001, 500, K, &stg32::LoadFence},
    {"METEOSHUT", 0x06, 0x0001, 1500, K, &stg32::LoadMeteoShut},
    {"DMARK", 0x06, 0x0001, 600, K, &stg32::LoadDmark},
    {"POLE", 0x02, 0x0001, 600, K, &stg32::LoadPole},
    {"IRON3", 0x02, 0x0001, 500, K, &stg32::LoadIron3},
    {"SOLID3", 0x02, 0x0001, 500, K, &stg32::LoadSolid3},
    {"PIC", 0x03, 0, 0, K, &stg32::LoadPic},
    {"O HAZ BOMB", 0x02, 0, 0, K, &stg32::LoadHazBomb},
    {"SG_ITEMBOX", 0x02, 0x0031, 300, C},
    {"SG_RING", 0x02, 0x0011, 300, C},
    {"SG_SPRA", 0x02, 0x0001, 300, C},
    {"SG_SPRB", 0x02, 0x0001, 300, C},
    {"SG_SEARCHBOX", 0x02, 0x0001, 300, C},
    {"MDCONTWOOD", 0x02, 0, 0, K, &stg32::LoadMdContWood},
    {"LIGHTEFF", 0x02, 0, 0, K, &LoadLightEff},
    {"WIND", 0x02, 0x0001, 1000, Load::Updraft},
    {"WIND2", 0x02, 0x0001, 1000, Load::Updraft2},
    {"E STG32 E", 0x02, 0x0004, 0, C},
};

ObjectListRow gRows[kStage32ObjectRows] = {};
ObjectList gObjectList = {0, nullptr};

TaskCallback LoadOf(const RowSpec& r) {
    switch (r.load) {
        case Load::Common: return FindObjectLoadFunction(r.name);
        case Load::Meteo: return &LoadMeteo;
        case Load::MeteoBig: return &LoadMeteoBig;
        case Load::Updraft: return &LoadUpdraftZone;
        case Load::Updraft2: return &LoadUpdraftZone2;
        case Load::Own: return r.own != nullptr ? r.own : &PlaceholderObjectExec;
        case Load::RangeOnly: break;
    }
    return &PlaceholderObjectExec;
}

void BuildObjectList() {
    if (gObjectList.rows != nullptr) return;
    for (int i = 0; i < kStage32ObjectRows; ++i) {
        const RowSpec& r = kRows[i];
        gRows[i] = {r.workFlags, 2, r.flags, r.range * r.range, LoadOf(r), r.name};
    }
    gObjectList = {kStage32ObjectRows, gRows};
}

// ---- Effect table: ids 0x00-0x0A cues 0-10 of slot 5, id 0x0B cue 0 of slot 6 ----

constexpr SeEntry Row(int8_t slot, int16_t cue) { return {slot, 0, 0, 0, cue, 0}; }
const SeEntry kSeRows[kStage32SeRows] = {
    Row(5, 0), Row(5, 1), Row(5, 2), Row(5, 3), Row(5, 4),  Row(5, 5),
    Row(5, 6), Row(5, 7), Row(5, 8), Row(5, 9), Row(5, 10), Row(6, 0),
};
const SeTable kSeTable = {kStage32SeRows, kSeRows};

// ---- Texture tables ----

constexpr uint32_t kObjTextures = 31, kBgTextures = 24, kTexCapacity = 64;
VxTexName gObjTexStg32[kObjTextures] = {};
VxTexName gEffTexCommon[kTexCapacity] = {};
VxTexName gObjTexCommon[kTexCapacity] = {};
VxTexName gBgTex32[kBgTextures] = {
#define N32(i)                                   \
    {                                            \
        kStage32BackgroundTextureNames[i], 0, {} \
    }
    N32(0),  N32(1),  N32(2),  N32(3),  N32(4),  N32(5),  N32(6),  N32(7),  N32(8),  N32(9),  N32(10), N32(11),
    N32(12), N32(13), N32(14), N32(15), N32(16), N32(17), N32(18), N32(19), N32(20), N32(21), N32(22), N32(23),
#undef N32
};
// Stand in for "texlist_landtx32_ma" and "_uv" when the data module lacks
// them, so that the table still reaches its later pairs.
VxTexName gMaStandIn[kTexCapacity] = {};
VxTexName gUvStandIn[kTexCapacity] = {};
VxTexlist gLists[6] = {{gObjTexStg32, kObjTextures}, {gEffTexCommon, kTexCapacity}, {gObjTexCommon, kTexCapacity},
                       {gBgTex32, kBgTextures},      {gMaStandIn, kTexCapacity},    {gUvStandIn, kTexCapacity}};
constexpr int kMaPair = 3, kUvPair = 4, kLandPair = 5;
// "objtex_stg32", "efftex_common", "objtex_common", "landtx32_ma", "landtx32_uv",
// the ground's list (bound only), then the end.
TexlistPair gObjectTextures[7] = {{"objtex_stg32", &gLists[0]},
                                  {"efftex_common", &gLists[1]},
                                  {"objtex_common", &gLists[2]},
                                  {"landtx32_ma", &gLists[4]},
                                  {"landtx32_uv", &gLists[5]},
                                  {nullptr, nullptr},
                                  {nullptr, nullptr}};
// "bgtex32", the ground's list (bound only), then the end.
TexlistPair gBackgroundTextures[3] = {{"bgtex32", &gLists[3]}, {nullptr, nullptr}, {nullptr, nullptr}};
// The background's lists: the backdrop's four, then the "_tani" list (a
// missing one is left out: a null ends the group).
TexlistGroupEntry gBackgroundGroup[6] = {};
TexlistTableEntry gBackgroundGroups[2] = {gBackgroundGroup, nullptr};
// The footprints' two textures are taken by name from "objtex_stg32".
TexlistGroupEntry gObjectGroup[2] = {};
TexlistTableEntry gObjectGroups[2] = {gObjectGroup, nullptr};

void BindTextures(VxTexlist* land) {
    VxTexlist* ma = TakeStageTexlist(kLog, "texlist_landtx32_ma", "a blank stand-in list takes its place");
    VxTexlist* uv = TakeStageTexlist(kLog, "texlist_landtx32_uv", "a blank stand-in list takes its place");
    gObjectTextures[kMaPair].list = ma != nullptr ? ma : &gLists[4];
    gObjectTextures[kUvPair].list = uv != nullptr ? uv : &gLists[5];
    gBackgroundTextures[1] = {nullptr, land};
    gObjectGroup[0] = FootprintTexlist();
    Stage32TakeBgData();
    Stg32TakeMeteorLooks();
    TakeSpaceBackdrop(kLog);
    int n = 0;
    for (SpacePart p : {SpacePart::NebulaB, SpacePart::NebulaD, SpacePart::TreeA, SpacePart::BeltC})
        if (VxTexlist* l = SpaceBackdropTexlist(p)) gBackgroundGroup[n++] = l;
    if (Stage32BgDataNow.texTani != nullptr) gBackgroundGroup[n++] = Stage32BgDataNow.texTani;
    for (; n < 6; ++n) gBackgroundGroup[n] = nullptr;
}

const char* StageTrack() { return FindStageModuleString(StageModuleData::Music, kStage); }
const char* Bank() { return StageBankName(kStage); }

// The stage's one path.
void StartPaths() {
    static const PathControl kControls[1] = {PathControl::None};
    const char* name = Stg32DataName(Stg32Data::Paths);
    const PathRecord* const* paths = TakePathList(FindStageData(name), kControls, 1);
    if (paths == nullptr) {
        SayOnce(std::string(kLog) + ": " + name + " is not in the data module: the stage runs without its path\n");
        static const PathRecord* const kNoPaths[1] = {nullptr};
        paths = kNoPaths;
    }
    StartManagePath(paths);
}

const DeathZoneEntry* DeathZones() {
    const char* name = Stg32DataName(Stg32Data::DeathZones);
    const DeathZoneEntry* zones = TakeDeathZoneList(FindStageData(name));
    if (zones == nullptr)
        SayOnce(std::string(kLog) + ": " + name + " is not in the data module: the stage runs without it\n");
    return zones;
}

// ---- The common hooks besides the frame's ring loss and item panel: the
// sparkle, the piece's load, the piece-found sign and the water ripple ----

constexpr int kHookSlots[] = {kHookSparkle, 3, kHookHuntPieceFound, kHookWaterRipple};
StageHookFill gHooks{};
void InstallHooks() { FillStageObjectHooks(&gHooks, kHookSlots, int(sizeof kHookSlots / sizeof kHookSlots[0])); }
void ReleaseHooks() { ReleaseStageObjectHooks(&gHooks); }

// ---- Stage motion: {86, 62 nodes, the stage data's motion}, then the end ----

StageExtraMotion gMotion{kStage32MotionId, kStage32MotionNodes, {}, false};

// ---- The ground and its layers ----

LandTable* gGround = nullptr;
// Bit 0 of every switchable entry as the init found it (one byte an entry).
std::vector<uint8_t> gSolidAtInit;

bool Switchable(const LandEntry& e) { return (e.attributes & (kStage32UpperLayer | kStage32LowerLayer)) != 0; }

// The ground as the land step took it: a table whose entries lie in the data
// module, or none (said once).
LandTable* TakeGround() {
    auto* table = static_cast<LandTable*>(QTX_GetDataDllSymbol("objLandTable0032"));
    if (table == nullptr || !InsideDataModule(table, sizeof *table) || table->entryCount < 0 ||
        (table->entryCount > 0 && !InsideDataModule(table->entries, sizeof(LandEntry) * size_t(table->entryCount)))) {
        SayOnce(std::string(kLog) +
                ": objLandTable0032 is not in the data module: the ground layers and the ground's "
                "fireballs rest\n");
        return nullptr;
    }
    return table;
}

void SaveGroundBits() {
    gSolidAtInit.clear();
    if (gGround == nullptr) return;
    gSolidAtInit.resize(size_t(gGround->entryCount));
    for (int i = 0; i < gGround->entryCount; ++i)
        gSolidAtInit[size_t(i)] = uint8_t(gGround->entries[i].attributes & kLandSolid);
}

void RestoreGroundBits() {
    if (gGround != nullptr && gSolidAtInit.size() == size_t(gGround->entryCount))
        for (int i = 0; i < gGround->entryCount; ++i) {
            LandEntry& e = gGround->entries[i];
            if (Switchable(e)) e.attributes = (e.attributes & ~kLandSolid) | gSolidAtInit[size_t(i)];
        }
    gSolidAtInit.clear();
    gGround = nullptr;
}

void SwitchGroundLayers() {
    if (gGround == nullptr || PlayerTasks[1] != nullptr || !PlayerHere(0)) return;
    const Stage32Layers layers = Stage32LayersFor(PlayerObjectWorks[0]->pos);
    for (int i = 0; i < gGround->entryCount; ++i) {
        LandEntry& e = gGround->entries[i];
        if (!Switchable(e)) continue;
        const bool solid = e.centreY > kStage32LayerHeight ? layers.upper : layers.lower;
        e.attributes = solid ? (e.attributes | kLandSolid) : (e.attributes & ~kLandSolid);
    }
}

// ---- The exec's spawners ----

Task* MakeWorkTask(TaskCallback exec, const char* name) {
    Task* task = CreateTaskWithWorks(kTaskWorkObject, 2, exec, name);
    if (task != nullptr && task->objectWork == nullptr) {
        FreeTask(task);
        return nullptr;
    }
    return task;
}

void FallingPlayerBurst() {
    if (!PlayerHere(0) || CurrentDeathZoneTask == nullptr || CurrentDeathZoneTask->child == nullptr) return;
    if (!(crt::Rand01() > 0.5f)) return;
    PlayerVelocityWork* w = PlayerVelocityWorks[0];
    const VxVector v = w != nullptr ? PlayerVelocityOf(w)->velocity : VxVector{0, 0, 0};
    SpawnExplosionParticle(&PlayerObjectWorks[0]->pos, &v, 3.0f + 3.5f * crt::Rand01());
}

void MeteorStreak() {
    const CameraState* camera = CameraStates[0];
    if (camera == nullptr) return;
    if (!(crt::Rand01() < 0.1f) || Stage32MeteorFallCount >= kStage32MaxMeteorFalls) return;
    VxVector point = {3000.0f + 500.0f * crt::Rand01(), 2500.0f, 0.0f};
    const int32_t turn = int32_t(crt::Rand01() * 720.0f * 65536.0f / 360.0f);
    VxMatrix m;
    vxIdentityMatrix(&m);
    if (turn != 0) vxRotateY(&m, turn);
    VxVector turned;
    vxTransformPoint(&m, &turned, &point);
    point = {turned.x + camera->eye.x, turned.y + camera->eye.y, turned.z + camera->eye.z};
    Task* task = MakeWorkTask(&ObjectMeteoFall_stg32, "ObjectMeteoFall_stg32");
    if (task == nullptr) return;
    ObjectWork* o = task->objectWork;
    o->pos = point;
    o->scale.y = -50.0f;
    o->scale.z = 40.0f * (2.0f * crt::Rand01() - 1.0f);
    o->scale.x = 40.0f * (2.0f * crt::Rand01() - 1.0f);
    o->ang.z = 100;
}

// From the target P: the start O 1300 out from the y axis in P's direction
// and 1000 above P (a random one near the axis), the end 20 short of P, and
// the fireball's task.
void LaunchFireBall(const VxVector& p, bool burst) {
    const float h = std::sqrt(p.x * p.x + p.z * p.z);
    VxVector o;
    if (h > 1.0f) {
        o = {1300.0f * p.x / h, p.y + 1000.0f, 1300.0f * p.z / h};
    } else {
        o.x = 2600.0f * (crt::Rand01() - 0.5f);
        o.y = p.y + 1000.0f;
        o.z = 2600.0f * (crt::Rand01() - 0.5f);
    }
    const VxVector d = {p.x - o.x, p.y - o.y, p.z - o.z};
    const float l = std::sqrt(d.x * d.x + d.y * d.y + d.z * d.z);
    // The start lies 1000 above the target, so the length is never below that.
    const float k = l > 0.0f ? (l - 20.0f) / l : 0.0f;
    const VxVector e = {o.x + d.x * k, o.y + d.y * k, o.z + d.z * k};
    Task* task = MakeWorkTask(&ObjectFireBall, "ObjectFireBall");
    if (task == nullptr) return;
    ObjectWork* w = task->objectWork;
    w->pos = o;
    w->scale = e;
    if (burst) w->nextAction = 1;
}

void FireBallNearPlayer() {
    if (PlayerTasks[1] != nullptr || !PlayerHere(0) || Stage32FireBallCount >= kStage32MaxFireBalls) return;
    if (!(crt::Rand01() < 0.1f)) return;
    const VxVector& at = PlayerObjectWorks[0]->pos;
    LandSurroundQuery q{};
    q.point.y = at.y + 100.0f * (crt::Rand01() - 0.5f) + 10.0f;
    q.point.x = at.x + 500.0f * (crt::Rand01() - 0.5f);
    q.point.z = at.z + 500.0f * (crt::Rand01() - 0.5f);
    FindSurroundingSurfaces(&q);
    const int k = int(55.0f * crt::Rand01()) % 6;
    const LandSurfaceHit& hit = q.hits[k];
    if (hit.found == 0 || hit.normal.y < 0.0f) return;
    VxVector p = q.point;
    if (k < 2) p.x = hit.value;
    else if (k < 4) p.y = hit.value;
    else p.z = hit.value;
    LaunchFireBall(p, (hit.attributes & 0x20u) == 0);
}

// The vertices a collision model's mesh sets use (the highest index plus
// one), every index read inside the data module; 0 when none or unsound.
int32_t CollisionVertexCount(const LandCollisionModel* model) {
    int32_t top = -1;
    if (!ForEachCollisionMeshIndex(model, [&](uint16_t index) {
            top = index > top ? index : top;
            return true;
        }))
        return 0;
    const int32_t count = top + 1;
    return count > 0 && InsideDataModule(model->vertices, sizeof(VxVector) * size_t(count)) ? count : 0;
}

// The ground spawner's rests are said once a stage run.
bool gSaidNoCandidates = false, gSaidNoVertices = false;

void FireBallOntoGround() {
    if (!PlayerHere(0) || PlayerTasks[1] != nullptr || gGround == nullptr) return;
    const int32_t n = gGround->entryCount, v = gGround->visibleCount;
    // Only the entries past the visible count take part: none, or a visible
    // count beyond the table, gives no candidate.
    if (v < 0 || v >= n) {
        SayOnce(gSaidNoCandidates,
                std::string(kLog) +
                    ": objLandTable0032 has no entries past its visible count: the ground's fireballs rest\n");
        return;
    }
    if (!(crt::Rand01() < 0.003f)) return;
    const LandEntry& e = gGround->entries[v + int32_t(StageFrameCounter % uint32_t(n - v))];
    if ((e.attributes & kLandSolid) == 0) return;
    const VxObject* node = e.object;
    if (node == nullptr || !InsideDataModule(node, sizeof *node)) return;
    const auto* model = static_cast<const LandCollisionModel*>(node->model);
    const int32_t count = CollisionVertexCount(model);
    if (count <= 0) {
        SayOnce(gSaidNoVertices,
                std::string(kLog) + ": a ground entry's model has no vertices: it sends no fireball\n");
        return;
    }
    const int32_t index = int32_t(3.0f * crt::Rand01() * float(count)) % count;
    VxMatrix m;
    vxIdentityMatrix(&m);
    vxTranslate(&m, node->pos[0], node->pos[1], node->pos[2]);
    if (node->ang[2] != 0) vxRotateZ(&m, node->ang[2]);
    if (node->ang[1] != 0) vxRotateY(&m, node->ang[1]);
    if (node->ang[0] != 0) vxRotateX(&m, node->ang[0]);
    VxVector p;
    vxTransformPoint(&m, &p, &model->vertices[index]);
    LaunchFireBall(p, (e.attributes & 0x20u) == 0);
}

// ---- The frame ----

void Extras() {
    // The queued land lit by its nearest point lights (the queue flag).
    if (gGround != nullptr) LandPointLightMode = 1;
    if (Task* bg = StageFrameNow.backgroundTask) {
        Stage32BgTask = bg;
        CreateObjectAsiato(bg, 0);
        if (PlayerTasks[1] != nullptr) CreateObjectAsiato(bg, 1);
    }
    AddStage32PlayerMotions();
    // The treasure hunt: the hint key rows and the piece placements.
    int32_t hintRows = 0;
    const HuntHintRow* hints = FindStageHuntHintRows(kStage, &hintRows);
    if (hints != nullptr) {
        HuntHintRows = hints;
        HuntHintRowCount = hintRows;
    } else {
        SayOnce(std::string(kLog) + ": the hint key table is not in the stage data: no hints\n");
    }
    LoadHuntStageData(kStage);
    CreateLandModChg(TakeStageLandSet(kLog, "objLandTable0032_ma"));
    LoadEnemyBombTextures();
    CrashDebrisSettings = {0.99f, 0.03f, 90, 30.0f};
}

void OwnFree() {
    RemoveStage32PlayerMotions();
    ReleaseHuntStageData();
    HuntHintRows = nullptr;
    HuntHintRowCount = 0;
    RestoreGroundBits();
    ForgetSpaceBackdrop();
    Stage32ForgetBgData();
    Stg32ForgetMeteorLooks();
    for (TexlistGroupEntry& l : gBackgroundGroup) l = nullptr;
    gObjectTextures[kMaPair].list = &gLists[4];
    gObjectTextures[kUvPair].list = &gLists[5];
    gBackgroundTextures[1] = {nullptr, nullptr};
}

StageFrame MakeFrame() {
    StageFrame f{};
    f.stage = kStage;
    f.logName = kLog;
    f.sortQueueCapacity = kStage32SortQueue;
    f.objectTextures = gObjectTextures;
    f.landPair = kLandPair;
    f.objectGroups = gObjectGroups;
    f.backgroundTextures = gBackgroundTextures;
    f.backgroundGroups = gBackgroundGroups;
    f.setMinimumEntries = 2048;
    f.objectList = Stage32ObjectList;
    f.defaultLights[0] = &kStage32DefaultLights[0];
    f.defaultLights[1] = &kStage32DefaultLights[1];
    f.lightFile = "stg32_light.bin";
    f.stageTrack = StageTrack;
    f.startPaths = StartPaths;
    f.backgroundExec = stg32::BgExec;
    f.backgroundDisplay = Stage32BgDisplay;
    f.backgroundSortedDisplay = Stage32BgSortedDisplay;
    f.installHooks = InstallHooks;
    f.releaseHooks = ReleaseHooks;
    f.fog = StageFogChoice::StartTask;
    f.fogFile = "stg32_fog.bin";
    f.objectLightManager = false;
    f.messages = "mh0032";
    f.hintMessages = "eh0032";
    f.hintBoxes = "bh0032";
    f.bank = Bank;
    f.seTable = &kSeTable;
    f.extras = Extras;
    f.ownFree = OwnFree;
    f.order = StageFrameOrder::Skeleton;
    f.findDeathZones = DeathZones;
    f.runWithoutLand = true;
    f.bindTextures = BindTextures;
    f.music = StageMusicChoice::SetAndPlay;
    f.backgroundRelease = Stage32BgDestructor;
    return f;
}
StageFrame gFrame = MakeFrame();

}  // namespace

Stage32Layers Stage32LayersFor(const VxVector& p) {
    if (p.y > kStage32LayerHeight) return {true, false};
    const bool shaft = std::fabs(p.x) < kStage32ShaftHalf && std::fabs(p.z) < kStage32ShaftHalf;
    return {false, !shaft};
}

const ObjectList* Stage32ObjectList() {
    BuildObjectList();
    return &gObjectList;
}
const SeTable* Stage32SeTable() { return &kSeTable; }
const StageFrame& Stage32Frame() { return gFrame; }
LandTable* Stage32Ground() { return gGround; }

void SelectStage32Mode() { SetCurrentMode(&Stage32Mode); }

void InitStage32() {
    gSaidNoCandidates = gSaidNoVertices = false;
    gGround = TakeGround();
    SaveGroundBits();
    RunStageInit(gFrame);
}

void FreeStage32() {
    RunStageFree();
    // A free without a built stage still gives the ground back.
    RestoreGroundBits();
}

void AddStage32PlayerMotions() { AddStageExtraMotion(&gMotion, kStage, kLog); }

void RemoveStage32PlayerMotions() { RemoveStageExtraMotion(&gMotion); }

int32_t ExecStage32() {
    SwitchGroundLayers();
    FallingPlayerBurst();
    MeteorStreak();
    FireBallNearPlayer();
    FireBallOntoGround();
    return 0;
}

// The containers other stages' lists load by name (FindObjectLoadFunction).
constexpr StageObjectLoad kStg32SharedLoads[] = {
    {"AIRCONT", &stg32::LoadAirCont},    {"IRON3", &stg32::LoadIron3},           {"SOLID3", &stg32::LoadSolid3},
    {"O HAZ BOMB", &stg32::LoadHazBomb}, {"MDCONTWOOD", &stg32::LoadMdContWood},
};

// Stage 32's entry in the stage list.
extern const StageModule Stg32Module = {.mode = {"stg32", SelectStage32Mode, NoModeEpilog()},
                                        .objectLoads = kStg32SharedLoads,
                                        .objectLoadCount = int32_t(std::size(kStg32SharedLoads))};
