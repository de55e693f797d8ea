// What the machine stages' moving platforms (the last step and the steps)
// share around their collision node: the template check, the node's set-up
// at load, the riders' carry and the node's place each frame, and the child
// look-up their collision objects and markers use.
#pragma once
#include <cstdint>

#include "port/vx_math.h"
#include "port/vx_object.h"
#include "src/kernel/task.h"

class StageDataFinds;

// The collision node template of `item`, when it lies in the data with its
// collision model (an overridden item is taken as it is); otherwise says once
// that the platform is not solid and gives null.
const VxObject* StepCollisionTemplate(StageDataFinds& finds, int32_t item);

// Sets the platform's node up at load: a copy of the template (when there is
// one), free to move and turn (plus `extraFlags`), without child or sibling,
// turned by `facing` about y at `pos`; a node with a model joins the dynamic
// collision, and loses its model when the dynamic list is full.
void SetUpStepNode(Task* task, VxObject& node, const VxObject* templ, uint32_t extraFlags, int32_t facing,
                   const VxVector& pos);

// One frame's end of the motion: gives each player's carry record the
// platform's move (from `old` with `oldBob` to `pos` with `bob`), places the
// node at `pos` raised by `bob` and gives the node's position.
VxVector CarryStepRiders(Task* task, VxObject& node, const VxVector& pos, float bob, const VxVector& old, float oldBob);

// The first child of `parent` whose exec is (`equal`) or is not (!`equal`)
// `exec`, or null.
Task* StepChildWithExec(Task* parent, TaskCallback exec, bool equal);
