// The destructor of objects whose solid body is a land-object node kept in the
// task's user-work slot.
#pragma once

struct Task;
struct LandObjectNode;

// The land node held in the task's user-work slot, or null when the slot is
// empty or holds anything that is not a node of the land-object pool.
LandObjectNode* TaskLandObject(const Task* task);

// When the user-work slot holds a land node: takes it off the dynamic collision
// list, returns it to the pool and clears the slot, so that the kernel never
// frees a pool node and a second call frees nothing.
void FreeTaskLandObject(Task* task);
