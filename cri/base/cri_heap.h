// The audio engine's heap: one caller-supplied arena, fixed allocations stacked
// from the low end, temporary ones from the high end, one unassigned free block
// ("NONE") between them. The arena address is the heap handle; its first word
// points to the heap's table of operations, so a heap is also the engine's
// general allocator object.
#pragma once
#include <cstdint>

#include "platform/layout.h"

enum CriHeapKind : uint8_t {
    kCriHeapNone = 0,
    kCriHeapFix = 1,
    kCriHeapTemp = 2,
    kCriHeapDyna = 3,
};

struct CriHeapControl;
using CriHeap = CriHeapControl*;

struct CriHeapInterface {
    void* (*allocFix)(CriHeap heap, int32_t size, const char* name, int32_t alignment);
    void* (*allocTemp)(CriHeap heap, int32_t size, const char* name, int32_t alignment);
    void* (*allocDyna)(CriHeap heap, int32_t size, const char* name, int32_t alignment);
    int32_t (*free)(CriHeap heap, void* data);
};

// The control record at the arena's start (24 bytes in the 32-bit flavour).
struct CriHeapControl {
    const CriHeapInterface* interface;
    uint32_t totalSize;
    uint32_t peakUsage;
    uint32_t currentUsage;
    struct CriHeapBlock* first;
    struct CriHeapBlock* last;
};
KORVALE_ASSERT_LAYOUT32(sizeof(CriHeapControl) == 24, "the heap control record is 24 bytes");

// The header fields in front of every piece of the arena (22 bytes in the 32-bit
// flavour, then the 4-byte back-offset word right before the data).
#pragma pack(push, 1)
struct CriHeapBlock {
    CriHeapBlock* previous;
    CriHeapBlock* next;
    uint32_t size;
    uint8_t state;  // 0 free, 1 allocated
    uint8_t kind;
    uint16_t pad;
    uint16_t slack;
    const char* name;
};
#pragma pack(pop)
KORVALE_ASSERT_LAYOUT32(sizeof(CriHeapBlock) == 22, "the heap block header is 22 bytes");

void criHeap_Initialize();
void criHeap_Finalize();
CriHeap criHeap_Create(void* work, int32_t size);
CriHeap criHeap_CreateUnlocked(void* work, int32_t size);
void* criHeap_AllocFix(CriHeap heap, int32_t size, const char* name, int32_t alignment);
void* criHeap_AllocTemp(CriHeap heap, int32_t size, const char* name, int32_t alignment);
void* criHeap_AllocDyna(CriHeap heap, int32_t size, const char* name, int32_t alignment);
int32_t criHeap_Free(CriHeap heap, void* data);
void criHeap_FreeAll(CriHeap heap);
void criHeap_DumpBlocks(CriHeap heap);
int32_t criHeap_CalcExtraSize(int32_t alignment);

// Calls through the table at a heap's start (any allocator object of this shape).
void* criHeapIf_AllocFix(CriHeap heap, int32_t size, const char* name, int32_t alignment);
void* criHeapIf_AllocTemp(CriHeap heap, int32_t size, const char* name, int32_t alignment);
int32_t criHeapIf_Free(CriHeap heap, void* data);
void* criHeapIf_Alloc(CriHeap heap, int32_t size, const char* name, int32_t alignment, int32_t kind);
void* criHeapIf_AllocOwned(int32_t size, CriHeap heap, int32_t kind, const char* name, int32_t alignment);
void* criHeapIf_AllocOwnedFix(int32_t size, CriHeap heap, const char* name, int32_t alignment);
int32_t criHeapIf_FreeOwned(void* data, int32_t payloadSize);
int32_t criHeapIf_FreeWith(void* data, CriHeap heap);
int32_t criHeapIf_CalcOwnedExtraSize(int32_t alignment);
