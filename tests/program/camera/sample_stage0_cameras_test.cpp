// The sample tree's stage 0 camera files load through the stage camera loader,
// under the plain names and under the names demo playback reads: the set
// holds the line-camera box over the line of rings beside the sphere and the
// pillar guard, and the line table the three nodes, chained in order, each
// node's eye where the files put it. Expected values are the fixture's own
// layout.
#include <gtest/gtest.h>

#include <string>

#include "src/camera/camera.h"
#include "src/kernel/file_ctl.h"
#include "src/kernel/game_flow.h"
#include "src/kernel/memory.h"
#include "src/player/player.h"
#include "support/resource_tree.h"
#include "tools/fixture/pe_writer.h"
#include "tools/fixture/sample_stage0.h"

namespace {

class SampleStage0CamerasTest : public ::testing::Test {
protected:
    void SetUp() override {
        InstallAllocatorTable();
        CurrentStage = 0;
        DemoMode = 0;
        TwoPlayerMode = 0;
        PlayerObjectWorks[1] = nullptr;
        fixture::PeDataModuleBuilder module;
        std::string error;
        ASSERT_TRUE(fixture::WriteSampleStage0(module, tree.Root() + "/resource/gd_PC", &error)) << error;
    }
    void TearDown() override {
        DemoMode = 0;
        SweepDeferredFree(1);
    }
    testtree::ResourceTree tree;
};

TEST_F(SampleStage0CamerasTest, LineCameraAreaAndThreeNodeLineLoad) {
    for (uint8_t demo : {0, 1}) {
        SCOPED_TRACE(int(demo));
        DemoMode = demo;
        // A file of the other set must not stand in: remove the plain names
        // for the demo run, so only the "D" files can fill the tables.
        if (demo != 0) {
            tree.Remove("resource/gd_PC/camset0000.bin");
            tree.Remove("resource/gd_PC/camlin0000.bin");
        }
        LoadStageCameraFiles();
        int32_t count = 0;
        const CameraAreaEntry* areas = CameraAreaSegment(0, &count);
        ASSERT_NE(areas, nullptr);
        const CameraAreaEntry* space = nullptr;
        int kinds = 0;
        for (int32_t i = 0; i < count; ++i) {
            if (areas[i].kind == fixture::kStage0SpaceKind) space = &areas[i];
            if (areas[i].kind != 0) ++kinds;
        }
        EXPECT_EQ(kinds, 3);  // the sphere, the pillar guard, the line-camera box
        ASSERT_NE(space, nullptr);
        EXPECT_EQ(space->shape, 3);
        EXPECT_EQ(space->layer, 1);
        EXPECT_FLOAT_EQ(space->centre.z, fixture::kStage0SpaceCentre[2]);
        EXPECT_FLOAT_EQ(space->halfDepth, fixture::kStage0SpaceHalf[2]);
        EXPECT_EQ(space->word58, 0);  // the ordinary fallback and collision
        EXPECT_EQ(space->word5C, 0);

        for (int n = 0; n < 3; ++n) {
            SCOPED_TRACE(n);
            const CameraLineNode* node = CameraLineNodeAt(0, n);
            ASSERT_NE(node, nullptr);
            EXPECT_FLOAT_EQ(node->position.z, fixture::kStage0LineNodes[n][2]);
            EXPECT_FLOAT_EQ(node->eye.x, fixture::kStage0LineEyes[n][0]);
            EXPECT_FLOAT_EQ(node->eye.z, fixture::kStage0LineEyes[n][2]);
            EXPECT_FLOAT_EQ(node->radius, fixture::kStage0LineRadius);
            EXPECT_EQ(node->next, n < 2 ? n + 1 : -1);
            // Linked to the neighbours along the line only.
            const int16_t neighbours[3][2] = {{1, -1}, {0, 2}, {1, -1}};
            EXPECT_EQ(node->links[0], neighbours[n][0]);
            EXPECT_EQ(node->links[1], neighbours[n][1]);
            for (int l = 2; l < 6; ++l) EXPECT_EQ(node->links[l], -1);
        }
        EXPECT_EQ(CameraLineNodeAt(0, 3), nullptr);  // the terminator
        // The chain from its middle node: first and last twice around it.
        int32_t list[8] = {};
        int32_t index = -1;
        const int32_t entries = CameraCollectLineChain(0, list, 8, 1, &index);
        ASSERT_EQ(entries, 5);
        EXPECT_EQ(list[0], 0);
        EXPECT_EQ(list[1], 0);
        EXPECT_EQ(list[2], 1);
        EXPECT_EQ(list[3], 2);
        EXPECT_EQ(list[4], 2);
        EXPECT_EQ(index, 2);
    }
}

}  // namespace
