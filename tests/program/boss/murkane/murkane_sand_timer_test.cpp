// The ghost arena's sand timer: the common sandglass under the arena's rules
// and registry. Made by the boss's call it is held, of its key and run time;
// thrown it gets -0.5 (sin, cos) of the angle and 1.5 up, lands on the floor
// (-40) and runs, its remaining time falling from the run time to 0; of two
// running ones of a key the later flipped leads; a 33rd registration is
// refused; the arena's registry is its own.
#include <gtest/gtest.h>

#include <cmath>

#include "port/vx_angle.h"
#include "src/boss/murkane/murkane.h"
#include "src/kernel/task.h"
#include "src/stagecommon/chamber_sandglass.h"
#include "tests/support/plain_sound_table.h"
#include "tests/support/scenery_scene.h"

namespace murkane_sand_timer_test {

class MurkaneSandTimerTest : public scenerytest::SceneryScene {
protected:
    void SetUp() override {
        SceneryScene::SetUp();
        if (HasFatalFailure()) return;
        sounds_.Start({0});
    }
    void TearDown() override {
        FreeEverything();
        EXPECT_EQ(BogySandglasses.slots, nullptr) << "the registry goes with its last sand timer";
        EXPECT_EQ(BogySandglasses.count, 0);
        sounds_.Stop();
        SceneryScene::TearDown();
    }
    soundtest::PlainSoundTables sounds_;
};

TEST_F(MurkaneSandTimerTest, TheBossesTimerIsHeldOfKey0AndRunTime1380InTheArenasRegistry) {
    const VxVector at = {150.0f, 20.0f, 30.0f};
    Task* s = CreateBogySandglass(&at, 0x1000, kBogySandKey, kBogySandglassRunTime);
    ASSERT_NE(s, nullptr);
    EXPECT_EQ(s->objectWork->action, kSandglassHeld);
    EXPECT_EQ(SandglassKey(s), 0);
    EXPECT_EQ(SandglassRunTime(s), 1380.0f);
    EXPECT_EQ(FindBogySandglass(0), s);
    EXPECT_EQ(BogySandglasses.count, 1);
    // Stage 25's registry knows nothing of it.
    EXPECT_EQ(FindSandglass(0), nullptr);
    // Held, it is not running: no time left to read.
    EXPECT_EQ(IsBogySandglassRunning(0), 0);
    EXPECT_EQ(GetBogySandglassRemaining(0), 0.0f);
}

TEST_F(MurkaneSandTimerTest, ThrownItFliesLandsAtTheFloorAndRunsDownTo0) {
    struct Case {
        int32_t angle;
        float vx, vz;  // -0.5 (sin, cos) of the angle
    } const cases[] = {{0, 0.0f, -0.5f}, {0x4000, -0.5f, 0.0f}, {0x2000, -0.35355339f, -0.35355339f}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.angle);
        ResetWorld();
        const VxVector at = {200.0f, 60.0f, 0.0f};
        Task* s = CreateBogySandglass(&at, 0, kBogySandKey, kBogySandglassRunTime);
        ASSERT_NE(s, nullptr);
        players_[0]->objectWork->pos = at;
        ThrowSandglass(s, c.angle);
        const SandglassMotion* m = GetSandglassMotion(s);
        ASSERT_NE(m, nullptr);
        EXPECT_NEAR(m->velocity.x, c.vx, 1e-4f);
        EXPECT_NEAR(m->velocity.z, c.vz, 1e-4f);
        EXPECT_EQ(m->velocity.y, 1.5f);
        // In flight until it comes down to the floor, then running.
        int steps = 0;
        while (s->objectWork->action != kSandglassRun && steps < 1000) {
            Step();
            ++steps;
            if (s->objectWork->action == kSandglassThrown) EXPECT_GE(s->objectWork->pos.y, -40.0f);
        }
        ASSERT_EQ(s->objectWork->action, kSandglassRun);
        EXPECT_EQ(s->objectWork->pos.y, -40.0f);
        // It went the throw's way.
        EXPECT_GT((s->objectWork->pos.x - at.x) * c.vx + (s->objectWork->pos.z - at.z) * c.vz, 0.0f);
        // The remaining time: 1380 less the frames run, to 0, then at rest.
        float last = GetBogySandglassRemaining(0);
        EXPECT_EQ(last, 1380.0f - float(GetSandglassWork(s)->count));
        EXPECT_EQ(IsBogySandglassRunning(0), 1);
        int ran = 0;
        while (s->objectWork->action == kSandglassRun && ran < 2000) {
            Step();
            ++ran;
            const float left = GetBogySandglassRemaining(0);
            if (s->objectWork->action == kSandglassRun) {
                EXPECT_EQ(left, last - 1.0f) << ran;
                last = left;
            }
        }
        EXPECT_EQ(last, 0.0f);
        EXPECT_EQ(s->objectWork->action, kSandglassRest);
        EXPECT_EQ(GetBogySandglassRemaining(0), 0.0f);
        EXPECT_EQ(IsBogySandglassRunning(0), 0);
    }
}

TEST_F(MurkaneSandTimerTest, TheDoorsFollowTheLatestFlippedRunningOneOfTheirKey) {
    const VxVector a = {100.0f, -40.0f, 0.0f}, b = {300.0f, -40.0f, 0.0f}, c = {200.0f, -40.0f, 100.0f};
    Task* first = CreateBogySandglass(&a, 0, 0, 1380.0f);
    Task* second = CreateBogySandglass(&b, 0, 0, 1380.0f);
    Task* otherKey = CreateBogySandglass(&c, 0, 1, 1380.0f);
    ASSERT_NE(first, nullptr);
    ASSERT_NE(second, nullptr);
    ASSERT_NE(otherKey, nullptr);
    // None running: the first registered of the key.
    EXPECT_EQ(FindBogySandglassForKey(0), first);
    EXPECT_EQ(FindBogySandglassForKey(1), otherKey);
    EXPECT_EQ(FindBogySandglassForKey(2), nullptr);
    // The first starts; ten frames on the second starts: the second leads.
    GetSandglassWork(first)->requestedState = kSandglassRun;
    for (int i = 0; i < 10; ++i) Step();
    EXPECT_EQ(FindBogySandglassForKey(0), first);
    GetSandglassWork(second)->requestedState = kSandglassRun;
    Step();
    EXPECT_EQ(FindBogySandglassForKey(0), second);
    // The other key's timer starting later changes nothing for key 0.
    GetSandglassWork(otherKey)->requestedState = kSandglassRun;
    Step();
    EXPECT_EQ(FindBogySandglassForKey(0), second);
    EXPECT_EQ(FindBogySandglassForKey(1), otherKey);
}

TEST_F(MurkaneSandTimerTest, AThirtyThirdRegistrationIsRefused) {
    Task* made[33] = {};
    for (int i = 0; i < 33; ++i) {
        const VxVector at = {float(i) * 10.0f, -40.0f, 0.0f};
        made[i] = CreateBogySandglass(&at, 0, i, 600.0f);
        ASSERT_NE(made[i], nullptr) << i;
    }
    EXPECT_EQ(BogySandglasses.count, 32);
    for (int i = 0; i < 32; ++i) EXPECT_EQ(FindBogySandglass(i), made[i]) << i;
    EXPECT_EQ(FindBogySandglass(32), nullptr);
    // A freed one's slot takes the next registration.
    FreeTask(made[5]);
    SweepDeferredFree(1);
    EXPECT_EQ(BogySandglasses.count, 31);
    const VxVector at = {0.0f, -40.0f, 50.0f};
    Task* again = CreateBogySandglass(&at, 0, 40, 600.0f);
    ASSERT_NE(again, nullptr);
    EXPECT_EQ(BogySandglasses.count, 32);
    EXPECT_EQ(FindBogySandglass(40), again);
}

}  // namespace murkane_sand_timer_test
