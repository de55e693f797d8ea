#include "cri/sofdec/sfd_supply.h"

#include <algorithm>
#include <cstring>

#include "cri/sofdec/m2ts.h"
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
