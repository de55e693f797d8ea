// Byte readers and MPEG start-code searches shared by the movie stream header
// reader and the demultiplexers. Every operation takes a pointer and a length and
// touches nothing else. A start code is 00 00 01 followed by a code byte; the
// searches examine positions i with i + 3 < length only, so a start code whose
// code byte would lie past the buffer is not found.
#pragma once
#include <cstdint>

// Start-code classes (bit masks).
constexpr int32_t kSfdClassEnd = 0x80000;     // 00 00 01 B9
constexpr int32_t kSfdClassPack = 0x10000;    // 00 00 01 BA
constexpr int32_t kSfdClassSysHdr = 0x20000;  // 00 00 01 BB
constexpr int32_t kSfdClassPacket = 0x40000;  // 00 00 01 BC..FF

// The n bytes (n up to 4, or 8 for the 64-bit form) as an unsigned number.
int32_t sfd_ReadBe(const uint8_t* p, int32_t n);
int64_t sfd_ReadBe64(const uint8_t* p, int32_t n);
int32_t sfd_ReadLe(const uint8_t* p, int32_t n);
inline int32_t sfd_FieldLen(int32_t start, int32_t end) { return end - start; }
int32_t sfd_ReadBe32(const uint8_t* p);

// Class of the four bytes at p (0 when they are no start code of a known class).
int32_t sfd_StartCodeClass(const uint8_t* p);

const uint8_t* sfd_FindStartCode(const uint8_t* p, int32_t length, uint8_t code);
const uint8_t* sfd_FindStartCodeFrom(const uint8_t* p, uint8_t code, int32_t length);
const uint8_t* sfd_FindStartCodeIn(const uint8_t* p, int32_t length, uint8_t low, uint8_t high);
const uint8_t* sfd_FindAnyStartCode(const uint8_t* p, int32_t length);
const uint8_t* sfd_FindStartCodeByClass(const uint8_t* p, int32_t length, int32_t mask);

// Selectors: 0x10000, 0x20000, 0x40000, 0x80000 one class each; -0x10000 any code
// from B9 up; -1 any start code; any other value the classes it shares bits with.
const uint8_t* sfd_SearchStartCode(const uint8_t* p, int32_t length, int32_t selector);
