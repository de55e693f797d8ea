#include "cri/base/cri_heap.h"

#include <cinttypes>
#include <cstring>

#include "cri/base/cri_error.h"
#include "cri/base/cri_thread.h"

namespace {
const char kHeapBanner[] = "\nCRI Heap/PCx86 Ver.1.21.01 Build:Oct 30 2009 14:00:32\n";
const char* volatile g_heapBanner = nullptr;

// The header and the back-offset word before every piece; the control record.
// 26 and 24 bytes in the 32-bit flavour; sized from the records, which hold
// native pointers.
constexpr uint32_t kHeapHeaderSize = sizeof(CriHeapBlock) + 4;
constexpr uint32_t kControlSize = sizeof(CriHeapControl);
// The owner word after an owned allocation's payload: the heap it came from.
constexpr int32_t kOwnerSize = sizeof(CriHeap);
KORVALE_ASSERT_LAYOUT32(kHeapHeaderSize == 26 && kControlSize == 24 && kOwnerSize == 4, "the heap's records");

int g_heapInitCount = 0;
alignas(8) uint8_t g_lockWork[kCriCsWorkSize];
CriCs* g_lock = nullptr;

uintptr_t Addr(const void* p) { return reinterpret_cast<uintptr_t>(p); }
uint8_t* Bytes(void* p) { return static_cast<uint8_t*>(p); }

// Alignments below 8 count as 8; others are rounded up to a multiple of 8, so
// every data address is a multiple of 8 as well.
uint32_t EffectiveAlignment(int32_t alignment) {
    if (alignment < 8) return 8;
    return (static_cast<uint32_t>(alignment) + 7u) & ~7u;
}

uint32_t PadAt(uintptr_t header, uint32_t alignment) {
    return static_cast<uint32_t>((alignment - (header + kHeapHeaderSize) % alignment) % alignment);
}

uint8_t* DataOf(CriHeapBlock* b) { return Bytes(b) + kHeapHeaderSize + b->pad; }
uint64_t Footprint(const CriHeapBlock* b) { return uint64_t{kHeapHeaderSize} + b->pad + b->size + b->slack; }
uintptr_t EndOf(const CriHeapBlock* b) { return Addr(b) + static_cast<uintptr_t>(Footprint(b)); }

void WriteBackOffset(CriHeapBlock* b) {
    uint32_t word = kHeapHeaderSize + b->pad;
    std::memcpy(DataOf(b) - 4, &word, 4);
}

// Makes a zeroed free NONE block at header with its data ending at end.
CriHeapBlock* MakeNone(void* at, uintptr_t end) {
    CriHeapBlock* b = static_cast<CriHeapBlock*>(at);
    std::memset(static_cast<void*>(b), 0, sizeof *b);
    b->pad = static_cast<uint16_t>(PadAt(Addr(b), 8));
    b->size = static_cast<uint32_t>(end - (Addr(b) + kHeapHeaderSize + b->pad));
    b->kind = kCriHeapNone;
    return b;
}

uintptr_t ArenaEnd(CriHeap heap) { return Addr(heap) + heap->totalSize; }
uintptr_t StartUsage(CriHeap heap) { return Addr(heap->first) - Addr(heap); }

void AddUsage(CriHeap heap, CriHeapBlock* b) {
    heap->currentUsage += static_cast<uint32_t>(Footprint(b));
    if (heap->currentUsage > heap->peakUsage) heap->peakUsage = heap->currentUsage;
}

void* FinishBlock(CriHeap heap, CriHeapBlock* b, uint8_t kind, const char* name) {
    b->state = 1;
    b->kind = kind;
    b->name = name;
    WriteBackOffset(b);
    AddUsage(heap, b);
    return DataOf(b);
}

void* AllocFixPlain(CriHeap heap, int32_t size, const char* name, int32_t alignment) {
    if (heap == nullptr || size < 0) return nullptr;
    const uint32_t a = EffectiveAlignment(alignment);
    const uint32_t request = static_cast<uint32_t>(size);
    CriHeapBlock* c = heap->first;
    for (; c != nullptr; c = c->next) {
        if (c->state != 0) continue;
        if (c->kind == kCriHeapNone) break;
        if (c->size == request && c->pad == PadAt(Addr(c), a)) break;
    }
    if (c == nullptr) return nullptr;
    const uint32_t pad = PadAt(Addr(c), a);
    if (c->size == request && c->pad == pad) {
        if (c->kind == kCriHeapNone) return nullptr;  // the gap is never consumed whole
        return FinishBlock(heap, c, kCriHeapFix, name);
    }
    // Split: the allocation takes the candidate's low end, the rest stays NONE.
    const uintptr_t end = EndOf(c);
    const uint64_t dataEnd = uint64_t{Addr(c)} + kHeapHeaderSize + pad + request;
    const uint64_t next = (dataEnd + 7) & ~uint64_t{7};
    const uint64_t nextPad = PadAt(static_cast<uintptr_t>(next), 8);
    if (next + kHeapHeaderSize + nextPad > end) return nullptr;
    CriHeapBlock* oldNext = c->next;
    CriHeapBlock* rest = MakeNone(reinterpret_cast<void*>(static_cast<uintptr_t>(next)), end);
    c->pad = static_cast<uint16_t>(pad);
    c->size = request;
    c->slack = static_cast<uint16_t>(next - dataEnd);
    rest->previous = c;
    rest->next = oldNext;
    if (oldNext != nullptr) oldNext->previous = rest;
    else heap->last = rest;
    c->next = rest;
    return FinishBlock(heap, c, kCriHeapFix, name);
}

void* AllocTempPlain(CriHeap heap, int32_t size, const char* name, int32_t alignment) {
    if (heap == nullptr || size < 0) return nullptr;
    const uint32_t a = EffectiveAlignment(alignment);
    const uint64_t request = static_cast<uint32_t>(size);
    CriHeapBlock* c = heap->last;
    for (; c != nullptr; c = c->previous) {
        if (c->state != 0 || (c->kind != kCriHeapNone && c->kind != kCriHeapTemp)) continue;
        if (uint64_t{c->pad} + c->size + c->slack >= request + PadAt(Addr(c), a)) break;
    }
    if (c == nullptr) return nullptr;
    if (c->size == request && c->pad == PadAt(Addr(c), a)) {
        if (c->kind == kCriHeapNone) return nullptr;
        return FinishBlock(heap, c, kCriHeapTemp, name);
    }
    // Carve: the allocation takes the candidate's high end. The room check above
    // keeps end - size inside the candidate, so nothing wraps.
    const uintptr_t end = c->next != nullptr ? Addr(c->next) : ArenaEnd(heap);
    const uintptr_t candidateData = Addr(DataOf(c));
    if (end - candidateData < request) return nullptr;
    const uintptr_t data = (end - static_cast<uintptr_t>(request)) / a * a;
    if (data < Addr(c) + kHeapHeaderSize) return nullptr;
    const uintptr_t header = (data - kHeapHeaderSize) & ~uintptr_t{7};
    if (header < candidateData) {
        if (c->kind == kCriHeapNone) return nullptr;
        c->pad = static_cast<uint16_t>(data - (Addr(c) + kHeapHeaderSize));
        c->size = static_cast<uint32_t>(request);
        c->slack = static_cast<uint16_t>(end - (data + request));
        return FinishBlock(heap, c, kCriHeapTemp, name);
    }
    CriHeapBlock* b = reinterpret_cast<CriHeapBlock*>(header);
    std::memset(static_cast<void*>(b), 0, sizeof *b);
    b->pad = static_cast<uint16_t>(data - (header + kHeapHeaderSize));
    b->size = static_cast<uint32_t>(request);
    b->slack = static_cast<uint16_t>(end - (data + request));
    b->previous = c;
    b->next = c->next;
    if (c->next != nullptr) c->next->previous = b;
    else heap->last = b;
    c->next = b;
    c->pad = static_cast<uint16_t>(PadAt(Addr(c), 8));
    c->slack = 0;
    c->size = static_cast<uint32_t>(header - (Addr(c) + kHeapHeaderSize + c->pad));
    return FinishBlock(heap, b, kCriHeapTemp, name);
}

void* AllocDynaPlain(CriHeap, int32_t, const char*, int32_t) {
    criErr_NotifyMessage(kCriErrLevelError, "E2009030950:Dynamic memory allocation is not supported yet.");
    return nullptr;
}

// Removes upper from the list; lower absorbs its footprint.
void Absorb(CriHeap heap, CriHeapBlock* lower, CriHeapBlock* upper) {
    lower->size += static_cast<uint32_t>(Footprint(upper));
    lower->next = upper->next;
    if (upper->next != nullptr) upper->next->previous = lower;
    else heap->last = lower;
}

CriHeapBlock* FindBlock(CriHeap heap, void* data) {
    if (data == nullptr) {
        criErr_NotifyMessage(kCriErrLevelError, "E08062600H:Pointer was NULL.");
        return nullptr;
    }
    const uintptr_t p = Addr(data);
    bool ok = p >= Addr(heap->first) + kHeapHeaderSize && p <= ArenaEnd(heap);
    CriHeapBlock* b = nullptr;
    if (ok) {
        uint32_t back = 0;
        std::memcpy(&back, Bytes(data) - 4, 4);
        b = reinterpret_cast<CriHeapBlock*>(p - back);
        // The back-offset must lead to a header of this heap that is in use.
        ok = back >= kHeapHeaderSize && p - back >= Addr(heap->first) && b->state == 1 && DataOf(b) == data;
    }
    if (!ok) {
        criErr_NotifyMessage(kCriErrLevelError, "E08021402H:Bad pointer was appointed.");
        return nullptr;
    }
    return b;
}

int32_t FreePlain(CriHeap heap, void* data) {
    if (heap == nullptr) return 0;
    CriHeapBlock* b = FindBlock(heap, data);
    if (b == nullptr) return 0;
    const int32_t former = static_cast<int32_t>(b->size);
    if (b->kind == kCriHeapTemp) {
        heap->currentUsage -= static_cast<uint32_t>(Footprint(b));
        b->state = 0;
        if (b->previous != nullptr && b->previous->state == 0) {
            CriHeapBlock* lower = b->previous;
            Absorb(heap, lower, b);
            b = lower;
        }
        CriHeapBlock* upper = b->next;
        if (upper != nullptr && upper->state == 0) {
            const bool upperNone = upper->kind == kCriHeapNone;
            const bool upperNamed = upper->name != nullptr;
            Absorb(heap, b, upper);
            if (upperNone) b->kind = kCriHeapNone;
            if (!upperNamed) b->name = nullptr;
        }
        return former;
    }
    if (b->kind == kCriHeapFix) {
        heap->currentUsage -= static_cast<uint32_t>(Footprint(b));
        b->state = 0;
        CriHeapBlock* upper = b->next;
        if (upper != nullptr && upper->kind == kCriHeapNone) {
            CriHeapBlock* start = b;
            while (start->previous != nullptr && start->previous->state == 0) start = start->previous;
            const uintptr_t end = EndOf(upper);
            CriHeapBlock* previous = start->previous;
            CriHeapBlock* next = upper->next;
            CriHeapBlock* none = MakeNone(start, end);
            none->previous = previous;
            none->next = next;
            if (next != nullptr) next->previous = none;
            else heap->last = none;
            if (previous == nullptr) heap->first = none;
        } else if (upper == nullptr) {
            b->kind = kCriHeapNone;
            b->name = nullptr;
        }
        return former;
    }
    return -1;
}

// Locked table: every entry runs the plain operation inside the one heap lock.
void LockEnter() {
    if (g_lock == nullptr) criErr_NotifyMessage(kCriErrLevelError, "E08052300H:CRI Heap is not initialized.");
    else criCs_Enter(g_lock);
}
void LockLeave() {
    if (g_lock == nullptr) criErr_NotifyMessage(kCriErrLevelError, "E08052301H:CRI Heap is not initialized.");
    else criCs_Leave(g_lock);
}
void* AllocFixLocked(CriHeap heap, int32_t size, const char* name, int32_t alignment) {
    LockEnter();
    void* p = AllocFixPlain(heap, size, name, alignment);
    LockLeave();
    return p;
}
void* AllocTempLocked(CriHeap heap, int32_t size, const char* name, int32_t alignment) {
    LockEnter();
    void* p = AllocTempPlain(heap, size, name, alignment);
    LockLeave();
    return p;
}
void* AllocDynaLocked(CriHeap heap, int32_t size, const char* name, int32_t alignment) {
    LockEnter();
    void* p = AllocDynaPlain(heap, size, name, alignment);
    LockLeave();
    return p;
}
int32_t FreeLocked(CriHeap heap, void* data) {
    LockEnter();
    int32_t r = FreePlain(heap, data);
    LockLeave();
    return r;
}

const CriHeapInterface kLockedTable = {AllocFixLocked, AllocTempLocked, AllocDynaLocked, FreeLocked};
const CriHeapInterface kUnlockedTable = {AllocFixPlain, AllocTempPlain, AllocDynaPlain, FreePlain};

CriHeap CreateWith(void* work, int32_t size, const CriHeapInterface* table) {
    if (work == nullptr || size <= static_cast<int32_t>(kControlSize)) return nullptr;
    const uintptr_t arena = Addr(work);
    const uintptr_t first = (arena + kControlSize + 7) & ~uintptr_t{7};
    // The first block's header must fit, or there is no arena to manage.
    if (first + kHeapHeaderSize + PadAt(first, 8) > arena + static_cast<uint32_t>(size)) return nullptr;
    CriHeap heap = static_cast<CriHeap>(work);
    std::memset(work, 0, kControlSize);
    heap->interface = table;
    heap->totalSize = static_cast<uint32_t>(size);
    heap->first = heap->last = MakeNone(reinterpret_cast<void*>(first), arena + static_cast<uint32_t>(size));
    heap->currentUsage = heap->peakUsage = static_cast<uint32_t>(first - arena);
    return heap;
}

const char* KindName(uint8_t kind) {
    switch (kind) {
        case kCriHeapNone: return "NONE";
        case kCriHeapFix: return "FIX ";
        case kCriHeapTemp: return "TEMP";
        case kCriHeapDyna: return "DYNA";
        default: return "????";
    }
}
}  // namespace

void criHeap_Initialize() {
    if (g_heapInitCount++ > 0) return;
    criBase_RecordBanner(&g_heapBanner, kHeapBanner);
    criBase_RecordBanner(&g_criBaseBanner, kCriBaseBanner);
    g_lock = criCs_Create(g_lockWork, sizeof g_lockWork);
    if (g_lock == nullptr) criErr_NotifyMessage(kCriErrLevelError, "E08021401H:Faild to create critical section.");
}

void criHeap_Finalize() {
    if (g_heapInitCount <= 0) return;
    if (--g_heapInitCount > 0) return;
    if (g_lock != nullptr) criCs_Destroy(g_lock);
    g_lock = nullptr;
}

CriHeap criHeap_Create(void* work, int32_t size) { return CreateWith(work, size, &kLockedTable); }
CriHeap criHeap_CreateUnlocked(void* work, int32_t size) { return CreateWith(work, size, &kUnlockedTable); }

void* criHeap_AllocFix(CriHeap heap, int32_t size, const char* name, int32_t alignment) {
    return heap != nullptr ? heap->interface->allocFix(heap, size, name, alignment) : nullptr;
}
void* criHeap_AllocTemp(CriHeap heap, int32_t size, const char* name, int32_t alignment) {
    return heap != nullptr ? heap->interface->allocTemp(heap, size, name, alignment) : nullptr;
}
void* criHeap_AllocDyna(CriHeap heap, int32_t size, const char* name, int32_t alignment) {
    return heap != nullptr ? heap->interface->allocDyna(heap, size, name, alignment)
                           : AllocDynaPlain(heap, size, name, alignment);
}
int32_t criHeap_Free(CriHeap heap, void* data) { return heap != nullptr ? heap->interface->free(heap, data) : 0; }

void criHeap_FreeAll(CriHeap heap) {
    if (heap == nullptr) return;
    // Every block from the first on becomes part of one NONE block.
    CriHeapBlock* first = heap->first;
    heap->first = heap->last = MakeNone(first, ArenaEnd(heap));
    heap->currentUsage = static_cast<uint32_t>(StartUsage(heap));
}

void criHeap_DumpBlocks(CriHeap heap) {
    if (heap == nullptr) return;
    uint64_t total = StartUsage(heap);
    int number = 1;
    for (CriHeapBlock* b = heap->first; b != nullptr; b = b->next, ++number) {
        criDbg_Printf("%05d: MBLK:%08" PRIxPTR "H(%08xH) PTR:%08" PRIxPTR "H(%08xH) %s %s \"%s\"\r\n", number, Addr(b),
                      static_cast<unsigned>(kHeapHeaderSize + b->pad), Addr(DataOf(b)), static_cast<unsigned>(b->size),
                      KindName(b->kind), b->state != 0 ? "ALOC" : "FREE", b->name != nullptr ? b->name : "(no name)");
        total += Footprint(b);
    }
    criDbg_Printf("TotalMemory = %08xH CurrentMemory = %08xH PeakSize = %08xH\r\n\r\n", static_cast<unsigned>(total),
                  static_cast<unsigned>(heap->currentUsage), static_cast<unsigned>(heap->peakUsage));
}

// The header, the most padding before the data and the slack after it (34 bytes
// and the alignment in the 32-bit flavour).
int32_t criHeap_CalcExtraSize(int32_t alignment) {
    return (alignment > 8 ? alignment : 8) + static_cast<int32_t>(kHeapHeaderSize) + 8;
}

void* criHeapIf_AllocFix(CriHeap heap, int32_t size, const char* name, int32_t alignment) {
    if (heap == nullptr || heap->interface == nullptr || heap->interface->allocFix == nullptr) {
        criErr_NotifyMessage(kCriErrLevelError, "E05063002H");
        return nullptr;
    }
    return heap->interface->allocFix(heap, size, name, alignment);
}
void* criHeapIf_AllocTemp(CriHeap heap, int32_t size, const char* name, int32_t alignment) {
    if (heap == nullptr || heap->interface == nullptr || heap->interface->allocTemp == nullptr) {
        criErr_NotifyMessage(kCriErrLevelError, "E05063003H");
        return nullptr;
    }
    return heap->interface->allocTemp(heap, size, name, alignment);
}
int32_t criHeapIf_Free(CriHeap heap, void* data) {
    if (heap == nullptr || heap->interface == nullptr || heap->interface->free == nullptr) {
        criErr_NotifyMessage(kCriErrLevelError, "E05063005H");
        return 0;
    }
    return heap->interface->free(heap, data);
}
void* criHeapIf_Alloc(CriHeap heap, int32_t size, const char* name, int32_t alignment, int32_t kind) {
    if (kind == kCriHeapFix) return criHeapIf_AllocFix(heap, size, name, alignment);
    if (kind == kCriHeapTemp) return criHeapIf_AllocTemp(heap, size, name, alignment);
    criErr_NotifyMessage(kCriErrLevelError, "E08032601H:Invalid allocation type.");
    return nullptr;
}
// An owned allocation keeps its heap in the word right after the payload.
void* criHeapIf_AllocOwned(int32_t size, CriHeap heap, int32_t kind, const char* name, int32_t alignment) {
    if (size < 0 || size > INT32_MAX - kOwnerSize) return nullptr;
    uint8_t* p = static_cast<uint8_t*>(criHeapIf_Alloc(heap, size + kOwnerSize, name, alignment, kind));
    if (p == nullptr) return nullptr;
    std::memset(p, 0, static_cast<size_t>(size) + kOwnerSize);
    std::memcpy(p + size, &heap, sizeof heap);
    return p;
}
void* criHeapIf_AllocOwnedFix(int32_t size, CriHeap heap, const char* name, int32_t alignment) {
    return criHeapIf_AllocOwned(size, heap, kCriHeapFix, name, alignment);
}
int32_t criHeapIf_FreeOwned(void* data, int32_t payloadSize) {
    if (data == nullptr) return 0;
    CriHeap heap;
    std::memcpy(&heap, static_cast<uint8_t*>(data) + payloadSize, sizeof heap);
    return criHeapIf_Free(heap, data);
}
int32_t criHeapIf_FreeWith(void* data, CriHeap heap) { return criHeapIf_Free(heap, data); }
int32_t criHeapIf_CalcOwnedExtraSize(int32_t alignment) { return criHeap_CalcExtraSize(alignment) + kOwnerSize; }
