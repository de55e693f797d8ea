// Stage 11's (and stage 58's) moving platforms that players ride:
// - "ELV", the cage elevator: a square platform with four railings that
//   travels between its placement and a second point (its scale vector) once
//   a player has stood on it; it raises its railings (the gates) before it
//   moves and lowers them at each stop (at the far stop the exit railing
//   alone);
// - "BRIDGE", the sliding bridge: extends 140 units while a resting elevator
//   is homed within 450 of it, and retracts when none is;
// - "MLIFT", the lift: rises when a player has stood on it for more than 30
//   frames and comes back down after 90 frames with nobody on it.
//
// Each is a dynamic land object (a copy of its land template in the land's
// dynamic list at the platform's place, solid only while a player is near:
// ObjectWork flag 0x100), bobs on a damped spring over a four-term wave of its
// travel counter, and writes each frame's movement into the two rider entries
// of its aux work (LandCarryRecord, player 0 first), which the player physics
// applies to a player standing on it.
//
// The ObjectWork: action = where it is (1 at home, 2 at the other end: the far
// end, the extended place, the top); next-action = 0 idle, 1 travelling, 2
// parked for good; timer byte = idle counter; 16-bit counter = travel counter.
// The placement slot's saved byte keeps bit 0 (at the other end) and bit 1
// (parked) across unloading.
#pragma once
#include <cstdint>

#include "platform/layout.h"
#include "port/vx_math.h"
#include "port/vx_object.h"
#include "src/kernel/task.h"

struct CollisionShape;

// The elevators that live (null: a free entry). Each "ELV" takes the first
// free entry at load (none when all are held) and clears it when it goes.
constexpr int32_t kElevatorRegistrySize = 5;
extern Task* ElevatorRegistry[kElevatorRegistrySize];

// The platforms' records (the velocity-work slot), one per kind. Each starts
// with the land node: the copy of the kind's land template in the dynamic
// list (the word after it is the node's quaternion place, unused), whose
// position is the platform's drawn and solid place.
struct PlatformWorkElv {
    VxObjectQ land;
    VxVector home;
    float gate1;  // the three railings' offset: -9.5 lowered .. 0 raised
    float gate2;  // the exit railing's
    float bob;
    float springVelocity;
    float springOffset;
};
struct PlatformWorkBridge {
    VxObjectQ land;
    VxVector farEnd;
    VxVector home;
    float bob;
    float springVelocity;
    float springOffset;
};
struct PlatformWorkLift {
    VxObjectQ land;
    VxVector top;
    VxVector home;
    float bob;
    float springVelocity;
    float springOffset;
    int32_t standCount;  // frames a player has stood on it (at most 10,000)
};
KORVALE_ASSERT_LAYOUT32(sizeof(PlatformWorkElv) == 88, "the elevator's record is 88 bytes");
KORVALE_ASSERT_LAYOUT32(sizeof(PlatformWorkBridge) == 92, "the bridge's record is 92 bytes");
KORVALE_ASSERT_LAYOUT32(sizeof(PlatformWorkLift) == 96, "the lift's record is 96 bytes");

// Where a platform is, and its travel states.
constexpr uint8_t kPlatformAtHome = 1, kPlatformAtOther = 2;
constexpr uint8_t kPlatformIdle = 0, kPlatformTravelling = 1, kPlatformParked = 2;
constexpr uint8_t kPlatformSavedOther = 0x1, kPlatformSavedParked = 0x2;

// A wave term: the angle step per travel frame and its amplitude.
struct PlatformWaveTerm {
    uint32_t step;
    float amplitude;
};
extern const PlatformWaveTerm kElevatorWave[4];
extern const PlatformWaveTerm kBridgeWave[4];
extern const PlatformWaveTerm kLiftWave[4];
// The sum of vxSin(c x step) x amplitude over the four terms.
float PlatformWave(uint16_t counter, const PlatformWaveTerm* table);

// The elevator's four railing cubes (the fourth is the exit railing) and the
// lift's plate (class 4).
extern const CollisionShape kElevatorRailings[4];
extern const CollisionShape kLiftPlate;

constexpr float kGateLowered = -9.5f, kGateStep = 0.2f;
constexpr float kElevatorStep = 0.3f, kBridgeStep = 8.0f, kLiftStep = 0.5f;
constexpr float kElevatorLandDrop = 40.0f;  // the elevator's land node sits this far below it
constexpr float kBridgeExtension = 140.0f, kBridgeReach = 450.0f;
constexpr int32_t kPlatformIdleWait = 120;

// The object list's loaders.
void ObjectElv(Task* task);       // "ELV"
void ObjectBridge11(Task* task);  // "BRIDGE"
void ObjectMLift(Task* task);     // "MLIFT"

void ElevatorExec11(Task* task);
void BridgeExec11(Task* task);
void LiftExec11(Task* task);
void ElevatorDisplay11(Task* task);
void BridgeDisplay11(Task* task);
void LiftDisplay11(Task* task);
// The destructors: the elevator leaves the registry; each keeps its end and
// parking in the saved byte, leaves the dynamic list and frees its record (the
// slot cleared).
void ElevatorDestructor11(Task* task);
void BridgeDestructor11(Task* task);
void LiftDestructor11(Task* task);

PlatformWorkElv* ElevatorWorkOf11(const Task* task);
PlatformWorkBridge* BridgeWorkOf11(const Task* task);
PlatformWorkLift* LiftWorkOf11(const Task* task);

// The plain shapes' colours drawn in place of missing models (ARGB).
constexpr uint32_t kPlatformPlainColour11 = 0xFF7A8696u;
constexpr uint32_t kPlatformGatePlainColour11 = 0xFFD0B040u;
