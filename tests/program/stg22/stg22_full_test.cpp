// Stage 22 of the sample tree with every placed kind, played headless for
// 3,000 frames with the hero kept beside the rails and gravity turned to a
// new axis every 500 frames: every GLIND in range is gone the frame after a
// turn and is built again, fitted to the new gravity (2 above the floor
// against it, 20 (k + 1) long); the k = -1 rail never has a path; the solid
// box rests where gravity points; after the free no block is left.
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "src/kernel/memory.h"
#include "src/land/land.h"
#include "src/land/pathctrl.h"
#include "src/object/set.h"
#include "src/player/player.h"
#include "src/stg22/gravity_switch.h"
#include "src/stg22/rails_pistons.h"
#include "src/stg22/stg22.h"
#include "tests/support/level_tasks.h"
#include "tests/support/sample_scene.h"
#include "tests/support/stage_frame.h"
#include "tools/fixture/sample_stage22_boxes.h"
#include "tools/fixture/sample_stage22_rails.h"

namespace {

constexpr int kFrames = 3000, kTurnEvery = 500;

bool FullNear(const VxVector& a, const VxVector& b, float tol = 1e-2f) {
    return std::fabs(a.x - b.x) < tol && std::fabs(a.y - b.y) < tol && std::fabs(a.z - b.z) < tol;
}

// The rail's first and second points for a placement at p (y angle 0) of
// scale k under gravity g, from the rule: the template (-10, 2, 0), (10, 2, 0)
// scaled along x by k + 1 at p, then moved by -2 (g.x, g.y + 1, g.z) unless g
// points up.
void ExpectedEnds(const VxVector& p, float k, const VxVector& g, VxVector* first, VxVector* second) {
    const float s = k + 1.0f;
    VxVector off = {0.0f, 0.0f, 0.0f};
    if (!(g.y > 0.9f)) off = {-2.0f * g.x, -2.0f * (g.y + 1.0f), -2.0f * g.z};
    *first = {p.x - 10.0f * s + off.x, p.y + 2.0f + off.y, p.z + off.z};
    *second = {p.x + 10.0f * s + off.x, p.y + 2.0f + off.y, p.z + off.z};
}

// The solid box's range is 300 along y only: under gravity along y it rests at
// the end of that range gravity points to (S under -y, S + 300 under +y);
// across it (gravity along x or z) it keeps its place. Counts the checks made.
void CheckBoxRests(int* checks) {
    if (!(std::fabs(Gravity.direction.y) > 0.9f)) return;
    const std::vector<Task*> boxes = stagetest::LiveTasks("SGOLID");
    ASSERT_EQ(boxes.size(), 1u);
    const float* s = fixture::kSampleStage22BoxAt;
    const float up = Gravity.direction.y > 0.9f ? fixture::kSampleStage22BoxRange[1] : 0.0f;
    const VxVector& at = boxes[0]->objectWork->pos;
    EXPECT_NEAR(at.x, s[0], 1e-3f);
    EXPECT_NEAR(at.y, s[1] + up, 1.0f);
    EXPECT_NEAR(at.z, s[2], 1e-3f);
    ++*checks;
}

class Stg22FullTest : public sampletest::SampleTreeScene {};

TEST_F(Stg22FullTest, RailsRefitToEveryTurnedGravity) {
    ASSERT_TRUE(StartStageAsSession(22, &Stage22Mode));
    const stagetest::UndrawnFrames undrawn;
    const VxVector turns[] = {{1, 0, 0}, {0, 1, 0}, {0, 0, 1}, {-1, 0, 0}, {0, -1, 0}, {0, 0, -1}};
    const float* r = fixture::kSampleStage22RailAt;
    const VxVector railAt = {r[0], r[1], r[2]};
    const float* nr = fixture::kSampleStage22NoRailAt;
    const VxVector park = {r[0] - 50.0f, r[1] + 5.0f, r[2] + 50.0f};
    std::vector<Task*> before;
    int turnFrame = -1, lastTurn = -1, rebuilt = 0, boxChecks = 0;
    bool sawRail = false, sawNoRail = false;
    for (int frame = 0; frame < kFrames; ++frame) {
        SCOPED_TRACE(frame);
        if (frame > 0 && frame % kTurnEvery == 0) {
            CheckBoxRests(&boxChecks);
            before = stagetest::LiveTasks("GLIND");
            EXPECT_EQ(before.size(), 2u);
            SetGravityDirection(turns[(frame / kTurnEvery - 1) % 6]);
            turnFrame = lastTurn = frame;
        }
        if (PlayerObjectWorks[0] != nullptr) PlayerObjectWorks[0]->pos = park;
        stagetest::StageFrame();
        for (Task* t : stagetest::LiveTasks("GLIND")) {
            if (t->destructor != &ReleaseGrindRail) continue;
            const VxVector& at = t->objectWork->pos;
            const PathRecord* rail = GrindRailOf(t);
            if (FullNear(at, {nr[0], nr[1], nr[2]})) {
                EXPECT_EQ(rail, nullptr);
                EXPECT_EQ(GrindRailChildOf(t), nullptr);
                sawNoRail = true;
                continue;
            }
            if (!FullNear(at, railAt)) continue;
            if (t->exec == &FreeTask) {
                // Freeing itself only on the turn's frame: gone the frame after.
                EXPECT_EQ(frame, lastTurn);
                continue;
            }
            ASSERT_NE(rail, nullptr);
            ASSERT_NE(GrindRailChildOf(t), nullptr);
            sawRail = true;
            EXPECT_FLOAT_EQ(rail->totalLength, 20.0f * (fixture::kSampleStage22RailK + 1.0f));
            VxVector first, second;
            ExpectedEnds(railAt, fixture::kSampleStage22RailK, Gravity.direction, &first, &second);
            const auto* points = static_cast<const PathPoint*>(rail->points.get());
            if (uint32_t(t->spare[1]) == GrindRailGravityKey()) {
                EXPECT_TRUE(FullNear(points[0].position, first));
                EXPECT_TRUE(FullNear(points[1].position, second));
                if (turnFrame >= 0 && frame > turnFrame && frame < turnFrame + 10) {
                    ++rebuilt;
                    turnFrame = -1;
                }
            } else {
                // A rail of the old gravity is gone the frame after the turn.
                ADD_FAILURE() << "a rail of an earlier gravity is still running";
            }
        }
    }
    CheckBoxRests(&boxChecks);
    EXPECT_TRUE(sawRail);
    EXPECT_TRUE(sawNoRail);
    EXPECT_EQ(rebuilt, kFrames / kTurnEvery - 1);
    EXPECT_EQ(boxChecks, 3);
    UnloadStage();
    EXPECT_EQ(GameBlocksHeld(), 0u);
}

}  // namespace
