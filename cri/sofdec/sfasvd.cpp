#include "cri/sofdec/sfasvd.h"

#include <algorithm>
#include <climits>
#include <cstring>
#include <new>

#include "cri/sofdec/asvd.h"
#include "cri/sofdec/sfd_ops.h"
#include "cri/sofdec/sfd_xfer.h"
#include "cri/sofdec/sfmpv.h"

namespace {

constexpr int32_t kStatDecoding = 1, kStatEnded = 2, kStatError = 3;
constexpr int32_t kChunksPerStep = 3;

struct SfasvdRecord {
    AsvdHandle* asvd;  // first word: the transfer value
    SfdFrameRecord* pool;
    int32_t frames;
    int32_t started;
    int32_t termed;  // the module was told its input ended
    int32_t eos;
    int32_t pictures;  // pictures taken from the module (the next picture number)
};
static_assert(sizeof(SfasvdRecord) <= sizeof(SfdHandleCore::video_area), "the video record fits its area");

SfasvdRecord* SfasvdRec(SFD sfd) { return static_cast<SfasvdRecord*>(sfd->rows[2].priv); }

int32_t SfasvdRefuse(SFD sfd, intptr_t, intptr_t) { return SFLIB_SetErr(sfd, sfd_Code(0xFF000F54)); }

int32_t SfasvdLibStart(SFD, intptr_t, intptr_t) { return ASVD_Init(0, nullptr, 0) != 0 ? sfd_Code(0xFF000F51) : 0; }
int32_t SfasvdLibEnd(SFD, intptr_t, intptr_t) {
    ASVD_Finish();
    return 0;
}

int32_t SfasvdCreate(SFD sfd, intptr_t, intptr_t) {
    SfasvdRecord* r = new (sfd->video_area) SfasvdRecord();
    sfd->rows[2].priv = nullptr;
    const SfdCreateRecord& c = sfd->creation;
    AsvdCreateParam p{};
    p.name = nullptr;  // the default module
    p.user = c.asvd_value;
    std::copy(std::begin(c.asvd), std::end(c.asvd), p.words4);
    const int32_t size = ASVD_CalcWorkSize(&p);
    r->asvd = c.asvd_work != nullptr && size > 0 ? ASVD_Create(&p, c.asvd_work, size) : nullptr;
    if (r->asvd == nullptr) return SFLIB_SetErr(sfd, sfd_Code(0xFF000F53));
    sfd->rows[2].priv = r;
    return 0;
}

int32_t SfasvdDestroy(SFD sfd, intptr_t, intptr_t) {
    SfasvdRecord* r = SfasvdRec(sfd);
    if (r == nullptr) return 0;
    if (r->asvd != nullptr) ASVD_Destroy(r->asvd);
    r->asvd = nullptr;
    sfd->rows[2].priv = nullptr;
    return 0;
}

int32_t SfasvdStop(SFD sfd, intptr_t, intptr_t) {
    SfasvdRecord* r = SfasvdRec(sfd);
    if (r != nullptr && r->asvd != nullptr) ASVD_Stop(r->asvd, 0);
    return 0;
}

int32_t SfasvdStart(SFD sfd, intptr_t, intptr_t) {
    SfasvdRecord* r = SfasvdRec(sfd);
    if (r == nullptr || r->asvd == nullptr || r->started != 0) return 0;
    AsvdStartParam p{0, sfd->cond[78] != 0 ? 2 : 1, 0};
    r->started = 1;
    return ASVD_Start(r->asvd, &p);
}

// Stop and drain: the module is stopped and gives back every picture it holds.
int32_t StopDrain(SFD sfd, intptr_t, intptr_t) {
    SfasvdRecord* r = SfasvdRec(sfd);
    if (r == nullptr || r->asvd == nullptr) return 0;
    ASVD_Stop(r->asvd, 1);
    return 0;
}

// Stop at the end of input: the module is told that no more data comes.
int32_t EndOfInput(SFD sfd, intptr_t, intptr_t) {
    SfasvdRecord* r = SfasvdRec(sfd);
    if (r == nullptr || r->asvd == nullptr || r->termed != 0) return 0;
    r->termed = 1;
    ASVD_TermSupply(r->asvd);
    return 0;
}

// The pool: records only (the module keeps the pictures), in buffer 3's memory.
int32_t SfasvdSetUpPool(SFD sfd, SfasvdRecord* r) {
    SfdBuffer& b = sfd->buffers[sfd->rows[2].output[0]];
    uint8_t* memory = b.joint.memory;
    const uintptr_t start = (reinterpret_cast<uintptr_t>(memory) + 63) & ~uintptr_t{63};
    const int64_t usable =
        memory != nullptr ? b.joint.ring_size - static_cast<int64_t>(start - reinterpret_cast<uintptr_t>(memory)) : 0;
    const int32_t count = static_cast<int32_t>(std::min<int64_t>(
        std::max<int64_t>(usable, 0) / static_cast<int64_t>(sizeof(SfdFrameRecord)), kSfmpvMaxFrames));
    if (count < 1 || count < std::min(std::max(sfd->creation.frame_count, 0), kSfmpvMaxFrames)) {
        return SFLIB_SetErr(sfd, sfd_Code(0xFF000F17));
    }
    r->pool = reinterpret_cast<SfdFrameRecord*>(start);
    r->frames = count;
    for (int32_t i = 0; i < count; ++i) {
        SfdFrameRecord* f = new (&r->pool[i]) SfdFrameRecord();
        f->id = -1;
    }
    return 0;
}

int32_t SfasvdFreeRecord(const SfasvdRecord* r) {
    for (int32_t i = 0; i < r->frames; ++i) {
        if (r->pool[i].state == 0 && r->pool[i].given == 0) return i;
    }
    return -1;
}

int32_t SfasvdWaiting(SFD sfd, const SfasvdRecord* r) {
    int32_t n = 0;
    for (int32_t i = 0; i < r->frames; ++i) {
        const SfdFrameRecord& f = r->pool[i];
        n += f.state == 2 && (f.given == 0 || sfd->id_mode == 2) ? 1 : 0;
    }
    return n;
}

// Up to three chunks of the input go to the module a step, each whole; what it
// takes is consumed. A chunk of 3 bytes or less goes as a zero-padded 4-byte word,
// at the end of the input or joined with the bytes after the ring's wrap.
void Feed(SFD sfd, SfasvdRecord* r, int32_t input, bool ended) {
    for (int32_t k = 0; k < kChunksPerStep; ++k) {
        SjChunk c[2];
        sfd_GetReadArea(sfd, input, c);
        const int32_t length = std::max(c[0].length, 0);
        if (length == 0) break;
        int32_t taken = 0;
        if (length <= 3) {
            uint8_t word[4] = {};
            std::memcpy(word, c[0].data, static_cast<size_t>(length));
            const int32_t more = std::min(std::max(c[1].length, 0), 4 - length);
            if (more > 0) std::memcpy(word + length, c[1].data, static_cast<size_t>(more));
            const int32_t have = length + more;
            if (have < 4 && !ended) break;  // wait for the rest
            taken = std::clamp(ASVD_PutData(r->asvd, word, 4), 0, have);
        } else {
            taken = std::clamp(ASVD_PutData(r->asvd, c[0].data, length), 0, length);
        }
        if (taken == 0) break;
        sfd_Consume(sfd, input, taken);
        sfd->progress = 1;
        if (taken < std::min(length, 4)) break;
    }
}

void TakePictures(SFD sfd, SfasvdRecord* r) {
    for (int32_t guard = 0; guard < kSfmpvMaxFrames; ++guard) {
        const int32_t index = SfasvdFreeRecord(r);
        if (index < 0) return;
        AsvdPicture p{};
        if (ASVD_GetPicture(r->asvd, reinterpret_cast<int32_t*>(&p)) == 0) return;
        SfdFrameRecord& f = r->pool[index];
        f.state = 1;
        f.memory = p.y;
        f.planes.y = p.y;
        f.planes.cb = p.cb;
        f.planes.cr = p.cr;
        f.planes.pitch_y = static_cast<int16_t>(p.pitch_y);
        f.planes.pitch_c = static_cast<int16_t>(p.pitch_c);
        f.width = static_cast<int16_t>(p.width);
        f.height = static_cast<int16_t>(p.height);
        f.mb_width = static_cast<int16_t>((std::clamp(p.width, 0, 0x7FF0) + 15) / 16);
        f.mb_height = static_cast<int16_t>((std::clamp(p.height, 0, 0x7FF0) + 15) / 16);
        f.type = p.type >= 1 && p.type <= 3 ? p.type : 1;
        f.time = p.has_time != 0 ? p.time : r->pictures;
        f.unit = p.has_time != 0 ? 90000 : 30;
        f.decode_no = r->pictures;
        f.order = r->pictures;
        f.gop = 0;
        r->pictures = r->pictures == INT_MAX ? 0 : r->pictures + 1;
        f.module_id = p.id;
        f.given = 0;
        f.id = -1;
        f.permitted = 1;
        SFD_Lock();
        f.state = 2;
        SFD_Unlock();
        sfd_CountDecoded(sfd, 1);
        sfd->progress = 1;
    }
}

int32_t SfasvdExec(SFD sfd, intptr_t, intptr_t) {
    SfasvdRecord* r = SfasvdRec(sfd);
    if (r == nullptr || r->asvd == nullptr) return 0;
    ASVD_ExecServer(r->asvd);
    const int32_t stat = ASVD_GetStat(r->asvd);
    if (stat == kStatDecoding) sfd->progress = 1;
    if (stat == kStatError) return SFLIB_SetErr(sfd, sfd_Code(0xFF000F55));
    const int32_t out = sfd->rows[2].output[0];
    if (sfd->cond[5] == 0 || sfd_IsBufTerm(sfd, out) != 0) return 0;
    if (r->pool == nullptr && SfasvdSetUpPool(sfd, r) != 0) return 0;
    if (r->started == 0) SfasvdStart(sfd, 0, 0);
    const int32_t input = sfd->rows[2].input;
    const bool ended = sfd_IsBufTerm(sfd, input) != 0;
    Feed(sfd, r, input, ended);
    SjChunk c[2];
    sfd_GetReadArea(sfd, input, c);
    if (ended && std::max(c[0].length, 0) + std::max(c[1].length, 0) == 0) EndOfInput(sfd, 0, 0);
    TakePictures(sfd, r);
    const int32_t after = ASVD_GetStat(r->asvd);
    if ((after == kStatEnded || after == 0) && ASVD_GetNumPending(r->asvd) == 0) r->eos = 1;
    // Ready: at the end, or with enough decoded pictures waiting.
    if (sfd_IsBufReady(sfd, out) == 0 && sfd_IsBufReady(sfd, input) != 0) {
        const int32_t frames = sfd->creation.frame_count;
        int32_t need = sfd->cond[23];
        if (frames > 0 && need != -1) need = std::min(need, frames + 2);
        need = std::min(need, r->frames);
        if (r->eos != 0 || (need != -1 && SfasvdWaiting(sfd, r) >= need)) sfd_SetBufReady(sfd, out, 1);
    }
    int32_t unfetched = 0;
    for (int32_t i = 0; i < r->frames; ++i) unfetched += r->pool[i].state == 2 && r->pool[i].given == 0 ? 1 : 0;
    if (r->eos != 0 && unfetched == 0) {
        sfd_SetBufTerm(sfd, out, 1);
        if (r->pictures == 0) sfd->cond[5] = 0;
    }
    return 0;
}

// The next frame in decoding order, handed out when it is due.
int32_t SfasvdGetFrame(SFD sfd, intptr_t, intptr_t arg) {
    SfdFrameRecord** out = reinterpret_cast<SfdFrameRecord**>(arg);
    SfasvdRecord* r = SfasvdRec(sfd);
    if (out == nullptr || r == nullptr || r->pool == nullptr) return 0;
    SFD_Lock();
    SfdFrameRecord* best = nullptr;
    for (int32_t i = 0; i < r->frames; ++i) {
        SfdFrameRecord& f = r->pool[i];
        if (f.state == 2 && f.given == 0 && (best == nullptr || f.decode_no < best->decode_no)) best = &f;
    }
    if (best != nullptr && sfmpv_HandOut(sfd, best)) *out = best;
    SFD_Unlock();
    return 0;
}

// Release by identifier only; the module gets its picture back.
int32_t SfasvdReleaseFrame(SFD sfd, intptr_t, intptr_t id) {
    SfasvdRecord* r = SfasvdRec(sfd);
    if (sfd->id_mode != 2) return SFLIB_SetErr(sfd, sfd_Code(0xFF000F1E));
    SfdFrameRecord* f = nullptr;
    SFD_Lock();
    for (int32_t i = 0; r != nullptr && r->pool != nullptr && i < r->frames && id >= 0; ++i) {
        if (r->pool[i].given != 0 && r->pool[i].id == id) f = &r->pool[i];
    }
    int32_t module_id = 0;
    if (f != nullptr) {
        module_id = f->module_id;
        f->given = 0;
        f->state = 0;
        f->id = -1;
    }
    SFD_Unlock();
    if (f == nullptr) return SFLIB_SetErr(sfd, sfd_Code(0xFF000F1F));
    ASVD_RelPicture(r->asvd, module_id);
    sfd->progress = 1;
    return 0;
}

constexpr SfdTransferTable kSfasvdTable{
    {SfasvdLibStart, SfasvdLibEnd, SfasvdExec, SfasvdCreate, SfasvdDestroy, SfasvdStop, SfasvdStart, StopDrain,
     sfd_SlotNothing, SfasvdRefuse, SfasvdRefuse, SfasvdGetFrame, SfasvdReleaseFrame, sfd_SlotNothing, EndOfInput}};

}  // namespace

const SfdTransferTable* SFASVD_Table() { return &kSfasvdTable; }

int32_t SFASVD_PoolSize(int32_t frames) {
    return 64 + std::max(frames, 0) * static_cast<int32_t>(sizeof(SfdFrameRecord));
}
