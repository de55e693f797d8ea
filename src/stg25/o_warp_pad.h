// Stage 25's warp pads (also stage 59's): WARP (row 73), an upright lit pad
// run by the common warp exec (ObjectWarpExec), and WARP2 (row 74), a pad
// lying flat with the flat pad's trigger. Both send player 0 to the
// placement's parameters through the shared warp sequence
// (src/stagecommon/warp_sequence.h).
//
// Placement: |angle X| mod 3 picks the size (60, 50, 40; kept in the kind
// byte, angle X then 0), angle Z the exit (the player's angle Y after the
// warp is 0x4000 minus it; moved to the 16-bit spare word, angle Z then 0),
// angle Y the pad's facing, parameters x, y, z the destination. f = size /
// 60 scales the pad and its collision box (class 4, sizes 10 f; WARP's
// centre 10 f below the position).
#pragma once
#include <cstdint>

#include "src/kernel/task.h"

// Load functions of the rows.
void LoadObjectWarp(Task* task);   // "WARP"
void LoadObjectWarp2(Task* task);  // "WARP2"

namespace stg25 {
void ObjectWarpDisplay(Task* task);
void ObjectWarp2Exec(Task* task);
void ObjectWarp2Display(Task* task);
// The size for a placement's angle X: 60, 50 or 40 by |angle X| mod 3.
int32_t WarpPadSize(int16_t angleX);
// The plain shapes drawn in place of missing models (ARGB).
constexpr uint32_t kWarpPadPlainColour = 0xFF40A0E0u;
constexpr uint32_t kWarpFlatPadPlainColour = 0xFF40E0A0u;
}  // namespace stg25
