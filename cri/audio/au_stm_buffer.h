// Streaming buffers: each streamed sound keeps its data in fixed-size blocks taken
// from one shared pool. The pool shares its blocks among the active streams in
// proportion to their data rates and, when none is free, takes a filled block from
// the stream with the most buffered time. Used from the streamer's server step only.
#pragma once
#include <cstdint>

#include "cri/base/cri_heap.h"

struct CriAuStmBlock {
    CriAuStmBlock* next;  // null while outside every list
    uint32_t reserved;
    int64_t position;  // file position; -1 while free
    uint32_t capacity;
    uint32_t length;  // bytes requested or held
    uint8_t* data;    // 32 bytes before it: four bytes of 0x40
};

struct CriAuStmBuffer;

struct CriAuStmBufferPool {
    CriHeap heap;
    int32_t totalBlocks;
    int32_t blockSize;
    void* blockStorage;
    void* dataStorage;
    CriAuStmBlock* freeList;
    CriAuStmBuffer* streams;  // newest first
    float minTimePerStream;   // seconds
    float minTimeFloor;       // seconds
};

struct CriAuStmBuffer {
    CriAuStmBuffer* next;
    CriHeap heap;
    CriAuStmBufferPool* pool;
    CriAuStmBlock* filled;
    CriAuStmBlock* consuming;
    CriAuStmBlock* requests;
    CriAuStmBlock* transfers;
    float rate;          // bits per second; 0 = inactive
    float bufferedTime;  // seconds, last computed
    void* source;
    int64_t start;
    int64_t length;
    int64_t position;  // where the consumed data ends
    uint32_t requestOutstanding;
    uint32_t hold;  // while set the pool may not take this stream's blocks
    void* owner;
    uint32_t urgent;
    float threshold;  // seconds: above it the stream stops being urgent
    int32_t share;    // blocks the last distribution gave it
};
static_assert(sizeof(void*) != 4 || sizeof(CriAuStmBuffer) == 88);

// The system never makes a pool; tests do. Null when the heap has no room.
CriAuStmBufferPool* criAuStmBufferPool_Create(CriHeap heap, int32_t blocks, int32_t blockSize, float minTimePerStream,
                                              float minTimeFloor);
void criAuStmBufferPool_Destroy(CriAuStmBufferPool* pool);
CriAuStmBlock* criAuStmBufferPool_GetBlock(CriAuStmBufferPool* pool, CriAuStmBuffer* requester);
void criAuStmBufferPool_PutBlock(CriAuStmBufferPool* pool, CriAuStmBlock* block);
void criAuStmBufferPool_ReturnBlock(CriAuStmBufferPool* pool, CriAuStmBlock* block);
int32_t criAuStmBufferPool_CountActive(const CriAuStmBufferPool* pool);
int32_t criAuStmBufferPool_CountFree(const CriAuStmBufferPool* pool);
void criAuStmBufferPool_Distribute(CriAuStmBufferPool* pool);
float criAuStmBufferPool_GetMinTime(const CriAuStmBufferPool* pool, float k);
void criAuStmBufferPool_AddStream(CriAuStmBufferPool* pool, CriAuStmBuffer* stream);
void criAuStmBufferPool_RemoveStream(CriAuStmBufferPool* pool, CriAuStmBuffer* stream);

CriAuStmBuffer* criAuStmBuffer_Create(CriAuStmBufferPool* pool);
void criAuStmBuffer_Destroy(CriAuStmBuffer* stream);
void criAuStmBuffer_SetRate(CriAuStmBuffer* stream, float bitsPerSecond);
int32_t criAuStmBuffer_SetSource(CriAuStmBuffer* stream, void* source, int64_t start, int64_t length);
CriAuStmBlock* criAuStmBuffer_RequestRead(CriAuStmBuffer* stream);
void criAuStmBuffer_PutReqReadBlock(CriAuStmBuffer* stream, CriAuStmBlock* block);
void criAuStmBuffer_CompleteRequests(CriAuStmBuffer* stream);
CriAuStmBlock* criAuStmBuffer_GetConsumeBlock(CriAuStmBuffer* stream);
CriAuStmBlock* criAuStmBuffer_StealLastFilledBlock(CriAuStmBuffer* stream);
void criAuStmBuffer_PutTransBlock(CriAuStmBuffer* stream, CriAuStmBlock* block);
CriAuStmBlock* criAuStmBuffer_GetTransBlock(CriAuStmBuffer* stream);
CriAuStmBlock* criAuStmBuffer_PeekTransBlock(CriAuStmBuffer* stream);
int32_t criAuStmBuffer_CountTransBlocks(const CriAuStmBuffer* stream);
int64_t criAuStmBuffer_GetFilledBytes(const CriAuStmBuffer* stream);
int64_t criAuStmBuffer_GetConsumingBytes(const CriAuStmBuffer* stream);
int64_t criAuStmBuffer_GetTransferBytes(const CriAuStmBuffer* stream);
float criAuStmBuffer_GetBufferedTime(CriAuStmBuffer* stream);
float criAuStmBuffer_GetTotalTime(const CriAuStmBuffer* stream);
bool criAuStmBuffer_IsReadComplete(const CriAuStmBuffer* stream);
bool criAuStmBuffer_IsTransferComplete(const CriAuStmBuffer* stream);
void criAuStmBuffer_UpdateUrgency(CriAuStmBuffer* stream);
void criAuStmBuffer_Reset(CriAuStmBuffer* stream);
