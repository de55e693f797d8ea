// Cut-scene movies as a user sees them: the built program and the fixture
// builder run as separate processes (KORVALE_TEST_PROGRAM, KORVALE_FIXTURE_PROGRAM)
// on a fresh sample tree, headless and paced, with the movie probe on. The
// movie event 400 ("event:400") fills the screen with e0400_m.sfd; story 1's
// opening event shows its effect movie over the black of its third cut. The
// pictures the probe takes (one pixel per texel) are checked against ffmpeg's
// decode of the same video, studio range, one chroma sample per 2 x 2 pixels.
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#include "support/mpv_player.h"
#include "support/reference_decoder.h"
#include "support/temp_dir.h"
#include "tests/support/child_process.h"
#include "tests/support/movie_probe_pictures.h"
#include "tools/fixture/event_movie_writer.h"
#include "tools/fixture/sample_event.h"

namespace {

namespace fs = std::filesystem;

// The number of distinct pictures the probe saw.
// The pictures the movie player passed over: its "movie: picture N of time A/B
// shown at movie clock C/D" lines give each picture it converted with the
// picture's own time; a step of more than one picture's time (30000/1001 a
// second) between two of them passes over the pictures between (a frame came
// late and the clock, kept by the sound, had gone past them).
int PicturesThePlayerPassedOver(const std::string& err) {
    const double picture = 1001.0 / 30000.0;
    int passed = 0;
    double last = -1.0;
    const std::string key = "movie: picture ";
    for (size_t at = err.find(key); at != std::string::npos; at = err.find(key, at + 1)) {
        int n = 0;
        long long a = 0, b = 0;
        if (std::sscanf(err.c_str() + at, "movie: picture %d of time %lld/%lld", &n, &a, &b) != 3 || b <= 0) continue;
        const double time = double(a) / double(b);
        if (last >= 0.0 && time > last) passed += int(std::lround((time - last) / picture)) - 1;
        last = time;
    }
    return passed;
}

int EventMoviePicturesSeen(const std::string& err) {
    const std::vector<int> pictures = movieprobe::ProbedPictures(err);
    return pictures.empty() ? 0 : *std::max_element(pictures.begin(), pictures.end());
}

// How far a movie got: the pictures the probe saw and those the player passed
// over on its way (a loaded machine makes frames late, and the player keeps
// the movie's clock by passing over the pictures whose time has gone).
int EventMoviePicturesShownOrPassed(const std::string& err) {
    return EventMoviePicturesSeen(err) + PicturesThePlayerPassedOver(err);
}

class EventMovieProgramTest : public ::testing::Test {
protected:
    void SetUp() override {
        if (Program().empty() || Fixture().empty()) GTEST_SKIP() << "program paths not given";
        game_ = MakeTempDir("event-movie");
        runtime_ = MakeTempDir("event-movie-xdg");
        probe_ = game_ + "/probe";
        fs::create_directories(probe_);
        chmod(runtime_.c_str(), 0700);
        Child fixture = Start({Fixture(), "sample-tree", game_, "--config"}, game_, {}, "fixture");
        ASSERT_EQ(Wait(fixture, 120), 0) << ReadAll(fixture.err);
    }
    bool HasMovie(const char* name) const { return fs::is_regular_file(game_ + "/resource/gd_PC/" + name); }
    std::vector<Env> MovieEnv(const std::string& frames, const std::string& script) const {
        return {{"DISPLAY", false, ""},
                {"WAYLAND_DISPLAY", false, ""},
                {"KORVALE_HEADLESS", false, ""},
                {"KORVALE_FRAMES", true, frames},
                {"KORVALE_FRONTEND", true, script},
                {"KORVALE_EXIT_REPORT", true, "1"},
                {"KORVALE_DEBUG_OUTPUT", true, "1"},
                {"KORVALE_MOVIE_PROBE", true, probe_},
                {"KORVALE_PACE", true, "1"},
                {"XDG_RUNTIME_DIR", true, runtime_}};
    }
    // The probe's pictures 1 to count against the reference decode of the same
    // video: each is nearest to one of the movie's pictures, later in the movie
    // than the one before it (display order; a picture may be passed over while
    // the player starts, and those the player itself passed over when a frame
    // came late are not shown either), at 40 dB or better, its neighbours below
    // 25 dB. The texture shows from the movie's second picture on.
    void ExpectPicturesInOrder(const std::vector<uint8_t>& video, int w, int h, int frames, int count,
                               const std::string& err) {
        const std::vector<uint8_t> yuv = mpvtest::ReferenceDecode(video);
        const size_t size = size_t(w) * h * 3 / 2;
        ASSERT_EQ(yuv.size(), size * size_t(frames));
        std::vector<std::vector<uint8_t>> reference;
        for (int k = 0; k < frames; ++k)
            reference.push_back(movieprobe::StudioRgb(yuv.data() + size_t(k) * size, w, h));
        int previous = 0, passedOver = 0, unclear = 0;
        double worst = 99.0;
        for (int n = 1; n <= count; ++n) {
            const movieprobe::Picture got = movieprobe::ReadPicture(probe_ + "/movie-" + std::to_string(n) + ".ppm");
            ASSERT_EQ(got.width, w) << n;
            ASSERT_EQ(got.height, h) << n;
            int best = -1;
            double bestPsnr = 0.0;
            for (int k = previous + 1; k < frames && k <= previous + 3; ++k) {
                const double psnr = movieprobe::ChannelPsnr(got.rgb, reference[size_t(k)]);
                if (psnr > bestPsnr) best = k, bestPsnr = psnr;
            }
            ASSERT_GE(best, 1) << "picture " << n << " follows none of the movie's pictures after " << previous;
            passedOver += best - previous - 1;
            worst = std::min(worst, bestPsnr);
            double nearest = movieprobe::ChannelPsnr(got.rgb, reference[size_t(best - 1)], true);
            if (best + 1 < frames)
                nearest = std::max(nearest, movieprobe::ChannelPsnr(got.rgb, reference[size_t(best + 1)], true));
            if ((bestPsnr < 40.0 || nearest >= 25.0) && unclear++ < 5)
                ADD_FAILURE() << "picture " << n << ": " << bestPsnr << " dB, a neighbour " << nearest << " dB";
            previous = best;
        }
        EXPECT_EQ(unclear, 0) << "worst picture " << worst << " dB";
        const int playerPassedOver = PicturesThePlayerPassedOver(err);
        EXPECT_LE(passedOver, 1 + playerPassedOver) << playerPassedOver << " passed over by the player";
    }

    // The reference pictures of a movie the fixture builder makes.
    static std::vector<std::vector<uint8_t>> ReferencePictures(int w, int h, int frames) {
        std::vector<uint8_t> video;
        if (fixture::MakeEventMovie(w, h, frames, &video).file.empty()) return {};
        const std::vector<uint8_t> yuv = mpvtest::ReferenceDecode(video);
        const size_t size = size_t(w) * h * 3 / 2;
        if (yuv.size() != size * size_t(frames)) return {};
        std::vector<std::vector<uint8_t>> reference;
        for (int k = 0; k < frames; ++k)
            reference.push_back(movieprobe::StudioRgb(yuv.data() + size_t(k) * size, w, h));
        return reference;
    }

    std::string game_, runtime_, probe_;
};

// The event probe's line for the texture of a probed scene frame.
struct EventTextureLine {
    bool found = false, none = false;
    unsigned width = 0, height = 0;
    int movie = -1;
};

EventTextureLine FindEventTextureLine(const std::string& err, int frame, int entry) {
    EventTextureLine line;
    const std::string key = "event probe: event 0 frame " + std::to_string(frame) + " texture " + std::to_string(entry);
    const size_t at = err.find(key + " ");
    if (at != std::string::npos) {
        unsigned sum = 0;
        line.found = std::sscanf(err.c_str() + at + key.size(), " %ux%u movie=%d sum=%x", &line.width, &line.height,
                                 &line.movie, &sum) == 4;
    } else if (err.find(key + ": none") != std::string::npos) {
        line.found = line.none = true;
    }
    return line;
}

// The pixel of the 640 x 480 screen where a world point lands, seen from
// `eye` towards `target` (up +y) with a 60-degree horizontal field.
void ProjectEventPoint(const float* eye, const float* target, const float* p, double* sx, double* sy) {
    double f[3] = {target[0] - eye[0], target[1] - eye[1], target[2] - eye[2]};
    const double fl = std::sqrt(f[0] * f[0] + f[1] * f[1] + f[2] * f[2]);
    for (double& v : f) v /= fl;
    // right = forward x up, up' = right x forward
    double r[3] = {-f[2], 0.0, f[0]};
    const double rl = std::sqrt(r[0] * r[0] + r[2] * r[2]);
    r[0] /= rl, r[2] /= rl;
    const double u[3] = {r[1] * f[2] - r[2] * f[1], r[2] * f[0] - r[0] * f[2], r[0] * f[1] - r[1] * f[0]};
    const double d[3] = {p[0] - eye[0], p[1] - eye[1], p[2] - eye[2]};
    const double z = d[0] * f[0] + d[1] * f[1] + d[2] * f[2];
    const double x = d[0] * r[0] + d[1] * r[1] + d[2] * r[2];
    const double y = d[0] * u[0] + d[1] * u[1] + d[2] * u[2];
    const double focal = 320.0 / std::tan(30.0 * 3.14159265358979 / 180.0);
    *sx = 320.0 + focal * x / z;
    *sy = 240.0 - focal * y / z;
}

// "event:400" plays e0400_m.sfd over the whole 640 x 480 screen to its end
// (the probe sees its pictures but the first), then the event mode ends its
// queue; story 1's opening event shows its effect movie in its third cut, and
// the event plays to its last frame.
TEST_F(EventMovieProgramTest, TheMovieEventAndTheOpeningEventsEffectMovieShowTheirPictures) {
    if (!HasMovie(fixture::kSampleMovieEventFile)) GTEST_SKIP() << "no ffmpeg: no movie";
    Child c = Start({Program()}, game_, MovieEnv(AfterLogos(300), "event:400:5"), "event400");
    ASSERT_EQ(Wait(c, 240), 0) << ReadAll(c.err);
    std::string err = ReadAll(c.err);
    EXPECT_NE(err.find("event movie e0400_m.sfd: ended after "), std::string::npos) << err;
    EXPECT_GE(EventMoviePicturesShownOrPassed(err), fixture::kSampleMovieEventPictures - 3);
    fs::remove_all(probe_);
    fs::create_directories(probe_);
    Child story = Start({Program()}, game_, MovieEnv(AfterLogos(1000), "story:1"), "story1");
    ASSERT_EQ(Wait(story, 240), 0) << ReadAll(story.err);
    err = ReadAll(story.err);
    ASSERT_NE(err.find("Event 0: ended at scene frame 179.0"), std::string::npos) << err;
    EXPECT_GE(EventMoviePicturesShownOrPassed(err), fixture::kSampleEffectMoviePictures - 3);
}

// The pictures against ffmpeg's decode, on the sample tree's 853 x 480 back
// buffer: its 640 x 480 screen starts half a pixel into a column, and the
// pictures must still show texel for pixel (a rectangle left there and
// filtered shows each pixel as the mean of two texels, about 25 dB).
TEST_F(EventMovieProgramTest, TheMovieEventFillsTheScreenWithItsPicturesInOrder) {
    REQUIRE_REFERENCE_DECODER();
    if (!HasMovie(fixture::kSampleMovieEventFile)) GTEST_SKIP() << "no ffmpeg: no movie";
    std::vector<uint8_t> video;
    ASSERT_FALSE(fixture::MakeEventMovie(640, 480, fixture::kSampleMovieEventPictures, &video).file.empty());
    Child c = Start({Program()}, game_, MovieEnv(AfterLogos(300), "event:400:5"), "event400");
    ASSERT_EQ(Wait(c, 240), 0) << ReadAll(c.err);
    const std::string err = ReadAll(c.err);
    const int seen = EventMoviePicturesSeen(err);
    ExpectPicturesInOrder(video, 640, 480, fixture::kSampleMovieEventPictures, seen - 1, err);
}

TEST_F(EventMovieProgramTest, TheOpeningEventsEffectMovieShowsItsPicturesOverBlack) {
    REQUIRE_REFERENCE_DECODER();
    if (!HasMovie(fixture::kSampleEffectMovieFile)) GTEST_SKIP() << "no ffmpeg: no movie";
    std::vector<uint8_t> video;
    constexpr int kW = fixture::kSampleEffectMovieWidth, kH = fixture::kSampleEffectMovieHeight;
    constexpr int kN = fixture::kSampleEffectMoviePictures;
    ASSERT_FALSE(fixture::MakeEventMovie(kW, kH, kN, &video).file.empty());
    Child c = Start({Program()}, game_, MovieEnv(AfterLogos(1000), "story:1"), "story1");
    ASSERT_EQ(Wait(c, 240), 0) << ReadAll(c.err);
    const std::string err = ReadAll(c.err);
    const int seen = EventMoviePicturesSeen(err);
    ExpectPicturesInOrder(video, kW, kH, kN, seen - 1, err);
}

// Story 1's opening event plays its texture movie on the board (entry 1 of
// the event's texture list, the floor's colour otherwise). The event probe
// reads the entry's texture back from the GL at scene frames 10, 20 and 30:
// the player's texture each time, its texels one of the movie's pictures at
// 40 dB or better (its neighbours below 25 dB), later pictures at later
// frames; the board's centre pixel on the screen is the texels' mean at the
// board's middle (the texture filtered between the two middle columns). At
// frame 56 the movie has ended (40 pictures from frame 4): the entry holds
// its own texture again, the floor's colour, and so does the board's centre.
TEST_F(EventMovieProgramTest, TheTextureMovieShowsOnTheBoardsEntryAndItsColourComesBackAfter) {
    REQUIRE_REFERENCE_DECODER();
    if (!HasMovie(fixture::kSampleTextureMovieFile)) GTEST_SKIP() << "no ffmpeg: no movie";
    constexpr int kW = fixture::kSampleTextureMovieWidth, kH = fixture::kSampleTextureMovieHeight;
    constexpr int kN = fixture::kSampleTextureMoviePictures;
    const std::vector<std::vector<uint8_t>> reference = ReferencePictures(kW, kH, kN);
    ASSERT_EQ(reference.size(), size_t(kN));
    const std::string images = game_ + "/frames";
    fs::create_directories(images);
    std::vector<Env> env = MovieEnv(AfterLogos(1000), "story:1");
    const int entry = fixture::kSampleEventBoardEntry;
    env.push_back({"KORVALE_EVENT_PROBE", true, "10,20,30,56"});
    env.push_back({"KORVALE_EVENT_PROBE_TEXTURE", true, std::to_string(entry)});
    env.push_back({"KORVALE_EVENT_PROBE_IMAGE", true, images});
    Child c = Start({Program()}, game_, env, "story1");
    ASSERT_EQ(Wait(c, 240), 0) << ReadAll(c.err);
    const std::string err = ReadAll(c.err);
    ASSERT_NE(err.find("Event 0: ended at scene frame 179.0"), std::string::npos) << err;

    // The board's centre on the screen, seen by cut 1's camera.
    double cx = 0.0, cy = 0.0;
    ProjectEventPoint(fixture::kSampleEventEye[0], fixture::kSampleEventTarget, fixture::kSampleEventBoardCentre, &cx,
                      &cy);
    auto centrePixel = [&](int frame, uint8_t out[3]) {
        const movieprobe::Picture shot = movieprobe::ReadPicture(images + "/event-0-" + std::to_string(frame) + ".ppm");
        if (shot.height != 480 || shot.width < 640) return false;
        const int x = int(std::floor(cx + (shot.width - 640) / 2.0)), y = int(std::floor(cy));
        if (x < 0 || y < 0 || x >= shot.width || y >= shot.height) return false;
        std::copy_n(shot.rgb.data() + (size_t(y) * size_t(shot.width) + size_t(x)) * 3, 3, out);
        return true;
    };

    int previous = -1;
    for (const int frame : {10, 20, 30}) {
        SCOPED_TRACE(frame);
        const EventTextureLine line = FindEventTextureLine(err, frame, entry);
        ASSERT_TRUE(line.found) << err;
        EXPECT_EQ(line.movie, 1) << "the entry does not hold the player's texture";
        const movieprobe::Picture texels =
            movieprobe::ReadPicture(images + "/event-0-" + std::to_string(frame) + "-texture.ppm");
        ASSERT_EQ(texels.width, kW);
        ASSERT_EQ(texels.height, kH);
        int best = -1;
        double bestPsnr = 0.0;
        for (int k = 0; k < kN; ++k) {
            const double psnr = movieprobe::ChannelPsnr(texels.rgb, reference[size_t(k)]);
            if (psnr > bestPsnr) best = k, bestPsnr = psnr;
        }
        EXPECT_GE(bestPsnr, 40.0) << "picture " << best;
        if (best > 0) EXPECT_LT(movieprobe::ChannelPsnr(texels.rgb, reference[size_t(best - 1)], true), 25.0);
        if (best + 1 < kN) EXPECT_LT(movieprobe::ChannelPsnr(texels.rgb, reference[size_t(best + 1)], true), 25.0);
        EXPECT_GT(best, previous) << "a later frame shows an earlier picture";
        previous = best;
        // The board's centre: between the middle columns (159 and 160), within
        // a few rows of the middle one (the projection's rounding).
        uint8_t pixel[3];
        ASSERT_TRUE(centrePixel(frame, pixel));
        for (int ch = 0; ch < 3; ++ch) {
            double low = 255.0, high = 0.0;
            for (int row = kH / 2 - 4; row <= kH / 2 + 4; ++row) {
                const size_t at = (size_t(row) * kW + size_t(kW / 2 - 1)) * 3 + size_t(ch);
                const double mean = (texels.rgb[at] + texels.rgb[at + 3]) / 2.0;
                low = std::min(low, mean), high = std::max(high, mean);
            }
            EXPECT_GE(pixel[ch], low - 4.0) << "channel " << ch;
            EXPECT_LE(pixel[ch], high + 4.0) << "channel " << ch;
        }
    }

    const EventTextureLine after = FindEventTextureLine(err, 56, entry);
    ASSERT_TRUE(after.found) << err;
    EXPECT_FALSE(after.none);
    EXPECT_EQ(after.movie, 0);
    const movieprobe::Picture own = movieprobe::ReadPicture(images + "/event-0-56-texture.ppm");
    ASSERT_GT(own.width, 0);
    const uint8_t floor[3] = {uint8_t(fixture::kSampleEventFloorColour >> 16),
                              uint8_t(fixture::kSampleEventFloorColour >> 8),
                              uint8_t(fixture::kSampleEventFloorColour)};
    for (size_t i = 0; i < own.rgb.size(); ++i) ASSERT_EQ(own.rgb[i], floor[i % 3]) << "texel byte " << i;
    uint8_t pixel[3];
    ASSERT_TRUE(centrePixel(56, pixel));
    for (int ch = 0; ch < 3; ++ch) EXPECT_NEAR(pixel[ch], floor[ch], 2) << "channel " << ch;
}

}  // namespace
