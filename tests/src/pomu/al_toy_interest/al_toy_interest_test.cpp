// Toy interests: the four intentions (the chain each queues, the targets it
// sets, the viewing spot, and every refusal that leaves the creature as it
// was, an index past the sight list's count among them), watching and
// listening (the poses and their lengths, the disappointment once the set has
// gone quiet and the cooldown after it), riding the horse (the hop, the
// reach-out field, the seat, the ride's length, following the horse, the hop
// off and its landing) and a ride whose link breaks.
#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <memory>
#include <set>
#include <vector>

#include "platform/crt.h"
#include "port/vx_math.h"
#include "port/vx_motionctl.h"
#include "src/kernel/kernel_hooks.h"
#include "src/kernel/memory.h"
#include "src/kernel/task.h"
#include "src/land/c_colli.h"
#include "src/player/move_work.h"
#include "src/pomu/al_behavior.h"
#include "src/pomu/al_field.h"
#include "src/pomu/al_play.h"
#include "src/pomu/al_toy/al_radicase.h"
#include "src/pomu/al_toy/al_tv.h"
#include "src/pomu/al_toy_interest/al_toy_interest.h"
#include "src/pomu/al_walk.h"
#include "src/pomu/al_world.h"
#include "src/pomu/pomu_mode.h"
#include "src/pomu/pomu_work.h"
#include "tests/support/pomu_behavior_scene.h"
#include "tests/support/pomu_field_touch.h"

namespace {

using pomutest::Creature;
using pomutest::FieldTouch;
using pomutest::MakeCreature;

constexpr double kToyIntPi = 3.14159265358979;

// A toy of the registry: a task with an object work.
struct ToyIntToy {
    ObjectWork object{};
    Task task{};
    ToyIntToy(int32_t kind, VxVector at, int32_t yaw = 0) {
        object.pos = at;
        object.ang.y = yaw;
        task.objectWork = &object;
        EXPECT_EQ(ALW_Register(kAlwToy, &task, kind, nullptr), 1);
    }
    ~ToyIntToy() { ALW_Unregister(&task); }
    ALW_Entry* entry() { return ALW_EntryOf(&task); }
};

class ToyInterestTest : public ::testing::Test {
protected:
    void SetUp() override {
        InstallAllocatorTable();
        savedHooks_ = GameHooks;
        GameHooks.freeCollision = &CollisionFree;
        AL_CurrentArea = AL_NextArea = kAreaNeutralGarden;
        ALW_ClearAll();
        table_.assign(600, MotionTableEntry{});
        for (MotionTableEntry& e : table_) {
            e.next = -1;
            e.end = 1000.0f;
            e.speed = 1.0f;
        }
        c = MakeCreature();
        InitMotionControl(&c->work.motion, table_.data());
        c->work.face.restEye = 2;
        c->work.face.restMouth = 7;
        ASSERT_EQ(ALW_Register(kAlwPomu, &c->task, 5, &c->data), 1);
        AL_SetBehavior(&c->task, AL_BehaviorIdle, -1);
        Quiet();
        crt::srand(1);
    }
    void TearDown() override {
        if (c->task.child != nullptr) FreeTaskWhenChildless(&c->task);
        ALO_TVTask = nullptr;
        ALO_RadicaseTask = nullptr;
        ALW_Unregister(&c->task);
        c->work.object.collision = nullptr;
        ALW_ClearAll();
        GameHooks = savedHooks_;
        AL_CurrentArea = AL_NextArea = kAreaNone;
    }
    // No field touches; the creature's collision keeps its body shape 1.
    void Quiet() {
        touch.Leave(*c);
        body_[0] = body_[1] = CollisionShape{};
        touch.record.shapes = body_;
        touch.record.shapeCount = 2;
    }
    // The creature has seen the toy: the chosen entry of its toy sight list.
    void See(ALW_Entry* entry, int count = 1, int chosen = 0) {
        PomuSightList& list = c->work.perception.lists[4];
        list.count = uint16_t(count);
        list.nearest = int16_t(chosen);
        if (chosen >= 0 && chosen < kSightEntries) list.entries[chosen].entry = entry;
    }
    std::vector<PomuBehaviorFn> Queue() {
        const PomuBehavior& b = c->queue();
        return std::vector<PomuBehaviorFn>(b.slots + b.index, b.slots + b.index + b.count);
    }
    uint32_t Cooldown() { return c->queue().intentionTimers[kPlayToyCountdown]; }
    // Clears the motion's request marks and runs the behaviour one frame; the
    // row blended to in that frame, or -1 when no blend started.
    int32_t Frame(PomuBehaviorFn fn, int32_t* result, int32_t playing = 0) {
        MotionControl& m = c->work.motion;
        m.flags = 0;
        m.next = -1;
        m.index = playing;
        *result = fn(&c->task);
        return (m.flags & kMotionCtlBlending) != 0 ? m.next : -1;
    }

    std::vector<MotionTableEntry> table_;
    std::unique_ptr<Creature> c;
    FieldTouch touch;
    CollisionShape body_[2]{};
    KernelHooks savedHooks_{};
};

std::vector<PomuBehaviorFn> ToyIntSetChain(PomuBehaviorFn watch) {
    return {AL_BehaviorStandUp,
            AL_BehaviorNotice,
            AL_BehaviorWalkToTarget,
            AL_BehaviorTouchFront,
            AL_BehaviorWalkToMoveTarget,
            AL_BehaviorTurnTowardTarget,
            watch};
}

TEST_F(ToyInterestTest, EachIntentionQueuesItsToysChainAndSetsItsTargets) {
    struct Case {
        int32_t kind;
        int32_t (*intention)(Task*);
        std::vector<PomuBehaviorFn> chain;
        bool registryTarget;  // the creature's entry targets the toy
        bool linked;          // creature and toy hold each other's link
        bool moveToToy;       // the movement target is the toy's position
    };
    const Case cases[] = {
        {kTvRegistryKind, AL_TvToySequence, ToyIntSetChain(AL_BehaviorWatchTv), true, false, false},
        {kRadicaseRegistryKind, AL_RadioToySequence, ToyIntSetChain(AL_BehaviorListenRadio), true, false, false},
        {7,
         AL_HorseToySequence,
         {AL_BehaviorStandUp, AL_BehaviorNotice, AL_BehaviorWalkToMoveTarget, AL_BehaviorFaceMoveTarget,
          AL_BhvRideHorse},
         false,
         true,
         true},
        {8,
         AL_BoxToySequence,
         {AL_BehaviorStandUp, AL_BehaviorNotice, AL_BehaviorWalkToTarget, AL_BehaviorTouchFront, AL_BehaviorIdle},
         true,
         false,
         false},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.kind);
        ToyIntToy toy(k.kind, {30.0f, 1.5f, -20.0f}, 0x2000);
        ALO_TVTask = k.kind == kTvRegistryKind ? &toy.task : nullptr;
        ALO_RadicaseTask = k.kind == kRadicaseRegistryKind ? &toy.task : nullptr;
        const bool set = k.kind == kTvRegistryKind || k.kind == kRadicaseRegistryKind;
        // Viewing spots: 10 to 13 from the set at its height, within 40
        // degrees of the side it faces (y angle 45 degrees + a half turn:
        // 225 degrees, measured as atan2(dx, dz)); both sides occur.
        bool left = false, right = false;
        for (uint32_t seed = 1; seed <= (set ? 24u : 1u); ++seed) {
            ALW_Entry* me = ALW_EntryOf(&c->task);
            me->target = nullptr;
            ALW_ClearLink(&c->task);
            AL_SetBehavior(&c->task, AL_BehaviorIdle, -1);
            c->move.target = {-1.0f, -2.0f, -3.0f};
            See(toy.entry());
            crt::srand(seed);
            ASSERT_EQ(k.intention(&c->task), 0);
            EXPECT_EQ(Queue(), k.chain);
            EXPECT_EQ(me->target, k.registryTarget ? toy.entry() : nullptr);
            EXPECT_EQ(me->partner, k.linked ? toy.entry() : nullptr);
            EXPECT_EQ(toy.entry()->partner, k.linked ? me : nullptr);
            const VxVector& t = c->move.target;
            if (k.moveToToy) {
                EXPECT_EQ(t.x, 30.0f);
                EXPECT_EQ(t.y, 1.5f);
                EXPECT_EQ(t.z, -20.0f);
            } else if (!set) {
                EXPECT_EQ(t.x, -1.0f);
                EXPECT_EQ(t.z, -3.0f);
            } else {
                const double dx = t.x - 30.0, dz = t.z + 20.0;
                const double r = std::sqrt(dx * dx + dz * dz);
                EXPECT_GE(r, 9.999);
                EXPECT_LE(r, 13.001);
                EXPECT_EQ(t.y, 1.5f);
                double off = std::atan2(dx, dz) * 180.0 / kToyIntPi - 225.0;
                while (off < -180.0) off += 360.0;
                while (off > 180.0) off -= 360.0;
                EXPECT_LE(std::fabs(off), 40.01);
                (off < 0.0 ? left : right) = true;
            }
        }
        if (set) {
            EXPECT_TRUE(left);
            EXPECT_TRUE(right);
        }
        ALW_ClearLink(&c->task);
    }
}

TEST_F(ToyInterestTest, AToyThatDoesNotQualifyIsRefusedAndNothingChanges) {
    ToyIntToy tv(kTvRegistryKind, {0.0f, 0.0f, 20.0f});
    ToyIntToy radio(kRadicaseRegistryKind, {0.0f, 0.0f, -20.0f});
    ToyIntToy horse(7, {20.0f, 0.0f, 0.0f});
    ToyIntToy box(8, {-20.0f, 0.0f, 0.0f});
    ToyIntToy gone(8, {5.0f, 0.0f, 5.0f});
    ALW_Entry* goneEntry = gone.entry();
    ALW_Unregister(&gone.task);  // a free registry entry: no task
    Creature rider;
    ASSERT_EQ(ALW_Register(kAlwPomu, &rider.task, 5, &rider.data), 1);
    struct Intention {
        int32_t (*fn)(Task*);
        ToyIntToy* toy;
    };
    const Intention intentions[] = {{AL_TvToySequence, &tv},
                                    {AL_RadioToySequence, &radio},
                                    {AL_HorseToySequence, &horse},
                                    {AL_BoxToySequence, &box}};
    struct Case {
        const char* what;
        std::function<void(ToyIntToy&)> setUp;
        bool only;  // applies to the one intention named by `onlyFn`
        int32_t (*onlyFn)(Task*);
    };
    const Case cases[] = {
        {"nothing seen", [&](ToyIntToy& t) { See(t.entry(), 0, 0); }, false, nullptr},
        {"none chosen", [&](ToyIntToy& t) { See(t.entry(), 1, -1); }, false, nullptr},
        // Left over from an earlier look: entries at and past the count.
        {"index equal to the count", [&](ToyIntToy& t) { See(t.entry(), 1, 1); }, false, nullptr},
        {"index past the count", [&](ToyIntToy& t) { See(t.entry(), 2, 5); }, false, nullptr},
        {"index past every entry", [&](ToyIntToy&) { See(nullptr, 40, 32); }, false, nullptr},
        {"no registry entry", [&](ToyIntToy&) { See(nullptr); }, false, nullptr},
        {"an entry without a task", [&](ToyIntToy&) { See(goneEntry); }, false, nullptr},
        {"no TV",
         [&](ToyIntToy& t) {
             See(t.entry());
             ALO_TVTask = nullptr;
         },
         true, AL_TvToySequence},
        {"no radio",
         [&](ToyIntToy& t) {
             See(t.entry());
             ALO_RadicaseTask = nullptr;
         },
         true, AL_RadioToySequence},
        {"another creature rides the horse",
         [&](ToyIntToy& t) {
             See(t.entry());
             ALW_LinkBoth(&rider.task, &t.task);
         },
         true, AL_HorseToySequence},
    };
    for (const Case& k : cases) {
        for (const Intention& in : intentions) {
            if (k.only && in.fn != k.onlyFn) continue;
            SCOPED_TRACE(testing::Message() << k.what << " / kind " << in.toy->entry()->kind);
            ALO_TVTask = &tv.task;
            ALO_RadicaseTask = &radio.task;
            c->work.perception.lists[4] = PomuSightList{};
            AL_SetBehavior(&c->task, AL_BehaviorIdle, -1);
            ALW_Entry* me = ALW_EntryOf(&c->task);
            me->target = nullptr;
            c->move.target = {-1.0f, -2.0f, -3.0f};
            k.setUp(*in.toy);
            ALW_Entry* const heldBy = in.toy->entry()->partner;
            EXPECT_EQ(in.fn(&c->task), 1);
            EXPECT_EQ(Queue(), std::vector<PomuBehaviorFn>{AL_BehaviorIdle});
            EXPECT_EQ(c->queue().index, 0);
            EXPECT_EQ(me->target, nullptr);
            EXPECT_EQ(me->partner, nullptr);
            EXPECT_EQ(in.toy->entry()->partner, heldBy);
            EXPECT_EQ(c->move.target.x, -1.0f);
            EXPECT_EQ(c->move.target.y, -2.0f);
            EXPECT_EQ(c->move.target.z, -3.0f);
            ALW_ClearLink(&rider.task);
        }
    }
    // The horse's link already held by this creature is no refusal.
    See(horse.entry());
    ALW_LinkBoth(&c->task, &horse.task);
    EXPECT_EQ(AL_HorseToySequence(&c->task), 0);
    EXPECT_EQ(c->current(), AL_BehaviorStandUp);
    ALW_ClearLink(&c->task);
    ALW_Unregister(&rider.task);
}

// Poses come from the plain three unless the creature knows the extra two
// (bit 0x200 of its record's word at 280) and does not show one of them
// already. A pose's counter of 300 to 600 counts down once a frame from the
// pose's own frame; the frame that finds it at 0 asks for a new pose on the
// next: 301 to 601 frames from pose to pose. The eye is 4 or the resting eye.
TEST_F(ToyInterestTest, WatchingChangesPoseEveryThreeHundredToSixHundredFrames) {
    struct Case {
        PomuBehaviorFn watch;
        int field;
        bool knowsExtra;
        int32_t playing;  // the row the motion plays
        std::set<int32_t> poses;
    };
    const std::set<int32_t> plain = {62, 63, 459}, all = {58, 60, 62, 63, 459};
    const Case cases[] = {
        {AL_BehaviorWatchTv, 201, false, 0, plain},       {AL_BehaviorWatchTv, 201, true, 0, all},
        {AL_BehaviorWatchTv, 201, true, 58, plain},       {AL_BehaviorWatchTv, 201, true, 60, plain},
        {AL_BehaviorListenRadio, 202, false, 459, plain}, {AL_BehaviorListenRadio, 202, true, 62, all},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(testing::Message() << k.field << " knows " << k.knowsExtra << " playing " << k.playing);
        Quiet();
        touch.Add(*c, k.field);
        c->data.knowledge = k.knowsExtra ? 0x200 | 0x1 : 0x1 | 0x400;
        crt::srand(uint32_t(k.field * 7 + k.playing));
        AL_SetBehavior(&c->task, k.watch, -1);
        std::set<int32_t> seen, eyes;
        int lastPose = 0, shortest = 100000, longest = 0;
        for (int frame = 1, poses = 0; poses < 60; ++frame) {
            int32_t result = -1;
            const int32_t row = Frame(k.watch, &result, k.playing);
            ASSERT_EQ(result, kBehaviorContinue) << frame;
            if (row < 0) continue;
            ++poses;
            seen.insert(row);
            eyes.insert(c->work.face.eye);
            if (lastPose != 0) {
                shortest = std::min(shortest, frame - lastPose);
                longest = std::max(longest, frame - lastPose);
            }
            ASSERT_TRUE(lastPose == 0 || frame - lastPose >= 301) << frame;
            lastPose = frame;
        }
        EXPECT_EQ(seen, k.poses);
        EXPECT_EQ(eyes, (std::set<int32_t>{2, 4}));
        EXPECT_GE(shortest, 301);
        EXPECT_LE(longest, 601);
        EXPECT_LT(shortest, 360);  // the lengths spread over the range
        EXPECT_GT(longest, 540);
        EXPECT_EQ(Cooldown(), 0u);
    }
}

// Once no field of the set's kind with a partner task touches shape 1, the
// creature blends to motion 573 that frame and finishes after a counter of
// 120 to 210 has counted down (that many frames go on), then starts the
// cooldown of 1,800 to 3,600 frames.
TEST_F(ToyInterestTest, AQuietSetEndsWatchingAfterTheDisappointmentWithACooldown) {
    struct Case {
        const char* what;
        PomuBehaviorFn watch;
        int field;       // touching while the set plays
        int quietFrame;  // the frame on which it goes quiet
        int quietField;  // what touches from then on (0 nothing)
        bool noPartner;  // ... as a hit whose partner task is gone
    };
    const Case cases[] = {
        {"TV off after 40 frames", AL_BehaviorWatchTv, 201, 41, 0, false},
        {"radio off at once", AL_BehaviorListenRadio, 202, 1, 0, false},
        {"the radio's field does not keep a watcher", AL_BehaviorWatchTv, 201, 1, 202, false},
        {"the TV's field does not keep a listener", AL_BehaviorListenRadio, 202, 5, 201, false},
        {"a field hit without its partner task", AL_BehaviorWatchTv, 201, 3, 201, true},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.what);
        int shortest = 1000, longest = 0;
        uint32_t lowest = 100000, highest = 0;
        for (uint32_t seed = 1; seed <= 30; ++seed) {
            Quiet();
            if (k.quietFrame > 1) touch.Add(*c, k.field);
            else if (k.quietField != 0) touch.Add(*c, k.quietField);
            c->queue().intentionTimers[kPlayToyCountdown] = 0;
            crt::srand(seed * 2654435761u);
            AL_SetBehavior(&c->task, k.watch, -1);
            int32_t result = -1;
            for (int frame = 1; frame < k.quietFrame; ++frame) {
                Frame(k.watch, &result);
                ASSERT_EQ(result, kBehaviorContinue);
            }
            if (k.quietFrame > 1) {
                Quiet();
                if (k.quietField != 0) touch.Add(*c, k.quietField);
            }
            if (k.noPartner) touch.record.hits[0].partner = nullptr;
            ASSERT_EQ(Frame(k.watch, &result), 573);
            ASSERT_EQ(result, kBehaviorContinue);
            int going = 0;
            for (;;) {
                const int32_t row = Frame(k.watch, &result);
                ASSERT_EQ(row, -1);  // no new pose while disappointed
                if (result == kBehaviorDone) break;
                ASSERT_EQ(result, kBehaviorContinue);
                ASSERT_EQ(Cooldown(), 0u);
                ASSERT_LT(++going, 400);
            }
            EXPECT_GE(going, 120);
            EXPECT_LE(going, 210);
            EXPECT_GE(Cooldown(), 1800u);
            EXPECT_LE(Cooldown(), 3600u);
            shortest = std::min(shortest, going);
            longest = std::max(longest, going);
            lowest = std::min(lowest, Cooldown());
            highest = std::max(highest, Cooldown());
        }
        EXPECT_LT(shortest, longest);
        EXPECT_LT(lowest, highest);
    }
}

class ToyRideTest : public ToyInterestTest {
protected:
    void SetUp() override {
        ToyInterestTest::SetUp();
        horse = std::make_unique<ToyIntToy>(7, VxVector{10.0f, 0.0f, -20.0f}, 0x8000);
        ASSERT_EQ(ALW_LinkBoth(&c->task, &horse->task), 1);
        c->work.object.pos = {0.0f, 0.0f, 0.0f};
        c->work.object.ang.y = 0x3000;
        c->work.flags |= kPomuFlagMove;
        c->move.flags = 0;  // off the ground once it hops
    }
    void TearDown() override {
        horse.reset();
        ToyInterestTest::TearDown();
    }
    // Runs the ride until the velocity's y is negative (the creature falls):
    // the frames of hopping.
    void Hop() {
        AL_SetBehavior(&c->task, AL_BhvRideHorse, -1);
        ASSERT_EQ(AL_BhvRideHorse(&c->task), kBehaviorContinue);
        for (int f = 0; f < 5; ++f) {
            c->move.velocity.y -= 0.2f;
            if (c->move.velocity.y < 0.0f) break;
            ASSERT_EQ(AL_BhvRideHorse(&c->task), kBehaviorContinue);
        }
    }
    std::unique_ptr<ToyIntToy> horse;
};

TEST_F(ToyRideTest, ARideHopsOnReachesOutSitsEighteenHundredFramesAndHopsOff) {
    AL_SetBehavior(&c->task, AL_BhvRideHorse, -1);
    ASSERT_EQ(AL_BhvRideHorse(&c->task), kBehaviorContinue);
    // The hop: 0.08 along the facing (67.5 degrees: sin 0.9238795, cos
    // 0.3826834), 0.65 up; motion 132; the body shape marked.
    EXPECT_NEAR(c->move.velocity.x, 0.07391036f, 1e-6f);
    EXPECT_EQ(c->move.velocity.y, 0.65f);
    EXPECT_NEAR(c->move.velocity.z, 0.030614674f, 1e-6f);
    EXPECT_EQ(c->work.motion.next, 132);
    EXPECT_EQ(body_[1].classMask & 0x70, 0x70);
    EXPECT_TRUE(c->work.flags & kPomuFlagMove);
    // In the air it turns toward the horse's facing, 1,024 a frame, and stays
    // where its movement takes it.
    EXPECT_EQ(c->work.object.ang.y, 0x3400);
    ASSERT_EQ(AL_BhvRideHorse(&c->task), kBehaviorContinue);
    EXPECT_EQ(c->work.object.ang.y, 0x3800);
    EXPECT_EQ(c->work.object.pos.x, 0.0f);
    // The fall begins: the landing motion over 30 frames, movement off, and
    // from now on a tenth of the way to the horse each frame.
    c->move.velocity.y = -0.01f;
    ASSERT_EQ(AL_BhvRideHorse(&c->task), kBehaviorContinue);
    EXPECT_EQ(c->work.motion.next, 344);
    EXPECT_NEAR(c->work.motion.blendStep, 1.0f / 30.0f, 1e-6f);
    EXPECT_FALSE(c->work.flags & kPomuFlagMove);
    EXPECT_FLOAT_EQ(c->work.object.pos.x, 1.0f);
    EXPECT_FLOAT_EQ(c->work.object.pos.z, -2.0f);
    // 29 frames after the fall began: the reach-out field of kind 175,
    // radius 3.5, at the creature, and the seated motion at once.
    for (int f = 1; f < 29; ++f) {
        ASSERT_EQ(AL_BhvRideHorse(&c->task), kBehaviorContinue) << f;
        ASSERT_EQ(c->work.fieldTask, nullptr) << f;
    }
    // Where the creature is on that frame: 1 - 0.9^29 of the way.
    double share = 1.0;
    for (int f = 0; f < 29; ++f) share *= 0.9;
    ASSERT_EQ(AL_BhvRideHorse(&c->task), kBehaviorContinue);
    Task* field = c->work.fieldTask;
    ASSERT_NE(field, nullptr);
    EXPECT_EQ(field->parent, &c->task);
    ASSERT_NE(field->objectWork->collision, nullptr);
    EXPECT_EQ(field->objectWork->collision->shapes[0].kind, 175);
    EXPECT_EQ(field->objectWork->collision->shapes[0].a, 3.5f);
    EXPECT_NEAR(field->objectWork->pos.x, 10.0 * (1.0 - share), 1e-4);
    EXPECT_NEAR(field->objectWork->pos.z, -20.0 * (1.0 - share), 1e-4);
    EXPECT_EQ(c->work.motion.index, 345);
    EXPECT_FALSE(c->work.motion.flags & kMotionCtlBlending);
    // The field lasts 10 frames.
    for (int f = 0; f < 10; ++f) AL_FieldExecutor(field);
    EXPECT_EQ(c->work.fieldTask, field);
    AL_FieldExecutor(field);
    EXPECT_EQ(c->work.fieldTask, nullptr);
    // 1,800 frames seated, by then facing as the horse and at its place.
    for (int f = 1; f < 1800; ++f) {
        ASSERT_EQ(AL_BhvRideHorse(&c->task), kBehaviorContinue) << f;
        ASSERT_EQ(c->current(), AL_BhvRideHorse) << f;
        ASSERT_EQ(Cooldown(), 0u);
    }
    EXPECT_EQ(c->work.object.ang.y, 0x8000);
    EXPECT_NEAR(c->work.object.pos.x, 10.0f, 1e-4f);
    EXPECT_NEAR(c->work.object.pos.z, -20.0f, 1e-4f);
    // The 1,800th: the cooldown, movement back on, and the hop off queued in
    // place of the ride.
    ASSERT_EQ(AL_BhvRideHorse(&c->task), kBehaviorContinue);
    EXPECT_GE(Cooldown(), 1800u);
    EXPECT_LE(Cooldown(), 3600u);
    EXPECT_TRUE(c->work.flags & kPomuFlagMove);
    EXPECT_EQ(Queue(), std::vector<PomuBehaviorFn>{AL_BhvHopOffHorse});
}

// Through the queue: the ride's end runs the hop off on the next frame (not
// the default), and the landing ends the hop off in the default behaviour.
TEST_F(ToyRideTest, TheQueueGoesFromTheRideToTheHopOffAndFromTheLandingToTheDefault) {
    AL_SetBehavior(&c->task, AL_BhvRideHorse, -1);
    AL_RunBehavior(&c->task);
    EXPECT_EQ(c->move.velocity.y, 0.65f);
    c->move.velocity.y = -0.01f;  // the fall begins
    int frames = 0;
    while (c->current() == AL_BhvRideHorse && frames < 4000) {
        AL_RunBehavior(&c->task);
        ++frames;
    }
    // The fall's frame, 29 to the reach-out, 1,800 seated.
    EXPECT_EQ(frames, 1 + 29 + 1800);
    ASSERT_EQ(c->current(), AL_BhvHopOffHorse);
    EXPECT_GE(Cooldown(), 1800u);
    EXPECT_LE(Cooldown(), 3600u);
    AL_RunBehavior(&c->task);
    EXPECT_EQ(c->current(), AL_BhvHopOffHorse);
    EXPECT_EQ(c->move.velocity.y, 0.8f);
    c->move.flags = kMoveOnGround;
    AL_RunBehavior(&c->task);
    EXPECT_EQ(c->current(), AL_BehaviorIdle);
}

TEST_F(ToyRideTest, TheHopOffGoesSidewaysAndEndsOnLanding) {
    struct Case {
        int32_t yaw;
        float vx, vz;  // 0.3 along the facing turned a quarter
    };
    const Case cases[] = {{0, 0.3f, 0.0f}, {0x8000, -0.3f, 0.0f}, {0x2000, 0.21213203f, -0.21213203f}};
    for (const Case& k : cases) {
        SCOPED_TRACE(k.yaw);
        c->work.object.ang.y = k.yaw;
        c->move.flags = 0;
        body_[1].classMask = 0;
        AL_SetBehavior(&c->task, AL_BhvHopOffHorse, -1);
        for (int f = 1; f <= 12; ++f) {
            ASSERT_EQ(AL_BhvHopOffHorse(&c->task), kBehaviorContinue) << f;
            if (f == 1) {
                EXPECT_EQ(c->work.motion.index, 132);
                EXPECT_FALSE(c->work.motion.flags & kMotionCtlBlending);
                EXPECT_NEAR(c->move.velocity.x, k.vx, 1e-6f);
                EXPECT_EQ(c->move.velocity.y, 0.8f);
                EXPECT_NEAR(c->move.velocity.z, k.vz, 1e-6f);
                EXPECT_EQ(body_[1].classMask & 0x70, 0x70);
                c->move.velocity = {};
            }
        }
        // Later frames leave the velocity to the movement.
        EXPECT_EQ(c->move.velocity.y, 0.0f);
        c->move.flags = kMoveOnGround;
        EXPECT_EQ(AL_BhvHopOffHorse(&c->task), kBehaviorDone);
    }
}

TEST_F(ToyRideTest, ABrokenLinkEndsTheRideAtOnceWithoutACooldown) {
    struct Case {
        const char* what;
        int frames;  // frames after the fall began (-1: in the air)
        bool horseGone;
    };
    const Case cases[] = {
        {"in the air", -1, false},
        {"landing", 5, false},
        {"seated", 400, false},
        {"the horse gone while seated", 100, true},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.what);
        c->queue().intentionTimers[kPlayToyCountdown] = 0;
        c->work.flags |= kPomuFlagMove;
        c->move.velocity = {};
        ALW_LinkBoth(&c->task, &horse->task);
        Hop();
        if (k.frames >= 0) {
            c->move.velocity.y = -0.01f;
            for (int f = 0; f <= k.frames; ++f) ASSERT_EQ(AL_BhvRideHorse(&c->task), kBehaviorContinue);
        } else {
            c->move.velocity.y = 0.1f;  // still rising
        }
        ASSERT_EQ(c->current(), AL_BhvRideHorse);
        if (k.horseGone) ALW_Unregister(&horse->task);
        else ALW_ClearLink(&horse->task);
        const VxVector at = c->work.object.pos;
        EXPECT_EQ(AL_BhvRideHorse(&c->task), kBehaviorContinue);
        EXPECT_EQ(Queue(), std::vector<PomuBehaviorFn>{AL_BehaviorIdle});
        EXPECT_EQ(Cooldown(), 0u);
        EXPECT_TRUE(c->work.flags & kPomuFlagMove);
        EXPECT_EQ(c->work.object.pos.x, at.x);  // it no longer follows
        if (k.horseGone) {
            ASSERT_EQ(ALW_Register(kAlwToy, &horse->task, 7, nullptr), 1);
        }
    }
}

}  // namespace
