// The garden's part of the program's exit report: once the garden mode has run,
// the checksum of the current garden buffer and what the neutral garden's
// creature watch saw.
#pragma once
#include <cstdint>

struct GardenExitReport {
    uint32_t checksum;  // of the whole current garden buffer, as it stands
    int32_t creatures;  // live creature tasks on the last watched frame
    uint32_t watched;   // frames the neutral garden's watch ran
    uint32_t steady;    // of those, frames with creatures, registry and behaviours agreeing
};
// False (report untouched) when the garden mode never ran.
bool AL_GardenExitReport(GardenExitReport* report);
