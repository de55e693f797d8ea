// One row of a stage's static object list, as the stage data tables write it.
#pragma once
#include <cstdint>

// Its name (trailing blanks included), the name of the object it loads, its
// work flags, row flags and range squared (0: the placement manager's
// default).
struct StageRowSpec {
    const char* name;
    const char* loads;
    uint8_t workFlags;
    uint16_t flags;
    float rangeSquared;
};
