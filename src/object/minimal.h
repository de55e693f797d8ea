// The freed small animals of a stage: the five kinds a stage uses, loaded from
// their "MINIMAL_<name>.PRS" files into five slots; the animals themselves
// (placed, released from enemies and containers, swimming), which a character
// collects by touching; the counter of the animals collected in a one-player
// game, which gives a life at its target; and what a defeated enemy drops.
#pragma once
#include <cstdint>

#include "platform/layout.h"
#include "port/vx_math.h"

struct Task;
struct VxObject;
struct VxMotion;
struct VxTexlist;
struct VxTexName;

// ---- Kinds and slots

constexpr int32_t kMinimalKinds = 21;
constexpr int32_t kMinimalSlots = 5;
constexpr int32_t kMinimalStageRows = 46;     // stages 0-45; later stages use row 0
constexpr int32_t kMinimalSlotTextures = 16;  // entries of a slot's texture list
constexpr int32_t kMinimalHeaderBytes = 32;   // eight big-endian words before the model
extern const char* const MinimalKindNames[kMinimalKinds];
extern const float MinimalKindSpeeds[kMinimalKinds];  // motion frames per game frame
extern const uint8_t MinimalStageKinds[kMinimalStageRows][kMinimalSlots];
// The kind of a slot on a stage (row 0 outside 0-45); 0 for a slot outside 0-4.
int32_t MinimalKindOf(int32_t stage, int32_t slot);
// Kinds 9-11 fly.
bool MinimalKindFlies(int32_t kind);

// One loaded kind: its texture list (16 entries), model, motion (or none) and
// animation speed, and the expanded file they lie in.
struct MinimalSlot {
    VxTexlist* texlist;
    VxObject* model;
    VxMotion* motion;
    float speed;
    void* image;  // the expanded file (owned)
    int32_t kind;
};
extern MinimalSlot MinimalSlots[kMinimalSlots];

// At stage init and restart: the counter made afresh (one-player play, not
// stage 31) and, below stage 61, every slot not loaded yet. Marks the animals
// loaded.
void LoadStageMinimals();
// When the stage is unloaded: frees the counter and the slots.
void UnloadStageMinimals();
void FreeStageMinimals();  // the same, under the name the stage session calls
extern int32_t StageMinimalsLoaded;
// Loads one slot with the kind from the named file (tests name their own).
// False, leaving the slot empty (said in the debug output), when the file is
// missing, too large, or its offsets lie outside the expanded data.
bool LoadMinimalSlot(int32_t slot, int32_t kind, const char* fileName);
void FreeMinimalSlot(int32_t slot);

// ---- Animals

enum MinimalBehaviour : int32_t {
    kMinimalCircle = 0,
    kMinimalStand = 1,
    kMinimalCaged = 2,
    kMinimalSwim = 3,
    kMinimalLaunched = 4,
    kMinimalFollow = 5,
};
// ObjectWork::action of an animal.
constexpr uint8_t kMinimalNew = 0;
constexpr uint8_t kMinimalLiving = 1;
constexpr uint8_t kMinimalCollected = 2;
// ObjectWork::flags bit of an animal collected without counting.
constexpr uint16_t kMinimalUncounted = 0x100;
constexpr int32_t kMinimalSpawnCountdown = 60;
constexpr float kMinimalRiseSpeed = 2.5f;
constexpr int32_t kMinimalSpawnSound = 0x8010;

// An animal's own record, in its user-work slot (eight words).
struct MinimalWork {
    int32_t behaviour;
    int32_t slot;
    int32_t kind;
    int32_t heading;  // the circling walk's angle
    float speedY;
    int32_t countdown;  // frames before it can be collected
    float frame;        // animation frame
    int32_t gravityAxis;
};
static_assert(sizeof(MinimalWork) == 32, "MinimalWork is eight words");
MinimalWork* MinimalWorkOf(Task* task);

// The slot a selector names: 1 slot 2 or 3 at random, 2 slot 0 or 1 at random,
// any other value slot 4.
int32_t MinimalSlotOfSelector(int32_t selector);
// The slot a placed animal's parameters (angle X bits 4-7 and 0-3) name.
int32_t MinimalSlotOfPlacement(int32_t parameters);

// Released animals (behaviour 4, rising 2.5 along the gravity axis, not
// collectable for 60 frames), counted when caught or not (flag 0x100).
void SpawnMinimal(int32_t selector, float x, float y, float z);
void SpawnMinimalUncounted(int32_t selector, float x, float y, float z);
// Swimming animals of a random slot 0-3 (behaviour 3).
void SpawnMinimalSwimming(float x, float y, float z);
void SpawnMinimalSwimmingUncounted(float x, float y, float z);
// The task of the last animal spawned (null when it could not be made).
extern Task* LastSpawnedMinimal;

// The load function of the object-list row "MINIMAL" (and "minimal").
void Minimal(Task* task);
void Minimal_Exec(Task* task);
void DisplayMinimal(Task* task);
void DisplayMinimalPass2(Task* task);
void ReleaseMinimal(Task* task);

// The reach a character kind collects in: horizontal distance squared below
// `reachSquared` and dy (player minus animal) strictly between the bounds.
struct MinimalReach {
    float reachSquared;
    float dyLow, dyHigh;
};
MinimalReach MinimalReachOf(int32_t characterKind);

// The land probes: the lowest land hit above the point (1e10 when none) and
// the highest below (kNoFloor when none), from the land entries within 10.
float MinimalCeilingProbe(const VxVector* point);
float MinimalFloorProbe(const VxVector* point);

// ---- The counter

enum MinimalCounterState : uint8_t {
    kCounterHidden = 0,
    kCounterPop = 1,
    kCounterShrink = 2,
    kCounterHold = 3,
    kCounterFade = 4,
    kCounterTarget = 5,
    kCounterTargetShrink = 6,
    kCounterSpin = 7,
    kCounterTargetFade = 8,
};
struct MinimalCounter {
    int32_t count;
    int32_t target;
    int32_t timer;
    int32_t spin;
    float scale;
    float alpha;
};
// The counter task of the stage ("MinimalCounterExecutor", level 1), or null.
extern Task* MinimalCounterTask;
MinimalCounter* MinimalCounterOf(Task* task);
// The target of a character kind: 20 for 0 and 1, 10 for 4 and 5, 15 for 6
// and 7, else 0 (no target).
int32_t MinimalCounterTarget(int32_t characterKind);
// The count carried into a restarted stage: the counter starts from it and,
// when freed, writes its count back while the keep flag
// (`KeepCountersOnRestart`) is set, else 0.
extern uint8_t KeptMinimalCount;
Task* CreateMinimalCounter(int32_t player);
void MinimalCounterExecutor(Task* task);
void DisplayMinimalCounter(Task* task);
// The counter's colour: red in states 5-8, else white, alpha from its alpha.
uint32_t MinimalCounterColour(const Task* task);
// The counter's x in the 640 x 480 layout for a window of that size.
float MinimalCounterX(float width, float height);

// ---- What defeated enemies drop

// An uncounted animal of a random slot at the point.
void SpawnMinimalAt(float x, float y, float z);
// A drive at the point (src/object/auradrive.h).
void SpawnGardenDrive(const VxVector* point);
extern int32_t MinimalsSpawned;
extern int32_t GardenDrivesSpawned;
