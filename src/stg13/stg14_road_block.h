// Stage 14's road block with three warning lamps that light in turn ("RBLK")
// and the block carrying a short grind rail ("RBR"): the rail template of
// the stage is copied, moved to the placement and run by the path controller
// as the block's child task, as the stage's own rails are.
//
// Rows (the stage list installs these loads, range 800): "RBLK" ObjectRBlk14,
// "RBR" ObjectRbr14.
#pragma once
#include <cstdint>

#include "src/kernel/task.h"
#include "src/land/pathctrl.h"

// The rail copy an RBR keeps in its task's second spare word: a path record
// of the template's kind, count, length and callback whose points are the
// block's own moved copy (20 bytes each). Both are tagged blocks.
using RbrRail = PathRecord;
static_assert(sizeof(RbrRail) == 16, "the rail copy's header is 16 bytes");
// The child path task's user work: a zeroed block with the path work at its head.
constexpr uint32_t kRbrPathBlockBytes = 160;

// The RBR rail template's points (compiled in): kind 1, 4 points, 100 long.
constexpr int kRbrRailPoints = 4;
extern const PathPoint kRbrRailTemplatePoints[kRbrRailPoints];
extern const PathRecord kRbrRailTemplate;

// Frames a road-block lamp stays lit.
constexpr int kRBlkLampFrames = 32;

void ObjectRBlk14(Task* task);
void RBlkExec(Task* task);
void RBlkDisplay(Task* task);
void RBlkSortedDisplay(Task* task);

void ObjectRbr14(Task* task);
void RbrDisplay(Task* task);
// Ends the child path task (a player grinding the rail is let go), then frees
// the rail copy.
void RbrDestructor(Task* task);
// The rail copy of an RBR (null: none).
const RbrRail* RbrRailOf(const Task* task);
