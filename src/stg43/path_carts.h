// Stage 43's path carts and the walker's final jump.
//
// The stage's cart manager ("ObjSetManExec") keeps two carts as its children.
// A cart waits at the start of its path (kind 1, 20-byte points); when the
// walker (player 0) stands on it, 65 frames of boarding seat him (effects 0,
// 1 and 2 at frames 0, 30 and 65) and the cart rolls along its path with a
// slope-and-drag speed law held to 3.5 .. 13.0, until a sample taken past the
// far end stops it. Cart 0 then lets the walker go after its ride counter has
// run out; cart 1 throws him at once when he stands on it at the end, in the
// computed jump "ObjectGrimboltJump" to a fixed landing point.
//
// Zones ("DRILLCOL") set a target speed for the cart or release the drill
// chaser as the cart's child; the drill follows the cart's path with the
// same walk (StepCartPath).
//
// A path of another kind or of fewer than 3 points is not followed (the
// extension past the ends reads the third point from either end); a segment
// of length 0 counts as passed.
#pragma once
#include <cstdint>

#include "platform/layout.h"
#include "port/vx_math.h"
#include "port/vx_object.h"
#include "src/kernel/task.h"

struct PathRecord;

namespace stg43 {

// ---- The path walk

// A path's point as the walk reads it, at an index that may lie before the
// first point or past the last: past an end the point lies 100 units per
// index out along the line from the third point from that end through the
// end point (angles of the end point, beyond 1).
struct CartPathSample {
    VxVector position;
    int32_t angleX, angleZ;
    int32_t beyond;
};
// False for a path that is not followed (null, kind other than 1, fewer than
// 3 points, no points).
bool CartPathFollowed(const PathRecord* path);
CartPathSample GetPathPointExtended(const PathRecord* path, int32_t index);
// Walks the path from (index, fraction) by the signed distance, segment by
// segment; position, chord (end minus start of the segment; may be null) and
// the angles interpolated between the segment's samples. Returns 1 when a
// sample was taken beyond an end; 0 and nothing changed for a path that is
// not followed or a distance that is no number.
int32_t StepCartPath(const PathRecord* path, int32_t* index, float* fraction, float distance, VxVector* position,
                     VxVector* chord, int32_t* angleX, int32_t* angleZ);

// ---- The carts

constexpr int kCartCount = 2;
constexpr int32_t kCartBoardFrames = 65;
constexpr int32_t kCartBoardBarsFrame = 30;
constexpr int32_t kCartCoolDown = 120;
constexpr float kCartMinSpeed = 3.5f, kCartMaxSpeed = 13.0f;
// Cart states (ObjectWork byte 0).
enum : uint8_t { kCartWaiting = 0, kCartRiding = 1, kCartArrived = 2, kCartFinished = 4 };
// ObjectWork byte 3 bit 0: the rider is seated and the cart drives him.
constexpr uint8_t kCartSeatedBit = 0x01;
// Walker requests: seated (held where the cart puts him), and stand.
constexpr uint8_t kWalkerSeated = 9, kWalkerStand = 15;
// The landing point of the final jump.
constexpr VxVector kJumpTarget = {3550.0f, -1570.0f, 29690.0f};

// The cart's record (its velocity-work slot).
struct PathCartWork {
    VxObject body;  // from the stage's cart template; the dynamic collision node
    float fraction;
    int32_t index;
    float speed;
    int32_t coolDown;
    int32_t rideCounter;
    float flash;
    uint32_t collided;  // 1 while the body is in the dynamic collision list
};
KORVALE_ASSERT_LAYOUT32(sizeof(PathCartWork) == 80, "PathCartWork is 80 bytes");

// 1 while the cart is seated-riding or riding out, else 0 (read by the gates).
extern int32_t CartInMotionFlags[kCartCount];
// The cart manager ("ObjSetManExec"), while it lives.
extern Task* CartManagerTask;

// The manager's exec: the two carts as its children whenever it has none.
void CartManagerExec(Task* task);
// The cart's load, exec, display and destructor.
void ObjectPathCart(Task* task);
void PathCartExec(Task* task);
void PathCartDisplay(Task* task);
void PathCartDestructor(Task* task);
// The cart's record (null when it has none) and the path it runs on (its
// task's last word).
PathCartWork* CartWorkOf(Task* cart);
const PathRecord* CartPathOf(const Task* cart);
// The cart task of cart 0 or 1 under the manager, or null.
Task* FindCart(int32_t cart);
// The stage's two cart paths (set by the module from the stage's path list;
// null: that cart does not run).
extern const PathRecord* CartPaths[kCartCount];

// ---- Drill zones ("DRILLCOL")

// Zone: position centre, scale x radius, scale y drill delay (frames), scale z
// target speed, angle x bit 0: 0 releases the drill, 1 sets the target speed.
void ObjectDrillCol(Task* task);
void RemoveDrillZone(Task* task);
// The first listed zone (newest first) whose centre lies closer than its
// radius, or null.
Task* FindDrillZone(const VxVector& position);
// The first zone of the list (each zone's next is in its task's spare[0]).
extern Task* DrillZoneList;

// ---- The final jump ("ObjectGrimboltJump")

struct GrimboltJumpWork {
    int32_t pitch;
    int32_t heading;
    float vx, vy, vz;
    int32_t riseFrames;
    int32_t fallFrames;
    int32_t totalFrames;
    int32_t player;
    int32_t t;
    float gravity;  // the player's gravity parameter at the first exec
};
KORVALE_ASSERT_LAYOUT32(sizeof(GrimboltJumpWork) == 44, "GrimboltJumpWork is 44 bytes");

// Creates the jump at `start` toward kJumpTarget (level 2), or null.
Task* StartGrimboltJump(const VxVector& start);
void GrimboltJumpExec(Task* task);
void GrimboltJumpDestructor(Task* task);

// Clears the carts' and zones' globals (module init and free).
void ResetPathCarts();

}  // namespace stg43
