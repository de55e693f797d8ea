// Character model and motion lists filling the global tables, and the player
// motion controller's states, blends and releases.
#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "port/byte_order.h"
#include "port/vx_chunk.h"
#include "port/vx_motion.h"
#include "port/vx_object.h"
#include "src/kernel/memory.h"
#include "src/player/player.h"
#include "src/player/playersub.h"
#include "support/low_object.h"
#include "support/resource_tree.h"
#include "tools/fixture/character_list_writer.h"
#include "tools/fixture/prs_compress.h"

namespace {

using fixture::ChunkModelSpec;
using fixture::ModelListRow;
using fixture::MotionListRow;
using fixture::ObjectNodeSpec;

// A tagged copy of a list's expanded contents, as the file loader hands it over.
void* Block(const std::vector<uint8_t>& bytes) {
    void* block = AllocTagged(uint32_t(bytes.size()), "test", 1);
    std::memcpy(block, bytes.data(), bytes.size());
    return block;
}

class CharacterListTest : public ::testing::Test {
protected:
    void SetUp() override {
        InstallAllocatorTable();
        SweepDeferredFree(1);
        base_ = GameBlocksHeld();
        ResetCharacterTables();
    }
    void TearDown() override {
        ResetCharacterTables();
        SweepDeferredFree(1);
        EXPECT_EQ(GameBlocksHeld(), base_);
    }
    size_t base_ = 0;
};

// Two trees: node 0 (model 0) with child node 1 (the same model 0), and node 2
// (model 1). The chunk models carry distinct bounding radii.
std::vector<ObjectNodeSpec> TwoTrees() {
    std::vector<ObjectNodeSpec> nodes(3);
    nodes[0].model = 0;
    nodes[0].child = 1;
    nodes[0].pos[1] = 2.5f;
    nodes[1].model = 0;
    nodes[1].ang[2] = 0x1234;
    nodes[2].model = 1;
    nodes[2].scl[0] = 3.0f;
    return nodes;
}
std::vector<ChunkModelSpec> TwoModels() {
    ChunkModelSpec a;
    a.radius = 7.5f;
    a.vertexWords = {0x000000FFu};
    a.polygonWords = {0x00FF};
    ChunkModelSpec b = a;
    b.radius = 11.0f;
    return {a, b};
}

TEST_F(CharacterListTest, ModelListFillsTheTableAndConvertsSharedDataOnce) {
    testtree::ResourceTree tree;
    const std::vector<ModelListRow> rows = {{5, 0}, {6, 2}, {7, 0}, {600, 2}, {8, -1, 0}, {-3, 2}};
    tree.WriteData("vantumdl.prs", PrsCompress(fixture::BuildModelList(rows, TwoTrees(), TwoModels())));
    void* list = LoadCharacterModelList("VANTUMDL.PRS");
    ASSERT_NE(list, nullptr);
    VxObject* root = CharacterModelTable[5].object;
    ASSERT_NE(root, nullptr);
    EXPECT_EQ(CharacterModelTable[7].object, root);     // the same tree under two numbers
    EXPECT_EQ(CharacterModelTable[8].object, nullptr);  // pointer 0
    ASSERT_NE(CharacterModelTable[6].object, nullptr);
    EXPECT_FLOAT_EQ(root->pos[1], 2.5f);
    ASSERT_NE(root->child, nullptr);
    EXPECT_EQ(root->child->ang[2], 0x1234);
    EXPECT_EQ(root->child->model, root->model);
    EXPECT_FLOAT_EQ(root->chunkModel()->r, 7.5f);  // shared model converted once
    EXPECT_FLOAT_EQ(CharacterModelTable[6].object->scl[0], 3.0f);
    EXPECT_FLOAT_EQ(CharacterModelTable[6].object->chunkModel()->r, 11.0f);
    for (int i = 0; i < kCharacterModelCount; ++i) {
        EXPECT_EQ(CharacterModelTable[i].id, i);
        if (i != 5 && i != 6 && i != 7) EXPECT_EQ(CharacterModelTable[i].object, nullptr) << i;
    }
    ReleaseCharacterModelList(list);
    EXPECT_EQ(CharacterModelTable[5].object, nullptr);
    EXPECT_EQ(CharacterModelTable[6].object, nullptr);
    EXPECT_EQ(CharacterModelTable[7].object, nullptr);
    EXPECT_EQ(LoadCharacterModelList("MISSINGMDL.PRS"), nullptr);
}

TEST_F(CharacterListTest, ListsRefuseMissingEndRowsAndRowsPastTheEnd) {
    // A list whose first row is the end row loads and enters nothing.
    void* empty = EnterCharacterModelList(Block(fixture::BuildModelList({}, {}, {})), 8);
    ASSERT_NE(empty, nullptr);
    ReleaseCharacterModelList(empty);

    // No end row within the data: refused, freed, nothing entered.
    std::vector<uint8_t> open = fixture::BuildModelList({{5, 0}}, TwoTrees(), TwoModels(), false);
    EXPECT_EQ(EnterCharacterModelList(Block(open), uint32_t(open.size())), nullptr);
    EXPECT_EQ(CharacterModelTable[5].object, nullptr);
    std::vector<uint8_t> openMotions =
        fixture::BuildMotionList({{10, 2, 0}}, {fixture::SimpleCharacterMotion(2, 10)}, true, false);
    EXPECT_EQ(EnterCharacterMotionList(Block(openMotions), uint32_t(openMotions.size())), nullptr);
    EXPECT_EQ(CharacterMotionTable[10].motion, nullptr);

    // A row whose record would run past the end enters and converts nothing;
    // the other rows still load.
    std::vector<uint8_t> bytes = fixture::BuildModelList({{5, 0}, {9, -1, 0}}, TwoTrees(), TwoModels());
    byte_order::WriteBe32(bytes.data() + 12, uint32_t(bytes.size() - 40));
    void* list = EnterCharacterModelList(Block(bytes), uint32_t(bytes.size()));
    ASSERT_NE(list, nullptr);
    EXPECT_NE(CharacterModelTable[5].object, nullptr);
    EXPECT_EQ(CharacterModelTable[9].object, nullptr);
    ReleaseCharacterModelList(list);

    std::vector<uint8_t> motions =
        fixture::BuildMotionList({{10, 2, 0}, {11, 2, -1, 0}}, {fixture::SimpleCharacterMotion(2, 10)});
    byte_order::WriteBe32(motions.data() + 12, uint32_t(motions.size() - 8));
    void* motionList = EnterCharacterMotionList(Block(motions), uint32_t(motions.size()));
    ASSERT_NE(motionList, nullptr);
    EXPECT_NE(CharacterMotionTable[10].motion, nullptr);
    EXPECT_EQ(CharacterMotionTable[11].motion, nullptr);
    ReleaseCharacterMotionList(motionList);
}

TEST_F(CharacterListTest, FirstLoadedMotionStaysUntilItsListGoes) {
    const std::vector<uint8_t> first =
        fixture::BuildMotionList({{10, 2, 0}, {400, 2, 0}}, {fixture::SimpleCharacterMotion(2, 40)});
    const std::vector<uint8_t> second =
        fixture::BuildMotionList({{10, 3, 0}, {11, 3, 0}}, {fixture::SimpleCharacterMotion(3, 90)});
    void* a = EnterCharacterMotionList(Block(first), uint32_t(first.size()));
    void* b = EnterCharacterMotionList(Block(second), uint32_t(second.size()));
    ASSERT_NE(a, nullptr);
    ASSERT_NE(b, nullptr);
    const VxMotion* ten = CharacterMotionTable[10].motion;
    ASSERT_NE(ten, nullptr);
    EXPECT_EQ(ten->frameCount, 40u);
    EXPECT_EQ(CharacterMotionTable[10].nodeCount, 2);
    EXPECT_EQ(CharacterMotionTable[11].motion->frameCount, 90u);  // converted though the number 10 was taken
    EXPECT_EQ(CharacterMotionTable[11].nodeCount, 3);
    ReleaseCharacterMotionList(b);
    EXPECT_EQ(CharacterMotionTable[10].motion, ten);
    EXPECT_EQ(CharacterMotionTable[11].motion, nullptr);
    b = EnterCharacterMotionList(Block(second), uint32_t(second.size()));
    ReleaseCharacterMotionList(a);
    EXPECT_EQ(CharacterMotionTable[10].motion, nullptr);  // not refilled from the second list
    EXPECT_EQ(CharacterMotionTable[10].nodeCount, 0);
    ReleaseCharacterMotionList(b);
}

TEST_F(CharacterListTest, MotionsAreConvertedOnceAndNativeOnesLeftAlone) {
    // Two rows share one big-endian motion; keys are read back as numbers.
    const fixture::MotionSpec spec = fixture::SimpleCharacterMotion(2, 300, 0x100, 0x7000);
    std::vector<uint8_t> big = fixture::BuildMotionList({{20, 2, 0}, {21, 2, 0}}, {spec});
    void* list = EnterCharacterMotionList(Block(big), uint32_t(big.size()));
    ASSERT_NE(list, nullptr);
    const VxMotion* m = CharacterMotionTable[20].motion;
    ASSERT_EQ(CharacterMotionTable[21].motion, m);
    EXPECT_EQ(m->frameCount, 300u);
    EXPECT_EQ(m->type, 0x0003);
    EXPECT_EQ(m->trackInfo, 2);                                         // the node count is not left in the track word
    const auto* entry = static_cast<const uint32_t*>(m->nodeData) + 4;  // node 1
    const auto* angles = reinterpret_cast<const VxAngle3Key*>(uintptr_t(entry[1]));
    ASSERT_EQ(entry[3], 2u);
    EXPECT_EQ(angles[1].frame, 299u);
    EXPECT_EQ(angles[0].x, 0x100);
    EXPECT_EQ(angles[1].x, 0x7000);
    const auto* positions = reinterpret_cast<const VxVectorKey*>(uintptr_t(entry[0]));
    EXPECT_FLOAT_EQ(positions[1].y, 1.0f);
    ReleaseCharacterMotionList(list);

    // A motion whose frame count reads below 0xFFFF natively is left as it is.
    std::vector<uint8_t> native = fixture::BuildMotionList({{22, 2, 0}}, {spec}, false);
    const std::vector<uint8_t> before(native.begin() + 16, native.end());
    void* nativeList = EnterCharacterMotionList(Block(native), uint32_t(native.size()));
    ASSERT_NE(nativeList, nullptr);
    const auto* stored = reinterpret_cast<const uint8_t*>(CharacterMotionTable[22].motion);
    EXPECT_EQ(std::memcmp(stored, before.data(), before.size()), 0);
    ReleaseCharacterMotionList(nativeList);
}

// A motion of a kind the conversion leaves alone (angle tracks only, one
// track per node) keeps its key counts in file order, which read as numbers
// far beyond its keys: the list takes such tracks as holding no keys, so the
// motion drawer falls back to the nodes' own turns instead of reading past the
// list.
TEST_F(CharacterListTest, TracksLeftInFileOrderAreDroppedAndTheDrawerKeepsTheNodesOwnTurns) {
    fixture::MotionSpec angleOnly;
    angleOnly.frameCount = 20;
    angleOnly.type = 0x0002;
    angleOnly.trackInfo = 1;
    for (int node = 0; node < 2; ++node)
        angleOnly.nodes.push_back(
            {fixture::MotionTrack{fixture::KeyKind::Angle3,
                                  false,
                                  {fixture::Angle3Key(0, 0x1000, 0, 0), fixture::Angle3Key(19, 0x2000, 0, 0)},
                                  {}}});
    // A convertible motion beside it keeps its keys.
    const fixture::MotionSpec both = fixture::SimpleCharacterMotion(2, 30, 0x100, 0x700);
    std::vector<uint8_t> bytes = fixture::BuildMotionList({{30, 2, 0}, {31, 2, 1}}, {angleOnly, both});
    void* list = EnterCharacterMotionList(Block(bytes), uint32_t(bytes.size()));
    ASSERT_NE(list, nullptr);
    const auto begin = reinterpret_cast<uintptr_t>(list), end = begin + bytes.size();
    for (int number : {30, 31}) {
        SCOPED_TRACE(number);
        const VxMotion* m = CharacterMotionTable[number].motion;
        ASSERT_NE(m, nullptr);
        const uint32_t n = m->trackInfo & 0xFu;
        const auto* table = static_cast<const uint32_t*>(m->nodeData);
        if (table == nullptr) continue;
        for (uint32_t node = 0; node < 2; ++node) {
            for (uint32_t i = 0; i < n; ++i) {
                const uint32_t keys = table[node * 2 * n + i], count = table[node * 2 * n + n + i];
                if (keys == 0) {
                    EXPECT_EQ(count, 0u);
                    continue;
                }
                // Every key of a kept track (16 bytes each) lies inside the list.
                EXPECT_GE(keys, begin);
                EXPECT_LE(uint64_t(keys) + uint64_t(count) * 16, uint64_t(end)) << "count " << count;
            }
        }
    }
    // The convertible motion still plays its keys.
    const auto* entry = static_cast<const uint32_t*>(CharacterMotionTable[31].motion->nodeData);
    ASSERT_EQ(entry[3], 2u);

    // Drawn over a two-node tree: the angle-only motion leaves each node at its
    // own turn, the other one turns node 0 by its first key.
    lowtest::LowVector<VxObject> nodes(2);  // low: node 0's 32-bit child reference points to node 1
    for (VxObject& o : nodes) o.scl[0] = o.scl[1] = o.scl[2] = 1.0f;
    nodes[0].child = &nodes[1];
    nodes[0].ang[0] = 0x0800;
    nodes[1].ang[0] = 0x0400;
    struct Case {
        int number;
        int32_t node0, node1;
    } const cases[] = {{30, 0x0800, 0x0400}, {31, 0x100, 0x100}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.number);
        vxCurrentMotionSlot = &vxMainMotionSlot;
        vxSetMotion(CharacterMotionTable[c.number].motion, 0.0f);
        VxAngle3 a{};
        VxMotionQuat q{1, 0, 0, 0};
        VxVector p{}, sc{};
        vxEvalMotionNode(&nodes[0], &a, &q, &p, &sc);
        EXPECT_EQ(a.x, c.node0);
        vxEvalMotionNode(&nodes[1], &a, &q, &p, &sc);
        EXPECT_EQ(a.x, c.node1);
    }
    ReleaseCharacterMotionList(list);
}

// ---------------------------------------------------------------------------
// Motion controller

class MotionControlTest : public CharacterListTest {
protected:
    void SetUp() override {
        CharacterListTest::SetUp();
        control_ = PlayerMotionControl{};
        control_.speedA = &speedA_;
        control_.speedB = &speedB_;
    }
    void TearDown() override {
        control_.state = 15;
        PlayerMotionControlExec(&control_);
        EXPECT_EQ(control_.blend, nullptr);
        for (void* list : lists_) ReleaseCharacterMotionList(list);
        if (models_ != nullptr) ReleaseCharacterModelList(models_);
        CharacterListTest::TearDown();
    }
    // Motions 0.. in one list; a model tree of `nodes` nodes at model 0.
    void Load(const std::vector<fixture::MotionSpec>& motions, const std::vector<int16_t>& nodeCounts, int nodes) {
        std::vector<MotionListRow> rows;
        for (size_t i = 0; i < motions.size(); ++i) rows.push_back({int16_t(i), nodeCounts[i], int(i)});
        const std::vector<uint8_t> bytes = fixture::BuildMotionList(rows, motions);
        lists_.push_back(EnterCharacterMotionList(Block(bytes), uint32_t(bytes.size())));
        const std::vector<uint8_t> model = fixture::BuildModelList({{0, 0}}, fixture::NodeChain(nodes), {});
        models_ = EnterCharacterModelList(Block(model), uint32_t(model.size()));
    }
    // Runs the controller into row `row` (state 0, then a take-over).
    void Start(int16_t row) {
        control_.rows = rows_.data();
        control_.requested = row;
        PlayerMotionControlExec(&control_);
        PlayerMotionControlExec(&control_);
    }
    void Step(int n = 1) {
        for (int i = 0; i < n; ++i) PlayerMotionControlExec(&control_);
    }

    PlayerMotionControl control_{};
    std::vector<PlayerMotionRow> rows_;
    std::vector<void*> lists_;
    void* models_ = nullptr;
    float speedA_ = 1.0f, speedB_ = 1.0f;
};

TEST_F(MotionControlTest, LoopsWrapForwardByOneFrameLessThanBackward) {
    Load({fixture::SimpleCharacterMotion(2, 10)}, {2}, 2);
    struct Case {
        float speed;
        int steps;
        float frame;
    };
    // Forward: 7, 14 - 9 = 5. Backward: -7 + 10 = 3.
    for (const Case c : {Case{7.0f, 2, 5.0f}, Case{-7.0f, 1, 3.0f}, Case{4.5f, 3, 4.5f}}) {
        rows_ = {{0, 0, 3, 0, 1.0f, c.speed}};
        control_ = PlayerMotionControl{};
        Start(0);
        ASSERT_EQ(control_.state, 3);
        EXPECT_FLOAT_EQ(control_.frame, 0.0f);
        Step(c.steps);
        EXPECT_FLOAT_EQ(control_.frame, c.frame) << c.speed;
        control_.state = 15;
        Step();
    }
}

TEST_F(MotionControlTest, PlayOnceSignalsTheEndAndMovesOn) {
    Load({fixture::SimpleCharacterMotion(2, 10), fixture::SimpleCharacterMotion(2, 30)}, {2, 2}, 2);
    rows_ = {{0, 0, 4, 1, 1.0f, 2.0f}, {1, 0, 3, 1, 1.0f, 0.5f}};
    Start(0);
    ASSERT_EQ(control_.state, 4);
    // Frames 2, 4, 6, 8 (the next would reach 9), then 10: moved on.
    const uint16_t flags[] = {0, 0, 0, kMotionEndsNextStep, kMotionEnded};
    for (uint16_t expected : flags) {
        Step();
        EXPECT_EQ(control_.flags, expected) << control_.frame;
    }
    EXPECT_EQ(control_.current, 1);
    EXPECT_EQ(control_.requested, 1);
    EXPECT_EQ(control_.state, 3);
    EXPECT_FLOAT_EQ(control_.frame, 0.0f);
}

TEST_F(MotionControlTest, ChangesTakeOverOrBlendAndRequestsWaitForTheBlend) {
    Load({fixture::SimpleCharacterMotion(2, 20), fixture::SimpleCharacterMotion(2, 20),
          fixture::SimpleCharacterMotion(2, 20)},
         {2, 2, 2}, 2);
    rows_ = {{0, 0, 3, 0, 1.0f, 1.0f}, {1, 0, 3, 1, 1.0f, 1.0f}, {2, 0, 3, 2, 0.25f, 1.0f}};
    Start(0);
    Step(3);
    // Blend speed 1.0: the new row plays from the step that starts the change.
    control_.requested = 1;
    Step();
    EXPECT_EQ(control_.state, 3);
    EXPECT_EQ(control_.current, 1);
    EXPECT_EQ(control_.previous, 0);
    EXPECT_FLOAT_EQ(control_.frame, 0.0f);
    // Blend speed 0.25: four steps of blending.
    control_.requested = 2;
    Step();
    EXPECT_EQ(control_.state, 2);
    EXPECT_FLOAT_EQ(control_.frame, 0.25f);
    control_.requested = 0;  // waits for the blend's end
    Step(2);
    EXPECT_EQ(control_.state, 2);
    EXPECT_EQ(control_.current, 2);
    Step();
    EXPECT_EQ(control_.state, 3);
    EXPECT_EQ(control_.current, 2);
    Step();
    EXPECT_EQ(control_.current, 0);
    EXPECT_EQ(control_.state, 3);
    // The skip flag takes over at once even into a blending row.
    control_.requested = 2;
    control_.flags = kMotionSkipBlend;
    Step();
    EXPECT_EQ(control_.state, 3);
    EXPECT_EQ(control_.current, 2);
}

TEST_F(MotionControlTest, RunCyclesKeepTheirPhase) {
    Load({fixture::SimpleCharacterMotion(2, 40), fixture::SimpleCharacterMotion(2, 20)}, {2, 2}, 2);
    rows_ = {{0, 0, 11, 0, 1.0f, 1.0f}, {1, 0, 11, 1, 1.0f, 1.0f}, {0, 0, 3, 2, 1.0f, 1.0f}};
    struct Case {
        float frame;  // frame of the 40-frame cycle when the change is asked
        int16_t target;
        float expected;  // (old - frame) x new / old + 0.1 x new, less new when not below it
    };
    const Case cases[] = {{10.0f, 1, 17.0f}, {0.0f, 1, 2.0f}, {10.0f, 2, 0.0f}};
    for (const Case& c : cases) {
        control_ = PlayerMotionControl{};
        control_.speedB = &speedB_;
        speedB_ = 0.0f;  // keep the frame where the test puts it
        Start(0);
        ASSERT_EQ(control_.state, 11);
        control_.frame = c.frame;
        control_.requested = c.target;
        Step();
        EXPECT_EQ(control_.current, c.target);
        EXPECT_FLOAT_EQ(control_.frame, c.expected) << c.frame << " -> " << c.target;
        EXPECT_FLOAT_EQ(control_.blendStartFrame, 0.0f);
        control_.state = 15;
        Step();
    }
}

TEST_F(MotionControlTest, BlendedAnglesTurnTheShortWay) {
    Load({fixture::SimpleCharacterMotion(1, 10, 0xF000, 0xF000), fixture::SimpleCharacterMotion(1, 10, 0x1000, 0x1000)},
         {1, 1}, 1);
    rows_ = {{0, 0, 3, 0, 1.0f, 1.0f}, {1, 0, 3, 1, 0.5f, 1.0f}};
    Start(0);
    control_.requested = 1;
    Step();
    ASSERT_EQ(control_.state, 2);
    ASSERT_NE(control_.blend, nullptr);
    EXPECT_EQ(control_.blend->trackInfo, 2);
    EXPECT_EQ(control_.blend->type, 3);
    const auto* entry = static_cast<const uint32_t*>(control_.blend->nodeData);
    ASSERT_EQ(entry[3], 2u);
    const void* keys = reinterpret_cast<const void*>(uintptr_t(entry[1]));
    struct Case {
        float t;
        int32_t x;
    };
    for (const Case c : {Case{0.0f, -0x1000}, Case{0.5f, 0}, Case{1.0f, 0x1000}}) {
        VxAngle3 out{};
        vxEvalAngle3Keys(keys, 2, c.t, &out);
        EXPECT_EQ(int16_t(out.x), c.x) << c.t;
    }
    // The position keys hold both poses: node 0 at x 0 (frame 0 of both).
    const auto* positions = reinterpret_cast<const VxVectorKey*>(uintptr_t(entry[0]));
    EXPECT_EQ(positions[1].frame, 1u);
    EXPECT_FLOAT_EQ(positions[1].x, 0.0f);
}

TEST_F(MotionControlTest, MotionsAboveTheBlendCapacityTakeOverAtOnce) {
    Load({fixture::SimpleCharacterMotion(112, 10), fixture::SimpleCharacterMotion(112, 10),
          fixture::SimpleCharacterMotion(111, 10)},
         {112, 112, 111}, 112);
    rows_ = {{0, 0, 3, 0, 1.0f, 1.0f}, {1, 0, 3, 1, 0.5f, 1.0f}, {2, 0, 3, 2, 0.5f, 1.0f}};
    Start(0);
    control_.requested = 1;
    Step();
    EXPECT_EQ(control_.state, 3);
    EXPECT_EQ(control_.current, 1);
    // 111 nodes still blend, and every key array goes at the release.
    control_.requested = 2;
    Step();
    EXPECT_EQ(control_.state, 2);
    const auto* entries = static_cast<const uint32_t*>(control_.blend->nodeData);
    EXPECT_NE(entries[110 * 4], 0u);
}

TEST_F(MotionControlTest, ResetFrameByState) {
    Load({fixture::SimpleCharacterMotion(2, 25)}, {2}, 2);
    rows_ = {{0, 0, 3, 0, 1.0f, 1.0f}};
    Start(0);
    struct Case {
        int16_t state;
        float frame;
    };
    for (const Case c : {Case{3, 6.0f}, Case{13, 6.0f}, Case{7, 24.0f}, Case{8, 24.0f}, Case{4, 0.0f}, Case{6, 0.0f}}) {
        control_.state = c.state;
        control_.blendStartFrame = 6.0f;
        control_.counter = 9;
        control_.frame = 3.0f;
        EXPECT_EQ(ResetPlayerMotionFrame(&control_), &control_);
        EXPECT_FLOAT_EQ(control_.frame, c.frame) << c.state;
        EXPECT_EQ(control_.counter, 0);
    }
    control_.state = 3;
}

}  // namespace
