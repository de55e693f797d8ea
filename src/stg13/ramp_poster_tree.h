// The road stages' small fixtures: the solid jump ramp ("TJUMPDAI", stages 13
// and 14), the roadside trees whose crown turns to each view's camera
// ("TREEST", "TREESTNB"; stage 17's "TREEST"), and the flat posters drawn as
// one textured quad ("POSTER", "POSTERM", "POSTER3"; stage 14's "POSTER").
//
// Their models and texture lists are the stage's own data, looked up by the
// stage's init under names of ours (RoadFurnitureDataName, src/kernel/stage_data.h)
// and forgotten by its free. A stage without them still runs: a ramp without
// its node is not solid and a ramp or tree without a model draws nothing, a
// poster without its list draws nothing (each said once in the debug output).
#pragma once
#include <cstdint>

#include "platform/layout.h"
#include "port/vx_math.h"
#include "port/vx_object.h"
#include "src/kernel/task.h"

struct VxTexlist;
struct CollisionShape;

// The ramp's record in its task's velocity-work slot: its collision node (a
// copy of the stage's land-node template, angles and position from the
// placement), then the node's reference point (the model's centre placed).
struct JumpRampWork {
    VxObject node;
    uint32_t spare;
    VxVector centre;
};
KORVALE_ASSERT_LAYOUT32(sizeof(JumpRampWork) == 68, "JumpRampWork is 68 bytes");

// The ObjectWork kind byte of a jump ramp.
constexpr uint8_t kJumpRampKind = 24;
// The ramp's use, in its action byte and (2) its placement slot's saved byte.
constexpr uint8_t kJumpRampUnused = 0, kJumpRampStoodOn = 1, kJumpRampUsed = 2;
// The draw-control bits set around the ramp and poster draws.
constexpr uint32_t kFurnitureDrawControl = 0x2400;
// How far stage 13's trees are lifted above their placement.
constexpr float kStg13TreeLift = 1.1f;
// The posters' choice: stage 13 picks one of ten textures, stage 14 one of two.
constexpr int32_t kStg13PosterTextures = 10;
// The texture stage 13 draws translucent.
constexpr int32_t kStg13TranslucentPoster = 8;
// Stage 14's ramp stripe scrolls by -(frame x 38 & 0x1ff) in U.
constexpr int32_t kStg14StripeScrollStep = 38;

// One stage's models and lists (null: the data lacks it).
struct RoadFurnitureSet {
    VxObject* rampModel;   // drawn
    VxObject* rampNode;    // land-node template (its model a land collision model)
    VxObject* rampStripe;  // stage 14: the stripe part, drawn with a texture scroll
    VxTexlist* rampTexlist;
    VxObject* tree;  // the trunk; its first child the crown at its offset
    VxTexlist* treeTexlist;
    VxTexlist* posters;  // the posters' textures
    VxTexlist* poster3;  // "POSTER3"'s own list (first texture)
    bool texturesLoaded;
};
extern RoadFurnitureSet Stg13Furniture;
extern RoadFurnitureSet Stg14Furniture;
extern RoadFurnitureSet Stg17Furniture;

// Take a stage's data from the loaded data module (loading the posters'
// textures) and forget it again (releasing them).
void Stg13TakeFurnitureData();
void Stg13ForgetFurnitureData();
void Stg14TakeFurnitureData();
void Stg14ForgetFurnitureData();
void Stg17TakeFurnitureData();
void Stg17ForgetFurnitureData();

// The trunk's collision: one upright capsule.
extern const CollisionShape kTreeTrunkShape;

// The texture of a poster for its placement's scale Z: the integer part taken
// modulo `choices`, never negative (-4.5 with ten choices is 6).
int32_t PosterTextureIndex(float scaleZ, int32_t choices);
// Stage 14's choice: the integer part & 1.
int32_t Stg14PosterTextureIndex(float scaleZ);
// The size-class attribute bits of the ramp's dynamic collision for a model
// radius: the radius + 5 above 200 -> 1, above 100 -> 0x20000001, above 30 ->
// 0x40000001, else 0x60000001.
uint32_t JumpRampCollisionClass(float modelRadius);

// "TJUMPDAI": loads (stages 13 and 14), the shared exec, displays, destructor.
void ObjectJumpRamp(Task* task);
void ObjectJumpRamp14(Task* task);
void ObjectJumpRampExec(Task* task);
void ObjectJumpRampDisplay(Task* task);
void ObjectJumpRamp14Display(Task* task);
void ObjectJumpRampDestroy(Task* task);

// Trees: stage 13's with and without the trunk collision, stage 17's.
void ObjectTree(Task* task);
void ObjectTreeNoCollision(Task* task);
void ObjectTree17(Task* task);
void ObjectTreeDisplay(Task* task);
void ObjectTreeNoCollisionDisplay(Task* task);
void ObjectTree17Display(Task* task);
// The crown's turn about Y in view `view`: that view's camera Y angle less
// the tree's angle Y (16 bits).
int32_t TreeCrownTurn(int32_t view, int32_t treeAngleY);

// Posters: stage 13's plain, tinted ("POSTERM") and rotated ("POSTER3")
// posters, stage 14's.
void ObjectPoster(Task* task);
void ObjectPosterTinted(Task* task);
void ObjectPoster3(Task* task);
void ObjectPoster14(Task* task);
void ObjectPosterDisplay(Task* task);
void ObjectPosterTintedDisplay(Task* task);
void ObjectPoster3Display(Task* task);
void ObjectPoster14Display(Task* task);
