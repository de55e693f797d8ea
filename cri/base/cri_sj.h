// The audio engine's stream joints: chunks of memory on numbered lines, line 0
// free space and line 1 data. CriSjUni keeps lists of chunks owned by someone else;
// CriSjRbf is a ring buffer that owns its memory.
#pragma once
#include <cstdint>

#include "cri/base/cri_heap.h"
#include "cri/base/cri_thread.h"
#include "cri/adx/sj_ring.h"

struct CriSjChunk {
    uint8_t* data;
    uint32_t size;
};

struct CriSj;
struct CriSjInterface {
    void (*destroy)(CriSj* sj);
    void (*reset)(CriSj* sj);
    void (*getChunk)(CriSj* sj, int32_t line, uint32_t maximum, CriSjChunk* chunk);
    void (*ungetChunk)(CriSj* sj, int32_t line, const CriSjChunk* chunk);
    void (*putChunk)(CriSj* sj, int32_t line, const CriSjChunk* chunk);
    int32_t (*getNumData)(CriSj* sj, int32_t line);
};

struct CriSj {
    const CriSjInterface* interface;
    const char* className;
};

void criSj_Destroy(CriSj* sj);
void criSj_Reset(CriSj* sj);
void criSj_GetChunk(CriSj* sj, int32_t line, uint32_t maximum, CriSjChunk* chunk);
void criSj_UngetChunk(CriSj* sj, int32_t line, const CriSjChunk* chunk);
void criSj_PutChunk(CriSj* sj, int32_t line, const CriSjChunk* chunk);
int32_t criSj_GetNumData(CriSj* sj, int32_t line);
void criSj_SplitChunk(const CriSjChunk* chunk, uint32_t length, CriSjChunk* head, CriSjChunk* tail);
void criSj_GetAllFree(CriSj* sj, CriSjChunk* chunk);
void criSj_CommitData(CriSj* sj, const CriSjChunk* chunk, uint32_t length);
void criSj_GetAllData(CriSj* sj, CriSjChunk* chunk);
void criSj_ReleaseData(CriSj* sj, const CriSjChunk* chunk, uint32_t length);
int32_t criSj_GetDataSize(CriSj* sj);

// CriSjUni
struct CriSjUniNode {
    CriSjUniNode* next;
    uint8_t* data;
    uint32_t size;
};

struct CriSjUniConfig {
    int32_t useLock;     // 1 creates a lock
    int32_t streamMode;  // 1: chunks split and join (a byte stream); otherwise indivisible units
    int32_t numNodes;
};

struct CriSjUni {
    CriSj base;
    CriCs* lock;
    int32_t streamMode;
    CriSjUniNode* lines[4];
    CriSjUniNode* nodes;
    CriSjUniNode* freeNodes;
    int32_t numNodes;
    uint32_t droppedChunks;  // chunks dropped because the node pool was empty
    CriHeap heap;            // the heap that owns the allocation, when made on one
};

int32_t criSjUni_CalcWorkSize(const CriSjUniConfig* config);
int32_t criSjUni_CalcHeapSize(int32_t streamMode, int32_t numNodes);
CriSjUni* criSjUni_Create(const CriSjUniConfig* config, void* work, int32_t size);
CriSjUni* criSjUni_CreateOnHeap(const CriSjUniConfig* config, CriHeap heap, int32_t kind);
CriSjUni* criSjUni_CreateOnHeapDefault(CriHeap heap, int32_t streamMode, int32_t numNodes);
int32_t criSjUni_GetNumFreeNodes(CriSjUni* sj);

// CriSjRbf
struct CriSjRbfConfig {
    int32_t useLock;
    int32_t ringSize;
    int32_t extraSize;
    int32_t alignment;
    const char* bufferName;
};

struct CriSjRbf {
    CriSj base;
    CriCs* lock;
    const char* bufferName;
    SjRingCore ring;
    CriHeap heap;
};

int32_t criSjRbf_CalcWorkSize(const CriSjRbfConfig* config);
int32_t criSjRbf_CalcHeapSize(int32_t ringSize, int32_t extraSize, int32_t alignment);
CriSjRbf* criSjRbf_Create(const CriSjRbfConfig* config, void* work, int32_t size);
CriSjRbf* criSjRbf_CreateOnHeap(const CriSjRbfConfig* config, CriHeap heap, int32_t kind);
CriSjRbf* criSjRbf_CreateOnHeapDefault(CriHeap heap, int32_t ringSize, int32_t extraSize, int32_t alignment);
