// The kernel's hook table (src/kernel/kernel_hooks.h), filled with the folders
// above it.
#include "port/qtx_sound.h"
#include "src/game_tables.h"
#include "src/boss/golem/boss_golem.h"
#include "src/boss/last1/last1.h"
#include "src/boss/last2/last2.h"
#include "src/boss/murkane/murkane.h"
#include "src/boss/sentinark/sentinark.h"
#include "src/camera/camera.h"
#include "src/cart/kart_mode.h"
#include "src/event/event_mode.h"
#include "src/event/mini_event.h"
#include "src/figure/vantu/vantu.h"
#include "src/kernel/kernel_hooks.h"
#include "src/kernel/main_gc.h"
#include "src/kernel/memory.h"
#include "src/kernel/mode.h"
#include "src/kernel/task.h"
#include "src/land/c_colli.h"
#include "src/land/land.h"
#include "src/land/landcoll.h"
#include "src/land/spline.h"
#include "src/object/minimal.h"
#include "src/object/o_gemstone.h"
#include "src/object/o_peddai.h"
#include "src/object/o_switch.h"
#include "src/object/objects.h"
#include "src/object/set.h"
#include "src/player/player.h"
#include "src/player/player_effects.h"
#include "src/player/player_input.h"
#include "src/player/player_service.h"
#include "src/player/playerload.h"
#include "src/player/score.h"
#include "src/player/stage_clear.h"
#include "src/pomu/pomu.h"
#include "src/pomu/pomu_mode.h"
#include "src/sound/adx.h"
#include "src/sound/audio_engine.h"
#include "src/sound/sound.h"

namespace {

void ReleasePlacement(Task* task) {
    task->setEntry->flags = static_cast<uint16_t>(task->setEntry->flags & ~kSetSlotLoaded);
}

void ApplyDebugRings() {
    if (DebugEnabled == 1 && DebugInfiniteRings == 1) LiveCounters.rings[0] = 999;
}

bool PoseEffectShown() { return PoseEffectActive != 0; }

void UpdateCharacterClient() { VantuClient::GetInstance()->Update(); }

// ---- Sound

void StartSound() {
    SoundOffFlag = 0;
    SetUpAudioEngine();
    InitSound();
    ApplyMonoOutputSetting();
}

void FreeStreamTask() {
    if (AdxTask != nullptr) FreeTask(AdxTask);
}

void StopSound() {
    ExitSound();
    FreeStreamTask();
    VoiceArchiveLanguage = 0xFF;
}

void StartSessionSound() {
    CreateAdxTask();
    MessageSoundPause = 0;
    if (StreamPlayerPlaying(kStreamSlotSecond)) GetStreamPlayer(kStreamSlotSecond)->Restart();
    ApplyMonoOutputSetting();
}

void StopSessionSound() {
    StopAllVibration();
    StopAllSoundEffects();
    MessageSoundPause = 0;
    StopAllVoices();
}

void PlayMenuSoundEffect(int32_t effect) { PlaySoundEffect(effect, 0, 0, 0); }

void PauseGameSound() {
    PauseAllSound();
    StopAllVibration();
}

// ---- Land and collision

uint32_t LandMaskOfViewport(int32_t viewport) { return LandVisibilityMask[viewport == 1 ? 1 : 0]; }

void UpdateNearLand() { UpdateLandPolygonCache(); }

// ---- The players

Task* PlayerTask(int32_t player) { return player >= 0 && player < kPlayerSlotCount ? PlayerTasks[player] : nullptr; }

ObjectWork* PlayerObject(int32_t player) {
    return player >= 0 && player < kPlayerSlotCount ? PlayerObjectWorks[player] : nullptr;
}

void FreePlayerTasks() {
    for (int slot = 0; slot < kPlayerSlotCount; ++slot)
        if (PlayerTasks[slot] != nullptr) FreeTask(PlayerTasks[slot]);
}

void LoadCharacter(int32_t player, int32_t character) {
    if (PlayerLoader load = PlayerLoaderFor(character)) load(player);
}

void SetKartMode(uint8_t on) { KartModeFlag = on; }

bool PlayerHasNoControl(int32_t player) {
    const ObjectWork* work = PlayerObject(player);
    return work != nullptr && (work->flags & kPlayerFlagNoControl) != 0;
}

void TakePlayerControl(int32_t player) {
    if (ObjectWork* work = PlayerObject(player)) work->flags |= kPlayerFlagNoControl;
}

void ClearPoseEffect() { PoseEffectActive = 0; }

void StartTwoPlayerPose() { StartTwoPlayerPoseEffect(); }

// ---- The players' input

uint32_t PadPressed(int32_t pad) { return StepPadRecord(pad).pressed; }
uint32_t PadHeld(int32_t pad) { return StepPadRecord(pad).held; }
void SetPlayerInput(uint8_t on) { PlayerInputEnabled = on; }

// ---- Score

int32_t PlayerLives(int32_t player) { return LiveCounters.lives[player == 1 ? 1 : 0]; }
void ResetStageLogicFrames() { StageLogicFrames = 0; }

// ---- The cameras

void SetCameraSingleViewport(uint8_t on) { CameraSingleViewport = on; }
bool CameraSingleViewportSet() { return CameraSingleViewport != 0; }

bool CheckCameraAreas() {
    CameraCheckAreaRecords();
    int32_t count = 0;
    const CameraAreaEntry* common = CameraAreaSegment(0, &count);
    for (int32_t i = 0; i < count; ++i)
        if (common[i].kind != 0) return true;
    return false;
}

// ---- The common objects

// The task's work is tagged as the session's task kernel tags it.
Task* StartExtraTask() {
    Task* extra = CreateTask(1, Extra_Exec, "Extra_Exec");
    if (extra == nullptr) return nullptr;
    void* work = CallocTagged(1, kExtraWorkSize, "..\\..\\src\\task", 1315);
    if (work == nullptr) {
        FreeTask(extra);
        return nullptr;
    }
    extra->userWork = static_cast<TaskUserWork*>(work);
    return extra;
}

void ResetPlacement(bool keepCounters) {
    if (keepCounters) ResetSetObjectSlotsKeep();
    else ResetSetObjectSlotsAll();
}

// At every stage start and restart: the placement's slots, and the switch
// channels, which start off.
void ResetPlacementAtStart() {
    ResetSetObjectSlotsAtStart();
    ClearSwitchChannelStates();
}

void ForgetHuntPieceModel() { HuntPieceModel = nullptr; }

void SetDefaultStageLight() { SetStageLight(StageLightIndexes.defaultIndex); }

bool StageFogActive() { return StageFogFileActive != 0; }

// ---- Modes

void SelectEventMode() { SetCurrentMode(&EventMode); }

const KernelHooks kGameHooks = {
    .freeCollision = CollisionFree,
    .releasePlacement = ReleasePlacement,
    .applyDebugRings = ApplyDebugRings,
    .poseEffectActive = PoseEffectShown,
    .updateCharacterClient = UpdateCharacterClient,
    .releaseCharacterTextures = ReleaseVantuStageTexlist,

    .startSound = StartSound,
    .stopSound = StopSound,
    .updateSound = UpdateSound,
    .initGameRandom = InitGameRandom,
    .freeStreamTask = FreeStreamTask,
    .createStreamTask = CreateAdxTask,
    .startSessionSound = StartSessionSound,
    .stopSessionSound = StopSessionSound,
    .playSoundEffect = PlayMenuSoundEffect,
    .pauseGameSound = PauseGameSound,
    .stopSoundEffects = StopAllSoundEffects,
    .stopVoices = StopAllVoices,
    .playStageMusic = PlayBgm,
    .loadPlayerSoundBanks = LoadPlayerSoundBanks,

    .initSplineTables = InitSplineTables,
    .startLandManager = StartLandManagerWithLights,
    .stopLandManager = StopLandManager,
    .landVisibilityMask = LandMaskOfViewport,
    .initLandBuffers = LandInitBuffers,
    .freeLandBuffers = LandFreeBuffers,
    .resetGravity = ResetGravity,
    .resetLandPolygonCache = InitLandPolygonCache,
    .updateLandPolygonCache = UpdateNearLand,
    .resetCollisions = CollisionResetAll,
    .collisionPass = CollisionPass,

    .playerTask = PlayerTask,
    .playerObject = PlayerObject,
    .freePlayerTasks = FreePlayerTasks,
    .loadCharacter = LoadCharacter,
    .initPlayerCommon = InitPlayerCommon,
    .freePlayerCommon = FreePlayerCommon,
    .setKartMode = SetKartMode,
    .placePlayers = PlacePlayersForStage,
    .playerHasNoControl = PlayerHasNoControl,
    .takePlayerControl = TakePlayerControl,
    .clearRestartPoint = ClearRestartPoint,
    .clearPoseEffect = ClearPoseEffect,
    .startTwoPlayerPose = StartTwoPlayerPose,
    .clearEnemyIdCounts = ClearEnemyIdCounts,

    .padPressed = PadPressed,
    .padHeld = PadHeld,
    .setPlayerInput = SetPlayerInput,
    .updatePlayerInput = UpdatePlayerInput,
    .updateMenuInput = UpdateMenuInput,
    .singlePadSession = IsSinglePadSession,
    .writeDemoFile = WriteDemoFile,
    .pollReturnToTitle = PollReturnToTitleRequest,
    .enablePlayerControl = EnablePlayerControl,

    .resetStageCounters = ResetStageCounters,
    .playerLives = PlayerLives,
    .resetRings = ResetRings,
    .resetStageTimer = ResetStageTimer,
    .resetStageLogicFrames = ResetStageLogicFrames,
    .setUpStageTimers = SetUpStageTimers,
    .scoreStep = ScoreStep,
    .resetChainCounters = ResetChainCounters,
    .clearChainCounters = ClearChainCounters,
    .restoreChainCounters = RestoreChainCounters,
    .countStageRings = CountStageRings,
    .checkRingMission = CheckRingMission,

    .startCamera = StartCamera,
    .freeCamera = FreeCamera,
    .setCameraSingleViewport = SetCameraSingleViewport,
    .cameraSingleViewport = CameraSingleViewportSet,
    .removeRuntimeCameraAreas = CameraRemoveRuntimeAreas,
    .checkCameraAreas = CheckCameraAreas,

    .startExtraTask = StartExtraTask,
    .freeExtraTask = Extra_Destructor,
    .resetExtraDisplay = ResetExtraDisplay,
    .loadStageMinimals = LoadStageMinimals,
    .freeStageMinimals = FreeStageMinimals,
    .resetPlacement = ResetPlacement,
    .resetPlacementAtStart = ResetPlacementAtStart,
    .resetPedestalSlots = ResetPedestalSlots,
    .forgetHuntPieceModel = ForgetHuntPieceModel,
    .clearStageLightTables = ClearStageLightTables,
    .resetStageLightState = ResetStageLightState,
    .setStageLight = SetStageLight,
    .setDefaultStageLight = SetDefaultStageLight,
    .stageFogActive = StageFogActive,
    .resetMiniEvent = ResetMiniEventState,

    .selectEventMode = SelectEventMode,
    .selectBossGolem = BossGolemSelect,
    .selectBossGoleme = BossGolemeSelect,
    .selectBossMurkane = SelectBogyMode,
    .selectBossTundrel = SelectModeBossTundrel,
    .selectBossVorlesk = SelectModeBossVorlesk,
    .selectBossQuor = SelectModeBossQuor,
    .selectBossLast1 = SelectLastBoss1Mode,
    .selectBossLast2 = RegisterLastBoss2Mode,
    .selectKartMode = SelectKartMode,
    .gardenKarateProlog = PomuKarateProlog,
    .gardenKarateEpilog = PomuKarateEpilog,
    .gardenRaceProlog = PomuRaceProlog,
    .gardenRaceEpilog = PomuRaceEpilog,
    .gardenMainProlog = PomuMainProlog,
    .gardenMainEpilog = PomuMainEpilog,
};

}  // namespace

void InstallGameHooks() { GameHooks = kGameHooks; }
