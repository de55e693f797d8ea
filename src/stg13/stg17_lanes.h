// Stage 17's shaking lanes: its look-ups of the lane data (the "shaking
// lanes" items of Stg17Data: the template of the rocking slabs and the one of
// the others, the intact and cracked models with their chunk-model twins and
// texture lists, the crack tree) and the stage's rules. The module calls
// ShakeLaneStage(Stg17ShakeLaneLooks()) at its init and
// ShakeLaneStageEnd(Stg17ShakeLaneLooks()) at its free; its list's rows
// "SCOL" (flag 2), "SLANE" and "SLANE2" run ObjectShakeTrigger,
// ObjectShakeLane and ObjectShakeLane2 (src/stagecommon/shaking_lanes.h).
#pragma once
#include "src/stagecommon/shaking_lanes.h"

const ShakeLaneLooks* Stg17ShakeLaneLooks();
