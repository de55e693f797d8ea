#include "src/stg22/tube.h"

void CreateTubeTransports(Task* manager) { (void)manager; }
