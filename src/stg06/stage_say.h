// The stage-data notes of stage 6 (its sky, floats, swarms and machines): a missing
// model is said once for each data module loaded (a new module, a new stage
// over other data, may lack it again).
#pragma once
#include <string>

// Says `line` in the debug output unless it was said since the data module
// was last loaded. True when it was said now.
bool SayOncePerDataModule(const std::string& line);
