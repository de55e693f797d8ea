// The movie library's core: start and end through transfer tables that record
// their calls, error slots, the handle table, wiring, stream buffers, time-stamp
// queues, arithmetic and the capture of the stream header from a movie.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "cri/sofdec/mps.h"
#include "cri/sofdec/sfd.h"
#include "cri/sofdec/sfd_bytes.h"
#include "support/movie_walk.h"
#include "support/reference_decoder.h"
#include "tools/fixture/movie_writer.h"

namespace {

std::vector<std::string> g_log;
int32_t g_result_b = 0;

template <char Name>
int32_t Record0(SFD, intptr_t, intptr_t) {
    g_log.push_back(std::string(1, Name) + "0");
    return Name == 'b' ? g_result_b : 0;
}
template <char Name>
int32_t Record1(SFD, intptr_t, intptr_t) {
    g_log.push_back(std::string(1, Name) + "1");
    return 0;
}
int32_t SfdZero(SFD, intptr_t, intptr_t) { return 0; }

template <char Name>
SfdTransferTable SfdMakeTable() {
    SfdTransferTable t;
    for (SfdSlotFn& f : t.slot) f = SfdZero;
    t.slot[0] = Record0<Name>;
    t.slot[1] = Record1<Name>;
    return t;
}

const SfdTransferTable kA = SfdMakeTable<'a'>();
const SfdTransferTable kB = SfdMakeTable<'b'>();
const SfdTransferTable kC = SfdMakeTable<'c'>();

class SfdTest : public ::testing::Test {
protected:
    void SetUp() override {
        g_log.clear();
        g_result_b = 0;
        ASSERT_EQ(SFD_Init(&param_), 0);
    }
    void TearDown() override { SFD_Finish(); }

    // Handles leave the handle table (and give back their joints) when dropped.
    struct Release {
        void operator()(SfdHandle* h) const {
            sfd_ReleaseHandle(h);
            delete h;
        }
    };
    using HandlePtr = std::unique_ptr<SfdHandle, Release>;

    HandlePtr Handle(std::initializer_list<int32_t> rows) {
        HandlePtr h(new SfdHandle());
        const SfdTransferTable* tables[kSfdRows] = {};
        for (int32_t r : rows) tables[r] = &kA;
        last_setup_ = sfd_SetupHandle(h.get(), tables);
        return h;
    }

    const SfdTransferTable* list_[4] = {&kA, &kB, nullptr, &kC};
    SfdInitParam param_{list_, 59940};
    int32_t last_setup_ = 0;
};

TEST_F(SfdTest, StartAndEndCallTheTablesInOrder) {
    EXPECT_EQ(g_log, (std::vector<std::string>{"a0", "b0"}));
    g_log.clear();
    SFD_Finish();
    EXPECT_EQ(g_log, (std::vector<std::string>{"a1", "b1"}));
    g_log.clear();
    g_result_b = 7;
    const SfdTransferTable* list[3] = {&kB, &kA, nullptr};
    SfdInitParam p{list, 60000};
    EXPECT_EQ(SFD_Init(&p), 7);
    EXPECT_EQ(g_log, (std::vector<std::string>{"b0"}));
}

TEST_F(SfdTest, DefaultConditions) {
    const int32_t want[100] = {
        1,     1,      1,      1,  1,          1, 1,      0,          0,    0,     0,    0,    1,     1,      0,  1, 0,
        1,     -3,     1,      -4, 1,          0, 4,      4096,       0,    1,     60,   1,    -1,    -1,     0,  0, 0,
        0,     0,      0,      0,  1,          0, -30000, -14000,     8000, 59940, 4000, 4000, 41,    0,      0,  0, 0,
        5,     0,      5,      -1, 0,          0, 0,      2147483647, 0,    0,     1,    10,   16683, 200000, 0,  0, 1,
        66732, 133464, 512000, 1,  1,          0, 0,      -1,         -1,   -1,    1,    1,    1,     -1,     -1, 0, 0,
        0,     4,      0,      0,  0x5A5A5A5A, 0, 0,      0,          0,    0,     0,    0,    0,     0,      0};
    for (int32_t i = 0; i < 100; ++i) EXPECT_EQ(SFD_GetDefaultCond(i), want[i]) << i;
    auto h = Handle({0, 1, 2, 3, 6, 7});
    EXPECT_EQ(h->cond[43], 59940);
    EXPECT_EQ(h->cond[89], 0x5A5A5A5A);
}

TEST_F(SfdTest, ErrorSlots) {
    auto h = Handle({0, 1, 2, 3, 6, 7});
    std::vector<int32_t> seen;
    SFD_SetErrFn(
        h.get(), [](void* u, int32_t c) { static_cast<std::vector<int32_t>*>(u)->push_back(c); }, &seen);
    h->state = 4;
    EXPECT_EQ(SFLIB_SetErr(h.get(), 0), 0);
    EXPECT_EQ(h->state, 4);
    EXPECT_TRUE(seen.empty());
    EXPECT_EQ(SFLIB_GetFirstErr(h.get()), 0);
    SFLIB_SetErr(h.get(), static_cast<int32_t>(0xFF000222));
    SFLIB_SetErr(h.get(), static_cast<int32_t>(0xFF000221));
    EXPECT_EQ(h->state, -4);
    EXPECT_EQ(SFLIB_GetFirstErr(h.get()), static_cast<int32_t>(0xFF000222));
    EXPECT_EQ(seen, (std::vector<int32_t>{static_cast<int32_t>(0xFF000222), static_cast<int32_t>(0xFF000221)}));
    SfdHandle freed{};
    EXPECT_EQ(SFD_SetErrFn(&freed, nullptr, nullptr), static_cast<int32_t>(0xFF000101));
    EXPECT_EQ(sfd_CheckHandle(nullptr), -1);
}

TEST_F(SfdTest, HandleTableAndWorkSize) {
    std::vector<HandlePtr> handles;
    for (int i = 0; i < 32; ++i) {
        handles.push_back(Handle({0, 1, 2}));
        ASSERT_EQ(last_setup_, 0) << i;
    }
    auto extra = Handle({0, 1, 2});
    EXPECT_EQ(last_setup_, static_cast<int32_t>(0xFF000206));
    EXPECT_EQ(SFLIB_GetFirstErr(nullptr), static_cast<int32_t>(0xFF000206));
    sfd_ReleaseHandle(handles.back().get());
    auto again = Handle({0, 1, 2});
    EXPECT_EQ(last_setup_, 0);
    EXPECT_EQ(sfd_IsHandleSize(8304), 1);
    EXPECT_EQ(sfd_IsHandleSize(8303), 0);
    EXPECT_EQ(sfd_IsHandleSize(8305), 0);
}

TEST_F(SfdTest, Wiring) {
    auto direct = Handle({0, 2, 6});
    ASSERT_EQ(last_setup_, 0);
    EXPECT_EQ(direct->rows[0].output[0], 1);
    EXPECT_EQ(direct->buffers[1].writer, 0);
    EXPECT_EQ(direct->buffers[1].reader, 2);
    EXPECT_EQ(direct->rows[2].output[0], 3);
    EXPECT_EQ(direct->buffers[3].reader, 6);
    EXPECT_EQ(direct->cond[6], 0);
    EXPECT_EQ(direct->cond[5], 1);

    auto noAudio = Handle({0, 1, 2, 4, 6});
    EXPECT_EQ(noAudio->rows[1].output[1], 8);
    EXPECT_EQ(noAudio->cond[6], 0);
    EXPECT_EQ(noAudio->buffers[0].writer, 0);
    EXPECT_EQ(noAudio->buffers[0].reader, 1);
    EXPECT_EQ(noAudio->buffers[3].reader, 4);  // through the post-stage
    EXPECT_EQ(noAudio->buffers[5].reader, 6);

    auto full = Handle({0, 1, 2, 3, 6, 7, 8});
    EXPECT_EQ(full->rows[1].output[0], 1);
    EXPECT_EQ(full->rows[1].output[1], 2);
    EXPECT_EQ(full->rows[1].output[2], 7);
    EXPECT_EQ(full->buffers[4].reader, 7);
    EXPECT_EQ(full->buffers[7].reader, 8);

    auto none = Handle({0, 6});
    EXPECT_EQ(last_setup_, static_cast<int32_t>(0xFF000302));
}

TEST_F(SfdTest, RingCommitAndConsume) {
    auto h = Handle({0, 1, 2, 3, 6, 7});
    std::vector<uint8_t> work(8000 + 4096 + 2048 + 1000);
    const int32_t sizes[7] = {8000, 4096 + 2048, 1000, 0, 0, 0, 0};
    ASSERT_EQ(sfd_CreateBuffers(h.get(), work.data(), sizes, 0), 0);
    SjChunk c[2];
    EXPECT_EQ(sfd_GetWriteArea(h.get(), 0, c), 8000);
    EXPECT_EQ(sfd_Commit(h.get(), 0, 5000), 0);
    EXPECT_EQ(sfd_GetReadArea(h.get(), 0, c), 5000);
    EXPECT_EQ(c[0].data, work.data());
    EXPECT_EQ(sfd_Commit(h.get(), 0, 5000), static_cast<int32_t>(0xFF00040B));
    EXPECT_EQ(sfd_GetReadArea(h.get(), 0, c), 8000);  // 3,000 moved
    EXPECT_EQ(sfd_GetWriteArea(h.get(), 0, c), 0);
    EXPECT_EQ(SFLIB_GetFirstErr(h.get()), static_cast<int32_t>(0xFF00040B));
    EXPECT_EQ(h->progress.load(), 1);
    EXPECT_EQ(sfd_GetFill(h.get(), 0), 10000);  // the written total counts what was asked
    EXPECT_EQ(sfd_Consume(h.get(), 0, 2000), 0);
    EXPECT_EQ(sfd_GetReadArea(h.get(), 0, c), 6000);
    EXPECT_EQ(sfd_GetWriteArea(h.get(), 0, c), 2000);
    EXPECT_EQ(c[0].data, work.data());
    // The ring joint is recognised; its data line counts 8,000 put and 2,000 taken.
    int32_t read = -1, data = -1;
    EXPECT_EQ(sfd_JointKind(h->buffers[0].joint.sj), 1);
    sfd_JointCounters(h->buffers[0].joint.sj, &read, &data);
    EXPECT_EQ(read, 2000);
    EXPECT_EQ(data, 8000);
    EXPECT_EQ(sfd_JointKind(nullptr), 0);
    // The video ring sits after buffer 0 and keeps 2,048 bytes of extra area.
    EXPECT_EQ(h->buffers[1].joint.memory, work.data() + 8000);
    EXPECT_EQ(h->buffers[1].joint.ring_size, 4096);
    EXPECT_EQ(sfd_GetWriteArea(h.get(), 1, c), 4096);
    // A ring with no room left after its extra area.
    auto bad = Handle({0, 1, 2});
    const int32_t small[7] = {0, 2048, 0, 0, 0, 0, 0};
    EXPECT_EQ(sfd_CreateBuffers(bad.get(), work.data(), small, 0), static_cast<int32_t>(0xFF00040C));
    EXPECT_EQ(sfd_GetBufJoint(bad.get(), 0), nullptr);
    EXPECT_EQ(SFLIB_GetFirstErr(bad.get()), static_cast<int32_t>(0xFF00040C));
    sfd_DestroyBuffers(h.get());
}

TEST_F(SfdTest, AttachingTheInputJoint) {
    auto h = Handle({0, 1, 2, 3, 6, 7});
    std::vector<uint8_t> work(4096 + 2048 + 1000), input(3000);
    const int32_t sizes[7] = {0, 4096 + 2048, 1000, 0, 0, 0, 0};  // buffer 0 without memory
    ASSERT_EQ(sfd_CreateBuffers(h.get(), work.data(), sizes, 0), 0);
    EXPECT_EQ(sfd_HasInputJoint(h.get()), 0);
    SJ sj = SJMEM_Create(input.data(), 3000);
    ASSERT_NE(sj, nullptr);
    struct Case {
        SfdJointDesc desc;
        int32_t want;
    } cases[] = {
        {{0, nullptr, input.data(), 3000, 0, 0}, static_cast<int32_t>(0xFF000408)},  // no joint
        {{0, sj, input.data(), 0, 0, 0}, static_cast<int32_t>(0xFF000408)},          // no size
        {{0, sj, input.data(), 3000, 0, 1}, static_cast<int32_t>(0xFF000408)},       // reserved word set
        {{0, sj, input.data(), 3000, 0, -1}, 0},
    };
    for (const Case& c : cases) EXPECT_EQ(sfd_AttachInput(h.get(), &c.desc), c.want);
    EXPECT_EQ(sfd_HasInputJoint(h.get()), 1);
    SjChunk chunks[2];
    EXPECT_EQ(sfd_GetReadArea(h.get(), 0, chunks), 3000);
    // Without a system row the input goes to the video buffer, which has its own ring.
    auto direct = Handle({0, 2, 6});
    ASSERT_EQ(sfd_CreateBuffers(direct.get(), work.data(), sizes, 0), 0);
    const SfdJointDesc owned{1, sj, nullptr, 0, 0, 0};
    EXPECT_EQ(sfd_AttachInput(direct.get(), &owned), static_cast<int32_t>(0xFF000409));
    // The memory joint is recognised: its size, and the size less the data remaining.
    int32_t read = -1, data = -1;
    SjChunk taken;
    SJ_GetChunk(sj, kSjLineData, 1000, &taken);
    EXPECT_EQ(sfd_JointKind(sj), 2);
    sfd_JointCounters(sj, &read, &data);
    EXPECT_EQ(read, 3000);
    EXPECT_EQ(data, 1000);
    sfd_DestroyBuffers(h.get());
    sfd_DestroyBuffers(direct.get());
    SJ_Destroy(sj);
}

TEST_F(SfdTest, TimeStampQueue) {
    auto h = Handle({0, 1, 2, 3, 6, 7});
    constexpr int32_t kRing = 4096;
    std::vector<uint8_t> work(kRing + 2048 + 16);
    const int32_t sizes[7] = {16, kRing + 2048, 0, 0, 0, 0, 0};
    ASSERT_EQ(sfd_CreateBuffers(h.get(), work.data(), sizes, 0), 0);
    uint8_t* ring = h->buffers[1].joint.memory;
    constexpr int32_t kEntry = sizeof(SfdTsEntry);  // 16 bytes with 4-byte pointers
    alignas(8) uint8_t qmem[3 * kEntry + 7];
    sfd_TsSetup(&h->buffers[1].queue, qmem + 1, 3 * kEntry + 6);  // aligned up: room for 2 entries
    EXPECT_EQ(h->buffers[1].queue.capacity, 2);
    sfd_TsSetup(&h->buffers[1].queue, qmem, 3 * kEntry);
    ASSERT_EQ(h->buffers[1].queue.capacity, 3);
    int32_t full = -1;
    const SfdTsEntry none{1, -1, ring, 10};
    EXPECT_EQ(sfd_TsPush(h.get(), 1, &none, &full), 0);
    EXPECT_EQ(h->buffers[1].queue.count, 0);  // no time stamp: not queued
    const SfdTsEntry a{100, 0, ring + 10, 50};
    const SfdTsEntry wrap{200, 1, ring + kRing - 100, 300};
    sfd_TsPush(h.get(), 1, &a, &full);
    EXPECT_EQ(full, 0);
    sfd_TsPush(h.get(), 1, &wrap, &full);
    struct Case {
        int32_t offset;
        int32_t want;  // pts_low, -1 none
    } cases[] = {
        {kRing - 101, -1}, {kRing - 100, 200}, {kRing - 1, 200},   {0, 200},          {199, 200},
        {200, -1},         {kRing + 0, 200},   {kRing + 199, 200}, {kRing + 200, -1},
    };
    for (const Case& c : cases) {
        const SfdTsEntry e = sfd_TsTakeFor(h.get(), 1, ring + c.offset);
        EXPECT_EQ(e.pts_low, c.want) << c.offset;
    }
    EXPECT_EQ(h->buffers[1].queue.count, 1);  // the older entry was dropped
    const SfdTsEntry b{300, 0, ring + 300, 10};
    sfd_TsPush(h.get(), 1, &b, &full);
    sfd_TsPush(h.get(), 1, &b, &full);
    EXPECT_EQ(full, 1);
    EXPECT_EQ(sfd_TsPush(h.get(), 1, &b, &full), static_cast<int32_t>(0xFF000421));
    EXPECT_EQ(sfd_TsPop(h.get(), 1).pts_low, 200);
    EXPECT_EQ(sfd_TsPop(h.get(), 1).pts_low, 300);
    EXPECT_EQ(sfd_TsPop(h.get(), 1).pts_low, 300);
    EXPECT_EQ(sfd_TsPop(h.get(), 1).pts_high, -1);
    sfd_DestroyBuffers(h.get());
}

// The video writer row hands out frames from its list: slot 11 gets, slot 12 releases.
int32_t g_frame_calls[2][2];
int32_t FrameGet(SFD, intptr_t buf, intptr_t arg) {
    g_frame_calls[0][0] = buf;
    g_frame_calls[0][1] = arg;
    return 77;
}
int32_t FrameRelease(SFD, intptr_t buf, intptr_t frame) {
    g_frame_calls[1][0] = buf;
    g_frame_calls[1][1] = frame;
    return 0;
}

TEST_F(SfdTest, ReadPositionFramesOutputRecordsAndQueueMemory) {
    auto h = Handle({0, 1, 2, 3, 6, 7, 8});
    std::vector<uint8_t> work(4096 + 2048 + 64);
    const int32_t sizes[7] = {0, 4096 + 2048, 0, 64, 0, 0, 0};
    ASSERT_EQ(sfd_CreateBuffers(h.get(), work.data(), sizes, 0), 0);

    // The read position pair goes in and out together; consuming past it forgets it.
    uint8_t* ring = h->buffers[1].joint.memory;
    sfd_Commit(h.get(), 1, 100);
    sfd_SetReadPos(h.get(), 1, ring + 50, 7);
    uint8_t* pos = nullptr;
    int32_t word = 0;
    sfd_GetReadPos(h.get(), 1, &pos, &word);
    EXPECT_EQ(pos, ring + 50);
    EXPECT_EQ(word, 7);
    sfd_Consume(h.get(), 1, 40);
    sfd_GetReadPos(h.get(), 1, &pos, &word);
    EXPECT_EQ(pos, ring + 50);
    sfd_Consume(h.get(), 1, 20);
    sfd_GetReadPos(h.get(), 1, &pos, &word);
    EXPECT_EQ(pos, nullptr);

    // Frame lists are read through the row that writes them.
    SfdTransferTable video = kA;
    video.slot[kSfdSlotGetRead] = FrameGet;
    video.slot[kSfdSlotRelRead] = FrameRelease;
    h->rows[2].table = &video;
    h->progress = 0;
    EXPECT_EQ(sfd_GetFrame(h.get(), 3, 5), 77);
    EXPECT_EQ(g_frame_calls[0][0], 3);
    EXPECT_EQ(g_frame_calls[0][1], 5);
    EXPECT_EQ(h->progress.load(), 0);
    sfd_ReleaseFrame(h.get(), 3, 77);
    EXPECT_EQ(g_frame_calls[1][1], 77);
    EXPECT_EQ(h->progress.load(), 1);
    EXPECT_EQ(sfd_GetFrame(h.get(), 1, 0), 0);  // a ring is no frame list

    // Output records live in the user-data area only.
    uint8_t user[32];
    const SfdUserOut rec{user, 32, {1, 2}};
    SfdUserOut back{};
    EXPECT_EQ(sfd_StoreOutRecord(h.get(), 7, 2, &rec), 0);
    EXPECT_EQ(sfd_LoadOutRecord(h.get(), 7, 2, &back), 0);
    EXPECT_EQ(back.buffer, user);
    EXPECT_EQ(back.size, 32);
    EXPECT_EQ(back.count[1], 2);
    EXPECT_EQ(sfd_StoreOutRecord(h.get(), 7, 3, &rec), -1);
    EXPECT_EQ(sfd_StoreOutRecord(h.get(), 1, 0, &rec), -1);

    // The caller's memory for the video time-stamp queue.
    alignas(8) uint8_t qmem[4 * sizeof(SfdTsEntry)];
    EXPECT_EQ(SFD_SetVideoTsQueueMem(h.get(), qmem, sizeof(qmem)), 0);
    EXPECT_EQ(h->buffers[1].queue.capacity, 4);
    SfdHandle closed{};
    EXPECT_EQ(SFD_SetVideoTsQueueMem(&closed, qmem, sizeof(qmem)), static_cast<int32_t>(0xFF000165));
    sfd_DestroyBuffers(h.get());
}

TEST_F(SfdTest, PictureWindowOfASeek) {
    auto h = Handle({0, 2, 6});
    const char* reason = nullptr;
    EXPECT_EQ(SUD_TestWindow(h.get(), &reason), -1);
    h->window = {1, 2, 3, {}};
    // Three skipped first, then two decoded, then all skipped.
    const char* want[] = {"before seeki", "before seeki", "before seeki", nullptr,
                          nullptr,        "after seeki",  "after seeki"};
    for (const char* w : want) {
        const int32_t skip = SUD_TestWindow(h.get(), &reason);
        EXPECT_EQ(skip, w != nullptr ? 1 : 0);
        EXPECT_EQ(reason == nullptr ? std::string() : std::string(reason),
                  w == nullptr ? std::string() : std::string(w));
        ++(skip != 0 ? h->n_skipped : h->n_decoded);
    }
}

TEST(SfdArithmeticTest, Helpers) {
    EXPECT_EQ(sfd_ScaledProduct(3, 5, 0), 2147483647);
    EXPECT_EQ(sfd_ScaledProduct(-1, 1, 0), -2147483647 - 1);
    EXPECT_EQ(sfd_ScaledProduct(2000000000, 90000, 1000000), 180000000);
    EXPECT_EQ(sfd_ScaledProduct(-7, 3, 2), -10);
    EXPECT_EQ(sfd_FracAtLeast(1, 3, 1, 3), 1);
    EXPECT_EQ(sfd_FracAtLeast(1, 3, 33, 100), 0);
    EXPECT_EQ(sfd_WidenCounter(0xFFFFFFF0u, 4, 0x10), (int64_t{5} << 32) | 0x10);
    EXPECT_EQ(sfd_WidenCounter(0x10, 4, 0x20), (int64_t{4} << 32) | 0x20);
    SfdStat s;
    sfd_StatReset(&s);
    EXPECT_EQ(s.smallest, 2147483647);
    EXPECT_EQ(s.largest, -1);
    sfd_StatAdd(&s, 5);
    sfd_StatAdd(&s, 3);
    EXPECT_EQ(s.total, 8);
    EXPECT_EQ(s.count, 2);
    EXPECT_EQ(s.smallest, 3);
    EXPECT_EQ(s.largest, 5);
}

uint64_t g_virtual = 0;

TEST(SfdTimerTest, CounterDividedToTenMegahertz) {
    sfd_SetTimerSource([] { return g_virtual; }, 1'000'000'000);
    SfdInitParam p{nullptr, 59940};
    ASSERT_EQ(SFD_Init(&p), 0);
    g_virtual = 123'456'789'000ULL;
    EXPECT_EQ(sfd_TimerTicks(), 1'234'567'890);
    SFD_Finish();
    EXPECT_EQ(sfd_TimerTicks(), 0);
    sfd_SetTimerSource(nullptr, 0);
}

struct HeaderCalls {
    std::vector<int32_t> wordI;
};

TEST_F(SfdTest, CapturesTheFirstMoviesHeader) {
    REQUIRE_REFERENCE_DECODER();
    std::vector<uint8_t> video, adx;
    fixture::MuxedMovie first = fixture::MakeMv320(2, 0, &video, &adx);
    ASSERT_FALSE(first.file.empty());
    // A variant with a second, changed header sector later in the file.
    fixture::SofdecHeader changed;
    changed.wordI = 45;
    changed.video[0].width = 640;
    fixture::MuxOptions mo;
    mo.header = std::vector<uint8_t>(first.file.begin() + 2048, first.file.begin() + 4096);
    mo.secondHeader = fixture::WriteSofdecHeader(changed);
    const fixture::MuxedMovie second = fixture::MuxMovie(video, adx, mo);
    const fixture::MuxedMovie twin = fixture::MakeMv320(1);
    for (const fixture::MuxedMovie* movie : {static_cast<const fixture::MuxedMovie*>(&first), &second, &twin}) {
        auto h = Handle({0, 1, 2, 3, 6, 7});
        HeaderCalls calls;
        SFD_SetHdrFn(
            h.get(),
            [](void* u, const uint8_t* block, int32_t length) {
                EXPECT_EQ(length, 2048);
                static_cast<HeaderCalls*>(u)->wordI.push_back(sfd_ReadBe(block + 208, 4));
            },
            &calls);
        std::vector<uint8_t> mpsWork(MpsWorkSize(1));
        MPS_Init(1, mpsWork.data());
        MPS mps = MPS_Create();
        int32_t headers = 0, captures = 0;
        SFD sfd = h.get();
        movie_walk::Walk(mps, movie->file, [&](const MpsPktInf& inf, const uint8_t* payload, size_t) {
            int32_t captured = 0;
            headers += sfd_CatchHdrPacket(sfd, inf.kind, movie->file.data(), payload, inf.payload_length, &captured);
            captures += captured;
        });
        MPS_Finish();
        const bool twoHeaders = movie == &second;
        EXPECT_EQ(headers, twoHeaders ? 2 : 1);
        EXPECT_EQ(captures, 1);
        const bool layout1 = movie == &twin;
        if (!layout1) {
            EXPECT_EQ(calls.wordI, twoHeaders ? (std::vector<int32_t>{90, 45}) : (std::vector<int32_t>{90}));
        }
        const SfdHdrInf& i = h->hdr;
        EXPECT_EQ(i.valid, 1);
        EXPECT_EQ(i.num_audio, 1);
        EXPECT_EQ(i.num_video, 1);
        EXPECT_EQ(h->num_audio, 1);
        EXPECT_EQ(i.word_i, 90);
        EXPECT_EQ(i.id_audio, 0xC0);
        EXPECT_EQ(i.audio_kind, 1);
        EXPECT_EQ(i.audio_channels, 2);
        EXPECT_EQ(i.audio_rate, 48000);
        EXPECT_EQ(i.id_video, 0xE0);
        EXPECT_EQ(i.width, 320);
        EXPECT_EQ(i.height, 240);
        EXPECT_EQ(i.frame_rate, 29970);
        EXPECT_EQ(i.creator_major * 100 + i.creator_minor, 225);
        EXPECT_EQ(i.header_length, 2048);
        if (!layout1) {
            EXPECT_EQ(sfd_ReadBe(i.raw + 228, 4), static_cast<int32_t>(first.file.size()));
        } else {
            EXPECT_EQ(sfd_ReadLe(i.raw + 192, 4), 90);  // little-endian in layout 1
        }
    }
}

TEST_F(SfdTest, HeaderPacketIsCapturedOnlyWithItsPackHeaderReadable) {
    auto h = Handle({0, 1, 2});
    const std::vector<uint8_t> sector = fixture::WriteSofdecHeader({});
    ASSERT_EQ(sfd_ReadBe(sector.data() + 12, 4), 0x000001BF);
    const int32_t payloadLength = static_cast<int32_t>(sector.size()) - 18;
    // The packet in a buffer of its own: its pack header was consumed with an
    // earlier unit and the bytes before the packet are not there to read.
    const std::vector<uint8_t> packet(sector.begin() + 12, sector.end());
    int32_t captured = -1;
    EXPECT_EQ(sfd_CatchHdrPacket(h.get(), 2, packet.data(), packet.data() + 6, payloadLength, &captured), 0);
    EXPECT_EQ(captured, 0);
    EXPECT_EQ(h->hdr.valid, 0);
    // The whole sector readable: the block is taken from its pack header on.
    EXPECT_EQ(sfd_CatchHdrPacket(h.get(), 2, sector.data(), sector.data() + 18, payloadLength, &captured), 1);
    EXPECT_EQ(captured, 1);
    EXPECT_EQ(h->hdr.valid, 1);
    EXPECT_EQ(h->hdr.header_length, 2048);
}

TEST_F(SfdTest, ShortHeaderBlockIsReported) {
    auto h = Handle({0, 1, 2});
    const std::vector<uint8_t> block = fixture::WriteSofdecHeader({});
    EXPECT_EQ(sfd_SetHdrBlock(h.get(), block.data(), 2000), 0);
    EXPECT_EQ(SFLIB_GetFirstErr(h.get()), static_cast<int32_t>(0xFF000232));
    EXPECT_EQ(h->hdr.valid, 0);
    EXPECT_EQ(sfd_SetHdrBlock(h.get(), block.data(), 2048), 1);
    EXPECT_EQ(sfd_SetHdrBlock(h.get(), block.data(), 2048), 0);
}

}  // namespace
