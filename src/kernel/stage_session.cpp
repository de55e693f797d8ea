#include "src/kernel/stage_session.h"

#include <cstdio>
#include <cstring>

#include "platform/crt.h"
#include "port/byte_order.h"
#include "port/pad.h"
#include "port/qtx_log.h"
#include "port/render/render_device.h"
#include "port/render/render_types.h"
#include "port/qtx_sound.h"
#include "port/vx_dlist.h"
#include "port/vx_math.h"
#include "src/kernel/fade.h"
#include "src/kernel/file_ctl.h"
#include "src/kernel/frontend_hooks.h"
#include "src/kernel/hud_hooks.h"
#include "src/kernel/hud_state.h"
#include "src/kernel/kernel_hooks.h"
#include "src/kernel/save_record.h"
#include "src/kernel/main_gc.h"
#include "src/kernel/memory.h"
#include "src/kernel/mode.h"
#include "src/kernel/screen_viewport.h"
#include "src/kernel/sequence.h"
#include "src/kernel/stage_data.h"
#include "src/kernel/stage_hooks.h"
#include "src/kernel/world_freeze.h"
#include "src/kernel/task.h"

int32_t LogicSteps = 1;
int32_t LogicStepIndex = 0;
uint8_t FiftyHertzCounter = 0;
uint8_t FrameRateMode = 0;
uint8_t TimeStopOwner = 0;
uint8_t PauseLocked = 0;
uint8_t PauseForbidden = 0;
uint8_t KeepCountersOnRestart = 0;
int16_t TwoPlayerCaptionFrames = 0;
int32_t DebugAllUpgrades = 0;
int32_t DebugCompleteAll = 0;
uint32_t SessionLogicSteps = 0;
Task* StageModeTask = nullptr;

namespace {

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

// ---- The world's services (the kernel's hooks; an empty slot does nothing) ----
void ClearEnemyIds() {
    if (GameHooks.clearEnemyIdCounts != nullptr) GameHooks.clearEnemyIdCounts();
}
void GatherNearLand() {
    if (GameHooks.updateLandPolygonCache != nullptr) GameHooks.updateLandPolygonCache();
}
void RunCollisionPass() {
    if (GameHooks.collisionPass != nullptr) GameHooks.collisionPass();
}
void StepPlayerInput() {
    if (GameHooks.updatePlayerInput != nullptr) GameHooks.updatePlayerInput();
}
void FreePlayerTasks() {
    if (GameHooks.freePlayerTasks != nullptr) GameHooks.freePlayerTasks();
}
Task* PlayerTask(int32_t player) { return GameHooks.playerTask != nullptr ? GameHooks.playerTask(player) : nullptr; }
// The masks of a pad's record of this step; 0 without the players' input.
uint32_t PadPressed(int32_t pad) { return GameHooks.padPressed != nullptr ? GameHooks.padPressed(pad) : 0; }
uint32_t PadHeld(int32_t pad) { return GameHooks.padHeld != nullptr ? GameHooks.padHeld(pad) : 0; }
bool SinglePadSession() { return GameHooks.singlePadSession != nullptr && GameHooks.singlePadSession() != 0; }

// The session's Extra task lives from the session's preparation to the next
// one, or to the program's end: the land manager's buffers, made at the same
// preparation, go with it, so none is left once every task is freed.
void ExtraTaskDestructor(Task* task) {
    if (GameHooks.freeExtraTask != nullptr) GameHooks.freeExtraTask(task);
    if (g_extraTask == task) {
        g_extraTask = nullptr;
        if (GameHooks.freeLandBuffers != nullptr) GameHooks.freeLandBuffers();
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
    if (Task* task = PlayerTask(0)) FreeTask(task);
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
    if (HudCalls.loadDigits != nullptr) HudCalls.loadDigits();
    const uint8_t parts = CurrentStage == 90 ? 0 : 1;
    for (uint8_t& flag : HudPartFlags) flag = parts;
    HudLivesCharacter = PlayerCharacter[0];
    if (HudCalls.loadLivesIcon != nullptr) HudCalls.loadLivesIcon(HudLivesCharacter);
    PauseOwner = 0;
    StageEnded = 0;
    ResultPoseActive = 0;
    HideObjectsMode = 0;
    TimeStopOwner = 0;
    FrozenPlayersMask = 0;
    if (GameHooks.enablePlayerControl != nullptr) {
        GameHooks.enablePlayerControl(0);
        if (TwoPlayerMode != 0) GameHooks.enablePlayerControl(1);
    }
    FiftyHertzCounter = 0;
    ClearEnemyIds();
    g_enemyKills = 0;
    if (GameHooks.countStageRings != nullptr) GameHooks.countStageRings();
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
    return GameHooks.playerHasNoControl != nullptr && GameHooks.playerHasNoControl(player);
}

// The demo-end test of one step.
void CheckDemoEnd() {
    if (DemoMode != 1) return;
    uint32_t allPressed = 0;
    for (int pad = 0; pad < kPadPorts; ++pad) allPressed |= PadPressed(pad);
    if ((PadPressed(0) & pad_bits::kStart) != 0 || (allPressed & pad_bits::kStart) != 0 || PlayerHasNoControl(0) ||
        PlayerHasNoControl(1) || DemoBufferExhausted != 0)
        g_demoEnded = true;
}

void DisplayFrame() {
    // Two viewports side by side in split play, unless the cameras draw one
    // full-screen viewport: the garden's two cameras, the two-player poses.
    const bool single = GameHooks.cameraSingleViewport != nullptr && GameHooks.cameraSingleViewport();
    ActiveViewportCount = (SplitScreen != 0 && CurrentStage != 90 && !single) ? 2 : 1;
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
    if (DemoMode == 1 && (GameCounters.frameCount & 64u) != 0 && HudCalls.drawPressStartCaption != nullptr)
        HudCalls.drawPressStartCaption(PressStartCaptionFlag);
}

void FinishDemoIfEnded() {
    if (!g_demoEnded) return;
    g_demoEnded = false;
    PlayInterruptCode = InterruptFinished;
    if (GameHooks.resetExtraDisplay != nullptr) GameHooks.resetExtraDisplay();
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
    if (GameHooks.loadCharacter == nullptr) return;
    GameHooks.loadCharacter(0, PlayerCharacter[0]);
    if (TwoPlayerMode != 0) GameHooks.loadCharacter(1, PlayerCharacter[1]);
}

namespace {

// Whether the start rows of character kind `kind` name `stage`.
bool StageHasStartRow(int32_t kind, int16_t stage) {
    const auto* row = static_cast<const StartPositionRow*>(FindStageTable(StageTable::StartPositions, kind));
    for (; row != nullptr && row->stage != kStageTableEnd; ++row)
        if (row->stage == stage) return true;
    return false;
}

}  // namespace

bool IsWalkerStage(int16_t stage) {
    return (StageHasStartRow(6, stage) || StageHasStartRow(7, stage)) && !StageHasStartRow(0, stage);
}

void SetTwoPlayerDemoCharacters(int16_t stage, int32_t first) {
    if (!IsWalkerStage(stage)) return;
    PlayerCharacter[0] = static_cast<int8_t>(first == 6 ? 6 : 7);
    PlayerCharacter[1] = static_cast<int8_t>(first == 6 ? 7 : 6);
}

int32_t PrepareGameSequence() {
    PortInPlayFlag = 1;
    PortInPlayRestoreMarker = 1;
    SequenceState = 3;
    PlayInterruptCode = 0;
    KeepCountersOnRestart = 0;
    if (PomuKeyTaken == 0) ResetGameFlowLatches();
    if (FinalChainActive == 0) {
        SequenceState = 0;
        std::memset(HudMissionBytes, 0, sizeof HudMissionBytes);
        std::memset(HudMissionMirror, 0, sizeof HudMissionMirror);
        if (GameHooks.clearChainCounters != nullptr) GameHooks.clearChainCounters();
    }
    RoundStages[0] = RoundStages[1] = RoundStages[2] = -1;
    ResetWorldGravity();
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
        if (GameHooks.startCamera != nullptr) GameHooks.startCamera(2);
        if (GameHooks.setCameraSingleViewport != nullptr) GameHooks.setCameraSingleViewport(1);
        LoadStageCameraFiles();
    } else {
        // A stage after the garden splits the screen by its camera count again.
        if (GameHooks.setCameraSingleViewport != nullptr) GameHooks.setCameraSingleViewport(0);
        if (GameHooks.startCamera != nullptr) GameHooks.startCamera(SplitScreen != 0 ? 2 : 1);
    }
    std::memset(&CameraBuffers, 0, sizeof CameraBuffers);
    // The tasks an earlier session made here go before new ones are made (the
    // players would otherwise run twice).
    FreePlayerTasks();
    if (g_extraTask != nullptr) FreeTask(g_extraTask);
    if (FrontEndCalls.endStageNameDisplay != nullptr) FrontEndCalls.endStageNameDisplay();
    if (CurrentStage == 70 || CurrentStage == 71) {
        if (GameHooks.setKartMode != nullptr) GameHooks.setKartMode(1);
    } else {
        if (GameHooks.setKartMode != nullptr) GameHooks.setKartMode(0);
        if (GameHooks.initPlayerCommon != nullptr) GameHooks.initPlayerCommon();
        CreatePlayerCharacters();
    }
    if (GameHooks.initLandBuffers != nullptr) GameHooks.initLandBuffers();
    ClearEnemyIds();
    // Sound: the stream task, the message pause cleared, a playing stream of
    // slot 1 started over, the output's mono setting refreshed.
    if (GameHooks.startSessionSound != nullptr) GameHooks.startSessionSound();
    // The pause menu's texts in the current language, its panels and boxes.
    if (FrontEndCalls.buildPauseResources != nullptr) FrontEndCalls.buildPauseResources();
    // The press-start caption of demo playback: the list for languages 0 and
    // 1, the text for the others.
    if (HudCalls.loadPressStartCaption != nullptr) HudCalls.loadPressStartCaption();
    if (Task* extra = GameHooks.startExtraTask != nullptr ? GameHooks.startExtraTask() : nullptr) {
        extra->destructor = ExtraTaskDestructor;
        g_extraTask = extra;
    }
    CardWarningLevel = 0;
    SaveStatus = 0;
    CardWarningActive = 0;
    // The save indicator: made once, kept across sessions.
    if (FrontEndCalls.startCardIndicator != nullptr) FrontEndCalls.startCardIndicator();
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
    // The stage module's defaults and files fill the stage lights again.
    if (GameHooks.clearStageLightTables != nullptr) GameHooks.clearStageLightTables();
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
    if (GameHooks.loadPlayerSoundBanks != nullptr) GameHooks.loadPlayerSoundBanks();
    g_modeLoaded = false;
    if (named) {
        // The garden by name loads as stage 90 does.
        // "stg70" and "stg71" are the kart mode played as that stage.
        const bool kart = (stage == 70 && std::strcmp(g_namedMode, "stg70") == 0) ||
                          (stage == 71 && std::strcmp(g_namedMode, "stg71") == 0);
        const char* load = kart ? "cart" : g_namedMode;
        g_modeLoaded = std::strcmp(g_namedMode, "POMUMAIN") == 0 ? LoadGardenMode() : LoadModeByName(load, 0);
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
        if (GameHooks.resetRings != nullptr) GameHooks.resetRings();
        // From the saved start values (the chain's time runs on).
        if (GameHooks.resetStageTimer != nullptr) GameHooks.resetStageTimer();
        // The stage's animation clock starts again with the stage, so backgrounds
        // and objects on a clock start in the same phase however the stage was
        // reached.
        GlobalFrameCounter = 0;
    }
    StageTransitionActive = 1;
    HudVisible = 1;
    if (GameHooks.resetPlacement != nullptr) GameHooks.resetPlacement(KeepCountersOnRestart != 0);
    if (GameHooks.resetStageLightState != nullptr) GameHooks.resetStageLightState();
    ClearEnemyIds();
    g_enemyKills = 0;
    if (GameHooks.clearRestartPoint != nullptr) {
        GameHooks.clearRestartPoint(0);
        GameHooks.clearRestartPoint(1);
    }
    ResetWorldGravity();
    if (KeepCountersOnRestart == 0) {
        const int16_t s = CurrentStage;
        if (!(s == 34 || s == 35 || s == 37 || s == 38)) PomuKeyTaken = 0;
        StageOnceFlags = 0;
    }
    if (GameHooks.clearPoseEffect != nullptr) GameHooks.clearPoseEffect();
    if (KeepCountersOnRestart == 0) HudFlags |= kHudFlag1;
}

void InitStageMode() {
    if (g_modeLoaded && CurrentMode != nullptr && CurrentMode->init != nullptr) CurrentMode->init();
    ResetStageState();
    StageIntroActive = 1;
    if (GameHooks.placePlayers != nullptr) GameHooks.placePlayers();
    if (GameHooks.startCamera != nullptr) GameHooks.startCamera(SplitScreen != 0 ? 2 : 1);
    if (GameHooks.loadStageMinimals != nullptr) GameHooks.loadStageMinimals();
}

void StartStageMode() {
    LogicSteps = 1;
    LogicStepIndex = 0;
    SessionLogicSteps = 0;
    if (GameHooks.resetStageLogicFrames != nullptr) GameHooks.resetStageLogicFrames();
    ArmStageStart();
    if (StageModeTask != nullptr) FreeTask(StageModeTask);
    if (g_modeLoaded) {
        Task* task = CreateTaskWithWorks(kTaskWorkObject, 2, StageModeExec, "pfo->exec.subprgmanager");
        if (task != nullptr) {
            task->destructor = StageModeDestructor;
            StageModeTask = task;
        }
    }
    if (GameHooks.resetLandPolygonCache != nullptr) GameHooks.resetLandPolygonCache();
    // The land near the placed players, gathered before their first step: a
    // step taken with empty near lists finds no floor and starts a fall.
    GatherNearLand();
    if (GameHooks.resetCollisions != nullptr) GameHooks.resetCollisions();
    if (GameHooks.resetPlacementAtStart != nullptr) GameHooks.resetPlacementAtStart();
    // Kept through the run of stages 34 to 38.
    if (GameHooks.resetPedestalSlots != nullptr) GameHooks.resetPedestalSlots(CurrentStage);
    // The common piece model is looked up again by this stage's first piece: the
    // one found before may belong to a data module released since.
    if (GameHooks.forgetHuntPieceModel != nullptr) GameHooks.forgetHuntPieceModel();
    if (GameHooks.playStageMusic != nullptr) GameHooks.playStageMusic();
    if (GameHooks.setUpStageTimers != nullptr) GameHooks.setUpStageTimers();
    // The last round's result pose showed one full-screen viewport; the stage
    // splits the screen again (the garden keeps its one viewport).
    if (CurrentStage != 90 && GameHooks.setCameraSingleViewport != nullptr) GameHooks.setCameraSingleViewport(0);
    if (TwoPlayerMode != 0) {
        if (GameHooks.startTwoPlayerPose != nullptr) GameHooks.startTwoPlayerPose();
        TwoPlayerCaptionFrames = 120;
        // A list still loaded from the last start goes first.
        if (HudCalls.loadTwoPlayerCaption != nullptr) HudCalls.loadTwoPlayerCaption();
    }
}

int32_t RunGameFrame() {
    if (TimeStopOwner != 0) {
        RunTimeStopFrame();
        return 0;
    }
    CountFrameSteps();
    if (GameHooks.checkRingMission != nullptr) GameHooks.checkRingMission();
    int32_t result = 0;
    for (int32_t step = 0; step < LogicSteps; ++step) {
        StepPlayerInput();
        for (int32_t level = 0; level <= 5; ++level) ExecTaskLevel(level);
        RunCollisionPass();
        GatherNearLand();
        if (GameHooks.scoreStep != nullptr) GameHooks.scoreStep();
        const uint32_t held0 = PadHeld(0), pressed0 = PadPressed(0);
        if (DebugEnabled == 1) {
            const bool l = (held0 & pad_bits::kL) != 0, r = (held0 & pad_bits::kR) != 0;
            if (l && (pressed0 & pad_bits::kA)) DebugInfiniteRings ^= 1;
            if (l && (pressed0 & pad_bits::kX)) DebugCompleteAll ^= 1;
            if (l && (pressed0 & pad_bits::kY)) DebugAllUpgrades ^= 1;
            if (r && (pressed0 & pad_bits::kY)) PlayInterruptCode = InterruptFinished;
        }
        if (StageIntroActive == 0 && MiniEventActive == 0 && StageEnded == 0 && PauseLocked == 0 &&
            PauseForbidden == 0) {
            if (pressed0 & pad_bits::kStart) {
                result = 1;
            } else if (result == 0 && !SinglePadSession() && (PadPressed(1) & pad_bits::kStart)) {
                result = 2;
            }
        }
        CheckDemoEnd();
        ++SessionLogicSteps;
        ++LogicStepIndex;
    }
    DisplayFrame();
    if (HudCalls.displayScoreHud != nullptr) HudCalls.displayScoreHud();
    if (TwoPlayerMode != 0 && TwoPlayerCaptionFrames > 0) {
        if (HudCalls.drawTwoPlayerCaption != nullptr) HudCalls.drawTwoPlayerCaption();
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
        StepPlayerInput();
        ExecTaskLevel(0);
        Task* task = PlayerTask(TimeStopOwner - 1);
        if (task != nullptr && task->exec != nullptr) task->exec(task);
        GatherNearLand();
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
    StepPlayerInput();
    LogicStepIndex = 0;
    DisplayFrame();
    if (HudCalls.displayScoreHud != nullptr) HudCalls.displayScoreHud();
    return 0;
}

int32_t DisplayMessageFrameOnly() {
    StepPlayerInput();
    LogicStepIndex = 0;
    if (Ostrel::RenderCore::RenderDevice* device = Ostrel::RenderCore::GetRenderDevice()) {
        for (int32_t id = 0; id < Ostrel::RenderCore::kRenderStateCount; ++id) {
            uint32_t value = 0;
            if (device->GetRenderState(id, &value)) device->SetRenderState(id, value);
        }
    }
    return 0;
}

namespace {
bool gStageSessionEnding = false;
}  // namespace

bool StageSessionEnding() { return gStageSessionEnding; }

void EndStageSession() {
    RunCollisionPass();
    GatherNearLand();
    gStageSessionEnding = true;
    FreeObjectTasks();
    gStageSessionEnding = false;
    RunCollisionPass();
    GatherNearLand();
    if (GameHooks.stopSessionSound != nullptr) GameHooks.stopSessionSound();
    if (StreamPlayerPlaying(kStreamSlotMusic)) StopStreamPlayer(kStreamSlotMusic);
    StopStreamPlayer(kStreamSlotSecond);
    CloseStreamPlayer(kStreamSlotSecond);
    if (TwoPlayerCaptionFrames > 0) {
        if (HudCalls.releaseTwoPlayerCaption != nullptr) HudCalls.releaseTwoPlayerCaption();
        TwoPlayerCaptionFrames = 0;
    }
    // A result panel still up (the play was left before the panel ended it, as
    // a demo stops at its goal) goes with the session: left up, it would end
    // the next play when its count ran out.
    if (FrontEndCalls.endResultScreen != nullptr) FrontEndCalls.endResultScreen();
}

void UnloadStageMode() {
    // The characters go first; then what they shared.
    FreePlayerTasks();
    GameHooks.releaseCharacterTextures();
    if (GameHooks.freePlayerCommon != nullptr) GameHooks.freePlayerCommon();
    if (g_modeLoaded) FreeCurrentMode();
    g_modeLoaded = false;
    if (GameHooks.freeStageMinimals != nullptr) GameHooks.freeStageMinimals();
    FinalChainActive = 0;
    ClearStageHooks();
    vxClearDisplayListCache();
    // The HUD's digit list and the captions' lists go with the stage (the next
    // start loads them again).
    if (HudCalls.releaseDigits != nullptr) HudCalls.releaseDigits();
    if (HudCalls.releaseLivesIcons != nullptr) HudCalls.releaseLivesIcons();
    if (HudCalls.releaseCaptions != nullptr) HudCalls.releaseCaptions();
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
