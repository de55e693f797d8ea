#include "src/stg35/stg35.h"

#include <cmath>
#include <cstring>

#include "platform/crt.h"
#include "port/vx_math.h"
#include "port/vx_texlist.h"
#include "src/kernel/stage_data.h"
#include "src/kernel/stage_module.h"
#include "src/kernel/stage_session.h"
#include "src/kernel/texture.h"
#include "src/kernel/world_freeze.h"
#include "src/land/pathctrl.h"
#include "src/land/c_colli.h"
#include "src/land/land.h"
#include "src/object/o_msger.h"
#include "src/object/objects.h"
#include "src/object/set.h"
#include "src/object/stage_lights.h"
#include "src/player/player.h"
#include "src/sound/sound.h"
#include "src/stagecommon/last_kit.h"
#include "src/stagecommon/section_backdrop.h"
#include "src/stagecommon/section_rows.h"
#include "src/stagecommon/stage_helpers.h"
#include "src/stagecommon/stage_skeleton.h"
#include "src/stg35/stg35_data.h"

ModeDescriptor Stg35Mode = {
    {'S', 'T', 'G', '3', '5', ' ', ' ', ' '}, ModeKindPlay, InitStage35, FreeStage35, Stage35ExecSetup};

// Light A then light B: direction, the two scales, the colour.
const StageLight kStg35DefaultLights[2] = {
    {{0.3f, 0.1f, 1.0f}, 1.0f, 0.45f, {1.0f, 1.0f, 1.0f}},
    {{0.3f, 0.1f, 1.0f}, 0.5f, 0.43f, {1.0f, 1.0f, 1.0f}},
};

uint32_t Stage35PreviousArea = 0;
uint8_t Stage35MessageShown[2] = {};

// Three-sided frames open towards +z, a 41-unit gap in the back wall.
const CollisionShape kStg35WallShapes[kStg35WallBoxes] = {
    {0, kShapeBox, 0x77, 0x0c, 0x2000, {48.0f, 8.5f, -23.0f}, 27.5f, 8.5f, 2.0f, 0, 0, 0},
    {0, kShapeBox, 0x77, 0x0c, 0x2000, {-48.0f, 8.5f, -23.0f}, 27.5f, 8.5f, 2.0f, 0, 0, 0},
    {0, kShapeBox, 0x77, 0x0c, 0x2000, {73.5f, 8.5f, 0.0f}, 2.0f, 8.5f, 25.0f, 0, 0, 0},
    {0, kShapeBox, 0x77, 0x0c, 0x2000, {-73.5f, 8.5f, 0.0f}, 2.0f, 8.5f, 25.0f, 0, 0, 0},
};
const Stg35WallPlacement kStg35WallPlacements[kStg35WallFrames] = {
    {{-179.0f, -29.0f, -700.0f}, 0xc000}, {{570.0f, -2709.0f, -3120.0f}, 0},     {{570.0f, -2709.0f, -2770.0f}, 0x8000},
    {{570.0f, 121.0f, -2284.0f}, 0},      {{-500.0f, -29.0f, -1021.0f}, 0x8000}, {{-500.0f, 579.0f, -879.0f}, 0},
    {{-321.0f, 579.0f, -700.0f}, 0xc000},
};

namespace {

constexpr int kStage = 35;

// The texture tables: six archives then the land's list (a nameless pair);
// the background's archive with the program's own list, then the land's.
constexpr uint32_t kStg35TexCapacity = 128;
VxTexName gStg35TexNames[7][kStg35TexCapacity] = {};
VxTexlist gStg35Lists[7] = {
    {gStg35TexNames[0], 54}, {gStg35TexNames[1], 12}, {gStg35TexNames[2], 121}, {gStg35TexNames[3], 87},
    {gStg35TexNames[4], 13}, {gStg35TexNames[5], 5},  {gStg35TexNames[6], 7},
};
TexlistPair gStg35ObjectTextures[8] = {{"objtex_cc_common", &gStg35Lists[0]},
                                       {"objtex_cc_walker", &gStg35Lists[1]},
                                       {"efftex_common", &gStg35Lists[2]},
                                       {"objtex_common", &gStg35Lists[3]},
                                       {"cc_poison", &gStg35Lists[4]},
                                       {"stg35_machine", &gStg35Lists[5]},
                                       {nullptr, nullptr},
                                       {nullptr, nullptr}};
constexpr int kStg35ObjectLandPair = 6;
TexlistPair gStg35BackgroundTextures[3] = {{"bgtex35", &gStg35Lists[6]}, {nullptr, nullptr}, {nullptr, nullptr}};
constexpr int kStg35BackgroundLandPair = 1;

// The hook slots the frame fills when empty (slot 10 after the splash
// textures).
constexpr int kStg35HookSlots[] = {kHookRingLoss, kHookItemPanel, kHookWaterRipple, kHookWaterSurface};

const char* Stg35Bank() { return "se_ac_cc_e.mlt"; }
const char* Stg35Track() { return FindStageModuleString(StageModuleData::Music, kStage); }
const DeathZoneEntry* Stg35DeathZones() { return FindStageDeathZones(kStage); }
// No paths: the path manager runs over an empty list.
void Stg35StartPaths() {
    static const PathRecord* const kNoPaths[1] = {nullptr};
    StartManagePath(kNoPaths);
}

void Stg35MakeClipTask() { CreateTaskWithWorks(kTaskWorkObject, 0, &Stage35BgClip, "BgClip"); }

StageFrame Stg35MakeFrame() {
    StageFrame f{};
    f.stage = kStage;
    f.logName = "stg35";
    f.order = StageFrameOrder::Module;
    f.backColourSet = true;
    f.backColours[0] = f.backColours[1] = f.backColours[2] = 0;
    f.earlyTasks = Stg35MakeClipTask;
    f.objectTextures = gStg35ObjectTextures;
    f.landPair = kStg35ObjectLandPair;
    f.backgroundTextures = gStg35BackgroundTextures;
    f.backgroundLandPair = kStg35BackgroundLandPair;
    f.objectList = Stg35ObjectList;
    f.defaultLights[0] = &kStg35DefaultLights[0];
    f.defaultLights[1] = &kStg35DefaultLights[1];
    f.lightFile = "stg35_light.bin";
    f.musicAfterLights = true;
    f.stageTrack = Stg35Track;
    f.startPaths = Stg35StartPaths;
    f.backgroundExec = &Stage35BgExec;
    f.backgroundDisplay = &Stage35BgDisplay;
    f.backgroundRelease = &Stage35BgDestructor;
    f.findDeathZones = Stg35DeathZones;
    f.noStageMotions = true;
    f.hookSlots = kStg35HookSlots;
    f.hookSlotCount = int32_t(sizeof kStg35HookSlots / sizeof kStg35HookSlots[0]);
    f.splash = true;
    f.bombFireHook = true;
    f.brokenDownSmoke = true;
    f.fog = StageFogChoice::None;
    f.fogNotHeld = true;
    f.objectLightManager = true;
    f.messages = "mh0035";
    f.clipNear = 3.0f;
    f.clipFar = 50000.0f;
    f.bank = Stg35Bank;
    f.seTable = &kSectionSeTable;
    f.noPlayerRestore = true;
    return f;
}

StageFrame gStg35Frame = Stg35MakeFrame();
// The exec-setup's runs since the init.
int32_t gStg35SetupRuns = 0;

void Stg35ModeTaskExec(Task*) { Stage35Exec(); }

void Stg35WallFrames() {
    for (const Stg35WallPlacement& p : kStg35WallPlacements) {
        // A task whose work cannot be had is freed by the kernel; the loop
        // goes on without it.
        Task* task = CreateTaskWithWorks(kTaskWorkObject, 2, &BgColi, "BgColi");
        if (task == nullptr) continue;
        CollisionInit(task, kStg35WallShapes, kStg35WallBoxes, 4);
        task->objectWork->pos = p.at;
        task->objectWork->ang.y = p.angleY;
    }
}

}  // namespace

const SeTable* Stg35SeTable() { return &kSectionSeTable; }
const StageFrame& Stg35Frame() { return gStg35Frame; }
void Stg35Select() { SetCurrentMode(&Stg35Mode); }
VxTexlist* Stage35PoisonList() { return &gStg35Lists[4]; }
VxTexlist* Stage35MachineList() { return &gStg35Lists[5]; }

void InitStage35() {
    Stage35PreviousArea = 0;
    gStg35SetupRuns = 0;
    RunStageInit(Stg35Frame());
}

void FreeStage35() { RunStageFree(); }

int32_t Stage35ExecSetup() {
    // Runs once for each start of the mode task, whose exec it then hands to
    // the stage's (a retry starts a new mode task and sets the stage up
    // again). Called again without a mode task to take over (the mode driven
    // by its descriptor), the set-up has been done: the stage's exec runs.
    if (StageModeTask == nullptr && gStg35SetupRuns > 0) return Stage35Exec();
    ++gStg35SetupRuns;
    Stg35WallFrames();
    Stage35MessageShown[0] = Stage35MessageShown[1] = 0;
    // A message task that cannot be made is skipped: the exec takes over anyway.
    if ((LandVisibilityMask[0] & 0x2u) != 0) CreateMessenger(1, nullptr, nullptr, 0, kStg35OpeningMessage);
    if (StageModeTask != nullptr) StageModeTask->exec = &Stg35ModeTaskExec;
    return 0;
}

int32_t Stage35HumOffset(uint32_t frame) {
    // A 480-frame sine in 65,536-per-turn units; the angle wraps at a turn.
    const float product = std::fmod(float(frame) * 136.5333f, 65536.0f);
    return crt::FloatToInt(vxSin(crt::FloatToInt(product)) * 20.0f + 10.0f);
}

int32_t Stage35Exec() {
    if (SoundPauseFlag != 0) return 0;
    const uint32_t owner = SoundOwnerKey(StageModeTask);
    PlaySoundEffectTimed(kStg35HumEffect, owner, 1, 0, 10);
    SetSoundEffectVolume(Stage35HumOffset(StageFrameCounter), kStg35HumEffect, owner);
    return 0;
}

uint32_t Stage35AreaAt(float x, float y, float z) {
    if (z > -600.0f) return 0x2;
    if (z > -800.0f) {
        if (x > -150.0f) return 0x4;
        if (x > -350.0f) return y >= 120.0f ? 0x10 : 0x8;
        return 0x20;
    }
    if (z > -1100.0f) return y > 120.0f ? 0x40 : 0x80;
    if (x < -230.0f) return z > -1300.0f ? 0x100 : 0x200;
    if (z > -1840.0f) {
        if (x < 20.0f) return 0x400;
        if (x < 400.0f) return 0x800;
        if (x < 670.0f) return 0x1000;
        return 0x2000;
    }
    if (z > -2260.0f) return x > 670.0f ? 0x4000 : 0x8000;
    if (y > 40.0f) return 0x10000;
    if (z > -2650.0f) return 0x20000;
    return z > -3045.0f ? 0x40000 : 0x80000;
}

void Stage35BgClip(Task*) {
    Stage35PreviousArea = LandVisibilityMask[0];
    const ObjectWork* p = PlayerObjectWorks[0];
    if (p == nullptr) return;
    LandVisibilityMask[0] = Stage35AreaAt(p->pos.x, p->pos.y, p->pos.z);
}

void Stage35BgExec(Task* task) {
    if ((LandVisibilityMask[0] & 0x502u) != 0) UpdateFloorGlow(task, StageFrameCounter);
    if (Stage35MessageShown[1] == 0 && (Stage35PreviousArea & 0x40000u) != 0 &&
        (LandVisibilityMask[0] & 0x80000u) != 0) {
        // Shown at most once a visit, also when no task could be made.
        CreateMessenger(1, nullptr, nullptr, 0, kStg35AreaMessage);
        Stage35MessageShown[1] = 1;
    }
}

void Stage35BgDestructor(Task* task) { FreeFloorGlow(task); }

// The rows of stage data the stage names for the lookups of
// src/kernel/stage_data.h: its three death zones.
namespace {
const StageDataNames kStg35DataRow = {
    35, {nullptr, nullptr}, {nullptr, nullptr}, {nullptr, nullptr}, "korvaleDeathZones0035", nullptr};
}  // namespace

// Stage 35's entry in the stage list (its objects are the kit's and the
// common ones, found by name).
extern const StageModule Stg35Module = {.mode = {"stg35", Stg35Select, NoModeEpilog()}, .dataNames = &kStg35DataRow};
