// Finding a row of the mode table by its name, as the front end's "mode:"
// scripts do.
#pragma once
#include <cstring>

#include "src/kernel/mode.h"

namespace stagetest {

// The (last) mode table row named `name`, or null.
inline const ModeTableRow* FindModeRow(const char* name) {
    const ModeTableRow* row = nullptr;
    for (const ModeTableRow& r : ModeTable)
        if (std::strcmp(r.name, name) == 0) row = &r;
    return row;
}

}  // namespace stagetest
