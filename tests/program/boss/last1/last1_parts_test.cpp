// The parts on the boss's body points, frame by frame: a splash watcher
// sounds (two positional effects, in order, after the splash) once for each
// dip of its point below the water line and only after rising above 4.0
// again, rumbling the near player; the updraft rises 2.0 a frame to 150,
// holds there, and ends once the boss leaves its roe states; the weak point
// follows body point 2.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "src/boss/last1/last1.h"
#include "src/boss/last1/last1_body.h"
#include "src/boss/last1/last1_draw.h"
#include "src/boss/last1/last1_parts.h"
#include "src/kernel/main_gc.h"
#include "src/kernel/memory.h"
#include "src/kernel/task.h"
#include "src/kernel/world_freeze.h"
#include "src/land/c_colli.h"
#include "src/object/objects.h"
#include "src/player/player.h"
#include "src/sound/sound.h"
#include "tests/support/object_step_frame.h"

namespace last1_parts_test {

int gSplashes = 0;
std::vector<std::string>* gOrder = nullptr;
void CountingSplash(const VxVector*, const VxAngle3*, float size, float strength) {
    ++gSplashes;
    if (gOrder != nullptr) gOrder->push_back("splash");
    EXPECT_FLOAT_EQ(size, 5.8f);
    EXPECT_FLOAT_EQ(strength, 1.2f);
}

class Last1PartsTest : public ::testing::Test {
protected:
    void SetUp() override {
        frame_.Begin(0);
        savedHook_ = CommonObjectHooks[kHookWaterSurface];
        CommonObjectHooks[kHookWaterSurface] = reinterpret_cast<CommonObjectHook>(&CountingSplash);
        gSplashes = 0;
        boss_ = CreateTaskWithWorks(kTaskWorkObject, 2, &EmptyFunction, "boss");
        ASSERT_NE(boss_, nullptr);
        PlayerObjectWorks[0] = &player_;
        ResetSoundCallRecord();
    }
    void TearDown() override {
        LastBoss1Task = nullptr;
        FreeAllTasks();
        SweepDeferredFree(1);
        EXPECT_EQ(BL1UpdraftTask, nullptr);
        CommonObjectHooks[kHookWaterSurface] = savedHook_;
        PlayerObjectWorks[0] = nullptr;
        frame_.End();
    }
    static void Frame() {
        ExecAllTaskLevels();
        SweepDeferredFree(0);
        ++GlobalFrameCounter;
    }
    sampletest::ObjectStepFrame frame_;
    CommonObjectHook savedHook_ = nullptr;
    Task* boss_ = nullptr;
    ObjectWork player_{};
};

TEST_F(Last1PartsTest, TheSplashWatcherSoundsOncePerDipBelowTheWaterLine) {
    VxVector point = {0.0f, 80.0f, 100.0f};
    ASSERT_NE(CreateBL1SplashWatcher(boss_, &point, -56.0f), nullptr);
    player_.pos = {0.0f, 0.0f, 0.0f};  // 100 from the splash: the strong rumble
    // The point's heights frame by frame, the watched height 56 below them.
    struct Step {
        float pointY;
        int splashes;  // splashes so far
    } const steps[] = {
        {80.0f, 0}, {58.0f, 0},  // 2.0: above the line
        {56.5f, 1},              // 0.5: the dip
        {50.0f, 1}, {57.0f, 1},  // below, then 1.0: not yet above 4.0
        {56.2f, 1},              // 0.2: the same dip
        {60.5f, 1},              // 4.5: released
        {56.9f, 2},              // 0.9: a new dip
        {58.0f, 2},
    };
    std::vector<std::string> order;
    gOrder = &order;
    for (const Step& s : steps) {
        SCOPED_TRACE(s.pointY);
        point.y = s.pointY;
        const int before = gSplashes;
        ResetSoundCallRecord();
        Frame();
        EXPECT_EQ(gSplashes, s.splashes);
        const std::vector<std::string>& calls = SoundCallSequence();
        if (gSplashes > before) {
            // Stage effects 4 and 5 at the splash, and the rumble.
            std::vector<std::string> effects;
            for (const std::string& c : calls)
                if (c.rfind("PlaySoundEffect", 0) == 0) effects.push_back(c);
            EXPECT_EQ(effects, (std::vector<std::string>{"PlaySoundEffectAt", "PlaySoundEffectAt"}));
            ASSERT_FALSE(VibrateCallRecord().empty());
            EXPECT_EQ(VibrateCallRecord().back(), (VibrateCall{0, 5, 1, 3}));
        } else {
            for (const std::string& c : calls) EXPECT_NE(c.rfind("PlaySoundEffect", 0), 0u) << c;
        }
    }
    gOrder = nullptr;
    // A farther player (200 away) gets the weak rumble; beyond 250 none.
    for (float z : {-100.0f, -200.0f}) {
        player_.pos = {0.0f, 0.0f, z};
        point.y = 70.0f;
        Frame();
        ResetSoundCallRecord();
        point.y = 56.0f;
        Frame();
        if (z == -100.0f) {
            ASSERT_EQ(VibrateCallRecord().size(), 1u);
            EXPECT_EQ(VibrateCallRecord()[0], (VibrateCall{0, 5, 1, 1}));
        } else {
            EXPECT_TRUE(VibrateCallRecord().empty());
        }
    }
}

TEST_F(Last1PartsTest, TheUpdraftRisesTwoAFrameToOneHundredFiftyAndEndsWithTheRoe) {
    LastBoss1Task = boss_;
    boss_->objectWork->action = 9;
    Task* updraft = CreateBL1Updraft(boss_);
    ASSERT_NE(updraft, nullptr);
    EXPECT_EQ(BL1UpdraftTask, updraft);
    EXPECT_EQ(CreateBL1Updraft(boss_), nullptr);  // one at a time
    for (int n = 1; n <= 90; ++n) {
        SCOPED_TRACE(n);
        Frame();
        const float want = n * 2.0f < 150.0f ? n * 2.0f : 150.0f;
        EXPECT_FLOAT_EQ(BL1UpdraftLevel(), want);
        EXPECT_EQ(updraft->objectWork->action, n < 75 ? kBL1UpdraftRising : kBL1UpdraftHolding);
        // The wait state between volleys keeps it.
        boss_->objectWork->action = n % 2 == 0 ? 11 : 9;
    }
    // The boss leaves the roe rain: the updraft ends and its global clears.
    boss_->objectWork->action = 4;
    Frame();
    EXPECT_EQ(updraft->objectWork->action, kBL1UpdraftEnding);
    Frame();
    Frame();
    SweepDeferredFree(1);
    EXPECT_EQ(BL1UpdraftTask, nullptr);
    EXPECT_EQ(BL1UpdraftLevel(), 0.0f);
}

TEST_F(Last1PartsTest, TheWeakPointFollowsBodyPoint2) {
    LastBoss1Task = boss_;
    BL1NodePoints[2] = {12.0f, 140.0f, -30.0f};
    Task* weak = CreateBL1WeakPoint(boss_, &BL1NodePoints[2]);
    ASSERT_NE(weak, nullptr);
    Frame();
    EXPECT_EQ(weak->objectWork->pos.x, 12.0f);
    EXPECT_EQ(weak->objectWork->pos.y, 140.0f);
    BL1NodePoints[2] = {-5.0f, 120.0f, 8.0f};
    Frame();
    EXPECT_EQ(weak->objectWork->pos.x, -5.0f);
    EXPECT_EQ(weak->objectWork->pos.z, 8.0f);
    ASSERT_NE(weak->objectWork->collision, nullptr);
    // Armed: attack level 1, defence 0.
    EXPECT_EQ(weak->objectWork->collision->shapes[0].strength & 0x0F, 0x01);
    EXPECT_EQ(weak->objectWork->collision->shapes[0].a, kBL1WeakPointRadius);
}

}  // namespace last1_parts_test
