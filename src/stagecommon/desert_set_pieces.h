// The set pieces of the desert stages (stage 21's sands, stage 23's
// compound; stage 48 places the compound's): fences (FENCE) and fence
// corners (CORNER), waving and wall flags (HATA, HATA2) of both; the sands'
// flag stand (HATADAI), tilted column (PILLAR2), gate (PILLAR3), solid
// column (PILLAR4) and gravestone (GRAVE); the compound's column (PILLAR),
// fixed blocks of five heights (KOTEIDAI), mats (MAT), weeds (WEED) and the
// oil derrick arm that nods endlessly (OIL).
//
// Placement: position; angle y the facing; k = scale x + 1 the size;
// |scale z| (whole part, through the project's float-to-int conversion, the
// remainder taken unsigned) picks a variant where there are two. A fence's
// scale y is its segment count n (|n| segments 50 apart, toward -x when
// negative; at most 64 are drawn); the derrick's scale y + 1 is its speed.
//
// Task records: the ObjectWork (character = the stage); the first spare
// word a flag's phase (0 to 89) or the derrick's frame; PILLAR4's land node
// in the user-work slot (freed and the slot cleared by its destructor).
#pragma once
#include <cstdint>

#include "src/kernel/task.h"

namespace desertprops {

// The most fence segments drawn.
constexpr int32_t kFenceMostSegments = 64;
constexpr float kFenceSpacing = 50.0f;
// The flags' frame counts.
constexpr uint32_t kFlagFrames = 90, kFlagHalfSpeedFrames = 74;
// KOTEIDAI's heights by (whole |scale z|) mod 5.
constexpr int32_t kFixedBlockHeights = 5;

// Loaders.
void ObjectFenceSands(Task* task);
void ObjectFenceCompound(Task* task);
void ObjectCornerSands(Task* task);
void ObjectCornerCompound(Task* task);
void ObjectHataSands(Task* task);
void ObjectHataCompound(Task* task);
void ObjectHata2Sands(Task* task);
void ObjectHata2Compound(Task* task);
void ObjectHatadai(Task* task);
void ObjectPillar2(Task* task);
void ObjectPillar3(Task* task);
void ObjectPillar4(Task* task);
void ObjectGrave(Task* task);
void ObjectColumn(Task* task);  // the compound's PILLAR
void ObjectKoteidai(Task* task);
void ObjectMat(Task* task);
void ObjectWeed(Task* task);
void ObjectOil(Task* task);

void FenceDisplay(Task* task);
void CornerDisplay(Task* task);
void HataDisplay(Task* task);
void Hata2Display(Task* task);
void HatadaiDisplay(Task* task);
void Pillar2Display(Task* task);
void Pillar3Display(Task* task);
void Pillar4Exec(Task* task);
void Pillar4Display(Task* task);
void GraveDisplay(Task* task);
void ColumnDisplay(Task* task);
void KoteidaiDisplay(Task* task);
void MatDisplay(Task* task);
void WeedDisplay(Task* task);
void OilDerrickExec(Task* task);
void OilDerrickDisplay(Task* task);

// The cloth frame a flag shows at frame counter F (HATA of the compound's
// variant 1 runs at half speed over 74 frames, every other over 90).
uint32_t FlagFrame(const Task* task, uint32_t frameCounter);

}  // namespace desertprops
