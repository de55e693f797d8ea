// The rocking horse of the Hero garden: a creature reaching out to it starts
// it rocking; it rocks for at most 1,800 frames and only while a creature
// stays linked to it in the registry (riding), then it comes to rest.
#pragma once
#include <cstdint>

#include "platform/layout.h"
#include "port/vx_motionctl.h"

struct Task;
struct VxVector;

// The horse's states (its ObjectWork action byte); the timer is the spare
// word.
enum AlHorseState : uint8_t { kHorseAtRest = 0, kHorseRocking = 1 };
constexpr int32_t kHorseRegistryKind = 7;
constexpr int32_t kHorseRockFrames = 1800;
// Rows of the horse's motion table.
constexpr int32_t kHorseRowRocking = 3;
constexpr int32_t kHorseRowRest = 4;
constexpr int32_t kHorseTableRows = 5;
constexpr int32_t kHorseStartYaw = 12800;

// The horse's motion block, in the task's user-work slot.
struct AlHorseMotion {
    MotionControl control;  // on the horse's motion table (no table: nothing moves)
    uint32_t spare;
};
KORVALE_ASSERT_LAYOUT32(sizeof(AlHorseMotion) == 80, "the horse's motion block is 80 bytes");

// Creates the horse's task ("ALO_Horse", level 3) at the position with its
// start yaw; its first exec builds the rest. Null when a task cannot be had.
Task* ALO_CreateHorse(const VxVector* position);
// The first exec: motion block, MoveWork, collision and registry entry; then
// AL_HorseExec with state 0. A horse that cannot have its works ends.
void ALO_Horse(Task* task);
void AL_HorseExec(Task* task);
void AL_HorseDisplay(Task* task);
// The horse's motion block, or null for a task that is not a horse.
AlHorseMotion* AL_HorseMotionOf(Task* task);

// The horse's data: its model (a VxObject node tree) and its motion table
// (kHorseTableRows MotionTableEntry rows; row 3 rocking, row 4 at rest);
// tests put records of their own in place of the finds.
enum AlHorseData : int32_t { kHorseDataModel = 0, kHorseDataTable = 1, kHorseDataCount = 2 };
extern const void* GardenHorseDataOverride[kHorseDataCount];
