// Stage 58 ("STG58   "): the two-player battle in the dark base. Its module
// runs the shared stage frame in the skeleton's order with stage 58's values:
// "BgmStart" first (the battle track at step 1 frame 26 of the two players'
// start pose); the land manager alone over the whole land table with point
// lights and an empty sorted queue of 128 (no light-centre mode, no
// particle-blend override); no visibility map; "objtex_stg11", "objtex_stg58",
// "efftex_common", "objtex_common" and the land's list; the two-player set
// files and the 93-row list (stage 11's with "MINIMAL" and "E PATH" kept to
// their range, and the laser gates); cameras, particles, stage 11's default
// lights and "stg58_light.bin"; no music request; the background task (an
// empty exec; each player's spot light, player 0 in slot 1 and player 1 in
// slot 2) with the light-shader mode 1; the death zones; stage 11's stage
// motion; the object hooks as stage 11's; the fog task of "stg58_fog.bin";
// the object-light manager; "mh0058" and the hint boxes of "bh0058"; the stage
// hooks; stage 11's bank and effect table; "BrokenDownSmokeExec"; last the
// explosion hook of the light flashes.
//
// Without "objLandTable0058" or "texlist_landtx58" the select refuses the
// mode.
#pragma once
#include <cstdint>

#include "src/kernel/mode.h"
#include "src/kernel/task.h"

struct ObjectList;
struct StageFrame;

extern ModeDescriptor Stg58Mode;
void Stg58Select();
void Stg58Init();
void Stg58Free();
int32_t Stg58Exec();

constexpr int32_t kStg58Stage = 58;
constexpr int32_t kStg58SortQueue = 128;
// The start pose's step and frame at which the battle track starts.
constexpr int32_t kStg58BattleStep = 1, kStg58BattleFrame = 26;

const ObjectList* Stg58ObjectList();
const StageFrame& Stg58Frame();

// "BgmStart" (level 0): in the play sequence, while both players hold the
// start pose, the battle track fades in and is requested at step 1 frame 26
// and the music stops while the step is below 1; in the fade-in sequence the
// music's stream player stops.
void Stage58BgmExec(Task* task);
// The main pass, in each view ahead of the land: nothing for a view the
// hide-objects mode hides; else player 0's spot light in slot 1, player 1's
// in slot 2 and the live flashes' lights, placed in that view.
void Stage58BgDisplay(Task* task);
void Stage58BgDestructor(Task* task);
