// The garden's cameras: the normal camera's first placement, its distance
// and its three-a-frame limit, the swing buttons, its slow rise on the ground,
// its rest, the taller character's heights, one camera per area, and the
// manager's layer that hands the record to the camera.
#include <gtest/gtest.h>

#include <cmath>
#include <string>

#include "port/pad.h"
#include "src/camera/camera.h"
#include "src/kernel/task.h"
#include "src/player/move_work.h"
#include "src/player/player.h"
#include "src/player/player_input.h"
#include "src/pomu/garden_camera.h"
#include "src/kernel/memory.h"
#include "tests/support/object_kernel_hooks.h"

namespace {

int g_groundSteps = 0;
void CountGroundStep(Task*) { ++g_groundSteps; }

float HorizontalDistance(const VxVector& a, const VxVector& b) {
    return std::sqrt((a.x - b.x) * (a.x - b.x) + (a.z - b.z) * (a.z - b.z));
}

class GardenCameraTest : public ::testing::Test {
protected:
    void SetUp() override {
        hooks_.Install();
        InstallAllocatorTable();
        FreeAllTasks();
        g_groundSteps = 0;
        savedGroundStep_ = NormalCameraGroundStep;
        NormalCameraGroundStep = CountGroundStep;
        player_ = ObjectWork{};
        playerWork_ = PlayerWork{};
        PlayerObjectWorks[0] = &player_;
        PlayerWorks[0] = &playerWork_;
        ControlRecords[0].held = 0;
    }
    void TearDown() override {
        FreeAllTasks();
        NormalCameraGroundStep = savedGroundStep_;
        PlayerObjectWorks[0] = nullptr;
        PlayerWorks[0] = nullptr;
        ControlRecords[0].held = 0;
        SweepDeferredFree(1);
        hooks_.Restore();
    }
    NormalCameraWork* Camera() {
        Task* task = AL_CreateNormalCamera();
        EXPECT_NE(task, nullptr);
        return NormalCameraWorkOf(task);
    }
    void Frame() { AL_NormalCameraExecutor(NormalCameraTask); }

    ObjectWork player_{};
    PlayerWork playerWork_{};
    void (*savedGroundStep_)(Task*) = nullptr;
    sampletest::ObjectKernelHooks hooks_;
};

TEST_F(GardenCameraTest, TheFirstFramePlacesTheEyeTenBehindWithTheGoalTwentyFiveAwayThenAtMostThreeAFrame) {
    // Facing y angle 0 the eye starts at P - 10 (sin 0x4000, cos 0x4000) =
    // P - (10, 0, 0), 5 up; the goal is then 25 out the same way, and the eye
    // moves 0.13 of the 15 left on that first frame: 11.95 out.
    player_.pos = {20.0f, 1.0f, -30.0f};
    NormalCameraWork* w = Camera();
    ASSERT_NE(w, nullptr);
    Frame();
    EXPECT_NEAR(HorizontalDistance(w->goal, player_.pos), 25.0f, 1e-4f);
    EXPECT_NEAR(w->goal.x, -5.0f, 1e-4f);
    EXPECT_NEAR(w->goal.y, 6.0f, 1e-5f);
    EXPECT_NEAR(w->object.pos.x, 20.0f - 11.95f, 1e-4f);
    EXPECT_NEAR(w->object.pos.z, -30.0f, 1e-4f);
    EXPECT_NEAR(w->object.pos.y, 6.0f, 1e-5f);
    // The player runs off 60 along x: the goal is 46.95 ahead of the eye, a
    // wanted step of 6.1; it moves exactly 3.
    player_.pos.x += 60.0f;
    const VxVector before = w->object.pos;
    Frame();
    EXPECT_NEAR(w->goal.x, 55.0f, 1e-3f);
    EXPECT_NEAR(w->object.pos.x - before.x, 3.0f, 1e-4f);
    // Frame after frame it never moves more than 3 and ends 25 from the player.
    for (int i = 0; i < 200; ++i) {
        const VxVector was = w->object.pos;
        Frame();
        const float dx = w->object.pos.x - was.x, dy = w->object.pos.y - was.y, dz = w->object.pos.z - was.z;
        ASSERT_LE(std::sqrt(dx * dx + dy * dy + dz * dz), 3.0f + 1e-4f) << i;
    }
    EXPECT_NEAR(HorizontalDistance(w->object.pos, player_.pos), 25.0f, 0.05f);
}

TEST_F(GardenCameraTest, EachSwingButtonTurnsTheGoal512AndBothTogetherCancel) {
    NormalCameraWork* w = Camera();
    ASSERT_NE(w, nullptr);
    Frame();  // goal at (-25, 5, 0)
    struct Case {
        uint32_t held;
        int turn;  // in 512ths, sign left out (checked below)
    };
    const Case cases[] = {
        {0, 0}, {kCameraSwingLeft | kCameraSwingRight, 0}, {kCameraSwingLeft, 1}, {kCameraSwingRight, 1}};
    float sides[2] = {};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.held);
        w->goal = {-25.0f, 5.0f, 0.0f};
        ControlRecords[0].held = c.held;
        Frame();
        const float angle = std::atan2(w->goal.z, -w->goal.x);
        EXPECT_NEAR(std::fabs(angle), c.turn * 512.0f * 2.0f * 3.14159265f / 65536.0f, 1e-4f);
        EXPECT_NEAR(HorizontalDistance(w->goal, player_.pos), 25.0f, 1e-4f);
        if (c.held == kCameraSwingLeft) sides[0] = angle;
        if (c.held == kCameraSwingRight) sides[1] = angle;
    }
    // The two buttons swing opposite ways.
    EXPECT_LT(sides[0] * sides[1], 0.0f);
}

TEST_F(GardenCameraTest, OnTheGroundFortyBelowTheGoalRisesThreeAndTwentyBelowOnlyPointTwo) {
    NormalCameraWork* w = Camera();
    ASSERT_NE(w, nullptr);
    MoveWork* move = GetMoveWork(NormalCameraTask);
    ASSERT_NE(move, nullptr);
    Frame();
    struct Case {
        float below;
        bool ground;
        float rise;
    };
    // 40 below: 4 wanted, 3 allowed; 20 below on the ground: 20 x 0.01; in the
    // air: 20 x 0.1.
    const Case cases[] = {{40.0f, true, 3.0f}, {20.0f, true, 0.2f}, {20.0f, false, 2.0f}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.below);
        w->goal = {-25.0f, 5.0f, 0.0f};
        w->object.pos = {-25.0f, 5.0f - c.below, 0.0f};
        w->settled = 0;
        move->flags = c.ground ? kMoveOnGround : 0;
        Frame();
        EXPECT_NEAR(w->object.pos.y - (5.0f - c.below), c.rise, 1e-4f);
        EXPECT_NEAR(w->object.pos.x, -25.0f, 1e-4f);
    }
}

TEST_F(GardenCameraTest, ASettledCameraSkipsTheGroundStepUntilItMovesMoreThanAHundredth) {
    NormalCameraWork* w = Camera();
    ASSERT_NE(w, nullptr);
    Frame();
    EXPECT_EQ(g_groundSteps, 1);
    // At its goal: it settles (the ground step still runs on that frame).
    w->goal = w->object.pos = {-25.0f, 5.0f, 0.0f};
    w->target = {0.0f, 4.5f, 0.0f};
    Frame();
    EXPECT_EQ(w->settled, 1u);
    EXPECT_EQ(g_groundSteps, 2);
    for (int i = 0; i < 5; ++i) Frame();
    EXPECT_EQ(g_groundSteps, 2);
    EXPECT_EQ(w->settled, 1u);
    // The player steps away 1: the eye wants 0.13 and leaves its rest; the
    // ground step comes back the frame after.
    player_.pos.x += 1.0f;
    Frame();
    EXPECT_EQ(w->settled, 0u);
    EXPECT_EQ(g_groundSteps, 2);
    Frame();
    EXPECT_EQ(g_groundSteps, 3);
}

TEST_F(GardenCameraTest, CharacterThreeLooksFromHigherUp) {
    struct Case {
        int8_t character;
        float look, held, eye;
    };
    const Case cases[] = {{0, 4.5f, 22.0f, 5.0f}, {3, 10.0f, 24.0f, 11.5f}, {2, 4.5f, 22.0f, 5.0f}};
    for (const Case& c : cases) {
        SCOPED_TRACE(int(c.character));
        FreeAllTasks();
        playerWork_.characterId = c.character;
        NormalCameraWork* w = Camera();
        ASSERT_NE(w, nullptr);
        EXPECT_FLOAT_EQ(w->lookHeight, c.look);
        EXPECT_FLOAT_EQ(w->heldLookHeight, c.held);
        EXPECT_FLOAT_EQ(w->eyeHeight, c.eye);
        EXPECT_FLOAT_EQ(w->follow, 0.13f);
        Frame();
        EXPECT_NEAR(w->object.pos.y, c.eye, 1e-5f);
        // The target rises a fifth of the way to the look height.
        EXPECT_NEAR(w->target.y, 0.2f * c.look, 1e-5f);
    }
}

int CountTasksNamed(const char* name) {
    int n = 0;
    for (Task* head : TaskLevelHeads) {
        if (head == nullptr) continue;
        Task* t = head;
        do {
            if (t->name != nullptr && std::string(t->name) == name) ++n;
            t = t->next;
        } while (t != nullptr && t != head);
    }
    return n;
}

TEST_F(GardenCameraTest, NoSecondNormalCameraInOneAreaAndANewOneInTheNext) {
    Task* first = AL_CreateNormalCamera();
    ASSERT_NE(first, nullptr);
    EXPECT_EQ(AL_CreateNormalCamera(), first);
    EXPECT_EQ(CountTasksNamed("AL_NormalCameraExecutor"), 1);
    FreeTask(first);
    EXPECT_EQ(NormalCameraTask, nullptr);
    EXPECT_EQ(CountTasksNamed("AL_NormalCameraExecutor"), 0);
    EXPECT_NE(AL_CreateNormalCamera(), nullptr);
    EXPECT_EQ(CountTasksNamed("AL_NormalCameraExecutor"), 1);
}

TEST_F(GardenCameraTest, TheManagerLayerSitsOneAboveTheTopAndCopiesTheRecordItGivesBackOnItsEnd) {
    CameraCurrent = 0;
    CameraResetLayers(0);
    CameraBlock& b = CameraBlocks[0];
    const int32_t top = b.top;
    Task* manager = ALCAM_CreateCameraManager();
    ASSERT_NE(manager, nullptr);
    ASSERT_EQ(b.top, top + 1);
    CameraLayer& layer = b.modes[b.top];
    ASSERT_NE(layer.function, nullptr);
    // Without a normal camera the fixed record is the view.
    FixedCameraRecord.object.pos = {1.0f, 2.0f, 3.0f};
    FixedCameraRecord.target = {4.0f, 5.0f, 6.0f};
    layer.function(&b, &layer);
    EXPECT_FLOAT_EQ(CameraWorkRecord.eye.y, 2.0f);
    EXPECT_FLOAT_EQ(CameraWorkRecord.target.z, 6.0f);
    // With one, its eye.
    NormalCameraWork* w = Camera();
    ASSERT_NE(w, nullptr);
    Frame();
    layer.function(&b, &layer);
    EXPECT_FLOAT_EQ(CameraWorkRecord.eye.x, w->object.pos.x);
    EXPECT_FLOAT_EQ(CameraWorkRecord.target.y, w->target.y);
    ALCAM_CameraManagerExecutor(manager);
    ALCAM_CameraManagerExecutor(manager);
    EXPECT_EQ(manager->objectWork->spare, 2);
    FreeTask(manager);
    EXPECT_EQ(b.top, top);
    EXPECT_EQ(CameraManagerTask, nullptr);
}

}  // namespace
