// Stage 18's breakable crate ("WPCONT"): a wooden crate that players break
// with an attack. Crates stack through the common stacked-object registry:
// when one breaks, those standing on it fall by 20 for each broken crate below
// and land with a ring of smoke when they come down within 5 of their floor.
// A broken crate bursts into the 24 pieces of its look, gives 20 points, may
// free a small animal and never comes back (its placement is destroyed).
//
// ObjectWork: next-action byte the state (0 intact, 1 breaking, 2 broken);
// the byte after the kind byte the Z angle's low byte (high nibble the animal
// level: 0 none, 1-9 a chance of level in 100, 10-15 always; low nibble the
// animal selector); the 16-bit word the frame counter; scale y the pending
// drop, scale z the drop speed; X angle bit 0: pieces without a floor; the
// parity of (int) scale x the look. The floor height found below the crate
// (-1,000,000 while none is known) is a float of its own, kept in the task's
// second spare word, so that no work slot the kernel frees holds it.
#pragma once
#include <cstdint>

#include "platform/layout.h"
#include "src/kernel/task.h"

struct VxChunkModel;
struct VxTexlist;

namespace stg18 {

constexpr float kCrateNoFloor = -1000000.0f;
constexpr int32_t kCratePieceCount = 24;
constexpr int32_t kCrateBreakSound = 0x1010;
constexpr int32_t kCrateBreakVolume = 127, kCrateBreakSoundFrames = 80;
constexpr int32_t kCrateScore = 20;
constexpr uint8_t kCrateIntact = 0, kCrateBreaking = 1, kCrateBroken = 2;
constexpr uint32_t kCratePlainColour = 0xFF9A6A3Au;

// One row of a look's piece table (stage data): texture list, chunk model,
// count 1.
struct CratePieceRow {
    Ref32<VxTexlist> texlist;
    Ref32<VxChunkModel> model;
    int32_t count;
};
static_assert(sizeof(CratePieceRow) == 12, "a crate piece row is 12 bytes");

// The loader of "WPCONT" and its functions.
void ObjectWpcont(Task* task);
void ObjectWpcontExec(Task* task);
void ObjectWpcontDisplay(Task* task);
void ObjectWpcontDestructor(Task* task);

// The floor height the crate has found (kCrateNoFloor while none).
float CrateFloor(const Task* task);
// Whether a freed-animal level n frees an animal for the random factor r
// (rand / 32768): n not 0 and (r < n x 0.1 x 0.1 or n >= 10).
bool CrateFreesAnimal(int32_t level, float r);

}  // namespace stg18
