// The crumble motion is data-module content read for every sinking foothold:
// a motion whose key arrays or node records lie outside the module, or whose
// frame count is 0, is refused, and the foothold sinks drawn whole (its
// block's colour at the centre of the screen) instead of reading past the
// module.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <vector>

#include "port/qtx_datadll.h"
#include "port/vx_math.h"
#include "port/vx_motion.h"
#include "src/boss/golem/golem.h"
#include "src/boss/golem/golem_foothold.h"
#include "src/land/land.h"
#include "src/kernel/memory.h"
#include "src/kernel/stage_data.h"
#include "src/stagecommon/traffic.h"
#include "src/kernel/task.h"
#include "tests/support/model_scene.h"
#include "tests/support/resource_tree.h"
#include "tools/fixture/byte_writer.h"
#include "tools/fixture/mesh_model_writer.h"
#include "tools/fixture/pe_writer.h"

namespace {

constexpr uint8_t kBlock[3] = {60, 200, 90};

// How the motion goes wrong.
enum class Fault { KeysOutside, NodeDataOutside, NoFrames };

class GolemCrumbleMotionTest : public modeltest::ModelScene {
protected:
    void SetUp() override {
        ModelScene::SetUp();
        if (HasFatalFailure()) return;
        InstallAllocatorTable();
        FreeAllTasks();
        SweepDeferredFree(1);
        LandInitBuffers();
        ObjectFreezeFlag = 0;
        StageLostFlag = 0;
        FootholdLookOverride = nullptr;
    }
    void TearDown() override {
        FreeAllTasks();
        SweepDeferredFree(1);
        LandFreeBuffers();
        ReleaseDataModule();
        ModelScene::TearDown();
    }
    // A block node of one colour over x, z -45..45, y -20..0, each face wound both ways.
    static uint32_t BlockNode(fixture::PeDataModuleBuilder& b) {
        fixture::MeshModelSpec m;
        const fixture::MeshColour c{kBlock[0], kBlock[1], kBlock[2], 255};
        for (int i = 0; i < 8; ++i) {
            m.positions.insert(m.positions.end(),
                               {(i & 1) ? 45.0f : -45.0f, (i & 2) ? 0.0f : -20.0f, (i & 4) ? 45.0f : -45.0f});
            m.colours.push_back(c);
        }
        const uint16_t faces[6][4] = {{0, 1, 2, 3}, {4, 5, 6, 7}, {0, 1, 4, 5},
                                      {2, 3, 6, 7}, {0, 2, 4, 6}, {1, 3, 5, 7}};
        for (const auto& f : faces) {
            for (uint16_t i : {f[0], f[1], f[2], f[2], f[1], f[3]}) m.triangles.push_back(i);
            for (uint16_t i : {f[0], f[2], f[1], f[2], f[3], f[1]}) m.triangles.push_back(i);
        }
        m.centre[1] = -10.0f;
        m.radius = std::sqrt(2 * 45.0f * 45.0f + 100.0f);
        const uint32_t model = fixture::AddMeshModel(b, m);
        const uint32_t one = fixture::FloatBits(1.0f);
        const uint32_t node = b.AddWords({0x20u, 0, 0, 0, 0, 0, 0, 0, one, one, one, 0, 0});
        b.SetPointer(node + 4, model);
        return node;
    }
    // The hero-side foothold's mesh and crumble models (one block) and a
    // crumble motion with the fault: one node, one position track of two keys.
    void WriteModule(Fault fault) {
        fixture::PeDataModuleBuilder b;
        b.Export("sample_tree_version", b.AddWords({1}));
        const uint32_t node = BlockNode(b);
        for (GolemData d : {GolemData::FootholdMesh, GolemData::FootholdCrumbleEven, GolemData::FootholdCrumbleOdd})
            b.Export(GolemDataName(d, 0), node);
        const uint32_t zero = fixture::FloatBits(0.0f);
        const uint32_t keys = b.AddWords({0, zero, zero, zero, 59, zero, fixture::FloatBits(-30.0f), zero});
        // An address no module is loaded at: written as it stands, not relocated.
        constexpr uint32_t kOutside = 0x10u;
        const uint32_t nodeData = b.AddWords({fault == Fault::KeysOutside ? kOutside : 0, 2});
        if (fault != Fault::KeysOutside) b.SetPointer(nodeData, keys);
        const uint32_t motion = b.AddWords({fault == Fault::NodeDataOutside ? kOutside : 0,
                                            fault == Fault::NoFrames ? 0u : 60u, kVxMotionPosition | 1u << 16});
        if (fault != Fault::NodeDataOutside) b.SetPointer(motion, nodeData);
        b.Export(GolemDataName(GolemData::FootholdCrumbleMotion, 0), motion);
        testtree::ResourceTree tree;
        tree.Write("resource/gd_PC/DLL/Win32/Data_DLL.dll", b.Build());
        ASSERT_EQ(LoadDataModule(), 1);
    }
    // The centre pixel with the foothold moved from where it is to
    // (0, 10, -150) in front of the camera (its block then spans heights -10
    // to 10 there).
    uint32_t Centre(Task* f) {
        const VxVector& at = f->objectWork->pos;
        ClearFrame();
        vxPushMatrix();
        vxTranslate(vxCurrentMatrix(), -at.x, 10.0f - at.y, -150.0f - at.z);
        FootholdDisplay(f);
        vxPopMatrix();
        return Pixel(Frame(), 320, 240);
    }
};

int Channel(uint32_t p, int shift) { return static_cast<int>((p >> shift) & 0xFF); }

TEST_F(GolemCrumbleMotionTest, AMotionThatDoesNotFitIsRefusedAndTheFootholdSinksWhole) {
    for (Fault fault : {Fault::KeysOutside, Fault::NodeDataOutside, Fault::NoFrames}) {
        SCOPED_TRACE(static_cast<int>(fault));
        WriteModule(fault);
        if (HasFatalFailure()) return;
        CreateFootholds(0);
        Task* f = GolemFootholds[0];
        ASSERT_NE(f, nullptr);
        HitFoothold(0);
        int sinking = 0;
        for (int step = 0; step < 200 && f->objectWork->action != kFootholdStanding; ++step) {
            f->exec(f);
            if (f->objectWork->action != kFootholdSinking && f->objectWork->action != kFootholdSettling) continue;
            ++sinking;
            // Drawn whole: the block's colour.
            const uint32_t p = Centre(f);
            EXPECT_NEAR(Channel(p, 16), kBlock[0], 16) << std::hex << p;
            EXPECT_NEAR(Channel(p, 8), kBlock[1], 16) << std::hex << p;
            EXPECT_NEAR(Channel(p, 0), kBlock[2], 16) << std::hex << p;
            if (HasFailure()) break;
        }
        EXPECT_GT(sinking, 0);
        FreeAllTasks();
        SweepDeferredFree(1);
        ReleaseDataModule();
    }
}

}  // namespace
