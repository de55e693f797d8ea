// Stage 7's static tables and the names its module looks its own stage data up
// by in the data module (through FindStageData of src/kernel/stage_data.h).
// The sample tree and users' trees export the data under these names. The
// stage's music, bank code, motion list, hint key table and piece paths use
// the common names of StageModuleData and StageTable.
#pragma once
#include <cstdint>

#include "port/vx_math.h"
#include "src/stagecommon/stage_rows.h"

struct LandVisibilityColour;
struct SeEntry;
struct StageLight;

// The stage's model arrays: groups of texture lists (VxTexlist pointers, each
// group ended by null, the groups ended by null) that take the textures of
// the object texture table by name; without it the textures go to no model
// (said once). The names of "objtex_stg07"'s textures in the archive's order:
// a texture list (VxTexlist of named entries) the archive loads into, so that
// the model arrays find its textures by name; without it the archive loads
// into a list of the module's own, whose textures go to no model by name.
enum class Stg07Data {
    ModelArrays,
    ObjectTextureNames,
};
const char* Stg07DataName(Stg07Data data);

// One row of the object list (src/stagecommon/stage_rows.h).
using Stg07RowSpec = StageRowSpec;
constexpr int kStg07ObjectRows = 111;
extern const Stg07RowSpec kStg07Rows[kStg07ObjectRows];
// Rows the sample tree and the tests name.
constexpr uint16_t kStg07RowRing = 0, kStg07RowSwitch = 5, kStg07RowFireStatue = 38, kStg07RowRaft = 41,
                   kStg07RowKiln = 50, kStg07RowWheel = 52, kStg07RowTorch = 56, kStg07RowBoard = 62,
                   kStg07RowCart = 68, kStg07RowDoor = 90, kStg07RowSign = 91;

// The effect table: ids 0x00-0x06 are cues 0-6 of cue-sheet slot 5.
constexpr int kStg07SeRowCount = 7;
extern const SeEntry kStg07SeRows[kStg07SeRowCount];

// The two default lights (stage 5's).
extern const StageLight kStg07DefaultLights[2];

// "WATER.BMP": each colour (0xAARRGGBB) and the land groups shown where the
// camera stands on it; the map's corner and cell size.
constexpr int kStg07VisibilityRows = 5;
extern const LandVisibilityColour kStg07VisibilityColours[kStg07VisibilityRows];
extern const VxVector kStg07VisibilityOrigin;
extern const VxVector kStg07VisibilityCell;

// The stage motion list's motions (62 nodes each).
constexpr int kStg07MotionRows = 7;
constexpr int16_t kStg07MotionIds[kStg07MotionRows] = {86, 117, 118, 119, 120, 121, 122};
constexpr int16_t kStg07MotionNodes = 62;
// The piece paths the treasure hunt takes from the stage data.
constexpr int kStg07PiecePaths = 8;
