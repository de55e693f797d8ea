// What a user hears and sees in real time: the sample movie's sound reaches the
// audio device whole and its pictures keep to its clock, and stage 13's music
// plays on at its own level. The built program and the fixture builder run as
// separate processes (paths in KORVALE_TEST_PROGRAM and KORVALE_FIXTURE_PROGRAM),
// paced at 60 frames a second as a display paces them; the sound goes through
// SDL's disk driver, whose file holds every sample the device took, and is
// measured here against our own decode of the same stream.
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "tests/support/child_process.h"
#include "tests/support/disk_capture.h"
#include "support/sample_compare.h"
#include "support/temp_dir.h"
#include "tools/fixture/adx_encoder.h"
#include "tools/fixture/sample_stage0.h"
#include "tools/fixture/sound_writer.h"

namespace {

namespace fs = std::filesystem;

constexpr size_t kRate = diskcapture::kDeviceRate;
using diskcapture::LastReportField;
using Capture = diskcapture::DeviceCapture;
// The effect renderer's idle output is not exact zero (its cleared blocks keep
// numbers out of the denormal range): silence is anything below a millionth.
constexpr float kSilence = 1e-6f;

bool Quiet(const Capture& c, size_t i) {
    return std::fabs(c.front[0][i]) < kSilence && std::fabs(c.front[1][i]) < kSilence;
}

// The longest run of silent frames in [from, to).
size_t LongestSilence(const Capture& c, size_t from, size_t to) {
    size_t longest = 0, run = 0;
    for (size_t i = from; i < to; ++i) {
        run = Quiet(c, i) ? run + 1 : 0;
        longest = std::max(longest, run);
    }
    return longest;
}

// The start of the longest stretch of sound without `gap` silent frames in it.
size_t LongestSoundStart(const Capture& c, size_t gap) {
    size_t first = c.Frames(), longest = 0;
    for (size_t at = 0, start = 0, silent = 0, sounding = 0; at <= c.Frames(); ++at) {
        if (at < c.Frames() && !Quiet(c, at)) {
            if (sounding == 0) start = at;
            sounding = at + 1 - start;
            silent = 0;
            continue;
        }
        if (at < c.Frames() && ++silent < gap) continue;
        if (sounding > longest) longest = sounding, first = start;
        sounding = 0;
    }
    return first;
}

double Rms(const std::vector<float>& a, size_t from, size_t length) {
    double sum = 0.0;
    for (size_t i = from; i < from + length; ++i) sum += double(a[i]) * a[i];
    return std::sqrt(sum / static_cast<double>(length));
}

class HeardInTimeTest : public diskcapture::DiskCaptureTest {
protected:
    bool HasMovie() const { return fs::is_regular_file(game_ + "/resource/gd_PC/sample.sfd"); }
};

// The sample movie's sound as our decoder gives it: the fixture's 3 s of stage
// music through our ADX encoder (48,000 Hz stereo, the movie's header form).
std::vector<std::vector<float>> MovieTrack() {
    fixture::AdxOptions o;
    o.rate = 48000;
    o.movieHeader = true;
    std::vector<std::vector<float>> decoded;
    fixture::EncodeAdx(fixture::SampleMusic(48000, 48000 * 3), o, &decoded);
    return decoded;
}

// Normalised correlation of a capture channel from `at` with the model's from
// `from`, over `length` frames.
double Match(const std::vector<float>& heard, size_t at, const std::vector<float>& model, size_t from, size_t length) {
    const std::vector<float> a(heard.begin() + long(at), heard.begin() + long(at + length));
    const std::vector<float> b(model.begin() + long(from), model.begin() + long(from + length));
    return samples::Correlation(a, b);
}

// The movie's ADX track reaches the device with no gap: the whole track, from its
// first sounding sample to its last, correlates with our decode at 0.99 or better
// on both front channels, and no 10 ms of it are silent where the track is not.
TEST_F(HeardInTimeTest, TheMoviesSoundReachesTheDeviceWhole) {
    if (!HasMovie()) GTEST_SKIP() << "no ffmpeg: no sample movie";
    const std::string capture = game_ + "/movie.raw";
    // The movie lasts 3 s (180 frames) after the script's 5: the run goes on past it.
    Child c = Start({Program()}, game_, PacedDiskEnv(AfterLogos(400), "movie:sample.sfd:5", capture, true), "movie");
    ASSERT_EQ(Wait(c, 240), 0) << ReadAll(c.err);
    const std::vector<std::vector<float>> track = MovieTrack();
    ASSERT_EQ(track.size(), 2u);
    const size_t length = track[0].size();
    size_t modelFirst = 0;
    while (std::fabs(track[0][modelFirst]) < kSilence && std::fabs(track[1][modelFirst]) < kSilence) ++modelFirst;
    const Capture heard = diskcapture::ReadDeviceCapture(capture);
    // The movie's sound is the longest stretch of sound (the menus' blips before
    // it are far shorter).
    const size_t first = LongestSoundStart(heard, kRate / 10);
    ASSERT_LT(first, heard.Frames()) << "no sound reached the device";
    // The track's frame 0 in the capture: where its first tenth of a second matches
    // best, within a quarter of a second of the first sounding frame.
    const size_t opening = kRate / 10, reach = kRate / 4;
    size_t start = 0;
    double best = -2.0;
    for (size_t at = std::max(first, modelFirst + reach) - reach; at <= first + reach && at + opening <= heard.Frames();
         ++at) {
        const double m = Match(heard.front[0], at, track[0], modelFirst, opening) +
                         Match(heard.front[1], at, track[1], modelFirst, opening);
        if (m > best) best = m, start = at - modelFirst;
    }
    ASSERT_GE(best, 2 * 0.95) << "the track's opening is not in the capture near frame " << first;
    ASSERT_LE(start + length, heard.Frames()) << "the capture ends inside the track";
    for (size_t channel = 0; channel < 2; ++channel)
        EXPECT_GE(Match(heard.front[channel], start, track[channel], 0, length), 0.99) << "channel " << channel;
    // No gap: silent runs in the capture no longer than the track's own.
    size_t modelLongest = 0, run = 0;
    for (size_t i = modelFirst; i < length; ++i) {
        run = std::fabs(track[0][i]) < kSilence && std::fabs(track[1][i]) < kSilence ? run + 1 : 0;
        modelLongest = std::max(modelLongest, run);
    }
    EXPECT_LE(LongestSilence(heard, start + modelFirst, start + length), std::max(modelLongest, kRate / 100));
}

// One "movie: picture N of time A/B shown at movie clock C/D" line.
struct Shown {
    int number;
    double time, clock;
};

std::vector<Shown> ShownPictures(const std::string& err) {
    std::vector<Shown> shown;
    for (size_t at = err.find("movie: picture "); at != std::string::npos; at = err.find("movie: picture ", at + 1)) {
        int n = 0;
        long long a = 0, b = 0, c = 0, d = 0;
        if (std::sscanf(err.c_str() + at, "movie: picture %d of time %lld/%lld shown at movie clock %lld/%lld", &n, &a,
                        &b, &c, &d) == 5 &&
            b > 0 && d > 0)
            shown.push_back({n, double(a) / double(b), double(c) / double(d)});
    }
    return shown;
}

// Under a display the window's frames show the movie's pictures as its clock
// (its sound's) reaches them: the picture each frame shows is the picture the
// clock is in at that frame, or the one before (within one picture of 1/29.97 s:
// a frame comes every half picture); the pictures come in order, and all 90 of
// them are shown but for the last ones the clock passed as the movie ended
// (below). A frame the whole program runs late (a busy machine holds it
// up while the sound plays on) leaves the display behind by the time it lost:
// the pictures are then shown one a frame, so that the lag shrinks back to one
// picture; no picture is ever shown before its time.
TEST_F(HeardInTimeTest, TheMoviesPicturesFollowItsClockUnderADisplay) {
    if (!HasMovie()) GTEST_SKIP() << "no ffmpeg: no sample movie";
    if (access("/usr/bin/xvfb-run", X_OK) != 0) GTEST_SKIP() << "no xvfb-run";
    const std::string capture = game_ + "/display.raw";
    // The window paces the frames and the sound device the movie's clock: on a
    // loaded machine the two drift apart, so the run leaves the three-second
    // movie frames to spare (it plays once; the title waits after it).
    std::vector<Env> env = PacedDiskEnv(AfterLogos(600), "movie:sample.sfd:5", capture, true);
    for (Env& e : env) {
        if (e.name == "KORVALE_PACE") e = Env("KORVALE_PACE", false, "");  // the window paces itself
    }
    // The display's client libraries keep memory to the end of the process.
    env.push_back({"ASAN_OPTIONS", "detect_leaks=0"});
    const std::string display = std::to_string(100 + (::getpid() + 7) % 20000);
    Child c = Start({"/usr/bin/xvfb-run", "-a", "-n", display, Program()}, game_, env, "display");
    ASSERT_EQ(Wait(c, 240), 0) << ReadAll(c.err);
    const std::string out = ReadAll(c.out);
    ASSERT_EQ(out.rfind("window=1 ", 0), 0u) << out;
    const std::string err = ReadAll(c.err);
    const std::vector<Shown> shown = ShownPictures(err);
    const double picture = 1001.0 / 30000.0;
    // The movie ends by its clock (its sound's end). All 90 pictures are shown,
    // but for those the clock passed on its last stretch: a picture whose time
    // came within two pictures of the end can fall between the last frame and
    // the end, and after a frame the program ran late at the very end (the
    // clock went on by more than two pictures) every later one can.
    ASSERT_FALSE(shown.empty()) << err;
    ASSERT_LE(shown.size(), 90u) << err;
    if (shown.size() < 90u) {
        long long count = 0, unit = 0;
        const size_t at = err.find("movie: ended at movie clock ");
        ASSERT_NE(at, std::string::npos) << err;
        ASSERT_EQ(std::sscanf(err.c_str() + at, "movie: ended at movie clock %lld/%lld", &count, &unit), 2) << err;
        ASSERT_GT(unit, 0) << err;
        const double end = double(count) / double(unit);
        const double firstMissing = double(shown.size()) * picture;
        EXPECT_GE(end, firstMissing) << "the movie ended before picture " << shown.size() + 1 << "'s time";
        const bool stalled = end - shown.back().clock > 2.0 * picture;
        EXPECT_TRUE(stalled || end - firstMissing <= 2.0 * picture)
            << "pictures " << shown.size() + 1 << "-90 not shown though the program kept up to the end at " << end;
        EXPECT_GE(shown.size(), 80u) << "more than the last tenth of the movie skipped";
    }
    long previousLag = 0;
    int behind = 0;
    for (size_t i = 0; i < shown.size(); ++i) {
        EXPECT_EQ(shown[i].number, int(i) + 1);
        // The picture's own time: picture i of the movie.
        EXPECT_NEAR(shown[i].time, double(i) * picture, 1e-3) << "picture " << i + 1;
        // The picture the clock is in (a hair's allowance for the clock's rounding).
        const long clockPicture = long(std::floor(shown[i].clock / picture + 1e-6));
        const long lag = clockPicture - long(i);
        EXPECT_GE(lag, -1L) << "picture " << i + 1 << " of time " << shown[i].time << " shown early, at clock "
                            << shown[i].clock;
        if (lag <= 1 || i == 0) {
            previousLag = lag;
            continue;
        }
        // Behind by more than a picture: only right after the program ran late (the
        // clock went on by more than two pictures since the last picture shown),
        // or while catching up from that.
        const bool stalled = shown[i].clock - shown[i - 1].clock > 2.0 * picture;
        EXPECT_TRUE(stalled || lag <= previousLag)
            << "picture " << i + 1 << " of time " << shown[i].time << " shown at clock " << shown[i].clock << ", "
            << lag << " pictures behind";
        ++behind;
        previousLag = lag;
    }
    // A display that keeps up: most pictures within one of the clock.
    EXPECT_LE(behind, 20) << "pictures shown more than one picture late";
}

// Stage 13's music as the device took it: 10 seconds of game time through the
// disk device, the last 10 s before the shutdown's quarter second, beside one
// turn of our decode of the looping track.
struct Stage13Music {
    Capture heard;
    size_t from = 0;  // the window's first frame
    size_t turn = 0;  // one turn of the track, in device frames
    double modelRms = 0;
};

class StageThirteenMusicTest : public HeardInTimeTest {
protected:
    void Hear(Stage13Music* m) {
        const std::string capture = game_ + "/stage13.raw";
        Child c = Start({Program()}, game_, PacedDiskEnv(AfterLogos(1100), "stage:13:10", capture, true), "stage13");
        ASSERT_EQ(Wait(c, 240), 0) << ReadAll(c.err);
        const std::string report = ReadAll(c.out);
        const std::string frames = LastReportField(report, "frames");
        const size_t dash = frames.find('-');
        ASSERT_NE(dash, std::string::npos) << report;
        // More than 10.5 s of play frames (60 a second).
        ASSERT_GE(std::atoi(frames.c_str() + dash + 1), 630) << report;

        std::vector<std::vector<float>> decoded;
        fixture::SampleStageTrack(13, &decoded);
        ASSERT_EQ(decoded.size(), 2u);
        // One turn of the track at the device's rate is twice its 24,000 Hz samples.
        m->turn = 2 * decoded[0].size();
        m->modelRms = std::sqrt((Rms(decoded[0], 0, decoded[0].size()) * Rms(decoded[0], 0, decoded[0].size()) +
                                 Rms(decoded[1], 0, decoded[1].size()) * Rms(decoded[1], 0, decoded[1].size())) /
                                2.0);
        ASSERT_GT(m->modelRms, 0.01);

        m->heard = diskcapture::ReadDeviceCapture(capture);
        const size_t window = 10 * kRate, tail = kRate / 4;
        ASSERT_GE(m->heard.Frames(), window + tail) << "capture of " << m->heard.Frames() << " frames";
        m->from = m->heard.Frames() - tail - window;
    }
};

// Stage 13's music plays through the device for 10 seconds of game time at the
// level of our decode of its stream (RMS within 1 dB over whole turns of the
// looping track).
TEST_F(StageThirteenMusicTest, PlaysOnAtItsLevel) {
    Stage13Music m;
    ASSERT_NO_FATAL_FAILURE(Hear(&m));
    const size_t turns = 10 * kRate / m.turn;
    ASSERT_GE(turns, 4u);
    const double heardRms = std::sqrt((std::pow(Rms(m.heard.front[0], m.from, turns * m.turn), 2) +
                                       std::pow(Rms(m.heard.front[1], m.from, turns * m.turn), 2)) /
                                      2.0);
    EXPECT_NEAR(20.0 * std::log10(heardRms / m.modelRms), 0.0, 1.0)
        << "heard " << heardRms << ", decoded " << m.modelRms;
}

// ... with no gap longer than 10 ms: the stream player goes on at the loop start
// by itself (a track started again by the music task on the frame after its end
// left up to a frame of silence, about 10.7 ms, at the loop point).
TEST_F(StageThirteenMusicTest, LoopsWithNoGapLongerThanTenMilliseconds) {
    Stage13Music m;
    ASSERT_NO_FATAL_FAILURE(Hear(&m));
    EXPECT_LE(LongestSilence(m.heard, m.from, m.from + 10 * kRate), kRate / 100) << "a gap in the music";
}

TEST_F(HeardInTimeTest, TwoPlayerWalkerStageMusicIsHeardAsTheBuilderDecodesIt) {
    // The sample tree's own stage 39 track, captured from the audio device of a
    // whole run paced at 60 frames a second. The stage plays it while both
    // players pose: it fades in from silence at 0.8 dB a frame (125 frames) and
    // stops when the pose ends, 35 frames after the fade-in's end (about 2.7 s
    // after it began at 60 frames a second; more on a slower run, and less
    // when a loaded machine's late frames are caught up with frames in quick
    // succession): the 0.4 s before the stop are at steady level.
    // The music reaches the device in real time: a run slower than the game's
    // pace (an emulated one) starves the device and the capture is broken up.
    const std::string capture = game_ + "/capture.raw";
    // The music starts some 270 frames after the logos and stops about 160
    // frames later: the run goes on well past that.
    Child c = Start({Program()}, game_, PacedDiskEnv(AfterLogos(700), "stage:39:10:2p", capture), "heard");
    ASSERT_EQ(Wait(c, 120), 0) << ReadAll(c.err);
    const std::string raw = ReadAll(capture);
    std::vector<float> heard(raw.size() / sizeof(float));
    std::memcpy(heard.data(), raw.data(), heard.size() * sizeof(float));
    // The device takes 6 channels (5.1); the music is on the front pair. The
    // effect renderer's idle output is not exact zero (its cleared blocks hold
    // a tiny value that keeps numbers out of the denormal range): silence is
    // anything below a millionth.
    const size_t width = 6, frames = heard.size() / width;
    std::vector<float> front[2] = {std::vector<float>(frames), std::vector<float>(frames)};
    for (size_t i = 0; i < frames; ++i)
        for (size_t channel = 0; channel < 2; ++channel) front[channel][i] = heard[width * i + channel];
    const auto quiet = [&](size_t i) { return std::fabs(front[0][i]) < 1e-6f && std::fabs(front[1][i]) < 1e-6f; };
    // The first non-silent frame of the music: the start of the longest stretch
    // of sound without a tenth of a second of silence in it (the front end's
    // menu effects come before it, each stretch of them far shorter).
    size_t first = frames, longest = 0;
    for (size_t at = 0, start = 0, silent = 0, sounding = 0; at <= frames; ++at) {
        if (at < frames && !quiet(at)) {
            if (sounding == 0) start = at;
            sounding = at + 1 - start;
            silent = 0;
            continue;
        }
        if (at < frames && ++silent < 4800) continue;
        if (sounding > longest) longest = sounding, first = start;
        sounding = 0;
    }
    ASSERT_LT(first, frames) << "no music reached the device";

    fixture::AdxOptions o;
    o.rate = 48000;
    std::vector<std::vector<float>> model;
    fixture::EncodeAdx(fixture::SampleMusic(o.rate, 4 * o.rate), o, &model);
    size_t modelFirst = 0;
    while (model[0][modelFirst] == 0.0f && model[1][modelFirst] == 0.0f) ++modelFirst;
    // Normalised correlation (as Correlation gives it) of a front channel from
    // capture frame `at` with the model from its frame `from`, over `length` frames.
    const auto match = [&](size_t channel, size_t at, size_t from, size_t length) {
        const float* a = front[channel].data() + at;
        const float* b = model[channel].data() + from;
        double ab = 0, aa = 0, bb = 0;
        for (size_t i = 0; i < length; ++i) {
            ab += double(a[i]) * b[i];
            aa += double(a[i]) * a[i];
            bb += double(b[i]) * b[i];
        }
        return ab / std::sqrt(aa * bb + 1e-30);
    };
    // The track's start in the capture: the capture's first non-silent frame does
    // not mark it, since the fade-in begins 100 dB down and the chord's attack
    // rises from zero, so the track's first few hundred samples stay below the
    // silence threshold. It is the alignment at which the track's first tenth of
    // a second matches the capture best, searched within a quarter of a second
    // either side of the first non-silent frame (well short of the 2 s after
    // which the track's chords come round again).
    const size_t opening = 4800, reach = 12000;
    size_t start = 0;
    double best = -2.0;
    for (size_t at = std::max(first, modelFirst + reach) - reach; at <= first + reach && at + opening <= frames; ++at) {
        const double m = match(0, at, modelFirst, opening) + match(1, at, modelFirst, opening);
        if (m > best) {
            best = m;
            start = at - modelFirst;  // the capture's frame of the track's frame 0
        }
    }
    ASSERT_GE(best, 2 * 0.95) << "the track's opening is not in the capture near frame " << first;
    // The stop: the first tenth of a second of silence after the start.
    const size_t tenth = 4800;
    size_t stop = first, silent = 0;
    while (stop < frames && silent < tenth) {
        silent = quiet(stop) ? silent + 1 : 0;
        ++stop;
    }
    stop -= silent;
    const size_t length = 19200, margin = 2400;
    ASSERT_GE(stop, start + 2 * 48000 + length + margin) << "no steady music reached the device";
    const size_t skip = stop - margin - length - start;  // from the track's start
    ASSERT_LE(skip + length, model[0].size()) << "the music ran on past the track's end";
    for (size_t channel = 0; channel < 2; ++channel) {
        const std::vector<float> got(front[channel].begin() + long(start + skip),
                                     front[channel].begin() + long(start + skip + length));
        const std::vector<float> want(model[channel].begin() + long(skip),
                                      model[channel].begin() + long(skip + length));
        EXPECT_GE(samples::Correlation(got, want), 0.99) << "channel " << channel;
    }
}

// The number after `prefix` on the first line of `text` that holds it, or -1.
long long NumberAfter(const std::string& text, const std::string& prefix) {
    const size_t at = text.find(prefix);
    return at == std::string::npos ? -1 : std::atoll(text.c_str() + at + prefix.size());
}

TEST_F(HeardInTimeTest, StageZerosEffectIsHeardFromTheFrameTheScriptPlaysIt) {
    // Stage 0 plays effect 0x0001 (the sample bank's 1 kHz tone) at play frame
    // 120; the run says how many samples the sound output had handed the device
    // then and two frames later, and the capture holds the tone from between the
    // two. The output's counts begin where the renderer's output joined the
    // device, which plays from start-up on (the run says at which of its frames).
    // The run is paced at 60 frames a second, as a display paces it: unpaced, the
    // frames outrun the device, and the run ends before the tone has reached it.
    // The device takes samples in real time: a run slower than the game's pace
    // (an emulated one) lets it run far ahead of the frames the counts are read at.
    const std::string capture = game_ + "/capture.raw";
    Child c =
        Start({Program()}, game_, PacedDiskEnv(AfterLogos(400), "mode:stg00:10:fx1@120", capture, true), "effect");
    ASSERT_EQ(Wait(c, 240), 0) << ReadAll(c.err);
    const std::string err = ReadAll(c.err);
    const long long joined = NumberAfter(err, "sound: the renderer's output joined the device at its frame ");
    ASSERT_GE(joined, 0) << err;
    const size_t line = err.find("frontend: effect 0x0001 at play frame 120 on channel ");
    ASSERT_NE(line, std::string::npos) << err;
    EXPECT_GE(NumberAfter(err.substr(line), "on channel "), 0) << err;
    const long long handedThen = NumberAfter(err.substr(line), "the sound output had handed ");
    const long long handedLater = NumberAfter(err, "two frames later the sound output had handed ");
    ASSERT_GE(handedThen, 0) << err;
    ASSERT_GE(handedLater, handedThen) << err;
    // The two counts as frames of the device (and of its capture).
    const size_t before = size_t(joined + handedThen), after = size_t(joined + handedLater);

    std::vector<float> tone;
    fixture::SampleStageTone(&tone);
    const std::string raw = ReadAll(capture);
    std::vector<float> heard(raw.size() / sizeof(float));
    std::memcpy(heard.data(), raw.data(), heard.size() * sizeof(float));
    const size_t width = 6, frames = heard.size() / width;
    ASSERT_GE(frames, after + 1024 + tone.size());
    // The tone's start: the first frame after the first count that sounds on the
    // front left speaker, less the silent samples the tone opens with. The slack
    // past the second count: each frame's sound step renders a block of 128
    // samples ahead of the device, and frames that catch up after a late one
    // each add theirs before the device takes them.
    size_t toneFirst = 0;
    while (toneFirst < tone.size() && std::fabs(tone[toneFirst]) < 1e-6f) ++toneFirst;
    size_t start = before + toneFirst;
    while (start < frames && std::fabs(heard[width * start]) < 1e-6f) ++start;
    start -= toneFirst;
    EXPECT_LE(start, after + 1024);
    ASSERT_LE(start + tone.size(), frames);
    for (int channel = 0; channel < 2; ++channel) {
        std::vector<float> got(tone.size());
        for (size_t i = 0; i < tone.size(); ++i) got[i] = heard[width * (start + i) + size_t(channel)];
        EXPECT_GE(samples::Correlation(got, tone), 0.99) << "channel " << channel;
    }
}

}  // namespace
