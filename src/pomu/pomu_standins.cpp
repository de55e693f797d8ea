#include "src/pomu/pomu_standins.h"

#include <cstring>

#include "port/byte_order.h"

GardenStandInRow GardenStandIns[kStandInCount] = {
    {"AL_LoadGardenSoundBanks", 0, {}},
    {"AL_HandheldManagerCreate", 0, {}},
    {"AL_HandheldManagerFree", 0, {}},
    {"AL_ClearCardSlots", 0, {}},
    {"AL_CardExit", 0, {}},
    {"AL_UnmountCardSlot", 0, {}},
    {"AL_CreateConfirmLoad", 0, {}},
    {"AL_CreateConfirmSave", 0, {}},
    {"AL_LoadRaceData", 0, {}},
    {"AL_CheckReactions", 0, {}},
    {"AL_Behavior", 0, {}},
    {"AL_RestoreGardenState", 0, {}},
    {"AL_StoreGardenData", 0, {}},
    {"AL_CreateFirstEggs", 0, {}},
    {"AL_BuildMapPoints", 0, {}},
    {"AL_LoadAreaSoundBank", 0, {}},
    {"ALO_CreateStageTitle", 0, {}},
    {"AL_ShowItemIcons", 0, {}},
    {"AL_InitItemIconLayout", 0, {}},
    {"AL_CardWriteGarden", 0, {}},
    {"AL_ParameterSchedule", 0, {}},
    {"ALO_CreateObakeHead", 0, {}},
    {"AL_CreateEgg", 0, {}},
    {"AL_InitMemoryLinks", 0, {}},
    {"AL_GroundStep", 0, {}},
    {"AL_HoldTiltForPlayer", 0, {}},
};

uint8_t GardenSaveData[kGardenSaveSize] = {};
uint8_t AL_GardenSaveAllowed = 0;
uint8_t GardenStandInSaveAllowed = 0;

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

bool AL_TestGardenFlag(uint32_t mask) {
    const uint8_t* p = GardenSaveData + kGardenFlagWordOffset;
    const uint32_t word = byte_order::ReadLe32(p);
    return (word & mask) != 0;
}

Task* AL_CreateConfirmLoad() {
    CallGardenStandIn(kStandInCreateConfirmLoad);
    AL_GardenSaveAllowed = GardenStandInSaveAllowed;  // a new garden
    return nullptr;
}

Task* AL_CreateConfirmSave() {
    CallGardenStandIn(kStandInCreateConfirmSave);
    return nullptr;
}

void AL_CardWriteGarden() { CallGardenStandIn(kStandInCardWriteGarden); }
