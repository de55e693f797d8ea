// Stage 26's fire kinds (and the stage 28 FIREPOT, which shares the code):
// the colour picked by trunc(|scale z|) mod 3 with an unsigned remainder, the
// collision shapes of each stage's table, the MOUTH's (and stage 28's pot's)
// solid body counted only near a player and missing without a free land
// node, the crackle within 100 units, the flame frame wrapping from 15 to 0,
// TAIMATSU's lights skipping a player hidden this frame or the last, and by
// pixels the body's colour and width, the flame's frame and the TORCH pole
// reaching down to the ground.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <limits>
#include <vector>

#include "platform/crt.h"
#include "src/boss/common/boss_land_object.h"
#include "src/land/c_colli.h"
#include "src/land/land.h"
#include "src/stagecommon/fire_kinds.h"
#include "src/stagecommon/fire_kinds_data.h"
#include "src/stg26/hiding.h"
#include "src/stg26/snake_pot.h"
#include "tests/support/colour_chunk_square.h"
#include "tests/support/fire_kinds_scene.h"
#include "tests/support/stage_draw_scene.h"

namespace {

using firetest::FireDrawScene;
using firetest::FireScene;

TEST(FireColourTest, TruncatesTheMagnitudeWithAnUnsignedRemainder) {
    // NaN and the values past the int range come from the float-to-int
    // helper as INT32_MIN: 2^31 mod 3 = 2.
    struct Case {
        float z;
        int32_t colour;
    } const cases[] = {
        {-1.0f, 1},
        {4.0f, 1},
        {2.0f, 2},
        {-5.9f, 2},
        {0.99f, 0},
        {3.0f, 0},
        {std::numeric_limits<float>::quiet_NaN(), 2},
        {1e30f, 2},
        {-std::numeric_limits<float>::infinity(), 2},
    };
    for (const Case& c : cases) EXPECT_EQ(FireColourIndex(c.z), c.colour) << c.z;
}

using Stg26FireTest = FireScene;

struct FireShapeWant {
    uint8_t form, mask, strength;
    uint32_t flags;
    VxVector centre;
    float a, b;
};

void ExpectFireShape(const CollisionShape& s, const FireShapeWant& w) {
    EXPECT_EQ(s.kind, 0);
    EXPECT_EQ(s.form, w.form);
    EXPECT_EQ(s.classMask, w.mask);
    EXPECT_EQ(s.strength, w.strength);
    EXPECT_EQ(s.flags, w.flags);
    EXPECT_NEAR(s.centre.x, w.centre.x, 1e-4f);
    EXPECT_NEAR(s.centre.y, w.centre.y, 1e-4f);
    EXPECT_NEAR(s.centre.z, w.centre.z, 1e-4f);
    EXPECT_NEAR(s.a, w.a, 1e-4f);
    EXPECT_NEAR(s.b, w.b, 1e-4f);
}

// The shapes of each kind and stage, scaled by s = scale x + 1 and
// t = scale y + 1 (values from the kinds' tables), in collision class 4.
TEST_F(Stg26FireTest, EachKindRegistersTheShapesOfItsStagesTable) {
    struct Case {
        TaskCallback load;
        VxVector scale;
        std::vector<FireShapeWant> shapes;
    } const cases[] = {
        // FIREPOT (1, 0, 2): s 2, t 1.
        {&LoadObjectFirePot,
         {1, 0, 2},
         {{6, 0x70, 0x22, 0x400, {0, 37, 0}, 18, 15}, {1, 0xFF, 0x0C, 0x2000, {0, 11, 0}, 30, 11}}},
        {&LoadObjectFirePotStage25,
         {1, 0, 2},
         {{1, 0x70, 0x22, 0x400400, {0, 37, 0}, 18, 20}, {1, 0xFF, 0x0C, 0x2000, {0, 11, 0}, 30, 11}}},
        {&LoadObjectFirePotStage28,
         {1, 1, 0},
         {{6, 0x70, 0x22, 0x400, {0, 110, 0}, 40, 50}, {1, 0xFF, 0x0C, 0x2000, {0, 20, 0}, 60, 20}}},
        // TORCH: unscaled.
        {&LoadObjectTorch,
         {3, 0, 0},
         {{6, 0x70, 0x22, 0x400, {0, 72.5f, 0}, 6, 6},
          {1, 0xFF, 0x0C, 0x2000, {0, 27.5f, 0}, 2, 27.5f},
          {3, 0xFF, 0x0C, 0x2000, {0, 57.5f, 0}, 7.071f, 2.5f}}},
        {&LoadObjectTorchStage25, {0, 0, 0}, {{1, 0x70, 0x22, 0x400400, {0, 72.5f, 0}, 6, 10}}},
        // TORCH2: s 2.
        {&LoadObjectTorch2,
         {1, 5, 0},
         {{6, 0x70, 0x22, 0x400, {0, 31, 10}, 6, 10}, {1, 0xFF, 0x0C, 0x2000, {0, 5, 0}, 20, 5}}},
        {&LoadObjectTorch2Stage25, {0, 0, 0}, {{1, 0x70, 0x22, 0x400400, {0, 15.5f, 5}, 3, 5}}},
        // MOUTH: s 2, t 3.
        {&LoadObjectMouth, {1, 2, 0}, {{1, 0x70, 0x22, 0x400, {0, -11.526f, 25.3632f}, 7, 35.175f}}},
        {&LoadObjectMouthStage25, {1, 2, 0}, {{1, 0x70, 0x22, 0x400400, {0, -11.526f, 25.3632f}, 7, 35.175f}}},
    };
    int i = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(i++);
        Task* t = Load(c.load, {0, 0, 0}, c.scale, {0x1000, 0x2000, 0x3000});
        ASSERT_NE(t, nullptr);
        const CollisionRecord* r = t->objectWork->collision;
        ASSERT_NE(r, nullptr);
        EXPECT_EQ(r->collisionClass, 4);
        ASSERT_GE(r->shapeCount, c.shapes.size());
        for (size_t k = 0; k < c.shapes.size(); ++k) ExpectFireShape(r->shapes[k], c.shapes[k]);
        FreeTask(t);
        SweepDeferredFree(1);
    }
    // The TORCH's bowl is turned 45 degrees about Y; the MOUTH's record
    // radius is 20; the pots' and torches' angles x and z are cleared.
    Task* torch = Load(&LoadObjectTorch, {0, 0, 0}, {0, 0, 0}, {0x1000, 0x2000, 0x3000});
    EXPECT_EQ(torch->objectWork->collision->shapes[2].angleY, 0x2000);
    EXPECT_NEAR(torch->objectWork->collision->shapes[2].c, 7.071f, 1e-4f);
    EXPECT_EQ(torch->objectWork->ang.x, 0);
    EXPECT_EQ(torch->objectWork->ang.y, 0x2000);
    EXPECT_EQ(torch->objectWork->ang.z, 0);
    Task* mouth = Load(&LoadObjectMouth, {0, 0, 0}, {0, 0, 0}, {0x1000, 0x2000, 0x3000});
    EXPECT_FLOAT_EQ(mouth->objectWork->collision->radius, 20.0f);
    EXPECT_EQ(mouth->objectWork->ang.x, 0x1000) << "the MOUTH keeps its angles";
}

// A player standing in a flame is hit by the flame shape (shape 0).
TEST_F(Stg26FireTest, APlayerInTheFlameTouchesTheFlameShape) {
    Task* pot = Load(&LoadObjectFirePot, {0, 0, 0});
    ASSERT_NE(pot, nullptr);
    PlayerAt({0.0f, 37.0f, 0.0f});
    Step();
    const CollisionRecord* r = pot->objectWork->collision;
    bool flame = false;
    for (const CollisionHit& h : r->hits) {
        if (h.partnerShape == 0xFF) break;
        if (h.partner == player_ && h.ownShape == 0) flame = true;
    }
    EXPECT_TRUE(flame);
    // Far away: no hit.
    PlayerAt({0.0f, 300.0f, 0.0f});
    Step();
    Step();
    EXPECT_EQ(r->hits[0].partnerShape, 0xFF);
}

class Stg26FireBodyTest : public Stg26FireTest {
protected:
    void SetUp() override {
        Stg26FireTest::SetUp();
        if (HasFatalFailure()) return;
        for (int c = 0; c < kFireColours; ++c)
            for (FireStage stage : {FireStage::Stage25, FireStage::Stage26})
                FireDataOverride[int(stage)][int(FireDataOf(FireData::MouthLand, c))] = &solid_.node;
        FireDataOverride[int(FireStage::Stage28)][int(FireData::FirePotLand)] = &solid_.node;
    }
    scenerytest::SolidSquare solid_{10.0f, 10.0f, 15.0f};
};

// The body counts (ObjectWork flag 0x100) only while a player is within
// max(s, t) x 31.1 + 10 of the node (MOUTH), or x 70.58 + 10 (stage 28's
// FIREPOT); the node is the template at the object, angles (0, angle y, 0),
// scale (s, t, s).
TEST_F(Stg26FireBodyTest, TheBodyIsSolidOnlyWithinItsNearness) {
    struct Case {
        TaskCallback load;
        VxVector scale;
        float radius;
        uint32_t attributes;
    } const cases[] = {
        {&LoadObjectMouth, {0, 0, 0}, 41.1f, 0x40000001u},
        {&LoadObjectMouth, {1, 2, 5}, 103.3f, 0x40000001u},
        {&LoadObjectMouthStage25, {2, 0, 0}, 103.3f, 0x40000001u},
        {&LoadObjectFirePotStage28, {0, 0, 0}, 80.58f, 0x20000001u},
        {&LoadObjectFirePotStage28, {2, 1, 0}, 221.74f, 0x20000001u},
    };
    const VxVector at = {500.0f, 0.0f, 0.0f};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.radius);
        PlayerAt({at.x, at.y, at.z + c.radius + 50.0f});
        Task* t = Load(c.load, at, c.scale, {0x1000, 0x2000, 0x3000});
        ASSERT_NE(t, nullptr);
        EXPECT_EQ(t->destructor, &FreeTaskLandObject);
        LandObjectNode* n = TaskLandObject(t);
        ASSERT_NE(n, nullptr);
        EXPECT_EQ(AttributeOf(t), c.attributes);
        EXPECT_EQ(n->node.ang[0], 0);
        EXPECT_EQ(n->node.ang[1], 0x2000);
        EXPECT_EQ(n->node.ang[2], 0);
        EXPECT_FLOAT_EQ(n->node.scl[0], c.scale.x + 1.0f);
        EXPECT_FLOAT_EQ(n->node.scl[1], c.scale.y + 1.0f);
        EXPECT_FLOAT_EQ(n->node.scl[2], c.scale.x + 1.0f);
        struct Step {
            float d;
            bool solid;
        } const steps[] = {{c.radius + 50.0f, false},
                           {c.radius - 0.2f, true},
                           {c.radius + 0.2f, false},
                           {c.radius * 0.5f, true},
                           {c.radius + 1.0f, false}};
        for (const Step& s : steps) {
            PlayerAt({at.x, at.y, at.z + s.d});
            t->exec(t);
            EXPECT_EQ((t->objectWork->flags & kFireSolidFlag) != 0, s.solid) << s.d;
        }
        FreeTask(t);
        SweepDeferredFree(1);
        EXPECT_EQ(EntryOf(t), nullptr);
    }
}

// Without a free land node the MOUTH and stage 28's FIREPOT stand without
// their bodies: no node, no dynamic entry, the flag never set; they run,
// crackle and burn on.
TEST_F(Stg26FireBodyTest, WithoutAFreeLandNodeTheBodyIsMissing) {
    std::vector<LandObjectNode*> taken;
    while (LandObjectNode* n = AllocLandObject()) taken.push_back(n);
    ASSERT_FALSE(taken.empty());
    for (TaskCallback load : {&LoadObjectMouth, &LoadObjectFirePotStage28}) {
        PlayerAt({0.0f, 0.0f, 5.0f});
        Task* t = Load(load, {0, 0, 0});
        ASSERT_NE(t, nullptr);
        EXPECT_EQ(t->userWork, nullptr);
        EXPECT_EQ(EntryOf(t), nullptr);
        for (int f = 0; f < 3; ++f) Step();
        EXPECT_EQ(t->objectWork->flags & kFireSolidFlag, 0);
        EXPECT_TRUE(TaskAlive(t));
        EXPECT_NE(t->objectWork->collision, nullptr);
        FreeTask(t);
        SweepDeferredFree(1);
    }
    for (LandObjectNode* n : taken) FreeLandObject(n);
    // Nor without the template.
    firetest::ClearFireOverrides();
    Task* bare = Load(&LoadObjectMouth, {40, 0, 0});
    ASSERT_NE(bare, nullptr);
    bare->exec(bare);
    EXPECT_EQ(EntryOf(bare), nullptr);
    EXPECT_EQ(bare->objectWork->flags & kFireSolidFlag, 0);
}

// The crackle: while the first player lies within 100 of the sound point
// (the position raised by 8t for FIREPOT, by scale y + 60 for TORCH, by 8s
// for TORCH2, lowered by 5t for MOUTH), effect 0x0000 with the task as
// owner, volume offset 20, 15 frames.
TEST_F(Stg26FireTest, TheFlamesCrackleWhileTheFirstPlayerIsWithinAHundred) {
    struct Case {
        TaskCallback load;
        VxVector scale;
        float pointY;  // from the placement's y
    } const cases[] = {
        {&LoadObjectFirePot, {0, 1, 0}, 16.0f},
        {&LoadObjectTorch, {0, 20, 0}, 100.0f},  // raised by 20, then 20 + 60
        {&LoadObjectTorch2, {2, 0, 0}, 24.0f},
        {&LoadObjectMouth, {0, 3, 0}, -20.0f},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.pointY);
        PlayerAt({0.0f, c.pointY, 100.5f});
        Task* t = Load(c.load, {0, 0, 0}, c.scale);
        ASSERT_NE(t, nullptr);
        const uint32_t owner = SoundOwnerKey(t);
        ResetSoundCallRecord();
        PlayerAt({0.0f, c.pointY, 100.5f});
        t->exec(t);
        EXPECT_EQ(Calls("PlaySoundEffectTimedAt"), 0);
        EXPECT_EQ(Playing(owner, 0x0000), nullptr);
        PlayerAt({60.0f, c.pointY, 79.5f});  // 99.3
        t->exec(t);
        EXPECT_EQ(SoundCallSequence(), std::vector<std::string>{"PlaySoundEffectTimedAt"});
        const SoundChannel* ch = Playing(owner, 0x0000);
        ASSERT_NE(ch, nullptr);
        EXPECT_EQ(ch->volumeOffset, 20);
        EXPECT_FLOAT_EQ(ch->position.y, c.pointY);
        // The second player near does not count.
        StopSoundEffectId(0x0000);
        MakePlayer(1);
        PlayerAt({0.0f, c.pointY, 0.0f}, 1);
        PlayerAt({0.0f, 5000.0f, 0.0f}, 0);
        ResetSoundCallRecord();
        t->exec(t);
        EXPECT_EQ(Calls("PlaySoundEffectTimedAt"), 0);
        FreeEverything();
        MakePlayer();
        ASSERT_NE(CreateObjLightManager(), nullptr);
    }
}

// The flame frame: drawn at load (trunc(rand / 32768 x 16)); each exec adds
// one and goes back to 0 after 15.
TEST_F(Stg26FireTest, TheFlameFrameStartsAtRandomAndWrapsAfterFifteen) {
    const uint32_t seed = firetest::SeedForFrame(15);
    ASSERT_NE(seed, 0u);
    crt::srand(seed);
    Task* t = Load(&LoadObjectTorch2, {0, 0, 0});
    ASSERT_NE(t, nullptr);
    EXPECT_EQ(TaskSpareWord32(t, 1), 15u);
    const uint32_t want[] = {0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 0, 1};
    for (uint32_t w : want) {
        t->exec(t);
        EXPECT_EQ(TaskSpareWord32(t, 1), w);
    }
}

// TAIMATSU lights both players within its range (scale x) with the colour's
// template; stage 26's skips a player inside a HIDELIGHT this frame or the
// last.
TEST_F(Stg26FireTest, TaimatsuSkipsAPlayerHiddenThisFrameOrTheLast) {
    stg26::ClearHideStates();
    Task* light = Load(&stg26::LoadObjectTaimatsu, {0, 0, 0}, {150.0f, 0.0f, 2.0f});
    ASSERT_NE(light, nullptr);
    EXPECT_EQ(light->exec, &ObjectTaimatsuExec);
    MakePlayer(1);
    PlayerAt({0.0f, 0.0f, 50.0f}, 0);
    PlayerAt({0.0f, 0.0f, -50.0f}, 1);
    struct Case {
        int32_t inside0, state0, inside1, state1;
        int lit0, lit1;
    } const cases[] = {
        {0, 0, 0, 0, 1, 1}, {1, 0, 0, 0, 0, 1}, {0, 1, 0, 0, 0, 1}, {0, 0, 1, 1, 1, 0}, {0, 0, 0, 1, 1, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.inside0 << c.state0 << c.inside1 << c.state1);
        ExecTaskLevel(1);  // the light manager takes last frame's entries
        stg26::HideLightStates = {{c.inside0, c.inside1}, {c.state0, c.state1}};
        light->exec(light);
        EXPECT_EQ(Lights()->count[0], c.lit0);
        EXPECT_EQ(Lights()->count[1], c.lit1);
    }
    // The entry: red's template (colour 2) toward the player.
    ExecTaskLevel(1);
    stg26::HideLightStates = {{0, 0}, {0, 0}};
    light->exec(light);
    ASSERT_EQ(Lights()->count[0], 1);
    const StageLight red = FireTaimatsuLight(FireStage::Stage26, 2);
    EXPECT_FLOAT_EQ(red.diffuse, 1.0f);
    EXPECT_FLOAT_EQ(red.rgb[2], 0.25f);
    // Out of range (150): not lit.
    ExecTaskLevel(1);
    PlayerAt({0.0f, 0.0f, 151.0f}, 0);
    light->exec(light);
    EXPECT_EQ(Lights()->count[0], 0);
    stg26::ClearHideStates();
}

// ---- By pixels

constexpr uint32_t kFireTestRed = 0xE02020u, kFireTestGreen = 0x20E020u, kFireTestBlue = 0x2020E0u;
constexpr uint32_t kFireTestPole = 0xC0A000u;

class Stg26FireDrawTest : public FireDrawScene {
protected:
    void Bodies(FireStage stage, FireData first) {
        for (int c = 0; c < kFireColours; ++c)
            FireDataOverride[int(stage)][int(FireDataOf(first, c))] = &quads_[c]->node;
    }
    // Which of red, green, blue the pixel shows (-1: none).
    static int Which(uint32_t c) {
        const uint32_t colours[] = {kFireTestBlue, kFireTestGreen, kFireTestRed};
        for (int i = 0; i < 3; ++i)
            if (modeltest::Near(c, colours[i], 24)) return i;
        return -1;
    }
    std::unique_ptr<stagetest::ColourQuadNode> quads_[3] = {
        std::make_unique<stagetest::ColourQuadNode>(-0.4f, 0.4f, 0.0f, 0.6f, 0x20, 0x20, 0xE0),
        std::make_unique<stagetest::ColourQuadNode>(-0.4f, 0.4f, 0.0f, 0.6f, 0x20, 0xE0, 0x20),
        std::make_unique<stagetest::ColourQuadNode>(-0.4f, 0.4f, 0.0f, 0.6f, 0xE0, 0x20, 0x20)};
};

// Scale z -1.0 and 4.0 both show the green body; 2.0 red, 0.5 blue.
TEST_F(Stg26FireDrawTest, TheBodyShowsTheColourOfScaleZ) {
    for (FireData first : {FireData::FirePotBody, FireData::Torch2Body, FireData::MouthBody})
        Bodies(FireStage::Stage26, first);
    struct Case {
        float z;
        int colour;
    } const cases[] = {{-1.0f, 1}, {4.0f, 1}, {2.0f, 2}, {0.5f, 0}};
    for (TaskCallback load : {&LoadObjectFirePot, &LoadObjectTorch2, &LoadObjectMouth})
        for (const Case& c : cases) {
            Task* t = Loaded(load, {0, -0.3f, 0}, {0, 0, c.z});
            ASSERT_NE(t, nullptr);
            EXPECT_EQ(Which(At(Draw(t->display, t), 0.0f, 0.0f)), c.colour) << c.z;
            FreeTask(t);
            SweepDeferredFree(1);
        }
}

// A FIREPOT placed with scale (1, 0, 2) is twice as wide as the default pot
// (s = 2), as high (t = 1), and red.
TEST_F(Stg26FireDrawTest, AFirePotOfScaleOneZeroTwoIsTwiceAsWideAndRed) {
    Bodies(FireStage::Stage26, FireData::FirePotBody);
    Task* wide = Loaded(&LoadObjectFirePot, {0, -0.3f, 0}, {1, 0, 2});
    const std::vector<uint8_t> w = Draw(wide->display, wide);
    EXPECT_EQ(Which(At(w, 0.0f, 0.0f)), 2);
    EXPECT_EQ(Which(At(w, 0.6f, 0.0f)), 2);  // beyond the default half width 0.4
    EXPECT_EQ(At(w, 0.0f, 0.45f), 0u);       // above the default height (0.6 - 0.3)
    EXPECT_EQ(At(w, 0.9f, 0.0f), 0u);
    Task* plain = Loaded(&LoadObjectFirePot, {0, -0.3f, 0}, {0, 0, 2});
    const std::vector<uint8_t> p = Draw(plain->display, plain);
    EXPECT_EQ(Which(At(p, 0.0f, 0.0f)), 2);
    EXPECT_EQ(At(p, 0.6f, 0.0f), 0u);
}

// A flame loaded at frame 15 shows frame 0 on its first exec (the pack's
// frame 0 is cyan, the others grey); the next frame shows grey.
TEST_F(Stg26FireDrawTest, AFlameLoadedAtFrameFifteenShowsFrameZeroFirst) {
    firetest::FlameSquare flame(0.3f);
    for (int c = 0; c < kFireColours; ++c)
        FireDataOverride[int(FireStage::Stage26)][int(FireDataOf(FireData::FirePotFlame, c))] = &flame.node;
    const uint32_t seed = firetest::SeedForFrame(15);
    ASSERT_NE(seed, 0u);
    crt::srand(seed);
    // The flame stands 17.9449 above the pot: the pot below the view's centre.
    Task* t = Loaded(&LoadObjectFirePot, {0, -17.9449f - 0.3f, 0}, {0, 0, 1});
    ASSERT_NE(t, nullptr);
    const std::vector<uint8_t> loaded = Draw(t->display3, t);
    EXPECT_TRUE(modeltest::Near(At(loaded, 0.0f, 0.0f), firetest::kOtherFrameColour, 24));
    t->exec(t);
    EXPECT_TRUE(modeltest::Near(At(Draw(t->display3, t), 0.0f, 0.0f), firetest::kFrameZeroColour, 24));
    EXPECT_EQ(flame.Number(), 0u);
    t->exec(t);
    EXPECT_TRUE(modeltest::Near(At(Draw(t->display3, t), 0.0f, 0.0f), firetest::kOtherFrameColour, 24));
    EXPECT_EQ(flame.Number(), 1u);
}

// The flame material is undone after the flame: the draw word, the strip
// masks, the blend word (0x2500) and the fog as they were; a fog locked off
// stays locked and off.
TEST_F(Stg26FireDrawTest, TheFlameMaterialIsUndoneAfterTheFlame) {
    Task* t = Loaded(&LoadObjectFirePot, {0, 0, 0}, {0, 0, 0});
    const uint32_t flags = VxDrawFlags, andMask = VxStripFlagAndMask, orMask = VxStripFlagOrMask;
    vxFogSettings.enable = 1;
    vxFogSettings.lock = 0;
    t->display3(t);
    EXPECT_EQ(VxDrawFlags, flags);
    EXPECT_EQ(VxStripFlagAndMask, andMask);
    EXPECT_EQ(VxStripFlagOrMask, orMask);
    EXPECT_EQ(VxChunkBlendWord, 0x2500u);
    EXPECT_EQ(vxFogSettings.enable, 1);
    vxLockFogOff();
    t->display3(t);
    EXPECT_EQ(vxFogSettings.lock, 1);
    vxUnlockFog();
    vxFogSettings.enable = 0;
    t->display3(t);
    EXPECT_EQ(vxFogSettings.enable, 0) << "a fog that was off stays off";
}

// A TORCH placed 40 up (scale y 40) stands at 40 with its collision pole
// from there, and draws its pole from the ground (40 below) up.
TEST_F(Stg26FireDrawTest, ATorchFortyUpKeepsItsPoleToTheGround) {
    // The pole: a chunk square of half size 0.25 about the pole's foot.
    modeltest::ColourChunkSquare chunkPole{0.25f, kFireTestPole};
    FireDataOverride[int(FireStage::Stage26)][int(FireData::TorchPole)] = &chunkPole.node;
    // Placed at y -40.3 with scale y 40: it stands at -0.3, its pole's foot
    // at -40.3, out of view below.
    Task* up = Loaded(&LoadObjectTorch, {0, -40.3f, 0}, {0, 40.0f, 0});
    ASSERT_NE(up, nullptr);
    EXPECT_NEAR(up->objectWork->pos.y, -0.3f, 1e-4f);
    EXPECT_FLOAT_EQ(up->objectWork->collision->shapes[1].centre.y, 27.5f);
    EXPECT_EQ(At(Draw(up->display3, up), 0.0f, -0.3f), 0u);
    FreeTask(up);
    SweepDeferredFree(1);
    // Placed at y -0.3 with scale y 40: it stands at 39.7, and its pole's
    // foot is drawn at the ground, -0.3.
    Task* high = Loaded(&LoadObjectTorch, {0, -0.3f, 0}, {0, 40.0f, 0});
    ASSERT_NE(high, nullptr);
    EXPECT_NEAR(high->objectWork->pos.y, 39.7f, 1e-4f);
    EXPECT_TRUE(modeltest::Near(At(Draw(high->display3, high), 0.0f, -0.3f), kFireTestPole, 24));
}

}  // namespace
