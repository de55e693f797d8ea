// The garden save file read by the garden's confirm-load and by the card
// slots: the bounded read of up to 64,512 bytes into a zeroed image, the
// record at 12,352 and its checksum check, on the current garden buffer; and
// the slot read into the second buffer.
// Framing (tools/fixture/fuzz_corpus_event.h): u8 flags (bit 0: the record is
// sealed with its checksum before the file is written, so that a loaded garden
// is reached), then the file.
#include <cstring>
#include <vector>

#include "fuzz/support/fuzz_support.h"
#include "src/pomu/al_card.h"
#include "src/pomu/pomu_standins.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size < 1) return 0;
    fuzz::EnterScratchGameDir();
    std::vector<uint8_t> file(data + 1, data + size);
    if ((data[0] & 1) != 0 && file.size() >= kGardenFileRecordOffset + kGardenSaveSize)
        AL_WriteGardenCrc(file.data() + kGardenFileRecordOffset);
    fuzz::WriteDataFile("SAVEDATA/QELVINX__ALF", file.data(), file.size());
    std::memset(GardenSaveData, 0, sizeof GardenSaveData);
    AL_ReadGardenSave(GardenSaveData);
    static uint8_t second[kGardenSaveSize];
    AL_CardRead(1, second);
    return 0;
}
