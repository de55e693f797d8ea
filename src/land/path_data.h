// Stage paths read from the data module. A stage's list (named in the
// stage-data table) holds PathRecord pointers ended by a null pointer; the
// records are checked and copied where read, and each copy gets the control
// routine the table names for its place in the list, never a pointer from the
// data. The points stay in the module image, which outlives the stage.
#pragma once
#include <cstdint>

#include "src/land/pathctrl.h"
#include "src/kernel/stage_data.h"

constexpr int kPathListCapacity = 64;

// The routine of a table entry (null for None): the player's path tasks,
// through the land's hook table (src/land/land_hooks.h).
TaskCallback PathControlRoutine(PathControl control);

// Takes the list at symbol (a data-module address): every record pointer and
// points pointer inside the module image, a point format of 0, 1 or 2, at
// least two points whose bytes lie inside the image, and a total length that
// is finite and positive. A bad record is skipped (said once in the debug
// output), as is a list whose end marker is not inside the image; at most
// kPathListCapacity records are taken. controls[i] names the routine of the
// list's i-th record (None from controlCount on). Returns the taken records
// ended by a null pointer, or null when none was taken or no module is loaded.
// The copies are shared: the next call replaces them.
const PathRecord* const* TakePathList(const void* symbol, const PathControl* controls, int32_t controlCount);

// The stage's paths: takes its list from the data module and starts the path
// manager with it (the manager alone when the stage has none; a tree without
// the list says so once in the debug output). Returns the number of paths
// taken. No stage module calls it yet; a stage that has paths calls it from
// its init.
int32_t StartStagePaths(int32_t stage);
