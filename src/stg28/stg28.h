// Stage 28 ("STG28   "), the fire-lit fortress of keys, key doors and iron
// bars.
//
// Init and free run on the stage frame's own order (StageFrameOrder::Skeleton:
// its twenty-one init steps are the stage's): the "BgClip" task first, land
// "objLandTable0028" with point lights (the land is off without it), the
// object and background texture tables (the land's list "texlist_landtx28" in
// the object table's nameless pair), set 0028 with at least 2,048 entries over
// the 95-row object list, the two built-in lights and "stg28_light.bin", the
// music, the 13 paths of the stage data, the "BgExec" task (the distant
// background and the eight lamps), the eight death zones, the motions {192-198,
// 86} of the stage data, the common hooks, the fog task with "stg28_fog.bin"
// (applied unless fog is locked off), the object lights, "mh0028", the stage
// hooks and the sound bank; last the land visibility switch.
//
// "BgClip" writes the zone of the first player's position (GetStage28ZoneMask)
// into the first screen's visible land groups every frame.
#pragma once
#include <cstdint>

#include "port/vx_math.h"
#include "src/kernel/mode.h"
#include "src/kernel/task.h"

struct ObjectList;
struct ObjectListRow;
struct SeTable;
struct StageLight;
struct StageFrame;
struct VxChunkModel;

namespace stg28 {

extern ModeDescriptor Stg28Mode;
void SelectStage28Mode();
void InitStage28();
void FreeStage28();

// The zone table: the visible land groups for a first player at (x, z); the
// first matching row wins (z >= -4000: 0x2; ... ; otherwise 0x800).
uint32_t GetStage28ZoneMask(float x, float z);
// The level-0 "BgClip" task's exec: the first screen's groups from player 0's
// position (left as they are while there is no player 0).
void BgClip(Task* task);

// The level-1 "BgExec" task's display: the distant background while the
// groups hold 0x20 or 0x40 (fog off for it), the eight blinking lamps while
// they hold 0x400.
void Stage28BgDisplay(Task* task);
// Where and how the distant background is drawn.
constexpr float kStage28BackgroundAt[3] = {-2600.0f, -2480.0f, -11000.0f};
constexpr uint32_t kStage28BackgroundGroups = 0x20u | 0x40u;
constexpr uint32_t kStage28LampGroups = 0x400u;
constexpr int kStage28Lamps = 8;
extern const float kStage28LampPositions[kStage28Lamps][3];
// The lamps' colour at a stage frame: alpha over white, the alpha rising over
// frames 0-4 of each 60 and falling over 5-59.
uint32_t Stage28LampColour(uint32_t frame);
// Draws one lamp at the current matrix in that colour: plainly when the
// colour is white or the first vertex chunk carries no colours, else a tinted
// scratch copy with the culling test.
void DrawStage28Lamp(VxChunkModel* model, uint32_t colour);

// ---- The stage motions and the object list

constexpr int kStage28MotionCount = 8;
extern const int16_t kStage28MotionIds[kStage28MotionCount];
void AddStage28PlayerMotions();
void RemoveStage28PlayerMotions();

constexpr int kStage28ObjectRows = 95;
const ObjectList* Stage28ObjectList();
// Builds the 95 rows (stg28_rows.cpp).
void BuildStage28ObjectRows(ObjectListRow* rows);
const SeTable* Stage28SeTable();
const StageFrame& Stage28Frame();
extern const StageLight kStage28DefaultLights[2];

}  // namespace stg28
