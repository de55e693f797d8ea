// The digger family's effects, drawn off-screen with one-colour textures as
// the attacker's effect list:
// - a generator asked for 3 black waves makes them 14 frames apart (its timer
//   restarts at 12 and a wave comes when the value read is negative) and ends
//   once the last is gone; a wave is a 32-unit square sprite scaled by its
//   size and k = 1 / sqrt(int(depth) x 0.04) held to 0.2..2.0, halved in
//   two-player play, and none at or behind the eye;
// - digger sparks come at the hands (the digger) or the limbs (the bat) in
//   actions 71 to 75 with the gloves or boots, two in action 73, none in
//   two-player play; a spark shows entry counter / 4 and ends at 24;
// - thunder: bolts and their segments hold still, drawn, while the freeze
//   byte is set; a segment fades 4, 5, 6 a frame and ends when its blue is 0;
//   a bolt that reaches its target fires the flash hook there and ends, one
//   that never does ends when its life of 5 runs out; the strike's five bolts
//   come from 100 above the target, upward against the digger's alternative;
// - the earthflame starts the bat's 11 waves at the victim's body point (its
//   head for a walker) on its 3rd run and the digger's strike on its 20th.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <map>
#include <string>
#include <vector>

#include "port/render/vertex_stream.h"
#include "port/vx_texlist.h"
#include "src/object/objects.h"
#include "src/figure/brakkon/brakkon.h"
#include "src/figure/brakkon/brakkon_effects.h"
#include "src/figure/brakkon/brakkon_versus.h"
#include "src/kernel/game_flow.h"
#include "src/kernel/main_gc.h"
#include "src/kernel/memory.h"
#include "src/kernel/sequence.h"
#include "src/kernel/stage_session.h"
#include "src/kernel/task.h"
#include "src/kernel/vx_line3d.h"
#include "src/kernel/world_freeze.h"
#include "src/land/land.h"
#include "src/player/player.h"
#include "src/player/player_flags.h"
#include "src/player/score.h"
#include "tests/support/effect_scene.h"
#include "tests/support/level_tasks.h"

namespace {

// The flash hook's calls.
struct BrakkonFxFlash {
    float x, y, z, size, depthOffset;
    int32_t sparks;
};
std::vector<BrakkonFxFlash> g_brakkonFxFlashes;
ObjectWork* BrakkonFxRecordFlash(float x, float y, float z, float size, int32_t sparks, float depthOffset) {
    g_brakkonFxFlashes.push_back({x, y, z, size, depthOffset, sparks});
    return nullptr;
}

// The effect list: the sparks' frames 0-5 and the wave's entry 6.
constexpr uint32_t kBrakkonFxColours[7] = {0xFFFF0000u, 0xFF00FF00u, 0xFF0000FFu, 0xFFFFFF00u,
                                           0xFF00FFFFu, 0xFFFF00FFu, 0xFFFFFFFFu};

class BrakkonEffectsTest : public effecttest::EffectDrawScene {
protected:
    void SetUp() override {
        EffectDrawScene::SetUp();
        if (HasFatalFailure()) return;
        std::vector<effecttest::SolidTexture> textures;
        for (int i = 0; i < 7; ++i) textures.push_back({"brakkfx" + std::to_string(i), kBrakkonFxColours[i]});
        LoadEffectPack("brakkon_fx", textures, 1300);
        ResetGravity();
        TwoPlayerMode = 0;
        StageEnded = 0;
        WorldFreeze = 0;
        SessionLogicSteps = 1000;
        CurrentStage = 10;
        std::memset(SpecialReady, 0, sizeof SpecialReady);
        savedBuffer_ = EffectBuffer;
        lines_.assign(kLineGroupCount, LineGroup{});
        EffectBuffer = lines_.data();
        CurrentViewportIndex = 0;
        ActiveViewportCount = 1;
        CommonObjectHooks[kHookFlash] = reinterpret_cast<CommonObjectHook>(&BrakkonFxRecordFlash);
        g_brakkonFxFlashes.clear();
        Enter(0, kBrakkonKindDigger);
        Enter(1, kBrakkonKindBat);
    }
    void TearDown() override {
        FreeEveryTask();
        for (int p = 0; p < 2; ++p) {
            PlayerWorks[p] = nullptr;
            PlayerObjectWorks[p] = nullptr;
            PlayerVelocityWorks[p] = nullptr;
        }
        CommonObjectHooks[kHookFlash] = nullptr;
        EffectBuffer = savedBuffer_;
        WorldFreeze = 0;
        TwoPlayerMode = 0;
        SessionLogicSteps = 0;
        CurrentStage = 0;
        EffectDrawScene::TearDown();
    }
    // A family member in the per-player tables with a task of the family's
    // (its destructor and record) holding the test's effect list.
    void Enter(int p, int8_t kind) {
        BrakkonWork& b = brakkon_[p];
        b = {};
        b.player.playerNumber = int8_t(p);
        b.player.kind = kind;
        b.player.characterId = kind == kBrakkonKindDigger || kind == kBrakkonKindDiggerAlt ? 4 : 5;
        b.player.physics = PlayerPhysicsTable[kind];
        b.effectTexlist = &list_;
        objects_[p] = {};
        objects_[p].flags = kPlayerFlagOnGround;
        velocity_[p] = {};
        if (tasks_[p] == nullptr) tasks_[p] = CreateTask(1, &EmptyFunction, "BrakkonFxPlayer");
        tasks_[p]->destructor = &BrakkonFree;
        tasks_[p]->userWork = reinterpret_cast<TaskUserWork*>(&b);
        PlayerTasks[p] = tasks_[p];
        PlayerWorks[p] = &b.player;
        PlayerObjectWorks[p] = &objects_[p];
        PlayerVelocityWorks[p] = &velocity_[p];
    }
    void DropTask(int p) { stagetest::DropPlayerTask(&tasks_[p], p); }
    void FreeEveryTask() {
        DropTask(0);
        DropTask(1);
        FreeAllTasks();
        SweepDeferredFree(1);
    }
    // A wave of a one-wave generator, made on the generator's second run.
    Task* OneWave(const VxVector& at) {
        Task* g = CreateBlackWaveGenerator();
        BlackWaveGeneratorRecord* r = BlackWaveGeneratorOf(g);
        *r = {1, 0, 1, 0, 0, at};
        g->exec(g);
        g->exec(g);
        return g->child;
    }
    // Lit pixels of row 240 (a square about the centre: its width).
    int RowWidth(const std::vector<uint8_t>& frame) const {
        int n = 0;
        for (int x = 0; x < 640; ++x) n += (Pixel(frame, x, 240) & 0xFFFFFFu) != 0;
        return n;
    }
    // The thunder as a frame draws it: the segments queue their lines, the
    // line groups draw them.
    std::vector<uint8_t> DrawThunder() {
        ClearFrame();
        Display3TaskList(TaskLevelHeads[1]);
        Display3TaskList(TaskLevelHeads[5]);
        return Frame();
    }
    // The colour most lit pixels of the rows about the middle show (where
    // two segments meet, a pixel may be lit twice) and how many are lit.
    uint32_t CommonLineColour(const std::vector<uint8_t>& frame, int* lit) const {
        std::map<uint32_t, int> counts;
        *lit = 0;
        for (int y = 200; y < 280; ++y)
            for (int x = 0; x < 640; ++x)
                if (const uint32_t c = Pixel(frame, x, y) & 0xFFFFFFu; c != 0) {
                    ++counts[c];
                    ++*lit;
                }
        uint32_t best = 0;
        int most = 0;
        for (const auto& [colour, n] : counts)
            if (n > most) {
                best = colour;
                most = n;
            }
        return best;
    }
    void RunSegments() {
        for (Task* s : stagetest::LiveTasks("EffectThunderLightExecutor")) s->exec(s);
    }

    BrakkonWork brakkon_[2]{};
    ObjectWork objects_[2]{};
    PlayerVelocityWork velocity_[2]{};
    Task* tasks_[2] = {};
    std::vector<LineGroup> lines_;
    void* savedBuffer_ = nullptr;
};

// Three waves: made on the generator's runs 2, 16 and 30; each wave runs from
// its making (as a child, right after the generator) until its counter read
// exceeds 30 (32 runs); the generator ends on the run after the last wave is
// gone. Without its target's task the generator ends at once, waves and all.
TEST_F(BrakkonEffectsTest, ThreeBlackWavesFourteenFramesApart) {
    Task* g = CreateBlackWaveGenerator();
    ASSERT_NE(g, nullptr);
    EXPECT_STREQ(g->name, "EffectBlackWaveGenerator");
    *BlackWaveGeneratorOf(g) = {1, 0, 3, 0, 0, {0.0f, 0.0f, 0.0f}};
    std::vector<int> made;
    int lastGone = 0, freedOn = 0, children = 0;
    for (int run = 1; run <= 200; ++run) {
        const int before = children;
        ExecTaskLevel(3);
        if (!stagetest::TaskLive(g)) {
            freedOn = run;
            break;
        }
        children = stagetest::ChildCount(g);
        if (children > before) made.push_back(run);
        if (children < before) lastGone = run;
    }
    ASSERT_EQ(made.size(), 3u);
    EXPECT_EQ(made[0], 2);
    EXPECT_EQ(made[1] - made[0], 14);
    EXPECT_EQ(made[2] - made[1], 14);
    EXPECT_EQ(lastGone, made[2] + 31);
    EXPECT_EQ(freedOn, lastGone + 1);
    // The target's task gone.
    Task* h = CreateBlackWaveGenerator();
    *BlackWaveGeneratorOf(h) = {1, 0, 3, 0, 0, {0.0f, 0.0f, 0.0f}};
    h->exec(h);
    h->exec(h);
    ASSERT_EQ(stagetest::ChildCount(h), 1);
    DropTask(0);
    h->exec(h);
    EXPECT_FALSE(stagetest::TaskLive(h));
}

// A wave of size 4 straight ahead: 32 x 4 x k wide, k by its depth (25: 1,
// 100: 0.5, 0.5: 2 (1 / sqrt(0) held to 2), 2000: 0.2 (held up from 0.11)),
// half that in two-player play, in the colour of the list's entry 6; grown
// by 0.3 a run. At or behind the eye nothing is drawn, no vertex written.
TEST_F(BrakkonEffectsTest, BlackWaveSizeByDepth) {
    Task* wave = OneWave({0.0f, 0.0f, 0.0f});
    ASSERT_NE(wave, nullptr);
    BlackWaveRecord* w = BlackWaveOf(wave);
    struct Case {
        float depth;
        uint8_t twoPlayer;
        double width;
    };
    const Case cases[] = {{25.0f, 0, 128.0}, {100.0f, 0, 64.0}, {0.5f, 0, 256.0}, {2000.0f, 0, 25.6}, {25.0f, 1, 64.0}};
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.depth << " " << int(c.twoPlayer));
        TwoPlayerMode = c.twoPlayer;
        w->size = 4.0f;
        w->position = {0.0f, 0.0f, 5.0f - c.depth};
        const auto frame = [&] {
            ClearFrame();
            wave->display4(wave);
            return Frame();
        }();
        EXPECT_NEAR(RowWidth(frame), c.width, 2.0);
        EXPECT_TRUE(modeltest::Near(Pixel(frame, 320, 240) & 0xFFFFFFu, 0xFFFFFFu, 3));
    }
    TwoPlayerMode = 0;
    w->size = 4.0f;
    w->position = {0.0f, 0.0f, -20.0f};
    wave->exec(wave);
    ClearFrame();
    wave->display4(wave);
    EXPECT_NEAR(RowWidth(Frame()), 32.0 * 4.3, 2.0);
    for (float z : {5.0f, 6.0f}) {
        w->position = {0.0f, 0.0f, z};
        ClearFrame();
        wave->display4(wave);
        EXPECT_EQ(vxStream.cursor, 0);
        EXPECT_EQ(RowWidth(Frame()), 0);
    }
}

// The sparks of one frame by action and family member (with the upgrade):
// the digger's at hand points 0 and 1, the bat's at limb points 2 and 3, two
// in action 73, none outside 71 to 75, without the gloves or boots, or in
// two-player play. Each lies within 0.2 of its point on each axis.
TEST_F(BrakkonEffectsTest, DiggerSparksByActionNoneInTwoPlayerPlay) {
    struct Case {
        const char* what;
        int8_t kind;
        uint32_t upgrades;
        uint8_t action;
        uint8_t twoPlayer;
        std::vector<int> points;
    };
    const Case cases[] = {
        {"digger 71", kBrakkonKindDigger, kPlayerUpgradeDiggerGloves, 71, 0, {0}},
        {"digger 72", kBrakkonKindDigger, kPlayerUpgradeDiggerGloves, 72, 0, {1}},
        {"digger 73", kBrakkonKindDigger, kPlayerUpgradeDiggerGloves, 73, 0, {0, 1}},
        {"digger 74", kBrakkonKindDigger, kPlayerUpgradeDiggerGloves, 74, 0, {0}},
        {"digger 75", kBrakkonKindDigger, kPlayerUpgradeDiggerGloves, 75, 0, {0}},
        {"bat 71", kBrakkonKindBat, kPlayerUpgradeBatBoots, 71, 0, {3}},
        {"bat 72", kBrakkonKindBat, kPlayerUpgradeBatBoots, 72, 0, {2}},
        {"bat 73", kBrakkonKindBat, kPlayerUpgradeBatBoots, 73, 0, {2, 3}},
        {"bat 74", kBrakkonKindBat, kPlayerUpgradeBatBoots, 74, 0, {3}},
        {"bat 75", kBrakkonKindBat, kPlayerUpgradeBatBoots, 75, 0, {2}},
        {"digger 76", kBrakkonKindDigger, kPlayerUpgradeDiggerGloves, 76, 0, {}},
        {"digger 70", kBrakkonKindDigger, kPlayerUpgradeDiggerGloves, 70, 0, {}},
        {"no upgrade", kBrakkonKindDigger, kPlayerUpgradeDiggerClaws, 71, 0, {}},
        {"two-player digger", kBrakkonKindDigger, kPlayerUpgradeDiggerGloves, 73, 1, {}},
        {"two-player bat", kBrakkonKindBat, kPlayerUpgradeBatBoots, 71, 1, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        FreeEveryTask();
        Enter(0, c.kind);
        Enter(1, kBrakkonKindBat);
        TwoPlayerMode = c.twoPlayer;
        PlayerWork& w = brakkon_[0].player;
        w.upgrades = c.upgrades;
        for (int i = 0; i < 7; ++i) w.draw.nodes[i] = {10.0f * float(i), 0.0f, 0.0f};
        objects_[0].action = c.action;
        SpawnBrakkonBlowSparks(&objects_[0], &w);
        std::vector<Task*> sparks = stagetest::LiveTasks("exec");
        ASSERT_EQ(sparks.size(), c.points.size());
        for (size_t i = 0; i < sparks.size(); ++i) {
            const BrakkonSparkRecord* s = BrakkonSparkOf(sparks[i]);
            EXPECT_NEAR(s->position.x, 10.0f * float(c.points[i]), 0.2f);
            EXPECT_NEAR(s->position.y, 0.0f, 0.2f);
            EXPECT_GE(s->counter, 0);
            EXPECT_LE(s->counter, 3);
        }
    }
    TwoPlayerMode = 1;
    const VxVector at{0.0f, 0.0f, 0.0f};
    EXPECT_EQ(CreateBrakkonSpark(&at, 0), nullptr);
    TwoPlayerMode = 0;
    EXPECT_EQ(CreateBrakkonSpark(&at, 2), nullptr);
}

// A spark shows entry counter / 4 of its owner's effect list (additive onto
// black: the entry's colour), moves by its velocity, and ends when its
// counter, raised first each run, reaches 24; without the family's record
// nothing is drawn.
TEST_F(BrakkonEffectsTest, SparkShowsEntryCounterOverFourAndEndsAtTwentyFour) {
    const VxVector at{0.0f, 0.0f, 0.0f};
    for (int16_t start : {0, 3}) {
        SCOPED_TRACE(start);
        Task* spark = CreateBrakkonSpark(&at, 0);
        ASSERT_NE(spark, nullptr);
        BrakkonSparkRecord* s = BrakkonSparkOf(spark);
        s->counter = start;
        int runs = 0;
        while (stagetest::TaskLive(spark) && runs < 40) {
            s->position = at;
            ClearFrame();
            spark->display3(spark);
            const uint32_t c = Pixel(Frame(), 320, 240) & 0xFFFFFFu;
            EXPECT_TRUE(modeltest::Near(c, kBrakkonFxColours[s->counter / 4] & 0xFFFFFFu, 3)) << s->counter;
            spark->exec(spark);
            ++runs;
        }
        EXPECT_EQ(runs, 24 - start);
    }
    Task* spark = CreateBrakkonSpark(&at, 0);
    DropTask(0);
    ClearFrame();
    spark->display3(spark);
    EXPECT_EQ(Pixel(Frame(), 320, 240) & 0xFFFFFFu, 0u);
}

// A bolt across the view 100 ahead: one run lays 32 segments in the downward
// colour (A0, C0, E0). While the freeze byte is set, runs of the bolt and its
// segments change nothing and the picture stays the same; after it a run of
// the segments fades them by (6, 5, 4), and a segment ends on its 56th run
// (its blue 224 lowered by 4, to 0 once below 6).
TEST_F(BrakkonEffectsTest, BoltsAndSegmentsHoldStillInFreeze) {
    const VxVector from{-50.0f, 0.0f, -95.0f}, to{50.0f, 0.0f, -95.0f};
    Task* bolt = CreateThunderBolt(&from, &to, 5);
    ASSERT_NE(bolt, nullptr);
    bolt->exec(bolt);
    ASSERT_EQ(stagetest::CountLiveTasks("EffectThunderLightExecutor"), 32);
    const VxVector tip = ThunderBoltOf(bolt)->tip;
    const auto before = DrawThunder();
    int lit = 0;
    EXPECT_TRUE(modeltest::Near(CommonLineColour(before, &lit), 0xA0C0E0u, 3));
    EXPECT_GT(lit, 100);
    WorldFreeze = 2;
    for (int run = 0; run < 10; ++run) {
        bolt->exec(bolt);
        RunSegments();
    }
    EXPECT_EQ(stagetest::CountLiveTasks("EffectThunderLightExecutor"), 32);
    EXPECT_EQ(ThunderBoltOf(bolt)->life, 4);
    EXPECT_FLOAT_EQ(ThunderBoltOf(bolt)->tip.x, tip.x);
    EXPECT_EQ(DrawThunder(), before);
    WorldFreeze = 0;
    RunSegments();
    int litAfter = 0;
    EXPECT_TRUE(modeltest::Near(CommonLineColour(DrawThunder(), &litAfter), 0x9ABBDCu, 3));
    EXPECT_GT(litAfter, 100);
    Task* segment = stagetest::LiveTasks("EffectThunderLightExecutor")[0];
    int runs = 1;
    while (stagetest::TaskLive(segment) && runs < 100) {
        segment->exec(segment);
        ++runs;
    }
    EXPECT_EQ(runs, 56);
}

// A bolt that reaches its target (10 away) fires the flash hook once, past
// the target, with (9.0, 32, 6.0), and ends on that run; one whose target is
// 1,000 away lays 32 segments on each of its 5 runs of life and on the 6th
// fires the flash at its tip and ends. Without a hook nothing fires.
TEST_F(BrakkonEffectsTest, BoltEndsAtItsTargetOrWhenItsLifeRunsOut) {
    const VxVector from{0.0f, 10.0f, 0.0f}, to{0.0f, 0.0f, 0.0f};
    Task* bolt = CreateThunderBolt(&from, &to, 5);
    bolt->exec(bolt);
    EXPECT_FALSE(stagetest::TaskLive(bolt));
    ASSERT_EQ(g_brakkonFxFlashes.size(), 1u);
    EXPECT_LT(g_brakkonFxFlashes[0].y, 0.0f);
    EXPECT_FLOAT_EQ(g_brakkonFxFlashes[0].size, 9.0f);
    EXPECT_EQ(g_brakkonFxFlashes[0].sparks, 32);
    EXPECT_FLOAT_EQ(g_brakkonFxFlashes[0].depthOffset, 6.0f);
    FreeEveryTask();
    Enter(0, kBrakkonKindDigger);
    Enter(1, kBrakkonKindBat);
    g_brakkonFxFlashes.clear();
    const VxVector far{0.0f, -1000.0f, 0.0f};
    bolt = CreateThunderBolt(&from, &far, 5);
    for (int run = 1; run <= 5; ++run) {
        bolt->exec(bolt);
        EXPECT_EQ(stagetest::CountLiveTasks("EffectThunderLightExecutor"), 32 * run);
        EXPECT_TRUE(g_brakkonFxFlashes.empty());
    }
    const VxVector tip = ThunderBoltOf(bolt)->tip;
    bolt->exec(bolt);
    EXPECT_FALSE(stagetest::TaskLive(bolt));
    ASSERT_EQ(g_brakkonFxFlashes.size(), 1u);
    EXPECT_FLOAT_EQ(g_brakkonFxFlashes[0].y, tip.y);
    CommonObjectHooks[kHookFlash] = nullptr;
    bolt = CreateThunderBolt(&from, &to, 5);
    bolt->exec(bolt);
    EXPECT_FALSE(stagetest::TaskLive(bolt));
    EXPECT_EQ(g_brakkonFxFlashes.size(), 1u);
}

// The strike: five bolts of life 5 from within 2.5 of the point 100 above the
// target (against gravity) to its head point, in the downward colour; with the
// digger's alternative as the other player, from the head up to those points
// in the upward colour. No strike on a player number that is not 0 or 1.
TEST_F(BrakkonEffectsTest, ThunderStrikeFromTheSky) {
    objects_[1].pos = {5.0f, 0.0f, 5.0f};
    brakkon_[1].player.draw.nodes[kPlayerHeadNode] = {5.0f, 8.0f, 5.0f};
    struct Case {
        int8_t attackerKind;
        uint32_t colour;
        bool upward;
    };
    for (const Case c :
         {Case{kBrakkonKindDigger, kThunderDownColour, false}, Case{kBrakkonKindDiggerAlt, kThunderUpColour, true}}) {
        SCOPED_TRACE(int(c.attackerKind));
        for (Task* t : stagetest::LiveTasks("EffectThunderExecutor")) FreeTask(t);
        brakkon_[0].player.kind = c.attackerKind;
        CreateThunderStrike(1);
        std::vector<Task*> bolts = stagetest::LiveTasks("EffectThunderExecutor");
        ASSERT_EQ(bolts.size(), 5u);
        for (Task* t : bolts) {
            const ThunderBolt* b = ThunderBoltOf(t);
            EXPECT_EQ(b->colour, c.colour);
            EXPECT_EQ(b->life, 5);
            const VxVector& sky = c.upward ? b->target : b->start;
            const VxVector& head = c.upward ? b->start : b->target;
            EXPECT_NEAR(sky.x, 5.0f, 2.5f);
            EXPECT_NEAR(sky.y, 100.0f, 2.5f);
            EXPECT_NEAR(sky.z, 5.0f, 2.5f);
            EXPECT_FLOAT_EQ(head.y, 8.0f);
        }
    }
    for (Task* t : stagetest::LiveTasks("EffectThunderExecutor")) FreeTask(t);
    CreateThunderStrike(3);
    CreateThunderStrike(-1);
    EXPECT_EQ(stagetest::CountLiveTasks("EffectThunderExecutor"), 0);
}

// The earthflame: the bat's on its 3rd run starts a generator of 11 waves
// from the bat at the victim's body point (a walker victim: its head point),
// the digger's on its 20th run the five bolts on the victim.
TEST_F(BrakkonEffectsTest, EarthflameStartsWavesAndThunder) {
    TwoPlayerMode = 1;
    struct Case {
        int8_t attackerKind;
        int8_t victimId;
        int run;
        const char* effect;
        int tasks;
    };
    for (const Case c : {Case{kBrakkonKindBat, 4, 3, "EffectBlackWaveGenerator", 1},
                         Case{kBrakkonKindBat, 6, 3, "EffectBlackWaveGenerator", 1},
                         Case{kBrakkonKindDigger, 4, 20, "EffectThunderExecutor", 5}}) {
        SCOPED_TRACE(testing::Message() << int(c.attackerKind) << " " << int(c.victimId));
        FreeEveryTask();
        Enter(0, c.attackerKind);
        Enter(1, kBrakkonKindDigger);
        PlayerWork& victim = brakkon_[1].player;
        victim.characterId = c.victimId;
        victim.draw.nodes[kPlayerBodyNode] = {1.0f, 2.0f, 3.0f};
        victim.draw.nodes[kPlayerHeadNode] = {4.0f, 5.0f, 6.0f};
        StartBrakkon2PEarthflame(&objects_[0], &brakkon_[0].player);
        std::vector<Task*> man = stagetest::LiveTasks("Brakkon2PEarthflameMan");
        ASSERT_EQ(man.size(), 1u);
        for (int run = 1; run < c.run; ++run) man[0]->exec(man[0]);
        EXPECT_EQ(stagetest::CountLiveTasks(c.effect), 0);
        man[0]->exec(man[0]);
        std::vector<Task*> made = stagetest::LiveTasks(c.effect);
        ASSERT_EQ(int(made.size()), c.tasks);
        if (c.tasks == 1) {
            const BlackWaveGeneratorRecord* g = BlackWaveGeneratorOf(made[0]);
            EXPECT_EQ(g->attacker, 0);
            EXPECT_EQ(g->target, 1);
            EXPECT_EQ(g->waves, 11);
            EXPECT_FLOAT_EQ(g->position.x, c.victimId == 6 ? 4.0f : 1.0f);
        }
        FreeTask(man[0]);
    }
}

}  // namespace
