// The drawing side of the task kernel's display passes: the render state set
// around the passes, the view depth used by the sorted pass, the screen fade
// between the third and the fourth pass, and the depth-sorted translucency queue
// when it exists. The kernel's walks call only these.
#pragma once
#include <cstdint>

#include "port/vx_math.h"

struct Task;

// z of a position transformed by the current matrix (the position's own z
// while no matrix stack is set up). A camera looks down -z: the most negative
// value is the farthest.
float TaskViewDepth(const VxVector& position);

// `DisplayAllTasks` around `BeginTaskDisplay` and the passes.
void OpenTaskDisplayFrame();
void CloseTaskDisplayFrame();
// `BeginTaskDisplay` around the pre-display pass.
void BeginTaskDisplayState();
void EndTaskDisplayState();
// Viewport set-up of one run of the passes in split screen: with two active
// viewports, viewport 0 is the left half of the screen and viewport 1 the right.
void SetTaskViewport(int32_t viewport);

// The screen fade between the third and the fourth pass.
void DrawTaskScreenFade();
extern int32_t TaskScreenFadeDraws;  // how many times the passes drew the fade

// The depth-sorted translucency queue: whether it exists, queue one task's
// sorted display at a distance, draw the queue once.
bool SortQueueAvailable();
void QueueSortedTask(Task* task, float distance);
void DrawSortQueueOnce();
