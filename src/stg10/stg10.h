// Stage 10 ("STG10   "): the docks by the open sea with the launch missile.
// Its module runs the shared stage frame (src/stagecommon/stage_skeleton.h)
// in the skeleton's order with stage 10's values: the land through the
// sorted queue of 256 with its point lights chosen round the point above each
// entry's centre (the light-centre mode); no visibility map;
// "objtex_stg10", "efftex_common", "objtex_common" and the land's list, the
// background's "bgtex10"; the stage's set files and the 93-row object list;
// cameras, particles, "stg10_light.bin"; the first track (faded in and
// requested, a mini event only recording it); the eight paths; the
// background task "BgExec" (the ripples' step and the sky flags, the sky in
// the main pass, the sea in the sorted pass) with player 0's footsteps; the
// death zones; the stage motions of "header_stg10"; the object hooks (ring
// scatter, item panel, the water-surface splash, each only when empty) and
// the splash textures; the fog files "stg10_fog.bin" (fog A) and
// "stg10_fogB.bin" (fog B) read with the fog left off, the mode's exec
// keeping the fog manager alive; "mh0010"; the stage hooks; the sound bank
// with the stage's effect table.
//
// The free undoes the init: the messages, the fog, the hooks that still hold
// this stage's functions, the splash textures, the particles, the texture
// lists, the placements and the land, then the players' motions and the
// stage motions of "header_stg10". While it runs (and until the next init)
// DockStageFreeing is set, so the missile freed with the stage starts no
// music.
//
// The background task's next-action byte holds the sky flags, which follow
// the stage's missile (DockMissile of dock_state.h): 0x4 (capture the sky
// point at the next draw) for one frame when the missile starts, 0x2 (the
// sea stays at the frozen point) while it runs, 0x1 (no sky, fog B) once
// its rider is 240 frames into the launch; all clear without a missile.
//
// Without "objLandTable0010" or "texlist_landtx10" in the data module the
// select refuses the mode (said in the debug output), as for a missing mode
// file.
#pragma once
#include <cstdint>

#include "src/kernel/mode.h"
#include "src/kernel/stage_module.h"
#include "src/kernel/task.h"

struct ObjectList;
struct SeTable;
struct StageFrame;
struct VxObject;
struct VxTexlist;

extern ModeDescriptor Stg10Mode;
void Stg10Select();
void Stg10Init();
void Stg10Free();
int32_t Stg10Exec();

constexpr int32_t kStg10Stage = 10;
constexpr int32_t kStg10SortQueue = 256;

const ObjectList* Stg10ObjectList();
const StageFrame& Stg10Frame();

// ---- The background

// The sky flags (the "BgExec" task's next-action byte).
constexpr uint8_t kDockSkyHidden = 0x1, kDockSkyFrozen = 0x2, kDockSkyCapture = 0x4;
// The missile's counter past which, in state 3 or 5, the sky goes.
constexpr uint16_t kDockSkyLaunchFrames = 240;
// The ripples' height cap: no missile, a missile running, after the launch.
constexpr float kDockRippleCapIdle = 0.0f, kDockRippleCapRunning = 800.0f, kDockRippleCapLaunched = 2000.0f;
// Above this eye height the sky is not drawn.
constexpr float kDockSkyCeiling = 1300.0f;
// The sky's and the sea's anchor height, the sea's drop below it, and the
// further half unit stage 10's sea is lowered by (stage 57's anchor lies at
// the sum).
constexpr float kDockAnchorY = -0.1f, kDockSeaDrop = 329.058f, kDockSeaLower = 0.5f;
// Frames from the stage's start during which the first track's name is set
// again each frame (stage 10 below the count, stage 57 up to it).
constexpr uint32_t kStg10TrackFrames = 10;

// "BgExec": the dock's ripples age; the flags and the ripple cap follow the
// missile; the first track is set again during the stage's first frames.
void BgDockExec(Task* task);
// The main pass: with flag 0x4 the sky point is taken at the camera; with
// flag 0x1 fog B is made current and nothing drawn; otherwise the sky at the
// camera's ground point with the fog off (only while the eye is below 1300),
// then fog A current and the fog on.
void DrawDockSky(Task* task);
// The sorted pass: the sea at the frozen point (flag 0x2) or at the camera's
// ground point, 329.558 below, none with flag 0x1.
void DrawDockSea(Task* task);
// The stage motions of "header_stg10" into the motion table's empty slots.
void InstallDockStageMotions();

// The background task's sky flags (0 without the task).
uint8_t DockSkyFlags();
// The number of paths the init started.
extern int32_t Stg10PathCount;

// ---- What stage 57's module takes from stage 10's (same folder)

// The dock's own object loads, asked before the common names.
const StageObjectLoad* DockObjectLoads(int32_t* count);
// One frame of the background's exec; the first track's name is set again
// while the stage frame counter is at most `trackFrames` (below it when
// `below`).
void StepDockBackground(Task* task, uint32_t trackFrames, bool below);
// The sky, its texture list, the sea's texture list (the stage data's, or the
// background archive's list when the data's took no texture), and the sea
// model into the dock's water slot; taken at the init, forgotten at the free.
void TakeDockSkyAndSea(VxTexlist* backgroundArchive);
void ForgetDockSkyAndSea();
extern VxObject* DockSky;
extern VxTexlist* DockSkyTexlist;
extern VxTexlist* DockSeaTexlist;
// The camera eye of the view being drawn.
void DockCameraEye(float* x, float* y, float* z);
// Draws the sky at (x, kDockAnchorY, z) with the fog off.
void DrawDockSkyAt(float x, float z);
// The object hooks of both stages (the water-surface splash in slot 9 when
// empty, the splash textures) and their release.
void InstallDockHooks();
void ReleaseDockHooks();
// The frame values stages 10 and 57 share: the skeleton order, the land
// pair, the set's entries, "stg10_light.bin", the motions of "header_stg10",
// the dock hooks, fog A from "stg10_fog.bin" with the fog left off, "mh0010".
void FillDockFrame(StageFrame* f);
// The stage's effect table from the stage data, when its rows lie in the data
// module (else null, said once).
const SeTable* TakeDockSeTable();
