// Small animals in the garden: 21 kinds brought in from the action stages.
// They roam (walk, turn, idle, hop out of water, swim and call), are carried
// by the player and taken in by creatures (al_animal_parts.h). An animal a
// creature has used has lost its save entry and vanishes once it has been off
// the screen for 200 frames.
#pragma once
#include <cstdint>

#include "platform/layout.h"
#include "port/vx_math.h"
#include "port/vx_motionctl.h"
#include "src/kernel/task.h"

struct Task;
struct GardenItemEntry;

constexpr int32_t kAnimalKinds = 21;          // 0 to 20
constexpr int32_t kAnimalStatKinds = 25;      // the animals, then drives 0-3 as 21-24
constexpr int32_t kAnimalMotions = 4;         // rest, walk, held, spare
constexpr uint8_t kAnimalShapeCarried = 135;  // shape 2's kind, on while carried
constexpr int32_t kAnimalTimeout = 200;       // off-screen frames of a used animal

// Animal states (the work's action byte) and roam sub-states (next action).
enum AL_AnimalState : uint8_t {
    kAnimalRoam = 0,
    kAnimalCarried = 1,
    kAnimalHeld = 2,
    kAnimalVanish = 3,
};
enum AL_AnimalRoamStep : uint8_t {
    kAnimalStart = 0,
    kAnimalSettle = 1,
    kAnimalWalk = 2,
    kAnimalSlowDown = 3,
    kAnimalIdle = 4,
    kAnimalSwim = 5,
    kAnimalHopUp = 6,
    kAnimalHopDown = 7,
    kAnimalTurnLeft = 8,
    kAnimalTurnRight = 9,
};

// The animal's work (its ObjectWork comes first, so the task's object-work
// slot points at it): action = state, nextAction = roam step, kind = the
// state whose entry has run, character = animal kind, spare = the timer,
// ang.x = the heading relative to player 0's while carried. A native record;
// 256 bytes in the 32-bit flavour (the motion controller here is 76 bytes).
struct AL_AnimalWork {
    ObjectWork object;
    int32_t timeout;  // off-screen frames left (200 while drawn)
    MotionControl motion;
    float speed;
    float hopLift;  // raised 0.015 a frame while hopping
    int32_t voiceClock;
    MotionTableEntry motions[kAnimalMotions];
    int32_t used;  // 1 once a creature has let go of it after taking it in
};
KORVALE_ASSERT_LAYOUT32(sizeof(AL_AnimalWork) == 256, "the animal's work is 256 bytes");

// The stat deltas (stats 0 to 7, the first food table's row) a creature gets
// from taking in an animal
// kind 0-20 or a drive 21-24; null outside 0-24.
const int16_t* AL_AnimalStatDeltas(int32_t kind);
// The voice effect of an animal kind, 0 for none or outside 0-20.
int32_t AL_AnimalVoice(int32_t kind);

// Makes an animal of `kind` (0-20) at `position` heading `yaw`, moving at
// `velocity` (null: still), with its garden save entry (null: none; the kind
// is stored in it). Returns the task "AL_MinimalExecutor", or null.
Task* AL_CreateMinimal(int32_t kind, const VxVector* position, int32_t yaw, const VxVector* velocity,
                       GardenItemEntry* entry);
void AL_MinimalExecutor(Task* task);
void AL_MinimalDisplay(Task* task);
void AL_MinimalDestructor(Task* task);
// The roam behaviour all 21 kinds share.
void AL_MinimalRoam(Task* task);
// The animal's work (null for anything but an animal task).
AL_AnimalWork* AL_AnimalWorkOf(Task* task);
// The number of live animal tasks.
int32_t AL_CountAnimals();

// The animal models (21) and their four motions each from the stage data;
// tests may put their own here (null: the stage data's; missing: the plain
// built-in shape, said once).
extern const void* AL_AnimalModelOverride[kAnimalKinds];
extern const void* AL_AnimalMotionOverride[kAnimalKinds][kAnimalMotions];
