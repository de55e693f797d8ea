#include "cri/adx/adxstm.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <string>

#include "cri/adx/cri_error.h"
#include "port/qtx_path.h"

struct AdxStmObject {
    bool used;
    SJ sj;
    int32_t variant;
    int32_t stat;
    std::string* name;
    int32_t offset_value;
    int64_t start_byte;
    int64_t bytes;
    int64_t done;                  // position of the next byte to read, from start_byte
    int64_t loop_start, loop_end;  // a looped range of the bytes (loop_end 0: none)
    int32_t sectors;
    int32_t req_sectors;  // per request; negative: the whole file
    int32_t low_mark, high_mark;
    bool open_pending;
    bool stop_requested;
    FILE* file;
};

namespace {

AdxStmObject g_streams[kAdxStmHandles];

bool ValidStream(ADXSTM s) { return s && s >= g_streams && s < g_streams + kAdxStmHandles && s->used; }

void CloseFile(AdxStmObject* s) {
    if (s->file) std::fclose(s->file);
    s->file = nullptr;
}

// The status step: opens a pending file.
void StatExec(AdxStmObject* s) {
    if (!s->open_pending) return;
    s->open_pending = false;
    CloseFile(s);
    if (!s->name || s->name->empty()) return;
    s->file = QTX_OpenResolved(s->name->c_str(), "rb");
    if (!s->file || std::fseek(s->file, static_cast<long>(s->start_byte), SEEK_SET) != 0) {
        CloseFile(s);
        char text[256];
        std::snprintf(text, sizeof text, "E02110501 adxstmf_stat_exec: can't open %s", s->name->c_str());
        CRIERR_Report(text);
        s->stat = kAdxStmStatError;
        return;
    }
    // 2,147,483,647 sectors ask for the whole file: the count becomes what the file holds.
    if (s->bytes >= kAdxStmWholeFile) {
        const long at = std::ftell(s->file);
        if (std::fseek(s->file, 0, SEEK_END) == 0) {
            const int64_t size = std::ftell(s->file);
            s->bytes = std::max<int64_t>(0, size - s->start_byte);
            s->sectors = static_cast<int32_t>((s->bytes + kAdxStmSectorSize - 1) / kAdxStmSectorSize);
        }
        std::fseek(s->file, at, SEEK_SET);
    }
}

bool Looping(const AdxStmObject* s) {
    return s->loop_start >= 0 && s->loop_start < s->loop_end && s->loop_end <= s->bytes;
}

void ReadExec(AdxStmObject* s) {
    if (s->stat != kAdxStmStatReading || !s->file || !s->sj) return;
    int64_t limit = s->req_sectors < 0 ? s->bytes : int64_t{s->req_sectors} * kAdxStmSectorSize;
    int64_t this_pass = 0;
    const bool looping = Looping(s);
    const int64_t end = looping ? s->loop_end : s->bytes;
    while (this_pass < limit) {
        if (s->done >= end) {
            if (!looping) break;
            // The loop's end: on from its start (the range is never empty).
            if (std::fseek(s->file, static_cast<long>(s->start_byte + s->loop_start), SEEK_SET) != 0) {
                CRIERR_Report("E02110503 adxstmf_exec: seek error.");
                s->stat = kAdxStmStatError;
                CloseFile(s);
                return;
            }
            s->done = s->loop_start;
        }
        SjChunk chunk;
        int64_t want = std::min({end - s->done, limit - this_pass, int64_t{kSjAll}});
        SJ_GetChunk(s->sj, kSjLineFree, static_cast<int32_t>(want), &chunk);
        if (chunk.length <= 0) break;
        size_t got = std::fread(chunk.data, 1, static_cast<size_t>(chunk.length), s->file);
        SjChunk head, tail;
        SJ_SplitChunk(&chunk, static_cast<int32_t>(got), &head, &tail);
        SJ_PutChunk(s->sj, kSjLineData, &head);
        SJ_UngetChunk(s->sj, kSjLineFree, &tail);
        s->done += static_cast<int64_t>(got);
        this_pass += static_cast<int64_t>(got);
        if (got < static_cast<size_t>(chunk.length)) {
            // The file is shorter than the byte count it was given: a read error.
            CRIERR_Report("E02110502 adxstmf_exec: read error.");
            s->stat = kAdxStmStatError;
            CloseFile(s);
            return;
        }
    }
    if (!looping && s->done >= s->bytes) s->stat = kAdxStmStatEnd;
}

}  // namespace

ADXSTM ADXSTM_Create(SJ sj, int32_t variant) {
    for (AdxStmObject& s : g_streams) {
        if (s.used) continue;
        s = AdxStmObject{};
        s.used = true;
        s.sj = sj;
        s.variant = variant;
        s.stat = kAdxStmStatStop;
        s.req_sectors = 16;
        s.name = new std::string;
        return &s;
    }
    return nullptr;
}

void ADXSTM_Destroy(ADXSTM stm) {
    if (!ValidStream(stm)) return;
    CloseFile(stm);
    delete stm->name;
    *stm = AdxStmObject{};
}

void ADXSTM_SetFile(ADXSTM stm, const char* name, int32_t offset_value, int32_t start_sector, int64_t bytes) {
    if (!ValidStream(stm)) return;
    *stm->name = name ? name : "";
    stm->offset_value = offset_value;
    stm->start_byte = int64_t{std::max(0, start_sector)} * kAdxStmSectorSize;
    stm->bytes = std::max<int64_t>(0, bytes);
    stm->sectors = static_cast<int32_t>((stm->bytes + kAdxStmSectorSize - 1) / kAdxStmSectorSize);
    stm->loop_start = stm->loop_end = 0;
    stm->open_pending = true;
}

void ADXSTM_SetLoop(ADXSTM stm, int64_t start_byte, int64_t end_byte) {
    if (!ValidStream(stm)) return;
    stm->loop_start = start_byte;
    stm->loop_end = end_byte;
}

int32_t ADXSTM_Start(ADXSTM stm) {
    if (!ValidStream(stm)) return 1;
    stm->done = 0;
    stm->stop_requested = false;
    if (stm->stat == kAdxStmStatError) return 1;
    if (stm->file && std::fseek(stm->file, static_cast<long>(stm->start_byte), SEEK_SET) != 0) CloseFile(stm);
    stm->stat = stm->sectors == 0 ? kAdxStmStatEnd : kAdxStmStatReading;
    return 1;
}

void ADXSTM_Stop(ADXSTM stm) {
    if (ValidStream(stm) && stm->stat != kAdxStmStatError) stm->stat = kAdxStmStatStop;
}

void ADXSTM_Reset(ADXSTM stm) {
    if (!ValidStream(stm)) return;
    ADXSTM_Stop(stm);
    CloseFile(stm);
    stm->name->clear();
    stm->loop_start = stm->loop_end = 0;
    stm->open_pending = false;
    stm->stat = kAdxStmStatStop;
    StatExec(stm);
}

int32_t ADXSTM_GetStat(ADXSTM stm) { return ValidStream(stm) ? stm->stat : kAdxStmStatError; }
int32_t ADXSTM_IsOpening(ADXSTM stm) { return ValidStream(stm) && stm->open_pending ? 1 : 0; }
int32_t ADXSTM_GetNumSct(ADXSTM stm) { return ValidStream(stm) ? stm->sectors : 0; }

int32_t ADXSTM_SetMarks(ADXSTM stm, int32_t low, int32_t high) {
    if (ValidStream(stm)) stm->low_mark = low, stm->high_mark = high;
    return 1;
}

void ADXSTM_SetReqSct(ADXSTM stm, int32_t sectors) {
    if (ValidStream(stm)) stm->req_sectors = sectors;
}

void ADXSTM_ExecServer() {
    for (AdxStmObject& s : g_streams) {
        if (!s.used) continue;
        StatExec(&s);
        ReadExec(&s);
    }
}
