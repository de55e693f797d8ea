// Stage 25's drawing side: the central hall, the chamber decorations, the
// lit floors, the pool surfaces, the electric sparks and the under-water fog,
// shared with stage 59 (the two-player variant), which draws its own copies
// of the models. The module (stg25.cpp, stg59.cpp) creates the tasks whose
// displays these are and loads the fog records they apply.
#pragma once
#include <cstdint>

#include "platform/layout.h"
#include "port/vx_math.h"
#include "src/object/ef_fog.h"
#include "src/kernel/task.h"
#include "src/stg25/stg25_data.h"
#include "src/stagecommon/view_height.h"

struct VxChunkModel;
struct VxMotion;
struct VxObject;
struct VxTexlist;

// The stage fog records, filled by the inits from "stg25_fog.bin".
extern FogData Stage25FogRecord;
extern FogData Stage59FogRecord;

// The pool surface height under the current screen's camera (x, z), or
// -20000 where there is no pool.
float GetStage25WaterHeight();
// CameraViewCrossesHeight: src/stagecommon/view_height.h.

// The four rotating points of the machine's sound sources and sparks at a
// stage frame (one turn in 1,024 frames, radius 35.5, height 160).
void Stage25MachinePoints(uint32_t frame, VxVector out[4]);
// The pulse colour of the stage displays at a stage frame (alpha over white).
uint32_t Stage25PulseColour(uint32_t frame);
// A floor tile's colour at a light level 0..1.
uint32_t Stage25FloorTileColour(float level);

// Draws a chunk model with the additive blend state, tinted by the colour
// unless it is 0xFFFFFFFF (or -1).
void DrawChunkModelAdditive(uint32_t colour, VxChunkModel* model);
// One frame of the 64-frame electric spark, a billboard at the position.
void DrawStage25Spark(const VxVector& position);

// Displays of the stage tasks.
void Stage25BgDisplay(Task* task);   // "BgExec" of stage 25
void Stage59BgDisplay(Task* task);   // "BgExec" of stage 59
void Stage25FogDisplay(Task* task);  // "FogExec" of stage 25
void Stage59FogDisplay(Task* task);  // "FogExec" of stage 59
void Stage25FloorDisplay(Task* task);
// Creates "ObjectFloorExec" (level 1) with the floor display; the task or null.
Task* CreateStage25FloorTask();

// The models, texture lists and motion the displays draw, taken from the data
// module's stage data when a stage starts (stage59 picks stage 59's copies)
// and forgotten when it ends. A missing model draws as a plain shape, said
// once in the debug output.
void LoadStage25DrawData(bool stage59);
void ForgetStage25DrawData();

// The pool surfaces' 14 pictures ("stg25_water"): the stage texture tables of
// both stages load the archive into this list.
extern VxTexlist Stage25WaterTexlist;
constexpr uint32_t kStage25WaterPictures = 14;

// One frame of the electric spark: its texture list and model (8 bytes, as the
// stage data holds them).
struct Stage25SparkFrame {
    Ref32<VxTexlist> texlist;
    Ref32<VxChunkModel> model;
};
static_assert(sizeof(Stage25SparkFrame) == 8, "Stage25SparkFrame is 8 bytes");
constexpr uint32_t kStage25SparkFrames = 64;

// What the displays draw, one set per stage (25 and 59). LoadStage25DrawData
// fills the stage's set from the stage data (a missing model becomes the
// built-in plain shape); ForgetStage25DrawData clears both.
struct Stage25DrawModels {
    VxChunkModel* hall[3];
    VxTexlist* hallTexlist;
    VxObject* machine;  // the machine's object tree
    const VxMotion* machineMotion;
    VxTexlist* machineTexlist;
    VxChunkModel* rotor;
    const Stage25SparkFrame* sparks;  // kStage25SparkFrames frames, or null
    VxChunkModel* pit;
    VxChunkModel* gate;
    VxChunkModel* farHall;
    VxChunkModel* east[2];
    VxTexlist* eastTexlist[2];
    VxChunkModel* pool[3];
    VxChunkModel* tile[3];
    VxTexlist* tileTexlist[3];
};
Stage25DrawModels& Stage25Models(bool stage59);
// The built-in plain shape a missing model is drawn as: a white square of
// 20 units facing +z, its colours per vertex (so tints show on it too).
VxChunkModel* Stage25PlainShape();
// The floor tile tables: each tile's phase (rows of 8) and, per floor, each
// row's tile model index.
extern const uint8_t kStage25TilePhase[3][8];
extern const uint8_t kStage25TileModel[2][3];
// A floor tile's light level at a stage frame and phase (0.2 .. 1).
float Stage25TileLevel(uint32_t frame, uint32_t phase);
