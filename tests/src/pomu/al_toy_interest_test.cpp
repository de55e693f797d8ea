// The toy sequences: the walk to the TV or radio and the watching or
// listening that ends with the set's field or after 600 frames, the ride on
// the horse (linked both ways for 600 frames), the knock on the box, and the
// drawing that starts nothing.
#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "platform/crt.h"
#include "src/player/move_work.h"
#include "src/pomu/al_behavior.h"
#include "src/pomu/al_toy/al_radicase.h"
#include "src/pomu/al_toy/al_tv.h"
#include "src/pomu/al_toy_interest.h"
#include "src/pomu/al_walk.h"
#include "src/pomu/al_world.h"
#include "src/pomu/pomu_standins.h"
#include "tests/support/pomu_behavior_scene.h"
#include "tests/support/pomu_field_touch.h"

namespace {

using pomutest::Creature;
using pomutest::FieldTouch;
using pomutest::MakeCreature;

struct ToySet {
    ObjectWork object{};
    Task task{};
    explicit ToySet(int32_t kind) {
        task.objectWork = &object;
        EXPECT_GE(ALW_Register(kAlwToy, &task, kind, nullptr), 0);
    }
    ~ToySet() { ALW_Unregister(&task); }
};

class ToyInterestTest : public ::testing::Test {
protected:
    void SetUp() override {
        ResetGardenStandIns();
        ALW_ClearAll();
        c = MakeCreature();
        ASSERT_GE(ALW_Register(kAlwPomu, &c->task, 5, &c->data), 0);
        AL_SetBehavior(&c->task, AL_BehaviorIdle, -1);
        touch.Leave(*c);
        crt::srand(1);
    }
    void TearDown() override {
        ALO_TVTask = nullptr;
        ALO_RadicaseTask = nullptr;
        ALW_Unregister(&c->task);
        c->work.object.collision = nullptr;
        ALW_ClearAll();
    }
    std::vector<PomuBehaviorFn> Queue() {
        const PomuBehavior& b = c->queue();
        return std::vector<PomuBehaviorFn>(b.slots + b.index, b.slots + b.index + b.count);
    }
    // Runs the behaviour until it stops continuing: the frames it ran.
    int RunOut(PomuBehaviorFn fn, int limit = 5000) {
        int frames = 1;
        while (fn(&c->task) == kBehaviorContinue && frames < limit) ++frames;
        return frames;
    }

    std::unique_ptr<Creature> c;
    FieldTouch touch;
};

TEST_F(ToyInterestTest, SetSequencesWalkToTheSetThenToTheSpot) {
    struct Case {
        int32_t kind;
        int32_t (*sequence)(Task*);
        PomuBehaviorFn watch;
    };
    const Case cases[] = {
        {kTvRegistryKind, AL_TvToySequence, AL_BehaviorWatchTv},
        {kRadicaseRegistryKind, AL_RadioToySequence, AL_BehaviorListenRadio},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.kind);
        AL_SetBehavior(&c->task, AL_BehaviorIdle, -1);
        // No set: nothing can be done, nothing changes.
        EXPECT_EQ(k.sequence(&c->task), 1);
        EXPECT_EQ(Queue(), std::vector<PomuBehaviorFn>{AL_BehaviorIdle});
        ToySet set(k.kind);
        set.object.pos = {30.0f, 0.0f, -20.0f};
        (k.kind == kTvRegistryKind ? ALO_TVTask : ALO_RadicaseTask) = &set.task;
        EXPECT_EQ(k.sequence(&c->task), 0);
        const std::vector<PomuBehaviorFn> expect = {AL_BehaviorStandUp,
                                                    AL_BehaviorNotice,
                                                    AL_BehaviorWalkToTarget,
                                                    AL_BehaviorTouchFront,
                                                    AL_BehaviorWalkToMoveTarget,
                                                    AL_BehaviorTurnTowardTarget,
                                                    k.watch};
        EXPECT_EQ(Queue(), expect);
        EXPECT_EQ(ALW_EntryOf(&c->task)->target, ALW_EntryOf(&set.task));
        const VxVector& t = GetMoveWork(&c->task)->target;
        const float dx = t.x - 30.0f, dz = t.z + 20.0f;
        EXPECT_GE(dx * dx + dz * dz, 99.9f);  // 10 to 13 from the set
        EXPECT_LE(dx * dx + dz * dz, 169.1f);
        ALO_TVTask = nullptr;
        ALO_RadicaseTask = nullptr;
    }
}

TEST_F(ToyInterestTest, WatchingEndsWithTheFieldOrAfterSixHundredFrames) {
    struct Case {
        PomuBehaviorFn watch;
        int field;
        int other;  // the other set's field keeps nobody
    };
    const Case cases[] = {{AL_BehaviorWatchTv, 201, 202}, {AL_BehaviorListenRadio, 202, 201}};
    for (const Case& k : cases) {
        SCOPED_TRACE(k.field);
        touch.Leave(*c);
        touch.Add(*c, k.field);
        AL_SetBehavior(&c->task, k.watch, -1);
        EXPECT_EQ(RunOut(k.watch), 601);
        // The field goes after 100 frames: done on the next.
        AL_SetBehavior(&c->task, k.watch, -1);
        for (int f = 0; f < 100; ++f) ASSERT_EQ(k.watch(&c->task), kBehaviorContinue);
        touch.Leave(*c);
        EXPECT_EQ(k.watch(&c->task), kBehaviorDone);
        touch.Add(*c, k.other);
        AL_SetBehavior(&c->task, k.watch, -1);
        EXPECT_EQ(k.watch(&c->task), kBehaviorDone);
    }
}

TEST_F(ToyInterestTest, HorseIsRiddenLinkedBothWaysForSixHundredFrames) {
    ToySet horse(7);
    EXPECT_EQ(AL_HorseToySequence(&c->task, nullptr), 1);
    EXPECT_EQ(AL_HorseToySequence(&c->task, &horse.task), 0);
    const std::vector<PomuBehaviorFn> expect = {AL_BehaviorStandUp, AL_BehaviorWalkToTarget, AL_BehaviorTouchFront,
                                                AL_BehaviorRideHorse};
    EXPECT_EQ(Queue(), expect);
    ALW_Entry* me = ALW_EntryOf(&c->task);
    ALW_Entry* it = ALW_EntryOf(&horse.task);
    EXPECT_EQ(me->target, it);
    AL_SetBehavior(&c->task, AL_BehaviorRideHorse, -1);
    for (int f = 1; f < 600; ++f) {
        ASSERT_EQ(AL_BehaviorRideHorse(&c->task), kBehaviorContinue) << f;
        ASSERT_EQ(me->partner, it) << f;
        ASSERT_EQ(it->partner, me) << f;
    }
    EXPECT_EQ(AL_BehaviorRideHorse(&c->task), kBehaviorDone);
    EXPECT_EQ(me->partner, nullptr);
    EXPECT_EQ(it->partner, nullptr);

    // Knocked off (the link cleared elsewhere): the ride ends at once.
    AL_SetBehavior(&c->task, AL_BehaviorRideHorse, -1);
    ASSERT_EQ(AL_BehaviorRideHorse(&c->task), kBehaviorContinue);
    ALW_ClearLink(&horse.task);
    EXPECT_EQ(AL_BehaviorRideHorse(&c->task), kBehaviorDone);
}

TEST_F(ToyInterestTest, BoxIsWalkedToAndTouched) {
    ToySet box(8);
    EXPECT_EQ(AL_BoxToySequence(&c->task, nullptr), 1);
    EXPECT_EQ(Queue(), std::vector<PomuBehaviorFn>{AL_BehaviorIdle});
    EXPECT_EQ(AL_BoxToySequence(&c->task, &box.task), 0);
    const std::vector<PomuBehaviorFn> expect = {AL_BehaviorStandUp, AL_BehaviorWalkToTarget, AL_BehaviorTouchFront};
    EXPECT_EQ(Queue(), expect);
    EXPECT_EQ(ALW_EntryOf(&c->task)->target, ALW_EntryOf(&box.task));
}

}  // namespace
