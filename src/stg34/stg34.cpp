#include "src/stg34/stg34.h"

#include <cstdio>
#include <cstring>
#include <string>

#include "port/vx_texlist.h"
#include "src/adx.h"
#include "src/object/o_msger.h"
#include "src/object/object_list.h"
#include "src/object/stage_lights.h"
#include "src/path_data.h"
#include "src/player_miss.h"
#include "src/sound.h"
#include "src/stage_data.h"
#include "src/stage_session.h"
#include "src/stagecommon/stage_skeleton.h"
#include "src/texture.h"

ModeDescriptor Stg34Mode = {{'S', 'T', 'G', '3', '4', ' ', ' ', ' '},
                            ModeKindPlay,
                            InitStage34,
                            FreeStage34,
                            Stage34ExecSetup};

// Light A then light B: direction, the two scales, the colour.
const StageLight kStg34DefaultLights[2] = {
    {{0.3f, 0.1f, 1.0f}, 1.0f, 0.45f, {1.0f, 1.0f, 1.0f}},
    {{0.3f, 0.1f, 1.0f}, 0.5f, 0.43f, {1.0f, 1.0f, 1.0f}},
};

Task* Stage34MusicSwitchTask = nullptr;
uint8_t Stage34MessageShown[2] = {};
int32_t Stage34SetupRuns = 0;

namespace {

constexpr int kStage = 34;

// Ids 0x00-0x12: cues 0-18 of cue-sheet slot 5; 0x13-0x17: cues 0-4 of slot
// 6 in channel group B.
constexpr SeEntry Row5(int16_t cue) { return {5, 0, 0, 0, cue, 0}; }
constexpr SeEntry Row6(int16_t cue) { return {6, 0, 2, 0, cue, 0}; }
const SeEntry kSeRows[24] = {
    Row5(0),  Row5(1),  Row5(2),  Row5(3),  Row5(4),  Row5(5),  Row5(6),  Row5(7),
    Row5(8),  Row5(9),  Row5(10), Row5(11), Row5(12), Row5(13), Row5(14), Row5(15),
    Row5(16), Row5(17), Row5(18), Row6(0),  Row6(1),  Row6(2),  Row6(3),  Row6(4),
};
const SeTable kSeTable = {24, kSeRows};

// The rows: work flags, flags, range squared (0: the default range) and
// whether the row is one of this stage family's own objects (src/stg34/
// last_kit.h). Trailing blanks belong to the
// names; the load function is found by the name without them.
struct RowSpec {
    const char* name;
    uint8_t workFlags;
    uint16_t flags;
    float rangeSquared;
    bool own;
};
const RowSpec kRows[kStg34ObjectRows] = {
    {"RING   ", 0x02, 0x0010, 0, false},
    {"RING_LINEAR", 0x02, 0x0020, 0, false},
    {"RING_CIRCLE", 0x02, 0x0020, 0, false},
    {"SPRA   ", 0x02, 0, 0, false},
    {"SPRB   ", 0x02, 0, 0, false},
    {"3SPRING", 0x02, 0, 0, false},
    {"BIGJUMP   ", 0x06, 0, 0, false},
    {"KASOKU ", 0x02, 0, 0, false},
    {"SAVEPOINT", 0x0e, 0, 0, false},
    {"SWITCH   ", 0x02, 0, 0, false},
    {"ITEMBOX   ", 0x02, 0x0030, 0, false},
    {"ITEMBOXAIR   ", 0x02, 0x0030, 0, false},
    {"ITEMBOXBALLOON", 0x02, 0x0030, 0, false},
    {"LEVUPDAI", 0x02, 0, 0, false},
    {"GOALRING", 0x02, 0, 0, false},
    {"GEMSTONE", 0x02, 0x0004, 0, false},
    {"UDREEL", 0x02, 0, 0, false},
    {"ORI", 0x02, 0, 0, false},
    {"DYNAMITE", 0x02, 0, 0, false},
    {"CONTWOOD", 0x02, 0, 0, false},
    {"CONTIRON", 0x02, 0, 0, false},
    {"ROCKET   ", 0x06, 0, 0, false},
    {"ROCKETMISSSILE", 0x06, 0, 0, false},
    {"SCHBOX", 0x02, 0, 0, false},
    {"HINTBOX", 0x02, 0, 0, false},
    {"MSGER", 0x03, 0, 0, false},
    {"SSS", 0x03, 0, 0, false},
    {"SOLIDBOX", 0x02, 0, 0, false},
    {"DMYOBJ", 0x02, 0x0002, 0, false},
    {"SOAP SW", 0x02, 0, 0, false},
    {"SKULL", 0x02, 0, 0, false},
    {"PSKULL", 0x03, 0, 0, false},
    {"POMUPIPE", 0x02, 0, 0, false},
    {"MINIMAL", 0x02, 0, 0, false},
    {"WSMMLS", 0x02, 0, 0, false},
    {"CONTPOMU", 0x02, 0, 0, false},
    {"STOPLSD", 0x02, 0, 0, false},
    {"BRAKDAI", 0x06, 0x0001, 1000000, false},
    {"VAZEDID", 0x06, 0, 0, false},
    {"KDWARPHOLE", 0x02, 0x0004, 0, false},
    {"KDDOOR", 0x06, 0, 0, false},
    {"KDITEMBOX", 0x02, 0x0030, 0, false},
    {"KDDRNGL", 0x02, 0x0020, 0, false},
    {"KDDRNGC", 0x02, 0x0020, 0, false},
    {"KDSPRING", 0x02, 0, 0, false},
    {"KDSPRINGB", 0x02, 0, 0, false},
    {"SPHERE", 0x02, 0, 0, false},
    {"CCYL", 0x02, 0, 0, false},
    {"CCUBE", 0x02, 0, 0, false},
    {"CWALL", 0x02, 0, 0, false},
    {"CCIRCLE", 0x02, 0, 0, false},
    {"MODMOD ", 0x02, 0, 0, false},
    {"EFFOBJ0", 0x02, 0, 0, false},
    {"EFLENSF0", 0x02, 0x0002, 0, false},
    {"BUNCHIN", 0x06, 0, 0, false},
    {"IRONBALL2", 0x02, 0, 0, false},
    {"E GHOST", 0x02, 0x0004, 0, false},
    {"E SARU", 0x02, 0x0004, 0, false},
    {"E 1000", 0x02, 0x0004, 0, false},
    {"E PATH", 0x02, 0x0005, 1000000, false},
    {"E GOLD", 0x02, 0x0004, 0, false},
    {"BOLL THE MOLE", 0x02, 0x0004, 0, false},
    {"G LIGHT SW", 0x02, 0x0001, 1000000, true},
    {"SWDRNGL", 0x02, 0, 0, false},
    {"SWDRNGC", 0x02, 0, 0, false},
    {"ELEPIL", 0x02, 0x0001, 1000000, true},
    {"ELEPIL2", 0x02, 0x0001, 1000000, true},
    {"BLOCK", 0x0e, 0x0001, 360000, true},
    {"BLOCK2", 0x0e, 0x0001, 360000, true},
    {"SHUTTER", 0x02, 0x0001, 1000000, true},
    {"STEP", 0x06, 0x0001, 1000000, true},
    {"DMYOBJ", 0x02, 0, 0, false},
    {"DMYOBJ", 0x02, 0, 0, false},
    {"DMYOBJ", 0x02, 0, 0, false},
    {"LAZER", 0x06, 0, 0, true},
    {"STEPB", 0x06, 0x0001, 1000000, true},
    {"CC SWITCH", 0x02, 0x0002, 0, true},
    {"LIGHT SW", 0x02, 0, 0, false},
    {"E UX", 0x02, 0x0004, 0, false},
    {"E PELA", 0x02, 0x0004, 0, false},
    {"E GLOMM", 0x02, 0x0005, 562500, false},
    {"E PATHGLOMM", 0x02, 0x0005, 562500, false},
    {"NOINPCOL", 0x02, 0x0001, 1000000, false},
};

ObjectListRow gRows[kStg34ObjectRows] = {};
ObjectList gObjectList = {0, nullptr};

TaskCallback LoadOf(const RowSpec& r) {
    std::string name(r.name);
    while (!name.empty() && name.back() == ' ') name.pop_back();
    return FindObjectLoadFunction(name.c_str());
}

void BuildObjectList() {
    if (gObjectList.rows != nullptr) return;
    for (int i = 0; i < kStg34ObjectRows; ++i) {
        const RowSpec& r = kRows[i];
        gRows[i] = {r.workFlags, 2, r.flags, r.rangeSquared, LoadOf(r), r.name};
    }
    gObjectList = {kStg34ObjectRows, gRows};
}

// The texture tables. The object table: seven archives, then the land's list
// (a nameless pair). The background table: "bgtex34" with the data module's
// "texlist_bgtex34", then the land's list again.
constexpr uint32_t kTexCapacity = 64;
VxTexName gObjTexStg34[kTexCapacity] = {};
VxTexName gObjTexCcCommon[kTexCapacity] = {};
VxTexName gEffTexCommon[kTexCapacity] = {};
VxTexName gObjTexCommon[kTexCapacity] = {};
VxTexName gCcPoison[kTexCapacity] = {};
// The two water lists, by texture name.
char gWaterNames[16 + 8][20] = {};
VxTexName gWater[16] = {};
VxTexName gWater2[8] = {};
VxTexlist gLists[7] = {{gObjTexStg34, kTexCapacity}, {gObjTexCcCommon, kTexCapacity}, {gEffTexCommon, kTexCapacity},
                       {gObjTexCommon, kTexCapacity}, {gWater, 16},                    {gWater2, 8},
                       {gCcPoison, kTexCapacity}};
TexlistPair gObjectTextures[9] = {{"objtex_stg34", &gLists[0]},  {"objtex_cc_common", &gLists[1]},
                                  {"efftex_common", &gLists[2]}, {"objtex_common", &gLists[3]},
                                  {"stg34_water", &gLists[4]},   {"stg34_water2", &gLists[5]},
                                  {"cc_poison", &gLists[6]},     {nullptr, nullptr},
                                  {nullptr, nullptr}};
constexpr int kObjectLandPair = 7;
TexlistPair gBackgroundTextures[3] = {{"bgtex34", nullptr}, {nullptr, nullptr}, {nullptr, nullptr}};
constexpr int kBackgroundLandPair = 1;

void NameWaterLists() {
    if (gWater[0].name != nullptr) return;
    for (int i = 0; i < 16; ++i) {
        std::snprintf(gWaterNames[i], sizeof gWaterNames[i], "kd_ls_water3_%03d", i + 1);
        gWater[i] = {};
        gWater[i].name = gWaterNames[i];
    }
    for (int i = 0; i < 8; ++i) {
        std::snprintf(gWaterNames[16 + i], sizeof gWaterNames[16 + i], "kd_ls_water1_%03d", i + 1);
        gWater2[i] = {};
        gWater2[i].name = gWaterNames[16 + i];
    }
}

const char* Bank() { return "se_ac_cc_so.mlt"; }
void StartPaths() { StartStagePaths(kStage); }

const DeathZoneEntry* DeathZones() {
    const StageDataNames* names = FindStageDataNames(kStage);
    return names != nullptr && names->deathZones != nullptr ? TakeDeathZoneList(FindStageData(names->deathZones))
                                                            : nullptr;
}

void MakeClipTask() {
    // The work's allocation failing frees the task again (the kernel's rule).
    CreateTaskWithWorks(kTaskWorkObject, 0, &Stage34BgClip, "BgClip");
}

// The stage data's name of the motion list, kept for the frame.
std::string gMotionListName;

StageFrame MakeFrame() {
    StageFrame f{};
    f.stage = kStage;
    f.logName = "stg34";
    f.order = StageFrameOrder::Module;
    f.earlyTasks = MakeClipTask;
    f.objectTextures = gObjectTextures;
    f.landPair = kObjectLandPair;
    f.backgroundTextures = gBackgroundTextures;
    f.backgroundTexlistSymbol = "texlist_bgtex34";
    f.backgroundLandPair = kBackgroundLandPair;
    f.backgroundModelListSymbol = "nbgTexlists_stg34";
    f.setMinimumEntries = kStg34SetMinimum;
    f.objectList = Stg34ObjectList;
    f.defaultLights[0] = &kStg34DefaultLights[0];
    f.defaultLights[1] = &kStg34DefaultLights[1];
    f.lightFile = "stg34_light.bin";
    f.startPaths = StartPaths;
    f.backgroundExec = &Stage34BgExec;
    f.findDeathZones = DeathZones;
    f.fog = StageFogChoice::None;
    f.objectLightManager = true;
    f.messages = "mh0034";
    f.bank = Bank;
    f.seTable = &kSeTable;
    return f;
}

StageFrame gFrame = MakeFrame();

void ModeTaskExec(Task*) { Stage34Exec(); }

}  // namespace

const ObjectList* Stg34ObjectList() {
    BuildObjectList();
    return &gObjectList;
}

const SeTable* Stg34SeTable() { return &kSeTable; }
const StageFrame& Stg34Frame() {
    // A tree without the list says so once (FindStageData), not at every start.
    gMotionListName = StageModuleDataName(StageModuleData::MotionList, kStage);
    gFrame.motionListSymbol = FindStageData(gMotionListName.c_str()) != nullptr ? gMotionListName.c_str() : nullptr;
    return gFrame;
}

void Stg34Select() { SetCurrentMode(&Stg34Mode); }

void InitStage34() {
    NameWaterLists();
    Stage34SetupRuns = 0;
    RunStageInit(Stg34Frame());
}

void FreeStage34() { RunStageFree(); }

void Stage34BgClip(Task*) {}
void Stage34BgExec(Task*) {}
void CreateStage34Colis() {}

int32_t Stage34ExecSetup() {
    // Called again without a mode task to take over (a test driving the mode
    // by its descriptor), the set-up has been done: the stage's exec runs.
    if (Stage34SetupRuns > 0) return Stage34Exec();
    ++Stage34SetupRuns;
    CreateStage34Colis();
    // RequestBgm keeps the name for later while a mini event holds the music.
    if (const char* track = FindStageModuleString(StageModuleData::Music, kStage)) RequestBgm(track);
    Stage34MusicSwitchTask = nullptr;
    Stage34MessageShown[0] = Stage34MessageShown[1] = 0;
    // A message task that cannot be made is skipped: the exec takes over anyway.
    CreateMessenger(1, nullptr, nullptr, 0, kStg34OpeningMessage);
    if (StageModeTask != nullptr) StageModeTask->exec = &ModeTaskExec;
    return 0;
}

int32_t Stage34Exec() { return 0; }
