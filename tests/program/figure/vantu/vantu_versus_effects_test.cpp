// What the hero family's two-player specials show, drawn off-screen with
// one-colour quads standing in for the effect model rows (28 blades, 504
// storming hearts, 505 kiss heart, 101 shardlances) and one-colour textures
// for the barrier list the ectoplasm reads:
// - a blade whose delay is -14 is first drawn on its 15th frame, fades in its
//   second phase and is gone on the frame its fade reaches -1;
// - the storming hearts' generator at 0.5 a frame makes one heart every
//   second frame, 60 in all, and ends; a heart rises 0.8 a frame;
// - the ectoplasm source makes 60 puffs, one a frame, none while the owner's
//   bit 14 is set; a puff is a square of half width 0.8 x size x focal / depth
//   in its colour and the texture of its kind, and none at or behind the eye;
//   its life holds while the freeze byte is set;
// - the shardlances: spear 0 moves at once, spear 11 only on its 45th run, each
//   closing on the target's current body point in 8 steps of 6 units, drawn
//   darkened by 0.5;
// - the kiss heart leaves the mouth along the facing direction and ends with
//   its owner's task;
// - the managers start them: the speed-up the ectoplasm, the wind cutter's
//   20th run the hero's blades, the rival's spears or the pink sprinter's
//   hearts at 0.72 a frame, the flash the kiss heart;
// - the sample tree's hero and rival model lists hold rows 28 and 101.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "platform/crt.h"
#include "port/vx_object.h"
#include "port/render/vertex_stream.h"
#include "port/vx_texlist.h"
#include "src/figure/vantu/vantu.h"
#include "src/figure/vantu/vantu_support.h"
#include "src/figure/vantu/vantu_versus.h"
#include "src/figure/vantu/vantu_versus_effects.h"
#include "src/kernel/game_flow.h"
#include "src/kernel/memory.h"
#include "src/kernel/sequence.h"
#include "src/kernel/stage_session.h"
#include "src/kernel/task.h"
#include "src/kernel/world_freeze.h"
#include "src/land/land.h"
#include "src/object/o_barrier.h"
#include "src/player/player.h"
#include "src/player/player_flags.h"
#include "src/player/playersub.h"
#include "src/player/score.h"
#include "tests/support/effect_scene.h"
#include "tests/support/model_scene.h"
#include "tests/support/level_tasks.h"
#include "tools/fixture/prs_compress.h"
#include "tools/fixture/sample_characters.h"
#include "tools/fixture/sample_versus_effects.h"

namespace {

// A quad node of one colour (half width 2 by default) for a model row.
struct VersusFxQuadNode {
    modeltest::ColourQuad quad;
    VxObject node{};
    VersusFxQuadNode(uint8_t r, uint8_t g, uint8_t b, float half = 2.0f) : quad(r, g, b, half, half) {
        node.model = &quad.model;
        for (float& f : node.scl) f = 1.0f;
    }
};

constexpr int kVersusFxRows[4] = {kWindCutterModelRow, kStormingHeartModelRow, kKissHeartModelRow, kShardlanceModelRow};

class VantuVersusEffectsTest : public effecttest::EffectDrawScene {
protected:
    void SetUp() override {
        EffectDrawScene::SetUp();
        if (HasFatalFailure()) return;
        InitPlayerCommon();
        for (int i = 0; i < 4; ++i) saved_[i] = CharacterModelTable[kVersusFxRows[i]].object;
        CharacterModelTable[kWindCutterModelRow].object = &blade_.node;
        CharacterModelTable[kStormingHeartModelRow].object = &heart_.node;
        CharacterModelTable[kKissHeartModelRow].object = &kiss_.node;
        CharacterModelTable[kShardlanceModelRow].object = &spear_.node;
        savedBarrier_ = BarrierTexlist;
        ResetGravity();
        TwoPlayerMode = 1;
        StageEnded = 0;
        WorldFreeze = 0;
        SessionLogicSteps = 1000;
        CurrentTamskFlashTask = nullptr;
        std::memset(SpecialReady, 0, sizeof SpecialReady);
        std::memset(SpecialCooldown, 0, sizeof SpecialCooldown);
        for (int p = 0; p < 2; ++p) Enter(p, p == 0 ? kVantuKindHero : kVantuKindRival);
    }
    void TearDown() override {
        for (int p = 0; p < 2; ++p) Leave(p);
        BarrierTexlist = savedBarrier_;
        for (int i = 0; i < 4; ++i) CharacterModelTable[kVersusFxRows[i]].object = saved_[i];
        WorldFreeze = 0;
        TwoPlayerMode = 0;
        SessionLogicSteps = 0;
        CurrentTamskFlashTask = nullptr;
        FreeAllTasks();
        FreePlayerCommon();
        SweepDeferredFree(1);
        EffectDrawScene::TearDown();
    }
    // A family member in the per-player tables with a task of the family's
    // (its destructor and record) and an empty texture list of its own.
    void Enter(int p, int8_t kind) {
        VantuWork& v = vantu_[p];
        v = {};
        v.player.playerNumber = int8_t(p);
        v.player.kind = kind;
        v.player.characterId = kind == kVantuKindRival || kind == kVantuKindDouble ? 1 : 0;
        v.player.physics = PlayerPhysicsTable[kind];
        v.texlist = &emptyList_;
        objects_[p] = {};
        objects_[p].scale = {1.0f, 1.0f, 1.0f};
        if (tasks_[p] == nullptr) tasks_[p] = CreateTask(1, &EmptyFunction, "VersusFxPlayer");
        tasks_[p]->destructor = &VantuFree;
        tasks_[p]->userWork = reinterpret_cast<TaskUserWork*>(&v);
        PlayerTasks[p] = tasks_[p];
        PlayerWorks[p] = &v.player;
        PlayerObjectWorks[p] = &objects_[p];
    }
    // The player's task goes (its record stays in the tables).
    void DropTask(int p) { stagetest::DropPlayerTask(&tasks_[p], p); }
    // Every task freed, the players' own first (their records are the test's).
    void FreeEveryTask() {
        DropTask(0);
        DropTask(1);
        FreeAllTasks();
    }
    void Leave(int p) {
        DropTask(p);
        PlayerWorks[p] = nullptr;
        PlayerObjectWorks[p] = nullptr;
    }
    std::vector<uint8_t> Draw(Task* task, bool mainPass = false) {
        ClearFrame();
        TaskCallback display = mainPass ? task->display : task->display3;
        if (display != nullptr) display(task);
        return Frame();
    }
    // The colour at a point of the plane z = 0 (5 in front of the camera).
    uint32_t At(const std::vector<uint8_t>& frame, float x, float y) const {
        int px = 0, py = 0;
        Project(x, y, &px, &py);
        return Pixel(frame, px, py) & 0xFFFFFFu;
    }
    // A blade or heart drawn square to the camera: its spin is set aside.
    std::vector<uint8_t> DrawUnspun(Task* task) {
        VersusModelEffect* e = VersusModelEffectOf(task);
        const int32_t angle = e->angle;
        e->angle = 0;
        auto frame = Draw(task);
        e->angle = angle;
        return frame;
    }

    VersusFxQuadNode blade_{0, 255, 0};
    VersusFxQuadNode heart_{255, 0, 0};
    VersusFxQuadNode kiss_{0, 0, 255};
    VersusFxQuadNode spear_{255, 255, 255};
    VxObject* saved_[4] = {};
    VxTexlist savedBarrier_{};
    VxTexlist emptyList_{};
    VantuWork vantu_[2]{};
    ObjectWork objects_[2]{};
    Task* tasks_[2] = {};
};

// A blade with delay -14: created on frame 1 and run once a frame after, it
// is first drawn on frame 15, fully (its alpha offset 1.3 and above 0 in the
// first phase); the second phase begins when the counter read reaches 20
// (run 35), its alpha falls 0.16 a run to -1 (15 runs, dimming the quad), and
// the run after that (run 51, frame 52) ends it.
TEST_F(VantuVersusEffectsTest, BladeWithDelayFourteenFirstDrawnOnFifteenthFrame) {
    vantu_[1].player.draw.nodes[kPlayerBodyNode] = {0.0f, 0.0f, 0.0f};
    CreateWindCutter(0, 1);
    std::vector<Task*> parts = stagetest::LiveTasks("EffectWindCutterExecutor");
    ASSERT_EQ(parts.size(), 10u);
    Task* blade = nullptr;
    for (Task* t : parts) {
        if (t->exec == &WindBladeExec && blade == nullptr) blade = t;
        else FreeTask(t);
    }
    ASSERT_NE(blade, nullptr);
    VersusModelEffect* b = VersusModelEffectOf(blade);
    b->counter = -14;
    b->scale = 0.9f;
    int firstDrawn = 0, frame = 1, freedOn = 0;
    bool dimmed = false;
    uint8_t lastGreen = 255;
    for (; frame <= 80; ++frame) {
        if (frame > 1) {
            blade->exec(blade);
            if (!stagetest::TaskLive(blade)) {
                freedOn = frame;
                break;
            }
        }
        const uint32_t c = At(DrawUnspun(blade), 0.0f, 0.0f);
        const uint8_t green = uint8_t(c >> 8);
        if (green > 0 && firstDrawn == 0) firstDrawn = frame;
        if (firstDrawn != 0 && green < 250) {
            EXPECT_LE(green, lastGreen) << frame;
            dimmed = dimmed || green > 10;
        }
        if (firstDrawn != 0) lastGreen = green;
    }
    EXPECT_EQ(firstDrawn, 15);
    EXPECT_TRUE(dimmed);
    EXPECT_EQ(lastGreen, 0);
    EXPECT_EQ(freedOn, 52);
}

// Six blades a sixth of a turn apart with delays 0 to -14 and scales 0.8 to
// 1.0, and four swirls a quarter turn apart, all at the target's body point;
// nothing for a player number that is not an existing player 0 or 1, and a
// blade whose attacker's task is gone draws nothing.
TEST_F(VantuVersusEffectsTest, WindCutterMakesSixBladesAndFourSwirlsAtTheTarget) {
    vantu_[1].player.draw.nodes[kPlayerBodyNode] = {1.0f, 2.0f, 3.0f};
    for (int bad : {-1, 2, 7}) {
        CreateWindCutter(0, bad);
        CreateWindCutter(bad, 1);
    }
    EXPECT_EQ(stagetest::CountLiveTasks("EffectWindCutterExecutor"), 0);
    CreateWindCutter(0, 1);
    std::vector<int32_t> blades, swirls;
    Task* any = nullptr;
    for (Task* t : stagetest::LiveTasks("EffectWindCutterExecutor")) {
        const VersusModelEffect* e = VersusModelEffectOf(t);
        EXPECT_FLOAT_EQ(e->position.x, 1.0f);
        EXPECT_FLOAT_EQ(e->position.y, 2.0f);
        EXPECT_FLOAT_EQ(e->position.z, 3.0f);
        if (t->exec == &WindBladeExec) {
            blades.push_back(e->angle);
            EXPECT_GE(e->counter, -14);
            EXPECT_LE(e->counter, 0);
            EXPECT_GE(e->scale, 0.8f);
            EXPECT_LE(e->scale, 1.0f);
            EXPECT_FLOAT_EQ(e->alpha, 1.3f);
            any = t;
        } else {
            swirls.push_back(e->angle);
            EXPECT_FLOAT_EQ(e->alpha, -0.95f);
        }
    }
    ASSERT_EQ(blades.size(), 6u);
    ASSERT_EQ(swirls.size(), 4u);
    for (size_t i = 1; i < blades.size(); ++i) EXPECT_EQ(blades[i] - blades[i - 1], 10922);
    for (size_t i = 1; i < swirls.size(); ++i) EXPECT_EQ(swirls[i] - swirls[i - 1], 16384);
    // Drawn at the target's point while its attacker's task is there.
    vantu_[1].player.draw.nodes[kPlayerBodyNode] = {0.0f, 0.0f, 0.0f};
    VersusModelEffect* e = VersusModelEffectOf(any);
    e->position = {0.0f, 0.0f, 0.0f};
    e->counter = 0;
    EXPECT_TRUE(modeltest::Near(At(DrawUnspun(any), 0.0f, 0.0f), 0x00FF00u, 12));
    DropTask(0);
    EXPECT_EQ(At(DrawUnspun(any), 0.0f, 0.0f), 0u);
}

// At 0.5 a frame the generator makes a heart on every second run (runs 2, 4,
// ..., 120), 60 in all, and ends on run 121; at 0.72 it makes
// floor(120 x 0.72) = 86.
TEST_F(VantuVersusEffectsTest, StormingHeartsAtHalfRateEverySecondFrame) {
    struct Case {
        float rate;
        int hearts;
        bool everySecond;
    };
    for (const Case c : {Case{0.5f, 60, true}, Case{0.72f, 86, false}}) {
        SCOPED_TRACE(c.rate);
        FreeEveryTask();
        for (int p = 0; p < 2; ++p) Enter(p, p == 0 ? kVantuKindSprinter : kVantuKindRival);
        Task* g = StartStormingHearts(0, 1, c.rate);
        ASSERT_NE(g, nullptr);
        EXPECT_STREQ(g->name, "EffectGeneratorStormingHeartExecutor");
        int run = 0, freedOn = 0;
        while (run < 200) {
            ++run;
            const int before = stagetest::CountLiveTasks("EffectStormingHeartExecutor");
            g->exec(g);
            const int made = stagetest::CountLiveTasks("EffectStormingHeartExecutor") - before;
            if (!stagetest::TaskLive(g)) {
                freedOn = run;
                EXPECT_EQ(made, 0);
                break;
            }
            if (c.everySecond) EXPECT_EQ(made, run % 2 == 0 ? 1 : 0) << run;
        }
        EXPECT_EQ(freedOn, 121);
        EXPECT_EQ(stagetest::CountLiveTasks("EffectStormingHeartExecutor"), c.hearts);
    }
}

// A heart whose counter is 0 rises 0.8 a run: after two runs it is drawn
// 1.6 above the point it was made at; with a negative counter it is not
// drawn at all.
TEST_F(VantuVersusEffectsTest, StormingHeartRisesFromTheTarget) {
    vantu_[1].player.draw.nodes[kPlayerBodyNode] = {0.0f, -1.0f, 0.0f};
    Task* g = StartStormingHearts(0, 1, 1.0f);
    ASSERT_NE(g, nullptr);
    g->exec(g);
    std::vector<Task*> hearts = stagetest::LiveTasks("EffectStormingHeartExecutor");
    ASSERT_EQ(hearts.size(), 1u);
    Task* h = hearts[0];
    VersusModelEffect* e = VersusModelEffectOf(h);
    EXPECT_FLOAT_EQ(e->position.y, -1.0f);
    e->counter = -1;
    EXPECT_EQ(At(DrawUnspun(h), 0.0f, -1.0f), 0u);
    e->counter = 0;
    e->scale = 0.2f;
    h->exec(h);
    h->exec(h);
    const auto frame = DrawUnspun(h);
    EXPECT_TRUE(modeltest::Near(At(frame, 0.0f, 0.6f), 0xFF0000u, 12));
    // 2 x 0.18 = 0.36 wide about 0.6: the point it started from is left.
    EXPECT_EQ(At(frame, 0.0f, -1.0f), 0u);
}

// The source makes one puff a run for 60 runs and ends on the 61st; with the
// owner's bit 14 set it ends at once, and it ends when the owner's task goes.
// Each puff lies within half the spread (scale x 6, x 15 for a walker) of the
// body point (the head point for a walker) and rises 0.1 a run against
// gravity.
TEST_F(VantuVersusEffectsTest, EctoplasmSourceMakesSixtyPuffs) {
    struct Case {
        const char* what;
        uint16_t status;
        int8_t characterId;
        float scale;
        int puffs;
        int freedOn;
    };
    const Case cases[] = {{"hero", 0, 0, 1.0f, 60, 61},
                          {"walker at scale 2", 0, 6, 2.0f, 60, 61},
                          {"bit 14 set", kPlayerStatusMissed, 0, 1.0f, 0, 1}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        FreeEveryTask();
        Enter(0, kVantuKindHero);
        Enter(1, kVantuKindRival);
        PlayerWork& w = vantu_[0].player;
        w.status = c.status;
        w.characterId = c.characterId;
        w.draw.nodes[kPlayerBodyNode] = {10.0f, 0.0f, 0.0f};
        w.draw.nodes[kPlayerHeadNode] = {0.0f, 20.0f, 0.0f};
        objects_[0].scale = {c.scale, c.scale, c.scale};
        Task* source = StartEctoplasm(0);
        ASSERT_NE(source, nullptr);
        EXPECT_EQ(source->name, std::string("PlayerEffectEctoplasmExecutor"));
        int run = 0, freedOn = 0;
        while (run < 100) {
            ++run;
            source->exec(source);
            if (!stagetest::TaskLive(source)) {
                freedOn = run;
                break;
            }
            EXPECT_EQ(stagetest::CountLiveTasks("EffectEctoplasmExecutor"), run);
        }
        EXPECT_EQ(freedOn, c.freedOn);
        const std::vector<Task*> puffs = stagetest::LiveTasks("EffectEctoplasmExecutor");
        EXPECT_EQ(int(puffs.size()), c.puffs);
        const bool walker = c.characterId == 6;
        const VxVector centre = walker ? w.draw.nodes[kPlayerHeadNode] : w.draw.nodes[kPlayerBodyNode];
        const float half = c.scale * (walker ? 15.0f : 6.0f) * 0.5f;
        for (Task* t : puffs) {
            const EctoplasmPuff* p = EctoplasmPuffOf(t);
            EXPECT_LE(std::fabs(p->position.x - centre.x), half);
            EXPECT_LE(std::fabs(p->position.y - centre.y), half);
            EXPECT_LE(std::fabs(p->position.z - centre.z), half);
            EXPECT_FLOAT_EQ(p->velocity.y, 0.1f);
            EXPECT_EQ(p->life, 30);
        }
    }
    // The owner's task gone: the source ends on its next run, making nothing.
    Task* source = StartEctoplasm(0);
    ASSERT_NE(source, nullptr);
    const int before = stagetest::CountLiveTasks("EffectEctoplasmExecutor");
    DropTask(0);
    source->exec(source);
    EXPECT_FALSE(stagetest::TaskLive(source));
    EXPECT_EQ(stagetest::CountLiveTasks("EffectEctoplasmExecutor"), before);
}

// A puff 20 in front of the eye is a square of half width 0.8 x 2 x 554.26
// / 20 = 44.3 pixels (the focal length of the 60-degree view over 640
// columns) about the centre, in its colour (0.5, 0.6, 0.7) times the texture
// of its kind, added onto black; the colour fades by 0.98 a run. At the eye
// (depth 0) and behind it nothing is drawn: no vertex is even written.
TEST_F(VantuVersusEffectsTest, EctoplasmPuffDrawnAsSquareInFrontOfTheEyeOnly) {
    std::vector<effecttest::SolidTexture> textures;
    for (int i = 0; i < 18; ++i) {
        const uint32_t colour = i == 17 ? 0xFFFFFFFFu : i == 7 ? 0xFFFF0000u : 0xFF000000u;
        textures.push_back({"barrier" + std::to_string(i), colour});
    }
    LoadEffectPack("versus_barrier", textures, 1200);
    BarrierTexlist = list_;
    const VxVector rise{0.0f, 0.0f, 0.0f};
    const VxVector at{0.0f, 0.0f, -15.0f};
    Task* puff = CreateEctoplasmPuff(&rise, &at);
    ASSERT_NE(puff, nullptr);
    auto frame = Draw(puff);
    EXPECT_TRUE(modeltest::Near(Pixel(frame, 320, 240) & 0xFFFFFFu, 0x7F99B2u, 3));
    EXPECT_TRUE(modeltest::Near(Pixel(frame, 320 + 41, 240 + 41) & 0xFFFFFFu, 0x7F99B2u, 3));
    EXPECT_EQ(Pixel(frame, 320 + 48, 240) & 0xFFFFFFu, 0u);
    EXPECT_EQ(Pixel(frame, 320, 240 - 48) & 0xFFFFFFu, 0u);
    // Kind 1 takes barria_n08 (here red).
    EctoplasmPuffOf(puff)->kind = 1;
    EXPECT_TRUE(modeltest::Near(Pixel(Draw(puff), 320, 240) & 0xFFFFFFu, 0x7F0000u, 3));
    EctoplasmPuffOf(puff)->kind = 0;
    // Ten runs fade the colour by 0.98^10.
    for (int i = 0; i < 10; ++i) puff->exec(puff);
    const double k = std::pow(0.98, 10);
    const uint32_t faded = uint32_t(0.5 * k * 255) << 16 | uint32_t(0.6 * k * 255) << 8 | uint32_t(0.7 * k * 255);
    EXPECT_TRUE(modeltest::Near(Pixel(Draw(puff), 320, 240) & 0xFFFFFFu, faded, 3));
    for (float z : {5.0f, 5.5f, 40.0f}) {
        SCOPED_TRACE(z);
        EctoplasmPuffOf(puff)->position = {0.0f, 0.0f, z};
        ClearFrame();
        puff->display3(puff);
        EXPECT_EQ(vxStream.cursor, 0);  // no vertex handed on
        frame = Frame();
        int lit = 0;
        for (int y = 0; y < 480; y += 4)
            for (int x = 0; x < 640; x += 4) lit += (Pixel(frame, x, y) & 0xFFFFFFu) != 0;
        EXPECT_EQ(lit, 0);
    }
}

// A puff lives 31 runs (its life of 30 read and lowered); while the freeze
// byte is set its life holds, though it still rises.
TEST_F(VantuVersusEffectsTest, EctoplasmPuffLifeHoldsInFreeze) {
    const VxVector rise{0.0f, 0.1f, 0.0f};
    const VxVector at{0.0f, 0.0f, 0.0f};
    Task* puff = CreateEctoplasmPuff(&rise, &at);
    ASSERT_NE(puff, nullptr);
    WorldFreeze = 2;
    for (int i = 0; i < 50; ++i) puff->exec(puff);
    ASSERT_TRUE(stagetest::TaskLive(puff));
    EXPECT_EQ(EctoplasmPuffOf(puff)->life, 30);
    EXPECT_NEAR(EctoplasmPuffOf(puff)->position.y, 5.0f, 1e-3f);
    WorldFreeze = 0;
    int runs = 0;
    while (stagetest::TaskLive(puff) && runs < 100) {
        puff->exec(puff);
        ++runs;
    }
    EXPECT_EQ(runs, 31);
}

// Twelve spears a twelfth of a turn apart, each 48 out along its own step of
// length 6: spear 0 (delay 0) moves on its first run, spear 11 (delay -45)
// keeps still for 44 runs and moves on the 45th; each sits at the target's
// current body point after its 8 steps.
TEST_F(VantuVersusEffectsTest, ShardlanceZeroMovesAtOnceElevenAfterFortyFive) {
    vantu_[0].player.kind = kVantuKindRival;
    vantu_[0].player.characterId = 1;
    vantu_[1].player.draw.nodes[kPlayerBodyNode] = {0.0f, 0.0f, 0.0f};
    CreateShardlances(0, 1);
    std::vector<Task*> spears = stagetest::LiveTasks("EffectShardlanceExecutor");
    ASSERT_EQ(spears.size(), 12u);
    Task* first = nullptr;
    Task* last = nullptr;
    std::vector<int32_t> headings;
    for (Task* t : spears) {
        const ShardlanceRecord* s = ShardlanceOf(t);
        const float step = std::sqrt(s->step.x * s->step.x + s->step.y * s->step.y + s->step.z * s->step.z);
        EXPECT_NEAR(step, 6.0f, 1e-4f);
        EXPECT_NEAR(s->position.x, -8.0f * s->step.x, 1e-3f);
        EXPECT_NEAR(s->position.z, -8.0f * s->step.z, 1e-3f);
        headings.push_back(s->angles[1]);
        if (s->counter == 0) first = t;
        if (s->counter == -45) last = t;
    }
    for (size_t i = 1; i < headings.size(); ++i) EXPECT_EQ(headings[i] - headings[i - 1], 5461);
    ASSERT_NE(first, nullptr);
    ASSERT_NE(last, nullptr);
    const VxVector start0 = ShardlanceOf(first)->position;
    first->exec(first);
    EXPECT_GT(std::fabs(ShardlanceOf(first)->position.x - start0.x) +
                  std::fabs(ShardlanceOf(first)->position.y - start0.y) +
                  std::fabs(ShardlanceOf(first)->position.z - start0.z),
              5.0f);
    const VxVector start11 = ShardlanceOf(last)->position;
    for (int run = 1; run <= 44; ++run) last->exec(last);
    EXPECT_FLOAT_EQ(ShardlanceOf(last)->position.x, start11.x);
    EXPECT_FLOAT_EQ(ShardlanceOf(last)->position.y, start11.y);
    EXPECT_FLOAT_EQ(ShardlanceOf(last)->position.z, start11.z);
    // The target moves: the spear closes on where it is now.
    vantu_[1].player.draw.nodes[kPlayerBodyNode] = {3.0f, 1.0f, -2.0f};
    last->exec(last);
    EXPECT_GT(std::fabs(ShardlanceOf(last)->position.y - start11.y) +
                  std::fabs(ShardlanceOf(last)->position.x - start11.x) +
                  std::fabs(ShardlanceOf(last)->position.z - start11.z),
              1.0f);
    for (int run = 0; run < 7; ++run) last->exec(last);
    EXPECT_NEAR(ShardlanceOf(last)->position.x, 3.0f, 1e-3f);
    EXPECT_NEAR(ShardlanceOf(last)->position.y, 1.0f, 1e-3f);
    EXPECT_NEAR(ShardlanceOf(last)->position.z, -2.0f, 1e-3f);
}

// A spear is drawn in the main pass once its counter is 0 or more, its white
// quad darkened by the colour offset -0.5 to grey; in its second phase its
// alpha falls 0.16 a run and it ends at -1 (7 runs after the phase began).
TEST_F(VantuVersusEffectsTest, ShardlanceDrawnDarkenedAndFades) {
    CreateShardlances(0, 1);
    Task* spear = stagetest::LiveTasks("EffectShardlanceExecutor")[0];
    ShardlanceRecord* s = ShardlanceOf(spear);
    s->position = {0.0f, 0.0f, 0.0f};
    s->angles[0] = s->angles[1] = 0;
    s->counter = -1;
    EXPECT_EQ(At(Draw(spear, true), 0.0f, 0.0f), 0u);
    s->counter = 0;
    EXPECT_TRUE(modeltest::Near(At(Draw(spear, true), 0.0f, 0.0f), 0x7F7F7Fu, 3));
    s->counter = 24;
    spear->exec(spear);  // the value read exceeds 23: the fade begins
    EXPECT_EQ(s->counter, 0);
    int runs = 0;
    while (stagetest::TaskLive(spear) && runs < 30) {
        spear->exec(spear);
        ++runs;
    }
    EXPECT_EQ(runs, 7);
}

// The kiss heart starts 0.2 along the facing direction from the mouth with
// velocity 0.1 x facing + 0.05 up and counter -8: it moves first on its 8th
// run (by that velocity, its upward part lowered by 0.002), and it ends with
// its owner's task. Drawn at a quarter of the model's size.
TEST_F(VantuVersusEffectsTest, KissHeartLeavesTheMouth) {
    Enter(0, kVantuKindSprinter);
    PlayerWork& w = vantu_[0].player;
    w.draw.nodes[5] = {0.0f, 0.0f, 0.0f};
    w.draw.nodes[14] = {1.0f, 0.0f, 0.0f};
    Task* kiss = CreateKissHeart(0);
    ASSERT_NE(kiss, nullptr);
    EXPECT_STREQ(kiss->name, "EffectKissHeartExecutor");
    VersusModelEffect* k = VersusModelEffectOf(kiss);
    EXPECT_FLOAT_EQ(k->position.x, 0.2f);
    EXPECT_FLOAT_EQ(k->velocity.x, 0.1f);
    EXPECT_FLOAT_EQ(k->velocity.y, 0.05f);
    for (int run = 1; run <= 7; ++run) kiss->exec(kiss);
    EXPECT_FLOAT_EQ(k->position.x, 0.2f);
    kiss->exec(kiss);
    EXPECT_NEAR(k->position.x, 0.3f, 1e-6f);
    EXPECT_NEAR(k->position.y, 0.048f, 1e-6f);
    // The quad of half width 2 at a quarter: 0.5 about the heart.
    k->angle = 0;
    k->position = {0.0f, 0.0f, 0.0f};
    const auto frame = Draw(kiss);
    EXPECT_TRUE(modeltest::Near(At(frame, 0.4f, 0.0f), 0x0000FFu, 12));
    EXPECT_EQ(At(frame, 0.6f, 0.0f), 0u);
    DropTask(0);
    kiss->exec(kiss);
    EXPECT_FALSE(stagetest::TaskLive(kiss));
}

// The managers start the effects: the speed-up the ectoplasm source of its
// player; the wind cutter on its 20th run the hero's ten blade and swirl
// tasks, the rival's twelve spears or the pink sprinter's heart generator
// (0.72 a frame) on the victim; the flash the kiss heart.
TEST_F(VantuVersusEffectsTest, ManagersStartTheEffects) {
    vantu_[1].player.draw.nodes[kPlayerBodyNode] = {0.0f, 0.0f, 0.0f};
    StartVantu2PSpeedUp(&vantu_[0].player, &objects_[0]);
    EXPECT_EQ(stagetest::CountLiveTasks("PlayerEffectEctoplasmExecutor"), 1);
    struct Case {
        int8_t kind;
        const char* effect;
        int tasks;
    };
    for (const Case c :
         {Case{kVantuKindHero, "EffectWindCutterExecutor", 10}, Case{kVantuKindRival, "EffectShardlanceExecutor", 12},
          Case{kVantuKindSprinter, "EffectGeneratorStormingHeartExecutor", 1}}) {
        SCOPED_TRACE(c.effect);
        Enter(0, c.kind);
        StartVantu2PWindCutter(&vantu_[0].player);
        std::vector<Task*> man = stagetest::LiveTasks("Vantu2PWindCutterMan");
        ASSERT_EQ(man.size(), 1u);
        for (int run = 1; run <= 19; ++run) man[0]->exec(man[0]);
        EXPECT_EQ(stagetest::CountLiveTasks(c.effect), 0);
        man[0]->exec(man[0]);
        EXPECT_EQ(stagetest::CountLiveTasks(c.effect), c.tasks);
        FreeTask(man[0]);
        for (Task* t : stagetest::LiveTasks(c.effect)) FreeTask(t);
    }
    Enter(0, kVantuKindSprinter);
    StartTamsk2PTamskFlash(&vantu_[0].player);
    EXPECT_EQ(stagetest::CountLiveTasks("EffectKissHeartExecutor"), 1);
}

// The sample tree's model lists hold the effects' own models: the hero's row
// 28 draws the blade in its colour, the rival's row 101 the spear in its
// colour darkened by the offset -0.5 on each channel.
TEST_F(VantuVersusEffectsTest, SampleModelListsHoldTheBladeAndTheSpear) {
    // A list fills only empty rows.
    for (int row : kVersusFxRows) CharacterModelTable[row].object = nullptr;
    tree_ = std::make_unique<testtree::ResourceTree>();
    tree_->WriteData("vantumdl.prs", PrsCompress(fixture::VantuModelList(fixture::kVantuBodyColours)));
    tree_->WriteData("morvekmdl.prs", PrsCompress(fixture::RivalModelList()));
    void* hero = LoadCharacterModelList("VANTUMDL.PRS");
    void* rival = LoadCharacterModelList("MORVEKMDL.PRS");
    ASSERT_NE(hero, nullptr);
    ASSERT_NE(rival, nullptr);
    ASSERT_NE(CharacterModelTable[kWindCutterModelRow].object, nullptr);
    ASSERT_NE(CharacterModelTable[kShardlanceModelRow].object, nullptr);
    auto shows = [&](const std::vector<uint8_t>& frame, uint32_t colour) {
        for (int y = 0; y < 480; y += 2)
            for (int x = 0; x < 640; x += 2)
                if (modeltest::Near(Pixel(frame, x, y) & 0xFFFFFFu, colour, 4)) return true;
        return false;
    };
    const uint8_t* b = fixture::kVersusBladeColour;
    const uint32_t blade = uint32_t(b[0]) << 16 | uint32_t(b[1]) << 8 | b[2];
    CreateWindCutter(0, 1);
    Task* cutter = stagetest::LiveTasks("EffectWindCutterExecutor")[0];
    VersusModelEffect* e = VersusModelEffectOf(cutter);
    e->position = {0.0f, 0.0f, -40.0f};
    e->counter = 0;
    EXPECT_TRUE(shows(DrawUnspun(cutter), blade));
    CreateShardlances(0, 1);
    Task* spear = stagetest::LiveTasks("EffectShardlanceExecutor")[0];
    ShardlanceRecord* s = ShardlanceOf(spear);
    s->position = {0.0f, 0.0f, -40.0f};
    s->angles[0] = s->angles[1] = 0;
    s->counter = 0;
    const uint8_t* c = fixture::kVersusSpearColour;
    auto dark = [](uint8_t v) { return uint32_t(std::lround((v / 255.0 - 0.5) * 255.0)); };
    const uint32_t spearColour = dark(c[0]) << 16 | dark(c[1]) << 8 | dark(c[2]);
    EXPECT_TRUE(shows(Draw(spear, true), spearColour));
    ReleaseCharacterModelList(rival);
    ReleaseCharacterModelList(hero);
}

}  // namespace
