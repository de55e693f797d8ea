// Sound banks (".mlt", ".mpb") in this program's own container: the tag "BANK", a
// sheet count, then per sheet its cue-sheet slot (0-15) and byte range, every
// number a big-endian 32-bit word:
//
//   0   "BANK"
//   4   count (at most 16)
//   8   count x { slot, offset, size }   (12 bytes each)
//   ... the cue sheets
//
// Each range lies inside the file, after the sheet list, and holds at least a
// table header; no slot appears twice.
#pragma once
#include <cstdint>

struct CriAuBankSheet {
    uint32_t slot;
    uint32_t offset;
    uint32_t size;
};

constexpr uint32_t kCriAuBankMaxSheets = 16;
constexpr uint32_t kCriAuBankNumSlots = 16;

// Reads the sheet list of a bank of `size` bytes into at most `capacity` entries:
// the number of sheets, or -1 (said once in the debug output) for a file of
// another form, a list that runs past the file or does not fit `capacity`, a slot
// out of range or repeated, or a range outside the file.
int32_t criAuBank_Parse(const void* data, uint32_t size, CriAuBankSheet* sheets, uint32_t capacity);
