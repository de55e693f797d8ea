// Lines the game says once in the debug output: a missing or unsound piece of
// data in a user's tree is worth one line, not one a frame. Safe to call from
// any thread; each line is said whole, never interleaved with another.
#pragma once
#include <string>

// Says `line` the first time it is asked for; later calls with the same line
// say nothing. True when the line was said now.
bool SayOnce(const std::string& line);

// Says `line` when the caller's flag is clear, and sets the flag. The caller
// owns the flag, so it may clear it again (for a new stage, say) or keep one
// flag for lines that differ. True when the line was said now.
bool SayOnce(bool& said, const std::string& line);
