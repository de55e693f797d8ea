// Stage 5's walls, gravestones and carriable fruit (and stage 7's carried
// skull).
//
// Wall pieces ("PUMWALL", "PUMWALL_S", the two-part "PUMSASI") stand in the
// land's dynamic collision list like the model objects (model_colli.h), with
// extra attribute bits; they draw lit by the nearest point lights. The
// two-part wall's second part is a child task that never unloads by itself.
//
// A gravestone ("GRVSTONE") is solid through a dynamic entry and one shape;
// its top part sways. Placement angle x bit 0 chooses the second model set.
//
// The fruit ("PICPUM1") and stage 7's skull ("PIC") are carriable: the animal
// byte (placement angle z's low byte: chance in tenths in the high nibble,
// animal kind in the low one, mod 3) may free an animal on a placed fruit's
// first pick-up.
#pragma once
#include <cstdint>

#include "platform/layout.h"
#include "port/vx_math.h"
#include "port/vx_object.h"
#include "src/kernel/task.h"
#include "src/stagecommon/model_colli.h"

struct VxMeshModel;
struct VxTexlist;
struct VxChunkModel;

// ---- Wall pieces (the ModelColliWork record) ----
enum class WallPieceLook : uint8_t {
    kLit = 0,         // lit by the nearest point lights
    kLitControl = 1,  // the same with the graphics control bits 0x2400 set
};
// The set-up: ModelColliInit's, with `extraBits` OR-ed into the attribute.
void WallPieceInit(Task* task, const VxObject* collision, VxTexlist* texlist, VxMeshModel* drawModel,
                   uint32_t extraBits, WallPieceLook look);
void WallPieceExec(Task* task);
void WallPieceDisplay(Task* task);
void WallPieceDestructor(Task* task);
constexpr uint32_t kWallPairExtraBits = 0x20;

void ObjectPumWall(Task* task);  // "PUMWALL", "PUMWALL_S"
void ObjectPumSasi(Task* task);  // "PUMSASI"

// ---- Gravestone ----
struct GraveStoneWork {
    VxObject copy;  // placement position, angles (0, placement y, 0)
    VxMeshModel* base;
    VxObject* swing;  // the swinging part's node (its model a mesh model)
    VxTexlist* texlist;
    float lightRadius;
    uint8_t set;      // 0 or 1
    uint8_t entered;  // 1: the copy sits in the dynamic collision list
};
KORVALE_ASSERT_LAYOUT32(sizeof(GraveStoneWork) == 72, "GraveStoneWork is 72 bytes");
constexpr float kGraveNearMargin = 5.0f;
constexpr float kGraveDefaultLightRadius = 60.0f;
// The sway angle at stage frame F for the phase: trunc(vxSin((phase + F) x
// 2560) x 3 x 182.04445).
int32_t GraveStoneSway(uint16_t phase, uint32_t frame);
void GraveStoneLoad(Task* task);  // "GRVSTONE"
void GraveStoneExec(Task* task);
void GraveStoneDisplay(Task* task);
void GraveStoneDestructor(Task* task);

// ---- Carriable fruit and skull ----
// The model in the user-work slot and the texture list in the first spare
// word (both borrowed from the stage data); the ObjectMoveWork in the aux-work
// slot; the animal byte in the ObjectWork's fourth byte.
constexpr float kFruitFloorRestitution = 0.39f;
constexpr float kFruitAnimalRise = 3.0f;
void CarryFruitLoad(Task* task);  // "PICPUM1"
void CarrySkullLoad(Task* task);  // stage 7's "PIC"
void CarryFruitExec(Task* task);
void CarryFruitDisplay(Task* task);
void CarrySkullDisplay(Task* task);
void CarryFruitDestructor(Task* task);
