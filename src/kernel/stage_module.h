// Stage modules and the stage list. Each stage folder defines one StageModule
// record for every stage it runs, and src/stage_list.cpp lists them, one line
// per stage; the mode table reads a stage's row from that list, so adding a
// stage touches only its own folder and its line of the list. A stage without a
// module keeps the mode table's stand-in row. A module may also name the
// objects its folder adds to the object lists' names, and the rows of stage
// data it looks up under names of our own (src/kernel/stage_data.h), which the
// stage-data lookups find through this list.
#pragma once
#include <cstdint>

#include "src/kernel/mode.h"
#include "src/kernel/stage_data.h"
#include "src/kernel/task.h"

// An object a stage folder adds to the names the object lists know: the name a
// list row carries and the row's first exec.
struct StageObjectLoad {
    const char* name;
    TaskCallback load;
};

struct StageModule {
    ModeTableRow mode;  // the stage's mode row: its name ("stg13"), the prolog that selects it, its epilog
    // The objects its folder adds to the common names (FindObjectLoadFunction,
    // src/stagecommon/object_list.h): `objectLoadCount` rows, or none.
    const StageObjectLoad* objectLoads = nullptr;
    int32_t objectLoadCount = 0;
    // The stage's rows of stage data, each carrying its stage number, or null
    // when the stage has none: its backgrounds, texture lists, death zones and
    // music (FindStageDataNames), its path list with its controls
    // (FindStagePathNames) and its object list (StageObjectListName).
    const StageDataNames* dataNames = nullptr;
    const StagePathNames* paths = nullptr;
    const StageObjectList* objectList = nullptr;
};

// The stage list: every stage module of the game, `StageListCount` of them.
// The root of src/ installs its list (src/stage_list.cpp) when the program
// starts; until then the list is empty.
extern const StageModule* const* StageList;
extern int StageListCount;

// The listed module whose mode row is named `name` (exact, case-sensitive), or null.
const StageModule* FindStageModule(const char* name);
