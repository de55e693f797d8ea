// The state the objects of stages 34 to 38 share (the last story stage's kit):
// the switch bytes, the section's clear switch and the pad locks; and the
// additive chunk-model pass they and other stage modules share. The kit's
// objects and their own services live with the stage (src/stg34/last_kit_objects.h).
#pragma once
#include <cstdint>

#include "src/player/player_input.h"
#include "src/kernel/task.h"
#include "src/kernel/world_freeze.h"
#include "src/object/o_switch.h"

struct VxChunkModel;

// ---- Shared state ----
// The switch ids read the common switch channels (`SwitchChannelStates`,
// src/object/o_switch.h): one byte per id 0-31, bit 0x1 while on.
constexpr int kStageSwitchCount = kSwitchChannelCount;
// The clear switch of the section, while one exists (the goal door reads it).
extern Task* ClearSwitchTask;
// Per player: 1 = the pad passes, any other value = an idle pad each frame.
inline uint8_t* const ControlLock = PlayerControlEnabled;

// ---- Shared services ----
// The additive pass: a chunk model with the constant material colour
// (a, r, g, b), the blend state restored afterwards.
void DrawChunkModelAdditive(VxChunkModel* model, float a, float r, float g, float b);
// The slight vibration task's exec: its ObjectWork holds the player in the
// character byte, the strength in the flags word, and the second value, the
// period and the pulse count in the X, Y and Z angles; it calls Vibrate at its
// first step and every period after, and ends after the last pulse (or at
// once without its work or a period).
void VibSlightExec(Task* task);
// Starts such a task (level 2, under the name given) for the player with
// the strength, the second value, the period and the pulse count: null when
// the task or its work cannot be had.
Task* StartVibSlightTask(int32_t player, const char* name, int32_t strength, int32_t value, int32_t period,
                         int32_t pulses);
// An exec that keeps to the placement's range, then holds the ObjectWork
// flag 0x100 set while a player is within 80 of the position, clear otherwise
// (the proximity exec several stages' objects share).
void ProximityFlagExec(Task* task);
constexpr uint16_t kProximityFlag = 0x100;
constexpr float kProximityDistance = 80.0f;
// An exec that only registers its task's collision every frame (no range
// test): child collisions and fittings of several stages.
void BgColi(Task* task);
