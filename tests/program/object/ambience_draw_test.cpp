// The ambience objects in the pixels (the scene's camera at (0, 0, 5) looking
// down -z): the lens flare by the view's angle to the light, the bubbles as
// additive camera-facing quads, the burst's fading and the ripple ring.
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "port/vx_angle.h"
#include "port/vx_math.h"
#include "port/vx_texlist.h"
#include "src/camera/camera.h"
#include "src/kernel/memory.h"
#include "src/kernel/task.h"
#include "src/object/ef_water.h"
#include "src/object/o_air_bubbles.h"
#include "src/object/o_barrier.h"
#include "src/object/o_lens_flare.h"
#include "src/player/player.h"
#include "tests/support/effect_scene.h"

namespace {

constexpr uint32_t kAmbLens01 = 0xFFC03010u;    // frame 0: the flare itself
constexpr uint32_t kAmbLens03 = 0xFF002000u;    // frame 2
constexpr uint32_t kAmbPanlight = 0xFF404040u;  // frame 7: the glare
constexpr uint32_t kAmbOther = 0xFF101060u;     // the other frames
constexpr uint32_t kAmbBubble = 0xFF30A0D0u;
constexpr uint32_t kAmbRipple = 0xFF80C040u;

uint32_t AmbScaled(uint32_t c, float f) {
    uint32_t out = 0xFF000000u;
    for (int s = 0; s < 24; s += 8) {
        float v = ((c >> s) & 0xFF) * f;
        if (v > 255.0f) v = 255.0f;
        out |= static_cast<uint32_t>(v) << s;
    }
    return out;
}

class AmbienceDrawTest : public effecttest::EffectDrawScene {
protected:
    void SetUp() override {
        EffectDrawScene::SetUp();
        if (HasFatalFailure()) return;
        std::vector<effecttest::SolidTexture> lens;
        for (int i = 0; i < kLensFlareFrames; ++i) {
            uint32_t colour = kAmbOther;
            if (i == 0) colour = kAmbLens01;
            if (i == 2) colour = kAmbLens03;
            if (i == 7) colour = kAmbPanlight;
            lens.push_back({kLensFlareTextureNames[i], colour});
        }
        LoadEffectPack("amb_lens", lens, 97000);
        if (HasFatalFailure()) return;
        AssignLensFlareTextures(&list_);
        std::vector<effecttest::SolidTexture> barrier;
        for (uint32_t i = 0; i < kBarrierTextureCount; ++i)
            barrier.push_back({kBarrierTextureNames[i], i == kBarrierTexBubble ? kAmbBubble : 0xFF000000u});
        effecttest::WriteSolidPack(*tree_, kBarrierTexturePack, barrier, 97100);
        ASSERT_EQ(LoadBarrierTextures(), 1);
        effecttest::WriteSolidPack(*tree_, "objtex_water", {{"watercolumn01", kAmbRipple}}, 97200);
        ASSERT_EQ(LoadWaterObjectTextures(), 1);
        savedCamera_ = CameraStates[0];
        savedCount_ = CameraCountInUse;
        CameraStates[0] = &camera_;
        CameraCountInUse = 1;
        camera_.eye = {0.0f, 0.0f, 5.0f};
        player_.pos = {0.0f, 0.0f, 0.0f};
        PlayerObjectWorks[0] = &player_;  // the objects are in range
    }
    void TearDown() override {
        PlayerObjectWorks[0] = nullptr;
        CameraStates[0] = savedCamera_;
        CameraCountInUse = savedCount_;
        ClearLensFlareTextures();
        ReleaseBarrierTextures();
        ReleaseWaterObjectTextures();
        EffectDrawScene::TearDown();
    }
    uint32_t At(const std::vector<uint8_t>& frame, float x, float y) const {
        int px, py;
        Project(x, y, &px, &py);
        return Pixel(frame, px, py) | 0xFF000000u;
    }
    bool AllBlack(const std::vector<uint8_t>& frame) const {
        for (int y = 0; y < 480; y += 4)
            for (int x = 0; x < 640; x += 4)
                if ((Pixel(frame, x, y) & 0x00FFFFFFu) != 0) return false;
        return true;
    }
    // The camera record's yaw that makes its view direction's dot product
    // with the direction from the eye to `light` equal `c` (pitch 0).
    int32_t YawFor(const VxVector& light, float c) const {
        const float dx = light.x - camera_.eye.x, dz = light.z - camera_.eye.z;
        const float dy = light.y - camera_.eye.y;
        const float len = std::sqrt(dx * dx + dy * dy + dz * dz);
        // f = (-sin a, 0, -cos a): f . d = (-dx sin a - dz cos a) / len = c.
        const float r = std::sqrt(dx * dx + dz * dz);
        const float phase = std::atan2(-dx, -dz);
        const float a = phase + std::acos(c * len / r);
        return static_cast<int32_t>(std::lround(a * kRadiansToAngle));
    }

    CameraState camera_{};
    CameraState* savedCamera_ = nullptr;
    int32_t savedCount_ = 0;
    ObjectWork player_{};
};

// A light at 90 degrees from the camera's view direction (c = 0) draws
// nothing at all, though the picture's view has it in sight; a hair nearer
// the view direction its flare shows.
TEST_F(AmbienceDrawTest, ALightAtRightAnglesToTheViewFlaresNothing) {
    ASSERT_EQ(vxCos(0x4000), 0.0f);
    const VxVector light{0.0f, 0.5f, 0.0f};
    camera_.angleY = 0x4000;  // looking along -x: d . f = 0
    ClearFrame();
    DrawLensFlare(&light);
    EXPECT_TRUE(AllBlack(Frame()));
    camera_.angleY = 0x3F00;
    ClearFrame();
    DrawLensFlare(&light);
    const auto shown = Frame();
    EXPECT_TRUE(modeltest::Near(At(shown, 0.0f, 0.5f), kAmbLens01, 6)) << std::hex << At(shown, 0.0f, 0.5f);
    // Behind the camera nothing either.
    camera_.angleY = 0;
    const VxVector behind{0.0f, 0.0f, 50.0f};
    ClearFrame();
    DrawLensFlare(&behind);
    EXPECT_TRUE(AllBlack(Frame()));
}

// At c = 0.6 the flare (frame 0, opaque, 64 wide) sits on the light's screen
// point and the ghost rings along the line to the centre have alpha 0.
TEST_F(AmbienceDrawTest, AtSixTenthsTheFlareShowsAtTheLightWithoutGhosts) {
    const VxVector light{1.0f, 0.5f, 0.0f};
    camera_.angleY = YawFor(light, 0.6f);
    const float override[4] = {VxColorOverride[0], VxColorOverride[1], VxColorOverride[2], VxColorOverride[3]};
    ClearFrame();
    DrawLensFlare(&light);
    for (int i = 0; i < 4; ++i) EXPECT_EQ(VxColorOverride[i], override[i]) << "the override is put back";
    const auto frame = Frame();
    EXPECT_TRUE(modeltest::Near(At(frame, 1.0f, 0.5f), kAmbLens01, 6)) << std::hex << At(frame, 1.0f, 0.5f);
    int lx, ly;
    Project(1.0f, 0.5f, &lx, &ly);
    // 64 wide round the light's point: inside at 25, outside at 40.
    EXPECT_TRUE(modeltest::Near(Pixel(frame, lx + 25, ly) | 0xFF000000u, kAmbLens01, 6));
    EXPECT_TRUE(modeltest::Near(Pixel(frame, lx - 25, ly + 25) | 0xFF000000u, kAmbLens01, 6));
    EXPECT_EQ(Pixel(frame, lx + 40, ly) & 0x00FFFFFFu, 0u);
    // The ghosts' places on the line to the centre stay black.
    for (float at : {0.6f, 1.0f, 1.5f, 1.8f}) {
        const int gx = static_cast<int>(lx + at * (320 - lx)), gy = static_cast<int>(ly + at * (240 - ly));
        EXPECT_EQ(Pixel(frame, gx, gy) & 0x00FFFFFFu, 0u) << at;
    }
}

// Looking straight at the light (c = 1): the glare (frame 7, 20 times as
// large, alpha 0.9) covers the screen, and the last row (frame 2 at the
// light, scale 4 x (1 - 2 (1 - t)), t = 1.2^4, alpha 0.4 t) reaches the
// corners; nothing else does.
TEST_F(AmbienceDrawTest, LookingStraightAtTheLightTheGlareFillsTheScreen) {
    const VxVector light{0.0f, 0.0f, -100.0f};
    camera_.angleY = 0;
    ClearFrame();
    DrawLensFlare(&light);
    const auto frame = Frame();
    const float t = 1.2f * 1.2f * 1.2f * 1.2f;
    const uint32_t g = AmbScaled(kAmbPanlight, 0.9f), r = AmbScaled(kAmbLens03, 0.4f * t);
    const uint32_t want = 0xFF000000u | ((g & 0xFF0000u) + (r & 0xFF0000u)) | ((g & 0xFF00u) + (r & 0xFF00u)) |
                          ((g & 0xFFu) + (r & 0xFFu));
    EXPECT_TRUE(modeltest::Near(Pixel(frame, 40, 40) | 0xFF000000u, want, 8)) << std::hex << Pixel(frame, 40, 40);
    EXPECT_TRUE(modeltest::Near(Pixel(frame, 600, 440) | 0xFF000000u, want, 8));
}

// The stream's bubbles: quads of half width = size, the bubble texture added.
TEST_F(AmbienceDrawTest, StreamBubblesAreAdditiveQuadsOfTheirSize) {
    Task* stream = CreateTaskWithWorks(kTaskWorkObject, 2, &EmptyFunction, "BUBBLES");
    ASSERT_NE(stream, nullptr);
    stream->objectWork->scale = {0.0f, 0.0f, 2.0f};
    ObjectBubbles(stream);
    BubbleStream* s = BubbleStreamOf(stream);
    ASSERT_NE(s, nullptr);
    ASSERT_NE(s->freeList, nullptr);
    StreamBubble* e = s->freeList;
    s->freeList = e->next;
    if (s->freeList != nullptr) s->freeList->prev = nullptr;
    e->next = e->prev = nullptr;
    e->position = {0.0f, 0.0f, 0.0f};
    e->size = 1.0f;
    s->active = e;
    s->activeCount = 1;
    ClearFrame();
    DrawBubbleStream(stream);
    const auto frame = Frame();
    EXPECT_TRUE(modeltest::Near(At(frame, 0.0f, 0.0f), kAmbBubble, 6)) << std::hex << At(frame, 0.0f, 0.0f);
    EXPECT_TRUE(modeltest::Near(At(frame, 0.85f, -0.85f), kAmbBubble, 6));
    EXPECT_EQ(At(frame, 1.2f, 0.0f) & 0x00FFFFFFu, 0u);
    FreeTask(stream);
}

// The big bubble: width 2 x radius, height squashed.
TEST_F(AmbienceDrawTest, ABigBubbleIsTwiceItsRadiusWideAndSquashedInHeight) {
    Task* bubble = CreateTaskWithWorks(kTaskWorkObject | kTaskWorkAux, 2, &EmptyFunction, "bubble");
    ASSERT_NE(bubble, nullptr);
    BigBubble* b = BigBubbleOf(bubble);
    b->radius = 1.0f;
    b->squash = 0.85f;
    ClearFrame();
    DrawBigBubble(bubble);
    const auto frame = Frame();
    EXPECT_TRUE(modeltest::Near(At(frame, 0.9f, 0.0f), kAmbBubble, 6));
    EXPECT_TRUE(modeltest::Near(At(frame, 0.0f, 0.75f), kAmbBubble, 6));
    EXPECT_EQ(At(frame, 0.0f, 0.95f) & 0x00FFFFFFu, 0u);
    EXPECT_EQ(At(frame, 1.1f, 0.0f) & 0x00FFFFFFu, 0u);
    FreeTask(bubble);
}

// The burst's bubbles fade with its alpha (colour offset (1, a, a, a)).
TEST_F(AmbienceDrawTest, BurstBubblesFadeWithTheBurstsAlpha) {
    const VxVector at{0.0f, 0.0f, 0.0f};
    Task* burst = CreateBubbleBurst(&at, 100.0f);
    ASSERT_NE(burst, nullptr);
    BurstRecord* r = BubbleBurstOf(burst);
    for (BurstBubble& b : r->bubbles) {
        b.position = at;
        b.size = 0.5f;
    }
    for (float alpha : {1.0f, 0.5f}) {
        r->alpha = alpha;
        ClearFrame();
        DrawBubbleBurst(burst);
        const auto frame = Frame();
        // Four quads on one spot, each adding alpha x the texture.
        EXPECT_TRUE(modeltest::Near(At(frame, 0.0f, 0.0f), AmbScaled(kAmbBubble, 4.0f * alpha), 8))
            << std::hex << At(frame, 0.0f, 0.0f);
        EXPECT_EQ(At(frame, 0.7f, 0.0f) & 0x00FFFFFFu, 0u);
    }
    FreeTask(burst);
}

// The ripple ring seen from above: a band between 0.7 and 1.0 of ten units
// times its scale, the water-column texture times (alpha + 1), a hole inside.
TEST_F(AmbienceDrawTest, TheRippleIsARingOfTheWaterColumnTextureFadingWithItsAlpha) {
    const VxVector at{0.0f, 0.0f, 0.0f};
    Task* ripple = CreateBubbleRipple(&at, 0.0f, 0.0f, 0.2f);
    ASSERT_NE(ripple, nullptr);
    struct Case {
        float alpha, level;
    } const cases[] = {{0.5f, 1.0f}, {0.0f, 1.0f}, {-0.5f, 0.5f}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.alpha);
        BubbleRippleOf(ripple)->alpha = c.alpha;
        ClearFrame();
        vxPushMatrix();
        vxRotateX(vxCurrentMatrix(), 0x4000);  // from above: world (x, z) at (x, -z)
        DrawBubbleRipple(ripple);
        vxPopMatrix();
        const auto frame = Frame();
        const uint32_t want = AmbScaled(kAmbRipple, c.level);
        EXPECT_TRUE(modeltest::Near(At(frame, 1.7f, 0.0f), want, 8)) << std::hex << At(frame, 1.7f, 0.0f);
        EXPECT_TRUE(modeltest::Near(At(frame, 0.0f, -1.7f), want, 8));
        EXPECT_EQ(At(frame, 0.0f, 0.0f) & 0x00FFFFFFu, 0u);
        EXPECT_EQ(At(frame, 1.2f, 0.0f) & 0x00FFFFFFu, 0u);
        EXPECT_EQ(At(frame, 2.2f, 0.0f) & 0x00FFFFFFu, 0u);
    }
    FreeTask(ripple);
}

}  // namespace
