#include "src/stagecommon/stage_skeleton.h"

#include <cstdio>
#include <cstring>

#include "platform/win_debug.h"
#include "port/qtx_datadll.h"
#include "port/vx_view.h"
#include "src/figure/brakkon/hunt_manager.h"
#include "src/file_ctl.h"
#include "src/game_flow.h"
#include "src/memory.h"
#include "src/message_window.h"
#include "src/object/o_trail.h"
#include "src/object/stage_lights.h"
#include "src/object/stage_messages.h"
#include "port/vx_motion.h"
#include "src/particlecore.h"
#include "src/playersub.h"
#include "src/pathctrl.h"
#include "src/player_miss.h"
#include "src/set.h"
#include "src/sound.h"
#include "src/stage_data.h"
#include "src/texture.h"
#include "src/vx_sortqueue.h"

StageFrameState StageFrameNow = {};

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

// The common object hooks every stage frame fills: the ring scatter and the
// item panel.
constexpr int kFrameHookSlots[] = {kHookRingLoss, kHookItemPanel};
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

bool InsideModule(const void* p, size_t bytes) {
    size_t size = 0;
    const uint8_t* base = DataModuleImage(&size);
    if (base == nullptr || p == nullptr) return false;
    const auto b = reinterpret_cast<uintptr_t>(base), a = reinterpret_cast<uintptr_t>(p);
    return a >= b && a - b <= size && size - (a - b) >= bytes;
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
        if (!InsideModule(list + i, sizeof *list)) break;
        if (list[i].id == kStageMotionListEnd) return list;
        if (list[i].id >= 0 && list[i].id < kCharacterMotionCount && list[i].motion != nullptr &&
            !InsideModule(list[i].motion, sizeof(VxMotion)))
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
}

// The two-player music task: level 0 with an ObjectWork, only without a demo.
void MakeMusicTask(const StageFrame& frame) {
    if (frame.twoPlayerMusicExec == nullptr || TwoPlayerMode == 0 || DemoMode != 0) return;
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

std::string FogTwinName(const char* file) {
    std::string name(file);
    const size_t dot = name.rfind('.');
    if (dot == std::string::npos) return name + "B";
    return name.substr(0, dot) + "B" + name.substr(dot);
}

}  // namespace

const char* StageInitStepName(int step) { return step >= 1 && step <= kStageInitSteps ? kInitNames[step - 1] : ""; }
const char* StageFreeStepName(int step) { return step >= 1 && step <= kStageFreeSteps ? kFreeNames[step - 1] : ""; }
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
    else if (LookUpStageLandTexlist(frame.stage) == nullptr)
        std::snprintf(missing, sizeof missing, "texlist_landtx%02d", static_cast<int>(frame.stage));
    else return true;
    Say(std::string(frame.logName != nullptr ? frame.logName : "stage") + ": " + missing +
        " is not in the data module: the stage is refused\n");
    return false;
}

bool RunStageInit(const StageFrame& frame) {
    if (!StageFrameCanBuild(frame)) return false;
    StageFrameState& s = StageFrameNow;
    s = StageFrameState{};
    s.frame = &frame;

    Step(frame, "init", 1, kInitNames[0]);
    if (frame.musicTaskFirst) MakeMusicTask(frame);
    if (frame.earlyTasks != nullptr) frame.earlyTasks();

    Step(frame, "init", 2, kInitNames[1]);
    s.land = LookUpStageLand(frame.stage);
    if (frame.drawDistance > 0.0f) s.land->drawDistance = frame.drawDistance;
    if (frame.sortQueueCapacity > 0) InitLandAndSortQueue(frame.sortQueueCapacity, s.land);
    else StartLandManagerWithLights(s.land);

    // The land drawer chooses point lights by each entry's bounding sphere; it
    // has no light-centre mode to switch on yet.
    Step(frame, "init", 3, kInitNames[2]);

    Step(frame, "init", 4, kInitNames[3]);
    if (frame.visibilityPicture != nullptr && frame.visibilityColours != nullptr) {
        const char* picture = frame.visibilityPicture();
        int32_t rows = 0;
        const LandVisibilityColour* colours = frame.visibilityColours(TwoPlayerMode != 0, &rows);
        if (picture != nullptr && colours != nullptr && rows > 0)
            s.visibilityLoaded =
                LandLoadVisibilityMap(picture, colours, rows, &frame.visibilityCell, &frame.visibilityOrigin) != 0;
    }

    Step(frame, "init", 5, kInitNames[4]);
    s.landTexlist = LookUpStageLandTexlist(frame.stage);
    if (frame.objectTextures != nullptr) {
        frame.objectTextures[frame.landPair] = {nullptr, s.landTexlist};
        LoadTexlistTable(frame.objectTextures, frame.objectGroups);
    }
    if (frame.backgroundTextures != nullptr) LoadTexlistTable(frame.backgroundTextures, frame.backgroundGroups);
    s.texturesLoaded = true;

    Step(frame, "init", 6, kInitNames[5]);
    const int32_t minimum = frame.setMinimumEntries > 0 ? frame.setMinimumEntries : 2048;
    if (frame.setFiles[0] != nullptr && frame.setFiles[1] != nullptr)
        s.setData = ReadSetFilePair(minimum, frame.setFiles[0], frame.setFiles[1]);
    else s.setData = LoadSetFile(nullptr, minimum);
    if (s.setData == nullptr) Say(std::string(frame.logName) + ": no set files: the stage has no placements\n");
    if (frame.drawDistance > 0.0f)
        s.land->drawDistance =
            frame.drawDistance *
            (TwoPlayerMode != 0 && frame.twoPlayerDrawScale > 0.0f ? frame.twoPlayerDrawScale : 1.0f);
    // Without set data the manager runs over an empty set.
    CreateSetObject(frame.objectList != nullptr ? const_cast<ObjectList*>(frame.objectList()) : nullptr, s.setData);

    Step(frame, "init", 7, kInitNames[6]);
    LoadStageCameraFiles();

    Step(frame, "init", 8, kInitNames[7]);
    if (ParticleCoreTaskPtr == nullptr) CreateParticleCoreTask();

    Step(frame, "init", 9, kInitNames[8]);
    if (frame.defaultLights[0] != nullptr && frame.defaultLights[1] != nullptr)
        SetDefaultStageLights(frame.defaultLights[0], frame.defaultLights[1]);
    if (frame.lightFile != nullptr) LoadStageLights(frame.lightFile);

    Step(frame, "init", 10, kInitNames[9]);
    StartStageMusic(frame.demoTrack != nullptr ? frame.demoTrack() : nullptr,
                    frame.stageTrack != nullptr ? frame.stageTrack() : nullptr);
    if (!frame.musicTaskFirst) MakeMusicTask(frame);

    Step(frame, "init", 11, kInitNames[10]);
    if (frame.startPaths != nullptr) frame.startPaths();

    Step(frame, "init", 12, kInitNames[11]);
    {
        Task* task = CreateTaskWithWorks(
            kTaskWorkObject, 1, frame.backgroundExec != nullptr ? frame.backgroundExec : &EmptyFunction, "BgExec");
        if (task != nullptr) {
            task->display = frame.backgroundDisplay;
            task->sortedDisplay = frame.backgroundSortedDisplay;
            task->destructor = BackgroundDestructor;
            s.backgroundTask = task;
        }
    }

    Step(frame, "init", 13, kInitNames[12]);
    if (frame.deathZones != nullptr) KillPlayerFallingDownStage(frame.deathZones);

    Step(frame, "init", 14, kInitNames[13]);
    s.motions = TakeMotionList(frame);
    InstallStageMotions(s.motions);

    Step(frame, "init", 15, kInitNames[14]);
    FillStageObjectHooks(&s.hooks, kFrameHookSlots, int(sizeof kFrameHookSlots / sizeof kFrameHookSlots[0]));
    if (frame.installHooks != nullptr) frame.installHooks();

    Step(frame, "init", 16, kInitNames[15]);
    switch (frame.fog) {
        case StageFogChoice::StartTask:
            StartFogTask(frame.fogFile, &s.fog);
            vxFogSettings.enable = 1;
            break;
        case StageFogChoice::FilesOnly:
            LoadFogFile(frame.fogFile, &s.fog);
            LoadFogFile(FogTwinName(frame.fogFile).c_str(), &s.fogB);
            vxFogSettings.enable = 1;
            break;
        case StageFogChoice::None: vxFogSettings.enable = 0; break;
    }
    ApplyStoredFog();

    Step(frame, "init", 17, kInitNames[16]);
    if (frame.objectLightManager) CreateObjLightManager();

    Step(frame, "init", 18, kInitNames[17]);
    if (frame.messages != nullptr) LoadStageMessages(frame.messages);
    if (frame.hintMessages != nullptr) LoadHintMessages(frame.hintMessages);
    if (frame.hintBoxes != nullptr && HintBoxMessageTable == nullptr)
        HintBoxMessageTable = LoadLanguageFile(frame.hintBoxes);

    Step(frame, "init", 19, kInitNames[18]);
    for (int i = 4; i < kStageHookCount; ++i) StageHooks[i] = nullptr;
    StageHooks[0] = reinterpret_cast<StageHook>(&OpenMessageWindowHook);
    InstallTrailHooks();

    Step(frame, "init", 20, kInitNames[19]);
    {
        const char* bank = frame.bank != nullptr ? frame.bank() : nullptr;
        LoadStageSoundBank(bank, frame.seTable);
    }

    Step(frame, "init", 21, kInitNames[20]);
    if (frame.extras != nullptr) frame.extras();
    s.built = true;
    return true;
}

void RunStageFree() {
    StageFrameState& s = StageFrameNow;
    if (!s.built || s.frame == nullptr) return;
    const StageFrame& frame = *s.frame;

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
    if (s.texturesLoaded) {
        if (frame.objectTextures != nullptr) ReleaseTexlistTable(frame.objectGroups, frame.objectTextures);
        if (frame.backgroundTextures != nullptr) ReleaseTexlistTable(frame.backgroundGroups, frame.backgroundTextures);
        s.texturesLoaded = false;
    }
    if (frame.objectTextures != nullptr) frame.objectTextures[frame.landPair] = {nullptr, nullptr};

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
    ReleaseStageMotions(s.motions);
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
