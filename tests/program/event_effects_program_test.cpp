// The effects of story 1's opening cut-scene as a user sees them: the built
// program and the fixture builder run as separate processes
// (KORVALE_TEST_PROGRAM, KORVALE_FIXTURE_PROGRAM) on a fresh sample tree,
// headless and paced, on a 640 x 480 window, with the event probe taking
// whole frames at chosen scene frames. Once as written, once with the screen
// sprite's and the after-image switch's cues emptied from the event's
// timeline: the sprite fades in at the top left, the after-images trail the
// box only while their switch is on, and the flag hangs above the box.
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "port/byte_order.h"
#include "support/temp_dir.h"
#include "tests/support/child_process.h"
#include "tools/fixture/prs_compress.h"
#include "tools/fixture/sample_event.h"
#include "tools/fixture/sample_event_effects.h"

namespace {

namespace fs = std::filesystem;

// The scene frames the probe takes.
constexpr int kEffectsProbeFrames[] = {5, 20, 40, 50};
constexpr const char* kEffectsProbeList = "5,20,40,50";

struct EffectsPicture {
    int width = 0, height = 0;
    std::vector<uint8_t> rgb;
    struct Rgb {
        int r = 0, g = 0, b = 0;
    };
    Rgb At(int x, int y) const {
        if (x < 0 || y < 0 || x >= width || y >= height) return {};
        const uint8_t* p = rgb.data() + (size_t(y) * size_t(width) + size_t(x)) * 3;
        return {p[0], p[1], p[2]};
    }
};

EffectsPicture ReadEffectsPicture(const std::string& path) {
    EffectsPicture p;
    const std::string bytes = ReadAll(path);
    int w = 0, h = 0, max = 0, used = 0;
    if (std::sscanf(bytes.c_str(), "P6 %d %d %d%n", &w, &h, &max, &used) != 3 || max != 255 || w <= 0 || h <= 0)
        return p;
    const size_t start = size_t(used) + 1;
    const size_t size = size_t(w) * size_t(h) * 3;
    if (bytes.size() < start + size) return p;
    p.width = w;
    p.height = h;
    p.rgb.assign(bytes.begin() + long(start), bytes.begin() + long(start + size));
    return p;
}

bool EffectsMagenta(const EffectsPicture::Rgb& c) { return c.r > c.g + 50 && c.b > c.g + 50; }

// The pixel of a world point seen from `eye` towards `target` (up +y) with a
// 60-degree horizontal field on the 640 x 480 screen.
void EffectsProject(const float* eye, const float* target, const float p[3], int* px, int* py) {
    auto unit = [](const double v[3], double out[3]) {
        const double n = std::sqrt(v[0] * v[0] + v[1] * v[1] + v[2] * v[2]);
        for (int i = 0; i < 3; ++i) out[i] = v[i] / n;
    };
    auto dot = [](const double a[3], const double b[3]) { return a[0] * b[0] + a[1] * b[1] + a[2] * b[2]; };
    const double look[3] = {target[0] - eye[0], target[1] - eye[1], target[2] - eye[2]};
    double f[3], r[3];
    unit(look, f);
    const double side[3] = {-f[2], 0.0, f[0]};  // f x (0, 1, 0)
    unit(side, r);
    const double u[3] = {r[1] * f[2] - r[2] * f[1], r[2] * f[0] - r[0] * f[2], r[0] * f[1] - r[1] * f[0]};
    const double d[3] = {p[0] - eye[0], p[1] - eye[1], p[2] - eye[2]};
    const double dist = 320.0 / std::tan(3.14159265358979 / 6.0);
    *px = int(std::lround(320.0 + dist * dot(d, r) / dot(d, f)));
    *py = int(std::lround(240.0 - dist * dot(d, u) / dot(d, f)));
}

// The box's x at a local frame of cut 1 (it crosses the floor over the cut).
float EffectsBoxX(float local) {
    const float last = float(fixture::kSampleEventCutFrames - 1);
    return -fixture::kSampleEventBoxTravel + 2.0f * fixture::kSampleEventBoxTravel * local / last;
}

template <class Take>
int EffectsCountIn(int cx, int cy, int half, Take take) {
    int n = 0;
    for (int y = std::max(0, cy - half); y < std::min(480, cy + half); ++y)
        for (int x = std::max(0, cx - half); x < std::min(640, cx + half); ++x) n += take(x, y) ? 1 : 0;
    return n;
}

class EventEffectsProgramTest : public ::testing::Test {
protected:
    void SetUp() override {
        if (Program().empty() || Fixture().empty()) GTEST_SKIP() << "program paths not given";
        game_ = MakeTempDir("event-effects");
        runtime_ = MakeTempDir("event-effects-xdg");
        chmod(runtime_.c_str(), 0700);
        Child fixture = Start({Fixture(), "sample-tree", game_, "--config"}, game_, {}, "fixture");
        ASSERT_EQ(Wait(fixture, 120), 0) << ReadAll(fixture.err);
        // A 4:3 window: the scene's picture is the 640 x 480 screen itself.
        const std::string path = game_ + "/Config/UserConfig.cfg";
        std::string config = ReadAll(path);
        const size_t at = config.find("Width=\"853\"");
        ASSERT_NE(at, std::string::npos) << config;
        config.replace(at, 11, "Width=\"640\"");
        std::ofstream(path, std::ios::binary | std::ios::trunc) << config;
    }
    // Plays story 1 with the probe writing into `folder`; the frames taken.
    std::vector<EffectsPicture> PlayStoryOne(const std::string& tag) {
        const std::string folder = game_ + "/" + tag;
        fs::create_directories(folder);
        const std::vector<Env> env = {{"DISPLAY", false, ""},
                                      {"WAYLAND_DISPLAY", false, ""},
                                      {"KORVALE_HEADLESS", false, ""},
                                      {"KORVALE_FRAMES", true, AfterLogos(1000)},
                                      {"KORVALE_FRONTEND", true, "story:1"},
                                      {"KORVALE_EXIT_REPORT", true, "1"},
                                      {"KORVALE_DEBUG_OUTPUT", true, "1"},
                                      {"KORVALE_EVENT_PROBE", true, kEffectsProbeList},
                                      {"KORVALE_EVENT_PROBE_IMAGE", true, folder},
                                      {"KORVALE_PACE", true, "1"},
                                      {"XDG_RUNTIME_DIR", true, runtime_}};
        Child c = Start({Program()}, game_, env, tag);
        EXPECT_EQ(Wait(c, 240), 0) << ReadAll(c.err);
        const std::string err = ReadAll(c.err);
        EXPECT_NE(err.find("Event 0: ended at scene frame 179.0"), std::string::npos) << err;
        std::vector<EffectsPicture> pictures;
        for (int frame : kEffectsProbeFrames) {
            char line[64];
            std::snprintf(line, sizeof line, "event probe: event 0 frame %d sum=", frame);
            EXPECT_NE(err.find(line), std::string::npos) << line;
            pictures.push_back(ReadEffectsPicture(folder + "/event-0-" + std::to_string(frame) + ".ppm"));
            EXPECT_EQ(pictures.back().width, 640) << frame;
            EXPECT_EQ(pictures.back().height, 480) << frame;
        }
        return pictures;
    }
    // Empties the screen sprite's and the after-image switch's cues of the
    // tree's event 0 (their frame words).
    void EmptyEffectCues() const {
        std::vector<uint8_t> timeline = fixture::SampleEventTimeline();
        for (size_t at : {size_t(0x09800 + 64), size_t(0x37800)}) {
            ASSERT_LT(at + 4, timeline.size());
            byte_order::WriteBe32(timeline.data() + at, 0);
        }
        const std::vector<uint8_t> packed = PrsCompress(timeline);
        std::ofstream(game_ + "/resource/gd_PC/EVENT/e0000_0.prs", std::ios::binary | std::ios::trunc)
            .write(reinterpret_cast<const char*>(packed.data()), std::streamsize(packed.size()));
    }

    std::string game_, runtime_;
};

TEST_F(EventEffectsProgramTest, StoryOnesOpeningShowsTheSpriteTheAfterImagesAndTheFlag) {
    const std::vector<EffectsPicture> with = PlayStoryOne("with");
    EmptyEffectCues();
    const std::vector<EffectsPicture> plain = PlayStoryOne("plain");
    ASSERT_EQ(with.size(), 4u);
    ASSERT_EQ(plain.size(), 4u);
    for (const EffectsPicture& p : with) ASSERT_EQ(p.width, 640);
    for (const EffectsPicture& p : plain) ASSERT_EQ(p.width, 640);
    const EffectsPicture &at5 = with[0], &at20 = with[1], &at40 = with[2], &at50 = with[3];

    // The screen sprite (from frame 10, fading in over 30): a third of the
    // floor texture's colour at frame 20, all of it at frame 50; none before,
    // none without its cue; 32 wide round its point.
    const int sx = 320 + fixture::kSampleEventSpriteOffset[0], sy = 240 + fixture::kSampleEventSpriteOffset[1];
    const uint32_t floor = fixture::kSampleEventFloorColour;
    const int fr = int((floor >> 16) & 0xFF), fg = int((floor >> 8) & 0xFF), fb = int(floor & 0xFF);
    EXPECT_NEAR(at50.At(sx, sy).r, fr, 10);
    EXPECT_NEAR(at50.At(sx, sy).g, fg, 10);
    EXPECT_NEAR(at50.At(sx, sy).b, fb, 10);
    EXPECT_NEAR(at20.At(sx, sy).b, fb / 3, 10);
    EXPECT_EQ(at5.At(sx, sy).r + at5.At(sx, sy).g + at5.At(sx, sy).b, 0);
    EXPECT_EQ(plain[3].At(sx, sy).r + plain[3].At(sx, sy).g + plain[3].At(sx, sy).b, 0);
    EXPECT_EQ(at50.At(sx + 24, sy).r + at50.At(sx + 24, sy).g + at50.At(sx + 24, sy).b, 0);

    // The after-images (their switch from frame 30 for 20 frames): round the
    // box at frame 40 the picture turns more orange than without them; at
    // frame 20 the two runs show the box alike.
    auto boxAt = [](float local, int* bx, int* by) {
        const float p[3] = {EffectsBoxX(local), 4.0f, 0.0f};
        EffectsProject(fixture::kSampleEventEye[0], fixture::kSampleEventTarget, p, bx, by);
    };
    // The board behind shows the texture movie, whose pictures follow the
    // player's own clock: the comparisons between the two runs leave it out.
    int board[4] = {640, 480, 0, 0};  // left, top, right, bottom
    for (float dx : {-1.0f, 1.0f})
        for (float dy : {-1.0f, 1.0f}) {
            const float* c = fixture::kSampleEventBoardCentre;
            const float corner[3] = {c[0] + dx * fixture::kSampleEventBoardHalf,
                                     c[1] + dy * fixture::kSampleEventBoardHalf, c[2]};
            int x = 0, y = 0;
            EffectsProject(fixture::kSampleEventEye[0], fixture::kSampleEventTarget, corner, &x, &y);
            board[0] = std::min(board[0], x - 3), board[1] = std::min(board[1], y - 3);
            board[2] = std::max(board[2], x + 3), board[3] = std::max(board[3], y + 3);
        }
    auto offBoard = [&](int x, int y) { return x < board[0] || x > board[2] || y < board[1] || y > board[3]; };
    int bx = 0, by = 0;
    boxAt(40.0f, &bx, &by);
    EXPECT_GE(EffectsCountIn(bx, by, 70,
                             [&](int x, int y) {
                                 const auto p = at40.At(x, y), q = plain[2].At(x, y);
                                 return offBoard(x, y) && (p.r - q.r) - (p.b - q.b) >= 30;
                             }),
              20);
    boxAt(20.0f, &bx, &by);
    EXPECT_EQ(EffectsCountIn(bx, by, 70,
                             [&](int x, int y) {
                                 const auto p = at20.At(x, y), q = plain[1].At(x, y);
                                 return offBoard(x, y) &&
                                        std::abs(p.r - q.r) + std::abs(p.g - q.g) + std::abs(p.b - q.b) > 12;
                             }),
              0);

    // The flag hangs above the box wherever it goes, in both runs: its
    // magenta lies round the point above the box and nowhere else but on the
    // board, which shows the texture movie's pictures.
    for (const EffectsPicture* picture : {&at5, &at40, &plain[0], &plain[2]}) {
        const float local = picture == &at5 || picture == &plain[0] ? 5.0f : 40.0f;
        int fx = 0, fy = 0;
        const float flag[3] = {EffectsBoxX(local), fixture::kSampleEventFlagY, 0.0f};
        EffectsProject(fixture::kSampleEventEye[0], fixture::kSampleEventTarget, flag, &fx, &fy);
        EXPECT_GE(EffectsCountIn(fx, fy, 6, [&](int x, int y) { return EffectsMagenta(picture->At(x, y)); }), 4)
            << local << " at " << fx << "," << fy;
        boxAt(local, &bx, &by);
        auto flagged = [&](int x, int y) { return offBoard(x, y) && EffectsMagenta(picture->At(x, y)); };
        const int all = EffectsCountIn(320, 240, 320, flagged);
        EXPECT_GT(all, 0) << local;
        EXPECT_EQ(EffectsCountIn(bx, by, 60, flagged), all) << local;
    }
}

}  // namespace
