// The main save file read by the game's progress load: the card layer reads
// the 24,576-byte file of the chosen slot and takes the record at 10,304; the
// record is checked on a staging copy and, when its checksum holds, unpacked
// into the story, counters and settings.
// Framing (tools/fixture/fuzz_corpus_event.h): u8 flags (bit 0: the record's
// checksum is stored before the file is written, so that the unpacking is
// reached), then the file.
#include <vector>

#include "fuzz/support/fuzz_support.h"
#include "port/byte_order.h"
#include "src/frontend/card.h"
#include "src/frontend/save_data.h"
#include "src/kernel/memory.h"
#include "src/kernel/sequence.h"
#include "src/kernel/task.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size < 1) return 0;
    fuzz::EnterScratchGameDir();
    std::vector<uint8_t> file(data + 1, data + size);
    if ((data[0] & 1) != 0 && file.size() >= kSaveRecordOffset + kSaveGameDataSize) {
        uint8_t* record = file.data() + kSaveRecordOffset;
        byte_order::WriteLe32(record + save_offset::kChecksum, SaveChecksum(record));
    }
    fuzz::WriteDataFile("SAVEDATA/QELVINX__S03", file.data(), file.size());
    SetSaveFileNumber(3);
    ActiveSaveSlot = 0;
    LoadGameProgress(data[0] >> 1);
    ResetCardState();
    FreeAllTasks();
    SweepDeferredFree(1);
    return 0;
}
