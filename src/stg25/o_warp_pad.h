// Stage 25's warp pads (also stage 59's): WARP (row 73), an upright lit pad
// run by the common warp exec (ObjectWarpExec), and WARP2 (row 74), a pad
// lying flat with the flat pad's trigger: the chambers' pads
// (src/stagecommon/chamber_warp_pad.h) with stage 25's models.
#pragma once
#include <cstdint>

#include "src/stagecommon/chamber_warp_pad.h"

// Load functions of the rows.
void LoadObjectWarp(Task* task);   // "WARP"
void LoadObjectWarp2(Task* task);  // "WARP2"

namespace stg25 {
// The pads' pieces are the chambers' (chamber::...).
using namespace chamber;
void ObjectWarpDisplay(Task* task);
void ObjectWarp2Display(Task* task);
}  // namespace stg25
