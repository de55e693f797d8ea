// A dancer's props probed by pixel on an off-screen device over the sample
// tree: on the dance's first frame the two props of the data module (a pink
// and a yellow pompom) appear at body parts 4 and 11, and a new behaviour
// takes them away again.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <vector>

#include "port/vx_math.h"
#include "port/vx_object.h"
#include "src/kernel/fade.h"
#include "src/kernel/task.h"
#include "src/object/stage_lights.h"
#include "src/pomu/al_behavior.h"
#include "src/pomu/al_creature.h"
#include "src/pomu/al_shape.h"
#include "src/pomu/al_show.h"
#include "src/pomu/al_world.h"
#include "src/pomu/pomu_data.h"
#include "src/pomu/pomu_mode.h"
#include "src/pomu/pomu_work.h"
#include "tests/support/low_object.h"
#include "tests/support/sample_scene.h"

namespace {

constexpr int kShowDrawNodes = 40;
const VxVector kShowDrawHand4{-2.5f, 0.0f, 0.0f};
const VxVector kShowDrawHand11{2.5f, 0.0f, 0.0f};
const VxVector kShowDrawEye{0.0f, 0.0f, 12.0f};
const VxVector kShowDrawLook{0.0f, 0.0f, -1.0f};

// The creature's tree: node 0 with nodes 1-39 as its children in one sibling
// chain, none with a model; nodes 4 and 11 stand apart.
struct ShowDrawTree {
    lowtest::LowVector<AL_ShapeNode> nodes;
    ShowDrawTree() : nodes(kShowDrawNodes) {
        for (int n = 0; n < kShowDrawNodes; ++n) {
            AL_ShapeNode& s = nodes[size_t(n)];
            std::memset(&s, 0, sizeof s);
            s.object.scl[0] = s.object.scl[1] = s.object.scl[2] = 1.0f;
            if (n == 0) {
                s.object.child = &nodes[1].object;
                continue;
            }
            const VxVector p = n == 4 ? kShowDrawHand4 : n == 11 ? kShowDrawHand11 : VxVector{0.0f, 5.0f, -20.0f};
            s.object.pos[0] = p.x;
            s.object.pos[1] = p.y;
            s.object.pos[2] = p.z;
            s.parent = &nodes[0];
            if (n + 1 < kShowDrawNodes) s.object.sibling = &nodes[size_t(n + 1)].object;
        }
    }
};

int ShowDrawChannel(uint32_t argb, int shift) { return int((argb >> shift) & 0xFF); }
bool ShowDrawBlack(uint32_t argb) {
    return ShowDrawChannel(argb, 16) < 8 && ShowDrawChannel(argb, 8) < 8 && ShowDrawChannel(argb, 0) < 8;
}
// The pink pompom: red and blue well above green; the yellow one: red and
// green well above blue.
bool ShowDrawPink(uint32_t argb) {
    const int r = ShowDrawChannel(argb, 16), g = ShowDrawChannel(argb, 8), b = ShowDrawChannel(argb, 0);
    return r > g + 60 && b > g + 30;
}
bool ShowDrawYellow(uint32_t argb) {
    const int r = ShowDrawChannel(argb, 16), g = ShowDrawChannel(argb, 8), b = ShowDrawChannel(argb, 0);
    return r > b + 60 && g > b + 60;
}

class ShowDrawPicture : public sampletest::SampleTreeScene {
protected:
    void SetUp() override {
        SampleTreeScene::SetUp();
        if (HasFatalFailure()) return;
        FreeAllTasks();
        ALW_ClearAll();
        AL_CurrentArea = AL_NextArea = kAreaNeutralGarden;
        ResetStageLightState();
        for (int slot = 0; slot < 4; ++slot) SetStageLightRecord(slot, &kNeutralStageLight);
        data_ = PomuData{};
        data_.kind = kPomuKindChild;
        data_.genes.applied = 1;
        const VxVector at{0.0f, 0.0f, 0.0f};
        task_ = CreatePomu(&data_, 0, nullptr, &at, 0);
        ASSERT_NE(task_, nullptr);
        work_ = PomuWorkOf(task_);
        AL_FreeShape(task_);
        work_->shape.root = &tree_.nodes[0];
        for (int n = 0; n < kShowDrawNodes; ++n) work_->shape.nodes[n] = &tree_.nodes[size_t(n)];
        work_->motion.motion = nullptr;
        work_->motion.table = nullptr;
        std::memset(&work_->face, 0, sizeof work_->face);
    }
    void TearDown() override {
        if (work_ != nullptr) {
            work_->shape.root = nullptr;
            for (AL_ShapeNode*& n : work_->shape.nodes) n = nullptr;
        }
        FreeAllTasks();
        AL_CurrentArea = AL_NextArea = kAreaNone;
        SampleTreeScene::TearDown();
    }
    std::vector<uint8_t> Shoot() {
        FadeColour = 0;
        return ShootFromTestCamera(kShowDrawEye, kShowDrawLook);
    }
    uint32_t At(const std::vector<uint8_t>& frame, VxVector p) const {
        return PixelOfWorldPoint(frame, kShowDrawEye, kShowDrawLook, p);
    }
    // The props as ten pose steps leave them: grown in to full weight.
    void GrowProps() {
        for (int n : {4, 11}) {
            if (tree_.nodes[size_t(n)].override_.tree != nullptr) tree_.nodes[size_t(n)].override_.weight = 1.0f;
        }
    }

    ShowDrawTree tree_;
    PomuData data_{};
    Task* task_ = nullptr;
    PomuWork* work_ = nullptr;
};

TEST_F(ShowDrawPicture, TheDancePropsAppearAtPartsFourAndElevenAndGoWithTheDance) {
    const auto before = Shoot();
    EXPECT_TRUE(ShowDrawBlack(At(before, kShowDrawHand4))) << std::hex << At(before, kShowDrawHand4);
    EXPECT_TRUE(ShowDrawBlack(At(before, kShowDrawHand11))) << std::hex << At(before, kShowDrawHand11);

    AL_SetBehavior(task_, AL_BehaviorDance3, -1);
    ASSERT_EQ(AL_BehaviorDance3(task_), kBehaviorContinue);  // the first frame poses and takes the props
    GrowProps();
    const auto dancing = Shoot();
    EXPECT_TRUE(ShowDrawPink(At(dancing, kShowDrawHand4))) << std::hex << At(dancing, kShowDrawHand4);
    EXPECT_TRUE(ShowDrawYellow(At(dancing, kShowDrawHand11))) << std::hex << At(dancing, kShowDrawHand11);
    // Away from the hands nothing is drawn.
    EXPECT_TRUE(ShowDrawBlack(At(dancing, {0.0f, -3.0f, 0.0f})));

    AL_SetBehavior(task_, AL_BehaviorStand, -1);
    const auto after = Shoot();
    EXPECT_TRUE(ShowDrawBlack(At(after, kShowDrawHand4))) << std::hex << At(after, kShowDrawHand4);
    EXPECT_TRUE(ShowDrawBlack(At(after, kShowDrawHand11))) << std::hex << At(after, kShowDrawHand11);
}

}  // namespace
