// The golem fight: the work record every golem routine reads, and the calls
// the golem's pieces make of each other. Both arenas (the hero-side one,
// where the golem is climbed, and the scientist-side one, where it is shot)
// share this record and these calls.
#pragma once

#include <cstdint>

#include "platform/layout.h"
#include "port/vx_math.h"
#include "src/boss/common/scaled_draw.h"

struct Task;
struct LandObjectNode;
struct VxChunkModel;
struct VxMeshModel;
struct VxMotion;
struct VxObject;
struct VxShapeMotion;

// One per fight, on the game heap, reached through GolemWorkPtr by the
// footholds, steps, head, camera and weak points.
struct GolemWork {
    int32_t variant;    // 0 hero-side, 1 scientist-side
    int32_t state;      // 0-10
    int32_t nextState;  // -1 none; taken over at the start of the next frame
    int32_t substate;
    int32_t stateFrames;
    float health;
    float maxHealth;
    float lowHealth;  // 2.0
    int32_t chipCount;
    int32_t cameraState;
    int32_t cameraNextState;  // -1 none
    int32_t cameraPreviousState;
    VxVector cameraPoint;
    int32_t cameraYaw;
    int32_t aimMode;  // 0 player 0, 1-3 target yaw, 4 hold still
    int32_t cameraFrames;
    int32_t subTimer;
    int32_t motionHold;
    int32_t throwActive;
    int32_t hitLock;
    int32_t hitCooldown;
    int32_t throwFrame;
    int32_t throwFrames;
    int32_t riseFrames;
    VxVector throwVelocity;
    int32_t yaw;
    int32_t targetYaw;
    int32_t aimedSector;  // 0-11
    int32_t firstSlamLevel;
    int32_t secondSlamLevel;
    int32_t debrisCount;  // live limb-debris rocks
    float bobOffset;
    float bobSpeed;
    float cameraHeight;          // 200.0 at start
    float smoothedCameraHeight;  // 200.0 at start
    LandObjectNode* parts[9];    // body collision parts
    int32_t cameraAdjustSet;
    VxVector weakSpot;  // hero-side head weak spot, world position
    int32_t turnLevel;
    int32_t doubleSlamLevel;
    int32_t attackTimer;
    int32_t attackInterval;
    int32_t playerUpFrames;
};
KORVALE_ASSERT_LAYOUT32(sizeof(GolemWork) == 0xE4, "GolemWork keeps its 32-bit layout");

extern GolemWork* GolemWorkPtr;  // null when no golem lives

constexpr int32_t kGolemSectorStep = 0x1555;  // 30 degrees
constexpr int kGolemSectors = 12;

// --- golem.cpp (body and state machine) ---
Task* CreateGolem(const VxVector& position, int variant);
int32_t GolemPlayerSector();  // player 0's sector, 0-11
// Chip damage of the scientist-side weak points: the golem counts these
// cooldowns down and sets one to 6 on a chip hit; a weak point sets its chip
// target to 1 while its armour can take chip hits this frame.
extern int32_t GolemWeakChipCooldown[3];
extern int32_t GolemWeakChipTarget[3];

// --- golem_foothold.cpp (the ring of twelve footholds) ---
void CreateFootholds(int variant);
void RemoveStartingFootholds();
int32_t GetFootholdLevel(int32_t sector);  // 3 when gone or missing
void HitFoothold(int32_t sector);
void BreakFoothold(int32_t sector);
int32_t GetLowestFootholdLevel();
int32_t GetLowestNeighbourLevel(int32_t sector);
void RaiseDamagedFootholds();
void RestoreBrokenFootholds();

// --- golem_camera.cpp ---
void InitGolemCamera(Task* golem);
void StepGolemCamera(Task* golem);

// --- golem_weak.cpp (scientist-side weak points) ---
void CreateGolemWeakPoints();
extern Task* GolemWeakPoints[3];
// The body node's world matrix, from the golem's node callback every frame
// (the weak points sit on it; the previous frame's gives their movement).
void UpdateWeakPoints(const VxMatrix& node);
// The chip sparks at a shot that chipped the golem (pieces outside the debris count).
Task* CreateGolemChipSparks(Task* golem, const VxVector& point);

// --- golem_stair.cpp (steps, head, rings, limb debris) ---
void CreateBodySteps(Task* golem);
void CreateHeadSteps(Task* golem);
void UpdateBodySteps(const VxMatrix& node);
void UpdateHeadSteps(const VxMatrix& node);
void CreateHeadRing(Task* golem, int kind);  // 0 damaging, 1 harmless
// Tries to crumble a rock off the limb of motion node `node` (world matrix).
void TryLimbDebris(Task* golem, int node, const VxMatrix& world);

// --- golem_sub.cpp (shock waves, platforms, shake, shared draws) ---
void CreateShockWave(Task* golem, int32_t level);
void ShakeCameraByDistance(const VxVector& point, float power);
void TurnAngleToward(int32_t* angle, int32_t goal);
// Smoke puffs around a point and the scaled draws the golem pieces share
// (golem_sub.h has the shock wave's record and the rest; DrawChunkModelScaled
// is in scaled_draw.h).
void SpawnSmokePuffAround(const VxVector* centre, const VxVector* velocity, float distance, float size);
void SpawnSmokePuffType2Around(const VxVector* centre, const VxVector* velocity, float distance, float size);
void DrawMeshModelScaledLit(const VxVector* scale, const VxVector* position, const VxAngle3* angles,
                            VxMeshModel* model);
void DrawShapeMotionScaled(VxObject* object, const VxVector* scale, const VxMotion* motion, const VxShapeMotion* shape,
                           float frame);

// --- golem_udreel.cpp (pulley handles, the defeat explosion) ---
void CreateStageUdreels(int variant);
Task* CreateGolemExplosion(const VxVector& position, float startScale, float endScale, int frames);
// The set-object load of "UDREEL" (the object lists' row 28).
void ObjectGolemUdreel(Task* task);
