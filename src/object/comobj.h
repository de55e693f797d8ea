// Common object set-up: one call turns a placed object's task into a drawn,
// colliding, range-checked object, with shared execs, displays and the slot-
// clearing destructor; helper children for collision-only parts, land objects
// (solids that characters stand on, through the dynamic collision list) and
// turned collision boxes.
//
// The state byte (ObjectWork action byte) holds the set-up flags: bit 0 full
// rotation, bit 1 extra material flags 0x2400 while drawing, bit 2 range check
// at set-up and in every exec, bit 7 the land entry follows nearness. While the
// word after the flags is non-zero the shared execs register no collision.
#pragma once
#include <cstdint>

#include "platform/layout.h"
#include "port/vx_math.h"
#include "port/vx_object.h"
#include "src/kernel/task.h"

struct CollisionShape;
struct VxTexlist;
struct VxChunkModel;
struct VxMeshModel;

constexpr uint8_t kComObjFullRotation = 0x01;
constexpr uint8_t kComObjExtraMaterial = 0x02;
constexpr uint8_t kComObjRangeCheck = 0x04;
constexpr uint8_t kComObjLandFollowsNearness = 0x80;
constexpr uint32_t kComObjMaterialFlags = 0x2400;

// A land object's template: the node copied as the solid's pose, and the word after it.
struct LandTemplate {
    VxObject object;
    uint32_t word;
};

// The land object record in the task's user-work slot.
struct LandObjectRecord {
    VxObject object;
    uint32_t word;
    VxVector worldCentre;
    VxTexlist* texlist;  // for the land object's own display, else null
    VxMeshModel* model;  // for the land object's own display, else null
    uint32_t attributes;
};
KORVALE_ASSERT_LAYOUT32(sizeof(LandObjectRecord) == 80, "LandObjectRecord is 80 bytes");

// 1, or 0 when flag bit 2 is set and the object is already out of range.
int32_t SetupComObject(uint32_t flags, Task* task, VxTexlist* texlist, VxChunkModel* model,
                       const CollisionShape* shapes, int32_t count);
void ComObjExec(Task* task);
void ComObjDisplay(Task* task);
void ComObjDisplayY(Task* task);
void ComObjDisplayMesh(Task* task);
void ComObjDisplayMeshY(Task* task);
// The display of common objects with a mesh model (the model in the
// velocity-work slot, its texture list in the aux-work slot): translate; with
// bit 0 of the action byte rotate Z then X; rotate Y; epDrawModel, the
// material flags word gaining 0x2400 while bit 1 is set.
void ComObjectMeshDisplay(Task* task);
// Makes the task itself a dynamic land object from a copy of the node (flags
// bits 0 and 1 cleared and 0x10 set, links cleared, the task's position and Y
// angle, X and Z angles too with flag bit 0), its attribute by the collision
// model's radius (LandObjectAttributes) or-ed with the extra bits, kept in a
// record of the user-work slot and entered in the dynamic collision list.
// The task's exec and display are left as they are; its destructor becomes
// ReleaseLandObject (which removes the entry and clears the slot). 0 without
// a node or memory.
int32_t AttachLandObject(Task* task, const VxObject* node, uint32_t flags, uint32_t extraAttributes);
// Clears the model and texture-list slots so that FreeTask does not free them.
void ComObjDestructor(Task* task);
Task* CreateChildCollisionObject(Task* parent, const CollisionShape* shapes, int32_t count, uint32_t flags);

// The attribute flags of a land entry for a model of this radius: solid, and
// the size class of radius + 15 in bits 29-30.
uint32_t LandObjectAttributes(float radius);
int32_t SetupLandObject(Task* task, VxTexlist* texlist, VxMeshModel* model, const CollisionShape* shapes, int32_t count,
                        const LandTemplate* templ, uint32_t flags);
Task* CreateChildLandObject(uint32_t flags, Task* parent, const LandTemplate* templ);
Task* CreateChildLandObjectEx(Task* parent, const LandTemplate* templ, uint32_t extraAttributes);
// A land object from the data's box template, drawn with the data's land
// object texture list: state 6 (extra material flags, range check), Y angle
// only. 0 when out of range, without memory or when the data lacks the box.
int32_t SetupPresetLandObject(Task* task, VxMeshModel* model);
// A child land object at the given pose (scale from the parent) from the
// data's cylinder template, turned by all three angles; null when the child
// cannot be made or the data lacks the cylinder.
Task* CreateChildLandCylinder(const VxVector* position, const VxAngle3* angles, Task* parent);
// The same from a template of the caller's (stage 40's cylinder body), its
// node checked by the caller; null without a template.
Task* CreateCylinderLandChild(const VxVector* position, const VxAngle3* angles, Task* parent,
                              const LandTemplate* templ);
// The data's land template, or null when the module lacks it, it lies outside
// the module or its node or collision model is not sound.
const LandTemplate* FindLandTemplate(bool cylinder);
void LandObjectExec(Task* task);
void LandObjectDisplay(Task* task);
void LandObjectDisplayY(Task* task);
void ReleaseLandObject(Task* task);

// A child collision box turned by the angles, 30 units in front of the parent
// along the turned -Z; its scale is the turned box size, per axis made positive.
Task* CreateChildCollisionBox(Task* parent, const VxAngle3* angles, const VxVector* size);
void CollisionBoxExec(Task* task);

// A copy of the data module's collision template `name` posed at `at` with
// `angles`: unit scale, no links, its draw flags cleared. False when the data
// lacks it (or it holds no model).
bool TakeStageSolid(VxObject* solid, const char* name, const VxVector& at, const VxAngle3& angles);
// Makes `out` a lone copy of `from` (no child or sibling, the two low flag
// bits clear) placed at `at` with `angles`; its scale is the copy's.
void PlaceLoneNodeCopy(VxObject* out, const VxObject& from, const VxVector& at, const VxAngle3& angles);
// The data module's model `name` drawn at the current matrix; false when the
// data lacks it.
bool DrawStageChunkModel(const char* name);
// The size class of a solid of that radius entered as dynamic collision
// (above 200, 100, 30 or not), over the entry's own `flags` bits.
uint32_t SolidSizeAttributes(float radius, uint32_t flags);
// Turns the 16-bit `angle` toward `want` by at most `step` the short way;
// true when it got there.
bool TurnAngleToward(int32_t* angle, int32_t want, int32_t step);
