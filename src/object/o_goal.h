// The goal ring ("GOALRING"): a large spinning ring that ends the stage when a
// player touches it, either by the stage clear or, in missions 1 and 2, by the
// goal signal that the game sequence turns into the clear. The placement's
// angle X modulo 3 chooses the form: 0 the goal ring, which rises, spins fast,
// shrinks and is gone 60 frames after the touch; 1 the mission goal (mission 2)
// or an extra-life item box in its place (other missions); 2 a still ring that
// hums and stays.
#pragma once
#include <cstdint>

#include "port/vx_math.h"
#include "src/object/topdown_target.h"
#include "src/kernel/task.h"

struct VxChunkModel;
struct VxMotion;
struct VxObject;

constexpr float kGoalTouchRadius = 25.0f;
constexpr float kMissionGoalTouchRadius = 8.0f;
constexpr int32_t kGoalVanishFrames = 60;
constexpr float kGoalRiseStep = 0.2f;
constexpr float kGoalNoFloor = -1000000.0f;

// The ring model and the two sign models lit by the sign lamp (1 in most
// missions, 2 in missions 1 and 2): set here, they stand in for the data
// module's common models, which each goal takes at its load.
extern VxChunkModel* GoalRingModel;
extern VxChunkModel* GoalSignModels[2];

// The mission goal (type 1 in mission 2): its model trees and motions, waiting
// (10 frames) and touched (20 frames), and the two glow nodes of those trees.
// Set here, they stand in for the data module's, which each goal takes at its
// load (no tree: nothing drawn).
extern VxObject* MissionGoalModels[2];
extern const VxMotion* MissionGoalMotions[2];
extern VxObject* MissionGoalGlowNodes[2];
constexpr float kMissionGoalMarkLift = 0.3f;
// The glow billboards: half size and colour (texture 0 of the common effect
// list, "ring01"), drawn additively at each glow node's origin.
constexpr float kMissionGoalGlowHalf = 1.5f;
constexpr uint32_t kMissionGoalGlowColour = 0xFFFFFFFFu;
// The drops of the mission goal: the points (+-0.7, 0.55, 1.5) of the first
// glow node's frame, thrown along (+-0.2, 0.07, 0.02) of that frame.
constexpr int32_t kMissionGoalDropFrames = 6;

// The goal's record (in its user work): the glow node's matrix of the mission
// goal, that node's last height and the drop countdown, and the 64 x 64 target
// of the light pass.
struct GoalRecord {
    VxMatrix nodeMatrix;
    int32_t nodeMatrixValid;
    float lastNodeHeight;
    int32_t dropCountdown;
    TopDownProjectionTarget target;
    VxChunkModel* ring;  // the data module's models taken at load
    VxChunkModel* signs[2];
    VxObject* missionModels[2];  // waiting, touched
    const VxMotion* missionMotions[2];
    VxObject* glowNodes[2];
};
constexpr int32_t kGoalLightTargetSize = 64;
constexpr float kGoalLightHalfWidth = 2.5f;
constexpr float kGoalLightRange = 90.0f;
// The floor mark under a ring: 0.8 above the floor, scaled (30, 5, 10).
constexpr float kGoalFloorMarkLift = 0.8f;

// The goal's form from its angle X.
int32_t GoalType(const ObjectWork* work);

void GoalRing(Task* task);  // the load function
void GoalRingExec(Task* task);
void DisplayGoalRing(Task* task);
// Sorted display: the floor mark (unless the light pass is installed).
void DisplayGoalRingExtras(Task* task);
// Pre-display on stages 6 and 57: the ring from above into the record's target,
// given as a point light so that the ring lights the ground round it.
void GoalRingLightPass(Task* task);
void ReleaseGoalRing(Task* task);
// Node hook of the mission goal's second draw: a glow billboard on each glow
// node (the second turned by 0xE000); the first glow node's world matrix goes
// to the goal's record for the drops.
void DrawGoalGlowNode(VxObject* node);
