// The duel control: see control_velisse.h. (Being built: no task yet.)
#include "src/stg33/control_velisse.h"

Task* CreateControlVelisse() { return nullptr; }
