#include "cri/sofdec/sfd_bytes.h"

int32_t sfd_ReadBe(const uint8_t* p, int32_t n) {
    uint32_t v = 0;
    for (int32_t i = 0; i < n; ++i) v = v << 8 | p[i];
    return static_cast<int32_t>(v);
}

int64_t sfd_ReadBe64(const uint8_t* p, int32_t n) {
    uint64_t v = 0;
    for (int32_t i = 0; i < n; ++i) v = v << 8 | p[i];
    return static_cast<int64_t>(v);
}

int32_t sfd_ReadLe(const uint8_t* p, int32_t n) {
    uint32_t v = 0;
    for (int32_t i = n - 1; i >= 0; --i) v = v << 8 | p[i];
    return static_cast<int32_t>(v);
}

int32_t sfd_ReadBe32(const uint8_t* p) { return sfd_ReadBe(p, 4); }

static bool IsPrefix(const uint8_t* p) { return p[0] == 0 && p[1] == 0 && p[2] == 1; }

static int32_t CodeClass(uint8_t code) {
    if (code == 0xB9) return kSfdClassEnd;
    if (code == 0xBA) return kSfdClassPack;
    if (code == 0xBB) return kSfdClassSysHdr;
    if (code >= 0xBC) return kSfdClassPacket;
    return 0;
}

int32_t sfd_StartCodeClass(const uint8_t* p) { return IsPrefix(p) ? CodeClass(p[3]) : 0; }

// The first start code whose code byte satisfies pred.
template <typename Pred>
static const uint8_t* Find(const uint8_t* p, int32_t length, Pred pred) {
    if (p == nullptr) return nullptr;
    for (int32_t i = 0; i + 3 < length; ++i) {
        if (IsPrefix(p + i) && pred(p[i + 3])) return p + i;
    }
    return nullptr;
}

const uint8_t* sfd_FindStartCode(const uint8_t* p, int32_t length, uint8_t code) {
    return Find(p, length, [code](uint8_t c) { return c == code; });
}

const uint8_t* sfd_FindStartCodeFrom(const uint8_t* p, uint8_t code, int32_t length) {
    return Find(p, length, [code](uint8_t c) { return c >= code; });
}

const uint8_t* sfd_FindStartCodeIn(const uint8_t* p, int32_t length, uint8_t low, uint8_t high) {
    return Find(p, length, [low, high](uint8_t c) { return c >= low && c <= high; });
}

const uint8_t* sfd_FindAnyStartCode(const uint8_t* p, int32_t length) {
    return Find(p, length, [](uint8_t) { return true; });
}

const uint8_t* sfd_FindStartCodeByClass(const uint8_t* p, int32_t length, int32_t mask) {
    return Find(p, length, [mask](uint8_t c) { return (CodeClass(c) & mask) != 0; });
}

const uint8_t* sfd_SearchStartCode(const uint8_t* p, int32_t length, int32_t selector) {
    switch (selector) {
        case kSfdClassPack: return sfd_FindStartCode(p, length, 0xBA);
        case kSfdClassSysHdr: return sfd_FindStartCode(p, length, 0xBB);
        case kSfdClassPacket: return sfd_FindStartCodeFrom(p, 0xBC, length);
        case kSfdClassEnd: return sfd_FindStartCode(p, length, 0xB9);
        case -0x10000: return sfd_FindStartCodeFrom(p, 0xB9, length);
        case -1: return sfd_FindAnyStartCode(p, length);
        default: return sfd_FindStartCodeByClass(p, length, selector);
    }
}
