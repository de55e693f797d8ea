// Stage 26's small kinds: ARROW (row 82), a marker whose glowing triangle
// pulses once a second; VASE (row 89), a vase players pick up and carry (the
// lion head's exec, with its own shapes and value); NOREN (row 78), a
// hanging curtain players pass through; WARPCOLI (row 90), an unseen volume
// whose touch by either player fades the screen out, moves player 0 to its
// destination turned by its exit angle, and fades back in; NOCOLSKULL (row
// 93), the common skull drawn without collision.
//
// Placement: ARROW: scale x + 1 the length factor, trunc(|scale z|) mod 3
// the variant; VASE: angle z's low byte the small-animal byte (as the lion
// head's); WARPCOLI: angle z the exit angle e (moved into the ObjectWork's
// word after the flags; angle z becomes 0), scale x, y, z the destination;
// player 0 then faces 0x4000 - e.
//
// Models (stage data, src/stg26/stg26_data.h): ARROW's three texture lists,
// mesh models and glow chunk models, VASE's chunk model and list, NOREN's
// mesh model and list; a missing model draws as a plain shape, said once.
#pragma once
#include <cstdint>

#include "src/kernel/task.h"

namespace stg26 {

constexpr int kNorenRow = 78;
constexpr int kArrowRow = 82;
constexpr int kVaseRow = 89;
constexpr int kWarpColiRow = 90;
constexpr int kNoColSkullRow = 93;

constexpr int32_t kArrowVariants = 3;
constexpr int32_t kArrowPulseFrames = 60;
constexpr int32_t kVaseValue = 4096;
constexpr float kVaseBounce = 0.39f;
// The warp runs the warp pads' sequence (src/stagecommon/warp_sequence.h):
// the move at frame 75, control back at 116; the camera put behind player 0
// and both players' lights made the scene light; no sound, no sparkles.
// The plain shapes' colours (ARGB) for missing models.
constexpr uint32_t kArrowPlainColour = 0xFF806040u;
constexpr uint32_t kVasePlainColour = 0xFFC08060u;
constexpr uint32_t kNorenPlainColour = 0xFF4060A0u;
constexpr uint32_t kNoColSkullPlainColour = 0xFFE0E0C0u;

// Load functions of the rows.
void LoadObjectArrow(Task* task);       // "ARROW"
void LoadObjectVase(Task* task);        // "VASE"
void LoadObjectNoren(Task* task);       // "NOREN"
void LoadObjectWarpColi(Task* task);    // "WARPCOLI"
void LoadObjectNoColSkull(Task* task);  // "NOCOLSKULL"

void ObjectArrowDisplay(Task* task);
void ObjectVaseDisplay(Task* task);
void ObjectNorenDisplay(Task* task);
void ObjectWarpColiExec(Task* task);

// The glow's brightness at a frame counter value: rising over the first 5
// frames of each second, then falling to 0 at frame 59.
int32_t ArrowGlowLevel(uint32_t frame);
// ARROW's variant of a placement's scale z (0 to 2).
int32_t ArrowVariant(float scaleZ);
// The warp counter of a WARPCOLI (0 idle, 1 to 116 running) and its exit
// angle.
int32_t WarpColiCounter(const Task* task);
uint16_t WarpColiExit(const Task* task);

}  // namespace stg26
