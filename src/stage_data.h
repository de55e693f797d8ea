// Stage data that the stage modules look up in the data module under names of
// our own (the program-named models and texture lists the stage code asks
// for), gathered here in one table. Where a tree lacks one, the stage runs
// without it and says so once in the debug output.
#pragma once
#include <cstdint>

struct StageDataNames {
    int16_t stage;
    // The background object of viewport 0 and of viewport 1 (a VxObject tree
    // of chunk models), or null.
    const char* background[2];
    // The stage's two texture lists besides the land's: data-module symbol and
    // texture pack of each.
    const char* texlists[2];
    const char* texlistPacks[2];
};

// The names of a stage, or null for a stage without any.
const StageDataNames* FindStageDataNames(int32_t stage);
// The data-module symbol `name` of stage data, or null when the module lacks it;
// the first miss of each name is said in the debug output.
void* FindStageData(const char* name);
