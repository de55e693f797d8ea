// The hero-side golem arena of the sample tree played in-process from the
// arena's own demo ("demo64.bin") through the game's frame step, as the
// front end's "demo:boss_golem" plays it: the golem leaves its waiting state
// and slams, a shock wave rises and a foothold sinks under the blow; a frame
// shot off-screen from high above then shows the golem in the middle, the
// ring of footholds with its two gaps, the ledge and the power gauge's blue
// fill, and an
// earlier frame shows the golem's title caption spelt out in the screen's
// upper middle. The scientist-side arena's demo opens the first weak point.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <string>
#include <vector>

#include "src/boss/common/boss_common.h"
#include "src/boss/golem/golem.h"
#include "src/boss/golem/golem_body.h"
#include "src/boss/golem/golem_foothold.h"
#include "src/boss/golem/golem_sub.h"
#include "src/boss/golem/golem_weak.h"
#include "src/camera/camera.h"
#include "src/kernel/game_flow.h"
#include "src/kernel/memory.h"
#include "src/player/player.h"
#include "src/kernel/stage_session.h"
#include "src/kernel/task.h"
#include "tests/support/render_fixture.h"
#include "tests/support/sample_scene.h"
#include "tests/support/stage_frame.h"
#include "tools/fixture/sample_boss_golem.h"

namespace {

class GolemDemoPictureTest : public sampletest::SampleTreeScene {};

int GolemDemoPictureCountShockWaves(Task* golem) {
    int n = 0;
    Task* first = golem->child;
    for (Task* t = first; t != nullptr; t = t->next == first ? nullptr : t->next)
        if (t->exec == &ShockWaveExec) ++n;
    return n;
}

bool OnScreen(int x, int y) { return x >= 0 && x < 640 && y >= 0 && y < 480; }

// The sample's earthy model colours (golem, footholds), lit: red clearly over
// blue. The pit floor below is the sample's sand colour, drawn unlit. The
// gauge's fill is the sample's blue (32, 64, 240).
bool Earthy(int r, int g, int b) { return r > 80 && r > b + 30 && g > b; }
bool GaugeBlue(int r, int g, int b) { return b > 180 && r < 90 && g < 120; }
// The ledge's grey (120, 120, 130), lit.
bool LedgeGrey(int r, int g, int b) { return r > 70 && r < 200 && std::abs(r - g) < 12 && b >= r && b - r < 30; }

// The caption's glyphs: the title textures' light grey (kGolemTitleColour)
// under the caption's white. Nothing else in the arena is this pale and grey.
bool TitleGrey(int r, int g, int b) {
    const int lo = std::min(r, std::min(g, b)), hi = std::max(r, std::max(g, b));
    return lo > 200 && hi - lo < 24;
}
// The scientist-side weak points without models of their own are plain boxes:
// blue armour until they open, a yellow mechanism after.
bool ArmourBlue(int r, int g, int b) { return b > 120 && b > r + 60 && b > g + 40; }
bool MechanismYellow(int r, int g, int b) { return r > 120 && g * 10 > r * 7 && b * 10 < r * 3; }

int CaptionGlyphs() {
    if (BossTitleTask == nullptr) return 0;
    int n = 0;
    Task* first = BossTitleTask->child;
    for (Task* t = first; t != nullptr; t = t->next == first ? nullptr : t->next)
        if (t->exec == &BossTitleGlyphExec) ++n;
    return n;
}

// The sample caption's layout on screen: six glyph places (three glyphs, a
// half-width blank, two glyphs), each followed by the spacing, the strip
// centred on the caption's x with its feet on its y.
struct GlyphPlace {
    float x0, x1;
    bool drawn;
};
std::vector<GlyphPlace> CaptionPlaces() {
    const float full = float(fixture::kGolemTitleGlyphSize), gap = float(fixture::kGolemTitleSpacing);
    const float widths[6] = {full, full, full, full / 2, full, full};
    float total = 0.0f;
    for (float w : widths) total += w + gap;
    float x = fixture::kGolemTitleX - total / 2;
    std::vector<GlyphPlace> places;
    for (int i = 0; i < 6; ++i) {
        places.push_back({x, x + widths[i], i != 3});
        x += widths[i] + gap;
    }
    return places;
}
constexpr float kCaptionTop = fixture::kGolemTitleY - float(fixture::kGolemTitleGlyphSize);

// Counts the caption's grey in the band of screen rows the caption covers.
int TitleGreyInCaptionBand(const std::vector<uint8_t>& frame) {
    int n = 0;
    for (uint32_t y = uint32_t(kCaptionTop) - 4; y < uint32_t(fixture::kGolemTitleY) + 4; ++y)
        for (uint32_t x = 0; x < 640; ++x) {
            const uint32_t c = rendertest::PixelAt(frame, 640, x, y);
            if (TitleGrey(int((c >> 16) & 0xFF), int((c >> 8) & 0xFF), int(c & 0xFF))) ++n;
        }
    return n;
}

bool AnyNear(const std::vector<uint8_t>& frame, int x, int y, int radius, bool (*is)(int, int, int)) {
    for (int dy = -radius; dy <= radius; ++dy)
        for (int dx = -radius; dx <= radius; ++dx) {
            if (!OnScreen(x + dx, y + dy)) continue;
            const uint32_t c = rendertest::PixelAt(frame, 640, uint32_t(x + dx), uint32_t(y + dy));
            if (is(int((c >> 16) & 0xFF), int((c >> 8) & 0xFF), int(c & 0xFF))) return true;
        }
    return false;
}

TEST_F(GolemDemoPictureTest, TheGolemSlamsAFootholdSinksAndTheArenaIsSeenWithItsGapsAndGauge) {
    ASSERT_TRUE(StartStageDemo("boss_golem", 64, 0));
    // The golem and its caption are made as the arena starts; the caption's
    // first glyph shows on its 45th frame (the delay override 25 plus 20),
    // the others every 25 frames (the blank, the fourth place, shows nothing),
    // and the caption ends with its glyphs after its 360 frames.
    const VxVector eye{0.0f, 1100.0f, 500.0f};
    const VxVector look{0.0f, -1100.0f, -500.0f};
    constexpr int kAllGlyphsShown = 45 + 5 * fixture::kGolemTitleDelay;  // frames
    constexpr int kCaptionShot = kAllGlyphsShown + 20;
    std::vector<std::pair<int, int>> glyphsAt;  // (frame, glyph count) where the count changes
    std::vector<uint8_t> captionPicture;
    int leftWaiting = -1, waveStep = -1, sinkStep = -1, lastCaptionFrame = -1;
    const stagetest::UndrawnFrames undrawn;  // the pictures are the test camera's
    for (int step = 0; step < fixture::kGolemHeroDemoFrames && sinkStep < 0; ++step) {
        stagetest::StageFrame();
        const GolemWork* w = GolemWorkPtr;
        ASSERT_NE(w, nullptr) << step;
        ASSERT_NE(golem::CurrentBody, nullptr) << step;
        const int frame = step + 1;
        const int glyphs = CaptionGlyphs();
        if (glyphsAt.empty() ? glyphs != 0 : glyphs != glyphsAt.back().second) glyphsAt.push_back({frame, glyphs});
        if (BossTitleTask != nullptr) lastCaptionFrame = frame;
        if (frame == kCaptionShot) {
            const int32_t cameras = CameraCountInUse;
            CameraCountInUse = 0;
            captionPicture = ShootFromTestCamera(eye, look);
            CameraCountInUse = cameras;
        }
        if (leftWaiting < 0 && w->state != 0) leftWaiting = step;
        if (waveStep < 0 && GolemDemoPictureCountShockWaves(golem::CurrentBody->task) > 0) waveStep = step;
        for (Task* f : GolemFootholds)
            if (f != nullptr && f->objectWork != nullptr && f->objectWork->pos.y < kFootholdHeight - 0.5f &&
                sinkStep < 0)
                sinkStep = step;
    }
    ASSERT_GE(leftWaiting, 0) << "the golem never left its waiting state";
    ASSERT_GE(waveStep, leftWaiting) << "no shock wave rose after it woke";
    ASSERT_GE(sinkStep, waveStep) << "no foothold sank under a blow";

    const std::vector<std::pair<int, int>> expectedGlyphs = {{45, 1}, {70, 2}, {95, 3}, {145, 4}, {170, 5}, {361, 0}};
    EXPECT_EQ(glyphsAt, expectedGlyphs);
    EXPECT_EQ(lastCaptionFrame, 360);
    ASSERT_GT(sinkStep + 1, 361) << "the sink came while the caption still showed";

    // From high above the near side of the ring, looking down at its middle.
    const int32_t cameras = CameraCountInUse;
    CameraCountInUse = 0;
    const std::vector<uint8_t> picture = ShootFromTestCamera(eye, look);
    CameraCountInUse = cameras;
    ASSERT_FALSE(captionPicture.empty());
    sampletest::DumpPicturesWhenAsked("KORVALE_GOLEM_DEMO_PICTURE", {&picture, &captionPicture});

    // The caption: each drawn glyph's place is the title grey through its
    // middle rows; the blank and the spaces between glyphs are not.
    {
        const uint32_t top = uint32_t(kCaptionTop), bottom = uint32_t(fixture::kGolemTitleY);
        for (const GlyphPlace& p : CaptionPlaces()) {
            SCOPED_TRACE("glyph place from x " + std::to_string(p.x0));
            int grey = 0, probed = 0;
            for (uint32_t y = top + 2; y < bottom - 2; y += 3)
                for (uint32_t x = uint32_t(p.x0) + 2; x < uint32_t(p.x1) - 2; x += 3) {
                    const uint32_t c = rendertest::PixelAt(captionPicture, 640, x, y);
                    ++probed;
                    if (TitleGrey(int((c >> 16) & 0xFF), int((c >> 8) & 0xFF), int(c & 0xFF))) ++grey;
                }
            if (p.drawn) EXPECT_EQ(grey, probed);
            else EXPECT_EQ(grey, 0);
            const uint32_t gapX = uint32_t(p.x1) + uint32_t(fixture::kGolemTitleSpacing) / 2;
            const uint32_t c = rendertest::PixelAt(captionPicture, 640, gapX, (top + bottom) / 2);
            EXPECT_FALSE(TitleGrey(int((c >> 16) & 0xFF), int((c >> 8) & 0xFF), int(c & 0xFF))) << gapX;
        }
        // Above and below the strip the caption leaves the picture alone.
        EXPECT_EQ(TitleGreyInCaptionBand(captionPicture),
                  5 * fixture::kGolemTitleGlyphSize * fixture::kGolemTitleGlyphSize);
        // Once the caption has ended its band holds no grey.
        EXPECT_EQ(TitleGreyInCaptionBand(picture), 0);
    }

    auto at = [&](const VxVector& p) {
        int x = 0, y = 0;
        ProjectWorldPoint(eye, look, p, &x, &y);
        return std::pair<int, int>{x, y};
    };
    // The golem stands in the middle of the ring.
    const VxVector g = golem::CurrentBody->task->objectWork->pos;
    auto [gx, gy] = at({g.x, g.y + 60.0f, g.z});
    ASSERT_TRUE(OnScreen(gx, gy));
    EXPECT_TRUE(AnyNear(picture, gx, gy, 6, &Earthy)) << "golem at " << gx << "," << gy;
    // Every standing foothold shows; the two gone ones (sectors 2 and 10) leave
    // the pit floor below showing where they would stand.
    for (int i = 0; i < kGolemSectors; ++i) {
        Task* f = GolemFootholds[i];
        ASSERT_NE(f, nullptr) << i;
        const AshibaWork* a = FootholdWorkOf(f);
        ASSERT_NE(a, nullptr) << i;
        auto [x, y] = at(f->objectWork->pos);
        SCOPED_TRACE("sector " + std::to_string(i) + " at " + std::to_string(x) + "," + std::to_string(y));
        ASSERT_TRUE(OnScreen(x, y));
        if (i == 2 || i == 10) {
            EXPECT_EQ(a->level, 3);
            const uint32_t floor = rendertest::PixelAt(picture, 640, uint32_t(x), uint32_t(y)) | 0xFF000000u;
            const uint32_t want = 0xFF000000u | uint32_t(fixture::kGolemArenaSandColour[0]) << 16 |
                                  uint32_t(fixture::kGolemArenaSandColour[1]) << 8 | fixture::kGolemArenaSandColour[2];
            EXPECT_TRUE(modeltest::Near(floor, want, 16)) << std::hex << floor << " want " << want;
        } else {
            EXPECT_LT(a->level, 3);
            EXPECT_TRUE(AnyNear(picture, x, y, 3, &Earthy));
        }
    }
    // The square ledge around the pit (the arena's land, drawn as mesh models
    // whatever drawing mode the stage before left) shows beyond the ring.
    for (const VxVector& p : {VxVector{0.0f, fixture::kGolemArenaLedgeHeight, 330.0f},
                              VxVector{-330.0f, fixture::kGolemArenaLedgeHeight, 0.0f},
                              VxVector{330.0f, fixture::kGolemArenaLedgeHeight, 0.0f}}) {
        auto [x, y] = at(p);
        ASSERT_TRUE(OnScreen(x, y));
        EXPECT_TRUE(AnyNear(picture, x, y, 2, &LedgeGrey)) << "ledge at " << x << "," << y;
    }
    // The gauge's fill, in the screen's top right, and nowhere in the arena.
    int blueTopRight = 0, blueElsewhere = 0;
    for (uint32_t y = 0; y < 480; ++y)
        for (uint32_t x = 0; x < 640; ++x) {
            const uint32_t c = rendertest::PixelAt(picture, 640, x, y);
            if (!GaugeBlue(int((c >> 16) & 0xFF), int((c >> 8) & 0xFF), int(c & 0xFF))) continue;
            if (x >= 320 && y < 120) ++blueTopRight;
            else ++blueElsewhere;
        }
    EXPECT_GT(blueTopRight, 500);
    EXPECT_EQ(blueElsewhere, 0);

    EndStageSession();
    UnloadStageMode();
    ResetStageSession();
    FreeAllTasks();
}

// The scientist-side arena from its own demo ("demo67.bin"): the scientist's
// walker stands on the ring and fires in bursts; its shots chip the golem's
// armour past 20, where the first weak point opens. Seen from in front, the
// first weak point is the armour's blue before it opens and the mechanism's
// yellow after. The caption spells out here too.
TEST_F(GolemDemoPictureTest, TheWalkerDemoChipsTheArmourPastTwenty) {
    ASSERT_TRUE(StartStageDemo("boss_golemE", 67, 7));
    // A view from in front of the first weak point (the side the walker
    // fires from), 100 units out and 20 up.
    auto view = [&](std::vector<uint8_t>* picture, int* px, int* py) {
        const VxVector p = GolemWeakPoints[0]->objectWork->pos;
        const VxVector eye{p.x, p.y + 20.0f, p.z + 100.0f};
        const VxVector look{0.0f, -20.0f, -100.0f};
        const int32_t cameras = CameraCountInUse;
        CameraCountInUse = 0;
        *picture = ShootFromTestCamera(eye, look);
        CameraCountInUse = cameras;
        ProjectWorldPoint(eye, look, p, px, py);
    };
    std::vector<uint8_t> armoured, open;
    int ax = -1, ay = -1, ox = -1, oy = -1;
    int32_t most = 0;
    int openFrame = -1, firstGlyph = -1, lastCaptionFrame = -1, chipAtOpen = -1;
    const stagetest::UndrawnFrames undrawn;  // the pictures are the test camera's
    for (int step = 0; step < fixture::kGolemWalkerDemoFrames && most <= 20; ++step) {
        stagetest::StageFrame();
        const GolemWork* w = GolemWorkPtr;
        ASSERT_NE(w, nullptr) << step;
        if (w->chipCount > most) most = w->chipCount;
        const int frame = step + 1;
        if (firstGlyph < 0 && CaptionGlyphs() > 0) firstGlyph = frame;
        if (BossTitleTask != nullptr) lastCaptionFrame = frame;
        ASSERT_NE(GolemWeakPoints[0], nullptr) << step;
        const GolemWeakWork* weak = GetGolemWeakWork(GolemWeakPoints[0]);
        ASSERT_NE(weak, nullptr) << step;
        if (armoured.empty() && w->chipCount >= 15) {
            ASSERT_EQ(weak->state, 0) << step;
            view(&armoured, &ax, &ay);
        }
        if (openFrame < 0 && weak->state == 1) {
            openFrame = frame;
            chipAtOpen = w->chipCount;
        }
    }
    EXPECT_GT(most, 20);
    EXPECT_EQ(firstGlyph, 45);
    EXPECT_EQ(lastCaptionFrame, 360);
    ASSERT_GT(openFrame, 0) << "the first weak point never opened";
    EXPECT_GE(chipAtOpen, 20);
    EXPECT_LT(chipAtOpen, 23);
    ASSERT_EQ(GetGolemWeakWork(GolemWeakPoints[0])->state, 1);
    view(&open, &ox, &oy);
    sampletest::DumpPicturesWhenAsked("KORVALE_GOLEM_WALKER_PICTURE", {&armoured, &open});

    ASSERT_FALSE(armoured.empty());
    ASSERT_TRUE(OnScreen(ax, ay) && OnScreen(ox, oy));
    EXPECT_TRUE(AnyNear(armoured, ax, ay, 3, &ArmourBlue)) << ax << "," << ay;
    EXPECT_FALSE(AnyNear(armoured, ax, ay, 3, &MechanismYellow)) << ax << "," << ay;
    EXPECT_TRUE(AnyNear(open, ox, oy, 3, &MechanismYellow)) << ox << "," << oy;
    EXPECT_FALSE(AnyNear(open, ox, oy, 3, &ArmourBlue)) << ox << "," << oy;
    EndStageSession();
    UnloadStageMode();
    ResetStageSession();
    FreeAllTasks();
}

}  // namespace
