#include "cri/adx/sj.h"

#include <algorithm>
#include <cstring>
#include <new>

#include "cri/adx/cri_error.h"
#include "cri/adx/sj_ring.h"

namespace {

// ---- module state --------------------------------------------------------

int g_sjCount = 0;
int g_memCount = 0;
int g_uniCount = 0;
int g_rbfCount = 0;
alignas(8) uint8_t g_lockWork[kCriCrsWorkSize];
CRICRS g_sjLock = nullptr;

const char kSjVersion[] = "\nSJ/PCx86 Ver.6.47 Build:Apr  8 2010 14:18:01\n";

// Identifiers of our joint classes (arbitrary, fixed).
const uint8_t kRbfId[16] = {0x4B, 0x52, 0x42, 0x46, 0x71, 0x0A, 0x3D, 0x5E,
                            0x90, 0x11, 0x7C, 0x28, 0xE1, 0x56, 0x02, 0xA9};
const uint8_t kMemId[16] = {0x4B, 0x4D, 0x45, 0x4D, 0x2C, 0x81, 0x6F, 0x13,
                            0xB4, 0x07, 0x99, 0x5A, 0x3E, 0xC2, 0x64, 0x1D};
const uint8_t kUniId[16] = {0x4B, 0x55, 0x4E, 0x49, 0xD3, 0x48, 0x25, 0x9B,
                            0x0E, 0x77, 0x61, 0xAF, 0x5C, 0x30, 0x8A, 0xF4};

void NoErrFunc(SJ, SjErrorFunc, void*) {}

int32_t GenericTestChunk(SJ sj, int32_t line, int32_t nbyte, int32_t* length) {
    SjChunk chunk{};
    sj->vtbl->get_chunk(sj, line, nbyte, &chunk);
    sj->vtbl->unget_chunk(sj, line, &chunk);
    if (length) *length = chunk.length;
    return chunk.length == nbyte ? 1 : 0;
}

// ---- ring joints ---------------------------------------------------------

struct RbfJoint {
    SjObject base;
    bool used;
    SjRingCore ring;
};
RbfJoint g_rbf[kSjRbfHandles];

RbfJoint* AsRbf(SJ sj);

void RbfDestroy(SJ sj) {
    RbfJoint* j = AsRbf(sj);
    if (!j) return;
    SJ_Lock();
    std::memset(static_cast<void*>(j), 0, sizeof *j);
    SJ_Unlock();
}
const uint8_t* RbfId(SJ) { return kRbfId; }
void RbfReset(SJ sj) {
    RbfJoint* j = AsRbf(sj);
    if (!j) return;
    SJ_Lock();
    SjRing_Reset(&j->ring);
    SJ_Unlock();
}
void RbfGet(SJ sj, int32_t line, int32_t nbyte, SjChunk* chunk) {
    RbfJoint* j = AsRbf(sj);
    *chunk = SjChunk{nullptr, 0};
    if (!j || nbyte <= 0) return;
    uint32_t length = 0;
    SJ_Lock();
    SjRing_Get(&j->ring, line, static_cast<uint32_t>(nbyte), &chunk->data, &length);
    SJ_Unlock();
    chunk->length = static_cast<int32_t>(length);
}
void RbfUnget(SJ sj, int32_t line, SjChunk* chunk) {
    RbfJoint* j = AsRbf(sj);
    if (!j || !chunk || chunk->length <= 0) return;
    SJ_Lock();
    SjRing_Unget(&j->ring, line, chunk->data, static_cast<uint32_t>(chunk->length));
    SJ_Unlock();
}
void RbfPut(SJ sj, int32_t line, SjChunk* chunk) {
    RbfJoint* j = AsRbf(sj);
    if (!j || !chunk || !chunk->data || chunk->length <= 0) return;
    if (line == kSjLineData) SjRing_Mirror(&j->ring, chunk->data, static_cast<uint32_t>(chunk->length));
    SJ_Lock();
    SjRing_Put(&j->ring, line, chunk->data, static_cast<uint32_t>(chunk->length));
    SJ_Unlock();
}
int32_t RbfAmount(SJ sj, int32_t line) {
    RbfJoint* j = AsRbf(sj);
    return j ? static_cast<int32_t>(SjRing_Amount(&j->ring, line)) : 0;
}

const SjInterface kRbfInterface = {{nullptr, nullptr, nullptr},
                                   RbfDestroy,
                                   RbfId,
                                   RbfReset,
                                   RbfGet,
                                   RbfUnget,
                                   RbfPut,
                                   RbfAmount,
                                   GenericTestChunk,
                                   NoErrFunc};

RbfJoint* AsRbf(SJ sj) {
    auto* j = reinterpret_cast<RbfJoint*>(sj);
    if (!sj || sj->vtbl != &kRbfInterface || j < g_rbf || j >= g_rbf + kSjRbfHandles) return nullptr;
    return j->used ? j : nullptr;
}

// ---- memory joints -------------------------------------------------------

struct MemJoint {
    SjObject base;
    bool used;
    uint8_t* memory;
    int32_t size;
    int32_t read;      // data line: [read, size)
    int32_t released;  // bytes put back on the free line
};
MemJoint g_mem[kSjMemHandles];

MemJoint* AsMem(SJ sj);

void MemDestroy(SJ sj) {
    MemJoint* j = AsMem(sj);
    if (!j) return;
    SJ_Lock();
    std::memset(static_cast<void*>(j), 0, sizeof *j);
    SJ_Unlock();
}
const uint8_t* MemId(SJ) { return kMemId; }
void MemReset(SJ sj) {
    if (MemJoint* j = AsMem(sj)) j->read = 0, j->released = 0;
}
void MemGet(SJ sj, int32_t line, int32_t nbyte, SjChunk* chunk) {
    MemJoint* j = AsMem(sj);
    *chunk = SjChunk{nullptr, 0};
    if (!j || line != kSjLineData || nbyte <= 0) return;
    int32_t n = std::min(nbyte, j->size - j->read);
    if (n <= 0) return;
    *chunk = SjChunk{j->memory + j->read, n};
    j->read += n;
}
void MemUnget(SJ sj, int32_t line, SjChunk* chunk) {
    MemJoint* j = AsMem(sj);
    if (!j || !chunk || line != kSjLineData || chunk->length <= 0) return;
    if (chunk->data + chunk->length == j->memory + j->read && chunk->length <= j->read) j->read -= chunk->length;
}
void MemPut(SJ sj, int32_t line, SjChunk* chunk) {
    MemJoint* j = AsMem(sj);
    if (!j || !chunk || !chunk->data || chunk->length <= 0) return;
    if (line == kSjLineFree) j->released += chunk->length;
}
int32_t MemAmount(SJ sj, int32_t line) {
    MemJoint* j = AsMem(sj);
    if (!j) return 0;
    return line == kSjLineData ? j->size - j->read : 0;
}

const SjInterface kMemInterface = {{nullptr, nullptr, nullptr},
                                   MemDestroy,
                                   MemId,
                                   MemReset,
                                   MemGet,
                                   MemUnget,
                                   MemPut,
                                   MemAmount,
                                   GenericTestChunk,
                                   NoErrFunc};

MemJoint* AsMem(SJ sj) {
    auto* j = reinterpret_cast<MemJoint*>(sj);
    if (!sj || sj->vtbl != &kMemInterface || j < g_mem || j >= g_mem + kSjMemHandles) return nullptr;
    return j->used ? j : nullptr;
}

// ---- unified joints ------------------------------------------------------

struct UniNode {
    UniNode* next;
    uint8_t* data;
    int32_t length;
};
struct UniLine {
    UniNode* head;
    UniNode* tail;
};
struct UniJoint {
    SjObject base;
    uint32_t magic;
    int32_t mode;
    UniLine lines[4];
    UniNode* free_nodes;
    int32_t node_count;
    int32_t dropped;
    SjErrorFunc err_func;
    void* err_user;
};
constexpr uint32_t kUniMagic = 0x554E494Au;

UniJoint* AsUni(SJ sj);

UniNode* TakeNode(UniJoint* j) {
    UniNode* node = j->free_nodes;
    if (node) j->free_nodes = node->next;
    return node;
}
void GiveNode(UniJoint* j, UniNode* node) {
    node->next = j->free_nodes;
    j->free_nodes = node;
}
void Drop(UniJoint* j) {
    ++j->dropped;
    CRIERR_Report("E2110001 SJUNI: no free node; a chunk was dropped.");
    if (j->err_func) j->err_func(j->err_user, -1);
}

void UniDestroy(SJ sj) {
    if (UniJoint* j = AsUni(sj)) j->magic = 0, j->base.vtbl = nullptr;
}
const uint8_t* UniId(SJ) { return kUniId; }
void UniReset(SJ sj) {
    UniJoint* j = AsUni(sj);
    if (!j) return;
    for (UniLine& line : j->lines) {
        while (UniNode* node = line.head) {
            line.head = node->next;
            GiveNode(j, node);
        }
        line.tail = nullptr;
    }
}
void UniGet(SJ sj, int32_t line, int32_t nbyte, SjChunk* chunk) {
    UniJoint* j = AsUni(sj);
    *chunk = SjChunk{nullptr, 0};
    if (!j || line < 0 || line > 3 || nbyte <= 0) return;
    UniLine& l = j->lines[line];
    UniNode* node = l.head;
    if (!node) return;
    if (node->length <= nbyte) {
        *chunk = SjChunk{node->data, node->length};
        l.head = node->next;
        if (!l.head) l.tail = nullptr;
        GiveNode(j, node);
    } else if (j->mode == 1) {
        *chunk = SjChunk{node->data, nbyte};
        node->data += nbyte;
        node->length -= nbyte;
    }
}
void UniPut(SJ sj, int32_t line, SjChunk* chunk) {
    UniJoint* j = AsUni(sj);
    if (!j || !chunk || !chunk->data || chunk->length <= 0 || line < 0 || line > 3) return;
    UniLine& l = j->lines[line];
    if (j->mode == 1 && l.tail && l.tail->data + l.tail->length == chunk->data) {
        l.tail->length += chunk->length;
        return;
    }
    UniNode* node = TakeNode(j);
    if (!node) return Drop(j);
    *node = UniNode{nullptr, chunk->data, chunk->length};
    if (l.tail) l.tail->next = node;
    else l.head = node;
    l.tail = node;
}
void UniUnget(SJ sj, int32_t line, SjChunk* chunk) {
    UniJoint* j = AsUni(sj);
    if (!j || !chunk || !chunk->data || chunk->length <= 0 || line < 0 || line > 3) return;
    UniLine& l = j->lines[line];
    if (j->mode == 1 && l.head && chunk->data + chunk->length == l.head->data) {
        l.head->data = chunk->data;
        l.head->length += chunk->length;
        return;
    }
    UniNode* node = TakeNode(j);
    if (!node) return Drop(j);
    *node = UniNode{l.head, chunk->data, chunk->length};
    l.head = node;
    if (!l.tail) l.tail = node;
}
int32_t UniAmount(SJ sj, int32_t line) {
    UniJoint* j = AsUni(sj);
    if (!j || line < 0 || line > 3) return 0;
    int64_t sum = 0;
    for (UniNode* node = j->lines[line].head; node; node = node->next) sum += node->length;
    return static_cast<int32_t>(std::min<int64_t>(sum, 0x7FFFFFFF));
}
void UniErrFunc(SJ sj, SjErrorFunc func, void* user) {
    if (UniJoint* j = AsUni(sj)) j->err_func = func, j->err_user = user;
}

const SjInterface kUniInterface = {{nullptr, nullptr, nullptr},
                                   UniDestroy,
                                   UniId,
                                   UniReset,
                                   UniGet,
                                   UniUnget,
                                   UniPut,
                                   UniAmount,
                                   GenericTestChunk,
                                   UniErrFunc};

UniJoint* AsUni(SJ sj) {
    auto* j = reinterpret_cast<UniJoint*>(sj);
    if (!sj || sj->vtbl != &kUniInterface || j->magic != kUniMagic) return nullptr;
    return j;
}

// Takes the first unused handle of a table under the module lock.
template <typename Joint, size_t N>
Joint* TakeHandle(Joint (&table)[N]) {
    SJ_Lock();
    Joint* found = nullptr;
    for (Joint& j : table) {
        if (!j.used) {
            found = &j;
            found->used = true;
            break;
        }
    }
    SJ_Unlock();
    return found;
}

void ClearTables() {
    std::memset(static_cast<void*>(g_rbf), 0, sizeof g_rbf);
    std::memset(static_cast<void*>(g_mem), 0, sizeof g_mem);
}

}  // namespace

// ---- module start and finish ---------------------------------------------

void SJ_Init() {
    if (g_sjCount++ > 0) return;
    ClearTables();
    g_sjLock = CRICRS_Create(g_lockWork, sizeof g_lockWork);
}

void SJ_Finish() {
    if (g_sjCount == 0 || --g_sjCount > 0) return;
    ClearTables();
    if (g_sjLock) CRICRS_Destroy(g_sjLock);
    g_sjLock = nullptr;
}

void SJMEM_Init() { ++g_memCount; }
void SJMEM_Finish() {
    if (g_memCount > 0 && --g_memCount == 0) std::memset(static_cast<void*>(g_mem), 0, sizeof g_mem);
}
void SJUNI_Init() { ++g_uniCount; }
void SJUNI_Finish() {
    if (g_uniCount > 0) --g_uniCount;
}
void SJRBF_Init() { ++g_rbfCount; }
void SJRBF_Finish() {
    if (g_rbfCount > 0 && --g_rbfCount == 0) std::memset(static_cast<void*>(g_rbf), 0, sizeof g_rbf);
}

const char* SJ_GetVersionString() { return kSjVersion; }

void SJ_Lock() {
    if (!g_sjLock) {
        CRIERR_Report("E2006022403 : The function has been executed before initialization (or after finalization).");
        return;
    }
    CRICRS_Enter(g_sjLock);
}

void SJ_Unlock() {
    if (!g_sjLock) {
        CRIERR_Report("E2006022404 : The function has been executed before initialization (or after finalization).");
        return;
    }
    CRICRS_Leave(g_sjLock);
}

// ---- generic calls -------------------------------------------------------

void SJ_Destroy(SJ sj) {
    if (sj && sj->vtbl) sj->vtbl->destroy(sj);
}
const uint8_t* SJ_GetIdentifier(SJ sj) { return sj && sj->vtbl ? sj->vtbl->get_identifier(sj) : nullptr; }
void SJ_Reset(SJ sj) {
    if (sj && sj->vtbl) sj->vtbl->reset(sj);
}
void SJ_GetChunk(SJ sj, int32_t line, int32_t nbyte, SjChunk* chunk) {
    if (!chunk) return;
    *chunk = SjChunk{nullptr, 0};
    if (sj && sj->vtbl) sj->vtbl->get_chunk(sj, line, nbyte, chunk);
}
void SJ_UngetChunk(SJ sj, int32_t line, SjChunk* chunk) {
    if (sj && sj->vtbl && chunk) sj->vtbl->unget_chunk(sj, line, chunk);
}
void SJ_PutChunk(SJ sj, int32_t line, SjChunk* chunk) {
    if (sj && sj->vtbl && chunk) sj->vtbl->put_chunk(sj, line, chunk);
}
int32_t SJ_GetNumData(SJ sj, int32_t line) { return sj && sj->vtbl ? sj->vtbl->get_num_data(sj, line) : 0; }
int32_t SJ_TestChunk(SJ sj, int32_t line, int32_t nbyte, int32_t* length) {
    if (!sj || !sj->vtbl) {
        if (length) *length = 0;
        return 0;
    }
    return sj->vtbl->test_chunk(sj, line, nbyte, length);
}
void SJ_EntryErrFunc(SJ sj, SjErrorFunc func, void* user) {
    if (sj && sj->vtbl) sj->vtbl->entry_err_func(sj, func, user);
}

void SJ_SplitChunk(const SjChunk* chunk, int32_t n, SjChunk* head, SjChunk* tail) {
    SjChunk whole = *chunk;
    int32_t length = std::max(0, whole.length);
    int32_t first = std::clamp(n, 0, length);
    *head = SjChunk{first > 0 ? whole.data : nullptr, first};
    if (first < length) *tail = SjChunk{whole.data + first, length - first};
    else *tail = SjChunk{nullptr, 0};
}

namespace {

bool TagNameMatches(const uint8_t* header, const char* name) {
    // The first 7 characters decide, as strncmp would over a zero-padded name.
    for (int i = 0; i < 7; ++i) {
        char a = static_cast<char>(header[i]);
        char b = name[i];
        if (a != b) return false;
        if (a == '\0') return true;
    }
    return true;
}

uint32_t ReadHexSize(const uint8_t* digits) {
    uint32_t value = 0;
    for (int i = 0; i < 8; ++i) {
        uint8_t c = digits[i];
        uint32_t d;
        if (c >= '0' && c <= '9') d = c - '0';
        else if (c >= 'a' && c <= 'f') d = c - 'a' + 10;
        else if (c >= 'A' && c <= 'F') d = c - 'A' + 10;
        else break;
        value = value * 16 + d;
    }
    return value;
}

}  // namespace

uint8_t* SJ_SearchTag(const SjChunk* chunk, const char* tag, const char* stop_tag, SjChunk* out) {
    if (out) *out = SjChunk{nullptr, 0};
    if (!chunk || !chunk->data || chunk->length <= 0 || !tag) return nullptr;
    uint8_t* p = chunk->data;
    uint32_t left = static_cast<uint32_t>(chunk->length);
    constexpr uint32_t kHeader = 16;
    while (left >= kHeader) {
        uint32_t size = std::min(ReadHexSize(p + 8), left - kHeader);
        if (TagNameMatches(p, tag)) {
            if (out) *out = SjChunk{p + kHeader, static_cast<int32_t>(size)};
            return p;
        }
        if (stop_tag && TagNameMatches(p, stop_tag)) return nullptr;
        p += kHeader + size;
        left -= kHeader + size;
    }
    return nullptr;
}

// ---- creators --------------------------------------------------------------

SJ SJRBF_Create(uint8_t* buffer, int32_t size, int32_t extra) {
    if (!buffer || size <= 0 || extra < 0) {
        CRIERR_Report("E2110002 SJRBF_Create: invalid parameter.");
        return nullptr;
    }
    RbfJoint* found = TakeHandle(g_rbf);
    if (!found) return nullptr;
    found->base.vtbl = &kRbfInterface;
    SjRing_Setup(&found->ring, buffer, static_cast<uint32_t>(size), static_cast<uint32_t>(extra));
    return &found->base;
}

int32_t SJRBF_GetLineValue(SJ sj, int32_t line, int32_t index) {
    RbfJoint* j = AsRbf(sj);
    if (!j) return 0;
    SJ_Lock();
    uint32_t value = SjRing_LineValue(&j->ring, line, index);
    SJ_Unlock();
    return static_cast<int32_t>(value);
}

int32_t SJRBF_GetBufSize(SJ sj) {
    RbfJoint* j = AsRbf(sj);
    return j ? static_cast<int32_t>(j->ring.size) : 0;
}

int32_t SJRBF_GetXtrSize(SJ sj) {
    RbfJoint* j = AsRbf(sj);
    return j ? static_cast<int32_t>(j->ring.extra) : 0;
}

SJ SJMEM_Create(uint8_t* memory, int32_t size) {
    if (!memory || size < 0) {
        CRIERR_Report("E2110003 SJMEM_Create: invalid parameter.");
        return nullptr;
    }
    MemJoint* found = TakeHandle(g_mem);
    if (!found) return nullptr;
    found->base.vtbl = &kMemInterface;
    found->memory = memory;
    found->size = size;
    found->read = 0;
    found->released = 0;
    return &found->base;
}

int32_t SJMEM_GetBufSize(SJ sj) {
    MemJoint* j = AsMem(sj);
    if (!j) {
        CRIERR_Report("E2110004 SJMEM_GetBufSize: invalid handle.");
        return 0;
    }
    return j->size;
}

SJ SJUNI_Create(int32_t mode, void* work, int32_t work_size) {
    if (!work || work_size < 0) {
        CRIERR_Report("E2110005 SJUNI_Create: NULL pointer is passed.");
        return nullptr;
    }
    auto address = reinterpret_cast<uintptr_t>(work);
    uintptr_t aligned = (address + alignof(UniJoint) - 1) & ~uintptr_t{alignof(UniJoint) - 1};
    uintptr_t end = address + static_cast<uint32_t>(work_size);
    if (aligned + sizeof(UniJoint) + sizeof(UniNode) > end) {
        CRIERR_Report("E2110006 SJUNI_Create: Work area size is too short.");
        return nullptr;
    }
    auto* j = new (reinterpret_cast<void*>(aligned)) UniJoint{};
    j->base.vtbl = &kUniInterface;
    j->magic = kUniMagic;
    j->mode = mode;
    auto* nodes = reinterpret_cast<UniNode*>(aligned + sizeof(UniJoint));
    j->node_count = static_cast<int32_t>((end - reinterpret_cast<uintptr_t>(nodes)) / sizeof(UniNode));
    for (int32_t i = 0; i < j->node_count; ++i) GiveNode(j, new (&nodes[i]) UniNode{});
    return &j->base;
}

int32_t SJUNI_GetNumFreeNodes(SJ sj) {
    UniJoint* j = AsUni(sj);
    if (!j) return 0;
    int32_t n = 0;
    for (UniNode* node = j->free_nodes; node; node = node->next) ++n;
    return n;
}

int32_t SJUNI_GetNumDropped(SJ sj) {
    UniJoint* j = AsUni(sj);
    return j ? j->dropped : 0;
}
