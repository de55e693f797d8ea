// Stage 8's floor objects: the sliding container ("CONT"), the fixed
// furniture ("DOBJF", five variants) and the fixed platform ("STAGE"). All
// three are solid ground through a world-placed copy of their collision model
// in the land's dynamic collision list, live only while a player is near
// (ObjectWork flag 0x100), and all follow the stage's floor rule: while
// viewport 0's camera eye is on the other floor (the floors meet at y -210)
// the object is neither drawn (its ObjectWork fourth byte 0) nor solid.
//
// The container slides along its local x axis by its placement: scale x is
// the half travel d, scale y the speed v. A slide takes h = trunc |2d / (v +
// 0.1)| frames from -d to +d, then the container springs at that end for 30
// frames and slides back the same way: a cycle of 2 (h + 30) frames on the
// stage's frame counter, half a cycle late with bit 0 of the X angle. A
// negative speed makes a container that stands at its placement (no timing
// is worked out at all) and has no collision child. Riders are carried by the
// two carry records of its aux work (players 0 and 1), both given the frame's
// displacement of the container.
#pragma once
#include <cstdint>

#include "platform/layout.h"
#include "port/vx_math.h"
#include "port/vx_object.h"
#include "src/kernel/task.h"

struct VxMeshModel;
struct VxTexlist;
struct CollisionShape;

// ---- The floor rule ----
// The floor rule on an object at its position (the floors and viewport 0's
// camera as src/stg08/stg08.h tells them): the fourth byte 1 while the camera
// is on the object's floor; else 0, and flag 0x100 cleared. True while
// active.
bool Stg08ApplyFloorRule(ObjectWork* o);
// Whether a height lies on the lower floor (at or below the split).
bool Stg08OnLowerFloor(float y);

constexpr uint16_t kStg08NearFlag = 0x100;

// ---- CONT ----
// The record in the velocity-work slot: the collision copy placed in the
// world, and the slide offset point (x along the slide, in the container's
// turned frame).
struct ContWork {
    VxObject copy;  // model null: the container is not solid
    VxVector offset;
};
// 68 bytes with a 56-byte model object; the project's object is 52.
KORVALE_ASSERT_LAYOUT32(sizeof(ContWork) == 64, "ContWork is 64 bytes");

constexpr uint8_t kContGoingOut = 0;
constexpr uint8_t kContComingBack = 2;
constexpr int32_t kContEndFrames = 30;  // frames at each end
constexpr float kContSpeedMargin = 0.1f;
constexpr float kContBounce = -0.6f;
constexpr float kContSpring = 0.5f;
constexpr float kContDamping = 0.95f;
// A slide longer than this (a huge distance or a tiny speed from a placement)
// is cut to it, so that the cycle stays a sound frame count.
constexpr int32_t kContLongestSlide = 1 << 20;
constexpr uint32_t kContEntryBits = 0x08000001u;
constexpr float kContEntryMargin = 5.0f;
// The collision child's box (its sizes are ours): 60 long along the slide,
// 36 high and 36 deep, standing on the container's origin, its top kept a
// little under the container's roof so that it does not shove riders.
extern const CollisionShape kContChildShape;

void ContLoad(Task* task);  // "CONT"
void ContExec(Task* task);
void ContDisplay(Task* task);
void ContDestructor(Task* task);  // removes the entry, frees the record, clears the speed slot
ContWork* ContWorkOf(const Task* task);
// The end spring's speed (a plain float in the user-work slot).
float ContSpringSpeed(const Task* task);
// The frames of one slide for a distance and a non-negative speed.
int32_t ContSlideFrames(float distance, float speed);

// ---- DOBJF ----
// A furniture variant (44 bytes on the 32-bit build). The table is compiled;
// its texture lists, meshes and collision objects are stage data, looked up
// again at each load.
struct DobjfVariant {
    uint32_t flags;  // bit 3: the shapes come twice, the second set switched off
    VxTexlist* texlist;
    VxMeshModel* mesh;
    const VxObject* solid;  // the collision object, or null
    const CollisionShape* shapes;
    int32_t shapeCount;
    TaskCallback display;
    TaskCallback callback;  // run by the exec in place of the collision registration, or null
    uint32_t spare[3];
};
KORVALE_ASSERT_LAYOUT32(sizeof(DobjfVariant) == 44, "DobjfVariant is 44 bytes");
constexpr uint32_t kDobjfShapesTwice = 0x8;
constexpr int32_t kDobjfVariantCount = 5;
// Stage 8's variants (flags 1, no shapes, DobjDisplay, no callback).
extern DobjfVariant DobjfVariants[kDobjfVariantCount];

// The record in the user-work slot.
struct DobjfWork {
    VxObject copy;
    VxVector centre;  // the collision model's centre in the world
};
KORVALE_ASSERT_LAYOUT32(sizeof(DobjfWork) == 64, "DobjfWork is 64 bytes");
constexpr float kDobjfMargin = 15.0f;
constexpr uint32_t kDobjfEntryBits = 0x01u;

void DobjfLoad(Task* task);  // "DOBJF"
// The set-up over a variant table of `count` rows (the velocity-work slot
// points at the table from here on). False out of memory (nothing changed).
bool DobjSetup(Task* task, DobjfVariant* table, int32_t count);
void DobjExec(Task* task);
void DobjDisplay(Task* task);
void DobjDestructor(Task* task);
DobjfWork* DobjfWorkOf(const Task* task);
// The task's variant row (null before its set-up).
const DobjfVariant* DobjfVariantOf(const Task* task);

// ---- STAGE ----
// The platform's record: its collision copy alone, in the velocity-work slot.
constexpr float kStagePlatformEntryMargin = 5.0f;
constexpr float kStagePlatformNearMargin = 15.0f;
constexpr uint32_t kStagePlatformEntryBits = 0x01u;

void StagePlatformLoad(Task* task);  // "STAGE"
void StagePlatformExec(Task* task);
void StagePlatformDisplay(Task* task);
void StagePlatformDestructor(Task* task);
VxObject* StagePlatformCopyOf(const Task* task);

// The plain boxes drawn for missing models (ARGB).
constexpr uint32_t kContPlainColour = 0xFF3C6E9Au;
constexpr uint32_t kDobjfPlainColour = 0xFF8A6A48u;
constexpr uint32_t kStagePlatformPlainColour = 0xFF707880u;
