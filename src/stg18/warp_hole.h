// Stage 18's warp holes ("WARP" row 69 and "WARP_N" row 97): holes that send
// player 0 to the destination kept in the placement when he dives into one in
// the actions 65 to 67 from the tenth frame of his motion. Both rows share the
// loader; the exec is the common warp exec (ObjectWarpExec, the shared warp
// sequence: fade out to frame 75, the move, the camera reset and the bursts
// of the sparkle hook, fade in, clock and pause given back at 116).
//
// ObjectWork: X angle bits 0-3 the size selector ((selector mod 3) gives 60,
// 50, 40), bit 4 the look; Z angle the facing at the destination; scale the
// destination. At load: the byte after the kind byte = the size, the 16-bit
// word = the Z angle, Z angle 0, X angle bits 0-4 only.
#pragma once
#include <cstdint>

#include "src/kernel/task.h"

namespace stg18 {

constexpr uint16_t kWarpHoleRenderFlags = 0x2400;
constexpr uint32_t kWarpHolePlainColour = 0xFF2050A0u;

// The hole's size for the X angle (its bits 0-3 select).
int32_t WarpHoleSize(uint32_t angleX);

void ObjectWarp_stg18(Task* task);
void ObjectWarpDisplay_stg18(Task* task);

}  // namespace stg18
