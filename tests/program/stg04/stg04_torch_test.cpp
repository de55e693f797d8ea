// Stage 4's torch "TAIMATU": one flickering light entry a frame for each
// player nearer than 50 to the point 30 above its foot, none for the others
// (and none without the light template); a white quad lit by a player's
// light slot shows the entry's colour, weakened by distance; the crackle
// (0x4) held on a channel of the sound layer for as long as the torch lives
// and ended at once by a range-out; the pole and flame shapes; the frame
// counter; the flame's texture (stage frame counter & 15) drawn additively at
// 56.8 above the foot, with fog and the blend bits put back.
#include <gtest/gtest.h>

#include <cstdint>
#include <list>
#include <string>
#include <vector>

#include "platform/crt.h"
#include "port/vx_chunk.h"
#include "port/vx_dlist.h"
#include "port/vx_mesh.h"
#include "port/vx_texlist.h"
#include "port/vx_view.h"
#include "src/kernel/task.h"
#include "src/kernel/world_freeze.h"
#include "src/land/c_colli.h"
#include "src/object/set.h"
#include "src/object/stage_lights.h"
#include "src/sound/sound.h"
#include "src/stg03/stg04_data.h"
#include "src/stg03/stg04_fixtures.h"
#include "tests/support/effect_scene.h"
#include "tests/support/model_scene.h"
#include "tests/support/plain_sound_table.h"
#include "tests/support/scenery_scene.h"

namespace {

// Red light, orange-free: green half of red, no blue, full diffuse.
const StageLight kStg04TestTorchLight = {{0.0f, -1.0f, 0.0f}, 1.0f, 0.0f, {1.0f, 0.5f, 0.0f}};

class Stg04TorchTest : public scenerytest::SceneryScene {
protected:
    void SetUp() override {
        SceneryScene::SetUp();
        if (HasFatalFailure()) return;
        for (auto& o : Stg04DataOverride) o = nullptr;
        Stg04DataOverride[int(Stg04Data::TorchLight)] = &kStg04TestTorchLight;
        sound_.Start({0});
        ASSERT_NE(CreateObjLightManager(), nullptr);
    }
    void TearDown() override {
        FreeEverything();
        sound_.Stop();
        for (auto& o : Stg04DataOverride) o = nullptr;
        SceneryScene::TearDown();
    }
    ObjectLightTable* Table() const {
        return ObjLightManagerTask != nullptr ? reinterpret_cast<ObjectLightTable*>(ObjLightManagerTask->velocityWork)
                                              : nullptr;
    }
    // A frame: the light manager (which takes and clears last frame's
    // entries), then the objects.
    void Frame() {
        ExecTaskLevel(1);
        Step();
    }
    // The channels of the sound layer in use by the owner, and those of them
    // playing the effect held (life -1).
    static int Channels(uint32_t owner) {
        int n = 0;
        for (const SoundChannel& c : SoundChannels) n += (c.state & kChannelUsed) != 0 && c.owner == owner ? 1 : 0;
        return n;
    }
    static const SoundChannel* HeldCrackle(uint32_t owner) {
        for (const SoundChannel& c : SoundChannels)
            if ((c.state & kChannelUsed) != 0 && c.owner == owner && c.effect == 0x4 && c.life == -1) return &c;
        return nullptr;
    }
    soundtest::PlainSoundTables sound_;
};

// Lit are the players nearer than 50 to (x, y + 30, z), each with one entry
// a frame whatever the frames before; the entry is the template's colour
// times (50 - d) / 50 times a flicker between a half and the whole, its
// direction from the light point toward the player (turned by the flicker).
TEST_F(Stg04TorchTest, EachPlayerWithinFiftyOfThePointAboveGetsOneEntryAFrame) {
    Task* torch = Place(&LoadTorch, {100, 50, 0});
    Step();
    ASSERT_EQ(torch->exec, &TorchExec);
    MakePlayer(1);
    const VxVector light = {100.0f, 80.0f, 0.0f};
    struct Case {
        VxVector offset;  // from the light point
        bool lit;
    } const cases[] = {
        {{0.0f, -30.0f, 0.0f}, true},   // at the foot: 30 from the point
        {{0.0f, 0.0f, 20.0f}, true},    // 20
        {{30.0f, 0.0f, 39.9f}, true},   // 49.92
        {{30.0f, 0.0f, 40.0f}, false},  // 50
        {{0.0f, 50.1f, 0.0f}, false},   // 50.1 above it
        {{0.0f, -55.0f, 0.0f}, false},  // 25 below the foot: 55 from the point
        {{80.0f, 0.0f, 0.0f}, false},
    };
    for (const Case& a : cases) {
        for (const Case& b : cases) {
            SCOPED_TRACE(testing::Message() << a.offset.x << "," << a.offset.y << "," << a.offset.z << " / "
                                            << b.offset.x << "," << b.offset.y << "," << b.offset.z);
            SetPlayer(0, 0, {light.x + a.offset.x, light.y + a.offset.y, light.z + a.offset.z}, 0);
            SetPlayer(0, 0, {light.x + b.offset.x, light.y + b.offset.y, light.z + b.offset.z}, 1);
            for (int f = 0; f < 3; ++f) {
                Frame();
                ASSERT_EQ(Table()->count[0], a.lit ? 1 : 0) << f;
                ASSERT_EQ(Table()->count[1], b.lit ? 1 : 0) << f;
            }
        }
    }
    // The entry's colour: at 20, 0.6 of the template, flickered.
    SetPlayer(0, 0, {100.0f, 80.0f, 20.0f}, 0);
    SetPlayer(0, 0, {0.0f, 5000.0f, 0.0f}, 1);
    for (int f = 0; f < 20; ++f) {
        Frame();
        ASSERT_EQ(Table()->count[0], 1);
        const StageLight& e = Table()->entries[0][0];
        EXPECT_GE(e.rgb[0], 0.5f * 0.6f - 1e-5f);
        EXPECT_LE(e.rgb[0], 0.6f + 1e-5f);
        EXPECT_NEAR(e.rgb[1], 0.5f * e.rgb[0], 1e-5f);
        EXPECT_EQ(e.rgb[2], 0.0f);
        EXPECT_FLOAT_EQ(e.diffuse, 1.0f);
        // Toward +z, turned by at most 30 degrees about each of two axes.
        EXPECT_GT(e.dir[2], 0.7f);
    }
}

// Without the light template in the data nobody is lit.
TEST_F(Stg04TorchTest, NoTemplateNoLight) {
    Stg04DataOverride[int(Stg04Data::TorchLight)] = nullptr;
    Task* torch = Place(&LoadTorch, {0, 0, 0});
    Step();
    SetPlayer(0, 0, {0.0f, 30.0f, 1.0f});
    Frame();
    EXPECT_EQ(torch->exec, &TorchExec);
    EXPECT_EQ(Table()->count[0], 0);
}

// The torch's collision: class 4, the pole (tilted cylinder at (0, 20, 0),
// 4 by 20) and the flame (sphere of 6 at (0, 50, 0), strength 0x22, flags
// 0x780000), both of class mask 0x77; registered every frame; its frame
// counter steps once a frame.
TEST_F(Stg04TorchTest, ShapesAndFrameCounter) {
    Task* torch = Place(&LoadTorch, {0, 0, 0});
    Step();
    const CollisionRecord* c = torch->objectWork->collision;
    ASSERT_NE(c, nullptr);
    EXPECT_EQ(c->collisionClass, 4);
    ASSERT_EQ(c->shapeCount, 2);
    const CollisionShape& pole = c->shapes[0];
    EXPECT_EQ(pole.form, kShapeTiltedCylinder);
    EXPECT_EQ(pole.classMask, 0x77);
    EXPECT_EQ(pole.centre.y, 20.0f);
    EXPECT_EQ(pole.a, 4.0f);
    EXPECT_EQ(pole.b, 20.0f);
    const CollisionShape& flame = c->shapes[1];
    EXPECT_EQ(flame.form, kShapeSphere);
    EXPECT_EQ(flame.classMask, 0x77);
    EXPECT_EQ(flame.strength, 0x22);
    EXPECT_EQ(flame.flags, 0x780000u);
    EXPECT_EQ(flame.centre.y, 50.0f);
    EXPECT_EQ(flame.a, 6.0f);
    const uint16_t before = torch->objectWork->spare;
    for (int f = 0; f < 5; ++f) Step();
    EXPECT_EQ(torch->objectWork->spare, uint16_t(before + 5));
}

// The crackle: one channel of the sound layer, owned by the torch's object
// work, effect 0x4 held (life -1) at the torch, through any number of frames;
// when the players leave the range the torch is told to go, and in the pass
// that frees it the channel is freed too. A torch freed otherwise ends it
// too.
TEST_F(Stg04TorchTest, CrackleHeldWhileItLivesAndEndedAtRangeOut) {
    Task* torch = Place(&LoadTorch, {30, 0, 0});
    const uint32_t owner = SoundOwnerKey(torch->objectWork);
    EXPECT_EQ(Channels(owner), 0);
    Step();
    const SoundChannel* held = HeldCrackle(owner);
    ASSERT_NE(held, nullptr);
    EXPECT_NE(held->state & kChannelPositional, 0);
    EXPECT_EQ(held->position.x, 30.0f);
    EXPECT_EQ(Channels(owner), 1);
    for (int f = 0; f < 300; ++f) {
        Frame();
        UpdateSound();
    }
    EXPECT_NE(HeldCrackle(owner), nullptr);
    EXPECT_EQ(Channels(owner), 1);
    // 420 away: beyond the slot's 410.
    SetPlayer(0, 0, {450.0f, 0.0f, 0.0f});
    Step();
    ASSERT_EQ(torch->exec, &FreeTask);
    EXPECT_EQ(Channels(owner), 1);
    Step();
    EXPECT_FALSE(TaskAlive(torch));
    EXPECT_EQ(Channels(owner), 0);
    EXPECT_EQ(BusySoundChannels(), 0);
    // Freed by the stage's end.
    SetPlayer(0, 0, {0.0f, 0.0f, 0.0f});
    Task* second = Place(&LoadTorch, {0, 0, 0});
    Step();
    EXPECT_EQ(Channels(SoundOwnerKey(second->objectWork)), 1);
    FreeTask(second);
    SweepDeferredFree(1);
    EXPECT_EQ(BusySoundChannels(), 0);
}

TEST(Stg04TorchFlame, TextureIsTheCounterModSixteen) {
    struct Case {
        uint32_t counter;
        int32_t texture;
    } const cases[] = {{0, 0}, {1, 1}, {15, 15}, {16, 0}, {33, 1}, {0xFFFFFFFFu, 15}};
    for (const Case& c : cases) EXPECT_EQ(TorchFlameTexture(c.counter), c.texture) << c.counter;
}

// ---- Pictures ----

class Stg04TorchDrawTest : public effecttest::EffectDrawScene {
protected:
    void SetUp() override {
        EffectDrawScene::SetUp();
        if (HasFatalFailure()) return;
        vxClearDisplayListCache();
        for (auto& o : Stg04DataOverride) o = nullptr;
        savedFrame_ = StageFrameCounter;
        savedViewer_ = PlayerObjectWorks[0];
        PlayerObjectWorks[0] = &viewer_;
        savedViewer1_ = PlayerObjectWorks[1];
        PlayerObjectWorks[1] = nullptr;
    }
    void TearDown() override {
        FreeAllTasks();
        SweepDeferredFree(1);
        PlayerObjectWorks[0] = savedViewer_;
        PlayerObjectWorks[1] = savedViewer1_;
        StageFrameCounter = savedFrame_;
        for (auto& o : Stg04DataOverride) o = nullptr;
        VxActiveLightMask = 0;
        EffectDrawScene::TearDown();
    }
    uint32_t At(const std::vector<uint8_t>& frame, float x, float y) const {
        int px = 0, py = 0;
        Project(x, y, &px, &py);
        return Pixel(frame, px, py) & 0x00FFFFFFu;
    }
    // A placed torch whose slot keeps it loaded, run through its load.
    Task* Load(VxVector pos) {
        Task* t = CreateTaskWithWorks(kTaskWorkObject, 2, &LoadTorch, "torch");
        t->objectWork->pos = pos;
        SetObjectSlot& slot = slots_.emplace_back();
        slot.flags = kSetSlotKeepLoaded | kSetSlotLoaded | kSetSlotActive;
        slot.task = t;
        slot.unloadRangeSquared = kSetUnloadRangeSquared;
        t->setEntry = &slot;
        t->exec(t);
        return t;
    }
    ObjectWork viewer_{};
    ObjectWork* savedViewer_ = nullptr;
    ObjectWork* savedViewer1_ = nullptr;
    uint32_t savedFrame_ = 0;
    std::list<SetObjectSlot> slots_;
};

// A white quad facing the camera, drawn with player 0's light after a frame
// of the torch and the light manager, over a dark base light: red where the
// player stands 20 from the light point on the camera's side (the light
// travels from the point toward him, into the quad), 0.6 of full at most and
// 0.3 x cos 42 degrees at least; with the same flicker, 5 from the point
// gives 0.9 / 0.6 of it; 60 from it, no light: dark.
TEST_F(Stg04TorchDrawTest, PlayerLightShowsTheTorchByDistance) {
    ASSERT_NE(vxRenderDevice, nullptr);
    const StageLight red = {{0.0f, -1.0f, 0.0f}, 1.0f, 0.0f, {1.0f, 0.0f, 0.0f}};
    Stg04DataOverride[int(Stg04Data::TorchLight)] = &red;
    ASSERT_NE(CreateObjLightManager(), nullptr);
    Task* torch = Load({0.0f, -30.0f, 0.0f});  // the light point at the origin
    const auto litRed = [&](float behind) -> uint32_t {
        ClearStageLightTables();
        StageLights[0] = {{0.0f, 0.0f, -1.0f}, 0.0f, 0.0f, {0.0f, 0.0f, 0.0f}};
        ResetStageLightState();
        viewer_.pos = {0.0f, 0.0f, behind};
        crt::srand(77);
        torch->exec(torch);
        ObjLightManagerTask->exec(ObjLightManagerTask);
        modeltest::ColourQuad quad(255, 255, 255);
        ClearFrame();
        SetPlayerLight(0);
        vxPushMatrix();
        vxDrawChunkModel(&quad.model);
        vxPopMatrix();
        const auto frame = Frame();
        const uint32_t c = At(frame, 0.0f, 0.0f);
        EXPECT_LT((c >> 8) & 0xFF, 12u) << std::hex << c;
        EXPECT_LT(c & 0xFF, 12u) << std::hex << c;
        return (c >> 16) & 0xFF;
    };
    // The camera looks toward -z: the player "behind" is at -z beyond the quad.
    const uint32_t at20 = litRed(-20.0f);
    EXPECT_GE(at20, uint32_t(255 * 0.3f * 0.74f) - 4);
    EXPECT_LE(at20, uint32_t(255 * 0.6f) + 4);
    const uint32_t at5 = litRed(-5.0f);
    EXPECT_NEAR(double(at5), at20 * 1.5, 6.0);
    EXPECT_LT(litRed(-60.0f), 12u);
}

// The flame shows texture (counter & 15) of its sixteen, 56.8 above the
// torch's foot, added to what lies behind it; the fog (one that turns
// everything red at once) is on again after it, as it was (a green quad drawn
// next shows full red), and the blend bits back at 0x94000000.
TEST_F(Stg04TorchDrawTest, FlameTextureByFrame) {
    std::vector<effecttest::SolidTexture> frames;
    for (int i = 0; i < 16; ++i) {
        const uint32_t colour = i == 3 ? 0xFF00FF00u : (i == 2 ? 0xFF0000FFu : 0xFF400000u);
        frames.push_back({"stg04_flame" + std::to_string(i), colour});
    }
    LoadEffectPack("stg04_flame", frames, 93300);
    Stg04DataOverride[int(Stg04Data::FlameTexlist)] = &list_;
    Task* t = Load({0.0f, -56.8f, -20.0f});
    ASSERT_EQ(t->display3, &TorchFlameDisplay);
    const VxFogSettings savedFog = vxFogSettings;
    // Linear, full at once, red (R in the low byte).
    vxFogSettings = VxFogSettings{1, 0.0f, 0.001f, 0xFF0000FFu, 1, 0};
    vxApplyFog();
    modeltest::ColourMeshQuad green(0.5f, 0.7f, -0.1f, 0.1f, 0, 255, 0);
    struct Case {
        uint32_t counter;
        uint32_t colour;
    } const cases[] = {{3, 0x00FF00u}, {18, 0x0000FFu}, {35, 0x00FF00u}, {0, 0x400000u}, {31, 0x400000u}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.counter);
        StageFrameCounter = c.counter;
        ClearFrame();
        t->display3(t);
        vxDrawMeshModel(&green.model);
        const auto frame = Frame();
        EXPECT_TRUE(modeltest::Near(At(frame, 0.0f, 0.0f), c.colour, 12)) << std::hex << At(frame, 0.0f, 0.0f);
        // The green quad fogged: full red (over whatever the flame added there).
        EXPECT_GE(At(frame, 0.6f, 0.0f) >> 16, 0xF0u) << std::hex << At(frame, 0.6f, 0.0f);
        EXPECT_EQ(vxFogSettings.enable, 1);
        EXPECT_EQ(vxFogSettings.mode, 1);
        EXPECT_EQ(vxFogSettings.color, 0xFF0000FFu);
        ASSERT_NE(vxRenderState, nullptr);
        EXPECT_EQ(vxRenderState->materialB & 0xFC000000u, 0x94000000u);
    }
    // Additive: a second flame on the first doubles texture 0's 0x40 red.
    Task* second = Load({0.0f, -56.8f, -20.0f});
    StageFrameCounter = 0;
    ClearFrame();
    t->display3(t);
    second->display3(second);
    const auto frame = Frame();
    EXPECT_TRUE(modeltest::Near(At(frame, 0.0f, 0.0f), 0x800000u, 12)) << std::hex << At(frame, 0.0f, 0.0f);
    vxFogSettings = savedFog;
    vxApplyFog();
}

}  // namespace
