// Stage 7's water: three water levels chosen by three switches, the manager
// task that turns switch presses into level changes and builds one child per
// surface of the current level (moving collision and drawing), the flow model
// of the level, and the height of the water at a point.
//
// What the stage data holds (looked up under the names below when the
// manager starts; the positions, levels and draw kinds are compiled in):
//   - 16 surface nodes, one per row of the surface table: a node whose model
//     is a flat land collision model (its points at local y 0); the node's own
//     position is not used, the row's position places it. A row whose model is
//     missing has no height, collision or drawing.
//   - the flow trees of levels 0 and 1 (VxObject trees of chunk models).
//   - the plain mesh (a node over a chunk model of 4 vertices) and the cut
//     mesh (a node over a chunk model of 11 vertices), each with one vertex
//     chunk of positions and normals (type 41, offset 0), a texture chunk and
//     textured strips (type 65) naming only those vertices; the cut mesh's
//     hole-index table (six little-endian words: the vertices the hole points
//     go to; not vertex 7, the clamped centre). The vertices named neither by
//     the table nor 7 are the rectangle's corners, in list order (-a, -b),
//     (a, -b), (a, b), (-a, b); the plain mesh's four are its corners in that
//     order. A mesh that does not fit is not drawn (the cut surface then draws
//     plain), said once.
#pragma once
#include <cstdint>

#include "port/vx_math.h"

struct Task;
struct VxObject;
struct VxTexlist;

// The current water level: 0 the highest water, 1 the middle, 2 the lowest.
extern int32_t WaterLevel;
// The live water manager, or null; it also keeps a second one from being made.
extern Task* SuimenManagerTask;

// Height returned where no surface of the current level covers the point.
constexpr float kNoWaterHeight = -100000.0f;
constexpr int32_t kWaterSurfaceRows = 16;

// The water textures (29: 0-14 the flow animation, 15-28 the surface's). The
// stage's texture table loads the archive kWaterTexArchive into this list.
constexpr const char* kWaterTexArchive = "stg07_suimenanim";
constexpr uint32_t kWaterTextureCount = 29;
extern VxTexlist Stg07WaterTexlist;

// The stage-data names.
// Surface row i is named by the format with i ("korvaleStg07WaterSurface00"
// to "...15"); WaterSurfaceDataName gives it (null outside 0-15).
constexpr const char* kWaterSurfaceNameFormat = "korvaleStg07WaterSurface%02d";
const char* WaterSurfaceDataName(int32_t row);
constexpr const char* kWaterFlow0Name = "korvaleStg07WaterFlow0";
constexpr const char* kWaterFlow1Name = "korvaleStg07WaterFlow1";
constexpr const char* kWaterPlainMeshName = "korvaleStg07WaterPlainMesh";
constexpr const char* kWaterCutMeshName = "korvaleStg07WaterCutMesh";
constexpr const char* kWaterHoleIndicesName = "korvaleStg07WaterHoleIndices";

// Starts the water manager (level 1 task "SuimenManager"): null and nothing
// done while one lives or when its task or work record cannot be made. Sets
// the level to 0 and takes the stage data. Its destructor clears
// SuimenManagerTask and the water-height hook when they still hold it; a stage
// frees it with FreeTask.
Task* StartSuimenManager();

// The water height at a point: the y of the first surface of the current
// level that covers the point's x and z strictly inside its bounds, else
// kNoWaterHeight.
float GetWaterSurfaceHeight(const VxVector* point);

// The bounds of a surface: its points' box centre plus the node's position,
// half the x extent and half the z extent. Zeros (and the node's position)
// for a node without a sound model.
void GetSurfaceBounds(const VxObject* surface, VxVector* centre, float* halfWidth, float* halfDepth);

// The two surface draws at the current matrix (the surface's centre), with
// the current texture list: the plain rectangle of half width a and half
// depth b, and the same cut round the local point p (null: plain).
void DrawWaterSurfacePlain(float a, float b);
void DrawWaterSurfaceCut(const VxVector* p, float a, float b);

// Forgets the surfaces, meshes and bounds taken from the stage data (the
// next manager takes them anew); nothing while a manager lives (its surfaces
// are in the collision list). A stage calls it after freeing the manager,
// before its data module goes.
void ForgetWaterSurfaceData();
