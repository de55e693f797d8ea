#include "cri/sofdec/sfd_xfer.h"

#include "cri/sofdec/sfd_time.h"

namespace {

// A transfer's input buffer flags become its own.
void FollowInput(SFD sfd, int32_t row, bool last_due) {
    SfdTransfer& t = sfd->rows[row];
    if (sfd_IsBufReady(sfd, t.input) != 0) t.ready = 1;
    if (sfd_IsBufTerm(sfd, t.input) != 0 && last_due) t.terminated = 1;
}

// ---- input (row 0) ----

int32_t InputExec(SFD sfd, intptr_t, intptr_t) {
    sfd_SetBufReady(sfd, sfd->rows[0].output[0], 1);
    return 0;
}
int32_t InputGetWrite(SFD sfd, intptr_t, intptr_t) {
    SjChunk c[2];
    return sfd_InputGetWrite(sfd, c);
}
int32_t InputAddWrite(SFD sfd, intptr_t n, intptr_t) { return sfd_InputAddWrite(sfd, n); }
int32_t InputRefuse(SFD sfd, intptr_t, intptr_t) { return SFLIB_SetErr(sfd, sfd_Code(0xFF000501)); }

// ---- video output (row 6) ----

int32_t VideoOutExec(SFD sfd, intptr_t, intptr_t) {
    if (sfd->cond[5] != 0) FollowInput(sfd, 6, sfd_IsLastFrameDue(sfd) != 0);
    return 0;
}
int32_t VideoOutRefuse(SFD sfd, intptr_t, intptr_t) { return SFLIB_SetErr(sfd, sfd_Code(0xFF000701)); }
int32_t VideoOutGet(SFD sfd, intptr_t a, intptr_t) {
    if (sfd->state != 3 && sfd->state != 4) return 0;
    return sfd_GetFrame(sfd, sfd->rows[6].input, a);
}
int32_t VideoOutRelease(SFD sfd, intptr_t frame, intptr_t) {
    if (sfd->state != 3 && sfd->state != 4) return 0;
    return sfd_ReleaseFrame(sfd, sfd->rows[6].input, frame);
}

// ---- audio output (row 7) ----

int32_t AudioOutExec(SFD sfd, intptr_t, intptr_t) {
    if (sfd->cond[6] != 0) FollowInput(sfd, 7, true);
    return 0;
}
int32_t AudioOutCreate(SFD sfd, intptr_t, intptr_t) {
    sfd->audio_if = sfd->cond[6] != 0 ? sfd->audio_offer : nullptr;
    return 0;
}
template <int32_t Slot>
int32_t AudioOutForward(SFD sfd, intptr_t a, intptr_t b) {
    return sfd_CallRow(sfd, 3, Slot, a, b);
}
int32_t AudioOutRefuse(SFD sfd, intptr_t, intptr_t) { return SFLIB_SetErr(sfd, sfd_Code(0xFF000A01)); }

// ---- user data (row 8) ----

int32_t UserExec(SFD sfd, intptr_t, intptr_t) {
    FollowInput(sfd, 8, true);
    return 0;
}
int32_t UserCreate(SFD sfd, intptr_t, intptr_t) {
    const SfdUserOut none{nullptr, 0, {0, 0}};
    for (int32_t n = 0; n < 3; ++n) sfd_StoreOutRecord(sfd, sfd->rows[8].input, n, &none);
    return 0;
}
int32_t UserRefuse(SFD sfd, intptr_t, intptr_t) { return SFLIB_SetErr(sfd, sfd_Code(0xFF000601)); }

constexpr SfdTransferTable kInput{{sfd_SlotNothing, sfd_SlotNothing, InputExec, sfd_SlotNothing, sfd_SlotNothing,
                                   sfd_SlotNothing, sfd_SlotNothing, sfd_SlotNothing, sfd_SlotNothing, InputGetWrite,
                                   InputAddWrite, InputRefuse, InputRefuse, sfd_SlotNothing, sfd_SlotNothing}};
constexpr SfdTransferTable kVideoOut{{sfd_SlotNothing, sfd_SlotNothing, VideoOutExec, sfd_SlotNothing, sfd_SlotNothing,
                                      sfd_SlotNothing, sfd_SlotNothing, sfd_SlotNothing, sfd_SlotNothing,
                                      VideoOutRefuse, VideoOutRefuse, VideoOutGet, VideoOutRelease, sfd_SlotNothing,
                                      sfd_SlotNothing}};
constexpr SfdTransferTable kAudioOut{{sfd_SlotNothing, sfd_SlotNothing, AudioOutExec, AudioOutCreate, sfd_SlotNothing,
                                      sfd_SlotNothing, AudioOutForward<6>, AudioOutForward<7>, AudioOutForward<8>,
                                      AudioOutRefuse, AudioOutRefuse, AudioOutRefuse, AudioOutRefuse, sfd_SlotNothing,
                                      sfd_SlotNothing}};
constexpr SfdTransferTable kUser{{sfd_SlotNothing, sfd_SlotNothing, UserExec, UserCreate, sfd_SlotNothing,
                                  sfd_SlotNothing, sfd_SlotNothing, sfd_SlotNothing, sfd_SlotNothing, UserRefuse,
                                  UserRefuse, UserRefuse, UserRefuse, sfd_SlotNothing, sfd_SlotNothing}};

}  // namespace

const SfdTransferTable* sfd_InputTable() { return &kInput; }
const SfdTransferTable* sfd_VideoOutTable() { return &kVideoOut; }
const SfdTransferTable* sfd_AudioOutTable() { return &kAudioOut; }
const SfdTransferTable* sfd_UserDataTable() { return &kUser; }

int32_t sfd_InputGetWrite(SFD sfd, SjChunk chunks[2]) { return sfd_GetWriteArea(sfd, sfd->rows[0].output[0], chunks); }
int32_t sfd_InputAddWrite(SFD sfd, int32_t n) { return sfd_Commit(sfd, sfd->rows[0].output[0], n); }

int32_t SFD_GetFrame(SFD sfd) { return sfd_CallRow(sfd, 6, kSfdSlotGetRead, 0, 0); }
int32_t SFD_ReleaseFrame(SFD sfd, int32_t frame) { return sfd_CallRow(sfd, 6, kSfdSlotRelRead, frame, 0); }

void sfd_NoteFrameOut(SFD sfd, int32_t count, int32_t unit) {
    sfd->time.out_count = count;
    sfd->time.out_unit = unit;
}

int32_t sfd_IsLastFrameDue(SFD sfd) {
    const SfdTimeRecord& t = sfd->time;
    if (sfd->cond[15] == kSfdSyncNone || sfd->n_decoded == 0) return 1;
    if (t.out_count == -5 || t.out_unit <= 0 || t.last_count < 0) return 0;
    // The last frame shows for 2,000 / 59,940 s after it was handed out.
    const int64_t a = static_cast<int64_t>(t.out_count) * 59940 + 2000LL * t.out_unit;
    const int64_t b = static_cast<int64_t>(t.out_unit) * 59940;
    return sfd_NotLater(a, b, t.last_count, t.last_unit) ? 1 : 0;
}

int32_t sfd_PushSampleCount(SFD sfd, int32_t value, int32_t tag) {
    SfdCountQueue& q = sfd->count_queue;
    sfd_QueueLock();
    int32_t r = 0;
    if (q.write - q.read < 32) {
        q.values[q.write % 32] = value;
        ++q.write;
        q.sum += value;
        q.tag = tag;
        r = 1;
    }
    sfd_QueueUnlock();
    return r;
}

int32_t sfd_PopSampleCount(SFD sfd, int32_t* value, int32_t* tag) {
    SfdCountQueue& q = sfd->count_queue;
    sfd_QueueLock();
    int32_t r = 0;
    *value = -1;
    if (q.read < q.write) {
        *value = q.values[q.read % 32];
        ++q.read;
        *tag = q.tag;
        r = 1;
    }
    sfd_QueueUnlock();
    return r;
}

void sfd_AddConcatTime(SFD sfd, int32_t length) {
    SfdConcatQueue& q = sfd->concat_queue;
    sfd_QueueLock();
    q.total += length;
    q.totals[q.count % 32] = q.total;
    ++q.count;
    sfd_QueueUnlock();
}

int32_t SFD_SetUsrOut(SFD sfd, int32_t n, uint8_t* buffer, int32_t size) {
    if (sfd_CheckHandle(sfd) != 0) return SFLIB_SetErr(nullptr, sfd_Code(0xFF000191));
    if (sfd_HasRow(sfd, 8) == 0) return SFLIB_SetErr(sfd, sfd_Code(0xFF000602));
    const SfdUserOut rec{buffer, size, {0, 0}};
    return sfd_StoreOutRecord(sfd, sfd->rows[8].input, n, &rec);
}

int32_t SFD_SetOutVol(SFD sfd, int32_t volume) {
    if (sfd_CheckHandle(sfd) != 0) return SFLIB_SetErr(nullptr, sfd_Code(0xFF0001A3));
    if (sfd->cond[6] == 0 || sfd->audio_if == nullptr || sfd->audio_if->set_volume == nullptr) return 0;
    return sfd->audio_if->set_volume(sfd->audio_if->out, volume);
}

int32_t sfd_NotifySpeed(SFD sfd, int32_t numerator, int32_t denominator) {
    if (sfd->cond[6] == 0 || sfd->audio_if == nullptr || sfd->audio_if->set_speed == nullptr) return 0;
    return sfd->audio_if->set_speed(sfd->audio_if->out, numerator, denominator);
}

int32_t sfd_GetEndTime(SFD sfd) {
    const int32_t a = sfd->cond[54], b = sfd->end_time;
    if (a == -1) return b;
    if (b == -1) return a;
    return a < b ? a : b;
}

int32_t SFD_SetEndTime(SFD sfd, int32_t ms) {
    if (sfd_CheckHandle(sfd) != 0) return SFLIB_SetErr(nullptr, sfd_Code(0xFF000101));
    sfd->end_time = ms;
    return 0;
}
