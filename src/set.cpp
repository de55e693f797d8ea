// Object placement services: see set.h.
#include "src/set.h"

SetObjectSlot SetObjectSlots[kSetObjectSlotCount] = {};
int16_t SetObjectSlotsInUse = 0;
int32_t SetObjectRingTotal = 0;

static int32_t SlotsInUse() {
    int32_t n = SetObjectSlotsInUse;
    if (n < 0) return 0;
    return n > kSetObjectSlotCount ? kSetObjectSlotCount : n;
}

void ResetSetObjectSlots() {
    for (int32_t i = 0; i < SlotsInUse(); ++i) {
        SetObjectSlot& slot = SetObjectSlots[i];
        if ((slot.flags & kSetSlotProtected) != 0) continue;
        slot.flags = static_cast<uint16_t>(slot.flags & ~kSetSlotCleared);
        slot.spawnCount = 0;
    }
}

static void Rearm(bool keep) {
    for (int32_t i = 0; i < SlotsInUse(); ++i) {
        SetObjectSlot& slot = SetObjectSlots[i];
        if ((slot.flags & kSetSlotLoaded) != 0 && slot.task != nullptr) FreeTask(slot.task);
        slot.task = nullptr;
        slot.flags = (keep && (slot.flags & kSetSlotKept) != 0) ? (kSetSlotActive | kSetSlotKept) : kSetSlotActive;
        slot.spawnCount = 0;
    }
}

void RearmSetObjectsKeepLoaded() { Rearm(true); }
void RearmSetObjects() { Rearm(false); }

void CountSetObjectTotals() { SetObjectRingTotal = 0; }

void* LoadSetFile(const char*, int32_t) { return nullptr; }

void* LoadSetFileNamed(int32_t, int32_t, const char*, const char*) { return nullptr; }
