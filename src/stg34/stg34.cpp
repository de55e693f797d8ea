#include "src/stg34/stg34.h"

#include "src/kernel/stage_module.h"
#include "src/stg34/last_kit_objects.h"
#include "src/stg34/o_block.h"
#include "src/stg34/o_capsule35.h"
#include "src/stg34/o_gun35.h"
#include "src/stg34/o_last_step.h"
#include "src/stg34/stg34_bg.h"

#include <cmath>
#include <cstdio>
#include <cstring>
#include <string>

#include "platform/crt.h"
#include "platform/win_module.h"
#include "port/qtx_datadll.h"
#include "port/vx_object.h"
#include "port/vx_texlist.h"
#include "src/sound/adx.h"
#include "src/land/c_colli.h"
#include "src/camera/camera.h"
#include "src/land/land.h"
#include "src/land/land_ground.h"
#include "src/object/o_msger.h"
#include "src/stagecommon/object_list.h"
#include "src/object/stage_lights.h"
#include "src/land/path_data.h"
#include "src/player/player.h"
#include "src/player/player_miss.h"
#include "src/sound/sound.h"
#include "src/kernel/stage_data.h"
#include "src/stg34/stg34_data.h"
#include "src/kernel/stage_session.h"
#include "src/stagecommon/stage_helpers.h"
#include "src/stagecommon/stage_skeleton.h"
#include "src/kernel/texture.h"
#include "src/kernel/world_freeze.h"

ModeDescriptor Stg34Mode = {
    {'S', 'T', 'G', '3', '4', ' ', ' ', ' '}, ModeKindPlay, InitStage34, FreeStage34, Stage34ExecSetup};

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
    Row5(0),  Row5(1),  Row5(2),  Row5(3),  Row5(4),  Row5(5),  Row5(6),  Row5(7), Row5(8), Row5(9), Row5(10), Row5(11),
    Row5(12), Row5(13), Row5(14), Row5(15), Row5(16), Row5(17), Row5(18), Row6(0), Row6(1), Row6(2), Row6(3),  Row6(4),
};
const SeTable kSeTable = {24, kSeRows};

// The rows: work flags, flags, range squared (0: the default range) and
// whether the row is one of this stage family's own objects (src/stg34/
// last_kit_objects.h). Trailing blanks belong to the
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
}  // namespace

// Exported to the data module under its own name (InitStage34); the
// background draws with it directly.
VxTexlist texlist_stg34_water2 = {gWater2, 8};

namespace {
VxTexlist gLists[7] = {{gObjTexStg34, kTexCapacity},
                       {gObjTexCcCommon, kTexCapacity},
                       {gEffTexCommon, kTexCapacity},
                       {gObjTexCommon, kTexCapacity},
                       {gWater, 16},
                       {nullptr, 0},
                       {gCcPoison, kTexCapacity}};
TexlistPair gObjectTextures[9] = {{"objtex_stg34", &gLists[0]},
                                  {"objtex_cc_common", &gLists[1]},
                                  {"efftex_common", &gLists[2]},
                                  {"objtex_common", &gLists[3]},
                                  {"stg34_water", &gLists[4]},
                                  {"stg34_water2", &texlist_stg34_water2},
                                  {"cc_poison", &gLists[6]},
                                  {nullptr, nullptr},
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

const DeathZoneEntry* DeathZones() { return FindStageDeathZones(kStage); }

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
    f.backgroundDisplay = &Stage34BgDisplay;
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

VxTexlist* Stage34WaterList() { return &gLists[4]; }

void InitStage34() {
    NameWaterLists();
    win::RegisterProgramExport("texlist_stg34_water2", &texlist_stg34_water2);
    Stage34ForgetHallData();
    Stage34SetupRuns = 0;
    // The switches start off; the blocks' poison surfaces take the stage's list.
    std::memset(SwitchChannelStates, 0, sizeof SwitchChannelStates);
    BlockPoisonTexlist = &gLists[6];
    RunStageInit(Stg34Frame());
}

void FreeStage34() {
    RunStageFree();
    BlockPoisonTexlist = nullptr;
    Stage34ForgetHallData();
}

// ---- Bands ----

void Stage34BgClip(Task*) {
    Stage34PreviousMask = LandVisibilityMask[0];
    const CameraState* camera = CameraStates[0];
    if (camera == nullptr) return;
    LandVisibilityMask[0] = Stage34BandAt(camera->eye.x, camera->eye.z);
}

// ---- The start box and the electricity ----

namespace {

// The player slot of a task, or -1.
int PlayerOf(const Task* task) {
    for (int p = 0; p < kPlayerSlotCount; ++p)
        if (task != nullptr && PlayerTasks[p] == task) return p;
    return -1;
}

bool TouchedByHero(Task* task) {
    const ObjectWork* o = task->objectWork;
    if (o == nullptr || o->collision == nullptr || (o->collision->flags & kCollisionTouched) == 0) return false;
    const CollisionRecord* r = o->collision;
    const int n = r->hitCount < 0 ? 0 : (r->hitCount > kCollisionHits ? kCollisionHits : r->hitCount);
    for (int i = 0; i < n; ++i) {
        const int p = PlayerOf(r->hits[i].partner);
        if (p >= 0 && PlayerWorks[p] != nullptr && PlayerWorks[p]->characterId == 0) return true;
    }
    return false;
}

void InputColiExec(Task* task) {
    if (TouchedByHero(task)) {
        ControlLock[0] = 1;
        task->exec = &FreeTask;
        return;
    }
    CollisionRegister(task);
    ControlLock[0] = 0;
}

// Whatever ends the box (the stage's end before the hero reached it) gives
// player 0 his pad back: an idle pad must not outlive the stage.
void InputColiDestructor(Task*) { ControlLock[0] = 1; }

const CollisionShape kInputBox = {0, kShapeBox, 0x70, 0x0c, 0x2000, {0, 0, 0}, 20, 20, 20, 0, 0, 0};
const CollisionShape kDenkiPillar = {0, kShapeCylinder, 0x77, 0x0c, 0x2000, {0, 0, 0}, 27.5f, 700, 0, 0, 0, 0};
const CollisionShape kDenkiWheel = {0, kShapeTiltedCylinder, 0x77, 0x0c, 0x2000, {0, 0, 0}, 120, 20, 0, 0, 0, 0x4000};
const CollisionShape kDenkiPlate = {0, kShapeBox, 0x77, 0x0c, 0, {0, 0, 0}, 100, 20, 2.5f, 0, 0, 0};

// A hazard's band mask lives in the task's first spare word.
void DenkiColiExec(Task* task) {
    if ((LandVisibilityMask[0] & task->spare[0]) != 0) CollisionRegister(task);
}

Task* MakeDenkiColi(const VxVector& at, const CollisionShape& shape, uint32_t mask) {
    Task* task = CreateTaskWithWorks(kTaskWorkObject, 2, &DenkiColiExec, "DenkiColi");
    if (task == nullptr) return nullptr;
    task->objectWork->pos = at;
    task->spare[0] = mask;
    if (CollisionInit(task, &shape, 1, 4) == 0) {
        FreeTask(task);
        return nullptr;
    }
    return task;
}

template <class F>
void ForEachNode(const char* name, F f) {
    auto* object = static_cast<VxObject*>(QTX_GetDataDllSymbol(name));
    if (object == nullptr || !InsideDataModule(object, sizeof *object)) return;
    int guard = 0;
    for (VxObject* n = object->child; n != nullptr && guard < 4096; n = n->sibling, ++guard) {
        if (!InsideDataModule(n, sizeof *n)) return;
        f(n);
    }
}

void CreateDenkiColiFromNodes(const char* name, uint32_t mask) {
    ForEachNode(name, [&](VxObject* n) { MakeDenkiColi({n->pos[0], n->pos[1], n->pos[2]}, kDenkiPillar, mask); });
}

void CreateDenkiColiWheels(const char* name, uint32_t mask) {
    ForEachNode(name, [&](VxObject* n) { MakeDenkiColi({n->pos[0], n->pos[1], n->pos[2]}, kDenkiWheel, mask); });
}

}  // namespace

void CreateStage34Colis() {
    ResetStage34BgWork();
    Task* box = CreateTaskWithWorks(kTaskWorkObject, 2, &InputColiExec, "InputColi");
    if (box != nullptr) {
        box->objectWork->pos = {0.0f, -480.0f, -1125.0f};
        if (CollisionInit(box, &kInputBox, 1, 4) == 0) {
            FreeTask(box);
        } else {
            box->destructor = &InputColiDestructor;
            ControlLock[0] = 0;
        }
    }
    CreateDenkiColiFromNodes("object_lvantu_un5_denki_BK0809__un5_denki_BK0809_", 0x300);
    CreateDenkiColiFromNodes("object_lvantu_un5_denki_BK0910__un5_denki_BK0910_", 0x600);
    CreateDenkiColiWheels("object_lvantu_un4_kuruma_BK040506__un4_kuruma_BK040506_", 0x70);
    MakeDenkiColi({-510.0f, -500.0f, -2502.5f}, kDenkiPlate, 0x60);
}

int32_t Stage34ExecSetup() {
    // Runs once for each start of the mode task, whose exec it then hands to
    // the stage's: a new mode task (a retry after a miss starts one, without
    // a new init) sets the stage up again. Called again without a mode task
    // to take over (a test driving the mode by its descriptor), the set-up has
    // been done: the stage's exec runs.
    if (StageModeTask == nullptr && Stage34SetupRuns > 0) return Stage34Exec();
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

// ---- The fall, the hums and the band message ----

namespace {

Task* const kMusicSwitched = reinterpret_cast<Task*>(static_cast<uintptr_t>(-1));

struct FallWatch {
    uint8_t state;
    uint8_t idlePad;
};
FallWatch& WatchOf(Task* task) { return *reinterpret_cast<FallWatch*>(&task->spare[0]); }

void FallWatchDestructor(Task* task) {
    if (Stage34MusicSwitchTask == task) Stage34MusicSwitchTask = nullptr;
    // A watcher that ends before the landing (the hero climbed back, or the
    // stage ended) does not leave player 0 with an idle pad.
    if (WatchOf(task).idlePad != 0) ControlLock[0] = 1;
}

}  // namespace

void FallMusicWatchExec(Task* task) {
    const ObjectWork* p = PlayerObjectWorks[0];
    if (p == nullptr) return;
    FallWatch& w = WatchOf(task);
    if (p->pos.z > -3400.0f) {
        Stage34MusicSwitchTask = nullptr;
        KillTaskNextStep(task);
        return;
    }
    if (w.state == 0) {
        if (p->pos.z < -3500.0f) {
            StopBgm();
            w.state = 1;
        }
        return;
    }
    if (w.idlePad != 0) ControlLock[0] = 0;
    const PlayerWork* work = PlayerWorks[0];
    if (p->pos.z < -3500.0f && p->pos.y < -785.0f && work != nullptr &&
        std::fabs(work->probes[0].floorHeight - p->pos.y) <= 10.0f) {
        ControlLock[0] = 1;
        w.idlePad = 0;
        const auto* track = static_cast<const char*>(FindStageData(Stg34BottomMusicDataName()));
        if (track != nullptr && InsideDataModule(track, 1)) {
            SetBgm(track);
            PlayBgm();
        }
        Stage34MusicSwitchTask = kMusicSwitched;
        KillTaskNextStep(task);
    }
}

bool Stage34MusicSwitched() { return Stage34MusicSwitchTask == kMusicSwitched; }

int32_t Stage34Exec() {
    Task* mode = StageModeTask;
    const ObjectWork* p = PlayerObjectWorks[0];
    if (Stage34MusicSwitchTask == nullptr && p != nullptr && p->pos.z < -3400.0f) {
        Task* w = mode != nullptr ? CreateChildTask(kTaskWorkObject, &FallMusicWatchExec, mode)
                                  : CreateTaskWithWorks(kTaskWorkObject, 2, &FallMusicWatchExec, "FallWatch");
        if (w != nullptr) {
            w->destructor = &FallWatchDestructor;
            const PlayerVelocityWork* v = PlayerVelocityWorks[0];
            const float vz = v != nullptr ? PlayerVelocityOf(const_cast<PlayerVelocityWork*>(v))->velocity.z : 0.0f;
            WatchOf(w) = {0, uint8_t(vz < -2.0f && p->action == 72 ? 1 : 0)};
            Stage34MusicSwitchTask = w;
        }
    }
    if (WorldFreeze == 0) {
        const uint32_t owner = SoundOwnerKey(mode);
        if ((LandVisibilityMask[0] & 0xFEu) == 0) {
            PlaySoundEffectTimed(0x15, owner + 1, 1, 0, 10);
            const int32_t angle = int32_t((uint64_t(StageFrameCounter) * 65536u / 480u) & 0xFFFFu);
            SetSoundEffectVolume(crt::FloatToInt(vxSin(angle) * 20.0f + 10.0f), 0x15, owner + 1);
        } else {
            PlaySoundEffectTimed(0x13, owner, 1, 0, 10);
            SetSoundEffectVolume(-20, 0x13, owner);
        }
    }
    if (Stage34MessageShown[1] == 0 && (Stage34PreviousMask & 0x80) != 0 && (LandVisibilityMask[0] & 0x100) != 0) {
        CreateMessenger(1, nullptr, nullptr, 0, kStg34BandMessage);
        Stage34MessageShown[1] = 1;
    }
    return 0;
}

const StageObjectLoad LastKitObjectLoads[kLastKitObjectCount] = {
    {"G LIGHT SW", &ObjectGlobalLightSwitch},
    {"STEP", &ObjectStep},
    {"STEPB", &ObjectStepB},
    {"BLOCK", &ObjectBlock},
    {"BLOCK2", &ObjectBlock2},
    {"SHUTTER", &ObjectShutter},
    {"CC SWITCH", &ObjectTimeSwitch},
    {"LAZER", &ObjectLaserBarrier},
    {"ELEPIL", &ObjectElepil},
    {"ELEPIL2", &ObjectElepil2},
    {"CLEAR SW", &ObjectClearSwitch},
    {"GOAL DOOR", &ObjectGoalDoor},
    {"GOALDOOR", &ObjectBalkanDoor},
    {"CAPSULEBOMB", &ObjectSectionCapsuleBomb},
    {"LASTSTEP", &ObjectSectionLastStep},
    {"MUJINGUN", &ObjectMujinGun},
};

// The rows of stage data the stage names for the lookups of src/kernel/stage_data.h.
namespace {
// Its four death zones (its music is StageModuleData::Music).
const StageDataNames kStageDataRow = {
    34, {nullptr, nullptr}, {nullptr, nullptr}, {nullptr, nullptr}, "korvaleDeathZones0034", nullptr};
// Two rails, then four trigger paths.
const StagePathNames kStagePathRow = {34,
                                      "korvalePaths0034",
                                      {PathControl::Rail, PathControl::Rail, PathControl::Trigger, PathControl::Trigger,
                                       PathControl::Trigger, PathControl::Trigger}};
}  // namespace

// Stage 34's entry in the stage list, with the kit's objects for the object
// lists' names.
extern const StageModule Stg34Module = {.mode = {"stg34", Stg34Select, NoModeEpilog()},
                                        .objectLoads = LastKitObjectLoads,
                                        .objectLoadCount = kLastKitObjectCount,
                                        .dataNames = &kStageDataRow,
                                        .paths = &kStagePathRow};
