// The movie player interface: library start and finish, error texts, handles and
// their work sizes, header information, and "mv320.sfd" played through the player
// handles from memory and from a file with the sound framework unthreaded (a
// virtual 60 Hz clock, 800 samples of output rendered a tick).
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <functional>
#include <string>
#include <thread>
#include <vector>

#include "cri/adx/adxm.h"
#include "cri/adx/adxt.h"
#include "cri/audio/stream_decoders.h"
#include "cri/sofdec/mwply.h"
#include "cri/sofdec/sfd.h"
#include "cri/sofdec/sfd_ops.h"
#include "support/cri_reports.h"
#include "support/temp_dir.h"
#include "support/mpv_player.h"
#include "support/reference_decoder.h"
#include "tools/fixture/movie_writer.h"

namespace {

constexpr int kMwplyW = 320, kMwplyH = 240, kMwplyFrames = 90;
uint64_t g_mwplyTicks = 0;
uint64_t MwplyCounter() { return g_mwplyTicks * 1000; }

bool HasText(const std::vector<std::string>& texts, const std::string& want) {
    return std::find(texts.begin(), texts.end(), want) != texts.end();
}
bool HasPrefix(const std::vector<std::string>& texts, const std::string& prefix) {
    for (const std::string& t : texts)
        if (t.rfind(prefix, 0) == 0) return true;
    return false;
}

class MwplyTest : public ::testing::Test {
protected:
    void SetUp() override {
        g_mwplyTicks = 0;
        sfd_SetTimerSource(MwplyCounter, 60000);
        StartSoundFramework(nullptr, false, SoundOutput::None);
        criAudio_InstallStreamDecoders();
        Init();
    }
    void TearDown() override {
        while (inits_ > 0) Finish();
        StopSoundFramework();
        sfd_SetTimerSource(nullptr, 0);
    }
    void Init() {
        MwsfdInitPrm p{};
        p.vhz = 60.0f;
        mwPlyInitSfdFx(&p);
        ++inits_;
    }
    void Finish() {
        mwPlyFinishSfdFx();
        --inits_;
    }
    MwsfdCrePrm Params(int32_t ftype, int32_t w, int32_t h, int32_t bps) {
        MwsfdCrePrm p{};
        p.ftype = ftype;
        p.max_bps = bps;
        p.max_width = w;
        p.max_height = h;
        p.nfrm_pool_wk = 3;
        p.nread_buf = 1;
        p.compo_mode = 17;
        return p;
    }
    MWPLY Create(MwsfdCrePrm p) {
        const int32_t size = mwPlyCalcWorkCprmSfd(&p);
        if (size <= 0) return nullptr;
        works_.emplace_back(static_cast<size_t>(size));
        p.work = works_.back().data();
        p.wksize = size;
        return mwPlyCreateSofdec(&p);
    }
    MWPLY CreateMovie() { return Create(Params(1, kMwplyW, kMwplyH, 2000000)); }

public:
    // One 60 Hz tick: the server lists, the idle server again while it has work,
    // then 800 samples of output.
    void Tick(std::vector<float>* heard) {
        ++g_mwplyTicks;
        ExecServers();
        for (int i = 0; i < 16 && MWSFSVR_IdleThrdProc(nullptr) == 1; ++i) {}
        std::vector<float> out(800 * 2);
        ADXT_RenderOutput(out.data(), 800, 2);
        if (heard != nullptr) heard->insert(heard->end(), out.begin(), out.end());
    }

protected:
    std::string dir_ = MakeTempDir("mwply");
    std::vector<std::vector<uint8_t>> works_;
    int inits_ = 0;
    CriReports reports_;
};

std::string MwplyWriteFile(const std::string& path, const std::vector<uint8_t>& bytes) {
    std::ofstream f(path, std::ios::binary);
    f.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
    return path;
}

// ---- library ----

TEST_F(MwplyTest, InitTwiceAndFinishOnceKeepsTheLibraryRunning) {
    Init();
    MWPLY h = CreateMovie();
    ASSERT_NE(h, nullptr);
    Finish();
    // Still running: the handle lives and the servers still pass through.
    reports_.texts.clear();
    EXPECT_EQ(mwPlyGetStat(h), 0);
    EXPECT_TRUE(reports_.texts.empty());
    const int64_t before = mwply_ServerPassesForTesting();
    Tick(nullptr);
    EXPECT_GT(mwply_ServerPassesForTesting(), before);
    // The last finish destroys the open handle.
    Finish();
    EXPECT_EQ(mwPlyGetStat(h), 0);
    EXPECT_TRUE(HasText(reports_.texts, "W200401 mwPlyGetStat: handle is invalid"));
    Init();
    MWPLY again = CreateMovie();
    EXPECT_EQ(again, h);  // the freed record is taken again
}

TEST_F(MwplyTest, SfdErrorsBecomeTexts) {
    const struct {
        uint32_t code;
        const char* text;
    } cases[] = {
        {0xFF000408, "SFD ERROR(FF000408): Read buffer is small. Increase 'max_bps' of creation parameter."},
        {0xFF000F1C, "SFD ERROR(FF000F1C): Read buffer is small. Increase 'max_bps' of creation parameter."},
        {0xFF000F04, "SFD ERROR(FF000F04): Decode picture error. For example, this library can't decode MPEG-2 video."},
        {0xFF000F18,
         "SFD ERROR(FF000F18): 'max_width, max_height' of creation parameter is short. Increase this value."},
        {0xFF000F1F, "SFD ERROR(FF000F1F): mwPlyRelFrm() was called twice to the same frame ID."},
        {0xFFFFFFFE, "DATA ERROR(FFFFFFFE)"},
        {0xFF000999, "SFD ERROR(FF000999)"},
    };
    for (const auto& c : cases) {
        reports_.texts.clear();
        mwply_SfdErrCb(nullptr, static_cast<int32_t>(c.code));
        ASSERT_EQ(reports_.texts.size(), 1u) << c.text;
        EXPECT_EQ(reports_.texts[0], c.text);
    }
    // A report longer than the 256-byte buffer is cut, not overrun.
    reports_.texts.clear();
    const std::string name(300, 'n');
    MWSFSVM_Error("E211141 MWSTM_ReqStart: can't start '%s'", name.c_str());
    ASSERT_EQ(reports_.texts.size(), 1u);
    EXPECT_EQ(reports_.texts[0].size(), 255u);
    EXPECT_EQ(reports_.texts[0], ("E211141 MWSTM_ReqStart: can't start '" + name).substr(0, 255));
}

TEST_F(MwplyTest, FrameSizeErrorNamesTheMovieSizeOfTheFirstHeader) {
    std::vector<uint8_t> video, adx;
    if (fixture::MakeMv320(2, 0, &video, &adx).file.empty()) GTEST_SKIP() << "no ffmpeg";
    fixture::SofdecHeader big;
    big.wordI = 90;
    big.video[0].width = 1280;
    big.video[0].height = 720;
    fixture::MuxOptions o;
    o.header = fixture::WriteSofdecHeader(big);
    const fixture::MuxedMovie m = fixture::MuxMovie(video, adx, o);
    MWPLY h = CreateMovie();
    ASSERT_NE(h, nullptr);
    mwPlyStartMem(h, m.file.data(), static_cast<int32_t>(m.file.size()));
    for (int i = 0; i < 10; ++i) Tick(nullptr);
    reports_.texts.clear();
    SFLIB_SetErr(mwPlyGetSfdHn(h), static_cast<int32_t>(0xFF000F18));
    EXPECT_TRUE(HasText(reports_.texts,
                        "SFD ERROR(FF000F18): 'max_width, max_height' of creation parameter is short. This movie size "
                        "is 1280 x 720."))
        << (reports_.texts.empty() ? "" : reports_.texts.back());
}

TEST(MwplyThreadedTest, HundredStartsAndFinishesLeaveNoServerInsideTheGoneLocks) {
    StartSoundFramework(nullptr, true, SoundOutput::None);
    const int32_t inside_before = mwply_PassesInsideAtLockDestroyForTesting();
    int cycles_with_passes = 0;
    for (int cycle = 0; cycle < 100; ++cycle) {
        MwsfdInitPrm p{};
        p.vhz = 60.0f;
        mwPlyInitSfdFx(&p);
        const int64_t start = mwply_ServerPassesForTesting();
        // The framework's thread runs the V-sync and idle servers; wait for some.
        for (int i = 0; i < 200 && mwply_ServerPassesForTesting() == start; ++i)
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        cycles_with_passes += mwply_ServerPassesForTesting() > start ? 1 : 0;
        mwPlyFinishSfdFx();
    }
    StopSoundFramework();
    EXPECT_GT(cycles_with_passes, 50);
    EXPECT_EQ(mwply_PassesInsideAtLockDestroyForTesting(), inside_before);
}

TEST(MwplyThreadedTest, AMovieDecodesOnTheFrameworkThreadsAndAFinishMidwayCleansUp) {
    const fixture::MuxedMovie m = fixture::MakeMv320(2);
    if (m.file.empty()) GTEST_SKIP() << "no ffmpeg";
    criAudio_InstallStreamDecoders();
    // The silent output keeps the sound's time on its own thread.
    StartSoundFramework(nullptr, true, SoundOutput::Silent);
    MwsfdInitPrm ip{};
    ip.vhz = 60.0f;
    mwPlyInitSfdFx(&ip);
    MwsfdCrePrm p{};
    p.ftype = 1;
    p.max_bps = 2000000;
    p.max_width = kMwplyW;
    p.max_height = kMwplyH;
    p.nfrm_pool_wk = 3;
    p.nread_buf = 1;
    p.compo_mode = 17;
    std::vector<uint8_t> work(static_cast<size_t>(mwPlyCalcWorkCprmSfd(&p)));
    p.work = work.data();
    p.wksize = static_cast<int32_t>(work.size());
    MWPLY h = mwPlyCreateSofdec(&p);
    ASSERT_NE(h, nullptr);
    std::vector<uint32_t> px(static_cast<size_t>(kMwplyW) * kMwplyH);
    mwPlyFxSetOutBufPitchHeight(h, 4 * kMwplyW, kMwplyH);
    std::vector<int32_t> order;
    const auto run = [&](int pictures) {
        const auto limit = std::chrono::steady_clock::now() + std::chrono::seconds(60);
        while (std::chrono::steady_clock::now() < limit && static_cast<int>(order.size()) < pictures) {
            const int32_t stat = mwPlyGetStat(h);
            if (stat == 3 || stat == 4) break;
            ExecServers();  // the main list only: the threads decode
            MwsfdFrmObj f{};
            mwPlyGetCurFrm(h, &f);
            if (f.picture != nullptr) {
                mwPlyFxCnvFrm(h, &f, reinterpret_cast<uint8_t*>(px.data()));
                order.push_back(f.time[0]);
                mwPlyRelCurFrm(h);
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(4));
        }
    };
    mwPlyStartMem(h, m.file.data(), static_cast<int32_t>(m.file.size()));
    run(kMwplyFrames + 1);
    EXPECT_EQ(mwPlyGetStat(h), 3);
    // In real time a slow machine may skip late pictures; those shown keep their order.
    EXPECT_GE(order.size(), 10u);
    EXPECT_LE(order.size(), static_cast<size_t>(kMwplyFrames));
    EXPECT_EQ(std::adjacent_find(order.begin(), order.end(), std::greater_equal<int32_t>()), order.end());
    // Again, and the library finished while the movie plays.
    order.clear();
    mwPlyStartMem(h, m.file.data(), static_cast<int32_t>(m.file.size()));
    run(20);
    EXPECT_EQ(mwPlyGetStat(h), 2);
    const int32_t inside_before = mwply_PassesInsideAtLockDestroyForTesting();
    mwPlyFinishSfdFx();
    EXPECT_EQ(mwply_PassesInsideAtLockDestroyForTesting(), inside_before);
    StopSoundFramework();
}

// ---- handles ----

TEST_F(MwplyTest, WorkSizesFollowTheirComponents) {
    // One frame of 1024 x 768 is 1,181,696 bytes; each pool frame also takes
    // 492 bytes of frame information, 4 of table and 64 of user-data records.
    const int32_t frame = 1181696;
    MwsfdCrePrm a = Params(1, 1024, 768, 24000000);
    MwsfdCrePrm b = a;
    b.nfrm_pool_wk = 4;
    EXPECT_EQ(mwPlyCalcWorkCprmSfd(&b) - mwPlyCalcWorkCprmSfd(&a), frame + 492 + 4 + 64);
    struct Case {
        int32_t ftype;
        int32_t other;
        int32_t difference;  // size(ftype) - size(other)
    } cases[] = {
        {5, 1, 1860 + 1081344 + 135168},  // transport-stream work
        {1, 3, 96048 + 96368 + 33216},    // sound buffers
        {3, 2, 1464 * 1024 + 2048},       // the system buffer
    };
    for (const Case& c : cases) {
        MwsfdCrePrm x = a, y = a;
        x.ftype = c.ftype;
        y.ftype = c.other;
        EXPECT_EQ(mwPlyCalcWorkCprmSfd(&x) - mwPlyCalcWorkCprmSfd(&y), c.difference) << c.ftype;
    }
    // The read buffer: 24 Mbit/s is 1,464 sectors a second.
    MwsfdCrePrm half = a;
    half.max_bps = 12000000;
    EXPECT_EQ(mwPlyCalcWorkCprmSfd(&a) - mwPlyCalcWorkCprmSfd(&half), (1464 - 732) * 2048 + (1464 - 732) * 1024);
    reports_.texts.clear();
    MwsfdCrePrm m4v = a;
    m4v.ftype = 6;
    EXPECT_EQ(mwPlyCalcWorkCprmSfd(&m4v), 0);
    EXPECT_EQ(mwPlyCalcWorkCprmSfd(nullptr), 0);
    EXPECT_TRUE(HasText(reports_.texts, "E7092501 mwPlyCalcWorkCprmSfd: M4V is not support."));
    EXPECT_TRUE(HasText(reports_.texts, "E1122613 mwPlyCalcWorkCprmSfd: cprm is NULL."));
}

TEST_F(MwplyTest, OperationsOnADeadHandleAreReported) {
    MWPLY h = CreateMovie();
    ASSERT_NE(h, nullptr);
    mwPlyDestroy(h);
    int32_t count = 7, unit = 7;
    MwsfdFrmObj f{};
    f.picture = reinterpret_cast<uint8_t*>(&count);
    const struct {
        std::function<void()> call;
        const char* text;
    } cases[] = {
        {[&] { mwPlyStartFname(h, "x.sfd"); }, "E1122601 mwPlyStartFname: handle is invalid."},
        {[&] { mwSfdStop(h); }, "E1122602 mwSfdStop: handle is invalid."},
        {[&] { mwPlyGetTime(h, &count, &unit); }, "E1122603 mwPlyGetTime; handle is invalid."},
        {[&] { mwPlyPause(h, 1); }, "E1122604 mwPlyPause; handle is invalid."},
        {[&] { mwPlySetOutVol(h, -30); }, "E1122605 mwPlySetOutVol: handle is invalid."},
        {[&] { mwPlyStartMem(h, nullptr, 0); }, "E1122610 mwPlyStartMem: handle is invalid."},
        {[&] { mwPlyGetCurFrm(h, &f); }, "E1122614 mwPlyGetCurFrm: handle is invalid."},
        {[&] { mwPlyRelCurFrm(h); }, "E1122615 mwPlyRelCurFrm: handle is invalid."},
        {[&] { mwPlySetAudioCh(h, 0); }, "E1122616 mwPlySetAudioCh: handle is invalid."},
        {[&] { mwPlySetSyncMode(h, 1); }, "E1122626 mwPlySetSyncMode: handle is invalid."},
        {[&] { EXPECT_EQ(mwPlyGetSfdHn(h), nullptr); }, "E1122640 mwPlyGetSfdHn: handle is invalid."},
        {[&] { mwPlyRequestStop(h); }, "E5090602 mwPlyRequestStop: handle is invalid."},
        {[&] { EXPECT_EQ(mwPlyGetStat(h), 0); }, "W200401 mwPlyGetStat: handle is invalid"},
        {[&] { EXPECT_EQ(mwPlyExecSvrHndl(nullptr), 0); }, "E1071901 mwPlyExecSvrHndl: NULL handle."},
        {[&] { mwply_StartSj(h, nullptr); }, "E1122609 mwply_StartSj: handle is invalid."},
        {[&] { EXPECT_EQ(mwPlyIsNextFrmReady(h), 0); }, "E1122618 mwPlyIsNextFrmReady: handle is invalid."},
    };
    for (const auto& c : cases) {
        reports_.texts.clear();
        c.call();
        EXPECT_EQ(reports_.texts, std::vector<std::string>{c.text});
    }
    EXPECT_EQ(count, 0);  // the time reads 0 / 1
    EXPECT_EQ(unit, 1);
    EXPECT_EQ(f.picture, nullptr);  // the frame object is zeroed
    // A live handle with no picture due: no frame, and nothing to release.
    MWPLY live = CreateMovie();
    ASSERT_NE(live, nullptr);
    reports_.texts.clear();
    mwPlyGetCurFrm(live, &f);
    EXPECT_EQ(f.picture, nullptr);
    mwPlyRelCurFrm(live);
    EXPECT_TRUE(reports_.texts.empty());
}

TEST_F(MwplyTest, ThirtyThreeHandlesAndTheFreedRecord) {
    std::vector<MWPLY> made;
    for (int i = 0; i < 32; ++i) {
        MWPLY h = Create(Params(3, kMwplyW, kMwplyH, 1000000));
        ASSERT_NE(h, nullptr) << i << ": " << (reports_.texts.empty() ? "" : reports_.texts.back());
        made.push_back(h);
    }
    reports_.texts.clear();
    EXPECT_EQ(Create(Params(3, kMwplyW, kMwplyH, 1000000)), nullptr);
    EXPECT_TRUE(
        HasText(reports_.texts, "E4061801 mwPlyCreateSofdec: Number of MWPLY handles exceeds its maximum number."));
    mwPlyDestroy(made[5]);
    EXPECT_EQ(Create(Params(3, kMwplyW, kMwplyH, 1000000)), made[5]);
    // A work area too small for the blocks is refused without writing past it.
    MwsfdCrePrm p = Params(3, kMwplyW, kMwplyH, 1000000);
    mwPlyDestroy(made[6]);
    std::vector<uint8_t> small(100000, 0xA5);
    p.work = small.data();
    p.wksize = 50000;
    reports_.texts.clear();
    EXPECT_EQ(mwPlyCreateSofdec(&p), nullptr);
    EXPECT_TRUE(HasText(reports_.texts, "E2053001 MWSFD_Malloc: cnt over."));
    EXPECT_EQ(std::count(small.begin() + 50000, small.end(), 0xA5), 50000);
}

TEST_F(MwplyTest, HeaderInformation) {
    std::vector<uint8_t> video, adx;
    const fixture::MuxedMovie m = fixture::MakeMv320(2, 0, &video, &adx);
    if (m.file.empty()) GTEST_SKIP() << "no ffmpeg";
    MwsfdHdrInf inf{};
    ASSERT_EQ(mwPlyGetHdrInf(m.file.data(), 20480, &inf), 1);
    EXPECT_EQ(inf.valid, 1);
    EXPECT_EQ(inf.ftype, 1);
    EXPECT_EQ(inf.width, 320);
    EXPECT_EQ(inf.height, 240);
    EXPECT_EQ(inf.frame_rate, 29970);
    EXPECT_EQ(inf.total_frames, 90);
    EXPECT_EQ(inf.coding, 17);
    EXPECT_EQ(inf.audio_rate, 48000);
    EXPECT_EQ(inf.audio_channels, 2);
    EXPECT_EQ(inf.num_video, 1);
    EXPECT_EQ(inf.num_audio, 1);
    // The bare video stream: type 2 and no header.
    ASSERT_EQ(mwPlyGetHdrInf(video.data(), static_cast<int32_t>(std::min<size_t>(video.size(), 20480)), &inf), 1);
    EXPECT_EQ(inf.ftype, 2);
    EXPECT_EQ(inf.total_frames, -1);
    // A text file: nothing, and a zero record.
    std::string text(20480, ' ');
    for (size_t i = 0; i < text.size(); ++i) text[i] = "The quick brown fox.\n"[i % 21];
    EXPECT_EQ(mwPlyGetHdrInf(reinterpret_cast<const uint8_t*>(text.data()), 20480, &inf), 0);
    const MwsfdHdrInf zero{};
    EXPECT_EQ(std::memcmp(&inf, &zero, sizeof inf), 0);
    // With the header in the third sector (after the first video sector), it is
    // read only when all its 2,048 bytes lie inside the length given.
    size_t video_sector = 0;
    for (const fixture::MuxedPacket& k : m.packets) {
        if (k.id == 0xE0) {
            video_sector = k.offset / 2048;
            break;
        }
    }
    ASSERT_GE(video_sector, 2u);
    std::vector<uint8_t> third(m.file.begin(), m.file.begin() + 2048);
    third.insert(third.end(), m.file.begin() + video_sector * 2048, m.file.begin() + (video_sector + 1) * 2048);
    third.insert(third.end(), m.file.begin() + 2048, m.file.begin() + 4096);
    struct Case {
        int32_t length;
        int32_t frames;
    } cases[] = {{3 * 2048, 90}, {5000, -1}, {2048 + 2047, -1}};
    for (const Case& c : cases) {
        std::vector<uint8_t> cut(third.begin(), third.begin() + c.length);  // nothing beyond the length
        ASSERT_EQ(mwPlyGetHdrInf(cut.data(), c.length, &inf), 1) << c.length;
        EXPECT_EQ(inf.total_frames, c.frames) << c.length;
    }
}

// ---- playback ----

// A packed yuv420p picture to B, G, R by the studio-range equations, one chroma
// sample per 2 x 2 pixels.
std::vector<uint8_t> MwplyStudioBgr(const uint8_t* yuv) {
    std::vector<uint8_t> out(static_cast<size_t>(kMwplyW) * kMwplyH * 3);
    const uint8_t* cb = yuv + kMwplyW * kMwplyH;
    const uint8_t* cr = cb + kMwplyW * kMwplyH / 4;
    for (int r = 0; r < kMwplyH; ++r)
        for (int x = 0; x < kMwplyW; ++x) {
            const double y = 1.164 * (yuv[r * kMwplyW + x] - 16);
            const double u = cb[(r / 2) * (kMwplyW / 2) + x / 2] - 128, v = cr[(r / 2) * (kMwplyW / 2) + x / 2] - 128;
            const double bgr[3] = {y + 2.017 * u, y - 0.392 * u - 0.813 * v, y + 1.596 * v};
            for (int c = 0; c < 3; ++c)
                out[(static_cast<size_t>(r) * kMwplyW + x) * 3 + c] =
                    static_cast<uint8_t>(std::clamp(std::round(bgr[c]), 0.0, 255.0));
        }
    return out;
}

// The worst (or best) of the B, G and R planes' PSNR.
double MwplyWorstChannel(const std::vector<uint8_t>& a, const std::vector<uint8_t>& b, bool best = false) {
    double worst = best ? 0 : 99;
    for (int c = 0; c < 3; ++c) {
        double se = 0;
        for (size_t i = c; i < a.size(); i += 3) {
            const double d = static_cast<double>(a[i]) - b[i];
            se += d * d;
        }
        const double n = static_cast<double>(a.size() / 3);
        const double psnr = se == 0 ? 99.0 : 10 * std::log10(255.0 * 255 * n / se);
        worst = best ? std::max(worst, psnr) : std::min(worst, psnr);
    }
    return worst;
}

struct Played {
    std::vector<std::vector<uint8_t>> pictures;  // B, G, R
    std::vector<int> ticks;
    std::vector<int32_t> stats;  // each status change
    std::vector<float> heard;
    int playing_from = -1;  // first tick with status 2
};

// Runs ticks until the status reads 3 or 4 (or a limit), converting each frame.
void PlayThrough(MwplyTest* t, MWPLY h, Played* p, int limit, int pause_at = -1) {
    std::vector<uint32_t> px(static_cast<size_t>(kMwplyW) * kMwplyH);
    mwPlyFxSetOutBufPitchHeight(h, 4 * kMwplyW, kMwplyH);
    int paused_until = -1;
    for (int tick = 0; tick < limit; ++tick) {
        // As the port's update does: the servers' pass, then the due frame.
        t->Tick(&p->heard);
        const int32_t stat = mwPlyGetStat(h);
        if (p->stats.empty() || p->stats.back() != stat) p->stats.push_back(stat);
        if (stat == 3 || stat == 4) break;
        if (stat == 2 && p->playing_from < 0) p->playing_from = tick;
        if (paused_until == tick) mwPlyPause(h, 0);
        MwsfdFrmObj f{};
        mwPlyGetCurFrm(h, &f);
        if (f.picture != nullptr) {
            mwPlyFxCnvFrm(h, &f, reinterpret_cast<uint8_t*>(px.data()));
            std::vector<uint8_t> bgr(px.size() * 3);
            for (size_t i = 0; i < px.size(); ++i)
                for (int c = 0; c < 3; ++c) bgr[i * 3 + c] = static_cast<uint8_t>(px[i] >> (8 * c));
            p->pictures.push_back(std::move(bgr));
            p->ticks.push_back(tick);
            mwPlyRelCurFrm(h);
            if (static_cast<int>(p->pictures.size()) == pause_at) {
                mwPlyPause(h, 1);
                mwPlyPause(h, 1);
                paused_until = tick + 20;
            }
        }
    }
}

std::vector<float> TrackDecode(const std::vector<uint8_t>& adx, size_t samples) {
    std::vector<uint8_t> work(AdxtWorkSize(2) + 64);
    ADXT alone = ADXT_Create(2, work.data(), static_cast<int32_t>(work.size()));
    SJ sj = SJMEM_Create(const_cast<uint8_t*>(adx.data()), static_cast<int32_t>(adx.size()));
    ADXT_StartSj(alone, sj);
    ADXT_TermSupply(alone);
    std::vector<float> track;
    while (track.size() < samples) {
        std::vector<float> out(800 * 2);
        ADXT_RenderOutput(out.data(), 800, 2);
        track.insert(track.end(), out.begin(), out.end());
    }
    ADXT_Destroy(alone);
    SJ_Destroy(sj);
    return track;
}

size_t FirstSound(const std::vector<float>& s, float gain = 1.0f) {
    for (size_t i = 0; i < s.size(); ++i)
        if (std::fabs(s[i]) > 1e-4f * gain) return i;
    return s.size();
}

TEST_F(MwplyTest, AMemoryImagePlaysInDisplayOrderWithItsSoundAndPauses) {
    REQUIRE_REFERENCE_DECODER();
    std::vector<uint8_t> video, adx;
    const fixture::MuxedMovie m = fixture::MakeMv320(2, 0, &video, &adx);
    ASSERT_FALSE(m.file.empty());
    const std::vector<uint8_t> reference = mpvtest::ReferenceDecode(video);
    const size_t frame = kMwplyW * kMwplyH * 3 / 2;
    ASSERT_EQ(reference.size(), frame * kMwplyFrames);
    MWPLY h = CreateMovie();
    ASSERT_NE(h, nullptr) << (reports_.texts.empty() ? "" : reports_.texts.back());
    mwPlyStartMem(h, m.file.data(), static_cast<int32_t>(m.file.size()));
    EXPECT_EQ(mwPlyGetStat(h), 1);
    Played p;
    constexpr int kPauseAt = 30;
    PlayThrough(this, h, &p, 1500, kPauseAt);
    EXPECT_EQ(p.stats, (std::vector<int32_t>{1, 2, 3}));
    ASSERT_EQ(p.pictures.size(), static_cast<size_t>(kMwplyFrames));
    int poor = 0, close = 0;
    for (int n = 0; n < kMwplyFrames; ++n) {
        poor += MwplyWorstChannel(p.pictures[n], MwplyStudioBgr(reference.data() + n * frame)) < 40.0;
        if (n % 10 == 5) {
            close += MwplyWorstChannel(p.pictures[n], MwplyStudioBgr(reference.data() + (n - 1) * frame), true) >= 25.0;
            close += MwplyWorstChannel(p.pictures[n], MwplyStudioBgr(reference.data() + (n + 1) * frame), true) >= 25.0;
        }
    }
    EXPECT_EQ(poor, 0);
    EXPECT_EQ(close, 0);
    // Paused twice and resumed once 20 ticks later: no further picture meanwhile
    // (a second pause of the core would step one picture), then on.
    // (The picture already due when the pause came may still be handed out.)
    EXPECT_GE(p.ticks[kPauseAt + 1] - p.ticks[kPauseAt], 20);
    // The sound before the pause is the track's own decode, sample for sample.
    const std::vector<float> track = TrackDecode(adx, p.heard.size());
    const size_t heard0 = FirstSound(p.heard), track0 = FirstSound(track);
    ASSERT_LT(heard0, p.heard.size());
    ASSERT_GE(heard0, track0);
    const size_t window = 2 * 38400;  // 0.8 s
    ASSERT_GE(p.heard.size(), heard0 + window);
    size_t differ = 0;
    for (size_t i = 0; i < window; ++i) differ += std::fabs(p.heard[heard0 + i] - track[track0 + i]) > 1e-6f;
    EXPECT_EQ(differ, 0u);
    // Picture n comes at the tick whose rendering carries the audio past its time.
    const double sample0 = static_cast<double>(heard0 - track0) / 2;  // the player's first frame of output
    int late = 0;
    for (int n = 0; n < kPauseAt; ++n) {
        const double due = sample0 + n * 1001.0 / 30000.0 * 48000.0;
        const int tick = static_cast<int>(std::floor(due / 800.0)) + 1;
        if (std::abs(p.ticks[n] - tick) > 1) ++late;
    }
    EXPECT_EQ(late, 0) << "first picture at tick " << p.ticks[0] << ", sound from frame " << sample0;
}

TEST_F(MwplyTest, AFileStartOpensAtTheNextMainPassAndPlaysToTheEnd) {
    const fixture::MuxedMovie m = fixture::MakeMv320(2);
    if (m.file.empty()) GTEST_SKIP() << "no ffmpeg";
    const std::string path = MwplyWriteFile(dir_ + "/mv320.sfd", m.file);
    MWPLY h = CreateMovie();
    ASSERT_NE(h, nullptr);
    mwPlyStartFname(h, path.c_str());
    EXPECT_EQ(mwPlyGetStat(h), 1);
    EXPECT_EQ(ADXSTM_GetStat(h->stm), kAdxStmStatStop);  // armed, not opened
    MWSFSVR_MainThrdProc(nullptr);
    EXPECT_EQ(ADXSTM_GetStat(h->stm), kAdxStmStatReading);
    Played p;
    PlayThrough(this, h, &p, 1500);
    EXPECT_EQ(p.stats, (std::vector<int32_t>{1, 2, 3}));
    EXPECT_EQ(p.pictures.size(), static_cast<size_t>(kMwplyFrames));
    for (const std::string& t : reports_.texts) ADD_FAILURE() << t;
    int32_t count = -1, unit = 0;
    mwPlyGetTime(h, &count, &unit);
    ASSERT_GT(unit, 0);
    EXPECT_GE(static_cast<double>(count) / unit, 89 * 1001.0 / 30000.0);
    // Stopped: status 0 and time 0 / 1.
    mwPlyStop(h);
    EXPECT_EQ(mwPlyGetStat(h), 0);
    mwPlyGetTime(h, &count, &unit);
    EXPECT_EQ(count, 0);
    EXPECT_EQ(unit, 1);
}

TEST_F(MwplyTest, AFileRemovedBeforeTheMainPassGivesStatusFourNamingIt) {
    const fixture::MuxedMovie m = fixture::MakeMv320(2);
    if (m.file.empty()) GTEST_SKIP() << "no ffmpeg";
    const std::string path = MwplyWriteFile(dir_ + "/gone.sfd", m.file);
    MWPLY h = CreateMovie();
    ASSERT_NE(h, nullptr);
    mwPlyStartFname(h, path.c_str());
    std::remove(path.c_str());
    for (int i = 0; i < 10 && mwPlyGetStat(h) != 4; ++i) Tick(nullptr);
    EXPECT_EQ(mwPlyGetStat(h), 4);
    EXPECT_TRUE(HasText(reports_.texts, "E02110501 adxstmf_stat_exec: can't open " + path));
}

TEST_F(MwplyTest, ALongNameIsReportedAndItsFirst255CharactersPlay) {
    const fixture::MuxedMovie m = fixture::MakeMv320(2);
    if (m.file.empty()) GTEST_SKIP() << "no ffmpeg";
    const std::string base = dir_ + "/";
    ASSERT_LT(base.size(), 200u);
    const std::string kept = base + std::string(255 - base.size(), 'm');
    MwplyWriteFile(kept, m.file);
    const std::string name = kept + std::string(300 - kept.size(), 'x');
    MWPLY h = CreateMovie();
    ASSERT_NE(h, nullptr);
    mwPlyStartFname(h, name.c_str());
    EXPECT_TRUE(HasText(reports_.texts, "E211121 filename is longer."));
    Played p;
    PlayThrough(this, h, &p, 120);
    EXPECT_FALSE(HasPrefix(reports_.texts, "E02110501"));
    EXPECT_GT(p.pictures.size(), 10u);
    EXPECT_NE(mwPlyGetStat(h), 4);
}

TEST_F(MwplyTest, SyncModeSixHandsTheVsyncRatio) {
    const struct {
        float x;
        int32_t n, m;
    } cases[] = {{0.25f, 4, 1}, {0.5f, 2, 1}, {1.0f, 1, 1}, {1.25f, 5, 6}, {2.0f, 1, 2},
                 {2.3f, 5, 12}, {2.6f, 2, 5}, {3.0f, 1, 3}, {4.2f, 1, 4}};
    for (const auto& c : cases) {
        int32_t n = 0, m = 0;
        mwply_VsyncRatio(c.x, &n, &m);
        EXPECT_EQ(n, c.n) << c.x;
        EXPECT_EQ(m, c.m) << c.x;
    }
    const fixture::MuxedMovie mv = fixture::MakeMv320(2);
    if (mv.file.empty()) GTEST_SKIP() << "no ffmpeg";
    MWPLY h = CreateMovie();
    ASSERT_NE(h, nullptr);
    mwPlyStartMem(h, mv.file.data(), static_cast<int32_t>(mv.file.size()));
    mwPlySetSyncMode(h, 6);
    for (int i = 0; i < 60 && h->sync6_pending == 1; ++i) Tick(nullptr);
    SFD sfd = mwPlyGetSfdHn(h);
    EXPECT_EQ(h->sync6_pending, 0);  // recomputed once the movie's rate was known
    EXPECT_EQ(sfd->time.rate_n, 1);
    EXPECT_EQ(sfd->time.rate_m, 2);
    reports_.texts.clear();
    mwPlySetSyncMode(h, 3);
    EXPECT_TRUE(HasText(reports_.texts, "E6020801 syncmode is invalid."));
}

TEST_F(MwplyTest, OutputVolumeScalesTheSound) {
    std::vector<uint8_t> video, adx;
    const fixture::MuxedMovie m = fixture::MakeMv320(2, 0, &video, &adx);
    if (m.file.empty()) GTEST_SKIP() << "no ffmpeg";
    MWPLY h = CreateMovie();
    ASSERT_NE(h, nullptr);
    mwPlySetOutVol(h, -60);  // given before the start: kept until the sound plays
    mwPlyStartMem(h, m.file.data(), static_cast<int32_t>(m.file.size()));
    std::vector<float> heard;
    // Ticks that also take the due frames, so that decoding goes on.
    auto tick = [&]() {
        Tick(&heard);
        MwsfdFrmObj f{};
        mwPlyGetCurFrm(h, &f);
        if (f.picture != nullptr) mwPlyRelCurFrm(h);
    };
    for (int i = 0; i < 60 && mwPlyGetStat(h) != 2; ++i) tick();
    ASSERT_EQ(mwPlyGetStat(h), 2);
    mwPlySetOutVol(h, -30);  // tenths of a decibel
    const size_t from = heard.size();
    for (int i = 0; i < 60; ++i) tick();
    mwPlyStop(h);  // its player silent while the track is decoded alone
    const std::vector<float> track = TrackDecode(adx, heard.size());
    const size_t heard0 = FirstSound(heard, static_cast<float>(std::pow(10.0, -60.0 / 200.0)));
    const size_t track0 = FirstSound(track);
    ASSERT_LT(heard0, from);
    // Before the change the decode times 10^(-60/200), over the second after it
    // 10^(-30/200), within 1 %.
    const struct {
        size_t begin, end;
        double db10;
    } spans[] = {{heard0, from, -60.0}, {from + 1600, heard.size(), -30.0}};
    for (const auto& span : spans) {
        const double gain = std::pow(10.0, span.db10 / 200.0);
        double num = 0, den = 0;
        size_t off = 0;
        for (size_t i = span.begin; i < span.end; ++i) {
            const double want = gain * track[i - heard0 + track0];
            num += heard[i] * want;
            den += want * want;
            off += std::fabs(heard[i] - want) > 0.01 * std::fabs(want) + 1e-5 ? 1 : 0;
        }
        ASSERT_GT(den, 0.0) << span.db10;
        EXPECT_NEAR(num / den, 1.0, 0.01) << span.db10;
        EXPECT_EQ(off, 0u) << span.db10;
    }
}

TEST_F(MwplyTest, AMemoryStartTakesItsSizeFromTheHeaderOrRefuses) {
    std::vector<uint8_t> video, adx;
    const fixture::MuxedMovie m = fixture::MakeMv320(2, 0, &video, &adx);
    if (m.file.empty()) GTEST_SKIP() << "no ffmpeg";
    MWPLY h = CreateMovie();
    ASSERT_NE(h, nullptr);
    // The first movie's header gives its total size: it plays to the end.
    mwPlyStartMem(h, m.file.data(), -1);
    EXPECT_EQ(mwPlyGetStat(h), 1);
    Played p;
    PlayThrough(this, h, &p, 1500);
    EXPECT_EQ(p.stats.back(), 3);
    EXPECT_EQ(p.pictures.size(), static_cast<size_t>(kMwplyFrames));
    // Without a total size in its header: reported, the handle stopped, the servers on.
    fixture::SofdecHeader bare;
    bare.wordI = 90;
    fixture::MuxOptions o;
    o.header = fixture::WriteSofdecHeader(bare);
    const fixture::MuxedMovie n = fixture::MuxMovie(video, adx, o);
    reports_.texts.clear();
    mwPlyStartMem(h, n.file.data(), -1);
    EXPECT_TRUE(HasText(reports_.texts, "E08111001 failed to get file size form sofdec header."));
    EXPECT_EQ(mwPlyGetStat(h), 0);
    const int64_t before = mwply_ServerPassesForTesting();
    Tick(nullptr);
    EXPECT_GT(mwply_ServerPassesForTesting(), before + 2);
}

TEST_F(MwplyTest, ARequestedStopIsFinishedByTheMainServer) {
    const fixture::MuxedMovie m = fixture::MakeMv320(2);
    if (m.file.empty()) GTEST_SKIP() << "no ffmpeg";
    const std::string path = MwplyWriteFile(dir_ + "/stop.sfd", m.file);
    MWPLY h = CreateMovie();
    ASSERT_NE(h, nullptr);
    mwPlyStartFname(h, path.c_str());
    for (int i = 0; i < 60 && mwPlyGetStat(h) != 2; ++i) Tick(nullptr);
    ASSERT_EQ(mwPlyGetStat(h), 2);
    mwPlyRequestStop(h);
    EXPECT_EQ(h->stop_req.load(), 1);
    // The decode server leaves the handle alone; the main pass finishes the stop.
    EXPECT_EQ(mwPlyExecSvrHndl(h), 0);
    MWSFSVR_MainThrdProc(nullptr);
    EXPECT_EQ(mwPlyGetStat(h), 0);
    EXPECT_EQ(h->stop_req.load(), 0);
    // And it starts again from the beginning.
    mwPlyStartFname(h, path.c_str());
    Played p;
    PlayThrough(this, h, &p, 1500);
    EXPECT_EQ(p.stats.back(), 3);
    EXPECT_EQ(p.pictures.size(), static_cast<size_t>(kMwplyFrames));
}

TEST_F(MwplyTest, AJointStartPlaysWhatTheCallerSuppliesAsAMemoryStartPlaysIt) {
    std::vector<uint8_t> video, adx;
    const fixture::MuxedMovie m = fixture::MakeMv320(2, 0, &video, &adx);
    if (m.file.empty()) GTEST_SKIP() << "no ffmpeg";
    MWPLY h = CreateMovie();
    ASSERT_NE(h, nullptr);
    mwPlyStartMem(h, m.file.data(), static_cast<int32_t>(m.file.size()));
    Played fromMemory;
    PlayThrough(this, h, &fromMemory, 1500);
    ASSERT_EQ(fromMemory.stats, (std::vector<int32_t>{1, 2, 3}));
    // The caller's own joint, holding the whole file; the caller ends the supply.
    std::vector<uint8_t> copy = m.file;
    SJ sj = SJMEM_Create(copy.data(), static_cast<int32_t>(copy.size()));
    ASSERT_NE(sj, nullptr);
    reports_.texts.clear();
    mwply_StartSj(h, sj);
    EXPECT_EQ(mwPlyGetStat(h), 1);
    mwPlyTermSupply(h);
    Played fromJoint;
    PlayThrough(this, h, &fromJoint, 1500);
    for (const std::string& t : reports_.texts) ADD_FAILURE() << t;
    EXPECT_EQ(fromJoint.stats, (std::vector<int32_t>{1, 2, 3}));
    ASSERT_EQ(fromJoint.pictures.size(), static_cast<size_t>(kMwplyFrames));
    for (int n = 0; n < kMwplyFrames; ++n) EXPECT_EQ(fromJoint.pictures[n], fromMemory.pictures[n]) << n;
    // Its sound is the track's own decode.
    const std::vector<float> track = TrackDecode(adx, fromJoint.heard.size());
    const size_t heard0 = FirstSound(fromJoint.heard), track0 = FirstSound(track);
    ASSERT_LT(heard0, fromJoint.heard.size());
    const size_t window = 2 * 38400;
    ASSERT_GE(fromJoint.heard.size(), heard0 + window);
    size_t differ = 0;
    for (size_t i = 0; i < window; ++i) differ += std::fabs(fromJoint.heard[heard0 + i] - track[track0 + i]) > 1e-6f;
    EXPECT_EQ(differ, 0u);
    mwPlyStop(h);
    SJ_Destroy(sj);
}

TEST_F(MwplyTest, TheNextFrameIsReadyOnlyWhenASecondDuePictureWaits) {
    const fixture::MuxedMovie m = fixture::MakeMv320(2);
    if (m.file.empty()) GTEST_SKIP() << "no ffmpeg";
    MWPLY h = CreateMovie();
    ASSERT_NE(h, nullptr);
    mwPlyStartMem(h, m.file.data(), static_cast<int32_t>(m.file.size()));
    // Not playing yet: no picture is ready.
    EXPECT_EQ(mwPlyIsNextFrmReady(h), 0);
    std::vector<uint32_t> px(static_cast<size_t>(kMwplyW) * kMwplyH);
    mwPlyFxSetOutBufPitchHeight(h, 4 * kMwplyW, kMwplyH);
    int ready = 0, drained = 0, shown = 0;
    for (int tick = 0; tick < 1500; ++tick) {
        Tick(nullptr);
        const int32_t stat = mwPlyGetStat(h);
        if (stat == 3 || stat == 4) break;
        // Every few ticks nothing is taken, so that pictures pile up and fall due.
        if (tick % 8 != 0) continue;
        // Take every due picture: while the answer is 1, the picture after the
        // one taken is due too, so the next take gives one.
        for (int guard = 0; guard < 16; ++guard) {
            const int32_t next = mwPlyIsNextFrmReady(h);
            MwsfdFrmObj f{};
            mwPlyGetCurFrm(h, &f);
            if (f.picture == nullptr) {
                EXPECT_EQ(next, 0) << "tick " << tick;
                ++drained;
                break;
            }
            ++shown;
            mwPlyRelCurFrm(h);
            if (next == 1) {
                ++ready;
                MwsfdFrmObj g{};
                mwPlyGetCurFrm(h, &g);
                ASSERT_NE(g.picture, nullptr) << "tick " << tick;
                ++shown;
                mwPlyRelCurFrm(h);
            }
        }
        // Drained: nothing more is due, and nothing is ready.
        EXPECT_EQ(mwPlyIsNextFrmReady(h), 0) << "tick " << tick;
    }
    EXPECT_EQ(mwPlyGetStat(h), 3);
    EXPECT_GT(ready, 5);
    EXPECT_GT(drained, 5);
    EXPECT_GT(shown, 10);
    for (const std::string& t : reports_.texts) ADD_FAILURE() << t;
}

}  // namespace
