// The hero's display passes drawn off-screen from the sample tree's files:
// the body version by the distance from the camera (near, middle beyond 100 or
// in versus play, far beyond 150; the near one in a demo), the immunity blink,
// the time stop drawing only its owner, the upgrade attachments at the nodes
// the body's callback keeps (none over the ball), the body turned by
// 0x8000 - its Y angle, the body points recorded from whichever version is
// drawn, and the shade given as a point light unless another player stopped
// time. Expected places and colours come from the sample files' layout.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

#include "tests/support/character_stage.h"
#include "port/vx_math.h"
#include "port/vx_pointlight.h"
#include "port/vx_texlist.h"
#include "src/camera/camera.h"
#include "src/figure/vantu/vantu.h"
#include "src/figure/vantu/vantu_display.h"
#include "src/kernel/game_flow.h"
#include "src/kernel/memory.h"
#include "src/object/stage_lights.h"
#include "src/player/player.h"
#include "src/player/player_actions.h"
#include "src/player/player_carry.h"
#include "src/player/playersub.h"
#include "src/kernel/sequence.h"
#include "src/kernel/stage_session.h"
#include "src/kernel/task.h"
#include "tests/support/model_scene.h"
#include "tools/fixture/sample_characters.h"

namespace {

constexpr float kVantuDisplayEyeZ = 5.0f;  // the scene's camera: (0, 0, 5) looking down -z

uint32_t VantuDisplayRgb(const uint8_t c[3]) { return uint32_t(c[0]) << 16 | uint32_t(c[1]) << 8 | c[2]; }

const fixture::VantuSampleAttachment& Attachment(int32_t row) {
    for (const auto& a : fixture::kVantuSampleAttachments)
        if (a.row == row) return a;
    ADD_FAILURE() << "no attachment row " << row;
    return fixture::kVantuSampleAttachments[0];
}

class VantuDisplayTest : public modeltest::ModelScene {
protected:
    void SetUp() override {
        ModelScene::SetUp();
        if (HasFatalFailure()) return;
        std::string error;
        std::error_code ec;
        std::filesystem::create_directories("resource/gd_PC", ec);
        ASSERT_TRUE(fixture::WriteSampleVantu("resource/gd_PC", &error)) << error;
        chartest::BeginCharacterStage();
        TwoPlayerMode = 0;
        DemoMode = 0;
        TimeStopOwner = 0;
        task_ = LoadVantu(0);
        ASSERT_NE(task_, nullptr);
        o_ = task_->objectWork;
        v_ = reinterpret_cast<VantuWork*>(task_->userWork);
        v_->player.upgrades = 0;
        o_->ang = {0, 0x8000, 0};  // facing the camera: model x is view x
    }
    void TearDown() override {
        TwoPlayerMode = 0;
        DemoMode = 0;
        TimeStopOwner = 0;
        FreeAllTasks();
        FreePlayerCommon();
        ReleaseVantuStageTexlist();
        SweepDeferredFree(1);
        vxReleaseAllTextures();
        ModelScene::TearDown();
    }
    // The pixel where a world point lands (the camera looks straight down -z).
    uint32_t At(const std::vector<uint8_t>& frame, float x, float y, float z) const {
        const float depth = kVantuDisplayEyeZ - z;
        int px = 0, py = 0;
        Project(x * 5.0f / depth, y * 5.0f / depth, &px, &py);
        return Pixel(frame, px, py) & 0xFFFFFFu;
    }
    std::vector<uint8_t> Draw() {
        ClearFrame();
        VantuDisplay(task_);
        return Frame();
    }
    // The body's middle, seen from the front.
    uint32_t BodyAt(const std::vector<uint8_t>& frame, const ObjectWork* o) const {
        return At(frame, o->pos.x, o->pos.y + fixture::kVantuBoxHeight * 0.5f, o->pos.z + fixture::kVantuBoxHalf);
    }
    // The hero's root on the camera's axis (lowered by `drop`), `distance`
    // from the eye.
    void PlaceAt(float distance, float drop = 0.0f) {
        o_->pos = {0.0f, -drop, kVantuDisplayEyeZ - std::sqrt(distance * distance - drop * drop)};
    }

    Task* task_ = nullptr;
    ObjectWork* o_ = nullptr;
    VantuWork* v_ = nullptr;
};

// By the distance from the camera, in one-player play, in versus play and in
// a demo.
TEST_F(VantuDisplayTest, BodyVersionFollowsTheCameraDistance) {
    struct Case {
        uint8_t versus, demo;
        float distance;
        int version;  // 0 near, 1 middle, 2 far
    };
    const Case cases[] = {{0, 0, 60.0f, 0}, {0, 0, 100.0f, 0}, {0, 0, 100.5f, 1}, {0, 0, 150.0f, 1}, {0, 0, 150.5f, 2},
                          {1, 0, 60.0f, 1}, {1, 0, 150.0f, 1}, {1, 0, 150.5f, 2}, {0, 1, 150.5f, 0}, {1, 1, 150.5f, 1}};
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "versus " << int(c.versus) << " demo " << int(c.demo) << " at "
                                        << c.distance);
        TwoPlayerMode = c.versus;
        DemoMode = c.demo;
        PlaceAt(c.distance);
        const auto frame = Draw();
        const uint32_t got = BodyAt(frame, o_);
        EXPECT_TRUE(modeltest::Near(got, VantuDisplayRgb(fixture::kVantuBodyColours[c.version]), 12))
            << std::hex << got;
    }
}

// Without the other two versions loaded the near body stands at any distance.
TEST_F(VantuDisplayTest, NearBodyStandsWithoutItsOtherVersions) {
    VxObject* far = CharacterModelTable[fixture::kVantuBodyRows[2]].object;
    CharacterModelTable[fixture::kVantuBodyRows[2]].object = nullptr;
    PlaceAt(200.0f);
    const auto frame = Draw();
    CharacterModelTable[fixture::kVantuBodyRows[2]].object = far;
    const uint32_t got = BodyAt(frame, o_);
    EXPECT_TRUE(modeltest::Near(got, VantuDisplayRgb(fixture::kVantuBodyColours[0]), 12)) << std::hex << got;
}

// Steps with bit 1 of the immunity timer set hide the body, except while time
// stands still for the hero.
TEST_F(VantuDisplayTest, ImmunityBlinkHidesTheBody) {
    PlaceAt(40.0f);
    for (uint8_t owner : {0, 1}) {
        TimeStopOwner = owner;
        for (int16_t timer : {0, 1, 2, 3, 4, 6, 7}) {
            SCOPED_TRACE(testing::Message() << "owner " << int(owner) << " timer " << timer);
            PlayerImmunityTimer(o_) = timer;
            const auto frame = Draw();
            const bool shown = owner != 0 || (timer & 2) == 0;
            EXPECT_EQ(modeltest::Near(BodyAt(frame, o_), VantuDisplayRgb(fixture::kVantuBodyColours[0]), 12), shown)
                << std::hex << BodyAt(frame, o_);
        }
    }
}

// Two heroes side by side: a time stop draws only the player whose number
// plus one it holds; the shade of the other is not given as a light.
TEST_F(VantuDisplayTest, TimeStopDrawsOnlyItsOwner) {
    Task* second = LoadVantu(1);
    ASSERT_NE(second, nullptr);
    ObjectWork* o2 = second->objectWork;
    o2->ang = {0, 0x8000, 0};
    o_->pos = {-12.0f, -8.0f, -40.0f};
    o2->pos = {12.0f, -8.0f, -40.0f};
    const uint32_t near = VantuDisplayRgb(fixture::kVantuBodyColours[0]);
    for (uint8_t owner : {0, 1, 2}) {
        SCOPED_TRACE(int(owner));
        TimeStopOwner = owner;
        ClearFrame();
        VantuDisplay(task_);
        VantuDisplay(second);
        const auto frame = Frame();
        EXPECT_EQ(modeltest::Near(BodyAt(frame, o_), near, 12), owner != 2) << std::hex << BodyAt(frame, o_);
        EXPECT_EQ(modeltest::Near(BodyAt(frame, o2), near, 12), owner != 1) << std::hex << BodyAt(frame, o2);
        ResetPointLights();
        VantuDisplayShade(task_);
        EXPECT_EQ(PointLightCount, owner == 2 ? 0 : 1);
        if (PointLightCount == 1) {
            EXPECT_FLOAT_EQ(PointLights[0].range, 50.0f);
            EXPECT_FLOAT_EQ(PointLights[0].position.x, o_->pos.x);
        }
        ResetPointLights();
    }
}

// The upgrades' attachments at the nodes the body's callback keeps: the two
// shoes at the feet, the flame ring at the left hand, the wrist at the right;
// none while the ball is drawn. Turned by 0x8000 - Y: Y = 0 turns the hero
// half round, so the first shoe shows at the right.
TEST_F(VantuDisplayTest, UpgradesDrawTheirAttachments) {
    struct Case {
        const char* what;
        uint32_t upgrades;
        int32_t angleY;
        bool ball;
        bool shoes, flameRing, wrist;
    };
    const Case cases[] = {
        {"none", 0, 0x8000, false, false, false, false},
        {"shoes", 0x1, 0x8000, false, true, false, false},
        {"shoes turned round", 0x1, 0, false, true, false, false},
        {"flame ring and wrist", 0xC, 0x8000, false, false, true, true},
        {"all over the ball", 0x1D, 0x8000, true, false, false, false},
    };
    const auto& shoe0 = Attachment(14);
    const auto& shoe1 = Attachment(13);
    const auto& flame = Attachment(25);
    const auto& wrist = Attachment(27);
    const fixture::VantuSampleNode& leftFoot = fixture::kVantuSampleNodes[3];
    const fixture::VantuSampleNode& leftHand = fixture::kVantuSampleNodes[1];
    const fixture::VantuSampleNode& rightHand = fixture::kVantuSampleNodes[2];
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        v_->player.upgrades = c.upgrades;
        o_->ang = {0, c.angleY, 0};
        o_->flags = uint16_t(c.ball ? 0x0100 : 0);
        v_->contactHistory = uint8_t(c.ball ? 0x1 : 0);
        o_->pos = {0.0f, -6.0f, -35.0f};
        const auto frame = Draw();
        const float side = c.angleY == 0 ? -1.0f : 1.0f;  // half round mirrors x
        const float front = o_->pos.z + fixture::kVantuAttachHalf;
        const float shoeY = o_->pos.y - fixture::kVantuAttachHeight * 0.5f;
        const uint32_t at0 = At(frame, o_->pos.x + side * leftFoot.x, shoeY, front);
        const uint32_t at1 = At(frame, o_->pos.x - side * leftFoot.x, shoeY, front);
        EXPECT_EQ(modeltest::Near(at0, VantuDisplayRgb(shoe0.colour), 12), c.shoes) << std::hex << at0;
        EXPECT_EQ(modeltest::Near(at1, VantuDisplayRgb(shoe1.colour), 12), c.shoes) << std::hex << at1;
        const float handY = leftHand.y + fixture::kVantuAttachHeight * 0.5f;
        const uint32_t atFlame = At(frame, o_->pos.x + leftHand.x, o_->pos.y + handY + flame.offset, front);
        const uint32_t atWrist = At(frame, o_->pos.x + rightHand.x, o_->pos.y + handY + wrist.offset, front);
        EXPECT_EQ(modeltest::Near(atFlame, VantuDisplayRgb(flame.colour), 12), c.flameRing) << std::hex << atFlame;
        EXPECT_EQ(modeltest::Near(atWrist, VantuDisplayRgb(wrist.colour), 12), c.wrist) << std::hex << atWrist;
    }
}

// The body points come from whichever version is drawn: the root's place plus
// the nodes' offsets, with point 0's first direction along the node's +z.
TEST_F(VantuDisplayTest, BodyPointsComeFromEveryVersion) {
    // Points 0-6: the left and right hand, the feet, the head, chest, waist.
    const int nodeOf[kBodyPointCount] = {1, 2, 3, 4, 0, 5, 6};
    for (float distance : {40.0f, 120.0f, 200.0f}) {
        SCOPED_TRACE(distance);
        PlaceAt(distance);
        PlayerWork* work = &v_->player;
        for (VxVector& n : work->draw.nodes) n = {999.0f, 999.0f, 999.0f};
        Draw();
        for (int point = 0; point < kBodyPointCount; ++point) {
            const fixture::VantuSampleNode& node = fixture::kVantuSampleNodes[nodeOf[point]];
            const VxVector& got = work->draw.nodes[point];
            EXPECT_NEAR(got.x, o_->pos.x + node.x, 1e-2f) << point;
            EXPECT_NEAR(got.y, o_->pos.y + node.y, 1e-2f) << point;
            EXPECT_NEAR(got.z, o_->pos.z + node.z, 1e-2f) << point;
        }
        const VxVector& first = work->draw.nodes[kBodyPointFirstDirection0];
        EXPECT_NEAR(first.z, 1.0f, 1e-3f);
        EXPECT_NEAR(first.x, 0.0f, 1e-3f);
    }
}

// In an unlayered split screen another player's screen leaves the hero out
// when he lies out of that camera's view; his own screen, a layered split or
// a view that holds him draw him.
TEST_F(VantuDisplayTest, SplitScreenLeavesOutAPlayerOutOfAnotherCamerasView) {
    CameraState state{};
    state.eye = {0.0f, 0.0f, kVantuDisplayEyeZ};
    CameraState* savedStates[2] = {CameraStates[0], CameraStates[1]};
    const int32_t savedCurrent = CameraCurrent;
    const uint8_t savedSplit = SplitScreen, savedLayout = CameraSplitLayout;
    // Both cameras look the same way: only whose screen it is differs.
    CameraStates[0] = CameraStates[1] = &state;
    PlaceAt(40.0f);
    struct Case {
        const char* what;
        int32_t camera;
        uint8_t layout;
        float lookZ;  // the cameras' look along z
        bool shown;
    };
    const Case cases[] = {{"another screen, out of its view", 1, 0, 1.0f, false},
                          {"another screen, in its view", 1, 0, -1.0f, true},
                          {"his own screen", 0, 0, 1.0f, true},
                          {"a layered split", 1, 1, 1.0f, true}};
    SplitScreen = 1;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        state.look = {0.0f, 0.0f, c.lookZ};
        CameraCurrent = c.camera;
        CameraSplitLayout = c.layout;
        const auto frame = Draw();
        EXPECT_EQ(modeltest::Near(BodyAt(frame, o_), VantuDisplayRgb(fixture::kVantuBodyColours[0]), 12), c.shown)
            << std::hex << BodyAt(frame, o_);
    }
    SplitScreen = savedSplit;
    CameraSplitLayout = savedLayout;
    CameraCurrent = savedCurrent;
    CameraStates[0] = savedStates[0];
    CameraStates[1] = savedStates[1];
}

// In action 1 the head node turns about x by the action word after the
// argument: turned a quarter round, the head box no longer rises above the
// body.
TEST_F(VantuDisplayTest, RunTurnsTheHeadNodeByTheActionWord) {
    const fixture::VantuSampleNode& head = fixture::kVantuSampleNodes[0];
    const uint8_t* c = fixture::kVantuBodyColours[0];
    const uint8_t headColour[3] = {uint8_t(c[0] / 2), uint8_t(c[1] / 2), uint8_t(c[2] / 2)};
    struct Case {
        int8_t action;
        uint32_t word;
        bool upright;
    };
    const Case cases[] = {{0, 0x4000, true}, {1, 0, true}, {1, 0x4000, false}};
    for (const Case& k : cases) {
        SCOPED_TRACE(testing::Message() << int(k.action) << " " << k.word);
        o_->action = k.action;
        v_->player.actionWord1 = k.word;
        o_->pos = {0.0f, -12.0f, -40.0f};
        const auto frame = Draw();
        // Near the top of the upright head box (it rises kVantuBoxHalf).
        const uint32_t got = At(frame, o_->pos.x, o_->pos.y + head.y + fixture::kVantuBoxHalf - 0.5f,
                                o_->pos.z + fixture::kVantuBoxHalf * 0.6f);
        EXPECT_EQ(modeltest::Near(got, VantuDisplayRgb(headColour), 12), k.upright) << std::hex << got;
    }
}

}  // namespace
