// The hero family's spin-ball afterimages drawn off-screen: the ball model (a
// red quad of half width 0.4 standing in for the member's ball row) scaled by
// the afterimage's scale. The jump's afterimage stands at the owner's centre
// at 1.2, keeps that size one step, shrinks by 0.3 on the second and is gone
// after the third; the charge and roll afterimages follow the body point; each
// kind lives while its scale, lowered a step by its shrink, stays above 0.
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "platform/crt.h"
#include "port/vx_object.h"
#include "src/figure/commoneffect/crash_star.h"
#include "src/figure/vantu/vantu_afterimage.h"
#include "src/kernel/memory.h"
#include "src/player/player.h"
#include "src/player/playersub.h"
#include "src/kernel/task.h"
#include "tests/support/model_scene.h"

namespace {

constexpr uint32_t kVantuAfterimageRed = 0xFF0000u;

struct QuadNode {
    modeltest::ColourQuad quad{255, 0, 0};
    VxObject node{};
    QuadNode() {
        node.model = &quad.model;
        for (float& f : node.scl) f = 1.0f;
    }
};

class VantuAfterimageTest : public modeltest::ModelScene {
protected:
    void SetUp() override {
        ModelScene::SetUp();
        if (HasFatalFailure()) return;
        InstallAllocatorTable();
        FreeAllTasks();
        SweepDeferredFree(1);
        InitPlayerCommon();
        for (int row : {19, 84, 436}) {
            saved_[Slot(row)] = CharacterModelTable[row].object;
            CharacterModelTable[row].object = nullptr;
        }
        CharacterModelTable[19].object = &ball_.node;
        work_.playerNumber = 0;
        object_.ang = {0, 0x8000, 0};  // the ball's front turned to the camera
        PlayerWorks[0] = &work_;
        PlayerObjectWorks[0] = &object_;
        for (int i = 0; i < 4; ++i) RecordPlayerHistory(0);
    }
    void TearDown() override {
        PlayerWorks[0] = nullptr;
        PlayerObjectWorks[0] = nullptr;
        for (int row : {19, 84, 436}) CharacterModelTable[row].object = saved_[Slot(row)];
        FreeAllTasks();
        FreePlayerCommon();
        SweepDeferredFree(1);
        ModelScene::TearDown();
    }
    static int Slot(int row) { return row == 19 ? 0 : row == 84 ? 1 : 2; }
    std::vector<uint8_t> Draw(Task* task) {
        ClearFrame();
        if (task != nullptr && task->display3 != nullptr) task->display3(task);
        return Frame();
    }
    // The colour at a point of the plane z = 0 (5 in front of the camera).
    uint32_t At(const std::vector<uint8_t>& frame, float x, float y) const {
        int px = 0, py = 0;
        Project(x, y, &px, &py);
        return Pixel(frame, px, py) & 0xFFFFFFu;
    }
    // The mean column of the red pixels (-1 when none) and their count.
    double RedColumn(const std::vector<uint8_t>& frame, int* count) const {
        double sum = 0.0;
        int n = 0;
        for (int y = 0; y < 480; ++y)
            for (int x = 0; x < 640; ++x)
                if (modeltest::Near(Pixel(frame, x, y) & 0xFFFFFFu, kVantuAfterimageRed, 40)) {
                    sum += x;
                    ++n;
                }
        *count = n;
        return n > 0 ? sum / n : -1.0;
    }
    static bool Alive(Task* task) {
        for (Task* head : TaskLevelHeads) {
            if (head == nullptr) continue;
            Task* t = head;
            do {
                if (t == task && t->exec != &FreeTask) return true;
                t = t->next;
            } while (t != nullptr && t != head);
        }
        return false;
    }

    QuadNode ball_;
    VxObject* saved_[3] = {};
    PlayerWork work_{};
    ObjectWork object_{};
};

// Kind C (the spin jump): fixed where the owner stood (no collision record:
// its position), 1.2 wide on the creation step and the first, 0.9 after the
// second step, gone on the third. The owner moving away does not move it.
TEST_F(VantuAfterimageTest, JumpAfterimageStandsForThreeSteps) {
    object_.pos = {0.5f, -0.3f, 0.0f};
    Task* t = StartVantuAfterimage(0, VantuAfterimageKind::Jump);
    ASSERT_NE(t, nullptr);
    object_.pos = {-1.5f, 0.5f, 0.0f};
    struct Probe {
        float halfWidth;  // 0.4 x the scale
    };
    for (const Probe p : {Probe{0.48f}, Probe{0.48f}, Probe{0.36f}}) {
        SCOPED_TRACE(p.halfWidth);
        const auto frame = Draw(t);
        EXPECT_TRUE(modeltest::Near(At(frame, 0.5f, -0.3f), kVantuAfterimageRed, 12));
        EXPECT_TRUE(modeltest::Near(At(frame, 0.5f + p.halfWidth - 0.03f, -0.3f), kVantuAfterimageRed, 12));
        EXPECT_TRUE(modeltest::Near(At(frame, 0.5f + p.halfWidth + 0.03f, -0.3f), 0u, 12));
        EXPECT_TRUE(modeltest::Near(At(frame, -1.5f, 0.5f), 0u, 12));
        ASSERT_TRUE(Alive(t));
        t->exec(t);
    }
    EXPECT_FALSE(Alive(t));
}

// The charge (A) and roll (B) afterimages stand at the body point plus their
// random offset (A: 0.2 to 1.2 long, B: 1 to 3 long, turned every way):
// moving the body point 2 to the right at 7 from the eye moves the drawing by
// the columns 2 units cover at the ball's depth, 7 - L to 7 + L for an offset
// of length up to L, at the same size. Without its owner nothing is drawn.
TEST_F(VantuAfterimageTest, ChargeAndRollFollowTheBodyPoint) {
    int left = 0, right = 0, row = 0;
    Project(-1.0f, 0.0f, &left, &row);
    Project(1.0f, 0.0f, &right, &row);
    const double atFive = right - left;  // 2 units at depth 5
    struct Case {
        VantuAfterimageKind kind;
        double reach;
    };
    for (const Case c : {Case{VantuAfterimageKind::Charge, 1.2}, Case{VantuAfterimageKind::Roll, 3.0}}) {
        SCOPED_TRACE(int(c.kind));
        crt::srand(77);
        work_.draw.nodes[kPlayerBodyNode] = {-1.0f, -0.5f, -2.0f};
        Task* t = StartVantuAfterimage(0, c.kind);
        ASSERT_NE(t, nullptr);
        int n1 = 0, n2 = 0;
        const double c1 = RedColumn(Draw(t), &n1);
        work_.draw.nodes[kPlayerBodyNode] = {1.0f, -0.5f, -2.0f};
        const double c2 = RedColumn(Draw(t), &n2);
        ASSERT_GT(n1, 50);
        EXPECT_NEAR(double(n2), double(n1), 0.05 * n1);
        EXPECT_GE(c2 - c1, atFive * 5.0 / (7.0 + c.reach) - 1.0);
        EXPECT_LE(c2 - c1, atFive * 5.0 / (7.0 - c.reach) + 1.0);
        PlayerWorks[0] = nullptr;
        int n3 = 0;
        RedColumn(Draw(t), &n3);
        EXPECT_EQ(n3, 0);
        PlayerWorks[0] = &work_;
        FreeTask(t);
    }
}

// Each kind's lifetime: the steps until start - k x shrink (in single
// precision) is no longer above 0: A 1.4 by 0.2, B 1.2 by 0.2, D 1.2 by 0.1.
TEST_F(VantuAfterimageTest, ScaleShrinksAwayByKind) {
    struct Case {
        VantuAfterimageKind kind;
        float start, shrink;
    };
    for (const Case c : {Case{VantuAfterimageKind::Charge, 1.4f, 0.2f}, Case{VantuAfterimageKind::Roll, 1.2f, 0.2f},
                         Case{VantuAfterimageKind::Bounce, 1.2f, 0.1f}}) {
        SCOPED_TRACE(int(c.kind));
        int expected = 0;
        for (float s = c.start; s > 0.0f; s -= c.shrink) ++expected;
        ASSERT_GE(expected, 6);
        Task* t = StartVantuAfterimage(0, c.kind);
        ASSERT_NE(t, nullptr);
        int steps = 0;
        while (Alive(t) && steps < 100) {
            t->exec(t);
            ++steps;
        }
        EXPECT_EQ(steps, expected);
    }
}

// The ball model by family member: the rival (id 1) draws row 84, the pink
// sprinter (kind 8) row 19, the robot double (kind 12) row 436; a member
// whose row is empty gets no afterimage.
TEST_F(VantuAfterimageTest, EachMemberUsesItsOwnBallRow) {
    CharacterModelTable[19].object = nullptr;
    CharacterModelTable[84].object = &ball_.node;
    work_.characterId = 0;
    work_.kind = 0;
    EXPECT_EQ(StartVantuAfterimage(0, VantuAfterimageKind::Jump), nullptr);
    work_.characterId = 1;
    work_.kind = 1;
    EXPECT_NE(StartVantuAfterimage(0, VantuAfterimageKind::Jump), nullptr);
    work_.kind = 12;
    EXPECT_EQ(StartVantuAfterimage(0, VantuAfterimageKind::Jump), nullptr);
    CharacterModelTable[436].object = &ball_.node;
    EXPECT_NE(StartVantuAfterimage(0, VantuAfterimageKind::Jump), nullptr);
    work_.characterId = 0;
    work_.kind = 8;
    EXPECT_EQ(StartVantuAfterimage(0, VantuAfterimageKind::Jump), nullptr);
    EXPECT_EQ(StartVantuAfterimage(1, VantuAfterimageKind::Jump), nullptr);  // no player 1
}

}  // namespace
