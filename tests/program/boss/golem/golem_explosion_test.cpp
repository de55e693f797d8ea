// The golem's defeat explosion on the screen: two fireballs over a black
// picture, textured by a two-coloured "bombfire" (red and green columns) that
// scrolls round the balls, the inner ball at a quarter of the frame count and
// the outer one at half of it. The balls grow and fade; the task ends itself;
// without the explosion textures the balls still draw, untextured.
//
// The game draws without face culling, so each ball adds its front and its
// back. The texture's columns (red, green, green, red) are symmetric: at rest
// the back of a pixel shows the same colour as its front (the back's u is one
// minus the front's), and a scroll by half the texture width turns red into
// green and green into red on both faces.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <memory>
#include <vector>

#include "port/vx_math.h"
#include "port/vx_texlist.h"
#include "src/boss/golem/golem.h"
#include "src/boss/golem/golem_sub.h"
#include "src/boss/golem/golem_udreel.h"
#include "src/enemy/enemy.h"
#include "src/enemy/explosion/explosion.h"
#include "src/land/land.h"
#include "src/kernel/main_gc.h"
#include "src/kernel/memory.h"
#include "src/kernel/task.h"
#include "src/kernel/vx_line3d.h"
#include "src/camera/camera.h"
#include "src/kernel/game_flow.h"
#include "src/kernel/stage_session.h"
#include "tests/support/sample_scene.h"
#include "tests/support/low_object.h"
#include "tests/support/screen_scene.h"
#include "tests/support/stage_frame.h"
#include "tools/fixture/sample_stage5.h"

namespace {

constexpr uint32_t kRed = 0xFFFF0000u, kGreen = 0xFF00FF00u;
// Columns red, green, green, red; half the texture width is 127.5 units.
constexpr uint32_t kColumns[16] = {kRed, kGreen, kGreen, kRed, kRed, kGreen, kGreen, kRed,
                                   kRed, kGreen, kGreen, kRed, kRed, kGreen, kGreen, kRed};
constexpr float kDepth = 40.0f;
// Pixels per unit at depth 1: half the 640-pixel width over tan 30 degrees.
constexpr float kPixelsPerUnit = 320.0f / 0.57735027f;

int R(uint32_t c) { return int(c >> 16 & 0xFF); }
int G(uint32_t c) { return int(c >> 8 & 0xFF); }
int B(uint32_t c) { return int(c & 0xFF); }
int Sum(uint32_t c) { return R(c) + G(c) + B(c); }
bool Black(uint32_t c) { return Sum(c) < 12; }
bool Reddish(uint32_t c) { return R(c) > 90 && G(c) < R(c) / 4 && B(c) < 12; }
bool Greenish(uint32_t c) { return G(c) > 90 && R(c) < G(c) / 4 && B(c) < 12; }

class GolemExplosionScreenTest : public screentest::ScreenScene {
protected:
    void SetUp() override {
        ScreenScene::SetUp();
        InstallAllocatorTable();
        FreeAllTasks();
        savedEffects_ = EffectBuffer;
        effects_.assign(kLineGroupCount, LineGroup{});
        EffectBuffer = effects_.data();
        CurrentViewportIndex = 0;
        ActiveViewportCount = 1;
        savedList_ = ExplosionTexHolder.list;
        // Made once the device runs, so that the texture is uploaded.
        columns_ = std::make_unique<screentest::SolidTexlist>(kColumns, 0);
        ExplosionTexHolder.list = columns_->list();
    }
    void TearDown() override {
        FreeAllTasks();
        SweepDeferredFree(1);
        ExplosionTexHolder.list = savedList_;
        columns_.reset();
        EffectBuffer = savedEffects_;
        ScreenScene::TearDown();
    }
    // An explosion in front of the camera, `kDepth` away.
    static Task* Explode(float start, float end, int frames) {
        return CreateGolemExplosion({0.0f, 0.0f, -kDepth}, start, end, frames);
    }
    static void Step(Task* t, int frames) {
        for (int i = 0; i < frames; ++i) t->exec(t);
    }
    std::vector<uint8_t> Shoot(Task* t) {
        ClearFrame();
        t->sortedDisplay(t);
        return Frame();
    }
    // The last lit pixel of the centre row, counted from the centre.
    int LitHalfWidth(const std::vector<uint8_t>& frame) const {
        int last = -1;
        for (int x = 320; x < width; ++x)
            if (!Black(Pixel(frame, x, 240))) last = x - 320;
        return last;
    }

    std::unique_ptr<screentest::SolidTexlist> columns_;
    VxTexlist* savedList_ = nullptr;
    void* savedEffects_ = nullptr;
    std::vector<LineGroup> effects_;
};

// Radius 5 x 1.5 = 7.5 units, 104 pixels at 40 away.
constexpr float kBallPixels = 5.0f * 1.5f / kDepth * kPixelsPerUnit;

TEST_F(GolemExplosionScreenTest, TheBallShowsTheTexturesColoursInItsAreaAndNothingOutside) {
    Task* t = Explode(1.5f, 1.5f, 1000);
    ASSERT_NE(t, nullptr);
    const std::vector<uint8_t> frame = Shoot(t);
    int red = 0, green = 0;
    for (int y = 0; y < height; y += 4) {
        for (int x = 0; x < width; x += 4) {
            const float d = std::hypot(float(x - 320), float(y - 240));
            const uint32_t c = Pixel(frame, x, y);
            if (d < kBallPixels * 0.9f) {
                ASSERT_FALSE(Black(c)) << x << "," << y;
                EXPECT_LT(B(c), 12) << "only the texture's colours: " << x << "," << y << " " << std::hex << c;
                red += Reddish(c);
                green += Greenish(c);
            } else if (d > kBallPixels * 1.1f) {
                ASSERT_TRUE(Black(c)) << x << "," << y << " " << std::hex << c;
            }
        }
    }
    EXPECT_GT(red, 20);
    EXPECT_GT(green, 20);
}

TEST_F(GolemExplosionScreenTest, TheColoursScrollTheInnerBallAtAQuarterAndTheOuterAtHalfTheFrames) {
    Task* t = Explode(1.5f, 1.5f, 1000);
    ASSERT_NE(t, nullptr);
    const std::vector<uint8_t> start = Shoot(t);
    // Scroll of each ball in texture units at frame n: n / 4 x 8 inside,
    // n / 2 x 8 outside. Frame 32: 64 and 128 (half the width: the outer
    // ball's colours swapped); frame 64: 128 and 256 (the inner ball's swapped,
    // the outer one's whole turns); either way one ball adds red and the other
    // green where a pixel was one colour. Frame 128: 256 and 512, both at
    // whole widths: the colours are back where they started.
    struct Shot {
        int frame;
        bool mixed;
    } const shots[] = {{32, true}, {64, true}, {128, false}};
    int pure = 0;
    for (const Shot& shot : shots) {
        SCOPED_TRACE(shot.frame);
        Step(t, shot.frame - GolemExplosionWorkOf(t)->frame);
        const std::vector<uint8_t> later = Shoot(t);
        pure = 0;
        // Well inside the inner ball (0.95 of the outer one's 104 pixels,
        // less where its eight sides cut in), where both balls add.
        for (int y = 170; y <= 310; y += 5) {
            for (int x = 250; x <= 390; x += 5) {
                if (std::hypot(float(x - 320), float(y - 240)) > 0.7f * kBallPixels) continue;
                const uint32_t s = Pixel(start, x, y), l = Pixel(later, x, y);
                if (!Reddish(s) && !Greenish(s)) continue;
                ++pure;
                if (shot.mixed) {
                    EXPECT_GT(G(l), 40) << x << "," << y << " " << std::hex << s << " " << l;
                    EXPECT_GT(R(l), 40) << x << "," << y << " " << std::hex << s << " " << l;
                } else {
                    EXPECT_EQ(Reddish(l), Reddish(s)) << x << "," << y << " " << std::hex << s << " " << l;
                    EXPECT_EQ(Greenish(l), Greenish(s)) << x << "," << y << " " << std::hex << s << " " << l;
                }
            }
        }
        EXPECT_GT(pure, 10);
    }
}

TEST_F(GolemExplosionScreenTest, TheBallFacesTheCameraWhicheverWayTheViewTurns) {
    Task* t = Explode(1.5f, 1.5f, 1000);
    ASSERT_NE(t, nullptr);
    const std::vector<uint8_t> ahead = Shoot(t);
    // The view turned a quarter turn about y, the ball moved to where the
    // turned view sees it 40 ahead: p = the view's rotation transposed times
    // (0, 0, -40). The same picture, where a ball keeping its own rotation
    // would show the texture a quarter turn further round.
    ASSERT_NE(vxPushMatrix(), 0);
    VxMatrix* view = vxCurrentMatrix();
    vxRotateY(view, 0x4000);
    VxVector& p = t->objectWork->pos;
    p = {view->m[2][0] * -kDepth, view->m[2][1] * -kDepth, view->m[2][2] * -kDepth};
    ASSERT_GT(std::fabs(p.x), kDepth * 0.99f) << "the view has turned";
    const std::vector<uint8_t> turned = Shoot(t);
    vxPopMatrix();
    int lit = 0;
    for (int y = 150; y <= 330; y += 6) {
        for (int x = 230; x <= 410; x += 6) {
            const uint32_t a = Pixel(ahead, x, y), b = Pixel(turned, x, y);
            lit += !Black(a);
            EXPECT_TRUE(screentest::NearColor(a, b, 12)) << x << "," << y << " " << std::hex << a << " " << b;
        }
    }
    EXPECT_GT(lit, 200);
}

TEST_F(GolemExplosionScreenTest, TheBallGrowsByItsDecayingSteps) {
    // Outer scale after n frames: 1 + (2 - 1) / 40 x (1 - 0.95^n) / 0.05; the
    // silhouette's edge on the centre row lies at the equator's vertex, 5 x
    // the scale to the side at the ball's depth.
    Task* t = Explode(1.0f, 2.0f, 40);
    ASSERT_NE(t, nullptr);
    auto edge = [](int n) {
        const float scale = 1.0f + 1.0f / 40.0f * (1.0f - std::pow(0.95f, float(n))) / 0.05f;
        return 5.0f * scale / kDepth * kPixelsPerUnit;
    };
    int previous = 0;
    for (int n : {0, 6, 20}) {
        SCOPED_TRACE(n);
        Step(t, n - GolemExplosionWorkOf(t)->frame);
        const int half = LitHalfWidth(Shoot(t));
        EXPECT_NEAR(float(half), edge(n), 3.0f);
        EXPECT_GT(half, previous);
        previous = half;
    }
}

TEST_F(GolemExplosionScreenTest, TheBallFadesWithTheSquareOfTheFramesLeft) {
    // Inner ball: alpha f times RGB f / 2; outer: alpha f / 2 times RGB f;
    // front and back of each added onto black: 2 x f x f of the texel, whose
    // red and green add up to 255 wherever the columns blend.
    Task* t = Explode(1.5f, 1.5f, 40);
    ASSERT_NE(t, nullptr);
    int previous = 1000;
    for (int n : {14, 20, 30}) {
        SCOPED_TRACE(n);
        Step(t, n - GolemExplosionWorkOf(t)->frame);
        const float f = float(40 - n) / 40.0f;
        const std::vector<uint8_t> frame = Shoot(t);
        for (const int x : {300, 320, 350}) {
            const uint32_t c = Pixel(frame, x, 240);
            EXPECT_NEAR(float(Sum(c)), 2.0f * 255.0f * f * f, 10.0f) << x << " " << std::hex << c;
        }
        const int centre = Sum(Pixel(frame, 320, 240));
        EXPECT_LT(centre, previous);
        previous = centre;
    }
}

TEST_F(GolemExplosionScreenTest, TheTaskEndsItselfAfterItsFrames) {
    Task* t = Explode(1.5f, 3.0f, 24);
    ASSERT_NE(t, nullptr);
    for (int n = 1; n < 24; ++n) {
        ExecTaskLevel(1);
        ASSERT_EQ(t->exec, &GolemExplosionExec) << n;
    }
    ExecTaskLevel(1);
    EXPECT_NE(t->exec, &GolemExplosionExec);
    SweepDeferredFree(1);
    ExecTaskLevel(1);
    EXPECT_EQ(TaskLevelHeads[1], nullptr);
}

TEST_F(GolemExplosionScreenTest, WithoutTheTexturesTheBallStillDrawsUntextured) {
    // No list at all, and the explosion's own list whose "bombfire" did not
    // load (no archive in the tree).
    lowtest::LowObject<VxTexName> missing(VxTexName{"bombfire", 0, {}});  // list entries lie below 4 GiB
    missing->entry = nullptr;
    VxTexlist unloaded = {missing.get(), 1};
    struct Case {
        const char* name;
        VxTexlist* list;
    } const cases[] = {{"no list", nullptr}, {"not loaded", &unloaded}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // A textured ball first, so that its texture is still bound when the
        // untextured one draws.
        ExplosionTexHolder.list = columns_->list();
        Task* textured = Explode(1.5f, 1.5f, 1000);
        ASSERT_NE(textured, nullptr);
        const uint32_t before = Pixel(Shoot(textured), 320, 240);
        EXPECT_FALSE(Black(before)) << std::hex << before;
        EXPECT_LT(B(before), 12) << std::hex << before;
        FreeAllTasks();
        ExplosionTexHolder.list = c.list;
        Task* t = Explode(1.5f, 1.5f, 10);
        ASSERT_NE(t, nullptr);
        Step(t, 4);
        const std::vector<uint8_t> frame = Shoot(t);
        // The material colour alone: a grey of 2 x f x f (both faces, each
        // channel alike).
        const float f = 6.0f / 10.0f;
        for (const int x : {260, 320, 380}) {
            const uint32_t col = Pixel(frame, x, 240);
            EXPECT_NEAR(float(R(col)), 2.0f * 255.0f * f * f, 8.0f) << x << " " << std::hex << col;
            EXPECT_NEAR(float(G(col)), float(R(col)), 4.0f) << x << " " << std::hex << col;
            EXPECT_NEAR(float(B(col)), float(R(col)), 4.0f) << x << " " << std::hex << col;
        }
        EXPECT_TRUE(Black(Pixel(frame, 320, 240 - int(kBallPixels * 1.2f))));
        FreeAllTasks();
    }
}

}  // namespace

namespace {

// The hero's golem arena of the sample tree: the stage loads the explosion
// textures, so the defeat explosion shows the tree's one-coloured "bombfire".
class GolemArenaExplosionTest : public sampletest::SampleTreeScene {
protected:
    void TearDown() override {
        EndStageSession();
        UnloadStageMode();
        ResetStageSession();
        FreeAllTasks();
        SampleTreeScene::TearDown();
    }
    std::vector<uint8_t> Shoot(const VxVector& eye, const VxVector& look) {
        const int32_t cameras = CameraCountInUse;
        CameraCountInUse = 0;
        std::vector<uint8_t> picture = ShootFromTestCamera(eye, look);
        CameraCountInUse = cameras;
        return picture;
    }
};

TEST_F(GolemArenaExplosionTest, TheDefeatExplosionInTheArenaShowsTheBombfireColour) {
    ASSERT_TRUE(StartStageDemo("boss_golem", 64, 0));
    stagetest::StageFrame();
    // Well above the floor, seen from the side; the explosion adds onto the
    // picture, so its colour is the picture with it less the one without it.
    const VxVector at = {0.0f, 400.0f, 0.0f}, eye = {0.0f, 400.0f, 120.0f}, look = {0.0f, 0.0f, -1.0f};
    const std::vector<uint8_t> without = Shoot(eye, look);
    Task* t = CreateGolemExplosion(at, 1.5f, 1.5f, 10);
    ASSERT_NE(t, nullptr);
    for (int i = 0; i < 6; ++i) t->exec(t);
    const std::vector<uint8_t> with = Shoot(eye, look);
    sampletest::DumpPicturesWhenAsked("KORVALE_GOLEM_EXPLOSION_PICTURE", {&without, &with});
    int px = 0, py = 0;
    ProjectWorldPoint(eye, look, at, &px, &py);
    // f = 4 / 10 (dim enough that nothing saturates over the backdrop): both
    // faces of both balls add 2 x f x f of the texel.
    const float k = 2.0f * 0.16f;
    const uint32_t texel = fixture::kSampleBombfireColour;
    const uint32_t a = Pixel(with, px, py), b = Pixel(without, px, py);
    EXPECT_NEAR(float(R(a) - R(b)), k * float(R(texel)), 10.0f) << std::hex << a << " over " << b;
    EXPECT_NEAR(float(G(a) - G(b)), k * float(G(texel)), 10.0f) << std::hex << a << " over " << b;
    EXPECT_NEAR(float(B(a) - B(b)), k * float(B(texel)), 10.0f) << std::hex << a << " over " << b;
}

}  // namespace
