// The fox pilot on foot (character id 2, kind 2): walks, runs, jumps, hovers
// in flight, spins his tail in an attack, lifts, carries and throws on the
// common player physics. One level-1 task "FerrinTheFox": the common ground
// contact, his action state machine, the movement of the action, the motion
// controller, the tail pair (two vertex deformers made from one tail model),
// his body and tail shapes; drawn as his model list's body with its motion and
// the two tail parts from the tail-base node, with a shade rendered first.
#pragma once
#include <cstdint>

#include "platform/layout.h"
#include "port/vx_deform.h"
#include "src/land/c_colli.h"
#include "src/land/land_ground.h"
#include "src/player/player.h"

struct VxTexlist;

// The task's user work record: PlayerWork, then the fox's own fields.
struct FerrinWork {
    PlayerWork player;
    uint8_t flightSoundOn;  // 1 while the held flight sound has been started
    uint8_t spare0[3];
    int16_t spare1;
    int16_t escapeTimer;  // action 38: 180, less 20 per flick or press
    uint8_t spare2[4];
    int32_t tailSpinStep;
    int32_t tailSpinAngle;
    int32_t tailRoll;
    int32_t flightPitch;
    int32_t unused;
    int32_t flightRoll;
    VxVector lastPosition;
    VxVector tailTip[2];
    int32_t lastAngleY;
    VertexDeformer* tailParts[2];
    VxTexlist* texlist;  // "FERRINTEX" (null when missing)
    void* modelList;     // "FERRINMDL.PRS" (null when missing)
    void* motionList;    // "FERRINMTN.PRS" (null when missing)
    GroundProbe tailProbe;
};
KORVALE_ASSERT_LAYOUT32(sizeof(FerrinWork) == sizeof(PlayerWork) + 132,
                        "FerrinWork is PlayerWork and the fox's fields");

// Model ids in CharacterModelTable.
constexpr int16_t kFerrinBodyModel = 208;
constexpr int16_t kFerrinRunNode = 210;
constexpr int16_t kFerrinHandNodes[2] = {220, 221};
constexpr int16_t kFerrinTailModel = 222;
constexpr int16_t kFerrinTailBaseNode = 223;
constexpr int16_t kFerrinMorphTargets[2] = {228, 229};
constexpr int16_t kFerrinShadeBody = 528;
constexpr int16_t kFerrinShadeTailBase = 529;
// The tail-attack motion slot.
constexpr int16_t kFerrinTailAttackSlot = 94;
constexpr int kFerrinMotionRowCount = 118;
extern const PlayerMotionRow* const FerrinMotionRows;
constexpr int kFerrinShapeCount = 4;
extern const CollisionShape FerrinCollisionTable[kFerrinShapeCount];

// The tail deformers at creation.
constexpr uint8_t kFerrinTailIdle = 6, kFerrinTailMoving = 7, kFerrinTailSpin = 8, kFerrinTailAttack = 9,
                  kFerrinTailSettle = 12;
constexpr float kFerrinTailFactor = 0.4f;
constexpr int32_t kFerrinTailPhases[2] = {0x3000, 0xD000};
constexpr int32_t kFerrinTailPhaseStep = 0x700;

// The sounds and voices named by the tests.
constexpr int32_t kFerrinFlightSound = 0x2009;

// Creates the fox for the player; null when a record cannot be made (nothing
// is left behind then).
Task* LoadFerrin(int32_t player);

// The task callbacks.
void FerrinTheFox(Task* task);
void FerrinDisplay(Task* task);
void FerrinShadeDisplay(Task* task);
void FerrinDestroy(Task* task);

void FerrinPlaceCollision(ObjectWork* object, PlayerWork* work, FerrinWork* ferrin);
void FerrinSetCollisionShapes(ObjectWork* object, PlayerWork* work, FerrinWork* ferrin);
void FerrinFlightAccel(ObjectWork* object, PlayerVelocityWork* velocity, PlayerWork* work, FerrinWork* ferrin);
void FerrinDebugMove(ObjectWork* object, PlayerWork* work);
void FerrinTailUpdate(ObjectWork* object, PlayerWork* work, FerrinWork* ferrin);
// The node hooks of the two display passes.
void FerrinNodeCallback(VxObject* node);
void FerrinShadeNodeCallback(VxObject* node);

// ---- The action state machine ----
void FerrinActionStep(ObjectWork* object, PlayerVelocityWork* velocity, PlayerWork* work, FerrinWork* ferrin);
int32_t FerrinRequestedAction(ObjectWork* object, PlayerVelocityWork* velocity, PlayerWork* work, FerrinWork* ferrin);
int32_t FerrinCarryRequestedAction(ObjectWork* object, PlayerVelocityWork* velocity, PlayerWork* work,
                                   FerrinWork* ferrin);
int32_t FerrinContextAction(ObjectWork* object, PlayerVelocityWork* velocity, PlayerWork* work);
int32_t FerrinCheckJump(ObjectWork* object, PlayerWork* work);
void FerrinStartFlight(ObjectWork* object, PlayerWork* work);
void FerrinStartTailAttack(ObjectWork* object, PlayerWork* work);
int32_t FerrinPoleStep(ObjectWork* object, PlayerVelocityWork* velocity, PlayerWork* work);
int32_t FerrinHangStep(ObjectWork* object, PlayerVelocityWork* velocity, PlayerWork* work);
int32_t FerrinReleaseHeld(ObjectWork* object, PlayerWork* work);
int32_t FerrinThrowHeld(Task* task, ObjectWork* object, PlayerWork* work);
