#include "cri/sofdec/sfd.h"

#include <algorithm>
#include <climits>
#include <cstddef>
#include <cstring>

#include "cri/sofdec/sfd_bytes.h"
#include "cri/sofdec/sfd_ops.h"
#include "cri/sofdec/sfd_time.h"
#include "platform/win_time.h"

namespace {

constexpr int32_t kSfdDefaultCond[kSfdConditions] = {
    1,      1,      1,    1,     1,      1,    1,  0,  0,          0,           // 0-9
    0,      0,      1,    1,     0,      1,    0,  1,  -3,         1,           // 10-19
    -4,     1,      0,    4,     4096,   0,    1,  60, 1,          -1,          // 20-29
    -1,     0,      0,    0,     0,      0,    0,  0,  1,          0,           // 30-39
    -30000, -14000, 8000, 59940, 4000,   4000, 41, 0,  0,          0,           // 40-49
    0,      5,      0,    5,     -1,     0,    0,  0,  2147483647, 0,           // 50-59
    0,      1,      10,   16683, 200000, 0,    0,  1,  66732,      133464,      // 60-69
    512000, 1,      1,    0,     0,      -1,   -1, -1, 1,          1,           // 70-79
    1,      -1,     -1,   0,     0,      0,    4,  0,  0,          0x5A5A5A5A,  // 80-89
    0,      0,      0,    0,     0,      0,    0,  0,  0,          0,           // 90-99
};

struct SfdLibrary {
    int32_t cond[kSfdConditions];
    const SfdTransferTable* const* param_tables;
    int32_t vsync_mhz;
    const SfdTransferTable* tables[kSfdMaxTables];
    int32_t vsync_unit;
    int32_t decoder_priority;
    std::atomic<SFD> handles[kSfdMaxHandles];
    SfdErrorSlot err;
    int32_t handle_size;
    const char* version;
    SFD last_used;
    int32_t vsync_length;
    int64_t vsync_count;
};

SfdLibrary g_sfd_lib;
int32_t g_init_count = 0;
alignas(8) uint8_t g_sfd_lock_area[kCriCrsWorkSize];
alignas(8) uint8_t g_queue_lock_area[kCriCrsWorkSize];
CRICRS g_sfd_lock = nullptr;
CRICRS g_queue_lock = nullptr;
int32_t g_queue_lock_count = 0;
constexpr char kSfdBanner[] = "\nCRI SFD/PCx86 Ver.2.129 Build:Apr 12 2010 13:10:26\n";

// The high-resolution timer, divided down to at most 10 MHz so that products with
// time units up to 90,000 stay within 64 bits for months.
uint64_t (*g_counter)() = nullptr;
uint64_t g_counter_frequency = 0;
uint64_t g_timer_divisor = 1;
uint64_t g_timer_frequency = 1;
bool g_timer_running = false;

uint64_t PlatformCounter() {
    uint64_t c = 0;
    win::QueryPerformanceCounter(&c);
    return c;
}

void TimerStart() {
    uint64_t frequency = g_counter_frequency;
    if (g_counter == nullptr && !win::QueryPerformanceFrequency(&frequency)) frequency = 0;
    if (frequency == 0) frequency = 1;  // timer unusable
    g_timer_divisor = frequency > 10'000'000 ? frequency / 10'000'000 : 1;
    g_timer_frequency = frequency / g_timer_divisor;
    g_timer_running = true;
}

// The identifiers the two joint kinds report, learnt once from scratch joints.
const uint8_t* g_rbf_id = nullptr;
const uint8_t* g_mem_id = nullptr;

void LearnJointKinds() {
    alignas(8) static uint8_t scratch[8];
    if (SJ rbf = SJRBF_Create(scratch, 8, 0)) {
        g_rbf_id = SJ_GetIdentifier(rbf);
        SJ_Destroy(rbf);
    }
    if (SJ mem = SJMEM_Create(scratch, 8)) {
        g_mem_id = SJ_GetIdentifier(mem);
        SJ_Destroy(mem);
    }
}

SfdBuffer* Buf(SFD sfd, int32_t b) { return b >= 0 && b < kSfdBuffers ? &sfd->buffers[b] : nullptr; }

void Count(int64_t* total, int32_t n) {
    if (*total >= 0) *total += n;
}

}  // namespace

int32_t SFD_GetDefaultCond(int32_t index) { return index >= 0 && index < kSfdConditions ? g_sfd_lib.cond[index] : 0; }
void sfd_SetDefaultCond(int32_t index, int32_t value) {
    if (index >= 0 && index < kSfdConditions) g_sfd_lib.cond[index] = value;
}

bool sfd_SetTableEntry(int32_t i, SFD sfd) {
    if (i < 0 || i >= kSfdMaxHandles) return false;
    SFD_Lock();
    bool done = true;
    if (sfd == nullptr) {
        g_sfd_lib.handles[i] = nullptr;
    } else {
        SFD expected = nullptr;
        done = g_sfd_lib.handles[i].compare_exchange_strong(expected, sfd) || expected == sfd;
    }
    SFD_Unlock();
    return done;
}

int32_t sfd_VsyncMhz() { return g_sfd_lib.vsync_mhz; }
int32_t sfd_VsyncUnit() { return g_sfd_lib.vsync_unit; }
int32_t sfd_VsyncLength() { return g_sfd_lib.vsync_length; }
int64_t sfd_VsyncCount() { return g_sfd_lib.vsync_count; }
void sfd_CountVsync() { ++g_sfd_lib.vsync_count; }
SFD sfd_GetTableEntry(int32_t i) { return i >= 0 && i < kSfdMaxHandles ? g_sfd_lib.handles[i].load() : nullptr; }
int64_t sfd_TimerFrequency() { return g_timer_running ? static_cast<int64_t>(g_timer_frequency) : 1; }

int32_t sfd_IsHandleSize(int32_t size) { return size == kSfdHandleSize ? 1 : 0; }

void sfd_SetTimerSource(uint64_t (*counter)(), uint64_t frequency) {
    g_counter = counter;
    g_counter_frequency = frequency;
}

int64_t sfd_TimerTicks() {
    if (!g_timer_running) return 0;
    const uint64_t raw = g_counter != nullptr ? g_counter() : PlatformCounter();
    return static_cast<int64_t>(raw / g_timer_divisor);
}

int32_t SFD_Init(const SfdInitParam* param) {
    std::memset(static_cast<void*>(&g_sfd_lib), 0, sizeof(g_sfd_lib));
    g_sfd_lib.handle_size = kSfdHandleSize;
    g_sfd_lib.version = kSfdBanner;
    sfd_ResetOps();
    TimerStart();
    SJ_Init();
    std::memcpy(g_sfd_lib.cond, kSfdDefaultCond, sizeof(kSfdDefaultCond));
    g_sfd_lib.param_tables = param != nullptr ? param->tables : nullptr;
    g_sfd_lib.vsync_mhz = param != nullptr ? param->vsync_mhz : 0;
    g_sfd_lib.vsync_unit = g_sfd_lib.vsync_mhz % 10 == 0 ? g_sfd_lib.vsync_mhz / 10 : g_sfd_lib.vsync_mhz;
    g_sfd_lib.vsync_length = g_sfd_lib.vsync_mhz % 10 == 0 ? 100 : 1000;
    g_sfd_lib.decoder_priority = 0x5A5A5A5A;
    LearnJointKinds();
    for (int32_t i = 0; g_sfd_lib.param_tables != nullptr && i < kSfdMaxTables && g_sfd_lib.param_tables[i] != nullptr;
         ++i) {
        g_sfd_lib.tables[i] = g_sfd_lib.param_tables[i];
    }
    if (g_init_count++ == 0) SFH_InitLock();
    const int32_t result = sfd_DispatchLib(kSfdSlotLibStart);
    if (result == 0) {
        if (g_queue_lock_count++ == 0) {
            g_queue_lock = CRICRS_Create(g_queue_lock_area, kCriCrsWorkSize);
            if (g_queue_lock == nullptr) SFLIB_SetErr(nullptr, sfd_Code(0xFF000F61));
        }
        g_sfd_lock = CRICRS_Create(g_sfd_lock_area, kCriCrsWorkSize);
    }
    return result;
}

int32_t SFD_Finish() {
    int32_t result = 0;
    for (std::atomic<SFD>& entry : g_sfd_lib.handles) {
        SFD h = entry.load();
        if (h == nullptr) continue;
        if (h->created != 0 && h->state != 0) {
            const int32_t r = SFD_Destroy(h);
            if (r != 0) result = r;
        } else {
            sfd_ReleaseHandle(h);
        }
    }
    const int32_t lib = sfd_DispatchLib(kSfdSlotLibEnd);
    if (lib != 0) result = lib;
    if (g_sfd_lock != nullptr) CRICRS_Destroy(g_sfd_lock);
    g_sfd_lock = nullptr;
    if (g_queue_lock_count > 0 && --g_queue_lock_count == 0) {
        if (g_queue_lock != nullptr) CRICRS_Destroy(g_queue_lock);
        g_queue_lock = nullptr;
    }
    SJ_Finish();
    if (g_init_count > 0 && --g_init_count == 0) SFH_FinishLock();
    g_timer_running = false;
    return result;
}

void SFD_Lock() {
    if (g_sfd_lock != nullptr) CRICRS_Enter(g_sfd_lock);
}
void SFD_Unlock() {
    if (g_sfd_lock != nullptr) CRICRS_Leave(g_sfd_lock);
}

int32_t sfd_QueueLock() {
    if (CRICRS_Enter(g_queue_lock) != 0) return SFLIB_SetErr(nullptr, sfd_Code(0xFF000F62));
    return 0;
}
int32_t sfd_QueueUnlock() {
    if (CRICRS_Leave(g_queue_lock) != 0) return SFLIB_SetErr(nullptr, sfd_Code(0xFF000F63));
    return 0;
}

int32_t SFLIB_SetErr(SFD sfd, int32_t code) {
    if (code == 0) return 0;
    SfdErrorSlot* slot = sfd != nullptr ? &sfd->err : &g_sfd_lib.err;
    if (slot->first == 0) slot->first = code;
    if (slot->fn != nullptr) slot->fn(slot->user, code);
    if (sfd != nullptr && sfd->state > 0) sfd->state = -sfd->state;
    return code;
}

int32_t SFLIB_GetFirstErr(SFD sfd) { return sfd != nullptr ? sfd->err.first : g_sfd_lib.err.first; }

int32_t sfd_CheckHandle(SFD sfd) {
    if (sfd == nullptr || sfd->state == 0) return -1;
    g_sfd_lib.last_used = sfd;
    return 0;
}

int32_t SFD_SetErrFn(SFD sfd, SfdErrFn fn, void* user) {
    SfdErrorSlot* slot = &g_sfd_lib.err;
    if (sfd != nullptr) {
        if (sfd_CheckHandle(sfd) != 0) return SFLIB_SetErr(nullptr, sfd_Code(0xFF000101));
        slot = &sfd->err;
    }
    slot->fn = fn;
    slot->user = user;
    return 0;
}

// ---- dispatch and wiring ----

int32_t sfd_DispatchLib(int32_t slot) {
    for (const SfdTransferTable* t : g_sfd_lib.tables) {
        if (t == nullptr) break;
        const int32_t r = t->slot[slot](nullptr, 0, 0);
        if (r != 0) return r;
    }
    return 0;
}

int32_t sfd_DispatchAll(SFD sfd, int32_t slot) {
    for (const SfdTransfer& row : sfd->rows) {
        if (row.table == nullptr) continue;
        const int32_t r = row.table->slot[slot](sfd, 0, 0);
        if (r != 0) return r;
    }
    return 0;
}

int32_t sfd_CallRow(SFD sfd, int32_t row, int32_t slot, intptr_t a, intptr_t b) {
    if (row < 0 || row >= kSfdRows || sfd->rows[row].table == nullptr) return 0;
    return sfd->rows[row].table->slot[slot](sfd, a, b);
}

int32_t sfd_HasRow(SFD sfd, int32_t row) {
    return row >= 0 && row < kSfdRows && sfd->rows[row].table != nullptr ? 1 : 0;
}

namespace {

void WireOut(SFD sfd, int32_t row, int32_t j, int32_t b) {
    sfd->rows[row].output[j] = b;
    sfd->buffers[b].writer = row;
}

void WireIn(SFD sfd, int32_t b, int32_t row) {
    sfd->buffers[b].reader = row;
    sfd->rows[row].input = b;
}

// Buffer b (video 1 or audio 2) to the decoder row, then through an optional
// post-stage to the output row.
void WireChain(SFD sfd, int32_t b, int32_t decoder, int32_t post, int32_t out_row) {
    WireIn(sfd, b, decoder);
    const int32_t decoded = b == 1 ? 3 : 4;
    WireOut(sfd, decoder, 0, decoded);
    int32_t last = decoded;
    if (sfd_HasRow(sfd, post)) {
        const int32_t staged = b == 1 ? 5 : 6;
        WireIn(sfd, decoded, post);
        WireOut(sfd, post, 0, staged);
        last = staged;
    }
    WireIn(sfd, last, out_row);
}

}  // namespace

int32_t sfd_Wire(SFD sfd) {
    for (SfdBuffer& b : sfd->buffers) b.writer = b.reader = kSfdNoRow;
    if (sfd_HasRow(sfd, 1)) {
        WireOut(sfd, 0, 0, 0);
        WireIn(sfd, 0, 1);
        if (sfd_HasRow(sfd, 2)) {
            WireOut(sfd, 1, 0, 1);
            WireChain(sfd, 1, 2, 4, 6);
        } else {
            sfd->cond[5] = 0;
        }
        if (sfd_HasRow(sfd, 3)) {
            WireOut(sfd, 1, 1, 2);
            WireChain(sfd, 2, 3, 5, 7);
        } else {
            sfd->cond[6] = 0;
        }
        if (sfd_HasRow(sfd, 8)) {
            WireOut(sfd, 1, 2, 7);
            WireIn(sfd, 7, 8);
        }
        return 0;
    }
    if (sfd_HasRow(sfd, 2)) {
        WireOut(sfd, 0, 0, 1);
        WireChain(sfd, 1, 2, 4, 6);
        sfd->cond[6] = 0;
    } else if (sfd_HasRow(sfd, 3)) {
        WireOut(sfd, 0, 0, 2);
        WireChain(sfd, 2, 3, 5, 7);
        sfd->cond[5] = 0;
    } else if (sfd_HasRow(sfd, 8)) {
        WireOut(sfd, 0, 0, 7);
        WireIn(sfd, 7, 8);
        sfd->cond[5] = 0;
        sfd->cond[6] = 0;
    } else {
        return SFLIB_SetErr(sfd, sfd_Code(0xFF000302));
    }
    return 0;
}

int32_t sfd_SetupHandle(SFD sfd, const SfdTransferTable* const tables[kSfdRows]) {
    std::memset(static_cast<void*>(sfd), 0, sizeof(SfdHandle));
    SFD expected = nullptr;
    int32_t entry = -1;
    SFD_Lock();
    for (int32_t i = 0; i < kSfdMaxHandles && entry < 0; ++i) {
        if (g_sfd_lib.handles[i].compare_exchange_strong(expected, sfd)) entry = i;
        expected = nullptr;
    }
    SFD_Unlock();
    if (entry < 0) return SFLIB_SetErr(nullptr, sfd_Code(0xFF000206));
    sfd->state = 1;
    std::memcpy(sfd->cond, g_sfd_lib.cond, sizeof(sfd->cond));
    sfd_InitTimeRecord(sfd);
    for (int32_t r = 0; r < kSfdRows; ++r) {
        SfdTransfer& row = sfd->rows[r];
        row.table = tables[r];
        row.input = kSfdNoBuffer;
        row.output[0] = row.output[1] = row.output[2] = kSfdNoBuffer;
        row.mark = -1;
    }
    for (SfdBuffer& b : sfd->buffers) b.written = b.read = 0;
    const int32_t wired = sfd_Wire(sfd);
    if (wired != 0) {
        sfd_ReleaseHandle(sfd);
        return wired;
    }
    return 0;
}

void sfd_ForgetHandle(SFD sfd) {
    SFD_Lock();
    for (std::atomic<SFD>& entry : g_sfd_lib.handles) {
        SFD expected = sfd;
        entry.compare_exchange_strong(expected, nullptr);
    }
    SFD_Unlock();
}

void sfd_ReleaseHandle(SFD sfd) {
    sfd_DestroyBuffers(sfd);
    sfd_ForgetHandle(sfd);
    sfd->state = 0;
}

// ---- stream buffers ----

int32_t sfd_CreateBuffers(SFD sfd, uint8_t* work, const int32_t sizes[7], int32_t extra0) {
    uint8_t* at = work;
    for (int32_t b = 0; b < 7; ++b) {
        SfdBuffer& buf = sfd->buffers[b];
        const int32_t size = sizes[b];
        if (b <= 2) {
            if (size == 0) {
                buf.kind = kSfdBufExternal;
                continue;
            }
            const int32_t extra = b == 0 ? extra0 : b == 1 ? 2048 : 0;
            const int32_t ring = size - extra;
            if (ring <= 0) return SFLIB_SetErr(sfd, sfd_Code(0xFF00040C));
            SJ sj = SJRBF_Create(at, ring, extra);
            if (sj == nullptr) return SFLIB_SetErr(sfd, sfd_Code(0xFF00040A));
            buf.kind = kSfdBufRing;
            buf.usable = 1;
            buf.joint = {0, sj, at, ring, extra, 0};
        } else {
            buf.kind = (b == 3 || b == 5) ? kSfdBufFrames : kSfdBufLinear;
            buf.usable = size != 0 ? 1 : 0;
            buf.joint.memory = at;
            buf.joint.ring_size = size;
        }
        at += size;
    }
    sfd->buffers[7].kind = kSfdBufUserData;
    return 0;
}

void sfd_DestroyBuffers(SFD sfd) {
    for (int32_t b = 0; b <= 2; ++b) {
        SfdBuffer& buf = sfd->buffers[b];
        if (buf.kind == kSfdBufRing && buf.joint.sj != nullptr) {
            SJ_Destroy(buf.joint.sj);
            buf.joint.sj = nullptr;
            buf.usable = 0;
        }
    }
}

namespace {

// Takes every chunk of a line and gives them back at once: nothing moves.
int32_t Area(SFD sfd, int32_t b, int32_t line, SjChunk chunks[2]) {
    chunks[0] = chunks[1] = {nullptr, 0};
    SfdBuffer* buf = Buf(sfd, b);
    if (buf == nullptr || buf->joint.sj == nullptr) return 0;
    SJ sj = buf->joint.sj;
    SJ_GetChunk(sj, line, kSjAll, &chunks[0]);
    if (chunks[0].length > 0) SJ_GetChunk(sj, line, kSjAll, &chunks[1]);
    if (chunks[1].length > 0) SJ_UngetChunk(sj, line, &chunks[1]);
    if (chunks[0].length > 0) SJ_UngetChunk(sj, line, &chunks[0]);
    return chunks[0].length + chunks[1].length;
}

// Moves n bytes from one line to the other in up to two steps.
int32_t Move(SFD sfd, int32_t b, int32_t from, int32_t n) {
    SfdBuffer* buf = Buf(sfd, b);
    if (n <= 0 || buf == nullptr || buf->joint.sj == nullptr) return 0;
    SJ sj = buf->joint.sj;
    int32_t moved = 0;
    for (int32_t step = 0; step < 2 && moved < n; ++step) {
        SjChunk c{nullptr, 0};
        SJ_GetChunk(sj, from, n - moved, &c);
        if (c.length <= 0) break;
        SJ_PutChunk(sj, 1 - from, &c);
        moved += c.length;
    }
    sfd->progress = 1;
    Count(from == kSjLineFree ? &buf->written : &buf->read, n);
    if (moved < n) return SFLIB_SetErr(sfd, sfd_Code(0xFF00040B));
    return 0;
}

}  // namespace

int32_t sfd_GetWriteArea(SFD sfd, int32_t b, SjChunk chunks[2]) { return Area(sfd, b, kSjLineFree, chunks); }
int32_t sfd_GetReadArea(SFD sfd, int32_t b, SjChunk chunks[2]) { return Area(sfd, b, kSjLineData, chunks); }

int32_t sfd_Commit(SFD sfd, int32_t b, int32_t n) { return Move(sfd, b, kSjLineFree, n); }

int32_t sfd_Consume(SFD sfd, int32_t b, int32_t n) {
    const int32_t r = Move(sfd, b, kSjLineData, n);
    SfdBuffer* buf = Buf(sfd, b);
    if (b == 1 && buf != nullptr && buf->read_pos != nullptr) {
        SFD_Lock();
        SjChunk c[2];
        Area(sfd, b, kSjLineData, c);
        bool inside = false;
        for (const SjChunk& k : c) {
            if (k.length > 0 && buf->read_pos >= k.data && buf->read_pos < k.data + k.length) inside = true;
        }
        if (!inside) buf->read_pos = nullptr;
        SFD_Unlock();
    }
    return r;
}

void sfd_SetBufReady(SFD sfd, int32_t b, int32_t value) {
    if (SfdBuffer* buf = Buf(sfd, b)) buf->ready = value;
}
int32_t sfd_IsBufReady(SFD sfd, int32_t b) {
    const SfdBuffer* buf = Buf(sfd, b);
    return buf != nullptr ? buf->ready : 0;
}
void sfd_SetBufTerm(SFD sfd, int32_t b, int32_t value) {
    if (SfdBuffer* buf = Buf(sfd, b)) buf->terminated = value;
}
int32_t sfd_IsBufTerm(SFD sfd, int32_t b) {
    const SfdBuffer* buf = Buf(sfd, b);
    return buf != nullptr ? buf->terminated : 1;
}

int32_t sfd_GetFill(SFD sfd, int32_t b) {
    SfdBuffer* buf = Buf(sfd, b);
    if (buf == nullptr) return 0;
    SFD_Lock();
    int64_t v = buf->written;
    if (v == 0 && buf->read >= 0) {
        v = buf->read + (buf->joint.sj != nullptr ? SJ_GetNumData(buf->joint.sj, kSjLineData) : 0);
    }
    SFD_Unlock();
    return static_cast<int32_t>(std::min<int64_t>(v, INT_MAX));
}

SJ sfd_GetBufJoint(SFD sfd, int32_t b) {
    SfdBuffer* buf = Buf(sfd, b);
    if (buf == nullptr || buf->joint.sj == nullptr) {
        SFLIB_SetErr(sfd, sfd_Code(0xFF000401));
        return nullptr;
    }
    return buf->joint.sj;
}

void sfd_GetReadPos(SFD sfd, int32_t b, uint8_t** position, int32_t* word) {
    *position = nullptr;
    *word = 0;
    const SfdBuffer* buf = Buf(sfd, b);
    if (buf == nullptr) return;
    SFD_Lock();
    *position = buf->read_pos;
    *word = buf->read_pos_word;
    SFD_Unlock();
}

void sfd_SetReadPos(SFD sfd, int32_t b, uint8_t* position, int32_t word) {
    SfdBuffer* buf = Buf(sfd, b);
    if (buf == nullptr) return;
    SFD_Lock();
    buf->read_pos = position;
    buf->read_pos_word = word;
    SFD_Unlock();
}

int32_t sfd_GetFrame(SFD sfd, int32_t b, intptr_t arg) {
    const SfdBuffer* buf = Buf(sfd, b);
    if (buf == nullptr || buf->kind != kSfdBufFrames) return 0;
    return sfd_CallRow(sfd, buf->writer, kSfdSlotGetRead, b, arg);
}

int32_t sfd_ReleaseFrame(SFD sfd, int32_t b, intptr_t frame) {
    const SfdBuffer* buf = Buf(sfd, b);
    if (buf == nullptr || buf->kind != kSfdBufFrames) return 0;
    const int32_t r = sfd_CallRow(sfd, buf->writer, kSfdSlotRelRead, b, frame);
    sfd->progress = 1;
    return r;
}

int32_t sfd_StoreOutRecord(SFD sfd, int32_t b, int32_t n, const SfdUserOut* record) {
    const SfdBuffer* buf = Buf(sfd, b);
    if (buf == nullptr || buf->kind != kSfdBufUserData || n < 0 || n > 2) return -1;
    sfd->user_out[n] = *record;
    return 0;
}

int32_t sfd_LoadOutRecord(SFD sfd, int32_t b, int32_t n, SfdUserOut* record) {
    const SfdBuffer* buf = Buf(sfd, b);
    if (buf == nullptr || buf->kind != kSfdBufUserData || n < 0 || n > 2) return -1;
    *record = sfd->user_out[n];
    return 0;
}

int32_t SFD_SetVideoTsQueueMem(SFD sfd, void* memory, int32_t size) {
    if (sfd_CheckHandle(sfd) != 0) return SFLIB_SetErr(nullptr, sfd_Code(0xFF000165));
    sfd_TsSetup(&sfd->buffers[1].queue, memory, size);
    return 0;
}

int32_t SUD_TestWindow(SFD sfd, const char** reason) {
    *reason = nullptr;
    const SfdPicWindow& w = sfd->window;
    if (w.set == 0) return -1;
    if (sfd->n_skipped < w.skip) {
        *reason = "before seeki";
        return 1;
    }
    if (sfd->n_decoded < w.decode) return 0;
    *reason = "after seeki";
    return 1;
}

namespace {

int32_t InputBuffer(SFD sfd) {
    if (sfd_HasRow(sfd, 1)) return 0;
    if (sfd_HasRow(sfd, 2)) return 1;
    if (sfd_HasRow(sfd, 3)) return 2;
    return 0;
}

}  // namespace

int32_t sfd_AttachInput(SFD sfd, const SfdJointDesc* desc) {
    const bool valid = desc != nullptr && desc->sj != nullptr &&
                       (desc->owner != 0 || (desc->memory != nullptr && desc->ring_size > 0 && desc->reserved <= 0));
    if (!valid) return SFLIB_SetErr(sfd, sfd_Code(0xFF000408));
    SfdBuffer& buf = sfd->buffers[InputBuffer(sfd)];
    if (buf.kind != kSfdBufExternal) return SFLIB_SetErr(sfd, sfd_Code(0xFF000409));
    SFD_Lock();
    buf.joint = *desc;
    buf.usable = 1;
    buf.written = buf.read = 0;
    buf.read_pos = nullptr;
    buf.read_pos_word = 0;
    buf.queue.count = buf.queue.write = buf.queue.read = 0;
    SFD_Unlock();
    return 0;
}

int32_t sfd_HasInputJoint(SFD sfd) {
    for (int32_t b = 0; b <= 2; ++b) {
        if (sfd->buffers[b].reader != kSfdNoRow && sfd_HasRow(sfd, sfd->buffers[b].reader)) {
            return sfd->buffers[b].joint.sj != nullptr ? 1 : 0;
        }
    }
    return 0;
}

int32_t sfd_JointKind(SJ sj) {
    if (sj == nullptr) return 0;
    const uint8_t* id = SJ_GetIdentifier(sj);
    if (id != nullptr && id == g_rbf_id) return 1;
    if (id != nullptr && id == g_mem_id) return 2;
    return 0;
}

void sfd_JointCounters(SJ sj, int32_t* read, int32_t* data) {
    *read = *data = 0;
    switch (sfd_JointKind(sj)) {
        case 1:
            *read = SJRBF_GetLineValue(sj, kSjLineData, 0);
            *data = SJRBF_GetLineValue(sj, kSjLineData, 1);
            break;
        case 2: {
            const int32_t size = SJMEM_GetBufSize(sj);
            *read = size;
            *data = size - SJ_GetNumData(sj, kSjLineData);
            break;
        }
        default: break;
    }
}

// ---- time-stamp queues ----

void sfd_TsSetup(SfdTsQueue* q, void* memory, int32_t size) {
    const uintptr_t start = reinterpret_cast<uintptr_t>(memory);
    const uintptr_t aligned = (start + 7) & ~uintptr_t{7};
    const int32_t usable = size - static_cast<int32_t>(aligned - start);
    q->entries = reinterpret_cast<SfdTsEntry*>(aligned);
    q->capacity = usable > 0 ? usable / static_cast<int32_t>(sizeof(SfdTsEntry)) : 0;
    q->count = q->write = q->read = 0;
}

int32_t sfd_TsPush(SFD sfd, int32_t b, const SfdTsEntry* entry, int32_t* full) {
    SfdBuffer* buf = Buf(sfd, b);
    if (full != nullptr) *full = 0;
    if (buf == nullptr || entry->pts_high < 0) return 0;
    SfdTsQueue& q = buf->queue;
    if (q.count >= q.capacity) return SFLIB_SetErr(sfd, sfd_Code(0xFF000421));
    q.entries[q.write] = *entry;
    q.write = (q.write + 1) % q.capacity;
    ++q.count;
    if (full != nullptr) *full = q.count >= q.capacity ? 1 : 0;
    return 0;
}

SfdTsEntry sfd_TsPop(SFD sfd, int32_t b) {
    SfdBuffer* buf = Buf(sfd, b);
    if (buf == nullptr || buf->queue.count == 0) return {-1, -1, nullptr, 0};
    SfdTsQueue& q = buf->queue;
    const SfdTsEntry e = q.entries[q.read];
    q.read = (q.read + 1) % q.capacity;
    --q.count;
    return e;
}

SfdTsEntry sfd_TsTakeFor(SFD sfd, int32_t b, const uint8_t* position) {
    const SfdTsEntry none{-1, -1, nullptr, 0};
    SfdBuffer* buf = Buf(sfd, b);
    if (buf == nullptr || buf->joint.memory == nullptr || buf->joint.ring_size <= 0) return none;
    const uint8_t* base = buf->joint.memory;
    const int64_t ring = buf->joint.ring_size;
    int64_t off = position - base;
    if (off >= ring) off -= ring;  // the extra area mirrors the ring's start
    SfdTsQueue& q = buf->queue;
    for (int32_t i = 0; i < q.count; ++i) {
        const SfdTsEntry& e = q.entries[(q.read + i) % q.capacity];
        const int64_t start = e.address - base;
        const int64_t end = start + e.length;
        const bool covers = end <= ring ? (off >= start && off < end) : (off >= start || off < end - ring);
        if (!covers) continue;
        const SfdTsEntry found = e;
        q.read = (q.read + i) % q.capacity;  // older entries are dropped
        q.count -= i;
        return found;
    }
    return none;
}

// ---- header capture ----

void SFD_SetHdrFn(SFD sfd, SfdHdrFn fn, void* user) {
    sfd->hdr_fn = fn;
    sfd->hdr_user = user;
}

int32_t sfd_SetHdrBlock(SFD sfd, const uint8_t* block, int32_t length) {
    if (sfd->hdr_fn != nullptr) sfd->hdr_fn(sfd->hdr_user, block, length);
    SfdHdrInf& inf = sfd->hdr;
    if (inf.valid) return 0;
    const int32_t kept = std::min(length, kSfhBlockSize);
    std::memcpy(inf.raw, block, static_cast<size_t>(std::max(kept, 0)));
    inf.header_length = kept;
    if (kept < kSfhBlockSize) {
        SFLIB_SetErr(sfd, sfd_Code(0xFF000232));
        return 0;
    }
    if (!sfh_FillHdrInf(&inf)) return 0;
    sfd->num_audio = inf.num_audio;
    sfd->num_video = inf.num_video;
    sfd->byte_f = inf.byte_f;
    return 1;
}

int32_t sfd_CatchHdrPacket(SFD sfd, int32_t kind, const uint8_t* area, const uint8_t* payload, int32_t length,
                           int32_t* captured) {
    *captured = 0;
    if (kind != 2 || payload == nullptr || area == nullptr || payload < area) return 0;
    // The pack header (12 bytes) and the packet header (6 or 8) must both lie in
    // the readable area.
    const ptrdiff_t before = payload - area;
    int32_t header = 0;
    if (before >= 6 + 12 && sfd_ReadBe32(payload - 6) == 0x000001BF) header = 6;
    else if (before >= 8 + 12 && sfd_ReadBe32(payload - 8) == 0x000001BF) header = 8;
    else return 0;
    const uint8_t* block = payload - header - 12;
    const int32_t block_length = header + length + 12;
    if (!sfh_IsHeaderBlock(block, block_length)) return 0;
    *captured = sfd_SetHdrBlock(sfd, block, block_length);
    return 1;
}

// ---- arithmetic ----

int32_t sfd_ScaledProduct(int32_t a, int32_t b, int32_t c) {
    if (c == 0) return (a < 0) != (b < 0) ? INT_MIN : INT_MAX;
    return static_cast<int32_t>(static_cast<int64_t>(a) * b / c);
}

int32_t sfd_FracAtLeast(int32_t a, int32_t b, int32_t c, int32_t d) {
    return static_cast<int64_t>(c) * b >= static_cast<int64_t>(a) * d ? 1 : 0;
}

int64_t sfd_WidenCounter(uint32_t prev_low, uint32_t prev_high, uint32_t low) {
    const uint32_t high = low < prev_low ? prev_high + 1 : prev_high;
    return static_cast<int64_t>(static_cast<uint64_t>(high) << 32 | low);
}

void sfd_StatReset(SfdStat* s) { *s = {0, 0, INT_MAX, -1}; }

void sfd_StatAdd(SfdStat* s, int32_t sample) {
    s->total += sample;
    ++s->count;
    s->smallest = std::min(s->smallest, sample);
    s->largest = std::max(s->largest, sample);
}
