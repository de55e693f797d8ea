// Breakable containers, the cage and the signal receivers.
//
// The wooden box ("CONTWOOD"), the iron box ("CONTIRON", broken only by a
// player holding the iron-break upgrade) and the key box ("CONTPOMU") break
// when a player attacks them; the cage ("ORI") opens on a signal or on a hit
// from a shape of kind 19. A broken box puffs smoke, scores 20, flies apart
// into debris on the fourth frame of its breaking state and is gone for good;
// the wooden and iron boxes may free an animal, the key box drops the stage's
// key or, once the key is taken, frees animals. Every box stands in the
// stacked-object registry: the boxes on top of a broken one fall 20 units and
// land with a ring of dust.
//
// A box's ObjectWork: next-action byte = state (0 intact, 1 breaking,
// 2 broken); the word after the flags = frames in the state; scale Y = the
// pending drop, scale Z = the fall speed (upward positive); the fourth byte
// (wooden and iron boxes) = the low byte of the placement's Z angle: animal
// chance in the high nibble (percent; 10 and more always), animal kind
// selector in the low one. The user-work slot holds the floor height below
// the box as a float (-1000000 while none is known), cleared by the
// destructor. Bit 0 of the X angle: the debris falls without a floor.
//
// The cage's velocity-work slot holds its 8-byte record (the signal pointer);
// its X angle keeps the content mode (low 4 bits, mod 3: debris, debris
// without a floor, none), its Z angle the signal channel (low 5 bits); the
// task's first spare word counts its opening delay.
//
// The signal receivers: 16 slots of {channel, receiver's variable}. A sender
// on channel c writes into the variable of every slot whose channel's low 16
// bits equal c's the address of a position of its own, and clears it when it
// is done; a receiver takes a variable that is not null as its signal.
#pragma once
#include <cstdint>

#include "platform/layout.h"
#include "port/vx_math.h"
#include "src/kernel/task.h"

// One receiver slot: free while `variable` is null; a released slot keeps
// channel -1.
struct SignalReceiver {
    int32_t channel;
    const VxVector** variable;
};
KORVALE_ASSERT_LAYOUT32(sizeof(SignalReceiver) == 8, "SignalReceiver is 8 bytes");
constexpr int kSignalReceiverCount = 16;
extern SignalReceiver SignalReceiverTable[kSignalReceiverCount];

// Claims the first free slot for the variable on the channel and sets the
// variable to null; null when all 16 slots are taken (or no variable).
SignalReceiver* RegisterSignalReceiver(const VxVector** variable, int32_t channel);
// Releases the slot holding the variable (channel -1) and sets the variable
// to null; a variable without a slot is only set to null.
void UnregisterSignalReceiver(const VxVector** variable);
// The sender's side: points every receiver on the channel (low 16 bits
// compared) at the position, or at nothing when it is null. Returns how many
// receivers it reached.
int32_t SendSignal(int32_t channel, const VxVector* position);
// Empties the table (the stage start).
void ResetSignalReceivers();

// Load functions of the object-list rows.
void ObjectContWood(Task* task);
void ObjectContIron(Task* task);
void ObjectContPomu(Task* task);
void ObjectOri(Task* task);

// States of the next-action byte.
constexpr uint8_t kContainerIntact = 0, kContainerBreaking = 1, kContainerBroken = 2;
constexpr float kContainerNoFloor = -1000000.0f;
constexpr int32_t kContainerScore = 20;
constexpr int32_t kWoodBreakSound = 0x1010;
constexpr int32_t kIronBreakSound = 0x1011;
// The collision kind of a shape whose hit opens a cage.
constexpr int32_t kCageOpenerKind = 19;
// The bits of StageOnceFlags (src/kernel/game_flow.h) the key boxes set when
// they free animals after the key was taken.
constexpr uint32_t kKeyBoxFirstRelease = 0x100, kKeyBoxSecondRelease = 0x200;

// The floor the box found below it (kContainerNoFloor while none).
float ContainerFloor(const Task* task);
// The cage's signal (the sender's position), or null.
const VxVector* CageSignal(const Task* task);
// The cage's remaining opening delay in frames.
int32_t CageDelay(const Task* task);
