// Stage 46 ("STG46   "): the two-player treasure hunt on the coast's lagoon,
// with the coast's objects, its areas and water heights.
//
// Its module runs the shared stage frame (src/stagecommon/stage_skeleton.h)
// in the later modules' order: the frame's "BgClip" (each viewport's land
// mask the coast's area of its camera), the land with point lights, the coast's textures with the
// lagoon's own and the land's list, the two-player set files over the
// 100-row list, cameras, particles, the two default lights and
// "stg46_light.bin", the music (the demo stream in a demo, else the coast's
// stream, waiting for a pending mini event), no paths, "FogExec" (the
// underwater fog per viewport) and "BgExec" (the water surfaces and the
// waterfall), the death zone, the 12 stage motions, the object hooks 0-4, 7
// and 9, the splash textures, the underwater fog record from
// "stg18_fog.bin" with the fog off unless held, the sand, the hunt's hints
// ("eh0018", eight rows), "mh0046", "bh0046", the stage hooks and the
// coast's bank. The mode's first step makes "Bg2Exec" (the distant scenery)
// and "Bg3Exec" (the waterfall's sound and its falling water).
#pragma once
#include <cstdint>

#include "port/vx_math.h"
#include "src/kernel/mode.h"
#include "src/kernel/task.h"
#include "src/stagecommon/stage_rows.h"

struct ObjectList;
struct StageFrame;
struct ButterflyEntry;
struct FogData;

extern ModeDescriptor Stg46Mode;
void Stg46Select();
void InitStage46();
void FreeStage46();
// The mode's exec: "Bg2Exec" and "Bg3Exec" on its first step, then nothing.
int32_t Stage46ExecSetup();

constexpr int32_t kStg46Stage = 46;
// The stage data of the coast's objects, textures, fog, hints and bank.
constexpr int32_t kStg46FurnishedBy = 18;
constexpr int kStg46ObjectRows = 100;
extern const StageRowSpec kStg46Rows[kStg46ObjectRows];
const ObjectList* Stg46ObjectList();
const StageFrame& Stg46Frame();

// The rows of the list the sample tree and the tests place.
constexpr uint16_t kStg46RowRing = 0, kStg46RowItemBox = 10, kStg46RowButterfly = 82, kStg46RowLighting = 98,
                   kStg46RowButterflyFar = 99;
// The rows turned into rings.
constexpr int kStg46RingRows[] = {0, 25, 33, 34, 53, 60, 61, 63, 64, 65, 76, 77, 79, 84};

// The 12 stage motions, 62 nodes each.
constexpr int32_t kStg46MotionCount = 12;
constexpr int32_t kStg46MotionNodes = 62;
constexpr int32_t kStg46MotionIds[kStg46MotionCount] = {117, 118, 119, 120, 121, 122, 182, 183, 184, 185, 186, 187};

// "Bg2Exec"'s and "Bg3Exec"'s places.
constexpr VxVector kStg46Bg2At{-438.0f, 320.0f, 1450.0f};
constexpr VxVector kStg46Bg3At{-500.0f, 320.0f, 1450.0f};
constexpr int32_t kStg46HintCount = 8;

// The waterfall's sound: effect 6 for 10 frames while a camera is within
// 250 of the fall (100 plus the 150 of the volume's slope).
constexpr int32_t kStg46FallEffect = 6;
constexpr int32_t kStg46FallFrames = 10;
constexpr float kStg46FallLength = 50.0f;

// A swarm holds at most this many butterflies.
constexpr int32_t kStg46SwarmMost = 64;

namespace stg46 {
// "FogExec"'s display (viewports 0 and 1): the underwater fog when the
// area's water reaches the camera or the view crosses it, else the fog
// locked off.
void FogDisplay(Task* task);
// "BgExec"'s sorted pass: the surfaces A-E and the waterfall by the mask.
void BgDisplay(Task* task);
void Bg2Display(Task* task);
// "Bg3Exec": the waterfall's sound; its sorted pass: the falling water.
void Bg3Exec(Task* task);
void Bg3Display(Task* task);
// The fall's volume for a camera at `distance` from the fall's segment
// (false: silent at that distance).
bool FallVolume(float distance, int32_t* volume);
// The underwater fog record (stage 18's fog file).
const FogData* UnderwaterFog();

// "LIGHTING" and the swarms ("BUTTERFLY", "BUTTERFLY_F").
void ObjectLighting(Task* task);
void ObjectLightingDisplay(Task* task);
void ObjectButterfly(Task* task);
void ObjectButterflyDisplay(Task* task);
void ObjectButterflyDestructor(Task* task);
// One new node at the head of the swarm's list (null when none can be had).
ButterflyEntry* ObjectButterflyAddNode(Task* swarm);
// The swarm's first node, and its count (bounded).
ButterflyEntry* SwarmHead(const Task* swarm);
int32_t SwarmCount(const Task* swarm);
// The flap frame of a node of `phase` at frame T.
int32_t FlapFrame(uint32_t frame, int32_t phase);
}  // namespace stg46
