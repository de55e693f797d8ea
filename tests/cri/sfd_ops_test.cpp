// Movie handle operations: creation in a work area, staging, standby and start,
// pause, stop with its reset in place, the end tests, the end-time cap and the
// buffering pause. The system, video and audio rows here are recording stand-ins,
// so each rule is seen alone.
#include <gtest/gtest.h>

#include <climits>
#include <cstdint>
#include <utility>
#include <vector>

#include "cri/sofdec/sfd.h"
#include "cri/sofdec/sfd_ops.h"
#include "cri/sofdec/sfd_time.h"
#include "cri/sofdec/sfd_xfer.h"

namespace {

struct Call {
    int32_t row, slot, a;
};
std::vector<Call> g_sfdOpsCalls;
int32_t g_system_term = 0;  // the stand-in system row reports terminated
SfdFrameRecord* const kFrame = reinterpret_cast<SfdFrameRecord*>(uintptr_t{0x1000});

template <int32_t Row, int32_t Slot>
int32_t Record(SFD sfd, intptr_t a, intptr_t b) {
    g_sfdOpsCalls.push_back({Row, Slot, static_cast<int32_t>(a)});
    if (Slot == kSfdSlotExec) {
        // Decoded output is ready at once; the system row's end is the test's.
        if (Row == 2) sfd_SetBufReady(sfd, sfd->rows[2].output[0], 1);
        if (Row == 3) sfd_SetBufReady(sfd, sfd->rows[3].output[0], 1);
        if (Row == 1) sfd->rows[1].terminated = g_system_term;
    }
    if (Slot == kSfdSlotGetRead && Row == 2 && b != 0) {
        *reinterpret_cast<SfdFrameRecord**>(b) = kFrame;
    }
    return 0;
}

template <int32_t Row, size_t... S>
SfdTransferTable SfdOpsMakeTable(std::index_sequence<S...>) {
    return SfdTransferTable{{Record<Row, static_cast<int32_t>(S)>...}};
}
template <int32_t Row>
const SfdTransferTable* SfdOpsRecording() {
    static const SfdTransferTable t = SfdOpsMakeTable<Row>(std::make_index_sequence<15>());
    return &t;
}

std::vector<int32_t> g_sfdOpsErrors;
void SfdOpsOnError(void*, int32_t code) { g_sfdOpsErrors.push_back(code); }

int32_t g_sfdOpsClock = 0, g_clock_unit = 1;
void SfdOpsClock(void*, int32_t* count, int32_t* unit) {
    *count = g_sfdOpsClock;
    *unit = g_clock_unit;
}

bool Called(int32_t row, int32_t slot, int32_t a) {
    for (const Call& c : g_sfdOpsCalls) {
        if (c.row == row && c.slot == slot && c.a == a) return true;
    }
    return false;
}

class SfdOpsTest : public ::testing::Test {
protected:
    void SetUp() override {
        g_sfdOpsCalls.clear();
        g_sfdOpsErrors.clear();
        g_system_term = 0;
        ASSERT_EQ(SFD_Init(&param_), 0);
        SFD_SetErrFn(nullptr, SfdOpsOnError, nullptr);
        ASSERT_EQ(SFD_SetFrmInfStaging(staging_.data(), static_cast<int32_t>(staging_.size()), 4), 0);
    }
    void TearDown() override { SFD_Finish(); }

    SfdCreateRecord CreateRecord(bool system, bool audio, int32_t size = 8336) {
        tables_[0] = sfd_InputTable();
        tables_[1] = system ? SfdOpsRecording<1>() : nullptr;
        tables_[2] = SfdOpsRecording<2>();
        tables_[3] = audio ? SfdOpsRecording<3>() : nullptr;
        tables_[6] = sfd_VideoOutTable();
        tables_[7] = audio ? sfd_AudioOutTable() : nullptr;
        SfdCreateRecord r{};
        r.tables = tables_;
        r.buffer = memory_.data() + 5;  // rounded up to 128 by the creation
        r.sizes[0] = system ? 8192 : 0;
        r.sizes[1] = video_ring_ + 2048;
        r.sizes[2] = system && audio ? 8192 : 0;
        r.work = work_.data() + 3;
        r.work_size = size;
        return r;
    }
    SFD Make(bool system = true, bool audio = true) {
        const SfdCreateRecord r = CreateRecord(system, audio);
        SFD h = SFD_Create(&r);
        EXPECT_NE(h, nullptr);
        return h;
    }
    // Data went through the inputs, so preparation keeps both outputs on.
    static void Feed(SFD h, int32_t buffer, int32_t n, bool consume) {
        sfd_Commit(h, buffer, n);
        if (consume) sfd_Consume(h, buffer, n);
    }
    static int32_t Step(SFD h) {
        h->progress = 1;
        return SFD_ExecOne(h);
    }
    SFD Playing(bool consume = false) {
        SFD h = Make();
        Feed(h, 1, 100, consume);
        Feed(h, 2, 100, consume);
        EXPECT_EQ(SFD_Start(h), 0);
        Step(h);
        EXPECT_EQ(h->state, 4);
        return h;
    }

    SfdInitParam param_{nullptr, 60000};
    const SfdTransferTable* tables_[kSfdRows] = {};
    int32_t video_ring_ = 8192;
    std::vector<uint8_t> memory_ = std::vector<uint8_t>(1 << 21);
    std::vector<uint8_t> work_ = std::vector<uint8_t>(16800);
    std::vector<uint8_t> work2_ = std::vector<uint8_t>(16800);
    std::vector<uint8_t> staging_ = std::vector<uint8_t>(2600);
};

TEST_F(SfdOpsTest, WorkSizeChecks) {
    struct Case {
        int32_t size;
        bool made;
        int32_t code;  // 0: none
    };
    const Case cases[] = {{8335, false, static_cast<int32_t>(0xFF000205)},
                          {16673, false, 0},
                          {8336, true, 0},
                          {8400, false, 0}};  // differs from the first handle's
    for (const Case& c : cases) {
        g_sfdOpsErrors.clear();
        SfdCreateRecord r = CreateRecord(true, true, c.size);
        if (c.made) r.work = work_.data();
        else r.work = work2_.data();
        SFD h = SFD_Create(&r);
        EXPECT_EQ(h != nullptr, c.made) << c.size;
        if (c.code != 0) {
            EXPECT_EQ(g_sfdOpsErrors, std::vector<int32_t>{c.code}) << c.size;
        } else {
            EXPECT_TRUE(g_sfdOpsErrors.empty()) << c.size;
        }
    }
    SfdCreateRecord r = CreateRecord(true, true);
    r.buffer = nullptr;
    g_sfdOpsErrors.clear();
    EXPECT_EQ(SFD_Create(&r), nullptr);
    EXPECT_EQ(g_sfdOpsErrors, std::vector<int32_t>{static_cast<int32_t>(0xFF000204)});
}

TEST_F(SfdOpsTest, HandleSitsAtTheFirst32ByteBoundary) {
    SFD h = Make();
    const uintptr_t work = reinterpret_cast<uintptr_t>(work_.data() + 3);
    EXPECT_EQ(reinterpret_cast<uintptr_t>(h), (work + 31) & ~uintptr_t{31});
    EXPECT_EQ(SFD_GetHnStat(h), 1);
    EXPECT_EQ(h->requested, 1);
    const SfdCreateRecord* kept = &h->creation;
    EXPECT_EQ(reinterpret_cast<uintptr_t>(kept->buffer) % 128, 0u);
    EXPECT_GE(kept->buffer, memory_.data() + 5);
    EXPECT_TRUE(Called(2, kSfdSlotCreate, 0));
    EXPECT_TRUE(Called(3, kSfdSlotCreate, 0));
}

TEST_F(SfdOpsTest, StagingSizeAndRefusal) {
    EXPECT_EQ(SFD_GetFrmInfStagingSize(3), 1988);
    g_sfdOpsErrors.clear();
    EXPECT_EQ(SFD_SetFrmInfStaging(staging_.data(), 1987, 3), static_cast<int32_t>(0xFF000208));
    EXPECT_EQ(SFD_SetFrmInfStaging(staging_.data(), 1988, 1), static_cast<int32_t>(0xFF000208));
    EXPECT_EQ(SFD_SetFrmInfStaging(staging_.data(), 1988, 3), 0);
    SFD h = Make();
    ASSERT_NE(h, nullptr);
    EXPECT_EQ(h->staging.frames, 3);
    for (uint8_t* region : h->staging.region) EXPECT_EQ(reinterpret_cast<uintptr_t>(region) % 128, 0u);
    EXPECT_LE(h->staging.end, staging_.data() + 1988);
    // Without a staging record no handle is made.
    SFD_Finish();
    ASSERT_EQ(SFD_Init(&param_), 0);
    const SfdCreateRecord r = CreateRecord(true, true);
    EXPECT_EQ(SFD_Create(&r), nullptr);
}

TEST_F(SfdOpsTest, StandbyWaitsAtPreparedAndStartPlays) {
    SFD h = Make();
    Feed(h, 1, 100, false);
    Feed(h, 2, 100, false);
    EXPECT_EQ(Step(h), 0);
    EXPECT_EQ(h->state, 1);  // nothing requested
    EXPECT_EQ(SFD_Standby(h), 0);
    EXPECT_TRUE(Called(2, kSfdSlotStart, 0));
    Step(h);
    EXPECT_EQ(h->state, 3);
    Step(h);
    EXPECT_EQ(h->state, 3);
    EXPECT_FALSE(Called(3, kSfdSlotStart, 0));
    EXPECT_EQ(SFD_Start(h), 0);
    EXPECT_EQ(h->progress.load(), 1);
    SFD_ExecOne(h);
    EXPECT_EQ(h->state, 4);
    EXPECT_TRUE(Called(3, kSfdSlotStart, 0));  // the audio output started the player
    // Without the progress flag the step does nothing.
    g_sfdOpsCalls.clear();
    h->progress = 0;
    SFD_ExecOne(h);
    EXPECT_TRUE(g_sfdOpsCalls.empty());
}

TEST_F(SfdOpsTest, PreparationSwitchesOffAnOutputThatGotNoData) {
    SFD h = Make();
    Feed(h, 1, 100, false);  // audio input stays empty
    SFD_Start(h);
    Step(h);
    EXPECT_EQ(h->state, 4);
    EXPECT_EQ(h->cond[5], 1);
    EXPECT_EQ(h->cond[6], 0);
    EXPECT_EQ(h->cond[15], kSfdSyncVsync);
    EXPECT_EQ(h->cond[25], 2);  // video alone
    EXPECT_EQ(h->user_cond[6], 1);
    EXPECT_EQ(h->user_cond[25], 0);
}

TEST_F(SfdOpsTest, PauseAndOneFrameStep) {
    SFD h = Make();
    h->progress = 0;
    EXPECT_EQ(SFD_Pause(h, 0), 0);
    EXPECT_EQ(h->progress.load(), 0);
    // Prepared: the pause reaches the audio, the step does not.
    Feed(h, 1, 100, false);
    Feed(h, 2, 100, false);
    SFD_Standby(h);
    Step(h);
    ASSERT_EQ(h->state, 3);
    g_sfdOpsCalls.clear();
    SFD_Pause(h, 1);
    SFD_Pause(h, 1);
    EXPECT_TRUE(Called(3, kSfdSlotPause, 1));
    EXPECT_FALSE(Called(3, kSfdSlotPause, 2));
    SFD_Pause(h, 0);
    EXPECT_TRUE(Called(3, kSfdSlotPause, 0));
    // Playing: the second pause asks for one frame.
    SFD_Start(h);
    Step(h);
    ASSERT_EQ(h->state, 4);
    g_sfdOpsCalls.clear();
    EXPECT_EQ(SFD_Pause(h, 1), 1);
    EXPECT_EQ(SFD_Pause(h, 1), 1);
    EXPECT_TRUE(Called(3, kSfdSlotPause, 1));
    EXPECT_TRUE(Called(3, kSfdSlotPause, 2));
    EXPECT_EQ(h->state, 4);  // pausing does not change the state
    EXPECT_EQ(SFD_Pause(h, 0), 0);
}

TEST_F(SfdOpsTest, StopRecreatesInPlaceWithTheCallersConditions) {
    SFD h = Make();
    EXPECT_EQ(SFD_SetCond(h, 38, 7), 0);
    int32_t seen = 0;
    SFD_SetErrFn(h, SfdOpsOnError, &seen);
    SFD_SetEndTime(h, 5000);
    Feed(h, 1, 100, false);
    SFD_Start(h);
    Step(h);
    ASSERT_EQ(h->state, 4);
    ASSERT_EQ(h->cond[6], 0);  // the core's own change
    ASSERT_EQ(h->cond[25], 2);
    SFD_Pause(h, 1);
    g_sfdOpsCalls.clear();
    EXPECT_EQ(SFD_Stop(h), 0);
    EXPECT_TRUE(Called(3, kSfdSlotStop, 0));  // the audio output stopped the player
    EXPECT_TRUE(Called(3, kSfdSlotDestroy, 0));
    EXPECT_TRUE(Called(3, kSfdSlotCreate, 0));
    EXPECT_EQ(SFD_GetHnStat(h), 1);
    EXPECT_EQ(h->requested, 1);
    EXPECT_EQ(h->paused, 0);
    EXPECT_EQ(h->cond[38], 7);
    EXPECT_EQ(h->cond[6], 1);
    EXPECT_EQ(h->cond[25], 0);
    EXPECT_EQ(h->end_time, 5000);
    EXPECT_EQ(h->err.fn, &SfdOpsOnError);
    EXPECT_EQ(h->err.user, &seen);
    EXPECT_EQ(sfd_GetTableEntry(0), h);
    EXPECT_EQ(sfd_IsResetting(), 0);
    // Stopped: only the supply reopens.
    SFD_TermSupply(h);
    EXPECT_EQ(sfd_IsBufTerm(h, 0), 1);
    h->cond[25] = 3;
    g_sfdOpsCalls.clear();
    EXPECT_EQ(SFD_Stop(h), 0);
    EXPECT_EQ(sfd_IsBufTerm(h, 0), 0);
    EXPECT_EQ(h->cond[25], 3);
    EXPECT_TRUE(g_sfdOpsCalls.empty());
}

TEST_F(SfdOpsTest, StopKeepsAMissingOutputOff) {
    // Video alone: the caller's table says audio is on, the handle has no audio row.
    SFD h = Make(false, false);
    ASSERT_EQ(h->user_cond[6], 1);
    Feed(h, 1, 100, false);
    SFD_Start(h);
    Step(h);
    ASSERT_EQ(h->state, 4);
    EXPECT_EQ(SFD_Stop(h), 0);
    EXPECT_EQ(h->cond[6], 0);
    Feed(h, 1, 100, false);
    SFD_Start(h);
    Step(h);
    EXPECT_EQ(h->state, 4);  // preparation does not wait for an audio output
}

TEST_F(SfdOpsTest, EndConditionByCondition25) {
    struct Case {
        int32_t c25;
        bool video_end, audio_end, system_end;
        bool ends;
    };
    const Case cases[] = {
        {3, true, false, true, true},  {3, false, true, true, true}, {3, true, false, false, false},
        {0, true, false, true, false}, {0, true, true, true, true},  {0, true, true, false, false},
        {1, true, false, true, false}, {2, true, false, true, true},
    };
    for (const Case& c : cases) {
        SFD h = Playing();
        h->cond[25] = c.c25;
        g_system_term = c.system_end ? 1 : 0;
        if (c.video_end) sfd_SetBufTerm(h, 3, 1);
        if (c.audio_end) sfd_SetBufTerm(h, 4, 1);
        Step(h);  // the outputs follow their inputs
        Step(h);
        EXPECT_EQ(h->state, c.ends ? 6 : 4) << c.c25 << c.video_end << c.audio_end << c.system_end;
        EXPECT_EQ(h->requested, c.ends ? 6 : 4);
        SFD_Destroy(h);
    }
}

TEST_F(SfdOpsTest, RequestStopEndsAtTheNextStep) {
    SFD h = Playing();
    EXPECT_EQ(SFD_RequestStop(h), 0);
    EXPECT_TRUE(Called(1, kSfdSlotRequestStop, 0));
    EXPECT_TRUE(Called(2, kSfdSlotRequestStop, 0));
    EXPECT_TRUE(Called(3, kSfdSlotRequestStop, 0));
    Step(h);
    EXPECT_EQ(h->state, 6);
    EXPECT_TRUE(Called(3, kSfdSlotStop, 0));
}

TEST_F(SfdOpsTest, EndTimeCapAndEnd) {
    struct Case {
        int32_t unit;
        int32_t cap;
    };
    const Case cases[] = {{90000, 23859000}, {999, 2147482647}, {1000, 2147482000}};
    for (const Case& c : cases) {
        SFD h = Make();
        SFD_SetCond(h, 15, kSfdSyncClock);
        SFD_SetClockFn(h, SfdOpsClock, nullptr);
        g_sfdOpsClock = 10;
        g_clock_unit = c.unit;
        Feed(h, 1, 100, false);
        Feed(h, 2, 100, false);
        SFD_Start(h);
        Step(h);
        ASSERT_EQ(h->state, 4);
        Step(h);
        EXPECT_EQ(h->cond[54], c.cap) << c.unit;
        EXPECT_EQ(h->user_cond[54], -1);
        SFD_Destroy(h);
    }
    // The own end time ends playback once the caller's time reaches it.
    SFD h = Make();
    SFD_SetCond(h, 15, kSfdSyncClock);
    SFD_SetClockFn(h, SfdOpsClock, nullptr);
    SFD_SetEndTime(h, 1000);
    g_sfdOpsClock = 0;
    g_clock_unit = 90000;
    Feed(h, 1, 100, false);
    Feed(h, 2, 100, false);
    SFD_Start(h);
    Step(h);
    g_sfdOpsClock = 89999;
    Step(h);
    EXPECT_EQ(h->state, 4);
    g_sfdOpsClock = 90000;
    Step(h);
    EXPECT_EQ(h->state, 6);
}

class SfdBufferingTest : public SfdOpsTest {
protected:
    // Playing on a microsecond clock with every input empty; the newest picture at 1 s.
    SFD Dry() {
        SFD h = Make();
        SFD_SetCond(h, 15, kSfdSyncClock);
        SFD_SetClockFn(h, SfdOpsClock, nullptr);
        g_clock_unit = 1000000;
        g_sfdOpsClock = 500000;
        Feed(h, 1, 100, true);
        Feed(h, 2, 100, true);
        SFD_Start(h);
        Step(h);
        EXPECT_EQ(h->state, 4);
        h->video_waits = 1;
        h->newest_count = 1000000;
        h->newest_unit = 1000000;
        return h;
    }
    static void At(SFD h, int32_t us) {
        g_sfdOpsClock = us;
        sftim_UpdateTime(h);
        Step(h);
    }
};

TEST_F(SfdBufferingTest, PausesShortOfTheNewestPicture) {
    SFD h = Dry();
    g_sfdOpsCalls.clear();
    At(h, 1000000 - 66732);  // exactly at the margin: not yet
    EXPECT_EQ(h->buffering, 0);
    At(h, 1000000 - 66731);
    EXPECT_EQ(h->buffering, 1);
    EXPECT_TRUE(Called(3, kSfdSlotPause, 1));
    EXPECT_EQ(h->state, 4);
    // Let go once the newest picture is 133,464 us ahead.
    h->newest_count = 1000000 - 66731 + 133463;
    At(h, 1000000 - 66731);
    EXPECT_EQ(h->buffering, 1);
    h->newest_count = 1000000 - 66731 + 133464;
    At(h, 1000000 - 66731);
    EXPECT_EQ(h->buffering, 0);
    EXPECT_TRUE(Called(3, kSfdSlotPause, 0));
}

TEST_F(SfdBufferingTest, NoPauseWithDataOrWithoutTheVideoWaiting) {
    {
        SFD h = Dry();
        h->video_waits = 0;
        At(h, 990000);
        EXPECT_EQ(h->buffering, 0);
        SFD_Destroy(h);
    }
    for (int32_t b : {0, 2}) {  // system and audio inputs; video data alone does not count
        SFD h = Dry();
        Feed(h, b, 1, false);
        At(h, 990000);
        EXPECT_EQ(h->buffering, 0) << b;
        SFD_Destroy(h);
    }
    SFD h = Dry();
    SFD_Pause(h, 1);
    At(h, 990000);
    EXPECT_EQ(h->buffering, 0);
}

TEST_F(SfdBufferingTest, LetsGoAtEightyPercentOrTheBytesOrTheEnd) {
    video_ring_ = 1000000;
    struct Case {
        int32_t buffer, bytes;
        bool term;
        bool lets_go;
    };
    const Case cases[] = {
        {1, 511999, false, false}, {1, 512000, false, true},  // condition 70
        {2, 6552, false, false},   {2, 6553, false, true},    // 80 % of 8,192, rounded down
        {0, 0, true, true},                                   // the end near
    };
    for (const Case& c : cases) {
        SFD h = Dry();
        At(h, 990000);
        ASSERT_EQ(h->buffering, 1);
        if (c.term) SFD_TermSupply(h);
        else Feed(h, c.buffer, c.bytes, false);
        At(h, 990000);
        EXPECT_EQ(h->buffering, c.lets_go ? 0 : 1) << c.buffer << " " << c.bytes;
        SFD_Destroy(h);
    }
    // A small video ring lets go at 80 % of itself.
    video_ring_ = 8192;
    SFD h = Dry();
    At(h, 990000);
    ASSERT_EQ(h->buffering, 1);
    Feed(h, 1, 6552, false);
    At(h, 990000);
    EXPECT_EQ(h->buffering, 1);
    Feed(h, 1, 1, false);
    At(h, 990000);
    EXPECT_EQ(h->buffering, 0);
}

TEST_F(SfdOpsTest, SetCondPermissionRule) {
    SFD h = Make(false, false);  // video alone
    EXPECT_EQ(h->cond[6], 0);
    EXPECT_EQ(SFD_SetCond(nullptr, 6, 0), 0);
    EXPECT_EQ(SFD_SetCond(nullptr, 6, 1), 0);
    EXPECT_EQ(h->cond[6], 0);
    int32_t v = 0;
    EXPECT_EQ(SFD_GetCond(nullptr, 6, &v), 0);
    EXPECT_EQ(v, 1);
    h->user_cond[6] = 0;
    EXPECT_EQ(SFD_SetCond(h, 6, 1), 0);
    EXPECT_EQ(h->cond[6], 0);
    EXPECT_EQ(h->user_cond[6], 0);
    EXPECT_EQ(SFD_SetCond(h, 38, 3), 0);
    EXPECT_EQ(SFD_GetCond(h, 38, &v), 0);
    EXPECT_EQ(v, 3);
}

TEST_F(SfdOpsTest, FrameTakenTwiceCountsOnce) {
    SFD h = Playing();
    SfdFrameRecord* f = nullptr;
    EXPECT_EQ(SFD_GetFrm(h, &f), 0);
    EXPECT_EQ(f, kFrame);
    EXPECT_EQ(SFD_GetFrm(h, &f), 0);
    EXPECT_EQ(h->frames_out, 1);
    EXPECT_EQ(SFD_RelFrm(h, f), 0);
    EXPECT_EQ(h->frames_released, 1);
    EXPECT_EQ(SFD_RelFrm(h, f), 0);
    EXPECT_EQ(h->frames_released, 1);
    EXPECT_EQ(SFD_GetFrm(h, &f), 0);
    EXPECT_EQ(h->frames_out, 2);
    // Frames addressed another way are refused against the handle.
    h->id_mode = 2;
    EXPECT_EQ(SFD_GetFrm(h, &f), static_cast<int32_t>(0xFF000207));
    EXPECT_EQ(f, nullptr);
    EXPECT_EQ(h->state, -4);
}

TEST_F(SfdOpsTest, InvalidHandles) {
    struct Case {
        int32_t (*op)(SFD);
        uint32_t code;
    };
    const Case cases[] = {{SFD_Destroy, 0xFF000131}, {SFD_Start, 0xFF000132},       {SFD_Stop, 0xFF000133},
                          {SFD_ExecOne, 0xFF000138}, {SFD_RequestStop, 0xFF00013C}, {SFD_TermSupply, 0xFF00013D},
                          {SFD_Standby, 0xFF000143}, {SFD_LinkStm, 0xFF000161}};
    SfdHandle dead{};
    for (const Case& c : cases) {
        g_sfdOpsErrors.clear();
        EXPECT_EQ(c.op(nullptr), static_cast<int32_t>(c.code));
        EXPECT_EQ(c.op(&dead), static_cast<int32_t>(c.code));
        EXPECT_EQ(g_sfdOpsErrors.size(), 2u);
    }
    SfdFrameRecord* f = kFrame;
    EXPECT_EQ(SFD_GetFrm(nullptr, &f), static_cast<int32_t>(0xFF000136));
    EXPECT_EQ(f, nullptr);
    EXPECT_EQ(SFD_GetHnStat(nullptr), 0);
    EXPECT_EQ(SFD_Pause(nullptr, 1), static_cast<int32_t>(0xFF000142));
}

TEST_F(SfdOpsTest, DestroyFreesTheEntryAndFinishDestroysTheRest) {
    SFD h = Make();
    EXPECT_EQ(sfd_GetTableEntry(0), h);
    EXPECT_EQ(SFD_Destroy(h), 0);
    EXPECT_EQ(sfd_GetTableEntry(0), nullptr);
    EXPECT_TRUE(Called(3, kSfdSlotDestroy, 0));
    EXPECT_EQ(SFD_GetHnStat(h), 0);
    SFD again = Make();
    EXPECT_EQ(again, h);
    g_sfdOpsCalls.clear();
    SFD_Finish();
    EXPECT_TRUE(Called(2, kSfdSlotDestroy, 0));
    ASSERT_EQ(SFD_Init(&param_), 0);
}

}  // namespace
