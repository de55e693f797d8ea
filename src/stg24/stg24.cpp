#include "src/stg24/stg24.h"

#include <cmath>
#include <cstdio>
#include <string>

#include "platform/win_debug.h"
#include "port/qtx_datadll.h"
#include "port/vx_motion.h"
#include "port/vx_state.h"
#include "port/vx_texlist.h"
#include "port/vx_view.h"
#include "src/kernel/stage_module.h"
#include "src/sound/adx.h"
#include "src/enemy/explosion/explosion.h"
#include "src/kernel/file_ctl.h"
#include "src/kernel/game_flow.h"
#include "src/land/land.h"
#include "src/object/ef_fog.h"
#include "src/object/ef_ground.h"
#include "src/object/o_asioto.h"
#include "src/stagecommon/object_list.h"
#include "src/object/stage_lights.h"
#include "src/object/objects.h"
#include "src/land/pathctrl.h"
#include "src/player/player.h"
#include "src/player/player_miss.h"
#include "src/player/player_service.h"
#include "src/object/set.h"
#include "src/sound/sound.h"
#include "src/kernel/stage_data.h"
#include "src/stagecommon/stage_helpers.h"
#include "src/stagecommon/stage_motions.h"
#include "src/stagecommon/bridges.h"
#include "src/stagecommon/capsule_bomb.h"
#include "src/stagecommon/ditch.h"
#include "src/stagecommon/laser_fence.h"
#include "src/stagecommon/stage_skeleton.h"
#include "src/stagecommon/station_shutter.h"
#include "src/stagecommon/security_cameras.h"
#include "src/stagecommon/sliding_container.h"
#include "src/stg24/lamps24.h"
#include "src/stg24/hatches.h"
#include "src/stg24/machine_wind.h"
#include "src/stg24/o_gun.h"
#include "src/stg24/o_reactor.h"
#include "src/stg24/o_tank.h"
#include "src/stg24/stg24_bg.h"
#include "src/stg24/stg24_steps.h"
#include "src/kernel/texture.h"
#include "src/kernel/vx_sortqueue.h"

ModeDescriptor Stage24Mode = {
    {'S', 'T', 'G', '2', '4', ' ', ' ', ' '}, ModeKindPlay, InitStage24, FreeStage24, Stage24Exec};

// Direction, then the diffuse and the ambient scale, then the colour.
const StageLight kStage24DefaultLights[2] = {
    {{0.3f, 0.1f, 1.0f}, 1.0f, 0.45f, {1.0f, 1.0f, 1.0f}},
    {{0.3f, 0.1f, 1.0f}, 0.5f, 0.43f, {1.0f, 1.0f, 1.0f}},
};

Task* Stage24Manager = nullptr;

const char* const kStage24BackgroundTextureNames[kStage24BackgroundTextures] = {
    "spacenbg128",      "spacenbg64",       "land24_uv001",     "land24_uv002",     "land24_uv003",
    "land24_uv004",     "land24_uv005",     "land24_poison001", "land24_poison002", "land24_poison003",
    "land24_poison004", "land24_poison005", "land24_poison006", "land24_poison007", "land24_poison008",
    "land24_poison009", "land24_poison010", "land24_poison011", "land24_poison012", "land24_poison013",
};

namespace {

constexpr int kStage = 24;

// The bridges and decorations: the rails under the deck stay when it falls;
// the fall sounds effect 8.
const BridgeStage kStage24Bridges = {kStage, BridgeRails::UnderDeck, KazObjLayout::Eight, false, 8, nullptr};
void LoadBridge24(Task* task) { LoadObjectBridge(task, kStage24Bridges); }
void LoadBridgeDyna24(Task* task) { LoadObjectBridgeDyna(task, kStage24Bridges); }
void LoadKazObj24(Task* task) { LoadObjectKazObj(task, kStage24Bridges); }

// ---- Object list ----

// Rows 0-64 are the common objects and enemies, found by name (a kind the
// program does not have yet keeps to its range); rows 65-92 are the stage's
// own kinds, which keep to their range until the program has them. The enemy
// rows whose kinds have no name yet carry names of our own.
struct RowSpec {
    const char* name;
    uint8_t workFlags;
    uint16_t flags;
    float spawn;  // the spawn distance (0: the default range)
    bool common;
    TaskCallback own = nullptr;  // the stage's own kind's loader (null: the placeholder)
};
constexpr float Sq(float d) { return d * d; }
const RowSpec kRows[kStage24ObjectRows] = {
    {"RING", 0x02, 0x0010, 0, true},
    {"RING_LINEAR", 0x02, 0x0020, 0, true},
    {"RING_CIRCLE", 0x02, 0x0020, 0, true},
    {"SPRA", 0x02, 0, 0, true},
    {"SPRB", 0x02, 0, 0, true},
    {"3SPRING", 0x02, 0, 0, true},
    {"BIGJUMP", 0x06, 0, 0, true},
    {"KASOKU", 0x02, 0, 0, true},
    {"SAVEPOINT", 0x0E, 0, 0, true},
    {"SWITCH", 0x02, 0, 0, true},
    {"ITEMBOX", 0x02, 0x0030, 0, true},
    {"ITEMBOXAIR", 0x02, 0x0030, 0, true},
    {"ITEMBOXBALLOON", 0x02, 0x0030, 0, true},
    {"LEVUPDAI", 0x02, 0, 0, true},
    {"GOALRING", 0x02, 0x0001, 1100, true},
    {"GEMSTONE", 0x02, 0x0004, 0, true},
    {"UDREEL", 0x02, 0, 0, true},
    {"ORI", 0x02, 0x0001, 1000, true},
    {"DYNAMITE", 0x02, 0x0005, 400, true},
    {"CONTWOOD", 0x02, 0x0001, 600, true},
    {"CONTIRON", 0x02, 0x0001, 600, true},
    {"ROCKET", 0x06, 0, 0, true},
    {"ROCKETMISSSILE", 0x06, 0, 0, true},
    {"SCHBOX", 0x02, 0, 0, true},
    {"HINTBOX", 0x02, 0, 0, true},
    {"MSGER", 0x03, 0x0001, 300, true},
    {"SSS", 0x03, 0, 0, true},
    {"SOLIDBOX", 0x02, 0x0001, 500, true},
    {"DMYOBJ", 0x02, 0, 0, true},
    {"SOAP SW", 0x02, 0, 0, true},
    {"SKULL", 0x02, 0, 0, true},
    {"PSKULL", 0x03, 0, 0, true},
    {"POMUPIPE", 0x02, 0, 0, true},
    {"MINIMAL", 0x02, 0, 0, true},
    {"WSMMLS", 0x02, 0, 0, true},
    {"CONTPOMU", 0x02, 0, 0, true},
    {"STOPLSD", 0x02, 0, 0, true},
    {"BRAKDAI", 0x06, 0x0001, 1000, true},
    {"VAZEDID", 0x06, 0, 0, true},
    {"KDWARPHOLE", 0x02, 0x0004, 0, true},
    {"KDDOOR", 0x06, 0, 0, true},
    {"KDITEMBOX", 0x02, 0x0030, 0, true},
    {"KDDRNGL", 0x02, 0x0020, 0, true},
    {"KDDRNGC", 0x02, 0x0020, 0, true},
    {"KDSPRING", 0x02, 0, 0, true},
    {"KDSPRINGB", 0x02, 0, 0, true},
    {"SPHERE", 0x02, 0, 0, true},
    {"CCYL", 0x02, 0, 0, true},
    {"CCUBE", 0x02, 0, 0, true},
    {"CWALL", 0x02, 0, 0, true},
    {"CCIRCLE", 0x02, 0, 0, true},
    {"MODMOD", 0x02, 0, 0, true},
    {"EFFOBJ0", 0x02, 0, 0, true},
    {"EFLENSF0", 0x02, 0x0002, 0, true},
    {"BUNCHIN", 0x06, 0, 0, true},
    {"IRONBALL2", 0x02, 0, 0, true},
    {"E STG24 A", 0x02, 0x0004, 0, true},
    {"E GOLD", 0x02, 0x0004, 0, true},
    {"E STG24 B", 0x02, 0x0004, 0, true},
    {"E PATH", 0x02, 0x0005, 700, true},
    {"E STG24 C", 0x02, 0x0004, 0, true},
    {"LINKLINK", 0x02, 0, 0, true},
    {"LIGHT SW", 0x02, 0, 0, true},
    {"STOPLOCKON", 0x02, 0x0001, 800, true},
    // Carries its 800 without flag 1, so the range is not used.
    {"E STG24 D", 0x02, 0x0004, 800, true},
    {"BRIDGE", 0x06, 0x0001, 800, false, &LoadBridge24},
    {"HATCH_A", 0x06, 0x0001, 800, false, &stg24::LoadObjectHatchA},
    {"HATCH_B", 0x06, 0x0001, 800, false, &stg24::LoadObjectHatchB},
    {"STEP", 0x06, 0x0001, 600, false, &stg24::LoadObjectStep},
    {"WIND", 0x02, 0x0001, 1000, false, &stg24::LoadObjectWind},
    {"WIND2", 0x02, 0x0001, 1000, false, &stg24::LoadObjectWind2},
    {"BRIDGE_DYNA", 0x06, 0x0001, 800, false, &LoadBridgeDyna24},
    {"DORYOKURO", 0x06, 0x0001, 1000, false, &stg24::LoadObjectReactor},
    {"SHUTTER", 0x02, 0, 0, false, &station_shutter::LoadObjectShutter24},
    {"MUJINGUN", 0x02, 0x0001, 600, false, &stg24::LoadObjectUnmannedGun},
    {"KAZOBJ", 0x02, 0x0001, 1000, false, &LoadKazObj24},
    {"LASTSTEP", 0x06, 0x0001, 1000, false, &stg24::LoadObjectLastStep},
    {"CAMV", 0x02, 0x0001, 600, false, &LoadObjectCamV},
    {"CAMH", 0x02, 0x0001, 600, false, &LoadObjectCamH},
    {"CAPSULEBOMB_FAR", 0x02, 0x0001, 1200, false, &LoadObjectCapsuleBomb},
    {"L_ORANGE", 0x02, 0x0001, 600, false, &stg24::LoadObjectOrangeLamp},
    {"L_BLUE", 0x02, 0x0001, 600, false, &stg24::LoadObjectBlueLamp},
    {"EECONT", 0x02, 0x0001, 1000, false, &LoadObjectSlidingContainer},
    {"DITCH", 0x02, 0, 0, false, &LoadDitch},
    {"MACHINE", 0x02, 0x0001, 800, false, &stg24::LoadObjectMachine},
    {"LAZER", 0x06, 0, 0, false, &LoadLaserFence},
    {"E STG24 E", 0x02, 0x0004, 0, true},
    {"STEPB", 0x06, 0x0001, 600, false, &stg24::LoadObjectStepB},
    {"TANK", 0x02, 0x0001, 600, false, &stg24::LoadObjectTank},
    {"CAPSULEBOMB", 0x02, 0x0001, 600, false, &LoadObjectCapsuleBomb},
    {"SHUTTER_FAR", 0x02, 0x0001, 1000, false, &station_shutter::LoadObjectShutter24},
    {"STEP_FAR", 0x06, 0x0001, 1000, false, &stg24::LoadObjectStep},
    {"STEPB_FAR", 0x06, 0x0001, 1000, false, &stg24::LoadObjectStepB},
};

ObjectListRow gRows[kStage24ObjectRows] = {};
ObjectList gObjectList = {0, nullptr};

void BuildObjectList() {
    if (gObjectList.rows != nullptr) return;
    for (int i = 0; i < kStage24ObjectRows; ++i) {
        const RowSpec& r = kRows[i];
        const TaskCallback load = r.common           ? FindObjectLoadFunction(r.name)
                                  : r.own != nullptr ? r.own
                                                     : &PlaceholderObjectExec;
        gRows[i] = {r.workFlags, 2, r.flags, Sq(r.spawn), load, r.name};
    }
    gObjectList = {kStage24ObjectRows, gRows};
}

// ---- Effect table: 24 rows, cues 0-23 of cue-sheet slot 5 ----

constexpr SeEntry Row5(int16_t cue) { return {5, 0, 0, 0, cue, 0}; }
const SeEntry kSeRows[24] = {
    Row5(0),  Row5(1),  Row5(2),  Row5(3),  Row5(4),  Row5(5),  Row5(6),  Row5(7),
    Row5(8),  Row5(9),  Row5(10), Row5(11), Row5(12), Row5(13), Row5(14), Row5(15),
    Row5(16), Row5(17), Row5(18), Row5(19), Row5(20), Row5(21), Row5(22), Row5(23),
};
const SeTable kSeTable = {24, kSeRows};

// ---- Texture tables ----

constexpr uint32_t kTexCapacity = 64;
VxTexName gObjTexStg24[kTexCapacity] = {};
VxTexName gEffTexCommon[kTexCapacity] = {};
VxTexName gObjTexCommon[kTexCapacity] = {};
// "bgtex24" keeps its names, so that the model lists find theirs.
VxTexName gBgTex24[kStage24BackgroundTextures] = {
#define N24(i)                                   \
    {                                            \
        kStage24BackgroundTextureNames[i], 0, {} \
    }
    N24(0),  N24(1),  N24(2),  N24(3),  N24(4),  N24(5),  N24(6),  N24(7),  N24(8),  N24(9),
    N24(10), N24(11), N24(12), N24(13), N24(14), N24(15), N24(16), N24(17), N24(18), N24(19),
#undef N24
};
VxTexlist gLists[4] = {{gObjTexStg24, kTexCapacity},
                       {gEffTexCommon, kTexCapacity},
                       {gObjTexCommon, kTexCapacity},
                       {gBgTex24, kStage24BackgroundTextures}};
// "objtex_stg24", "efftex_common", "objtex_common", then the land's list
// (pair 3, bound by the frame), then the end.
TexlistPair gObjectTextures[5] = {{"objtex_stg24", &gLists[0]},
                                  {"efftex_common", &gLists[1]},
                                  {"objtex_common", &gLists[2]},
                                  {nullptr, nullptr},
                                  {nullptr, nullptr}};
TexlistPair gBackgroundTextures[2] = {{"bgtex24", &gLists[3]}, {nullptr, nullptr}};

// The background's model lists, taking their textures from "bgtex24" by
// name: the sky list, a second list of the same two names, then the poison
// and "_uv" land lists of the data module (slots 3 and 4); null ends it.
VxTexName gSkyNames[2] = {{"spacenbg128", 0, {}}, {"spacenbg64", 0, {}}};
VxTexName gSkyNames2[2] = {{"spacenbg128", 0, {}}, {"spacenbg64", 0, {}}};
VxTexlist gSkyList = {gSkyNames, 2};
VxTexlist gSkyList2 = {gSkyNames2, 2};
constexpr int kPoisonSlot = 2;
TexlistGroupEntry gBackgroundGroup[6] = {&gSkyList, &gSkyList2, nullptr, nullptr, nullptr, nullptr};
TexlistTableEntry gBackgroundGroups[2] = {gBackgroundGroup, nullptr};

// The data module's land lists fill their slots; a missing one is left out
// (a null would end the list before the other).
void BindTextures(VxTexlist*) {
    Stage24TakeData();
    const Stage24Data& d = Stage24DataNow;
    int slot = kPoisonSlot;
    for (int i = kPoisonSlot; i < 6; ++i) gBackgroundGroup[i] = nullptr;
    if (d.texPoison != nullptr) gBackgroundGroup[slot++] = d.texPoison;
    if (d.texUv != nullptr) gBackgroundGroup[slot++] = d.texUv;
}

const char* StageTrack() { return FindStageModuleString(StageModuleData::Music, kStage); }
const char* Bank() { return StageBankName(kStage); }
const char* VisibilityPicture() { return FindStageModuleString(StageModuleData::VisibilityPicture, kStage); }

const LandVisibilityColour kVisibilityColours[13] = {
    {0xFF000000u, 0xFFFFFFFFu}, {0xFFFFFF00u, 0x00018432u}, {0xFFFF0000u, 0x0000D826u}, {0xFFFF00FFu, 0x00030104u},
    {0xFF00FFFFu, 0x0000830Cu}, {0xFFFF7D00u, 0x00006008u}, {0xFF0000FFu, 0x00000218u}, {0xFF007D00u, 0x00020C10u},
    {0xFF7D007Du, 0x00010860u}, {0xFF7D0000u, 0x00003040u}, {0xFF007D7Du, 0x000610C0u}, {0xFF00FF00u, 0x00004600u},
    {0xFF00007Du, 0x00002180u},
};
const LandVisibilityColour* VisibilityColours(bool, int32_t* rows) {
    *rows = 13;
    return kVisibilityColours;
}

// The stage has no rails: the path manager runs over an empty list.
void StartPaths() { StartNoStagePaths(); }

const DeathZoneEntry* DeathZones() { return FindStageDeathZonesOrSay(kStage, "stg24"); }

// ---- Stage motions: {86, 33 nodes, the stage data's motion}, then the end ----

constexpr int16_t kMotionId = 86, kMotionNodes = 33;
StageExtraMotion gMotion{kMotionId, kMotionNodes, {}, false};

constexpr const char* kLightFile = "stg24_light.bin";

// The fog record and the stage's extras.
FogData gFog = {};

void Extras() {
    AddStage24PlayerMotions();
    // The smoke of a broken-down player 0, unless it runs.
    StartBrokenDownSmoke(0);
    StartFogTaskNoFile();
    LoadFogFile("stg24_fogA.bin", &gFog);
    FogControl.a = &gFog;
    FogControl.b = nullptr;
    // The enable byte on and the stored fog re-applied (the frame's fog step
    // left it off).
    vxFogSettings.enable = 1;
    if (vxFogSettings.lock == 0) vxApplyFog();
    LoadExplosionTextures();
}

void OwnFree() {
    RemoveStage24PlayerMotions();
    Stage24ForgetData();
    for (int i = kPoisonSlot; i < 6; ++i) gBackgroundGroup[i] = nullptr;
}

StageFrame MakeFrame() {
    StageFrame f{};
    f.stage = kStage;
    f.logName = "stg24";
    f.sortQueueCapacity = kStage24SortQueue;
    f.visibilityPicture = VisibilityPicture;
    f.visibilityColours = VisibilityColours;
    f.visibilityOrigin = {-3216.0f, 0.0f, 419.203f};
    f.visibilityCell = {19.802f, 0.0f, 19.9203f};
    f.objectTextures = gObjectTextures;
    f.landPair = 3;
    f.objectGroups = nullptr;
    f.backgroundTextures = gBackgroundTextures;
    f.backgroundGroups = gBackgroundGroups;
    f.setMinimumEntries = 2048;
    f.objectList = Stage24ObjectList;
    f.defaultLights[0] = &kStage24DefaultLights[0];
    f.defaultLights[1] = &kStage24DefaultLights[1];
    f.lightFile = kLightFile;
    f.stageTrack = StageTrack;
    f.startPaths = StartPaths;
    f.backgroundExec = stg24::BgExec;
    f.backgroundDisplay = Stage24BgDisplay;
    f.backgroundSortedDisplay = Stage24PoisonLandDisplay;
    f.fog = StageFogChoice::None;
    f.objectLightManager = false;
    f.messages = "mh0024";
    f.hintBoxes = "bh0024";
    f.bank = Bank;
    f.seTable = &kSeTable;
    f.extras = Extras;
    f.ownFree = OwnFree;
    f.order = StageFrameOrder::Skeleton;
    f.findDeathZones = DeathZones;
    f.runWithoutLand = true;
    f.bindTextures = BindTextures;
    f.music = StageMusicChoice::SetAndPlay;
    f.backgroundRelease = Stage24BgDestroy;
    return f;
}
StageFrame gFrame = MakeFrame();

// The square of the x-z distance and the height difference of a point.
bool NearVoicePoint(const VxVector& p) {
    const VxVector& v = kStage24VoicePoint;
    const float dx = p.x - v.x, dz = p.z - v.z;
    return dx * dx + dz * dz <= kStage24VoiceRadius * kStage24VoiceRadius &&
           std::fabs(p.y - v.y) <= kStage24VoiceHeight;
}

}  // namespace

const ObjectList* Stage24ObjectList() {
    BuildObjectList();
    return &gObjectList;
}
const SeTable* Stage24SeTable() { return &kSeTable; }
const StageFrame& Stage24Frame() { return gFrame; }
FogData* Stage24Fog() { return &gFog; }
VxTexlist* Stage24SkyTexlist() { return &gSkyList; }

void SelectStage24Mode() { SetCurrentMode(&Stage24Mode); }

void InitStage24() {
    // The light file's loader clears the first light before it reads: the
    // file is read only when it is there, so that a missing one leaves the
    // default lights.
    int32_t size = 0;
    const bool lights = ReadFileToBuffer(kLightFile, &size, FileScratchArea, FileScratchSize) == 0 && size > 0;
    gFrame.lightFile = lights ? kLightFile : nullptr;
    RunStageInit(gFrame);
    Stage24BgTask = StageFrameNow.backgroundTask;
    // The sorted land picks its point lights by each entry's height range
    // (the queue's start clears that choice; the land manager's point lights
    // are on from the queue's start).
    LandHeightLights = 1;
}

void FreeStage24() { RunStageFree(); }

const StageMotionList* Stage24MotionList() { return gMotion.list[0].motion != nullptr ? gMotion.list : nullptr; }

void AddStage24PlayerMotions() { AddStageExtraMotion(&gMotion, kStage, "stg24"); }

void RemoveStage24PlayerMotions() { RemoveStageExtraMotion(&gMotion); }

int32_t Stage24Exec() {
    if (Stage24Manager == nullptr) {
        // A task without its work is freed by the kernel's creation itself;
        // creation is tried again next frame.
        Task* task = CreateTaskWithWorks(kTaskWorkObject, 2, stg24::ObjSetManExec, "ObjSetManExec");
        if (task != nullptr) {
            task->destructor = stg24::ObjSetManDestroy;
            Stage24Manager = task;
        }
    }
    FogControl.a = &gFog;
    FogControl.b = nullptr;

    for (int p = 0; p < 2; ++p) {
        ObjectWork* o = PlayerObjectWorks[p];
        if (o == nullptr || PlayerTasks[p] == nullptr) continue;
        ForceFieldResult field{};
        const VxVector at = o->pos;
        SumForceFields(&field, &at);
        if ((field.flags & 2) != 0)
            SetPlayerPosition(p, at.x + field.vector.x, at.y + field.vector.y, at.z + field.vector.z);
        if ((field.flags & 4) != 0) {
            const PlayerWork* w = PlayerWorks[p];
            const float lift = w != nullptr ? w->physics.bodyHeight : 0.0f;
            SetPlayerPosition(p, o->pos.x, o->pos.y + lift, o->pos.z);
        }
        // A player drawn in misses, unless a miss is under way (the death
        // zones' task has a child) or the player is down already.
        if ((field.flags & 8) != 0 && CurrentDeathZoneTask != nullptr && CurrentDeathZoneTask->child == nullptr) {
            const PlayerWork* w = PlayerWorks[p];
            const uint16_t status = w != nullptr ? w->status : 0;
            if ((status & kPlayerStatusMissed) == 0) StartPlayerMissed(p);
        }
    }
    return 0;
}

void stg24::ObjSetManDestroy(Task* task) {
    if (Stage24Manager == task) Stage24Manager = nullptr;
}

void stg24::ObjSetManExec(Task* task) {
    if (PlayerObjectWorks[0] != nullptr && IsPlayerNearPoint(&kStage24ReactorPoint, kStage24ReactorRange) != 0) {
        if (task->child == nullptr) {
            Task* reactor = CreateChildTask(kTaskWorkObject, stg24::LoadObjectReactor, task);
            if (reactor != nullptr && reactor->objectWork != nullptr) {
                reactor->objectWork->pos = kStage24ReactorPoint;
                reactor->objectWork->ang = {0, 0, 0};
            }
        }
    } else if (task->child != nullptr) {
        // The reactor goes on the next frame.
        if (task->child->exec != &FreeTask) win::OutputDebugString("stg24: the reactor is freed\n");
        task->child->exec = &FreeTask;
    }

    if (StoryNumber == 0 || task->objectWork == nullptr) return;
    uint16_t& counter = task->objectWork->spare;
    if (counter == 0) {
        if (PlayerObjectWorks[0] != nullptr && NearVoicePoint(PlayerObjectWorks[0]->pos)) counter = 1;
    }
    if (counter != 0) {
        if (counter == 1) PlayVoice(0, kStage24VoiceFirst);
        else if (counter == kStage24VoiceSecondFrame) PlayVoice(0, kStage24VoiceSecond);
        if (counter < kStage24VoiceCounterEnd) ++counter;
    }
}

// The rows of stage data the stage names for the lookups of src/kernel/stage_data.h.
namespace {
// Its five death zones (its music is StageModuleData::Music).
const StageDataNames kStageDataRow = {
    24, {nullptr, nullptr}, {nullptr, nullptr}, {nullptr, nullptr}, "korvaleDeathZones0024", nullptr};
}  // namespace

// Stage 24's entry in the stage list.
extern const StageModule Stg24Module = {.mode = {"stg24", SelectStage24Mode, NoModeEpilog()},
                                        .dataNames = &kStageDataRow};
