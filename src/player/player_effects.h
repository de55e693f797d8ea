// Small tasks that hang off a player: the head and eyes turning toward what the
// player looks at, a fading after-image, water bubbles and splashes, sounds
// that start later or loop while an action lasts, the stage-clear pose with its
// camera, the two-player start poses, idle voices, and the flute with its
// floating notes. Each is a task made by a start call; most end by themselves
// when the player leaves the action that needs them.
//
// The models and camera motions these effects draw (pose effects, pose cameras,
// the flute and the notes) are stage data looked up in the data module through
// the stage-data table; without one the effect runs without it.
#pragma once
#include <cstdint>

#include "port/vx_math.h"
#include "port/vx_motion.h"
#include "port/vx_object.h"
#include "src/player/player.h"
#include "src/kernel/task.h"

// ---- Look-at ----

enum : uint8_t {
    kLookAtNeutral = 1,
    kLookAtCamera = 2,
    kLookAtFollow = 3,
    kLookAtEnd = 4,
};

struct PlayerLookAtWork {
    uint8_t state;
    uint8_t player;
    int32_t headYawTarget, headPitchTarget;
    int32_t headYaw, headPitch;
    int32_t eyeYawTarget, eyePitchTarget;
    int32_t eye1Yaw, eyePitch, eye2Yaw, eyePitchCopy;
    // Maximum / minimum pairs: head yaw, head pitch, eye 1 yaw, eye 2 yaw,
    // eye pitch, and a spare pair.
    int32_t limits[12];
    VxObject* nodes[3];  // head, eye 1, eye 2
    int32_t rest[9];     // X, Y, Z angles of the three nodes at creation
};

// The point a player looks at in state 2, set from outside.
extern VxVector PlayerLookAtPoints[kPlayerSlotCount];

// A child task of the player's task; 1, or 0 when it cannot be made.
int32_t StartPlayerLookAt(int32_t player, VxObject* head, VxObject* eye1, VxObject* eye2);
void PlayerLookAtExec(Task* task);

// ---- After-image ----

struct AfterImageWork {
    VxMatrix matrix;
    uint8_t player;
    float alphaOffset;
    VxObject* model;
    const VxMotion* motion;
    int32_t drawValue;
    float frame;
};
constexpr float kAfterImageStartAlpha = -0.2f;
constexpr float kAfterImageAlphaStep = 0.04f;

// One fading copy of the model at the current top matrix (level 1 task
// "ExecutePlayerDrawMotionWithAlphaReducing"); null when it cannot be made.
Task* StartPlayerDrawMotionWithAlphaReducing(VxObject* model, const VxMotion* motion, int32_t drawValue, float frame,
                                             int32_t player);
void ExecutePlayerDrawMotionWithAlphaReducing(Task* task);

// ---- Water ----

// Installed by stage modules with water, which also clear them (null
// otherwise): one breath bubble (water record, drift, size), and the
// water-entry splash (position, 0, size, speed).
using PlayerBubbleHookFn = void (*)(const void* water, const VxVector* drift, float size);
using PlayerSplashHookFn = void (*)(const VxVector* position, int32_t zero, float size, float speed);
extern PlayerBubbleHookFn PlayerBubbleHook;
extern PlayerSplashHookFn PlayerSplashHook;

// A random breath bubble of a player below a water surface of that height.
void EmitPlayerWaterBubble(int32_t player, const void* water, float surfaceHeight);
// The splash of a player entering water at `position`, with sound 0x7001.
void SplashPlayerIntoWater(const VxVector* position, int32_t player);
constexpr int32_t kSplashSound = 0x7001;

// ---- Sounds ----

// Plays `effect` after `frames` frames (level 3 task "PSubCallSEWithWait").
Task* PlaySoundEffectDelayed(int32_t effect, int32_t frames);
// Plays `effect` at the player while its action stays `action` (level 3 task
// "LoopSECallForTheMode").
Task* StartPlayerActionLoopSound(int32_t effect, int32_t player, int32_t action);

// ---- The thrown Pomu of action 43 ----

// The drawing block's node that holds the hand position.
constexpr int kPlayerHandNode = 0;
constexpr uint8_t kPomunadeAction = 43;
// A level-2 task "PomunadeExec" with a collision cylinder that follows the
// player's hand while the player stays in action 43; the throw voice on its
// thirtieth frame.
Task* StartPomunade(int32_t player);
void PomunadeExec(Task* task);
// The throw voice of a character kind (-1 none).
int32_t PomunadeVoice(int32_t kind);

// ---- Poses ----

// The stage-clear pose (level 0 task "PoseEffectMan"): the player holds the
// pose action with `motion` while the rest of the stage stops, the pose effect
// model drawn at it and the pose camera running.
Task* StartPlayerPoseEffect(int32_t player, int32_t motion);
void PoseEffectMan(Task* task);

// The two-player start poses (level 0 task "PoseEffect2PStartMan"): player 0
// poses, then player 1, each for 121 frames, then both are released with
// request 15. Each frame it publishes its state (`PoseEffect2PPhase`, -1 before
// the first pose and outside the show), the frames within it
// (`PoseEffect2PFrame`) and the countdown (`VersusStartCountdown`).
Task* StartVersusStartPose();
inline Task* StartTwoPlayerPoseEffect() { return StartVersusStartPose(); }
void PoseEffect2PStartMan(Task* task);
constexpr int32_t kVersusPoseFrames = 121;
extern int32_t VersusStartCountdown;

// The start pose motion of a character kind (-1 outside 0-16).
int32_t VersusStartPoseMotion(int32_t kind);
// The pose camera and pose voice of one player (mode 1: the camera only, held
// still; mode 0: running, with the voice and the pose motion).
void StartPlayerPoseCamera(ObjectWork* object, PlayerWork* work, int32_t mode);
// The voice of the versus pose of a kind: alone, against the same kind or
// against another (-1 for kinds without a pose). `coin` (0 or 1) picks between
// the two voices of kinds 8 and 15 when another player exists.
int32_t VersusPoseVoice(int32_t kind, int32_t otherKind, int32_t coin);

// ---- Idle voice ----

// The idle voice of player 0 in one-player play (-1 when none plays).
int32_t PlayIdleVoice(PlayerWork* work, int32_t parity);

// ---- Flute ----

// The flute while the player's motion is 82 (level 4 task "psExecuteFlute").
Task* StartPlayerFlute(int32_t player);
void psExecuteFlute(Task* task);
// The character's draw hands the hand node's matrix to the flute (the flute
// tip and direction are taken from it).
void CapturePlayerFluteNode(int32_t player, const VxMatrix* matrix);
// The flute alpha at motion frame f of a motion of n frames.
float FluteAlpha(float frame, float frameCount);
constexpr int32_t kFluteMotion = 82;

// A floating note from `position` along `direction` (level 4 task
// "psExecuteNote").
Task* StartFluteNote(const VxVector* position, const VxVector* direction);
void psExecuteNote(Task* task);
