// The second final boss's body: one motionless task at the arena's centre,
// hurt only through its weak point (last2_weak.h), running a fixed plan of
// bomb volleys and beam cannons chosen by its remaining health, taking the
// strikes, handing the fight to the other super form after each, and dying
// after six (the stage is cleared).
#pragma once
#include <cstdint>

#include "platform/layout.h"
#include "port/vx_math.h"

struct Task;
struct BossWork;
struct MotionControl;
struct MotionTableEntry;
struct ObjectWork;
struct CollisionShape;
struct VxObject;

// ---- The boss's records

// The boss's extra area of its BossWork (memory only).
struct LastBoss2Work {
    uint8_t stateCopy;  // the state of this frame, read by the parts
    uint8_t spare0[3];
    int8_t planIndex;      // position in the plan row; -1 starts the row again
    int8_t lastPlayer;     // the active player of the previous frame
    uint16_t timer;        // frames of the pause after a body hurt (and state waits)
    uint16_t repeatTimer;  // frames until the weak point moves again in state 12
    uint8_t spare1[2];
    int32_t pause;  // 1 while the plan stands still after the body hurt a player
    Task* weakPoint;
    Task* bombs;    // the running bomb volley or null
    Task* cannons;  // the running cannon group or null
};
KORVALE_ASSERT_LAYOUT32(sizeof(LastBoss2Work) == 28, "LastBoss2Work is 28 bytes");

// The boss states (the ObjectWork action byte).
enum : uint8_t {
    kBL2StateAppear = 0,
    kBL2StateIdle = 1,  // waiting for the players' hand-over
    kBL2StateChoose = 2,
    kBL2StateHit = 3,
    kBL2StateBombs0 = 5,  // volleys of 9, 40, 80 bombs
    kBL2StateBombs1 = 6,
    kBL2StateBombs2 = 7,
    kBL2StateCannonFixed = 8,
    kBL2StateCannonSweep = 9,
    kBL2StateCannonSweep2 = 10,
    kBL2StateCombined = 11,
    kBL2StateCombinedEndless = 12,
    kBL2StateDefeat = 13,
};
// The boss's ObjectWork flag: no further hits (a hit being taken, defeat).
constexpr uint16_t kBL2FlagNoHits = 0x4;

constexpr float kBL2Health = 6.0f;
constexpr float kBL2BodyBound = 400.0f;
constexpr int kBL2BodyShapeCount = 34;
// The upward speed the directionless push gives a player at or above -100.
constexpr float kBL2ArenaLift = 1.0f;

// The attack plan: a row of up to four entries per whole health (row =
// health - 1), each a state or 2 (a breathing pause); -1 ends a row.
constexpr int kBL2PlanRows = 6;
extern const int8_t kBL2AttackPlan[kBL2PlanRows][4];

// The 34 body shapes as they start (the node-riding ones are moved every
// frame), and the node point each rides (-1: fixed) with its offset.
extern const CollisionShape kBL2BodyShapes[kBL2BodyShapeCount];
struct BL2ShapeMount {
    int8_t point;
    VxVector offset;
};
extern const BL2ShapeMount kBL2ShapeMounts[kBL2BodyShapeCount];

// ---- The node points and frames the boss's drawing records

constexpr int kBL2NodePointCount = 27;
constexpr int kBL2NodeFrameCount = 5;
// The boss's mouth (the growl is heard within 300 of it) and the two cannon
// mounts on its flanks.
constexpr int kBL2MouthPoint = 18;
constexpr int kBL2LeftMountPoint = 4;
constexpr int kBL2RightMountPoint = 5;
// World points of the 27 marked nodes as the last draw left them.
extern VxVector BL2NodePoints[kBL2NodePointCount];
// The five kept node matrices, relative to the boss's position (the world
// matrix of the node less the boss's translation).
extern VxMatrix BL2NodeFrames[kBL2NodeFrameCount];

// A row of the stage data's marked-node table (20 bytes): the node of the
// boss tree, the local offset of its point, and the frame slot (0-4) its
// matrix is kept in, or -1.
struct BL2NodePointRow {
    Ref32<const VxObject> node;
    VxVector offset;
    int32_t frame;
};
static_assert(sizeof(BL2NodePointRow) == 20, "marked-node rows are 20 bytes");

// ---- The boss

// The live boss (null before CreateLastBoss2 and after FreeLastBoss2).
extern Task* LastBoss2Task;

// Makes the boss (null when it cannot be made: no task, no motions).
Task* CreateLastBoss2();
void LastBoss2Exec(Task* task);
void DisplayLastBoss2(Task* task);
void FreeLastBoss2(Task* task);

// The records of a boss task (null when missing).
LastBoss2Work* LastBoss2WorkOf(Task* task);
BossWork* LastBoss2BossWorkOf(Task* task);
MotionTableEntry* LastBoss2MotionTable();

// 0xFF without a boss; 1 in state 13 or with the no-hits flag; else 0.
int32_t IsLastBoss2Finished();
// The pause flag's low byte (1 while the plan stands still), 0xFF without a boss.
int32_t IsLastBoss2Paused();
// The plan stands still for 180 frames (0xFF when there is no boss, or it
// is dying or taking a hit).
int32_t PauseLastBoss2Attacks();
void ResumeLastBoss2Attacks();
// The next entry of the plan row of the boss's health.
int32_t NextLastBoss2Attack(Task* task);
// The guarded state change: nothing while dying or taking a hit.
void SetLastBoss2State(Task* task, int32_t state);
// The active player's push: along `direction` scaled to `speed`, or, with
// no direction, (0, lift, +-speed) (+ for player 0).
void PushPlayerFromBoss(const VxVector* direction, float speed);
// Camera paths: 0 appearance, 1 hit, 2 defeat.
void StartLastBoss2Camera(int32_t kind, float speed);
void StartLastBoss2PointCamera();

// The frame's steps (LastBoss2Exec runs them in this order).
void LastBoss2TakeHits(Task* task);
void LastBoss2MoveShapes(Task* task);

// The states.
void LastBoss2Appear(Task* task);
void LastBoss2ChooseAttack(Task* task);
void LastBoss2TakeHit(Task* task);
void LastBoss2BombAttack(Task* task);
void LastBoss2CannonAttack(Task* task);
void LastBoss2CombinedAttack(Task* task);
void LastBoss2Defeat(Task* task);

// The time-warning glow (the boss's child, drawn in the third pass).
Task* CreateLastBoss2Glow(Task* boss);
void LastBoss2GlowExec(Task* task);
void DisplayLastBoss2Glow(Task* task);
