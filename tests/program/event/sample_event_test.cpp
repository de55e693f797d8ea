// Story 1's opening cut-scene, event 0 of the sample tree, played in-process
// by the event mode and drawn off-screen: the caption types itself, the box
// stands where each cut's camera shows it along its path, its shade lies on
// the floor round it, the subtitle shows below the event window's place
// without a box, the fade darkens the end, the sound listener follows the
// cameras, and the queue ends with one save and the next story step.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <map>
#include <string>
#include <utility>
#include <vector>

#include "platform/win_time.h"
#include "port/pad.h"
#include "port/shell_state.h"
#include "src/event/event_load.h"
#include "src/event/event_mode.h"
#include "src/event/event_scene.h"
#include "src/kernel/game_flow.h"
#include "src/frontend/message_window.h"
#include "src/kernel/mode.h"
#include "src/frontend/save_data.h"
#include "src/kernel/sequence.h"
#include "src/sound/sound.h"
#include "src/frontend/story.h"
#include "src/kernel/task.h"
#include "src/kernel/text_surface.h"
#include "tests/support/sample_event_scene.h"
#include "tools/fixture/sample_event.h"

namespace {

struct Rgb {
    int r, g, b;
};
Rgb Channels(uint32_t c) { return {int((c >> 16) & 0xFF), int((c >> 8) & 0xFF), int(c & 0xFF)}; }
bool Orange(uint32_t c) {
    const Rgb p = Channels(c);
    return p.r > 120 && p.r > p.g + 30 && p.g > p.b + 15;
}
int Brightness(uint32_t c) {
    const Rgb p = Channels(c);
    return p.r + p.g + p.b;
}
bool Letter(uint32_t c) {
    const Rgb p = Channels(c);
    return p.r > 220 && p.g > 220 && p.b > 220;
}

class SampleEventTest : public sampletest::SampleEventScene {
protected:
    void SetUp() override {
        SampleEventScene::SetUp();
        if (HasFatalFailure()) return;
        EventLoaderState = 0;
        EventStartDelay = 3;
        nowMs_ = 5000;
        win::SetTestClock(nowMs_ * 1000000);
    }
    // The pixel where a world point of the cut's camera lands.
    static void Project(int cut, float x, float y, float z, int* px, int* py) {
        const float* eye = fixture::kSampleEventEye[cut - 1];
        const float* t = fixture::kSampleEventTarget;
        ProjectWorldPoint({eye[0], eye[1], eye[2]}, {t[0] - eye[0], t[1] - eye[1], t[2] - eye[2]}, {x, y, z}, px, py);
    }
    // The box's x at a local frame of its cut.
    static float BoxX(float local) {
        const float last = float(fixture::kSampleEventCutFrames - 1);
        return -fixture::kSampleEventBoxTravel + 2.0f * fixture::kSampleEventBoxTravel * local / last;
    }
    int64_t nowMs_ = 0;
};

TEST_F(SampleEventTest, StoryOnesEventTypesItsCaptionShowsTheBoxInBothCutsFadesAndSaves) {
    // Story 1 opens with event 0.
    int32_t count = 0;
    const StoryCommand* story = StoryTable(1, &count);
    ASSERT_NE(story, nullptr);
    ASSERT_EQ(story[0].kind, 0);
    ASSERT_EQ(story[0].event, 0);
    for (int i = 0; i < 4; ++i) EventQueue[i] = i == 0 ? 0 : -1;
    StoryNumber = 1;
    StoryStep = 0;
    const uint32_t saves = SaveCount;

    EventInit();
    std::map<int, std::vector<uint8_t>> played;  // by scene frame x 2
    std::vector<std::string> typed;              // the caption at each caption frame
    std::vector<int> captionInk;                 // light pixels of the caption's band
    std::map<int, VxVector> listener;            // the sound listener at the played frames
    int32_t result = 0;
    for (int frame = 0; frame < 800 && result == 0; ++frame) {
        nowMs_ += 16;
        win::SetTestClock(nowMs_ * 1000000);
        const int32_t state = EventState;
        ClearFrame();
        result = EventExec();
        if (state == 2) {
            typed.push_back(EventCaptionText());
            const auto picture = Frame();
            int ink = 0;
            for (int y = 200; y < 240; ++y)
                for (int x = 150; x < 520; ++x)
                    if (Brightness(Pixel(picture, x, y)) > 600) ++ink;
            captionInk.push_back(ink);
        } else if (state == 3) {
            const int key = int(SceneFrame * 2.0f + 0.5f);
            if (key == 10 || key == 60 || key == 108 || key == 140 || key == 236) {
                played[key] = Frame();
                listener[key] = SoundListeners[0];
            }
        }
    }
    ASSERT_EQ(result, 1);
    EventFree();

    // The caption: eight units typed from frame 1, one every 8 frames, the
    // whole text by frame 57, shown through frame 72, gone for 7 frames.
    ASSERT_EQ(typed.size(), 79u);
    EXPECT_EQ(typed[0], "A ");
    EXPECT_EQ(typed[8], "A NE");
    EXPECT_EQ(typed[56], fixture::kSampleEventCaption);
    EXPECT_EQ(typed[71], fixture::kSampleEventCaption);
    EXPECT_EQ(typed[72], "");
    EXPECT_GT(captionInk[0], 0);
    EXPECT_GT(captionInk[8], captionInk[0]);
    EXPECT_GT(captionInk[56], captionInk[8]);
    EXPECT_EQ(captionInk[75], 0);

    // Cut 1 at scene frame 5 (local 5): the box near its left end, not at its
    // right end; at scene frame 30 it stands in the middle.
    ASSERT_EQ(played.count(10), 1u);
    int px, py;
    Project(1, BoxX(5.0f), 4.0f, 0.0f, &px, &py);
    EXPECT_TRUE(Orange(Pixel(played[10], px, py)))
        << std::hex << Pixel(played[10], px, py) << " at " << std::dec << px << "," << py;
    Project(1, BoxX(54.0f), 4.0f, 0.0f, &px, &py);
    EXPECT_FALSE(Orange(Pixel(played[10], px, py))) << px << "," << py;
    ASSERT_EQ(played.count(60), 1u);
    Project(1, BoxX(30.0f), 4.0f, 0.0f, &px, &py);
    EXPECT_TRUE(Orange(Pixel(played[60], px, py))) << std::hex << Pixel(played[60], px, py);
    // Cut 2 from its own camera, local frame 10 (before the fade begins).
    ASSERT_EQ(played.count(140), 1u);
    Project(2, BoxX(10.0f), 4.0f, 0.0f, &px, &py);
    EXPECT_TRUE(Orange(Pixel(played[140], px, py))) << std::hex << Pixel(played[140], px, py);
    // The floor beside the box's path is lit at frame 5, and the fade from
    // frame 75 has darkened it by frame 118.
    ASSERT_EQ(played.count(236), 1u);
    Project(1, 20.0f, 0.0f, 10.0f, &px, &py);
    const int lit = Brightness(Pixel(played[10], px, py));
    Project(2, 20.0f, 0.0f, 10.0f, &px, &py);
    const int faded = Brightness(Pixel(played[236], px, py));
    EXPECT_GT(lit, 60);
    EXPECT_LT(faded, lit / 3);

    // The box's shade: its plate (2 units wider than the box each way),
    // rendered from above into a shade slot and cast by a projector light,
    // lights the floor round the box. At scene frame 5 the floor 1 unit right
    // of the box is lit so, the floor 8 units right of it is not; by frame 54
    // the box has gone 20 units on and the first point is plain floor.
    ASSERT_EQ(played.count(108), 1u);
    {
        const float x = BoxX(5.0f) + fixture::kSampleEventBoxHalf;
        int sx, sy, fx, fy;
        Project(1, x + 1.0f, 0.0f, 0.0f, &sx, &sy);
        Project(1, x + 8.0f, 0.0f, 0.0f, &fx, &fy);
        const Rgb shaded = Channels(Pixel(played[10], sx, sy));
        const Rgb plain = Channels(Pixel(played[10], fx, fy));
        const Rgb later = Channels(Pixel(played[108], sx, sy));
        EXPECT_GT(plain.b, 40) << "the floor is lit";
        EXPECT_GE(shaded.r - plain.r, 60)
            << std::hex << Pixel(played[10], sx, sy) << " over " << Pixel(played[10], fx, fy);
        EXPECT_GE(shaded.g - plain.g, 60) << std::hex << Pixel(played[10], sx, sy);
        EXPECT_GE(shaded.b - plain.b, 60) << std::hex << Pixel(played[10], sx, sy);
        EXPECT_NEAR(later.r, plain.r, 8);
        EXPECT_NEAR(later.g, plain.g, 8);
        EXPECT_NEAR(later.b, plain.b, 8);
    }

    // The subtitle (frames 20 to 50 of cut 1): what it adds to the picture
    // starts 30 units below the event window's 240 and is centred; no box
    // round it (the scene shows through where one would be); gone by frame 54.
    // Where the box and its shade stand in either frame is left out.
    {
        const std::vector<uint8_t>& on = played[60];
        const std::vector<uint8_t>& off = played[108];
        struct Area {
            int x0, y0, x1, y1;
        };
        std::vector<Area> moving;
        for (float local : {30.0f, 54.0f}) {
            const float r = fixture::kSampleEventShadeHalf * 1.42f;  // the turned plate's reach
            Area a{640, 480, -1, -1};
            for (float dx : {-r, r})
                for (float dz : {-r, r})
                    for (float y : {0.0f, fixture::kSampleEventBoxHeight}) {
                        int px, py;
                        Project(1, BoxX(local) + dx, y, dz, &px, &py);
                        a = Area{std::min(a.x0, px - 3), std::min(a.y0, py - 3), std::max(a.x1, px + 3),
                                 std::max(a.y1, py + 3)};
                    }
            moving.push_back(a);
        }
        auto isMoving = [&](int x, int y) {
            for (const Area& a : moving)
                if (x >= a.x0 && x <= a.x1 && y >= a.y0 && y <= a.y1) return true;
            return false;
        };
        int top = 480, bottom = -1, left = 640, right = -1;
        for (int y = 230; y < 400; ++y)
            for (int x = 0; x < 640; ++x) {
                if (isMoving(x, y)) continue;
                if (std::abs(Brightness(Pixel(on, x, y)) - Brightness(Pixel(off, x, y))) < 60) continue;
                top = std::min(top, y);
                bottom = std::max(bottom, y);
                left = std::min(left, x);
                right = std::max(right, x);
            }
        ASSERT_GE(bottom, 0) << "no subtitle";
        EXPECT_GE(top, 270);
        EXPECT_LE(top, 276);
        EXPECT_LE(bottom, 320);
        EXPECT_NEAR((left + right) / 2, 320, 8);
        // Its letters are white (nothing else on screen is): there are some,
        // all within the window's picture, none in either frame elsewhere.
        int letters = 0, strays = 0;
        for (int y = 230; y < 400; ++y)
            for (int x = 0; x < 640; ++x) {
                if (isMoving(x, y)) continue;
                const bool inWindow = x >= left && x <= right && y >= top && y <= bottom;
                if (Letter(Pixel(on, x, y))) ++(inWindow ? letters : strays);
                if (Letter(Pixel(off, x, y))) ++strays;
            }
        EXPECT_GT(letters, 20);
        EXPECT_EQ(strays, 0);
        // Inside the margin a box would cover, left of the window's picture
        // and above it, the picture is the same with and without the subtitle.
        const int m = kTextBoxMargin;
        for (auto [x, y] :
             {std::pair{left - m / 2, (top + bottom) / 2}, {left + 10, top - m / 2}, {right - 10, top - m / 2}}) {
            if (isMoving(x, y)) continue;
            const Rgb a = Channels(Pixel(on, x, y)), b = Channels(Pixel(off, x, y));
            EXPECT_NEAR(a.r, b.r, 8) << x << "," << y;
            EXPECT_NEAR(a.g, b.g, 8) << x << "," << y;
            EXPECT_NEAR(a.b, b.b, 8) << x << "," << y;
        }
    }

    // The sound listener stands at the camera of the cut being played, and is
    // back at the origin once the mode has ended.
    for (auto [key, cut] : {std::pair{10, 1}, {140, 2}}) {
        ASSERT_EQ(listener.count(key), 1u);
        const float* eye = fixture::kSampleEventEye[cut - 1];
        EXPECT_NEAR(listener[key].x, eye[0], 0.01f) << key;
        EXPECT_NEAR(listener[key].y, eye[1], 0.01f) << key;
        EXPECT_NEAR(listener[key].z, eye[2], 0.01f) << key;
    }
    EXPECT_EQ(SoundListeners[0].x, 0.0f);
    EXPECT_EQ(SoundListeners[0].z, 0.0f);

    // One save, then the story's next step.
    EXPECT_EQ(SaveCount, saves + 1);
    EXPECT_EQ(StoryStep, 1);
    EXPECT_EQ(StoryFlags[0], 1);
}

}  // namespace
