#include "cri/audio/au_stm_buffer.h"

#include <cstring>
#include <new>

#include "cri/base/cri_error.h"
#include "platform/crt.h"

namespace {
constexpr uint32_t kGuardOffset = 32;
constexpr int32_t kMaxActive = 128;
constexpr float kNoRateTime = 2147483648.0f;

void Append(CriAuStmBlock** head, CriAuStmBlock* block) {
    block->next = nullptr;
    while (*head != nullptr) head = &(*head)->next;
    *head = block;
}
CriAuStmBlock* Pop(CriAuStmBlock** head) {
    CriAuStmBlock* b = *head;
    if (b != nullptr) {
        *head = b->next;
        b->next = nullptr;
    }
    return b;
}
int64_t Sum(const CriAuStmBlock* b) {
    int64_t s = 0;
    for (; b != nullptr; b = b->next) s += b->length;
    return s;
}
bool GuardHolds(const CriAuStmBlock* b) {
    static const uint8_t guard[4] = {0x40, 0x40, 0x40, 0x40};
    return b->data != nullptr && std::memcmp(b->data - kGuardOffset, guard, 4) == 0;
}
float TimeOf(int64_t bytes, float rate) {
    if (bytes == 0) return 0.0f;
    if (rate == 0.0f) return kNoRateTime;
    return static_cast<float>(bytes) * 8.0f / rate;
}
}  // namespace

CriAuStmBufferPool* criAuStmBufferPool_Create(CriHeap heap, int32_t blocks, int32_t blockSize, float minTimePerStream,
                                              float minTimeFloor) {
    if (blocks < 0 || blockSize <= 0) return nullptr;
    const uint64_t stride = (static_cast<uint64_t>(blockSize) + kGuardOffset + 3u) & ~uint64_t{3};
    const uint64_t recordBytes = static_cast<uint64_t>(blocks) * sizeof(CriAuStmBlock);
    const uint64_t dataBytes = static_cast<uint64_t>(blocks) * stride;
    if (recordBytes > INT32_MAX || dataBytes > INT32_MAX) return nullptr;
    void* p = criHeapIf_AllocFix(heap, sizeof(CriAuStmBufferPool), "CriAuStmBufferPool", 8);
    if (p == nullptr) return nullptr;
    auto* pool = new (p)
        CriAuStmBufferPool{heap, blocks, blockSize, nullptr, nullptr, nullptr, nullptr, minTimePerStream, minTimeFloor};
    pool->blockStorage = criHeapIf_AllocFix(heap, static_cast<int32_t>(recordBytes), "CriAuStmBlock", 8);
    pool->dataStorage = criHeapIf_AllocFix(heap, static_cast<int32_t>(dataBytes), "CriAuStmBlockData", 32);
    if ((blocks > 0 && pool->blockStorage == nullptr) || (blocks > 0 && pool->dataStorage == nullptr)) {
        criAuStmBufferPool_Destroy(pool);
        return nullptr;
    }
    auto* records = static_cast<CriAuStmBlock*>(pool->blockStorage);
    auto* data = static_cast<uint8_t*>(pool->dataStorage);
    for (int32_t i = blocks; i-- > 0;) {
        uint8_t* area = data + static_cast<uint64_t>(i) * stride;
        std::memset(area, 0x40, 4);
        records[i] = {nullptr, 0, -1, static_cast<uint32_t>(blockSize), 0, area + kGuardOffset};
        records[i].next = pool->freeList;
        pool->freeList = &records[i];
    }
    return pool;
}

void criAuStmBufferPool_Destroy(CriAuStmBufferPool* pool) {
    if (pool == nullptr) return;
    if (pool->dataStorage != nullptr) criHeapIf_Free(pool->heap, pool->dataStorage);
    if (pool->blockStorage != nullptr) criHeapIf_Free(pool->heap, pool->blockStorage);
    criHeapIf_Free(pool->heap, pool);
}

CriAuStmBlock* criAuStmBufferPool_GetBlock(CriAuStmBufferPool* pool, CriAuStmBuffer* requester) {
    if (pool->freeList != nullptr) return Pop(&pool->freeList);
    CriAuStmBuffer* richest = nullptr;
    float most = 0.0f;
    for (CriAuStmBuffer* s = pool->streams; s != nullptr; s = s->next) {
        const float t = criAuStmBuffer_GetBufferedTime(s);
        if (richest == nullptr || t > most) {
            richest = s;
            most = t;
        }
    }
    if (richest == nullptr || richest == requester || richest->hold != 0) return nullptr;
    return criAuStmBuffer_StealLastFilledBlock(richest);
}

void criAuStmBufferPool_PutBlock(CriAuStmBufferPool* pool, CriAuStmBlock* block) {
    if (block == nullptr) return;
    // A block given back twice is already on the free list: pushing it again would
    // make the list loop and hand one block to two streams.
    for (const CriAuStmBlock* b = pool->freeList; b != nullptr; b = b->next) {
        if (b == block) {
            criErr_NotifyCode(kCriErrLevelError, "E2007020606", kCriErrNg);
            return;
        }
    }
    if (block->next != nullptr) criErr_NotifyCode(kCriErrLevelError, "E2007020606", kCriErrNg);
    if (!GuardHolds(block)) criErr_NotifyCode(kCriErrLevelError, "E2007020607", kCriErrNg);
    block->next = pool->freeList;
    pool->freeList = block;
}

void criAuStmBufferPool_ReturnBlock(CriAuStmBufferPool* pool, CriAuStmBlock* block) {
    if (block == nullptr) return;
    block->position = -1;
    criAuStmBufferPool_PutBlock(pool, block);
}

int32_t criAuStmBufferPool_CountActive(const CriAuStmBufferPool* pool) {
    int32_t n = 0;
    for (const CriAuStmBuffer* s = pool->streams; s != nullptr; s = s->next) n += s->rate != 0.0f ? 1 : 0;
    return n;
}

int32_t criAuStmBufferPool_CountFree(const CriAuStmBufferPool* pool) {
    int32_t n = 0;
    for (const CriAuStmBlock* b = pool->freeList; b != nullptr && n <= pool->totalBlocks; b = b->next) ++n;
    return n;
}

void criAuStmBufferPool_Distribute(CriAuStmBufferPool* pool) {
    const int32_t n = pool->totalBlocks;
    if (n < 1) return;
    int32_t counted = criAuStmBufferPool_CountActive(pool);
    if (counted > kMaxActive) counted = kMaxActive;  // further streams are left out
    CriAuStmBuffer* active[kMaxActive];
    int32_t found = 0;
    float total = 0.0f;
    for (CriAuStmBuffer* s = pool->streams; s != nullptr && found < counted; s = s->next) {
        if (s->rate == 0.0f) continue;
        active[found++] = s;
        total += s->rate;
    }
    if (found < counted) {
        criErr_NotifyMessage(kCriErrLevelError, "E2008121600A:Internal error");
        return;
    }
    if (found == 0) return;
    int32_t given = 0;
    for (int32_t i = 0; i < found; ++i) {
        active[i]->share = crt::FloatToInt(active[i]->rate * static_cast<float>(n) / total);
        given += active[i]->share;
    }
    const auto timeAt = [&](const CriAuStmBuffer* s) {
        return static_cast<float>(s->share) * static_cast<float>(pool->blockSize) / (s->rate * 0.125f);
    };
    for (int32_t left = n - given; left > 0; --left) {
        int32_t best = 0;
        for (int32_t i = 1; i < found; ++i) {
            if (timeAt(active[i]) < timeAt(active[best])) best = i;
        }
        ++active[best]->share;
    }
    for (int32_t i = 0; i < found; ++i) {
        CriAuStmBuffer* s = active[i];
        if (s->share <= 0) {
            criErr_NotifyMessage(kCriErrLevelWarning, "W2007020613:Buffer underrun. (Increase streaming buffer size.)");
        } else if (s->share == 1) {
            s->threshold = 0.0f;
        } else {
            const int32_t bytes = (s->share - 2) * pool->blockSize + pool->blockSize / 2;
            s->threshold = static_cast<float>(bytes) / (s->rate * 0.125f);
        }
    }
}

float criAuStmBufferPool_GetMinTime(const CriAuStmBufferPool* pool, float k) {
    const float t = pool->minTimePerStream * static_cast<float>(criAuStmBufferPool_CountActive(pool)) * k;
    return t > pool->minTimeFloor ? t : pool->minTimeFloor;
}

void criAuStmBufferPool_AddStream(CriAuStmBufferPool* pool, CriAuStmBuffer* stream) {
    stream->next = pool->streams;
    pool->streams = stream;
    criAuStmBufferPool_Distribute(pool);
}

void criAuStmBufferPool_RemoveStream(CriAuStmBufferPool* pool, CriAuStmBuffer* stream) {
    CriAuStmBuffer** link = &pool->streams;
    while (*link != nullptr && *link != stream) link = &(*link)->next;
    if (*link == nullptr) {
        criErr_NotifyCode(kCriErrLevelError, "E2007020608", kCriErrNg);
    } else {
        *link = stream->next;
    }
    stream->next = nullptr;
    criAuStmBufferPool_Distribute(pool);
}

// ---- one stream ----

CriAuStmBuffer* criAuStmBuffer_Create(CriAuStmBufferPool* pool) {
    void* p = criHeapIf_AllocFix(pool->heap, sizeof(CriAuStmBuffer), "CriAuStmBuffer", 8);
    if (p == nullptr) {
        criErr_NotifyCode(kCriErrLevelError, "E2007020602", kCriErrFailedToAllocateMemory);
        return nullptr;
    }
    auto* s = new (p) CriAuStmBuffer{};
    s->heap = pool->heap;
    s->pool = pool;
    criAuStmBufferPool_AddStream(pool, s);
    return s;
}

void criAuStmBuffer_Destroy(CriAuStmBuffer* stream) {
    if (stream == nullptr) return;
    criAuStmBuffer_Reset(stream);
    criAuStmBufferPool_RemoveStream(stream->pool, stream);
    criHeapIf_Free(stream->heap, stream);
}

void criAuStmBuffer_SetRate(CriAuStmBuffer* stream, float bitsPerSecond) {
    stream->rate = bitsPerSecond;
    criAuStmBufferPool_Distribute(stream->pool);
}

int32_t criAuStmBuffer_SetSource(CriAuStmBuffer* stream, void* source, int64_t start, int64_t length) {
    if (stream->consuming != nullptr) return 0;
    stream->source = source;
    stream->start = start;
    stream->length = length;
    stream->position = start;
    stream->consuming = stream->filled;
    stream->filled = nullptr;
    return 1;
}

CriAuStmBlock* criAuStmBuffer_RequestRead(CriAuStmBuffer* stream) {
    CriAuStmBlock* b = criAuStmBufferPool_GetBlock(stream->pool, stream);
    if (b == nullptr) return nullptr;
    const int64_t at = stream->position + Sum(stream->filled) + Sum(stream->requests);
    const int64_t end = stream->start + stream->length;
    if (at == end) {
        criAuStmBufferPool_ReturnBlock(stream->pool, b);
        return nullptr;
    }
    b->position = at;
    const int64_t left = end - at;
    b->length = left < static_cast<int64_t>(b->capacity) ? static_cast<uint32_t>(left) : b->capacity;
    stream->requestOutstanding = 1;
    return b;
}

void criAuStmBuffer_PutReqReadBlock(CriAuStmBuffer* stream, CriAuStmBlock* block) {
    if (block == nullptr) {
        criErr_NotifyMessage(kCriErrLevelError, "E07010801:CriAuStmBuffer::PutReqReadBlock Internal Error");
        return;
    }
    Append(&stream->requests, block);
}

void criAuStmBuffer_CompleteRequests(CriAuStmBuffer* stream) {
    while (CriAuStmBlock* b = Pop(&stream->requests)) Append(&stream->filled, b);
    stream->requestOutstanding = 0;
}

CriAuStmBlock* criAuStmBuffer_GetConsumeBlock(CriAuStmBuffer* stream) {
    if (stream->consuming != nullptr) return Pop(&stream->consuming);
    CriAuStmBlock* b = Pop(&stream->filled);
    if (b != nullptr) stream->position += b->length;
    return b;
}

CriAuStmBlock* criAuStmBuffer_StealLastFilledBlock(CriAuStmBuffer* stream) {
    if (stream->hold != 0 || stream->filled == nullptr) return nullptr;
    CriAuStmBlock** link = &stream->filled;
    while ((*link)->next != nullptr) link = &(*link)->next;
    CriAuStmBlock* b = *link;
    *link = nullptr;
    return b;
}

void criAuStmBuffer_PutTransBlock(CriAuStmBuffer* stream, CriAuStmBlock* block) {
    if (block == nullptr) {
        criErr_NotifyMessage(kCriErrLevelError, "E07100900:CriAuStmBuffer::PutTransBlock Internal Error");
        return;
    }
    Append(&stream->transfers, block);
}

CriAuStmBlock* criAuStmBuffer_GetTransBlock(CriAuStmBuffer* stream) { return Pop(&stream->transfers); }
CriAuStmBlock* criAuStmBuffer_PeekTransBlock(CriAuStmBuffer* stream) { return stream->transfers; }
int32_t criAuStmBuffer_CountTransBlocks(const CriAuStmBuffer* stream) {
    int32_t n = 0;
    for (const CriAuStmBlock* b = stream->transfers; b != nullptr; b = b->next) ++n;
    return n;
}
int64_t criAuStmBuffer_GetFilledBytes(const CriAuStmBuffer* stream) { return Sum(stream->filled); }
int64_t criAuStmBuffer_GetConsumingBytes(const CriAuStmBuffer* stream) { return Sum(stream->consuming); }
int64_t criAuStmBuffer_GetTransferBytes(const CriAuStmBuffer* stream) { return Sum(stream->transfers); }

float criAuStmBuffer_GetBufferedTime(CriAuStmBuffer* stream) {
    const int64_t bytes = Sum(stream->filled) + Sum(stream->consuming) + Sum(stream->transfers);
    stream->bufferedTime = TimeOf(bytes, stream->rate);
    return stream->bufferedTime;
}

float criAuStmBuffer_GetTotalTime(const CriAuStmBuffer* stream) {
    return TimeOf(Sum(stream->filled) + Sum(stream->consuming) + Sum(stream->transfers) + Sum(stream->requests),
                  stream->rate);
}

bool criAuStmBuffer_IsReadComplete(const CriAuStmBuffer* stream) {
    return stream->position + Sum(stream->filled) - stream->start >= stream->length;
}

bool criAuStmBuffer_IsTransferComplete(const CriAuStmBuffer* stream) {
    return stream->position - stream->start - Sum(stream->transfers) >= stream->length;
}

void criAuStmBuffer_UpdateUrgency(CriAuStmBuffer* stream) {
    const float m = criAuStmBufferPool_GetMinTime(stream->pool, 1.0f);
    const float t = criAuStmBuffer_GetBufferedTime(stream);
    if (stream->urgent != 0) {
        if (t > stream->threshold || criAuStmBuffer_IsReadComplete(stream)) stream->urgent = 0;
    } else if (t < m) {
        stream->urgent = 1;
    }
}

void criAuStmBuffer_Reset(CriAuStmBuffer* stream) {
    criAuStmBuffer_CompleteRequests(stream);
    while (CriAuStmBlock* b = Pop(&stream->consuming)) criAuStmBufferPool_ReturnBlock(stream->pool, b);
    while (CriAuStmBlock* b = Pop(&stream->filled)) {
        stream->position += b->length;
        criAuStmBufferPool_ReturnBlock(stream->pool, b);
    }
    while (CriAuStmBlock* b = Pop(&stream->transfers)) criAuStmBufferPool_ReturnBlock(stream->pool, b);
}
