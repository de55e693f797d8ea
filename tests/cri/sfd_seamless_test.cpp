// Seamless and loop playback on the player handles: files, archive members and
// file ranges entered into a handle's loop-stream controller play back to back
// with no gap and no repeated picture, a looped movie starts its pictures and its
// sound again at its end, and the restart manager of the main server pass. The
// sound framework runs unthreaded on a virtual 60 Hz clock, 800 samples of output
// rendered a tick.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <fstream>
#include <functional>
#include <string>
#include <vector>

#include "cri/adx/adxf.h"
#include "cri/adx/adxm.h"
#include "cri/adx/adxt.h"
#include "cri/audio/stream_decoders.h"
#include "cri/sofdec/mpv/mpv.h"
#include "cri/sofdec/mwply.h"
#include "cri/sofdec/sfd.h"
#include "cri/sofdec/sfd_ops.h"
#include "support/cri_reports.h"
#include "support/mpv_player.h"
#include "support/reference_decoder.h"
#include "support/temp_dir.h"
#include "tools/fixture/adx_encoder.h"
#include "tools/fixture/loop_movie_writer.h"
#include "tools/fixture/movie_writer.h"
#include "tools/fixture/sound_writer.h"

namespace {

constexpr int kSeamW = 320, kSeamH = 240, kSeamFrames = 90;
constexpr double kSeamPicture = 1001.0 / 30000.0;  // seconds a picture
constexpr double kSeamTolerance = 0.0041;          // condition 46: 41 ten-thousandths of a second
constexpr int kSeamRate = 48000;
uint64_t g_seamTicks = 0;
uint64_t SeamCounter() { return g_seamTicks * 1000; }

bool SeamHasText(const std::vector<std::string>& texts, const std::string& want) {
    return std::find(texts.begin(), texts.end(), want) != texts.end();
}

void SeamWriteFile(const std::string& path, const std::vector<uint8_t>& bytes) {
    std::ofstream(path, std::ios::binary)
        .write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
}

// What a run handed out and played.
struct SeamRun {
    std::vector<std::vector<uint8_t>> lumas;  // each picture's luma plane, packed
    std::vector<int> ticks;                   // the tick each picture came at
    std::vector<int32_t> stats;               // each change of mwPlyGetStat
    std::vector<int32_t> statsEx;             // each change of mwPlyGetStatEx
    std::vector<float> heard;                 // interleaved stereo output
};

class SeamlessPlayTest : public ::testing::Test {
protected:
    void SetUp() override {
        g_seamTicks = 0;
        sfd_SetTimerSource(SeamCounter, 60000);
        StartSoundFramework(nullptr, false, SoundOutput::None);
        criAudio_InstallStreamDecoders();
        MwsfdInitPrm p{};
        p.vhz = 60.0f;
        mwPlyInitSfdFx(&p);
    }
    void TearDown() override {
        mwPlyFinishSfdFx();
        StopSoundFramework();
        sfd_SetTimerSource(nullptr, 0);
    }
    MWPLY Create() {
        MwsfdCrePrm p{};
        p.ftype = 1;
        p.max_bps = 2000000;
        p.max_width = kSeamW;
        p.max_height = kSeamH;
        p.nfrm_pool_wk = 3;
        p.nread_buf = 1;
        p.compo_mode = 17;
        const int32_t size = mwPlyCalcWorkCprmSfd(&p);
        if (size <= 0) return nullptr;
        works_.emplace_back(static_cast<size_t>(size));
        p.work = works_.back().data();
        p.wksize = size;
        return mwPlyCreateSofdec(&p);
    }
    // One 60 Hz tick: the server lists, the idle server again while it has work,
    // then 800 samples of output.
    void Tick(std::vector<float>* heard) {
        ++g_seamTicks;
        ExecServers();
        for (int i = 0; i < 16 && MWSFSVR_IdleThrdProc(nullptr) == 1; ++i) {}
        std::vector<float> out(800 * 2);
        ADXT_RenderOutput(out.data(), 800, 2);
        if (heard != nullptr) heard->insert(heard->end(), out.begin(), out.end());
    }
    // Ticks until the status reads 3 or 4 (or the limit; only 4 with `toError`),
    // taking each due picture; `each` runs after every tick with its number.
    void Play(MWPLY h, SeamRun* run, int limit, const std::function<void(int)>& each = {}, bool toError = false) {
        for (int tick = 0; tick < limit; ++tick) {
            Tick(&run->heard);
            const int32_t stat = mwPlyGetStat(h), statEx = mwPlyGetStatEx(h);
            if (run->stats.empty() || run->stats.back() != stat) run->stats.push_back(stat);
            if (run->statsEx.empty() || run->statsEx.back() != statEx) run->statsEx.push_back(statEx);
            if (stat == 4 || (stat == 3 && !toError)) break;
            MwsfdFrmObj f{};
            mwPlyGetCurFrm(h, &f);
            if (f.picture != nullptr) {
                MpvPicture planes{};
                MPV_LayoutPlanes(f.width, f.height, f.picture, &planes);
                std::vector<uint8_t> luma;
                for (int y = 0; y < kSeamH; ++y)
                    luma.insert(luma.end(), planes.y + y * planes.pitch_y, planes.y + y * planes.pitch_y + kSeamW);
                run->lumas.push_back(std::move(luma));
                run->ticks.push_back(tick);
                mwPlyRelCurFrm(h);
            }
            if (each) each(tick);
        }
    }

    std::string dir_ = MakeTempDir("seamless");
    std::vector<std::vector<uint8_t>> works_;
    CriReports reports_;
};

// A track decoded alone by the stream player: `samples` frames, interleaved.
std::vector<float> SeamTrackDecode(const std::vector<uint8_t>& adx, size_t frames) {
    std::vector<uint8_t> work(AdxtWorkSize(2) + 64);
    ADXT alone = ADXT_Create(2, work.data(), static_cast<int32_t>(work.size()));
    SJ sj = SJMEM_Create(const_cast<uint8_t*>(adx.data()), static_cast<int32_t>(adx.size()));
    ADXT_StartSj(alone, sj);
    ADXT_TermSupply(alone);
    std::vector<float> track;
    while (track.size() < frames * 2) {
        std::vector<float> out(800 * 2);
        ADXT_RenderOutput(out.data(), 800, 2);
        track.insert(track.end(), out.begin(), out.end());
    }
    ADXT_Destroy(alone);
    SJ_Destroy(sj);
    track.resize(frames * 2);
    return track;
}

size_t SeamFirstSound(const std::vector<float>& s) {
    for (size_t i = 0; i < s.size(); ++i)
        if (std::fabs(s[i]) > 1e-4f) return i;
    return s.size();
}

// The luma planes of the reference decode, packed.
std::vector<std::vector<uint8_t>> SeamReferenceLumas(const std::vector<uint8_t>& video) {
    const std::vector<uint8_t> yuv = mpvtest::ReferenceDecode(video);
    const size_t frame = kSeamW * kSeamH * 3 / 2;
    std::vector<std::vector<uint8_t>> out;
    for (size_t at = 0; at + frame <= yuv.size(); at += frame)
        out.emplace_back(yuv.begin() + static_cast<long>(at), yuv.begin() + static_cast<long>(at + kSeamW * kSeamH));
    return out;
}

double SeamPsnr(const std::vector<uint8_t>& a, const std::vector<uint8_t>& b) {
    return mpvtest::Psnr(a.data(), b.data(), a.size(), nullptr);
}

// Pictures whose luma does not match its reference at 40 dB, and pictures whose
// luma matches a neighbour's at 30 dB (neighbouring pictures of the test picture
// lie near 26 dB apart): both should be none.
struct SeamMatch {
    int poor = 0, close = 0;
};
SeamMatch SeamCompare(const std::vector<std::vector<uint8_t>>& got, size_t from,
                      const std::vector<std::vector<uint8_t>>& reference) {
    SeamMatch m;
    for (size_t k = 0; k < reference.size() && from + k < got.size(); ++k) {
        m.poor += SeamPsnr(got[from + k], reference[k]) < 40.0;
        if (k > 0) m.close += SeamPsnr(got[from + k], reference[k - 1]) >= 30.0;
        if (k + 1 < reference.size()) m.close += SeamPsnr(got[from + k], reference[k + 1]) >= 30.0;
    }
    return m;
}

// The tick at which the output carries the audio position past `seconds`, with
// the output's first frame of the movie's sound at `sample0`.
int SeamDueTick(double sample0, double seconds) {
    return static_cast<int>(std::floor((sample0 + seconds * kSeamRate) / 800.0)) + 1;
}

// Two movies entered, started and released: every picture once, in order, the
// second's at the first track's length plus its own time; the sound both tracks
// joined; the status playing across the join.
TEST_F(SeamlessPlayTest, TwoEnteredFilesPlayBackToBackWithNoGap) {
    REQUIRE_REFERENCE_DECODER();
    std::vector<uint8_t> videoA, adxA, videoB, adxB;
    const fixture::MuxedMovie a = fixture::MakeMv320(2, 0, &videoA, &adxA);
    const fixture::MuxedMovie b = fixture::MakeLoopMovie(&videoB, &adxB);
    ASSERT_FALSE(a.file.empty());
    ASSERT_FALSE(b.file.empty());
    const size_t lengthA = 48000 * 3;  // the first movie's track
    SeamWriteFile(dir_ + "/a.sfd", a.file);
    SeamWriteFile(dir_ + "/b.sfd", b.file);
    MWPLY h = Create();
    ASSERT_NE(h, nullptr);
    mwPlyEntryFname(h, (dir_ + "/a.sfd").c_str());
    mwPlyEntryFname(h, (dir_ + "/b.sfd").c_str());
    EXPECT_EQ(h->lsc_entries, 2);
    mwPlyStartSeamless(h);
    mwPlyReleaseSeamless(h);
    EXPECT_EQ(mwPlyGetStat(h), 1);
    SeamRun run;
    Play(h, &run, 1200);
    for (const std::string& t : reports_.texts) ADD_FAILURE() << t;
    EXPECT_EQ(run.stats, (std::vector<int32_t>{1, 2, 3}));
    ASSERT_EQ(run.lumas.size(), static_cast<size_t>(2 * kSeamFrames));
    const SeamMatch first = SeamCompare(run.lumas, 0, SeamReferenceLumas(videoA));
    const SeamMatch second = SeamCompare(run.lumas, kSeamFrames, SeamReferenceLumas(videoB));
    EXPECT_EQ(first.poor, 0);
    EXPECT_EQ(first.close, 0);
    EXPECT_EQ(second.poor, 0);
    EXPECT_EQ(second.close, 0);
    // The sound: the first track's decode followed at once by the second's.
    std::vector<float> joined = SeamTrackDecode(adxA, lengthA);
    const std::vector<float> trackB = SeamTrackDecode(adxB, fixture::kLoopMovieSamples);
    joined.insert(joined.end(), trackB.begin(), trackB.end());
    const size_t heard0 = SeamFirstSound(run.heard), joined0 = SeamFirstSound(joined);
    ASSERT_LT(heard0, run.heard.size());
    ASSERT_GE(heard0, joined0);
    ASSERT_EQ(heard0 % 2, joined0 % 2);
    const size_t compared = std::min(run.heard.size() - heard0, joined.size() - joined0);
    ASSERT_GT(compared, 2 * lengthA + 2 * kSeamRate) << "the second track is heard for a second at least";
    size_t differ = 0, firstDiffer = compared;
    for (size_t i = 0; i < compared; ++i) {
        if (std::fabs(run.heard[heard0 + i] - joined[joined0 + i]) > 1e-6f) {
            ++differ;
            firstDiffer = std::min(firstDiffer, i);
        }
    }
    EXPECT_EQ(differ, 0u) << "first at output frame " << (heard0 + firstDiffer) / 2;
    // Picture k of each movie at the tick the audio position reaches its time
    // (the second's counted from the first track's end), less the tolerance.
    const double sample0 = static_cast<double>(heard0 - joined0) / 2;
    int late = 0;
    for (int n = 0; n < 2 * kSeamFrames; ++n) {
        const double t = n < kSeamFrames ? n * kSeamPicture
                                         : static_cast<double>(lengthA) / kSeamRate + (n - kSeamFrames) * kSeamPicture;
        if (std::abs(run.ticks[n] - SeamDueTick(sample0, t - kSeamTolerance)) > 1) {
            if (late++ < 5) ADD_FAILURE() << "picture " << n << " at tick " << run.ticks[n];
        }
    }
    EXPECT_EQ(late, 0);
}

// "loop.sfd" looped: pass p's picture k at (90p + k) pictures' time, the sound the
// track again and again with no gap; released, the pass being read plays out.
TEST_F(SeamlessPlayTest, ALoopedFileStartsAgainAtItsEndUntilReleased) {
    REQUIRE_REFERENCE_DECODER();
    std::vector<uint8_t> video, adx;
    const fixture::MuxedMovie m = fixture::MakeLoopMovie(&video, &adx);
    ASSERT_FALSE(m.file.empty());
    SeamWriteFile(dir_ + "/loop.sfd", m.file);
    MWPLY h = Create();
    ASSERT_NE(h, nullptr);
    mwPlyStartFnameLp(h, (dir_ + "/loop.sfd").c_str());
    EXPECT_EQ(h->loop_kind, 1);
    EXPECT_EQ(h->loop_state, 1);
    SeamRun run;
    // Released early in the second pass, while the controller reads that pass:
    // it is the last.
    bool released = false;
    Play(h, &run, 1200, [&](int) {
        if (!released && run.lumas.size() == static_cast<size_t>(kSeamFrames + 10)) {
            mwPlyReleaseLp(h);
            released = true;
            EXPECT_EQ(h->loop_state, 4);
        }
    });
    for (const std::string& t : reports_.texts) ADD_FAILURE() << t;
    EXPECT_TRUE(released);
    EXPECT_EQ(run.stats, (std::vector<int32_t>{1, 2, 3}));
    ASSERT_EQ(run.lumas.size(), static_cast<size_t>(2 * kSeamFrames));
    const std::vector<std::vector<uint8_t>> reference = SeamReferenceLumas(video);
    for (int pass = 0; pass < 2; ++pass) {
        const SeamMatch match = SeamCompare(run.lumas, static_cast<size_t>(pass * kSeamFrames), reference);
        EXPECT_EQ(match.poor, 0) << "pass " << pass;
        EXPECT_EQ(match.close, 0) << "pass " << pass;
    }
    const size_t length = fixture::kLoopMovieSamples;
    std::vector<float> twice = SeamTrackDecode(adx, length);
    twice.insert(twice.end(), twice.begin(), twice.end());
    const size_t heard0 = SeamFirstSound(run.heard), twice0 = SeamFirstSound(twice);
    ASSERT_LT(heard0, run.heard.size());
    ASSERT_GE(heard0, twice0);
    const size_t compared = std::min(run.heard.size() - heard0, twice.size() - twice0);
    ASSERT_GT(compared, 2 * length + 2 * kSeamRate);
    size_t differ = 0;
    for (size_t i = 0; i < compared; ++i) differ += std::fabs(run.heard[heard0 + i] - twice[twice0 + i]) > 1e-6f;
    EXPECT_EQ(differ, 0u);
    const double sample0 = static_cast<double>(heard0 - twice0) / 2;
    int late = 0;
    for (int n = 0; n < 2 * kSeamFrames; ++n)
        late += std::abs(run.ticks[n] - SeamDueTick(sample0, n * kSeamPicture - kSeamTolerance)) > 1;
    EXPECT_EQ(late, 0);
}

// An archive member and a range of sectors of another file play as entries.
TEST_F(SeamlessPlayTest, ArchiveMembersAndSectorRangesPlay) {
    std::vector<uint8_t> video;
    const fixture::MuxedMovie m = fixture::MakeLoopMovie(&video);
    ASSERT_FALSE(m.file.empty());
    const std::string archive = dir_ + "/movies.afs";
    SeamWriteFile(archive, fixture::MakeVoiceArchive({std::vector<uint8_t>(3000, 7), m.file}));
    ASSERT_EQ(ADXF_LoadPartition(2, archive.c_str()), kAdxfErrOk);
    // The movie between two sectors of noise and one more.
    std::vector<uint8_t> ranged(2 * 2048, 0xA5);
    ranged.insert(ranged.end(), m.file.begin(), m.file.end());
    ranged.insert(ranged.end(), 2048, 0x5A);
    SeamWriteFile(dir_ + "/ranged.bin", ranged);
    MWPLY h = Create();
    ASSERT_NE(h, nullptr);
    mwPlyEntryAfs(h, 2, 1);
    mwPlyEntryFnameRange(h, (dir_ + "/ranged.bin").c_str(), 2, static_cast<int32_t>(m.file.size() / 2048));
    mwPlyStartSeamless(h);
    mwPlyReleaseSeamless(h);
    SeamRun run;
    Play(h, &run, 1200);
    for (const std::string& t : reports_.texts) ADD_FAILURE() << t;
    EXPECT_EQ(run.stats, (std::vector<int32_t>{1, 2, 3}));
    ASSERT_EQ(run.lumas.size(), static_cast<size_t>(2 * kSeamFrames));
    for (int k = 0; k < kSeamFrames; ++k) EXPECT_EQ(run.lumas[k], run.lumas[k + kSeamFrames]) << k;
    // Each looped: the second pass begins with the first's pictures.
    const std::string ranged_name = dir_ + "/ranged.bin";
    const struct {
        std::function<void()> start;
        int32_t kind;
    } loops[] = {
        {[&] { mwPlyStartAfsLp(h, 2, 1); }, 2},
        {[&] { mwPlyStartFnameRangeLp(h, ranged_name.c_str(), 2, static_cast<int32_t>(m.file.size() / 2048)); }, 3},
    };
    for (const auto& l : loops) {
        l.start();
        EXPECT_EQ(h->loop_kind, l.kind);
        SeamRun looped;
        Play(h, &looped, 230);
        EXPECT_EQ(looped.stats, (std::vector<int32_t>{1, 2})) << l.kind;
        ASSERT_GT(looped.lumas.size(), static_cast<size_t>(kSeamFrames + 10)) << l.kind;
        for (int k = 0; k < 10; ++k) EXPECT_EQ(looped.lumas[k], looped.lumas[k + kSeamFrames]) << l.kind << " " << k;
    }
    EXPECT_EQ(h->afs_partition, 2);
    EXPECT_EQ(h->afs_member, 1);
    EXPECT_EQ(h->range_start, 2);
    // A member the archive does not have is reported and not entered.
    reports_.texts.clear();
    mwPlyEntryAfs(h, 2, 5);
    EXPECT_TRUE(SeamHasText(reports_.texts, "E008311 mwPlyEntryAfs: can't entry pid=2 fid=5"));
    ADXF_ResetPartition(2);
}

// The controller takes 16 entries: the 17th is refused with the file's name and
// the handle's status becomes an error.
TEST_F(SeamlessPlayTest, ARefusedEntryIsAnError) {
    MWPLY h = Create();
    ASSERT_NE(h, nullptr);
    for (int i = 0; i < 16; ++i) mwPlyEntryFname(h, "queued.sfd");
    EXPECT_TRUE(reports_.texts.empty());
    EXPECT_EQ(h->lsc_entries, 16);
    mwPlyEntryFname(h, "one-too-many.sfd");
    EXPECT_EQ(reports_.texts, std::vector<std::string>{"E204021: mwPlyEntryFname: Can't entry file'one-too-many.sfd'"});
    EXPECT_EQ(h->lsc_entries, 16);
    EXPECT_EQ(mwPlyGetStat(h), 4);
}

TEST_F(SeamlessPlayTest, OperationsOnADeadHandleAndNullNamesAreReported) {
    MWPLY h = Create();
    ASSERT_NE(h, nullptr);
    const struct {
        std::function<void()> call;
        const char* text;
    } nulls[] = {
        {[&] { mwPlyEntryFname(h, nullptr); }, "E10915B mwPlyEntryFname: fname is NULL."},
        {[&] { mwPlyStartFnameLp(h, nullptr); }, "E10915A mwPlyStartFnameLp: fname is NULL."},
    };
    for (const auto& c : nulls) {
        reports_.texts.clear();
        c.call();
        EXPECT_EQ(reports_.texts, std::vector<std::string>{c.text});
    }
    EXPECT_EQ(h->lsc_entries, 0);
    mwPlyDestroy(h);
    const struct {
        std::function<void()> call;
        const char* text;
    } cases[] = {
        {[&] { mwPlyEntryFname(h, "x.sfd"); }, "E1122633 mwPlyEntryFname: handle is invalid."},
        {[&] { mwPlyEntryAfs(h, 0, 0); }, "E1122636 mwPlyEntryAfs: handle is invalid."},
        {[&] { mwPlyEntryFnameRange(h, "x.sfd", 0, 1); }, "E407023 mwPlyEntryFnameRange: handle is invalid."},
        {[&] { mwPlySetLpFlg(h, 1); }, "E1122641 mwPlySetLpFlg: handle is invalid."},
        {[&] { mwPlyLinkStm(h, 1); }, "E1122642 mwPlyLinkStm: handle is invalid."},
        {[&] { mwPlyStartSeamless(h); }, "E1122634 mwPlyStartSeamless: handle is invalid."},
        {[&] { mwPlyReleaseSeamless(h); }, "E1122635 mwPlyReleaseSeamless: handle is invalid."},
        {[&] { mwPlyStartFnameLp(h, "x.sfd"); }, "E1122630 mwPlyStartFnameLp: handle is invalid."},
        {[&] { mwPlyStartAfsLp(h, 0, 0); }, "E1122632 mwPlyStartAfsLp: handle is invalid."},
        {[&] { mwPlyStartFnameRangeLp(h, "x.sfd", 0, 1); }, "E407024 mwPlyStartFnameRangeLp: handle is invalid."},
        {[&] { mwPlyReleaseLp(h); }, "E1122631 mwPlyReleaseLp: handle is invalid."},
    };
    for (const auto& c : cases) {
        reports_.texts.clear();
        c.call();
        EXPECT_EQ(reports_.texts, std::vector<std::string>{c.text});
    }
}

// Unlinking a linked handle asks for the end of the supply; a single-file start
// unlinks without asking (the start clears the request).
TEST_F(SeamlessPlayTest, UnlinkingAsksForTheEndOfTheSupplyOnce) {
    MWPLY h = Create();
    ASSERT_NE(h, nullptr);
    mwPlyLinkStm(h, 0);
    EXPECT_EQ(h->term_supply_req, 0);
    mwPlyLinkStm(h, 1);
    EXPECT_EQ(h->link_stm, 1);
    EXPECT_EQ(h->term_supply_req, 0);
    mwPlyLinkStm(h, 0);
    EXPECT_EQ(h->link_stm, 0);
    EXPECT_EQ(h->term_supply_req, 1);
    mwPlyLinkStm(h, 1);
    mwPlyStartFname(h, (dir_ + "/none.sfd").c_str());
    EXPECT_EQ(h->link_stm, 0);
    EXPECT_EQ(h->term_supply_req, 0);
}

// A loop start's name longer than the 256-byte buffer is cut at 255 characters,
// reported, and what is kept plays.
TEST_F(SeamlessPlayTest, ALoopStartCutsALongName) {
    const fixture::MuxedMovie m = fixture::MakeLoopMovie();
    ASSERT_FALSE(m.file.empty());
    const std::string base = dir_ + "/";
    ASSERT_LT(base.size(), 200u);
    const std::string kept = base + std::string(255 - base.size(), 'l');
    SeamWriteFile(kept, m.file);
    const std::string name = kept + std::string(300 - kept.size(), 'x');
    MWPLY h = Create();
    ASSERT_NE(h, nullptr);
    mwPlyStartFnameLp(h, name.c_str());
    EXPECT_TRUE(SeamHasText(reports_.texts, "E211121 filename is longer."));
    EXPECT_EQ(std::string(h->fname), kept);
    SeamRun run;
    Play(h, &run, 60);
    EXPECT_GT(run.lumas.size(), 10u);
    EXPECT_EQ(mwPlyGetStat(h), 2);
}

// The restart manager with its switch on, condition 54 at 10,000 and a movie of
// 90 pictures at 29.97: the loop end time 10,000 - 90 x 1000 / 29,970 x 3000 / 2
// = 5,500; the loop is released once the time reaches 5 s, the pass then being
// read plays out and the movie starts again at its end, all the while reading as
// playing through mwPlyGetStatEx.
TEST_F(SeamlessPlayTest, TheRestartManagerReleasesAtTheEndTimeAndRestartsAtTheEnd) {
    const fixture::MuxedMovie m = fixture::MakeLoopMovie();
    ASSERT_FALSE(m.file.empty());
    SeamWriteFile(dir_ + "/loop.sfd", m.file);
    MWPLY h = Create();
    ASSERT_NE(h, nullptr);
    mwPlySetSeamlessRestart(h, 1);
    mwPlyStartFnameLp(h, (dir_ + "/loop.sfd").c_str());
    SFD_SetCond(mwPlyGetSfdHn(h), 54, 10000);
    SeamRun run;
    int releasedAt = -1, restartedAt = -1;
    double releaseTime = -1.0;
    std::vector<int32_t> states;
    Play(
        h, &run, 650,
        [&](int tick) {
            if (states.empty() || states.back() != h->loop_state) states.push_back(h->loop_state);
            if (h->loop_state == 3 && releasedAt < 0) {
                releasedAt = tick;
                int32_t count = 0, unit = 1;
                mwPlyGetTime(h, &count, &unit);
                releaseTime = static_cast<double>(count) / unit;
            }
            if (h->restarts == 1 && restartedAt < 0) restartedAt = tick;
        },
        true);
    for (const std::string& t : reports_.texts) ADD_FAILURE() << t;
    EXPECT_EQ(h->loop_end_time, 5500);
    EXPECT_EQ(states, (std::vector<int32_t>{1, 2, 3, 2}));
    EXPECT_GE(releaseTime, 5.0);
    EXPECT_LT(releaseTime, 5.0 + 2.0 / 60.0);
    // The pass being read at the release plays out: then the restart, once.
    ASSERT_GT(restartedAt, releasedAt);
    EXPECT_EQ(h->restarts, 1);
    EXPECT_EQ(run.statsEx, (std::vector<int32_t>{1, 2}));
    // Every picture of the passes before the restart came (the pass of the release
    // time, 5 s, and the one read ahead of it), and the restart shows the first
    // picture again.
    size_t before = 0;
    while (before < run.ticks.size() && run.ticks[before] <= restartedAt) ++before;
    EXPECT_EQ(before % kSeamFrames, 0u) << before;
    EXPECT_GE(before, static_cast<size_t>(2 * kSeamFrames));
    ASSERT_GT(run.lumas.size(), before);
    EXPECT_EQ(run.lumas[before], run.lumas[0]);
}

// A movie whose sequence headers give no frame rate (code 0): the loop end time
// cannot be computed; the loop stays started, with condition 54 as its end time.
TEST_F(SeamlessPlayTest, AFrameRateOfZeroLeavesTheLoopStartedAndIsReported) {
    std::vector<uint8_t> video, adx;
    ASSERT_FALSE(fixture::MakeLoopMovie(&video, &adx).file.empty());
    int patched = 0;
    for (size_t i = 0; i + 8 < video.size(); ++i) {
        if (video[i] == 0 && video[i + 1] == 0 && video[i + 2] == 1 && video[i + 3] == 0xB3) {
            video[i + 7] &= 0xF0;  // the frame-rate code, below the aspect ratio
            ++patched;
        }
    }
    ASSERT_GT(patched, 0);
    fixture::SofdecHeader header;
    header.wordI = kSeamFrames;
    fixture::MuxOptions o;
    o.header = fixture::WriteSofdecHeader(header);
    fixture::AdxOptions track;
    track.movieHeader = true;
    o.audioHeaderSize = fixture::AdxHeaderSize(track, 2);
    SeamWriteFile(dir_ + "/norate.sfd", fixture::MuxMovie(video, adx, o).file);
    MWPLY h = Create();
    ASSERT_NE(h, nullptr);
    mwPlySetSeamlessRestart(h, 1);
    mwPlyStartFnameLp(h, (dir_ + "/norate.sfd").c_str());
    SFD_SetCond(mwPlyGetSfdHn(h), 54, 10000);
    for (int i = 0; i < 120 && mwPlyGetStat(h) != 2; ++i) Tick(nullptr);
    ASSERT_EQ(mwPlyGetStat(h), 2) << (reports_.texts.empty() ? "" : reports_.texts.back());
    reports_.texts.clear();
    MWSFSVR_MainThrdProc(nullptr);
    EXPECT_EQ(reports_.texts, std::vector<std::string>{"E05080801 framerate of movie is invalid."});
    EXPECT_EQ(h->loop_state, 1);
    EXPECT_EQ(h->loop_end_time, 10000);
    // Without the switch the manager leaves the loop alone.
    mwPlySetSeamlessRestart(h, 0);
    reports_.texts.clear();
    MWSFSVR_MainThrdProc(nullptr);
    EXPECT_TRUE(reports_.texts.empty());
}

}  // namespace
