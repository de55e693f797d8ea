#include "src/stagecommon/stage_skeleton.h"

#include <cstdio>
#include <cstring>

#include "platform/win_debug.h"
#include "port/qtx_datadll.h"
#include "port/render/frame_end.h"
#include "port/vx_view.h"
#include "src/figure/brakkon/hunt_manager.h"
#include "src/kernel/file_ctl.h"
#include "src/kernel/game_flow.h"
#include "src/sound/adx.h"
#include "src/kernel/memory.h"
#include "src/kernel/message_window.h"
#include "src/kernel/mode.h"
#include "src/object/ef_ground.h"
#include "src/object/ef_water.h"
#include "src/object/o_itembox.h"
#include "src/object/o_trail.h"
#include "src/object/stage_lights.h"
#include "src/object/stage_messages.h"
#include "port/vx_motion.h"
#include "src/kernel/particlecore.h"
#include "src/player/player.h"
#include "src/player/playersub.h"
#include "src/land/pathctrl.h"
#include "src/player/player_miss.h"
#include "src/object/set.h"
#include "src/sound/sound.h"
#include "src/stagecommon/stage_helpers.h"
#include "src/kernel/stage_data.h"
#include "src/kernel/texture.h"
#include "src/kernel/vx_sortqueue.h"

StageFrameState StageFrameNow = {};
uint8_t LandReady = 0;
VxVector StageMaskPreviousPositions[2] = {};

namespace {

const char* const kInitNames[kStageInitSteps] = {
    "Early tasks",  "Land",   "Light centre",  "Visibility map", "Texture lists", "Objects",     "Cameras",
    "Particles",    "Lights", "Music",         "Paths",          "Background",    "Death zones", "Stage motions",
    "Object hooks", "Fog",    "Object lights", "Messages",       "Stage hooks",   "Sound bank",  "Extras",
};
const char* const kFreeNames[kStageFreeSteps] = {
    "Hint boxes",    "Messages",  "Object lights", "Fog",  "Object hooks", "Particles",
    "Texture lists", "Placement", "Set data",      "Land", "Own clean-up",
};

const char* const kModuleInitNames[kModuleInitSteps] = {
    "Background clip", "Land",        "Texture lists", "Objects",       "Cameras",      "Particles", "Lights",
    "Paths",           "Background",  "Death zones",   "Stage motions", "Object hooks", "Fog",       "Object lights",
    "Messages",        "Stage hooks", "Music fade-in", "Sound bank",    "Land ready",
};
const char* const kModuleFreeNames[kModuleFreeSteps] = {
    "Messages",      "Object lights", "Fog",  "Object hooks", "Particles",
    "Texture lists", "Placement",     "Land", "Player poses", "Stage motions",
};

const char* const kFirstStagesInitNames[kFirstStagesLastInitStep + 1] = {
    "Music starter", "Land",     "Texture lists", "Placement",   "Cameras",       "Particles",    "Lights",
    "Music",         "Paths",    "Background",    "Death zones", "Stage motions", "Object hooks", "Fog",
    "Object lights", "Messages", "Smoke",         "Stage hooks", "Sound bank",
};
const char* const kFirstStagesFreeNames[kFirstStagesFreeSteps] = {
    "Hint-box texts", "Messages",  "Fog",  "Object hooks", "Particles",
    "Texture lists",  "Placement", "Land", "Players",      "Stage motions",
};

const char* const kFogLastInitNames[kFogLastInitSteps] = {
    "Music starter",   "Land",       "Texture lists", "Placement",  "Cameras",     "Particles",     "Lights",
    "Music",           "Clip range", "Paths",         "Background", "Death zones", "Stage motions", "Object hooks",
    "Splash textures", "Messages",   "Stage hooks",   "Splash",     "Own step",    "Sound bank",    "Fog",
};
const char* const kFogLastFreeNames[kFogLastFreeSteps] = {
    "Fog",           "Messages",  "Hint-box texts", "Object hooks", "Particles",
    "Texture lists", "Placement", "Land",           "Players",      "Stage motions",
};

// The common object hooks every stage frame fills: the ring scatter and the
// item panel.
constexpr int kFrameHookSlots[] = {kHookRingLoss, kHookItemPanel};
// The bomb-fire glow's object hook slot.
constexpr int kModuleBombFireSlot = 10;
static_assert(kModuleBombFireSlot < kCommonObjectHookCount, "the bomb-fire glow has its slot");
// A stage motion list longer than this is not walked.
constexpr int32_t kMotionListCapacity = 300;

std::vector<std::string> gLog;

void Say(const std::string& line) { win::OutputDebugString(line.c_str()); }

void Step(const StageFrame& frame, const char* kind, int n, const char* name) {
    char line[96];
    std::snprintf(line, sizeof line, "%s %s: %d %s\n", frame.logName != nullptr ? frame.logName : "stage", kind, n,
                  name);
    Say(line);
    gLog.push_back(std::string(kind) + " " + std::to_string(n));
}

// The stage's motion list from the data module: inside the image with its end
// marker within the capacity, else none (said).
const StageMotionList* TakeMotionList(const StageFrame& frame) {
    if (frame.motionListSymbol == nullptr) return nullptr;
    const auto* list = static_cast<const StageMotionList*>(QTX_GetDataDllSymbol(frame.motionListSymbol));
    if (list == nullptr) {
        Say(std::string(frame.logName) + ": " + frame.motionListSymbol + " is not in the data module\n");
        return nullptr;
    }
    for (int32_t i = 0; i < kMotionListCapacity; ++i) {
        if (!InsideDataModule(list + i, sizeof *list)) break;
        if (list[i].id == kStageMotionListEnd) return list;
        if (list[i].id >= 0 && list[i].id < kCharacterMotionCount && list[i].motion != nullptr &&
            !InsideDataModule(list[i].motion, sizeof(VxMotion)))
            break;
    }
    Say(std::string(frame.logName) + ": " + frame.motionListSymbol +
        " does not fit the data module: no stage motions\n");
    return nullptr;
}

void MusicTaskDestructor(Task* task) {
    if (StageFrameNow.musicTask == task) StageFrameNow.musicTask = nullptr;
}

void BackgroundDestructor(Task* task) {
    if (StageFrameNow.backgroundTask == task) StageFrameNow.backgroundTask = nullptr;
    if (StageFrameNow.frame != nullptr && StageFrameNow.frame->backgroundRelease != nullptr)
        StageFrameNow.frame->backgroundRelease(task);
}

// The two-player music task: level 0 with an ObjectWork, only without a demo
// (the first stages make it in their demos too).
void MakeMusicTask(const StageFrame& frame) {
    if (frame.twoPlayerMusicExec == nullptr || TwoPlayerMode == 0) return;
    if (DemoMode != 0 && frame.order != StageFrameOrder::FirstStages && frame.order != StageFrameOrder::FogLast) return;
    if (StageFrameNow.musicTask != nullptr) return;
    Task* task = CreateTaskWithWorks(kTaskWorkObject, 0, frame.twoPlayerMusicExec, "BgmStart");
    if (task == nullptr) return;
    task->destructor = MusicTaskDestructor;
    StageFrameNow.musicTask = task;
}

void ApplyStoredFog() {
    if (vxFogSettings.lock != 0) return;
    vxApplyFog();
}

// The background task "BgExec" at level 1 with the frame's exec and displays.
void MakeBackgroundTask(const StageFrame& frame) {
    Task* task = CreateTaskWithWorks(kTaskWorkObject, 1,
                                     frame.backgroundExec != nullptr ? frame.backgroundExec : &EmptyFunction, "BgExec");
    if (task == nullptr) return;
    task->display = frame.backgroundDisplay;
    task->sortedDisplay = frame.backgroundSortedDisplay;
    task->destructor = BackgroundDestructor;
    StageFrameNow.backgroundTask = task;
}

// The set files (the named pair, else the stage's own) and the placement
// manager over them.
void LoadPlacements(const StageFrame& frame) {
    StageFrameState& s = StageFrameNow;
    const int32_t minimum = frame.setMinimumEntries > 0 ? frame.setMinimumEntries : 2048;
    if (frame.setFiles[0] != nullptr && frame.setFiles[1] != nullptr)
        s.setData = ReadSetFilePair(minimum, frame.setFiles[0], frame.setFiles[1]);
    else s.setData = LoadSetFile(nullptr, minimum);
    if (s.setData == nullptr) Say(std::string(frame.logName) + ": no set files: the stage has no placements\n");
    if (frame.drawDistance > 0.0f && s.land != nullptr)
        s.land->drawDistance =
            frame.drawDistance *
            (TwoPlayerMode != 0 && frame.twoPlayerDrawScale > 0.0f ? frame.twoPlayerDrawScale : 1.0f);
    // Without set data the manager runs over an empty set.
    CreateSetObject(frame.objectList != nullptr ? const_cast<ObjectList*>(frame.objectList()) : nullptr, s.setData);
}

void FreePlacements() {
    FreeSetObject();
    FreeSetData(StageFrameNow.setData);
    StageFrameNow.setData = nullptr;
}

// Slot 0 the message-window opener, slots 1-3 the trail's, the rest cleared.
void InstallStageHookTable() {
    for (int i = 4; i < kStageHookCount; ++i) StageHooks[i] = nullptr;
    StageHooks[0] = reinterpret_cast<StageHook>(&OpenMessageWindowHook);
    InstallTrailHooks();
}

// The frame's visibility map, when the frame names one and its picture and
// colour rows are there; whether it loaded is kept for the free order.
void LoadVisibilityMap(const StageFrame& frame) {
    if (frame.visibilityPicture == nullptr || frame.visibilityColours == nullptr) return;
    const char* picture = frame.visibilityPicture();
    int32_t rows = 0;
    const LandVisibilityColour* colours = frame.visibilityColours(TwoPlayerMode != 0, &rows);
    if (picture != nullptr && colours != nullptr && rows > 0)
        StageFrameNow.visibilityLoaded =
            LandLoadVisibilityMap(picture, colours, rows, &frame.visibilityCell, &frame.visibilityOrigin) != 0;
}

// The land's texture list bound and the frame's object and background texture
// tables loaded, the land list in the object table's land pair.
void LoadFrameTextures(const StageFrame& frame) {
    StageFrameState& s = StageFrameNow;
    s.landTexlist = frame.landWithoutTexlist ? nullptr : LookUpStageLandTexlist(frame.stage);
    if (frame.bindTextures != nullptr) frame.bindTextures(s.landTexlist);
    if (frame.objectTextures != nullptr) {
        // A missing land list ends the object table at its pair.
        if (frame.landPair >= 0) frame.objectTextures[frame.landPair] = {nullptr, s.landTexlist};
        LoadTexlistTable(frame.objectTextures, frame.objectGroups);
    }
    if (frame.backgroundTextures != nullptr) LoadTexlistTable(frame.backgroundTextures, frame.backgroundGroups);
    s.texturesLoaded = true;
}

void ReleaseFrameTextures(const StageFrame& frame) {
    StageFrameState& s = StageFrameNow;
    if (s.texturesLoaded) {
        if (frame.objectTextures != nullptr) ReleaseTexlistTable(frame.objectGroups, frame.objectTextures);
        if (frame.backgroundTextures != nullptr)
            ReleaseTexlistTable(s.backgroundModels != nullptr ? s.backgroundModels : frame.backgroundGroups,
                                frame.backgroundTextures);
        s.texturesLoaded = false;
    }
    if (frame.objectTextures != nullptr && frame.landPair >= 0)
        frame.objectTextures[frame.landPair] = {nullptr, nullptr};
    if (frame.order == StageFrameOrder::Module && frame.backgroundTextures != nullptr) {
        if (frame.backgroundTexlistSymbol != nullptr) frame.backgroundTextures[0].list = nullptr;
        if (frame.backgroundLandPair > 0) frame.backgroundTextures[frame.backgroundLandPair] = {nullptr, nullptr};
    }
    s.backgroundModels = nullptr;
}

// Free steps 4 to 8, alike in both module orders: the object hooks, the
// particle core, the frame's texture lists, the placement and the land
// manager. Each step is said under its number with the name from the order's
// own table; what an order adds to the land's step follows the call.
void FreeHooksToLand(const StageFrame& frame, const char* const* names, void (*afterStep)(int) = nullptr) {
    StageFrameState& s = StageFrameNow;
    auto step = [&](int n) {
        if (n > 4 && afterStep != nullptr) afterStep(n - 1);
        Step(frame, "free", n, names[n - 1]);
    };

    step(4);
    ReleaseStageObjectHooks(&s.hooks);
    if (frame.releaseHooks != nullptr) frame.releaseHooks();

    step(5);
    FreeParticleCoreTask();

    step(6);
    ReleaseFrameTextures(frame);

    step(7);
    FreePlacements();

    step(8);
    if (LandManagerTask != nullptr) FreeTask(LandManagerTask);
    LandManagerTask = nullptr;
    if (afterStep != nullptr) afterStep(8);
}

// The last free step of both module orders: the stage motions go, the stage's
// own clean-up runs, and the frame forgets the stage.
void ReleaseMotionsAndForget(const StageFrame& frame) {
    StageFrameState& s = StageFrameNow;
    ReleaseStageMotions(s.motions);
    if (frame.ownFree != nullptr) frame.ownFree();
    s.motions = nullptr;
    s.built = false;
    s.land = nullptr;
    s.landTexlist = nullptr;
}

// Longest model-list array (groups, and lists in a group) walked.
constexpr int32_t kModelListCapacity = 256;

}  // namespace

bool ModelListsFit(TexlistTable table) {
    if (table == nullptr) return false;
    for (int32_t g = 0; g < kModelListCapacity; ++g) {
        if (!InsideDataModule(table + g, sizeof *table)) return false;
        const TexlistGroupEntry* group = table[g];
        if (group == nullptr) return true;
        bool ended = false;
        for (int32_t l = 0; l < kModelListCapacity && !ended; ++l) {
            if (!InsideDataModule(group + l, sizeof *group)) return false;
            if (group[l] == nullptr) ended = true;
            else if (!InsideDataModule(group[l], sizeof(VxTexlist))) return false;
        }
        if (!ended) return false;
    }
    return false;
}

namespace {

// The fog file's "B" twin: "B" before the name's last dot.
std::string FogTwinName(const char* file) {
    std::string name(file);
    const size_t dot = name.rfind('.');
    if (dot == std::string::npos) return name + "B";
    return name.substr(0, dot) + "B" + name.substr(dot);
}

// The data module's model-list array of that name when every group and list
// it names lies inside the module with its end within the capacity; else
// null (said).
TexlistTable TakeModelLists(const StageFrame& frame) {
    if (frame.backgroundModelListSymbol == nullptr) return nullptr;
    const auto table = static_cast<TexlistTable>(QTX_GetDataDllSymbol(frame.backgroundModelListSymbol));
    if (table == nullptr) {
        Say(std::string(frame.logName) + ": " + frame.backgroundModelListSymbol +
            " is not in the data module: the background's textures go to no model\n");
        return nullptr;
    }
    if (ModelListsFit(table)) return table;
    Say(std::string(frame.logName) + ": " + frame.backgroundModelListSymbol +
        " does not fit the data module: the background's textures go to no model\n");
    return nullptr;
}

// "BgClip" of the frames with per-viewport masks: both masks cleared, then
// each present player's viewport given the stage's mask for his position.
void ViewportMaskExec(Task*) {
    const StageFrame* frame = StageFrameNow.frame;
    LandVisibilityMask[0] = LandVisibilityMask[1] = 0;
    if (frame == nullptr || frame->viewportMask == nullptr) return;
    for (int32_t i = 0; i < 2; ++i) {
        const ObjectWork* work = PlayerObjectWorks[i];
        if (work == nullptr) continue;
        LandVisibilityMask[i] = frame->viewportMask(i, work->pos, StageMaskPreviousPositions[i]);
        StageMaskPreviousPositions[i] = work->pos;
    }
}

// A task with an ObjectWork, or none (freed when the work cannot be had).
void MakeModuleWorkTask(int32_t level, TaskCallback exec, const char* name) {
    Task* task = CreateTaskWithWorks(kTaskWorkObject, level, exec, name);
    if (task != nullptr && task->objectWork == nullptr) FreeTask(task);
}

// The later stage modules' order.
bool RunModuleInit(const StageFrame& frame) {
    StageFrameState& s = StageFrameNow;
    s = StageFrameState{};
    s.frame = &frame;
    // The step after which the stage's own work runs (the next step's say
    // calls it).
    int last = 0;
    auto after = [&] {
        if (last > 0 && frame.afterInitStep != nullptr) frame.afterInitStep(last);
        last = 0;
    };
    auto step = [&](int n) {
        after();
        Step(frame, "init", n, kModuleInitNames[n - 1]);
        last = n;
    };

    if (frame.backColourSet) vxSetBackColorAverage(frame.backColours[0], frame.backColours[1], frame.backColours[2]);

    step(1);
    if (frame.viewportMask != nullptr) MakeModuleWorkTask(0, ViewportMaskExec, "BgClip");
    if (frame.earlyTasks != nullptr) frame.earlyTasks();

    step(2);
    s.land = LookUpStageLand(frame.stage);
    if (s.land != nullptr && frame.copyLandHeader) {
        static LandTable copiedLandHeader;
        copiedLandHeader = *s.land;
        copiedLandHeader.textureRefCount = 0;
        copiedLandHeader.drawDistance = frame.drawDistance;
        s.land = &copiedLandHeader;
    }
    if (s.land != nullptr && frame.sortQueueCapacity > 0) {
        // The land with its sorted queue (the space stages), and the stage's
        // visibility map where it has one.
        InitLandAndSortQueue(frame.sortQueueCapacity, s.land);
        LoadVisibilityMap(frame);
    } else if (s.land != nullptr) {
        StartLandManagerWithLights(s.land);
    } else {
        char line[96];
        std::snprintf(line, sizeof line, "%s: objLandTable%04d is not in the data module: the stage has no land\n",
                      frame.logName, static_cast<int>(frame.stage));
        Say(line);
    }

    step(3);
    s.landTexlist = LookUpStageLandTexlist(frame.stage);
    // A land pair below 0: the object table takes no land list.
    if (frame.objectTextures != nullptr && frame.landPair >= 0)
        frame.objectTextures[frame.landPair] = {nullptr, s.landTexlist};
    if (frame.backgroundTextures != nullptr) {
        // Without a data-module list the first pair keeps the program's own;
        // a land pair of 0 or below: the background takes no land list.
        if (frame.backgroundTexlistSymbol != nullptr)
            frame.backgroundTextures[0].list =
                static_cast<VxTexlist*>(QTX_GetDataDllSymbol(frame.backgroundTexlistSymbol));
        if (frame.backgroundLandPair > 0) frame.backgroundTextures[frame.backgroundLandPair] = {nullptr, s.landTexlist};
    }
    s.backgroundModels = TakeModelLists(frame);
    const TexlistTable backgroundModels = s.backgroundModels != nullptr ? s.backgroundModels : frame.backgroundGroups;
    if (frame.backgroundTexturesFirst && frame.backgroundTextures != nullptr)
        LoadTexlistTable(frame.backgroundTextures, backgroundModels);
    if (frame.objectTextures != nullptr) LoadTexlistTable(frame.objectTextures, frame.objectGroups);
    if (!frame.backgroundTexturesFirst && frame.backgroundTextures != nullptr)
        LoadTexlistTable(frame.backgroundTextures, s.backgroundModels);
    s.texturesLoaded = true;

    step(4);
    LoadPlacements(frame);

    step(5);
    LoadStageCameraFiles();

    step(6);
    if (ParticleCoreTaskPtr == nullptr) CreateParticleCoreTask();

    step(7);
    if (frame.defaultLights[0] != nullptr && frame.defaultLights[1] != nullptr)
        SetDefaultStageLights(frame.defaultLights[0], frame.defaultLights[1]);
    if (frame.playerLightExec != nullptr) MakeModuleWorkTask(1, frame.playerLightExec, "CalcLightForPlayer");
    if (frame.lightFile != nullptr) LoadStageLights(frame.lightFile);

    if (frame.musicAfterLights) {
        step(17);
        StartStageMusicNow(frame.stageTrack != nullptr ? frame.stageTrack() : nullptr);
    }

    step(8);
    if (frame.startPaths != nullptr) frame.startPaths();

    step(9);
    MakeBackgroundTask(frame);

    step(10);
    {
        const DeathZoneEntry* zones = frame.findDeathZones != nullptr ? frame.findDeathZones() : frame.deathZones;
        if (zones != nullptr) KillPlayerFallingDownStage(zones);
    }

    if (!frame.noStageMotions) {
        step(11);
        s.motions = TakeMotionList(frame);
        InstallStageMotions(s.motions);
    }

    step(12);
    if (frame.hookSlots != nullptr) FillStageObjectHooks(&s.hooks, frame.hookSlots, frame.hookSlotCount);
    else FillStageObjectHooks(&s.hooks, kFrameHookSlots, int(sizeof kFrameHookSlots / sizeof kFrameHookSlots[0]));
    if (frame.splash) LoadSplashTextures();
    if (frame.bombFireHook && CommonObjectHooks[kModuleBombFireSlot] == nullptr) {
        const auto glow = reinterpret_cast<CommonObjectHook>(&DrawGlowSphere);
        CommonObjectHooks[kModuleBombFireSlot] = glow;
        s.hooks.filled[kModuleBombFireSlot] = glow;
    }
    if (frame.installHooks != nullptr) frame.installHooks();
    if (frame.brokenDownSmoke && GroundEffectTasks[kGroundBrokenDownSmoke][0] == nullptr) StartBrokenDownSmoke(0);

    step(13);
    if (frame.fogNotHeld) {
        // The fog off, unless another part holds it: the stored range and
        // colour stay.
        vxFogSettings.enable = 0;
        ApplyStoredFog();
    } else {
        // Fog held off: the stored range and colour stay for a later stage.
        vxLockFogOff();
    }
    if (frame.sandy && GroundEffectTasks[kGroundSandy][0] == nullptr) StartSandy(0);

    step(14);
    if (frame.objectLightManager) CreateObjLightManager();

    step(15);
    if (frame.messages != nullptr) LoadStageMessages(frame.messages);
    if (frame.smoke && GroundEffectTasks[kGroundSmoke][0] == nullptr) StartSmoke(0);

    step(16);
    InstallStageHookTable();
    if (frame.clipFar > 0.0f) vxSetClipRange(-frame.clipNear, -frame.clipFar);

    if (!frame.musicAfterLights) {
        step(17);
        FadeInBgm(0);
    }

    step(18);
    LoadStageSoundBank(frame.bank != nullptr ? frame.bank() : nullptr, frame.seTable);

    step(19);
    if (frame.extras != nullptr) frame.extras();
    LandReady = 1;
    s.built = true;
    after();
    return true;
}

void RunModuleFree(const StageFrame& frame) {
    // The background task goes with its stage: the sections of the last story
    // stage follow each other without the object tasks' level being the only
    // one emptied, and a background left running would draw this stage's
    // scenery (and keep its records) in the next one.
    if (StageFrameNow.backgroundTask != nullptr) FreeTask(StageFrameNow.backgroundTask);
    int last = 0;
    auto after = [&] {
        if (last > 0 && frame.afterFreeStep != nullptr) frame.afterFreeStep(last);
        last = 0;
    };
    auto step = [&](int n) {
        after();
        Step(frame, "free", n, kModuleFreeNames[n - 1]);
        last = n;
    };

    step(1);
    FreeStageMessages();

    step(2);
    if (ObjLightManagerTask != nullptr) {
        FreeTask(ObjLightManagerTask);
        ObjLightManagerTask = nullptr;
    }

    step(3);
    ResetFog();
    if (frame.fogNotHeld) {
        vxFogSettings.enable = 0;
        ApplyStoredFog();
    } else {
        vxUnlockFog();
    }

    after();
    FreeHooksToLand(frame, kModuleFreeNames, [](int n) {
        const StageFrame* f = StageFrameNow.frame;
        // The splash list goes with the object hooks.
        if (n == 4 && f != nullptr && f->splash) vxReleaseTexlist(&SplashTexlist);
        if (f != nullptr && f->afterFreeStep != nullptr) f->afterFreeStep(n);
    });
    LandReady = 0;
    // The masks back to every entry for the modes that follow.
    if (frame.viewportMask != nullptr) LandVisibilityMask[0] = LandVisibilityMask[1] = 0xFFFFFFFFu;

    if (frame.noPlayerRestore) {
        ReleaseMotionsAndForget(frame);
        return;
    }

    step(9);
    ReleaseStagePlayerPoses();

    step(10);
    ReleaseMotionsAndForget(frame);
    after();
}

// The start both first-stage orders share: a stage without its land table is
// refused with a line; otherwise the frame's state starts afresh.
bool StartFirstStagesState(const StageFrame& frame) {
    if (LookUpStageLand(frame.stage) == nullptr) {
        char line[96];
        std::snprintf(line, sizeof line, "%s: objLandTable%04d is not in the data module: the stage is refused\n",
                      frame.logName, static_cast<int>(frame.stage));
        Say(line);
        return false;
    }
    StageFrameState& s = StageFrameNow;
    s = StageFrameState{};
    s.frame = &frame;
    return true;
}

// Init steps 2 to 7 of both first-stage orders: textures, placements, camera
// files, the particle core, the lights and the music.
template <class StepFn>
void RunFirstStagesTexturesToMusic(const StageFrame& frame, StepFn& step) {
    step(2);
    LoadFrameTextures(frame);

    step(3);
    LoadPlacements(frame);

    step(4);
    LoadStageCameraFiles();

    step(5);
    if (ParticleCoreTaskPtr == nullptr) CreateParticleCoreTask();

    step(6);
    if (frame.defaultLights[0] != nullptr && frame.defaultLights[1] != nullptr)
        SetDefaultStageLights(frame.defaultLights[0], frame.defaultLights[1]);
    if (frame.lightFile != nullptr) LoadStageLights(frame.lightFile);

    step(7);
    // In two-player play the music starter starts the music.
    if (TwoPlayerMode == 0 || frame.twoPlayerMusicExec == nullptr)
        StartStageMusicNow(frame.stageTrack != nullptr ? frame.stageTrack() : nullptr);
}

// The players' fall into the stage's death zones, when it has any.
void WatchDeathZones(const StageFrame& frame) {
    const DeathZoneEntry* zones = frame.findDeathZones != nullptr ? frame.findDeathZones() : frame.deathZones;
    if (zones != nullptr) KillPlayerFallingDownStage(zones);
}

// The object hooks: the frame's own slots or the shared ones, then the
// stage's own hooks.
void FillFrameHooks(const StageFrame& frame, StageHookFill* hooks) {
    if (frame.hookSlots != nullptr) FillStageObjectHooks(hooks, frame.hookSlots, frame.hookSlotCount);
    else FillStageObjectHooks(hooks, kFrameHookSlots, int(sizeof kFrameHookSlots / sizeof kFrameHookSlots[0]));
    if (frame.installHooks != nullptr) frame.installHooks();
}

// The stage's messages, its hints and its hint boxes' texts.
void LoadFrameMessages(const StageFrame& frame) {
    if (frame.messages != nullptr) LoadStageMessages(frame.messages);
    if (frame.hintMessages != nullptr) LoadHintMessages(frame.hintMessages);
    if (frame.hintBoxes != nullptr && HintBoxMessageTable == nullptr)
        HintBoxMessageTable = LoadLanguageFile(frame.hintBoxes);
}

// Free steps 9 and 10 of both first-stage orders: the players' motions, then
// the stage's motion list, with the stage's work after step 10.
template <class StepFn>
void FreeFirstStagesMotions(const StageFrame& frame, StepFn& step) {
    step(9);
    EndStagePlayerMotions();

    step(10);
    ReleaseMotionsAndForget(frame);
    if (frame.afterFreeStep != nullptr) frame.afterFreeStep(10);
}

// The first stages' order (the modules of stages 3 to 9).
bool RunFirstStagesInit(const StageFrame& frame) {
    if (!StartFirstStagesState(frame)) return false;
    StageFrameState& s = StageFrameNow;
    auto step = [&](int n) {
        if (n > 1 && frame.afterInitStep != nullptr) frame.afterInitStep(n - 1);
        Step(frame, "init", n, kFirstStagesInitNames[n]);
    };

    if (frame.twoPlayerMusicExec != nullptr) {
        step(0);
        MakeMusicTask(frame);
    }

    step(1);
    s.land = LookUpStageLand(frame.stage);
    if (frame.sortQueueCapacity > 0) {
        // The first entries go to the sorted queue, the rest to the land
        // manager; no draw distance is written.
        InitLandAndSortQueue(frame.sortQueueCapacity, s.land);
        if (frame.sortedLandHeightLights) LandHeightLights = 1;
    } else {
        if (frame.drawDistance > 0.0f) s.land->drawDistance = frame.drawDistance;
        StartLandManagerWithLights(s.land);
    }
    LoadVisibilityMap(frame);

    RunFirstStagesTexturesToMusic(frame, step);

    step(8);
    if (frame.startPaths != nullptr) frame.startPaths();

    step(9);
    MakeBackgroundTask(frame);

    step(10);
    WatchDeathZones(frame);

    step(11);
    s.motions = TakeMotionList(frame);
    InstallStageMotions(s.motions);

    step(12);
    FillFrameHooks(frame, &s.hooks);

    step(13);
    if (frame.fog == StageFogChoice::FilesOnly) {
        LoadFogFile(frame.fogFile, &s.fog);
        LoadFogFile(FogTwinName(frame.fogFile).c_str(), &s.fogB);
    } else {
        if (frame.fog == StageFogChoice::StartTask) StartFogTask(frame.fogFile, &s.fog);
        vxFogSettings.enable = 0;
        ApplyStoredFog();
    }

    step(14);
    if (frame.objectLightManager) CreateObjLightManager();

    step(15);
    LoadFrameMessages(frame);

    step(16);
    if (frame.playerSmoke) {
        if (GroundEffectTasks[kGroundSmoke][0] == nullptr) StartSmoke(0);
        if (TwoPlayerMode != 0 && GroundEffectTasks[kGroundSmoke][1] == nullptr) StartSmoke(1);
    }

    step(17);
    InstallStageHookTable();

    step(18);
    LoadStageSoundBank(frame.bank != nullptr ? frame.bank() : nullptr, frame.seTable);
    if (frame.afterInitStep != nullptr) frame.afterInitStep(18);
    if (frame.extras != nullptr) frame.extras();
    s.built = true;
    return true;
}

void RunFirstStagesFree(const StageFrame& frame) {
    StageFrameState& s = StageFrameNow;
    // The stage's own work after a step runs before the next step is said.
    int last = 0;
    auto step = [&](int n) {
        if (last > 0 && frame.afterFreeStep != nullptr) frame.afterFreeStep(last);
        last = n;
        Step(frame, "free", n, kFirstStagesFreeNames[n - 1]);
    };

    if (frame.hintBoxes != nullptr) {
        step(1);
        FreeHintBoxMessages();
    }

    step(2);
    FreeStageMessages();
    if (frame.hintMessages != nullptr) FreeHintMessages();

    step(3);
    ResetFog();
    vxFogSettings.enable = 0;
    ApplyStoredFog();

    // Steps 4 to 8 run their stage work themselves. The land manager's
    // destructor frees the visibility map with the land.
    if (frame.afterFreeStep != nullptr) frame.afterFreeStep(3);
    last = 0;
    FreeHooksToLand(frame, kFirstStagesFreeNames, frame.afterFreeStep);
    s.visibilityLoaded = false;

    FreeFirstStagesMotions(frame, step);
}

// The first stages' order with the fog last.
bool RunFogLastInit(const StageFrame& frame) {
    if (!StartFirstStagesState(frame)) return false;
    StageFrameState& s = StageFrameNow;
    auto step = [&](int n) {
        if (n > 0 && frame.afterInitStep != nullptr) frame.afterInitStep(n - 1);
        Step(frame, "init", n, kFogLastInitNames[n]);
    };

    step(0);
    MakeMusicTask(frame);

    step(1);
    s.land = LookUpStageLand(frame.stage);
    InitLandAndSortQueue(frame.sortQueueCapacity > 0 ? frame.sortQueueCapacity : 128, s.land);
    if (frame.sortedLandHeightLights) LandHeightLights = 1;
    LoadVisibilityMap(frame);

    RunFirstStagesTexturesToMusic(frame, step);

    step(8);
    if (frame.clipFar > 0.0f) vxSetClipRange(-vxClipNear, -frame.clipFar);

    step(9);
    if (frame.startPaths != nullptr) frame.startPaths();

    step(10);
    MakeBackgroundTask(frame);

    step(11);
    WatchDeathZones(frame);

    step(12);
    s.motions = TakeMotionList(frame);
    InstallStageMotions(s.motions);

    step(13);
    FillFrameHooks(frame, &s.hooks);

    step(14);
    if (frame.splash) LoadSplashTextures();

    step(15);
    LoadFrameMessages(frame);

    step(16);
    InstallStageHookTable();

    step(17);
    if (frame.splash) {
        StartSplash(0);
        if (TwoPlayerMode != 0) StartSplash(1);
    }

    step(18);
    if (frame.extras != nullptr) frame.extras();

    step(19);
    LoadStageSoundBank(frame.bank != nullptr ? frame.bank() : nullptr, frame.seTable);

    step(20);
    if (frame.fog == StageFogChoice::StartTask) StartFogTask(frame.fogFile, &s.fog);
    if (frame.afterInitStep != nullptr) frame.afterInitStep(20);
    s.built = true;
    return true;
}

void RunFogLastFree(const StageFrame& frame) {
    StageFrameState& s = StageFrameNow;
    int last = 0;
    auto step = [&](int n) {
        if (last > 0 && frame.afterFreeStep != nullptr) frame.afterFreeStep(last);
        last = n;
        Step(frame, "free", n, kFogLastFreeNames[n - 1]);
    };

    step(1);
    ResetFog();
    vxFogSettings.enable = 0;
    ApplyStoredFog();

    step(2);
    FreeStageMessages();
    if (frame.hintMessages != nullptr) FreeHintMessages();

    if (frame.hintBoxes != nullptr) {
        step(3);
        FreeHintBoxMessages();
    }

    if (frame.afterFreeStep != nullptr) frame.afterFreeStep(last);
    last = 0;
    // The splash list goes after the object hooks (the stage's work after
    // step 4 follows it).
    FreeHooksToLand(frame, kFogLastFreeNames, [](int n) {
        if (n == 4 && StageFrameNow.frame != nullptr && StageFrameNow.frame->splash) vxReleaseTexlist(&SplashTexlist);
        if (StageFrameNow.frame != nullptr && StageFrameNow.frame->afterFreeStep != nullptr)
            StageFrameNow.frame->afterFreeStep(n);
    });
    if (s.visibilityLoaded) LandFreeVisibilityMap();
    s.visibilityLoaded = false;

    FreeFirstStagesMotions(frame, step);
}

// The light file's "_gc.bin" form (the name up to its first '.'), loaded only
// when it can be read.
void LoadStageLightsIfPresent(const char* file) {
    const std::string name(file);
    const std::string gc = name.substr(0, name.find('.')) + "_gc.bin";
    int32_t size = 0;
    if (ReadFileToBuffer(gc.c_str(), &size, FileScratchArea, FileScratchSize) != 0 || size <= 0) return;
    LoadStageLights(gc.c_str());
}

}  // namespace

const char* StageInitStepName(int step, StageFrameOrder order) {
    if (order == StageFrameOrder::FogLast) return step >= 0 && step < kFogLastInitSteps ? kFogLastInitNames[step] : "";
    if (order == StageFrameOrder::FirstStages)
        return step >= 0 && step <= kFirstStagesLastInitStep ? kFirstStagesInitNames[step] : "";
    if (order == StageFrameOrder::Module)
        return step >= 1 && step <= kModuleInitSteps ? kModuleInitNames[step - 1] : "";
    return step >= 1 && step <= kStageInitSteps ? kInitNames[step - 1] : "";
}
const char* StageFreeStepName(int step, StageFrameOrder order) {
    if (order == StageFrameOrder::FogLast)
        return step >= 1 && step <= kFogLastFreeSteps ? kFogLastFreeNames[step - 1] : "";
    if (order == StageFrameOrder::FirstStages)
        return step >= 1 && step <= kFirstStagesFreeSteps ? kFirstStagesFreeNames[step - 1] : "";
    if (order == StageFrameOrder::Module)
        return step >= 1 && step <= kModuleFreeSteps ? kModuleFreeNames[step - 1] : "";
    return step >= 1 && step <= kStageFreeSteps ? kFreeNames[step - 1] : "";
}
std::vector<std::string>& StageStepLog() { return gLog; }

LandTable* LookUpStageLand(int32_t stage) {
    char name[32];
    std::snprintf(name, sizeof name, "objLandTable%04d", static_cast<int>(stage));
    return static_cast<LandTable*>(QTX_GetDataDllSymbol(name));
}

VxTexlist* LookUpStageLandTexlist(int32_t stage) {
    char name[32];
    std::snprintf(name, sizeof name, "texlist_landtx%02d", static_cast<int>(stage));
    return static_cast<VxTexlist*>(QTX_GetDataDllSymbol(name));
}

bool StageFrameCanBuild(const StageFrame& frame) {
    char missing[32] = {};
    if (LookUpStageLand(frame.stage) == nullptr)
        std::snprintf(missing, sizeof missing, "objLandTable%04d", static_cast<int>(frame.stage));
    else if (!frame.landWithoutTexlist && LookUpStageLandTexlist(frame.stage) == nullptr)
        std::snprintf(missing, sizeof missing, "texlist_landtx%02d", static_cast<int>(frame.stage));
    else return true;
    Say(std::string(frame.logName != nullptr ? frame.logName : "stage") + ": " + missing +
        " is not in the data module: the stage is refused\n");
    return false;
}

void SelectStageModeIfBuildable(const StageFrame& frame, ModeDescriptor* mode) {
    if (!StageFrameCanBuild(frame)) {
        CurrentModeRow = nullptr;
        return;
    }
    SetCurrentMode(mode);
}

bool RunStageInit(const StageFrame& frame) {
    if (frame.order == StageFrameOrder::Module) return RunModuleInit(frame);
    if (frame.order == StageFrameOrder::FirstStages) return RunFirstStagesInit(frame);
    if (frame.order == StageFrameOrder::FogLast) return RunFogLastInit(frame);
    if (!frame.runWithoutLand && !StageFrameCanBuild(frame)) return false;
    StageFrameState& s = StageFrameNow;
    s = StageFrameState{};
    s.frame = &frame;
    // The stage's own work after a step runs before the next step is said.
    auto step = [&](int n) {
        if (n > 1 && frame.afterInitStep != nullptr) frame.afterInitStep(n - 1);
        Step(frame, "init", n, kInitNames[n - 1]);
    };

    step(1);
    if (frame.musicTaskFirst) MakeMusicTask(frame);
    if (frame.earlyTasks != nullptr) frame.earlyTasks();
    if (frame.backgroundFirst) MakeBackgroundTask(frame);

    step(2);
    s.land = LookUpStageLand(frame.stage);
    if (s.land == nullptr) {
        // Only a stage that runs without its land gets here without one.
        char line[96];
        std::snprintf(line, sizeof line, "%s: objLandTable%04d is not in the data module: the land is off\n",
                      frame.logName, static_cast<int>(frame.stage));
        Say(line);
    } else {
        if (frame.drawDistance > 0.0f) s.land->drawDistance = frame.drawDistance;
        if (frame.sortQueueCapacity > 0 && frame.sortQueueWithoutLand) {
            // The land manager draws the whole table; the queue holds only
            // what the objects queue.
            StartLandManagerWithLights(s.land);
            CreateEpTask(frame.sortQueueCapacity, nullptr);
        } else if (frame.sortQueueCapacity > 0) {
            InitLandAndSortQueue(frame.sortQueueCapacity, s.land);
        } else {
            StartLandManagerWithLights(s.land);
        }
    }

    // The land's entries choose their point lights by their bounding sphere,
    // or round the point above their centre in the light-centre mode.
    step(3);
    if (frame.lightCentreMode) LandLightCentreMode = 1;

    step(4);
    LoadVisibilityMap(frame);

    step(5);
    LoadFrameTextures(frame);

    step(6);
    LoadPlacements(frame);

    step(7);
    LoadStageCameraFiles();

    step(8);
    if (ParticleCoreTaskPtr == nullptr) CreateParticleCoreTask();

    step(9);
    if (frame.defaultLights[0] != nullptr && frame.defaultLights[1] != nullptr)
        SetDefaultStageLights(frame.defaultLights[0], frame.defaultLights[1]);
    if (frame.lightFile != nullptr && frame.lightFileGcForm) LoadStageLightsIfPresent(frame.lightFile);
    else if (frame.lightFile != nullptr) LoadStageLights(frame.lightFile);

    step(10);
    if (frame.music == StageMusicChoice::SetAndPlay)
        StartStageMusicNow(frame.stageTrack != nullptr ? frame.stageTrack() : nullptr);
    else
        StartStageMusic(frame.demoTrack != nullptr ? frame.demoTrack() : nullptr,
                        frame.stageTrack != nullptr ? frame.stageTrack() : nullptr);
    if (!frame.musicTaskFirst) MakeMusicTask(frame);

    step(11);
    if (frame.startPaths != nullptr) frame.startPaths();

    step(12);
    if (!frame.backgroundFirst) MakeBackgroundTask(frame);

    step(13);
    {
        const DeathZoneEntry* zones = frame.findDeathZones != nullptr ? frame.findDeathZones() : frame.deathZones;
        if (zones != nullptr) KillPlayerFallingDownStage(zones);
    }

    step(14);
    s.motions = TakeMotionList(frame);
    InstallStageMotions(s.motions);

    step(15);
    FillStageObjectHooks(&s.hooks, kFrameHookSlots, int(sizeof kFrameHookSlots / sizeof kFrameHookSlots[0]));
    if (frame.installHooks != nullptr) frame.installHooks();

    step(16);
    switch (frame.fog) {
        case StageFogChoice::StartTask:
            StartFogTask(frame.fogFile, &s.fog);
            vxFogSettings.enable = frame.fogStartsOff ? 0 : 1;
            break;
        case StageFogChoice::FilesOnly:
            LoadFogFile(frame.fogFile, &s.fog);
            LoadFogFile(FogTwinName(frame.fogFile).c_str(), &s.fogB);
            vxFogSettings.enable = frame.fogStartsOff ? 0 : 1;
            break;
        case StageFogChoice::None: vxFogSettings.enable = 0; break;
    }
    ApplyStoredFog();

    step(17);
    if (frame.objectLightManager) CreateObjLightManager();

    step(18);
    if (frame.messages != nullptr) LoadStageMessages(frame.messages);
    if (frame.hintMessages != nullptr) LoadHintMessages(frame.hintMessages);
    if (frame.hintBoxes != nullptr && HintBoxMessageTable == nullptr)
        HintBoxMessageTable = LoadLanguageFile(frame.hintBoxes);

    step(19);
    InstallStageHookTable();

    step(20);
    {
        const char* bank = frame.bank != nullptr ? frame.bank() : nullptr;
        LoadStageSoundBank(bank, frame.seTable);
    }

    step(21);
    if (frame.extras != nullptr) frame.extras();
    if (frame.afterInitStep != nullptr) frame.afterInitStep(21);
    s.built = true;
    return true;
}

void RunStageFree() {
    StageFrameState& s = StageFrameNow;
    if (!s.built || s.frame == nullptr) return;
    const StageFrame& frame = *s.frame;
    if (frame.order == StageFrameOrder::Module) {
        RunModuleFree(frame);
        return;
    }
    if (frame.order == StageFrameOrder::FirstStages) {
        RunFirstStagesFree(frame);
        return;
    }
    if (frame.order == StageFrameOrder::FogLast) {
        RunFogLastFree(frame);
        return;
    }

    Step(frame, "free", 1, kFreeNames[0]);
    if (frame.hintBoxes != nullptr) FreeHintBoxMessages();
    if (frame.hintMessages != nullptr) FreeHintMessages();

    Step(frame, "free", 2, kFreeNames[1]);
    FreeStageMessages();

    Step(frame, "free", 3, kFreeNames[2]);
    if (frame.objectLightManager && ObjLightManagerTask != nullptr) {
        FreeTask(ObjLightManagerTask);
        ObjLightManagerTask = nullptr;
    }

    Step(frame, "free", 4, kFreeNames[3]);
    ResetFog();
    vxFogSettings.enable = 0;
    ApplyStoredFog();

    Step(frame, "free", 5, kFreeNames[4]);
    ReleaseStageObjectHooks(&s.hooks);
    if (frame.releaseHooks != nullptr) frame.releaseHooks();

    Step(frame, "free", 6, kFreeNames[5]);
    FreeParticleCoreTask();

    Step(frame, "free", 7, kFreeNames[6]);
    ReleaseFrameTextures(frame);

    Step(frame, "free", 8, kFreeNames[7]);
    FreeSetObject();

    Step(frame, "free", 9, kFreeNames[8]);
    FreeSetData(s.setData);
    s.setData = nullptr;

    Step(frame, "free", 10, kFreeNames[9]);
    if (LandManagerTask != nullptr) FreeTask(LandManagerTask);
    LandManagerTask = nullptr;
    if (s.visibilityLoaded) LandFreeVisibilityMap();
    s.visibilityLoaded = false;

    Step(frame, "free", 11, kFreeNames[10]);
    if (frame.ownFree != nullptr) frame.ownFree();
    if (!frame.keepStageMotions) ReleaseStageMotions(s.motions);
    s.motions = nullptr;
    s.built = false;
    s.land = nullptr;
    s.landTexlist = nullptr;
}

int32_t StageExecStartFogNoFile() {
    StartFogTaskNoFile();
    return 0;
}

const char* FindStageModuleString(StageModuleData what, int32_t stage) {
    const char* text = static_cast<const char*>(FindStageData(StageModuleDataName(what, stage)));
    if (text == nullptr) return nullptr;
    size_t size = 0;
    const uint8_t* base = DataModuleImage(&size);
    const auto b = reinterpret_cast<uintptr_t>(base), a = reinterpret_cast<uintptr_t>(text);
    if (base == nullptr || a < b || a - b >= size) return nullptr;
    if (std::memchr(text, 0, size - (a - b)) == nullptr) return nullptr;
    return text;
}

const char* StageBankName(int32_t stage) {
    static char name[16];
    const char* code = FindStageModuleString(StageModuleData::BankCode, stage);
    if (code == nullptr || std::strlen(code) != 2) return nullptr;
    std::snprintf(name, sizeof name, "se_ac_%s.mlt", code);
    return name;
}
