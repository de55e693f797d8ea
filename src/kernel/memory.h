// The game's memory manager: one table of four allocation routines, a tag word
// in front of every game block, and frees that are deferred by ten frame sweeps.
//
// Every game block is the caller's data behind a 4-byte tag word:
//   0x12345678 while the block lives, 0x89ABCDEF once it has been freed.
// A freed block is queued on the deferred-free list and released by the tenth
// `SweepDeferredFree(0)` after the free, so it stays readable for the rest of its
// frame and nine further frames; the task kernel reads a task's fields after the
// task's own code may have freed it and relies on that.
//
// The manager keeps a registry of the blocks it handed out. With it:
// - a second free of a block (or a free of a block it never handed out) is
//   refused and leaves the block as it is;
// - reallocation copies the smaller of the old and the new size;
// - `GameBlocksHeld()` tells how many game blocks are still held (live or queued),
//   which the shutdown check "no game block left" reads after the final flush.
//
// Main thread only: the background loader must not allocate or free through it.
#pragma once
#include <cstddef>
#include <cstdint>
#include "platform/layout.h"

constexpr uint32_t kLiveBlockTag = 0x12345678u;
constexpr uint32_t kFreedBlockTag = 0x89ABCDEFu;

// The four routines, in table order. Slots 2 and 3 are part of the table but
// the game calls only slots 0 and 1.
struct AllocatorTable {
    // 0: plain heap allocation of size bytes; file and line are accepted and not used.
    void* (*allocate)(uint32_t size, const char* file, int32_t line);
    // 1: `DeferredFree`: queues the block; returns the queue node or null when refused.
    void* (*free)(void* block, const char* file, int32_t line);
    // 2: count x size bytes, zero-filled; null when the allocation fails.
    void* (*allocateZeroed)(uint32_t count, uint32_t size);
    // 3: allocates size bytes, copies min(old size, size) bytes, queues the old block.
    void* (*reallocate)(void* oldBlock, uint32_t size);
};

// One deferred free: 12 bytes on the 32-bit build. The list runs from the newest
// node (the head) to the oldest.
struct DeferredFreeNode {
    void* block;
    int32_t framesLeft;  // starts at kDeferredFreeFrames
    DeferredFreeNode* next;
};
KORVALE_ASSERT_LAYOUT32(sizeof(DeferredFreeNode) == 12, "deferred-free node is 12 bytes");

constexpr int32_t kDeferredFreeFrames = 10;

// The constant table and the pointer every allocation reads. The pointer is null
// until `InstallAllocatorTable` (called by `SystemInit`).
extern const AllocatorTable GameAllocatorTable;
extern const AllocatorTable* CurrentAllocatorTable;
void InstallAllocatorTable();

// Tagged allocation as game code uses it. Each passes its source file and line
// (for example "..\\..\\src\\task", 179); the table ignores them.
// Returns the data address (just after the tag) or null; no tag is written on failure.
void* AllocTagged(uint32_t size, const char* file, int32_t line);
// As AllocTagged for count x size bytes, data zero-filled; null on overflow or failure.
void* CallocTagged(uint32_t count, uint32_t size, const char* file, int32_t line);
// Writes 0x89ABCDEF into the tag in front of data and queues the block. Null is
// ignored. Returns false (and touches nothing) when the block is not a live game
// block: a second free, or memory the manager never handed out.
bool FreeTagged(void* data, const char* file, int32_t line);

// Slot 1. `block` is the address the allocator returned (the tag's address for
// tagged blocks). Returns the new head node, or null when the free is refused.
DeferredFreeNode* DeferredFree(void* block, const char* file, int32_t line);
// flush 0: one frame sweep (once per frame, after the present);
// flush 1: release every queued block now (after the shutdown).
void SweepDeferredFree(int flush);

// Queries.
size_t GameBlocksHeld();                  // blocks handed out and not yet released (live + queued)
size_t GameBlocksQueued();                // blocks on the deferred-free list
bool IsLiveGameBlock(const void* block);  // handed out and not freed (block address)
DeferredFreeNode* DeferredFreeHead();     // newest node, null when the list is empty

// Test hook: after `allowed` further successful allocations, every allocation
// fails until the hook is reset with a negative value.
void SetAllocationFailureAfter(int32_t allowed);
