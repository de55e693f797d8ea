// EECONT, the sliding container of stages 22 and 24: a spinning cylindrical
// container that runs back and forth along a straight line of its own. It
// fades in over the first L units of its run, stays whole over the next G,
// fades out over the last L and starts again from the first end. A child
// collision object (a tilted cylinder) travels with it along the whole run,
// also while it is faded out.
//
// Placement: position and angle y are the middle of the run and its heading
// (the run lies along the local x axis); scale x = L, the fade length at each
// end; scale y = G, the whole middle; scale z = v, the speed added to the
// travel s every frame (negative runs the other way). The container stands at
// x = L + G / 2 - s on its local x axis, s kept within 0 to 2L + G.
//
// Models are the stage's own data, looked up per stage number under
// "korvaleStg%02dContainer" + "Opaque" (drawn while whole), "Faded" (drawn
// tinted by its visibility) and "Texlist"; a missing model draws a plain box
// (said once).
#pragma once
#include <cstdint>

#include "platform/layout.h"
#include "src/kernel/task.h"

struct CollisionShape;

// The run record in the task's velocity-work slot: the travel s.
struct SlidingContainerRun {
    float travel;
};
KORVALE_ASSERT_LAYOUT32(sizeof(SlidingContainerRun) == 4, "the container's run record is one float");

enum class SlidingContainerItem : int32_t { Opaque, Faded, Texlist, Count };
// The data-module name of a stage's container item ("korvaleStg24ContainerOpaque").
const char* SlidingContainerItemName(int32_t stage, SlidingContainerItem item);
// Tests: records in place of the data module's for every stage, by item.
extern const void* SlidingContainerOverride[int(SlidingContainerItem::Count)];

// The child's one shape: form 2 of sizes 50 and 85 at the centre, turned a
// quarter about z, class mask 0x77.
extern const CollisionShape kSlidingContainerShape;

// The row's load function ("EECONT") and the container's task functions.
void LoadObjectSlidingContainer(Task* task);
void SlidingContainerExec(Task* task);
void SlidingContainerDisplay(Task* task);
void SlidingContainerDestroy(Task* task);

// The run record of a container task, or null.
SlidingContainerRun* SlidingContainerRunOf(const Task* task);
// The visibility kept in the task's second spare word.
float SlidingContainerVisibility(const Task* task);
// The visibility of travel s for fade length l and middle g: s / l below l,
// 1 up to l + g, then 1 - (s - (l + g)) / l.
float SlidingContainerVisibilityAt(float s, float l, float g);
