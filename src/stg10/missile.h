// Stage 10's launch missile ("QDMISSILE"), also placed in stage 57: a missile
// on its pad by the sea. A player who comes near starts a 15-second
// countdown, shown on screen while the pad shakes; grabbing one of its two
// handles in time carries him up through the clouds under an orbiting, then a
// following camera, and throws him toward the stage's second half, where the
// music changes to the second track. Too late, the missile leaves alone while
// the screen whitens, and the nearest player is lost. While it runs it makes
// the sea ripple round the pad, smokes, shakes the rider's camera and
// rumbles player 0's pad.
//
// The stage's first missile to load is the stage's own (DockMissile of
// src/stg10/dock_state.h): the sky, the sea and the path cameras follow it.
//
// The task's ObjectWork: action byte the state (MissileState), next-action
// byte the grabbed handle (0 or 1), byte 3 the rider, the counter word the
// state's frame counter, angle y the yaw, position the base point (it rises
// with the launch), scale x the trigger radius - 100. Its second spare word
// counts the frames since the grab (states 2 and 3).
#pragma once
#include <cstdint>

#include "platform/layout.h"
#include "port/vx_math.h"
#include "src/kernel/task.h"
#include "src/land/c_colli.h"
#include "src/stagecommon/stage_helpers.h"

struct CameraBlock;
struct CameraLayer;

// The missile's record (velocity-work slot), 24 bytes in the 32-bit flavour.
struct MissileWork {
    float climbSpeed;     // units per frame
    float baseHeight;     // the position's height at load
    Task* cloudLayer;     // the cloud layer (null: none); the layer clears it when it ends
    int32_t cameraLayer;  // the camera layer held, -1 none
    int32_t grabCounter;  // the countdown's counter at the grab (the timer shows it frozen)
    int32_t voiceStream;  // the countdown voice's stream, -1 none
};
KORVALE_ASSERT_LAYOUT32(sizeof(MissileWork) == 24, "MissileWork is 24 bytes");

// One band of a path camera (44 bytes in the 32-bit flavour): over the rider's
// heights from..to the eye's offset from the rider moves from eyeFrom to
// eyeTo; the target moves between the two points (null: the rider's collision
// centre). With rotateWithHeight the eye rides at the rider's height, else
// the offset's height is the eye's.
struct MissileCameraBand {
    int32_t rotateWithHeight;
    float heightFrom, heightTo;
    const VxVector* pointFrom;
    const VxVector* pointTo;
    VxVector eyeFrom, eyeTo;
};
KORVALE_ASSERT_LAYOUT32(sizeof(MissileCameraBand) == 44, "MissileCameraBand is 44 bytes");

// The work the missile hands its camera layers: a frame counter and the
// missile's position.
struct MissileCameraWork {
    int32_t counter;
    VxVector missile;
};

// ---- Values ----

constexpr float kMissileTriggerMargin = 100.0f;  // added to scale x
constexpr int32_t kMissileCountdownFrames = 900;
constexpr int32_t kMissileSecondVoiceFrame = 240;
constexpr int32_t kMissileVoiceStart = 1920, kMissileVoiceHurry = 1921, kMissileVoiceGo = 1922;
// Handle 2 always scores kMissileHandle2Score; handle 1 scores by the counter.
constexpr int32_t kMissileHandle2Score = 1500;
// The rider's actions: 9 with 190 holds him on the handle, 15 frees him.
constexpr uint8_t kMissileActionHold = 9, kMissileActionFree = 15;
constexpr int32_t kMissileHoldMotion = 190;
constexpr int32_t kMissileBoardingFrames = 30;  // the grab counter past this launches
constexpr float kMissileClimbStep = 0.02f, kMissileClimbMost = 5.0f;
constexpr int32_t kMissileKillFrame = 120, kMissileAloneFrames = 600, kMissileEndFrames = 30;
constexpr int32_t kMissileFlightFrame = 240;  // the orbit ends, the clouds and path cameras begin
constexpr int32_t kMissilePadBreakFrame = 38;
constexpr int32_t kMissilePadPieces = 45;
// The fixed points of the sequence.
constexpr VxVector kMissileThrowTarget = {5335.0f, 2230.0f, -10216.0f};
constexpr VxVector kMissileOrbitCentre = {4644.73f, -117.02f, -10132.08f};
constexpr VxVector kMissileOrbitStartEye = {4532.44f, -224.776f, -10062.8f};
constexpr float kMissileReleaseHeight = 3330.0f, kMissileEarlyReleaseHeight = 2800.0f, kMissileEndHeight = 4230.0f;
constexpr uint32_t kMissileEarlyReleaseButton = 0x4;
constexpr float kMissileThrowSpeed = 1.8f;
constexpr int32_t kMissileYawStep = 18;
// The clear colour and the backdrop's colour while the missile is above the
// clouds.
constexpr uint32_t kMissileSkyColour = 0xFF00265Eu;
// The effects of the stage's table: the rumble, the launch and its three
// random bursts.
constexpr int32_t kMissileRumbleSound = 10, kMissileLaunchSound = 11, kMissileBurstSound = 7;
constexpr int32_t kMissileReleasedVolume = 35;
// The plain shapes drawn without the stage's models: the body and the fin.
constexpr uint32_t kMissilePlainBody = 0xFFA0A0A8u, kMissilePlainFin = 0xFFC02020u;
// The exhaust's first smoke colour.
constexpr uint32_t kMissileLaunchSmokeColour = 0xA0FFFFFFu;
// The countdown on screen.
constexpr float kMissileTimerX = 300.0f, kMissileTimerNarrowX = 219.0f, kMissileTimerY = 50.0f;
constexpr float kMissileTimerStep = 32.0f, kMissileTimerScale = 0.7f;
constexpr uint32_t kMissileTimerColour = 0xFFFF1010u;
constexpr uint32_t kMissileTimerFlags = 0x49, kMissileTimerSeparatorFlags = 0x21;

// The three shapes: the body and the two handles (their third angle is also
// the rider's yaw offset on them).
extern const CollisionShape kMissileShapes[3];
// The two path cameras' tables (4 rows while climbing, 1 after the release).
extern const MissileCameraBand kMissileClimbBands[4];
extern const MissileCameraBand kMissileReleaseBands[1];
// The shake tables: the countdown's and the launch's x, y and z.
extern const SineRow kMissileCountdownShake[3][4];
extern const SineRow kMissileLaunchShake[3][4];

// ---- The object ----

void ObjectMissile(Task* task);
void ObjectMissileExec(Task* task);
void ObjectMissileDisplay(Task* task);
void ObjectMissileDisplayTimer(Task* task);
void ObjectMissileDestructor(Task* task);

// The USER camera callbacks.
void MissileOrbitCamera(CameraBlock* block, CameraLayer* layer);
void MissileClimbPathCamera(CameraBlock* block, CameraLayer* layer);
void MissileReleasePathCamera(CameraBlock* block, CameraLayer* layer);
void MissilePathCamera(CameraBlock* block, CameraLayer* layer, const MissileCameraBand* bands, int32_t rows);

// 1 when a player touches a handle this frame (the rider and the handle index
// are then set), else 0.
int32_t IsMissileHandleGrabbed(Task* task);
// The score of a grab: handle index 1 (shape 2) 1500; index 0 by the counter.
int32_t MissileGrabScore(int32_t handle, int32_t counter);

// The countdown as shown: seconds and hundredths of what is left.
struct MissileTimer {
    int32_t seconds, hundredths;
};
MissileTimer UpdateMissileTimer(const Task* task);
void DrawMissileTimer(const MissileTimer& timer);
// The full-screen quad in the sky colour behind everything.
void DrawMissileBackdrop();

MissileWork* MissileWorkOf(Task* task);
// The frames since the grab (the task's second spare word).
uint32_t& MissileGrabFrames(Task* task);
// The point the rider holds: the handle's centre by the missile's position
// and yaw, 10 lower.
VxVector MissileHandlePoint(const ObjectWork* o, int32_t handle);
