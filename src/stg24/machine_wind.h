// Stage 24's piston machine ("MACHINE", row 84) and updraft zones ("WIND",
// row 69; "WIND2", row 70).
//
// MACHINE is a decoration: a body whose texture scrolls by trunc(scale z)
// units a frame, with two pistons stepping 12 in or out every 12 frames
// (offsets 0, -12, -24, -36, -24, -12, 0 ...; piston B one step behind
// piston A). Piston A flashes white on each step and fades to black in 5
// frames. ObjectWork: scale x piston A's offset, scale y piston B's; the
// next-action byte's bit 0 piston A rising, bit 1 piston B rising; the word
// after the flags the step timer (0 to 11).
//
// WIND and WIND2 are invisible: a player inside the zone (IsInWindBox: within
// scale x and scale z of the position along the zone's own X and Z axes, and
// for WIND anywhere below the position, for WIND2 within scale y of it) who
// rises by at most 1 a frame is pushed up by (0, 0.4, 0) for 9 frames, the
// count starting again while the player stays in. ObjectWork: next-action 0
// (WIND) or 1 (WIND2); player 0's push timer in the word after the flags,
// player 1's in the spare byte after the kind byte.
#pragma once
#include <cstdint>

#include "src/kernel/task.h"

namespace stg24 {

void LoadObjectMachine(Task* task);
void ObjectMachineExec(Task* task);
void ObjectMachineDisplay(Task* task);
// Piston A's flash: 1 - 2 x timer / 10, clamped to 0..1.
float MachineFlash(const Task* machine);

void LoadObjectWind(Task* task);
void LoadObjectWind2(Task* task);
void ObjectWindExec(Task* task);
// A player's push timer (0 for a player the zone does not have).
int32_t WindPushTimer(const Task* wind, int32_t player);

constexpr float kMachineStep = 12.0f;
constexpr int32_t kMachineStepTimer = 11;  // the timer's last value before a step
constexpr float kMachineTop = 0.1f, kMachineBottom = -45.0f;
constexpr float kMachineRiseRestart = -12.0f, kMachineSinkRestart = -24.0f;
constexpr uint32_t kMachineBlack = 0xFF000000u, kMachineWhite = 0xFFFFFFFFu;

constexpr int32_t kWindPushFrames = 9;
constexpr float kWindPush = 0.4f;
constexpr float kWindMostRise = 1.0f;

}  // namespace stg24
