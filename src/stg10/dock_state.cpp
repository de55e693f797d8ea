#include "src/stg10/dock_state.h"

#include "src/kernel/task.h"
#include "src/stagecommon/water_surface.h"

Task* DockMissile = nullptr;
VxVector DockFrozenSkyPoint = {0.0f, 0.0f, 0.0f};
int32_t DockMissileCameraYaw = 0;
bool DockStageFreeing = false;

int32_t DockMissileState() {
    if (DockMissile == nullptr || DockMissile->objectWork == nullptr) return -1;
    return DockMissile->objectWork->action;
}

uint16_t DockMissileCounter() {
    if (DockMissile == nullptr || DockMissile->objectWork == nullptr) return 0;
    return DockMissile->objectWork->spare;
}

void ClearDockState() {
    DockMissile = nullptr;
    DockFrozenSkyPoint = {0.0f, 0.0f, 0.0f};
    DockMissileCameraYaw = 0;
    DockStageFreeing = false;
    DockWaterRipples.count = 0;
    DockWaterRippleCap = 0.0f;
}
