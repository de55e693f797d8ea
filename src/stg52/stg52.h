// Stage 52 ("STG52   "): the two-player battle in the streets of stage 13.
// Its module runs the later stages' frame (src/stagecommon/stage_skeleton.h)
// with: the music starter "BgmStart" first (the shared exec at the
// countdown's phase 1, step 35, with "btl_ce.adx"); the land
// "objLandTable0052" in a sorted queue of 128 (point lights by height) with
// the visibility map of the stage's two-player picture; "objtex_stg13",
// "objtex_stg52", "efftex_common", "objtex_common" and the land's list,
// "bgtex52"; the set files (set number 0052) over the 102-row list (the
// streets' objects under their lookup names, "LIGHT SW" and "TREESHADOWS"
// only keeping to their range); cameras, particles, lights A and B and
// "stg13_light.bin"; the streets' stream (set and played unless a mini event
// is pending); no paths; "BgExec" (the sky); no death zones; the streets'
// stage motions ("header_stg13"); the object hooks 0 and 2; "stg52_fog.bin"
// with the fog on unless it is held; the object-light manager; "mh0052"; the
// stage hooks; "se_ac_dtr.mlt". The land-ready flag is left as the init
// found it. The free ends with the players' poses and motions put back and
// the streets' stage motions removed.
#pragma once
#include <cstdint>

#include "port/vx_math.h"
#include "src/kernel/mode.h"
#include "src/kernel/task.h"

struct ObjectList;
struct StageFrame;

extern ModeDescriptor Stage52Mode;
void Stg52Select();
void InitStage52();
void FreeStage52();
int32_t Stage52Exec();

constexpr int32_t kStage52Number = 52;
constexpr int kStage52ObjectRows = 102;
const ObjectList* Stage52ObjectList();
const StageFrame& Stage52Frame();
// The battle music: phase 1, step 35 of the countdown.
constexpr int32_t kStage52MusicPhase = 1, kStage52MusicStep = 35;
constexpr const char* kStage52BattleStream = "btl_ce.adx";
// The visibility picture's cells: 125 a cell, its columns toward +x and its
// rows toward -z from the origin.
constexpr VxVector kStage52VisibilityOrigin{-1000.0f, 0.0f, 1000.0f};
constexpr float kStage52VisibilityCell = 125.0f;

// "BgExec"'s display: the sky's mesh tree at the viewport's camera.
void Stage52BgDisplay(Task* task);
