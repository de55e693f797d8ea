// "BLOCK" and "BLOCK2": cube blocks that slide out of one socket, cross a gap
// and vanish into the opposite socket, over and over on the global clock.
// "BLOCK" travels sideways, "BLOCK2" upward out of a floor socket into a
// ceiling socket. Each object is the moving block, two end sockets (child
// tasks with collision boxes, drawn frames), a glow that pulses in the
// sockets, an animated poison surface in them, and optionally a camera
// collision area and a floor marker.
//
// Placement: angle x high byte H, low byte L (move time C = 4H, cycle
// N = 4H + 4L frames); angle y high byte the travel direction, low byte the
// phase offset (of 256); angle z bits 0x10 camera area, 0x1000 no first
// socket, 0x100 no second socket, low four bits mod 3 = 1 floor marker;
// scale x the size (k = scale x + 1); an odd trunc(|scale y|) reverses the
// travel; scale z the gap G between the sockets.
#pragma once
#include <cstdint>

#include "platform/layout.h"
#include "port/vx_math.h"
#include "src/kernel/task.h"

struct CameraAreaEntry;
struct LandObjectNode;
struct VxObject;
struct VxTexlist;

// The block's record in the task's user work.
struct BlockUserWork {
    VxVector home;
    CameraAreaEntry* cameraArea;
};
KORVALE_ASSERT_LAYOUT32(sizeof(BlockUserWork) == 16, "BlockUserWork fills the user work");

constexpr float kBlockDefaultRangeSquared = 168100.0f;
constexpr uint16_t kBlockNearFlag = 0x100;
constexpr float kBlockNearRadius = 57.5f;
constexpr float kBlockSoundRadius = 200.0f;
constexpr int32_t kBlockEffect = 1;
constexpr uint32_t kBlockCollisionAttributes = 0x28000001u;
constexpr float kBlockNoFloor = -1000000.0f;
// A gap this small has no glow cycle: the glow is not drawn.
constexpr float kBlockGlowMinGap = 0.001f;
// Option bits of angle z.
constexpr int32_t kBlockCameraArea = 0x10;
constexpr int32_t kBlockNoFirstSocket = 0x1000;
constexpr int32_t kBlockNoSecondSocket = 0x100;
// The poison texture list has this many textures.
constexpr int32_t kBlockPoisonTextures = 13;

// The placement fields and what follows from them.
struct BlockParams {
    bool upward;        // "BLOCK2"
    int32_t move;       // C
    int32_t cycle;      // N
    int32_t direction;  // angle y & 0xff00
    int32_t phaseByte;  // angle y & 0xff
    int32_t options;    // angle z
    float k;
    bool reversed;
    float gap;  // G
};
BlockParams BlockParamsOf(const ObjectWork& placed, bool upward);
// The phase 0..N-1 at clock T (0 for a zero cycle).
int32_t BlockPhase(const BlockParams& p, uint32_t frame);
// The travel D and the offset d from the home point at clock T. A zero cycle
// rests where a block waits (+half, or -half when reversed).
float BlockTravel(const BlockParams& p);
float BlockOffset(const BlockParams& p, uint32_t frame);
// The block's position at clock T.
VxVector BlockPosition(const BlockParams& p, const VxVector& home, uint32_t frame);
// Centre of socket 0 (first) or 1 (second).
VxVector BlockSocketCentre(const BlockParams& p, const VxVector& home, int32_t socket);
// The socket child's yaw: its local z runs outward, away from the home point.
int32_t BlockSocketYaw(const BlockParams& p, int32_t socket);

// The glow's timing: cycle c, window w, hold h (each at least 1).
struct BlockGlowTiming {
    int32_t cycle, window, hold;
};
BlockGlowTiming BlockGlowTimingOf(const BlockParams& p);
// Intensity 0..1 of glow 0 (starting at 0) or glow 1 (at 0.4 of the cycle)
// at clock T; -1 when the glow is not drawn (a gap below kBlockGlowMinGap).
float BlockGlowIntensity(const BlockParams& p, int32_t glow, uint32_t frame);

// Load functions, execs, displays, destructor.
void ObjectBlock(Task* task);
void ObjectBlock2(Task* task);
void ObjectBlockExec(Task* task);
void ObjectBlock2Exec(Task* task);
void ObjectBlockDisplay(Task* task);
void ObjectBlock2Display(Task* task);
void ObjectBlockDisplayPoison(Task* task);
void ObjectBlock2DisplayPoison(Task* task);
void ObjectBlockDestroy(Task* task);

// The block's land node (its dynamic collision), or null.
LandObjectNode* BlockLandNode(const Task* task);
// The measured floor height below the home point (kBlockNoFloor until measured).
float BlockFloorHeight(const Task* task);

// The models and lists the blocks draw with, taken from the stage data unless
// the override is set. A missing model draws as a plain box (the glow and the
// marker draw nothing without theirs); a missing collision template leaves
// the block unsolid. BlockLookNow looks the names up; each block's load does,
// and the displays draw with what the last load found.
struct BlockLook {
    VxObject* block;
    VxObject* collision;
    VxTexlist* texlist;
    VxObject* socketFrame;
    VxObject* socketSurface;
    VxTexlist* socketTexlist;
    VxObject* glow;
    VxObject* floorMarker;
};
extern const BlockLook* BlockLookOverride;
BlockLook BlockLookNow();
// The "cc_poison" texture list the sockets' surface draws with; the stage
// module that loads it sets it (null: the current list is kept).
extern VxTexlist* BlockPoisonTexlist;
