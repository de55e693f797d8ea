// One kart: the "cartExecuter" task, its state machine and the driving of a
// player's kart (steering, throttle, drift, spin, gravity, the ground probe,
// walls, crashes, falls and the boost).
#pragma once
#include <cstdint>

#include "port/vx_math.h"

struct Task;
struct KartSpawn;
struct KartWork;
struct KartParams;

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

// Each player's boost-ready flag: set when the kart's boost charge reaches 20,
// cleared when the boost is fired (the boost text shows while it is set).
extern int32_t KartBoostReady[2];
// The kart created last (cleared when it is freed).
extern Task* LastCreatedKart;
// The kart being run this frame: a copy of its record taken at the start of its
// exec, and the parameter row it drives with this frame (a boost raises P0 and
// P3); both are overwritten kart by kart.
extern KartWork KartSnapshot;
extern KartParams KartFrameParams;
