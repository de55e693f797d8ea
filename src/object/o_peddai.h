// The eight-slot pedestal "PEDDAI": a solid object a player uses with a
// special action (45 to 48) to switch on one of eight numbered slots of the
// stage-wide activation mask. Companion objects watch a slot and appear, open
// or start once it is on. Used again, the pedestal speaks the hint pair of the
// player's character from the common message table.
//
// Slot number: the placement's angle X, (value & 0xF) modulo 8. ObjectWork:
// the byte after the kind byte counts frames near (0 to 30); flag 0x100 marks
// the pedestal solid while a player is close.
#pragma once
#include <cstdint>

#include "platform/layout.h"
#include "port/vx_math.h"
#include "port/vx_object.h"
#include "src/kernel/task.h"

constexpr int kPedestalSlots = 8;
// The pedestal registered in each slot (the first loaded), or null.
extern Task* PedestalTable[kPedestalSlots];
// Bit n: slot n switched on. Kept across stages 34 to 38; the stage set-up
// clears the eight slot bits otherwise (ResetPedestalSlots).
extern uint32_t PedestalActivationMask;
// The stage set-up's switch reset: clears the slot bits unless the stage is one
// of 34 to 38.
void ResetPedestalSlots(int32_t stage);

// The pedestal's record (64 bytes in the velocity slot): its node, a spare
// word and the message window it opened.
struct PedestalWork {
    VxObject node;
    uint32_t spare;
    Task* window;
    uint32_t pad;  // the allocation's last word
};
KORVALE_ASSERT_LAYOUT32(sizeof(PedestalWork) == 64, "PedestalWork is 64 bytes");
PedestalWork* PedestalWorkOf(Task* task);

// The placeholders used when the common table holds fewer than 114 entries.
extern const char* const kPedestalFirstPlaceholder;
extern const char* const kPedestalSecondPlaceholder;
constexpr int32_t kPedestalEffect = 0x101E;

// The slot of a placement's angle X.
int32_t PedestalSlotOf(int32_t angleX);

// 0 for a slot above 7; 1 when its bit is set; else the registered pedestal's
// next-action byte, or 0 when none is registered.
int32_t GetPedestalState(uint32_t slot);
// 0 for a slot above 7; with the bit set (0, 0, 0) and 1; else the registered
// pedestal's position and 1, or 0 when none is registered.
int32_t GetPedestalPosition(uint32_t slot, VxVector* out);

void Peddai(Task* task);  // the object-list row's load function
void PeddaiExec(Task* task);
void PeddaiDisplay(Task* task);
void PeddaiDestructor(Task* task);
