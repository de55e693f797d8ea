#include "cri/audio/au_sound_bank.h"

#include <cstring>

#include "cri/base/cri_error.h"
#include "port/byte_order.h"

namespace {
constexpr uint32_t kBankHeaderSize = 8;
constexpr uint32_t kEntrySize = 12;
constexpr uint32_t kMinSheetSize = 8;  // a table's tag and size

int32_t RefuseBank(const char* why) {
    criDbg_Printf("sound bank: %s; no sheet loaded\n", why);
    return -1;
}
}  // namespace

int32_t criAuBank_Parse(const void* data, uint32_t size, CriAuBankSheet* sheets, uint32_t capacity) {
    const uint8_t* bytes = static_cast<const uint8_t*>(data);
    if (bytes == nullptr || size < kBankHeaderSize || std::memcmp(bytes, "BANK", 4) != 0) {
        return RefuseBank("not a bank of this program's form");
    }
    const uint32_t count = byte_order::ReadBe32(bytes + 4);
    if (count > kCriAuBankMaxSheets || count > capacity || (count > 0 && sheets == nullptr)) {
        return RefuseBank("too many sheets");
    }
    const uint64_t listEnd = kBankHeaderSize + uint64_t{count} * kEntrySize;
    if (listEnd > size) return RefuseBank("sheet list runs past the file");
    uint32_t used = 0;
    for (uint32_t i = 0; i < count; ++i) {
        const uint8_t* entry = bytes + kBankHeaderSize + i * kEntrySize;
        CriAuBankSheet sheet{byte_order::ReadBe32(entry), byte_order::ReadBe32(entry + 4),
                             byte_order::ReadBe32(entry + 8)};
        if (sheet.slot >= kCriAuBankNumSlots) return RefuseBank("slot out of range");
        if (used & (1u << sheet.slot)) return RefuseBank("slot named twice");
        if (sheet.offset < listEnd || sheet.size < kMinSheetSize || uint64_t{sheet.offset} + sheet.size > size) {
            return RefuseBank("sheet outside the file");
        }
        used |= 1u << sheet.slot;
        sheets[i] = sheet;
    }
    return static_cast<int32_t>(count);
}
