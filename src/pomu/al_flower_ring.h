// The flower ring: ten flowers that sprout one by one round a creature while
// one of its garden behaviours runs, grow while it keeps running and wither
// and go once it stops.
//
// The ring is a child task of the creature: every 10th frame it plants a
// flower 4.5 to 5.0 from the creature's position at creation, each a turn of
// -6,553 (a tenth of a turn, clockwise seen from above) after the last, on the
// floor below it (2 above the centre when there is none). The creature's
// behaviour keeps the ring by setting the creature's ring-keep word on every
// frame it runs; the ring clears the word every frame, and on a frame it finds
// the word clear it lets its flowers shrink and goes once they are gone.
#pragma once
#include <cstdint>

#include "port/vx_math.h"

struct Task;
struct VxObject;

constexpr int32_t kFlowerRingFlowers = 10;
constexpr int32_t kFlowerRingPeriod = 10;  // frames between two flowers
constexpr float kFlowerRingRadius = 5.0f;
constexpr int32_t kFlowerRingAngleStep = -6553;  // a tenth of a turn

// The creature's ring-keep word (null without a creature work record).
int32_t* AL_FlowerRingKeepWord(Task* owner);

// The ring as a child of the owner, its centre the owner's position; sets the
// owner's ring-keep word to 1. Nothing (null) when the child cannot be had.
Task* AL_CreateFlowerRing(Task* owner);
// A flower child of the ring at the position: a random y angle and variant
// (0 or 1, an even chance). Null when the child cannot be had.
Task* AL_CreateFlower(Task* ring, const VxVector* position);

void FlowerRingExec(Task* task);
void FlowerExec(Task* task);
void FlowerDisplay(Task* task);

// Tests put models of their own in place of the two flower models found in
// the data module.
extern const void* GardenFlowerModelOverride[2];
