// Power-ups and breath: the speed-up (doubled physics for 600 frames), the two
// barriers and invincibility (status bits and their effect tasks), the
// drowning countdown with its music handling, the walkers' health gauge and
// the upgrade test of iron containers.
#pragma once
#include <cstdint>

#include "src/kernel/task.h"
#include "src/player/player_flags.h"

constexpr int32_t kSpeedUpFrames = 600;
// Breath countdown marks (frames of the countdown task).
constexpr uint32_t kBreathDrownFrame = 720;
constexpr uint32_t kBreathEndFrame = 900;

// The speed-up task's user work: the player, the frame counter of the
// running phase and the three physics words saved at its start (ground
// acceleration, free-run speed, holding friction).
struct SpeedUpWork {
    uint8_t player;
    uint8_t pad;
    uint16_t counter;
    float groundAcceleration;
    float freeRunSpeed;
    float holdingFriction;
};
static_assert(sizeof(SpeedUpWork) == 16, "SpeedUpWork fills the user work");

struct BreathCounterWork {
    uint8_t player;
    uint8_t musicPaused;
    uint8_t pad[2];
    uint32_t counter;
};

// Timed changes of a player's physics words (the speed-ups, the light-speed
// charge) keep what the words held when they began. A change joins its
// player's chain with where it keeps words 4, 15 and 26 (null: not kept).
// Ending, it writes back what it keeps and hands that on to the next later
// running change keeping the same word, so the last to end writes what the
// first kept.
void JoinPhysicsKeep(int32_t player, Task* task, float* freeRunSpeed, float* groundAcceleration,
                     float* holdingFriction);
// false: the task was not in the chain (nothing written).
bool EndPhysicsKeep(int32_t player, Task* task);

void StartPlayerSpeedUp(int32_t player);
void PlayerSpeedUp(Task* task);
void Vantu2PSpeedUpMan(Task* task);
void GivePlayerTBarrier(int32_t player);
void GivePlayerNBarrier(int32_t player);
void GivePlayerInvincibility(int32_t player);
void AddPlayerHealth(int32_t player, float amount);
int32_t PlayerHasIronBreakUpgrade(const Task* task);

// The drowning countdown (level 0, "BreathCounterP"); the end-of-frame step
// starts it on the player's 1140th frame under water.
Task* StartBreathCounter(int32_t player);
void BreathCounterP(Task* task);
void DrawBreathCountdown(Task* task);

// Voices by character kind (-1: none).
int32_t PowerUpVoice(int32_t kind);
int32_t BarrierVoice(int32_t kind);
