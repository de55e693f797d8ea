// Stage 28's snake pieces and dishes: SNAKEDISH2's shapes scaled by
// s = parameter x + 1 (the flame 217.3276 up, 50 x 60, its sound 220 up, its
// billboard drawn 216.536 up), SNAKEDISH's ten shapes, the statue's design
// from |parameter z| mod 2, the head's two crackle points 70 to each side
// (owners the head and the head + 1), its nearness within 310, and every
// solid piece standing without its node when the pool has none.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <limits>
#include <string>
#include <vector>

#include "platform/crt.h"
#include "port/vx_angle.h"
#include "port/vx_chunk.h"
#include "port/vx_state.h"
#include "src/boss/common/boss_land_object.h"
#include "src/land/c_colli.h"
#include "src/land/land.h"
#include "src/sound/sound.h"
#include "src/stg28/fire28_common.h"
#include "src/stg28/snake_fire.h"
#include "src/stg28/stg28_data.h"
#include "tests/support/colour_chunk_square.h"
#include "tests/support/fire_kinds_scene.h"
#include "tests/support/low_object.h"
#include "tools/fixture/model_writer.h"

namespace {

using firetest::FireDrawScene;
using firetest::FireScene;

void ClearStg28Overrides() {
    for (auto& o : Stg28DataOverride) o = nullptr;
}

class Stg28SnakeFireTest : public FireScene {
protected:
    void SetUp() override {
        FireScene::SetUp();
        if (HasFatalFailure()) return;
        ClearStg28Overrides();
        for (Stg28Data item :
             {Stg28Data::SnakeHeadTemplate, Stg28Data::SnakeRailTemplate, Stg28Data::SnakeStatueTemplate0})
            Stg28DataOverride[int(item)] = &solid0_.node;
        Stg28DataOverride[int(Stg28Data::SnakeStatueTemplate1)] = &solid1_.node;
    }
    void TearDown() override {
        ClearStg28Overrides();
        FireScene::TearDown();
    }
    scenerytest::SolidSquare solid0_{10.0f, 10.0f, 15.0f};
    scenerytest::SolidSquare solid1_{20.0f, 20.0f, 30.0f};
};

// SNAKEDISH2 with parameter x 1 (s = 2): every one of its eight shapes has
// its centre and first two sizes doubled, the third size and the angle kept;
// the flame shape stands at 108.6638 x 2 = 217.3276 with sizes 50 x 60.
TEST_F(Stg28SnakeFireTest, ADishTwoOfParameterOneDoublesItsEightShapes) {
    Task* t = Load(&stg28::LoadSnakeDish2, {0, 0, 0}, {1, 0, 0});
    ASSERT_NE(t, nullptr);
    ASSERT_NE(t->objectWork->collision, nullptr);
    const CollisionRecord& c = *t->objectWork->collision;
    ASSERT_EQ(c.shapeCount, 8);
    EXPECT_EQ(c.collisionClass, 4);
    const CollisionShape& flame = c.shapes[0];
    EXPECT_EQ(flame.form, kShapeCapsule);
    EXPECT_EQ(flame.classMask, 0x70);
    EXPECT_EQ(flame.strength, 0x22);
    EXPECT_EQ(flame.flags, 0x400u);
    EXPECT_NEAR(flame.centre.y, 217.3276f, 1e-3f);
    EXPECT_FLOAT_EQ(flame.a, 50.0f);
    EXPECT_FLOAT_EQ(flame.b, 60.0f);
    EXPECT_FLOAT_EQ(flame.c, 0.0f);
    // The upper right arm: (73.2643, 90.7332) x 2, sizes 24 x 63, angle -0x33E8.
    const CollisionShape& arm = c.shapes[2];
    EXPECT_EQ(arm.form, kShapeTiltedCylinder);
    EXPECT_EQ(arm.classMask, 0x77);
    EXPECT_EQ(arm.strength, 0x0C);
    EXPECT_EQ(arm.flags, 0x2000u);
    EXPECT_NEAR(arm.centre.x, 146.5286f, 1e-3f);
    EXPECT_NEAR(arm.centre.y, 181.4664f, 1e-3f);
    EXPECT_FLOAT_EQ(arm.a, 24.0f);
    EXPECT_FLOAT_EQ(arm.b, 63.0f);
    EXPECT_EQ(arm.angleZ, -0x33E8);
    // The lower left arm keeps its own sign: +0x1ACF at x -248.2584.
    EXPECT_NEAR(c.shapes[7].centre.x, -248.2584f, 1e-3f);
    EXPECT_EQ(c.shapes[7].angleZ, 0x1ACF);
}

// SNAKEDISH has the pillars too: ten shapes, the pillars at (+-89.8929,
// -286.273) with sizes 15 x 250, and its flame at 108.6638 whatever x is.
TEST_F(Stg28SnakeFireTest, TheDishStandsOnTwoPillarsUnscaled) {
    Task* t = Load(&stg28::LoadSnakeDish, {0, 0, 0}, {3, 0, 0});
    ASSERT_NE(t, nullptr);
    const CollisionRecord& c = *t->objectWork->collision;
    ASSERT_EQ(c.shapeCount, 10);
    EXPECT_NEAR(c.shapes[0].centre.y, 108.6638f, 1e-4f);
    EXPECT_FLOAT_EQ(c.shapes[0].a, 25.0f);
    for (int i : {8, 9}) {
        EXPECT_EQ(c.shapes[i].form, kShapeCylinder);
        EXPECT_NEAR(c.shapes[i].centre.x, i == 8 ? 89.8929f : -89.8929f, 1e-4f);
        EXPECT_NEAR(c.shapes[i].centre.y, -286.273f, 1e-3f);
        EXPECT_FLOAT_EQ(c.shapes[i].a, 15.0f);
        EXPECT_FLOAT_EQ(c.shapes[i].b, 250.0f);
    }
}

// The dish's crackle: sound 5 at (x, y + 110 s, z) for the first player
// within 120 of it, volume offset 25, owner the dish; SNAKEDISH2 with
// parameter x 1 sounds 220 up.
TEST_F(Stg28SnakeFireTest, TheDishCracklesAtItsFlamePoint) {
    struct Case {
        TaskCallback load;
        float scaleX, up;
    } const cases[] = {{&stg28::LoadSnakeDish2, 1.0f, 220.0f}, {&stg28::LoadSnakeDish, 1.0f, 110.0f}};
    const VxVector at = {50.0f, 10.0f, -20.0f};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.up);
        Task* t = Load(c.load, at, {c.scaleX, 0, 0});
        ASSERT_NE(t, nullptr);
        const uint32_t owner = SoundOwnerKey(t);
        PlayerAt({at.x, at.y + c.up, at.z + 120.5f});
        ResetSoundCallRecord();
        t->exec(t);
        EXPECT_EQ(Calls("PlaySoundEffectTimedAt"), 0);
        PlayerAt({at.x, at.y + c.up, at.z + 119.5f});
        t->exec(t);
        EXPECT_EQ(SoundCallSequence(), std::vector<std::string>{"PlaySoundEffectTimedAt"});
        const SoundChannel* ch = Playing(owner, 5);
        ASSERT_NE(ch, nullptr);
        EXPECT_EQ(ch->volumeOffset, 25);
        EXPECT_FLOAT_EQ(ch->position.x, at.x);
        EXPECT_FLOAT_EQ(ch->position.y, at.y + c.up);
        EXPECT_FLOAT_EQ(ch->position.z, at.z);
        StopSoundEffectId(5);
        FreeTask(t);
        SweepDeferredFree(1);
    }
}

// A head turned a quarter (0x4000) has its crackle points at (0, 15, -70)
// and (0, 15, 70) from it: the first owned by the head, the second by the
// head's key + 1; each plays only for the first player within 120.
TEST_F(Stg28SnakeFireTest, AQuarterTurnedHeadCracklesSeventyEachSide) {
    const VxVector at = {100.0f, 0.0f, 0.0f};
    Task* t = Load(&stg28::LoadSneakHead, at, {0, 0, 0}, {0x1000, 0x4000, 0x2000});
    ASSERT_NE(t, nullptr);
    EXPECT_EQ(t->objectWork->ang.x, 0);
    EXPECT_EQ(t->objectWork->ang.z, 0);
    const uint32_t owner = SoundOwnerKey(t);
    struct Case {
        float z;
        uint32_t owner;
    } const cases[] = {{-70.0f, owner}, {70.0f, owner + 1u}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.z);
        PlayerAt({at.x + 119.0f, 15.0f, c.z});
        ResetSoundCallRecord();
        t->exec(t);
        EXPECT_EQ(SoundCallSequence(), std::vector<std::string>{"PlaySoundEffectTimedAt"});
        const SoundChannel* ch = Playing(c.owner, 5);
        ASSERT_NE(ch, nullptr);
        EXPECT_EQ(ch->volumeOffset, 25);
        EXPECT_NEAR(ch->position.x, at.x, 1e-3f);
        EXPECT_NEAR(ch->position.y, 15.0f, 1e-4f);
        EXPECT_NEAR(ch->position.z, c.z, 1e-3f);
        StopSoundEffectId(5);
    }
    // Between the two points, 70 from each and 90 to the side (114): both play.
    PlayerAt({at.x + 90.0f, 15.0f, 0.0f});
    ResetSoundCallRecord();
    t->exec(t);
    EXPECT_EQ(Calls("PlaySoundEffectTimedAt"), 2);
}

// The head's node counts while a player is within 310: at 300 set, at 320
// cleared; the node is the template turned (0, angle y, 0) at the head,
// attribute 1, low two flag bits cleared.
TEST_F(Stg28SnakeFireTest, AHeadIsNearAtThreeHundredNotThreeTwenty) {
    solid0_.node.flags = 0xF7u;
    const VxVector at = {0.0f, 0.0f, 0.0f};
    PlayerAt({0.0f, 0.0f, 350.0f});
    Task* t = Load(&stg28::LoadSneakHead, at, {0, 0, 0}, {0, 0x2000, 0});
    ASSERT_NE(t, nullptr);
    LandObjectNode* n = TaskLandObject(t);
    ASSERT_NE(n, nullptr);
    EXPECT_EQ(AttributeOf(t), 0x00000001u);
    EXPECT_EQ(n->node.flags, 0xF4u);
    EXPECT_EQ(n->node.ang[1], 0x2000);
    for (const auto& [d, near] : {std::pair{300.0f, true}, {320.0f, false}, {309.0f, true}, {311.0f, false}}) {
        PlayerAt({0.0f, 0.0f, d});
        t->exec(t);
        EXPECT_EQ((t->objectWork->flags & 0x100) != 0, near) << d;
    }
    // The rail: within 34.223, low three bits cleared, attribute 0x40000001.
    PlayerAt({500.0f, 0.0f, 100.0f});
    Task* rail = Load(&stg28::LoadSneakRail, {500, 0, 0});
    ASSERT_NE(rail, nullptr);
    ASSERT_NE(TaskLandObject(rail), nullptr);
    EXPECT_EQ(TaskLandObject(rail)->node.flags, 0xF0u);
    EXPECT_EQ(AttributeOf(rail), 0x40000001u);
    for (const auto& [d, near] : {std::pair{34.0f, true}, {34.5f, false}}) {
        PlayerAt({500.0f, 0.0f, d});
        rail->exec(rail);
        EXPECT_EQ((rail->objectWork->flags & 0x100) != 0, near) << d;
    }
}

// The statue's design is trunc(|parameter z|) mod 2 with an unsigned
// remainder (NaN and huge values come as 2^31: design 0); design d's
// template is its node, attribute 0x20000001, near within 113.56.
TEST_F(Stg28SnakeFireTest, AStatueOfParameterThreeTakesDesignOne) {
    struct Case {
        float z;
        int32_t design;
    } const cases[] = {{3.0f, 1}, {-1.5f, 1}, {2.9f, 0}, {std::numeric_limits<float>::quiet_NaN(), 0}, {1e20f, 0}};
    for (const Case& c : cases) EXPECT_EQ(stg28::SnakeStatueDesign(c.z), c.design) << c.z;
    Task* t = Load(&stg28::LoadSnakeStatue, {0, 0, 0}, {0, 0, 3.0f});
    ASSERT_NE(t, nullptr);
    LandObjectNode* n = TaskLandObject(t);
    ASSERT_NE(n, nullptr);
    EXPECT_EQ(n->node.model.get(), solid1_.node.model.get());
    EXPECT_EQ(AttributeOf(t), 0x20000001u);
    for (const auto& [d, near] : {std::pair{113.0f, true}, {114.0f, false}}) {
        PlayerAt({0.0f, 0.0f, d});
        t->exec(t);
        EXPECT_EQ((t->objectWork->flags & 0x100) != 0, near) << d;
    }
}

// Without a free land node the head, the rail and the statue stand without
// their solids: no node, no entry, no nearness; they still run (the head
// registers its flames) and are drawn.
TEST_F(Stg28SnakeFireTest, WithoutAFreeLandNodeThePiecesStandWithoutTheirSolids) {
    std::vector<LandObjectNode*> taken;
    while (LandObjectNode* n = AllocLandObject()) taken.push_back(n);
    ASSERT_FALSE(taken.empty());
    for (TaskCallback load : {&stg28::LoadSneakHead, &stg28::LoadSneakRail, &stg28::LoadSnakeStatue}) {
        PlayerAt({0.0f, 0.0f, 5.0f});
        Task* t = Load(load, {0, 0, 0});
        ASSERT_NE(t, nullptr);
        EXPECT_EQ(t->userWork, nullptr);
        EXPECT_EQ(EntryOf(t), nullptr);
        for (int f = 0; f < 3; ++f) Step();
        EXPECT_EQ(t->objectWork->flags & 0x100, 0);
        EXPECT_TRUE(TaskAlive(t));
        FreeTask(t);
        SweepDeferredFree(1);
    }
    for (LandObjectNode* n : taken) FreeLandObject(n);
}

// A flame square as FlameSquare, its strip blended: the material's blend
// word decides how it meets what lies behind.
struct BlendedFlame {
    lowtest::LowVector<uint32_t> vwords;
    lowtest::LowVector<uint16_t> pwords;
    lowtest::LowObject<VxChunkModel> modelRecord;
    lowtest::LowObject<VxObject> nodeRecord;
    VxChunkModel& model = *modelRecord;
    VxObject& node = *nodeRecord;
    explicit BlendedFlame(float half) {
        const float t = 2.0f * half;
        const std::vector<fixture::ChunkVertex> v = {{{-half, t, 0}, {0, 0, 1}},
                                                     {{-half, 0, 0}, {0, 0, 1}},
                                                     {{half, t, 0}, {0, 0, 1}},
                                                     {{half, 0, 0}, {0, 0, 1}}};
        vwords =
            lowtest::ToLow(fixture::VertexChunkList().Colors(0, v, std::vector<uint32_t>(4, 0xFFFFFFFFu)).Finish());
        pwords = lowtest::ToLow(
            fixture::PolygonChunkList()
                .Texture(7)
                .Strips(65, kVxStripNoLight | kVxStripBlend, {4}, {{0, 0, 0}, {1, 0, 255}, {2, 255, 0}, {3, 255, 255}})
                .Finish());
        model.vlist = reinterpret_cast<int32_t*>(vwords.data());
        model.plist = reinterpret_cast<int16_t*>(pwords.data());
        model.r = t;
        node.model = &model;
        node.scl[0] = node.scl[1] = node.scl[2] = 1.0f;
    }
};

class Stg28SnakeFireDrawTest : public FireDrawScene {
protected:
    void SetUp() override {
        FireDrawScene::SetUp();
        if (HasFatalFailure()) return;
        ClearStg28Overrides();
    }
    void TearDown() override {
        ClearStg28Overrides();
        FireDrawScene::TearDown();
    }
};

// SNAKEDISH2 with parameter x 1 draws its billboard 108.268 x 2 = 216.536
// above the dish, twice the size: a dish placed 216.536 below the probe
// (less the square's half height) shows the flame's frame there; the same
// dish unscaled shows nothing there.
TEST_F(Stg28SnakeFireDrawTest, ADishTwoOfParameterOneBurnsTwoHundredSixteenUp) {
    firetest::FlameSquare flame(0.15f);  // 0.3 high, 0.6 when doubled
    Stg28DataOverride[int(Stg28Data::FlameBillboard)] = &flame.node;
    const uint32_t seed = firetest::SeedForFrame(0);
    ASSERT_NE(seed, 0u);
    crt::srand(seed);
    Task* big = Loaded(&stg28::LoadSnakeDish2, {0, -216.536f - 0.3f, 0}, {1, 0, 0});
    ASSERT_NE(big, nullptr);
    const std::vector<uint8_t> seen = Draw(big->display3, big);
    EXPECT_TRUE(modeltest::Near(At(seen, 0.0f, 0.0f), firetest::kFrameZeroColour, 24));
    EXPECT_TRUE(modeltest::Near(At(seen, 0.0f, 0.25f), firetest::kFrameZeroColour, 24)) << "the doubled square";
    EXPECT_EQ(flame.Number(), 0u);
    // The next frame shows the grey frame 1.
    big->exec(big);
    EXPECT_TRUE(modeltest::Near(At(Draw(big->display3, big), 0.0f, 0.0f), firetest::kOtherFrameColour, 24));
    FreeTask(big);
    SweepDeferredFree(1);
    Task* small = Loaded(&stg28::LoadSnakeDish2, {0, -216.536f - 0.3f, 0}, {0, 0, 0});
    ASSERT_NE(small, nullptr);
    EXPECT_EQ(At(Draw(small->display3, small), 0.0f, 0.0f), 0u);
}

// The flames are added to what lies behind them (one, one): the cyan frame
// over a dark red square shows their sum; afterwards the draw word, the
// blend word (0x2500) and the fog are as they were, and a fog locked off
// stays locked.
TEST_F(Stg28SnakeFireDrawTest, TheFlameIsAddedOverWhatLiesBehind) {
    BlendedFlame flame(0.3f);
    Stg28DataOverride[int(Stg28Data::FlameBillboard)] = &flame.node;
    modeltest::ColourChunkSquare behind{0.5f, 0x600000u};
    const uint32_t seed = firetest::SeedForFrame(0);
    ASSERT_NE(seed, 0u);
    crt::srand(seed);
    Task* t = Loaded(&stg28::LoadSnakeDish, {0, -108.268f - 0.3f, 0}, {0, 0, 0});
    ASSERT_NE(t, nullptr);
    vxFogSettings.enable = 1;
    vxFogSettings.lock = 0;
    vxClearDisplayListCache();
    ClearFrame();
    if (vxPushMatrix() != 0) {
        vxTranslate(vxCurrentMatrix(), 0.0f, 0.0f, -2.0f);
        vxDrawChunkModel(&behind.model);
        vxPopMatrix();
    }
    const uint32_t flags = VxDrawFlags;
    t->display3(t);
    DrawSortQueue();
    const uint32_t sum = At(Frame(), 0.0f, 0.0f);
    EXPECT_TRUE(modeltest::Near(sum, 0x80E0E0u, 28)) << std::hex << sum;
    EXPECT_EQ(VxDrawFlags, flags);
    EXPECT_EQ(VxChunkBlendWord, 0x2500u);
    EXPECT_EQ(vxFogSettings.enable, 1);
    vxLockFogOff();
    t->display3(t);
    EXPECT_EQ(vxFogSettings.lock, 1);
    vxUnlockFog();
}

// The statue draws design 1's model for parameter z 3 (design 0's red, 1's
// green), lifted 0.2.
TEST_F(Stg28SnakeFireDrawTest, AStatueOfParameterThreeShowsDesignOne) {
    modeltest::ColourChunkSquare red{0.3f, 0xE02020u}, green{0.3f, 0x20E020u};
    Stg28DataOverride[int(Stg28Data::SnakeStatue0)] = &red.node;
    Stg28DataOverride[int(Stg28Data::SnakeStatue1)] = &green.node;
    for (const auto& [z, colour] : {std::pair{3.0f, 0x20E020u}, {2.0f, 0xE02020u}, {-5.0f, 0x20E020u}}) {
        Task* t = Loaded(&stg28::LoadSnakeStatue, {0, 0, 0}, {0, 0, z});
        ASSERT_NE(t, nullptr);
        EXPECT_TRUE(modeltest::Near(At(Draw(t->display, t), 0.0f, 0.0f), colour, 24)) << z;
        FreeTask(t);
        SweepDeferredFree(1);
    }
}

}  // namespace
