// Stage 34's visibility bands and its background: the band of the camera's
// depth, the background task's random table, fan and ambient sounds, and the
// two display passes that draw the machine halls band by band from the data
// module's hall parts, motions, texture lists and frame arrays.
#pragma once
#include <cstdint>

#include "port/vx_math.h"
#include "src/kernel/task.h"

struct VxChunkModel;
struct VxObject;
struct VxTexlist;

// The band bit of a camera position (exactly one bit, never 0x1).
uint32_t Stage34BandAt(float x, float z);
// The mask the "BgClip" task wrote on the frame before the current one.
extern uint32_t Stage34PreviousMask;

// The background's own work, reset by CreateStage34Colis.
struct Stage34BgWork {
    float random[8];   // refreshed every frame, each in [0, 1)
    int32_t fanAngle;  // 65,536 per turn
    int32_t fanStep;
    int32_t fanStart;
    int32_t fanState;  // 0 resting, 1 turning
    int32_t frames;    // the background's frame count
};
extern Stage34BgWork Stage34Bg;
void ResetStage34BgWork();

// The ambient effect-5 hums of the background task from a camera position.
void Stage34AmbientSounds(Task* task, const VxVector& camera);

// The background task's two display passes.
void Stage34BgDisplay(Task* task);
void Stage34BgDisplayBeams(Task* task);
// Model draws the two passes made since the counter was last cleared.
extern uint32_t Stage34BgModelDraws;

// The node drawers: for every child node of the object (its child and that
// child's siblings) translate, rotate z, y, x and draw. DrawNodesTextured
// draws each node's own model with its texture number swapped (low 14 bits
// replaced, the top two kept); DrawModelAtNodesTextured swaps the given
// model's number, then draws it at every node.
void DrawModelAtNodes(VxObject* object, VxChunkModel* model);
void DrawNodesTextured(VxObject* object, int32_t texture);
void DrawModelAtNodesTextured(VxObject* object, VxChunkModel* model, int32_t texture);

// The data module's hall data, taken once per data module (and again after a
// module change). A frame array is an array of chunk-model pointers; it is
// kept only when its entries up to the modulus lie inside the module image,
// and an entry is drawn only when its model lies there too.
enum class Stage34FrameArray : int {
    Tuuro0,
    Tuuro1,
    Tuuro2,
    Back,
    Kabe2,
    Kabe3,
    Kabe4,
    Kabe5a,
    Kabe5b,
    Kabe5c,
    Kabe5d,
    Water6,
    Water5,
    Water5b,
    Beam1,
    Beam2,
    Beam3,
    Denki,
    Count
};
const char* Stage34FrameArrayName(Stage34FrameArray which);
uint32_t Stage34FrameArrayModulus(Stage34FrameArray which);
// The entry i mod the modulus of the cached array, or null (missing array, an
// array that does not fit, an entry outside the module).
VxChunkModel* Stage34FrameModel(Stage34FrameArray which, uint32_t i);
// The same looked up by name in the data module at every call (the check the
// cache saves); modulus 0 or an unsound array gives null.
VxChunkModel* Stage34FrameModelByName(const char* name, uint32_t modulus, uint32_t i);
// Forgets the cached hall data (taken again at the next use).
void Stage34ForgetHallData();

// The stage's second water list, exported to the data module by name.
extern VxTexlist texlist_stg34_water2;
// The first water list ("stg34_water").
VxTexlist* Stage34WaterList();
