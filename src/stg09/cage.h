// Stage 9's doors: the four cages ("CAGEB", "CAGEC", "CAGE", "CAGED") whose
// door opens while no enemy of their group is alive and snaps shut when one
// is made again, and the gate "WALL" that stands open while an idle elevator
// of src/stg09/elevator.h is near and closes for good once none is. All five
// share a frame model, a door model, the two-float door record below, a
// three-state door machine and a spring that settles the door at its end.
//
// The placement: the low byte of angle x is the cage's enemy group id (read
// in EnemyGroupCounts), angle y its heading, bit 0 of angle z the side
// "CAGED" slides to, scale x the door's speed while opening (or the gate's
// while closing), in units a frame. The placement slot's saved byte, when
// set, starts the door open (the gate closed); the doors never write it.
//
// The ObjectWork: action = door state (cages: 0 closed, 1 opening, 2 open and
// settling; the gate: 0 open, 1 closing, 2 closed and settling); the word
// after the flags is cleared at each change of state.
#pragma once
#include <cstdint>

#include "src/kernel/task.h"

struct CollisionShape;

// The door record, in the velocity-work slot.
struct CageDoorWork {
    float doorOffset;  // how far the door has moved from its closed place
    float doorSpeed;   // its speed in the settling spring, units a frame
};

enum class CageKind : uint8_t { CageB, CageC, Cage, CageD, Wall, Count };
constexpr int kCageKindCount = int(CageKind::Count);

// How the door of a kind moves.
enum class CageDoorMove : uint8_t { Down, Up, Sideways };

// Everything that tells the five kinds apart.
struct CageKindSpec {
    const CollisionShape* shapes;  // the shape array (class 4)
    int32_t shapeCount;
    int32_t doorShape;     // the shape that moves with the door
    float endOffset;       // where the door settles (T): open for the cages, closed (0) for the gate
    float savedOffset;     // where a door remembered open (the gate: closed) starts
    float startOffset;     // where a new door starts (the gate: open at 50)
    CageDoorMove move;     // the door's direction (sideways: along local z)
    float smokeHalfWidth;  // the smoke rectangle's half width
};
extern const CageKindSpec kCageKinds[kCageKindCount];

// Door states.
constexpr uint8_t kCageClosed = 0, kCageOpening = 1, kCageOpen = 2;
constexpr uint8_t kWallOpen = 0, kWallClosing = 1, kWallClosed = 2;

// Sounds and the smoke of the doors.
constexpr int32_t kCageOpeningSound = 0x1020;  // renewed every frame while opening (3 frames)
constexpr int32_t kCageOpenSound = 0x1021;     // once, as the door opens (60 frames)
constexpr float kCageSmokeHalfDepth = 5.0f;
constexpr float kCageSmokeSize = 6.0f;
constexpr float kCageSmokeDensity = 1.0f;
constexpr float kCageSmokeSpeed = 0.5f;
// The gate stays open while an idle elevator is nearer than this.
constexpr float kWallElevatorReach = 450.0f;

// The loaders (the object list's rows).
void CageBLoad(Task* task);  // "CAGEB"
void CageCLoad(Task* task);  // "CAGEC"
void CageLoad(Task* task);   // "CAGE"
void CageDLoad(Task* task);  // "CAGED"
void WallLoad(Task* task);   // "WALL"

// The execs, displays and the destructor (all kinds share it).
void CageBExec(Task* task);
void CageCExec(Task* task);
void CageExec(Task* task);
void CageDExec(Task* task);
void WallExec(Task* task);
void CageBDisplay(Task* task);
void CageCDisplay(Task* task);
void CageDisplay(Task* task);
void CageDDisplay(Task* task);
void WallDisplay(Task* task);
void CageDestructor(Task* task);  // frees the door record and clears the slot

CageDoorWork* CageDoorWorkOf(const Task* task);
// The door's drawn offset vector in the object's frame for a kind.
void CageDoorVector(CageKind kind, const ObjectWork* o, float offset, float out[3]);
