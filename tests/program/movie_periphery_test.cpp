// The movies as a user sees and hears them from the front end's scripts: looped
// and joined movies, reduced-size and multi-threaded decoding, and movies in a
// bound archive. The built program and the fixture builder run as separate
// processes (paths in KORVALE_TEST_PROGRAM and KORVALE_FIXTURE_PROGRAM) on a fresh
// sample tree, headless; the movie probe (KORVALE_MOVIE_PROBE) writes each picture
// the screen shows, taken at its texels' centres, and names the picture of every
// frame; the sound goes through SDL's disk driver into a capture file.
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "support/mpv_player.h"
#include "support/reference_decoder.h"
#include "support/sample_compare.h"
#include "support/temp_dir.h"
#include "tests/support/child_process.h"
#include "tests/support/movie_probe_pictures.h"
#include "tests/support/disk_capture.h"
#include "tools/fixture/blocks_movie_writer.h"
#include "tools/fixture/cpk_writer.h"
#include "tools/fixture/loop_movie_writer.h"

namespace {

namespace fs = std::filesystem;

class MoviePeripheryTest : public ::testing::Test {
protected:
    void SetUp() override {
        if (Program().empty() || Fixture().empty()) GTEST_SKIP() << "program paths not given";
        game_ = MakeTempDir("movie-periphery");
        runtime_ = MakeTempDir("movie-periphery-xdg");
        probe_ = game_ + "/probe";
        fs::create_directories(probe_);
        chmod(runtime_.c_str(), 0700);
        Child fixture = Start({Fixture(), "sample-tree", game_, "--config"}, game_, {}, "fixture");
        ASSERT_EQ(Wait(fixture, 120), 0) << ReadAll(fixture.err);
    }
    bool HasMovie(const char* name) const { return fs::is_regular_file(game_ + "/resource/gd_PC/" + name); }
    // The checks that keep to the clock (pictures held for their time, sound reaching
    // the device whole) need the program at its own speed.
    bool NativeSpeed() const { return TimeScale() <= 1.0 && !kSanitizedPrograms; }
    // A headless run of `script` for `frames` frames with the movie probe on and
    // its debug output on standard error; paced at 60 frames a second with `paced`,
    // its sound then going through the disk driver into `capture` when given.
    std::vector<Env> MovieEnv(const std::string& frames, const std::string& script, bool paced,
                              const std::string& capture = "") const {
        std::vector<Env> env = {{"DISPLAY", false, ""},
                                {"WAYLAND_DISPLAY", false, ""},
                                {"KORVALE_HEADLESS", false, ""},
                                {"KORVALE_FRAMES", true, frames},
                                {"KORVALE_FRONTEND", true, script},
                                {"KORVALE_EXIT_REPORT", true, "1"},
                                {"KORVALE_DEBUG_OUTPUT", true, "1"},
                                {"KORVALE_MOVIE_PROBE", true, probe_},
                                {"KORVALE_PACE", true, paced ? "1" : "0"},
                                {"XDG_RUNTIME_DIR", true, runtime_}};
        if (!capture.empty()) {
            env.push_back({"SDL_AUDIODRIVER", true, "disk"});
            env.push_back({"SDL_DISKAUDIOFILE", true, capture});
        }
        return env;
    }
    movieprobe::Picture Picture(int n) const {
        return movieprobe::ReadPicture(probe_ + "/movie-" + std::to_string(n) + ".ppm");
    }

    std::string game_, runtime_, probe_;
};

// "movieloop:loop.sfd": the screen shows the movie's pictures in order, again and
// again (the first pass from its second picture: the texture shows once it holds
// two), each at 40 dB or better against the reference decode and below 25 dB
// against its neighbours, and a pass's last picture is held no longer than any
// other; the sound runs on across each join as the track decoded again.
TEST_F(MoviePeripheryTest, ALoopedMovieShowsItsPicturesAgainAndAgainAndItsSoundRunsOn) {
    REQUIRE_REFERENCE_DECODER();
    if (!HasMovie(fixture::kLoopMovieName)) GTEST_SKIP() << "no ffmpeg: no loop movie";
    if (!NativeSpeed()) GTEST_SKIP() << "needs a run at the game's own speed";
    std::vector<uint8_t> video;
    std::vector<std::vector<float>> track;
    ASSERT_FALSE(fixture::MakeLoopMovie(&video, nullptr, &track).file.empty());
    const std::vector<uint8_t> yuv = mpvtest::ReferenceDecode(video);
    constexpr int kW = fixture::kLoopMovieWidth, kH = fixture::kLoopMovieHeight, kN = fixture::kLoopMovieFrames;
    const size_t frame = kW * kH * 3 / 2;
    ASSERT_EQ(yuv.size(), frame * kN);
    std::vector<std::vector<uint8_t>> reference;
    for (int k = 0; k < kN; ++k) reference.push_back(movieprobe::StudioRgb(yuv.data() + k * frame, kW, kH));

    const std::string capture = game_ + "/loop.raw";
    // Three passes of 3.003 s (541 frames) after the script's 5, and some more.
    const std::string frames = AfterLogos(620);
    Child c = Start({Program()}, game_, MovieEnv(frames, "movieloop:loop.sfd:5", true, capture), "loop");
    ASSERT_EQ(Wait(c, 240), 0) << ReadAll(c.err);
    EXPECT_EQ(ReadAll(c.out).rfind("window=0 frames=" + frames + " blocks=0 ", 0), 0u) << ReadAll(c.out);

    // The pictures shown, in order: the first pass from picture 1, then whole passes.
    const std::vector<int> shown = movieprobe::ProbedPictures(ReadAll(c.err));
    ASSERT_FALSE(shown.empty()) << "the probe saw no movie";
    const int pictures = shown.back();
    ASSERT_GE(pictures, 3 * kN - 1) << "three passes";
    int poor = 0, close = 0;
    for (int n = 1; n <= 3 * kN - 1; ++n) {
        const int k = n % kN;  // picture n shows the movie's picture n mod 90
        const movieprobe::Picture got = Picture(n);
        ASSERT_EQ(got.width, kW) << n;
        ASSERT_EQ(got.height, kH) << n;
        if (movieprobe::ChannelPsnr(got.rgb, reference[k]) < 40.0 && poor++ < 5) ADD_FAILURE() << "picture " << n;
        if (k % 10 == 5) {
            close += movieprobe::ChannelPsnr(got.rgb, reference[k - 1], true) >= 25.0;
            close += movieprobe::ChannelPsnr(got.rgb, reference[k + 1], true) >= 25.0;
        }
    }
    EXPECT_EQ(poor, 0);
    EXPECT_EQ(close, 0);
    // How long each picture was held: a pass's last (89, 179, 269) no longer than
    // the longest of the pictures inside a pass (neither a pass's first nor its
    // last; the run's first and last pictures aside).
    std::vector<int> held(static_cast<size_t>(pictures) + 1, 0);
    for (const int n : shown) ++held[static_cast<size_t>(n)];
    int longest = 0;
    for (int n = 2; n < pictures; ++n)
        if (n % kN != 0 && n % kN != kN - 1) longest = std::max(longest, held[static_cast<size_t>(n)]);
    for (const int last : {kN - 1, 2 * kN - 1, 3 * kN - 1})
        if (last < pictures) EXPECT_LE(held[static_cast<size_t>(last)], longest) << "picture " << last;

    // The sound: where the track's opening matches best near the first sound, then
    // across each join (0.2 s either side) the capture against the track again.
    const diskcapture::DeviceCapture heard = diskcapture::ReadDeviceCapture(capture);
    const size_t length = static_cast<size_t>(fixture::kLoopMovieSamples);
    ASSERT_EQ(track.size(), 2u);
    ASSERT_EQ(track[0].size(), length);
    size_t modelFirst = 0;
    while (modelFirst < length && std::fabs(track[0][modelFirst]) < 1e-4f) ++modelFirst;
    size_t first = 0;
    while (first < heard.Frames() && std::fabs(heard.front[0][first]) < 1e-4f) ++first;
    ASSERT_LT(first, heard.Frames()) << "no sound reached the device";
    const auto match = [&](size_t at, size_t from, size_t n) {
        double sum = 0;
        for (size_t channel = 0; channel < 2; ++channel) {
            std::vector<float> a(heard.front[channel].begin() + static_cast<long>(at),
                                 heard.front[channel].begin() + static_cast<long>(at + n));
            std::vector<float> b(n);
            for (size_t i = 0; i < n; ++i) b[i] = track[channel][(from + i) % length];
            sum += samples::Correlation(a, b);
        }
        return sum / 2;
    };
    const size_t opening = diskcapture::kDeviceRate / 10, reach = diskcapture::kDeviceRate / 4;
    size_t start = 0;
    double best = -2.0;
    for (size_t at = first > reach ? first - reach : 0; at <= first + reach && at + opening <= heard.Frames(); ++at) {
        const double m = match(at, modelFirst, opening);
        if (m > best && at >= modelFirst) best = m, start = at - modelFirst;
    }
    ASSERT_GE(best, 0.95) << "the track's opening is not in the capture near frame " << first;
    const size_t side = diskcapture::kDeviceRate / 5;
    for (size_t join = 1; join <= 2; ++join) {
        const size_t at = start + join * length - side;
        ASSERT_LE(at + 2 * side, heard.Frames()) << "the capture ends before join " << join;
        EXPECT_GE(match(at, length - side, 2 * side), 0.99) << "join " << join;
    }
}

// "KORVALE_CPK=sample.cpk" binds the archive through the file system, and
// "movie:cpkmovie.sfd" plays its member (loop.sfd's bytes) from memory: the
// pictures of loop.sfd in order, each at 40 dB or better against the reference
// decode. Without the setting the name is a missing file.
TEST_F(MoviePeripheryTest, AMovieInTheBoundArchivePlaysAsItsLooseTwin) {
    REQUIRE_REFERENCE_DECODER();
    if (!HasMovie("sample.cpk")) GTEST_SKIP() << "no ffmpeg: no archive";
    ASSERT_FALSE(HasMovie("cpkmovie.sfd")) << "the member must not lie loose beside the archive";
    std::vector<uint8_t> video;
    const fixture::MuxedMovie movie = fixture::MakeLoopMovie(&video);
    ASSERT_FALSE(movie.file.empty());
    // The tree's archive holds the movie compressed, with its CRC.
    const fixture::CpkArchive archive = fixture::SampleMovieCpk(movie.file);
    EXPECT_TRUE(archive.placed[0].compressed);
    EXPECT_NE(archive.placed[0].crc, 0u);
    const std::string held = ReadAll(game_ + "/resource/gd_PC/sample.cpk");
    EXPECT_TRUE(held.size() == archive.bytes.size() &&
                std::memcmp(held.data(), archive.bytes.data(), held.size()) == 0);
    const std::vector<uint8_t> yuv = mpvtest::ReferenceDecode(video);
    constexpr int kW = fixture::kLoopMovieWidth, kH = fixture::kLoopMovieHeight, kN = fixture::kLoopMovieFrames;
    const size_t frame = kW * kH * 3 / 2;
    ASSERT_EQ(yuv.size(), frame * kN);
    std::vector<std::vector<uint8_t>> reference;
    for (int k = 0; k < kN; ++k) reference.push_back(movieprobe::StudioRgb(yuv.data() + k * frame, kW, kH));

    std::vector<Env> env = MovieEnv(AfterLogos(100), "movie:cpkmovie.sfd:5", true);
    env.push_back({"KORVALE_CPK", true, "sample.cpk"});
    Child c = Start({Program()}, game_, env, "cpk");
    ASSERT_EQ(Wait(c, 120), 0) << ReadAll(c.err);
    const std::string err = ReadAll(c.err);
    EXPECT_NE(err.find("file system: bound the archive ./resource/gd_PC/sample.cpk"), std::string::npos) << err;
    EXPECT_EQ(err.find("cannot play the movie"), std::string::npos) << err;
    const std::vector<int> shown = movieprobe::ProbedPictures(err);
    ASSERT_FALSE(shown.empty()) << "the probe saw no movie";
    ASSERT_GE(shown.back(), 10) << "pictures shown";
    // Every picture shown is one of the movie's (40 dB or better; its neighbours
    // differ by far more), later than the one before.
    int previous = -1;
    for (int n = 1; n <= shown.back(); ++n) {
        const movieprobe::Picture got = Picture(n);
        ASSERT_EQ(got.width, kW) << n;
        ASSERT_EQ(got.height, kH) << n;
        int match = previous + 1;
        while (match < kN && movieprobe::ChannelPsnr(got.rgb, reference[match]) < 40.0) ++match;
        ASSERT_LT(match, kN) << "picture " << n << " is none of the movie's after " << previous;
        previous = match;
    }

    // Without the archive: the name is no file of the data folder.
    fs::remove_all(probe_);
    fs::create_directories(probe_);
    Child plain = Start({Program()}, game_, MovieEnv(AfterLogos(20), "movie:cpkmovie.sfd:5", false), "no-cpk");
    ASSERT_EQ(Wait(plain, 120), 0) << ReadAll(plain.err);
    const std::string plainErr = ReadAll(plain.err);
    EXPECT_NE(plainErr.find("front end: cannot play the movie ./resource/gd_PC/cpkmovie.sfd"), std::string::npos)
        << plainErr;
    EXPECT_EQ(plainErr.find("file system:"), std::string::npos) << plainErr;
    EXPECT_TRUE(movieprobe::ProbedPictures(plainErr).empty());
}

// The sums the probe gave the distinct pictures of a run, in order.
std::vector<std::string> PeripheryPictureSums(const std::string& err) {
    std::vector<std::string> sums;
    const std::string key = "movie probe: frame ";
    for (size_t at = err.find(key); at != std::string::npos; at = err.find(key, at + 1)) {
        unsigned frame = 0, picture = 0;
        char sum[16] = {};
        if (std::sscanf(err.c_str() + at, "movie probe: frame %u picture %u sum=%15[0-9A-Fa-f]", &frame, &picture,
                        sum) == 3 &&
            picture == sums.size() + 1)
            sums.push_back(sum);
    }
    return sums;
}

// "KORVALE_MOVIE_EIGHTH=1": "blocks.sfd" shows as 40 x 30 pictures, each texel
// the builder's level of one 8 x 8 block (grey by the studio-range equations,
// within 2 levels), its groups of pictures in order.
TEST_F(MoviePeripheryTest, AnEighthSizeMovieShowsEachBlockLevelOnce) {
    ASSERT_TRUE(HasMovie(fixture::kBlocksMovieName));
    constexpr int kW = fixture::kBlocksMovieWidth / 8, kH = fixture::kBlocksMovieHeight / 8;
    std::vector<std::vector<uint8_t>> groups;
    for (int g = 0; g < fixture::kBlocksMovieGroups; ++g) {
        std::vector<uint8_t> yuv(kW * kH + 2 * (kW / 2) * (kH / 2), 128);
        for (int y = 0; y < kH; ++y)
            for (int x = 0; x < kW; ++x) yuv[y * kW + x] = fixture::BlocksMovieLevel(g, x, y);
        groups.push_back(movieprobe::StudioRgb(yuv.data(), kW, kH));
    }
    // The movie lasts 32 pictures (about 1.1 s) from the script's frame 5.
    const std::string frames = AfterLogos(120);
    std::vector<Env> env = MovieEnv(frames, "movie:blocks.sfd:5", true);
    env.push_back({"KORVALE_MOVIE_EIGHTH", true, "1"});
    Child c = Start({Program()}, game_, env, "eighth");
    ASSERT_EQ(Wait(c, 120), 0) << ReadAll(c.err);
    EXPECT_EQ(ReadAll(c.out).rfind("window=0 frames=" + frames + " blocks=0 ", 0), 0u) << ReadAll(c.out);
    const std::vector<int> shown = movieprobe::ProbedPictures(ReadAll(c.err));
    ASSERT_FALSE(shown.empty()) << "the probe saw no movie";
    int previous = -1;
    for (int n = 1; n <= shown.back(); ++n) {
        const movieprobe::Picture got = Picture(n);
        ASSERT_EQ(got.width, kW) << n;
        ASSERT_EQ(got.height, kH) << n;
        int group = -1;
        for (int g = 0; g < fixture::kBlocksMovieGroups && group < 0; ++g) {
            int worst = 0;
            for (size_t i = 0; i < got.rgb.size(); ++i) worst = std::max(worst, std::abs(got.rgb[i] - groups[g][i]));
            if (worst <= 2) group = g;
        }
        EXPECT_GT(group, previous) << "picture " << n << " is no later group's levels";
        previous = std::max(previous, group);
    }
    // At the game's own speed every group is shown.
    if (NativeSpeed()) EXPECT_EQ(shown.back(), fixture::kBlocksMovieGroups);
}

// "KORVALE_PROCESSORS": "loop.sfd" (a slice start code on every macroblock row)
// decoded on the decoding thread alone and with its rows spread over three
// workers shows the same pictures, bit for bit.
TEST_F(MoviePeripheryTest, TheDecodersWorkersShowTheSamePicturesAsOneThread) {
    if (!HasMovie(fixture::kLoopMovieName)) GTEST_SKIP() << "no ffmpeg: no loop movie";
    if (!NativeSpeed()) GTEST_SKIP() << "needs a run at the game's own speed: every picture shown";
    // One pass of 3.003 s from the script's frame 5, and some more.
    const std::string frames = AfterLogos(200);
    std::vector<std::string> sums[2];
    std::string reports[2];
    const char* const processors[2] = {"1", "4"};
    // The pass from its second picture (the texture shows once it holds two).
    const size_t whole = static_cast<size_t>(fixture::kLoopMovieFrames - 1);
    for (int run = 0; run < 2; ++run) {
        // A frame drawn late on a loaded machine skips a picture on the screen
        // however the pictures were decoded: such a run is tried again, up to
        // three times, so that two whole passes are compared.
        for (int attempt = 0; attempt < 3 && sums[run].size() != whole; ++attempt) {
            std::vector<Env> env = MovieEnv(frames, "movie:loop.sfd:5", true);
            env.push_back({"KORVALE_PROCESSORS", true, processors[run]});
            Child c = Start({Program()}, game_, env,
                            std::string("processors") + processors[run] + "-" + std::to_string(attempt));
            ASSERT_EQ(Wait(c, 120), 0) << ReadAll(c.err);
            reports[run] = ReadAll(c.out);
            EXPECT_EQ(reports[run].rfind("window=0 frames=" + frames + " blocks=0 ", 0), 0u) << reports[run];
            sums[run] = PeripheryPictureSums(ReadAll(c.err));
        }
    }
    EXPECT_EQ(sums[0].size(), whole);
    EXPECT_EQ(sums[1], sums[0]);
    // The decoder's processor count changes nothing else of the run.
    EXPECT_EQ(reports[1], reports[0]);
}

}  // namespace
