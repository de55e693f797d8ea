// What the moving platforms of the stages that place them share (lifts,
// bridges, elevators): points of the platform's turned frame, the check that
// a land template lies whole in the data module, the copy entered in the
// dynamic land list, and the per-frame move that carries the riders along.
#pragma once
#include <cstdint>

#include "port/vx_math.h"

class StageDataFinds;
struct LandTemplate;
struct Task;
struct VxObject;

// A point of the platform's frame (at `origin`, turned about Y by `heading`)
// in the world.
VxVector RidingPlatformPoint(const VxVector& origin, int32_t heading, const VxVector& local);

// Whether a land template's node tree (with its collision models) lies whole
// in the data module.
bool RidingPlatformTemplateSound(const VxObject* node);
// The land template `item` of `finds`, or null when it is missing; one of the
// data module whose node tree is not sound is said once (`why` follows the
// item's name) and taken as missing; the program's own stand-in is taken as
// it is.
const LandTemplate* TakeSoundLandTemplate(StageDataFinds& finds, int32_t item, const char* why);

// The platform's land copy at `at`: the template's upright copy (flag bits
// 0-1 cleared, angles (0, Y, 0)) entered in the dynamic list with `solidBits`
// and the size class of its bounding value + `margin`. Without a template (or
// with the list full) the copy keeps no model but still the place the riders'
// carry records measure the platform's move from.
void EnterRidingPlatform(Task* task, VxObject* copy, const VxObject* source, const VxVector& at, float margin,
                         uint32_t solidBits);

// One frame's move of the copy to `now`: the carry record of each of the
// first `riders` players that exist takes the move, then the copy stands at
// `now`.
void MoveRidingPlatform(Task* task, VxObject* copy, const VxVector& now, int32_t riders);
