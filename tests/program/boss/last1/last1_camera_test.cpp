// The boss's cameras over the headless scene: when the intro ends the
// controller aims its target at body point 0 raised 40 and held at height
// 20, and the boss point camera takes over: its eye blends over 60 frames
// from the camera's previous eye to the point 40 behind the player on the
// line from the target through him, 15 higher, and its height eases 10% a
// frame toward a new request's. A second boss point camera is refused, and
// the camera ends with the boss.
#include <gtest/gtest.h>

#include <cmath>

#include "src/boss/last1/last1_camera.h"
#include "src/camera/camera.h"
#include "tests/program/boss/last1/last1_body_scene.h"

namespace {

using last1_body_scene::Last1BodyScene;

class Last1CameraTest : public Last1BodyScene {
protected:
    // 40 behind `p` on the line from `t` through it, `height` higher.
    static VxVector BehindPlayer(const VxVector& p, const VxVector& t, float height) {
        const double dx = p.x - t.x, dy = p.y - t.y, dz = p.z - t.z;
        const double n = std::sqrt(dx * dx + dy * dy + dz * dz);
        return {float(p.x + 40.0 * dx / n), float(p.y + 40.0 * dy / n + height), float(p.z + 40.0 * dz / n)};
    }
    static void ExpectNear(const VxVector& got, const VxVector& want, float tolerance) {
        EXPECT_NEAR(got.x, want.x, tolerance);
        EXPECT_NEAR(got.y, want.y, tolerance);
        EXPECT_NEAR(got.z, want.z, tolerance);
    }
    VxVector Eye() const { return BL1PointCameraTask->objectWork->pos; }
};

TEST_F(Last1CameraTest, ThePointCameraStandsBehindThePlayerOnTheLineFromTheTarget) {
    VxVector before;
    CameraEyeForPlayer(0, &before);
    ASSERT_NE(MakeBoss(), nullptr);
    EXPECT_EQ(BL1PointCameraTask, nullptr);
    Step();
    ASSERT_NE(BL1PointCameraTask, nullptr) << "the intro's end starts the boss point camera";
    ASSERT_NE(BL1CameraTask, nullptr);
    const VxVector target = {0.0f, 20.0f, 0.0f};
    ExpectNear(*BL1CameraControlOf(BL1CameraTask)->target, target, 1e-4f);
    EXPECT_EQ(CreateBL1BossPointCamera(), nullptr) << "one at a time";
    Player()->pos = {300.0f, 10.0f, 0.0f};  // the boss put him at its start

    // The blend from the previous eye: weight countdown / 60, 60 on the
    // camera's first frame.
    const VxVector behind = BehindPlayer(Player()->pos, target, 15.0f);
    auto blended = [&](int countdown) {
        const float k = float(countdown) / 60.0f;
        return VxVector{behind.x + (before.x - behind.x) * k, behind.y + (before.y - behind.y) * k,
                        behind.z + (before.z - behind.z) * k};
    };
    // Its first frame shows the previous eye (the origin here, with no
    // camera pass); the next one has weight 59 / 60.
    for (int i = 0; i < 3 && Eye().x == before.x && Eye().y == before.y && Eye().z == before.z; ++i) Step();
    ExpectNear(Eye(), blended(59), 1e-3f);
    for (int i = 0; i < 29; ++i) Step();
    ExpectNear(Eye(), blended(30), 1e-3f);
    for (int i = 0; i < 30; ++i) Step();
    ExpectNear(Eye(), behind, 1e-3f);
    Step();
    // (339.98, 23.67, 0): 40 outward and 15 up from the player.
    ExpectNear(Eye(), behind, 1e-3f);
    EXPECT_NEAR(Eye().x, 339.98f, 0.01f);
    EXPECT_NEAR(Eye().y, 23.67f, 0.01f);

    // The player moves round the ring: the eye follows on the new line.
    Player()->pos = {0.0f, 10.0f, -300.0f};
    Step();
    ExpectNear(Eye(), BehindPlayer(Player()->pos, target, 15.0f), 1e-3f);

    // A new request's height (20) is eased toward by 10% a frame.
    SetBL1PointCameraTargets(&kBL1PointCameraRoe);
    float height = 15.0f;
    for (int i = 0; i < 3; ++i) {
        Step();
        height += (20.0f - height) * 0.1f;
        ExpectNear(Eye(), BehindPlayer(Player()->pos, target, height), 1e-3f);
    }
    EXPECT_NEAR(height, 16.355f, 1e-3f);

    // Its target lies in the boss's work: it ends with the boss.
    FreeTask(Boss());
    Step();
    Step();
    EXPECT_EQ(BL1PointCameraTask, nullptr);
}

}  // namespace
