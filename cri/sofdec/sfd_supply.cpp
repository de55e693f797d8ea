#include "cri/sofdec/sfd_supply.h"

#include <algorithm>
#include <cstring>
#include <vector>

#include "cri/sofdec/m2ts.h"
#include "cri/sofdec/mps.h"
#include "cri/sofdec/sfd_bytes.h"
#include "cri/sofdec/sfd_time.h"

// ---- stream analysis ----

namespace {

bool IsPackAt(const uint8_t* d, int32_t length, int32_t at) {
    return at >= 0 && at + 4 <= length && sfd_ReadBe32(d + at) == 0x000001BA;
}

// The sequence header after a 00 00 01 B3 at p (8 bytes needed after the code).
bool ReadSequenceHeader(const uint8_t* p, int32_t left, SfdStreamInfo* info) {
    if (left < 12) return false;
    const uint8_t* s = p + 4;
    const int32_t aspect = s[3] >> 4;
    const int32_t rate = s[3] & 0x0F;
    const bool marker = (s[6] & 0x20) != 0;
    if (aspect == 0 || rate < 1 || rate > 8 || !marker) return false;
    info->video = kSfdVideoMpeg;
    info->width = (s[0] << 4) | (s[1] >> 4);
    info->height = ((s[1] & 0x0F) << 8) | s[2];
    info->bit_rate = ((s[4] << 10) | (s[5] << 2) | (s[6] >> 6)) * 50;
    info->frame_rate = sfd_RateOfIndex(rate);
    info->vbv_size = (((s[6] & 0x1F) << 5) | (s[7] >> 3)) * 2048;
    return true;
}

bool FindSequenceHeader(const uint8_t* d, int32_t length, SfdStreamInfo* info) {
    for (int32_t at = 0; at + 4 <= length;) {
        const uint8_t* p = sfd_FindStartCode(d + at, length - at, 0xB3);
        if (p == nullptr) return false;
        if (ReadSequenceHeader(p, static_cast<int32_t>(d + length - p), info)) return true;
        at = static_cast<int32_t>(p - d) + 4;
    }
    return false;
}

bool ProbeAdx(const uint8_t* d, int32_t length, SfdStreamInfo* info) {
    static constexpr char kMark[] = "(c)CRI";
    const int32_t limit = std::min(length, 2048);
    for (int32_t start : {0, 2, 1, 3}) {
        for (int32_t p = start; p < limit && p + 288 <= length; p += 4) {
            if (d[p] != 0x80 || d[p + 1] != 0x00 || std::memcmp(d + p + 282, kMark, 6) != 0) continue;
            info->audio = kSfdAudioAdxt;
            info->channels = d[p + 7];
            info->rate = sfd_ReadBe(d + p + 8, 4);
            return true;
        }
    }
    return false;
}

// An MPEG audio frame header at the start of the data.
bool ProbeMpegAudio(const uint8_t* d, int32_t length, SfdStreamInfo* info) {
    if (length < 4 || d[0] != 0xFF || d[1] < 0xF8) return false;
    const int32_t layer = (d[1] >> 1) & 3;
    const int32_t bitrate = d[2] >> 4;
    const int32_t sampling = (d[2] >> 2) & 3;
    if (layer == 0 || bitrate == 15 || sampling == 3) return false;
    static constexpr int32_t kRates[3] = {44100, 48000, 32000};
    if (layer == 2 && bitrate != 0) info->audio = kSfdAudioAdxt;  // layer II
    info->channels = (d[3] >> 6) == 3 ? 1 : 2;
    info->rate = kRates[sampling];
    return true;
}

// Walks the packets of a program stream inside the data, bounded by it.
template <typename OnPacket>
void WalkPackets(const uint8_t* d, int32_t length, OnPacket&& on_packet) {
    int32_t at = 0;
    while (at + 4 <= length) {
        const uint8_t* p = sfd_SearchStartCode(d + at, length - at, -0x10000);
        if (p == nullptr) return;
        at = static_cast<int32_t>(p - d);
        const int32_t code = p[3];
        const int32_t left = length - at;
        if (code == 0xB9) return;
        if (code == 0xBA) {
            if (left < 5) return;
            at += (p[4] & 0xC0) == 0x40 ? (left >= 14 ? 14 + (p[13] & 7) : left) : 12;
            continue;
        }
        if (left < 6) return;
        const int32_t size = 6 + sfd_ReadBe(p + 4, 2);
        if (code >= 0xC0 && code <= 0xEF && size <= left) {
            // Header: MPEG-2 form after the '10' marker, else stuffing, STD field, stamps.
            int32_t h = 6;
            if ((p[6] & 0xC0) == 0x80) {
                h = size >= 9 ? 9 + p[8] : size;
            } else {
                for (int32_t n = 0; h < size && p[h] == 0xFF && n < 16; ++n) ++h;
                if (h < size && (p[h] & 0xC0) == 0x40) h += 2;
                if (h < size) h += (p[h] & 0xF0) == 0x20 ? 5 : (p[h] & 0xF0) == 0x30 ? 10 : 1;
            }
            if (h < size) on_packet(code, p + h, size - h);
        }
        at += std::min(size, left);
    }
}

bool ProbeProgramStream(const uint8_t* d, int32_t length, SfdStreamInfo* info) {
    int32_t pack = 0;
    if (IsPackAt(d, length, 0) && IsPackAt(d, length, 2048) && IsPackAt(d, length, 4096)) {
        pack = 2048;
    } else if (IsPackAt(d, length, 0) && IsPackAt(d, length, 2324) && IsPackAt(d, length, 4648)) {
        pack = 2324;
    } else {
        int32_t starts[3], found = 0;
        for (int32_t at = 0; found < 3 && at + 4 <= length;) {
            const uint8_t* p = sfd_FindStartCode(d + at, length - at, 0xBA);
            if (p == nullptr) break;
            starts[found++] = static_cast<int32_t>(p - d);
            at = starts[found - 1] + 4;
        }
        if (found < 3) return false;
        pack = std::max(starts[1] - starts[0], starts[2] - starts[1]);
    }
    info->system = kSfdSysProgram;
    info->pack_size = pack;
    const int32_t first = static_cast<int32_t>(sfd_FindStartCode(d, length, 0xBA) - d);
    const uint8_t* p = d + first;
    if ((p[4] & 0xC0) == 0x40 && first + 13 <= length) {
        info->bit_rate = ((p[10] << 14) | (p[11] << 6) | (p[12] >> 2)) * 50;
    } else if (first + 12 <= length) {
        info->bit_rate = (((p[9] & 0x7F) << 15) | (p[10] << 7) | (p[11] >> 1)) * 50;
    }
    // A stream header in one of the first three packs.
    for (int32_t i = 0; i < 3; ++i) {
        const int32_t at = first + i * pack;
        if (at + kSfhBlockSize > length || !sfh_IsHeaderBlock(d + at, kSfhBlockSize)) continue;
        SfdHdrInf inf{};
        std::memcpy(inf.raw, d + at, kSfhBlockSize);
        inf.header_length = kSfhBlockSize;
        if (sfh_FillHdrInf(&inf) == 0) continue;
        if (inf.word_r > 0) info->bit_rate = inf.word_r;
        info->width = inf.width;
        info->height = inf.height;
        if (inf.frame_rate > 0) {
            info->frame_rate = inf.frame_rate;
            info->video = kSfdVideoAsvd;
        }
        break;
    }
    bool audio = false, video = false;
    WalkPackets(d, length, [&](int32_t code, const uint8_t* payload, int32_t size) {
        if (code <= 0xDF && !audio) audio = ProbeAdx(payload, size, info) || ProbeMpegAudio(payload, size, info);
        if (code >= 0xE0 && !video) video = FindSequenceHeader(payload, size, info);
    });
    return true;
}

}  // namespace

int32_t sfd_AnalyzeHeader(const uint8_t* data, int32_t length, SfdStreamInfo* info) {
    SFD_Lock();
    *info = SfdStreamInfo{};
    if (data != nullptr && length > 0) {
        if (M2T_IsTransportStream(data, length) != 0) {
            info->system = kSfdSysTransport;
            if (FindSequenceHeader(data, length, info)) info->audio = kSfdAudioAdxt;
        } else if (!ProbeProgramStream(data, length, info) && !FindSequenceHeader(data, length, info) &&
                   !ProbeAdx(data, length, info)) {
            ProbeMpegAudio(data, length, info);
        }
    }
    info->found = info->system != 0 || info->video != 0 || info->audio != 0 || info->pack_size != 0 ? 1 : 0;
    info->elementary = info->video != 0 || info->audio != 0 ? 1 : 0;
    SFD_Unlock();
    return 0;
}

// ---- the program-stream transfer ----

namespace {

constexpr int32_t Code(uint32_t c) { return static_cast<int32_t>(c); }
constexpr int32_t kStage = 8192;  // a unit split by the ring's wrap is joined here

struct SfmpsPriv {
    MPS mps;
    int32_t audio_first, audio_follow, audio_last;
    int32_t video_first, video_follow;
    int32_t audio_pts_low, audio_pts_high;  // earliest audio time stamp
    int32_t end_seen;
    int64_t supplied, consumed, discarded;
    uint8_t stage[kStage];
};

alignas(8) uint8_t g_mps_work[MpsWorkSize(kSfdMaxHandles)];

SfmpsPriv* Priv(SFD sfd) { return static_cast<SfmpsPriv*>(sfd->rows[1].priv); }

int32_t Out(SFD sfd, int32_t j) { return sfd->rows[1].output[j]; }

bool AllOutputsEnded(SFD sfd) {
    for (int32_t j = 0; j < 3; ++j) {
        if (sfd_IsBufTerm(sfd, Out(sfd, j)) == 0) return false;
    }
    return true;
}

void EndOutputs(SFD sfd) {
    sfd->rows[1].terminated = 1;
    for (int32_t j = 0; j < 3; ++j) sfd_SetBufTerm(sfd, Out(sfd, j), 1);
}

// Copies a payload into a stream buffer across the ring's wrap; false (nothing
// written) when it does not fit or its time stamp finds the queue full.
bool WritePayload(SFD sfd, int32_t buf, const uint8_t* p, int32_t n, const MpsPktInf& inf, bool timed) {
    SjChunk c[2];
    if (sfd_GetWriteArea(sfd, buf, c) < n) return false;
    if (timed && inf.pts_high >= 0 && sfd->buffers[buf].queue.capacity > 0) {  // no memory: no queue
        SfdTsQueue& q = sfd->buffers[buf].queue;
        if (q.count >= q.capacity) return false;
        const SfdTsEntry e{inf.pts_low, inf.pts_high, c[0].data, n};
        sfd_TsPush(sfd, buf, &e, nullptr);
    }
    const int32_t first = std::min(n, c[0].length);
    std::memcpy(c[0].data, p, static_cast<size_t>(first));
    if (n > first) std::memcpy(c[1].data, p + first, static_cast<size_t>(n - first));
    sfd_Commit(sfd, buf, n);
    return true;
}

// Routes one packet's payload (its unit starts at `unit`); false when it must
// wait for room.
bool Route(SFD sfd, SfmpsPriv* s, const MpsPktInf& inf, const uint8_t* unit, const uint8_t* payload) {
    const int32_t n = inf.payload_length;
    switch (inf.kind) {
        case kMpsKindAudio: {
            if (sfd->cond[6] == 0) return true;
            const int32_t ch = inf.channel;
            if (s->audio_first < 0) s->audio_first = s->audio_follow = ch;
            const int32_t choice = sfd->cond[30];
            if (choice != -1 && choice != s->audio_follow &&
                (ch == s->audio_first || (sfd->cond[55] != 0 && s->audio_last >= 0 && ch < s->audio_last))) {
                s->audio_follow = choice;
            }
            s->audio_last = ch;
            if (ch != s->audio_follow) return true;
            if (!WritePayload(sfd, Out(sfd, 1), payload, n, inf, false)) return false;
            const auto stamp = [](int32_t high, int32_t low) {
                return static_cast<int64_t>(high) << 32 | static_cast<uint32_t>(low);
            };
            if (inf.pts_high >= 0 && (s->audio_pts_high < 0 ||
                                      stamp(inf.pts_high, inf.pts_low) < stamp(s->audio_pts_high, s->audio_pts_low))) {
                s->audio_pts_low = inf.pts_low;
                s->audio_pts_high = inf.pts_high;
            }
            return true;
        }
        case kMpsKindVideo: {
            if (sfd->cond[5] == 0) return true;
            const int32_t ch = inf.channel;
            if (s->video_first < 0) s->video_first = s->video_follow = ch;
            const int32_t choice = sfd->cond[29];
            if (choice != -1 && choice != s->video_follow && n >= 4) {
                const int32_t code = sfd_ReadBe32(payload);
                if (code == 0x000001B3 || code == 0x000001B8) s->video_follow = choice;
            }
            if (ch != s->video_follow) return true;
            return WritePayload(sfd, Out(sfd, 0), payload, n, inf, true);
        }
        case kMpsKindPrivate: {
            int32_t captured = 0;
            sfd_CatchHdrPacket(sfd, 2, unit, payload, n, &captured);
            return true;
        }
        default: return true;  // padding and others are dropped
    }
}

// One unit at the read position: bytes consumed (routed) and discarded (skipped).
int32_t Unit(SFD sfd, SfmpsPriv* s, const uint8_t* d, int32_t len, bool input_ended, int32_t* consumed,
             int32_t* discarded) {
    *consumed = *discarded = 0;
    if (len < 4) {
        if (input_ended) {
            *discarded = len;
            EndOutputs(sfd);
        }
        return 0;
    }
    const int32_t cls = sfd_StartCodeClass(d);
    const bool whole = sfd->cond[49] != 0 || sfd->cond[56] != 0;
    if (cls == kSfdClassEnd) {
        s->end_seen = 1;
        if (!whole) {
            EndOutputs(sfd);
            return 0;
        }
        *consumed = std::min(len, sfd->cond[86] > 0 ? sfd->cond[86] : 4);
        return 0;
    }
    if (cls == kSfdClassPack || cls == kSfdClassSysHdr || cls == kSfdClassPacket) {
        int32_t used = 0, mask = 0;
        MPS_SetRouting(s->mps, 0, 0);
        MPS_SetMode2(s->mps, sfd->cond[87]);
        if (MPS_Exec(s->mps, d, len, &used, &mask) != 0) return SFLIB_SetErr(sfd, Code(0xFF000D03));
        if (used == 0) return 0;  // the unit does not fit yet
        if ((mask & kSfdClassPacket) != 0) {
            MpsPktInf inf;
            MPS_GetPktInf(s->mps, &inf);
            if (inf.stream_id < 0xBC) return SFLIB_SetErr(sfd, Code(0xFF000D0F));
            if (inf.payload_length < 0) return SFLIB_SetErr(sfd, Code(0xFF000D0E));
            if (inf.payload_length > len - used) return 0;   // the payload is not all here
            if (!Route(sfd, s, inf, d, d + used)) return 0;  // no room: the packet waits
            used += inf.payload_length;
        }
        *consumed = used;
        return 0;
    }
    // Not at a unit: move on to the next pack, system header or end code.
    const uint8_t* next = sfd_SearchStartCode(d + 1, len - 1, kSfdClassPack | kSfdClassSysHdr | kSfdClassEnd);
    if (next != nullptr) {
        *discarded = static_cast<int32_t>(next - d);
    } else if (input_ended || sfd->cond[85] != 0) {
        *discarded = len;
    } else {
        *discarded = len - 3;  // a start code may begin in the last bytes
    }
    return 0;
}

int32_t SfmpsExec(SFD sfd, intptr_t, intptr_t) {
    SfmpsPriv* s = Priv(sfd);
    if (s == nullptr || AllOutputsEnded(sfd)) return 0;
    MPS_SetMode1(s->mps, sfd->cond[74]);
    const int32_t in = sfd->rows[1].input;
    int64_t taken = 0;
    while (sfd->stop.load() == 0) {
        SjChunk c[2];
        const int32_t total = sfd_GetReadArea(sfd, in, c);
        if (total <= 0 && sfd_IsBufTerm(sfd, in) == 0) break;
        const uint8_t* view = c[0].data;
        int32_t len = c[0].length;
        if (c[1].length > 0 && len < kStage) {
            const int32_t more = std::min(c[1].length, kStage - len);
            std::memcpy(s->stage, c[0].data, static_cast<size_t>(len));
            std::memcpy(s->stage + len, c[1].data, static_cast<size_t>(more));
            view = s->stage;
            len += more;
        }
        int32_t consumed = 0, discarded = 0;
        const int32_t r = Unit(sfd, s, view, len, sfd_IsBufTerm(sfd, in) != 0, &consumed, &discarded);
        if (r != 0) return r;
        if (consumed + discarded == 0) break;
        sfd_Consume(sfd, in, consumed + discarded);
        s->consumed += consumed;
        s->discarded += discarded;
        taken += consumed + discarded;
        if (sfd->cond[75] != -1 && taken >= sfd->cond[75]) break;
    }
    if (sfd->state == 2) {
        const int32_t video = Out(sfd, 0), audio = Out(sfd, 1);
        const bool anyReady = sfd_IsBufReady(sfd, video) != 0 || sfd_IsBufReady(sfd, audio) != 0;
        if (!anyReady && sfd_IsBufReady(sfd, in) != 0 && sfd_GetFill(sfd, in) >= sfd->cond[22]) {
            for (int32_t j = 0; j < 3; ++j) sfd_SetBufReady(sfd, Out(sfd, j), 1);
        }
        // Nothing ever written to the audio buffer by the time video is ready.
        if (sfd->cond[80] != 0 && sfd->cond[6] != 0 && sfd_GetFill(sfd, audio) == 0 &&
            sfd_IsBufReady(sfd, video) != 0) {
            sfd->cond[6] = 0;  // no audio in this movie
            sfd_SetBufTerm(sfd, audio, 1);
        }
    }
    return 0;
}

int32_t SfmpsLibStart(SFD, intptr_t, intptr_t) {
    return MPS_Init(kSfdMaxHandles, g_mps_work) == 0 ? 0 : SFLIB_SetErr(nullptr, Code(0xFF000D01));
}
int32_t SfmpsLibEnd(SFD, intptr_t, intptr_t) {
    MPS_Finish();
    return 0;
}
int32_t SfmpsCreate(SFD sfd, intptr_t, intptr_t) {
    auto* s = new SfmpsPriv();
    s->mps = MPS_Create();
    if (s->mps == nullptr) {
        delete s;
        return SFLIB_SetErr(sfd, Code(0xFF000D08));
    }
    s->audio_first = s->audio_follow = s->audio_last = -1;
    s->video_first = s->video_follow = -1;
    s->audio_pts_low = 0x7FFFFFFF;
    s->audio_pts_high = -1;
    sfd->rows[1].priv = s;
    return 0;
}
int32_t SfmpsDestroy(SFD sfd, intptr_t, intptr_t) {
    SfmpsPriv* s = Priv(sfd);
    if (s == nullptr) return 0;
    MPS_Destroy(s->mps);
    delete s;
    sfd->rows[1].priv = nullptr;
    return 0;
}
int32_t SfmpsNothing(SFD, intptr_t, intptr_t) { return 0; }
int32_t SfmpsRefuse(SFD sfd, intptr_t, intptr_t) { return SFLIB_SetErr(sfd, Code(0xFF000D0B)); }

constexpr SfdTransferTable kProgramStream{{SfmpsLibStart, SfmpsLibEnd, SfmpsExec, SfmpsCreate, SfmpsDestroy,
                                           SfmpsNothing, SfmpsNothing, SfmpsNothing, SfmpsNothing, SfmpsRefuse,
                                           SfmpsRefuse, SfmpsRefuse, SfmpsRefuse, SfmpsNothing, SfmpsNothing}};

}  // namespace

const SfdTransferTable* sfd_ProgramStreamTable() { return &kProgramStream; }

// ---- the transport-stream transfer ----

namespace {

// PES joints: rings with an extra area as large as the largest PES packet, so that
// a packet always reads in one piece.
constexpr int32_t kVideoPesRing = 1 << 18, kVideoPesExtra = 0x84000;
constexpr int32_t kAudioPesRing = 1 << 16, kAudioPesExtra = 67584;

struct SftsPriv {
    M2TSD tsd;
    alignas(128) uint8_t work[M2tsdWorkSize(2) + 128];
    std::vector<uint8_t> pes_memory[2];
    SJ pes[2];
    SFD sfd;
};

SftsPriv* TsPriv(SFD sfd) { return static_cast<SftsPriv*>(sfd->rows[1].priv); }

// Holds a video payload back while the time-stamp queue is full; queues the time
// stamp of the payload just written.
int32_t TsOutput(void* user, SJ, const SjChunk* first, const SjChunk* second, int32_t pts_low, int32_t pts_high) {
    SFD sfd = static_cast<SFD>(user);
    const int32_t video = Out(sfd, 0);
    SfdTsQueue& q = sfd->buffers[video].queue;
    if (q.capacity == 0) return 0;  // no queue memory: time stamps are not kept
    if (first == nullptr && second == nullptr) return pts_high >= 0 && q.count >= q.capacity ? 1 : 0;
    if (pts_high >= 0 && first != nullptr) {
        const SfdTsEntry e{pts_low, pts_high, first->data, first->length + (second != nullptr ? second->length : 0)};
        sfd_TsPush(sfd, video, &e, nullptr);
    }
    sfd->progress = 1;
    return 0;
}
int32_t TsAudioOutput(void* user, SJ, const SjChunk*, const SjChunk*, int32_t, int32_t) {
    static_cast<SFD>(user)->progress = 1;
    return 0;
}

int32_t SftsLibStart(SFD, intptr_t, intptr_t) {
    M2T_Init();
    M2PES_Init();
    M2TSD_Init();
    return 0;
}
int32_t SftsLibEnd(SFD, intptr_t, intptr_t) {
    M2TSD_Finish();
    M2PES_Finish();
    M2T_Finish();
    return 0;
}

int32_t SftsCreate(SFD sfd, intptr_t, intptr_t) {
    auto* s = new SftsPriv();
    s->sfd = sfd;
    s->tsd = M2TSD_Create(s->work, sizeof(s->work), 2);
    const int32_t rings[2] = {kVideoPesRing, kAudioPesRing}, extras[2] = {kVideoPesExtra, kAudioPesExtra};
    for (int32_t i = 0; i < 2 && s->tsd != nullptr; ++i) {
        s->pes_memory[i].resize(static_cast<size_t>(rings[i] + extras[i]));
        s->pes[i] = SJRBF_Create(s->pes_memory[i].data(), rings[i], extras[i]);
    }
    if (s->tsd == nullptr || s->pes[0] == nullptr || s->pes[1] == nullptr) {
        for (SJ j : s->pes) {
            if (j != nullptr) SJ_Destroy(j);
        }
        if (s->tsd != nullptr) M2TSD_Destroy(s->tsd);
        delete s;
        return SFLIB_SetErr(sfd, Code(0xFF000D21));
    }
    sfd->rows[1].priv = s;
    return 0;
}

int32_t SftsDestroy(SFD sfd, intptr_t, intptr_t) {
    SftsPriv* s = TsPriv(sfd);
    if (s == nullptr) return 0;
    M2TSD_Destroy(s->tsd);
    for (SJ j : s->pes) SJ_Destroy(j);
    delete s;
    sfd->rows[1].priv = nullptr;
    return 0;
}

int32_t SftsExec(SFD sfd, intptr_t, intptr_t) {
    SftsPriv* s = TsPriv(sfd);
    if (s == nullptr || AllOutputsEnded(sfd)) return 0;
    sfd->cond[73] = 1;
    for (int32_t j = 0; j < 2; ++j) {
        const SfdTsQueue& q = sfd->buffers[Out(sfd, j)].queue;
        if (q.capacity > 0 && q.count >= q.capacity) return 0;
    }
    const int32_t in = sfd->rows[1].input;
    M2TSD_SetRawMode(s->tsd, sfd->cond[74]);
    M2TSD_SetInput(s->tsd, sfd->buffers[in].joint.sj);
    const bool on[2] = {sfd->cond[5] != 0, sfd->cond[6] != 0};
    const int32_t pids[2] = {sfd->cond[81], sfd->cond[82]};
    for (int32_t j = 0; j < 2; ++j) {
        SJ out = on[j] ? sfd->buffers[Out(sfd, j)].joint.sj : nullptr;
        int32_t type = 0, pid = -1;
        M2TSD_GetSlot(s->tsd, j, &type, &pid);
        M2TSD_SetStream(s->tsd, j, pid != -1 ? -1 : pids[j], s->pes[j], out);
        M2TSD_SetOutputCb(s->tsd, j, j == 0 ? TsOutput : TsAudioOutput, sfd);
    }
    if (sfd_IsBufTerm(sfd, in) != 0) M2TSD_TermInput(s->tsd);
    M2TSD_Exec(s->tsd);
    if (M2TSD_GetState(s->tsd) == 4) EndOutputs(sfd);
    if (sfd->state == 2 && sfd_IsBufReady(sfd, in) != 0) {
        for (int32_t j = 0; j < 3; ++j) sfd_SetBufReady(sfd, Out(sfd, j), 1);
    }
    return 0;
}

int32_t SftsStop(SFD sfd, intptr_t, intptr_t) {
    SftsPriv* s = TsPriv(sfd);
    if (s != nullptr) M2TSD_RequestStop(s->tsd);
    return 0;
}
int32_t SftsRefuse(SFD sfd, intptr_t, intptr_t) { return SFLIB_SetErr(sfd, Code(0xFF000D22)); }

constexpr SfdTransferTable kTransportStream{{SftsLibStart, SftsLibEnd, SftsExec, SftsCreate, SftsDestroy, SftsStop,
                                             SfmpsNothing, SfmpsNothing, SfmpsNothing, SftsRefuse, SftsRefuse,
                                             SftsRefuse, SftsRefuse, SfmpsNothing, SfmpsNothing}};

}  // namespace

const SfdTransferTable* sfd_TransportStreamTable() { return &kTransportStream; }
