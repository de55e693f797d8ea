// The golem's ring of footholds: where the twelve stand, how hits wear them
// down on each side of the fight, what the queries read for missing ones, the
// rise after the defeat and the return of the broken ones, and the broken
// pieces a shattered foothold throws (never more than its work holds).
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "src/boss/golem/golem.h"
#include "src/boss/golem/golem_foothold.h"
#include "src/land/land.h"
#include "src/kernel/memory.h"
#include "src/player/player.h"
#include "src/stagecommon/traffic.h"
#include "src/kernel/task.h"
#include "tests/support/low_object.h"

namespace {

constexpr double kGolemFootholdTwoPi = 6.283185307179586;

// A solid one-quad collision model, the footholds' land template.
struct GolemFootholdQuadTemplate {
    VxVector vertices[4] = {{-40, 0, -40}, {40, 0, -40}, {-40, 0, 40}, {40, 0, 40}};
    uint16_t indices[4] = {0, 2, 1, 3};
    LandMeshSet set{};
    LandCollisionModel model{};
    VxObject node{};
    GolemFootholdQuadTemplate() {
        set.kindMaterial = 1u << 14;
        set.primitiveCount = 1;
        set.indices = indices;
        model.vertices = vertices;
        model.meshSets = &set;
        model.meshSetCount = 1;
        model.radius = 57.0f;
        node.model = &model;
        node.scl[0] = node.scl[1] = node.scl[2] = 1.0f;
    }
};

// A pieces tree of `n` sibling nodes.
lowtest::LowVector<VxObject> SiblingTree(int n) {
    lowtest::LowVector<VxObject> nodes(static_cast<size_t>(n));  // linked by 32-bit references
    for (int i = 0; i < n; ++i) {
        nodes[i].pos[0] = 0.0f;
        nodes[i].pos[1] = static_cast<float>(i);
        nodes[i].pos[2] = 10.0f;
        nodes[i].scl[0] = nodes[i].scl[1] = nodes[i].scl[2] = 1.0f;
        if (i + 1 < n) nodes[i].sibling = &nodes[i + 1];
    }
    return nodes;
}

class FootholdTest : public ::testing::Test {
protected:
    void SetUp() override {
        InstallAllocatorTable();
        FreeAllTasks();
        SweepDeferredFree(1);
        LandInitBuffers();
        savedPlayer_ = PlayerObjectWorks[0];
        PlayerObjectWorks[0] = nullptr;
        ObjectFreezeFlag = 0;
        StageLostFlag = 0;
        pieces_ = SiblingTree(25);
        look_ = FootholdLook{};
        look_.collision = &quad_.node;
        look_.collision2 = &quad_.node;
        look_.pieces = pieces_.data();
        FootholdLookOverride = &look_;
    }
    void TearDown() override {
        FreeAllTasks();
        SweepDeferredFree(1);
        LandFreeBuffers();
        FootholdLookOverride = nullptr;
        PlayerObjectWorks[0] = savedPlayer_;
        StageLostFlag = 0;
    }
    static void Frames(int n) {
        for (int i = 0; i < n; ++i) ExecTaskLevel(2);
    }
    static Task* Foothold(int s) { return GolemFootholds[s]; }
    static float Height(int s) { return Foothold(s)->objectWork->pos.y; }
    static int Action(int s) { return Foothold(s)->objectWork->action; }
    // Hits a foothold and lets the wobble, the sinking and the settling play out.
    static void HitAndSettle(int s) {
        HitFoothold(s);
        Frames(200);
    }
    static int PieceTasks() {
        int n = 0;
        for (Task* t = TaskLevelHeads[2]; t != nullptr; t = t->next) {
            if (t->exec == &BrokenPartsExec) ++n;
            if (t->next == TaskLevelHeads[2]) break;
        }
        return n;
    }
    ObjectWork* savedPlayer_ = nullptr;
    // The template's records refer to each other through 32-bit references.
    lowtest::LowObject<GolemFootholdQuadTemplate> quadRecord_;
    GolemFootholdQuadTemplate& quad_ = *quadRecord_;
    lowtest::LowVector<VxObject> pieces_;
    FootholdLook look_{};
};

TEST_F(FootholdTest, TwelveFootholdsStandOnTheRingAtTheSectorSteps) {
    // Four steps of 5462 units and eight of 5461: one whole turn.
    const int steps[12] = {5462, 5461, 5461, 5462, 5461, 5461, 5462, 5461, 5461, 5462, 5461, 5461};
    int sum = 0;
    for (int s : steps) sum += s;
    EXPECT_EQ(sum, 65536);
    CreateFootholds(0);
    int yaw = 0;
    for (int s = 0; s < 12; ++s) {
        ASSERT_NE(Foothold(s), nullptr) << s;
        EXPECT_EQ(FootholdSectorYaw(s), yaw) << s;
        const double radians = yaw * kGolemFootholdTwoPi / 65536.0;
        const VxVector& p = Foothold(s)->objectWork->pos;
        EXPECT_NEAR(p.x, 210.0 * std::sin(radians), 0.05) << s;
        EXPECT_NEAR(p.z, 210.0 * std::cos(radians), 0.05) << s;
        EXPECT_FLOAT_EQ(p.y, 200.0f);
        EXPECT_EQ(GetFootholdLevel(s), 0);
        yaw += steps[s];
    }
    // Sector 11 lies 5461 units short of a whole turn, like the others.
    EXPECT_EQ(65536 - FootholdSectorYaw(11), 5461);
    // Two solids each, in the dynamic collision list.
    EXPECT_EQ(LandDynamicCount, 24);
}

TEST_F(FootholdTest, HeroSideEvenFootholdsBreakOnTheThirdHitOddOnesStayAtLevelTwo) {
    CreateFootholds(0);
    struct Step {
        int level, action;
        float height;
    };
    // Sector 4 (even) and 7 (odd), hit three times.
    const Step even[3] = {{1, kFootholdStanding, 185.0f}, {2, kFootholdStanding, 170.0f}, {3, kFootholdBroken, 170.0f}};
    const Step odd[3] = {
        {1, kFootholdStanding, 185.0f}, {2, kFootholdStanding, 170.0f}, {2, kFootholdStanding, 170.0f}};
    for (int hit = 0; hit < 3; ++hit) {
        HitAndSettle(4);
        HitAndSettle(7);
        EXPECT_EQ(GetFootholdLevel(4), even[hit].level) << hit;
        EXPECT_EQ(Action(4), even[hit].action) << hit;
        EXPECT_NEAR(Height(4), even[hit].height, 1e-3) << hit;
        EXPECT_EQ(GetFootholdLevel(7), odd[hit].level) << hit;
        EXPECT_EQ(Action(7), odd[hit].action) << hit;
        EXPECT_NEAR(Height(7), odd[hit].height, 1e-3) << hit;
    }
    // The broken one lost its collision: no player-near flag even with a player on it.
    EXPECT_EQ(FootholdWorkOf(Foothold(4))->collisionEnabled, 0);
    EXPECT_FLOAT_EQ(FootholdWorkOf(Foothold(4))->fade, 0.0f);
    // A broken foothold is never hit again.
    HitFoothold(4);
    EXPECT_EQ(GetFootholdLevel(4), 3);
    EXPECT_EQ(Action(4), kFootholdBroken);
}

TEST_F(FootholdTest, ScientistSideEvenFootholdsBreakOnTheSecondHitOddOnesOneLevelDown) {
    CreateFootholds(1);
    HitAndSettle(6);
    HitAndSettle(9);
    EXPECT_EQ(GetFootholdLevel(6), 1);
    EXPECT_EQ(GetFootholdLevel(9), 1);
    EXPECT_NEAR(Height(9), 185.0f, 1e-3);
    HitFoothold(6);
    HitFoothold(9);
    EXPECT_EQ(GetFootholdLevel(6), 3);
    EXPECT_EQ(Action(6), kFootholdBroken);
    EXPECT_EQ(GetFootholdLevel(9), 1);
    EXPECT_EQ(Action(9), kFootholdStanding);
    HitAndSettle(9);
    EXPECT_EQ(GetFootholdLevel(9), 1);
    EXPECT_NEAR(Height(9), 185.0f, 1e-3);
}

TEST_F(FootholdTest, TheWobbleLastsSixtyFramesThenTheFootholdSinksFifteen) {
    CreateFootholds(0);
    HitFoothold(0);
    EXPECT_EQ(Action(0), kFootholdWobbling);
    Frames(61);
    EXPECT_EQ(Action(0), kFootholdWobbling);  // the sink is requested after more than 60 frames
    Frames(1);
    EXPECT_EQ(Action(0), kFootholdSinking);
    EXPECT_FLOAT_EQ(Height(0), 200.0f - 0.08f * 0.997f);
    Frames(200);
    EXPECT_EQ(Action(0), kFootholdStanding);
    EXPECT_FLOAT_EQ(Height(0), 185.0f);
}

TEST_F(FootholdTest, AMissingFootholdReadsLevelThree) {
    for (Task*& t : GolemFootholds) t = nullptr;
    for (int s = 0; s < 12; ++s) EXPECT_EQ(GetFootholdLevel(s), 3) << s;
    EXPECT_EQ(GetLowestFootholdLevel(), 3);
    EXPECT_EQ(GetLowestNeighbourLevel(5), 3);
    CreateFootholds(0);
    EXPECT_EQ(GetFootholdLevel(-1), 3);
    EXPECT_EQ(GetFootholdLevel(12), 3);
    // A freed foothold clears its entry, and reads 3 from then on.
    Task* t = Foothold(3);
    FreeTask(t);
    EXPECT_EQ(Foothold(3), nullptr);
    EXPECT_EQ(GetFootholdLevel(3), 3);
    EXPECT_EQ(LandDynamicCount, 22);
    HitFoothold(3);  // nothing to hit
    EXPECT_EQ(GetLowestFootholdLevel(), 0);
}

TEST_F(FootholdTest, StartingGapsAndNeighbourQueries) {
    CreateFootholds(0);
    RemoveStartingFootholds();
    EXPECT_EQ(GetFootholdLevel(2), 3);
    EXPECT_EQ(GetFootholdLevel(10), 3);
    EXPECT_EQ(Action(2), kFootholdBroken);
    EXPECT_EQ(GetLowestFootholdLevel(), 0);
    HitAndSettle(0);
    HitAndSettle(0);
    HitAndSettle(1);
    HitAndSettle(11);
    HitAndSettle(11);
    // Sector 0's neighbours are 1 and 11.
    EXPECT_EQ(GetLowestNeighbourLevel(0), 1);
    EXPECT_EQ(GetLowestNeighbourLevel(11), 2);  // 10 is gone, 0 and 11 at 2
    EXPECT_EQ(GetLowestNeighbourLevel(1), 1);   // 2 is gone, 0 at 2, 1 itself at 1
    EXPECT_EQ(GetLowestNeighbourLevel(3), 0);   // 2 is gone, 3 and 4 whole
}

TEST_F(FootholdTest, DamagedFootholdsRiseToTwoHundredOverTwoHundredFortyFramesBrokenOnesReturn) {
    CreateFootholds(0);
    HitAndSettle(1);  // level 1, at 185
    HitAndSettle(3);
    HitAndSettle(3);                              // level 2, at 170
    for (int i = 0; i < 3; ++i) HitAndSettle(4);  // broken
    RaiseDamagedFootholds();
    EXPECT_EQ(Action(1), kFootholdRising);
    EXPECT_EQ(Action(3), kFootholdRising);
    EXPECT_EQ(Action(4), kFootholdBroken);
    EXPECT_EQ(GetFootholdLevel(1), 0);
    Frames(120);
    EXPECT_NEAR(Height(1), 192.5f, 1e-3);
    EXPECT_NEAR(Height(3), 185.0f, 1e-3);
    Frames(120);
    EXPECT_NEAR(Height(1), 200.0f, 1e-3);
    EXPECT_NEAR(Height(3), 200.0f, 1e-3);
    Frames(1);
    EXPECT_EQ(Action(1), kFootholdStanding);
    EXPECT_EQ(Action(3), kFootholdStanding);
    EXPECT_FLOAT_EQ(Height(1), 200.0f);
    EXPECT_FLOAT_EQ(Height(3), 200.0f);

    RestoreBrokenFootholds();
    EXPECT_EQ(GetFootholdLevel(4), 0);
    EXPECT_FLOAT_EQ(Height(4), 200.0f);
    EXPECT_EQ(FootholdWorkOf(Foothold(4))->collisionEnabled, 1);
    Frames(5);
    EXPECT_EQ(Action(4), kFootholdRestored);  // solid, not drawn
    StageLostFlag = 1;
    Frames(1);
    EXPECT_EQ(Action(4), kFootholdStanding);
    EXPECT_FLOAT_EQ(FootholdWorkOf(Foothold(4))->fade, 1.0f);
}

TEST_F(FootholdTest, APiecesTreeOfThirtySiblingsGivesTwentyFivePieces) {
    lowtest::LowVector<VxObject> tree = SiblingTree(30);
    const VxVector at = {100.0f, 1000.0f, -50.0f};
    const int32_t yaw = 0x4000;  // a quarter turn: local +z points along world +x
    Task* t = CreateBrokenParts(tree.data(), at, yaw);
    ASSERT_NE(t, nullptr);
    BrokenPartsWork* w = BrokenPartsOf(t);
    EXPECT_EQ(w->live, 25);
    for (int i = 0; i < 25; ++i) {
        const BrokenPiece& p = w->pieces[i];
        EXPECT_EQ(p.active, 1) << i;
        EXPECT_EQ(p.model, &tree[i]) << i;
        EXPECT_NEAR(p.position.x, 110.0f, 1e-3) << i;
        EXPECT_NEAR(p.position.y, 1000.0f + i, 1e-3) << i;
        EXPECT_NEAR(p.position.z, -50.0f, 1e-3) << i;
        EXPECT_EQ(p.angles[1], yaw) << i;
        EXPECT_EQ(p.lifetime, 90) << i;
    }
    // The pieces fall and end after their 90 frames; then the task is gone.
    for (int i = 0; i < 89; ++i) t->exec(t);
    EXPECT_EQ(w->live, 25);
    EXPECT_NEAR(w->pieces[0].position.y, 1000.0f - 0.08f * 0.997f * 89 * 90 / 2, 40.0f);
    EXPECT_LT(w->pieces[0].position.y, 1000.0f);
    t->exec(t);
    EXPECT_EQ(TaskLevelHeads[2], nullptr);
}

TEST_F(FootholdTest, BreakingMakesPiecesOnlyForEvenSectors) {
    CreateFootholds(0);
    BreakFoothold(5);
    EXPECT_EQ(GetFootholdLevel(5), 0);
    EXPECT_EQ(PieceTasks(), 0);
    BreakFoothold(8);
    EXPECT_EQ(GetFootholdLevel(8), 3);
    EXPECT_EQ(PieceTasks(), 1);
}

}  // namespace
