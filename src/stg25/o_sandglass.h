// Stage 25's SANDGLASS (row 57, also stage 59's): the common sandglass of
// src/stagecommon/chamber_sandglass.h with stage 25's rules (the shared
// registry of stages 25 and 59, row range 1000, the treasure hunter's knock,
// the ground shade) and its chamber models.
#pragma once
#include <cstdint>

#include "src/stagecommon/chamber_sandglass.h"

// Stages 25 and 59's rules.
extern const SandglassStageRules kStage25SandglassRules;

// The load function of the row.
void ObjectSandglass(Task* task);
// The boss's call: a held sandglass of stages 25 and 59's rules and registry,
// or null.
Task* CreateSandglass(const VxVector* position, int32_t yaw, int32_t key, float runTime);
