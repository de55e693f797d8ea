#include "cri/sofdec/m2ts.h"

#include <algorithm>
#include <cstring>
#include <new>

#include "port/byte_order.h"

namespace {

constexpr int32_t kPacket = 188;

// A pair of packets that look like a start code run rather than packets.
bool LooksLikeStartCode(const uint8_t* d, int32_t c, int32_t g) {
    return d[c + 1] + 1 == d[c + 189 + g] && d[c + 2] == 1 && d[c + 190 + g] == 1;
}

}  // namespace

int32_t m2t_SearchSync(const uint8_t* d, int32_t length, int32_t* gap) {
    if (d == nullptr || length <= 0) return -1;
    const int32_t g = *gap;
    if (g == 0) {
        for (int32_t c = 0; c + 564 < length; ++c) {
            for (int32_t i = 0; i <= 23 && c + 564 + 3 * i < length; ++i) {
                if (d[c] != 0x47 || d[c + 188 + i] != 0x47 || d[c + 376 + 2 * i] != 0x47) continue;
                if (LooksLikeStartCode(d, c, i)) continue;
                *gap = i;
                return c;
            }
        }
        return -1;
    }
    for (int32_t c = 0; c < kPacket && 3 * g + c + 564 < length; ++c) {
        if (d[c] == 0x47 && d[c + 188 + g] == 0x47 && d[c + 376 + 2 * g] == 0x47) return c;
    }
    for (int32_t c = 0; 3 * g + c + 564 < length; ++c) {
        if (d[c] != 0x47) continue;
        const bool second = d[c + 188 + g] == 0x47 || d[c + 186 + g] == 0x47 || d[c + 190 + g] == 0x47;
        const bool third = d[c + 376 + 2 * g] == 0x47 || d[c + 374 + 2 * g] == 0x47 || d[c + 378 + 2 * g] == 0x47;
        if (second && third && !LooksLikeStartCode(d, c, g)) return c;
    }
    return -1;
}

int32_t M2T_IsTransportStream(const uint8_t* data, int32_t length) {
    int32_t gap = 0;
    return m2t_SearchSync(data, std::min(length, 10 * kPacket), &gap) >= 0 ? 1 : 0;
}

// ---- module tables ----

namespace {

constexpr char kM2tBanner[] = "\nCRI M2T/PCx86 Ver.2.066 Build:Apr 12 2010 13:08:28\n";
constexpr char kM2pesBanner[] = "\nCRI M2PES/PCx86 Ver.2.066 Build:Apr 12 2010 13:08:29\n";
constexpr char kM2tsdBanner[] = "\nCRI M2TSD/PCx86 Ver.2.066 Build:Apr 12 2010 13:08:28\n";

struct M2tHandle {
    int32_t state;  // 1 free, 2 created, 3 running, 4 ended
    int32_t input_ended;
    int32_t sync;
    int32_t gap;        // found by the sync search
    int32_t gap_after;  // after this packet
    int32_t tracking;   // -1 unset, -2 no counter, else the last counter value
    // The packet just read.
    int32_t tei, pusi, pid, afc, cc;
    int32_t af_length, discontinuity;
    const uint8_t* payload;
    int32_t payload_length;
};

struct M2pesHandle {
    int32_t state;
    int32_t input_ended;
    int32_t id_low, id_high;
    int32_t stream_id, packet_length, pts_flags;
    int32_t pts_low, pts_high;
    int32_t header_length;   // bytes before the payload
    int32_t payload_length;  // -1 while no packet waits
};

struct M2tsdSlot {
    int32_t type, pid;
    SJ out, pes;
    M2tsdOutFn out_fn;
    void* out_user;
    int32_t started;
    M2pesHandle* pes_h;
    int32_t waiting;  // a PES packet waits for room in the output
    int32_t last_cc;
    int32_t stalled;
};

M2tHandle g_m2t[32];
M2pesHandle g_m2pes[64];
int32_t g_m2t_count = 0, g_m2pes_count = 0, g_m2tsd_count = 0;
M2tsdHandle* g_m2tsd[32];
M2tsdCounters g_counters;
const char* g_versions[3];

template <typename T, size_t N>
T* Take(T (&table)[N]) {
    for (T& h : table) {
        if (h.state <= 1) {
            h = T{};
            h.state = 2;
            return &h;
        }
    }
    return nullptr;
}

}  // namespace

struct M2tsdHandle {
    int32_t state;
    int32_t input_ended;
    int32_t stop;
    M2tsdErrFn err_fn;
    void* err_user;
    int32_t err_last;
    int32_t skipped;
    int32_t psi_pending;
    int32_t pmt_pid;
    int32_t pat_count;
    uint16_t pat[16][2];
    int32_t pmt_count;
    M2tsdPmtEntry pmt[16];
    M2tHandle* m2t;
    SJ input;
    int32_t slot_count;
    M2tsdSlot* slots;
    int32_t parsed;  // a packet's header is read and its payload waits for room
    int32_t raw;
    M2tsdPmtFn pmt_fn;
    void* pmt_user;
    M2tsdPesFn pes_fn;
    void* pes_user;
    uint8_t stage[512];  // packets split by a ring's wrap are joined here
};
static_assert(sizeof(M2tsdHandle) + 127 <= 820 + 520 - sizeof(M2tsdSlot), "the handle fits its work area");
static_assert(sizeof(M2tsdSlot) <= 520, "a stream slot fits its share of the work area");

void M2T_Init() {
    if (g_m2t_count++ == 0) {
        for (M2tHandle& h : g_m2t) h = M2tHandle{1};
    }
    g_versions[0] = kM2tBanner;
}
void M2T_Finish() {
    if (g_m2t_count > 0) --g_m2t_count;
}
void M2PES_Init() {
    if (g_m2pes_count++ == 0) {
        for (M2pesHandle& h : g_m2pes) h = M2pesHandle{1};
    }
    g_versions[1] = kM2pesBanner;
}
void M2PES_Finish() {
    if (g_m2pes_count > 0) --g_m2pes_count;
}
void M2TSD_Init() {
    if (g_m2tsd_count++ == 0) {
        for (M2tsdHandle*& h : g_m2tsd) h = nullptr;
    }
    g_counters = {};
    g_versions[2] = kM2tsdBanner;
}
void M2TSD_Finish() {
    if (g_m2tsd_count > 0) --g_m2tsd_count;
}
const M2tsdCounters* M2TSD_GetCounters() { return &g_counters; }

M2TSD M2TSD_Create(void* work, int32_t size, int32_t streams) {
    if (work == nullptr || streams < 1 || size < M2tsdWorkSize(streams)) return nullptr;
    int32_t entry = -1;
    for (int32_t i = 0; i < 32 && entry < 0; ++i) {
        if (g_m2tsd[i] == nullptr) entry = i;
    }
    if (entry < 0) return nullptr;
    const uintptr_t at = (reinterpret_cast<uintptr_t>(work) + 127) & ~uintptr_t{127};
    auto* h = new (reinterpret_cast<void*>(at)) M2tsdHandle{};
    h->slots = reinterpret_cast<M2tsdSlot*>(h + 1);
    h->m2t = Take(g_m2t);
    if (h->m2t == nullptr) return nullptr;
    h->m2t->tracking = -1;
    h->slot_count = streams;
    for (int32_t s = 0; s < streams; ++s) {
        M2tsdSlot& slot = *new (&h->slots[s]) M2tsdSlot{};
        slot.pid = -1;
        slot.last_cc = -1;
        slot.pes_h = Take(g_m2pes);
        if (slot.pes_h == nullptr) return nullptr;
        slot.pes_h->id_low = s == 0 ? 0xE0 : s == 1 ? 0xC0 : 0xBC;
        slot.pes_h->id_high = s == 0 ? 0xEF : s == 1 ? 0xDF : 0xFF;
        slot.pes_h->payload_length = -1;
    }
    h->state = 2;
    h->psi_pending = 1;
    h->pmt_pid = -1;
    g_m2tsd[entry] = h;
    return h;
}

void M2TSD_Destroy(M2TSD h) {
    if (h == nullptr) return;
    for (M2tsdHandle*& e : g_m2tsd) {
        if (e == h) e = nullptr;
    }
    for (int32_t s = 0; s < h->slot_count; ++s) {
        if (h->slots[s].pes_h != nullptr) h->slots[s].pes_h->state = 1;
    }
    if (h->m2t != nullptr) h->m2t->state = 1;
    h->state = 1;
}

void M2TSD_SetErrFn(M2TSD h, M2tsdErrFn fn, void* user) {
    h->err_fn = fn;
    h->err_user = user;
}
void M2TSD_SetRawMode(M2TSD h, int32_t flag) { h->raw = flag; }
void M2TSD_SetInput(M2TSD h, SJ input) { h->input = input; }
void M2TSD_SetStream(M2TSD h, int32_t slot, int32_t pid, SJ pes, SJ out) {
    if (slot < 0 || slot >= h->slot_count) return;
    if (pid != -1) {
        h->slots[slot].pid = pid;
        h->psi_pending = 0;
    }
    h->slots[slot].pes = pes;
    h->slots[slot].out = out;
}
void M2TSD_SetOutputCb(M2TSD h, int32_t slot, M2tsdOutFn fn, void* user) {
    if (slot < 0 || slot >= h->slot_count) return;
    h->slots[slot].out_fn = fn;
    h->slots[slot].out_user = user;
}
void M2TSD_SetPmtCb(M2TSD h, M2tsdPmtFn fn, void* user) {
    h->pmt_fn = fn;
    h->pmt_user = user;
}
void M2TSD_SetPesCb(M2TSD h, M2tsdPesFn fn, void* user) {
    h->pes_fn = fn;
    h->pes_user = user;
}
void M2TSD_TermInput(M2TSD h) { h->input_ended = 1; }
void M2TSD_RequestStop(M2TSD h) { h->stop = 1; }
int32_t M2TSD_GetState(M2TSD h) { return h->state; }
int32_t M2TSD_IsPsiPending(M2TSD h) { return h->psi_pending; }
int32_t M2TSD_GetPmtPid(M2TSD h) { return h->pmt_pid; }
void M2TSD_GetSlot(M2TSD h, int32_t slot, int32_t* type, int32_t* pid) {
    *type = h->slots[slot].type;
    *pid = h->slots[slot].pid;
}
int32_t M2TSD_GetSkipped(M2TSD h) { return h->skipped; }
int32_t M2TSD_GetGap(M2TSD h) { return h->m2t->gap_after; }

// ---- joints ----

namespace {

// All data of a joint as one view: its first chunk, joined with the start of the
// second in `stage` when the first is short. Nothing moves.
int32_t View(SJ sj, uint8_t* stage, int32_t stage_size, const uint8_t** data) {
    SjChunk c[2] = {};
    SJ_GetChunk(sj, kSjLineData, kSjAll, &c[0]);
    if (c[0].length > 0) SJ_GetChunk(sj, kSjLineData, kSjAll, &c[1]);
    if (c[1].length > 0) SJ_UngetChunk(sj, kSjLineData, &c[1]);
    if (c[0].length > 0) SJ_UngetChunk(sj, kSjLineData, &c[0]);
    *data = c[0].data;
    if (c[1].length == 0 || c[0].length >= stage_size) return c[0].length;
    const int32_t more = std::min(c[1].length, stage_size - c[0].length);
    std::memcpy(stage, c[0].data, static_cast<size_t>(c[0].length));
    std::memcpy(stage + c[0].length, c[1].data, static_cast<size_t>(more));
    *data = stage;
    return c[0].length + more;
}

int32_t DataOf(SJ sj) { return sj != nullptr ? SJ_GetNumData(sj, kSjLineData) : 0; }

// Moves n bytes from one line to the other (a ring may need two steps).
void MoveLine(SJ sj, int32_t from, int32_t n) {
    for (int32_t step = 0; step < 2 && n > 0; ++step) {
        SjChunk c{nullptr, 0};
        SJ_GetChunk(sj, from, n, &c);
        if (c.length <= 0) break;
        SJ_PutChunk(sj, 1 - from, &c);
        n -= c.length;
    }
}

void ConsumeData(SJ sj, int32_t n) { MoveLine(sj, kSjLineData, n); }

// Writes n bytes into a joint as one or two chunks; false when there is no room.
bool Write(SJ sj, const uint8_t* p, int32_t n, SjChunk out[2]) {
    out[0] = out[1] = {nullptr, 0};
    if (SJ_GetNumData(sj, kSjLineFree) < n) return false;
    int32_t done = 0;
    for (int32_t step = 0; step < 2 && done < n; ++step) {
        SjChunk c{nullptr, 0};
        SJ_GetChunk(sj, kSjLineFree, n - done, &c);
        if (c.length <= 0) break;
        std::memcpy(c.data, p + done, static_cast<size_t>(c.length));
        SJ_PutChunk(sj, kSjLineData, &c);
        out[step] = c;
        done += c.length;
    }
    return done == n;
}

// ---- one transport packet (M2T) ----

// The gap after the packet at d (188 bytes) from the 24-bit counter in the gap.
void TrackGap(M2tHandle* t, const uint8_t* d, int32_t length) {
    const int32_t g = t->gap;
    if (g < 1 || length < kPacket + g + 2) {
        t->gap_after = 0;
        t->tracking = -1;
        return;
    }
    auto at = [&](int32_t off) -> int32_t {  // -1 when any byte lies beyond the data
        return off >= 0 && off + 3 <= length ? static_cast<int32_t>(byte_order::ReadBe24(d + off)) : -1;
    };
    const int32_t e = kPacket;
    const int32_t x = at(e + g - 4);
    if (t->tracking == -1) {
        t->gap_after = g;
        const int32_t next = at(e + g - 4 + kPacket + g);
        t->tracking = (x >= 0 && next == ((x + 1) & 0xFFFFFF)) ? x : -2;
    } else if (t->tracking == -2) {
        t->gap_after = g;
    } else {
        const int32_t expect = (t->tracking + 1) & 0xFFFFFF;
        t->tracking = expect;
        if (x == expect) t->gap_after = g;
        else if (at(e + g - 6) == expect) t->gap_after = g - 2;
        else if (at(e + g - 2) == expect) t->gap_after = g + 2;
        else {
            t->gap_after = 0;
            t->tracking = -1;
        }
    }
}

enum class Parse { kNone, kSkipped, kPacket, kBroken };

// Finds and reads one packet. *skip: bytes skipped before it.
Parse ReadPacket(M2tHandle* t, const uint8_t* d, int32_t length, int32_t* skip) {
    *skip = 0;
    t->gap_after = 0;
    t->payload = nullptr;
    t->payload_length = 0;
    if (t->state == 1 || t->state == 4) return Parse::kNone;
    if (length < kPacket) {
        if (t->input_ended != 0) t->state = 4;
        return Parse::kNone;
    }
    if (d[0] != 0x47) t->sync = 0;
    if (t->sync == 0) {
        int32_t gap = t->gap;
        const int32_t c = m2t_SearchSync(d, length, &gap);
        if (c < 0) {
            if (length < 378) {
                if (t->input_ended != 0) t->state = 4;
                return Parse::kNone;
            }
            *skip = length - 377;
            return Parse::kSkipped;
        }
        t->gap = gap;
        t->sync = 1;
        if (c > 0) {
            *skip = c;
            return Parse::kSkipped;
        }
    }
    const uint8_t* p = d;
    t->tei = p[1] >> 7;
    t->pusi = (p[1] >> 6) & 1;
    t->pid = (p[1] & 0x1F) << 8 | p[2];
    t->afc = (p[3] >> 4) & 3;
    t->cc = p[3] & 0x0F;
    t->af_length = 0;
    t->discontinuity = 0;
    int32_t payload = 184;
    if (t->afc == 2 || t->afc == 3) {
        t->af_length = p[4];
        if (t->af_length > 183) return Parse::kBroken;
        if (t->af_length > 0) t->discontinuity = p[5] >> 7;
        payload = t->afc == 2 ? 0 : 183 - t->af_length;
    }
    t->payload = p + kPacket - payload;
    t->payload_length = payload;
    TrackGap(t, d, length);
    if (t->state == 2) t->state = 3;
    return Parse::kPacket;
}

// ---- program association and map sections ----

// The section starting in the payload after its pointer field; null when it does
// not fit the payload (a broken packet).
const uint8_t* Section(const M2tHandle* t, int32_t* section_end, bool* broken) {
    *broken = false;
    if (t->pusi == 0 || t->payload_length < 1) return nullptr;
    const int32_t pointer = t->payload[0];
    const int32_t start = 1 + pointer;
    if (start + 3 > t->payload_length) {
        *broken = true;
        return nullptr;
    }
    const uint8_t* s = t->payload + start;
    const int32_t length = (s[1] & 0x0F) << 8 | s[2];
    if (start + 3 + length > t->payload_length) {
        *broken = true;
        return nullptr;
    }
    *section_end = 3 + length;
    return s;
}

bool ReadPsi(M2tsdHandle* h) {
    M2tHandle* t = h->m2t;
    const bool pat = h->pmt_pid == -1 && t->pid == 0;
    const bool pmt = h->pmt_pid != -1 && t->pid == h->pmt_pid;
    if (!pat && !pmt) return true;
    int32_t end = 0;
    bool broken = false;
    const uint8_t* s = Section(t, &end, &broken);
    if (broken) return false;
    if (s == nullptr) return true;
    if (pat && s[0] == 0 && end >= 12) {
        const int32_t entries = (end - 3 - 9) / 4;
        h->pat_count = entries;
        for (int32_t i = 0; i < entries && i < 16; ++i) {
            const uint8_t* e = s + 8 + 4 * i;
            h->pat[i][0] = byte_order::ReadBe16(e);
            h->pat[i][1] = static_cast<uint16_t>((e[2] & 0x1F) << 8 | e[3]);
        }
        for (int32_t i = 0; i < entries && i < 16; ++i) {
            if (h->pat[i][0] != 0) {
                h->pmt_pid = h->pat[i][1];
                break;
            }
        }
    } else if (pmt && s[0] == 2 && end >= 12 + 4) {
        const int32_t info = (s[10] & 0x0F) << 8 | s[11];
        int32_t at = 12 + info;
        int32_t count = 0;
        bool known = false;
        while (end - at > 4) {
            if (at + 5 > end - 4) break;
            const uint8_t type = s[at];
            const int32_t pid = (s[at + 1] & 0x1F) << 8 | s[at + 2];
            const int32_t es_info = (s[at + 3] & 0x0F) << 8 | s[at + 4];
            if (count < 16) h->pmt[count] = {type, static_cast<uint16_t>(pid)};
            ++count;
            const int32_t slot = (type == 1 || type == 2) ? 0 : (type == 3 || type == 4 || type == 15) ? 1 : -1;
            if (slot >= 0 && slot < h->slot_count) {
                h->slots[slot].type = type;
                h->slots[slot].pid = pid;
                known = true;
            }
            at += 5 + es_info;
        }
        h->pmt_count = count;
        if (h->pmt_fn != nullptr) h->pmt_fn(h->pmt_user, std::min(count, 16), h->pmt);
        if (known) h->psi_pending = 0;
    }
    return true;
}

// ---- the packet step ----

// Returns true when it made progress.
bool PacketStep(M2tsdHandle* h) {
    if (h->input == nullptr) return false;
    const uint8_t* d = nullptr;
    const int32_t length = View(h->input, h->stage, sizeof(h->stage), &d);
    if (h->raw != 0) {
        M2tsdSlot& s0 = h->slots[0];
        if (length == 0) return false;
        if (s0.pes == nullptr) {
            ConsumeData(h->input, length);
            return true;
        }
        const int32_t n = std::min(length, SJ_GetNumData(s0.pes, kSjLineFree));
        if (n == 0) {
            s0.stalled = 1;
            return false;
        }
        SjChunk w[2];
        Write(s0.pes, d, n, w);
        ConsumeData(h->input, n);
        return true;
    }
    M2tHandle* t = h->m2t;
    if (h->parsed == 0) {
        // Gap tracking looks one packet ahead: wait for it while more may come.
        if (h->input_ended == 0 && length < 2 * (kPacket + 23) + 4) return false;
        int32_t skip = 0;
        const Parse r = ReadPacket(t, d, length, &skip);
        if (r == Parse::kSkipped) {
            h->skipped += skip;
            ConsumeData(h->input, skip);
            return true;
        }
        if (r == Parse::kNone) return false;
        if (length < kPacket + t->gap_after) {
            if (h->input_ended == 0) return false;  // the gap is not all here yet
        }
        const int32_t whole = std::min(length, kPacket + t->gap_after);
        if (r == Parse::kBroken) {
            ++g_counters.broken;
            ConsumeData(h->input, whole);
            return true;
        }
        if (h->psi_pending != 0 && !ReadPsi(h)) {
            ++g_counters.broken;
            ConsumeData(h->input, whole);
            return true;
        }
        M2tsdSlot* slot = nullptr;
        for (int32_t s = 0; s < h->slot_count; ++s) {
            if (h->slots[s].pid == t->pid && t->pid != -1) slot = &h->slots[s];
        }
        if (slot == nullptr || slot->pes == nullptr) {
            ConsumeData(h->input, whole);
            return true;
        }
        if (slot->started == 0) {
            if (t->pusi == 0) {
                ConsumeData(h->input, whole);
                return true;
            }
            slot->started = 1;
        }
        if (t->tei != 0) ++g_counters.transport_errors;
        if (t->af_length > 0 && t->discontinuity != 0) {
            slot->last_cc = -1;
            ++g_counters.discontinuities;
        }
        if (slot->last_cc != -1) {
            const bool payload = t->afc == 1 || t->afc == 3 || t->afc == 0;
            if (payload && t->cc == slot->last_cc) {
                ++g_counters.duplicates;
                ConsumeData(h->input, whole);
                return true;
            }
            const int32_t want = payload ? (slot->last_cc + 1) & 15 : slot->last_cc;
            if (t->cc != want) ++g_counters.continuity_errors;
        }
        slot->last_cc = t->cc;
        h->parsed = 1;
    }
    // The payload of the parsed packet goes into its slot's PES joint.
    M2tsdSlot* slot = nullptr;
    for (int32_t s = 0; s < h->slot_count; ++s) {
        if (h->slots[s].pid == t->pid) slot = &h->slots[s];
    }
    const int32_t whole = std::min(length, kPacket + t->gap_after);
    if (slot == nullptr || slot->pes == nullptr) {
        h->parsed = 0;
        ConsumeData(h->input, whole);
        return true;
    }
    if (SJ_GetNumData(slot->pes, kSjLineFree) < t->payload_length) {
        slot->stalled = 1;
        return false;
    }
    SjChunk w[2];
    Write(slot->pes, d + kPacket - t->payload_length, t->payload_length, w);
    h->parsed = 0;
    ConsumeData(h->input, whole);
    return true;
}

// ---- PES packets (M2PES) ----

bool IsBareId(int32_t id) { return id == 0xBC || id == 0xBF || (id >= 0xF0 && id <= 0xF2) || id == 0xF8 || id == 0xFF; }

// Reads the PES header of a whole packet of `size` bytes; false when it fails.
bool ReadPesHeader(M2pesHandle* e, const uint8_t* p, int32_t size) {
    e->stream_id = p[3];
    e->pts_flags = 0;
    e->pts_low = e->pts_high = -1;
    if (IsBareId(e->stream_id) || e->stream_id == 0xBE) {
        e->header_length = 6;
    } else {
        if (size < 9 || (p[6] & 0xC0) != 0x80) return false;
        e->pts_flags = p[7] >> 6;
        const int32_t hdl = p[8];
        if (9 + hdl > size) return false;  // the header data runs past the packet
        if ((e->pts_flags == 2 || e->pts_flags == 3) && hdl >= 5) {
            const uint8_t* s = p + 9;
            const int64_t pts = (int64_t{s[0] & 0x0E} << 29) | (int64_t{s[1]} << 22) | (int64_t{s[2] & 0xFE} << 14) |
                                (int64_t{s[3]} << 7) | (s[4] >> 1);
            e->pts_low = static_cast<int32_t>(pts & 0xFFFFFFFF);
            e->pts_high = static_cast<int32_t>(pts >> 32);
        }
        e->header_length = 9 + hdl;
    }
    e->payload_length = size - e->header_length;
    if (e->stream_id == 0xBE) e->payload_length = 0;  // padding: nothing to give out
    return true;
}

// Whether the whole rest of the slot's stream is in its PES joint.
bool RestIsHere(M2tsdHandle* h, M2tsdSlot* slot) {
    if (h->input_ended == 0 || h->parsed != 0) return false;
    return h->raw != 0 ? DataOf(h->input) == 0 : (h->m2t->state == 4 || DataOf(h->input) == 0);
}

bool PesStep(M2tsdHandle* h, M2tsdSlot* slot, bool* stop) {
    M2pesHandle* e = slot->pes_h;
    if (e->state == 4) return false;
    uint8_t stage[512];
    const uint8_t* d = nullptr;
    const int32_t length = View(slot->pes, stage, sizeof(stage), &d);
    bool progress = false;
    if (slot->waiting == 0) {
        // Find the packet start.
        int32_t at = -1;
        for (int32_t i = 0; i + 3 < length; ++i) {
            if (d[i] == 0 && d[i + 1] == 0 && d[i + 2] == 1 && d[i + 3] >= e->id_low && d[i + 3] <= e->id_high) {
                at = i;
                break;
            }
        }
        if (at != 0) {
            const int32_t drop = at > 0 ? at : (length >= 4 ? length - 3 : 0);
            if (drop == 0) {
                if (e->input_ended != 0) e->state = 4;
                return false;
            }
            ConsumeData(slot->pes, drop);
            slot->stalled = 0;
            return true;
        }
        if (length < 6) return false;
        int32_t size = 6 + byte_order::ReadBe16(d + 4);
        if (size == 6) {
            // Length 0: up to the next start code from 0xB9 up, or, once the whole
            // rest of the stream is here, to the end of the data.
            size = -1;
            for (int32_t i = 4; i + 3 < length; ++i) {
                if (d[i] == 0 && d[i + 1] == 0 && d[i + 2] == 1 && d[i + 3] >= 0xB9) {
                    size = i;
                    break;
                }
            }
            if (size < 0 && RestIsHere(h, slot)) size = length;
            if (size < 0) {
                if (slot->stalled != 0 && length > 3) {
                    ConsumeData(slot->pes, length - 3);
                    slot->stalled = 0;
                    return true;
                }
                if (e->input_ended != 0) e->state = 4;
                return false;
            }
        }
        if (size > length) {
            if (slot->stalled != 0 && length > 3) {  // cannot complete in a full joint: dropped
                ConsumeData(slot->pes, length - 3);
                slot->stalled = 0;
                return true;
            }
            return false;
        }
        if (!ReadPesHeader(e, d, size)) {
            ++g_counters.broken;
            ConsumeData(slot->pes, size);
            slot->stalled = 0;
            return true;
        }
        ConsumeData(slot->pes, e->header_length);
        slot->stalled = 0;
        progress = true;
        if (e->stream_id == 0xBE) {
            e->payload_length = size - e->header_length;
            ConsumeData(slot->pes, e->payload_length);
            e->payload_length = -1;
            return true;
        }
        slot->waiting = 1;
        if (e->state == 2) e->state = 3;
        return true;  // the payload goes out in the next step
    }
    // A packet waits for output.
    const int32_t n = e->payload_length;
    if (length < n) return progress;
    if (slot->out == nullptr) {
        ConsumeData(slot->pes, n);
        slot->waiting = 0;
        return true;
    }
    if (SJ_GetNumData(slot->out, kSjLineFree) < n) return progress;
    if (slot->out_fn != nullptr && slot->out_fn(slot->out_user, slot->out, nullptr, nullptr, e->pts_low, e->pts_high)) {
        *stop = true;
        return progress;
    }
    SjChunk w[2];
    Write(slot->out, d, n, w);
    ConsumeData(slot->pes, n);
    slot->waiting = 0;
    slot->stalled = 0;
    if (slot->out_fn != nullptr && slot->out_fn(slot->out_user, slot->out, w[0].length > 0 ? &w[0] : nullptr,
                                                w[1].length > 0 ? &w[1] : nullptr, e->pts_low, e->pts_high) != 0) {
        *stop = true;
    }
    if (h->pes_fn != nullptr) {
        const bool timed = e->pts_flags == 2 || e->pts_flags == 3;
        h->pes_fn(h->pes_user, e->stream_id, timed ? e->pts_low : -1, timed ? e->pts_high : -1);
    }
    return true;
}

}  // namespace

int32_t M2TSD_Exec(M2TSD h) {
    if (h == nullptr) return 0;
    h->skipped = 0;
    if (h->state == 1 || h->state == 4) return 0;
    bool any = false;
    while (h->stop == 0) {
        bool ran = false, stop = false;
        while (h->stop == 0 && PacketStep(h)) ran = true;
        for (bool more = true; more && !stop && h->stop == 0;) {
            more = false;
            for (int32_t s = 0; s < h->slot_count && !stop; ++s) {
                if (h->slots[s].pes != nullptr && PesStep(h, &h->slots[s], &stop)) more = ran = true;
            }
        }
        any = any || ran;
        if (!ran || stop) break;
    }
    if (h->state == 2 && any) h->state = 3;
    if (h->input_ended != 0) {
        const bool input_done = h->raw != 0 ? DataOf(h->input) == 0
                                            : (h->m2t->input_ended = 1, h->m2t->state == 4 || DataOf(h->input) == 0);
        if (input_done) {
            bool all = true;
            for (int32_t s = 0; s < h->slot_count; ++s) {
                M2tsdSlot& slot = h->slots[s];
                if (slot.pes == nullptr) continue;
                slot.pes_h->input_ended = 1;
                if (slot.pes_h->state != 4 && DataOf(slot.pes) == 0 && slot.waiting == 0) slot.pes_h->state = 4;
                if (slot.pes_h->state != 4) all = false;
            }
            if (all) h->state = 4;
        }
    }
    return 0;
}
