// Stage 37 ("STG37   "), the flooded hall with the central column: a member
// of the later stages' module frame (StageFrameOrder::Module in
// src/stagecommon/stage_skeleton.h). Its init is the frame's with the stage's
// values: land "objLandTable0037", "texlist_landtx37" in both tables' nameless
// pairs, the two built-in lights then "stg37_light.bin", the music's fade-in
// and the last stage's second music stream right after the lights (held for
// later while a mini event is pending), the two paths, the "BgExec" task, the
// two death zones, motions 182 to 187, the object hooks 0, 1, 2, 7 and 9 with
// the splash textures, the fog not held (off unless held), player 0's sand,
// no object lights, "mh0037" and the "se_ac_cc_ru.mlt" bank. Its free undoes
// it in the frame's order and puts players 0 and 1 back to standing before
// the motions go.
//
// The exec-setup makes the stage's events (stg37_events.h: the poison and
// fall volumes, the ending and the lid) in that order, clears the message
// flags, opens entry 21 of "mh0037" and hands the mode task to Stage37Exec:
// the hall's hum (loop 19 at -20 in area 0x2, else loop 21 pulsing).
//
// "BgClip" picks the area from player 0's position, or from the camera's
// while the camera's top layer runs the scripted set-up (mode 20): z at or
// above -330 0x2, at or above -700 0x4, else 0x8. "BgExec" spawns the bubbles
// of the two basins and hums near the central column (loop 5, loudest on the
// axis, silent beyond 325 from it).
#pragma once
#include <cstdint>

#include "port/vx_math.h"
#include "src/kernel/mode.h"
#include "src/kernel/task.h"

struct ObjectList;
struct SeTable;
struct StageFrame;
struct StageLight;
struct VxTexlist;

extern ModeDescriptor Stg37Mode;
// The "stg37" row's prolog: makes Stg37Mode current.
void Stg37Select();
void InitStage37();
void FreeStage37();
int32_t Stage37ExecSetup();
// The mode task's exec after the set-up.
int32_t Stage37Exec();

// The level-0 "BgClip" task's exec.
void Stage37BgClip(Task* task);
// The area of a depth: 0x2 from -330 on, 0x4 from -700 on, else 0x8.
uint32_t Stage37AreaAt(float z);
// The mask "BgClip" replaced on its last run.
extern uint32_t Stage37PreviousMask;

// The level-1 "BgExec" task: made by the frame's background step; its exec
// and its two display passes (the first and the third, additive).
void Stage37BgExec(Task* task);
void Stage37BgDisplay(Task* task);
void Stage37BgDisplayGlow(Task* task);
// The hall's panel of texture t mod 14, raised by `rise` (the ending's glow
// pass raises it as its counter runs).
void Stage37DrawPanel14(float rise);
// The column hum from a camera position: loop 5 (owner the task) at
// int((300 - d) x 0.48333 - 25) while d, the distance to the column's axis
// segment less 25, is at most 300.
void Stage37ColumnHum(Task* task, const VxVector& camera);
// That offset from a camera position; false (silent) when d exceeds 300.
bool Stage37ColumnHumOffset(const VxVector& camera, int32_t* offset);

// The stage's own texture lists: the two water surfaces ("stg37_suimenanim",
// 16 textures; "stg37_suimenanim2", 14) and the poison ("cc_poison").
enum class Stg37List { Water, Water2, Poison };
VxTexlist* Stage37Texlist(Stg37List which);

// The set-up's state: the two message flags and the times it ran since the
// init.
extern uint8_t Stage37MessageShown[2];
extern int32_t Stage37SetupRuns;

constexpr int kStg37ObjectRows = 80;
constexpr int32_t kStg37SetMinimum = 2048;
constexpr int32_t kStg37OpeningMessage = 21;
constexpr int32_t kStg37LidMessage = 22;
// The hall's hums: loop 19 (at -20) in area 0x2, else loop 21; the column's loop 5.
constexpr int32_t kStg37HallHum = 19, kStg37HallHumVolume = -20;
constexpr int32_t kStg37PulseHum = 21;
constexpr int32_t kStg37ColumnHum = 5;
// The column's axis: from (0, 0, -240) up 280.
constexpr float kStg37ColumnX = 0.0f, kStg37ColumnZ = -240.0f, kStg37ColumnHeight = 280.0f;
const ObjectList* Stg37ObjectList();
const SeTable* Stg37SeTable();
const StageFrame& Stg37Frame();
extern const StageLight kStg37DefaultLights[2];
constexpr int16_t kStg37MotionIds[6] = {182, 183, 184, 185, 186, 187};
constexpr int16_t kStg37MotionNodes = 62;
