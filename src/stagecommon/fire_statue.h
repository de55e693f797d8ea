// The fire statue of stages 5, 6 and 7 ("FIRZIZ"): a stone statue that
// breathes flames in cycles. A flap on its front opens and, while it is open,
// the mouth sends out flame billboards (each a task of its own) that drift,
// grow, rise and burn players they touch; then the flap closes and the statue
// rests for as long. Any hit on the statue, or bit 0 of its placement's angle
// x, puts the fire out by lifting its lid: the lid stays up 300 frames, then
// sinks, and the statue burns again once it is down. Stage 7's statue neither
// relights nor breathes under water (the height through WaterHeightHook).
//
// The statue's task: the ObjectWork's action byte is the state, its fourth
// byte the delay before the first flame of a burning phase and the word after
// the flags the phase timer; angle y is the facing, angle z's low byte the
// flame interval n (a flame every n + 1 frames), scale y the phase length
// beyond 120 frames and scale x the flame speed factor. The FireStatueWork
// record hangs in the velocity-work slot; the first spare word keeps the
// model tree and the second the texture list, looked up at the load.
//
// A flame's task keeps plain values in borrowed slots, cleared by its
// destructor: its size (a float) in the velocity-work slot, its age (a float)
// in the aux-work slot and its colour word in the user-work slot; its
// velocity in the ObjectWork's scale, its spin rate in angle x, its roll in
// angle z; its first spare word keeps the fire texture list, looked up when
// it is made.
#pragma once
#include <cstdint>

#include "platform/layout.h"
#include "src/kernel/task.h"

struct VxObject;
struct VxTexlist;
struct VxVector;

enum : uint8_t { kFireStatueStart = 0, kFireStatueBurning = 1, kFireStatueResting = 2 };

// The record in the statue's velocity-work slot.
struct FireStatueWork {
    int32_t flap;     // flap angle, 0 (shut) to kFireStatueFlapOpen
    float lidRaise;   // how far the lid is lifted (0: down, burning allowed)
    int32_t holdOff;  // frames before the lifted lid starts to sink
};
KORVALE_ASSERT_LAYOUT32(sizeof(FireStatueWork) == 12, "FireStatueWork is 12 bytes");

constexpr int32_t kFireStatueFlapOpen = 6371;
constexpr int32_t kFireStatueFlapOpening = 145;  // per frame
constexpr int32_t kFireStatueFlapClosing = 182;  // per frame
constexpr int32_t kFireStatueHoldOff = 300;
constexpr uint8_t kFireStatueDelay = 30;
constexpr int32_t kFireStatuePhaseBase = 120;
constexpr float kFireStatueFlameEndAge = 10.0f;

// What differs between the stages' statues (another stage takes stage 5's).
struct FireStatueRules {
    float lidRaise;          // the lid's lift when put out
    float lidSink;           // the lid's sinking per frame
    uint8_t mouthStrength;   // the mouth sphere's strength
    int32_t fireEffect;      // the fire sound kept going while burning, or -1
    uint8_t heldByTimeStop;  // 1: TimeStopMask holds the statue and freezes its flames
    uint8_t watery;          // 1: no relight and no flame below the water surface + 1.0
    uint8_t sortedFlames;    // 1: flames draw in the sorted pass, 0: in display pass 3
};
FireStatueRules FireStatueRulesOf(int32_t stage);

// ---- The statue ----
void FireStatueLoad(Task* task);  // "FIRZIZ" (stages 5, 6 and 7)
void FireStatueExec(Task* task);
void FireStatueDisplay(Task* task);
void FireStatueDestructor(Task* task);  // frees the record and clears its slot
// The statue's record (null without one).
FireStatueWork* FireStatueWorkOf(const Task* task);
// The phase timer (the ObjectWork word after the flags).
uint16_t FireStatuePhaseTimer(const Task* task);

// ---- The flames ("JizooFireExec") ----
// A flame task at `mouth` moving by `direction`, of half size `size`; null
// when no task or work could be had. Draws five values from crt::rand: roll,
// spin rate, tilt, age, alpha.
Task* CreateStatueFlame(const VxVector* mouth, const VxVector* direction, float size);
void JizooFireExec(Task* task);
void JizooFireExecHeld(Task* task);  // stage 6's: frozen while TimeStopMask is set
void StatueFlameDisplay(Task* task);
// A flame's size, age and colour word (0 without a task).
float StatueFlameSize(const Task* task);
float StatueFlameAge(const Task* task);
uint32_t StatueFlameColour(const Task* task);
// The flames' texture index for an age: its integer part.
int32_t StatueFlameTexture(float age);

// ---- Stage data ----
// The statue's model tree (a VxObject node over the body's chunk model, its
// first child the lid's node, the lid's next sibling the flap's node, both
// over chunk models), its texture list and the flames' texture list (one
// texture per age step 0-9), under names of ours per stage:
// "korvaleStg05FireStatueModel" and so on.
enum class FireStatueData : uint8_t { Model, Texlist, FireTexlist };
constexpr int kFireStatueDataCount = 3;
// Null for a stage other than 5, 6 and 7.
const char* FireStatueDataName(FireStatueData data, int32_t stage);
// Records the program supplies in place of the data module's (tests; null:
// the data module's), taken as they are.
extern const void* FireStatueDataOverride[kFireStatueDataCount];
// The look-ups for the current stage: null (said once) when the data lacks
// the record or it is unsound.
VxObject* FireStatueModel();
VxTexlist* FireStatueTexlist();
VxTexlist* FireStatueFireTexlist();
// The plain box of a statue without its model: half width 5, 20 high.
constexpr uint32_t kFireStatuePlainColour = 0xFF808890u;
