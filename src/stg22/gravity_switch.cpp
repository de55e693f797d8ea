#include "src/stg22/gravity_switch.h"

int32_t GravityAxisCodeOf(const VxVector& d) {
    if (d.z < -0.9f) return 5;
    if (d.z > 0.9f) return 4;
    if (d.y < -0.9f) return 3;
    if (d.y > 0.9f) return 2;
    if (d.x < -0.9f) return 1;
    return 0;
}

void LoadGravitySwitch(Task* task) { (void)task; }
void LoadGravityRing(Task* task) { (void)task; }
