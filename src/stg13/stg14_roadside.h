// Stage 14's roadside models: static scenery placed through the object list:
// signs, barriers and lamps ("ROBJ", "ROBJ_M", "ROBJ_S"), poles with a
// scrolling message panel ("POLE"), arrow signs with chasing lamps ("ARROW",
// "ARROWH3"), the toll gate ("TOLLGATE"), the fork marker ("FORKED") and flat
// panels ("PANEL", stage 17's too). The family objects pick one model of a
// small family by the placement's angle X.
//
// Rows (the stage lists install these loads): "ROBJ", "ROBJ_M", "ROBJ_S" take
// ObjectRObj14; "POLE" ObjectPole14; "ARROW" ObjectArrow14; "ARROWH3"
// ObjectArrowH314; "TOLLGATE" ObjectTollGate14; "FORKED" ObjectForked14;
// "PANEL" ObjectPanel14 in stage 14 and ObjectPanel17 in stage 17.
#pragma once
#include <cstdint>

#include "platform/layout.h"
#include "src/kernel/task.h"

struct VxTexlist;
struct VxObject;
struct VxMeshModel;
struct CollisionShape;
struct LandTemplate;

// One model of a family as the stage data holds it: its texture list, its
// node tree (null: nothing is drawn), its collision shapes (null: none) and
// their count. A family is a counted table of these rows (a count word, then
// the rows); the family's own model count (kRoadFamilyModels) chooses the
// model, and a model past the table's rows has no tree and no shapes.
struct RoadModelRow {
    Ref32<VxTexlist> texlist;
    Ref32<VxObject> tree;
    Ref32<CollisionShape> shapes;
    uint32_t shapeCount;
};
static_assert(sizeof(RoadModelRow) == 16, "RoadModelRow is 16 bytes");

enum RoadModelFamilyId : uint8_t {
    kRoadFamilyObjects = 0,  // ROBJ, ROBJ_M, ROBJ_S
    kRoadFamilyPoles = 1,    // POLE
    kRoadFamilyArrows = 2,   // ARROW, ARROWH3
};
// The models of each family.
constexpr uint8_t kRoadFamilyModels[3] = {10, 3, 2};
// The most shapes a model may have.
constexpr uint32_t kRoadModelShapesMost = 64;

// The ROBJ model turned about X by angle Z as well.
constexpr uint32_t kRobjTiltedModel = 7;
// ARROWH3's action byte.
constexpr uint8_t kArrowH3Action = 255;

// The family's row of a model (null: the stage data has none), checked once
// for each data module: a row whose tree, texture list or shapes do not lie
// whole in the data module is left out and said once.
const RoadModelRow* RoadFamilyRow(uint8_t family, uint32_t model);
// The model of a family for the placement's angle X: (angle X & 255) modulo
// the family's model count.
uint32_t RoadFamilyModelIndex(uint8_t family, int32_t angleX);

// Loads.
void ObjectRObj14(Task* task);
void ObjectPole14(Task* task);
void ObjectArrow14(Task* task);
void ObjectArrowH314(Task* task);
void ObjectTollGate14(Task* task);
void ObjectForked14(Task* task);
void ObjectPanel14(Task* task);
void ObjectPanel17(Task* task);

// The family objects' exec (ARROWH3 the same without collision): range check,
// collision, and unless the objects are frozen a frame count in spare word 1
// that steps the 16-bit counter (mod 256) every 6 frames.
void RoadFamilyExec(Task* task);
void ArrowH3Exec(Task* task);
// The displays.
void RObjDisplay(Task* task);
void PoleDisplay(Task* task);
void ArrowDisplay(Task* task);

// The pole panel's texture V at its top edge for quad A (quad B adds 0.5).
float PolePanelV(uint16_t counter);
// The chasing lamps' levels at a frame (lamps 0, 1, 2).
void ArrowLampLevels(uint32_t frame, float levels[3]);
