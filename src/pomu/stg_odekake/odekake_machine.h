// The going-out machine of the gardens, as a plain object: a task holding its
// place and its yaw. It neither draws nor takes a creature away yet; the
// attention flag (set while the machine steers the garden camera) is never
// set until the machine's own logic exists.
#pragma once
#include <cstdint>

#include "port/vx_math.h"

struct Task;

// The machine of the current garden (one at a time), null when none.
extern Task* OdekakeMachineTask;
// Non-zero while the machine wants the player's attention.
extern uint8_t OdekakeMachineAttention;

// Makes the machine's task (level 2, "ALO_OdekakeMachine") at the position
// with the yaw; null when the task or its work cannot be had.
Task* ALO_CreateOdekakeMachine(const VxVector* position, int32_t yaw);
// Its first exec: remembers the task and clears the attention flag.
void ALO_OdekakeMachine(Task* task);
