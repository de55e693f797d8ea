// The floor switch "SWITCH": a base with a floating orb that players, and heavy
// objects registered as switch pressers, push about. Pushing the orb far
// enough presses the switch, which turns one of the 32 switch channels on or
// off; doors, launchers, ring groups and stage objects read the channel their
// own placement names. Four behaviours: toggle, momentary, timed and latch.
//
// Placement: position and angles X, Y, Z orient the base; scale X the kind
// (0 toggle, 1 momentary, 2 timed, 3 latch, 4 toggle; any other value 4),
// scale Y the channel (32 or more, or negative: 31), scale Z the running time
// of a timed switch in frames (used when 5 < p3 < 30000, else 5).
//
// The switch's ObjectWork: action byte the state (0 start, 1 running), next-
// action byte the lit flag, the byte after the kind byte the pressed
// countdown (10 when the orb is pushed far, counted down while it is settled;
// pressed while not 0), the counter word a timed switch's frames left.
#pragma once
#include <cstdint>

#include "platform/layout.h"
#include "port/vx_math.h"
#include "src/kernel/task.h"

// ---- The switch channels ----
// One byte per channel 0-31, global to the program. Bit 0: the channel is on.
// Bit 1: changed (set with bit 0 when a switch turns the channel on, and set
// when anything turns it off; a timed switch clears it once it has taken
// notice). Cleared at every stage start and restart. Readers test bit 0.
// Objects outside the switches turn a channel on by setting bit 0 alone, and
// off by clearing bit 0 and setting bit 1.
constexpr int kSwitchChannelCount = 32;
constexpr uint8_t kSwitchChannelOn = 0x1;
constexpr uint8_t kSwitchChannelChanged = 0x2;
extern uint8_t SwitchChannelStates[kSwitchChannelCount];
void ClearSwitchChannelStates();

// Switch kinds.
enum : int16_t {
    kSwitchToggle = 0,
    kSwitchMomentary = 1,
    kSwitchTimed = 2,
    kSwitchLatch = 3,
    kSwitchToggleAlt = 4,
};

// The switch's record (allocated zeroed and tagged, kept in the user-work
// slot, freed by `FreeSwitchRecord`). The orb's offset, velocity and all push
// arithmetic are in world axes relative to the switch position; the orb rests
// kSwitchOrbRestHeight above it.
struct SwitchRecord {
    uint8_t pressedLast;  // toggle kinds: pressed on the previous frame
    uint8_t glow;         // 0-255: 255 while lit, falling while not
    int16_t blink;        // timed kind: frames until the lit flag flips
    int16_t kind;         // 0-4
    uint16_t channel;     // 0-31
    int32_t tiltX;        // the orb's lean about X
    int32_t tiltZ;        // and about Z
    VxVector offset;      // q: orb centre relative to its rest point
    VxVector velocity;    // v: per frame
};
KORVALE_ASSERT_LAYOUT32(sizeof(SwitchRecord) == 40, "SwitchRecord is 40 bytes");

constexpr float kSwitchOrbRestHeight = 5.0f;
constexpr uint8_t kSwitchPressedFrames = 10;
constexpr int32_t kSwitchOnEffect = 0x800E;
constexpr int32_t kSwitchOffEffect = 0x1002;

void Switch(Task* task);  // load function and exec of the row
void StartSwitch(Task* task);
SwitchRecord* InitSwitchRecord(Task* task);
void SwitchExec(Task* task);
void StepSwitchOrb(Task* task);
// Where one pusher at d moves the orb centre a (both relative to the switch
// position) with its radius r: a pusher above the centre holds the orb on a
// sphere of radius r round itself, one level with it or below pushes it
// sideways only; a itself when the pusher does not reach it, and also when it
// sits on the orb's axis (no direction to push in).
VxVector PushSwitchOrb(const VxVector& d, const VxVector& a, float r);
void ToggleSwitch(Task* task);
void MomentarySwitch(Task* task);
void TimedSwitch(Task* task);
void LatchSwitch(Task* task);
void SetSwitchTimer(Task* task);
void SetSwitchBlink(Task* task);
// Turns the switch's channel on (1) or off (0), with the sound of a change.
void SetSwitchChannel(Task* task, int32_t on);
void DisplaySwitch(Task* task);
void FreeSwitchRecord(Task* task);  // destructor

SwitchRecord* SwitchRecordOf(Task* task);
// The kind and channel a placement's p1 and p2 give.
int16_t SwitchKindOf(float p1);
uint16_t SwitchChannelOf(float p2);
// The running time a timed switch's p3 gives.
uint16_t SwitchTimeOf(float p3);

// The switch's one-texture list ("sikake_01_128"); Assign takes the texture
// from a loaded list by name.
struct VxTexlist;
VxTexlist* SwitchTexlist();
void AssignSwitchTexture(const VxTexlist* loaded);
