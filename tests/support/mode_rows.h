// Finding the row that selects a mode by its name, as the front end's "mode:"
// scripts do: the stage list's row for a stage that has a module, else the
// mode table's.
#pragma once
#include "src/kernel/mode.h"

namespace stagetest {

inline const ModeTableRow* FindModeRow(const char* name) { return ::FindModeRow(name); }

}  // namespace stagetest
