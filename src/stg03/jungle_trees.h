// The solid jungle trees of stages 3 and 4: "JO " and "JO_FAR" (both stages)
// and "JO2 " and "JO2_FAR" (stage 4). Each draws one of its stage's three
// tree kinds (the placement's scale x, truncated to a byte, above 2 taken as
// 2) and enters a land-pool copy of the kind's collision object into the
// dynamic collision list, switched on while a player is near (ObjectWork flag
// 0x100). The "_FAR" rows are the same trees kept over a larger range.
//
// The task: ObjectWork byte `character` = the kind; the velocity-work slot
// holds the land-pool node (null when the pool was empty: the tree is drawn,
// never solid); after the load the ObjectWork's scale holds the collision
// model's centre in the world; task spare word 0 = the stage (3 or 4).
#pragma once
#include <cstdint>

#include "port/vx_math.h"
#include "src/stg03/stg03_data.h"

struct Task;
struct ObjectWork;
struct LandObjectNode;
struct VxObject;

// Ranges (squared) of the trees' range tests: the placement slot's unload
// range (this without a slot) and the far rows'.
constexpr float kJungleTreeRangeSquared = 168100.0f;
constexpr float kJungleTreeFarRangeSquared = 2102500.0f;
// The near margins added to the collision radius.
constexpr float kJungleTreeMargin = 5.0f, kStg04TreeNearMargin = 15.0f;
// The display's lift of the draw model.
constexpr float kJungleTreeDrawLift = 0.5f;

// The kind of a placement scale x: truncated to a byte, above 2 taken as 2.
uint8_t JungleTreeKind(float scaleX);
// The land-pool node a tree (or log) keeps in its velocity-work slot, or null.
LandObjectNode* JungleLandNodeOf(const Task* task);

// Stage 3's loaders: "JO " and "JO_FAR".
void JungleTreeLoad(Task* task);
void JungleTreeFarLoad(Task* task);
// Stage 4's: "JO " and "JO_FAR" (scale x forced to 0: kind 0), "JO2 " and
// "JO2_FAR".
void Stg04TreeLoad(Task* task);
void Stg04TreeFarLoad(Task* task);
void Stg04Tree2Load(Task* task);
void Stg04Tree2FarLoad(Task* task);

void JungleTreeExec(Task* task);     // stage 3 near rows, margin 5
void JungleTreeFarExec(Task* task);  // far rows of both stages, margin 5
void Stg04TreeExec(Task* task);      // stage 4's "JO " and "JO2 ", margin 15
// The kind's draw model: with material flags 0x2400 (the kind's draw flag
// set) or without.
void JungleTreeDisplay(Task* task);
void JungleTreePlainDisplay(Task* task);
// Leaves the dynamic list, returns the node to the pool, clears the slot.
void JungleTreeDestructor(Task* task);

// ---- Helpers the trees, platforms, logs and the cliff share ----

// The size class of a dynamic entry by its collision model's radius: above 20
// none, above 10 0x20000000, above 3.0 0x40000000, else 0x60000000.
uint32_t JungleSizeClass(float radius);
// The item's collision object: a node over a land collision model lying whole
// in the data module (or the test's own record), else null (said once: the
// object is drawn but not solid).
VxObject* JungleSolid(Stg03Data item);
// A land-pool node holding a copy of `solid` (links cleared, flag bits
// `clearFlags` cleared), or null without a solid or with the pool empty (said
// once: the object is drawn but not solid).
LandObjectNode* JungleTakeLand(const VxObject* solid, uint32_t clearFlags);
// Enters the node in the dynamic list; a full list returns the node to the
// pool (the object is then drawn but not solid). Answers the node kept.
LandObjectNode* JungleEnterLand(Task* task, LandObjectNode* node, uint32_t attribute);
// Leaves the dynamic list and returns the node to the pool.
void JungleDropLand(Task* task, LandObjectNode* node);
// `local` placed by translate(position) and turns about z, y and x (zero
// angles skipped).
VxVector JunglePointZYX(const VxVector& position, const VxAngle3& angles, const VxVector& local);
// The object's flag 0x100 set while a player is within `radius` of `at`,
// cleared otherwise.
void JungleMarkNear(ObjectWork* o, const VxVector& at, float radius);
// Writes the frame's vertical move into the two carry records of the aux
// work (player 0 and 1).
void JungleWriteRide(Task* task, float dy);
// The texture list of the item when there is one.
void JungleSetTexlist(Stg03Data item);
// The item's mesh model drawn, or a plain box of half width `half` standing
// on the origin in its place.
void JungleDrawModel(Stg03Data item, float half);
