#include "cri/base/cri_sj.h"

#include <cstring>
#include <new>

#include "cri/base/cri_error.h"

namespace {
const char kSjBanner[] = "\nCRI Stream Joint/PCx86 Ver.1.01.00 Build:Oct 30 2009 14:00:31\n";
const char* volatile g_sjBanner = nullptr;

// Cuts pieces from a caller's work area, each at the next multiple of its alignment.
struct Cursor {
    uintptr_t position;
    uintptr_t end;
    void* Take(uint64_t size, uint32_t alignment) {
        if (alignment == 0) alignment = 1;
        const uint64_t start = (uint64_t{position} + alignment - 1) / alignment * alignment;
        if (start + size > end) return nullptr;
        position = static_cast<uintptr_t>(start + size);
        return reinterpret_cast<void*>(static_cast<uintptr_t>(start));
    }
};

// The allocation of a joint made on a heap starts with the heap pointer; the joint
// follows 8 bytes on, keeping the allocation's 8-byte alignment.
constexpr int32_t kHeapHeader = 8;

void* AllocOnHeap(CriHeap heap, int32_t kind, int32_t workSize, const char* name) {
    if (workSize < 0 || workSize > INT32_MAX - kHeapHeader) return nullptr;
    uint8_t* p = static_cast<uint8_t*>(criHeapIf_Alloc(heap, workSize + kHeapHeader, name, 8, kind));
    if (p == nullptr) return nullptr;
    std::memcpy(p, &heap, sizeof heap);
    return p;
}

void FreeOnHeap(void* joint) {
    uint8_t* p = static_cast<uint8_t*>(joint) - kHeapHeader;
    CriHeap heap;
    std::memcpy(&heap, p, sizeof heap);
    criHeapIf_Free(heap, p);
}

// --- CriSjUni -------------------------------------------------------------------

class JointLock {
public:
    explicit JointLock(CriCs* lock) : lock_(lock) {
        if (lock_ != nullptr) criCs_Enter(lock_);
    }
    ~JointLock() {
        if (lock_ != nullptr) criCs_Leave(lock_);
    }

private:
    CriCs* lock_;
};

CriSjUni* Uni(CriSj* sj) { return reinterpret_cast<CriSjUni*>(sj); }

CriSjUniNode* TakeNode(CriSjUni* u) {
    CriSjUniNode* n = u->freeNodes;
    if (n != nullptr) u->freeNodes = n->next;
    return n;
}
void GiveNode(CriSjUni* u, CriSjUniNode* n) {
    n->next = u->freeNodes;
    u->freeNodes = n;
}
bool ValidLine(int32_t line) { return line >= 0 && line < 4; }

void DropChunk(CriSjUni* u) {
    ++u->droppedChunks;
    criErr_NotifyMessage(kCriErrLevelWarning, "W2009021218:CriSjUni has no free node; a chunk was dropped.");
}

void UniReset(CriSj* sj) {
    CriSjUni* u = Uni(sj);
    JointLock lock(u->lock);
    for (CriSjUniNode*& head : u->lines) {
        while (head != nullptr) {
            CriSjUniNode* n = head;
            head = n->next;
            GiveNode(u, n);
        }
    }
}

void UniGetChunk(CriSj* sj, int32_t line, uint32_t maximum, CriSjChunk* chunk) {
    if (chunk == nullptr) return;
    *chunk = {nullptr, 0};
    CriSjUni* u = Uni(sj);
    if (!ValidLine(line)) return;
    JointLock lock(u->lock);
    CriSjUniNode* n = u->lines[line];
    if (n == nullptr) return;
    if (n->size <= maximum) {
        *chunk = {n->data, n->size};
        u->lines[line] = n->next;
        GiveNode(u, n);
    } else if (u->streamMode == 1) {
        *chunk = {n->data, maximum};
        n->data += maximum;
        n->size -= maximum;
    }
}

void UniPutChunk(CriSj* sj, int32_t line, const CriSjChunk* chunk) {
    if (chunk == nullptr || chunk->data == nullptr || chunk->size == 0 || !ValidLine(line)) return;
    CriSjUni* u = Uni(sj);
    JointLock lock(u->lock);
    CriSjUniNode* tail = u->lines[line];
    while (tail != nullptr && tail->next != nullptr) tail = tail->next;
    if (u->streamMode == 1 && tail != nullptr && tail->data + tail->size == chunk->data) {
        tail->size += chunk->size;
        return;
    }
    CriSjUniNode* n = TakeNode(u);
    if (n == nullptr) {
        DropChunk(u);
        return;
    }
    *n = {nullptr, chunk->data, chunk->size};
    if (tail != nullptr) tail->next = n;
    else u->lines[line] = n;
}

void UniUngetChunk(CriSj* sj, int32_t line, const CriSjChunk* chunk) {
    if (chunk == nullptr || chunk->data == nullptr || chunk->size == 0 || !ValidLine(line)) return;
    CriSjUni* u = Uni(sj);
    JointLock lock(u->lock);
    CriSjUniNode* head = u->lines[line];
    if (u->streamMode == 1 && head != nullptr && chunk->data + chunk->size == head->data) {
        head->data = chunk->data;
        head->size += chunk->size;
        return;
    }
    CriSjUniNode* n = TakeNode(u);
    if (n == nullptr) {
        DropChunk(u);
        return;
    }
    *n = {head, chunk->data, chunk->size};
    u->lines[line] = n;
}

int32_t UniGetNumData(CriSj* sj, int32_t line) {
    if (!ValidLine(line)) return 0;
    CriSjUni* u = Uni(sj);
    JointLock lock(u->lock);
    uint32_t sum = 0;
    for (CriSjUniNode* n = u->lines[line]; n != nullptr; n = n->next) sum += n->size;
    return static_cast<int32_t>(sum);
}

// Destroys a joint's lock (when it has one) and clears its table.
void DestroyJoint(CriSj* base, CriCs** lock) {
    if (*lock != nullptr) criCs_Destroy(*lock);
    *lock = nullptr;
    base->interface = nullptr;
}

void UniDestroy(CriSj* sj) { DestroyJoint(sj, &Uni(sj)->lock); }

void UniDestroyOnHeap(CriSj* sj) {
    UniDestroy(sj);
    FreeOnHeap(sj);
}

const CriSjInterface kUniTable = {UniDestroy, UniReset, UniGetChunk, UniUngetChunk, UniPutChunk, UniGetNumData};
const CriSjInterface kUniHeapTable = {UniDestroyOnHeap, UniReset,    UniGetChunk,
                                      UniUngetChunk,    UniPutChunk, UniGetNumData};

// --- CriSjRbf -------------------------------------------------------------------

CriSjRbf* Rbf(CriSj* sj) { return reinterpret_cast<CriSjRbf*>(sj); }

void RbfReset(CriSj* sj) {
    CriSjRbf* r = Rbf(sj);
    JointLock lock(r->lock);
    SjRing_Reset(&r->ring);
}
void RbfGetChunk(CriSj* sj, int32_t line, uint32_t maximum, CriSjChunk* chunk) {
    if (chunk == nullptr) return;
    CriSjRbf* r = Rbf(sj);
    JointLock lock(r->lock);
    *chunk = {nullptr, 0};
    SjRing_Get(&r->ring, line, maximum, &chunk->data, &chunk->size);
}
void RbfUngetChunk(CriSj* sj, int32_t line, const CriSjChunk* chunk) {
    if (chunk == nullptr) return;
    CriSjRbf* r = Rbf(sj);
    JointLock lock(r->lock);
    SjRing_Unget(&r->ring, line, chunk->data, chunk->size);
}
void RbfPutChunk(CriSj* sj, int32_t line, const CriSjChunk* chunk) {
    if (chunk == nullptr) return;
    CriSjRbf* r = Rbf(sj);
    if (line == 1) SjRing_Mirror(&r->ring, chunk->data, chunk->size);
    JointLock lock(r->lock);
    SjRing_Put(&r->ring, line, chunk->data, chunk->size);
}
int32_t RbfGetNumData(CriSj* sj, int32_t line) { return static_cast<int32_t>(SjRing_Amount(&Rbf(sj)->ring, line)); }
void RbfDestroy(CriSj* sj) { DestroyJoint(sj, &Rbf(sj)->lock); }
void RbfDestroyOnHeap(CriSj* sj) {
    RbfDestroy(sj);
    FreeOnHeap(sj);
}

const CriSjInterface kRbfTable = {RbfDestroy, RbfReset, RbfGetChunk, RbfUngetChunk, RbfPutChunk, RbfGetNumData};
const CriSjInterface kRbfHeapTable = {RbfDestroyOnHeap, RbfReset,    RbfGetChunk,
                                      RbfUngetChunk,    RbfPutChunk, RbfGetNumData};

// Makes a joint in a heap allocation that starts with the heap pointer; the joint's
// destroy then frees the allocation. A failed allocation is reported with the code -3.
template <typename Joint, typename Config>
Joint* CreateOnHeap(const Config* config, CriHeap heap, int32_t kind, int32_t work, const char* name,
                    const char* identifier, Joint* (*create)(const Config*, void*, int32_t),
                    const CriSjInterface* heapTable) {
    void* p = work < 0 ? nullptr : AllocOnHeap(heap, kind, work, name);
    if (p == nullptr) {
        criErr_NotifyCode(kCriErrLevelError, identifier, kCriErrFailedToAllocateMemory);
        return nullptr;
    }
    Joint* joint = create(config, static_cast<uint8_t*>(p) + kHeapHeader, work);
    if (joint == nullptr || reinterpret_cast<uint8_t*>(joint) != static_cast<uint8_t*>(p) + kHeapHeader) {
        criHeapIf_Free(heap, p);
        return nullptr;
    }
    joint->base.interface = heapTable;
    joint->heap = heap;
    return joint;
}

int32_t AddWork(uint64_t total) { return total > INT32_MAX ? -1 : static_cast<int32_t>(total); }
}  // namespace

void criSj_Destroy(CriSj* sj) {
    criBase_RecordBanner(&g_sjBanner, kSjBanner);
    if (sj != nullptr && sj->interface != nullptr) sj->interface->destroy(sj);
}
void criSj_Reset(CriSj* sj) { sj->interface->reset(sj); }
void criSj_GetChunk(CriSj* sj, int32_t line, uint32_t maximum, CriSjChunk* chunk) {
    sj->interface->getChunk(sj, line, maximum, chunk);
}
void criSj_UngetChunk(CriSj* sj, int32_t line, const CriSjChunk* chunk) { sj->interface->ungetChunk(sj, line, chunk); }
void criSj_PutChunk(CriSj* sj, int32_t line, const CriSjChunk* chunk) { sj->interface->putChunk(sj, line, chunk); }
int32_t criSj_GetNumData(CriSj* sj, int32_t line) { return sj->interface->getNumData(sj, line); }

void criSj_SplitChunk(const CriSjChunk* chunk, uint32_t length, CriSjChunk* head, CriSjChunk* tail) {
    const CriSjChunk c = *chunk;
    const uint32_t n = length < c.size ? length : c.size;
    *head = {c.data, n};
    if (c.size > n) *tail = {c.data + n, c.size - n};
    else *tail = {nullptr, 0};
}
void criSj_GetAllFree(CriSj* sj, CriSjChunk* chunk) { criSj_GetChunk(sj, 0, 0xFFFFFFFFu, chunk); }
void criSj_GetAllData(CriSj* sj, CriSjChunk* chunk) { criSj_GetChunk(sj, 1, 0xFFFFFFFFu, chunk); }
void criSj_CommitData(CriSj* sj, const CriSjChunk* chunk, uint32_t length) {
    CriSjChunk head, tail;
    criSj_SplitChunk(chunk, length, &head, &tail);
    criSj_PutChunk(sj, 1, &head);
    criSj_UngetChunk(sj, 0, &tail);
}
void criSj_ReleaseData(CriSj* sj, const CriSjChunk* chunk, uint32_t length) {
    CriSjChunk head, tail;
    criSj_SplitChunk(chunk, length, &head, &tail);
    criSj_PutChunk(sj, 0, &head);
    criSj_UngetChunk(sj, 1, &tail);
}
int32_t criSj_GetDataSize(CriSj* sj) { return criSj_GetNumData(sj, 1); }

int32_t criSjUni_CalcWorkSize(const CriSjUniConfig* config) {
    if (config == nullptr || config->numNodes < 0) return -1;
    uint64_t size = sizeof(CriSjUni) + 8;
    if (config->useLock == 1) size += kCriCsWorkSize;
    size += uint64_t{sizeof(CriSjUniNode)} * static_cast<uint32_t>(config->numNodes) + 8;
    return AddWork(size);
}

int32_t criSjUni_CalcHeapSize(int32_t streamMode, int32_t numNodes) {
    CriSjUniConfig config{0, streamMode, numNodes};
    int32_t work = criSjUni_CalcWorkSize(&config);
    return work < 0 ? -1 : AddWork(uint64_t(work) + 2 * criHeap_CalcExtraSize(8));
}

CriSjUni* criSjUni_Create(const CriSjUniConfig* config, void* work, int32_t size) {
    if (config == nullptr || work == nullptr || size < criSjUni_CalcWorkSize(config) || config->numNodes < 0) {
        return nullptr;
    }
    Cursor cursor{reinterpret_cast<uintptr_t>(work), reinterpret_cast<uintptr_t>(work) + static_cast<uint32_t>(size)};
    void* object = cursor.Take(sizeof(CriSjUni), 8);
    CriSjUni* u = new (object) CriSjUni();
    u->base = {&kUniTable, "CriSjUni"};
    if (config->useLock == 1) {
        void* lockWork = cursor.Take(kCriCsWorkSize, 1);
        u->lock = criCs_Create(lockWork, kCriCsWorkSize);
        if (u->lock == nullptr) {
            criErr_NotifyMessage(kCriErrLevelError, "E09021213:Failed in criCs_Create().");
            return nullptr;
        }
    }
    u->streamMode = config->streamMode;
    u->numNodes = config->numNodes;
    u->nodes = static_cast<CriSjUniNode*>(cursor.Take(uint64_t{sizeof(CriSjUniNode)} * config->numNodes, 8));
    for (int32_t i = 0; i < config->numNodes; ++i) GiveNode(u, &u->nodes[i]);
    return u;
}

CriSjUni* criSjUni_CreateOnHeap(const CriSjUniConfig* config, CriHeap heap, int32_t kind) {
    return CreateOnHeap<CriSjUni>(config, heap, kind, criSjUni_CalcWorkSize(config), "CriSjUni", "E09021217B",
                                  criSjUni_Create, &kUniHeapTable);
}

CriSjUni* criSjUni_CreateOnHeapDefault(CriHeap heap, int32_t streamMode, int32_t numNodes) {
    CriSjUniConfig config{0, streamMode, numNodes};
    return criSjUni_CreateOnHeap(&config, heap, kCriHeapFix);
}

int32_t criSjUni_GetNumFreeNodes(CriSjUni* sj) {
    if (sj == nullptr) return 0;
    JointLock lock(sj->lock);
    int32_t count = 0;
    for (CriSjUniNode* n = sj->freeNodes; n != nullptr; n = n->next) ++count;
    return count;
}

int32_t criSjRbf_CalcWorkSize(const CriSjRbfConfig* config) {
    if (config == nullptr || config->ringSize <= 0 || config->extraSize < 0 || config->alignment < 0) return -1;
    uint64_t size =
        uint64_t(config->ringSize) + uint32_t(config->extraSize) + uint32_t(config->alignment) + sizeof(CriSjRbf) + 8;
    if (config->useLock == 1) size += kCriCsWorkSize;
    return AddWork(size);
}

int32_t criSjRbf_CalcHeapSize(int32_t ringSize, int32_t extraSize, int32_t alignment) {
    CriSjRbfConfig config{0, ringSize, extraSize, alignment, nullptr};
    int32_t work = criSjRbf_CalcWorkSize(&config);
    return work < 0 ? -1 : AddWork(uint64_t(work) + 2 * criHeap_CalcExtraSize(8));
}

CriSjRbf* criSjRbf_Create(const CriSjRbfConfig* config, void* work, int32_t size) {
    const int32_t need = criSjRbf_CalcWorkSize(config);
    // The mirror copies X bytes of the ring: an extra area larger than the ring is refused.
    if (need < 0 || work == nullptr || size < need || config->extraSize > config->ringSize) return nullptr;
    Cursor cursor{reinterpret_cast<uintptr_t>(work), reinterpret_cast<uintptr_t>(work) + static_cast<uint32_t>(size)};
    CriSjRbf* r = new (cursor.Take(sizeof(CriSjRbf), 8)) CriSjRbf();
    r->base = {&kRbfTable, "CriSjRbf"};
    r->bufferName = config->bufferName != nullptr ? config->bufferName : "SjRbfBuffer";
    if (config->useLock == 1) {
        r->lock = criCs_Create(cursor.Take(kCriCsWorkSize, 1), kCriCsWorkSize);
        if (r->lock == nullptr) {
            criErr_NotifyMessage(kCriErrLevelError, "E09021620B:Failed in criCs_Create().");
            return nullptr;
        }
    }
    uint8_t* buffer = static_cast<uint8_t*>(cursor.Take(uint64_t(config->ringSize) + uint32_t(config->extraSize),
                                                        static_cast<uint32_t>(config->alignment)));
    SjRing_Setup(&r->ring, buffer, static_cast<uint32_t>(config->ringSize), static_cast<uint32_t>(config->extraSize));
    return r;
}

CriSjRbf* criSjRbf_CreateOnHeap(const CriSjRbfConfig* config, CriHeap heap, int32_t kind) {
    return CreateOnHeap<CriSjRbf>(config, heap, kind, criSjRbf_CalcWorkSize(config), "CriSjRbf", "E09021703B",
                                  criSjRbf_Create, &kRbfHeapTable);
}

CriSjRbf* criSjRbf_CreateOnHeapDefault(CriHeap heap, int32_t ringSize, int32_t extraSize, int32_t alignment) {
    CriSjRbfConfig config{0, ringSize, extraSize, alignment, "SjRbfBuffer"};
    return criSjRbf_CreateOnHeap(&config, heap, kCriHeapFix);
}
