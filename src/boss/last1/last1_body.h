// The first final boss's body: one task standing at the arena centre that
// turns on the spot so that its head follows the player round the ring,
// attacks by a table chosen by its remaining health (last1_states.h), pushes
// a player off its 58 body spheres, and falls after six strikes on its weak
// point (last1_parts.h), clearing the stage.
#pragma once
#include <cstdint>

#include "platform/layout.h"
#include "port/vx_math.h"

struct Task;
struct CollisionHit;
struct BL1DrawContext;
struct BossWork;
struct MotionControl;
struct MotionTableEntry;
struct ObjectWork;
struct BL1SphereRow;

// ---- The boss's records

// In the boss task's velocity slot: zeroed at creation, freed with the task.
struct BL1TurnWork {
    int32_t turnRate;    // angle units a frame
    int32_t headAngle;   // arena angle of the head point, rewritten every frame
    int32_t knockAngle;  // yaw along which the player is pushed out while hurt or dying
    uint8_t unused[104];
};
KORVALE_ASSERT_LAYOUT32(sizeof(BL1TurnWork) == 116, "BL1TurnWork is 116 bytes");

// The boss's extra area of its BossWork.
struct BL1BossExtra {
    uint8_t stateCopy;     // the state, copied at the start of every exec
    int8_t returnState;    // the state before the last change (the wait state returns to it)
    int8_t side;           // kBL1Side*
    int8_t attackCode;     // current entry of the attack table (0-7)
    int8_t attackIndex;    // position in the attack table's row
    uint8_t sideFlags;     // kBL1Side* flags below
    uint16_t waitTimer;    // frames left in the wait state
    uint16_t contactCool;  // frames before the next body contact is handled
    Task* camera;          // the camera controller
    Task* attackObject;    // the energy-ball manager (state 7) or the roe manager (state 9)
    Task* glidePath;       // the running glide path
    Task* weakPoint;
    Task* blocker;  // the blocker of the last roe attack
    BL1DrawContext* bodyDrawer;
    float distanceFactor;  // 0.0-1.0, eased toward BL1PlayerDistanceFactor
    float speedFactor;     // the motion speed factor of the turning and energy states
    VxVector pushSpeed;    // the local speed forced on a rider of the breath's current
};
KORVALE_ASSERT_LAYOUT32(sizeof(BL1BossExtra) == 56, "BL1BossExtra is 56 bytes");

// Sides of the player about the boss.
enum : int8_t {
    kBL1SideLeftFront = 0,
    kBL1SideLeftBehind = 1,  // left to right behind
    kBL1SideRightFront = 2,
    kBL1SideRightBehind = 3,  // right to left behind
};
// Side flags.
enum : uint8_t {
    kBL1SideLatchedRight = 0x1,
    kBL1SidePlayerRight = 0x4,
    kBL1SideTurnSuspended = 0x8,
    kBL1SideRelatch = 0x10,
};
// ObjectWork flags of the boss.
constexpr uint16_t kBL1FlagHurt = 0x4;
constexpr uint16_t kBL1FlagLatchedRight = 0x100;
constexpr uint16_t kBL1FlagHoldFactor = 0x200;

// The boss states (the ObjectWork action byte).
enum : uint8_t {
    kBL1StateIntro = 1,
    kBL1StateTurnRequest = 2,  // a request: the turn with a new 900-frame timer
    kBL1StateTurnResume = 3,   // a request: the turn with the timer kept
    kBL1StateTurn = 4,
    kBL1StateSnap = 6,
    kBL1StateEnergy = 7,
    kBL1StateBreath = 8,
    kBL1StateRoe = 9,
    kBL1StateDamage = 10,
    kBL1StateWait = 11,
    kBL1StateDead = 12,
    kBL1StateCameraRelease = 13,
    kBL1StateMotionView = 14,
    kBL1StateNone = 0xFF,
};

// ---- The body spheres

constexpr int kBL1BodySpheres = 58;
constexpr float kBL1BodyBound = 400.0f;
// A row of the stage data's sphere table (32 bytes): the body point the
// sphere rides (negative, or 32 and above: the sphere stays where it is), its
// offset from the point, its last centre (written every frame) and radius.
struct BL1SphereRow {
    int8_t point;
    uint8_t pad[3];
    VxVector offset;
    VxVector centre;
    float radius;
};
static_assert(sizeof(BL1SphereRow) == 32, "sphere rows are 32 bytes");
// The sphere's disable flag (its shape flags).
constexpr uint16_t kBL1SphereOff = 0x10;

// ---- The boss

// The live boss (null before creation and after FreeLastBoss1).
extern Task* LastBoss1Task;
// Set when a contact with the body, an energy ball or a roe egg beats the
// player's guard; the turning, snap, energy and roe states answer it with the
// wait state; every state change but the one to the damage state clears it.
extern int32_t BL1RebuffFlag;

// Creates the boss (null when it cannot be made: no task, no body tree or
// motions).
Task* CreateLastBoss1();
void LastBoss1Exec(Task* task);
void DisplayLastBoss1(Task* task);
void FreeLastBoss1(Task* task);

// The records of a boss task (null when missing).
BL1BossExtra* BL1ExtraOf(Task* task);
BL1TurnWork* BL1TurnOf(Task* task);
struct BL1Boss {
    Task* task;
    ObjectWork* o;
    BossWork* bw;
    BL1BossExtra* x;
    BL1TurnWork* t;
    MotionControl* c;
};
// False when one of the records is missing.
bool BL1TakeBoss(Task* task, BL1Boss* boss);

// ---- The motion table (26 rows over the stage data's motions)

constexpr int kBL1MotionRowCount = 26;
enum : int32_t {
    kBL1MotionAppear = 0,
    kBL1MotionStandL = 1,
    kBL1MotionStandR = 2,
    kBL1MotionWalkLL = 3,  // side + 3 is the walk of a side
    kBL1MotionEnergyL = 7,
    kBL1MotionEnergyR = 8,
    kBL1MotionGlideL = 9,
    kBL1MotionGlideR = 10,
    kBL1MotionAttackL = 11,
    kBL1MotionAttackR = 12,
    kBL1MotionIkura0 = 13,
    kBL1MotionIkura1 = 14,
    kBL1MotionRoeWait = 15,
    kBL1MotionDamage = 16,
    kBL1MotionLtoR = 17,
    kBL1MotionRtoL = 18,
    kBL1MotionDead = 19,
    kBL1MotionEnergyPiecesL = 20,  // 20-22
    kBL1MotionEnergyPiecesR = 23,  // 23-25
};
MotionTableEntry* BL1MotionTable();

// ---- The frame's steps (LastBoss1Exec runs them in this order)

// The head point (body point 5) and the head angle.
void BL1UpdateHeadPoint(Task* task);
// The head point, the strike of the weak point, the player's side and its
// latch, the distance factor's ease.
void BL1UpdateSide(Task* task);
void BL1EaseDistanceFactor(Task* task);
// The next player hit on the body: the flash, the push, the rebuff.
void BL1CheckBodyContact(Task* task);
// The 58 spheres onto their body points.
void BL1MoveBodySpheres(Task* task);
// The live sphere rows (null without a boss that has them).
BL1SphereRow* BL1BodySphereRows();
// The caption of the intro.
void CreateBL1BossTitle(Task* boss);

// ---- Arena measures (about kBL1ArenaCentre in the x-z plane)

// The arena angle of a point (16-bit units, truncated).
int32_t BL1ArenaAngle(const VxVector* p);
// angle(b) - angle(a) as a signed 16-bit value.
int32_t BL1ArenaAngleDiff(const VxVector* a, const VxVector* b);
// Its absolute value as an unsigned 16-bit value.
int32_t BL1ArenaAngleGap(const VxVector* a, const VxVector* b);
// The horizontal distance of a point from the centre; `offset` (may be null)
// takes p - centre.
float BL1ArenaDistance(const VxVector* p, VxVector* offset = nullptr);

// ---- What the other parts read of the live boss

// The arena angle of the live boss's head point (0 without a boss).
int32_t BL1BossHeadAngle();
// The live boss's attack code (-1 without a boss).
int32_t BL1BossAttackCode();
// 1 when player 0 is on the head's right (0 without a boss or player).
int32_t BL1IsPlayerOnRight();
// 0 below 200 from the centre, 1 above 400, (d - 200) x 0.005 between.
float BL1PlayerDistanceFactor();
// 1 when the player's defence level is below the touched shape's attack level.
int32_t BL1IsHitRebuffed(const CollisionHit* hit, const Task* part);
