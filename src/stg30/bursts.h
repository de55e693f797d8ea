// Burst debris ("ObjectBurst"): the blocks and fragments that break loose in
// stage 30's collapsing tunnel, tumble through the low gravity, bounce off
// walls, roll along the floor and burn out.
//
// Kind 0 is a large block that sheds smaller fragments towards player 0;
// kinds 1 to 3 are fragments, usually with a life. Bursts come from the set
// file (the "BURST" row: scale x the kind, only its two low bits counting;
// scale y the activation distance - 10; scale z the delay in frames after
// activation), from the stage's "BgExec" (the entrance block and the tube
// fragments) and from large blocks. The life is the 16-bit word after the
// ObjectWork flags (0: no limit). Each burst draws its own small dark shade
// on the ground below it: a 32 x 32 top-down picture rendered in the
// pre-display pass and thrown down as a projected point light.
//
// The record lives in the task's velocity-work slot; the task's second spare
// word counts the frames a fragment spent out of view.
#pragma once
#include <cstdint>

#include "platform/layout.h"
#include "port/vx_math.h"
#include "src/kernel/task.h"
#include "src/land/landcoll.h"
#include "src/object/topdown_target.h"

struct VxMeshModel;
struct VxTexlist;

constexpr int32_t kBurstKinds = 4;
constexpr int32_t kBurstShadeSize = 32;
constexpr int32_t kBurstBlinkFrames = 29;    // the life's last frames blink
constexpr int32_t kBurstUnseenFrames = 10;   // more than this out of view frees a fragment
constexpr float kBurstLeaveDepth = 7500.0f;  // player 0 below this z frees every burst
constexpr float kBurstGravity = 0.12f;
constexpr float kBurstWallNormal = 0.9f;
constexpr uint32_t kBurstNoBounceWall = 0x1000;
constexpr float kBurstShedChance = 0.03f;
constexpr float kBurstHopChance = 0.01f;
constexpr float kBurstHopSpeed = 3.0f;
constexpr float kBurstPlainRadius = 20.0f;  // a missing model's stand-in box

// The floor frame: the floor's origin and its pitch and yaw.
struct BurstFloorFrame {
    VxVector origin;
    int32_t pitch;
    int32_t yaw;
    int32_t zero;
};

struct BurstWork {
    VxMatrix orientation;
    int32_t spin[3];  // x, y, z: turned by each frame
    VxVector velocity;
    BurstFloorFrame floor;
    int32_t puffs;
    VxVector size;                   // the kind's half extents
    LandSurroundQuery surroundings;  // x-, x+, y-, y+, z-, z+
    int32_t nearTimer;
    int32_t delay;
    float damping;
    TopDownProjectionTarget shade;
};
KORVALE_ASSERT_LAYOUT32(sizeof(BurstWork) == 48 + 12 + 12 + 24 + 4 + 12 + 12 + 6 * 32 + 12 + 84,
                        "BurstWork keeps its fields in order");

// The burst's record (null when the task has none yet).
BurstWork* GetBurstWork(Task* task);
// The kind of a scale x: its truncation's two low bits (NaN and huge values
// defined by the project's float-to-int conversion).
int32_t BurstKindOf(float scaleX);
// The delay of a scale z in frames (truncated; NaN gives a delay that never
// runs out).
int32_t BurstDelayOf(float scaleZ);
// The per-kind tables.
VxVector BurstSize(int32_t kind);
float BurstDamping(int32_t kind);

// The live bursts (raised by the set-up, lowered by the destructor).
extern int32_t BurstCount;

// The load function of the "BURST" row and the exec given to bursts made at
// run time: runs the set-up (and retries next frame when it cannot).
void ObjectBurst(Task* task);
// Makes the record, the shade target and the collision shape, turns the
// orientation by the placement angles and finds the floor; true when the
// record could be made. Callers set the ObjectWork (position, angles,
// parameters, life) first and the velocity and action byte (1: active at
// once) after.
bool SetupObjectBurst(Task* task);
// Sets a made burst's velocity (nothing without a record).
void SetObjectBurstVelocity(Task* task, const VxVector& velocity);
void ObjectBurstExec(Task* task);
void ObjectBurstDisplay(Task* task);
void ObjectBurstShade(Task* task);
void ObjectBurstDestructor(Task* task);
// Finds the surfaces around the burst and its floor frame (nothing once a
// floor was found).
void UpdateBurstFloor(Task* task);

// The kinds' looks, from stage 30's finds: bursts belong to stage 30 alone
// (stage 40's list has no burst row and its backdrop task makes none).
VxMeshModel* BurstModel(int32_t kind);
VxTexlist* BurstTexlist(int32_t kind);
// The radius a burst of the kind draws and shades with (the model's bounding
// radius, or the plain box's).
float BurstModelRadius(int32_t kind);
