// Sleep: the drive changes of each drive period and the wake that follows,
// the drowsy window and its re-armed countdown, drowsiness and sleep
// competing, the seated doze, the sleep styles and the get-up, the sulk's
// drain, the walk to a tree before sleeping, no sleep under water, the
// reactions a sleeper skips and the spot in front of the TV.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <vector>

#include "platform/crt.h"
#include "port/vx_math.h"
#include "port/vx_motionctl.h"
#include "src/kernel/kernel_hooks.h"
#include "src/kernel/task.h"
#include "src/land/c_colli.h"
#include "src/player/move_work.h"
#include "src/pomu/al_behavior.h"
#include "src/pomu/al_decide.h"
#include "src/pomu/al_items.h"
#include "src/pomu/al_move.h"
#include "src/pomu/al_reactions.h"
#include "src/pomu/al_sleep.h"
#include "src/pomu/al_toy/al_tv.h"
#include "src/pomu/al_walk.h"
#include "src/pomu/al_world.h"
#include "src/pomu/pomu_mode.h"
#include "src/pomu/pomu_standins.h"
#include "src/pomu/pomu_work.h"
#include "tests/support/pomu_behavior_scene.h"

namespace {

using pomutest::Creature;
using pomutest::MakeCreature;

// The game generator written out: x = x * 214013 + 2531011, a draw is
// ((x >> 16) & 0x7FFF) / 32768.
struct SleepDraws {
    uint32_t x;
    float next() {
        x = x * 214013u + 2531011u;
        return float((x >> 16) & 0x7FFF) / 32768.0f;
    }
};

float SleepJitter(float s, float u) { return 0.4f * s + u * 0.6f * s; }
uint32_t SleepSeed(uint32_t k) { return k * 2654435761u; }
// The drowsy hold time for sleepiness s and the draw u.
uint32_t SleepHold(int32_t s, float u) {
    return uint32_t(int32_t(600.0f + (u + float(10000 - s) / 10000.0f) * 1200.0f));
}

class SleepTest : public ::testing::Test {
protected:
    void SetUp() override {
        InstallAllocatorTable();
        savedHooks_ = GameHooks;
        GameHooks.freeCollision = &CollisionFree;
        AL_CurrentArea = AL_NextArea = kAreaNeutralGarden;
        ResetGardenStandIns();
        ALW_ClearAll();
        table_.assign(200, MotionTableEntry{});
        for (MotionTableEntry& e : table_) {
            e.next = -1;
            e.blendFrames = 12;
            e.end = 10.0f;
            e.speed = 1.0f;
        }
        c = NewCreature();
    }
    void TearDown() override {
        c->work.object.collision = nullptr;
        ALW_ClearAll();
        ALO_TVTask = nullptr;
        GameHooks = savedHooks_;
        AL_CurrentArea = AL_NextArea = kAreaNone;
    }
    std::unique_ptr<Creature> NewCreature() {
        auto made = MakeCreature();
        InitMotionControl(&made->work.motion, table_.data());
        AL_SetBehavior(&made->task, AL_BehaviorIdle, -1);
        return made;
    }
    // The drive period rolls over: the drive clock word (record offset 298)
    // goes back to 0.
    void RollDrivePeriod() { std::memset(&c->data.emotion.head[6], 0, 2); }
    uint16_t DriveClock() const {
        uint16_t v;
        std::memcpy(&v, &c->data.emotion.head[6], 2);
        return v;
    }
    // Starts `behavior` as the queue does and runs `frames` frames of it; the
    // last result.
    int32_t Run(PomuBehaviorFn behavior, int frames) {
        int32_t r = kBehaviorContinue;
        for (int i = 0; i < frames; ++i) r = behavior(&c->task);
        return r;
    }
    void Ended() { c->work.motion.flags |= kMotionCtlEnded; }

    std::unique_ptr<Creature> c;
    std::vector<MotionTableEntry> table_;
    KernelHooks savedHooks_{};
};

TEST_F(SleepTest, EachDrivePeriodChangesTheDrivesOnce) {
    struct Case {
        uint16_t subMode;
        uint16_t s, depth, d320;
        int8_t p337;
        uint16_t s2, depth2, d3202, subMode2;
    };
    const Case cases[] = {
        {0, 9000, 8000, 5000, 0, 9000, 9500, 5000, 0},       // deepening
        {0, 9000, 9500, 5000, 0, 9000, 10000, 5000, 1},      // the top: asleep
        {1, 9000, 10000, 5000, 0, 7500, 10000, 4700, 1},     // tiredness - (0 + 300)
        {1, 9000, 10000, 5000, -100, 7500, 10000, 4800, 1},  // - (-100 + 300)
        {1, 1400, 10000, 100, 100, 0, 10000, 0, 2},          // both stop at 0; waking starts
        {2, 1000, 2500, 4000, 0, 0, 0, 4000, 2},             // lighter, not below 0
        {2, 5000, 10000, 4000, 0, 3500, 6500, 4000, 2},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(testing::Message() << k.subMode << " " << k.s << " " << k.depth);
        c->drive(308) = k.s;
        c->drive(310) = k.depth;
        c->drive(320) = k.d320;
        c->personality(337) = k.p337;
        c->queue().subMode = k.subMode;
        RollDrivePeriod();
        AL_SleepDriveStep(&c->task);
        EXPECT_EQ(c->drive(308), k.s2);
        EXPECT_EQ(c->drive(310), k.depth2);
        EXPECT_EQ(c->drive(320), k.d3202);
        EXPECT_EQ(c->queue().subMode, k.subMode2);
        EXPECT_NE(DriveClock(), 0);
        // Until the period rolls over again nothing more changes.
        AL_SleepDriveStep(&c->task);
        EXPECT_EQ(c->drive(308), k.s2);
        EXPECT_EQ(c->drive(310), k.depth2);
    }
}

TEST_F(SleepTest, SleeperWithLittleSleepinessWakesThreePeriodsAfterItIsGone) {
    // Asleep (phase 1) in the second lying pose, sleepiness 1,400, depth 10,000.
    AL_SetBehavior(&c->task, AL_BehaviorSleep, -1);
    c->queue().mode = 3;
    c->queue().subMode = 1;
    c->queue().scratch = kSleepStyleSecond;
    c->queue().timer = 1000;
    c->drive(308) = 1400;
    c->drive(310) = 10000;
    struct Period {
        uint16_t s, depth;
        bool awake;
    };
    const Period periods[] = {{0, 10000, false}, {0, 6500, false}, {0, 3000, false}, {0, 0, true}};
    for (const Period& p : periods) {
        SCOPED_TRACE(p.depth);
        RollDrivePeriod();
        EXPECT_EQ(Run(AL_BehaviorSleep, 5), kBehaviorContinue);
        EXPECT_EQ(c->drive(308), p.s);
        EXPECT_EQ(c->drive(310), p.depth);
        EXPECT_EQ(AL_SleepWakeCheck(&c->task), p.awake ? 1 : 0);
        EXPECT_EQ(c->queue().mode, p.awake ? 16 : 3);  // awake: gets up
    }
    // The get-up: 30 over 40 frames, eye 1; done once the blend holds.
    EXPECT_EQ(c->work.motion.next, 30);
    EXPECT_FLOAT_EQ(c->work.motion.blendStep, 1.0f / 40.0f);
    EXPECT_EQ(c->work.face.eye, 1);
    EXPECT_EQ(AL_BehaviorSleep(&c->task), kBehaviorContinue);
    c->work.motion.flags |= kMotionCtlHeld;
    EXPECT_EQ(AL_BehaviorSleep(&c->task), kBehaviorDone);
}

TEST_F(SleepTest, DrowsyScoresItsWindowAndRearmsItsCountdownEveryTime) {
    struct Case {
        int32_t s;
        uint32_t countdown;
        float raw;  // the unjittered score; negative: the window is shut
    };
    const Case cases[] = {
        {6000, 0, -1.0f},  {6001, 0, 0.0005f}, {7000, 0, 0.5f},  {8000, 0, 1.0f},  {8500, 0, 0.5f},
        {8999, 0, 0.001f}, {9000, 0, 0.0f},    {10000, 0, 0.0f}, {7000, 1, -1.0f}, {8000, 600, -1.0f},
    };
    for (const Case& k : cases) {
        for (uint32_t n = 1; n <= 8; ++n) {
            const uint32_t seed = SleepSeed(n);
            SCOPED_TRACE(testing::Message() << k.s << " " << k.countdown << " seed " << seed);
            c = NewCreature();
            c->drive(308) = uint16_t(k.s);
            c->queue().intentionTimers[15] = k.countdown;
            crt::srand(seed);
            float best = 0.2f;
            AL_IntentDrowsy(&c->task, &best);
            SleepDraws d{seed};
            const float score = k.raw >= 0.0f ? SleepJitter(0.99f * k.raw, d.next()) : 0.0f;
            const bool wins = score > 0.2f;
            EXPECT_FLOAT_EQ(best, wins ? score : 0.2f);
            EXPECT_EQ(c->current(), wins ? AL_BehaviorDrowsy : AL_BehaviorIdle);
            EXPECT_EQ(c->queue().intentionTimers[15], SleepHold(k.s, d.next()));
        }
    }
    // The hold time runs from 600 (r 0, sleepiness 10,000) to under 3,000.
    EXPECT_EQ(SleepHold(10000, 0.0f), 600u);
    EXPECT_LT(SleepHold(0, 32767.0f / 32768.0f), 3000u);
}

TEST_F(SleepTest, DrowsinessAndSleepBothCompeteAtSleepiness8500) {
    int drowsy = 0, sleep = 0;
    for (uint32_t n = 1; n <= 300; ++n) {
        const uint32_t seed = SleepSeed(n);
        SCOPED_TRACE(seed);
        c = NewCreature();
        c->drive(308) = 8500;
        crt::srand(seed);
        AL_DecideBehavior(&c->task);
        SleepDraws d{seed};
        const float j2 = SleepJitter(0.99f * 0.5f, d.next());   // 1 - 500 / 1,000
        d.next();                                               // the countdown
        const float j4 = SleepJitter(0.99f * 0.25f, d.next());  // 500 / 2,000
        const float best2 = j2 > 0.2f ? j2 : 0.2f;
        const PomuBehaviorFn expect = j4 > best2  ? AL_BehaviorGoToSleep
                                      : j2 > 0.2f ? AL_BehaviorDrowsy
                                                  : AL_BehaviorWander;
        EXPECT_EQ(c->current(), expect);
        drowsy += expect == AL_BehaviorDrowsy;
        sleep += expect == AL_BehaviorGoToSleep;
    }
    EXPECT_GT(drowsy, 0);  // the seeds show both winners
    EXPECT_GT(sleep, 0);
}

TEST_F(SleepTest, SleepRowNeverUnderWaterAndOnlyAbove8000) {
    struct Case {
        uint16_t s;
        float water, y;
        float raw;  // negative: does not compete
    };
    const Case cases[] = {
        {8000, -2.0f, 0.0f, -1.0f}, {8001, -2.0f, 0.0f, 0.0005f},
        {10000, -2.0f, 0.0f, 1.0f}, {10000, 0.0f, 0.0f, 1.0f},  // at the level is not below it
        {10000, 0.5f, 0.0f, -1.0f}, {10000, 3.0f, 2.9f, -1.0f},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(testing::Message() << k.s << " " << k.water);
        c = NewCreature();
        c->drive(308) = k.s;
        c->move.waterHeight = k.water;
        c->work.object.pos.y = k.y;
        crt::srand(5);
        float best = 0.0f;
        AL_IntentSleep(&c->task, &best);
        SleepDraws d{5};
        const float score = k.raw >= 0.0f ? SleepJitter(0.99f * k.raw, d.next()) : 0.0f;
        EXPECT_FLOAT_EQ(best, score);
        EXPECT_EQ(c->current(), k.raw >= 0.0f ? AL_BehaviorGoToSleep : AL_BehaviorIdle);
    }
}

TEST_F(SleepTest, SeatedTiredCreatureDozesOffHalfTheTime) {
    struct Case {
        int32_t entry;
        uint16_t d320;
        bool mayDoze;
        uint16_t modeIfNot;
    };
    const Case cases[] = {
        {1, 7001, true, 2}, {1, 10000, true, 2}, {1, 7000, false, 2}, {0, 10000, false, 1}, {2, 10000, false, 2},
    };
    for (const Case& k : cases) {
        int dozes = 0;
        for (uint32_t n = 1; n <= 100; ++n) {
            const uint32_t seed = SleepSeed(n);
            SCOPED_TRACE(testing::Message() << k.entry << " " << k.d320 << " seed " << seed);
            c = NewCreature();
            SetMotionControl(&c->work.motion, k.entry);
            c->drive(320) = k.d320;
            AL_SetBehavior(&c->task, AL_BehaviorSleep, -1);
            crt::srand(seed);
            AL_BehaviorSleep(&c->task);
            SleepDraws d{seed};
            const bool doze = k.mayDoze && d.next() < 0.5f;
            EXPECT_EQ(c->current(), doze ? AL_BehaviorDoze : AL_BehaviorSleep);
            if (!doze) {
                EXPECT_EQ(c->queue().mode, k.modeIfNot);
                EXPECT_EQ(c->queue().scratch, kSleepStyleNone);
                if (k.entry == 0) {  // lies down
                    EXPECT_EQ(c->work.motion.next, 37);
                }
            }
            dozes += doze;
        }
        if (k.mayDoze) {
            EXPECT_GT(dozes, 30);
            EXPECT_LT(dozes, 70);
        } else {
            EXPECT_EQ(dozes, 0);
        }
    }
}

TEST_F(SleepTest, SleepStyleFollowsP332AndIsKeptBetweenPoses) {
    struct Case {
        int8_t p332;
        int32_t first, again, style;
    };
    // r x 100 < p332: always with 100, never with 0 or less.
    const Case cases[] = {
        {100, 27, 28, kSleepStyleFirst}, {0, 18, 19, kSleepStyleSecond}, {-100, 18, 19, kSleepStyleSecond}};
    for (const Case& k : cases) {
        SCOPED_TRACE(int(k.p332));
        c = NewCreature();
        c->personality(332) = k.p332;
        c->drive(308) = 9000;
        c->drive(310) = 9000;
        AL_SetBehavior(&c->task, AL_BehaviorSleep, -1);
        c->queue().mode = 2;
        EXPECT_EQ(AL_BehaviorSleep(&c->task), kBehaviorContinue);
        EXPECT_EQ(c->queue().scratch, k.style);
        EXPECT_EQ(c->work.motion.next, k.first);
        EXPECT_FLOAT_EQ(c->work.motion.blendStep, 1.0f / 40.0f);
        EXPECT_EQ(c->work.face.eye, 7);
        EXPECT_EQ(c->queue().mode, 3);
        EXPECT_EQ(c->queue().timer, 999);  // 1,000, and mode 3 ran in the same frame
        // Back from a change of pose: the style's lying loop.
        c->queue().mode = 2;
        AL_BehaviorSleep(&c->task);
        EXPECT_EQ(c->queue().scratch, k.style);
        EXPECT_EQ(c->work.motion.next, k.again);
    }
}

TEST_F(SleepTest, SulkDrainsTheDepthByTwoAFrame) {
    struct Case {
        int32_t entry;
        uint16_t depth;
        int32_t motion;
        int frames;  // the frame it finishes on
    };
    const Case cases[] = {{1, 1000, 63, 500}, {2, 2000, 18, 1000}, {0, 1, 0, 1}, {5, 2, 0, 1}, {3, 3, 0, 2}};
    for (const Case& k : cases) {
        SCOPED_TRACE(k.depth);
        c = NewCreature();
        SetMotionControl(&c->work.motion, k.entry);
        c->drive(310) = k.depth;
        AL_SetBehavior(&c->task, AL_BehaviorSleepSulk, -1);
        std::vector<int> iconFrames;
        int finished = 0;
        for (int frame = 1; frame <= 1100 && finished == 0; ++frame) {
            c->work.icon.requestCode = 0;
            const int32_t r = AL_BehaviorSleepSulk(&c->task);
            if (frame == 1) {
                EXPECT_EQ(c->work.motion.next, k.motion);
                EXPECT_EQ(c->work.face.eye, 9);
            }
            if (c->work.icon.requestCode == 5) {
                EXPECT_EQ(c->work.icon.requestDuration, 360);
                iconFrames.push_back(frame);
            }
            const int32_t left = int32_t(k.depth) - 2 * frame;
            EXPECT_EQ(c->drive(310), left > 0 ? left : 0) << frame;
            if (r == kBehaviorDone) finished = frame;
        }
        EXPECT_EQ(finished, k.frames);
        // The icon at the start, then each time the count passed 400.
        std::vector<int> expectIcons{1};
        for (int f = 402; f <= k.frames; f += 402) expectIcons.push_back(f);
        EXPECT_EQ(iconFrames, expectIcons);
    }
}

TEST_F(SleepTest, SulkRowScoresAboveDepth500) {
    struct Case {
        uint16_t depth;
        float raw;  // negative: does not compete
    };
    const Case cases[] = {{500, -1.0f}, {501, 0.5f + 0.5f / 9500.0f}, {5250, 0.75f}, {10000, 1.0f}};
    for (const Case& k : cases) {
        SCOPED_TRACE(k.depth);
        c = NewCreature();
        c->drive(310) = k.depth;
        crt::srand(77);
        float best = 0.2f;
        AL_IntentSleepDepth(&c->task, &best);
        SleepDraws d{77};
        const float score = k.raw >= 0.0f ? SleepJitter(k.raw, d.next()) : 0.0f;
        EXPECT_FLOAT_EQ(best, score > 0.2f ? score : 0.2f);
        EXPECT_EQ(c->current(), score > 0.2f ? AL_BehaviorSleepSulk : AL_BehaviorIdle);
    }
}

TEST_F(SleepTest, GoesToSleepUnderATreeItSeesClose) {
    struct Case {
        float distance;
        uint8_t state;
        int8_t p332;
        bool mayWalk;  // the draw decides: r > 0.5 + 0.003 p332
    };
    const Case cases[] = {
        {29.9f, 3, -100, true},  {29.9f, 5, 0, true},     {29.9f, 7, -100, false},
        {30.0f, 3, -100, false}, {10.0f, 4, -100, false}, {10.0f, 3, 100, true},  // r above 0.8
    };
    for (const Case& k : cases) {
        int walks = 0;
        for (uint32_t n = 1; n <= 40; ++n) {
            const uint32_t seed = SleepSeed(n);
            SCOPED_TRACE(testing::Message() << k.distance << " " << int(k.state) << " seed " << seed);
            ALW_ClearAll();
            c = NewCreature();
            c->personality(332) = k.p332;
            ObjectWork treeObject{};
            treeObject.action = k.state;
            treeObject.pos = {3.0f, 0.5f, 7.0f};
            Task tree{};
            tree.objectWork = &treeObject;
            ASSERT_GE(ALW_Register(kAlwPomu, &c->task, 5, &c->data), 0);
            ASSERT_GE(ALW_Register(kAlwTreeStore, &tree, 0, nullptr), 0);
            PomuSightList& list = c->work.perception.lists[3];
            list.count = 1;
            list.nearest = 0;
            list.nearestDistance = k.distance;
            list.entries[0].distance = k.distance;
            list.entries[0].entry = ALW_EntryOf(&tree);
            AL_SetBehavior(&c->task, AL_BehaviorGoToSleep, -1);
            crt::srand(seed);
            EXPECT_EQ(AL_BehaviorGoToSleep(&c->task), kBehaviorContinue);
            SleepDraws d{seed};
            const bool near = k.distance < 30.0f;
            const bool walk = near && d.next() > 0.5f + 0.003f * float(k.p332) && k.mayWalk;
            const PomuBehavior& q = c->queue();
            if (walk) {
                EXPECT_EQ(q.slots[0], AL_BehaviorWalkToMoveTarget);
                EXPECT_EQ(q.slots[1], AL_BehaviorWalkToTarget);
                EXPECT_EQ(q.slots[2], AL_BehaviorSleep);
                EXPECT_EQ(ALW_EntryOf(&c->task)->target, ALW_EntryOf(&tree));
                EXPECT_EQ(c->move.target.x, 3.0f);
                EXPECT_EQ(c->move.target.z, 7.0f);
            } else {
                EXPECT_EQ(q.slots[0], AL_BehaviorSleep);
                EXPECT_EQ(q.slots[1], nullptr);
            }
            walks += walk;
        }
        if (k.mayWalk) {
            EXPECT_GT(walks, 0);
        }
        ALW_ClearAll();
    }
}

TEST_F(SleepTest, DozeWakesWithTheWakeCheck) {
    for (uint32_t n = 1; n <= 20; ++n) {
        const uint32_t seed = SleepSeed(n);
        SCOPED_TRACE(seed);
        c = NewCreature();
        c->drive(308) = 5000;
        c->drive(310) = 0;
        c->drive(320) = 4000;
        AL_SetBehavior(&c->task, AL_BehaviorDoze, -1);
        crt::srand(seed);
        SleepDraws d{seed};
        const bool still = d.next() < 0.4f;  // chance drive 320 x 0.0001
        EXPECT_EQ(AL_BehaviorDoze(&c->task), kBehaviorContinue);
        EXPECT_EQ(c->work.motion.next, still ? 20 : 22);
        EXPECT_EQ(c->work.face.eye, 7);
        if (!still) {
            // Not awake: sleepiness 5,000.
            EXPECT_EQ(c->queue().timer, int32_t(d.next() * 10.0f + 3.0f));
        }
        EXPECT_EQ(Run(AL_BehaviorDoze, 30), kBehaviorContinue);
        c->drive(308) = 999;
        c->drive(310) = 1999;
        EXPECT_EQ(AL_BehaviorDoze(&c->task), kBehaviorDone);
        EXPECT_EQ(c->work.motion.next, 62);
    }
}

TEST_F(SleepTest, SleeperSkipsTheContactReactions) {
    // A seed touching the creature's shape 1 makes the seed check react; the
    // two sleep behaviours skip it.
    struct Case {
        PomuBehaviorFn behavior;
        bool reacts;
    };
    const Case cases[] = {
        {AL_BehaviorIdle, true}, {AL_BehaviorSleep, false}, {AL_BehaviorDoze, false}, {AL_BehaviorSleepSulk, true}};
    for (const Case& k : cases) {
        c = NewCreature();
        AL_SetBehavior(&c->task, k.behavior, -1);
        ObjectWork fruitObject{};
        CollisionShape shape{};
        shape.kind = uint8_t(kItemShapeFruit);
        CollisionRecord fruitRecord{};
        fruitRecord.shapes = &shape;
        fruitRecord.shapeCount = 1;
        fruitObject.collision = &fruitRecord;
        Task fruit{};
        fruit.objectWork = &fruitObject;
        CollisionRecord record{};
        for (CollisionHit& h : record.hits) h.ownShape = h.partnerShape = 0xFF;
        record.hits[0] = {1, 0, 0, &fruit};
        record.flags = kCollisionTouched;
        c->work.object.collision = &record;
        ALW_ClearAll();
        ASSERT_GE(ALW_Register(kAlwPomu, &c->task, 5, &c->data), 0);
        ASSERT_GE(ALW_Register(kAlwFruit, &fruit, 0, nullptr), 0);
        EXPECT_EQ(AL_CheckReactions(&c->task), k.reacts ? 1 : 0);
        EXPECT_EQ(c->current() != k.behavior, k.reacts);
        c->work.object.collision = nullptr;
        ALW_ClearAll();
    }
}

TEST_F(SleepTest, TvSpotLiesInFrontOfTheSet) {
    VxVector out{-7.0f, -7.0f, -7.0f};
    EXPECT_EQ(AL_RandomPointByTv(&out), 0);  // no TV
    EXPECT_EQ(out.x, -7.0f);
    ObjectWork tvObject{};
    tvObject.pos = {20.0f, 1.5f, -30.0f};
    Task tv{};
    tv.objectWork = &tvObject;
    ALO_TVTask = &tv;
    for (int32_t facing : {0, 0x4000, 0x8000, 0xC000 + 123}) {
        tvObject.ang.y = facing;
        for (uint32_t n = 1; n <= 50; ++n) {
            const uint32_t seed = SleepSeed(n);
            SCOPED_TRACE(testing::Message() << facing << " seed " << seed);
            crt::srand(seed);
            ASSERT_EQ(AL_RandomPointByTv(&out), 1);
            SleepDraws d{seed};
            const float distance = 10.0f + 3.0f * d.next();
            const double offset = (80.0 * d.next() - 40.0) * 3.14159265358979 / 180.0;
            const double angle = double(facing) * 2.0 * 3.14159265358979 / 65536.0 + 3.14159265358979 + offset;
            EXPECT_NEAR(out.x, 20.0 + std::sin(angle) * distance, 0.01);
            EXPECT_NEAR(out.z, -30.0 + std::cos(angle) * distance, 0.01);
            EXPECT_EQ(out.y, 1.5f);
            // 10 to 13 away, within 40 degrees of the side opposite the facing.
            const double dx = out.x - 20.0, dz = out.z + 30.0;
            const double away = std::sqrt(dx * dx + dz * dz);
            EXPECT_GE(away, 9.99);
            EXPECT_LT(away, 13.01);
            const double opposite = double(facing) * 2.0 * 3.14159265358979 / 65536.0 + 3.14159265358979;
            const double diff = std::remainder(std::atan2(dx, dz) - opposite, 2.0 * 3.14159265358979);
            EXPECT_LE(std::fabs(diff), 40.01 * 3.14159265358979 / 180.0);
        }
    }
}

}  // namespace
