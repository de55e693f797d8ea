// The dock shuttles: the flat-bed truck "TRUCK" and the cargo containers that
// slide back and forth along one of their axes between two ends, carrying the
// players standing on them as moving ground (a copy of the kind's collision
// object in the land's dynamic list, solid only while a player is near:
// ObjectWork flag 0x100; the frame's move in both carry records of the aux
// work). The plain truck and the dockside containers "QDCONT" ("QDCONT_F"),
// "QDCONT0" ("QDCONT0_F") and "QDCONTB" serve stages 10 and 57; the truck
// that bounces, rumbles and can be wrecked and the containers "CONTA",
// "CONTC" (both breakable) and "CONTB" serve stages 12 and 15.
//
// The placement: angle y = the travel direction's yaw; scale x = half the
// travel length E (the ends lie at -E and +E on the kind's axis); scale y =
// the top speed less 0.1. The ObjectWork: action = direction (0 or 1 toward
// +E, 2 toward -E); the word after the flags = 0 while driving, else the
// frames spent at an end; next-action bit 0 = hit (truck: its breakable part
// was hit; CONTA and CONTC: broken open); the fourth byte = the wreck counter
// (truck: 0 intact, 1 on the explosion's frame, then up to 100) or the
// breaking counter (containers: up to 60). The speed is a plain float in the
// user-work slot. A wrecked truck or broken container keeps the fact in its
// placement slot's saved byte and comes back that way.
//
// The models, texture lists, collision objects and piece tables are the
// stage's: its module hands the shuttles its look-ups (ShuttleStageLooks) at
// its start and takes them back at its end. Without a look-up (or when it
// finds nothing) the shuttle still moves, is not solid and draws a plain box.
#pragma once
#include <cstdint>

#include "platform/layout.h"
#include "port/vx_angle.h"
#include "port/vx_math.h"
#include "port/vx_object.h"
#include "src/kernel/task.h"

struct CollisionShape;
struct CrashPiece;
struct VxMeshModel;
struct VxTexlist;

// The stage data the shuttles draw and collide with.
enum class ShuttleItem : uint8_t {
    // The truck: its collision object (a node over a land collision model),
    // the body (stage 10), the chassis, the cab and the wrecked cab (stage
    // 12), the lamp (a node over a mesh model whose position is where the
    // lamp sits on the body), the wheel set, its texture list, the wrecked
    // cab's texture list and the four-piece table.
    TruckSolid,
    TruckBody,
    TruckChassis,
    TruckCab,
    TruckWreckedCab,
    TruckLamp,
    TruckWheels,
    TruckTexlist,
    TruckWreckedTexlist,
    TruckPieces,
    // The containers: each kind's collision object, model and texture list;
    // CONTA and CONTC also their container model (the model above is the
    // base platform) and twelve-piece table.
    QdContSolid,
    QdContModel,
    QdContTexlist,
    QdCont0Solid,
    QdCont0Model,
    QdCont0Texlist,
    QdContBSolid,
    QdContBModel,
    QdContBTexlist,
    ContASolid,
    ContABase,
    ContABox,
    ContATexlist,
    ContAPieces,
    ContCSolid,
    ContCBase,
    ContCBox,
    ContCTexlist,
    ContCPieces,
    ContBSolid,
    ContBModel,
    ContBTexlist,
    Count,
};
constexpr int kShuttleItemCount = int(ShuttleItem::Count);

// The stage module's look-ups, each checked on its side (null: a miss). A
// collision object is a node over a land collision model lying in the data;
// a model a mesh model; a node one over a mesh model; a piece table holds at
// least `rows` rows. A null function finds nothing.
struct ShuttleLooks {
    VxObject* (*solid)(ShuttleItem item);
    VxMeshModel* (*mesh)(ShuttleItem item);
    VxObject* (*node)(ShuttleItem item);
    VxTexlist* (*texlist)(ShuttleItem item);
    const CrashPiece* (*pieces)(ShuttleItem item, int32_t rows);
};
// The running stage's look-ups (null: none).
extern const ShuttleLooks* ShuttleStageLooks;

// The truck's record (velocity-work slot), one for both stages' trucks: the
// stage-10 truck leaves the bounce and the tilt at 0. 76 bytes in the 32-bit
// flavour: the 52-byte node, the offset, the wheel angle, the bounce speed
// and the tilt.
struct DockTruckWork {
    VxObject node;    // the collision object's copy in the dynamic list (model null: not solid)
    VxVector offset;  // the body from the placement point in the truck's axes (y: bounce, z: travel)
    int32_t wheel;    // the wheels' angle
    float bounceSpeed;
    int32_t tilt;
};
KORVALE_ASSERT_LAYOUT32(sizeof(DockTruckWork) == 52 + 12 + 4 + 4 + 4, "DockTruckWork is 76 bytes");
// A container's record (velocity-work slot): 64 bytes in the 32-bit flavour,
// the 52-byte node and the offset.
struct ContainerWork {
    VxObject node;
    VxVector offset;  // x for the x-axis kinds, z for the others
};
KORVALE_ASSERT_LAYOUT32(sizeof(ContainerWork) == 52 + 12, "ContainerWork is 64 bytes");

// Directions and counters.
constexpr uint8_t kShuttleForward = 1, kShuttleBackward = 2;
constexpr uint8_t kShuttleHitBit = 0x01;
constexpr int32_t kShuttleSettleFrames = 30;  // an end holds while the counter was at most this
constexpr uint8_t kTruckWreckDone = 100, kContainerBrokenDone = 60;
constexpr int32_t kTruckWreckTilt = -1456;  // -8 degrees
constexpr int32_t kShuttleScore = 20;
constexpr float kShuttleSpring = 0.6f, kShuttleDamping = 0.92f, kShuttleBounce = -0.6f;
constexpr float kTruckWheelTurn = 7.0f * kDegreesToAngleF;
// Sounds of the stages' effect tables.
constexpr int32_t kShuttleLeaveMinusSound = 0, kShuttleLeavePlusSound = 1, kShuttleEndSound = 2;
constexpr int32_t kTruckDriveSound = 0, kTruckBlastSound = 1, kTruckLandSound = 2;
constexpr int32_t kContainerHumSound = 4, kContainerBreakSound = 0x1010;
// The ground entry's attribute bits (the size class of the model's radius +
// 5 is or-ed in) and the near margins: the ground is live while a player is
// within the model's radius + 5 of its centre, + 15 for CONTA and CONTC.
constexpr uint32_t kShuttleEntryBits = 0x08000001u;
constexpr float kShuttleEntryMargin = 5.0f, kContainerBreakableNearMargin = 15.0f;

// The child collision object's box shapes (class mask 0x77).
extern const CollisionShape kTruckShape;
extern const CollisionShape kQdContShapes[1];
extern const CollisionShape kQdCont0Shapes[1];
extern const CollisionShape kQdContBShapes[1];
extern const CollisionShape kContAShapes[2];  // base, container
extern const CollisionShape kContCShapes[2];

// The loaders (the object lists' rows).
void TruckLoad10(Task* task);  // "TRUCK" of stages 10 and 57
void TruckLoad12(Task* task);  // "TRUCK" of stages 12 and 15
void QdContLoad(Task* task);   // "QDCONT" and "QDCONT_F"
void QdCont0Load(Task* task);  // "QDCONT0" and "QDCONT0_F"
void QdContBLoad(Task* task);  // "QDCONTB"
void ContALoad(Task* task);    // "CONTA"
void ContCLoad(Task* task);    // "CONTC"
void ContBLoad(Task* task);    // "CONTB"

void TruckExec10(Task* task);
void TruckExec12(Task* task);
void TruckDisplay10(Task* task);
void TruckDisplay12(Task* task);
// Stage 12 first keeps a wreck in the saved byte; both leave the dynamic
// list, clear the speed and free the record.
void TruckDestructor10(Task* task);
void TruckDestructor12(Task* task);
void ContainerExec(Task* task);
void ContainerDisplay(Task* task);
void ContainerDestructor(Task* task);

DockTruckWork* DockTruckWorkOf(const Task* task);
ContainerWork* ContainerWorkOf(const Task* task);
// The speed kept in the task's user-work slot.
float ShuttleSpeed(const Task* task);
