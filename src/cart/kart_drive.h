// One kart: the "cartExecuter" task, its state machine and the driving of a
// player's kart (steering, throttle, drift, spin, gravity, the ground probe,
// walls, crashes, falls and the boost).
#pragma once
#include <cstdint>

#include "port/vx_math.h"

struct Task;
struct KartSpawn;
struct KartWork;

// Creates a kart from its spawn record; null when it cannot be had.
Task* CreateKart(const KartSpawn* spawn);
void InitKart(Task* kart);
void FreeKart(Task* kart);
void cartExecuter(Task* kart);
// The dash and jump panels' launch.
void LaunchKart(Task* kart, const VxVector* velocity);
void CollideKartWithCar(Task* kart, const VxVector* carPosition);
void GiveInvincibility(Task* kart);
// The history and steering rings of both players back to zero.
void ClearKartHistories();
