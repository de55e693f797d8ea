// Object placement and set files: see set.h.
#include "src/object/set.h"

#include <cstdio>
#include <cstring>

#include "platform/crt.h"
#include "port/byte_order.h"
#include "port/qtx_file.h"
#include "port/qtx_log.h"
#include "port/vx_swap.h"
#include "src/camera/camera.h"
#include "src/kernel/file_ctl.h"
#include "src/kernel/game_flow.h"
#include "src/kernel/memory.h"
#include "src/object/o_dynamite.h"
#include "src/player/player.h"
#include "src/player/score.h"

SetObjectSlot SetObjectSlots[kSetObjectSlotCount] = {};
int16_t SetObjectSlotsInUse = 0;
ObjectList* SetObjectList = nullptr;
void* SetObjectData = nullptr;
Task* SetObjectTask = nullptr;
uint8_t SetObjectFirstPassDone = 0;

namespace {

constexpr const char* kSetSourceName = "..\\..\\src\\set";

int32_t SlotsInUse() {
    const int32_t n = SetObjectSlotsInUse;
    if (n < 0) return 0;
    return n > kSetObjectSlotCount ? kSetObjectSlotCount : n;
}

bool FileExists(const char* name) {
    int32_t size = -1;
    return QTX_GetFileSize(name, &size) == 0 && size >= 0;
}

// Reads a whole set file into the scratch area; its byte count, or -1.
int32_t ReadWholeSetFile(const char* name) {
    int32_t size = 0;
    if (ReadFileToBuffer(name, &size, FileScratchArea, kSetFileReadCapacity) != 0) return -1;
    return size;
}

// The entries a file of `size` bytes holds, bounded by its header count.
uint32_t BoundedCount(const uint8_t* file, int32_t size) {
    const uint32_t held = (static_cast<uint32_t>(size) - kSetFileHeaderSize) / kSetFileEntrySize;
    const uint32_t said = byte_order::ReadBe32(file);
    return said < held ? said : held;
}

uint32_t DataCount(const void* data) {
    uint32_t count;
    std::memcpy(&count, data, 4);
    return count;
}

SetFileEntry* DataEntries(void* data) {
    return reinterpret_cast<SetFileEntry*>(static_cast<uint8_t*>(data) + kSetFileHeaderSize);
}

bool ValidIndex(const SetFileEntry& e) {
    return SetObjectList != nullptr && SetObjectList->rows != nullptr && (e.index & 0x7FFFu) < SetObjectList->count;
}

// Squared distance from a viewer to a point, at most `range`: the squares are
// added axis by axis and the test stops as soon as the sum exceeds the range.
bool WithinRange(const ObjectWork* viewer, float x, float y, float z, float range) {
    const float dx = viewer->pos.x - x;
    float sum = dx * dx;
    if (sum > range) return false;
    const float dy = viewer->pos.y - y;
    sum += dy * dy;
    if (sum > range) return false;
    const float dz = viewer->pos.z - z;
    sum += dz * dz;
    return sum <= range;
}

void FreeLoadedTask(SetObjectSlot& slot) {
    if ((slot.flags & kSetSlotLoaded) != 0 && slot.task != nullptr) FreeTask(slot.task);
    slot.task = nullptr;
}

}  // namespace

// ---- Reading the set files ------------------------------------------------------

void* LoadSetFile(const char* baseName, int32_t minimumEntries) {
    char base[40];
    if (baseName == nullptr) std::snprintf(base, sizeof base, "set%04d", static_cast<int>(CurrentStage));
    else std::snprintf(base, sizeof base, "%s", baseName);
    const char* variant = nullptr;
    if (TwoPlayerMode != 0) variant = "_2p";
    else if (MissionNumber == 4) variant = "_hd";
    char sName[64], uName[64];
    if (variant != nullptr) {
        std::snprintf(sName, sizeof sName, "%s%s_s.bin", base, variant);
        if (!FileExists(sName)) std::snprintf(sName, sizeof sName, "%s_s.bin", base);
        std::snprintf(uName, sizeof uName, "%s%s_u.bin", base, variant);
        if (!FileExists(uName)) std::snprintf(uName, sizeof uName, "%s_u.bin", base);
    } else {
        std::snprintf(sName, sizeof sName, "%s_s.bin", base);
        std::snprintf(uName, sizeof uName, "%s_u.bin", base);
    }
    return ReadSetFilePair(minimumEntries, sName, uName);
}

void* ReadSetFilePair(int32_t minimumEntries, const char* sName, const char* uName) {
    if (sName == nullptr || uName == nullptr || !FileExists(sName) || !FileExists(uName)) return nullptr;
    // The "_u" file first: its entries are kept in a heap copy while the "_s"
    // file takes the scratch area.
    const int32_t uSize = ReadWholeSetFile(uName);
    if (uSize < 0) return nullptr;
    uint32_t uCount = 0;
    uint8_t* uEntries = nullptr;
    if (static_cast<uint32_t>(uSize) > kSetFileHeaderSize) {
        uCount = BoundedCount(FileScratchArea, uSize);
        if (uCount > 0) {
            uEntries = static_cast<uint8_t*>(AllocTagged(uCount * kSetFileEntrySize, kSetSourceName, 139));
            if (uEntries == nullptr) return nullptr;
            std::memcpy(uEntries, FileScratchArea + kSetFileHeaderSize, uCount * kSetFileEntrySize);
        }
    }
    const int32_t sSize = ReadWholeSetFile(sName);
    if (sSize < static_cast<int32_t>(kSetFileHeaderSize)) {
        if (sSize >= 0) LogPrint(QTXLog_Warning1, "set", "%s is shorter than its header\n", sName);
        FreeTagged(uEntries, kSetSourceName, 146);
        return nullptr;
    }
    const uint32_t sCount = BoundedCount(FileScratchArea, sSize);
    if (sCount != byte_order::ReadBe32(FileScratchArea))
        LogPrint(QTXLog_Warning1, "set", "%s holds %u entries, not %u\n", sName, sCount,
                 byte_order::ReadBe32(FileScratchArea));
    uint32_t minimum = minimumEntries > 0 ? static_cast<uint32_t>(minimumEntries) : 0;
    if (minimum > kSetFileReadCapacity / kSetFileEntrySize) minimum = kSetFileReadCapacity / kSetFileEntrySize;
    const uint32_t total = sCount + uCount;
    uint32_t bytes = kSetFileHeaderSize + total * kSetFileEntrySize;
    if (bytes < minimum * kSetFileEntrySize) bytes = minimum * kSetFileEntrySize;
    auto* block = static_cast<uint8_t*>(AllocTagged(bytes, kSetSourceName, 160));
    if (block == nullptr) {
        FreeTagged(uEntries, kSetSourceName, 162);
        return nullptr;
    }
    std::memset(block, 0, bytes);
    std::memcpy(block, FileScratchArea, kSetFileHeaderSize + sCount * kSetFileEntrySize);
    if (uCount > 0)
        std::memcpy(block + kSetFileHeaderSize + sCount * kSetFileEntrySize, uEntries, uCount * kSetFileEntrySize);
    FreeTagged(uEntries, kSetSourceName, 169);
    std::memcpy(block, &total, 4);  // host order from here on
    return block;
}

void FreeSetData(void* data) {
    if (data != nullptr) FreeTagged(data, kSetSourceName, 175);
}

// ---- The manager -------------------------------------------------------------------

int32_t CreateSetObject(ObjectList* list, void* data) {
    SetObjectList = nullptr;
    SetObjectData = nullptr;
    SetObjectTask = nullptr;
    SetObjectFirstPassDone = 0;
    SetObjectSlotsInUse = 0;
    std::memset(SetObjectSlots, 0, sizeof SetObjectSlots);
    // The dynamite rows are keyed by set entries of the stage before.
    ClearDynamiteTable();

    Task* task = CreateTask(0, &SetObject, "SetObject");
    if (task == nullptr) return 0;
    task->objectWork = AllocObjectWork();
    if (task->objectWork == nullptr) {
        FreeTask(task);
        return 0;
    }
    SetObjectTask = task;
    SetObjectList = list;
    task->destructor = &ReleaseSetObject;

    if (data != nullptr) {
        SetObjectData = data;
        const uint32_t count = DataCount(data);
        SetFileEntry* entries = DataEntries(data);
        uint32_t dropped = 0;
        for (uint32_t i = 0; i < count; ++i) {
            SetFileEntry& e = entries[i];
            uint8_t* raw = reinterpret_cast<uint8_t*>(&e);
            for (int h = 0; h < 4; ++h) vxSwapHalfOnce(raw + 2 * h);
            for (int w = 0; w < 6; ++w) vxSwapWordOnce(raw + 8 + 4 * w);
            if (!ValidIndex(e)) {
                ++dropped;
                continue;
            }
            if (SetObjectSlotsInUse >= kSetObjectSlotCount) continue;
            SetObjectSlot& slot = SetObjectSlots[SetObjectSlotsInUse++];
            slot.spawnCount = 0;
            slot.savedByte = 0;
            slot.flags = static_cast<uint16_t>((slot.flags & ~(kSetSlotCleared | kSetSlotState)) | kSetSlotActive);
            slot.entry = &e;
        }
        if (dropped > 0)
            LogPrint(QTXLog_Warning1, "set", "%u set entries name no row of the object list; they never spawn\n",
                     dropped);
    }
    CountStageRings();
    task->objectWork->action = 1;
    return 1;
}

int32_t FreeSetObject() {
    if (SetObjectTask != nullptr) FreeTask(SetObjectTask);
    return 1;
}

void ReleaseSetObject(Task* task) {
    if (SetObjectTask == task) SetObjectTask = nullptr;
    SetObjectList = nullptr;
    SetObjectData = nullptr;
    for (SetObjectSlot& slot : SetObjectSlots) {
        // Objects still alive keep running until the stage frees them; they no
        // longer belong to a slot.
        if ((slot.flags & kSetSlotLoaded) != 0 && slot.task != nullptr && slot.task->setEntry == &slot)
            slot.task->setEntry = nullptr;
        slot = {};
    }
    SetObjectSlotsInUse = 0;
}

void SetObject(Task* task) {
    if (task->objectWork == nullptr || task->objectWork->action != 1) return;
    const ObjectWork* viewerA = PlayerObjectWorks[0] != nullptr ? PlayerObjectWorks[0] : CameraObjectWork;
    if (viewerA == nullptr || SetObjectList == nullptr) return;
    const ObjectWork* viewerB = PlayerObjectWorks[1];
    const int32_t used = SlotsInUse();
    for (int32_t i = 0; i < used; ++i) {
        SetObjectSlot& slot = SetObjectSlots[i];
        if ((slot.flags & (kSetSlotActive | kSetSlotLoaded)) != kSetSlotActive || slot.entry == nullptr) continue;
        const SetFileEntry& e = *slot.entry;
        const ObjectListRow& row = SetObjectList->rows[e.index & 0x7FFFu];
        float range;
        bool spawn = false;
        if ((row.flags & kSetRowOwnRange) != 0) {
            range = row.rangeSquared;
        } else if ((row.flags & kSetRowAlwaysSpawn) != 0) {
            range = -100.0f;
            spawn = true;
        } else {
            range = kSetSpawnRangeSquared;
        }
        if (!spawn) {
            if ((row.flags & kSetRowFirstPass) != 0 && SetObjectFirstPassDone == 0) spawn = true;
            else
                spawn = WithinRange(viewerA, e.posX, e.posY, e.posZ, range) ||
                        (viewerB != nullptr && WithinRange(viewerB, e.posX, e.posY, e.posZ, range));
        }
        if (!spawn) continue;
        Task* object = CreateTaskWithWorks(row.workFlags, row.level, row.load, row.name);
        if (object == nullptr) continue;  // tried again next frame
        ++slot.spawnCount;
        slot.flags = static_cast<uint16_t>(slot.flags | kSetSlotLoaded);
        object->setEntry = &slot;
        if (ObjectWork* work = object->objectWork) {
            work->pos = {e.posX, e.posY, e.posZ};
            work->ang = {e.angX, e.angY, e.angZ};
            work->scale = {e.scaleX, e.scaleY, e.scaleZ};
        }
        slot.task = object;
        slot.unloadRangeSquared = range + 100.0f;
    }
    SetObjectFirstPassDone = 1;
}

// ---- Range and lifetime of placed objects ------------------------------------------

int32_t CheckRangeOut(Task* task, float rangeSquared) {
    if (task == nullptr || task->objectWork == nullptr) return 0;
    if (task->setEntry != nullptr && (task->setEntry->flags & kSetSlotKeepLoaded) != 0) return 0;
    if (rangeSquared == 0.0f) return 0;
    const VxVector& p = task->objectWork->pos;
    if (CameraObjectWork != nullptr && DemoMode != 1 && WithinRange(CameraObjectWork, p.x, p.y, p.z, rangeSquared))
        return 0;
    for (int player = 0; player < 2; ++player)
        if (PlayerObjectWorks[player] != nullptr && WithinRange(PlayerObjectWorks[player], p.x, p.y, p.z, rangeSquared))
            return 0;
    task->exec = &FreeTask;
    return 1;
}

int32_t CheckRangeOutDefault(Task* task) {
    if (task == nullptr) return 0;
    const float range = task->setEntry != nullptr ? task->setEntry->unloadRangeSquared : kSetUnloadRangeSquared;
    return CheckRangeOut(task, range);
}

void DestroySetObject(Task* task) {
    if (task == nullptr) return;
    if (task->setEntry != nullptr)
        task->setEntry->flags = static_cast<uint16_t>(task->setEntry->flags & ~(kSetSlotActive | kSetSlotLoaded));
    task->exec = &FreeTask;
}

uint8_t GetSetObjectSavedByte(const Task* task) {
    return task != nullptr && task->setEntry != nullptr ? task->setEntry->savedByte : 0;
}

// ---- Resets --------------------------------------------------------------------------

void ResetSetObjectSlotsAtStart() {
    SetObjectFirstPassDone = 0;
    for (int32_t i = 0; i < SlotsInUse(); ++i) {
        SetObjectSlot& slot = SetObjectSlots[i];
        if ((slot.flags & kSetSlotProtected) != 0) continue;
        slot.flags = static_cast<uint16_t>((slot.flags & ~kSetSlotCleared) | kSetSlotActive);
        slot.savedByte = 0;
    }
}

void ResetSetObjectSlotsKeep() {
    SetObjectFirstPassDone = 0;
    for (int32_t i = 0; i < SlotsInUse(); ++i) {
        SetObjectSlot& slot = SetObjectSlots[i];
        FreeLoadedTask(slot);
        slot.flags = static_cast<uint16_t>(kSetSlotActive | (slot.flags & kSetSlotKept));
        slot.savedByte = 0;
    }
}

void ResetSetObjectSlotsAll() {
    SetObjectFirstPassDone = 0;
    for (int32_t i = 0; i < SlotsInUse(); ++i) {
        SetObjectSlot& slot = SetObjectSlots[i];
        FreeLoadedTask(slot);
        slot.flags = kSetSlotActive;
        slot.savedByte = 0;
    }
}

// ---- The ring total ---------------------------------------------------------------------

void CountStageRings() {
    int32_t total = CarriedRingTotal;
    if (SetObjectList != nullptr && SetObjectData != nullptr) {
        const uint32_t count = DataCount(SetObjectData);
        const SetFileEntry* entries = DataEntries(SetObjectData);
        for (uint32_t i = 0; i < count; ++i) {
            const SetFileEntry& e = entries[i];
            if (!ValidIndex(e)) continue;
            const uint16_t category = static_cast<uint16_t>(
                (SetObjectList->rows[e.index & 0x7FFFu].flags & kSetRowRingMask) >> kSetRowRingShift);
            if (category == kRingCategoryOne) {
                total += 1;
            } else if (category == kRingCategoryLine) {
                int32_t n = crt::FloatToInt(e.scaleZ);
                total += n < 1 ? 1 : (n > 8 ? 8 : n);
            } else if (category == kRingCategoryBox) {
                const int32_t content = crt::FloatToInt(e.scaleX);
                total += content == 1 ? 5 : content == 3 ? 10 : content == 4 ? 20 : 0;
            }
        }
    }
    StageRingTotal = static_cast<int16_t>(total);
    HudStageRingTotal = static_cast<int16_t>(total);
}
