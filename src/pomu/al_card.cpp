#include "src/pomu/al_card.h"

#include <cstdlib>
#include <cstring>
#include <vector>

#include "platform/crt.h"
#include "port/byte_order.h"
#include "port/qtx_file.h"
#include "port/shell_state.h"
#include "src/pomu/al_garden_save.h"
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

constexpr const char* kCardFileName = "QELVINX__ALF";

void CardFreeImage(AL_CardSlot& s) {
    std::free(s.image);
    s.image = nullptr;
}

// Full-width "KORVALE" and "POMU GARDEN DATA" in Shift-JIS; the padding is the
// ideographic space 0x81 0x40.
constexpr char kCardTitleWide[] = "\x82\x6a\x82\x6e\x82\x71\x82\x75\x82\x60\x82\x6b\x82\x64";
constexpr char kCardCaptionWide[] =
    "\x82\x6f\x82\x6e\x82\x6c\x82\x74\x81\x40\x82\x66\x82\x60\x82\x71\x82\x63\x82\x64\x82\x6d\x81\x40"
    "\x82\x63\x82\x60\x82\x73\x82\x60";

void CardHeaderLine(uint8_t* line, const char* text, bool wide) {
    const size_t n = std::strlen(text);
    for (size_t i = 0; i < 32; i += 2) {
        line[i] = wide ? 0x81 : ' ';
        line[i + 1] = wide ? 0x40 : ' ';
    }
    std::memcpy(line, text, n < 32 ? n : 32);
}

uint32_t CardIconPixel(int32_t x, int32_t y) {
    const int32_t dx = x - kGardenIconWidth / 2, dy = y - kGardenIconHeight / 2;
    return dx * dx + dy * dy <= 16 * 16 ? kGardenIconDisc : kGardenIconField;
}

}  // namespace

int32_t AL_CardRead(int32_t slot, uint8_t* destination) {
    if (slot < 0 || slot > 1 || destination == nullptr) return 0;
    AL_CardSlot& s = AL_CardSlots[slot];
    s.busy = 1;
    s.dataSize = int32_t(kGardenSaveSize);
    s.readDestination = destination;
    CardFreeImage(s);
    // The image is as large as the read asks for, whatever the file's own size:
    // a shorter file leaves the rest zero, a longer one gives its first bytes.
    s.image = static_cast<uint8_t*>(std::calloc(kGardenFileReadSize, 1));
    int32_t result = kPortFailure;
    if (s.image != nullptr) result = QTX_ReadSaveFileUpTo(kGardenSaveFilePath, s.image, kGardenFileReadSize, nullptr);
    if (result == 0) std::memcpy(destination, s.image + kGardenFileRecordOffset, kGardenSaveSize);
    AL_Say(result == 0 ? "Read Success\n" : "Read Error\n");
    CardFreeImage(s);
    s.lastResult = result;
    s.busy = 0;
    return result == 0 ? 1 : 0;
}

int32_t AL_CardWrite(int32_t slot, const uint8_t* garden) {
    if (slot < 0 || slot > 1 || garden == nullptr) return 0;
    AL_CardSlot& s = AL_CardSlots[slot];
    s.busy = 1;
    s.dataSize = int32_t(kGardenSaveSize);
    AL_Say("Write %s Start\n", kCardFileName);
    if (QTX_SaveFileExists(kGardenSaveFilePath) != 0 && QTX_CreateSaveFile(kGardenSaveFilePath) != 0) {
        AL_Say("CARDOpen %s Error\n", kCardFileName);
        s.lastResult = kPortFailure;
        s.busy = 0;
        return 0;
    }
    CardFreeImage(s);
    s.image = static_cast<uint8_t*>(std::calloc(kGardenFileSize, 1));
    int32_t result = kPortFailure;
    if (s.image != nullptr) {
        AL_BuildGardenFileImage(s.image, garden);
        result = QTX_WriteSaveFile(kGardenSaveFilePath, s.image, kGardenFileSize);
    }
    AL_Say(result == 0 ? "\n Write Success\n" : "\n Write Error\n");
    CardFreeImage(s);
    s.lastResult = result;
    s.busy = 0;
    return result == 0 ? 1 : 0;
}

void AL_CardClearSlots() {
    for (AL_CardSlot& s : AL_CardSlots) {
        CardFreeImage(s);
        s = AL_CardSlot{};
        s.blockSize = kGardenFileBlockSize;
    }
}

int32_t AL_CardMount(int32_t slot) {
    if (slot < 0 || slot > 1) return 0;
    AL_Say("\nCard Mount\n");
    AL_CardSlots[slot].mounted = 1;
    AL_CardSlots[slot].blockSize = kGardenFileBlockSize;
    AL_Say("  Mount Success\n\n");
    return 1;
}

void AL_CardUnmount(int32_t slot) {
    if (slot < 0 || slot > 1 || AL_CardSlots[slot].mounted == 0) return;
    AL_Say("Unmount slot %1d\n", int(slot));
    AL_CardSlots[slot].mounted = 0;
}

void AL_CardExit() {
    AL_Say("\nMemoryCard Exit\n");
    for (int32_t n = 0; n < 2; ++n) {
        CardFreeImage(AL_CardSlots[n]);
        AL_CardUnmount(n);
    }
}

int32_t AL_MountAndLoadGarden(int32_t n) {
    uint8_t* buffer = reinterpret_cast<uint8_t*>(AL_GardenBuffer(n));
    if (buffer == nullptr) return 0;
    std::memset(buffer, 0, kGardenSaveSize);
    if (AL_CardSlots[n].mounted == 0) AL_CardMount(n);
    if (AL_CardRead(n, buffer) != 0) return 1;
    AL_CardUnmount(n);
    return 0;
}

int32_t AL_CardWriteGarden() {
    // A garden whose file could not be read (or was not made) is never saved
    // over that file, whatever saves the game makes meanwhile.
    if (AL_GardenSaveAllowed == 0) {
        AL_Say("garden: saving not allowed, %s not written\n", kCardFileName);
        return 0;
    }
    AL_StoreGardenData();
    const int32_t n = AL_GardenSelector == 1 ? 1 : 0;
    if (AL_CardSlots[n].mounted == 0) AL_CardMount(n);
    if (AL_CardWrite(n, reinterpret_cast<const uint8_t*>(AL_GardenBuffer(n))) != 0) return 1;
    AL_CardUnmount(n);
    return 0;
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

void AL_BuildGardenFileImage(uint8_t* image, const uint8_t* garden) {
    if (image == nullptr) return;
    std::memset(image, 0, kGardenFileSize);
    const bool wide = TextLanguage == 0;
    CardHeaderLine(image, wide ? kCardTitleWide : "KORVALE", wide);
    CardHeaderLine(image + 32, wide ? kCardCaptionWide : "POMU GARDEN DATA", wide);
    static_assert(kGardenIconWidth * kGardenIconHeight * 4 == kGardenFileIconSize, "the icon fills its block");
    for (int32_t y = 0; y < kGardenIconHeight; ++y)
        for (int32_t x = 0; x < kGardenIconWidth; ++x)
            byte_order::WriteLe32(image + kGardenFileIconOffset + 4 * size_t(y * kGardenIconWidth + x),
                                  CardIconPixel(x, y));
    if (garden != nullptr) std::memcpy(image + kGardenFileRecordOffset, garden, kGardenSaveSize);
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
    std::vector<uint8_t> image(kGardenFileReadSize, 0);
    size_t got = 0;
    if (QTX_ReadSaveFileUpTo(kGardenSaveFilePath, image.data(), image.size(), &got) != 0) {
        AL_GardenSaveAllowed = 0;
        return GardenLoad::kReadFailed;
    }
    // An empty file is what a failed first write leaves: nothing was saved.
    if (got == 0) return GardenLoad::kMissing;
    uint8_t* record = image.data() + kGardenFileRecordOffset;
    if (AL_CheckGardenCrc(record) == 0) {
        AL_GardenSaveAllowed = 0;
        return GardenLoad::kBadChecksum;
    }
    std::memcpy(current, record, kGardenSaveSize);
    AL_GardenSaveAllowed = 1;
    return GardenLoad::kLoaded;
}

const char* AL_GardenLoadResult = "-";

const char* AL_GardenLoadName(GardenLoad load) {
    switch (load) {
        case GardenLoad::kMissing: return "missing";
        case GardenLoad::kReadFailed: return "unreadable";
        case GardenLoad::kBadChecksum: return "bad";
        case GardenLoad::kLoaded: return "loaded";
    }
    return "-";
}
