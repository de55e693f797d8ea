// The stage's key. A broken key box drops the key object ("ObjectPomuKeyExec"),
// which bounces to rest on its floor and spins; while it bounces it blinks and
// cannot be taken. A player touching the resting key starts the key's flight
// ("PomuKeyTask"): the key flies in view space towards the screen's upper
// corner, shrinking, and sets `PomuKeyTaken` (src/kernel/game_flow.h) when it
// is near; the flight's end sets it in any case. At most one flight exists.
//
// The key object's ObjectWork: next-action byte = state (1 bouncing,
// 2 resting), Y angle its spin, scale X its floor height, scale Y its upward
// speed; the task's first spare word counts the frames of its life.
// The flight's: action byte 1 until its first frame has run, the position in
// view space, the word after the flags its spin counter, scale Z its display
// scale (1 at the start).
#pragma once
#include <cstdint>

#include "port/vx_math.h"
#include "src/kernel/task.h"

constexpr uint8_t kPomuKeyBouncing = 1, kPomuKeyResting = 2;
constexpr int32_t kPomuKeyFlightSound = 0x8006;
// Frames a key nobody takes stays regardless of the players.
constexpr uint32_t kPomuKeyLife = 3600;
constexpr float kPomuKeyKeepRange = 800.0f;
// Where the flight heads, in view space.
constexpr float kPomuKeyTargetX = -43.0f, kPomuKeyTargetY = 30.0f, kPomuKeyTargetZ = -100.0f;

// The key object at the position, bouncing from the floor height with the
// upward speed; null when the task cannot be had.
Task* SpawnPomuKey(const VxVector* position, float floor, float upwardSpeed);
// Starts the key's flight from the position (converted to view space on its
// first frame), or from the target without one. Nothing when the key is taken
// or a flight exists.
Task* CreatePomuKeyFlight(const VxVector* position);
// 1 when the key is taken or in flight.
int32_t IsPomuKeyGoneOrFlying();
// The flight task, or null.
extern Task* PomuKeyFlightTask;

void ObjectPomuKeyExec(Task* task);
void DisplayPomuKey(Task* task);
// The flight's exec, display and destructor.
void PomuKeyTask(Task* task);
void DisplayPomuKeyFlight(Task* task);
void ReleasePomuKeyFlight(Task* task);
