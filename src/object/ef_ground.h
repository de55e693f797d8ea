// Per-player ground effects: rings of mud, sand and dust thrown where a player
// lands or runs on matching ground, the smoke of a damaged walking machine
// (a per-player task that starts short-lived puff generators), and the white
// breath of a player in the cold.
//
// Each per-player task exists at most once per player: its start routine
// returns null while the player's slot holds one, and the destructor clears
// the slot when it still holds that task.
#pragma once
#include <cstdint>

#include "src/kernel/task.h"

struct VxVector;

enum GroundEffectKind : int32_t {
    kGroundMuddy,
    kGroundSandy,
    kGroundSmoke,
    kGroundBrokenDownSmoke,
    kGroundWhiteBreath,
    kGroundEffectKinds
};
extern Task* GroundEffectTasks[kGroundEffectKinds][2];

// Bits of the player's ground probe: water (the state word) and the soft-ground
// attribute (the floor attribute word).
constexpr uint32_t kGroundWaterBits = 0x2002;
constexpr uint32_t kGroundSoftBit = 0x20;
// Frames a ring needs since the previous one (more than this many).
constexpr int32_t kGroundRingSpacing = 12;
// Counts a breath puff needs since the previous one (more than this many); the
// count grows by 2 a frame while the player runs faster than its run speed.
constexpr int32_t kBreathSpacing = 180;

Task* StartMuddy(int32_t player);
Task* StartSandy(int32_t player);
Task* StartSmoke(int32_t player);
Task* StartBrokenDownSmoke(int32_t player);
// The breath task of a stage in the cold: a puff from the player's mouth while
// it is out of water and its motion frame does not advance.
Task* StartWhiteBreath(int32_t player);
// A puff generator at the player's body: two dark puffs 8-31 frames apart.
Task* StartBlackSmokeGenerator(int32_t player);

void MuddyExec(Task* task);
void SandyExec(Task* task);
void SmokeExec(Task* task);
void BrokenDownSmokeExec(Task* task);
void WhiteBreathExec(Task* task);
void BlackSmokeGeneratorExec(Task* task);

// The body point a generator puffs at: by its point kind (byte 0), with its
// random offset for the default point.
VxVector GetSmokeBodyPoint(const Task* generator);
