// The small transfers at the ends of a movie handle, the two segment queues and
// the playback end time.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "cri/sofdec/sfd.h"
#include "cri/sofdec/sfd_time.h"
#include "cri/sofdec/sfd_xfer.h"

namespace {

int32_t SfdXferZero(SFD, intptr_t, intptr_t) { return 0; }
// A video row whose frame list always holds frame 42.
int32_t FrameWaits(SFD, intptr_t, intptr_t) { return 42; }

SfdTransferTable Table() {
    SfdTransferTable t;
    for (SfdSlotFn& f : t.slot) f = SfdXferZero;
    return t;
}

int32_t g_volume = 0;
int32_t SetVolume(void*, int32_t v) {
    g_volume = v;
    return 0;
}

class SfdXferTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_EQ(SFD_Init(&param_), 0);
        video_.slot[kSfdSlotGetRead] = FrameWaits;
    }
    void TearDown() override {
        for (SfdHandle* h : handles_) {
            sfd_ReleaseHandle(h);
            delete h;
        }
        SFD_Finish();
    }
    SFD Make(bool system, bool audio, bool user) {
        const SfdTransferTable* tables[kSfdRows] = {};
        tables[0] = sfd_InputTable();
        if (system) tables[1] = &plain_;
        tables[2] = &video_;
        tables[6] = sfd_VideoOutTable();
        if (audio) tables[3] = &plain_, tables[7] = sfd_AudioOutTable();
        if (user) tables[8] = sfd_UserDataTable();
        SfdHandle* h = new SfdHandle();
        handles_.push_back(h);
        EXPECT_EQ(sfd_SetupHandle(h, tables), 0);
        const int32_t sizes[7] = {};  // frame lists and the user-data area, no memory
        EXPECT_EQ(sfd_CreateBuffers(h, nullptr, sizes, 0), 0);
        return h;
    }
    SfdInitParam param_{nullptr, 59940};
    SfdTransferTable plain_ = Table();
    SfdTransferTable video_ = Table();
    std::vector<SfdHandle*> handles_;
};

TEST_F(SfdXferTest, SampleCountAndConcatenationQueues) {
    SFD h = Make(false, false, false);
    int32_t value = 0, tag = 0;
    EXPECT_EQ(sfd_PopSampleCount(h, &value, &tag), 0);
    EXPECT_EQ(value, -1);
    for (int32_t i = 0; i < 32; ++i) EXPECT_EQ(sfd_PushSampleCount(h, 1000 + i, 48000 + i), 1);
    EXPECT_EQ(sfd_PushSampleCount(h, 7, 7), 0);  // the 33rd without a pop
    EXPECT_EQ(sfd_PopSampleCount(h, &value, &tag), 1);
    EXPECT_EQ(value, 1000);
    EXPECT_EQ(tag, 48031);  // the last tag pushed
    EXPECT_EQ(sfd_PushSampleCount(h, 7, 7), 1);
    for (int32_t i = 0; i < 31; ++i) sfd_PopSampleCount(h, &value, &tag);
    EXPECT_EQ(sfd_PopSampleCount(h, &value, &tag), 1);
    EXPECT_EQ(value, 7);
    EXPECT_EQ(sfd_PopSampleCount(h, &value, &tag), 0);
    for (int32_t i = 1; i <= 33; ++i) sfd_AddConcatTime(h, i);
    EXPECT_EQ(h->concat_queue.total, 33 * 34 / 2);
    EXPECT_EQ(h->concat_queue.totals[0], 33 * 34 / 2);  // the 33rd total overwrote the first
}

TEST_F(SfdXferTest, FramesOnlyWhilePreparedOrPlaying) {
    SFD h = Make(false, false, false);
    for (int32_t state : {1, 2, 5, 6}) {
        h->state = state;
        EXPECT_EQ(SFD_GetFrame(h), 0) << state;
    }
    for (int32_t state : {3, 4}) {
        h->state = state;
        EXPECT_EQ(SFD_GetFrame(h), 42) << state;
    }
}

TEST_F(SfdXferTest, LastFrameDueAndOutputsEnd) {
    SFD h = Make(false, false, false);
    h->state = 4;
    h->cond[15] = kSfdSyncClock;
    static int32_t now = 0;
    SFD_SetClockFn(
        h, [](void*, int32_t* c, int32_t* u) { *c = now, *u = 59940; }, nullptr);
    h->n_decoded = 1;
    const int32_t video_in = h->rows[6].input;
    sfd_SetBufReady(h, video_in, 1);
    sfd_SetBufTerm(h, video_in, 1);
    // Nothing handed out yet (-5): never due.
    now = 1000000;
    sftim_UpdateTime(h);
    sfd_CallRow(h, 6, kSfdSlotExec, 0, 0);
    EXPECT_EQ(h->rows[6].ready, 1);
    EXPECT_EQ(h->rows[6].terminated, 0);
    // Handed out at 10,000 / 59,940 s: due from 12,000.
    sfd_NoteFrameOut(h, 10000, 59940);
    struct Case {
        int32_t now, due;
    } cases[] = {{11999, 0}, {12000, 1}, {30000, 1}};
    for (const Case& c : cases) {
        now = c.now;
        sftim_UpdateTime(h);
        EXPECT_EQ(sfd_IsLastFrameDue(h), c.due) << c.now;
    }
    sfd_CallRow(h, 6, kSfdSlotExec, 0, 0);
    EXPECT_EQ(h->rows[6].terminated, 1);
    // Nothing decoded yet, or no clock: due at once.
    h->n_decoded = 0;
    sfd_NoteFrameOut(h, -5, 1);
    EXPECT_EQ(sfd_IsLastFrameDue(h), 1);
}

TEST_F(SfdXferTest, EndTimeRefusalsAndTheAudioInterface) {
    SFD h = Make(true, true, true);
    struct Case {
        int32_t cond54, own, want;
    } cases[] = {{-1, -1, -1}, {5000, -1, 5000}, {-1, 7000, 7000}, {5000, 7000, 5000}, {9000, 7000, 7000}};
    for (const Case& c : cases) {
        h->cond[54] = c.cond54;
        SFD_SetEndTime(h, c.own);
        EXPECT_EQ(sfd_GetEndTime(h), c.want);
    }
    struct Refusal {
        int32_t row, slot;
        uint32_t code;
    } refusals[] = {{0, 11, 0xFF000501}, {0, 12, 0xFF000501}, {6, 9, 0xFF000701}, {6, 10, 0xFF000701},
                    {7, 9, 0xFF000A01},  {7, 12, 0xFF000A01}, {8, 9, 0xFF000601}, {8, 12, 0xFF000601}};
    for (const Refusal& r : refusals) {
        EXPECT_EQ(sfd_CallRow(h, r.row, r.slot, 0, 0), static_cast<int32_t>(r.code)) << r.row << "/" << r.slot;
    }
    SFD noUser = Make(false, false, false);
    uint8_t buffer[64];
    EXPECT_EQ(SFD_SetUsrOut(noUser, 0, buffer, 64), static_cast<int32_t>(0xFF000602));
    SfdHandle closed{};
    EXPECT_EQ(SFD_SetUsrOut(&closed, 0, buffer, 64), static_cast<int32_t>(0xFF000191));
    EXPECT_EQ(SFD_SetOutVol(&closed, -100), static_cast<int32_t>(0xFF0001A3));
    // The user-data output reaches the area's record; create clears it.
    EXPECT_EQ(SFD_SetUsrOut(h, 1, buffer, 64), 0);
    SfdUserOut rec{};
    sfd_LoadOutRecord(h, 7, 1, &rec);
    EXPECT_EQ(rec.buffer, buffer);
    sfd_CallRow(h, 8, kSfdSlotCreate, 0, 0);
    sfd_LoadOutRecord(h, 7, 1, &rec);
    EXPECT_EQ(rec.buffer, nullptr);
    // The volume goes to the audio interface once the output transfer bound it.
    const SfdAudioIf audio{nullptr, nullptr, nullptr, SetVolume, nullptr, nullptr};
    h->audio_offer = &audio;
    g_volume = 0;
    EXPECT_EQ(SFD_SetOutVol(h, -120), 0);
    EXPECT_EQ(g_volume, 0);
    sfd_CallRow(h, 7, kSfdSlotCreate, 0, 0);
    EXPECT_EQ(SFD_SetOutVol(h, -120), 0);
    EXPECT_EQ(g_volume, -120);
    // Input: the server step marks the supply buffer ready.
    sfd_CallRow(h, 0, kSfdSlotExec, 0, 0);
    EXPECT_EQ(sfd_IsBufReady(h, 0), 1);
}

std::string g_pauses;
int32_t AudioPause(SFD, intptr_t on, intptr_t) {
    g_pauses += on != 0 ? 'P' : 'R';
    return 0;
}

TEST_F(SfdXferTest, PauseCounterPausesTheAudioOnceForBothUsers) {
    plain_.slot[kSfdSlotPause] = AudioPause;  // row 3, reached through the audio output's slot 8
    SFD h = Make(true, true, false);
    g_pauses.clear();
    EXPECT_EQ(sfd_PauseRequest(h, 1), 0);  // requested state 0: nothing
    h->requested = 4;
    struct Step {
        int32_t kind, count;
    } steps[] = {{1, 1}, {1, 2}, {0, 1}, {2, 1}, {0, 0}, {0, 0}};
    for (const Step& s : steps) EXPECT_EQ(sfd_PauseRequest(h, s.kind), s.count);
    EXPECT_EQ(g_pauses, "PR");  // paused on the first request, resumed when both let go
}

}  // namespace
