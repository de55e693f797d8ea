// A temporary game directory holding the sample resource tree; the test program
// works inside it (the game opens its files relative to the current directory).
#pragma once
#include <string>

#include "support/temp_dir.h"

// Creates the directory with the sample tree once per program and makes it the
// current directory. Returns its path.
const std::string& EnterSampleGameDir();
