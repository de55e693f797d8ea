// The effects of story 1's opening cut-scene, event 0 of the sample tree,
// played in-process by the event mode and drawn off-screen: once as written,
// once with its effect cues emptied after the load. The screen sprite fades
// in at the top left; the after-images trail the box only while their switch
// is on; the flag hangs above the box wherever it goes; cut 2 shows the
// 3D sprite and the thrown models.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <map>
#include <vector>

#include "platform/crt.h"
#include "platform/win_time.h"
#include "port/pad.h"
#include "port/shell_state.h"
#include "src/event/event_effects.h"
#include "src/event/event_load.h"
#include "src/event/event_mode.h"
#include "src/event/event_scene.h"
#include "src/event/event_timeline.h"
#include "src/frontend/save_data.h"
#include "src/frontend/story.h"
#include "src/kernel/game_flow.h"
#include "src/kernel/mode.h"
#include "src/kernel/sequence.h"
#include "src/kernel/text_surface.h"
#include "src/object/common_textures.h"
#include "tests/support/sample_event_scene.h"
#include "tools/fixture/sample_event.h"
#include "tools/fixture/sample_event_effects.h"

namespace {

struct FxRgb {
    int r, g, b;
};
FxRgb FxChannels(uint32_t c) { return {int((c >> 16) & 0xFF), int((c >> 8) & 0xFF), int(c & 0xFF)}; }
bool FxMagenta(uint32_t c) {
    const FxRgb p = FxChannels(c);
    return p.r > p.g + 50 && p.b > p.g + 50;
}

// Scene frames (x 2) the runs keep.
constexpr int kFxKeys[] = {10, 40, 80, 100, 140};

class SampleEventEffectsTest : public sampletest::SampleEventScene {
protected:
    // Event 0 played through; with `plain` its effect cues (the screen sprite,
    // the 3D sprite, the after-image switch and the model effect) are
    // emptied once it has loaded. The frames at kFxKeys.
    std::map<int, std::vector<uint8_t>> Play(bool plain) {
        // The same random values in every run: the thrown models fly alike.
        crt::srand(7);
        EventLoaderState = 0;
        EventStartDelay = 3;
        for (int i = 0; i < 4; ++i) EventQueue[i] = i == 0 ? 0 : -1;
        StoryNumber = 1;
        StoryStep = 0;
        int64_t nowMs = 5000;
        std::map<int, std::vector<uint8_t>> frames;
        EventInit();
        bool emptied = false;
        int32_t result = 0;
        for (int frame = 0; frame < 800 && result == 0; ++frame) {
            nowMs += 16;
            win::SetTestClock(nowMs * 1000000);
            ClearFrame();
            result = EventExec();
            if (EventState == 3 && plain && !emptied) {
                uint8_t* t = EventTimelineBuffer();
                for (size_t at : {kTimelineScreenOffset + 64, kTimelineParticleOffset + 56, kTimelineAfterImageOffset,
                                  kTimelineModelEffectOffset + 0x20})
                    std::memset(t + at, 0, 4);
                emptied = true;
            }
            if (EventState == 3) effectListSeen_ = effectListSeen_ || LoadedEventEffectTexlist() != nullptr;
            if (EventState == 3) commonEffectsSeen_ = commonEffectsSeen_ || CommonEffectTexturesLoaded();
            const int key = int(SceneFrame * 2.0f + 0.5f);
            for (int k : kFxKeys)
                if (EventState == 3 && key == k && frames.count(k) == 0) frames[k] = Frame();
        }
        EXPECT_EQ(result, 1);
        EventFree();
        return frames;
    }
    static void Project(int cut, const VxVector& p, int* px, int* py) {
        const float* eye = fixture::kSampleEventEye[cut - 1];
        const float* t = fixture::kSampleEventTarget;
        ProjectWorldPoint({eye[0], eye[1], eye[2]}, {t[0] - eye[0], t[1] - eye[1], t[2] - eye[2]}, p, px, py);
    }
    // The box's place and its turn at a local frame of its cut.
    static float BoxX(float local) {
        const float last = float(fixture::kSampleEventCutFrames - 1);
        return -fixture::kSampleEventBoxTravel + 2.0f * fixture::kSampleEventBoxTravel * local / last;
    }
    bool effectListSeen_ = false;
    bool commonEffectsSeen_ = false;
    // The flag's centre: above the box's root, turning with it.
    static VxVector FlagCentre(float local) { return {BoxX(local), fixture::kSampleEventFlagY, 0.0f}; }
    // Pixels of a square window round (cx, cy) for which `take` holds.
    template <class Take>
    static int CountIn(int cx, int cy, int half, Take take) {
        int n = 0;
        for (int y = std::max(0, cy - half); y < std::min(480, cy + half); ++y)
            for (int x = std::max(0, cx - half); x < std::min(640, cx + half); ++x) n += take(x, y) ? 1 : 0;
        return n;
    }
};

TEST_F(SampleEventEffectsTest, TheSpriteAfterImagesFlagAndCutTwoEffectsShowInTheSampleEvent) {
    std::map<int, std::vector<uint8_t>> with = Play(false);
    std::map<int, std::vector<uint8_t>> plain = Play(true);
    for (int k : kFxKeys) {
        ASSERT_EQ(with.count(k), 1u) << k;
        ASSERT_EQ(plain.count(k), 1u) << k;
    }
    // The screen sprite (from frame 10, fading in over 30): a third of the
    // floor texture's colour at frame 20, all of it at frame 50; none before,
    // none without its cue; 32 wide round its point.
    const int sx = 320 + fixture::kSampleEventSpriteOffset[0], sy = 240 + fixture::kSampleEventSpriteOffset[1];
    const FxRgb floor = FxChannels(fixture::kSampleEventFloorColour);
    const FxRgb at20 = FxChannels(Pixel(with[40], sx, sy)), at50 = FxChannels(Pixel(with[100], sx, sy));
    EXPECT_NEAR(at50.r, floor.r, 10);
    EXPECT_NEAR(at50.g, floor.g, 10);
    EXPECT_NEAR(at50.b, floor.b, 10);
    EXPECT_NEAR(at20.b, floor.b / 3, 10);
    EXPECT_EQ(Pixel(with[10], sx, sy) & 0xFFFFFFu, 0u);
    EXPECT_EQ(Pixel(plain[100], sx, sy) & 0xFFFFFFu, 0u);
    EXPECT_EQ(Pixel(with[100], sx + 24, sy) & 0xFFFFFFu, 0u);

    // The after-images (their switch from frame 30 for 20 frames): round the
    // box at frame 40 the picture turns more orange than without them; at
    // frame 20 the two runs show the box alike.
    auto boxWindow = [&](int key, float local) {
        int bx, by;
        Project(1, {BoxX(local), 4.0f, 0.0f}, &bx, &by);
        const std::vector<uint8_t>& a = with[key];
        const std::vector<uint8_t>& b = plain[key];
        struct Counts {
            int warmer, differing;
        } c{0, 0};
        c.warmer = CountIn(bx, by, 70, [&](int x, int y) {
            const FxRgb p = FxChannels(Pixel(a, x, y)), q = FxChannels(Pixel(b, x, y));
            return (p.r - q.r) - (p.b - q.b) >= 30;
        });
        c.differing = CountIn(bx, by, 70, [&](int x, int y) {
            const FxRgb p = FxChannels(Pixel(a, x, y)), q = FxChannels(Pixel(b, x, y));
            return std::abs(p.r - q.r) + std::abs(p.g - q.g) + std::abs(p.b - q.b) > 12;
        });
        return c;
    };
    EXPECT_GE(boxWindow(80, 40.0f).warmer, 20);
    EXPECT_EQ(boxWindow(40, 20.0f).differing, 0);

    // The flag hangs above the box wherever it goes.
    for (auto [key, local] : {std::pair{10, 5.0f}, std::pair{80, 40.0f}}) {
        int fx, fy;
        Project(1, FlagCentre(local), &fx, &fy);
        const std::vector<uint8_t>& picture = with[key];
        EXPECT_GE(CountIn(fx, fy, 6, [&](int x, int y) { return FxMagenta(Pixel(picture, x, y)); }), 4)
            << key << " at " << fx << "," << fy;
        int bx, by;
        Project(1, {BoxX(local), 4.0f, 0.0f}, &bx, &by);
        const int all = CountIn(320, 240, 320, [&](int x, int y) { return FxMagenta(Pixel(picture, x, y)); });
        EXPECT_EQ(CountIn(bx, by, 60, [&](int x, int y) { return FxMagenta(Pixel(picture, x, y)); }), all) << key;
    }

    // Cut 2 at frame 70: the 3D sprite (additive, the floor texture's blue
    // more than its red) beside the box and the thrown models change the
    // picture; the plain run has neither.
    int bx, by;
    const float* eye = fixture::kSampleEventEye[1];
    const float* t = fixture::kSampleEventTarget;
    ProjectWorldPoint({eye[0], eye[1], eye[2]}, {t[0] - eye[0], t[1] - eye[1], t[2] - eye[2]},
                      {BoxX(10.0f), 4.0f, 0.0f}, &bx, &by);
    const std::vector<uint8_t>& a = with[140];
    const std::vector<uint8_t>& b = plain[140];
    EXPECT_GE(CountIn(bx, by, 60,
                      [&](int x, int y) {
                          const FxRgb p = FxChannels(Pixel(a, x, y)), q = FxChannels(Pixel(b, x, y));
                          return p.b - q.b >= 20 && p.b - q.b >= p.r - q.r;
                      }),
              5);
    EXPECT_GE(CountIn(320, 240, 320,
                      [&](int x, int y) {
                          const FxRgb p = FxChannels(Pixel(a, x, y)), q = FxChannels(Pixel(b, x, y));
                          // the yellow models
                          return p.r - q.r >= 60 && (p.g - q.g) - (p.b - q.b) >= 60;
                      }),
              5);
    sampletest::DumpPicturesWhenAsked("KORVALE_EVENT_EFFECTS_PICTURES",
                                      {&with[10], &with[40], &with[80], &with[140], &plain[80]});
}

// The thrown models wear the event effect textures the event load reads
// from the event folder ("eveff"): lit white blocks, so each channel of a
// model's pixel is its texture's channel times the same light. Without the
// pack the same models, thrown alike, wear texture 0 of the list drawn
// before them (the scene's floor texture): where a model showed yellow, each
// channel changes by the ratio of the floor texture's to the effect
// texture's. The list is gone once the event is over.
TEST_F(SampleEventEffectsTest, TheThrownModelsWearTheEventEffectTexturesAndRunWithoutThem) {
    if (CommonEffectTexturesLoaded()) ReleaseCommonEffectTextures();
    std::map<int, std::vector<uint8_t>> worn = Play(false);
    EXPECT_TRUE(effectListSeen_);
    EXPECT_EQ(LoadedEventEffectTexlist(), nullptr);
    // The common effect textures load with the event and go with it.
    EXPECT_TRUE(commonEffectsSeen_);
    EXPECT_FALSE(CommonEffectTexturesLoaded());
    tree_->Remove(std::string("resource/gd_PC/EVENT/prs/") + fixture::kEventEffectTexturePack + ".pak");
    effectListSeen_ = false;
    std::map<int, std::vector<uint8_t>> bare = Play(false);
    EXPECT_FALSE(effectListSeen_);
    std::map<int, std::vector<uint8_t>> plain = Play(true);
    ASSERT_EQ(worn.count(140), 1u);
    ASSERT_EQ(bare.count(140), 1u);
    ASSERT_EQ(plain.count(140), 1u);
    const uint8_t* eff = fixture::kSampleEventEffectRgb[0];
    const FxRgb floor = FxChannels(fixture::kSampleEventFloorColour);
    int yellow = 0, following = 0, yellowWithout = 0;
    for (int y = 0; y < 480; ++y)
        for (int x = 0; x < 640; ++x) {
            const FxRgb a = FxChannels(Pixel(worn[140], x, y)), b = FxChannels(Pixel(bare[140], x, y));
            const FxRgb q = FxChannels(Pixel(plain[140], x, y));
            if (b.r - q.r >= 60 && (b.g - q.g) - (b.b - q.b) >= 60) ++yellowWithout;
            // A model's own pixel: yellow, and not the picture of the run without models.
            if (a.r - q.r < 60 || a.r - a.b < 80 || a.g - a.b < 60) continue;
            ++yellow;
            const double light[3] = {a.r / double(eff[0]), a.g / double(eff[1]), a.b / double(eff[2])};
            const bool r = std::abs(b.r - light[0] * floor.r) <= 12, g = std::abs(b.g - light[1] * floor.g) <= 12;
            const bool bl = std::abs(b.b - light[0] * floor.b) <= 16;
            following += r && g && bl ? 1 : 0;
        }
    EXPECT_GE(yellow, 20);
    EXPECT_GE(following, yellow * 9 / 10) << following << " of " << yellow;
    EXPECT_EQ(yellowWithout, 0);
    sampletest::DumpPicturesWhenAsked("KORVALE_EVENT_EFFECTS_PICTURES", {&worn[140], &bare[140], &plain[140]});
}

}  // namespace
