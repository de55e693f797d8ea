// SANDGLASS: a standing hourglass a player flips over. A touch on its cap (or
// a treasure hunter's blow on its body) tumbles it; it lands back at its rest
// height and runs for the frames its placement gives, ticking faster as the
// sand runs out, then rests again. Every sandglass carries a one-byte key:
// the timed doors of that key follow it through the registry. The ghost boss
// makes sandglasses of its own (`CreateSandglass`), holds, carries and throws
// them.
//
// Task records: the ObjectWork (action byte = the state; angle Z's low byte
// the key; scale x, the placement's parameter x, the run time), the velocity
// work (SandglassMotion), the SandglassWork in the user-work slot and the
// stage's rules in the first spare word. Two unlinked children carry the
// collision shapes: the cap (the launch pad on top) and the body (the knock
// target).
//
// One code serves stages 25, 59 and 28: a SandglassStageRules record holds
// what differs between them (the registry among it: stages 25 and 59 share
// one, stage 28 has its own; and the finds of the stage's models). Stage 25's
// record and loader are its own (src/stg25/o_sandglass.h); stage 28's are
// here.
#pragma once
#include <cstdint>

#include "platform/layout.h"
#include "src/stagecommon/stage_data_finds.h"
#include "port/vx_math.h"

struct Task;
struct VxChunkModel;

// The states (the ObjectWork's action byte).
constexpr uint8_t kSandglassRest = 0;
constexpr uint8_t kSandglassFlip = 1;
constexpr uint8_t kSandglassThrown = 2;
constexpr uint8_t kSandglassRun = 3;
constexpr uint8_t kSandglassHeld = 4;
constexpr int32_t kSandglassNoRequest = -1;

// The sandglass's own record, fields in this order.
struct SandglassWork {
    int32_t requestedState;  // the state entered at the next exec, -1 none
    int32_t count;           // frames run since the last flip (0 at rest)
    int32_t holdTwist;       // held: its yaw less the holder's
    int32_t twist;           // yaw of the tumble axis from angle Y
    float restHeight;        // the floor it lands on
    float lift;              // the model's raise: 4 x fill + bottom bob
    float topBob;            // spring: the top sand surface's offset
    float bottomBob;         // spring: the bottom sand surface's offset
    float topBobSpeed;
    float bottomBobSpeed;
    float fill;       // 0..1, 1 at rest: the sand surfaces' frame
    float fillSpeed;  // added to fill every frame
    VxMatrix* matrix;
    Task* capChild;
    Task* bodyChild;
    int32_t madeByCode;     // 1: made by CreateSandglass
    int32_t tickCountdown;  // frames to the next tick while running
};
KORVALE_ASSERT_LAYOUT32(sizeof(SandglassWork) == 68, "SandglassWork is 68 bytes");

// The motion as the velocity work holds it: the velocity, then the tumble
// speed (an angle a frame) at the tenth word and two words zeroed with it.
struct SandglassMotion {
    VxVector velocity;
    int32_t other[6];
    int32_t tumbleSpeed;
    int32_t afterTumble[2];
};
KORVALE_ASSERT_LAYOUT32(sizeof(SandglassMotion) == 48, "SandglassMotion is 48 bytes");

// The registry: 32 task slots (allocated on the first registration, freed
// when the count returns to 0) and the count of used ones.
constexpr int32_t kSandglassSlots = 32;
struct SandglassRegistry {
    Task** slots;
    int32_t count;
};
// Stages 25 and 59 share this one (the default of the registry calls).
extern SandglassRegistry Stage25Sandglasses;

// What differs between the stages that place sandglasses.
struct SandglassStageRules {
    SandglassRegistry* registry;
    int32_t rowRange;        // the object-list row's range
    bool everyRunningTicks;  // every running one ticks as its own owner (else only the doors' one, owner 0)
    bool launchPlayer0Only;  // the cap launches only player 0, touched by its own task
    bool groundShade;        // the shade decal under it
    bool thrownLandResetsTick;
    // The body's knock test, and the test that also stops the knocker.
    int32_t (*knockTest)(const Task* toucher);
    int32_t (*stopTest)(const Task* toucher);
    // The finds of the stage's models (src/stagecommon/chamber_objects_data.h's items).
    StageDataFinds& (*finds)();
};
// Stage 28: own registry, row range 9999, the hero's actions 61-69 knock and
// 61-68 stop, player 0 only for the cap launch, each sandglass its own tick.
extern SandglassRegistry Stage28Sandglasses;
extern const SandglassStageRules kStage28SandglassRules;
// Stage 28's knock and stop tests: the task belongs to a player whose
// character is the hero (id 0) in actions 61..69 (61..68).
int32_t IsHeroInActions61To69(const Task* task);
int32_t IsHeroInActions61To68(const Task* task);

// The collision shapes (centre offsets from the position).
constexpr float kSandglassBodyRadius = 7.5f, kSandglassBodyHeight = 10.0f, kSandglassBodyCentreY = 10.0f;
constexpr float kSandglassCapRadius = 5.0f, kSandglassCapHeight = 2.0f, kSandglassCapCentreY = 26.0f;
constexpr int32_t kSandglassHitEffect = 0x0003;
constexpr int32_t kSandglassTickEffect = 0x0004;
constexpr int32_t kSandglassLaunchEffect = 0x1000;
constexpr float kSandglassFlipSpeed = 2.0f;  // vy of a cap flip, and the toucher's launch
constexpr int32_t kSandglassTumble = -2048;  // tumble speed of every flip and throw
constexpr float kSandglassMadeRestHeight = -40.0f;

// Placement: a stage's SANDGLASS row loads through its rules (stage 28's row
// 70: ObjectSandglass28). The set entry: angle Z's low byte the key,
// parameter x (scale x) the run time in frames, angle X a tilt until the
// first flip, angle Y a turn until the first landing.
void LoadSandglass(Task* task, const SandglassStageRules* rules);
void ObjectSandglass28(Task* task);
void ObjectSandglassExec(Task* task);
void ObjectSandglassDisplay(Task* task);
void ObjectSandglassGlassDisplay(Task* task);
void ObjectSandglassDestroy(Task* task);

// The boss's calls. CreateSandglassWithRules makes a held sandglass of the
// stage's rules (and registry) or null.
Task* CreateSandglassWithRules(const SandglassStageRules* rules, const VxVector* position, int32_t yaw, int32_t key,
                               float runTime);
// 1 and the held state requested when the sandglass is at rest; else 0.
int32_t GrabSandglass(const VxVector* position, Task* sandglass, int32_t yaw);
void CarrySandglass(Task* sandglass, const VxVector* position, int32_t yaw);
void ThrowSandglass(Task* sandglass, int32_t yaw);

// The records' parts.
SandglassWork* SetupSandglassWork(Task* task);
void FreeSandglassWork(Task* task);
SandglassWork* GetSandglassWork(Task* task);
const SandglassWork* GetSandglassWork(const Task* task);
SandglassMotion* GetSandglassMotion(Task* task);
// The task's rules (stage 28's for a task without a record).
const SandglassStageRules& SandglassRulesOf(const Task* task);
int32_t SandglassKey(const Task* task);
float SandglassRunTime(const Task* task);

// The registry (stages 25 and 59's unless another is given).
Task** RegisterSandglass(Task* task, SandglassRegistry& registry = Stage25Sandglasses);
void UnregisterSandglass(Task* task, SandglassRegistry& registry = Stage25Sandglasses);
Task* FindSandglass(int32_t key, const SandglassRegistry& registry = Stage25Sandglasses);
// The one the doors of the key follow: the most recently flipped running
// one (the first of equal counts), else the first registered; null when none.
Task* FindSandglassForKey(int32_t key, const SandglassRegistry& registry = Stage25Sandglasses);
int32_t IsSandglassRunning(int32_t key, const SandglassRegistry& registry = Stage25Sandglasses);
float GetSandglassRemaining(int32_t key, const SandglassRegistry& registry = Stage25Sandglasses);

void SandglassTickPeriod(Task* sandglass);
void PlaySandglassHitSound(Task* task);
void DrawSandglassShade(Task* task);
// 1 when the task belongs to a treasure hunter (character 4 or 5) in action
// 71 to 76.
int32_t IsHunterInAction71To76(const Task* task);
