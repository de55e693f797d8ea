#include "src/pomu/pomu_standins.h"

#include <cstring>

#include "port/byte_order.h"
#include "src/pomu/al_garden_save.h"
#include "src/pomu/al_palette.h"
#include "src/pomu/pomu_work.h"

GardenStandInRow GardenStandIns[kStandInCount] = {
    {"AL_ParameterSchedule", 0, {}},
    {"AL_InitMemoryLinks", 0, {}},
    {"AL_GroundStep", 0, {}},
    {"AL_ApplyPomuParts", 0, {}},
};

alignas(4) uint8_t GardenSaveData[kGardenSaveSize] = {};
uint8_t AL_GardenSaveAllowed = 0;

void CallGardenStandIn(GardenStandIn row, int32_t a, int32_t b) {
    if (row < 0 || row >= kStandInCount) return;
    ++GardenStandIns[row].calls;
    GardenStandIns[row].lastArgs[0] = a;
    GardenStandIns[row].lastArgs[1] = b;
}

void ResetGardenStandIns() {
    for (GardenStandInRow& row : GardenStandIns) {
        row.calls = 0;
        row.lastArgs[0] = row.lastArgs[1] = 0;
    }
}

void AL_ApplyPomuParts(Task* task) {
    CallGardenStandIn(kStandInApplyPomuParts);
    PomuWork* work = PomuWorkOf(task);
    if (work == nullptr || work->data == nullptr) return;
    AL_ApplyPalette(work->data, task, int32_t(work->object.character));
}

bool AL_TestGardenFlag(uint32_t mask) {
    const uint8_t* p = reinterpret_cast<const uint8_t*>(AL_GetCurrentGarden()) + kGardenFlagWordOffset;
    const uint32_t word = byte_order::ReadLe32(p);
    return (word & mask) != 0;
}
