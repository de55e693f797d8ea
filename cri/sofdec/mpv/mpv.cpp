#include "cri/sofdec/mpv/mpv.h"

#include <algorithm>
#include <atomic>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <new>
#include <thread>

#include "cri/adx/cri_error.h"
#include "cri/adx/dlg.h"
#include "cri/sofdec/cft.h"
#include "cri/sofdec/mpv/mpv_dct.h"
#include "cri/sofdec/mpv/mpv_m2.h"
#include "cri/sofdec/mpv/mpv_mc.h"
#include "cri/sofdec/mpv/mpv_vlc.h"
#include "port/byte_order.h"

namespace {

constexpr int32_t kRecordStride = 5888;
constexpr int32_t kErrDestroy = static_cast<int32_t>(0xFF030201);
constexpr int32_t kErrSetCond = static_cast<int32_t>(0xFF030202);
constexpr int32_t kErrSetErrFn = static_cast<int32_t>(0xFF030203);
constexpr int32_t kErrDecodePicture = static_cast<int32_t>(0xFF030209);
constexpr int32_t kErrPicAtr = static_cast<int32_t>(0xFF03020C);
constexpr int32_t kErrBitRate = static_cast<int32_t>(0xFF03020D);
constexpr int32_t kErrGopFlags = static_cast<int32_t>(0xFF03020E);
constexpr int32_t kErrVbvInfo = static_cast<int32_t>(0xFF03020F);
constexpr int32_t kErrGetCond = static_cast<int32_t>(0xFF030210);
constexpr int32_t kErrStop = static_cast<int32_t>(0xFF030211);

// Start-code classes.
constexpr int32_t kClassPicture = 0x04, kClassSlice = 0x01, kClassUser = 0x20, kClassSequence = 0x40,
                  kClassExtension = 0x10, kClassEnd = 0x80, kClassGroup = 0x08;

// Start-code class by the byte after 00 00 01: 4 picture, 1 slice (3 for the first
// row), 0x20 user data, 0x40 sequence header, 0x10 extension, 0x80 sequence end,
// 8 group of pictures.
// clang-format off
constexpr uint8_t kStartCodeClass[256] = {
    0x04, 0x03, 0x01, 0x01, 0x01, 0x01, 0x01, 0x01, 0x01, 0x01, 0x01, 0x01, 0x01, 0x01, 0x01, 0x01,
    0x01, 0x01, 0x01, 0x01, 0x01, 0x01, 0x01, 0x01, 0x01, 0x01, 0x01, 0x01, 0x01, 0x01, 0x01, 0x01,
    0x01, 0x01, 0x01, 0x01, 0x01, 0x01, 0x01, 0x01, 0x01, 0x01, 0x01, 0x01, 0x01, 0x01, 0x01, 0x01,
    0x01, 0x01, 0x01, 0x01, 0x01, 0x01, 0x01, 0x01, 0x01, 0x01, 0x01, 0x01, 0x01, 0x01, 0x01, 0x01,
    0x01, 0x01, 0x01, 0x01, 0x01, 0x01, 0x01, 0x01, 0x01, 0x01, 0x01, 0x01, 0x01, 0x01, 0x01, 0x01,
    0x01, 0x01, 0x01, 0x01, 0x01, 0x01, 0x01, 0x01, 0x01, 0x01, 0x01, 0x01, 0x01, 0x01, 0x01, 0x01,
    0x01, 0x01, 0x01, 0x01, 0x01, 0x01, 0x01, 0x01, 0x01, 0x01, 0x01, 0x01, 0x01, 0x01, 0x01, 0x01,
    0x01, 0x01, 0x01, 0x01, 0x01, 0x01, 0x01, 0x01, 0x01, 0x01, 0x01, 0x01, 0x01, 0x01, 0x01, 0x01,
    0x01, 0x01, 0x01, 0x01, 0x01, 0x01, 0x01, 0x01, 0x01, 0x01, 0x01, 0x01, 0x01, 0x01, 0x01, 0x01,
    0x01, 0x01, 0x01, 0x01, 0x01, 0x01, 0x01, 0x01, 0x01, 0x01, 0x01, 0x01, 0x01, 0x01, 0x01, 0x01,
    0x01, 0x01, 0x01, 0x01, 0x01, 0x01, 0x01, 0x01, 0x01, 0x01, 0x01, 0x01, 0x01, 0x01, 0x01, 0x01,
    0x00, 0x00, 0x20, 0x40, 0x00, 0x10, 0x00, 0x80, 0x08, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00,
    0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00,
    0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00,
    0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00,
    0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00,
};
// clang-format on

// The slice loop takes its chunk again when this many bytes or fewer are left.
constexpr int32_t kRefetchBytes = 2048;

constexpr int32_t kDefaultCond[16] = {0, 1, 1, 0, 0, 0, 3, 0, 0, 0, 0, 0, 0, 0, 0, 0};

struct ErrSlot {
    MpvErrFn fn = nullptr;
    void* user = nullptr;
    int32_t last = 0;
    void Report(int32_t code) {
        last = code;
        if (code != 0 && fn != nullptr) fn(user, code);
    }
};

struct Library {
    int32_t defaults[16] = {};
    int32_t records = 0;
    uint8_t* first = nullptr;
    ErrSlot err;
    uint8_t scan1[64];                  // zigzag index -> interleaved position
    uint8_t scan2[64];                  // zigzag index -> raster position
    DctIdctFn idct = dct_IdctPortable;  // pipeline 2's finishing form
    DctFltFn fidct = mpv_IdctFlt;       // pipeline 1's
    const MpvMcTable* mc = &mpv_McTablePortable();
    const MpvStoreTable* store = &mpv_StoreTablePortable();
} g_lib;

MpvMpeg2Interface g_m2{};

// Big-endian bit reader over one chunk. A peek loads one 32-bit word and the byte
// after it; only near the chunk's end does it go byte by byte, reading bytes past
// the chunk as 0 so that a truncated slice ends at what looks like a start code.
struct Bits {
    const uint8_t* data = nullptr;
    int32_t size = 0;
    uint32_t pos = 0;
    uint32_t Peek32() const {
        const uint32_t byte = pos >> 3, k = pos & 7;
        if (byte + 5 <= static_cast<uint32_t>(size)) {
            uint32_t w;
            std::memcpy(&w, data + byte, 4);
            return __builtin_bswap32(w) << k | uint32_t{data[byte + 4]} >> (8 - k);
        }
        return PeekNearEnd();
    }
    uint32_t PeekNearEnd() const {
        const uint32_t byte = pos >> 3;
        uint64_t w = 0;
        for (uint32_t i = 0; i < 8; ++i) w = w << 8 | (byte + i < static_cast<uint32_t>(size) ? data[byte + i] : 0);
        return static_cast<uint32_t>(w >> (32 - (pos & 7)));
    }
    uint32_t Get(int n) {
        const uint32_t v = Peek32() >> (32 - n);
        pos += n;
        return v;
    }
    bool Overrun() const { return pos > static_cast<uint32_t>(size) * 8u; }
};

struct Motion {
    int32_t full_pel = 0, r_size = 0, f_code = 1, f = 1;
    int32_t pred_h = 0, pred_v = 0, vec_h = 0, vec_v = 0;
    void Clear() { pred_h = pred_v = vec_h = vec_v = 0; }
};

struct MtContext;

}  // namespace

struct MpvHandle {
    alignas(16) int16_t samples[6][64];  // Y0, Y1, Y2, Y3, Cb, Cr
    alignas(16) int16_t icoef[6][64];
    alignas(16) float fcoef[6][64];
    uint8_t intra_matrix[64];  // raster order
    uint8_t non_intra_matrix[64];
    int32_t state;
    int32_t cond[16];
    MpvPicAtr atr;
    ErrSlot err;
    int32_t errors, passed;
    MpvDecodeRequest request;
    MpvPicture cur;
    int32_t aspect, bit_rate, vbv_size, constrained, closed_gop, broken_link, vbv_delay;
    int32_t quant;
    Motion fwd, bwd;
    int32_t addr, row, col, last_addr, mb_type, cbp;
    int32_t dc_pred[3];
    int32_t pred_kind;  // the last B macroblock's prediction flags (forward / backward)
    int32_t stream_type, stccode[3], resync, resync_count, idcprec, header_level;
    int32_t progress_interval;
    MpvProgressFn progress_fn;
    void* progress_user;
    uint8_t* usr_buf;
    int32_t usr_size, usr_len;
    struct {
        SJ sj;
        MpvCaptureFn fn;
        void* user;
    } capture[4];  // by header level
    void* m2;      // the MPEG-2 interface's handle (null without one)
    int32_t pipeline;
    int32_t first_seen, highest_seen, pictures_decoded;
    int32_t ip_count, b_count, clamp_count;
    int32_t picture_type;
    Bits bits;
    std::atomic<int32_t> stop;
    int32_t reduced;       // condition 10 at the picture's start: one value per 8 x 8 block
    int32_t reduced_mode;  // 4: intra luminance lowered by 16 (condition 5), else -1
    MtContext* mt;         // the slice-row context (null: the calling thread decodes alone)
};
static_assert(sizeof(MpvHandle) <= kRecordStride);

namespace {

MpvHandle* Record(int32_t i) { return reinterpret_cast<MpvHandle*>(g_lib.first + i * kRecordStride); }

bool InUse(MPV h) {
    if (h == nullptr || g_lib.first == nullptr) return false;
    for (int32_t i = 0; i < g_lib.records; i += 4)
        if (Record(i) == h) return h->state == 2;
    return false;
}

// --- stream joint helpers ---

void Consume(SJ sj, SjChunk& chunk, int32_t n) {
    SjChunk head, tail;
    SJ_SplitChunk(&chunk, n, &head, &tail);
    if (head.length > 0) SJ_PutChunk(sj, kSjLineFree, &head);
    if (tail.length > 0) SJ_UngetChunk(sj, kSjLineData, &tail);
}

void GiveBack(SJ sj, SjChunk& chunk) {
    if (chunk.length > 0) SJ_UngetChunk(sj, kSjLineData, &chunk);
}

// Takes up to n bytes and returns them to the free line; the bytes skipped.
int32_t SkipBytes(SJ sj, int32_t n) {
    int32_t done = 0;
    for (int pass = 0; pass < 2 && done < n; ++pass) {
        SjChunk c;
        SJ_GetChunk(sj, kSjLineData, n - done, &c);
        if (c.length <= 0) break;
        SJ_PutChunk(sj, kSjLineFree, &c);
        done += c.length;
    }
    return done;
}

int32_t ClassOf(uint8_t code) { return kStartCodeClass[code]; }

// The class table by its rule, for the start-up check of the stored one.
void BuildStartCodeClasses(uint8_t out[256]) {
    for (int code = 0; code < 256; ++code) {
        uint8_t v = 0;
        if (code == 0x00) v = kClassPicture;
        else if (code == 0x01) v = kClassSlice | 2;
        else if (code <= 0xAF) v = kClassSlice;
        else if (code == 0xB2) v = kClassUser;
        else if (code == 0xB3) v = kClassSequence;
        else if (code == 0xB5) v = kClassExtension;
        else if (code == 0xB7) v = kClassEnd;
        else if (code == 0xB8) v = kClassGroup;
        out[code] = v;
    }
}

// Finds the next start code at the front of the data line: its class, 0 when the
// data ran out (fewer than 4 bytes).
int32_t FindStart(SJ sj) {
    for (;;) {
        SjChunk c;
        SJ_GetChunk(sj, kSjLineData, kSjAll, &c);
        if (c.length < 4) {
            GiveBack(sj, c);
            return 0;
        }
        const uint8_t* p = MPV_SearchStartCode(c.data, c.length, 0xFF);
        if (p == nullptr) {
            Consume(sj, c, c.length - 3);
            continue;
        }
        const int32_t cls = ClassOf(p[3]);
        Consume(sj, c, static_cast<int32_t>(p - c.data));
        return cls;
    }
}

int32_t Seek(MPV h, SJ sj, int32_t mask) {
    if (h->resync) {
        ++h->resync_count;
        h->resync = 0;
        ++h->errors;
        if (h->cond[1] == 0) return -2;
        ++h->passed;
    }
    for (;;) {
        const int32_t cls = FindStart(sj);
        if (cls == 0) return h->cond[1] ? -3 : -2;
        if (cls & mask) return 0;
        if (SkipBytes(sj, 4) < 4) return h->cond[1] ? -3 : -2;
    }
}

int32_t PeekClass(SJ sj) {
    SjChunk c;
    SJ_GetChunk(sj, kSjLineData, kSjAll, &c);
    const int32_t cls = c.length >= 4 ? MPV_GetStartCodeType(c.data) : 0;
    GiveBack(sj, c);
    return cls;
}

// --- headers ---

void ReadMatrix(Bits& b, uint8_t* matrix) {
    for (int i = 0; i < 64; ++i) matrix[kMpvZigzag[i]] = static_cast<uint8_t>(b.Get(8));
}

int32_t ParseDecimal(const uint8_t* p, const uint8_t* end) {
    while (p < end && (*p == ' ' || *p == '\t')) ++p;
    bool negative = false;
    if (p < end && (*p == '-' || *p == '+')) negative = *p++ == '-';
    int32_t v = 0;
    while (p < end && *p >= '0' && *p <= '9') v = v * 10 + (*p++ - '0');
    return negative ? -v : v;
}

// Each reader takes the chunk at a start code; -3 (chunk given back unchanged)
// when the header runs past the data.
int32_t ReadSequence(MPV h, SJ sj) {
    SjChunk c;
    SJ_GetChunk(sj, kSjLineData, kSjAll, &c);
    Bits b{c.data, c.length, 32};
    MpvPicAtr& a = h->atr;
    const int32_t width = static_cast<int32_t>(b.Get(12)), height = static_cast<int32_t>(b.Get(12));
    const int32_t aspect = static_cast<int32_t>(b.Get(4)), rate = static_cast<int32_t>(b.Get(4));
    const int32_t bit_rate = static_cast<int32_t>(b.Get(18));
    b.Get(1);
    const int32_t vbv = static_cast<int32_t>(b.Get(10)), constrained = static_cast<int32_t>(b.Get(1));
    uint8_t intra[64], non_intra[64];
    if (b.Get(1)) ReadMatrix(b, intra);
    else std::memcpy(intra, kMpvDefaultIntraMatrix, 64);
    if (b.Get(1)) ReadMatrix(b, non_intra);
    else std::memset(non_intra, 16, 64);
    if (b.Overrun()) {
        GiveBack(sj, c);
        return -3;
    }
    h->header_level = 1;
    h->stccode[0] = 0;
    h->idcprec = 0;
    ++a.sequence_count;
    h->ip_count = h->b_count = 0;
    a.width = width;
    a.height = height;
    a.mb_width = (width + 15) / 16;
    a.mb_height = (height + 15) / 16;
    a.frame_rate_code = rate;
    a.bit_rate = h->bit_rate = bit_rate;
    a.vbv_buffer_size = h->vbv_size = vbv;
    a.aspect_ratio = static_cast<uint8_t>(h->aspect = aspect);
    a.constrained = static_cast<uint8_t>(h->constrained = constrained);
    h->last_addr = a.mb_width * a.mb_height - 1;
    std::memcpy(h->intra_matrix, intra, 64);
    std::memcpy(h->non_intra_matrix, non_intra, 64);
    Consume(sj, c, static_cast<int32_t>((b.pos + 7) / 8));
    return 0;
}

int32_t ReadGroup(MPV h, SJ sj) {
    SjChunk c;
    SJ_GetChunk(sj, kSjLineData, kSjAll, &c);
    Bits b{c.data, c.length, 32};
    MpvPicAtr& a = h->atr;
    const int32_t drop = static_cast<int32_t>(b.Get(1)), hours = static_cast<int32_t>(b.Get(5));
    const int32_t minutes = static_cast<int32_t>(b.Get(6));
    b.Get(1);
    const int32_t seconds = static_cast<int32_t>(b.Get(6)), pictures = static_cast<int32_t>(b.Get(6));
    const int32_t closed = static_cast<int32_t>(b.Get(1)), broken = static_cast<int32_t>(b.Get(1));
    if (b.Overrun()) {
        GiveBack(sj, c);
        return -3;
    }
    h->header_level = 2;
    ++a.gop_count;
    h->ip_count = h->b_count = 0;
    a.drop_frame = drop;
    a.hours = hours;
    a.minutes = minutes;
    a.seconds = seconds;
    a.pictures = pictures;
    h->closed_gop = closed;
    h->broken_link = broken;
    Consume(sj, c, static_cast<int32_t>((b.pos + 7) / 8));
    return 0;
}

void SetMotion(Motion& m, int32_t full_pel, int32_t f_code) {
    m.full_pel = full_pel;
    m.f_code = f_code == 0 ? 1 : f_code;  // f_code 0 is forbidden; read as 1 so shifts stay defined
    m.r_size = m.f_code - 1;
    m.f = 1 << m.r_size;
}

int32_t ReadPicture(MPV h, SJ sj) {
    SjChunk c;
    SJ_GetChunk(sj, kSjLineData, kSjAll, &c);
    Bits b{c.data, c.length, 32};
    const int32_t temporal = static_cast<int32_t>(b.Get(10)), type = static_cast<int32_t>(b.Get(3));
    const int32_t delay = static_cast<int32_t>(b.Get(16));
    int32_t fp_f = 0, fc_f = 1, fp_b = 0, fc_b = 1;
    if (type == 2 || type == 3) {
        fp_f = static_cast<int32_t>(b.Get(1));
        fc_f = static_cast<int32_t>(b.Get(3));
    }
    if (type == 3) {
        fp_b = static_cast<int32_t>(b.Get(1));
        fc_b = static_cast<int32_t>(b.Get(3));
    }
    while (!b.Overrun() && b.Get(1) == 1) b.pos += 8;
    if (b.Overrun()) {
        GiveBack(sj, c);
        return -3;
    }
    h->header_level = 3;
    MpvPicAtr& a = h->atr;
    a.temporal_reference = temporal;
    a.picture_type = type;
    h->picture_type = type;
    h->vbv_delay = delay;
    if (type == 1 || type == 2) {
        ++h->ip_count;
        h->b_count = 0;
        a.picture_counter = h->ip_count * 65536;
    } else {
        ++h->b_count;
        a.picture_counter = (h->ip_count - 1) * 65536 + h->b_count;
    }
    SetMotion(h->fwd, fp_f, fc_f);
    SetMotion(h->bwd, fp_b, fc_b);
    Consume(sj, c, static_cast<int32_t>((b.pos + 7) / 8));
    return 0;
}

// Copies user data onto the data line of the current header level's capture
// joint (a second free chunk covers a ring's wrap; what the free line cannot take
// is left out), then tells the slot's callback.
void Capture(MPV h, const uint8_t* data, int32_t length) {
    const auto& slot = h->capture[h->header_level & 3];
    if (slot.sj == nullptr) return;
    int32_t done = 0;
    for (int pass = 0; pass < 2 && done < length; ++pass) {
        SjChunk f;
        SJ_GetChunk(slot.sj, kSjLineFree, length - done, &f);
        if (f.length <= 0) break;
        std::memcpy(f.data, data + done, static_cast<size_t>(f.length));
        SJ_PutChunk(slot.sj, kSjLineData, &f);
        done += f.length;
    }
    if (slot.fn != nullptr) slot.fn(slot.user, h->header_level);
}

// User data runs from its start code up to the next start code in the chunk (all
// but the chunk's last 3 bytes when none follows). After a sequence header it may
// carry tags; the capture slot of the header level takes a copy; after a picture
// header it also goes to the caller's buffer.
void ReadUserData(MPV h, SJ sj) {
    SjChunk c;
    SJ_GetChunk(sj, kSjLineData, kSjAll, &c);
    if (c.length >= 4) {
        const uint8_t* next = MPV_SearchStartCode(c.data + 4, c.length - 4, 0xFF);
        const uint8_t* end = next != nullptr ? next : c.data + std::max(4, c.length - 3);
        if (h->header_level == 1) {
            for (const uint8_t* p = c.data + 4; p + 7 <= end; ++p) {
                if (std::memcmp(p, "IDCPREC", 7) == 0) {
                    const int32_t v = p + 16 < end ? ParseDecimal(p + 16, end) : 0;
                    h->idcprec = v != 0 ? 3 : 0;
                } else if (std::memcmp(p, "STCCODE", 7) == 0) {
                    for (int i = 0; i < 3; ++i)
                        h->stccode[i] = p + 16 + 8 * i < end ? ParseDecimal(p + 16 + 8 * i, end) : 0;
                }
            }
        }
        Capture(h, c.data, static_cast<int32_t>(end - c.data));
        if (h->header_level == 3 && h->usr_buf != nullptr) {
            const int32_t n = std::min(static_cast<int32_t>(end - c.data), h->usr_size);
            std::memcpy(h->usr_buf, c.data, static_cast<size_t>(std::max(0, n)));
            h->usr_len = std::max(0, n);
        }
    }
    Consume(sj, c, std::min(4, std::max(0, c.length)));
}

// --- stream type ---

void DecideStreamType(MPV h, SJ sj) {
    if (h->stream_type != 0) return;
    SjChunk c;
    SJ_GetChunk(sj, kSjLineData, kSjAll, &c);
    if (c.length >= 4) {
        const uint8_t* seq = MPV_SearchStartCode(c.data, c.length, kClassSequence);
        if (seq != nullptr) {
            const int32_t from = static_cast<int32_t>(seq - c.data) + 4;
            const uint8_t* next = MPV_SearchStartCode(c.data + from, c.length - from, 0xFF);
            if (next != nullptr) h->stream_type = ClassOf(next[3]) == kClassExtension ? 2 : 1;
        }
    }
    GiveBack(sj, c);
}

// An MPEG-2 stream goes to the registered interface: its header reader, then its
// values copied into the handle. -1 without an interface, -2 when its reader fails.
int32_t Mpeg2Headers(MPV h, SJ sj) {
    if (g_m2.registered == 0) return -1;
    if (g_m2.set_capture_slot != nullptr)
        for (int32_t i = 0; i < 4; ++i)
            g_m2.set_capture_slot(h->m2, i, h->capture[i].sj, h->capture[i].fn, h->capture[i].user);
    if (g_m2.set_usr_data_buf != nullptr) g_m2.set_usr_data_buf(h->m2, h->usr_buf, h->usr_size);
    if (g_m2.decode_header != nullptr && g_m2.decode_header(h->m2, sj) != 0) return -2;
    if (g_m2.get_usr_data_len != nullptr) h->usr_len = g_m2.get_usr_data_len(h->m2);
    if (g_m2.get_pic_atr != nullptr) g_m2.get_pic_atr(h->m2, &h->atr);
    if (g_m2.get_bit_rate != nullptr) g_m2.get_bit_rate(h->m2, &h->bit_rate);
    int32_t bytes = 0, delay = 0, occupancy = 0;
    if (g_m2.get_vbv_info != nullptr) g_m2.get_vbv_info(h->m2, &bytes, &delay, &occupancy);
    h->vbv_size = bytes / 2048;
    h->vbv_delay = delay;
    if (g_m2.get_gop_flags != nullptr) g_m2.get_gop_flags(h->m2, &h->closed_gop, &h->broken_link);
    return 0;
}

// --- prediction and store ---

// The vector of the current macroblock limited so that the 16 x 16 block with its
// half-sample neighbour stays inside the picture; each clamped component counts.
void ClampVector(MPV h, const Motion& m, int32_t* out_h, int32_t* out_v) {
    const int32_t mbw = h->atr.mb_width, mbh = h->atr.mb_height;
    const int32_t lo_h = -2 * 16 * h->col, hi_h = 2 * (16 * mbw - 16 * h->col) - 32;
    const int32_t lo_v = -2 * 16 * h->row, hi_v = 2 * (16 * mbh - 16 * h->row) - 32;
    int32_t vh = m.vec_h, vv = m.vec_v;
    if (vh < lo_h || vh > hi_h) {
        vh = std::clamp(vh, lo_h, hi_h);
        ++h->clamp_count;
    }
    if (vv < lo_v || vv > hi_v) {
        vv = std::clamp(vv, lo_v, hi_v);
        ++h->clamp_count;
    }
    *out_h = vh;
    *out_v = vv;
}

void PredictDir(MPV h, Motion& m, const MpvPicture& ref, bool average) {
    if (ref.y == nullptr) return;
    int32_t vh = 0, vv = 0;
    ClampVector(h, m, &vh, &vv);
    const MpvMcTable& mc = *g_lib.mc;
    const int32_t avg = average ? 8 : 0;
    const int32_t x = 16 * h->col, y = 16 * h->row;
    mc.entry[avg + 4 + 2 * (vh & 1) + (vv & 1)](ref.y + (y + (vv >> 1)) * ref.pitch_y + x + (vh >> 1), ref.pitch_y,
                                                h->cur.y + y * h->cur.pitch_y + x, h->cur.pitch_y, 16);
    const int32_t ch = vh / 2, cv = vv / 2, cx = 8 * h->col, cy = 8 * h->row;
    const int32_t offset = (cy + (cv >> 1)) * ref.pitch_c + cx + (ch >> 1);
    const int32_t dst = cy * h->cur.pitch_c + cx;
    const MpvMcFn chroma = mc.entry[avg + 2 * (ch & 1) + (cv & 1)];
    chroma(ref.cb + offset, ref.pitch_c, h->cur.cb + dst, h->cur.pitch_c, 8);
    chroma(ref.cr + offset, ref.pitch_c, h->cur.cr + dst, h->cur.pitch_c, 8);
}

void StoreBlocks(MPV h, int32_t flags, bool add) {
    const MpvPicture& p = h->cur;
    uint8_t* y0 = p.y + 16 * h->row * p.pitch_y + 16 * h->col;
    uint8_t* dest[6] = {y0,
                        y0 + 8,
                        y0 + 8 * p.pitch_y,
                        y0 + 8 * p.pitch_y + 8,
                        p.cb + 8 * h->row * p.pitch_c + 8 * h->col,
                        p.cr + 8 * h->row * p.pitch_c + 8 * h->col};
    MpvStoreEntry list[7];
    int n = 0;
    for (int i = 0; i < 6; ++i)
        if (flags & (0x20 >> i)) list[n++] = {h->samples[i], dest[i], i < 4 ? p.pitch_y : p.pitch_c};
    if (n == 0) return;
    list[n] = {nullptr, nullptr, 0};
    (add ? g_lib.store->add : g_lib.store->put)(list);
}

// --- reduced-size decoding: one sample per 8 x 8 block ---

uint8_t Clip(int32_t v) { return static_cast<uint8_t>(std::clamp(v, 0, 255)); }

int32_t ReducedVector(int32_t v) { return v >= 0 ? (v + 4) / 8 : -((4 - v) / 8); }

// One predicted sample at (x, y) of a reduced plane; h1 and v1 are the vector's
// half-sample bits. The second line's pair starts at b = a + pitch + h1, one
// sample further right when the vector is horizontally odd; a read that would
// pass the line's pitch takes the sample before it instead.
uint8_t ReducedSample(const uint8_t* plane, int32_t pitch, int32_t x, int32_t y, int32_t h1, int32_t v1) {
    const uint8_t* a = plane + y * pitch + x;
    const uint8_t* b = a + pitch + h1;
    switch (h1 + 2 * v1) {
        case 0: return a[0];
        case 1: return static_cast<uint8_t>((a[0] + a[1] + 1) >> 1);
        case 2: return static_cast<uint8_t>((a[0] + b[0] + 1) >> 1);
        default: return static_cast<uint8_t>((a[0] + a[1] + b[0] + b[x + 2 < pitch ? 1 : 0] + 2) >> 2);
    }
}

// The six reduced samples (Y0, Y1, Y2, Y3, Cb, Cr) one direction predicts for the
// current macroblock from `ref`, with the full-size vector clamped as in normal
// decoding and scaled to the reduced picture.
void PredictDirReduced(MPV h, const Motion& m, const MpvPicture& ref, uint8_t out[6]) {
    int32_t vh = 0, vv = 0;
    ClampVector(h, m, &vh, &vv);
    const int32_t mh = ReducedVector(vh), mv = ReducedVector(vv);
    const int32_t x = 2 * h->col + (mh >> 1), y = 2 * h->row + (mv >> 1);
    for (int k = 0; k < 4; ++k) out[k] = ReducedSample(ref.y, ref.pitch_y, x + (k & 1), y + (k >> 1), mh & 1, mv & 1);
    const int32_t ch = mh / 2, cv = mv / 2;
    const int32_t cx = h->col + (ch >> 1), cy = h->row + (cv >> 1);
    out[4] = ReducedSample(ref.cb, ref.pitch_c, cx, cy, ch & 1, cv & 1);
    out[5] = ReducedSample(ref.cr, ref.pitch_c, cx, cy, ch & 1, cv & 1);
}

// Where the current macroblock's six reduced samples go.
void ReducedTargets(MPV h, uint8_t* dst[6]) {
    const MpvPicture& p = h->cur;
    uint8_t* y = p.y + 2 * h->row * p.pitch_y + 2 * h->col;
    dst[0] = y;
    dst[1] = y + 1;
    dst[2] = y + p.pitch_y;
    dst[3] = y + p.pitch_y + 1;
    dst[4] = p.cb + h->row * p.pitch_c + h->col;
    dst[5] = p.cr + h->row * p.pitch_c + h->col;
}

// An intra macroblock: each block's value, clipped (luminance lowered by 16 first
// in mode 4).
void StoreIntraReduced(MPV h) {
    uint8_t* dst[6];
    ReducedTargets(h, dst);
    const int32_t lower = h->reduced_mode == 4 ? 16 : 0;
    for (int i = 0; i < 6; ++i) *dst[i] = Clip(h->samples[i][0] - (i < 4 ? lower : 0));
}

// A non-intra (or skipped, pattern 0) macroblock: the prediction of `kind` (P
// pictures: forward), bidirectional as the rounded mean, plus each coded block's
// value. A missing reference predicts what the picture already holds there, as
// normal decoding leaves it. `zero`: forward prediction with a zero vector.
void PredictReduced(MPV h, int32_t kind, int32_t pattern, bool zero) {
    const MpvDecodeRequest& r = h->request;
    uint8_t* dst[6];
    ReducedTargets(h, dst);
    uint8_t pred[6];
    for (int i = 0; i < 6; ++i) pred[i] = *dst[i];
    if (h->picture_type != 3) kind = kMbForward;
    if ((kind & kMbForward) && r.forward.y != nullptr) {
        Motion m = h->fwd;
        if (zero) m.vec_h = m.vec_v = 0;
        PredictDirReduced(h, m, r.forward, pred);
    }
    if ((kind & kMbBackward) && r.backward.y != nullptr) {
        uint8_t back[6];
        PredictDirReduced(h, h->bwd, r.backward, back);
        for (int i = 0; i < 6; ++i)
            pred[i] = (kind & kMbForward) ? static_cast<uint8_t>((pred[i] + back[i] + 1) >> 1) : back[i];
    }
    for (int i = 0; i < 6; ++i) *dst[i] = (pattern & (0x20 >> i)) ? Clip(pred[i] + h->samples[i][0]) : pred[i];
}

// The prediction of a non-intra macroblock of the current picture's type.
void Predict(MPV h, int32_t kind) {
    const MpvDecodeRequest& r = h->request;
    if (h->picture_type != 3) {
        PredictDir(h, h->fwd, r.forward, false);
        return;
    }
    if (kind & kMbForward) PredictDir(h, h->fwd, r.forward, false);
    if (kind & kMbBackward) PredictDir(h, h->bwd, r.backward, (kind & kMbForward) != 0);
}

void StepPosition(MPV h) {
    if (++h->col >= h->atr.mb_width) {
        h->col = 0;
        ++h->row;
    }
}

// Macroblocks address - count + 1 .. address - 1 repeat their prediction without residual.
void SkipMacroblocks(MPV h, int32_t count) {
    const int32_t save_row = h->row, save_col = h->col, mbw = h->atr.mb_width;
    int32_t a = h->addr - count;
    h->row = a / mbw;
    h->col = a % mbw;
    for (int32_t i = 0; i < count; ++i) {
        if (a >= 0) {
            if (h->reduced)
                PredictReduced(h, h->picture_type == 3 ? h->pred_kind : kMbForward, 0, h->picture_type != 3);
            else if (h->picture_type == 3) Predict(h, h->pred_kind);
            else {
                Motion zero = h->fwd;
                zero.vec_h = zero.vec_v = 0;
                PredictDir(h, zero, h->request.forward, false);
            }
        }
        ++a;
        StepPosition(h);
    }
    h->row = save_row;
    h->col = save_col;
}

// --- concealment ---

void SpatialFill(MPV h, int32_t a) {
    const int32_t mbw = h->atr.mb_width, row = a / mbw, col = a % mbw;
    const MpvPicture& p = h->cur;
    uint8_t* planes[3] = {p.y, p.cb, p.cr};
    for (int plane = 0; plane < 3; ++plane) {
        const int size = plane == 0 ? 16 : 8;
        const int32_t pitch = plane == 0 ? p.pitch_y : p.pitch_c;
        uint8_t* base = planes[plane] + row * size * pitch + col * size;
        for (int y = 0; y < size; ++y) {
            uint8_t* line = base + y * pitch;
            if (row > 0) std::memcpy(line, base - pitch, size);
            else if (col > 0) std::memset(line, line[-1], size);
            else std::memset(line, plane == 0 ? 16 : 128, size);
        }
    }
}

void Mark(MPV h, int32_t a) {
    const int32_t mbw = h->atr.mb_width;
    uint8_t* base = h->cur.cb + (a / mbw) * 8 * h->cur.pitch_c + (a % mbw) * 8;
    for (int y = 0; y < 8; ++y)
        for (int g = 0; g < 2; ++g) {
            uint8_t* q = base + y * h->cur.pitch_c + 4 * g;
            const uint32_t d = byte_order::ReadLe32(q);
            const uint32_t v = (((d >> 1) ^ 0xEEEEEEEEu) & 0x7F7F7F7Fu) + (d & 0xDCDCDCDCu);
            byte_order::WriteLe32(q, v);
        }
}

// Reduced-size decoding conceals by its temporal form only: neither the spatial
// fill nor the mark.
void Repair(MPV h, int32_t from, int32_t to) {  // [from, to]
    const int32_t mode = h->cond[12];
    if (mode == 1 || mode == 3) {
        if (h->picture_type == 1 && h->pictures_decoded == 0) {
            if (!h->reduced)
                for (int32_t a = from; a <= to; ++a) SpatialFill(h, a);
        } else if (h->request.forward.y != nullptr || h->picture_type == 3) {
            const Motion fwd = h->fwd, bwd = h->bwd;
            const int32_t type = h->picture_type, addr = h->addr, row = h->row, col = h->col;
            h->fwd.vec_h = h->fwd.vec_v = h->bwd.vec_h = h->bwd.vec_v = 0;
            if (type == 1) h->picture_type = 2;
            h->addr = to + 1;
            SkipMacroblocks(h, to - from + 1);
            h->fwd = fwd;
            h->bwd = bwd;
            h->picture_type = type;
            h->addr = addr;
            h->row = row;
            h->col = col;
        }
    }
    if ((mode == 2 || mode == 3) && !h->reduced)
        for (int32_t a = from; a <= to; ++a) Mark(h, a);
}

void Conceal(MPV h) {
    const int32_t current = h->addr;
    if (h->first_seen == -1) h->first_seen = current;
    if (h->highest_seen != -1 && h->highest_seen + 1 < current && h->cond[12] != 0)
        Repair(h, h->highest_seen, std::min(current - 1, h->last_addr));
    h->highest_seen = std::max(h->highest_seen, current);
}

// --- blocks ---

int32_t DequantIntra(int32_t level, int32_t w, int32_t q) {
    int32_t m = (2 * level * w * q) >> 4;
    if (m != 0) m = (m - 1) | 1;
    return m;
}
int32_t DequantNonIntra(int32_t level, int32_t w, int32_t q) {
    int32_t m = ((2 * level + 1) * w * q) >> 4;
    if (m != 0) m = (m - 1) | 1;
    return m;
}

// Decodes one block's coefficients into the pipeline's coefficient block; the
// result is 0 when only the dc term can be nonzero.
template <bool kFloat>
int32_t DecodeBlock(MPV h, int index, bool intra) {
    const MpvVlcTables& t = mpv_VlcTables();
    Bits& b = h->bits;
    const uint8_t* scan = kFloat ? g_lib.scan1 : g_lib.scan2;
    const float* factor = dct_FloatFactors();
    int16_t* icoef = h->icoef[index];
    float* fcoef = h->fcoef[index];
    auto store = [&](int pos, int32_t value) {
        if constexpr (kFloat) fcoef[pos] = static_cast<float>(value) * factor[pos];
        else icoef[pos] = static_cast<int16_t>(value);
    };
    const uint8_t* matrix = intra ? h->intra_matrix : h->non_intra_matrix;
    int32_t idx = -1, last = 0, count = 0, first_pos = 0;
    if (intra) {
        const int component = index < 4 ? 0 : index - 3;
        const bool wide = h->idcprec == 3;
        const MpvVlcTable& table =
            component == 0 ? (wide ? t.dc_luma11 : t.dc_luma) : (wide ? t.dc_chroma11 : t.dc_chroma);
        const MpvVlc& e = table.Look(b.Peek32());
        b.pos += e.length;
        const int32_t size = e.value;
        int32_t diff = 0;
        if (size > 0) {
            const int32_t v = static_cast<int32_t>(b.Get(size));
            diff = (v >> (size - 1)) ? v : v - (1 << size) + 1;
        }
        h->dc_pred[component] += wide ? diff : diff * 8;
        if constexpr (kFloat) fcoef[0] = static_cast<float>(h->dc_pred[component]) * 0.125f;
        else icoef[0] = static_cast<int16_t>(h->dc_pred[component]);
        idx = 0;
        if (h->picture_type == 4 && !wide) return 0;
    } else {
        if constexpr (kFloat) std::fill(fcoef, fcoef + 64, 0.0f);
        else std::fill(icoef, icoef + 64, int16_t{0});
    }
    const MpvCoefFast* fast = t.coef_fast;
    const int32_t quant = h->quant;
    bool first = !intra;
    for (;;) {
        const uint32_t peek = b.Peek32();
        int32_t run, level;
        bool negative;
        if (first && (peek >> 31)) {
            run = 0;
            level = 1;
            negative = (peek >> 30) & 1;
            b.pos += 2;
        } else if (peek >= 0x04000000u) {  // a code of 8 bits or fewer, or the escape
            const MpvCoefFast e = fast[peek >> 22];
            if (e.run >= 0) {
                run = e.run;
                negative = e.level < 0;
                level = negative ? -e.level : e.level;
                b.pos += e.length;
            } else if (e.run == kMpvCoefFastEob) {
                b.pos += 2;
                break;
            } else {
                b.pos += 6;
                run = static_cast<int32_t>(b.Get(6));
                int32_t byte = static_cast<int32_t>(b.Get(8));
                if (byte == 0) byte = static_cast<int32_t>(b.Get(8));
                else if (byte == 0x80) byte = static_cast<int32_t>(b.Get(8)) - 256;
                else if (byte > 127) byte -= 256;
                negative = byte < 0;
                level = negative ? -byte : byte;
            }
        } else {
            const MpvVlc& e = t.coef.entries[peek >> 16];
            if (e.length == 0) {
                h->resync = 1;  // no valid code
                break;
            }
            run = e.value & 0xFF;
            level = e.value >> 8;
            negative = (peek >> (31 - e.length)) & 1;
            b.pos += e.length + 1;
        }
        idx += run + 1;
        if (idx > 63 || (level == 0 && !first)) {
            h->resync = 1;
            break;
        }
        first = false;
        const int32_t w = matrix[kMpvZigzag[idx]];
        const int32_t m = intra ? DequantIntra(level, w, quant) : DequantNonIntra(level, w, quant);
        const int pos = scan[idx];
        store(pos, negative ? -m : m);
        last = pos;
        if (count++ == 0) first_pos = pos;
        if (b.Overrun()) {
            h->resync = 1;
            break;
        }
    }
    if (intra) return count == 0 ? 0 : -last;
    return count == 1 ? first_pos : -last;
}

void DecodeBlocks(MPV h, bool intra, int32_t pattern) {
    const bool flt = h->pipeline == 1;
    if (intra) {
        if (flt) std::memset(h->fcoef, 0, sizeof h->fcoef);
        else std::memset(h->icoef, 0, sizeof h->icoef);
    }
    for (int i = 0; i < 6; ++i) {
        if (!(pattern & (0x20 >> i))) continue;
        if (flt) {
            const int32_t r = DecodeBlock<true>(h, i, intra);
            if (h->reduced) {
                // The prescaled coefficient 0 is the block's mean: rounded, halves away from zero.
                const float v = h->fcoef[i][0];
                h->samples[i][0] = static_cast<int16_t>(std::clamp(v >= 0 ? v + 0.5f : v - 0.5f, -32768.0f, 32767.0f));
            } else {
                g_lib.fidct(h->fcoef[i], h->samples[i], r & 0xFF);
            }
        } else {
            const int32_t r = DecodeBlock<false>(h, i, intra);
            if (h->reduced) dct_IdctDcPoint(h->icoef[i], h->samples[i]);
            else g_lib.idct(h->icoef[i], h->samples[i], r);
        }
    }
}

// Decodes one motion vector component into the record.
bool DecodeVector(MPV h, Motion& m, bool vertical) {
    const MpvVlc& e = mpv_VlcTables().motion.Look(h->bits.Peek32());
    if (e.length == 0) return false;
    h->bits.pos += e.length;
    const int32_t code = e.value;
    int32_t& pred = vertical ? m.pred_v : m.pred_h;
    int32_t& vec = vertical ? m.vec_v : m.vec_h;
    if (code != 0) {
        int32_t delta = code;
        if (m.r_size > 0) {
            const int32_t r = static_cast<int32_t>(h->bits.Get(m.r_size));
            const int32_t magnitude = (std::abs(code) - 1) * m.f + r + 1;
            delta = code < 0 ? -magnitude : magnitude;
        }
        pred = mpv_WrapVector(pred, delta, m.f_code);
    }
    vec = pred;
    if (m.full_pel) vec = pred * 2;
    return true;
}

// Decodes one slice starting at the front of the data line.
void DecodeSlice(MPV h, SJ sj) {
    const MpvVlcTables& t = mpv_VlcTables();
    SjChunk c;
    SJ_GetChunk(sj, kSjLineData, kSjAll, &c);
    Bits& b = h->bits;
    b = Bits{c.data, c.length, 0};
    const int32_t vertical = static_cast<int32_t>(b.Get(32) & 0xFF);
    const int32_t mbw = h->atr.mb_width;
    const int type = h->picture_type;
    h->row = vertical - 1;
    h->addr = mbw * h->row - 1;
    h->col = -1;
    h->quant = static_cast<int32_t>(b.Get(5));
    h->fwd.Clear();
    h->bwd.Clear();
    h->dc_pred[0] = h->dc_pred[1] = h->dc_pred[2] = 1024;
    while (!b.Overrun() && b.Get(1) == 1) b.pos += 8;
    bool first_mb = true, refetched = false;
    int32_t countdown = h->progress_interval;
    while (!b.Overrun() && h->stop.load(std::memory_order_relaxed) == 0) {
        if ((b.Peek32() >> 9) == 0) break;  // a start code follows
        int32_t increment = 0;
        bool valid = true;
        for (;;) {
            const MpvVlc& e = t.mba.Look(b.Peek32());
            if (e.length == 0) {
                valid = false;
                break;
            }
            b.pos += e.length;
            if (e.value == kMpvMbaStuffing) continue;
            if (e.value == kMpvMbaEscape) {
                increment += 33;
                continue;
            }
            increment += e.value;
            break;
        }
        if (!valid) break;
        const int32_t previous = h->addr;
        h->addr += increment;
        if (h->addr > h->last_addr) {
            h->addr = previous;
            break;
        }
        h->row = h->addr / mbw;
        h->col = h->addr % mbw;
        if ((type == 2 || type == 3) && !first_mb && increment > 1) {
            SkipMacroblocks(h, increment - 1);
            h->dc_pred[0] = h->dc_pred[1] = h->dc_pred[2] = 1024;
            if (type == 2) h->fwd.Clear();
            h->highest_seen = h->addr - 1;
        }
        first_mb = false;
        if (type != 4) Conceal(h);
        const MpvVlcTable& types = type == 1 ? t.type_i : type == 2 ? t.type_p : type == 3 ? t.type_b : t.type_d;
        const MpvVlc& te = types.Look(b.Peek32());
        if (te.length == 0) break;
        b.pos += te.length;
        const int32_t flags = te.value;
        h->mb_type = flags;
        if (flags & kMbQuant) h->quant = static_cast<int32_t>(b.Get(5));
        if (type == 2 || type == 3) {
            if (flags & kMbForward) {
                if (!DecodeVector(h, h->fwd, false) || !DecodeVector(h, h->fwd, true)) break;
            } else if (type == 2) {
                h->fwd.Clear();
            }
            if (type == 3 && (flags & kMbBackward)) {
                if (!DecodeVector(h, h->bwd, false) || !DecodeVector(h, h->bwd, true)) break;
            }
        }
        int32_t pattern = 0;
        if (flags & kMbPattern) {
            const MpvVlc& e = t.cbp.Look(b.Peek32());
            if (e.length == 0) break;
            b.pos += e.length;
            pattern = e.value;
        }
        if (flags & kMbIntra) {
            DecodeBlocks(h, true, 0x3F);
            if (h->reduced) StoreIntraReduced(h);
            else StoreBlocks(h, 0x3F, false);
            if (type == 3) {
                h->fwd.Clear();
                h->bwd.Clear();
            }
        } else {
            if (pattern != 0) DecodeBlocks(h, false, pattern);
            const int32_t kind = type == 3 ? flags & (kMbForward | kMbBackward) : kMbForward;
            if (type == 3) h->pred_kind = kind;
            if (h->reduced) {
                PredictReduced(h, kind, pattern, false);
            } else {
                Predict(h, kind);
                if (pattern != 0) StoreBlocks(h, pattern, true);
            }
            h->dc_pred[0] = h->dc_pred[1] = h->dc_pred[2] = 1024;
        }
        if (type == 4 && b.Get(1) == 0) break;
        if (h->resync) break;
        if (--countdown <= 0) {
            countdown = h->progress_interval;
            if (h->progress_fn != nullptr) h->progress_fn(h->progress_user);
        }
        // Near the end of what the chunk shows (a ring joint shows data only up to
        // its wrap and its extra area), give the rest back and take the chunk again:
        // the joint may now present more of the slice in one piece.
        const int32_t read = static_cast<int32_t>(b.pos >> 3);
        if (c.length - read <= kRefetchBytes && read > 0 && !b.Overrun()) {
            Consume(sj, c, read);
            SJ_GetChunk(sj, kSjLineData, kSjAll, &c);
            refetched = true;
            b.data = c.data;
            b.size = c.length;
            b.pos &= 7;
        }
    }
    // Return what was read, the partial byte included (at least the slice's start
    // code while the chunk still begins with it).
    const int32_t used = std::min(c.length, static_cast<int32_t>((b.pos + 7) / 8));
    Consume(sj, c, refetched ? used : std::max(used, std::min(c.length, 4)));
}

// --- slice rows over worker threads ---
//
// Each parallel picture is scanned for its slice rows first (a row opens where a
// slice's vertical position differs from the one before). The rows are then
// handed out one at a time, under the module lock, to the workers and the calling
// thread; each decodes a row on its own copy of the handle (records 1 to 3 of the
// handle's four) from its own read view of the scanned bytes, which it never
// consumes, into the shared output planes. The calling thread waits for every
// worker, consumes the scanned bytes from the real joint and conceals the gaps
// between the rows. Every thread writes only the macroblocks of its own rows
// and reads only the references and the input, so the planes do not depend on
// who decoded what.

constexpr int32_t kMtRows = 150;
constexpr int32_t kMtContexts = 32;
constexpr int32_t kMtWorkers = 3;
constexpr int32_t kMtNoProcessor = 32;

struct MtRow {
    int32_t offset;  // of the row's first slice start code in the scanned bytes
    int32_t limit;   // the last macroblock the row may write: the next row's start - 1
    int32_t errors, passed, clamps;
    int32_t first, highest;  // macroblocks the row's concealment tracker saw (-1: none)
    int32_t pred_kind;       // the B prediction kind the row ended with
    int32_t by_caller;
};

struct MtContext {
    int32_t in_use;
    std::atomic<int32_t> stop;
    int32_t next;     // the next row to hand out (under the module lock)
    int32_t handout;  // rows that may be handed out
    int32_t found;
    const uint8_t* data;  // the scanned bytes
    int32_t size;
    int32_t pred_kind;  // the handle's at the picture's start: every row starts with it
    MpvMtProbe probe;
    MtRow rows[kMtRows];
};

struct MtJob {
    MtContext* ctx;
    MpvHandle* h;
};

struct MtWorker {
    alignas(8) uint8_t area[kDlgWorkSize];
    DLG dlg;
    int32_t request;    // of the job in flight (-1: none)
    int32_t processor;  // from the mask (kMtNoProcessor: none; the worker is not used)
    int32_t priority;   // as created
    MtJob job;
};

struct MtModule {
    int32_t starts;
    int32_t processors;  // 0: the machine's
    alignas(8) uint8_t lock_area[kCriCrsWorkSize];
    CRICRS lock;  // null while the workers are not there
    int32_t created;
    int32_t with_settings;
    MpvMtSetting settings[kMtWorkers];
    MtWorker workers[kMtWorkers];
    MtContext contexts[kMtContexts];
} g_mt;

int32_t Processors() {
    if (g_mt.processors > 0) return g_mt.processors;
    const unsigned n = std::thread::hardware_concurrency();
    return n == 0 ? 1 : static_cast<int32_t>(std::min(n, 64u));
}

// At every MPV_Init (a new layout frees every handle, so every context); the
// workers are made once while there is more than one processor.
void MtStart() {
    ++g_mt.starts;
    for (MtContext& c : g_mt.contexts) c.in_use = 0;
    if (Processors() <= 1 || g_mt.lock != nullptr) return;
    g_mt.lock = CRICRS_Create(g_mt.lock_area, sizeof g_mt.lock_area);
    if (g_mt.lock == nullptr) return;
    DLG_Init();
    g_mt.created = 0;
    for (MtWorker& w : g_mt.workers) {
        w.dlg = DLG_Create(w.area, sizeof w.area);
        if (w.dlg == nullptr) {
            g_lib.err.Report(kMpvErrWorker);
            break;
        }
        w.request = -1;
        w.processor = kMtNoProcessor;
        w.priority = DLG_GetPriority(w.dlg);
        ++g_mt.created;
    }
}

void MtFinish() {
    if (g_mt.starts == 0 || --g_mt.starts > 0 || g_mt.lock == nullptr) return;
    for (int32_t k = g_mt.created - 1; k >= 0; --k) {
        DLG_Destroy(g_mt.workers[k].dlg);
        g_mt.workers[k].dlg = nullptr;
    }
    g_mt.created = 0;
    CRICRS_Destroy(g_mt.lock);
    g_mt.lock = nullptr;
    DLG_Finish();
    for (MtContext& c : g_mt.contexts) c.in_use = 0;
}

MtContext* TakeContext() {
    if (Processors() <= 1 || g_mt.lock == nullptr) return nullptr;
    for (MtContext& c : g_mt.contexts) {
        if (c.in_use) continue;
        c.in_use = 1;
        c.stop.store(0);
        c.next = c.handout = c.found = 0;
        c.probe = MpvMtProbe{};
        return &c;
    }
    g_lib.err.Report(kMpvErrNoMtContext);
    return nullptr;
}

// Worker k takes the k-th set bit of the mask, among at most (processors - 1) bits
// (the workers serve every handle: each picture applies its handle's mask).
void ApplyMask(int32_t mask) {
    int32_t left = Processors() - 1, bit = 0;
    for (MtWorker& w : g_mt.workers) {
        w.processor = kMtNoProcessor;
        for (; bit < 32 && left > 0; ++bit) {
            if ((static_cast<uint32_t>(mask) >> bit) & 1u) {
                w.processor = bit++;
                --left;
                break;
            }
        }
        if (w.dlg != nullptr && w.processor != kMtNoProcessor) DLG_SetAffinity(w.dlg, 1u << w.processor);
    }
}

void ApplySettings() {
    for (int32_t k = 0; k < g_mt.with_settings && k < g_mt.created; ++k) {
        const MpvMtSetting& s = g_mt.settings[k];
        MtWorker& w = g_mt.workers[k];
        DLG_SetAffinity(w.dlg, s.affinity == kMpvMtAsCreated ? 0xFFFFFFFFu : static_cast<uint32_t>(s.affinity));
        DLG_SetPriority(w.dlg, s.priority == kMpvMtAsCreated ? w.priority : s.priority);
    }
}

// A read view of the scanned bytes from one row on: a joint whose data line is
// the rest of them. What a row decoder consumes only moves the view.
struct MtView {
    SjObject base;
    const uint8_t* data;
    int32_t size, pos;
};
MtView* AsView(SJ sj) { return reinterpret_cast<MtView*>(sj); }
void ViewDestroy(SJ) {}
const uint8_t* ViewId(SJ) { return nullptr; }
void ViewReset(SJ sj) { AsView(sj)->pos = 0; }
void ViewGet(SJ sj, int32_t line, int32_t nbyte, SjChunk* chunk) {
    MtView* v = AsView(sj);
    const int32_t n = std::min(nbyte, v->size - v->pos);
    if (line != kSjLineData || n <= 0) return;
    chunk->data = const_cast<uint8_t*>(v->data + v->pos);
    chunk->length = n;
    v->pos += n;
}
void ViewUnget(SJ sj, int32_t line, SjChunk* chunk) {
    MtView* v = AsView(sj);
    if (line == kSjLineData && chunk->length > 0 && chunk->length <= v->pos &&
        chunk->data == v->data + v->pos - chunk->length)
        v->pos -= chunk->length;
}
void ViewPut(SJ, int32_t, SjChunk*) {}
int32_t ViewAmount(SJ sj, int32_t line) { return line == kSjLineData ? AsView(sj)->size - AsView(sj)->pos : 0; }
int32_t ViewTest(SJ sj, int32_t line, int32_t nbyte, int32_t* length) {
    const int32_t n = line == kSjLineData ? std::clamp(nbyte, 0, ViewAmount(sj, line)) : 0;
    if (length != nullptr) *length = n;
    return n == nbyte ? 1 : 0;
}
void ViewErr(SJ, SjErrorFunc, void*) {}
const SjInterface kViewInterface = {{nullptr, nullptr, nullptr},
                                    ViewDestroy,
                                    ViewId,
                                    ViewReset,
                                    ViewGet,
                                    ViewUnget,
                                    ViewPut,
                                    ViewAmount,
                                    ViewTest,
                                    ViewErr};

// One row: its slices while they keep the row's vertical position, on a fresh
// concealment tracker; the row ends at the picture's last macroblock, a stop, a
// failing seek or another start code.
void DecodeRow(MtContext* ctx, MPV h, int32_t index) {
    MtRow& row = ctx->rows[index];
    MtView view{{&kViewInterface}, ctx->data + row.offset, ctx->size - row.offset, 0};
    SJ sj = &view.base;
    const int32_t errors0 = h->errors, passed0 = h->passed, clamps0 = h->clamp_count;
    // A slice that would run into the next row's macroblocks ends there, as at the
    // picture's end: no two threads write the same macroblock, whatever the stream.
    const int32_t last = h->last_addr;
    h->last_addr = row.limit;
    h->first_seen = h->highest_seen = -1;
    h->addr = -1;
    h->pred_kind = ctx->pred_kind;
    int32_t vertical = -1;
    for (;;) {
        if (Seek(h, sj, 0xFF) != 0) break;
        SjChunk c;
        SJ_GetChunk(sj, kSjLineData, kSjAll, &c);
        const int32_t v = c.length >= 4 && (MPV_GetStartCodeType(c.data) & kClassSlice) ? c.data[3] : -1;
        GiveBack(sj, c);
        if (v < 0 || (vertical >= 0 && v != vertical)) break;
        vertical = v;
        DecodeSlice(h, sj);
        if (h->addr >= h->last_addr || h->stop.load() != 0 || ctx->stop.load() != 0) break;
    }
    if (h->resync) {  // the row's last slice met an error: it counts here
        h->resync = 0;
        ++h->resync_count;
        ++h->errors;
        if (h->cond[1] != 0) ++h->passed;
    }
    const int32_t clamps = h->clamp_count - clamps0;
    row.errors = h->errors - errors0 + clamps;
    row.passed = h->passed - passed0 + (h->cond[1] != 0 ? clamps : 0);
    row.clamps = clamps;
    row.first = h->first_seen;
    row.highest = h->highest_seen;
    row.pred_kind = h->pred_kind;
    h->last_addr = last;
}

// Takes rows until none is left or the context stops.
void RunRows(MtContext* ctx, MPV h, int32_t caller) {
    while (ctx->stop.load() == 0) {
        int32_t index = -1;
        CRICRS_Enter(g_mt.lock);
        if (ctx->next < ctx->handout) index = ctx->next++;
        CRICRS_Leave(g_mt.lock);
        if (index < 0) break;
        DecodeRow(ctx, h, index);
        ctx->rows[index].by_caller = caller;
    }
}

void RowJob(void* argument) {
    const MtJob* job = static_cast<const MtJob*>(argument);
    RunRows(job->ctx, job->h, 0);
}

// Worker k's copy of the handle: every per-thread state its own, no error slot,
// no context.
void MakeCopy(MpvHandle* copy, MPV h) {
    std::memcpy(static_cast<void*>(copy), static_cast<const void*>(h), sizeof(MpvHandle));
    new (&copy->stop) std::atomic<int32_t>(h->stop.load());
    copy->state = 0;
    copy->err = ErrSlot{};
    copy->mt = nullptr;
    copy->resync = 0;
}

// Conceals from `from` (included) up to `to` on the handle, as the tracker would
// on reaching `to` with `from` the highest macroblock seen.
void ConcealRange(MPV h, int32_t from, int32_t to, int32_t pred_kind) {
    const int32_t mbw = std::max(h->atr.mb_width, 1);
    h->highest_seen = from;
    h->addr = to;
    h->row = to / mbw;
    h->col = to % mbw;
    h->pred_kind = pred_kind;
    Conceal(h);
}

// The parallel decoding of one picture: false when it did not run (no context,
// mask 0, or a picture the calling thread must decode alone), and the picture is
// then decoded on the calling thread.
bool TryParallel(MPV h, SJ sj, int32_t* slices) {
    MtContext* ctx = h->mt;
    if (ctx == nullptr || g_mt.lock == nullptr || ctx->in_use == 0) return false;
    MpvMtProbe& probe = ctx->probe;
    probe = MpvMtProbe{};
    const int32_t mask = h->cond[13];
    ApplyMask(mask);
    for (int32_t k = 0; k < kMtWorkers; ++k) probe.processors[k] = g_mt.workers[k].processor;
    if (mask == 0 || mask == kMpvMtAsCreated) return false;
    // The spatial fill of a handle's first picture copies from the rows above it;
    // an error left from the last picture is counted (or ends this one) by the
    // calling thread's first search.
    if (h->picture_type == 1 && h->pictures_decoded == 0 && (h->cond[12] == 1 || h->cond[12] == 3) && !h->reduced)
        return false;
    if (h->resync) return false;
    ApplySettings();

    // The scan, on the bytes the joint shows in one piece; a picture that goes on
    // past them (a ring's wrap) decodes on the calling thread.
    SjChunk c{nullptr, 0};
    SJ_Lock();
    SJ_GetChunk(sj, kSjLineData, kSjAll, &c);
    GiveBack(sj, c);
    const int32_t total = SJ_GetNumData(sj, kSjLineData);
    SJ_Unlock();
    if (c.length < 4) return false;
    int32_t found = 0, errors = 0, count = 0, end = -1, vertical = -1, pos = 0;
    const int32_t mbw = h->atr.mb_width;
    bool full = false;
    while (end < 0) {
        const uint8_t* p = MPV_SearchStartCode(c.data + pos, c.length - pos, 0xFF);
        if (p == nullptr) {
            if (total > c.length) return false;
            end = c.length;
            break;
        }
        const int32_t at = static_cast<int32_t>(p - c.data);
        if (!(ClassOf(p[3]) & kClassSlice)) {
            end = at;
            break;
        }
        // Past the last row the scan only looks for the picture's end, so that the
        // rest of it is consumed with it (and concealed). A slice above the one
        // before it ends the rows, as it ends the picture on one thread.
        if (!full && p[3] != vertical) {
            if (found > 0 && p[3] > vertical) ctx->rows[found - 1].limit = std::min(mbw * (p[3] - 1) - 1, h->last_addr);
            if (found == kMtRows || p[3] < vertical) {
                ++errors;
                full = true;
            } else {
                ctx->rows[found++] = MtRow{at, h->last_addr, 0, 0, 0, -1, -1, 0, 0};
                vertical = p[3];
            }
        }
        if (!full) ++count;
        pos = at + 4;
    }
    if (found == 0) return false;
    probe.ran = 1;
    probe.entries = found;
    probe.scan_errors = errors;
    ctx->data = c.data;
    ctx->size = c.length;
    ctx->pred_kind = h->pred_kind;
    CRICRS_Enter(g_mt.lock);
    ctx->found = found;
    ctx->handout = found;
    ctx->next = ctx->stop.load() != 0 ? kMtRows : 0;
    CRICRS_Leave(g_mt.lock);

    const int32_t errors0 = h->errors, passed0 = h->passed, clamps0 = h->clamp_count;
    const int32_t index = static_cast<int32_t>((reinterpret_cast<uint8_t*>(h) - g_lib.first) / kRecordStride);
    probe.threads = 1;
    for (int32_t k = 0; k < g_mt.created; ++k) {
        MtWorker& w = g_mt.workers[k];
        w.request = -1;
        if (w.processor == kMtNoProcessor) continue;
        MpvHandle* copy = Record(index + 1 + k);
        MakeCopy(copy, h);
        w.job = MtJob{ctx, copy};
        w.request = DLG_Execute(w.dlg, RowJob, &w.job);
        if (w.request > 0) ++probe.threads;
    }
    RunRows(ctx, h, 1);
    const bool stopped = ctx->stop.load() != 0 || h->stop.load() != 0;
    for (int32_t k = 0; k < g_mt.created; ++k) {
        MtWorker& w = g_mt.workers[k];
        if (w.request <= 0) continue;
        if (stopped) w.job.h->stop.store(1);
        DLG_Complete(w.dlg, w.request);
        w.request = -1;
    }
    SkipBytes(sj, end);

    int32_t sum_errors = errors, sum_passed = 0, sum_clamps = 0;
    for (int32_t i = 0; i < found; ++i) {
        const MtRow& row = ctx->rows[i];
        sum_errors += row.errors;
        sum_passed += row.passed;
        sum_clamps += row.clamps;
        probe.rows_by_caller += row.by_caller;
    }
    if (!stopped) {
        int32_t prev = -1, kind = ctx->pred_kind;
        for (int32_t i = 0; i < found; ++i) {
            const MtRow& row = ctx->rows[i];
            if (prev + 1 < row.first) ConcealRange(h, prev, row.first, kind);
            if (row.highest > prev) {
                prev = row.highest;
                kind = row.pred_kind;
            }
        }
        if (prev < h->last_addr) ConcealRange(h, prev, h->last_addr + 1, kind);
    }
    h->errors = errors0 + sum_errors;
    h->passed = passed0 + sum_passed;
    h->clamp_count = clamps0 + sum_clamps;
    *slices = count;
    return true;
}

}  // namespace

int32_t mpv_DequantIntra(int32_t level, int32_t w, int32_t q) { return DequantIntra(level, w, q); }
int32_t mpv_DequantNonIntra(int32_t level, int32_t w, int32_t q) { return DequantNonIntra(level, w, q); }

int32_t mpv_WrapVector(int32_t prediction, int32_t delta, int32_t f_code) {
    const int32_t shift = 28 - f_code;
    return static_cast<int32_t>(static_cast<uint32_t>(prediction + delta) << shift) >> shift;
}

// --- library and handles ---

int32_t MPV_Init(int32_t records, void* work) {
    if (records <= 0 || records % 4 != 0 || work == nullptr) {
        g_lib.err.Report(kMpvErrBadRecordCount);
        return kMpvErrBadRecordCount;
    }
    uint8_t rebuilt[256];
    BuildStartCodeClasses(rebuilt);
    if (std::memcmp(rebuilt, kStartCodeClass, sizeof rebuilt) != 0) {
        g_lib.err.Report(kMpvErrStartCodeTable);
        return kMpvErrStartCodeTable;
    }
    uint8_t* start = reinterpret_cast<uint8_t*>((reinterpret_cast<uintptr_t>(work) + 127) & ~uintptr_t{127});
    std::memset(start, 0, static_cast<size_t>(records + 1) * kMpvRecordBytes);
    g_lib.records = records;
    g_lib.first = start;
    std::memcpy(g_lib.defaults, kDefaultCond, sizeof g_lib.defaults);
    MtStart();
    // The transform module's errors reach the global slot with their own codes.
    DCT_SetErrFn([](void*, int32_t code) { g_lib.err.Report(code); }, nullptr);
    (void)DCT_GetBanner();
    for (int i = 0; i < 64; ++i) {
        g_lib.scan2[i] = kMpvZigzag[i];
        const int pos = DctInterleavedPos(kMpvZigzag[i]);
        if (pos < 0 || pos > 255) dct_CallErrFn(kDctErrBadPosition);
        g_lib.scan1[i] = static_cast<uint8_t>(pos);
    }
    dct_InitBasis();
    g_lib.idct = dct_SelectIdct(cft_IsSse2() == 1);
    g_lib.fidct = dct_SelectIdctFlt(cft_IsSse() == 1);
    g_lib.mc = &mpv_SelectMcTable();
    g_lib.store = &mpv_SelectStoreTable();
    (void)mpv_VlcTables();
    (void)dct_FloatFactors();
    for (int32_t i = 0; i < records; i += 4) Record(i)->state = 1;
    if (g_m2.start != nullptr) g_m2.start(128, nullptr, 0);
    return 0;
}

void MPV_Finish() {
    MtFinish();
    if (g_m2.finish != nullptr) g_m2.finish();
}

void mpvm2_Register(const MpvMpeg2Interface* table) { g_m2 = table != nullptr ? *table : MpvMpeg2Interface{}; }

MPV MPV_Create() {
    for (int32_t i = 0; i < g_lib.records; i += 4) {
        MpvHandle* h = Record(i);
        if (h->state != 1) continue;
        std::memset(static_cast<void*>(h), 0, sizeof(MpvHandle));
        new (&h->stop) std::atomic<int32_t>(0);
        std::memcpy(h->cond, g_lib.defaults, sizeof h->cond);
        MpvPicAtr& a = h->atr;
        a.picture_structure = 3;
        a.chroma_format = 1;
        a.reserved64 = a.reserved68 = 1;
        a.reserved80 = a.reserved82 = -1;
        a.bytes84[1] = a.bytes84[2] = a.bytes84[3] = 255;
        a.aspect_ratio = 1;
        for (int k = 2; k <= 9; ++k)
            if (k != 6) a.bytes91[k] = 255;
        std::memcpy(h->intra_matrix, kMpvDefaultIntraMatrix, 64);
        std::memset(h->non_intra_matrix, 16, 64);
        h->progress_interval = 2147483647;
        h->mt = TakeContext();
        h->m2 = g_m2.create != nullptr ? g_m2.create(h) : nullptr;
        h->state = 2;
        return h;
    }
    return nullptr;
}

int32_t MPV_Destroy(MPV mpv) {
    if (!InUse(mpv)) {
        g_lib.err.Report(kErrDestroy);
        return kErrDestroy;
    }
    if (g_m2.destroy != nullptr) g_m2.destroy(mpv->m2);
    mpv->m2 = nullptr;
    if (mpv->mt != nullptr) mpv->mt->in_use = 0;
    mpv->mt = nullptr;
    mpv->state = 1;
    return 0;
}

int32_t MPV_SetCond(MPV mpv, int32_t id, int32_t value) {
    if (id < 0 || id > 15) {
        g_lib.err.Report(kMpvErrBadCondition);
        return kMpvErrBadCondition;
    }
    if (mpv == nullptr) {
        g_lib.defaults[id] = value;
        for (int32_t i = 0; i < g_lib.records; i += 4)
            if (Record(i)->state == 2) Record(i)->cond[id] = value;
        if (g_m2.set_cond != nullptr) g_m2.set_cond(nullptr, id, value);
        return 0;
    }
    if (!InUse(mpv)) {
        g_lib.err.Report(kErrSetCond);
        return kErrSetCond;
    }
    mpv->cond[id] = value;
    if (g_m2.set_cond != nullptr) g_m2.set_cond(mpv->m2, id, value);
    return 0;
}

int32_t MPV_GetCond(MPV mpv, int32_t id, int32_t* value) {
    if (id < 0 || id > 15) {
        g_lib.err.Report(kMpvErrBadCondition);
        return kMpvErrBadCondition;
    }
    if (mpv == nullptr) {
        *value = g_lib.defaults[id];
        return 0;
    }
    if (!InUse(mpv)) {
        g_lib.err.Report(kErrGetCond);
        return kErrGetCond;
    }
    *value = mpv->cond[id];
    return 0;
}

int32_t MPV_SetErrFn(MPV mpv, MpvErrFn fn, void* user) {
    if (mpv == nullptr) {
        g_lib.err.fn = fn;
        g_lib.err.user = user;
        return 0;
    }
    if (!InUse(mpv)) {
        g_lib.err.Report(kErrSetErrFn);
        return kErrSetErrFn;
    }
    mpv->err.fn = fn;
    mpv->err.user = user;
    return 0;
}

int32_t MPV_GetLastError(MPV mpv) { return mpv == nullptr ? g_lib.err.last : mpv->err.last; }

int32_t MPV_SetProgressFn(MPV mpv, int32_t interval, MpvProgressFn fn, void* user) {
    if (!InUse(mpv)) return -1;  // a stale or null handle is not written through
    mpv->progress_interval = interval;
    mpv->progress_fn = fn;
    mpv->progress_user = user;
    if (g_m2.set_progress_fn != nullptr) g_m2.set_progress_fn(mpv->m2, interval, fn, user);
    return 0;
}

int32_t MPV_GetDecStat(MPV, int32_t* a, int32_t* b) {
    *a = 0;
    *b = 0;
    return 0;
}

int32_t MPV_SetUsrDataBuf(MPV mpv, uint8_t* buffer, int32_t size) {
    if (!InUse(mpv)) return -1;
    mpv->usr_buf = buffer;
    mpv->usr_size = buffer != nullptr ? std::max(0, size) : 0;
    mpv->usr_len = 0;
    return 0;
}

int32_t MPV_GetUsrData(MPV mpv, uint8_t** buffer, int32_t* bytes) {
    if (!InUse(mpv)) return -1;
    *buffer = mpv->usr_buf;
    *bytes = mpv->usr_len;
    return 0;
}

int32_t mpv_SetCaptureSlot(MPV mpv, int32_t level, SJ sj, MpvCaptureFn fn, void* user) {
    if (!InUse(mpv) || level < 0 || level > 3) return -1;
    mpv->capture[level].sj = sj;
    mpv->capture[level].fn = fn;
    mpv->capture[level].user = user;
    return 0;
}

int32_t MPV_SkipToPicture(MPV mpv, SJ sj) {
    if (!InUse(mpv)) {
        g_lib.err.Report(kMpvErrSkipNotInUse);
        return kMpvErrSkipNotInUse;
    }
    for (;;) {
        const int32_t cls = FindStart(sj);
        if (cls == 0 || ((cls & 0xCC) == 0 && SkipBytes(sj, 4) < 4)) {
            mpv->err.Report(kMpvErrSkipRanOut);
            return kMpvErrSkipRanOut;
        }
        if (cls & 0xCC) return 0;
    }
}

int32_t MPV_GetStartCodeType(const uint8_t* p) {
    if (p[0] != 0 || p[1] != 0 || p[2] != 1) return 0;
    return ClassOf(p[3]);
}

const uint8_t* MPV_SearchStartCode(const uint8_t* data, int32_t length, int32_t mask) {
    for (int32_t i = 0; i + 3 < length; ++i) {
        if (data[i + 2] > 1) {
            i += 2;
            continue;
        }
        if (data[i] == 0 && data[i + 1] == 0 && data[i + 2] == 1 && (ClassOf(data[i + 3]) & mask)) return data + i;
    }
    return nullptr;
}

const uint8_t* MPV_SearchStartCodeRev(const uint8_t* end, int32_t length, int32_t mask) {
    // The class byte is the 4th byte of a start code and must lie inside the range.
    for (int32_t i = length - 4; i >= 0; --i) {
        const uint8_t* p = end - length + i;
        if (p[0] == 0 && p[1] == 0 && p[2] == 1 && (ClassOf(p[3]) & mask)) return p;
    }
    return nullptr;
}

int32_t MPV_DecodePicAtr(MPV h, SJ sj) {
    if (!InUse(h)) {
        g_lib.err.Report(kErrPicAtr);
        return kErrPicAtr;
    }
    h->usr_len = 0;
    DecideStreamType(h, sj);
    if (h->stream_type == 2) return Mpeg2Headers(h, sj);
    for (;;) {
        const int32_t r = Seek(h, sj, 0xFF);
        if (r != 0) {
            h->err.Report(r);
            return r;
        }
        const int32_t cls = PeekClass(sj);
        if (cls == 0 || (cls & kClassSlice)) return 0;
        int32_t result = 0;
        switch (cls) {
            case kClassEnd: return -2;
            case kClassPicture: result = ReadPicture(h, sj); break;
            case kClassGroup: result = ReadGroup(h, sj); break;
            case kClassSequence: result = ReadSequence(h, sj); break;
            case kClassUser: ReadUserData(h, sj); break;
            case kClassExtension: SkipBytes(sj, 4); break;
            default: break;
        }
        if (result == -3) return -3;  // wait for the rest of the header
    }
}

int32_t MPV_DecodePicAtrMem(MPV h, uint8_t* data, int32_t size, int32_t* consumed) {
    SJ sj = SJMEM_Create(data, size);
    if (sj == nullptr) return -1;
    const int32_t r = MPV_DecodePicAtr(h, sj);
    if (consumed != nullptr) *consumed = size - SJ_GetNumData(sj, kSjLineData);
    SJ_Destroy(sj);
    return r;
}

int32_t MPV_GetPicAtr(MPV h, MpvPicAtr* out) {
    if (!InUse(h)) {
        g_lib.err.Report(kErrPicAtr);
        return kErrPicAtr;
    }
    *out = h->atr;
    if (h->cond[10] != 0) {
        out->width = (h->atr.width + 7) / 8;
        out->height = (h->atr.height + 7) / 8;
        out->mb_width = (out->width + 15) / 16;
        out->mb_height = (out->height + 15) / 16;
    }
    return 0;
}

int32_t MPV_GetBitRate(MPV h, int32_t* out) {
    if (!InUse(h)) {
        g_lib.err.Report(kErrBitRate);
        return kErrBitRate;
    }
    *out = h->bit_rate;
    return 0;
}

int32_t MPV_GetVbvInfo(MPV h, int32_t* buffer_bytes, int32_t* delay, int32_t* occupancy) {
    if (!InUse(h)) {
        g_lib.err.Report(kErrVbvInfo);
        return kErrVbvInfo;
    }
    *buffer_bytes = h->vbv_size * 2048;
    *delay = h->vbv_delay;
    *occupancy =
        h->bit_rate == 0x3FFFF
            ? -1
            : static_cast<int32_t>(static_cast<uint32_t>(h->bit_rate) * static_cast<uint32_t>(h->vbv_delay)) / 1800;
    return 0;
}

int32_t MPV_GetGopFlags(MPV h, int32_t* closed_gop, int32_t* broken_link) {
    if (!InUse(h)) {
        g_lib.err.Report(kErrGopFlags);
        return kErrGopFlags;
    }
    *closed_gop = h->closed_gop;
    *broken_link = h->broken_link;
    return 0;
}

int32_t mpv_ReducedVector(int32_t v) { return ReducedVector(v); }

void MPV_SetProcessorCount(int32_t count) { g_mt.processors = std::max(count, 0); }
int32_t MPV_GetProcessorCount() { return Processors(); }

int32_t MPV_SetMtParams(int32_t count, const MpvMtSetting* settings) {
    const uint32_t n = std::min(static_cast<uint32_t>(count), static_cast<uint32_t>(kMtWorkers));
    g_mt.with_settings = settings != nullptr ? static_cast<int32_t>(n) : 0;
    for (int32_t k = 0; k < g_mt.with_settings; ++k) g_mt.settings[k] = settings[k];
    return 0;
}

int32_t mpv_GetMtProbe(MPV h, MpvMtProbe* out) {
    if (!InUse(h) || out == nullptr) return -1;
    *out = h->mt != nullptr ? h->mt->probe : MpvMtProbe{};
    if (h->mt == nullptr)
        for (int32_t& p : out->processors) p = kMtNoProcessor;
    return 0;
}

int32_t MPV_GetIntraDcPrecision(MPV h) { return InUse(h) ? h->idcprec : 0; }
int32_t MPV_GetClampCount(MPV h) { return InUse(h) ? h->clamp_count : 0; }

int32_t MPV_Stop(MPV h) {
    if (!InUse(h)) {
        g_lib.err.Report(kErrStop);
        return kErrStop;
    }
    h->stop.store(1);
    if (h->stream_type == 2 && g_m2.stop != nullptr) g_m2.stop(h->m2);
    if (MtContext* ctx = h->mt; ctx != nullptr && g_mt.lock != nullptr) {
        ctx->stop.store(1);
        CRICRS_Enter(g_mt.lock);
        ctx->next = kMtRows;
        CRICRS_Leave(g_mt.lock);
    }
    return 0;
}

int32_t MPV_LayoutPlanes(int32_t width, int32_t height, uint8_t* start, MpvPicture* out) {
    const int32_t m = (width + 15) / 16;
    const int32_t pitch_y = (16 * m + 127) / 128 * 128, pitch_c = (8 * m + 127) / 128 * 128;
    const int32_t r = (height + 31) / 32;
    out->y = start;
    out->cb = start + pitch_y * 32 * r;
    out->cr = out->cb + pitch_c * 16 * r;
    out->pitch_y = static_cast<int16_t>(pitch_y);
    out->pitch_c = static_cast<int16_t>(pitch_c);
    return (pitch_y * 32 + pitch_c * 32) * r;
}

namespace {
bool PlanesAcceptable(const MpvPicture& p) {
    auto aligned = [](const void* a) { return a != nullptr && (reinterpret_cast<uintptr_t>(a) & 127) == 0; };
    auto pitch_ok = [](int32_t v) { return v >= 1 && v <= 16384 && v % 128 == 0; };
    return aligned(p.y) && aligned(p.cb) && aligned(p.cr) && p.y != p.cb && p.y != p.cr && p.cb != p.cr &&
           pitch_ok(p.pitch_y) && pitch_ok(p.pitch_c);
}
}  // namespace

int32_t MPV_DecodePicture(MPV h, SJ sj, MpvDecodeRequest* request) {
    if (!InUse(h)) {
        g_lib.err.Report(kErrDecodePicture);
        return kErrDecodePicture;
    }
    if (h->stream_type == 2) {
        if (g_m2.registered == 0 || h->atr.chroma_format != 1) return -1;
        if (g_m2.decode_picture != nullptr) g_m2.decode_picture(h->m2, sj, request);
        return 0;
    }
    const int32_t errors0 = h->errors, passed0 = h->passed;
    h->request = *request;
    h->reduced = h->cond[10] != 0 ? 1 : 0;
    h->reduced_mode = h->cond[5] != 0 ? 4 : -1;
    const int32_t width = h->reduced ? (h->atr.width + 7) / 8 : h->atr.width;
    const int32_t height = h->reduced ? (h->atr.height + 7) / 8 : h->atr.height;
    if (PlanesAcceptable(request->output)) h->cur = request->output;
    else MPV_LayoutPlanes(width, height, request->block, &h->cur);
    h->pipeline = h->cond[11] == 2 ? 2 : 1;
    h->first_seen = h->highest_seen = -1;
    h->addr = -1;
    int32_t slices = 0, result = 0;
    const int32_t clamps0 = h->clamp_count;
    bool complete = false;
    if (h->stop.load() == 0 && h->cur.y != nullptr && TryParallel(h, sj, &slices)) {
        ++h->pictures_decoded;
    } else if (h->stop.load() == 0 && h->cur.y != nullptr) {
        int32_t expected = 0x101;
        for (;;) {
            const int32_t r = Seek(h, sj, 0xFF);
            if (r != 0) {
                h->err.Report(r);
                result = r;
                break;
            }
            SjChunk c;
            SJ_GetChunk(sj, kSjLineData, kSjAll, &c);
            const bool slice = c.length >= 4 && (MPV_GetStartCodeType(c.data) & kClassSlice);
            const int32_t v = slice ? 0x100 + c.data[3] : 0;
            GiveBack(sj, c);
            if (!slice) break;
            if (v < expected) {
                ++h->errors;
                break;
            }
            expected = v;
            ++slices;
            DecodeSlice(h, sj);
            if (h->addr >= h->last_addr) {
                complete = true;
                break;
            }
            if (h->stop.load()) break;
        }
        if (!complete && h->stop.load() == 0 && result == 0) {
            ++h->errors;
            h->addr = h->last_addr + 1;
            h->row = h->atr.mb_height;
            h->col = 0;
            Conceal(h);
        }
        h->errors += h->clamp_count - clamps0;
        ++h->pictures_decoded;
    }
    if (request->attributes != nullptr) {
        // Reduced pictures report their size, but the coded macroblock counts.
        MpvPicAtr a = h->atr;
        a.width = width;
        a.height = height;
        std::memcpy(request->attributes, &a, sizeof a);
    }
    request->errors = h->errors - errors0;
    request->passed = h->passed - passed0;
    request->slices = static_cast<int16_t>(slices);
    return result == -3 ? 0 : result;
}

int64_t MPV_MulDivRound(int64_t a, int64_t b, int64_t c) {
    const bool negative = ((a < 0) != (b < 0)) != (c < 0);
    if (c == 0) return (a < 0) != (b < 0) ? INT64_MIN : INT64_MAX;
    const int64_t ua = a < 0 ? -a : a, ub = b < 0 ? -b : b, uc = c < 0 ? -c : c;
    const int64_t q = (ua * ub + uc / 2) / uc;
    return negative ? -q : q;
}

namespace {
// Reads the repeated-picture pattern of a slice; bit position after it, or -1.
int32_t ReadRepeat(const uint8_t* data, int32_t length, int32_t macroblocks, bool b_picture) {
    if (length < 5 || data[0] != 0 || data[1] != 0 || data[2] != 1 || data[3] != 1) return -1;
    Bits b{data, length, 32};
    b.Get(5);
    if (b.Get(1) != 0) return -1;
    auto kind = [&]() -> bool {
        if (!b_picture) return b.Get(5) == 0x07;  // 001 then two zero motion codes
        const uint32_t peek = b.Peek32();
        if ((peek >> 26) == 0x0B) {  // 0010 11: forward, not coded, zero vector
            b.pos += 6;
            return true;
        }
        if ((peek >> 27) == 0x0B) {  // 010 11: backward, not coded, zero vector
            b.pos += 5;
            return true;
        }
        return false;
    };
    if (b.Get(1) != 1 || !kind()) return -1;
    int32_t r = macroblocks - 1;
    while ((b.Peek32() >> 21) == 0x008 && r > 33) {
        b.pos += 11;
        r -= 33;
    }
    if (r < 1 || r > 33) return -1;
    const MpvVlc& e = mpv_VlcTables().mba.Look(b.Peek32());
    if (e.length == 0 || e.value != r) return -1;
    b.pos += e.length;
    if (!kind()) return -1;
    return static_cast<int32_t>(b.pos);
}
}  // namespace

int32_t MPV_IsEmptyPictureB(const uint8_t* data, int32_t length, int32_t macroblocks) {
    const int32_t bits = ReadRepeat(data, length, macroblocks, true);
    return bits >= 0 && bits <= length * 8 ? 1 : 0;
}

int32_t MPV_IsEmptyPictureP(const uint8_t* data, int32_t length, int32_t macroblocks) {
    const int32_t bits = ReadRepeat(data, length, macroblocks, false);
    if (bits < 0 || bits > length * 8) return 0;
    int32_t at = (bits + 7) / 8;
    for (;;) {
        const uint8_t* p = MPV_SearchStartCode(data + at, length - at, 0xCC);
        if (p == nullptr) return 0;
        const int32_t off = static_cast<int32_t>(p - data);
        const int32_t cls = ClassOf(p[3]);
        if (cls == kClassPicture) {
            if (off + 7 > length) return 0;
            const int32_t three = (p[5] & 3) << 1 | p[6] >> 7;
            if (three != 3) return 0;
        } else if (cls == kClassEnd) {
            return off + 4 <= length ? 1 : 0;
        } else if (cls == kClassGroup) {
            return off + 8 <= length && (p[7] & 0x40) ? 1 : 0;
        } else if (cls != kClassSequence) {
            return 0;
        }
        at = off + 4;
    }
}

int32_t mpv_DecodeBlockForTest(const uint8_t* data, int32_t size, bool intra, int32_t w, int32_t quant, int16_t out[64],
                               int32_t* resync) {
    auto h = std::make_unique<MpvHandle>();
    std::memset(h->intra_matrix, w, 64);
    std::memset(h->non_intra_matrix, w, 64);
    h->quant = quant;
    h->picture_type = intra ? 1 : 2;
    h->dc_pred[0] = h->dc_pred[1] = h->dc_pred[2] = 1024;
    h->bits = Bits{data, size, 0};
    for (int i = 0; i < 64; ++i) g_lib.scan2[i] = kMpvZigzag[i];
    const int32_t r = DecodeBlock<false>(h.get(), 0, intra);
    std::memcpy(out, h->icoef[0], 64 * sizeof(int16_t));
    *resync = h->resync;
    return r;
}
