// Solid scenery of stages 5 to 7: large placed models that players walk on and
// collide with as if they were land. Instead of collision shapes each enters a
// world-placed copy of its collision model object into the land's dynamic
// collision list (AddDynamicCollision), switches ObjectWork flag 0x100 on only
// while a player is near, and removes its entry in its destructor.
//
// One shared set-up, exec, display and destructor serve every such object;
// each loader only names its collision object, texture list and draw model
// (stage data). The helpers below (size class, world placement) also serve the
// spinners, walls and machines built on the same record.
#pragma once
#include <cstdint>

#include "platform/layout.h"
#include "port/vx_math.h"
#include "port/vx_object.h"
#include "src/kernel/task.h"

struct VxMeshModel;
struct VxTexlist;

// How a model object is drawn (and, with it, which stage's rules it follows).
enum class ModelColliDisplay : uint8_t {
    kStage6 = 0,     // graphics control bits 0x2400 around the draw, no viewport test
    kLandStyle = 1,  // stage 7: viewport test, control bits 0x2400 around the draw
    kPlain = 2,      // stage 7: viewport test, a plain draw
};

// The record in the velocity-work slot (an AllocTagged block).
struct ModelColliWork {
    VxObject copy;    // the collision object placed in the world
    float centre[3];  // the model's bounding centre in the world
    VxTexlist* texlist;
    VxMeshModel* drawModel;  // null: not drawn (or the plain box, see `plain`)
    uint8_t display;         // ModelColliDisplay
    uint8_t removable;       // 1: a set second spare word removes the object (stage 7)
    uint8_t entered;         // 1: the copy sits in the dynamic collision list
    uint8_t plain;           // 1: the data lacked the draw model; a plain box stands in
};
KORVALE_ASSERT_LAYOUT32(sizeof(ModelColliWork) == 76, "ModelColliWork is 76 bytes");

// Dynamic-collision attribute from r = bounding radius + margin: above 20 the
// size class 0, above 10 class 1 (0x20000000), above 3.0 class 2 (0x40000000),
// else class 3 (0x60000000), OR-ed with `bits` (bit 0 solid and the caller's).
uint32_t ModelColliSizeAttribute(float r, uint32_t bits);

// Copies `source` into `copy` placed by the task's placement: flag bits 0 and 1
// cleared, angles = the placement's, position carried by the placement matrix
// (translate to the placement position, rotate about z, y, x; zero angles
// skipped). `centre` (may be null) receives the model's bounding centre in
// the world. The copy's model is null when `source`'s is.
void ModelColliPlaceCopy(const Task* task, const VxObject* source, VxObject* copy, float centre[3]);

// Set-up of a model object. `collision` may be null or model-less (nothing
// entered: not solid); `drawModel` may be null (not drawn). Out of range the
// task is told to go (CheckRangeOut); without memory it stays on its loader.
// The record is the task's velocity work from here on.
void ModelColliInit(Task* task, const VxObject* collision, VxTexlist* texlist, VxMeshModel* drawModel,
                    ModelColliDisplay display);
void ModelColliExec(Task* task);
void ModelColliDestructor(Task* task);
// The set-up's parts that model objects and wall pieces share. Attach: a
// cleared record in the velocity-work slot (what the slot held is freed)
// holding the texture list and draw model; null without memory, the task
// untouched. Enter: places a copy of `collision` and enters it into the
// dynamic collision list, its attribute from the copy's radius and the near
// margin with bit 0 (solid) and `extraBits`; nothing is entered for a null or
// model-less `collision`, and a full list leaves the object drawn but not
// solid.
ModelColliWork* ModelColliAttach(Task* task, VxTexlist* texlist, VxMeshModel* drawModel);
void ModelColliEnter(Task* task, ModelColliWork* w, const VxObject* collision, uint32_t extraBits);
// The execs' nearness test: flag 0x100 set while a player is within the
// copy's radius and the near margin of the model's centre, cleared otherwise
// (untouched without an entered copy model).
void ModelColliMarkNear(ObjectWork* o, const ModelColliWork* w);
void ModelColliDisplayStage6(Task* task);
void ModelColliDisplayLandStyle(Task* task);
void ModelColliDisplayPlain(Task* task);
// Installs the display of the record's kind: the loaders call it for a model
// the data lacks, so that the plain box stands in.
void ModelColliShowPlainBox(Task* task);

// ---- Loads of the object-list rows ----
void ObjectMoasiba(Task* task);   // "MOASIBA", "MOASIBAF" (stage 6)
void ObjectRailObjA(Task* task);  // "RAILOBJA" (stage 6)
void ObjectMiFrame(Task* task);   // "MIFRAME" (stage 7)
void ObjectMiLift(Task* task);    // "MILIFT" (stage 7)
void ObjectMiBar(Task* task);     // "MIBAR" (stage 7)
void ObjectMiWood(Task* task);    // "MIWOOD" (stage 7)
void ObjectMiWoodY(Task* task);   // "MIWOODY" (stage 7)
