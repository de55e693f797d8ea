// Play: the TV and radio rows (the boosted drive, the spot and the queue, the
// decision a set's row takes when no set runs), the toy row by the toy's kind
// (a horse out of reach, the drive spent), playing alone (what it picks, and
// nothing changed when nothing is known), the song and hum rows and their
// audience behaviours.
#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <string>
#include <vector>

#include "platform/crt.h"
#include "platform/win_debug.h"
#include "port/qtx_datadll.h"
#include "src/player/move_work.h"
#include "src/pomu/al_behavior.h"
#include "src/pomu/al_decide.h"
#include "src/pomu/al_map.h"
#include "src/pomu/al_play.h"
#include "src/pomu/al_skill.h"
#include "src/pomu/al_toy/al_radicase.h"
#include "src/pomu/al_toy/al_tv.h"
#include "src/pomu/al_toy_interest/al_toy_interest.h"
#include "src/pomu/al_walk.h"
#include "src/pomu/al_world.h"
#include "src/pomu/pomu_mode.h"
#include "src/pomu/pomu_standins.h"
#include "tests/support/pomu_behavior_scene.h"
#include "tests/support/pomu_field_touch.h"
#include "tests/support/resource_tree.h"
#include "tools/fixture/pe_writer.h"
#include "tools/fixture/sample_garden_grids.h"

namespace {

using pomutest::Creature;
using pomutest::FieldTouch;
using pomutest::MakeCreature;

// The game's generator written out: x = x * 214013 + 2531011, draw
// ((x >> 16) & 0x7FFF) / 32,768.
struct PlayLcg {
    uint32_t x;
    float Next() {
        x = x * 214013u + 2531011u;
        return float((x >> 16) & 0x7FFFu) / 32768.0f;
    }
};
float PlayJitter(float s, float u) { return 0.4f * s + u * 0.6f * s; }
uint32_t PlaySeed(uint32_t k) { return k * 2654435761u; }

// A toy of the registry: a task with an object work at a position.
struct PlayToy {
    ObjectWork object{};
    Task task{};
    explicit PlayToy(int32_t kind, VxVector at = {}) {
        object.pos = at;
        task.objectWork = &object;
        EXPECT_GE(ALW_Register(kAlwToy, &task, kind, nullptr), 0);
    }
    ~PlayToy() { ALW_Unregister(&task); }
};

class PlayTest : public ::testing::Test {
protected:
    void SetUp() override {
        ResetGardenStandIns();
        ALW_ClearAll();
        c = MakeCreature();
        ASSERT_GE(ALW_Register(kAlwPomu, &c->task, 5, &c->data), 0);
        AL_SetBehavior(&c->task, AL_BehaviorIdle, -1);
        touch.Leave(*c);
    }
    void TearDown() override {
        ALO_TVTask = nullptr;
        ALO_RadicaseTask = nullptr;
        ALW_Unregister(&c->task);
        c->work.object.collision = nullptr;
        ALW_ClearAll();
    }
    // The creature sees this toy as the nearest of its sight list 4.
    void See(PlayToy& toy) {
        PomuSightList& list = c->work.perception.lists[4];
        list.count = 1;
        list.nearest = 0;
        list.nearestDistance = 10.0f;
        list.entries[0].entry = ALW_EntryOf(&toy.task);
    }
    std::vector<PomuBehaviorFn> Queue() {
        std::vector<PomuBehaviorFn> q;
        const PomuBehavior& b = c->queue();
        for (int i = 0; i < b.count; ++i) q.push_back(b.slots[(b.index + i) % kBehaviorSlots]);
        return q;
    }
    ALW_Entry* TargetOf() { return ALW_EntryOf(&c->task)->target; }

    std::unique_ptr<Creature> c;
    FieldTouch touch;
};

TEST_F(PlayTest, TvFieldScoresWithTheBoostedDrive) {
    // D316 1,000 counts as 4,000: s = 0.99 x 2,000 / 8,000 = 0.2475, which
    // beats 0.2 when 0.4 s + 0.6 s u > 0.2, i.e. u > 0.6801.
    PlayToy tv(kTvRegistryKind, {20.0f, 0.0f, 30.0f});
    tv.object.ang.y = 0x4000;
    ALO_TVTask = &tv.task;
    touch.Add(*c, 201, tv.object.pos);
    c->drive(316) = 1000;
    int wins = 0, losses = 0;
    for (uint32_t k = 1; k <= 40; ++k) {
        const uint32_t seed = PlaySeed(k);
        SCOPED_TRACE(seed);
        AL_SetBehavior(&c->task, AL_BehaviorIdle, -1);
        crt::srand(seed);
        float best = kDecideThreshold;
        AL_IntentWatchTv(&c->task, &best);
        PlayLcg g{seed};
        const float u = g.Next();
        const bool win = PlayJitter(0.2475f, u) > 0.2f;
        if (!win) {
            EXPECT_FLOAT_EQ(best, 0.2f);
            EXPECT_EQ(c->current(), AL_BehaviorIdle);
            ++losses;
            continue;
        }
        ++wins;
        EXPECT_FLOAT_EQ(best, 0.99f);
        const std::vector<PomuBehaviorFn> expect = {AL_BehaviorStandUp, AL_BehaviorNotice, AL_BehaviorWalkToMoveTarget,
                                                    AL_BehaviorTurnTowardTarget, AL_BehaviorWatchTv};
        EXPECT_EQ(Queue(), expect);
        EXPECT_EQ(TargetOf(), ALW_EntryOf(&tv.task));
        // The spot: 10 to 13 from the set, within 40 degrees of the side its
        // screen faces (y angle + 0x8000: here toward -x).
        const VxVector& t = GetMoveWork(&c->task)->target;
        const float dx = t.x - 20.0f, dz = t.z - 30.0f;
        const float r = std::sqrt(dx * dx + dz * dz);
        EXPECT_GE(r, 9.999f);
        EXPECT_LE(r, 13.001f);
        EXPECT_LE(std::fabs(std::atan2(dz, -dx)), 40.01f * 3.14159265f / 180.0f);
    }
    EXPECT_GT(wins, 0);
    EXPECT_GT(losses, 0);
    // Unboosted 1,000 would be under the threshold: 0, never a win. At 7,000
    // the drive is not raised: s = 0.99 x 5,000 / 8,000 = 0.61875 > 0.2 / 0.4.
    c->drive(316) = 7000;
    for (uint32_t k = 1; k <= 10; ++k) {
        crt::srand(PlaySeed(k));
        float best = kDecideThreshold;
        AL_IntentWatchTv(&c->task, &best);
        EXPECT_FLOAT_EQ(best, 0.99f);
    }
}

TEST_F(PlayTest, SetRowWithoutItsSetTakesTheDecisionAndKeepsTheQueue) {
    // A trick known and the play drive full: playing alone would start it.
    c->data.knowledge = 1u << 0;
    c->drive(316) = 10000;
    struct Case {
        int field;
        bool radio;
        int row;
    };
    const Case cases[] = {{201, false, 11}, {202, true, 12}};
    for (const Case& k : cases) {
        SCOPED_TRACE(k.field);
        touch.Leave(*c);
        touch.Add(*c, k.field);
        for (uint32_t n = 1; n <= 10; ++n) {
            AL_SetBehavior(&c->task, AL_BehaviorIdle, -1);
            crt::srand(PlaySeed(n));
            AL_DecideBehavior(&c->task);
            EXPECT_EQ(c->current(), AL_BehaviorIdle);
            EXPECT_EQ(c->queue().count, 1);
            EXPECT_EQ(AL_LastDecisionRow, k.row);
            EXPECT_EQ(c->drive(316), 10000);  // the lower rows did not run
        }
    }
    // The same decisions without a field: playing alone starts the trick on
    // some seeds.
    touch.Leave(*c);
    int alone = 0;
    for (uint32_t n = 1; n <= 10; ++n) {
        AL_SetBehavior(&c->task, AL_BehaviorIdle, -1);
        c->drive(316) = 10000;
        crt::srand(PlaySeed(n));
        AL_DecideBehavior(&c->task);
        alone += AL_LastDecisionRow == 14;
    }
    EXPECT_GT(alone, 0);
}

TEST_F(PlayTest, RadioRowQueuesTheWalkToItsListeningSpot) {
    PlayToy radio(kRadicaseRegistryKind, {-10.0f, 0.0f, 5.0f});
    ALO_RadicaseTask = &radio.task;
    touch.Add(*c, 202, radio.object.pos);
    c->drive(316) = 10000;  // s 0.99: any draw wins
    crt::srand(3);
    float best = kDecideThreshold;
    AL_IntentListenRadio(&c->task, &best);
    EXPECT_FLOAT_EQ(best, 0.99f);
    const std::vector<PomuBehaviorFn> expect = {AL_BehaviorStandUp, AL_BehaviorNotice, AL_BehaviorWalkToMoveTarget,
                                                AL_BehaviorTurnTowardTarget, AL_BehaviorListenRadio};
    EXPECT_EQ(Queue(), expect);
    EXPECT_EQ(TargetOf(), ALW_EntryOf(&radio.task));
    const VxVector& t = GetMoveWork(&c->task)->target;
    const float r = std::sqrt((t.x + 10.0f) * (t.x + 10.0f) + (t.z - 5.0f) * (t.z - 5.0f));
    EXPECT_GE(r, 9.999f);
    EXPECT_LE(r, 13.001f);
}

TEST_F(PlayTest, ToyRowByKind) {
    PlayToy tvSet(kTvRegistryKind, {40.0f, 0.0f, 40.0f});
    ALO_TVTask = &tvSet.task;
    struct Case {
        int32_t kind;
        std::vector<PomuBehaviorFn> queue;
        bool targets;  // the creature's registry entry targets the toy
    };
    const Case cases[] = {
        {kTvRegistryKind,
         {AL_BehaviorStandUp, AL_BehaviorNotice, AL_BehaviorWalkToTarget, AL_BehaviorTouchFront,
          AL_BehaviorWalkToMoveTarget, AL_BehaviorTurnTowardTarget, AL_BehaviorWatchTv},
         true},
        // The horse is walked to as a point and held by the link.
        {7,
         {AL_BehaviorStandUp, AL_BehaviorNotice, AL_BehaviorWalkToMoveTarget, AL_BehaviorFaceMoveTarget,
          AL_BhvRideHorse},
         false},
        {8,
         {AL_BehaviorStandUp, AL_BehaviorNotice, AL_BehaviorWalkToTarget, AL_BehaviorTouchFront, AL_BehaviorIdle},
         true},
        {4, {AL_BehaviorPlayDone}, false},
        {5, {AL_BehaviorPlayDone}, false},
        {6, {AL_BehaviorPlayDone}, false},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.kind);
        PlayToy other(k.kind, {0.0f, 0.0f, 10.0f});
        PlayToy& toy = k.kind == kTvRegistryKind ? tvSet : other;
        See(toy);
        ALW_EntryOf(&c->task)->target = nullptr;
        AL_SetBehavior(&c->task, AL_BehaviorIdle, -1);
        c->drive(316) = 9000;
        crt::srand(11);
        PlayLcg g{11};
        // Unboosted: s = 0.99 x 7,000 / 8,000.
        const float score = PlayJitter(0.99f * 0.875f, g.Next());
        float best = kDecideThreshold;
        AL_IntentPlayWithToy(&c->task, &best);
        EXPECT_FLOAT_EQ(best, score);
        EXPECT_EQ(Queue(), k.queue);
        EXPECT_EQ(c->drive(316), 4000);
        EXPECT_EQ(TargetOf(), k.targets ? ALW_EntryOf(&toy.task) : nullptr);
    }
}

TEST_F(PlayTest, ToyRowWaitsForItsCountdownAndNeedsAToy) {
    c->drive(316) = 10000;
    float best = kDecideThreshold;
    AL_IntentPlayWithToy(&c->task, &best);  // nothing seen
    EXPECT_FLOAT_EQ(best, 0.2f);
    PlayToy ball(4);
    See(ball);
    c->queue().intentionTimers[kPlayToyCountdown] = 1;
    AL_IntentPlayWithToy(&c->task, &best);
    EXPECT_FLOAT_EQ(best, 0.2f);
    EXPECT_EQ(c->current(), AL_BehaviorIdle);
    EXPECT_EQ(c->drive(316), 10000);
}

// A garden whose map has code 3 in one cell: the cell of x 0 to 10, z 0 to 10
// (column 16, row 20), code 1 elsewhere.
class PlayMapTest : public PlayTest {
protected:
    void SetUp() override {
        PlayTest::SetUp();
        tree_ = std::make_unique<testtree::ResourceTree>();
        std::vector<uint32_t> codes(32 * 40, 1u);
        codes[20 * 32 + 16] = 3u;
        fixture::PeDataModuleBuilder b;
        b.AddWords({0});
        b.Export("korvaleGardenGrid1", b.Add(fixture::GardenGridBytes(codes)));
        tree_->Write("resource/gd_PC/DLL/Win32/Data_DLL.dll", b.Build());
        ASSERT_EQ(LoadDataModule(), 1);
        AL_CurrentArea = AL_NextArea = kAreaNeutralGarden;
        AL_BuildMapPointLists();  // reads this grid
    }
    void TearDown() override {
        AL_CurrentArea = AL_NextArea = kAreaNone;
        AL_BuildMapPointLists();
        ReleaseDataModule();
        tree_.reset();
        PlayTest::TearDown();
    }
    std::unique_ptr<testtree::ResourceTree> tree_;
};

TEST_F(PlayMapTest, HorseOnACodeThreeCellIsIgnored) {
    struct Case {
        VxVector at;
        bool ignored;
    };
    const Case cases[] = {
        {{5.0f, 0.0f, 5.0f}, true},
        {{15.0f, 0.0f, 5.0f}, false},  // the next column
        {{5.0f, 0.0f, -5.0f}, false},  // the row before
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.at.x);
        ASSERT_EQ(AL_GetMapCell(&k.at), k.ignored ? 3 : 1);
        PlayToy horse(7, k.at);
        See(horse);
        AL_SetBehavior(&c->task, AL_BehaviorIdle, -1);
        c->drive(316) = 10000;
        crt::srand(5);
        float best = kDecideThreshold;
        AL_IntentPlayWithToy(&c->task, &best);
        if (k.ignored) {
            EXPECT_FLOAT_EQ(best, 0.2f);
            EXPECT_EQ(c->current(), AL_BehaviorIdle);
            EXPECT_EQ(c->drive(316), 10000);
        } else {
            EXPECT_GT(best, 0.2f);
            EXPECT_EQ(c->current(), AL_BehaviorStandUp);
            EXPECT_EQ(c->drive(316), 5000);
        }
    }
}

TEST_F(PlayTest, PlayingAloneWithNothingKnownChangesNothing) {
    // Seeds covering the four shows, the toy skills and the tricks.
    c->drive(316) = 10000;
    for (uint32_t k = 1; k <= 40; ++k) {
        SCOPED_TRACE(k);
        AL_SetBehavior(&c->task, AL_BehaviorIdle, -1);
        crt::srand(PlaySeed(k));
        float best = kDecideThreshold;
        AL_IntentPlayAlone(&c->task, &best);
        EXPECT_FLOAT_EQ(best, 0.2f);
        EXPECT_EQ(c->current(), AL_BehaviorIdle);
        EXPECT_EQ(c->queue().count, 1);
        EXPECT_EQ(c->drive(316), 10000);
    }
    EXPECT_EQ(AL_StartDrawing(&c->task), 0);
}

TEST_F(PlayTest, PlayingAlonePicksAKnownTrickOnItsShare) {
    // Only trick 0 is known: it starts when the 0.4 draw goes to the tricks
    // and toys (u >= 0.4) and the even draw to the tricks (u >= 0.5).
    c->data.knowledge = 1u << 0;
    int started = 0, not_started = 0;
    for (uint32_t k = 1; k <= 60; ++k) {
        const uint32_t seed = PlaySeed(k);
        SCOPED_TRACE(seed);
        AL_SetBehavior(&c->task, AL_BehaviorIdle, -1);
        c->drive(316) = 6000;
        crt::srand(seed);
        float best = kDecideThreshold;
        AL_IntentPlayAlone(&c->task, &best);
        PlayLcg g{seed};
        const float score = PlayJitter(0.99f * 0.5f, g.Next());
        bool trick = false;
        if (score > 0.2f && g.Next() >= 0.4f) trick = g.Next() >= 0.5f;
        if (trick) {
            EXPECT_FLOAT_EQ(best, 0.99f);
            EXPECT_EQ(c->drive(316), 1000);
            EXPECT_EQ(c->current(), AL_TrickTable[0]);
            ++started;
        } else {
            EXPECT_FLOAT_EQ(best, 0.2f);
            EXPECT_EQ(c->drive(316), 6000);
            EXPECT_EQ(c->current(), AL_BehaviorIdle);
            ++not_started;
        }
    }
    EXPECT_GT(started, 0);
    EXPECT_GT(not_started, 0);
}

TEST_F(PlayTest, SongFieldSeatsTheCreatureFacingTheSinger) {
    Creature singer;
    Task* field = touch.Add(*c, 167, {1.0f, 0.0f, 1.0f}, &singer.task);
    singer.work.object.pos = {7.0f, 0.5f, -3.0f};
    ASSERT_NE(field, nullptr);
    c->drive(316) = 4000;  // raised to 7,000: s = 0.99 x 5,000 / 8,000
    crt::srand(9);
    PlayLcg g{9};
    const bool win = PlayJitter(0.61875f, g.Next()) > 0.2f;
    ASSERT_TRUE(win);  // at least 0.2475
    float best = kDecideThreshold;
    AL_IntentJoinKind167(&c->task, &best);
    EXPECT_FLOAT_EQ(best, 0.99f);
    const std::vector<PomuBehaviorFn> expect = {AL_BehaviorFaceMoveTarget, AL_BehaviorSettle, AL_BehaviorCheerSinger};
    EXPECT_EQ(Queue(), expect);
    const VxVector& t = GetMoveWork(&c->task)->target;
    EXPECT_FLOAT_EQ(t.x, 7.0f);
    EXPECT_FLOAT_EQ(t.z, -3.0f);
}

TEST_F(PlayTest, CheerSingerCheersWhileTheSongLastsThenWindsDown) {
    Task* field = touch.Add(*c, 167);
    ASSERT_NE(field, nullptr);
    AL_SetBehavior(&c->task, AL_BehaviorCheerSinger, -1);
    crt::srand(21);
    for (int f = 0; f < 2000; ++f) ASSERT_EQ(AL_BehaviorCheerSinger(&c->task), kBehaviorContinue) << f;
    if (c->queue().mode == 0) AL_BehaviorCheerSinger(&c->task);  // into a pose
    ASSERT_EQ(c->queue().mode, 1);
    touch.Leave(*c);
    // The frame the song is gone draws the last pose's 180 to 300 frames.
    crt::srand(77);
    PlayLcg g{77};
    const int32_t last = 180 + int32_t(g.Next() * 121.0f);
    ASSERT_EQ(AL_BehaviorCheerSinger(&c->task), kBehaviorContinue);
    int frames = 0;
    while (AL_BehaviorCheerSinger(&c->task) == kBehaviorContinue && frames < 1000) ++frames;
    EXPECT_EQ(frames + 1, last);
}

TEST_F(PlayTest, HumIsWatchedAndWatchingCheersUp) {
    // Row 10: 0.99 seven times in ten, with D316 above 2,000.
    touch.Add(*c, 168);
    c->drive(316) = 2001;
    for (uint32_t k = 1; k <= 20; ++k) {
        const uint32_t seed = PlaySeed(k);
        crt::srand(seed);
        PlayLcg g{seed};
        float best = kDecideThreshold;
        AL_IntentWatchKind168(&c->task, &best);
        EXPECT_FLOAT_EQ(best, g.Next() < 0.7f ? 0.99f : 0.2f) << seed;
    }
    c->drive(316) = 2000;
    float best = kDecideThreshold;
    AL_IntentWatchKind168(&c->task, &best);
    EXPECT_FLOAT_EQ(best, 0.2f);

    // The watcher: half the time mood 301 rises by 150 from at most 50, else
    // to 200.
    struct Case {
        uint8_t before, cheered;
    };
    const Case cases[] = {{0, 150}, {50, 200}, {51, 200}, {180, 200}};
    int cheered = 0;
    for (const Case& k : cases) {
        for (uint32_t n = 1; n <= 6; ++n) {
            const uint32_t seed = PlaySeed(n + 100);
            SCOPED_TRACE(testing::Message() << int(k.before) << " " << seed);
            c->mood(301) = k.before;
            AL_SetBehavior(&c->task, AL_BehaviorWatchShow, -1);
            crt::srand(seed);
            PlayLcg g{seed};
            g.Next();  // eye
            g.Next();  // mouth
            const int32_t frames = 300 + int32_t(g.Next() * 301.0f);
            const bool up = g.Next() < 0.5f;
            int ran = 1;
            while (AL_BehaviorWatchShow(&c->task) == kBehaviorContinue && ran < 1000) ++ran;
            EXPECT_EQ(ran, frames + 1);
            EXPECT_EQ(c->mood(301), up ? k.cheered : k.before);
            cheered += up;
        }
    }
    EXPECT_GT(cheered, 0);
}

}  // namespace
