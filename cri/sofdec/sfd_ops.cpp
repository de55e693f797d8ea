#include "cri/sofdec/sfd_ops.h"

#include <algorithm>
#include <atomic>
#include <climits>
#include <cstring>
#include <new>

#include "cri/sofdec/sfd_time.h"
#include "cri/sofdec/sfmpv.h"
#include "cri/sofdec/sfd_xfer.h"
#include "cri/sofdec/sftim.h"

namespace {

int32_t g_first_work_size = 0;
std::atomic<int32_t> g_resetting{0};
SfdFrmInfStaging g_staging{};

int32_t FindFreeEntry() {
    for (int32_t i = 0; i < kSfdMaxHandles; ++i) {
        if (sfd_GetTableEntry(i) == nullptr) return i;
    }
    return -1;
}

// Permission rule: video (5) or audio (6) cannot be switched on without its transfer.
bool MaySet(SFD sfd, int32_t index, int32_t value) {
    if (value == 1 && index == 5 && sfd_HasRow(sfd, 2) == 0) return false;
    if (value == 1 && index == 6 && sfd_HasRow(sfd, 3) == 0) return false;
    return true;
}

// The core's own adjustments: working table only.
void SetWorking(SFD sfd, int32_t index, int32_t value) {
    if (MaySet(sfd, index, value)) sfd->cond[index] = value;
}

// Steps 3 to 8 of a creation, shared with the reset in place.
SFD CreateIn(const SfdCreateRecord& rec, int32_t entry) {
    if (rec.work == nullptr || rec.work_size < 1 || rec.work_size > kSfdMaxWorkSize) return nullptr;
    if (g_first_work_size == 0) g_first_work_size = rec.work_size;
    if (rec.work_size != g_first_work_size) return nullptr;
    uint8_t* at = AlignPointer(rec.work, 32);
    if (at + sizeof(SfdHandle) > rec.work + rec.work_size) return nullptr;
    std::memset(rec.work, 0, static_cast<size_t>(rec.work_size));
    SFD sfd = new (at) SfdHandle();
    sfd->state = 0;
    sfd->requested = 0;

    SfdCreateRecord copy = rec;
    copy.buffer = AlignPointer(rec.buffer, 128);
    if (g_staging.block == nullptr || g_staging.size < 1) return nullptr;
    sfd->staging = g_staging;
    sfd->creation = copy;
    sfd->progress = 1;
    sfd->created = 1;

    sfh_ResetHdrInf(&sfd->hdr);
    for (int32_t i = 0; i < kSfdConditions; ++i) sfd->cond[i] = sfd->user_cond[i] = SFD_GetDefaultCond(i);
    sfd->callbacks.dec_limit = INT_MAX;
    sfd_InitTimeRecord(sfd);
    for (int32_t r = 0; r < kSfdRows; ++r) {
        SfdTransfer& row = sfd->rows[r];
        row.table = copy.tables != nullptr ? copy.tables[r] : nullptr;
        row.input = kSfdNoBuffer;
        row.output[0] = row.output[1] = row.output[2] = kSfdNoBuffer;
        row.mark = -1;
    }
    const int32_t extra0 = copy.read_unit > 0 ? copy.sizes[0] % copy.read_unit : 0;
    if (sfd_CreateBuffers(sfd, copy.buffer, copy.sizes, extra0) != 0 || sfd_Wire(sfd) != 0) {
        sfd_DestroyBuffers(sfd);
        return nullptr;
    }
    if (sfd_DispatchAll(sfd, kSfdSlotCreate) != 0) {
        sfd_DestroyBuffers(sfd);
        return nullptr;
    }
    sfd->state = 1;
    sfd->requested = 1;
    if (!sfd_SetTableEntry(entry, sfd)) {
        sfd_DestroyBuffers(sfd);
        sfd->state = 0;
        return nullptr;
    }
    return sfd;
}

int32_t SupplyBuffer(SFD sfd) { return sfd->rows[0].output[0]; }

// Everything a reset keeps.
struct KeptAcrossReset {
    SfdCreateRecord record;
    SfdFrmInfStaging staging;
    int32_t user_cond[kSfdConditions];
    SfdCallbackBlock callbacks;
    SfdHdrFn hdr_fn;
    void* hdr_user;
    SfdErrorSlot err;
    SfdTimeFn fn[7];
    SfdClockFn clock_fn;
    void* clock_user;
    SfdCounterFn counter_fn;
    void* counter_user;
    int32_t ext_unit, ext_wrap;
    int32_t speed_n, speed_d;
    int32_t rate_n, rate_m;
    int32_t end_time;
    SfdTsEntry* queue_entries;
    int32_t queue_capacity;
    SfdSeqStore seq_store;
    const uint8_t* pending_hdr;
    int32_t pending_hdr_size;
    uint8_t* usr_block;
    int32_t usr_slots, usr_step;
};

// What destroying a handle and resetting it in place share: the header
// record, the buffers and the state go, and every registered transfer is told.
int32_t TearDownHandle(SFD sfd) {
    sfh_ResetHdrInfShort(&sfd->hdr);
    sfd_DestroyBuffers(sfd);
    SFD_Lock();
    sfd->state = 0;
    sfd->requested = 0;
    SFD_Unlock();
    return sfd_DispatchAll(sfd, kSfdSlotDestroy);
}

int32_t ResetInPlace(SFD sfd) {
    KeptAcrossReset k;
    k.record = sfd->creation;
    k.staging = sfd->staging;
    std::memcpy(k.user_cond, sfd->user_cond, sizeof(k.user_cond));
    k.callbacks = sfd->callbacks;
    k.hdr_fn = sfd->hdr_fn;
    k.hdr_user = sfd->hdr_user;
    k.err = sfd->err;
    const SfdTimeRecord& t = sfd->time;
    std::copy(std::begin(t.fn), std::end(t.fn), k.fn);
    k.clock_fn = t.clock_fn;
    k.clock_user = t.clock_user;
    k.counter_fn = t.counter_fn;
    k.counter_user = t.counter_user;
    k.ext_unit = t.ext_unit;
    k.ext_wrap = t.ext_wrap;
    k.speed_n = t.speed_n;
    k.speed_d = t.speed_d;
    k.rate_n = t.rate_n;
    k.rate_m = t.rate_m;
    k.end_time = sfd->end_time;
    k.queue_entries = sfd->buffers[1].queue.entries;
    k.queue_capacity = sfd->buffers[1].queue.capacity;
    k.seq_store = sfd->seq_store;
    k.pending_hdr = sfd->pending_hdr;
    k.pending_hdr_size = sfd->pending_hdr_size;
    k.usr_block = sfd->usr_block;
    k.usr_slots = sfd->usr_slots;
    k.usr_step = sfd->usr_step;
    int32_t entry = -1;
    for (int32_t i = 0; i < kSfdMaxHandles; ++i) {
        if (sfd_GetTableEntry(i) == sfd) entry = i;
    }

    // Out of the table before the tear-down, as in a destroy; the new handle
    // enters it again once it is whole.
    if (entry >= 0) sfd_SetTableEntry(entry, nullptr);
    TearDownHandle(sfd);

    const SfdFrmInfStaging outer = g_staging;
    g_staging = k.staging;
    SFD again = entry >= 0 ? CreateIn(k.record, entry) : nullptr;
    g_staging = outer;
    if (again != sfd) return SFLIB_SetErr(nullptr, sfd_Code(0xFF000202));

    sfd->staging = k.staging;
    std::memcpy(sfd->user_cond, k.user_cond, sizeof(k.user_cond));
    std::memcpy(sfd->cond, k.user_cond, sizeof(k.user_cond));
    // The caller's table may say video or audio is on where the handle has no such
    // row: the wiring's switch-off stands, or preparation would wait for it forever.
    if (sfd_HasRow(sfd, 2) == 0) sfd->cond[5] = 0;
    if (sfd_HasRow(sfd, 3) == 0) sfd->cond[6] = 0;
    sfd->callbacks = k.callbacks;
    sfd->hdr_fn = k.hdr_fn;
    sfd->hdr_user = k.hdr_user;
    if (k.err.fn != nullptr) {
        sfd->err.fn = k.err.fn;
        sfd->err.user = k.err.user;
    }
    SfdTimeRecord& n = sfd->time;
    for (int32_t i = 0; i < 7; ++i) {
        if (k.fn[i] != nullptr) n.fn[i] = k.fn[i];
    }
    if (k.clock_fn != nullptr) {
        n.clock_fn = k.clock_fn;
        n.clock_user = k.clock_user;
    }
    if (k.counter_fn != nullptr) {
        n.counter_fn = k.counter_fn;
        n.counter_user = k.counter_user;
        n.ext_unit = k.ext_unit;
        n.ext_wrap = k.ext_wrap;
    }
    if (k.speed_n != k.speed_d) {
        n.speed_n = k.speed_n;
        n.speed_d = k.speed_d;
    }
    if (k.rate_m != 0) {
        n.rate_n = k.rate_n;
        n.rate_m = k.rate_m;
    }
    if (k.end_time != -1) sfd->end_time = k.end_time;
    sfd->seq_store = k.seq_store;
    sfd->pending_hdr = k.pending_hdr;
    sfd->pending_hdr_size = k.pending_hdr_size;
    sfd->usr_block = k.usr_block;
    sfd->usr_slots = k.usr_slots;
    sfd->usr_step = k.usr_step;
    if (k.queue_entries != nullptr) {
        SfdTsQueue& q = sfd->buffers[1].queue;
        q.entries = k.queue_entries;
        q.capacity = k.queue_capacity;
        q.count = q.write = q.read = 0;
    }
    return 0;
}

// The stop proper, shared by SFD_Stop and SFD_Destroy.
int32_t StopHandle(SFD sfd) {
    int32_t result = 0;
    if (sfd->state == 1) {
        sfd_SetBufTerm(sfd, SupplyBuffer(sfd), 0);
    } else {
        if (sfd->state == 4) {
            const int32_t r = sfd_CallRow(sfd, 7, kSfdSlotStop, 0, 0);
            if (r != 0) {
                sfd->progress = 1;
                return r;
            }
        }
        sfd->state = 1;
        sfd->requested = 1;
        sfd->state = 0;
        sfd->requested = 0;
        g_resetting = 1;
        result = ResetInPlace(sfd);
        g_resetting = 0;
    }
    sfd->progress = 1;
    return result;
}

bool OutputReady(SFD sfd, int32_t row) { return sfd->rows[row].ready != 0 || sfd->rows[row].terminated != 0; }

bool OutputsEnded(SFD sfd) {
    const bool video = sfd->cond[5] != 0, audio = sfd->cond[6] != 0;
    if (!video && !audio) return true;
    const bool v = sfd->rows[6].terminated != 0, a = sfd->rows[7].terminated != 0;
    bool ended = false;
    switch (sfd->cond[25]) {
        case 0: ended = v && a; break;
        case 1: ended = a; break;
        case 2: ended = v; break;
        case 3: ended = v || a; break;
        default: ended = false; break;
    }
    if (ended && sfd_HasRow(sfd, 1) != 0 && sfd->rows[1].terminated == 0) ended = false;
    return ended;
}

bool MayBegin(SFD sfd) {
    if (sfd->cond[14] == 0) return true;
    if (sfd->cond[5] == 0) return true;
    if (sfd->time.display_clock >= sfd->cond[45]) return true;
    return OutputsEnded(sfd);
}

void AdjustPrepEnd(SFD sfd) {
    if (sfd->cond[5] != 0 && sfd_GetFill(sfd, 1) == 0 && sfd->buffers[1].read == 0) SetWorking(sfd, 5, 0);
    if (sfd->cond[6] != 0 && sfd_GetFill(sfd, 2) == 0 && sfd->buffers[2].read == 0) SetWorking(sfd, 6, 0);
    const bool video = sfd->cond[5] != 0, audio = sfd->cond[6] != 0;
    if (!audio && sfd->cond[15] == kSfdSyncAudio) SetWorking(sfd, 15, kSfdSyncVsync);
    if (!video && sfd->cond[15] == kSfdSyncVsync) SetWorking(sfd, 15, kSfdSyncAudio);
    if (video && sfd->cond[15] == kSfdSyncVsync) {
        SetWorking(sfd, 15, sfd->time.counter_fn != nullptr ? kSfdSyncCounter : kSfdSyncVsync);
    }
    int32_t end = 3;
    if (audio && !video) {
        end = 1;
    } else if (video && !audio) {
        end = 2;
    } else if (video && audio) {
        const int32_t c = sfd->cond[25];
        if (c != 0) end = c;
        else if (sftim_IsTimerUsable() == 0 && sfd->cond[72] != 0) end = 0;
    }
    SetWorking(sfd, 25, end);
}

int32_t BeginOrWait(SFD sfd) {
    if (!MayBegin(sfd)) return 3;
    sfd_CallRow(sfd, 7, kSfdSlotStart, 0, 0);
    return 4;
}

int32_t PrepareStep(SFD sfd) {
    if (sfd->cond[5] != 0 && !OutputReady(sfd, 6)) return 2;
    if (sfd->cond[6] != 0 && !OutputReady(sfd, 7)) return 2;
    AdjustPrepEnd(sfd);
    switch (sfd->requested) {
        case 3: return 3;
        case 4:
        case 6: return BeginOrWait(sfd);
        default: return 2;
    }
}

int32_t PreparedStep(SFD sfd) {
    switch (sfd->requested) {
        case 2: return 2;
        case 4:
        case 6: return BeginOrWait(sfd);
        default: return 3;
    }
}

int32_t CapLimit(int32_t x) { return x < 1000 ? 2147482647 : (INT_MAX / x) * 1000 - 1000; }

void CapEndTime(SFD sfd, int32_t unit) {
    if (sfd->cond[54] != -1 || unit == 1) return;
    int32_t limit = CapLimit(unit);
    const SfdTimeRecord& t = sfd->time;
    if (t.mark_set != 0 && t.mark_unit != 1) limit = std::min(limit, CapLimit(t.mark_unit));
    if (sfd->cond[15] == kSfdSyncAudio) limit = std::min(limit, CapLimit(sfd_VsyncMhz()));
    sfd->cond[54] = limit;
}

bool JointData(SFD sfd, int32_t b, int32_t* data) {
    SJ sj = b >= 0 && b < kSfdBuffers ? sfd->buffers[b].joint.sj : nullptr;
    *data = sj != nullptr ? SJ_GetNumData(sj, kSjLineData) : 0;
    return sj != nullptr;
}

bool EndNear(SFD sfd) {
    if (sfd->cond[5] != 0 && sfd->rows[6].terminated != 0) return true;
    if (sfd->cond[6] != 0 && sfd->rows[7].terminated != 0) return true;
    for (int32_t b = 0; b < kSfdBuffers; ++b) {
        if (sfd->buffers[b].terminated != 0) return true;
    }
    return false;
}

bool VideoFull(SFD sfd) {
    const int32_t b = sfd->rows[2].input;
    int32_t data = 0;
    if (!JointData(sfd, b, &data)) return false;
    const int32_t ring = sfd->buffers[b].joint.ring_size;
    return data >= ring * 80 / 100 || data >= sfd->cond[70];
}

bool AudioFull(SFD sfd) {
    int32_t data = 0;
    if (!JointData(sfd, 2, &data)) return false;
    return data >= sfd->buffers[2].joint.ring_size * 80 / 100;
}

bool RunsDry(SFD sfd) {
    const bool video = sfd->cond[5] != 0, audio = sfd->cond[6] != 0;
    if (sfd->cond[67] == 0 || sfd->cond[15] == kSfdSyncNone || sfd->paused != 0 || sfd->state != 4) return false;
    if (EndNear(sfd)) return false;
    int32_t data = 0;
    if (video && sfd->video_waits == 0) return false;
    if (audio && JointData(sfd, 2, &data) && data != 0) return false;
    if (sfd_HasRow(sfd, 1) != 0 && JointData(sfd, 0, &data) && data != 0) return false;
    if (video && VideoFull(sfd)) return false;
    const int32_t t = sfd->time.last_count, u = sfd->time.last_unit;
    const int32_t m = sfd->newest_count, w = sfd->newest_unit;
    if (t <= 0 || w <= 0 || u <= 0) return false;
    const int32_t p = m - sfd_ScaledProduct(sfd->cond[68], w, 1000000);
    if (p <= 0) return false;
    return sfd_FracAtLeast(t, u, p, w) == 0;  // t / u later than p / w
}

bool Refilled(SFD sfd) {
    if (EndNear(sfd)) return true;
    if (sfd->cond[5] != 0 && VideoFull(sfd)) return true;
    if (sfd->cond[6] != 0 && AudioFull(sfd)) return true;
    const int32_t t = sfd->time.last_count, u = sfd->time.last_unit;
    const int32_t m = sfd->newest_count, w = sfd->newest_unit;
    if (w <= 0 || u <= 0) return false;
    const int32_t ahead = m - sfd_ScaledProduct(sfd->cond[69], w, 1000000);
    return sfd_FracAtLeast(t, u, ahead, w) != 0;
}

void BufferingPause(SFD sfd) {
    SFD_Lock();
    if (sfd->buffering == 0) {
        if (RunsDry(sfd)) {
            sfd->buffering = 1;
            sfd_PauseRequest(sfd, 1);
        }
    } else if (Refilled(sfd)) {
        sfd->buffering = 0;
        sfd_PauseRequest(sfd, 0);
    }
    SFD_Unlock();
}

// The end tests of a playing handle, in order.
bool PlaybackEnds(SFD sfd) {
    const SfdTimeRecord& t = sfd->time;
    if (sfd->cond[20] != -4 && t.last_count >= 0 &&
        sfd_FracAtLeast(t.last_count, t.last_unit, sfd->cond[20], sfd->cond[21]) == 0) {
        return true;
    }
    if (OutputsEnded(sfd)) return true;
    const bool running = sfd->paused == 0 && sfd->buffering == 0;
    if (running && sfd_CheckClockStall(sfd) == sfd_Code(0xFF000222)) return true;
    if (running) {
        int32_t count = -1, unit = 1;
        sfd_GetPlaybackTime(sfd, &count, &unit);
        if (count >= 0) {
            CapEndTime(sfd, unit);
            const int32_t end = sfd_GetEndTime(sfd);
            if (end != -1 && sfd_FracAtLeast(end, 1000, count, unit) != 0) return true;
        }
    }
    return sfd->stop.load() != 0;
}

int32_t PlayStep(SFD sfd) {
    if (PlaybackEnds(sfd)) {
        if (sfd->state == 4) {
            const int32_t r = sfd_CallRow(sfd, 7, kSfdSlotStop, 0, 0);
            if (r != 0) return r;
        }
        sfd->state = 1;
        sfd->requested = 6;
        return 6;
    }
    BufferingPause(sfd);
    return 4;
}

int32_t Checked(SFD sfd, uint32_t code) {
    if (sfd_CheckHandle(sfd) != 0) return SFLIB_SetErr(nullptr, sfd_Code(code));
    return 0;
}

// Frames are addressed either by their record (mode 1) or by identifier (mode 2);
// the first access decides and the other kind is refused from then on.
int32_t FrameMode(SFD sfd, int32_t mode = 1) {
    if (sfd->id_mode == 0) sfd->id_mode = mode;
    if (sfd->id_mode != mode) return SFLIB_SetErr(sfd, sfd_Code(0xFF000207));
    return 0;
}

}  // namespace

void sfd_ResetOps() {
    g_first_work_size = 0;
    g_resetting = 0;
    g_staging = SfdFrmInfStaging{};
}

int32_t sfd_IsResetting() { return g_resetting.load(); }

int32_t SFD_GetFrmInfStagingSize(int32_t frames) { return frames * 492 + 512; }

int32_t SFD_SetFrmInfStaging(void* block, int32_t size, int32_t frames) {
    if (frames < 2 || frames > (INT_MAX - 512) / 492 || block == nullptr || size < SFD_GetFrmInfStagingSize(frames)) {
        return SFLIB_SetErr(nullptr, sfd_Code(0xFF000208));
    }
    SfdFrmInfStaging s{};
    s.block = static_cast<uint8_t*>(block);
    s.size = size;
    s.frames = frames;
    s.region[0] = AlignPointer(s.block, 128);
    s.region[1] = AlignPointer(s.region[0] + frames * 152, 128);
    s.region[2] = AlignPointer(s.region[1] + frames * 8, 128);
    s.end = s.region[2] + frames * 4;
    g_staging = s;
    return 0;
}

SFD SFD_Create(const SfdCreateRecord* record) {
    if (record == nullptr || record->buffer == nullptr) {
        SFLIB_SetErr(nullptr, sfd_Code(0xFF000204));
        return nullptr;
    }
    if (record->work_size < kSfdMinWorkSize) {
        SFLIB_SetErr(nullptr, sfd_Code(0xFF000205));
        return nullptr;
    }
    SFD_Lock();
    const int32_t entry = FindFreeEntry();
    SFD_Unlock();
    if (entry < 0) {
        SFLIB_SetErr(nullptr, sfd_Code(0xFF000206));
        return nullptr;
    }
    return CreateIn(*record, entry);
}

int32_t SFD_Destroy(SFD sfd) {
    if (const int32_t r = Checked(sfd, 0xFF000131)) return r;
    StopHandle(sfd);
    // Out of the table first: the vsync pass, on its own thread, steps only the
    // handles it finds there under the library lock, so none is stepped while its
    // buffers and transfers go.
    sfd_ForgetHandle(sfd);
    const int32_t result = TearDownHandle(sfd);
    sfd_ReleaseHandle(sfd);
    return result;
}

int32_t SFD_Standby(SFD sfd) {
    if (const int32_t r = Checked(sfd, 0xFF000143)) return r;
    sfd_CallRow(sfd, 2, kSfdSlotStart, 0, 0);
    sfd->requested = 3;
    return 0;
}

int32_t SFD_Start(SFD sfd) {
    if (const int32_t r = Checked(sfd, 0xFF000132)) return r;
    if (sfd->cond[47] == 1) {
        SFD_Standby(sfd);
    } else {
        sfd->requested = 4;
    }
    sfd->progress = 1;
    return 0;
}

int32_t SFD_Stop(SFD sfd) {
    if (const int32_t r = Checked(sfd, 0xFF000133)) return r;
    return StopHandle(sfd);
}

int32_t SFD_RequestStop(SFD sfd) {
    if (const int32_t r = Checked(sfd, 0xFF00013C)) return r;
    if (sfd->state == 1) return 0;
    sfd->stop = 1;
    for (int32_t row = 1; row <= 3; ++row) sfd_CallRow(sfd, row, kSfdSlotRequestStop, 0, 0);
    return 0;
}

int32_t SFD_TermSupply(SFD sfd) {
    if (const int32_t r = Checked(sfd, 0xFF00013D)) return r;
    const int32_t b = SupplyBuffer(sfd);
    if (sfd_IsBufTerm(sfd, b) != 1) {
        sfd_SetBufTerm(sfd, b, 1);
        sfd->progress = 1;
    }
    return 0;
}

int32_t SFD_LinkStm(SFD sfd) {
    if (const int32_t r = Checked(sfd, 0xFF000161)) return r;
    sfd->cond[49] = 1;
    return 0;
}

int32_t SFD_Pause(SFD sfd, int32_t on) {
    if (const int32_t r = Checked(sfd, 0xFF000142)) return r;
    if (on == 0 && sfd->paused == 0) return 0;
    const int32_t kind = on == 0 ? 0 : sfd->paused != 0 ? 2 : 1;
    sfd->paused = on;
    const int32_t r = sfd_PauseRequest(sfd, kind);
    sfd->progress = 1;
    return r;
}

int32_t SFD_GetFrm(SFD sfd, SfdFrameRecord** out) {
    if (out != nullptr) *out = nullptr;
    if (const int32_t r = Checked(sfd, 0xFF000136)) return r;
    if (const int32_t r = FrameMode(sfd)) return r;
    const int32_t r = sfd_CallRow(sfd, 6, kSfdSlotGetRead, reinterpret_cast<intptr_t>(out), 0);
    if (out != nullptr && *out != nullptr && sfd->frames_out == sfd->frames_released) ++sfd->frames_out;
    return r;
}

int32_t SFD_RelFrm(SFD sfd, SfdFrameRecord* frame) {
    if (const int32_t r = Checked(sfd, 0xFF000137)) return r;
    if (const int32_t r = FrameMode(sfd)) return r;
    if (sfd->frames_released < sfd->frames_out) ++sfd->frames_released;
    return sfd_CallRow(sfd, 6, kSfdSlotRelRead, reinterpret_cast<intptr_t>(frame), 0);
}

int32_t SFD_IsNextFrmReady(SFD sfd) {
    if (Checked(sfd, 0xFF000183) != 0) return 0;
    if (sfd->state != 4) return 0;
    SFD_Lock();
    const int32_t ready = sfmpv_IsNextFrmReady(sfd);
    SFD_Unlock();
    return ready;
}

int32_t SFD_GetIdFrm(SFD sfd, SfdFrameRecord** out, int32_t* id) {
    if (out != nullptr) *out = nullptr;
    if (id != nullptr) *id = -1;
    if (const int32_t r = Checked(sfd, 0xFF000136)) return r;
    if (const int32_t r = FrameMode(sfd, 2)) return r;
    const int32_t r = sfd_CallRow(sfd, 6, kSfdSlotGetRead, reinterpret_cast<intptr_t>(out), 0);
    if (out != nullptr && *out != nullptr) {
        ++sfd->frames_out;
        if (id != nullptr) *id = (*out)->id;
    }
    return r;
}

int32_t SFD_RelIdFrm(SFD sfd, int32_t id) {
    if (const int32_t r = Checked(sfd, 0xFF000137)) return r;
    if (const int32_t r = FrameMode(sfd, 2)) return r;
    const int32_t r = sfd_CallRow(sfd, 6, kSfdSlotRelRead, id, 0);
    if (r == 0 && sfd->frames_released < sfd->frames_out) ++sfd->frames_released;
    return r;
}

int32_t SFD_SetPendingHdr(SFD sfd, const void* block, int32_t size) {
    if (const int32_t r = Checked(sfd, 0xFF000F1B)) return r;
    const bool none = block == nullptr || size <= 0;
    sfd->pending_hdr = none ? nullptr : static_cast<const uint8_t*>(block);
    sfd->pending_hdr_size = none ? 0 : size;
    return 0;
}

int32_t SFD_SetUsrDataBuf(SFD sfd, void* block, int32_t slots, int32_t step) {
    if (const int32_t r = Checked(sfd, 0xFF000185)) return r;
    if (block == nullptr || slots <= 0 || step <= 0) {
        sfd->usr_block = nullptr;
        sfd->usr_slots = sfd->usr_step = 0;
        return 0;
    }
    if (slots < std::max(sfd->creation.frame_count, 0) + 3) return SFLIB_SetErr(sfd, sfd_Code(0xFF000F1D));
    sfd->usr_block = static_cast<uint8_t*>(block);
    sfd->usr_slots = slots;
    sfd->usr_step = step;
    return 0;
}

int32_t SFD_RestoreSeqHdr(SFD sfd) {
    if (const int32_t r = Checked(sfd, 0xFF000F1B)) return r;
    return sfd_CallRow(sfd, 2, kSfdSlotExtra1, 0, 0);
}

int32_t SFD_ExecOne(SFD sfd) {
    if (const int32_t r = Checked(sfd, 0xFF000138)) return r;
    const int32_t s = sfd->state;
    if (s < 1 || s > 4 || sfd->progress.load() != 1) return 0;
    sfd->progress = 0;
    if (sfd_HasInputJoint(sfd) == 0) return 0;
    const int32_t q = sfd->requested;
    if (sfd->state == 1 && (q == 2 || q == 3 || q == 4 || q == 6)) sfd->state = 2;
    if (sfd->state >= 2 && sfd->state <= 4) {
        const int32_t r = sfd_DispatchAll(sfd, kSfdSlotExec);
        if (r != 0) return r;
    }
    switch (sfd->state) {
        case 1:
            if (q == 2 || q == 3 || q == 4 || q == 6) sfd->state = 2;
            break;
        case 2: sfd->state = PrepareStep(sfd); break;
        case 3: sfd->state = PreparedStep(sfd); break;
        case 4: {
            const int32_t r = PlayStep(sfd);
            if (r != 4 && r != 6) return r;
            sfd->state = r;
            break;
        }
        default: break;
    }
    return 0;
}

int32_t SFD_SetSupplySj(SFD sfd, const SfdJointDesc* desc) {
    if (const int32_t r = Checked(sfd, 0xFF000139)) return r;
    return sfd_AttachInput(sfd, desc);
}

int32_t SFD_GetHnStat(SFD sfd) {
    if (Checked(sfd, 0xFF000111) != 0) return 0;
    return sfd->state;
}

int32_t SFD_SetCond(SFD sfd, int32_t index, int32_t value) {
    if (index < 0 || index >= kSfdConditions) return SFLIB_SetErr(sfd, sfd_Code(0xFF000112));
    if (sfd != nullptr) {
        if (const int32_t r = Checked(sfd, 0xFF000112)) return r;
        if (MaySet(sfd, index, value)) {
            sfd->cond[index] = value;
            sfd->user_cond[index] = value;
        }
        return 0;
    }
    for (int32_t i = 0; i < kSfdMaxHandles; ++i) {
        SFD h = sfd_GetTableEntry(i);
        if (h != nullptr && h->state != 0) SetWorking(h, index, value);
    }
    sfd_SetDefaultCond(index, value);
    return 0;
}

int32_t SFD_GetCond(SFD sfd, int32_t index, int32_t* value) {
    if (index < 0 || index >= kSfdConditions || value == nullptr) return SFLIB_SetErr(sfd, sfd_Code(0xFF000113));
    if (sfd == nullptr) {
        *value = SFD_GetDefaultCond(index);
        return 0;
    }
    if (const int32_t r = Checked(sfd, 0xFF000113)) return r;
    *value = sfd->cond[index];
    return 0;
}

int32_t SFD_GetTransferValue(SFD sfd, int32_t row, int32_t* value) {
    if (const int32_t r = Checked(sfd, 0xFF000117)) return r;
    if (row < 0 || row >= kSfdRows || value == nullptr) return SFLIB_SetErr(sfd, sfd_Code(0xFF000117));
    const void* priv = sfd->rows[row].priv;
    *value = priv != nullptr ? *static_cast<const int32_t*>(priv) : 0;
    return 0;
}

void SFD_SetHdrCb(SFD sfd, SfdHdrFn fn, void* user) {
    sfd->callbacks.hdr_fn = fn;
    sfd->callbacks.hdr_user = user;
    SFD_SetHdrFn(sfd, fn, user);
}

int32_t sfd_IsBusy(SFD sfd) { return sfd->state >= 1 && sfd->state <= 4 && sfd->progress.load() == 1 ? 1 : 0; }

void sfd_CountDecoded(SFD sfd, int32_t n) { sfd->n_decoded += n; }
void sfd_CountSkipped(SFD sfd, int32_t n) { sfd->n_skipped += n; }
