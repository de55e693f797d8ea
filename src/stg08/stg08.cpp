#include "src/stg08/stg08.h"

#include <cstdio>
#include <string>
#include <vector>

#include "platform/win_debug.h"
#include "port/qtx_datadll.h"
#include "port/vx_texlist.h"
#include "port/vx_view.h"
#include "src/camera/camera.h"
#include "src/kernel/game_flow.h"
#include "src/kernel/main_gc.h"
#include "src/kernel/particlecore.h"
#include "src/kernel/sequence.h"
#include "src/kernel/stage_data.h"
#include "src/kernel/stage_module.h"
#include "src/kernel/stage_session.h"
#include "src/kernel/texture.h"
#include "src/kernel/world_freeze.h"
#include "src/land/land.h"
#include "src/land/path_data.h"
#include "src/object/ef_fog.h"
#include "src/object/ef_ground.h"
#include "src/object/o_gemstone.h"
#include "src/object/o_switch.h"
#include "src/object/set.h"
#include "src/object/stage_lights.h"
#include "src/player/player.h"
#include "src/player/player_flags.h"
#include "src/player/player_miss.h"
#include "src/player/score.h"
#include "src/sound/adx.h"
#include "src/sound/sound.h"
#include "src/stagecommon/object_list.h"
#include "src/stagecommon/stage_helpers.h"
#include "src/stagecommon/stage_module_parts.h"
#include "src/stagecommon/stage_skeleton.h"
#include "src/stg08/cash_box.h"
#include "src/stg08/container.h"
#include "src/stg08/gas_tank.h"
#include "src/stg08/money.h"
#include "src/stg08/security_laser.h"
#include "src/stg08/stg08_data.h"
#include "src/stg08/zones.h"

ModeDescriptor Stg08Mode = {{'S', 'T', 'G', '0', '8', ' ', ' ', ' '}, ModeKindPlay, Stg08Init, Stg08Free, Stg08Exec};

Task* Stg08BgTask = nullptr;
int32_t Stg08SwitchColour = 0;
const int kStg08HookSlotList[kStg08HookSlots] = {0, 2, 3, 4};

namespace {

constexpr int kStage = 8;
// The sorted land's probe height outside this stage.
constexpr float kDefaultLightProbeHeight = 150.0f;
// The colour switches are channels 1 to 3.
constexpr int kColours = 3;
// A land table longer than this is not walked by the two-player rule.
constexpr int32_t kLandEntriesMost = 4096;

void Say(const std::string& line) { win::OutputDebugString(line.c_str()); }

// ---- Object list

// Stage 8's own objects, asked before the common names. "REDLAMP" is another
// stage's object: it only keeps to its range here.
const StageObjectLoad kObjectLoads[] = {
    {"PANELAREA", PanelAreaLoad}, {"LAZER", LazerLoad}, {"TANK", TankLoad},   {"BOMBE", BombeLoad},
    {"CASHBOX", CashboxLoad},     {"FUN", FunLoad},     {"WIND", WindLoad},   {"REDLAMP", PlaceholderObjectExec},
    {"LIGHT", LightLoad},         {"CONT", ContLoad},   {"PIC", PicLoad},     {"FOGSW", FogSwitchLoad},
    {"MONEY", MoneyLoad},         {"DOBJF", DobjfLoad}, {"WIND2", Wind2Load}, {"STAGE", StagePlatformLoad},
};

constexpr int32_t kObjectLoadCount = int32_t(sizeof kObjectLoads / sizeof kObjectLoads[0]);

ObjectListRow gRows[kStg08ObjectRows] = {};
ObjectList gObjectList = {0, nullptr};

const SeTable kSeTable = {kStg08SeRowCount, kStg08SeRows};

// ---- Texture tables

constexpr uint32_t kTexCapacity = 64;
VxTexName gObjTexStg08[kTexCapacity] = {};
VxTexName gEffTexCommon[kTexCapacity] = {};
VxTexName gObjTexCommon[kTexCapacity] = {};
VxTexlist gLists[3] = {{gObjTexStg08, kTexCapacity}, {gEffTexCommon, kTexCapacity}, {gObjTexCommon, kTexCapacity}};
// "objtex_stg08", "efftex_common", "objtex_common", the land's list (pair 3,
// bound by the frame), the end.
TexlistPair gObjectTextures[5] = {{"objtex_stg08", &gLists[0]},
                                  {"efftex_common", &gLists[1]},
                                  {"objtex_common", &gLists[2]},
                                  {nullptr, nullptr},
                                  {nullptr, nullptr}};

const char* StageTrack() { return FindStageModuleString(StageModuleData::Music, kStage); }
const char* Bank() { return StageBankName(kStage); }
void StartPaths() { StartStagePaths(kStage); }
const DeathZoneEntry* DeathZones() { return FindStageDeathZones(kStage); }

StageFrame gFrame{};
std::string gMotionListName;

// The stage's model arrays and the named list of "objtex_stg08" from the
// stage data, when they fit the data module (else the textures go to no
// model, said once); called by the frame before the tables load.
void TakeModelArrays(VxTexlist*) {
    gFrame.objectGroups = TakeStageModelArrays("stg08", Stg08DataName(Stg08Data::ModelArrays));
    VxTexlist* names = TakeStageTextureNames("stg08", Stg08DataName(Stg08Data::ObjectTextureNames));
    gObjectTextures[0].list = names != nullptr ? names : &gLists[0];
}

// ---- The two-player land

// The attributes the two-player rule changed, as the data module gave them,
// with the table and the data module they belong to.
struct SavedLand {
    LandTable* table = nullptr;
    uint32_t generation = 0;
    std::vector<uint32_t> attributes;
};
SavedLand gSavedLand;

// The table's entries when they lie whole in the data module (count in *n).
LandEntry* LandEntriesOf(LandTable* table, int32_t* n) {
    *n = 0;
    if (table == nullptr || !InsideDataModule(table, sizeof *table)) return nullptr;
    const int32_t count = table->entryCount;
    if (count <= 0 || count > kLandEntriesMost) return nullptr;
    LandEntry* entries = table->entries.get();
    if (!InsideDataModule(entries, sizeof(LandEntry) * size_t(count))) return nullptr;
    *n = count;
    return entries;
}

void ApplyTwoPlayerLand(LandTable* table) {
    int32_t n = 0;
    LandEntry* entries = LandEntriesOf(table, &n);
    if (entries == nullptr) return;
    gSavedLand.table = table;
    gSavedLand.generation = DataModuleGeneration();
    gSavedLand.attributes.resize(size_t(n));
    for (int32_t i = 0; i < n; ++i) gSavedLand.attributes[size_t(i)] = entries[i].attributes;
    for (int32_t i = 0; i < n; ++i) entries[i].attributes = Stg08TwoPlayerAttributes(entries[i]);
}

// Gives the data module's table back the attributes it had, when it is still
// the same table of the same data module.
void RestoreLand() {
    if (gSavedLand.table != nullptr && gSavedLand.generation == DataModuleGeneration()) {
        int32_t n = 0;
        LandEntry* entries = LandEntriesOf(gSavedLand.table, &n);
        if (entries != nullptr && size_t(n) == gSavedLand.attributes.size())
            for (int32_t i = 0; i < n; ++i) entries[i].attributes = gSavedLand.attributes[size_t(i)];
    }
    gSavedLand = SavedLand{};
}

// ---- Hint voices

// The voices asked this play (bit n: voice 2019 + n).
uint32_t gVoicesAsked = 0;

void AfterInitStep(int step) {
    switch (step) {
        case 9:  // the background task is the stage's when none is
            if (Stg08BgTask == nullptr) Stg08BgTask = StageFrameNow.backgroundTask;
            // The clear colour from the first frame on, also while a start
            // pose holds the background's exec.
            ClearColour = kStg08ClearColour;
            break;
        case 13:  // the fog records read: the fog off
            vxFogSettings.enable = 0;
            if (vxFogSettings.lock == 0) vxApplyFog();
            break;
        case 15:  // after the messages: the hint key table, the piece paths and look
            TakeStageHuntHints(kStage, "stg08");
            break;
        case 18:  // after the sound bank: the breath, the two-player land, the probe height
            if (GroundEffectTasks[kGroundWhiteBreath][0] == nullptr) StartWhiteBreath(0);
            if (TwoPlayerMode != 0) {
                if (GroundEffectTasks[kGroundWhiteBreath][1] == nullptr) StartWhiteBreath(1);
                ApplyTwoPlayerLand(StageFrameNow.land);
            }
            ParticleLightHeightMargin = kStg08LightProbeHeight;
            break;
        default: break;
    }
}

void AfterFreeStep(int step) {
    if (step == 1) {
        // The probe height and the land as they were before the stage.
        ParticleLightHeightMargin = kDefaultLightProbeHeight;
        RestoreLand();
    } else if (step == 2) {
        // After the messages: the piece paths and look back to their
        // defaults, the hint table cleared.
        ReleaseStageHuntHints(kStage);
    } else if (step == 10) {
        gFrame.objectGroups = nullptr;
        gObjectTextures[0].list = &gLists[0];
    }
}

StageFrame MakeFrame() {
    StageFrame f{};
    f.stage = kStage;
    f.logName = "stg08";
    f.order = StageFrameOrder::FirstStages;
    f.sortQueueCapacity = kStg08SortQueue;
    f.sortedLandHeightLights = true;
    f.objectTextures = gObjectTextures;
    f.landPair = 3;
    f.bindTextures = TakeModelArrays;
    f.setMinimumEntries = 2048;
    f.objectList = Stg08ObjectList;
    f.defaultLights[0] = &kStg08DefaultLights[0];
    f.defaultLights[1] = &kStg08DefaultLights[1];
    f.lightFile = "stg08_light.bin";
    f.stageTrack = StageTrack;
    f.startPaths = StartPaths;
    f.backgroundExec = Stg08BgExec;
    f.backgroundDisplay = Stg08BgDisplay;
    f.backgroundRelease = Stg08BgDestructor;
    f.findDeathZones = DeathZones;
    f.hookSlots = kStg08HookSlotList;
    f.hookSlotCount = kStg08HookSlots;
    f.fog = StageFogChoice::FilesOnly;
    f.fogFile = "stg08_fog.bin";
    f.messages = "mh0008";
    f.hintMessages = "eh0008";
    f.hintBoxes = "bh0008";
    f.bank = Bank;
    f.seTable = &kSeTable;
    f.afterInitStep = AfterInitStep;
    f.afterFreeStep = AfterFreeStep;
    return f;
}

// ---- The exec's parts

// The three colour switches as radio buttons: the highest switch pressed
// other than the current colour becomes the colour; the current one's switch
// is on, the others off, all three marked changed.
void RunColourSwitches() {
    int32_t candidate = -1;
    for (int32_t i = 0; i < kColours; ++i)
        if (i != Stg08SwitchColour && (SwitchChannelStates[i + 1] & kSwitchChannelOn) != 0) candidate = i;
    if (candidate >= 0) {
        Stg08SwitchColour = candidate;
        char line[32];
        std::snprintf(line, sizeof line, "stg08: colour %d\n", int(candidate));
        Say(line);
    }
    for (int32_t i = 0; i < kColours; ++i) {
        uint8_t& s = SwitchChannelStates[i + 1];
        s = static_cast<uint8_t>(i == Stg08SwitchColour ? (s | kSwitchChannelOn) : (s & ~kSwitchChannelOn));
        s |= kSwitchChannelChanged;
    }
}

void AskHintVoice() {
    const int32_t voice = Stg08HintVoiceDue();
    if (voice < 0) return;
    const uint32_t bit = 1u << (voice - kStg08FirstHintVoice);
    // PlayVoice queues a stream per request: each voice is asked once a play.
    if ((gVoicesAsked & bit) != 0) return;
    gVoicesAsked |= bit;
    PlayVoice(0, voice);
}

// A player fallen below the building misses, unless he already does or a
// miss is running.
void RunDeathHeight() { MissPlayersBelow(kStg08DeathHeight); }

// The fog the background last chose (-1: none yet), for the debug output.
int gToldFog = -1;

}  // namespace

uint32_t Stg08TwoPlayerAttributes(const LandEntry& entry) {
    uint32_t a = entry.attributes;
    const bool upper = entry.centreY > kStg08FloorSplit;
    if ((a & 0x60000000u) != 0) a = upper ? (a & ~kLandSolid) : (a | kLandSolid);
    else if ((a & 0x200u) == 0) a = upper ? (a & ~kLandDrawn) : (a | kLandDrawn);
    return a;
}

FogData* Stg08FogA() { return &StageFrameNow.fog; }
FogData* Stg08FogB() { return &StageFrameNow.fogB; }

const ObjectList* Stg08ObjectList() {
    BuildStageObjectList(&gObjectList, gRows, kStg08Rows, kStg08ObjectRows, kObjectLoads, kObjectLoadCount,
                         FindObjectLoadFunction);
    return &gObjectList;
}
const SeTable* Stg08SeTable() { return &kSeTable; }
const StageFrame& Stg08Frame() { return KeepStageFrame(&gFrame, &gMotionListName, MakeFrame); }

bool Stg08CameraOnLowerFloor() {
    VxVector eye{};
    return CameraEyeForPlayer(0, &eye) && eye.y <= kStg08FloorSplit;
}

int32_t Stg08HintVoiceDue() {
    if (TwoPlayerMode != 0 || MissionNumber != 0 || DemoMode != 0) return -1;
    const int m = LiveCounters.minutes, s = LiveCounters.seconds, f = LiveCounters.frames;
    if (m == 0 && s == 0 && f == 10) return kStg08FirstHintVoice;
    if (StageEnded != 0 || f != 0) return -1;
    if (s == 0 && m >= 1 && m <= 4) return kStg08FirstHintVoice + m;
    if (m == 4 && s == 55) return kStg08FirstHintVoice + 5;
    return -1;
}

// The init needs the land table: without it the stage is refused, said, as
// without its mode file.
void Stg08Select() { SelectStageWithLand(kStage, "stg08", &Stg08Mode); }

void Stg08Init() {
    gVoicesAsked = 0;
    gToldFog = -1;
    RunStageInit(Stg08Frame());
}

void Stg08Free() {
    RunStageFree();
    // A free with no stage built still gives the land and the probe back.
    ParticleLightHeightMargin = kDefaultLightProbeHeight;
    RestoreLand();
}

int32_t Stg08Exec() {
    StartFogTaskNoFile();
    const bool held =
        StageModeTask != nullptr && StageModeTask->objectWork != nullptr && StageModeTask->objectWork->action != 0;
    if (!held) RunColourSwitches();
    AskHintVoice();
    RunDeathHeight();
    return 0;
}

void Stg08RegisterMotions() { InstallStageMotions(StageFrameNow.motions); }

void Stg08BgExec(Task* task) {
    ClearColour = kStg08ClearColour;
    ObjectWork* o = task != nullptr ? task->objectWork : nullptr;
    if (o == nullptr) return;
    if (StageFrameCounter < 5) o->nextAction = 0;
    const int fog = (o->nextAction & 1) != 0 ? 1 : 0;
    // The fog task applies the record in its next run.
    FogControl.a = fog != 0 ? Stg08FogB() : Stg08FogA();
    FogControl.b = nullptr;
    FogControl.blend = 0.0f;
    if (fog != gToldFog) {
        gToldFog = fog;
        Say(fog != 0 ? "stg08: fog B\n" : "stg08: fog A\n");
    }
}

void Stg08BgDisplay(Task*) {
    if (CashboxStripCount() <= 0 || !Stg08CameraOnLowerFloor()) return;
    CashboxDrawStrips();
}

void Stg08BgDestructor(Task* task) {
    if (Stg08BgTask == task) Stg08BgTask = nullptr;
}

// The rows of stage data the stage names for the lookups of
// src/kernel/stage_data.h: its death zones and its paths (controlled by
// nothing of their own).
namespace {
const StageDataNames kStageDataRow = {
    kStage, {nullptr, nullptr}, {nullptr, nullptr}, {nullptr, nullptr}, kStg08DeathZonesName, nullptr};
const StagePathNames kStagePathRow = {kStage, kStg08PathsName, {}};
}  // namespace

// Stage 8's entry in the stage list. Its own objects are not offered to the
// other stages' lists: several of their names ("WIND", "TANK") belong to
// other stages' objects there.
extern const StageModule Stg08Module = {
    .mode = {"stg08", Stg08Select, NoModeEpilog()}, .dataNames = &kStageDataRow, .paths = &kStagePathRow};
