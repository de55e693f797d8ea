// The follow camera: the band of distances, the horizontal minimum, parking
// the target, the lead along the player's motion and the rotate buttons.
#include <gtest/gtest.h>

#include <cmath>

#include "support/camera_scene.h"
#include "port/vx_angle.h"

namespace {

using cameratest::CameraTestBase;
using cameratest::Dist;
using cameratest::kEyeHeight;

class CameraFollowTest : public CameraTestBase {
protected:
    // The follow camera past its first frames, with last frame's eye put at
    // `eye` and its pitch at the resting -3640 (no recentring).
    void Settle(const VxVector& player) {
        PlacePlayer(0, player);
        StartCamera(1);
        Step(6);
    }
    void PutEye(const VxVector& eye) {
        CameraBlocks[0].state.eye = eye;
        CameraBlocks[0].state.angleX = -3640;
    }
};

TEST_F(CameraFollowTest, TheEyeKeepsItsBandOfDistances) {
    const VxVector p{200, 0, -100};
    struct Case {
        const char* what;
        VxVector offset;    // last frame's eye from the player
        VxVector expected;  // this frame's eye from the player
    };
    const Case cases[] = {
        // 100 away: (100 - 50) x 0.9 + 50 = 95, capped at 70.
        {"far", {-100, 0, 0}, {-70, 0, 0}},
        // 30 away: 30 x 1.06 = 31.8.
        {"near", {-30, 0, 0}, {-31.8f, 0, 0}},
        // 10 away (6 across, 8 up): 10.6 is below the floor of 20, so (12, 16),
        // and then 12 across is pushed out to 30.
        {"floor", {-6, 8, 0}, {-30, 16, 0}},
        // Straight above, 40 up: within the band, pushed out to 30 along +x.
        {"above", {0, 40, 0}, {30, 40, 0}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Settle(p);
        PutEye({p.x + c.offset.x, p.y + c.offset.y, p.z + c.offset.z});
        Step();
        EXPECT_NEAR(State().eye.x - p.x, c.expected.x, 1e-3f);
        EXPECT_NEAR(State().eye.y - p.y, c.expected.y, 1e-3f);
        EXPECT_NEAR(State().eye.z - p.z, c.expected.z, 1e-3f);
        TearDown();
        SetUp();
    }
}

// Standing within 2.0 of a spot for 61 frames parks the target: a step of 1.0
// then leaves it where it was; without the 61st frame it follows the head.
TEST_F(CameraFollowTest, StandingStillParksTheTargetAndAMoveOver2Unparks) {
    for (int still : {60, 61}) {
        SCOPED_TRACE(still);
        PlacePlayer(0, {0, 0, 0});
        StartCamera(1);
        Step(still);  // the first pass marks the spot
        const VxVector before = State().target;
        Object(0).pos.x += 1.0f;
        Step();
        if (still == 61) {
            EXPECT_EQ(State().target.x, before.x);
            // A move of more than 2.0 from the spot unparks it.
            Object(0).pos.x += 1.5f;
            Step();
            EXPECT_GT(State().target.x, before.x);
        } else {
            EXPECT_GT(State().target.x, before.x);
        }
        TearDown();
        SetUp();
    }
}

// In the first frames the target is the wanted one itself: the head led by 12
// frames of the player's five-frame velocity, nothing below 0.5 a frame.
TEST_F(CameraFollowTest, TheTargetLeadsAlongThePlayersMotion) {
    struct Case {
        float speed;
        float lead;
    };
    const Case cases[] = {{0.4f, 0.0f}, {0.75f, 0.75f * (0.75f - 0.5f) * 2.0f * 12.0f}, {1.0f, 12.0f}, {2.0f, 24.0f}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.speed);
        PlacePlayer(0, {0, 0, 0});
        for (int i = 0; i < 6; ++i) {
            Object(0).pos.x += c.speed;
            RecordPlayerHistory(0);
        }
        StartCamera(1);
        ExecTaskLevel(0);
        EXPECT_NEAR(State().target.x, Object(0).pos.x + c.lead, 1e-3f);
        EXPECT_NEAR(State().target.y, kEyeHeight, 1e-3f);
        TearDown();
        SetUp();
    }
}

TEST_F(CameraFollowTest, TheRotateButtonsSwingTheEyeRoundThePlayer) {
    struct Case {
        uint32_t held;
        int32_t turn;
    };
    const Case cases[] = {{0x20000u, 546}, {0x10000u, -546}, {0x30000u, 0}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.held);
        const VxVector p{0, 0, 0};
        Settle(p);
        PutEye({40, 0, 0});
        ControlRecords[0].held = c.held;
        Step();
        const VxVector& e = State().eye;
        const double turned = std::atan2(e.z - p.z, e.x - p.x) * kRadiansToAngle;
        EXPECT_NEAR(turned, c.turn, 2.0);
        EXPECT_NEAR(Dist(e, p), 40.0f, 1e-2f);
        TearDown();
        SetUp();
    }
}

// In its first frames the camera is put behind the player whichever way it
// faces: 42.5 back along its heading, 20 degrees down. A heading of yaw a runs
// along (cos a, 0, sin a).
TEST_F(CameraFollowTest, TheFirstEyeIsBehindThePlayerWhicheverWayItFaces) {
    for (int32_t yaw : {0, 0x2000, 0x4000, 0x8000, 0xC000}) {
        SCOPED_TRACE(yaw);
        const VxVector p{100, 0, -50};
        PlacePlayer(0, p, yaw);
        StartCamera(1);
        Step();
        const double a = yaw * 2.0 * 3.14159265358979 / 65536.0;
        const double dx = State().eye.x - p.x, dz = State().eye.z - p.z;
        const double across = std::hypot(dx, dz);
        ASSERT_GT(across, 20.0);
        EXPECT_NEAR(dx / across, -std::cos(a), 1e-3);
        EXPECT_NEAR(dz / across, -std::sin(a), 1e-3);
        TearDown();
        SetUp();
    }
}

}  // namespace
