#include "src/kernel/stage_session.h"
#include "src/frontend/hud.h"
#include "src/frontend/pause_panel.h"
#include "src/frontend/pause_menu.h"

#include <cstdio>
#include <cstring>

#include "platform/crt.h"
#include "port/byte_order.h"
#include "port/qtx_log.h"
#include "port/render/render_device.h"
#include "port/render/render_types.h"
#include "port/qtx_sound.h"
#include "port/vx_dlist.h"
#include "port/vx_math.h"
#include "src/sound/adx.h"
#include "src/land/c_colli.h"
#include "src/camera/camera.h"
#include "src/kernel/fade.h"
#include "src/kernel/file_ctl.h"
#include "src/land/land.h"
#include "src/frontend/save_data.h"
#include "src/player/stage_clear.h"
#include "src/frontend/card.h"
#include "src/land/landcoll.h"
#include "src/kernel/main_gc.h"
#include "src/kernel/memory.h"
#include "src/object/minimal.h"
#include "src/kernel/mode.h"
#include "src/object/o_gemstone.h"
#include "src/object/o_peddai.h"
#include "src/object/objects.h"
#include "src/player/player.h"
#include "src/player/player_effects.h"
#include "src/player/player_input.h"
#include "src/player/player_service.h"
#include "src/player/playerload.h"
#include "src/player/score.h"
#include "src/figure/vantu/vantu.h"
#include "src/land/pathctrl.h"
#include "src/kernel/screen_viewport.h"
#include "src/kernel/sequence.h"
#include "src/object/set.h"
#include "src/sound/sound.h"
#include "src/kernel/task.h"

int32_t LogicSteps = 1;
int32_t LogicStepIndex = 0;
uint8_t FiftyHertzCounter = 0;
uint8_t FrameRateMode = 0;
uint8_t TimeStopOwner = 0;
uint8_t PauseLocked = 0;
uint8_t KeepCountersOnRestart = 0;
int16_t TwoPlayerCaptionFrames = 0;
int32_t DebugAllUpgrades = 0;
int32_t DebugCompleteAll = 0;
uint32_t SessionLogicSteps = 0;
Task* StageModeTask = nullptr;

namespace {

constexpr const char* kTaskSource = "..\\..\\src\\task";
constexpr uint32_t kPlayTimeLimit = 0x7fffff00u;
constexpr uint8_t kAllEmblems = 180;

bool g_modeLoaded = false;
int16_t g_lastLoadedStage = -1;
// The mode played by name and the stage it stands for ("" when none).
char g_namedMode[16] = {};
int16_t g_namedModeStage = -1;
int32_t g_enemyKills = 0;
bool g_demoEnded = false;
bool g_demoMissingSaid = false;
Task* g_extraTask = nullptr;

// The session's Extra task lives from the session's preparation to the next
// one, or to the program's end: the land manager's buffers, made at the same
// preparation, go with it, so none is left once every task is freed.
void ExtraTaskDestructor(Task* task) {
    Extra_Destructor(task);
    if (g_extraTask == task) {
        g_extraTask = nullptr;
        FreeLandBuffers();
    }
}

// The stage mode's exec, run as the exec of the level-2 manager task.
void StageModeExec(Task*) {
    if (g_modeLoaded && CurrentMode != nullptr && CurrentMode->exec != nullptr) CurrentMode->exec();
}

void StageModeDestructor(Task* task) {
    if (StageModeTask == task) StageModeTask = nullptr;
}

void FreePlayerZeroTask() {
    if (PlayerTasks[0] != nullptr) FreeTask(PlayerTasks[0]);
}

// A character fix-up: the player's task is made again with the new character.
void ReplaceCharacter(int32_t character) {
    FreePlayerZeroTask();
    SetPlayerCharacter(character);
    CreatePlayerCharacters();
}

void ArmStageStart() {
    StageIntroActive = 1;
    // The HUD: its flag, the clock running, the score HUD on in the action
    // stages, its parts off while the garden runs, the lives icon of player
    // 0's character.
    HudFlags |= MissionNumber == 3 ? kHudFlag1 : kHudFlag2;
    HudClockFlag = 1;
    StageClockStopped = 0;
    PauseLocked = 0;
    DisplaySwitches[1] = CurrentStage < 70 ? 1 : 0;
    LoadHudDigits();
    const uint8_t parts = CurrentStage == 90 ? 0 : 1;
    for (uint8_t& flag : HudPartFlags) flag = parts;
    HudLivesCharacter = PlayerCharacter[0];
    LoadLivesIcon(HudLivesCharacter);
    PauseOwner = 0;
    StageEnded = 0;
    ResultPoseActive = 0;
    HideObjectsMode = 0;
    TimeStopOwner = 0;
    FrozenPlayersMask = 0;
    EnablePlayerControl(0);
    if (TwoPlayerMode != 0) EnablePlayerControl(1);
    FiftyHertzCounter = 0;
    ClearEnemyIdCounts();
    g_enemyKills = 0;
    CountStageRings();
}

// Step counting of a frame: one step, two every fifth frame in 50 Hz mode.
void CountFrameSteps() {
    LogicSteps = 1;
    LogicStepIndex = 0;
    if (FrameRateMode == 2) {
        ++FiftyHertzCounter;
        if (FiftyHertzCounter >= 5) {
            if (FiftyHertzCounter == 5) LogicSteps = 2;
            FiftyHertzCounter = 0;
        }
    }
}

bool PlayerHasNoControl(int player) {
    const ObjectWork* work = PlayerObjectWorks[player];
    return work != nullptr && (work->flags & kPlayerFlagNoControl) != 0;
}

// The demo-end test of one step.
void CheckDemoEnd() {
    if (DemoMode != 1) return;
    uint32_t allPressed = 0;
    for (int pad = 0; pad < kPadPorts; ++pad) allPressed |= StepPadRecord(pad).pressed;
    if ((StepPadRecord(0).pressed & input_bits::kStart) != 0 || (allPressed & input_bits::kStart) != 0 ||
        PlayerHasNoControl(0) || PlayerHasNoControl(1) || DemoBufferExhausted != 0)
        g_demoEnded = true;
}

void DisplayFrame() {
    // Two viewports side by side in split play; the garden runs two cameras in
    // one full-screen viewport.
    ActiveViewportCount = (SplitScreen != 0 && CurrentStage != 90) ? 2 : 1;
    if (SplitScreen != 0) {
        DisplayAllTasksSplit();
        SetScreenViewport(&FullScreenViewportRecord);
        ApplyScreenViewport(0);
    } else {
        DisplayAllTasks();
        if (vxMatrixStackDepth() > 0) vxPopMatrix();
    }
}

// In demo playback, every 64 frames for 64 frames.
void DrawDemoPressStart() {
    if (DemoMode == 1 && (GameCounters.frameCount & 64u) != 0) DrawPressStartCaption(PressStartCaptionFlag);
}

void FinishDemoIfEnded() {
    if (!g_demoEnded) return;
    g_demoEnded = false;
    PlayInterruptCode = InterruptFinished;
    ResetExtraDisplay();
}

}  // namespace

bool StageModeLoaded() { return g_modeLoaded; }

void SetNamedStageMode(const char* name, int16_t stage) {
    g_namedMode[0] = '\0';
    g_namedModeStage = -1;
    if (name == nullptr || name[0] == '\0' || std::strlen(name) >= sizeof g_namedMode) return;
    std::memcpy(g_namedMode, name, std::strlen(name) + 1);
    g_namedModeStage = stage;
}

const char* NamedStageMode() { return g_namedMode; }

void SetPlayerCharacter(int32_t character) {
    if (PendingCharacterEnabled == 1 && PendingCharacterChoice != -2) {
        PlayerCharacter[0] = static_cast<int8_t>(PendingCharacterChoice);
        PendingCharacterChoice = -2;
    } else {
        PlayerCharacter[0] = static_cast<int8_t>(character);
    }
}

int32_t GetPlayerCharacter(int32_t which) { return which != 0 ? PlayerCharacter[1] : PlayerCharacter[0]; }

void CreatePlayerCharacters() {
    if (PlayerLoader load = PlayerLoaderFor(PlayerCharacter[0])) load(0);
    if (TwoPlayerMode != 0) {
        if (PlayerLoader load = PlayerLoaderFor(PlayerCharacter[1])) load(1);
    }
}

int32_t PrepareGameSequence() {
    PortInPlayFlag = 1;
    PortInPlayRestoreMarker = 1;
    SequenceState = 3;
    PlayInterruptCode = 0;
    KeepCountersOnRestart = 0;
    if (GardenKeyCollected == 0) ResetGameFlowLatches();
    if (FinalChainActive == 0) {
        SequenceState = 0;
        std::memset(HudMissionBytes, 0, sizeof HudMissionBytes);
        std::memset(HudMissionMirror, 0, sizeof HudMissionMirror);
        ClearChainCounters();
    }
    RoundStages[0] = RoundStages[1] = RoundStages[2] = -1;
    ResetGravity();
    if (TwoPlayerMode != 0) {
        MissionNumber = 0;
        const bool walkers = (PlayerCharacter[0] == 6 || PlayerCharacter[0] == 7) &&
                             (PlayerCharacter[1] == 6 || PlayerCharacter[1] == 7);
        if (!(walkers && BattleRule != 1 && BattleRule != 4)) SplitScreen = 1;
        else if (CurrentStage != 71) SplitScreen = 0;
    } else {
        const int16_t s = CurrentStage;
        if (s == 19 || s == 20 || s == 29 || s == 33 || s == 42 || (s > 60 && s != 70)) MissionNumber = 0;
        SplitScreen = 0;
    }
    if (DemoMode != 0) crt::srand(0xDEAD0CABu);
    if (CurrentStage == 90) {
        // The garden runs two cameras through one full-screen viewport.
        SplitScreen = 1;
        StartCamera(2);
        CameraSingleViewport = 1;
        LoadStageCameraFiles();
    } else {
        // A stage after the garden splits the screen by its camera count again.
        CameraSingleViewport = 0;
        StartCamera(SplitScreen != 0 ? 2 : 1);
    }
    std::memset(&CameraBuffers, 0, sizeof CameraBuffers);
    // The tasks an earlier session made here go before new ones are made (the
    // players would otherwise run twice).
    for (int slot = 0; slot < kPlayerSlotCount; ++slot)
        if (PlayerTasks[slot] != nullptr) FreeTask(PlayerTasks[slot]);
    if (g_extraTask != nullptr) FreeTask(g_extraTask);
    EndStageNameDisplay();
    if (CurrentStage == 70 || CurrentStage == 71) {
        KartModeFlag = 1;
    } else {
        KartModeFlag = 0;
        InitPlayerCommon();
        CreatePlayerCharacters();
    }
    InitLandBuffers();
    ClearEnemyIdCounts();
    CreateAdxTask();
    // Sound: the message pause cleared, a playing stream of slot 1 started over,
    // the output's mono setting refreshed.
    MessageSoundPause = 0;
    if (StreamPlayerPlaying(kStreamSlotSecond)) GetStreamPlayer(kStreamSlotSecond)->Restart();
    ApplyMonoOutputSetting();
    // The pause menu's texts in the current language, its panels and boxes.
    BuildPauseMenuResources();
    // The press-start caption of demo playback: the list for languages 0 and
    // 1, the text for the others.
    LoadPressStartCaption();
    if (Task* extra = CreateTask(1, Extra_Exec, "Extra_Exec")) {
        void* work = CallocTagged(1, kExtraWorkSize, kTaskSource, 1315);
        if (work == nullptr) {
            FreeTask(extra);
        } else {
            extra->userWork = static_cast<TaskUserWork*>(work);
            extra->destructor = ExtraTaskDestructor;
            g_extraTask = extra;
        }
    }
    CardWarningLevel = 0;
    SaveStatus = 0;
    CardWarningActive = 0;
    StartCardIndicator();  // made once, kept across sessions
    return 1;
}

namespace {
// The boss stages' modes, stages 60 to 67 in order.
const char* const kBossModes[8] = {"boss_brute", "boss_flare", "boss_hound", "boss_murk",
                                   "boss_golem", "boss_last1", "boss_last2", "boss_golemE"};
}  // namespace

int16_t BossModeStage(const char* name) {
    if (name != nullptr)
        for (int i = 0; i < 8; ++i)
            if (std::strcmp(kBossModes[i], name) == 0) return int16_t(60 + i);
    return -1;
}

bool LoadStageMode() {
    RetryCount = 0;
    ClearStageLightTables();  // the stage module's defaults and files fill them again
    const bool named = g_namedMode[0] != '\0' && CurrentStage == g_namedModeStage;
    if (CurrentStage < 2 && !named) CurrentStage = 90;
    g_lastLoadedStage = CurrentStage;
    QTX_DebugPrint("vxGenerateFogTable3 is not implemented.\n");
    QTX_DebugPrint("vxSetFogTable is not implemented.\n");
    const int16_t stage = CurrentStage;
    const int32_t character = PlayerCharacter[0];
    if (stage == 90) {
        if (character == 7) ReplaceCharacter(3);
        else if (character == 6) ReplaceCharacter(2);
    } else if ((stage >= 3 && stage <= 60) || stage == 70) {
        if (character == 3) ReplaceCharacter(7);
        else if (character == 2) ReplaceCharacter(6);
    }
    LoadPlayerSoundBanks();
    g_modeLoaded = false;
    if (named) {
        // The garden by name loads as stage 90 does.
        g_modeLoaded = std::strcmp(g_namedMode, "POMUMAIN") == 0 ? LoadGardenMode() : LoadModeByName(g_namedMode, 0);
        // A named stage in demo playback loads its demo as a numbered one does.
        // The front end's "demo:" switch plays boss modes by name too.
        if (g_modeLoaded && (DemoMode == 1 || DemoMode == 3) && !LoadDemoInput(true) && !g_demoMissingSaid) {
            QTX_DebugPrint("demo playback of %s: no demo input file, the players get no input\n", g_namedMode);
            g_demoMissingSaid = true;
        }
        DemoBufferExhausted = 0;
        return g_modeLoaded;
    }
    if (stage >= 0 && stage <= 59) {
        char name[16];
        std::snprintf(name, sizeof name, "stg%02d", static_cast<int>(stage));
        g_modeLoaded = LoadModeByName(name, 0);
        if (g_modeLoaded && (DemoMode == 1 || DemoMode == 3)) LoadDemoInput();  // 3 becomes 1 unread
        DemoBufferExhausted = 0;
        return g_modeLoaded;
    }
    if (stage >= 60 && stage <= 67) {
        g_modeLoaded = LoadModeByName(kBossModes[stage - 60], 0);
        return g_modeLoaded;
    }
    if (stage == 70 || stage == 71) {
        g_modeLoaded = LoadModeByName("cart", 0);
        return g_modeLoaded;
    }
    if (stage == 90) {
        g_modeLoaded = LoadGardenMode();
        return g_modeLoaded;
    }
    return true;  // stages 68, 69 and 72-89 load nothing
}

void ResetStageState() {
    if (KeepCountersOnRestart == 0) {
        ResetRings();
        ResetStageTimer();  // from the saved start values (the chain's time runs on)
        // The stage's animation clock starts again with the stage, so backgrounds
        // and objects on a clock start in the same phase however the stage was
        // reached.
        GlobalFrameCounter = 0;
    }
    StageTransitionActive = 1;
    HudVisible = 1;
    if (KeepCountersOnRestart != 0) ResetSetObjectSlotsKeep();
    else ResetSetObjectSlotsAll();
    ResetStageLightState();
    ClearEnemyIdCounts();
    g_enemyKills = 0;
    ClearRestartPoint(0);
    ClearRestartPoint(1);
    ResetGravity();
    if (KeepCountersOnRestart == 0) {
        const int16_t s = CurrentStage;
        if (!(s == 34 || s == 35 || s == 37 || s == 38)) GardenKeyCollected = 0;
    }
    PoseEffectActive = 0;
    if (KeepCountersOnRestart == 0) HudFlags |= kHudFlag1;
}

void InitStageMode() {
    if (g_modeLoaded && CurrentMode != nullptr && CurrentMode->init != nullptr) CurrentMode->init();
    ResetStageState();
    StageIntroActive = 1;
    PlacePlayersForStage();
    StartCamera(SplitScreen != 0 ? 2 : 1);
    LoadStageMinimals();
}

void StartStageMode() {
    LogicSteps = 1;
    LogicStepIndex = 0;
    SessionLogicSteps = 0;
    StageLogicFrames = 0;
    ArmStageStart();
    if (StageModeTask != nullptr) FreeTask(StageModeTask);
    if (g_modeLoaded) {
        Task* task = CreateTaskWithWorks(kTaskWorkObject, 2, StageModeExec, "pfo->exec.subprgmanager");
        if (task != nullptr) {
            task->destructor = StageModeDestructor;
            StageModeTask = task;
        }
    }
    ResetLandPolygonCache();
    // The land near the placed players, gathered before their first step: a
    // step taken with empty near lists finds no floor and starts a fall.
    UpdateLandPolygonCache();
    CollisionResetAll();
    ResetSetObjectSlotsAtStart();
    ResetPedestalSlots(CurrentStage);  // kept through the run of stages 34 to 38
    // The common piece model is looked up again by this stage's first piece: the
    // one found before may belong to a data module released since.
    HuntPieceModel = nullptr;
    PlayBgm();
    SetUpStageTimers();
    if (TwoPlayerMode != 0) {
        StartTwoPlayerPoseEffect();
        TwoPlayerCaptionFrames = 120;
        LoadTwoPlayerCaption();  // a list still loaded from the last start goes first
    }
}

int32_t RunGameFrame() {
    if (TimeStopOwner != 0) {
        RunTimeStopFrame();
        return 0;
    }
    CountFrameSteps();
    CheckRingMission();
    int32_t result = 0;
    for (int32_t step = 0; step < LogicSteps; ++step) {
        UpdatePlayerInput();
        for (int32_t level = 0; level <= 5; ++level) ExecTaskLevel(level);
        CollisionPass();
        UpdateLandPolygonCache();
        ScoreStep();
        const PadState& pad0 = StepPadRecord(0);
        if (DebugEnabled == 1) {
            const bool l = (pad0.held & input_bits::kL) != 0, r = (pad0.held & input_bits::kR) != 0;
            if (l && (pad0.pressed & input_bits::kA)) DebugInfiniteRings ^= 1;
            if (l && (pad0.pressed & input_bits::kX)) DebugCompleteAll ^= 1;
            if (l && (pad0.pressed & input_bits::kY)) DebugAllUpgrades ^= 1;
            if (r && (pad0.pressed & input_bits::kY)) PlayInterruptCode = InterruptFinished;
        }
        if (StageIntroActive == 0 && MiniEventActive == 0 && StageEnded == 0 && PauseLocked == 0) {
            if (pad0.pressed & input_bits::kStart) {
                result = 1;
            } else if (result == 0 && IsSinglePadSession() == 0 && (StepPadRecord(1).pressed & input_bits::kStart)) {
                result = 2;
            }
        }
        CheckDemoEnd();
        ++SessionLogicSteps;
        ++LogicStepIndex;
    }
    DisplayFrame();
    DisplayScoreHud();
    if (TwoPlayerMode != 0 && TwoPlayerCaptionFrames > 0) {
        DrawTwoPlayerCaption();
        --TwoPlayerCaptionFrames;
    }
    if (SequenceState == 16) DrawDemoPressStart();
    if (DemoMode == 1 && g_demoEnded) {
        FinishDemoIfEnded();
        result = 0;
    }
    // The play times are the save record's words 40 and 44.
    auto count = [](size_t offset) {
        const uint32_t v = byte_order::ReadLe32(SaveGameData + offset);
        if (v < kPlayTimeLimit) byte_order::WriteLe32(SaveGameData + offset, v + 1);
    };
    if (SavedEmblemCount() < kAllEmblems) count(save_offset::kPlayTime);
    count(save_offset::kTotalPlayTime);
    return result;
}

void RunTimeStopFrame() {
    CountFrameSteps();
    for (int32_t step = 0; step < LogicSteps; ++step) {
        UpdatePlayerInput();
        ExecTaskLevel(0);
        const int owner = TimeStopOwner - 1;
        if (owner >= 0 && owner < kPlayerSlotCount) {
            Task* task = PlayerTasks[owner];
            if (task != nullptr && task->exec != nullptr) task->exec(task);
        }
        UpdateLandPolygonCache();
        CheckDemoEnd();
        ++SessionLogicSteps;
        ++LogicStepIndex;
    }
    DisplayAllTasks();
    if (vxMatrixStackDepth() > 0) vxPopMatrix();
    if (SplitScreen != 0) {
        SetScreenViewport(&FullScreenViewportRecord);
        ApplyScreenViewport(0);
    }
    DrawDemoPressStart();
    if (DemoMode == 1) FinishDemoIfEnded();
}

int32_t DisplayGameFrameOnly() {
    UpdatePlayerInput();
    LogicStepIndex = 0;
    DisplayFrame();
    DisplayScoreHud();
    return 0;
}

int32_t DisplayMessageFrameOnly() {
    UpdatePlayerInput();
    LogicStepIndex = 0;
    if (Ostrel::RenderCore::RenderDevice* device = Ostrel::RenderCore::GetRenderDevice()) {
        for (int32_t id = 0; id < Ostrel::RenderCore::kRenderStateCount; ++id) {
            uint32_t value = 0;
            if (device->GetRenderState(id, &value)) device->SetRenderState(id, value);
        }
    }
    return 0;
}

void EndStageSession() {
    CollisionPass();
    UpdateLandPolygonCache();
    FreeObjectTasks();
    CollisionPass();
    UpdateLandPolygonCache();
    StopAllVibration();
    StopAllSoundEffects();
    MessageSoundPause = 0;
    StopAllVoices();
    if (StreamPlayerPlaying(kStreamSlotMusic)) StopStreamPlayer(kStreamSlotMusic);
    StopStreamPlayer(kStreamSlotSecond);
    CloseStreamPlayer(kStreamSlotSecond);
    if (TwoPlayerCaptionFrames > 0) {
        ReleaseTwoPlayerCaption();
        TwoPlayerCaptionFrames = 0;
    }
}

void UnloadStageMode() {
    // The characters go first; then what they shared.
    for (int slot = 0; slot < kPlayerSlotCount; ++slot)
        if (PlayerTasks[slot] != nullptr) FreeTask(PlayerTasks[slot]);
    ReleaseVantuStageTexlist();
    FreePlayerCommon();
    if (g_modeLoaded) FreeCurrentMode();
    g_modeLoaded = false;
    FreeStageMinimals();
    FinalChainActive = 0;
    ClearStageHooks();
    vxClearDisplayListCache();
    // The HUD's digit list and the captions' lists go with the stage (the next
    // start loads them again).
    ReleaseHudDigits();
    ReleaseLivesIcons();
    ReleaseCaptions();
    // The HUD's parts come back on leaving the garden.
    for (uint8_t& flag : HudPartFlags) flag = 1;
}

void ResetStageSession() {
    LogicSteps = 1;
    LogicStepIndex = 0;
    FiftyHertzCounter = 0;
    FrameRateMode = 0;
    TimeStopOwner = 0;
    KeepCountersOnRestart = 0;
    TwoPlayerCaptionFrames = 0;
    SessionLogicSteps = 0;
    g_modeLoaded = false;
    g_demoEnded = false;
    g_lastLoadedStage = -1;
    SetNamedStageMode(nullptr, -1);
}
