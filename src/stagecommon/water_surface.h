// The rippling water: a flat grid model (a vertex chunk of h x h coloured
// vertices in row order and a strip chunk) rebuilt every frame into a scratch
// buffer: its colours cycle across the grid one row every 50 frames, its
// heights follow up to five travelling ripples (the later ripple's height
// wins, all of them whiten the vertex), and its texture steps through twenty
// pictures, one every 2 frames.
//
// Two ripple lists: the dock's (stage 10, filled by its launch missile
// through AddWaterRipple, capped by the stage) and the shared one, which the
// background tasks of the other water stages age and draw with the cap 800
// (StepSharedWaterRipples, UpdateWaterRipplesShared, DrawRippledWaterSurface
// of stage_execs.h). Ripple centres are in the water model's coordinates.
#pragma once
#include <cstdint>

#include "platform/layout.h"

struct VxChunkModel;
struct VxTexlist;

// One travelling ripple (24 bytes).
struct WaterRipple {
    float x, z;            // centre, in the water model's coordinates
    float amplitude;       // height of the wave's crest
    int32_t angularSpeed;  // phase advance per frame of age (65,536 a turn)
    int32_t age;           // frames since it was added
    int32_t duration;      // width of the wave band, in frames of phase
};
static_assert(sizeof(WaterRipple) == 24, "WaterRipple is 24 bytes");

constexpr int32_t kWaterRippleSlots = 5;
// A ripple is removed once its age minus its duration reaches this.
constexpr int32_t kWaterRippleEndAge = 456;
// A list of ripples in order of creation.
struct WaterRippleList {
    WaterRipple ripples[kWaterRippleSlots];
    int32_t count;  // 0..5
};
static_assert(sizeof(WaterRippleList) == 124, "WaterRippleList is 124 bytes");

// The scratch holds grids up to 64 x 64 vertices; a larger grid is drawn as
// the data holds it (said once).
constexpr int32_t kWaterScratchVertices = 64 * 64;
// The shared drawing routine's cap on a vertex's height.
constexpr float kSharedWaterRippleCap = 800.0f;
// The texture animation: twenty pictures, one every 2 frames.
constexpr int32_t kWaterTextureFrames = 20;
// Frames the colour cycle takes for one row.
constexpr int32_t kWaterColourRowFrames = 50;
// The colour the ripples whiten toward.
constexpr uint32_t kWaterFoamColour = 0xD0FFFFFFu;

// The shared list (stages 12 and 15 and stages outside the dock's) and the
// dock's list with its model and cap (stage 10's background task writes the
// cap: 0 with no missile, 800 while it runs, 2000 after its launch).
extern WaterRippleList SharedWaterRipples;
extern WaterRippleList DockWaterRipples;
extern VxChunkModel* DockWaterModel;
extern float DockWaterRippleCap;

// A fresh slot of the dock's list (age 0, the rest for the caller to fill),
// or null when five are in use.
WaterRipple* AddWaterRipple();
// Ages the dock's list by one frame, moving the ripples that stay by the
// drift.
void UpdateWaterRipples(float driftX, float driftZ);
// One frame of a list: each ripple ages by one; one whose age minus duration
// reaches 456 is removed (the later ones move up, order kept), the others
// move by the drift.
void AgeWaterRipples(WaterRippleList* list, float driftX, float driftZ);
// Rebuilds and draws the dock's model with its list and cap at the current
// matrix.
void DrawRippledWaterSurfaceDock();

// What a rebuild did.
enum class WaterRebuild : uint8_t {
    Rebuilt,  // the scratch holds the rebuilt chunk
    NoModel,  // no model or no vertex chunk: nothing to draw
    AsItIs,   // not a coloured-vertex grid the scratch holds: draw the model as it is
};
// The pictures a water's texture list holds for its animation: its leading
// entries with a loaded texture, at most twenty (0: none, or no list).
int32_t WaterTexturePictures(const VxTexlist* list);
// Rebuilds the model's vertex chunk into the scratch for the frame with the
// list's ripples (null: none) and the cap, and sets the texture id of its
// first strip to (frame / 2) mod 20, or mod `pictures` when the water's
// texture list holds fewer (1 to 19): a picture past the list would bind
// nothing and leave whatever texture was drawn last on the water. Vertices
// past h x h (h = trunc(sqrt N)) are copied unchanged. The model itself is
// left as it was, but for that texture id.
WaterRebuild RebuildWaterSurface(VxChunkModel* model, const WaterRippleList* list, float cap, uint32_t frame,
                                 int32_t pictures = kWaterTextureFrames);
// The scratch's vertex chunk as the last rebuild left it (header words, the
// vertices, the end word).
const int32_t* WaterScratchChunk();
// Rebuilds the model for the current stage frame, its pictures those of the
// current texture list, and draws it from the scratch at the current matrix
// (the model's vertex pointer is put back after the draw); a model the
// scratch cannot hold is drawn as it is.
void DrawRippledWater(VxChunkModel* model, const WaterRippleList* list, float cap);
