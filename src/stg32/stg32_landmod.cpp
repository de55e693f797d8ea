// Stage 32's land-model flip-book and footprints: see stg32_kinds.h.
// (Being built: the tasks are not made yet.)
#include "src/stg32/stg32_kinds.h"

Task* CreateLandModChg(LandTable*) { return nullptr; }
Task* CreateObjectAsiato(Task*, int32_t) { return nullptr; }
