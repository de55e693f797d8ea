// The TV over the sample tree, seen in off-screen frames: its screen shows the
// toy list's texture 15 while off, 14, 13 and 12 as it warms up after a
// creature's touch, then the programme's pictures in turn, and a second touch
// puts the next programme's first picture on it. Each of the sample's screen
// textures has a hue of its own, so the picture is told by the hue seen. The
// radio-cassette's body widens as it flattens with its bounce phase.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "platform/crt.h"
#include "src/camera/camera.h"
#include "src/kernel/fade.h"
#include "src/kernel/task.h"
#include "src/land/c_colli.h"
#include "src/player/player.h"
#include "src/pomu/al_field.h"
#include "src/pomu/al_toy/al_radicase.h"
#include "src/pomu/al_toy/al_tv.h"
#include "src/pomu/al_world.h"
#include "src/pomu/pomu_mode.h"
#include "src/pomu/pomu_standins.h"
#include "tests/support/sample_scene.h"
#include "tools/fixture/sample_garden_tv.h"

namespace {

void TvDrawNoEffect(int32_t) {}

// The hue of an ARGB colour in degrees, -1 for a grey.
double TvDrawHue(uint32_t argb) {
    const double r = (argb >> 16) & 0xFF, g = (argb >> 8) & 0xFF, b = argb & 0xFF;
    const double hi = std::fmax(r, std::fmax(g, b)), lo = std::fmin(r, std::fmin(g, b));
    if (hi - lo < 40.0) return -1.0;
    double h = 0.0;
    if (hi == r) h = 60.0 * std::fmod((g - b) / (hi - lo) + 6.0, 6.0);
    else if (hi == g) h = 60.0 * ((b - r) / (hi - lo) + 2.0);
    else h = 60.0 * ((r - g) / (hi - lo) + 4.0);
    return h;
}

// The screen texture (1 to 17) whose sample colour has the nearest hue; 0
// when the pixel is grey.
int TvDrawPicture(uint32_t argb) {
    const double hue = TvDrawHue(argb);
    if (hue < 0.0) return 0;
    int best = 0;
    double nearest = 1e9;
    for (int n = 1; n <= 17; ++n) {
        double d = std::fabs(hue - TvDrawHue(fixture::SampleToyTextureColour(n)));
        d = std::fmin(d, 360.0 - d);
        if (d < nearest) {
            nearest = d;
            best = n;
        }
    }
    return nearest < 8.0 ? best : 0;
}

class TvDrawTest : public sampletest::SampleTreeScene {
protected:
    void SetUp() override {
        SampleTreeScene::SetUp();
        if (HasFatalFailure()) return;
        std::memset(GardenSaveData, 0, sizeof GardenSaveData);
        ResetGardenStandIns();
        AL_CurrentArea = AL_NextArea = AL_PreviousArea = kAreaNone;
        AL_ModeTask = nullptr;
        AL_EffectPlayer = TvDrawNoEffect;
        player_ = ObjectWork{};
        player_.pos = VxVector{0.0f, 0.0f, 500.0f};  // far from the TV
        PlayerObjectWorks[0] = &player_;
        PomuMainConstructor();  // the garden's texture lists, the toys' among them
        AL_CurrentArea = AL_NextArea = kAreaNeutralGarden;
        ALW_ClearAll();
        CollisionResetAll();
        for (const void*& o : GardenTvModelOverride) o = nullptr;
        tv_ = ALO_CreateTV(&kAt);
        ASSERT_NE(tv_, nullptr);
    }
    void TearDown() override {
        FreeObjectTasks();
        PomuMainDestructor();
        FreeAllTasks();
        CollisionResetAll();
        ALW_ClearAll();
        PlayerObjectWorks[0] = nullptr;
        AL_CurrentArea = AL_NextArea = AL_PreviousArea = kAreaNone;
        SampleTreeScene::TearDown();
    }
    // One frame: the fields (level 2), the TV (level 4), the collision pass.
    static void Frame() {
        ExecTaskLevel(2);
        ExecTaskLevel(4);
        CollisionPass();
    }
    static void Frames(int n) {
        for (int i = 0; i < n; ++i) Frame();
    }
    // A touch of the kind: a field on the TV met in one frame's pass and read
    // by the TV in the next (the touch's frame), then gone.
    void Touch(int32_t kind) {
        Task* field = AL_CreateField(kind, &kAt, 1.0f, 0);
        ASSERT_NE(field, nullptr);
        Frame();
        field->exec = EmptyFunction;
        Frame();
        FreeTask(field);
    }
    // The picture at the middle of the screen, seen from where the creatures
    // watch: the set stands turned round (y angle 0x8000), so the screen on
    // the sample model's -z face looks toward +z. The set is drawn 1.5 below
    // its point.
    int ScreenPicture() {
        const float midY = kAt.y - 1.5f + (fixture::kSampleTvScreenBottom + fixture::kSampleTvScreenTop) / 2.0f;
        const float screenZ = kAt.z - fixture::kSampleTvScreenZ;  // the half turn negates z
        const VxVector eye{kAt.x, midY, kAt.z + 14.0f};
        const VxVector look{0.0f, 0.0f, -1.0f};
        const int32_t cameras = CameraCountInUse;
        CameraCountInUse = 0;
        FadeColour = 0;
        const std::vector<uint8_t> picture = ShootFromTestCamera(eye, look, 0xFF000000u);
        sampletest::DumpPicturesWhenAsked("KORVALE_GARDEN_PICTURE", {&picture});
        CameraCountInUse = cameras;
        const uint32_t middle = PixelOfWorldPoint(picture, eye, look, {kAt.x, midY, screenZ + 0.01f});
        // Beside the screen the dark cabinet shows, and no picture.
        const uint32_t cabinet = PixelOfWorldPoint(picture, eye, look, {kAt.x + 2.3f, midY, screenZ});
        EXPECT_EQ(TvDrawPicture(cabinet), 0);
        return TvDrawPicture(middle);
    }

    static constexpr VxVector kAt = {0.0f, 1.5f, 0.0f};
    Task* tv_ = nullptr;
    ObjectWork player_{};
};

TEST_F(TvDrawTest, TheScreenShowsTheWarmUpThenTheProgrammesPictures) {
    EXPECT_EQ(ScreenPicture(), 15);
    // A seed whose first draw is below 0.3: sports.
    uint32_t seed = 1;
    for (;; ++seed) {
        crt::srand(seed);
        if (crt::Rand01() < 0.3f) break;
    }
    crt::srand(seed);
    Touch(kFieldTouch);  // frame 0
    // The frames after the touch and the pictures they show: the warm-up
    // every 6 frames from the entry on frame 1, the programme drawn on frame
    // 25, sports from frame 26 every 10 frames.
    struct Shot {
        int frame;
        int picture;
    } shots[] = {{1, 15}, {7, 14}, {13, 13}, {19, 12}, {25, 12}, {26, 1}, {35, 1}, {36, 2}, {66, 5}, {76, 1}};
    int frame = 0;
    for (const Shot& s : shots) {
        SCOPED_TRACE(s.frame);
        Frames(s.frame - frame);
        frame = s.frame;
        EXPECT_EQ(ScreenPicture(), s.picture);
    }
    // A second touch: the cartoon's first picture (6), its second 14 frames on.
    Touch(177);
    Frame();
    EXPECT_EQ(ScreenPicture(), 6);
    Frames(14);
    EXPECT_EQ(ScreenPicture(), 7);
}

// The sample radio's body is red (192, 48, 48).
bool RadioDrawRed(uint32_t argb) {
    const int r = int((argb >> 16) & 0xFF), g = int((argb >> 8) & 0xFF), b = int(argb & 0xFF);
    return r > 100 && g < 80 && b < 80;
}

TEST_F(TvDrawTest, TheRadioWidensAsItFlattensWithItsBounce) {
    FreeTask(tv_);
    tv_ = nullptr;
    Task* radio = ALO_CreateRadicase(&kAt);
    ASSERT_NE(radio, nullptr);
    radio->objectWork->ang.y = 0;  // facing +z, toward the camera
    // The body is 4 wide and 2.4 high on the radio's point lowered by 1.5;
    // the bounce phase p scales it by s = 1 + 0.05 sin(p) across and 2 - s up.
    struct Case {
        int32_t phase;
        float width, height;
    } cases[] = {{0, 4.0f, 2.4f}, {0x4000, 4.2f, 2.28f}, {0xC000, 3.8f, 2.52f}};
    const VxVector eye{kAt.x, kAt.y, kAt.z + 16.0f}, look{0.0f, 0.0f, -1.0f};
    const float front = kAt.z + 0.8f, bottom = kAt.y - 1.5f;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.phase);
        radio->objectWork->ang.x = c.phase;
        const int32_t cameras = CameraCountInUse;
        CameraCountInUse = 0;
        FadeColour = 0;
        const std::vector<uint8_t> picture = ShootFromTestCamera(eye, look, 0xFF000000u);
        CameraCountInUse = cameras;
        float left = 1e9f, right = -1e9f, top = -1e9f;
        for (float x = -3.0f; x <= 3.0f; x += 0.01f)
            if (RadioDrawRed(PixelOfWorldPoint(picture, eye, look, {kAt.x + x, bottom + 1.0f, front}))) {
                left = std::fmin(left, x);
                right = std::fmax(right, x);
            }
        for (float y = 0.0f; y <= 3.5f; y += 0.01f)
            if (RadioDrawRed(PixelOfWorldPoint(picture, eye, look, {kAt.x + 1.0f, bottom + y, front}))) top = y;
        EXPECT_NEAR(right - left, c.width, 0.06f);
        EXPECT_NEAR(top, c.height, 0.06f);
    }
}

}  // namespace
