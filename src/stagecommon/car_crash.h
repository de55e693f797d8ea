// The car crash: which hit wrecks a traffic car (stage 13) or a parked car
// (stage 17), what the crash does (the throw, the score, the flash, the sound,
// the shake) and the wreck it leaves, a task "ObjectCarCrashExec" that flies,
// spins whole half turns so it comes down on its roof, bounces off the road's
// surfaces, smokes, and fades away.
#pragma once
#include <cstdint>

#include "port/vx_math.h"
#include "src/land/landcoll.h"
#include "src/object/ef_flash.h"  // the hit flash
#include "src/object/topdown_target.h"
#include "src/kernel/task.h"

struct CarKind;
struct CrashPart;

// Crash kinds: -1 none, 0 a light hit, 1 a strong hit, 2 a heavy hit or a hit
// without a known player.
constexpr int32_t kCrashNone = -1, kCrashLight = 0, kCrashStrong = 1, kCrashHeavy = 2;

// The player whose hit decides the crash, or -1, and the crash kind. `toucher`
// is the player the car found in its push box this frame (or -1): a player
// known only by the touch.
int32_t GetCarHitter(Task* car, int32_t* crashKind, int32_t toucher = -1);

// Takes the car off the road: the throw, the hitter's score, flash and
// rebound, the wreck (of the stage's rules, 13 or 17), the crash sound and the
// shake; the car's task ends.
void CrashCar(Task* car, int32_t crashKind, int32_t player, bool byTruck, int32_t stage = 13);

struct CarWreckWork {
    VxVector velocity;
    VxVector floorPoint;
    int32_t floorAngle[3];
    int32_t spin[3];
    int32_t frame;
    VxVector probe;
    LandSurfaceHit surfaces[6];  // -x, +x, floor, ceiling, -z, +z
    int32_t unseen;
    int32_t freezeAtCreation;
    TopDownProjectionTarget shadow;
    int32_t stage;      // 13 or 17
    int32_t floorSeen;  // the last reading found a floor
};

constexpr int32_t kWreckPlayerLife = 500, kWreckPlayerFade = 55;
constexpr int32_t kWreckTruckLife = 100, kWreckTruckFade = 15;
constexpr int32_t kWreckShadowSize = 32;

// Makes the wreck (level 3): null when its task or records cannot be had.
// `truckFlag` 100 after the truck's hit, else 0. The stage (13 or 17) is the
// one whose wreck rules apply.
Task* CreateCarWreck(const CarKind* kind, const VxVector* position, const VxAngle3* angles, const VxVector* velocity,
                     const VxVector* floorPoint, const VxAngle3* floorAngles, int32_t crashKind, int32_t truckFlag,
                     int32_t stage = 13);
void ObjectCarCrashExec(Task* task);
void CarWreckDisplay(Task* task);
void CarWreckShadowDisplay(Task* task);
void CarWreckDestructor(Task* task);
CarWreckWork* CarWreckWorkOf(const Task* task);
// The life left (the task's second spare word).
int32_t& CarWreckLife(Task* task);
// The wreck's draw colour during the fade (ARGB), 0 before it and once gone.
uint32_t CarWreckFadeColour(const Task* task);

// The debris-only road-side table's pieces the truck crash may throw: the row's
// part, or null (the table belongs to the road-side models; null while none).
extern const CrashPart* (*TruckCrashDebrisPart)(int32_t row);
constexpr int32_t kRoadsideRowsTotal = 34, kRoadsideDebrisRows = 9;
