// Stage 57 ("STG57   "): the split-screen battle version of stage 10 on a
// land of its own. Its module runs the shared stage frame in the skeleton's
// order with stage 57's values: the early tasks ("BgmStart", then "BgExec"
// with player 0's footsteps); the land manager alone over the whole land
// table with an empty sorted queue of 128 (no light-centre mode); the
// visibility map of its two-player picture with its colour table; stage
// 10's texture tables ("objtex_stg10", "efftex_common", "objtex_common", the
// land's list "texlist_landtx57"; "bgtex10"); its two-player set files and
// the 93-row list (stage 10's rows with shorter ranges); cameras, particles,
// "stg10_light.bin"; no music request (the battle track starts from the
// two-player start); its eight paths; the death zones; the stage motions of
// "header_stg10"; the object hooks of stage 10 and the splash textures; the
// fog files of stage 10 read into its own two records, the fog left off;
// "mh0010"; the stage hooks; stage 10's bank and effect table. The free
// undoes it as stage 10's does.
//
// The background shares stage 10's sky flags, missile and ripples, but its
// sky never freezes the sea: no view's sky takes flag 0x4, and the sea
// follows each view's camera and never hides. A view the hide-objects mode
// hides draws neither sky nor sea.
#pragma once
#include <cstdint>

#include "src/kernel/mode.h"
#include "src/kernel/task.h"

struct ObjectList;
struct StageFrame;

extern ModeDescriptor Stg57Mode;
void Stg57Select();
void Stg57Init();
void Stg57Free();
int32_t Stg57Exec();

constexpr int32_t kStg57Stage = 57;
constexpr int32_t kStg57SortQueue = 128;
// The countdown of the two-player start at which the battle track starts
// (while both players pose); above it the music is stopped.
constexpr int32_t kStg57BattleCountdown = 185;
// The first track's name is set again while the stage frame counter is at
// most this.
constexpr uint32_t kStg57TrackFrames = 56;
// Stage 57's sea lies this far below the camera's ground point before its
// drop.
constexpr float kStg57SeaAnchorY = -0.6f;

const ObjectList* Stg57ObjectList();
const StageFrame& Stg57Frame();

// "BgmStart" (level 0): in the play sequence, while both players hold the
// start pose, the music stops while the start countdown is above 185 and the
// battle track fades in and is requested when it reads 185; in the fade-in
// sequence the music's stream player stops.
void BgmStartBattle57(Task* task);
// "BgExec": stage 10's exec on the shared globals, the first track set again
// up to frame 56.
void BgDockExec57(Task* task);
// The main pass: for a shown view without flag 0x1, the sky at the camera's
// ground point with the fog off, then stage 57's fog A current and the fog
// on.
void DrawDockSky57(Task* task);
// The sorted pass: for a shown view, the sea at the camera's ground point.
void DrawDockSea57(Task* task);
// Whether the hide-objects mode hides the view being drawn (1 view 0, 2 view
// 1, 3 both).
bool Stg57ViewHidden();
