// The scientist on foot (character id 3, kind 3): a slow walker who runs,
// jumps, pushes, lifts, carries and throws objects and attacks with the action
// button. One level-1 task: the common ground contact, his action state
// machine, the common physics of the action, the motion controller, his body
// and attack shapes; drawn as his model list's body with its motion, with a
// cast shade rendered first.
#pragma once
#include <cstdint>

#include "platform/layout.h"
#include "src/land/c_colli.h"
#include "src/player/player.h"

struct VxTexlist;

// The task's user work record.
struct GrimboltWork {
    PlayerWork player;
    int16_t struggleCounter;  // 180 when held (request 22); -20 per mash step in action 38
    int16_t reserved;
    VxTexlist* texlist;  // "GRIMBOLTTEX" (null when missing)
    void* modelList;     // "GRIMBOLTMDL.PRS" (null when missing)
    void* motionList;    // "GRIMBOLTMTN.PRS" (null when missing)
};
KORVALE_ASSERT_LAYOUT32(sizeof(GrimboltWork) == sizeof(PlayerWork) + 16, "GrimboltWork is PlayerWork and four words");

// The body model of the scientist's list and the model numbers of the nodes
// his display records (in CharacterModelTable).
constexpr int16_t kGrimboltBodyModel = 230;
constexpr int kGrimboltMotionRowCount = 164;
constexpr int16_t kGrimboltMotionBase = 136;
extern const PlayerMotionRow* const GrimboltMotionRows;
constexpr int kGrimboltShapeCount = 5;
extern const CollisionShape GrimboltCollisionTable[kGrimboltShapeCount];
// The nodes whose world positions fill body points 0-6.
extern const int16_t GrimboltBodyPointNodes[7];

// Creates the scientist for the player; null when a record cannot be made
// (nothing is left behind then).
Task* LoadGrimbolt(int32_t player);

// The task callbacks.
void Grimbolt(Task* task);
void DrawGrimbolt(Task* task);
void DrawGrimboltShade(Task* task);
void ReleaseGrimbolt(Task* task);

void PlaceGrimboltBodyShapes(ObjectWork* object, PlayerWork* work);
void UpdateGrimboltAttackShapes(Task* task, ObjectWork* object, PlayerWork* work);

// ---- The action state machine ----
void RunGrimboltActions(ObjectWork* object, PlayerVelocityWork* velocity, PlayerWork* work, GrimboltWork* grimbolt);
int32_t CheckGrimboltObjectRequest(ObjectWork* object, PlayerVelocityWork* velocity, PlayerWork* work,
                                   GrimboltWork* grimbolt);
int32_t CheckGrimboltObjectRequestCarrying(ObjectWork* object, PlayerVelocityWork* velocity, PlayerWork* work,
                                           GrimboltWork* grimbolt);
int32_t CheckGrimboltActionButton(ObjectWork* object, PlayerVelocityWork* velocity, PlayerWork* work);
int32_t CheckGrimboltJump(PlayerWork* work, ObjectWork* object);
void StartGrimboltAttack(PlayerVelocityWork* velocity, ObjectWork* object, PlayerWork* work);
int32_t UpdateGrimboltLift(ObjectWork* object, PlayerVelocityWork* velocity, PlayerWork* work);
int32_t UpdateGrimboltPickUp(ObjectWork* object, PlayerVelocityWork* velocity, PlayerWork* work);
int32_t UpdateGrimboltThrow(ObjectWork* object, PlayerWork* work);
int32_t UpdateGrimboltRideThrow(Task* task, ObjectWork* object, PlayerWork* work);
