// The garden save file: a 64-byte header text, a 12,288-byte icon block and one
// garden record (kGardenSaveSize bytes at 12,352) in "QELVINX__ALF" of the save
// folder, and the seal that guards the record: its checksum scattered over the
// record's last eight bytes with random filler between.
//
// A read asks for 64,512 bytes into a zeroed image (a shorter file reads, the
// rest of the image stays zero) and takes the record from offset 12,352; the
// record is used only once its checksum matches. Writes go through the port's
// whole-or-nothing save write, so a failed write leaves the old file as it was.
//
// The card-slot layer keeps the vocabulary of the memory card the file stands
// for: two slot records (one per garden buffer) with mount, unmount, read and
// write.
#pragma once
#include <cstddef>
#include <cstdint>

constexpr size_t kGardenFileSize = 65536;
constexpr size_t kGardenFileReadSize = 64512;
constexpr size_t kGardenFileRecordOffset = 12352;
constexpr size_t kGardenFileIconOffset = 64;
constexpr size_t kGardenFileIconSize = 12288;
constexpr size_t kGardenFileContentSize = 64172;  // header, icon block and record
constexpr int32_t kGardenFileBlockSize = 8192;
static_assert((kGardenFileContentSize - 1) / kGardenFileBlockSize * kGardenFileBlockSize + kGardenFileBlockSize ==
                  kGardenFileSize,
              "the file is the content rounded up to whole blocks");

// Where a damaged garden file is kept (an older one is replaced).
constexpr const char* kGardenBadFilePath = "./resource/gd_PC/SAVEDATA/QELVINX__ALF.bad";

// One card slot per garden buffer: busy while an operation runs, the last
// operation's result (0 success, else the port's code), the block and record
// sizes, the mounted word, the destination of the last read and the file image
// the slot owns while an operation runs.
struct AL_CardSlot {
    int32_t busy;
    int32_t lastResult;
    int32_t blockSize;
    int32_t mounted;
    int32_t dataSize;
    uint8_t* readDestination;
    uint8_t* image;
};
extern AL_CardSlot AL_CardSlots[2];

// The icon block's picture: 64 x 48 pixels of 32 bits (ARGB, little-endian
// words), a yellow disc of radius 16 about (32, 24) on green.
constexpr int32_t kGardenIconWidth = 64;
constexpr int32_t kGardenIconHeight = 48;
constexpr uint32_t kGardenIconDisc = 0xFFFFD040u;
constexpr uint32_t kGardenIconField = 0xFF30A040u;

// Builds the 65,536-byte file image (zeroed first): the two header lines (in
// full-width characters padded with 0x81 0x40 when the text language is 0,
// else "KORVALE" and "POMU GARDEN DATA" padded with blanks), the icon block at
// 64 and the garden record at 12,352 as it stands (not sealed here).
void AL_BuildGardenFileImage(uint8_t* image, const uint8_t* garden);

// Slot records back to zero (the garden mode's start); both images freed.
void AL_CardClearSlots();
int32_t AL_CardMount(int32_t slot);  // 1 (0 for a slot other than 0 and 1)
void AL_CardUnmount(int32_t slot);
// Frees both slot images and unmounts both slots.
void AL_CardExit();

// Seals nothing: writes the file image of the garden buffer to the garden save
// file (created when missing). 1 when written, else 0 (the old file kept, the
// port's code in the slot).
int32_t AL_CardWrite(int32_t slot, const uint8_t* garden);
// Reads the garden save file and copies its record to destination: 1 on
// success; 0 for a slot other than 0 and 1, or when the file cannot be opened
// or read (destination untouched, the port's -4 recorded in the slot).
int32_t AL_CardRead(int32_t slot, uint8_t* destination);

// Zeroes garden buffer n, mounts slot n and reads the file into the buffer: 1
// when read (its checksum is not tested: callers check), else 0 (slot n
// unmounted).
int32_t AL_MountAndLoadGarden(int32_t n);
// The sequence controller's hook after a main save on the garden's stage:
// brings the current buffer up to date and sealed and writes it, only while
// saving the garden is allowed; 1 when written, else 0.
int32_t AL_CardWriteGarden();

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
    kMissing,      // no file, or an empty one: the garden starts new and is written
    kReadFailed,   // the file cannot be read: a new garden, not to be saved
    kBadChecksum,  // the record does not match its checksum: a new garden
    kLoaded,       // the record is in the buffer and may be saved over
};
// The confirm-load's read and check of the file into `current` (a garden
// buffer of kGardenSaveSize bytes). `current` holds the file's record only when
// kLoaded; otherwise it is left as it was (the caller's new garden). Sets
// AL_GardenSaveAllowed for kLoaded and clears it for a failed read or check.
GardenLoad AL_ReadGardenSave(uint8_t* current);

// The last confirm-load's finding as the exit report gives it: "missing",
// "loaded", "bad", "unreadable", or "-" before any.
extern const char* AL_GardenLoadResult;
const char* AL_GardenLoadName(GardenLoad load);
