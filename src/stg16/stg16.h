// Stage 16 ("STG16   "): the gorge of two floors round the column of wind,
// the digger's treasure hunt. Its module runs the shared stage frame
// (src/stagecommon/stage_skeleton.h) in the skeleton's order with stage 16's
// values: the clear colour (50, 50, 170) and the level-0 task "BgClip" first;
// the land manager alone with point lights; no visibility map (the masks come
// from "BgClip"); "levupdai_tmtex", "objtex_stg16", "efftex_common",
// "objtex_common", "stg16_wind" and the land's list, the background table
// "bgtex16" and the land's list again; the set files and the 85-row object
// list; cameras, particles, the two default lights, the task
// "CalcLightForPlayer" and then "stg16_light.bin"; the digger's theme in a
// demo, else the stage's stream; no paths; "BgExec" (the ambient wind, the
// sky, the two vortices); the death zone; motion 86; the object hooks (slots
// 1, 3, 4, 5, 6 and 8 besides the frame's 0 and 2, each only when empty); no
// fog file (fog off); the object-light manager; "mh0016", the hint texts
// "eh0016" with the hunt's hint table (12 rows), "bh0016" when none is
// loaded; the stage hooks; the bank with the stage's effect table; last the
// players' "SmokeExec" tasks and the land's per-viewport masks in use.
//
// The module's globals (the floor states, the previous positions and height,
// the player-light template) are not reset by the init: they keep their
// values from an earlier play until they are next written.
//
// Without "objLandTable0016" or "texlist_landtx16" in the data module the
// select refuses the mode (said in the debug output).
#pragma once
#include <cstdint>

#include "port/vx_math.h"
#include "src/kernel/mode.h"
#include "src/kernel/task.h"
#include "src/object/stage_lights.h"
#include "src/stagecommon/stage_rows.h"

struct ObjectList;
struct SeTable;
struct StageFrame;
struct StageObjectLoad;

extern ModeDescriptor Stg16Mode;
void Stage16Select();
void Stage16Init();
void Stage16Free();
// The stage task's exec: "Bg2Exec" on the first step, then EmptyFunction.
int32_t Stage16Exec();

constexpr int32_t kStg16Stage = 16;
constexpr int kStg16ObjectRows = 85;
extern const StageRowSpec kStg16Rows[kStg16ObjectRows];
// The rows whose objects the program has not built yet: they only keep to
// their range (said once).
constexpr const char* kStg16RangeOnly = "RANGE ONLY";
extern const StageObjectLoad kStg16ObjectLoads[];
extern const int32_t kStg16ObjectLoadCount;
// The gorge's objects under lookup names of ours ("WIND@16"), in the stage list.
extern const StageObjectLoad kStg16LookupLoads[];
extern const int32_t kStg16LookupLoadCount;
TaskCallback FindGorgeRowLoad(const char* name);
const ObjectList* Stg16ObjectList();
const StageFrame& Stg16Frame();
const SeTable* Stg16SeTable();

// The rows of the list the stage's own objects and the sample tree use.
constexpr uint16_t kStg16RowRing = 0, kStg16RowGemstone = 15, kStg16RowLensFlare = 53, kStg16RowWind = 58,
                   kStg16RowRock = 59, kStg16RowFlag = 63, kStg16RowBoard = 64, kStg16RowBox = 65,
                   kStg16RowStoneHead = 66, kStg16RowFan = 67, kStg16RowBoard2 = 68, kStg16RowPole = 69,
                   kStg16RowBone = 70, kStg16RowWarp = 72, kStg16RowFlagLow = 74, kStg16RowLightSwitchG = 81,
                   kStg16RowWarpN = 83;

// The levels: the dividing height, the lower switching height and the
// column's axis (200, y, 0).
constexpr float kStg16LowerSwitchHeight = 570.0f;
constexpr float kStg16AxisX = 200.0f, kStg16AxisZ = 0.0f;
// The inside-the-column view: the eye below 550, the player within 65 of the
// axis and the eye more than 40 from it (squared distances).
constexpr float kStg16InsideEyeHeight = 550.0f;
constexpr float kStg16InsidePlayerReachSq = 4225.0f;
constexpr float kStg16InsideEyeAwaySq = 1600.0f;
// The masks: below (x < 580, else), above (x < -275, x < 900, else).
constexpr uint32_t kStg16MaskLowerNear = 0x1Eu, kStg16MaskLowerFar = 0x100000u;
constexpr uint32_t kStg16MaskUpperWest = 0xC00u, kStg16MaskUpperMiddle = 0x1400u, kStg16MaskUpperEast = 0x1C00u;
constexpr float kStg16LowerSplitX = 580.0f, kStg16UpperWestX = -275.0f, kStg16UpperEastX = 900.0f;
// The mask of a view from its floor state (1 below) or inside-the-column view.
uint32_t Stage16MaskFor(bool lower, float x);

// The module's globals (kept over plays: the init does not reset them).
extern uint8_t Stage16FloorStates[2];          // 1 lower level, 0 upper
extern VxVector Stage16PreviousPositions[2];   // the players' positions of the last step
extern float Stage16PreviousHeight;            // player 0's y of the last step (the light)
extern StageLight Stage16PlayerLightTemplate;  // the light the next step below 600 puts in slot 10
// Its value at the program's start.
extern const StageLight kStage16PlayerLightStart;
// The slot the player light takes, and its source above the axis.
constexpr int32_t kStg16PlayerLightSlot = 10;
constexpr float kStg16LightSourceY = 600.0f;
constexpr float kStg16LightReach = 300.0f;

// "BgClip" (level 0): the floor states and each viewport's land mask.
void Stage16BgClip(Task* task);
// "CalcLightForPlayer" (level 1): player 0's light near the column.
void CalcLightForPlayer(Task* task);
// "BgExec" (level 1): the column's ambient wind; owner keys task + 0 to 6.
void Stage16BgExec(Task* task);
// The ambient volume at distance D from the eye: 125 within 75, 0 from 400.
int32_t Stage16AmbientVolume(float distance);
// The ambient cues (rows of the stage's effect table).
constexpr int32_t kStg16SeColumn = 0, kStg16SeUpperWind = 1, kStg16SeLowerWindA = 2, kStg16SeLowerWindB = 3,
                  kStg16SeRoar = 4, kStg16SeUpperAir = 9, kStg16SeLowerAir = 10;
constexpr int32_t kStg16SeRows = 11;
// The points the ambient is measured from, above and below 600.
constexpr VxVector kStg16UpperSoundPoint{200.0f, 675.0f, 0.0f};
constexpr VxVector kStg16LowerSoundPoint{200.0f, 75.0f, 0.0f};

// The displays of "BgExec" (main: the sky; third: the two vortices) and of
// "Bg2Exec" (sorted: the glow).
void Stage16SkyDisplay(Task* task);
void Stage16VortexDisplay(Task* task);
void Stage16Bg2Display(Task* task);
// The vortices' points and turn, and the glow's point.
constexpr VxVector kStg16LowerVortexAt{200.0f, 250.0f, -4.0f};
constexpr VxVector kStg16UpperVortexAt{200.0f, 902.02f, -4.0f};
constexpr int32_t kStg16VortexTurnPerFrame = 384;
constexpr VxVector kStg16GlowAt{220.0f, 320.0f, -30.0f};
// The draw-control bits the vortices clear and set, and their strip words.
constexpr uint32_t kStg16VortexClearBits = 0x220u, kStg16VortexSetBits = 0x810u;
constexpr uint32_t kStg16VortexStripAnd = 255u, kStg16VortexStripOr = 0x8300u;
constexpr uint32_t kStg16VortexAfterBlend = 0x2500u;
// The stage's clear colour (ARGB, alpha 0).
constexpr uint32_t kStg16ClearColour = 0x003232AAu;
// The hunt's hint count.
constexpr int32_t kStg16HintCount = 12;
