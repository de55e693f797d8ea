// The flower ring round a creature: a flower every 10th frame while the
// creature's behaviour keeps the ring, each 4.5 to 5.0 out a tenth of a turn
// clockwise after the last and on its own floor; once the behaviour stops the
// flowers shrink by 0.03 a frame and the ring goes when they are gone.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <vector>

#include "platform/crt.h"
#include "src/kernel/kernel_hooks.h"
#include "src/kernel/task.h"
#include "src/land/c_colli.h"
#include "src/pomu/al_flower_ring.h"
#include "support/land_scene.h"
#include "tests/support/pomu_behavior_scene.h"

namespace {

using namespace landtest;
using pomutest::Creature;
using pomutest::MakeCreature;

std::vector<Task*> FlowersOf(Task* ring) {
    std::vector<Task*> out;
    if (ring == nullptr || ring->child == nullptr) return out;
    Task* t = ring->child;
    do {
        out.push_back(t);
        t = t->next;
    } while (t != nullptr && t != ring->child);
    return out;
}

// A ramp rising 1 in 5 along +x from (x0, 0) to (x0 + 100, 20), z -50..50:
// 5 out from a point on it the floor is at most 1 higher, within the 2 above
// the centre where each flower looks for it.
LandModelSpec GentleRamp(float x0) {
    LandModelSpec m;
    m.vertices = {{x0, 0, -50}, {x0, 0, 50}, {x0 + 100, 20, -50}, {x0 + 100, 20, 50}};
    LandMeshSpec s;
    s.kind = 1;
    s.indices = {0, 1, 2, 3};
    m.meshes = {s};
    m.materials = {0};
    m.centre = {x0 + 50, 10, 0};
    m.radius = 80;
    return m;
}

class FlowerRingTest : public LandTestBase {
protected:
    void SetUp() override {
        LandTestBase::SetUp();
        savedHooks_ = GameHooks;
        GameHooks.freeCollision = &CollisionFree;
        crt::srand(17);
    }
    void TearDown() override {
        for (auto& c : creatures_) FreeTaskWhenChildless(&c->task);  // frees the rings
        LandTestBase::TearDown();
        GameHooks = savedHooks_;
    }
    Creature& NewCreature(VxVector at) {
        creatures_.push_back(MakeCreature());
        creatures_.back()->work.object.pos = at;
        return *creatures_.back();
    }
    // One frame of the creature: its behaviour keeps the ring when asked,
    // then its children run.
    static void Frame(Creature& c, bool keep) {
        if (keep) *AL_FlowerRingKeepWord(&c.task) = 1;
        ExecChildTasks(&c.task);
    }
    std::vector<std::unique_ptr<Creature>> creatures_;
    KernelHooks savedHooks_{};
};

TEST_F(FlowerRingTest, TenFlowersEveryTenthFrameOutFromTheCentreATenthOfATurnApart) {
    const VxVector centre = {10.0f, 3.0f, -4.0f};
    Creature& c = NewCreature(centre);
    Task* ring = AL_CreateFlowerRing(&c.task);
    ASSERT_NE(ring, nullptr);
    EXPECT_EQ(*AL_FlowerRingKeepWord(&c.task), 1);
    // The creature moves off: the ring stays where it was made.
    c.work.object.pos = {60.0f, 0.0f, 60.0f};
    std::vector<Task*> order;
    for (int frame = 1; frame <= 120; ++frame) {
        Frame(c, true);
        std::vector<Task*> now = FlowersOf(ring);
        for (Task* f : now)
            if (std::find(order.begin(), order.end(), f) == order.end()) order.push_back(f);
        ASSERT_EQ(int(now.size()), std::min(frame / 10, 10)) << frame;
    }
    ASSERT_EQ(order.size(), 10u);
    for (size_t k = 0; k < order.size(); ++k) {
        SCOPED_TRACE(k);
        const ObjectWork* o = order[k]->objectWork;
        const float dx = o->pos.x - centre.x, dz = o->pos.z - centre.z;
        const float d = std::sqrt(dx * dx + dz * dz);
        EXPECT_GE(d, 4.5f - 1e-4f);
        EXPECT_LE(d, 5.0f + 1e-4f);
        // Flower k at -6,553 k (65,536 a turn): clockwise seen from above.
        const double a = -6553.0 * double(k) * 2.0 * M_PI / 65536.0;
        EXPECT_NEAR(dx / d, std::sin(a), 2e-3);
        EXPECT_NEAR(dz / d, std::cos(a), 2e-3);
        // No floor anywhere: 2 above the centre.
        EXPECT_FLOAT_EQ(o->pos.y, centre.y + 2.0f);
        // Kept all along: fully grown.
        EXPECT_FLOAT_EQ(o->scale.x, 1.0f);
        EXPECT_TRUE(o->action == 0 || o->action == 1);
    }
}

TEST_F(FlowerRingTest, EachFlowerStandsOnItsOwnFloorOnASlope) {
    fixture::LandTableSpec t;
    t.models = {GentleRamp(200)};
    t.entries = {Entry({250, 10, 0}, 80, kLandDrawn, -2), Entry({250, 10, 0}, 80, kLandSolid, 0)};
    t.visibleCount = 1;
    ASSERT_NE(StartScene(t), nullptr);
    Creature& c = NewCreature({250.0f, 10.0f, 0.0f});
    Task* ring = AL_CreateFlowerRing(&c.task);
    ASSERT_NE(ring, nullptr);
    for (int frame = 1; frame <= 100; ++frame) Frame(c, true);
    const std::vector<Task*> flowers = FlowersOf(ring);
    ASSERT_EQ(flowers.size(), 10u);
    float lowest = 1e9f, highest = -1e9f;
    for (Task* f : flowers) {
        const VxVector& p = f->objectWork->pos;
        EXPECT_NEAR(p.y, (p.x - 200.0f) * 0.2f, 0.01f) << p.x;
        lowest = std::min(lowest, p.y);
        highest = std::max(highest, p.y);
    }
    // Flowers 4.5 to 5 out, both up and down the slope.
    EXPECT_GT(highest - lowest, 1.5f);
}

TEST_F(FlowerRingTest, WhenTheBehaviourStopsTheFlowersWitherAndTheRingGoes) {
    // keep: the last frame the behaviour keeps the ring; the frames after
    // which the flowers are gone and the ring is gone, counted by hand:
    // a ring that finds the word clear waits for its flowers (a flower at
    // size s is gone ceil(s / 0.03) + 1 frames on), then frees itself two
    // frames after they went.
    struct Case {
        int keep;
        int planted;
        int flowersGone;  // -1: none planted
        int ringGone;
    } cases[] = {
        // Never kept after the creation: cleared on frame 1, found clear on 2.
        {0, 0, -1, 4},
        // Found clear on frame 10, which plants the tenth-frame flower: it
        // shrinks at once from 0 and goes on frame 11.
        {9, 1, 11, 13},
        // All ten fully grown (the last reaches 1 on frame 109); found clear
        // on 121, 34 shrinking frames (1 - 0.03 x 34 < 0) to 154, freed on
        // 155, the ring on 157: 36 frames after the first clear frame.
        {120, 10, 155, 157},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.keep);
        Creature& c = NewCreature({0.0f, 0.0f, 0.0f});
        Task* ring = AL_CreateFlowerRing(&c.task);
        ASSERT_NE(ring, nullptr);
        int planted = 0, flowersGone = -1, ringGone = -1;
        size_t had = 0;
        for (int frame = 1; frame <= 300 && ringGone < 0; ++frame) {
            Frame(c, frame <= k.keep);
            if (c.task.child == nullptr) {
                ringGone = frame;
                break;
            }
            const size_t now = FlowersOf(ring).size();
            if (now > had) planted += int(now - had);
            if (had > 0 && now == 0 && flowersGone < 0) flowersGone = frame;
            had = now;
        }
        EXPECT_EQ(planted, k.planted);
        EXPECT_EQ(flowersGone, k.flowersGone);
        EXPECT_EQ(ringGone, k.ringGone);
    }
}

TEST_F(FlowerRingTest, TwoRingsOfTwoCreaturesAreIndependent) {
    Creature& a = NewCreature({0.0f, 0.0f, 0.0f});
    Creature& b = NewCreature({40.0f, 0.0f, 0.0f});
    Task* ringA = AL_CreateFlowerRing(&a.task);
    Task* ringB = AL_CreateFlowerRing(&b.task);
    ASSERT_NE(ringA, nullptr);
    ASSERT_NE(ringB, nullptr);
    for (int frame = 1; frame <= 110; ++frame) {
        Frame(a, frame <= 50);
        Frame(b, true);
    }
    EXPECT_EQ(a.task.child, nullptr);
    const std::vector<Task*> flowers = FlowersOf(ringB);
    ASSERT_EQ(flowers.size(), 10u);
    for (Task* f : flowers) {
        EXPECT_GT(f->objectWork->scale.x, 0.0f);
        // Round b's centre, not a's.
        EXPECT_GT(f->objectWork->pos.x, 30.0f);
    }
    EXPECT_EQ(*AL_FlowerRingKeepWord(&b.task), 0);  // cleared by its ring every frame
}

}  // namespace
