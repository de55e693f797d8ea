// The fire statue of stages 5, 6 and 7 with a stand-in player: a statue kept
// out by its placement never burns (lid 3.0, stage 6's 3.5); a hit stops its
// flames at once and it burns again after the 300-frame hold-off and the
// lid's sinking (11 frames at 0.3, 31 at 0.11666667 in single precision);
// each further hit restarts the hold-off; the flame interval; flames die at
// their first contact or at age 10; stage 7's statue stays out 9 below the
// water and relights 8 below; only stage 6's is held by the time stop; the
// flames' drawn values and motion; the fire sound per stage.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>

#include "platform/crt.h"
#include "port/vx_angle.h"
#include "port/vx_math.h"
#include "src/kernel/world_freeze.h"
#include "src/land/c_colli.h"
#include "src/object/objects.h"
#include "src/sound/sound.h"
#include "src/stagecommon/fire_statue.h"
#include "tests/support/plain_sound_table.h"
#include "tests/support/scenery_scene.h"

namespace {

using scenerytest::SceneryScene;

// The statues stand 200 from player 0 (at the origin), out of his reach.
constexpr VxVector kStatueAt = {200.0f, 0.0f, 0.0f};

float gStatueWaterHeight = 0.0f;
float StatueFlatWater(const VxVector*) { return gStatueWaterHeight; }

bool IsFlame(const Task* t) { return t->exec == &JizooFireExec || t->exec == &JizooFireExecHeld; }

class FireStatueTest : public SceneryScene {
protected:
    void SetUp() override {
        SceneryScene::SetUp();
        if (HasFatalFailure()) return;
        savedHook_ = WaterHeightHook;
        WaterHeightHook = nullptr;
        savedFrame_ = StageFrameCounter;
        StageFrameCounter = 0;
        for (auto& o : FireStatueDataOverride) o = nullptr;
    }
    void TearDown() override {
        WaterHeightHook = savedHook_;
        StageFrameCounter = savedFrame_;
        SceneryScene::TearDown();
    }
    // A statue of interval n, phase length scale y + 120 and speed factor
    // scale x, through its load.
    Task* Statue(int16_t stage, uint8_t n = 0, float scaleY = 0.0f, int32_t angleX = 0, VxVector at = kStatueAt) {
        CurrentStage = stage;
        Task* t = Place(&FireStatueLoad, at, {angleX, 0, n});
        if (t == nullptr) return nullptr;
        t->objectWork->scale = {0.0f, scaleY, 0.0f};
        ExecTaskLevel(2);  // the load
        return t;
    }
    // The flames alive (and of them those made in this frame's level-2 pass,
    // which have not aged yet: age below 0.5).
    static int Flames(bool freshOnly = false) {
        int n = 0;
        Task* head = TaskLevelHeads[3];
        for (Task* x = head; x != nullptr;) {
            if (IsFlame(x) && (!freshOnly || StatueFlameAge(x) < 0.5f)) ++n;
            x = x->next;
            if (x == head) break;
        }
        return n;
    }
    static Task* FirstFlame() {
        Task* head = TaskLevelHeads[3];
        for (Task* x = head; x != nullptr;) {
            if (IsFlame(x)) return x;
            x = x->next;
            if (x == head) break;
        }
        return nullptr;
    }
    // One frame: the counter, the objects, the flames, the collision pass.
    // Returns the flames made in it.
    int Frame() {
        ++StageFrameCounter;
        ExecTaskLevel(2);
        const int fresh = Flames(true);
        ExecTaskLevel(3);
        for (Task* p : players_)
            if (p != nullptr) CollisionRegister(p);
        CollisionPass();
        SweepDeferredFree(0);
        return fresh;
    }
    // A blow: the hit flag, seen by the next exec.
    static void Blow(Task* t) { t->objectWork->flags |= 0x4; }

    WaterHeightHookFn savedHook_ = nullptr;
    uint32_t savedFrame_ = 0;
};

// With angle x bit 0 the statue never burns: its lid stays up by the
// stage's lift, its hold-off stays full, no flame in 600 frames.
TEST_F(FireStatueTest, KeptOutByItsPlacementNeverBurns) {
    struct Case {
        int16_t stage;
        float lid;
    } const cases[] = {{5, 3.0f}, {6, 3.5f}, {7, 3.0f}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.stage);
        ResetWorld();
        Task* t = Statue(c.stage, 0, 0.0f, 1);
        ASSERT_NE(FireStatueWorkOf(t), nullptr);
        int flames = 0;
        for (int f = 0; f < 600; ++f) {
            flames += Frame();
            ASSERT_EQ(FireStatueWorkOf(t)->lidRaise, c.lid) << f;
            ASSERT_EQ(FireStatueWorkOf(t)->holdOff, 300) << f;
            ASSERT_NE(t->objectWork->action, kFireStatueBurning) << f;
        }
        EXPECT_EQ(flames, 0);
        EXPECT_EQ(FireStatueWorkOf(t)->flap, 0);
    }
}

// A fresh statue burns at once: its first frame turns it to burning, the
// flap opens by 145 a frame (44 frames to 6371) and, with no delay at the
// start, n = 0 sends a flame on every frame from then on.
TEST_F(FireStatueTest, FreshStatueOpensThenFlamesEveryFrameWithNZero) {
    Task* t = Statue(5, 0, 1000.0f);
    EXPECT_EQ(Frame(), 0);
    EXPECT_EQ(t->objectWork->action, kFireStatueBurning);
    for (int f = 0; f < 44; ++f) {
        EXPECT_EQ(FireStatueWorkOf(t)->flap, std::min(145 * f, 6371)) << f;
        EXPECT_EQ(Frame(), 0) << f;
    }
    EXPECT_EQ(FireStatueWorkOf(t)->flap, 6371);
    for (int f = 0; f < 100; ++f) ASSERT_EQ(Frame(), 1) << f;
}

// n = 255: a flame on the frames whose counter is a multiple of 256 only.
TEST_F(FireStatueTest, IntervalTwoFiftyFiveFlamesEveryTwoHundredFiftySixthFrame) {
    Task* t = Statue(7, 255, 5000.0f);
    for (int f = 0; f < 46; ++f) Frame();
    ASSERT_EQ(FireStatueWorkOf(t)->flap, 6371);
    int flames = 0;
    for (int f = 0; f < 1024; ++f) {
        const int fresh = Frame();
        ASSERT_EQ(fresh, StageFrameCounter % 256 == 0 ? 1 : 0) << StageFrameCounter;
        flames += fresh;
    }
    EXPECT_EQ(flames, 4);
}

// A blow to a burning statue stops its flames at once (no flame from the
// frame that sees it on). It burns again 300 frames plus the lid's sinking
// later: 3.0 - k x 0.3 first reaches 0 or less at k = 11 in single precision
// (stage 6: 3.5 - k x 0.11666667 at k = 31). A touch by the player is such a
// blow too.
TEST_F(FireStatueTest, BlowStopsFlamesAndHoldOffThenSinkingRelights) {
    struct Case {
        int16_t stage;
        float lid;
        int sinking;
        bool byTouch;
    } const cases[] = {{5, 3.0f, 11, false}, {6, 3.5f, 31, true}, {7, 3.0f, 11, false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.stage);
        ResetWorld();
        gStatueWaterHeight = -1000.0f;
        WaterHeightHook = &StatueFlatWater;
        Task* t = Statue(c.stage, 0, 1000.0f);
        for (int f = 0; f < 60; ++f) Frame();
        ASSERT_EQ(Frame(), 1);
        if (c.byTouch) {
            // Player 0 against the statue's body for one pass.
            SetPlayer(0, 0, {kStatueAt.x + 6.0f, 9.0f, 0.0f});
            ASSERT_EQ(Frame(), 1);
            SetPlayer(0, 0, {0.0f, 0.0f, 0.0f});
        } else {
            Blow(t);
        }
        EXPECT_EQ(Frame(), 0);  // the frame that sees the blow
        EXPECT_EQ(t->objectWork->action, kFireStatueResting);
        EXPECT_EQ(FireStatueWorkOf(t)->lidRaise, c.lid);
        int flames = 0;
        for (int f = 1; f < 300 + c.sinking; ++f) {
            flames += Frame();
            ASSERT_NE(t->objectWork->action, kFireStatueBurning) << f;
        }
        EXPECT_EQ(flames, 0);
        EXPECT_GT(FireStatueWorkOf(t)->lidRaise, 0.0f);
        Frame();
        EXPECT_EQ(t->objectWork->action, kFireStatueBurning);
        EXPECT_EQ(FireStatueWorkOf(t)->lidRaise, 0.0f);
        EXPECT_EQ(t->objectWork->character, 30);  // the delay before the first flame
    }
}

// Each blow while the lid is up starts the 300 frames again.
TEST_F(FireStatueTest, FurtherBlowRestartsHoldOff) {
    Task* t = Statue(5, 0, 0.0f);
    for (int f = 0; f < 60; ++f) Frame();
    Blow(t);
    Frame();
    for (int f = 0; f < 200; ++f) Frame();
    EXPECT_EQ(FireStatueWorkOf(t)->holdOff, 100);
    Blow(t);
    Frame();
    EXPECT_EQ(FireStatueWorkOf(t)->holdOff, 300);
    for (int f = 1; f < 300 + 11; ++f) {
        Frame();
        ASSERT_NE(t->objectWork->action, kFireStatueBurning) << f;
    }
    Frame();
    EXPECT_EQ(t->objectWork->action, kFireStatueBurning);
}

// Stage 7: a statue put out 9 below the water surface stays out (y + 10 is
// not above the height + 1.0), its lid where it was; 8 below it relights
// after the usual 311 frames.
TEST_F(FireStatueTest, StageSevenStaysOutNineBelowTheWater) {
    struct Case {
        float below;
        bool relights;
    } const cases[] = {{9.0f, false}, {8.0f, true}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.below);
        ResetWorld();
        gStatueWaterHeight = 50.0f;
        WaterHeightHook = &StatueFlatWater;
        Task* t = Statue(7, 0, 0.0f, 0, {kStatueAt.x, 50.0f - c.below, 0.0f});
        Frame();
        Blow(t);
        Frame();
        for (int f = 0; f < 311; ++f) Frame();
        EXPECT_EQ(t->objectWork->action, c.relights ? kFireStatueBurning : kFireStatueResting);
        EXPECT_EQ(FireStatueWorkOf(t)->lidRaise, c.relights ? 0.0f : 3.0f);
        for (int f = 0; f < 600; ++f) Frame();
        if (!c.relights) {
            EXPECT_EQ(t->objectWork->action, kFireStatueResting);
            EXPECT_EQ(FireStatueWorkOf(t)->lidRaise, 3.0f);
        }
    }
}

// Stage 7 makes no flame whose mouth lies at or below the water + 1.0.
TEST_F(FireStatueTest, StageSevenMakesNoFlameUnderWater) {
    struct Case {
        float foot;
        int flames;
    } const cases[] = {{-8.0f, 0}, {-7.5f, 20}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.foot);
        ResetWorld();
        gStatueWaterHeight = 0.0f;
        WaterHeightHook = &StatueFlatWater;
        // The mouth is 9 above the statue's foot: a foot at -8 puts it at 1.0.
        Task* t = Statue(7, 0, 1000.0f, 0, {kStatueAt.x, c.foot, 0.0f});
        for (int f = 0; f < 45; ++f) Frame();
        ASSERT_EQ(FireStatueWorkOf(t)->flap, 6371);
        int flames = 0;
        for (int f = 0; f < 20; ++f) flames += Frame();
        EXPECT_EQ(flames, c.flames);
    }
}

// The time stop holds stage 6's statue (its flap stays, its timer too) and
// freezes its flames; stages 5 and 7 go on.
TEST_F(FireStatueTest, OnlyStageSixIsHeldByTheTimeStop) {
    struct Case {
        int16_t stage;
        bool held;
    } const cases[] = {{5, false}, {6, true}, {7, false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.stage);
        ResetWorld();
        TimeStopMask = 0;
        Task* t = Statue(c.stage, 0, 1000.0f);
        for (int f = 0; f < 50; ++f) Frame();
        Task* flame = FirstFlame();
        ASSERT_NE(flame, nullptr);
        const VxVector at = flame->objectWork->pos;
        const float age = StatueFlameAge(flame);
        const uint16_t timer = FireStatuePhaseTimer(t);
        TimeStopMask = 1;
        // A blow during the stop is not seen by a held statue.
        Blow(t);
        EXPECT_EQ(Frame(), 0);  // held, or stopped by the blow
        EXPECT_EQ(t->objectWork->action, c.held ? kFireStatueBurning : kFireStatueResting);
        EXPECT_EQ(FireStatuePhaseTimer(t), c.held ? timer : uint16_t(1120));
        EXPECT_EQ(flame->objectWork->pos.x == at.x && flame->objectWork->pos.y == at.y, c.held);
        EXPECT_EQ(StatueFlameAge(flame) == age, c.held);
        TimeStopMask = 0;
        // The held statue sees the blow once the stop ends.
        Frame();
        EXPECT_EQ(t->objectWork->action, kFireStatueResting);
    }
}

// A flame dies at its first contact: one made at the player is gone after
// the pass that found the touch; one in the open lives until its age
// reaches 10 (half a unit a frame from its start age).
TEST_F(FireStatueTest, FlameDiesAtFirstContactOrAgeTen) {
    CurrentStage = 5;
    const VxVector still = {0.0f, 0.0f, 0.0f};
    const VxVector atPlayer = {0.0f, 0.0f, 0.0f};
    Task* touching = CreateStatueFlame(&atPlayer, &still, 2.5f);
    const VxVector away = {0.0f, 300.0f, 0.0f};
    Task* free = CreateStatueFlame(&away, &still, 2.5f);
    ASSERT_NE(touching, nullptr);
    ASSERT_NE(free, nullptr);
    const float start = StatueFlameAge(free);
    EXPECT_GE(start, 0.0f);
    EXPECT_LT(start, 0.5f);
    Frame();  // registered, touched in the pass
    EXPECT_EQ(Flames(), 2);
    Frame();  // the touch seen: freed
    EXPECT_EQ(Flames(), 1);
    EXPECT_EQ(FirstFlame(), free);
    // Ages start + 0.5 k; the flame goes in the exec whose age reaches 10.
    int frames = 2;
    while (Flames() == 1) {
        Frame();
        ++frames;
        ASSERT_LT(frames, 40);
    }
    // From a start age below 0.5: 20 frames.
    EXPECT_EQ(frames, 20);
}

// The flame's values from five draws in order (roll, spin rate, tilt, start
// age, alpha) and its motion: position plus velocity, size plus 0.22, the
// velocity's x and z times 0.96 and y times 0.96 plus 0.05, the roll plus
// the spin rate, the age plus 0.5. Its destructor clears its plain slots.
TEST_F(FireStatueTest, FlameValuesFromTheDrawsAndItsMotion) {
    CurrentStage = 7;
    for (uint32_t seed : {3u, 999u, 20000u}) {
        SCOPED_TRACE(seed);
        crt::srand(seed);
        float r[5];
        for (float& x : r) x = float(crt::rand()) / 32768.0f;
        crt::srand(seed);
        const VxVector mouth = {1.0f, 50.0f, 2.0f};
        const VxVector v = {0.5f, 0.25f, -1.0f};
        Task* f = CreateStatueFlame(&mouth, &v, 2.5f);
        ASSERT_NE(f, nullptr);
        ObjectWork* o = f->objectWork;
        const int32_t roll = int32_t((r[0] - 0.5f) * 120.0f * kDegreesToAngleF);
        const int32_t spin = int32_t((r[1] - 0.5f) * 3.0f * kDegreesToAngleF);
        EXPECT_EQ(o->ang.z, roll);
        EXPECT_EQ(o->ang.x, spin);
        EXPECT_EQ(o->ang.y, 0x4000 + int32_t((r[2] - 0.5f) * 10.0f * kDegreesToAngleF));
        EXPECT_EQ(StatueFlameAge(f), r[3] * 0.5f);
        const uint32_t alpha = 160u + uint32_t(r[4] * 80.0f);
        EXPECT_EQ(StatueFlameColour(f), (alpha << 24) | 0x00FFFFFFu);
        EXPECT_EQ(StatueFlameSize(f), 2.5f);
        EXPECT_EQ(f->sortedDisplay, nullptr);  // the statue sets the slot
        ExecTaskLevel(3);
        EXPECT_FLOAT_EQ(o->pos.x, 1.5f);
        EXPECT_FLOAT_EQ(o->pos.y, 50.25f);
        EXPECT_FLOAT_EQ(o->pos.z, 1.0f);
        EXPECT_FLOAT_EQ(o->scale.x, 0.5f * 0.96f);
        EXPECT_FLOAT_EQ(o->scale.y, 0.25f * 0.96f + 0.05f);
        EXPECT_FLOAT_EQ(o->scale.z, -0.96f);
        EXPECT_FLOAT_EQ(StatueFlameSize(f), 2.72f);
        EXPECT_FLOAT_EQ(StatueFlameAge(f), r[3] * 0.5f + 0.5f);
        EXPECT_EQ(o->ang.z, roll + spin);
        // The destructor clears the three plain slots before the kernel
        // frees what the slots hold.
        ASSERT_NE(f->destructor, nullptr);
        f->destructor(f);
        EXPECT_EQ(f->velocityWork, nullptr);
        EXPECT_EQ(f->auxWork, nullptr);
        EXPECT_EQ(f->userWork, nullptr);
        FreeTask(f);
        SweepDeferredFree(1);
    }
}

// The statue's flames leave its mouth, (0, 9, 6) turned by its facing, in
// its facing direction at 1.5 x (scale x + 1) give or take 0.05 a component,
// sized 2.2 to 3.0; stage 5 draws them in display pass 3, stages 6 and 7 in
// the sorted pass. The mouth sphere's strength is the stage's and it follows
// the lid.
TEST_F(FireStatueTest, FlamesLeaveTheMouthInTheFacing) {
    struct Case {
        int16_t stage;
        bool sorted;
        uint8_t strength;
    } const cases[] = {{5, false, 0x20}, {6, true, 0x24}, {7, true, 0x20}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.stage);
        ResetWorld();
        CurrentStage = c.stage;
        Task* t = Place(&FireStatueLoad, {kStatueAt.x, 10.0f, 0.0f}, {0, 0x4000, 0});
        t->objectWork->scale = {1.0f, 1000.0f, 0.0f};
        ExecTaskLevel(2);
        const CollisionRecord* record = t->objectWork->collision;
        ASSERT_NE(record, nullptr);
        ASSERT_EQ(record->shapeCount, 2);
        EXPECT_EQ(record->collisionClass, 4);
        EXPECT_EQ(record->shapes[1].strength, c.strength);
        for (int f = 0; f < 46; ++f) Frame();
        Task* flame = FirstFlame();
        ASSERT_NE(flame, nullptr);
        EXPECT_EQ(flame->sortedDisplay != nullptr, c.sorted);
        EXPECT_EQ(flame->display3 != nullptr, !c.sorted);
        // A quarter turn about y takes local +z to world +x.
        const ObjectWork* o = flame->objectWork;
        const float speed = 1.5f * 2.0f;
        // One frame of motion has passed: the start velocity is the
        // velocity before the drag.
        const VxVector v = {o->scale.x / 0.96f, (o->scale.y - 0.05f) / 0.96f, o->scale.z / 0.96f};
        EXPECT_NEAR(v.x, speed, 0.051f);
        EXPECT_NEAR(v.y, 0.0f, 0.051f);
        EXPECT_NEAR(v.z, 0.0f, 0.051f);
        EXPECT_NEAR(o->pos.x - v.x, kStatueAt.x + 6.0f, 1e-3f);
        EXPECT_NEAR(o->pos.y - v.y, 19.0f, 1e-3f);
        EXPECT_NEAR(o->pos.z - v.z, 0.0f, 1e-3f);
        const float size = StatueFlameSize(flame) - 0.22f;
        EXPECT_GE(size, 2.2f - 1e-5f);
        EXPECT_LT(size, 3.0f);
        // The lid lifted by a blow takes the mouth sphere along its z.
        Blow(t);
        Frame();
        EXPECT_FLOAT_EQ(record->shapes[1].centre.z, -4.5f + FireStatueRulesOf(c.stage).lidRaise);
        EXPECT_FLOAT_EQ(record->shapes[1].centre.y, 8.0f);
    }
}

// While burning, stage 6 keeps effect 0x0003 going and stage 7 effect
// 0x0004 (the statue their owner); stage 5's statue is silent.
TEST_F(FireStatueTest, FireSoundByStage) {
    soundtest::PlainSoundTables sound;
    sound.Start({0});
    struct Case {
        int16_t stage;
        int32_t effect;
    } const cases[] = {{5, -1}, {6, 0x0003}, {7, 0x0004}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.stage);
        ResetWorld();
        StopAllSoundEffects();
        Task* t = Statue(c.stage, 3, 1000.0f);
        for (int f = 0; f < 45; ++f) Frame();
        ResetSoundCallRecord();
        for (int f = 0; f < 10; ++f) Frame();
        EXPECT_EQ(SoundCallCount("PlaySoundEffectTimedAt"), c.effect < 0 ? 0 : 10);
        int playing = 0;
        for (const SoundChannel& ch : SoundChannels)
            if ((ch.state & kChannelUsed) != 0 && ch.owner == uint32_t(reinterpret_cast<uintptr_t>(t))) {
                ++playing;
                EXPECT_EQ(ch.effect, c.effect);
            }
        EXPECT_EQ(playing, c.effect < 0 ? 0 : 1);
    }
    StopAllSoundEffects();
    sound.Stop();
}

// The statue's destructor frees its record and clears the slot (the scene's
// end checks that every block came back).
TEST_F(FireStatueTest, DestructorFreesTheRecord) {
    Task* t = Statue(6);
    ASSERT_NE(FireStatueWorkOf(t), nullptr);
    const size_t held = GameBlocksHeld();
    ASSERT_NE(t->destructor, nullptr);
    t->destructor(t);
    EXPECT_EQ(t->velocityWork, nullptr);
    SweepDeferredFree(1);
    EXPECT_EQ(GameBlocksHeld(), held - 1);
    FreeTask(t);
}

}  // namespace
