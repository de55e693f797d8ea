#include "cri/adx/lsc.h"

#include <cstdio>
#include <string>

#include "cri/adx/cri_error.h"
#include "port/qtx_path.h"

struct LscEntry {
    std::string name;
    int32_t number;
    int32_t start_sector;
    int64_t bytes;  // -1: the whole file
};

struct LscObject {
    bool used = false;
    SJ sj = nullptr;
    ADXSTM stm = nullptr;
    int32_t stat = kLscStatStop;
    LscEntry queue[kLscMaxEntries];
    int32_t head = 0;
    int32_t count = 0;
    int32_t last_number = -1;
    int32_t loop = 0;
    int32_t stop_request = 0;
    int32_t min_val = 0;
    bool streaming = false;  // the head entry is on the stream
};

namespace {

LscObject g_lsc[kLscHandles];
int g_lscInitCount = 0;
LscErrFunc g_errFunc = nullptr;
void* g_errUser = nullptr;

void Report(const char* text) {
    if (g_errFunc) g_errFunc(g_errUser, text);
    CRIERR_Report(text);
}

bool Check(LSC lsc, const char* function) {
    if (lsc && lsc >= g_lsc && lsc < g_lsc + kLscHandles && lsc->used) return true;
    char text[128];
    std::snprintf(text, sizeof text, "E2005012801: %s: Invalid parameter lsc=NULL", function);
    Report(text);
    return false;
}

int32_t Enqueue(LSC lsc, const char* name, int32_t start_sector, int64_t bytes) {
    if (!name || lsc->count >= kLscMaxEntries) return -1;
    const int32_t number = lsc->last_number == 0x7FFFFFFF ? 0 : lsc->last_number + 1;
    LscEntry& e = lsc->queue[(lsc->head + lsc->count) % kLscMaxEntries];
    e = LscEntry{name, number, start_sector, bytes};
    ++lsc->count;
    lsc->last_number = number;
    if (lsc->stat == kLscStatWait) lsc->stat = kLscStatExec;
    return number;
}

void Pop(LSC lsc) {
    lsc->queue[lsc->head] = LscEntry{};
    lsc->head = (lsc->head + 1) % kLscMaxEntries;
    --lsc->count;
}

void StopController(LSC lsc) {
    if (lsc->stm) ADXSTM_Stop(lsc->stm);
    lsc->stat = kLscStatStop;
    while (lsc->count > 0) Pop(lsc);
    lsc->streaming = false;
}

}  // namespace

void LSC_Init() { ++g_lscInitCount; }

void LSC_Finish() {
    if (g_lscInitCount == 0 || --g_lscInitCount > 0) return;
    for (LscObject& l : g_lsc)
        if (l.used) StopController(&l);
    g_errFunc = nullptr;
    g_errUser = nullptr;
}

void LSC_SetErrFn(LscErrFunc func, void* user) {
    g_errFunc = func;
    g_errUser = func ? user : nullptr;
}

LSC LSC_Create(SJ sj) {
    for (LscObject& l : g_lsc) {
        if (l.used) continue;
        l = LscObject{};
        l.used = true;
        l.sj = sj;
        return &l;
    }
    return nullptr;
}

void LSC_Destroy(LSC lsc) {
    if (!Check(lsc, "LSC_Destroy")) return;
    StopController(lsc);
    *lsc = LscObject{};
}

void LSC_SetStm(LSC lsc, ADXSTM stm) {
    if (Check(lsc, "LSC_SetStm")) lsc->stm = stm;
}

int32_t LSC_EntryFname(LSC lsc, const char* name) {
    if (!Check(lsc, "LSC_EntryFname")) return -1;
    return Enqueue(lsc, name, 0, -1);
}

int32_t LSC_EntryFile(LSC lsc, const char* name, int32_t, int32_t start_sector, int32_t sectors) {
    if (!Check(lsc, "LSC_EntryFile")) return -1;
    return Enqueue(lsc, name, start_sector, int64_t{sectors} * kAdxStmSectorSize);
}

int32_t LSC_GetStat(LSC lsc) { return Check(lsc, "LSC_GetStat") ? lsc->stat : -1; }
int32_t LSC_GetNumStm(LSC lsc) { return Check(lsc, "LSC_GetNumStm") ? lsc->count : -1; }

void LSC_Start(LSC lsc) {
    if (!Check(lsc, "LSC_Start")) return;
    if (lsc->stat == kLscStatExec) {
        if (lsc->stm) ADXSTM_Stop(lsc->stm);
        lsc->streaming = false;
    }
    lsc->stat = lsc->count > 0 ? kLscStatExec : kLscStatWait;
}

void LSC_Stop(LSC lsc) {
    if (Check(lsc, "LSC_Stop")) StopController(lsc);
}

void LSC_SetLpFlg(LSC lsc, int32_t flag) {
    if (Check(lsc, "LSC_SetLpFlg")) lsc->loop = flag;
}

void LSC_SetStopReq(LSC lsc, int32_t flag) {
    if (Check(lsc, "LSC_SetStopReq")) lsc->stop_request = flag ? 1 : 0;
}

void LSC_SetMinVal(LSC lsc, int32_t bytes) {
    if (!Check(lsc, "LSC_SetMinVal")) return;
    int32_t size = 0x7FFFFFFF;
    if (lsc->sj) size = SJ_GetNumData(lsc->sj, kSjLineFree) + SJ_GetNumData(lsc->sj, kSjLineData);
    if (bytes < 0 || bytes > size) {
        char text[96];
        std::snprintf(text, sizeof text, "E2005012820: Invalid parameter min_val=%d", bytes);
        Report(text);
        return;
    }
    lsc->min_val = bytes;
}

void LSC_SetLastEntryNumberForTesting(LSC lsc, int32_t number) {
    if (Check(lsc, "LSC_SetLastEntryNumberForTesting")) lsc->last_number = number;
}

void LSC_ExecServer() {
    for (LscObject& l : g_lsc) {
        if (!l.used || l.stat != kLscStatExec || !l.stm) continue;
        if (l.streaming) {
            int32_t s = ADXSTM_GetStat(l.stm);
            if (s == kAdxStmStatError) {
                l.stat = kLscStatError;
                continue;
            }
            if (s != kAdxStmStatEnd) continue;
            LscEntry done = l.queue[l.head];
            Pop(&l);
            l.streaming = false;
            if (l.loop && !l.stop_request) Enqueue(&l, done.name.c_str(), done.start_sector, done.bytes);
        }
        if (l.count == 0) {
            l.stat = l.stop_request ? kLscStatStop : kLscStatWait;
            continue;
        }
        const LscEntry& e = l.queue[l.head];
        int64_t bytes = e.bytes;
        if (bytes < 0) {
            // A whole file: its size decides.
            FILE* f = QTX_OpenResolved(e.name.c_str(), "rb");
            bytes = 0;
            if (f) {
                std::fseek(f, 0, SEEK_END);
                bytes = std::ftell(f);
                std::fclose(f);
            }
        }
        ADXSTM_SetFile(l.stm, e.name.c_str(), 0, e.start_sector, bytes);
        ADXSTM_Start(l.stm);
        l.streaming = true;
    }
}
