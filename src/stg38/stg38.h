// Stage 38 ("STG38   "), the flooded shaft: the last water section of the
// last story stage, a member of the later stages' module frame
// (StageFrameOrder::Module in src/stagecommon/stage_skeleton.h). Its init is
// the frame's with the stage's values: the clear colour 0xe6af32, land
// "objLandTable0038", "texlist_landtx38" in both tables' nameless pairs, the
// two built-in lights then "stg38_light.bin", the music's fade-in and the
// last stage's second music stream right after the lights, no paths, the
// "BgExec" task (the fog switch, the scenery and its third-pass glow), the two
// death zones, motions 117 to 122, the object hooks 0, 1, 2, 7 and 9 with the
// splash textures, the two fog files (above water "stg38_fogB.bin", under
// water "stg38_fog.bin"), the fog not held, the drifting water motes
// (src/stagecommon/water_debris.h), object lights, "mh0038", the smoke task
// and the "se_ac_cc_kn.mlt" bank. Its free undoes it, the motes included.
//
// The exec-setup makes the two poison volumes and the two beam fences, resets
// the fog state, clears the message flags, opens entry 21 of "mh0038" and
// hands the mode task to Stage38Exec: the fog manager kept alive, the shaft's
// hums (loop 19 at -20 in areas exactly 0x2, 0x200000, 0x400000, else loop
// 21 pulsing) and the area message (entry 22, once, from 0x2 into 0x800).
//
// "BgClip" picks the area from the camera's position. "BgExec" swaps the fog
// as the camera dips under the water at 620 or rises above it, showing the
// motes under water only.
#pragma once
#include <cstdint>

#include "port/vx_math.h"
#include "src/kernel/mode.h"
#include "src/kernel/task.h"
#include "src/object/ef_fog.h"

struct ObjectList;
struct SeTable;
struct StageFrame;
struct StageLight;

extern ModeDescriptor Stg38Mode;
// The "stg38" row's prolog: makes Stg38Mode current.
void Stg38Select();
void InitStage38();
void FreeStage38();
int32_t Stage38ExecSetup();
// The mode task's exec after the set-up.
int32_t Stage38Exec();

// The level-0 "BgClip" task's exec and the area of a camera position: first
// match z < -1100 0x1000; y < 200 and z < -700 0x8; y < 200 and z < -350 0x4;
// z < -450 0x800; y < 400 0x2; y < 560 0x200000; else 0x400000.
void Stage38BgClip(Task* task);
uint32_t Stage38AreaAt(const VxVector& camera);
// The mask "BgClip" replaced on its last run.
extern uint32_t Stage38PreviousMask;

// The level-1 "BgExec" task (made by the frame's background step): the fog
// switch as its exec, the scenery and the third-pass glow.
void Stage38FogSwitch(Task* task);
void Stage38BgDisplay(Task* task);
void Stage38BgDisplayGlow(Task* task);

// 1 when the lower edge of the current view (one unit in front of the eye, a
// half-width of 320 at the horizontal field of 35 degrees) lies below `level`
// while the eye is within 3 above it; else 0.
int32_t ViewDipsBelow(float level);

// The fog records (under water, above water) and the fog state: 0 at the
// start, 1 under water, 2 above.
FogData* Stage38UnderFog();
FogData* Stage38AboveFog();
extern int32_t Stage38FogState;
// The drifting motes' task while it runs (the fog switch shows and hides it).
extern Task* Stage38DebrisTask;

// The beam fences (level 2): state in the next-action byte (0 closed, 1 open,
// 2 and 3 done), the open frames in the first spare word.
Task* CreateBeamFence1();
Task* CreateBeamFence2();
void BeamFence1Display(Task* task);
void BeamFence2Display(Task* task);
// Draws every model of the fence model list: plainly with tint -1 or for a
// model whose first vertex chunk carries no colours, else tinted.
void DrawTintedModelList(int32_t tint);
extern Task* Stage38Fences[2];

// The set-up's state: the two message flags and the times it ran since the
// init.
extern uint8_t Stage38MessageShown[2];
extern int32_t Stage38SetupRuns;

constexpr int kStg38ObjectRows = 84;
constexpr int32_t kStg38SetMinimum = 2048;
constexpr int32_t kStg38OpeningMessage = 21;
constexpr int32_t kStg38AreaMessage = 22;
constexpr float kStg38WaterLevel = 620.0f;
// The fog switch never goes under water beyond this depth.
constexpr float kStg38UnderFogZ = 360.0f;
constexpr uint32_t kStg38BackColour = 0xe6af32u;
// The shaft's hums: loop 19 (at -20) in the quiet areas, else loop 21.
constexpr int32_t kStg38QuietHum = 19, kStg38QuietHumVolume = -20;
constexpr int32_t kStg38PulseHum = 21;
// The fences' open frames.
constexpr uint32_t kStg38FenceOpenFrames = 120;
constexpr uint32_t kStg38FenceFadeFrames = 60;
const ObjectList* Stg38ObjectList();
const SeTable* Stg38SeTable();
const StageFrame& Stg38Frame();
extern const StageLight kStg38DefaultLights[2];
constexpr int16_t kStg38MotionIds[6] = {117, 118, 119, 120, 121, 122};
