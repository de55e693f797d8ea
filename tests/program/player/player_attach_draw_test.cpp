// The event attachment of a player drawn off-screen: a plain model where its
// node stands, a model with a motion where the motion puts it, the bat's
// third and fourth models left out, and the swap models shown again.
#include <gtest/gtest.h>

#include <vector>

#include "port/vx_motion.h"
#include "port/vx_object.h"
#include "src/kernel/memory.h"
#include "src/player/player.h"
#include "src/player/player_service.h"
#include "src/player/playerload.h"
#include "src/figure/brakkon/brakkon.h"
#include "src/figure/vantu/vantu.h"
#include "src/player/playersub.h"
#include "src/kernel/task.h"
#include "tests/support/low_object.h"
#include "tests/support/model_scene.h"
#include "tools/fixture/chunk_writer.h"
#include "tools/fixture/motion_writer.h"

namespace {

// A colour quad as a one-node tree at x.
struct QuadNode {
    modeltest::ColourQuad quad;
    VxObject node{};
    QuadNode(uint8_t r, uint8_t g, uint8_t b, float x) : quad(r, g, b) {
        node.model = &quad.model;
        node.pos[0] = x;
        for (float& f : node.scl) f = 1.0f;
    }
};

class PlayerAttachDrawTest : public modeltest::ModelScene {
protected:
    void SetUp() override {
        ModelScene::SetUp();
        if (HasFatalFailure()) return;
        InstallAllocatorTable();
        FreeAllTasks();
        SweepDeferredFree(1);
        InitPlayerCommon();
    }
    void TearDown() override {
        FreeAllTasks();
        for (int p = 0; p < kPlayerSlotCount; ++p) ReleasePlayerWork(p);
        FreePlayerCommon();
        SweepDeferredFree(1);
        ModelScene::TearDown();
    }
    // The colour at a point of the plane z = 0 (5 in front of the camera).
    uint32_t At(const std::vector<uint8_t>& frame, float x) const {
        int px = 0, py = 0;
        Project(x, 0.0f, &px, &py);
        return Pixel(frame, px, py) & 0xFFFFFFu;
    }
};

TEST_F(PlayerAttachDrawTest, AttachmentDrawsPlainMovedAndCappedModels) {
    QuadNode green(0, 255, 0, -1.5f), red(255, 0, 0, 0.0f), blue(0, 0, 255, 1.5f);
    // The red quad's motion keeps it at x = 0.75 (its node says 0).
    fixture::MotionSpec spec;
    spec.frameCount = 10;
    spec.type = kVxMotionPosition;
    spec.trackInfo = 1;
    fixture::MotionTrack track;
    track.keys = {fixture::VectorKey(0, 0.75f, 0, 0), fixture::VectorKey(10, 0.75f, 0, 0)};
    spec.nodes.push_back({track});
    fixture::RelocatedImage motion(fixture::BuildMotionImage(spec, false));
    PlayerEventAttachment attachment{};
    attachment.models[0] = {&green.node, nullptr, nullptr};
    attachment.models[1] = {&red.node, motion.at<VxMotion>(0), nullptr};
    attachment.models[2] = {&blue.node, nullptr, nullptr};

    struct Case {
        Task* (*load)(int32_t);
        bool third;  // the third model is drawn
    };
    for (const Case c : {Case{LoadVantu, true}, Case{LoadVelisse, false}}) {
        ASSERT_NE(c.load(0), nullptr);
        PlayerWorks[0]->eventAttachment = &attachment;
        ClearFrame();
        DrawPlayerAttachModels(0);
        const std::vector<uint8_t> frame = Frame();
        EXPECT_TRUE(modeltest::Near(At(frame, -1.5f), 0x00FF00)) << std::hex << At(frame, -1.5f);
        EXPECT_TRUE(modeltest::Near(At(frame, 0.75f), 0xFF0000)) << std::hex << At(frame, 0.75f);
        EXPECT_EQ(At(frame, 0.0f) & 0xFF0000, 0u) << "the motion, not the node, places red";
        EXPECT_EQ(modeltest::Near(At(frame, 1.5f), 0x0000FF), c.third) << std::hex << At(frame, 1.5f);
        FreeAllTasks();
        ReleasePlayerWork(0);
    }

    // The swap models hidden for the event are shown again.
    ASSERT_NE(LoadVantu(0), nullptr);
    lowtest::LowObject<VxObject> hand, child;  // low: the hand's 32-bit child reference points there
    hand->child = child.get();
    CharacterModelTable[21].object = hand.get();
    HidePlayerSwapModels(0);
    ASSERT_NE(child->flags & kVxNodeNoDraw, 0u);
    DrawPlayerAttachModels(0);
    EXPECT_EQ(child->flags & kVxNodeNoDraw, 0u);
    CharacterModelTable[21].object = nullptr;
}

}  // namespace
