// Set files of a stage: the "_s" and "_u" placements of the current stage read
// and merged by the stage's set loader (the file scratch area, the merged
// block), handed to the placement manager with a three-row object list, and one
// spawn pass run over them, as a stage starts.
// Framing (tools/fixture/fuzz_corpus_event.h): u32 LE size of the "_s" file,
// the "_s" file, then the "_u" file.
#include <cstring>

#include "fuzz/support/fuzz_support.h"
#include "port/byte_order.h"
#include "src/kernel/game_flow.h"
#include "src/kernel/memory.h"
#include "src/kernel/task.h"
#include "src/object/set.h"

namespace {

void PlacedObject(Task* task) { FreeTask(task); }

ObjectListRow gRows[3] = {
    {0, 2, kSetRowAlwaysSpawn, 0.0f, PlacedObject, "always"},
    {0, 2, kSetRowOwnRange | (kRingCategoryLine << kSetRowRingShift), 2500.0f, PlacedObject, "rings"},
    {0, 2, kSetRowFirstPass | (kRingCategoryBox << kSetRowRingShift), 0.0f, PlacedObject, "box"},
};
ObjectList gList = {3, gRows};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size < 4) return 0;
    fuzz::EnterScratchGameDir();
    const uint32_t sSize = byte_order::ReadLe32(data);
    if (sSize > size - 4) return 0;
    fuzz::WriteDataFile("set0005_s.bin", data + 4, sSize);
    fuzz::WriteDataFile("set0005_u.bin", data + 4 + sSize, size - 4 - sSize);
    CurrentStage = 5;
    void* merged = LoadSetFile(nullptr, 16);
    if (merged != nullptr && CreateSetObject(&gList, merged) != 0 && SetObjectTask != nullptr) SetObject(SetObjectTask);
    FreeSetObject();
    FreeSetData(merged);
    FreeAllTasks();
    SweepDeferredFree(1);
    return 0;
}
