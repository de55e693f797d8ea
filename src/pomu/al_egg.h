// The egg: the first stage of a creature. It lies in a garden, is picked up,
// carried, shaken and thrown by the player, rolls and floats, and after a while
// (or when it is dropped hard) it hatches: the same record becomes a child
// creature and the shell flies off as a wearable egg-shell hat. The egg's task
// ("EGG") holds a creature-layout work record (PomuWork) so that the registry,
// the save and the menus treat it like any creature record holder.
#pragma once
#include <cstdint>

#include "platform/layout.h"
#include "port/vx_math.h"

struct Task;
struct PomuData;
struct PomuGenes;

// Egg kinds (the record's first field).
enum AL_EggKind : int32_t {
    kEggFromSave = 0,   // a save slot's egg
    kEggLaid = 1,       // laid in the garden: starts small
    kEggReborn = 2,     // a reborn creature's: waits for its cocoon to fade
    kEggDelivered = 3,  // delivered, or received over the handheld link
};

// Egg states (the work's action byte).
enum AL_EggState : uint8_t {
    kEggRest = 0,
    kEggRolling = 1,
    kEggCarried = 2,
    kEggAboutToHatch = 3,
    kEggHatchA = 4,
    kEggHatchB = 6,
    kEggBroken = 8,
    kEggEmptyShell = 9,
};

// The egg's own record, in the task's user-work slot.
struct AL_EggRecord {
    int32_t eggKind;
    int32_t shakePhase;  // 0 still, 1 moving
    int32_t shakesLeft;  // 8 at creation
    int32_t reserved0;
    float motionFrame;      // of the wobble or hatch motion
    int32_t hatchTimer;     // frames of rest left before the egg hatches
    float appearScale;      // 0 to 1 (a little over at most)
    float squash;           // spring around 1.0
    float squashSpeed;      // the spring's velocity
    int32_t registerDelay;  // frames before the collision is registered
    int32_t reserved1;
};
KORVALE_ASSERT_LAYOUT32(sizeof(AL_EggRecord) == 44, "the egg record keeps its 44 bytes");

// Registration delay of a reborn egg: the cocoon's opening and fading time and 35.
constexpr int32_t kEggRebornDelay = 900 + 900 + 35;
constexpr int32_t kEggDeliveredDelay = 60;
constexpr int32_t kEggShakes = 8;
constexpr float kEggBreakSpeed = 0.8f;

// Makes an egg: `genes` (164 bytes, or null) replace the record's genes;
// `data` is the record (null: a fresh one with random genes), used in place
// unless `copy` asks for a copy; `kind` an AL_EggKind. Returns the task, null
// when it cannot be made.
Task* AL_CreateEgg(const PomuGenes* genes, PomuData* data, int32_t copy, const VxVector* position, int32_t kind);
void AL_EggExecutor(Task* task);
void AL_EggDisplay(Task* task);
// The egg's record (null for anything but an egg task).
AL_EggRecord* AL_EggRecordOf(Task* task);

// The born behaviours of the two manners of hatching.
int32_t AL_BehaviorBornA(Task* task);
int32_t AL_BehaviorBornB(Task* task);

// The garden's life counts since the mode started (the exit report): eggs
// hatched, creatures evolved, reborn and died.
struct AL_LifeCounts {
    int32_t hatched;
    int32_t evolved;
    int32_t reborn;
    int32_t died;
};
extern AL_LifeCounts AL_GardenLifeCounts;
void AL_ResetLifeCounts();

// Test hooks: the egg, hatching (two motions) and broken-shell models from the
// stage data; tests may put models of their own here (null: the stage data's).
enum AL_EggModelSlot : int32_t {
    kEggModelPlain,
    kEggModelHatching,
    kEggModelBroken,
    kEggMotionWobble,
    kEggMotionHatchA,
    kEggMotionHatchB,
    kEggModelSlotCount,
};
extern const void* AL_EggModelOverride[kEggModelSlotCount];
