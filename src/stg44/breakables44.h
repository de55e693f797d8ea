// The remaining set-file objects of stages 44 and 50: the shutter "SHUT" and
// the crystal "ORE" that the hunter smashes, the throwable "PIC", the solid
// structures "ASHIBA", "DMK", "STAGE" / "STAGE_F", and the lit props "POLE",
// "PLANTER", "SL", "LINE", "FENCE".
//
// Each load first keeps to the placement's range (168,100 without a slot)
// and sets nothing up out of range.
//
// "SHUT": solid in both states; a hit by a collision partner of kind 19 opens
// it (20 points) and an opened shutter is drawn no more. The opened byte is
// the placement's saved byte, so a shutter opened earlier comes back open and
// undrawn, its body still solid.
// "ORE": the placement's saved byte counts the hits taken (0..2): one hit
// wobbles it, two (or one on a large crystal) break it (the stump's shape,
// 20 points, 15 shards); a crystal hit once, unloaded and reloaded keeps its
// hit.
// "PIC": the common pickable object (src/object/o_carry.h) with one of three
// looks; its range test uses its current position, so a carried one leaves
// range with its carrier.
//
// Models are the running stage's stage data (Stg44Data); a missing model
// draws as a plain box, said once.
#pragma once
#include <cstdint>

#include "src/kernel/task.h"

namespace stg44 {

constexpr int32_t kShutterOpenPoints = 20;
constexpr int32_t kShutterPartnerKind = 19;
constexpr float kShutterNear = 120.0f;
constexpr int32_t kOreBreakPoints = 20;
constexpr int32_t kOreCoolDown = 15;
constexpr int32_t kOreShards = 15;
constexpr float kOreWobbleKick = 2.0f;
constexpr int32_t kOreBreakSound = 3, kOreHitSound = 2;  // PlayBreakSound's kinds
constexpr float kScaffoldNear = 80.0f, kMarkNear = 22.0f;
constexpr float kLineRise = 150.0f;
constexpr uint32_t kPropDark = 0xFF101010u;  // (16, 16, 16)

void ObjectShut(Task* task);  // "SHUT"
void ShutExec(Task* task);
void ShutDisplay(Task* task);
void ShutDestructor(Task* task);

void ObjectOre(Task* task);  // "ORE"
void OreExec(Task* task);
void OreDisplay(Task* task);
void OreDestructor(Task* task);
// The crystal's hits (0..2), or -1 for a task that is none.
int32_t OreHits(const Task* task);
float OreWobbleAngle(const Task* task);

void ObjectPickable44(Task* task);  // "PIC"
void Pickable44Display(Task* task);
// PIC's look for its scale x: the integer part modulo 3 (0..2).
int32_t PickableLook44(float scaleX);

void ObjectScaffold(Task* task);  // "ASHIBA"
void ScaffoldExec(Task* task);
void ScaffoldDisplay(Task* task);
void ObjectDmark(Task* task);  // "DMK"
void DmarkExec(Task* task);
void DmarkDisplay(Task* task);
void SolidPropDestructor(Task* task);  // ASHIBA, DMK

void ObjectStage44(Task* task);  // "STAGE", "STAGE_F"
void Stage44PlatformDisplay(Task* task);

void ObjectPole(Task* task);  // "POLE"
void PoleDisplay(Task* task);
void ObjectPlanter(Task* task);  // "PLANTER"
void PlanterDisplay(Task* task);
void ObjectSignalLight(Task* task);  // "SL"
void SignalLightDisplay(Task* task);
void ObjectRisingLine(Task* task);  // "LINE"
void RisingLineExec(Task* task);
void RisingLineDisplay(Task* task);
float RisingLinePhase(const Task* task);
void ObjectFence(Task* task);  // "FENCE"
void FenceDisplay(Task* task);
// The fence field's u offset at frame F for its scale x: (int(scale x) x F) & 0x1FF.
int32_t FenceScroll(float scaleX, uint32_t frame);
// The props' range-and-collision exec (POLE, SL, FENCE).
void PropCollisionExec(Task* task);

}  // namespace stg44
