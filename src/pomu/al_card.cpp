#include "src/pomu/al_card.h"

#include <cstring>
#include <vector>

#include "platform/crt.h"
#include "port/qtx_file.h"
#include "src/pomu/al_util.h"
#include "src/pomu/pomu.h"
#include "src/pomu/pomu_standins.h"

AL_CardSlot AL_CardSlots[2] = {};

namespace {

constexpr size_t kTrailer = 51812;
static_assert(kTrailer + 8 == kGardenSaveSize, "the trailer ends the garden record");
static_assert(kGardenFileRecordOffset + kGardenSaveSize <= kGardenFileReadSize, "a read holds the whole record");
constexpr int32_t kPortFailure = -4;

// Where the checksum's bytes lie, bits 0-7 first.
constexpr size_t kChecksumAt[4] = {kTrailer + 5, kTrailer + 0, kTrailer + 7, kTrailer + 2};

uint8_t Filler() { return uint8_t(crt::FloatToInt(float(crt::rand()) / 32768.0f * 255.9999f)); }

void ZeroChecksumBytes(uint8_t* buffer) {
    for (size_t at : kChecksumAt) buffer[at] = 0;
    buffer[kTrailer + 3] = 0;
}

}  // namespace

int32_t AL_CardRead(int32_t slot, uint8_t* destination) {
    if (slot < 0 || slot > 1 || destination == nullptr) return 0;
    AL_CardSlot& s = AL_CardSlots[slot];
    s.busy = 1;
    s.dataSize = int32_t(kGardenSaveSize);
    s.readDestination = destination;
    QTXFile file;
    if (!file.Open(kGardenSaveFilePath, QTX_MODE_READ)) {
        s.lastResult = kPortFailure;
        s.busy = 0;
        return 0;
    }
    // The image is as large as the read asks for, whatever the file's own size:
    // a shorter file leaves the rest zero, a longer one gives its first bytes.
    std::vector<uint8_t> image(kGardenFileReadSize, 0);
    size_t read = 0;
    file.Read(image.data(), image.size(), &read);
    file.Close();
    std::memcpy(destination, image.data() + kGardenFileRecordOffset, kGardenSaveSize);
    s.lastResult = 0;
    s.busy = 0;
    return 1;
}

void AL_WriteGardenCrc(uint8_t* buffer) {
    ZeroChecksumBytes(buffer);
    buffer[kTrailer + 1] = Filler();
    buffer[kTrailer + 4] = Filler();
    buffer[kTrailer + 6] = Filler();
    const uint32_t c = AL_CalcGardenChecksum(buffer);
    for (int i = 0; i < 4; ++i) buffer[kChecksumAt[i]] = uint8_t(c >> (8 * i));
    buffer[kTrailer + 3] = Filler();
}

int32_t AL_CheckGardenCrc(uint8_t* buffer) {
    uint32_t stored = 0;
    for (int i = 0; i < 4; ++i) stored |= uint32_t(buffer[kChecksumAt[i]]) << (8 * i);
    ZeroChecksumBytes(buffer);
    return AL_CalcGardenChecksum(buffer) == stored ? 1 : 0;
}

GardenLoad AL_ReadGardenSave(uint8_t* current) {
    if (QTX_SaveFileExists(kGardenSaveFilePath) != 0) return GardenLoad::kMissing;
    // The record is checked on a copy: a damaged garden never replaces the new one.
    std::vector<uint8_t> record(kGardenSaveSize, 0);
    if (AL_CardRead(0, record.data()) == 0) {
        AL_GardenSaveAllowed = 0;
        return GardenLoad::kReadFailed;
    }
    if (AL_CheckGardenCrc(record.data()) == 0) {
        AL_GardenSaveAllowed = 0;
        return GardenLoad::kBadChecksum;
    }
    std::memcpy(current, record.data(), kGardenSaveSize);
    AL_GardenSaveAllowed = 1;
    return GardenLoad::kLoaded;
}
