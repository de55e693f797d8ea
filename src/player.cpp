// Common player services: see player.h.
#include "src/player.h"

#include "src/game_flow.h"
#include "src/score.h"

Task* PlayerTasks[kPlayerSlotCount] = {};
ObjectWork* PlayerObjectWorks[kPlayerSlotCount] = {};
PlayerVelocityWork* PlayerVelocityWorks[kPlayerSlotCount] = {};

uint8_t PoseEffectActive = 0;
int32_t PoseEffect2PPhase = -1;
int32_t PoseEffect2PFrame = 0;

int32_t PlayerActionTimers[kPlayerSlotCount] = {};
VxVector PlayerHistoryLast[2] = {};
const void* PlayerDeathZones = nullptr;

static Task* PoseEffectTask = nullptr;
static Task* PoseEffect2PTask = nullptr;

static bool ValidPlayer(int32_t player) { return player >= 0 && player < kPlayerSlotCount; }

void InitPlayerCommon() {
    for (int i = 0; i < kPlayerSlotCount; ++i) {
        PlayerTasks[i] = nullptr;
        PlayerObjectWorks[i] = nullptr;
        PlayerVelocityWorks[i] = nullptr;
        PlayerActionTimers[i] = 0;
    }
    PlayerHistoryLast[0] = {};
    PlayerHistoryLast[1] = {};
}

void SetPlayerAction(ObjectWork* work, uint8_t action) {
    if (work != nullptr) work->action = action;
}

void RequestPlayerAction(int32_t player, uint8_t action, int32_t timer) {
    if (!ValidPlayer(player) || PlayerObjectWorks[player] == nullptr) return;
    ObjectWork* work = PlayerObjectWorks[player];
    work->nextAction = action;
    work->flags = static_cast<uint16_t>(work->flags | kObjectFlagActionRequest);
    PlayerActionTimers[player] = timer;
}

void ReadyPlayerForRestart(int32_t player) {
    if (!ValidPlayer(player) || PlayerObjectWorks[player] == nullptr) return;
    ObjectWork* work = PlayerObjectWorks[player];
    work->nextAction = 0;
    PlayerActionTimers[player] = 0;
    if (TwoPlayerMode == 0 && (work->flags & kObjectFlagNoControl) != 0 && player < 2) {
        int32_t lives = LiveCounters.lives[player] - 1;
        lives = lives < 0 ? 0 : (lives > 99 ? 99 : lives);
        LiveCounters.lives[player] = lives;
        HudCounters.lives[player] = lives;
    }
    work->flags = static_cast<uint16_t>(work->flags & ~(0x3 | kObjectFlagNoControl | kObjectFlagActionRequest));
}

void SetPlayerHistoryPosition(int32_t player, const VxVector* position, int32_t) {
    if (player < 0 || player > 1 || position == nullptr) return;
    PlayerHistoryLast[player] = *position;
}

void ReleasePlayerCarriedObject(int32_t, ObjectWork*) {}

int32_t FindOtherPlayerOfKind(int32_t player) {
    for (int32_t slot = 1; slot < kPlayerSlotCount; ++slot) {
        if (slot == player) continue;
        const ObjectWork* work = PlayerObjectWorks[slot];
        if (work != nullptr && (work->kind == 1 || work->kind == 3)) return slot;
    }
    return -1;
}

void KillPlayerFallingDownStage(const void* deathZones) { PlayerDeathZones = deathZones; }

// ---------------------------------------------------------------------------
// Pose effects

static void PoseEffectDestructor(Task* task) {
    if (PoseEffectTask == task) PoseEffectTask = nullptr;
    PoseEffectActive = 0;
    HideObjectsMode = static_cast<uint8_t>(HideObjectsMode & ~1u);
}

void PoseEffectMan(Task* task) {
    TaskUserWork* work = task->userWork;
    if (work == nullptr) {
        FreeTask(task);
        return;
    }
    int32_t& frame = *reinterpret_cast<int32_t*>(work->data);
    if (++frame >= kPoseEffectFrames) FreeTask(task);
}

Task* StartPlayerPoseEffect() {
    if (PoseEffectTask != nullptr) return PoseEffectTask;
    Task* task = CreateTaskWithWorks(kTaskWorkUser, 1, &PoseEffectMan, "PoseEffectMan");
    if (task == nullptr) return nullptr;
    task->destructor = &PoseEffectDestructor;
    PoseEffectTask = task;
    PoseEffectActive = 1;
    HideObjectsMode = 1;
    return task;
}

static void PoseEffect2PDestructor(Task* task) {
    if (PoseEffect2PTask == task) PoseEffect2PTask = nullptr;
    PoseEffect2PPhase = -1;
    PoseEffect2PFrame = 0;
}

// Phase 0: player 0 poses; phase 1: player 1 poses; each until its frame count
// passes 120. Both players hold the scripted pose action throughout.
void PoseEffect2PStartMan(Task* task) {
    for (int player = 0; player < 2; ++player) SetPlayerAction(PlayerObjectWorks[player], kPlayerActionScriptedPose);
    if (PoseEffect2PPhase < 0) PoseEffect2PPhase = 0;
    if (++PoseEffect2PFrame > 120) {
        PoseEffect2PFrame = 0;
        if (++PoseEffect2PPhase > 1) FreeTask(task);
    }
}

Task* StartTwoPlayerPoseEffect() {
    if (PoseEffect2PTask != nullptr) return PoseEffect2PTask;
    Task* task = CreateTask(1, &PoseEffect2PStartMan, "PoseEffect2PStartMan");
    if (task == nullptr) return nullptr;
    task->destructor = &PoseEffect2PDestructor;
    PoseEffect2PTask = task;
    PoseEffect2PPhase = 0;
    PoseEffect2PFrame = 0;
    return task;
}
