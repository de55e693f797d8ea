// The space backdrop of stages 32 and 33: see space_backdrop.h.
// (Being built: nothing is drawn yet.)
#include "src/stg32/space_backdrop.h"

int32_t DrawLandTableEntries(LandTable*) { return 0; }
void TakeSpaceBackdrop(const char*) {}
void ForgetSpaceBackdrop() {}
void DrawSpaceBackdropPart(SpacePart, uint32_t) {}
UvcRows TakeUvcRows(const char*, const char*, const char*) { return {}; }
