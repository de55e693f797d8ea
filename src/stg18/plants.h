// Stage 18's vegetation and butterflies:
// - rustling bushes ("SASA", "FLOWER", "LEAF"): player 0 running through one
//   (on the ground, forward speed at least 0.2, inside its touch cylinder)
//   makes it rustle once through its look's rustle motion, with effect 8;
// - swaying plants ("PLANT2", "PLANT3"): a 19-frame motion with a shape
//   motion that runs without end at |scale y + 1| frames a step;
// - butterfly flocks ("BUTTERFLY"): Z angle butterflies fluttering on a dome
//   of height scale x round the placement, swinging by the X angle; their
//   flight is the common MoveButterfly, their wings (frame / 2 + phase) mod 3.
//
// Bushes: scale x the size (drawn at scale x + 1), the parity of (int)|scale
// z| the look; the task's first spare word the rustle frame (0 still).
// Plants: scale x the size, scale y the speed, scale z the frame.
#pragma once
#include <cstdint>

#include "src/kernel/task.h"

struct ButterflyEntry;

namespace stg18 {

enum class BushKind : uint8_t { Sasa, Flower, Leaf };
constexpr float kBushLeastSpeed = 0.2f;
constexpr int32_t kBushSound = 8, kBushSoundVolume = 50;
constexpr int32_t kPlantFrames = 19;
constexpr int32_t kButterflyWingFrames = 3;

// The touch cylinder of a bush kind: k = scale x + 1; height from the bush's
// - 15 to + k H, horizontal distance below k R.
struct BushCylinder {
    float height;
    float radius;
};
BushCylinder BushCylinderOf(BushKind kind);
// Whether a point lies inside the touch cylinder of a bush at `at` of size k.
bool InsideBush(BushKind kind, float k, const VxVector& at, const VxVector& point);

void ObjectSasa(Task* task);
void ObjectFlower(Task* task);
void ObjectLeaf(Task* task);
void BushExec(Task* task);
void BushDisplay(Task* task);
int32_t BushRustleFrame(const Task* task);

void ObjectPlant2(Task* task);
void ObjectPlant3(Task* task);
void PlantExec(Task* task);
void PlantDisplay(Task* task);
// The next frame of a plant from frame f at speed |speedY + 1|.
float NextPlantFrame(float frame, float scaleY);

void ObjectButterfly_stg18(Task* task);
void ObjectButterflyDisplay_stg18(Task* task);
void ObjectButterflyDestructor_stg18(Task* task);
// A new butterfly at the head of the flock's list (null when none can be had).
ButterflyEntry* AddButterfly(Task* flock);
void DrawButterfly(const ButterflyEntry* entry);
// The wing frame of an entry of the phase at the frame counter.
int32_t ButterflyWingFrame(uint32_t frameCounter, int32_t phase);

}  // namespace stg18
