// Attachment objects in the pixels (the scene's camera at (0, 0, 5) looking
// down -z): the attached trees appear at the captured nodes of a drawn owner,
// by their records' conditions on the upgrade bytes; an owner not drawn shows
// none; two records of one owner capture in the same walk; and a full matrix
// stack keeps the caller's matrix.
#include "src/event/event_attach.h"

#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "port/vx_motion.h"
#include "port/vx_object.h"
#include "src/event/event_scene.h"
#include "src/kernel/mode.h"
#include "src/kernel/tint.h"
#include "tests/support/low_object.h"
#include "tests/support/still_motion.h"
#include "tests/support/model_scene.h"

namespace {

using lowtest::LowObject;
using lowtest::LowVector;

constexpr uint32_t kAttGreen = 0xFF00FF00u;
constexpr uint32_t kAttBlue = 0xFF0000FFu;

class EventAttach : public modeltest::ModelScene {
protected:
    void SetUp() override {
        ModelScene::SetUp();
        if (HasFatalFailure()) return;
        EventState = 3;
        CurrentEvent = 5;
        SceneFrame = 10.0f;
        SceneLocalFrame = 10.0f;
        SceneCut = 1;
        ResetEventView();
        // The owner: its root stands 800 behind the attachments' plane (so
        // that the ending events' view test culls it), its nodes A and B at
        // x = -1.2 and 1.2 on the plane, taking no motion track.
        nodes = LowVector<VxObject>(6);
        VxObject &root = nodes[0], &a = nodes[1], &b = nodes[2], &stray = nodes[3];
        VxObject &green = nodes[4], &blue = nodes[5];
        for (VxObject& n : nodes)
            for (float& s : n.scl) s = 1.0f;
        root.child = &a;
        a.sibling = &b;
        a.flags = b.flags = stray.flags = kVxNodeNoMotion;
        a.pos[0] = -1.2f, a.pos[2] = -800.0f;
        b.pos[0] = 1.2f, b.pos[2] = -800.0f;
        green.model = &greenQuad.model;
        blue.model = &blueQuad.model;
        green.pos[1] = 3.0f;  // put back to 0 when drawn
        entities = LowVector<EventEntity>(1);
        entities[0].object = &root;
        entities[0].motion = &motion.motion;
        scenes = LowVector<EventScene>(2);
        scenes[0].length = 1000;
        scenes[0].entities = entities.data();
        scenes[0].entityCount = 1;
        scenes[1].length = 1000;
        // Record 6 (upgrade byte 10) on node A, record 15 (always) on node B,
        // record 1 (upgrade byte 3) on a node outside the owner's tree.
        records = LowVector<EventAttachmentRecord>(kEventAttachments);
        records[6] = EventAttachmentRecord{&root, &a, &green, nullptr, nullptr};
        records[15] = EventAttachmentRecord{&root, nullptr, nullptr, &b, &blue};
        records[1] = EventAttachmentRecord{&root, &stray, &green, nullptr, nullptr};
        file->scenes = reinterpret_cast<uint8_t*>(scenes.data());
        file->lastScene = 1;
        file->attachments = records.data();
        SetPlaybackScene(file.get());
        std::memset(StoryStateBlock, 0, 29);
    }
    void TearDown() override {
        std::memset(StoryStateBlock, 0, 29);
        SetPlaybackScene(nullptr);
        vxSetMotionNodeHook(nullptr);
        EventState = 0;
        CurrentEvent = 5;
        ModelScene::TearDown();
    }
    // One display: the capture cleared, the entities of `layer`, the
    // attachments.
    std::vector<uint8_t> Display(int32_t layer) {
        ClearFrame();
        ClearAttachmentCapture();
        DrawSceneEntities(&scenes[0], layer, 0);
        DrawAttachmentObjects();
        return Frame();
    }
    uint32_t At(const std::vector<uint8_t>& frame, float x) const {
        int px = 0, py = 0;
        Project(x, 0.0f, &px, &py);
        return Pixel(frame, px, py) | 0xFF000000u;
    }

    modeltest::ColourQuad greenQuad{0, 255, 0};
    modeltest::ColourQuad blueQuad{0, 0, 255};
    lowtest::StillMotion motion{0.0f, 0.0f, 800.0f};
    LowVector<VxObject> nodes;
    LowVector<EventEntity> entities;
    LowVector<EventScene> scenes;
    LowVector<EventAttachmentRecord> records;
    LowObject<EventSceneFile> file;
};

TEST_F(EventAttach, AttachmentsShowAtTheirNodesByTheirConditions) {
    struct Case {
        int32_t event;
        uint8_t byte10, byte3;
        int32_t layer;
        bool green, blue;
    };
    const Case cases[] = {
        {5, 0, 0, 0, false, true},                                // record 15 always, record 6 only with its byte
        {5, 1, 0, 0, true, true},     {5, 0, 1, 0, false, true},  // record 1's node is never drawn
        {361, 1, 0, 0, false, false},                             // the owner is culled: draw kind 0
        {5, 1, 0, 1, false, false},                               // its layer is not drawn
    };
    for (const Case& c : cases) {
        CurrentEvent = c.event;
        StoryStateBlock[10] = c.byte10;
        StoryStateBlock[3] = c.byte3;
        ASSERT_EQ(GetEntityDrawKind(&entities[0]), c.event == 361 ? 0 : 2);
        const std::vector<uint8_t> frame = Display(c.layer);
        EXPECT_EQ(modeltest::Near(At(frame, -1.2f), kAttGreen, 8), c.green) << c.event << " " << int(c.byte10);
        EXPECT_EQ(modeltest::Near(At(frame, 1.2f), kAttBlue, 8), c.blue) << c.event << " " << int(c.byte10);
        EXPECT_EQ(At(frame, 0.0f) & 0xFFFFFFu, 0u);
    }
    // The drawn tree sits exactly at its node.
    EXPECT_EQ(nodes[4].pos[1], 0.0f);
}

TEST_F(EventAttach, TwoRecordsOfOneOwnerCaptureInOneWalkAndTheCallbackIsClearedAfter) {
    StoryStateBlock[10] = 1;
    ClearAttachmentCapture();
    DrawSceneEntities(&scenes[0], 0, 0);
    EXPECT_EQ(EventAttachments[6].visible[0], 1);
    EXPECT_EQ(EventAttachments[15].visible[1], 1);
    EXPECT_EQ(EventAttachments[15].visible[0], 0);
    EXPECT_EQ(EventAttachments[1].visible[0], 0);
    EXPECT_EQ(vxMotionNodeHook, nullptr);
    // A tree that owns no record leaves the callback as it is.
    SelectAttachmentCallback(&nodes[4]);
    EXPECT_EQ(vxMotionNodeHook, nullptr);
    SelectAttachmentCallback(&nodes[0]);
    EXPECT_NE(vxMotionNodeHook, nullptr);
    vxSetMotionNodeHook(nullptr);
    // The next display starts with nothing captured.
    ClearAttachmentCapture();
    EXPECT_EQ(EventAttachments[6].visible[0], 0);
    EXPECT_EQ(EventAttachments[15].visible[1], 0);
}

TEST_F(EventAttach, AtAFullMatrixStackTheCallersMatrixStaysIntact) {
    StoryStateBlock[10] = 1;
    ClearFrame();
    ClearAttachmentCapture();
    DrawSceneEntities(&scenes[0], 0, 0);
    // Fill the stack, the caller's own matrix on top.
    const int depth = vxMatrixStackDepth();
    int pushed = 0;
    while (vxPushMatrix() != 0) ++pushed;
    ASSERT_GT(pushed, 0);
    VxMatrix mine;
    vxIdentityMatrix(&mine);
    mine.m[0][3] = 7.0f, mine.m[1][3] = 8.0f, mine.m[2][3] = 9.0f;
    *vxCurrentMatrix() = mine;
    DrawAttachmentObjects();
    EXPECT_EQ(vxMatrixStackDepth(), depth + pushed);
    EXPECT_EQ(std::memcmp(vxCurrentMatrix(), &mine, sizeof mine), 0);
    vxPopMatrices(pushed);
    EXPECT_EQ(vxMatrixStackDepth(), depth);
    // Both were drawn, in the top's slot.
    const std::vector<uint8_t> frame = Frame();
    EXPECT_TRUE(modeltest::Near(At(frame, -1.2f), kAttGreen, 8));
    EXPECT_TRUE(modeltest::Near(At(frame, 1.2f), kAttBlue, 8));
}

}  // namespace
