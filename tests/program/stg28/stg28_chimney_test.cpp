// The fortress chimney: its shape sized by s = parameter x + 1 (s = 2: centre
// -380, sizes 50 and 600), a burst of twenty frames showing chimney models
// 1, 2, 3, 4, 5, 4, 3, 2, 1, 0 (by pixels) with its flame 110 s above (s = 2:
// 220), sound 12 once at the start and 13 while it bursts (volume offset 50,
// the first player within 250 of the top), and stage 54's background
// chimneys, node k bursting while (frame counter + 11 k) mod 300 < 10.
#include <gtest/gtest.h>

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "platform/crt.h"
#include "port/vx_object.h"
#include "src/kernel/task.h"
#include "src/land/c_colli.h"
#include "src/sound/sound.h"
#include "src/stagecommon/fortress_chimneys.h"
#include "tests/support/colour_chunk_square.h"
#include "tests/support/fire_kinds_scene.h"
#include "tests/support/low_object.h"

namespace {

using firetest::FireDrawScene;
using firetest::FireScene;

void ClearChimneyOverrides() {
    for (auto& stage : FortressChimneyDataOverride)
        for (auto& o : stage) o = nullptr;
}

// A seed after which the first draw starts a burst (r < 0.0033333334) and
// the second does not; found by drawing.
uint32_t SeedForOneBurst() {
    for (uint32_t seed = 1; seed < 200000; ++seed) {
        crt::srand(seed);
        const int a = crt::rand(), b = crt::rand();
        if (float(a) / 32768.0f < 0.0033333334f && float(b) / 32768.0f >= 0.0033333334f) return seed;
    }
    return 0;
}

// A seed after which no draw of the next `n` starts a burst.
uint32_t SeedForNoBurst(int n) {
    for (uint32_t seed = 1; seed < 200000; ++seed) {
        crt::srand(seed);
        bool any = false;
        for (int i = 0; i < n && !any; ++i) any = float(crt::rand()) / 32768.0f < 0.0033333334f;
        if (!any) return seed;
    }
    return 0;
}

class Stg28ChimneyTest : public FireScene {
protected:
    void SetUp() override {
        FireScene::SetUp();
        if (HasFatalFailure()) return;
        ClearChimneyOverrides();
        savedFrame_ = StageFrameCounter;
    }
    void TearDown() override {
        StageFrameCounter = savedFrame_;
        ClearChimneyOverrides();
        FireScene::TearDown();
    }
    uint32_t savedFrame_ = 0;
};

// s = 2: the one shape's centre at -190 x 2 = -380, sizes 25 x 2 = 50 and
// 300 x 2 = 600, the third 0; form 6, mask 0x77, strength 0x0C, flags 0xA000.
TEST_F(Stg28ChimneyTest, AChimneyOfScaleTwoHasItsShapeDoubled) {
    for (const auto& [x, y, a, b] :
         {std::tuple{1.0f, -380.0f, 50.0f, 600.0f}, std::tuple{0.0f, -190.0f, 25.0f, 300.0f}}) {
        Task* t = Load(&LoadFortressChimney28, {0, 0, 0}, {x, 0, 0});
        ASSERT_NE(t, nullptr);
        const CollisionRecord& c = *t->objectWork->collision;
        ASSERT_EQ(c.shapeCount, 1);
        EXPECT_EQ(c.collisionClass, 4);
        EXPECT_EQ(c.shapes[0].form, kShapeCapsule);
        EXPECT_EQ(c.shapes[0].classMask, 0x77);
        EXPECT_EQ(c.shapes[0].strength, 0x0C);
        EXPECT_EQ(c.shapes[0].flags, 0xA000u);
        EXPECT_FLOAT_EQ(c.shapes[0].centre.y, y);
        EXPECT_FLOAT_EQ(c.shapes[0].a, a);
        EXPECT_FLOAT_EQ(c.shapes[0].b, b);
        EXPECT_FLOAT_EQ(c.shapes[0].c, 0.0f);
        FreeTask(t);
        SweepDeferredFree(1);
    }
}

// The burst's sounds in order: on its first frame sound 12 once at the top
// (x, y + 120, z), volume offset 50; on each of the next nineteen frames
// sound 13 there for 15 frames; then nothing. Beyond 250 of the top: none.
TEST_F(Stg28ChimneyTest, ABurstSoundsTwelveOnceThenThirteenWhileItBurns) {
    const uint32_t seed = SeedForOneBurst();
    ASSERT_NE(seed, 0u);
    const VxVector at = {30.0f, 5.0f, 0.0f};
    PlayerAt({at.x, at.y + 120.0f, 249.0f});
    Task* t = Load(&LoadFortressChimney28, at, {0, 0, 0});
    ASSERT_NE(t, nullptr);
    const uint32_t owner = SoundOwnerKey(t);
    crt::srand(seed);
    StageFrameCounter = 1000;
    ResetSoundCallRecord();
    t->exec(t);
    EXPECT_EQ(SoundCallSequence(), std::vector<std::string>{"PlaySoundEffectAt"});
    const SoundChannel* start = Playing(owner, 12);
    ASSERT_NE(start, nullptr);
    EXPECT_EQ(start->volumeOffset, 50);
    EXPECT_FLOAT_EQ(start->position.y, at.y + 120.0f);
    for (int i = 1; i < 20; ++i) {
        StageFrameCounter = 1000u + uint32_t(i);
        ResetSoundCallRecord();
        t->exec(t);
        EXPECT_EQ(SoundCallSequence(), std::vector<std::string>{"PlaySoundEffectTimedAt"}) << i;
    }
    const SoundChannel* roar = Playing(owner, 13);
    ASSERT_NE(roar, nullptr);
    EXPECT_EQ(roar->volumeOffset, 50);
    EXPECT_FLOAT_EQ(roar->position.x, at.x);
    EXPECT_FLOAT_EQ(roar->position.y, at.y + 120.0f);
    StageFrameCounter = 1020;
    ResetSoundCallRecord();
    t->exec(t);
    EXPECT_TRUE(SoundCallSequence().empty()) << "the burst is over";
    // Far from the top nothing sounds, though the chimney bursts.
    FreeTask(t);
    SweepDeferredFree(1);
    PlayerAt({at.x, at.y + 120.0f, 251.0f});
    Task* far = Load(&LoadFortressChimney28, at, {0, 0, 0});
    crt::srand(seed);
    ResetSoundCallRecord();
    for (int i = 0; i < 5; ++i) {
        StageFrameCounter = 2000u + uint32_t(i);
        far->exec(far);
    }
    EXPECT_EQ(far->objectWork->action, 1);
    EXPECT_TRUE(SoundCallSequence().empty());
}

// No burst starts while the draws stay at or above the chance.
TEST_F(Stg28ChimneyTest, NoBurstWithoutALuckyDraw) {
    const uint32_t seed = SeedForNoBurst(200);
    ASSERT_NE(seed, 0u);
    Task* t = Load(&LoadFortressChimney28, {0, 0, 0}, {0, 0, 0});
    crt::srand(seed);
    ResetSoundCallRecord();
    for (int i = 0; i < 200; ++i) {
        StageFrameCounter = uint32_t(i);
        t->exec(t);
        ASSERT_EQ(t->objectWork->action, 0) << i;
    }
    EXPECT_TRUE(SoundCallSequence().empty());
}

// Background chimneys: one "ChimneyBGExec" task per node of the chain, its
// shape enlarged (centre y x 3, first size x 3.3, second x 3).
TEST_F(Stg28ChimneyTest, EachBackgroundNodeGetsACollisionTask) {
    lowtest::LowObject<VxObject> a, b, c;
    a->sibling = &*b;
    b->sibling = &*c;
    c->pos[0] = 40.0f;
    EXPECT_EQ(CreateChimneyBgTasks(FortressChimneyStage::Stage54, nullptr), 0);
    EXPECT_EQ(CreateChimneyBgTasks(FortressChimneyStage::Stage54, &*a), 3);
    int found = 0;
    for (Task* x = TaskLevelHeads[2]; x != nullptr;) {
        if (x->name != nullptr && std::string(x->name) == "ChimneyBGExec") {
            ++found;
            const CollisionShape& s = x->objectWork->collision->shapes[0];
            EXPECT_FLOAT_EQ(s.centre.y, -570.0f);
            EXPECT_NEAR(s.a, 82.5f, 1e-4f);
            EXPECT_FLOAT_EQ(s.b, 900.0f);
            EXPECT_FLOAT_EQ(x->objectWork->scale.x, 3.0f);
        }
        x = x->next;
        if (x == TaskLevelHeads[2]) break;
    }
    EXPECT_EQ(found, 3);
}

// ---- Drawing ----

constexpr uint32_t kModelColours[kChimneyModels] = {0x808080u, 0xE02020u, 0x20E020u, 0x2020E0u, 0xE0E020u, 0xE020E0u};
constexpr uint32_t kFlameColour = 0x20E0E0u;

class Stg28ChimneyDrawTest : public FireDrawScene {
protected:
    void SetUp() override {
        FireDrawScene::SetUp();
        if (HasFatalFailure()) return;
        ClearChimneyOverrides();
        savedFrame_ = StageFrameCounter;
        for (int st = 0; st < kFortressChimneyStages; ++st) {
            for (int i = 0; i < kChimneyModels; ++i)
                FortressChimneyDataOverride[st][int(FortressChimneyData::Chimney0) + i] = &models_[i]->node;
            for (int i = 0; i < kChimneyFlames; ++i)
                FortressChimneyDataOverride[st][int(FortressChimneyData::Flame0) + i] = &flame_.node;
        }
    }
    void TearDown() override {
        StageFrameCounter = savedFrame_;
        ClearChimneyOverrides();
        FireDrawScene::TearDown();
    }
    // Which chimney model the pixel shows (-1: none).
    static int Which(uint32_t c) {
        for (int i = 0; i < kChimneyModels; ++i)
            if (modeltest::Near(c, kModelColours[i], 24)) return i;
        return -1;
    }
    static bool Flame(uint32_t c) { return modeltest::Near(c, kFlameColour, 24); }
    std::unique_ptr<modeltest::ColourChunkSquare> models_[kChimneyModels] = {
        std::make_unique<modeltest::ColourChunkSquare>(0.2f, kModelColours[0]),
        std::make_unique<modeltest::ColourChunkSquare>(0.2f, kModelColours[1]),
        std::make_unique<modeltest::ColourChunkSquare>(0.2f, kModelColours[2]),
        std::make_unique<modeltest::ColourChunkSquare>(0.2f, kModelColours[3]),
        std::make_unique<modeltest::ColourChunkSquare>(0.2f, kModelColours[4]),
        std::make_unique<modeltest::ColourChunkSquare>(0.2f, kModelColours[5])};
    modeltest::ColourChunkSquare flame_{0.1f, kFlameColour};
    uint32_t savedFrame_ = 0;
};

// A burst lasts twenty frames, each burst frame held two: the models 1, 2,
// 3, 4, 5, 4, 3, 2, 1, 0 with the flame 110 above; then the idle model
// without a flame.
TEST_F(Stg28ChimneyDrawTest, ABurstShowsTheModelsUpAndDownInTwentyFrames) {
    const uint32_t seed = SeedForOneBurst();
    ASSERT_NE(seed, 0u);
    Task* t = Loaded(&LoadFortressChimney28, {0, 0, 0}, {0, 0, 0});
    ASSERT_NE(t, nullptr);
    EXPECT_EQ(Which(At(Draw(t->display, t), 0.0f, 0.0f)), 0) << "idle";
    crt::srand(seed);
    const int want[20] = {1, 1, 2, 2, 3, 3, 4, 4, 5, 5, 4, 4, 3, 3, 2, 2, 1, 1, 0, 0};
    for (int i = 0; i <= 20; ++i) {
        SCOPED_TRACE(i);
        StageFrameCounter = 500u + uint32_t(i);
        t->exec(t);
        t->objectWork->pos.y = 0.0f;
        EXPECT_EQ(Which(At(Draw(t->display, t), 0.0f, 0.0f)), i < 20 ? want[i] : 0);
        // The flame 110 above: the chimney lowered by 110 puts it at the centre.
        t->objectWork->pos.y = -110.0f;
        EXPECT_EQ(Flame(At(Draw(t->display, t), 0.0f, 0.0f)), i < 20);
    }
}

// s = 2: the idle model drawn twice the size, the burst's flame 220 above.
TEST_F(Stg28ChimneyDrawTest, AChimneyOfScaleTwoBurnsTwoHundredTwentyUp) {
    const uint32_t seed = SeedForOneBurst();
    ASSERT_NE(seed, 0u);
    Task* t = Loaded(&LoadFortressChimney28, {0, 0, 0}, {1, 0, 0});
    ASSERT_NE(t, nullptr);
    EXPECT_EQ(Which(At(Draw(t->display, t), 0.3f, 0.0f)), 0) << "beyond the unscaled half size 0.2";
    crt::srand(seed);
    StageFrameCounter = 10;
    t->exec(t);
    t->objectWork->pos.y = -220.0f;
    EXPECT_TRUE(Flame(At(Draw(t->display, t), 0.0f, 0.0f)));
    t->objectWork->pos.y = -110.0f;
    EXPECT_FALSE(Flame(At(Draw(t->display, t), 0.0f, 0.0f)));
}

// Background node k bursts while (f + 11 k) mod 300 < 10: its model is
// B[(f + 11 k) mod 300] then, the idle model otherwise; its flame (330
// above, three times the size) only while it bursts.
TEST_F(Stg28ChimneyDrawTest, BackgroundChimneysBurstElevenFramesApart) {
    lowtest::LowObject<VxObject> left, right;
    left->sibling = &*right;
    struct Case {
        uint32_t frame;
        int leftModel, rightModel;
    } const cases[] = {
        {0, 1, 0},    // left at 0, right at 11
        {9, 0, 0},    // left at 9 (B = 0), right at 20
        {10, 0, 0},   // left past its burst
        {289, 0, 1},  // right at 300 mod 300 = 0
        {290, 0, 2},  // right at 1
        {295, 0, 3},  // right at 6
        {288, 0, 0},  // right at 299
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.frame);
        StageFrameCounter = c.frame;
        left->pos[0] = -0.4f;
        right->pos[0] = 0.4f;
        left->pos[1] = right->pos[1] = 0.0f;
        vxClearDisplayListCache();
        ClearFrame();
        DrawChimneyBgModels(FortressChimneyStage::Stage54, &*left);
        DrawSortQueue();
        std::vector<uint8_t> f = Frame();
        // Three times the size: 0.6 half, the nodes 0.8 apart; probe their
        // outer sides.
        EXPECT_EQ(Which(At(f, -0.7f, 0.0f)), c.leftModel);
        EXPECT_EQ(Which(At(f, 0.7f, 0.0f)), c.rightModel);
        left->pos[1] = right->pos[1] = -330.0f;
        vxClearDisplayListCache();
        ClearFrame();
        DrawChimneyBgFlames(FortressChimneyStage::Stage54, &*left);
        DrawSortQueue();
        f = Frame();
        const uint32_t kl = (c.frame + 0u) % 300u, kr = (c.frame + 11u) % 300u;
        EXPECT_EQ(Flame(At(f, -0.4f, 0.0f)), kl < 10u);
        EXPECT_EQ(Flame(At(f, 0.4f, 0.0f)), kr < 10u);
    }
}

}  // namespace
