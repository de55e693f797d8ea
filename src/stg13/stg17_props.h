// Stage 17's road props: table props ("ROBJ", "POLEOBJ" and the pole's child
// prop) that pick one model row of a table whose display and hit handler are
// the program's own (by row, never from the data), the small and large sign
// boards ("SB_S", "SB_L"), the sand barrier ("BUFFER") that bursts into sand
// ("ObjectSand") and the fan ("FUN").
//
// The rows' models, texture lists, shapes, break records and the pole's child
// descriptors are stage data (Stg17Data's props group); the stage's init calls
// Stg17TakePropsData and its free Stg17ForgetPropsData. A row whose model is
// missing draws a plain box in its place (said once).
//
// For the module: the loads are ObjectRObj17 ("ROBJ"), ObjectPoleObj17
// ("POLEOBJ"), ObjectSbS17 ("SB_S"), ObjectSbL17 ("SB_L"), ObjectBuffer17
// ("BUFFER") and ObjectFun17 ("FUN").
#pragma once
#include <cstdint>

#include "platform/layout.h"
#include "port/vx_math.h"
#include "src/kernel/task.h"
#include "src/stagecommon/stage_execs.h"

struct VxObject;
struct VxTexlist;
struct CollisionShape;
struct CrashPiece;

// A break record (stage data, 32-bit layout).
struct RoadPropBreak {
    Ref32<VxTexlist> remainsTexlist;
    Ref32<VxObject> remainsTree;  // null: the broken prop disappears
    Ref32<const CrashPiece> pieces;
    uint32_t pieceCount;
    uint32_t hideRemains;  // set: a lamp-chase prop does not draw its remains
};
static_assert(sizeof(RoadPropBreak) == 20, "RoadPropBreak is 20 bytes");

// A pole's child descriptor (stage data): its place in the pole's frame, its
// scale and its load (kPoleChildLoadProp: the child prop; any other value
// loads nothing).
struct PoleChildDescriptor {
    float position[3];
    float scale[3];
    uint32_t load;
};
static_assert(sizeof(PoleChildDescriptor) == 28, "the child descriptor is 28 bytes");
constexpr uint32_t kPoleChildLoadProp = 0;
// The most children a pole makes: one bit of its saved byte each.
constexpr uint32_t kPoleChildMost = 8;

// The data of one model row (stage data, 32-bit layout): the row's flags, its
// texture list, tree, collision shapes, and its break record (or, for the
// pole, its child descriptors) with their count.
struct RoadPropLooks {
    uint32_t flags;
    Ref32<VxTexlist> texlist;
    Ref32<VxObject> tree;
    Ref32<const CollisionShape> shapes;  // null: no collision
    uint32_t shapeCount;
    Ref32<const void> breakRecord;  // RoadPropBreak, or PoleChildDescriptor rows
    uint32_t breakCount;
};
static_assert(sizeof(RoadPropLooks) == 28, "RoadPropLooks is 28 bytes");

// ModelObjectEntry::flags.
constexpr uint32_t kRoadPropKeepMatrix = 0x2;
constexpr uint32_t kRoadPropWholeTree = 0x4;
constexpr uint32_t kRoadPropPapers = 0x8;
constexpr uint32_t kRoadPropGlow = 0x10;  // lamp glows; the touch break's extra sound
constexpr uint32_t kRoadPropHidden = 0x8000;

// The three tables' rows.
constexpr uint32_t kRobjRows = 21;
constexpr uint32_t kPoleObjRows = 3;
constexpr uint32_t kPoleChildRows = 1;
// Papers thrown by a prop with the paper flag.
constexpr int32_t kRoadPropPapers8 = 8;
// Frames from the hit to the wreckage or the end.
constexpr uint16_t kRoadPropBreakFrames = 8;

// A prop's state (next-action byte) while breakable.
constexpr uint8_t kPropHit = 0x01;
constexpr uint8_t kPropHitByPlayer1 = 0x02;
constexpr uint8_t kPropBroken = 0x40;
constexpr uint8_t kPropWreckage = 0x80;
// A swung sign smokes until its count reaches this.
constexpr uint8_t kSignSmokeFrames = 60;

// The tables (rows built from the program's table and the stage data by
// Stg17TakePropsData; without it, rows with no model).
const ModelObjectTable* RobjTable17();
const ModelObjectTable* PoleObjTable17();
const ModelObjectTable* PoleChildTable17();
void Stg17TakePropsData();
void Stg17ForgetPropsData();

// The loads.
void ObjectRObj17(Task* task);
void ObjectPoleObj17(Task* task);
void ObjectPoleChild17(Task* task);
void ObjectSbS17(Task* task);
void ObjectSbL17(Task* task);
void ObjectBuffer17(Task* task);
void ObjectFun17(Task* task);
// The table props' destructor.
void RoadPropDestroy17(Task* task);

// The hit handlers.
void RoadPropAnimate17(Task* task, ObjectWork* object, const ModelObjectEntry* row);
void RoadPropSwing17(Task* task, ObjectWork* object, const ModelObjectEntry* row);
void RoadPropPairedBreak17(Task* task, ObjectWork* object, const ModelObjectEntry* row);
void RoadPropTouchBreak17(Task* task, ObjectWork* object, const ModelObjectEntry* row);
void RoadPropChildBreak17(Task* task, ObjectWork* object, const ModelObjectEntry* row);
void RoadPropChildSpawn17(Task* task, ObjectWork* object, const ModelObjectEntry* row);
// The displays.
void RoadPropDisplayPlain17(Task* task);
void RoadPropDisplaySwing17(Task* task);
void RoadPropDisplayBreakable17(Task* task);
void RoadPropDisplayLampChase17(Task* task);
void RoadPropDisplayChild17(Task* task);

// The swing of a sign: its angle (0..1) and speed (the aux and user slots).
float RoadPropSwingAngle(const Task* task);
float RoadPropSwingSpeed(const Task* task);

// The barrier's exec and display, the sand's set-up, exec and displays.
void Buffer17Exec(Task* task);
void Buffer17Display(Task* task);
void ObjectSand17(Task* task);
void Sand17Exec(Task* task);
void Sand17Display(Task* task);
void Sand17SortedDisplay(Task* task);
// The sand pile's size (the task's second spare word as a float).
float SandPileSize(const Task* task);
constexpr float kSandGrowth = 0.3f;
constexpr float kSandPileFull = 7.0f;
constexpr uint16_t kSandSettledFrames = 30;

// The fan's exec and display.
void Fun17Exec(Task* task);
void Fun17Display(Task* task);
