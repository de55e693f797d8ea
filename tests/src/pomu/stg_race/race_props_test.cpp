// The race course's props: the box knocked open (a figure about one time in
// three, and only then a fright field in front of it), its lid's way open
// and shut, the crab kept within its limits, the guide figure's type from its
// x angle and the starter's cycle with the countdown, the decoration's and
// the log's range check.
#include "src/pomu/stg_race/race_props.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <vector>

#include "platform/crt.h"
#include "src/kernel/memory.h"
#include "src/kernel/task.h"
#include "src/land/c_colli.h"
#include "src/player/player.h"
#include "src/pomu/al_field.h"
#include "src/pomu/al_world.h"
#include "src/pomu/pomu_mode.h"
#include "src/pomu/stg_race/race_master.h"
#include "tests/support/level_tasks.h"
#include "tests/support/object_kernel_hooks.h"
#include "tests/support/race_contacts.h"

namespace {

class RacePropsTest : public ::testing::Test {
protected:
    void SetUp() override {
        hooks_.Install();
        FreeAllTasks();
        CollisionResetAll();
        ALW_ClearAll();
        AL_CurrentArea = AL_NextArea = kAreaRace;
        player_ = ObjectWork{};
        PlayerObjectWorks[0] = &player_;
        RaceMode = kRaceModeBeginner;
        RaceGroup = 0;
        RaceCourseIndex = 0;
    }
    void TearDown() override {
        FreeAllTasks();
        SweepDeferredFree(1);
        ALW_ClearAll();
        CollisionResetAll();
        PlayerObjectWorks[0] = nullptr;
        RaceMasterTask = nullptr;
        hooks_.Restore();
        AL_CurrentArea = AL_NextArea = kAreaNone;
    }
    // A placement of the row at the position with the x angle and scale.
    static Task* Place(TaskCallback load, VxVector at, int32_t angleX = 0, VxVector scale = {}) {
        Task* t = CreateTaskWithWorks(kTaskWorkObject, 2, load, "placement");
        if (t == nullptr) return nullptr;
        t->objectWork->pos = at;
        t->objectWork->ang.x = angleX;
        t->objectWork->scale = scale;
        t->exec(t);
        return t;
    }
    static std::vector<Task*> Frights() {
        std::vector<Task*> out;
        for (Task* f : stagetest::LiveTasks("AL_FieldExecutor"))
            if (f->objectWork->collision != nullptr && f->objectWork->collision->shapes[0].kind == kFieldStartle)
                out.push_back(f);
        return out;
    }
    ObjectWork player_{};
    sampletest::ObjectKernelHooks hooks_;
};

TEST_F(RacePropsTest, AKnockedBoxFrightensOnlyWhenItHoldsAFigure) {
    int figures = 0;
    constexpr int kBoxes = 60;
    for (int n = 0; n < kBoxes; ++n) {
        SCOPED_TRACE(n);
        Task* box = Place(ALO_RaceBox, {10.0f, 0.0f, 20.0f});
        ASSERT_NE(box, nullptr);
        box->objectWork->ang.y = 0;  // facing +z
        racetest::Thing hit(kFieldTouch);
        racetest::TouchOnce(box, &hit.task, 1);
        // The box's draw: the generator's next fraction (seeds far apart: the
        // first draws of near seeds are near).
        const uint32_t seed = uint32_t(1000 * n + 7);
        crt::srand(seed);
        const bool figure = crt::Rand01() < 0.35f;
        crt::srand(seed);
        box->exec(box);
        ASSERT_EQ(box->objectWork->action, kRaceBoxOpening);
        EXPECT_NE(box->objectWork->collision->shapes[1].flags & kShapeDisabled, 0u);
        // The lid opens 0.3 a frame: above 1 on the fourth frame.
        for (int f = 0; f < 3; ++f) box->exec(box);
        EXPECT_TRUE(Frights().empty());
        box->exec(box);
        const std::vector<Task*> frights = Frights();
        if (figure) {
            ASSERT_EQ(frights.size(), 1u);
            const ObjectWork* at = frights[0]->objectWork;
            EXPECT_NEAR(at->pos.x, 10.0f, 1e-5f);
            EXPECT_NEAR(at->pos.y, 1.0f, 1e-5f);
            EXPECT_NEAR(at->pos.z, 22.0f, 1e-5f);
            EXPECT_FLOAT_EQ(frights[0]->objectWork->collision->shapes[0].a, 2.0f);
        } else {
            EXPECT_TRUE(frights.empty());
        }
        figures += figure ? 1 : 0;
        FreeAllTasks();
        SweepDeferredFree(1);
    }
    EXPECT_GT(figures, 8);
    EXPECT_LT(figures, 35);
}

TEST_F(RacePropsTest, TheBoxOpensToTheLastLidFrameAndShutsAgainForTheNextHit) {
    // Seed 1's first fraction is below 0.35: a figure comes out.
    crt::srand(1);
    ASSERT_LT(crt::Rand01(), 0.35f);
    crt::srand(1);
    Task* box = Place(ALO_RaceBox, {0.0f, 0.0f, 0.0f});
    racetest::Thing hit(kFieldTouch);
    racetest::TouchOnce(box, &hit.task, 1);
    box->exec(box);
    int frames = 0;
    while (box->objectWork->action == kRaceBoxOpening && frames < 100) {
        box->exec(box);
        ++frames;
    }
    ASSERT_EQ(box->objectWork->action, kRaceBoxOpen);
    EXPECT_GE(frames, 79);  // 24 / 0.3 = 80 frames
    EXPECT_LE(frames, 81);
    EXPECT_FLOAT_EQ(box->objectWork->scale.x, 24.0f);
    for (int f = 0; f < 61; ++f) box->exec(box);
    EXPECT_EQ(box->objectWork->action, kRaceBoxClosing);
    // The figure's spring has settled near its height 5 by now.
    const float height = box->objectWork->scale.y;
    EXPECT_NEAR(height, 5.0f, 0.5f);
    for (int f = 0; f < 260 && box->objectWork->action == kRaceBoxClosing; ++f) box->exec(box);
    EXPECT_EQ(box->objectWork->action, kRaceBoxClosed);
    EXPECT_EQ(box->objectWork->scale.x, 0.0f);
    EXPECT_EQ(box->objectWork->scale.y, 0.0f);
    EXPECT_EQ(box->objectWork->scale.z, 0.0f);
    EXPECT_EQ(box->objectWork->collision->shapes[1].flags & kShapeDisabled, 0u);
}

TEST_F(RacePropsTest, ACrabStaysWithinItsLimits) {
    struct Case {
        float left, right;  // scale x and y
    };
    const Case cases[] = {{3.0f, 2.0f}, {0.0f, 5.0f}, {0.0f, 0.0f}};
    for (const Case& k : cases) {
        SCOPED_TRACE(k.left * 10.0f + k.right);
        crt::srand(3);
        Task* crab = Place(ALO_RaceKani, {100.0f, 5.0f, -50.0f}, 0, {k.left, k.right, 0.0f});
        ASSERT_NE(crab, nullptr);
        float lowest = 0.0f;
        float highest = 0.0f;
        for (int f = 0; f < 20000; ++f) {
            crab->exec(crab);
            lowest = std::fmin(lowest, crab->objectWork->scale.z);
            highest = std::fmax(highest, crab->objectWork->scale.z);
        }
        EXPECT_GE(lowest, -k.left);
        EXPECT_LE(highest, k.right);
        // It does walk to each open side.
        if (k.left > 0.0f) {
            EXPECT_LT(lowest, -k.left + 0.5f);
        }
        if (k.right > 0.0f) {
            EXPECT_GT(highest, k.right - 0.5f);
        }
        // The shape goes with it: at the place plus the offset (no turn).
        const CollisionShape& s = crab->objectWork->collision->shapes[0];
        EXPECT_FLOAT_EQ(s.centre.x, 100.0f + crab->objectWork->scale.z);
        EXPECT_FLOAT_EQ(s.centre.z, -50.0f);
        EXPECT_FLOAT_EQ(s.a, 10.0f);
        FreeAllTasks();
        SweepDeferredFree(1);
    }
}

TEST_F(RacePropsTest, AGuideFiguresTypeComesFromItsXAngle) {
    struct Case {
        int32_t angleX;
        int32_t type;  // t mod 6, or (10 - (-t mod 6)) mod 6 below 0
    };
    const Case cases[] = {{0, 0}, {5, 5}, {6, 0}, {13, 1}, {-1, 3}, {-2, 2}, {-5, 5}, {-6, 4}, {-7, 3}};
    for (const Case& k : cases) {
        SCOPED_TRACE(k.angleX);
        EXPECT_EQ(ALR_GuideType(k.angleX), k.type);
        Task* figure = Place(ALO_RacePomuBot, {0.0f, 0.0f, 0.0f}, k.angleX);
        ASSERT_NE(figure, nullptr);
        EXPECT_EQ(figure->objectWork->action, k.type);  // it starts in its type's state
        FreeTask(figure);
    }
}

TEST_F(RacePropsTest, TheStarterCyclesWithTheCountdown) {
    TaskUserWork word{};
    Task master{};
    master.userWork = &word;
    RaceMasterTask = &master;
    ALR_SetRaceState(kRaceStateOpening);
    Task* starter = Place(ALO_RacePomuBot, {0.0f, 0.0f, 0.0f}, 5);
    ASSERT_NE(starter, nullptr);
    const auto step = [&](int frames) {
        for (int f = 0; f < frames; ++f) starter->exec(starter);
        return starter->objectWork->action;
    };
    EXPECT_EQ(step(30), kRaceGuideStarter);
    ALR_SetRaceState(kRaceStateCountdown);
    EXPECT_EQ(step(1), kRaceGuideCountdown);
    EXPECT_EQ(step(50), kRaceGuideCountdown);
    ALR_SetRaceState(kRaceStateRunning);
    EXPECT_EQ(step(1), kRaceGuideShot);
    EXPECT_EQ(step(120), kRaceGuideShot);
    EXPECT_EQ(step(1), kRaceGuideStarter);
    // The next race's countdown starts it again.
    ALR_SetRaceState(kRaceStateCountdown);
    EXPECT_EQ(step(1), kRaceGuideCountdown);
}

TEST_F(RacePropsTest, PropsOutOfEveryViewersRangeLeave) {
    const TaskCallback loads[] = {ALO_RaceBox, ALO_RaceKani, ALO_RacePomuBot, ALO_RaceDecoration, ALO_RaceLog};
    for (TaskCallback load : loads) {
        Task* near = Place(load, {100.0f, 0.0f, 0.0f});
        Task* far = Place(load, {500.0f, 0.0f, 0.0f});  // 410 is the default reach
        ASSERT_NE(near, nullptr);
        ASSERT_NE(far, nullptr);
        // The load ran the range check already where the row has one.
        if (near->exec != &FreeTask) near->exec(near);
        if (far->exec != &FreeTask) far->exec(far);
        EXPECT_NE(near->exec, &FreeTask);
        EXPECT_EQ(far->exec, &FreeTask);
        FreeAllTasks();
        SweepDeferredFree(1);
    }
}

}  // namespace
