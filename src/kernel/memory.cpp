// The game's memory manager: see memory.h.
#include "src/kernel/memory.h"

#include <cstdlib>
#include <cstring>
#include <unordered_map>

#include "platform/low_memory.h"

namespace {

// What the manager knows of a block it handed out. The deferred-free node lives
// inside the registry entry, so queuing a free never needs an allocation and
// can never lose a block.
struct BlockEntry {
    uint32_t size;
    bool queued;
    DeferredFreeNode node;
};

// Never destroyed: static destructors that run at exit may still free blocks.
std::unordered_map<const void*, BlockEntry>& Registry() {
    static auto* registry = new std::unordered_map<const void*, BlockEntry>();
    return *registry;
}

DeferredFreeNode* g_head = nullptr;
size_t g_queued = 0;
int32_t g_failAfter = -1;

// Where a block starts in the area allocated for it (see HeapAllocate).
constexpr size_t kBlockOffset = 16 - sizeof(uint32_t);

bool AllocationAllowed() {
    if (g_failAfter < 0) return true;
    if (g_failAfter == 0) return false;
    --g_failAfter;
    return true;
}

void* HeapAllocate(uint32_t size, bool zeroed) {
    if (!AllocationAllowed()) return nullptr;
    // A zero-byte request still gets a distinct block, as the plain heap gives.
    size_t bytes = size == 0 ? 1 : size;
    // Below 4 GiB: records loaded from data may point into game blocks. The
    // block starts 12 bytes into a 16-aligned area, so that the data behind a
    // tagged block's 4-byte tag is 16-aligned (records of pointers need 8).
    uint8_t* area = static_cast<uint8_t*>(zeroed ? LowCalloc(1, bytes + kBlockOffset) : LowAlloc(bytes + kBlockOffset));
    if (area == nullptr) return nullptr;
    void* block = area + kBlockOffset;
    try {
        BlockEntry entry{size, false, {block, 0, nullptr}};
        Registry().insert_or_assign(block, entry);
    } catch (...) {
        LowFree(area);
        return nullptr;
    }
    return block;
}

// Gives a queued block and its registry entry back to the plain heap.
void Release(DeferredFreeNode* node) {
    void* block = node->block;
    Registry().erase(block);  // the node lives in the entry: do not touch it after this
    LowFree(static_cast<uint8_t*>(block) - kBlockOffset);
    --g_queued;
}

void* SlotAllocate(uint32_t size, const char*, int32_t) { return HeapAllocate(size, false); }

void* SlotFree(void* block, const char* file, int32_t line) { return DeferredFree(block, file, line); }

void* SlotAllocateZeroed(uint32_t count, uint32_t size) {
    if (size != 0 && count > UINT32_MAX / size) return nullptr;
    return HeapAllocate(count * size, true);
}

void* SlotReallocate(void* oldBlock, uint32_t size) {
    uint32_t oldSize = 0;
    if (oldBlock != nullptr) {
        auto it = Registry().find(oldBlock);
        // Only a live block of ours has a known size to copy from.
        if (it == Registry().end() || it->second.queued) return nullptr;
        oldSize = it->second.size;
    }
    void* block = HeapAllocate(size, false);
    if (block == nullptr) return nullptr;
    if (oldBlock != nullptr) {
        std::memcpy(block, oldBlock, oldSize < size ? oldSize : size);
        DeferredFree(oldBlock, nullptr, 0);
    }
    return block;
}

}  // namespace

const AllocatorTable GameAllocatorTable = {SlotAllocate, SlotFree, SlotAllocateZeroed, SlotReallocate};
const AllocatorTable* CurrentAllocatorTable = nullptr;

void InstallAllocatorTable() { CurrentAllocatorTable = &GameAllocatorTable; }

static const AllocatorTable& Table() {
    // Game code allocates only after `SystemInit` installed the table; tools and
    // tests that run pieces of the game without it get the same table.
    if (CurrentAllocatorTable == nullptr) InstallAllocatorTable();
    return *CurrentAllocatorTable;
}

void* AllocTagged(uint32_t size, const char* file, int32_t line) {
    if (size > UINT32_MAX - 4) return nullptr;
    auto* block = static_cast<uint32_t*>(Table().allocate(size + 4, file, line));
    if (block == nullptr) return nullptr;
    *block = kLiveBlockTag;
    return block + 1;
}

void* CallocTagged(uint32_t count, uint32_t size, const char* file, int32_t line) {
    if (size != 0 && count > UINT32_MAX / size) return nullptr;
    uint32_t bytes = count * size;
    void* data = AllocTagged(bytes, file, line);
    if (data != nullptr) std::memset(data, 0, bytes);
    return data;
}

bool FreeTagged(void* data, const char* file, int32_t line) {
    // Work slots may hold plain values instead of blocks: form the tag's
    // address without pointer arithmetic on what may not be a pointer.
    uintptr_t address = reinterpret_cast<uintptr_t>(data);
    if (address < sizeof(uint32_t)) return false;
    auto* tag = reinterpret_cast<uint32_t*>(address - sizeof(uint32_t));
    // Check before writing the tag: a block already released must not be touched.
    if (!IsLiveGameBlock(tag)) return false;
    *tag = kFreedBlockTag;
    return Table().free(tag, file, line) != nullptr;
}

DeferredFreeNode* DeferredFree(void* block, const char*, int32_t) {
    if (block == nullptr) return nullptr;
    auto it = Registry().find(block);
    if (it == Registry().end() || it->second.queued) return nullptr;  // unknown or second free
    BlockEntry& entry = it->second;
    entry.queued = true;
    entry.node = {block, kDeferredFreeFrames, g_head};
    g_head = &entry.node;
    ++g_queued;
    return g_head;
}

void SweepDeferredFree(int flush) {
    if (flush != 0) {
        while (g_head != nullptr) {
            DeferredFreeNode* node = g_head;
            g_head = node->next;
            Release(node);
        }
        return;
    }
    DeferredFreeNode* prev = nullptr;
    for (DeferredFreeNode* node = g_head; node != nullptr; prev = node, node = node->next) {
        if (--node->framesLeft > 0) continue;
        // Cut the list before the first node that reached 0 and release it and
        // every older node behind it.
        if (prev != nullptr) {
            prev->next = nullptr;
        } else {
            g_head = nullptr;
        }
        while (node != nullptr) {
            DeferredFreeNode* next = node->next;
            Release(node);
            node = next;
        }
        return;
    }
}

size_t GameBlocksHeld() { return Registry().size(); }

size_t GameBlocksQueued() { return g_queued; }

bool IsLiveGameBlock(const void* block) {
    auto it = Registry().find(block);
    return it != Registry().end() && !it->second.queued;
}

DeferredFreeNode* DeferredFreeHead() { return g_head; }

void SetAllocationFailureAfter(int32_t allowed) { g_failAfter = allowed; }
