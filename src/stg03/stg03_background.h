// Stage 3's background task "BgExec" (level 1): the sky dome and the water
// drawn round each viewport's camera, sinking under the canopy, and the
// water's 14 texture frames.
//
// The task's ObjectWork: bit i of the action byte is player i's canopy bit
// (its camera past x 4420.394 and z 4940.249, or past that z over land whose
// attribute word has bit 0x400), bit 2 + i its cave bit (near the sloping
// tunnel's line or the pool cave at (1009, -990, 2963)); the spare word
// counts the water frame 0..13 while time runs. The frame goes into the low
// 14 bits of every texture chunk of the water's models (the top two bits
// kept).
//
// Each display draws for the viewport's player, nothing where objects are
// hidden for that viewport: the sky at (c.x, y, c.z), y = -1356.91 under the
// canopy, else -15.0; the main water 979.54 below that (only outside the
// caves and while the camera is above it), then each piece of the water group
// from the group's origin whose view depth lies between -300 and 1000. Fog is
// off for both draws.
#pragma once
#include <cstdint>

#include "port/vx_math.h"

struct Task;
struct VxObject;
struct VxTexlist;
struct VxChunkModel;

constexpr float kStg03CanopyX = 4420.394f;
constexpr float kStg03CanopyZ = 4940.249f;
constexpr uint32_t kStg03CanopyLandBit = 0x400u;
constexpr float kStg03SkyOpen = -15.0f;
constexpr float kStg03SkyCanopy = -1356.91f;
constexpr float kStg03WaterHeight = 979.54f;
constexpr VxVector kStg03WaterGroupOrigin = {90.0f, -1067.0f, 2857.0f};
constexpr float kStg03WaterNearDepth = -300.0f, kStg03WaterFarDepth = 1000.0f;
constexpr int32_t kStg03WaterFrames = 14;
// The caves: within 50 of the line through the tunnel's point along its
// direction, or within 50 of the pool cave's point while below y -950 and
// west of x 1017.
constexpr float kStg03CaveRadius = 50.0f;
constexpr VxVector kStg03TunnelPoint = {-37.0f, -781.0f, 1840.0f};
constexpr VxVector kStg03TunnelDirection = {0.0f, 316.0f, -344.0f};
constexpr VxVector kStg03PoolCave = {1009.0f, -990.0f, 2963.0f};
constexpr float kStg03PoolCaveBelow = -950.0f, kStg03PoolCaveWest = 1017.0f;

// What the background draws, set by the module while the stage runs (null:
// that part is not drawn): the sky (a node over a chunk model) and its list,
// the main water (a node over a chunk model), the water group (its child and
// the child's siblings are the pieces, nodes over chunk models) and the
// water's list.
struct Stg03BackgroundArt {
    VxObject* sky;
    VxTexlist* skyTexlist;
    VxObject* water;
    VxObject* waterGroup;
    VxTexlist* waterTexlist;
};
extern Stg03BackgroundArt Stg03Background;

// The sky's height for a canopy bit.
inline float Stg03SkyHeight(bool canopy) { return canopy ? kStg03SkyCanopy : kStg03SkyOpen; }
// The rules of the two bits for a camera position and the land attribute
// word under the player.
bool Stg03UnderCanopy(const VxVector& camera, uint32_t landAttributes);
bool Stg03InCave(const VxVector& camera);
// Writes the frame into the low 14 bits of every texture chunk of the model
// (the top two kept).
void Stg03SetWaterFrame(VxChunkModel* model, uint32_t frame);

void Stg03BgExec(Task* task);
void Stg03SkyDisplay(Task* task);
void Stg03WaterDisplay(Task* task);
