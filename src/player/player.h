// The common player record and the per-player tables: every playable character
// is one level-1 task whose user work slot holds a character record that begins
// with `PlayerWork`. Common physics, collision, camera and service code finds
// the players through the four tables below, which only `InitPlayerWork` fills
// and only `ReleasePlayerWork` clears.
//
// Also here: the position and angle history, the common set-up and release of a
// stage (`InitPlayerCommon`, `FreePlayerCommon`), the end-of-frame step of
// every character (`ResetPlayerFrameState`), and the few player services other
// modules already call (action requests, restart, pose effects, death zones).
#pragma once
#include <cstddef>
#include <cstdint>

#include "platform/layout.h"
#include "port/vx_math.h"
#include "src/land/land_ground.h"
#include "src/land/landcoll.h"
#include "src/kernel/task.h"
#include "src/player/player_flags.h"

namespace Ostrel::RenderCore {
class RenderTexture;
}

constexpr int kPlayerSlotCount = 8;
// Whether a player number names one of the slots.
inline bool ValidPlayerSlot(int32_t player) { return player >= 0 && player < kPlayerSlotCount; }
constexpr int kPlayerHistoryLength = 256;
constexpr int kPlayerTargetCount = 15;
constexpr int kPlayerPhysicsRows = 19;

// A character's physics block: word 0 an integer, words 1-32 floats.
struct PlayerPhysicsParams {
    int32_t jumpHoldFrames;      // 0
    float groundFollowReach;     // 1
    float velocityLimitXZ;       // 2
    float velocityLimitY;        // 3
    float freeRunSpeed;          // 4
    float pushSpeedLimit;        // 5
    float jumpSpeed;             // 6
    float execSpeedThreshold;    // 7
    float actionSpeedThreshold;  // 8
    float walkSpeed;             // 9
    float jogSpeed;              // 10
    float runSpeed;              // 11
    float wallStopSpeed;         // 12
    float topSpeedBand;          // 13
    float jumpLift;              // 14
    float groundAcceleration;    // 15
    float airAcceleration;       // 16
    float groundSlowDown;        // 17
    float braking;               // 18
    float airBraking;            // 19
    float airDrag;               // 20
    float groundDrag;            // 21
    float verticalDrag;          // 22
    float sidewaysDrag;          // 23
    float rollingFriction;       // 24
    float sidewaysFriction;      // 25
    float holdingFriction;       // 26
    float unused27;              // 27
    float bodyRadius;            // 28
    float bodyHeight;            // 29
    float gravity;               // 30
    float eyeHeight;             // 31
    float centreHeight;          // 32
};
static_assert(sizeof(PlayerPhysicsParams) == 33 * 4, "PlayerPhysicsParams is 33 words");

// Indexed by character kind.
extern const PlayerPhysicsParams PlayerPhysicsTable[kPlayerPhysicsRows];

// The player's sphere query for the land-polygon tests.
using PlayerSurfaceWork = LandSphereQuery;
static_assert(sizeof(PlayerSurfaceWork) == 33 * 4, "PlayerSurfaceWork is 33 words");

struct PlayerTargetEntry {
    VxVector position;
    float radius;
    float priority;  // the smallest wins; negative is never aimed at
    float distance;
    int32_t angleDifference;
    int32_t angle;
};
static_assert(sizeof(PlayerTargetEntry) == 32, "PlayerTargetEntry is 8 words");

// One row of a character's motion table.
struct PlayerMotionRow {
    int16_t motionSlot;  // CharacterMotionTable index
    int16_t modelSlot;   // CharacterModelTable index
    int16_t mode;        // controller state entered when the row starts (3-13)
    uint8_t nextRow;     // row that follows at the end (modes 4, 5, 7, 9, 12)
    float blendSpeed;    // added to the blend factor per step; exactly 1.0: no blend
    float frameSpeed;    // frames per step
};
static_assert(sizeof(PlayerMotionRow) == 16, "PlayerMotionRow is 16 bytes");

struct VxMotion;

// The motion controller embedded in every PlayerWork (src/player/playersub.h).
struct PlayerMotionControl {
    int16_t state;
    int16_t requested;
    int16_t current;
    int16_t previous;
    int16_t next;
    int16_t counter;
    uint16_t flags;  // bit 0 ended, bit 1 ends next step, bit 2 skip blend
    float frame;     // during a blend (state 2): the blend factor
    float previousFrame;
    float blendStartFrame;
    float* speedA;  // mode 10 multiplier: the local forward speed
    float* speedB;  // mode 11 multiplier, mode 12 increment: the motion speed
    const PlayerMotionRow* rows;
    VxMotion* blend;  // owned; made in state 0, released above state 13
};
KORVALE_ASSERT_LAYOUT32(sizeof(PlayerMotionControl) == 44, "PlayerMotionControl is 44 bytes");

// Follow flag, frames, offset and target (player services).
struct PlayerFollowBlock {
    int32_t mode;
    int32_t frames;
    VxVector offset;
    Task* target;
};

// Node positions written by the character displays for effects and sound, the
// shade render target with its state words, and the matrix into it.
constexpr int kPlayerDrawNodes = 16;
// The rows the effects use: the body, the head and the two limbs.
constexpr int kPlayerBodyNode = 1;
constexpr int kPlayerHeadNode = 2;
constexpr int kPlayerLimbNodeA = 3;
constexpr int kPlayerLimbNodeB = 4;
struct PlayerDrawBlock {
    VxVector nodes[kPlayerDrawNodes];
    Ostrel::RenderCore::RenderTexture* shadeTarget;
    int32_t shadeSize;      // 128 or 256
    int32_t shadeState[6];  // 0, 0, 1, 1, 0, -1 at creation
    VxMatrix shadeMatrix;
    int32_t attachPlaced;  // set when the attach radius moved the player this frame
};

struct PlayerWork {
    int8_t playerNumber;
    int8_t characterId;  // 0 hero, 1 rival, 2 fox, 3 scientist, 4 digger, 5 bat, 6, 7 walkers
    int8_t costume;
    int8_t kind;  // PlayerPhysicsTable row
    int8_t requests[8];
    int8_t requestCount;
    int8_t offeredAction;
    int8_t actionBytes[2];
    uint16_t status;  // kPlayerStatus* bits (src/player/player_flags.h)
    int16_t jumpHold;
    int16_t noControlTimer;
    int16_t underwaterCounter;
    int16_t holdTimer;
    int16_t viewRemapTimer;
    uint16_t previousObjectFlags;
    int16_t targetCount;
    uint32_t actionWord0;
    uint32_t upgrades;  // kPlayerUpgrade* bits
    int32_t actionArgument;
    uint32_t actionWord1;
    float pathDistance;
    float slopeFactor;
    float speedOverflow;
    float stickAcceleration;
    float grip;
    float motionSpeed;
    float health;
    VxVector collisionPush;
    VxVector acceleration;
    VxVector localSpeed;
    VxVector wallNormal;
    VxVector surfaceUp;
    uint32_t surfaceAttributes;
    uint32_t previousSurfaceAttributes;
    PlayerSurfaceWork* sphereQuery;  // owned
    Task* carriedObject;
    void* eventObject;
    Task* attachedObject;
    Task* objectUnder;
    void* characterPointer;
    Task* turnObject;
    uint32_t frameWord;  // flags cleared at the end of the character's frame, but for kPlayerFootstepFlag
    void* lastFloor;
    PlayerTargetEntry* targets;  // 15 entries, owned
    void* path;
    void* eventAttachment;
    PlayerPhysicsParams physics;
    PlayerFollowBlock follow;
    PlayerMotionControl motion;
    GroundProbe probes[2];
    PlayerDrawBlock draw;
};
KORVALE_ASSERT_LAYOUT32(offsetof(PlayerWork, sphereQuery) == 144, "PlayerWork pointers follow the surface words");
KORVALE_ASSERT_LAYOUT32(offsetof(PlayerWork, physics) == 192, "PlayerWork physics block");
KORVALE_ASSERT_LAYOUT32(offsetof(PlayerWork, motion) == 348, "PlayerWork motion controller");
KORVALE_ASSERT_LAYOUT32(offsetof(PlayerWork, probes) == 392, "PlayerWork ground probes");
KORVALE_ASSERT_LAYOUT32(sizeof(PlayerWork) == 740, "PlayerWork is 740 bytes");

// The per-player tables (null when empty).
extern Task* PlayerTasks[kPlayerSlotCount];
extern ObjectWork* PlayerObjectWorks[kPlayerSlotCount];
extern PlayerWork* PlayerWorks[kPlayerSlotCount];
extern PlayerVelocityWork* PlayerVelocityWorks[kPlayerSlotCount];

// The velocity slot as the player physics reads it.
struct PlayerVelocity {
    VxVector velocity;
    VxVector push;
    VxAngle3 target;
};
inline PlayerVelocity* PlayerVelocityOf(PlayerVelocityWork* work) { return reinterpret_cast<PlayerVelocity*>(work); }

// Position and angle history, 8 players x 256 entries each, and the ring index
// per player (the entry at the index is the newest). Null outside a stage.
extern VxVector* PlayerPositionHistory;
extern VxAngle3* PlayerAngleHistory;
extern uint8_t PlayerHistoryIndex[kPlayerSlotCount];

// Upgrade flags: one byte per upgrade, bytes 0-28 of the live story block.
constexpr int kUpgradeFlagCount = 29;
const uint8_t* PlayerUpgradeFlags();

// Stage preparation: empties the tables, resets the model and motion tables,
// loads the common motion list once and allocates the history buffers.
void InitPlayerCommon();
// Stage release, after the characters are freed: the common motion list and
// the history buffers.
void FreePlayerCommon();
// The common motion list held between the two (null when the file is missing).
extern void* PlayerCommonMotionList;

// Character set-up, called by every loader once its task has ObjectWork,
// velocity work and a user work holding the character record (with character
// id and kind set). Returns false, entering nothing and freeing what it made,
// when an allocation fails; the loader then frees its task.
bool InitPlayerWork(Task* task, int32_t player);
// Character release (the destructor). Tolerates missing records.
void ReleasePlayerWork(int32_t player);
void ApplyStageGravityOverride(PlayerWork* work);

void RecordPlayerHistory(int32_t player);
// Writes the entry `framesBack` frames back; 0 without the player's ObjectWork,
// 1 otherwise (also for a null position, which writes nothing). Without
// history buffers nothing is written.
int32_t SetPlayerHistoryPosition(int32_t player, const VxVector* position, int32_t framesBack);
// The position and angles `framesBack` frames back; without history buffers the
// current ones. False when the player does not exist.
bool GetPlayerHistoryPosition(int32_t player, int32_t framesBack, VxVector* out);
bool GetPlayerHistoryAngles(int32_t player, int32_t framesBack, VxAngle3* out);

// The last step of every character's main exec.
void ResetPlayerFrameState(PlayerVelocityWork* velocity, ObjectWork* object, PlayerWork* work);

// Pose effects (src/player/player_effects.h). `PoseEffectActive` is set while a pose
// is shown (split screen then draws the first viewport only); cleared at stage
// start.
extern uint8_t PoseEffectActive;
// Published each frame by the two-player start show for the stage music cues:
// the phase (-1 outside play) and the frame count within it.
extern int32_t PoseEffect2PPhase;
extern int32_t PoseEffect2PFrame;

// Action numbers the callers use.
constexpr uint8_t kPlayerActionScriptedPose = 54;
constexpr uint8_t kPlayerActionLosingPose = 85;
constexpr uint8_t kPlayerActionRestartRequest = 36;

// Sets the action byte of the player's ObjectWork directly.
void SetPlayerAction(ObjectWork* work, uint8_t action);
// Requests an action change on a player's ObjectWork: the request code in the
// next-action byte with the request flag 0x1000.
inline void RequestObjectAction(ObjectWork* object, uint8_t code) {
    object->nextAction = code;
    object->flags = uint16_t(object->flags | kPlayerFlagActionRequest);
}
// Requests an action change: the request code in the next-action byte with the
// request flag 0x1000, and the PlayerWork action argument. Nothing without the
// player's ObjectWork.
void RequestPlayerAction(int32_t player, uint8_t code, int32_t argument);

// When the player exists: clears its pending action request and the flags 0x3
// and 0x4000 of its ObjectWork. In one-player play a player that had lost
// control (0x4000) loses a life (the count stays within 0..99, mirrored into the HUD).
void ReadyPlayerForRestart(int32_t player);

// -1 for a null task or one without ObjectWork. A top-level task of kind 5
// answers its next-action byte; otherwise the task (no parent) or its parent
// answers the first byte of its PlayerWork when its kind is 1 to 4, else -1.
int32_t GetPlayerNumberOfTask(const Task* task);

// Drops the carried object (clears 0x0800 here and 0x8000 on the object) when
// carrying; returns the flags. `ReleasePlayerCarriedObject` is the same call
// keyed by player number.
uint16_t DropPlayerCarriedObject(ObjectWork* object, PlayerWork* work);
uint16_t ReleasePlayerCarriedObject(int32_t player, ObjectWork* object);

// The lowest player slot (0-7) other than `player` whose ObjectWork kind is 1
// or 3, or -1.
int32_t FindOtherPlayerOfKind(int32_t player);

// The stage-clear pose and the two-player start poses are player sub-effects
// (src/player/player_effects.h).
