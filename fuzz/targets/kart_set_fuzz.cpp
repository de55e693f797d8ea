// Kart set files: the file read whole into the kart mode's 32,768-byte set
// buffer (a larger file refused), its count bounded and converted, and the
// placements handed to the placement manager with the mode's object list
// (no spawn pass: the placements' loads are the mode's).
#include "fuzz/support/fuzz_support.h"
#include "src/cart/kart_mode.h"
#include "src/kernel/memory.h"
#include "src/kernel/task.h"
#include "src/object/set.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    fuzz::EnterScratchGameDir();
    fuzz::WriteDataFile("setCartMini1.bin", data, size);
    const int32_t count = ReadKartSetFile("setCartMini1.bin", KartSetBuffer, sizeof KartSetBuffer);
    if (count >= 0) CreateSetObject(&KartObjectList, KartSetBuffer);
    FreeSetObject();
    FreeAllTasks();
    SweepDeferredFree(1);
    return 0;
}
