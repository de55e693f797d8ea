// The hook tables of the world's lower folders, filled with the folders above
// them: the land's (src/land/land_hooks.h), the player's
// (src/player/player_hooks.h) and the common objects' (src/object/object_hooks.h).
#include "src/game_tables.h"
#include "src/camera/camera.h"
#include "src/enemy/enemy.h"
#include "src/enemy/explosion/explosion.h"
#include "src/event/mini_event.h"
#include "src/figure/brakkon/brakkon.h"
#include "src/figure/brakkon/hunt_manager.h"
#include "src/figure/character_effects.h"
#include "src/figure/commoneffect/powder.h"
#include "src/figure/ferrin/ferrin.h"
#include "src/figure/grimbolt/grimbolt.h"
#include "src/figure/vantu/vantu.h"
#include "src/figure/walker/walker_gun.h"
#include "src/figure/walker/walker_work.h"
#include "src/land/land_hooks.h"
#include "src/object/o_barrier.h"
#include "src/object/o_ring.h"
#include "src/object/object_hooks.h"
#include "src/object/objects.h"
#include "src/player/player.h"
#include "src/player/player_hooks.h"
#include "src/player/player_path.h"

namespace {

// ---- The land's calls

ObjectWork* PlayerObject(int32_t player) {
    return player >= 0 && player < kPlayerSlotCount ? PlayerObjectWorks[player] : nullptr;
}

int32_t PlayerOfTask(const Task* task) {
    const int32_t player = GetPlayerNumberOfTask(task);
    return player >= 0 && player < kPlayerSlotCount && PlayerWorks[player] != nullptr ? player : -1;
}

void PreviousPlayerPosition(int32_t player, VxVector* out) {
    if (PlayerPositionHistory != nullptr) GetPlayerHistoryPosition(player, 1, out);
}

void RewritePlayerPosition(int32_t player, const VxVector* position) { SetPlayerHistoryPosition(player, position, 0); }

VxVector PlayerLocalSpeed(int32_t player) { return PlayerWorks[player]->localSpeed; }

VxVector* PlayerPush(int32_t player) { return &PlayerWorks[player]->collisionPush; }

// ---- The player's calls

void StopCameraShake(int32_t camera) {
    if (camera < 0 || camera >= kCameraCount) return;
    CameraBlocks[camera].shakeOffset = {0.0f, 0.0f, 0.0f};
    CameraBlocks[camera].shakeState = 0;
}

bool StageRingLoss(int32_t player) {
    const CommonObjectHook hook = CommonObjectHooks[kHookRingLoss];
    if (hook == nullptr) return false;
    reinterpret_cast<RingLossHookFn>(hook)(player);
    return true;
}

void ResetPlayerLight(int32_t player) { SetPlayerLightIndex(player, StageLightIndexes.defaultIndex); }

int32_t MiniEventFrame() { return CurrentMiniEvent().frame; }

// ---- The common objects' calls

// The record is the hero family's only when the player's task is that
// family's (its destructor says so).
VxTexlist* HeroTexlist(int32_t player) {
    if (player < 0 || player >= kPlayerSlotCount) return nullptr;
    const Task* task = PlayerTasks[player];
    const PlayerWork* work = PlayerWorks[player];
    if (task == nullptr || work == nullptr || task->destructor != VantuFree ||
        static_cast<const void*>(task->userWork) != work)
        return nullptr;
    return reinterpret_cast<const VantuWork*>(work)->texlist;
}

const LandHooks kLandCalls = {
    .playerObject = &PlayerObject,
    .playerOfTask = &PlayerOfTask,
    .previousPlayerPosition = &PreviousPlayerPosition,
    .rewritePlayerPosition = &RewritePlayerPosition,
    .playerLocalSpeed = &PlayerLocalSpeed,
    .playerPush = &PlayerPush,
    .railPathInit = &RailPathInit,
    .railPathInitInverted = &RailPathInitInverted,
    .pathTrigger = &PathTriggerExec,
    .pathTriggerAction1 = &PathTriggerAction1Exec,
    .flowPath = &FlowPathExec,
};

const PlayerHooks kPlayerCalls = {
    .cameraAngles = &CameraAnglesForPlayer,
    .cameraEye = &CameraEyeForPlayer,
    .startCamera = &StartCamera,
    .resetCameraLayers = &CameraResetLayers,
    .cameraTopLayer = &CameraGetTopLayer,
    .setCameraMode = &CameraSetMode,
    .pushCameraMode = &CameraPushMode,
    .setCameraAdjust = &CameraSetAdjust,
    .releaseCameraLayer = &CameraReleaseLayer,
    .startCameraMotion = &CameraStartMotion,
    .stopCameraShake = &StopCameraShake,
    .setCameraSingleViewport = [](uint8_t on) { CameraSingleViewport = on; },
    .stageRingLoss = &StageRingLoss,
    .scatterRings = &ScatterPlayerRings,
    .startTBarrier = &StartTBarrier,
    .startNBarrier = &StartNBarrier,
    .startMuteki = &StartMuteki,
    .resetPlayerLight = &ResetPlayerLight,
    .resetWalkerGauge = static_cast<void (*)(int32_t)>(&WalkerSetHealthGauge),
    .clearEnemyGroupCounts = &ClearEnemyGroupCounts,
    .miniEventFrame = &MiniEventFrame,
    .loadCharacter = {&LoadVantu, &LoadKazrel, &LoadFerrin, &LoadGrimbolt, &LoadBrakkon, &LoadVelisse,
                      &LoadWalkerFerrin, &LoadWalkerGrimbolt},
};

const ObjectHooks kObjectCalls = {
    .registerHuntPiece = &SearchGemstonesRegisterPoint,
    .findHuntPiece = &SearchGemstonesFindPiece,
    .collectHuntPiece = &SearchGemstonesCollectPiece,
    .nextHuntHint = &GetNextHintMessage,
    .createPowder = &CreatePowder,
    .heroTexlist = &HeroTexlist,
    .releaseHeldObject = &ReleaseHeldObject,
    .countBlastKill = &WalkerCountBlastKill,
    .createExplosion = &CreateExplosion,
    .loadExplosionTextures = &LoadExplosionTextures,
    .gunfireFlash = &CreateGunfireFlash,
};

}  // namespace

void InstallLandCalls() { LandCalls = kLandCalls; }
void InstallPlayerCalls() { PlayerCalls = kPlayerCalls; }
void InstallObjectCalls() { ObjectCalls = kObjectCalls; }
