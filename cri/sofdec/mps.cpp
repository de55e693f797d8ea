#include "cri/sofdec/mps.h"

#include <cstring>

#include "cri/sofdec/sfd_bytes.h"
#include "platform/layout.h"
#include "port/byte_order.h"

namespace {

MpsModule* g_module = nullptr;
MpsHandle* g_handles = nullptr;
const char* g_mpsVersion = nullptr;
constexpr char kMpsBanner[] = "\nCRI MPS/PCx86 Ver.2.068 Build:Apr 12 2010 13:07:56\n";

void RaiseTo(MpsErrSlot* slot, int32_t code) {
    slot->last = code;
    if (code != 0 && slot->fn != nullptr) slot->fn(slot->user, code);
}

void Raise(MPS mps, int32_t code) {
    if (mps != nullptr && mps->state == 2) {
        RaiseTo(&mps->err, code);
    } else if (g_module != nullptr) {
        RaiseTo(&g_module->err, code);
    }
}

bool IsBad(MPS mps) { return mps == nullptr || mps->state != 2; }

// A bit reader bounded by the bytes of one unit.
struct MpsBits {
    const uint8_t* p;
    int32_t length;   // bytes
    int32_t pos = 0;  // bits
    bool Has(int32_t bits) const { return pos + bits <= length * 8; }
    uint32_t Get(int32_t bits) {
        uint32_t v = 0;
        for (int32_t i = 0; i < bits; ++i, ++pos) v = v << 1 | ((p[pos >> 3] >> (7 - (pos & 7))) & 1);
        return v;
    }
    uint32_t Peek(int32_t bits) {
        int32_t save = pos;
        uint32_t v = Get(bits);
        pos = save;
        return v;
    }
};

void Routing(int32_t id, int32_t* kind, int32_t* channel) {
    if (id >= 0xC0 && id <= 0xDF) {
        *kind = kMpsKindAudio;
        *channel = id - 0xC0;
    } else if (id >= 0xE0 && id <= 0xEF) {
        *kind = kMpsKindVideo;
        *channel = id - 0xE0;
    } else if (id == 0xBD) {
        *kind = kMpsKindPrivate;
        *channel = 1;
    } else if (id == 0xBF) {
        *kind = kMpsKindPrivate;
        *channel = 2;
    } else if (id == 0xBE) {
        *kind = kMpsKindPadding;
        *channel = 0;
    } else {
        *kind = kMpsKindOther;
        *channel = 0;
    }
}

// A 33-bit time stamp in groups of 3, 15 and 15 bits, each followed by a marker bit
// (markers are not checked).
int64_t ReadStamp(MpsBits& b) {
    int64_t t = static_cast<int64_t>(b.Get(3)) << 30;
    b.Get(1);
    t |= static_cast<int64_t>(b.Get(15)) << 15;
    b.Get(1);
    t |= b.Get(15);
    b.Get(1);
    return t;
}

// Each unit parser returns its size in bytes, or 0 when it does not fit.
int32_t ParsePack(MPS mps, const uint8_t* p, int32_t length) {
    if (length < 12) return 0;
    MpsBits b{p + 4, 8};
    uint32_t lead = b.Get(4);
    int64_t scr = ReadStamp(b);
    b.Get(1);
    int32_t rate = static_cast<int32_t>(b.Get(22));
    mps->pack.scr_low = static_cast<int32_t>(static_cast<uint32_t>(scr));
    mps->pack.scr_high = static_cast<int32_t>(scr >> 32 & 1);
    mps->pack.mpeg1 = (lead >> 2) == 0 ? 1 : 0;
    mps->pack.mux_rate = rate;
    return 12;
}

int32_t ParseSysHdr(MPS mps, const uint8_t* p, int32_t length) {
    if (length < 12) return 0;
    MpsBits b{p + 4, length - 4};
    MpsSysHdr h;
    MpsSysHdrRecord rec{};
    h.header_length = static_cast<int32_t>(b.Get(16));
    b.Get(1);
    h.rate_bound = rec.rate_bound = static_cast<int32_t>(b.Get(22));
    b.Get(1);
    h.audio_bound = rec.audio_bound = static_cast<uint8_t>(b.Get(6));
    h.fixed = rec.fixed = static_cast<uint8_t>(b.Get(1));
    h.constrained = rec.constrained = static_cast<uint8_t>(b.Get(1));
    h.audio_lock = rec.audio_lock = static_cast<uint8_t>(b.Get(1));
    h.video_lock = rec.video_lock = static_cast<uint8_t>(b.Get(1));
    b.Get(1);
    h.video_bound = rec.video_bound = static_cast<uint8_t>(b.Get(5));
    rec.rate_restriction = static_cast<uint8_t>(b.Get(1));
    rec.reserved = static_cast<uint8_t>(b.Get(7));
    int32_t entries = 0;
    while (true) {
        if (!b.Has(1)) return 0;  // the entry list runs past the data
        if (b.Peek(1) != 1) break;
        if (!b.Has(24)) return 0;
        uint8_t id = static_cast<uint8_t>(b.Get(8));
        b.Get(2);
        uint8_t scale = static_cast<uint8_t>(b.Get(1));
        uint16_t size = static_cast<uint16_t>(b.Get(13));
        if (entries < kMpsSysHdrEntriesKept) rec.entry[entries] = {id, scale, size};
        ++entries;
    }
    rec.entries = entries;
    int32_t size = 4 + b.pos / 8;
    // A stray byte between the header and the next packet is taken with the header.
    if (size + 5 <= length && sfd_StartCodeClass(p + size) == 0 &&
        sfd_StartCodeClass(p + size + 1) == kSfdClassPacket) {
        ++size;
    }
    mps->sys = h;
    if (mps->sys_cb != nullptr) mps->sys_cb(mps->sys_user, &rec);
    return size;
}

int32_t ParsePacket(MPS mps, const uint8_t* p, int32_t length) {
    if (length < 6) return 0;
    MpsPktInf inf = mps->pkt;
    inf.stream_id = p[3];
    Routing(inf.stream_id, &inf.kind, &inf.channel);
    inf.packet_length = byte_order::ReadBe16(p + 4);
    inf.pts_low = inf.pts_high = inf.dts_low = inf.dts_high = -1;
    int32_t header = 6;
    if (inf.stream_id != 0xBF && inf.stream_id != 0xBE) {
        MpsBits b{p + 6, length - 6};
        int32_t stuffing = 0;
        while (stuffing < 16 && b.Has(8) && b.Peek(8) == 0xFF) {
            b.Get(8);
            ++stuffing;
        }
        if (!b.Has(2)) return 0;
        if (b.Peek(2) == 1) {
            if (!b.Has(16)) return 0;
            b.Get(2);
            uint32_t scale = b.Get(1);
            uint32_t size = b.Get(13);
            inf.std_size = static_cast<int32_t>(size * (scale != 0 ? 1024 : 128));
        }
        if (!b.Has(4)) return 0;
        uint32_t flags = b.Peek(4);
        if (flags == 2) {
            if (!b.Has(40)) return 0;
            b.Get(4);
            int64_t pts = ReadStamp(b);
            inf.pts_low = static_cast<int32_t>(static_cast<uint32_t>(pts));
            inf.pts_high = static_cast<int32_t>(pts >> 32);
        } else if (flags == 3) {
            if (!b.Has(80)) return 0;
            b.Get(4);
            int64_t pts = ReadStamp(b);
            b.Get(4);
            int64_t dts = ReadStamp(b);
            inf.pts_low = static_cast<int32_t>(static_cast<uint32_t>(pts));
            inf.pts_high = static_cast<int32_t>(pts >> 32);
            inf.dts_low = static_cast<int32_t>(static_cast<uint32_t>(dts));
            inf.dts_high = static_cast<int32_t>(dts >> 32);
        } else {
            if (!b.Has(8)) return 0;
            b.Get(8);
        }
        header = 6 + b.pos / 8;
    }
    inf.payload_length = 6 + inf.packet_length - header;
    mps->pkt = inf;
    if (mps->pkt_cb != nullptr) mps->pkt_cb(mps->pkt_user, inf.stream_id, inf.pts_low, inf.pts_high);
    return header;
}

void ParseProgramStream(MPS mps, const uint8_t* data, int32_t length, int32_t* consumed, int32_t* mask) {
    int32_t pos = 0;
    bool sys_read = false;
    while (length - pos >= 4) {
        const uint8_t* p = data + pos;
        int32_t cls = sfd_StartCodeClass(p);
        int32_t size = 0;
        if (cls == kSfdClassPack) size = ParsePack(mps, p, length - pos);
        else if (cls == kSfdClassSysHdr) size = ParseSysHdr(mps, p, length - pos);
        else if (cls == kSfdClassPacket) size = ParsePacket(mps, p, length - pos);
        *mask |= cls;
        if (size == 0) break;  // not a unit this parse takes, or it does not fit yet
        if (cls == kSfdClassSysHdr) sys_read = true;
        *consumed += size;
        pos += size;
        if (cls == kSfdClassPacket) break;
    }
    if (sys_read) {
        int32_t slot = mps->sys.audio_bound != 0 ? 0 : mps->sys.video_bound != 0 ? 1 : 2;
        mps->kept[slot] = mps->sys;
    }
}

}  // namespace

int32_t MPS_Init(int32_t handles, void* work) {
    g_mpsVersion = kMpsBanner;
    g_module = static_cast<MpsModule*>(work);
    *g_module = {};
    g_module->count = handles;
    g_handles = reinterpret_cast<MpsHandle*>(g_module + 1);
    for (int32_t i = 0; i < handles; ++i) {
        std::memset(&g_handles[i], 0, sizeof(MpsHandle));
        g_handles[i].state = 1;
    }
    return 0;
}

void MPS_Finish() {
    if (g_module == nullptr) return;
    for (int32_t i = 0; i < g_module->count; ++i) {
        if (g_handles[i].state == 2) MPS_Destroy(&g_handles[i]);
    }
    g_module = nullptr;
    g_handles = nullptr;
}

MPS MPS_Create() {
    if (g_module == nullptr) return nullptr;
    for (int32_t i = 0; i < g_module->count; ++i) {
        MpsHandle* h = &g_handles[i];
        if (h->state != 1) continue;
        std::memset(h, 0, sizeof(*h));
        h->state = 2;
        std::memset(&h->pack, 0xFF, sizeof(h->pack));
        std::memset(&h->sys, 0xFF, sizeof(h->sys));
        std::memset(h->kept, 0xFF, sizeof(h->kept));
        std::memset(&h->pkt, 0xFF, sizeof(h->pkt));
        h->parse = ParseProgramStream;
        return h;
    }
    return nullptr;
}

void MPS_Destroy(MPS mps) {
    if (IsBad(mps)) return Raise(mps, static_cast<int32_t>(0xFF020103));
    mps->state = 1;
}

void MPS_SetErrFn(MPS mps, MpsErrFn fn, void* user) {
    if (mps == nullptr) {
        if (g_module != nullptr) {
            g_module->err.fn = fn;
            g_module->err.user = user;
        }
        return;
    }
    if (IsBad(mps)) return Raise(mps, static_cast<int32_t>(0xFF020101));
    mps->err.fn = fn;
    mps->err.user = user;
}

int32_t MPS_SetSysHdrCb(MPS mps, MpsSysHdrFn fn, void* user) {
    if (IsBad(mps)) return -1;
    mps->sys_cb = fn;
    mps->sys_user = user;
    return 0;
}

int32_t MPS_SetPktCb(MPS mps, MpsPktFn fn, void* user) {
    if (IsBad(mps)) return -1;
    mps->pkt_cb = fn;
    mps->pkt_user = user;
    return 0;
}

int32_t MPS_SetRouting(MPS mps, int32_t a, int32_t b) {
    if (IsBad(mps)) return -1;
    mps->routing[0] = a;
    mps->routing[1] = b;
    return 0;
}

int32_t MPS_SetMode1(MPS mps, int32_t value) {
    if (IsBad(mps)) return -1;
    mps->mode1 = value;
    return 0;
}

void MPS_SetMode2(MPS mps, int32_t value) { mps->mode2 = value; }

int32_t MPS_Exec(MPS mps, const uint8_t* data, int32_t length, int32_t* consumed, int32_t* mask) {
    *consumed = 0;
    *mask = 0;
    if (IsBad(mps)) {
        constexpr int32_t kCode = static_cast<int32_t>(0xFF020301);
        Raise(mps, kCode);
        return kCode;
    }
    if (data != nullptr) mps->parse(mps, data, length, consumed, mask);
    return 0;
}

void MPS_GetPackInf(MPS mps, MpsPackInf* out) {
    if (IsBad(mps)) return Raise(mps, static_cast<int32_t>(0xFF020201));
    *out = mps->pack;
}

void MPS_GetSysHdr(MPS mps, MpsSysHdr* out) {
    if (IsBad(mps)) return Raise(mps, static_cast<int32_t>(0xFF020202));
    *out = mps->sys;
}

void MPS_GetSysHdrSlot(MPS mps, MpsSysHdr* out, int32_t slot) {
    if (IsBad(mps) || slot < 0 || slot > 2) return Raise(mps, static_cast<int32_t>(0xFF020202));
    *out = mps->kept[slot];
}

void MPS_GetPktInf(MPS mps, MpsPktInf* out) {
    if (IsBad(mps)) return Raise(mps, static_cast<int32_t>(0xFF020203));
    *out = mps->pkt;
}

void MPS_GetStmTypeList(MPS mps, int32_t* count, const uint16_t** list) {
    if (IsBad(mps)) return;
    *count = mps->stm_type_count;
    *list = mps->stm_types;
}

void MPS_GetPrivInf(MPS mps, uint8_t out[44]) {
    if (IsBad(mps)) return;
    std::memcpy(out, mps->priv, sizeof(mps->priv));
}

const uint8_t* mps_SearchStartCode(const uint8_t* p, int32_t length, int32_t selector) {
    if (p == nullptr || length < 4) return nullptr;
    // A single code: shift bytes through a 32-bit register until it holds it.
    int32_t single = selector == kSfdClassPack     ? 0xBA
                     : selector == kSfdClassSysHdr ? 0xBB
                     : selector == kSfdClassEnd    ? 0xB9
                                                   : -1;
    if (single < 0) return sfd_SearchStartCode(p, length, selector);
    const uint32_t want = 0x100u | static_cast<uint32_t>(single);
    uint32_t reg = byte_order::ReadBe24(p);
    for (int32_t i = 3; i < length; ++i) {
        reg = reg << 8 | p[i];
        if (reg == want) return p + i - 3;
    }
    return nullptr;
}
