// Stage 22's poison barrier POISON (object row 69): an upright sheet of poison
// fluid in a frame that kills the player who touches it. It listens on the
// signal channel of its placement (angle z, low five bits; a switch of that
// channel signals it): then the sheet bursts into pieces, stops killing and
// colliding, fades out over 120 frames and is gone for good 121 frames after
// the burst. A barrier that killed a player stays solid (invisible once
// faded) until it leaves range; the player it killed gives off poison bubbles
// for 60 frames.
//
// The signal cell is a 4-byte record in the task's velocity-work slot; the
// ObjectWork action byte is 0 intact, 1 burst; the next-action byte is 1 once
// a player touched it, the byte after the kind byte the player it killed; the
// word after the flags counts frames since the burst (to 121). The destructor releases the receiver slot and clears the
// work slot it frees.
#pragma once
#include <cstdint>

#include "platform/layout.h"
#include "port/vx_math.h"
#include "src/kernel/task.h"

struct CollisionShape;

namespace stg22 {

void LoadPoisonBarrier(Task* task);  // "POISON"
void PoisonBarrierExec(Task* task);
void PoisonBarrierDisplay(Task* task);
void PoisonBarrierSortedDisplay(Task* task);
void ReleasePoisonBarrier(Task* task);

// The signal cell: a signalling object's position, or null.
struct PoisonBarrierWork {
    const VxVector* signal;
};
KORVALE_ASSERT_LAYOUT32(sizeof(PoisonBarrierWork) == 4, "the barrier's signal cell is 4 bytes");

constexpr uint8_t kPoisonIntact = 0, kPoisonBurst = 1;
constexpr int32_t kPoisonHumEffect = 0x15, kPoisonHumFrames = 20;
constexpr int32_t kPoisonBurstEffect = 0x1022, kPoisonBurstVolume = 100;
constexpr int32_t kPoisonGoneFrame = 121, kPoisonFadeFrames = 120, kPoisonBubbleFrames = 60;
constexpr int32_t kPoisonPieceRows = 5;
constexpr int32_t kPoisonSheetFirstTexture = 4, kPoisonSheetFrames = 13;
constexpr int32_t kPoisonClass = 4;
constexpr uint32_t kPoisonBubbleColour = 0xFF80FF50u;
// The box: a sheet 140 wide, 60 high and 16 thick standing on the placement.
extern const CollisionShape kPoisonBarrierShape;

// The sheet's material texture number at a stage frame: 4 + (frame / 2) mod 13.
int32_t PoisonSheetTexture(uint32_t frame);
// The sheet's alpha at a burst counter: (1 - counter / 120) x 255, 0..255.
int32_t PoisonSheetAlpha(int32_t counter);
// The barrier's channel and state, for the stage's tools and tests.
const VxVector* PoisonBarrierSignal(const Task* task);

}  // namespace stg22
