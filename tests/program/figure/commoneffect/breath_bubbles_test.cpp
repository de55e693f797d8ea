// Breath bubbles over generated land with water, breathed by a scripted hero
// (a stand-in character record whose head rows the test sets and whose water
// state the land's probe gives, as the character's physics takes it): the
// surface over the mouth that lets bubbles come, the bubbles that rise and
// burst at the surface they were born under, the head sphere's push (never
// downward), the rows the first player's character picks for every owner, the
// loaders that start the task, the owners that end it; and the sprites drawn
// off-screen: rising from the mouth, as large as their radius, squashed by
// their shape and turned by their angle, added to what lies below.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <memory>
#include <vector>

#include "platform/crt.h"
#include "port/render/render_types.h"
#include "port/render/vertex_stream.h"
#include "port/vx_state.h"
#include "port/vx_texlist.h"
#include "src/figure/brakkon/brakkon.h"
#include "src/figure/commoneffect/breath_bubbles.h"
#include "src/figure/ferrin/ferrin.h"
#include "src/figure/grimbolt/grimbolt.h"
#include "src/figure/vantu/vantu.h"
#include "src/figure/walker/walker_work.h"
#include "src/kernel/game_flow.h"
#include "src/kernel/memory.h"
#include "src/land/land.h"
#include "src/land/land_ground.h"
#include "src/object/o_barrier.h"
#include "src/player/player.h"
#include "support/land_scene.h"
#include "tests/support/level_tasks.h"
#include "tests/support/effect_scene.h"
#include "tests/support/model_scene.h"

namespace {

using landtest::Entry;
using landtest::FlatQuad;

// The land: a floor at y = 0 over x -300..300 (z -100..100); a pool whose
// surface is at y = 100 over x -300..-100, a deeper one with its surface at
// y = 510 over x -100..100; dry land over x 100..300.
constexpr float kBreathPoolSurface = 100.0f, kBreathDeepSurface = 510.0f;
constexpr float kBreathPoolX = -200.0f, kBreathDeepX = 0.0f, kBreathDryX = 200.0f;
constexpr uint32_t kBreathWater = 0x2;  // the water bit of the probe's word above

fixture::LandTableSpec BreathWaterLand() {
    fixture::LandTableSpec t;
    t.models = {FlatQuad(-300, 300, -100, 100, 0), FlatQuad(-300, -100, -100, 100, kBreathPoolSurface),
                FlatQuad(-100, 100, -100, 100, kBreathDeepSurface)};
    t.entries = {Entry({0, 0, 0}, 350, kLandSolid, 0), Entry({-200, kBreathPoolSurface, 0}, 150, kBreathWater, 1),
                 Entry({0, kBreathDeepSurface, 0}, 150, kBreathWater, 2)};
    t.visibleCount = 0;
    return t;
}

// The head rows the stand-in's display would record, from its position: the
// mouth 1 ahead of and 10 above it, the head point 12 above, the head
// direction up and the facing direction +x (neither of unit length).
constexpr VxVector kBreathMouthOffset{1.0f, 10.0f, 0.0f};
constexpr VxVector kBreathHeadOffset{0.0f, 12.0f, 0.0f};
constexpr VxVector kBreathHeadDirection{0.0f, 3.0f, 0.0f};
constexpr VxVector kBreathFacing{2.0f, 0.0f, 0.0f};

struct BreathHero {
    ObjectWork object{};
    PlayerWork work{};
    PlayerVelocityWork velocity{};
    void Install(int player, int8_t characterId) {
        work.playerNumber = int8_t(player);
        work.characterId = characterId;
        PlayerObjectWorks[player] = &object;
        PlayerWorks[player] = &work;
        PlayerVelocityWorks[player] = &velocity;
    }
    // The position, the head rows, and the water state the land gives there.
    void Place(float x, float y, float z) {
        object.pos = {x, y, z};
        VxVector* nodes = work.draw.nodes;
        nodes[kBreathBubbleMouthPoint] = {x + kBreathMouthOffset.x, y + kBreathMouthOffset.y, z + kBreathMouthOffset.z};
        nodes[kBreathBubbleHeadPoint] = {x + kBreathHeadOffset.x, y + kBreathHeadOffset.y, z + kBreathHeadOffset.z};
        nodes[kBreathBubbleHeadDirection] = kBreathHeadDirection;
        nodes[kBreathBubbleFacing] = kBreathFacing;
        LandCollectNear(x, y, z, 1000.0f);
        ProbeFloorAndCeilingAt(&object.pos, &work.probes[0]);
    }
    VxVector Mouth() const { return work.draw.nodes[kBreathBubbleMouthPoint]; }
};

std::vector<const BreathBubble*> BreathList(Task* task) {
    std::vector<const BreathBubble*> out;
    const BreathBubbleList* list = BreathBubbleListOf(task);
    for (const BreathBubble* b = list != nullptr ? list->head : nullptr; b != nullptr; b = b->next) out.push_back(b);
    return out;
}

// The task of `player`, set up by its first exec.
Task* StartBreathing(int player) {
    Task* task = CreateBreathBubbles(player);
    if (task != nullptr) task->exec(task);
    return task;
}

// The owner breathes hard (its next action 27) with the burst flag set: a
// bubble every frame while the water lets one come.
void BreatheHard(Task* task, BreathHero* hero) {
    task->objectWork->kind = 1;
    task->objectWork->spare = uint16_t(kBreathBubbleBurstFrames);
    hero->object.nextAction = kBreathBubbleBurstAction;
}

// A bubble put into the task's list by hand.
BreathBubble* InjectBreathBubble(Task* task, VxVector at, float radius, float shape, int16_t angle) {
    auto* b = static_cast<BreathBubble*>(AllocTagged(sizeof(BreathBubble), "breath_bubbles_test", 1));
    if (b == nullptr) return nullptr;
    std::memset(b, 0, sizeof *b);
    b->surface = 1000.0f;
    b->position = at;
    b->radius = radius;
    b->maximumRadius = 2.0f * radius;
    b->shape = shape;
    b->angle = angle;
    BreathBubbleList* list = BreathBubbleListOf(task);
    b->next = list->head;
    if (list->head != nullptr) list->head->prev = b;
    list->head = b;
    return b;
}

class BreathBubblesTest : public landtest::LandTestBase {
protected:
    void SetUp() override {
        LandTestBase::SetUp();
        ASSERT_NE(StartScene(BreathWaterLand()), nullptr);
        CurrentStage = 10;
        TwoPlayerMode = 0;
        crt::srand(1357);
        hero_.Install(0, 0);
    }
    void TearDown() override {
        FreeAllTasks();
        SweepDeferredFree(1);
        for (int p = 0; p < kPlayerSlotCount; ++p) {
            PlayerObjectWorks[p] = nullptr;
            PlayerWorks[p] = nullptr;
            PlayerVelocityWorks[p] = nullptr;
            PlayerTasks[p] = nullptr;
        }
        TwoPlayerMode = 0;
        std::memset(AltCharacterBytes, 0, sizeof AltCharacterBytes);
        CurrentStage = 0;
        LandTestBase::TearDown();
    }
    BreathHero hero_;
};

// The rows of the Part's table: ids 2, 0, 4, 8, 5 in that order, three
// each; none for the rival (1), the scientist (3) or the walkers.
TEST_F(BreathBubblesTest, TheTableHoldsThreeRowsForEachOfFiveIds) {
    const int32_t ids[] = {2, 0, 4, 8, 5};
    for (int i = 0; i < kBreathBubbleIdCount; ++i) {
        SCOPED_TRACE(ids[i]);
        EXPECT_EQ(BreathBubbleRowsOf(ids[i]), &BreathBubbleTuning[3 * i]);
        for (int s = 0; s < 3; ++s) {
            const BreathBubbleTuningRow& row = BreathBubbleTuning[3 * i + s];
            EXPECT_EQ(row.characterId, ids[i]);
            EXPECT_FLOAT_EQ(row.mouthLead, 2.0f);
            EXPECT_FLOAT_EQ(row.damping, 0.961f);
            EXPECT_FLOAT_EQ(row.buoyancy, 0.015f);
            EXPECT_FLOAT_EQ(row.spinRange, 8.0f);
            EXPECT_FLOAT_EQ(row.wobbleChance, 0.3f);
            EXPECT_FLOAT_EQ(row.wobbleSize, 0.12f);
        }
    }
    for (int32_t id : {1, 3, 6, 7, -1}) EXPECT_EQ(BreathBubbleRowsOf(id), nullptr) << id;
    // Rows whose values differ: (id, state) push-out, largest and smallest
    // maximum radius, shape spread, velocity spread, chance, growth.
    struct Row {
        int32_t id, state;
        float values[7];
    } const rows[] = {
        {2, 0, {0.1f, 0.4f, 0.2f, 0.3f, 0.05f, 0.1f, 0.08f}},  {2, 1, {0.15f, 1.0f, 0.3f, 0.3f, 0.15f, 0.9f, 0.08f}},
        {2, 2, {0.15f, 0.4f, 0.2f, 0.3f, 0.15f, 0.4f, 0.08f}}, {0, 0, {0.09f, 0.4f, 0.2f, 0.3f, 0.03f, 0.1f, 0.1f}},
        {5, 0, {0.09f, 0.4f, 0.2f, 0.3f, 0.03f, 0.1f, 0.1f}},  {4, 2, {0.15f, 0.4f, 0.2f, 0.3f, 0.15f, 0.4f, 0.1f}},
        {8, 0, {0.05f, 0.3f, 0.15f, 0.3f, 0.05f, 0.1f, 0.1f}}, {8, 1, {0.1f, 1.0f, 0.3f, 0.3f, 0.15f, 0.9f, 0.1f}},
        {8, 2, {0.1f, 0.3f, 0.1f, 0.3f, 0.15f, 0.3f, 0.1f}},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(::testing::Message() << r.id << "/" << r.state);
        const BreathBubbleTuningRow& row = BreathBubbleRowsOf(r.id)[r.state];
        const float got[7] = {row.pushOut,        row.largestRadius, row.smallestRadius, row.shapeSpread,
                              row.velocitySpread, row.releaseChance, row.growth};
        for (int k = 0; k < 7; ++k) EXPECT_FLOAT_EQ(got[k], r.values[k]) << k;
    }
}

// A bubble every frame of hard breathing while the mouth is under water with
// the surface less than 500 above it; none with the surface 500 or more above,
// with the mouth above the surface, or out of the water. Each is born at the
// surface over the mouth then.
TEST_F(BreathBubblesTest, BubblesComeOnlyWithTheSurfaceLessThan500AboveTheMouth) {
    struct Case {
        const char* what;
        float x, y;
        int bubbles;
        float surface;
    } const cases[] = {
        {"90 below the pool's surface", kBreathPoolX, 0.0f, 10, kBreathPoolSurface},
        {"499 below the deep surface", kBreathDeepX, 1.0f, 10, kBreathDeepSurface},
        {"500 below the deep surface", kBreathDeepX, 0.0f, 0, 0.0f},
        {"790 below the deep surface", kBreathDeepX, -290.0f, 0, 0.0f},
        {"the mouth above the pool's surface", kBreathPoolX, 95.0f, 0, 0.0f},
        {"out of the water", kBreathDryX, 0.0f, 0, 0.0f},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Task* task = StartBreathing(0);
        ASSERT_NE(task, nullptr);
        hero_.Place(c.x, c.y, 0.0f);
        BreatheHard(task, &hero_);
        for (int frame = 0; frame < 10; ++frame) {
            hero_.Place(c.x, c.y, 0.0f);
            task->exec(task);
        }
        const std::vector<const BreathBubble*> bubbles = BreathList(task);
        EXPECT_EQ(int(bubbles.size()), c.bubbles);
        for (const BreathBubble* b : bubbles) EXPECT_FLOAT_EQ(b->surface, c.surface);
        FreeTask(task);
        SweepDeferredFree(1);
    }
}

// Bubbles made in the pool, then the owner swims into the deep pool (where
// none come) or climbs out: those alive go on rising, never reach above the
// pool's surface (their radius cut to touch it) and burst there, one after
// another, until none is left.
TEST_F(BreathBubblesTest, LiveBubblesRiseAndBurstAtTheSurfaceTheyWereBornUnder) {
    struct Case {
        const char* what;
        float x, y;
    } const cases[] = {{"into the deep pool", kBreathDeepX, -100.0f}, {"out of the water", kBreathDryX, 0.0f}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Task* task = StartBreathing(0);
        ASSERT_NE(task, nullptr);
        BreatheHard(task, &hero_);
        for (int frame = 0; frame < 30; ++frame) {
            hero_.Place(kBreathPoolX, 0.0f, 0.0f);
            task->exec(task);
        }
        ASSERT_EQ(BreathList(task).size(), 30u);
        size_t before = 30;
        float highest = -1.0f;
        int frames = 0;
        for (; frames < 2000 && before > 0; ++frames) {
            hero_.Place(c.x, c.y, 0.0f);
            task->exec(task);
            const std::vector<const BreathBubble*> bubbles = BreathList(task);
            ASSERT_LE(bubbles.size(), before);
            before = bubbles.size();
            for (const BreathBubble* b : bubbles) {
                ASSERT_FLOAT_EQ(b->surface, kBreathPoolSurface);
                ASSERT_LT(b->position.y, kBreathPoolSurface);
                ASSERT_LE(b->position.y + b->radius, kBreathPoolSurface + 1e-3f);
                highest = std::fmax(highest, b->position.y);
            }
        }
        EXPECT_EQ(before, 0u);
        EXPECT_GT(highest, kBreathPoolSurface - 1.0f);
        EXPECT_GT(frames, 100);  // they rose the 90 units, not burst at once
        FreeTask(task);
        SweepDeferredFree(1);
    }
}

// The head sphere goes through the mouth; its centre lies twice as far from
// the mouth as the point 2 ahead of the head point along the head direction.
// A bubble inside it is pushed out to 0.1 beyond the sphere and its own radius
// along the line from the centre, but never down: below the centre only the
// sideways part of the push is kept. Outside, or at the very centre, nothing.
TEST_F(BreathBubblesTest, TheHeadSpherePushesBubblesOutUpOrSidewaysNeverDown) {
    hero_.Place(kBreathDryX, 0.0f, 0.0f);  // no water: no new bubble
    const VxVector a = hero_.Mouth();
    const VxVector b{kBreathDryX + kBreathHeadOffset.x, kBreathHeadOffset.y + 2.0f, kBreathHeadOffset.z};
    const VxVector d{2.0f * (b.x - a.x), 2.0f * (b.y - a.y), 2.0f * (b.z - a.z)};
    const VxVector centre{a.x + d.x, a.y + d.y, a.z + d.z};
    const float radius = std::sqrt(d.x * d.x + d.y * d.y + d.z * d.z);
    constexpr float kRadius = 0.2f;
    const float out = radius + kRadius + 0.1f;
    struct Case {
        const char* what;
        VxVector offset, expected;  // from the centre, before and after
    } const cases[] = {
        {"below the centre", {3.0f, -4.0f, 0.0f}, {0.6f * out, -4.0f, 0.0f}},
        {"above the centre", {0.0f, 5.0f, 0.0f}, {0.0f, out, 0.0f}},
        {"beside the centre", {0.0f, 0.0f, -2.0f}, {0.0f, 0.0f, -out}},
        {"outside", {0.0f, radius + 1.0f, 0.0f}, {0.0f, radius + 1.0f, 0.0f}},
        {"at the centre", {0.0f, 0.0f, 0.05f}, {0.0f, 0.0f, 0.05f}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Task* task = StartBreathing(0);
        ASSERT_NE(task, nullptr);
        BreathBubble* bubble = InjectBreathBubble(
            task, {centre.x + c.offset.x, centre.y + c.offset.y, centre.z + c.offset.z}, kRadius, 1.0f, 0);
        ASSERT_NE(bubble, nullptr);
        hero_.Place(kBreathDryX, 0.0f, 0.0f);
        task->exec(task);
        ASSERT_EQ(BreathList(task).size(), 1u);
        EXPECT_NEAR(bubble->position.x, centre.x + c.expected.x, 1e-3f);
        EXPECT_NEAR(bubble->position.y, centre.y + c.expected.y, 1e-3f);
        EXPECT_NEAR(bubble->position.z, centre.z + c.expected.z, 1e-3f);
        FreeTask(task);
        SweepDeferredFree(1);
    }
}

// The first player's character picks the rows for both players' bubbles: a
// new bubble's radius starts at a tenth of its maximum and grows by the row's
// growth on its first frame (0.1 for the hero's and the digger family's rows,
// 0.08 for the fox's); with the rival as player 0, an id the table lacks,
// nobody breathes bubbles.
TEST_F(BreathBubblesTest, TheFirstPlayersCharacterPicksTheRowsForEveryOwner) {
    struct Case {
        const char* what;
        int8_t first, second;  // character ids (-1: no player 1)
        int owner;
        float growth;  // 0: no bubbles
    } const cases[] = {
        {"the hero alone", 0, -1, 0, 0.1f},
        {"the rival as player 0", 1, -1, 0, 0.0f},
        {"the rival as player 0, the hero's bubbles", 1, 0, 1, 0.0f},
        {"the hero as player 0, the rival's bubbles", 0, 1, 1, 0.1f},
        {"the fox as player 0, the hero's bubbles", 2, 0, 1, 0.08f},
        {"the bat as player 0", 5, -1, 0, 0.1f},
    };
    BreathHero second;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        hero_.Install(0, c.first);
        PlayerObjectWorks[1] = nullptr;
        PlayerWorks[1] = nullptr;
        PlayerVelocityWorks[1] = nullptr;
        if (c.second >= 0) second.Install(1, c.second);
        BreathHero& owner = c.owner == 0 ? hero_ : second;
        Task* task = StartBreathing(c.owner);
        ASSERT_NE(task, nullptr);
        BreatheHard(task, &owner);
        for (int frame = 0; frame < (c.growth > 0.0f ? 1 : 10); ++frame) {
            hero_.Place(kBreathPoolX, 0.0f, -50.0f);
            if (c.second >= 0) second.Place(kBreathPoolX, 0.0f, 50.0f);
            task->exec(task);
        }
        const std::vector<const BreathBubble*> bubbles = BreathList(task);
        if (c.growth == 0.0f) {
            EXPECT_TRUE(bubbles.empty());
        } else {
            ASSERT_EQ(bubbles.size(), 1u);
            // The hard breathing's rows: maximum radius 0.3 to 1.0.
            EXPECT_GE(bubbles[0]->maximumRadius, 0.3f);
            EXPECT_LE(bubbles[0]->maximumRadius, 1.0f);
            EXPECT_NEAR(bubbles[0]->radius - 0.1f * bubbles[0]->maximumRadius, c.growth, 1e-5f);
        }
        FreeTask(task);
        SweepDeferredFree(1);
    }
}

// The state follows the owner's next action: 27 breathes harder, 1 during a
// burst and 2 after it; anything else is 0. A motion that starts (its frame
// at 1.0 or less) sets the burst flag; one further on does not.
TEST_F(BreathBubblesTest, TheStateFollowsTheOwnersNextActionAndAStartingMotionSetsTheBurst) {
    struct Case {
        const char* what;
        uint8_t nextAction;
        uint8_t flag;
        float frame;
        uint8_t state, flagAfter;
    } const cases[] = {
        {"next action 27 in a burst", 27, 1, 5.0f, 1, 1},
        {"next action 27 after a burst", 27, 0, 5.0f, 2, 0},
        {"another next action in a burst", 26, 1, 5.0f, 0, 1},
        {"a motion starting", 0, 0, 1.0f, 0, 1},
        {"a motion further on", 0, 0, 1.5f, 0, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Task* task = StartBreathing(0);
        ASSERT_NE(task, nullptr);
        task->objectWork->kind = c.flag;
        task->objectWork->spare = uint16_t(kBreathBubbleBurstFrames);
        hero_.object.nextAction = c.nextAction;
        hero_.work.motion.frame = c.frame;
        hero_.Place(kBreathDryX, 0.0f, 0.0f);
        task->exec(task);
        EXPECT_EQ(task->objectWork->action, c.state);
        EXPECT_EQ(task->objectWork->kind, c.flagAfter);
        FreeTask(task);
        SweepDeferredFree(1);
    }
}

// Only players 0 and 1 own bubbles: another number makes no task; an owner
// whose record is gone, or replaced by a later character's (the next session
// frees the players' tasks and loads them again), or a number in the record
// that names no such player, ends the task.
TEST_F(BreathBubblesTest, AnOwnerOtherThanAnExistingPlayerZeroOrOneEndsTheTask) {
    EXPECT_EQ(CreateBreathBubbles(-1), nullptr);
    EXPECT_EQ(CreateBreathBubbles(2), nullptr);
    EXPECT_EQ(stagetest::CountTasks(1, "ObjectMizuiki"), 0);
    struct Case {
        const char* what;
        int owner;
        float number;
        bool replaced;
    } const cases[] = {{"player 1 absent", 1, 1.0f, false},
                       {"player 0 replaced", 0, 0.0f, true},
                       {"number 2.0", 0, 2.0f, false},
                       {"number -1.0", 0, -1.0f, false},
                       {"number NaN", 0, NAN, false}};
    BreathHero later;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        hero_.Install(0, 0);
        Task* task = StartBreathing(c.owner);
        ASSERT_NE(task, nullptr);
        task->objectWork->scale.x = c.number;
        if (c.replaced) later.Install(0, 0);
        hero_.Place(kBreathPoolX, 0.0f, 0.0f);
        later.Place(kBreathPoolX, 0.0f, 0.0f);
        task->exec(task);
        EXPECT_EQ(stagetest::CountTasks(1, "ObjectMizuiki"), 0);
        SweepDeferredFree(1);
    }
}

// Freeing the task gives every bubble's block back.
TEST_F(BreathBubblesTest, FreeingTheTaskGivesEveryBubbleBack) {
    SweepDeferredFree(1);
    const size_t held = GameBlocksHeld();
    Task* task = StartBreathing(0);
    ASSERT_NE(task, nullptr);
    BreatheHard(task, &hero_);
    for (int frame = 0; frame < 20; ++frame) {
        hero_.Place(kBreathPoolX, 0.0f, 0.0f);
        task->exec(task);
    }
    ASSERT_EQ(BreathList(task).size(), 20u);
    EXPECT_GT(GameBlocksHeld(), held + 20);
    FreeTask(task);
    SweepDeferredFree(1);
    EXPECT_EQ(GameBlocksHeld(), held);
}

// The hero family's loaders (the hero, the pink sprinter, the rival) and the
// digger family's (the digger, the bat and their alternatives) start one task
// for their player; the robot double, the walkers, the fox pilot and the
// scientist on foot start none.
TEST_F(BreathBubblesTest, LoadersStartTheTaskForTheHeroAndDiggerFamiliesButTheRobotDouble) {
    PlayerObjectWorks[0] = nullptr;
    PlayerWorks[0] = nullptr;
    PlayerVelocityWorks[0] = nullptr;
    struct Case {
        const char* what;
        Task* (*load)(int32_t);
        uint8_t versus, alternative;
        int player, tasks;
    } const cases[] = {
        {"the hero", LoadVantu, 0, 0, 0, 1},
        {"the pink sprinter", LoadVantu, 1, 1, 1, 1},
        {"the rival", LoadKazrel, 0, 0, 0, 1},
        {"the robot double", LoadKazrel, 1, 1, 0, 0},
        {"the digger", LoadBrakkon, 0, 0, 1, 1},
        {"the digger's alternative", LoadBrakkon, 1, 1, 0, 1},
        {"the bat", LoadVelisse, 0, 0, 0, 1},
        {"the bat's alternative", LoadVelisse, 1, 1, 1, 1},
        {"the scientist's walker", LoadWalkerGrimbolt, 0, 0, 0, 0},
        {"the fox's walker", LoadWalkerFerrin, 1, 0, 1, 0},
        {"the fox pilot", LoadFerrin, 0, 0, 0, 0},
        {"the scientist", LoadGrimbolt, 0, 0, 0, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        TwoPlayerMode = c.versus;
        AltCharacterBytes[c.player] = c.alternative;
        ASSERT_NE(c.load(c.player), nullptr);
        const std::vector<Task*> tasks = stagetest::Tasks(1, "ObjectMizuiki");
        ASSERT_EQ(int(tasks.size()), c.tasks);
        for (Task* t : tasks) EXPECT_FLOAT_EQ(t->objectWork->scale.x, float(c.player));
        FreeAllTasks();
        SweepDeferredFree(1);
        AltCharacterBytes[c.player] = 0;
    }
}

// ---- Drawn off-screen

// The scene's camera at (0, 0, 5) looks down -z: a point of the plane z = 0
// lands where ModelScene::Project says. The barrier textures are loaded with
// the bubble's in its own colour, the others black.
constexpr uint32_t kBreathBubbleColour = 0xFF30A0D0u;

class BreathBubblesDrawTest : public effecttest::EffectDrawScene {
protected:
    void SetUp() override {
        EffectDrawScene::SetUp();
        if (HasFatalFailure()) return;
        tree_ = std::make_unique<testtree::ResourceTree>();
        std::vector<effecttest::SolidTexture> barrier;
        for (uint32_t i = 0; i < kBarrierTextureCount; ++i)
            barrier.push_back({kBarrierTextureNames[i], i == kBarrierTexBubble ? kBreathBubbleColour : 0xFF000000u});
        effecttest::WriteSolidPack(*tree_, kBarrierTexturePack, barrier, 97300);
        ASSERT_EQ(LoadBarrierTextures(), 1);
        InitPlayerCommon();
        crt::srand(2468);
        hero_.Install(0, 0);
    }
    void TearDown() override {
        FreeAllTasks();
        SweepDeferredFree(1);
        PlayerObjectWorks[0] = nullptr;
        PlayerWorks[0] = nullptr;
        PlayerVelocityWorks[0] = nullptr;
        FreePlayerCommon();
        ReleaseBarrierTextures();
        EffectDrawScene::TearDown();
    }
    // The mouth at (0, -1.5, 0) under a surface at y = 2.1, the head sphere
    // shrunk to the mouth (the head point 2 below it, the direction up).
    void PlaceMouth() {
        VxVector* nodes = hero_.work.draw.nodes;
        nodes[kBreathBubbleMouthPoint] = kMouth;
        nodes[kBreathBubbleHeadPoint] = {kMouth.x, kMouth.y - 2.0f, kMouth.z};
        nodes[kBreathBubbleHeadDirection] = {0.0f, 1.0f, 0.0f};
        nodes[kBreathBubbleFacing] = {1.0f, 0.0f, 0.0f};
        hero_.work.probes[0].aboveAttributes = kBreathWater;
        hero_.work.probes[0].aboveHeight = 2.1f;
    }
    // The task's display over a frame cleared to `background`.
    std::vector<uint8_t> Draw(Task* task, uint32_t background = 0xFF000000u) {
        device->Clear(Ostrel::RenderCore::kClearTarget | Ostrel::RenderCore::kClearDepth, background, 1.0f, 0);
        vxResetVertexStream();
        task->display(task);
        return Frame();
    }
    // The box of the pixels brighter than `floor` in every channel (false
    // when none).
    bool LitBox(const std::vector<uint8_t>& frame, int floor, int* x0, int* y0, int* x1, int* y1) const {
        *x0 = *y0 = 1 << 20;
        *x1 = *y1 = -1;
        for (int y = 0; y < 480; ++y)
            for (int x = 0; x < 640; ++x) {
                const uint32_t c = Pixel(frame, x, y);
                if (int((c >> 16) & 0xFF) <= floor || int((c >> 8) & 0xFF) <= floor || int(c & 0xFF) <= floor) continue;
                *x0 = std::min(*x0, x);
                *y0 = std::min(*y0, y);
                *x1 = std::max(*x1, x);
                *y1 = std::max(*y1, y);
            }
        return *x1 >= 0;
    }
    // The mean place of the lit pixels (false when none).
    bool LitCentre(const std::vector<uint8_t>& frame, double* x, double* y) const {
        double sx = 0.0, sy = 0.0;
        int n = 0;
        for (int py = 0; py < 480; ++py)
            for (int px = 0; px < 640; ++px)
                if ((Pixel(frame, px, py) & 0xFFFFFFu) != 0) {
                    sx += px;
                    sy += py;
                    ++n;
                }
        if (n == 0) return false;
        *x = sx / n;
        *y = sy / n;
        return true;
    }
    static constexpr VxVector kMouth{0.0f, -1.5f, 0.0f};
    BreathHero hero_;
};

// Quiet breathing (state 0: few bubbles, little spread) until the first
// bubble comes: it shows at the mouth. Then, the owner out of the water, it
// rises: fifteen frames later it is drawn more than a unit higher.
TEST_F(BreathBubblesDrawTest, TheyRiseFromTheMouth) {
    Task* task = StartBreathing(0);
    ASSERT_NE(task, nullptr);
    task->objectWork->kind = 1;
    task->objectWork->spare = uint16_t(kBreathBubbleBurstFrames);
    int frames = 0;
    for (; CountBreathBubbles(task) == 0 && frames < 300; ++frames) {
        PlaceMouth();
        task->exec(task);
    }
    ASSERT_EQ(CountBreathBubbles(task), 1);
    int mx = 0, my = 0, ux = 0, uy = 0;
    Project(kMouth.x, kMouth.y, &mx, &my);
    Project(kMouth.x, kMouth.y - 1.0f, &ux, &uy);
    const int unit = uy - my;  // the pixels of a unit at the mouth's depth
    double cx = 0.0, cy = 0.0;
    ASSERT_TRUE(LitCentre(Draw(task), &cx, &cy));
    EXPECT_LT(std::fabs(cx - mx), 0.4 * unit);
    EXPECT_LT(std::fabs(cy - my), 0.4 * unit);
    hero_.work.probes[0].aboveAttributes = 0;
    for (int frame = 0; frame < 15; ++frame) task->exec(task);
    ASSERT_EQ(CountBreathBubbles(task), 1);
    double hx = 0.0, hy = 0.0;
    ASSERT_TRUE(LitCentre(Draw(task), &hx, &hy));
    EXPECT_LT(hy, cy - unit);
}

// One bubble of radius 0.5: drawn 2 x 0.5 wide, its height scaled by the shape
// factor 0.5, turned a quarter turn by its angle; added to what lies below (a
// grey frame brightens); the blend is given back afterwards.
TEST_F(BreathBubblesDrawTest, ABubbleIsAsLargeAsItsRadiusSquashedByItsShapeTurnedByItsAngleAndAdded) {
    Task* task = StartBreathing(0);
    ASSERT_NE(task, nullptr);
    struct Case {
        const char* what;
        int16_t angle;
        float halfWidth, halfHeight;
    } const cases[] = {{"upright", 0, 0.5f, 0.25f}, {"a quarter turn", 0x4000, 0.25f, 0.5f}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        BreathBubble* b = InjectBreathBubble(task, {0.0f, 0.0f, 0.0f}, 0.5f, 0.5f, c.angle);
        ASSERT_NE(b, nullptr);
        int x0 = 0, y0 = 0, x1 = 0, y1 = 0;
        ASSERT_TRUE(LitBox(Draw(task), 20, &x0, &y0, &x1, &y1));
        int ex0 = 0, ey0 = 0, ex1 = 0, ey1 = 0;
        Project(-c.halfWidth, c.halfHeight, &ex0, &ey0);
        Project(c.halfWidth, -c.halfHeight, &ex1, &ey1);
        EXPECT_NEAR(x0, ex0, 3);
        EXPECT_NEAR(x1, ex1, 3);
        EXPECT_NEAR(y0, ey0, 3);
        EXPECT_NEAR(y1, ey1, 3);
        BreathBubblesDestructor(task);
    }
    BreathBubble* b = InjectBreathBubble(task, {0.0f, 0.0f, 0.0f}, 0.5f, 1.0f, 0);
    ASSERT_NE(b, nullptr);
    // Each channel of the grey plus the texture's, at most 255 (blended over
    // it, the opaque texture would hide the grey).
    const std::vector<uint8_t> grey = Draw(task, 0xFF404040u);
    const uint32_t centre = Pixel(grey, 320, 240) & 0xFFFFFFu;
    const uint32_t aside = Pixel(grey, 320 + 200, 240) & 0xFFFFFFu;
    EXPECT_TRUE(modeltest::Near(aside, 0x404040u, 4)) << std::hex << aside;
    uint32_t added = 0;
    for (int s = 0; s < 24; s += 8)
        added |= uint32_t(std::min(255, 0x40 + int((kBreathBubbleColour >> s) & 0xFF))) << s;
    EXPECT_TRUE(modeltest::Near(centre, added, 6)) << std::hex << centre << " " << added;
    const uint32_t word = vxRenderState->materialB;
    EXPECT_EQ((word >> 29) & 7u, 4u);
    EXPECT_EQ((word >> 26) & 7u, 5u);
}

}  // namespace
