// Stage 18's turtles ("KAME"): a large sea turtle with a solid back that
// players stand on, animated with a node motion. Bit 0 of the placement's Z
// angle chooses the kind, and every change of the Z angle keeps it:
// - the swimmer (bit 0 clear) swims a closed loop of the stage's data for
//   ever at scale x units per frame (scale y above the loop), slows near
//   player 0 and, while player 0 holds on (action 87), doubles its speed and
//   carries the player on its shell;
// - the ferry (bit 0 set) waits at its home until the enemies of group 255
//   are gone, swims to the shore, lets player 0 jump on and carries the
//   player between the shore and the far place, each crossing behind a fade
//   to black. Its state goes into the placement slot's saved byte on every
//   change, so a ferry loaded again comes back at the right place.
//
// ObjectWork: action = state, next action = requested state (255 none), kind
// byte 25 while the ferry waits at a landing place, flag 0x100 the back is
// solid. The task's user-work slot holds the KameWork record.
#pragma once
#include <cstdint>

#include "platform/layout.h"
#include "port/vx_math.h"
#include "src/kernel/task.h"

struct VxMotion;
struct VxObject;
struct CameraAreaEntry;
struct LandObjectNode;

// The turtle's record in the task's user-work slot (from the memory
// manager; the three node matrices are allocated apart).
struct KameWork {
    int32_t boardState;  // 0 idle, 1 jumping on, 2 landed, 3 ready
    int32_t jumpRiseFrames;
    int32_t jumpTotalFrames;
    int32_t jumpFrame;
    VxVector jumpVelocity;  // per frame, y upward
    VxVector jumpStart;
    int32_t jumpFacing;
    int32_t arrived;  // 1 after a crossing: the next wait begins ready
    VxVector homePosition;
    int32_t homeAngles[3];
    VxVector ridePoint;  // matrix B's translation (the shell)
    VxVector previousRidePoint;
    VxVector previousPosition;
    int32_t loopSegment;
    float loopFraction;
    int32_t rollSpeed;
    VxVector riderOffset;
    int32_t crossTimer;
    int32_t motionFrame;
    int32_t blinkFrame;  // 0 not blinking, 1..7
    VxMatrix* matrixA;   // the turtle's transform
    VxMatrix* matrixB;   // A followed by the shell node's
    VxMatrix* matrixC;   // B of the previous frame
    VxMotion* motion;
    LandObjectNode* land;  // the solid back (null: none to be had)
    CameraAreaEntry* cameraArea;
    int32_t firstFrameDone;
};
KORVALE_ASSERT_LAYOUT32(sizeof(KameWork) == 172, "the turtle's record is 172 bytes");

// States (the action byte and the ferry's saved byte).
enum : uint8_t {
    kKameSwim = 1,
    kKameHome = 3,
    kKameSwimOver = 4,
    kKameWaitShore = 5,
    kKameCrossOut = 6,
    kKameWaitFar = 7,
    kKameCrossBack = 8,
};
constexpr uint8_t kKameLandingKind = 25;
constexpr uint16_t kKameBackSolidFlag = 0x100;
constexpr uint8_t kKameFerryGroup = 255;
constexpr float kKameDefaultRangeSquared = 168100.0f;

// The fixed places: the shore and the far place.
constexpr float kKameShoreX = 200.0f, kKameShoreY = -6.0f, kKameShoreZ = -70.0f;
constexpr int32_t kKameShoreAngleY = -0x4000;
constexpr float kKameFarX = 200.0f, kKameFarY = 175.0f, kKameFarZ = 1535.0f;
constexpr int32_t kKameFarAngleY = 0;
// The crossing: the player moves at step 90, clock and pause come back at
// 180; the turtle sinks and rises 0.25 a frame, 22.5 below the place.
constexpr int32_t kKameCrossMoveStep = 90;
constexpr int32_t kKameCrossEndStep = 180;
constexpr float kKameCrossDepth = 22.5f;
// Leaving the ferry by more than 12 (squared 144) horizontally resets boarding.
constexpr float kKameLeaveDistanceSquared = 144.0f;
// The bat's actions the turtle requests or tests.
constexpr uint8_t kKameHoldAction = 87, kKameCrossAction = 86;
constexpr uint8_t kKameJumpAction = 9, kKameLandAction = 15;
constexpr int32_t kKameJumpArgument = 215;
// The swimmer slows within 75 of player 0.
constexpr float kKameSlowDistance = 75.0f;

// A loop of points: {u16 pause, s16 count, points}; the points are the
// stage's data (the header's 32-bit reference).
struct KameLoopHeader {
    uint16_t pause;
    int16_t count;
    Ref32<const VxVector> points;
};
static_assert(sizeof(KameLoopHeader) == 8, "the loop header is 8 bytes");

// A loop as the turtle walks it.
struct KameLoop {
    uint16_t pause = 0;
    int32_t count = 0;
    const VxVector* points = nullptr;
};

// Walks the loop by the signed distance s (forward positive) from the
// segment and fraction (both in/out): the position and the X and Y angles
// there. 1 when the loop wrapped past its end in this call. A paused loop,
// one of fewer than 2 points or of no length does not advance (the outputs
// take the present place where there is one); a call crosses at most n - 1
// segments; segments of no length are stepped over.
int32_t KameFollowLoop(const KameLoop& loop, int32_t* segment, float* fraction, float s, VxVector* position,
                       int32_t* angleX, int32_t* angleY);
// The loop of the stage's data (empty without it).
KameLoop KameStageLoop();
// The loop's length (the sum of its n - 1 segments).
float KameLoopLength(const KameLoop& loop);

// The row's loader (row 61), and the task's slots.
void ObjectKame(Task* task);
void ObjectKameExec(Task* task);
void ObjectKameDisplay(Task* task);
void ObjectKameDestructor(Task* task);
// The ferry's child: its collision sphere on the shell.
void ObjectKameBackExec(Task* task);
// Sets up player 0's boarding jump onto the turtle (velocity out).
void KameCalcBoardJump(Task* turtle, VxVector* velocity);

// The ferry mode word of each player: 2 while the ferry moves player 0 in
// its boarding (sub-states 1 and 2). Kept beside the players' records, for
// the player code to read.
extern int16_t KameFerryModeWords[2];

// The turtle's record (null before load or without one).
KameWork* KameWorkOf(const Task* task);
// The loop the swimmers follow (tests may put their own: null the stage's).
extern const KameLoop* KameLoopOverride;

// The plain shape's colour drawn in place of a missing model (ARGB).
constexpr uint32_t kKamePlainColour = 0xFF3F7A4Au;
