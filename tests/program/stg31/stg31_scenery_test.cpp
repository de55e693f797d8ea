// Stage 31's scenery and spikes: the spikes hurt only while player 0 is more
// than 15 above their base (player 1 arms nothing; without player 0 they stay
// harmless), and their hit sound plays only while player 0 holds no rings,
// at most once in 30 frames; the flower's head turns 1,280 a frame for 10 of
// each 20 frames; the bobbing flower rests for frames 35 to 39 of each 40;
// grass, the flat decoration and the two posts are common objects drawn by
// the common mesh display (by pixels: the decoration's Z turn, the others
// turned about Y only).
#include <gtest/gtest.h>

#include <cstdint>
#include <list>
#include <string>
#include <vector>

#include "port/vx_dlist.h"
#include "port/vx_mesh.h"
#include "port/vx_object.h"
#include "src/kernel/vx_sortqueue.h"
#include "src/kernel/world_freeze.h"
#include "src/land/c_colli.h"
#include "src/object/comobj.h"
#include "src/object/set.h"
#include "src/player/player.h"
#include "src/player/score.h"
#include "src/sound/sound.h"
#include "src/stg31/scenery31.h"
#include "src/stg31/stg31_data.h"
#include "tests/support/effect_scene.h"
#include "tests/support/fire_kinds_scene.h"
#include "tests/support/low_object.h"
#include "tests/support/model_scene.h"

namespace {

void ClearStg31SceneryOverrides() {
    for (auto& o : Stg31DataOverride) o = nullptr;
}

class Stg31SceneryTest : public firetest::FireScene {
protected:
    void SetUp() override {
        FireScene::SetUp();
        if (HasFatalFailure()) return;
        ClearStg31SceneryOverrides();
        savedFrame_ = StageFrameCounter;
        savedRings_ = LiveCounters.rings[0];
        LiveCounters.rings[0] = 0;
    }
    void TearDown() override {
        LiveCounters.rings[0] = savedRings_;
        StageFrameCounter = savedFrame_;
        ClearStg31SceneryOverrides();
        FireScene::TearDown();
    }
    // The spikes' hit sounds (PlaySoundEffect calls) so far.
    static int TogeSounds() { return Calls("PlaySoundEffect"); }
    uint32_t savedFrame_ = 0;
    int32_t savedRings_ = 0;
};

// The shape's strength is 0x34; the hurting bits 0x3 are on exactly while
// player 0 is more than 15 above the spikes' base. Player 1 above the spikes
// sets nothing; without player 0 they stay harmless.
TEST_F(Stg31SceneryTest, SpikesHurtOnlyWhilePlayerZeroIsAboveThem) {
    const float base = 40.0f;
    Task* t = Load(&stg31::LoadToge, {0.0f, base, 0.0f});
    ASSERT_NE(t, nullptr);
    ASSERT_EQ(t->exec, &stg31::TogeExec);
    const CollisionRecord& c = *t->objectWork->collision;
    ASSERT_EQ(c.shapeCount, 1);
    EXPECT_EQ(c.shapes[0].form, kShapeBox);
    // Strength 0x34; the collision keeps its damaged bit 0x10 for itself.
    constexpr uint8_t kSafe = 0x34 & ~0x10, kHurts = kSafe | 0x03;
    EXPECT_EQ(c.shapes[0].strength, kSafe);
    EXPECT_FLOAT_EQ(c.shapes[0].centre.y, 10.0f);
    MakePlayer(1);
    struct Case {
        float p0, p1;
        uint8_t strength;
    };
    for (const Case& k : {Case{base + 15.0f, base + 200.0f, kSafe}, Case{base + 15.5f, base, kHurts},
                          Case{base - 30.0f, base + 100.0f, kSafe}, Case{base + 100.0f, base - 30.0f, kHurts}}) {
        SCOPED_TRACE(k.p0);
        PlayerAt({0.0f, k.p0, 300.0f}, 0);
        PlayerAt({0.0f, k.p1, 300.0f}, 1);
        t->exec(t);
        EXPECT_EQ(c.shapes[0].strength, k.strength);
        EXPECT_EQ(t->objectWork->nextAction, k.strength == kHurts ? 1 : 0);
    }
    // Player 0 gone: harmless, whatever player 1 does.
    PlayerTasks[0] = nullptr;
    PlayerObjectWorks[0] = nullptr;
    PlayerAt({0.0f, base + 100.0f, 0.0f}, 1);
    t->exec(t);
    EXPECT_EQ(c.shapes[0].strength, kSafe);
    EXPECT_EQ(t->objectWork->nextAction, 0);
    PlayerTasks[0] = players_[0];
    PlayerObjectWorks[0] = players_[0]->objectWork;
}

// Player 0 resting in the spikes' top (19 above the base, touching): the hit
// sound plays on the first armed frame and then every 30th frame while he
// holds no rings; never while he holds some, nor once he is gone (player 1
// touching alone).
TEST_F(Stg31SceneryTest, TheSpikeSoundPlaysOnceInThirtyFramesWithoutRings) {
    for (const int32_t rings : {0, 5}) {
        SCOPED_TRACE(rings);
        ResetWorld();
        LiveCounters.rings[0] = rings;
        Task* t = Load(&stg31::LoadToge, {0.0f, 0.0f, 0.0f});
        ASSERT_NE(t, nullptr);
        PlayerAt({0.0f, 19.0f, 0.0f});
        ResetSoundCallRecord();
        std::vector<int> frames;
        for (int f = 1; f <= 70; ++f) {
            const int before = TogeSounds();
            Step();
            if (TogeSounds() != before) frames.push_back(f);
        }
        const std::vector<int> want = rings == 0 ? std::vector<int>({2, 32, 62}) : std::vector<int>();
        EXPECT_EQ(frames, want);
    }
    ResetWorld();
    MakePlayer(1);
    Task* t = Load(&stg31::LoadToge, {0.0f, 0.0f, 0.0f});
    ASSERT_NE(t, nullptr);
    PlayerAt({0.0f, 5000.0f, 0.0f}, 0);
    PlayerAt({0.0f, 19.0f, 0.0f}, 1);
    Step();
    PlayerTasks[0] = nullptr;
    PlayerObjectWorks[0] = nullptr;
    ResetSoundCallRecord();
    for (int f = 0; f < 40; ++f) Step();
    EXPECT_EQ(TogeSounds(), 0);
    EXPECT_EQ(t->objectWork->collision->shapes[0].strength & 0x03, 0);
    PlayerTasks[0] = players_[0];
    PlayerObjectWorks[0] = players_[0]->objectWork;
}

// The head's turn word grows by 1,280 on frames 0-9 of each 20 and holds on
// frames 10-19: 40 frames from frame 0 turn it 20 x 1,280.
TEST_F(Stg31SceneryTest, TheFlowerHeadTurnsForTenFramesOfTwenty) {
    Task* t = Load(&stg31::LoadHana, {0.0f, 0.0f, 0.0f});
    ASSERT_NE(t, nullptr);
    ASSERT_EQ(t->exec, &stg31::HanaExec);
    uint16_t last = stg31::HanaTurnOf(t);
    for (uint32_t f = 100; f < 140; ++f) {
        StageFrameCounter = f;
        t->exec(t);
        const uint16_t now = stg31::HanaTurnOf(t);
        EXPECT_EQ(uint16_t(now - last), f % 20 < 10 ? 1280 : 0) << f;
        last = now;
    }
    EXPECT_EQ(stg31::HanaTurnOf(t), uint16_t(20 * 1280));
}

// The bobbing head's lift by d = frame mod 40: 1.5 d / 20 rising, 1.5 (1 -
// (d - 20) / 15) falling, 0 for d = 35 to 39.
TEST_F(Stg31SceneryTest, TheBobbingFlowerRestsForFiveFramesOfForty) {
    Task* t = Load(&stg31::LoadHana2, {0.0f, 0.0f, 0.0f});
    ASSERT_NE(t, nullptr);
    ASSERT_EQ(t->exec, &stg31::Hana2Exec);
    struct Case {
        uint32_t frame;
        float lift;
    };
    for (const Case& k :
         {Case{80, 0.0f}, Case{90, 0.75f}, Case{99, 1.425f}, Case{100, 1.5f}, Case{109, 0.6f}, Case{114, 0.1f},
          Case{115, 0.0f}, Case{117, 0.0f}, Case{119, 0.0f}, Case{120, 0.0f}, Case{121, 0.075f}}) {
        StageFrameCounter = k.frame;
        t->exec(t);
        EXPECT_NEAR(t->objectWork->scale.z, k.lift, 1e-5f) << k.frame;
    }
}

// ---- Drawing ----

class Stg31SceneryDrawTest : public effecttest::EffectDrawScene {
protected:
    void SetUp() override {
        EffectDrawScene::SetUp();
        if (HasFatalFailure()) return;
        vxClearDisplayListCache();
        VxMeshPassMask = 3;
        VxMeshTranslucentVertexColor = 0;
        ASSERT_NE(CreateEpTask(16, nullptr), nullptr);
        ClearStg31SceneryOverrides();
        node_->model = &quad_.model;
        node_->scl[0] = node_->scl[1] = node_->scl[2] = 1.0f;
    }
    void TearDown() override {
        ClearStg31SceneryOverrides();
        EffectDrawScene::TearDown();
    }
    Task* Loaded(TaskCallback load, VxVector at, VxAngle3 ang) {
        Task* t = CreateTaskWithWorks(kTaskWorkObject, 2, load, "scenery31");
        if (t == nullptr) return nullptr;
        SetObjectSlot& slot = slots_.emplace_back();
        slot.flags = kSetSlotLoaded | kSetSlotActive | kSetSlotKeepLoaded;
        slot.task = t;
        slot.unloadRangeSquared = 1.0e12f;
        t->setEntry = &slot;
        t->objectWork->pos = at;
        t->objectWork->ang = ang;
        t->exec(t);
        return t;
    }
    uint32_t At(const std::vector<uint8_t>& frame, float x, float y) const {
        int px = 0, py = 0;
        Project(x, y, &px, &py);
        return Pixel(frame, px, py) & 0x00FFFFFFu;
    }
    std::vector<uint8_t> Draw(Task* t) {
        vxClearDisplayListCache();
        ClearFrame();
        t->display(t);
        DrawSortQueue();
        return Frame();
    }
    // A wide red bar: 1.6 across, 0.2 high, at the node's origin.
    modeltest::ColourMeshQuad quad_{-0.8f, 0.8f, -0.1f, 0.1f, 255, 0, 0};
    lowtest::LowObject<VxObject> node_;
    std::list<SetObjectSlot> slots_;
};

// Each kind turned a quarter about Z: the decoration (flags 5, full turns)
// stands its bar upright, the grass and the posts (flags 6) keep it lying.
TEST_F(Stg31SceneryDrawTest, CommonObjectsDrawTheirMeshModels) {
    struct Case {
        Stg31Data model;
        TaskCallback load;
        bool upright;
    };
    for (const Case& k : {Case{Stg31Data::Kusa, &stg31::LoadKusa, false}, Case{Stg31Data::Kage, &stg31::LoadKage, true},
                          Case{Stg31Data::Tp1, &stg31::LoadTp1, false}, Case{Stg31Data::Tp2, &stg31::LoadTp2, false}}) {
        SCOPED_TRACE(int(k.model));
        ClearStg31SceneryOverrides();
        Stg31DataOverride[int(k.model)] = &*node_;
        Task* t = Loaded(k.load, {0.0f, 0.0f, 0.0f}, {0, 0, 0x4000});
        ASSERT_NE(t, nullptr);
        ASSERT_EQ(t->display, &ComObjectMeshDisplay);
        const std::vector<uint8_t> frame = Draw(t);
        EXPECT_TRUE(modeltest::Near(At(frame, 0.0f, 0.0f), 0xFF0000u));
        EXPECT_TRUE(modeltest::Near(At(frame, 0.6f, 0.0f), k.upright ? 0u : 0xFF0000u));
        EXPECT_TRUE(modeltest::Near(At(frame, 0.0f, 0.6f), k.upright ? 0xFF0000u : 0u));
        FreeTask(t);
        SweepDeferredFree(1);
    }
}

}  // namespace
