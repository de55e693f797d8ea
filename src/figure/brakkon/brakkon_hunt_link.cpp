// The hunt manager's start as the family's loaders see it until the treasure
// hunt itself is linked in: no manager, so no hunt runs.
#include "src/figure/brakkon/brakkon.h"

void StartTreasureHunt() {}
