#include "platform/low_memory.h"

#include <sys/mman.h>

#include <algorithm>
#include <cstring>
#include <mutex>
#include <unordered_set>

#if defined(__has_feature)
#if __has_feature(address_sanitizer)
#define KORVALE_LOW_ASAN 1
#endif
#endif
#if defined(__SANITIZE_ADDRESS__)
#define KORVALE_LOW_ASAN 1
#endif
#ifdef KORVALE_LOW_ASAN
#include <sanitizer/asan_interface.h>
#define LOW_POISON(p, n) ASAN_POISON_MEMORY_REGION((p), (n))
#define LOW_UNPOISON(p, n) ASAN_UNPOISON_MEMORY_REGION((p), (n))
#else
#define LOW_POISON(p, n) ((void)(p), (void)(n))
#define LOW_UNPOISON(p, n) ((void)(p), (void)(n))
#endif

namespace {

// Every block has this in front of it (16 bytes, so blocks stay 16-aligned).
struct Header {
    uint32_t magic;
    uint32_t sizeClass;  // index into the class sizes, or kLargeClass
    uint64_t size;       // the size asked for (large blocks: their mapping's length in `mapped`)
};
static_assert(sizeof(Header) == 16, "block header keeps blocks 16-aligned");

constexpr uint32_t kLiveMagic = 0x4C4F5721u;  // "LOW!"
constexpr uint32_t kFreeMagic = 0x46524545u;  // "FREE"
constexpr uint32_t kLargeClass = 0xFFFFFFFFu;
constexpr int kClasses = 14;  // 16 B .. 128 KiB, powers of two
constexpr size_t kLargest = size_t{16} << (kClasses - 1);
constexpr size_t kRunBytes = size_t{1} << 20;  // small blocks are carved from runs of 1 MiB

size_t ClassSize(uint32_t c) { return size_t{16} << c; }

void* MapLow(size_t bytes) {
    int flags = MAP_PRIVATE | MAP_ANONYMOUS | MAP_NORESERVE;
#if defined(__x86_64__)
    flags |= MAP_32BIT;  // the kernel's low 2 GiB window
#endif
    void* p = mmap(nullptr, bytes, PROT_READ | PROT_WRITE, flags, -1, 0);
    if (p == MAP_FAILED) return nullptr;
    if (reinterpret_cast<uintptr_t>(p) + bytes - 1 > 0xFFFFFFFFu) {
        munmap(p, bytes);
        return nullptr;
    }
    return p;
}

size_t PageRound(size_t n) {
    const size_t page = 4096;
    return (n + page - 1) & ~(page - 1);
}

struct FreeNode {
    FreeNode* next;
};

struct State {
    std::mutex lock;
    FreeNode* freeLists[kClasses] = {};
    uint8_t* runCursor = nullptr;  // the unused rest of the newest run
    size_t runLeft = 0;
    std::unordered_set<const void*> live;  // every live block, for IsLowBlock and a checked free
};

State& S() {
    static State* state = new State();  // never destroyed: blocks may be freed during static destruction
    return *state;
}

// Carves a block of `bytes` (header included) out of the current run.
uint8_t* Carve(State& s, size_t bytes) {
    if (s.runLeft < bytes) {
        // The rest of the old run is too small for this class; it stays unused
        // (it is less than one block of the class).
        uint8_t* run = static_cast<uint8_t*>(MapLow(kRunBytes));
        if (!run) return nullptr;
        LOW_POISON(run, kRunBytes);
        s.runCursor = run;
        s.runLeft = kRunBytes;
    }
    uint8_t* block = s.runCursor;
    s.runCursor += bytes;
    s.runLeft -= bytes;
    return block;
}

void* AllocLocked(State& s, size_t size) {
    if (size > SIZE_MAX - 4096 - sizeof(Header)) return nullptr;
    Header* h;
    if (size <= kLargest) {
        uint32_t c = 0;
        while (ClassSize(c) < size) ++c;
        const size_t bytes = sizeof(Header) + ClassSize(c);
        if (FreeNode* node = s.freeLists[c]) {
            LOW_UNPOISON(node, sizeof(FreeNode));
            s.freeLists[c] = node->next;
            h = reinterpret_cast<Header*>(node) - 1;
        } else {
            uint8_t* block = Carve(s, bytes);
            if (!block) return nullptr;
            h = reinterpret_cast<Header*>(block);
        }
        LOW_UNPOISON(h, sizeof(Header) + size);
        h->sizeClass = c;
    } else {
        const size_t mapped = PageRound(sizeof(Header) + size);
        void* p = MapLow(mapped);
        if (!p) return nullptr;
        LOW_POISON(static_cast<uint8_t*>(p) + sizeof(Header) + size, mapped - sizeof(Header) - size);
        h = static_cast<Header*>(p);
        h->sizeClass = kLargeClass;
    }
    h->magic = kLiveMagic;
    h->size = size;
    void* user = h + 1;
    s.live.insert(user);
    LOW_POISON(h, sizeof(Header));
    return user;
}

// The header of a live block, unpoisoned; null when the block is not one of ours.
Header* LiveHeader(State& s, void* block) {
    if (!s.live.count(block)) return nullptr;
    Header* h = static_cast<Header*>(block) - 1;
    LOW_UNPOISON(h, sizeof(Header));
    return h;
}

void FreeLocked(State& s, Header* h) {
    void* user = h + 1;
    s.live.erase(user);
    if (h->sizeClass == kLargeClass) {
        const size_t mapped = PageRound(sizeof(Header) + h->size);
        LOW_UNPOISON(h, mapped);
        munmap(h, mapped);
        return;
    }
    const uint32_t c = h->sizeClass;
    h->magic = kFreeMagic;
    LOW_UNPOISON(user, sizeof(FreeNode));
    FreeNode* node = static_cast<FreeNode*>(user);
    node->next = s.freeLists[c];
    s.freeLists[c] = node;
    LOW_POISON(h, sizeof(Header) + ClassSize(c));
}

}  // namespace

void* LowAlloc(size_t size) {
    State& s = S();
    std::lock_guard<std::mutex> hold(s.lock);
    return AllocLocked(s, size);
}

void* LowCalloc(size_t count, size_t size) {
    if (size != 0 && count > SIZE_MAX / size) return nullptr;
    void* p = LowAlloc(count * size);
    if (p) std::memset(p, 0, count * size);
    return p;
}

void* LowRealloc(void* block, size_t size) {
    if (!block) return LowAlloc(size);
    State& s = S();
    std::lock_guard<std::mutex> hold(s.lock);
    Header* h = LiveHeader(s, block);
    if (!h) return nullptr;
    const size_t old = h->size;
    LOW_POISON(h, sizeof(Header));
    void* fresh = AllocLocked(s, size);
    if (!fresh) return nullptr;
    std::memcpy(fresh, block, std::min(old, size));
    h = LiveHeader(s, block);
    FreeLocked(s, h);
    return fresh;
}

void LowFree(void* block) {
    if (!block) return;
    State& s = S();
    std::lock_guard<std::mutex> hold(s.lock);
    if (Header* h = LiveHeader(s, block)) FreeLocked(s, h);
}

void* LowAllocPages(size_t size) {
    if (size == 0 || size > SIZE_MAX - 4096) return nullptr;
    return MapLow(PageRound(size));  // fresh anonymous pages read as zero
}

void LowFreePages(void* pages, size_t size) {
    if (pages) munmap(pages, PageRound(size));
}

bool IsLowBlock(const void* block) {
    if (!block) return false;
    State& s = S();
    std::lock_guard<std::mutex> hold(s.lock);
    return s.live.count(block) != 0;
}
