// The iron bar's glow drawn over the sample tree's stage-13 data: while the
// rider's swing lies in the launch window a red fan shows round the bar; out
// of the window nothing is drawn. Seen from the side along the bar.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <vector>

#include "src/land/c_colli.h"
#include "src/kernel/memory.h"
#include "src/player/player.h"
#include "src/kernel/sequence.h"
#include "src/stg13/iron_bar.h"
#include "src/kernel/task.h"
#include "tests/support/sample_scene.h"

namespace {

constexpr VxVector kBar = {0.0f, 100.0f, 0.0f};
constexpr VxVector kLanding = {0.0f, 100.0f, 300.0f};  // heading 0: the bar runs along x

bool Stg13IronBarDrawInWindow(int32_t launch, int32_t swing, bool backwards) {
    const uint32_t w = uint32_t(launch - swing) & 0xFFFFu;
    return backwards ? (w >= 1 && w <= 0x5554) : (w >= 0x5557 && w <= 0xAAAA);
}

class IronBarDrawTest : public sampletest::SampleTreeScene {
protected:
    void SetUp() override {
        SampleTreeScene::SetUp();
        saved_ = PlayerWorks[0];
        StageEnded = 0;
    }
    void TearDown() override {
        FreeAllTasks();
        SweepDeferredFree(1);
        PlayerObjectWorks[0] = nullptr;
        PlayerVelocityWorks[0] = nullptr;
        PlayerTasks[0] = nullptr;
        PlayerWorks[0] = saved_;
        SampleTreeScene::TearDown();
    }
    // A rider 10 below the bar's middle, grabbed.
    Task* GrabbedBar(TaskCallback load = &ObjectIronBar) {
        Task* player = CreateTaskWithWorks(kTaskWorkObject | kTaskWorkVelocity, 1, &EmptyFunction, "player");
        static const CollisionShape body = {0, kShapeSphere, 0x70, 0, 0, {0, 0, 0}, 5, 0, 0, 0, 0, 0};
        CollisionInit(player, &body, 1, 0);
        player->objectWork->pos = {kBar.x, kBar.y - 10.0f, kBar.z};
        work_ = PlayerWork{};
        work_.physics.gravity = 0.08f;
        PlayerObjectWorks[0] = player->objectWork;
        PlayerVelocityWorks[0] = player->velocityWork;
        PlayerWorks[0] = &work_;
        PlayerTasks[0] = player;
        Task* bar = CreateTaskWithWorks(kTaskWorkObject, 2, load, "IRONBAR");
        bar->objectWork->pos = kBar;
        bar->objectWork->scale = kLanding;
        bar->objectWork->ang = {0x13, 0, 0};
        load(bar);
        if (IronBarWorkOf(bar) == nullptr) return nullptr;
        CollisionRecord* r = bar->objectWork->collision;
        r->hitCount = 1;
        r->hits[0] = {0, 0, 0, player};
        CollisionResetHitIterator();
        bar->exec(bar);
        r->hitCount = 0;
        return bar->objectWork->action == kIronBarSwinging ? bar : nullptr;
    }
    // Reddish pixels within 30 units of the bar seen from 150 along +x; the
    // brightest pixel's colour.
    int RedPixelsRoundTheBar(Task* bar, int* otherColoured, uint32_t* brightest = nullptr) {
        const VxVector eye = {kBar.x + 150.0f, kBar.y, kBar.z};
        const VxVector look = {-150.0f, 0.0f, 0.0f};
        PlaceTestCamera(eye, look);
        ClearFrame();
        bar->display(bar);
        const std::vector<uint8_t> frame = Frame();
        int x0 = 0, y0 = 0, x1 = 0, y1 = 0;
        ProjectWorldPoint(eye, look, {kBar.x, kBar.y + 30.0f, kBar.z + 30.0f}, &x0, &y0);
        ProjectWorldPoint(eye, look, {kBar.x, kBar.y - 30.0f, kBar.z - 30.0f}, &x1, &y1);
        int red = 0;
        *otherColoured = 0;
        for (int y = std::min(y0, y1); y <= std::max(y0, y1); ++y)
            for (int x = std::min(x0, x1); x <= std::max(x0, x1); ++x) {
                if (x < 0 || y < 0 || x >= 640 || y >= 480) continue;
                const uint32_t c = Pixel(frame, x, y);
                const int r = int(c >> 16 & 0xFF), g = int(c >> 8 & 0xFF), b = int(c & 0xFF);
                if (r == 0 && g == 0 && b == 0) continue;
                if (brightest != nullptr && r > int(*brightest >> 16 & 0xFF)) *brightest = c;
                if (r > 2 * g + 4 && r > b + 8) ++red;
                else ++*otherColoured;
            }
        return red;
    }
    PlayerWork work_{};
    PlayerWork* saved_ = nullptr;
};

TEST_F(IronBarDrawTest, TheGlowShowsRedOnlyInTheWindow) {
    Task* bar = GrabbedBar();
    ASSERT_NE(bar, nullptr);
    ASSERT_NE(IronBarGlowModel(13), nullptr) << "the sample tree holds the glow model";
    IronBarWork* w = IronBarWorkOf(bar);
    const bool back = bar->spare[1] != 0;
    // Out of the window first: nothing is drawn.
    int n = 0;
    while (n < 400 && Stg13IronBarDrawInWindow(w->launchAngle, w->swingAngle, back)) {
        bar->exec(bar);
        ++n;
    }
    int other = 0;
    EXPECT_EQ(RedPixelsRoundTheBar(bar, &other), 0);
    EXPECT_EQ(other, 0);
    // Into the window: a red fan.
    while (n < 800 && !Stg13IronBarDrawInWindow(w->launchAngle, w->swingAngle, back)) {
        bar->exec(bar);
        ++n;
    }
    ASSERT_TRUE(Stg13IronBarDrawInWindow(w->launchAngle, w->swingAngle, back));
    const int red = RedPixelsRoundTheBar(bar, &other);
    EXPECT_GT(red, 500);
    EXPECT_LT(other, red / 10);
}

// Stage 14's bar has no glow model in the sample tree: it draws the plain fan
// in the tint itself, LerpColor(0x30804000, 0x70FF0000, b) with b = 1 - the
// offset into the window / 21845, blended over the black frame by its alpha.
TEST_F(IronBarDrawTest, WithoutItsModelThePlainFanShowsTheTint) {
    Task* bar = GrabbedBar(&ObjectIronBar14);
    ASSERT_NE(bar, nullptr);
    ASSERT_EQ(IronBarGlowModel(14), nullptr);
    IronBarWork* w = IronBarWorkOf(bar);
    const bool back = bar->spare[1] != 0;
    int n = 0;
    while (n < 400 && Stg13IronBarDrawInWindow(w->launchAngle, w->swingAngle, back)) {
        bar->exec(bar);
        ++n;
    }
    int checked = 0;
    for (int frames = 0; frames < 400 && checked < 2; ++frames) {
        bar->exec(bar);
        if (!Stg13IronBarDrawInWindow(w->launchAngle, w->swingAngle, back)) continue;
        const uint32_t diff = uint32_t(w->launchAngle - w->swingAngle) & 0xFFFFu;
        const double offset = double(diff) - (back ? 1.0 : double(0x5557));
        const double b = 1.0 - offset / 21845.0;
        // Each channel from A to B by b; the alpha weighs it over black.
        const double alpha = (0x30 + (0x70 - 0x30) * b) / 255.0;
        const double red = (0x80 + (0xFF - 0x80) * b) * alpha, green = (0x40 + (0x00 - 0x40) * b) * alpha;
        int other = 0;
        uint32_t brightest = 0;
        const int pixels = RedPixelsRoundTheBar(bar, &other, &brightest);
        SCOPED_TRACE(testing::Message() << "b " << b << " pixel " << std::hex << brightest);
        EXPECT_GT(pixels + other, 500);
        EXPECT_NEAR(double(brightest >> 16 & 0xFF), red, 6.0);
        EXPECT_NEAR(double(brightest >> 8 & 0xFF), green, 6.0);
        EXPECT_LE(int(brightest & 0xFF), 3);
        ++checked;
    }
    EXPECT_EQ(checked, 2);
}

}  // namespace
