// Kart course objects from a set file: each placement of the kart mode's
// object list loaded through its row and run for a few dozen frames (ring
// groups making their rings, balloons and rings through their phases, panels,
// signboards and decorations), with the placement's angles and scale as the
// file gives them.
#include <cstring>

#include "fuzz/support/fuzz_support.h"
#include "port/byte_order.h"
#include "src/cart/kart_mode.h"
#include "src/kernel/memory.h"
#include "src/kernel/task.h"
#include "src/object/set.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    fuzz::EnterScratchGameDir();
    fuzz::WriteDataFile("setCartMini1.bin", data, size);
    const int32_t count = ReadKartSetFile("setCartMini1.bin", KartSetBuffer, sizeof KartSetBuffer);
    for (int32_t i = 0; i < count && i < 64; ++i) {
        const uint8_t* e = KartSetBuffer + kSetFileHeaderSize + size_t(i) * kSetFileEntrySize;
        const uint32_t row = byte_order::ReadBe16(e) & 0x7FFFu;
        // The rows the objects own (not the restart, the gates or the light switch).
        if (row >= KartObjectList.count || row == kKartRestartRow || row == kKartGateRow || row == 4 || row == 7)
            continue;
        TaskCallback load = KartObjectList.rows[row].load;
        if (load == nullptr) continue;
        Task* t = CreateTaskWithWorks(kTaskWorkObject, 2, load, "object");
        if (t == nullptr) continue;
        ObjectWork* o = t->objectWork;
        o->ang = {int16_t(byte_order::ReadBe16(e + 2)), int16_t(byte_order::ReadBe16(e + 4)),
                  int16_t(byte_order::ReadBe16(e + 6))};
        float f[6];
        for (int k = 0; k < 6; ++k) {
            const uint32_t bits = byte_order::ReadBe32(e + 8 + 4 * k);
            std::memcpy(&f[k], &bits, 4);
        }
        o->pos = {f[0], f[1], f[2]};
        o->scale = {f[3], f[4], f[5]};
    }
    for (int frame = 0; frame < 40; ++frame) {
        ExecTaskLevel(2);
        ExecTaskLevel(3);
        SweepDeferredFree(1);
    }
    FreeAllTasks();
    SweepDeferredFree(1);
    return 0;
}
