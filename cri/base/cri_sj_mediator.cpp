#include "cri/base/cri_sj_mediator.h"

#include <cstring>

#include "cri/base/cri_error.h"
#include "cri/base/cri_thread.h"

const uint8_t kSjMediatorIdentifier[16] = {0x36, 0x76, 0x01, 0x47, 0x1C, 0x6D, 0xDE, 0x4E,
                                           0xA2, 0x5C, 0xB3, 0xE8, 0x66, 0xB1, 0x3C, 0x0D};

namespace {
SjMediator* Of(SJ sj) { return reinterpret_cast<SjMediator*>(sj); }

void Null(const char* message) { criErr_NotifyMessage(kCriErrLevelError, message); }

void Destroy(SJ sj) {
    if (sj == nullptr) return Null("E2008010703:NULL pointer is passed.");
    std::memset(static_cast<void*>(Of(sj)), 0, sizeof(SjMediator));
}
const uint8_t* GetIdentifier(SJ sj) {
    if (sj == nullptr) {
        Null("E2008010704:NULL pointer is passed.");
        return nullptr;
    }
    return Of(sj)->identifier;
}
void Reset(SJ sj) {
    if (sj == nullptr) return Null("E2008010705:NULL pointer is passed.");
    if (Of(sj)->sj != nullptr) criSj_Reset(Of(sj)->sj);
}
void GetChunk(SJ sj, int32_t line, int32_t nbyte, SjChunk* chunk) {
    if (sj == nullptr || chunk == nullptr) return Null("E2008010707:NULL pointer is passed.");
    *chunk = {nullptr, 0};
    if (Of(sj)->sj == nullptr || nbyte <= 0) return;
    CriSjChunk c{nullptr, 0};
    criSj_GetChunk(Of(sj)->sj, line, static_cast<uint32_t>(nbyte), &c);
    *chunk = {c.data, static_cast<int32_t>(c.size)};
}
void UngetChunk(SJ sj, int32_t line, SjChunk* chunk) {
    if (sj == nullptr || chunk == nullptr) return Null("E2008010709:NULL pointer is passed.");
    if (Of(sj)->sj == nullptr || chunk->length <= 0) return;
    CriSjChunk c{chunk->data, static_cast<uint32_t>(chunk->length)};
    criSj_UngetChunk(Of(sj)->sj, line, &c);
}
void PutChunk(SJ sj, int32_t line, SjChunk* chunk) {
    if (sj == nullptr || chunk == nullptr) return Null("E2008010708:NULL pointer is passed.");
    if (Of(sj)->sj == nullptr || chunk->length <= 0) return;
    CriSjChunk c{chunk->data, static_cast<uint32_t>(chunk->length)};
    criSj_PutChunk(Of(sj)->sj, line, &c);
}
int32_t GetNumData(SJ sj, int32_t line) {
    if (sj == nullptr) {
        Null("E2008010706:NULL pointer is passed.");
        return -1;
    }
    return Of(sj)->sj != nullptr ? criSj_GetNumData(Of(sj)->sj, line) : 0;
}
int32_t TestChunk(SJ sj, int32_t line, int32_t nbyte, int32_t* length) {
    if (sj == nullptr) {
        Null("E2008010710:NULL pointer is passed.");
        return 0;
    }
    if (Of(sj)->sj == nullptr) {
        if (length != nullptr) *length = 0;
        return 0;
    }
    SjChunk chunk;
    GetChunk(sj, line, nbyte, &chunk);
    UngetChunk(sj, line, &chunk);
    if (length != nullptr) *length = chunk.length;
    return chunk.length == nbyte ? 1 : 0;
}
void EntryErrFunc(SJ, SjErrorFunc, void*) {
    criErr_NotifyMessage(kCriErrLevelWarning, "E2008010711:Not implemented function.");
}

const SjInterface kMediatorTable = {{nullptr, nullptr, nullptr},
                                    Destroy,
                                    GetIdentifier,
                                    Reset,
                                    GetChunk,
                                    UngetChunk,
                                    PutChunk,
                                    GetNumData,
                                    TestChunk,
                                    EntryErrFunc};
}  // namespace

SjMediator* criSjMediator_Create(void* work, int32_t size) {
    if (work == nullptr) {
        Null("E2008010701:Null pointer is passed.");
        return nullptr;
    }
    if (size < kSjMediatorWorkSize) {
        Null("E2008010702:Insufficient work area.");
        return nullptr;
    }
    SjMediator* m = static_cast<SjMediator*>(criBase_Align8(work));
    std::memset(static_cast<void*>(m), 0, sizeof *m);
    m->base.vtbl = &kMediatorTable;
    m->identifier = kSjMediatorIdentifier;
    return m;
}

void criSjMediator_SetSj(SjMediator* mediator, CriSj* sj) {
    if (mediator == nullptr) return Null("E2008011101:NULL pointer is passed.");
    mediator->sj = sj;
}
