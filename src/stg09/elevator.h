// Stage 9's moving platforms: the elevator car "ELV" that carries riders
// between its placement and a target point, the lift "MLIFT" that rises under
// a player and comes back down when left alone, and the bridge "BRIDGE" that
// slides out to meet an elevator. Each is a dynamic land object (a copy of
// its collision object in the land's dynamic list, solid only while a player
// is near: ObjectWork flag 0x100), bobs on a damped spring driven by a sum of
// four sines of its travel phase, and hands the players standing on it the
// frame's move of its surface through the two carry records of its aux work
// (player 0 first). Elevators announce themselves in ElevatorTable, which the
// bridge and the gate "WALL" (src/stg09/cage.h) search.
//
// The ObjectWork: action = next destination (1 the far end or target, 2
// home); next-action = travel state (0 idle, 1 travelling, 2 parked for
// good); the fourth byte = idle counter; the word after the flags = travel
// phase (frames travelled). The placement: "ELV" scale = its target point,
// angle x bit 0 = park for good after a trip; "MLIFT" scale x = its height
// less 20. "ELV" and "MLIFT" keep their state in the placement slot's saved
// byte across a range-out (bit 0: at the far end, bit 1: parked).
#pragma once
#include <cstdint>

#include "port/vx_math.h"
#include "port/vx_object.h"
#include "src/kernel/task.h"

struct CollisionShape;
struct SineRow;

// The elevators of the stage (null: a free slot). The first elevator made
// takes every free slot.
constexpr int32_t kElevatorSlots = 5;
extern Task* ElevatorTable[kElevatorSlots];

// The record of "BRIDGE" and "MLIFT", in the velocity-work slot.
struct LiftWork {
    VxObject object;  // the collision object's copy in the dynamic list (model null: not solid)
    VxVector farEnd;
    VxVector home;
    float bob;            // vertical offset of the drawn and solid platform
    float bobSpeed;       // the bob spring's speed
    float bobShift;       // the bob spring's displacement
    int32_t standFrames;  // "MLIFT": frames in a row a player has stood on it
};

// The record of "ELV", in the velocity-work slot.
struct ElevatorWork {
    VxObject object;
    VxVector home;
    float railing;  // the low railing's offset: -9.5 lowered, 0 up
    float gate;     // the gate's offset: -36.3 lowered, 0 up
    float bob;
    float bobSpeed;
    float bobShift;
};

// Travel states and destinations.
constexpr uint8_t kPlatformIdle = 0, kPlatformTravelling = 1, kPlatformParked = 2;
constexpr uint8_t kPlatformToFar = 1, kPlatformToHome = 2;
// Saved-byte bits.
constexpr uint8_t kPlatformSavedFar = 0x1, kPlatformSavedParked = 0x2;

// Steps a frame.
constexpr float kBridgeStep = 1.5f, kLiftStep = 0.5f, kElevatorStep = 0.6f;
// The wobble tables (multiplier, amplitude).
extern const SineRow kBridgeWobble[4];
extern const SineRow kLiftWobble[4];
extern const SineRow kElevatorWobble[4];
// The elevator's six cubes: railing front, back and side, gate and its two
// posts (class 4).
extern const CollisionShape kElevatorShapes[6];

constexpr float kElevatorRailingDown = -9.5f, kElevatorGateDown = -36.3f;
constexpr float kElevatorLowerStep = 0.2f, kElevatorRailingRise = 0.2f, kElevatorGateRise = 0.32f;
constexpr float kElevatorSolidDrop = 40.0f;  // the collision object sits this far below the car
constexpr int32_t kPlatformIdleWait = 120;   // the idle frames an elevator or bridge waits
constexpr int32_t kLiftDepartStanding = 31, kLiftReturnIdle = 91;
constexpr float kBridgeReach = 450.0f;
constexpr float kLiftRise = 3.0f;

// Sounds.
constexpr int32_t kPlatformArriveSound = 0x1021, kLiftTravelSound = 0x1020;
constexpr int32_t kElevatorStartSound = 0x6, kElevatorTravelSound = 0xA, kElevatorArriveSound = 0xB;

// The loaders (the object list's rows).
void ElevatorLoad(Task* task);  // "ELV"
void LiftLoad(Task* task);      // "MLIFT"
void BridgeLoad(Task* task);    // "BRIDGE"

void ElevatorExec(Task* task);
void LiftExec(Task* task);
void BridgeExec(Task* task);
void ElevatorDisplay(Task* task);
void LiftDisplay(Task* task);
void BridgeDisplay(Task* task);
// "ELV": clears every ElevatorTable slot that names it, keeps its state in
// the saved byte, leaves the dynamic list, frees its record (the slot
// cleared).
void ElevatorDestructor(Task* task);
void LiftDestructor(Task* task);    // the same without the table
void BridgeDestructor(Task* task);  // leaves the list and frees its record; keeps nothing

ElevatorWork* ElevatorWorkOf(const Task* task);
LiftWork* LiftWorkOf(const Task* task);  // "MLIFT" and "BRIDGE"

// One travel step toward the target: true on arrival (the position then on
// the target).
bool PlatformTravelStep(VxVector* position, const VxVector& target, float step);
// The bob spring after the wobble of the phase: returns the new bob.
float PlatformBob(const SineRow* wobble, uint16_t phase, float* bobSpeed, float* bobShift);
