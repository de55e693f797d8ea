// Stage 28's ring wheel and awning: the ring's turn of trunc(parameter z x
// 256) a frame (parameter z 4: 1024) kept as a 16-bit angle, its shapes
// widened by w = parameter x (w = 20: the end spheres at +-90), its five
// spokes following its turn; the awning's crackle 20 out along its facing
// and 20 up, its nearness within 310, no solid without a free node, and by
// pixels its three flames on frames f, f + 5 and f + 10 (mod 16).
#include <gtest/gtest.h>

#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

#include "platform/crt.h"
#include "src/boss/common/boss_land_object.h"
#include "src/land/c_colli.h"
#include "src/land/land.h"
#include "src/sound/sound.h"
#include "src/stg28/rings_awnings.h"
#include "src/stg28/stg28_data.h"
#include "tests/support/fire_kinds_scene.h"

namespace {

using firetest::FireDrawScene;
using firetest::FireScene;

void ClearRingOverrides() {
    for (auto& o : Stg28DataOverride) o = nullptr;
}

class Stg28RingsTest : public FireScene {
protected:
    void SetUp() override {
        FireScene::SetUp();
        if (HasFatalFailure()) return;
        ClearRingOverrides();
        Stg28DataOverride[int(Stg28Data::AwningTemplate)] = &solid_.node;
    }
    void TearDown() override {
        ClearRingOverrides();
        FireScene::TearDown();
    }
    std::vector<Task*> Spokes(Task* ring) {
        std::vector<Task*> out;
        if (ring->child == nullptr) return out;
        Task* c = ring->child;
        do {
            out.push_back(c);
            c = c->next;
        } while (c != ring->child && out.size() < 16);
        return out;
    }
    static bool NearAngle(int32_t a, int32_t b, int32_t tolerance = 3) {
        const int32_t d = int32_t(int16_t(uint16_t(uint32_t(a - b) & 0xFFFFu)));
        return std::abs(d) <= tolerance;
    }
    scenerytest::SolidSquare solid_{10.0f, 10.0f, 15.0f};
};

// Parameter z 4 turns the ring by 4 x 256 = 1024 a frame; the angle stays
// within one turn (0xFF00 + 1024 = 0x0300); parameter z -0.5 turns it back
// by 128.
TEST_F(Stg28RingsTest, ARingOfParameterFourTurnsTenTwentyFourAFrame) {
    struct Case {
        float z;
        int32_t start;
        int32_t want[3];
    } const cases[] = {
        {4.0f, 0x100, {0x500, 0x900, 0xD00}},
        {4.0f, 0xFF00, {0x0300, 0x0700, 0x0B00}},
        {-0.5f, 0x1000, {0x0F80, 0x0F00, 0x0E80}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.start);
        Task* t = Load(&stg28::LoadHangRing, {0, 0, 0}, {0, 0, c.z}, {c.start, 0, 0});
        ASSERT_NE(t, nullptr);
        for (int32_t w : c.want) {
            t->exec(t);
            EXPECT_EQ(t->objectWork->ang.x, w);
        }
        FreeTask(t);
        SweepDeferredFree(1);
    }
}

// w = 20: the rods centred at +-(41 + 10) with sizes 2 and 29, turned a
// quarter about z; the spheres of radius 10 at +-(70 + 20) = +-90.
TEST_F(Stg28RingsTest, AWidthOfTwentyPutsTheSpheresAtNinety) {
    Task* t = Load(&stg28::LoadHangRing, {0, 0, 0}, {20, 0, 0});
    ASSERT_NE(t, nullptr);
    const CollisionRecord& c = *t->objectWork->collision;
    ASSERT_EQ(c.shapeCount, 4);
    EXPECT_EQ(c.collisionClass, 4);
    for (int i = 0; i < 2; ++i) {
        EXPECT_EQ(c.shapes[i].form, kShapeTiltedCylinder);
        EXPECT_FLOAT_EQ(c.shapes[i].centre.x, i == 0 ? 51.0f : -51.0f);
        EXPECT_FLOAT_EQ(c.shapes[i].a, 2.0f);
        EXPECT_FLOAT_EQ(c.shapes[i].b, 29.0f);
        EXPECT_EQ(c.shapes[i].angleZ, 0x4000);
        EXPECT_EQ(c.shapes[i].flags, 0x200u);
    }
    for (int i = 2; i < 4; ++i) {
        EXPECT_EQ(c.shapes[i].form, kShapeSphere);
        EXPECT_FLOAT_EQ(c.shapes[i].centre.x, i == 2 ? 90.0f : -90.0f);
        EXPECT_FLOAT_EQ(c.shapes[i].a, 10.0f);
    }
}

// Five spokes with spoke angles k x 6553; each takes the ring's place and
// the ring's rotation followed by its own turn about z: a ring with no
// angles gives a spoke (0, 0, s); a ring turned an eighth about y gives
// spoke 0 (0, 0x2000, 0).
TEST_F(Stg28RingsTest, TheSpokesFollowTheRing) {
    Task* t = Load(&stg28::LoadHangRing, {10, 20, 30}, {0, 0, 0});
    ASSERT_NE(t, nullptr);
    std::vector<Task*> spokes = Spokes(t);
    ASSERT_EQ(spokes.size(), 5u);
    std::vector<bool> seen(5, false);
    for (Task* s : spokes) {
        s->exec(s);
        const int32_t k = int32_t(s->spare[0]) / 6553;
        ASSERT_GE(k, 0);
        ASSERT_LT(k, 5);
        EXPECT_EQ(int32_t(s->spare[0]), k * 6553);
        seen[size_t(k)] = true;
        EXPECT_FLOAT_EQ(s->objectWork->pos.z, 30.0f);
        EXPECT_TRUE(NearAngle(s->objectWork->ang.x, 0)) << k;
        EXPECT_TRUE(NearAngle(s->objectWork->ang.y, 0)) << k;
        EXPECT_TRUE(NearAngle(s->objectWork->ang.z, k * 6553)) << k;
        ASSERT_NE(s->objectWork->collision, nullptr);
        EXPECT_EQ(s->objectWork->collision->shapeCount, 2);
        EXPECT_NEAR(s->objectWork->collision->shapes[0].centre.x, 20.1849f, 1e-4f);
        EXPECT_NEAR(s->objectWork->collision->shapes[1].a, 2.1115f, 1e-4f);
    }
    for (bool b : seen) EXPECT_TRUE(b);
    t->objectWork->ang.y = 0x2000;
    t->objectWork->pos.x = -5.0f;
    for (Task* s : spokes) {
        if (s->spare[0] != 0) continue;
        s->exec(s);
        EXPECT_FLOAT_EQ(s->objectWork->pos.x, -5.0f);
        EXPECT_TRUE(NearAngle(s->objectWork->ang.x, 0));
        EXPECT_TRUE(NearAngle(s->objectWork->ang.y, 0x2000));
        EXPECT_TRUE(NearAngle(s->objectWork->ang.z, 0));
    }
}

// The awning's crackle: sound 5 at (x + 20 sin a, y + 20, z + 20 cos a) for
// the first player within 120, volume offset 25, owner the awning.
TEST_F(Stg28RingsTest, AnAwningCracklesTwentyOutAndTwentyUp) {
    struct Case {
        int32_t angleY;
        float dx, dz;
    } const cases[] = {{0, 0.0f, 20.0f}, {0x4000, 20.0f, 0.0f}, {0x8000, 0.0f, -20.0f}};
    const VxVector at = {40.0f, 5.0f, -10.0f};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.angleY);
        Task* t = Load(&stg28::LoadAwning, at, {0, 0, 0}, {0x1000, c.angleY, 0x1000});
        ASSERT_NE(t, nullptr);
        EXPECT_EQ(t->objectWork->ang.x, 0);
        EXPECT_EQ(t->objectWork->ang.z, 0);
        const uint32_t owner = SoundOwnerKey(t);
        PlayerAt({at.x + c.dx, at.y + 20.0f + 119.5f, at.z + c.dz});
        ResetSoundCallRecord();
        t->exec(t);
        EXPECT_EQ(SoundCallSequence(), std::vector<std::string>{"PlaySoundEffectTimedAt"});
        const SoundChannel* ch = Playing(owner, 5);
        ASSERT_NE(ch, nullptr);
        EXPECT_EQ(ch->volumeOffset, 25);
        EXPECT_NEAR(ch->position.x, at.x + c.dx, 1e-3f);
        EXPECT_NEAR(ch->position.y, at.y + 20.0f, 1e-4f);
        EXPECT_NEAR(ch->position.z, at.z + c.dz, 1e-3f);
        StopSoundEffectId(5);
        PlayerAt({at.x + c.dx, at.y + 20.0f + 120.5f, at.z + c.dz});
        ResetSoundCallRecord();
        t->exec(t);
        EXPECT_EQ(Calls("PlaySoundEffectTimedAt"), 0);
        FreeTask(t);
        SweepDeferredFree(1);
    }
}

// The awning's node counts while a player is within 310; without a free
// node it stands without it (no entry, no nearness) and burns on.
TEST_F(Stg28RingsTest, AnAwningIsSolidNearAndGoesWithoutANode) {
    Task* t = Load(&stg28::LoadAwning, {0, 0, 0}, {0, 0, 0}, {0, 0x2000, 0});
    ASSERT_NE(t, nullptr);
    ASSERT_NE(TaskLandObject(t), nullptr);
    EXPECT_EQ(AttributeOf(t), 0x00000001u);
    EXPECT_EQ(TaskLandObject(t)->node.ang[1], 0x2000);
    for (const auto& [d, near] : {std::pair{309.0f, true}, {311.0f, false}}) {
        PlayerAt({0.0f, 0.0f, d});
        t->exec(t);
        EXPECT_EQ((t->objectWork->flags & 0x100) != 0, near) << d;
    }
    Step();
    FreeTask(t);
    SweepDeferredFree(1);
    EXPECT_EQ(EntryOf(t), nullptr);
    std::vector<LandObjectNode*> taken;
    while (LandObjectNode* n = AllocLandObject()) taken.push_back(n);
    PlayerAt({0.0f, 0.0f, 5.0f});
    Task* bare = Load(&stg28::LoadAwning, {0, 0, 0});
    ASSERT_NE(bare, nullptr);
    EXPECT_EQ(bare->userWork, nullptr);
    for (int f = 0; f < 3; ++f) Step();
    EXPECT_EQ(bare->objectWork->flags & 0x100, 0);
    EXPECT_TRUE(TaskAlive(bare));
    EXPECT_EQ(bare->objectWork->collision->shapeCount, 3);
    for (LandObjectNode* n : taken) FreeLandObject(n);
}

class Stg28AwningDrawTest : public FireDrawScene {
protected:
    void SetUp() override {
        FireDrawScene::SetUp();
        if (HasFatalFailure()) return;
        ClearRingOverrides();
        Stg28DataOverride[int(Stg28Data::AwningFlameLarge)] = &large_.node;
        Stg28DataOverride[int(Stg28Data::AwningFlameSmall)] = &small_.node;
    }
    void TearDown() override {
        ClearRingOverrides();
        FireDrawScene::TearDown();
    }
    firetest::FlameSquare large_{0.2f};
    firetest::FlameSquare small_{0.2f};
};

// The three flames show frames f, f + 5 and f + 10 (mod 16): with the pack's
// frame 0 cyan and the others grey, f = 0 lights the centre flame, f = 11 the
// left one (11 + 5 = 16) and f = 6 the right one (6 + 10 = 16). Each flame
// is probed with the awning placed so that it lies at the view's centre.
TEST_F(Stg28AwningDrawTest, TheThreeFlamesShowFramesFiveApart) {
    const VxVector flames[3] = {
        {0.0f, 16.2601f, 20.4154f}, {-20.3932f, 17.2136f, 13.0681f}, {20.3932f, 17.2136f, 13.0681f}};
    struct Case {
        uint32_t f;
        int lit;  // the flame showing frame 0
    } const cases[] = {{0, 0}, {11, 1}, {6, 2}};
    for (const Case& c : cases) {
        const uint32_t seed = firetest::SeedForFrame(c.f);
        ASSERT_NE(seed, 0u);
        for (int k = 0; k < 3; ++k) {
            SCOPED_TRACE(testing::Message() << "f " << c.f << " flame " << k);
            crt::srand(seed);
            const VxVector at = {-flames[k].x, -flames[k].y - 0.2f, -flames[k].z};
            Task* t = Loaded(&stg28::LoadAwning, at, {0, 0, 0});
            ASSERT_NE(t, nullptr);
            const uint32_t want = k == c.lit ? firetest::kFrameZeroColour : firetest::kOtherFrameColour;
            EXPECT_TRUE(modeltest::Near(At(Draw(t->display3, t), 0.0f, 0.0f), want, 24));
            FreeTask(t);
            SweepDeferredFree(1);
        }
    }
}

}  // namespace
