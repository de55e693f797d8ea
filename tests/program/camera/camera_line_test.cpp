// The line camera on generated camera line files: the files are written
// big-endian and converted by the loader's own conversion, then walked.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <vector>

#include "src/land/spline.h"
#include "support/camera_scene.h"
#include "tools/fixture/byte_writer.h"

namespace {

using cameratest::CameraTestBase;
using cameratest::kEyeHeight;

struct NodeSpec {
    VxVector position;
    float radius;
    VxVector eye;
    int16_t links[6];
    int16_t next;
    uint8_t offsetFlag;
};

void PutF32(std::vector<uint8_t>& out, float f) {
    uint32_t v;
    std::memcpy(&v, &f, 4);
    fixture::AppendBe32(out, v);
}
void PutS16(std::vector<uint8_t>& out, int16_t s) { fixture::AppendBe16(out, uint16_t(s)); }

// A camera line file of the nodes plus its terminator record, loaded into
// camera 0's table through the loader's conversion.
void LoadLines(const std::vector<NodeSpec>& nodes) {
    std::vector<uint8_t> file;
    for (const NodeSpec& n : nodes) {
        PutF32(file, n.position.x);
        PutF32(file, n.position.y);
        PutF32(file, n.position.z);
        PutF32(file, n.radius);
        PutF32(file, n.eye.x);
        PutF32(file, n.eye.y);
        PutF32(file, n.eye.z);
        PutF32(file, 0.0f);
        for (int16_t l : n.links) PutS16(file, l);
        PutS16(file, n.next);
        file.push_back(1);
        file.push_back(n.offsetFlag);
    }
    file.resize(file.size() + CameraLineRecordSize, 0);  // terminator
    ASSERT_LE(file.size(), CameraLineBufferSize);
    std::memset(CameraBuffers.player1Lines, 0, CameraLineBufferSize);
    std::memcpy(CameraBuffers.player1Lines, file.data(), file.size());
    SwapCameraLines(CameraBuffers.player1Lines, CameraLineBufferSize, int32_t(file.size()));
}

constexpr int16_t kNo = -1;

class CameraLineTest : public CameraTestBase {
protected:
    CameraLayer* Space(int32_t word58 = 1, int32_t word5C = 1) {
        area_.kind = kCameraModeSpace;
        area_.word58 = word58;
        area_.word5C = word5C;
        CameraLayer* l = CameraSetMode(0, 1, kCameraModeSpace);
        if (l != nullptr) l->area = &area_;
        return l;
    }
    CameraAreaEntry area_{};
};

TEST_F(CameraLineTest, SpaceWithoutAreaBecomesBrakkon) {
    PlacePlayer(0, {0, 0, 0});
    StartCamera(1);
    ASSERT_NE(CameraSetMode(0, 1, kCameraModeSpace), nullptr);
    Step();
    EXPECT_EQ(CameraGetTopLayer(0), 1);
    EXPECT_EQ(CameraGetLayerMode(0, 1), kCameraModeBrakkon);
}

TEST_F(CameraLineTest, LoadedNodesReadBackFromTheBigEndianFile) {
    LoadLines({{{1, 2, 3}, 60, {4, 5, 6}, {1, kNo, kNo, kNo, kNo, 7}, 1, 1},
               {{-8, 0, 0}, 40, {0, 0, 9}, {0, kNo, kNo, kNo, kNo, kNo}, kNo, 0}});
    const CameraLineNode* n = CameraLineNodeAt(0, 0);
    ASSERT_NE(n, nullptr);
    EXPECT_FLOAT_EQ(n->position.z, 3.0f);
    EXPECT_FLOAT_EQ(n->radius, 60.0f);
    EXPECT_FLOAT_EQ(n->eye.y, 5.0f);
    EXPECT_EQ(n->links[5], 7);
    EXPECT_EQ(n->next, 1);
    EXPECT_EQ(n->offsetFlag, 1);
    EXPECT_EQ(CameraLineNodeAt(0, 2), nullptr);  // the terminator is no node
    EXPECT_EQ(CameraLineNodeAt(0, -1), nullptr);
    EXPECT_EQ(CameraLineNodeAt(0, kCameraLineNodeCount), nullptr);
    int32_t index = -2;
    const VxVector p{-7, 0, 0};
    EXPECT_EQ(CameraFindNearestLineNode(0, &p, &index), CameraLineNodeAt(0, 1));
    EXPECT_EQ(index, 1);
    const VxVector far{20000, 0, 0};
    EXPECT_EQ(CameraFindNearestLineNode(0, &far, &index), nullptr);
    EXPECT_EQ(index, -1);
}

TEST_F(CameraLineTest, SegmentDistanceInsideTheTubeOnly) {
    LoadLines({{{0, 0, 0}, 60, {}, {1, kNo, kNo, kNo, kNo, kNo}, kNo, 0},
               {{100, 0, 0}, 100, {}, {0, kNo, kNo, kNo, kNo, kNo}, kNo, 0},
               {{0, 0, 200}, 40, {}, {0, kNo, kNo, kNo, kNo, kNo}, kNo, 0}});
    const CameraLineNode* a = CameraLineNodeAt(0, 1);
    const CameraLineNode* b = CameraLineNodeAt(0, 0);
    const CameraLineNode* c = CameraLineNodeAt(0, 2);
    VxVector x{-1, -1, -1};
    // At x = 25 the tube is 60 + 0.25 x 40 = 70 wide.
    const VxVector in{25, 0, 69};
    EXPECT_NEAR(CameraLineSegmentDistance(a, b, &in, &x), 69.0f, 1e-3f);
    EXPECT_NEAR(x.x, 25.0f, 1e-3f);
    EXPECT_NEAR(x.z, 0.0f, 1e-3f);
    x = {-1, -1, -1};
    const VxVector out{25, 0, 71};
    EXPECT_EQ(CameraLineSegmentDistance(a, b, &out, &x), -1.0f);
    EXPECT_EQ(x.x, -1.0f);  // written only on success
    const VxVector beyond{110, 0, 0};
    EXPECT_EQ(CameraLineSegmentDistance(a, b, &beyond, &x), -1.0f);
    // One radius below 50: the tube is 50 wide along the whole segment.
    const VxVector side{49, 0, 100};
    EXPECT_NEAR(CameraLineSegmentDistance(c, b, &side, &x), 49.0f, 1e-3f);
    const VxVector wide{51, 0, 100};
    EXPECT_EQ(CameraLineSegmentDistance(c, b, &wide, &x), -1.0f);
    EXPECT_EQ(CameraLineSegmentDistance(b, b, &in, &x), -1.0f);  // zero length
}

TEST_F(CameraLineTest, ChainListsFirstAndLastTwice) {
    // 3 -> 0 -> 2 -> 1 linked both ways, and a separate pair 4 -> 5.
    LoadLines({{{10, 0, 0}, 60, {}, {3, 2, kNo, kNo, kNo, kNo}, 2, 0},
               {{30, 0, 0}, 60, {}, {2, kNo, kNo, kNo, kNo, kNo}, kNo, 0},
               {{20, 0, 0}, 60, {}, {0, 1, kNo, kNo, kNo, kNo}, 1, 0},
               {{0, 0, 0}, 60, {}, {0, kNo, kNo, kNo, kNo, kNo}, 0, 0},
               {{0, 0, 90}, 60, {}, {5, kNo, kNo, kNo, kNo, kNo}, 5, 0},
               {{0, 0, 99}, 60, {}, {4, kNo, kNo, kNo, kNo, kNo}, kNo, 0}});
    int32_t list[16];
    int32_t index = -1;
    ASSERT_EQ(CameraCollectLineChain(0, list, 16, 2, &index), 6);
    const int32_t expected[] = {3, 3, 0, 2, 1, 1, -1};
    for (int i = 0; i < 7; ++i) EXPECT_EQ(list[i], expected[i]) << i;
    EXPECT_EQ(index, 3);
    ASSERT_EQ(CameraCollectLineChain(0, list, 16, 3, &index), 6);
    EXPECT_EQ(index, 1);
    EXPECT_EQ(CameraCollectLineChain(0, list, 16, 1, &index), -1);  // no next
    EXPECT_EQ(CameraCollectLineChain(0, list, 16, 4, &index), -1);  // two nodes
    EXPECT_EQ(CameraCollectLineChain(0, list, 6, 2, &index), -1);   // no room for the -1
}

TEST_F(CameraLineTest, TwoNodeChainMovesTheEyeThreeTenthsAFrame) {
    LoadLines({{{0, 0, 0}, 60, {0, 50, -100}, {1, kNo, kNo, kNo, kNo, kNo}, 1, 0},
               {{200, 0, 0}, 60, {200, 80, -100}, {0, kNo, kNo, kNo, kNo, kNo}, kNo, 0}});
    PlacePlayer(0, {50, 0, 10});
    StartCamera(1);
    ASSERT_NE(Space(), nullptr);
    Step();
    EXPECT_EQ(CameraGetLayerMode(0, 1), kCameraModeSpace);
    CameraSetAdjust(1, 0, kCameraAdjustNone);
    // Nearest point (50, 0, 0): a quarter of the way from node 0 to node 1.
    const VxVector wanted{50.0f, 57.5f, -100.0f};
    for (int frame = 0; frame < 3; ++frame) {
        const VxVector eye = State().eye, target = State().target;
        Step();
        EXPECT_NEAR(State().eye.x, eye.x + (wanted.x - eye.x) * 0.3f, 1e-3f) << frame;
        EXPECT_NEAR(State().eye.y, eye.y + (wanted.y - eye.y) * 0.3f, 1e-3f) << frame;
        EXPECT_NEAR(State().eye.z, eye.z + (wanted.z - eye.z) * 0.3f, 1e-3f) << frame;
        EXPECT_NEAR(State().target.y, target.y + (kEyeHeight - target.y) * 0.3f, 1e-3f) << frame;
    }
    EXPECT_NEAR(area_.eye.y, State().eye.y, 1e-4f);  // the area carries the eye
    EXPECT_EQ(CameraWorkRecord.collision, 0);        // word 0x5C set: no collision
}

TEST_F(CameraLineTest, ThreeNodeChainFollowsTheEyesSpline) {
    InitSplineTables();
    const VxVector e0{0, 40, -100}, e1{100, 70, -90}, e2{200, 30, -120};
    LoadLines({{{0, 0, 0}, 60, e0, {1, kNo, kNo, kNo, kNo, kNo}, 1, 0},
               {{100, 0, 0}, 60, e1, {0, 2, kNo, kNo, kNo, kNo}, 2, 0},
               {{200, 0, 0}, 60, e2, {1, kNo, kNo, kNo, kNo, kNo}, kNo, 0}});
    PlacePlayer(0, {40, 0, 5});
    StartCamera(1);
    ASSERT_NE(Space(), nullptr);
    Step();
    CameraSetAdjust(1, 0, kCameraAdjustNone);
    // The chain's eyes with its ends doubled; the player is 0.4 along the
    // segment from node 0, node 0 being second in the list: s = 1.4.
    struct Key {
        float x, y, z;
    };
    const Key keys[5] = {
        {e0.x, e0.y, e0.z}, {e0.x, e0.y, e0.z}, {e1.x, e1.y, e1.z}, {e2.x, e2.y, e2.z}, {e2.x, e2.y, e2.z}};
    Key eyeAt{}, targetAt{};
    SplineDescriptor d{keys, 5, "fff", 0, &eyeAt, 1};
    EvaluateSpline(&d, 1.4f);
    d.output = &targetAt;
    EvaluateSpline(&d, 2.4f);
    ASSERT_GT(eyeAt.x, 0.0f);  // a weighted mean of the eyes near s
    ASSERT_LT(eyeAt.x, 200.0f);
    ASSERT_GT(targetAt.x, eyeAt.x);
    const VxVector eye = State().eye, target = State().target;
    Step();
    EXPECT_NEAR(State().eye.x, eye.x + (eyeAt.x - eye.x) * 0.3f, 1e-3f);
    EXPECT_NEAR(State().eye.y, eye.y + (eyeAt.y - eye.y) * 0.3f, 1e-3f);
    EXPECT_NEAR(State().eye.z, eye.z + (eyeAt.z - eye.z) * 0.3f, 1e-3f);
    EXPECT_NEAR(State().target.x, target.x + (targetAt.x - target.x) * 0.3f, 1e-3f);
    EXPECT_NEAR(State().target.y, target.y + (targetAt.y - target.y) * 0.3f, 1e-3f);
    // Not the straight interpolation of the two-node case.
    EXPECT_GT(std::fabs(eyeAt.y - (e0.y + (e1.y - e0.y) * 0.4f)), 0.1f);
}

TEST_F(CameraLineTest, LeavingEveryTubeKeepsTheEyeWhenTheAreaForbidsTheFallback) {
    LoadLines({{{0, 0, 0}, 60, {0, 50, -100}, {1, kNo, kNo, kNo, kNo, kNo}, 1, 0},
               {{200, 0, 0}, 60, {200, 80, -100}, {0, kNo, kNo, kNo, kNo, kNo}, kNo, 0}});
    PlacePlayer(0, {50, 0, 10});
    StartCamera(1);
    ASSERT_NE(Space(1, 1), nullptr);
    Step(5);
    CameraSetAdjust(1, 0, kCameraAdjustNone);
    Object(0).pos = {50, 0, 300};  // outside the tube
    const VxVector eye = State().eye;
    Step();
    EXPECT_EQ(CameraGetLayerMode(0, 1), kCameraModeSpace);
    EXPECT_NEAR(State().eye.x, eye.x, 1e-4f);
    EXPECT_NEAR(State().eye.y, eye.y, 1e-4f);
    EXPECT_NEAR(State().eye.z, eye.z, 1e-4f);
    EXPECT_NEAR(State().target.z, 300.0f, 1e-4f);
    // Back inside, the search finds the segment again.
    Object(0).pos = {50, 0, 10};
    const VxVector before = State().eye;
    Step();
    EXPECT_NEAR(State().eye.y, before.y + (57.5f - before.y) * 0.3f, 1e-3f);
}

TEST_F(CameraLineTest, CyclicAndOutOfRangeLinksEndEveryWalk) {
    // 0 -> 1 -> 2 -> 0, with links beyond the table, negative and naming the
    // terminator; node 3's next lies outside the table.
    LoadLines({{{0, 0, 0}, 60, {0, 40, -80}, {1, 2, 341, -7, 4, 32767}, 1, 1},
               {{100, 0, 0}, 60, {100, 40, -80}, {0, 2, 3000, kNo, kNo, kNo}, 2, 1},
               {{50, 0, 80}, 60, {50, 40, 0}, {1, 0, -300, kNo, kNo, kNo}, 0, 0},
               {{0, 0, 500}, 60, {0, 40, 400}, {400, 2, kNo, kNo, kNo, kNo}, 400, 0}});
    int32_t list[kCameraLineNodeCount + 3];
    int32_t index = -1;
    const int32_t entries = CameraCollectLineChain(0, list, kCameraLineNodeCount + 3, 1, &index);
    ASSERT_EQ(entries, 5);  // each node of the cycle once, the ends twice
    EXPECT_EQ(list[5], -1);
    EXPECT_EQ(list[0], list[1]);
    EXPECT_EQ(list[3], list[4]);
    EXPECT_EQ(list[index], 1);
    EXPECT_EQ(CameraCollectLineChain(0, list, kCameraLineNodeCount + 3, 3, &index), -1);
    PlacePlayer(0, {50, 0, 5});
    StartCamera(1);
    ASSERT_NE(Space(0, 0), nullptr);
    for (int frame = 0; frame < 40; ++frame) {
        Object(0).pos = {frame < 20 ? 5.0f * frame : 100.0f - 2.5f * (frame - 20), 0,
                         frame < 20 ? 5.0f : 4.0f * (frame - 20)};
        Step();
        ASSERT_TRUE(std::isfinite(State().eye.x) && std::isfinite(State().eye.y) && std::isfinite(State().eye.z));
    }
    EXPECT_EQ(CameraGetLayerMode(0, 1), kCameraModeSpace);
}

}  // namespace

namespace {

using cameratest::CameraTestBase;

class CameraDuelTest : public CameraTestBase {};

TEST_F(CameraDuelTest, EqualPointsMoveTheEyeAFifthOfTheWayAFrame) {
    PlacePlayer(0, {0, 0, 0});
    StartCamera(1);
    const VxVector point{40, 10, -30};
    const CameraVKRequest request{kCameraAdjustNone, &point, &point, 0.5f};
    ASSERT_EQ(CameraStartVK(&request), 1);
    const int32_t top = CameraGetTopLayer(0);
    EXPECT_EQ(CameraGetLayerMode(0, top), kCameraModeVk);
    ASSERT_NE(CameraVKRunning, nullptr);
    for (int frame = 0; frame < 4; ++frame) {
        const VxVector eye = State().eye;
        Step();
        EXPECT_NEAR(State().eye.x, eye.x + (point.x - eye.x) * 0.2f, 1e-3f) << frame;
        EXPECT_NEAR(State().eye.y, eye.y + (point.y - eye.y) * 0.2f, 1e-3f) << frame;
        EXPECT_NEAR(State().eye.z, eye.z + (point.z - eye.z) * 0.2f, 1e-3f) << frame;
        EXPECT_NEAR(State().target.x, point.x, 1e-4f);
    }
}

TEST_F(CameraDuelTest, EyeStandsThePointsDistanceBackAndRaised) {
    PlacePlayer(0, {0, 0, 0});
    StartCamera(1);
    const VxVector a{0, 0, 0}, b{100, 0, 0};
    const CameraVKRequest request{kCameraAdjustNone, &a, &b, 0.25f};
    ASSERT_EQ(CameraStartVK(&request), 1);
    for (int frame = 0; frame < 200; ++frame) Step();
    // The target is (25, 0, 0); the eye has settled 100 from it along a unit
    // direction whose y is 0.5.
    EXPECT_NEAR(State().target.x, 25.0f, 1e-3f);
    const VxVector d{State().eye.x - 25.0f, State().eye.y, State().eye.z};
    EXPECT_NEAR(std::sqrt(d.x * d.x + d.y * d.y + d.z * d.z), 100.0f, 0.05f);
    EXPECT_NEAR(d.y, 50.0f, 0.05f);
    // The stage moves the factor through the running work.
    CameraVKRunning->factor = 1.0f;
    Step();
    EXPECT_NEAR(State().target.x, 100.0f, 1e-3f);
}

TEST_F(CameraDuelTest, FullStackRefusesTheDuelCamera) {
    PlacePlayer(0, {0, 0, 0});
    StartCamera(1);
    ASSERT_NE(CameraSetMode(0, 15, kCameraModeFix2), nullptr);
    const VxVector p{0, 0, 0};
    const CameraVKRequest request{kCameraAdjustNone, &p, &p, 0.0f};
    EXPECT_EQ(CameraStartVK(&request), 0);
    EXPECT_EQ(CameraGetLayerMode(0, 15), kCameraModeFix2);
}

}  // namespace

namespace {

using cameratest::CameraTestBase;

class CameraPStone2Test : public CameraTestBase {};

TEST_F(CameraPStone2Test, TargetsTheMidpointAndGivesTheLayerBackPast150) {
    PlacePlayer(0, {0, 0, 0});
    PlacePlayer(1, {100, 20, 0});
    StartCamera(1);
    ASSERT_NE(CameraSetMode(0, 2, kCameraModePstone2), nullptr);
    CameraSetAdjust(2, 0, kCameraAdjustNone);
    CameraBlocks[0].state.eye = {50, 60, 100};
    Step();
    ASSERT_EQ(CameraGetTopLayer(0), 2);
    EXPECT_NEAR(State().target.x, 50.0f, 1e-4f);
    EXPECT_NEAR(State().target.y, 10.0f, 1e-4f);
    EXPECT_NEAR(State().eye.x, 50.0f, 1e-4f);  // the eye stays
    EXPECT_NEAR(State().eye.z, 100.0f, 1e-4f);
    // Midpoint (50, 10, 80): about 54 from the eye; the layer stays.
    Object(0).pos = {0, 0, 80};
    Object(1).pos = {100, 20, 80};
    Step();
    EXPECT_EQ(CameraGetTopLayer(0), 2);
    // Midpoint (50, 10, -60): 50 x 50 + 160 x 160 = 28100 > 22500 squared apart.
    Object(0).pos = {0, 0, -60};
    Object(1).pos = {100, 20, -60};
    Step();
    EXPECT_LT(CameraGetTopLayer(0), 2);
    EXPECT_EQ(CameraBlocks[0].adjusts[CameraGetTopLayer(0)].number, kCameraAdjustRelative1);
}

}  // namespace

namespace {

using cameratest::CameraTestBase;

class CameraPStoneTest : public CameraTestBase {};

TEST_F(CameraPStoneTest, SeparatingPlayersBlendSlowlyForThirtyOneFrames) {
    PlacePlayer(0, {-50, 0, 0});
    PlacePlayer(1, {50, 0, 0});
    StartCamera(2);
    CameraAreaEntry area{};
    area.eye = {0, 50, 200};
    area.point = {0, 0, 0};
    CameraLayer* l = CameraSetMode(0, 2, kCameraModePstone);
    ASSERT_NE(l, nullptr);
    l->area = &area;
    CameraSetAdjust(2, 0, kCameraAdjustNone);
    Step(15);  // 100 apart: the fallback placement
    // 300 apart: across the line on the base direction's side, raised 0.65 x 300.
    Object(0).pos = {-150, 0, 0};
    Object(1).pos = {150, 0, 0};
    const VxVector placed{0.0f, 195.0f, 300.0f};
    for (int frame = 0; frame < 33; ++frame) {
        const VxVector eye = State().eye;
        Step();
        const float rate = frame < 31 ? 0.05f : 0.2f;
        EXPECT_NEAR(State().eye.y, eye.y + (placed.y - eye.y) * rate, 1e-3f) << frame;
        EXPECT_NEAR(State().eye.z, eye.z + (placed.z - eye.z) * rate, 1e-3f) << frame;
        EXPECT_NEAR(State().eye.x, eye.x + (placed.x - eye.x) * rate, 1e-3f) << frame;
    }
    EXPECT_NEAR(State().target.y, kEyeHeight, 1e-4f);
    // Without a second player the camera stays where it was.
    PlayerObjectWorks[1] = nullptr;
    const VxVector eye = State().eye;
    Object(0).pos = {-400, 0, 0};
    Step();
    EXPECT_NEAR(State().eye.x, eye.x, 1e-4f);
    EXPECT_NEAR(State().eye.y, eye.y, 1e-4f);
    EXPECT_NEAR(State().eye.z, eye.z, 1e-4f);
}

}  // namespace
