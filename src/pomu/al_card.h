// The garden save file: a 64-byte header text, a 12,288-byte icon block and one
// garden record (kGardenSaveSize bytes at 12,352) in "QELVINX__ALF" of the save
// folder, and the seal that guards the record: its checksum scattered over the
// record's last eight bytes with random filler between.
//
// A read asks for 64,512 bytes into a zeroed image (a shorter file reads, the
// rest of the image stays zero) and takes the record from offset 12,352; the
// record is used only once its checksum matches.
#pragma once
#include <cstddef>
#include <cstdint>

constexpr size_t kGardenFileSize = 65536;
constexpr size_t kGardenFileReadSize = 64512;
constexpr size_t kGardenFileRecordOffset = 12352;

// One card slot per garden buffer: the last operation's result (0 success,
// else the port's code), the record size and the destination of the last read.
struct AL_CardSlot {
    int32_t busy;
    int32_t lastResult;
    int32_t blockSize;
    int32_t mounted;
    int32_t dataSize;
    uint8_t* readDestination;
};
extern AL_CardSlot AL_CardSlots[2];

// Reads the garden save file and copies its record to destination: 1 on
// success; 0 for a slot other than 0 and 1, or when the file cannot be opened
// (destination untouched, the port's -4 recorded in the slot).
int32_t AL_CardRead(int32_t slot, uint8_t* destination);

// Seals a garden record: the trailer's checksum bytes and byte 51,815 zeroed,
// filler at 51,813, 51,816 and 51,818, the checksum of the whole record stored
// (bits 0-7 at 51,817, 8-15 at 51,812, 16-23 at 51,819, 24-31 at 51,814), then
// filler at 51,815. Filler bytes are rand() / 32768 x 255.9999.
void AL_WriteGardenCrc(uint8_t* buffer);
// 1 when the stored checksum matches the record's; the checksum bytes and byte
// 51,815 are left zero either way.
int32_t AL_CheckGardenCrc(uint8_t* buffer);

// What the confirm-load finds in the garden save file.
enum class GardenLoad : int32_t {
    kMissing,      // no file: the garden starts new and is written
    kReadFailed,   // the file cannot be read: a new garden, not to be saved
    kBadChecksum,  // the record does not match its checksum: the same
    kLoaded,       // the record is in the buffer and may be saved over
};
// The confirm-load's read and check of the file into `current` (a garden
// buffer of kGardenSaveSize bytes). `current` holds the file's record only when
// kLoaded; otherwise it is left as it was (the caller's new garden). Sets
// AL_GardenSaveAllowed for kLoaded and clears it for a failed read or check.
GardenLoad AL_ReadGardenSave(uint8_t* current);
