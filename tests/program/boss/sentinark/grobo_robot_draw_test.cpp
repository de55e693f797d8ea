// The guard robots on the screen, with the sample tree's robot data: the
// robot's tree (its palette draws) shows where it stands in an off-screen
// frame, in its body's colour, and nowhere else; the blink's off counts draw
// it as usual.
#include <gtest/gtest.h>

#include <vector>

#include "src/boss/sentinark/grobo_vorlesk.h"
#include "src/kernel/task.h"
#include "src/object/stage_lights.h"
#include "src/player/player.h"
#include "tests/support/sample_scene.h"
#include "tools/fixture/sample_sentinark_robots.h"

namespace {

class GroboRobotDrawTest : public sampletest::SampleTreeScene {
protected:
    void SetUp() override {
        sampletest::SampleTreeScene::SetUp();
        // Light 8 (the robots') and light 4 (the blink) from above and in front.
        const StageLight light{{0.0f, -0.5f, 1.0f}, 0.6f, 0.5f, {1.0f, 1.0f, 1.0f}};
        SetStageLightRecord(8, &light);
        SetStageLightRecord(4, &light);
        SetStageLightRecord(2, &light);
    }
};

int RobotRed(uint32_t c) { return int(c >> 16 & 0xFF); }
int RobotBlue(uint32_t c) { return int(c & 0xFF); }

TEST_F(GroboRobotDrawTest, TheRobotsTreeShowsWhereItStands) {
    const VxVector start{0.0f, 0.0f, 0.0f};
    Task* robot = CreateBossVorlesk(&start);
    ASSERT_NE(robot, nullptr);
    ASSERT_NE(VorleskWorkOf(robot), nullptr) << "the sample tree has Vorlesk's motions";
    robot->preDisplay = nullptr;
    const VxVector eye{0.0f, 20.0f, -90.0f}, look{0.0f, 0.0f, 1.0f};
    const VxVector body{0.0f, 20.0f, 0.0f}, beside{40.0f, 20.0f, 0.0f};
    const std::vector<uint8_t> plain = ShootFromTestCamera(eye, look);
    const uint32_t lit = PixelOfWorldPoint(plain, eye, look, body);
    // The body's blue (0x3060E0) stands out; beside the robot is the clear colour.
    EXPECT_GT(RobotBlue(lit), 60) << std::hex << lit;
    EXPECT_GT(RobotBlue(lit), RobotRed(lit) + 30) << std::hex << lit;
    EXPECT_LT(
        RobotBlue(PixelOfWorldPoint(plain, eye, look, beside)) + RobotRed(PixelOfWorldPoint(plain, eye, look, beside)),
        20);
    // Blink counts 5 to 9 of an invulnerable robot draw it as usual.
    robot->objectWork->flags |= 0x4;
    robot->objectWork->character = 7;
    const std::vector<uint8_t> between = ShootFromTestCamera(eye, look);
    EXPECT_EQ(PixelOfWorldPoint(between, eye, look, body), lit);
    // Moved aside, the body's place shows the clear colour.
    robot->objectWork->flags &= uint16_t(~0x4u);
    robot->objectWork->pos.x = 80.0f;
    const std::vector<uint8_t> moved = ShootFromTestCamera(eye, look);
    EXPECT_LT(RobotBlue(PixelOfWorldPoint(moved, eye, look, body)), 20);
    // With its silhouette drawn first (the top-down target), the frame's view
    // comes back: the robot shows in the same place.
    robot->objectWork->pos.x = 0.0f;
    robot->preDisplay = &PreDisplayBossVorlesk;
    const std::vector<uint8_t> withSilhouette = ShootFromTestCamera(eye, look);
    EXPECT_EQ(PixelOfWorldPoint(withSilhouette, eye, look, body), lit);
    EXPECT_NE(VorleskWorkOf(robot)->silhouette, nullptr);
    sampletest::DumpPicturesWhenAsked("KORVALE_GROBO_DRAW_PPM", {&plain, &moved, &withSilhouette});
    FreeTask(robot);
    EXPECT_EQ(BossVorleskTask, nullptr);
}

}  // namespace
