// Stage 7's turning wheel ("MITOOL"): a large wheel on a fixed frame. Now and
// then a random kick (up to 1.5 degrees a frame) is fed into its spin, 0.008
// a frame, while friction takes 1.2 per cent of the speed each frame. Players
// stand on the frame and on the wheel: both enter world-placed copies of
// their collision objects into the land's dynamic collision list, each live
// only while a player is near, and the wheel's child task tells the land how
// far the turn carried each player this frame.
//
// The frame task keeps its spin angle in the ObjectWork word after the flags,
// its speed (a plain float, degrees a frame) in the user-work slot and its
// record in the velocity-work slot. The wheel child keeps the wheel's
// collision template (static stage data) in its user-work slot, its record in
// the velocity-work slot and the players' carry records in its aux work.
// Destructors clear the slots that hold plain values or borrowed data.
#pragma once
#include <cstdint>

#include "platform/layout.h"
#include "port/vx_angle.h"
#include "port/vx_object.h"
#include "src/kernel/task.h"
#include "src/stg07/stg07_objects.h"

struct VxMeshModel;
struct VxTexlist;

// The record in the velocity-work slot of the frame and of the wheel child.
struct MovingCollisionRecord {
    VxObject copy;    // the collision object placed in the world (model null: none)
    float centre[3];  // its model's bounding centre in the world
    float kick;       // the frame: speed still to be fed in (degrees a frame)
};
KORVALE_ASSERT_LAYOUT32(sizeof(MovingCollisionRecord) == 68, "MovingCollisionRecord is 68 bytes");

// The frame's record: its moving-collision record first (MitoolRecordOf
// serves both tasks), then what its display draws.
struct MitoolWork {
    MovingCollisionRecord moving;
    VxMeshModel* base;  // null: a plain box stands in
    VxObject* turn;     // a node over the wheel's mesh model, or null
    VxTexlist* texlist;
};
KORVALE_ASSERT_LAYOUT32(sizeof(MitoolWork) == 80, "MitoolWork is 80 bytes");

// Angle units a degree.
constexpr float kWheelDegreeUnits = kDegreesToAngleF;
// Each frame: f = min(kWheelFeed, kick) moves from the kick into the speed,
// and the speed is multiplied by kWheelFriction.
constexpr float kWheelFeed = 0.008f;
constexpr float kWheelFriction = 0.988f;
// A kick comes with this chance a frame (only once the last one is fed in)
// and is up to this large.
constexpr float kWheelKickChance = 0.005f;
constexpr float kWheelKickMost = 1.5f;
// The margin added to a collision model's radius for its size class and the
// nearness test.
constexpr float kWheelNearMargin = 15.0f;
// Dynamic-collision bits of the frame and of the wheel.
constexpr uint32_t kWheelFrameBits = 0x81u;
constexpr uint32_t kWheelTurnBits = 0x08400001u;
// Where the wheel turns from the object's origin when the data lacks its node.
constexpr float kWheelAxle[3] = {0.0f, 1.5f, 64.0f};

void MitoolExec(Task* task);
void MitoolDisplay(Task* task);
void MitoolDestructor(Task* task);
void MitoolWheelLoad(Task* task);
void MitoolWheelExec(Task* task);
void MitoolWheelDestructor(Task* task);

// The frame's spin speed (degrees a frame) and setting it; the record of a
// frame or wheel task (null before its load).
float MitoolSpeed(const Task* task);
void SetMitoolSpeed(Task* task, float speed);
MovingCollisionRecord* MitoolRecordOf(const Task* task);
