// The MPEG video transfer and its picture pool, on small DC-only movies: display
// order across GOPs, the last picture waiting for the end, a full pool waiting for
// a release, a second sequence header of another size, and release errors.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "cri/sofdec/sfd.h"
#include "cri/sofdec/sfd_ops.h"
#include "cri/sofdec/sfd_time.h"
#include "cri/sofdec/sfd_xfer.h"
#include "cri/sofdec/sfmpv.h"
#include "tools/fixture/mpeg_video_writer.h"

namespace {

constexpr int kSfmpvW = 32, kSfmpvH = 32;

std::vector<int32_t> g_sfmpvErrors;
void SfmpvOnError(void*, int32_t code) { g_sfmpvErrors.push_back(code); }

void Append(std::vector<uint8_t>& to, const std::vector<uint8_t>& bytes) {
    to.insert(to.end(), bytes.begin(), bytes.end());
}

std::vector<fixture::MpegDcLevels> SfmpvLevels(uint8_t y, int w = kSfmpvW, int h = kSfmpvH) {
    return std::vector<fixture::MpegDcLevels>(static_cast<size_t>(w / 16 * (h / 16)), {y, 100, 150});
}

// Pictures (temporal reference, luma level) per GOP; each GOP closed.
std::vector<uint8_t> Movie(const std::vector<std::vector<std::pair<int, uint8_t>>>& gops, bool end = true) {
    std::vector<uint8_t> s = fixture::MpegSequenceHeader(kSfmpvW, kSfmpvH);
    for (const auto& gop : gops) {
        Append(s, fixture::MpegGroupHeader(true));
        for (const auto& [tr, y] : gop) Append(s, fixture::MpegDcIntraPicture(kSfmpvW, kSfmpvH, tr, SfmpvLevels(y)));
    }
    if (end) Append(s, fixture::MpegSequenceEnd());
    return s;
}

class SfmpvTest : public ::testing::Test {
protected:
    void SetUp() override {
        g_sfmpvErrors.clear();
        list_[0] = SFMPV_Table();
        ASSERT_EQ(SFD_Init(&param_), 0);
        SFD_SetErrFn(nullptr, SfmpvOnError, nullptr);
        SFD_SetCond(nullptr, 15, 0);  // no clock: every frame is due at once
        ASSERT_EQ(SFD_SetFrmInfStaging(staging_.data(), static_cast<int32_t>(staging_.size()), 4), 0);
    }
    void TearDown() override { SFD_Finish(); }

    SFD Make(int32_t frames, int32_t input_ring = 1 << 16, int32_t structure = 0) {
        rows_[0] = sfd_InputTable();
        rows_[2] = SFMPV_Table();
        rows_[6] = sfd_VideoOutTable();
        const int32_t pool = SFMPV_PoolSize(kSfmpvW, kSfmpvH, frames);
        memory_.assign(static_cast<size_t>(input_ring + 2048 + pool + 256), 0);
        SfdCreateRecord r{};
        r.tables = rows_;
        r.buffer = memory_.data();
        r.sizes[1] = input_ring + 2048;
        r.sizes[3] = pool;
        r.work = work_.data();
        r.work_size = 8336;
        r.picture_structure = structure;
        SFD h = SFD_Create(&r);
        EXPECT_NE(h, nullptr);
        if (h != nullptr) SFD_SetErrFn(h, SfmpvOnError, nullptr);
        return h;
    }
    static void Put(SFD h, const std::vector<uint8_t>& bytes) {
        SjChunk c[2];
        sfd_GetWriteArea(h, 1, c);
        size_t done = 0;
        for (const SjChunk& k : c) {
            const size_t n = std::min(bytes.size() - done, static_cast<size_t>(std::max(k.length, 0)));
            if (n > 0) std::memcpy(k.data, bytes.data() + done, n);
            done += n;
        }
        ASSERT_EQ(done, bytes.size());
        sfd_Commit(h, 1, static_cast<int32_t>(done));
    }
    static void Step(SFD h, int n = 1) {
        for (int i = 0; i < n; ++i) {
            h->progress = 1;
            SFD_ExecOne(h);
        }
    }
    // Takes every frame the handle hands out now: their luma levels.
    static std::vector<int> Drain(SFD h) {
        std::vector<int> levels;
        for (int guard = 0; guard < 100; ++guard) {
            SfdFrameRecord* f = nullptr;
            SFD_GetFrm(h, &f);
            if (f == nullptr) break;
            levels.push_back(f->planes.y[0]);
            EXPECT_EQ(SFD_RelFrm(h, f), 0);
        }
        return levels;
    }

    const SfdTransferTable* list_[2] = {};
    SfdInitParam param_{list_, 60000};
    const SfdTransferTable* rows_[kSfdRows] = {};
    std::vector<uint8_t> memory_;
    std::vector<uint8_t> work_ = std::vector<uint8_t>(8336);
    std::vector<uint8_t> staging_ = std::vector<uint8_t>(2600);
};

TEST_F(SfmpvTest, DisplayOrderAcrossGops) {
    SFD h = Make(6);
    Put(h, Movie({{{1, 60}, {0, 40}, {2, 80}}, {{0, 120}, {1, 160}}}));
    SFD_TermSupply(h);
    SFD_Start(h);
    std::vector<int> seen;
    for (int tick = 0; tick < 40 && h->state != 6; ++tick) {
        Step(h);
        for (int v : Drain(h)) seen.push_back(v);
    }
    EXPECT_EQ(seen, (std::vector<int>{40, 60, 80, 120, 160}));
    EXPECT_EQ(h->state, 6);
    EXPECT_EQ(h->n_decoded, 5);
    EXPECT_TRUE(g_sfmpvErrors.empty());
}

TEST_F(SfmpvTest, PlanesAreTheDecodersPicture) {
    SFD h = Make(4);
    std::vector<fixture::MpegDcLevels> levels = {{30, 90, 200}, {70, 110, 60}, {130, 128, 128}, {220, 20, 240}};
    std::vector<uint8_t> s = fixture::MpegSequenceHeader(kSfmpvW, kSfmpvH);
    Append(s, fixture::MpegGroupHeader(true));
    Append(s, fixture::MpegDcIntraPicture(kSfmpvW, kSfmpvH, 0, levels));
    Append(s, fixture::MpegSequenceEnd());
    Put(h, s);
    SFD_TermSupply(h);
    SFD_Start(h);
    Step(h, 3);
    SfdFrameRecord* f = nullptr;
    SFD_GetFrm(h, &f);
    ASSERT_NE(f, nullptr);
    const std::vector<uint8_t> expected = fixture::MpegDcPlanes(kSfmpvW, kSfmpvH, levels);
    std::vector<uint8_t> got;
    for (int r = 0; r < kSfmpvH; ++r)
        got.insert(got.end(), f->planes.y + r * f->planes.pitch_y, f->planes.y + r * f->planes.pitch_y + kSfmpvW);
    for (uint8_t* plane : {f->planes.cb, f->planes.cr})
        for (int r = 0; r < kSfmpvH / 2; ++r)
            got.insert(got.end(), plane + r * f->planes.pitch_c, plane + r * f->planes.pitch_c + kSfmpvW / 2);
    EXPECT_EQ(got, expected);
    EXPECT_EQ(reinterpret_cast<uintptr_t>(f->memory) % 2048, 0u);
    EXPECT_EQ(f->type, 1);
}

TEST_F(SfmpvTest, TheLastPictureWaitsForTheEndOfInput) {
    const std::vector<uint8_t> movie = Movie({{{0, 40}, {1, 60}, {2, 80}}}, false);
    SFD h = Make(6, static_cast<int32_t>(movie.size()));  // the input ring is full
    SFD_SetCond(h, 23, 2);
    Put(h, movie);
    SFD_Start(h);
    std::vector<int> seen;
    for (int tick = 0; tick < 10; ++tick) {
        Step(h);
        for (int v : Drain(h)) seen.push_back(v);
    }
    ASSERT_EQ(h->state, 4);
    EXPECT_EQ(seen, std::vector<int>{40});  // the others wait for their place to be settled
    SFD_TermSupply(h);
    for (int tick = 0; tick < 10 && h->state != 6; ++tick) {
        Step(h);
        for (int v : Drain(h)) seen.push_back(v);
    }
    EXPECT_EQ(seen, (std::vector<int>{40, 60, 80}));
    EXPECT_EQ(h->state, 6);
}

TEST_F(SfmpvTest, AFullPoolWaitsForARelease) {
    SFD h = Make(4);
    Put(h, Movie({{{0, 20}, {1, 40}, {2, 60}, {3, 80}, {4, 100}, {5, 120}}}));
    SFD_TermSupply(h);
    SFD_Start(h);
    Step(h, 10);
    EXPECT_EQ(h->n_decoded, 4);
    SfdFrameRecord* f = nullptr;
    SFD_GetFrm(h, &f);
    ASSERT_NE(f, nullptr);
    EXPECT_EQ(f->planes.y[0], 20);
    Step(h, 5);
    EXPECT_EQ(h->n_decoded, 4);  // handed out but not released
    SFD_RelFrm(h, f);
    Step(h, 5);
    EXPECT_EQ(h->n_decoded, 5);
}

TEST_F(SfmpvTest, ASecondSequenceHeaderOfAnotherSizeStopsDecoding) {
    for (int other : {48, kSfmpvW}) {
        SFD h = Make(6);
        std::vector<uint8_t> s = Movie({{{0, 40}, {1, 60}}}, false);
        Append(s, fixture::MpegSequenceHeader(other, kSfmpvH));
        Append(s, fixture::MpegGroupHeader(true));
        Append(s, fixture::MpegDcIntraPicture(other, kSfmpvH, 0, SfmpvLevels(90, other, kSfmpvH)));
        Append(s, fixture::MpegSequenceEnd());
        Put(h, s);
        SFD_TermSupply(h);
        SFD_Start(h);
        std::vector<int> seen;
        for (int tick = 0; tick < 30 && h->state != 6; ++tick) {
            Step(h);
            for (int v : Drain(h)) seen.push_back(v);
        }
        if (other == kSfmpvW) EXPECT_EQ(seen, (std::vector<int>{40, 60, 90}));
        else EXPECT_EQ(seen, (std::vector<int>{40, 60}));
        EXPECT_EQ(h->state, 6) << other;
        SFD_Destroy(h);
    }
}

TEST_F(SfmpvTest, ReleaseErrors) {
    SFD h = Make(6);
    Put(h, Movie({{{0, 40}, {1, 60}, {2, 80}}}));
    SFD_TermSupply(h);
    SFD_Start(h);
    Step(h, 4);
    SfdFrameRecord* a = nullptr;
    SFD_GetFrm(h, &a);
    ASSERT_NE(a, nullptr);
    EXPECT_EQ(SFD_RelFrm(h, a), 0);
    EXPECT_EQ(SFD_RelFrm(h, a), static_cast<int32_t>(0xFF000F0E));
    SFD_Stop(h);  // the error state goes with the reset
    Put(h, Movie({{{0, 40}, {1, 60}, {2, 80}}}));
    SFD_TermSupply(h);
    SFD_Start(h);
    Step(h, 4);
    SfdFrameRecord* b = nullptr;
    SfdFrameRecord* c = nullptr;
    ASSERT_EQ(h->state, 4);
    SFD_GetFrm(h, &b);
    ASSERT_NE(b, nullptr);
    SFD_RelFrm(h, b);
    SFD_GetFrm(h, &b);
    SFD_GetFrm(h, &c);
    ASSERT_NE(b, nullptr);
    ASSERT_NE(c, nullptr);
    EXPECT_NE(b, c);
    EXPECT_EQ(SFD_RelFrm(h, b), static_cast<int32_t>(0xFF000F0F));  // not the one handed out last
}

TEST_F(SfmpvTest, StopConditionsEndTheStreamEarly) {
    // GOPs of 2, 2, 1 and 1 pictures; the input stays open, so only a stop
    // condition ends the stream.
    struct Case {
        int32_t pictures, gop;
        std::vector<int> seen;
    };
    const std::vector<Case> cases = {
        {3, -1, {20, 40, 60}},      // three pictures decoded
        {1, -1, {20}},              //
        {-1, 1, {20, 40}},          // the second GOP passes the first
        {-1, 2, {20, 40, 60, 80}},  //
        {4, 1, {20, 40}},           // whichever comes first
    };
    for (const Case& c : cases) {
        SFD h = Make(6);
        SFD_SetCond(h, 76, c.pictures);
        SFD_SetCond(h, 77, c.gop);
        Put(h, Movie({{{0, 20}, {1, 40}}, {{0, 60}, {1, 80}}, {{0, 100}}, {{0, 120}}}, false));
        SFD_Start(h);
        std::vector<int> seen;
        for (int tick = 0; tick < 30 && h->state != 6; ++tick) {
            Step(h);
            for (int v : Drain(h)) seen.push_back(v);
        }
        EXPECT_EQ(seen, c.seen) << c.pictures << " " << c.gop;
        EXPECT_EQ(h->n_decoded, static_cast<int32_t>(c.seen.size())) << c.pictures << " " << c.gop;
        EXPECT_NE(sfd_IsBufTerm(h, h->rows[2].output[0]), 0) << c.pictures << " " << c.gop;
        SFD_Destroy(h);
    }
    EXPECT_TRUE(g_sfmpvErrors.empty());
}

TEST_F(SfmpvTest, StopAtNoPicturesSwitchesVideoOff) {
    SFD h = Make(6);
    SFD_SetCond(h, 76, 0);
    Put(h, Movie({{{0, 20}, {1, 40}}}, false));
    SFD_Start(h);
    Step(h, 5);
    EXPECT_EQ(Drain(h), std::vector<int>{});
    EXPECT_EQ(h->n_decoded, 0);
    EXPECT_EQ(h->cond[5], 0);
}

TEST_F(SfmpvTest, TheOutputRateLimitSpacesTheFrames) {
    // Every frame is due at once (no clock); the limit alone spaces them: the
    // vsyncs at which the five pictures go out.
    struct Case {
        int32_t n, m;
        std::vector<int> ticks;
    };
    const std::vector<Case> cases = {
        {0, 0, {0, 0, 0, 0, 0}},   // no limit
        {1, 1, {0, 1, 2, 3, 4}},   //
        {1, 2, {0, 2, 4, 6, 8}},   // 30 pictures a second at 60 vsyncs
        {2, 5, {0, 3, 5, 8, 10}},  // 24 at 60: 3, 2, 3, 2 vsyncs apart
        {2, 1, {0, 1, 2, 3, 4}},   // the count wraps at every vsync: one a vsync
    };
    for (const Case& c : cases) {
        SFD h = Make(6);
        ASSERT_EQ(SFD_SetVsyncRatio(h, c.n, c.m), 0);
        Put(h, Movie({{{0, 20}, {1, 40}, {2, 60}, {3, 80}, {4, 100}}}));
        SFD_TermSupply(h);
        SFD_Start(h);
        Step(h, 8);
        ASSERT_EQ(h->state, 4);
        std::vector<int> ticks, levels;
        for (int tick = 0; tick < 16 && ticks.size() < 5; ++tick) {
            Step(h);
            for (int v : Drain(h)) {
                ticks.push_back(tick);
                levels.push_back(v);
            }
            sfd_VsyncHook();
        }
        EXPECT_EQ(ticks, c.ticks) << c.n << "/" << c.m;
        EXPECT_EQ(levels, (std::vector<int>{20, 40, 60, 80, 100})) << c.n << "/" << c.m;
        SFD_Destroy(h);
    }
    EXPECT_TRUE(g_sfmpvErrors.empty());
}

TEST_F(SfmpvTest, DisplayOffsetsPlacePicturesByTheFieldsBeforeThem) {
    // Pictures in decoding order (type, temporal reference); a picture's time is
    // its GOP's timecode plus the fields shown before it, 100 units a frame, so a
    // gap in temporal references does not leave a gap in time.
    struct Case {
        std::vector<std::pair<int, int>> pictures;
        std::vector<int32_t> times;  // in display order, from the I picture's
    };
    const std::vector<Case> cases = {
        {{{1, 0}, {2, 3}, {3, 1}, {3, 2}}, {0, 100, 200, 300}},
        {{{1, 0}, {2, 2}}, {0, 100}},               // temporal reference 1 missing
        {{{1, 0}, {2, 4}, {3, 1}}, {0, 100, 200}},  // 2 and 3 missing
        {{{1, 0}, {2, 1}, {2, 2}, {2, 3}}, {0, 100, 200, 300}},
    };
    for (const Case& c : cases) {
        SFD h = Make(8);
        std::vector<uint8_t> s = fixture::MpegSequenceHeader(kSfmpvW, kSfmpvH);
        Append(s, fixture::MpegGroupHeader(true));
        for (const auto& [type, tr] : c.pictures) {
            Append(s, type == 1 ? fixture::MpegDcIntraPicture(kSfmpvW, kSfmpvH, tr, SfmpvLevels(50))
                                : fixture::MpegRepeatPicture(kSfmpvW, kSfmpvH, type, tr));
        }
        Append(s, fixture::MpegSequenceEnd());
        Put(h, s);
        SFD_TermSupply(h);
        SFD_Start(h);
        std::vector<int32_t> times;
        for (int tick = 0; tick < 30 && h->state != 6; ++tick) {
            Step(h);
            for (int guard = 0; guard < 10; ++guard) {
                SfdFrameRecord* f = nullptr;
                SFD_GetFrm(h, &f);
                if (f == nullptr) break;
                EXPECT_EQ(f->unit, 2997);  // 29.97 pictures a second
                times.push_back(f->time);
                SFD_RelFrm(h, f);
            }
        }
        for (int32_t& t : times) t -= c.times.size() == times.size() ? times[0] - c.times[0] : 0;
        EXPECT_EQ(times, c.times) << c.pictures.size() << " pictures, second " << c.pictures[1].second;
        SFD_Destroy(h);
    }
    EXPECT_TRUE(g_sfmpvErrors.empty());
}

TEST_F(SfmpvTest, IdentifierModeNumbersFramesAndReleasesThemInAnyOrder) {
    const std::vector<uint8_t> movie = Movie({{{0, 20}, {1, 40}, {2, 60}, {3, 80}}});
    SFD h = Make(6);
    Put(h, movie);
    SFD_TermSupply(h);
    SFD_Start(h);
    Step(h, 6);
    ASSERT_EQ(h->state, 4);
    std::vector<std::pair<int32_t, int>> got;  // (identifier, luma level)
    for (int i = 0; i < 3; ++i) {
        SfdFrameRecord* f = nullptr;
        int32_t id = -9;
        EXPECT_EQ(SFD_GetIdFrm(h, &f, &id), 0);
        ASSERT_NE(f, nullptr);
        got.emplace_back(id, f->planes.y[0]);
    }
    EXPECT_EQ(got, (std::vector<std::pair<int32_t, int>>{{0, 20}, {1, 40}, {2, 60}}));  // held together
    EXPECT_EQ(SFD_RelIdFrm(h, 1), 0);                                                   // out of turn
    EXPECT_EQ(SFD_RelIdFrm(h, 2), 0);
    h->next_id = 2147483647;  // the identifier wraps to 0 past the largest
    SfdFrameRecord* f = nullptr;
    int32_t id = -9;
    SFD_GetIdFrm(h, &f, &id);
    ASSERT_NE(f, nullptr);
    EXPECT_EQ(id, 2147483647);
    EXPECT_EQ(f->planes.y[0], 80);
    EXPECT_EQ(h->next_id, 0);
    EXPECT_EQ(SFD_RelIdFrm(h, 0), 0);
    EXPECT_EQ(SFD_RelIdFrm(h, 2147483647), 0);
    EXPECT_TRUE(g_sfmpvErrors.empty());
    SFD_Destroy(h);

    // Errors, each on a fresh handle holding frame 0: an identifier released
    // twice or never given, and frames taken by record once identifiers are used.
    enum Error { kTwice, kUnknown, kByRecord };
    for (Error e : {kTwice, kUnknown, kByRecord}) {
        g_sfmpvErrors.clear();
        h = Make(6);
        Put(h, movie);
        SFD_TermSupply(h);
        SFD_Start(h);
        Step(h, 6);
        SfdFrameRecord* held = nullptr;
        SFD_GetIdFrm(h, &held, &id);
        ASSERT_NE(held, nullptr);
        int32_t result = 0, expected = static_cast<int32_t>(0xFF000F1F);
        if (e == kTwice) {
            EXPECT_EQ(SFD_RelIdFrm(h, 0), 0);
            result = SFD_RelIdFrm(h, 0);
        } else if (e == kUnknown) {
            result = SFD_RelIdFrm(h, 7);
        } else {
            SfdFrameRecord* other = held;
            result = SFD_GetFrm(h, &other);
            EXPECT_EQ(other, nullptr);
            expected = static_cast<int32_t>(0xFF000207);
        }
        EXPECT_EQ(result, expected) << e;
        EXPECT_EQ(g_sfmpvErrors, std::vector<int32_t>{expected}) << e;
        SFD_Destroy(h);
    }
}

TEST_F(SfmpvTest, ARestartPrimedWithTheFirstSequenceHeaderGoesOnAtAGop) {
    // The second run begins at a GOP without a sequence header; a later header
    // starts its second GOP.
    std::vector<uint8_t> rest = fixture::MpegGroupHeader(true);
    Append(rest, fixture::MpegDcIntraPicture(kSfmpvW, kSfmpvH, 0, SfmpvLevels(100)));
    Append(rest, fixture::MpegDcIntraPicture(kSfmpvW, kSfmpvH, 1, SfmpvLevels(120)));
    Append(rest, fixture::MpegSequenceHeader(kSfmpvW, kSfmpvH));
    Append(rest, fixture::MpegGroupHeader(true));
    Append(rest, fixture::MpegDcIntraPicture(kSfmpvW, kSfmpvH, 0, SfmpvLevels(140)));
    Append(rest, fixture::MpegSequenceEnd());
    struct Case {
        bool restore;
        int32_t resume_at_gop;  // condition 48
        std::vector<int> seen;
    };
    const std::vector<Case> cases = {
        {true, 1, {100, 120, 140}},
        {true, 0, {140}},   // primed, but waits for the next sequence header
        {false, 1, {140}},  // nothing primed: the decoder knows no sequence yet
    };
    for (const Case& c : cases) {
        SFD h = Make(6);
        Put(h, Movie({{{0, 40}, {1, 60}}}));
        SFD_TermSupply(h);
        SFD_Start(h);
        for (int tick = 0; tick < 30 && h->state != 6; ++tick) {
            Step(h);
            Drain(h);
        }
        ASSERT_EQ(h->state, 6);
        const std::vector<uint8_t> header = fixture::MpegSequenceHeader(kSfmpvW, kSfmpvH);
        ASSERT_EQ(h->seq_store.length, static_cast<int32_t>(header.size()));
        EXPECT_EQ(std::vector<uint8_t>(h->seq_store.bytes, h->seq_store.bytes + header.size()), header);
        SFD_Stop(h);
        SFD_SetCond(h, 48, c.resume_at_gop);
        if (c.restore) {
            EXPECT_EQ(SFD_RestoreSeqHdr(h), 0);
        }
        Put(h, rest);
        SFD_TermSupply(h);
        SFD_Start(h);
        std::vector<int> seen;
        for (int tick = 0; tick < 30 && h->state != 6; ++tick) {
            Step(h);
            for (int v : Drain(h)) seen.push_back(v);
        }
        EXPECT_EQ(seen, c.seen) << c.restore << " " << c.resume_at_gop;
        EXPECT_EQ(h->state, 6) << c.restore << " " << c.resume_at_gop;
        SFD_Destroy(h);
    }
    EXPECT_TRUE(g_sfmpvErrors.empty());
}

TEST_F(SfmpvTest, APendingHeaderBlockLetsTheStreamBeginAtAGop) {
    std::vector<uint8_t> stream = fixture::MpegGroupHeader(true);
    Append(stream, fixture::MpegDcIntraPicture(kSfmpvW, kSfmpvH, 0, SfmpvLevels(70)));
    Append(stream, fixture::MpegDcIntraPicture(kSfmpvW, kSfmpvH, 1, SfmpvLevels(90)));
    Append(stream, fixture::MpegSequenceEnd());
    const std::vector<uint8_t> header = fixture::MpegSequenceHeader(kSfmpvW, kSfmpvH);
    for (bool pending : {true, false}) {
        SFD h = Make(6);
        if (pending) {
            EXPECT_EQ(SFD_SetPendingHdr(h, header.data(), static_cast<int32_t>(header.size())), 0);
        }
        Put(h, stream);
        SFD_TermSupply(h);
        SFD_Start(h);
        std::vector<int> seen;
        for (int tick = 0; tick < 30 && h->state != 6; ++tick) {
            Step(h);
            for (int v : Drain(h)) seen.push_back(v);
        }
        EXPECT_EQ(seen, pending ? (std::vector<int>{70, 90}) : std::vector<int>{}) << pending;
        EXPECT_EQ(h->n_decoded, pending ? 2 : 0) << pending;
        EXPECT_EQ(h->state, 6) << pending;
        EXPECT_EQ(h->pending_hdr, nullptr) << pending;  // handed over once
        SFD_Destroy(h);
    }
    EXPECT_TRUE(g_sfmpvErrors.empty());
}

TEST_F(SfmpvTest, PictureUserDataReachesItsFramesSlot) {
    constexpr int32_t kStep = 32;
    // Pictures with user data of 6 and 40 bytes (the second cut to the slot's 32)
    // and one without; the user data stands between picture header and first slice.
    const std::vector<std::string> texts = {"tag-01", "", std::string(40, 'x')};
    std::vector<uint8_t> s = fixture::MpegSequenceHeader(kSfmpvW, kSfmpvH);
    Append(s, fixture::MpegGroupHeader(true));
    std::vector<std::vector<uint8_t>> expected;
    for (size_t i = 0; i < texts.size(); ++i) {
        std::vector<uint8_t> picture = fixture::MpegDcIntraPicture(kSfmpvW, kSfmpvH, static_cast<int>(i),
                                                                   SfmpvLevels(static_cast<uint8_t>(40 + 20 * i)));
        const uint8_t slice[4] = {0, 0, 1, 1};
        const auto at = std::search(picture.begin() + 4, picture.end(), slice, slice + 4);
        ASSERT_NE(at, picture.end());
        std::vector<uint8_t> unit;
        if (!texts[i].empty()) {
            unit = {0, 0, 1, 0xB2};
            unit.insert(unit.end(), texts[i].begin(), texts[i].end());
        }
        picture.insert(at, unit.begin(), unit.end());
        Append(s, picture);
        expected.emplace_back(unit.begin(), unit.begin() + std::min<size_t>(unit.size(), kStep));
    }
    Append(s, fixture::MpegSequenceEnd());

    SFD h = Make(6);
    std::vector<uint8_t> block(8 * kStep, 0xEE);
    EXPECT_EQ(SFD_SetUsrDataBuf(h, block.data(), 2, kStep), static_cast<int32_t>(0xFF000F1D));  // fewer than 3
    SFD_Destroy(h);
    g_sfmpvErrors.clear();
    h = Make(6);
    ASSERT_EQ(SFD_SetUsrDataBuf(h, block.data(), 8, kStep), 0);
    Put(h, s);
    SFD_TermSupply(h);
    SFD_Start(h);
    std::vector<std::vector<uint8_t>> got;
    std::vector<int> levels;
    for (int tick = 0; tick < 30 && h->state != 6; ++tick) {
        Step(h);
        for (int guard = 0; guard < 10; ++guard) {
            SfdFrameRecord* f = nullptr;
            SFD_GetFrm(h, &f);
            if (f == nullptr) break;
            levels.push_back(f->planes.y[0]);
            ASSERT_NE(f->user, nullptr);
            const ptrdiff_t slot = (f->user - block.data()) / kStep;
            EXPECT_GE(slot, 1);  // slot 0 is the decoder's scratch
            EXPECT_EQ((f->user - block.data()) % kStep, 0);
            got.emplace_back(f->user, f->user + f->user_size);
            SFD_RelFrm(h, f);
        }
    }
    EXPECT_EQ(levels, (std::vector<int>{40, 60, 80}));
    EXPECT_EQ(got, expected);
    EXPECT_TRUE(g_sfmpvErrors.empty());
}

TEST_F(SfmpvTest, LinkedStreamsPlayOneAfterTheOther) {
    // Two streams, each with its own sequence header, GOP timecodes from 0 and
    // sequence end; linked, the second follows the first, its pictures 100 units
    // (one picture at 29.97 a second) after the first's last, and each finished
    // segment's length goes to the concatenation queue.
    std::vector<uint8_t> s = Movie({{{0, 20}, {1, 40}, {2, 60}}});
    Append(s, Movie({{{0, 80}, {1, 100}}}));
    for (bool linked : {true, false}) {
        SFD h = Make(6);
        if (linked) SFD_LinkStm(h);
        Put(h, s);
        SFD_TermSupply(h);
        SFD_Start(h);
        std::vector<int> seen;
        std::vector<int32_t> times;
        for (int tick = 0; tick < 40 && h->state != 6; ++tick) {
            Step(h);
            for (int guard = 0; guard < 10; ++guard) {
                SfdFrameRecord* f = nullptr;
                SFD_GetFrm(h, &f);
                if (f == nullptr) break;
                seen.push_back(f->planes.y[0]);
                EXPECT_EQ(f->unit, 2997);
                times.push_back(f->time);
                SFD_RelFrm(h, f);
            }
        }
        EXPECT_EQ(h->state, 6) << linked;
        EXPECT_EQ(h->n_decoded, linked ? 5 : 3);
        if (linked) {
            EXPECT_EQ(seen, (std::vector<int>{20, 40, 60, 80, 100}));
            ASSERT_EQ(times.size(), 5u);
            const int32_t first = times.front();
            for (int32_t& t : times) t -= first;
            EXPECT_EQ(times, (std::vector<int32_t>{0, 100, 200, 300, 400}));
            EXPECT_EQ(h->concat_queue.count, 2);
            EXPECT_EQ(h->concat_queue.totals[0], 300);
            EXPECT_EQ(h->concat_queue.total, 500);
        } else {
            EXPECT_EQ(seen, (std::vector<int>{20, 40, 60}));  // the first sequence end ends the stream
            EXPECT_EQ(h->concat_queue.count, 0);
        }
        SFD_Destroy(h);
    }
    EXPECT_TRUE(g_sfmpvErrors.empty());
}

TEST_F(SfmpvTest, FieldPairModeKeepsAReleasedReferenceUntilANewerOneComes) {
    // Three records; decoding order A (shown second), B (shown first), C, D. After C
    // the references are B and C and A is a plain decoded picture. B released while
    // a reference keeps its record, so D waits for A's record; D's arrival ends B's
    // role and frees it.
    SFD h = Make(3, 1 << 16, 3);
    Put(h, Movie({{{1, 40}, {0, 60}, {2, 80}, {3, 100}}}));
    SFD_TermSupply(h);
    SFD_Start(h);
    Step(h, 6);
    EXPECT_EQ(h->n_decoded, 3);
    SfdFrameRecord* b = nullptr;
    SFD_GetFrm(h, &b);
    ASSERT_NE(b, nullptr);
    EXPECT_EQ(b->planes.y[0], 60);
    ASSERT_EQ(SFD_RelFrm(h, b), 0);
    Step(h, 6);
    EXPECT_EQ(h->n_decoded, 3);     // no free record: B is still a reference
    EXPECT_EQ(b->planes.y[0], 60);  // and its picture stands
    SfdFrameRecord* a = nullptr;
    SFD_GetFrm(h, &a);
    ASSERT_NE(a, nullptr);
    EXPECT_EQ(a->planes.y[0], 40);
    ASSERT_EQ(SFD_RelFrm(h, a), 0);
    Step(h, 3);
    EXPECT_EQ(h->n_decoded, 4);
    std::vector<int> seen;
    for (int tick = 0; tick < 20 && h->state != 6; ++tick) {
        Step(h);
        for (int v : Drain(h)) seen.push_back(v);
    }
    EXPECT_EQ(seen, (std::vector<int>{80, 100}));
    EXPECT_EQ(h->state, 6);
    EXPECT_TRUE(g_sfmpvErrors.empty());
}

TEST_F(SfmpvTest, FieldPairModePredictsFromItsReferenceRecords) {
    // Decoding order: I (tr 0), I (tr 3), B (tr 1) and B (tr 2) repeating their
    // forward reference, P (tr 4) repeating its reference. Each B shows the first I,
    // the P the second, whichever structure mode decodes them.
    std::vector<uint8_t> s = fixture::MpegSequenceHeader(kSfmpvW, kSfmpvH);
    Append(s, fixture::MpegGroupHeader(true));
    Append(s, fixture::MpegDcIntraPicture(kSfmpvW, kSfmpvH, 0, SfmpvLevels(40)));
    Append(s, fixture::MpegDcIntraPicture(kSfmpvW, kSfmpvH, 3, SfmpvLevels(90)));
    Append(s, fixture::MpegRepeatPicture(kSfmpvW, kSfmpvH, 3, 1));
    Append(s, fixture::MpegRepeatPicture(kSfmpvW, kSfmpvH, 3, 2));
    Append(s, fixture::MpegRepeatPicture(kSfmpvW, kSfmpvH, 2, 4));
    Append(s, fixture::MpegSequenceEnd());
    for (int32_t structure : {3, 0}) {
        SFD h = Make(4, 1 << 16, structure);
        Put(h, s);
        SFD_TermSupply(h);
        SFD_Start(h);
        std::vector<int> levels, types;
        for (int tick = 0; tick < 40 && h->state != 6; ++tick) {
            Step(h);
            for (int guard = 0; guard < 10; ++guard) {
                SfdFrameRecord* f = nullptr;
                SFD_GetFrm(h, &f);
                if (f == nullptr) break;
                levels.push_back(f->planes.y[0]);
                types.push_back(f->type);
                EXPECT_EQ(SFD_RelFrm(h, f), 0);
            }
        }
        EXPECT_EQ(levels, (std::vector<int>{40, 40, 40, 90, 90})) << structure;
        EXPECT_EQ(types, (std::vector<int>{1, 3, 3, 1, 2})) << structure;
        EXPECT_EQ(h->state, 6) << structure;
        SFD_Destroy(h);
    }
    EXPECT_TRUE(g_sfmpvErrors.empty());
}

TEST_F(SfmpvTest, FieldPairModeKeepsTwoRecordsOfThePoolMaximumForItsReferences) {
    // Memory for the pool's 16 records: frame mode fills all 16 before it waits,
    // field-pair mode 14.
    std::vector<std::pair<int, uint8_t>> gop;
    for (int i = 0; i < 20; ++i) gop.push_back({i, static_cast<uint8_t>(20 + i * 8)});
    for (int32_t structure : {0, 3}) {
        SFD h = Make(16, 1 << 16, structure);
        Put(h, Movie({gop}));
        SFD_TermSupply(h);
        SFD_Start(h);
        Step(h, 30);
        EXPECT_EQ(h->n_decoded, structure == 3 ? 14 : 16) << structure;
        SfdFrameRecord* f = nullptr;
        SFD_GetFrm(h, &f);
        ASSERT_NE(f, nullptr);
        EXPECT_EQ(f->planes.y[0], 20);
        SFD_RelFrm(h, f);
        Step(h, 3);
        EXPECT_EQ(h->n_decoded, structure == 3 ? 15 : 17) << structure;
        SFD_Destroy(h);
    }
    EXPECT_TRUE(g_sfmpvErrors.empty());
}

}  // namespace
