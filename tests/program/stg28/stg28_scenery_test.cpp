// Stage 28's scenery and the fortress neon sign: the torch cup's shapes and
// crackle sized by s = parameter x + 1 (s = 2: the flame shape 130 up, the
// sound 150 up), the neon's turn and its flicker ending at full brightness
// (v = 0x4000, b = 255, by pixels), the weed swaying only for a touching
// player faster than 0.2, the ship's volume by distance (+30 at 2,500, +85
// within 1,500), and a LIGHT of reach 0 never unloaded and adding no light.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <string>
#include <vector>

#include "platform/crt.h"
#include "src/boss/common/boss_land_object.h"
#include "src/land/land.h"
#include "port/vx_chunk.h"
#include "port/vx_object.h"
#include "src/land/c_colli.h"
#include "src/object/set.h"
#include "src/object/stage_lights.h"
#include "src/player/player.h"
#include "src/sound/sound.h"
#include "src/stagecommon/fortress_neon.h"
#include "src/stg28/scenery28.h"
#include "src/stg28/stg28_data.h"
#include "tests/support/colour_chunk_square.h"
#include "tests/support/fire_kinds_scene.h"
#include "tests/support/low_object.h"
#include "tools/fixture/model_writer.h"

namespace {

using firetest::FireDrawScene;
using firetest::FireScene;

void ClearSceneryOverrides() {
    for (auto& o : Stg28DataOverride) o = nullptr;
    for (auto& stage : FortressNeonDataOverride)
        for (auto& o : stage) o = nullptr;
}

class Stg28SceneryTest : public FireScene {
protected:
    void SetUp() override {
        FireScene::SetUp();
        if (HasFatalFailure()) return;
        ClearSceneryOverrides();
    }
    void TearDown() override {
        ClearSceneryOverrides();
        FireScene::TearDown();
    }
    scenerytest::SolidSquare solid_{10.0f, 10.0f, 15.0f};
    // A placement with an unload range of its own, loaded.
    Task* LoadRanged(TaskCallback load, VxVector at, VxVector scale, float range) {
        Task* t = Place(load, at);
        if (t == nullptr) return nullptr;
        t->setEntry->unloadRangeSquared = range * range;
        t->objectWork->scale = scale;
        t->exec(t);
        return t;
    }
};

// TORCHCUP with parameter x 1: the flame shape (form 6) centred 65 x 2 = 130
// up with sizes 50 and 35, the cup (form 1) 30 up with sizes 60 and 30; its
// crackle 75 x 2 = 150 up for the first player within 100.
TEST_F(Stg28SceneryTest, ATorchCupOfParameterOneBurnsOneThirtyUp) {
    const VxVector at = {20.0f, 0.0f, 0.0f};
    Task* t = Load(&stg28::LoadTorchCup, at, {1, 0, 0}, {0x100, 0x2000, 0x300});
    ASSERT_NE(t, nullptr);
    EXPECT_EQ(t->objectWork->ang.x, 0);
    EXPECT_EQ(t->objectWork->ang.z, 0);
    const CollisionRecord& c = *t->objectWork->collision;
    ASSERT_EQ(c.shapeCount, 2);
    EXPECT_EQ(c.shapes[0].form, kShapeCapsule);
    EXPECT_EQ(c.shapes[0].strength, 0x22);
    EXPECT_FLOAT_EQ(c.shapes[0].centre.y, 130.0f);
    EXPECT_FLOAT_EQ(c.shapes[0].a, 50.0f);
    EXPECT_FLOAT_EQ(c.shapes[0].b, 35.0f);
    EXPECT_EQ(c.shapes[1].form, kShapeCylinder);
    EXPECT_EQ(c.shapes[1].classMask, 0xFF);
    EXPECT_FLOAT_EQ(c.shapes[1].centre.y, 30.0f);
    EXPECT_FLOAT_EQ(c.shapes[1].a, 60.0f);
    EXPECT_FLOAT_EQ(c.shapes[1].b, 30.0f);
    const uint32_t owner = SoundOwnerKey(t);
    PlayerAt({at.x, 150.0f, 99.5f});
    ResetSoundCallRecord();
    t->exec(t);
    EXPECT_EQ(SoundCallSequence(), std::vector<std::string>{"PlaySoundEffectTimedAt"});
    const SoundChannel* ch = Playing(owner, 5);
    ASSERT_NE(ch, nullptr);
    EXPECT_EQ(ch->volumeOffset, 25);
    EXPECT_FLOAT_EQ(ch->position.y, 150.0f);
    StopSoundEffectId(5);
    PlayerAt({at.x, 150.0f, 100.5f});
    ResetSoundCallRecord();
    t->exec(t);
    EXPECT_EQ(Calls("PlaySoundEffectTimedAt"), 0);
}

// The neon turns by trunc((0.2 cos(angle x x 256) + 1) x angle z) a frame
// and counts angle x up: angle z 100 turns 120 at angle x 0, 100 at angle x
// 64 (a quarter turn), 80 at 128.
TEST_F(Stg28SceneryTest, TheNeonTurnsByItsCounter) {
    Task* t = Load(&LoadFortressNeon28, {0, 0, 0}, {0, 0, 0}, {0, 0, 100});
    ASSERT_NE(t, nullptr);
    for (const auto& [x, step] : {std::pair{0, 120}, {64, 100}, {128, 80}}) {
        t->objectWork->ang.x = x;
        t->objectWork->ang.y = 1000;
        t->objectWork->action = 0;
        t->exec(t);
        EXPECT_EQ(t->objectWork->ang.y, 1000 + step) << x;
        EXPECT_EQ(t->objectWork->ang.x, x + 1);
    }
}

// A flicker: v falls from 0x4000 in steps of 0x800 to 0x800, rises, falls
// ..., and once its last rise reaches 0x4000 the sign is steady again at
// full brightness (b = trunc(sin(0x4000) x 255) = 255). Every seed's flicker
// ends so; v never leaves 0x800 to 0x4000.
TEST_F(Stg28SceneryTest, ANeonFlickerEndsAtFullBrightness) {
    for (uint32_t seed : {1u, 7u, 99u, 1234u}) {
        SCOPED_TRACE(seed);
        crt::srand(seed);
        Task* t = Load(&LoadFortressNeon28, {0, 0, 0});
        ASSERT_NE(t, nullptr);
        EXPECT_EQ(FortressNeonStateOf(t).brightness, 255);
        EXPECT_EQ(FortressNeonStateOf(t).v, 0x4000);
        bool flickered = false, ended = false;
        uint8_t lowest = 255;
        for (int f = 0; f < 20000 && !ended; ++f) {
            t->exec(t);
            const FortressNeonState s = FortressNeonStateOf(t);
            ASSERT_GE(s.v, 0x800);
            ASSERT_LE(s.v, 0x4000);
            if (s.state == 1) {
                flickered = true;
                if (s.brightness < lowest) lowest = s.brightness;
            } else if (flickered) {
                ended = true;
                EXPECT_EQ(s.v, 0x4000);
                EXPECT_EQ(s.brightness, 255);
            }
        }
        EXPECT_TRUE(ended);
        // sin(0x800) x 255 = 49.7: the flicker reached its darkest.
        EXPECT_EQ(lowest, 49);
        FreeTask(t);
        SweepDeferredFree(1);
    }
}

// A weed touched by the first player sways (frame trunc(speed)) only when
// the player's flags hold bit 0x1 or 0x2 and its forward speed is above
// 0.2; otherwise it stays still.
TEST_F(Stg28SceneryTest, AWeedTouchedAtFifthSpeedStaysStill) {
    struct Case {
        float forward;
        uint16_t flags;
        VxVector at;
        uint32_t frame;
    } const cases[] = {
        {0.2f, 0x1, {0, 1, 0}, 0},    {0.21f, 0x1, {0, 1, 0}, 2},     {0.5f, 0x2, {3, 1, 0}, 2},
        {0.5f, 0x0, {0, 1, 0}, 0},    {0.5f, 0x1, {4.1f, 1, 0}, 0},   {0.5f, 0x1, {0, -25.5f, 0}, 0},
        {0.5f, 0x1, {0, 4.5f, 0}, 0}, {0.5f, 0x1, {0, -24.5f, 0}, 2},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.forward << " " << c.flags << " " << c.at.x << " " << c.at.y);
        // s = 1 (r 4, h 2), speed = parameter y + 1 = 2.5.
        Task* t = Load(&stg28::LoadWeed, {0, 0, 0}, {0, 1.5f, 0});
        ASSERT_NE(t, nullptr);
        works_[0].localSpeed = {c.forward, 0.0f, 0.0f};
        player_->objectWork->flags = c.flags;
        PlayerAt(c.at);
        t->exec(t);
        EXPECT_EQ(TaskSpareWord32(t, 0), c.frame);
        FreeTask(t);
        SweepDeferredFree(1);
    }
    player_->objectWork->flags = 0;
}

// The ship's sound 10 (not positional, 15 frames) under its own key, its
// volume offset 85 within 1,500, else trunc((3500 - d) / 2000 x 110 - 25):
// +30 at 2,500; nothing from 3,500 on.
TEST_F(Stg28SceneryTest, TheShipPlaysByDistance) {
    struct Case {
        float d;
        int volume;  // -1: silent
    } const cases[] = {{2500.0f, 30}, {1500.0f, 85}, {200.0f, 85}, {1600.0f, 79}, {3000.0f, 2}, {3500.0f, -1}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.d);
        PlayerAt({0.0f, 0.0f, 0.0f});
        Task* t = LoadRanged(&stg28::LoadShip, {0, 0, 0}, {0, 0, 0}, 5000.0f);
        ASSERT_NE(t, nullptr);
        PlayerAt({0.0f, c.d * 0.6f, c.d * 0.8f});
        ResetSoundCallRecord();
        t->exec(t);
        const SoundChannel* ch = Playing(SoundOwnerKey(t), 10);
        if (c.volume < 0) {
            EXPECT_EQ(Calls("PlaySoundEffectTimed"), 0);
            EXPECT_EQ(ch, nullptr);
        } else {
            EXPECT_EQ(SoundCallSequence().front(), "PlaySoundEffectTimed");
            ASSERT_NE(ch, nullptr);
            EXPECT_EQ(ch->volumeOffset, c.volume);
            EXPECT_EQ(ch->state & kChannelPositional, 0);
        }
        StopSoundEffectId(10);
        FreeTask(t);
        SweepDeferredFree(1);
    }
}

// A LIGHT of reach 0 (parameter x) is never unloaded by its range test and
// adds no light; one of reach 300 lights the player within it with template
// trunc(|parameter z|) mod 3 and is unloaded once every player is beyond.
TEST_F(Stg28SceneryTest, ALightOfReachZeroStaysAndAddsNoLight) {
    Task* dark = Load(&stg28::LoadObjLight, {0, 0, 0}, {0, 0, 2});
    ASSERT_NE(dark, nullptr);
    dark->setEntry->unloadRangeSquared = 168100.0f;
    for (float d : {0.0f, 50.0f, 9000.0f}) {
        PlayerAt({0.0f, 0.0f, d});
        ExecTaskLevel(1);
        dark->exec(dark);
        ASSERT_EQ(dark->exec, &stg28::ObjLightExec) << d;
        EXPECT_EQ(Lights()->count[0], 0) << d;
    }
    FreeTask(dark);
    SweepDeferredFree(1);
    PlayerAt({0.0f, 0.0f, 100.0f});
    Task* lit = Load(&stg28::LoadObjLight, {0, 0, 0}, {300, 0, -4.5f});
    ASSERT_NE(lit, nullptr);
    ExecTaskLevel(1);
    lit->exec(lit);
    ASSERT_EQ(Lights()->count[0], 1);
    // Template 1 (|-4.5| -> 4 mod 3): colour (1, 1, 0.5) before the reach's
    // fall-off, so blue is half of green.
    const StageLight& e = Lights()->entries[0][0];
    EXPECT_NEAR(e.rgb[2] / e.rgb[1], 0.5f, 0.02f);
    PlayerAt({0.0f, 0.0f, 301.0f});
    lit->exec(lit);
    EXPECT_EQ(lit->exec, &FreeTask) << "out of its reach: freed on its next run";
}

// The windmill's blades: a land node at the windmill moved by parameter x
// along its local x axis (angle y 0x4000, parameter x 50: 50 toward -z),
// turned (t, angle y, 0), attribute 0x38400001, counting within 88.74 of the
// node; t grows by the low 16 bits of the placed angle z each frame (angle z
// then 0), and the node follows it.
TEST_F(Stg28SceneryTest, TheWindmillsBladesStandOffsetAndTurn) {
    Stg28DataOverride[int(Stg28Data::WindmillTemplate)] = &solid_.node;
    const VxVector at = {100.0f, 20.0f, 0.0f};
    PlayerAt({100.0f, 20.0f, 300.0f});
    Task* t = Load(&stg28::LoadWindmill, at, {50, 0, 0}, {0, 0x4000, 0x10100});
    ASSERT_NE(t, nullptr);
    EXPECT_EQ(t->objectWork->ang.z, 0);
    LandObjectNode* n = TaskLandObject(t);
    ASSERT_NE(n, nullptr);
    // The template's centre lies at its origin: the land adds no
    // rotated-centre mark, and the attribute stands as given.
    ASSERT_NE(EntryOf(t), nullptr);
    EXPECT_EQ(EntryOf(t)->attributes, 0x38400001u);
    EXPECT_NEAR(n->node.pos[0], 100.0f, 1e-3f);
    EXPECT_NEAR(n->node.pos[2], -50.0f, 1e-3f);
    EXPECT_EQ(n->node.ang[1], 0x4000);
    const int32_t start = n->node.ang[0];
    t->exec(t);
    EXPECT_EQ(n->node.ang[0], start);
    t->exec(t);
    EXPECT_EQ(n->node.ang[0], int32_t((uint32_t(start) + 0x100u) & 0xFFFFu));
    for (const auto& [d, near] : {std::pair{88.0f, true}, {89.5f, false}}) {
        PlayerAt({100.0f, 20.0f, -50.0f + d});
        t->exec(t);
        EXPECT_EQ((t->objectWork->flags & 0x100) != 0, near) << d;
    }
    Step();
}

// Without a free land node the eye and the windmill stand without their
// solids: no node, no entry, no nearness; they still run and register.
TEST_F(Stg28SceneryTest, WithoutAFreeLandNodeTheEyeAndWindmillGoWithout) {
    Stg28DataOverride[int(Stg28Data::WindmillTemplate)] = &solid_.node;
    Stg28DataOverride[int(Stg28Data::EyeTemplate)] = &solid_.node;
    std::vector<LandObjectNode*> taken;
    while (LandObjectNode* n = AllocLandObject()) taken.push_back(n);
    ASSERT_FALSE(taken.empty());
    for (TaskCallback load : {&stg28::LoadEye, &stg28::LoadWindmill}) {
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

// ---- Drawing ----

// A tube: a square of half size 0.3 facing +z with red-high vertex colours
// and blended strips (so that the vertices' alpha shows over black), on a
// node of unit scale.
struct BlendTube {
    lowtest::LowVector<uint32_t> vwords;
    lowtest::LowVector<uint16_t> pwords;
    lowtest::LowObject<VxChunkModel> modelRecord;
    lowtest::LowObject<VxObject> nodeRecord;
    VxChunkModel& model = *modelRecord;
    VxObject& node = *nodeRecord;
    explicit BlendTube(uint32_t rgb) {
        const float h = 0.3f;
        const std::vector<fixture::ChunkVertex> v = {
            {{-h, h, 0}, {0, 0, 1}}, {{-h, -h, 0}, {0, 0, 1}}, {{h, h, 0}, {0, 0, 1}}, {{h, -h, 0}, {0, 0, 1}}};
        vwords = lowtest::ToLow(
            fixture::VertexChunkList().Colors(0, v, std::vector<uint32_t>(4, rgb << 8 | 0xFFu)).Finish());
        pwords = lowtest::ToLow(
            fixture::PolygonChunkList().Blend(4, 5).Strips(64, kVxStripBlend, {4}, {{0}, {1}, {2}, {3}}).Finish());
        model.vlist = reinterpret_cast<int32_t*>(vwords.data());
        model.plist = reinterpret_cast<int16_t*>(pwords.data());
        model.r = 0.45f;
        node.model = &model;
        node.scl[0] = node.scl[1] = node.scl[2] = 1.0f;
    }
};

class Stg28NeonDrawTest : public FireDrawScene {
protected:
    void SetUp() override {
        FireDrawScene::SetUp();
        if (HasFatalFailure()) return;
        ClearSceneryOverrides();
        FortressNeonDataOverride[0][int(FortressNeonData::Tube)] = &tube_.node;
    }
    void TearDown() override {
        ClearSceneryOverrides();
        FireDrawScene::TearDown();
    }
    BlendTube tube_{0xE0E0E0u};
};

// The tube is drawn in its own colours while steady, dimmed while it
// flickers, and in its own colours again once the flicker has ended.
TEST_F(Stg28NeonDrawTest, AFlickerDimsTheTubeAndEndsSteady) {
    crt::srand(7);
    Task* t = Loaded(&LoadFortressNeon28, {0, 0, 0}, {0, 0, 0});
    ASSERT_NE(t, nullptr);
    EXPECT_TRUE(modeltest::Near(At(Draw(t->display, t), 0.0f, 0.0f), 0xE0E0E0u, 24));
    bool sawDim = false, ended = false;
    for (int f = 0; f < 20000 && !ended; ++f) {
        t->exec(t);
        const FortressNeonState s = FortressNeonStateOf(t);
        if (s.state == 1 && s.brightness <= 60 && !sawDim) {
            const uint32_t c = At(Draw(t->display, t), 0.0f, 0.0f);
            EXPECT_LT(c & 0xFFu, 0x60u) << std::hex << c;
            EXPECT_GT(c & 0xFFu, 0x10u) << std::hex << c;
            sawDim = true;
        } else if (s.state == 0 && sawDim) {
            ended = true;
            EXPECT_TRUE(modeltest::Near(At(Draw(t->display, t), 0.0f, 0.0f), 0xE0E0E0u, 24));
        }
    }
    EXPECT_TRUE(sawDim);
    EXPECT_TRUE(ended);
}

// Without its model the web draws as a plain square of half size 20 s (s =
// parameter x + 1) in the plain body colour, not as nothing.
class Stg28WebDrawTest : public FireDrawScene {
protected:
    void SetUp() override {
        FireDrawScene::SetUp();
        if (HasFatalFailure()) return;
        ClearSceneryOverrides();
    }
    void TearDown() override {
        ClearSceneryOverrides();
        FireDrawScene::TearDown();
    }
};

TEST_F(Stg28WebDrawTest, WithoutItsModelTheWebIsAPlainSquareOfItsScale) {
    constexpr uint32_t kPlainGrey = 0x606060u;
    // s = 0.01: half size 0.2, the centre covered, 0.3 aside bare.
    Task* small = Loaded(&LoadSpiderWeb, {0, 0, 0}, {-0.99f, 0, 0});
    ASSERT_NE(small, nullptr);
    std::vector<uint8_t> frame = Draw(small->display, small);
    EXPECT_TRUE(modeltest::Near(At(frame, 0.0f, 0.0f), kPlainGrey, 8)) << std::hex << At(frame, 0.0f, 0.0f);
    EXPECT_TRUE(modeltest::Near(At(frame, 0.15f, -0.15f), kPlainGrey, 8));
    EXPECT_EQ(At(frame, 0.3f, 0.0f), 0u);
    EXPECT_EQ(At(frame, 0.0f, 0.3f), 0u);
    FreeTask(small);
    SweepDeferredFree(1);
    // s = 0.02: half size 0.4 reaches 0.3 aside.
    Task* large = Loaded(&LoadSpiderWeb, {0, 0, 0}, {-0.98f, 0, 0});
    ASSERT_NE(large, nullptr);
    frame = Draw(large->display, large);
    EXPECT_TRUE(modeltest::Near(At(frame, 0.3f, 0.0f), kPlainGrey, 8)) << std::hex << At(frame, 0.3f, 0.0f);
    EXPECT_TRUE(modeltest::Near(At(frame, 0.0f, 0.3f), kPlainGrey, 8));
}

}  // namespace
