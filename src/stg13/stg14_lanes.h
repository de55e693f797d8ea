// Stage 14's shaking lanes: its look-ups of the lane data (the "shaking
// lanes" items of Stg14Data: one template, the intact and cracked models with
// their chunk-model twins and texture lists, the crack tree) and the stage's
// rules. The module calls ShakeLaneStage(Stg14ShakeLaneLooks()) at its init
// and ShakeLaneStageEnd(Stg14ShakeLaneLooks()) at its free; its list's rows
// "SCOL" and "SLANE" run ObjectShakeTrigger and ObjectShakeLane
// (src/stagecommon/shaking_lanes.h).
#pragma once
#include "src/stagecommon/shaking_lanes.h"

const ShakeLaneLooks* Stg14ShakeLaneLooks();
