#include "cri/sofdec/sfmpv.h"

#include <algorithm>
#include <climits>
#include <cstring>
#include <iterator>
#include <new>
#include <vector>

#include "cri/sofdec/sfadxt.h"
#include "cri/sofdec/sfd_ops.h"
#include "cri/sofdec/sfd_time.h"
#include "cri/sofdec/sfd_xfer.h"

namespace {

constexpr int32_t kRecords = 128;
constexpr int32_t kMaskSequence = 192, kMaskGroup = 200;
constexpr int32_t kUnitCodes = 0x04 | 0x08 | 0x40 | 0x80;  // picture, group, sequence, sequence end

alignas(128) uint8_t g_mpv_work[MPV_WorkSize(kRecords)];
int32_t g_sfmpvStarts = 0;

struct SfmpvRecord {
    MPV mpv;  // first word: the transfer value
    int32_t mask;
    int32_t width, height;  // of the first sequence header (0: none yet)
    int32_t refused;        // a sequence header of another size stopped decoding
    int32_t eos;            // end of stream reached
    int32_t last_gop;
    int32_t older, newer;  // held reference records (-1: none)
    int32_t frames;        // records in the pool
    SfdFrameRecord* pool;
    SfdFrameRecord* given_last;
    int32_t decoded;
    int32_t first_count, first_unit;  // the first picture's time (-1: none)
    int32_t ref_tr;                   // temporal reference of the current I or P picture (-1: none in this GOP)
    int32_t field_pairs;              // structure mode 3: references kept by the states 4 and 3
    int32_t broken;                   // field-pair mode: a picture came before its reference
    // Linked streams: each segment's times continue where the last one ended. All
    // in seg_unit (0: no picture yet): the segment's own first time (-1: none yet),
    // where it starts in the run, and where its last picture ends.
    int32_t segment;
    int32_t seg_unit, seg_first, seg_base, seg_end;
    int64_t samples;     // the sound's samples of the finished segments
    int32_t joint_wait;  // at a joint, waiting for the finished segment's sound
    // Display offsets within the GOP by temporal reference modulo 64: the fields
    // a picture is shown and its offset in fields from the GOP's start (-1: empty).
    int16_t duration[64];
    int16_t offset[64];
};
static_assert(sizeof(SfmpvRecord) <= sizeof(SfdHandleCore::video_area), "the video record fits its area");

SfmpvRecord* SfmpvRec(SFD sfd) { return static_cast<SfmpvRecord*>(sfd->rows[2].priv); }

int32_t SfmpvRefuse(SFD sfd, intptr_t, intptr_t) { return SFLIB_SetErr(sfd, sfd_Code(0xFF000F0D)); }

void OnDecoderError(void* user, int32_t code) {
    if (code == 0 || code == -2 || code == -3) return;
    SFLIB_SetErr(static_cast<SFD>(user), code);
}

int32_t SfmpvLibStart(SFD, intptr_t, intptr_t) {
    if (g_sfmpvStarts++ > 0) return 0;
    if (MPV_Init(kRecords, g_mpv_work) != 0) {
        g_sfmpvStarts = 0;
        return sfd_Code(0xFF000F01);
    }
    return 0;
}

int32_t SfmpvLibEnd(SFD, intptr_t, intptr_t) {
    if (g_sfmpvStarts > 0 && --g_sfmpvStarts == 0) MPV_Finish();
    return 0;
}

int32_t SfmpvCreate(SFD sfd, intptr_t, intptr_t) {
    SfmpvRecord* r = new (sfd->video_area) SfmpvRecord();
    sfd->rows[2].priv = r;
    r->mask = kMaskSequence;
    r->older = r->newer = -1;
    r->first_count = -1;
    r->first_unit = 1;
    r->last_gop = -1;
    r->seg_first = -1;
    r->ref_tr = -1;
    std::fill(std::begin(r->duration), std::end(r->duration), int16_t{-1});
    std::fill(std::begin(r->offset), std::end(r->offset), int16_t{-1});
    r->mpv = MPV_Create();
    if (r->mpv == nullptr) {
        sfd->rows[2].priv = nullptr;
        return SFLIB_SetErr(sfd, sfd_Code(0xFF000F0A));
    }
    if (MPV_SetErrFn(r->mpv, OnDecoderError, sfd) != 0) return SFLIB_SetErr(sfd, sfd_Code(0xFF000F0B));
    MPV_SetCond(r->mpv, 1, sfd->cond[0]);
    MPV_SetCond(r->mpv, 2, sfd->cond[1]);
    const int32_t structure = sfd->creation.picture_structure;
    MPV_SetCond(r->mpv, 6, structure);
    r->field_pairs = structure == 3 ? 1 : 0;
    return 0;
}

int32_t SfmpvDestroy(SFD sfd, intptr_t, intptr_t) {
    SfmpvRecord* r = SfmpvRec(sfd);
    if (r == nullptr || r->mpv == nullptr) return 0;
    const int32_t result = MPV_Destroy(r->mpv) != 0 ? SFLIB_SetErr(sfd, sfd_Code(0xFF000F0C)) : 0;
    r->mpv = nullptr;
    sfd->rows[2].priv = nullptr;
    return result;
}

int32_t RequestStop(SFD sfd, intptr_t, intptr_t) {
    SfmpvRecord* r = SfmpvRec(sfd);
    if (r != nullptr && r->mpv != nullptr) MPV_Stop(r->mpv);
    return 0;
}

// ---- the pool ----

constexpr int32_t RecordBytes() {
    return (kSfmpvMaxFrames * static_cast<int32_t>(sizeof(SfdFrameRecord)) + 2047) & ~2047;
}

int32_t FrameBytes(int32_t width, int32_t height) {
    MpvPicture probe{};
    return (MPV_LayoutPlanes(width, height, nullptr, &probe) + 2047) & ~2047;
}

// Lays the pool out in buffer 3's memory for the stream's picture size.
int32_t SfmpvSetUpPool(SFD sfd, SfmpvRecord* r, int32_t width, int32_t height) {
    SfdBuffer& b = sfd->buffers[sfd->rows[2].output[0]];
    uint8_t* memory = b.joint.memory;
    const uintptr_t start = (reinterpret_cast<uintptr_t>(memory) + 2047) & ~uintptr_t{2047};
    const int64_t usable =
        memory != nullptr ? b.joint.ring_size - static_cast<int64_t>(start - reinterpret_cast<uintptr_t>(memory)) : 0;
    const int32_t frame = FrameBytes(width, height);
    const int64_t fit = frame > 0 && usable > RecordBytes() ? (usable - RecordBytes()) / frame : 0;
    const int32_t requested = std::max(sfd->creation.frame_count, 0);
    // Field-pair mode keeps two records of the pool's maximum for its references.
    const int32_t most = r->field_pairs != 0 ? kSfmpvMaxFrames - 2 : kSfmpvMaxFrames;
    const int32_t count = static_cast<int32_t>(std::min<int64_t>(fit, most));
    if (count < 3 || count < std::min(requested, kSfmpvMaxFrames)) return SFLIB_SetErr(sfd, sfd_Code(0xFF000F17));
    r->pool = reinterpret_cast<SfdFrameRecord*>(start);
    r->frames = count;
    uint8_t* at = reinterpret_cast<uint8_t*>(start) + RecordBytes();
    for (int32_t i = 0; i < count; ++i) {
        SfdFrameRecord* f = new (&r->pool[i]) SfdFrameRecord();
        f->memory = at;
        f->id = -1;
        MPV_LayoutPlanes(width, height, at, &f->planes);
        at += frame;
    }
    return 0;
}

int32_t SfmpvFreeRecord(const SfmpvRecord* r) {
    for (int32_t i = 0; i < r->frames; ++i) {
        const SfdFrameRecord& f = r->pool[i];
        if (f.state == 0 && f.hold == 0 && f.given == 0) return i;
    }
    return -1;
}

// Decoded and not yet released: state 2, or 4 for a reference in field-pair mode.
bool Decoded(const SfdFrameRecord& f) { return f.state == 2 || f.state == 4; }

int32_t SfmpvWaiting(const SfmpvRecord* r) {
    int32_t n = 0;
    for (int32_t i = 0; i < r->frames; ++i) n += Decoded(r->pool[i]) && r->pool[i].given == 0 ? 1 : 0;
    return n;
}

// Frames the caller holds (identifier mode lets it hold several).
int32_t Held(const SfmpvRecord* r) {
    int32_t n = 0;
    for (int32_t i = 0; i < r->frames; ++i) n += r->pool[i].given != 0 ? 1 : 0;
    return n;
}

void PermitAll(SfmpvRecord* r) {
    for (int32_t i = 0; i < r->frames; ++i) {
        if (Decoded(r->pool[i])) r->pool[i].permitted = 1;
    }
}

// ---- the input ----

// Whether the data holds a start code of `mask` at or after `from`, across the
// ring's wrap; *at receives its offset.
bool FindCode(const SjChunk c[2], int32_t from, int32_t mask, int32_t* at) {
    const int32_t n0 = std::max(c[0].length, 0), n1 = std::max(c[1].length, 0);
    if (from < n0) {
        if (const uint8_t* p = MPV_SearchStartCode(c[0].data + from, n0 - from, mask)) {
            *at = static_cast<int32_t>(p - c[0].data);
            return true;
        }
    }
    if (n1 > 0) {
        uint8_t join[8] = {};
        const int32_t tail = std::min(n0, 3), head = std::min(n1, 4);
        std::memcpy(join, c[0].data + n0 - tail, static_cast<size_t>(tail));
        std::memcpy(join + tail, c[1].data, static_cast<size_t>(head));
        for (int32_t i = 0; i + 3 < tail + head; ++i) {
            if (n0 - tail + i < from) continue;
            if (MPV_GetStartCodeType(join + i) & mask) {
                *at = n0 - tail + i;
                return true;
            }
        }
        const int32_t skip = std::max(from - n0, 0);
        if (skip < n1) {
            if (const uint8_t* p = MPV_SearchStartCode(c[1].data + skip, n1 - skip, mask)) {
                *at = n0 + static_cast<int32_t>(p - c[1].data);
                return true;
            }
        }
    }
    return false;
}

// A unit (headers and the picture after them) is complete when another unit
// starts after its picture, or when the input has ended.
bool UnitComplete(SFD sfd, int32_t input, bool ended) {
    if (ended) return true;
    SjChunk c[2];
    sfd_GetReadArea(sfd, input, c);
    int32_t picture = 0, next = 0;
    if (!FindCode(c, 0, 0x04, &picture)) return false;
    return FindCode(c, picture + 4, kUnitCodes, &next);
}

// A picture's time: its GOP's timecode plus its display offset in fields.
void PictureTime(SFD sfd, const MpvPicAtr& a, int32_t fields, int32_t* count, int32_t* unit) {
    *count = 0;
    *unit = 1000;
    if (sfd_RateOfIndex(a.frame_rate_code) == 0) return;  // no known rate: time 0, never a division by it
    SfdTimecode tc{a.hours, a.minutes, a.seconds, a.pictures, a.drop_frame, fields & 1};
    sfd_TimecodeToTime(sfd, a.frame_rate_code, &tc, fields >> 1, count, unit);
}

// Places a picture in its GOP's display-offset table and answers its offset in
// fields. A frame picture is shown for two fields.
int32_t PlacePicture(SfmpvRecord* r, int32_t tr, int32_t type, bool gop_start) {
    constexpr int16_t kFields = 2;
    tr &= 1023;
    if (gop_start) {
        std::fill(std::begin(r->duration), std::end(r->duration), int16_t{-1});
        std::fill(std::begin(r->offset), std::end(r->offset), int16_t{-1});
        r->ref_tr = -1;
    }
    if ((type == 1 || type == 2) && r->ref_tr >= 0) {
        // The places after the current reference picture up to this one are taken anew.
        const int32_t span = std::min((tr - r->ref_tr) & 1023, 64);
        for (int32_t k = 1; k <= span; ++k) {
            const int32_t e = (r->ref_tr + k) & 63;
            r->duration[e] = r->offset[e] = -1;
        }
    }
    int32_t offset = 0;
    if (!gop_start) {
        for (int32_t k = 1; k <= 64; ++k) {
            const int32_t e = (tr - k) & 63;
            if (r->offset[e] >= 0 && r->duration[e] >= 0) {
                offset = r->offset[e] + r->duration[e];
                break;
            }
        }
    }
    offset = std::min(offset, 0x7FFF - kFields);
    r->duration[tr & 63] = kFields;
    r->offset[tr & 63] = static_cast<int16_t>(offset);
    if (type == 1 || type == 2) r->ref_tr = tr;
    return offset;
}

enum Step { kStepMoved, kStepWait, kStepEnd };

int32_t Rescale(int32_t count, int32_t from, int32_t to) {
    if (from <= 0 || from == to) return count;
    return static_cast<int32_t>(static_cast<int64_t>(count) * to / from);
}

// A picture's time in the run: its own time moved by its segment's start.
int32_t InRun(const SfmpvRecord* r, int32_t count, int32_t unit) {
    if (r->seg_unit == 0 || r->seg_first < 0) return count;
    const int64_t t = static_cast<int64_t>(count) - Rescale(r->seg_first, r->seg_unit, unit) +
                      Rescale(r->seg_base, r->seg_unit, unit);
    return static_cast<int32_t>(std::clamp<int64_t>(t, 0, INT_MAX));
}

// Notes a decoded picture's place in its segment: the segment's first time, and
// where the picture's display ends (the time one frame after it).
void NoteSegment(SFD sfd, SfmpvRecord* r, const MpvPicAtr& a, int32_t fields, int32_t count, int32_t unit) {
    if (r->seg_unit == 0) {
        r->seg_unit = unit;
        r->seg_base = count;
        r->seg_end = count;
    }
    if (r->seg_first < 0) r->seg_first = Rescale(count, unit, r->seg_unit);
    int32_t next = 0, next_unit = unit;
    PictureTime(sfd, a, fields + 2, &next, &next_unit);
    r->seg_end = std::max(r->seg_end, Rescale(InRun(r, next, next_unit), next_unit, r->seg_unit));
}

// The finished segment's length from its sound: the audio transfer's sample count
// for it joins the run's sample total, which in the video's time unit less the time
// already counted is the length. False while the count has not come yet (the sound
// has not decoded that far); with the sound ended no count will come, and false
// leaves *length unset too.
bool AudioLength(SFD sfd, SfmpvRecord* r, int32_t* length) {
    int32_t samples = 0, rate = 44100;  // another audio transfer: no samples assumed
    if (sfd->rows[3].table == SFADXT_Table() && sfd_PopSampleCount(sfd, &samples, &rate) == 0) return false;
    if (rate <= 0 || samples < 0) samples = 0, rate = 44100;
    r->samples += samples;
    const int64_t time = r->seg_unit > 0 ? r->samples * r->seg_unit / rate : 0;
    const int64_t counted = sfd->concat_queue.total;
    *length = static_cast<int32_t>(std::clamp<int64_t>(time - counted, INT_MIN, INT_MAX));
    return true;
}

bool AudioEnded(SFD sfd) {
    const int32_t out = sfd->rows[3].output[0];
    return sfd->rows[3].table == nullptr || (out >= 0 && out < kSfdBuffers && sfd_IsBufTerm(sfd, out) != 0);
}

// At a sequence end inside a linked run: the finished segment's length goes to the
// concatenation queue, and the next segment starts where it ended, from its own
// sequence header. With sound the length is the sound's, and the joint waits for
// it (false) unless the sound has ended; without, it runs from the segment's first
// picture to one frame after its last.
bool ConcatSub(SFD sfd, SfmpvRecord* r) {
    int32_t length = r->seg_first >= 0 ? r->seg_end - r->seg_base : 0;
    r->joint_wait = sfd->cond[6] != 0 && !AudioLength(sfd, r, &length) && !AudioEnded(sfd) ? 1 : 0;
    if (r->joint_wait != 0) return false;
    if (length > 0) sfd_AddConcatTime(sfd, length);
    ++r->segment;
    r->seg_base += std::max(length, 0);
    r->seg_end = std::max(r->seg_end, r->seg_base);
    r->seg_first = -1;
    r->mask = kMaskSequence;
    return true;
}

// The user data collected in slot 0 for the picture just decoded goes to the
// record's own slot (record i has slot i + 1, while the block has one).
void CopyUserData(SFD sfd, SfmpvRecord* r, int32_t index, SfdFrameRecord* f) {
    f->user = nullptr;
    f->user_size = 0;
    if (sfd->usr_block == nullptr || index + 1 >= sfd->usr_slots) return;
    uint8_t* collected = nullptr;
    int32_t bytes = 0;
    if (MPV_GetUsrData(r->mpv, &collected, &bytes) != 0 || collected != sfd->usr_block) bytes = 0;
    const int32_t step = sfd->usr_step;
    uint8_t* slot = sfd->usr_block + static_cast<size_t>(index + 1) * static_cast<size_t>(step);
    const int32_t n = std::clamp(bytes, 0, step);
    if (n > 0) std::memmove(slot, collected, static_cast<size_t>(n));
    f->user = slot;
    f->user_size = n;
}

// Hands a header block to the decoder. A block that holds no picture runs out of
// input after its headers; it counts as learnt when the decoder read all of it.
bool LearnHeaders(MPV mpv, const uint8_t* bytes, int32_t size) {
    std::vector<uint8_t> block(bytes, bytes + size);
    int32_t consumed = 0;
    const int32_t got = MPV_DecodePicAtrMem(mpv, block.data(), size, &consumed);
    return got == 0 || (got != -1 && consumed == size);
}

// Copies up to `size` bytes from the front of the input.
int32_t PeekChunks(const SjChunk c[2], uint8_t* to, int32_t size) {
    int32_t done = 0;
    for (int32_t k = 0; k < 2 && done < size; ++k) {
        const int32_t n = std::min(std::max(c[k].length, 0), size - done);
        if (n > 0) std::memcpy(to + done, c[k].data, static_cast<size_t>(n));
        done += n;
    }
    return done;
}

// The sequence header at the front of the input, up to the next GOP, picture or
// sequence end: its length, or 0 when the front is no sequence header or the
// header does not fit the store.
int32_t FrontSequenceHeader(SFD sfd, int32_t input, uint8_t* to) {
    SjChunk c[2];
    sfd_GetReadArea(sfd, input, c);
    int32_t at = 0, end = 0;
    if (!FindCode(c, 0, 0x40, &at) || at != 0) return 0;
    if (!FindCode(c, 4, 0x04 | 0x08 | 0x80, &end) || end > kSfdSeqStoreBytes) return 0;
    return PeekChunks(c, to, end) == end ? end : 0;
}

// While no sequence header has been seen, everything before the next sequence
// header or sequence end is passed over. Answers whether such a code now leads.
bool SkipToSequence(SFD sfd, SfmpvRecord* r, int32_t input, int32_t data) {
    if (r->mask != kMaskSequence) return true;
    SjChunk c[2];
    sfd_GetReadArea(sfd, input, c);
    int32_t at = 0;
    if (FindCode(c, 0, 0x40 | 0x80, &at)) {
        if (at > 0) sfd_Consume(sfd, input, at);
        return true;
    }
    if (data > 3) sfd_Consume(sfd, input, data - 3);  // the last 3 bytes may begin a start code
    return false;
}

// The stop conditions: condition 76 stops once that many pictures were decoded,
// condition 77 once the decoder's GOP count passes it (negative: no limit).
bool DecodedEnough(SFD sfd, const SfmpvRecord* r) { return sfd->cond[76] >= 0 && r->decoded >= sfd->cond[76]; }
bool PastLastGop(SFD sfd, int32_t gop_count) { return sfd->cond[77] >= 0 && gop_count > sfd->cond[77]; }

Step DecodeUnit(SFD sfd, SfmpvRecord* r, SJ sj, int32_t input, bool ended) {
    if (r->refused != 0 || r->eos != 0) return kStepEnd;
    if (DecodedEnough(sfd, r)) {
        r->eos = 1;
        return kStepEnd;
    }
    if (!SkipToSequence(sfd, r, input, SJ_GetNumData(sj, kSjLineData))) {
        if (ended) r->eos = 1;
        return ended ? kStepEnd : kStepWait;
    }
    const int32_t data = SJ_GetNumData(sj, kSjLineData);
    if (data == 4 && ended && sfd->cond[49] != 0) {
        // The run's last sequence end closes its last segment too.
        SjChunk c[2];
        int32_t at = -1;
        sfd_GetReadArea(sfd, input, c);
        if (FindCode(c, 0, 0x80, &at) && at == 0) {
            PermitAll(r);
            if (!ConcatSub(sfd, r)) return kStepWait;
            sfd_Consume(sfd, input, 4);
        }
    }
    if (data <= 4 && ended) return kStepEnd;
    if (!UnitComplete(sfd, input, ended)) {
        sfd->video_waits = 1;
        return kStepWait;
    }
    sfd->video_waits = 0;
    if (r->pool != nullptr && SfmpvFreeRecord(r) < 0) return kStepWait;  // the pool is full: wait for a release
    const int32_t before = data;
    uint8_t header[kSfdSeqStoreBytes];
    const int32_t header_size = r->width == 0 ? FrontSequenceHeader(sfd, input, header) : 0;
    const SfdTimeRecord header_time = sfd->time;
    MPV_SetUsrDataBuf(r->mpv, sfd->usr_block, sfd->usr_block != nullptr ? sfd->usr_step : 0);
    const int32_t result = MPV_DecodePicAtr(r->mpv, sj);
    if (result == -2) {
        // A sequence end: every decoded picture's place is settled. In a linked run
        // (the whole stream counts as supplied) the next stream follows, once the
        // finished segment's length is known.
        PermitAll(r);
        if (sfd->cond[49] != 0 && !ConcatSub(sfd, r)) return kStepWait;
        SjChunk c{nullptr, 0};
        SJ_GetChunk(sj, kSjLineData, 4, &c);
        if (c.length > 0) SJ_PutChunk(sj, kSjLineFree, &c);
        sfd_Consume(sfd, input, 0);
        if (sfd->cond[49] != 0) return kStepMoved;
        r->eos = 1;
        return kStepEnd;
    }
    if (result != 0) return ended ? kStepEnd : kStepWait;
    MpvPicAtr a{};
    if (MPV_GetPicAtr(r->mpv, &a) != 0) return kStepEnd;
    if (PastLastGop(sfd, a.gop_count)) {
        r->eos = 1;
        return kStepEnd;
    }
    if (r->width == 0) {
        if (SfmpvSetUpPool(sfd, r, a.width, a.height) != 0) return kStepEnd;
        r->width = a.width;
        r->height = a.height;
        r->mask = kMaskGroup;
        if (header_size > 0) {  // the stream's first sequence header, kept for a restart
            SfdSeqStore& store = sfd->seq_store;
            std::memcpy(store.bytes, header, static_cast<size_t>(header_size));
            store.length = header_size;
            store.time = header_time;
        }
    } else if (a.width != r->width || a.height != r->height) {
        r->refused = 1;  // decoding does not go past a header of another size
        return kStepEnd;
    }
    r->mask = std::max(r->mask, kMaskGroup);  // a sequence header has been read
    const bool gop_start = a.gop_count != r->last_gop;
    if (gop_start) {
        PermitAll(r);
        r->last_gop = a.gop_count;
    }
    if (a.picture_type == 1) {
        r->broken = 0;
    } else if (r->field_pairs != 0 && r->ref_tr >= 0 && (a.picture_type == 2 || a.picture_type == 3)) {
        const int32_t behind = (r->ref_tr - a.temporal_reference) & 1023;
        if (behind > 0 && behind < 512) r->broken = 1;  // before its reference picture
    }
    int32_t count = 0, unit = 1000;
    const int32_t fields = PlacePicture(r, a.temporal_reference, a.picture_type, gop_start);
    PictureTime(sfd, a, fields, &count, &unit);
    if (r->seg_first < 0 && r->seg_unit != 0) r->seg_first = Rescale(count, unit, r->seg_unit);
    count = InRun(r, count, unit);
    SfdPicInfo info{};
    info.type = a.picture_type;
    info.time = count;
    info.unit = unit;
    if (gop_start) {
        // The GOP's flags decide whether a skipped reference spoils what follows.
        info.gop_start = 1;
        MPV_GetGopFlags(r->mpv, &info.gop_closed, &info.gop_broken);
    }
    const char* reason = nullptr;
    if (sfd_isSkip(sfd, &info, &reason) != 0) {
        if (MPV_SkipToPicture(r->mpv, sj) != 0 && !ended) return kStepWait;
        return kStepMoved;  // the skip rules counted it
    }
    const int32_t index = SfmpvFreeRecord(r);
    if (index < 0) return kStepWait;
    SfdFrameRecord& f = r->pool[index];
    f.state = 1;
    MpvDecodeRequest q{};
    const int32_t type = a.picture_type;
    if (type == 3) {
        if (r->older >= 0) q.forward = r->pool[r->older].planes;
        if (r->newer >= 0) q.backward = r->pool[r->newer].planes;
    } else if (r->newer >= 0) {
        q.forward = r->pool[r->newer].planes;
    }
    q.output = f.planes;
    q.block = f.memory;
    const int32_t decoded = MPV_DecodePicture(r->mpv, sj, &q);
    const int32_t used = before - SJ_GetNumData(sj, kSjLineData);
    if (decoded != 0 && !((decoded == -2 || decoded == -3) && used > 0)) {
        f.state = 0;
        SFLIB_SetErr(sfd, decoded == -2 || decoded == -3 ? decoded : sfd_Code(0xFF000F06));
        return kStepEnd;
    }
    f.atr = a;
    f.width = static_cast<int16_t>(a.width);
    f.height = static_cast<int16_t>(a.height);
    f.mb_width = static_cast<int16_t>(a.mb_width);
    f.mb_height = static_cast<int16_t>(a.mb_height);
    f.type = type;
    f.time = count;
    f.unit = unit;
    f.decode_no = r->decoded++;
    f.gop = a.gop_count;
    f.order = a.temporal_reference;
    f.segment = r->segment;
    f.broken = r->broken;
    {
        int32_t own = 0, own_unit = unit;
        PictureTime(sfd, a, fields, &own, &own_unit);
        NoteSegment(sfd, r, a, fields, own, own_unit);
    }
    f.permitted = 0;
    f.given = 0;
    f.id = -1;
    CopyUserData(sfd, r, index, &f);
    SFD_Lock();
    f.state = 2;
    if (type == 3 && r->newer >= 0 && r->ref_tr >= 0) {
        // The reference picture shown after this B picture follows it directly.
        const int32_t after = std::min(fields + 2, 0x7FFF);
        r->offset[r->ref_tr & 63] = static_cast<int16_t>(after);
        SfdFrameRecord& ref = r->pool[r->newer];
        PictureTime(sfd, ref.atr, after, &ref.time, &ref.unit);
        NoteSegment(sfd, r, ref.atr, after, ref.time, ref.unit);
        ref.time = InRun(r, ref.time, ref.unit);
    }
    if ((type == 1 || type == 2) && r->field_pairs != 0) {
        // The older reference's role ends: waiting it becomes a plain decoded
        // picture, released it becomes free.
        if (r->older >= 0) {
            SfdFrameRecord& old = r->pool[r->older];
            if (old.state == 4) old.state = 2;
            if (old.state == 3) old.state = 0;
        }
        r->older = r->newer;
        r->newer = index;
        f.state = 4;
    } else if (type == 1 || type == 2) {
        if (r->older >= 0) r->pool[r->older].hold = 0;
        r->older = r->newer;
        r->newer = index;
        f.hold = 1;
    }
    if (r->first_count < 0) {
        r->first_count = count;
        r->first_unit = unit;
    }
    const int32_t played =
        count - static_cast<int32_t>(static_cast<int64_t>(r->first_count) * unit / std::max(r->first_unit, 1));
    if (sfd->newest_unit == 0 ||
        static_cast<int64_t>(played) * sfd->newest_unit > static_cast<int64_t>(sfd->newest_count) * unit) {
        sfd->newest_count = played;
        sfd->newest_unit = unit;
    }
    SFD_Unlock();
    sfd->progress = 1;
    return kStepMoved;
}

// The next frame in display order: earliest GOP, then temporal reference.
SfdFrameRecord* Candidate(SfmpvRecord* r, int32_t* candidates) {
    SfdFrameRecord* best = nullptr;
    *candidates = 0;
    for (int32_t i = 0; i < r->frames; ++i) {
        SfdFrameRecord& f = r->pool[i];
        if (!Decoded(f) || f.given != 0) continue;
        ++*candidates;
        if (best == nullptr || f.segment < best->segment ||
            (f.segment == best->segment && (f.gop < best->gop || (f.gop == best->gop && f.order < best->order)))) {
            best = &f;
        }
    }
    return best;
}

int32_t SfmpvExec(SFD sfd, intptr_t, intptr_t) {
    SfmpvRecord* r = SfmpvRec(sfd);
    const int32_t out = sfd->rows[2].output[0];
    if (r == nullptr || r->mpv == nullptr || sfd->cond[5] == 0 || sfd_IsBufTerm(sfd, out) != 0) return 0;
    const int32_t input = sfd->rows[2].input;
    SJ sj = sfd->buffers[input].joint.sj;
    if (sj == nullptr) return 0;
    if (sfd->state == 2 && sfd->pending_hdr != nullptr && sfd->pending_hdr_size > 0) {
        // A header block set aside for this start: the decoder learns the sequence
        // from it, and the stream may go on at a GOP.
        const bool learnt = LearnHeaders(r->mpv, sfd->pending_hdr, sfd->pending_hdr_size);
        sfd->pending_hdr = nullptr;
        sfd->pending_hdr_size = 0;
        if (learnt) {
            r->mask = kMaskGroup;
        } else {
            SFLIB_SetErr(sfd, sfd_Code(0xFF000F04));
        }
    }
    for (int32_t guard = 0; guard < 64 && sfd->stop.load() == 0; ++guard) {
        const bool ended = sfd_IsBufTerm(sfd, input) != 0;
        const Step s = DecodeUnit(sfd, r, sj, input, ended);
        if (s == kStepEnd) {
            if (ended) r->eos = 1;  // a refused header ends the movie once the input has ended
            break;
        }
        if (s == kStepWait || sfd->state < 0) break;
    }
    if (r->eos != 0) PermitAll(r);
    // Ready: at the end, or with enough decoded pictures waiting once preparation may end.
    if (sfd_IsBufReady(sfd, out) == 0 && sfd_IsBufReady(sfd, input) != 0) {
        const int32_t frames = sfd->creation.frame_count;
        int32_t need = sfd->cond[23];
        if (frames > 0 && need != -1) need = std::min(need, frames + 2);
        if (r->frames > 0) need = std::min(need, r->frames - 2);
        const int32_t waiting = SfmpvWaiting(r) + (sfd->id_mode == 2 ? Held(r) : 0);
        // Preparation may end at the end of input, with a full input, or at once
        // unless condition 60 asks to wait for the input to fill.
        const bool may_end =
            sfd->cond[60] == 0 || sfd_IsBufTerm(sfd, input) != 0 || SJ_GetNumData(sj, kSjLineFree) == 0;
        // Waiting at a joint, nothing more decodes until the sound moves on: as at the end.
        if (r->eos != 0 || r->joint_wait != 0 || (need != -1 && waiting >= need && may_end) ||
            (r->frames > 0 && SfmpvFreeRecord(r) < 0)) {
            sfd_SetBufReady(sfd, out, 1);
        }
    }
    if (r->eos != 0 && SfmpvWaiting(r) == 0) {
        sfd_SetBufTerm(sfd, out, 1);
        if (r->decoded == 0) sfd->cond[5] = 0;
    }
    return 0;
}

// The output-rate limit (n frames per m vsyncs): a frame goes out only while
// n x vsyncs counted >= m x frames handed out. Each full m vsyncs wrap the count
// and take back the n frames they allowed.
bool RateAllows(SfdTimeRecord& t) {
    if (t.rate_m <= 0) return true;
    if (t.rate_counter >= t.rate_m) {
        const int32_t windows = t.rate_counter / t.rate_m;
        t.rate_counter -= windows * t.rate_m;
        const int64_t back = static_cast<int64_t>(windows) * std::max(t.rate_n, 0);
        t.rate_frames = static_cast<int32_t>(std::max<int64_t>(t.rate_frames - back, 0));
    }
    return static_cast<int64_t>(t.rate_n) * t.rate_counter >= static_cast<int64_t>(t.rate_m) * t.rate_frames;
}

int32_t SfmpvGetFrame(SFD sfd, intptr_t, intptr_t arg) {
    SfdFrameRecord** out = reinterpret_cast<SfdFrameRecord**>(arg);
    SfmpvRecord* r = SfmpvRec(sfd);
    if (out == nullptr || r == nullptr || r->pool == nullptr) return 0;
    SFD_Lock();
    int32_t candidates = 0;
    SfdFrameRecord* f = Candidate(r, &candidates);
    if (f != nullptr && candidates == 1 && r->eos == 0 && f->permitted == 0) f = nullptr;
    if (f != nullptr && sfmpv_HandOut(sfd, f)) {
        r->given_last = f;
        *out = f;
    }
    SFD_Unlock();
    return 0;
}

// Identifier mode: the caller may hold several frames and release them in any order.
int32_t ReleaseById(SFD sfd, SfmpvRecord* r, int32_t id) {
    SFD_Lock();
    SfdFrameRecord* f = nullptr;
    for (int32_t i = 0; r->pool != nullptr && i < r->frames && id >= 0; ++i) {
        if (r->pool[i].given != 0 && r->pool[i].id == id) f = &r->pool[i];
    }
    if (f != nullptr) {
        f->given = 0;
        f->state = f->state == 4 ? 3 : 0;
        f->id = -1;
        if (r->given_last == f) r->given_last = nullptr;
    }
    SFD_Unlock();
    if (f == nullptr) return SFLIB_SetErr(sfd, sfd_Code(0xFF000F1F));
    sfd->progress = 1;
    return 0;
}

int32_t SfmpvReleaseFrame(SFD sfd, intptr_t, intptr_t arg) {
    SfdFrameRecord* f = reinterpret_cast<SfdFrameRecord*>(arg);
    SfmpvRecord* r = SfmpvRec(sfd);
    if (r != nullptr && sfd->id_mode == 2) return ReleaseById(sfd, r, static_cast<int32_t>(arg));
    if (r == nullptr || r->pool == nullptr || f < r->pool || f >= r->pool + r->frames) {
        return SFLIB_SetErr(sfd, sfd_Code(0xFF000F0E));
    }
    SFD_Lock();
    int32_t result = 0;
    if (f->given == 0) {
        result = sfd_Code(0xFF000F0E);
    } else if (f != r->given_last) {
        result = sfd_Code(0xFF000F0F);
    } else {
        f->given = 0;
        f->state = f->state == 4 ? 3 : 0;  // a reference stays until a newer one comes
        f->id = -1;
        r->given_last = nullptr;
    }
    SFD_Unlock();
    if (result != 0) return SFLIB_SetErr(sfd, result);
    sfd->progress = 1;
    return 0;
}

// Primes the decoder with the stream's first sequence header kept from the last
// run and restores the time record kept with it. The decoder then skips to the
// next I picture; with condition 48 it resumes at the next GOP, else at the next
// sequence header.
int32_t PrimeWithFirstHeader(SFD sfd, intptr_t, intptr_t) {
    SfmpvRecord* r = SfmpvRec(sfd);
    if (r == nullptr || r->mpv == nullptr) return SFLIB_SetErr(sfd, sfd_Code(0xFF000F1B));
    const SfdSeqStore& store = sfd->seq_store;
    bool handed = false;
    if (store.length > 0 && store.length <= kSfdSeqStoreBytes) {
        if (!LearnHeaders(r->mpv, store.bytes, store.length)) return SFLIB_SetErr(sfd, sfd_Code(0xFF000F1B));
        sfd->time = store.time;
        handed = true;
    }
    sfd->time.defect = 2;
    r->mask = handed && sfd->cond[48] != 0 ? kMaskGroup : kMaskSequence;
    return 0;
}

constexpr SfdTransferTable kSfmpvTable{{SfmpvLibStart, SfmpvLibEnd, SfmpvExec, SfmpvCreate, SfmpvDestroy, RequestStop,
                                        sfd_SlotNothing, sfd_SlotNothing, sfd_SlotNothing, SfmpvRefuse, SfmpvRefuse,
                                        SfmpvGetFrame, SfmpvReleaseFrame, PrimeWithFirstHeader, sfd_SlotNothing}};

}  // namespace

const SfdTransferTable* SFMPV_Table() { return &kSfmpvTable; }

bool sfmpv_HandOut(SFD sfd, SfdFrameRecord* f) {
    if (sfd_IsFrameDue(sfd, f->time, f->unit) == 0) return false;
    SfdTimeRecord& t = sfd->time;
    if (!RateAllows(t)) return false;
    f->given = 1;
    if (sfd->id_mode == 2) {
        f->id = sfd->next_id;
        sfd->next_id = sfd->next_id == INT_MAX ? 0 : sfd->next_id + 1;
    }
    if (t.rate_m > 0) ++t.rate_frames;
    if (t.mark_set == 0) {  // the display-time mark: the first picture shown
        t.mark_count = f->time;
        t.mark_unit = f->unit;
        t.mark_set = 1;
    }
    ++t.displayed;
    sfd_NoteFrameOut(sfd, f->time, f->unit);
    return true;
}

int32_t SFMPV_PoolSize(int32_t width, int32_t height, int32_t frames) {
    return 2048 + RecordBytes() + frames * FrameBytes(width, height);
}

int32_t sfmpv_IsNextFrmReady(SFD sfd) {
    if (sfd->rows[2].table != SFMPV_Table()) return 0;
    SfmpvRecord* r = SfmpvRec(sfd);
    if (r == nullptr || r->pool == nullptr) return 0;
    // The two earliest candidates in hand-out order.
    const auto earlier = [](const SfdFrameRecord& a, const SfdFrameRecord& b) {
        return a.segment < b.segment ||
               (a.segment == b.segment && (a.gop < b.gop || (a.gop == b.gop && a.order < b.order)));
    };
    SfdFrameRecord* first = nullptr;
    SfdFrameRecord* second = nullptr;
    int32_t candidates = 0;
    for (int32_t i = 0; i < r->frames; ++i) {
        SfdFrameRecord& f = r->pool[i];
        if (!Decoded(f) || f.given != 0) continue;
        ++candidates;
        if (first == nullptr || earlier(f, *first)) {
            second = first;
            first = &f;
        } else if (second == nullptr || earlier(f, *second)) {
            second = &f;
        }
    }
    // Before the end the last decoded picture may still move: it does not count.
    if (r->eos == 0) --candidates;
    if (candidates < 2 || second == nullptr) return 0;
    // The due test counts early pictures and may start the display clock: a
    // question leaves both as they were.
    const SfdTimeRecord kept = sfd->time;
    const int32_t due = sfd_IsFrameDue(sfd, second->time, second->unit);
    sfd->time = kept;
    return due != 0 ? 1 : 0;
}

MPV SFMPV_GetDecoder(SFD sfd) {
    SfmpvRecord* r = SfmpvRec(sfd);
    return r != nullptr ? r->mpv : nullptr;
}
