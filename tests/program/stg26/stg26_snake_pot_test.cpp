// Stage 26's snake pot: the ring of eight hot flame shapes placed and sized by
// the pot's scale, the two bodies (the pot's and its child's) solid only
// within their nearness radii and missing without a free land node, the
// crackle within 150w of the point 100h above the base, and by pixels flame
// k showing frame (F + 3k) mod 16.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <string>
#include <vector>

#include "platform/crt.h"
#include "src/boss/common/boss_land_object.h"
#include "src/land/c_colli.h"
#include "src/land/land.h"
#include "src/stagecommon/fire_kinds.h"
#include "src/stagecommon/fire_kinds_data.h"
#include "src/stagecommon/stage_helpers.h"
#include "src/stg26/snake_pot.h"
#include "tests/support/fire_kinds_scene.h"

namespace {

using namespace stg26;

class SnakePotTest : public firetest::FireScene {
protected:
    void SetUp() override {
        FireScene::SetUp();
        if (HasFatalFailure()) return;
        FireDataOverride[int(FireStage::Stage26)][int(FireData::SnakePotOuter)] = &outer_.node;
        FireDataOverride[int(FireStage::Stage26)][int(FireData::SnakePotBlock)] = &block_.node;
    }
    // The pot loaded (a wide unload range) and one frame run, so that the
    // child has made its body.
    Task* Pot(VxVector at, VxVector scale) {
        Task* t = Place(&LoadObjectSnakePot, at);
        if (t == nullptr) return nullptr;
        t->setEntry->unloadRangeSquared = 1.0e8f;
        t->objectWork->scale = scale;
        t->exec(t);
        ExecTaskLevel(2);
        return t;
    }
    scenerytest::SolidSquare outer_{70.0f, 95.0f, 100.0f};
    scenerytest::SolidSquare block_{40.0f, 60.0f, 60.0f};
};

struct SnakeCase {
    VxVector scale;
    float ring, height, a, b, outerNear, blockNear, soundRaise, soundDistance;
};
// Values of the pot's edge cases: (0, 0, 0) and (1, 2, 0) (w = 2, h = 3).
const SnakeCase kSnakeCases[] = {
    {{0, 0, 0}, 72.6772f, 98.1546f, 5, 10, 127.1f, 115.0f, 100.0f, 150.0f},
    {{1, 2, 0}, 145.3544f, 294.4638f, 10, 30, 361.3f, 325.0f, 300.0f, 300.0f},
};

TEST_F(SnakePotTest, TheFlameRingIsPlacedAndSizedByTheScale) {
    for (const SnakeCase& c : kSnakeCases) {
        SCOPED_TRACE(c.ring);
        Task* t = Pot({0, 0, 0}, c.scale);
        ASSERT_NE(t, nullptr);
        EXPECT_EQ(t->exec, &ObjectSnakePotExec);
        EXPECT_EQ(t->destructor, &FreeTaskLandObject);
        const CollisionRecord* r = t->objectWork->collision;
        ASSERT_NE(r, nullptr);
        EXPECT_EQ(r->collisionClass, 4);
        ASSERT_EQ(r->shapeCount, 8);
        for (int k = 0; k < 8; ++k) {
            const CollisionShape& s = r->shapes[k];
            EXPECT_EQ(s.form, 6);
            EXPECT_EQ(s.classMask, 0x70);
            EXPECT_EQ(s.strength, 0x22);
            EXPECT_EQ(s.flags, 0x400u);
            EXPECT_NEAR(std::hypot(s.centre.x, s.centre.z), c.ring, 2e-3f) << k;
            EXPECT_NEAR(s.centre.y, c.height, 1e-3f) << k;
            EXPECT_FLOAT_EQ(s.a, c.a);
            EXPECT_FLOAT_EQ(s.b, c.b);
        }
        // The order: 0 at +z, 1 at -z, 2 at +x, 3 at -x, then the diagonals.
        EXPECT_GT(r->shapes[0].centre.z, 0.0f);
        EXPECT_LT(r->shapes[1].centre.z, 0.0f);
        EXPECT_GT(r->shapes[2].centre.x, 0.0f);
        EXPECT_LT(r->shapes[3].centre.x, 0.0f);
        EXPECT_LT(r->shapes[4].centre.x, 0.0f);
        EXPECT_LT(r->shapes[4].centre.z, 0.0f);
        FreeTask(t);
        SweepDeferredFree(1);
    }
}

// The pot's outer body counts within max(w, h) x 117.1 + 10, the child's
// block within max(w, h) x 105 + 10; both nodes at the pot with angles
// (0, angle y, 0) and scale (w, h, w); the flames stay registered.
TEST_F(SnakePotTest, EachBodyIsSolidOnlyWithinItsNearness) {
    for (const SnakeCase& c : kSnakeCases) {
        SCOPED_TRACE(c.ring);
        const VxVector at = {300.0f, 20.0f, -40.0f};
        PlayerAt({at.x, at.y, at.z + c.outerNear + 30.0f});
        Task* pot = Pot(at, c.scale);
        ASSERT_NE(pot, nullptr);
        pot->objectWork->ang = {0x100, 0x2000, 0x300};
        Task* child = pot->child;
        ASSERT_NE(child, nullptr);
        EXPECT_EQ(child->exec, &SnakePotBodyExec);
        LandObjectNode* outer = TaskLandObject(pot);
        LandObjectNode* block = TaskLandObject(child);
        ASSERT_NE(outer, nullptr);
        ASSERT_NE(block, nullptr);
        EXPECT_EQ(outer->node.model.get(), outer_.node.model.get());
        EXPECT_EQ(block->node.model.get(), block_.node.model.get());
        const float w = c.scale.x + 1.0f, h = c.scale.y + 1.0f;
        for (const LandObjectNode* n : {outer, block}) {
            EXPECT_FLOAT_EQ(n->node.pos[0], at.x);
            EXPECT_FLOAT_EQ(n->node.scl[0], w);
            EXPECT_FLOAT_EQ(n->node.scl[1], h);
            EXPECT_FLOAT_EQ(n->node.scl[2], w);
            EXPECT_EQ(n->node.flags & 0x7u, 0u);
        }
        EXPECT_EQ(AttributeOf(pot), 0x1u);
        EXPECT_EQ(AttributeOf(child), 0x21u | GetLandRadiusClass(std::fmax(w, h) * 117.1f));
        struct Step {
            float d;
            bool outer, block;
        } const steps[] = {{c.outerNear + 0.3f, false, false},
                           {c.outerNear - 0.3f, true, false},
                           {c.blockNear - 0.3f, true, true},
                           {c.blockNear + 0.3f, true, false},
                           {c.outerNear + 5.0f, false, false}};
        for (const Step& s : steps) {
            PlayerAt({at.x + s.d, at.y, at.z});
            ExecTaskLevel(2);
            EXPECT_EQ((pot->objectWork->flags & kFireSolidFlag) != 0, s.outer) << s.d;
            EXPECT_EQ((child->objectWork->flags & kFireSolidFlag) != 0, s.block) << s.d;
        }
        // The child follows the pot's placement.
        EXPECT_EQ(child->objectWork->ang.y, 0x2000);
        FreeTask(pot);
        SweepDeferredFree(1);
        EXPECT_EQ(EntryOf(pot), nullptr);
        EXPECT_EQ(EntryOf(child), nullptr);
    }
}

// The crackle: effect 0x0000 (volume offset 50, the pot as owner) while the
// first player lies below 150w from the point 100h above the base.
TEST_F(SnakePotTest, ItCrackleWithinOneHundredFiftyWOfThePointAbove) {
    for (const SnakeCase& c : kSnakeCases) {
        SCOPED_TRACE(c.ring);
        PlayerAt({0.0f, c.soundRaise, c.soundDistance + 0.5f});
        Task* pot = Pot({0, 0, 0}, c.scale);
        ASSERT_NE(pot, nullptr);
        const uint32_t owner = SoundOwnerKey(pot);
        ResetSoundCallRecord();
        pot->exec(pot);
        EXPECT_EQ(Calls("PlaySoundEffectTimedAt"), 0);
        PlayerAt({0.0f, c.soundRaise, c.soundDistance - 0.5f});
        pot->exec(pot);
        EXPECT_EQ(SoundCallSequence(), std::vector<std::string>{"PlaySoundEffectTimedAt"});
        const SoundChannel* ch = Playing(owner, 0x0000);
        ASSERT_NE(ch, nullptr);
        EXPECT_EQ(ch->volumeOffset, 50);
        EXPECT_FLOAT_EQ(ch->position.y, c.soundRaise);
        StopSoundEffectId(0x0000);
        FreeTask(pot);
        SweepDeferredFree(1);
    }
}

// Without a free land node both bodies are missing (no node, no entry, no
// flag); the flames and the crackle go on.
TEST_F(SnakePotTest, WithoutAFreeLandNodeTheBodiesAreMissing) {
    std::vector<LandObjectNode*> taken;
    while (LandObjectNode* n = AllocLandObject()) taken.push_back(n);
    ASSERT_FALSE(taken.empty());
    PlayerAt({0.0f, 100.0f, 10.0f});
    Task* pot = Pot({0, 0, 0}, {0, 0, 0});
    ASSERT_NE(pot, nullptr);
    ASSERT_NE(pot->child, nullptr);
    for (int f = 0; f < 3; ++f) ExecTaskLevel(2);
    EXPECT_EQ(pot->userWork, nullptr);
    EXPECT_EQ(pot->child->userWork, nullptr);
    EXPECT_EQ(EntryOf(pot), nullptr);
    EXPECT_EQ(EntryOf(pot->child), nullptr);
    EXPECT_EQ(pot->objectWork->flags & kFireSolidFlag, 0);
    EXPECT_EQ(pot->child->objectWork->flags & kFireSolidFlag, 0);
    EXPECT_NE(Playing(SoundOwnerKey(pot), 0x0000), nullptr);
    EXPECT_EQ(pot->objectWork->collision->shapeCount, 8);
    FreeTask(pot);
    SweepDeferredFree(1);
    for (LandObjectNode* n : taken) FreeLandObject(n);
}

// The frame F: drawn at load, advanced each exec, back to 0 after 15.
TEST_F(SnakePotTest, TheFrameStartsAtRandomAndWraps) {
    const uint32_t seed = firetest::SeedForFrame(14);
    ASSERT_NE(seed, 0u);
    crt::srand(seed);
    Task* pot = Place(&LoadObjectSnakePot, {0, 0, 0});
    pot->exec(pot);
    EXPECT_EQ(TaskSpareWord32(pot, 1), 14u);
    for (uint32_t want : {15u, 0u, 1u}) {
        pot->exec(pot);
        EXPECT_EQ(TaskSpareWord32(pot, 1), want);
    }
}

// By pixels: with the pot placed so that flame k stands at the view's
// centre, that flame shows frame 0 (cyan) exactly when (F + 3k) mod 16 = 0.
// The pot is turned by 0x800 (11.25 degrees), so that no other flame lies
// on the line of sight behind it (the flames add up).
class SnakePotDrawTest : public firetest::FireDrawScene {};

TEST_F(SnakePotDrawTest, FlameKShowsFramePlusThreeKModSixteen) {
    firetest::FlameSquare flame(0.3f);
    FireDataOverride[int(FireStage::Stage26)][int(FireData::SnakePotFlame)] = &flame.node;
    for (int k = 0; k < kSnakePotFlames; ++k) {
        const VxVector& q = kSnakePotFlamePoints[k];
        // The flame point turned by the pot: x' = x cos a + z sin a,
        // z' = z cos a - x sin a.
        const double a = 0x800 / 65536.0 * 2.0 * 3.14159265358979;
        const VxVector p = {float(q.x * std::cos(a) + q.z * std::sin(a)), q.y,
                            float(q.z * std::cos(a) - q.x * std::sin(a))};
        const uint32_t showing = (16u - uint32_t(3 * k) % 16u) % 16u;  // F with (F + 3k) mod 16 = 0
        for (uint32_t f : {showing, (showing + 1u) % 16u, (showing + 13u) % 16u}) {
            SCOPED_TRACE(testing::Message() << k << " F " << f);
            const uint32_t seed = firetest::SeedForFrame(f);
            ASSERT_NE(seed, 0u);
            crt::srand(seed);
            Task* pot = Loaded(&LoadObjectSnakePot, {-p.x, -p.y - 0.3f, -p.z}, {0, 0, 0}, {0, 0x800, 0});
            ASSERT_NE(pot, nullptr);
            ASSERT_EQ(TaskSpareWord32(pot, 1), f);
            const uint32_t c = At(Draw(pot->display3, pot), 0.0f, 0.0f);
            const uint32_t want = f == showing ? firetest::kFrameZeroColour : firetest::kOtherFrameColour;
            EXPECT_TRUE(modeltest::Near(c, want, 24)) << std::hex << c;
            FreeTask(pot);
            SweepDeferredFree(1);
        }
    }
}

}  // namespace
