// Water effects: the splash ring of a shallow-water landing (spacing, width,
// capped rise, sound), the per-player task and its stage colour, the splash
// pack and its 10-entry list, ripples, the crown with its drops and ripples,
// the hook slots, and a splash seen in the pixels.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <string>
#include <vector>

#include "platform/crt.h"
#include "port/vx_texlist.h"
#include "src/kernel/game_flow.h"
#include "src/kernel/memory.h"
#include "src/object/ef_water.h"
#include "src/object/objects.h"
#include "src/kernel/particlecore.h"
#include "src/player/player.h"
#include "src/sound/sound.h"
#include "src/kernel/task.h"
#include "support/resource_tree.h"
#include "port/vx_object.h"
#include "tests/support/effect_scene.h"
#include "tests/support/low_object.h"
#include "port/vx_motion.h"
#include "tools/fixture/motion_writer.h"

namespace {

std::vector<ParticleNode*> Live(int32_t id) {
    std::vector<ParticleNode*> out;
    for (ParticleNode* p = WaterEmitter(id)->particles; p; p = p->next) out.push_back(p);
    return out;
}

int32_t WaterEffectsTasksAtLevel(int32_t level, TaskCallback exec) {
    int32_t n = 0;
    Task* head = TaskLevelHeads[level];
    if (head == nullptr) return 0;
    Task* t = head;
    do {
        if (t->exec == exec) ++n;
        t = t->next;
    } while (t != head);
    return n;
}

class WaterEffectsTest : public effecttest::EffectTaskTest {
protected:
    void SetUp() override {
        EffectTaskTest::SetUp();
        ParticleFreeze = 0;
        CurrentStage = 1;
        StageHasWaterSurface = 0;
        crt::srand(4321);
        effecttest::StartParticleCore();
        std::memset(&object_, 0, sizeof object_);
        std::memset(&work_, 0, sizeof work_);
        std::memset(&velocity_, 0, sizeof velocity_);
        object_.pos = {5.0f, 1.0f, 7.0f};
        // Shallow water: its surface 2 units above the feet.
        work_.probes[0].aboveAttributes = 0x2000;
        work_.probes[0].aboveHeight = 3.0f;
        PlayerObjectWorks[0] = &object_;
        PlayerWorks[0] = &work_;
        PlayerVelocityWorks[0] = &velocity_;
    }
    void TearDown() override {
        PlayerObjectWorks[0] = nullptr;
        PlayerWorks[0] = nullptr;
        PlayerVelocityWorks[0] = nullptr;
        FreeEveryTask();
        EXPECT_EQ(SplashTasks[0], nullptr);
        EXPECT_EQ(SplashTasks[1], nullptr);
        CurrentStage = 0;
        StageHasWaterSurface = 0;
        ExpectBlocksReturned();
    }
    void SetFallSpeed(float vy) { PlayerVelocityOf(&velocity_)->velocity = {0.0f, vy, 0.0f}; }
    // Airborne frames falling at `fall`, then one frame landed.
    void FallAndLand(Task* task, int airFrames, float fall) {
        object_.flags = 0;
        SetFallSpeed(-fall);
        for (int i = 0; i < airFrames; ++i) SplashExec(task);
        object_.flags = 1;
        SetFallSpeed(0.0f);
        SplashExec(task);
    }
    ObjectWork object_{};
    PlayerWork work_{};
    PlayerVelocityWork velocity_{};
};

TEST_F(WaterEffectsTest, ALandingThirteenFramesAfterTheLastRingSplashesTwelveTwelveFramesAfterNone) {
    Task* task = StartSplash(0);
    ASSERT_NE(task, nullptr);
    ResetSoundCallRecord();
    FallAndLand(task, 20, 1.0f);
    ASSERT_EQ(Live(kEmitSplashStage).size(), 12u);
    EXPECT_EQ(SoundCallCount("PlaySoundEffectAt"), 1);  // the splash sound with each ring
    FallAndLand(task, 11, 1.0f);                        // the 12th frame after the ring
    EXPECT_EQ(Live(kEmitSplashStage).size(), 12u);
    EXPECT_EQ(SoundCallCount("PlaySoundEffectAt"), 1);
    FallAndLand(task, 12, 1.0f);  // 13 frames after... the one before did not reset the count
    EXPECT_EQ(Live(kEmitSplashStage).size(), 24u);
    EXPECT_EQ(SoundCallCount("PlaySoundEffectAt"), 2);
    // Deep water (surface 3 or more above the feet) and dry ground splash nothing.
    work_.probes[0].aboveHeight = 4.0f;
    FallAndLand(task, 20, 1.0f);
    EXPECT_EQ(Live(kEmitSplashStage).size(), 24u);
    work_.probes[0].aboveHeight = 3.0f;
    work_.probes[0].aboveAttributes = 0;
    FallAndLand(task, 20, 1.0f);
    EXPECT_EQ(Live(kEmitSplashStage).size(), 24u);
}

TEST_F(WaterEffectsTest, AHardLandingWidensTheRingAndCapsItsRise) {
    struct Case {
        float fall;
        float radius;  // 0.3 x fall + 1.4
        float rise;    // local 0.03 x 2.1, plus min(0.15 x fall, 0.25)
    };
    const Case cases[] = {{1.0f, 1.7f, 0.063f + 0.15f}, {10.0f, 4.4f, 0.063f + 0.25f}, {30.0f, 10.4f, 0.063f + 0.25f}};
    Task* task = StartSplash(0);
    ASSERT_NE(task, nullptr);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.fall);
        ClearAllParticles();
        FallAndLand(task, 20, c.fall);
        const auto ring = Live(kEmitSplashStage);
        ASSERT_EQ(ring.size(), 12u);
        for (const ParticleNode* p : ring) {
            const float dx = p->position.x - 5.0f, dz = p->position.z - 7.0f;
            EXPECT_NEAR(std::sqrt(dx * dx + dz * dz), c.radius, 1e-4f);
            EXPECT_FLOAT_EQ(p->position.y, 3.0f);  // on the water surface
            EXPECT_NEAR(p->velocity.y, c.rise, 1e-5f);
            // Outward at 0.07 x 2.1 along the radius.
            EXPECT_NEAR(p->velocity.x * dx + p->velocity.z * dz, 0.147f * c.radius, 1e-4f);
            EXPECT_EQ(p->color, 0xff8080a0u);
            EXPECT_EQ(p->size, 2.1f);
        }
    }
}

TEST_F(WaterEffectsTest, RunningSplashesTwicePerCycleAndOneTaskPerPlayer) {
    Task* task = StartSplash(0);
    ASSERT_NE(task, nullptr);
    EXPECT_EQ(StartSplash(0), nullptr);
    EXPECT_EQ(SplashTasks[0], task);
    object_.flags = 1;
    object_.action = 1;
    work_.localSpeed.x = 1.0f;
    // Frames 0..29 twice: passing 15 and wrapping to 0 each give a ring of five.
    for (int lap = 0; lap < 2; ++lap)
        for (int f = 0; f < 30; ++f) {
            work_.motion.frame = float(f);
            SplashExec(task);
        }
    EXPECT_EQ(Live(kEmitSplashStage).size(), 4u * 5u - 5u);  // the first wrap comes before the first frame
    // Player 0 gone: the task ends and frees its slot.
    PlayerObjectWorks[0] = nullptr;
    SplashExec(task);
    EXPECT_EQ(SplashTasks[0], nullptr);
}

TEST_F(WaterEffectsTest, TheStageSetsTheSplashColourAndThePack) {
    struct Case {
        int16_t stage;
        uint32_t colour;
        const char* pack;
    };
    const Case cases[] = {{3, 0xff182928u, "BSPLASH"},     {7, 0xff404458u, "BSPLASH"},
                          {18, 0xff8080a0u, "BSPLASHDL"},  {34, 0xff8080a0u, "BSPLASHLB1"},
                          {37, 0xff8080a0u, "BSPLASHLB1"}, {38, 0xff8080a0u, "BSPLASHLB1"},
                          {65, 0xff8080a0u, "BSPLASHLB1"}, {36, 0xff8080a0u, "BSPLASH"}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.stage);
        CurrentStage = c.stage;
        Task* task = StartSplash(1);
        ASSERT_NE(task, nullptr);
        EXPECT_EQ(SplashColour, c.colour);
        EXPECT_STREQ(SplashPackForStage(c.stage), c.pack);
        FreeTask(task);
        EXPECT_EQ(SplashTasks[1], nullptr);
    }
}

TEST_F(WaterEffectsTest, ARippleGrowsToItsEndThenFadesOverTwentyFiveFrames) {
    const VxVector at{1, 2, 3};
    const VxVector growth{0.125f, 0.0f, 1.0f};
    Task* ripple = CreateWaterRipple(&at, &growth, 0.5f);
    ASSERT_NE(ripple, nullptr);
    EXPECT_EQ(ripple->objectWork->scale.y, 5.0f);
    int frames = 0;
    while (WaterEffectsTasksAtLevel(3, &WaterRippleStep) > 0 && frames < 200) {
        ExecTaskLevel(3);
        ++frames;
    }
    // 0.5 + 5 x 0.125 = 1.125 passes 1.0 on the 5th step; 25 fades of 0.02
    // (in single precision the 25th reaches 0); then the end step.
    EXPECT_EQ(frames, 5 + 25 + 1);
    // The defaults: growth 0.025 to scale 1.0; an end below the start fades from the first step.
    Task* plain = CreateWaterRipple(&at, nullptr, 0.0f);
    ASSERT_NE(plain, nullptr);
    WaterRippleStep(plain);
    EXPECT_FLOAT_EQ(plain->objectWork->scale.x, 0.025f);
    EXPECT_EQ(plain->objectWork->action, 0);
    const VxVector shrink{0.1f, 0.0f, 0.2f};
    Task* early = CreateWaterRipple(&at, &shrink, 0.5f);
    WaterRippleStep(early);
    EXPECT_EQ(early->objectWork->action, 1);
}

TEST_F(WaterEffectsTest, TheCrownDropsAndRipplesFollowSizeStrengthAndTheWaterSurface) {
    const VxVector at{0, 10, 0};
    // Size 0.5, strength 4: the crown and int(0.5 x 16) = 8 drops at speed sqrt(4) x 1.7.
    ASSERT_NE(CreateWaterSplash(&at, nullptr, 0.5f, 4.0f), nullptr);
    auto drops = Live(kEmitWaterDrop);
    ASSERT_EQ(drops.size(), 8u);
    for (const ParticleNode* p : drops) {
        const VxVector& v = p->velocity;
        EXPECT_NEAR(std::sqrt(v.x * v.x + v.y * v.y + v.z * v.z), 3.4f, 1e-4f);
        // Tilted from straight up by 10240-13312 units (56.25-73.1 degrees).
        EXPECT_GE(v.y, 3.4f * std::cos(73.2f * 3.14159265f / 180.0f));
        EXPECT_LE(v.y, 3.4f * std::cos(56.2f * 3.14159265f / 180.0f));
        EXPECT_GE(p->size, 0.9f);
        EXPECT_LT(p->size, 1.2f);
    }
    EXPECT_EQ(WaterEffectsTasksAtLevel(3, &WaterSplashCrownExec), 1);
    EXPECT_EQ(WaterEffectsTasksAtLevel(3, &WaterRippleStep), 0);  // no water surface on this stage
    // Strength 0: the crown alone.
    ClearAllParticles();
    CreateWaterSplash(&at, nullptr, 0.5f, 0.0f);
    EXPECT_EQ(Live(kEmitWaterDrop).size(), 0u);
    EXPECT_EQ(WaterEffectsTasksAtLevel(3, &WaterSplashCrownExec), 2);
    // Size 0 on a water stage: no crown, no drops, three ripples.
    StageHasWaterSurface = 1;
    EXPECT_EQ(CreateWaterSplash(&at, nullptr, 0.0f, 1.0f), nullptr);
    EXPECT_EQ(Live(kEmitWaterDrop).size(), 0u);
    EXPECT_EQ(WaterEffectsTasksAtLevel(3, &WaterSplashCrownExec), 2);
    EXPECT_EQ(WaterEffectsTasksAtLevel(3, &WaterRippleStep), 3);
}

TEST_F(WaterEffectsTest, TheCrownEndsWhenItsMotionRunsOut) {
    const VxVector at{0, 0, 0};
    Task* crown = CreateWaterSplash(&at, nullptr, 1.0f, 0.0f);
    ASSERT_NE(crown, nullptr);
    int frames = 0;
    std::vector<int> counters;
    while (WaterEffectsTasksAtLevel(3, &WaterSplashCrownExec) > 0 && frames < 200) {
        ExecTaskLevel(3);
        ++frames;
        if (WaterEffectsTasksAtLevel(3, &WaterSplashCrownExec) > 0 && counters.size() < 12)
            counters.push_back(crown->objectWork->spare);
    }
    // The alpha runs out first: past frame 6 it is squared and cut by 0.9 each step.
    EXPECT_LT(frames, 72);  // 10 / 0.14 frames would end it by the motion
    EXPECT_GT(frames, 40);  // frame 6 is reached after 43 steps
    const std::vector<int> expected = {0, 0, 0, 0, 0, 0, 0, 1, 2, 3, 4, 5};  // frame reaches 1 at step 8
    EXPECT_EQ(counters, expected);
}

TEST_F(WaterEffectsTest, StagesReachTheRippleAndSplashThroughHookSlotsSevenAndNine) {
    for (CommonObjectHook& h : CommonObjectHooks) h = nullptr;
    FillCommonObjectHooks();
    ASSERT_NE(CommonObjectHooks[kHookWaterRipple], nullptr);
    ASSERT_NE(CommonObjectHooks[kHookWaterSurface], nullptr);
    const VxVector at{0, 0, 0};
    const VxVector growth{0.03f, 0.0f, 11.0f};
    reinterpret_cast<WaterRippleHookFn>(CommonObjectHooks[kHookWaterRipple])(&at, &growth, 4.5f);
    EXPECT_EQ(WaterEffectsTasksAtLevel(3, &WaterRippleStep), 1);
    reinterpret_cast<WaterSurfaceHookFn>(CommonObjectHooks[kHookWaterSurface])(&at, nullptr, 0.25f, 1.0f);
    EXPECT_EQ(WaterEffectsTasksAtLevel(3, &WaterSplashCrownExec), 1);
    EXPECT_EQ(Live(kEmitWaterDrop).size(), 4u);
    ReleaseCommonObjectHooks();
    EXPECT_EQ(CommonObjectHooks[kHookWaterRipple], nullptr);
    EXPECT_EQ(CommonObjectHooks[kHookWaterSurface], nullptr);
}

// A square of the water models: four vertices with normals in one blended,
// translucent strip, on a node at scale 1. Textured: an opaque white material
// with texture 0 mapped corner to corner; plain: an opaque black material.
// The node, model and lists lie below 4 GiB (32-bit references).
struct WaterQuad {
    lowtest::LowVector<uint32_t> vwords;
    lowtest::LowVector<uint16_t> pwords;
    lowtest::LowObject<VxChunkModel> modelRecord;
    VxChunkModel& model = *modelRecord;
    lowtest::LowObject<VxObject> nodeRecord;
    VxObject& node = *nodeRecord;
    WaterQuad(const std::vector<fixture::ChunkVertex>& corners, bool textured) {
        vwords = lowtest::ToLow(fixture::VertexChunkList().Normals(0, corners).Finish());
        if (textured)
            pwords = lowtest::ToLow(fixture::PolygonChunkList()
                                        .Blend(4, 5)
                                        .Material(255, 255, 255, 255)
                                        .Texture(0, 0x3000)
                                        .Strips(65, kVxStripBlend | kVxStripTranslucent, {4},
                                                {{0, 0, 0}, {1, 0, 255}, {2, 255, 0}, {3, 255, 255}})
                                        .Finish());
        else
            pwords = lowtest::ToLow(fixture::PolygonChunkList()
                                        .Blend(4, 5)
                                        .Material(0, 0, 0, 255)
                                        .Strips(64, kVxStripBlend | kVxStripTranslucent, {4}, {{0}, {1}, {2}, {3}})
                                        .Finish());
        model.vlist = reinterpret_cast<int32_t*>(vwords.data());
        model.plist = reinterpret_cast<int16_t*>(pwords.data());
        node.model = &model;
        node.scl[0] = node.scl[1] = node.scl[2] = 1.0f;
    }
    WaterQuad(const WaterQuad&) = delete;
    WaterQuad& operator=(const WaterQuad&) = delete;
};

// The ripple's square: half width 1 in the level y = 0, facing up.
const std::vector<fixture::ChunkVertex> kRippleSquare = {
    {{-1, 0, -1}, {0, 1, 0}}, {{-1, 0, 1}, {0, 1, 0}}, {{1, 0, -1}, {0, 1, 0}}, {{1, 0, 1}, {0, 1, 0}}};

// Pixels: the splash pack's textures on a water drop drawn by the particle core.
class WaterDrawTest : public effecttest::EffectDrawScene {
protected:
    void SetUp() override {
        EffectDrawScene::SetUp();
        if (HasFatalFailure()) return;
        effecttest::StartParticleCore();
    }
    void TearDown() override {
        WaterRippleModel = nullptr;
        WaterCrownModel = nullptr;
        WaterCrownShape = nullptr;
        EffectDrawScene::TearDown();
        CurrentStage = 0;
    }
    // A pack of `n` 4 x 4 textures: texture i in colours[i].
    static constexpr const char* kNames[10] = {"pasha01", "pasha03", "water01", "water02", "water03",
                                               "water04", "water05", "water06", "water07", "water08"};
    static void WritePack(const testtree::ResourceTree& tree, const std::string& name,
                          const std::vector<uint32_t>& colours) {
        std::vector<effecttest::SolidTexture> textures;
        for (size_t i = 0; i < colours.size(); ++i)
            textures.push_back({i < 10 ? kNames[i] : "water" + std::to_string(i - 1), colours[i]});
        effecttest::WriteSolidPack(tree, name, textures, 93000);
    }
};

TEST_F(WaterDrawTest, TheStagesSplashPackTexturesTheDropsAndFillsAtMostTenEntries) {
    testtree::ResourceTree tree;
    // Twelve textures named as the list's ten and two more: entry 2 (water01,
    // the drops' first frame) green on stage 18's pack, blue on the common pack.
    std::vector<uint32_t> dl(12, 0xFFFF0000u), common(12, 0xFFFF0000u);
    dl[2] = 0xFF00FF00u;
    common[2] = 0xFF0000FFu;
    WritePack(tree, "BSPLASHDL", dl);
    WritePack(tree, "BSPLASH", common);
    struct Case {
        int16_t stage;
        uint32_t expected;
    };
    for (const Case& c : {Case{18, 0xFF00FF00u}, Case{5, 0xFF0000FFu}}) {
        SCOPED_TRACE(c.stage);
        CurrentStage = c.stage;
        ASSERT_EQ(LoadSplashTextures(), 1);
        EXPECT_EQ(SplashTexlist.count, 10u);
        EXPECT_STREQ(static_cast<const char*>(SplashTexlist.textures[2].name), "water01");
        for (uint32_t i = 0; i < 10; ++i) EXPECT_NE(SplashTexlist.textures[i].entry, nullptr) << i;
        ClearAllParticles();
        const VxVector at{0, 0, 0}, still{0, 0, 0};
        ParticleNode* drop = SpawnWaterDrop(&at, &still, 1.5f);
        ASSERT_NE(drop, nullptr);
        drop->angle = 0;
        ClearFrame();
        ParticleCoreDraw(ParticleCoreTaskPtr);
        const auto frame = Frame();
        int px, py;
        Project(0.0f, 0.0f, &px, &py);
        EXPECT_TRUE(modeltest::Near(Pixel(frame, px, py), c.expected, 40)) << std::hex << Pixel(frame, px, py);
        // Outside the drop: the clear colour.
        EXPECT_TRUE(modeltest::Near(Pixel(frame, px + 200, py), 0xFF000000u, 8));
        vxReleaseTexlist(&SplashTexlist);
    }
}

// The ripple: its model (a black translucent square of half width 1) scaled
// by the ripple's scale in x and z, with the fade as an alpha offset (fade - 1)
// and the stage's brightness k added to red, green and blue: over black a
// pixel shows k x (fade + material alpha - 1) x 255. Seen from above: the view
// turned a quarter about X puts world (x, z) of the level y = 0 at (x, -z).
TEST_F(WaterDrawTest, TheRippleIsItsModelScaledBrightenedAndFaded) {
    WaterQuad quad(kRippleSquare, false);
    WaterRippleModel = &quad.node;
    const VxVector at{0.0f, 0.0f, 0.0f};
    const VxVector growth{0.0f, 0.0f, 5.0f};
    Task* ripple = CreateWaterRipple(&at, &growth, 1.5f);
    ASSERT_NE(ripple, nullptr);
    auto* record = reinterpret_cast<WaterRippleRecord*>(ripple->userWork);
    auto draw = [&]() {
        ClearFrame();
        vxPushMatrix();
        vxRotateX(vxCurrentMatrix(), 0x4000);
        DrawWaterRipple(ripple);
        vxPopMatrix();
        return Frame();
    };
    auto level = [&](const std::vector<uint8_t>& frame, float x, float z) {
        int px, py;
        Project(x, -z, &px, &py);
        return static_cast<int>(Pixel(frame, px, py) & 0xFF);
    };
    struct Case {
        int32_t stage;
        float fade;
        int want;  // k x fade x 255 inside
    };
    const Case cases[] = {{1, 0.5f, 127}, {1, 0.25f, 63}, {26, 0.5f, 38}, {25, 1.0f, 102}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.stage);
        SCOPED_TRACE(c.fade);
        CurrentStage = c.stage;
        record->fade = c.fade;
        const auto frame = draw();
        EXPECT_NEAR(level(frame, 0.0f, 0.0f), c.want, 6);
        EXPECT_NEAR(level(frame, 1.3f, -1.3f), c.want, 6);  // inside the 1.5 square
        EXPECT_EQ(level(frame, 1.8f, 0.0f), 0);
        EXPECT_EQ(level(frame, 0.0f, 1.8f), 0);
    }
    // The model's own colours come back after the draw: no override is left.
    EXPECT_EQ(VxColorOverride[0], 0.0f);
    EXPECT_EQ(VxDrawFlags & kVxDrawColorAdd, 0u);
}

// The ripple's texture: "watercolumn01" from the water objects' pack, under
// the same fade (alpha fade - 1 added to an opaque white material) as the
// plain model: over black a pixel shows the texture's colour times the fade.
// After the pack's release the texture is gone from the list and the picture.
TEST_F(WaterDrawTest, TheRippleDrawsTheWaterColumnTextureOfTheWaterPack) {
    WaterQuad quad(kRippleSquare, true);
    WaterRippleModel = &quad.node;
    CurrentStage = 1;
    const VxVector at{0.0f, 0.0f, 0.0f};
    const VxVector growth{0.0f, 0.0f, 5.0f};
    Task* ripple = CreateWaterRipple(&at, &growth, 1.5f);
    ASSERT_NE(ripple, nullptr);
    reinterpret_cast<WaterRippleRecord*>(ripple->userWork)->fade = 0.5f;
    auto centre = [&]() {
        ClearFrame();
        vxPushMatrix();
        vxRotateX(vxCurrentMatrix(), 0x4000);
        DrawWaterRipple(ripple);
        vxPopMatrix();
        const auto frame = Frame();
        int px, py;
        Project(0.0f, 0.0f, &px, &py);
        return Pixel(frame, px, py);
    };
    // Missing pack: the list's entry stays empty.
    EXPECT_EQ(LoadWaterObjectTextures(), 0);
    EXPECT_EQ(WaterRippleTexlist.textures[0].entry, nullptr);

    testtree::ResourceTree tree;
    effecttest::WriteSolidPack(tree, "objtex_water", {{"watercolumn01", 0xFF40C080u}}, 93100);
    ASSERT_EQ(LoadWaterObjectTextures(), 1);
    EXPECT_STREQ(static_cast<const char*>(WaterRippleTexlist.textures[0].name), "watercolumn01");
    EXPECT_EQ(WaterRippleTexlist.count, 1u);
    const uint32_t textured = centre() | 0xFF000000u;
    EXPECT_TRUE(modeltest::Near(textured, 0xFF206040u, 6)) << std::hex << textured;

    ReleaseWaterObjectTextures();
    EXPECT_EQ(WaterRippleTexlist.textures[0].entry, nullptr);
    const uint32_t released = centre() | 0xFF000000u;
    EXPECT_FALSE(modeltest::Near(released, 0xFF206040u, 6)) << std::hex << released;
}

// The splash crown: a vertical quad (x -1..1, y 0..1, facing the camera) whose
// shape motion lifts its top edge from 1 at frame 0 to 2 at frame 10, drawn at
// size 1 and height 1.25 x 0.8 = 1, then again scaled (1.3, 0.3, 1.3). Over
// black a pixel shows the texture of splash entry counter / 4 times the alpha:
// 1 - 0.3 while the counter is at most 3, the crown's alpha above.
TEST_F(WaterDrawTest, TheCrownIsItsShapeMotionInTwoLayersTexturedByItsCounter) {
    testtree::ResourceTree tree;
    const uint32_t pasha01 = 0xFFC04020u, pasha03 = 0xFF20C040u;
    std::vector<uint32_t> colours(10, 0xFFFFFFFFu);
    colours[0] = pasha01;
    colours[1] = pasha03;
    WritePack(tree, "BSPLASH", colours);
    CurrentStage = 1;
    ASSERT_EQ(LoadSplashTextures(), 1);

    WaterQuad quad({{{-1, 1, 0}, {0, 0, 1}}, {{-1, 0, 0}, {0, 0, 1}}, {{1, 1, 0}, {0, 0, 1}}, {{1, 0, 0}, {0, 0, 1}}},
                   true);
    fixture::MotionSpec spec;
    spec.frameCount = 11;
    spec.type = kVxMotionVertexShape;
    spec.trackInfo = 1;
    fixture::MotionTrack track;
    track.kind = fixture::KeyKind::Shape;
    track.keys = {fixture::ShapeKey(0, {-1, 1, 0, -1, 0, 0, 1, 1, 0, 1, 0, 0}),
                  fixture::ShapeKey(10, {-1, 2, 0, -1, 0, 0, 1, 2, 0, 1, 0, 0})};
    spec.nodes.push_back({track});
    fixture::RelocatedImage shape(fixture::BuildMotionImage(spec, false));
    WaterCrownModel = &quad.node;
    WaterCrownShape = shape.at<VxShapeMotion>(0);

    const VxVector at{0.0f, 0.0f, 0.0f};
    Task* crown = CreateWaterSplash(&at, nullptr, 1.0f, 1.25f);
    ASSERT_NE(crown, nullptr);
    ObjectWork* w = crown->objectWork;
    auto scaled = [](uint32_t c, float f) {
        uint32_t out = 0xFF000000u;
        for (int s = 0; s < 24; s += 8) out |= static_cast<uint32_t>(((c >> s) & 0xFF) * f) << s;
        return out;
    };
    struct Case {
        float frame;
        uint16_t counter;
        float alpha;
        uint32_t texture;
        float shown;  // the alpha the pixels show
        bool raised;  // the top edge above 1.2
    };
    const Case cases[] = {{5.0f, 2, 1.0f, pasha01, 0.7f, true},
                          {5.0f, 5, 0.5f, pasha03, 0.5f, true},
                          {0.0f, 3, 0.5f, pasha01, 0.7f, false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.counter);
        w->scale.z = c.frame;
        w->spare = c.counter;
        w->scale.y = c.alpha;
        ClearFrame();
        DrawWaterSplash(crown);
        const auto frame = Frame();
        auto pixelAt = [&](float x, float y) {
            int px, py;
            Project(x, y, &px, &py);
            return Pixel(frame, px, py) | 0xFF000000u;  // colour only: the target keeps the blended alpha
        };
        const uint32_t want = scaled(c.texture, c.shown);
        // The tall layer alone (above the flat one, which reaches 0.3 x its top).
        EXPECT_TRUE(modeltest::Near(pixelAt(0.0f, 0.9f), want, 8)) << std::hex << pixelAt(0.0f, 0.9f);
        EXPECT_TRUE(modeltest::Near(pixelAt(0.0f, 1.2f), c.raised ? want : 0xFF000000u, 8))
            << std::hex << pixelAt(0.0f, 1.2f);
        EXPECT_TRUE(modeltest::Near(pixelAt(0.0f, 1.7f), 0xFF000000u, 8));
        // The flat layer alone: 1.3 wide.
        EXPECT_TRUE(modeltest::Near(pixelAt(1.15f, 0.15f), want, 8)) << std::hex << pixelAt(1.15f, 0.15f);
        EXPECT_TRUE(modeltest::Near(pixelAt(1.15f, 0.6f), 0xFF000000u, 8));
        EXPECT_TRUE(modeltest::Near(pixelAt(1.45f, 0.15f), 0xFF000000u, 8));
    }
    EXPECT_EQ(VxColorOverride[0], 0.0f);
    EXPECT_EQ(VxDrawFlags & kVxDrawColorAdd, 0u);
    WaterCrownModel = nullptr;
    WaterCrownShape = nullptr;
    vxReleaseTexlist(&SplashTexlist);
}

}  // namespace
