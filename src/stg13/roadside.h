// Stage 13's road-side furniture and sound points: props that take one model
// of a table ("ROADOBJ", "SIGNS" and "SIGNS_F"), the siren ("SE_PATCAR")
// whose pitch follows the camera's approach, and the wind ("SE_KAZE") around
// player 0 inside its box.
#pragma once
#include <cstdint>

#include "platform/layout.h"
#include "src/kernel/task.h"

struct VxTexlist;
struct VxObject;
struct CollisionShape;

// The rows come from the stage data, so their display and hook words are
// never called as code: the display word picks one of the program's three
// displays (RoadsideDisplayKind), and a row hook is not run (no row has one):
// the collision is registered instead.
enum RoadsideDisplayKind : uint32_t {
    kRoadsideNoDisplay = 0,
    kRoadsideDisplayPlain = 1,
    kRoadsideDisplayOffset = 2,
    kRoadsideDisplayStretched = 3,
};
struct RoadsideModel {
    uint32_t flags;
    Ref32<VxTexlist> texlist;
    Ref32<VxObject> object;
    Ref32<CollisionShape> shapes;  // null: none
    uint32_t shapeCount;
    uint32_t display;  // RoadsideDisplayKind; any other value: not drawn
    uint32_t hook;     // not run
};
struct RoadsideModelTable {
    Ref32<RoadsideModel> rows;
    uint32_t count;
};
static_assert(sizeof(RoadsideModel) == 28, "RoadsideModel is 28 bytes");
static_assert(sizeof(RoadsideModelTable) == 8, "RoadsideModelTable is 8 bytes");

// RoadsideModel::flags.
constexpr uint32_t kRoadsideKeepMatrix = 0x2;
constexpr uint32_t kRoadsideDrawControl = 0x20;  // drawn with the draw-control bits 0x2400
constexpr uint32_t kRoadsideHidden = 0x8000;
constexpr uint32_t kRoadsideDrawControlBits = 0x2400;
// Most rows a table may have.
constexpr uint32_t kRoadsideTableCapacity = 256;

// The stage's two tables (null: none); the stage's init takes them from the
// stage data, checked (1 to 256 rows): a table that fails is left out and
// said once in the debug output.
extern const RoadsideModelTable* RoadObjTable;
extern const RoadsideModelTable* SignsTable;
// Whether the parts of a road-side model (stage 13's rows, stage 14's
// families) lie whole in the data module: its texture list, every node of its
// tree, and at most `shapesMost` collision shapes. Null parts pass.
bool RoadModelPartsInModule(const VxTexlist* texlist, const VxObject* tree, const CollisionShape* shapes,
                            uint32_t shapeCount, uint32_t shapesMost);
void Stg13TakeRoadsideData();
void Stg13ForgetRoadsideData();

// Loads of "ROADOBJ" and "SIGNS"/"SIGNS_F"; the props' exec and destructor.
// A prop whose table is missing or has no rows loads no model: it only keeps
// to its range.
void ObjectRoadObj(Task* task);
void ObjectSigns(Task* task);
void RoadsidePropExec(Task* task);
void RoadsidePropDestroy(Task* task);
// The row of a prop (null when none).
const RoadsideModel* RoadsidePropRow(const Task* task);
// The three displays: the object as it is, moved by (1.5, 0, 0), and its root
// model stretched by (1, s, s) with s = scale Y + 1.
void RoadsideDisplayPlain(Task* task);
void RoadsideDisplayOffset(Task* task);
void RoadsideDisplayStretched(Task* task);

// The siren and the wind.
void ObjectSePatcar(Task* task);
void SePatcarExec(Task* task);
// The siren's pitch for the camera's change of distance in one frame.
int32_t SirenPitch(float change);
void ObjectSeKaze13(Task* task);
