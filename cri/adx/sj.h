// Stream joints: byte streams passed between a producer and a consumer without
// copying. A joint hands out chunks of memory on numbered lines: line 0 carries
// free space, line 1 data. A producer takes free space from line 0, fills it, puts
// the filled part on line 1 and gives the rest back to line 0; a consumer takes
// data from line 1, puts what it used on line 0 and gives the rest back to line 1.
//
// Every joint starts with a pointer to a twelve-slot interface table; any object
// with that table (the engine's mediator included) works with the SJ_ calls and
// the stream players.
#pragma once
#include <cstdint>

struct SjChunk {
    uint8_t* data;
    int32_t length;
};

struct SjObject;
using SJ = SjObject*;
using SjErrorFunc = void (*)(void* user, int32_t code);

constexpr int32_t kSjLineFree = 0;
constexpr int32_t kSjLineData = 1;
constexpr int32_t kSjAll = 0x7FFFFFFF;  // "as much as one chunk can hold"

// Slot order of the interface table: three empty slots, then the operations.
struct SjInterface {
    void* reserved[3];
    void (*destroy)(SJ sj);
    const uint8_t* (*get_identifier)(SJ sj);
    void (*reset)(SJ sj);
    void (*get_chunk)(SJ sj, int32_t line, int32_t nbyte, SjChunk* chunk);
    void (*unget_chunk)(SJ sj, int32_t line, SjChunk* chunk);
    void (*put_chunk)(SJ sj, int32_t line, SjChunk* chunk);
    int32_t (*get_num_data)(SJ sj, int32_t line);
    // Takes at most nbyte and gives them back at once; stores the length taken in
    // *length (when given); 1 when that length equals nbyte.
    int32_t (*test_chunk)(SJ sj, int32_t line, int32_t nbyte, int32_t* length);
    void (*entry_err_func)(SJ sj, SjErrorFunc func, void* user);
};

struct SjObject {
    const SjInterface* vtbl;
};

// Module start and finish, counted: the first start clears the handle tables and
// creates the module lock, the last finish clears them again.
void SJ_Init();
void SJ_Finish();
void SJMEM_Init();
void SJMEM_Finish();
void SJUNI_Init();
void SJUNI_Finish();
void SJRBF_Init();
void SJRBF_Finish();
const char* SJ_GetVersionString();

// The module's global lock; reports when called before SJ_Init or after SJ_Finish.
void SJ_Lock();
void SJ_Unlock();

// Calls through the interface table.
void SJ_Destroy(SJ sj);
const uint8_t* SJ_GetIdentifier(SJ sj);
void SJ_Reset(SJ sj);
void SJ_GetChunk(SJ sj, int32_t line, int32_t nbyte, SjChunk* chunk);
void SJ_UngetChunk(SJ sj, int32_t line, SjChunk* chunk);
void SJ_PutChunk(SJ sj, int32_t line, SjChunk* chunk);
int32_t SJ_GetNumData(SJ sj, int32_t line);
int32_t SJ_TestChunk(SJ sj, int32_t line, int32_t nbyte, int32_t* length);
void SJ_EntryErrFunc(SJ sj, SjErrorFunc func, void* user);

// Splits a chunk into its first n bytes (at most its length) and the rest; an empty
// rest has a null data pointer.
void SJ_SplitChunk(const SjChunk* chunk, int32_t n, SjChunk* head, SjChunk* tail);

// Walks the tags of a chunk: each is a 16-byte header (name padded with zero bytes
// to 8 bytes, then the data size as 8 hexadecimal digits) followed by its data. A
// tag whose first 7 name characters equal `tag` ends the walk: *out = its data
// (size clamped to the bytes left in the chunk), result = its header. The stop tag
// (when given) or the chunk's end ends the walk with *out = {null, 0} and null.
uint8_t* SJ_SearchTag(const SjChunk* chunk, const char* tag, const char* stop_tag, SjChunk* out);

// The first address at or above p that is a multiple of `alignment` (a power of
// two): where an aligned record or buffer starts in a caller's work area.
template <class T>
T* AlignPointer(T* p, uintptr_t alignment) {
    return reinterpret_cast<T*>((reinterpret_cast<uintptr_t>(p) + alignment - 1) & ~(alignment - 1));
}

// Ring joint over a caller's buffer of size + extra bytes (the extra area mirrors
// the ring's first bytes so that a chunk may run past the ring's end). One of 768
// handles, null when all are used.
constexpr int32_t kSjRbfHandles = 768;
SJ SJRBF_Create(uint8_t* buffer, int32_t size, int32_t extra);
// Line 0: (taken, returned) running totals; line 1: (taken, put).
int32_t SJRBF_GetLineValue(SJ sj, int32_t line, int32_t index);
int32_t SJRBF_GetBufSize(SJ sj);
int32_t SJRBF_GetXtrSize(SJ sj);

// Memory joint over a block whose data line holds the whole block; one of 96.
constexpr int32_t kSjMemHandles = 96;
SJ SJMEM_Create(uint8_t* memory, int32_t size);
int32_t SJMEM_GetBufSize(SJ sj);  // 0 with a report for a null or foreign joint

// Unified joint over a list of chunks owned by someone else, made in the caller's
// work area. Mode 1: chunks may be split and joined (a byte stream); otherwise
// every chunk is a unit.
constexpr int32_t kSjUniWorkSize = 288;
SJ SJUNI_Create(int32_t mode, void* work, int32_t work_size);
int32_t SJUNI_GetNumFreeNodes(SJ sj);
int32_t SJUNI_GetNumDropped(SJ sj);
